/*
 * Writes the data that follows the player stub and works out which player features a project can
 * do without. WriteBuildPayload gathers the project bytes and the facts, has
 * WriteBuildPayloadParts lay out the bytes, and turns the facts into the feature byte once that
 * has succeeded. JoinAndSave later picks a stub by that byte and fills in the payload offset, so
 * the payload has to be written before the program is joined.
 */
#include "model/build_payload.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "util/report.h"
#include "util/settings.h"

#if TUVO_DESIGN_TIME
#include "model/kpf_editor.h"
#include "model/target_settings.h"
#endif

namespace tuvo {

namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string BaseName(const std::string& path) {
  // Both separators count, because listed paths may use either: "art\a.png" and "art/a.png" both
  // give "a.png".
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

uint8_t ComputeBuildFeatures(const TBuildFeatureFacts& facts) {
  // Starts with all bits set and clears one for each need found. A project whose sole need is a
  // sound of kind 102 ends with 127 - 8 = 119.
  uint8_t features = kAllFeaturesUnneeded;
  for (int32_t kind : facts.SoundKinds) {
    if (kind >= 104 && kind <= 108) features &= static_cast<uint8_t>(~kFeatureMod);
    if (kind == 102) features &= static_cast<uint8_t>(~kFeatureMp3);
  }
  // Without a ScriptsUseAction callback no action counts as used.
  auto uses = [&](int32_t id) { return facts.ScriptsUseAction && facts.ScriptsUseAction(id); };
  if (facts.FormHasBrowserControl) features &= static_cast<uint8_t>(~kFeatureOcx);
  if ((features & kFeatureOcx) && uses(156)) features &= static_cast<uint8_t>(~kFeatureOcx);
  for (const auto& action : facts.CatalogueActions) {
    const std::string unit = Lower(action.LibraryUnit);
    const bool xml = unit.find("xml") != std::string::npos;
    const bool net = unit.find("net") != std::string::npos;
    const bool cry = unit.find("encrypt") != std::string::npos;
    // The script search runs last, for units that could clear a bit. One unit may clear several: a
    // used action in "NetXml" takes 127 to 93.
    if (!(xml || net || cry) || !uses(action.ID)) continue;
    if (xml) features &= static_cast<uint8_t>(~kFeatureXml);
    if (net) features &= static_cast<uint8_t>(~kFeatureNet);
    if (cry) features &= static_cast<uint8_t>(~kFeatureCry);
  }
  if (facts.FormUsesGif) features &= static_cast<uint8_t>(~kFeatureGif);
  return features;
}

// A missing or empty project returns false without a report, while a failure during writing is
// reported and rolled back to the starting position.
bool WriteBuildPayloadParts(const TBuildPayloadParts& parts, TStream& stream, std::vector<std::string>* leftOut) {
  if (!parts.Project || parts.Project->empty()) return false;
  const int64_t start = stream.Position();
  std::vector<std::string> left;
  try {
    // One allocation for the whole payload: growing by doubling would hold the
    // project's bytes up to three times for a moment.
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
      // The constants are the project length (4), three string terminators, the flags (4) and the
      // trailer (12). A file adds its type and length (8), name, terminator and bytes. The full
      // path is counted although the base name is written, so the estimate errs upwards.
      uintmax_t total = 4 + parts.Project->size() + parts.Version.size() + parts.Description.size() +
                        parts.Title.size() + 3 + 4 + 12;
      for (const std::string& file : parts.BuildFiles) {
        std::error_code ec;
        std::string path = file;
        std::replace(path.begin(), path.end(), '\\', '/');
        // Errors are ignored here because this is just an estimate; the writing loop below deals
        // with them.
        const uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec && size <= static_cast<uintmax_t>(INT32_MAX)) total += 8 + file.size() + 1 + size;
      }
      memory->Bytes().reserve(static_cast<size_t>(start) + static_cast<size_t>(total));
    }
    WriteInteger(static_cast<int32_t>(parts.Project->size()), stream);
    stream.WriteBuffer(parts.Project->data(), static_cast<int64_t>(parts.Project->size()));
    WriteString(parts.Version, stream);
    WriteString(parts.Description, stream);
    WriteString(parts.Title, stream);
    WriteInteger(parts.Flags, stream);
    // Records 109 and 110 would carry libraries of another platform: none are written.
    for (const std::string& file : parts.BuildFiles) {
      std::string path = file;
      std::replace(path.begin(), path.end(), '\\', '/');
      std::error_code ec;
      // A file deleted since it was listed is left out; the user learns which.
      if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found) {
        // symlink_status does not follow links, so a link whose target is gone counts as existing
        // and fails at file_size instead of being left out.
        left.push_back(file);
        continue;
      }
      const auto size = std::filesystem::file_size(path, ec);
      // The record stores its length as an Int32, so a larger file cannot be described and fails
      // the payload.
      if (ec || size > static_cast<uintmax_t>(INT32_MAX)) throw EFOpenError(file);
      TFileStream in(path, TFileStream::Mode::OpenRead);
      WriteInteger(kBuildEmbeddedFileRecord, stream);
      WriteInteger(static_cast<int32_t>(in.Size()), stream);
      // An empty file still gets its record, with length 0 and its name.
      if (in.Size() > 0) stream.CopyFrom(in, in.Size());
      WriteString(BaseName(file), stream);
    }
    WriteInteger(kBuildRecordEnd, stream);
    // Placeholder for the payload offset, unknown until a stub is chosen; JoinAndSave writes the
    // stub's length in its place.
    WriteInteger(0, stream);
    WriteInteger(kBuildMark, stream);
    // Filled on success alone, so a failed call leaves the caller's list as it was.
    if (leftOut) leftOut->insert(leftOut->end(), left.begin(), left.end());
    return true;
  } catch (const std::exception& e) {
    // Drops the partial payload and puts the position back to where the call began.
    stream.SetSize(start);
    stream.SetPosition(start);
    ReportError(std::string("Error in saving file") + "\n" + e.what());
    return false;
  }
}

