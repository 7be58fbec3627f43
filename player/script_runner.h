// The script runner of a character: walks a script's lines, hands each to the
// action interpreter and follows the control code it returns (IF / ELSE / ENDIF,
// WHILE, FOR, BREAK, EXIT), evaluates the lines' expressions, keeps the script
// timers and the handles that scripts pass between lines.
//
// The character engine owns one runner and forwards its script operations to it;
// the runner reaches the engine only through the fields below, so it runs in tests
// without a window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/kpf.h"
#include "model/script.h"
#include "player/action_table.h"
#include "util/expression_parser.h"

namespace tuvo {

// Control codes the interpreter returns for one line.
enum TControlCode : int32_t {
  ccNext = 0,
  ccIfTrue = 1,
  ccSkipToElse = 2,
  ccLoopEnter = 3,
  ccSkipWhile = 4,
  ccLoopBack = 5,
  ccExit = 6,
  ccBreak = 7,
  ccNone8 = 8,
  ccSkipFor = 9,
};

// Runs nested deeper than this (a script calling itself, timers firing inside waits)
// do nothing and report through LAST_ERROR.
constexpr int kMaxScriptDepth = 200;
constexpr int32_t kErrorScriptDepth = 1;
extern const char* const kScriptDepthText;  // LAST_ERROR_TEXT then
// Variables whose values hold further tokens can double a text at each step: a
// substitution that would pass this size (64 MiB; tests lower it) stops there,
// with LAST_ERROR 1 and this text.
size_t& MaxSubstitutedText();
extern const char* const kScriptTextTooLong;

// A timer whose ticks run on the main thread. The player uses Qt timers; tests use
// timers they fire by hand.
class IScriptTimer {
 public:
  virtual ~IScriptTimer() = default;
  virtual void SetInterval(int32_t milliseconds) = 0;
  virtual int32_t Interval() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
};
using TScriptTimerFactory = std::function<std::unique_ptr<IScriptTimer>(std::function<void()> onTick)>;
std::unique_ptr<IScriptTimer> MakeQtScriptTimer(std::function<void()> onTick);

struct TScriptTimer {
  int32_t Index = 0;
  int32_t ScriptId = -1;
  std::unique_ptr<IScriptTimer> Timer;
  uint8_t Active = 0;
  int32_t RepeatCount = 0;  // 0 or less: forever
  int32_t Count = 0;
  bool Running = false;  // its script is running: further ticks are skipped
};

// Objects scripts hold in integer variables. A handle names one live object; a
// freed object's handle never resolves again, also after its slot is reused.
enum class THandleKind : uint8_t { XmlElement, XmlAttribute, Stream, Character };

class THandleTable {
 public:
  int32_t Add(THandleKind kind, void* object);
  // The object, or nullptr when the handle names no live object of that kind.
  void* Resolve(int32_t handle, THandleKind kind) const;
  // The same for an action: a handle that names nothing fails the line.
  void* Require(int32_t handle, THandleKind kind) const;
  void Remove(int32_t handle);
  // Forgets every handle of object (it is being freed).
  void RemoveObject(const void* object);
  void Clear();
  int LiveCount() const;

 private:
  struct Slot {
    void* object = nullptr;
    THandleKind kind = THandleKind::XmlElement;
    uint16_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<int32_t> free_;
};

class TScriptStreams;

// Actions of a family that a later unit carries out. Returns a control code.
using TActionHandler = std::function<int32_t(TTuvoScript& script, TKPFExeAction& line)>;

class TScriptRunner {
 public:
  explicit TScriptRunner(TKPF& project);
  ~TScriptRunner();
  TScriptRunner(const TScriptRunner&) = delete;
  TScriptRunner& operator=(const TScriptRunner&) = delete;

  TKPF& Project;
  // The engine's closing flag: every run stops before its next line once it is set.
  const bool* Closing = nullptr;
  bool IsPreview = false;       // actions that change the user's system do nothing
  std::string ProjectFolder;    // with its trailing '/', empty when unknown
  void* ScriptSender = nullptr;  // who started the script being run
  std::string ScriptFormName;
  std::string ScriptObjectName;
  TScriptTimerFactory TimerFactory;  // Qt timers unless replaced
  std::vector<std::unique_ptr<TScriptTimer>> ScriptTimers;
  THandleTable Handles;
  // The memory streams of the character's scripts (made on first use).
  TScriptStreams& Streams();
  // The families that keep objects for the character's scripts (drawing surfaces, XML
  // documents) forget them here when the character frees its run-time objects.
  std::vector<std::function<void()>> ScriptObjectResets;
  void FreeScriptObjects() {
    for (const auto& reset : ScriptObjectResets) reset();
  }
  // The current XML document, for the families that load or send it; unset without
  // the XML feature. Load raises when the bytes are no document.
  std::function<void(const char* Data, size_t Size)> LoadXmlDocument;
  std::function<std::string()> XmlDocumentText;
  // Per family; a family without a handler does nothing yet.
  std::array<TActionHandler, 9> FamilyHandlers;
  // Lets the event loop in (the player processes pending events). A run that has gone
  // on for SliceMilliseconds without waiting calls it, so that a loop without a wait
  // leaves the character responsive and a close can reach it.
  std::function<void()> ProcessEvents;
  int32_t SliceMilliseconds = 100;
  // Told whenever a run by id takes a new sender, form and object name.
  std::function<void()> OnCallerChanged;
  // The screen's size for start positions; the desktop's unless replaced.
  std::function<std::pair<int32_t, int32_t>()> ScreenSize;
  // Expressions with integer variables run compiled once with the variables bound;
  // off, every evaluation puts the values into the text and parses it (same results).
  bool BindVariables = true;
  // Drops the compiled expressions (the project's variables were replaced).
  void ForgetCompiledExpressions();

