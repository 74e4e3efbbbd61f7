// The search commands: scope, wrapping, replacing and undo grouping.
#include "language/SearchCommands.h"

#include <algorithm>
#include <chrono>

#include "core/text/CharClasses.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "document/Undo.h"
#include "editing/CopyAndPaste.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "layout/HeadingFolding.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/WordsAndSentences.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

// The operation kind for Replace and for every pass of Replace All.
constexpr std::uint8_t kOpFindReplace = 23;
// Both numbers go to OptionalMessage as the identity of the question AskToContinue puts: this one
// after a search within the selection, the other in every other scope mode.
constexpr int kMessageSearchSelectionDone = 30;
constexpr int kMessageSearchReachedEnd = 14;
// Above this many paragraphs a run shows its progress.
constexpr std::int32_t kProgressParagraphs = 100;
// AskToContinue tests wrapCount before raising it, so at 15 one more round is still granted, and
// at 16 the search is refused without a question.
constexpr std::int32_t kMaxWraps = 15;

// Fills the slot while no other service is installed, so the search code can call the service
// without testing for null.
class TSilentResponsiveness final : public ISearchResponsiveness {
 public:
  bool KeepResponsive() override { return false; }
};

struct TInstalledSearchResponsiveness {
  // Never null: it starts with the silent service, and SetSearchResponsiveness replaces a null
  // argument before swapping.
  std::unique_ptr<ISearchResponsiveness> slot = std::make_unique<TSilentResponsiveness>();
};

// Returns the slot itself rather than the service, because SetSearchResponsiveness swaps ownership
// through this reference.
std::unique_ptr<ISearchResponsiveness>& ResponsivenessSlot() {
  return ProgramState().Part<TInstalledSearchResponsiveness>().slot;
}

struct TSearchRun {
  bool running = false;
};

bool& SearchRunningFlag() { return ProgramState().Part<TSearchRun>().running; }

// Sets the search-running flag for a command's run.
class TRunningScope {
 public:
  // The earlier flag value is saved before the flag is set, so a nested scope knows it is not the
  // outermost. Only the outermost scope calls BeginSearch and EndSearch, which keeps the two calls
  // paired.
  TRunningScope() : previous_(SearchRunningFlag()) {
    SearchRunningFlag() = true;
    if (!previous_) SearchResponsiveness().BeginSearch();
  }
  ~TRunningScope() {
    // The flag is restored before EndSearch is called, so the service already sees SearchRunning()
    // as it was before the command.
    SearchRunningFlag() = previous_;
    if (!previous_) SearchResponsiveness().EndSearch();
  }
  // A copy would run the destructor a second time, restoring the flag and calling EndSearch twice.
  TRunningScope(const TRunningScope&) = delete;
  TRunningScope& operator=(const TRunningScope&) = delete;

 private:
  bool previous_;
};

void Inform(TUiText text) {
  UserInterface().MessageBox(UiText(text), TMsgKind::kInformation, kBtnOK);
}

// The range is read after the selection has been emptied, so it must not refer to an element of
// document.Selection; callers pass a value of their own. The anchor goes to the start and the
// caret to the end, whatever the search direction.
void SelectRange(TDoc& document, const TDocRange& range) {
  document.Selection.SetCount(0);
  document.Selection.Insert(0, range);
  document.Caret = range.end;
  document.SelectionAnchor = range.start;
  SelectionChanged(document);
}

// Leaves one empty range in the selection instead of none, so Range(0) can still be read.
void PlaceCaret(TDoc& document, const TDocPos& position) {
  SelectRange(document, {position, position});
}

std::int32_t ParLength(const TDoc& document, std::int32_t paragraph) {
  return document.Par(paragraph).length;
}

// One position back, over paragraph ends; false at the document's start.
bool StepBack(const TDoc& document, TDocPos& position) {
  // With a previous paragraph of length 5, position (3, 0) becomes (2, 4), the last character of
  // paragraph 2. At (0, 0) the position is left unchanged and the result is false.
  if (position.offset > 0) {
    --position.offset;
    return true;
  }
  if (position.paragraph == 0) return false;
  --position.paragraph;
  position.offset = ParLength(document, position.paragraph) - 1;
  return true;
}

// A search code as the character inserted for it.
char16_t InsertedChar(char16_t code) {
  // Serves both the characters typed in the replacement and those copied from the document in
  // ReplaceFound. Ordinary characters pass through unchanged. kCodeClipboard must be handled
  // before calling this, since the default case would insert the code itself as a character.
  switch (code) {
    case kCodeParMark:
      return 13;
    case kCodeColumnBreak:
      return 15;
    case kCodeLineBreak:
      return 11;
    case kCodePageBreak:
      return 12;
    case kCodeNoBreakSpace:
      return 0x00A0;
    case kCodeNoBreakHyphen:
      return 16;
    case kCodeOptionalHyphen:
      return 31;
    default:
      return code;
  }
}

// The position after inserting the text at `at`: paragraph breaks start a
// new paragraph, everything else takes one position.
TDocPos AfterInserted(TDocPos at, std::u16string_view text) {
  // Only calculates, so it must agree with what InsertText does with the same text. From (2, 5),
  // the text "ab", 13, "c" leads to (3, 1): two steps to offset 7, a new paragraph at offset 0,
  // then one step.
  for (const char16_t c : text) {
    if (c == 13 || c == 10) {
      at = MakePos(at.paragraph + 1, 0);
    } else {
      ++at.offset;
    }
  }
  return at;
}

