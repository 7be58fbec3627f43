#include "model/build_payload.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "util/report.h"

namespace tuvo {

namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

uint8_t ComputeBuildFeatures(const TBuildFeatureFacts& facts) {
  uint8_t features = kAllFeaturesUnneeded;
  for (int32_t kind : facts.SoundKinds) {
    if (kind >= 104 && kind <= 108) features &= static_cast<uint8_t>(~kFeatureMod);
    if (kind == 102) features &= static_cast<uint8_t>(~kFeatureMp3);
  }
  auto uses = [&](int32_t id) { return facts.ScriptsUseAction && facts.ScriptsUseAction(id); };
  if (facts.FormHasBrowserControl) features &= static_cast<uint8_t>(~kFeatureOcx);
  if ((features & kFeatureOcx) && uses(156)) features &= static_cast<uint8_t>(~kFeatureOcx);
  for (const auto& action : facts.CatalogueActions) {
    const std::string unit = Lower(action.LibraryUnit);
    const bool xml = unit.find("xml") != std::string::npos;
    const bool net = unit.find("net") != std::string::npos;
    const bool cry = unit.find("encrypt") != std::string::npos;
    if (!(xml || net || cry) || !uses(action.ID)) continue;
    if (xml) features &= static_cast<uint8_t>(~kFeatureXml);
    if (net) features &= static_cast<uint8_t>(~kFeatureNet);
    if (cry) features &= static_cast<uint8_t>(~kFeatureCry);
  }
  if (facts.FormUsesGif) features &= static_cast<uint8_t>(~kFeatureGif);
  return features;
}

bool WriteBuildPayloadParts(const TBuildPayloadParts& parts, TStream& stream) {
  if (!parts.Project || parts.Project->empty()) return false;
  const int64_t start = stream.Position();
  try {
    // One allocation for the whole payload: growing by doubling would hold the
    // project's bytes up to three times for a moment.
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
      uintmax_t total = 4 + parts.Project->size() + parts.Version.size() + parts.Description.size() +
                        parts.Title.size() + 3 + 4 + 12;
      for (const std::string& file : parts.BuildFiles) {
        std::error_code ec;
        std::string path = file;
        std::replace(path.begin(), path.end(), '\\', '/');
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
      const auto size = std::filesystem::file_size(path, ec);
      if (ec || size > static_cast<uintmax_t>(INT32_MAX)) throw EFOpenError(file);
      TFileStream in(path, TFileStream::Mode::OpenRead);
      WriteInteger(kBuildEmbeddedFileRecord, stream);
      WriteInteger(static_cast<int32_t>(in.Size()), stream);
      if (in.Size() > 0) stream.CopyFrom(in, in.Size());
      WriteString(BaseName(file), stream);
    }
    WriteInteger(kBuildRecordEnd, stream);
    WriteInteger(0, stream);
    WriteInteger(kBuildMark, stream);
    return true;
  } catch (const std::exception& e) {
    stream.SetSize(start);
    stream.SetPosition(start);
    ReportError(std::string("Error in saving file") + "\n" + e.what());
    return false;
  }
}

bool ReadBuildPayload(const std::vector<uint8_t>& program, TBuildPayloadView& view) {
  view = {};
  if (program.size() < 8) return false;
  TReadOnlyMemoryStream in(program.data(), static_cast<int64_t>(program.size()));
  try {
    in.SetPosition(in.Size() - 4);
    if (ReadInteger(in) != kBuildMark) return false;
    in.SetPosition(in.Size() - 8);
    view.PayloadOffset = ReadInteger(in);
    if (view.PayloadOffset < 0 || view.PayloadOffset > in.Size() - 8) return false;
    in.SetPosition(view.PayloadOffset);
    const int32_t n = ReadInteger(in);
    if (n < 0 || n > in.Remaining()) return false;
    view.Project.resize(static_cast<size_t>(n));
    in.ReadBuffer(view.Project.data(), n);
    view.Version = ReadString(in);
    view.Description = ReadString(in);
    view.Title = ReadString(in);
    view.Flags = ReadInteger(in);
    for (;;) {
      TBuildPayloadView::Record r;
      r.Type = ReadInteger(in);
      if (r.Type == kBuildRecordEnd) break;
      const int32_t len = ReadInteger(in);
      if (len < 0 || len > in.Remaining()) return false;
      r.Bytes.resize(static_cast<size_t>(len));
      in.ReadBuffer(r.Bytes.data(), len);
      if (r.Type == kBuildEmbeddedFileRecord) r.Name = ReadString(in);
      view.Records.push_back(std::move(r));
    }
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

}  // namespace tuvo
