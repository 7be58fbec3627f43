/*
 * Inflates a compressed project into one memory block, reads its sections into the project and
 * then ties together what the sections say about each other. Sections only note the pool pictures
 * their frames want; once all are in, frames get their pictures, the pictures are decoded and
 * mirrored, and only then are masks worked out from the pixels. Sounds point straight into the
 * block, so the media file must live as long as they do. An error ends the load but keeps what was
 * read, and the outcome tells the caller. The player's own loads stop and empty the engine before
 * they hand a stream to this path.
 */
#include "player/project_loader.h"

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/cursors.h"
#include "model/packed_payload.h"
#include "model/project_container.h"
#include "model/script_tokens.h"
#include "player/kpf_player.h"
#include "player/script_runner.h"
#include "util/colors.h"
#include "util/compression.h"
#include "util/file_helpers.h"
#include "util/report.h"
#include "util/rv_bitmap.h"
#include "util/stream_io.h"
#include "util/temporary_file.h"

namespace tuvo {
namespace {

// Actions whose scripts may show a frame mirrored.
constexpr int32_t kMirrorLeftRightAction = 12;
// The action numbers run opposite to the slots: action 12 fills slot 1 and action 11 fills slot 2.
constexpr int32_t kMirrorTopBottomAction = 11;

// How a pool picture was made: read from the project, or a mirror of another one.
struct TPoolOrigin {
  // For a mirror this is also the number of the frame slot it was made for.
  int kind = 0;  // 0 read, 1 mirrored left-right, 2 mirrored top-bottom
  // Pool index of the picture to mirror; stays -1 for one read from the project.
  int source = -1;
  // An entry stays -1 until a frame first needs that mirror.
  int mirror[3] = {-1, -1, -1};  // pool indexes of this picture's mirrors by slot
};

// Changes ASCII letters only and does not depend on the locale; other bytes pass through as they
// are.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Movement parameter data walked the player's way: type 1 or 2 is followed by an Int32
// entry (5 bytes); any other type byte gives an empty entry (1 byte).
std::vector<TVariant> ParseMovementParams(const std::vector<uint8_t>& data) {
  // The bytes 01 05 00 00 00 07 give two entries: the number 5, then an empty one for the 07.
  std::vector<TVariant> params;
  size_t i = 0;
  while (i < data.size()) {
    const uint8_t type = data[i];
    if ((type == 1 || type == 2) && data.size() - i >= 5) {
      // The value is stored low byte first. The top byte is made unsigned before the shift, since
      // 0x80 shifted by 24 does not fit a signed int.
      const uint32_t v = data[i + 1] | (data[i + 2] << 8) | (data[i + 3] << 16) | (uint32_t(data[i + 4]) << 24);
      params.emplace_back(static_cast<int32_t>(v));
      i += 5;
    } else if (type == 1 || type == 2) {
      break;  // a value cut short
    } else {
      params.emplace_back();
      ++i;
    }
  }
  return params;
}

// Working data of a single load. It owns neither the block behind base nor the animations in
// poolRefs, so it must not outlive them.
struct TLoadState {
  explicit TLoadState(TKPF& p) : project(p) {}
  TKPF& project;
  // Start of the inflated content; section offsets count from here.
  const uint8_t* base = nullptr;
  // The image pool's records: where they start and end inside the block.
  int64_t poolStart = -1;
  int64_t poolEnd = -1;
  // Runs parallel to the project's ImagePool: entry i describes picture i, so both must grow
  // together.
  std::vector<TPoolOrigin> origins;
  // For each animation, the pool index wanted by frame i stands at position i.
  std::vector<std::pair<TTuvoEvent*, std::vector<int32_t>>> poolRefs;
  std::string firstError;

