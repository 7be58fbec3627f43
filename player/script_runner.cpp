#include "player/script_runner.h"

#include "player/actions/stream_actions.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <stdexcept>
#include <system_error>

#include "model/script_tokens.h"
#include "platform/desktop.h"
#include "player/application.h"
#include "player/temp_folder.h"
#include "model/variables.h"
#include "util/file_helpers.h"
#include "util/settings.h"

namespace tuvo {

const char* const kScriptDepthText = "Scripts nested too deeply";
const char* const kScriptTextTooLong = "Text too long";

size_t& MaxSubstitutedText() {
  static size_t limit = size_t(64) << 20;
  return limit;
}

namespace {

class QtScriptTimer : public IScriptTimer {
 public:
  explicit QtScriptTimer(std::function<void()> onTick) : timer_(new QTimer) {
    QObject::connect(timer_, &QTimer::timeout, [cb = std::move(onTick)] { cb(); });
  }
  ~QtScriptTimer() override {
    // The timer may be freed from inside its own tick: let Qt delete it later.
    timer_->stop();
    timer_->disconnect();
    timer_->deleteLater();
  }
  void SetInterval(int32_t ms) override { timer_->setInterval(ms); }
  int32_t Interval() const override { return timer_->interval(); }
  void SetEnabled(bool enabled) override {
    if (enabled) {
      if (!timer_->isActive()) timer_->start();
    } else {
      timer_->stop();
    }
  }
  bool Enabled() const override { return timer_->isActive(); }

 private:
  QTimer* timer_;  // deleted through deleteLater
};

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCaseAscii(std::string s) {
  for (char& c : s) c = UpperAscii(c);
  return s;
}

bool ContainsToken(const std::string& text) { return text.find("<%") != std::string::npos; }

// Names of the "<%" name "%>" tokens in text, in upper case.
std::vector<std::string> TokenNames(const std::string& text) {
  std::vector<std::string> names;
  size_t p = 0;
  while ((p = text.find("<%", p)) != std::string::npos) {
    const size_t e = text.find("%>", p + 2);
    if (e == std::string::npos) break;
    names.push_back(UpperCaseAscii(text.substr(p + 2, e - p - 2)));
    p = p + 2;
  }
  return names;
}

bool HasName(const std::vector<std::string>& names, const std::string& upperName) {
  for (const std::string& n : names) {
    if (n == upperName) return true;
  }
  return false;
}

// Whether one of the upper-case names equals name, letter case ignored (no copies:
// every string expression with a token asks this of each variable).
bool HasNameIgnoringCase(const std::vector<std::string>& upperNames, const std::string& name) {
  for (const std::string& n : upperNames) {
    if (n.size() != name.size()) continue;
    size_t i = 0;
    while (i < n.size() && n[i] == UpperAscii(name[i])) ++i;
    if (i == n.size()) return true;
  }
  return false;
}

std::string WithoutTrailingSlash(std::string s) {
  if (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

// Scripts may write '\' between folders.
std::string ForwardSlashes(std::string s) {
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

bool IsExistingFile(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::unique_ptr<IScriptTimer> MakeQtScriptTimer(std::function<void()> onTick) {
  return std::make_unique<QtScriptTimer>(std::move(onTick));
}

// How often token stands in text, letter case ignored.
static size_t CountIgnoringCase(const std::string& text, const std::string& token) {
  const std::string upperText = UpperCaseAscii(text);
  const std::string upperToken = UpperCaseAscii(token);
  size_t n = 0;
  for (size_t p = 0; (p = upperText.find(upperToken, p)) != std::string::npos; p += upperToken.size()) ++n;
  return n;
}

std::string ReplaceTextIgnoringCase(const std::string& text, const std::string& token, const std::string& by) {
  if (token.empty()) return text;
  const std::string upperText = UpperCaseAscii(text);
  const std::string upperToken = UpperCaseAscii(token);
  std::string out;
  size_t start = 0, p;
  while ((p = upperText.find(upperToken, start)) != std::string::npos) {
    out.append(text, start, p - start);
    out += by;
    start = p + token.size();
  }
  out.append(text, start, std::string::npos);
  return out;
}

// ---------------------------------------------------------------------------
// Handles: slot number in the low 16 bits (from 1), generation in the next 15.

int32_t THandleTable::Add(THandleKind kind, void* object) {
  int32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    if (slots_.size() >= 0xFFFF) return 0;  // no handle left: the action gets none
    slots_.emplace_back();
    slot = static_cast<int32_t>(slots_.size() - 1);
  }
  Slot& s = slots_[static_cast<size_t>(slot)];
  s.object = object;
  s.kind = kind;
  return (static_cast<int32_t>(s.generation) << 16) | (slot + 1);
}

void* THandleTable::Resolve(int32_t handle, THandleKind kind) const {
  if (handle <= 0) return nullptr;
  const int32_t slot = (handle & 0xFFFF) - 1;
  const auto generation = static_cast<uint16_t>(handle >> 16);
  if (slot < 0 || slot >= static_cast<int32_t>(slots_.size())) return nullptr;
  const Slot& s = slots_[static_cast<size_t>(slot)];
  if (!s.object || s.generation != generation || s.kind != kind) return nullptr;
  return s.object;
}

void* THandleTable::Require(int32_t handle, THandleKind kind) const {
  void* object = Resolve(handle, kind);
  if (!object) throw std::invalid_argument("Invalid handle " + std::to_string(handle));
  return object;
}

void THandleTable::Remove(int32_t handle) {
  if (handle <= 0) return;
  const int32_t slot = (handle & 0xFFFF) - 1;
  if (slot < 0 || slot >= static_cast<int32_t>(slots_.size())) return;
  Slot& s = slots_[static_cast<size_t>(slot)];
  if (!s.object || s.generation != static_cast<uint16_t>(handle >> 16)) return;
  s.object = nullptr;
  // A slot whose generations are used up is never handed out again.
  if (++s.generation < 0x7FFF) free_.push_back(slot);
}

void THandleTable::RemoveObject(const void* object) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].object == object) {
      Remove((static_cast<int32_t>(slots_[i].generation) << 16) | static_cast<int32_t>(i + 1));
    }
  }
}

void THandleTable::Clear() {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].object) Remove((static_cast<int32_t>(slots_[i].generation) << 16) | static_cast<int32_t>(i + 1));
  }
}

