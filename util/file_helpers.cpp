/*
 * Independent helpers for files, pictures, folders, child processes and heap memory. Trouble comes
 * back as a plain value, such as 0, an empty picture, the default folder or -1, so callers test
 * results. The picture functions convert their input to a known pixel layout before they touch
 * pixels, and the thumbnail maker takes its scale from the shrink search. The installed folder
 * chooser is the one piece of shared state, and a mutex guards it.
 */
#include "util/file_helpers.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include "util/report.h"

namespace tuvo {

int16_t GetMediaKind(const std::string& fileName) {
  size_t sep = fileName.find_last_of("/\\");
  size_t dot = fileName.rfind('.');
  // A dot before the last separator belongs to a folder name: "a.b/c" has no extension.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return mkNone;
  std::string ext = fileName.substr(dot);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  static const std::pair<const char*, int16_t> kinds[] = {
      {".GIF", mkGIF}, {".BMP", mkBMP}, {".JPG", mkJPG}, {".SWF", mkSWF}, {".PNG", mkPNG},
      {".MID", mkMID}, {".WAV", mkWAV}, {".MP3", mkMP3}, {".MOD", mkMOD}, {".ITZ", mkITZ},
      {".S3M", mkS3M}, {".XM", mkXM},   {".MPP", mkMPP}, {".GYP", mkGYP}};
  for (const auto& [e, kind] : kinds)
    if (ext == e) return kind;
  return mkNone;
}

int32_t SafeStrToInt(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  // Covers both an empty string and a lone "-".
  if (i >= s.size()) return 0;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
    // The limit is 2147483648, one above INT32_MAX, so the digits of "-2147483648" get through to
    // the negation. Testing after each digit also keeps v from overflowing on long input.
    if (v > int64_t{INT32_MAX} + 1) return 0;
  }
  if (negative) v = -v;
  // Turns away a positive 2147483648, which the loop lets pass.
  if (v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<int32_t>(v);
}


QRegion CreateRegionFromBitmap(const QImage& bitmap, TColor transparentColor) {
  if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0) return {};
  const QImage copy = bitmap.convertToFormat(QImage::Format_RGB32);
  // The mask drops the top byte on both sides of the comparison, so only red, green and blue
  // count.
  const QRgb key = ColorToPixel(transparentColor) & 0xffffff;
  std::vector<QRect> rects;
  for (int y = 0; y < copy.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(copy.constScanLine(y));
    int x = 0;
    while (x < copy.width()) {
      while (x < copy.width() && (line[x] & 0xffffff) == key) ++x;
      // With key colour K, the row K K A A K gives start 2 and x 4, so a rectangle 2 wide at
      // column 2. Key pixels at the end of a row leave x equal to start, and nothing is added.
      const int start = x;
      while (x < copy.width() && (line[x] & 0xffffff) != key) ++x;
      if (x > start) rects.emplace_back(start, y, x - start, 1);
    }
  }
  QRegion region;
  // setRects needs rectangles sorted by row, then column, that neither overlap nor touch sideways.
  // The scan order and the key pixel between two runs provide that.
  if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
  return region;
}

void BitmapToBitmap32(const QImage& source, QImage& target, bool useTransparency,
                      TColor transparentColor) {
  // The RGB32 step discards the source's own alpha, so each pixel starts out opaque even without
  // useTransparency.
  target = source.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
  if (!useTransparency) return;
  const QRgb key = ColorToPixel(transparentColor) & 0xffffff;
  for (int y = 0; y < target.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(target.scanLine(y));
    for (int x = 0; x < target.width(); ++x)
      line[x] = (line[x] & 0xffffff) == key ? 0 : (line[x] | 0xff000000u);
  }
}

bool IsTrueColor(const QImage& bitmap) {
  switch (bitmap.format()) {
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
      return true;
    default:
      return false;
  }
}

