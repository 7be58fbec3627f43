// A frame on the clipboard between editors: its properties and a picture of its own.
// Layout: "TUVOFRM1", Int16 Kind, Int16 X, Int16 Y, Int8 Transparent, Int32
// TransparentColor, Int16 Delay, Int32 ScriptId, Int32 URL length + URL bytes, then
// the picture record (Int32 width, Int32 height, Int8 format, ...).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/records.h"

namespace tuvo {

inline constexpr char kFrameClipMime[] = "application/x-screentuvo-frame";

std::vector<uint8_t> WriteFrameClip(const TTuvoFrame& frame);
// A damaged or foreign record gives null. The frame's picture is its own (RefCount 1,
// not in any pool); sound references are not carried.
std::unique_ptr<TTuvoFrame> ReadFrameClip(const std::vector<uint8_t>& bytes);

// The properties (CopyFrameProperties) and a copy of the picture, RefCount 1; with
// sounds the sound references are copied as well.
std::unique_ptr<TTuvoFrame> CopyFrameWithPicture(const TTuvoFrame& frame, bool sounds);

}  // namespace tuvo
