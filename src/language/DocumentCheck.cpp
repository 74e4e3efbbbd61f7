// The document check: one walk over the words of a fragment, shared by the
// Spelling dialog, the background marking and the search for the next
// misspelling.
#include "language/DocumentCheck.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/Languages.h"
#include "core/ProgramState.h"
#include "core/SpellingDialogRequest.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "editing/CommandDispatcher.h"
#include "language/AutocorrectOptions.h"
#include "language/DocumentSpelling.h"
#include "language/LanguageIds.h"
#include "language/SpellAtCaret.h"
#include "language/Spellchecker.h"
#include "language/SpellcheckerDownload.h"
#include "language/SpellcheckManager.h"
#include "language/SpellingText.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"

namespace qm {
namespace {

// The undo kind of the replacements a check makes.
constexpr std::uint8_t kOpSpellcheck = 37;
// Optional messages of the dialog check.
constexpr int kMsgCheckRemainderOfDocument = 10;
// The four message numbers are handed to OptionalMessage with their text. Which remainder question
// is asked depends on whether a header or footer is being edited.
constexpr int kMsgCheckRemainderOfHeaderFooter = 23;
constexpr int kMsgSpellcheckComplete = 39;
constexpr int kMsgOfferSpellcheckerDownload = 40;

// One instance is held in the program state and shared by all documents. `pending` waits until
// TakePendingSpellcheckRequest collects it; `running` is set while CheckDocument walks and keeps
// RunSpellScanStep from starting.
struct TCheckRequests {
  bool pending = false;
  bool running = false;
};

TCheckRequests& CheckRequests() { return ProgramState().Part<TCheckRequests>(); }

// Space, tab and no-break space; the other characters below 32 are added by StopsWidening.
bool IsCheckSpace(char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0; }

// Positions where the widening to whole words stops: object codes, spaces
// and paragraph ends.
bool StopsWidening(char16_t c) { return (c >= 2 && c <= 9) || c < 32 || IsCheckSpace(c) || c == 0x3000; }

// The last character of a paragraph is its end mark and holds no text to check. A length of 6
// gives 5, so offsets 0 to 4 are checked; an empty paragraph gives 0.
std::int32_t CheckedTextLength(TDoc& document, std::int32_t paragraph) {
  return std::max(document.Par(paragraph).length - 1, 0);
}

// An empty word is no number, and ASCII digits alone count, so "1st" or "1.5" does not qualify.
bool IsPlainNumber(std::u16string_view word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Moves the range's ends outwards to whole words within their paragraphs.
void WidenToWords(TDoc& document, TDocRange& range) {
  {
    // The inner block ends the life of the start paragraph's text before the end paragraph's text
    // is fetched, which may be the same paragraph.
    const TParText text = document.Par(range.start.paragraph).GetText();
    // Goes back until the character before the start is a stop. In "one two" a start at 5 moves to
    // 4, because offset 3 holds the space.
    while (range.start.offset > 0 && !StopsWidening(text[range.start.offset - 1]))
      --range.start.offset;
  }
  const TParText text = document.Par(range.end.paragraph).GetText();
  const std::int32_t length = CheckedTextLength(document, range.end.paragraph);
  // An end at offset 0 of a later paragraph takes in nothing of that paragraph. Without this test
  // the loop below would pull its first word into the range.
  if (range.end.offset == 0 && ComparePos(range.end, range.start) > 0) return;
  while (range.end.offset < length && !StopsWidening(text[range.end.offset])) ++range.end.offset;
}

}  // namespace

// Steps back over the spaces before `word`, takes the word that ends there and compares the two
// without regard to case. In "the the" the word is 4 to 7, spaceStart becomes 3, the previous word
// is looked up at offset 2, and the result covers 0 to 7.
std::optional<TDoubledWord> FindDoubledWord(TDoc& document, const TSpellWord& word,
                                            TSpellchecker& spellchecker) {
  const TDocRange& range = word.range;
  const TParText text = document.Par(range.start.paragraph).GetText();
  std::int32_t spaceStart = range.start.offset;
  while (spaceStart > 0 && text[spaceStart - 1] == u' ') --spaceStart;
  // With no space in between, or nothing but spaces back to the paragraph's start, there is no
  // previous word. Repeated numbers such as "10 10" are ordinary text.
  if (spaceStart == range.start.offset || spaceStart == 0 || IsPlainNumber(word.text))
    return std::nullopt;
  const std::optional<TSpellWord> previous =
      FindWordForSpelling(document, MakePos(range.start.paragraph, spaceStart - 1));
  // The previous word must end exactly where the spaces begin, so a character between the word and
  // the spaces that does not belong to it rules the pair out.
  if (!previous || previous->range.start.paragraph != range.start.paragraph ||
      previous->range.end.offset != spaceStart || previous->text.size() != word.text.size() ||
      !EqualNoCase(previous->text, word.text)) {
    return std::nullopt;
  }
  // The text is cut from the paragraph rather than joined from the two words, so several spaces
  // between them are kept and the text always matches the range.
  TDoubledWord doubled{{previous->range.start, range.end},
                       std::u16string(text.View().substr(
                           static_cast<std::size_t>(previous->range.start.offset),
                           static_cast<std::size_t>(range.end.offset -
                                                    previous->range.start.offset)))};
  // The lexicon is asked about the pair as a single entry, then the context; both have to call it
  // misspelt. The context is not consulted when the lexicon already gives another answer.
  if (spellchecker.LookupWord(doubled.text, nullptr, word.language) != kSpellMisspelt ||
      spellchecker.CheckWordInContext(document, doubled.range, word.language, nullptr,
                                      doubled.text) != kSpellMisspelt)
    return std::nullopt;
  return doubled;
}

namespace {

// The state of one run. Walk moves a position through the ranges, Step finds the word there,
// CheckWord judges it and Misspelt acts on the verdict by mode: it asks, marks, or sets the caret.
// Cancelling or finding ends the walk, and since both flags stay set, a later Walk on the same
// object does nothing.
class TDocumentCheck {
 public:
  TDocumentCheck(TSpellcheckManager& manager, TDoc& document, int mode)
      : manager_(manager), document_(document), mode_(mode) {}

