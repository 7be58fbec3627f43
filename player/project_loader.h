// The player's reader of a project stream: only "KPF2"; pictures and sounds stay in one
// memory block and are read in place, window-shape masks and mirrored pictures are made
// once, and every script line is decoded once, so that playback does no parsing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "model/kpf.h"
#include "player/memory_file.h"
#include "util/rv_bitmap.h"
#include "util/stream.h"

namespace tuvo {

// Decodes one script line's parameters for the player (the script runner's decoding
// unless replaced).
using TUnpackLine = std::function<void(TKPF& project, TKPFExeAction& line)>;
TUnpackLine& PlayerUnpackLine();

// Reads the compressed project in stream into project, whose lists the caller has
// emptied. media receives the block that the pictures and sounds point into; it stays
// even after an error, because what was read so far stays. Any error is shown in an
// error box and ends the load; a stream that does not inflate or is not "KPF2" gives
// an empty project (with its system variables) and no message. The result tells
// which of these it was, so a project named on the command line can be refused.
enum class TProjectLoadOutcome : uint8_t { Loaded, NotAProject, Damaged };
TProjectLoadOutcome LoadPlayerProject(TKPF& project, TStream& stream, std::unique_ptr<TRVMemoryFile>& media);

// The slot's picture takes the frame's key colour; a transparent frame gets its opaque
// run list and first opaque pixel. A mask equal to the nearest earlier frame's mask of
// the same slot is dropped and the slot's SameMask set (the window keeps its shape).
void PrepareFrameMask(TTuvoEvent& animation, TTuvoFrame& frame, int slot, int frameIndex);
// A frame that came with its mask: only the key colour and the first opaque pixel.
void BuildFrameMask(TTuvoEvent& animation, TTuvoFrame& frame, int slot);
// Draws source onto target with source's top-left corner at (x, y), as a drawing action
// does: target keeps its size, pixels outside it are cut off, source's key colour stays
// see-through when source is transparent. A target with a key colour in use is flattened
// to opaque pixels and keeps that key colour.
void DrawPicture(TRVBitmap& target, int32_t x, int32_t y, TRVBitmap& source);
// Copies count bytes in blocks of at most 65535 bytes.
void CopyStreamBlock(TStream& source, TStream& dest, int64_t count);

}  // namespace tuvo
