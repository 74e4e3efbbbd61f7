#include "core/Fonts.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "core/text/AsciiText.h"
#include "core/FontManager.h"
#include "core/ProgramState.h"
#include "core/text/Unicode.h"
#include "platform/fonts/FontCoverage.h"
#include "platform/fonts/FontMatch.h"

namespace qm {
namespace {

// Searched in this order for a character the document's font lacks.
constexpr std::array<std::u16string_view, 9> kFallbackFonts = {
    u"Arial",   u"Times New Roman", u"Verdana", u"Tahoma", u"Microsoft Sans Serif",
    u"Georgia", u"Cambria",         u"Calibri", u"Aptos"};

// The symbol fonts that the font manager keeps fixed records of. A record
// made for one of them here is a symbol font, installed or not, whatever
// character set the caller names: the records are shared by every document,
// and a document that names the font without the symbol set must not decide
// how the text of the documents read after it is taken.
constexpr std::array<std::u16string_view, 2> kFixedSymbolFonts = {u"Symbol", u"Wingdings"};

// Character-set suffixes that older documents append to a font's name.
constexpr std::array<std::u16string_view, 5> kCharsetSuffixes = {u" Baltic", u" Tur", u" Greek",
                                                                 u" Cyr", u" CE"};

std::u16string CaseKey(std::u16string_view name) {
  std::u16string key(name);
  for (char16_t& c : key) c = AsciiLower(c);
  return key;
}

bool EndsWithIgnoringCase(std::u16string_view text, std::u16string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return CaseKey(text.substr(text.size() - suffix.size())) == CaseKey(suffix);
}

struct Registry {
  std::vector<std::unique_ptr<TRegFont>> fonts;  // index = ref - 1
  std::map<std::u16string, TRegFont*> byName;
};

Registry& TheRegistry() { return ProgramState().Part<Registry>(); }

// The fixed fallback fonts that are installed, looked up once for each set
// of installed fonts.
struct TFallbackFonts {
  bool known = false;
  std::vector<TRegFont*> fonts;
};

TFallbackFonts& FallbackFonts() { return ProgramState().Part<TFallbackFonts>(); }

const std::vector<TRegFont*>& InstalledFallbackFonts() {
  TFallbackFonts& fallbacks = FallbackFonts();
  if (!fallbacks.known) {
    fallbacks.known = true;
    for (std::u16string_view name : kFallbackFonts) {
      if (platform::IsFamilyInstalled(Utf16ToUtf8(name))) {
        fallbacks.fonts.push_back(&FindOrAddFont(name));
      }
    }
  }
  return fallbacks.fonts;
}

// The name without its character-set suffix, when it has one: the last word
// of characters 33..128 after a blank.
std::u16string_view WithoutCharsetSuffix(std::u16string_view name) {
  for (std::u16string_view suffix : kCharsetSuffixes) {
    if (name.size() > suffix.size() && EndsWithIgnoringCase(name, suffix)) {
      return name.substr(0, name.size() - suffix.size());
    }
  }
  return {};
}

TRegFont& AddRecord(std::u16string_view name, std::int32_t charset) {
  Registry& registry = TheRegistry();
  auto font = std::make_unique<TRegFont>();
  font->ref = static_cast<TFontRef>(registry.fonts.size()) + 1;
  font->name = std::u16string(name);
  font->charset = charset;
  font->symbol = charset == kSymbolCharset;
  TRegFont& added = *font;
  registry.fonts.push_back(std::move(font));
  registry.byName.emplace(CaseKey(name), &added);
  return added;
}

}  // namespace

void TRegFont::NoteMissingIn(std::int32_t documentSerial) {
  auto at = std::lower_bound(missingInDocuments.begin(), missingInDocuments.end(), documentSerial);
  if (at == missingInDocuments.end() || *at != documentSerial) {
    missingInDocuments.insert(at, documentSerial);
  }
}

void TRegFont::ForgetCaches() {
  attached = {};
  coverage_ = nullptr;
  coverageKnown_ = false;
}

bool IsFixedSymbolFont(std::u16string_view name) {
  return std::any_of(kFixedSymbolFonts.begin(), kFixedSymbolFonts.end(),
                     [&](std::u16string_view fixed) { return CaseKey(name) == CaseKey(fixed); });
}

TRegFont* FindRegisteredFont(std::u16string_view name) {
  Registry& registry = TheRegistry();
  const auto found = registry.byName.find(CaseKey(name));
  return found == registry.byName.end() ? nullptr : found->second;
}

TRegFont& FindOrAddFont(std::u16string_view name, std::int32_t charset) {
  if (TRegFont* found = FindRegisteredFont(name)) return *found;
  const std::u16string_view base = WithoutCharsetSuffix(name);
  if (!base.empty()) {
    if (TRegFont* found = FindRegisteredFont(base)) return *found;
  }
  TRegFont& added = AddRecord(name, IsFixedSymbolFont(name) ? kSymbolCharset : charset);
  const std::string family = Utf16ToUtf8(name);
  added.installed = platform::IsFamilyInstalled(family);
  added.available =
      added.installed || IsInstalledFaceName(name) || platform::HasMetricCompatibleFont(family);
  return added;
}

TRegFont& RegisterInstalledFont(std::u16string_view name, std::int32_t charset,
                                std::int32_t pitchAndFamily) {
  TRegFont* font = FindRegisteredFont(name);
  if (!font) font = &AddRecord(name, charset);
  if (font->installed) return *font;
  font->charset = charset;
  font->pitchAndFamily = pitchAndFamily;
  font->installed = font->available = true;
  font->symbol = charset == kSymbolCharset;
  return *font;
}

TRegFont* RegFontByRef(TFontRef ref) {
  Registry& registry = TheRegistry();
  if (ref <= 0 || static_cast<std::size_t>(ref) > registry.fonts.size()) return nullptr;
  return registry.fonts[static_cast<std::size_t>(ref) - 1].get();
}

std::vector<TRegFont*> RegisteredFonts() {
  std::vector<TRegFont*> fonts;
  fonts.reserve(TheRegistry().byName.size());
  for (const auto& [key, font] : TheRegistry().byName) fonts.push_back(font);
  return fonts;
}

bool FontCoversChar(const TRegFont& font, char32_t character) {
  if (!font.coverageKnown_) {
    font.coverage_ = platform::CoverageOf(Utf16ToUtf8(font.name));
    font.coverageKnown_ = true;
  }
  return platform::Covers(font.coverage_, character);
}

void ForgetFallbackFonts() { FallbackFonts() = TFallbackFonts(); }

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
