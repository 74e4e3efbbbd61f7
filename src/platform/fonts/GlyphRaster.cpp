/*
 * Draws one glyph into a box of grey values whose size the caller sets. RenderGlyph takes the file
 * and the glyph id from the measuring face, opens the same file again in a separate FreeType
 * library, renders it at the wanted size and copies the pixels that fall inside the box. One mutex
 * guards that library from opening the face to closing it.
 */
#include "platform/fonts/GlyphRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/fonts/FreeTypeFace.h"

namespace qm::platform {
namespace {

// Holds a box to 16,777,216 bytes of coverage. It also caps the em, so a request for 5000 pixels
// is drawn at 4096 rather than refused.
constexpr std::int32_t kMaxSide = 4096;

// A library of its own: rendering sets a size on the face, which the shared
// faces of measuring must not see.
struct TRasterLibrary {
  FT_Library library = nullptr;
  std::mutex mutex;
  TRasterLibrary() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
};

TRasterLibrary& Raster() {
  // Lives as long as the process, like the measuring library.
  static TRasterLibrary* raster = new TRasterLibrary;
  return *raster;
}

struct TFaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

}  // namespace

std::optional<TGlyphCoverage> RenderGlyph(const IFontFace& face, char32_t character,
                                          std::int32_t emPixels, std::int32_t width,
                                          std::int32_t height, std::int32_t baseline) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || emPixels <= 0)
    return std::nullopt;
  const std::optional<TFaceSource> source = FaceSourceOf(face);
  const std::uint32_t glyph = face.GlyphIndex(character);
  if (!source || glyph == 0) return std::nullopt;
  TRasterLibrary& raster = Raster();
  const std::lock_guard lock(raster.mutex);
  if (!raster.library) return std::nullopt;
  FT_Face opened = nullptr;
  if (FT_New_Face(raster.library, source->path.c_str(), source->faceIndex, &opened) != 0)
    return std::nullopt;
  // Declared after the lock and so destroyed before it: the face is closed while the mutex is
  // still held.
  const std::unique_ptr<FT_FaceRec_, TFaceCloser> owned(opened);
  if (FT_Set_Pixel_Sizes(opened, 0, static_cast<FT_UInt>(std::min(emPixels, kMaxSide))) != 0 ||
      FT_Load_Glyph(opened, glyph, FT_LOAD_DEFAULT) != 0 ||
      FT_Render_Glyph(opened->glyph, FT_RENDER_MODE_NORMAL) != 0)
    return std::nullopt;
  const FT_GlyphSlot slot = opened->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
    return std::nullopt;
  TGlyphCoverage coverage;
  coverage.width = width;
  coverage.height = height;
  coverage.alpha.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  const std::int64_t left = slot->bitmap_left;
  // bitmap_top counts upwards from the baseline, so baseline 20 and bitmap_top 15 put the first
  // row at y = 5. The 64-bit sum cannot overflow for extreme baselines.
  const std::int64_t top = std::int64_t{baseline} - slot->bitmap_top;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const std::int64_t y = top + row;
    if (y < 0 || y >= height) continue;
    // Pitch is signed and may differ from the width; converting the row first keeps a negative
    // pitch from becoming a huge unsigned product.
    const unsigned char* sourceRow = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const std::int64_t x = left + column;
      if (x < 0 || x >= width) continue;
      // Mono bitmaps pack eight pixels into a byte, highest bit first: column 10 is in byte 1,
      // shifted right by 5.
      const std::uint8_t value =
          bitmap.pixel_mode == FT_PIXEL_MODE_GRAY
              ? sourceRow[column]
              : ((sourceRow[column / 8] >> (7 - column % 8)) & 1 ? 255 : 0);
      coverage.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)] = value;
    }
  }
  return coverage;
}

}  // namespace qm::platform