TBuildHooks& BuildHooks() {
  // Created on first use, so a hook can be installed during static initialisation whatever the
  // order of the source files.
  static TBuildHooks hooks;
  return hooks;
}

#if TUVO_DESIGN_TIME

bool TKPFEditor::WriteBuildPayload(const std::string& Description, const std::string& Title, TStream& Stream,
                                   uint8_t ColourLimit, int32_t Flags) {
  const TBuildHooks& hooks = BuildHooks();
  std::vector<uint8_t> project;
  try {
    // Works on the open project itself, not on a copy, and comes before WriteProject so that the
    // merged images are what gets written.
    MergeDuplicateImages();
    // Build form: no masks (the player shapes the frames itself), no editor-only
    // sections, no cached animation streams.
    TMemoryStream body;
    if (!WriteProject(body, false, false, ColourLimit, false, true)) return false;
    project = body.TakeBytes();
  } catch (const std::exception&) {
    return false;  // the writer has shown its message
  }
  if (project.empty()) return false;

  TBuildFeatureFacts facts;
  for (const auto& sound : Sounds) facts.SoundKinds.push_back(sound->Kind);
  for (const auto& form : Forms) {
    if (form->UsesGif) facts.FormUsesGif = true;
    if (form->HasBrowserControl()) facts.FormHasBrowserControl = true;
  }
  facts.ScriptsUseAction = [this](int32_t id) { return ScriptsUseAction(id); };
  if (hooks.CatalogueActions) facts.CatalogueActions = hooks.CatalogueActions();

  TBuildPayloadParts parts;
  parts.Project = &project;
  std::string build;
  parts.Version = GetFileVersionText(build);
  parts.Description = Description;
  parts.Title = Title;
  parts.Flags = Flags;
  parts.BuildFiles = BuildFiles;
  // Cleared before writing, so a failure there does not leave warnings of an earlier build.
  BuildWarnings.clear();
  std::vector<std::string> leftOut;
  if (!WriteBuildPayloadParts(parts, Stream, &leftOut)) return false;
  // Set after the payload has succeeded; a failed one leaves the previous feature byte in place.
  if (Plugins) Plugins->Features = ComputeBuildFeatures(facts);
  if (!leftOut.empty()) {
    // Translate may be unset, in which case the English text is used.
    auto tr = [](const char* text) { return Translate ? Translate(text) : std::string(text); };
    std::string text;
    // The files get separate warnings, but the user sees them joined in a single message.
    for (const auto& file : leftOut) {
      BuildWarnings.push_back(tr("The file") + " \"" + file + "\" " + tr("no longer exists and was left out of the build"));
      text += (text.empty() ? "" : "\n") + BuildWarnings.back();
    }
    ReportMessage(text);
  }
  return true;
}

#endif  // TUVO_DESIGN_TIME

}  // namespace tuvo
