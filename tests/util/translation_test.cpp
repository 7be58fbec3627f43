/*
 * Checks the lookup of interface texts in INI language files, the per-user copy that collects
 * texts without a translation, and the listing of languages. The fixture builds a temporary tree
 * with a "language" folder for shipped files and a "user" folder for the copy, then points the
 * process-wide settings at both. Tests usually put a file in place with Use, call TranslateText,
 * and check the answer or, after FlushTranslationCopy, the bytes of the copy. The loaded language
 * is cached, so a changed file shows only after ResetTranslationCache or another choice of
 * language.
 */
#include "util/translation.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <csignal>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>

namespace tuvo {
namespace {
namespace fs = std::filesystem;

class TranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart and the test name keeps tests within one
    // process apart.
    root = fs::temp_directory_path() / ("tuvo-translation-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "language");
    SetLanguageFolders({(root / "language").string()});
    // The user folder is named but not created, so a test can tell from the copy's existence
    // whether anything was written. Flushing has to create the folder itself.
    SetUserLanguageFolder((root / "user").string());
    SetCurrentLanguageFile("");
  }
  void TearDown() override {
    // These settings outlive the fixture object, so they are emptied before the folders they name
    // are deleted. An empty folder list brings back the defaults.
    SetLanguageFolders({});
    SetUserLanguageFolder("");
    SetCurrentLanguageFile("");
    fs::remove_all(root);
  }
  void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the bytes can be read
    // back on the next line. Binary mode keeps each \r\n as written.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // A file that cannot be opened gives an empty string, not an error.
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // A language file and its choice.
  void Use(const std::string& body, const std::string& name = "test.ini") {
    // The file must exist before it is chosen. The reset then makes a new body under an already
    // chosen name take effect.
    Write(root / "language" / name, body);
    SetCurrentLanguageFile(name);
    ResetTranslationCache();
  }
  fs::path Shipped(const std::string& name = "test.ini") { return root / "language" / name; }
  fs::path UserCopy(const std::string& name = "test.ini") { return root / "user" / name; }

