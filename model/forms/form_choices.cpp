/*
 * Turns the answers of the designer's choosers into changes of a form's page, movie or background
 * picture. Page and movie choices are first checked for completeness, then either read from a file
 * or stored as an address, with Mode telling which. The picture chooser instead keeps a working
 * copy: Open, Load or Clear fills it, Pick changes its key colour, and the form's picture is
 * altered only by ApplyTo. The preview is derived from the kind and bytes, so Decode has to follow
 * every change of these.
 */
#if TUVO_DESIGN_TIME

#include "model/forms/form_choices.h"

#include <sys/stat.h>

#include "util/file_helpers.h"
#include "util/stream.h"

namespace tuvo {

namespace {

constexpr int16_t kPicturePng = 54;

// Follows symbolic links; a folder or a path that cannot be examined counts as no file.
bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<uint8_t> ReadFileBytes(const std::string& fileName) {
  TMemoryStream s;
  s.LoadFromFile(fileName);
  return s.TakeBytes();
}

// Other kinds get no preview, yet their bytes are still kept and applied.
bool Shows(int16_t kind) { return kind == kPictureGif || kind == kPictureBmp || kind == kPictureJpeg || kind == kPicturePng; }

// Reverses the channel order and drops alpha: red 0x12, green 0x34, blue 0x56 gives 0x563412.
TColor ColourOf(QRgb p) { return static_cast<TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16)); }

}  // namespace

// An address choice is complete even when the URL is empty.
bool IsCompleteChoice(const TSourceChoice& c) { return !c.FromFile || !c.FileName.empty(); }

bool ApplyHTMLChoice(TMyHTMLFile& page, const TSourceChoice& c) {
  if (!IsCompleteChoice(c)) return false;
  if (c.FromFile) {
    if (IsFile(c.FileName)) {
      // Read into a local first, so a failed read throws with the page untouched.
      TStrings lines = ReadTextLines(c.FileName);
      page.Lines = std::move(lines);
      page.Mode = 1;
    }
    page.FileName = c.FileName;
  } else {
    page.URL = c.URL;
    page.Mode = 2;
  }
  page.ClearResources();
  return true;
}

bool ApplyFlashChoice(TMyFlashFile& movie, const TSourceChoice& c) {
  if (!IsCompleteChoice(c)) return false;
  if (c.FromFile) {
    std::vector<uint8_t> bytes = ReadFileBytes(c.FileName);
    movie.FileName = c.FileName;
    movie.Movie = std::move(bytes);
    movie.Mode = 1;
  } else {
    movie.URL = c.URL;
    movie.Mode = 2;
  }
  return true;
}

// Empty lines inside the text are kept, but a final line break adds none: "a", CR LF, LF, "b", LF
// gives "a", "" and "b".
TStrings ReadTextLines(const std::string& fileName) {
  const std::vector<uint8_t> bytes = ReadFileBytes(fileName);
  TStrings lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      // Skips the LF of a CR LF pair, which would otherwise end a second, empty line.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

QImage DecodeFormPicture(const std::vector<uint8_t>& data) {
  QImage image;
  if (!data.empty()) image.loadFromData(data.data(), static_cast<int>(data.size()));
  return image;
}

void TPictureChoice::Open(const TMyFormBackground& picture) {
  FileName.clear();
  PictureKind = picture.Kind;
  PictureStream = picture.Data;
  KeyColour = picture.TransparentColor;
  Decode();
}

void TPictureChoice::Load(const std::string& fileName) {
  // Comes first because it may throw; the previous choice then stays whole.
  std::vector<uint8_t> bytes = ReadFileBytes(fileName);
  FileName = fileName;
  PictureKind = GetMediaKind(fileName);
  PictureStream = std::move(bytes);
  Decode();
  // Needs the new preview, so it must follow Decode.
  KeyColour = preview_.isNull() ? 0xFFFFFF : ColourOf(preview_.pixel(0, 0));
}

void TPictureChoice::Clear() {
  FileName.clear();
  PictureKind = 0;
  PictureStream.clear();
  Decode();
  KeyColour = 0xFFFFFF;
}

bool TPictureChoice::Pick(int x, int y) {
  // Without a preview width and height are 0, so every point is refused.
  if (x < 0 || y < 0 || x >= preview_.width() || y >= preview_.height()) return false;
  KeyColour = ColourOf(preview_.pixel(x, y));
  return true;
}

void TPictureChoice::ApplyTo(TMyFormBackground& picture) const {
  if (PictureKind != 0) {
    picture.Data = PictureStream;
    picture.Kind = static_cast<uint8_t>(PictureKind & 0xFF);
    picture.TransparentColor = KeyColour;
  } else {
    // The picture's TransparentColor is left as it was.
    picture.Data.clear();
    picture.Kind = 0;
  }
}

std::string TPictureChoice::SizeText() const {
  return std::to_string(preview_.width()) + "x" + std::to_string(preview_.height());
}

void TPictureChoice::Decode() {
  preview_ = Shows(PictureKind) ? DecodeFormPicture(PictureStream) : QImage();
  if (!preview_.isNull()) preview_ = preview_.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace tuvo

#endif  // TUVO_DESIGN_TIME
