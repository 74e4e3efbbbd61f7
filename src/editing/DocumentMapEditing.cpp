/*
 * Edits the paragraphs behind the items of document.DocMap, which callers name by index. Moving
 * and level shifting first write a plan into the items, a section's start and length or a new
 * level, and then carry it out inside OneStep, which opens, closes and commits a single operation.
 * Deleting and selecting instead build one fragment of ranges that goes to the delete command or
 * becomes the selection. RunEnd finds how far a heading reaches, with one stop test for moving and
 * another for the fragment. The item indices are not range-checked, so they have to belong to the
 * current map.
 */
#include "editing/DocumentMapEditing.h"

#include <algorithm>

#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "core/settings/ConfigMan.h"
#include "document/DocMapItems.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "editing/InsertDelete.h"
#include "editing/ParagraphCommands.h"
#include "editing/StyleImport.h"
#include "layout/CaretAndScroll.h"
#include "layout/HeadingFolding.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"

namespace qm {

namespace {

constexpr std::uint8_t kOpDragDrop = 21;

// The built-in heading style's level (0..8), or -1 for another style.
std::int32_t BuiltInHeadingLevel(TPar& paragraph) {
  // Comes before the style is read. The subtraction below relies on the nine heading identifiers
  // being consecutive: the third heading style gives 2.
  paragraph.ResolveFormats();
  const TStyle& style = paragraph.GetStyle();
  if (style.identifier < kStyleHeading1 || style.identifier > kStyleHeading9) return -1;
  return style.identifier - kStyleHeading1;
}

// One past the last paragraph from `paragraph` on that `stops` lets pass.
template <class TStops>
std::int32_t RunEnd(TDoc& document, std::int32_t paragraph, TStops stops) {
  const std::int32_t last = document.StoryEnd(kStoryMain);
  // The starting paragraph itself is not tested, so a heading does not stop its own run. With the
  // heading at 3 and the next stop at 7 the result is 7, a run of four paragraphs; with no stop it
  // is one past the main text.
  std::int32_t p = paragraph + 1;
  while (p <= last && !stops(document.Par(p))) ++p;
  return p;
}

// Runs `change` as one step of the kind inside the edit bracket; the step
// is kept only when it changed something.
template <class TChange>
bool OneStep(TDoc& document, std::uint8_t kind, TChange change) {
  document.BeginEdit();
  auto operation = document.BeginOperation(kind);
  change();
  // Read while the operation is still open, since it decides whether the selection afterwards is
  // saved and the document updated. The operation is closed and handed to CommitOperation in
  // either case, so the bracket is always balanced when `change` returns normally.
  const bool changed = operation->Changed();
  if (changed) document.SavePostSelection();
  document.EndOperation();
  if (changed) document.UpdateAfterOperation();
  document.CommitOperation(std::move(operation));
  document.EndEdit();
  return changed;
}

}  // namespace

std::int32_t MapLevelLimit() {
  // Clamped on reading as well as on writing, so an out-of-range value in the options still gives
  // a usable limit.
  return std::clamp(GetConfigMan().Options().view.documentMapLevels, 0, kMapAllLevels);
}

void SetMapLevelLimit(std::int32_t limit) {
  GetConfigMan().Options().view.documentMapLevels = std::clamp(limit, 0, kMapAllLevels);
}

std::int32_t MapSectionEnd(TDoc& document, std::int32_t paragraph, std::int32_t levelLimit) {
  return RunEnd(document, paragraph, [&](TPar& par) {
    // A built-in heading style stops the run at whatever depth, even one the map hides. With limit
    // 1, a paragraph in the fourth heading style (level 3) ends the section, whereas
    // MapHeadingsFragment can run on over it.
    return BuiltInHeadingLevel(par) >= 0 || OutlineLevelOfPar(par) <= levelLimit;
  });
}

std::int32_t MapDropTarget(TDoc& document, const std::vector<std::int32_t>& visible,
                           std::int32_t row) {
  const TDocMapItems& items = document.DocMap;
  // A negative row falls through to the end of the main text, like a row past the last heading.
  if (row >= 0 && row < static_cast<std::int32_t>(visible.size()))
    return items[visible[static_cast<std::size_t>(row)]].paragraph;
  return document.StoryEnd(kStoryMain) + 1;
}

bool MoveMapSections(TDoc& document, const std::vector<std::int32_t>& moving,
                     std::int32_t target, std::int32_t levelLimit) {
  if (moving.empty() || document.WarnIfReadOnly()) return false;
  TDocMapItems& items = document.DocMap;
  // All lengths are measured before the first paragraph moves, because MapSectionEnd reads the
  // text as it stands. From then on only sectionStart is adjusted.
  for (const std::int32_t i : moving) {
    items[i].sectionStart = items[i].paragraph;
    items[i].sectionLength = MapSectionEnd(document, items[i].paragraph, levelLimit) - items[i].paragraph;
  }
  std::int32_t firstMoved = kNone;
  return OneStep(document, kOpDragDrop, [&] {
    for (std::size_t k = 0; k < moving.size(); ++k) {
      const std::int32_t start = items[moving[k]].sectionStart;
      const std::int32_t length = items[moving[k]].sectionLength;
      // The section stays, but the target goes behind it so that the next ones follow it. With
      // sections at 2 (length 3) and 8 (length 2) and target 3, the first stays and the target
      // becomes 5; the second then moves to 5 and the target becomes 7.
      if (start <= target && target <= start + length) {
        target = start + length;
        continue;
      }
      MovePars(document, start, start + length - 1, target);
      // The target counts paragraphs as they were before the removal. Moving 2 to 4 before 10
      // therefore lands at 7, because the three paragraphs taken out lay in front of the target.
      const bool movedUp = start > target;
      // Where the section now begins; the later sections shift with the
      // removal and again with the insertion.
      const std::int32_t landed = movedUp ? target : target - length;
      if (firstMoved == kNone) firstMoved = landed;
      for (std::size_t later = k + 1; later < moving.size(); ++later) {
        // Continuing that example, a later section at 6 drops to 3 with the removal and stays
        // there, since the insertion at 7 lies behind it. One at 12 drops to 9 and returns to 12.
        std::int32_t& s = items[moving[later]].sectionStart;
        if (s > start) s -= length;
        if (s >= landed) s += length;
      }
      // After a move up the target advances past the section so the next one lands behind it.
      // After a move down the same number already points behind it.
      if (movedUp) target += length;
    }
    if (firstMoved == kNone) return;
    // The main text keeps an empty paragraph after a final section break.
    const std::int32_t last = document.StoryEnd(kStoryMain);
    if (document.Par(last).EndingSection()) {
      // If the last paragraph, say 20, carries the break, the insertion makes 20 empty and pushes
      // the break to 21. Moving 21 before 20 then puts the empty paragraph last.
      InsertText(document, u"\r", MakePos(last, 0), 0);
      MovePars(document, last + 1, last + 1, last);
    }
    ClearFragment(document.Selection);
    document.Caret = MakePos(firstMoved, 0);
  });
}

std::int32_t ClampMapLevelChange(TDoc& document, const std::vector<std::int32_t>& moving,
                                 std::int32_t change, std::int32_t levelLimit) {
  const TDocMapItems& items = document.DocMap;
  std::int32_t lowest = 0;
  std::int32_t highest = kMapAllLevels;
  for (const std::int32_t i : moving) {
    // Levels 1 and 2 under a limit of 3 give a range of -2 to 1: the deeper heading sets both ends
    // here. ShiftMapLevels clamps each level again, so level 1 shifted by -2 becomes 0.
    const std::int32_t level = items[i].level;
    lowest = std::min(lowest, -level);
    highest = std::min(highest, (level > levelLimit ? kMapAllLevels : levelLimit) - level);
  }
  return std::clamp(change, lowest, std::max(lowest, highest));
}

bool CanShiftMapLevels(TDoc& document, const std::vector<std::int32_t>& moving,
                       std::int32_t change, std::int32_t levelLimit) {
  const TDocMapItems& items = document.DocMap;
  // The empty list is tested separately because all_of accepts it. Nothing is clamped here: a
  // heading at level 5 with limit 3 fails for a change of -1 and passes for -2.
  return !moving.empty() && std::all_of(moving.begin(), moving.end(), [&](std::int32_t i) {
    const std::int32_t level = items[i].level + change;
    return level >= 0 && level <= levelLimit;
  });
}

bool ShiftMapLevels(TDoc& document, const std::vector<std::int32_t>& moving,
                    std::int32_t change, std::uint8_t kind) {
  if (moving.empty() || change == 0 || document.WarnIfReadOnly()) return false;
  TDocMapItems& items = document.DocMap;
  for (const std::int32_t i : moving)
    items[i].newLevel = std::clamp(items[i].level + change, 0, kMapAllLevels);
  // The new levels are worked out before OneStep opens anything, so returning here leaves no
  // operation behind.
  if (items[moving.front()].newLevel == items[moving.front()].level) return false;
  return OneStep(document, kind, [&] {
    for (const std::int32_t i : moving)
      SetHeadingLevel(document, items[i].paragraph, items[i].paragraph, items[i].newLevel);
  });
}

bool ClearMapHeadingLevels(TDoc& document, const std::vector<std::int32_t>& moving) {
  if (moving.empty() || document.WarnIfReadOnly()) return false;
  const TDocMapItems& items = document.DocMap;
  return OneStep(document, kOpFormatParagraph, [&] {
    for (const std::int32_t i : moving)
      SetHeadingLevel(document, items[i].paragraph, items[i].paragraph, kMapBodyTextLevel);
  });
}

TCompoundFragment MapHeadingsFragment(TDoc& document, const std::vector<std::int32_t>& moving,
                                      bool withBody, std::int32_t levelLimit) {
  const TDocMapItems& items = document.DocMap;
  TCompoundFragment fragment;
  // Starts from no ranges at all, so that Insert at Count() appends and an empty `moving` gives a
  // count of 0, which the callers test.
  fragment.SetCount(0);
  for (const std::int32_t i : moving) {
    const std::int32_t first = items[i].paragraph;
    std::int32_t end = first + 1;
    if (withBody) {
      end = RunEnd(document, first, [&](TPar& par) {
        const std::int32_t styleLevel = BuiltInHeadingLevel(par);
        // Here a built-in heading style counts only when its level is within the limit, so text
        // under a heading the map hides can be taken along with the shown heading above it.
        return (styleLevel >= 0 && styleLevel <= levelLimit) || OutlineLevelOfPar(par) <= levelLimit;
      });
    }
    TDocRange range;
    // `end` is one past the run, so the range closes at the full length of paragraph end - 1 and
    // takes in its mark.
    MakeRange(range, first, 0, end - 1, document.Par(end - 1).length);
    fragment.Insert(fragment.Count(), range);
  }
  if (fragment.Count() > 0) NormalizeSelection(document, fragment);
  return fragment;
}

void DeleteMapHeadings(TDoc& document, const std::vector<std::int32_t>& moving, bool withBody,
                       std::int32_t levelLimit) {
  TCompoundFragment fragment = MapHeadingsFragment(document, moving, withBody, levelLimit);
  if (fragment.Count() == 0) return;
  TDocPos none;
  // The fragment and the blank position are locals passed by address, so the pointers hold only
  // for the length of this call.
  PerformCommand(document, dcDeleteRange, &fragment, PointerArg(&none), PointerArg(&none),
                 kDeleteKeepFinalMark);
}

void SelectMapHeadings(TDoc& document, const std::vector<std::int32_t>& moving, bool withBody,
                       std::int32_t levelLimit) {
  TCompoundFragment fragment = MapHeadingsFragment(document, moving, withBody, levelLimit);
  if (fragment.Count() == 0) return;
  ExpandForFragment(document, fragment);
  AssignFragment(document.Selection, fragment);
  // The fragment has been normalised, so range 0 supplies the start. Selection and caret are both
  // in place before SelectionChanged and the scrolling that follow use them.
  document.Caret = fragment.Range(0).start;
  SelectionChanged(document);
  ScrollToCaret(document, kScrollDefault);
  Repaint(document);
}

}  // namespace qm
