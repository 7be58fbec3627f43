/*
 * The settings start as built-in defaults, and an XML document then replaces them property by
 * property. Movement parameters are stored as parallel comma texts and split anew on every query,
 * with Movement and Entry checking the indexes. File paths are kept as written and are resolved
 * against the editor's folder only when a getter asks for them, so changing a property takes
 * effect at once.
 */
#include "model/target_settings.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "model/xml_properties.h"

namespace tuvo {

EListError::EListError(int index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}

EConvertError::EConvertError(const std::string& text)
    : std::invalid_argument("'" + text + "' is not a valid integer value") {}

// The items a, b c and d"e become a,"b c","d""e". A single empty item is written as "" because a
// bare empty text would look like an empty list; among several items the commas already show it,
// so an empty item followed by a gives ,a.
std::string CommaText(const TStrings& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    const std::string& s = items[i];
    bool quote = s.empty() && items.size() == 1;
    // The bytes are compared as unsigned, since with a signed char the bytes of non-ASCII text
    // would be negative and force quotes. Control characters count as blanks here.
    for (unsigned char c : s)
      if (c <= ' ' || c == ',' || c == '"') quote = true;
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

namespace {

// What the editor offers when "tuvos.xml" says nothing else; data/tuvos.xml ships
// the same values.
void SetBuiltInDefaults(TKPFPlugins& s) {
  // Here each ID equals the item's position. EventIndexByCaption returns positions, so a new kind
  // belongs at the end if the two are to stay equal.
  s.EventList = {
      {0, "Normal", "played at random while nothing else happens"},
      {1, "Startup", "played once when the character starts"},
      {2, "Closing", "played when the character closes; it ends after the animation"},
      {3, "Custom", "played only by scripts, playlists and other animations"},
      {4, "Drag", "played while the user drags the character"},
      {5, "Drop", "played when the user drops the character"},
  };
  // The three comma texts of an item belong together by position: "Move by X and Y" has the types
  // 1,1,2, three labels and the defaults 5,5,0. Labels with blanks need their inner quotes, or
  // they would be split into several entries.
  s.MovementList = {
      {0, "No movement", "", "", ""},
      {1, "Move left", "1,2", "Step,\"Off screen animation\"", "5,0"},
      {2, "Move right", "1,2", "Step,\"Off screen animation\"", "5,0"},
      {3, "Move down", "1,2", "Step,\"Off screen animation\"", "5,0"},
      {4, "Move up", "1,2", "Step,\"Off screen animation\"", "5,0"},
      {5, "Move by X and Y", "1,1,2", "\"X step\",\"Y step\",\"Off screen animation\"", "5,5,0"},
      {6, "Follow the mouse", "1,1", "\"X offset\",\"Y offset\"", "firstx,firsty"},
      // Kind 7 sits at this offset from the window's top left; by default on its top edge.
      {7, "Follow the active window", "1,1", "\"X offset\",\"Y offset\"", "0,-current_height"},
  };
  // The order carries meaning: PlayModeItem shows mode 1 as item 0, so moving a caption would
  // attach it to another mode.
  s.PlayProperties = {"Play once", "Re-Play when loop", "Continous Loop",
                      "Play Forever (Not for WAV format)"};
  s.SettingListData = {"Stay on top",
                       "Allow dragging",
                       "Show tray icon",
                       "Show \"Run on startup\" menu item",
                       "Hide taskbar button",
                       "Protected from import",
                       "Hide \"Hide\" menu item",
                       "Hide \"Mute\" menu item",
                       "Hide \"Stay on top\" menu item",
                       "Hide \"Uninstall\" menu item",
                       "No desktop repaint"};
  s.FrameEventData = {"On draw", "On click"};
  s.PositionText = {"Random", "Centre", "Top left", "Top right", "On the taskbar",
                    "Bottom left", "Bottom right", "Current position"};
  // PositionTemplate, PositionTemplateLeft and PositionTemplateTop are parallel lists of 13
  // entries, so an entry must be added, moved or removed in all three. PositionText has its own 8
  // entries and does not share these indexes.
  s.PositionTemplate = {"Random position",
                        "Centre of the screen",
                        "Top left corner",
                        "Top right corner",
                        "Random place on the taskbar",
                        "Left end of the taskbar",
                        "Right end of the taskbar",
                        "Outside the left edge, on the taskbar",
                        "Outside the right edge, on the taskbar",
                        "Random place on the top edge",
                        "Bottom left corner",
                        "Bottom right corner",
                        "Where the character is now"};
  // Entry 1 centres the character: a width of 200 on a screen of 1920 gives (1920 - 200) div 2 =
  // 860. Entry 7 gives -200, which puts it just outside the left edge.
  s.PositionTemplateLeft = {"<%RANDOM_SCREEN_WIDTH%>",
                            "(<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>) div 2",
                            "0",
                            "<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>",
                            "<%RANDOM_SCREEN_WIDTH%>",
                            "0",
                            "<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>",
                            "-<%CURRENT_WIDTH%>",
                            "<%SCREEN_WIDTH%>",
                            "<%RANDOM_SCREEN_WIDTH%>",
                            "0",
                            "<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>",
                            "<%CURRENT_LEFT%>"};
  // Entries 4 to 8 share one formula that stands the character on the taskbar: a taskbar top of
  // 1040 and a height of 100 give 940.
  s.PositionTemplateTop = {"<%RANDOM_SCREEN_HEIGHT%>",
                           "(<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>) div 2",
                           "0",
                           "0",
                           "<%TASKBAR_TOP%>-<%CURRENT_HEIGHT%>",
                           "<%TASKBAR_TOP%>-<%CURRENT_HEIGHT%>",
                           "<%TASKBAR_TOP%>-<%CURRENT_HEIGHT%>",
                           "<%TASKBAR_TOP%>-<%CURRENT_HEIGHT%>",
                           "<%TASKBAR_TOP%>-<%CURRENT_HEIGHT%>",
                           "0",
                           "<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>",
                           "<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>",
                           "<%CURRENT_TOP%>"};
}

}  // namespace

// Reads the link that Linux keeps to the running program. If that fails, the current directory
// stands in for the folder.
std::string RunningProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}

// The first regular file found wins, in the order editor folder, bin, player. For the folder
// /x/editor and the name tuvo, the second try yields /x/bin/tuvo, with the ".." removed by
// lexically_normal. If no candidate exists, the result is the path in the editor's folder, so a
// returned path does not prove that the file is there.
std::string FindBesideEditor(const std::string& editorFolder, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path folder(editorFolder);
  // With an error code, an unreadable or missing folder counts as not found instead of throwing.
  std::error_code ec;
  for (const char* sub : {"", "../bin", "../player"}) {
    fs::path p = *sub ? folder / sub / name : folder / name;
    if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
  }
  return (folder / name).string();
}

TKPFPlugins::TKPFPlugins() : TKPFPlugins(RunningProgramFolder()) {}

// Trailing slashes are dropped so that a stored "{currdir}/name" does not get a double one; a lone
// "/" is kept because it is the root.
TKPFPlugins::TKPFPlugins(std::string editorFolder) : editorFolder_(std::move(editorFolder)) {
  while (editorFolder_.size() > 1 && editorFolder_.back() == '/') editorFolder_.pop_back();
  SetBuiltInDefaults(*this);
}

bool TKPFPlugins::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  return LoadFromXml(text.str());
}

