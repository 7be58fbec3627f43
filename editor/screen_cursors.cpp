/*
 * Draws the editor's tool cursors with QPainter and keeps them in one table keyed by cursor
 * number. Each drawing function paints on a transparent 32 by 32 pixmap and pairs it with a
 * hotspot, the pixel the mouse position refers to. InstallEditorCursors puts the drawings into the
 * table, so it has to run before ScreenCursor can hand them out; until then those numbers give the
 * arrow.
 */
#include "editor/screen_cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <map>

namespace tuvo {
namespace {

// Built on the first call and returned by reference, so SetScreenCursor writes to the same table
// the lookups read.
std::map<int, QCursor>& Installed() {
  static std::map<int, QCursor> cursors;
  return cursors;
}

// Black outlines on white, so the cursor shows on dark and light pictures alike.
void Outline(QPainter& p, const QPainterPath& path, const QColor& fill) {
  // The fill of the second pass covers the inner half of this white stroke. Outside the shape 1.5
  // - 0.6 = 0.9 pixel of white is left around the black line.
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(fill);
  p.drawPath(path);
}

QPixmap Canvas() {
  QPixmap pm(32, 32);
  // A new pixmap's content is undefined until it is filled.
  pm.fill(Qt::transparent);
  return pm;
}

// A pencil lying from the top right to its tip at the bottom left.
QCursor Pencil() {
  QPixmap pm = Canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath body;
  body.addPolygon(QPolygonF({{2, 29}, {5, 20}, {22, 3}, {28, 9}, {11, 26}, {2, 29}}));
  Outline(p, body, QColor(245, 200, 66));
  QPainterPath tip;
  tip.addPolygon(QPolygonF({{2, 29}, {5, 20}, {11, 26}, {2, 29}}));
  Outline(p, tip, QColor(240, 220, 180));
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(QPointF(19, 6), QPointF(25, 12));
  p.end();
  return QCursor(pm, 2, 29);
}

// A tipped paint bucket; the point of the falling drop is where it fills.
QCursor Fill() {
  QPixmap pm = Canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath bucket;
  bucket.addPolygon(QPolygonF({{9, 12}, {19, 4}, {29, 16}, {19, 24}, {9, 12}}));
  Outline(p, bucket, QColor(220, 220, 214));
  QPainterPath paint;
  paint.moveTo(9, 12);
  paint.cubicTo(4, 14, 3, 20, 3, 26);
  paint.cubicTo(3, 29, 6, 29, 6, 26);
  paint.cubicTo(6, 21, 8, 17, 12, 16);
  paint.closeSubpath();
  Outline(p, paint, QColor(52, 101, 164));
  p.setPen(QPen(Qt::black, 1.2));
  // Angles count in sixteenths of a degree, so 180 * 16 is half a turn: the upper half of the
  // circle, as the handle.
  p.drawArc(QRectF(15, 0, 10, 10), 0, 180 * 16);
  p.end();
  // The drop's lower curve bottoms out at about (4.5, 28.25), hence this hotspot.
  return QCursor(pm, 4, 28);
}

// An eye dropper with its tip at the bottom left.
QCursor GetColor() {
  QPixmap pm = Canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath tube;
  tube.addPolygon(QPolygonF({{2, 29}, {3, 25}, {15, 13}, {18, 16}, {6, 28}, {2, 29}}));
  Outline(p, tube, QColor(250, 250, 246));
  QPainterPath bulb;
  bulb.addEllipse(QPointF(23, 8), 6, 6);
  QPainterPath collar;
  collar.addPolygon(QPolygonF({{13, 12}, {19, 6}, {25, 12}, {19, 18}, {13, 12}}));
  // The collar goes first so that the bulb covers the part where they overlap.
  Outline(p, collar, QColor(85, 87, 83));
  Outline(p, bulb, QColor(204, 0, 0));
  p.end();
  return QCursor(pm, 2, 29);
}

}  // namespace

QCursor LoadCursorResource(const QString& name) {
  if (name == QLatin1String("FILL")) return Fill();
  if (name == QLatin1String("PENCIL")) return Pencil();
  if (name == QLatin1String("GETCOLOR")) return GetColor();
  return QCursor(Qt::ArrowCursor);
}

// Uses find, since operator[] would add an entry for an unknown number and HasScreenCursor would
// then report it as installed.
QCursor ScreenCursor(int index) {
  const auto it = Installed().find(index);
  return it == Installed().end() ? QCursor(Qt::ArrowCursor) : it->second;
}

bool HasScreenCursor(int index) { return Installed().count(index) != 0; }

void SetScreenCursor(int index, const QCursor& cursor) { Installed()[index] = cursor; }

void InstallEditorCursors() {
  SetScreenCursor(crFill, LoadCursorResource(QStringLiteral("FILL")));
  SetScreenCursor(crPencil, LoadCursorResource(QStringLiteral("PENCIL")));
  SetScreenCursor(crGetColor, LoadCursorResource(QStringLiteral("GETCOLOR")));
}

}  // namespace tuvo
