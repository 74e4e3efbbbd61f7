#include "platform/fonts/FontCoverage.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <string>

namespace qm::platform {
namespace {

struct FontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct CharSetDeleter {
  void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// The fonts fontconfig offers for a family, best match first. Sorting is
// slow, so each family is sorted once per process.
class TFallbackCache {
 public:
  const FcFontSet* SortedFor(const std::string& family) {
    auto found = sorted_.find(family);
    if (found != sorted_.end()) return found->second.get();
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result);
    return sorted_.emplace(family, FontSetPtr(set)).first->second.get();
  }

 private:
  std::map<std::string, FontSetPtr> sorted_;
};

TFallbackCache& Cache() {
  static TFallbackCache cache;
  return cache;
}

bool Covers(FcPattern* font, char32_t character) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
  return FcCharSetHasChar(charset, character);
}

std::string FamilyOf(FcPattern* font) {
  FcChar8* family = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(family);
}

}  // namespace

bool FontCoversChar(std::string_view family, char32_t character) {
  const FcFontSet* set = Cache().SortedFor(std::string(family));
  return set && set->nfont > 0 && Covers(set->fonts[0], character);
}

std::string FindFamilyCoveringChar(std::string_view family, char32_t character) {
  const FcFontSet* set = Cache().SortedFor(std::string(family));
  if (!set) return {};
  for (int i = 0; i < set->nfont; ++i) {
    if (Covers(set->fonts[i], character)) return FamilyOf(set->fonts[i]);
  }
  return {};
}

}  // namespace qm::platform
