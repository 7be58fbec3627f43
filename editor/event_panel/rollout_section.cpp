/*
 * Builds a collapsible section: a painted header above a body widget. The header only reports a
 * click or a Space, Return or Enter key through its clicked signal; opening and closing is left to
 * whoever handles it. Expand, Collapse and Toggle all end in SetExpanded, which keeps body, arrow
 * and size policy in step before it signals the change.
 */
#include "editor/event_panel/rollout_section.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QVBoxLayout>

namespace tuvo {

TRollOutHeader::TRollOutHeader(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {
  // Tab reaches the header, but a mouse click does not move the focus to it.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TRollOutHeader::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void TRollOutHeader::SetExpanded(bool expanded) {
  expanded_ = expanded;
  update();
}

// The fixed vertical policy makes this hint the real height: a font 18 pixels high gives 24, and
// small fonts still get 20.
QSize TRollOutHeader::sizeHint() const { return {120, std::max(20, fontMetrics().height() + 6)}; }

void TRollOutHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(rect().topLeft(), rect().topRight());
  g.setColorAt(0, palette().color(QPalette::Highlight));
  g.setColorAt(1, palette().color(QPalette::Window));
  p.fillRect(rect(), g);
  // A small triangle: pointing down when open, right when closed.
  const int h = height(), m = h / 2;
  QPolygon arrow;
  if (expanded_)
    arrow << QPoint(5, m - 3) << QPoint(13, m - 3) << QPoint(9, m + 2);
  else
    arrow << QPoint(7, m - 4) << QPoint(12, m) << QPoint(7, m + 4);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(palette().color(QPalette::HighlightedText));
  p.drawPolygon(arrow);
  p.setPen(palette().color(QPalette::HighlightedText));
  // The text starts at 18, clear of the arrow, which reaches to 13 at most.
  p.drawText(rect().adjusted(18, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, caption_);
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TRollOutHeader::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing the button outside the header cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void TRollOutHeader::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit clicked();
    return;
  }
  // Other keys go to the base class, so they can still reach the parent widget.
  QWidget::keyPressEvent(event);
}

TRollOut::TRollOut(const QString& caption, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  header_ = new TRollOutHeader(caption, this);
  layout->addWidget(header_);
  body_ = new QWidget(this);
  layout->addWidget(body_, 1);
}

void TRollOut::SetExpanded(bool on) {
  // Asking for the present state sends no signal, so handlers may call this freely without setting
  // off a loop.
  if (on == expanded_) return;
  expanded_ = on;
  body_->setVisible(on);
  header_->SetExpanded(on);
  // A closed section gives its room to the open ones.
  setSizePolicy(QSizePolicy::Preferred, on ? QSizePolicy::Expanding : QSizePolicy::Fixed);
  // The signal comes last, so its handlers find the section already in its new state.
  if (on)
    emit expanded();
  else
    emit collapsed();
}

void TRollOut::Expand() { SetExpanded(true); }
void TRollOut::Collapse() { SetExpanded(false); }
void TRollOut::Toggle() { SetExpanded(!expanded_); }

}  // namespace tuvo
