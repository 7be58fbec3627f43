/*
 * Shows a thumbnail grid in a scroll area and passes keys, clicks and scrolling back to it. The
 * grid owns the items, the selection and the scroll position; the window keeps a cache of pictures
 * and mirrors the scroll position in its scroll bars. Changes come back through the grid's
 * OnChanged, which syncs the bars and repaints. Item positions are in content coordinates, so
 * painting subtracts the scroll offset and mouse handling adds it.
 */
#include "editor/widgets/thumbnail_browser.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include "editor/data_module.h"
#include "model/kpf_editor.h"

namespace tuvo {

namespace {

// Raised (white top-left) or sunken (white bottom-right) one-pixel bevel.
void Bevel(QPainter& p, const QRect& r, bool raised) {
  const QColor light(Qt::white), dark(0x8F, 0x8F, 0x8F);
  p.setPen(raised ? light : dark);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  // The right and bottom lines come second, so the top right and bottom left corner pixels take
  // their colour.
  p.setPen(raised ? dark : light);
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

// Reads one byte as one Latin-1 character, so a caption cut at any byte still converts. The
// explicit size keeps zero bytes in the text.
QString Text(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

TRVThumbnail::TRVThumbnail(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, moves would arrive only with a button held and the hand cursor would not
  // follow the mouse.
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The colours are read from the palette once, here; a later palette change does not alter them.
  color_ = palette().color(QPalette::Dark);
  body_ = palette().color(QPalette::Button);
  bodySelected_ = palette().color(QPalette::Highlight);
}

void TRVThumbnail::SetGrid(TRVThumbnailGrid* grid) {
  // The cache is keyed by item address, which means nothing once another grid is shown.
  cache_.clear();
  grid_ = grid;
  if (grid_) {
    // The grid may outlive this window (the editor keeps it): calls stop with the window.
    QPointer<TRVThumbnail> self(this);
    grid_->OnChanged = [self](bool layout) {
      if (self) self->GridChanged(layout);
    };
    grid_->OnCleared = [self] {
      if (self) self->cache_.clear();
    };
    grid_->SetClientSize(viewport()->width(), viewport()->height());
  }
  GridChanged(true);
}

void TRVThumbnail::SetColor(const QColor& c) { color_ = c; viewport()->update(); }
void TRVThumbnail::SetBodyColor(const QColor& c) { body_ = c; viewport()->update(); }
void TRVThumbnail::SetBodySelectedColor(const QColor& c) { bodySelected_ = c; viewport()->update(); }

void TRVThumbnail::GridChanged(bool layout) {
  if (layout || grid_) SyncScrollBars();
  viewport()->update();
}

void TRVThumbnail::SyncScrollBars() {
  // Setting a range or value calls scrollContentsBy at once. Without the flag, a bar that is not
  // yet up to date would write its old position back into the grid.
  syncing_ = true;
  if (grid_) {
    // Content of 1000 in a client width of 300 gives a range of 0 to 700. Content that fits gives
    // 0 to 0, which hides the bar.
    horizontalScrollBar()->setRange(0, std::max(0, grid_->ContentWidth() - grid_->ClientWidth()));
    verticalScrollBar()->setRange(0, std::max(0, grid_->ContentHeight() - grid_->ClientHeight()));
    horizontalScrollBar()->setPageStep(std::max(1, grid_->ClientWidth()));
    verticalScrollBar()->setPageStep(std::max(1, grid_->ClientHeight()));
    verticalScrollBar()->setSingleStep(grid_->PanelHeight / 4 + 1);
    // The values follow the ranges, because a scroll bar clamps a value to the range it has at
    // that moment.
    horizontalScrollBar()->setValue(grid_->ScrollX());
    verticalScrollBar()->setValue(grid_->ScrollY());
  } else {
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
  }
  syncing_ = false;
}

void TRVThumbnail::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (grid_) grid_->SetClientSize(viewport()->width(), viewport()->height());
}

// The deltas are not needed: the grid takes the absolute bar positions and the whole viewport is
// painted again.
void TRVThumbnail::scrollContentsBy(int, int) {
  if (syncing_ || !grid_) return;
  grid_->SetScroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
  viewport()->update();
}

// An entry is stored even when no picture came back, so the owner is not asked again on each
// paint. The reference points into the hash and holds until the next insertion.
const TRVThumbnail::Thumbnail& TRVThumbnail::ThumbnailOf(TRVThumbnailItem& item) {
  auto found = cache_.find(&item);
  if (found != cache_.end()) return *found;
  Thumbnail t;
  // The room between the two text bands. A panel of 100 by 120 gives 88 by 61 at (5, 29), so rows
  // 29 to 89, between the caption band ending at row 23 and the bottom band starting at row 96.
  const QRect rect(5, 29, grid_->PanelWidth - 12, grid_->PanelHeight - 59);
  if (grid_->OnGetThumbnail && rect.width() > 0 && rect.height() > 0) {
    QImage scratch(grid_->PanelWidth, grid_->PanelHeight, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QRect bounds;
    grid_->OnGetThumbnail(&item, bounds, rect, scratch);
    // Keep only what was drawn: a panel costs its picture's pixels, not the panel's.
    t.bounds = bounds.intersected(scratch.rect());
    if (!t.bounds.isEmpty()) t.picture = scratch.copy(t.bounds);
  }
  return *cache_.insert(&item, std::move(t));
}

void TRVThumbnail::DrawItem(QPainter& p, int left, int top, TRVThumbnailItem& item) {
  // Both are the last pixel inside the panel, not one past it.
  const int right = left + grid_->PanelWidth - 1, bottom = top + grid_->PanelHeight - 1;
  const QRect panel(QPoint(left, top), QPoint(right, bottom));
  p.fillRect(panel.adjusted(1, 1, -1, -1), item.Selected ? bodySelected_ : body_);
  Bevel(p, panel, true);
  const Thumbnail& t = ThumbnailOf(item);
  if (!t.picture.isNull()) p.drawImage(t.bounds.topLeft() + QPoint(left, top), t.picture);
  const QRect captionBand(QPoint(left + 3, top + 3), QPoint(right - 3, top + 23));
  const QRect bottomBand(QPoint(left + 3, bottom - 23), QPoint(right - 3, bottom - 3));
  Bevel(p, captionBand, false);
  Bevel(p, bottomBand, false);

  p.setPen(item.Selected ? QColor(Qt::white) : palette().color(QPalette::WindowText));
  const QFontMetrics fm(font());
  // The caption starts 5 pixels in. For a panel 100 wide the band is 99 - 12 = 87 pixels, or 99 -
  // 30 = 69 when an icon takes the right end.
  const int band = right - left - (item.CaptionImage >= 0 ? 30 : 12);
  // Measures with the same conversion and font that draw the text, so the shortened caption fits
  // the band.
  const std::string caption = ShortenCaption(item.Caption, band, [&fm](const std::string& s) {
    return static_cast<int32_t>(fm.horizontalAdvance(Text(s)));
  });
  if (item.CaptionImage >= 0 && ImageList)
    p.drawPixmap(right - 21, top + 5, ImageList->Icon(item.CaptionImage).pixmap(16, 16));
  const int textHeight = fm.boundingRect(QStringLiteral("W")).height();
  const int captionY = top + 3 + (20 - textHeight) / 2;
  p.drawText(QRect(left + 5, captionY, band, textHeight), Qt::AlignLeft | Qt::AlignVCenter, Text(caption));
  int line2X = left + 5;
  if (item.ImageIndex >= 0) {
    if (ImageList) p.drawPixmap(left + 5, bottom - 21, ImageList->Icon(item.ImageIndex).pixmap(16, 16));
    // The second line makes room for its icon by the index alone, even when no image list is set.
    line2X = left + 23;
  }
  const int line2Y = bottom - 23 + (20 - textHeight) / 2;
  // This line is not shortened: text too long for the rectangle is clipped at its edge.
  p.drawText(QRect(line2X, line2Y, right - 3 - line2X, textHeight), Qt::AlignLeft | Qt::AlignVCenter, Text(item.Line2));
}

void TRVThumbnail::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), color_);
  // While the grid is updating only the background is painted, and no item is read.
  if (!grid_ || grid_->Updating()) return;
  p.setFont(font());
  for (TRVThumbnailItem* item : grid_->VisibleItems())
    DrawItem(p, item->Left - grid_->ScrollX(), item->Top - grid_->ScrollY(), *item);
}

void TRVThumbnail::keyPressEvent(QKeyEvent* event) {
  if (!grid_) return QAbstractScrollArea::keyPressEvent(event);
  ThumbnailKey key = ThumbnailKey::Other;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: key = ThumbnailKey::Enter; break;
    case Qt::Key_PageUp: key = ThumbnailKey::PageUp; break;
    case Qt::Key_PageDown: key = ThumbnailKey::PageDown; break;
    case Qt::Key_End: key = ThumbnailKey::End; break;
    case Qt::Key_Home: key = ThumbnailKey::Home; break;
    case Qt::Key_Left: key = ThumbnailKey::Left; break;
    case Qt::Key_Up: key = ThumbnailKey::Up; break;
    case Qt::Key_Right: key = ThumbnailKey::Right; break;
    case Qt::Key_Down: key = ThumbnailKey::Down; break;
    // Keys the grid does not know go to the base class. The mapped ones must not, as it would
    // scroll the bars by itself as well.
    default: return QAbstractScrollArea::keyPressEvent(event);
  }
  grid_->KeyDown(key, (event->modifiers() & Qt::ShiftModifier) != 0);
  // The key may have moved the grid's scroll position, so the bars are brought in line with it.
  SyncScrollBars();
  event->accept();
}

void TRVThumbnail::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (!grid_) return;
  const QPoint at = event->position().toPoint() + QPoint(grid_->ScrollX(), grid_->ScrollY());
  grid_->Click(grid_->ItemAt(at.x(), at.y()));
}

void TRVThumbnail::mouseDoubleClickEvent(QMouseEvent*) {
  setFocus(Qt::MouseFocusReason);
  // Needs no position: Qt sends a normal press before the double click, and that press has already
  // told the grid which item was hit.
  if (grid_) grid_->DblClick();
}

void TRVThumbnail::mouseMoveEvent(QMouseEvent* event) {
  if (!grid_) return;
  const QPoint at = event->position().toPoint() + QPoint(grid_->ScrollX(), grid_->ScrollY());
  viewport()->setCursor(grid_->ItemAt(at.x(), at.y()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AttachAnimationBrowser(TKPFEditor& editor, TRVThumbnail& browser) {
  browser.SetGrid(editor.Browser.get());
  // The hook lives in the editor and holds its plain address, so the editor must stay where it is
  // while the hook can be called.
  TKPFEditor* e = &editor;
  editor.FillAnimationBrowser = [e](int32_t group) { e->FillAnimationBrowserItems(group); };
}

}  // namespace tuvo
