/*
 * Puts the questions, messages and file dialogs shown to the user behind two replaceable
 * interfaces. AskUser and Dialogs return the installed object, or the built-in Qt one while none
 * is installed. The built-in file dialogs pass their filters through DialogFilter, which turns
 * bar-separated filters into Qt's form.
 */
#include "editor/user_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include "editor/translate_form.h"

namespace tuvo {
namespace {

// Null while no window of the program is active; the box then opens without a parent.
QWidget* ActiveParent() { return QApplication::activeWindow(); }

class MessageBoxAsk final : public IAskUser {
 public:
  void Message(const QString& text, MessageKind kind) override {
    const QString title = QApplication::applicationName();
    switch (kind) {
      case MessageKind::Information: QMessageBox::information(ActiveParent(), title, text); break;
      case MessageKind::Warning: QMessageBox::warning(ActiveParent(), title, text); break;
      case MessageKind::Error: QMessageBox::critical(ActiveParent(), title, text); break;
    }
  }
  bool Confirm(const QString& text) override {
    return QMessageBox::question(ActiveParent(), QApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  // Closing the box without choosing a button ends in the default case and counts as Cancel.
  UserAnswer Choose(const QString& text) override {
    switch (QMessageBox::question(ActiveParent(), QApplication::applicationName(), text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
      case QMessageBox::Yes: return UserAnswer::Yes;
      case QMessageBox::No: return UserAnswer::No;
      default: return UserAnswer::Cancel;
    }
  }
  // The value is both the initial text and the result. Cancelling leaves it untouched and returns
  // false, while OK on an empty field returns true with an empty value.
  bool Input(const QString& caption, const QString& prompt, QString& value) override {
    bool ok = false;
    const QString answer = QInputDialog::getText(ActiveParent(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok) value = answer;
    return ok;
  }
};

// Stands in for the welcome and about windows until they exist.
void ShowPlaceholder(QWidget* parent, const QString& name, const QString& text) {
  auto* w = new QDialog(parent);
  w->setObjectName(name);
  // The window is shown without waiting and nobody keeps the pointer, so it deletes itself when
  // closed.
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->setWindowTitle(TranslateQText(name == "fmWelcome" ? QStringLiteral("Welcome") : QStringLiteral("About")));
  auto* layout = new QVBoxLayout(w);
  layout->addWidget(new QLabel(text, w));
  w->show();
}

}  // namespace

// Takes caption and pattern list in turn: "Images (*.PNG)|*.PNG;*.bmp" loses its bracketed part,
// gains the lower-case *.png and becomes "Images (*.PNG *.bmp *.png)". Pairs are joined with two
// semicolons. Text without a bar is returned unchanged, and a last caption without patterns is
// dropped.
QString DialogFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  if (parts.size() < 2) return filter;
  QStringList shown;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString caption = parts[i];
    const qsizetype open = caption.lastIndexOf(QLatin1String(" ("));
    if (open >= 0) caption.truncate(open);
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) patterns << p;
    QStringList lower;
    // Lower-case forms are added for file systems that distinguish case; a pattern already in
    // lower case is not repeated.
    for (const QString& p : patterns)
      if (p.toLower() != p) lower << p.toLower();
    shown << caption + QStringLiteral(" (") + (patterns + lower).join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return shown.join(QStringLiteral(";;"));
}

namespace {

class RealDialogs final : public IDialogs {
 public:
  QString AskFileName(QWidget* parent, FileQuestion kind, const QString& folder, const QString& filter) override {
    // Translation comes before conversion because the lookup needs the filter's original wording.
    const QString shown = DialogFilter(TranslateQText(filter));
    if (kind == FileQuestion::Open) return QFileDialog::getOpenFileName(parent, QString(), folder, shown);
    // The dialog does not ask before an existing file is chosen, so that question is left to the
    // caller. Cancelling gives an empty name.
    return QFileDialog::getSaveFileName(parent, QString(), folder, shown, nullptr, QFileDialog::DontConfirmOverwrite);
  }
  void ShowWelcome(QWidget* parent) override {
    ShowPlaceholder(parent, "fmWelcome", TranslateQText(QStringLiteral("Welcome to Screen Tuvo Design")));
  }
  void ShowAbout(QWidget* parent) override {
    ShowPlaceholder(parent, "fmAbout", QStringLiteral("Screen Tuvo Design"));
  }
  int RunModal(QDialog& dialog) override { return dialog.exec(); }
  QString OpenProjectFileName(QWidget* parent, const QString& folder) override {
    return QFileDialog::getOpenFileName(parent, QString(), folder,
                                        DialogFilter(TranslateQText(QStringLiteral("Deskling Project Files (*.KPF)|*.KPF"))));
  }
  // Unlike AskFileName, this keeps Qt's own question about overwriting an existing file.
  QString SaveProjectFileName(QWidget* parent, const QString& folder) override {
    return QFileDialog::getSaveFileName(parent, QString(), folder,
                                        DialogFilter(TranslateQText(QStringLiteral("Deskling Project Files (*.KPF)|*.KPF"))));
  }
};

MessageBoxAsk g_realAsk;
RealDialogs g_realDialogs;
IAskUser* g_ask = nullptr;
IDialogs* g_dialogs = nullptr;

}  // namespace

IAskUser& AskUser() { return g_ask ? *g_ask : g_realAsk; }
IDialogs& Dialogs() { return g_dialogs ? *g_dialogs : g_realDialogs; }
// Returns the previously installed object, null if the built-in one was in use, so a caller can
// put it back later. Passing null returns to the built-in one. Only the pointer is kept, so the
// object must outlive its installation.
IAskUser* SetAskUser(IAskUser* ask) { return std::exchange(g_ask, ask); }
IDialogs* SetDialogs(IDialogs* dialogs) { return std::exchange(g_dialogs, dialogs); }

}  // namespace tuvo
