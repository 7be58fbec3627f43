/*
 * Imports, edits and tidies the frames of animations and the pictures they show. Several frames
 * may share one picture, and its RefCount, kept by hand here, tells how many do; the pool holds a
 * further pointer that is not counted. Code that changes pixels in place therefore calls
 * UnsharePicture first and works on the picture it returns. Edits can leave pictures in the pool
 * that no frame uses, until RemoveUnusedImages drops them. MergeDuplicateImages goes the other way
 * and makes frames with equal pixels share again.
 */
#include "model/frame_operations.h"

#if TUVO_DESIGN_TIME

#include <QImage>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "model/kpf.h"
#include "model/kpf_editor.h"
#include "model/script_tokens.h"
#include "util/avi_reader.h"
#include "util/stream_io.h"

namespace tuvo {

namespace {

// Looks at the last four characters alone, in any case, so "clip.avi" and "CLIP.Avi" both match.
// The unsigned char cast matters because toupper is undefined for negative values.
bool IsAviFile(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".AVI";
}

// The record's picture on a canvas of the animation's size.
QImage FitPicture(const TImportFrame& rec, int w, int h, int32_t fit, int32_t background, TColor colour) {
  // Both formats use 32 bits per pixel, which the loop below relies on when it reads and writes
  // rows as QRgb.
  const QImage::Format format = rec.Picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  QImage source = rec.Picture.convertToFormat(format);
  // A picture that already fits is returned as it is, key-coloured pixels included, without using
  // the background.
  if (source.width() == w && source.height() == h) return source;
  QImage out(w, h, format);
  if (out.isNull()) throw std::runtime_error("Picture too large");
  if (background == bgColour)
    out.fill(ColorToPixel(colour));
  else if (background == bgKeyColour)
    out.fill(ColorToPixel(rec.Transparent ? rec.TransparentColor : 0));
  else
    out.fill(0xFF000000u);
  int left = 0, top = 0;
  if (fit == fmStretch) {
    // Nearest neighbour: a key colour must stay exactly that colour.
    source = source.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  } else if (fit == fmCentre) {
    // Negative when the picture is wider than the canvas. For w = 100 and a width of 140, left is
    // -20: the loop starts at x = 0 with source column 20 and stops at x = 100, so 20 columns are
    // cut on either side.
    left = (w - source.width()) / 2;
    top = (h - source.height()) / 2;
  } else if (fit != fmTopLeft) {
    return out;
  }
  // The alpha byte is masked off here and in the loop, so the key is matched on colour alone.
  // Matching pixels are skipped and leave the background showing; the others replace it without
  // blending.
  const QRgb key = ColorToPixel(rec.TransparentColor) & 0xFFFFFFu;
  for (int y = std::max(0, top); y < std::min(h, top + source.height()); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y - top));
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = std::max(0, left); x < std::min(w, left + source.width()); ++x) {
      const QRgb p = src[x - left];
      if (rec.Transparent && (p & 0xFFFFFFu) == key) continue;
      dst[x] = p;
    }
  }
  return out;
}

// Four independent lanes keep the multiplier busy: the merge's one pass over the
// pixels runs at memory speed rather than at the latency of one multiply chain.
uint64_t HashPixels(const uint32_t* px, size_t n, uint64_t seed) {
  // The seed enters the lanes through different constants, so equal input does not leave them in
  // equal states.
  uint64_t h[4] = {seed ^ 0x9E3779B97F4A7C15ull, seed ^ 0xC2B2AE3D27D4EB4Full, seed ^ 0x165667B19E3779F9ull,
                   seed ^ 0x27D4EB2F165667C5ull};
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 4; ++k) {
      uint64_t v;
      // Takes two pixels at once for lane k. memcpy avoids reading uint32_t data through a
      // uint64_t pointer, which alignment and aliasing rules forbid.
      std::memcpy(&v, px + i + 2 * k, 8);
      h[k] = (h[k] ^ v) * 0xBF58476D1CE4E5B9ull;
      h[k] ^= h[k] >> 29;
    }
  // The different factors make the result depend on which lane held which value. For n = 19 the
  // lanes took 16 pixels and the loop below adds the last 3; for n = 0 px is never read, so it may
  // be null.
  uint64_t r = h[0] ^ (h[1] * 3) ^ (h[2] * 5) ^ (h[3] * 7) ^ n;
  for (; i < n; ++i) r = (r ^ px[i]) * 0x94D049BB133111EBull;
  r = (r ^ (r >> 31)) * 0xBF58476D1CE4E5B9ull;
  return r ^ (r >> 32);
}

