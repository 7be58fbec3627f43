// Script cases written as small text files (tests/player/scripts/*.txt). A test-only
// encoder writes each script as the stored script record, bytes laid out by hand, and
// the real readers and the player's decoder turn it back into lines, so every case
// goes through the path a loaded project takes.
//
// File format, one item per line ('#' starts a comment line):
//   int NAME [VALUE] / text NAME [VALUE]    a variable (names used as variables
//                                           without one become integer variables)
//   script ID                               the following action lines form script ID
//   [//][!]Action p0 | p1 | ...             an action by name without "sc", or id:N for a
//                                           raw id; "//" comments the line out, "!" stores
//                                           Flag 0; parameter kinds follow the action's
//                                           signature; a variable named ?gone is missing
//   run ID / tick N / preview on|off        steps, done in order after everything is read
//   expect NAME VALUE                       the variable's text after the steps so far
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "model/script_tokens.h"
#include "model/variables.h"
#include "player/action_table.h"
#include "player/actions/variable_actions.h"
#include "player/project_loader.h"
#include "player/script_runner.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

namespace fs = std::filesystem;

// Carriage returns are cut too, so a file with Windows line ends reads the same. Blank text gives
// an empty string.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Little-endian bytes as the stored formats have them.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& i32(int32_t v) {
    // Low byte first, so 140 becomes 8C 00 00 00. The cast to unsigned makes -1 four FF bytes
    // without shifting a negative number.
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    return *this;
  }
  Bytes& z(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return *this;
  }
  Bytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

// Declared variables get ids from 100 upwards, so this one belongs to no variable of a case.
constexpr int32_t kMissingVariableId = 999999;

// No time passes here: a tick step calls onTick itself, and the interval is merely remembered.
struct FakeTimer : IScriptTimer {
  explicit FakeTimer(std::function<void()> cb) : onTick(std::move(cb)) {}
  void SetInterval(int32_t ms) override { interval = ms; }
  int32_t Interval() const override { return interval; }
  void SetEnabled(bool e) override { enabled = e; }
  bool Enabled() const override { return enabled; }
  std::function<void()> onTick;
  int32_t interval = 0;
  bool enabled = false;
};

struct Step {
  std::string what, a, b;
  int line;
};

class ScriptFile {
 public:
  // Reads the whole file before any step is done. Variables are declared and actions encoded as
  // their lines come; steps are stored, so they may run scripts that stand further down. The
  // records are decoded last, when the variables have been declared.
  explicit ScriptFile(const fs::path& path) : runner_(project_) {
    runner_.TimerFactory = [this](std::function<void()> onTick) {
      auto t = std::make_unique<FakeTimer>(std::move(onTick));
      // The runner owns the timer; this list keeps bare pointers in order of creation, which is
      // the N of a tick step.
      timers_.push_back(t.get());
      return t;
    };
    // The variable actions with nothing of the desktop behind them.
    TVariableActionHost host;
    host.ApplicationTitle = [] { return std::string("Fixture"); };
    InstallVariableActions(runner_, std::move(host));
    std::ifstream in(path);
    std::string text;
    int number = 0;
    std::map<int32_t, std::vector<std::vector<uint8_t>>> lines;
    std::vector<int32_t> order;
    int32_t current = -1;
    while (std::getline(in, text)) {
      ++number;
      const std::string line = Trim(text);
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::string head;
      words >> head;
      std::string rest;
      std::getline(words, rest);
      rest = Trim(rest);
      const std::string word = Lower(head);
      if (word == "int" || word == "text") {
        std::istringstream r(rest);
        std::string name, value;
        r >> name;
        std::getline(r, value);
        Declare(name, word == "int" ? vtInteger : vtString, Trim(value));
      } else if (word == "script") {
        current = std::stoi(rest);
        // Has to come before lines[current], which creates the entry. A script id that appears
        // twice adds to its first record, and one without actions still gives a record with no
        // lines.
        if (!lines.count(current)) order.push_back(current);
        lines[current];
      } else if (word == "run" || word == "tick" || word == "preview") {
        steps_.push_back({word, rest, "", number});
      } else if (word == "expect") {
        std::istringstream r(rest);
        std::string name, value;
        r >> name;
        std::getline(r, value);
        steps_.push_back({word, name, Trim(value), number});
      } else {
        if (current < 0) throw std::runtime_error("line " + std::to_string(number) + ": action outside a script");
        lines[current].push_back(EncodeLine(line, number));
      }
    }
    // The stored script records, then the project's readers and the player's decoder.
    for (int32_t id : order) {
      Bytes rec;
      rec.i32(id).z("script " + std::to_string(id)).z("").i32(0).i32(0).i32(0);
      rec.i32(static_cast<int32_t>(lines[id].size()));
      for (const auto& l : lines[id]) rec.raw(l);
      TMemoryStream s;
      s.WriteBuffer(rec.b.data(), static_cast<int64_t>(rec.b.size()));
      // Writing left the position at the end, so the stream has to be put back to the start for
      // the reader.
      s.SetPosition(0);
      auto script = std::make_unique<TTuvoScript>();
      script->LoadFromStream(s);
      for (auto& l : script->Lines) PlayerUnpackLine()(project_, *l);
      project_.Scripts.push_back(std::move(script));
    }
  }

