/*
 * Reads wizard descriptions from XML and carries out a wizard's command lines to build a project
 * file. TKPFWizard turns the XML into items, each with its own editor, input fields and commands.
 * Validate checks the inputs, and Run parses each line with ParseWizardCommand and switches on its
 * index. The commands share Run's local state, so their order matters: a form must be made or
 * fetched before it is sized or filled, and a script line begun before it is added. The project is
 * saved after the last command, so one that throws leaves Target unwritten.
 */
#include "model/wizard.h"

#if TUVO_DESIGN_TIME

#include <sys/stat.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <pugixml.hpp>

#include "model/forms/form_objects.h"
#include "model/forms/tuvo_form.h"
#include "model/target_settings.h"
#include "model/xml_properties.h"
#include "platform/atomic_file.h"
#include "util/file_helpers.h"
#include "util/rv_bitmap.h"
#include "util/settings.h"
#include "util/translation.h"

namespace tuvo {
namespace {

// The command names in table order; index 0 is no command. "updatevariable" stands
// twice: the lookup's last match wins, so only the second meaning is ever chosen.
constexpr std::array<const char*, 26> kCommandNames = {
    "",                     "addform",         "saveform",          "destroyform",     "newstartupscript",
    "newaction",            "action",          "addaction",         "addhtmlobject",   "addeditobject",
    "addbuttonobject",      "loadtemplate",    "getform",           "getformobject",   "resizeimageobject",
    "updatevariable",       "changeformbackground", "updateform",   "getformwidth",    "getformheight",
    "updatevariable",       "updateicon",      "updateanimation",   "copyfile",        "shellexecute",
    "includefile"};

// The values are positions in kCommandNames, from 1 to 25, so a command added to one has to go in
// the same place in the other.
enum TWizardCommandIndex {
  wcAddForm = 1, wcSaveForm, wcDestroyForm, wcNewStartupScript, wcNewAction, wcAction, wcAddAction,
  wcAddHTMLObject, wcAddEditObject, wcAddButtonObject, wcLoadTemplate, wcGetForm, wcGetFormObject,
  wcResizeImageObject, wcUpdateVariableUnused, wcChangeFormBackground, wcUpdateForm, wcGetFormWidth,
  wcGetFormHeight, wcUpdateVariable, wcUpdateIcon, wcUpdateAnimation, wcCopyFile, wcShellExecute, wcIncludeFile,
};

// Changes only A to Z, whatever the locale, and leaves other bytes, such as those of UTF-8 text,
// as they are.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// stat follows links, so a link to a regular file counts. A folder or a missing name gives false.
bool IsFile(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// FileNameOf and FolderOf look only for '/', so paths written with backslashes have to pass
// through here first.
std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the last slash so that a name can be appended directly: "a/b.txt" gives "a/", and a name
// without a slash gives empty text.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::vector<uint8_t> ReadAll(const std::string& file) {
  TMemoryStream s;
  s.LoadFromFile(file);
  return s.Bytes();
}

// A file a template copies must lie in the templates folder beside the editor: a
// template never reaches into the user's other files.
std::string TemplateSource(const std::string& path, const TWizardRunContext& c) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Both paths are resolved before they are compared, so "templates/../a.txt" counts as a file
  // beside the templates folder and is refused.
  const fs::path base = fs::weakly_canonical(fs::path(c.EditorFolder) / "templates", ec);
  const fs::path p = fs::weakly_canonical(fs::path(path), ec);
  // The added slash keeps a sibling folder such as "templates2" from matching as a prefix.
  const std::string b = base.string() + "/";
  if (ec || p.string().compare(0, b.size(), b) != 0)
    throw std::runtime_error("A template can only copy its own files: " + path);
  return p.string();
}

// A part a template adds to a path must stay below it.
std::string SafeTail(const std::string& tail) {
  const std::string t = Slashes(tail);
  if (!t.empty() && t.front() == '/') throw std::runtime_error("Invalid path " + tail);
  std::stringstream parts(t);
  std::string part;
  // Only a part that is exactly ".." is refused: "a/../b" fails and "a..b" passes. An empty tail
  // comes back empty.
  while (std::getline(parts, part, '/'))
    if (part == "..") throw std::runtime_error("Invalid path " + tail);
  return t;
}

// The source is read whole into memory before the destination is replaced. A failed replacement is
// raised with the reason the call left in why.
void CopyOne(const std::string& source, const std::string& destination) {
  const std::vector<uint8_t> bytes = ReadAll(source);
  std::string why;
  if (!platform::ReplaceFileAtomically(destination, bytes.data(), bytes.size(), -1, &why))
    throw std::runtime_error("Cannot write " + destination + ": " + why);
}

// Copies S (a file, or a "*." pattern) to D followed by each file's name.
void CopyFiles(const std::string& source, const std::string& destination, const TWizardRunContext& c) {
  // A single file keeps its name, which is appended to the destination as it stands; a destination
  // meant as a folder therefore has to end in a slash.
  if (source.find("*.") == std::string::npos) {
    CopyOne(TemplateSource(source, c), destination + FileNameOf(source));
    return;
  }
  TStrings names;
  ListFiles(source, names);
  // The source's folder is put back in front of each listed name. Matches that are not regular
  // files are passed over, and each remaining file goes through TemplateSource by itself.
  for (const auto& name : names) {
    const std::string file = FolderOf(source) + name;
    if (IsFile(file)) CopyOne(TemplateSource(file, c), destination + name);
  }
}

// Data keeps the file's bytes unchanged. The decoded image serves to reject an unreadable picture
// and to give the caller its size and pixels.
TMyFormBackground PictureOf(const std::string& file, QImage& decoded) {
  TMyFormBackground picture;
  picture.Data = ReadAll(file);
  picture.Kind = static_cast<uint8_t>(GetMediaKind(file));
  decoded = QImage::fromData(picture.Data.data(), static_cast<int>(picture.Data.size()));
  if (decoded.isNull()) throw std::runtime_error("Cannot read the picture " + file);
  return picture;
}

// Compares in lower case, so a scheme in capitals is accepted. rfind at position 0 can match only
// at the start of the text.
bool IsOpenableAddress(const std::string& value) {
  const std::string v = Lower(value);
  return v.rfind("http://", 0) == 0 || v.rfind("https://", 0) == 0 || v.rfind("mailto:", 0) == 0;
}

}  // namespace