int THandleTable::LiveCount() const {
  int n = 0;
  for (const Slot& s : slots_) n += s.object ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------------------

TScriptRunner::TScriptRunner(TKPF& project) : Project(project), TimerFactory(MakeQtScriptTimer) {}

TScriptRunner::~TScriptRunner() { FreeScriptTimers(); }

TScriptStreams& TScriptRunner::Streams() {
  if (!streams_) streams_ = std::make_unique<TScriptStreams>(Handles);
  return *streams_;
}

void DecodeActionLine(const TKPF& project, TKPFExeAction& line) {
  UnpackActionParams(project, line);
  // The player reads variable tokens as positions in the variable list.
  for (size_t i = 0; i < line.Kinds.size(); ++i) {
    const int32_t k = line.Kinds[i];
    if (k == pkStringVariable || k == pkIntegerVariable || k == pkVariable) {
      line.Ints[i] = project.VariableIndexById(line.Ints[i]);
    }
  }
  line.ForStarted = 0;
}

void TScriptRunner::DecodeLine(TKPFExeAction& line) { DecodeActionLine(Project, line); }

void TScriptRunner::DecodeScripts() {
  for (const auto& script : Project.Scripts) {
    for (const auto& line : script->Lines) DecodeLine(*line);
  }
}

const std::string TScriptRunner::kEmptyText;

int32_t TScriptRunner::Int(const TKPFExeAction& line, int i) {
  return i >= 0 && i < static_cast<int>(line.Ints.size()) ? line.Ints[static_cast<size_t>(i)] : 0;
}

TTuvoVariable& TScriptRunner::Var(const TKPFExeAction& line, int i) const {
  const int32_t index = Int(line, i);
  // A token of another kind holds no variable position (its 0 would name the first one).
  const int32_t kind = i >= 0 && i < static_cast<int>(line.Kinds.size()) ? line.Kinds[static_cast<size_t>(i)] : -1;
  const bool isVariable = kind == pkStringVariable || kind == pkIntegerVariable || kind == pkVariable || kind == pkVariableRef;
  if (!isVariable || index < 0 || index >= static_cast<int32_t>(Project.Variables.size())) {
    throw std::runtime_error("Variable not found");
  }
  return *Project.Variables[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------
// Runs

namespace {

// Lines between looks at the clock in a long run.
constexpr uint32_t kLinesPerCheck = 4096;

int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int32_t IdOf(const TTuvoScript& s, int32_t line) { return s.Lines[static_cast<size_t>(line)]->ActionId; }

int32_t FindElseOrEndIf(const TTuvoScript& s, int32_t start) {
  const int32_t count = s.Count();
  int depth = 0;
  for (int32_t i = start; i < count; ++i) {
    const int32_t id = IdOf(s, i);
    if (id == scIf) {
      ++depth;
    } else if (depth == 0 && (id == scElse || id == scEndIf)) {
      return i;
    } else if (id == scEndIf) {
      --depth;
    }
  }
  return count;
}

int32_t FindBlockEnd(const TTuvoScript& s, int32_t start, int32_t opener, int32_t closer) {
  const int32_t count = s.Count();
  int depth = 0;
  for (int32_t i = start; i < count; ++i) {
    const int32_t id = IdOf(s, i);
    if (id == closer) {
      if (depth == 0) return i;
      --depth;
    } else if (id == opener) {
      ++depth;
    }
  }
  return count;
}

int32_t FindLoopEnd(TTuvoScript& s, int32_t at) {
  int closedWhile = 0, closedFor = 0;
  for (int32_t i = at - 1; i >= 0; --i) {
    const int32_t id = IdOf(s, i);
    if (id == scEndWhile) {
      ++closedWhile;
    } else if (id == scEndFor) {
      ++closedFor;
    } else if (id == scWhile) {
      if (closedWhile > 0) {
        --closedWhile;
      } else {
        return FindBlockEnd(s, i + 1, scWhile, scEndWhile);
      }
    } else if (id == scFor) {
      if (closedFor > 0) {
        --closedFor;
      } else {
        s.Lines[static_cast<size_t>(i)]->ForStarted = 0;
        return FindBlockEnd(s, i + 1, scFor, scEndFor);
      }
    }
  }
  return s.Count();
}

}  // namespace

void TScriptRunner::RunScript(TTuvoScript* script) {
  if (!script) return;
  if (depth_ >= kMaxScriptDepth) {
    SystemValues().LastError = kErrorScriptDepth;
    SystemValues().LastErrorText = kScriptDepthText;
    return;
  }
  if (depth_ == 0) sliceStart_ = SteadyMilliseconds();
  ++depth_;
  struct DepthGuard {
    int& depth;
    ~DepthGuard() { --depth; }
  } guard{depth_};

  int32_t line = 0;
  int32_t trueIfs = 0;
  std::vector<int32_t> loopStack;
  std::vector<TKPFExeAction*> startedFors;  // FOR headers this run started
  // An ended program has no event loop left for a waiting or looping script.
  auto closing = [this] { return (Closing && *Closing) || player::ApplicationTerminated(); };

  bool mayBeClosing = true;  // false after a line that could not have started a close
  while (line < script->Count() && !(mayBeClosing && closing())) {
    if (++linesSinceCheck_ >= kLinesPerCheck) {
      linesSinceCheck_ = 0;
      LetEventsIn();
      if (closing() || line >= script->Count()) break;
    }
    if (trueIfs > 0 && IdOf(*script, line) == scElse) {
      int depth = 0;
      ++line;
      while (line < script->Count()) {
        const int32_t id = IdOf(*script, line);
        if (id == scIf) ++depth;
        if (id == scEndIf) --depth;
        ++line;
        if (depth < 0) break;
      }
      if (line >= script->Count()) continue;
    }
    TKPFExeAction& current = *script->Lines[static_cast<size_t>(line)];
    const uint8_t wasStarted = current.ForStarted;
    int32_t code = ccNext;
    quietLine_ = false;
    try {
      code = ExecuteAction(*script, current);
    } catch (...) {
      code = ccNext;  // a failing line is skipped
      quietLine_ = false;
    }
    mayBeClosing = !quietLine_;
    if (current.ActionId == scFor && !wasStarted && current.ForStarted) startedFors.push_back(&current);
    // The script may have been changed by a nested run; stay inside it.
    const int32_t count = script->Count();
    switch (code) {
      case ccIfTrue: ++trueIfs; break;
      case ccSkipToElse: line = FindElseOrEndIf(*script, line + 1); break;
      case ccLoopEnter: loopStack.push_back(line); break;
      case ccSkipWhile: line = FindBlockEnd(*script, line + 1, scWhile, scEndWhile); break;
      case ccLoopBack:
        if (!loopStack.empty()) {
          line = loopStack.back() - 1;
          loopStack.pop_back();
        }
        break;
      case ccExit: line = count; break;
      case ccBreak:
        if (!loopStack.empty()) loopStack.pop_back();
        line = FindLoopEnd(*script, std::min(line, count));
        break;
      case ccSkipFor: line = FindBlockEnd(*script, line + 1, scFor, scEndFor); break;
      default: break;
    }
    ++line;
  }
  // A FOR this run started and left by EXIT, a failing line or closing starts afresh
  // next time.
  for (TKPFExeAction* header : startedFors) header->ForStarted = 0;
}

void TScriptRunner::LetEventsIn() {
  if (!ProcessEvents) return;
  const int64_t now = SteadyMilliseconds();
  if (now - sliceStart_ < SliceMilliseconds) return;
  ProcessEvents();
  sliceStart_ = SteadyMilliseconds();
}

void TScriptRunner::RunScriptById(int32_t id, void* sender, const std::string& formName,
                                  const std::string& objectName) {
  TTuvoScript* script = Project.ScriptById(id);
  if (!script) return;
  ScriptSender = sender;
  ScriptFormName = formName;
  ScriptObjectName = objectName;
  if (OnCallerChanged) OnCallerChanged();
  RunScript(script);
}

void TScriptRunner::RunActionScript(int32_t id) { RunScriptById(id, ScriptSender); }

void TScriptRunner::SetLastError(int32_t code) { SystemValues().LastError = code; }

void TScriptRunner::SetLastError(int32_t code, const std::string& text) {
  SystemValues().LastError = code;
  SystemValues().LastErrorText = text;
}

// ---------------------------------------------------------------------------
// The interpreter

int32_t TScriptRunner::ExecuteAction(TTuvoScript& script, TKPFExeAction& line) {
  // The lines of tight loops here, the rest apart; every id here is in the action table.
  // They only read and set the character's own values, so the run needs no new look
  // at whether the program is closing.
  switch (line.ActionId) {
    case scIf:
      quietLine_ = true;
      return EvalCondition(Str(line, 0)) ? ccIfTrue : ccSkipToElse;
    case scElse:
    case scEndIf: quietLine_ = true; return ccNext;
    case scWhile:
      quietLine_ = true;
      return EvalCondition(Str(line, 0)) ? ccLoopEnter : ccSkipWhile;
    case scEndWhile:
    case scEndFor: quietLine_ = true; return ccLoopBack;
    case scSetNumber: {
      TTuvoVariable& variable = Var(line, 0);
      const int32_t value = EvalInteger(Str(line, 1));
      quietLine_ = !variable.IsSystem();  // a system value may act when set
      variable.SetInteger(value);
      return ccNext;
    }
    default: {
      const int32_t code = ExecuteOtherAction(script, line);
      quietLine_ = false;  // also when a run it started ended on a quiet line
      return code;
    }
  }
}

int32_t TScriptRunner::ExecuteOtherAction(TTuvoScript& script, TKPFExeAction& line) {
  const TActionInfo* info = ActionInfo(line.ActionId);
  if (!info) return ccNext;  // commented-out lines and unknown ids
  switch (line.ActionId) {
    case scRunScript:
      RunScriptById(Int(line, 0), ScriptSender);
      return ccNext;
    case scExitScript: return ccExit;
    case scBreak: return ccBreak;
    case scFor: return RunFor(line);
    case scCreateScriptTimer:
    case scStopScriptTimer:
    case scStartScriptTimer:
    case scChangeScriptTimer:
    case scGetScriptTimerCount:
    case scGetScriptTimerState: return TimerAction(line.ActionId, line);
    case scSetText:
      Var(line, 0).SetValue(TVariant(EvalString(Str(line, 1))));
      return ccNext;
    case scRunOnStartupOn:
    case scRunOnStartupOff:
    case scSetSavedNumber:
    case scSetSavedText:
    case scSaveExecutable:
      if (IsPreview) return ccNext;  // a preview leaves the user's system alone
      break;
    default: break;
  }
  const TActionHandler& handler = FamilyHandlers[static_cast<size_t>(info->Family)];
  if (!handler || info->Family == TActionFamily::NoEffect) return ccNext;
  const int32_t code = handler(script, line);
  return code >= ccNext && code <= ccSkipFor ? code : ccNext;
}

int32_t TScriptRunner::RunFor(TKPFExeAction& line) {
  const int32_t to = EvalInteger(Str(line, 2));
  const int32_t step = EvalInteger(Str(line, 3));
  TTuvoVariable& var = Var(line, 0);
  if (line.ForStarted == 0) {
    var.SetValue(TVariant(EvalInteger(Str(line, 1))));
    line.ForStarted = 1;
  } else {
    // Wraps like the 32-bit integer it is instead of overflowing.
    var.SetValue(TVariant(static_cast<int32_t>(static_cast<uint32_t>(var.AsInteger()) + static_cast<uint32_t>(step))));
  }
  const int32_t v = var.AsInteger();
  if ((step > 0 && v <= to) || (step < 0 && v >= to)) return ccLoopEnter;
  line.ForStarted = 0;
  return ccSkipFor;
}

// ---------------------------------------------------------------------------
// Script timers

TScriptTimer* TScriptRunner::TimerOf(const TKPFExeAction& line, int i) const {
  const int32_t n = Var(line, i).AsInteger();
  if (n < 0) throw std::out_of_range("No such script timer");
  return n < static_cast<int32_t>(ScriptTimers.size()) ? ScriptTimers[static_cast<size_t>(n)].get() : nullptr;
}

int32_t TScriptRunner::TimerAction(int32_t id, TKPFExeAction& line) {
  // An interval of 0 or less would tick without pause: such a timer stays stopped.
  auto applyInterval = [](TScriptTimer& t, int32_t ticks, bool enable) {
    const int64_t ms = static_cast<int64_t>(ticks) * 10;
    if (ms <= 0) {
      t.Timer->SetEnabled(false);
      t.Active = 0;
      return;
    }
    t.Timer->SetInterval(static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX)));
    if (enable) t.Timer->SetEnabled(true);
  };
  switch (id) {
    case scCreateScriptTimer: {
      TTuvoVariable& result = Var(line, 0);
      const int32_t interval = EvalInteger(Str(line, 2));
      const int32_t repeat = EvalInteger(Str(line, 3));
      auto timer = std::make_unique<TScriptTimer>();
      TScriptTimer* raw = timer.get();
      raw->Index = static_cast<int32_t>(ScriptTimers.size());
      raw->ScriptId = Int(line, 1);
      raw->RepeatCount = repeat;
      raw->Active = 1;
      raw->Timer = TimerFactory([this, raw] { ScriptTimerTick(raw); });
      ScriptTimers.push_back(std::move(timer));
      applyInterval(*raw, interval, true);
      result.SetValue(TVariant(raw->Index));
      return ccNext;
    }
    case scStopScriptTimer:
      if (TScriptTimer* t = TimerOf(line, 0)) {
        t->Timer->SetEnabled(false);
        t->Active = 0;
      }
      return ccNext;
    case scStartScriptTimer:
      if (TScriptTimer* t = TimerOf(line, 0)) {
        t->Active = 1;
        applyInterval(*t, t->Timer->Interval() / 10, true);
      }
      return ccNext;
    case scChangeScriptTimer:
      if (TScriptTimer* t = TimerOf(line, 0)) {
        const int32_t interval = EvalInteger(Str(line, 2));
        const int32_t repeat = EvalInteger(Str(line, 3));
        t->ScriptId = Int(line, 1);
        t->RepeatCount = repeat;
        t->Count = 0;
        applyInterval(*t, interval, false);
      }
      return ccNext;
    case scGetScriptTimerCount: {
      TTuvoVariable& result = Var(line, 0);
      if (TScriptTimer* t = TimerOf(line, 1)) result.SetValue(TVariant(t->Count));
      return ccNext;
    }
    case scGetScriptTimerState: {
      TTuvoVariable& result = Var(line, 0);
      if (TScriptTimer* t = TimerOf(line, 1)) result.SetValue(TVariant(static_cast<int32_t>(t->Active)));
      return ccNext;
    }
    default: return ccNext;
  }
}

void TScriptRunner::ScriptTimerTick(TScriptTimer* timer) {
  bool known = false;
  for (const auto& t : ScriptTimers) known = known || t.get() == timer;
  if (!known || timer->Running) return;  // a tick while its own run still waits is skipped
  const uint64_t generation = timerGeneration_;
  timer->Running = true;
  RunScriptById(timer->ScriptId, ScriptSender);
  if (generation != timerGeneration_) return;  // the timers were freed meanwhile
  timer->Running = false;
  if (timer->RepeatCount > 0) {
    ++timer->Count;
    // Only ever stops it: a timer its own script stopped stays stopped.
    if (timer->Count >= timer->RepeatCount) timer->Timer->SetEnabled(false);
  }
}

int TScriptRunner::EnabledScriptTimerCount() const {
  int n = 0;
  for (const auto& t : ScriptTimers) n += t->Timer && t->Timer->Enabled() ? 1 : 0;
  return n;
}

void TScriptRunner::FreeScriptTimers() {
  ++timerGeneration_;
  for (auto& t : ScriptTimers) {
    if (t->Timer) t->Timer->SetEnabled(false);
  }
  ScriptTimers.clear();
}

void TScriptRunner::ReceiveVariable(const TTuvoVariable& variable) {
  if (TTuvoVariable* own = Project.VariableByName(variable.Name)) own->SetValue(variable.GetValue());
  if (OnFireTrigger) OnFireTrigger(stGetMessage);
}

// ---------------------------------------------------------------------------
// Expressions

std::string TScriptRunner::EvalStringLiteral(const std::string& source) {
  std::string result;
  const size_t n = source.size();
  size_t p = 0;
  while (p < n) {
    const char c = source[p];
    if (c == ' ' || c == '&') {
      ++p;
    } else if (c == '"') {
      ++p;
      std::string text;
      if (p + 1 < n && source[p] == '"' && source[p + 1] == '"') {
        text += '"';
        p += 2;
      }
      while (p < n && source[p] != '"') {
        text += source[p];
        ++p;
        if (p + 1 < n && source[p] == '"' && source[p + 1] == '"') {
          text += '"';
          p += 2;
        }
      }
      if (p < n && source[p] == '"') result += text;
      ++p;
    } else if (c == '#') {
      ++p;
      const size_t start = p;
      while (p < n && source[p] >= '0' && source[p] <= '9') ++p;
      if (p > start) {
        // Codes beyond a byte keep their low byte, as a character of 8-bit text must.
        uint32_t code = 0;
        for (size_t k = start; k < p && code < 0x1000000; ++k) code = code * 10 + static_cast<uint32_t>(source[k] - '0');
        result += static_cast<char>(code & 0xFF);
      }
      ++p;  // the one character after the digits is passed over
    } else if (c == '<') {
      if (p + 1 < n && source[p + 1] == '%') {
        const size_t close = source.find('>', p);
        if (close != std::string::npos && source[close - 1] == '%') {
          result.append(source, p, close - p + 1);
          p = close + 2;
        } else {
          p = close == std::string::npos ? n : close + 1;
        }
      } else {
        ++p;
      }
    } else {
      return {};
    }
  }
  return result;
}

std::string TScriptRunner::SubstituteVariables(const std::string& source) {
  std::string r = source;
  if (!ContainsToken(r)) return r;
  std::vector<std::string> names = TokenNames(r);
  for (const auto& var : Project.Variables) {
    if (!ContainsToken(r)) break;
    const bool present = HasNameIgnoringCase(names, var->Name);
    // System values are read whether their token is there or not, as they always were.
    if (!present && !var->IsSystem()) continue;
    std::string value;
    try {
      value = var->AsText();
    } catch (...) {
      continue;
    }
    if (present) {
      const std::string token = "<%" + var->Name + "%>";
      if (value.size() > token.size()) {
        const size_t grow = (value.size() - token.size()) * CountIgnoringCase(r, token);
        const size_t limit = MaxSubstitutedText();
        if (grow > limit - std::min(r.size(), limit)) {
          SetLastError(1, kScriptTextTooLong);
          break;
        }
      }
      r = ReplaceTextIgnoringCase(r, token, value);
      names = TokenNames(r);
    }
  }
  return r;
}

std::string TScriptRunner::EvalString(const std::string& source) {
  const std::string literal = EvalStringLiteral(source);
  return SubstituteVariables(literal.empty() ? source : literal);
}

void TScriptRunner::EnsureParser() {
  if (!parser_ || parser_->ExpressionCount() > 4096 || parser_->Vocabulary().Count() > 8192) {
    parser_ = std::make_unique<TExpressionParser>(kScriptSeparators);
    ++parserGeneration_;
  }
}

// Unknown names read NaN at every evaluation, as in a fresh parser. Only the names an
// expression reads can show what another one assigned them, so these are enough.
static void ResetGenerated(const TCallList& list) {
  for (double* g : list.generated) *g = std::numeric_limits<double>::quiet_NaN();
}

double TScriptRunner::Evaluate(const std::string& text, bool& isBoolean) {
  EnsureParser();
  const int32_t index = parser_->AddExpression(text);
  const TCallList& list = *parser_->ListAt(index);
  ResetGenerated(list);
  const double value = parser_->EvaluateExpression(index);
  isBoolean = list.booleanResult;
  return value;
}

namespace {

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsOperatorChar(char c) { return std::string_view("+-*/^<>=:!%&|").find(c) != std::string_view::npos; }
bool IsLooseWord(const std::string& w) {
  return w == "div" || w == "mod" || w == "and" || w == "or" || w == "xor" || w == "in";
}

// Whether a number put at [begin, end) of text would be read as one number operand,
// a negative one included: the neighbours cannot join it into another token, and a
// leading minus would be a sign. (Not after "^": a number there makes a whole power.)
// tokenAt(i, end) tells whether another token ends (end) or begins (!end) at i: it
// becomes a number too.
template <class TokenAt>
bool NumberFitsAt(const std::string& text, size_t begin, size_t end, TokenAt tokenAt) {
  if (tokenAt(begin, true) || tokenAt(end, false)) return false;  // two numbers would run together
  if (begin > 0) {
    const char c0 = text[begin - 1];
    if (IsWordChar(c0) || c0 == '.' || c0 == '$' || c0 == '\'' || c0 == '-' || c0 == '"') return false;
  }
  if (end < text.size()) {
    const char d0 = text[end];
    if (IsWordChar(d0) || d0 == '.' || d0 == '$' || d0 == '\'' || d0 == '"') return false;
  }
  size_t p = begin;
  while (p > 0 && text[p - 1] == ' ') --p;
  if (p > 0 && tokenAt(p, true)) return false;  // after a number a minus subtracts
  if (p > 0) {
    const char c = text[p - 1];
    if (c == '(' || c == ',') {
      // a minus after these is a sign
    } else if (IsOperatorChar(c)) {
      size_t q = p;
      while (q > 0 && IsOperatorChar(text[q - 1])) --q;
      // The run of operator characters, cut into tokens as the parser cuts it.
      std::string last;
      for (size_t i = q; i < p;) {
        const char a = text[i];
        const char b = i + 1 < p ? text[i + 1] : '\0';
        size_t n = 1;
        if ((a == '+' || a == '-') && b == a) n = 2;
        else if ((a == '!' || a == ':') && b == '=') n = 2;
        else if ((a == '<' || a == '>' || a == '=') && (b == '<' || b == '=' || b == '>')) n = 2;
        else if ((a == '&' || a == '|') && b == a) n = 2;
        last = text.substr(i, n);
        i += n;
      }
      static const char* const twoOperand[] = {"+", "-", "*", "/", "<", ">", "<=", ">=", "<>", "=", ":="};
      bool ok = false;
      for (const char* t : twoOperand) ok = ok || last == t;
      if (!ok) return false;
    } else if (IsWordChar(c)) {
      size_t q = p;
      while (q > 0 && IsWordChar(text[q - 1])) --q;
      if (!IsLooseWord(LowerCaseAscii(text.substr(q, p - q)))) return false;
    } else {
      return false;
    }
  }
  // The token after: nothing that binds looser than a sign ("++", "--", a function name).
  size_t n = end;
  while (n < text.size() && text[n] == ' ') ++n;
  if (n + 1 < text.size() && (text[n] == '+' || text[n] == '-') && text[n + 1] == text[n]) return false;
  if (n < text.size() && IsWordChar(text[n])) {
    size_t m = n;
    while (m < text.size() && IsWordChar(text[m])) ++m;
    const std::string word = LowerCaseAscii(text.substr(n, m - n));
    if (!IsLooseWord(word) && word != "not") return false;
  }
  return true;
}

std::string ConditionQuotes(const std::string& source) {
  std::string s = ReplaceTextIgnoringCase(source, "\"\"\"", "'''");
  s = ReplaceTextIgnoringCase(s, "\"\"", "''");
  for (char& c : s) {
    if (c == '"') c = '\'';
  }
  return s;
}

// The integer a result's "%.10g" text converts to (0 for "True", fractions, exponents).
int32_t ResultToInteger(double v, bool isBoolean) {
  if (isBoolean && ((v > -0.1 && v < 0.1) || (v > 0.9 && v < 1.1))) return 0;  // "True" / "False"
  if (v >= -2147483648.0 && v <= 2147483647.0) {
    // The common case first: a whole number that fits (what the test below gives too).
    const auto whole = static_cast<int32_t>(v);
    if (static_cast<double>(whole) == v) return whole;
  }
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e10) {
    // Ten significant digits hold every such whole number: its text is its digits.
    return v >= -2147483648.0 && v <= 2147483647.0 ? static_cast<int32_t>(v) : 0;
  }
  return SafeStrToInt(FormatGeneral10(v, '.'));
}

}  // namespace

