// The floor the player's costs are measured against: the plainest Qt program that moves
// and repaints one 64 x 64 frameless translucent window every 110 ms, as a character walks.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

class Walker : public QWidget {
 public:
  Walker() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    resize(64, 64);
    move(0, 200);
    connect(&timer_, &QTimer::timeout, this, [this] {
      ++step_;
      const int width = screen() ? screen()->geometry().width() : 1024;
      move((x() + 4) % (width - 64), y());
      update();
    });
    timer_.start(110);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromHsv((step_ * 7) % 360, 200, 220));
    p.setPen(Qt::NoPen);
    p.drawEllipse(4 + step_ % 4, 4, 56, 56);
  }

 private:
  QTimer timer_;
  int step_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Walker walker;
  walker.show();
  return app.exec();
}
