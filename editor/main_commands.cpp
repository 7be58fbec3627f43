// The main window's commands that act on a project: preview, import, sort, build and
// installer, help, about and welcome.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>
#include <optional>

#include "editor/about_window.h"
#include "editor/data_module.h"
#include "editor/dialogs/build_executable.h"
#include "editor/dialogs/create_installer.h"
#include "editor/help_window.h"
#include "editor/translate_form.h"
#include "editor/main_window.h"
#include "editor/user_prompts.h"
#include "editor/welcome_window.h"
#include "model/build_payload.h"
#include "model/installer_script.h"
#include "model/packed_payload.h"
#include "model/target_settings.h"
#include "util/settings.h"
#include "util/stream.h"
#include "util/translation.h"

namespace tuvo {
namespace {

// Model strings are read as Latin-1, one byte to one character, so a std::string comes back
// unchanged from Q followed by S.
QString Q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
// A character outside Latin-1 is lost here, which is why file names have the FileText and
// FileBytes pair beside this one.
std::string S(const QString& s) { return s.toLatin1().toStdString(); }
QString T(const char* text) { return TranslateQText(QString::fromLatin1(text)); }
// File names go to the file system in its own encoding, not as Latin-1.
QString FileText(const std::string& s) { return QFile::decodeName(QByteArray(s.data(), static_cast<qsizetype>(s.size()))); }
std::string FileBytes(const QString& s) { return QFile::encodeName(s).toStdString(); }

// The editor folder without a trailing '/'.
std::string EditorFolder() {
  // Callers add "/" and a name themselves, so the slash is cut here; the size test in the loop
  // keeps a root folder "/" from becoming empty.
  std::string f = GetProgramFolder();
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

// A name given without an extension gets the dialog's default one.
QString WithDefaultSuffix(const QString& name, const char* suffix) {
  // With ".KPF", "demo" becomes "demo.KPF", while "my.project" stays because its suffix counts as
  // given. An empty name, as a cancelled dialog returns it, passes through.
  if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
  return name + QLatin1String(suffix);
}

bool ReadWholeFile(const QString& name, std::vector<uint8_t>& bytes) {
  QFile f(name);
  // On false, bytes keeps what it held before, so callers must test the result first.
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray all = f.readAll();
  bytes.assign(all.begin(), all.end());
  return true;
}

// Gives a key for comparing names without regard to case. The cast matters because std::toupper is
// undefined for negative values, which bytes above 127 have where char is signed.
std::string UpperName(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// The icon the build dialog holds, as the program's icon resource takes it.
TIconPicture IconFromDialog(const QImage& picture, int32_t keyColour) {
  TIconPicture icon;
  // Scaling fills the square without keeping proportions, so a wide picture comes out squeezed.
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32).scaled(kIconSide, kIconSide);
  // The OR sets alpha to 255: every pixel is opaque, and see-through areas come from the key
  // colour alone.
  for (int y = 0; y < kIconSide; ++y)
    for (int x = 0; x < kIconSide; ++x) icon.At(x, y) = image.pixel(x, y) | 0xFF000000u;
  // -1 means no key colour. Otherwise the low byte is red: 0x0000FF splits into red 255, green 0,
  // blue 0 and is stored as 0xFF0000, with the alpha byte masked off.
  if (keyColour != -1) {
    icon.Transparent = true;
    icon.TransparentColor = static_cast<uint32_t>(qRgb(keyColour & 0xFF, (keyColour >> 8) & 0xFF,
                                                       (keyColour >> 16) & 0xFF)) & 0xFFFFFFu;
  }
  return icon;
}

// The installer dialog from the project's installer settings: its strings only where
// the project has one, the language (item 0 when the list has no such item), the
// shortcut boxes and the additional files.
void LoadInstallerSettings(const TKPFEditor& e, TfmCreateInstaller& installer) {
  const std::pair<const std::string*, QLineEdit*> strings[] = {
      {&e.AppName, installer.edAppName},         {&e.Publisher, installer.edPublisherName},
      {&e.PublisherWebSite, installer.edWebsite}, {&e.ProgramGroup, installer.edProgramGroup},
  };
  for (const auto& [value, edit] : strings)
    if (!value->empty()) edit->setText(Q(*value));
  if (!e.LicenseFile.empty()) installer.edLicenseFile->setText(FileText(e.LicenseFile));
  if (!e.SetupFile.empty()) installer.edInstallerName->setText(FileText(e.SetupFile));
  const int language = e.InstallerLanguage;
  // With 5 languages in the list, 4 is kept, while 5 and -1 both select 0.
  installer.CBLanguage->setCurrentIndex(language >= 0 && language < installer.CBLanguage->count() ? language : 0);
  installer.CBCreateShortcut->setChecked((e.InstallerOptions & ioDesktopShortcut) != 0);
  installer.CBAlwaysCreate->setChecked((e.InstallerOptions & ioAlwaysDesktopShortcut) != 0);
  // The dialog may already list them from its last use: each file once.
  for (const std::string& f : e.AdditionalFiles)
    if (installer.LVAdditional->findItems(FileText(f), Qt::MatchExactly).isEmpty())
      installer.LVAdditional->addItem(FileText(f));
}

// The project window behind an MDI child, or nullptr.
TfmProject* ProjectOf(IProjectWindow* p) { return p ? qobject_cast<TfmProject*>(p->Window()) : nullptr; }

// A ".KPF" name to save a project under, in the folder "KPFDir" remembers; empty when the
// user cancels or will not overwrite an existing file.
QString AskProjectSaveName(QWidget* parent) {
  QString name = Dialogs().AskFileName(parent, FileQuestion::Save, Q(ReadRegString("KPFDir", EditorFolder() + "/KPF")),
                                       QStringLiteral("KPF File (*.KPF)|*.KPF"));
  if (name.isEmpty()) return {};
  // The suffix is added before the existence test, so typing "demo" asks about demo.KPF, the file
  // that would really be written.
  name = QFileInfo(WithDefaultSuffix(name, ".KPF")).absoluteFilePath();
  if (QFileInfo(name).exists() && !AskUser().Confirm(T("Overwrite existing file"))) return {};
  // Stored this late so that a cancelled or refused name does not move the remembered folder.
  WriteRegString("KPFDir", S(QFileInfo(name).absolutePath()));
  return name;
}

}  // namespace

// ---- save ----

void TfmTuvo::actSaveAsExecute() {
  auto* project = ProjectOf(ActiveProjectWindow());
  if (!project) return;
  const QString name = AskProjectSaveName(this);
  if (name.isEmpty()) return;
  // The window takes the new name only once the file is written, so a failed save
  // leaves it with the file it had.
  if (!project->SaveToFile(name)) return;
  // The title doubles as the project's path: the preview commands take the folder from it and read
  // NONAME as not yet saved.
  project->setWindowTitle(name);
  AddRecentFile(name);
  EditorNotify(project, ecRefresh, -1, -1);
}

// Saves modified projects in place under the names they have; a project without a file is passed
// over, since no name is asked for here.
void TfmTuvo::actSaveAllExecute() {
  for (IProjectWindow* w : ProjectWindows()) {
    auto* project = qobject_cast<TfmProject*>(w->Window());
    if (!project || !project->IsModified() || project->FileName().isEmpty()) continue;
    project->SaveToFile(project->FileName());
  }
  EditorNotify(this, ecRefresh, -1, -1);
}

void TfmTuvo::actSaveToOldFormatExecute() {
  auto* project = ProjectOf(ActiveProjectWindow());
  if (!project) return;
  const QString name = AskProjectSaveName(this);
  if (name.isEmpty()) return;
  // The window's title is left alone, so the project goes on under its present name; a successful
  // write enters the recent files.
  if (project->Project().SaveToFileV1(name.toLocal8Bit().toStdString())) AddRecentFile(name);
}

// ---- preview ----

void TfmTuvo::actPreviewExecute() {
  IProjectWindow* p = ActiveProjectWindow();
  if (!p) return;
  auto* project = qobject_cast<TfmProject*>(p->Window());
  if (!project) return;
  const QString question =
      T("You need to save your project before using preview feature, Save your new project now?");
  if (project->windowTitle() == QLatin1String("NONAME") && AskUser().Confirm(question)) actSave->trigger();
  // A refused, cancelled or failed save leaves the title at NONAME, so this second test covers all
  // three. The preview needs a folder to pass on.
  if (project->windowTitle() == QLatin1String("NONAME")) return;
  std::string folder = S(QFileInfo(project->windowTitle()).absolutePath());
  std::string marked;
  // "/home/my pets" turns into "/home/my_$_pets", so the argument built below holds no space.
  for (char c : folder) marked += c == ' ' ? std::string("_$_") : std::string(1, c);
  project->Project().PreviewTemporaryFiles = DM().DMTemporaryFiles.get();
  if (!project->Project().Preview({"-KPFPath" + marked + "/"})) return;
  // The actions switch at once instead of waiting for the main window's timer, which looks for the
  // player once a second.
  actClosePreview->setEnabled(true);
  SetEnabled({actPreview, actPreviewSCR}, false);
}

void TfmTuvo::actPreviewSCRExecute() {
  auto* project = ProjectOf(ActiveProjectWindow());
  if (!project) return;
  const QString question =
      T("You need to save your project before using preview feature, Save your new project now?");
  if (project->windowTitle() == QLatin1String("NONAME") && AskUser().Confirm(question)) actSave->trigger();
  if (project->windowTitle() == QLatin1String("NONAME")) return;
  project->Project().PreviewTemporaryFiles = DM().DMTemporaryFiles.get();
  // The screen-saver run takes the folder as it is.
  project->Project().Preview({"-SCRPREVIEW", S(QFileInfo(project->windowTitle()).absolutePath()) + "/"});
}

void TfmTuvo::actClosePreviewExecute() { ClosePreviewPlayer(); }

// ---- import ----

void TfmTuvo::actImportExecutableExecute() {
  auto* target = ProjectOf(ActiveProjectWindow());
  if (!target) return;
  const std::string kpf = EditorFolder() + "/KPF";
  const QString name = Dialogs().AskFileName(this, FileQuestion::Open, Q(ReadRegString("EXEDir", kpf)),
                                             QStringLiteral("Deskling Executable Files (*.EXE)|*.EXE"));
  if (name.isEmpty()) return;
  std::vector<uint8_t> bytes;
  // EFOpenError is built just for its wording here; nothing is thrown.
  if (!ReadWholeFile(name, bytes)) {
    AskUser().Message(Q(EFOpenError(S(name)).what()), MessageKind::Error);
    return;
  }
  // The reader checks the trailer's offset and every length against the file's size.
  TPackedPayload payload;
  if (!ReadPackedPayload(bytes.data(), static_cast<int64_t>(bytes.size()), payload) || !payload.HasProject) {
    AskUser().Message(T("This file is not Screen Tuvo executable file"), MessageKind::Error);
    return;
  }
  TKPFEditor source;
  try {
    // The load goes into a separate project, so an exception halfway leaves the target untouched.
    TReadOnlyMemoryStream in(payload.Project, payload.ProjectSize);
    source.LoadFromStream(in);
  } catch (const std::exception& e) {
    AskUser().Message(Q(e.what()), MessageKind::Error);
    return;
  }
  // The protection flag is part of the loaded project, so it can be tested only after the load,
  // and it must be tested before anything reaches the target.
  if (source.OptionEnabled(poProtectedFromImport)) {
    AskUser().Message(T("This file is protected from import"), MessageKind::Error);
    return;
  }
  // When importResources is set it takes over the import; otherwise the project window does the
  // work itself.
  if (importResources) importResources(*target, source);
  else target->ImportResources(source);
}

// Follows the same course as the import from an executable: load into a separate project, refuse a
// protected one, then import into the active project.
void TfmTuvo::actImportKPFExecute() {
  auto* target = ProjectOf(ActiveProjectWindow());
  if (!target) return;
  const std::string kpf = EditorFolder() + "/KPF";
  const QString name = Dialogs().AskFileName(this, FileQuestion::Open, Q(ReadRegString("KPFDir", kpf)),
                                             QStringLiteral("Deskling Project Files (*.KPF)|*.KPF"));
  if (name.isEmpty()) return;
  TKPFEditor source;
  try {
    source.LoadFromFile(S(name));
  } catch (const std::exception& e) {
    AskUser().Message(Q(e.what()), MessageKind::Error);
    return;
  }
  if (source.OptionEnabled(poProtectedFromImport)) {
    AskUser().Message(T("This file is protected from import"), MessageKind::Error);
    return;
  }
  if (importResources) importResources(*target, source);
  else target->ImportResources(source);
}

// ---- sort ----

void TfmTuvo::actSortByNameExecute(int tag) {
  auto* project = ProjectOf(ActiveProjectWindow());
  if (!project || project->Project().Animations.empty()) return;
  TKPFEditor& e = project->Project();
  // Sorting does not count as an edit. The flag is kept here and put back after the views are
  // refreshed; the closing ecRefresh then brings the Save action and the status panel into line
  // with it.
  const bool modified = e.Modified;
  // The list holds unique_ptrs, so sorting moves the pointers but not the animations, and this
  // address still finds the current one afterwards.
  const TTuvoEvent* current = e.Current;
  auto byName = [](const std::unique_ptr<TTuvoEvent>& a, const std::unique_ptr<TTuvoEvent>& b) {
    return UpperName(a->Name) < UpperName(b->Name);
  };
  // Tag 0 sorts by name, any other tag by group and then name: b in group 2, c in group 1 and a in
  // group 2 end up as c, a, b. The stable sort leaves "Walk" and "WALK", which compare equal, in
  // their earlier order.
  if (tag == 0) {
    std::stable_sort(e.Animations.begin(), e.Animations.end(), byName);
  } else {
    std::stable_sort(e.Animations.begin(), e.Animations.end(), [&](const auto& a, const auto& b) {
      if (a->Group != b->Group) return a->Group < b->Group;
      return byName(a, b);
    });
  }
  // The same animation stays current at its new place.
  for (size_t i = 0; i < e.Animations.size(); ++i)
    if (e.Animations[i].get() == current) e.CurrentIndex = static_cast<int32_t>(i);
  project->ShowProject();
  EditorNotify(project, ecEndUpdate, -1, -1);
  e.Modified = modified;
  EditorNotify(project, ecRefresh, -1, -1);
}

// ---- build ----

void TfmTuvo::actBuildExecute() {
  auto* project = ProjectOf(ActiveProjectWindow());
  if (!project) return;
  TKPFEditor& e = project->Project();
  const std::string editor = EditorFolder();
  TfmBuildExecutable build(this);
  // Both dialogs live until this method ends, because their fields are still read long after
  // RunModal has returned.
  TfmCreateInstaller installer(editor + "/", this);
  build.LoadFromProject(e);
  // "Setting" shows this installer dialog, which starts from the project's own choices.
  build.Installer = &installer;
  // The build title decides for the whole installer dialog: while it is empty, none of the
  // project's installer settings are loaded.
  if (!e.BuildTitle.empty()) LoadInstallerSettings(e, installer);
  // Files to embed that moved: the one of that name beside the editor, else left out.
  build.FileList->clear();
  for (const std::string& f : e.BuildFiles) {
    if (QFileInfo(FileText(f)).isFile()) {
      build.FileList->addItem(FileText(f));
    } else {
      // For a missing "/old/readme.txt" this looks for readme.txt in the editor folder.
      const std::string beside = editor + "/" + PlainFileName(f);
      if (!PlainFileName(f).empty() && QFileInfo(FileText(beside)).isFile()) build.FileList->addItem(FileText(beside));
    }
  }
  // Cancelling here, or refusing to overwrite below, returns before StoreToProject and the
  // installer fields are written.
  if (Dialogs().RunModal(build) != QDialog::Accepted) return;

  const bool withInstaller = build.CBcreateinstaller->isChecked();
  const QString setupFile = installer.edInstallerName->text();
  if (withInstaller && QFileInfo(setupFile).exists()) {
    const QString question = T("File already exists") + QLatin1Char(' ') + setupFile + QLatin1Char('\n') +
                             T("Would you like to overwrite it");
    if (!AskUser().Confirm(question)) return;
  }

  build.StoreToProject();
  e.AppName = S(installer.edAppName->text());
  e.Publisher = S(installer.edPublisherName->text());
  e.PublisherWebSite = S(installer.edWebsite->text());
  e.ProgramGroup = S(installer.edProgramGroup->text());
  e.LicenseFile = FileBytes(installer.edLicenseFile->text());
  e.SetupFile = FileBytes(setupFile);
  // currentIndex() is -1 when nothing is selected; that is stored as 0, the entry
  // LoadInstallerSettings falls back to as well.
  e.InstallerLanguage = static_cast<int16_t>(std::max(0, installer.CBLanguage->currentIndex()));
  // Both boxes checked give 1 | 2 = 3.
  e.InstallerOptions = (installer.CBCreateShortcut->isChecked() ? 1 : 0) | (installer.CBAlwaysCreate->isChecked() ? 2 : 0);
  e.AdditionalFiles.clear();
  for (int i = 0; i < installer.LVAdditional->count(); ++i)
    e.AdditionalFiles.push_back(FileBytes(installer.LVAdditional->item(i)->text()));
  // From here on the choices belong to the project, even if the file question below is cancelled
  // or the build fails.
  e.SetModified(true);
  EditorNotify(project, ecRefresh, -1, -1);

  const bool screenSaver = build.CBSCR->isChecked();
  const uint8_t colours = build.ColourLimit();
  const std::string title = S(build.edTitle->text());
  const std::string description = S(build.Description->toPlainText());
  std::optional<TIconPicture> icon;
  // iconArg points into this optional, so it has to outlive the Build calls; without a picture
  // Build gets a null pointer.
  if (!build.IconPicture.isNull()) icon = IconFromDialog(build.IconPicture, build.IconKeyColour);
  const TIconPicture* iconArg = icon ? &*icon : nullptr;

  if (!withInstaller) {
    // Screen savers and programs each remember a last folder of their own.
    const char* dirValue = screenSaver ? "SCRDir" : "EXEDir";
    QString target = Dialogs().AskFileName(this, FileQuestion::Save, FileText(ReadRegString(dirValue, "")),
                                           screenSaver ? QStringLiteral("Screen saver files (*.SCR)|*.SCR")
                                                       : QStringLiteral("Win32 Application (*.EXE)|*.EXE"));
    if (target.isEmpty()) return;
    target = WithDefaultSuffix(target, screenSaver ? ".SCR" : ".EXE");
    if (QFileInfo(target).exists() && !AskUser().Confirm(T("Overwrite existing file"))) return;
    WriteRegString(dirValue, FileBytes(QFileInfo(target).absolutePath()));
    project->Build(description, title, FileBytes(target), iconArg, false, true, colours, build.CBHideAbout->isChecked());
    return;
  }

  const std::string temp = GetTempFolder();
  std::string program = temp + FileBytes(installer.edAppName->text()) + (screenSaver ? ".SCR" : ".EXE");
  if (!project->Build(description, title, program, iconArg, true, true, colours, build.CBHideAbout->isChecked()))
    return;
  installer.BuiltFiles.clear();
  installer.BuiltFiles.push_back(program);
  std::vector<std::string> written;
  bool module = false;
  for (const auto& sound : e.Sounds) {
    // Lets kind 102 and kinds 104 to 108 through; 103 is skipped like the rest.
    if (sound->Kind != 102 && (sound->Kind < 104 || sound->Kind > 108)) continue;
    const std::string plain = PlainFileName(sound->FileName);
    if (plain.empty()) continue;
    const std::string file = temp + plain;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(sound->Data.data()), static_cast<std::streamsize>(sound->Data.size()));
    // A sound whose write failed enters neither list, and the build goes on without it.
    if (!out) continue;
    written.push_back(file);
    installer.BuiltFiles.push_back(file);
    // One sound of kinds 104 to 108 is enough for the DLL to be added, once, after the loop; kind
    // 102 alone does not call for it.
    module = module || sound->Kind != 102;
  }
  if (module) installer.BuiltFiles.push_back(editor + "/npmod32.dll");
  installer.BuildScript();
  for (const std::string& m : installer.Messages) AskUser().Message(Q(m), MessageKind::Warning);
  const std::string script = temp + "setup.iss";
  {
    // The inner block closes the stream, so the script is written out before the compiler starts.
    // Binary mode keeps each "\r\n" as it stands.
    std::ofstream out(script, std::ios::binary | std::ios::trunc);
    for (const std::string& line : installer.ScriptLines) out << line << "\r\n";
  }
  // An installer left from an earlier run must not pass for this one.
  QFile::remove(setupFile);
  std::string why;
  // A runInstallerCompiler that has been set replaces the real compiler run and gets the same
  // arguments.
  const auto run = runInstallerCompiler ? runInstallerCompiler : RunInstallerCompiler;
  const bool ran = run(InstallerCompilerPath(editor), script, &why);
  // The compiler's own report is not enough: the setup file must be there too, which means
  // something because the old one was removed first.
  if (ran && QFileInfo(setupFile).isFile()) {
    AskUser().Message(T("An Installer for your project has been created at") + QLatin1Char(' ') + setupFile,
                      MessageKind::Information);
    // After a failure the script and the program stay in the temporary folder; the sounds are
    // removed either way.
    QFile::remove(FileText(script));
    QFile::remove(FileText(program));
  } else {
    QString text = T("Failed to create installer file");
    if (!why.empty()) text += QLatin1Char('\n') + Q(why);
    AskUser().Message(text, MessageKind::Error);
  }
  for (const std::string& f : written) QFile::remove(FileText(f));
}

// ---- flips ----

void TfmTuvo::FlipExecute(bool wholeAnimation, bool horizontal) {
  auto* project = ProjectOf(ActiveProjectWindow());
  if (!project) return;
  TKPFEditor& e = project->Project();
  TTuvoEvent* animation = e.CurrentAnimation();
  if (!animation) return;
  if (wholeAnimation) {
    horizontal ? e.FlipAnimationHorizontal(animation) : e.FlipAnimationVertical(animation);
  } else {
    horizontal ? e.FlipFrameHorizontal(animation, e.FrameIndex) : e.FlipFrameVertical(animation, e.FrameIndex);
  }
}

// ---- help, about, welcome ----

void TfmTuvo::actHelpExecute() {
  const QString file = HelpFileName();
  // Tested before the window is made, so a missing page gives a message instead of an empty
  // browser.
  if (!QFileInfo(file).isFile()) {
    AskUser().Message(Q(EFOpenError(S(file)).what()), MessageKind::Error);
    return;
  }
  // The empty name matches a child of any name, so the type alone finds the window from last time.
  // Closing a TfmHelp merely hides it, so it can be shown again.
  auto* help = findChild<TfmHelp*>(QString(), Qt::FindDirectChildrenOnly);
  if (!help) help = new TfmHelp(file, this);
  help->show();
  help->raise();
}

void TfmTuvo::actAboutExecute() {
  TfmAbout about(this);
  Dialogs().RunModal(about);
}

void TfmTuvo::actWelcomeScreenExecute() {
  const QString recent = Q(ReadRegString("RecentFiles", S(recentList_.join(QLatin1Char(';')))));
  TfmWelcome welcome(recent, this);
  welcome.CBDonotshow->setChecked(ReadRegInteger("DONOTSHOW", 0) == 1);
  const int result = Dialogs().RunModal(welcome);
  // Written before the result is looked at, so the tick counts even when the window is cancelled.
  WriteRegInteger("DONOTSHOW", welcome.CBDonotshow->isChecked() ? 1 : 0);
  if (result != QDialog::Accepted) return;
  switch (welcome.Choice) {
    case TfmWelcome::kRecentProject: {
      // The row is -1 when no entry is current, which the range test below turns into doing
      // nothing.
      const int row = welcome.RecentList->indexOfTopLevelItem(welcome.RecentList->currentItem());
      if (row >= 0 && row < welcome.RecentFiles.size()) OpenProject(welcome.RecentFiles[row]);
      break;
    }
    // Triggering the actions runs the same handlers as the menu, including the closing of open
    // projects.
    case TfmWelcome::kBlankProject: actNew->trigger(); break;
    case TfmWelcome::kWizard: actNewWizard->trigger(); break;
    case TfmWelcome::kOpenProject: actLoad->trigger(); break;
    default: break;
  }
}

}  // namespace tuvo
