/*
 * Draws the editor's built-in icons with vector calls, so no image files are needed.
 * DrawBuiltInPicture checks the index and renders the picture once for each of three sizes. Each
 * rendering scales a painter to a 16 x 16 grid and hands it to Draw, which picks the shapes for
 * that index. The shapes are the small helpers of Pen, laid over each other in call order, so a
 * later one covers an earlier one. The helpers share the painter's pen and brush, and each sets
 * what it needs before it draws.
 */
#include "editor/action_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace tuvo {

// Stops the build when one of these numbers changes. The names between them count on from the one
// before, so adding or removing a name can move its neighbours.
static_assert(iiScript == 35 && iiLineOk == 43 && iiLineError == 44 && iiSound == 63 && kBuiltInImageCount == 66,
              "fixed picture positions moved");

namespace {

const QColor kInk(40, 40, 48);
const QColor kPaper(250, 250, 246);
const QColor kBlue(52, 101, 164);
const QColor kGreen(78, 154, 6);
const QColor kRed(204, 0, 0);
const QColor kYellow(237, 212, 0);
const QColor kOrange(245, 121, 0);
const QColor kPurple(117, 80, 123);
const QColor kGrey(136, 138, 133);

// Every picture is drawn on a 16 x 16 grid and scaled to the pixmap's size.
class Pen {
 public:
  // Only a reference is kept, so the painter must outlive this object.
  explicit Pen(QPainter& p) : p_(p) {}

