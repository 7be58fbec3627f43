// The project file as the editor writes and reads it: TKPFEditor's WriteProject,
// WriteVariables, SaveToFile and LoadFromStream.
#include "model/kpf_editor.h"

#if TUVO_DESIGN_TIME

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

#include "model/cursors.h"
#include "model/project_sections.h"
#include "platform/atomic_file.h"
#include "model/target_settings.h"
#include "util/colors.h"
#include "util/progress.h"
#include "util/translation.h"
#include "util/report.h"
#include "util/rv_bitmap.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

// The result keeps its dot: "a/demo.kpf" gives ".kpf". A dot inside a folder name does not count:
// in "v1.2/demo" the dot at 2 lies before the slash at 4, so the result is empty.
std::string FileExt(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

std::string UpperText(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// "demo.kpf" with ".BAK" becomes "demo.BAK"; a name without an extension just gets the new one
// added.
std::string ChangeFileExt(const std::string& name, const std::string& ext) {
  return name.substr(0, name.size() - FileExt(name).size()) + ext;
}


}  // namespace

// Any reduction to 2^bits colours serves: each channel keeps its share of the bits.
void ReduceColours(TRVBitmap& source, int bits, TRVBitmap& out) {
  // The three shares add up to bits, and red, then green, takes what does not divide by three: 8
  // gives 3, 3 and 2, and 4 gives 2, 1 and 1.
  const int rb = (bits + 2) / 3, gb = (bits + 1) / 3, bb = bits / 3;
  auto quantize = [](uint32_t v, int b) -> uint32_t {
    if (b <= 0) return 0;
    // Rounds to the nearest level and spreads the levels over 0 to 255 again. With b of 3 there
    // are 7 steps: 200 becomes (1400 + 127) / 255 = 5, then 5 * 255 / 7 = 182, while 0 and 255
    // stay exact.
    const uint32_t levels = (1u << b) - 1;
    const uint32_t q = (v * levels + 127) / 255;
    return q * 255 / levels;
  };
  out.Clear();
  out.Width = source.Width;
  out.Height = source.Height;
  const uint32_t* px = source.Pixels();
  const size_t n = static_cast<size_t>(source.Width) * source.Height;
  std::vector<uint32_t> reduced(n);
  for (size_t i = 0; px != nullptr && i < n; ++i) {
    const uint32_t p = px[i];
    // The top byte, alpha, is copied unchanged; the colour limit applies to the three channels
    // below it.
    reduced[i] = (p & 0xFF000000u) | (quantize((p >> 16) & 0xFF, rb) << 16) | (quantize((p >> 8) & 0xFF, gb) << 8) |
                 quantize(p & 0xFF, bb);
  }
  if (px != nullptr) out.SetPixels(std::move(reduced));
}

// A 32-bit size and then the bytes, the form ReadBlock and SkipBlock expect. An empty block is
// just a size of 0, which is why other writers put WriteInteger(0) where a block is missing.
void WriteBlock(const TMemoryStream& block, TStream& s) {
  const auto size = static_cast<int64_t>(block.Bytes().size());
  WriteInteger(static_cast<int32_t>(size), s);
  s.WriteBuffer(block.Memory(), size);
}

// Builds the mask anew from the picture and the frame's key colour at the time of writing. The
// picture may be shared by frames with different keys, so the frame's own transparency is set on
// it first. Without masks, a key or a picture, a block of size 0 keeps the record's layout.
void WriteFrameMask(TTuvoFrame& f, bool masks, TStream& s) {
  if (masks && f.Transparent != 0 && f.Picture) {
    TRVBitmap& pic = *f.Picture;
    pic.Transparent = true;
    pic.TransparentColor = ColorToPixel(f.TransparentColor);
    f.Mask.Clear();
    TRVRect bounds;
    TRVPoint first;
    pic.WriteOpaqueRuns(&f.Mask, bounds, first, false);
    WriteBlock(f.Mask, s);
  } else {
    WriteInteger(0, s);
  }
}

// With no scripts the section is left out, and NextScriptId is then not stored either.
void WriteScriptsSection(const TKPFEditor& p, TSectionWriter& section, TStream& content) {
  if (p.Scripts.empty()) return;
  section.Begin(psScripts);
  WriteInteger(p.NextScriptId, content);
  WriteInteger(static_cast<int32_t>(p.Scripts.size()), content);
  for (const auto& script : p.Scripts) script->SaveToStream(content);
  section.End();
}

// The field order is that of the psSounds case in LoadFromStream: kind, file name, size, data.
// Change both together.
void WriteSoundsSection(const TKPFEditor& p, TSectionWriter& section, TStream& content) {
  if (p.Sounds.empty()) return;
  section.Begin(psSounds);
  WriteInteger(static_cast<int32_t>(p.Sounds.size()), content);
  for (const auto& sound : p.Sounds) {
    WriteWord(static_cast<uint16_t>(sound->Kind), content);
    WriteString(sound->FileName, content);
    WriteInteger(static_cast<int32_t>(sound->Data.size()), content);
    content.WriteBuffer(sound->Data.data(), static_cast<int64_t>(sound->Data.size()));
  }
  section.End();
}

void WritePlaylistsSection(const TKPFEditor& p, TSectionWriter& section, TStream& content) {
  if (p.Playlists.empty()) return;
  section.Begin(psPlaylists);
  WriteInteger(static_cast<int32_t>(p.Playlists.size()), content);
  for (const auto& list : p.Playlists) {
    WriteString(list->Name, content);
    WriteString(list->Description, content);
    WriteByte(list->PlayRandom, content);
    WriteWord(static_cast<uint16_t>(list->Reserved), content);
    WriteStrings(list->Entries, content);
    WriteInteger(0, content);
  }
  section.End();
}

// Writes the menu items as three sections of equal count. The second and third carry no item
// names, so record i belongs to item i of the first. The order matters too: the reader compares
// their count with the items already loaded and ignores them when it differs.
void WriteMenuSections(const TKPFEditor& p, TSectionWriter& section, TStream& content) {
  if (p.Menus.empty()) return;
  const auto n = static_cast<int32_t>(p.Menus.size());
  section.Begin(psMenus);
  WriteInteger(n, content);
  for (const auto& m : p.Menus) {
    WriteString(m->Name, content);
    // An empty action list. Older files kept the item's actions here; now the item points to a
    // script through ScriptId in the third section.
    WriteInteger(0, content);
  }
  section.End();
  section.Begin(psMenuImages);
  WriteInteger(n, content);
  for (const auto& m : p.Menus) {
    WriteString(m->Parent, content);
    WriteBlock(m->Picture, content);
    // The reader skips a second block after the picture, so an empty one has to be here.
    WriteInteger(0, content);
  }
  section.End();
  section.Begin(psMenuExtras);
  WriteInteger(n, content);
  for (const auto& m : p.Menus) {
    WriteInteger(m->Flags, content);
    WriteInteger(m->TransparentColor, content);
    WriteInteger(m->ScriptId, content);
  }
  section.End();
}

// Puts back the bytes of a section kept from loading. The first one with the tag is written and
// the search stops; without a match nothing is written.
void WriteKeptSection(const TKPFEditor& p, int16_t tag, TSectionWriter& section) {
  for (const auto& k : p.KeptSections)
    if (k.Tag == tag) {
      section.Write(tag, k.Body.data(), static_cast<int64_t>(k.Body.size()));
      return;
    }
}

void WriteFormSection(const TKPFEditor& p, TSectionWriter& section, TStream& content) {
  if (p.Forms.empty()) return;
  section.Begin(psForms);
  WriteFormsSection(p.NextFormId, p.Forms, content);
  section.End();
}

// These sections are written even when their values are empty. The fields have no names in the
// file, so their order must stay that of the psBuildSettings, psBuildFiles and psInstaller cases
// in LoadFromStream.
void WriteBuildAndInstallerSections(const TKPFEditor& p, TSectionWriter& section, TStream& content) {
  section.Begin(psBuildSettings);
  WriteString(p.BuildTitle, content);
  WriteString(p.BuildDescription, content);
  WriteInteger(p.BuildIconKeyColour, content);
  // A missing icon becomes a block of size 0, which the reader turns back into a null BuildIcon.
  if (p.BuildIcon)
    WriteBlock(*p.BuildIcon, content);
  else
    WriteInteger(0, content);
  section.End();
  section.Begin(psBuildFiles);
  WriteInteger(p.BuildOptions, content);
  WriteInteger(p.BuildVersion, content);
  WriteStrings(p.BuildFiles, content);
  section.End();
  section.Begin(psInstaller);
  for (const std::string* s : {&p.AppName, &p.Publisher, &p.PublisherWebSite, &p.ProgramGroup, &p.LicenseFile,
                               &p.SetupFile})
    WriteString(*s, content);
  WriteWord(static_cast<uint16_t>(p.InstallerLanguage), content);
  WriteStrings(p.AdditionalFiles, content);
  WriteInteger(p.InstallerOptions, content);
  section.End();
}

void WriteMenuCaptionsSection(TSectionWriter& section, TStream& content) {
  // Without a language file no captions are stored.
  if (CurrentLanguageFile().empty()) return;
  section.Begin(psMenuCaptions);
  // The count is written apart from the loop, so it must equal the number of entries in
  // kStandardMenuCaptions, or a reader would lose its place.
  WriteInteger(8, content);
  // The hook TKPF::Translate is used when it is set, and TranslateText otherwise.
  for (const char* caption : kStandardMenuCaptions)
    WriteString(TKPF::Translate ? TKPF::Translate(caption) : TranslateText(caption), content);
  section.End();
}

namespace {

void ReadBlock(TStream& s, TMemoryStream& block) {
  const int32_t n = ReadInteger(s);
  // Tested before SetSize, so a damaged size raises before memory is asked for.
  if (n < 0 || n > s.Remaining()) throw EReadError();
  block.SetSize(n);
  s.ReadBuffer(block.Memory(), n);
  // Rewound so that a later reader of the block starts at its first byte.
  block.SetPosition(0);
}

void SkipBlock(TStream& s) {
  const int32_t n = ReadInteger(s);
  if (n < 0 || n > s.Remaining()) throw EReadError();
  s.Seek(n, SeekOrigin::Current);
}

using TPoolIndex = std::map<const TRVBitmap*, int32_t>;

// The counterpart of ReadAnimationRecord: a field added, dropped or resized here must change there
// as well, since a record stores no length of its own. pool maps a picture's address to its place
// in the image pool section.
void WriteAnimationRecord(TTuvoEvent& a, const TPoolIndex& pool, bool masks, TStream& s) {
  WriteInteger(a.Id, s);
  WriteShortString(a.Name, s);
  WriteWord(static_cast<uint16_t>(a.Height), s);
  WriteWord(static_cast<uint16_t>(a.Width), s);
  WriteWord(a.Group, s);
  WriteWord(static_cast<uint16_t>(a.LoopCount), s);
  WriteByte(a.Alpha, s);
  WriteShortString(a.StartX, s);
  WriteShortString(a.StartY, s);
  WriteByte(a.MovementType, s);
  if (a.MovementType != 0) {
    WriteInteger(static_cast<int32_t>(a.MovementData.size()), s);
    s.WriteBuffer(a.MovementData.data(), static_cast<int64_t>(a.MovementData.size()));
  }
  // Cursor 0 is stored as a single 0 byte. Cursor 3 is stored as flag 1, block length 1 and the
  // byte 3; the length lets a reader skip what it does not know.
  if (a.Cursor == 0) {
    WriteByte(0, s);
  } else {
    WriteByte(1, s);
    WriteInteger(1, s);
    WriteByte(a.Cursor, s);
  }
  WriteInteger(kEventScriptCount, s);
  for (int32_t id : a.EventScripts) WriteInteger(id, s);
  WriteInteger(static_cast<int32_t>(a.Frames.size()), s);
  for (auto& f : a.Frames) {
    // Thrown before the frame's first field is written. WritePackedProject catches it, shows a
    // message and leaves the target stream empty.
    if (f->Kind != fkPicture && f->Kind != fkURL) throw UnknownFrameKind{};
    WriteWord(static_cast<uint16_t>(f->Kind), s);
    if (f->Kind == fkPicture) {
      WriteWord(static_cast<uint16_t>(f->X), s);
      WriteWord(static_cast<uint16_t>(f->Y), s);
      WriteWord(static_cast<uint16_t>(f->Delay), s);
      // A picture that is not in the pool is stored as -1, and LoadFromStream drops such a frame.
      // WriteProject therefore puts missing pictures into the pool before it comes here.
      const auto it = f->Picture ? pool.find(f->Picture.get()) : pool.end();
      WriteInteger(it == pool.end() ? -1 : it->second, s);
      WriteByte(f->Transparent, s);
      WriteColourBytes(f->TransparentColor, s);
      // The delay a second time: ReadFrameRecord reads both words and keeps this one.
      WriteWord(static_cast<uint16_t>(f->Delay), s);
      WriteFrameMask(*f, masks, s);
    } else {
      WriteString(f->URL, s);
    }
    WriteCompactInt(static_cast<int32_t>(f->Sounds.size()), s);
    for (const auto& ref : f->Sounds) {
      WriteInteger(ref->Index, s);
      WriteByte(ref->Mode, s);
    }
    WriteInteger(f->ScriptId, s);
  }
}

}  // namespace

bool WritePackedProject(TStream& Stream, TProgress& progress,
                        const std::function<void(TMemoryStream& Content, TSectionWriter& Section)>& Body) {
  try {
    // The target is emptied first and filled only after Body has finished and the content is
    // packed, so an error inside Body cannot leave half a project in it.
    Stream.SetSize(0);
    Stream.SetPosition(0);
    TMemoryStream content;
    TSectionWriter section(content);
    Body(content, section);
    // The end mark is a section with a body of length 0; readers stop at its tag.
    section.Begin(psEnd);
    section.End();
    const std::vector<uint8_t> packed = DeflateProject(content.Bytes());
    Stream.WriteBuffer(packed.data(), static_cast<int64_t>(packed.size()));
    return true;
  } catch (const UnknownFrameKind&) {
    progress.Close();
    ReportError("Unknown image format");
    Stream.SetSize(0);
    // This failure is reported through the result, while other exceptions are shown and then
    // raised again below. A caller has to handle both.
    return false;
  } catch (const std::exception& e) {
    progress.Close();
    ReportError(std::string("Error in saving file : ") + e.what());
    Stream.SetSize(0);
    throw;
  }
}

void TKPFEditor::WriteVariables(TStream& Stream, bool Compact) {
  // Qualified with the namespace because the plain name would find this member function itself.
  tuvo::WriteVariables(Stream, NextVariableId, Variables, Compact);
}

// Cached reuses the stored bytes of unchanged animations. Full merges equal pictures and adds the
// build, installer and id sections. ColourLimit from 3 to 8 reduces the pictures, and other values
// store them as they are. Sections are written in a fixed order, with the menu items ahead of the
// sections that refer to them by position.
bool TKPFEditor::WriteProject(TStream& Stream, bool Cached, bool Full, uint8_t ColourLimit, bool Masks,
                              bool Progress) {
  TProgress progress;
  return WritePackedProject(Stream, progress, [&](TMemoryStream& content, TSectionWriter& section) {
    BeforeSave();
    // A picture frame whose picture left the pool gets it back, so every frame has an
    // index; a full write then merges again, so the pictures added back are shared too.
    TPoolIndex pool;
    for (bool added = true; added;) {
      // Merging can remove pictures and move others, so the map of indexes is built anew after it
      // in each pass.
      if (Full) MergeDuplicateImages();
      pool.clear();
      for (size_t i = 0; i < ImagePool.size(); ++i) pool.emplace(ImagePool[i].get(), static_cast<int32_t>(i));
      added = false;
      for (auto& a : Animations)
        for (auto& f : a->Frames) {
          if (f->Kind != fkPicture) continue;
          // A picture frame without a picture gets an empty one, so that it too has an index to
          // store.
          if (!f->Picture) f->Picture = std::make_shared<TRVBitmap>();
          if (!pool.count(f->Picture.get())) {
            f->Picture->RefCount = 1;
            pool.emplace(f->Picture.get(), static_cast<int32_t>(ImagePool.size()));
            ImagePool.push_back(f->Picture);
            added = true;
          }
        }
      // A partial write needs one pass, since pictures added at the end got their indexes on the
      // way. A full write goes round again: a pool of 2 that gained a third picture is merged once
      // more, and the loop ends when a pass adds nothing.
      added = added && Full;
    }

    if (Cached) {
      // A cached record contains pool indexes, so it holds good only while the pool has the same
      // pictures in the same order. CachedPool keeps weak pointers: a freed picture locks to null
      // and cannot be mistaken for a new one at the same address.
      bool samePool = CachedPool.size() == ImagePool.size();
      for (size_t i = 0; samePool && i < ImagePool.size(); ++i) samePool = CachedPool[i].lock() == ImagePool[i];
      if (!samePool)
        for (auto& a : Animations) a->Cache.Clear();
      CachedPool.assign(ImagePool.begin(), ImagePool.end());
    }

    WriteString(kProjectMagic, content);

    WriteScriptsSection(*this, section, content);
    if (!ImagePool.empty()) {
      section.Begin(psImagePool);
      WriteCompactInt(static_cast<int32_t>(ImagePool.size()), content);
      for (const auto& picture : ImagePool) {
        // Below 3 bits a channel would get none: 2 bits give red 1, green 1 and blue 0, which
        // wipes out the blue. Such limits, like those above 8, leave the picture as it is.
        if (ColourLimit == 255 || ColourLimit < 3 || ColourLimit > 8) {
          picture->SaveToStream(content);
        } else {
          TRVBitmap reduced;
          ReduceColours(*picture, ColourLimit, reduced);
          reduced.SaveToStream(content);
        }
      }
      section.End();
    }
    if (!Animations.empty()) {
      section.Begin(psAnimations);
      const auto n = static_cast<int32_t>(Animations.size());
      WriteCompactInt(n, content);
      if (Progress) progress.Start(n);
      for (int32_t i = 0; i < n; ++i) {
        TTuvoEvent& a = *Animations[static_cast<size_t>(i)];
        if (Progress) {
          const std::string pos = std::to_string(i + 1) + " of " + std::to_string(n);
          progress.Step("Saving animation " + pos + " - " + a.Name + " (Event " + pos + ")");
        }
        // The bytes are copied without a look at the animation, so one that has changed must
        // arrive with an empty cache. They also keep the Masks setting they were written with.
        if (Cached && a.Cache.Size() > 0) {
          content.WriteBuffer(a.Cache.Memory(), a.Cache.Size());
          continue;
        }
        const int64_t start = content.Position();
        WriteAnimationRecord(a, pool, Masks, content);
        if (Cached) {
          a.Cache.SetSize(0);
          a.Cache.SetPosition(0);
          // The address is taken after the record is written, because the buffer may have moved
          // while it grew. start is an offset and stays good.
          a.Cache.WriteBuffer(content.Memory() + start, content.Position() - start);
        }
      }
      // The reader takes one more integer after the last animation, so it has to be written.
      WriteInteger(0, content);
      section.End();
      progress.Close();
    }
    WriteSoundsSection(*this, section, content);
    WritePlaylistsSection(*this, section, content);
    const int32_t optionCount = Plugins ? static_cast<int32_t>(Plugins->SettingListData.size()) : 0;
    // Option bytes that were read are written back even when no captions list them.
    if (optionCount > 0 || Options.Size() > 0) {
      section.Begin(psOptions);
      // The option bytes come from the first source present: the check list on screen, then the
      // bytes read from the file, then defaults in which just poDragging and poTrayIcon are on.
      if (OptionList != nullptr) {
        WriteInteger(OptionList->Count(), content);
        for (int i = 0; i < OptionList->Count(); ++i) WriteByte(OptionList->Checked(i) ? 1 : 0, content);
      } else if (Options.Size() > 0) {
        WriteInteger(static_cast<int32_t>(Options.Size()), content);
        content.WriteBuffer(Options.Memory(), Options.Size());
      } else {
        WriteInteger(optionCount, content);
        for (int32_t i = 0; i < optionCount; ++i)
          WriteByte(i == poDragging || i == poTrayIcon ? 1 : 0, content);
      }
      section.End();
    }
    WriteMenuSections(*this, section, content);
    WriteFormSection(*this, section, content);
    // Variables are turned into bytes only while the cache is empty, and the bytes stay for the
    // next save. Code that changes a variable must clear the cache, or the old values are written.
    if (VariablesCache.Size() == 0) {
      WriteVariables(VariablesCache, true);
    }
    section.Write(psVariables, VariablesCache.Memory(), VariablesCache.Size());
    if (Cursors->Count() > 0) {
      section.Begin(psCursors);
      auto streamer = CreateCursorStreamer();
      streamer->Stream = &content;
      streamer->WriteCollection(*Cursors);
      section.End();
    }
    if (Full) {
      WriteBuildAndInstallerSections(*this, section, content);
      section.Begin(psProjectIds);
      WriteInteger(NextAnimationId, content);
      // Created once and kept in the project, so later saves store the same id.
      if (ProjectGuid.empty()) ProjectGuid = QUuid::createUuid().toString().toUpper().toStdString();
      WriteShortString(ProjectGuid, content);
      WriteShortString(SecondId, content);
      // A flag of 0 says that no further block follows; the reader skips a block when it is not 0.
      WriteByte(0, content);
      section.End();
    }
    WriteMenuCaptionsSection(section, content);
  });
}

namespace {

// The target always keeps either its old or its new content.
void ReplaceFile(const std::string& fileName, const void* data, int64_t size) {
  std::string why;
  if (!platform::ReplaceFileAtomically(fileName, data, static_cast<size_t>(size), -1, &why))
    throw EWriteError("Cannot write file \"" + fileName + "\". " + why);
}

}  // namespace

// Works in three steps: copy the old file to the backup, build the new content in memory, replace
// the file. A failure in one step returns false before the next begins, so the target is touched
// last, with the finished content.
bool SaveProjectFile(const std::string& FileName,
                     const std::function<bool(TMemoryStream& Content, bool Cached, bool Full)>& Write,
                     const std::string& BackupName) {
  const std::string ext = UpperText(FileExt(FileName));
  TMemoryStream content;
  try {
    struct stat st {};
    // A file that does not exist yet has nothing to back up.
    if (::stat(FileName.c_str(), &st) == 0) {
      TMemoryStream old;
      old.LoadFromFile(FileName);
      // Without a name of its own the backup stands beside the file: "demo.kpf" is copied to
      // "demo.BAK", and an earlier backup is replaced.
      ReplaceFile(BackupName.empty() ? ChangeFileExt(FileName, ".BAK") : BackupName, old.Memory(), old.Size());
    }
  } catch (const std::exception& e) {
    ReportError(std::string("Error in saving file : ") + e.what());
    return false;
  }
  try {
    // The extension picks the kind of save, in upper or lower case: ".tmp" a cached one, ".kpf" a
    // full one, others neither. Empty content counts as failure, so it cannot replace a good file.
    if (!Write(content, ext == ".TMP", ext == ".KPF") || content.Size() == 0) return false;
  } catch (const std::exception&) {
    return false;  // the writer has shown its message
  }
  try {
    ReplaceFile(FileName, content.Memory(), content.Size());
  } catch (const std::exception& e) {
    ReportError(std::string("Error in saving file : ") + e.what());
    return false;
  }
  return true;
}

// Saves with unreduced colours (255), with masks and with progress shown. It leaves the modified
// flag alone and sends no notice, which SaveToFile adds.
bool TKPFEditor::WriteProjectFile(const std::string& FileName, const std::string& BackupName) {
  return SaveProjectFile(
      FileName,
      [this](TMemoryStream& content, bool cached, bool full) {
        return WriteProject(content, cached, full, 255, true, true);
      },
      BackupName);
}

bool TKPFEditor::SaveToFile(const std::string& FileName) {
  if (!WriteProjectFile(FileName, {})) return false;
  // Reached only when the new file is in place, so after a failed save the project still counts as
  // modified.
  SetModified(false);
  Notify(ecSaved, CommandParam(-1), CommandParam(-1));
  return true;
}

// ---- reader ----

namespace {

// Lines of the old set-start-position action become the start-position action with two
// expressions: centred when the old line's first value byte is 1, else random.
constexpr int32_t kOldStartPositionAction = 109;
constexpr int32_t kStartPositionAction = 222;

// Replaces the parameters of matching lines and gives them the new action id, so a second run
// finds nothing to change. It runs after the sections are read, when scripts made from old menu
// items are in the list too.
void ConvertOldStartPositionLines(TTuvoScriptList& scripts) {
  for (auto& script : scripts)
    for (auto& line : script->Lines) {
      if (line->ActionId != kOldStartPositionAction) continue;
      // A line with four parameter bytes or fewer has no value byte and counts as not centred.
      const bool centred = line->Params.size() > 4 && line->Params[4] == 1;
      TMemoryStream p;
      WriteInteger(16, p);
      WriteString(centred ? "(<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>) div 2" : "<%RANDOM_SCREEN_WIDTH%>", p);
      WriteInteger(16, p);
      WriteString(centred ? "(<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>) div 2" : "<%RANDOM_SCREEN_HEIGHT%>", p);
      line->ActionId = kStartPositionAction;
      line->Params = p.TakeBytes();
      // These lists belong to the parameters just replaced and would contradict the new bytes.
      line->Strings.clear();
      line->Ints.clear();
      line->Kinds.clear();
    }
}

// What the sections leave behind for the steps after them. It is declared outside the try block of
// LoadFromStream, so that the error path can finish the same work. The animation pointers do not
// own anything; the project's list must keep the animations alive until they are resolved.
struct TReadState {
  bool oldFile = false;
  bool unknownTag = false;
  // Per animation read, per frame: the stored pool index (resolved after the sections).
  std::vector<std::pair<TTuvoEvent*, std::vector<int32_t>>> poolRefs;
  // Pictures of old animation records; they join the pool after the pool section's own.
  TOldPictures oldPictures;
};

void AppendOldPictures(TReadState& state, std::vector<TRVBitmapPtr>& pool) {
  for (auto& picture : state.oldPictures.Pictures) pool.push_back(std::move(picture));
  // Emptied so that a second call, from the error path, adds nothing twice. Callers resolve the
  // stored indexes first, so an index past the pool section's own pictures cannot land on one of
  // these.
  state.oldPictures.Pictures.clear();
}

// Picture frames take their pool pictures; a frame whose index is outside the pool is
// left out (a frame without its picture would be half-built). Returns the error text
// of the first such index, or an empty text.
std::string ResolvePoolPictures(TReadState& state, const std::vector<TRVBitmapPtr>& pool) {
  std::string bad;
  for (auto& [animation, indexes] : state.poolRefs) {
    std::vector<std::unique_ptr<TTuvoFrame>> kept;
    for (size_t i = 0; i < animation->Frames.size(); ++i) {
      auto& f = animation->Frames[i];
      // An address frame carries no pool index and gets a picture made for it.
      if (f->Kind == fkURL && !f->Picture) f->Picture = NewURLPicture();
      if (f->Kind == fkPicture) {
        // A frame with no stored index counts as -1 and is left out like one outside the pool.
        const int32_t index = i < indexes.size() ? indexes[i] : -1;
        if (index < 0 || index >= static_cast<int32_t>(pool.size())) {
          // The first bad index is remembered and the loop goes on, so the remaining frames still
          // get their pictures.
          if (bad.empty()) bad = "List index out of bounds (" + std::to_string(index) + ")";
          continue;
        }
        f->Picture = pool[static_cast<size_t>(index)];
        // Pool pictures are read with a count of 0, so the count ends as the number of frames
        // using them: three frames sharing one picture give 3.
        f->Picture->RefCount = static_cast<int16_t>(f->Picture->RefCount + 1);
        f->Picture->Transparent = f->Transparent != 0;
        f->Picture->TransparentColor = ColorToPixel(f->TransparentColor);
      }
      kept.push_back(std::move(f));
    }
    animation->Frames = std::move(kept);
  }
  // Emptied so that a second call does not raise the use counts again.
  state.poolRefs.clear();
  return bad;
}

}  // namespace

// Clears the project and fills it from the sections in whatever order they come; links between
// sections are made after the loop. Errors derived from std::exception do not reach the caller:
// they are shown, and what was read stays. Both ways end with the sort, EndUpdate and the notice
// at the bottom.
void TKPFEditor::LoadFromStream(TStream& Stream) {
  BeginUpdate();
  Clear();
  TProgress progress;
  TReadState state;
  try {
    std::vector<uint8_t> input(static_cast<size_t>(std::max<int64_t>(Stream.Size(), 0)));
    Stream.SetPosition(0);
    Stream.ReadBuffer(input.data(), static_cast<int64_t>(input.size()));
    const std::vector<uint8_t> bytes = InflateProject(input.data(), static_cast<int64_t>(input.size()));
    // Frees the packed bytes before parsing, so they are not held beside the inflated ones.
    input = {};
    TReadOnlyMemoryStream content(bytes.data(), static_cast<int64_t>(bytes.size()));
    const std::string magic = ReadString(content);
    bool known = magic == kProjectMagic;
    if (magic == kOldProjectMagic) {
      ReadString(content);
      // A start value for old files; a psProjectIds section read later replaces it.
      NextAnimationId = 512;
      state.oldFile = true;
      known = true;
    }
    if (known) {
      for (;;) {
        const TSectionHeader h = ReadSectionHeader(content);
        if (h.Tag == psEnd) break;
        // A body is read inside its own length, so a damaged body cannot take the next.
        TReadOnlyMemoryStream s(bytes.data() + h.BodyStart, h.Length);
        // Moves on to the next header first, so a case that reads less than its body, or breaks
        // off early, does not disturb the sections after it.
        content.SetPosition(h.BodyEnd());
        switch (h.Tag) {
          case psAnimations:
          case psOldAnimations128:
          case psOldAnimations138:
          case psOldAnimations394:
          case psOldAnimations650: {
            const bool oldLayout = h.Tag != psAnimations;
            // The old layouts store the count as a full integer and psAnimations in the compact
            // form. The second argument is the least size of a record, against which the count is
            // checked.
            const int32_t n = oldLayout ? ReadCheckedCount(s, 4) : ReadCompactCount(s, 4 + 1);
            progress.Start(n);
            for (int32_t i = 0; i < n; ++i) {
              progress.Step("Loading images " + std::to_string(i + 1) + " of " + std::to_string(n));
              std::vector<int32_t> pool;
              auto a = oldLayout ? ReadOldAnimationRecord(s, h.Tag, *this, state.oldPictures) : ReadAnimationRecord(s, pool);
              // The older layouts but the last carry no id: such a record takes the next free one.
              bool taken = oldLayout && h.Tag != psOldAnimations650;
              // An id already in use is treated like a missing one, so ids stay unique within the
              // project.
              for (const auto& other : Animations) taken = taken || other->Id == a->Id;
              if (taken) {
                // Counts up until no animation has the id: starting from 512 with 512 and 513 in
                // use, the record gets 514 and NextAnimationId becomes 515.
                int32_t id = NextAnimationId;
                for (bool used = true; used;) {
                  used = false;
                  for (const auto& other : Animations) used = used || other->Id == id;
                  if (used) ++id;
                }
                a->Id = id;
                NextAnimationId = id + 1;
              }
              // Old records hold their pictures already.
              if (!oldLayout) state.poolRefs.emplace_back(a.get(), std::move(pool));
              // Ownership passes to the project here, so the plain pointer for poolRefs had to be
              // taken before.
              AddAnimation(std::move(a));
            }
            progress.Close();
            // The integer WriteProject puts after the last animation.
            ReadInteger(s);
            break;
          }
          case psSounds: {
            const int32_t n = ReadCheckedCount(s, 2 + 1 + 4);
            for (int32_t i = 0; i < n; ++i) {
              auto sound = NewTuvoSound();
              sound->Kind = static_cast<int16_t>(ReadWord(s));
              sound->FileName = ReadString(s);
              const int32_t size = ReadInteger(s);
              if (size < 0 || size > s.Remaining()) throw EReadError();
              sound->Data.resize(static_cast<size_t>(size));
              s.ReadBuffer(sound->Data.data(), size);
              sound->Size = size;
              // Copied out because sound is empty once it has been moved into the list, and the
              // callback still needs the name.
              const std::string name = sound->FileName;
              Sounds.push_back(std::move(sound));
              if (OnSoundAdded) OnSoundAdded(name, size);
            }
            break;
          }
          case psOptions: {
            const int32_t n = ReadCheckedCount(s, 1);
            Options.Clear();
            Options.SetSize(n);
            s.ReadBuffer(Options.Memory(), n);
            Options.SetPosition(0);
            break;
          }
          case psMenus: {
            const int32_t n = ReadCheckedCount(s, 1 + 4);
            for (int32_t i = 0; i < n; ++i) {
              auto menu = NewTuvoMenu();
              menu->Name = ReadString(s);
              ReadActionList(menu->OldActions, s);
              if (!menu->OldActions.empty()) {
                // Older files kept a menu item's actions with the item: they become its script.
                auto script = std::make_unique<TTuvoScript>();
                // The new script takes the next free number: with NextScriptId at 7 it becomes
                // "Script_7", the menu item points to 7 and the counter goes to 8.
                script->Id = NextScriptId++;
                script->Name = "Script_" + std::to_string(script->Id);
                script->Description = "Script that executed when user click on popup menu `" + menu->Name + "`";
                CopyActionList(menu->OldActions, script->Lines);
                menu->ScriptId = script->Id;
                Scripts.push_back(std::move(script));
              }
              Menus.push_back(std::move(menu));
            }
            break;
          }
          case psMenuImages:
          case psMenuExtras: {
            const int32_t n = ReadInteger(s);
            // The records are matched to the items by position alone. With another count, or with
            // the items not read yet, they could land on the wrong item, so the section is left
            // out.
            if (n < 1 || n != static_cast<int32_t>(Menus.size())) break;
            for (int32_t i = 0; i < n; ++i) {
              TTuvoMenu& m = *Menus[static_cast<size_t>(i)];
              if (h.Tag == psMenuImages) {
                m.Parent = ReadString(s);
                ReadBlock(s, m.Picture);
                // The second block of the record, which the writer leaves empty.
                SkipBlock(s);
              } else {
                m.Flags = ReadInteger(s);
                m.TransparentColor = ReadInteger(s);
                m.ScriptId = ReadInteger(s);
              }
            }
            break;
          }
          case psPlaylists: {
            const int32_t n = ReadCheckedCount(s, kMinPlayListRecord);
            for (int32_t i = 0; i < n; ++i) Playlists.push_back(ReadPlayList(s));
            break;
          }
          case psBuildSettings: {
            BuildTitle = ReadString(s);
            BuildDescription = ReadString(s);
            BuildIconKeyColour = ReadInteger(s);
            auto icon = std::make_unique<TMemoryStream>();
            ReadBlock(s, *icon);
            // An empty block means no icon; null is what the writer tests for.
            BuildIcon = icon->Size() > 0 ? std::move(icon) : nullptr;
            break;
          }
          case psBuildFiles:
            BuildOptions = ReadInteger(s);
            BuildVersion = ReadInteger(s);
            ReadStrings(BuildFiles, s);
            break;
          case psInstaller:
            for (std::string* t : {&AppName, &Publisher, &PublisherWebSite, &ProgramGroup, &LicenseFile, &SetupFile})
              *t = ReadString(s);
            InstallerLanguage = static_cast<int16_t>(ReadWord(s));
            ReadStrings(AdditionalFiles, s);
            InstallerOptions = ReadInteger(s);
            break;
          case psProjectIds:
            NextAnimationId = ReadInteger(s);
            ProjectGuid = ReadShortString(s);
            SecondId = ReadShortString(s);
            // Another flag than 0 announces a block, which is passed over unread.
            if (ReadByte(s) != 0) SkipBlock(s);
            // A file without an id gets one on loading, and the next full save stores it.
            if (ProjectGuid.empty()) ProjectGuid = QUuid::createUuid().toString().toUpper().toStdString();
            break;
          case psForms: {
            ReadFormsSection(s, NextFormId, Forms);
            // Forms from files with the old magic are handed to the converter when one is set and
            // the form has background data. It also receives the colour of the background's top
            // left point.
            if (state.oldFile && OnConvertForm)
              for (auto& form : Forms)
                if (const TMyForm* fo = form->Content().FormObject; fo && fo->Background.HasData())
                  OnConvertForm(this, *form, PictureTopLeftColour(fo->Background));
            break;
          }
          case psCursors: {
            // Read aside and taken whole, so a damaged count leaves no half list.
            auto cursors = std::make_shared<TRVCursorList>();
            auto streamer = CreateCursorStreamer();
            streamer->Stream = &s;
            streamer->ReadCollection(*cursors);
            // The images are built from Cursors, so the new list must be in place first.
            Cursors = std::move(cursors);
            BuildCursorImages(CursorImages);
            break;
          }
          case psScripts: {
            NextScriptId = ReadInteger(s);
            const int32_t n = ReadCheckedCount(s, 4 + 1 + 1 + 4 + 4 + 4 + 4);
            for (int32_t i = 0; i < n; ++i) {
              auto script = std::make_unique<TTuvoScript>();
              script->LoadFromStream(s);
              Scripts.push_back(std::move(script));
            }
            break;
          }
          case psMenuCaptions: {
            const int32_t n = ReadCheckedCount(s, 1);
            MenuCaptions.clear();
            for (int32_t i = 0; i < n; ++i) MenuCaptions.push_back(ReadString(s));
            break;
          }
          case psOldVariables:
          case psVariables: {
            // The tag tells which layout is read: psVariables is the compact one that WriteProject
            // stores.
            ReadVariables(s, NextVariableId, Variables, h.Tag == psVariables, VariableHandlers);
            break;
          }
          case psImagePool: {
            const int32_t n = ReadCompactCount(s, 4 + 4 + 1);
            for (int32_t i = 0; i < n; ++i) {
              auto picture = std::make_shared<TRVBitmap>();
              picture->LoadFromStream(s);
              // Starts at 0 because ResolvePoolPictures adds one for each frame that takes the
              // picture.
              picture->RefCount = 0;
              ImagePool.push_back(std::move(picture));
            }
            break;
          }
          default:
            // The body has been passed over already, so loading goes on. The flag leads to one
            // warning at the end, however many such sections there are.
            state.unknownTag = true;
            break;
        }
      }
    }

    // Frames take their pool pictures once every section is in.
    const std::string bad = ResolvePoolPictures(state, ImagePool);
    AppendOldPictures(state, ImagePool);
    // Raised after the pictures are resolved and the old ones added, so the same calls in the
    // error path find their lists empty and do nothing.
    if (!bad.empty()) throw EReadError(bad);

    // Sound references: by name (old layouts), else by index; unresolved ones go.
    for (auto& a : Animations)
      for (auto& f : a->Frames) {
        for (auto& ref : f->Sounds) {
          if (!ref->FileName.empty()) {
            // A name that is not found stays at -1 and is removed below. The search does not stop
            // at a match, so of two sounds with the same name the later one is taken.
            ref->Index = -1;
            for (size_t k = 0; k < Sounds.size(); ++k)
              if (SameText(Sounds[k]->FileName, ref->FileName)) ref->Index = static_cast<int32_t>(k);
          } else if (ref->Index >= static_cast<int32_t>(Sounds.size())) {
            // With 3 sounds the indexes 0 to 2 are good; 3 becomes -1 and goes with the names that
            // were not found.
            ref->Index = -1;
          }
        }
        std::erase_if(f->Sounds, [](const std::unique_ptr<TTuvoSound>& r) { return r->Index < 0; });
      }

    ConvertOldStartPositionLines(Scripts);

    if (state.unknownTag && EditorServices().ShowWarning) EditorServices().ShowWarning(1);
    Current = nullptr;
    CurrentIndex = -1;
    SetModified(false);
    // Added after the file's variables have been read, so both are present before the project is
    // shown.
    AddSystemVariables();
  } catch (const std::exception& e) {
    // The error may have come from inside the animation loop, where the progress display is still
    // open.
    progress.Close();
    // What was read stays, but never a picture frame without its picture or a
    // reference to a sound that is not there.
    ResolvePoolPictures(state, ImagePool);
    AppendOldPictures(state, ImagePool);
    for (auto& a : Animations)
      for (auto& f : a->Frames)
        std::erase_if(f->Sounds, [this](const std::unique_ptr<TTuvoSound>& r) {
          // The upper bound is tested here because the pass over the sound references may not have
          // run; the sound section may even be missing.
          return r->Index < 0 || r->Index >= static_cast<int32_t>(Sounds.size());
        });
    ReportError(std::string("Error decoding file : ") + e.what());
  }
  SortAnimations();
  // Pairs with BeginUpdate at the top and is reached after a damaged load too, so updates are not
  // left held back.
  EndUpdate();
  if (FillAnimationBrowser) FillAnimationBrowser(-1);
  Notify(ecProjectLoaded, CommandParam(-1), CommandParam(-1));
}

}  // namespace tuvo

#endif
