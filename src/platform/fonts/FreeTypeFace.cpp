/*
 * Opens font files through FreeType and answers for glyph ids, advances, ink, kerning and raw
 * tables in unscaled design units. OpenFontFile looks in a process-wide map first; a scalable face
 * it has to open is wrapped in TFreeTypeFace and stored there. The wrapper picks the character map
 * and reads the metrics once, while kerning pairs wait for the first request. GlyphInkOf and
 * FaceSourceOf reach that wrapper through GlyphSource, so they also work on a face that forwards
 * to one.
 */
#include "platform/fonts/FreeTypeFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/fonts/KernTable.h"

namespace qm::platform {
namespace {

// The library lives as long as the process: faces may be released by static
// destructors in any order.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library created = nullptr;
    if (FT_Init_FreeType(&created) != 0) return static_cast<FT_Library>(nullptr);
    return created;
  }();
  return library;
}

bool HasUnicodeMap(FT_Face face) {
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE) return true;
  }
  return false;
}

// True only for a font without a Unicode map, so the U+F000 handling that hangs on the `symbol`
// flag leaves fonts with such a map alone.
bool SelectSymbolMap(FT_Face face) {
  if (HasUnicodeMap(face)) return false;
  return FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
}

TFaceMetrics ReadMetrics(FT_Face face, bool symbol) {
  TFaceMetrics metrics;
  metrics.unitsPerEm = face->units_per_EM;
  metrics.symbol = symbol;
  metrics.outline = FT_IS_SCALABLE(face);
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (hhea) {
    metrics.ascender = hhea->Ascender;
    metrics.descender = hhea->Descender;
    metrics.lineGap = hhea->Line_Gap;
  } else {
    metrics.ascender = face->ascender;
    metrics.descender = face->descender;
    // Without an hhea table the gap is what the line height leaves over: height 1200, ascender 900
    // and descender -200 give 100.
    metrics.lineGap = std::max(0, face->height - (face->ascender - face->descender));
  }
  // These values stand when there is no usable OS/2 table. The descender is negative below the
  // baseline, while winDescent counts downwards, so the sign flips.
  metrics.winAscent = metrics.ascender;
  metrics.winDescent = -metrics.descender;
  metrics.avgCharWidth = metrics.unitsPerEm / 2;
  metrics.typoAscender = metrics.ascender;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF, so a non-null pointer alone does not
  // prove that the fields are filled.
  if (os2 && os2->version != 0xFFFF) {
    metrics.winAscent = os2->usWinAscent;
    metrics.winDescent = os2->usWinDescent;
    if (os2->xAvgCharWidth > 0) metrics.avgCharWidth = os2->xAvgCharWidth;
    metrics.typoAscender = os2->sTypoAscender;
  }
  return metrics;
}

class TFreeTypeFace final : public IFontFace {
 public:
  TFreeTypeFace(FT_Face face, TFaceSource file) : face_(face), file_(std::move(file)) {
    file_.bold = (face_->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    file_.italic = (face_->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // Has to come before ReadMetrics, which stores the flag, and before any lookup, which goes
    // through the map selected here.
    const bool symbol = SelectSymbolMap(face_);
    metrics_ = ReadMetrics(face_, symbol);
    if (face_->family_name) family_ = face_->family_name;
  }
  ~TFreeTypeFace() override { FT_Done_Face(face_); }
  TFreeTypeFace(const TFreeTypeFace&) = delete;
  TFreeTypeFace& operator=(const TFreeTypeFace&) = delete;

  const std::string& FamilyName() const override { return family_; }
  const TFaceMetrics& Metrics() const override { return metrics_; }

  std::uint32_t GlyphIndex(char32_t character) const override {
    std::uint32_t glyph = FT_Get_Char_Index(face_, character);
    // Symbol fonts keep their glyphs at U+F020..U+F0FF and answer the
    // single-byte codes there, as documents written with them expect.
    if (glyph == 0 && metrics_.symbol && character < 0x100) {
      glyph = FT_Get_Char_Index(face_, 0xF000 + character);
    }
    return glyph;
  }

  std::int32_t GlyphAdvance(std::uint32_t glyph) const override {
    if (glyph >= static_cast<std::uint32_t>(face_->num_glyphs)) return 0;
    FT_Fixed advance = 0;
    // With FT_LOAD_NO_SCALE the advance comes in design units instead of 16.16 pixels, so the cast
    // below drops no fraction.
    if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance) != 0) {
      return 0;
    }
    return static_cast<std::int32_t>(advance);
  }

  std::vector<TKernPair> KerningPairs() const override {
    // The optional tells "not read yet" from "read and empty", so a font without pairs is parsed
    // only once.
    if (!kerningPairs_) kerningPairs_ = ReadKerningPairs();
    return *kerningPairs_;
  }

  const TFaceSource& File() const { return file_; }