// Runs on to the end of the table instead of stopping at a match, so "updatevariable" gives 20 and
// not 15. An unknown name gives 0, which Run ignores.
int WizardCommandIndex(const std::string& name) {
  int found = 0;
  for (size_t i = 1; i < kCommandNames.size(); ++i)
    if (name == kCommandNames[i]) found = static_cast<int>(i);
  return found;
}

// Splits a line at underscores, so an argument cannot contain one, and lowercases all of it, file
// names included. "action_12_b1" gives the name "action" and the arguments "12" and "b1". Value is
// the whole line, unless the line ends in a reference: then it is that input's text with its case
// kept.
TWizardCommand ParseWizardCommand(const std::string& line, const TStrings& values) {
  TWizardCommand c;
  std::string text = Lower(line);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  c.Value = text;
  // ":", one character, digits, "%" at the end of the line.
  const size_t colon = text.rfind(':');
  // The length test keeps the subtraction below from wrapping under 0. In "addform:%0%" the colon
  // is at 7 and the length is 11, so the one digit at 9 gives reference 0, the first input.
  if (colon != std::string::npos && colon + 3 < text.size() + 1 && text.back() == '%') {
    const std::string digits = text.substr(colon + 2, text.size() - colon - 3);
    if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; }) &&
        digits.size() < 9) {
      // Fewer than nine digits always fit an int, so stoi cannot throw. A number beyond the inputs
      // gives an empty Value instead of an error.
      c.Reference = std::stoi(digits);
      // Cut off before the split, or the reference would end up in the name or the last argument.
      text.erase(colon);
      c.Value = c.Reference < static_cast<int>(values.size()) ? values[static_cast<size_t>(c.Reference)] : "";
    }
  }
  std::stringstream parts(text);
  std::string part;
  std::getline(parts, c.Name, '_');
  while (std::getline(parts, part, '_')) c.Args.push_back(part);
  c.Index = WizardCommandIndex(c.Name);
  return c;
}

