/*
 * Exercises the build dialog without showing it: tests fill a project, load it into the dialog,
 * set controls or call the click handlers, and compare the controls and the project afterwards.
 * Build settings go back only through StoreToProject, whereas compression rewrites the project's
 * sounds at once. Messages the dialog would show are collected in the fixture's ask.messages,
 * which the failure tests read.
 */
#include "editor/dialogs/build_executable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "editor_test_support.h"
#include "model/kpf_editor.h"
#include "sound_fixtures.h"
#include "util/file_helpers.h"
#include "util/stream.h"

namespace tuvo {
namespace {

using namespace sound_fixtures;

// Supplies each test with its own project, which must be filled before LoadFromProject; sounds
// added later show up after Refresh.
class BuildDialog : public test::EditorFixture {
 protected:
  void AddSound(const std::string& name, std::vector<uint8_t> bytes) {
    auto s = NewTuvoSound();
    s->FileName = name;
    s->Kind = GetMediaKind(name);
    // Taken before the bytes are moved into Data, since the vector cannot be relied on to keep its
    // size after the move.
    s->Size = int32_t(bytes.size());
    s->Data = std::move(bytes);
    project.Sounds.push_back(std::move(s));
  }
  // Saves a plain red picture under the fixture's path and returns its name. The file extension
  // decides the format, so the same helper yields PNG and BMP files.
  QString Picture(const QString& name, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString p = Path(name);
    EXPECT_TRUE(image.save(p));
    return p;
  }
  TKPFEditor project;
};

TEST_F(BuildDialog, TheProjectsBuildSettingsComeAndGoBack) {
  project.BuildTitle = "Bloop";
  project.BuildDescription = "A small creature";
  // Major version in the top byte, minor in the next, build number in the low 16 bits: 1.2.345 is
  // 16777216 + 131072 + 345 = 16908633.
  project.BuildVersion = (1 << 24) + (2 << 16) + 345;
  project.BuildOptions = boScreenSaver | boEmbedFiles;
  project.BuildFiles = {"/data/readme.txt", "/data/extra.bin"};
  TfmBuildExecutable d;
  d.LoadFromProject(project);
  EXPECT_EQ(d.edTitle->text(), "Bloop");
  EXPECT_EQ(d.edMajorVersion->value(), 1);
  EXPECT_EQ(d.edMinorVersion->value(), 2);
  EXPECT_EQ(d.edBuildVersion->value(), 345);
  EXPECT_TRUE(d.CBSCR->isChecked());
  EXPECT_FALSE(d.CBHideAbout->isChecked());
  EXPECT_TRUE(d.CBEmbed->isChecked());
  EXPECT_EQ(d.FileList->count(), 2);

  d.edTitle->setText("Bloop 2");
  d.edMinorVersion->setValue(3);
  d.CBSCR->setChecked(false);
  d.CBHideAbout->setChecked(true);
  d.CBcreateinstaller->setChecked(true);
  d.CBEmbed->setChecked(false);  // the list is kept anyway
  ASSERT_TRUE(d.LoadIconFile(Picture("icon.png", 32, 32)));
  d.StoreToProject();
  EXPECT_EQ(project.BuildTitle, "Bloop 2");
  EXPECT_EQ(project.BuildDescription, "A small creature");
  EXPECT_EQ(project.BuildVersion, (1 << 24) + (3 << 16) + 345);
  // Compared as a whole, so the bits of the two cleared boxes must be gone as well as the new ones
  // set.
  EXPECT_EQ(project.BuildOptions, boHideAbout | boCreateInstaller);
  EXPECT_EQ(project.BuildFiles, (TStrings{"/data/readme.txt", "/data/extra.bin"}));
  ASSERT_TRUE(project.BuildIcon);
  // The icon is kept as a bitmap file, which starts with the letters BM, although it was loaded
  // from a PNG.
  EXPECT_EQ(project.BuildIcon->Memory()[0], 'B');
  EXPECT_EQ(project.BuildIcon->Memory()[1], 'M');

  // A second dialog proves that the stored icon can be read back, since it shares nothing with the
  // first but the project.
  TfmBuildExecutable again;
  again.LoadFromProject(project);
  EXPECT_EQ(again.IconPicture.size(), QSize(32, 32));
  EXPECT_EQ(again.IconPicture.pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(BuildDialog, ColourLimitFollowsTheChoice) {
  TfmBuildExecutable d;
  // 255 stands for no reduction. With reduction on, the limit is the exponent of the colour count:
  // 8 colours give 3 because 2 to the power 3 is 8, and 256 give 8.
  EXPECT_EQ(d.ColourLimit(), 255);
  d.CBReduceColors->setChecked(true);
  EXPECT_EQ(d.CBColors->currentText(), "256 Colors") << "checking selects 256 colours";
  const struct {
    const char* Item;
    uint8_t Limit;
  } kCases[] = {{"8 Colors", 3}, {"16 Colors", 4}, {"32 Colors", 5}, {"64 Colors", 6}, {"128 Colors", 7},
                {"256 Colors", 8}};
  for (const auto& c : kCases) {
    d.CBColors->setCurrentText(c.Item);
    EXPECT_EQ(d.ColourLimit(), c.Limit) << c.Item;
  }
  d.CBReduceColors->setChecked(false);
  EXPECT_EQ(d.ColourLimit(), 255);
}

TEST_F(BuildDialog, IconPicturesBecomeThirtyTwoPixelsSquare) {
  TfmBuildExecutable d;
  ASSERT_TRUE(d.LoadIconFile(Picture("big.png", 48, 48)));
  EXPECT_EQ(d.IconPicture.size(), QSize(32, 32));
  ASSERT_TRUE(d.LoadIconFile(Picture("exact.bmp", 32, 32)));
  EXPECT_EQ(d.IconPicture.size(), QSize(32, 32));
  const QImage before = d.IconPicture;
  // A file that cannot be read as a picture returns false and leaves the icon chosen earlier in
  // place.
  EXPECT_FALSE(d.LoadIconFile(WriteFile("not-a-picture.gif", "GIF89a broken")));
  EXPECT_EQ(d.IconPicture, before);
}

TEST_F(BuildDialog, WavTotalEnablesCompression) {
  TfmBuildExecutable d;
  d.LoadFromProject(project);
  EXPECT_EQ(d.lbTotalSize->text(), "0");
  EXPECT_FALSE(d.btnCompress->isEnabled());
  EXPECT_FALSE(d.btnACM->isEnabled());
  AddSound("tone.wav", ToneWav(22050, 8, 1, 1000));
  AddSound("song.mid", OneNoteMidi());
  d.Refresh();
  // 1000 bytes of 8-bit mono samples plus the 44 bytes of WAV header. The MIDI song adds nothing
  // to the total.
  EXPECT_EQ(d.lbTotalSize->text(), "1,044");
  EXPECT_TRUE(d.btnCompress->isEnabled());
}

TEST_F(BuildDialog, CompressingStoresTheDefaultFormatWhenNoneWasChosen) {
  AddSound("cd.wav", ToneWav(44100, 16, 2, 44100));
  std::vector<uint8_t> notified;
  project.OnCommand = [&](const void*, uint8_t code, const CommandParam&, const CommandParam&) {
    notified.push_back(code);
  };
  TfmBuildExecutable d;
  d.LoadFromProject(project);
  d.btnCompressClick();
  // Exactly one notification is expected for the whole run.
  EXPECT_EQ(notified, std::vector<uint8_t>{ecRefresh});
  EXPECT_TRUE(project.Modified);
  TReadOnlyMemoryStream in(project.Sounds[0]->Data.data(), int64_t(project.Sounds[0]->Data.size()));
  TWavStream w;
  w.LoadFromWavStream(in);
  EXPECT_EQ(w.Format, PcmFormat(22050, 8, 1));
  // The source is one second of 16-bit stereo at 44100 Hz, 176400 bytes of samples. One second of
  // 8-bit mono at 22050 Hz takes 22050, and with the 44-byte header the total below becomes
  // 22,094.
  EXPECT_EQ(w.Size(), 22050);
  // The total is not zero here, so the button depends on whether something is left to compress and
  // not just on WAV files being present.
  EXPECT_FALSE(d.btnCompress->isEnabled());
  EXPECT_FALSE(d.btnACM->isEnabled());
  EXPECT_EQ(d.lbTotalSize->text(), "22,094");
  EXPECT_TRUE(ask.messages.empty());
}

TEST_F(BuildDialog, ACompressionFailureIsShownAndChangesNothing) {
  AddSound("good.wav", ToneWav(44100, 16, 1, 4410));
  // Only the first four bytes of a WAV file, so it cannot be parsed. It comes after a good sound
  // on purpose: that one could be converted, yet must keep its old bytes when a later one fails.
  AddSound("broken.wav", {'R', 'I', 'F', 'F'});
  const auto before = project.Sounds[0]->Data;
  TfmBuildExecutable d;
  d.LoadFromProject(project);
  d.btnCompressClick();
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_TRUE(ask.messages[0].startsWith("broken.wav: ")) << ask.messages[0].toStdString();
  EXPECT_EQ(project.Sounds[0]->Data, before);
  EXPECT_TRUE(d.btnCompress->isEnabled());
}

TEST_F(BuildDialog, ASecondStageFormatIsUsedAndNonPcmIsRefused) {
  AddSound("cd.wav", ToneWav(44100, 16, 2, 44100));
  TfmBuildExecutable d;
  d.LoadFromProject(project);
  auto keep = TfmBuildExecutable::ChooseFormat;
  TWaveFormat answer = PcmFormat(11025, 16, 1);
  // Captures answer by reference, so changing its tag between the two clicks changes what the next
  // click chooses.
  TfmBuildExecutable::ChooseFormat = [&](TWaveFormat& f, QWidget*) {
    f = answer;
    return true;
  };
  answer.FormatTag = 2;  // MS ADPCM
  d.btnACMClick();
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_EQ(ask.messages[0], "You can only choose PCM format for this compression");
  EXPECT_EQ(d.CompressionFormat.FormatTag, 2) << "the choice stays";
  answer.FormatTag = kWaveFormatPcm;
  d.btnACMClick();
  TfmBuildExecutable::ChooseFormat = keep;
  d.btnCompressClick();
  TReadOnlyMemoryStream in(project.Sounds[0]->Data.data(), int64_t(project.Sounds[0]->Data.size()));
  TWavStream w;
  w.LoadFromWavStream(in);
  EXPECT_EQ(w.Format, PcmFormat(11025, 16, 1));
  // One second at 11025 Hz with two bytes per mono sample, 22050 bytes.
  EXPECT_EQ(w.Size(), 11025 * 2);
}

}  // namespace
}  // namespace tuvo