  // The two modes that leave marks in the paragraphs. They may pass over text already checked; the
  // other modes look at each word again.
  bool Marking() const { return mode_ == kCheckBackgroundStep || mode_ == kCheckMarkRange; }
  bool Cancelled() const { return cancelled_; }
  bool Ended() const { return cancelled_ || found_; }
  bool Found() const { return found_; }
  int Changes() const { return changes_; }
  int Marked() const { return marked_; }
  bool SawWordsWithoutLanguage() const { return wordsWithoutLanguage_ > 0; }
  // The first test matters for a document without words: 0 seen and 0 without language would
  // otherwise count as a match.
  bool OnlyWordsWithoutLanguage() const {
    return wordsSeen_ > 0 && wordsSeen_ == wordsWithoutLanguage_;
  }
  bool ReportedLanguages() const { return !reported_.empty(); }

  // Walks every range of the fragment until the walk ends.
  void Walk(TCompoundFragment& fragment) {
    for (int index = 0; index < fragment.Count() && !Ended(); ++index) {
      TDocPos position = fragment.Range(index).start;
      while (!Ended()) {
        // A replacement may have moved the ranges; the walk follows its place.
        index = RangeIndexAt(fragment, position, index);
        if (index >= fragment.Count()) return;
        if (ComparePos(position, fragment.Range(index).end) >= 0) break;
        Step(fragment, position);
      }
    }
  }

 private:
  // Searches back and then forward from the index last used, as the position seldom moves far. The
  // last range is never passed, so a position beyond it yields the last index and the end test in
  // Walk stops there.
  static int RangeIndexAt(const TCompoundFragment& fragment, const TDocPos& position, int from) {
    int index = std::min(from, fragment.Count() - 1);
    while (index > 0 && ComparePos(fragment.Range(index - 1).end, position) > 0) --index;
    while (index < fragment.Count() && ComparePos(fragment.Range(index).end, position) <= 0 &&
           index + 1 < fragment.Count())
      ++index;
    return index;
  }

  // The result may name a paragraph behind the last one. Walk compares the position with the
  // range's end before the paragraph is read, so the caller must keep that order.
  static void NextParagraph(TDocPos& position) {
    ++position.paragraph;
    position.offset = 0;
  }

  // Text this generation checked already is passed over; its marks still
  // report what it holds.
  bool SkipChecked(TDocPos& position) {
    TPar& paragraph = document_.Par(position.paragraph);
    // Marks from another generation are out of date, so their text is checked again. The checked
    // span includes its start and excludes its end.
    if (paragraph.spellGeneration != SpellCheckGeneration() ||
        position.offset < paragraph.checkedStart || position.offset >= paragraph.checkedEnd)
      return false;
    // With a forced spellchecker the old marks are not counted, as they need not come from it.
    if (!manager_.forcedSpellchecker) {
      TMisspellingList marks;
      paragraph.GetMisspellings(marks);
      for (int i = 0; i < marks.count; ++i) {
        (marks.items[i].noSpellchecker ? sawOtherLanguages_ : sawMisspellings_) = true;
      }
      if (marks.hasUnlistedMarks) sawMisspellings_ = true;
      if (marks.hasWordsWithoutLanguage) sawOtherLanguages_ = true;
    }
    // The jump goes to the end of the checked span, not of the word. With a span of 0 to 10 in a
    // text of 30, position 4 moves to 10; with a span of 0 to 30 it moves to the next paragraph.
    if (paragraph.checkedEnd >= CheckedTextLength(document_, position.paragraph)) {
      NextParagraph(position);
    } else {
      position.offset = paragraph.checkedEnd;
    }
    return true;
  }