TScriptRunner::Prepared& TScriptRunner::Prepare(const std::string& source, bool condition) {
  if (preparedVariableCount_ != Project.Variables.size() || preparedInteger_.size() + preparedCondition_.size() > 4096) {
    preparedInteger_.clear();
    preparedCondition_.clear();
    ++preparedGeneration_;
    preparedVariableCount_ = Project.Variables.size();
  }
  // A line's text sits at the same address run after run: a small table keyed by that
  // address finds its entry without hashing the text (the text is still compared).
  RecentPrepared& recent = recentPrepared_[RecentSlot(source)][condition ? 1 : 0];
  Prepared* found = nullptr;
  if (recent.source == &source && recent.generation == preparedGeneration_ && *recent.key == source) {
    found = recent.prepared;
  } else {
    auto& cache = condition ? preparedCondition_ : preparedInteger_;
    auto& entry = *cache.try_emplace(source).first;
    found = &entry.second;
    recent = {&source, &entry.first, found, preparedGeneration_};
  }
  Prepared& p = *found;
  if (p.decided || (p.index >= 0 && p.parserGeneration == parserGeneration_)) return p;
  p = Prepared{};
  p.decided = true;  // until the bound form is made below
  const std::string text = condition ? ConditionQuotes(source) : source;
  if (!BindVariables || text.empty() || LowerCaseAscii(text).find("_tuvo_b") != std::string::npos) return p;

  // Resolve every token; one that the bound form cannot stand for leaves the text way.
  struct Token {
    size_t begin, end;
    int32_t variable;  // -1: read as 0
  };
  std::vector<Token> tokens;
  int32_t lastPosition = -1;
  size_t at = 0;
  while ((at = text.find("<%", at)) != std::string::npos) {
    const size_t close = text.find("%>", at + 2);
    if (close == std::string::npos) return p;
    const std::string name = UpperCaseAscii(text.substr(at + 2, close - at - 2));
    if (name.find("<%") != std::string::npos) return p;
    int32_t found = -1;
    for (size_t i = 0; i < Project.Variables.size(); ++i) {
      if (UpperCaseAscii(Project.Variables[i]->Name) == name) {
        found = static_cast<int32_t>(i);
        break;
      }
    }
    if (found < 0) {
      if (!condition) return p;  // the token would stay in the text
    } else {
      const TTuvoVariable& v = *Project.Variables[static_cast<size_t>(found)];
      if (v.ValueType != vtInteger) {
        if (!condition || v.ValueType == vtString) return p;
        found = -1;  // left alone, then read as 0
      }
    }
    tokens.push_back({at, close + 2, found});
    lastPosition = std::max(lastPosition, found);
    at = close + 2;
  }
  auto tokenAt = [&tokens](size_t i, bool endsThere) {
    for (const Token& t : tokens) {
      if ((endsThere ? t.end : t.begin) == i) return true;
    }
    return false;
  };
  for (const Token& t : tokens) {
    if (t.variable >= 0 && !NumberFitsAt(text, t.begin, t.end, tokenAt)) return p;
    // Inside a quoted text the value is text: a bound name there would be read as written.
    if (t.variable >= 0 && std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(t.begin), '\'') % 2 != 0)
      return p;
  }
  // Text substitution reads every variable it passes; only user variables may pass unread.
  if (!condition) {
    for (int32_t i = 0; i <= lastPosition; ++i) {
      if (Project.Variables[static_cast<size_t>(i)]->IsSystem()) return p;
    }
  }
  std::string tmpl;
  std::vector<int32_t> bound;  // variable positions in the order of their binding names
  size_t from = 0;
  for (const Token& t : tokens) {
    tmpl.append(text, from, t.begin - from);
    if (t.variable < 0) {
      tmpl += "0";
    } else {
      auto it = std::find(bound.begin(), bound.end(), t.variable);
      const size_t k = static_cast<size_t>(it - bound.begin());
      if (it == bound.end()) bound.push_back(t.variable);
      tmpl += " _tuvo_b" + std::to_string(k) + " ";
    }
    from = t.end;
  }
  tmpl.append(text, from, std::string::npos);
  EnsureParser();
  const uint64_t generation = parserGeneration_;
  p.decided = false;  // a malformed text raises (as its text form would) and is tried again next time
  const int32_t index = parser_->AddExpression(tmpl);
  std::vector<std::pair<int32_t, double*>> bindings;
  for (size_t k = 0; k < bound.size(); ++k) {
    TExprWord* w = parser_->Vocabulary().Find("_tuvo_b" + std::to_string(k));
    if (!w || !w->Is(wcGenerated)) {
      p.decided = true;
      return p;
    }
    bindings.emplace_back(bound[k], w->ValueAddress());
  }
  // Variables are read in list order, as the substitution reads them.
  std::sort(bindings.begin(), bindings.end());
  p.fast = true;
  p.index = index;
  p.list = parser_->ListAt(index);
  p.parserGeneration = generation;
  p.bindings = std::move(bindings);
  for (const auto& b : p.bindings) p.variables.push_back(Project.Variables[static_cast<size_t>(b.first)].get());
  for (double* g : p.list->generated) {
    bool bound = false;
    for (const auto& b : p.bindings) bound = bound || b.second == g;
    if (!bound) p.unboundNames.push_back(g);
  }
  return p;
}

