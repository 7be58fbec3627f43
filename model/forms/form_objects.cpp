/*
 * Converts dialog form objects to and from a binary record stream, and writes embedded pages and
 * movies out as temporary files. On saving, each object gets a length and a kind word followed by
 * its body; on loading, the kind selects the class to create, and the object then reads the rest
 * of its record. Every LoadFromStream must therefore take its fields in exactly the order in which
 * the matching SaveBody wrote them. Most kinds begin with a common header, whose extension block
 * carries additional fields for some of them. Values such as UsesGif and CurrentValue are not
 * stored but worked out after loading.
 */
#include "model/forms/form_objects.h"

#include <sys/stat.h>

#include <cctype>
#include <set>

#include "util/html_parser.h"
#include "util/temporary_file.h"

namespace tuvo {

namespace {

void WriteBool(bool b, TStream& s) { WriteByte(b ? 1 : 0, s); }

// The block is a four-byte count followed by the bytes. An empty block is the count 0 alone,
// without touching data(), which may be null for an empty vector.
void WriteBytesBlock(const std::vector<uint8_t>& bytes, TStream& s) {
  WriteInteger(static_cast<int32_t>(bytes.size()), s);
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::vector<uint8_t> ReadBytesBlock(TStream& s) {
  const int32_t n = ReadInteger(s);
  // Checked before the vector is made: a negative count would turn into a huge size, and one
  // beyond the remaining data would reserve memory for bytes that do not exist.
  if (n < 0 || n > s.Remaining()) throw EReadError();
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  if (n > 0) s.ReadBuffer(bytes.data(), n);
  return bytes;
}

void WriteScript(int32_t id, TStream& s) { WriteInteger(id, s); }

// Reads four bytes, lowest first: 2C 01 00 00 gives 44 + 256 = 300. The caller must have checked
// that ext holds at least at + 4 bytes. The work is done unsigned so that the top byte can be
// shifted in and negative values come back intact.
int32_t ExtensionInt(const std::vector<uint8_t>& ext, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(ext[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

// The counterpart of ExtensionInt; -1 is stored as four FF bytes.
void PutInt(std::vector<uint8_t>& ext, int32_t v) {
  for (int i = 0; i < 4; ++i) ext.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
}

// The line break goes between lines and not after the last, so an empty list and a list of one
// empty line both give an empty text.
std::string JoinLines(const TStrings& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  return text;
}

// A picture name as a page writes it, turned into a path below the page's folder;
// empty when it would leave that folder (absolute, a drive, a ".." segment).
std::string SafeRelativePath(const std::string& name) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || path[0] == '/') return {};
  // A colon as second character is taken for a drive, whatever the first character is.
  if (path.size() >= 2 && path[1] == ':') return {};
  std::string out;
  size_t start = 0;
  // Empty and "." segments are dropped, so "img//./a.gif" becomes "img/a.gif". With a trailing
  // slash the last pass sees an empty segment and ends the loop.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string seg = path.substr(start, end - start);
    // Refused wherever it stands, even in "a/../b.gif", which would stay inside the folder.
    if (seg == "..") return {};
    if (!seg.empty() && seg != ".") {
      if (!out.empty()) out += '/';
      out += seg;
    }
    start = end + 1;
  }
  return out;
}

// The result keeps its final slash, so a relative path can be appended directly: "site\index.html"
// gives "site/". A bare file name gives an empty folder.
std::string FolderOf(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes Folder + rel's folders; lists each new one (deepest first) for deletion.
bool MakeFolders(const std::string& folder, const std::string& rel) {
  size_t at = 0;
  // Each slash ends one folder, and the part after the last slash is the file, which is not
  // created here. For "img/sub/a.gif" the loop handles "img" and then "img/sub".
  while ((at = rel.find('/', at)) != std::string::npos) {
    const std::string dir = folder + rel.substr(0, at);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
      // mkdir makes one level at a time, so Folder itself must exist already. Mode 0700 limits the
      // new folder to its owner.
      if (::mkdir(dir.c_str(), 0700) != 0) return false;
      auto& folders = TemporaryFiles().Folders;
      // Parents are made before their children, so inserting at the front puts each child ahead of
      // its parent, and a deletion in list order meets empty folders.
      folders.insert(folders.begin(), dir);
    } else if (!S_ISDIR(st.st_mode)) {
      return false;
    }
    ++at;
  }
  return true;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string UpperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// ---- parts ----

void TMyFont::SaveToStream(TStream& s) const {
  WriteString(Name, s);
  WriteInteger(Color, s);
  WriteInteger(Size, s);
  // Four styles share one byte: bold and italic together give 1 + 4 = 5. LoadFromStream tests the
  // same bits and ignores the higher ones.
  WriteByte(static_cast<uint8_t>((Bold ? 1 : 0) | (Underline ? 2 : 0) | (Italic ? 4 : 0) | (StrikeOut ? 8 : 0)), s);
  WriteByte(Charset, s);
  WriteInteger(Height, s);
}

void TMyFont::LoadFromStream(TStream& s) {
  Name = ReadString(s);
  Color = ReadInteger(s);
  Size = ReadInteger(s);
  const uint8_t style = ReadByte(s);
  Bold = style & 1;
  Underline = style & 2;
  Italic = style & 4;
  StrikeOut = style & 8;
  Charset = ReadByte(s);
  Height = ReadInteger(s);
}

void TMyFormBackground::SaveToStream(TStream& s) const {
  WriteBytesBlock(Data, s);
  WriteInteger(TransparentColor, s);
  WriteByte(Kind, s);
}

void TMyFormBackground::LoadFromStream(TStream& s) {
  Data = ReadBytesBlock(s);
  TransparentColor = ReadInteger(s);
  Kind = ReadByte(s);
}

void TMyHTMLFile::SaveToStream(TStream& s) const {
  // The mode goes first because it decides what follows: an address record holds the URL alone,
  // any other holds lines, pictures and file name. Whatever the object has of the other layout is
  // not saved.
  WriteByte(Mode, s);
  if (IsAddress()) {
    WriteString(URL, s);
    return;
  }
  WriteStrings(Lines, s);
  WriteBytesBlock(Resources, s);
  WriteString(FileName, s);
}

void TMyHTMLFile::LoadFromStream(TStream& s) {
  // Must be set before IsAddress is asked. The fields of the layout not present in the stream keep
  // what they held.
  Mode = ReadByte(s);
  if (IsAddress()) {
    URL = ReadString(s);
    return;
  }
  ReadStrings(Lines, s);
  Resources = ReadBytesBlock(s);
  FileName = ReadString(s);
}

// Finds the picture names by parsing the page's own lines, then leaves the packing to the overload
// below.
void TMyHTMLFile::PackImages() {
  html_parser::THTMLParser reader;
  reader.HTML = Lines;
  reader.Parse();
  PackImages(reader.Parsed.Images);
}

void TMyHTMLFile::PackImages(const TStrings& ImageSources) {
  TMemoryStream out;
  std::vector<std::pair<std::string, std::string>> collected;  // src, full path
  std::set<std::string> seen;
  const std::string folder = FolderOf(FileName);
  for (const std::string& src : ImageSources) {
    const std::string rel = SafeRelativePath(src);
    if (rel.empty()) continue;  // would pack files from outside the page's folder
    // The path keeps its case: file systems here tell "A.gif" from "a.gif".
    const std::string full = folder + rel;
    // Files that are missing or not regular are left out. Duplicates are judged by full path, so
    // "a.gif" and "./a.gif" are packed once, under the name that came first.
    if (!IsFile(full) || !seen.insert(full).second) continue;
    collected.emplace_back(src, full);
  }
  // The count stands before the pictures, which is why the usable ones are collected first.
  // Extract relies on this layout: count, then name, length and bytes for each picture.
  WriteInteger(static_cast<int32_t>(collected.size()), out);
  for (const auto& [src, full] : collected) {
    WriteString(src, out);
    WriteFileToStream(full, out);
  }
  Resources = out.TakeBytes();
}

std::string TMyHTMLFile::Extract(const std::string& Folder) const {
  // Folder must end in a separator, as names are appended directly. Any folder in FileName is cut
  // off, so the page lands right in Folder.
  const std::string page = Folder + FileNamePart(FileName.empty() ? std::string("page.html") : FileName);
  {
    // The inner block closes the file before its path is listed and returned.
    TFileStream f(page, TFileStream::Mode::Create);
    const std::string text = JoinLines(Lines) + (Lines.empty() ? "" : "\r\n");
    f.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  }
  TemporaryFiles().Files.push_back(page);
  TemporaryFiles().SaveLists();
  // Too short to hold even the count, so the page has no packed pictures.
  if (Resources.size() < 4) return page;
  TReadOnlyMemoryStream in(Resources.data(), static_cast<int64_t>(Resources.size()));
  const int32_t count = ReadInteger(in);
  // Every picture takes at least its name's 0 byte and a block length.
  if (count < 0 || count > in.Remaining() / 5) throw EReadError();
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = ReadString(in);
    const int32_t n = ReadInteger(in);
    if (n < 0 || n > in.Remaining()) throw EReadError();
    const int64_t blockStart = in.Position();
    // Names are checked again here because Resources may have come from a loaded stream and not
    // from PackImages. A refused name skips that picture, not the whole page.
    const std::string rel = SafeRelativePath(name);
    if (!rel.empty() && MakeFolders(Folder, rel)) {
      const std::string target = Folder + rel;
      TFileStream f(target, TFileStream::Mode::Create);
      if (n > 0) f.WriteBuffer(in.Memory() + blockStart, n);
      // Listed one by one, so that pictures already written are on the list if a later one raises
      // EReadError.
      TemporaryFiles().Files.push_back(target);
      TemporaryFiles().SaveLists();
    }
    // WriteBuffer took the bytes straight from memory without advancing the stream, so the
    // position is moved past the block here, for written and skipped pictures alike.
    in.SetPosition(blockStart + n);
  }
  return page;
}

void TMyFlashFile::SaveToStream(TStream& s) const {
  WriteByte(Mode, s);
  if (IsAddress()) {
    WriteString(URL, s);
    return;
  }
  WriteBytesBlock(Movie, s);
  WriteString(FileName, s);
}

void TMyFlashFile::LoadFromStream(TStream& s) {
  Mode = ReadByte(s);
  if (IsAddress()) {
    URL = ReadString(s);
    return;
  }
  Movie = ReadBytesBlock(s);
  FileName = ReadString(s);
}

// In address mode the movie parameter is filled by the download; otherwise the caller passes the
// bytes to write. An empty result means that there is no file to play.
std::string TMyFlashFile::Extract(std::vector<uint8_t>& movie) {
  if (IsAddress()) {
    // Without a download there is no movie: an empty file is no success.
    if (!OnDownload) return {};
    int32_t failed = 0;
    // The result is tested straight after this call, so the handler must have finished the
    // download when it returns.
    OnDownload(URL, StartScript, DataScript, EndScript, ErrorScript, movie, true, failed, 0);
    if (failed != 0 || movie.empty()) return {};
  }
  std::string path;
  TemporaryFiles().WriteTempFile("SWF", movie.data(), static_cast<int64_t>(movie.size()), path);
  return path;
}

std::string GetScriptName(int32_t ScriptId, const std::function<void(int32_t, std::string&)>& Lookup,
                          std::string Name) {
  // -1 stands for no script and is answered without a lookup. For other ids, the Name passed in is
  // the fallback when Lookup is unset or leaves it alone.
  if (ScriptId == -1) return "[none]";
  if (Lookup) Lookup(ScriptId, Name);
  return Name;
}

// ---- the common header ----

bool IsValidObjectName(const std::string& name) {
  // An unnamed object is allowed; the duplicate check in ReadFormStream passes over it too.
  if (name.empty()) return true;
  const auto first = static_cast<unsigned char>(name[0]);
  if (!(std::isalpha(first) || first == '_')) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // The test for 0x80 keeps the answer independent of the locale's idea of letters. The loop
    // includes the first character again, so it is held to this as well. "Edit1" passes, "1Edit"
    // and "My Form" do not.
    if (u >= 0x80 || !(std::isalnum(u) || u == '_')) return false;
  }
  return true;
}

const char* TMyObject::ClassName() const {
  static const char* const names[] = {"TMyForm",     "TMyLabel",    "TMyImage",      "TMyEdit", "TMyButton",
                                      "TMyComboBox", "TMyRadioGroup", "TMyListBox",  "TMyCheckBox",
                                      "TMyMemo",     "TMyHTML",     "TMyFlash",      "TMyBevel", "TMyBitBtn"};
  // The table follows the kind numbers, beginning with the form at 1, so a new kind needs its name
  // added at the matching place.
  return names[Kind() - 1];
}

void TMyObject::SaveToStream(TStream& Stream) const {
  // ReadFormStream consumes this word to choose the class, so LoadFromStream starts with the first
  // field of SaveBody.
  WriteWord(static_cast<uint16_t>(Kind()), Stream);
  SaveBody(Stream);
}

void TMyObject::SetValue(const TVariant& V) {
  ApplyValue(V);
  // Asked back from the object because it may not take the value as given: a combo box in list
  // mode turns an unknown text into an empty one.
  CurrentValue = GetValue();
}

// The extension travels as a counted block at the end of the header. Its length is known to the
// reader, so a kind can accept a missing or shorter block and fall back to defaults.
void WriteMyObjectHeader(const TMyObject& o, TStream& s, const std::vector<uint8_t>& extension) {
  WriteString(o.Name, s);
  for (int32_t v : {o.Left, o.Top, o.Width, o.Height, o.Tag}) WriteInteger(v, s);
  WriteBool(o.Visible, s);
  WriteInteger(o.Cursor, s);
  WriteBool(o.IncludeOnSubmit, s);
  WriteBool(o.Enabled, s);
  WriteBool(o.Showpopup, s);
  WriteBytesBlock(extension, s);
}

std::vector<uint8_t> ReadMyObjectHeader(TMyObject& o, TStream& s) {
  // Read into a local first, so that a bad name raises before anything in the object changes.
  std::string name = ReadString(s);
  if (!IsValidObjectName(name)) throw EReadError("\"" + name + "\" is not a valid component name");
  o.Name = std::move(name);
  o.Left = ReadInteger(s);
  o.Top = ReadInteger(s);
  o.Width = ReadInteger(s);
  o.Height = ReadInteger(s);
  o.Tag = ReadInteger(s);
  o.Visible = ReadByte(s) != 0;
  // The cursor takes four bytes in the stream though the field has 16 bits, so it must be read as
  // a full integer and then narrowed.
  o.Cursor = static_cast<int16_t>(ReadInteger(s));
  o.IncludeOnSubmit = ReadByte(s) != 0;
  o.SetEnabled(ReadByte(s) != 0);
  o.Showpopup = ReadByte(s) != 0;
  return ReadBytesBlock(s);
}

// ---- the kinds ----

TMyForm::TMyForm() {
  Width = 423;
  Height = 309;
}

void TMyForm::SaveBody(TStream& s) const {
  WriteMyObjectHeader(*this, s);
  WriteString(Text, s);
  WriteInteger(Color, s);
  WriteByte(BorderStyle, s);
  WriteByte(Position, s);
  Background.SaveToStream(s);
  WriteBool(Borderless, s);
  WriteByte(BorderIcons, s);
  WriteString(ActionURL, s);
  WriteBool(AlwaysOnTop, s);
  WriteBool(FullScreen, s);
  WriteBool(Dragable, s);
  // The slot order is part of the format and must match the list in LoadFromStream.
  for (TScriptSlot slot : {ssOnShow, ssOnClose, ssOnClick}) WriteScript(Script(slot), s);
}

void TMyForm::LoadFromStream(TStream& s) {
  ReadMyObjectHeader(*this, s);
  Text = ReadString(s);
  Color = ReadInteger(s);
  BorderStyle = ReadByte(s);
  Position = ReadByte(s);
  Background.LoadFromStream(s);
  UsesGif = Background.IsGif();
  Borderless = ReadByte(s) != 0;
  BorderIcons = ReadByte(s);
  ActionURL = ReadString(s);
  // These three flags take only 1 as true, while Borderless and the header's flags accept every
  // non-zero byte.
  AlwaysOnTop = ReadByte(s) == 1;
  FullScreen = ReadByte(s) == 1;
  Dragable = ReadByte(s) == 1;
  for (TScriptSlot slot : {ssOnShow, ssOnClose, ssOnClick}) SetScript(slot, ReadInteger(s));
}

void TMyLabel::SaveBody(TStream& s) const {
  // A label's text comes before the common header, unlike in the other kinds, where the header is
  // first.
  WriteString(Text, s);
  WriteMyObjectHeader(*this, s,
                      {static_cast<uint8_t>((WordWrap ? 1 : 0) | (AutoSize ? 2 : 0) | (Transparent ? 4 : 0))});
  Font.SaveToStream(s);
  WriteScript(Script(ssOnClick), s);
}

void TMyLabel::LoadFromStream(TStream& s) {
  Text = ReadString(s);
  const std::vector<uint8_t> ext = ReadMyObjectHeader(*this, s);
  // Without an extension block the flags are 6 = 2 + 4: AutoSize and Transparent on, WordWrap off.
  const uint8_t flags = ext.empty() ? 6 : ext[0];
  WordWrap = flags & 1;
  AutoSize = flags & 2;
  Transparent = flags & 4;
  Font.LoadFromStream(s);
  SetScript(ssOnClick, ReadInteger(s));
  InitialValue = Text;
  CurrentValue = Text;
}

TMyImage::TMyImage() {
  Width = 100;
  Height = 100;
}

void TMyImage::SaveBody(TStream& s) const {
  WriteMyObjectHeader(*this, s);
  Image.SaveToStream(s);
  WriteScript(Script(ssOnClick), s);
}

void TMyImage::LoadFromStream(TStream& s) {
  ReadMyObjectHeader(*this, s);
  Image.LoadFromStream(s);
  UsesGif = Image.IsGif();
  SetScript(ssOnClick, ReadInteger(s));
}

TMyEdit::TMyEdit() {
  Width = 121;
  Height = 21;
}

void TMyEdit::SaveBody(TStream& s) const {
  WriteMyObjectHeader(*this, s);
  WriteString(Text, s);
  WriteBool(PasswordField, s);
  Font.SaveToStream(s);
  WriteScript(Script(ssOnChange), s);
}

void TMyEdit::LoadFromStream(TStream& s) {
  ReadMyObjectHeader(*this, s);
  Text = ReadString(s);
  PasswordField = ReadByte(s) != 0;
  Font.LoadFromStream(s);
  SetScript(ssOnChange, ReadInteger(s));
  InitialValue = Text;
  CurrentValue = Text;
}

TMyButton::TMyButton() {
  Width = 75;
  Height = 25;
  Text = "Button";
}

void TMyButton::SaveBody(TStream& s) const {
  WriteMyObjectHeader(*this, s);
  WriteString(Text, s);
  WriteString(SubmitValue, s);
  WriteByte(Mode, s);
  Font.SaveToStream(s);
  WriteScript(Script(ssOnClick), s);
}

void TMyButton::LoadFromStream(TStream& s) {
  ReadMyObjectHeader(*this, s);
  Text = ReadString(s);
  const std::string submit = ReadString(s);
  Mode = ReadByte(s);
  Font.LoadFromStream(s);
  SetScript(ssOnClick, ReadInteger(s));
  // Goes through SetValue, so that CurrentValue is filled together with the value itself.
  SetValue(submit);
}

std::string TMyListObject::SelectedText() const {
  // A loaded ItemIndex is not checked against the items, so each use has to allow for an index
  // outside the list; -1 means no selection.
  if (ItemIndex < 0 || ItemIndex >= static_cast<int32_t>(Items.size())) return {};
  return Items[static_cast<size_t>(ItemIndex)];
}

// The comparison is exact, including case. The first of several equal items is chosen, and no
// match leaves -1.
void TMyListObject::SelectText(const std::string& S) {
  ItemIndex = -1;
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i] == S) {
      ItemIndex = static_cast<int32_t>(i);
      break;
    }
}

