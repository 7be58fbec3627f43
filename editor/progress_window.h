// The program-wide progress window: a line of text and a bar while long work runs.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "util/progress.h"

class QLabel;
class QFrame;
class QProgressBar;

namespace tuvo {

// Texts are 8-bit, as the model hands them over.
class TfmProgress : public QWidget, public IProgress {
  Q_OBJECT
 public:
  explicit TfmProgress(QWidget* parent = nullptr);

  // A new run of Max steps: empty text, no title, bar at 0, shown on top.
  void Start(uint16_t max) override;
  // Shows Text and advances the bar by one step.
  void Step(const std::string& text) override;
  void SetTitle(const std::string& title) override;
  void Close() override { close(); }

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