  // Both ends must agree: once the word at the caret has grown or shrunk against the noted range,
  // it is no longer the pending one.
  bool IsPendingWord(const TDocRange& range) const {
    const TCaretSpelling& caret = CaretSpelling();
    return caret.document == &document_ && caret.pending && ComparePos(caret.range.start, range.start) == 0 &&
           ComparePos(caret.range.end, range.end) == 0;
  }

  // Handles one word, one character or one paragraph end, and leaves the position where the next
  // step has to start.
  void Step(TCompoundFragment& fragment, TDocPos& position) {
    // An empty paragraph has a checked length of 0 and is left here at once.
    if (position.offset >= CheckedTextLength(document_, position.paragraph)) {
      NextParagraph(position);
      // The position has already moved on, so the number reported counts the paragraphs that are
      // finished.
      if (mode_ == kCheckWithDialog) UserInterface().ProgressStep(position.paragraph);
      return;
    }
    if (Marking() && SkipChecked(position)) return;
    std::optional<TSpellWord> word = FindWordForSpelling(document_, position);
    // No word reaches beyond the position, as between two spaces. Moving on by one character keeps
    // the walk from standing still.
    if (!word || word->range.end.offset <= position.offset) {
      ++position.offset;
      return;
    }
    // A word that began before the position is not checked from its middle: for a word from 0 to 5
    // and position 2 the walk goes on at 5. Addresses are passed over whole.
    if (word->range.start.offset < position.offset || word->isAddress) {
      position = word->range.end;
      return;
    }
    CheckWord(fragment, *word);
    // After a replacement the old end no longer fits the text: a word from 4 to 7 replaced by five
    // characters goes on at 9. The exchange clears the place, so that the next word does not
    // inherit it.
    position = std::exchange(replacedTo_, std::nullopt).value_or(word->range.end);
  }

  // Text without a language has no spellchecker even when one is forced. For other text the forced
  // one wins over the word's language.
  TSpellchecker* SpellcheckerOf(std::int32_t language) {
    if (language == kLangNone) return nullptr;
    if (manager_.forcedSpellchecker) return manager_.forcedSpellchecker;
    return manager_.FindSpellchecker(language, true, true);
  }

  // The word's language has no spellchecker. True when one was installed
  // meanwhile, so that the word is checked again.
  bool WithoutSpellchecker(const TSpellWord& word) {
    const std::int32_t language = word.language;
    // Asked before the language is added below, so the dialog check raises a missing language once
    // per run, however many words use it.
    const bool reported =
        std::find(reported_.begin(), reported_.end(), language) != reported_.end();
    if (Marking()) {
      TPar& paragraph = document_.Par(word.range.start.paragraph);
      // Words without a language get a note on the paragraph as a whole. Words of a known language
      // are marked with their place, the `true` telling that a spellchecker is missing rather than
      // that the word is wrong.
      if (language == kLangNone) {
        paragraph.NoteWordsWithoutLanguage();
      } else {
        paragraph.AddMisspelling({word.range.start.offset,
                                  word.range.end.offset - word.range.start.offset, true},
                                 false);
      }
    }
    // The search for unchecked words ends here, for words without a language too; Misspelt does
    // nothing in this mode.
    if (mode_ == kCheckNextUnchecked) {
      Select(word.range);
      found_ = true;
    }
    bool retry = false;
    // Without a language there is nothing to name or to download, so no question is asked; such
    // words are mentioned in the closing message instead.
    if (mode_ == kCheckWithDialog && language != kLangNone && !reported) {
      Select(word.range);
      retry = OfferSpellchecker(language);
    }
    if (language != kLangNone && !reported) reported_.push_back(language);
    return retry;
  }

  // Tells that the language has no spellchecker, or offers to download one.
  bool OfferSpellchecker(std::int32_t language) {
    // True only after a successful download; the warning and a refusal both return false, and the
    // word then stays unchecked.
    const std::string name = GetLanguageName(language);
    // Returns false so that the branches below can warn and give up in one statement.
    const auto warn = [&] {
      UserInterface().MessageBox(FormatUiText(kTxtNoSpellcheckerInstalledLanguage, name),
                                 TMsgKind::kWarning, kBtnOK);
      return false;
    };
    if (!SpellcheckerDownloadable(language)) return warn();
    // With several languages missing, the question about this one language is left out and the
    // download is started with `automatic` off.
    if (manager_.MissingLanguages().size() > 1) return Download(false);
    const TMsgResult answer = UserInterface().OptionalMessage(
        kMsgOfferSpellcheckerDownload, FormatUiText(kTxtAskDownloadProofingModule, name),
        TMsgKind::kConfirmation, kBtnYes | kBtnNo);
    if (answer == kResultYes) return Download(true);
    // An answer that is neither Yes nor No ends with the plain warning; No ends without a further
    // message.
    if (answer != kResultNo) return warn();
    return false;
  }