TMyComboBox::TMyComboBox() {
  Width = 145;
  Height = 21;
  ItemIndex = 0;
}

void TMyComboBox::SaveBody(TStream& s) const {
  // Six bytes: the index in 0 to 3, the mode in 4 and the sort flag in 5. The reader accepts
  // longer blocks and uses defaults for shorter ones.
  std::vector<uint8_t> ext;
  PutInt(ext, ItemIndex);
  ext.push_back(Mode);
  ext.push_back(Sorted ? 1 : 0);
  WriteMyObjectHeader(*this, s, ext);
  WriteStrings(Items, s);
  Font.SaveToStream(s);
  WriteScript(Script(ssOnClick), s);
}

void TMyComboBox::LoadFromStream(TStream& s) {
  const std::vector<uint8_t> ext = ReadMyObjectHeader(*this, s);
  if (ext.size() >= 6) {
    ItemIndex = ExtensionInt(ext, 0);
    Mode = ext[4];
    Sorted = ext[5] != 0;
  } else {
    ItemIndex = -1;
    Mode = ddmnormal;
    Sorted = false;
  }
  ReadStrings(Items, s);
  Font.LoadFromStream(s);
  SetScript(ssOnClick, ReadInteger(s));
  // Text is not in the record, so it is taken from the selected item, which requires the items to
  // be loaded already.
  Text = SelectedText();
}

