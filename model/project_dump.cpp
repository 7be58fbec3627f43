#include "model/project_dump.h"

#include <exception>

#include "model/project_container.h"
#include "model/records.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

std::string Counted(int64_t n, const char* what) { return std::to_string(n) + " " + what; }

std::string DescribeBody(int16_t tag, TStream& s) {
  switch (tag) {
    case psScripts: {
      const int32_t next = ReadInteger(s);
      return "next id " + std::to_string(next) + ", " + Counted(ReadInteger(s), "scripts");
    }
    case psImagePool: return Counted(ReadCompactInt(s), "pictures");
    case psAnimations: return Counted(ReadCompactInt(s), "animations");
    case psSounds: return Counted(ReadInteger(s), "sounds");
    case psPlaylists: return Counted(ReadInteger(s), "playlists");
    case psOptions: {
      const int32_t n = ReadInteger(s);
      std::string bytes;
      for (int32_t i = 0; i < n && s.Remaining() > 0; ++i) bytes += (i ? " " : "") + std::to_string(ReadByte(s));
      return Counted(n, "option bytes") + (n > 0 ? ": " + bytes : "");
    }
    case psMenus:
    case psMenuImages:
    case psMenuExtras: return Counted(ReadInteger(s), "menu items");
    case psForms: {
      const int32_t next = ReadInteger(s);
      return "next id " + std::to_string(next) + ", " + Counted(ReadInteger(s), "forms");
    }
    case psVariables:
    case psOldVariables: {
      const int32_t next = ReadInteger(s);
      const int32_t n = tag == psVariables ? ReadCompactInt(s) : ReadInteger(s);
      return "next id " + std::to_string(next) + ", " + Counted(n, "variables");
    }
    case psBuildSettings: return "title \"" + ReadString(s) + "\"";
    case psBuildFiles: {
      ReadInteger(s);
      ReadInteger(s);
      return Counted(ReadInteger(s), "build files");
    }
    case psInstaller: return "application \"" + ReadString(s) + "\"";
    case psProjectIds: {
      const int32_t next = ReadInteger(s);
      return "next animation id " + std::to_string(next) + ", guid \"" + ReadShortString(s) + "\"";
    }
    case psMenuCaptions: return Counted(ReadInteger(s), "captions");
    default: return {};
  }
}

}  // namespace

bool DumpProjectContent(const std::vector<uint8_t>& content, std::string& text) {
  TReadOnlyMemoryStream in(content.data(), static_cast<int64_t>(content.size()));
  try {
    const std::string magic = ReadString(in);
    text += "magic " + magic + "\n";
    if (magic == kOldProjectMagic) text += "library " + ReadString(in) + "\n";
    else if (magic != kProjectMagic) throw EReadError("not a project file");
    for (;;) {
      const TSectionHeader h = ReadSectionHeader(in);
      const std::string name = SectionName(h.Tag);
      text += "section " + std::to_string(h.Tag) + " " + (name.empty() ? "(unknown)" : name) + ", " +
              std::to_string(h.Length) + " bytes";
      if (h.Tag == psEnd) {
        text += "\n";
        break;
      }
      TReadOnlyMemoryStream body(content.data() + h.BodyStart, h.Length);
      in.SetPosition(h.BodyEnd());
      const std::string about = name.empty() ? "skipped" : DescribeBody(h.Tag, body);
      text += about.empty() ? "\n" : ": " + about + "\n";
      if (h.Tag == psAnimations) {
        body.SetPosition(0);
        const int32_t n = ReadCompactCount(body, 1);
        for (int32_t i = 0; i < n; ++i) {
          std::vector<int32_t> pool;
          const auto a = ReadAnimationRecord(body, pool);
          text += "  animation " + std::to_string(a->Id) + " \"" + a->Name + "\": " +
                  Counted(static_cast<int64_t>(a->Frames.size()), "frames") + "\n";
        }
      }
    }
    return true;
  } catch (const std::exception& e) {
    text += std::string("\nerror: ") + e.what() + "\n";
    return false;
  }
}

}  // namespace tuvo
