// What the Go To window moves between: the places of each kind of target
// in document order, the one holding the caret, and the item a typed number
// (absolute, or a step after "+" or "-") leads to.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "document/Positions.h"

namespace qm {

class TDoc;

enum TGoToKind : std::int32_t {
  kGoToPage = 0,
  kGoToSection,
  kGoToParagraph,
  kGoToLine,
  kGoToBookmark,
  kGoToFootnote,
  kGoToEndnote,
  kGoToTable,
  kGoToKindCount
};

struct TGoToTargets {
  std::vector<TDocPos> places;
  int current = -1;  // the item holding the caret; -1 when none
  // The number edit's largest value (the paragraphs' count the end too).
  int Maximum() const { return static_cast<int>(places.size()); }
};

// Every target of the kind but bookmarks. Pages and lines are counted in the
// laid-out main text and notes; header and footer lines are not.
TGoToTargets CollectGoToTargets(TDoc& document, TGoToKind kind);

// The 0-based item the number text leads to from the current item: empty
// text the next one; a plain number that item; "+n" and "-n" steps within
// 1..maximum. None for text that is no number or a plain number outside
// 1..maximum.
std::optional<int> GoToTargetIndex(std::u16string_view text, int current, int maximum);

// Moves the caret to the place and scrolls it into view.
void GoToPlace(TDoc& document, const TDocPos& place);

}  // namespace qm