  // The download reads the spellcheck folder again: every spellchecker is
  // made anew, so none is held across it (the caller looks the word's up
  // again), and the Change All answers of this run are carried over.
  bool Download(bool automatic) {
    struct TPair {
      std::int32_t language;
      std::u16string word, replacement;
    };
    // The strings are copied, because the lists they come from go away with the old spellcheckers.
    std::vector<TPair> pairs;
    for (const auto& spellchecker : manager_.Spellcheckers()) {
      const TSpellcheckLexicon& list = spellchecker->ChangeAllPairs();
      for (std::size_t i = 0; i < list.Words().size(); ++i)
        pairs.push_back({spellchecker->Language(), list.Words()[i], list.Value(i)});
    }
    if (!DownloadSpellchecker(automatic)) return false;
    for (const TPair& pair : pairs) {
      // A language that has no spellchecker after the download loses its pairs.
      if (TSpellchecker* spellchecker = manager_.FindSpellchecker(pair.language, false, false))
        spellchecker->AddChangeAll(pair.word, pair.replacement);
    }
    return true;
  }

  // Leaves the word highlighted with the caret at its end, so the user sees which word a question
  // is about and the typing command in Replace has its selection.
  void Select(const TDocRange& range) {
    SelectRange(document_, range, 0);
    SetCaret(document_, range.end, 0);
  }

  // Words that are not to be judged although a spellchecker exists for them. The tests come after
  // the search for a spellchecker, so such a word can still be reported for a missing one.
  bool Skipped(const TSpellWord& word) {
    if (IsPendingWord(word.range)) return true;
    const TParSpan span{word.range.start, word.range.end.offset - word.range.start.offset};
    if (IsListMarkerWord(document_, span)) return true;
    // Ordinal endings ("1st") are AutoCorrect's; only words of digits start one.
    return !word.text.empty() && word.text[0] >= u'0' && word.text[0] <= u'9' &&
           GetAutocorrectManager()
               .LangOptions(word.language)
               .FindOrdinalSuffix(word.text)
               .has_value();
  }

  // Judges one word in stages: find the spellchecker, leave out exempt words, ask the lexicon,
  // then the context. A word found correct may still be reported as the second half of a doubled
  // word.
  void CheckWord(TCompoundFragment& fragment, const TSpellWord& found) {
    TSpellWord word = found;
    // Both counts are taken before any early return, since OnlyWordsWithoutLanguage compares them.
    ++wordsSeen_;
    if (word.language == kLangNone) ++wordsWithoutLanguage_;
    TSpellchecker* spellchecker = SpellcheckerOf(word.language);
    if (!spellchecker) {
      // The spellchecker is looked up anew after a download instead of being handed back, because
      // the download replaces all of them.
      if (WithoutSpellchecker(word)) spellchecker = SpellcheckerOf(word.language);
      if (!spellchecker) return;
    }
    if (Skipped(word)) return;
    spellcheckerUsed_ = true;
    TSuggestions suggestions;
    const bool pendingChecked = checkingPendingWord_;
    // The place is published for the length of the two calls below and cleared after them, so no
    // stale range stays in the manager.
    manager_.checkedWord = {&document_, word.range};
    TSpellResult result =
        spellchecker->CheckWord(word.text, !pendingChecked,
                                mode_ == kCheckWithDialog ? &suggestions : nullptr, word.language);
    // The context can overrule the lexicon in the word's favour, so the verdict that counts is the
    // second one. Suggestions are collected for the dialog alone, as the other modes do not show
    // them.
    if (result == kSpellMisspelt) {
      result = spellchecker->CheckWordInContext(
          document_, word.range, word.language,
          mode_ == kCheckWithDialog ? &suggestions : nullptr, word.text);
    }
    manager_.checkedWord = {};
    // A Change All verdict is handled here as well, with a flag that lets AskDialog replace
    // without asking.
    if (result != kSpellCorrect) {
      Misspelt(fragment, word, *spellchecker, suggestions, result == kSpellChangeAll, nullptr);
      return;
    }
    // The mode numbers up to kCheckNextMisspelling are the dialog, the two marking modes and the
    // search for misspellings. The search for unchecked words has no use for doubled words.
    if (!cancelled_ && mode_ <= kCheckNextMisspelling &&
        (SpellingOptions() & kSpellReportDoubled)) {
      if (const std::optional<TDoubledWord> doubled =
              FindDoubledWord(document_, word, *spellchecker)) {
        Misspelt(fragment, word, *spellchecker, suggestions, false, &*doubled);
      }
    }
  }

