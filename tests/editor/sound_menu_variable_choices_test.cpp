// The project window's sound, menu-item, playlist and variable dialogs as its dialog
// set opens them: each is filled from the caller's values, used as a user would, OK'd
// or cancelled, and read back; Assign Sound changes the project's animations itself.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "editor/dialogs/add_playlist.h"
#include "editor/dialogs/add_sound.h"
#include "editor/dialogs/assign_sound.h"
#include "editor/dialogs/edit_text.h"
#include "editor/dialogs/edit_variable.h"
#include "editor/dialogs/new_menu.h"
#include "editor/project_dialogs.h"
#include "editor_test_support.h"
#include "model/kpf_editor.h"
#include "sound_fixtures.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

using sound_fixtures::ToneWav;

// Searches the whole dialog by object name, so it serves both Add Sound and Assign Sound. It gives
// null if there is no such button.
QRadioButton* Radio(QWidget* dialog, int i) {
  return dialog->findChild<QRadioButton*>(QStringLiteral("RGPlayProperties%1").arg(i));
}

// Fixture for the calls on ProjectDialogs(). Its project has one sound, the animations Idle and
// Walk with two frames each, Empty without frames, and the variable Speed.
class ChoiceDialogsTest : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    auto sound = NewTuvoSound();
    sound->FileName = "beep.wav";
    project.Sounds.push_back(std::move(sound));
    for (const char* name : {"Idle", "Walk"}) {
      auto a = NewTuvoEvent();
      a->Name = name;
      a->Frames.push_back(NewTuvoFrame());
      // The second frame is there to show that Assign Sound leaves later frames alone.
      a->Frames.push_back(NewTuvoFrame());
      project.Animations.push_back(std::move(a));
    }
    auto empty = NewTuvoEvent();
    empty->Name = "Empty";
    project.Animations.push_back(std::move(empty));
    project.AddSystemVariables();
    // Gives the variable dialog a name that is already taken.
    project.AddVariable("Speed", vtInteger, "5");
    script = project.AddScript("Hello", "", nullptr, 0);
  }
  // The dialog runs modally with the user's steps, then closes with its own result.
  void User(std::function<void(QDialog&)> steps) {
    dialogs.modal = [steps](QDialog& d) {
      d.show();
      steps(d);
      // A refused OK leaves the dialog visible. That counts as cancelled here, where a real user
      // would go on; so the steps cannot hang a test.
      const int r = d.isVisible() ? int(QDialog::Rejected) : d.result();
      d.hide();
      return r;
    };
  }
  std::string WavFile(const char* name) {
    const auto bytes = ToneWav(8000, 8, 1, 100);
    // The size is passed along because WAV data contains zero bytes.
    return WriteFile(name, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())))
        .toStdString();
  }
  TKPFEditor project;
  int32_t script = 0;
};

