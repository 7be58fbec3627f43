/*
 * Plays an animation moving over a half-size desktop picture while its movement kind and
 * parameters are being chosen. Fill takes the values from the animation and has RebuildParameters
 * make one control per parameter, which ends by placing the animation at its start and starting
 * the timer. Each tick draws a frame, then moves it by what the controls hold at that moment.
 * Timer is the shared playing state: dropping the list down, rebuilding the controls and closing
 * the dialog all stop it. ParameterBlock carries the parameters in during Fill and is written
 * again only by OK.
 */
#include "editor/dialogs/select_movement.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "editor/dialogs/dialog_heading.h"
#include "editor/editor_startup.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/kpf_editor.h"
#include "model/target_settings.h"
#include "util/file_helpers.h"
#include "util/report.h"
#include "util/rv_bitmap.h"
#include "util/settings.h"

namespace tuvo {
namespace {

// The strings of the model are taken as text in the local 8-bit encoding; c_str() means the text
// ends at the first zero byte.
QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

// The movement list: the preview pauses while the list is dropped down.
class MovementList final : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> onDropDown;
  std::function<void()> onCloseUp;
  void showPopup() override {
    if (onDropDown) onDropDown();
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    if (onCloseUp) onCloseUp();
  }
};

// Half of the 800 x 600 canvas both ways, so scaling it down to the label keeps the proportions.
constexpr int kPreviewWidth = 400;
constexpr int kPreviewHeight = 300;

}  // namespace

TfmSelectMovement::TfmSelectMovement(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmSelectMovement"));
  setWindowTitle(QStringLiteral("Movement Wizard"));
  QWidget* heading = NewHeadingPanel(
      this, QStringLiteral("Select Movement"),
      QStringLiteral("This form will help you to configure your animation movement on client screen."));
  Preview = new QLabel(this);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->setFixedSize(kPreviewWidth, kPreviewHeight);
  Preview->setAutoFillBackground(true);
  Preview->setBackgroundRole(QPalette::Dark);  // the application workspace's colour
  auto* movements = new MovementList(this);
  movements->onDropDown = [this] { StopPreview(); };
  // Closed without a choice: the preview goes on where it was.
  movements->onCloseUp = [this] {
    // start() without an argument keeps the interval of the last frame, and neither FrameIndex nor
    // Position is touched. The isActive test keeps a running timer from being started over, which
    // would put off its next tick. Timer is created further down; the lambda reads the member only
    // when it is called.
    if (animation_ && !animation_->Frames.empty() && !Timer->isActive()) Timer->start();
  };
  CBMovement = movements;
  CBMovement->setObjectName(QStringLiteral("CBMovement"));
  ParamPanel = new QWidget(this);
  ParamPanel->setObjectName(QStringLiteral("ParamPanel"));
  ParamPanel->setMinimumHeight(80);
  NewOkCancelButtons(this, btnOK, btnCancel);
  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));

  auto* movementRow = new QHBoxLayout;
  movementRow->addWidget(new QLabel(QStringLiteral("Movement"), this));
  movementRow->addWidget(CBMovement, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(Preview, 0, Qt::AlignHCenter);
  layout->addLayout(movementRow);
  layout->addWidget(ParamPanel);
  layout->addLayout(buttons);

  captureDesktop = [] { return CapturedDesktop(); };
  TranslateForm(this);
  // activated comes from the user only, so the setCurrentIndex in Fill does not wipe the block
  // Fill is about to load. It also comes when the same kind is picked again, which puts that kind
  // back to its defaults.
  connect(CBMovement, &QComboBox::activated, this, [this] {
    ParameterBlock.clear();  // another kind starts from its defaults
    RebuildParameters();
  });
  connect(Timer, &QTimer::timeout, this, &TfmSelectMovement::TimerTick);
  connect(btnOK, &QPushButton::clicked, this, &TfmSelectMovement::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::finished, this, &TfmSelectMovement::StopPreview);
}

// The list outlives this part of the dialog while the widgets are torn down.
TfmSelectMovement::~TfmSelectMovement() {
  // The cast holds because the constructor stores nothing but a MovementList in CBMovement. The
  // combo box itself is deleted later, by the QWidget base destructor, when the members that the
  // callbacks reach through this are already gone.
  auto* movements = static_cast<MovementList*>(CBMovement);
  movements->onDropDown = nullptr;
  movements->onCloseUp = nullptr;
}

