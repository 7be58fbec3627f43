// The editor's target settings ("tuvos.xml" beside the editor): which player previews
// run, where the stub library and its index lie, the event and movement kinds the
// editor offers, the option captions and the start-position templates. The same
// object carries the feature byte of the build in progress and builds the
// stand-alone program (stub choice, icon patch, join).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/icon_resource.h"
#include "util/stream.h"
#include "util/stream_io.h"

namespace tuvo {

class TRVBitmap;

// The class library's list-index error: an index beyond a comma list or collection.
class EListError : public std::out_of_range {
 public:
  explicit EListError(int index);
};
// The class library's conversion error: a text that is not an integer.
class EConvertError : public std::invalid_argument {
 public:
  explicit EConvertError(const std::string& text);
};

// The class library's comma text: items holding blanks, commas or quotes are
// double-quoted (quotes doubled); reading splits at commas and at unquoted blanks.
std::string CommaText(const TStrings& items);
TStrings ParseCommaText(const std::string& text);

struct TKPFEventItem {
  int32_t ID = 0;
  std::string Caption;
  std::string Hint;
};

struct TKPFMovementItem {
  int32_t ID = 0;
  std::string Caption;
  std::string Paramdata;     // comma list of parameter types: 1 number, 2 animation
  std::string Paramcaption;  // comma list of labels
  std::string ParamValue;    // comma list of defaults ("firstx", "firsty", ...)
};

class TKPFPlugins {
 public:
  // Target settings with every built-in default; the editor's folder is the folder
  // of the running program.
  TKPFPlugins();
  explicit TKPFPlugins(std::string editorFolder);

  // Fills the published properties from a "tuvos.xml" document. Elements it does
  // not know and values it cannot read leave the current values in place; false
  // when the file cannot be read or is not XML (nothing changes then).
  bool LoadFromFile(const std::string& fileName);
  bool LoadFromXml(const std::string& xmlText);

  // Published properties (the element names of "tuvos.xml").
  std::string PreviewFilename;
  std::string StandardBuild;
  std::string LibraryName;
  std::string LibraryXML;
  std::vector<TKPFEventItem> EventList;
  std::vector<TKPFMovementItem> MovementList;
  TStrings PlayProperties;
  TStrings SettingListData;
  TStrings FrameEventData;
  TStrings PositionText;
  TStrings PositionTemplate;
  TStrings PositionTemplateLeft;
  TStrings PositionTemplateTop;

  // Feature byte of the build in progress: a set bit means the project does not
  // need that feature.
  uint8_t Features = 0;

  // Paths: an empty value gives the default beside the editor; "{currdir}" (any
  // letter case) is replaced by the editor's folder.
  std::string GetPreviewFilename() const;
  std::string GetStandardBuild() const;
  std::string GetLibraryName() const;
  std::string GetLibraryXML() const;
  const std::string& EditorFolder() const { return editorFolder_; }

  // The index of the last event kind with exactly this caption; 0 when none.
  int32_t EventIndexByCaption(const std::string& caption) const;
  // Every movement caption in double quotes, joined by commas.
  std::string GetMovementCaptions() const;
  // These raise EListError for an index out of range.
  std::string MovementCaption(int index) const;
  int32_t MovementParamCount(int item) const;
  // Raises EConvertError when the entry is not a number.
  int32_t MovementParamData(int item, int i) const;
  std::string MovementParamCaption(int item, int i) const;
  std::string MovementParamValue(int item, int i) const;

  // --- Build (stub_library.cpp, build_executable.cpp; editor only) ---
  // Appends the smallest stub that has every feature the Flags byte asks for to
  // Stream; returns its length, 0 when none was copied (never raises).
  int64_t ExtractStub(TMemoryStream& stream, uint8_t flags) const;
  // Writes the icon over the last UTF-16 "MAINICON" image found in the first
  // searchLength bytes of Image (-1: all of it). False, and nothing changed, when
  // there is none or the icon image would not fit.
  static bool PatchIcon(TMemoryStream& image, const TIconPicture& icon, int64_t searchLength = -1);
  // The top-left 32 x 32 of the picture (0 beyond its edges) with its key colour.
  static bool PatchIcon(TMemoryStream& image, TRVBitmap& icon, int64_t searchLength = -1);
  // Stub + payload with its offset in the trailer, icon patched (none: the stub's
  // own), saved with the execute bits. False (and FileName untouched) on any failure.
  bool BuildExecutable(TMemoryStream& payload, const std::string& fileName, TRVBitmap* icon) const;
  bool BuildExecutable(TMemoryStream& payload, const std::string& fileName, const TIconPicture& icon) const;

 private:
  std::string ResolvePath(const std::string& stored, const std::string& defaultName) const;
  const TKPFMovementItem& Movement(int item) const;
  bool JoinAndSave(TMemoryStream& payload, const std::string& fileName, const TIconPicture* icon) const;

  std::string editorFolder_;
};

// The icon picture of a build: the top-left 32 x 32 of the picture, 0 beyond its edges.
TIconPicture IconPictureFrom(TRVBitmap& picture);

// Where a file "beside the editor" lies: the editor's folder, or in the build tree
// the shared output folder bin/ or the player's folder next to it.
std::string FindBesideEditor(const std::string& editorFolder, const std::string& name);
// The folder of the running program, without a trailing separator.
std::string RunningProgramFolder();

}  // namespace tuvo
