// The objects of a dialog form as plain records: the form itself and its thirteen
// kinds of control, their common header, fonts, pictures, pages, movies and script
// references, each reading and writing its record of the form record stream. The
// values scripts read, set, reset and submit live here too; the run-time window
// (player/forms) builds widgets from these records and keeps them in step.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/variant.h"
#include "util/colors.h"
#include "util/stream.h"
#include "util/stream_io.h"

namespace tuvo {

// Record kinds of the form record stream.
enum TMyObjectKind : int16_t {
  okForm = 1,
  okLabel = 2,
  okImage = 3,
  okEdit = 4,
  okButton = 5,
  okComboBox = 6,
  okRadioGroup = 7,
  okListBox = 8,
  okCheckBox = 9,
  okMemo = 10,
  okHTML = 11,
  okFlash = 12,
  okBevel = 13,
  okBitBtn = 14,
};
constexpr int16_t kFirstObjectKind = okForm;
constexpr int16_t kLastObjectKind = okBitBtn;

// Positions of an object's ten script holders.
enum TScriptSlot : int {
  ssOnClick = 0,
  ssOnChange = 1,  // the picture button's _OnChangeBitmap
  ssOnShow = 2,
  ssOnClose = 3,
  ssUnused = 4,  // no kind publishes or stores it
  ssOnDownloadError = 5,
  ssOnDownloadStart = 6,
  ssOnDownloadData = 7,
  ssOnDownloadEnd = 8,
  ssOnComplete = 9,
};
constexpr int kScriptSlots = 10;

enum TFormBorder : uint8_t { fbsDialog, fbsSingle, fbsNone, fbsSizeable, fbsToolWindow, fbsSizeToolWin, fbsHint };
enum TFormPosition : uint8_t {
  fpoDesigned,
  fpoDefault,
  fpoDefaultPosOnly,
  fpoDefaultSizeOnly,
  fpoScreenCenter,
  fpoDesktopCenter,
  fpoMainFormCenter,
  fpoOwnerFormCenter,
  fpoAboveTaskbarLeft,
  fpoAboveTaskBarCenter,
  fpoAboveTaskbarRight,
  fpoTopLeftScreen,
  fpoTopCenterScreen,
  fpoTopRightScreen,
  fpoBottomLeftScreen,
  fpoBottomCenterScreen,
  fpoBottomRightScreen,
};
enum TButtonMode : uint8_t { bmNormal = 0, bmSubmitForm = 1, bmResetForm = 2 };
enum TDropDownMode : uint8_t { ddmnormal = 0, ddmlist = 1 };
// Bits of TMyForm::BorderIcons.
constexpr uint8_t biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8;
enum TBevelShape : uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle : uint8_t { bsLowered, bsRaised };

// Media kinds a form picture holds (0 = none).
constexpr uint8_t kPictureGif = 50, kPictureBmp = 51, kPictureJpeg = 52;

struct TMyFont {
  std::string Name = "MS Sans Serif";
  TColor Color = clWindowText;
  int32_t Size = 8;
  bool Bold = false, Underline = false, Italic = false, StrikeOut = false;
  uint8_t Charset = 1;  // DEFAULT_CHARSET
  int32_t Height = -11;
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);
  bool operator==(const TMyFont&) const = default;
};

// A picture of the form, the picture object or the picture button: the file's bytes
// and their media kind; decoding is the window's business.
struct TMyFormBackground {
  std::vector<uint8_t> Data;
  TColor TransparentColor = 0;
  uint8_t Kind = 0;
  bool HasData() const { return !Data.empty(); }
  bool IsGif() const { return Kind == kPictureGif; }
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);
  bool operator==(const TMyFormBackground&) const = default;
};

