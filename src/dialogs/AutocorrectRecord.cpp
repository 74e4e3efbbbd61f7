/*
 * Edits the AutoCorrect settings on behalf of the dialogs, with no widget involved. The replace
 * list stays in the language options as lines of a text, a tab and its replacement; the list
 * record holds only entry numbers pointing into it. Its edits therefore change the options first
 * and then run Rebuild, which works the rows out afresh. The snapshot copies the options, the
 * switches and two display bits when it is built and writes them back on Restore. The free
 * functions keep no state: they check an entry, or return new flags and character sets for the
 * caller to store.
 */
#include "dialogs/AutocorrectRecord.h"

#include <algorithm>

#include "core/text/CharClasses.h"
#include "language/SpellingText.h"

namespace qm {

namespace {

// The tab is below 0x20 too, so a text that passes cannot contain the separator that Line puts
// between the two halves.
bool HasControlCharacter(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20; });
}

// Must give exactly the form of a stored entry, because CanReplace looks for the result in the
// list by plain comparison.
std::u16string Line(std::u16string_view from, std::u16string_view with) {
  return std::u16string(from) + u'\t' + std::u16string(with);
}

// For display only: a real degree sign looks the same afterwards, so a shown text cannot be turned
// back into the stored one.
std::u16string Shown(std::u16string text) {
  std::replace(text.begin(), text.end(), u'\u00A0', u'\u00B0');
  return text;
}

// The binary search needs PrintableSpacingCandidates in ascending order.
bool IsPrintableSpacing(char16_t c) {
  const std::u16string& all = PrintableSpacingCandidates();
  return std::binary_search(all.begin(), all.end(), c);
}

}  // namespace

// The ampersands give each box its own access key (T, L, S, C, G, E, 1, U, H, B, Y); a new caption
// needs a letter not yet taken.
const TAutocorrectSwitchBox kAutocorrectSwitchBoxes[11] = {
    {"Autocorrect as you &type", kAcAsYouType},
    {"Correct TWo INitial CApita&ls", kAcTwoInitialCaps},
    {"Capitalize first letter of &sentences", kAcSentenceCaps},
    {"Correct accidental use of &cAPS LOCK key", kAcCapsLock},
    {"Smart space mana&gement", kAcSmartSpaces},
    {"R&eplace text", kAcReplaceText},
    {"Format ordinals (&1st, 2nd, etc) with superscript", kAcOrdinals},
    {"Format fractions (1/2) with s&uperscript and subscript (\u00BD)", kAcFractions},
    {"Format Internet addresses with &hyperlinks", kAcHyperlinks},
    {"Automatic &bulleted and numbered lists", kAcAutoLists},
    {"Replace h&yphens with horizontal line", kAcHorizontalLines},
};

// Bits outside kAcDialogSwitches come from `flags`, those inside from `ticked`: 0x2401 with 0x0002
// ticked gives 0x2400 | 0x0002 = 0x2402.
std::uint16_t WithDialogSwitches(std::uint16_t flags, std::uint16_t ticked) {
  return static_cast<std::uint16_t>((flags & ~kAcDialogSwitches) | (ticked & kAcDialogSwitches));
}

// ---- The replace list ----

TAutocorrectListRecord::TAutocorrectListRecord(TAutocorrectLangOptions& options,
                                               bool userAddedFirst)
    : options_(options), builtIn_(options.BuiltInReplaceList()), userAddedFirst_(userAddedFirst) {
  // Rebuild and RowUserAdded search this copy by halves, so it has to be sorted before the first
  // Rebuild.
  std::sort(builtIn_.begin(), builtIn_.end());
  Rebuild(userAddedFirst);
}

// An entry is built-in only if its whole line matches, so a built-in text given another
// replacement counts as user-added. With entries 1 and 3 of four user-added, the rows become 1, 3,
// 0, 2 when those go first, else 0, 1, 2, 3. Rows are positions in the list, so they are stale
// after any change to it until this has run.
void TAutocorrectListRecord::Rebuild(bool userAddedFirst) {
  userAddedFirst_ = userAddedFirst;
  std::vector<std::size_t> user, builtIn;
  const auto& list = options_.ReplaceList();
  for (std::size_t i = 0; i < list.size(); ++i) {
    (std::binary_search(builtIn_.begin(), builtIn_.end(), list[i]) ? builtIn : user).push_back(i);
  }
  // Counted before `user` is moved from below.
  userAdded_ = static_cast<int>(user.size());
  if (userAddedFirst) {
    rows_ = std::move(user);
    rows_.insert(rows_.end(), builtIn.begin(), builtIn.end());
  } else {
    rows_.resize(list.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i] = i;
  }
}

