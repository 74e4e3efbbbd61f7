/*
 * Drives spell scanning from a timer and, for a document with many marked words, tests whether
 * another installed spellchecker fits it better. When a scan ends, DecideLanguageCheck may request
 * the test, and later timer steps carry it through the phases held in languageCheckPosition:
 * loading the spellcheckers, tallying unknown words from the last paragraph to the first, then
 * comparing the sums and asking the user. The work is cut into short slices, so its counts and
 * position live in the document's TDocSpelling between calls. A new scan cancels a pending test.
 */
#include "language/LanguageCheck.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>

#include "core/Errors.h"
#include "core/FormatTypes.h"
#include "core/Formats.h"
#include "core/Languages.h"
#include "core/OptionalMessages.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/CharClasses.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "language/DocumentCheck.h"
#include "language/DocumentSpelling.h"
#include "language/LanguageIds.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "language/SpellcheckerDownload.h"
#include "layout/SelectionFormats.h"
#include "layout/StoryRanges.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

// The optional message that asks about the better language.
constexpr int kLanguageCheckMessage = 41;
// Beyond this many paragraphs the tally would take too long to be worth it.
constexpr std::int32_t kLanguageCheckMaxPars = 16384;
// Loading a spellchecker waits for 3 seconds of idleness and the question for 5. Tally slices do
// not wait for a pause, just for a gap since the previous slice.
constexpr std::uint64_t kLoadIdleMs = 3000;
constexpr std::uint64_t kOfferIdleMs = 5000;
constexpr std::uint64_t kTallyGapMs = 30;
constexpr std::uint64_t kTallySliceMs = 10;
constexpr std::int32_t kTallyPieceChars = 32;

// One instance serves the whole program, so the hold and the gap between tally slices apply across
// documents.
struct TLanguageCheckClock {
  bool held = false;
  std::uint64_t lastTallySlice = 0;
};

TLanguageCheckClock& LanguageCheckClock() {
  static TLanguageCheckClock clock;
  return clock;
}

// Misspelt words and words without a spellchecker that the normal checking
// marked in the paragraphs of the range.
std::int32_t MarkedWordCount(TDoc& document, const TDocRange& range) {
  std::int32_t count = 0;
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    TMisspellingList marks;
    document.Par(p).GetMisspellings(marks);
    count += marks.count;
  }
  return count;
}

// At the end of a scan: a document with many errors is worth testing
// against the other installed languages.
void DecideLanguageCheck(TDoc& document, TDocSpelling& spelling) {
  if (spelling.languageCheckOffered || document.ParCount() >= kLanguageCheckMaxPars) return;
  const std::size_t installed = GetSpellcheckManager().Spellcheckers().size();
  // Words without a spellchecker may suit the only one installed; misspellings need at least a
  // second one to compare with.
  const bool worth = (spelling.state == kScanFoundOtherLanguages && installed >= 1) ||
                     (spelling.state == kScanFoundMisspellings && installed >= 2);
  if (!worth || OptionalAnswers().Remembered(kLanguageCheckMessage).has_value()) return;
  const TDocRange range = SearchRange(document);
  // Fewer marked words than half the last paragraph's index are too few: with index 100 at least
  // 50 are needed.
  if (MarkedWordCount(document, range) * 2 < range.end.paragraph) return;
  spelling.languageCheckWanted = true;
  spelling.languageCheckPosition = TDocSpelling::kLanguageCheckNotStarted;
  spelling.languageCheckLoaded = 0;
  spelling.languageTally.clear();
}

// Loads the spellcheckers one per idle pause, the last installed first.
void LoadNextSpellchecker(TDoc& document, TDocSpelling& spelling, const TSpellTimerClock& clock) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  const auto& spellcheckers = manager.Spellcheckers();
  if (spellcheckers.empty()) {
    spelling.languageCheckWanted = false;
    return;
  }
  if (spelling.languageCheckLoaded < spellcheckers.size()) {
    const std::size_t index = spellcheckers.size() - 1 - spelling.languageCheckLoaded;
    manager.FindSpellchecker(spellcheckers[index]->Language(), true, false);
    ++spelling.languageCheckLoaded;
    clock.resetIdle();
    return;
  }
  const TDocRange range = SearchRange(document);
  spelling.languageCheckPosition = range.end.paragraph;
  // The tally is indexed by the paragraph number itself and must be in place before TallySlice
  // runs; the position set above is what leads there.
  spelling.languageTally.assign(static_cast<std::size_t>(range.end.paragraph + 1), {});
}