TEST_F(ChoiceDialogsTest, AddSound) {
  const std::string wav = WavFile("snd/new.wav");
  const std::string fake = WriteFile("snd/fake.wav", "not a wave").toStdString();
  const std::string text = WriteFile("snd/notes.txt", "la la").toStdString();
  struct Case {
    const char* what;
    std::function<void(TfmAddSound&)> steps;
    TAddSoundAnswer answer;
    std::string name;
    uint8_t mode;
    // Whether one message to the user is expected; the refused names give one, while Cancel and
    // both Remove answers give none.
    bool message;
  };
  const Case cases[] = {
      {"a project sound from the list",
       [](TfmAddSound& d) {
         QTest::mouseClick(d.LBWavs->viewport(), Qt::LeftButton, {},
                           d.LBWavs->visualItemRect(d.LBWavs->item(0)).center());
         // Button 2 comes back as mode 3: choice.Mode is one more than the button's index.
         Radio(&d, 2)->click();
         d.btnOK->click();
       },
       TAddSoundAnswer::Ok, "beep.wav", 3, false},
      {"a project sound typed in other case",
       [](TfmAddSound& d) {
         // No such file exists, yet the name is accepted because it matches the project's beep.wav
         // without regard to case. It is returned as typed.
         d.edSoundName->setText("BEEP.WAV");
         d.btnOK->click();
       },
       TAddSoundAnswer::Ok, "BEEP.WAV", 2, false},
      {"a new sound file",
       [&](TfmAddSound& d) {
         d.edSoundName->setText(QString::fromStdString(wav));
         d.btnOK->click();
       },
       TAddSoundAnswer::Ok, wav, 2, false},
      {"a missing file is refused",
       [&](TfmAddSound& d) {
         // When OK is refused the dialog stays open, so User reports it as rejected and the
         // caller's name and mode stay as they were.
         d.edSoundName->setText(Path("snd/gone.mp3"));
         d.btnOK->click();
       },
       TAddSoundAnswer::Cancel, "old.wav", 2, true},
      {"a WAV file that is none is refused",
       [&](TfmAddSound& d) {
         d.edSoundName->setText(QString::fromStdString(fake));
         d.btnOK->click();
       },
       TAddSoundAnswer::Cancel, "old.wav", 2, true},
      {"a file of another kind is refused",
       [&](TfmAddSound& d) {
         d.edSoundName->setText(QString::fromStdString(text));
         d.btnOK->click();
       },
       TAddSoundAnswer::Cancel, "old.wav", 2, true},
      {"a folder is refused",
       [&](TfmAddSound& d) {
         d.edSoundName->setText(Path("snd"));
         d.btnOK->click();
       },
       TAddSoundAnswer::Cancel, "old.wav", 2, true},
      {"remove answered Yes",
       [this](TfmAddSound& d) {
         // The answer has to be set before the click, which asks at once.
         ask.answer = UserAnswer::Yes;
         d.btnRemove->click();
       },
       TAddSoundAnswer::Remove, "", 2, false},
      {"remove answered No changes nothing",
       [this](TfmAddSound& d) {
         // The dialog closes with its remove result here too, but the name is still there, so the
         // caller gets Cancel and not Remove.
         ask.answer = UserAnswer::No;
         d.btnRemove->click();
       },
       TAddSoundAnswer::Cancel, "old.wav", 2, false},
      {"cancel",
       [](TfmAddSound& d) {
         // Button 0 would be mode 1; the expected 2 shows that Cancel drops it.
         Radio(&d, 0)->click();
         d.btnCancel->click();
       },
       TAddSoundAnswer::Cancel, "old.wav", 2, false},
  };
  for (const Case& c : cases) {
    // The messages gather over the cases, and each case counts its own.
    ask.messages.clear();
    // A new choice for each case, so one case's answer is not the next one's start.
    TAddSoundChoice choice;
    choice.ProjectSounds = {"beep.wav", "song.mid"};
    choice.Name = "old.wav";
    choice.Mode = 2;
    choice.RemoveEnabled = true;
    bool filled = false;
    User([&](QDialog& d) {
      // The cast to a reference throws if another dialog was opened, so a wrong dialog cannot pass
      // unnoticed.
      auto& fm = dynamic_cast<TfmAddSound&>(d);
      // Mode 2 of the choice must show as button 1. The flag also proves that the dialog was
      // opened at all, as it stays false if the steps never run.
      filled = fm.edSoundName->text() == "old.wav" && fm.PlayModeItem() == 1 && fm.LBWavs->count() == 2 &&
               fm.LBWavs->isEnabled() && fm.btnRemove->isEnabled();
      c.steps(fm);
    });
    EXPECT_EQ(ProjectDialogs().AddSound(nullptr, choice), c.answer) << c.what;
    EXPECT_TRUE(filled) << c.what;
    EXPECT_EQ(choice.Name, c.name) << c.what;
    EXPECT_EQ(choice.Mode, c.mode) << c.what;
    EXPECT_EQ(ask.messages.size(), c.message ? 1u : 0u) << c.what;
  }
}

