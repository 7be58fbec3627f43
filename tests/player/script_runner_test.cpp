/*
 * Checks the script runner from the outside: small scripts are built as encoded lines, decoded,
 * run, and judged by the variables, timers and error values they leave behind. Most cases share a
 * fixture holding a bare project and a runner over it, while the last ones go through the engine,
 * which has a runner of its own. Lines have to be decoded before they run, and the fixture's Run
 * does both. The last error, the random hook, the application hooks, the text limit and the frame
 * timer factory outlive a single test, so cases that replace a hook, factory or limit put it back.
 */
#include "player/script_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "model/script_tokens.h"
#include "player/application.h"
#include "player/kpf_player.h"
#include "player/project_loader.h"
#include "player/temp_folder.h"
#include "player_test_support.h"
#include "player/actions/action_test_support.h"
#include "fake_frame_timer.h"
#include "model/variables.h"
#include "util/settings.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

// ---------------------------------------------------------------------------
// A small script builder: lines are written as action ids with tokens, encoded to
// parameter bytes by hand and read back through the runner's decoder.

using testing::C;
using testing::E;
using testing::S;
using testing::Tok;
inline Tok Id(int32_t scriptId) { return testing::Num(scriptId); }  // script id in the token
inline std::vector<uint8_t> Encode(const std::vector<Tok>& toks) { return testing::EncodeTokens(toks); }

// Holds everything a script test needs. The runner works on the project by reference and sees the
// closing flag through a pointer, so a test can change either in mid-run and the next line
// notices. Nothing here needs an event loop: time passes when a test fires a timer by hand.
class Fixture : public ::testing::Test {
 protected:
  Fixture() : runner(project) {
    runner.Closing = &closing;
    // Ownership of each new timer goes to whoever called the factory, and the fixture keeps a
    // plain pointer to it. timers[0] is therefore the first timer created, timers[1] the second,
    // and so on. After FreeScriptTimers those pointers dangle and must not be used.
    runner.TimerFactory = [this](std::function<void()> onTick) {
      auto t = std::make_unique<FakeTimer>(std::move(onTick));
      timers.push_back(t.get());
      return t;
    };
    // The last error is shared by all tests in the process. Clearing it here keeps an error left
    // by one case from showing up in the checks of the next.
    SystemValues().LastError = 0;
    SystemValues().LastErrorText.clear();
  }

  // A timer that ticks only when the test says so.
  struct FakeTimer : IScriptTimer {
    explicit FakeTimer(std::function<void()> cb) : onTick(std::move(cb)) {}
    ~FakeTimer() override { alive = false; }
    void SetInterval(int32_t ms) override { interval = ms; }
    int32_t Interval() const override { return interval; }
    void SetEnabled(bool e) override { enabled = e; }
    bool Enabled() const override { return enabled; }
    // A disabled timer ignores the call, as a stopped clock would. Tests rely on this when they
    // fire more often than a repeat count allows and then check that the extra calls ran nothing.
    // The callback runs inside this call, so its effects are visible as soon as it returns.
    void Fire() {
      if (enabled) onTick();
    }
    std::function<void()> onTick;
    int32_t interval = 0;
    bool enabled = false;
    bool alive = true;
  };

  // Ids count up from 1 in order of creation while positions in the list start at 0, so the first
  // variable has id 1 and position 0. The returned reference stays valid when more variables are
  // added, because the list holds pointers and the variable itself does not move.
  TTuvoVariable& AddVariable(const std::string& name, uint8_t type = vtInteger) {
    auto v = std::make_unique<TTuvoVariable>();
    v->Id = nextVarId++;
    v->Name = name;
    v->ValueType = type;
    v->Value = type == vtInteger ? TVariant(int32_t{0}) : TVariant(std::string());
    project.Variables.push_back(std::move(v));
    return *project.Variables.back();
  }
  // The variable token of a name, made on first use.
  Tok V(const std::string& name) {
    TTuvoVariable* v = project.VariableByName(name);
    if (!v) v = &AddVariable(name);
    return {pkIntegerVariable, v->Id, ""};
  }
  // The token kind comes from the method called, not from the variable found. For a name that
  // already exists as a number, this still gives a string token, and V likewise gives an integer
  // token for an existing text. Use the one that matches how the variable was first made.
  Tok TV(const std::string& name) {
    TTuvoVariable* v = project.VariableByName(name);
    if (!v) v = &AddVariable(name, vtString);
    return {pkStringVariable, v->Id, ""};
  }
  // The name must already exist, since the lookup gives null for an unknown one and the result is
  // used without a check. Naming a variable through V, TV or AddVariable is enough, even in a
  // script that never runs; a name that appears just inside an expression text creates nothing.
  int32_t Value(const std::string& name) { return project.VariableByName(name)->AsInteger(); }
  std::string Text(const std::string& name) { return project.VariableByName(name)->AsText(); }

  // Each method appends one line and returns the same builder, so a script reads as a chain. The
  // builder holds references to the fixture and the script, so a copy of it goes on adding to the
  // same script. Blocks are not checked for balance, which lets tests write an Else without an If
  // or leave out an EndIf.
  struct Builder {
    Fixture& f;
    TTuvoScript& script;
    // Writes the id and the parameter bytes alone. Kinds, Ints and Strings of the line are filled
    // by decoding, so a line added after the last DecodeScripts must be decoded before it runs.
    Builder& L(int32_t id, std::vector<Tok> toks = {}) {
      auto line = NewExeAction();
      line->ActionId = id;
      line->Flag = 1;
      line->Params = Encode(toks);
      script.Lines.push_back(std::move(line));
      return *this;
    }
    Builder& Set(const std::string& var, const std::string& expr) { return L(scSetNumber, {f.V(var), E(expr)}); }
    Builder& If(const std::string& c) { return L(scIf, {C(c)}); }
    Builder& Else() { return L(scElse); }
    Builder& EndIf() { return L(scEndIf); }
    Builder& While(const std::string& c) { return L(scWhile, {C(c)}); }
    Builder& EndWhile() { return L(scEndWhile); }
    Builder& For(const std::string& var, const std::string& from, const std::string& to, const std::string& step) {
      return L(scFor, {f.V(var), E(from), E(to), E(step)});
    }
    Builder& EndFor() { return L(scEndFor); }
    Builder& Break() { return L(scBreak); }
    Builder& Exit() { return L(scExitScript); }
    Builder& Call(int32_t id) { return L(scRunScript, {Id(id)}); }
    // The variable is created while the script is being built and starts at 0, so a counter needs
    // no Set before its first Inc. For "i" the line assigns the expression <%i%> + 1 to i.
    Builder& Inc(const std::string& var) { return Set(var, "<%" + var + "%> + 1"); }
  };
  // The script is appended to the project and stays at its address when others follow, so builders
  // and ScriptOf references remain usable. An id that is already taken is not refused.
  Builder Script(int32_t id) {
    auto s = std::make_unique<TTuvoScript>();
    s->Id = id;
    project.Scripts.push_back(std::move(s));
    return Builder{*this, *project.Scripts.back()};
  }
  // Decodes all scripts of the project on each call, so a script added since the previous run is
  // picked up. The sender is null. Tests that care about the sender, or that edit decoded strings
  // in place, call RunScriptById themselves instead.
  void Run(int32_t id) {
    runner.DecodeScripts();
    runner.RunScriptById(id, nullptr);
  }
  TTuvoScript& ScriptOf(int32_t id) { return *project.ScriptById(id); }

  // Declared before the runner on purpose: members are built in order and destroyed in reverse, so
  // the project and the closing flag exist before the runner gets hold of them and are still there
  // when the runner and its timers go away.
  TKPF project;
  bool closing = false;
  TScriptRunner runner;
  std::vector<FakeTimer*> timers;
  int32_t nextVarId = 1;
};

// ---------------------------------------------------------------------------

TEST(ActionTable, HoldsEveryIdOnceWithItsFamily) {
  std::set<std::string> names;
  std::map<TActionFamily, int> perFamily;
  // Each entry must sit at the position equal to its id, which is what allows expressions such as
  // kActions[scFor] further down. The insert into the set fails on a second use of a name, so
  // duplicates are caught here as well.
  for (int32_t i = 0; i < kActionCount; ++i) {
    const TActionInfo& a = kActions[static_cast<size_t>(i)];
    EXPECT_EQ(a.Id, i);
    EXPECT_EQ(std::string(a.Name).rfind("sc", 0), 0u) << a.Name;
    EXPECT_TRUE(names.insert(a.Name).second) << a.Name;
    ++perFamily[a.Family];
    // Limits signatures to the seven characters in the list. The loop ends at the terminating
    // zero, so an action without parameters may have an empty signature.
    for (const char* c = a.Signature; *c; ++c) EXPECT_NE(std::string("SNCPIV-").find(*c), std::string::npos) << a.Name;
  }
  // Valid ids run from 0 to 230. One step outside at either end must give null and not read beyond
  // the table.
  EXPECT_EQ(ActionInfo(-1), nullptr);
  EXPECT_EQ(ActionInfo(231), nullptr);
  std::set<int32_t> noEffect;
  for (const auto& a : kActions) {
    if (a.Family == TActionFamily::NoEffect) noEffect.insert(a.Id);
  }
  EXPECT_EQ(noEffect, (std::set<int32_t>{5, 6, 7, 8, 77, 82, 126, 137, 138, 140, 142, 150, 160, 222}));
  std::set<int32_t> flow;
  for (const auto& a : kActions) {
    if (a.Family == TActionFamily::Flow) flow.insert(a.Id);
  }
  EXPECT_EQ(flow, (std::set<int32_t>{20, 27, 28, 29, 30, 31, 39, 40, 116, 117, 118, 119, 120, 121, 144, 145}));
  // Walks the families by number, which relies on Instances being the last enumerator and on the
  // values having no gaps. A family with no action gets a fresh count of 0 from the map lookup and
  // so fails the check.
  for (int f = 0; f <= static_cast<int>(TActionFamily::Instances); ++f) EXPECT_GT(perFamily[TActionFamily(f)], 0);
  EXPECT_STREQ(kActions[scFor].Name, "scFor");
  EXPECT_STREQ(kActions[scFor].Signature, "VNNN");
  EXPECT_STREQ(kActions[scIf].Signature, "C");
  EXPECT_STREQ(kActions[scRunScript].Signature, "I");
  EXPECT_STREQ(kActions[scCreateScriptTimer].Signature, "VINN");
  EXPECT_STREQ(kActions[230].Name, "scBrowserRefresh");
  EXPECT_STREQ(kActions[109].Name, "scOldSetPosition");
}