  fs::path root;
};

// Single-byte text (\xE4 is one character) with one case per line: a plain entry, an empty
// translation, blanks and quotes around a value, and a commented-out entry.
const char* const kGerman =
    "[Language]\r\nName=Deutsch\r\nAuthor=Tuvo\r\n[STRINGS]\r\nSounds=Kl\xE4nge\r\nOpen=\r\n"
    "Save = \"Speichern\"\r\n; Cancel=Abbrechen\r\n";

TEST_F(TranslationTest, TranslatesTrimmedTextsAndKeepsUntranslatedOnesExactly) {
  Use(kGerman);
  EXPECT_EQ(TranslateText("Sounds"), "Kl\xE4nge");
  EXPECT_EQ(TranslateText("  Sounds "), "Kl\xE4nge");
  EXPECT_EQ(TranslateText("sounds"), "Kl\xE4nge");  // keys ignore letter case
  EXPECT_EQ(TranslateText(" Open "), " Open ");     // empty translation: the text, blanks kept
  EXPECT_EQ(TranslateText("Save"), "Speichern");
  EXPECT_EQ(TranslateText("Cancel"), "Cancel");  // a comment line is no key
  // The entry stands under [STRINGS], so asking with "Other" must not find it.
  EXPECT_EQ(TranslateText("Sounds", "Other"), "Sounds");
}

TEST_F(TranslationTest, NeverTranslatedTextsAreNotLookedUpOrAdded) {
  // Translations for "-" and "[Select None]" are present on purpose: getting the text back then
  // proves that the lookup was skipped, not that it failed.
  Use("[Language]\r\nName=X\r\n[STRINGS]\r\n-=Strich\r\n[Select None]=Nichts\r\n");
  for (const char* text : {"-", "", "   ", "[Select None]", "12345", " 3.14 "}) {
    EXPECT_EQ(TranslateText(text), text) << text;
  }
  // With nothing collected, flushing succeeds and creates no file.
  EXPECT_TRUE(FlushTranslationCopy());
  EXPECT_FALSE(fs::exists(UserCopy()));
}

TEST_F(TranslationTest, MissingTextsGoToThePerUserCopyOnly) {
  Use(kGerman);
  const std::string shipped = Read(Shipped());
  EXPECT_EQ(TranslateText("Sounds list"), "Sounds list");
  EXPECT_EQ(TranslateText("Sounds list"), "Sounds list");  // added once
  EXPECT_EQ(TranslateText("Kl\xE4nge"), "Kl\xE4nge");      // a translation looked up is a new text
  EXPECT_EQ(Read(Shipped()), shipped);
  ASSERT_TRUE(FlushTranslationCopy());
  const std::string copy = Read(UserCopy());
  EXPECT_NE(copy.find("Sounds=Kl\xE4nge"), std::string::npos);  // a copy of the whole file
  EXPECT_NE(copy.find("Sounds list=\r\n"), std::string::npos);
  EXPECT_NE(copy.find("Kl\xE4nge=\r\n"), std::string::npos);
  // The first and the last occurrence coincide only if the key was added once, although it was
  // asked for twice.
  EXPECT_EQ(copy.find("Sounds list="), copy.rfind("Sounds list="));
  // A translator fills the copy in; the next run uses it.
  std::string filled = copy;
  // 12 is the length of "Sounds list=", so only the key and its equals sign are replaced and the
  // line end stays.
  filled.replace(filled.find("Sounds list="), 12, "Sounds list=Klangliste");
  Write(UserCopy(), filled);
  ResetTranslationCache();
  EXPECT_EQ(TranslateText("Sounds list"), "Klangliste");
  EXPECT_EQ(TranslateText("Sounds"), "Kl\xE4nge");
}

TEST_F(TranslationTest, NewTextsAreWrittenToTheCopyTogetherNotOneByOne) {
  Use(kGerman);
  const std::string work = "[STRINGS]\r\nOld=Alt\r\n";
  // A copy that already exists is extended, not rebuilt from the shipped file: the result below
  // has no [Language] section.
  Write(UserCopy(), work);
  for (const char* t : {"One", "Two", "Three"}) EXPECT_EQ(TranslateText(t), t);
  EXPECT_EQ(Read(UserCopy()), work);  // nothing written per text
  ASSERT_TRUE(FlushTranslationCopy());
  EXPECT_EQ(Read(UserCopy()), "[STRINGS]\r\nOld=Alt\r\nOne=\r\nTwo=\r\nThree=\r\n");
  // Choosing another language writes what was collected for the first one.
  EXPECT_EQ(TranslateText("Four"), "Four");
  Write(Shipped("other.ini"), "[STRINGS]\r\n");
  // "Four" is still pending here. It belongs to test.ini, so the switch must write it to that copy
  // and create none for other.ini.
  SetCurrentLanguageFile("other.ini");
  EXPECT_NE(Read(UserCopy()).find("Three=\r\nFour=\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(UserCopy("other.ini")));
}

TEST_F(TranslationTest, WithAnEventLoopTheTextsOfOneStepAreWrittenOnce) {
  int argc = 1;
  // Qt keeps using argc and argv while the application exists, so they are declared before it and
  // destroyed after it.
  char name[] = "translation_test";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  // Only one application object may exist per process. One made here ends with the test, so later
  // tests run without it again.
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  Use("[STRINGS]\r\n");
  EXPECT_EQ(TranslateText("First"), "First");
  EXPECT_EQ(TranslateText("Second"), "Second");
  EXPECT_FALSE(fs::exists(UserCopy()));
  // With an application present the write waits for the event loop, so one pass stores both texts
  // together.
  QCoreApplication::processEvents();
  EXPECT_EQ(Read(UserCopy()), "[STRINGS]\r\nFirst=\r\nSecond=\r\n");
}

// A disk that fills up while the copy is written: the file size limit of the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // SIGXFSZ would end the process by default. Ignored, it lets the write past the limit fail
    // with an error that the code under test can handle.
    old_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit l = saved_;
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process can raise
    // the soft one again.
    l.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &l);
  }
  // Undoes the steps in reverse: the limit goes first, so no write can meet it once the old signal
  // handling is back.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_);
  }

 private:
  rlimit saved_{};
  void (*old_)(int) = nullptr;
};

TEST_F(TranslationTest, AFailedWriteKeepsTheTranslatorsCopyAndTheNewTexts) {
  Use(kGerman);
  std::string work = "[STRINGS]\r\n";
  // Fifty lines of more than 20 bytes each make the copy far larger than the 100 bytes allowed
  // below, so rewriting it must fail partway.
  for (int i = 0; i < 50; ++i) work += "Text " + std::to_string(i) + "=Übersetzung " + std::to_string(i) + "\r\n";
  Write(UserCopy(), work);
  EXPECT_EQ(TranslateText("Brand new"), "Brand new");
  {
    // The limit covers the whole process, so the block confines it to the one flush.
    FileSizeLimit full(100);
    EXPECT_FALSE(FlushTranslationCopy());
  }
  EXPECT_EQ(Read(UserCopy()), work);
  for (const auto& e : fs::directory_iterator(UserCopy().parent_path()))
    EXPECT_EQ(e.path().filename(), "test.ini");  // no temporary file left behind
  // Once there is room again the text still comes in.
  ASSERT_TRUE(FlushTranslationCopy());
  // The failed flush kept the new text pending, and the second one appends it exactly once.
  EXPECT_EQ(Read(UserCopy()), work + "Brand new=\r\n");
}

