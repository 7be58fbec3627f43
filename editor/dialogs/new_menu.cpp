/*
 * Edits one pop-up menu item and keeps its small picture, key colour and preview in step. Loading
 * a file, picking a colour and ticking the transparency box all go through CBTransparentClick,
 * which copies colour and flag into Picture before drawing. The event filter turns presses on the
 * two labels into colour picking and script choosing. Editor and ScriptId are read each time the
 * dialog is shown, so they must be set before that for the script name to appear. OK and Cancel
 * only close the dialog; the entered values stay in its public members.
 */
#include "editor/dialogs/new_menu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/dialogs/dialog_heading.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/kpf_editor.h"
#include "util/file_helpers.h"
#include "util/rv_bitmap.h"
#include "util/settings.h"

namespace tuvo {
namespace {

// Shared by the preview label and the loaded picture, so a loaded picture fills the label exactly.
constexpr int kPictureSide = 16;
constexpr int kResizeFilter = 1;

}  // namespace

// Picture is created in the initialiser list because the handlers use it without a null test.
TfmNewMenu::TfmNewMenu(QWidget* parent) : QDialog(parent), Picture(std::make_unique<TRVBitmap>()) {
  setObjectName(QStringLiteral("fmNewMenu"));
  setWindowTitle(QStringLiteral("New Menu"));
  // CustomizeWindowHint drops the default title bar buttons, so each wanted one is named; maximise
  // is left out.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  edMenuCaption = new QLineEdit(this);
  edMenuCaption->setObjectName(QStringLiteral("edMenuCaption"));
  CBSubMenu = new QComboBox(this);
  CBSubMenu->setObjectName(QStringLiteral("CBSubMenu"));
  Image32 = new QLabel(this);
  Image32->setObjectName(QStringLiteral("Image32"));
  Image32->setFixedSize(kPictureSide, kPictureSide);
  Image32->setAlignment(Qt::AlignCenter);
  // The label paints its own background only with this set, and it takes the Window role, which is
  // given the Dark colour below. Transparent parts of the picture show that colour.
  Image32->setAutoFillBackground(true);
  QPalette workspace = Image32->palette();
  workspace.setColor(QPalette::Window, workspace.color(QPalette::Dark));
  Image32->setPalette(workspace);
  // A QLabel has no click signal, so presses on it are caught by eventFilter.
  Image32->installEventFilter(this);
  btnLoadImage = new QPushButton(QStringLiteral("Load Image"), this);
  btnLoadImage->setObjectName(QStringLiteral("btnLoadImage"));
  btnClearImage = new QPushButton(QStringLiteral("Clear Image"), this);
  btnClearImage->setObjectName(QStringLiteral("btnClearImage"));
  CBTransparent = new QCheckBox(QStringLiteral("Transparent (Pick color on the bitmap)"), this);
  CBTransparent->setObjectName(QStringLiteral("CBTransparent"));
  PNColor = new QFrame(this);
  PNColor->setObjectName(QStringLiteral("PNColor"));
  PNColor->setFixedSize(kPictureSide, kPictureSide);
  PNColor->setFrameShape(QFrame::Box);
  PNColor->setAutoFillBackground(true);
  CBEnabled = new QCheckBox(QStringLiteral("Enabled"), this);
  CBEnabled->setObjectName(QStringLiteral("CBEnabled"));
  CBVisible = new QCheckBox(QStringLiteral("Visible"), this);
  CBVisible->setObjectName(QStringLiteral("CBVisible"));
  lblScriptName = new QLabel(QStringLiteral("[None]"), this);
  lblScriptName->setObjectName(QStringLiteral("lblScriptName"));
  lblScriptName->setCursor(Qt::PointingHandCursor);
  lblScriptName->installEventFilter(this);
  // Fills btnOK and btnCancel, so it has to come before the layout and the connections that use
  // them.
  NewOkCancelButtons(this, btnOK, btnCancel);

  auto* pictureRow = new QHBoxLayout;
  pictureRow->addWidget(Image32);
  pictureRow->addWidget(btnLoadImage);
  pictureRow->addWidget(btnClearImage);
  pictureRow->addStretch(1);
  auto* transparentRow = new QHBoxLayout;
  transparentRow->addWidget(CBTransparent);
  transparentRow->addWidget(PNColor);
  transparentRow->addStretch(1);
  auto* flagsRow = new QHBoxLayout;
  flagsRow->addWidget(CBEnabled);
  flagsRow->addWidget(CBVisible);
  flagsRow->addStretch(1);
  auto* form = new QFormLayout;
  form->addRow(new QLabel(QStringLiteral("Menu Caption"), this), edMenuCaption);
  form->addRow(new QLabel(QStringLiteral("Parent Menu"), this), CBSubMenu);
  form->addRow(new QLabel(QStringLiteral("Picture"), this), pictureRow);
  form->addRow(transparentRow);
  form->addRow(flagsRow);
  form->addRow(new QLabel(QStringLiteral("Click Script"), this), lblScriptName);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* body = new QVBoxLayout;
  body->addLayout(form);
  body->addLayout(buttons);
  auto* inner = new QWidget(this);
  inner->setLayout(body);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(NewHeadingPanel(this, QStringLiteral("New custom menu/event"),
                                    QStringLiteral("Add a new custom menu, this menu will appear on popup menu. If "
                                                   "user selected this menu then an event triggered.")));
  layout->addWidget(inner);
  // Ties the dialog to its size hint: it follows its contents and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setFocusProxy(edMenuCaption);

  // Called when the child controls already exist, so that their texts can be reached.
  TranslateForm(this);
  SetKeyColor(0);

  // The clicked signal is not sent by setChecked, so code that ticks the box must refresh the
  // picture itself; showing the dialog does so through FormActivate.
  connect(CBTransparent, &QCheckBox::clicked, this, &TfmNewMenu::CBTransparentClick);
  connect(btnLoadImage, &QPushButton::clicked, this, &TfmNewMenu::btnLoadImageClick);
  connect(btnClearImage, &QPushButton::clicked, this, &TfmNewMenu::btnClearImageClick);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header only declares TRVBitmap, and unique_ptr needs the complete type
// to delete it.
TfmNewMenu::~TfmNewMenu() = default;

// Changes only the stored colour and its swatch. Picture gets the colour at the next
// CBTransparentClick, so a caller that wants the preview to follow must call that afterwards.
void TfmNewMenu::SetKeyColor(TColor color) {
  keyColor_ = color;
  QPalette p = PNColor->palette();
  p.setColor(QPalette::Window, ColorToQColor(color));
  PNColor->setPalette(p);
}

void TfmNewMenu::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  edMenuCaption->setFocus();
  FormActivate();
}

bool TfmNewMenu::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (watched == Image32) {
      // The picture is drawn centred in the view at scale 1.
      const QPoint at = mouse->position().toPoint();
      // Subtracts the margin left by centring: a picture 10 wide in the 16 wide label starts at 3,
      // so a press at x 8 is picture x 5. Points in the margin come out negative or too large and
      // PickColor drops them.
      PickColor(mouse->button(), at.x() - (Image32->width() - Picture->Width) / 2,
                at.y() - (Image32->height() - Picture->Height) / 2);
      return true;
    }
    // Other buttons on the script label fall through to the default handling, while on the picture
    // any press is consumed.
    if (watched == lblScriptName && mouse->button() == Qt::LeftButton) {
      lblScriptNameClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfmNewMenu::FormActivate() {
  // Without an editor, or when the id finds no script, the label reads "[None]".
  const TTuvoScript* script = Editor ? Editor->ScriptById(ScriptId) : nullptr;
  lblScriptName->setText(script ? Q8(script->Name) : QStringLiteral("[None]"));
  CBTransparentClick();
}

void TfmNewMenu::DrawPreview() {
  QImage image;
  Picture->DrawTo32(image, CBTransparent->isChecked(), true);
  // A null image gives an empty pixmap, which removes the previous preview.
  Image32->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void TfmNewMenu::CBTransparentClick() {
  // The colour is stored even while the box is off, so ticking it later uses the latest pick.
  Picture->TransparentColor = ColorToPixel(keyColor_);
  Picture->Transparent = CBTransparent->isChecked();
  DrawPreview();
}

void TfmNewMenu::btnLoadImageClick() {
  const QString name = Dialogs().AskFileName(
      this, FileQuestion::Open, QPath(ReadRegString("FrameDir", "")),
      QStringLiteral("All supported picture|*.BMP;*.JPG;*.GIF;*.PNG|Bitmap files|*.BMP|JPEG files|*.JPG|"
                     "GIF files|*.GIF|PNG files|*.PNG"));
  // An empty name means no file was chosen, and the current picture stays.
  if (!name.isEmpty()) LoadImage(name);
}

void TfmNewMenu::LoadImage(const QString& fileName) {
  TImportFrames frames;
  ImportPictureFrames(10, SPath(fileName), frames);
  // A file that yields no picture clears the current one and leaves "FrameDir" alone.
  if (frames.empty() || frames.front()->Picture.isNull()) {
    Picture->Clear();
  } else {
    Picture->Assign(frames.front()->Picture);
    Picture->Resize(kPictureSide, kPictureSide, kResizeFilter);
    WriteRegString("FrameDir", SPath(QFileInfo(fileName).absolutePath()));
  }
  // Reached on both paths, and only after Picture has taken over the first frame's content.
  ClearImportFrames(frames);
  CBTransparentClick();
}

void TfmNewMenu::btnClearImageClick() {
  // Key colour and checkbox keep their state and apply to the next picture loaded.
  Picture->Clear();
  DrawPreview();
}

void TfmNewMenu::PickColor(Qt::MouseButton button, int x, int y) {
  if (button != Qt::LeftButton) return;
  // Keeps GetPixelColor inside the picture: at 16 x 16, x and y run from 0 to 15.
  if (x < 0 || y < 0 || x >= Picture->Width || y >= Picture->Height) return;
  // The colour must be set first, since CBTransparentClick reads it. Picking does not tick the
  // box.
  SetKeyColor(Picture->GetPixelColor(x, y));
  CBTransparentClick();
}

void TfmNewMenu::lblScriptNameClick() {
  if (!OnEditScriptRequest) return;
  // The shift by 2 keeps script id 0 apart from the request for a new script: id 0 is sent as 2,
  // id 5 as 7. The same variable brings back the answer as a plain id without the shift, so the
  // handler must overwrite it.
  int32_t tag = ScriptId == -1 ? 0 : ScriptId + 2;
  OnEditScriptRequest(tag);
  if (tag != 0) ScriptId = tag;
  // Runs even when the choice is unchanged, since the script's name may have been edited
  // meanwhile.
  FormActivate();
}

}  // namespace tuvo