  // Decodes every line of every script once (after the variables are known).
  void DecodeScripts();
  void DecodeLine(TKPFExeAction& line);

  void RunScript(TTuvoScript* script);
  void RunScriptById(int32_t id, void* sender, const std::string& formName = {},
                     const std::string& objectName = {});
  int32_t ExecuteAction(TTuvoScript& script, TKPFExeAction& line);
  int Depth() const { return depth_; }

  void ScriptTimerTick(TScriptTimer* timer);
  int EnabledScriptTimerCount() const;
  void FreeScriptTimers();
  // A variable sent by another character: same-named variable takes its value.
  void ReceiveVariable(const TTuvoVariable& variable);
  std::function<void(int32_t trigger)> OnFireTrigger;

  std::string EvalString(const std::string& source);
  std::string EvalStringLiteral(const std::string& source);
  std::string SubstituteVariables(const std::string& source);
  int32_t EvalInteger(const std::string& source);
  bool EvalCondition(const std::string& source);

  // The start position of an animation from its start expressions; raises on a
  // malformed one.
  void EvalStartPosition(const TTuvoEvent& animation, int32_t& x, int32_t& y);

  // For actions that report to the script: LAST_ERROR (and LAST_ERROR_TEXT).
  static void SetLastError(int32_t code);
  static void SetLastError(int32_t code, const std::string& text);
  // Runs a success, error, progress or click script an action names (-1: none) with
  // the current sender and no form or object name.
  void RunActionScript(int32_t id);

  std::string ExpandFolderTokens(const std::string& path) const;
  std::string LocateFile(const std::string& name, const std::string& fallback) const;

  // Parameter i of a line: empty text and 0 beyond its tokens.
  static const std::string& Str(const TKPFExeAction& line, int i) {
    return i >= 0 && i < static_cast<int>(line.Strings.size()) ? line.Strings[static_cast<size_t>(i)] : kEmptyText;
  }
  static int32_t Int(const TKPFExeAction& line, int i);
  // The variable parameter i names; raises when it names none.
  TTuvoVariable& Var(const TKPFExeAction& line, int i) const;

 private:
  static const std::string kEmptyText;
  int32_t ExecuteOtherAction(TTuvoScript& script, TKPFExeAction& line);
  int32_t RunFor(TKPFExeAction& line);
  int32_t TimerAction(int32_t id, TKPFExeAction& line);
  TScriptTimer* TimerOf(const TKPFExeAction& line, int i) const;
  // Evaluates a substituted expression text; the compiled form is kept for the next
  // time the same text comes (its unknown names start as NaN each time, as in a fresh parser).
  double Evaluate(const std::string& text, bool& isBoolean);
  void EnsureParser();

  // An expression whose "<%" name "%>" tokens all name integer variables in places
  // where the value's text would read as one number is compiled once, the variables
  // bound as parser variables: it gives what the text with the values put in gives,
  // without parsing a new text at every step.
  struct Prepared {
    bool fast = false;
    bool decided = false;  // the text way was chosen for good
    int32_t index = -1;
    TCallList* list = nullptr;  // the parser's list at index
    uint64_t parserGeneration = 0;
    std::vector<std::pair<int32_t, double*>> bindings;  // variable position -> its bound value
    std::vector<const TTuvoVariable*> variables;         // the variable each binding was made for
    std::vector<double*> unboundNames;                   // the list's unknown names that are not bindings
  };
  Prepared& Prepare(const std::string& source, bool condition);
  // As Prepare, made again when the variable list changed under a bound form.
  Prepared& PrepareBound(const std::string& source, bool condition);
  double RunPrepared(Prepared& p, bool& isBoolean);

  void LetEventsIn();

  std::unique_ptr<TScriptStreams> streams_;
  int depth_ = 0;
  uint32_t linesSinceCheck_ = 0;
  bool quietLine_ = false;  // the line just run touched nothing outside the character's values
  int64_t sliceStart_ = 0;  // steady clock, ms: when the event loop last ran
  uint64_t timerGeneration_ = 0;
  std::unique_ptr<TExpressionParser> parser_;
  uint64_t parserGeneration_ = 0;
  std::unordered_map<std::string, Prepared> preparedInteger_, preparedCondition_;
  size_t preparedVariableCount_ = 0;
  // Entries of the maps above by the address of the text last looked up there; valid
  // while the generation holds (the maps' nodes stay put until they are cleared).
  struct RecentPrepared {
    const std::string* source = nullptr;
    const std::string* key = nullptr;
    Prepared* prepared = nullptr;
    uint64_t generation = 0;
  };
  static constexpr size_t kRecentPrepared = 64;
  static size_t RecentSlot(const std::string& source) {
    return (reinterpret_cast<uintptr_t>(&source) >> 4) % kRecentPrepared;
  }
  // Runs the bound form of source when it can run as it stands (else false).
  bool RunReady(const std::string& source, bool condition, double& value, bool& isBoolean);
  std::array<std::array<RecentPrepared, 2>, kRecentPrepared> recentPrepared_{};
  uint64_t preparedGeneration_ = 1;
};

// Decodes a line's parameter tokens for the runner: variable tokens become positions
// in the project's variable list (-1 when the variable is gone).
void DecodeActionLine(const TKPF& project, TKPFExeAction& line);

// Replaces every occurrence of token in text, ignoring ASCII letter case.
std::string ReplaceTextIgnoringCase(const std::string& text, const std::string& token, const std::string& by);

}  // namespace tuvo