TEST_F(TranslationTest, TheShippedTranslationWinsOverTheCopy) {
  Use(kGerman);
  // The literal is split after \xD6 because the following "ff" would otherwise be read as more hex
  // digits.
  Write(UserCopy(), "[STRINGS]\r\nSounds=Alt\r\nOpen=\xD6" "ffnen\r\n");
  EXPECT_EQ(TranslateText("Sounds"), "Kl\xE4nge");
  EXPECT_EQ(TranslateText("Open"), "\xD6" "ffnen");  // filled in the copy only
}

TEST_F(TranslationTest, TheFileIsReadOncePerLanguage) {
  Use(kGerman);
  EXPECT_EQ(TranslateText("Sounds"), "Kl\xE4nge");
  // The rewritten file goes unnoticed while its language stays loaded. Switching away and back
  // reads it again, so one language's texts are not kept while another is in use.
  Write(Shipped(), "[STRINGS]\r\nSounds=Changed\r\n");
  EXPECT_EQ(TranslateText("Sounds"), "Kl\xE4nge");
  Write(Shipped("other.ini"), "[STRINGS]\r\nSounds=Sons\r\n");
  SetCurrentLanguageFile("other.ini");
  EXPECT_EQ(TranslateText("Sounds"), "Sons");
  SetCurrentLanguageFile("test.ini");
  EXPECT_EQ(TranslateText("Sounds"), "Changed");
}

TEST_F(TranslationTest, KeysThatWouldBreakTheFileAreEscaped) {
  // Each text holds something the INI format would misread: an equals sign, a line break, a
  // comment mark, a leading backslash, or a leading blank before a bracket.
  const std::string texts[] = {"a=b", "Line one\r\nLine two", ";not a comment", "\\lead", " [x] y"};
  Use("[STRINGS]\r\n");
  for (const auto& t : texts) EXPECT_EQ(TranslateText(t), t);
  ASSERT_TRUE(FlushTranslationCopy());
  const std::string copy = Read(UserCopy());
  // A leading backslash marks an escaped key and \e stands for the equals sign, so "a=b" becomes
  // \a\eb. In the same way "\lead" becomes \\\lead: the mark, then the doubled backslash.
  EXPECT_NE(copy.find("\\a\\eb=\r\n"), std::string::npos) << copy;
  EXPECT_NE(copy.find("\\Line one\\r\\nLine two=\r\n"), std::string::npos);
  EXPECT_NE(copy.find("\\;not a comment=\r\n"), std::string::npos);
  EXPECT_NE(copy.find("\\\\\\lead=\r\n"), std::string::npos);
  // Translated in the copy, each reads back under its own text.
  std::string filled;
  std::istringstream in(copy);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Gives each empty entry its own value, the length of the text so far. After the 11 bytes of
    // "[STRINGS]\r\n" the first entry gets "T:11".
    if (line.size() > 1 && line.back() == '=') line += "T:" + std::to_string(filled.size());
    filled += line + "\r\n";
  }
  Write(UserCopy(), filled);
  ResetTranslationCache();
  for (const auto& t : texts) EXPECT_EQ(TranslateText(t).substr(0, 2), "T:") << t;
  // Plain keys stay as they are.
  EXPECT_EQ(EscapeIniKey("Save As"), "Save As");
  // A backslash inside a key needs no escape, since only a leading one marks an escaped key.
  EXPECT_EQ(EscapeIniKey("C:\\Temp"), "C:\\Temp");
  for (const auto& t : texts) EXPECT_EQ(UnescapeIniKey(EscapeIniKey(t)), t);
}

TEST_F(TranslationTest, AMissingFileSwitchesTranslationOff) {
  // A valid test.ini lies beside the absent file, so a fallback to another language would show as
  // a translation.
  Write(Shipped(), kGerman);
  SetCurrentLanguageFile("absent.ini");
  EXPECT_EQ(TranslateText("Sounds"), "Sounds");
  // The failed load also clears the choice.
  EXPECT_EQ(CurrentLanguageFile(), "");
  EXPECT_FALSE(fs::exists(UserCopy("absent.ini")));
}