TEST_F(ChoiceDialogsTest, AddSoundForAFrameWithoutSoundHasNoListAndNoRemove) {
  // With its default values the choice has no project sounds, no name and no right to remove,
  // which is what the disabled list and button show.
  TAddSoundChoice choice;
  User([](QDialog& d) {
    auto& fm = dynamic_cast<TfmAddSound&>(d);
    EXPECT_FALSE(fm.LBWavs->isEnabled());
    EXPECT_FALSE(fm.btnRemove->isEnabled());
    // A new sound starts at the first play mode, not at none.
    EXPECT_EQ(fm.PlayModeItem(), 0);
    EXPECT_TRUE(fm.edSoundName->text().isEmpty());
    fm.btnOK->click();
  });
  EXPECT_EQ(ProjectDialogs().AddSound(nullptr, choice), TAddSoundAnswer::Cancel) << "no name: nothing to add";
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_EQ(ask.messages[0], "No sound file chosen");
}

TEST_F(ChoiceDialogsTest, SoundFileProblems) {
  // Writing a file inside makes a folder named folder.wav: its extension is that of a sound, so
  // only the check for a real file can refuse it.
  WriteFile("folder.wav/x", "");
  const struct {
    const char* what;
    QString file;
    QString problem;  // what the message begins with; empty = none
  } cases[] = {
      {"a WAV file", QString::fromStdString(WavFile("ok.WAV")), ""},
      {"other kinds are not read through", WriteFile("tune.MID", "MThd"), ""},
      {"a module", WriteFile("song.xm", "x"), ""},
      {"a WAV file that is none", WriteFile("bad.wav", "RIFF"), "Not a valid WAV file. \"" + Path("bad.wav") + "\""},
      {"a picture", WriteFile("pic.png", "x"), "Not a supported sound file \"" + Path("pic.png") + "\""},
      {"no extension", WriteFile("noise", "x"), "Not a supported sound file"},
      {"a missing file", Path("none.wav"), "Cannot open file \"" + Path("none.wav") + "\". "},
      {"a folder", Path("folder.wav"), "Cannot open file \"" + Path("folder.wav") + "\". Not a file"},
      {"no name", "", "No sound file chosen"},
  };
  for (const auto& c : cases) {
    const QString problem = SoundFileProblem(c.file.toStdString());
    // Needs its own branch, because every string starts with an empty one and the other test would
    // then accept a message.
    if (c.problem.isEmpty())
      EXPECT_TRUE(problem.isEmpty()) << c.what << ": " << problem.toStdString();
    else
      EXPECT_TRUE(problem.startsWith(c.problem)) << c.what << ": " << problem.toStdString();
  }
  // A damaged WAV of any length or with any header byte flipped gives a message or
  // passes, never a crash.
  const auto good = ToneWav(8000, 16, 2, 50);
  auto bytes = [](const std::vector<uint8_t>& b, size_t n) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(n));
  };
  // Goes byte by byte through the first 64 lengths, where the headers lie, and then in steps of 37
  // to keep the number of files small.
  for (size_t n = 0; n < good.size(); n += (n < 64 ? 1 : 37)) {
    const QString problem = SoundFileProblem(WriteFile("cut.wav", bytes(good, n)).toStdString());
    // The RIFF header takes 12 bytes, the head of the format chunk 8 and its data 16, together 36.
    // A shorter file cannot hold a full format; from 36 on either outcome is accepted.
    if (n < 36) {
      EXPECT_FALSE(problem.isEmpty()) << n << ": cut inside the header or format";
    }
  }
  // 44 is those 36 bytes plus the 8 of the data chunk's head.
  for (size_t i = 0; i < 44; ++i) {
    // Copied anew each time, so exactly one byte differs from the good file.
    auto flipped = good;
    flipped[i] ^= 0xFF;
    (void)SoundFileProblem(WriteFile("flip.wav", bytes(flipped, flipped.size())).toStdString());
  }
}