TVariant TMyComboBox::GetValue() const { return Mode == ddmlist ? SelectedText() : Text; }

// In list mode only an item can be the value; other modes keep free text. With the items Red and
// Blue, the text Green leaves ItemIndex at -1 in both cases, but the value becomes empty in list
// mode and stays Green otherwise.
void TMyComboBox::ApplyValue(const TVariant& V) {
  const std::string text = VarToText(V);
  if (Mode == ddmlist) {
    SelectText(text);
    Text = SelectedText();
  } else {
    Text = text;
    SelectText(text);
  }
}

TMyRadioGroup::TMyRadioGroup() {
  Width = 185;
  Height = 105;
}

// The items are saved without a chosen index, so a selection does not survive saving and loading.
void TMyRadioGroup::SaveBody(TStream& s) const {
  WriteMyObjectHeader(*this, s);
  WriteStrings(Items, s);
  WriteString(Text, s);
  WriteInteger(Color, s);
  Font.SaveToStream(s);
  WriteScript(Script(ssOnClick), s);
}

void TMyRadioGroup::LoadFromStream(TStream& s) {
  ReadMyObjectHeader(*this, s);
  ReadStrings(Items, s);
  Text = ReadString(s);
  Color = ReadInteger(s);
  Font.LoadFromStream(s);
  SetScript(ssOnClick, ReadInteger(s));
}

