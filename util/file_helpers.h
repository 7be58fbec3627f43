// File kinds by extension, picture import, tolerant integer conversion, and
// starting outside programs.
#pragma once

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/colors.h"

namespace tuvo {

// Media kinds: the codes the frame, sound and import records store.
inline constexpr int16_t mkNone = 0;
inline constexpr int16_t mkGIF = 50;
inline constexpr int16_t mkBMP = 51;
inline constexpr int16_t mkJPG = 52;
inline constexpr int16_t mkSWF = 53;
inline constexpr int16_t mkPNG = 54;
inline constexpr int16_t mkMID = 100;
inline constexpr int16_t mkWAV = 101;
inline constexpr int16_t mkMP3 = 102;
inline constexpr int16_t mkMOD = 104;
inline constexpr int16_t mkITZ = 105;
inline constexpr int16_t mkS3M = 106;
inline constexpr int16_t mkXM = 107;
inline constexpr int16_t mkMPP = 108;
inline constexpr int16_t mkGYP = 111;

// The media kind of a file name's extension (letter case ignored; ".JPEG" is 0).
// A '\' counts as a folder separator too.
int16_t GetMediaKind(const std::string& fileName);

// An optional "-" and one or more digits whose value fits in Int32; anything else is 0.
int32_t SafeStrToInt(const std::string& s);

// One imported picture.
struct TImportFrame {
  int16_t Kind = 0;            // 51 for GIF, BMP and PNG frames, 52 for JPEG
  QImage Picture;              // RGB32, or ARGB32 for a PNG or 32-bit BMP with alpha
  bool Transparent = false;    // the picture has a key colour
  TColor TransparentColor = 0;  // the key colour (screen colour)
  int16_t Delay = 10;          // 10 ms units
  int16_t Width = 0;
  int16_t Height = 0;
};
using TImportFrames = std::vector<std::unique_ptr<TImportFrame>>;

// Delay 10, an empty picture, everything else 0.
std::unique_ptr<TImportFrame> NewImportFrame();
void ClearImportFrames(TImportFrames& frames);

// Appends one frame per picture of a GIF (every image, with the disposal
// methods), BMP, JPEG or PNG file. Any failure empties frames, without a message.
// GIF import steps the progress window ("Importing frame " + number).
void ImportPictureFrames(int16_t defaultDelay, const std::string& fileName, TImportFrames& frames);

// A BMP, JPEG (".JPG") or PNG file as a picture; an empty picture for any other
// kind; nullopt when loading fails.
std::optional<QImage> LoadPictureFile(const std::string& fileName);

// The union of one-row rectangles over the runs of pixels whose colour differs
// from transparentColor (alpha ignored). An empty region stands for none.
QRegion CreateRegionFromBitmap(const QImage& bitmap, TColor transparentColor);

// A 32-bit copy of source; with useTransparency every pixel of transparentColor
// becomes 0 (fully transparent) and every other one opaque.
void BitmapToBitmap32(const QImage& source, QImage& target, bool useTransparency,
                      TColor transparentColor);

// Whether the picture keeps 24 bits per pixel.
bool IsTrueColor(const QImage& bitmap);

// 1.0 when the picture fits; else 0.95 to the smallest power that brings both
// rounded sides strictly below the maximum. 0.0 when a maximum is 0 (nothing fits).
double GetShrinkFactor(uint16_t width, uint16_t height, uint16_t maxWidth, uint16_t maxHeight);

// dest := source stretched to its size times GetShrinkFactor (sides rounded half
// to even), 24 bits per pixel.
void MakeThumbnailBitmap(uint16_t maxWidth, uint16_t maxHeight, const QImage& source, QImage& dest);

// The folder chooser, installed by the editor. It gets the title and the start
// folder and gives the chosen folder, or nullopt when cancelled.
using FolderChooser =
    std::function<std::optional<std::string>(const std::string& title, const std::string& start)>;
FolderChooser SetFolderChooser(FolderChooser chooser);
// The chooser titled "Select A Folder:"; defaultFolder when cancelled or none is installed.
std::string BrowseForFolder(const std::string& defaultFolder);

// Starts program with args (no shell reads them) and waits for it to end,
// processing events every 50 ms. A program that cannot start shows the system's
// error text. The exit code, or -1 when it did not start or crashed.
int ExecuteAndWait(const std::string& program, const std::vector<std::string>& args);

// Gives unused heap memory back to the system.
void TrimWorkingSet();
// Blocks of 128 KiB and more (unpacked pictures) come from and go back to the system
// one by one, so a program that unpacks and frees many of them does not keep their
// memory in a fragmented heap.
void ReturnLargeBlocksToTheSystem();

}  // namespace tuvo