  void Misspelt(TCompoundFragment& fragment, const TSpellWord& word, TSpellchecker& spellchecker,
                const TSuggestions& suggestions, bool changeAll, const TDoubledWord* doubled) {
    const TDocRange range = doubled ? doubled->range : word.range;
    switch (mode_) {
      case kCheckWithDialog:
        AskDialog(fragment, word, spellchecker, suggestions, changeAll, doubled);
        return;
      case kCheckNextMisspelling:
        // A word that ends where the caret already stood is not a new find: the caret would not
        // move, and a repeated search would stay at the same word.
        if (ComparePos(range.end, caretAtStart_) != 0) {
          SetCaret(document_, range.end, kCaretCollapseSelection);
          found_ = true;
        }
        return;
      case kCheckBackgroundStep:
      case kCheckMarkRange:
        // For a doubled word the mark goes on the second word alone, since `word` and not the
        // doubled range is used.
        document_.Par(word.range.start.paragraph)
            .AddMisspelling({word.range.start.offset,
                             word.range.end.offset - word.range.start.offset, false},
                            false);
        ++marked_;
        return;
      // The search for unchecked words passes misspellings by; its finds are made in
      // WithoutSpellchecker.
      default:
        return;
    }
  }

  // Builds the request, selects the text and either asks or, for a Change All word, goes straight
  // to the replacement. Stop cancels the run; answers other than Replace leave the text as it is.
  void AskDialog(TCompoundFragment& fragment, const TSpellWord& word, TSpellchecker& spellchecker,
                 const TSuggestions& suggestions, bool changeAll, const TDoubledWord* doubled) {
    TSpellingDialogRequest request;
    request.spellchecker = &spellchecker;
    request.singleWord = manager_.singleWordCheck;
    TDocRange range = word.range;
    if (doubled) {
      // The dialog shows the whole pair and offers the second word in its place: "the the" becomes
      // "the". The range has to cover both words for that.
      request.word = doubled->text;
      request.doubled = true;
      request.replacement = word.text;
      range = doubled->range;
      // A Change All answer given for the doubled text before applies at once.
      TSuggestions replacement;
      changeAll = spellchecker.LookupWord(doubled->text, &replacement, word.language) ==
                      kSpellChangeAll &&
                  !replacement.empty();
      if (changeAll) request.replacement = replacement.front();
    } else {
      request.word = word.text;
      request.suggestions = suggestions;
      // The first suggestion is the proposed replacement. It is also the text put in without a
      // question when the verdict was Change All.
      if (!suggestions.empty()) request.replacement = suggestions.front();
    }
    Select(range);
    // Replace is the preset answer, so that a Change All word skips the dialog and falls through
    // to the replacement.
    int answer = IUserInterface::kSpellingReplace;
    if (!changeAll) answer = UserInterface().ExecSpellcheckDialog(request);
    if (answer == IUserInterface::kSpellingStop) {
      cancelled_ = true;
      return;
    }
    if (answer != IUserInterface::kSpellingReplace) return;
    Replace(fragment, range, request.replacement);
  }

  // Replaces the selected word through the dispatcher; the replacements of
  // one run are undone together.
  void Replace(TCompoundFragment& fragment, const TDocRange& range, std::u16string text) {
    // The fragment is told before the text changes, while `range` still describes the old text:
    // for instance 3 characters giving way to 5.
    fragment.AdjustForTextChange(range.start, range.end.offset - range.start.offset,
                                 static_cast<std::int32_t>(text.size()));
    // Both flags hold for the one command below and are popped in pairs after it.
    document_.PushFlag(kFlagKeepCallerLanguage);
    document_.PushFlag(kFlagKeepReplacedHyperlink);
    // Comparing the ids afterwards shows whether the command recorded an operation; without a new
    // one, the operation on top belongs to something else and must not be relabelled.
    const std::uint32_t before = document_.LastOperationId();
    document_.KindOverride = kOpSpellcheck;
    PerformCommand(document_, dcTypeText, &text, 0);
    // 255 is the value that stands outside a replacement; leaving the override set would give
    // later edits the spelling kind.
    document_.KindOverride = 255;
    document_.PopFlag();
    document_.PopFlag();
    if (document_.LastOperationId() != before && document_.UndoIndex >= 0) {
      TOperation& operation = *document_.UndoList[static_cast<std::size_t>(document_.UndoIndex)];
      operation.Kind = kOpSpellcheck;
      // The first replacement stays unlinked, so the group does not reach back to the edit before
      // the check. From the second on each one is linked, which is why changes_ is raised after
      // this test.
      if (changes_ > 0) operation.Flags |= kOpFlagLinked;
    }
    // Handed to Step, which goes on behind the new text and so does not check the replacement
    // itself.
    replacedTo_ = MakePos(range.start.paragraph,
                          range.start.offset + static_cast<std::int32_t>(text.size()));
    ++changes_;
  }

 public:
  // Set by CheckFromCaret before it walks; Misspelt compares finds with it.
  TDocPos caretAtStart_{};
  bool checkingPendingWord_ = false;
  bool spellcheckerUsed_ = false;
  // These two are set from the marks of text passed over in SkipChecked, so that a scan over
  // already checked text still ends with the right state.
  bool sawMisspellings_ = false;
  bool sawOtherLanguages_ = false;

