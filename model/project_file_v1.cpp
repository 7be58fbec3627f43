// The older project layouts: the old animation sections the editor still reads (with
// their actions turned into scripts and numbered start positions into expressions),
// and the "KPF1" writer for older players.
#include "model/kpf_editor.h"

#if TUVO_DESIGN_TIME

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "model/project_sections.h"
#include "model/target_settings.h"
#include "util/colors.h"
#include "util/compression.h"
#include "util/progress.h"
#include "util/report.h"
#include "util/rv_bitmap.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

constexpr const char* kOldMagicTail = "screentuvo.dll";

// What an old picture frame can take at least: kind, three Int16, the picture size,
// transparency and colour, the skipped 8 bytes, the delay, no sounds, the script id.
constexpr int32_t kMinOldFrame = 2 + 1 + 4 + 4;

std::string TaskbarY() { return "<%TASKBAR_TOP%>-<%CURRENT_HEIGHT%>"; }
// The text ends in a plus sign, so the caller must append a number. A value of -10 gives
// "<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>+-10".
std::string RightX() { return "<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>+"; }

int32_t IntAt(const std::vector<uint8_t>& data, int32_t offset) {
  return ReadIntegerFromBuffer(data, offset);
}

// Takes the next free script id at once, but does not add the script to the project. The caller
// has to store the returned id in a frame or event and push the script into p.Scripts, otherwise
// the id points at nothing.
std::unique_ptr<TTuvoScript> NewConvertedScript(TKPFEditor& p, const std::string& description) {
  auto script = std::make_unique<TTuvoScript>();
  script->Id = p.NextScriptId++;
  script->Name = "Script_" + std::to_string(script->Id);
  script->Description = description;
  return script;
}

// Returns the picture of one frame, either loaded from the stream or shared with an earlier frame.
// A size of 2 is a marker: the two bytes are an index into the pictures loaded so far, counted
// from 0 in reading order. Any other size means that a full picture follows.
TRVBitmapPtr ReadOldPicture(TStream& s, int16_t tag, int32_t size, TOldPictures& pictures) {
  if (size == 2) {
    // The word is taken as signed, so 0xFFFF becomes -1 and is rejected like an index past the
    // end.
    const int16_t index = static_cast<int16_t>(ReadWord(s));
    if (index < 0 || index >= static_cast<int32_t>(pictures.Pictures.size()))
      throw EReadError("List index out of bounds (" + std::to_string(index) + ")");
    return pictures.Pictures[static_cast<size_t>(index)];
  }
  auto picture = std::make_shared<TRVBitmap>();
  if (tag == psOldAnimations128 || tag == psOldAnimations138) {
    // The oldest layouts keep a whole Windows bitmap file, zlib-packed.
    std::vector<uint8_t> packed;
    ReadCheckedBytes(s, size, packed);
    std::vector<uint8_t> file;
    DecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), file);
    TReadOnlyMemoryStream bitmap(file.data(), static_cast<int64_t>(file.size()));
    picture->LoadFromBitmapStream(bitmap);
  } else {
    // The size is not used in these layouts; LoadFromStream decides how many bytes it takes.
    picture->LoadFromStream(s);
  }
  // The count starts at zero because ReadOldFrame adds one for each frame that uses the picture.
  // The picture joins the list only after it has loaded, and its place there is the index that
  // later references use.
  picture->RefCount = 0;
  pictures.Pictures.push_back(picture);
  return picture;
}

