/*
 * Turns a stream of form records into a live Qt window and keeps records and widgets in step.
 * Loading fills Objects and applies the form record to the window; the other widgets are built on
 * the first show, each stored in controls_ under the index of its record. User input travels from
 * a widget's handler into the record and then through DoObjectEvent to OnScript, while script
 * changes go through SetProperty into the record and from there to the widget. Any script may free
 * the form, so code that goes on after one holds a weak copy of alive_ and tests it before
 * touching a member.
 */
#include "player/forms/custom_form.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cctype>
#include <cstdlib>

#include "platform/shell.h"
#include "player/forms/img_btn.h"
#include "util/file_helpers.h"
#include "util/temporary_file.h"

namespace tuvo {

namespace {

// Record text is 8-bit: each byte becomes the character of the same number and From8 turns it
// back, so byte 0xE9 survives the round trip. Characters above 0xFF, which a user can type into a
// widget, have no byte and are lost in From8.
QString Text8(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string From8(const QString& s) { return s.toLatin1().toStdString(); }

// The cast to unsigned char is needed because toupper is undefined for negative values, and a byte
// such as 0xE9 is -23 where char is signed.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Red sits in the low byte and blue in the third, the reverse of Qt's order: 0xFF0000 gives
// QColor(0, 0, 255), pure blue. ColorToRGB goes first so that the shifts work on plain channel
// values.
QColor ToQColor(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// A negative Height is a size in pixels and wins over Size, so Height -16 with Size 12 gives 16
// pixels. Without a negative Height, a positive Size counts in points; with neither, Qt's default
// size stays.
QFont ToQFont(const TMyFont& f) {
  QFont font(Text8(f.Name));
  if (f.Height < 0)
    font.setPixelSize(-f.Height);
  else if (f.Size > 0)
    font.setPointSize(f.Size);
  font.setBold(f.Bold);
  font.setItalic(f.Italic);
  font.setUnderline(f.Underline);
  font.setStrikeOut(f.StrikeOut);
  return font;
}

// The colour goes into three palette roles because widgets draw their text with different ones:
// labels use WindowText, edit fields Text, buttons ButtonText. Setting all three lets one function
// serve each kind of control.
void ApplyFont(QWidget* w, const TMyFont& f) {
  w->setFont(ToQFont(f));
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, ToQColor(f.Color));
  p.setColor(QPalette::Text, ToQColor(f.Color));
  p.setColor(QPalette::ButtonText, ToQColor(f.Color));
  w->setPalette(p);
}

// Gives a null image both for a record without data and for bytes Qt cannot decode, so callers
// that need pixels test isNull first.
QImage DecodePicture(const TMyFormBackground& pic) {
  QImage image;
  if (pic.HasData()) image.loadFromData(pic.Data.data(), static_cast<int>(pic.Data.size()));
  return image;
}

QPixmap PixmapOf(const TMyFormBackground& pic) { return QPixmap::fromImage(DecodePicture(pic)); }

// The class library's cursor numbers.
Qt::CursorShape CursorShapeOf(int16_t n) {
  // Zero and any number without a case end as the arrow. ApplyCursor treats 0 apart and never
  // passes it on to here.
  switch (n) {
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -6: return Qt::SizeBDiagCursor;
    case -7: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    case -11: return Qt::WaitCursor;
    case -12: return Qt::DragMoveCursor;
    case -18: return Qt::ForbiddenCursor;
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case -21: return Qt::PointingHandCursor;
    case -22: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

// Scripts run from form events right now; a form freed meanwhile may still have one
// of its widgets' handlers on the stack.
int scriptsFromForms = 0;

// An address without a scheme counts as local, since a bare path parses that way.
bool IsLocalTarget(const QUrl& url) { return url.isLocalFile() || url.scheme().isEmpty(); }

// Runs a handler on a left click (press and release inside the widget).
class ClickFilter : public QObject {
 public:
  // The widget is the filter's parent and so deletes it; the stored handler lives exactly as long
  // as the widget it watches.
  ClickFilter(QObject* parent, std::function<void()> onClick) : QObject(parent), onClick_(std::move(onClick)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* me = static_cast<QMouseEvent*>(event);
      auto* w = qobject_cast<QWidget*>(watched);
      // The widget that took the press also gets the release, even when the pointer has left it,
      // so the rectangle test is what cancels a click dragged outside.
      if (me->button() == Qt::LeftButton && w && w->rect().contains(me->position().toPoint())) onClick_();
    }
    // False lets the widget handle the event as usual, so watching for clicks takes nothing away
    // from it, such as placing the caret in a memo.
    return false;
  }

 private:
  std::function<void()> onClick_;
};

void OnClick(QWidget* w, std::function<void()> handler) { w->installEventFilter(new ClickFilter(w, std::move(handler))); }

class BevelWidget : public QWidget {
 public:
  BevelWidget(QWidget* parent, uint8_t shape, uint8_t style) : QWidget(parent), shape_(shape), style_(style) {
    // Mouse events pass through the bevel to whatever lies below, so a decorative frame laid over
    // other controls does not block them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void Set(uint8_t shape, uint8_t style) {
    shape_ = shape;
    style_ = style;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
    // The first colour is for the top and left edges, the second for the bottom and right.
    // Swapping light and dark is all that separates a lowered bevel from a raised one.
    const QColor first = style_ == bsLowered ? dark : light, second = style_ == bsLowered ? light : dark;
    const int w = width() - 1, h = height() - 1;
    // Each line is a pair, one pixel in each colour, the second a row below the first. The bottom
    // line therefore starts at h - 1: in a widget 20 high h is 19, and the pair fills rows 18 and
    // 19, the last two. The vertical lines follow the same scheme.
    auto hline = [&](int y, const QColor& a, const QColor& b) {
      p.setPen(a);
      p.drawLine(0, y, w, y);
      p.setPen(b);
      p.drawLine(0, y + 1, w, y + 1);
    };
    auto vline = [&](int x, const QColor& a, const QColor& b) {
      p.setPen(a);
      p.drawLine(x, 0, x, h);
      p.setPen(b);
      p.drawLine(x + 1, 0, x + 1, h);
    };
    switch (shape_) {
      case bsBox:
        p.setPen(first);
        p.drawLine(0, 0, w, 0);
        p.drawLine(0, 0, 0, h);
        p.setPen(second);
        p.drawLine(w, 0, w, h);
        p.drawLine(0, h, w, h);
        break;
      // Two rectangles shifted by one pixel make an etched frame. drawRect with a pen covers one
      // pixel more than its width, so in a widget 100 wide, where w is 99, the first spans columns
      // 0 to 98 and the second 1 to 99.
      case bsFrame:
        p.setPen(first);
        p.drawRect(0, 0, w - 1, h - 1);
        p.setPen(second);
        p.drawRect(1, 1, w - 1, h - 1);
        break;
      case bsTopLine: hline(0, first, second); break;
      case bsBottomLine: hline(h - 1, first, second); break;
      case bsLeftLine: vline(0, first, second); break;
      case bsRightLine: vline(w - 1, first, second); break;
      default: break;  // a spacer draws nothing at run time
    }
  }

 private:
  uint8_t shape_, style_;
};

}  // namespace

// ---- helpers ----

TVariant BooleanValue(bool b) { return std::string(b ? "True" : "False"); }

// Accepts digits with an optional leading minus; an empty text, a lone "-", "+5" and " 5" are not
// numbers. SetProperty uses this to tell an item's index from its text.
bool IsNumber(const std::string& S) {
  size_t i = !S.empty() && S[0] == '-' ? 1 : 0;
  if (i >= S.size()) return false;
  for (; i < S.size(); ++i)
    if (S[i] < '0' || S[i] > '9') return false;
  return true;
}

// Quotes an item that is empty or holds a comma, a quote, a space or a control character, and
// doubles the quotes inside. The items a, b c and an empty one give a,"b c","". Quoting the empty
// item also keeps a list of one empty item apart from an empty list, which gives an empty text.
std::string MakeCommaText(const TStrings& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    const std::string& s = items[i];
    bool quote = s.empty();
    for (char c : s) quote = quote || c == ',' || c == '"' || static_cast<unsigned char>(c) <= ' ';
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    out += '"';
  }
  return out;
}

platform::Point FormPlacement(uint8_t position, int w, int h, const platform::Rect& screen,
                              const platform::Rect& work, platform::Point current) {
  if (position < fpoAboveTaskbarLeft || position > fpoBottomRightScreen) return current;
  // The nine docked positions form a grid of three rows and three columns. The sixth one has
  // offset 5: row 5 / 3 = 1 puts it at the top, column 5 % 3 = 2 at the right, so a window 300
  // wide on a screen ending at 1920 gets x = 1620 and y = 0.
  const int row = (position - fpoAboveTaskbarLeft) / 3, column = (position - fpoAboveTaskbarLeft) % 3;
  platform::Point p = current;
  if (row == 0)
    p.y = work.bottom - h;
  else if (row == 1)
    p.y = 0;
  else
    p.y = screen.bottom - h;
  if (column == 0)
    p.x = 0;
  else if (column == 1)
    p.x = (screen.Width() - w) / 2;
  else
    p.x = screen.right - w;
  return p;
}

// Joins name=value pairs with & in record order, leaving out objects not marked for submit. Names
// and values are encoded byte by byte, so City with New York gives City=New%20York, and an & or =
// inside a value cannot be taken for a separator.
std::string BuildSubmitQuery(const TMyObjectList& objects) {
  std::string query;
  for (const auto& o : objects) {
    if (!o->IncludeOnSubmit) continue;
    if (!query.empty()) query += '&';
    const std::string value = VarToText(o->GetValue());
    query += QUrl::toPercentEncoding(QByteArray::fromStdString(o->Name)).toStdString();
    query += '=';
    query += QUrl::toPercentEncoding(QByteArray::fromStdString(value)).toStdString();
  }
  return query;
}

// An empty result means that there is nothing to open, and Submit then does nothing. Only http,
// https and mailto in any letter case give a target; SMTP, an address without a colon and any
// other scheme do not.
std::string SubmitTarget(const std::string& actionURL, const std::string& query) {
  if (Upper(actionURL) == "SMTP") return {};
  const size_t colon = actionURL.find(':');
  if (colon == std::string::npos) return {};
  const std::string scheme = Upper(actionURL.substr(0, colon));
  if (scheme != "HTTP" && scheme != "HTTPS" && scheme != "MAILTO") return {};
  return actionURL + "?" + query;
}

// ---- the window's widgets ----

namespace {

class FormWidget : public QWidget {
 public:
  explicit FormWidget(TfmCustomForm* form) : QWidget(nullptr, Qt::Window), form_(form) {
    // The form owns the window through window_, so closing must only hide it; deletion on close
    // would leave the form with a dangling pointer and make a second show impossible.
    setAttribute(Qt::WA_DeleteOnClose, false);
  }
  void Detach() { form_ = nullptr; }

