// A dialog form of a project: its id, its name and its objects as a form record
// stream, plus the project file's forms section. The window a program builds from
// the records hangs off the form but is the program's own business.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/forms/form_objects.h"

namespace tuvo {

// The window a program builds from a form's records (player/forms).
class TFormWindow {
 public:
  virtual ~TFormWindow() = default;
};

class TTuvoForm {
 public:
  TTuvoForm() = default;
  virtual ~TTuvoForm() = default;
  TTuvoForm(const TTuvoForm&) = delete;
  TTuvoForm& operator=(const TTuvoForm&) = delete;

  int32_t Id = 0;
  std::string Name;
  // Set by the player's show action, cleared when the window closes.
  bool Shown = false;
  // A script closed it and freed its window: it is not shown again.
  bool Closed = false;
  // Some object of the form holds a GIF picture (known once the records are read).
  bool UsesGif = false;
  // The window last built from the records; none until a program builds one.
  std::unique_ptr<TFormWindow> Window;

  const std::vector<uint8_t>& Records() const { return Records_; }
  void SetRecords(std::vector<uint8_t> Records);
  // The objects read from the records (read on first use). A damaged stream gives
  // the objects before the damage and ReadError() says what was wrong.
  const TFormStreamContent& Content() const;
  const std::string& ReadError() const;

  // Int32 Id, ZString Name, SizedBlock of the records.
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);

  // "Form" for the form object, "Form.Object" for the others, in object order; the
  // form's own name stands for the form object's.
  TStrings GetControlNames() const;
  TStrings GetHTMLControlNames() const;
  TStrings GetImageControlNames() const;
  // The last object whose name matches, ignoring case; none when no name matches.
  TMyObject* FindControl(const std::string& ObjectName) const;
  // A web-page or Flash object is on the form.
  bool HasBrowserControl() const;

 private:
  TStrings NamesOf(bool (*Wanted)(const TMyObject&)) const;
  std::vector<uint8_t> Records_;
  mutable std::unique_ptr<TFormStreamContent> Content_;
  mutable std::string ReadError_;
};

using TTuvoFormList = std::vector<std::unique_ptr<TTuvoForm>>;

// Body of the project's forms section: Int32 next form id, Int32 count, the forms.
void WriteFormsSection(int32_t NextFormId, const TTuvoFormList& Forms, TStream& Stream);
// Replaces Forms; raises EReadError when the section is damaged (Forms then holds
// the forms read before the damage).
void ReadFormsSection(TStream& Stream, int32_t& NextFormId, TTuvoFormList& Forms);

// The colour (0x00BBGGRR) of the top-left pixel of a form picture; -1 when the
// picture does not decode.
int32_t PictureTopLeftColour(const TMyFormBackground& Picture);

}  // namespace tuvo
