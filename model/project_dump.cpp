/*
 * Makes two text listings of a project, one from the raw content and one from a loaded TKPF. The
 * raw listing walks from header to header, gives a known section's body to a describer through a
 * stream limited to that body, and turns a raised error into a last line of text. The listing of a
 * loaded project reads no sections; it prints the object's lists in a fixed order and puts
 * checksums in place of pixels and sound data, so two texts can be compared line by line.
 */
#include "model/project_dump.h"

#include <algorithm>
#include <exception>

#include "model/cursors.h"
#include "model/kpf.h"
#include "model/packed_payload.h"
#include "util/rv_bitmap.h"

#include "model/project_container.h"
#include "model/records.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

std::string Counted(int64_t n, const char* what) { return std::to_string(n) + " " + what; }

// Counts are checked as the readers check them: a negative count, or more records
// than the bytes left can hold, is damage and not a number to print.
constexpr int32_t kMinScriptRecord = 4 + 1 + 1 + 4 + 4 + 4 + 4;

// Reads a body only as far as its count or first text and leaves the rest, which does no harm
// because the caller has already moved the outer stream past the section. An empty result, as for
// psCursors, makes the caller end the line after the byte count.
std::string DescribeBody(int16_t tag, TStream& s) {
  switch (tag) {
    case psScripts: {
      const int32_t next = ReadInteger(s);
      return "next id " + std::to_string(next) + ", " + Counted(ReadCheckedCount(s, kMinScriptRecord), "scripts");
    }
    case psImagePool: return Counted(ReadCompactCount(s, 4 + 4 + 1), "pictures");
    case psAnimations: return Counted(ReadCompactCount(s, 4 + 1), "animations");
    case psSounds: return Counted(ReadCheckedCount(s, 2 + 1 + 4), "sounds");
    case psPlaylists: return Counted(ReadCheckedCount(s, kMinPlayListRecord), "playlists");
    case psOptions: {
      const int32_t n = ReadCheckedCount(s, 1);
      std::string bytes;
      // Three bytes 1, 0, 1 give "3 option bytes: 1 0 1"; the separator is left out before the
      // first.
      for (int32_t i = 0; i < n && s.Remaining() > 0; ++i) bytes += (i ? " " : "") + std::to_string(ReadByte(s));
      return Counted(n, "option bytes") + (n > 0 ? ": " + bytes : "");
    }
    case psMenus:
    case psMenuImages:
    case psMenuExtras: return Counted(ReadCheckedCount(s, 1), "menu items");
    case psForms: {
      const int32_t next = ReadInteger(s);
      return "next id " + std::to_string(next) + ", " + Counted(ReadCheckedCount(s, 1), "forms");
    }
    case psVariables:
    case psOldVariables: {
      const int32_t next = ReadInteger(s);
      // psVariables stores its count in the compact form and psOldVariables as a full integer;
      // reading one as the other would put the count and what follows out of step.
      const int32_t n = tag == psVariables ? ReadCompactCount(s, 1) : ReadCheckedCount(s, 1);
      return "next id " + std::to_string(next) + ", " + Counted(n, "variables");
    }
    case psBuildSettings: return "title \"" + ReadString(s) + "\"";
    case psBuildFiles: {
      // The build options and build version stand before the list and must be read to reach its
      // count.
      ReadInteger(s);
      ReadInteger(s);
      return Counted(ReadCheckedCount(s, 1), "build files");
    }
    case psInstaller: return "application \"" + ReadString(s) + "\"";
    case psProjectIds: {
      const int32_t next = ReadInteger(s);
      return "next animation id " + std::to_string(next) + ", guid \"" + ReadShortString(s) + "\"";
    }
    case psMenuCaptions: return Counted(ReadCheckedCount(s, 1), "captions");
    default: return {};
  }
}

}  // namespace

