/*
 * Checks one script line against the project and returns a single message, empty when nothing is
 * wrong. CheckLine first looks the action up in the catalogue, then decodes the parameter bytes
 * and passes the tokens one by one to CheckToken, which looks names and ids up in the project's
 * lists. The two property actions get further tests on how their tokens fit together, and those
 * messages replace the ones from single tokens. Nothing in the line or project is changed; the one
 * thing kept between calls is the expression parser in IsIntegerText.
 */
#include "model/script_edit/line_check.h"

#if TUVO_DESIGN_TIME

#include <algorithm>
#include <cctype>
#include <cmath>

#include "model/action_list.h"
#include "model/forms/tuvo_form.h"
#include "model/kpf.h"
#include "model/script_edit/script_lines.h"
#include "model/script_tokens.h"
#include "model/variant.h"
#include "util/expression_parser.h"

namespace tuvo {

namespace {

// With no translator installed the text comes back as it was passed in.
std::string Tr(const std::string& text) { return TKPF::Translate ? TKPF::Translate(text) : text; }

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 0x7F can be.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool EqualText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

std::string WithoutFolder(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// An empty search text would match at every position and the loop would not end. The search
// resumes behind the inserted text, so a replacement that contains the searched text is not
// replaced again.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

const char* const kRandomAnimations[] = {"<RANDOM FROM SAME EVENT>", "<RANDOM FROM ALL EVENT>"};

// The message of one token, empty when it passes.
std::string CheckToken(const TRawToken& t, const TKPF& project) {
  switch (t.Kind) {
    case pkAnimation: {
      if (t.Text.empty()) return Tr("No animation defined");
      const std::string name = Trim(t.Text);
      // The two random choices are not animations of the project, so they are accepted before the
      // lookup. Unlike animation names they must match in exact case.
      for (const char* random : kRandomAnimations)
        if (name == random) return {};
      for (const auto& a : project.Animations)
        if (EqualText(Trim(a->Name), name)) return {};
      return Tr("Animation not found");
    }
    case pkPlaylist: {
      if (t.Text.empty()) return Tr("No playlist defined");
      for (const auto& p : project.Playlists)
        if (EqualText(p->Name, t.Text)) return {};
      return Tr("Playlist not found");
    }
    case pkSound: {
      if (t.Text.empty()) return Tr("Sound not defined");
      // The folder is cut from the project's file name only, so the token is expected to hold a
      // bare file name.
      for (const auto& s : project.Sounds)
        if (EqualText(WithoutFolder(s->FileName), t.Text)) return {};
      return Tr("Sound not found");
    }
    case pkSoundMode:
      return t.Number > 3 ? Tr("Play Sound mode not defined") : std::string();
    case pkForm:
      return project.FormById(t.Number) ? std::string() : Tr("Form not found");
    case pkFormShowMode:
      return t.Number > 2 ? Tr("Form mode not defined") : std::string();
    case pkScript:
      return t.Number > 0 && !project.ScriptById(t.Number) ? "Script not found" : std::string();
    case pkStringVariable:
    case pkIntegerVariable: {
      const TTuvoVariable* v = project.VariableById(t.Number);
      if (!v) return Tr("Variable not found");
      const uint8_t wanted = t.Kind == pkStringVariable ? vtString : vtInteger;
      return v->ValueType != wanted ? Tr("Invalid variable type") : std::string();
    }
    case pkIntegerExpression: {
      // Known references first become a marker character, so a "<%" still present afterwards means
      // an unknown variable. Then the markers become 0 and the rest is tried as an expression:
      // with a variable count, "<%Count%>+1" turns into "\x01+1" and then "0+1". Putting 0 in at
      // once could spell a new name, as "<%a<%b%>%>" would become "<%a0%>".
      const char marker = '\x01';
      std::string text = Lower(t.Text);
      for (const auto& v : project.Variables) ReplaceAll(text, "<%" + Lower(v->Name) + "%>", std::string(1, marker));
      if (text.find("<%") != std::string::npos) return Tr("Variable not found");
      ReplaceAll(text, std::string(1, marker), "0");
      return IsIntegerText(text) ? std::string() : Tr("Invalid integer expression");
    }
    case pkCondition:
      return IsBooleanText(t.Text) ? std::string() : Tr("Invalid boolean expression");
    case pkVariable:
    case pkVariableRef:
      return project.VariableById(t.Number) ? std::string() : Tr("Variable not found");
    default:
      return {};
  }
}

// The value text of an object action's token: a variable reference stands for the
// variable's name.
std::string TokenText(const TRawToken& t, const TKPF& project) {
  if (t.Kind == pkVariableRef) {
    const TTuvoVariable* v = project.VariableById(t.Number);
    return v ? v->Name : std::string();
  }
  if (TokenValueOf(t.Kind) == TTokenValue::Text) return t.Text;
  return std::to_string(t.Number);
}

}  // namespace

// This is a text search, not a parse: "a>=1" and "a > 1" pass, but "a>1" does not, because a
// single sign needs a blank on both sides.
bool IsBooleanText(const std::string& Text) {
  for (const char* op : {" > ", " < ", " = ", ">=", "<=", " <> "})
    if (Text.find(op) != std::string::npos) return true;
  return false;
}

bool IsIntegerText(const std::string& Text) {
  // One parser for every check of the editor's run (the main thread only).
  static TExpressionParser parser(kScriptSeparators);
  try {
    // The parser outlives the call, so it is cleared before the new text is added. The computed
    // value is dropped; only whether an exception was thrown counts.
    parser.ClearExpressions();
    parser.EvaluateExpression(parser.AddExpression(Text));
    return true;
  } catch (...) {
    return false;
  }
}

bool ObjectExists(const std::string& Name, const TKPF& Project) {
  // The prefix alone decides here; whether the variable exists is not looked up.
  if (Name.rfind("<%", 0) == 0) return true;
  if (Name.empty()) return false;
  for (const auto& form : Project.Forms)
    for (const std::string& control : form->GetControlNames())
      if (EqualText(control, Name)) return true;
  for (const auto& menu : Project.Menus)
    if (menu->Name == Name) return true;
  return false;
}

std::string CheckLine(const TKPFExeAction& Line, const TActionScripts& Catalogue, const TKPF& Project) {
  if (ActionIndexById(Catalogue.KPFActionList, Line.ActionId) < 0)
    return Line.CommentedOut() ? std::string() : Tr("Unknown Action");
  const std::vector<TRawToken> tokens = DecodeTokens(Line.Params);
  std::string error;
  for (const TRawToken& t : tokens) {
    // A later parameter that is fine does not hide an earlier one that is not.
    std::string message = CheckToken(t, Project);
    if (!message.empty()) error = std::move(message);
  }
  // Without the mask a commented-out line would not match: 0x8020 & 0x7FFF gives 32,
  // scGetItemProperty.
  const int32_t id = Line.ActionId & kActionIdMask;
  if ((id == scGetItemProperty || id == scSetItemProperty) && tokens.size() >= 2) {
    // Types 0 to 3 are positions in kObjectTypes of parameter_rows.cpp, so the limit and the
    // special case for 3 must follow that list.
    const int32_t type = TextToIntSafe(TokenText(tokens[0], Project));
    if (type < 0 || type > 3) {
      error = Tr("Invalid object type");
    } else if (type != 3 && tokens[1].Kind != pkVariableRef) {
      // The current object (type 3) is the one that ran the script: it has no name.
      const std::string name = TokenText(tokens[1], Project);
      if (!ObjectExists(name, Project)) error = "Object " + name + " " + Tr("not found");
    }
    // The fourth token must carry the id of an existing variable. Being the last test, its message
    // wins over the others; with fewer than four tokens it is skipped.
    if (id == scGetItemProperty && tokens.size() >= 4 && !Project.VariableById(tokens[3].Number))
      error = Tr("Variable not found");
  }
  return error;
}

}  // namespace tuvo

#endif