// A picture's pixel values, however it is stored: unpacked pixels in place, packed
// ones inflated (and given back to the packed form afterwards), palettes resolved.
class PixelView {
 public:
  explicit PixelView(TRVBitmap& p) : pic_(p) {
    // Must be noted before Pixels or ValueAt is called, as these may unpack the picture and the
    // destructor has to know how it was found.
    wasUnpacked_ = p.HasPixels();
    if (p.IsIndexed()) {
      const size_t n = size_t(p.Width) * p.Height;
      resolved_.resize(n);
      for (size_t i = 0; i < n; ++i) resolved_[i] = p.ValueAt(i);
      // Points into this view's own vector, so the pointer is good only as long as the view lives.
      data_ = resolved_.data();
    } else {
      data_ = p.Pixels();
    }
  }
  ~PixelView() {
    if (!wasUnpacked_ && pic_.PackedIsCurrent()) pic_.Pack();  // only frees the inflated copy
  }
  const uint32_t* Data() const { return data_; }

 private:
  TRVBitmap& pic_;
  bool wasUnpacked_ = false;
  std::vector<uint32_t> resolved_;
  const uint32_t* data_ = nullptr;
};

// Compares size first, since the pixel count is taken from a alone. Two pictures without pixel
// data count as equal, one with and one without do not. The alpha byte is part of the comparison.
bool SamePixels(TRVBitmap& a, TRVBitmap& b) {
  if (a.Width != b.Width || a.Height != b.Height) return false;
  PixelView va(a), vb(b);
  const size_t n = size_t(a.Width) * a.Height;
  if (!va.Data() || !vb.Data()) return va.Data() == vb.Data();
  return std::memcmp(va.Data(), vb.Data(), n * 4) == 0;
}

// A "run script" line whose first parameter names the script by id.
bool CallsScript(const TKPFExeAction& line, int32_t id) {
  // The 8 bytes are the two integers read below, the parameter's kind and then the script id, so
  // shorter parameters must be refused first.
  if (line.ActionId != scRunScript || line.Params.size() < 8) return false;
  int32_t at = 0;
  const int32_t kind = ReadIntegerFromBuffer(line.Params, at);
  return kind == pkScript && ReadIntegerFromBuffer(line.Params, at) == id;
}

}  // namespace

