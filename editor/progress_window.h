// The program-wide progress window: a line of text and a bar while long work runs.
#pragma once

#include <QWidget>
#include <cstdint>

class QLabel;
class QFrame;
class QProgressBar;

namespace tuvo {

class TfmProgress : public QWidget {
  Q_OBJECT
 public:
  explicit TfmProgress(QWidget* parent = nullptr);

  // A new run of Max steps: empty text, no title, bar at 0, shown on top.
  void Start(uint16_t max);
  // Shows Text and advances the bar by one step.
  void Step(const QString& text);
  void SetTitle(const QString& title);

  QLabel* lblTitle = nullptr;
  QLabel* lbProgress = nullptr;
  QProgressBar* PB = nullptr;
  QFrame* PN2 = nullptr;

 private:
  void Pump();
};

// The progress window of this run (created at start-up; tests create their own).
TfmProgress* fmProgress();
void SetProgressWindow(TfmProgress* window);

}  // namespace tuvo