bool DumpProjectContent(const std::vector<uint8_t>& content, std::string& text) {
  TReadOnlyMemoryStream in(content.data(), static_cast<int64_t>(content.size()));
  try {
    const std::string magic = ReadString(in);
    text += "magic " + magic + "\n";
    // The old layout has one more string between the magic and the first section; unread, it would
    // be taken for a section header.
    if (magic == kOldProjectMagic) text += "library " + ReadString(in) + "\n";
    else if (magic != kProjectMagic) throw EReadError("not a project file");
    for (;;) {
      const TSectionHeader h = ReadSectionHeader(in);
      const std::string name = SectionName(h.Tag);
      text += "section " + std::to_string(h.Tag) + " " + (name.empty() ? "(unknown)" : name) + ", " +
              std::to_string(h.Length) + " bytes";
      if (h.Tag == psEnd) {
        text += "\n";
        break;
      }
      TReadOnlyMemoryStream body(content.data() + h.BodyStart, h.Length);
      // The outer stream goes to the next header before the body is looked at, so how much of the
      // body is read has no effect on the walk.
      in.SetPosition(h.BodyEnd());
      const std::string about = name.empty() ? "skipped" : DescribeBody(h.Tag, body);
      text += about.empty() ? "\n" : ": " + about + "\n";
      if (h.Tag == psAnimations) {
        // DescribeBody has already consumed the count, so the body is rewound and read again, this
        // time record by record.
        body.SetPosition(0);
        const int32_t n = ReadCompactCount(body, 1);
        for (int32_t i = 0; i < n; ++i) {
          std::vector<int32_t> pool;
          // The pool indexes are needed by the call but not listed; the record is read in full
          // because its length is not stored, and the next one starts where it ends.
          const auto a = ReadAnimationRecord(body, pool);
          text += "  animation " + std::to_string(a->Id) + " \"" + a->Name + "\": " +
                  Counted(static_cast<int64_t>(a->Frames.size()), "frames") + "\n";
        }
      }
    }
    return true;
  } catch (const std::exception& e) {
    // Starts with a line break because the error can come in the middle of a section line, after
    // its byte count. What was listed before it stays in text.
    text += std::string("\nerror: ") + e.what() + "\n";
    return false;
  }
}

