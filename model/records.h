// The plain records of a character project: animations (events), frames, sounds,
// pop-up menu items and playlists, with the constructor and dispose routines that
// give them their defaults, and the compact count the project file uses.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/script.h"
#include "model/variant.h"
#include "util/stream.h"
#include "util/stream_io.h"

namespace tuvo {

// The picture class of every frame (util/rv_bitmap.h). Frames share pool pictures;
// the pool and the frames hold them through shared pointers, and the picture's own
// RefCount counts the frames that use it.
class TRVBitmap;
using TRVBitmapPtr = std::shared_ptr<TRVBitmap>;

// ---- compact count -------------------------------------------------------------
// 254 or less: one byte; larger (and negative) values: the byte 255, then the Int32.
void WriteCompactInt(int32_t value, TStream& stream);
int32_t ReadCompactInt(TStream& stream);
// A count read with ReadCompactInt that must be a plausible number of records,
// each at least minRecordSize bytes, in what is left of the stream; raises
// EReadError otherwise, so no reader allocates from a forged count.
int32_t ReadCompactCount(TStream& stream, int32_t minRecordSize);
// The same check for a count read as a plain Int32.
int32_t ReadCheckedCount(TStream& stream, int32_t minRecordSize);
// Raises EReadError when count is negative or count * minRecordSize bytes are
// not left in the stream.
void CheckCount(TStream& stream, int64_t count, int32_t minRecordSize);

// A ZString that must end in its 0 byte inside the stream; raises EReadError when
// the data stops first (a cut record must not pass for a shorter text).
std::string ReadZString(TStream& stream);

// ---- animation events ------------------------------------------------------------
constexpr int kEventScriptCount = 15;
// Slots of an animation's EventScripts, in stored order.
enum TAnimationEventSlot : int {
  aeAnimationStart = 0,
  aeAnimationEnd,
  aeDrawFrame,
  aeLeftClick,
  aeOffScreen,
  aeLoop,
  aeHitTaskBar,
  aeHitTopScreen,
  aeHitRightScreen,
  aeHitBottomScreen,
  aeHitLeftScreen,
  aeMove,
  aeBeginDrag,
  aeEndDrag,
  aeDoubleClick,
  // The player's names of the same slots, after what runs them.
  aeStarted = aeAnimationStart,
  aeFinished = aeAnimationEnd,
  aeFrameDrawn = aeDrawFrame,
  aeMouseDown = aeLeftClick,
  aePassEnded = aeLoop,
  aeBelowWorkArea = aeHitTaskBar,
  aeTopEdge = aeHitTopScreen,
  aeRightEdge = aeHitRightScreen,
  aeBottomEdge = aeHitBottomScreen,
  aeLeftEdge = aeHitLeftScreen,
  aeMoved = aeMove,
  aeDragStart = aeBeginDrag,
  aeDragEnd = aeEndDrag,
};
extern const std::array<const char*, kEventScriptCount> kAnimationEventNames;

// ---- frame kinds, sound play modes, movement ---------------------------------------
constexpr int16_t fkPicture = 51;
constexpr int16_t fkURL = 200;

// Play modes of a frame's sound reference.
constexpr uint8_t smOnce = 1;         // once, on the first showing after a start
constexpr uint8_t smEveryPass = 2;    // on every showing
constexpr uint8_t smLoop = 3;         // looping, first showing
constexpr uint8_t smLoopSecond = 4;   // looping on the second channel, first showing

// Movement kinds of an animation.
constexpr uint8_t mtNone = 0;
constexpr uint8_t mtLeft = 1;
constexpr uint8_t mtRight = 2;
constexpr uint8_t mtDown = 3;
constexpr uint8_t mtUp = 4;
constexpr uint8_t mtFree = 5;
constexpr uint8_t mtFollowMouse = 6;
constexpr uint8_t mtFollowWindow = 7;

// One entry of an animation's movement parameter data: a type byte (1 integer,
// 2 animation id, 0 = "Repeat Animation") and, for types 1 and 2, an Int32.
// Other types are the type byte alone. There is no count.
struct TMovementParam {
  uint8_t Type = 1;
  int32_t Value = 0;
  bool operator==(const TMovementParam&) const = default;
};
constexpr uint8_t mpInteger = 1;
constexpr uint8_t mpAnimation = 2;
std::vector<uint8_t> WriteMovementParams(const std::vector<TMovementParam>& params);
// Raises EReadError when a value runs past the end of the data.
std::vector<TMovementParam> ReadMovementParams(const std::vector<uint8_t>& data);

// ---- records -----------------------------------------------------------------------
struct TTuvoSound {
  std::string FileName;
  std::vector<uint8_t> Data;  // the file's bytes (project sounds only)
  int32_t Size = 0;           // byte count of Data
  int16_t Kind = 101;         // media kind
  uint8_t Mode = smOnce;      // play mode of a frame reference
  int32_t Index = -1;         // referenced sound, -1 = unresolved
  int32_t PlayCount = 0;
  std::string TempFile;
#if !TUVO_DESIGN_TIME
  // The player keeps a project sound's Size bytes in the engine's media block (Data
  // stays empty); they live as long as the block.
  const uint8_t* MediaData = nullptr;
#endif
};
using TTuvoSoundList = std::vector<std::unique_ptr<TTuvoSound>>;

#if !TUVO_DESIGN_TIME
// One of the player's three picture slots of a frame: 0 the pool picture, 1 the same
// picture mirrored left-right, 2 mirrored top-bottom (made at load only when the
// animation's scripts may mirror it).
struct TFrameSlot {
  TRVBitmapPtr Picture;  // null when the slot is not used
  TMemoryStream Mask;    // the slot's opaque run list; empty = none or dropped
  int32_t FirstX = 0;    // first pixel that differs from the key colour, or 0,0
  int32_t FirstY = 0;
  uint8_t SameMask = 0;  // 1 = the mask equals the nearest earlier one and was dropped
  std::vector<uint8_t> RegionData;  // region rectangles cached by the character window
};
constexpr int kFrameSlotCount = 3;
#endif

struct TTuvoFrame {
  int16_t Kind = fkPicture;
  int16_t X = 0;
  int16_t Y = 0;
  uint8_t Transparent = 0;
  int32_t TransparentColor = 0;  // 0x00BBGGRR; -1 when transparency was removed
  TTuvoSoundList Sounds;
  int16_t Delay = 15;  // 10 ms units
  std::string URL;
  int32_t ScriptId = -1;
  TKPFExeActionList OldActions;
  TRVBitmapPtr Picture;  // shared pool picture
  TMemoryStream Mask;    // opaque run list, when masks were asked for
#if !TUVO_DESIGN_TIME
  // In the player Slots[0].Picture is Picture, and Slots[0].Mask holds the frame's mask.
  std::array<TFrameSlot, kFrameSlotCount> Slots;
#endif
};
using TTuvoFrameList = std::vector<std::unique_ptr<TTuvoFrame>>;

struct TTuvoEvent {
  int32_t Id = -1;
  std::string Name;
  int16_t Height = 0;
  int16_t Width = 0;
  int16_t LegacySize1 = 80;
  int16_t LegacySize2 = 80;
  TTuvoFrameList Frames;
  uint16_t Group = 0;
  uint8_t LegacyFlag = 0;
  std::string LegacyText;
  int16_t LoopCount = 2;  // 0 = until stopped
  int32_t OldPositionType = 0;
  int32_t OldPositionSize = 0;
  std::vector<uint8_t> OldPositionData;
  TKPFExeActionList OldActions;  // 11 empty lines in a new record
  std::array<int32_t, kEventScriptCount> EventScripts;
  uint8_t Alpha = 255;
  std::string StartX = "<%RANDOM_SCREEN_WIDTH%>";
  std::string StartY = "<%RANDOM_SCREEN_HEIGHT%>";
  uint8_t MovementType = mtNone;
  int32_t MovementSize = 0;
  std::vector<uint8_t> MovementData;
  std::vector<TVariant> MovementParams;  // parsed by the player's loader
  uint8_t Cursor = 0;                    // 1-based custom cursor, 0 = none
  TMemoryStream Cache;                   // serialised section body of the cached writer
  int32_t FrameIndex = 0;                // selected frame in the editor
#if !TUVO_DESIGN_TIME
  uint8_t MirrorSlot = 0;  // picture slot the player shows: 0 as loaded, 1 left-right, 2 top-bottom
#endif

