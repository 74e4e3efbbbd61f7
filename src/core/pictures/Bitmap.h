// Bitmaps of 1, 4, 8, 24 or 32 bits per pixel with a palette for the first
// three: the decoded form of every picture and what the canvas draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace qm {

// A palette entry; `flags` holds kPaletteNoCollapse for the grey ramps of
// greyscale pictures (kept for pictures written back as palettes).
struct TPaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t flags = 0;
  friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};
inline constexpr std::uint8_t kPaletteNoCollapse = 0x04;

// Colours in this unit and the picture units are 0x00RRGGBB numbers.
constexpr std::uint32_t RgbOf(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}
// Exchanges the lowest and the third byte: 0x00RRGGBB to a Windows colour
// value (red in the low byte) and back.
constexpr std::uint32_t SwapRedBlue(std::uint32_t color) {
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// Pixel memory comes zeroed from calloc, which skips the work for fresh
// pages the system hands over zeroed already; elements are not zeroed again.
template <typename T>
struct TZeroedAllocator {
  using value_type = T;
  TZeroedAllocator() = default;
  template <typename U>
  TZeroedAllocator(const TZeroedAllocator<U>&) {}
  T* allocate(std::size_t count) {
    void* memory = std::calloc(count, sizeof(T));
    if (!memory) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t) { std::free(memory); }
  template <typename U>
  void construct(U*) noexcept {}
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const TZeroedAllocator&, const TZeroedAllocator&) { return true; }
};

// Rows are stored top first, each padded to a multiple of 4 bytes. Pixels of
// 1 and 4 bits are packed with the leftmost pixel in the high bits; 24-bit
// pixels are blue, green, red; 32-bit pixels are 0xFFRRGGBB words (blue at
// the lowest address). A bitmap is empty until Create succeeds.
class TBitmap {
 public:
  // A bitmap of the size and format with every byte 0 and no palette. False
  // (and the bitmap empty) for a format other than 1, 4, 8, 24 or 32 bits, a
  // negative side, or more pixels than limits::kMaxPicturePixels.
  [[nodiscard]] bool Create(std::int32_t width, std::int32_t height, int bitsPerPixel);
  void Clear();

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  int BitsPerPixel() const { return bits_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  bool HasPalette() const { return bits_ <= 8; }
  std::size_t Stride() const { return stride_; }
  std::size_t ByteSize() const { return pixels_.size(); }

  std::uint8_t* Row(std::int32_t y) {
    return pixels_.data() + stride_ * static_cast<std::size_t>(y);
  }
  const std::uint8_t* Row(std::int32_t y) const {
    return pixels_.data() + stride_ * static_cast<std::size_t>(y);
  }

  std::vector<TPaletteEntry>& Palette() { return palette_; }
  const std::vector<TPaletteEntry>& Palette() const { return palette_; }
  // A palette entry as 0x00RRGGBB; black for an index the palette lacks.
  std::uint32_t PaletteRgb(std::uint32_t index) const;

  // The palette index of a pixel of a palette bitmap.
  std::uint32_t PixelIndex(std::int32_t x, std::int32_t y) const;
  void SetPixelIndex(std::int32_t x, std::int32_t y, std::uint32_t index);
  // The colour of any pixel as 0x00RRGGBB.
  std::uint32_t PixelRgb(std::int32_t x, std::int32_t y) const;

  // Turns the pixels into 24 or 32 bits per pixel through the palette
  // (nothing when already of that format); the palette is dropped.
  void ConvertTo(int bitsPerPixel);

  friend bool operator==(const TBitmap&, const TBitmap&) = default;

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  int bits_ = 24;
  std::size_t stride_ = 0;
  std::vector<std::uint8_t, TZeroedAllocator<std::uint8_t>> pixels_;
  std::vector<TPaletteEntry> palette_;
};

// The row length in bytes of a bitmap row: whole bytes for the pixels,
// rounded up to a multiple of 4.
std::size_t BitmapStride(std::int64_t width, int bitsPerPixel);

// A pixel rectangle; right and bottom lie just outside it.
struct TBitmapRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const TBitmapRect&, const TBitmapRect&) = default;
};

// The part of a picture that holds more than the background colour
// (0x00RRGGBB), keeping a margin of 5 background pixels around the content
// and never shrinking below about 10 pixels a side.
TBitmapRect CropToContent(const TBitmap& bitmap, std::uint32_t background);

// A grey ramp of `count` entries, entry i = i * 255 / (count - 1) rounded.
std::vector<TPaletteEntry> GreyRamp(int count);

}  // namespace qm
