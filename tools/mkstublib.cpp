// Joins player programs built with fewer features into the stub library and writes
// its index:  mkstublib <library> <index> <flag>=<program> ...
// The programs are stored in the order given; each unit's flag is the set of
// features that program leaves out.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/stub_library.h"
#include "util/stream.h"

namespace {

std::string FlagWords() {
  std::string s;
  for (const auto& f : tuvo::kStubFeatures) s += (s.empty() ? "" : ",") + std::string(f.Word);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <library> <index> <flag>=<program> ...\n", argv[0]);
    return 2;
  }
  const std::string library = argv[1], index = argv[2];
  try {
    tuvo::TFileStream out(library + ".part", tuvo::TFileStream::Mode::Create);
    std::string xml = "<?xml version=\"1.0\"?>\n<stubs>\n  <flagstr>" + FlagWords() + "</flagstr>\n";
    for (int i = 3; i < argc; ++i) {
      const std::string arg = argv[i];
      const size_t eq = arg.find('=');
      if (eq == std::string::npos) throw std::runtime_error("not <flag>=<program>: " + arg);
      const long flag = std::strtol(arg.substr(0, eq).c_str(), nullptr, 10);
      tuvo::TFileStream program(arg.substr(eq + 1), tuvo::TFileStream::Mode::OpenRead);
      const int64_t start = out.Position();
      out.CopyFrom(program, 0);
      xml += "  <unit><flag>" + std::to_string(flag) + "</flag><size>" + std::to_string(program.Size()) +
             "</size><startingposition>" + std::to_string(start) + "</startingposition></unit>\n";
    }
    xml += "</stubs>\n";
    tuvo::TMemoryStream text;
    text.WriteBuffer(xml.data(), static_cast<int64_t>(xml.size()));
    text.SaveToFile(index + ".part");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkstublib: %s\n", e.what());
    std::remove((library + ".part").c_str());
    std::remove((index + ".part").c_str());
    return 1;
  }
  if (std::rename((library + ".part").c_str(), library.c_str()) != 0 ||
      std::rename((index + ".part").c_str(), index.c_str()) != 0) {
    std::perror("mkstublib");
    return 1;
  }
  return 0;
}
