/*
 * Leads from a template to a finished project: choose a template, name and folder, fill in what
 * the template asks for, then create it. The templates come from lib/template.xml in the editor's
 * folder and are loaded before the pages are built. All page moves go through ChangePage, which
 * checks the page being left and keeps page_ and the stacked widget in step. ShowInputs builds a
 * template's inputs on first use and keeps them in shown_; InputValues reads them for validation
 * and for Finish, which runs the template. TfmAddAnm is the input that imports pictures straight
 * into the template's editor.
 */
#include "editor/dialogs/wizard.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/target_settings.h"
#include "model/xml_properties.h"
#include "util/settings.h"
#include "util/translation.h"

namespace tuvo {
namespace {

QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
// The reverse of Q. Characters that the local 8-bit encoding lacks do not survive the trip.
std::string S(const QString& s) { return s.toLocal8Bit().toStdString(); }

// An index into PC, so it has to match the order in which the constructor adds the pages.
constexpr int kLastPage = 4;
const char* const kPictureFilter =
    "All supported picture (*.BMP *.bmp *.JPG *.jpg *.GIF *.gif *.PNG *.png);;Bitmap files (*.BMP *.bmp);;"
    "JPEG files (*.JPG *.jpg);;GIF files (*.GIF *.gif)";

// "/opt/app//" becomes "/opt/app", while a lone "/" is kept because it is the root.
std::string WithoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

// Shared by all panels. It fills in the event group and the file and returns false for a cancel;
// when it is not set, a plain file dialog is used and the group stays 0.
std::function<bool(QWidget*, TKPFEditor&, uint16_t&, std::string&)> TfmAddAnm::ChooseAnimation;

// Keeps a reference to the editor, which must outlive the panel.
TfmAddAnm::TfmAddAnm(TKPFEditor& Editor, const QString& Title, QWidget* parent) : QWidget(parent), editor_(Editor) {
  setObjectName(QStringLiteral("PNAddAnm"));
  TBXAddAnm = new QToolButton(this);
  TBXAddAnm->setObjectName(QStringLiteral("TBXAddAnm"));
  TBXAddAnm->setText(QStringLiteral("Add Animation"));
  lblTitle = new QLabel(Title, this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  LVItem = new QListWidget(this);
  LVItem->setObjectName(QStringLiteral("LVItem"));
  LVItem->setViewMode(QListView::ListMode);
  auto* bar = new QHBoxLayout;
  bar->addWidget(TBXAddAnm);
  bar->addWidget(lblTitle, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(bar);
  layout->addWidget(LVItem);
  setFixedSize(375, 65);
  connect(TBXAddAnm, &QToolButton::clicked, this, &TfmAddAnm::TBXAddAnmClick);
}

void TfmAddAnm::TBXAddAnmClick() {
  uint16_t group = 0;
  std::string file;
  if (ChooseAnimation) {
    if (!ChooseAnimation(this, editor_, group, file)) return;
  } else {
    const QString name = QFileDialog::getOpenFileName(this, QString(), QString(), QString::fromLatin1(kPictureFilter));
    if (name.isEmpty()) return;
    file = S(name);
  }
  // The caption of the event with the chosen ID replaces the default; if several match, the last
  // one counts. With NextAnimationId at 7 and no match the new animation is named "Animation_7".
  std::string caption = "Animation";
  if (editor_.Plugins)
    for (const auto& e : editor_.Plugins->EventList)
      if (e.ID == group) caption = e.Caption;
  const int32_t index = editor_.NewAnimation(group, caption + "_" + std::to_string(editor_.NextAnimationId));
  // Selected before the import, since the result is looked up afterwards as the current animation.
  editor_.SelectAnimation(index);
  // An exception must not leave a slot and travel through Qt's event loop, so a failed import ends
  // here with a message.
  try {
    editor_.ImportAnimationFile(10, file);
  } catch (const std::exception& e) {
    AskUser().Message(Q(e.what()), MessageKind::Error);
    return;
  }
  TTuvoEvent* a = editor_.CurrentAnimation();
  // The file is listed only when the import really produced frames.
  if (a && !a->Frames.empty()) LVItem->addItem(QFileInfo(Q(file)).fileName());
}

TfmWizard::TfmWizard(const std::string& EditorFolder, QWidget* parent) : QDialog(parent) {
  editorFolder_ = EditorFolder;
  // Paths are made by plain concatenation from here on, so the slash must be there. An empty
  // folder stays empty and gives relative paths rather than ones starting at the root.
  if (!editorFolder_.empty() && editorFolder_.back() != '/') editorFolder_ += '/';
  setObjectName(QStringLiteral("fmWizard"));
  setWindowTitle(QStringLiteral("Wizard"));
  Wizard.LoadFromFile(editorFolder_ + "lib/template.xml", editorFolder_);

  auto* heading = new QLabel(QStringLiteral("Deskling Creator Wizard"), this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  auto* intro = new QLabel(QStringLiteral("This tools will help you to create a deskling project."), this);
  PC = new QStackedWidget(this);
  PC->setObjectName(QStringLiteral("PC"));

  // Page 0: the template, the project's name and folder.
  auto* page0 = new QWidget(PC);
  page0->setObjectName(QStringLiteral("TSTemplate"));
  RGTemplate = new QGroupBox(QStringLiteral(" Available Template "), page0);
  RGTemplate->setObjectName(QStringLiteral("RGTemplate"));
  TemplateButtons = new QButtonGroup(this);
  auto* templates = new QVBoxLayout(RGTemplate);
  for (size_t i = 0; i < Wizard.WizardList.size(); ++i) {
    auto* b = new QRadioButton(Q(Wizard.WizardList[i]->Caption), RGTemplate);
    // The button's id is its index in WizardList, which ChosenTemplate relies on. The first
    // template starts checked; with no templates no button is checked and the id is -1.
    TemplateButtons->addButton(b, static_cast<int>(i));
    templates->addWidget(b);
    b->setChecked(i == 0);
  }
  edProjectName = new QLineEdit(page0);
  edProjectName->setObjectName(QStringLiteral("edProjectName"));
  edLocation = new QLineEdit(page0);
  edLocation->setObjectName(QStringLiteral("edLocation"));
  // Starts with the folder that Finish stored last time, or the KPF folder beside the editor when
  // none is stored.
  edLocation->setText(Q(ReadRegString("KPFDir", editorFolder_ + "KPF")));
  auto* browse = new QPushButton(QStringLiteral("..."), page0);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString d = QFileDialog::getExistingDirectory(this, QString(), edLocation->text());
    if (!d.isEmpty()) edLocation->setText(d);
  });
  auto* location = new QHBoxLayout;
  location->addWidget(edLocation, 1);
  location->addWidget(browse);
  auto* p0 = new QVBoxLayout(page0);
  p0->addWidget(RGTemplate);
  p0->addWidget(new QLabel(QStringLiteral("Project Name:"), page0));
  p0->addWidget(edProjectName);
  p0->addWidget(new QLabel(QStringLiteral("Location:"), page0));
  p0->addLayout(location);
  PC->addWidget(page0);

  // Page 1: the chosen template's inputs.
  auto* page1 = new QWidget(PC);
  page1->setObjectName(QStringLiteral("TSEdit"));
  SB = new QScrollArea(page1);
  SB->setObjectName(QStringLiteral("SB"));
  inputs_ = new QWidget;
  inputs_->setMinimumSize(390, 100);
  // The scroll area takes ownership of inputs_. It does not resize it either, so ShowInputs has to
  // set its size for the scroll bars to fit.
  SB->setWidget(inputs_);
  SB->setWidgetResizable(false);
  (new QVBoxLayout(page1))->addWidget(SB);
  PC->addWidget(page1);
  // Pages 2 and 3 are never shown.
  PC->addWidget(new QWidget(PC));
  PC->addWidget(new QWidget(PC));

  // The last page.
  auto* page4 = new QWidget(PC);
  page4->setObjectName(QStringLiteral("TS4"));
  auto* done = new QLabel(QStringLiteral("Congratulation your deskling project has been successfully created, after "
                                         "this step you can preview or edit it."),
                          page4);
  done->setWordWrap(true);
  RG1 = new QGroupBox(QStringLiteral(" Action "), page4);
  RG1->setObjectName(QStringLiteral("RG1"));
  rbPreview = new QRadioButton(QStringLiteral("Preview my Deskling"), RG1);
  rbEdit = new QRadioButton(QStringLiteral("Edit my Deskling"), RG1);
  rbPreview->setChecked(true);
  auto* actions = new QVBoxLayout(RG1);
  actions->addWidget(rbPreview);
  actions->addWidget(rbEdit);
  auto* p4 = new QVBoxLayout(page4);
  p4->addWidget(done);
  p4->addWidget(RG1);
  p4->addStretch(1);
  // Lands at index 4, as kLastPage says, because the two blank pages take up 2 and 3.
  PC->addWidget(page4);

  btnBack = new QPushButton(QStringLiteral("<< &Back"), this);
  btnBack->setObjectName(QStringLiteral("btnBack"));
  btnNext = new QPushButton(QStringLiteral("&Next >>"), this);
  btnNext->setObjectName(QStringLiteral("btnNext"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnBack);
  buttons->addWidget(btnNext);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(intro);
  layout->addWidget(PC, 1);
  layout->addLayout(buttons);
  connect(btnNext, &QPushButton::clicked, this, &TfmWizard::btnNextClick);
  connect(btnBack, &QPushButton::clicked, this, &TfmWizard::btnBackClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Runs once all fixed widgets exist. The template inputs are created later and are not covered
  // by it.
  TranslateForm(this);
  PC->setCurrentIndex(0);
  btnBack->setEnabled(false);
  btnNext->setText(TranslateQText(QStringLiteral("Next >>")));
  resize(440, 400);
}

// Null when no button is checked or the list is empty. The item remains owned by Wizard.
TKPFWizardItem* TfmWizard::ChosenTemplate() const {
  const int i = TemplateButtons->checkedId();
  return i >= 0 && i < static_cast<int>(Wizard.WizardList.size()) ? Wizard.WizardList[static_cast<size_t>(i)].get()
                                                                   : nullptr;
}

// Gives exactly one string per entry of EditList, so positions always match. An animation panel,
// which has no line edit, and inputs never shown yet count as empty: a name followed by a panel
// gives the name and "".
TStrings TfmWizard::InputValues(TKPFWizardItem& Item) const {
  TStrings values;
  const auto it = shown_.find(&Item);
  for (size_t i = 0; i < Item.EditList.size(); ++i) {
    const bool has = it != shown_.end() && i < it->second.size() && it->second[i].Edit;
    values.push_back(has ? S(it->second[i].Edit->text()) : std::string());
  }
  return values;
}

void TfmWizard::ShowInputs(TKPFWizardItem& Item) {
  // Kept by the item's address. Inputs that exist are merely shown again, so typed text survives a
  // visit to another template.
  auto& inputs = shown_[&Item];
  if (!inputs.empty()) {
    for (auto& in : inputs) {
      if (in.Control) in.Control->show();
      if (in.Label && !dynamic_cast<TfmAddAnm*>(in.Control)) in.Label->show();
    }
  } else {
    const std::string folder = WithoutTrailingSlash(editorFolder_);
    // The top of the next input, with its label 15 above. A line edit takes 39 (15 for the label,
    // 24 for itself) and a panel 70 (65 high, plus 5): two edits stand at 20 and 59, and what
    // follows them starts from 98.
    int y = 20;
    for (size_t i = 0; i < Item.EditList.size(); ++i) {
      const TKPFWizardItemEdit& e = Item.EditList[i];
      Input in;
      in.Label = new QLabel(Q(e.Caption), inputs_);
      in.Label->move(5, y - 15);
      const std::string value = ReplaceCurrDir(e.DefaultValue, folder);
      if (e.ObjectType == kInputAnimations) {
        auto* panel = new TfmAddAnm(*Item.Editor, Q(e.Caption), inputs_);
        panel->move(10, y - 15);
        in.Control = panel;
        // The panel carries the caption in its own title, so the separate label stays hidden, here
        // and wherever the labels are shown.
        in.Label->hide();
        y += 70;
      } else if (e.ObjectType == kInputFileName || e.ObjectType == kInputFolder) {
        // Placed by its index, whatever the inputs above it took.
        auto* row = new QWidget(inputs_);
        auto* edit = new QLineEdit(Q(value), row);
        auto* browse = new QPushButton(QStringLiteral("..."), row);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edit, 1);
        h->addWidget(browse);
        // Index 2 gives 2 * 39 + 20 = 98.
        row->setGeometry(5, static_cast<int>(i) * 39 + 20, 375, 24);
        const bool file = e.ObjectType == kInputFileName;
        // The start folder is read at the click, not when the row is built. Capturing edit is fine
        // because it and the button belong to the same row and go together.
        connect(browse, &QPushButton::clicked, this, [this, edit, file] {
          const QString start = Q(ReadRegString("FrameDir", WithoutTrailingSlash(editorFolder_) + "/shared"));
          const QString chosen = file ? QFileDialog::getOpenFileName(this, QString(), start,
                                                                     QString::fromLatin1(kPictureFilter))
                                      : QFileDialog::getExistingDirectory(this, QString(), start);
          if (!chosen.isEmpty()) edit->setText(chosen);
        });
        // Control is what gets shown and hidden, Edit is what InputValues reads. For a file row
        // these are two different widgets.
        in.Control = row;
        in.Edit = edit;
        y += 39;
      } else {
        std::string text = value;
        // The built-in texts step in only when the template gives no default of its own.
        if (e.ObjectType == kInputFormName && text.empty()) text = "myform";
        if (e.ObjectType == kInputAddress && text.empty()) text = kDefaultWizardAddress;
        in.Edit = new QLineEdit(Q(text), inputs_);
        in.Edit->setGeometry(5, y, 375, 24);
        in.Control = in.Edit;
        y += 39;
      }
      in.Label->adjustSize();
      if (!dynamic_cast<TfmAddAnm*>(in.Control)) in.Label->show();
      // ChangePage has already made the page current, and children created under a visible parent
      // need their own show().
      in.Control->show();
      inputs.push_back(in);
    }
    // Leaves 20 pixels below the last input and never goes under the minimum height of 100.
    inputs_->resize(390, std::max(100, y + 20));
  }
  if (!inputs.empty() && inputs[0].Control) inputs[0].Control->setFocus();
}

// The inputs of all templates lie on the same inputs_ widget, so one set must be hidden before
// another is shown. The widgets and their text are kept.
void TfmWizard::HideInputs(TKPFWizardItem& Item) {
  for (auto& in : shown_[&Item]) {
    if (in.Control) in.Control->hide();
    if (in.Label) in.Label->hide();
  }
}

// Takes the page asked for and may refuse or redirect it. From page 1 a request for 2 is validated
// and becomes 4; from 4 a request for 3 goes back to 1 and one for 5 finishes. A negative page is
// ignored. Returning early leaves the current page as it is.
void TfmWizard::ChangePage(int target) {
  TKPFWizardItem* item = ChosenTemplate();
  if (target == 1 && page_ == 0) {
    QString name = edProjectName->text();
    if (name.isEmpty()) {
      AskUser().Message(TranslateQText(QStringLiteral("Please enter the project name")), MessageKind::Error);
      edProjectName->setFocus();
      return;
    }
    // Only the part after the last dot counts, whatever its case: "pet" becomes "pet.kpf",
    // "my.pet" becomes "my.pet.kpf" and "pet.KPF" stays. The result goes back into the edit, where
    // Finish reads it.
    if (QFileInfo(name).suffix().toLower() != QLatin1String("kpf")) name += QStringLiteral(".kpf");
    edProjectName->setText(name);
    const QString file = edLocation->text() + QLatin1Char('/') + name;
    // Declining the overwrite turns the request into page 0, so the user stays there and can
    // change the name or folder.
    if (QFileInfo::exists(file) &&
        !AskUser().Confirm(TranslateQText(QStringLiteral("File already exist, would you like to overwrite it"))))
      target = 0;
  }
  if (target == 2 && page_ == 1 && item) {
    // An empty string means that the values are accepted; otherwise its text is shown and the
    // inputs stay open for correction.
    const std::string error = item->Validate(InputValues(*item));
    if (!error.empty()) {
      AskUser().Message(Q(error), MessageKind::Error);
      return;
    }
    target = kLastPage;
  }
  // Has to happen on the way back, while the checked button still names the template whose inputs
  // are showing; on page 0 another one may be picked.
  if (target == 0 && page_ == 1 && item) HideInputs(*item);
  if (target == kLastPage - 1 && page_ == kLastPage) target = 1;
  if (target > kLastPage) {
    Finish();
    return;
  }
  if (target < 0) return;
  page_ = target;
  PC->setCurrentIndex(page_);
  if (page_ == 1 && item) ShowInputs(*item);
  btnBack->setEnabled(page_ != 0);
  btnNext->setText(TranslateQText(page_ == kLastPage ? QStringLiteral("Finish") : QStringLiteral("Next >>")));
}

void TfmWizard::Finish() {
  // Stored before the template runs, so the folder is remembered even if the run fails.
  WriteRegString("KPFDir", S(edLocation->text()));
  if (TKPFWizardItem* item = ChosenTemplate()) {
    TWizardRunContext context;
    context.EditorFolder = editorFolder_;
    context.TargetFolder = S(edLocation->text()) + "/";
    context.OpenDocument = OpenAddress;
    // Creates the missing folders of the path before the template writes its project there.
    QDir().mkpath(edLocation->text());
    try {
      item->Run(context.TargetFolder + S(edProjectName->text()), InputValues(*item), context);
    } catch (const std::exception& e) {
      // Nothing was made: the caller must not go on to open it.
      AskUser().Message(Q(e.what()), MessageKind::Error);
      reject();
      return;
    }
  }
  // Reached after a run without an exception, so accepting the dialog is what tells the caller to
  // go on with the project.
  accept();
}

}  // namespace tuvo
