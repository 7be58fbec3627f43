// The editor's modal questions and dialogs go through these two interfaces, so tests
// answer them with fakes and the windows of later work plug in behind them.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace tuvo {

enum class MessageKind { Information, Warning, Error };
enum class UserAnswer { Ok, Cancel, Yes, No };
enum class FileQuestion { Open, Save };

// Asks the user: messages, yes/no questions, a choice among buttons.
class IAskUser {
 public:
  virtual ~IAskUser() = default;
  virtual void Message(const QString& text, MessageKind kind) = 0;
  virtual bool Confirm(const QString& text) = 0;  // Yes / No
  // Yes / No / Cancel, as a modified project asks before it closes.
  virtual UserAnswer Choose(const QString& text) = 0;
  // An input box: false when cancelled; value holds the start text and the answer.
  virtual bool Input(const QString& caption, const QString& prompt, QString& value) = 0;
};

// Creates and runs the editor's dialogs.
class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // A file to open or to save into, or empty when the user cancels. filter reads
  // "Caption (*.EXT)|*.EXT"; the save question leaves asking about overwriting to the caller.
  virtual QString AskFileName(QWidget* parent, FileQuestion kind, const QString& folder, const QString& filter) = 0;

  virtual void ShowWelcome(QWidget* parent) = 0;
  virtual void ShowAbout(QWidget* parent) = 0;
  // Runs a dialog modally and returns its result (QDialog::Accepted / Rejected).
  virtual int RunModal(QDialog& dialog) = 0;
  // A project file to open, or empty when the user cancels.
  virtual QString OpenProjectFileName(QWidget* parent, const QString& folder) = 0;
  // A file to save a new project into, or empty when the user cancels.
  virtual QString SaveProjectFileName(QWidget* parent, const QString& folder) = 0;
};

// "Caption (*.EXT)|*.EXT" as a file dialog's filter, "Caption (*.EXT *.ext)"; several
// pairs ("All|*.A;*.B|A files|*.A") become several filters, patterns split at ';'.
QString DialogFilter(const QString& filter);

// The real ones: message boxes and window-modal dialogs.
IAskUser& AskUser();
IDialogs& Dialogs();
// Install replacements (nullptr restores the real ones); return the previous ones.
IAskUser* SetAskUser(IAskUser* ask);
IDialogs* SetDialogs(IDialogs* dialogs);

}  // namespace tuvo
