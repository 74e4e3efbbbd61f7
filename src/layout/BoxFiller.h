// Filling boxes with lines: a range of paragraphs is broken into lines and
// placed into a box as far as it fits, with paragraph spacing, keep rules,
// widow and orphan control, drop caps and footnotes; every placement can be
// rolled back through the page's checkpoints.
#pragma once

#include <cstdint>
#include <optional>

#include "document/Positions.h"
#include "layout/ShapePlacement.h"

namespace qm {

class TBox;
class TDoc;
class TPar;
class TShape;
struct TLine;

// Result flags of LayoutRange and FillWithLines; a result is never 0.
enum TFillResult : std::uint8_t {
  kFillNothing = 0x01,  // nothing placed, or the placement must be undone
  kFillShapePlaced = 0x02,
  kFillComplete = 0x04,
  kFillPartial = 0x08,
  kFillPageBreak = 0x10,
  kFillColumnBreak = 0x20,
  kFillSectionBreak = 0x40,
};
inline constexpr std::uint8_t kFillBreaks = kFillPageBreak | kFillColumnBreak | kFillSectionBreak;

// Places as much of the range as fits into a box that holds a flow of text
// (a story area, a header or footer area, a cell) and advances the range's
// start to the first position not placed.
std::uint8_t LayoutRange(TBox& box, TDocRange& range);
// One paragraph's part of a range into a line box.
std::uint8_t FillWithLines(TBox& lineBox, TDocRange& range);
// Makes the child taller by the amount, making room in the box and its
// ancestors; true when all was granted or `force` was given.
bool GrowBy(TBox& box, TBox& child, std::int32_t amount, bool force, std::int32_t& granted);

// What a floating shape anchored in the paragraph is placed against, for
// a paragraph whose top stands `parTop` below the line box's content top:
// twips from the page's top left, or from the line box's top left when
// `relativeToBox` (a cell not yet in its place).
TPlacementFrame PlacementFrameAt(TBox& lineBox, const TPar& paragraph, std::int32_t parTop,
                                 bool relativeToBox);
// The offsets to store for a floating shape dragged to `placed` (page
// twips), against the references its anchor's paragraph gives; none while
// the anchor is not laid out. `references`, when given, receives the
// position references the offsets are measured from.
std::optional<TShapeRect> StoredRectOfPlacement(const TShape& shape, const TShapeRect& placed,
                                                TShapeProps* references = nullptr);
// The same for a shape whose anchor moves to the paragraph of `anchor`.
std::optional<TShapeRect> StoredRectAtLine(const TShape& shape, const TLine* anchor,
                                           const TShapeRect& placed,
                                           TShapeProps* references = nullptr);

bool KeepsWithNext(TDoc& document, std::int32_t paragraph);
// The line box is the last of its page's main flow: the last child of its
// area, that area the last in its column body, and the body's section block
// the last on the page but for a trailing footer area.
bool IsLastInMainFlow(const TBox& lineBox);
// The text above the line box in its area is a table part.
bool FollowsTable(const TBox& lineBox);

// Lays out the page's pending note text of the story (1 footnotes, 2
// endnotes) into the body's note area: kFillComplete when nothing is
// pending or all was placed, kFillPartial when some, kFillNothing when none.
std::uint8_t LayOutNotes(TBox& body, int story);

// The line ends with a page break that only the paragraph's last character
// follows, in page layout view, in a paragraph that is not its story's last.
bool BreaksBeforeEnd(const TLine& line);

}  // namespace qm
