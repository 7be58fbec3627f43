/*
 * Edits a multi-line text and moves it between the text box and files. Everything passes through
 * Lines and SetLines, which turn the box's content into a list of 8-bit strings and back;
 * LinesTextValue and TextValueLines convert between that list and the single string a file holds.
 * The toolbar actions only ask for a name and hand it to LoadFromFile or SaveToFile, which report
 * a failure to the user themselves and return false. OK and Cancel just set the dialog's result,
 * so the caller fetches the text with Lines.
 */
#include "editor/dialogs/edit_text.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QToolBar>
#include <QVBoxLayout>

#include "editor/data_module.h"
#include "editor/dialogs/dialog_heading.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/variable_edit.h"

namespace tuvo {

TfmEditText::TfmEditText(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmEditText"));
  setWindowTitle(QStringLiteral("Edit Text Value"));

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  TBXItem2 = ToolBar->addAction(DM().ImageList.Icon(1), QStringLiteral("Load"));
  TBXItem2->setObjectName(QStringLiteral("TBXItem2"));
  TBXItem1 = ToolBar->addAction(DM().ImageList.Icon(2), QStringLiteral("Save"));
  TBXItem1->setObjectName(QStringLiteral("TBXItem1"));
  TextValue = new QPlainTextEdit(this);
  TextValue->setObjectName(QStringLiteral("TextValue"));
  // Without wrapping, each row on the screen is one line of the value.
  TextValue->setLineWrapMode(QPlainTextEdit::NoWrap);
  PNBottom = new QWidget(this);
  PNBottom->setObjectName(QStringLiteral("PNBottom"));
  btnOK = new QPushButton(QStringLiteral("&OK"), PNBottom);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), PNBottom);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout(PNBottom);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ToolBar);
  layout->addWidget(TextValue, 1);
  layout->addWidget(PNBottom);
  resize(420, 320);

  TranslateForm(this);

  connect(TBXItem2, &QAction::triggered, this, &TfmEditText::TBXItem2Click);
  connect(TBXItem1, &QAction::triggered, this, &TfmEditText::TBXItem1Click);
  // Enter belongs to the memo; the buttons are clicked.
  btnOK->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::vector<std::string> TfmEditText::Lines() const {
  const QString text = TextValue->toPlainText();
  std::vector<std::string> lines;
  // Splitting an empty text would give one empty line, so it is caught here and gives no lines at
  // all. A final line break does count: "a" followed by a break gives "a" and an empty line.
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(S8(line));
  return lines;
}

void TfmEditText::SetLines(const std::vector<std::string>& lines) {
  QStringList shown;
  for (const auto& line : lines) shown << Q8(line);
  // The break goes between lines only, so Lines returns the same list, except that a single empty
  // line comes back as no lines. Setting the text this way also clears the box's undo history.
  TextValue->setPlainText(shown.join(QLatin1Char('\n')));
}

void TfmEditText::TBXItem2Click() {
  const QString name = Dialogs().AskFileName(
      this, FileQuestion::Open, QString(),
      QStringLiteral("Plain Text File|*.txt|XML File|*.xml|HTML File|*.html;*.htm;*.css|All File|*.*"));
  if (!name.isEmpty()) LoadFromFile(name);
}

void TfmEditText::TBXItem1Click() {
  QString name =
      Dialogs().AskFileName(this, FileQuestion::Save, QString(),
                            QStringLiteral("TXT File|*.TXT|XML File|*.XML|HTML File|*.HTM;*.HTML;*.CSS|All Files|*.*"));
  if (name.isEmpty()) return;
  // Adds an extension when the last dot does not lie behind the last slash. In "/a.b/note" the dot
  // is at 2 and the slash at 4, so ".TXT" is added; "/a/note.xml" has them at 7 and 2 and stays. A
  // bare "note" has neither, and -1 <= -1 adds it as well.
  if (name.lastIndexOf(QLatin1Char('.')) <= name.lastIndexOf(QLatin1Char('/'))) name += QStringLiteral(".TXT");
  SaveToFile(name);
}

bool TfmEditText::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  // The box is changed only after the file has been opened, so a failure here leaves its text
  // alone. The file is opened without text mode, so its line ends reach TextValueLines as they are
  // stored.
  if (!file.open(QIODevice::ReadOnly)) {
    AskUser().Message(TranslateQText(QStringLiteral("Cannot open file")) + QStringLiteral(" \"") + fileName +
                          QStringLiteral("\". ") + file.errorString(),
                      MessageKind::Error);
    return false;
  }
  const QByteArray bytes = file.readAll();
  SetLines(TextValueLines(std::string(bytes.constData(), static_cast<size_t>(bytes.size()))));
  return true;
}

bool TfmEditText::SaveToFile(const QString& fileName) {
  const std::string text = LinesTextValue(Lines());
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed save
  // leaves an existing file as it was. The three steps run in order and stop at the first failure.
  // Writing an empty text returns 0, which is no error.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
      !file.commit()) {
    AskUser().Message(TranslateQText(QStringLiteral("Cannot create file")) + QStringLiteral(" \"") + fileName +
                          QStringLiteral("\". ") + file.errorString(),
                      MessageKind::Error);
    return false;
  }
  return true;
}

}  // namespace tuvo
