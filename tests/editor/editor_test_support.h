// Shared pieces of the editor tests: one QApplication, an isolated registry and
// language folder per test, and fakes for the user's answers and the dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "editor/data_module.h"
#include "editor/user_prompts.h"
#include "util/report.h"
#include "util/translation.h"

namespace tuvo::test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "editor_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // lives until the process ends
  return *app;
}

struct FakeAskUser : IAskUser {
  std::vector<QString> messages;
  std::vector<QString> questions;
  UserAnswer answer = UserAnswer::No;
  void Message(const QString& text, MessageKind) override { messages.push_back(text); }
  bool Confirm(const QString& text) override {
    questions.push_back(text);
    return answer == UserAnswer::Yes;
  }
  UserAnswer Choose(const QString& text) override {
    questions.push_back(text);
    return answer;
  }
  QString input;  // the input box's answer; inputOk false cancels it
  bool inputOk = true;
  bool Input(const QString&, const QString& prompt, QString& value) override {
    questions.push_back(prompt);
    if (inputOk) value = input;
    return inputOk;
  }
};

struct FakeDialogs : IDialogs {
  // Answers of AskFileName in turn (empty or none left = cancelled); the filters asked with.
  std::vector<QString> fileNames;
  std::vector<QString> fileFilters;
  QString AskFileName(QWidget*, FileQuestion, const QString&, const QString& filter) override {
    fileFilters.push_back(filter);
    if (fileNames.empty()) return QString();
    const QString name = fileNames.front();
    fileNames.erase(fileNames.begin());
    return name;
  }

  int welcomes = 0;
  int abouts = 0;
  std::vector<QString> modalTexts;
  // Answers a modal dialog; the default rejects it.
  std::function<int(QDialog&)> modal = [](QDialog&) { return int(QDialog::Rejected); };
  QString openName;
  QString saveName;  // answer of the save-as question; empty = cancelled
  int saveQuestions = 0;
  void ShowWelcome(QWidget*) override { ++welcomes; }
  void ShowAbout(QWidget*) override { ++abouts; }
  int RunModal(QDialog& d) override { return modal(d); }
  QString OpenProjectFileName(QWidget*, const QString&) override { return openName; }
  QString SaveProjectFileName(QWidget*, const QString&) override {
    ++saveQuestions;
    return saveName;
  }
};

// Every test gets its own registry, configuration and language folders.
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(dir.isValid());
    qputenv("TUVO_REGISTRY_DIR", Path("registry").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", Path("config").toLocal8Bit());
    QDir().mkpath(Path("registry"));
    QDir().mkpath(Path("language"));
    SetLanguageFolders({Path("language").toStdString()});
    SetUserLanguageFolder(Path("user-language").toStdString());
    SetCurrentLanguageFile("");
    oldAsk = SetAskUser(&ask);
    oldDialogs = SetDialogs(&dialogs);
    oldReport = SetReportHandler([this](ReportKind, const std::string& t) { reports.push_back(t); });
  }
  void TearDown() override {
    DestroyDM();  // its temporary-file list belongs to this test's registry
    SetAskUser(oldAsk);
    SetDialogs(oldDialogs);
    SetReportHandler(oldReport);
    SetLanguageFolders({});
    SetUserLanguageFolder("");
    SetCurrentLanguageFile("");
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  // Writes a file (bytes as given; the language files are 8-bit text).
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString p = Path(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return p;
  }
  QByteArray ReadFile(const QString& p) const {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  FakeAskUser ask;
  FakeDialogs dialogs;
  std::vector<std::string> reports;

 private:
  IAskUser* oldAsk = nullptr;
  IDialogs* oldDialogs = nullptr;
  ReportHandler oldReport;
};

}  // namespace tuvo::test