TEST_F(ChoiceDialogsTest, AssignSoundChangesTheProjectsAnimations) {
  // Idle already plays another sound first; Walk plays nothing.
  auto other = NewTuvoSound();
  // An index other than 0, the one being assigned, so the two sounds can be told apart after OK.
  other->Index = 5;
  other->FileName = "other.wav";
  project.Animations[0]->Frames[0]->Sounds.push_back(std::move(other));
  struct Case {
    const char* what;
    std::function<void(TfmAssignSound&)> steps;
    bool ok;
    size_t idleSounds;
    size_t walkSounds;
  };
  // The project is not reset between the cases, so they build on each other. After the second,
  // Idle has two sounds and Walk one; the third takes one from Idle and leaves Walk's.
  const Case cases[] = {
      {"cancel changes nothing",
       [](TfmAssignSound& d) {
         d.CBAnimation->item(1)->setCheckState(Qt::Checked);
         d.btnCancel->click();
       },
       false, 1, 0},
      {"OK gives both the sound and keeps Idle's other sound first",
       [](TfmAssignSound& d) {
         d.CBAnimation->item(0)->setCheckState(Qt::Checked);
         // The mode is given to the current row, so Walk must be selected before button 3 is
         // clicked.
         d.CBAnimation->setCurrentRow(1);
         d.CBAnimation->item(1)->setCheckState(Qt::Checked);
         Radio(&d, 3)->click();
         d.btnOK->click();
       },
       true, 2, 1},
      {"OK with Idle unchecked takes only this sound away",
       [](TfmAssignSound& d) {
         // Walk is not touched here: the dialog finds it checked from the case before, and OK must
         // keep it so.
         d.CBAnimation->item(0)->setCheckState(Qt::Unchecked);
         d.btnOK->click();
       },
       true, 1, 1},
  };
  for (const Case& c : cases) {
    TAssignSoundChoice choice;
    choice.FileName = "beep.wav";
    choice.SoundIndex = 0;
    // The choice holds pointers to the project's own animations, so after OK there is nothing to
    // copy back.
    for (const auto& a : project.Animations) choice.Animations.push_back(a.get());
    User([&](QDialog& d) {
      auto& fm = dynamic_cast<TfmAssignSound&>(d);
      EXPECT_EQ(fm.lblSound->text(), "beep.wav");
      EXPECT_EQ(fm.CBAnimation->count(), 3);
      c.steps(fm);
    });
    EXPECT_EQ(ProjectDialogs().AssignSound(nullptr, choice), c.ok) << c.what;
    EXPECT_EQ(project.Animations[0]->Frames[0]->Sounds.size(), c.idleSounds) << c.what;
    EXPECT_EQ(project.Animations[1]->Frames[0]->Sounds.size(), c.walkSounds) << c.what;
    // The foreign sound must stay at the front in all three cases, also when the assigned one is
    // added or taken away.
    EXPECT_EQ(project.Animations[0]->Frames[0]->Sounds[0]->Index, 5) << c.what;
    EXPECT_TRUE(project.Animations[1]->Frames[1]->Sounds.empty()) << c.what;
    EXPECT_TRUE(project.Animations[2]->Frames.empty()) << c.what;
  }
  ASSERT_EQ(project.Animations[1]->Frames[0]->Sounds.size(), 1u);
  // Mode 4 comes from button 3 in the second case, so it also shows that the last OK did not reset
  // it.
  const TTuvoSound& given = *project.Animations[1]->Frames[0]->Sounds[0];
  EXPECT_EQ(given.Index, 0);
  EXPECT_EQ(given.FileName, "beep.wav");
  EXPECT_EQ(given.Mode, 4);
}

