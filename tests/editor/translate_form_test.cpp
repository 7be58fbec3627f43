/*
 * Runs the form translator over small hand-built windows and compares the widget texts with a
 * French language file written for the test. The fixture writes that file and makes it current
 * before each test, so a text changes only if the translator visits it and finds an entry. Several
 * widgets that must stay untouched have an entry on purpose, which proves they were skipped and
 * not merely missing from the file. The last test also checks that a second pass records no new
 * texts.
 */
#include "editor/translate_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "editor_test_support.h"

namespace tuvo {
namespace {

class TranslateFormTest : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // The file holds one byte per accented letter. Literals are split after some escapes because a
    // hex escape takes in any hex digits that follow: "\xE7" joined to "ais" would read the a as
    // part of the number. "Name", "Options", "Deeper" and "-" have entries so that the tests can
    // show where they are not used.
    WriteFile("language/fr.ini",
              "[Language]\r\nName=Fran\xE7" "ais\r\n[STRINGS]\r\nSound Editor=\xC9" "diteur de sons\r\nOK=D'accord\r\n"
              "Play the sound=Jouer le son\r\nLoop=Boucle\r\nOnce=Une fois\r\nVolume=Volume sonore\r\n"
              "Name=Nom\r\nOptions=R\xE9glages\r\n&Sound=&Son\r\nRecent=R\xE9" "cents\r\nDeeper=Plus bas\r\n"
              "Open Sound=Ouvrir\r\nOpen a sound file=Ouvrir un fichier\r\nStop=Arr\xEAt\r\n-=tiret\r\n"
              "Repeat=R\xE9p\xE9ter\r\n");
    SetCurrentLanguageFile("fr.ini");
  }
};

TEST_F(TranslateFormTest, TranslatesTheKindsItKnowsAndLeavesTheRest) {
  QWidget form;
  form.setWindowTitle("Sound Editor");
  auto* layout = new QVBoxLayout(&form);
  auto* ok = new QPushButton("OK", &form);
  ok->setToolTip("Play the sound");
  auto* loop = new QCheckBox("Loop", &form);
  auto* once = new QRadioButton("Once", &form);
  auto* label = new QLabel("Volume", &form);
  auto* none = new QLabel("[Select None]", &form);
  auto* dash = new QLabel("-", &form);
  auto* combo = new QComboBox(&form);
  // The first two items have entries; "42" has none and must come back unchanged.
  combo->addItems({"Once", "Repeat", "42"});
  auto* edit = new QLineEdit("Name", &form);
  auto* group = new QGroupBox("Options", &form);
  // The layout only places the widgets; they are already children of the form, which is how they
  // are owned and deleted.
  for (QWidget* w : std::initializer_list<QWidget*>{ok, loop, once, label, none, dash, combo, edit, group})
    layout->addWidget(w);

  TranslateForm(&form);
  EXPECT_EQ(form.windowTitle(), QString::fromLatin1("\xC9" "diteur de sons"));
  EXPECT_EQ(ok->text(), "D'accord");
  EXPECT_EQ(ok->toolTip(), "Jouer le son");
  EXPECT_EQ(loop->text(), "Boucle");
  EXPECT_EQ(once->text(), "Une fois");
  EXPECT_EQ(label->text(), "Volume sonore");
  EXPECT_EQ(none->text(), "[Select None]");  // never translated
  EXPECT_EQ(dash->text(), "-");
  EXPECT_EQ(combo->itemText(0), "Une fois");
  EXPECT_EQ(combo->itemText(1), QString::fromLatin1("R\xE9p\xE9ter"));
  EXPECT_EQ(combo->itemText(2), "42");
  EXPECT_EQ(edit->text(), "Name");      // edits keep their text
  EXPECT_EQ(group->title(), "Options");  // and group boxes theirs
}