double GetShrinkFactor(uint16_t width, uint16_t height, uint16_t maxWidth, uint16_t maxHeight) {
  if (maxWidth >= width && maxHeight >= height) return 1.0;
  // No size is strictly below 0: the search would never end.
  if (maxWidth == 0 || maxHeight == 0) return 0.0;
  // The fit test above accepts equality, the search does not. For 101x50 in 100x100 the first step
  // gives 95.95, rounded to 96, and 47.5, rounded to 48, so the factor is 0.95.
  double factor = 1.0;
  // Rounding to nearest, halves to even (the default floating-point mode).
  while (!(std::nearbyint(width * factor) < maxWidth && std::nearbyint(height * factor) < maxHeight))
    factor *= 0.95;
  return factor;
}

void MakeThumbnailBitmap(uint16_t maxWidth, uint16_t maxHeight, const QImage& source, QImage& dest) {
  // Clamped before the cast, since a width of 70000 would otherwise wrap to 4464.
  const auto w = static_cast<uint16_t>(std::min(source.width(), 65535));
  const auto h = static_cast<uint16_t>(std::min(source.height(), 65535));
  const double f = GetShrinkFactor(w, h, maxWidth, maxHeight);
  const int dw = static_cast<int>(std::nearbyint(w * f));
  const int dh = static_cast<int>(std::nearbyint(h * f));
  // A side can round to 0 although the maximum is not 0: 1000x1 in 100x100 shrinks to 99x0 and
  // gives an empty picture.
  if (dw <= 0 || dh <= 0 || source.isNull()) {
    dest = QImage();
    return;
  }
  dest = source.scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::FastTransformation)
             .convertToFormat(QImage::Format_RGB888);
}

namespace {
std::mutex g_chooserMutex;
// Built on first use, so a chooser can be installed during static initialization. Call it only
// with g_chooserMutex held.
FolderChooser& Chooser() {
  static FolderChooser chooser;
  return chooser;
}
}  // namespace

FolderChooser SetFolderChooser(FolderChooser chooser) {
  std::lock_guard lock(g_chooserMutex);
  // The previous chooser is handed back, so a caller can restore it later.
  return std::exchange(Chooser(), std::move(chooser));
}

std::string BrowseForFolder(const std::string& defaultFolder) {
  FolderChooser chooser;
  {
    // Only the copy is made under the lock. A chooser may run for long or call SetFolderChooser
    // itself, which would deadlock if the mutex were still held.
    std::lock_guard lock(g_chooserMutex);
    chooser = Chooser();
  }
  if (!chooser) return defaultFolder;
  std::optional<std::string> chosen = chooser("Select A Folder:", defaultFolder);
  return chosen ? *chosen : defaultFolder;
}

int ExecuteAndWait(const std::string& program, const std::vector<std::string>& args) {
  QProcess process;
  process.setProgram(QString::fromLocal8Bit(program.data(), static_cast<qsizetype>(program.size())));
  QStringList list;
  for (const auto& a : args) list << QString::fromLocal8Bit(a.data(), static_cast<qsizetype>(a.size()));
  process.setArguments(list);
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  process.start();
  if (!process.waitForStarted(-1)) {
    ReportMessage(process.errorString().toStdString());
    return -1;
  }
  // The program may end while processEvents runs. waitForFinished then returns false for a process
  // that is already over, so the state test is what ends the loop.
  while (!process.waitForFinished(50)) {
    if (process.state() == QProcess::NotRunning) break;
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  }
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_purge_allocator();
#endif

// Setting the threshold by hand also stops glibc from raising it by itself after large blocks are
// freed.
void ReturnLargeBlocksToTheSystem() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

void TrimWorkingSet() {
  malloc_trim(0);
#if defined(__SANITIZE_ADDRESS__)
  // The checked build keeps freed blocks in its own allocator, out of malloc_trim's reach.
  __sanitizer_purge_allocator();
#endif
}

}  // namespace tuvo
