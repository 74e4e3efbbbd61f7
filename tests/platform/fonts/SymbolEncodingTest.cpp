// The Symbol font's codes read as the Unicode characters they stand for, and
// only where a face without a symbol character map serves the Symbol family.
#include "platform/fonts/SymbolEncoding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {
namespace {

TEST(SymbolEncoding, CodesOfTheSymbolFamilyReadAsTheirUnicodeCharacters) {
  struct TCase {
    std::string_view family;
    char32_t code, unicode;
  };
  const TCase cases[] = {
      {"Symbol", 0xB7, 0x2022},                                  // the list bullet
      {"Symbol", 0xF0B7, 0x2022},                                // its private-use form
      {"SYMBOL", 0xB7, 0x2022},                                  // family names ignore case
      {"Symbol", 0x61, 0x03B1},                                  // alpha
      {"Symbol", 0x41, 0x0391},                                  // Alpha
      {"Symbol", 0xD3, 0x00A9},                                  // copyright (serif)
      {"Symbol", 0xAE, 0x2192},                                  // arrow right
      {"Symbol", 0x20, 0x20},                                    // space
      {"Symbol", 0x09, 0x09},                                    // a tab is no code
      {"Symbol", 0x80, 0x80},                                    // undefined in the encoding
      {"Symbol", 0x2022, 0x2022},                                // already Unicode
      {"Wingdings", 0xB7, 0xB7},                                 // no standard Unicode mapping
      {"Wingdings", 0xF0A7, 0xF0A7}, {"Symbol MT", 0xB7, 0xB7},  // another family
  };
  // What a face serving the family draws for the code.
  const auto drawn = [](std::string_view family, char32_t code) {
    return IsSymbolEncodedFamily(family) ? SymbolCodeToUnicode(code) : code;
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(drawn(c.family, c.code), c.unicode)
        << c.family << " " << std::hex << static_cast<std::uint32_t>(c.code);
  }
}

// Glyph = character, as a Unicode face has them; no private-use glyphs.
class TUnicodeFace final : public IFontFace {
 public:
  explicit TUnicodeFace(bool symbolMap) { metrics_.symbol = symbolMap; }
  const std::string& FamilyName() const override { return name_; }
  const TFaceMetrics& Metrics() const override { return metrics_; }
  std::uint32_t GlyphIndex(char32_t c) const override { return c < 0xE000 ? c : 0; }
  std::int32_t GlyphAdvance(std::uint32_t glyph) const override {
    return glyph == 0x2022 ? 700 : 400;
  }
  std::vector<TKernPair> KerningPairs() const override {
    return {{u'A', u'V', -80}, {0x391, 0x392, -30}};
  }
  std::vector<std::uint8_t> FontData(std::uint32_t) const override { return {}; }

 private:
  std::string name_ = "Unicode";
  TFaceMetrics metrics_;
};

TEST(SymbolEncoding, OnlyASubstituteForTheSymbolFamilyLooksCodesUpByTheirCharacters) {
  const auto unicode = std::make_shared<TUnicodeFace>(false);
  const auto symbolMap = std::make_shared<TUnicodeFace>(true);
  EXPECT_EQ(FaceForSymbolCodes("Wingdings", unicode), unicode);
  EXPECT_EQ(FaceForSymbolCodes("Symbol", symbolMap), symbolMap);

  const auto symbol = FaceForSymbolCodes("Symbol", unicode);
  EXPECT_EQ(symbol->GlyphIndex(0xB7), 0x2022u);
  EXPECT_EQ(symbol->GlyphIndex(0xF0B7), 0x2022u);
  EXPECT_EQ(CharAdvanceUnits(*symbol, 0xB7), 700);
  EXPECT_EQ(symbol->ShownCharacter(0xB7), U'\u2022');
  EXPECT_EQ(symbol->GlyphIndex(0x80), 0x80u);  // undefined codes look up as themselves
  EXPECT_EQ(&symbol->GlyphSource(), unicode.get());
  // The face's kerning is told by the codes: Alpha Beta, not A V.
  const std::vector<TKernPair> pairs = symbol->KerningPairs();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].first, u'A');
  EXPECT_EQ(pairs[0].second, u'B');
  EXPECT_EQ(pairs[0].amount, -30);
}

// Glyphs at the single-byte codes only, under a map that claims Unicode.
class TCodesFace final : public IFontFace {
 public:
  const std::string& FamilyName() const override { return name_; }
  const TFaceMetrics& Metrics() const override { return metrics_; }
  std::uint32_t GlyphIndex(char32_t c) const override { return c >= 0x20 && c < 0xFF ? c : 0; }
  std::int32_t GlyphAdvance(std::uint32_t) const override { return 500; }
  std::vector<TKernPair> KerningPairs() const override { return {}; }
  std::vector<std::uint8_t> FontData(std::uint32_t) const override { return {}; }

 private:
  std::string name_ = "Codes";
  TFaceMetrics metrics_;
};

TEST(SymbolEncoding, AFaceWithItsGlyphsAtTheCodesShowsUnicodeTextAndReadsAsUnicode) {
  const auto symbol = FaceForSymbolCodes("Symbol", std::make_shared<TCodesFace>());
  struct TCase {
    char32_t character;
    std::uint32_t glyph;
    char32_t shown;
  };
  const TCase cases[] = {
      {0x61, 0x61, 0x03B1},      // a code: its glyph, read as alpha
      {0xF061, 0x61, 0x03B1},    // its private-use form
      {0x03B1, 0x61, 0x03B1},    // alpha typed as Unicode finds the code's glyph
      {0x2200, 0x22, 0x2200},    // for all
      {0x2122, 0xD4, 0x2122},    // the first of two codes for one character
      {0x31, 0x31, 0x31},        // a digit is itself
      {0x05D0, 0, 0x05D0},       // a character the encoding lacks has no glyph
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(symbol->GlyphIndex(c.character), c.glyph) << std::hex << static_cast<std::uint32_t>(c.character);
    EXPECT_EQ(symbol->ShownCharacter(c.character), c.shown) << std::hex << static_cast<std::uint32_t>(c.character);
  }
}

}  // namespace
}  // namespace qm::platform