  TTuvoEvent() { EventScripts.fill(-1); }
};
using TTuvoEventList = std::vector<std::unique_ptr<TTuvoEvent>>;

// Flags of a menu item.
constexpr int32_t mfVisible = 1;
constexpr int32_t mfEnabled = 2;
constexpr int32_t mfTransparent = 4;

struct TTuvoMenu {
  std::string Name;    // caption and identity; "-" is a separator
  std::string Parent;  // Name of the item above, empty = top level
  TMemoryStream Picture;
  TKPFExeActionList OldActions;
  int32_t Flags = mfVisible | mfEnabled;
  int32_t TransparentColor = 0;
  int32_t ScriptId = -1;
  int32_t Tag = 0;  // a free value scripts keep with the item (not stored)
};
using TTuvoMenuList = std::vector<std::unique_ptr<TTuvoMenu>>;

struct TPlayList {
  std::string Name;
  std::string Description;
  uint8_t PlayRandom = 0;
  int16_t Reserved = 0;
  TStrings Entries;
};
using TPlayListList = std::vector<std::unique_ptr<TPlayList>>;

// ---- routines ------------------------------------------------------------------------
std::unique_ptr<TTuvoEvent> NewTuvoEvent();
std::unique_ptr<TTuvoFrame> NewTuvoFrame();
std::unique_ptr<TTuvoSound> NewTuvoSound();
std::unique_ptr<TTuvoMenu> NewTuvoMenu();
std::unique_ptr<TPlayList> NewPlayList();
// One playlist of the project file's playlist section: name, description, random
// flag, reserved word, entries and a reserved integer (the smallest is 13 bytes).
constexpr int32_t kMinPlayListRecord = 2 + 1 + 2 + 4 + 4;
std::unique_ptr<TPlayList> ReadPlayList(TStream& stream);
// The frame's picture stays in the pool; callers lower its RefCount first.
void DisposeTuvoFrame(std::unique_ptr<TTuvoFrame>& frame);
void DisposeTuvoEvent(std::unique_ptr<TTuvoEvent>& event);
// Kind, X, Y, Transparent, TransparentColor, Delay, URL and ScriptId.
void CopyFrameProperties(const TTuvoFrame& source, TTuvoFrame& dest);
// A new copy of the picture that stands for a URL frame (the program's "URL" bitmap).
TRVBitmapPtr NewURLPicture();
// Dest gives up its picture (its RefCount drops) and shares source's (raised).
void AssignFrame(const TTuvoFrame& source, TTuvoFrame& dest);

}  // namespace tuvo
