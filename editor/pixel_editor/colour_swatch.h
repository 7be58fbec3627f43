// A colour swatch of the picture editors: a solid box of one screen colour, hatched
// when the colour stands for "transparent"; a click reports itself.
#pragma once

#include <QWidget>
#include <functional>

#include "util/colors.h"

namespace tuvo {

class TColourSwatch : public QWidget {
  Q_OBJECT
 public:
  explicit TColourSwatch(QWidget* parent = nullptr);
  void SetColour(TColor colour);
  TColor Colour() const { return colour_; }
  void SetHatched(bool hatched);
  bool Hatched() const { return hatched_; }
  QSize sizeHint() const override { return QSize(32, 24); }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TColor colour_ = clBlack;
  bool hatched_ = false;
};

// The system colour dialog: true with the chosen colour in colour. Tests put their own
// answer in place with SetColourChooser (an empty function restores the dialog).
using ColourChooser = std::function<bool(TColor& colour, QWidget* parent)>;
bool ChooseColour(TColor& colour, QWidget* parent);
ColourChooser SetColourChooser(ColourChooser chooser);

}  // namespace tuvo