// A negative entry, as FindReplacement gives for no match, yields -1 here, so its result can be
// passed on unchecked.
int TAutocorrectListRecord::RowOfEntry(std::int64_t entry) const {
  const auto at = std::find(rows_.begin(), rows_.end(), static_cast<std::size_t>(entry));
  return at == rows_.end() || entry < 0 ? -1 : static_cast<int>(at - rows_.begin());
}

bool TAutocorrectListRecord::RowUserAdded(int row) const {
  return !std::binary_search(builtIn_.begin(), builtIn_.end(),
                             options_.ReplaceList().at(EntryOfRow(row)));
}

std::pair<std::u16string, std::u16string> TAutocorrectListRecord::RowTexts(int row) const {
  auto [from, with] = options_.GetPair(EntryOfRow(row));
  return {Shown(std::move(from)), Shown(std::move(with))};
}

// An empty replacement is allowed, an empty text is not. CanAdd and CanReplace are never both
// true, as they need opposite answers from FindReplacement.
bool TAutocorrectListRecord::CanAdd(std::u16string_view from, std::u16string_view with) const {
  return !from.empty() && !HasControlCharacter(from) && !HasControlCharacter(with) &&
         options_.FindReplacement(from) < 0;
}

// Refuses a pair that is already in the list, since replacing would change nothing: with "teh",
// tab, "the" stored, "teh" to "the" is refused and "teh" to "then" accepted.
bool TAutocorrectListRecord::CanReplace(std::u16string_view from, std::u16string_view with) const {
  if (from.empty() || HasControlCharacter(from) || HasControlCharacter(with)) return false;
  if (options_.FindReplacement(from) < 0) return false;
  const auto& list = options_.ReplaceList();
  return std::find(list.begin(), list.end(), Line(from, with)) == list.end();
}

// With no user-added entry left, a differing count means that built-in ones were deleted: two rows
// against three built-in lines gives true.
bool TAutocorrectListRecord::CanRestore() const {
  return userAdded_ > 0 ||
         options_.ReplaceList().size() - static_cast<std::size_t>(userAdded_) != builtIn_.size();
}

// Rebuild has to come before the row is looked up, because the change may have moved the entries
// that the rows point to.
int TAutocorrectListRecord::Add(std::u16string_view from, std::u16string_view with) {
  options_.SetReplacement(from, with);
  Rebuild(userAddedFirst_);
  return RowOfEntry(options_.FindReplacement(from));
}

int TAutocorrectListRecord::Replace(std::u16string_view from, std::u16string_view with) {
  return Add(from, with);
}

// The row is turned into an entry while the rows still match the list. Deleting the last of five
// rows returns 3; deleting the only row returns -1.
int TAutocorrectListRecord::Delete(int row) {
  options_.RemoveReplacement(EntryOfRow(row));
  Rebuild(userAddedFirst_);
  return std::min(row, RowCount() - 1);
}

void TAutocorrectListRecord::RestoreDefaults() {
  // Taken from the options rather than from builtIn_, which was sorted for searching and has lost
  // the list's own order.
  options_.SetReplaceList(options_.BuiltInReplaceList());
  Rebuild(userAddedFirst_);
}

// The exact pass covers all rows before case is ignored, so a later exact match beats an earlier
// loose one. With the rows "Teh" and "teh", the prefix "teh" finds row 1, while "TEH" finds row 0
// in the second pass.
int TAutocorrectListRecord::RowStartingWith(std::u16string_view prefix) const {
  if (prefix.empty()) return -1;
  const std::u16string lowered = ToLower(prefix);
  for (const bool exact : {true, false}) {
    for (int row = 0; row < RowCount(); ++row) {
      const std::u16string& line = options_.ReplaceList()[EntryOfRow(row)];
      const std::u16string_view start = std::u16string_view(line).substr(0, prefix.size());
      if (exact ? start == prefix : ToLower(start) == lowered) return row;
    }
  }
  return -1;
}

// Only a strictly longer match takes over, and case counts. For "them", the replacements "this",
// "the" and "then" agree over 2, 3 and 3 characters, so row 1 wins.
int TAutocorrectListRecord::RowAgreeingWith(std::u16string_view with) const {
  int best = -1;
  std::size_t bestLength = 0;
  for (int row = 0; row < RowCount(); ++row) {
    const std::u16string replacement = options_.GetPair(EntryOfRow(row)).second;
    const std::size_t shorter = std::min(replacement.size(), with.size());
    std::size_t agree = 0;
    while (agree < shorter && replacement[agree] == with[agree]) ++agree;
    if (agree > bestLength) {
      best = row;
      bestLength = agree;
    }
  }
  return best;
}

// Gives the stored lines, not the texts of RowTexts, so no-break spaces reach the file unchanged.
std::vector<std::u16string> TAutocorrectListRecord::DisplayLines() const {
  std::vector<std::u16string> lines;
  lines.reserve(rows_.size());
  for (const std::size_t entry : rows_) lines.push_back(options_.ReplaceList()[entry]);
  return lines;
}