 protected:
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Skipping them keeps the show script from running again each time.
    if (form_ && !e->spontaneous()) form_->FormShow();
  }
  void closeEvent(QCloseEvent* e) override {
    QWidget::closeEvent(e);
    // The form is told last, because its close script or OnClosed may free it; nothing of the form
    // is used after the call.
    if (form_) form_->FormClose();
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (form_ && form_->OnPopupMenu && form_->FormObject && form_->FormObject->Showpopup) {
      // A copy: the menu's item may free the form.
      auto popup = form_->OnPopupMenu;
      popup();
      e->accept();
      return;
    }
    QWidget::contextMenuEvent(e);
  }

 private:
  TfmCustomForm* form_;
};

class BackgroundWidget : public QLabel {
 public:
  BackgroundWidget(QWidget* parent, TfmCustomForm* form) : QLabel(parent), form_(form) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  void Detach() { form_ = nullptr; }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    QLabel::mousePressEvent(e);
    if (form_ && e->button() == Qt::LeftButton)
      form_->BackgroundMouseDown(e->position().toPoint().x(), e->position().toPoint().y());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    QLabel::mouseMoveEvent(e);
    if (form_ && (e->buttons() & Qt::LeftButton))
      form_->BackgroundMouseMove(e->globalPosition().toPoint().x(), e->globalPosition().toPoint().y());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QLabel::mouseReleaseEvent(e);
    if (form_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) form_->BackgroundClick();
  }

 private:
  TfmCustomForm* form_;
};

// Flood fill of the area of (x, y)'s colour.
void FloodFill(QImage& img, int x, int y, QRgb with) {
  if (!img.rect().contains(x, y)) return;
  const QRgb from = img.pixel(x, y);
  // Without this exit the loop would never end: filled pixels would still have the searched colour
  // and be queued again and again.
  if (from == with) return;
  // A list of pending points takes the place of recursion, so a large area cannot exhaust the call
  // stack. A point may be queued several times or lie outside the image; both are sorted out when
  // it is taken off.
  std::vector<QPoint> todo{{x, y}};
  while (!todo.empty()) {
    const QPoint p = todo.back();
    todo.pop_back();
    if (!img.rect().contains(p) || img.pixel(p) != from) continue;
    img.setPixel(p, with);
    todo.push_back({p.x() + 1, p.y()});
    todo.push_back({p.x() - 1, p.y()});
    todo.push_back({p.x(), p.y() + 1});
    todo.push_back({p.x(), p.y() - 1});
  }
}

}  // namespace

TfmCustomForm::TfmCustomForm() {
  auto* w = new FormWidget(this);
  window_.reset(w);
  // The background is the window's first child, so controls made later lie above it. The window
  // deletes it, and background_ is only a reference.
  background_ = new BackgroundWidget(w, this);
  background_->setGeometry(0, 0, w->width(), w->height());
  // The default hands targets to the system; as a public hook it can be replaced, and Submit tests
  // it before the call.
  OpenTarget = [](const std::string& t) { return platform::ShellOpen(t); };
}