TEST_F(ChoiceDialogsTest, MenuItem) {
  auto picture = std::make_shared<TRVBitmap>();
  picture->Width = 16;
  picture->Height = 16;
  // 256 pixels are 16 x 16, all opaque green, the same colour as the KeyColour given below.
  picture->SetPixels(std::vector<uint32_t>(256, 0xFF00FF00u));
  struct Case {
    const char* what;
    std::function<void(TfmNewMenu&)> steps;
    bool ok;
    std::string caption;
    int parent;
    bool picture;
    int32_t scriptId;
  };
  const Case cases[] = {
      {"edited and OK'd",
       [](TfmNewMenu& d) {
         d.edMenuCaption->setText("Say hello");
         d.CBSubMenu->setCurrentIndex(1);
         // The click calls ChooseScript with tag 0, as no script is chosen yet, and gets 1000
         // back.
         QTest::mouseClick(d.lblScriptName, Qt::LeftButton);
         d.CBEnabled->setChecked(true);
         d.btnOK->click();
       },
       true, "Say hello", 1, true, 1000},
      {"picture cleared",
       [](TfmNewMenu& d) {
         // A cleared picture must come back as a null pointer and not as an empty bitmap.
         d.btnClearImage->click();
         d.btnOK->click();
       },
       true, "Hi", 0, false, -1},
      {"cancelled",
       [](TfmNewMenu& d) {
         d.edMenuCaption->setText("x");
         d.btnCancel->click();
       },
       false, "Hi", 0, true, -1},
  };
  for (const Case& c : cases) {
    TMenuItemChoice choice;
    choice.Editor = &project;
    choice.Parents = {"<Top Menu>", "Tools"};
    choice.Caption = "Hi";
    // The three cases share this one bitmap. The dialog has to work on a copy, or clearing it in
    // the second case would spoil the third.
    choice.Picture = picture;
    choice.Transparent = true;
    choice.KeyColour = RGBColor(0, 255, 0);
    // Stands in for the script window: it answers 1000 when no script was set and otherwise leaves
    // the tag as it is.
    choice.ChooseScript = [](int32_t& tag) { tag = tag == 0 ? 1000 : tag; };
    User([&](QDialog& d) {
      auto& fm = dynamic_cast<TfmNewMenu&>(d);
      EXPECT_EQ(fm.edMenuCaption->text(), "Hi") << c.what;
      EXPECT_EQ(fm.CBSubMenu->count(), 2) << c.what;
      EXPECT_EQ(fm.lblScriptName->text(), "[None]") << c.what;
      EXPECT_EQ(fm.Picture->Width, 16) << c.what;
      EXPECT_TRUE(fm.Picture->Transparent) << c.what;
      EXPECT_FALSE(fm.CBEnabled->isChecked()) << c.what;
      c.steps(fm);
    });
    EXPECT_EQ(ProjectDialogs().EditMenuItem(nullptr, choice), c.ok) << c.what;
    EXPECT_EQ(choice.Caption, c.caption) << c.what;
    EXPECT_EQ(choice.ParentIndex, c.parent) << c.what;
    EXPECT_EQ(choice.Picture != nullptr, c.picture) << c.what;
    EXPECT_EQ(choice.ScriptId, c.scriptId) << c.what;
    // This condition singles out the first case, the only one that ticks the box and presses OK.
    EXPECT_EQ(choice.Enabled, c.ok && c.scriptId == 1000) << c.what;
    EXPECT_EQ(choice.KeyColour, RGBColor(0, 255, 0)) << c.what;
  }
  // Checked after the last case, so clearing and cancelling are covered as well.
  EXPECT_EQ(picture->GetPixel(3, 3), 0xFF00FF00u) << "the caller's picture is not edited";
}

TEST_F(ChoiceDialogsTest, Playlist) {
  struct Case {
    const char* what;
    std::function<void(TfmAddPlaylist&)> steps;
    bool ok;
    std::string title;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"entries added and OK'd",
       [](TfmAddPlaylist& d) {
         d.edPlaylistTitle->setText("Dance");
         d.LBAvail->setCurrentRow(1);
         // Row 1 of the offered entries is "<<Other>>"; it is added behind "Idle", which the
         // playlist already had.
         d.btnAdd->click();
         d.CBPlayRandom->setChecked(true);
         d.btnOK->click();
       },
       true,
       "Dance",
       {"Idle", "<<Other>>"}},
      {"a title emptied cannot be OK'd",
       [](TfmAddPlaylist& d) {
         d.edPlaylistTitle->clear();
         // The button is disabled without a title, so the click does nothing, the dialog stays
         // open and User reports it as rejected.
         d.btnOK->click();
       },
       false,
       "Playlist - 1",
       {"Idle"}},
      {"cancelled", [](TfmAddPlaylist& d) { d.btnCancel->click(); }, false, "Playlist - 1", {"Idle"}},
  };
  for (const Case& c : cases) {
    TPlaylistChoice choice;
    choice.Title = "Playlist - 1";
    choice.Description = "two\r\nlines";
    choice.Available = {"Idle", "<<Other>>"};
    choice.Selected = {"Idle"};
    // The dialog shows no such value to the user; it must come back unchanged.
    choice.Reserved = 7;
    User([&](QDialog& d) { c.steps(dynamic_cast<TfmAddPlaylist&>(d)); });
    EXPECT_EQ(ProjectDialogs().EditPlaylist(nullptr, choice), c.ok) << c.what;
    EXPECT_EQ(choice.Title, c.title) << c.what;
    EXPECT_EQ(choice.Selected, c.entries) << c.what;
    // Only the case that ends with OK ticks the box, so the expected value equals c.ok.
    EXPECT_EQ(choice.PlayRandom, c.ok) << c.what;
    EXPECT_EQ(choice.Reserved, 7) << c.what;
  }
}

