#include "language/SpellAtCaret.h"

#include <algorithm>
#include <utility>

#include "core/text/CharClasses.h"
#include "core/FormatTypes.h"
#include "core/ProgramState.h"
#include "document/Document.h"
#include "document/Lines.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "language/SpellServices.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"

namespace qm {

namespace {

TSpellAtCaretServices& MutableSpellAtCaretServices() {
  return ProgramState().Part<TSpellAtCaretServices>();
}

// The word holding the caret or ending just before it (punctuation typed
// after it left aside); an empty range when there is none.
TDocRange WordAtCaret(TDoc& document, const TDocPos& caret) {
  const TParText text = document.Par(caret.paragraph).GetText();
  const std::int32_t length = text.Length() - 1;
  std::int32_t end = std::min(caret.offset, length);
  while (end > 0 && !IsWordChar(text[end - 1]) && text[end - 1] != u' ' && text[end - 1] >= 32) {
    --end;
  }
  std::int32_t start = end;
  while (start > 0 && IsWordChar(text[start - 1])) --start;
  while (end < length && IsWordChar(text[end])) ++end;
  return {MakePos(caret.paragraph, start), MakePos(caret.paragraph, end)};
}

bool Holds(const TDocRange& range, const TDocPos& position) {
  return position.paragraph == range.start.paragraph && position.offset >= range.start.offset &&
         position.offset <= range.end.offset;
}

// The laid-out line holding the word, its words whole; the paragraph when
// it is not laid out.
TDocRange LineAround(TDoc& document, const TDocRange& word) {
  const std::int32_t p = word.start.paragraph;
  const TPar& par = document.Par(p);
  std::int32_t start = 0;
  std::int32_t end = par.length - 1;
  for (const TLine* line : par.lines) {
    if (word.start.offset >= line->firstChar &&
        word.start.offset < line->firstChar + line->charCount) {
      start = line->firstChar;
      end = std::min(end, line->firstChar + line->charCount);
      break;
    }
  }
  const TParText text = par.GetText();
  while (start > 0 && IsWordChar(text[start - 1])) --start;
  while (end < par.length - 1 && IsWordChar(text[end])) ++end;
  return {MakePos(p, std::max(0, start)), MakePos(p, std::max(start, end))};
}

// Lists every word of the range the spellchecker does not accept.
void MarkMisspeltWords(TDoc& document, const TDocRange& range) {
  const auto& isCorrectlySpelt = MutableSpellAtCaretServices().isCorrectlySpelt;
  if (!isCorrectlySpelt) return;
  const std::int32_t p = range.start.paragraph;
  TPar& par = document.Par(p);
  const TParText text = par.GetText();
  std::int32_t at = range.start.offset;
  while (at < range.end.offset) {
    if (!IsWordChar(text[at])) {
      ++at;
      continue;
    }
    const std::int32_t start = at;
    while (at < range.end.offset && IsWordChar(text[at])) ++at;
    const std::u16string_view word =
        text.View().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
    const std::int32_t language = CharFormatAtParOffset(document, p, start + 1)[kCharLanguage];
    if (!isCorrectlySpelt(word, language)) par.AddMisspelling({start, at - start}, false);
  }
}

}  // namespace

const TSpellAtCaretServices& SpellAtCaretServices() { return MutableSpellAtCaretServices(); }
void SetSpellAtCaretServices(TSpellAtCaretServices services) {
  MutableSpellAtCaretServices() = std::move(services);
}

TCaretSpelling& CaretSpelling() { return ProgramState().Part<TCaretSpelling>(); }

void CheckSpellingAtCaret(TDoc& document, bool repaint) {
  if (!(SpellingOptions() & kSpellAsYouType)) return;
  TCaretSpelling& state = CaretSpelling();
  state.checking = true;
  const TDocPos caret = document.Caret;
  const TDocRange word = WordAtCaret(document, caret);
  const std::int32_t length = word.end.offset - word.start.offset;
  bool misspelt = false;
  if (length > 0 && MutableSpellAtCaretServices().isCorrectlySpelt) {
    const TParText text = document.Par(caret.paragraph).GetText();
    const std::u16string_view spelling =
        text.View().substr(static_cast<std::size_t>(word.start.offset), static_cast<std::size_t>(length));
    const std::int32_t language =
        CharFormatAtParOffset(document, caret.paragraph, word.start.offset + 1)[kCharLanguage];
    misspelt = !MutableSpellAtCaretServices().isCorrectlySpelt(spelling, language);
  }
  // A word marked on a line above the caret's disappears from there once
  // it is pending again.
  if (repaint && misspelt && state.pending && MutableSpellAtCaretServices().repaintRange &&
      state.range.start.paragraph != word.start.paragraph) {
    MutableSpellAtCaretServices().repaintRange(document, state.range);
  }
  state.document = &document;
  state.pending = misspelt;
  state.range = misspelt ? word : TDocRange{};
  state.lastCheck = MutableSpellAtCaretServices().now ? MutableSpellAtCaretServices().now() : 0;
  state.checking = false;
}

void CommitPendingSpelling(TDoc& document, bool repaint) {
  TCaretSpelling& state = CaretSpelling();
  if (!state.pending || state.document != &document) return;
  state.pending = false;
  const std::int32_t p = state.range.start.paragraph;
  if (p < 0 || p >= document.ParCount()) return;
  TPar& par = document.Par(p);
  if (state.range.end.offset >= par.length) return;  // the text changed under it
  par.SyncSpellCheckGeneration();
  // The whole line is checked again: an edit of the paragraph dropped the
  // marks of its other words, which would otherwise wait for the scan.
  const TDocRange line = LineAround(document, state.range);
  MarkMisspeltWords(document, line);
  par.MarkSpellChecked(line.start.offset, line.end.offset);
  par.AddMisspelling({state.range.start.offset, state.range.end.offset - state.range.start.offset},
                     false);
  if (repaint && MutableSpellAtCaretServices().repaintRange)
    MutableSpellAtCaretServices().repaintRange(document, line);
  // The scan passes over the word again with the marks as they now are.
  UndoServices().restartSpellScan.Call(document);
}

void CommitPendingSpellingIfLeft(TDoc& document) {
  TCaretSpelling& state = CaretSpelling();
  if (!state.pending || state.document != &document) return;
  const TDocPos& caret = document.Caret;
  if (!HasSelection(document) && caret.paragraph == state.range.start.paragraph &&
      caret.paragraph < document.ParCount()) {
    // Still in the word, or typing on at its end: the word grows, and the
    // check that follows takes it whole.
    if (Holds(state.range, caret)) return;
    const TDocRange now = WordAtCaret(document, caret);
    if (now.start.offset == state.range.start.offset && now.end.offset > now.start.offset) return;
  }
  CommitPendingSpelling(document, true);
}

void SpellingAfterCaretChange(TDoc& document) {
  TCaretSpelling& state = CaretSpelling();
  if (state.pending && state.document != &document) state.pending = false;
  CommitPendingSpellingIfLeft(document);
  CheckSpellingAtCaret(document, true);
}

}  // namespace qm
