// TfmAnim: the animation window on the project window's Animations page. The
// animation browser (placed in PNAnmThumbnail by the project window) under a tool
// bar, and at the left the type filter, play and stop buttons and the preview into
// which the project's frame timer draws. The preview shows the picture over a
// checkerboard inside a black one-pixel frame.
#pragma once

#include <QImage>
#include <QWidget>

class QComboBox;
class QToolBar;
class QToolButton;

namespace tuvo {

// The preview picture: Bitmap is drawn at Scale, centred, between the two paint stages.
class TAnimPreview : public QWidget {
  Q_OBJECT
 public:
  explicit TAnimPreview(QWidget* parent = nullptr);
  // The frame timer and the project window draw into it; call update() afterwards.
  QImage& Bitmap() { return bitmap_; }
  double Scale() const { return scale_; }
  void SetScale(double scale);
  // What the view shows at its current size: stage 0, the bitmap, the last stage.
  QImage Render() const;
  // Stage 0: white and light grey 8 x 8 squares, grey at the top left; any later
  // stage: a black frame around the buffer's edge.
  static void PreviewPaintStage(QImage& buffer, int stage);
  QSize sizeHint() const override { return {150, 150}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage bitmap_;
  double scale_ = 1.0;
};

class TfmAnim : public QWidget {
  Q_OBJECT
 public:
  explicit TfmAnim(QWidget* parent = nullptr);

  // Items "All", then the event kinds' captions.
  void SetAnimationTypes(const QStringList& captions);
  // Play on, stop off while nothing plays; the reverse while playback runs.
  void SetPlaying(bool playing);

  QWidget* PNAnimation = nullptr;
  QWidget* PNAnmThumbnail = nullptr;
  QWidget* PNAnimationDock = nullptr;
  QToolBar* TBXAnimToolbar = nullptr;
  QToolButton* TBXAdd = nullptr;
  QToolButton* TBXDelete = nullptr;
  QToolButton* TBXCopy = nullptr;
  QToolButton* TBXResize = nullptr;
  QToolButton* TBXFlipHorizontal = nullptr;
  QToolButton* TBXFlipVertical = nullptr;
  QToolButton* TBXSetting = nullptr;
  QComboBox* CBAnimationType = nullptr;
  QToolButton* btnPlay = nullptr;
  QToolButton* btnStop = nullptr;
  TAnimPreview* Preview = nullptr;
};

}  // namespace tuvo