namespace {

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Changes the letters a to z alone; other bytes, such as those of UTF-8 letters, pass through as
// they are.
std::string UpperText(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// 32-bit FNV-1a, with the product wrapping at 32 bits. A null pointer or a size of 0 gives the
// start value 2166136261.
uint32_t Checksum(const uint8_t* data, int64_t size) {
  uint32_t h = 2166136261u;
  for (int64_t i = 0; data != nullptr && i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

// The pixels as the picture shows them, whether it is held packed, unpacked or indexed.
std::string PixelSum(TRVBitmap& pic) {
  const size_t n = static_cast<size_t>(pic.Width) * pic.Height;
  try {
    // Asking for the pixels here unpacks a packed picture, so damage shows up now and yields
    // "damaged" in place of a sum. An indexed picture is left as it is and read through ValueAt.
    if (!pic.IsIndexed()) pic.Pixels();
  } catch (const std::exception&) {
    return "damaged";
  }
  std::vector<uint32_t> px(n);
  for (size_t i = 0; i < n; ++i) px[i] = pic.ValueAt(i);
  return std::to_string(Checksum(reinterpret_cast<const uint8_t*>(px.data()), static_cast<int64_t>(n * 4)));
}

}  // namespace

std::string DescribeProject(const TKPF& p) {
  std::string t;
  auto line = [&t](const std::string& s) { t += s + "\n"; };
  line("next script id " + std::to_string(p.NextScriptId) + ", next variable id " + std::to_string(p.NextVariableId));
  for (const auto& s : p.Scripts) {
    std::string ids;
    // Lists the action id and the size of its parameters, not their content: id 12 with 5
    // parameter bytes prints " 12/5", followed by " unknown" when the id is not known.
    for (const auto& l : s->Lines)
      ids += " " + std::to_string(l->ActionId) + "/" + std::to_string(l->Params.size()) +
             (IsKnownActionId(l->ActionId) ? "" : " unknown");
    line("script " + std::to_string(s->Id) + " " + Quote(s->Name) + " " + Quote(s->Description) + " trigger " +
         std::to_string(s->Trigger) + ":" + ids);
  }
  // Finds a picture by its address, not its pixels, so an equal copy outside the pool gives -1.
  auto poolIndex = [&p](const TRVBitmap* pic) {
    for (size_t i = 0; i < p.ImagePool.size(); ++i)
      if (p.ImagePool[i].get() == pic) return static_cast<int>(i);
    return -1;
  };
  std::vector<const TTuvoEvent*> animations;
  for (const auto& a : p.Animations) animations.push_back(a.get());
  // Sorts a list of pointers, leaving the project's own order alone. Being stable, it keeps
  // animations of the same name in the order they were loaded.
  std::stable_sort(animations.begin(), animations.end(),
                   [](const TTuvoEvent* a, const TTuvoEvent* b) { return a->Name < b->Name; });
  for (const TTuvoEvent* a : animations) {
    std::string events, movement;
    for (int32_t id : a->EventScripts) events += " " + std::to_string(id);
    for (uint8_t b : a->MovementData) movement += " " + std::to_string(b);
    line("animation " + std::to_string(a->Id) + " " + Quote(a->Name) + " " + std::to_string(a->Width) + "x" +
         std::to_string(a->Height) + " group " + std::to_string(a->Group) + " loop " + std::to_string(a->LoopCount) +
         " alpha " + std::to_string(a->Alpha) + " start " + Quote(a->StartX) + "," + Quote(a->StartY) +
         " movement " + std::to_string(a->MovementType) + ":" + movement + " cursor " + std::to_string(a->Cursor) +
         " events" + events);
    for (const auto& f : a->Frames) {
      std::string sounds;
      for (const auto& r : f->Sounds) sounds += " " + std::to_string(r->Index) + ":" + std::to_string(r->Mode);
      std::string picture = "none";
      if (f->Kind == fkPicture && f->Picture)
        picture = std::to_string(poolIndex(f->Picture.get())) + " " + std::to_string(f->Picture->Width) + "x" +
                  std::to_string(f->Picture->Height);
      // Position, delay, key colour and picture are stored for picture frames alone, so other
      // kinds leave them out.
      std::string where = f->Kind == fkPicture ? " at " + std::to_string(f->X) + "," + std::to_string(f->Y) +
                                                     " delay " + std::to_string(f->Delay) + " key " +
                                                     std::to_string(f->Transparent) + "/" +
                                                     std::to_string(f->TransparentColor) + " picture " + picture
                                               : "";
      line("  frame " + std::to_string(f->Kind) + where + " url " + Quote(f->URL) + " script " +
           std::to_string(f->ScriptId) + " sounds" + sounds);
    }
  }
  for (size_t i = 0; i < p.ImagePool.size(); ++i) {
    TRVBitmap& pic = *p.ImagePool[i];
    line("picture " + std::to_string(i) + " " + std::to_string(pic.Width) + "x" + std::to_string(pic.Height) +
         " used " + std::to_string(pic.RefCount) + " pixels " + PixelSum(pic));
  }
  for (const auto& s : p.Sounds) {
#if TUVO_DESIGN_TIME
    const uint8_t* data = s->Data.data();
#else
    const uint8_t* data = s->MediaData;
#endif
    // The checksum covers Size bytes from whichever buffer the build uses, so Size must not exceed
    // what that buffer holds.
    line("sound " + Quote(PlainFileName(s->FileName)) + " kind " + std::to_string(s->Kind) + " size " +
         std::to_string(s->Size) + " sum " + std::to_string(Checksum(data, s->Size)));
  }
  for (const auto& l : p.Playlists) {
    std::string entries;
    for (const auto& e : l->Entries) entries += " " + Quote(e);
    line("playlist " + Quote(l->Name) + " " + Quote(l->Description) + " random " + std::to_string(l->PlayRandom) +
         " reserved " + std::to_string(l->Reserved) + ":" + entries);
  }
  std::string options;
  for (uint8_t b : p.Options.Bytes()) options += " " + std::to_string(b);
  line("options" + options);
  for (const auto& m : p.Menus)
    line("menu " + Quote(m->Name) + " under " + Quote(m->Parent) + " picture " +
         std::to_string(m->Picture.Bytes().size()) + " flags " + std::to_string(m->Flags) + " key " +
         std::to_string(m->TransparentColor) + " script " + std::to_string(m->ScriptId));
  line("next form id " + std::to_string(p.NextFormId));
  for (const auto& f : p.Forms) {
    std::string objects;
    for (const auto& o : f->Content().Objects) objects += " " + std::string(o->ClassName()) + ":" + Quote(o->Name);
    line("form " + std::to_string(f->Id) + " " + Quote(f->Name) + " records " + std::to_string(f->Records().size()) +
         objects);
  }
  std::string captions;
  for (const auto& c : p.MenuCaptions) captions += " " + Quote(c);
  line("captions" + captions);
  // The list may be missing, hence the test of the pointer in the condition. Printed numbers start
  // at 1.
  for (int i = 0; p.Cursors && i < p.Cursors->Count(); ++i) {
    const TRVCursorItem& c = p.Cursors->Item(i);
    line("cursor " + std::to_string(i + 1) + " hotspot " + std::to_string(c.HotSpotX) + "," +
         std::to_string(c.HotSpotY) + " key " + std::to_string(c.TransparentColor()) + " picture " +
         std::to_string(c.Bitmap().width()) + "x" + std::to_string(c.Bitmap().height()));
  }
  // System variables are left out: the editor's reader adds them itself after loading, so they are
  // not part of what the file holds.
  for (const auto& v : p.Variables)
    if (!v->IsSystem())
      line("variable " + std::to_string(v->Id) + " " + Quote(UpperText(v->Name)) + " type " +
           std::to_string(v->ValueType) + " value " + Quote(VarToText(v->Value)));
  return t;
}

}  // namespace tuvo
