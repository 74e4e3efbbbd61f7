// What lies under a point of the document window: the page, the boxes, the
// text position and the character left of it, the word, the selection bar,
// list numbers and collapse markers, the white space between pages, table
// zones, cell borders and handles, fields, links and notes. Every mouse
// handler and the hints read the one record this fills.
#pragma once

#include <cstdint>

#include "document/Document.h"
#include "layout/Boxes.h"

namespace qm {

class TField;
class TShape;
class TTableRow;

// A table insert marker: the document keeps the one under the mouse and
// compares it whole.
struct TTableMarker {
  std::uint8_t kind = 0;            // 0 none, 1 insert a row, 2 insert a column
  TBoxRect rect{};                  // view pixels
  std::int32_t columnBoundary = 0;  // kind 2: twips of the table grid
  TTableRow* row = nullptr;         // kind 1: the row at whose top it stands
  std::int32_t lineLength = 0;      // kind 1 under the last row: the row's width + 2
  friend bool operator==(const TTableMarker&, const TTableMarker&) = default;
};

// Border kinds of a cell under the point.
enum TCellBorderKind : std::uint8_t {
  kNoCellBorder = 0,
  kCellLeftBorder = 4,
  kCellRightBorder = 5,
  kCellBottomBorder = 7,
};

struct TDocHitInfo {
  TBox* Box = nullptr;
  TBox* LineBox = nullptr;
  TDocPos Pos{kUndefined, 0, -1, 0};
  std::int32_t Heading = kNone;
  bool InSelectionBar = false;
  bool InSelection = false;
  bool InWord = false;
  bool OnInlineObject = false;
  std::int32_t LineX = 0;
  TDocPos CharPos{kUndefined, 0, -1, 0};  // offset kUndefined: a separator
  TParSpan Word{};
  bool InLineVertically = false;
  bool InLineHorizontally = false;
  std::uint8_t ObjectHandle = 0;
  bool OnListNumber = false;
  TShape* InlineShape = nullptr;
  TDocPos CaretPos{kUndefined, 0, -1, 0};
  TBoxRect InlineRect{};
  bool OnCollapseMarker = false;
  bool InPageGap = false;
  bool OnTableMoveHandle = false;
  bool OnTableSizeHandle = false;
  TBox* Table = nullptr;
  bool InCellZone = false;
  bool InColumnZone = false;
  bool InRowZone = false;
  std::uint8_t BorderKind = kNoCellBorder;
  bool OutsideSpotlight = false;
  bool OnAnchorMark = false;
  std::uint8_t ShapeHandle = 0;
  TShape* HandleShape = nullptr;
  std::int32_t GrabDX = 0, GrabDY = 0;
  TBox* Cell = nullptr;
  TBox* BorderCell = nullptr;
  TTableMarker Marker{};
  TField* NoteRef = nullptr;
  TField* NoteMark = nullptr;
  TField* NoteText = nullptr;
  TField* Field = nullptr;
  TField* Hyperlink = nullptr;
  TShape* Shape = nullptr;
  std::int32_t WrapVertex = -1;
  std::int32_t WrapSegment = 0;
  TBoxPoint WrapPoint{};

  bool HasParagraph() const { return Pos.paragraph != kUndefined; }
  // On a hyperlink, or on a PAGEREF or NOTEREF field that acts as one.
  bool OnLink() const;
};

// What the window tells the hit test besides the point.
struct THitContext {
  // A mouse selection runs: boxes are searched only in the story of the
  // selection's anchor.
  bool selecting = false;
  // The context menu comes from the keyboard: the record describes the caret.
  bool keyboardMenu = false;
  // The current selection was made by clicking a list number.
  bool listSelection = false;
  // "Clickable automatic bullets/&numbers"
  bool clickableListNumbers = true;
  // "Colla&psible headings:" is not "Disabled".
  bool collapsibleHeadings = true;
  // The table and insert marker under the mouse at the last move.
  TBox* currentTable = nullptr;
  const TTableMarker* currentMarker = nullptr;
  // Alt is held: a shape behind the text is found over the text too.
  bool altHeld = false;
};

// The pixel distances of hit testing at 96 DPI (scaled by the screen).
namespace hit {
inline constexpr std::int32_t kPageGap = 5;
inline constexpr std::int32_t kFirstPageGap = 10;
inline constexpr std::int32_t kCellInset = 2;
inline constexpr std::int32_t kTableMarginX = 15;
inline constexpr std::int32_t kTableMarginY = 30;
inline constexpr std::int32_t kMarkerSize = 20;
inline constexpr std::int32_t kMarkerReach = 3;
inline constexpr std::int32_t kSelectionBar = 8;
inline constexpr std::int32_t kSelectionBarWithNumber = 4;
inline constexpr std::int32_t kCollapseMarker = 9;
inline constexpr std::int32_t kWrapPointSquare = 7;
inline constexpr std::int32_t kWrapEdgeTolerance = 3;
inline constexpr std::int32_t kObjectHandle = 8;
}  // namespace hit

// A floating shape's rectangle on the canvas (document view pixels) on
// the page that shows it.
TBoxRect ShapeViewRect(const TDoc& document, const TPage& page, const TShape& shape);

// Fills the record for a point in the window's text area (x, y, pixels);
// `stories` empty means every story. Returns OutsideSpotlight.
bool HitTest(TDoc& document, std::int32_t x, std::int32_t y, TDocHitInfo& hit, TStorySet stories,
             const THitContext& context = {});

}  // namespace qm