void TAutocorrectListRecord::Load(std::vector<std::u16string> lines) {
  options_.SetReplaceList(std::move(lines));
  Rebuild(userAddedFirst_);
}

// ---- What Cancel puts back ----

TAutocorrectSnapshot::TAutocorrectSnapshot(TAutocorrectLangOptions& options,
                                           TAutocorrectSwitches& switches,
                                           std::int32_t& displayFlags)
    : options_(options),
      switches_(switches),
      displayFlags_(displayFlags),
      savedOptions_(options),
      savedSwitches_(switches),
      savedDisplay_(displayFlags & (kAcShowUserAddedFirst | kAcUserAddedBold)) {}

// A list record on the same options must be rebuilt afterwards, as its rows still describe the
// list before Restore.
void TAutocorrectSnapshot::Restore() {
  options_.CopyFrom(savedOptions_);
  // Put back as a changed list: the spellcheckers index what Cancel undid.
  options_.replaceListChanged = true;
  switches_ = savedSwitches_;
  // Only the two saved bits go back; other display bits changed in the meantime stay. Now 0x40001
  // with 0x20000 saved gives 0x20001.
  displayFlags_ = (displayFlags_ & ~(kAcShowUserAddedFirst | kAcUserAddedBold)) | savedDisplay_;
}

// ---- The list editors' rules ----

bool AcceptsCapitalisationException(const std::u16string& entry) {
  // Something must stand before the closing mark: "." alone is refused, while "e.g." passes
  // because inner full stops are allowed.
  if (entry.size() < 2) return false;
  const char16_t last = entry.back();
  if (last != u'.' && last != u'!' && last != u'?') return false;
  return std::all_of(entry.begin(), entry.end() - 1,
                     [](char16_t c) { return IsWordChar(c) || c == u'-' || c == u'.'; });
}

bool AcceptsFileExtension(const std::u16string& entry) {
  return !entry.empty() && entry.front() != u'.';
}

// Only the low ten bits are compared, so variants of a language share one answer: 0x0C0A gives 10
// and is hidden, 0x0409 gives 9 and is not.
bool OrdinalsHiddenFor(std::int32_t language) {
  constexpr std::int32_t kHidden[] = {5, 7, 10, 11, 16, 20, 22};
  return std::find(std::begin(kHidden), std::end(kHidden), language & 0x3FF) != std::end(kHidden);
}

// ---- Smart spacing ----

std::u16string SpacingText(std::u16string_view noSpaceSet) {
  std::u16string text;
  for (const char16_t c : PrintableSpacingCandidates()) {
    if (noSpaceSet.find(c) != std::u16string_view::npos) continue;
    if (!text.empty()) text += u' ';
    text += c;
  }
  return text;
}

// Inverse of SpacingText; characters of the set that are not candidates survive. With the
// candidates "!", "," and ".", a set of tab and "," and the text "! ,", the result is tab and ".".
std::u16string SpacingSetFrom(std::u16string_view noSpaceSet, std::u16string_view text) {
  std::u16string set(noSpaceSet);
  std::erase_if(set, IsPrintableSpacing);
  for (const char16_t c : PrintableSpacingCandidates()) {
    if (text.find(c) == std::u16string_view::npos) set.push_back(c);
  }
  std::sort(set.begin(), set.end());
  return set;
}

// A separating space is added only where needed: "! ," with "." picked gives "! , .", while an
// empty text gives just ".".
std::optional<std::u16string> WithPicked(std::u16string_view text, char16_t picked) {
  if (text.find(picked) != std::u16string_view::npos) return std::nullopt;
  std::u16string result(text);
  if (!result.empty() && result.back() != u' ') result += u' ';
  result += picked;
  return result;
}

// Bits 0, 3 and 4 lie outside the mask and are kept: flags 0x1F with boxes 0x21 give 0x19 | 0x20 =
// 0x39.
std::uint8_t WithSpacingBoxes(std::uint8_t flags, std::uint8_t boxes) {
  constexpr std::uint8_t kBoxes = 0xE6;
  return static_cast<std::uint8_t>((flags & ~kBoxes) | (boxes & kBoxes));
}

std::uint32_t WithRuleTicks(std::uint32_t flags, const std::vector<bool>& ticks) {
  // Stops at 32 because a wider shift of a 32-bit value is undefined. Bits past the last tick keep
  // their value: binary 1001 with the ticks {false, true} becomes 1010.
  for (std::size_t j = 0; j < ticks.size() && j < 32; ++j) {
    const std::uint32_t bit = 1u << j;
    flags = ticks[j] ? flags | bit : flags & ~bit;
  }
  return flags;
}

}  // namespace qm