// Returns the number of frames inserted, which can be lower than the number of import records
// because kinds other than mkBMP and mkJPG are skipped. Each inserted frame gets a new picture
// with RefCount 1, which is also put in the pool.
int32_t InsertPictureFrames(int32_t Index, int16_t Delay, int32_t FitMode, int32_t BackgroundMode, TColor Colour,
                            TTuvoEvent& Animation, const TImportFrames& ImportFrames, TImagePool& Pool) {
  // An animation without a size yet takes the first picture's, rather than making
  // every picture empty.
  if (Animation.Width <= 0 || Animation.Height <= 0)
    for (const auto& rec : ImportFrames)
      if (rec->Kind == mkBMP || rec->Kind == mkJPG) {
        Animation.Width = rec->Width;
        Animation.Height = rec->Height;
        break;
      }
  // Every frame is built before any goes in: a failure adds nothing.
  TTuvoFrameList made;
  std::vector<TRVBitmapPtr> pictures;
  for (const auto& rec : ImportFrames) {
    if (rec->Kind != mkBMP && rec->Kind != mkJPG) continue;
    auto frame = NewTuvoFrame();
    // A record's own delay wins; 0 means it has none and takes the caller's.
    frame->Delay = rec->Delay != 0 ? rec->Delay : Delay;
    TBitmapImage bitmap;
    bitmap.Image = FitPicture(*rec, Animation.Width, Animation.Height, FitMode, BackgroundMode, Colour);
    bitmap.Transparent = rec->Transparent;
    bitmap.TransparentColor = rec->TransparentColor;
    auto picture = std::make_shared<TRVBitmap>();
    picture->Assign(bitmap);
    if (picture->Empty()) throw std::runtime_error("Picture too large");
    picture->RefCount = 1;
    frame->Picture = picture;
    frame->Transparent = rec->Transparent ? 1 : 0;
    frame->TransparentColor = rec->TransparentColor;
    pictures.push_back(std::move(picture));
    made.push_back(std::move(frame));
  }
  // An index outside the list is pulled to its nearest end: with 5 frames, 9 becomes 5 and -3
  // becomes 0.
  const auto at = size_t(std::clamp<int32_t>(Index, 0, int32_t(Animation.Frames.size())));
  for (auto& p : pictures) Pool.push_back(std::move(p));
  const auto count = int32_t(made.size());
  Animation.Frames.insert(Animation.Frames.begin() + long(at), std::make_move_iterator(made.begin()),
                          std::make_move_iterator(made.end()));
  return count;
}

// Delay is not passed on for an AVI file. Records that come back with delay 0 get the caller's
// value later, in InsertPictureFrames.
void ReadImportFile(int16_t Delay, const std::string& FileName, TImportFrames& Frames) {
  if (IsAviFile(FileName)) {
    ImportAviFrames(FileName, Frames);
    return;
  }
  ImportPictureFrames(Delay, FileName, Frames);
}

int32_t ImportFileFrames(TKPF& Project, TTuvoEvent& Animation, int32_t Index, int16_t Delay,
                         const std::string& FileName, int32_t FitMode, int32_t BackgroundMode, TColor Colour) {
  TImportFrames frames;
  ReadImportFile(Delay, FileName, frames);
  const int32_t added =
      InsertPictureFrames(Index, Delay, FitMode, BackgroundMode, Colour, Animation, frames, Project.ImagePool);
  // The position just behind the new frames, so another file can follow on: 4 frames added at
  // index 3 give 7.
  return Index + added;
}

// Puts the file's frames before those already in the current animation. Without a current
// animation, or when the file yields no frames, nothing changes and the project is not marked
// modified.
void TKPF::ImportAnimationFile(int32_t Delay, const std::string& FileName) {
  TTuvoEvent* animation = CurrentAnimation();
  if (!animation) return;
  const auto delay = int16_t(std::clamp<int32_t>(Delay, 0, INT16_MAX));
  TImportFrames frames;
  ReadImportFile(delay, FileName, frames);
  if (frames.empty()) return;
  // The first record sets the animation's size before the frames are fitted. With fmTopLeft,
  // larger pictures lose their right and bottom parts and smaller ones are filled up with colour
  // 0.
  animation->Width = frames.front()->Width;
  animation->Height = frames.front()->Height;
  InsertPictureFrames(0, delay, fmTopLeft, bgColour, 0, *animation, frames, ImagePool);
  SetModified(true);
}

// Wraps the base import in an update. A throw must still reach EndUpdate, or the BeginUpdate would
// stay open; the browser is refilled on both paths, after the update has ended.
void TKPFEditor::ImportAnimationFile(int32_t Delay, const std::string& FileName) {
  BeginUpdate();
  try {
    TKPF::ImportAnimationFile(Delay, FileName);
  } catch (...) {
    EndUpdate();
    if (FillAnimationBrowser) FillAnimationBrowser(-1);
    throw;
  }
  EndUpdate();
  if (FillAnimationBrowser) FillAnimationBrowser(-1);
}