// Every id belongs to the family whose list names it.
TEST(ActionTable, FamiliesFollowTheIdLists) {
  // The expected families are written out in full, so moving an action to another family has to be
  // done here too. An id added to the table must also be added to one of these lists.
  const std::map<TActionFamily, std::vector<int32_t>> lists = {
      {TActionFamily::Flow, {20, 27, 28, 29, 30, 31, 39, 40, 116, 117, 118, 119, 120, 121, 144, 145}},
      {TActionFamily::NoEffect, {5, 6, 7, 8, 77, 82, 126, 137, 138, 140, 142, 150, 160, 222}},
      {TActionFamily::Character, {1,  2,  3,  4,  9,  10, 11, 12, 14,  19,  45,  72,  73,  74,  75,  91,  92, 93,
                                  94, 95, 96, 97, 98, 99, 101, 109, 112, 113, 159, 177, 213}},
      {TActionFamily::Variables, {0,  15, 21, 22, 23, 24, 25,  26,  41,  42,  43,  44,  46,  47,  65,  69,  84,
                                  85, 86, 87, 88, 89, 90, 106, 107, 114, 115, 147, 148, 149, 156, 158, 175, 176, 209, 210}},
      {TActionFamily::Surface, {49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 66, 67, 68, 70, 71, 81}},
      {TActionFamily::Xml, {35,  36,  37,  38,  76,  78,  79,  80,  102, 104, 105, 108, 110, 111, 122, 123, 124, 125,
                            127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 139, 141, 143, 146, 161, 162, 163, 164,
                            165, 167, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195,
                            196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 207, 208, 211, 212, 214, 215, 216, 217, 223}},
      {TActionFamily::Http, {34, 103, 166, 206, 218, 221, 224}},
      {TActionFamily::Form, {16, 17, 18, 32, 33, 48, 151, 157, 168, 219, 220, 226, 227, 228, 229, 230}},
      {TActionFamily::Instances, {13, 83, 100, 152, 153, 154, 155, 169, 170, 171, 172, 173, 174, 178, 179, 225}},
  };
  std::set<int32_t> seen;
  for (const auto& [family, ids] : lists) {
    for (int32_t id : ids) {
      // Stops the test at a missing id, because the next line uses the pointer.
      ASSERT_NE(ActionInfo(id), nullptr) << id;
      EXPECT_EQ(ActionInfo(id)->Family, family) << ActionInfo(id)->Name;
      EXPECT_TRUE(seen.insert(id).second) << id;
    }
  }
  // Each listed id was found in the table and none came twice, so matching the size of the table
  // proves that no action is left out of the lists.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kActionCount));
  // Names the runner and later families look ids up by.
  const std::pair<int32_t, const char*> names[] = {
      {0, "scOpenURL"},          {20, "scRunScript"},      {46, "scRunOnStartupOn"}, {116, "scCreateScriptTimer"},
      {144, "scFor"},            {152, "scSetSavedNumber"}, {155, "scSaveExecutable"}, {161, "scFreeObject"},
      {201, "scNewStream"},      {222, "scNoEffect222"},   {225, "scAddInstanceFromStream"}, {230, "scBrowserRefresh"},
  };
  for (const auto& [id, name] : names) EXPECT_STREQ(ActionInfo(id)->Name, name);
}

// ---------------------------------------------------------------------------
// Control structures: each case builds script 1 and checks variables afterwards.


class Flow : public Fixture {};

// The third block is the hard one. Its condition is false, so the search for the Else has to pass
// over the whole nested If, Else and EndIf and stop at the outer Else. The final c = 3 means that
// none of the values 7, 8 and 9 from the skipped part survived.
TEST_F(Flow, IfElseEndIf) {
  Script(1)
      .Set("a", "0").Set("b", "0").Set("c", "0")
      .If("1 = 1").Set("a", "1").Else().Set("a", "2").EndIf()
      .If("1 = 2").Set("b", "1").Else().Set("b", "2").EndIf()
      // a skipped THEN part with a nested IF/ELSE of its own
      .If("1 = 2").If("1 = 1").Set("c", "7").Else().Set("c", "8").EndIf().Set("c", "9")
      .Else().Set("c", "3").EndIf();
  Run(1);
  EXPECT_EQ(Value("a"), 1);
  EXPECT_EQ(Value("b"), 2);
  EXPECT_EQ(Value("c"), 3);
}

// Here the THEN part runs, and reaching Else has to jump to the outer EndIf past a nested block
// that has its own Else. Stopping at the nested Else would leave x = 6 and y = 60. The value y =
// 10 also shows that the run continues after the block.
TEST_F(Flow, NestedIfInsideSkippedElse) {
  Script(1)
      .Set("x", "0")
      .If("1 = 1").Set("x", "1")
      .Else().If("1 = 1").Set("x", "5").Else().Set("x", "6").EndIf()
      .EndIf()
      .Set("y", "<%x%> * 10");
  Run(1);
  EXPECT_EQ(Value("x"), 1);
  EXPECT_EQ(Value("y"), 10);
}

// An Else skips its part when a true If led to it. Met on its own it is passed over and the lines
// after it run, so a ends as 2. A false If that finds neither Else nor EndIf skips to the end of
// the script, which leaves c at 1.
TEST_F(Flow, ElseWithoutTrueIfRunsOnAndFalseIfWithoutEndEndsTheRun) {
  Script(1).Set("a", "1").Else().Set("a", "2").Set("b", "3");
  Run(1);
  EXPECT_EQ(Value("a"), 2);
  EXPECT_EQ(Value("b"), 3);
  Script(2).Set("c", "1").If("0 = 1").Set("c", "2");
  Run(2);
  EXPECT_EQ(Value("c"), 1);
}

// The counter is raised before it is added, so the sum is 1 + 2 + 3 + 4 + 5 = 15. The loop ends
// when the condition is tested again with i = 5.
TEST_F(Flow, WhileCounts) {
  Script(1).Set("i", "0").Set("sum", "0")
      .While("<%i%> < 5").Inc("i").Set("sum", "<%sum%> + <%i%>").EndWhile();
  Run(1);
  EXPECT_EQ(Value("i"), 5);
  EXPECT_EQ(Value("sum"), 15);
}

// The variable ends on the first value past the limit: 1 to 3 leaves 4, 3 down to 1 leaves 0, and
// 1 to 10 by 3 visits 1, 4, 7, 10 and leaves 13. A step of 0, or one that leads away from the
// limit, gives no pass, but the variable still receives its start value.
TEST_F(Flow, ForLoops) {
  const struct {
    const char* from;
    const char* to;
    const char* step;
    int passes;
    int after;
  } cases[] = {
      {"1", "3", "1", 3, 4}, {"3", "1", "-1", 3, 0}, {"5", "9", "0", 0, 5}, {"1", "10", "3", 4, 13}, {"4", "1", "1", 0, 4},
  };
  int n = 1;
  for (const auto& c : cases) {
    const std::string var = "v" + std::to_string(n), count = "n" + std::to_string(n);
    Script(n).Set(count, "0").For(var, c.from, c.to, c.step).Inc(count).EndFor();
    Run(n);
    EXPECT_EQ(Value(count), c.passes) << c.from << ".." << c.to << " step " << c.step;
    EXPECT_EQ(Value(var), c.after);
    EXPECT_EQ(ScriptOf(n).Lines[1]->ForStarted, 0);
    ++n;
  }
}

// Over 3 outer passes the closed For adds 2 each time, giving 6, and the endless inner loop adds 1
// before Break, giving 3. A Break that also left the outer loop would leave outer at 1, and one
// that did not act would let inner become 100.
TEST_F(Flow, BreakLeavesTheEnclosingLoopOnly) {
  // outer: 3 passes; inside, a closed loop, then an inner loop left by BREAK at once.
  Script(1).Set("outer", "0").Set("inner", "0").Set("closed", "0").Set("k", "0")
      .While("<%outer%> < 3").Inc("outer")
      .For("j", "1", "2", "1").Inc("closed").EndFor()
      .While("1 = 1").Inc("inner").Break().Set("inner", "100").EndWhile()
      .EndWhile()
      .Set("k", "1");
  Run(1);
  EXPECT_EQ(Value("outer"), 3);
  EXPECT_EQ(Value("closed"), 6);
  EXPECT_EQ(Value("inner"), 3);
  EXPECT_EQ(Value("k"), 1);
}