// Counts the places where a run of word characters begins, so several separators in a row add
// nothing. Characters below 32 end a word whatever their class. UpdateSearchScope uses the count
// to tell a short selection from a passage.
std::int32_t CountWords(std::u16string_view text) {
  std::int32_t words = 0;
  bool inWord = false;
  for (const char16_t c : text) {
    const bool word = c >= 32 && IsNonWordChar(c) == kWordChar;
    if (word && !inWord) ++words;
    inWord = word;
  }
  return words;
}

}  // namespace

ISearchResponsiveness& SearchResponsiveness() { return *ResponsivenessSlot(); }

// Hands back the service that was installed, so the caller owns it and can put it back later.
// Passing null installs the silent one. Do not exchange services during a search: TRunningScope
// looks the service up again at its end, so EndSearch would reach a different object than
// BeginSearch did.
std::unique_ptr<ISearchResponsiveness> SetSearchResponsiveness(
    std::unique_ptr<ISearchResponsiveness> service) {
  if (!service) service = std::make_unique<TSilentResponsiveness>();
  std::swap(service, ResponsivenessSlot());
  return service;
}

bool SearchRunning() { return SearchRunningFlag(); }

// The stored position stays but is ignored; the next FindNext or SelectOrReplaceAll records the
// caret anew.
void ResetFindStart(TDoc& document) { document.Search.hasFindStart = false; }

// Both formats must start out cleared, because IsFindFormatEmpty decides whether an empty search
// text is acceptable and whether a replacement changes formatting.
TFindReplace::TFindReplace() {
  ClearFindFormat(findFormat);
  ClearFindFormat(replaceFormat);
}

// ---- Validation -----------------------------------------------------------------

bool TFindReplace::ValidateFindWhat(bool quiet) {
  // An empty search text is accepted only when a checked, non-empty format gives the search
  // something to look for. On success find_ holds the compiled pattern that the matcher and
  // ValidateReplaceWith use, so this has to run first in each command.
  const bool formatOnly = findWhat.empty() && findFormatChecked && !IsFindFormatEmpty(findFormat);
  if (findWhat.empty() && !formatOnly) {
    if (!quiet) {
      // The wording follows what the user can see: without the extended part of the window only
      // the text is mentioned, with it the formatting is offered too.
      const TUiText text = !moreShown          ? kTxtSpecifyTextFind
                           : findFormatChecked ? kTxtEitherSpecifyTextFindUse
                                               : kTxtEitherSpecifyTextFindCheck;
      Inform(text);
    }
    return false;
  }
  TPatternOptions patternOptions;
  patternOptions.wildcards = options.wildcards;
  patternOptions.wholeWords = options.wholeWords;
  // Set for paragraph formatting or a style; a condition on character formatting alone does not
  // set it.
  patternOptions.paragraphCondition =
      findFormatChecked && (!IsParFormatEmpty(findFormat.par) || !findFormat.style.empty());
  if (CompileFindPattern(findWhat, patternOptions, find_)) return true;
  if (!quiet) {
    std::string message = UiText(kTxtFindWhatPatternInvalid);
    if (!find_.error.empty()) message += "\r\r" + find_.error;
    UserInterface().MessageBox(message, TMsgKind::kWarning, kBtnOK);
  }
  return false;
}

bool TFindReplace::ValidateReplaceWith() {
  std::string error;
  // The replacement is compiled against find_, so ValidateFindWhat must have succeeded just
  // before, with the same options.
  if (CompileReplacePattern(replaceWith, options.wildcards, find_, replacement_, error)) {
    // Old marks are cleared first, then the groups the replacement refers to are marked, since
    // ReplaceFound will copy their text from the captures.
    find_.root.Referenced = false;
    for (auto& member : find_.root.Children) member->Referenced = false;
    for (const auto& member : replacement_.Children) {
      if (member->Kind != TTokenKind::kBackReference) continue;
      // kWholeFoundText stands for the entire match and marks the root; it must not be used as an
      // index into Groups. Other numbers are used as indexes directly, so they rely on the
      // replacement having been compiled against this same pattern.
      if (member->GroupIndex == kWholeFoundText) {
        find_.root.Referenced = true;
      } else {
        find_.root.Groups[static_cast<std::size_t>(member->GroupIndex)]->Referenced = true;
      }
    }
    return true;
  }
  std::string message = UiText(kTxtReplacePatternInvalid);
  if (!error.empty()) message += "\r\r" + error;
  UserInterface().MessageBox(message, TMsgKind::kWarning, kBtnOK);
  return false;
}

void TFindReplace::AddToHistory(std::vector<std::u16string>& history,
                                const std::u16string& text) const {
  // Entries equal to the new text are removed before it goes to the front, so each text is listed
  // once. Equality follows the case option: with historySize 3 and a, b, c in the list, adding B
  // gives B, a, c when case is ignored, but B, a, b when it is exact.
  if (text.empty()) return;
  const auto same = [&](const std::u16string& entry) {
    if (options.exact) return entry == text;
    return UpperCaseText(entry) == UpperCaseText(text);
  };
  history.erase(std::remove_if(history.begin(), history.end(), same), history.end());
  history.insert(history.begin(), text);
  if (static_cast<std::int32_t>(history.size()) > historySize) {
    // A size of zero or less empties the list, the new entry included.
    history.resize(static_cast<std::size_t>(std::max(historySize, 0)));
  }
}

