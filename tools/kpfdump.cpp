// kpfdump: prints the sections of a project file (".KPF", preview ".TMP") or of the
// packed project inside a stand-alone program, with the counts each section holds.
//   kpfdump FILE
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "model/packed_payload.h"
#include "model/project_container.h"
#include "model/project_dump.h"
#include "util/stream.h"

using namespace tuvo;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kpfdump FILE\n");
    return 2;
  }
  TMemoryStream file;
  try {
    file.LoadFromFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kpfdump: %s\n", e.what());
    return 1;
  }
  const uint8_t* data = file.Memory();
  int64_t size = file.Size();
  TPackedPayload payload;
  if (ReadPackedPayload(data, size, payload)) {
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
