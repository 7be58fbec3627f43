/*
 * Paints a scaled picture in a preview box and lays out the animation window around it. Whoever
 * plays an animation writes into the preview's bitmap and asks for a repaint; the paint event then
 * has Render compose background, picture and frame in a fresh buffer and copies it to the screen
 * in one go. The window itself only creates and names its controls: no signals are connected here,
 * so the owner must wire the buttons and the filter. The image lists of the data module must be
 * ready before the window is built.
 */
#include "editor/event_panel/animation_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/data_module.h"
#include "editor/translate_form.h"

namespace tuvo {

namespace {
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kGrey = 0xFFB0B0B0;
constexpr QRgb kBlack = 0xFF000000;
constexpr int kSquare = 8;

QToolButton* ToolButton(QToolBar* bar, const char* name, const char* caption) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(QString::fromLatin1(caption));
  bar->addWidget(b);
  return b;
}
}  // namespace

TAnimPreview::TAnimPreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Preview"));
  // Qt then skips erasing the background before a paint. This holds because Render returns an
  // opaque picture of the widget's full size.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(32, 32);
}

void TAnimPreview::SetScale(double scale) {
  scale_ = scale;
  update();
}

// Works on the caller's buffer in place. A null buffer is left alone, since it has no rows to
// write to.
void TAnimPreview::PreviewPaintStage(QImage& buffer, int stage) {
  if (buffer.isNull()) return;
  // The loops below write each pixel as four bytes, so a buffer of another format is replaced by a
  // 32-bit copy first; an 8-bit row would be overrun.
  if (buffer.format() != QImage::Format_ARGB32 && buffer.format() != QImage::Format_RGB32)
    buffer = buffer.convertToFormat(QImage::Format_ARGB32);
  const int w = buffer.width(), h = buffer.height();
  if (stage == 0) {
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(buffer.scanLine(y));
      const bool greyFirst = ((y / kSquare) & 1) == 0;
      // A square is grey when its column and row numbers are both even or both odd. Pixel (8, 0)
      // lies in column 1, row 0 and is white; pixel (8, 8) lies in column 1, row 1 and is grey.
      for (int x = 0; x < w; ++x) row[x] = (((x / kSquare) & 1) == 0) == greyFirst ? kGrey : kWhite;
    }
    return;
  }
  auto* top = reinterpret_cast<QRgb*>(buffer.scanLine(0));
  auto* bottom = reinterpret_cast<QRgb*>(buffer.scanLine(h - 1));
  for (int x = 0; x < w; ++x) top[x] = bottom[x] = kBlack;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(buffer.scanLine(y));
    row[0] = row[w - 1] = kBlack;
  }
}

// The size is kept at 1 x 1 or more, because a QImage without width or height is null. The frame
// is painted last so that a large picture cannot cover it.
QImage TAnimPreview::Render() const {
  QImage buffer(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32);
  PreviewPaintStage(buffer, 0);
  if (!bitmap_.isNull()) {
    QPainter p(&buffer);
    // A 100 x 50 bitmap at scale 0.5 becomes 50 x 25 and lands at (50, 62) in a 150 x 150 buffer.
    // A picture larger than the buffer gets a negative offset, so its middle is shown and the
    // painter clips the rest.
    const QSize size(std::max(1, int(bitmap_.width() * scale_)), std::max(1, int(bitmap_.height() * scale_)));
    const QRect target(QPoint((buffer.width() - size.width()) / 2, (buffer.height() - size.height()) / 2), size);
    p.drawImage(target, bitmap_);
  }
  PreviewPaintStage(buffer, 1);
  return buffer;
}

void TAnimPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Render());
}

