/*
 * Draws a clickable colour box and asks the user for a colour, either through the system dialog or
 * through a replacement function shared by the whole program.
 */
#include "editor/pixel_editor/colour_swatch.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

namespace tuvo {
namespace {

ColourChooser& Chooser() {
  static ColourChooser chooser;
  return chooser;
}

}  // namespace

TColourSwatch::TColourSwatch(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setMinimumSize(24, 18);
}

void TColourSwatch::SetColour(TColor colour) {
  colour_ = colour;
  update();
}

void TColourSwatch::SetHatched(bool hatched) {
  hatched_ = hatched;
  update();
}

void TColourSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A one pixel outline reaches one pixel past its rectangle, so a 32 by 24 widget needs one of 31
  // by 23.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  p.fillRect(r, Qt::white);
  p.setPen(Qt::black);
  p.setBrush(QBrush(ColorToQColor(colour_), hatched_ ? Qt::DiagCrossPattern : Qt::SolidPattern));
  p.drawRect(r);
}

void TColourSwatch::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the box cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

bool ChooseColour(TColor& colour, QWidget* parent) {
  if (Chooser()) return Chooser()(colour, parent);
  const QColor chosen = QColorDialog::getColor(ColorToQColor(colour), parent);
  if (!chosen.isValid()) return false;
  colour = QColorToColor(chosen);
  return true;
}

ColourChooser SetColourChooser(ColourChooser chooser) {
  // The moved-from function has no defined content until the next line assigns it. Returning the
  // old one lets the caller put it back later.
  ColourChooser old = std::move(Chooser());
  Chooser() = std::move(chooser);
  return old;
}

}  // namespace tuvo
