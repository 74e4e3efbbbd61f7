#include "platform/fonts/SymbolEncoding.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/fonts/FontMatch.h"

namespace qm::platform {
namespace {

// The Symbol encoding from 0x20 to 0xFF; 0 where it defines no character.
// The glyph pieces of tall brackets and integrals take the Unicode 3.2
// fragments, and the radical extender the overline, so that a Unicode face
// has them.
// clang-format off
constexpr std::array<char16_t, 0xE0> kSymbolToUnicode = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,
};
// clang-format on

// A face serving the Symbol family whose character map is not a symbol one:
// each code is looked up as the character it stands for, and as itself when
// the face lacks that character. A face whose glyphs sit at the codes also
// takes Unicode characters by the codes that stand for them, and what it
// shows reads as those characters.
class TSymbolCodesFace final : public IFontFace {
 public:
  explicit TSymbolCodesFace(std::shared_ptr<IFontFace> face)
      : face_(std::move(face)),
        glyphsAtCodes_(GlyphsAtSymbolCodes([this](char32_t c) { return face_->GlyphIndex(c) != 0; })) {}

  const std::string& FamilyName() const override { return face_->FamilyName(); }
  const TFaceMetrics& Metrics() const override { return face_->Metrics(); }
  std::uint32_t GlyphIndex(char32_t character) const override {
    const char32_t unicode = SymbolCodeToUnicode(character);
    if (unicode != character) {
      if (const std::uint32_t glyph = face_->GlyphIndex(unicode)) return glyph;
      if (glyphsAtCodes_ && character >= 0xF020) return face_->GlyphIndex(character - 0xF000);
    }
    if (const std::uint32_t glyph = face_->GlyphIndex(character)) return glyph;
    if (!glyphsAtCodes_) return 0;
    const char16_t code = UnicodeToSymbolCode(character);
    return code != 0 ? face_->GlyphIndex(code) : 0;
  }
  std::int32_t GlyphAdvance(std::uint32_t glyph) const override {
    return face_->GlyphAdvance(glyph);
  }
  // The face's pairs told by the codes that stand for their characters.
  std::vector<TKernPair> KerningPairs() const override {
    std::vector<std::pair<char16_t, char16_t>> codeOf;  // Unicode, code
    for (char16_t code = 0x20; code <= 0xFF; ++code) {
      const char32_t unicode = SymbolCodeToUnicode(code);
      if (unicode != code || face_->GlyphIndex(unicode) != 0)
        codeOf.emplace_back(static_cast<char16_t>(unicode), code);
    }
    std::sort(codeOf.begin(), codeOf.end());
    const auto codesOf = [&](char16_t c) {
      return std::equal_range(codeOf.begin(), codeOf.end(), std::make_pair(c, char16_t{0}),
                              [](const auto& a, const auto& b) { return a.first < b.first; });
    };
    std::vector<TKernPair> pairs;
    for (const TKernPair& pair : face_->KerningPairs()) {
      const auto [firstFrom, firstTo] = codesOf(pair.first);
      const auto [secondFrom, secondTo] = codesOf(pair.second);
      for (auto first = firstFrom; first != firstTo; ++first) {
        for (auto second = secondFrom; second != secondTo; ++second)
          pairs.push_back({first->second, second->second, pair.amount});
      }
    }
    std::sort(pairs.begin(), pairs.end(), [](const TKernPair& a, const TKernPair& b) {
      return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    return pairs;
  }
  std::vector<std::uint8_t> FontData(std::uint32_t tableTag) const override {
    return face_->FontData(tableTag);
  }
  const IFontFace& GlyphSource() const override { return face_->GlyphSource(); }
  char32_t ShownCharacter(char32_t character) const override {
    const char32_t unicode = SymbolCodeToUnicode(character);
    if (unicode == character) return character;
    return glyphsAtCodes_ || face_->GlyphIndex(unicode) != 0 ? unicode : character;
  }

 private:
  std::shared_ptr<IFontFace> face_;
  bool glyphsAtCodes_;
};

}  // namespace

char16_t UnicodeToSymbolCode(char32_t character) {
  if (character < 0x80) return 0;
  for (std::size_t i = 0; i < kSymbolToUnicode.size(); ++i) {
    if (kSymbolToUnicode[i] == character) return static_cast<char16_t>(0x20 + i);
  }
  return 0;
}

char32_t SymbolCodeToUnicode(char32_t code) {
  const char32_t low = code >= 0xF020 && code <= 0xF0FF ? code - 0xF000 : code;
  if (low < 0x20 || low > 0xFF) return code;
  const char16_t unicode = kSymbolToUnicode[low - 0x20];
  return unicode == 0 ? code : unicode;
}

bool IsSymbolEncodedFamily(std::string_view family) { return FamilyKey(family) == "symbol"; }

std::shared_ptr<IFontFace> FaceForSymbolCodes(std::string_view family,
                                              std::shared_ptr<IFontFace> face) {
  if (!face || face->Metrics().symbol || !IsSymbolEncodedFamily(family)) return face;
  return std::make_shared<TSymbolCodesFace>(std::move(face));
}

}  // namespace qm::platform
