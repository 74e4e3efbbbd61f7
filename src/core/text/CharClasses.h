// Process-wide character tables: word characters and their cache, the fixed
// character sets, special-character kinds, RTF shape property names, currency
// words, the field and style name tables and the screen-dependent defaults.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/OptionalService.h"

namespace qm {

// The apostrophes that may stand inside a word.
inline constexpr std::u16string_view kApostrophes = u"'`\u2018\u2019";

// ---------------------------------------------------------------------------
// Character sets

struct TCharRange {
  char16_t first;
  char16_t last;  // inclusive
};

// A sorted set of UTF-16 code units.
class TCharSetW {
 public:
  TCharSetW() = default;
  explicit TCharSetW(std::u16string_view singles, std::initializer_list<TCharRange> ranges = {});

  bool Contains(char16_t c) const;
  std::size_t Size() const { return members.size(); }
  std::span<const char16_t> Members() const { return members; }  // ascending
  TCharSetW Joined(const TCharSetW& other) const;

 private:
  std::vector<char16_t> members;
};

const TCharSetW& WhiteSpaceChars();  // the 20 blanks
const TCharSetW& BlankChars();       // white space and tab
const TCharSetW& SpecialSpaceChars();
const TCharSetW& QuoteChars();
const TCharSetW& DashChars();
const TCharSetW& PunctuationChars();  // 57 characters and white space
const TCharSetW& BreakOrSpaceChars();
const TCharSetW& MarkChars();          // paragraph, section, cell, row-end marks, breaks
const TCharSetW& ReservedNameChars();  // not allowed in file and bookmark names
const TCharSetW& LinkStopChars();      // reserved name characters and white space
const TCharSetW& LineBreakChars();
const TCharSetW& UrlTextChars();
const TCharSetW& WordBreakPunctChars();
const TCharSetW& SpellTrimChars();

// ---------------------------------------------------------------------------
// Byte tables of the RTF reader and writer

namespace detail {
constexpr std::array<std::uint8_t, 256> MakeRtfPlainChars() {
  std::array<std::uint8_t, 256> table{};
  for (int b = 32; b < 256; ++b) table[b] = 1;
  table['\\'] = table['{'] = table['}'] = table[160] = 0;
  return table;
}
constexpr std::array<std::uint8_t, 256> MakeAsciiLowerCase() {
  std::array<std::uint8_t, 256> table{};
  for (int b = 'a'; b <= 'z'; ++b) table[b] = static_cast<std::uint8_t>(b);
  for (int b = 'A'; b <= 'Z'; ++b) table[b] = static_cast<std::uint8_t>(b - 'A' + 'a');
  return table;
}
}  // namespace detail

// 1 for a byte that RTF output writes as it is, 0 for one that needs escaping.
inline constexpr std::array<std::uint8_t, 256> RtfPlainChars = detail::MakeRtfPlainChars();
// The lower-case letter of an ASCII letter, 0 for every other byte.
inline constexpr std::array<std::uint8_t, 256> AsciiLowerCase = detail::MakeAsciiLowerCase();

// ---------------------------------------------------------------------------
// Word classes

inline constexpr int kWordChar = 0;
inline constexpr int kNonWordChar = 1;

// kWordChar or kNonWordChar. Unknown characters are decided once by the
// Unicode properties (letters, digits and combining marks are word
// characters) and cached. In link mode the answer is membership of
// LinkStopChars instead and the cache is not consulted.
int IsNonWordChar(char16_t c);
inline bool IsWordChar(char16_t c) { return IsNonWordChar(c) == kWordChar; }
// A non-word character that is not white space: punctuation.
bool IsNonSpaceSeparator(char16_t c);
// A letter or digit, and a letter, by the Unicode properties (a lone
// surrogate is neither).
bool IsCharAlphaNumeric(char16_t c);
bool IsCharAlpha(char16_t c);
// The text in capitals by the Unicode case mappings (no locale rules).
std::u16string UpperCaseText(std::u16string_view text);
// Any class other than kWordChar is stored as kNonWordChar.
void SetCharWordClass(char16_t c, int wordClass);

inline constexpr int kApostropheWord = 0;
inline constexpr int kApostropheSeparator = 1;
inline constexpr int kApostropheFromOption = 2;
// Applies the class to ' ` U+2018 U+2019. kApostropheFromOption asks the
// reader installed below whether "Always treat apostrophes as punctuation
// marks" is on (separators) or off (word characters); with no reader
// installed the option counts as off. Other modes change nothing.
void SetApostropheWordClass(int mode);
void SetApostropheOptionReader(TOptionalService<bool()> reader);

// Returns every cached class to its state at start-up.
void ResetWordClassCache();

// Link mode: set while the URL-like word around a position is found.
void SetLinkMode(bool on);
bool LinkMode();

// Sets link mode for a scope and restores the previous state.
class TLinkModeScope {
 public:
  TLinkModeScope() : previous(LinkMode()) { SetLinkMode(true); }
  ~TLinkModeScope() { SetLinkMode(previous); }
  TLinkModeScope(const TLinkModeScope&) = delete;
  TLinkModeScope& operator=(const TLinkModeScope&) = delete;