  // Notes a fault without stopping the load. Only the first text is kept, and LoadPlayerProject
  // raises it after the remaining steps are done.
  void Fail(const std::string& what) {
    if (firstError.empty()) firstError = what;
  }
};

// Reads one section's body; s covers that body alone, so positions in it count from h.BodyStart.
// Most sections stand by themselves, but menu images and extras fill menus that must have been
// read before them.
void ReadSection(TLoadState& st, const TSectionHeader& h, TStream& s) {
  TKPF& p = st.project;
  switch (h.Tag) {
    case psSounds: {
      const int32_t n = ReadCheckedCount(s, 2 + 1 + 4);
      for (int32_t i = 0; i < n; ++i) {
        auto sound = NewTuvoSound();
        sound->Kind = static_cast<int16_t>(ReadWord(s));
        sound->FileName = PlainFileName(ReadString(s));
        const int32_t size = ReadInteger(s);
        // Checked before the pointer is formed, so a sound's data cannot reach past its section.
        if (size < 0 || size > s.Remaining()) throw EReadError();
        sound->Size = size;
        // No copy is made. With a body that starts at 100 and a position of 20 the data lies at
        // base + 120; the seek then steps over it to the next record.
        sound->MediaData = st.base + h.BodyStart + s.Position();
        s.Seek(size, SeekOrigin::Current);
        p.Sounds.push_back(std::move(sound));
      }
      break;
    }
    case psOptions: {
      p.Options.Clear();
      const int32_t n = ReadCheckedCount(s, 1);
      p.Options.SetSize(n);
      s.ReadBuffer(p.Options.Memory(), n);
      p.Options.SetPosition(0);
      break;
    }
    case psMenus: {
      const int32_t n = ReadCheckedCount(s, 1 + 4);
      for (int32_t i = 0; i < n; ++i) {
        auto menu = NewTuvoMenu();
        menu->Name = ReadString(s);
        ReadActionList(menu->OldActions, s);
        // A menu that carries its own action list gets a script made from it, so a click has just
        // one way to run: by ScriptId.
        if (!menu->OldActions.empty()) {
          auto script = std::make_unique<TTuvoScript>();
          script->Id = p.NextScriptId;
          script->Name = "Script-" + std::to_string(p.NextScriptId);
          script->Description = "Script that executed when user click on popup menu `" + menu->Name + "`";
          script->Lines = std::move(menu->OldActions);
          // A moved-from list has no promised content, so it is emptied explicitly.
          menu->OldActions.clear();
          menu->ScriptId = script->Id;
          ++p.NextScriptId;
          p.Scripts.push_back(std::move(script));
        }
        p.Menus.push_back(std::move(menu));
      }
      break;
    }
    case psMenuImages:
    case psMenuExtras: {
      const int32_t n = ReadInteger(s);
      // Entries belong to menus by position alone. If the counts differ, no entry can be matched
      // with certainty and the whole section is passed over.
      if (n < 1 || n != static_cast<int32_t>(p.Menus.size())) break;
      for (int32_t i = 0; i < n; ++i) {
        TTuvoMenu& m = *p.Menus[static_cast<size_t>(i)];
        if (h.Tag == psMenuImages) {
          m.Parent = ReadString(s);
          const int32_t size = ReadInteger(s);
          if (size < 0 || size > s.Remaining()) throw EReadError();
          m.Picture.SetSize(size);
          s.ReadBuffer(m.Picture.Memory(), size);
          m.Picture.SetPosition(0);
          const int32_t k = ReadInteger(s);
          // This block is not used, but it must be stepped over or the next menu would be read
          // from the wrong place.
          if (k < 0 || k > s.Remaining()) throw EReadError();
          s.Seek(k, SeekOrigin::Current);
        } else {
          m.Flags = ReadInteger(s);
          m.TransparentColor = ReadInteger(s);
          // Replaces the id that a script made from the menu's old actions may have given it.
          m.ScriptId = ReadInteger(s);
        }
      }
      break;
    }
    case psPlaylists: {
      const int32_t n = ReadCheckedCount(s, kMinPlayListRecord);
      for (int32_t i = 0; i < n; ++i) p.Playlists.push_back(ReadPlayList(s));
      break;
    }
    case psScripts: {
      // The section replaces every script present, including those made from menu actions before
      // it, and sets the id counter as well.
      p.Scripts.clear();
      p.NextScriptId = ReadInteger(s);
      const int32_t n = ReadCheckedCount(s, 22);
      for (int32_t i = 0; i < n; ++i) {
        auto script = std::make_unique<TTuvoScript>();
        script->LoadFromStream(s);
        p.Scripts.push_back(std::move(script));
      }
      break;
    }
    case psMenuCaptions: {
      p.MenuCaptions.clear();
      const int32_t n = ReadCheckedCount(s, 1);
      for (int32_t i = 0; i < n; ++i) p.MenuCaptions.push_back(ReadString(s));
      break;
    }
    case psVariables: {
      p.Variables.clear();
      ReadVariables(s, p.NextVariableId, p.Variables, true, p.VariableHandlers);
      for (auto& v : p.Variables) v->Name = Upper(v->Name);
      break;
    }
    case psImagePool: {
      p.ImagePool.clear();
      st.origins.clear();
      const int32_t n = ReadCompactCount(s, 4 + 4 + 1);
      // Only the place of the pictures is noted, just after the count. The bitmaps stay empty
      // until LoadPoolPictures decodes them, but frames can already share them.
      st.poolStart = h.BodyStart + s.Position();
      st.poolEnd = h.BodyEnd();
      for (int32_t i = 0; i < n; ++i) {
        p.ImagePool.push_back(std::make_shared<TRVBitmap>());
        st.origins.emplace_back();
      }
      break;
    }
    case psAnimations: {
      const int32_t n = ReadCompactCount(s, 26);
      for (int32_t i = 0; i < n; ++i) {
        std::vector<int32_t> pool;
        auto a = ReadAnimationRecord(s, pool);
        if (a->MovementType != 0) a->MovementParams = ParseMovementParams(a->MovementData);
        // The stored mask belongs to the unmirrored picture, slot 0. Whether it is empty later
        // decides how LoadPlayerProject prepares that slot.
        for (auto& f : a->Frames) f->Slots[0].Mask.Bytes() = f->Mask.TakeBytes();
        st.poolRefs.emplace_back(a.get(), std::move(pool));
        p.AddAnimation(std::move(a));
      }
      ReadInteger(s);
      break;
    }
    case psForms:
      // The windows are built from the records when a form is first needed.
      ReadFormsSection(s, p.NextFormId, p.Forms);
      break;
    case psCursors: {
      // Filled aside and handed over at the end, so a read that throws leaves the project's
      // cursors as they were.
      auto cursors = std::make_shared<TRVCursorList>();
      auto streamer = TKPF::CreateCursorStreamer();
      streamer->Stream = &s;
      streamer->ReadCollection(*cursors);
      p.Cursors = std::move(cursors);
      break;
    }
    default:
      // Build and installer settings belong to the editor; unknown tags are newer data.
      break;
  }
}

// An id that belongs to no script counts as not using the action.
bool UsesAction(const TKPF& p, int32_t scriptId, int32_t action) {
  const TTuvoScript* script = p.ScriptById(scriptId);
  return script != nullptr && ScriptUsesAction(*script, action, p.Scripts);
}

// Frames take their pool pictures and, where the animation's scripts may mirror them,
// their mirrored slots. Done once every section is in, so section order is free.
void ResolveFramePictures(TLoadState& st) {
  TKPF& p = st.project;
  // Taken before mirrors are appended, so a frame can name only pictures read from the project.
  // With 5 of those, index 5 is refused even when a mirror has since been put there.
  const auto poolSize = static_cast<int32_t>(p.ImagePool.size());
  for (auto& [animation, pool] : st.poolRefs) {
    bool mirrorLR = false, mirrorTB = false;
    // Scripts tied to the animation's events can run on whichever frame is showing, so they count
    // for all its frames.
    for (int32_t id : animation->EventScripts) {
      mirrorLR = mirrorLR || UsesAction(p, id, kMirrorLeftRightAction);
      mirrorTB = mirrorTB || UsesAction(p, id, kMirrorTopBottomAction);
    }
    std::vector<std::unique_ptr<TTuvoFrame>> kept;
    for (size_t i = 0; i < animation->Frames.size(); ++i) {
      auto& f = animation->Frames[i];
      mirrorLR = mirrorLR || UsesAction(p, f->ScriptId, kMirrorLeftRightAction);
      mirrorTB = mirrorTB || UsesAction(p, f->ScriptId, kMirrorTopBottomAction);
      if (f->Kind == fkPicture) {
        const int32_t index = i < pool.size() ? pool[i] : -1;
        if (index < 0 || index >= poolSize || st.origins[static_cast<size_t>(index)].kind != 0) {
          // A frame without its picture would be half-built: it is left out.
          st.Fail("List index out of bounds (" + std::to_string(index) + ")");
          continue;
        }
        f->Picture = p.ImagePool[static_cast<size_t>(index)];
        f->Slots[0].Picture = f->Picture;
        // Counts the frame slots that use the bitmap; the mirrored slots below do the same for
        // theirs.
        f->Picture->RefCount = static_cast<int16_t>(f->Picture->RefCount + 1);
        for (int slot : {1, 2}) {
          if (!(slot == 1 ? mirrorLR : mirrorTB)) continue;
          // A mirror is made once per picture and direction. In a pool of 4, the first left-right
          // mirror of picture 2 becomes picture 4, and later frames that use picture 2 share it.
          int mirror = st.origins[static_cast<size_t>(index)].mirror[slot];
          if (mirror < 0) {
            mirror = static_cast<int>(p.ImagePool.size());
            p.ImagePool.push_back(std::make_shared<TRVBitmap>());
            TPoolOrigin origin;
            origin.kind = slot;
            origin.source = index;
            st.origins.push_back(origin);
            // Looked up again by index, because the push_back may have moved the origins in
            // memory.
            st.origins[static_cast<size_t>(index)].mirror[slot] = mirror;
          }
          f->Slots[static_cast<size_t>(slot)].Picture = p.ImagePool[static_cast<size_t>(mirror)];
          f->Slots[static_cast<size_t>(slot)].Picture->RefCount =
              static_cast<int16_t>(f->Slots[static_cast<size_t>(slot)].Picture->RefCount + 1);
        }
      }
      kept.push_back(std::move(f));
    }
    animation->Frames = std::move(kept);
  }
  // LoadPlayerProject calls this again when a later step fails. The empty list makes that second
  // call do nothing, so no use is counted twice.
  st.poolRefs.clear();
}

// Runs after all sections, as the sounds may come after the animations that name them. With 3
// sounds the valid indexes are 0 to 2; a frame loses the bad reference but stays.
void DropBadSoundReferences(TKPF& project) {
  for (auto& a : project.Animations)
    for (auto& f : a->Frames)
      std::erase_if(f->Sounds, [&](const std::unique_ptr<TTuvoSound>& ref) {
        return ref->Index < 0 || ref->Index >= static_cast<int32_t>(project.Sounds.size());
      });
}

// Needs the mirrors that ResolveFramePictures has added. The pool keeps no table of positions:
// each picture's start is known only once the one before it is decoded, so none can be skipped.
void LoadPoolPictures(TLoadState& st) {
  TKPF& p = st.project;
  const uint8_t* at = st.poolStart >= 0 ? st.base + st.poolStart : nullptr;
  const uint8_t* end = st.poolEnd >= 0 ? st.base + st.poolEnd : nullptr;
  for (size_t i = 0; i < p.ImagePool.size(); ++i) {
    const TPoolOrigin& origin = st.origins[i];
    if (origin.kind != 0) continue;
    if (at == nullptr) throw EReadError();
    at = p.ImagePool[i]->LoadFromMemory(at, static_cast<size_t>(end - at), false);
  }
  // Mirrors come after every picture read from the project.
  for (size_t i = 0; i < p.ImagePool.size(); ++i) {
    const TPoolOrigin& origin = st.origins[i];
    if (origin.kind == 0) continue;
    TRVBitmap& mirror = *p.ImagePool[i];
    // The count tells how many frames use this mirror, not how many use its source, so it is kept
    // across the copy.
    const int16_t refs = mirror.RefCount;
    mirror.Assign(*p.ImagePool[static_cast<size_t>(origin.source)]);
    mirror.RefCount = refs;
    if (origin.kind == 1)
      mirror.FlipHorizontal();
    else
      mirror.FlipVertical();
  }
}

// Bitmaps are shared through the pool, so the key colour is set afresh from the frame just before
// its runs are worked out.
void ResolveKeyColour(TTuvoFrame& frame, TRVBitmap& picture) {
  picture.TransparentColor = ColorToPixel(frame.TransparentColor);
  picture.Transparent = true;
}

}  // namespace

// Gives back a reference to the one shared function, so assigning to it changes how later loads
// decode script lines.
TUnpackLine& PlayerUnpackLine() {
  static TUnpackLine unpack = [](TKPF& project, TKPFExeAction& line) { DecodeActionLine(project, line); };
  return unpack;
}

// Copies in pieces through a fixed buffer: 100000 bytes go as 65535 and then 34465. A count of
// zero or less copies nothing.
void CopyStreamBlock(TStream& source, TStream& dest, int64_t count) {
  uint8_t buffer[65535];
  while (count > 0) {
    const int64_t n = std::min<int64_t>(count, sizeof buffer);
    source.ReadBuffer(buffer, n);
    dest.WriteBuffer(buffer, n);
    count -= n;
  }
}

// Draws source onto target with its top left corner at x, y. Pixels replace what was there without
// blending. If either bitmap gives no image, target is left as it was.
void DrawPicture(TRVBitmap& target, int32_t x, int32_t y, TRVBitmap& source) {
  TBitmapImage onto, from;
  target.CopyToBitmap(onto);
  source.CopyToBitmap(from);
  if (onto.Image.isNull() || from.Image.isNull()) return;
  QImage& dst = onto.Image;
  const QImage src = from.Image.convertToFormat(QImage::Format_ARGB32);
  // A source without an alpha channel (24 bits) is opaque where it is drawn.
  const bool srcOpaque = !from.Image.hasAlphaChannel();
  // The source's own key colour: a transparent picture whose key colour appears nowhere
  // has nothing see-through.
  const bool keyed = source.Transparent;
  // The alpha byte is masked off here and in the comparison, so only the colour decides.
  const uint32_t keyPixel = source.TransparentColor & 0x00FFFFFFu;
  // The loop can write just these two layouts; other formats are converted first.
  if (dst.format() != QImage::Format_ARGB32 && dst.format() != QImage::Format_RGB888)
    dst = dst.convertToFormat(QImage::Format_ARGB32);
  // Clips to the target, in 64 bits so that a large x plus the width cannot overflow. A source 10
  // wide drawn at x = -3 on a target 20 wide covers columns 0 to 6, taken from source columns 3 to
  // 9.
  const int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
  const int64_t x1 = std::min<int64_t>(dst.width(), int64_t(x) + src.width());
  const int64_t y1 = std::min<int64_t>(dst.height(), int64_t(y) + src.height());
  for (int64_t dy = y0; dy < y1; ++dy) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(int(dy - y)));
    for (int64_t dx = x0; dx < x1; ++dx) {
      QRgb v = in[dx - x];
      if (keyed && (v & 0x00FFFFFFu) == keyPixel) continue;
      if (srcOpaque) v |= 0xFF000000u;
      if (dst.format() == QImage::Format_ARGB32) {
        reinterpret_cast<QRgb*>(dst.scanLine(int(dy)))[dx] = v;
      } else {
        uint8_t* px = dst.scanLine(int(dy)) + dx * 3;
        px[0] = uint8_t(qRed(v));
        px[1] = uint8_t(qGreen(v));
        px[2] = uint8_t(qBlue(v));
      }
    }
  }
  // Drawing changes the pixels, not the number of frames that use the bitmap.
  const int16_t refs = target.RefCount;
  target.Assign(onto);
  target.RefCount = refs;
}

