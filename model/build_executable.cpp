// Joining a player stub and a build payload into a stand-alone program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "model/build_payload.h"
#include "model/target_settings.h"
#include "util/rv_bitmap.h"
#include "util/stream_io.h"

namespace tuvo {

#if TUVO_DESIGN_TIME

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TIconPicture IconPictureFrom(TRVBitmap& picture) {
  TRVBitmap part;
  picture.CopyRect(TRVRect{0, 0, kIconSide, kIconSide}, part);
  TIconPicture icon;
  icon.Transparent = part.Transparent;
  icon.TransparentColor = part.TransparentColor;
  if (part.Width == kIconSide && part.Height == kIconSide)
    for (int y = 0; y < kIconSide; ++y)
      for (int x = 0; x < kIconSide; ++x) icon.At(x, y) = part.GetPixel(x, y);
  return icon;
}

bool TKPFPlugins::PatchIcon(TMemoryStream& image, TRVBitmap& icon, int64_t searchLength) {
  try {
    return PatchIcon(image, IconPictureFrom(icon), searchLength);
  } catch (const std::exception&) {
    return false;
  }
}

bool TKPFPlugins::BuildExecutable(TMemoryStream& payload, const std::string& fileName, TRVBitmap* icon) const {
  if (!icon) return JoinAndSave(payload, fileName, nullptr);
  TIconPicture picture;
  try {
    picture = IconPictureFrom(*icon);
  } catch (const std::exception&) {
    return false;
  }
  return JoinAndSave(payload, fileName, &picture);
}

bool TKPFPlugins::BuildExecutable(TMemoryStream& payload, const std::string& fileName,
                                  const TIconPicture& icon) const {
  return JoinAndSave(payload, fileName, &icon);
}

bool TKPFPlugins::JoinAndSave(TMemoryStream& payload, const std::string& fileName,
                              const TIconPicture* icon) const {
  // The payload must end in the trailer its writer leaves: 255, the offset, 130.
  const int64_t payloadSize = payload.Size();
  if (payloadSize < 12) return false;
  auto int32At = [&](int64_t at) {
    const uint8_t* t = payload.Memory() + at;
    return static_cast<int32_t>(t[0] | t[1] << 8 | t[2] << 16 | static_cast<uint32_t>(t[3]) << 24);
  };
  if (int32At(payloadSize - 4) != kBuildMark || int32At(payloadSize - 12) != kBuildRecordEnd) return false;

  // Only the stub is held a second time: the payload goes from the caller's
  // stream straight to the file.
  TMemoryStream stub;
  const int64_t stubLength = ExtractStub(stub, Features);
  if (stubLength <= 0 || stubLength > INT32_MAX) return false;
  if (icon) PatchIcon(stub, *icon, stubLength);

  TMemoryStream offset;
  WriteInteger(static_cast<int32_t>(stubLength), offset);

  // A temporary name beside the target, renamed over it at the end: a failed build
  // never leaves a half-written program at the target path.
  namespace fs = std::filesystem;
  const fs::path target(fileName);
  std::string pattern = (target.parent_path().empty() ? fs::path(".") : target.parent_path()) /
                        ("." + target.filename().string() + ".XXXXXX");
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  bool ok = WriteAll(fd, stub.Memory(), static_cast<size_t>(stubLength)) &&
            WriteAll(fd, payload.Memory(), static_cast<size_t>(payloadSize - 8)) &&
            WriteAll(fd, offset.Memory(), 4) &&
            WriteAll(fd, payload.Memory() + payloadSize - 4, 4);
  if (ok) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ok = ::fchmod(fd, 0777 & ~mask) == 0;
  }
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(pattern.c_str(), fileName.c_str()) == 0;
  if (!ok) ::unlink(pattern.c_str());
  return ok;
}

#endif  // TUVO_DESIGN_TIME

}  // namespace tuvo