  // A sheet with its upper right corner cut off; the two lines then draw the folded corner over
  // the cut.
  void Page(QColor fill = kPaper) {
    QPolygonF poly({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}});
    Shape(poly, fill);
    Line(10, 1, 10, 4, kInk);
    Line(10, 4, 13, 4, kInk);
  }
  void Folder(QColor fill = kYellow) {
    Shape(QPolygonF({{1, 4}, {6, 4}, {7, 5}, {15, 5}, {15, 14}, {1, 14}}), fill);
  }
  // dx and dy move the whole disk, which lets iiSaveAll draw two of them, one partly behind the
  // other.
  void Disk(QColor fill = kBlue, qreal dx = 0, qreal dy = 0) {
    Rect(2 + dx, 2 + dy, 12, 12, fill);
    Rect(5 + dx, 2 + dy, 6, 4, kPaper);
    Rect(4 + dx, 9 + dy, 8, 5, kPaper);
  }
  // The point is at (x2, y2). The line l runs back from there to the tail, and the two strokes of
  // the head are copies of it, cut to length 4 and turned 35 degrees to either side. They start at
  // the tip whatever way the arrow points.
  void Arrow(qreal x1, qreal y1, qreal x2, qreal y2, QColor c) {
    p_.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
    p_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    const QLineF l(QPointF(x2, y2), QPointF(x1, y1));
    QLineF a = l;
    a.setLength(4);
    a.setAngle(l.angle() + 35);
    QLineF b = l;
    b.setLength(4);
    b.setAngle(l.angle() - 35);
    p_.drawLine(a);
    p_.drawLine(b);
  }
  void Triangle(QColor c, bool right = true) {
    Shape(right ? QPolygonF({{4, 2}, {14, 8}, {4, 14}}) : QPolygonF({{12, 2}, {2, 8}, {12, 14}}), c);
  }
  // x and y are the upper left corner and s the side, so the defaults cross from (3, 3) to (13,
  // 13).
  void Cross(QColor c, qreal x = 3, qreal y = 3, qreal s = 10) {
    p_.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
    p_.drawLine(QPointF(x, y), QPointF(x + s, y + s));
    p_.drawLine(QPointF(x + s, y), QPointF(x, y + s));
  }
  void Tick(QColor c) {
    p_.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p_.drawPolyline(QPolygonF({{2, 9}, {6, 13}, {14, 3}}));
  }
  // Ten points 36 degrees apart, in turn on the full radius and on 0.45 of it, give five tips. As
  // y grows downwards, starting at -90 degrees puts the first tip on top: with the defaults at
  // (12, 0.5).
  void Star(QColor c, qreal cx = 12, qreal cy = 4, qreal r = 3.5) {
    QPolygonF poly;
    for (int i = 0; i < 10; ++i) {
      const qreal rr = (i % 2) ? r * 0.45 : r;
      const qreal a = (i * 36 - 90) * 3.14159265 / 180;
      poly << QPointF(cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    Shape(poly, c);
  }
  void Film(QColor fill = kGrey) {
    Rect(1, 3, 14, 10, fill);
    // Five holes in each row, at x = 2, 5, 8, 11 and 14. Rect takes 1 off the size, so a hole of
    // 1.5 is painted 0.5 wide.
    for (int x = 2; x < 15; x += 3) {
      Rect(x, 4, 1.5, 1.5, kPaper, false);
      Rect(x, 10.5, 1.5, 1.5, kPaper, false);
    }
    Rect(4, 6, 8, 4, kPaper);
  }
  void Note(QColor c) {
    // The heads are filled without an outline; the stems and the beam need the pen set again
    // below.
    p_.setPen(Qt::NoPen);
    p_.setBrush(c);
    p_.drawEllipse(QRectF(3, 10, 4, 3.5));
    p_.drawEllipse(QRectF(9, 9, 4, 3.5));
    p_.setPen(QPen(c, 1.4));
    p_.drawLine(QPointF(6.6, 11.5), QPointF(6.6, 3));
    p_.drawLine(QPointF(12.6, 10.5), QPointF(12.6, 2));
    p_.drawLine(QPointF(6.6, 3), QPointF(12.6, 2));
  }
  // Sixteen points 22.5 degrees apart, in turn on r and on 0.7 of it, make eight teeth.
  void Gear(QColor c, qreal cx = 8, qreal cy = 8, qreal r = 6) {
    QPolygonF poly;
    for (int i = 0; i < 16; ++i) {
      const qreal rr = (i % 2) ? r * 0.7 : r;
      const qreal a = i * 22.5 * 3.14159265 / 180;
      poly << QPointF(cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    Shape(poly, c);
    // Only the brush is changed: the hole keeps the ink outline that Shape left in the painter.
    // With r = 6 its radius is 1.8.
    p_.setBrush(kPaper);
    p_.drawEllipse(QPointF(cx, cy), r * 0.3, r * 0.3);
  }
  void Globe(QColor c) {
    p_.setPen(QPen(kInk, 1));
    p_.setBrush(c);
    p_.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p_.setBrush(Qt::NoBrush);
    p_.drawEllipse(QRectF(5, 1.5, 6, 13));
    p_.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
  }
  // The letter is centred on the whole grid, whatever was drawn before it. The size is in grid
  // units and loses any fraction; the painter's scale enlarges it, so 11 becomes 22 in a 32-pixel
  // picture.
  void Letter(const QString& s, QColor c, qreal size = 11) {
    QFont f;
    f.setPixelSize(static_cast<int>(size));
    f.setBold(true);
    p_.setFont(f);
    p_.setPen(c);
    p_.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, s);
  }
  // The coloured half is the original and the paper one its mirror image. Horizontal puts them
  // left and right of an upright dashed axis, otherwise they stand above and below a level one.
  void Mirror(bool horizontal, QColor c) {
    if (horizontal) {
      Shape(QPolygonF({{1, 8}, {6, 3}, {6, 13}}), c);
      Shape(QPolygonF({{15, 8}, {10, 3}, {10, 13}}), kPaper);
      p_.setPen(QPen(kInk, 1, Qt::DashLine));
      p_.drawLine(QPointF(8, 1), QPointF(8, 15));
    } else {
      Shape(QPolygonF({{8, 1}, {3, 6}, {13, 6}}), c);
      Shape(QPolygonF({{8, 15}, {3, 10}, {13, 10}}), kPaper);
      p_.setPen(QPen(kInk, 1, Qt::DashLine));
      p_.drawLine(QPointF(1, 8), QPointF(15, 8));
    }
  }
  // The half-unit inset keeps the one-unit outline inside the given box: Rect(2, 2, 12, 12) runs
  // its line from 2.5 to 13.5, and the ink covers exactly 2 to 14. The inset stays when there is
  // no outline.
  void Rect(qreal x, qreal y, qreal w, qreal h, QColor fill, bool outline = true) {
    p_.setPen(outline ? QPen(kInk, 1) : QPen(Qt::NoPen));
    p_.setBrush(fill);
    p_.drawRect(QRectF(x + 0.5, y + 0.5, w - 1, h - 1));
  }
  // The polygon closes itself, so the first point need not be repeated. Mitred joins keep the
  // corners sharp.
  void Shape(const QPolygonF& poly, QColor fill) {
    p_.setPen(QPen(kInk, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p_.setBrush(fill);
    p_.drawPolygon(poly);
  }
  void Line(qreal x1, qreal y1, qreal x2, qreal y2, QColor c, qreal w = 1) {
    p_.setPen(QPen(c, w));
    p_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
  }
  // Each line ends at x = 11 and lies 2.5 below the one before: Lines(5, 6, 4) draws at y = 6,
  // 8.5, 11 and 13.5.
  void Lines(qreal x, qreal y, int n, QColor c) {
    for (int i = 0; i < n; ++i) Line(x, y + 2.5 * i, 11, y + 2.5 * i, c);
  }
  void Badge(QColor c) {  // a small round mark at the lower right
    p_.setPen(QPen(kInk, 1));
    p_.setBrush(c);
    p_.drawEllipse(QRectF(9, 9, 6.5, 6.5));
  }
  // For shapes without a helper; the caller sets pen and brush itself, since the last helper's are
  // still in the painter.
  QPainter& P() { return p_; }

 private:
  QPainter& p_;
};

// An index without a case draws nothing, which leaves the picture transparent.
void Draw(Pen& d, int index) {
  switch (index) {
    case iiNew: d.Page(); d.Star(kYellow); break;
    case iiWizard:
      d.Line(3, 14, 11, 6, kPurple, 2.2);
      d.Star(kYellow, 11.5, 4.5, 4);
      break;
    case iiOpen: d.Folder(); d.Arrow(8, 12, 8, 6, kGreen); break;
    case iiClose: d.Page(); d.Cross(kRed, 7, 8, 6); break;
    case iiImport: d.Page(); d.Arrow(1, 9, 9, 9, kGreen); break;
    case iiSave: d.Disk(); break;
    case iiSaveAs: d.Disk(); d.Line(8, 14, 15, 7, kOrange, 2); break;
    case iiSaveAll: d.Disk(kBlue, -1, -1); d.Disk(kBlue, 1.5, 1.5); break;
    case iiSaveOld: d.Disk(kGrey); d.Letter("2", kInk, 8); break;
    case iiExit:
      d.Rect(2, 2, 8, 12, kGrey);
      d.Arrow(7, 8, 15, 8, kRed);
      break;
    // The braces are needed: without them the later case labels would jump past the initialisation
    // of path.
    case iiUndo: {
      QPainterPath path(QPointF(13, 13));
      path.cubicTo(QPointF(14, 4), QPointF(6, 3), QPointF(4, 7));
      d.P().setPen(QPen(kBlue, 1.8));
      // An open path is filled as if it were closed, so a brush would turn the curve into a solid
      // shape.
      d.P().setBrush(Qt::NoBrush);
      d.P().drawPath(path);
      d.Shape(QPolygonF({{1, 4}, {6, 9}, {1, 10}}), kBlue);
      break;
    }
    case iiAddFrames: d.Film(); d.Badge(kGreen); d.Letter("+", kPaper, 9); break;
    case iiAddURL: d.Globe(QColor(114, 159, 207)); d.Badge(kGreen); break;
    case iiModifyAction: d.Film(); d.Gear(kOrange, 12, 12, 3.8); break;
    case iiResizeCanvas:
      d.Rect(1, 1, 10, 10, kPaper);
      d.Arrow(7, 7, 15, 15, kBlue);
      break;
    case iiCut:
      d.P().setPen(QPen(kInk, 1.4));
      d.P().setBrush(Qt::NoBrush);
      d.P().drawEllipse(QRectF(2, 10, 4, 4));
      d.P().drawEllipse(QRectF(10, 10, 4, 4));
      d.Line(5.5, 10.5, 12, 1, kGrey, 1.6);
      d.Line(10.5, 10.5, 4, 1, kGrey, 1.6);
      break;
    case iiCopy:
      d.Rect(1, 1, 9, 10, kPaper);
      // Drawn second, so the front sheet hides the corner of the one behind it.
      d.Rect(6, 5, 9, 10, kPaper);
      break;
    case iiPaste:
      d.Rect(2, 2, 11, 13, kOrange);
      d.Rect(5, 1, 5, 3, kGrey);
      d.Rect(6, 6, 9, 9, kPaper);
      break;
    case iiDelete: d.Cross(kRed); break;
    case iiGlobalSetting: d.Gear(kGrey); break;
    case iiMoveLeft: d.Triangle(kBlue, false); break;
    case iiMoveRight: d.Triangle(kBlue, true); break;
    case iiProperties: d.Page(); d.Lines(5, 6, 4, kInk); break;
    case iiPreview: d.Triangle(kGreen); break;
    case iiPreviewSCR:
      d.Rect(1, 2, 14, 10, QColor(32, 74, 135));
      d.Line(5, 14, 11, 14, kInk, 2);
      d.Star(kYellow, 8, 7, 3.5);
      break;
    case iiClosePreview: d.Rect(3, 3, 10, 10, kRed); break;
    case iiBuild:
      d.Rect(2, 9, 12, 6, kGrey);
      d.Line(4, 8, 12, 1, QColor(143, 89, 2), 2.5);
      d.Rect(9, 1, 6, 4, kInk);
      break;
    case iiImportExecutable: d.Rect(1, 3, 14, 11, kGrey); d.Rect(1, 3, 14, 3, kBlue); d.Arrow(8, 13, 8, 7, kGreen); break;
    case iiSortByName: d.Letter("A", kBlue, 8); d.Arrow(13, 2, 13, 14, kInk); break;
    case iiSortByTools: d.Gear(kGrey, 6, 6, 4.5); d.Arrow(13, 2, 13, 14, kInk); break;
    case iiFlipHorizontal: d.Mirror(true, kBlue); break;
    case iiFlipVertical: d.Mirror(false, kBlue); break;
    // The same shapes as the two flips above; orange instead of blue tells the frame commands
    // apart.
    case iiFlipFrameHorizontal: d.Mirror(true, kOrange); break;
    case iiFlipFrameVertical: d.Mirror(false, kOrange); break;
    case iiAddAnimation: d.Film(kPurple); d.Badge(kGreen); d.Letter("+", kPaper, 9); break;
    case iiScript: d.Page(QColor(255, 250, 220)); d.Letter("S", kPurple, 9); break;
    case iiDeleteEvent: d.Film(kPurple); d.Cross(kRed, 8, 8, 6); break;
    case iiModifyEvent: d.Film(kPurple); d.Line(8, 15, 15, 8, kOrange, 2); break;
    case iiCopyEvent: d.Film(kPurple); d.Rect(8, 8, 7, 7, kPaper); break;
    case iiAddSound: d.Note(kBlue); d.Badge(kGreen); break;
    case iiRemoveSound: d.Note(kBlue); d.Cross(kRed, 9, 9, 5.5); break;
    case iiHelp:
      d.P().setPen(QPen(kInk, 1));
      d.P().setBrush(kBlue);
      d.P().drawEllipse(QRectF(1.5, 1.5, 13, 13));
      d.Letter("?", kPaper, 11);
      break;
    case iiUpdateHelp: d.Globe(kBlue); d.Arrow(12, 2, 12, 10, kGreen); break;
    case iiLineOk: d.Tick(kGreen); break;
    case iiLineError: d.Cross(kRed); break;
    case iiWelcome: d.Star(kYellow, 8, 8, 7); break;
    case iiWeb: d.Globe(QColor(114, 159, 207)); break;
    case iiAbout:
      d.P().setPen(QPen(kInk, 1));
      d.P().setBrush(kBlue);
      d.P().drawEllipse(QRectF(1.5, 1.5, 13, 13));
      d.Letter("i", kPaper, 11);
      break;
    case iiLanguage: d.Globe(kGreen); break;
    case iiFolder: d.Folder(); break;
    case iiFile: d.Page(); break;
    case iiPlay: d.Triangle(kGreen); break;
    case iiStop: d.Rect(3, 3, 10, 10, kInk); break;
    case iiVariable: d.Letter("x", kBlue, 13); break;
    case iiMenu: d.Rect(2, 2, 12, 12, kPaper); d.Lines(4, 5, 3, kInk); break;
    case iiForm: d.Rect(1, 2, 14, 12, kPaper); d.Rect(1, 2, 14, 3, kBlue); d.Rect(9, 10, 4, 2, kGrey); break;
    case iiPlaylist: d.Lines(2, 3, 4, kInk); d.Triangle(kGreen); break;
    case iiCursor: d.Shape(QPolygonF({{3, 1}, {3, 13}, {6, 10}, {9, 15}, {11, 14}, {8, 9}, {12, 9}}), kPaper); break;
    case iiPicture: d.Rect(1, 2, 14, 12, QColor(114, 159, 207)); d.Shape(QPolygonF({{2, 13}, {7, 7}, {10, 10}, {12, 8}, {14, 13}}), kGreen); break;
    case iiText: d.Letter("T", kInk, 13); break;
    case iiOption: d.Rect(2, 2, 12, 12, kPaper); d.Tick(kGreen); break;
    case iiBreakpoint:
      d.P().setPen(QPen(kInk, 1));
      d.P().setBrush(kRed);
      d.P().drawEllipse(QRectF(3, 3, 10, 10));
      break;
    case iiFrame: d.Film(); break;
    case iiSound: d.Note(kBlue); break;
    case iiMusic: d.Note(kPurple); break;
    case iiEvent: d.Film(kPurple); break;
    default: break;
  }
}

QPixmap Render(int index, int size) {
  QPixmap pm(size, size);
  // A new pixmap's contents are undefined, so it has to be cleared before anything is drawn on it.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Dividing by 16.0 keeps the fraction: 24 pixels give a scale of 1.5, where whole-number
  // division would give 1.
  p.scale(size / 16.0, size / 16.0);
  Pen pen(p);
  Draw(pen, index);
  return pm;
}

}  // namespace

QIcon DrawBuiltInPicture(int index) {
  if (index < 0 || index >= kBuiltInImageCount) return QIcon();
  QIcon icon;
  // Each size is drawn afresh from the shapes instead of being stretched from another, so the
  // edges stay clean.
  for (int size : {16, 24, 32}) icon.addPixmap(Render(index, size));
  return icon;
}

}  // namespace tuvo