// Works out a slot's mask from its pixels, then drops it if the nearest earlier stored mask is the
// same. Frames must be prepared in ascending order, since each one looks back at those before it.
void PrepareFrameMask(TTuvoEvent& animation, TTuvoFrame& frame, int slot, int frameIndex) {
  TFrameSlot& s = frame.Slots[static_cast<size_t>(slot)];
  if (!s.Picture) return;
  s.SameMask = 0;
  if (frame.Transparent != 0) {
    ResolveKeyColour(frame, *s.Picture);
    TRVRect bounds;
    TRVPoint first;
    s.Picture->WriteOpaqueRuns(&s.Mask, bounds, first, false);
    s.FirstX = first.x;
    s.FirstY = first.y;
  } else {
    s.Mask.Clear();
    s.FirstX = 0;
    s.FirstY = 0;
  }
  if (frameIndex - 1 < 0) return;
  const auto& frames = animation.Frames;
  if (static_cast<size_t>(frameIndex) > frames.size()) return;
  if (frames[static_cast<size_t>(frameIndex - 1)]->Slots[static_cast<size_t>(slot)].FirstX == -1) return;
  // Empty masks are passed over, as they belong to opaque frames or to ones that already share. If
  // frame 1 equals frame 0 its mask is cleared, and frame 2 is then compared with frame 0. Only
  // the nearest stored mask counts, so the search ends there whether or not it matches.
  for (int i = frameIndex - 1; i >= 0; --i) {
    const TFrameSlot& earlier = frames[static_cast<size_t>(i)]->Slots[static_cast<size_t>(slot)];
    if (earlier.Mask.Bytes().empty()) continue;
    if (earlier.Mask.Bytes() == s.Mask.Bytes()) {
      s.SameMask = 1;
      s.Mask.Clear();
    }
    return;
  }
}