// Both failure returns come before the first property is read, which is why a bad document changes
// nothing.
bool TKPFPlugins::LoadFromXml(const std::string& xmlText) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xmlText.data(), xmlText.size())) return false;
  pugi::xml_node root = doc.document_element();
  if (!root) return false;

  const TXmlPropertyReader r(TXmlPropertyReader::FormOf(root));

  // The settings object may be the root itself or lie deeper inside the document.
  pugi::xml_node obj = SameText(root.name(), "TKPFPlugins") ? root : TXmlPropertyReader::Find(root, "TKPFPlugins");
  if (!obj) return true;  // a document for someone else: every value stays

  r.String(obj, "PreviewFilename", PreviewFilename);
  r.String(obj, "StandardBuild", StandardBuild);
  r.String(obj, "LibraryName", LibraryName);
  r.String(obj, "LibraryXML", LibraryXML);
  r.Collection(obj, "EventList", EventList, [&](pugi::xml_node o, TKPFEventItem& item) {
    r.Integer(o, "ID", item.ID);
    r.String(o, "Caption", item.Caption);
    r.String(o, "Hint", item.Hint);
  });
  r.Collection(obj, "MovementList", MovementList, [&](pugi::xml_node o, TKPFMovementItem& item) {
    r.Integer(o, "ID", item.ID);
    r.String(o, "Caption", item.Caption);
    r.String(o, "Paramdata", item.Paramdata);
    r.String(o, "Paramcaption", item.Paramcaption);
    r.String(o, "ParamValue", item.ParamValue);
  });
  r.Lines(obj, "PlayProperties", PlayProperties);
  r.Comma(obj, "SettingListData", SettingListData);
  r.Comma(obj, "FrameEventData", FrameEventData);
  r.Comma(obj, "PositionText", PositionText);
  r.Comma(obj, "PositionTemplate", PositionTemplate);
  r.Comma(obj, "PositionTemplateLeft", PositionTemplateLeft);
  r.Comma(obj, "PositionTemplateTop", PositionTemplateTop);
  return true;
}

