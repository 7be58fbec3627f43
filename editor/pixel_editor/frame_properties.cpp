/*
 * Edits one frame picture pixel by pixel in a modal window. The caller fills Bitmap and, for work
 * on a whole animation, Editor, then calls Execute, which loads the remembered settings and shows
 * the picture. Mouse events pass from the view through ViewMouse, which turns them into picture
 * pixels, to the press and move handlers that apply the current tool to Bitmap. Changes go
 * straight into Bitmap, so callers hand in a copy and ignore it after a cancel. One undo copy is
 * kept, and the enabled state of the Undo button tells whether it can be used.
 */
#include "editor/pixel_editor/frame_properties.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "editor/pixel_editor/colour_replace_dialog.h"
#include "editor/pixel_editor/colour_swatch.h"
#include "editor/pixel_editor/pixel_geometry.h"
#include "editor/pixel_editor/pixel_view.h"
#include "editor/screen_cursors.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/kpf_editor.h"
#include "util/progress.h"
#include "util/settings.h"
#include "util/translation.h"

namespace tuvo {
namespace {

// Each byte becomes one character, and the explicit length keeps embedded zero bytes.
QString Latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
QString Tr(const char* text) { return Latin1(TranslateText(text)); }

QToolButton* ToolButton(QWidget* parent, const char* name, const char* text, const char* hint, bool checkable) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(QLatin1String(text));
  b->setToolTip(QLatin1String(hint));
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  return b;
}

// The screen cursor of a tool: fill, pencil, picker.
int ToolCursor(int tool) {
  // Both fill tools fall into the default case and share one cursor.
  switch (tool) {
    case TfmFrameProperties::ToolPencil: return crPencil;
    case TfmFrameProperties::ToolGetColor: return crGetColor;
    default: return crFill;
  }
}

}  // namespace

