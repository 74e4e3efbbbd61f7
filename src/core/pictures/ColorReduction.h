// Colour work on bitmaps that the picture classes, the writers and printing
// share: exact reduction to a palette, octree quantizing with error
// diffusion, a quarter turn, lightening, the stand-in rendering of
// metafiles, and the front-coded word lists of the built-in resources.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/pictures/Bitmap.h"

namespace qm {

// The distinct colours (0x00RRGGBB, ascending) of a 24-bit bitmap, scanning
// the rows from the last; the scan stops after the row in which the count
// first exceeds 256.
std::vector<std::uint32_t> GetBitmapColors(const TBitmap& bitmap);

// Turns the bitmap into 24 bits and, when it has at most 256 colours, into a
// palette bitmap of 1 (up to 2 colours), 4 (up to 16) or 8 bits whose palette
// is the sorted colour list. With `forExport`, 3 to 16 colours are padded to
// 17 (adding the values 0, 1, 2, ...) so the result has 8 bits, as the
// writers of other formats want.
void ReduceToPalette(TBitmap& bitmap, bool forExport = false);

// A new 8-bit bitmap of 2^(bits + 1) palette entries chosen by an octree,
// the pixels mapped to the nearest entry (sum of channel differences) and,
// above 4 bits, dithered with serpentine Sierra error diffusion. Bits 0 gives
// black and white.
TBitmap QuantizeBitmap(const TBitmap& source, int bits);

// Replaces the bitmap by a copy turned a quarter turn counter-clockwise: the
// top edge becomes the left edge.
void RotateBitmap90(TBitmap& bitmap);

// Lightening toward white by a factor in tenths (7 unless set): value +
// (255 - value) * factor / 10.
int LightenFactor();
void SetLightenFactor(int tenths);
std::uint8_t LightenChannel(std::uint8_t value);
// A Windows colour value (red in the low byte) lightened channel by channel.
std::uint32_t LightenColor(std::uint32_t color);
// Turns the bitmap into 24 bits and lightens every byte with the factor.
void LightenBitmap(TBitmap& bitmap, int tenths);

// ---- Metafiles ----

// Metafiles are kept and saved but not played: this build has no player.
// Their stand-in is a white picture with a grey frame.

// The frame size of an enhanced metafile, or of a Windows metafile with a
// placeable header, in screen pixels at 96 per inch; {0, 0} when the bytes
// tell none.
struct TPixelSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
TPixelSize MetafileFrameSize(std::span<const std::uint8_t> metafile);
// The signature at byte 40 of an enhanced metafile (" EMF").
inline constexpr std::uint32_t kEmfSignature = 0x464D4520;
// The first four bytes of a Windows metafile with a placeable header.
inline constexpr std::uint32_t kPlaceableMetafileKey = 0x9AC6CDD7;

// Sets the bitmap to `size` (the metafile's frame when the width is 0, at
// least 1 x 1), draws the metafile on white and reduces it to a palette. A
// metafile that cannot be converted or drawn gets a grey-framed stand-in,
// and false is returned.
bool RenderMetafile(std::span<const std::uint8_t> metafile, TBitmap& bitmap, TPixelSize size);

// The grey of the stand-in's frame, 0x00RRGGBB.
inline constexpr std::uint32_t kPlaceholderFrameRgb = 0x808080;

// ---- Resource word lists ----

// The lines of a built-in list: a zlib stream of 8-bit lines (LF or CR LF)
// in which a line starting with a character of code 14 to 31 repeats the
// first (code - 13) characters of the previous line; each of two
// tab-separated parts is coded against the same part of the line before.
// Empty when the stream cannot be inflated.
std::vector<std::string> ExpandFrontCodedList(std::span<const std::uint8_t> compressed);

}  // namespace qm