 private:
  bool previous;
};

// ---------------------------------------------------------------------------
// Single-character tests

// The special-character kind a text character becomes in a paragraph: 9 tab,
// 7 line break, 8 page break, 6 column break, 12 non-breaking hyphen,
// 15 optional hyphen, 11 no-break space; 0 for an ordinary character.
int SpecialCharKind(char16_t c);
bool IsCJKChar(char16_t c);

// ---------------------------------------------------------------------------
// RTF shape properties

inline constexpr int kShapePropCount = 25;

// Case-insensitive (ASCII); -1 when the name is empty or unknown.
int ShapePropCodeByName(std::string_view name);
// Empty when the code is unknown.
std::string_view ShapePropNameByCode(int code);
// kUndefined (0x80000000) when the property has no default.
std::int32_t ShapePropDefault(int code);

// ---------------------------------------------------------------------------
// Currency words that number parsing ignores

inline constexpr int kCurrencyWordCount = 10;
// Empty outside 0..kCurrencyWordCount-1.
std::u16string CurrencyWord(int index);

// ---------------------------------------------------------------------------
// Name tables: UTF-8 names, each carrying a number, looked up by name
// through a sorted index and by number in the order given.

struct TNumberedName {
  std::string name;
  int number;
};

class TNameTable {
 public:
  enum class TCase { kSensitive, kInsensitive };

  // `nameForMissing` is what NameOf answers for a number no entry carries.
  TNameTable(std::vector<TNumberedName> entriesInOrder, TCase mode,
             std::string nameForMissing = {});

  // -1 when no entry has the name.
  int NumberOf(std::string_view name) const;
  // The first entry, in the order given, that carries the number.
  std::string_view NameOf(int number) const;
  std::size_t Count() const { return entries.size(); }
  // Entries sorted by name.
  std::span<const TNumberedName> Sorted() const { return sorted; }

 private:
  bool Less(std::string_view a, std::string_view b) const;

  std::vector<TNumberedName> entries;
  std::vector<TNumberedName> sorted;
  TCase caseMode;
  std::string missingName;
};

// Word field names by field type number ("?" for the numbers without one),
// with "E" and "EX" as aliases of XE; case-insensitive.
const TNameTable& FieldTypeNames();
inline constexpr int kFieldTypeCount = 96;

// French, German and Spanish names of the general format switches, each
// carrying the switch index (0 alphabetic, 1 ALPHABETIC, 2 Arabic, 3 Caps,
// 4 FirstCap, 5 MERGEFORMAT); case-sensitive, since two switches differ
// only by case.
const TNameTable& FieldSwitchNames();

// The 92 built-in style names with their built-in numbers (Word's for
// 0..90, 91 "TOC Title"); case-insensitive.
inline constexpr int kBuiltinStyleCount = 92;
const TNameTable& BuiltinStyleNamesEnglish();
// The names the interface shows; the language pack will supply translations.
const TNameTable& BuiltinStyleNames();

// ---------------------------------------------------------------------------
// Screen-dependent defaults

inline constexpr std::uint32_t kStatusBarPanelsDefault = 0x1FC075;
inline constexpr std::uint32_t kStatusBarPanelsAltDefault = 0x160075;

struct TScreenDefaults {
  std::uint32_t statusBarPanels;     // the usual default of "SBarPanels3"
  std::uint32_t statusBarPanelsAlt;  // the default under the other start-up condition
  int menuTextWidthLimit;            // pixels, for menu and toolbar texts
};

// From the monitor width in pixels and the screen DPI (96 when not positive):
// wider screens show more status-bar panels.
TScreenDefaults ScreenDependentDefaults(int monitorWidth, int screenDpi);

// ---------------------------------------------------------------------------

// Builds every table above. Each one is also built on first use, so this
// only moves the work to start-up; calling it again changes nothing.
void InitCharClasses();

}  // namespace qm
