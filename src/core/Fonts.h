// The program-wide font registry: one TRegFont per font name, referred to by
// slot 0 of every character format, never freed during the run; and the
// search for a font that has a given character.
#pragma once

#include <cstdint>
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

struct TRegFont {
  TFontRef ref = 0;
  std::u16string name;
  std::int32_t charset = kDefaultCharset;
  bool installed = false;  // a font of exactly this family is installed
  bool available = false;  // the name can be drawn (installed, or a known alias)
  bool symbol = false;     // the character set is the symbol set
  // Serial numbers of the open documents that use this font while it is
  // missing, sorted; read by the missing-font notification.
  std::vector<std::int32_t> missingInDocuments;

  // Adds a document's serial number once, keeping the list sorted.
  void NoteMissingIn(std::int32_t documentSerial);

 private:
  friend bool FontCoversChar(const TRegFont& font, char32_t character);
  mutable const platform::TCoverage* coverage_ = nullptr;
  mutable bool coverageKnown_ = false;
};

// The record of a name (compared without regard to case), made on first use.
TRegFont& FindOrAddFont(std::u16string_view name, std::int32_t charset = kDefaultCharset);
// The record behind a reference, or nullptr for 0 and unknown references.
TRegFont* RegFontByRef(TFontRef ref);

bool FontCoversChar(const TRegFont& font, char32_t character);

// The first font that has the character: the given font (a symbol font also
// has c >= 0xF000 when it has c - 0xF000, and the code is then lowered), then
// the fixed fallback fonts that are installed ("Arial" first), then any
// installed font. nullptr when no font has it.
TRegFont* FindFontForChar(char32_t& character, const TRegFont* font);

}  // namespace qm
