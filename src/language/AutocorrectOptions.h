// AutoCorrect's data per language (replace list, exceptions, ordinal
// endings, quote style, spacing rules, French and Spanish rules), its
// global switches, and the manager that loads a language's set on first use
// and writes the user's changes as differences from the built-in lists.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

class TSettingsStorage;

// Bits of the global "Flags" of section "Autocorrect".
enum TAutocorrectFlag : std::uint16_t {
  kAcAsYouType = 0x1,
  kAcTwoInitialCaps = 0x2,
  kAcSentenceCaps = 0x4,
  kAcCapsLock = 0x8,
  kAcSmartSpaces = 0x10,
  kAcReplaceText = 0x20,
  kAcOrdinals = 0x40,
  kAcFractions = 0x80,
  kAcHyperlinks = 0x100,
  kAcAutoLists = 0x200,
  kAcChangeAllAdds = 0x400,
  kAcMatchTables = 0x800,
  kAcHorizontalLines = 0x1000,
};

struct TAutocorrectSwitches {
  std::uint16_t flags = 0x1BFF;
  std::uint8_t autoBullets = 0x1F;
  // Extensions that make a word a file address, like an Internet address.
  std::vector<std::u16string> fileExtensions;

  TAutocorrectSwitches();
  void Read(TSettingsStorage& settings);
  void Write(TSettingsStorage& settings) const;
};

// Spacing flags of a language.
inline constexpr std::uint8_t kAcStraightQuotes = 0x01;
inline constexpr std::uint8_t kAcDoubleSpaceAllowed = 0x02;
inline constexpr std::uint8_t kAcNoBreakSpaces = 0x04;
inline constexpr std::uint8_t kAcThinBeforePunctuation = 0x20;
inline constexpr std::uint8_t kAcThinInsideGuillemets = 0x40;
inline constexpr std::uint8_t kAcThinBeforeColon = 0x80;

// Language-specific rules: French (index 0), Spanish (index 1).
inline constexpr std::uint32_t kAcFrenchLigatures = 0x1;
inline constexpr std::uint32_t kAcFrenchThousands = 0x2;
inline constexpr std::uint32_t kAcFrenchUnaccentedCaps = 0x4;
inline constexpr std::uint32_t kAcSpanishOrdinals = 0x1;
inline constexpr std::uint32_t kAcSpanishInvertedMarks = 0x2;
// The rules index and rule count of a primary language (-1, 0 for none).
std::pair<int, int> AutocorrectLangRules(std::int32_t primary);

// A word split into its number and ending: "21st", or with roman numerals
// allowed "XIXe" (number "19").
struct TOrdinalParts {
  std::u16string number;
  bool isRoman = false;
  std::u16string ending;
};
bool SplitOrdinal(std::u16string_view text, bool romanAllowed, TOrdinalParts& parts);

class TAutocorrectLangOptions {
 public:
  // Loads the set of the primary language from the settings and the
  // built-in lists; `userLocale` decides the French spacing defaults.
  TAutocorrectLangOptions(std::int32_t language, TSettingsStorage& settings,
                          std::int32_t userLocale);

  std::int32_t Language() const { return language_; }
  // Takes every value of the other set (an editor's way back on Cancel).
  void CopyFrom(const TAutocorrectLangOptions& other) { *this = other; }

  // ---- The replace list: "from" TAB "with", one entry a line ----
  const std::vector<std::u16string>& ReplaceList() const { return replaceList_; }
  // The entry whose "from" equals `from` without regard to case, or -1.
  std::int64_t FindReplacement(std::u16string_view from) const;
  std::pair<std::u16string, std::u16string> GetPair(std::size_t index) const;
  void SetReplacement(std::u16string_view from, std::u16string_view with);
  void RemoveReplacement(std::size_t index);
  // Replaces the whole list by lines "from" TAB "with"; lines without a TAB
  // or with an empty "from" are dropped, later repeats of a "from" too.
  void SetReplaceList(std::vector<std::u16string> lines);
  // The list the language comes with, in the list's order.
  std::vector<std::u16string> BuiltInReplaceList() const;
  std::size_t LongestFrom() const { return longestFrom_; }
  bool replaceListChanged = false;

