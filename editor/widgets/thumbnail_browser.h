// TRVThumbnail: the animation browser's window, a scrolling grid of thumbnail panels
// painted from a TRVThumbnailGrid (util/thumbnail_grid.h). Pictures are asked of the
// grid's OnGetThumbnail once per panel and kept until the grid is cleared; only the
// panels in view are drawn.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include "util/thumbnail_grid.h"

namespace tuvo {

class TImageList;
class TKPFEditor;

class TRVThumbnail : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TRVThumbnail(QWidget* parent = nullptr);

  // The grid shown; its owner keeps it alive while it is shown.
  void SetGrid(TRVThumbnailGrid* grid);
  TRVThumbnailGrid* Grid() const { return grid_; }

  const TImageList* ImageList = nullptr;
  QColor Color() const { return color_; }
  QColor BodyColor() const { return body_; }
  QColor BodySelectedColor() const { return bodySelected_; }
  void SetColor(const QColor& c);
  void SetBodyColor(const QColor& c);
  void SetBodySelectedColor(const QColor& c);

  // Pictures kept, one per panel drawn so far.
  int CachedThumbnailCount() const { return static_cast<int>(cache_.size()); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  struct Thumbnail {
    QImage picture;  // only the part the owner drew
    QRect bounds;    // where, relative to the panel
  };
  void GridChanged(bool layout);
  void SyncScrollBars();
  void DrawItem(class QPainter& p, int left, int top, TRVThumbnailItem& item);
  const Thumbnail& ThumbnailOf(TRVThumbnailItem& item);

  TRVThumbnailGrid* grid_ = nullptr;
  QHash<const TRVThumbnailItem*, Thumbnail> cache_;
  QColor color_, body_, bodySelected_;
  bool syncing_ = false;
};

// Shows the project editor's browser in Browser and makes the editor's
// FillAnimationBrowser hook refill it.
void AttachAnimationBrowser(TKPFEditor& editor, TRVThumbnail& browser);

}  // namespace tuvo