// Break sits in an If inside the For, so it has to leave both. It also has to end the count of the
// For, otherwise the second round would not begin at 1. The variable is not stepped on the way
// out, which is why i stays at 2.
TEST_F(Flow, ForLeftByBreakStartsAgain) {
  Script(1).Set("round", "0").Set("seen", "0")
      .While("<%round%> < 2").Inc("round")
      .For("i", "1", "5", "1").Inc("seen").If("<%i%> = 2").Break().EndIf().EndFor()
      .EndWhile();
  Run(1);
  EXPECT_EQ(Value("seen"), 4);  // 1, 2 and again 1, 2
  EXPECT_EQ(Value("i"), 2);
}

// Exit leaves from the middle of a For and an If. Three passes have raised a by then, and the
// final Set to 100 is not reached. The started mark of the For must be cleared on this way out
// too, since no EndFor was met.
TEST_F(Flow, ExitEndsTheRunAndClearsItsFor) {
  Script(1).Set("a", "0").For("i", "1", "9", "1").Inc("a").If("<%i%> = 3").Exit().EndIf().EndFor().Set("a", "100");
  Run(1);
  EXPECT_EQ(Value("a"), 3);
  EXPECT_EQ(ScriptOf(1).Lines[1]->ForStarted, 0);
  runner.RunScriptById(1, nullptr);  // starts from 1 again, not from 4
  EXPECT_EQ(Value("a"), 3);
}

// Three lines fail in different ways: an expression that cannot be parsed, a variable id that does
// not exist, and a line with no parameters. Each is dropped by itself and the run goes on with the
// next line, so a keeps the 1 it had before the failure.
TEST_F(Flow, FailingLinesAreSkipped) {
  Script(1).Set("a", "1").Set("a", "1 +").Set("b", "2").L(scSetNumber, {{pkIntegerVariable, 999, ""}, E("5")})
      .Set("c", "3").L(scSetNumber).Set("d", "4");
  Run(1);
  EXPECT_EQ(Value("a"), 1);
  EXPECT_EQ(Value("b"), 2);
  EXPECT_EQ(Value("c"), 3);
  EXPECT_EQ(Value("d"), 4);
}

// The commented-out mark is a bit inside the action id, so a marked line no longer matches its
// action. If the marked If still acted, its false condition would skip the rest of the script and
// a would stay at 1.
TEST_F(Flow, UnknownAndCommentedOutIdsDoNothing) {
  Script(1).Set("a", "1").L(231).L(-1).L(scExitScript | kActionCommentedOut).L(scBreak | kActionCommentedOut)
      .L(scIf | kActionCommentedOut, {C("1 = 2")}).Set("a", "2");
  Run(1);
  EXPECT_EQ(Value("a"), 2);
  EXPECT_EQ(runner.ExecuteAction(ScriptOf(1), *ScriptOf(1).Lines[1]), ccNext);
}

// An empty script runs no line but is a script: it becomes the one being run. A nil
// script, an id no script has and a negative id (even one a script carries) run nothing
// and change nothing.
TEST_F(Flow, EmptyAndMissingScripts) {
  Script(1);
  Script(-1).Set("negative", "1");
  Script(2).Set("other", "1");
  runner.DecodeScripts();
  // The sender is an opaque pointer that is compared and nothing more, so the address of a local
  // number serves as one.
  int sender = 0;
  runner.RunScriptById(1, &sender, "FORM", "BUTTON");
  EXPECT_EQ(runner.ScriptSender, &sender);
  EXPECT_EQ(runner.ScriptFormName, "FORM");
  EXPECT_EQ(runner.ScriptObjectName, "BUTTON");
  runner.RunScript(nullptr);
  int other = 0;
  runner.RunScriptById(42, &other, "X", "Y");
  runner.RunScriptById(-1, &other, "X", "Y");
  EXPECT_EQ(Value("negative"), 0);
  EXPECT_EQ(Value("other"), 0);
  EXPECT_EQ(runner.ScriptSender, &sender);
  EXPECT_EQ(runner.ScriptFormName, "FORM");
  EXPECT_EQ(runner.ScriptObjectName, "BUTTON");
  EXPECT_EQ(runner.Depth(), 0);
  EXPECT_EQ(SystemValues().LastError, 0);
}

// A loop without a wait lets events in now and then; once one of them ends the
// program, the run stops there instead of looping on with no event loop left.
TEST_F(Flow, AnEndlessLoopStopsWhenTheProgramEnds) {
  // The terminated flag belongs to the whole process. It is cleared before and after, because a
  // flag left on would end the loops of later tests as well.
  player::ResetApplicationTerminated();
  player::Hooks().QuitEventLoops = [] {};
  Script(1).While("1 = 1").Inc("n").EndWhile();
  // With a slice of 0 ms events are due almost at once. The second call ends the program and the
  // run has to stop on that. The limit of 50 calls keeps a failure from hanging the test, and
  // checking for fewer than 50 proves that this limit was not what ended the loop.
  runner.SliceMilliseconds = 0;
  int calls = 0;
  runner.ProcessEvents = [&] {
    if (++calls == 2) player::TerminateApplication();
    if (calls >= 50) closing = true;  // the test's own way out
  };
  Run(1);
  EXPECT_LT(calls, 50);
  EXPECT_GT(Value("n"), 0);
  player::ResetApplicationTerminated();
  player::Hooks() = player::ApplicationHooks{};
}

// Each level of script 3 raises depth and then calls itself. The outermost run counts as the first
// level, so exactly kMaxScriptDepth levels run before the next call is refused with an error. All
// levels then unwind, which brings Depth back to 0.
TEST_F(Flow, CallsNestAndSelfCallsAreBounded) {
  Script(2).Inc("calls");
  Script(1).Set("calls", "0").Call(2).Call(2).Set("after", "<%calls%>");
  Run(1);
  EXPECT_EQ(Value("after"), 2);
  Script(3).Inc("depth").Call(3);
  Run(3);
  EXPECT_EQ(Value("depth"), kMaxScriptDepth);
  EXPECT_EQ(SystemValues().LastError, kErrorScriptDepth);
  EXPECT_EQ(SystemValues().LastErrorText, kScriptDepthText);
  EXPECT_EQ(runner.Depth(), 0);
}

TEST_F(Flow, RunByIdSetsTheSender) {
  int sender = 0;
  Script(1).Set("a", "1");
  runner.DecodeScripts();
  runner.RunScriptById(1, &sender, "FORM", "BUTTON");
  EXPECT_EQ(runner.ScriptSender, &sender);
  EXPECT_EQ(runner.ScriptFormName, "FORM");
  EXPECT_EQ(runner.ScriptObjectName, "BUTTON");
  runner.RunScriptById(77, nullptr, "X", "Y");  // no such script: nothing changes
  EXPECT_EQ(runner.ScriptFormName, "FORM");
}

TEST_F(Flow, ClosingStopsEveryRun) {
  // An endless loop whose body sets the closing flag (as a close arriving in a wait would).
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Character)] = [this](TTuvoScript&, TKPFExeAction& l) {
    // The flag set here is the one the runner's Closing points at. The runner has to look at it
    // after the line returns, so the loop ends with n = 50 although its condition is still true.
    if (l.ActionId == scWait) closing = true;
    return ccNext;
  };
  Script(1).Set("n", "0").While("1 = 1").Inc("n").If("<%n%> = 50").L(scWait, {E("1")}).EndIf().EndWhile();
  Run(1);
  EXPECT_EQ(Value("n"), 50);
}

// A loop without a wait lets the event loop in now and then; a close that arrives
// there ends the run.
TEST_F(Flow, AnEndlessLoopWithoutAWaitLetsEventsInAndStopsOnClose) {
  int processed = 0;
  runner.SliceMilliseconds = 0;
  runner.ProcessEvents = [&] {
    if (++processed == 3) closing = true;
  };
  Script(1).While("1 = 1").Inc("n").EndWhile();
  Run(1);
  // The third call sets the flag, and the count staying at 3 shows that events are not let in
  // again once closing has begun.
  EXPECT_EQ(processed, 3);
  EXPECT_GT(Value("n"), 0);
  EXPECT_EQ(runner.Depth(), 0);
  // A short run does not reach the event loop.
  closing = false;
  processed = 0;
  // One short script cannot use up a slice of a minute, so the event callback must not be called
  // at all.
  runner.SliceMilliseconds = 60000;
  Script(2).Set("m", "5");
  Run(2);
  EXPECT_EQ(processed, 0);
  EXPECT_EQ(Value("m"), 5);
}

// Loop lines skip the look at whether the program is closing; a line that can act
// outside the character's values must still be followed by one.
TEST_F(Flow, AClosingStartedBySettingASystemValueStopsTheLoop) {
  TVariableHandlers handlers;
  handlers.OnSetPosition = [this](int32_t, int32_t) { closing = true; };
  TTuvoVariable* left = AddSystemVariable(project.Variables, 65535, "Current_Left", 15, vkSystem, vtInteger, handlers);
  // Assigning to the system variable calls the position handler, which sets the closing flag while
  // an ordinary number assignment is running. The line after it is EndWhile, which does not look
  // at the flag. So the look has to follow the assignment itself, and without it a second pass
  // would give n = 2.
  Script(1).While("1 = 1").Inc("n").L(scSetNumber, {{pkIntegerVariable, left->Id, ""}, E("<%n%> * 2")}).EndWhile();
  Run(1);
  EXPECT_EQ(Value("n"), 1);
}

TEST_F(Flow, AClosingStartedInACalledScriptEndingOnALoopLineStopsTheCaller) {
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Character)] = [this](TTuvoScript&, TKPFExeAction& l) {
    if (l.ActionId == scWait) closing = true;
    return ccNext;
  };
  // The called script ends on EndIf, a line that is not followed by a look at the flag. The caller
  // therefore has to look again when the call returns. If it did not, after would become 1 before
  // the loop noticed.
  Script(2).If("1 = 1").L(scWait, {E("1")}).EndIf();
  Script(1).While("1 = 1").Inc("n").Call(2).Inc("after").EndWhile();
  Run(1);
  EXPECT_EQ(Value("n"), 1);
  EXPECT_EQ(Value("after"), 0);
}