TMyListBox::TMyListBox() {
  Width = 121;
  Height = 97;
}

void TMyListBox::SaveBody(TStream& s) const {
  WriteMyObjectHeader(*this, s);
  WriteStrings(Items, s);
  Font.SaveToStream(s);
  WriteScript(Script(ssOnClick), s);
}

void TMyListBox::LoadFromStream(TStream& s) {
  ReadMyObjectHeader(*this, s);
  ReadStrings(Items, s);
  Font.LoadFromStream(s);
  SetScript(ssOnClick, ReadInteger(s));
}

TMyCheckBox::TMyCheckBox() {
  Width = 97;
  Height = 17;
}

void TMyCheckBox::SaveBody(TStream& s) const {
  WriteMyObjectHeader(*this, s);
  WriteString(Text, s);
  WriteString(CheckedValue, s);
  WriteBool(Checked, s);
  Font.SaveToStream(s);
  WriteScript(Script(ssOnClick), s);
}

void TMyCheckBox::LoadFromStream(TStream& s) {
  ReadMyObjectHeader(*this, s);
  Text = ReadString(s);
  CheckedValue = ReadString(s);
  Checked = ReadByte(s) == 1;
  Font.LoadFromStream(s);
  SetScript(ssOnClick, ReadInteger(s));
  // Asked last, when the caption, the checked value and the state have all been read.
  CurrentValue = GetValue();
}

