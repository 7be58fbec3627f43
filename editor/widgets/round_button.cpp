/*
 * Draws push buttons by hand on a plain QWidget and turns Qt input into clicks. The mouse and
 * focus handlers call the base class, then a virtual state step that may alter the state bits and
 * passes one change bit to Changed, which repaints if the mask holds that bit. A left release
 * inside, a key press and the caption's mnemonic all end in Click. The round button adds outline,
 * glyph and layout: its paintEvent reads the state bits kept by the base, measures the caption,
 * centres it together with the glyph and then draws.
 */
#include "editor/widgets/round_button.h"

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QStyleOptionFocusRect>
#include <algorithm>

namespace tuvo::editor {

TRVCustomButton::TRVCustomButton(QWidget* parent) : QWidget(parent) {
  resize(75, 25);
  // Qt then leaves the background alone, so painting must cover the whole rectangle or old pixels
  // stay on screen.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The default caption has no ampersand, so the mnemonic is empty and grabShortcut returns 0,
  // which stands for no shortcut.
  shortcutId_ = grabShortcut(QKeySequence::mnemonic(caption_));
}

void TRVCustomButton::SetModalResult(int result) { modalResult_ = result; }

void TRVCustomButton::SetCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  // The old mnemonic goes first, or its letter would still click the button. "&Open" grabs Alt+O;
  // a caption without a mnemonic stores 0, so the next change has nothing to release.
  if (shortcutId_) releaseShortcut(shortcutId_);
  const QKeySequence key = QKeySequence::mnemonic(caption_);
  shortcutId_ = key.isEmpty() ? 0 : grabShortcut(key);
  TextChanged();
}

// The default mask 893 is 512+256+64+32+16+8+4+1. A text change (1) passes, while a mouse move
// (128) gives 893 & 128 = 0 and asks for nothing.
void TRVCustomButton::Changed(uint16_t bit) {
  if (repaintMask_ & bit) Redraw();
}

// While locked a request is dropped, neither counted nor remembered.
void TRVCustomButton::Redraw() {
  if (locked_) return;
  ++repaintRequests_;
  update();
}

// The lock is one flag, not a count, so one unlock ends several locks. It asks for a repaint
// whether or not something changed, because dropped requests leave no trace.
void TRVCustomButton::UnlockRedraw() {
  locked_ = false;
  Redraw();
}

void TRVCustomButton::BorderChanged() { Changed(bcBorder); }
void TRVCustomButton::EnabledChanged() { Changed(bcEnabled); }

// Losing the focus clears the pressed bit too, so a button that loses it while held is not left
// drawn as pressed.
void TRVCustomButton::FocusChanged(bool focused) {
  if (focused)
    state_ |= kStateFocused;
  else
    state_ &= static_cast<uint8_t>(~(kStateFocused | kStatePressed));
  Changed(bcFocus);
}

void TRVCustomButton::MouseDownState() {
  if (isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
  state_ |= kStatePressed;
  Changed(bcMouseDown);
}

void TRVCustomButton::MouseEnterState() {
  // The bit is set before the callback, so a handler that reads State() already sees the hover.
  state_ |= kStateHover;
  if (OnMouseEnter) OnMouseEnter();
  Changed(bcMouseEnter);
}

void TRVCustomButton::MouseLeaveState() {
  state_ &= static_cast<uint8_t>(~kStateHover);
  if (OnMouseLeave) OnMouseLeave();
  Changed(bcMouseLeave);
}

void TRVCustomButton::MouseMoveState() { Changed(bcMouseMove); }

void TRVCustomButton::MouseUpState() {
  state_ &= static_cast<uint8_t>(~kStatePressed);
  Changed(bcMouseUp);
  // The grab kept the other button from hearing the mouse come in.
  QWidget* under = QApplication::widgetAt(QCursor::pos());
  // The button now under the cursor gets its hover look at once. This button is skipped, as its
  // own hover bit was settled before the release step.
  if (auto* other = dynamic_cast<TRVCustomButton*>(under); other && other != this) other->MouseEnterState();
}

void TRVCustomButton::ParentColorChanged() { Changed(bcParentColor); }
void TRVCustomButton::ParentFontChanged() { Changed(bcParentFont); }
void TRVCustomButton::PositionChanged() { Changed(bcPosition); }
void TRVCustomButton::SizeChanged() { Changed(bcSize); }
void TRVCustomButton::TextChanged() { Changed(bcText); }

void TRVCustomButton::Click() {
  // A modal result of 0 means the button does not close the dialog. Otherwise the dialog has its
  // result by the time OnClick runs.
  if (auto* dialog = qobject_cast<QDialog*>(window()); dialog && modalResult_ != 0) dialog->done(modalResult_);
  if (OnClick) OnClick();
}

void TRVCustomButton::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  MouseEnterState();
}