// Gives the frame a picture that may be changed without touching other frames. With RefCount 3 the
// old picture drops to 2 and the frame gets a pooled copy with 1; with RefCount 1 the picture
// stays. Use the returned reference, as one taken from the frame earlier may still mean the shared
// picture.
TRVBitmap& UnsharePicture(TTuvoFrame& Frame, TImagePool& Pool) {
  if (!Frame.Picture) {
    Frame.Picture = std::make_shared<TRVBitmap>();
    Frame.Picture->RefCount = 1;
    Pool.push_back(Frame.Picture);
  } else if (Frame.Picture->RefCount > 1) {
    auto copy = std::make_shared<TRVBitmap>();
    CopyRVBitmap(*Frame.Picture, *copy);
    Frame.Picture->RefCount = int16_t(Frame.Picture->RefCount - 1);
    copy->RefCount = 1;
    Pool.push_back(copy);
    Frame.Picture = std::move(copy);
  }
  return *Frame.Picture;
}

bool FlipFrame(TTuvoFrame& Frame, TImagePool& Pool, bool Horizontal) {
  // Tested first, because UnsharePicture would otherwise create an empty picture for the frame.
  if (!Frame.Picture) return false;
  TRVBitmap& pic = UnsharePicture(Frame, Pool);
  if (Horizontal)
    pic.FlipHorizontal();
  else
    pic.FlipVertical();
  return true;
}

bool FlipAnimation(TTuvoEvent& Animation, TImagePool& Pool, bool Horizontal) {
  if (Animation.Frames.empty()) return false;
  // A shared picture is not flipped twice. If two frames share one, the first flips its own copy
  // and lowers the count to 1, and the second then flips the original in place.
  for (auto& f : Animation.Frames) FlipFrame(*f, Pool, Horizontal);
  return true;
}

// Mode 0 scales to Width by Height using Filter; mode 1 cuts out Rect and uses Width and Height
// just for the no-change test. The checks come before unsharing, so a refused call makes no copy.
bool ResizeFrame(TTuvoFrame& Frame, TImagePool& Pool, int32_t Width, int32_t Height, int32_t Mode, int32_t Filter,
                 const TRVRect& Rect) {
  if (Frame.Kind != fkPicture || !Frame.Picture || (Mode != 0 && Mode != 1)) return false;
  if (Width == Frame.Picture->Width && Height == Frame.Picture->Height) return false;
  TRVBitmap& pic = UnsharePicture(Frame, Pool);
  if (Mode == 0) {
    pic.Resize(Width, Height, Filter);
  } else {
    TRVBitmap part;
    pic.CopyRect(Rect, part);
    // The count says how many frames use this picture, not what it shows, so it is carried across
    // the replacement of its contents.
    const int16_t refs = pic.RefCount;
    CopyRVBitmap(part, pic);
    pic.RefCount = refs;
  }
  return true;
}

// Cuts the animation down to the smallest rectangle that holds the visible pixels of its frames.
// Visible areas 10..40 by 20..50 and 30..60 by 5..30 join to 10..60 by 5..50, giving a size of 50
// by 45. Right and bottom are exclusive.
bool TrimAnimation(TTuvoEvent& Animation, TImagePool& Pool) {
  const int w = Animation.Width, h = Animation.Height;
  // Starts inside out, so the first joined area replaces these values and an untouched rectangle
  // can be told from a real one.
  int left = w, top = h, right = 0, bottom = 0;
  auto join = [&](int l, int t, int r, int b) {
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  };
  for (auto& f : Animation.Frames) {
    TRVBitmap* pic = f->Picture.get();
    if (pic && pic->HasPartialAlpha()) {
      for (int y = 0; y < pic->Height; ++y)
        for (int x = 0; x < pic->Width; ++x)
          if (PixelAlpha(pic->GetPixel(x, y)) > 8) join(x, y, x + 1, y + 1);
    } else if (pic && f->Transparent) {
      TRVRect bounds;
      TRVPoint first;
      // Called without a stream, just for the bounds. A first point with negative x is taken to
      // mean that nothing is opaque.
      pic->WriteOpaqueRuns(nullptr, bounds, first, false);
      if (first.x >= 0) join(bounds.left, bounds.top, bounds.right, bounds.bottom);
    } else {
      // A frame without transparency, or without a picture, claims the full area, so a single one
      // prevents trimming.
      join(0, 0, w, h);
    }
  }
  if (right - left == w && bottom - top == h) return false;
  // No opaque pixel anywhere: nothing to trim to.
  if (right <= left || bottom <= top) return false;
  Animation.Width = int16_t(right - left);
  Animation.Height = int16_t(bottom - top);
  for (auto& f : Animation.Frames) {
    // Frames that shared a picture get separate copies here, and a frame without one gets an empty
    // picture. The old pictures stay in the pool.
    auto copy = std::make_shared<TRVBitmap>();
    if (f->Picture) {
      f->Picture->RefCount = int16_t(std::max(0, f->Picture->RefCount - 1));
      f->Picture->CopyRect(TRVRect{left, top, right, bottom}, *copy);
    }
    copy->RefCount = 1;
    Pool.push_back(copy);
    f->Picture = std::move(copy);
  }
  return true;
}