TfmCustomForm::~TfmCustomForm() {
  // This comes first so that each weak copy held by a running handler, timer or modal loop reads
  // as expired before any part of the form goes away.
  alive_.reset();
  // A script run from one of the window's own events may free the form: the widgets
  // go once that event is over, and hear nothing further meanwhile.
  static_cast<FormWidget*>(window_.get())->Detach();
  static_cast<BackgroundWidget*>(background_)->Detach();
  window_->hide();
  // Handlers connected to the children hold this form and its records, which are gone before a
  // postponed deletion; a blocked child can no longer reach them through a signal.
  for (QObject* child : window_->findChildren<QObject*>()) child->blockSignals(true);
  if (scriptsFromForms > 0)
    window_.release()->deleteLater();
  else
    window_.reset();
}

// Finds an object by its own name or by form and name, ignoring case: "main.ok" finds Ok on the
// form MAIN. The loop does not stop at a match, so of several objects with one name the last wins.
TMyObject* TfmCustomForm::FindObject(const std::string& name) const {
  const std::string wanted = Upper(name);
  TMyObject* found = nullptr;
  for (const auto& o : Objects) {
    const std::string n = Upper(o->Name);
    if (n == wanted || FormName + "." + n == wanted) found = o.get();
  }
  return found;
}

// Returns the size of the list for an object that is not in it, null included. Control and
// SetProperty pass that value on, and the bounds tests on controls_ turn it into "no control".
size_t TfmCustomForm::IndexOf(const TMyObject* o) const {
  for (size_t i = 0; i < Objects.size(); ++i)
    if (Objects[i].get() == o) return i;
  return Objects.size();
}

// The form record has no entry of its own in controls_ but stands for the window. For other
// objects the answer is null until the controls are created, and stays null for kinds that get
// none.
QWidget* TfmCustomForm::Control(const TMyObject* o) const {
  if (o && o->Kind() == okForm) return window_.get();
  const size_t i = IndexOf(o);
  return i < controls_.size() ? controls_[i].data() : nullptr;
}

void TfmCustomForm::ClearObjects() {
  // Widgets go before the records because their handlers hold plain pointers into Objects.
  // FormObject points into the same list, so it is cleared with it.
  for (auto& c : controls_) delete c.data();
  controls_.clear();
  Objects.clear();
  FormObject = nullptr;
  ControlsCreated = false;
}

TMyForm* TfmCustomForm::LoadFromStream(const std::vector<uint8_t>& records) {
  ClearObjects();
  TFormStreamContent content;
  std::string error;
  // A read error is held back until the content has been taken over. The caller still gets the
  // exception, but the form then already shows the records that were delivered before the error.
  try {
    ReadFormStream(records, content);
  } catch (const EReadError& e) {
    error = e.what();
  }
  Objects = std::move(content.Objects);
  FormObject = content.FormObject;
  // From here on controls_ has one slot for each record, all empty; CreateControl writes by index
  // and relies on that size.
  controls_.assign(Objects.size(), nullptr);
  if (FormObject) ApplyFormObject();
  if (!error.empty()) throw EReadError(error);
  return FormObject;
}