// Reads one frame in stream order: the part that depends on Kind, then the sounds, then the
// script. The tag decides whether a mask is present and whether the script is stored as an id or
// as a list of actions.
std::unique_ptr<TTuvoFrame> ReadOldFrame(TStream& s, int16_t tag, TKPFEditor& p, const std::string& animation,
                                         TOldPictures& pictures) {
  auto f = NewTuvoFrame();
  f->Kind = static_cast<int16_t>(ReadWord(s));
  if (f->Kind == fkPicture) {
    f->X = static_cast<int16_t>(ReadWord(s));
    f->Y = static_cast<int16_t>(ReadWord(s));
    f->Delay = static_cast<int16_t>(ReadWord(s));
    TRVBitmapPtr picture = ReadOldPicture(s, tag, ReadInteger(s), pictures);
    f->Transparent = ReadByte(s);
    f->TransparentColor = ReadColourBytes(s);
    SkipCheckedBytes(s, 8);
    // Replaces the delay read before the picture; this second value is the one the frame keeps.
    f->Delay = static_cast<int16_t>(ReadWord(s));
    if (tag == psOldAnimations394 || tag == psOldAnimations650) {
      ReadCheckedBytes(s, ReadInteger(s), f->Mask.Bytes());
    }
    // The bitmap may be shared with earlier frames, so the transparency settings below apply to
    // all of them, and the last frame read decides.
    f->Picture = std::move(picture);
    f->Picture->RefCount = static_cast<int16_t>(f->Picture->RefCount + 1);
    f->Picture->Transparent = f->Transparent != 0;
    f->Picture->TransparentColor = ColorToPixel(f->TransparentColor);
  } else if (f->Kind == fkURL) {
    f->URL = ReadZString(s);
    f->Picture = NewURLPicture();
  } else {
    // An unknown kind carries its own length, so its body can be skipped and the sounds after it
    // still line up. The frame stays in the list, and WriteOldAnimations throws on such a kind.
    SkipCheckedBytes(s, ReadInteger(s));
  }
  // The least a sound can take is 8 bytes: a kind word, one byte of name, the index and the mode.
  const int32_t sounds = ReadCheckedCount(s, 2 + 1 + 4 + 1);
  for (int32_t i = 0; i < sounds; ++i) {
    auto ref = NewTuvoSound();
    ref->Kind = static_cast<int16_t>(ReadWord(s));
    ref->FileName = ReadZString(s);
    ref->Index = ReadInteger(s);
    ref->Mode = ReadByte(s);
    f->Sounds.push_back(std::move(ref));
  }
  // This layout has no script id here but a list of actions. A non-empty list is copied into a new
  // script whose id goes to the frame; with an empty list ScriptId keeps its initial value.
  if (tag == psOldAnimations128) {
    ReadActionList(f->OldActions, s);
    if (!f->OldActions.empty()) {
      auto script = NewConvertedScript(p, "Script for animation " + animation);
      CopyActionList(f->OldActions, script->Lines);
      f->ScriptId = script->Id;
      p.Scripts.push_back(std::move(script));
    }
  } else {
    f->ScriptId = ReadInteger(s);
  }
  return f;
}

}  // namespace

// Reads one animation, with its event scripts and frames. The caller must pass the same pictures
// list for all animations that share picture indexes, because a frame can refer to a picture
// loaded by an earlier animation.
std::unique_ptr<TTuvoEvent> ReadOldAnimationRecord(TStream& s, int16_t tag, TKPFEditor& p, TOldPictures& pictures) {
  auto a = NewTuvoEvent();
  // The id is in the stream for this one tag; animations of the other layouts get -1.
  a->Id = tag == psOldAnimations650 ? ReadInteger(s) : -1;
  a->Name = ReadZString(s);
  a->Height = static_cast<int16_t>(ReadWord(s));
  a->Width = static_cast<int16_t>(ReadWord(s));
  a->LegacySize1 = static_cast<int16_t>(ReadWord(s));
  a->LegacySize2 = static_cast<int16_t>(ReadWord(s));
  a->Group = ReadWord(s);
  a->LegacyFlag = ReadByte(s);
  a->LegacyText = ReadZString(s);
  a->LoopCount = static_cast<int16_t>(ReadWord(s));
  a->OldPositionType = ReadInteger(s);
  a->OldPositionSize = ReadInteger(s);
  // A zero or negative size has no bytes after it. The size itself is kept, and WriteOldAnimations
  // writes it back unchanged.
  if (a->OldPositionSize > 0) ReadCheckedBytes(s, a->OldPositionSize, a->OldPositionData);
  // Must come after the type and data are read, since the start expressions are built from them.
  p.ConvertOldPosition(*a);

  const int32_t events = ReadInteger(s);
  if (tag == psOldAnimations128) {
    // Event actions of the oldest layout: each of the first 15 becomes a one-line script.
    CheckCount(s, events, 1 + 4 + 4 + 4);
    size_t place = 0;
    for (int32_t i = 0; i < events; ++i) {
      auto line = ReadActionLine(s);
      // Lines beyond the last slot are still read and then dropped, so that the stream ends up at
      // the frame count.
      if (place >= a->EventScripts.size()) continue;
      // A negative action makes no script but still uses up its slot. Actions 5, -1, 7 put scripts
      // in slots 0 and 2 and leave slot 1 as it was.
      if (line->ActionId >= 0) {
        auto script = NewConvertedScript(p, "Script for animation " + a->Name);
        script->Lines.push_back(std::move(line));
        a->EventScripts[place] = script->Id;
        p.Scripts.push_back(std::move(script));
      }
      ++place;
    }
  } else {
    CheckCount(s, events, 4);
    for (int32_t i = 0; i < events; ++i) {
      const int32_t id = ReadInteger(s);
      // Surplus ids are read but not stored, which keeps the stream in step.
      if (i < kEventScriptCount) a->EventScripts[static_cast<size_t>(i)] = id;
    }
  }

  const int32_t frames = ReadCheckedCount(s, kMinOldFrame);
  for (int32_t i = 0; i < frames; ++i) a->Frames.push_back(ReadOldFrame(s, tag, p, a->Name, pictures));
  return a;
}

