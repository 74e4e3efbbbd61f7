/*
 * Collects the places the Go To window can move to, works out which of them is current, and turns
 * typed text into an index among them. CollectGoToTargets picks one collector by kind, and each
 * fills the same TGoToTargets: places in order, with current as a 0-based index into them. Pages
 * and lines both rest on PlacedLines, which finishes pagination first. GoToTargetIndex uses just
 * numbers and needs no document, and GoToPlace carries out the move.
 */
#include "dialogs/GoToTargets.h"

#include <algorithm>
#include <tuple>

#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "layout/CaretAndScroll.h"
#include "layout/CaretMovement.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"

namespace qm {

namespace {

// Gives kNone when the document has no layout state; PlacedLines leaves out lines with that
// result.
std::int32_t PageOfPlacedLine(const TDoc& document, const TLine& line) {
  return document.LayoutState ? document.LayoutState->PageOfLine(line) : kNone;
}

// The stories Go To counts in: the header or footer being edited, else the
// main text and the notes.
std::pair<std::int32_t, std::int32_t> SearchParagraphs(TDoc& document) {
  // Both ends are paragraph indices and inclusive, so callers loop with p <= last.
  if (const TField* edited = document.EditedHeaderFooter)
    return {edited->start.paragraph, edited->end.paragraph};
  return {document.StoryStart(kStoryMain), document.StoryEnd(kStoryEndnotes)};
}

bool InNoteOrMain(const TDoc& document, std::int32_t paragraph) {
  const int story = document.StoryOfPar(paragraph);
  return story == kStoryMain || story == kStoryFootnotes || story == kStoryEndnotes;
}

// The laid-out lines of the main text and notes, page by page.
struct TPlacedLine {
  std::int32_t page;
  TDocPos place;
};
std::vector<TPlacedLine> PlacedLines(TDoc& document) {
  CompletePagination(document);
  std::vector<TPlacedLine> lines;
  const std::int32_t last = document.StoryEnd(kStoryEndnotes);
  for (std::int32_t p = document.StoryStart(kStoryMain); p <= last; ++p) {
    if (!InNoteOrMain(document, p)) continue;
    const TPar& par = document.Par(p);
    for (std::size_t i = 0; i < par.lines.size(); ++i) {
      const std::int32_t page = PageOfPlacedLine(document, *par.lines[i]);
      if (page == kNone) continue;
      TDocPos place = MakePos(p, par.lines[i]->firstChar);
      // The index of the line within its paragraph. LineTargets compares it with the caret's hint
      // to find the current line.
      place.lineHint = static_cast<std::int32_t>(i);
      lines.push_back({page, place});
    }
  }
  // The lines were gathered in paragraph order, which puts a footnote on the first page after main
  // text on later pages. Sorting by page mends that, and a stable sort keeps the gathered order
  // within each page.
  std::ranges::stable_sort(lines, {}, &TPlacedLine::page);
  return lines;
}

void PageTargets(TDoc& document, TGoToTargets& targets) {
  const std::vector<TPlacedLine> lines = PlacedLines(document);
  const std::int32_t pages = PageCount(document);
  std::vector<std::optional<TDocPos>> first(static_cast<std::size_t>(std::max(pages, 0)));
  for (const TPlacedLine& line : lines) {
    auto& slot = first[static_cast<std::size_t>(line.page)];
    if (!slot) slot = line.place;
  }
  // A page without text lines leads to the next page that has some.
  std::optional<TDocPos> next;
  // Runs from the back so that next holds the nearest later page with text: with lines on pages 0
  // and 2, page 1 gets the place of page 2. Empty pages at the very end find nothing and fall back
  // to a default TDocPos below.
  for (std::size_t i = first.size(); i-- > 0;) {
    if (first[i]) next = first[i];
    else first[i] = next;
  }
  for (const auto& place : first) targets.places.push_back(place.value_or(TDocPos{}));
  TDocPos caret = document.Caret;
  // Lays out as far as the caret before the lookup, which depends on the line hint of this local
  // copy.
  LayOutToPos(document, caret, false);
  if (const TLine* line = GetLine(document, caret.paragraph, caret.lineHint))
    targets.current = PageOfPlacedLine(document, *line);
}

void LineTargets(TDoc& document, TGoToTargets& targets) {
  const std::vector<TPlacedLine> lines = PlacedLines(document);
  TDocPos caret = document.Caret;
  LayOutToPos(document, caret, false);
  for (const TPlacedLine& line : lines) {
    if (line.place.paragraph == caret.paragraph && line.place.lineHint == caret.lineHint)
      targets.current = static_cast<int>(targets.places.size());
    targets.places.push_back(line.place);
  }
}

void SectionTargets(TDoc& document, TGoToTargets& targets) {
  const std::int32_t last = document.StoryEnd(kStoryMain);
  const TSection* previous = nullptr;
  for (std::int32_t p = document.StoryStart(kStoryMain); p <= last; ++p) {
    const TSection* section = &document.SectionOfPar(p);
    // Paragraphs of one section share the same TSection object, so a changed address marks the
    // first paragraph of the next section.
    if (section == previous) continue;
    previous = section;
    targets.places.push_back(MakePos(p, 0));
    // Overwritten for each section that starts at or before the caret, so the last such section
    // remains.
    if (p <= document.Caret.paragraph) targets.current = static_cast<int>(targets.places.size()) - 1;
  }
}

void ParagraphTargets(TDoc& document, TGoToTargets& targets) {
  const auto [first, last] = SearchParagraphs(document);
  // The current item: the counted paragraphs before the nearest visible
  // paragraph at or before the caret's.
  std::int32_t visible = document.Caret.paragraph;
  while (visible > first && IsHiddenPar(document, visible)) --visible;
  targets.current = 0;
  for (std::int32_t p = first; p <= last; ++p) {
    if (IsHiddenPar(document, p) || document.Par(p).length <= 1) continue;
    // Counts the listed paragraphs before the caret's. If 0, 1 and 3 are listed and 2 is empty, a
    // caret in 3 gives 2, the index of paragraph 3; a caret in the empty paragraph 2 gives 2 as
    // well.
    if (p < visible) targets.current = static_cast<int>(targets.places.size()) + 1;
    targets.places.push_back(MakePos(p, 0));
  }
  // One more: the end of the search range.
  targets.places.push_back(MakePos(last, std::max(0, document.Par(last).length - 1)));
}

void NoteTargets(TDoc& document, int story, TGoToTargets& targets) {
  for (const TField* note : CollectNotes(document, story)) {
    // Both ends count as inside, so a caret at the very start or end of a note makes it current.
    if (ComparePos(note->start, document.Caret) <= 0 && ComparePos(document.Caret, note->end) <= 0)
      targets.current = static_cast<int>(targets.places.size());
    targets.places.push_back(note->start);
  }
}

void TableTargets(TDoc& document, TGoToTargets& targets) {
  const auto [first, last] = SearchParagraphs(document);
  for (std::int32_t p = first; p <= last; ++p) {
    // A table starts at a row paragraph whose predecessor is not in a row; the other paragraphs of
    // the run are skipped. The first paragraph of the range has no predecessor to look at.
    if (!InTableRow(document, p) || (p > first && InTableRow(document, p - 1))) continue;
    // The last table starting at or before the caret is current, even when the caret stands in
    // text after it.
    if (p <= document.Caret.paragraph) targets.current = static_cast<int>(targets.places.size());
    targets.places.push_back(MakePos(p, 0));
  }
}

}  // namespace

TGoToTargets CollectGoToTargets(TDoc& document, TGoToKind kind) {
  TGoToTargets targets;
  switch (kind) {
    case kGoToPage:
      PageTargets(document, targets);
      break;
    case kGoToSection:
      SectionTargets(document, targets);
      break;
    case kGoToParagraph:
      ParagraphTargets(document, targets);
      break;
    case kGoToLine:
      LineTargets(document, targets);
      break;
    case kGoToFootnote:
      NoteTargets(document, kStoryFootnotes, targets);
      break;
    case kGoToEndnote:
      NoteTargets(document, kStoryEndnotes, targets);
      break;
    case kGoToTable:
      TableTargets(document, targets);
      break;
    // Bookmarks have no collector here, so they give no places and a current of -1.
    default:
      break;
  }
  return targets;
}

std::optional<int> GoToTargetIndex(std::u16string_view text, int current, int maximum) {
  // The index is 0-based and not held to maximum, so on the last item this returns maximum itself.
  if (text.empty()) return current + 1;
  char16_t sign = 0;
  if (text.front() == u'+' || text.front() == u'-') {
    sign = text.front();
    text.remove_prefix(1);
  }
  // A lone sign is no number. Nine digits at most keep the value at 999999999 or less, which fits
  // an int without overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  if (value < 1) return std::nullopt;
  // Steps are worked out 1-based and held within the list. From index 4, "-2" gives max(1, 3) - 1
  // = 2 and "-9" stops at 0; with a maximum of 10, "+2" gives min(10, 7) - 1 = 6.
  if (sign == u'-') return std::max(1, current + 1 - value) - 1;
  if (sign == u'+') return std::min(maximum, current + 1 + value) - 1;
  if (value > maximum) return std::nullopt;
  return value - 1;
}

void GoToPlace(TDoc& document, const TDocPos& place) {
  MoveCaretToPos(document, place, kCaretCollapseSelection);
  if (WindowOf(document)) ScrollToCaret(document, kScrollOrdinary);
}

}  // namespace qm