TEST_F(ChoiceDialogsTest, Variable) {
  struct Case {
    const char* what;
    std::string oldName;
    // 0 is a number and 1 a text; it decides which of the value fields the dialog uses.
    int type;
    std::string value;
    std::function<void(TfmEditVariable&)> steps;
    bool ok;
    std::string name;
    int typeAfter;
    std::string valueAfter;
  };
  const Case cases[] = {
      {"a new number", "", 0, "0",
       [](TfmEditVariable& d) {
         // The blanks around the name are expected to be cut off.
         d.edVariableName->setText(" Lives ");
         d.edNumberDefaultValue->setValue(-3);
         d.btnOK->click();
       },
       true, "Lives", 0, "-3"},
      {"a number shown from its text", "Speed", 0, "5",
       [](TfmEditVariable& d) {
         EXPECT_EQ(d.edNumberDefaultValue->value(), 5);
         // The name differs from the old one in case alone. It is allowed because the variable
         // being edited does not count as a clash with itself.
         d.edVariableName->setText("SPEED");
         d.btnOK->click();
       },
       true, "SPEED", 0, "5"},
      {"a text through the text editor", "", 1, "a\r\nb",
       [this](TfmEditVariable& d) {
         d.edVariableName->setText("Greeting");
         // The browse button opens a second modal dialog, so the steps are exchanged for ones that
         // fit the text editor. They accept only if "a\r\nb" arrived there as two lines.
         dialogs.modal = [](QDialog& t) {
           return dynamic_cast<TfmEditText&>(t).Lines().size() == 2 ? int(QDialog::Accepted) : 0;
         };
         // The text comes back from the editor with a line break after its last line too, hence
         // "a\r\nb\r\n" as the expected value.
         d.SBBrowseText->click();
         d.btnOK->click();
       },
       true, "Greeting", 1, "a\r\nb\r\n"},
      {"a taken name keeps the dialog open", "", 0, "0",
       [](TfmEditVariable& d) {
         // Clashes with Speed although the case differs. OldName is empty here, so this is a new
         // variable and no exception applies.
         d.edVariableName->setText("speed");
         d.btnOK->click();
       },
       false, "", 0, "0"},
      {"cancelled", "Speed", 1, "x",
       [](TfmEditVariable& d) {
         d.edVariableName->setText("Other");
         d.btnCancel->click();
       },
       false, "Speed", 1, "x"},
  };
  for (const Case& c : cases) {
    TVariableChoice choice;
    choice.Project = &project;
    choice.OldName = c.oldName;
    choice.Name = c.oldName;
    choice.ValueType = c.type;
    choice.Value = c.value;
    // Sets the modal steps anew for each case, which also replaces those left by the text editor
    // case.
    User([&](QDialog& d) { c.steps(dynamic_cast<TfmEditVariable&>(d)); });
    EXPECT_EQ(ProjectDialogs().EditVariable(nullptr, choice), c.ok) << c.what;
    EXPECT_EQ(choice.Name, c.name) << c.what;
    EXPECT_EQ(choice.ValueType, c.typeAfter) << c.what;
    EXPECT_EQ(choice.Value, c.valueAfter) << c.what;
  }
}

}  // namespace
}  // namespace tuvo
