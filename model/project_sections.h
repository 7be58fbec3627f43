// Pieces the project file's writers and readers share: the current writer, the old
// ("KPF1") writer and the old-layout reader.
#pragma once

#if TUVO_DESIGN_TIME

#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "model/kpf_editor.h"
#include "model/project_container.h"
#include "util/progress.h"
#include <algorithm>

namespace tuvo {

class TRVBitmap;

// Progress window of one writer or reader run; closed on every way out.
class TProgress {
 public:
  void Start(int32_t max) {
    ::tuvo::Progress().Start(static_cast<uint16_t>(std::clamp<int32_t>(max, 0, UINT16_MAX)));
    open_ = true;
  }
  void Step(const std::string& text) {
    if (open_) ::tuvo::Progress().Step(text);
  }
  void Close() {
    if (open_) ::tuvo::Progress().Close();
    open_ = false;
  }
  ~TProgress() { Close(); }

 private:
  bool open_ = false;
};

// Raised inside a writer for a frame kind the format cannot hold.
struct UnknownFrameKind {};

// Both writers: Stream emptied, Body writes the plain content's magic and sections, the
// end section follows and the whole is packed into Stream. A frame kind the format
// cannot hold shows "Unknown image format" and gives false; any other error shows
// "Error in saving file : " + its text and passes on; either way Stream is left empty.
bool WritePackedProject(TStream& Stream, TProgress& progress,
                        const std::function<void(TMemoryStream& Content, TSectionWriter& Section)>& Body);

// out := source reduced to 2^bits colours (alpha kept).
void ReduceColours(TRVBitmap& source, int bits, TRVBitmap& out);
// Int32 size and the bytes.
void WriteBlock(const TMemoryStream& block, TStream& s);
// With masks and a transparent picture frame the frame's opaque run list, computed
// afresh into its Mask; otherwise Int32 0.
void WriteFrameMask(TTuvoFrame& frame, bool masks, TStream& s);

// Sections whose bodies both writers share; each writes nothing when it has nothing.
void WriteScriptsSection(const TKPFEditor& p, TSectionWriter& section, TStream& content);
void WriteSoundsSection(const TKPFEditor& p, TSectionWriter& section, TStream& content);
void WritePlaylistsSection(const TKPFEditor& p, TSectionWriter& section, TStream& content);
// Menu names, parents and pictures, flags (132, 133, 137).
void WriteMenuSections(const TKPFEditor& p, TSectionWriter& section, TStream& content);
// A section kept as read, written back as it was.
void WriteKeptSection(const TKPFEditor& p, int16_t tag, TSectionWriter& section);
// The dialog forms (section 139), when the project has any.
void WriteFormSection(const TKPFEditor& p, TSectionWriter& section, TStream& content);
// Build title and icon, build files, installer settings (136, 141, 653).
void WriteBuildAndInstallerSections(const TKPFEditor& p, TSectionWriter& section, TStream& content);
// The translated standard menu captions, only with a language file chosen.
void WriteMenuCaptionsSection(TSectionWriter& section, TStream& content);

// Saves a project file: an existing file is first copied to BackupName (empty: the
// name with ".BAK"); Write fills the content (Cached for ".TMP", Full for ".KPF"),
// which then replaces the file only when complete. False, with the message shown, on
// any failure.
bool SaveProjectFile(const std::string& FileName,
                     const std::function<bool(TMemoryStream& Content, bool Cached, bool Full)>& Write,
                     const std::string& BackupName = {});

// The pictures an old-layout file carries inside its frames, in the order read: a
// frame may name an earlier one by its number instead of repeating it.
struct TOldPictures {
  std::vector<TRVBitmapPtr> Pictures;
};

// One animation record of the old animation sections (128, 138, 394, 650). Picture
// frames take their pictures at once (from the record or from Pictures); old event
// and frame actions become scripts of p. A record without a stored id gets -1.
std::unique_ptr<TTuvoEvent> ReadOldAnimationRecord(TStream& stream, int16_t tag, TKPFEditor& p,
                                                   TOldPictures& pictures);

}  // namespace tuvo

#endif
