// The last five places edited, kept in the editing session, and Go Back.
#include "editing/EditPositions.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/ProgramState.h"
#include "document/Document.h"
#include "editing/EditingSession.h"
#include "layout/CaretAndScroll.h"

namespace qm {
namespace {

// Stores edited places in a few session slots and moves the caret among them. Storing a place
// first clears an equal one, then empties slots whose document or place is gone, and takes a free
// slot or else the one with the smallest tick. Go Back sorts a copy, so the slots keep their own
// order, and looks for the first place after the caret. Hooks kept in the program state can decide
// which documents are open and supply the clock.
TEditPositions& Slots() { return EditingSession().editPositions; }

TEditPositionServices& MutableEditPositionServices() {
  return ProgramState().Part<TEditPositionServices>();
}

std::int64_t Now() {
  if (MutableEditPositionServices().tick) return MutableEditPositionServices().tick();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The open document of a slot; `known` counts as open without the hook.
TDoc* OpenDocument(std::int32_t serial, TDoc& known) {
  if (MutableEditPositionServices().openDocument)
    return MutableEditPositionServices().openDocument(serial);
  return serial == known.Serial ? &known : nullptr;
}

// A paragraph index past the end counts as true here. That test stands first, so StoryOfPar is not
// asked about a paragraph the document no longer has.
bool InHeadersFooters(const TDoc& document, const TDocPos& position) {
  return position.paragraph >= document.ParCount() ||
         document.StoryOfPar(position.paragraph) == kStoryHeadersFooters;
}

bool SamePlace(const TDocPos& a, const TDocPos& b) { return ComparePos(a, b) == 0; }

// Clears slots whose document is gone or whose place no longer exists in it.
void DropInvalidSlots(TDoc& known) {
  for (TEditPosition& slot : Slots()) {
    if (slot.document == 0) continue;
    TDoc* document = OpenDocument(slot.document, known);
    if (!document || InHeadersFooters(*document, slot.position)) slot = {};
  }
}

}  // namespace

void SetEditPositionServices(TEditPositionServices services) {
  MutableEditPositionServices() = std::move(services);
}

const TEditPositions& EditPositions() { return Slots(); }
void ClearEditPositions() { Slots() = {}; }

void RememberEditPosition(TDoc& document, const TDocPos& position) {
  // Clearing the equal place first keeps it from filling two slots; it is then stored again with a
  // new tick.
  ForgetEditPosition(document, position);
  if (InHeadersFooters(document, position)) return;
  DropInvalidSlots(document);
  TEditPositions& slots = Slots();
  int chosen = -1;
  // Free slots fill from the highest index down: after a clear, the first place goes to slot 4 and
  // the next to slot 3.
  for (int i = kEditPositionSlots - 1; i >= 0 && chosen < 0; --i) {
    if (slots[static_cast<std::size_t>(i)].document == 0) chosen = i;
  }
  if (chosen < 0) {
    // The oldest; on equal ticks the highest-numbered.
    chosen = kEditPositionSlots - 1;
    for (int i = kEditPositionSlots - 1; i >= 0; --i) {
      if (slots[static_cast<std::size_t>(i)].tick < slots[static_cast<std::size_t>(chosen)].tick) {
        chosen = i;
      }
    }
  }
  slots[static_cast<std::size_t>(chosen)] = {document.Serial, position, Now()};
}

void ForgetEditPosition(TDoc& document, const TDocPos& position) {
  for (TEditPosition& slot : Slots()) {
    if (slot.document == document.Serial && SamePlace(slot.position, position)) slot = {};
  }
}

void ForgetEditPositionsIn(TDoc& document, const TCompoundFragment& fragment) {
  for (TEditPosition& slot : Slots()) {
    if (slot.document == document.Serial && PosInFragmentInclusive(slot.position, fragment)) {
      slot = {};
    }
  }
}

void GoBack(TDoc& current) {
  if (MutableEditPositionServices().returnFromJump &&
      MutableEditPositionServices().returnFromJump())
    return;

  DropInvalidSlots(current);
  TEditPositions sorted = Slots();
  auto before = [](const TEditPosition& a, const TEditPosition& b) {
    if (a.document != b.document) return a.document < b.document;
    return ComparePos(a.position, b.position) < 0;
  };
  std::sort(sorted.begin(), sorted.end(), before);
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    // Equal neighbours are blanked in the copy, not removed, so the searches below have to skip
    // entries whose document is 0.
    if (sorted[i].document != 0 && sorted[i].document == sorted[i + 1].document &&
        SamePlace(sorted[i].position, sorted[i + 1].position)) {
      sorted[i] = {};
    }
  }

  const TEditPosition here{current.Serial, current.Caret, 0};
  const TEditPosition* next = nullptr;
  for (const TEditPosition& slot : sorted) {
    // The comparison is strict, so a caret standing on a remembered place moves on. With places in
    // paragraphs 2, 5 and 9 of one document, a caret exactly on the second goes to the third, and
    // from there the search below wraps to the first.
    if (slot.document != 0 && before(here, slot)) {
      next = &slot;
      break;
    }
  }
  if (!next) {
    for (const TEditPosition& slot : sorted) {
      if (slot.document != 0) {
        next = &slot;
        break;
      }
    }
  }

  TDoc* target = next ? OpenDocument(next->document, current) : &current;
  if (!target) target = &current;
  const TDocPos place = next ? next->position : current.Caret;
  if (MutableEditPositionServices().bringToFront)
    MutableEditPositionServices().bringToFront(*target);
  SetCaret(*target, place, kCaretCollapseSelection);
}

}  // namespace qm
