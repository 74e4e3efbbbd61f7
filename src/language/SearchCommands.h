// The search commands on a document: Find Next, Replace, Replace All and
// Find & Select All, with the search scope, wrapping around after asking,
// replacing one occurrence by the replacement pattern, and the checks of
// Find what and Replace with. Free of widgets: the dialog and the find
// panel keep their texts and options here and call in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/Document.h"
#include "language/DocumentSearchText.h"
#include "language/SearchMatcher.h"
#include "language/SearchPattern.h"

namespace qm {

// What a long search asks of the program around it: repaint and watch for
// Esc, without letting typing or closing reach the document meanwhile.
class ISearchResponsiveness {
 public:
  virtual ~ISearchResponsiveness() = default;
  // A search command begins and ends (the wait cursor, the Esc state).
  virtual void BeginSearch() {}
  virtual void EndSearch() {}
  // True when Esc was pressed since the search began.
  virtual bool KeepResponsive() = 0;
};
// The installed one; by default nothing is repainted and Esc is never seen.
ISearchResponsiveness& SearchResponsiveness();
std::unique_ptr<ISearchResponsiveness> SetSearchResponsiveness(
    std::unique_ptr<ISearchResponsiveness> service);

// Set while a search command runs: document input handlers refuse input, so
// that nothing changes or frees the document under the matcher.
bool SearchRunning();

enum TSearchAction : std::uint8_t {
  kActionFindNext = 0,
  kActionReplace = 1,
  kActionReplaceAll = 3,
  kActionNone = 4,
};

inline constexpr std::int32_t kMaxSelectedOccurrences = 32766;

class TFindReplace {
 public:
  TFindReplace();

  // The dialog's state.
  std::u16string findWhat;
  std::u16string replaceWith;
  TSearchOptions options;
  TFindFormat findFormat;
  TFindFormat replaceFormat;
  bool findFormatChecked = false;     // "For&mat"
  bool replaceFormatChecked = false;  // "Forma&t"
  bool moreShown = false;
  std::vector<std::u16string> findHistory;
  std::vector<std::u16string> replaceHistory;
  std::int32_t historySize = 10;
  std::uint8_t lastAction = kActionNone;
  bool findNextRan = false;
  bool replaceRan = false;
  std::int32_t wrapCount = 0;
  bool busy = false;
  // Set by the browse-by-object command around its Find Next.
  bool browsing = false;

  // Compile the patterns, telling the user what is wrong (not when quiet).
  bool ValidateFindWhat(bool quiet);
  bool ValidateReplaceWith();

  void FindNext(TDoc& document);
  void Replace(TDoc& document, bool findOnly);
  // False when Esc ended the run; `count` receives the occurrences.
  bool SelectOrReplaceAll(TDoc& document, bool replace, bool quiet, std::int32_t& count);

  // The options as the settings keep them: bit 0 Exact match, bit 1 Whole
  // words, bit 2 backward, bit 3 Use wildcards; other bits are kept as read.
  std::uint8_t OptionBits() const;
  void SetOptionBits(std::uint8_t bits);

  void UpdateSearchScope(TDoc& document);
  void AddToHistory(std::vector<std::u16string>& history, const std::u16string& text) const;

  const TFindPattern& FindPatternTree() const { return find_; }

 private:
  struct TRun;
  bool AskToContinue(TDoc& document);
  void RestoreFindStart(TDoc& document);
  TFindResult Search(TDoc& document, TPatternMatcher& matcher, const TDocPos& start,
                     const TDocPos& limit, bool showProgress);
  // Replaces one found occurrence inside the open operation; the end of the
  // replaced text.
  TDocPos ReplaceFound(TDoc& document, const TPatternMatcher& matcher, const TDocRange& found);
  bool ReplacementIsFormatOnly() const;
  bool EndsStory(const TDoc& document, const TDocRange& range) const;

  // The selection is still the one the last search made: a selection the
  // user made since is no search result, whatever the document's flag says.
  bool SelectionBySearch(const TDoc& document) const;
  void NoteSearchSelection(TDoc& document);

  std::uint8_t otherOptionBits_ = 0;
  TFindPattern find_;
  TToken replacement_;
  std::int32_t searchSelectionDoc_ = -1;
  TCompoundFragment searchSelection_;
  bool escPressed_ = false;
};

// Closing the dialog ends every document's run of searches.
void ResetFindStart(TDoc& document);

// The program's one search, shared by the Find/Replace window and the find
// panel.
TFindReplace& ProgramFindReplace();
// The options, the More flag and both histories from the settings, and back.
void LoadFindReplaceSettings(TFindReplace& search);
void StoreFindReplaceSettings(const TFindReplace& search);

// What opening the search proposes as Find what: a selection inside one
// paragraph of at most 1024 characters, else the word at the caret, as a
// pattern that finds exactly that text. None with a shape selected, a longer
// or wider selection, or no word.
std::optional<std::u16string> ProposedFindWhat(TDoc& document, bool wildcards);

}  // namespace qm