// The page of a web-page object: stored in the project (mode 1) or an address (2).
struct TMyHTMLFile {
  uint8_t Mode = 1;
  std::string URL;
  std::string FileName;
  TStrings Lines;
  std::vector<uint8_t> Resources;  // Int32 count, then per picture a ZString name and a SizedBlock
  bool IsAddress() const { return Mode == 2; }
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);
  // Packs the pictures the page's IMG tags name (their src values, in page order)
  // from the page's folder.
  void PackImages();
  // Packs the named pictures from the page's folder. Names that would leave that
  // folder and files that are missing are left out; a name is packed once.
  void PackImages(const TStrings& ImageSources);
  void ClearResources() { Resources.clear(); }
  // Writes the page and its pictures under Folder (a folder of its own, ending in
  // '/') and returns the page's path. Picture names that would leave Folder are
  // skipped. Raises the file error when the page cannot be written.
  std::string Extract(const std::string& Folder) const;
  bool operator==(const TMyHTMLFile&) const = default;
};

// The movie of a Flash object: stored (mode 1) or an address (mode 2).
struct TMyFlashFile {
  uint8_t Mode = 1;
  std::string URL;
  std::string FileName;
  std::vector<uint8_t> Movie;
  int32_t StartScript = -1, DataScript = -1, EndScript = -1, ErrorScript = -1;
  // Fetches URL into Movie while the four scripts report; sets Failed to non-zero
  // when the download did not succeed.
  using TDownload = std::function<void(const std::string& URL, int32_t StartScript, int32_t DataScript,
                                       int32_t EndScript, int32_t ErrorScript, std::vector<uint8_t>& Movie,
                                       bool Wait, int32_t& Failed, int32_t Last)>;
  TDownload OnDownload;
  bool IsAddress() const { return Mode == 2; }
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);
  // A temporary ".SWF" file for the control, or empty when there is no movie.
  std::string Extract(std::vector<uint8_t>& Scratch);
  std::string Extract() { return Extract(Movie); }
};

// The display name of an event's script: "[none]" for -1, else what Lookup gives
// (Name unchanged without a lookup).
std::string GetScriptName(int32_t ScriptId, const std::function<void(int32_t ScriptId, std::string& Name)>& Lookup,
                          std::string Name = {});

// Object names are component names: empty or an identifier.
bool IsValidObjectName(const std::string& Name);

class TMyObject {
 public:
  virtual ~TMyObject() = default;
  virtual TMyObjectKind Kind() const = 0;
  // The kind's class name ("TMyForm" ...).
  const char* ClassName() const;

  std::string Name;
  int32_t Tag = 0;
  TColor Color = clBtnFace;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  bool Enabled = true;
  int16_t Cursor = 0;
  bool IncludeOnSubmit = true;
  bool Showpopup = false;
  std::string Text;
  TMyFont Font;
  std::array<int32_t, kScriptSlots> Scripts{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  TVariant CurrentValue;
  TVariant InitialValue;
  bool UsesGif = false;

  int32_t Script(TScriptSlot Slot) const { return Scripts[static_cast<size_t>(Slot)]; }
  void SetScript(TScriptSlot Slot, int32_t Id) { Scripts[static_cast<size_t>(Slot)] = Id; }

  virtual std::string GetCaption() const { return Text; }
  virtual void SetCaption(const std::string& S) { Text = S; }
  // The whole record, beginning with the Int16 kind.
  void SaveToStream(TStream& Stream) const;
  // The record after the kind, which the stream reader has consumed.
  virtual void LoadFromStream(TStream& Stream) = 0;
  // Applies V to the kind's data, then keeps what the kind now reports.
  void SetValue(const TVariant& V);
  virtual TVariant GetValue() const { return CurrentValue; }
  void ResetValue() { SetValue(InitialValue); }
  virtual void SetEnabled(bool B) { Enabled = B; }
  // Items of the list kinds (combo box, radio group, list box); none for the others.
  virtual TStrings* ItemList() { return nullptr; }

 protected:
  virtual void SaveBody(TStream& Stream) const = 0;
  virtual void ApplyValue(const TVariant&) {}
};

// The common header; a kind with an extension writes it through Extension.
void WriteMyObjectHeader(const TMyObject& Object, TStream& Stream, const std::vector<uint8_t>& Extension = {});
// Reads the header and returns the extension's bytes (the stream is past them).
std::vector<uint8_t> ReadMyObjectHeader(TMyObject& Object, TStream& Stream);

class TMyForm : public TMyObject {
 public:
  TMyForm();
  TMyObjectKind Kind() const override { return okForm; }
  uint8_t BorderStyle = fbsSizeable;
  uint8_t Position = fpoDesigned;
  uint8_t BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TMyFormBackground Background;
  bool Borderless = false;
  std::string ActionURL;
  bool AlwaysOnTop = false, FullScreen = false, Dragable = false;
  void LoadFromStream(TStream& Stream) override;