// Turns the numbered start position into StartX and StartY expressions, and for types 7, 8 and 17
// into a movement as well. The old type, size and data are left untouched, so the V1 writer can
// store them again.
void TKPFEditor::ConvertOldPosition(TTuvoEvent& Animation) {
  const std::vector<uint8_t>& data = Animation.OldPositionData;
  // Parameters are 9 bytes long with their integer in the last four. One parameter has it at
  // offset 5; two have them at 5 and 9 + 5 = 14. With any other length all three values are 0.
  const int32_t v = data.size() == 9 ? IntAt(data, 5) : 0;
  const int32_t v1 = data.size() == 18 ? IntAt(data, 5) : 0;
  const int32_t v2 = data.size() == 18 ? IntAt(data, 14) : 0;
  std::string& x = Animation.StartX;
  std::string& y = Animation.StartY;
  auto set = [&](std::string nx, std::string ny) {
    x = std::move(nx);
    y = std::move(ny);
  };
  const std::string randomX = "<%RANDOM_SCREEN_WIDTH%>";
  const std::string here[2] = {"<%CURRENT_LEFT%>", "<%CURRENT_TOP%>"};
  const int32_t type = Animation.OldPositionType;
  switch (type) {
    case 0: set(randomX, "<%RANDOM_SCREEN_HEIGHT%>"); break;
    case 1: set("(<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>) div 2", "(<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>) div 2"); break;
    case 2: set(std::to_string(v), "0"); break;
    case 3: set(RightX() + std::to_string(v), "0"); break;
    case 12: set(randomX, "0"); break;
    case 4: set(randomX, TaskbarY()); break;
    case 5: set(std::to_string(v), TaskbarY()); break;
    case 6: set(RightX() + std::to_string(v), TaskbarY()); break;
    // Only the vertical start changes; StartX keeps the value it had.
    case 19: y = TaskbarY(); break;
    // With two parameters, say 100 and 5, this gives x "100" and y
    // "<%TASKBAR_TOP%>-<%CURRENT_HEIGHT%>+5". Without them the result is the same as for type 4.
    case 20:
      if (data.size() == 18)
        set(std::to_string(v1), TaskbarY() + "+" + std::to_string(v2));
      else
        set(randomX, TaskbarY());
      break;
    // This type and the next start just outside the left and right screen edges, standing on the
    // taskbar.
    case 29: set("-<%CURRENT_WIDTH%>", TaskbarY()); break;
    case 30: set("<%SCREEN_WIDTH%>", TaskbarY()); break;
    case 7:
    case 8:
      set(here[0], here[1]);
      // The number is not a coordinate here: it becomes the single integer parameter of the
      // movement, while the animation starts where it already is. MovementSize has to be updated
      // together with the data.
      Animation.MovementType = type == 7 ? mtLeft : mtRight;
      Animation.MovementData = WriteMovementParams({TMovementParam{mpInteger, v}});
      Animation.MovementSize = static_cast<int32_t>(Animation.MovementData.size());
      break;
    case 9: set(std::to_string(v), "<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>"); break;
    case 10: set(RightX() + std::to_string(v), "<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>"); break;
    case 11: set(randomX, "<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>"); break;
    case 13: case 18: case 21: case 22: case 23: case 24: case 25: case 26:
    case 31: case 32: case 33: case 34:
      set(here[0], here[1]);
      break;
    case 14: set(std::to_string(v1), std::to_string(v2)); break;
    case 15: set("0", "<%RANDOM_SCREEN_HEIGHT%>"); break;
    case 16: set("<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>", "<%RANDOM_SCREEN_HEIGHT%>"); break;
    case 17:
      set("<%CURRENT_MOUSE_X%>", "<%CURRENT_MOUSE_Y%>");
      Animation.MovementType = mtFollowMouse;
      Animation.MovementData.clear();
      Animation.MovementSize = 0;
      break;
    case 27: set("-<%CURRENT_LEFT%>", "<%RANDOM_SCREEN_HEIGHT%>"); break;
    case 28: set("<%SCREEN_WIDTH%>+<%CURRENT_WIDTH%>", "<%RANDOM_SCREEN_HEIGHT%>"); break;
    // This type and the next start just above and just below the screen.
    case 35: set(randomX, "-<%CURRENT_HEIGHT%>"); break;
    case 36: set(randomX, "<%SCREEN_HEIGHT%>"); break;
    default: break;  // above 36 (and negative): the defaults stay
  }
}

