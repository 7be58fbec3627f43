// Keys and mouse clicks delivered the way the desktop delivers them, to real character
// windows on the offscreen platform.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "model/variables.h"
#include "player/character_window.h"
#include "player_test_support.h"

namespace tuvo {
namespace {

// Event-slot scripts have ids 100 + slot, trigger scripts 200 + trigger.
class InputWindowPlayer : public TFormKPFPlayer {
 public:
  std::string name;
  std::vector<std::string>* log = nullptr;
  void RunScript(TTuvoScript* Script) override {
    if (Script) RunScriptById(Script->Id, nullptr);
  }
  void RunScriptById(int32_t Id, void*) override {
    const std::string what = Id >= 200 ? "trigger " + std::to_string(Id - 200) : "slot " + std::to_string(Id - 100);
    log->push_back(name + " " + what);
  }
  void PlayEvent(uint16_t, int32_t, int32_t) override {}
};

class CharacterInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::App();
    TFormKPFPlayer::ForceComposited = 0;
    SystemValues() = TSystemValues{};
  }
  void TearDown() override {
    engines.clear();
    TFormKPFPlayer::ForceComposited = -1;
  }
  InputWindowPlayer& Make(const std::string& name) {
    auto e = std::make_unique<InputWindowPlayer>();
    e->name = name;
    e->log = &log;
    e->AfterConstruction();
    e->CreateRunTimeObjects();
    auto a = std::make_unique<TTuvoEvent>();
    a->Id = 1;
    a->Name = "Stand";
    a->Width = 40;
    a->Height = 40;
    for (int s = 0; s < kEventScriptCount; ++s) a->EventScripts[size_t(s)] = 100 + s;
    e->Animations.push_back(std::move(a));
    for (int s = 0; s < kEventScriptCount; ++s) AddScript(*e, 100 + s, stNone);
    AddScript(*e, 200 + stKeypress, stKeypress);
    AddScript(*e, 200 + stLeftClick, stLeftClick);
    e->SelectAnimation(0);
    QWidget& w = *e->CharacterWindow();
    w.resize(40, 40);
    w.show();
    engines.push_back(std::move(e));
    return *engines.back();
  }
  static void AddScript(TCustomKPFPlayer& e, int32_t id, int32_t trigger) {
    auto s = std::make_unique<TTuvoScript>();
    s->Id = id;
    s->Trigger = trigger;
    e.Scripts.push_back(std::move(s));
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  std::vector<std::unique_ptr<InputWindowPlayer>> engines;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(CharacterInputTest, EachKeyPressFiresOnceForTheCharacterItWasTypedTo) {
  InputWindowPlayer& a = Make("A");
  InputWindowPlayer& b = Make("B");
  QWindow* windowA = a.CharacterWindow()->windowHandle();
  ASSERT_NE(windowA, nullptr);
  // Two presses of one key in a row are two presses, not one seen twice.
  QTest::keyPress(windowA, Qt::Key_A);
  EXPECT_EQ(SystemValues().LastKeyboard, 65);
  QTest::keyRelease(windowA, Qt::Key_A);
  EXPECT_EQ(SystemValues().LastKeyboard, -1);
  QTest::keyClick(windowA, Qt::Key_A);
  EXPECT_EQ(Take(), (Log{"A trigger 5", "A trigger 5"}));

  QTest::keyPress(b.CharacterWindow()->windowHandle(), Qt::Key_Space);
  EXPECT_EQ(Take(), (Log{"B trigger 5"}));
  EXPECT_EQ(SystemValues().LastKeyboard, 32);

  // A window that is no character's: the last key is seen, no character reacts.
  QWidget other;
  other.resize(20, 20);
  other.show();
  QTest::keyPress(other.windowHandle(), Qt::Key_Escape);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(SystemValues().LastKeyboard, 27);
}

TEST_F(CharacterInputTest, DoubleClickIsAPressAfterTheDoubleClickAndStartsNoDrag) {
  InputWindowPlayer& a = Make("A");
  a.DragAllowed = true;
  QWidget* w = a.CharacterWindow();
  const QPoint at(5, 5);
  QTest::mousePress(w, Qt::LeftButton, {}, at);
  EXPECT_EQ(Take(), (Log{"A slot 3", "A trigger 6"}));
  QTest::mouseRelease(w, Qt::LeftButton, {}, at);
  EXPECT_TRUE(Take().empty());
  // The desktop's double click: press, release, then a double-click event in place of
  // the second press, and its release.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &dbl);
  EXPECT_EQ(Take(), (Log{"A slot 14", "A slot 3", "A trigger 6"}));
  EXPECT_TRUE(a.DoubleClicked);
  EXPECT_EQ(SystemValues().MouseButton, 1);
  QTest::mouseRelease(w, Qt::LeftButton, {}, at);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(SystemValues().MouseButton, 0);
  EXPECT_FALSE(a.DoubleClicked);  // the release ended it
  EXPECT_FALSE(a.Dragging);
}

TEST_F(CharacterInputTest, MovingAfterADoubleClickWithTheButtonHeldDoesNotDrag) {
  InputWindowPlayer& a = Make("A");
  a.DragAllowed = true;
  QWidget* w = a.CharacterWindow();
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &dbl);
  EXPECT_EQ(Take(), (Log{"A slot 14", "A slot 3", "A trigger 6"}));
  EXPECT_EQ(SystemValues().MouseButton, 1);
  QMouseEvent move(QEvent::MouseMove, QPointF(25, 25), w->mapToGlobal(QPointF(25, 25)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(a.Dragging);
}

// A screen saver ends on a key, a mouse move or the middle button over the character;
// the window that event was sent to goes only after Qt is done with the event.
TEST_F(CharacterInputTest, ScreenSaverEndsOnInputOverTheCharacter) {
  struct Case {
    const char* what;
    std::function<void(QWindow*)> send;
  };
  const std::vector<Case> cases = {
      {"key", [](QWindow* w) { QTest::keyPress(w, Qt::Key_A); }},
      {"mouse move", [](QWindow* w) { QTest::mouseMove(w, QPoint(12, 14)); }},
      {"middle button", [](QWindow* w) { QTest::mousePress(w, Qt::MiddleButton, {}, QPoint(5, 5)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputWindowPlayer& saver = Make("S");
    saver.ScreenSaverRun = true;
    QPointer<QWidget> window = saver.CharacterWindow();
    QWindow* native = window->windowHandle();
    ASSERT_NE(native, nullptr);
    c.send(native);
    EXPECT_EQ(saver.StateFlags, 0u) << "the saver shut down";
    EXPECT_EQ(saver.CharacterWindow(), nullptr);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
  }
}

// A window whose deletion is still pending when the character goes is freed with it.
TEST_F(CharacterInputTest, AWindowLeftForTheEventLoopGoesWithTheCharacter) {
  InputWindowPlayer& saver = Make("S");
  saver.ScreenSaverRun = true;
  QPointer<QWidget> window = saver.CharacterWindow();
  saver.Shutdown();  // no event loop turns before the character goes
  ASSERT_FALSE(window.isNull());
  engines.clear();
  EXPECT_TRUE(window.isNull());
}

}  // namespace
}  // namespace tuvo