TEST_F(Flow, ALineWhoseTextChangesInPlaceIsReadAfresh) {
  Script(1).Set("a", "<%a%> + 1").If("<%a%> < 10").Set("b", "1").Else().Set("b", "2").EndIf();
  Run(1);
  EXPECT_EQ(Value("a"), 1);
  EXPECT_EQ(Value("b"), 1);
  // The same strings, their buffers kept: same length, then longer and shorter.
  TTuvoScript& s = ScriptOf(1);
  // Starting from a = 1, the new text gives 1 + 7 = 8, and 8 > 10 is false, so b becomes 2. The
  // next texts give 8 * 100 + 5 = 805 and a true condition, then plain 3. A compiled form kept for
  // the old text would give other numbers.
  s.Lines[0]->Strings[1] = "<%a%> + 7";
  s.Lines[1]->Strings[0] = "<%a%> > 10";
  // Runs without decoding again, since decoding works from the parameter bytes and those still
  // hold the old text.
  runner.RunScriptById(1, nullptr);
  EXPECT_EQ(Value("a"), 8);
  EXPECT_EQ(Value("b"), 2);
  s.Lines[0]->Strings[1] = "<%a%> * 100 + 5";
  s.Lines[1]->Strings[0] = "1 = 1";
  runner.RunScriptById(1, nullptr);
  EXPECT_EQ(Value("a"), 805);
  EXPECT_EQ(Value("b"), 1);
  s.Lines[0]->Strings[1] = "3";
  runner.RunScriptById(1, nullptr);
  EXPECT_EQ(Value("a"), 3);
}

TEST_F(Flow, ActionScriptsAndLastError) {
  int sender = 0;
  Script(5).Inc("ran");
  runner.DecodeScripts();
  runner.RunScriptById(5, &sender, "FORM", "OBJ");
  EXPECT_EQ(Value("ran"), 1);
  runner.RunActionScript(-1);
  runner.RunActionScript(999);
  EXPECT_EQ(Value("ran"), 1);
  EXPECT_EQ(runner.ScriptFormName, "FORM");  // nothing ran: nothing changed
  runner.RunActionScript(5);
  EXPECT_EQ(Value("ran"), 2);
  EXPECT_EQ(runner.ScriptSender, &sender);  // the current sender, no names
  EXPECT_EQ(runner.ScriptFormName, "");
  EXPECT_EQ(runner.ScriptObjectName, "");
  TScriptRunner::SetLastError(404, "Not found");
  EXPECT_EQ(SystemValues().LastError, 404);
  EXPECT_EQ(SystemValues().LastErrorText, "Not found");
  // Setting 0 without a text resets the number and leaves the previous message in place, so
  // LastErrorText on its own does not tell whether an error is pending.
  TScriptRunner::SetLastError(0);
  EXPECT_EQ(SystemValues().LastError, 0);
  EXPECT_EQ(SystemValues().LastErrorText, "Not found");
}

// ---------------------------------------------------------------------------
// Expressions and parameters

class Eval : public Fixture {};

// A text counts as a literal when all of it consists of quoted parts and character codes joined by
// &. Then #65 & #66 gives "AB" and a doubled quote gives one quote. Without the & between the
// codes the text stays as written. Names in tokens are found whatever their case, and a token for
// an unknown name is kept.
TEST_F(Eval, StringLiterals) {
  AddVariable("name", vtString).SetValue(TVariant(std::string("Bob")));
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\"Hello\" & \" \" & \"World\"", "Hello World"},
      {"\"say \"\"hi\"\"\"", "say \"hi\""},
      {"\"open", "\"open"},                  // unterminated: taken as written
      {"#65 & #66", "AB"},
      {"#65#66", "#65#66"},                   // not a literal
      {"\"Hi \" & <%name%>", "Hi Bob"},
      {"Hello <%NAME%>!", "Hello Bob!"},
      {"<%nobody%> here", "<%nobody%> here"},
      {"plain text", "plain text"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(runner.EvalString(c.in), c.out) << c.in;
  // Called directly, the literal reader answers with an empty text when something is left over
  // after the quoted part.
  EXPECT_EQ(runner.EvalStringLiteral("\"a\" x"), "");
}

// Replacing everything would leave 2 to the power of 40 tokens. Under the limit of 1048576
// characters set below, 2^17 tokens of seven characters still fit with 917504, while one more
// doubling would need 1835008. The replacement has to stop before that, report an error and return
// what it has.
TEST_F(Eval, ValuesThatHoldTokensStopBeforeTheTextOutgrowsMemory) {
  // Each value names the next variable twice: every step doubles the text.
  for (int i = 1; i <= 40; ++i)
    AddVariable("v" + std::to_string(i), vtString)
        .SetValue(TVariant("<%v" + std::to_string(i + 1) + "%><%v" + std::to_string(i + 1) + "%>"));
  SystemValues().LastError = 0;
  const size_t saved = MaxSubstitutedText();
  MaxSubstitutedText() = size_t(1) << 20;
  const std::string out = runner.EvalString("<%v1%>");
  EXPECT_LE(out.size(), MaxSubstitutedText());
  EXPECT_NE(out.find("<%"), std::string::npos);  // what could not be replaced stays
  EXPECT_EQ(SystemValues().LastError, 1);
  EXPECT_EQ(SystemValues().LastErrorText, kScriptTextTooLong);

  // A few doublings are fine and leave no error.
  AddVariable("w1", vtString).SetValue(TVariant(std::string("<%w2%><%w2%>")));
  AddVariable("w2", vtString).SetValue(TVariant(std::string("ab")));
  SystemValues().LastError = 0;
  // The token w1 becomes two w2 tokens and each of those becomes "ab", so nested replacement works
  // as long as the text stays small. The lowered limit is restored at the end of the test because
  // later tests share it.
  EXPECT_EQ(runner.EvalString("x <%w1%>!"), "x abab!");
  EXPECT_EQ(SystemValues().LastError, 0);
  MaxSubstitutedText() = saved;
}

TEST_F(Eval, IntegersAndConditions) {
  AddVariable("n").SetValue(TVariant(int32_t{7}));
  AddVariable("t", vtString).SetValue(TVariant(std::string("abc")));
  // A result that is not a whole number gives 0 and is not rounded: 7/2 is 3.5. Fractions inside
  // the calculation are kept, so 10 / 4 * 2 further down goes through 2.5 and gives 5.
  EXPECT_EQ(runner.EvalInteger("7/2"), 0);
  EXPECT_EQ(runner.EvalInteger("2+3"), 5);
  EXPECT_EQ(runner.EvalInteger(""), 0);
  EXPECT_EQ(runner.EvalInteger("<%n%> * <%N%>"), 49);
  EXPECT_EQ(runner.EvalInteger("1 = 1"), 0);  // "True" is no number
  EXPECT_EQ(runner.EvalInteger("x"), 0);     // NaN
  // Whole numbers at and beyond the 32-bit edges, fractions and exponents.
  EXPECT_EQ(runner.EvalInteger("-2147483648"), INT32_MIN);
  EXPECT_EQ(runner.EvalInteger("2147483647"), INT32_MAX);
  // Whole results outside the 32-bit range give 0. They neither wrap around nor stop at the
  // nearest limit, while the two limits themselves, tested just above, come through unchanged.
  EXPECT_EQ(runner.EvalInteger("2147483648"), 0);
  EXPECT_EQ(runner.EvalInteger("-2147483649"), 0);
  EXPECT_EQ(runner.EvalInteger("1e10"), 0);
  EXPECT_EQ(runner.EvalInteger("-(0)"), 0);
  EXPECT_EQ(runner.EvalInteger("10 / 4 * 2"), 5);
  EXPECT_EQ(runner.EvalInteger("1 / 3"), 0);
  // A broken expression throws when a number is wanted, whereas EvalCondition below answers false
  // for the same text. Callers of EvalInteger must be ready for the exception.
  EXPECT_THROW(runner.EvalInteger("1 +"), EParserException);
  EXPECT_TRUE(runner.EvalCondition("<%n%> = 7"));
  EXPECT_TRUE(runner.EvalCondition("<%n%> + <%n%> = 14"));
  EXPECT_TRUE(runner.EvalCondition("<%nobody%> = 0"));
  EXPECT_TRUE(runner.EvalCondition("<%t%> = \"abc\""));
  EXPECT_TRUE(runner.EvalCondition("<%t%> = 'ABC'"));  // texts fold to lower case in the parser
  EXPECT_FALSE(runner.EvalCondition("<%t%> = \"abd\""));
  EXPECT_FALSE(runner.EvalCondition("1 +"));
  // A condition has to yield a truth value. A bare number, even one other than 0, counts as false,
  // and so does an empty text.
  EXPECT_FALSE(runner.EvalCondition("7"));
  EXPECT_FALSE(runner.EvalCondition(""));
  // A name in one condition does not carry its value into the next one.
  EXPECT_TRUE(runner.EvalCondition("(q := 5) = 5"));
  EXPECT_FALSE(runner.EvalCondition("q = 5"));
  EXPECT_TRUE(runner.EvalCondition("(q := 5) = 5"));
  EXPECT_FALSE(runner.EvalCondition("<%n%> + q = 12"));  // the bound form too
  EXPECT_TRUE(runner.EvalCondition("(r := <%n%>) = 7"));
  EXPECT_FALSE(runner.EvalCondition("r = 7"));
  EXPECT_EQ(runner.EvalInteger("(r := 3) + <%n%>"), 10);
  // Had r kept the 3 from the line before, this would be 3 + 7 = 10. A 0 shows that the assignment
  // ended together with its own expression.
  EXPECT_EQ(runner.EvalInteger("r + <%n%>"), 0);
}

