/*
 * Shows a balloon whose text is laid out from a small HTML subset as Qt labels. Show drives a
 * fixed order: RenderText parses the text and sizes the text panel, SetButtons puts a row beneath
 * it, the picture is drawn to fit both, and the window takes its size and shape from that picture.
 * Color is shared along the way: a BODY BGCOLOR rewrites it during rendering, and the button row
 * and the interior fill read it afterwards. With buttons Show blocks until the balloon closes;
 * without them it returns at once, and the timer or Hide takes the balloon down.
 */
#include "editor/widgets/balloon_hint.h"

#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cctype>

#include "editor/widgets/round_button.h"
#include "util/balloon_picture.h"
#include "util/file_helpers.h"

namespace tuvo::editor {
namespace {

// Large enough for any hint; a huge text is cut, never allocated whole.
constexpr int kMaxSide = 4096;

struct TButtonKind {
  uint16_t flag;
  const char* caption;
  int result;
  int width;
};
// SetButtons walks this table from the top, so table order, not bit order, decides the places from
// left to right: hbYes | hbOK puts OK first.
constexpr TButtonKind kButtonKinds[] = {
    {hbOK, "OK", 1, 42},          {hbCancel, "Cancel", 2, 42},        {hbYes, "Yes", 6, 42},
    {hbNo, "No", 7, 42},          {hbRetry, "Retry", 4, 42},          {hbAbort, "Abort", 3, 42},
    {hbIgnore, "Ignore", 5, 42},  {hbAll, "All", 8, 42},              {hbNoToAll, "No to All", 9, 52},
    {hbYesToAll, "Yes to All", 10, 52}, {hbHelp, "Help", 0, 42},
};

QColor ToQColor(TColor c) { return ColorToQColor(c); }

// Calls onClick when the left button is released inside the label, so dragging off before letting
// go cancels the click. The handler receives the label itself, because its tooltip and text carry
// the link's address and caption.
class TLinkLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void(QLabel*)> onClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick(this);
  }
};

void FillPanel(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, c);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

// Fills the area around (x, y) up to the black outline.
void FillToOutline(QImage& image, int x, int y, QRgb to) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
  // Treats a scan line as 32-bit pixels, so the image has to be in a 32-bit format.
  auto at = [&](int px, int py) -> QRgb& { return reinterpret_cast<QRgb*>(image.scanLine(py))[px]; };
  const QRgb black = qRgb(0, 0, 0);
  // An explicit stack instead of recursion, which a picture of many thousand pixels could drive
  // too deep.
  std::vector<QPoint> todo{{x, y}};
  while (!todo.empty()) {
    const QPoint p = todo.back();
    todo.pop_back();
    if (p.x() < 0 || p.y() < 0 || p.x() >= image.width() || p.y() >= image.height()) continue;
    QRgb& px = at(p.x(), p.y());
    // Besides the outline, pixels that already have the fill colour end the walk; otherwise
    // neighbours would push each other back forever. The comparison includes alpha, so only opaque
    // black counts as outline.
    if (px == black || px == to) continue;
    px = to;
    todo.insert(todo.end(), {{p.x() + 1, p.y()}, {p.x() - 1, p.y()}, {p.x(), p.y() + 1}, {p.x(), p.y() - 1}});
  }
}

std::string ReplaceApostrophes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // "don#39t" becomes "don't". Near the end of the text compare() sees fewer than three
    // characters and simply does not match.
    if (text.compare(i, 3, "#39") == 0) {
      out += '\'';
      i += 3;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The first match wins if a key is repeated. The pointer refers into tag and is valid only as long
// as its Params are.
const html_pars::THTMLParam* Param(const html_pars::THTMLTag& tag, const char* key) {
  for (const auto& p : tag.Params)
    if (p.Key == key) return &p;
  return nullptr;
}

}  // namespace