  // ---- Exceptions (sorted, compared without regard to case) ----
  const std::vector<std::u16string>& CapitalisationExceptions() const { return capExceptions_; }
  const std::vector<std::u16string>& OtherExceptions() const { return otherExceptions_; }
  void SetCapitalisationExceptions(std::vector<std::u16string> words);
  void SetOtherExceptions(std::vector<std::u16string> words);
  bool IsOtherException(std::u16string_view word) const;

  // ---- Ordinals ----
  const std::vector<std::u16string>& Ordinals() const { return ordinals_; }
  bool OrdinalsEditable() const { return ordinalsEditable_; }
  // Replaces an editable list (a fixed one stays).
  void SetOrdinals(std::vector<std::u16string> ordinals);
  // The ending of an ordinal such as "21st" as (start, length), else none.
  std::optional<std::pair<std::size_t, std::size_t>> FindOrdinalSuffix(std::u16string_view word);

  // ---- Quotes and spacing ----
  std::uint8_t quoteStyle = 0;  // 0 “ ”, 1 « », 2 „ “, 3 » «
  std::uint8_t spacingFlags = 0x1F;
  std::uint32_t languageFlags = 0x7FFFFFFF;
  int RulesIndex() const { return rulesIndex_; }
  bool IsOpeningQuote(char16_t c) const;
  bool IsClosingQuote(char16_t c) const;
  bool IsOpeningQuoteOrBracket(char16_t c) const;
  bool IsClosingQuoteOrBracket(char16_t c) const;
  char16_t NonBreakingSpaceFor(char16_t c) const;
  // Characters after / before which smart spacing puts no space (sorted).
  std::u16string noSpaceAfter;
  std::u16string noSpaceBefore;

  // ---- French ligatures ----
  std::u16string ApplyLigatures(std::u16string_view text) const;

  // ---- Decisions of one correction run: 1 always accept, 2 always reject ----
  std::vector<std::pair<std::u16string, int>> decisions;
  int DecisionFor(std::u16string_view replaced) const;

  // Writes section "Autocorrect\<language>" as differences from the defaults
  // and the built-in lists.
  void WriteSection(TSettingsStorage& settings) const;

 private:
  void UpdateReplaceIndex();
  void SortOrdinals();

  std::int32_t language_;
  std::int32_t userLocale_;
  int rulesIndex_ = -1;
  std::vector<std::u16string> capExceptions_;
  std::vector<std::u16string> otherExceptions_;
  std::vector<std::u16string> replaceList_;
  std::size_t longestFrom_ = 0;
  bool ordinalsEditable_ = false;
  bool ordinalsSorted_ = false;
  std::vector<std::u16string> ordinals_;
};

// The printable characters smart spacing may put a space before or after,
// ascending: what the spacing sets of a language are edited as.
const std::u16string& PrintableSpacingCandidates();

// "æ" written out as "ae", "Œ" as "OE" (or "Oe" in a capitalised word);
// true when the text changed.
bool ExpandLigatures(std::u16string& text);

class TAutocorrectManager {
 public:
  // `settings` is the store read at start-up; `userLocale` the user's locale.
  TAutocorrectManager(TSettingsStorage& settings, std::int32_t userLocale);
  // The option set of the identifier's primary language, loaded on first use.
  TAutocorrectLangOptions& LangOptions(std::int32_t language);
  TAutocorrectSwitches& Switches() { return switches_; }
  // Writes every AutoCorrect section: the loaded languages as they are now,
  // the others copied unchanged from the settings read at start-up.
  void SaveToIni(TSettingsStorage& file) const;
  // The end of a correction run forgets its decisions.
  void ForgetDecisions();

 private:
  TSettingsStorage& settings_;
  std::int32_t userLocale_;
  TAutocorrectSwitches switches_;
  std::vector<std::unique_ptr<TAutocorrectLangOptions>> languages_;
};

// The program's manager, made on first use over the settings read at start-up.
TAutocorrectManager& GetAutocorrectManager();

}  // namespace qm