// ---- writer ----

namespace {

// A picture frame's picture as the old layout stores it inline: the record, and the key
// colour that goes with it (after a colour reduction, the colour the key became).
struct TInlinePicture {
  std::vector<uint8_t> Record;
  // Stays 0 when a reduced picture is not transparent or when no pixel has the key colour.
  int32_t KeyColour = 0;
};

// Limits from 3 to 8 write a reduced copy; any other value, 255 included, writes the picture as it
// is. The frame's own bitmap is not replaced by the reduced one.
TInlinePicture InlinePicture(TTuvoFrame& f, uint8_t colourLimit) {
  TInlinePicture result;
  TMemoryStream record;
  TRVBitmap& picture = *f.Picture;
  if (colourLimit == 255 || colourLimit < 3 || colourLimit > 8) {
    picture.SaveToStream(record);
    result.KeyColour = f.TransparentColor;
  } else {
    TRVBitmap reduced;
    ReduceColours(picture, colourLimit, reduced);
    reduced.SaveToStream(record);
    if (f.Transparent != 0) {
      // The top byte is masked off here and in the comparison, so pixels match on colour alone.
      const uint32_t key = ColorToPixel(f.TransparentColor) & 0x00FFFFFFu;
      const uint32_t* before = picture.Pixels();
      const uint32_t* after = reduced.Pixels();
      // The width is widened first so that the product is computed in size_t and not in int.
      const size_t n = static_cast<size_t>(picture.Width) * picture.Height;
      for (size_t i = 0; before != nullptr && after != nullptr && i < n; ++i)
        if ((before[i] & 0x00FFFFFFu) == key) {
          // The first pixel that had the key colour shows what the reduction made of it, and that
          // colour is written as the new key.
          result.KeyColour = PixelToColor(after[i]);
          break;
        }
    }
  }
  result.Record = record.TakeBytes();
  return result;
}

// Writes the layout that ReadOldAnimationRecord reads for the same tag, so field order and widths
// must change in both together. A project without animations gets no section at all.
void WriteOldAnimations(TKPFEditor& p, bool cached, uint8_t colourLimit, bool masks, TProgress* progress,
                        TSectionWriter& section, TStream& content) {
  if (p.Animations.empty()) return;
  section.Begin(psOldAnimations650);
  const auto n = static_cast<int32_t>(p.Animations.size());
  WriteInteger(n, content);
  if (progress) progress->Start(n);
  // Pictures written in full in this section, by their record bytes: a repeat is
  // written as a reference to the earlier one.
  std::map<std::vector<uint8_t>, int32_t> written;
  int32_t writtenCount = 0;
  for (int32_t i = 0; i < n; ++i) {
    TTuvoEvent& a = *p.Animations[static_cast<size_t>(i)];
    if (progress) {
      const std::string pos = std::to_string(i + 1) + " of " + std::to_string(n);
      progress->Step("Saving animation " + pos + " - " + a.Name + " (Event " + pos + ")");
    }
    WriteInteger(a.Id, content);
    WriteString(a.Name, content);
    for (int16_t v : {a.Height, a.Width, a.LegacySize1, a.LegacySize2}) WriteWord(static_cast<uint16_t>(v), content);
    WriteWord(a.Group, content);
    WriteByte(a.LegacyFlag, content);
    WriteString(a.LegacyText, content);
    WriteWord(static_cast<uint16_t>(a.LoopCount), content);
    WriteInteger(a.OldPositionType, content);
    // The length comes from the data itself, so it always agrees with the bytes that follow.
    if (a.OldPositionSize > 0) {
      WriteInteger(static_cast<int32_t>(a.OldPositionData.size()), content);
      content.WriteBuffer(a.OldPositionData.data(), static_cast<int64_t>(a.OldPositionData.size()));
    } else {
      WriteInteger(a.OldPositionSize, content);
    }
    // The reader takes this count as the number of ids that follow, so it must equal the size of
    // EventScripts.
    WriteInteger(kEventScriptCount, content);
    for (int32_t id : a.EventScripts) WriteInteger(id, content);
    WriteInteger(static_cast<int32_t>(a.Frames.size()), content);
    for (auto& f : a.Frames) {
      if (f->Kind != fkPicture && f->Kind != fkURL) throw UnknownFrameKind{};
      WriteWord(static_cast<uint16_t>(f->Kind), content);
      if (f->Kind == fkPicture) {
        WriteWord(static_cast<uint16_t>(f->X), content);
        WriteWord(static_cast<uint16_t>(f->Y), content);
        WriteWord(static_cast<uint16_t>(f->Delay), content);
        // A frame without a picture gets an empty one, which is also added to the image pool:
        // saving can therefore change the project.
        if (!f->Picture) {
          f->Picture = std::make_shared<TRVBitmap>();
          f->Picture->RefCount = 1;
          p.ImagePool.push_back(f->Picture);
        }
        TInlinePicture inlined = InlinePicture(*f, colourLimit);
        // Cached output never looks for repeats and stores all pictures in full. Otherwise the
        // record after colour reduction is the key, so different pictures that reduce to the same
        // bytes are stored once.
        const auto earlier = cached ? written.end() : written.find(inlined.Record);
        if (earlier != written.end()) {
          // The size 2 marks a reference. For pictures A, B, A the first two are written in full
          // as 0 and 1, and the third becomes the size 2 followed by index 0.
          WriteInteger(2, content);
          WriteWord(static_cast<uint16_t>(earlier->second), content);
        } else {
          WriteInteger(static_cast<int32_t>(inlined.Record.size()), content);
          content.WriteBuffer(inlined.Record.data(), static_cast<int64_t>(inlined.Record.size()));
          // The record is moved into the map, so this has to stay after the write above. The
          // counter grows with full pictures only, matching the order in which ReadOldPicture
          // fills its list.
          if (!cached) written.emplace(std::move(inlined.Record), writtenCount);
          ++writtenCount;
        }
        WriteByte(f->Transparent, content);
        // The key must come from the inlined picture, since a reduction may have changed the
        // colour.
        WriteColourBytes(inlined.KeyColour, content);
        // These two integers fill the 8 bytes that ReadOldFrame skips.
        WriteInteger(-1, content);
        WriteInteger(-1, content);
        WriteWord(static_cast<uint16_t>(f->Delay), content);
        WriteFrameMask(*f, masks, content);
      } else {
        WriteString(f->URL, content);
      }
      WriteInteger(static_cast<int32_t>(f->Sounds.size()), content);
      for (const auto& ref : f->Sounds) {
        // Older players find a frame's sound by its file name.
        const bool known = ref->Index >= 0 && ref->Index < static_cast<int32_t>(p.Sounds.size());
        // The name from the sound table is a fallback for an empty one, whereas the kind written
        // below comes from the table whenever the index is valid.
        const std::string& name =
            ref->FileName.empty() && known ? p.Sounds[static_cast<size_t>(ref->Index)]->FileName : ref->FileName;
        WriteWord(static_cast<uint16_t>(known ? p.Sounds[static_cast<size_t>(ref->Index)]->Kind : ref->Kind), content);
        WriteString(name, content);
        WriteInteger(ref->Index, content);
        WriteByte(ref->Mode, content);
      }
      WriteInteger(f->ScriptId, content);
    }
  }
  WriteInteger(0, content);
  section.End();
  if (progress) progress->Close();
}

// Takes the options from the first source available: the check marks in OptionList, then the
// stored bytes, then a zero for each plugin setting. With three settings and nothing else, the
// section holds the integer 3 and three zero bytes. If there is nothing to write, the section is
// left out.
void WriteOldOptions(const TKPFEditor& p, TSectionWriter& section, TStream& content) {
  const int32_t count = p.Plugins ? static_cast<int32_t>(p.Plugins->SettingListData.size()) : 0;
  if (count <= 0 && p.OptionList == nullptr && p.Options.Bytes().empty()) return;
  section.Begin(psOptions);
  if (p.OptionList != nullptr) {
    WriteInteger(p.OptionList->Count(), content);
    for (int i = 0; i < p.OptionList->Count(); ++i) WriteByte(p.OptionList->Checked(i) ? 1 : 0, content);
  } else if (!p.Options.Bytes().empty()) {
    const std::vector<uint8_t>& stored = p.Options.Bytes();
    WriteInteger(static_cast<int32_t>(stored.size()), content);
    content.WriteBuffer(stored.data(), static_cast<int64_t>(stored.size()));
  } else {
    // Older players take no default-on options: every byte is written as off.
    WriteInteger(count, content);
    for (int32_t i = 0; i < count; ++i) WriteByte(0, content);
  }
  section.End();
}

}  // namespace