void TScriptRunner::ForgetCompiledExpressions() {
  preparedInteger_.clear();
  preparedCondition_.clear();
  ++preparedGeneration_;
  parser_.reset();
}

// The bound form of source run as it stands, in one pass over its bindings: false when
// the form is not ready (nothing has run then; the values it put are reset before any use).
[[gnu::always_inline]] inline bool TScriptRunner::RunReady(const std::string& source, bool condition, double& v, bool& isBoolean) {
  const RecentPrepared& recent = recentPrepared_[RecentSlot(source)][condition ? 1 : 0];
  if (recent.source != &source || recent.generation != preparedGeneration_) return false;
  const Prepared& p = *recent.prepared;
  const size_t count = Project.Variables.size();
  if (!p.fast || p.parserGeneration != parserGeneration_ || preparedVariableCount_ != count || *recent.key != source) {
    return false;
  }
  for (size_t k = 0; k < p.bindings.size(); ++k) {
    const auto position = static_cast<size_t>(p.bindings[k].first);
    const TTuvoVariable* variable = p.variables[k];
    if (position >= count || Project.Variables[position].get() != variable) return false;
    *p.bindings[k].second = static_cast<double>(variable->AsInteger());
  }
  for (double* g : p.unboundNames) *g = std::numeric_limits<double>::quiet_NaN();
  v = parser_->EvaluateExpression(p.index);
  isBoolean = p.list->booleanResult;
  return true;
}

