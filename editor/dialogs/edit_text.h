// "Edit Text Value": a long text in a memo, loaded from and saved to files.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QAction;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QWidget;

namespace tuvo {

class TfmEditText : public QDialog {
  Q_OBJECT
 public:
  explicit TfmEditText(QWidget* parent = nullptr);

  // The memo's lines, and the memo filled with lines.
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);

  // Load: the chosen file's lines replace the memo's.
  void TBXItem2Click();
  // Save: the memo's lines into the chosen file.
  void TBXItem1Click();
  bool LoadFromFile(const QString& fileName);
  bool SaveToFile(const QString& fileName);

  QToolBar* ToolBar = nullptr;
  QAction* TBXItem2 = nullptr;  // load
  QAction* TBXItem1 = nullptr;  // save
  QPlainTextEdit* TextValue = nullptr;
  QWidget* PNBottom = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};

}  // namespace tuvo