// The bound form of an expression gives what putting the values into the text gives.
TEST_F(Eval, BoundVariablesAgreeWithTextSubstitution) {
  AddVariable("a");
  AddVariable("b");
  AddVariable("t", vtString).SetValue(TVariant(std::string("x")));
  // A second runner on the same project with binding switched off puts the values into the text
  // before parsing. Its answers serve as the reference for the first runner, which may evaluate a
  // compiled form with the values bound to it.
  TScriptRunner textual(project);
  textual.BindVariables = false;
  const char* pieces[] = {"<%a%>", "<%b%>", "<%A%>", "<%t%>", "<%zz%>", "1", "2", "0", "3.5", "-", "--", "+", "++",
                          "*", "/", "^", "!", "%", "(", ")", ",", "max(", "if(", "not", "div", "mod", "and", "=",
                          "<", ">=", "<>", ":=", "q", "'x'", "$", ".", "e", "sqr(", "<<", "!="};
  const int32_t values[] = {0, 1, 2, -1, -3, 7, 2147483647, -2147483647, 100000};
  // The fixed seed makes each test run produce the same texts, so a mismatch can be repeated. Many
  // of the random texts are not valid expressions, and that is intended: both forms have to fail
  // on the same ones.
  std::mt19937 rng(3);
  int fastSeen = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int n = 1 + static_cast<int>(rng() % 7);
    for (int k = 0; k < n; ++k) {
      text += pieces[rng() % std::size(pieces)];
      if (rng() % 2) text += ' ';
    }
    // Positions 0 and 1 are a and b, in the order they were added. Their values change each round
    // while the runner keeps its compiled expressions, so a value frozen into a compiled form
    // would show up as a difference.
    project.Variables[0]->SetValue(TVariant(values[rng() % std::size(values)]));
    project.Variables[1]->SetValue(TVariant(values[rng() % std::size(values)]));
    for (int again = 0; again < 2; ++again) {  // the second time comes from the cache
      EXPECT_EQ(runner.EvalCondition(text), textual.EvalCondition(text)) << text;
      int32_t fast = 0, slow = 0;
      bool fastThrew = false, slowThrew = false;
      // Just the fact of an exception is compared, not its type. Both results start at 0 in each
      // pass, so they also agree when both sides throw.
      try {
        fast = runner.EvalInteger(text);
      } catch (...) {
        fastThrew = true;
      }
      try {
        slow = textual.EvalInteger(text);
      } catch (...) {
        slowThrew = true;
      }
      EXPECT_EQ(fastThrew, slowThrew) << text;
      EXPECT_EQ(fast, slow) << text;
    }
    // Counts the rounds whose text mentions a, not the rounds that took the bound form. The check
    // after the loop guards against a generator that hardly produces variables.
    fastSeen += text.find("<%a%>") != std::string::npos ? 1 : 0;
  }
  EXPECT_GT(fastSeen, 100);
  // Plain counting expressions take the bound form.
  project.Variables[0]->SetValue(TVariant(int32_t{-4}));
  EXPECT_EQ(runner.EvalInteger("<%a%> + 1"), -3);
  EXPECT_EQ(runner.EvalInteger("3 - <%a%>"), 7);
  // Without the space the text form becomes 3 --4, where the two minus signs touch. The expected
  // value is taken from the text form for that reason, while the line above, with the space, is a
  // plain 3 minus -4 = 7.
  EXPECT_EQ(runner.EvalInteger("3 -<%a%>"), textual.EvalInteger("3 -<%a%>"));
  EXPECT_TRUE(runner.EvalCondition("<%a%> < 0"));
}

// A token inside a quoted text is part of the text, whatever stands around it.
TEST_F(Eval, TokensInsideQuotedTextsAreText) {
  AddVariable("a").SetValue(TVariant(int32_t{5}));
  TScriptRunner textual(project);
  textual.BindVariables = false;
  // The cases use both kinds of quotes and put a real use of the variable before, after or nowhere
  // near the quoted one. With a = 5 the quoted part has to read n = 5 + 1, so one expression may
  // need the value both as text and as a number.
  const char* cases[] = {
      "'n = <%a%> + 1' = 'n = 5 + 1'",
      "\"n = <%a%> + 1\" = \"n = 5 + 1\"",
      "'x' = 'x' and <%a%> = 5",
      "'n = <%a%> + 1' = 'n = 5 + 1' and <%a%> = 5",
      "<%a%> = 5 and \"n = <%a%> + 1\" = \"n = 5 + 1\"",
  };
  for (const char* c : cases) {
    EXPECT_TRUE(textual.EvalCondition(c)) << c;
    EXPECT_TRUE(runner.EvalCondition(c)) << c;
  }
}

TEST_F(Eval, StartPositions) {
  AddVariable("left").SetValue(TVariant(int32_t{30}));
  runner.ScreenSize = [] { return std::pair<int32_t, int32_t>{800, 600}; };
  std::vector<int32_t> asked;
  // The stub records the range it is asked for and returns the highest value in it. The hook is
  // shared by the whole process and refers to the local vector, so it has to be removed before
  // this test returns.
  SystemVariableHooks().Random = [&](int32_t n) {
    asked.push_back(n);
    return n - 1;
  };
  auto a = NewTuvoEvent();
  a->Width = 100;
  a->Height = 50;
  int32_t x = 0, y = 0;
  // The default position asks for a random place where the animation still fits: 800 - 100 = 700
  // across and 600 - 50 = 550 down. The stub answers 699 and 549.
  runner.EvalStartPosition(*a, x, y);  // the defaults of a new animation
  EXPECT_EQ(asked, (std::vector<int32_t>{700, 550}));
  EXPECT_EQ(x, 699);
  EXPECT_EQ(y, 549);
  a->StartX = "<%LEFT%> + 5";
  // The height token yields 549 from the stub, so taking 549 away leaves 0.
  a->StartY = "<%random_screen_height%> - 549";
  runner.EvalStartPosition(*a, x, y);
  EXPECT_EQ(x, 35);
  EXPECT_EQ(y, 0);
  a->Width = 900;  // wider than the screen: no room, 0
  a->StartX = "<%RANDOM_SCREEN_WIDTH%>";
  runner.EvalStartPosition(*a, x, y);
  EXPECT_EQ(x, 0);
  a->StartX = "3 *";
  // A broken position expression is not swallowed here. The exception reaches the caller, who has
  // to handle it.
  EXPECT_THROW(runner.EvalStartPosition(*a, x, y), EParserException);
  SystemVariableHooks().Random = nullptr;
}

TEST_F(Eval, TheLoadersDecoderGivesVariablePositions) {
  AddVariable("first");
  AddVariable("second");
  auto line = NewExeAction();
  line->ActionId = scSetNumber;
  line->Flag = 1;
  line->Params = Encode({V("second"), E("1"), {pkVariable, 4242, ""}, {pkVariableRef, 1, ""}});
  // Decoding turns variable ids into list positions: "second" has id 2 and position 1. The unknown
  // id 4242 becomes -1. The reference token is resolved by id as well, but gives the name as text,
  // so id 1 yields "first".
  PlayerUnpackLine()(project, *line);
  ASSERT_EQ(line->Kinds.size(), 4u);
  EXPECT_EQ(line->Ints[0], 1);
  EXPECT_EQ(line->Ints[2], -1);
  EXPECT_EQ(line->Strings[3], "first");
}

// A project whose variable list was replaced is never read through the old list's
// compiled expressions.
TEST_F(Eval, ReplacedVariablesAreReadAfresh) {
  AddVariable("a").SetValue(TVariant(int32_t{5}));
  AddVariable("b").SetValue(TVariant(int32_t{9}));
  EXPECT_EQ(runner.EvalInteger("<%b%> + 0"), 9);
  EXPECT_TRUE(runner.EvalCondition("<%a%> = 5"));
  std::vector<std::unique_ptr<TTuvoVariable>> other;
  // The new list has b before a, the reverse of the old one. A remembered position for b would now
  // read a and give 2, and a remembered pointer would read the old b and give 9. Because the old
  // objects stay alive in the swapped vector, such a mistake shows as a wrong number and not as a
  // crash.
  for (const auto& [name, value] : {std::pair<const char*, int32_t>{"b", 1}, {"a", 2}}) {
    auto v = std::make_unique<TTuvoVariable>();
    v->Name = name;
    v->Value = TVariant(value);
    other.push_back(std::move(v));
  }
  project.Variables.swap(other);  // the old variables stay alive meanwhile
  EXPECT_EQ(runner.EvalInteger("<%b%> + 0"), 1);
  EXPECT_TRUE(runner.EvalCondition("<%a%> = 2"));
  runner.ForgetCompiledExpressions();
  EXPECT_EQ(runner.EvalInteger("<%a%> * 10"), 20);
}

TEST_F(Eval, DecodedVariableTokensArePositions) {
  AddVariable("first");
  Script(1).L(scSetNumber, {V("second"), E("3")}).L(scSetNumber, {{pkIntegerVariable, 555, ""}, E("1")});
  runner.DecodeScripts();
  TKPFExeAction& line = *ScriptOf(1).Lines[0];
  ASSERT_EQ(line.Kinds.size(), 2u);
  EXPECT_EQ(line.Ints[0], 1);  // position of "second"
  EXPECT_EQ(line.Strings[1], "3");
  EXPECT_EQ(ScriptOf(1).Lines[1]->Ints[0], -1);
  // Asking for a parameter the line does not have gives an empty text or 0, so the index may lie
  // beyond the two parameters decoded here.
  EXPECT_EQ(TScriptRunner::Str(line, 5), "");
  EXPECT_EQ(TScriptRunner::Int(line, 5), 0);
}