// Builds the whole project inside the callback given to WritePackedProject, in a fixed order of
// sections. Full adds the build and installer sections; Cached, ColourLimit and Masks affect only
// the animations.
bool TKPFEditor::WriteProjectV1(TStream& Stream, bool Cached, bool Full, uint8_t ColourLimit, bool Masks,
                                bool Progress) {
  TProgress progress;
  return WritePackedProject(Stream, progress, [&](TMemoryStream& content, TSectionWriter& section) {
    // Both calls precede all writing, so the sections below see the project in its final state.
    BeforeSave();
    RemoveUnusedImages();
    WriteString(kOldProjectMagic, content);
    WriteString(kOldMagicTail, content);
    WriteScriptsSection(*this, section, content);
    WriteOldAnimations(*this, Cached, ColourLimit, Masks, Progress ? &progress : nullptr, section, content);
    WriteSoundsSection(*this, section, content);
    WritePlaylistsSection(*this, section, content);
    WriteOldOptions(*this, section, content);
    WriteMenuSections(*this, section, content);
    WriteFormSection(*this, section, content);
    // The full variables form goes in a buffer of its own: the cache keeps the compact body.
    TMemoryStream variables;
    WriteVariables(variables, false);
    // The section is written in one call from the finished buffer, without the Begin and End used
    // for animations and options.
    section.Write(psOldVariables, variables.Memory(), variables.Size());
    if (Full) WriteBuildAndInstallerSections(*this, section, content);
    WriteMenuCaptionsSection(section, content);
  });
}

// SaveProjectFile chooses the cached and full flags. The limit of 255 keeps pictures unreduced,
// and masks and progress are on.
bool TKPFEditor::SaveToFileV1(const std::string& FileName) {
  return SaveProjectFile(FileName, [this](TMemoryStream& content, bool cached, bool full) {
    return WriteProjectV1(content, cached, full, 255, true, true);
  });
}

}  // namespace tuvo

#endif
