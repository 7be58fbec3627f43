// A roll-out section: a clickable gradient header over a body that opens and
// closes. Unlike QToolBox, any number of sections may stay open at once; who
// closes which is up to the owner (the event panel keeps its own rules).
#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace tuvo {

class TRollOutHeader : public QWidget {
  Q_OBJECT
 public:
  explicit TRollOutHeader(const QString& caption, QWidget* parent = nullptr);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  void SetExpanded(bool expanded);
  QSize sizeHint() const override;
 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString caption_;
  bool expanded_ = true;
};

class TRollOut : public QWidget {
  Q_OBJECT
 public:
  explicit TRollOut(const QString& caption, QWidget* parent = nullptr);

  TRollOutHeader* Header() const { return header_; }
  // The controls of the section go in here.
  QWidget* Body() const { return body_; }
  bool Expanded() const { return expanded_; }
  // Both announce only a real change.
  void Expand();
  void Collapse();
  void Toggle();

 signals:
  void expanded();
  void collapsed();

 private:
  void SetExpanded(bool on);
  TRollOutHeader* header_ = nullptr;
  QWidget* body_ = nullptr;
  bool expanded_ = true;
};

}  // namespace tuvo