// Carries the form record over to the window. The order matters: the flags come first, then the
// size, then the position, which is computed from the size, and the balloon shape last, since it
// is drawn to the final size.
void TfmCustomForm::ApplyFormObject() {
  TMyForm& f = *FormObject;
  QWidget* w = window_.get();
  FormName = Upper(f.Name);
  OnShowScript = f.Script(ssOnShow);
  OnCloseScript = f.Script(ssOnClose);
  OnClickScript = f.Script(ssOnClick);
  ActionURL = f.ActionURL;
  Dragable = f.Dragable;
  w->setWindowTitle(Text8(f.GetCaption()));
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, ToQColor(f.Color));
  w->setPalette(pal);
  w->setAutoFillBackground(true);

  Qt::WindowFlags flags = Qt::Window;
  switch (f.BorderStyle) {
    case fbsDialog: flags = Qt::Dialog; break;
    case fbsSingle:
    case fbsSizeable: flags = Qt::Window; break;
    case fbsNone: flags = Qt::Window | Qt::FramelessWindowHint; break;
    case fbsToolWindow:
    case fbsSizeToolWin: flags = Qt::Tool; break;
    default: flags = Qt::Window | Qt::FramelessWindowHint; break;  // the balloon
  }
  if (f.BorderStyle != fbsNone && f.BorderStyle < fbsHint) {
    // CustomizeWindowHint turns off the title bar set Qt would choose by itself, so exactly the
    // buttons listed in BorderIcons appear, besides the title and the close button added here.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (f.BorderIcons & biSystemMenu) flags |= Qt::WindowSystemMenuHint;
    if (f.BorderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if (f.BorderIcons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
    if (f.BorderIcons & biHelp) flags |= Qt::WindowContextHelpButtonHint;
  }
  if (f.Borderless || f.FullScreen) flags |= Qt::FramelessWindowHint;
  if (f.AlwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
  w->setWindowFlags(flags);
  fullScreen_ = f.FullScreen;

  int height = f.Height;
  if (f.BorderStyle >= fbsHint) height += 8;  // room for the balloon's tail
  w->resize(std::max(f.Width, 1), std::max(height, 1));
  // A fixed size sets minimum and maximum to the same value. SetProperty later recognizes a form
  // that users cannot resize by that equality.
  if (f.BorderStyle == fbsSingle || f.BorderStyle == fbsDialog) w->setFixedSize(w->size());
  platform::Point at{f.Left, f.Top};
  // Each of the centred positions is treated as the centre of the screen: 1920 wide from 0 and a
  // window of 400 give x = 760. The other positions go to FormPlacement, which returns Left and
  // Top unchanged when the position is not a docked one.
  if (f.Position >= fpoScreenCenter && f.Position <= fpoOwnerFormCenter) {
    const platform::Rect s = platform::Desktop().ScreenRect();
    at = {s.left + (s.Width() - w->width()) / 2, s.top + (s.Height() - w->height()) / 2};
  } else {
    at = FormPlacement(f.Position, w->width(), w->height(), platform::Desktop().ScreenRect(),
                       platform::Desktop().WorkArea(), at);
  }
  w->move(at.x, at.y);
  background_->setGeometry(0, 0, w->width(), w->height());
  background_->lower();

  if (f.Background.HasData()) {
    backgroundImage_ = DecodePicture(f.Background);
    if (!backgroundImage_.isNull()) static_cast<QLabel*>(background_)->setPixmap(QPixmap::fromImage(backgroundImage_));
  }
  if (f.BorderStyle >= fbsHint) MakeBalloonShape();
}

// Draws a rounded box with a tail below it on white, uses the picture as background and cuts the
// window to its outline. Heights up to 8 leave no room for a box above the tail and are skipped.
void TfmCustomForm::MakeBalloonShape() {
  QWidget* w = window_.get();
  const int W = w->width(), H = w->height();
  if (W <= 0 || H <= 8) return;
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Qt::white);
  const QColor fill = ToQColor(clInfoBk);
  {
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(fill);
    // For a window of 160 by 108 the box ends at row 99 and t is 10. The tail is the triangle
    // between (10, 107), (10, 99) and (19, 99).
    p.drawRoundedRect(QRect(0, 0, W - 1, H - 9), 5, 5);
    const int t = W / 16;
    p.drawLine(t, H - 1, t, H - 9);
    p.drawLine(t, H - 1, t + 9, H - 9);
  }
  const int t = W / 16;
  // The start point must lie inside the tail: with the same numbers it is (14, 101), between the
  // upright edge at 10 and the slanted one near 17. Outside, the fill would spread over the white
  // surroundings and spoil the outline.
  FloodFill(img, t + 4, H - 7, fill.rgb());
  {
    QPainter p(&img);
    p.setPen(fill);
    // Paints over the piece of the box's border that separates it from the tail, so that both look
    // like one surface. It starts at t + 1 to leave the tail's black edge whole.
    p.drawLine(t + 1, H - 9, t + 9, H - 9);
  }
  backgroundImage_ = img;
  static_cast<QLabel*>(background_)->setPixmap(QPixmap::fromImage(img));
  w->setWindowFlag(Qt::FramelessWindowHint, true);
  // The top left pixel lies outside the rounded corner and so still has the surrounding white; its
  // colour is the one to cut away. The shifts pack it with red in the low byte, the reverse of
  // ToQColor.
  const QRgb key = img.pixel(0, 0);
  const QRegion region = CreateRegionFromBitmap(img, static_cast<TColor>(qRed(key) | (qGreen(key) << 8) | (qBlue(key) << 16)));
  if (!region.isEmpty()) w->setMask(region);
}

// Cuts the window again from the stored picture, for borderless forms and balloons only. Without a
// form record or a decoded picture it does nothing, and an empty region leaves the present mask in
// place.
void TfmCustomForm::ReapplyShape() {
  if (!FormObject || backgroundImage_.isNull()) return;
  if (!FormObject->Borderless && FormObject->BorderStyle < fbsHint) return;
  const QRgb key = backgroundImage_.pixel(0, 0);
  const QRegion region =
      CreateRegionFromBitmap(backgroundImage_, static_cast<TColor>(qRed(key) | (qGreen(key) << 8) | (qBlue(key) << 16)));
  if (!region.isEmpty()) window_->setMask(region);
}

// Mode 0 shows the window, 1 shows it modally and returns once it is closed, 2 also brings it to
// the front; higher modes are ignored. The widgets are built on the first call, so scripts can
// change the records before that without any widget existing.
void TfmCustomForm::ShowForm(uint8_t mode) {
  if (mode > 2) return;
  QWidget* w = window_.get();
  // A balloon is cut by the colour of its corner pixel, a borderless form by the transparent
  // colour from its record.
  if (FormObject && (FormObject->Borderless || FormObject->BorderStyle >= fbsHint) && !backgroundImage_.isNull()) {
    const QRegion region =
        CreateRegionFromBitmap(backgroundImage_, FormObject->BorderStyle >= fbsHint
                                                     ? [&] {
                                                         const QRgb k = backgroundImage_.pixel(0, 0);
                                                         return static_cast<TColor>(qRed(k) | (qGreen(k) << 8) |
                                                                                    (qBlue(k) << 16));
                                                       }()
                                                     : FormObject->Background.TransparentColor);
    if (!region.isEmpty()) w->setMask(region);
  }
  if (!ControlsCreated) CreateControls();
  if (fullScreen_) w->setWindowState(Qt::WindowMaximized);
  if (mode == 1) {
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    std::weak_ptr<int> alive = alive_;
    // A nested loop until the window closes; scripts, timers and other forms go on.
    while (!alive.expired() && window_->isVisible() && !(EndModal && EndModal())) {
      QEventLoop loop;
      // The timer ends each inner loop after 50 ms, so the conditions above are looked at about 20
      // times a second even when no event arrives.
      QTimer::singleShot(50, &loop, &QEventLoop::quit);
      loop.exec();
    }
    if (!alive.expired()) w->setWindowModality(Qt::NonModal);
    return;
  }
  w->show();
  if (mode == 2) BringToFront();
}

bool TfmCustomForm::IsVisible() const { return window_ && window_->isVisible(); }
void TfmCustomForm::Close() { window_->close(); }
void TfmCustomForm::PostClose() {
  // The window closes from the event loop and not inside the caller's own call. It may be deleted
  // before that, which the guarded pointer notices; the form itself is not captured.
  QPointer<QWidget> w = window_.get();
  QTimer::singleShot(0, w, [w] {
    if (w) w->close();
  });
}
void TfmCustomForm::BringToFront() {
  window_->raise();
  window_->activateWindow();
}

void TfmCustomForm::SetStayOnTop(bool onTop) {
  const bool visible = window_->isVisible();
  window_->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  // Qt hides a window whose flags change, so one that was visible has to be shown again; a hidden
  // one stays hidden.
  if (visible) window_->show();
}

void TfmCustomForm::FormShow() { DoObjectEvent(OnShowScript, window_.get(), FormName); }

void TfmCustomForm::FormClose() {
  std::weak_ptr<int> alive = alive_;
  DoObjectEvent(OnCloseScript, window_.get(), FormName);
  // The close script may have freed the form, and OnClosed is one of its members, hence the test
  // before reading it.
  if (!alive.expired() && OnClosed) OnClosed(this);
}

// The form's click script runs on the press; BackgroundClickScript runs on the release. The press
// position is stored after the script, and only if the form still exists.
void TfmCustomForm::BackgroundMouseDown(int x, int y) {
  std::weak_ptr<int> alive = alive_;
  DoObjectEvent(OnClickScript, background_, FormName);
  if (alive.expired()) return;
  dragX_ = x;
  dragY_ = y;
}

void TfmCustomForm::BackgroundMouseMove(int gx, int gy) {
  // Pressed at (10, 5) with the pointer now at (300, 200) on the screen, the window goes to (290,
  // 195), so the pressed spot stays under the pointer.
  if (Dragable) window_->move(gx - dragX_, gy - dragY_);
}

void TfmCustomForm::BackgroundClick() {
  // Here -1 means that no script is set. The object name is empty, unlike the press, which passes
  // the form's name.
  if (BackgroundClickScript != -1) DoObjectEvent(BackgroundClickScript, background_, std::string());
}

void TfmCustomForm::DoObjectEvent(int32_t id, void* sender, const std::string& objectName) {
  if (!OnScript) return;
  // The count covers all forms and goes up before the script starts, so a destructor run from
  // within it postpones the window's deletion. It must drop again on each way out, which is why
  // the exception path lowers it too.
  ++scriptsFromForms;
  try {
    // A copy: the script may free this form.
    auto handler = OnScript;
    // The names are copied as well, since objectName often refers to a record that is freed with
    // the form. After the handler only the global count is touched, no member.
    const std::string form = FormName, object = objectName;
    handler(id, sender, form, object);
  } catch (...) {
    --scriptsFromForms;
    throw;
  }
  --scriptsFromForms;
}

void TfmCustomForm::DoClick(TMyObject& o, TScriptSlot slot) {
  DoObjectEvent(o.Script(slot), Control(&o), o.Name);
}

// A submit or reset button does its built-in work first, then its click script runs. That work
// calls out of the form, so the object is used again only if the form still exists.
void TfmCustomForm::ButtonClick(TMyButtonBase& o) {
  std::weak_ptr<int> alive = alive_;
  if (o.Mode == bmSubmitForm)
    Submit();
  else if (o.Mode == bmResetForm)
    Reset();
  if (!alive.expired()) DoClick(o, ssOnClick);
}

void TfmCustomForm::Submit() {
  const std::string target = SubmitTarget(ActionURL, BuildSubmitQuery(Objects));
  if (!target.empty() && OpenTarget) OpenTarget(target);
}

void TfmCustomForm::Reset() {
  // Each record goes back to its initial value and is then pushed into its widget. SyncControl
  // accepts objects without a widget, so this also works before the first show.
  for (size_t i = 0; i < Objects.size(); ++i) {
    Objects[i]->ResetValue();
    SyncControl(i);
  }
}

void TfmCustomForm::CreateControls() {
  for (size_t i = 0; i < Objects.size(); ++i)
    if (Objects[i]->Kind() != okForm) CreateControl(i);
  ControlsCreated = true;
}

void TfmCustomForm::ApplyCursor(QWidget* c, int16_t cursor) {
  if (cursor == 0)
    c->unsetCursor();
  else
    c->setCursor(CursorShapeOf(cursor));
}

// Builds the widget for one record, replacing an earlier one, and connects its events. The
// handlers keep a plain pointer to the record; that holds because ClearObjects deletes the widgets
// before the records.
void TfmCustomForm::CreateControl(size_t i) {
  TMyObject& o = *Objects[i];
  delete controls_[i].data();
  controls_[i] = nullptr;
  QWidget* parent = window_.get();
  QWidget* c = nullptr;
  TMyObject* op = &o;
  switch (o.Kind()) {
    case okLabel: {
      auto* l = new QLabel(parent);
      OnClick(l, [this, op] { DoClick(*op, ssOnClick); });
      c = l;
      break;
    }
    case okImage: {
      auto& img = static_cast<TMyImage&>(o);
      auto* l = new QLabel(parent);
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      if (img.Image.IsGif()) {
        // The movie reads its frames from the buffer while it plays, so the buffer must stay open
        // as long as the label exists. Both are children of the label and are deleted with it.
        auto* bytes = new QBuffer(l);
        bytes->setData(reinterpret_cast<const char*>(img.Image.Data.data()), static_cast<qsizetype>(img.Image.Data.size()));
        bytes->open(QIODevice::ReadOnly);
        auto* movie = new QMovie(bytes, QByteArray(), l);
        l->setMovie(movie);
        movie->start();
      } else {
        l->setPixmap(PixmapOf(img.Image));
      }
      OnClick(l, [this, op] { DoClick(*op, ssOnClick); });
      c = l;
      break;
    }
    case okEdit: {
      auto* e = new QLineEdit(parent);
      QObject::connect(e, &QLineEdit::textChanged, e, [this, op](const QString& t) {
        // The record takes the new text before the script runs, so a script that reads the
        // object's value sees what was just typed.
        op->Text = From8(t);
        DoClick(*op, ssOnChange);
      });
      c = e;
      break;
    }
    case okButton: {
      auto* b = new QPushButton(parent);
      QObject::connect(b, &QPushButton::clicked, b, [this, op] { ButtonClick(static_cast<TMyButtonBase&>(*op)); });
      c = b;
      break;
    }
    case okComboBox: {
      auto* cb = new QComboBox(parent);
      // Index changes only update the record; the click script hangs on activated, which Qt sends
      // for a choice by the user, after the index change. The script therefore finds the new
      // ItemIndex.
      QObject::connect(cb, &QComboBox::currentIndexChanged, cb, [op, cb](int index) {
        auto& combo = static_cast<TMyComboBox&>(*op);
        combo.ItemIndex = index;
        combo.Text = From8(cb->currentText());
      });
      QObject::connect(cb, &QComboBox::editTextChanged, cb,
                       [op](const QString& t) { static_cast<TMyComboBox&>(*op).Text = From8(t); });
      QObject::connect(cb, &QComboBox::activated, cb, [this, op](int) { DoClick(*op, ssOnClick); });
      c = cb;
      break;
    }
    case okRadioGroup: {
      auto* g = new QGroupBox(parent);
      // Only the layout is made here; SyncControl adds the radio buttons, as it must rebuild them
      // whenever the items change.
      new QVBoxLayout(g);
      c = g;
      break;
    }
    case okListBox: {
      auto* lb = new QListWidget(parent);
      QObject::connect(lb, &QListWidget::currentRowChanged, lb,
                       [op](int row) { static_cast<TMyListBox&>(*op).ItemIndex = row; });
      QObject::connect(lb, &QListWidget::itemClicked, lb, [this, op](QListWidgetItem*) { DoClick(*op, ssOnClick); });
      c = lb;
      break;
    }
    case okCheckBox: {
      auto* cb = new QCheckBox(parent);
      // The clicked signal comes from the user only, so setting Checked from a script does not
      // start the click script.
      QObject::connect(cb, &QCheckBox::clicked, cb, [this, op](bool checked) {
        static_cast<TMyCheckBox&>(*op).Checked = checked;
        op->CurrentValue = op->GetValue();
        DoClick(*op, ssOnClick);
      });
      c = cb;
      break;
    }
    case okMemo: {
      auto* m = new QPlainTextEdit(parent);
      QObject::connect(m, &QPlainTextEdit::textChanged, m, [this, op, m] {
        auto& memo = static_cast<TMyMemo&>(*op);
        const std::string text = From8(m->toPlainText());
        // Equal text means the record already holds it, as when SyncControl has just filled the
        // widget from the record; the change script is then not run.
        if (VarToText(memo.GetValue()) == text) return;
        memo.SetValue(text);
        DoClick(*op, ssOnChange);
      });
      // Mouse events of a scrolling text field arrive at its viewport, so a filter on the memo
      // itself would not see the clicks.
      OnClick(m->viewport(), [this, op] { DoClick(*op, ssOnClick); });
      c = m;
      break;
    }
    case okHTML: {
      auto& page = static_cast<TMyHTML&>(o);
      auto* b = new QTextBrowser(parent);
      // The browser must not follow links by itself: the click script decides first, and
      // NavigateWeb keeps web addresses out of the browser.
      b->setOpenLinks(false);
      page.CanGoBack = page.CanGoForward = false;
      QObject::connect(b, &QTextBrowser::backwardAvailable, b,
                       [op](bool on) { static_cast<TMyHTML&>(*op).CanGoBack = on; });
      QObject::connect(b, &QTextBrowser::forwardAvailable, b,
                       [op](bool on) { static_cast<TMyHTML&>(*op).CanGoForward = on; });
      QObject::connect(b, &QTextBrowser::anchorClicked, b, [this, op](const QUrl& url) {
        auto& web = static_cast<TMyHTML&>(*op);
        web.LastLink = From8(url.toString());
        // The script may free the form and with it the page record, so alive is tested before
        // LastLink is read.
        std::weak_ptr<int> alive = alive_;
        if (web.Script(ssOnClick) != -1) {
          DoClick(web, ssOnClick);
          // A click script empties the link to keep the page.
          if (alive.expired() || web.LastLink.empty()) return;
        }
        NavigateWeb(web, web.LastLink);
      });
      c = b;
      break;
    }
    case okFlash: {
      // No Flash player exists here: the object stays without control, silently.
      auto& flash = static_cast<TMyFlash&>(o);
      flash.FlashFile.OnDownload = OnFlashDownload;
      flash.FlashFile.StartScript = flash.Script(ssOnDownloadStart);
      flash.FlashFile.DataScript = flash.Script(ssOnDownloadData);
      flash.FlashFile.EndScript = flash.Script(ssOnDownloadEnd);
      flash.FlashFile.ErrorScript = flash.Script(ssOnDownloadError);
      return;
    }
    case okBevel: {
      auto& bevel = static_cast<TMyBevel&>(o);
      c = new BevelWidget(parent, bevel.Shape, bevel.Style);
      break;
    }
    case okBitBtn: {
      auto& btn = static_cast<TMyBitBtn&>(o);
      auto* ib = new TImgBtn(parent);
      ib->SetPic(PixmapOf(btn.IdleBitmap));
      ib->SetPicUp(PixmapOf(btn.HoverBitmap));
      ib->SetPicDown(PixmapOf(btn.ClickBitmap));
      ib->OnClick = [this, op] { ButtonClick(static_cast<TMyButtonBase&>(*op)); };
      ib->OnChange = [this, op] { DoClick(*op, ssOnChange); };
      c = ib;
      break;
    }
    default: return;
  }
  // The slot is filled before SyncControl runs, since that looks the widget up by index and casts
  // it according to the record's kind.
  controls_[i] = c;
  c->setObjectName(Text8(o.Name));
  c->setGeometry(o.Left, o.Top, std::max(o.Width, 0), std::max(o.Height, 0));
  ApplyCursor(c, o.Cursor);
  c->setEnabled(o.Enabled);
  {
    // The control takes the record's state before its events are heard.
    const QSignalBlocker quiet(c);
    SyncControl(i);
  }
  c->setVisible(o.Visible);
  // Content is chosen in a fixed order: text set by a script, then an address, then a page stored
  // in the record. This comes after the general set-up because NavigateWeb finds the browser
  // through controls_.
  if (o.Kind() == okHTML) {
    auto& page = static_cast<TMyHTML&>(o);
    if (!page.HTMLText.empty()) {
      // A script gave the page its text before the form was first shown.
      static_cast<QTextBrowser*>(c)->setHtml(Text8(page.HTMLText));
    } else if (page.HTML.IsAddress()) {
      if (!page.HTML.URL.empty()) NavigateWeb(page, page.HTML.URL);
    } else if (!page.HTML.Lines.empty()) {
      // Each page in a folder of its own: two pages of one name never meet.
      std::string pattern;
      try {
        pattern = TTemporaryFile::PrivateFolder() + "page-XXXXXX";
      } catch (const std::exception&) {
        pattern.clear();  // no folder of our own: the page stays blank
      }
      // mkdtemp replaces the six X's in place, so afterwards pattern is the name of the new
      // folder. If it fails, nothing is extracted and the page stays blank.
      if (!pattern.empty() && ::mkdtemp(pattern.data())) {
        auto& folders = TemporaryFiles().Folders;
        folders.push_back(pattern);
        const std::string path = page.HTML.Extract(pattern + "/");
        NavigateWeb(page, path);
      }
    }
  }
}

// Pushes an object's record into its control.
void TfmCustomForm::SyncControl(size_t i) {
  TMyObject& o = *Objects[i];
  QWidget* c = i < controls_.size() ? controls_[i].data() : nullptr;
  // The form record has an empty slot in controls_, so its title must be set before the test for a
  // missing widget returns.
  if (o.Kind() == okForm) {
    window_->setWindowTitle(Text8(o.GetCaption()));
    return;
  }
  if (!c) return;
  // Signals are blocked because refilling a widget would write back into the record: with
  // ItemIndex 2, clear() would report row -1 and the choice would be lost. Edit and memo stay
  // audible, so text changed through the record reaches their change handlers, unless the caller
  // blocks them as CreateControl does.
  const QSignalBlocker quiet(o.Kind() == okEdit || o.Kind() == okMemo ? nullptr : c);
  switch (o.Kind()) {
    case okLabel: {
      auto& l = static_cast<TMyLabel&>(o);
      auto* w = static_cast<QLabel*>(c);
      w->setText(Text8(l.Text));
      w->setWordWrap(l.WordWrap);
      ApplyFont(w, l.Font);
      w->setAutoFillBackground(!l.Transparent);
      if (!l.Transparent) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, ToQColor(l.Color));
        w->setPalette(p);
      }
      // Measured last, since the text, the word wrap and the font all decide the size.
      if (l.AutoSize) w->adjustSize();
      break;
    }
    case okEdit: {
      auto& e = static_cast<TMyEdit&>(o);
      auto* w = static_cast<QLineEdit*>(c);
      // Setting the same text again would move the caret, so an unchanged text is left alone.
      if (w->text() != Text8(e.Text)) w->setText(Text8(e.Text));
      w->setEchoMode(e.PasswordField ? QLineEdit::Password : QLineEdit::Normal);
      ApplyFont(w, e.Font);
      break;
    }
    case okButton: {
      auto* w = static_cast<QPushButton*>(c);
      w->setText(Text8(o.Text));
      ApplyFont(w, o.Font);
      break;
    }
    case okComboBox: {
      auto& cb = static_cast<TMyComboBox&>(o);
      auto* w = static_cast<QComboBox*>(c);
      w->clear();
      QStringList items;
      for (const auto& s : cb.Items) items << Text8(s);
      w->addItems(items);
      w->setEditable(cb.Mode == ddmnormal);
      ApplyFont(w, cb.Font);
      // An index beyond the items selects nothing. The free text is set after this, because
      // choosing an index puts that item's text into the edit field.
      w->setCurrentIndex(cb.ItemIndex < w->count() ? cb.ItemIndex : -1);
      if (cb.Mode == ddmnormal) w->setEditText(Text8(cb.Text));
      break;
    }
    case okRadioGroup: {
      auto& rg = static_cast<TMyRadioGroup&>(o);
      auto* g = static_cast<QGroupBox*>(c);
      g->setTitle(Text8(rg.Text));
      ApplyFont(g, rg.Font);
      QPalette p = g->palette();
      p.setColor(QPalette::Window, ToQColor(rg.Color));
      g->setPalette(p);
      g->setAutoFillBackground(true);
      // The buttons are thrown away and built anew from Items; findChildren returns a list of its
      // own, so deleting while walking through it is fine. Buttons of one parent exclude each
      // other without further set-up.
      for (QRadioButton* b : g->findChildren<QRadioButton*>()) delete b;
      for (size_t k = 0; k < rg.Items.size(); ++k) {
        auto* b = new QRadioButton(Text8(rg.Items[k]), g);
        b->setChecked(static_cast<int32_t>(k) == rg.ItemIndex);
        g->layout()->addWidget(b);
        TMyObject* op = &o;
        QObject::connect(b, &QRadioButton::clicked, b, [this, op, k] {
          static_cast<TMyRadioGroup&>(*op).ItemIndex = static_cast<int32_t>(k);
          DoClick(*op, ssOnClick);
        });
      }
      break;
    }
    case okListBox: {
      auto& lb = static_cast<TMyListBox&>(o);
      auto* w = static_cast<QListWidget*>(c);
      w->clear();
      for (const auto& s : lb.Items) w->addItem(Text8(s));
      ApplyFont(w, lb.Font);
      w->setCurrentRow(lb.ItemIndex);
      break;
    }
    case okCheckBox: {
      auto& cb = static_cast<TMyCheckBox&>(o);
      auto* w = static_cast<QCheckBox*>(c);
      w->setText(Text8(cb.Text));
      w->setChecked(cb.Checked);
      ApplyFont(w, cb.Font);
      break;
    }
    case okMemo: {
      auto& m = static_cast<TMyMemo&>(o);
      auto* w = static_cast<QPlainTextEdit*>(c);
      const QString text = Text8(VarToText(m.GetValue()));
      // setPlainText resets the caret and the undo history, so it is called only for a text that
      // differs.
      if (w->toPlainText() != text) w->setPlainText(text);
      ApplyFont(w, m.Font);
      break;
    }
    case okBevel: {
      auto& b = static_cast<TMyBevel&>(o);
      static_cast<BevelWidget*>(c)->Set(b.Shape, b.Style);
      break;
    }
    default: break;
  }
}

