// The project window's commands with the real sound dialogs: the user's steps in the
// dialog reach the project, and a cancelled or refused dialog changes nothing.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "editor/dialogs/add_sound.h"
#include "project_commands_fixture.h"
#include "sound_fixtures.h"

namespace tuvo {
namespace {

// Runs the project commands against the real dialogs. User scripts what happens while a dialog is
// open, and the tests then look at the project's data.
class SoundDialogsInProjectTest : public test::ProjectCommandsTest {
 protected:
  void SetUp() override {
    ProjectCommandsTest::SetUp();
    SetProjectDialogs(nullptr);  // the editor's own dialogs, not the fixture's stand-ins
  }
  // The dialog runs modally with the user's steps and closes with its own result.
  void User(std::function<void(QDialog&)> steps) {
    // The steps are copied into the handler, since it is called only later, when a command opens
    // its dialog.
    dialogs.modal = [steps](QDialog& d) {
      d.show();
      steps(d);
      // A dialog still visible after the steps was not closed by any button, so it counts as
      // Rejected, as if the user had dismissed it.
      const int r = d.isVisible() ? int(QDialog::Rejected) : d.result();
      d.hide();
      return r;
    };
  }
  static QRadioButton* Radio(QWidget* d, int i) {
    return d->findChild<QRadioButton*>(QStringLiteral("RGPlayProperties%1").arg(i));
  }
  std::string WavFile(const char* name) {
    const auto bytes = sound_fixtures::ToneWav(8000, 8, 1, 100);
    return WriteFile(name, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())))
        .toStdString();
  }
};

TEST_F(SoundDialogsInProjectTest, AFramesSoundThroughTheAddSoundDialog) {
  struct Case {
    const char* what;
    int frame;  // of the first animation; frame 1 plays beep.wav
    std::function<void(TfmAddSound&)> steps;
    size_t projectSounds;
    size_t frameSounds;
    int32_t index;  // of the frame's first reference, when it has one
    // One more than the radio button's number: button 1 gives mode 2 and button 3 gives mode 4.
    // The untouched beep.wav has mode 1. Index and mode are not compared when frameSounds is 0.
    uint8_t mode;
    size_t messages;
  };
  const Case cases[] = {
      {"a project sound from the list", 0,
       [](TfmAddSound& d) {
         d.LBWavs->setCurrentRow(0);
         // Setting the row from code does not emit itemClicked, so the click is sent by hand.
         emit d.LBWavs->itemClicked(d.LBWavs->item(0));
         Radio(&d, 1)->click();
         d.btnOK->click();
       },
       1, 1, 0, 2, 0},
      {"a new sound file", 0,
       [this](TfmAddSound& d) {
         // The project already holds one sound, so the new file becomes the second, at index 1.
         d.edSoundName->setText(QString::fromStdString(WavFile("snd/ding.wav")));
         Radio(&d, 3)->click();
         d.btnOK->click();
       },
       2, 1, 1, 4, 0},
      {"a file that is no sound is refused and nothing changes", 0,
       [this](TfmAddSound& d) {
         d.edSoundName->setText(WriteFile("snd/ding.wav", "no wave"));
         d.btnOK->click();
       },
       1, 0, -1, 0, 1},
      {"the mode of the frame's sound changed", 1,
       [](TfmAddSound& d) {
         EXPECT_EQ(d.edSoundName->text(), "beep.wav");
         Radio(&d, 2)->click();
         d.btnOK->click();
       },
       1, 1, 0, 3, 0},
      {"removed", 1,
       [this](TfmAddSound& d) {
         // The answer must be set before the click, because the question is asked while the click
         // is handled. Yes removes only the frame's reference; the project keeps its one sound.
         ask.answer = UserAnswer::Yes;
         d.btnRemove->click();
       },
       1, 0, -1, 0, 0},
      {"remove answered No", 1,
       [this](TfmAddSound& d) {
         ask.answer = UserAnswer::No;
         d.btnRemove->click();
       },
       1, 1, 0, 1, 0},
      {"cancelled", 1,
       [](TfmAddSound& d) {
         Radio(&d, 3)->click();
         d.btnCancel->click();
       },
       1, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh project. This ends the SetUp made before the test or the previous
    // case, and the framework's final TearDown matches the last SetUp.
    TearDown();
    SetUp();
    ask.messages.clear();
    Select(0, c.frame);
    // Capturing the case by reference is enough, as the dialog runs inside the click below. The
    // cast throws if the command opens a different dialog.
    User([&](QDialog& d) { c.steps(dynamic_cast<TfmAddSound&>(d)); });
    project->PUAddSoundClick();
    EXPECT_EQ(E().Sounds.size(), c.projectSounds);
    const TTuvoFrame& f = *E().Animations[0]->Frames[size_t(c.frame)];
    // Has to be an ASSERT: with a wrong count, Sounds[0] below could read past the end.
    ASSERT_EQ(f.Sounds.size(), c.frameSounds);
    if (c.frameSounds > 0) {
      EXPECT_EQ(f.Sounds[0]->Index, c.index);
      EXPECT_EQ(f.Sounds[0]->Mode, c.mode);
    }
    EXPECT_EQ(ask.messages.size(), c.messages);
  }
}

}  // namespace
}  // namespace tuvo