TScriptRunner::Prepared& TScriptRunner::PrepareBound(const std::string& source, bool condition) {
  Prepared* p = &Prepare(source, condition);
  if (!p->fast) return *p;
  for (size_t k = 0; k < p->bindings.size(); ++k) {
    const auto position = static_cast<size_t>(p->bindings[k].first);
    if (position >= Project.Variables.size() || Project.Variables[position].get() != p->variables[k]) {
      ForgetCompiledExpressions();
      return Prepare(source, condition);
    }
  }
  return *p;
}

inline double TScriptRunner::RunPrepared(Prepared& p, bool& isBoolean) {
  const TCallList& list = *p.list;
  ResetGenerated(list);
  for (const auto& [position, value] : p.bindings) {
    *value = static_cast<double>(Project.Variables[static_cast<size_t>(position)]->AsInteger());
  }
  const double v = parser_->EvaluateExpression(p.index);
  isBoolean = list.booleanResult;
  return v;
}

int32_t TScriptRunner::EvalInteger(const std::string& source) {
  if (source.empty()) return 0;
  bool isBoolean = false;
  double ready = 0;
  if (RunReady(source, false, ready, isBoolean)) return ResultToInteger(ready, isBoolean);
  Prepared& p = PrepareBound(source, false);
  if (p.fast) {
    const double v = RunPrepared(p, isBoolean);
    return ResultToInteger(v, isBoolean);
  }
  const std::string s = SubstituteVariables(source);
  if (s.empty()) return 0;
  const double v = Evaluate(s, isBoolean);
  return ResultToInteger(v, isBoolean);
}