TMyMemo::TMyMemo() {
  Width = 185;
  Height = 89;
}

void TMyMemo::SaveBody(TStream& s) const {
  WriteMyObjectHeader(*this, s);
  WriteStrings(Lines, s);
  Font.SaveToStream(s);
  WriteScript(Script(ssOnClick), s);
  WriteScript(Script(ssOnChange), s);
}

void TMyMemo::LoadFromStream(TStream& s) {
  ReadMyObjectHeader(*this, s);
  ReadStrings(Lines, s);
  Font.LoadFromStream(s);
  SetScript(ssOnClick, ReadInteger(s));
  SetScript(ssOnChange, ReadInteger(s));
  InitialValue = JoinLines(Lines);
  CurrentValue = InitialValue;
}

TVariant TMyMemo::GetValue() const { return JoinLines(Lines); }

// Splits at line feeds and drops a carriage return before them, so both line ending styles work.
// "a\r\n\r\nb\r\n" gives "a", an empty line and "b".
void TMyMemo::ApplyValue(const TVariant& V) {
  const std::string text = VarToText(V);
  Lines.clear();
  // An empty text means no lines at all; the loop would add one empty line.
  if (text.empty()) return;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Lines.push_back(std::move(line));
    // A line feed at the very end closes the last line and does not open another.
    if (end == std::string::npos || end + 1 == text.size()) break;
    start = end + 1;
  }
}

