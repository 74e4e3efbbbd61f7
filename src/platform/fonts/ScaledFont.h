// A face at one pixel size: its design units scaled to whole pixels the same
// way on every machine (linear scaling, rounded half away from zero; no
// hinting), so that measured widths and line breaks never depend on the
// screen or the rendering settings.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fonts/FontFace.h"

namespace qm::platform {

// A kerning pair with its amount in pixels.
struct TKernPairPx {
  char16_t first;
  char16_t second;
  std::int32_t amount;
};

class TScaledFont {
 public:
  // `emPixels` is the size of the em (the character height without internal
  // leading); at least 1. A positive `averageWidth` stretches the font
  // horizontally so that its average character is that many pixels wide.
  TScaledFont(std::shared_ptr<IFontFace> face, std::int32_t emPixels,
              std::int32_t averageWidth = 0);

  const IFontFace& Face() const { return *face_; }
  const std::shared_ptr<IFontFace>& SharedFace() const { return face_; }
  std::int32_t EmPixels() const { return em_; }

  // The cell: the OS/2 Windows ascent and descent, which bound every glyph.
  std::int32_t CellAscent() const { return Vertical(face_->Metrics().winAscent); }
  std::int32_t CellDescent() const { return Vertical(face_->Metrics().winDescent); }
  std::int32_t CellHeight() const { return CellAscent() + CellDescent(); }
  std::int32_t InternalLeading() const { return CellHeight() - em_; }
  // The hhea line gap beyond the cell, not below 0.
  std::int32_t ExternalLeading() const;
  std::int32_t AverageCharWidth() const;
  // The hhea ascender, descender (negative) and line gap.
  std::int32_t TypoAscent() const { return Vertical(face_->Metrics().ascender); }
  std::int32_t TypoDescent() const { return Vertical(face_->Metrics().descender); }
  std::int32_t TypoLineGap() const { return Vertical(face_->Metrics().lineGap); }

  bool HasGlyph(char32_t character) const { return face_->GlyphIndex(character) != 0; }
  std::int32_t Advance(char32_t character) const {
    return Horizontal(CharAdvanceUnits(*face_, character));
  }
  std::vector<TKernPairPx> KerningPairs() const;

  std::int32_t Vertical(std::int32_t units) const;
  std::int32_t Horizontal(std::int32_t units) const;

 private:
  std::shared_ptr<IFontFace> face_;
  std::int32_t em_;
  std::int32_t averageWidth_;
};

// value × numerator ÷ divisor rounded half away from zero; 0 for a divisor of 0.
std::int32_t ScaleRounded(std::int64_t value, std::int64_t numerator, std::int64_t divisor);

}  // namespace qm::platform
