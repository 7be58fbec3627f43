// What the designer's page, movie and picture choosers hand back, applied to the
// objects' parts; and the picture chooser's own state (the picture file, its kind and
// the key colour picked from it), kept apart from its window.
#pragma once

#if TUVO_DESIGN_TIME

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "model/forms/form_objects.h"

namespace tuvo {

// The answer of the page or movie chooser: a file on disk or an address.
struct TSourceChoice {
  bool FromFile = true;
  std::string FileName;
  std::string URL;
};

// A chooser may be left with the file option and no file name: that is no answer, and
// it must not turn the page into an address.
bool IsCompleteChoice(const TSourceChoice& Choice);

// The file option with a file that exists takes its text as the page; one that does
// not exist changes only the file name; the address option takes the address. The
// packed pictures are dropped (they are packed again when the form is saved). An
// incomplete choice changes nothing and returns false.
bool ApplyHTMLChoice(TMyHTMLFile& Page, const TSourceChoice& Choice);
// The file option reads the movie (EFOpenError when the file cannot be read; the movie
// then stays as it was); the address option takes the address. An incomplete choice
// changes nothing and returns false.
bool ApplyFlashChoice(TMyFlashFile& Movie, const TSourceChoice& Choice);

// The lines of a text file, split at CR LF, LF or CR; EFOpenError when it cannot be read.
TStrings ReadTextLines(const std::string& FileName);

// The picture chooser's state.
class TPictureChoice {
 public:
  // Starts from a stored picture, keeping its key colour.
  void Open(const TMyFormBackground& Picture);
  // A picture file: its media kind and bytes; the key colour becomes the colour of its
  // top-left pixel (white when it does not decode). EFOpenError when it cannot be read.
  void Load(const std::string& FileName);
  // No picture; the key colour white.
  void Clear();
  // The colour of the pixel (X, Y) of the picture becomes the key colour; false (and
  // nothing changes) outside the picture.
  bool Pick(int X, int Y);
  // The chosen picture into Picture: no picture for kind 0.
  void ApplyTo(TMyFormBackground& Picture) const;

  const QImage& Preview() const { return preview_; }
  // "WxH" of the preview, as the chooser's size label reads.
  std::string SizeText() const;

  std::string FileName;
  int16_t PictureKind = 0;
  std::vector<uint8_t> PictureStream;
  TColor KeyColour = 0xFFFFFF;

 private:
  void Decode();
  QImage preview_;
};

// A picture file's bytes as the form's windows draw them: GIF (its first frame), BMP,
// JPEG and PNG; a null image for no picture or one that does not decode.
QImage DecodeFormPicture(const std::vector<uint8_t>& Data);

}  // namespace tuvo

#endif  // TUVO_DESIGN_TIME
