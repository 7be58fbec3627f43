#include "model/project_container.h"

#include "util/compression.h"
#include "util/stream_io.h"

namespace tuvo {

std::string SectionName(int16_t tag) {
  switch (tag) {
    case psOldAnimations128: return "psOldAnimations128";
    case psSounds: return "psSounds";
    case psOptions: return "psOptions";
    case psMenus: return "psMenus";
    case psMenuImages: return "psMenuImages";
    case psPlaylists: return "psPlaylists";
    case psBuildSettings: return "psBuildSettings";
    case psOldAnimations138: return "psOldAnimations138";
    case psForms: return "psForms";
    case psScripts: return "psScripts";
    case psBuildFiles: return "psBuildFiles";
    case psOldVariables: return "psOldVariables";
    case psMenuCaptions: return "psMenuCaptions";
    case psEnd: return "psEnd";
    case psOldAnimations394: return "psOldAnimations394";
    case psVariables: return "psVariables";
    case psOldAnimations650: return "psOldAnimations650";
    case psImagePool: return "psImagePool";
    case psAnimations: return "psAnimations";
    case psInstaller: return "psInstaller";
    case psProjectIds: return "psProjectIds";
    case psCursors: return "psCursors";
    default: return {};
  }
}

void TSectionWriter::Begin(int16_t tag) {
  WriteWord(static_cast<uint16_t>(tag), stream_);
  lengthAt_ = stream_.Position();
  WriteInteger(0, stream_);
}

void TSectionWriter::End() {
  const int64_t end = stream_.Position();
  const int64_t length = end - lengthAt_ - 4;
  if (lengthAt_ < 0 || length > INT32_MAX) throw EWriteError("Section too large");
  stream_.SetPosition(lengthAt_);
  WriteInteger(static_cast<int32_t>(length), stream_);
  stream_.SetPosition(end);
  lengthAt_ = -1;
}

void TSectionWriter::Write(int16_t tag, const void* body, int64_t size) {
  Begin(tag);
  stream_.WriteBuffer(body, size);
  End();
}

TSectionHeader ReadSectionHeader(TStream& stream) {
  TSectionHeader h;
  h.Tag = static_cast<int16_t>(ReadWord(stream));
  h.Length = ReadInteger(stream);
  h.BodyStart = stream.Position();
  if (h.Length < 0 || h.Length > stream.Size() - h.BodyStart)
    throw EReadError("Section " + std::to_string(h.Tag) + " runs past the end of the file");
  return h;
}

std::vector<uint8_t> InflateProject(const void* data, int64_t size) {
  std::vector<uint8_t> out;
  if (size <= 0 || size > INT32_MAX) return out;
  try {
    DecompressBuffer(data, static_cast<int32_t>(size), out);
  } catch (...) {
    out.clear();
  }
  return out;
}

std::vector<uint8_t> DeflateProject(const std::vector<uint8_t>& content) {
  return CompressBuffer(content);
}

}  // namespace tuvo
