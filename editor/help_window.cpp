/*
 * Shows the shipped help pages in a text browser that fills a window of its own, starting at the
 * page whose path the constructor is given.
 */
#include "editor/help_window.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "model/target_settings.h"
#include "util/settings.h"

namespace tuvo {

QString HelpFileName() {
  return QString::fromStdString(FindBesideEditor(GetProgramFolder(), "help/index.html"));
}

TfmHelp::TfmHelp(const QString& fileName, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmHelp"));
  setWindowTitle(QStringLiteral("Screen Tuvo Help"));
  setWindowFlags(Qt::Window);
  Browser = new QTextBrowser(this);
  Browser->setObjectName(QStringLiteral("HelpBrowser"));
  // Outside addresses go to the desktop's browser; only the shipped pages open here.
  Browser->setOpenExternalLinks(true);
  // Relative links and pictures are looked up in the first page's folder, made absolute so that
  // the working directory plays no part.
  Browser->setSearchPaths({QFileInfo(fileName).absolutePath()});
  Browser->setSource(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Browser);
  resize(720, 560);
}

}  // namespace tuvo