TEST_F(TranslateFormTest, BarsTranslateTheirOwnItemsOnceAndActionsTheirTexts) {
  QWidget form;
  auto* bar = new QMenuBar(&form);
  // This action is put in both a menu and the tool bar, so a walk over the bars meets it twice.
  auto* stop = new QAction("Stop", &form);  // one of the window's actions
  stop->setStatusTip("Stop");
  QMenu* sound = bar->addMenu("&Sound");
  QMenu* recent = sound->addMenu("Recent");
  // The file does have an entry for "Deeper", so an unchanged title means the walk stopped one
  // level above it.
  QMenu* deeper = recent->addMenu("Deeper");  // two levels down: left alone
  sound->addAction(stop);
  sound->addSeparator();
  auto* tools = new QToolBar(&form);
  auto* open = new QAction("Open Sound", tools);  // a tool-bar item without an action of the list
  open->setToolTip("Open a sound file");
  tools->addAction(open);
  tools->addAction(stop);

  TranslateForm(&form);
  EXPECT_EQ(sound->title(), "&Son");
  EXPECT_EQ(recent->title(), QString::fromLatin1("R\xE9" "cents"));
  EXPECT_EQ(deeper->title(), "Deeper");
  EXPECT_EQ(stop->text(), QString::fromLatin1("Arr\xEAt"));  // once, though it sits in two bars
  EXPECT_EQ(open->text(), "Ouvrir");
  EXPECT_EQ(open->toolTip(), "Ouvrir un fichier");
}

TEST_F(TranslateFormTest, WithoutALanguageNothingChanges) {
  // Undoes the choice made in SetUp; the French file is still on disk but no longer current.
  SetCurrentLanguageFile("");
  QWidget form;
  form.setWindowTitle("Sound Editor");
  auto* ok = new QPushButton("OK", &form);
  TranslateForm(&form);
  EXPECT_EQ(form.windowTitle(), "Sound Editor");
  EXPECT_EQ(ok->text(), "OK");
}

TEST_F(TranslateFormTest, TextsOutsideTheEightBitSetStayAsTheyAre) {
  // The arrow, U+2192, has no single-byte form, so the text must be returned whole instead of
  // losing a character on the way to a lookup.
  EXPECT_EQ(TranslateQText(QString::fromUtf8("Stop \u2192")), QString::fromUtf8("Stop \u2192"));
  EXPECT_EQ(TranslateQText("Stop"), QString::fromLatin1("Arr\xEAt"));
}


TEST_F(TranslateFormTest, WindowsInsideTheFormKeepTheirOwnTexts) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* panel = new QWidget(&form);  // a window of its own, embedded here
  auto* inner = new QLabel("Volume", panel);
  layout->addWidget(panel);
  // The panel is translated by itself first, so the later pass over the form meets texts that are
  // already French.
  TranslateForm(panel);
  ASSERT_EQ(inner->text(), "Volume sonore");
  auto* dialog = new QDialog(&form);  // a child window, translated when it is made
  // "Loop" has an entry, so its staying English proves that the pass over the form did not enter
  // the dialog.
  auto* dialogButton = new QPushButton("Loop", dialog);
  auto* own = new QPushButton("OK", &form);
  layout->addWidget(own);

  TranslateForm(&form);
  // A plain child added late is still translated, so skipping the panel and the dialog does not
  // end the walk.
  EXPECT_EQ(own->text(), "D'accord");
  EXPECT_EQ(inner->text(), "Volume sonore");  // not looked up a second time
  EXPECT_EQ(dialogButton->text(), "Loop");
  // No translation was taken for a new English text.
  ASSERT_TRUE(FlushTranslationCopy());
  // A second lookup of "Volume sonore" would find no entry and count as a new English text. The
  // flush comes first so that such a text would already be in the user's copy when it is read.
  EXPECT_TRUE(ReadFile(Path("user-language/fr.ini")).isEmpty());
}

}  // namespace
}  // namespace tuvo