// Used when the project brought a mask for the slot: the null target leaves those bytes alone, and
// only the first point is taken from the pixels.
void BuildFrameMask(TTuvoEvent&, TTuvoFrame& frame, int slot) {
  TFrameSlot& s = frame.Slots[static_cast<size_t>(slot)];
  if (frame.Transparent == 0 || !s.Picture) return;
  ResolveKeyColour(frame, *s.Picture);
  TRVRect bounds;
  TRVPoint first;
  s.Picture->WriteOpaqueRuns(nullptr, bounds, first, true);
  s.FirstX = first.x;
  s.FirstY = first.y;
}

// The result stays NotAProject when nothing was inflated or the opening mark differs. The caller
// must keep media alive as long as the project, because the sounds point into it.
TProjectLoadOutcome LoadPlayerProject(TKPF& project, TStream& stream, std::unique_ptr<TRVMemoryFile>& media) {
  media.reset();
  TLoadState st(project);
  TProjectLoadOutcome outcome = TProjectLoadOutcome::NotAProject;
  try {
    const int64_t inputSize = stream.Size();
    // The whole content goes straight into the media block: pictures and sounds are
    // then read where they lie, without a copy. Streams in memory are read in place,
    // others a piece at a time.
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
      media = InflateToMemoryFile(memory->Memory(), inputSize, kMaxInflatedSize);
    } else if (auto* view = dynamic_cast<TReadOnlyMemoryStream*>(&stream)) {
      media = InflateToMemoryFile(view->Memory(), inputSize, kMaxInflatedSize);
    } else {
      // Memory streams are taken from their first byte whatever their position, so other streams
      // are rewound to match.
      stream.SetPosition(0);
      media = InflateToMemoryFile(stream, inputSize, kMaxInflatedSize);
    }
    if (media) {
      st.base = media->Memory();
      TReadOnlyMemoryStream content(media->Memory(), media->Size());
      if (ReadString(content) == kProjectMagic) {
        outcome = TProjectLoadOutcome::Loaded;
        for (;;) {
          const TSectionHeader h = ReadSectionHeader(content);
          if (h.Tag == psEnd) break;
          TReadOnlyMemoryStream body(st.base + h.BodyStart, h.Length);
          // Moved on before the body is read, so a section that is unknown or only partly read
          // does not shift the next header.
          content.SetPosition(h.BodyEnd());
          ReadSection(st, h, body);
        }
      }
    }
    ResolveFramePictures(st);
    DropBadSoundReferences(project);
    project.AddSystemVariables();
    for (auto& v : project.Variables)
      if (v->IsSystem()) v->Name = Upper(v->Name);
    // With neither pictures nor sounds nothing points into the block, so it is freed at once.
    if (project.ImagePool.empty() && project.Sounds.empty()) {
      media.reset();
    } else {
      LoadPoolPictures(st);
    }
    for (auto& a : project.Animations)
      for (size_t i = 0; i < a->Frames.size(); ++i) {
        TTuvoFrame& f = *a->Frames[i];
        if (f.Slots[0].Picture) {
          // A stored mask is kept and only completed; without one it is made from the pixels.
          if (f.Slots[0].Mask.Size() > 0)
            BuildFrameMask(*a, f, 0);
          else
            PrepareFrameMask(*a, f, 0, static_cast<int>(i));
        }
        // The stored mask fits the unmirrored picture only, so mirrored slots get theirs worked
        // out here.
        for (int slot : {1, 2})
          if (f.Slots[static_cast<size_t>(slot)].Picture) PrepareFrameMask(*a, f, slot, static_cast<int>(i));
      }
    for (auto& script : project.Scripts)
      for (auto& line : script->Lines) PlayerUnpackLine()(project, *line);
    // A frame left out earlier shows up only now, so the rest of the project is fully prepared
    // although the result is Damaged.
    if (!st.firstError.empty()) throw EReadError(st.firstError);
  } catch (const std::exception& e) {
    // What was read stays, but never a frame without its picture or sound.
    ResolveFramePictures(st);
    // The media block is not released here: sounds already read still point into it.
    DropBadSoundReferences(project);
    ReportError(e.what());
    return TProjectLoadOutcome::Damaged;
  }
  return outcome;
}