bool TScriptRunner::EvalCondition(const std::string& source) {
  try {
    if (source.empty()) return false;
    bool isBoolean = false;
    double ready = 0;
    if (RunReady(source, true, ready, isBoolean)) return isBoolean && ready > 0.9 && ready < 1.1;
    Prepared& p = PrepareBound(source, true);
    if (p.fast) {
      const double v = RunPrepared(p, isBoolean);
      return isBoolean && v > 0.9 && v < 1.1;
    }
    std::string s = ConditionQuotes(source);
    if (ContainsToken(s)) {
      std::vector<std::string> names = TokenNames(s);
      for (const auto& var : Project.Variables) {
        if (!HasName(names, UpperCaseAscii(var->Name))) continue;
        const std::string token = "<%" + var->Name + "%>";
        if (var->ValueType == vtInteger) {
          s = ReplaceTextIgnoringCase(s, token, std::to_string(var->AsInteger()));
        } else if (var->ValueType == vtString) {
          s = ReplaceTextIgnoringCase(s, token, "'" + var->AsText() + "'");
        } else {
          continue;
        }
        names = TokenNames(s);
        if (names.empty()) break;
      }
      // Tokens that name no variable read as 0.
      size_t p0 = 0;
      while ((p0 = s.find("<%", p0)) != std::string::npos) {
        const size_t e = s.find("%>", p0 + 2);
        if (e == std::string::npos) break;
        s.replace(p0, e + 2 - p0, "0");
        ++p0;
      }
    }
    if (s.empty()) return false;
    const double v = Evaluate(s, isBoolean);
    return isBoolean && v > 0.9 && v < 1.1;
  } catch (...) {
    return false;
  }
}