TEST_F(TranslationTest, TheChosenNameMayDifferInLetterCase) {
  Use(kGerman, "German.ini");
  SetCurrentLanguageFile("GERMAN.INI");
  EXPECT_EQ(TranslateText("Sounds"), "Kl\xE4nge");
}

TEST_F(TranslationTest, EmptyOrDamagedFilesKeepTheEnglishTexts) {
  const std::string valid = kGerman;
  Use("");
  EXPECT_EQ(TranslateText("Sounds"), "Sounds");
  // Every cut and every flipped byte of a valid file: no crash, a text or a translation.
  for (size_t cut = 0; cut <= valid.size(); ++cut) {
    Use(valid.substr(0, cut), "cut.ini");
    const std::string r = TranslateText("Sounds");
    // A cut inside the value leaves a shortened translation such as "Kl", which the size bound
    // lets through.
    EXPECT_TRUE(r == "Sounds" || r == "Kl\xE4nge" || r.size() < 8) << cut;
  }
  for (size_t i = 0; i < valid.size(); ++i) {
    std::string bad = valid;
    bad[i] = static_cast<char>(bad[i] ^ 0xFF);
    Use(bad, "flip.ini");
    // Dropping and choosing the name again forces a fresh load. Only survival is checked, both
    // here and for the listing below.
    SetCurrentLanguageFile("");
    SetCurrentLanguageFile("flip.ini");
    (void)TranslateText("Sounds");
    LanguageList list;
    AddLanguageFile(Shipped("flip.ini").string(), list);
  }
}

TEST_F(TranslationTest, ListsLanguagesWithNameAndAuthor) {
  Write(Shipped("b.ini"), "[Language]\r\nAuthor=Ann\r\n");
  Write(Shipped("a.ini"), kGerman);
  Write(Shipped("c.ini"), "[STRINGS]\r\nx=y\r\n");  // no name, no author: not listed
  Write(Shipped("readme.txt"), "[Language]\r\nName=No\r\n");
  fs::create_directories(Shipped("folder.ini"));
  // The stale entry must be gone afterwards: ListLanguages replaces the list's contents.
  LanguageList list = {{"old", "old"}};
  ListLanguages(list);
  ASSERT_EQ(list.size(), 2u);
  // The order follows the file names. By text, " - Ann" would come before "Deutsch - Tuvo".
  EXPECT_EQ(list[0], std::make_pair(std::string("Deutsch - Tuvo"), std::string("a.ini")));
  EXPECT_EQ(list[1], std::make_pair(std::string(" - Ann"), std::string("b.ini")));
}

TEST_F(TranslationTest, SearchesEveryLanguageFolderInTurn) {
  Write(root / "second" / "de.ini", "[Language]\r\nName=Zweite\r\n[STRINGS]\r\nSounds=Zwei\r\n");
  Write(root / "second" / "fr.ini", "[Language]\r\nName=Fran\xE7" "ais\r\n");
  Write(Shipped("de.ini"), "[Language]\r\nName=Erste\r\n[STRINGS]\r\nSounds=Eins\r\n");
  // Both folders hold a de.ini. The earlier folder wins in the listing and in the lookup, so two
  // entries remain, not three.
  SetLanguageFolders({(root / "language").string(), (root / "second").string()});
  LanguageList list;
  ListLanguages(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].first, "Erste");
  EXPECT_EQ(list[1].second, "fr.ini");
  SetCurrentLanguageFile("de.ini");
  EXPECT_EQ(TranslateText("Sounds"), "Eins");
}

TEST(TranslationFolders, DefaultsLookBesideTheProgramAndInTheSharedBinFolder) {
  SetLanguageFolders({});
  const auto folders = LanguageFolders();
  ASSERT_EQ(folders.size(), 2u);
  const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(fs::path(folders[0]), exe / "language");
  // The ".." is folded away textually: a program in /x/build/tests gives /x/build/bin/language.
  EXPECT_EQ(fs::path(folders[1]), (exe / ".." / "bin" / "language").lexically_normal());
}

TEST(TranslationFolders, TheShippedLanguageFilesAreFoundFromTheBuildTree) {
  // The editor lives in build/editor, the shipped files in build/bin/language.
  SetLanguageFolders({TUVO_BINARY_DIR "/bin/language"});
  LanguageList list;
  ListLanguages(list);
  SetLanguageFolders({});
  bool german = false;
  for (const auto& [text, file] : list) german = german || file == "german.ini";
  EXPECT_TRUE(german);
}

}  // namespace
}  // namespace tuvo