  void Check() {
    for (const Step& s : steps_) {
      SCOPED_TRACE("line " + std::to_string(s.line));
      if (s.what == "run") {
        runner_.RunScriptById(std::stoi(s.a), nullptr);
      } else if (s.what == "tick") {
        const size_t n = static_cast<size_t>(std::stoi(s.a));
        ASSERT_LT(n, timers_.size());
        // A tick for a stopped timer is passed over, as a real one would not fire.
        if (timers_[n]->enabled) timers_[n]->onTick();
      } else if (s.what == "preview") {
        runner_.IsPreview = s.a == "on";
      } else if (s.what == "expect") {
        const TTuvoVariable* v = project_.VariableByName(s.a);
        ASSERT_NE(v, nullptr) << s.a;
        EXPECT_EQ(v->AsText(), s.b) << s.a;
      }
    }
    EXPECT_EQ(runner_.Depth(), 0);
  }

  TScriptRunner& Runner() { return runner_; }

 private:
  // Ids follow the list size: 100, 101 and so on. Without a value the variable keeps 0 or an empty
  // text, by its type. The returned reference survives later growth of the list, which holds
  // pointers.
  TTuvoVariable& Declare(const std::string& name, uint8_t type, const std::string& value) {
    auto v = std::make_unique<TTuvoVariable>();
    v->Id = 100 + static_cast<int32_t>(project_.Variables.size());
    v->Name = name;
    v->ValueType = type;
    v->Value = type == vtInteger ? TVariant(int32_t{0}) : TVariant(std::string());
    if (!value.empty()) v->SetValue(type == vtInteger ? TVariant(std::stoi(value)) : TVariant(value));
    project_.Variables.push_back(std::move(v));
    return *project_.Variables.back();
  }

  std::vector<uint8_t> EncodeLine(std::string line, int number) {
    bool commented = false, oldFlag = false;
    // The "//" is taken off before the "!", so a line with both must have them in that order.
    if (line.rfind("//", 0) == 0) {
      commented = true;
      line = Trim(line.substr(2));
    }
    if (!line.empty() && line[0] == '!') {
      oldFlag = true;
      line = Trim(line.substr(1));
    }
    const size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    std::vector<std::string> params;
    if (space != std::string::npos) {
      std::string rest = line.substr(space + 1);
      size_t at;
      // The bar counts as a separator with a space on both sides: "a|b | c" gives "a|b" and "c".
      while ((at = rest.find(" | ")) != std::string::npos) {
        params.push_back(Trim(rest.substr(0, at)));
        rest = rest.substr(at + 3);
      }
      params.push_back(Trim(rest));
    }
    int32_t id = -1;
    const char* signature = "";
    if (name.rfind("id:", 0) == 0) {
      id = std::stoi(name.substr(3));
      // An id missing from the table keeps the empty signature, so its parameters are all written
      // as plain text.
      if (const TActionInfo* info = ActionInfo(id)) signature = info->Signature;
    } else {
      for (const TActionInfo& a : kActions) {
        // substr(2) drops the "sc" that the table's names begin with; case is ignored.
        if (Lower(std::string(a.Name).substr(2)) == Lower(name)) {
          id = a.Id;
          signature = a.Signature;
        }
      }
      if (id < 0) throw std::runtime_error("line " + std::to_string(number) + ": no action " + name);
    }
    Bytes data;
    for (size_t i = 0; i < params.size(); ++i) {
      const char kind = i < std::strlen(signature) ? signature[i] : 'P';
      const std::string& p = params[i];
      switch (kind) {
        case 'S': data.i32(pkStringExpression).z(p); break;
        case 'N': data.i32(pkIntegerExpression).z(p); break;
        case 'C': data.i32(pkCondition).z(p); break;
        case 'I': data.i32(pkScript).i32(std::stoi(p)); break;
        case 'V': {
          if (p == "?gone") {
            data.i32(pkIntegerVariable).i32(kMissingVariableId);
            break;
          }
          TTuvoVariable* v = project_.VariableByName(p);
          // The type is settled at the first use, so a text variable has to be declared above the
          // action that names it; otherwise it is made here as an integer.
          if (!v) v = &Declare(p, vtInteger, "");
          data.i32(v->ValueType == vtString ? pkStringVariable : pkIntegerVariable).i32(v->Id);
          break;
        }
        default: data.i32(pkText).z(p); break;
      }
    }
    Bytes l;
    // Commenting out is a bit in the id, so the action stays known. The parameter size comes
    // before the bytes: one script parameter, for example, is 4 bytes of kind and 4 of id, stored
    // with size 8.
    l.z(name).i32(commented ? (id | kActionCommentedOut) : id).i32(oldFlag ? 0 : 1);
    l.i32(static_cast<int32_t>(data.b.size())).raw(data.b);
    return l.b;
  }

  TKPF project_;
  // Declared after project_, which it refers to, so it is built later and destroyed first.
  TScriptRunner runner_;
  std::vector<FakeTimer*> timers_;
  std::vector<Step> steps_;
};

// Runs while the tests are registered. Folder order is unspecified, so the names are sorted; they
// become test names, so a file name may hold just letters, digits and underscores.
std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(TUVO_SOURCE_DIR) / "tests/player/scripts")) {
    if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ScriptFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptFixture, GivesTheExpectedVariables) {
  // These values are shared by the process, and an error left by one case would otherwise show in
  // the next.
  SystemValues().LastError = 0;
  SystemValues().LastErrorText.clear();
  ScriptFile file(fs::path(TUVO_SOURCE_DIR) / "tests/player/scripts" / (GetParam() + ".txt"));
  file.Check();
  // Comes after Check, whose tick steps use the runner's timers through bare pointers.
  file.Runner().FreeScriptTimers();
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptFixture, ::testing::ValuesIn(FixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
}  // namespace tuvo