TfmFrameProperties::TfmFrameProperties(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmFrameProperties"));
  setWindowTitle(QStringLiteral("Frame Properties"));
  resize(560, 520);
  auto* layout = new QVBoxLayout(this);
  auto* header = new QLabel(QStringLiteral("Frame Properties"), this);
  header->setObjectName(QStringLiteral("lblHeader"));
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  layout->addWidget(header);
  auto* hint =
      new QLabel(QStringLiteral("In this window you can set transparent area and delay from the selected frame"), this);
  hint->setObjectName(QStringLiteral("lblHint"));
  hint->setWordWrap(true);
  layout->addWidget(hint);

  auto* bar = new QHBoxLayout();
  SBFillTransparent =
      ToolButton(this, "SBFillTransparent", "Transparent", "Fill frame with transparent color", true);
  SBFill = ToolButton(this, "SBFill", "Fill", "Fill color", true);
  SBPencil = ToolButton(this, "SBPencil", "Pencil", "Draw a pixel", true);
  SBGetColor = ToolButton(this, "SBGetColor", "Pick", "Get a pixel color", true);
  tools_ = new QButtonGroup(this);
  tools_->setExclusive(true);
  // The tool constants serve as button ids. The loop below and the clamp in SelectTool rely on
  // them being consecutive, with a button for each.
  tools_->addButton(SBFillTransparent, ToolFillTransparent);
  tools_->addButton(SBFill, ToolFill);
  tools_->addButton(SBPencil, ToolPencil);
  tools_->addButton(SBGetColor, ToolGetColor);
  for (int t = ToolFillTransparent; t <= ToolGetColor; ++t) {
    QAbstractButton* b = tools_->button(t);
    const QPixmap icon = ScreenCursor(ToolCursor(t)).pixmap();
    // The transparent fill has the same cursor picture as the ordinary fill, so it keeps its text;
    // with icons on both, the two buttons would look alike. A tool whose cursor picture is missing
    // keeps its text as well.
    if (t != ToolFillTransparent && !icon.isNull()) {
      b->setIcon(QIcon(icon));
      static_cast<QToolButton*>(b)->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    bar->addWidget(b);
  }
  Selected = new QFrame(this);
  Selected->setObjectName(QStringLiteral("Selected"));
  Selected->setFrameShape(QFrame::Box);
  Selected->setFrameShadow(QFrame::Raised);
  // The marker frame overlaps the tool button it surrounds and must let clicks through.
  Selected->setAttribute(Qt::WA_TransparentForMouseEvents);
  SelectedColor = new TColourSwatch(this);
  SelectedColor->setObjectName(QStringLiteral("SelectedColor"));
  SelectedColor2 = new TColourSwatch(this);
  SelectedColor2->setObjectName(QStringLiteral("SelectedColor2"));
  replace = ToolButton(this, "replace", "<>", "", false);
  bar->addSpacing(8);
  bar->addWidget(SelectedColor);
  bar->addWidget(replace);
  bar->addWidget(SelectedColor2);
  auto* alphaLabel = new QLabel(QStringLiteral("Alpha:"), this);
  alphaLabel->setObjectName(QStringLiteral("lblAlpha"));
  edAlpha = new QSpinBox(this);
  edAlpha->setObjectName(QStringLiteral("edAlpha"));
  edAlpha->setRange(0, 255);
  edAlpha->setValue(255);
  bar->addWidget(alphaLabel);
  bar->addWidget(edAlpha);
  SBColorReplace = ToolButton(this, "SBColorReplace", "Replace", "Replace a color with new color", false);
  SBSave = ToolButton(this, "SBSave", "Save", "Save frame as", false);
  SBUndo = ToolButton(this, "SBUndo", "Undo", "Undo", false);
  SBRemovetrans = ToolButton(this, "SBRemovetrans", "Opaque", "Remove transparent area", false);
  bar->addSpacing(8);
  for (QToolButton* b : {SBColorReplace, SBSave, SBUndo, SBRemovetrans}) bar->addWidget(b);
  bar->addStretch();
  layout->addLayout(bar);

  auto* status = new QHBoxLayout();
  lblColor = new QLabel(this);
  lblColor->setObjectName(QStringLiteral("lblColor"));
  lbPos = new QLabel(QStringLiteral("--:--"), this);
  lbPos->setObjectName(QStringLiteral("lbPos"));
  status->addWidget(lbPos);
  status->addSpacing(12);
  status->addWidget(lblColor);
  status->addStretch();
  layout->addLayout(status);

  // Created without a parent because the scroll area takes ownership in setWidget.
  ImageView = new TPixelView();
  ImageView->setObjectName(QStringLiteral("ImageView"));
  ViewScroll = new QScrollArea(this);
  ViewScroll->setObjectName(QStringLiteral("ViewScroll"));
  ViewScroll->setWidgetResizable(true);
  ViewScroll->setWidget(ImageView);
  layout->addWidget(ViewScroll, 1);

  auto* bottom = new QHBoxLayout();
  lbFrame = new QLabel(this);
  lbFrame->setObjectName(QStringLiteral("lbFrame"));
  auto* delayLabel = new QLabel(QStringLiteral("Delay"), this);
  delayLabel->setObjectName(QStringLiteral("lblDelay"));
  edDelay = new QLineEdit(this);
  edDelay->setObjectName(QStringLiteral("edDelay"));
  edDelay->setMaximumWidth(70);
  auto* bgLabel = new QLabel(QStringLiteral("BG. Color"), this);
  bgLabel->setObjectName(QStringLiteral("lblBG"));
  CBBG = new QComboBox(this);
  CBBG->setObjectName(QStringLiteral("CBBG"));
  CBBG->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  auto* zoomLabel = new QLabel(QStringLiteral("Zoom"), this);
  zoomLabel->setObjectName(QStringLiteral("lblZoom"));
  btnZoomIn = new QPushButton(QStringLiteral("+"), this);
  btnZoomIn->setObjectName(QStringLiteral("btnZoomIn"));
  btnZoomOut = new QPushButton(QStringLiteral("-"), this);
  btnZoomOut->setObjectName(QStringLiteral("btnZoomOut"));
  for (QPushButton* b : {btnZoomIn, btnZoomOut}) b->setMaximumWidth(28);
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Enter belongs to the delay field, which applies on its own.
  for (QPushButton* b : {btnZoomIn, btnZoomOut, btnApply, btnCancel}) b->setAutoDefault(false);
  bottom->addWidget(lbFrame);
  bottom->addSpacing(8);
  bottom->addWidget(delayLabel);
  bottom->addWidget(edDelay);
  bottom->addWidget(bgLabel);
  bottom->addWidget(CBBG);
  bottom->addWidget(zoomLabel);
  bottom->addWidget(btnZoomIn);
  bottom->addWidget(btnZoomOut);
  bottom->addStretch();
  bottom->addWidget(btnApply);
  bottom->addSpacing(6);
  bottom->addWidget(btnCancel);
  bottom->addSpacing(16);
  layout->addLayout(bottom);

  // This signal comes from user clicks only. SelectTool can therefore check a button in code
  // without being called again.
  connect(tools_, &QButtonGroup::idClicked, this, [this](int id) { SelectTool(id); });
  connect(SelectedColor, &TColourSwatch::clicked, this, [this] {
    TColor c = SelectedColor->Colour();
    if (ChooseColour(c, this)) SelectedColor->SetColour(c);
  });
  connect(SelectedColor2, &TColourSwatch::clicked, this, [this] {
    TColor c = SelectedColor2->Colour();
    if (ChooseColour(c, this)) SelectedColor2->SetColour(c);
  });
  connect(replace, &QToolButton::clicked, this, [this] {
    const TColor first = SelectedColor->Colour();
    SelectedColor->SetColour(SelectedColor2->Colour());
    SelectedColor2->SetColour(first);
  });
  connect(SBColorReplace, &QToolButton::clicked, this, [this] { ColorReplaceClick(); });
  connect(SBSave, &QToolButton::clicked, this, [this] { SaveClick(); });
  connect(SBUndo, &QToolButton::clicked, this, [this] { UndoClick(); });
  connect(SBRemovetrans, &QToolButton::clicked, this, [this] { RemoveTransparentClick(); });
  // The activated signal also reports user choices only, so setting the index inside
  // SetBackgroundChoice does not loop back here.
  connect(CBBG, &QComboBox::activated, this, [this](int index) { SetBackgroundChoice(index); });
  connect(btnZoomIn, &QPushButton::clicked, this, [this] { SetZoomLevel(ZoomLevel() + 1); });
  connect(btnZoomOut, &QPushButton::clicked, this, [this] { SetZoomLevel(ZoomLevel() - 1); });
  connect(btnApply, &QPushButton::clicked, this, [this] { ApplyClick(); });
  connect(edDelay, &QLineEdit::returnPressed, this, [this] { ApplyClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  ImageView->OnMouseDown = [this](QMouseEvent* e) { ViewMouse(e, true); };
  ImageView->OnMouseMove = [this](QMouseEvent* e) { ViewMouse(e, false); };
  ImageView->OnMouseUp = [this](QMouseEvent*) { MouseUp(); };
  // Leaving the view ends a stroke, so the pencil does not paint again on return until the next
  // press.
  ImageView->OnMouseLeave = [this] {
    drawing_ = false;
    lastPixel_.reset();
    ImageView->unsetCursor();
  };

  TranslateForm(this);
  // These calls give the controls a consistent state before the remembered settings are loaded by
  // Activate. Level 0 is the lowest zoom, so the zoom out button starts disabled.
  SetZoomLevel(0);
  SelectTool(ToolFillTransparent);
  SBUndo->setEnabled(false);
}

// Settings are stored on every way out, a cancel included, under the names that Activate reads.
// The child widgets can still be used here because the base class deletes them after this body.
TfmFrameProperties::~TfmFrameProperties() {
  WriteRegInteger("SelectedColor1", SelectedColor->Colour());
  WriteRegInteger("SelectedColor2", SelectedColor2->Colour());
  WriteRegInteger("SelectedTool", tool_);
  WriteRegInteger("TransColor", CBBG->currentIndex());
}

// Bitmap must be filled before this call, since the delay text, the opaque button and the view are
// all set from it. Stroke state is cleared so that a second run does not continue an old line.
bool TfmFrameProperties::Execute() {
  drawing_ = false;
  lastPixel_.reset();
  edDelay->setText(QString::number(Bitmap.Delay));
  Activate();
  RefreshView();
  return Dialogs().RunModal(*this) == QDialog::Accepted;
}

void TfmFrameProperties::Activate() {
  SelectedColor->SetColour(ReadRegInteger("SelectedColor1", clWhite));
  SelectedColor2->SetColour(ReadRegInteger("SelectedColor2", clBlack));
  // A stored number outside the tool range is clamped by SelectTool, so an odd setting still
  // selects a tool.
  SelectTool(ReadRegInteger("SelectedTool", ToolFill));
  SetBackgroundChoice(ReadRegInteger("TransColor", 0));
  // The undo copy may belong to an earlier picture, so a new run starts without a step to take
  // back.
  SBUndo->setEnabled(false);
  SBRemovetrans->setEnabled(Bitmap.Transparent);
  // The field is disabled when the picture has no delay, as with an icon, and then gets no focus.
  if (edDelay->isEnabled()) edDelay->setFocus();
}

void TfmFrameProperties::RefreshView() { ImageView->SetPicture(Bitmap); }

void TfmFrameProperties::SelectTool(int tool) {
  tool_ = std::clamp(tool, int(ToolFillTransparent), int(ToolGetColor));
  tools_->button(tool_)->setChecked(true);
  PlaceSelected();
}

// The button position is right only once the layout has run, so the resize and show handlers
// repeat this call after their base handlers.
void TfmFrameProperties::PlaceSelected() {
  // One pixel left of and above the tool's button, a pixel wider and higher.
  const QAbstractButton* b = tools_->button(tool_);
  const QPoint at = b->mapTo(this, QPoint(0, 0));
  // A button at 10,40 of 30 by 24 gets a frame at 9,39 of 32 by 26, which leaves a border of one
  // pixel on each side.
  Selected->setGeometry(QRect(at - QPoint(1, 1), b->size() + QSize(2, 2)));
  Selected->lower();
}

void TfmFrameProperties::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlaceSelected();
}

void TfmFrameProperties::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PlaceSelected();
}

void TfmFrameProperties::SetZoomLevel(int level) {
  ImageView->SetZoomLevel(level);
  // The level is read back from the view, so the buttons follow what the view accepted rather than
  // what was asked for.
  btnZoomIn->setEnabled(ImageView->ZoomLevel() < kMaxZoomLevel);
  btnZoomOut->setEnabled(ImageView->ZoomLevel() > 0);
}

int TfmFrameProperties::ZoomLevel() const { return ImageView->ZoomLevel(); }

void TfmFrameProperties::SetBackgroundChoice(int index) {
  // The list has three entries, so a stored index of 7 becomes 2, the entry labelled 3.
  const int choice = std::clamp(index, 0, 2);
  CBBG->setCurrentIndex(choice);
  // This editor's own background: other pictures of the editor keep theirs.
  ImageView->SetBackground(BackgroundChoiceColors(choice));
}

bool TfmFrameProperties::CanUndo() const { return SBUndo->isEnabled(); }

void TfmFrameProperties::ViewMouse(QMouseEvent* event, bool press) {
  const std::optional<QPoint> pixel = ViewToPixel(event->position().toPoint(), ImageView->size(),
                                                  QSize(Bitmap.Width, Bitmap.Height), ImageView->ZoomLevel());
  // A move is passed on even when it lies outside the picture, because the move handler then has
  // to clear the position text and the cursor. A press outside is dropped.
  if (!press) {
    MouseMoveAt(pixel);
    return;
  }
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  if (pixel) MouseDownAt(*pixel, event->button());
}

// Each call overwrites the previous copy, so there is a single step. It has to run before Bitmap
// is changed, or the copy would already hold the change.
void TfmFrameProperties::TakeUndo() {
  CopyRVBitmap(Bitmap, undo_);
  SBUndo->setEnabled(true);
}

// The position is checked again although ViewMouse already maps it, which keeps direct callers
// within the picture. The right button selects the second colour for the picker and the fill; the
// pencil uses the first colour with either button.
void TfmFrameProperties::MouseDownAt(QPoint pixel, Qt::MouseButton button) {
  if (pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= Bitmap.Width || pixel.y() >= Bitmap.Height) return;
  const bool right = button == Qt::RightButton;
  const int alpha = edAlpha->value();
  if (tool_ == ToolGetColor) {
    // A pick changes no pixel, so the last step stays the one Undo gives back.
    const uint32_t v = Bitmap.GetPixel(pixel.x(), pixel.y());
    (right ? SelectedColor2 : SelectedColor)->SetColour(PixelToColor(v));
    // The alpha is picked along with the colour, so a following fill or stroke reproduces the
    // pixel in full.
    edAlpha->setValue(PixelAlpha(v));
    return;
  }
  // The copy is taken before the key colour changes, so Undo also gives back an opaque picture.
  TakeUndo();
  switch (tool_) {
    case ToolFillTransparent: {
      uint32_t fill = 0;
      // With a key colour present, the area is filled with it at the chosen alpha. An opaque
      // picture gets its key from the clicked pixel instead: clicking red makes opaque red the key
      // and fills the red area with the value 0. The alpha box plays no part in that case.
      if (Bitmap.Transparent) {
        fill = WithAlpha(Bitmap.TransparentColor, alpha);
      } else {
        Bitmap.Transparent = true;
        // The pixel has to be read before the flood fill below overwrites it.
        Bitmap.TransparentColor = WithAlpha(Bitmap.GetPixel(pixel.x(), pixel.y()), 255);
        SBRemovetrans->setEnabled(true);
      }
      Bitmap.FloodFill(pixel.x(), pixel.y(), fill);
      RefreshView();
      break;
    }
    case ToolFill:
      Bitmap.FloodFill(pixel.x(), pixel.y(),
                       WithAlpha(ColorToPixel((right ? SelectedColor2 : SelectedColor)->Colour()), alpha));
      RefreshView();
      break;
    case ToolPencil:
      // The pen colour is fixed at the press, so one stroke keeps its colour and alpha to the end.
      penColour_ = WithAlpha(ColorToPixel(SelectedColor->Colour()), alpha);
      drawing_ = true;
      // Without a last pixel the first point stands alone instead of being joined to the previous
      // stroke.
      lastPixel_.reset();
      PaintPixel(pixel);
      break;
    default: break;
  }
}

void TfmFrameProperties::PaintPixel(QPoint pixel) {
  // Mouse moves can skip pixels when the hand is fast, so the points between the last position and
  // this one are painted too.
  const std::vector<QPoint> points = lastPixel_ ? PixelLine(*lastPixel_, pixel) : std::vector<QPoint>{pixel};
  for (const QPoint& p : points) {
    Bitmap.SetPixel(p.x(), p.y(), penColour_);
    // Only the changed pixel is passed to the view, which spares a full RefreshView for each point
    // of a stroke.
    ImageView->PixelChanged(Bitmap, p.x(), p.y());
  }
  lastPixel_ = pixel;
}

// An empty value stands for a position outside the picture, and one out of range is turned into
// that. Coordinates count from zero, so the top left pixel reads 0:0.
void TfmFrameProperties::MouseMoveAt(std::optional<QPoint> pixel) {
  if (pixel && (pixel->x() < 0 || pixel->y() < 0 || pixel->x() >= Bitmap.Width || pixel->y() >= Bitmap.Height))
    pixel.reset();
  if (!pixel) {
    lbPos->setText(QStringLiteral("--:--"));
    ImageView->unsetCursor();
    // A stroke that comes back in starts anew rather than joining across the outside.
    lastPixel_.reset();
    return;
  }
  lbPos->setText(QStringLiteral("%1:%2").arg(pixel->x()).arg(pixel->y()));
  lblColor->setText(QString::fromLatin1(PixelText(Bitmap.GetPixel(pixel->x(), pixel->y()))));
  ImageView->setCursor(ScreenCursor(ToolCursor(tool_)));
  // The tool is tested as well as the flag, so a stroke stops painting if another tool is selected
  // while it is under way.
  if (drawing_ && tool_ == ToolPencil) PaintPixel(*pixel);
}

void TfmFrameProperties::MouseUp() {
  drawing_ = false;
  lastPixel_.reset();
}

void TfmFrameProperties::ColorReplaceClick() {
  TfmColorReplace dialog(this);
  TColor from = SelectedColor->Colour();
  const TColor to = SelectedColor2->Colour();
  dialog.SetFromColour(from);
  dialog.SetToColour(to);
  // The key is read before the dialog runs and before the code below overwrites it, because it may
  // become the colour to be replaced.
  const TColor key = PixelToColor(Bitmap.TransparentColor);
  dialog.CBTrans1->setEnabled(Bitmap.Transparent);
  // Ticking the box also hatches the From swatch through the dialog's own connection. With no key
  // colour the box is disabled and stays clear.
  dialog.CBTrans1->setChecked(Bitmap.Transparent && ColorToRGB(from) == key);
  dialog.CBApplyAll->setEnabled(Editor != nullptr);
  if (Dialogs().RunModal(dialog) != QDialog::Accepted) return;
  const TColor newColour = dialog.ToColour();
  // A ticked From box means the key colour itself, whatever colour the swatch shows.
  if (dialog.CBTrans1->isChecked() && Bitmap.Transparent) from = key;
  const bool transparent = dialog.CBTrans2->isChecked();
  const bool similar = dialog.CBAntiAlias->isChecked();
  // The disabled state is tested besides the tick, so a ticked but disabled box does not start a
  // run over all frames.
  const bool all = dialog.CBApplyAll->isChecked() && dialog.CBApplyAll->isEnabled() && Editor;
  if (!all) TakeUndo();
  // The To box alone decides the result: if it is clear, the picture ends up opaque and its key
  // goes back to the fixed value, even if it had a key before.
  if (transparent) {
    Bitmap.Transparent = true;
    Bitmap.TransparentColor = ColorToPixel(newColour);
  } else {
    Bitmap.Transparent = false;
    Bitmap.TransparentColor = 0xFFFFFFFFu;
  }
  SBRemovetrans->setEnabled(Bitmap.Transparent);
  if (all) {
    TTuvoEvent* animation = Editor->CurrentAnimation();
    // Without a current animation the count is 0 and the loop is skipped, while the picture in
    // this window is still changed below.
    const int count = animation ? static_cast<int>(animation->Frames.size()) : 0;
    // The progress total has 16 bits. Without the limit, 65536 frames would wrap round to a total
    // of 0.
    ProgressScope progress(static_cast<uint16_t>(std::min(count, 0xFFFF)));
    for (int i = 0; i < count; ++i) {
      progress.Step(TranslateText("Processing event frame") + " " + std::to_string(i + 1) + " of " +
                    std::to_string(count));
      Editor->SetFrameTransparency(animation, i, from, newColour, transparent, similar);
    }
    // The other frames changed too: the undo copy no longer fits them.
    SBUndo->setEnabled(false);
  }
  // Bitmap is this window's own picture, separate from the frames handled in the loop, so it needs
  // the replacement in both cases.
  Bitmap.ReplaceColor(from, newColour, similar);
  RefreshView();
}

void TfmFrameProperties::RemoveTransparentClick() {
  if (!AskUser().Confirm(Tr("Remove transparent area"))) return;
  // Taken before the flag is cleared, so Undo brings the transparency back. The pixels and the
  // stored key colour are not changed here.
  TakeUndo();
  Bitmap.Transparent = false;
  RefreshView();
  SBRemovetrans->setEnabled(false);
}

void TfmFrameProperties::UndoClick() {
  // Without this test a direct call could copy an unused or outdated undo picture over the current
  // one.
  if (!SBUndo->isEnabled()) return;
  const uint16_t delay = Bitmap.Delay;  // the delay travels with the window, not the step
  CopyRVBitmap(undo_, Bitmap);
  Bitmap.Delay = delay;
  RefreshView();
  // The replaced state is not kept, so a second click cannot redo it.
  SBUndo->setEnabled(false);
  SBRemovetrans->setEnabled(Bitmap.Transparent);
}

void TfmFrameProperties::SaveClick() {
  const QString folder = Latin1(ReadRegString("FrameDir", ""));
  QString name = Dialogs().AskFileName(this, FileQuestion::Save, folder, TranslateQText(QStringLiteral("Bitmap file|*.BMP")));
  if (name.isEmpty()) return;
  // A name such as frame1 becomes frame1.BMP, while frame1.v2 already has a suffix and stays as
  // typed.
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".BMP");
  // The folder is remembered before the picture is written, so it is kept even if writing fails.
  WriteRegString("FrameDir", QFileInfo(name).absolutePath().toStdString());
  try {
    Bitmap.SaveToBitmapFile(name.toStdString());
  } catch (const std::exception& e) {
    // A failed write is reported and the window stays open with the picture intact.
    AskUser().Message(Latin1(e.what()), MessageKind::Error);
  }
}

void TfmFrameProperties::ApplyClick() {
  // The typed delay enters Bitmap only here, so it must be stored before accept ends the modal run
  // and the caller reads it. Enter in the delay field takes the same path.
  Bitmap.Delay = FrameDelayFromText(edDelay->text().trimmed().toStdString());
  accept();
}

}  // namespace tuvo