// Only an empty value searches the neighbouring folders. A stored one is expanded and returned
// without a look at the disk: with the folder /opt/t, "{currdir}\bin\a.dll" becomes
// /opt/t/bin/a.dll.
std::string TKPFPlugins::ResolvePath(const std::string& stored, const std::string& defaultName) const {
  if (stored.empty()) return FindBesideEditor(editorFolder_, defaultName);
  std::string path = ReplaceCurrDir(stored, editorFolder_);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// "tuvo.exe" of the Windows settings is the player program "tuvo".
std::string TKPFPlugins::GetPreviewFilename() const { return ResolvePath(PreviewFilename, "tuvo"); }
std::string TKPFPlugins::GetStandardBuild() const { return ResolvePath(StandardBuild, "tuvo"); }
std::string TKPFPlugins::GetLibraryName() const { return ResolvePath(LibraryName, "tuvos.dll"); }
std::string TKPFPlugins::GetLibraryXML() const { return ResolvePath(LibraryXML, "dataxml.xml"); }

// The result is a position in EventList, not an ID. The loop runs on after a match so that the
// last one wins, and a result of 0 can mean either the first item or no match.
int32_t TKPFPlugins::EventIndexByCaption(const std::string& caption) const {
  int32_t found = 0;
  for (size_t i = 0; i < EventList.size(); ++i)
    if (EventList[i].Caption == caption) found = static_cast<int32_t>(i);
  return found;
}

std::string TKPFPlugins::GetMovementCaptions() const {
  std::string out;
  for (size_t i = 0; i < MovementList.size(); ++i) {
    if (i) out += ',';
    out += '"' + MovementList[i].Caption + '"';
  }
  return out;
}

// The item is a position in MovementList, not an ID. The reference is valid only until that list
// changes, for instance by another load.
const TKPFMovementItem& TKPFPlugins::Movement(int item) const {
  if (item < 0 || static_cast<size_t>(item) >= MovementList.size()) throw EListError(item);
  return MovementList[static_cast<size_t>(item)];
}

namespace {
// Returns a copy, since the split list ends with the call. Entry 1 of Step,"Off screen animation"
// is the second label without its quotes.
std::string Entry(const std::string& commaList, int i) {
  TStrings items = ParseCommaText(commaList);
  if (i < 0 || static_cast<size_t>(i) >= items.size()) throw EListError(i);
  return items[static_cast<size_t>(i)];
}
}  // namespace

std::string TKPFPlugins::MovementCaption(int index) const { return Movement(index).Caption; }

// The count comes from Paramdata alone, so a caller that uses it to walk the captions or values
// relies on those lists being as long.
int32_t TKPFPlugins::MovementParamCount(int item) const {
  return static_cast<int32_t>(ParseCommaText(Movement(item).Paramdata).size());
}

// For item 5 of the defaults, i = 2 picks the last entry of "1,1,2" and returns 2, an animation
// parameter.
int32_t TKPFPlugins::MovementParamData(int item, int i) const {
  std::string text = Entry(Movement(item).Paramdata, i);
  int32_t v = 0;
  if (!ParseInt32(text, v)) throw EConvertError(text);
  return v;
}

std::string TKPFPlugins::MovementParamCaption(int item, int i) const {
  return Entry(Movement(item).Paramcaption, i);
}

// Stays text because a default may be a word or an expression, such as firstx or -current_height.
std::string TKPFPlugins::MovementParamValue(int item, int i) const {
  return Entry(Movement(item).ParamValue, i);
}

}  // namespace tuvo