TMyHTML::TMyHTML() {
  Width = 300;
  Height = 150;
}

void TMyHTML::SaveBody(TStream& s) const {
  std::vector<uint8_t> ext;
  // Both script ids live in the extension block, completion at byte 0 and click at byte 4. A block
  // shorter than 8 bytes leaves the object's scripts as they were.
  PutInt(ext, Script(ssOnComplete));
  PutInt(ext, Script(ssOnClick));
  WriteMyObjectHeader(*this, s, ext);
  HTML.SaveToStream(s);
}

void TMyHTML::LoadFromStream(TStream& s) {
  const std::vector<uint8_t> ext = ReadMyObjectHeader(*this, s);
  if (ext.size() >= 8) {
    SetScript(ssOnComplete, ExtensionInt(ext, 0));
    SetScript(ssOnClick, ExtensionInt(ext, 4));
  }
  HTML.LoadFromStream(s);
}

TMyFlash::TMyFlash() {
  Width = 160;
  Height = 100;
}

void TMyFlash::SaveBody(TStream& s) const {
  WriteMyObjectHeader(*this, s);
  FlashFile.SaveToStream(s);
  // The error script comes first in the record; LoadFromStream must use the same order.
  for (TScriptSlot slot : {ssOnDownloadError, ssOnDownloadStart, ssOnDownloadData, ssOnDownloadEnd})
    WriteScript(Script(slot), s);
}