TEST_F(Eval, TextAssignment) {
  Script(1).L(scSetText, {TV("greeting"), S("\"Hi \" & #33")});
  // Character code 33 is the exclamation mark, so joining it to the quoted part gives "Hi !".
  Run(1);
  EXPECT_EQ(Text("greeting"), "Hi !");
}

// ---------------------------------------------------------------------------
// Script timers on a fake clock

class Timers : public Fixture {};

TEST_F(Timers, RepeatCountStopsTheTimer) {
  Script(2).Inc("ticks");
  // The parameters are the variable that receives the timer's number, the script, the interval and
  // the repeat count. The interval is multiplied by ten for the timer, so 10 becomes 100 ms. A
  // repeat count of 0, as used in the next test, sets no limit.
  Script(1).Set("ticks", "0").L(scCreateScriptTimer, {V("t"), Id(2), E("10"), E("3")});
  Run(1);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0]->interval, 100);
  EXPECT_TRUE(timers[0]->enabled);
  EXPECT_EQ(Value("t"), 0);
  // The third tick uses up the repeat count and disables the timer, so the last two calls do
  // nothing.
  for (int i = 0; i < 5; ++i) timers[0]->Fire();
  EXPECT_EQ(Value("ticks"), 3);
  EXPECT_FALSE(timers[0]->enabled);
  // Running out of repeats turns the clock off but leaves the timer marked as active, and the
  // state action reports 1. Stopping it by a script action, as in the next test, sets the mark to
  // 0.
  EXPECT_EQ(runner.ScriptTimers[0]->Active, 1);
  EXPECT_EQ(runner.EnabledScriptTimerCount(), 0);
  Script(3).L(scGetScriptTimerCount, {V("count"), V("t")}).L(scGetScriptTimerState, {V("state"), V("t")});
  Run(3);
  EXPECT_EQ(Value("count"), 3);
  EXPECT_EQ(Value("state"), 1);
}

TEST_F(Timers, StopStartChangeAndTwoTimers) {
  Script(10).Inc("a");
  Script(11).Inc("b");
  Script(1).L(scCreateScriptTimer, {V("ta"), Id(10), E("5"), E("0")}).L(scCreateScriptTimer, {V("tb"), Id(11), E("7"), E("0")});
  Run(1);
  ASSERT_EQ(timers.size(), 2u);
  EXPECT_EQ(Value("tb"), 1);
  timers[0]->Fire();
  timers[1]->Fire();
  timers[1]->Fire();
  EXPECT_EQ(Value("a"), 1);
  EXPECT_EQ(Value("b"), 2);
  Script(2).L(scStopScriptTimer, {V("ta")});
  Run(2);
  timers[0]->Fire();
  EXPECT_EQ(Value("a"), 1);
  EXPECT_EQ(runner.ScriptTimers[0]->Active, 0);
  // Starting the first timer again needs no new settings. The change gives the second timer a new
  // script, interval and repeat count at once, so its next tick raises a from 1 to 2 and then
  // turns it off.
  Script(3).L(scStartScriptTimer, {V("ta")}).L(scChangeScriptTimer, {V("tb"), Id(10), E("20"), E("1")});
  Run(3);
  EXPECT_TRUE(timers[0]->enabled);
  EXPECT_EQ(timers[1]->interval, 200);
  timers[1]->Fire();  // now runs script 10 once
  EXPECT_EQ(Value("a"), 2);
  EXPECT_FALSE(timers[1]->enabled);
}

TEST_F(Timers, ZeroIntervalStopsAndNegativeNumberFails) {
  // An interval of 0 still creates a timer with a number, but it stays off. The script then tries
  // to stop timer -1, which fails as a line and lets the rest run, as z = 1 shows.
  Script(1).L(scCreateScriptTimer, {V("t"), Id(1), E("0"), E("0")}).Set("n", "-1").L(scStopScriptTimer, {V("n")}).Set("z", "1");
  Run(1);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_FALSE(timers[0]->enabled);
  EXPECT_EQ(runner.ScriptTimers[0]->Active, 0);
  EXPECT_EQ(Value("z"), 1);
}

TEST_F(Timers, ATickWhileItsRunWaitsIsSkipped) {
  // The timer's script "waits" (the wait processes events: the timer fires again).
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Character)] = [this](TTuvoScript&, TKPFExeAction& l) {
    if (l.ActionId == scWait) timers[0]->Fire();
    return ccNext;
  };
  // Each call of Fire from the test runs the script once, and the wait in it fires the same timer
  // again. That inner tick has to be dropped, so two calls give runs = 2. If it were let through,
  // every wait would start another run inside the current one.
  Script(2).Inc("runs").L(scWait, {E("100")});
  Script(1).L(scCreateScriptTimer, {V("t"), Id(2), E("1"), E("0")});
  Run(1);
  timers[0]->Fire();
  timers[0]->Fire();
  EXPECT_EQ(Value("runs"), 2);
}

TEST_F(Timers, FreeingTimersInsideATickIsSafe) {
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Instances)] = [this](TTuvoScript&, TKPFExeAction& l) {
    if (l.ActionId == scTerminate) runner.FreeScriptTimers();
    return ccNext;
  };
  Script(2).Inc("runs").L(scTerminate);
  Script(1).L(scCreateScriptTimer, {V("t"), Id(2), E("1"), E("2")});
  Run(1);
  // Fire would run the function stored in the timer, and the tick destroys that timer together
  // with the function. The copy keeps the callable alive until it returns. The runner in turn must
  // not touch the freed timer once the script has ended.
  std::function<void()> tick = timers[0]->onTick;  // the timer itself is freed during the tick
  tick();
  EXPECT_EQ(Value("runs"), 1);
  EXPECT_TRUE(runner.ScriptTimers.empty());
}

// The player's own timers tick on the event loop and survive being freed in their tick.
TEST_F(Timers, QtTimersTickOnTheEventLoop) {
  testing::App();
  runner.TimerFactory = MakeQtScriptTimer;
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Instances)] = [this](TTuvoScript&, TKPFExeAction& l) {
    if (l.ActionId == scTerminate) runner.FreeScriptTimers();
    return ccNext;
  };
  Script(2).Inc("ticks");
  Script(3).Inc("last").L(scTerminate);
  Script(1).L(scCreateScriptTimer, {V("t"), Id(2), E("1"), E("3")});
  Run(1);
  // Processes events until the condition holds or five seconds have passed, so a timer that does
  // not tick makes the test fail and not hang.
  auto waitFor = [](const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  };
  waitFor([&] { return Value("ticks") >= 3; });
  EXPECT_EQ(Value("ticks"), 3);
  EXPECT_EQ(runner.EnabledScriptTimerCount(), 0);
  Script(4).L(scCreateScriptTimer, {V("u"), Id(3), E("1"), E("0")});
  runner.DecodeScripts();
  runner.RunScriptById(4, nullptr);
  waitFor([&] { return Value("last") >= 1; });
  // This timer has no repeat limit, so a count of exactly 1 shows that being freed inside its
  // first tick really ended it.
  EXPECT_EQ(Value("last"), 1);
  EXPECT_TRUE(runner.ScriptTimers.empty());
  // Objects released with deleteLater wait for the event loop. Delivering those events here
  // deletes them before the test is over.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Timers, ReceivedVariableTakesTheValueAndFiresTheTrigger) {
  AddVariable("score");
  int fired = -1;
  runner.OnFireTrigger = [&](int32_t t) { fired = t; };
  // The received variable differs from the project's own in case alone, and its value has to
  // arrive under the existing name. The trigger number starts at -1 so that a missing call would
  // be noticed.
  TTuvoVariable sent;
  sent.Name = "SCORE";
  sent.Value = TVariant(int32_t{12});
  runner.ReceiveVariable(sent);
  EXPECT_EQ(Value("score"), 12);
  EXPECT_EQ(fired, stGetMessage);
}

// ---------------------------------------------------------------------------

TEST_F(Flow, PreviewLeavesTheUsersSystemAlone) {
  std::vector<int32_t> seen;
  auto record = [&](TTuvoScript&, TKPFExeAction& l) {
    seen.push_back(l.ActionId);
    return ccNext;
  };
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Variables)] = record;
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Instances)] = record;
  // Five of these lines change something beyond the running program and must not reach a handler
  // in preview, while scCopyText still does. With preview off, all six arrive in the order they
  // were written. The handlers record ids and do nothing else.
  Script(1).L(scRunOnStartupOn).L(scRunOnStartupOff).L(scSetSavedNumber).L(scSetSavedText).L(scSaveExecutable).L(scCopyText);
  runner.IsPreview = true;
  Run(1);
  EXPECT_EQ(seen, (std::vector<int32_t>{scCopyText}));
  seen.clear();
  runner.IsPreview = false;
  Run(1);
  EXPECT_EQ(seen, (std::vector<int32_t>{scRunOnStartupOn, scRunOnStartupOff, scSetSavedNumber, scSetSavedText,
                                        scSaveExecutable, scCopyText}));
}

