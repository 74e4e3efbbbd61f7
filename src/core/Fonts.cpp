#include "core/Fonts.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "core/Unicode.h"
#include "platform/fonts/FontCoverage.h"

namespace qm {
namespace {

// Searched in this order for a character the document's font lacks.
constexpr std::array<std::u16string_view, 9> kFallbackFonts = {
    u"Arial",   u"Times New Roman", u"Verdana", u"Tahoma", u"Microsoft Sans Serif",
    u"Georgia", u"Cambria",         u"Calibri", u"Aptos"};

std::u16string CaseKey(std::u16string_view name) {
  std::u16string key(name);
  for (char16_t& c : key) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return key;
}

struct Registry {
  std::vector<std::unique_ptr<TRegFont>> fonts;  // index = ref - 1
  std::map<std::u16string, TRegFont*> byName;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// The fixed fallback fonts that are installed, looked up once.
const std::vector<TRegFont*>& InstalledFallbackFonts() {
  static const std::vector<TRegFont*> fonts = [] {
    std::vector<TRegFont*> installed;
    for (std::u16string_view name : kFallbackFonts) {
      if (platform::IsFamilyInstalled(Utf16ToUtf8(name))) installed.push_back(&FindOrAddFont(name));
    }
    return installed;
  }();
  return fonts;
}

}  // namespace

void TRegFont::NoteMissingIn(std::int32_t documentSerial) {
  auto at = std::lower_bound(missingInDocuments.begin(), missingInDocuments.end(), documentSerial);
  if (at == missingInDocuments.end() || *at != documentSerial) {
    missingInDocuments.insert(at, documentSerial);
  }
}

TRegFont& FindOrAddFont(std::u16string_view name, std::int32_t charset) {
  Registry& registry = TheRegistry();
  const std::u16string key = CaseKey(name);
  if (auto found = registry.byName.find(key); found != registry.byName.end()) {
    return *found->second;
  }
  auto font = std::make_unique<TRegFont>();
  font->ref = static_cast<TFontRef>(registry.fonts.size()) + 1;
  font->name = std::u16string(name);
  font->charset = charset;
  font->symbol = charset == kSymbolCharset;
  font->installed = platform::IsFamilyInstalled(Utf16ToUtf8(name));
  font->available = font->installed;
  TRegFont& added = *font;
  registry.fonts.push_back(std::move(font));
  registry.byName.emplace(key, &added);
  return added;
}

TRegFont* RegFontByRef(TFontRef ref) {
  Registry& registry = TheRegistry();
  if (ref <= 0 || static_cast<std::size_t>(ref) > registry.fonts.size()) return nullptr;
  return registry.fonts[static_cast<std::size_t>(ref) - 1].get();
}

bool FontCoversChar(const TRegFont& font, char32_t character) {
  if (!font.coverageKnown_) {
    font.coverage_ = platform::CoverageOf(Utf16ToUtf8(font.name));
    font.coverageKnown_ = true;
  }
  return platform::Covers(font.coverage_, character);
}

TRegFont* FindFontForChar(char32_t& character, const TRegFont* font) {
  if (font) {
    auto* given = const_cast<TRegFont*>(font);
    if (FontCoversChar(*font, character)) return given;
    if (font->symbol && character >= 0xF000 && FontCoversChar(*font, character - 0xF000)) {
      character -= 0xF000;
      return given;
    }
  }
  for (TRegFont* fallback : InstalledFallbackFonts()) {
    if (FontCoversChar(*fallback, character)) return fallback;
  }
  const std::string start = font ? Utf16ToUtf8(font->name) : std::string();
  const std::string family = platform::FindFamilyCoveringChar(start, character);
  if (family.empty()) return nullptr;
  return &FindOrAddFont(Utf8ToUtf16(family));
}

}  // namespace qm