void TfmSelectMovement::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window; they keep the backdrop already loaded. Fill has drawn once before this point, possibly
  // without a backdrop, hence the redraw.
  if (!event->spontaneous()) {
    LoadDesktop();
    DrawPreview();
  }
}

void TfmSelectMovement::LoadDesktop() {
  // Emptied first, so that when neither source gives a picture Desktop stays null and DrawPreview
  // paints a plain background.
  Desktop = QImage();
  const QImage screen = captureDesktop ? captureDesktop() : QImage();
  if (!screen.isNull()) {
    Desktop = screen.scaled(kPreviewDesktopWidth, kPreviewDesktopHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32);
    return;
  }
  const std::string folder = Plugins ? Plugins->EditorFolder() : GetProgramFolder();
  const std::string file = FindBesideEditor(folder, kMovementDesktopFile);
  QImage picture;
  if (!picture.load(Q(file))) {
    ReportError("Cannot open file \"" + file + "\"");
    return;
  }
  Desktop = picture.scaled(kPreviewDesktopWidth, kPreviewDesktopHeight).convertToFormat(QImage::Format_ARGB32);
}

// Keeps pointers to the editor and the animation, which the timer goes on reading, so both must
// outlive the preview. A Plugins set beforehand is kept.
void TfmSelectMovement::Fill(TKPFEditor& editor, const TTuvoEvent& animation) {
  editor_ = &editor;
  animation_ = &animation;
  if (!Plugins) Plugins = editor.Plugins.get();
  Numbers = MovementPlaceholdersOf(animation);
  CBMovement->clear();
  if (Plugins)
    for (const TKPFMovementItem& m : Plugins->MovementList) CBMovement->addItem(Q(m.Caption));
  // The list has the order of MovementList, so its index is the movement type. A type past the
  // end, such as 4 with four kinds, selects nothing (-1).
  CBMovement->setCurrentIndex(animation.MovementType < CBMovement->count() ? animation.MovementType : -1);
  ParameterBlock = animation.MovementData;
  RebuildParameters();
  // The controls hold the values from here on. The block stays empty until btnOKClick writes it,
  // so a cancelled dialog leaves no parameters in it.
  ParameterBlock.clear();
}

int TfmSelectMovement::Execute(TKPFEditor& editor, const TTuvoEvent& animation) {
  Fill(editor, animation);
  const int result = Dialogs().RunModal(*this);
  StopPreview();
  return result;
}

void TfmSelectMovement::RebuildParameters() {
  StopPreview();
  // The widgets are deleted at once and both lists emptied, so Rows never meets a dead control.
  // Null entries in ParamControls are harmless to delete.
  for (QLabel* l : ParamLabels) delete l;
  for (QWidget* w : ParamControls) delete w;
  ParamLabels.clear();
  ParamControls.clear();
  std::vector<int32_t> ids;
  if (editor_)
    for (const auto& a : editor_->Animations) ids.push_back(a->Id);
  rows_ = Plugins ? ReadMovementRows(*Plugins, CBMovement->currentIndex(), ParameterBlock, Numbers, ids)
                  : std::vector<TMovementParamRow>();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const TMovementParamRow& row = rows_[i];
    // Rows are 25 pixels apart: the third has its control at 50 and its label at 55.
    const int at = static_cast<int>(i) * 25;
    auto* label = new QLabel(Q(row.Caption), ParamPanel);
    label->setGeometry(14, 5 + at, 100, 20);
    label->show();
    ParamLabels.push_back(label);
    QWidget* control = nullptr;
    if (row.Type == mpInteger) {
      auto* spin = new QSpinBox(ParamPanel);
      // A spin box starts with the range 0 to 99 and would clamp the value, so the range has to be
      // widened before setValue.
      spin->setRange(INT_MIN, INT_MAX);
      spin->setValue(row.Value);
      spin->setGeometry(120, at, 60, 22);
      control = spin;
    } else if (row.Type == mpAnimation) {
      auto* list = new QComboBox(ParamPanel);
      // Entry 0 stands for repeating and carries the value 0; the animations follow in the order
      // of ids. Item 2 is therefore the second animation, and its Id is the entry's data.
      list->addItem(TranslateQText(QStringLiteral("Repeat Animation")), 0);
      if (editor_)
        for (const auto& a : editor_->Animations) list->addItem(Q(a->Name), a->Id);
      list->setCurrentIndex(row.Item);
      list->setGeometry(120, at, 150, 22);
      control = list;
    }
    if (control) {
      control->setObjectName(QStringLiteral("Param%1").arg(i));
      // Children added to a panel that is already visible stay hidden until they are shown.
      control->show();
    }
    // Pushed even when null, to keep ParamControls in step with rows_ by index.
    ParamControls.push_back(control);
  }
  ParamPanel->setMinimumHeight(std::max(80, static_cast<int>(rows_.size()) * 25 + 10));
  RestartPreview();
}