// Bits this class has no option for are carried in otherOptionBits_ and written back untouched.
// Loading 0x25 sets exact and backward and keeps 0x20; storing then gives 0x20 + 1 + 4 = 0x25
// again.
std::uint8_t TFindReplace::OptionBits() const {
  return static_cast<std::uint8_t>(otherOptionBits_ | (options.exact ? 1 : 0) |
                                   (options.wholeWords ? 2 : 0) | (options.backward ? 4 : 0) |
                                   (options.wildcards ? 8 : 0));
}

void TFindReplace::SetOptionBits(std::uint8_t bits) {
  options.exact = (bits & 1) != 0;
  options.wholeWords = (bits & 2) != 0;
  options.backward = (bits & 4) != 0;
  options.wildcards = (bits & 8) != 0;
  otherOptionBits_ = static_cast<std::uint8_t>(bits & ~0x0F);
}

// One object serves all documents, which is why the selection made by a search is remembered
// together with the document's serial.
TFindReplace& ProgramFindReplace() { return ProgramState().Part<TFindReplace>(); }

// The pattern texts and formats are not loaded, only the options, histories and window state. Any
// non-zero window size counts as the extended window.
void LoadFindReplaceSettings(TFindReplace& search) {
  const TGlobalDynamicOptions& settings = GetConfigMan().Options();
  search.SetOptionBits(static_cast<std::uint8_t>(settings.misc.findTextFlags));
  search.moreShown = settings.misc.findWindowSize != 0;
  search.findHistory = settings.misc.findHistory;
  search.replaceHistory = settings.misc.replaceHistory;
  search.historySize = settings.general.historyLength;
}

// historySize is not written back, since it belongs to the general settings and is only read here.
// The window size is reduced to 1 or 0.
void StoreFindReplaceSettings(const TFindReplace& search) {
  TMiscOptions& misc = GetConfigMan().Options().misc;
  misc.findTextFlags = search.OptionBits();
  misc.findWindowSize = search.moreShown ? 1 : 0;
  misc.findHistory = search.findHistory;
  misc.replaceHistory = search.replaceHistory;
}

// Proposes the selected text, or the word at the caret when nothing is selected. Selected shapes,
// several ranges, a selection crossing paragraphs or one above 1024 positions give no proposal;
// exactly 1024 is still accepted.
std::optional<std::u16string> ProposedFindWhat(TDoc& document, bool wildcards) {
  constexpr std::int32_t kMaxProposedChars = 1024;
  if (!document.SelectedShapes.empty()) return std::nullopt;
  if (HasSelection(document)) {
    if (document.Selection.Count() != 1) return std::nullopt;
    const TDocRange range = document.Selection.Range(0);
    // The paragraphs are compared first because the difference of offsets is a length only within
    // one paragraph.
    if (range.start.paragraph != range.end.paragraph ||
        range.end.offset - range.start.offset > kMaxProposedChars) {
      return std::nullopt;
    }
    // The text becomes a literal pattern, so characters with a special meaning in the search
    // syntax are looked for as themselves.
    return LiteralFindPattern(FragmentText(document, range, 0), wildcards);
  }
  const TParSpan word = WordAt(document, document.Caret);
  if (word.count <= 0) return std::nullopt;
  return LiteralFindPattern(RangeText(document, word, 0), wildcards);
}

// ---- Scope ----------------------------------------------------------------------

bool TFindReplace::SelectionBySearch(const TDoc& document) const {
  // The flag alone is not enough: the selection must still equal the remembered one in the same
  // document. A selection the user has changed since is therefore treated as the user's own, even
  // if the flag is still set.
  return document.Search.selectionBySearch && searchSelectionDoc_ == document.Serial &&
         searchSelection_.Equals(document.Selection);
}

// Copies the selection as it stands, so call it only once the selection has its final form; a
// later change would make SelectionBySearch fail.
void TFindReplace::NoteSearchSelection(TDoc& document) {
  document.Search.selectionBySearch = true;
  searchSelectionDoc_ = document.Serial;
  searchSelection_.Assign(document.Selection);
}