TColor HTMLColorToColor(const std::string& S) {
  std::string s = S;
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Named {
    const char* name;
    TColor color;
  };
  static constexpr Named kNamed[] = {
      {"red", 0x0000FF},    {"white", 0xFFFFFF}, {"black", 0},         {"yellow", 0x00FFFF}, {"blue", 0xFF0000},
      {"maroon", 0x000080}, {"teal", 0x808000},  {"navy", 0x800000},   {"aqua", 0xFFFF00},   {"pink", 0xFF00FF},
      {"green", 0x008000},  {"gray", 0x808080},  {"silver", 0xC0C0C0},
  };
  for (const Named& n : kNamed)
    if (s == n.name) return n.color;
  // The length test keeps the reads of s[1] to s[6] in range; the short form "#fff" therefore
  // comes out black.
  if (s.find('#') == std::string::npos || s.size() < 7) return 0;
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = s[1 + 2 * i + k];
      if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;  // a bad colour is black, not an error
      v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
    }
    rgb[i] = v;
  }
  // Red goes into the low byte: "#FF8000" gives 255, 128 and 0, hence 0x0080FF.
  return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
}

void LayoutHTML(QWidget* TextPanel, const std::vector<html_pars::THTMLItem>& Items, QColor& Background,
                const std::function<void(QLabel*)>& LinkHandler) {
  // Direct children only: deleting one frees its own descendants, which a recursive search would
  // leave in the list as dangling pointers.
  for (QWidget* child : TextPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
  struct Style {
    QFont font;
    QColor color;
  };
  Style current{QFont("Tahoma"), Qt::black};
  current.font.setPointSize(8);
  Style saved = current;
  auto height = [&](const Style& s) { return QFontMetrics(s.font).height(); };
  // L is how far the next line break moves down, and each label sets it to its own height. M is
  // the right edge of the widest line so far and ends up as the panel's width.
  int L = height(current);
  int x = 2, y = 2, M = 2;
  bool link = false, fontOpen = false, pre = false;
  QString address;
  // The wrapping width is derived from the panel, so it is reset first; otherwise the final width
  // of an earlier layout would carry over. 185 leaves 185 - 18 = 167 pixels for a label.
  TextPanel->resize(185, TextPanel->height());
  for (const html_pars::THTMLItem& item : Items) {
    if (const auto* tag = std::get_if<html_pars::THTMLTag>(&item)) {
      const std::string& n = tag->Name;
      if (n == "H1") {
        saved = current;
        current.font.setPointSize(24);
        current.font.setBold(true);
        L = height(current);
      } else if (n == "/H1") {
        // Steps past the heading, then down one more line in the restored font, which leaves a
        // blank line below it.
        y += L;
        x = 2;
        current = saved;
        y += height(current);
        L = height(current);
      } else if (n == "BR") {
        y += L;
        L = height(current);
        x = 2;
      } else if (n == "B" || n == "/B") {
        current.font.setBold(n == "B");
      } else if (n == "I" || n == "/I") {
        current.font.setItalic(n == "I");
      } else if (n == "U" || n == "/U") {
        current.font.setUnderline(n == "U");
      } else if (n == "HR") {
        y += L + L / 2;
        L = height(current);
        auto* rule = new QFrame(TextPanel);
        FillPanel(rule, QColor(0x80, 0x80, 0x80));
        // Spans what has been laid out so far: with M = 120 and x = 2 the rule is 118 pixels wide.
        // Wider content further down does not stretch it.
        rule->setGeometry(2, y, x > M - 2 ? x : M - 2, 3);
        rule->show();
        y += 3 + L / 2;
        x = 2;
      } else if (n == "BODY") {
        if (const auto* p = Param(*tag, "BGCOLOR")) Background = ColorToQColor(HTMLColorToColor(p->Value));
      } else if (n == "PRE") {
        x = 2;
        y += L;
        pre = true;
      } else if (n == "/PRE") {
        x = 2;
        y += L;
        L = height(current);
        pre = false;
      } else if (n == "A") {
        link = true;
        const auto* p = Param(*tag, "HREF");
        address = p ? QString::fromLatin1(p->Value.c_str()) : QString();
      } else if (n == "/A") {
        link = false;
      } else if (n == "FONT") {
        fontOpen = true;
        saved = current;
        if (const auto* p = Param(*tag, "FACE")) current.font.setFamily(QString::fromLatin1(p->Value.c_str()));
        if (const auto* p = Param(*tag, "COLOR")) current.color = ColorToQColor(HTMLColorToColor(p->Value));
      } else if (n == "/FONT") {
        fontOpen = false;
        current = saved;
      }
      continue;
    }
    if (y > kMaxSide) break;  // past any screen
    const auto& text = std::get<html_pars::THTMLText>(item);
    auto* label = link ? new TLinkLabel(TextPanel) : new QLabel(TextPanel);
    // Shown as written: an "&" is no accelerator here.
    label->setTextFormat(Qt::PlainText);
    QFont font = current.font;
    QColor color = current.color;
    const int room = TextPanel->width() - 18;
    QString caption;
    if (pre) {
      font = QFont("Courier");
      font.setPointSize(10);
      caption = QString::fromLatin1(text.Raw.data(), static_cast<qsizetype>(text.Raw.size()));
      label->setWordWrap(false);
    } else {
      caption = QString::fromLatin1(text.Text.data(), static_cast<qsizetype>(text.Text.size()));
      label->setWordWrap(true);
    }
    if (link) {
      font.setUnderline(true);
      // Inside FONT the current colour is kept, even when the tag gave only a FACE.
      if (!fontOpen) color = QColor(0, 0, 255);
      label->setCursor(Qt::PointingHandCursor);
      // The tooltip is also where the address is stored: LinkClick reads it back from there and
      // hands it to OnLinkClick.
      label->setToolTip(address);
      // The cast holds because the same link flag chose a TLinkLabel above.
      static_cast<TLinkLabel*>(label)->onClick = LinkHandler;
    }
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setText(caption);
    // The size below is measured from the font alone; a margin or indent would take space from the
    // text and clip or wrap it.
    label->setContentsMargins(0, 0, 0, 0);
    label->setIndent(0);
    const QFontMetrics fm(font);
    QSize size;
    if (pre) {
      size = fm.size(0, caption);
    } else {
      const int natural = fm.horizontalAdvance(caption);
      // With a room of 167, a caption 100 pixels long gets a box 100 wide and one line high, while
      // one of 400 gets 167 and the height of its wrapped lines.
      size = natural <= room ? QSize(natural, fm.height()) : QSize(room, label->heightForWidth(room));
    }
    size = size.boundedTo(QSize(kMaxSide, kMaxSide));
    label->setGeometry(x, y, size.width(), size.height());
    label->show();
    x += size.width();
    L = size.height();
    M = std::max(M, x);
  }
  TextPanel->resize(std::min(M + 2, kMaxSide), std::min(y + L + 2, kMaxSide));
}

TRVHint::TRVHint(QWidget* Owner) {
  owned_ = std::make_unique<QDialog>(Owner, Qt::FramelessWindowHint | Qt::Tool);
  window_ = owned_.get();
  FillPanel(window_, ToQColor(Color));
  image_ = new QLabel(window_);
  outerPanel_ = new QWidget(window_);
  textPanel_ = new QWidget(outerPanel_);
  textPanel_->move(0, 0);
  timer_.setSingleShot(false);
  // The timer repeats until TimerElapsed stops it. Naming window_ as context ends the connection
  // when the window is destroyed.
  QObject::connect(&timer_, &QTimer::timeout, window_, [this] { TimerElapsed(); });
}

TRVHint::~TRVHint() = default;

void TRVHint::TimerElapsed() {
  Hide();
  timer_.stop();
}

void TRVHint::Hide() {
  // A modal balloon is waiting in exec(). reject() ends that with 0, so a balloon that timed out
  // returns the same value as one without buttons.
  if (window_->isModal() && window_->isVisible())
    window_->reject();
  else
    window_->hide();
}

std::vector<TRVRoundButton*> TRVHint::Buttons() const {
  return buttons_;
}

void TRVHint::LinkClick(QLabel* Sender) {
  if (Sender && OnLinkClick) OnLinkClick(*this, Sender->toolTip(), Sender->text());
}

void TRVHint::RenderText(const std::string& Text) {
  html_pars::THTMLParser parser;
  parser.Lines = {Text};
  parser.Execute();
  // Starts as the current Color and is changed only by a BODY BGCOLOR. The result is written back
  // to Color, so it also applies to later texts that name no background.
  QColor background = ToQColor(Color);
  LayoutHTML(textPanel_, parser.Items, background, [this](QLabel* l) { LinkClick(l); });
  Color = static_cast<TColor>(background.red() | (background.green() << 8) | (background.blue() << 16));
  FillPanel(window_, background);
  FillPanel(outerPanel_, background);
  FillPanel(textPanel_, background);
}

void TRVHint::MakeBalloonBitmap(int W, int H, QImage& Bitmap) {
  Bitmap = DrawBalloonPicture(W, H, kHintKeyColor, kMaxSide);
}

void TRVHint::UpdateBalloonPicture() {
  MakeBalloonBitmap(image_->width(), image_->height(), picture_);
}

void TRVHint::SetButtons(uint16_t Flags) {
  // The buttons are children of the row and go with it, so the pointers in buttons_ are dropped
  // before new ones are added.
  delete buttonRow_;
  buttonRow_ = nullptr;
  buttons_.clear();
  uint16_t left = Flags;
  std::vector<const TButtonKind*> kinds;
  for (const TButtonKind& k : kButtonKinds)
    if (left & k.flag) {
      kinds.push_back(&k);
      left = static_cast<uint16_t>(left & ~k.flag);
    }
  if (kinds.empty()) return;
  buttonRow_ = new QWidget(outerPanel_);
  FillPanel(buttonRow_, ToQColor(Color));
  int x = 2;
  for (const TButtonKind* k : kinds) {
    auto* b = new TRVRoundButton(buttonRow_);
    b->SetCaption(k->caption);
    b->SetModalResult(k->result);
    b->setGeometry(x, 2, k->width, 16);
    buttons_.push_back(b);
    x += k->width + 4;
  }
  // x is one gap too far after the loop. For OK and Cancel it runs 2, 48, 94, so the row is 94 - 4
  // + 2 = 92 pixels wide.
  buttonRow_->setGeometry(textPanel_->x(), textPanel_->height(), x - 4 + 2, 21);
  buttonRow_->show();
}

void TRVHint::CenterButtons() {
  // Needs the final width of outerPanel_, which is why Show calls it late. The row keeps its y
  // just below the text.
  if (buttonRow_) buttonRow_->move((outerPanel_->width() - buttonRow_->width()) / 2, buttonRow_->y());
}

int TRVHint::Show(const std::string& Text, int X, int Y, uint16_t ButtonFlags, int Timeout) {
  // Leaves before Hide, so an empty text does not take down a balloon that is already up.
  if (Text.empty()) return 0;
  Hide();
  RenderText(ReplaceApostrophes(Text));
  outerPanel_->resize(textPanel_->size());
  SetButtons(ButtonFlags);
  if (buttonRow_) {
    outerPanel_->resize(std::max(outerPanel_->width(), buttonRow_->width()),
                        textPanel_->height() + buttonRow_->height());
    image_->resize(outerPanel_->size());
  }
  const QSize size = outerPanel_->size() + QSize(4, 4);
  image_->setGeometry(0, 0, size.width(), size.height());
  UpdateBalloonPicture();
  window_->setFixedSize(picture_.size());
  image_->resize(picture_.size());
  // The picture is 8 pixels taller than the box because of the tail, and the - 4 takes half of
  // that back. A panel 40 high gives a box of 44 and a picture of 52: (52 - 40) / 2 - 4 = 2, an
  // even border inside the box.
  outerPanel_->move((window_->width() - outerPanel_->width()) / 2,
                    (window_->height() - outerPanel_->height()) / 2 - 4);
  window_->move(X, Y - picture_.height());
  // Taken before the interior is filled: with a background equal to the key colour, as "green" is,
  // the filled interior would otherwise be cut out of the window too.
  window_->setMask(CreateRegionFromBitmap(picture_, kHintKeyColor));
  const QColor fill = ToQColor(Color);
  FillToOutline(picture_, picture_.width() / 2, picture_.height() / 2, fill.rgb());
  image_->setPixmap(QPixmap::fromImage(picture_));
  image_->lower();
  CenterButtons();
  if (Timeout != 0) {
    // Tenths of a second to milliseconds: 25 gives 2500. It has to start before exec(), which does
    // not return while the balloon is up.
    timer_.start(Timeout * 100);
  } else {
    // A timer still running from an earlier Show would close this balloon too soon.
    timer_.stop();
  }
  if (buttonRow_) {
    window_->setModal(true);
    return window_->exec();
  }
  window_->setModal(false);
  window_->show();
  return 0;
}

}  // namespace tuvo::editor