 private:
  TSpellcheckManager& manager_;
  TDoc& document_;
  int mode_;
  bool cancelled_ = false;
  bool found_ = false;
  // Where the walk goes on after a replacement.
  std::optional<TDocPos> replacedTo_;
  int changes_ = 0;
  int marked_ = 0;
  int wordsSeen_ = 0;
  int wordsWithoutLanguage_ = 0;
  // Languages met without a spellchecker, each listed once; kLangNone is not entered.
  std::vector<std::int32_t> reported_;
};

TCompoundFragment OneRange(TDocRange range) {
  TCompoundFragment fragment;
  fragment.SetRange(range.start.paragraph, range.start.offset, range.end.paragraph,
                    range.end.offset);
  return fragment;
}

// The end of the last paragraph's text, whatever offset the search range itself ends at.
TDocPos LastPosition(TDoc& document, const TDocRange& searchRange) {
  return MakePos(searchRange.end.paragraph, CheckedTextLength(document, searchRange.end.paragraph));
}

// Marks the checked text as done in this generation.
void MarkChecked(TDoc& document, const TDocRange& range) {
  // A range from offset 5 of paragraph 2 to offset 3 of paragraph 4 marks paragraph 2 from 5 to
  // its end, paragraph 3 whole and paragraph 4 from 0 to 3.
  for (std::int32_t paragraph = range.start.paragraph; paragraph <= range.end.paragraph;
       ++paragraph) {
    const std::int32_t from = paragraph == range.start.paragraph ? range.start.offset : 0;
    const std::int32_t to = paragraph == range.end.paragraph
                                ? range.end.offset
                                : CheckedTextLength(document, paragraph);
    // Keeps the span from running backwards when the start lies behind the paragraph's checked
    // text; it is then empty.
    document.Par(paragraph).MarkSpellChecked(from, std::max(from, to));
  }
}

// The dialog check over the selection or from the caret, then what the
// user agrees to check further.
void CheckWithDialog(TSpellcheckManager& manager, TDoc& document, TDocumentCheck& check) {
  const TDocRange searchRange = SearchRange(document);
  const bool selection = HasSelection(document);
  TCompoundFragment fragment;
  if (selection) {
    fragment = document.Selection;
  } else {
    fragment = OneRange({document.Caret, searchRange.end});
  }
  ExcludeCollapsed(document, fragment);
  // A caret or selection edge inside a word would make Step pass over that word, so the ends are
  // moved to whole words first.
  for (int i = 0; i < fragment.Count(); ++i) WidenToWords(document, fragment.Range(i));
  // Kept as a copy, because the walk adjusts the fragment. Its start stays valid: the replacements
  // made before it is used all lie at or behind it.
  const TDocRange firstRange = fragment.Range(0);
  const TDocRange lastRange = fragment.LastRange();
  UserInterface().ProgressStart(UiText(kTxtSpellchecking), document.ParCount());
  check.Walk(fragment);
  // Checks one more stretch with the same object, so counts and reported languages carry on.
  // Nothing happens when the user has stopped or the stretch is empty.
  const auto walk = [&](const TDocPos& from, const TDocPos& to) {
    if (check.Ended() || ComparePos(from, to) >= 0) return;
    TCompoundFragment rest = OneRange({from, to});
    ExcludeCollapsed(document, rest);
    check.Walk(rest);
  };
  if (!selection) {
    // Without a selection the check goes round to the start without asking. It stops at the
    // widened start, so a word the caret stood in is checked once, in the first walk.
    walk(searchRange.start, firstRange.start);
  } else if (!check.Ended() && !manager.singleWordCheck) {
    const bool inHeader = document.EditedHeaderFooter != nullptr;
    const TMsgResult answer = UserInterface().OptionalMessage(
        inHeader ? kMsgCheckRemainderOfHeaderFooter : kMsgCheckRemainderOfDocument,
        UiText(inHeader ? kTxtSpellcheckRemainderOfHeaderFooter
                        : kTxtSpellcheckRemainderOfDocument),
        TMsgKind::kConfirmation, kBtnYes | kBtnNo);
    if (answer == kResultYes) {
      walk(lastRange.end, searchRange.end);
      walk(searchRange.start, firstRange.start);
    }
  }
  UserInterface().ProgressEnd(!check.Cancelled());
  // Change All answers last for one run; they are dropped after a cancelled run as well.
  for (const auto& spellchecker : manager.Spellcheckers()) spellchecker->ClearChangeAll();
}

void FinishDialogCheck(TDoc& document, const TDocumentCheck& check, const TDocPos& caret) {
  // Nothing could be checked at all, so this message takes the place of the completion message.
  if (check.OnlyWordsWithoutLanguage()) {
    UserInterface().MessageBox(UiText(kTxtNoSpecificLanguageCodingCould),
                               TMsgKind::kInformation, kBtnOK);
    return;
  }
  // Replacements may have shortened the text; the caret goes back only if its old place still
  // exists.
  if (caret.paragraph < document.ParCount() &&
      caret.offset <= CheckedTextLength(document, caret.paragraph))
    SetCaret(document, caret, kCaretCollapseSelection);
  const std::string caution =
      check.SawWordsWithoutLanguage() ? UiText(kTxtCautionTextFragmentsNoSpecific) : "";
  UserInterface().OptionalMessage(kMsgSpellcheckComplete,
                                  FormatUiText(kTxtSpellcheckComplete, check.Changes(), caution),
                                  TMsgKind::kInformation, kBtnOK);
}

// Modes 3 and 4: from just after the caret to the end, then from the start.
void CheckFromCaret(TDoc& document, TDocumentCheck& check) {
  const TDocRange searchRange = SearchRange(document);
  const TDocPos caret = document.Caret;
  TDocPos from = caret;
  // One step beyond the caret leaves a word ending at the caret behind. With the caret at 3 in
  // "the cat" the search starts at 4; with the caret inside a word it starts at that word's
  // beginning.
  if (from.offset < CheckedTextLength(document, from.paragraph)) {
    ++from.offset;
    if (const auto word = FindWordForSpelling(document, from)) from = word->range.start;
  }
  check.caretAtStart_ = caret;
  TCompoundFragment after = OneRange({from, searchRange.end});
  check.Walk(after);
  // The second walk is needed when nothing was found and there is text before the caret.
  if (check.Ended() || ComparePos(searchRange.start, caret) >= 0) return;
  TCompoundFragment before = OneRange({searchRange.start, caret});
  check.Walk(before);
}

// One mode 1 slice: the next characters from the scan position, widened to
// whole words. False when the scan position reached the end.
bool CheckSlice(TDoc& document, TDocumentCheck& check) {
  TDocSpelling& spelling = DocSpelling(document);
  const TDocRange searchRange = SearchRange(document);
  const TDocPos last = LastPosition(document, searchRange);
  TDocPos position = spelling.scanPosition;
  // The scan position may outlive the text it pointed to; a paragraph that no longer exists counts
  // as the end.
  if (position.paragraph >= document.ParCount() || ComparePos(position, last) >= 0) return false;
  const TDocPos start = position;
  std::int32_t left = kCheckSliceChars;
  while (left > 0 && ComparePos(position, last) < 0) {
    const std::int32_t length = CheckedTextLength(document, position.paragraph);
    const std::int32_t take = std::min(left, length - position.offset);
    position.offset += std::max(take, 0);
    // A paragraph end costs one character, so a run of empty paragraphs also uses up the slice.
    // With 32 to spend and texts of 10, 0 and 40 characters, 21 are left after the first, 20 after
    // the second, and the slice ends at offset 20 of the third.
    left -= std::max(take, 0) + (position.offset >= length ? 1 : 0);
    if (position.offset >= length && position.paragraph < last.paragraph) {
      position = MakePos(position.paragraph + 1, 0);
    }
  }
  TDocRange range{start, position};
  // The slice may end inside a word; widening keeps the word whole, and the next slice starts
  // behind it.
  WidenToWords(document, range);
  spelling.scanPosition = range.end;
  TCompoundFragment fragment = OneRange(range);
  check.Walk(fragment);
  // Must follow the walk: text marked as checked in this generation would be passed over by
  // SkipChecked.
  MarkChecked(document, range);
  return ComparePos(spelling.scanPosition, last) < 0;
}

void CheckScanSlices(TDoc& document, TDocumentCheck& check) {
  TDocSpelling& spelling = DocSpelling(document);
  const std::int64_t started = TickCountMs();
  spelling.stepRunning = true;
  // The clock is read after a slice, so each step does at least one slice when text is left, and a
  // slow slice can exceed the limit.
  while (CheckSlice(document, check) && TickCountMs() - started < kCheckStepMs) {
  }
  spelling.stepRunning = false;
  // The flags are set here and not cleared, so they gather the finds of all steps of a scan.
  if (check.Marked() > 0 || check.sawMisspellings_) spelling.sawMisspellings = true;
  if (check.ReportedLanguages() || check.SawWordsWithoutLanguage() || check.sawOtherLanguages_)
    spelling.sawOtherLanguages = true;
}

void ReplaceCaretWord(TSpellcheckManager& manager, TDoc& document,
                      const std::u16string& replacement) {
  const TSpellcheckManager::TCaretWord& word = manager.caretWord;
  // Without a word at the caret or a spellchecker for it there is nothing to replace.
  if (word.length == 0 || !word.spellchecker) return;
  SelectRange(document, word.range, 0);
  std::u16string text = replacement;
  document.KindOverride = kOpSpellcheck;
  PerformCommand(document, dcTypeText, &text, 0);
  document.KindOverride = 255;
}

}  // namespace

// Sets up one check and hands it to the function for its mode. After the dialog mode it also deals
// with a restart, the single-word flag and the closing message.
void CheckDocument(TSpellcheckManager& manager, TDoc& document, int mode, TDocRange* range,
                   const std::u16string& replacement) {
  // A plain replacement needs no walk and does not count as a running check.
  if (mode == kCheckReplaceCaretWord) {
    ReplaceCaretWord(manager, document, replacement);
    return;
  }
  TCheckRequests& requests = CheckRequests();
  // The former value is put back at the end rather than false, so a check started inside another
  // does not report the outer one as finished.
  const bool wasRunning = std::exchange(requests.running, true);
  TDocumentCheck check(manager, document, mode);
  const TCaretSpelling& caret = CaretSpelling();
  check.checkingPendingWord_ = caret.document == &document && caret.checking;
  const TDocPos caretAtStart = document.Caret;
  switch (mode) {
    case kCheckWithDialog:
      CheckWithDialog(manager, document, check);
      break;
    case kCheckBackgroundStep:
      CheckScanSlices(document, check);
      break;
    case kCheckMarkRange:
      // Without a range this mode does nothing.
      if (range) {
        TDocRange widened = *range;
        WidenToWords(document, widened);
        TCompoundFragment fragment = OneRange(widened);
        check.Walk(fragment);
        MarkChecked(document, widened);
        // The end is passed back only when widening moved it forward, and then tells the caller
        // that the last word reached further than asked.
        if (manager.forcedSpellchecker && ComparePos(widened.end, range->end) > 0)
          range->end = widened.end;
      }
      break;
    default:
      CheckFromCaret(document, check);
      break;
  }
  requests.running = wasRunning;
  if (mode != kCheckWithDialog) return;
  const bool restart = (manager.flags & kSpellRestartWholeDocument) != 0;
  // Cleared before the check is started again, or the second run would find the flag and restart
  // once more.
  manager.flags &= static_cast<std::uint8_t>(~kSpellRestartWholeDocument);
  const bool singleWord = std::exchange(manager.singleWordCheck, false);
  // The inner call shows its own closing message, so this one returns without any.
  if (restart) {
    // Change All in a single-word check asked for the whole document.
    Deselect(document);
    SetCaret(document, SearchRange(document).start, kCaretCollapseSelection);
    CheckDocument(manager, document, kCheckWithDialog, nullptr, {});
    return;
  }
  if (!check.Cancelled() && !singleWord) FinishDialogCheck(document, check, caretAtStart);
}

void RunSpellScanStep(TDoc& document) {
  TDocSpelling& spelling = DocSpelling(document);
  // A scan step must not run inside another check, for instance while the Spelling dialog is open
  // and idle work goes on.
  if (spelling.state != kScanning || SpellcheckInProgress()) return;
  CheckDocument(GetSpellcheckManager(), document, kCheckBackgroundStep, nullptr, {});
  const TDocRange searchRange = SearchRange(document);
  // Text is left: the state stays at scanning and the next step goes on from scanPosition.
  if (ComparePos(spelling.scanPosition, LastPosition(document, searchRange)) < 0) return;
  // Misspellings take precedence: a document with both kinds of finds reports them and not the
  // missing spellcheckers.
  spelling.state = spelling.sawMisspellings     ? kScanFoundMisspellings
                   : spelling.sawOtherLanguages ? kScanFoundOtherLanguages
                                                : kScanFoundNothing;
  document.NotifyStateChanged();
}

void RequestPendingSpellcheck() { CheckRequests().pending = true; }

// Reading the request clears it, so it is carried out once.
bool TakePendingSpellcheckRequest() { return std::exchange(CheckRequests().pending, false); }

bool SpellcheckInProgress() { return CheckRequests().running; }

bool RunPendingSpellcheck() {
  if (!(SpellingOptions() & kSpellAsYouType)) return false;
  const auto& active = SpellServices().activeDocument;
  TDoc* document = active ? active() : nullptr;
  if (!document) return false;
  // A pending word is skipped by the check, so it is committed before the search.
  CommitPendingSpelling(*document, true);
  const TDocSpelling& spelling = DocSpelling(*document);
  TSpellcheckManager& manager = GetSpellcheckManager();
  bool wantMisspelt = false;
  // An unfinished scan is enough if it has already met a misspelling; the search does its own walk
  // and does not depend on the marks.
  if (spelling.state == kScanFoundMisspellings ||
      (spelling.state == kScanning && spelling.sawMisspellings)) {
    CheckDocument(manager, *document, kCheckNextMisspelling, nullptr, {});
    wantMisspelt = true;
  } else if (spelling.state == kScanFoundOtherLanguages) {
    CheckDocument(manager, *document, kCheckNextUnchecked, nullptr, {});
  } else {
    // A scan not yet started is started, and there is nothing to show until it has run.
    if (spelling.state == kScanNotStarted) RestartSpellingScan(*document);
    return false;
  }
  // The search moved the caret, so the word at the caret has to be determined again before it is
  // read.
  manager.CheckCaretWord();
  const TSpellcheckManager::TCaretWord& word = manager.caretWord;
  // The word must be of the kind searched for; when the search found nothing, the caret may stand
  // at an ordinary word.
  return word.length > 0 && (wantMisspelt ? word.misspelt : word.noSpellchecker);
}

}  // namespace qm
