// The program-wide font registry: one TRegFont per font name, referred to by
// slot 0 of every character format, never freed during the run; and the
// search for a font that has a given character. The font manager
// (core/FontManager.h) fills the records' installed fonts and measures with them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

namespace platform {
struct TCoverage;
}

// Slot 0 of a character format: 0 for no font, else the registered font's reference.
using TFontRef = std::int32_t;

enum TFontCharset : std::int32_t { kAnsiCharset = 0, kDefaultCharset = 1, kSymbolCharset = 2 };

// Pitch-and-family bits of a record.
enum TFontPitch : std::int32_t {
  kFixedPitch = 1,
  kVariablePitch = 2,
  kFamilyModern = 0x30,
};

struct TRegFont {
  TFontRef ref = 0;
  std::u16string name;
  std::int32_t charset = kDefaultCharset;
  std::int32_t pitchAndFamily = 0;
  bool installed = false;  // the enumeration of installed fonts reported it
  bool available = false;  // the name can be drawn (installed, a face name, or a metric alias)
  bool symbol = false;     // the character set is the symbol set
  // Serial numbers of the open documents that use this font while it is
  // missing, sorted; read by the missing-font notification.
  std::vector<std::int32_t> missingInDocuments;
  // Caches that other parts attach to the record; dropped when the installed
  // fonts change.
  std::array<std::shared_ptr<void>, 2> attached;

  // Adds a document's serial number once, keeping the list sorted.
  void NoteMissingIn(std::int32_t documentSerial);
  // Drops the attached caches and the character coverage.
  void ForgetCaches();

 private:
  friend bool FontCoversChar(const TRegFont& font, char32_t character);
  mutable const platform::TCoverage* coverage_ = nullptr;
  mutable bool coverageKnown_ = false;
};

// The record of a name (compared without regard to case), made on first use
// with the character set given, except that "Symbol" and "Wingdings" are
// always made symbol fonts. A name with one of the character-set suffixes
// " Baltic", " Tur", " Greek", " Cyr" or " CE" finds the record of the name
// without it when that exists.
TRegFont& FindOrAddFont(std::u16string_view name, std::int32_t charset = kDefaultCharset);
// "Symbol" and "Wingdings": the symbol fonts whose records are symbol fonts
// even before any caller has made them (see FindOrAddFont).
bool IsFixedSymbolFont(std::u16string_view name);
// The enumeration's entry: the record of an installed font, made or
// completed; a record already marked installed keeps its values.
TRegFont& RegisterInstalledFont(std::u16string_view name, std::int32_t charset,
                                std::int32_t pitchAndFamily);
// The record of exactly this name (without regard to case), or nullptr.
TRegFont* FindRegisteredFont(std::u16string_view name);
// The record behind a reference, or nullptr for 0 and unknown references.
TRegFont* RegFontByRef(TFontRef ref);
// Every record, sorted by name without regard to case.
std::vector<TRegFont*> RegisteredFonts();

bool FontCoversChar(const TRegFont& font, char32_t character);

// The first font that has the character: the given font (a symbol font also
// has c >= 0xF000 when it has c - 0xF000, and the code is then lowered), then
// the fixed fallback fonts that are installed ("Arial" first), then any
// installed font. nullptr when no font has it.
TRegFont* FindFontForChar(char32_t& character, const TRegFont* font);
// Makes the next search look the fallback fonts up again (the installed
// fonts changed).
void ForgetFallbackFonts();

}  // namespace qm
