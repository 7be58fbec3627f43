// The player's frame bitmaps: an owned 32-bit or 8-bit pixel block addressed through
// a row table, rows stored bottom-up (Rows[0] is the bottom image row), drawn with
// QPainter through a QImage over the same memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

class QPainter;

namespace tuvo {

class TRVBitmap;

class TRVFastRGB {
 public:
  virtual ~TRVFastRGB() = default;
  TRVFastRGB(const TRVFastRGB&) = delete;
  TRVFastRGB& operator=(const TRVFastRGB&) = delete;

  int Gap = 0;      // filler bytes at the end of a row
  int RowSize = 0;  // bytes per row
  int Size = 0;     // bytes of the pixel block
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t*> Rows;  // Rows[i] = Bits + i x RowSize
  uint8_t* Bits = nullptr;

  virtual int BytesPerPixel() const = 0;
  virtual void SetSize(int w, int h) = 0;
  virtual void Draw(QPainter& dc, int x, int y);
  virtual void StretchDraw(QPainter& dc, int x, int y, int w, int h);
  // Source coordinates count memory rows from the bottom, as the bitmap stores them.
  virtual void DrawRect(QPainter& dc, int x, int y, int w, int h, int srcX, int srcY);
  virtual void StretchDrawRect(QPainter& dc, int x, int y, int w, int h, int srcX, int srcY, int srcW, int srcH);
  virtual void TileDraw(QPainter& dc, int x, int y, int w, int h);
  // Dest must have the same pixel size (both 32-bit or both 8-bit).
  virtual void Resize(TRVFastRGB& dest);
  virtual void SmoothResize(TRVFastRGB& dest) = 0;
  virtual void CopyRect(TRVFastRGB& dest, int destX, int destRow, int w, int h, int srcX, int srcRow);
  virtual void Tile(TRVFastRGB& dest);

  // The pixels as an image over the same memory (top-down in memory order, i.e. the
  // picture upside down); valid until the next resize.
  virtual QImage MemoryImage() const = 0;
  uint8_t* Pixel(int x, int row) { return Rows[size_t(row)] + size_t(x) * BytesPerPixel(); }
  const uint8_t* Pixel(int x, int row) const { return Rows[size_t(row)] + size_t(x) * BytesPerPixel(); }

 protected:
  TRVFastRGB() = default;
  void Rebuild(int w, int h, int rowSize);
  void CheckSameKind(const TRVFastRGB& dest) const;

 private:
  std::vector<uint8_t> buffer_;
};

class TRVFastBMP : public TRVFastRGB {
 public:
  TRVFastBMP() = default;
  int BytesPerPixel() const override { return 4; }
  // Sized only through ResizeBitmap; SetSize forwards to it.
  void SetSize(int w, int h) override { ResizeBitmap(w, h); }
  void ResizeBitmap(int w, int h);
  // Copies the rows straight into a plain 32-bit paint target where it can.
  void Draw(QPainter& dc, int x, int y) override;
  void SmoothResize(TRVFastRGB& dest) override;
  // Fourth byte ignored, as the screen draws it.
  QImage MemoryImage() const override;
  // The same memory with the fourth byte as alpha.
  QImage MemoryImageWithAlpha() const;
};

class TRVFast256 : public TRVFastRGB {
 public:
  TRVFast256() { Palette.fill(0xFF000000u); }
  int BytesPerPixel() const override { return 1; }
  void SetSize(int w, int h) override;
  void SmoothResize(TRVFastRGB& dest) override;
  QImage MemoryImage() const override;

  std::array<uint32_t, 256> Palette;  // 0xFFRRGGBB entries
};

enum TConversionMode { cmGray, cmCut, cmDither };

// BMP files. A file that is missing or not a readable BMP gives false and leaves
// the bitmap as it was.
bool LoadFastBitmapFile(TRVFastBMP& fast, const std::string& fileName);
bool LoadFast256File(TRVFast256& fast256, const std::string& fileName, TConversionMode mode);

void ConvertTo256(TRVFast256& dest256, const TRVFastBMP& source, TConversionMode mode);
// False when the source has more than 256 colours (then dest is left half done).
bool ConvertExactColors(TRVFast256& dest256, const TRVFastBMP& source);
void ConvertToGray(TRVFast256& dest256, const TRVFastBMP& source);
bool HasFewColors(const TRVFastBMP& source);

struct TColorBox {
  int lo[3] = {0, 0, 0};  // R, G, B cell ranges, 0..31
  int hi[3] = {31, 31, 31};
};
// The smallest box holding every marked cell of the 32 x 32 x 32 presence map inside box.
void ShrinkColorBox(TColorBox& box, const std::vector<uint8_t>& histogram);

// The picture's rows into the fast bitmap (first picture row into the last memory row).
void CopyToFastBitmap(TRVBitmap& picture, TRVFastBMP& fast);

enum TDrawStyle { dsDraw, dsStretch, dsResize, dsTile, dsCenter };
enum TDataType { dtFastBMP, dtFast256 };

// A control that paints one fast bitmap.
class TRVFastIMG : public QWidget {
  Q_OBJECT
 public:
  explicit TRVFastIMG(QWidget* parent = nullptr);
  ~TRVFastIMG() override;

  TRVFastRGB* Bitmap() const { return bitmap_; }
  // Attaches a bitmap the control does not own.
  void SetBitmap(TRVFastRGB* bitmap);
  void LoadFromFile(const std::string& fileName);

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  bool BilinearResize() const { return bilinear_; }
  void SetBilinearResize(bool on);
  TDrawStyle DrawStyle() const { return drawStyle_; }
  void SetDrawStyle(TDrawStyle style);
  TDataType DataType() const { return dataType_; }
  void SetDataType(TDataType type) { dataType_ = type; }
  TConversionMode Convert_256() const { return convert256_; }
  void SetConvert_256(TConversionMode mode) { convert256_ = mode; }
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName);

  void PaintImage(QPainter& p);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void ApplyAutoSize();
  TRVFastRGB* bitmap_ = nullptr;
  std::unique_ptr<TRVFastRGB> own_;  // a bitmap the control made for a file it loaded
  bool autoSize_ = false;
  bool bilinear_ = false;
  TDrawStyle drawStyle_ = dsDraw;
  TDataType dataType_ = dtFastBMP;
  TConversionMode convert256_ = cmDither;
  std::string fileName_;
};

}  // namespace tuvo