TEST(HandleTable, HandlesNeverNameFreedObjects) {
  THandleTable table;
  int a = 0, b = 0;
  const int32_t ha = table.Add(THandleKind::Stream, &a);
  EXPECT_GT(ha, 0);
  EXPECT_EQ(table.Resolve(ha, THandleKind::Stream), &a);
  // A handle is tied to the kind it was made for. Asking for another kind gives null even while
  // the object is alive, and so do zero, negative numbers and numbers that were not handed out.
  EXPECT_EQ(table.Resolve(ha, THandleKind::XmlElement), nullptr);
  EXPECT_EQ(table.Resolve(0, THandleKind::Stream), nullptr);
  EXPECT_EQ(table.Resolve(-5, THandleKind::Stream), nullptr);
  EXPECT_EQ(table.Resolve(ha + 1, THandleKind::Stream), nullptr);
  table.Remove(ha);
  EXPECT_EQ(table.Resolve(ha, THandleKind::Stream), nullptr);
  const int32_t hb = table.Add(THandleKind::Stream, &b);  // the same slot, a new generation
  EXPECT_NE(hb, ha);
  EXPECT_EQ(table.Resolve(ha, THandleKind::Stream), nullptr);
  EXPECT_EQ(table.Resolve(hb, THandleKind::Stream), &b);
  table.RemoveObject(&b);
  EXPECT_EQ(table.LiveCount(), 0);
  // Reusing one slot many times never brings an old handle back.
  std::set<int32_t> used;
  // Handles have to stay positive and distinct through 40000 rounds with one slot, which is more
  // than the 32768 values a 15-bit counter could offer. The assertions stop at the first failure
  // and so avoid thousands of messages.
  for (int i = 0; i < 40000; ++i) {
    const int32_t h = table.Add(THandleKind::Character, &a);
    ASSERT_GT(h, 0);
    ASSERT_TRUE(used.insert(h).second);
    table.Remove(h);
  }
}

TEST(HandleTable, ActionsFailOnAHandleThatNamesNothing) {
  THandleTable table;
  int a = 0;
  const int32_t h = table.Add(THandleKind::XmlElement, &a);
  // Require finds objects as Resolve does but throws where Resolve gives null, so an action that
  // uses it fails as a line and the script carries on. Clear makes the handles given out so far
  // invalid.
  EXPECT_EQ(table.Require(h, THandleKind::XmlElement), &a);
  EXPECT_THROW(table.Require(h, THandleKind::Stream), std::invalid_argument);
  EXPECT_THROW(table.Require(0, THandleKind::XmlElement), std::invalid_argument);
  table.Clear();
  EXPECT_THROW(table.Require(h, THandleKind::XmlElement), std::invalid_argument);
}

// Scripts written to hurt: they end, and the player stays up.
class Hostile : public Fixture {};

TEST_F(Hostile, DeeplyNestedBlocksRunAndSkip) {
  constexpr int kDepth = 20000;
  // The builder is kept in a variable so that loops can add to it. Entering 20000 open blocks, and
  // skipping as many inside the false While, must not depend on the call stack. The skip has to
  // match every nested EndWhile before it accepts its own, or "never" would be set.
  Builder b = Script(1);
  for (int i = 0; i < kDepth; ++i) b.If("1 = 1");
  b.Set("inside", "1");
  for (int i = 0; i < kDepth; ++i) b.EndIf();
  b.While("1 = 2");
  for (int i = 0; i < kDepth; ++i) b.While("1 = 1");
  b.Set("never", "1");
  for (int i = 0; i < kDepth; ++i) b.EndWhile();
  b.EndWhile().Set("after", "1");
  Run(1);
  EXPECT_EQ(Value("inside"), 1);
  EXPECT_EQ(Value("never"), 0);
  EXPECT_EQ(Value("after"), 1);
}

TEST_F(Hostile, DeeplyBracketedExpressions) {
  // A parser that called itself for each bracket would need 50000 nested calls here. The first two
  // checks demand the right result and not merely survival.
  const std::string open(50000, '('), close(50000, ')');
  EXPECT_TRUE(runner.EvalCondition(open + "1 = 1" + close));
  EXPECT_EQ(runner.EvalInteger(open + "2 + 3" + close), 5);
  EXPECT_FALSE(runner.EvalCondition(open + "1 = 1"));  // unbalanced: false, no crash
  EXPECT_THROW(runner.EvalInteger(close + "1"), EParserException);
}

TEST_F(Hostile, ATimerWhoseScriptStartsItselfIsBounded) {
  // The depth limit applies to each tick separately. The first tick gives kMaxScriptDepth runs and
  // an error, and the second gives the same number again, which requires the depth to have
  // returned to 0 in between.
  Script(2).Inc("runs").Call(2);
  Script(1).L(scCreateScriptTimer, {V("t"), Id(2), E("1"), E("0")});
  Run(1);
  ASSERT_EQ(timers.size(), 1u);
  timers[0]->Fire();
  EXPECT_EQ(Value("runs"), kMaxScriptDepth);
  EXPECT_EQ(SystemValues().LastError, kErrorScriptDepth);
  timers[0]->Fire();  // the next tick runs again: its previous run is over
  EXPECT_EQ(Value("runs"), 2 * kMaxScriptDepth);
  EXPECT_EQ(runner.Depth(), 0);
}

class Files : public Fixture {};

TEST_F(Files, TokensAndTheLookupOrder) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test programs running at the same time from using each
  // other's folders.
  const fs::path root = fs::path(GetSystemTempFolder()) / ("runner-files-" + std::to_string(::getpid()));
  fs::create_directories(root / "project");
  runner.ProjectFolder = (root / "project").string() + "/";
  std::ofstream(root / "project" / "data.txt") << "x";
  // ProjectFolder ends in a separator, but the token expands without it, since scripts write their
  // own after the token. Expanding leaves the backslash as it was, while LocateFile below returns
  // a path with forward slashes.
  EXPECT_EQ(runner.ExpandFolderTokens("{CURRDIR}\\data.txt"), (root / "project").string() + "\\data.txt");
  EXPECT_EQ(runner.LocateFile("{currdir}\\data.txt", "{currdir}\\data.txt"), (root / "project" / "data.txt").string());
  EXPECT_EQ(runner.LocateFile("data.txt", "data.txt"), (root / "project" / "data.txt").string());
  // The temporary folder is the player's own, where a program's embedded files are put.
  const std::string temp = player::GetTempFolder();
  EXPECT_EQ(runner.ExpandFolderTokens("{Temp}/a"), temp.substr(0, temp.size() - 1) + "/a");
  // Found in the temporary folder as the last resort.
  const std::string leaf = "runner-only-in-temp-" + std::to_string(::getpid()) + ".txt";
  std::ofstream(fs::path(temp) / leaf) << "y";
  EXPECT_EQ(runner.LocateFile(leaf, leaf), temp.substr(0, temp.size() - 1) + "/" + leaf);
  EXPECT_EQ(runner.LocateFile("{temp}\\" + leaf, "{temp}\\" + leaf), temp.substr(0, temp.size() - 1) + "/" + leaf);
  EXPECT_EQ(runner.LocateFile("missing.txt", "missing.txt"), "");
  EXPECT_EQ(runner.LocateFile("$(rm -rf x)", "$(rm -rf x)"), "");
  fs::remove(fs::path(temp) / leaf);
  fs::remove_all(root);
}

TEST_F(Files, DocumentsComeBeforeTheTemporaryFolderAndCurrdirFallsBackToTheProgram) {
  namespace fs = std::filesystem;
  const std::string leaf = "runner-docs-" + std::to_string(::getpid()) + ".txt";
  const fs::path docs = GetMyDocumentsFolder();
  fs::create_directories(docs);
  std::ofstream(docs / leaf) << "d";
  std::ofstream(fs::path(player::GetTempFolder()) / leaf) << "t";
  // With no project folder set, the same file name exists in the documents and in the temporary
  // folder. The first lookup has to find the one in the documents, and after that one is deleted
  // the second falls through to the temporary folder.
  runner.ProjectFolder.clear();
  EXPECT_EQ(runner.LocateFile(leaf, leaf), (docs / leaf).string());
  fs::remove(docs / leaf);
  EXPECT_EQ(runner.LocateFile(leaf, leaf), player::GetTempFolder() + leaf);
  fs::remove(fs::path(player::GetTempFolder()) / leaf);
  // Without a project folder the token stands for the program's folder, separator included.
  EXPECT_EQ(runner.ExpandFolderTokens("{currdir}x"), GetProgramFolder() + "x");
}

// ---------------------------------------------------------------------------
// Every id, with no parameters and with random ones, returns a control code.

TEST_F(Flow, EveryIdWithAnyParametersReturnsACode) {
  Script(1).Inc("x");
  std::mt19937 rng(5);
  const int32_t kinds[] = {0, 1, 2, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 26, 27, 30, 65535, 3, 99};
  const char* texts[] = {"", "1", "-5", "<%x%>", "1 +", "\"a\"", "#65", "{temp}/x", "99999999999", "(((", "'q' = 'q'"};
  for (int round = 0; round < 20; ++round) {
    // Goes two ids beyond the table at each end, so unknown ids are covered too. Round 0 has no
    // parameters, rounds 1 to 10 use well-formed random tokens, and later rounds replace the bytes
    // with up to 23 random ones.
    for (int32_t id = -2; id <= 232; ++id) {
      auto line = NewExeAction();
      line->ActionId = id;
      if (round > 0) {
        std::vector<Tok> toks;
        const int n = static_cast<int>(rng() % 6);
        for (int k = 0; k < n; ++k) {
          Tok t{kinds[rng() % std::size(kinds)], static_cast<int32_t>(rng() % 7) - 2, texts[rng() % std::size(texts)]};
          // Keeps variable ids between 0 and 2. Of these, 1 belongs to x, so both existing and
          // missing variables turn up often.
          if (t.kind == pkIntegerVariable || t.kind == pkStringVariable || t.kind == pkVariable) t.number = rng() % 3;
          toks.push_back(t);
        }
        line->Params = Encode(toks);
        if (round > 10) {  // raw noise
          line->Params.resize(rng() % 24);
          for (auto& b : line->Params) b = static_cast<uint8_t>(rng());
        }
      }
      runner.DecodeLine(*line);
      // Starting from ccNext lets a line that throws pass the range check below, which is meant
      // for lines that return normally.
      int32_t code = ccNext;
      try {
        code = runner.ExecuteAction(ScriptOf(1), *line);
      } catch (const std::exception&) {
        // a failing line: the runner skips it
      }
      EXPECT_GE(code, ccNext);
      EXPECT_LE(code, ccSkipFor);
    }
  }
  // Random lines may have created script timers, and those are released before the test ends.
  runner.FreeScriptTimers();
}