 protected:
  void SaveBody(TStream& Stream) const override;
};

class TMyLabel : public TMyObject {
 public:
  TMyLabel() = default;
  TMyObjectKind Kind() const override { return okLabel; }
  bool WordWrap = false, AutoSize = true, Transparent = true;
  void LoadFromStream(TStream& Stream) override;
  TVariant GetValue() const override { return Text; }

 protected:
  void SaveBody(TStream& Stream) const override;
  void ApplyValue(const TVariant& V) override { Text = VarToText(V); }
};

class TMyImage : public TMyObject {
 public:
  TMyImage();
  TMyObjectKind Kind() const override { return okImage; }
  TMyFormBackground Image;
  void LoadFromStream(TStream& Stream) override;

 protected:
  void SaveBody(TStream& Stream) const override;
};

class TMyEdit : public TMyObject {
 public:
  TMyEdit();
  TMyObjectKind Kind() const override { return okEdit; }
  bool PasswordField = false;
  void LoadFromStream(TStream& Stream) override;
  TVariant GetValue() const override { return Text; }

 protected:
  void SaveBody(TStream& Stream) const override;
  void ApplyValue(const TVariant& V) override { Text = VarToText(V); }
};

// The push button and the picture button: a submit value and a mode.
class TMyButtonBase : public TMyObject {
 public:
  std::string SubmitValue;
  uint8_t Mode = bmNormal;
  TVariant GetValue() const override { return SubmitValue; }

 protected:
  void ApplyValue(const TVariant& V) override { SubmitValue = VarToText(V); }
};

class TMyButton : public TMyButtonBase {
 public:
  TMyButton();
  TMyObjectKind Kind() const override { return okButton; }
  void LoadFromStream(TStream& Stream) override;

 protected:
  void SaveBody(TStream& Stream) const override;
};

// The three list kinds: items and the selected one (-1 = none).
class TMyListObject : public TMyObject {
 public:
  TStrings Items;
  int32_t ItemIndex = -1;
  TStrings* ItemList() override { return &Items; }
  std::string SelectedText() const;
  // Selects the item whose text is S, none when no item has it.
  void SelectText(const std::string& S);
  TVariant GetValue() const override { return SelectedText(); }

 protected:
  void ApplyValue(const TVariant& V) override { SelectText(VarToText(V)); }
};

class TMyComboBox : public TMyListObject {
 public:
  TMyComboBox();
  TMyObjectKind Kind() const override { return okComboBox; }
  uint8_t Mode = ddmnormal;
  bool Sorted = false;
  // Text holds what the free-text box shows.
  void LoadFromStream(TStream& Stream) override;
  TVariant GetValue() const override;
  std::string GetCaption() const override { return VarToText(GetValue()); }
  void SetCaption(const std::string& S) override { SetValue(S); }

 protected:
  void SaveBody(TStream& Stream) const override;
  void ApplyValue(const TVariant& V) override;
};

class TMyRadioGroup : public TMyListObject {
 public:
  TMyRadioGroup();
  TMyObjectKind Kind() const override { return okRadioGroup; }
  void LoadFromStream(TStream& Stream) override;

