#include "platform/fonts/FontCoverage.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <string>

namespace qm::platform {

struct TCoverage {
  FcCharSet* charset;
};

namespace {

struct FontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

PatternPtr FamilyPattern(const std::string& family) {
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  return pattern;
}

FcCharSet* CharSetOf(FcPattern* font) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return nullptr;
  return charset;
}

std::string FamilyOf(FcPattern* font) {
  FcChar8* family = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(family);
}

// What fontconfig offers for a family, best match first, and the coverage of
// the best match. Sorting is slow, so each family is sorted once per process.
struct TFamilyFonts {
  FontSetPtr sorted;
  TCoverage coverage{nullptr};
};

class TFamilyCache {
 public:
  TFamilyFonts& For(std::string_view family) {
    const std::string key(family);
    auto found = families_.find(key);
    if (found != families_.end()) return found->second;
    PatternPtr pattern = FamilyPattern(key);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    TFamilyFonts fonts;
    fonts.sorted.reset(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (fonts.sorted && fonts.sorted->nfont > 0) {
      fonts.coverage.charset = CharSetOf(fonts.sorted->fonts[0]);
    }
    return families_.emplace(key, std::move(fonts)).first->second;
  }

 private:
  std::map<std::string, TFamilyFonts> families_;
};

TFamilyCache& Cache() {
  static TFamilyCache cache;
  return cache;
}

}  // namespace

const TCoverage* CoverageOf(std::string_view family) {
  const TFamilyFonts& fonts = Cache().For(family);
  return fonts.coverage.charset ? &fonts.coverage : nullptr;
}

bool Covers(const TCoverage* coverage, char32_t character) {
  return coverage && FcCharSetHasChar(coverage->charset, character);
}

bool IsFamilyInstalled(std::string_view family) {
  const std::string key(family);
  PatternPtr pattern = FamilyPattern(key);
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  FontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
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

}  // namespace qm::platform