void TFindReplace::UpdateSearchScope(TDoc& document) {
  TDocSearchState& state = document.Search;
  const TDocRange searchRange = SearchRange(document);
  std::uint8_t mode = state.scopeMode;
  // Only a selection the user made can narrow the search. One left by a previous match must not,
  // or a repeated Find Next would be locked inside its own result. A scope that is already the
  // selection or the remainder is kept as it is.
  if (mode == kSearchWholeDocument && HasSelection(document) && !SelectionBySearch(document)) {
    const TCompoundFragment& selection = document.Selection;
    const TDocRange& first = selection.Range(0);
    if (selection.Count() >= 2 || first.start.paragraph != first.end.paragraph) {
      // Selecting the whole search range as one block is no restriction, so it stays a
      // whole-document search.
      mode = SameRange(first, searchRange) && selection.Count() == 1 ? kSearchWholeDocument
                                                                     : kSearchSelection;
    } else {
      const std::u16string text = FragmentText(document, first, 0);
      // A short selection within one paragraph is taken as a word or phrase that happens to be
      // selected, not as a place to search. Five words in 40 characters search the whole document;
      // six words restrict the search to themselves, unless they are exactly the search text.
      const bool small = text.size() < 128 && CountWords(text) < 6;
      const std::u16string asPattern = LiteralFindPattern(text, options.wildcards);
      mode = small || asPattern == findWhat ? kSearchWholeDocument : kSearchSelection;
    }
    if (mode == kSearchSelection) {
      // The scope must be copied before the caret is placed, since PlaceCaret replaces the
      // selection. The caret goes to the edge where the search begins: the end when searching
      // backwards, otherwise the start.
      state.scope.Assign(document.Selection);
      const TDocRange bounds = FragmentBounds(state.scope);
      PlaceCaret(document, options.backward ? bounds.end : bounds.start);
    }
  }
  state.scopeMode = mode;
  // Rebuilt on every call, so folding and edits since the last search are taken into account.
  if (mode == kSearchWholeDocument) {
    state.scope.SetCount(0);
    state.scope.Insert(0, searchRange);
    ExcludeCollapsed(document, state.scope);
  }
}

// ---- Searching ------------------------------------------------------------------

TFindResult TFindReplace::Search(TDoc& document, TPatternMatcher& matcher, const TDocPos& start,
                                 const TDocPos& limit, bool showProgress) {
  // The matcher gets the paragraphs between the outer bounds of the scope, not the separate ranges
  // within it.
  const TDocRange bounds = FragmentBounds(document.Search.scope);
  TFindRequest request;
  request.start = start;
  request.backward = options.backward;
  request.limit = limit;
  request.firstPar = bounds.start.paragraph;
  request.lastPar = bounds.end.paragraph;
  if (showProgress) {
    request.progress = [](std::int32_t done) { UserInterface().ProgressStep(done); };
  }
  const TFindResult result = matcher.FindFrom(request);
  // Remembers the cancellation for the callers: AskToContinue then refuses to go on, and the
  // commands leave out their closing messages. Each command clears the flag when it ends.
  if (result.stopReason == TSearchStop::kCancelled) escPressed_ = true;
  return result;
}

bool TFindReplace::AskToContinue(TDoc& document) {
  // These cases end the search without a question. True is returned only when the user agreed, and
  // the scope has then already been moved on to its next stage.
  if (wrapCount > kMaxWraps || browsing || escPressed_) return false;
  const TCompoundFragment selection = document.Selection;
  const TDocPos caret = document.Caret;
  const TDocRange searchRange = SearchRange(document);
  // A search range of one or two paragraphs whose first has fewer than two positions is
  // practically empty, so no question is asked and the answer counts as No.
  const bool tiny = searchRange.end.paragraph - searchRange.start.paragraph < 2 &&
                    ParLength(document, searchRange.start.paragraph) < 2;
  bool yes = false;
  if (!tiny) {
    const bool inSelection = document.Search.scopeMode == kSearchSelection;
    const bool headerFooter = document.EditedHeaderFooter != nullptr;
    const TUiText text =
        inSelection
            ? (headerFooter ? kTxtSearchSelectionFinishedHeaderFooter : kTxtSearchSelectionFinished)
            : (headerFooter ? kTxtSearchReachedEndHeaderFooter : kTxtSearchReachedEnd);
    yes = UserInterface().OptionalMessage(
              inSelection ? kMessageSearchSelectionDone : kMessageSearchReachedEnd, UiText(text),
              TMsgKind::kConfirmation, kBtnYes | kBtnNo) == kResultYes;
  }
  if (!yes) {
    document.Selection.Assign(selection);
    document.Caret = caret;
    SelectionChanged(document);
    return false;
  }
  TDocSearchState& state = document.Search;
  // The last character of the search range, because a backward search starts on a character and
  // not behind it.
  const TDocPos lastPos =
      MakePos(searchRange.end.paragraph, ParLength(document, searchRange.end.paragraph) - 1);
  PlaceCaret(document, options.backward ? lastPos : searchRange.start);
  // The scope widens in stages: selection, then everything outside it, then the whole document.
  // Only further rounds over the whole document raise wrapCount. The stage is kept in the
  // document, so a later Find Next carries on from it.
  if (state.scopeMode == kSearchSelection) {
    state.scopeMode = kSearchRemainder;
    ComplementFragment(document, state.scope, searchRange);
  } else if (state.scopeMode == kSearchRemainder) {
    state.scopeMode = kSearchWholeDocument;
    state.scope.SetCount(0);
    state.scope.Insert(0, searchRange);
    ExcludeCollapsed(document, state.scope);
  } else {
    ++wrapCount;
  }
  return true;
}

void TFindReplace::RestoreFindStart(TDoc& document) {
  TDocSearchState& state = document.Search;
  if (!state.hasFindStart) return;
  const TDocRange range = SearchRange(document);
  TDocPos position = state.findStart;
  // The document may have become shorter since the start was recorded, so the position is brought
  // back into the present search range. Offset 70 in a paragraph now 20 long becomes 19; in an
  // empty paragraph it becomes 0.
  position.paragraph = std::clamp(position.paragraph, range.start.paragraph, range.end.paragraph);
  position.offset =
      std::clamp(position.offset, 0, std::max(ParLength(document, position.paragraph) - 1, 0));
  PlaceCaret(document, position);
}