// Opens a target in the page's browser if it is a local file, or with the user's own program if it
// is a web or mail address. Without a browser widget nothing happens.
void TfmCustomForm::NavigateWeb(TMyHTML& page, const std::string& target) {
  const size_t i = IndexOf(&page);
  auto* b = qobject_cast<QTextBrowser*>(Control(&page));
  if (!b) return;
  QUrl url(Text8(target));
  if (url.isRelative()) {
    // Links of a page lead on from where it is; a path given by a script is a file.
    const QUrl here = b->source();
    // On a page /tmp/p/index.html the link b.html becomes /tmp/p/b.html. An absolute path, or any
    // path while no local page is shown, is taken as a file name as it stands.
    url = here.isLocalFile() && !QDir::isAbsolutePath(Text8(target)) ? here.resolved(url)
                                                                      : QUrl::fromLocalFile(Text8(target));
  }
  if (!IsLocalTarget(url)) {
    // The browser shows local pages only: web and mail addresses go to the user's own.
    const QString scheme = url.scheme().toLower();
    // Other schemes are dropped silently, so a link in a page cannot start whatever program is
    // registered for an unusual one.
    if (scheme == "http" || scheme == "https" || scheme == "mailto") platform::ShellOpen(From8(url.toString()));
    return;
  }
  // A missing file or a folder leaves the present page in place, and no completion event follows.
  if (!QFileInfo(url.toLocalFile()).isFile()) return;
  b->setSource(url);
  QPointer<QTextBrowser> guard(b);
  std::weak_ptr<int> alive = alive_;
  // The completion script runs from the event loop, after the caller has finished. By then the
  // form may be freed or the browser replaced, so both are tested first; the index is checked
  // again in WebDocumentComplete.
  QTimer::singleShot(0, b, [this, guard, alive, i] {
    if (!alive.expired() && guard) WebDocumentComplete(i);
  });
}