void TMyFlash::LoadFromStream(TStream& s) {
  ReadMyObjectHeader(*this, s);
  FlashFile.LoadFromStream(s);
  for (TScriptSlot slot : {ssOnDownloadError, ssOnDownloadStart, ssOnDownloadData, ssOnDownloadEnd})
    SetScript(slot, ReadInteger(s));
}

TMyBevel::TMyBevel() {
  Width = 300;
  Height = 200;
}

void TMyBevel::SaveBody(TStream& s) const {
  WriteMyObjectHeader(*this, s);
  WriteByte(Style, s);
  WriteByte(Shape, s);
}

void TMyBevel::LoadFromStream(TStream& s) {
  ReadMyObjectHeader(*this, s);
  Style = ReadByte(s);
  Shape = ReadByte(s);
}

TMyBitBtn::TMyBitBtn() {
  Width = 75;
  Height = 25;
}

void TMyBitBtn::SaveBody(TStream& s) const {
  WriteMyObjectHeader(*this, s);
  WriteByte(Mode, s);
  IdleBitmap.SaveToStream(s);
  HoverBitmap.SaveToStream(s);
  ClickBitmap.SaveToStream(s);
  WriteScript(Script(ssOnClick), s);
  WriteScript(Script(ssOnChange), s);
}

void TMyBitBtn::LoadFromStream(TStream& s) {
  ReadMyObjectHeader(*this, s);
  Mode = ReadByte(s);
  IdleBitmap.LoadFromStream(s);
  HoverBitmap.LoadFromStream(s);
  ClickBitmap.LoadFromStream(s);
  // One GIF among the three pictures is enough to mark the button, and ReadFormStream passes the
  // mark on to the whole form.
  UsesGif = IdleBitmap.IsGif() || HoverBitmap.IsGif() || ClickBitmap.IsGif();
  SetScript(ssOnClick, ReadInteger(s));
  SetScript(ssOnChange, ReadInteger(s));
}

