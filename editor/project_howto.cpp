// The project window's how-to list and its download.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSaveFile>
#include <QStandardPaths>

#include "editor/howto_download.h"
#include "editor/project_window.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "util/settings.h"

namespace tuvo {

// The user's own copy of the how-to list. SBReloadHelpClick writes this file and LoadHowTo reads
// it, so both must take the path from here.
QString TfmProject::UserHowToFile() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/howto.xml");
}

// The user's copy wins when it exists and parses, else the list installed beside the program is
// read. howTo_ is reset between the two tries so that nothing of a half-read first file stays in
// it.
void TfmProject::LoadHowTo() {
  howTo_ = TRVHowTo();
  if (QFile::exists(UserHowToFile()) && howTo_.LoadFromFile(UserHowToFile().toLocal8Bit().toStdString())) return;
  howTo_ = TRVHowTo();
  howTo_.LoadFromFile(GetProgramFolder() + "/howto.xml");
}

void TfmProject::ClearHowTo() { howToList_->clear(); }

// Fills only an empty list: on a filled one it returns at once and does not even remember the new
// code, so ClearHowTo has to come before a change of topic. The code and parameters are kept for
// SBReloadHelpClick, which filters the fresh list with them again.
void TfmProject::FilterHowTo(uint8_t code, int32_t param1, int32_t param2) {
  if (howToList_->count() > 0) return;
  // The tuvo:: prefix is needed, since the method's own name hides the free function.
  for (const TRVHowToItem* item : tuvo::FilterHowTo(howTo_, code)) {
    auto* row = new QListWidgetItem(QString::fromLocal8Bit(item->Caption.c_str()), howToList_);
    row->setToolTip(QString::fromLocal8Bit(item->Hint.c_str()));
    row->setData(Qt::UserRole, QString::fromLocal8Bit(item->URL.c_str()));
  }
  howToCode_ = code;
  howToParam1_ = param1;
  howToParam2_ = param2;
}

void TfmProject::LVHowtoClick(int row) {
  QListWidgetItem* item = howToList_->item(row);
  if (!item) return;
  const std::string url = item->data(Qt::UserRole).toString().toLocal8Bit().toStdString();
  // The list comes from the network: nothing but a web page is opened from it.
  if (IsWebAddress(url) && openUrl) openUrl(url);
}

void TfmProject::SBReloadHelpClick() {
  THowToRequest request;
  request.url = ReadRegString("HowToURL", kDefaultHowToUrl);
  SplitProxy(GetProxyServer(), request.proxyHost, request.proxyPort);
  auto fail = [](const QString& why) {
    AskUser().Message(TranslateQText(QStringLiteral("Failed to update Help")) + QLatin1Char('\r') + why,
                      MessageKind::Error);
  };
  if (!IsWebAddress(request.url)) return fail(QStringLiteral("not a web address: ") + QString::fromLocal8Bit(request.url.c_str()));
  HowToDownload().Get(request, this, [this, fail](bool ok, const std::vector<uint8_t>& body, const std::string& error) {
    if (!ok) return fail(QString::fromLocal8Bit(error.c_str()));
    TRVHowTo fresh;
    // The answer is parsed before anything is written, so a bad one leaves both the saved file and
    // the shown list as they were.
    if (!fresh.LoadFromXml(std::string(body.begin(), body.end()))) return fail(QStringLiteral("the answer is not a how-to list"));
    const QString file = UserHowToFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write keeps the old list.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(body.data()), static_cast<qint64>(body.size())) !=
            static_cast<qint64>(body.size()) ||
        !out.commit())
      return fail(QStringLiteral("cannot write ") + file);
    howTo_ = std::move(fresh);
    // FilterHowTo does nothing on a filled list, so the old rows have to go first.
    howToList_->clear();
    FilterHowTo(howToCode_, howToParam1_, howToParam2_);
    const QDate today = QDate::currentDate();
    WriteRegInteger("LastHowTo", today.year() * 365 + today.month() * 31 + today.day());
  });
}

}  // namespace tuvo