// A valid name starts with an ASCII letter and goes on with letters, digits or underscores:
// "form_1" is valid, while "1form" and empty text are not.
bool IsInvalidName(const std::string& S) {
  const std::string s = Lower(S);
  if (s.empty() || s[0] < 'a' || s[0] > 'z') return true;
  return !std::all_of(s.begin() + 1, s.end(),
                      [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_'; });
}

// The file name is joined without a separator, so EditorFolder has to end in a slash; LoadFromXml
// sees to that.
TKPFWizardItem::TKPFWizardItem(const std::string& EditorFolder) : Editor(std::make_unique<TKPFEditor>()) {
  Editor->LoadPluginSettings(EditorFolder + "tuvos.xml");
}

// Checks only the fields that name a form. Values are matched to EditList by position, and a
// missing one counts as blank. The loop goes on after an error, so the last failing field gives
// the message; empty text means all passed.
std::string TKPFWizardItem::Validate(const TStrings& Values) const {
  std::string error;
  for (size_t i = 0; i < EditList.size(); ++i) {
    if (EditList[i].ObjectType != kInputFormName) continue;
    const std::string v = i < Values.size() ? Values[i] : std::string();
    if (v.empty())
      error = EditList[i].Caption + " " + TranslateText("cannot be blank");
    else if (IsInvalidName(v))
      error = EditList[i].Caption + " " + TranslateText("is invalid");
  }
  return error;
}

// Works on the item's own editor, which is not reset here, so a second run starts from what the
// first left. When a command throws, files already copied and changes already made to the editor's
// project remain.
void TKPFWizardItem::Run(const std::string& Target, const TStrings& Values, const TWizardRunContext& Context) {
  TKPFEditor& p = *Editor;
  auto inputValue = [&](const std::string& arg) -> std::string {
    // SafeStrToInt gives 0 for text that is no number, so such an argument reads the first input.
    int32_t k = SafeStrToInt(arg);
    if (k < 0 || k >= static_cast<int32_t>(Values.size())) throw std::runtime_error("No input " + arg);
    return Values[static_cast<size_t>(k)];
  };
  auto arg = [](const TWizardCommand& c, size_t i) -> const std::string& {
    if (i >= c.Args.size()) throw std::runtime_error("Missing argument of " + c.Name);
    return c.Args[i];
  };
  // The run's state: the form object being made or changed, the objects added, the
  // current form and object, script and line, and the number register.
  std::unique_ptr<TMyObject> newForm;
  TMyObjectList added;
  TTuvoForm* currentForm = nullptr;
  // Owns the objects wcGetForm reads; formObject and currentObject can point into it.
  TFormStreamContent currentContent;
  // Not owned: it points to newForm or into currentContent.
  TMyForm* formObject = nullptr;
  TMyObject* currentObject = nullptr;
  // Not owned: the script belongs to the project's list.
  TTuvoScript* script = nullptr;
  std::unique_ptr<TKPFExeAction> line;
  int32_t number = 0;
  auto requireForm = [&]() -> TMyForm& {
    if (!formObject) throw std::runtime_error("No current form");
    return *formObject;
  };
  auto add = [&](std::unique_ptr<TMyObject> object, bool makeCurrent) {
    // Taken before the move, which empties object. The object itself stays at the same address in
    // the list.
    if (makeCurrent) currentObject = object.get();
    added.push_back(std::move(object));
  };

  for (const std::string& text : BuildCommand) {
    const TWizardCommand c = ParseWizardCommand(text, Values);
    switch (c.Index) {
      case wcAddForm: {
        auto form = std::make_unique<TMyForm>();
        form->Name = c.Value;
        formObject = form.get();
        newForm = std::move(form);
        break;
      }
      case wcSaveForm: {
        // The form object goes first, then the added objects in the order they were made. These
        // pointers are borrowed for the write only.
        std::vector<const TMyObject*> objects{&requireForm()};
        for (const auto& o : added) objects.push_back(o.get());
        TMemoryStream records;
        WriteFormStream(objects, records);
        auto form = std::make_unique<TTuvoForm>();
        form->Id = p.NextFormId++;
        form->Name = formObject->Name;
        form->SetRecords(records.TakeBytes());
        p.Forms.push_back(std::move(form));
        break;
      }
      case wcDestroyForm:
        // Frees only a form object that wcAddForm made; one from wcGetForm belongs to
        // currentContent.
        if (newForm.get() == formObject) newForm.reset();
        formObject = nullptr;
        break;
      case wcNewStartupScript: {
        auto s = std::make_unique<TTuvoScript>();
        // The next id after the counter, and the counter past it, so no later script takes it.
        s->Id = p.NextScriptId + 1;
        p.NextScriptId = s->Id + 1;
        s->Name = "showform";
        s->Description = "Show Form";
        s->Trigger = stStartup;
        script = s.get();
        p.Scripts.push_back(std::move(s));
        break;
      }
      case wcNewAction: line = NewExeAction(); break;
      case wcAction: {
        // An action without a newaction before it starts its own line.
        if (!line) line = NewExeAction();
        line->ActionId = SafeStrToInt(arg(c, 0));
        TMemoryStream params;
        // A leading b writes one byte and anything else an Int32: "action_12_b1_500" sets action
        // 12 with five parameter bytes. Each action command replaces the line's parameters as a
        // whole.
        for (size_t i = 1; i < c.Args.size(); ++i) {
          const std::string& a = c.Args[i];
          if (!a.empty() && a[0] == 'b')
            WriteByte(static_cast<uint8_t>(SafeStrToInt(a.substr(1))), params);
          else
            WriteInteger(SafeStrToInt(a), params);
        }
        line->Params = params.TakeBytes();
        break;
      }
      case wcAddAction:
        if (!script || !line) throw std::runtime_error("No script line to add");
        // The move leaves line empty, so the next action starts a new line instead of changing
        // this one.
        script->Lines.push_back(std::move(line));
        break;
      case wcAddHTMLObject: {
        const TMyForm& f = requireForm();
        auto o = NewMyObject(okHTML);
        // On a 300 by 200 form this is 296 by 170, starting at 27 to lie under the edit field and
        // the button. It does not become the current object.
        o->Left = 2, o->Top = 27, o->Width = f.Width - 4, o->Height = f.Height - 30;
        add(std::move(o), false);
        break;
      }
      case wcAddEditObject: {
        const TMyForm& f = requireForm();
        auto o = NewMyObject(okEdit);
        // On a 300 wide form the field runs from 2 to 257, leaving 3 before the button, which runs
        // from 260 to 295.
        o->Left = 2, o->Top = 4, o->Width = f.Width - 45;
        add(std::move(o), true);
        break;
      }
      case wcAddButtonObject: {
        const TMyForm& f = requireForm();
        auto o = NewMyObject(okButton);
        o->Left = f.Width - 40, o->Top = 2, o->Width = 35;
        o->SetCaption("Go");
        add(std::move(o), true);
        break;
      }
      case wcLoadTemplate: {
        const std::string name = arg(c, 0);
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "..")
          throw std::runtime_error("Invalid template " + name);
        // Relies on EditorFolder ending in a slash.
        const std::string file = Context.EditorFolder + "templates/" + name;
        if (!IsFile(file)) throw std::runtime_error("Template not found: " + file);
        p.LoadFromFile(file);
        break;
      }
      case wcGetForm: {
        currentForm = p.FormByName(arg(c, 0));
        if (!currentForm) throw std::runtime_error("No form " + arg(c, 0));
        // Turns the form's records into objects. Changes to these reach the project only through
        // updateform.
        ReadFormStream(currentForm->Records(), currentContent);
        formObject = currentContent.FormObject;
        if (!formObject) throw std::runtime_error("The form " + currentForm->Name + " has no form object");
        break;
      }
      case wcGetFormObject: {
        currentObject = nullptr;
        for (const auto& o : currentContent.Objects)
          if (SameText(o->Name, arg(c, 0))) currentObject = o.get();
        if (!currentObject) throw std::runtime_error("No object " + arg(c, 0));
        break;
      }
      case wcResizeImageObject: {
        // A null current object gives null here too, so one test covers no object and an object of
        // another class.
        auto* image = dynamic_cast<TMyImage*>(currentObject);
        if (!image) throw std::runtime_error("The current object shows no picture");
        QImage decoded;
        image->Image = PictureOf(inputValue(arg(c, 0)), decoded);
        image->Width = decoded.width();
        image->Height = decoded.height();
        TMyForm& f = requireForm();
        f.Width = decoded.width();
        f.Height = decoded.height();
        break;
      }
      case wcChangeFormBackground: {
        const std::string file = inputValue(arg(c, 0));
        // An empty input or a missing file leaves the form as it is and the run goes on.
        if (!IsFile(file)) break;
        TMyForm& f = requireForm();
        QImage decoded;
        f.Background = PictureOf(file, decoded);
        // The top left pixel sets the transparent colour. PictureOf has already refused an
        // unreadable picture, so this pixel exists.
        f.Background.TransparentColor = PixelToColor(decoded.pixel(0, 0));
        f.Width = decoded.width();
        f.Height = decoded.height();
        f.Borderless = true;
        break;
      }
      case wcUpdateForm: {
        if (!currentForm || !formObject) throw std::runtime_error("No current form");
        // Writes back the objects that wcGetForm read, with their changes. Objects from the add
        // commands are kept in added and written by saveform instead.
        currentForm->SetRecords(WriteFormStream(currentContent.Objects));
        break;
      }
      case wcGetFormWidth: number = requireForm().Width; break;
      case wcGetFormHeight: number = requireForm().Height; break;
      case wcUpdateVariable: {
        TTuvoVariable* v = p.VariableByName(arg(c, 0));
        if (!v) break;
        // With one argument the value is the number last taken by getformwidth or getformheight,
        // or 0 if neither ran; with two it is the input the second names. SetValue converts it, so
        // a text variable given a width of 320 holds "320".
        if (c.Args.size() < 2)
          v->SetValue(TVariant(number));
        else
          v->SetValue(TVariant(inputValue(c.Args[1])));
        // Copied from Value after SetValue, so the starting value has the variable's type too.
        v->InitialValue = v->Value;
        p.VariablesCache.Clear();
        break;
      }
      case wcUpdateIcon: {
        TImportFrames frames;
        ImportPictureFrames(10, inputValue(arg(c, 0)), frames);
        // A file that yields no frames leaves the icon unchanged; otherwise only the first frame
        // is used, scaled to 32 by 32.
        if (frames.empty()) break;
        TRVBitmap icon;
        icon.Assign(frames.front()->Picture);
        icon.Resize(32, 32, 0);
        auto stream = std::make_unique<TMemoryStream>();
        icon.SaveToBitmapStream(*stream);
        p.BuildIcon = std::move(stream);
        break;
      }
      case wcUpdateAnimation: {
        const int32_t index = p.AnimationIndexByName(arg(c, 0));
        if (index < 0) break;
        TTuvoEvent& a = *p.Animations[static_cast<size_t>(index)];
        // Each picture loses one reference for each frame that showed it, before the frames are
        // dropped. A frame may have no picture. The subtraction is done in int, hence the cast
        // back.
        for (auto& f : a.Frames)
          if (f->Picture) f->Picture->RefCount = static_cast<int16_t>(f->Picture->RefCount - 1);
        a.Frames.clear();
        a.Cache.Clear();
        // The import call names no animation, so the target has to be selected first.
        p.SelectAnimation(index);
        p.ImportAnimationFile(100, inputValue(arg(c, 1)));
        break;
      }
      case wcCopyFile: {
        // Cuts the final slash off EditorFolder before handing it to ReplaceCurrDir. Slashes runs
        // on the result because CopyFiles splits paths at '/' only.
        const std::string source = Slashes(ReplaceCurrDir(arg(c, 0), Context.EditorFolder.substr(
                                                                          0, Context.EditorFolder.size() - 1)));
        std::string destination = Slashes(inputValue(arg(c, 1)));
        // The folder gets its slash here but the tail does not. With "/out" as the folder, the
        // tail "img/" puts a.png at "/out/img/a.png", while "img" would make it "/out/imga.png".
        if (!destination.empty() && destination.back() != '/') destination += '/';
        if (c.Args.size() > 2) destination += SafeTail(c.Args[2]);
        CopyFiles(source, destination, Context);
        break;
      }
      case wcShellExecute: {
        // Only web and mail addresses are handed on, never to a shell.
        const std::string target = inputValue(arg(c, 0));
        // Other targets, and a context without OpenDocument, are passed over without an error.
        if (IsOpenableAddress(target) && Context.OpenDocument) Context.OpenDocument(target);
        break;
      }
      case wcIncludeFile: {
        const std::string source = Slashes(ReplaceCurrDir(arg(c, 0), Context.EditorFolder.substr(
                                                                          0, Context.EditorFolder.size() - 1)));
        // TargetFolder is put in front of the file name as it is, so it has to end in a slash.
        CopyFiles(source, Context.TargetFolder, Context);
        break;
      }
      default: break;  // a name the table does not hold does nothing
    }
  }
  if (!p.SaveToFile(Target)) throw std::runtime_error("Error in saving file " + Target);
}

void TKPFWizard::LoadFromFile(const std::string& FileName, const std::string& EditorFolder) {
  // Binary mode hands the bytes over unchanged and leaves the encoding to the XML parser.
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw EReadError("Cannot open file \"" + FileName + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  LoadFromXml(text.str(), EditorFolder);
}

// The old items are cleared only after the document has parsed and a TKPFWizard was found, so text
// that fails either check leaves the list as it was.
void TKPFWizard::LoadFromXml(const std::string& Text, const std::string& EditorFolder) {
  pugi::xml_document doc;
  const pugi::xml_parse_result result = doc.load_buffer(Text.data(), Text.size());
  if (!result) throw EReadError(std::string("Invalid template file: ") + result.description());
  pugi::xml_node root = doc.document_element();
  const TXmlPropertyReader r(TXmlPropertyReader::FormOf(root));
  // The wizard can be the root element itself or one found from it.
  pugi::xml_node wizard = SameText(root.name(), "TKPFWizard") ? root : TXmlPropertyReader::Find(root, "TKPFWizard");
  if (!wizard) throw EReadError("Invalid template file: no TKPFWizard");
  std::string folder = EditorFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  WizardList.clear();
  pugi::xml_node list = TXmlPropertyReader::Find(wizard, "WizardList");
  // Without a WizardList the node is null and has no children, so the result is an empty list and
  // not an error.
  for (pugi::xml_node o : list.children()) {
    if (o.type() != pugi::node_element || std::string(o.name()) != "o") continue;
    auto item = std::make_unique<TKPFWizardItem>(folder);
    r.String(o, "Caption", item->Caption);
    r.Collection(o, "EditList", item->EditList, [&](pugi::xml_node e, TKPFWizardItemEdit& edit) {
      r.String(e, "Caption", edit.Caption);
      r.String(e, "ObjectType", edit.ObjectType);
      r.String(e, "DefaultValue", edit.DefaultValue);
    });
    r.Lines(o, "BuildCommand", item->BuildCommand);
    WizardList.push_back(std::move(item));
  }
}

}  // namespace tuvo

#endif