void TRVCustomButton::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  MouseLeaveState();
}

void TRVCustomButton::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  if (tracking_) {
    // While the button is held the grab hides enter and leave: follow the cursor.
    const bool inside = rect().contains(event->position().toPoint());
    // Acts just when the cursor crosses the edge, so the enter and leave callbacks fire once per
    // crossing and not on each move.
    if (inside != bool(state_ & kStateHover)) inside ? MouseEnterState() : MouseLeaveState();
  }
  MouseMoveState();
}

void TRVCustomButton::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  tracking_ = true;
  MouseDownState();
}

void TRVCustomButton::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (!tracking_ || event->button() != Qt::LeftButton) return;
  tracking_ = false;
  const bool inside = rect().contains(event->position().toPoint());
  // The leave step comes before MouseUpState, which may hand the hover to another button; this one
  // has let go of it by then.
  if (!inside && (state_ & kStateHover)) MouseLeaveState();
  MouseUpState();
  // Clicking comes last, so OnClick finds the pressed bit and tracking already cleared. Letting go
  // outside the button cancels the click.
  if (inside && isEnabled()) Click();
}

void TRVCustomButton::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  FocusChanged(true);
}

void TRVCustomButton::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  FocusChanged(false);
}

void TRVCustomButton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Under the default mask a palette or enabled change repaints through here, while the font and
  // style bits (1024 and 2) are not in 893.
  switch (event->type()) {
    case QEvent::EnabledChange: EnabledChanged(); break;
    case QEvent::FontChange: ParentFontChanged(); break;
    case QEvent::PaletteChange: ParentColorChanged(); break;
    case QEvent::StyleChange: BorderChanged(); break;
    default: break;
  }
}

void TRVCustomButton::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SizeChanged();
}

void TRVCustomButton::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  PositionChanged();
}

void TRVCustomButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier) {
    Click();
    return;
  }
  // Keys not handled here go to the base class, which leaves them unaccepted so that the parent
  // can have them.
  QWidget::keyPressEvent(event);
}

bool TRVCustomButton::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(event)->shortcutId() == shortcutId_) {
    if (isEnabled() && focusPolicy() != Qt::NoFocus) {
      setFocus(Qt::ShortcutFocusReason);
      Click();
    }
    // The shortcut counts as handled even when the button refuses it.
    return true;
  }
  return QWidget::event(event);
}

// Works in two passes with the same flags: the first returns the bounding rectangle and paints
// nothing, the second paints into the rectangle it is given and returns it unchanged.
QRect TRVCustomButton::DrawCaption(QPainter& painter, const QString& text, int flags, const QRect& rect,
                                   bool showPrefix, bool enabled, bool measure) const {
  flags |= showPrefix ? Qt::TextShowMnemonic : 0;
  painter.setFont(font());
  if (measure) {
    // An empty caption still has a line's height.
    const QString measured = (text.isEmpty() || (showPrefix && text == "&")) ? text + ' ' : text;
    return painter.boundingRect(rect, flags, measured);
  }
  if (!enabled) {
    // The light copy one pixel down and right goes first, so the dark text lies over it and looks
    // engraved.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(rect.translated(1, 1), flags, text);
    painter.setPen(palette().color(QPalette::Dark));
  } else {
    painter.setPen(palette().color(QPalette::ButtonText));
  }
  painter.drawText(rect, flags, text);
  return rect;
}

QImage GrayGlyph(const QImage& bitmap) {
  QImage out = bitmap.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      // A pixel of (90, 120, 150) has g = 120 and becomes 220 in all three channels. At g = 155
      // the sum reaches 255, where the fixed value takes over. Alpha is kept.
      const int g = (qRed(row[x]) + qGreen(row[x]) + qBlue(row[x])) / 3;
      const int v = g < 156 ? g + 100 : 255;
      row[x] = qRgba(v, v, v, qAlpha(row[x]));
    }
  }
  return out;
}

namespace {

// Drawn transparently: a glyph without alpha sees through its bottom-left pixel's colour.
QImage TransparentGlyph(const QImage& glyph) {
  if (glyph.isNull() || glyph.hasAlphaChannel()) return glyph;
  // The alpha byte is masked off so that colours alone are compared. Pixels of that colour inside
  // the picture turn transparent as well, not just the border.
  const QRgb key = glyph.pixel(0, glyph.height() - 1) & 0xFFFFFF;
  QImage a = glyph.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < a.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(a.scanLine(y));
    for (int x = 0; x < a.width(); ++x)
      if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
  }
  return a;
}

}  // namespace

TRVRoundButton::TRVRoundButton(QWidget* parent) : TRVCustomButton(parent) {}