void TFindReplace::FindNext(TDoc& document) {
  if (!ValidateFindWhat(false)) return;
  AddToHistory(findHistory, findWhat);
  TDocSearchState& state = document.Search;
  // Recorded only once for a series of searches, so the caret can return to where the first one
  // began and not to the latest match.
  if (!state.hasFindStart) {
    state.hasFindStart = true;
    state.findStart = document.Caret;
  }
  // Taken before UpdateSearchScope, which may collapse the selection to a caret and would make
  // SelectionBySearch answer for the new state.
  const TCompoundFragment selection = document.Selection;
  const TDocPos caret = document.Caret;
  const bool selectionBySearch = SelectionBySearch(document);
  wrapCount = 0;
  escPressed_ = false;
  UpdateSearchScope(document);
  TRunningScope running;
  TDocSearchText text(document, findFormatChecked ? &findFormat : nullptr);
  TPatternMatcher matcher(find_, text, options);
  matcher.keepResponsive = [] { return SearchResponsiveness().KeepResponsive(); };

  const TDocRange bounds = FragmentBounds(state.scope);
  TDocPos start;
  TDocPos limit{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
  bool whole = false;
  if (!options.backward) {
    // Starting behind the last selected range keeps the current match from being found again.
    start = HasSelection(document) ? document.Selection.LastRange().end : document.Caret;
    // True when this pass covers the scope from its very edge. If it then finds nothing, another
    // round over the whole document would be pointless.
    whole = ComparePos(start, bounds.start) <= 0;
  } else {
    const TDocPos first =
        HasSelection(document) ? document.Selection.Range(0).start : document.Caret;
    // Going backwards, the search starts one position before the selection and the limit is the
    // selection's start, so the current occurrence is not reached again.
    limit = first;
    start = first;
    StepBack(document, start);
    // The backward counterpart: with a scope ending at (9, 12), a start at (9, 11) or later in
    // that paragraph covers everything.
    whole = start.paragraph == bounds.end.paragraph && start.offset >= bounds.end.offset - 1;
  }
  while (true) {
    const TFindResult result = Search(document, matcher, start, limit, false);
    if (result.found) {
      SelectRange(document, result.range);
      NoteSearchSelection(document);
      // Keeps the whole match besides the selected range, because Replace repeats the match from
      // its start to confirm the selection.
      state.lastMatch = result.whole;
      break;
    }
    if (result.stopReason == TSearchStop::kTooComplex) {
      Inform(kTxtSearchPatternTooComplex);
      break;
    }
    // A complete pass ends the search only in whole-document mode. After a selection or its
    // remainder, AskToContinue still has to offer the next stage, so a search begun in a selection
    // can take three passes.
    if ((whole && state.scopeMode == kSearchWholeDocument) || !AskToContinue(document)) {
      // AskToContinue may have moved the caret in an earlier round. When browsing, this restored
      // selection is what remains; otherwise RestoreFindStart moves the caret on from here.
      if (!selectionBySearch && !selection.Equals(document.Selection)) {
        document.Selection.Assign(selection);
        document.Caret = caret;
        SelectionChanged(document);
      }
      if (browsing) break;
      RestoreFindStart(document);
      if (escPressed_) break;
      Inform(kTxtNoOtherInstanceSearchItem);
      break;
    }
    const TDocRange searchRange = SearchRange(document);
    start = options.backward ? MakePos(searchRange.end.paragraph,
                                       ParLength(document, searchRange.end.paragraph) - 1)
                             : searchRange.start;
    // After wrapping, the old limit is lifted; it would otherwise shut out the part of the
    // document between it and the edge.
    limit = {0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
    whole = true;
  }
  escPressed_ = false;
  findNextRan = true;
  lastAction = kActionFindNext;
}

// ---- Replacing ------------------------------------------------------------------

bool TFindReplace::ReplacementIsFormatOnly() const {
  // With no replacement text but a format set, the found text stays and is only reformatted. With
  // neither, replacing means deleting.
  return replacement_.Children.empty() && !IsFindFormatEmpty(replaceFormat);
}

// True when the range takes in the end of the story's last paragraph. Replace and Replace All
// refuse to replace text there, but still allow a change of format alone.
bool TFindReplace::EndsStory(const TDoc& document, const TDocRange& range) const {
  const int story = document.StoryOfPar(range.end.paragraph);
  return range.end.paragraph == document.StoryEnd(story) &&
         range.end.offset >= ParLength(document, range.end.paragraph);
}

TDocPos TFindReplace::ReplaceFound(TDoc& document, const TPatternMatcher& matcher,
                                   const TDocRange& found) {
  // Compared with the count at the end to see whether the replacement recorded any change at all.
  const std::size_t changesBefore =
      document.CurrentOperation != nullptr ? document.CurrentOperation->Items.size() : 0;
  TDocPos end = found.end;
  if (!replacement_.Children.empty() || IsFindFormatEmpty(replaceFormat)) {
    // Read before anything is inserted, so typed replacement text takes the format of the found
    // text.
    const TFontFormat common = CharFormatOfRange(document, found);
    // Everything new goes in after the found text, whose groups stay where
    // they are to be copied from; the found text goes last.
    TDocPos at = found.end;
    std::u16string pending;
    // Typed characters are gathered and inserted in one go. The buffer must be flushed before
    // every paste or copied group, or the parts would land in the wrong order.
    const auto flush = [&] {
      if (pending.empty()) return;
      InsertText(document, pending, at, 0, &common);
      at = AfterInserted(at, pending);
      pending.clear();
    };
    for (const auto& member : replacement_.Children) {
      if (member->Kind == TTokenKind::kChar && member->Code == kCodeClipboard) {
        flush();
        // No smart spacing: the found text still stands before the caret.
        // The caret follows a paste only when the operation ends, so the end
        // of the pasted content is found from what stands after it.
        const std::int32_t tail = ParLength(document, at.paragraph) - at.offset;
        const std::int32_t parsBefore = document.ParCount();
        PlaceCaret(document, at);
        TPasteRequest request;
        request.flags = kPasteNoSmartSpacing;
        Paste(document, request);
        at.paragraph += document.ParCount() - parsBefore;
        at.offset = ParLength(document, at.paragraph) - tail;
        continue;
      }
      if (member->Kind == TTokenKind::kChar) {
        pending.push_back(InsertedChar(member->Code));
        continue;
      }
      flush();
      // The captures still point at the right text because nothing has been inserted before the
      // end of the match.
      const TDocRange source =
          member->GroupIndex == kWholeFoundText
              ? found
              : matcher.Captures()[static_cast<std::size_t>(member->GroupIndex)];
      // A copy keeps every character's own format.
      TDocPos from = source.start;
      while (ComparePos(from, source.end) < 0) {
        // The end of a paragraph is stepped over without copying anything; a paragraph mark inside
        // the group has already been copied as a character.
        if (from.offset >= ParLength(document, from.paragraph)) {
          from = MakePos(from.paragraph + 1, 0);
          continue;
        }
        // The format is asked for at the position behind the character, while CharAt takes the
        // character's own index.
        const TFontFormat format = CharFormatAtParOffset(document, from.paragraph, from.offset + 1);
        const std::u16string one(1, InsertedChar(document.Par(from.paragraph).CharAt(from.offset)));
        InsertText(document, one, at, 0, &format);
        at = AfterInserted(at, one);
        ++from.offset;
      }
    }
    flush();
    DeleteRange(document, nullptr, found.start, found.end, 0);
    // The deletion moves the new text back to where the found text began.
    const std::int32_t removedPars = found.end.paragraph - found.start.paragraph;
    // Only text in the paragraph where the match ended shifts sideways. For a match from (4, 3) to
    // (5, 2) with four characters added, the end (5, 6) becomes offset 6 - 2 + 3 = 7 in paragraph
    // 4. The test must precede the change of at.paragraph.
    if (at.paragraph == found.end.paragraph) {
      at.offset = at.offset - found.end.offset + found.start.offset;
    }
    at.paragraph -= removedPars;
    end = at;
    TDocRange inserted{found.start, end};
    // The scope and the recorded find start lie in the same text and must follow the edit, or
    // later passes would search shifted ranges. The find start is wrapped in an empty range to use
    // the same adjustment.
    document.Search.scope.AdjustForReplace(found, inserted);
    if (document.Search.hasFindStart) {
      TCompoundFragment start;
      start.SetRange(document.Search.findStart.paragraph, document.Search.findStart.offset,
                     document.Search.findStart.paragraph, document.Search.findStart.offset);
      start.AdjustForReplace(found, inserted);
      document.Search.findStart = start.Range(0).start;
    }
  }
  const TDocRange replaced{found.start, end};
  if (!IsFindFormatEmpty(replaceFormat) && ComparePos(replaced.start, replaced.end) < 0) {
    // The style comes first, so the paragraph and character formats asked for explicitly are laid
    // over it. A style name the document does not have is passed over.
    if (!replaceFormat.style.empty()) {
      const int style = document.Styles.IndexOfCaption(replaceFormat.style);
      if (style >= 0) ApplyStyle(document, nullptr, &replaced, nullptr, nullptr, false, style);
    }
    if (!IsParFormatEmpty(replaceFormat.par)) {
      FormatPars(document, nullptr, &replaced, replaceFormat.par);
    }
    TFontFormat font = replaceFormat.font;
    // "Any highlight" is a condition for finding, not a colour that can be applied, so it is taken
    // out before formatting.
    if (font[kCharHighlight] == kAnyHighlight) font[kCharHighlight] = kUndefined;
    if (!IsCharFormatEmpty(font)) FormatFont(document, nullptr, &replaced, font);
  }
  // Nothing was recorded, so an empty step is added to keep the operation from having no trace of
  // this replacement.
  if (document.CurrentOperation != nullptr &&
      document.CurrentOperation->Items.size() == changesBefore) {
    document.AddSubOperation(std::make_unique<TNullOperation>(document, 0));
  }
  document.PostActions().Caret = end;
  return end;
}

void TFindReplace::Replace(TDoc& document, bool findOnly) {
  // The order matters: the replacement refers to groups of the compiled search pattern.
  if (!ValidateFindWhat(false) || !ValidateReplaceWith()) return;
  if (document.WarnIfReadOnly()) return;
  AddToHistory(findHistory, findWhat);
  AddToHistory(replaceHistory, replaceWith);
  TDocSearchState& state = document.Search;
  // Before replacing, the match is repeated on the selection, and only a selection that is exactly
  // a match is changed. Otherwise the command merely goes on to the next occurrence.
  if (HasSingleSelection(document)) {
    TRunningScope running;
    const TDocRange selected = document.Selection.Range(0);
    TDocSearchText text(document, findFormatChecked ? &findFormat : nullptr);
    TPatternMatcher matcher(find_, text, options);
    TFindRequest request;
    const bool bySearch = SelectionBySearch(document);
    // A match from a previous search is repeated forwards from its own start even when searching
    // backwards, so that it comes out the same.
    request.backward = options.backward && !bySearch;
    request.start = bySearch ? state.lastMatch.start : selected.start;
    request.limit = MakePos(0, 0);
    if (!request.backward) request.limit = {0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
    const TFindResult result = matcher.FindFrom(request);
    if (result.found && SameRange(result.range, selected)) {
      // Changing the format alone removes no text, so these two restrictions apply only when text
      // is replaced.
      if (!ReplacementIsFormatOnly() && RangeIncludesNoteEnd(document, result.range)) {
        Inform(kTxtOperationNotPossibleWhenSelection);
      } else if (!ReplacementIsFormatOnly() && EndsStory(document, result.range)) {
        Inform(kTxtParagraphEndMarksCannotBeReplaced);
      } else {
        TFlagScope keep(document, kFlagKeepFindMatch);
        auto operation = document.BeginOperation(kOpFindReplace);
        const TDocPos end = ReplaceFound(document, matcher, result.range);
        document.EndOperation();
        document.UpdateAfterOperation();
        document.CommitOperation(std::move(operation));
        // Placed behind the new text, so a forward search that follows does not look into the
        // replacement.
        PlaceCaret(document, end);
        state.selectionBySearch = false;
      }
    }
  }
  // Despite its name, findOnly leaves out this search: the command then stops after the
  // replacement. The matcher and its text above are gone by now, so FindNext reads the changed
  // document afresh.
  if (!findOnly) FindNext(document);
  replaceRan = true;
  lastAction = kActionReplace;
}

bool TFindReplace::SelectOrReplaceAll(TDoc& document, bool replace, bool quiet,
                                      std::int32_t& count) {
  // The result is false only after Esc. Failed validation, a read-only document and a pattern that
  // is too complex return true, so callers must look at count to learn whether anything happened.
  count = 0;
  if (!ValidateFindWhat(quiet)) return true;
  if (replace && (!ValidateReplaceWith() || document.WarnIfReadOnly())) return true;
  AddToHistory(findHistory, findWhat);
  TDocSearchState& state = document.Search;
  if (!state.hasFindStart) {
    state.hasFindStart = true;
    state.findStart = document.Caret;
  }
  escPressed_ = false;
  UpdateSearchScope(document);
  TRunningScope running;
  const TCompoundFragment selection = document.Selection;
  const TDocPos caret = document.Caret;
  const TDocRange bounds = FragmentBounds(state.scope);

  // Selecting starts at the edge of the scope and covers it in one pass. Replacing starts at the
  // caret or the selection's edge, and needs AskToContinue to reach the rest.
  TDocPos position = document.Caret;
  if (!replace) {
    position = options.backward ? bounds.end : bounds.start;
  } else if (HasSelection(document)) {
    const TDocRange selected = FragmentBounds(document.Selection);
    position = options.backward ? selected.end : selected.start;
  }
  bool whole = options.backward ? (position.paragraph == bounds.end.paragraph &&
                                   position.offset >= bounds.end.offset - 1)
                                : ComparePos(position, bounds.start) <= 0;
  // A backward search starts on a character, so a position behind the paragraph's last one is
  // moved onto it.
  if (options.backward && position.offset >= ParLength(document, position.paragraph)) {
    position.offset = std::max(ParLength(document, position.paragraph) - 1, 0);
  }

  TDocSearchText text(document, findFormatChecked ? &findFormat : nullptr);
  TPatternMatcher matcher(find_, text, options);
  matcher.keepResponsive = [] { return SearchResponsiveness().KeepResponsive(); };
  if (replace) AddToHistory(replaceHistory, replaceWith);

  const TDocRange searchRange = SearchRange(document);
  const bool showProgress =
      searchRange.end.paragraph - searchRange.start.paragraph > kProgressParagraphs;
  const auto startProgress = [&] {
    if (showProgress) {
      UserInterface().ProgressStart(UiText(kTxtSearchingPressEscCancel),
                                    searchRange.end.paragraph - searchRange.start.paragraph + 1);
    }
  };
  const auto endProgress = [&] {
    if (showProgress) UserInterface().ProgressEnd(true);
  };

  // Holds the pass in progress; it is null for selecting and after a pass has been committed or
  // dropped, which tells the end of the method whether anything remains to be closed.
  std::unique_ptr<TOperation> operation;
  bool linkToPrevious = false;
  std::int32_t passCount = 0;
  bool tooComplex = false;
  bool tooMany = false;
  if (replace) operation = document.BeginOperation(kOpFindReplace);
  if (!replace) {
    // From here on the selection collects the occurrences; the copy made above is put back if
    // there are none.
    document.Selection.SetCount(0);
  }
  startProgress();
  TDocPos limit{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
  while (true) {
    const TFindResult result = Search(document, matcher, position, limit, showProgress);
    if (result.found) {
      const TDocRange& found = result.range;
      if (!replace) {
        // Tested before inserting, so one more than kMaxSelectedOccurrences is selected before the
        // next match ends the run. The message below therefore adds 1.
        if (document.Selection.Count() > kMaxSelectedOccurrences) {
          tooMany = true;
          break;
        }
        document.Selection.Insert(document.Selection.Count(), found);
        document.Caret = found.end;
        ++count;
      } else if (!ReplacementIsFormatOnly() &&
                 (EndsStory(document, found) || RangeIncludesNoteEnd(document, found))) {
        // Skipped silently: the search goes on past it.
      } else {
        const TDocPos end = ReplaceFound(document, matcher, found);
        // The matcher reads through this object, which must not go on using text from before the
        // edit.
        text.Invalidate();
        ++count;
        ++passCount;
        if (!options.backward) {
          // Going on behind the new text keeps a replacement that contains the search text from
          // being replaced again in this pass: "a" to "aa" would otherwise never end.
          position = end;
          continue;
        }
      }
      if (options.backward) {
        // The next search starts one position before this occurrence,
        // which it may not reach again.
        limit = found.start;
        position = found.start;
        if (!StepBack(document, position)) break;
      } else {
        position = found.end;
      }
      continue;
    }
    if (result.stopReason == TSearchStop::kTooComplex) tooComplex = true;
    // Selecting needs a single pass. An interrupted replacement leaves the operation open, and the
    // block after the loop closes it.
    if (!replace || tooComplex || escPressed_) break;
    // The end of one pass of Replace All: keep what it did as one step.
    document.EndOperation();
    if (passCount > 0) {
      document.UpdateAfterOperation();
      // Every committed pass after the first is linked to the one before, so the passes of one
      // command hang together in the undo list.
      if (linkToPrevious) operation->Flags |= kOpFlagLinked;
      document.CommitOperation(std::move(operation));
      linkToPrevious = true;
    } else {
      operation.reset();
    }
    endProgress();
    // The question comes last because AskToContinue also moves the caret and the scope. A quiet
    // run never asks, and a complete pass over the document that replaced nothing ends without
    // asking.
    if ((whole && state.scopeMode == kSearchWholeDocument && passCount == 0) || quiet ||
        !AskToContinue(document)) {
      break;
    }
    position = options.backward ? MakePos(searchRange.end.paragraph,
                                          ParLength(document, searchRange.end.paragraph) - 1)
                                : SearchRange(document).start;
    limit = {0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
    // Every pass gets its own operation and its own count; count goes on adding up for the final
    // message.
    operation = document.BeginOperation(kOpFindReplace);
    passCount = 0;
    whole = true;
    text.Invalidate();
    startProgress();
  }
  // Also reached when a backward run arrives at the start of the document. An operation without
  // replacements is ended but not committed.
  if (operation) {
    // Ended by Esc or the step budget: what was replaced stays.
    document.EndOperation();
    if (passCount > 0) {
      document.UpdateAfterOperation();
      if (linkToPrevious) operation->Flags |= kOpFlagLinked;
      document.CommitOperation(std::move(operation));
    }
  }
  endProgress();
  if (tooComplex && !quiet) Inform(kTxtSearchPatternTooComplex);
  if (count > 0) {
    if (replace) {
      if (!quiet) RestoreFindStart(document);
      if (!escPressed_ && !quiet && !tooComplex) {
        UserInterface().MessageBox(FormatUiText(kTxtSearchCompleteReplacedOccurrence, count),
                                   TMsgKind::kInformation, kBtnOK);
      }
    } else {
      // A backward run collected the occurrences from last to first. Normalising must come before
      // Range(0) is read and before NoteSearchSelection, which compares against the exact
      // selection later.
      document.Selection.Normalize();
      document.Caret = document.Selection.Range(0).start;
      SelectionChanged(document);
      NoteSearchSelection(document);
      if (!escPressed_ && !quiet && !tooComplex) {
        const std::string message =
            tooMany ? FormatUiText(kTxtFoundTooManyItems, kMaxSelectedOccurrences + 1)
                    : FormatUiText(kTxtSearchCompleteFoundSelected, count);
        UserInterface().MessageBox(message, TMsgKind::kInformation, kBtnOK);
      }
    }
  } else {
    document.Selection.Assign(selection);
    document.Caret = caret;
    SelectionChanged(document);
    if (!escPressed_ && !quiet && !tooComplex) Inform(kTxtNoOtherInstanceSearchItem);
  }
  // Unlike FindNext, this command ends its round, so the next search decides its scope anew.
  state.scopeMode = kSearchWholeDocument;
  // Read before the flag is cleared, since the result depends on it.
  const bool cancelled = escPressed_;
  escPressed_ = false;
  if (replace) {
    replaceRan = true;
    lastAction = kActionReplaceAll;
  }
  return !cancelled;
}

}  // namespace qm