// Goes by the pictures the frames really point to, not by RefCount, so a wrong count can neither
// keep nor drop one. A picture held outside the pool's list stays alive through its shared
// pointer.
void RemoveUnusedImages(TKPF& Project) {
  std::set<const TRVBitmap*> used;
  for (const auto& a : Project.Animations)
    for (const auto& f : a->Frames)
      if (f->Picture) used.insert(f->Picture.get());
  std::erase_if(Project.ImagePool, [&](const TRVBitmapPtr& p) { return !used.count(p.get()); });
}

// Gives up one use of the picture. The caller's pointer is cleared when the count reaches 0; from
// 2 it falls to 1 and the pointer stays set.
void ReleaseImage(TKPF& Project, TRVBitmapPtr& Picture) {
  if (Picture) {
    Picture->RefCount = int16_t(Picture->RefCount - 1);
    if (Picture->RefCount <= 0) Picture.reset();
  }
  RemoveUnusedImages(Project);
}

// Works in three steps: find pictures with equal pixels, point the frames at the earliest one in
// pool order, then drop what is unused. A picture that stands in for others is never itself
// replaced, so one lookup per frame is enough.
void MergeDuplicateImages(TKPF& Project) {
  auto& pool = Project.ImagePool;
  // Pictures by (size, pixel hash); a bucket holds the pictures that really differ.
  std::unordered_map<uint64_t, std::vector<TRVBitmap*>> seen;
  std::unordered_map<const TRVBitmap*, TRVBitmapPtr> replacement;
  // Leads from the plain pointers in the buckets back to the pool's shared pointers, which the
  // frames need.
  std::unordered_map<const TRVBitmap*, size_t> poolIndex;
  for (size_t i = 0; i < pool.size(); ++i) poolIndex.emplace(pool[i].get(), i);
  for (size_t i = 0; i < pool.size(); ++i) {
    TRVBitmap& pic = *pool[i];
    if (replacement.count(&pic)) continue;
    uint64_t key;
    TRVBitmap* same = nullptr;
    try {
      {
        // The inner block ends this view before SamePixels opens its own, so a picture found
        // packed is given back to that form first.
        PixelView view(pic);
        const size_t n = size_t(pic.Width) * pic.Height;
        // The size is the seed: 320 by 200 gives 20971720, so a 200 by 320 picture with the same
        // pixel values starts from another one.
        key = HashPixels(view.Data(), view.Data() ? n : 0, (uint64_t(pic.Width) << 16) | pic.Height);
      }
      // An equal hash only nominates a picture; the pixel comparison decides, so a collision
      // merely puts two pictures in one bucket.
      for (TRVBitmap* earlier : seen[key])
        if (SamePixels(*earlier, pic)) {
          same = earlier;
          break;
        }
    } catch (const std::exception&) {
      // Pixels that cannot be unpacked are left as they are, unmerged; the save goes on.
      continue;
    }
    auto& bucket = seen[key];
    if (same)
      replacement.emplace(&pic, pool[poolIndex.at(same)]);
    else
      bucket.push_back(&pic);
  }
  for (auto& a : Project.Animations)
    for (auto& f : a->Frames) {
      if (!f->Picture) continue;
      // A picture in use with count 0 is lifted to 1, so the subtraction below cannot make it
      // negative.
      if (f->Picture->RefCount == 0) f->Picture->RefCount = 1;
      const auto it = replacement.find(f->Picture.get());
      if (it == replacement.end()) continue;
      // If A has 1 user and its duplicate B has 2, the loop ends with B at 0 and A at 3.
      f->Picture->RefCount = int16_t(f->Picture->RefCount - 1);
      f->Picture = it->second;
      f->Picture->RefCount = int16_t(f->Picture->RefCount + 1);
    }
  RemoveUnusedImages(Project);
}

