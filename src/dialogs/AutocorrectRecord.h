// What the AutoCorrect option dialogs work on, without widgets: the replace
// list as the dialog shows it (user-added entries apart from built-in ones),
// the rules of its buttons, the state Cancel puts back, the switches of the
// check boxes, and the smart spacing sets as the user edits them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "language/AutocorrectOptions.h"

namespace qm {

// Display bits of the general "FlagsDOn": user-added entries first, and bold.
inline constexpr std::int32_t kAcShowUserAddedFirst = 0x20000;
inline constexpr std::int32_t kAcUserAddedBold = 0x40000;
// The global switches the options dialog's check boxes own.
inline constexpr std::uint16_t kAcDialogSwitches = 0x13FF;

// The check boxes of the global switches, in the dialog's order.
struct TAutocorrectSwitchBox {
  const char* caption;
  std::uint16_t bit;
};
extern const TAutocorrectSwitchBox kAutocorrectSwitchBoxes[11];
// The global flags with the dialog's switches taken from the ticked bits.
std::uint16_t WithDialogSwitches(std::uint16_t flags, std::uint16_t ticked);

class TAutocorrectListRecord {
 public:
  TAutocorrectListRecord(TAutocorrectLangOptions& options, bool userAddedFirst);

  // Sorts the rows out again after the list or the order changed.
  void Rebuild(bool userAddedFirst);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  std::size_t EntryOfRow(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
  // The row showing the entry; -1 for none.
  int RowOfEntry(std::int64_t entry) const;
  bool RowUserAdded(int row) const;
  int UserAddedCount() const { return userAdded_; }
  // The two texts of a row as shown: a no-break space as a degree sign.
  std::pair<std::u16string, std::u16string> RowTexts(int row) const;

  bool CanAdd(std::u16string_view from, std::u16string_view with) const;
  bool CanReplace(std::u16string_view from, std::u16string_view with) const;
  // The list differs from the language's own.
  bool CanRestore() const;
  // Each returns the row to select.
  int Add(std::u16string_view from, std::u16string_view with);
  int Replace(std::u16string_view from, std::u16string_view with);
  // The row at the same place, or the last; -1 when none is left.
  int Delete(int row);
  void RestoreDefaults();

  // The first row whose line begins with the text (case first, then
  // without); -1 for none.
  int RowStartingWith(std::u16string_view prefix) const;
  // The row whose replacement agrees with the text over the longest start
  // (the earliest on a tie); -1 when none agrees at all.
  int RowAgreeingWith(std::u16string_view with) const;

  // The lines of the rows in display order, as a file holds them.
  std::vector<std::u16string> DisplayLines() const;
  // Takes a file's lines as the whole list.
  void Load(std::vector<std::u16string> lines);

 private:
  TAutocorrectLangOptions& options_;
  std::vector<std::u16string> builtIn_;
  std::vector<std::size_t> rows_;
  int userAdded_ = 0;
  bool userAddedFirst_;
};

// Everything the options dialog may change, as it was when it opened.
class TAutocorrectSnapshot {
 public:
  TAutocorrectSnapshot(TAutocorrectLangOptions& options, TAutocorrectSwitches& switches,
                       std::int32_t& displayFlags);
  void Restore();

 private:
  TAutocorrectLangOptions& options_;
  TAutocorrectSwitches& switches_;
  std::int32_t& displayFlags_;
  TAutocorrectLangOptions savedOptions_;
  TAutocorrectSwitches savedSwitches_;
  std::int32_t savedDisplay_;
};

// The rules of the list editors the dialog opens.
bool AcceptsCapitalisationException(const std::u16string& entry);
bool AcceptsFileExtension(const std::u16string& entry);
// Languages whose ordinals are never edited in the dialog.
bool OrdinalsHiddenFor(std::int32_t language);

// ---- Smart spacing ----
// The printable candidates missing from the set, separated by single spaces.
std::u16string SpacingText(std::u16string_view noSpaceSet);
// The set with its printable candidates replaced: those missing from the
// text are in it, others typed are ignored.
std::u16string SpacingSetFrom(std::u16string_view noSpaceSet, std::u16string_view text);
// The text with a picked character added (after a space) unless it holds
// it; none when it does.
std::optional<std::u16string> WithPicked(std::u16string_view text, char16_t picked);
// The spacing flags with the dialog's boxes taken from `boxes`.
std::uint8_t WithSpacingBoxes(std::uint8_t flags, std::uint8_t boxes);

// The language flags with bit j taken from tick j.
std::uint32_t WithRuleTicks(std::uint32_t flags, const std::vector<bool>& ticks);

}  // namespace qm