// Counts the unknown words of one piece of the paragraph for one
// spellchecker; returns the offset reached (a word is never cut).
std::int32_t TallyPiece(std::u16string_view text, std::int32_t offset, TSpellchecker* spellchecker,
                        std::int32_t& unknown) {
  const auto length = static_cast<std::int32_t>(text.size());
  // The piece limits where a word may start, not where it ends: from offset 0, a word at 30 to 39
  // is checked whole and 40 is returned.
  const std::int32_t pieceEnd = std::min(length, offset + kTallyPieceChars);
  std::int32_t at = offset;
  while (at < pieceEnd) {
    if (!IsWordChar(text[static_cast<std::size_t>(at)])) {
      ++at;
      continue;
    }
    std::int32_t end = at;
    while (end < length && IsWordChar(text[static_cast<std::size_t>(end)])) ++end;
    const std::u16string_view word =
        text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at));
    // Without a spellchecker the words count as unknown, so one that could not be had gains no
    // advantage in the comparison.
    if (!spellchecker ||
        spellchecker->CheckWord(word, true, nullptr, spellchecker->Language()) != kSpellCorrect)
      ++unknown;
    at = end;
  }
  return at;
}

// Tallies the paragraph a piece at a time until the slice's time is up;
// true when every spellchecker reached its end.
bool TallyParagraph(TDoc& document, TDocSpelling& spelling, std::int32_t paragraph,
                    const TSpellTimerClock& clock, std::uint64_t started) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  const auto& spellcheckers = manager.Spellcheckers();
  // Holds for each spellchecker the unknown words so far and the offset reached. It outlives the
  // slice, so an interrupted paragraph goes on where it stopped without counting a word twice.
  auto& pairs = spelling.languageTally[static_cast<std::size_t>(paragraph)];
  pairs.resize(spellcheckers.size(), {0, 0});
  const TParText text = document.Par(paragraph).GetText();
  std::u16string_view view = text.View();
  // The paragraph's end is no text.
  while (!view.empty() && (view.back() == u'\r' || view.back() == u'\n')) view.remove_suffix(1);
  const auto length = static_cast<std::int32_t>(view.size());
  for (std::size_t i = spellcheckers.size(); i-- > 0;) {
    TSpellchecker* spellchecker =
        manager.FindSpellchecker(spellcheckers[i]->Language(), true, false);
    auto& [unknown, reached] = pairs[i];
    while (reached < length) {
      reached = TallyPiece(view, reached, spellchecker, unknown);
      // The clock is read after each piece, so even a late slice gets one piece further. When a
      // piece ends the text, the loop goes on to the next spellchecker instead of reporting an
      // unfinished paragraph.
      if (clock.nowMs() - started >= kTallySliceMs && reached < length) return false;
    }
  }
  return true;
}

void TallySlice(TDoc& document, TDocSpelling& spelling, const TSpellTimerClock& clock) {
  const std::uint64_t started = clock.nowMs();
  const std::int32_t first = SearchRange(document).start.paragraph;
  while (spelling.languageCheckPosition >= first) {
    if (!TallyParagraph(document, spelling, spelling.languageCheckPosition, clock, started)) break;
    --spelling.languageCheckPosition;
    if (clock.nowMs() - started >= kTallySliceMs) break;
  }
  // The range may start after paragraph 0, so first - 1 can be 0 or more; RunLanguageCheckStep
  // would take that as a paragraph still to be tallied.
  if (spelling.languageCheckPosition < first) spelling.languageCheckPosition = -1;
  clock.resetIdle();
  LanguageCheckClock().lastTallySlice = clock.nowMs();
}

// Marks every text of the document that has a language as the chosen one
// and makes it the default language, as one undo step.
void ApplyDocumentLanguage(TDoc& document, std::int32_t language) {
  const TDocRange range = SearchRange(document);
  TCompoundFragment fragment;
  fragment.SetCount(0);
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    const std::int32_t length = document.Par(p).GetText().Length();
    std::int32_t runStart = -1;
    // One step past the text closes a run that reaches the end. In a paragraph of length 10 with
    // kLangNone at 4 and 5, the runs are 0 to 4 and 6 to 10, ends excluded.
    for (std::int32_t at = 0; at <= length; ++at) {
      const bool proofed =
          at < length && CharFormatAtParOffset(document, p, at)[kCharLanguage] != kLangNone;
      if (proofed && runStart < 0) runStart = at;
      if (!proofed && runStart >= 0) {
        TDocRange run{MakePos(p, runStart), MakePos(p, at)};
        fragment.Insert(fragment.Count(), run);
        runStart = -1;
      }
    }
  }
  const std::int32_t firstNew = document.UndoIndex + 1;
  const auto perform = [&document](TDocCommand command, void* data, std::intptr_t a,
                                   std::intptr_t b) {
    document.KindOverride = kOpChangeDefaultLanguage;
    try {
      PerformCommand(document, command, data, a, b, 0);
    } catch (...) {
      // The override is put back on the exception path too, or later commands would be carried out
      // under this kind.
      document.KindOverride = 255;
      throw;
    }
    document.KindOverride = 255;
  };
  if (fragment.Count() > 0) {
    TFontFormat change = AllUndefinedCharFormat();
    change[kCharLanguage] = language;
    perform(dcFormatFont, &fragment, 0, PointerArg(&change));
  }
  perform(dcDefaultLanguage, reinterpret_cast<void*>(static_cast<std::intptr_t>(language)), 0, 0);
  // The first new undo entry stays unlinked and the later ones are tied to it: with UndoIndex 7
  // before and entries 8 and 9 made here, just 9 gets the flag.
  for (std::int32_t i = firstNew + 1; i <= document.UndoIndex; ++i)
    document.UndoList[static_cast<std::size_t>(i)]->Flags |= kOpFlagLinked;
}

