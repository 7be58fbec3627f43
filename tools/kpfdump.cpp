// kpfdump: prints the sections of a project file (".KPF", preview ".TMP") or of the
// packed project inside a stand-alone program, with the counts each section holds.
//   kpfdump FILE          the sections and their counts
//   kpfdump --model FILE  what the editor's reader loads from it, one record a line
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "model/kpf_editor.h"
#include "model/packed_payload.h"
#include "model/project_container.h"
#include "model/project_dump.h"
#include "util/report.h"
#include "util/stream.h"
#include "util/stream_io.h"

using namespace tuvo;

int main(int argc, char** argv) {
  const bool model = argc == 3 && std::string(argv[1]) == "--model";
  if (argc != 2 && !model) {
    std::fprintf(stderr, "usage: kpfdump [--model] FILE\n");
    return 2;
  }
  TMemoryStream file;
  try {
    file.LoadFromFile(argv[argc - 1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kpfdump: %s\n", e.what());
    return 1;
  }
  const uint8_t* data = file.Memory();
  int64_t size = file.Size();
  TPackedPayload payload;
  const bool packed = ReadPackedPayload(data, size, payload);
  if (model) {
    if (packed && !payload.HasProject) {
      std::fprintf(stderr, "kpfdump: the payload holds no project\n");
      return 1;
    }
    std::vector<uint8_t> bytes =
        packed ? std::vector<uint8_t>(payload.Project, payload.Project + payload.ProjectSize) : file.Bytes();
    // The reader makes an empty project of anything that is no project file, silently.
    const std::vector<uint8_t> content = InflateProject(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (content.empty()) {
      std::fprintf(stderr, "kpfdump: not a zlib stream\n");
      return 1;
    }
    TReadOnlyMemoryStream head(content.data(), static_cast<int64_t>(content.size()));
    const std::string magic = ReadString(head);
    if (magic != kProjectMagic && magic != kOldProjectMagic) {
      std::fprintf(stderr, "kpfdump: not a project file\n");
      return 1;
    }
    // The reader reports damage ("Error decoding file : ...") and keeps what it read.
    bool damaged = false;
    SetReportHandler([&damaged](ReportKind, const std::string& text) {
      damaged = true;
      std::fprintf(stderr, "kpfdump: %s\n", text.c_str());
    });
    TKPFEditor project;
    TMemoryStream stream(std::move(bytes));
    project.LoadFromStream(stream);
    std::fputs(DescribeProject(project).c_str(), stdout);
    return damaged ? 1 : 0;
  }
  if (packed) {
    std::printf("stand-alone program: version \"%s\", title \"%s\", description \"%s\", flags %d\n",
                payload.EditorVersion.c_str(), payload.Title.c_str(), payload.Description.c_str(), payload.Flags);
    for (const auto& r : payload.Records)
      std::printf("record %d: %d bytes%s%s\n", r.Type, r.Size, r.Name.empty() ? "" : " ", r.Name.c_str());
    if (!payload.HasProject) {
      std::fprintf(stderr, "kpfdump: the payload holds no project\n");
      return 1;
    }
    data = payload.Project;
    size = payload.ProjectSize;
  }
  const std::vector<uint8_t> content = InflateProject(data, size);
  if (content.empty()) {
    std::fprintf(stderr, "kpfdump: not a zlib stream\n");
    return 1;
  }
  std::string text;
  const bool ok = DumpProjectContent(content, text);
  std::fputs(text.c_str(), stdout);
  return ok ? 0 : 1;
}
