// A titled group of radio buttons read by item index, and a colour swatch that
// opens the colour dialog when pressed: the small controls of the frame and
// movement dialogs.
#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QStringList>
#include <functional>
#include <optional>

#include "util/colors.h"

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace tuvo {

class TItemRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TItemRadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent);

  // Replaces the buttons; none is chosen afterwards.
  void SetItems(const QStringList& items);
  int Count() const;
  QRadioButton* Button(int index) const;
  // -1: none chosen.
  int ItemIndex() const;
  void SetItemIndex(int index);

 signals:
  void ItemClicked(int index);

 private:
  QButtonGroup* group_ = nullptr;
  QGridLayout* grid_ = nullptr;
  int columns_ = 1;
};

// Shows one screen colour (0x00BBGGRR); a mouse press asks for another one.
class TColorSwatch : public QFrame {
  Q_OBJECT
 public:
  explicit TColorSwatch(TColor colour, QWidget* parent);
  TColor Colour() const { return colour_; }
  void SetColour(TColor colour);
  // The colour dialog; tests answer it. nullopt: cancelled.
  std::function<std::optional<TColor>(TColor current)> askColour;
  // Whether a press asks for a colour (some swatches only show one).
  bool pickOnPress = true;

 signals:
  void ColourChanged(TColor colour);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TColor colour_ = clBlack;
};

}  // namespace tuvo