void OfferLanguage(TDoc& document, TDocSpelling& spelling) {
  spelling.languageCheckWanted = false;
  const TDocRange range = SearchRange(document);
  const auto& spellcheckers = GetSpellcheckManager().Spellcheckers();
  std::int64_t total = MarkedWordCount(document, range);
  std::int64_t characters = 0;
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    std::u16string_view view = document.Par(p).GetText().View();
    while (!view.empty() && (view.back() == u'\r' || view.back() == u'\n')) view.remove_suffix(1);
    characters += static_cast<std::int64_t>(view.size());
  }
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  std::int32_t bestLanguage = 0;
  for (std::size_t i = 0; i < spellcheckers.size(); ++i) {
    std::int64_t sum = 0;
    for (const auto& pairs : spelling.languageTally)
      if (i < pairs.size()) sum += pairs[i].first;
    const std::int32_t language = spellcheckers[i]->Language();
    // On a tie the document's own default language wins, which avoids a needless change.
    if (sum < best || (sum == best && language == document.DefaultLanguage)) {
      best = sum;
      bestLanguage = language;
    }
  }
  spelling.languageTally.clear();
  // The best sum must be more than 10 below the marked words, below nine tenths of them and below
  // one per 70 characters. With 50 marked words and 3500 characters the limits are 40, 45 and 50,
  // so 39 is the highest that passes. A text under 70 characters gives a last limit of 0 and no
  // offer.
  if (bestLanguage == 0 || best >= total - 10 || best * 10 >= total * 9 ||
      best >= characters / 7 / 10)
    return;
  // Set before asking, so that after a refusal too DecideLanguageCheck does not start over when
  // the next scan ends.
  spelling.languageCheckOffered = true;
  const std::string text = FormatUiText(kTxtAskFixDocumentLanguage, GetLanguageName(bestLanguage));
  if (UserInterface().OptionalMessage(kLanguageCheckMessage, text, TMsgKind::kConfirmation,
                                      kBtnYes | kBtnNo) == kResultYes)
    ApplyDocumentLanguage(document, bestLanguage);
}

void RunLanguageCheckStep(TDoc& document, TDocSpelling& spelling, const TSpellTimerClock& clock) {
  // A download the idle work is about to offer goes first. A language that
  // cannot be fetched is only ever warned about by the Spelling dialog's
  // check, so it keeps nothing waiting.
  if (SpellcheckerOfferWaiting()) return;
  const std::int32_t position = spelling.languageCheckPosition;
  if (position == TDocSpelling::kLanguageCheckNotStarted) {
    if (clock.idleMs() >= kLoadIdleMs) LoadNextSpellchecker(document, spelling, clock);
  } else if (position >= 0) {
    if (clock.nowMs() - LanguageCheckClock().lastTallySlice > kTallyGapMs)
      TallySlice(document, spelling, clock);
  } else if (clock.idleMs() >= kOfferIdleMs) {
    OfferLanguage(document, spelling);
  }
}

}  // namespace

void SetSpellingHeld(bool held) { LanguageCheckClock().held = held; }
bool SpellingHeld() { return LanguageCheckClock().held; }

// Options, holds and the memory limit are not looked at, so this can be true while
// RunSpellTimerStep returns without doing anything.
bool SpellTimerHasWork(const TDoc& document) {
  const TDocSpelling& spelling = DocSpelling(document);
  return !spelling.noSpelling &&
         (spelling.state == kScanning || spelling.languageCheckWanted || spelling.repaintPending);
}

void RunSpellTimerStep(TDoc& document, const TSpellTimerClock& clock) {
  if (!(SpellingOptions() & kSpellAsYouType) || document.IsReadOnly() || SpellingHeld() ||
      SpellcheckInProgress())
    return;
  Check(static_cast<bool>(clock.allocatedBytes), "the spelling timer without the heap's size");
  if (clock.allocatedBytes() >= kSpellingMemoryLimit) return;
  TDocSpelling& spelling = DocSpelling(document);
  if (spelling.noSpelling) return;
  if (spelling.state == kScanning) {
    // A running scan can change the marks the check is based on, so a pending check is dropped and
    // decided anew when the scan ends.
    spelling.languageCheckWanted = false;
    RunSpellScanStep(document);
    if (spelling.state != kScanning) DecideLanguageCheck(document, spelling);
  } else if (spelling.languageCheckWanted) {
    RunLanguageCheckStep(document, spelling, clock);
  }
  if (spelling.repaintPending) RepaintIfIdle(document);
}

}  // namespace qm
