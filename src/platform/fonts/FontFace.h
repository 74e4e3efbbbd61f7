// A font face as measuring sees it: design-unit metrics, glyph presence and
// advances, kerning pairs and raw tables. FreeType faces implement it, and so
// can a test face with fixed values, so that layout can be tested without
// depending on the fonts a machine has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

// A font's vertical and average metrics in design units, as its hhea and OS/2
// tables give them.
struct TFaceMetrics {
  std::int32_t unitsPerEm = 1000;
  std::int32_t ascender = 0;      // hhea, above the baseline
  std::int32_t descender = 0;     // hhea, negative below the baseline
  std::int32_t lineGap = 0;       // hhea
  std::int32_t winAscent = 0;     // OS/2 usWinAscent (hhea ascender without OS/2)
  std::int32_t winDescent = 0;    // OS/2 usWinDescent, positive (-descender without OS/2)
  std::int32_t avgCharWidth = 0;  // OS/2 xAvgCharWidth (half the em without OS/2)
  std::int32_t typoAscender = 0;  // OS/2 sTypoAscender (hhea ascender without OS/2)
  bool outline = true;
  bool symbol = false;  // has a symbol character map instead of a Unicode one
};

// One kerning pair of characters; the amount in design units.
struct TKernPair {
  char16_t first;
  char16_t second;
  std::int32_t amount;
};

class IFontFace {
 public:
  virtual ~IFontFace() = default;

  virtual const std::string& FamilyName() const = 0;
  virtual const TFaceMetrics& Metrics() const = 0;
  // 0 when the face has no glyph for the character.
  virtual std::uint32_t GlyphIndex(char32_t character) const = 0;
  // Design units; a glyph index the face does not have measures as 0.
  virtual std::int32_t GlyphAdvance(std::uint32_t glyph) const = 0;
  // The pairs of the face's kerning table for characters of the basic
  // plane, sorted by first and then second character.
  virtual std::vector<TKernPair> KerningPairs() const = 0;
  // The raw bytes of a table (tag as MakeTableTag builds it), or of the whole
  // font file for tag 0; empty when there is no such table.
  virtual std::vector<std::uint8_t> FontData(std::uint32_t tableTag) const = 0;
  // The face whose glyphs and font file these are: this one, unless it only
  // looks characters up in another face by other characters.
  virtual const IFontFace& GlyphSource() const { return *this; }
  // The Unicode character that the character's glyph shows, for text read
  // back from what was drawn.
  virtual char32_t ShownCharacter(char32_t character) const { return character; }
};

// "kern" -> the big-endian 32-bit tag of the table.
constexpr std::uint32_t MakeTableTag(std::string_view name) {
  std::uint32_t tag = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = i < name.size() ? name[i] : ' ';
    tag = (tag << 8) | static_cast<unsigned char>(c);
  }
  return tag;
}

// The advance of a character's glyph (the missing-glyph advance when the face
// lacks the character), in design units.
inline std::int32_t CharAdvanceUnits(const IFontFace& face, char32_t character) {
  return face.GlyphAdvance(face.GlyphIndex(character));
}

}  // namespace qm::platform