// The setters of this class call Redraw directly, so the repaint mask does not hold them back,
// though the lock does.
void TRVRoundButton::SetGlyph(const QImage& glyph) {
  glyph_ = glyph;
  Redraw();
}

void TRVRoundButton::SetLayout(TRVGlyphLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Redraw();
}

void TRVRoundButton::SetWordWrap(bool wrap) {
  if (wrap == wordWrap_) return;
  wordWrap_ = wrap;
  Redraw();
}

void TRVRoundButton::SetSpacing(uint8_t spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  Redraw();
}

void TRVRoundButton::SetThickButton(bool thick) {
  if (thick == thick_) return;
  thick_ = thick;
  Redraw();
}

void TRVRoundButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  p.fillRect(rect(), palette().color(backgroundRole()));
  // Outline colours are 0x00BBGGRR 733800 and BDC7CE.
  p.setPen(isEnabled() ? QColor(0x00, 0x38, 0x73) : QColor(0xCE, 0xC7, 0xBD));
  p.setBrush(Qt::NoBrush);
  // An outline reaches one pixel past its width, so w - 1 puts the right edge on the last column.
  p.drawRoundedRect(QRectF(0, 0, w - 1, h - 1), 4, 4);
  if (thick_) p.drawRoundedRect(QRectF(1, 1, w - 3, h - 3), 4, 4);

  int flags = Qt::AlignLeft | Qt::AlignTop;
  if (wordWrap_) flags |= Qt::TextWordWrap;
  QImage glyph = TransparentGlyph(glyph_);
  // Greying must follow the keying: it returns an image with an alpha channel, which
  // TransparentGlyph would pass through with its background still opaque.
  if (!glyph.isNull() && !isEnabled()) glyph = GrayGlyph(glyph);
  QRect text = rect();
  // The gap is part of the glyph's size, so without a glyph the caption is centred alone.
  const int gw = glyph.isNull() ? 0 : glyph.width() + spacing_;
  const int gh = glyph.isNull() ? 0 : glyph.height() + spacing_;
  if (!glyph.isNull()) {
    switch (layout_) {
      case TRVGlyphLayout::loGlyphLeft: text.setLeft(text.left() + gw); break;
      case TRVGlyphLayout::loGlyphRight:
        // The rectangle starts gw left of the button and keeps a width of w - gw, which makes the
        // centring below leave room on the right.
        text.setLeft(text.left() - gw);
        text.setRight(text.right() - 2 * gw);
        flags = (flags & ~Qt::AlignLeft) | Qt::AlignRight;
        break;
      case TRVGlyphLayout::loGlyphTop: text.setTop(text.top() + gh); break;
      case TRVGlyphLayout::loGlyphBottom: text.setTop(text.top() - gh); break;
    }
  }
  QRect measured = DrawCaption(p, Caption(), flags, text, true, isEnabled(), true);
  measured.moveTopLeft(text.topLeft());
  // Centres glyph and caption as one block. With w = 100, a 16 pixel glyph, spacing 4 and a 40
  // pixel caption, glyph left puts the text at 20 to 59, shifts it by (100 - 60) / 2 = 20 to 40 to
  // 79, and the glyph lands at 20.
  measured.translate((w - (measured.right() + 1)) / 2, (h - (measured.bottom() + 1)) / 2);
  // Dragging off the held button clears the hover bit and lifts the face again.
  const int pressed = ((State() & kStateHover) && (State() & kStatePressed)) ? 1 : 0;
  measured.translate(pressed, pressed);
  if (!glyph.isNull()) {
    QPoint at;
    // The axis taken from the caption already holds the pressed shift; the other axis has to add
    // it.
    switch (layout_) {
      case TRVGlyphLayout::loGlyphLeft:
        at = {measured.left() - glyph.width() - spacing_, (h - glyph.height()) / 2 + pressed};
        break;
      case TRVGlyphLayout::loGlyphRight: at = {measured.right() + 1 + spacing_, (h - glyph.height()) / 2 + pressed}; break;
      case TRVGlyphLayout::loGlyphTop:
        at = {(w - glyph.width()) / 2 + pressed, measured.top() - glyph.height() - spacing_};
        break;
      case TRVGlyphLayout::loGlyphBottom:
        at = {(w - glyph.width()) / 2 + pressed, measured.bottom() + 1 + spacing_};
        break;
    }
    p.drawImage(at, glyph);
  }
  if (hasFocus()) {
    QPen dotted(palette().color(QPalette::ButtonText), 0, Qt::DotLine);
    p.setPen(dotted);
    p.setBrush(Qt::NoBrush);
    // Leaves three pixels free on each side: at w = 75 the line runs from 3 to 71.
    p.drawRect(3, 3, w - 7, h - 7);
  }
  DrawCaption(p, Caption(), flags, measured, true, isEnabled(), false);
}

}  // namespace tuvo::editor
