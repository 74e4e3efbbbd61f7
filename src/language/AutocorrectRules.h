// The seventeen AutoCorrect rules (replace list, capitals, Caps Lock,
// sentence starts, smart quotes, spacing, ordinals, fractions, Internet
// addresses, automatic lists, the French and Spanish rules, tables drawn
// with "+" and "|", horizontal lines from dashes), the core that runs a set
// of them at one position, and the two editing commands built on it: after
// a typed character that ends a word (25) and one rule at one word (26).
// Every change is made with ordinary edits inside the open operation, so
// that one Undo right after it takes it back and leaves what was typed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/OptionalService.h"
#include "document/Positions.h"
#include "document/TableRows.h"

namespace qm {

class TDoc;
class TAutocorrectLangOptions;

enum TAutocorrectRuleNumber : int {
  kAcRuleReplace = 0,
  kAcRuleTwoCapitals = 1,
  kAcRuleCapsLock = 2,
  kAcRuleSentenceStart = 3,
  kAcRuleQuotes = 4,
  kAcRuleSpareSpaces = 5,
  kAcRuleMissingSpaces = 6,
  kAcRuleNoBreakSpace = 7,
  kAcRuleOrdinals = 8,
  kAcRuleFractions = 9,
  kAcRuleHyperlinks = 10,
  kAcRuleLists = 11,
  kAcRuleLanguage1 = 12,
  kAcRuleLanguage2 = 13,
  kAcRuleLanguage3 = 14,
  kAcRuleTables = 15,
  kAcRuleLines = 16,
};
inline constexpr int kAcRuleCount = 17;
inline constexpr std::uint32_t kAcAllRules = (1u << kAcRuleCount) - 1;

// How the rules run: for the command on one word (and the tool), or as the
// user types.
inline constexpr std::uint32_t kAcModeCommand = 1;
inline constexpr std::uint32_t kAcModeTyping = 2;

// The per-rule answers of the AutoCorrect tool.
inline constexpr std::uint8_t kAcAsk = 0;
inline constexpr std::uint8_t kAcAlwaysAccept = 1;
inline constexpr std::uint8_t kAcAlwaysReject = 2;
std::array<std::uint8_t, kAcRuleCount>& AutocorrectAnswers();

// The last change a rule made, for the tool's question.
struct TAutocorrectChange {
  int rule = -1;
  std::u16string from, with;  // rule 0: the entry of the replace list
  std::u16string replaced;    // rule 0: the text replaced
  std::u16string applied;     // rule 0: the replacement as applied
  std::u16string word;        // the corrected word
  std::int32_t language = 0;  // primary
  std::int32_t paragraph = 0;
  std::int32_t start = 0, end = 0;  // offsets of the change
  char16_t quote = 0, quoteReplacement = 0;
  bool spaceAdded = false;     // rule 6
  std::int32_t spacesEnd = 0;  // rule 5: the end of the spaces removed
};
TAutocorrectChange& LastAutocorrectChange();

// The quotation marks of a quote style (0 “ ”, 1 « », 2 „ “, 3 » «): 0
// double opening, 1 double closing, 2 single opening, 3 single closing.
char16_t QuoteOfStyle(int style, int which);

// What the rules need of the program around them. Every hook may be left
// empty; the comment says what happens then.
struct TAutocorrectServices {
  // The spellchecker of the language accepts the word. Empty: no word is
  // known, so every word is open to correction.
  TOptionalService<bool(std::u16string_view word, std::int32_t language)> isCorrectlySpelt;
  // Caps Lock is on; nothing when it cannot be read. Empty: off.
  TOptionalService<std::optional<bool>()> capsLockOn;
  // Switches Caps Lock off. Empty: it stays.
  TOptionalService<void()> switchCapsLockOff;
  // Rule 11: starts or continues a list with the typed bullet or number at
  // the start of the paragraph, removing what was typed for it; true when
  // it did. Empty: no list is started.
  TOptionalService<bool(TDoc&, std::int32_t paragraph)> startAutoList;
  // The row formats of the user's default table (rule 15 gives a drawn
  // table the cell properties of its first row). Empty: read from "Default
  // Table.rtf" in the user data folder.
  TOptionalService<std::vector<TRowFormat>()> defaultTableFormat;
  // The look of the line rule 16 draws, as RTF drawing properties. Empty:
  // the settings' horizontal-line properties.
  TOptionalService<std::string()> horizontalLineProperties;
  // The AutoCorrect tool's run: the program's other windows are disabled
  // (false) while it asks, then enabled again (true) with the focus given
  // back. Empty: nothing changes.
  TOptionalService<void(bool enabled)> enableOtherWindows;
  // Shows or hides special symbols as the view command does; the tool shows
  // them for its run. Empty: the view option is set and the document
  // repainted.
  TOptionalService<void(TDoc&, bool shown)> showSpecialSymbols;
};
const TAutocorrectServices& AutocorrectServices();
// The user's horizontal-line properties: a run of RTF shape-property groups
// ("HRProps"); anything else gives none, so the line takes the built-in look.
std::string HorizontalLineProperties();
void SetAutocorrectServices(TAutocorrectServices services);

// Runs the rules of the set (bit n = rule n) in rule order at the position
// (just after the text to look at), which moves with the changes.
void AutoCorrectTyped(TDoc& document, TDocPos& position, std::uint32_t rules,
                      std::int32_t language, std::uint32_t mode);

// Whether a typed character ends a word, so that AutoCorrect looks at it.
bool EndsWordForAutocorrect(char32_t character);
// After a typed character: command 25 when AutoCorrect as you type is on,
// the character ends a word and nothing is selected.
void AutocorrectAfterTyped(TDoc& document, char32_t character);

// The replacement of rule 0 for the text before a position: the text
// replaced (near the end of `text`), the replacement and the index of the
// entry; nothing when no entry applies. `startsAtWordBoundary`: the text
// does not start inside a word.
struct TReplaceHit {
  std::size_t length = 0;  // of the replaced text
  std::size_t after = 0;   // characters after it: the separator just typed
  std::u16string replacement;
  std::int64_t entry = -1;
  bool hasMarkup = false;
};
std::optional<TReplaceHit> FindReplacementFor(std::u16string_view text,
                                              TAutocorrectLangOptions& options,
                                              bool startsAtWordBoundary);

// Command workers. 25: typed character = A, caret = data (TDocPos*, the
// document's caret when none). 26: position = data (TDocPos*), rule = A.
void InstallAutocorrectWorkers();

}  // namespace qm
