// Buttons the editor draws itself: every state change goes through its own virtual
// step and repaints only when the repaint mask names that change.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace tuvo::editor {

// Repaint mask bits: which change repaints.
enum TButtonChange : uint16_t {
  bcText = 1 << 0,
  bcBorder = 1 << 1,
  bcEnabled = 1 << 2,
  bcFocus = 1 << 3,
  bcMouseDown = 1 << 4,
  bcMouseEnter = 1 << 5,
  bcMouseLeave = 1 << 6,
  bcMouseMove = 1 << 7,
  bcMouseUp = 1 << 8,
  bcParentColor = 1 << 9,
  bcParentFont = 1 << 10,
  bcPosition = 1 << 11,
  bcSize = 1 << 12,
};
inline constexpr uint16_t kDefaultRepaintMask = 893;

// State bits.
inline constexpr uint8_t kStateHover = 1 << 1;
inline constexpr uint8_t kStatePressed = 1 << 2;
inline constexpr uint8_t kStateFocused = 1 << 3;

class TRVCustomButton : public QWidget {
 public:
  explicit TRVCustomButton(QWidget* parent = nullptr);

  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  uint8_t State() const { return state_; }
  uint16_t RepaintMask() const { return repaintMask_; }
  void SetRepaintMask(uint16_t mask) { repaintMask_ = mask; }
  bool Tracking() const { return tracking_; }
  // How often the button asked to be painted again.
  int RepaintRequests() const { return repaintRequests_; }

  std::function<void()> OnMouseEnter, OnMouseLeave, OnClick;

  virtual void Redraw();
  virtual void BorderChanged();
  virtual void EnabledChanged();
  virtual void FocusChanged(bool focused);
  virtual void MouseDownState();
  virtual void MouseEnterState();
  virtual void MouseLeaveState();
  virtual void MouseMoveState();
  virtual void MouseUpState();
  virtual void ParentColorChanged();
  virtual void ParentFontChanged();
  virtual void PositionChanged();
  virtual void SizeChanged();
  virtual void TextChanged();
  void LockRedraw() { locked_ = true; }
  void UnlockRedraw();
  // Gives the owning dialog the button's modal result, then OnClick.
  virtual void Click();

  // Caption drawing shared by the button kinds: Flags are Qt text flags; a disabled
  // caption is drawn embossed. With Measure the needed rectangle is returned.
  QRect DrawCaption(QPainter& painter, const QString& text, int flags, const QRect& rect, bool showPrefix,
                    bool enabled, bool measure) const;

 protected:
  void Changed(uint16_t bit);
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int modalResult_ = 0;
  QString caption_ = QStringLiteral("Button");
  uint8_t state_ = 1;
  bool tracking_ = false;
  bool locked_ = false;
  uint16_t repaintMask_ = kDefaultRepaintMask;
  int repaintRequests_ = 0;
  int shortcutId_ = 0;
};

enum class TRVGlyphLayout { loGlyphLeft, loGlyphRight, loGlyphTop, loGlyphBottom };

// The disabled look of a glyph: each grey value g = (R + G + B) / 3 becomes g + 100
// below 156, else 255.
QImage GrayGlyph(const QImage& bitmap);

class TRVRoundButton : public TRVCustomButton {
 public:
  explicit TRVRoundButton(QWidget* parent = nullptr);

  const QImage& Glyph() const { return glyph_; }
  void SetGlyph(const QImage& glyph);
  TRVGlyphLayout Layout() const { return layout_; }
  void SetLayout(TRVGlyphLayout layout);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap);
  uint8_t Spacing() const { return spacing_; }
  void SetSpacing(uint8_t spacing);
  bool ThickButton() const { return thick_; }
  void SetThickButton(bool thick);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage glyph_;
  TRVGlyphLayout layout_ = TRVGlyphLayout::loGlyphLeft;
  bool wordWrap_ = false;
  uint8_t spacing_ = 4;
  bool thick_ = false;
};

}  // namespace tuvo::editor