TfmAnim::TfmAnim(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fmAnim"));
  setWindowTitle(QStringLiteral("Animation"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  PNAnimation = new QWidget(this);
  PNAnimation->setObjectName(QStringLiteral("PNAnimation"));
  outer->addWidget(PNAnimation);
  auto* row = new QHBoxLayout(PNAnimation);
  row->setContentsMargins(0, 0, 0, 0);

  PNAnimationDock = new QWidget(PNAnimation);
  PNAnimationDock->setObjectName(QStringLiteral("PNAnimationDock"));
  PNAnimationDock->setFixedWidth(160);
  PNAnimationDock->setMinimumHeight(226);
  auto* dock = new QVBoxLayout(PNAnimationDock);
  dock->setContentsMargins(2, 2, 2, 2);
  auto* caption = new QLabel(QStringLiteral("Animation"), PNAnimationDock);
  caption->setObjectName(QStringLiteral("lblAnimationDock"));
  dock->addWidget(caption);
  dock->addWidget(new QLabel(QStringLiteral("Animation Type:"), PNAnimationDock));
  CBAnimationType = new QComboBox(PNAnimationDock);
  CBAnimationType->setObjectName(QStringLiteral("CBAnimationType"));
  CBAnimationType->addItems({QStringLiteral("All"), QStringLiteral("Default (Idle)"), QStringLiteral("Opening"),
                             QStringLiteral("Closing"), QStringLiteral("Custom")});
  dock->addWidget(CBAnimationType);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel(QStringLiteral("Preview:"), PNAnimationDock));
  btnPlay = new QToolButton(PNAnimationDock);
  btnPlay->setObjectName(QStringLiteral("btnPlay"));
  btnPlay->setIcon(DM().ImageList.Icon(45));
  btnPlay->setToolTip(QStringLiteral("Play Animation"));
  buttons->addWidget(btnPlay);
  btnStop = new QToolButton(PNAnimationDock);
  btnStop->setObjectName(QStringLiteral("btnStop"));
  btnStop->setIcon(DM().ImageList.Icon(47));
  btnStop->setToolTip(QStringLiteral("Stop Animation"));
  // Matches SetPlaying(false), the state before any playback.
  btnStop->setEnabled(false);
  buttons->addWidget(btnStop);
  buttons->addStretch(1);
  dock->addLayout(buttons);
  Preview = new TAnimPreview(PNAnimationDock);
  dock->addWidget(Preview, 1);
  row->addWidget(PNAnimationDock);

  PNAnmThumbnail = new QWidget(PNAnimation);
  PNAnmThumbnail->setObjectName(QStringLiteral("PNAnmThumbnail"));
  auto* browser = new QVBoxLayout(PNAnmThumbnail);
  browser->setContentsMargins(0, 0, 0, 0);
  TBXAnimToolbar = new QToolBar(PNAnmThumbnail);
  TBXAnimToolbar->setObjectName(QStringLiteral("TBXAnimToolbar"));
  TBXAnimToolbar->setIconSize(QSize(16, 16));
  TBXAdd = ToolButton(TBXAnimToolbar, "TBXAdd", "Add");
  TBXAdd->setIcon(DM().ImageList.Icon(3));
  TBXDelete = ToolButton(TBXAnimToolbar, "TBXDelete", "Delete");
  TBXDelete->setIcon(DM().ImageList.Icon(4));
  TBXAnimToolbar->addSeparator();
  TBXCopy = ToolButton(TBXAnimToolbar, "TBXCopy", "Copy");
  TBXCopy->setIcon(DM().ImageList.Icon(5));
  TBXAnimToolbar->addSeparator();
  TBXResize = ToolButton(TBXAnimToolbar, "TBXResize", "");
  TBXFlipHorizontal = ToolButton(TBXAnimToolbar, "TBXFlipHorizontal", "");
  TBXFlipVertical = ToolButton(TBXAnimToolbar, "TBXFlipVertical", "");
  TBXAnimToolbar->addSeparator();
  TBXSetting = ToolButton(TBXAnimToolbar, "TBXSetting", "");
  for (QToolButton* b : {TBXAdd, TBXDelete, TBXCopy}) b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  browser->addWidget(TBXAnimToolbar);
  row->addWidget(PNAnmThumbnail, 1);
  // Comes last, when all the labels, buttons and filter items above exist.
  TranslateForm(this);
}

// Replaces the whole list, so an earlier choice is lost and the filter falls back to "All". The
// first caption gets index 1, one more than its place in captions.
void TfmAnim::SetAnimationTypes(const QStringList& captions) {
  CBAnimationType->clear();
  CBAnimationType->addItem(QStringLiteral("All"));
  CBAnimationType->addItems(captions);
}

void TfmAnim::SetPlaying(bool playing) {
  btnPlay->setEnabled(!playing);
  btnStop->setEnabled(playing);
}

}  // namespace tuvo