  std::optional<TGlyphInk> Ink(std::uint32_t glyph) const {
    if (glyph == 0) return std::nullopt;
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
      return std::nullopt;
    const FT_Glyph_Metrics& metrics = face_->glyph->metrics;
    const auto top = static_cast<std::int32_t>(metrics.horiBearingY);
    // Height runs down from the top edge: top 700 and height 900 give bottom 200. Ink wholly above
    // the baseline gets a negative bottom, as top 700 and height 200 give -500.
    return TGlyphInk{top, static_cast<std::int32_t>(metrics.height) - top};
  }

  std::vector<std::uint8_t> FontData(std::uint32_t tableTag) const override {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face_, tableTag, 0, nullptr, &length) != 0 || length == 0) return {};
    std::vector<std::uint8_t> data(length);
    if (FT_Load_Sfnt_Table(face_, tableTag, 0, data.data(), &length) != 0) return {};
    data.resize(length);
    return data;
  }

 private:
  // The characters of the basic plane that map to each glyph.
  std::unordered_map<std::uint32_t, std::vector<char16_t>> CharsByGlyph() const {
    std::unordered_map<std::uint32_t, std::vector<char16_t>> chars;
    FT_UInt glyph = 0;
    // The walk stops at glyph 0, FreeType's end mark, or beyond U+FFFF, since a kerning pair holds
    // 16-bit characters.
    for (FT_ULong code = FT_Get_First_Char(face_, &glyph); glyph != 0 && code <= 0xFFFF;
         code = FT_Get_Next_Char(face_, code, &glyph)) {
      chars[glyph].push_back(static_cast<char16_t>(code));
      // Matches the fallback in GlyphIndex: a glyph at U+F041 is listed under 0x41 as well, so
      // text in either form gets its kerning.
      if (metrics_.symbol && code >= 0xF020 && code <= 0xF0FF) {
        chars[glyph].push_back(static_cast<char16_t>(code - 0xF000));
      }
    }
    return chars;
  }

  std::vector<TKernPair> ReadKerningPairs() const {
    const std::vector<std::uint8_t> table = FontData(MakeTableTag("kern"));
    const std::vector<TGlyphKern> glyphPairs = ParseKernTable(table);
    std::vector<TKernPair> pairs;
    if (glyphPairs.empty()) return pairs;
    const auto charsByGlyph = CharsByGlyph();
    for (const TGlyphKern& kern : glyphPairs) {
      const auto left = charsByGlyph.find(kern.left);
      const auto right = charsByGlyph.find(kern.right);
      if (left == charsByGlyph.end() || right == charsByGlyph.end()) continue;
      // One glyph pair becomes a pair for each combination of characters: two on the left and
      // three on the right give six entries of the same amount.
      for (char16_t first : left->second) {
        for (char16_t second : right->second) pairs.push_back({first, second, kern.amount});
      }
    }
    std::sort(pairs.begin(), pairs.end(), [](const TKernPair& a, const TKernPair& b) {
      return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    return pairs;
  }

  FT_Face face_;
  TFaceSource file_;
  std::string family_;
  TFaceMetrics metrics_;
  mutable std::optional<std::vector<TKernPair>> kerningPairs_;
};

using TFaceKey = std::pair<std::string, int>;

std::map<TFaceKey, std::shared_ptr<IFontFace>>& OpenedFaces() {
  static std::map<TFaceKey, std::shared_ptr<IFontFace>> faces;
  return faces;
}

}  // namespace

std::shared_ptr<IFontFace> OpenFontFile(const std::string& path, int faceIndex) {
  auto& faces = OpenedFaces();
  const TFaceKey key{path, faceIndex};
  if (auto found = faces.find(key); found != faces.end()) return found->second;

  FT_Library library = Library();
  // FreeType takes a negative index as a request to examine the file without loading a face, so it
  // is refused here.
  if (!library || faceIndex < 0) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), faceIndex, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto opened = std::make_shared<TFreeTypeFace>(face, TFaceSource{path, faceIndex});
  // Only successes are remembered; a file that could not be opened is tried again on the next
  // call.
  faces.emplace(key, opened);
  return opened;
}

std::optional<TGlyphInk> GlyphInkOf(const IFontFace& face, char32_t character) {
  const auto* freeType = dynamic_cast<const TFreeTypeFace*>(&face.GlyphSource());
  // The character is looked up in the outer face, which may translate it first; the glyph id that
  // results belongs to the FreeType face underneath.
  return freeType ? freeType->Ink(face.GlyphIndex(character)) : std::nullopt;
}

std::optional<TFaceSource> FaceSourceOf(const IFontFace& face) {
  const auto* freeType = dynamic_cast<const TFreeTypeFace*>(&face.GlyphSource());
  if (!freeType) return std::nullopt;
  return freeType->File();
}

// The next OpenFontFile opens the file anew, even while earlier users still hold the old object.
void ForgetOpenedFontFiles() { OpenedFaces().clear(); }

}  // namespace qm::platform