// Starts from a copy of rows_ and overwrites what the controls can change, so a row without a
// control keeps the value it was read with. qobject_cast gives null for a null control. A list
// with nothing selected yields Item -1 and Value 0.
std::vector<TMovementParamRow> TfmSelectMovement::Rows() const {
  std::vector<TMovementParamRow> rows = rows_;
  for (size_t i = 0; i < rows.size() && i < ParamControls.size(); ++i) {
    if (auto* spin = qobject_cast<QSpinBox*>(ParamControls[i])) rows[i].Value = spin->value();
    if (auto* list = qobject_cast<QComboBox*>(ParamControls[i])) {
      rows[i].Item = list->currentIndex();
      rows[i].Value = rows[i].Item >= 0 ? list->currentData().toInt() : 0;
    }
  }
  return rows;
}

void TfmSelectMovement::StopPreview() { Timer->stop(); }

void TfmSelectMovement::RestartPreview() {
  FrameIndex = 0;
  const int w = animation_ ? animation_->Width : 0;
  const int h = animation_ ? animation_->Height : 0;
  Position = PreviewStart(w, h);
  DrawPreview();
  // The first tick comes after 100 ms; from then on TimerTick sets the interval from each frame's
  // delay.
  if (animation_ && !animation_->Frames.empty()) Timer->start(100);
}

void TfmSelectMovement::DrawPreview() {
  Canvas = Desktop.isNull() ? QImage(kPreviewDesktopWidth, kPreviewDesktopHeight, QImage::Format_ARGB32) : Desktop.copy();
  if (Desktop.isNull()) Canvas.fill(palette().color(QPalette::Dark));
  // After the tick that showed the last frame, FrameIndex stands one past the end until the next
  // tick wraps it. A redraw in between shows the backdrop alone.
  if (animation_ && FrameIndex >= 0 && static_cast<size_t>(FrameIndex) < animation_->Frames.size()) {
    const TTuvoFrame& frame = *animation_->Frames[static_cast<size_t>(FrameIndex)];
    if (frame.Picture) {
      if (frame.Transparent) frame.Picture->DrawTransparentTo(Position.X, Position.Y, Canvas);
      else frame.Picture->BlendTo(Position.X, Position.Y, Canvas);
    }
  }
  Preview->setPixmap(QPixmap::fromImage(Canvas.scaled(Preview->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TfmSelectMovement::TimerTick() {
  if (!animation_ || animation_->Frames.empty()) return StopPreview();
  if (FrameIndex >= static_cast<int>(animation_->Frames.size())) FrameIndex = 0;
  DrawPreview();
  std::vector<int32_t> values;
  // Read from the controls on every tick, so an edited number takes effect with the next step.
  for (const TMovementParamRow& row : Rows()) values.push_back(row.Value);
  const int delay = animation_->Frames[static_cast<size_t>(FrameIndex)]->Delay;
  if (MovePreview(CBMovement->currentIndex(), values, animation_->Width, animation_->Height, Position))
    return RestartPreview();
  // Delay counts hundredths of a second: 5 gives 50 ms. Zero is raised to 1, that is 10 ms,
  // because a timer with interval 0 would fire whenever the event loop is idle.
  Timer->setInterval(std::max(1, delay) * 10);
  ++FrameIndex;
}

void TfmSelectMovement::btnOKClick() {
  // Written before accept(), which ends the modal run after which the caller reads the block.
  ParameterBlock = WriteMovementRows(Rows());
  accept();
}

}  // namespace tuvo