// ---------------------------------------------------------------------------
// The engine runs its scripts through its runner.

// The engine's number variable with id 5.
void AddEngineVariable(TCustomKPFPlayer& e, const std::string& name, int32_t value) {
  auto v = std::make_unique<TTuvoVariable>();
  v->Id = 5;
  v->Name = name;
  v->Value = TVariant(value);
  e.Variables.push_back(std::move(v));
}

// A script of one line that sets variable 5 to the value of expression.
void AddSetNumberScript(TCustomKPFPlayer& e, int32_t id, const std::string& expression) {
  auto script = std::make_unique<TTuvoScript>();
  script->Id = id;
  auto line = NewExeAction();
  line->ActionId = scSetNumber;
  line->Flag = 1;
  line->Params = Encode({{pkIntegerVariable, 5, ""}, E(expression)});
  script->Lines.push_back(std::move(line));
  e.Scripts.push_back(std::move(script));
}

TEST(EngineScripts, RunScriptByIdGoesThroughTheRunner) {
  testing::App();
  testing::RecordingPlayer e;
  e.AfterConstruction();
  AddEngineVariable(e, "n", 0);
  AddSetNumberScript(e, 9, "40 + 2");
  e.Runner().DecodeScripts();
  int sender = 0;
  e.ScriptSender = &sender;
  e.RunScriptById(9, &sender);
  EXPECT_EQ(e.Variables[0]->AsInteger(), 42);
  EXPECT_EQ(e.ScriptSender, &sender);
  EXPECT_EQ(e.EnabledScriptTimerCount(), 0);
  // Puts the value back to 0 so that a run while closing would be visible as 42.
  e.Variables[0]->SetValue(TVariant(int32_t{0}));
  e.Closing = true;  // a closing character runs no more lines
  e.RunScriptById(9, &sender);
  EXPECT_EQ(e.Variables[0]->AsInteger(), 0);
  e.Closing = false;
  e.FreeScriptTimers();
}

// An event slot's script runs itself, also when an earlier script has the same id, and
// leaves the sender and the form and object names as they are.
TEST(EngineScripts, RunScriptRunsThatScriptAndKeepsTheCaller) {
  testing::App();
  testing::RecordingPlayer e;
  e.AfterConstruction();
  AddEngineVariable(e, "n", 0);
  AddSetNumberScript(e, 9, "1");
  // Both scripts have id 9. A result of 2 shows that the given script itself was run, since a
  // lookup by id could pick the first one and give 1.
  AddSetNumberScript(e, 9, "2");
  e.Runner().DecodeScripts();
  int sender = 0;
  e.Runner().ScriptSender = &sender;
  e.Runner().ScriptFormName = "form";
  e.Runner().ScriptObjectName = "button";
  e.RunScript(e.Scripts[1].get());
  EXPECT_EQ(e.Variables[0]->AsInteger(), 2);
  EXPECT_EQ(e.Runner().ScriptSender, &sender);
  EXPECT_EQ(e.Runner().ScriptFormName, "form");
  EXPECT_EQ(e.Runner().ScriptObjectName, "button");
  e.RunScript(nullptr);  // nothing to run
  EXPECT_EQ(e.Variables[0]->AsInteger(), 2);
  e.FreeScriptTimers();
}

// The scripts playback runs (the animation's event slots, the frame's own script) keep
// who started the script being run and the form and object names a dialog form left.
TEST(EngineScripts, PlaybackScriptsKeepTheCaller) {
  testing::App();
  // The timer factory is static and so shared by all players. It is saved here and restored after
  // the inner scope has destroyed the engine. The plain pointer to the fake timer is valid no
  // longer than the engine that owns it.
  auto savedTimer = TKPF::MakeFrameTimer;
  test::FakeFrameTimer* timer = nullptr;
  TKPF::MakeFrameTimer = [&timer] {
    auto t = std::make_unique<test::FakeFrameTimer>();
    timer = t.get();
    return std::unique_ptr<IFrameTimer>(std::move(t));
  };
  {
    testing::RecordingPlayer e;
    e.AfterConstruction();
    AddEngineVariable(e, "n", 0);
    AddSetNumberScript(e, 9, "<%n%> + 1");
    auto a = NewTuvoEvent();
    a->Id = 1;
    a->Name = "Once";
    a->LoopCount = 1;
    a->Frames.push_back(NewTuvoFrame());
    a->Frames[0]->ScriptId = 9;
    // The frame and the four event slots all use the same script, which adds 1, so n is simply the
    // number of scripts that playback has run.
    for (int slot : {aeAnimationStart, aeAnimationEnd, aeDrawFrame, aeLoop}) a->EventScripts[size_t(slot)] = 9;
    e.Animations.push_back(std::move(a));
    e.Runner().DecodeScripts();
    int sender = 0;
    e.Runner().RunScriptById(-5, &sender, "FORM", "BUTTON");  // no script: nothing changes
    e.Runner().ScriptSender = &sender;
    e.Runner().ScriptFormName = "FORM";
    e.Runner().ScriptObjectName = "BUTTON";
    e.ScriptSender = &sender;
    auto expectCaller = [&](const char* when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(e.Runner().ScriptSender, &sender);
      EXPECT_EQ(e.Runner().ScriptFormName, "FORM");
      EXPECT_EQ(e.Runner().ScriptObjectName, "BUTTON");
      EXPECT_EQ(e.ScriptSender, &sender);
    };
    e.PlayEvent(agNormal, 0, 0);
    EXPECT_EQ(e.Variables[0]->AsInteger(), 1);  // the start script
    expectCaller("start");
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->enabled);
    // One tick plays the whole animation, which has a single frame and a loop count of 1. It adds
    // five runs to the one from the start and gives 6.
    timer->OnTimer();
    // Frame script, frame drawn, pass ended, animation ended, and the next start.
    EXPECT_EQ(e.Variables[0]->AsInteger(), 6);
    expectCaller("frame, pass and end");
    e.FreeScriptTimers();
  }
  TKPF::MakeFrameTimer = savedTimer;
}

// A trigger's scripts are started by the engine itself, whoever ran the script before.
TEST(EngineScripts, TriggerScriptsAreStartedByTheEngine) {
  testing::App();
  testing::RecordingPlayer e;
  e.AfterConstruction();
  AddEngineVariable(e, "n", 0);
  AddSetNumberScript(e, 9, "<%n%> + 1");
  e.Scripts[0]->Trigger = stIdle;
  e.Runner().DecodeScripts();
  int sender = 0;
  e.Runner().ScriptSender = &sender;
  e.Runner().ScriptFormName = "FORM";
  e.Runner().ScriptObjectName = "BUTTON";
  e.ScriptSender = &sender;
  e.FireTrigger(stIdle);
  EXPECT_EQ(e.Variables[0]->AsInteger(), 1);
  // The sender has no type, so it is compared with the engine's address as a plain pointer. The
  // names left by the dialog form must be gone, because the trigger did not come from a form.
  EXPECT_EQ(e.Runner().ScriptSender, static_cast<void*>(&e));
  EXPECT_EQ(e.ScriptSender, static_cast<void*>(&e));
  EXPECT_EQ(e.Runner().ScriptFormName, "");
  EXPECT_EQ(e.Runner().ScriptObjectName, "");
  e.FireTrigger(stKeypress);  // no script of that trigger
  EXPECT_EQ(e.Variables[0]->AsInteger(), 1);
  e.FreeScriptTimers();
}

// Runs that the runner starts by itself (timers, calls) tell the engine who started
// them; start positions come from the script evaluator.
TEST(EngineScripts, CallerNamesAndStartPositionsComeFromTheRunner) {
  testing::App();
  testing::RecordingPlayer e;
  e.AfterConstruction();
  AddEngineVariable(e, "HOME_X", 40);
  auto script = std::make_unique<TTuvoScript>();
  script->Id = 3;
  e.Scripts.push_back(std::move(script));
  int sender = 0;
  // The script has no lines, yet running it still makes the engine take over the sender and both
  // names.
  e.Runner().RunScriptById(3, &sender, "FORM", "BUTTON");
  EXPECT_EQ(e.ScriptSender, &sender);
  EXPECT_EQ(e.ScriptFormName, "FORM");
  EXPECT_EQ(e.ScriptObjectName, "BUTTON");
  auto a = NewTuvoEvent();
  a->StartX = "<%HOME_X%> * 2";
  a->StartY = "7/2";
  int32_t x = 0, y = 0;
  e.EvalStartPosition(*a, x, y);
  // Start positions follow the rules of EvalInteger: 40 * 2 gives 80, while 7/2 is not a whole
  // number and gives 0.
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 0);
  e.FreeScriptTimers();
}

}  // namespace
}  // namespace tuvo