// ---- the engine's loads ----

void TCustomKPFPlayer::LoadFromStream(TStream& Stream) {
  // Every caller hands in a fresh engine: emptying it is enough. The engine's
  // shutdown is not run here, so a load never runs close scripts, never reaches the
  // host and never tells other player processes to quit.
  StopPlayback();
  // Must come before the media file goes, since a playing sound reads from that block.
  StopSounds();
  Runner().ForgetCompiledExpressions();  // they name the old project's variables
  MediaFile.reset();
  if (!MediaFileName.empty()) std::remove(MediaFileName.c_str());
  Clear();
  try {
    MediaFileName = TemporaryFiles().NewFileName(".tuvo");
  } catch (const std::exception&) {
    MediaFileName.clear();  // the media block does not need the file
  }
  LastLoadOutcome = LoadPlayerProject(*this, Stream, MediaFile);
  if (!MediaFileName.empty()) std::remove(MediaFileName.c_str());
}

// An exception, such as from a file that cannot be opened, is reported and passed on. A damaged
// project does not throw; it shows only in LastLoadOutcome.
void TCustomKPFPlayer::LoadFromFile(const std::string& FileName) {
  try {
    TFileStream file(FileName, TFileStream::Mode::OpenRead);
    LoadFromStream(file);
  } catch (...) {
    ReportError("Error decoding file");
    throw;
  }
  TrimWorkingSet();
}

// Takes the whole stream from its start, wherever it stood. The load then inflates straight from
// the copy's memory and no longer needs the source.
void TCustomKPFPlayer::LoadFromStreamCopy(TStream& Stream) {
  TMemoryStream copy;
  Stream.SetPosition(0);
  copy.CopyFrom(Stream, Stream.Size());
  copy.SetPosition(0);
  LoadFromStream(copy);
}

}  // namespace tuvo
