// The help pages that ship beside the editor, shown in a browser of their own.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace tuvo {

class TfmHelp : public QDialog {
  Q_OBJECT
 public:
  // fileName: the first page; links lead on from its folder.
  explicit TfmHelp(const QString& fileName, QWidget* parent = nullptr);

  QTextBrowser* Browser = nullptr;
};

// Where the help's first page lies: "help/index.html" beside the editor.
QString HelpFileName();

}  // namespace tuvo