// Empties the animation but keeps it in the project. The count goes down while the frame still has
// its picture; the pictures stay in the pool until unused ones are removed. An index out of range
// does nothing.
void FreeAnimationFrames(TKPF& Project, int32_t Index) {
  if (Index < 0 || Index >= int32_t(Project.Animations.size())) return;
  TTuvoEvent& a = *Project.Animations[size_t(Index)];
  for (auto& f : a.Frames) {
    if (f->Picture) f->Picture->RefCount = int16_t(f->Picture->RefCount - 1);
    DisposeTuvoFrame(f);
  }
  a.Frames.clear();
}

// The order of writes is the format. It is not that of WriteFrameClip: here the URL comes before
// the script id, and the sounds follow the picture.
void WriteFrameUndo(TTuvoFrame& Frame, TStream& Stream) {
  WriteWord(uint16_t(Frame.Kind), Stream);
  WriteWord(uint16_t(Frame.X), Stream);
  WriteWord(uint16_t(Frame.Y), Stream);
  WriteByte(Frame.Transparent, Stream);
  WriteInteger(Frame.TransparentColor, Stream);
  WriteWord(uint16_t(Frame.Delay), Stream);
  WriteString(Frame.URL, Stream);
  WriteInteger(Frame.ScriptId, Stream);
  if (Frame.Picture) {
    Frame.Picture->SaveToStream(Stream);
  } else {
    // Keeps the picture record present, so the sound count comes after one in either case.
    TRVBitmap empty;
    empty.SaveToStream(Stream);
  }
  WriteInteger(int32_t(Frame.Sounds.size()), Stream);
  for (const auto& s : Frame.Sounds) {
    WriteWord(uint16_t(s->Kind), Stream);
    WriteString(s->FileName, Stream);
    WriteInteger(s->Index, Stream);
    WriteByte(s->Mode, Stream);
  }
}

// Lists the uses of a script: frames first, then animation events, then other scripts. Frame
// numbers count from 0. A script's calls to itself are left out, and one that calls it several
// times appears once.
std::string DescribeScriptUse(const TKPF& Project, int32_t ScriptId) {
  const auto tr = [](const std::string& t) { return TKPF::Translate ? TKPF::Translate(t) : t; };
  std::vector<std::string> lines;
  for (const auto& a : Project.Animations)
    for (size_t i = 0; i < a->Frames.size(); ++i)
      if (a->Frames[i]->ScriptId == ScriptId) lines.push_back(a->Name + " " + tr("frame number") + " " + std::to_string(i));
  // The position in EventScripts also picks the event's name, so both must keep the same order.
  for (const auto& a : Project.Animations)
    for (size_t e = 0; e < a->EventScripts.size(); ++e)
      if (a->EventScripts[e] == ScriptId) lines.push_back(a->Name + " " + tr("in event") + " " + kAnimationEventNames[e]);
  for (const auto& s : Project.Scripts) {
    if (s->Id == ScriptId) continue;
    for (const auto& line : s->Lines)
      if (CallsScript(*line, ScriptId)) {
        lines.push_back("Script:" + s->Name);
        break;
      }
  }
  std::string text;
  // The separator goes before each line except the first, so the text has none at its end and is
  // empty when nothing uses the script.
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r" : "") + lines[i];
  return text;
}

}  // namespace tuvo

#endif
