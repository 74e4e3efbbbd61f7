// Bitmaps of 1 to 32 bits per pixel: creation within the pixel cap, pixel
// access by index or colour, and conversion to true colour.
#include "core/pictures/Bitmap.h"

#include "platform/base/Limits.h"

namespace qm {

// Holds the pixel arithmetic behind the bitmap type: a row is a run of padded bytes, and the bit
// depth decides how a position maps to the bits inside it. Create sets size, depth and stride
// together, and the accessors rely on these fields without checking coordinates. Colour reads go
// through index and palette up to 8 bits and straight to the bytes above that, which lets
// conversion and cropping work on one form of colour. A width of 5 at 24 bits needs 120 bits, so
// the stride is 16 bytes.
std::size_t BitmapStride(std::int64_t width, int bitsPerPixel) {
  return static_cast<std::size_t>((width * bitsPerPixel + 31) / 32 * 4);
}

// A count of 1 gives a single black entry, since dividing by count - 1 would fail. With 3 entries
// the middle one is (510 + 2) / 4 = 128, so 127.5 goes up.
std::vector<TPaletteEntry> GreyRamp(int count) {
  std::vector<TPaletteEntry> ramp(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // i * 255 / (count - 1), rounded half up as the system's MulDiv does.
    const int grey = count > 1 ? (2 * i * 255 + (count - 1)) / (2 * (count - 1)) : 0;
    const auto value = static_cast<std::uint8_t>(grey);
    ramp[static_cast<std::size_t>(i)] = {value, value, value, kPaletteNoCollapse};
  }
  return ramp;
}

bool TBitmap::Create(std::int32_t width, std::int32_t height, int bitsPerPixel) {
  Clear();
  const bool knownFormat = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 ||
                           bitsPerPixel == 24 || bitsPerPixel == 32;
  // The product is taken in 64 bits, as two large sides would overflow 32. A zero side passes: the
  // call succeeds and the bitmap still counts as empty.
  if (!knownFormat || width < 0 || height < 0 ||
      std::int64_t{width} * height > limits::kMaxPicturePixels) {
    return false;
  }
  width_ = width;
  height_ = height;
  bits_ = bitsPerPixel;
  stride_ = BitmapStride(width, bitsPerPixel);
  pixels_ = {};
  pixels_.resize(stride_ * static_cast<std::size_t>(height));
  return true;
}

void TBitmap::Clear() {
  width_ = height_ = 0;
  bits_ = 24;
  stride_ = 0;
  pixels_ = {};
  palette_ = {};
}

std::uint32_t TBitmap::PaletteRgb(std::uint32_t index) const {
  if (index >= palette_.size()) return 0;
  const TPaletteEntry& entry = palette_[index];
  return RgbOf(entry.red, entry.green, entry.blue);
}

std::uint32_t TBitmap::PixelIndex(std::int32_t x, std::int32_t y) const {
  const std::uint8_t* row = Row(y);
  switch (bits_) {
    case 1:
      // Pixel 10 lies in byte 1 and is shifted down by 5, as the leftmost pixel has the highest
      // bit.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    default:
      return row[x];
  }
}

void TBitmap::SetPixelIndex(std::int32_t x, std::int32_t y, std::uint32_t index) {
  std::uint8_t* row = Row(y);
  switch (bits_) {
    case 1: {
      const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
      // Changes the bit of this pixel alone; the seven neighbours in the byte keep theirs.
      row[x >> 3] =
          static_cast<std::uint8_t>((index & 1) ? row[x >> 3] | mask : row[x >> 3] & ~mask);
      break;
    }
    case 4: {
      const int shift = (x & 1) ? 0 : 4;
      row[x >> 1] =
          static_cast<std::uint8_t>((row[x >> 1] & ~(0x0F << shift)) | ((index & 0x0F) << shift));
      break;
    }
    default:
      row[x] = static_cast<std::uint8_t>(index);
  }
}

std::uint32_t TBitmap::PixelRgb(std::int32_t x, std::int32_t y) const {
  if (bits_ <= 8) return PaletteRgb(PixelIndex(x, y));
  const std::uint8_t* pixel = Row(y) + static_cast<std::size_t>(x) * (bits_ / 8);
  return RgbOf(pixel[2], pixel[1], pixel[0]);
}

void TBitmap::ConvertTo(int bitsPerPixel) {
  if (bitsPerPixel == bits_ || (bitsPerPixel != 24 && bitsPerPixel != 32)) return;
  TBitmap converted;
  // A failed Create leaves this bitmap as it was, since the result is built aside and moved in at
  // the end.
  if (!converted.Create(width_, height_, bitsPerPixel)) return;
  const int bytes = bitsPerPixel / 8;
  for (std::int32_t y = 0; y < height_; ++y) {
    std::uint8_t* out = converted.Row(y);
    for (std::int32_t x = 0; x < width_; ++x, out += bytes) {
      const std::uint32_t rgb = PixelRgb(x, y);
      out[0] = static_cast<std::uint8_t>(rgb);
      out[1] = static_cast<std::uint8_t>(rgb >> 8);
      out[2] = static_cast<std::uint8_t>(rgb >> 16);
      if (bytes == 4) out[3] = 0xFF;
    }
  }
  *this = std::move(converted);
}

namespace {

constexpr std::int32_t kCropMargin = 5;

bool RowIsBackground(const TBitmap& bitmap, std::int32_t y, std::int32_t lastColumn,
                     std::uint32_t background) {
  for (std::int32_t x = kCropMargin; x <= std::min(lastColumn, bitmap.Width() - 1); ++x)
    if (bitmap.PixelRgb(x, y) != background) return false;
  return true;
}

bool ColumnIsBackground(const TBitmap& bitmap, std::int32_t x, std::int32_t lastRow,
                        std::uint32_t background) {
  for (std::int32_t y = kCropMargin; y <= std::min(lastRow, bitmap.Height() - 1); ++y)
    if (bitmap.PixelRgb(x, y) != background) return false;
  return true;
}

}  // namespace

TBitmapRect CropToContent(const TBitmap& bitmap, std::uint32_t background) {
  TBitmapRect r{0, 0, bitmap.Width(), bitmap.Height()};
  if (bitmap.Empty()) return r;
  const std::int32_t m = kCropMargin;
  // The row tested lies 5 below the top edge, so content first met in row 30 stops the edge at 25,
  // and rows 25 to 29 stay.
  while (r.top < r.bottom - m && RowIsBackground(bitmap, r.top + m, r.right - m, background))
    ++r.top;
  while (r.top + 2 * m < r.bottom && RowIsBackground(bitmap, r.bottom - m, r.right - m, background))
    --r.bottom;
  // Rows are cut before columns, so the column tests end at the bottom edge already moved up and
  // read fewer pixels.
  while (r.left < r.right - m && ColumnIsBackground(bitmap, r.left + m, r.bottom - m, background))
    ++r.left;
  while (r.left + 2 * m < r.right &&
         ColumnIsBackground(bitmap, r.right - m, r.bottom - m, background))
    --r.right;
  return r;
}

}  // namespace qm