// The caller owns the result. Null marks an unknown kind, which ReadFormStream skips and
// TFormDesign::AddObject reports as null.
std::unique_ptr<TMyObject> NewMyObject(int16_t kind) {
  switch (kind) {
    case okForm: return std::make_unique<TMyForm>();
    case okLabel: return std::make_unique<TMyLabel>();
    case okImage: return std::make_unique<TMyImage>();
    case okEdit: return std::make_unique<TMyEdit>();
    case okButton: return std::make_unique<TMyButton>();
    case okComboBox: return std::make_unique<TMyComboBox>();
    case okRadioGroup: return std::make_unique<TMyRadioGroup>();
    case okListBox: return std::make_unique<TMyListBox>();
    case okCheckBox: return std::make_unique<TMyCheckBox>();
    case okMemo: return std::make_unique<TMyMemo>();
    case okHTML: return std::make_unique<TMyHTML>();
    case okFlash: return std::make_unique<TMyFlash>();
    case okBevel: return std::make_unique<TMyBevel>();
    case okBitBtn: return std::make_unique<TMyBitBtn>();
    default: return nullptr;
  }
}

// ---- the record stream ----

void WriteFormStream(const TMyObjectList& objects, TStream& s) {
  std::vector<const TMyObject*> list;
  // The pointers are borrowed, so the objects stay owned by the list passed in.
  for (const auto& o : objects) list.push_back(o.get());
  WriteFormStream(list, s);
}

void WriteFormStream(const std::vector<const TMyObject*>& objects, TStream& s) {
  for (const TMyObject* o : objects) {
    // Holds the place of the length, which is known once the object is written. For a first record
    // with 60 bytes of kind and body, p is 4 and end is 64, so 60 is written at 0 and the stream
    // goes back to 64. The stream must allow seeking and overwriting.
    WriteInteger(0, s);
    const int64_t p = s.Position();
    o->SaveToStream(s);
    const int64_t end = s.Position();
    s.SetPosition(p - 4);
    WriteInteger(static_cast<int32_t>(end - p), s);
    s.SetPosition(end);
  }
  // The end mark is a zero length and the kind 0xFFFF, so an empty list still gives six bytes.
  WriteInteger(0, s);
  WriteWord(0xFFFF, s);
}

std::vector<uint8_t> WriteFormStream(const TMyObjectList& objects) {
  TMemoryStream s;
  WriteFormStream(objects, s);
  return s.TakeBytes();
}

void ReadFormStream(const std::vector<uint8_t>& records, TFormStreamContent& content) {
  // Cleared before reading, so after an exception content holds just the objects read so far, not
  // its earlier ones.
  content = TFormStreamContent{};
  TReadOnlyMemoryStream s(records.data(), static_cast<int64_t>(records.size()));
  std::set<std::string> names;  // of the controls; the form object is nobody's child
  while (true) {
    const int32_t length = ReadInteger(s);
    const int64_t p = s.Position();
    const auto kind = static_cast<int16_t>(ReadWord(s));
    // Tested before the length, since the end mark's length of 0 would fail the check below. Both
    // sides are cast because 0xFFFF becomes -1 in 16 signed bits.
    if (kind == static_cast<int16_t>(0xFFFF)) break;
    // The length covers at least the kind; one that points past the data, or that
    // never moves on, is forged.
    if (length < 2 || length > s.Size() - p) throw EReadError("Damaged dialog form record");
    std::unique_ptr<TMyObject> object = NewMyObject(kind);
    if (object) {
      if (content.Objects.size() >= kMaxFormObjects) throw EReadError("Too many objects on a dialog form");
      // Each record is read within its own length.
      TReadOnlyMemoryStream body(records.data() + p + 2, length - 2);
      object->LoadFromStream(body);
      // Compared in upper case, so "Edit1" and "EDIT1" clash. Unnamed controls may occur more than
      // once.
      if (kind != okForm && !object->Name.empty() && !names.insert(UpperAscii(object->Name)).second)
        throw EReadError("A component named " + object->Name + " already exists");
      content.UsesGif = content.UsesGif || object->UsesGif;
      // A later form record replaces this pointer while the earlier form stays in Objects. The
      // pointer remains valid after the move below, because only the ownership changes place.
      if (kind == okForm) content.FormObject = static_cast<TMyForm*>(object.get());
      content.Objects.push_back(std::move(object));
    }
    // Advances by the stored length and not by what the object consumed, so unknown kinds and
    // surplus bytes at the end of a record are passed over.
    s.SetPosition(p + length);
  }
}

}  // namespace tuvo