void TfmCustomForm::WebDocumentComplete(size_t i) {
  if (i >= Objects.size() || Objects[i]->Kind() != okHTML) return;
  auto& page = static_cast<TMyHTML&>(*Objects[i]);
  // The page's title becomes the object's caption before the script runs, so the script can read
  // it.
  if (auto* b = qobject_cast<QTextBrowser*>(Control(&page))) page.SetCaption(From8(b->documentTitle()));
  DoObjectEvent(page.Script(ssOnComplete), Control(&page), page.Name);
}

bool TfmCustomForm::SetObjectProperty(const std::string& objectName, uint8_t code, const TVariant& value) {
  TMyObject* o = FindObject(objectName);
  if (!o) return false;
  // A failure inside, such as a movie file that cannot be read, becomes the same false as an
  // unknown object name.
  try {
    return SetProperty(*o, code, value);
  } catch (const std::exception&) {
    return false;
  }
}

// Writes the record first and then the widget, so a change made before the first show is kept and
// taken up by CreateControl. False means a refused value, or code 3 or 7 on a kind that has
// neither file nor address; an unknown code changes nothing and returns true.
bool TfmCustomForm::SetProperty(TMyObject& o, uint8_t code, const TVariant& value) {
  const std::string text = VarToText(value);
  const int32_t number = TextToIntSafe(text);
  const size_t i = IndexOf(&o);
  const bool isForm = o.Kind() == okForm;
  QWidget* c = Control(&o);
  TStrings* items = o.ItemList();
  auto* web = o.Kind() == okHTML ? static_cast<TMyHTML*>(&o) : nullptr;
  auto* flash = o.Kind() == okFlash ? static_cast<TMyFlash*>(&o) : nullptr;
  auto resizeForm = [&] {
    const QSize size(std::max(o.Width, 1), std::max(o.Height, 1));
    // A fixed window ignores resize() because its minimum and maximum are equal, so the fixed size
    // itself has to be replaced. The background follows the window, and a balloon is drawn again
    // for the new outline.
    if (window_->minimumSize() == window_->maximumSize())
      window_->setFixedSize(size);
    else
      window_->resize(size);
    background_->setGeometry(0, 0, window_->width(), window_->height());
    if (FormObject && FormObject->BorderStyle >= fbsHint) MakeBalloonShape();
  };
  switch (code) {
    case 0:
      o.SetCaption(text);
      SyncControl(i);
      break;
    case 1:
      o.Cursor = static_cast<int16_t>(number);
      if (c) ApplyCursor(c, o.Cursor);
      break;
    case 2:
      // Only 1 enables, whereas code 9 shows an object for any positive number: 2 disables a
      // control but makes it visible.
      o.SetEnabled(number == 1);
      if (c) c->setEnabled(o.Enabled);
      break;
    case 3:
      if (flash) {
        flash->FlashFile.Mode = 1;
        flash->FlashFile.FileName = text;
        TMemoryStream movie;
        movie.LoadFromFile(text);
        flash->FlashFile.Movie = movie.TakeBytes();
        flash->FlashFile.Extract();
      } else if (web) {
        NavigateWeb(*web, text);
      } else {
        return false;
      }
      break;
    case 4:
    case 10:
      (code == 4 ? o.Height : o.Width) = number;
      if (isForm)
        resizeForm();
      else if (c)
        c->resize(std::max(o.Width, 0), std::max(o.Height, 0));
      break;
    case 5:
    case 6:
      (code == 5 ? o.Left : o.Top) = number;
      if (isForm)
        window_->move(o.Left, o.Top);
      else if (c)
        c->move(o.Left, o.Top);
      break;
    case 7:
      if (flash) {
        flash->FlashFile.Mode = 2;
        flash->FlashFile.URL = text;
        flash->FlashFile.OnDownload = OnFlashDownload;
        flash->FlashFile.Extract();
      } else if (web) {
        NavigateWeb(*web, text);
      } else if (isForm) {
        static_cast<TMyForm&>(o).ActionURL = text;
        ActionURL = text;
      } else {
        return false;
      }
      break;
    case 8:
      o.SetValue(value);
      SyncControl(i);
      break;
    case 9:
      // Hiding the form's window is not closing it: no close event is sent and the close script
      // does not run.
      o.Visible = number > 0;
      if (isForm) {
        // Showing the window shows its controls too.
        if (o.Visible)
          ShowForm(0);
        else
          window_->hide();
      } else if (c) {
        c->setVisible(o.Visible);
      }
      break;
    case 11: o.Tag = number; break;
    case 12:
      // A refused name leaves the old one in place. Empty names may repeat, and the form's own
      // name is not compared with those of the controls.
      if (!IsValidObjectName(text)) return false;
      // Names stay unique among the controls, as the reader holds them.
      for (const auto& other : Objects)
        if (other.get() != &o && other->Kind() != okForm && !isForm && !text.empty() &&
            Upper(other->Name) == Upper(text))
          return false;
      o.Name = text;
      if (c && !isForm) c->setObjectName(Text8(text));
      break;
    case 13:
      if (isForm) {
        static_cast<TMyForm&>(o).AlwaysOnTop = number != 0;
        SetStayOnTop(number != 0);
      }
      break;
    case 14:
      if (web) {
        if (auto* b = qobject_cast<QTextBrowser*>(c)) b->setHtml(Text8(text));
        // The text is kept even when no browser exists yet; CreateControl then shows it in
        // preference to the page from the record.
        web->HTMLText = text;
      }
      break;
    case 15:
    case 16:
    case 17:
    case 18:
      // Codes 15 to 18 replace, resize, extend and shorten the list; an object without items
      // ignores them.
      if (!items) break;
      if (code == 15) {
        *items = ParseCommaText(text);
      } else if (code == 16) {
        // A forged count must not allocate the machine away.
        const int32_t wanted = std::max(0, std::min(number, 1 << 20));
        items->resize(static_cast<size_t>(wanted));
      } else if (code == 17) {
        items->push_back(text);
      } else if (IsNumber(text)) {
        // A text that reads as a number is always an index from 0, so "2" removes the third item
        // and "-1" is refused, even if an item has that very text. Other texts remove the first
        // item that is equal, letter case included.
        if (number < 0 || number >= static_cast<int32_t>(items->size())) return false;
        items->erase(items->begin() + number);
      } else {
        auto it = std::find(items->begin(), items->end(), text);
        if (it == items->end()) return false;
        items->erase(it);
      }
      // With five items and ItemIndex 4, removing one leaves four, so the index no longer names an
      // item and becomes -1. An index still within the list keeps its number.
      if (auto* list = static_cast<TMyListObject*>(&o); list->ItemIndex >= static_cast<int32_t>(items->size()))
        list->ItemIndex = -1;
      SyncControl(i);
      break;
    case 19:
      // Called from a page's click script, this empties the link that the anchor handler looks at
      // afterwards, and so stops the navigation.
      if (web) web->LastLink.clear();
      break;
    case 20:
    case 21:
      if (o.Kind() == okImage) {
        // The number names a stored stream; without one the old picture stays.
        const std::vector<uint8_t>* bytes = StreamByNumber ? StreamByNumber(number) : nullptr;
        if (!bytes) return false;
        auto& img = static_cast<TMyImage&>(o);
        img.Image.Kind = code == 20 ? kPictureJpeg : kPictureGif;
        img.Image.Data = *bytes;
        // The label is built anew because a moving picture needs a buffer and a movie, a still one
        // only a pixmap. Before the first show the changed record is enough.
        if (ControlsCreated) CreateControl(i);
      }
      break;
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
      if (auto* b = qobject_cast<QTextBrowser*>(c); b && web) {
        if (code == 22 && web->CanGoBack) b->backward();
        if (code == 23 && web->CanGoForward) b->forward();
        if (code == 24) b->home();
        if (code == 26) b->reload();
      }
      break;
    default: break;
  }
  return true;
}