 protected:
  void SaveBody(TStream& Stream) const override;
};

class TMyListBox : public TMyListObject {
 public:
  TMyListBox();
  TMyObjectKind Kind() const override { return okListBox; }
  void LoadFromStream(TStream& Stream) override;

 protected:
  void SaveBody(TStream& Stream) const override;
};

class TMyCheckBox : public TMyObject {
 public:
  TMyCheckBox();
  TMyObjectKind Kind() const override { return okCheckBox; }
  std::string CheckedValue;
  bool Checked = false;
  void LoadFromStream(TStream& Stream) override;
  TVariant GetValue() const override { return Checked ? CheckedValue : std::string(); }

 protected:
  void SaveBody(TStream& Stream) const override;
  void ApplyValue(const TVariant& V) override { Checked = VarToText(V) == CheckedValue; }
};

class TMyMemo : public TMyObject {
 public:
  TMyMemo();
  TMyObjectKind Kind() const override { return okMemo; }
  TStrings Lines;
  void LoadFromStream(TStream& Stream) override;
  TVariant GetValue() const override;

 protected:
  void SaveBody(TStream& Stream) const override;
  void ApplyValue(const TVariant& V) override;
};

class TMyHTML : public TMyObject {
 public:
  TMyHTML();
  TMyObjectKind Kind() const override { return okHTML; }
  TMyHTMLFile HTML;
  // Run-time state of the browser.
  std::string LastLink;
  bool CanGoBack = false, CanGoForward = false;
  std::string HTMLText;
  void LoadFromStream(TStream& Stream) override;

 protected:
  void SaveBody(TStream& Stream) const override;
};

class TMyFlash : public TMyObject {
 public:
  TMyFlash();
  TMyObjectKind Kind() const override { return okFlash; }
  TMyFlashFile FlashFile;
  void LoadFromStream(TStream& Stream) override;

 protected:
  void SaveBody(TStream& Stream) const override;
};

class TMyBevel : public TMyObject {
 public:
  TMyBevel();
  TMyObjectKind Kind() const override { return okBevel; }
  uint8_t Shape = bsBox;
  uint8_t Style = bsRaised;
  void LoadFromStream(TStream& Stream) override;

 protected:
  void SaveBody(TStream& Stream) const override;
};

class TMyBitBtn : public TMyButtonBase {
 public:
  TMyBitBtn();
  TMyObjectKind Kind() const override { return okBitBtn; }
  TMyFormBackground IdleBitmap, HoverBitmap, ClickBitmap;
  void LoadFromStream(TStream& Stream) override;

 protected:
  void SaveBody(TStream& Stream) const override;
};

// A new object of a record kind; none for a kind outside 1..14.
std::unique_ptr<TMyObject> NewMyObject(int16_t Kind);

// The form record stream.
using TMyObjectList = std::vector<std::unique_ptr<TMyObject>>;
// More objects than this on one form is a forged stream.
constexpr size_t kMaxFormObjects = 16384;
void WriteFormStream(const TMyObjectList& Objects, TStream& Stream);
void WriteFormStream(const std::vector<const TMyObject*>& Objects, TStream& Stream);
std::vector<uint8_t> WriteFormStream(const TMyObjectList& Objects);
// Reads every record from the start of Records. Kinds outside 1..14 are skipped; a
// later form record replaces the form object read before it. Raises EReadError on a
// malformed stream, with Objects holding what was read before the fault.
struct TFormStreamContent {
  TMyObjectList Objects;  // in stream order (the form object comes first in every written stream)
  TMyForm* FormObject = nullptr;
  bool UsesGif = false;
};
void ReadFormStream(const std::vector<uint8_t>& Records, TFormStreamContent& Content);

}  // namespace tuvo
