// Operations on frames, pictures and animations that the edit commands and the
// project writers rely on: pictures imported as frames, copy on write of shared
// pictures, flips, resizing, trimming, the image pool kept lean, the frame undo record
// and where a script is used. They work on the model's records alone, so the
// dispatcher and the tests call them without any window.
#pragma once

#if TUVO_DESIGN_TIME

#include <cstdint>
#include <string>
#include <vector>

#include "model/records.h"
#include "util/colors.h"
#include "util/file_helpers.h"
#include "util/rv_bitmap.h"
#include "util/stream.h"

namespace tuvo {

class TKPF;

using TImagePool = std::vector<TRVBitmapPtr>;

// Fit modes of an import: anything else draws only the background.
inline constexpr int32_t fmStretch = 2;
inline constexpr int32_t fmCentre = 3;
inline constexpr int32_t fmTopLeft = 4;
// Background modes: anything else leaves the default (black) fill.
inline constexpr int32_t bgColour = 1;
inline constexpr int32_t bgKeyColour = 3;

// One new frame per import record of kind 51 or 52, each with a picture of its own
// in the pool (the animation's size, the record drawn by the fit mode over the
// background), inserted before position Index (clamped to the frame list). A record
// with delay 0 takes Delay. Returns the number of frames inserted.
int32_t InsertPictureFrames(int32_t Index, int16_t Delay, int32_t FitMode, int32_t BackgroundMode, TColor Colour,
                            TTuvoEvent& Animation, const TImportFrames& ImportFrames, TImagePool& Pool);

// The import records of a picture or AVI file. A file that cannot be read gives none;
// a damaged AVI raises EAviError.
void ReadImportFile(int16_t Delay, const std::string& FileName, TImportFrames& Frames);

// The import of one file into an animation at Index, keeping its size (the edit
// command's form). Returns Index + the number of frames added.
int32_t ImportFileFrames(TKPF& Project, TTuvoEvent& Animation, int32_t Index, int16_t Delay,
                         const std::string& FileName, int32_t FitMode, int32_t BackgroundMode, TColor Colour);

// The frame's picture made its own before a change: a picture other frames share is
// copied into a new pool picture (RefCount 1) and the old one's RefCount falls.
TRVBitmap& UnsharePicture(TTuvoFrame& Frame, TImagePool& Pool);

// Flips one frame's picture (copy on write); false when the frame has no picture.
bool FlipFrame(TTuvoFrame& Frame, TImagePool& Pool, bool Horizontal);
// Every frame of the animation; false when it has none.
bool FlipAnimation(TTuvoEvent& Animation, TImagePool& Pool, bool Horizontal);

// Frame resize: mode 0 resamples to Width x Height with Filter, mode 1 keeps the part
// inside Rect. False (nothing changed) when the size is the picture's, the frame is
// not a picture frame, or the mode is another one.
bool ResizeFrame(TTuvoFrame& Frame, TImagePool& Pool, int32_t Width, int32_t Height, int32_t Mode, int32_t Filter,
                 const TRVRect& Rect);

// Crops every frame to the union of their opaque areas (alpha above 8, or the opaque
// runs of a key-coloured frame; any other frame covers the whole animation). Every
// frame gets a picture of its own. False, with nothing changed, when the union is
// the whole animation or empty (no frame has an opaque pixel).
bool TrimAnimation(TTuvoEvent& Animation, TImagePool& Pool);

// Frees every pool picture that no frame of any animation refers to.
void RemoveUnusedImages(TKPF& Project);
// Lowers the picture's RefCount (at 0 the reference is dropped), then RemoveUnusedImages.
void ReleaseImage(TKPF& Project, TRVBitmapPtr& Picture);
// Frames share one pool picture where pictures are equal pixel for pixel (the first
// in pool order stays); pictures left without frames are freed. Pictures are hashed
// once, so the work grows with the pixels, not with the pairs.
void MergeDuplicateImages(TKPF& Project);
// Lowers each frame's picture RefCount, disposes the animation's frames and empties
// its list. An index outside the list does nothing.
void FreeAnimationFrames(TKPF& Project, int32_t Index);

// The frame undo record: Int16 Kind, X, Y, byte Transparent, Int32 TransparentColor,
// Int16 Delay, ZString URL, Int32 ScriptId, the picture record, Int32 sound count and
// per sound Int16 Kind, ZString FileName, Int32 Index, byte Mode.
void WriteFrameUndo(TTuvoFrame& Frame, TStream& Stream);

// Where a script is used, one entry per line (frames, animation events, calls from
// other scripts); empty when nowhere.
std::string DescribeScriptUse(const TKPF& Project, int32_t ScriptId);

}  // namespace tuvo

#endif
