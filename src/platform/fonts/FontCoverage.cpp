#include "platform/fonts/FontCoverage.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/fonts/FontConfigHandles.h"
#include "platform/fonts/FontFaces.h"
#include "platform/fonts/SymbolEncoding.h"

namespace qm::platform {

// Either a fontconfig character set or a registered face.
struct TCoverage {
  FcCharSet* charset = nullptr;
  std::shared_ptr<IFontFace> face;
  // The family's codes are drawn as the characters they stand for when its
  // font is a Unicode one (FaceForSymbolCodes), so they are covered as those.
  bool symbolCodes = false;
};

namespace {

FcCharSet* CharSetOf(FcPattern* font) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return nullptr;
  return charset;
}

std::string FamilyOf(FcPattern* font) { return PatternString(font, FC_FAMILY); }

// What fontconfig offers for a family, best match first, and the coverage of
// the best match. Sorting is slow, so each family is sorted once per process.
struct TFamilyFonts {
  TFcFontSetPtr sorted;
  TCoverage coverage;
};

class TFamilyCache {
 public:
  TFamilyFonts& For(std::string_view family) {
    const std::string key(family);
    auto found = families_.find(key);
    if (found != families_.end()) return found->second;
    TFcPatternPtr pattern = FamilyPattern(key);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    TFamilyFonts fonts;
    fonts.sorted.reset(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (fonts.sorted && fonts.sorted->nfont > 0) {
      fonts.coverage.charset = CharSetOf(fonts.sorted->fonts[0]);
    }
    fonts.coverage.symbolCodes = IsSymbolEncodedFamily(family);
    return families_.emplace(key, std::move(fonts)).first->second;
  }

 private:
  std::map<std::string, TFamilyFonts> families_;
};

TFamilyCache& Cache() {
  static TFamilyCache cache;
  return cache;
}

// Coverage handles of registered faces; the list only grows, so that a handle
// stays valid after the cache is forgotten.
struct TFaceCoverages {
  std::deque<TCoverage> handles;
  std::map<const IFontFace*, const TCoverage*> byFace;
};

TFaceCoverages& FaceCoverages() {
  static TFaceCoverages coverages;
  return coverages;
}

const TCoverage* CoverageOfFace(std::shared_ptr<IFontFace> face) {
  TFaceCoverages& coverages = FaceCoverages();
  if (auto found = coverages.byFace.find(face.get()); found != coverages.byFace.end()) {
    return found->second;
  }
  const IFontFace* key = face.get();
  coverages.handles.push_back({nullptr, std::move(face)});
  return coverages.byFace.emplace(key, &coverages.handles.back()).first->second;
}

}  // namespace

const TCoverage* CoverageOf(std::string_view family) {
  if (auto face = RegisteredFace(family)) return CoverageOfFace(std::move(face));
  const TFamilyFonts& fonts = Cache().For(family);
  return fonts.coverage.charset ? &fonts.coverage : nullptr;
}

bool Covers(const TCoverage* coverage, char32_t character) {
  if (!coverage) return false;
  if (coverage->face) return coverage->face->GlyphIndex(character) != 0;
  const auto has = [coverage](char32_t c) { return FcCharSetHasChar(coverage->charset, c); };
  if (coverage->symbolCodes) {
    const char32_t unicode = SymbolCodeToUnicode(character);
    if (unicode != character && has(unicode)) return true;
    if (const char16_t code = UnicodeToSymbolCode(character); code && GlyphsAtSymbolCodes(has))
      return has(code);
  }
  return has(character);
}

bool IsFamilyInstalled(std::string_view family) {
  if (RegisteredFace(family)) return true;
  const std::string key(family);
  TFcPatternPtr pattern = FamilyPattern(key);
  TFcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  TFcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  return fonts && fonts->nfont > 0;
}

std::string FindFamilyCoveringChar(std::string_view family, char32_t character) {
  const TFamilyFonts& fonts = Cache().For(family);
  if (!fonts.sorted) return {};
  for (int i = 0; i < fonts.sorted->nfont; ++i) {
    FcCharSet* charset = CharSetOf(fonts.sorted->fonts[i]);
    if (charset && FcCharSetHasChar(charset, character)) return FamilyOf(fonts.sorted->fonts[i]);
  }
  return {};
}

void ForgetFontCoverage() {
  // Moving the map keeps its nodes, and with them the handles, alive.
  static std::deque<TFamilyCache> retired;
  retired.push_back(std::move(Cache()));
  Cache() = TFamilyCache();
  FaceCoverages().byFace.clear();
}

}  // namespace qm::platform