void TScriptRunner::EvalStartPosition(const TTuvoEvent& animation, int32_t& x, int32_t& y) {
  std::pair<int32_t, int32_t> screen;
  if (ScreenSize) {
    screen = ScreenSize();
  } else {
    const platform::Rect r = platform::Desktop().ScreenRect();
    screen = {r.Width(), r.Height()};
  }
  auto random = [](int32_t n) -> int32_t {
    if (n <= 1) return 0;
    if (auto& r = SystemVariableHooks().Random) return std::clamp(r(n), 0, n - 1);
    static std::mt19937 rng{std::random_device{}()};
    return std::uniform_int_distribution<int32_t>(0, n - 1)(rng);
  };
  auto position = [&](const std::string& expression) {
    std::string text = expression;
    const std::string upper = UpperCaseAscii(text);
    if (upper.find("<%RANDOM_SCREEN_WIDTH%>") != std::string::npos) {
      text = ReplaceTextIgnoringCase(text, "<%RANDOM_SCREEN_WIDTH%>",
                                     std::to_string(random(screen.first - static_cast<uint16_t>(animation.Width))));
    }
    if (upper.find("<%RANDOM_SCREEN_HEIGHT%>") != std::string::npos) {
      text = ReplaceTextIgnoringCase(text, "<%RANDOM_SCREEN_HEIGHT%>",
                                     std::to_string(random(screen.second - static_cast<uint16_t>(animation.Height))));
    }
    return EvalInteger(text);
  };
  x = position(animation.StartX);
  y = position(animation.StartY);
}