// An unknown object gives an empty text; a code that does not suit the object gives "True", which
// is set before the switch. Codes do not always mirror SetProperty: 14 writes a page's text but
// reads its last link, and 17 adds an item but reads whether the page can go back.
void TfmCustomForm::GetObjectProperty(const std::string& objectName, uint8_t code, TVariant& value) {
  value = std::string();
  TMyObject* found = FindObject(objectName);
  if (!found) return;
  TMyObject& o = *found;
  value = BooleanValue(true);
  const auto* web = o.Kind() == okHTML ? static_cast<const TMyHTML*>(&o) : nullptr;
  const auto* flash = o.Kind() == okFlash ? static_cast<const TMyFlash*>(&o) : nullptr;
  const bool isForm = o.Kind() == okForm;
  TStrings* items = o.ItemList();
  auto num = [](int32_t n) { return TVariant(std::to_string(n)); };
  switch (code) {
    case 0: value = o.GetCaption(); break;
    case 1: value = num(o.Cursor); break;
    case 2: value = std::string(o.Enabled ? "1" : "0"); break;
    case 3:
      // Code 3 answers only for content that comes from a file, code 7 only for content that comes
      // from an address.
      if (flash && !flash->FlashFile.IsAddress()) value = flash->FlashFile.FileName;
      if (web && !web->HTML.IsAddress()) value = web->HTML.FileName;
      break;
    case 4: value = num(o.Height); break;
    case 5: value = num(o.Left); break;
    case 6: value = num(o.Top); break;
    case 7:
      if (flash && flash->FlashFile.IsAddress()) value = flash->FlashFile.URL;
      if (web && web->HTML.IsAddress()) value = web->HTML.URL;
      if (isForm) value = ActionURL;
      break;
    case 8: value = o.GetValue(); break;
    case 9:
      // The window itself is asked, because a user can close it without the record's Visible
      // changing.
      value = isForm ? std::string(IsVisible() ? "1" : "0") : std::string(o.Visible ? "1" : "0");
      break;
    case 10: value = num(o.Width); break;
    case 11: value = num(o.Tag); break;
    case 12: value = o.Name; break;
    case 13: value = isForm ? BooleanValue(static_cast<TMyForm&>(o).AlwaysOnTop) : TVariant(int32_t{0}); break;
    case 14: value = web ? web->LastLink : std::string(); break;
    case 15: value = items ? MakeCommaText(*items) : std::string(); break;
    case 16: value = items ? TVariant(static_cast<int32_t>(items->size())) : TVariant(std::string()); break;
    case 17: value = std::string(web && web->CanGoBack ? "1" : "0"); break;
    case 18: value = std::string(web && web->CanGoForward ? "1" : "0"); break;
    case 19: value = std::string("0"); break;  // the browser loads local pages at once
    default: break;
  }
}

}  // namespace tuvo