// ---------------------------------------------------------------------------
// Files named by scripts: tokens are expanded, then a few folders are tried. Nothing
// here goes through a shell.

std::string TScriptRunner::ExpandFolderTokens(const std::string& path) const {
  std::string r = ReplaceTextIgnoringCase(path, "{mydocument}", WithoutTrailingSlash(GetMyDocumentsFolder()));
  // The player's temporary folder: where the program's embedded files were extracted.
  r = ReplaceTextIgnoringCase(r, "{temp}", WithoutTrailingSlash(player::GetTempFolder()));
  const std::string current = ProjectFolder.empty() ? GetProgramFolder() : WithoutTrailingSlash(ProjectFolder);
  return ReplaceTextIgnoringCase(r, "{currdir}", current);
}

std::string TScriptRunner::LocateFile(const std::string& name, const std::string& fallback) const {
  const std::string n = ForwardSlashes(ExpandFolderTokens(name));
  const std::string f = ForwardSlashes(fallback);
  const std::string candidates[] = {
      n,
      ProjectFolder.empty() ? std::string() : WithoutTrailingSlash(ProjectFolder) + "/" + n,
      WithoutTrailingSlash(GetProgramFolder()) + "/" + f,
      WithoutTrailingSlash(GetMyDocumentsFolder()) + "/" + f,
      WithoutTrailingSlash(player::GetTempFolder()) + "/" + f,
  };
  for (const std::string& c : candidates) {
    if (!n.empty() && IsExistingFile(c)) return c;
  }
  return {};
}

}  // namespace tuvo
