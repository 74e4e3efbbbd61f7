// The Table Properties dialog's edits without widgets: widths in twips and
// per cent, row flags, cell margins and shading on the row copies, and the
// border editor's neighbours, segments, hints and clipboard.
#include "dialogs/TableProps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/BorderRecord.h"

namespace qm {
namespace {

// Colours carry red in the low byte and blue in the high one, the reverse of the RRGGBB order of
// HTML.
constexpr std::uint32_t kPropsRed = 0x0000FF;
constexpr std::uint32_t kPropsBlue = 0xFF0000;
// The cast gives the signed form in which the border records below hold their colour.
constexpr auto kPropsAuto = static_cast<std::int32_t>(kAutomaticColorValue);

// Rows of cells of the given widths from x = 0; no borders, no shading.
std::vector<TRowFormat> PropsRows(const std::vector<std::vector<std::int32_t>>& widths) {
  std::vector<TRowFormat> rows;
  for (const auto& row : widths) {
    TRowFormat format;
    format.shading = kNoShading;
    // The cells are indexed and never added here, so this count alone tells how many of them
    // belong to the row.
    format.cellCount = static_cast<std::int32_t>(row.size());
    std::int32_t x = 0;
    for (std::size_t c = 0; c < row.size(); ++c) {
      // Edges add up: widths 1000 and 2000 give right edges 1000 and 3000.
      x += row[c];
      TCellFormat& cell = format.cells[c];
      cell.rightEdge = x;
      cell.shading = kNoShading;
      for (TBorder& border : cell.borders) border = {0, kNoBorder, kPropsAuto, 0};
    }
    rows.push_back(format);
  }
  return rows;
}

// This undoes PropsRows by taking each cell's left edge from its right one, so the widths stay
// comparable after the table has been indented.
std::vector<std::int32_t> CellWidths(const TRowFormat& row) {
  std::vector<std::int32_t> widths;
  for (std::int32_t c = 0; c < row.CellCount(); ++c)
    widths.push_back(row.cells[static_cast<std::size_t>(c)].rightEdge - row.CellLeft(c));
  return widths;
}

TEST(TablePropsTest, TableWidthsScaleEveryEdgeAboutTheTableLeft) {
  // The arguments are the row copies, the target cells as row and cell, the selected rows, and the
  // width of the text column in twips.
  TTableProps props(PropsRows({{1000, 2000}, {3000}}), {{0, 0}}, {0}, 9000);
  props.SetLeftIndent(300);
  EXPECT_EQ(props.TableLeft(), 300);
  EXPECT_EQ(props.TablePercent(), 333) << "tenths of a per cent of the text column";
  props.SetTableWidthPercent(true);
  // The value comes from the width, not from the rounded per cent: 3000 of 9000 is 3333
  // hundredths, and half of that is 1666. Five times the 333 tenths above would give 1665.
  EXPECT_EQ(props.rows[1].preferredWidth, 1666) << "halved hundredths, truncated";
  props.SetTablePercent(1000);
  EXPECT_EQ(props.TableWidth(), 9000) << "100 % is the text column";
  EXPECT_EQ(props.rows[0].preferredWidth, 5000);
  // The table grows from 3000 to 9000, so each cell triples, while the left edge stays at 300.
  EXPECT_EQ(CellWidths(props.rows[0]), (std::vector<std::int32_t>{3000, 6000}));
  EXPECT_EQ(props.rows[0].leftEdge, 300);
  props.SetTableWidth(4500);
  // Setting a width in twips drops the preference in per cent, or the row would carry two widths
  // that disagree.
  EXPECT_EQ(props.rows[1].preferredWidth, 0);
  EXPECT_EQ(CellWidths(props.rows[0]), (std::vector<std::int32_t>{1500, 3000}));
}

// Cell widths in per cent of the table width: the row keeps its width,
// taken from the unaffected cells to the right first, never below 180
// twips; when they cannot give it (or are narrower than that already) the
// affected cell still gets at least 180 twips and the row grows.
TEST(TablePropsTest, CellPercentKeepsTheRowWhereItCanAndNeverGoesNegative) {
  // The first four rows are 3000 wide. 50 % is 1500, and the 500 it lacks comes from the next
  // cell. 90 % would be 2700, but two neighbours at 180 leave only 2640. At 10 % the cell falls to
  // 300 and its neighbour gains 700. Two cells at 40 % take 1200 each, which leaves 600. In the
  // last case 10 % of 300 is 30, raised to 180; the neighbours are under 180 already and keep
  // their 100, so the row grows to 380.
  const struct {
    const char* name;
    std::vector<std::int32_t> widths;
    std::vector<std::int32_t> affected;
    std::int32_t tenths;
    std::vector<std::int32_t> after;
  } cases[] = {
      {"taken from the right", {1000, 1000, 1000}, {0}, 500, {1500, 500, 1000}},
      {"right cells down to 180, then the left", {1000, 1000, 1000}, {1}, 900, {180, 2640, 180}},
      {"a narrower cell gives to the first on the right", {1000, 1000, 1000}, {0}, 100, {300, 1700, 1000}},
      {"two cells share the request", {1000, 1000, 1000}, {0, 1}, 400, {1200, 1200, 600}},
      {"narrow neighbours: 180 at least, the row grows", {100, 100, 100}, {0}, 100, {180, 100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TCellRef> cells;
    for (const std::int32_t k : c.affected) cells.push_back({0, k});
    TTableProps props(PropsRows({c.widths}), cells, {0}, 9000);
    props.SetCellPercent(props.TargetCells(true), c.tenths);
    EXPECT_EQ(CellWidths(props.rows[0]), c.after);
  }
}

TEST(TablePropsTest, AbsoluteCellWidthsMoveTheCellsAfterThem) {
  TTableProps props(PropsRows({{1000, 1000, 1000}, {1500, 1500}}), {{0, 1}, {1, 0}}, {0, 1}, 9000);
  props.SetCellWidth(props.TargetCells(true), 700);
  // Only the target changes its width. The cell after it moves left and keeps its 1000, so the row
  // shrinks to 2700.
  EXPECT_EQ(CellWidths(props.rows[0]), (std::vector<std::int32_t>{1000, 700, 1000}));
  EXPECT_EQ(CellWidths(props.rows[1]), (std::vector<std::int32_t>{700, 1500}));
  EXPECT_EQ(props.CommonWidth(props.TargetCells(true)), 700);
  // Row 0 now has the spans 0-1000, 1000-1700 and 1700-2700, row 1 has 0-700 and 700-2200, and no
  // two are alike.
  EXPECT_EQ(props.ColumnSpans().size(), 5u) << "distinct spans of all cells";
}

TEST(TablePropsTest, RowLabelsHeightsAndFlags) {
  auto rows = PropsRows({{1000}, {1000}, {1000}});
  rows[0].height = 400;
  // A negative height stands for an exact one and a positive for a minimum, with the sign kept in
  // the same number.
  rows[1].height = -300;
  // Neighbouring rows are labelled as a range, and rows with a gap by their count. The header flag
  // is allowed here for selections that run on from the first row, and refused for one with a gap
  // or one that starts further down. Heights that differ read as kMixedValue.
  const struct {
    std::vector<std::int32_t> selected;
    const char* label;
    bool headerAllowed;
    std::int32_t height;
  } cases[] = {
      {{0}, "Row 1", true, 400},
      {{0, 1}, "Rows 1-2", true, kMixedValue},
      {{0, 2}, "2 rows", false, kMixedValue},
      {{2}, "Row 3", false, 0},
  };
  for (const auto& c : cases) {
    TTableProps props(rows, {}, c.selected, 9000);
    EXPECT_EQ(props.RowLabel(), c.label);
    EXPECT_EQ(props.HeaderRowAllowed(), c.headerAllowed) << c.label;
    EXPECT_EQ(props.CommonHeight(false), c.height) << c.label;
  }
  TTableProps props(rows, {}, {0, 1}, 9000);
  // States follow a three-way check box: 0 is off, 1 is on, and 2 is grayed, which puts back what
  // each row had at the start.
  props.SetHeightState(1);
  props.SetHeight(567, true);
  EXPECT_EQ(props.CommonHeight(false), -567) << "exactly 1 cm";
  props.SetHeightState(2);
  EXPECT_EQ(props.rows[0].height, 400) << "grayed restores each row's own";
  EXPECT_EQ(props.rows[1].height, -300);
  props.SetAllowSplitState(0);
  props.SetHeaderState(1);
  // The check box says "allow" and the row stores "cannot", so state 0 reads back as 1.
  EXPECT_EQ(props.CommonCannotSplit(false), 1);
  EXPECT_EQ(props.CommonHeader(false), 1);
  props.SetAllowSplitState(2);
  EXPECT_EQ(props.CommonCannotSplit(false), 0);
  // Stepping starts from the selected rows 0 and 1, so the next is 2. It then wraps to 0, and one
  // step back from there wraps to 2 again.
  EXPECT_EQ(props.StepRow(true), 2);
  EXPECT_EQ(props.StepRow(true), 0) << "wraps";
  EXPECT_EQ(props.StepRow(false), 2);
}

TEST(TablePropsTest, MarginsSameAsTableAndShadingOverRowShading) {
  auto rows = PropsRows({{1000, 1000, 1000}});
  // Margins run left, top, right, bottom, the order of the border sides, so the 108 twips lie on
  // the left and the right.
  rows[0].cellMargins = {108, 0, 108, 0};
  rows[0].shading = kPropsRed;
  TTableProps props(rows, {{0, 0}, {0, 1}}, {0}, 9000);
  EXPECT_EQ(props.SameAsTableState(), 0);
  props.SetSameAsTable(true);
  EXPECT_EQ(props.SameAsTableState(), 1);
  // Giving the targets a margin of their own ends the link to the table's margins without a
  // separate call.
  props.SetCellMargin(kTableBorderTop, 50);
  EXPECT_EQ(props.SameAsTableState(), 0);
  props.rows[0].cells[1].margins[0] = 20;
  EXPECT_EQ(props.SameAsTableState(), 2) << "targets differ";
  props.SetSameAsTable(false);
  EXPECT_EQ(props.CommonCellMargin(kTableBorderLeft), 108) << "the stored defaults";

  EXPECT_EQ(props.CommonShading(), kPropsRed) << "cells show the row's shading";
  props.SetShading(kPropsBlue);
  // A row's shading shows in each cell that has none, so it cannot stay once some cells differ. It
  // is cleared here, and the untargeted cell gets it as its own, which keeps its look.
  EXPECT_EQ(props.rows[0].shading, kNoShading);
  EXPECT_EQ(props.rows[0].cells[0].shading, kPropsBlue);
  EXPECT_EQ(props.rows[0].cells[1].shading, kPropsBlue);
  EXPECT_EQ(props.rows[0].cells[2].shading, kPropsRed) << "keeps the row's shading as its own";
  props.wholeTable = true;
  // Over the whole table the cells are now blue, blue and red, so there is no common value. The
  // cast is needed because shading is unsigned and the marker is not.
  EXPECT_EQ(props.CommonShading(), static_cast<std::uint32_t>(kMixedValue));
}

// ---- Borders ----

constexpr TBorder kNoLine{0, kNoBorder, kPropsAuto, 0};
// Border widths are in twips, 20 to the point, so this line is 1/2 pt and the thick one 3 pt.
constexpr TBorder kThinLine{10, kSingleBorder, kPropsAuto, 0};
constexpr TBorder kThickLine{60, kSingleBorder, kPropsAuto, 0};

// The fourth member of the record is left out of the comparison on purpose: two borders count as
// the same here if they agree in width, style and colour.
bool SameBorderForTest(const TBorder& a, const TBorder& b) {
  return a.width == b.width && a.style == b.style && a.color == b.color;
}

// Writes each side that has neighbours as its letter followed by their positions in the list given
// to Neighbors: "T01B34" means cells 0 and 1 above, 3 and 4 below. The positions have no
// separator, so the lists must stay under ten cells for the text to be clear.
std::string NeighbourSides(const TCellNeighbors& n) {
  std::string out;
  const char* names[] = {"L", "T", "R", "B"};
  for (int side = 0; side < 4; ++side) {
    if (!(n.sides & (1u << side))) continue;
    out += names[side];
    for (const std::int32_t k : n.lists[static_cast<std::size_t>(side)]) out += std::to_string(k);
  }
  return out;
}

TEST(TablePropsTest, NeighboursAcrossRowsColumnsAndMerges) {
  // Row 0: 1000 | 1000; row 1: 2000 (one wide cell); row 2: 500 | 1500.
  auto rows = PropsRows({{1000, 1000}, {2000}, {500, 1500}});
  TTableProps props(rows, {}, {0}, 9000);
  const std::vector<TCellRef> all = {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}};
  const auto n = props.Neighbors(all);
  // Sides meet where the spans overlap. The wide cell 2 lies under both cells of row 0 and over
  // both of row 2, while cell 3, from 0 to 500, has only cell 2 above it.
  const char* expected[] = {"R1B2", "L0B2", "T01B34", "T2R4", "L3T2"};
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(NeighbourSides(n[i]), expected[i]) << i;

  // A cell merged down over two rows has the cell beside both rows as its
  // right neighbour; its continuation has none.
  auto merged = PropsRows({{1000, 1000}, {1000, 1000}, {2000}});
  // The first cell of a merged group carries both flags, and the cells that continue it carry
  // merged alone.
  merged[0].cells[0].merged = merged[0].cells[0].mergeStart = 1;
  merged[1].cells[0].merged = 1;
  TTableProps group(merged, {}, {0}, 9000);
  const std::vector<TCellRef> cells = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}};
  const auto m = group.Neighbors(cells);
  // The merged cell 0 reaches past its continuation, cell 2, down to cell 4, and cell 4 names cell
  // 0 above it, not the continuation.
  const char* mergedExpected[] = {"R13B4", "L0B3", "", "L0T1B4", "T03"};
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(NeighbourSides(m[i]), mergedExpected[i]) << i;
}

TEST(TablePropsTest, SegmentsShowTheWinningBorderAndHintsNameIt) {
  auto rows = PropsRows({{1000, 1000}, {1000, 1000}});
  rows[0].cells[0].borders[kTableBorderLeft] = kThinLine;
  rows[1].cells[0].borders[kTableBorderLeft] = kThickLine;
  rows[0].cells[0].borders[kTableBorderRight] = kThinLine;  // faces a none: thin wins
  // The targets are the left column, so the right segment lies between the two columns, where two
  // borders meet in each row.
  TTableProps props(rows, {{0, 0}, {1, 0}}, {0, 1}, 9000);
  const auto segments = props.Segments();
  EXPECT_EQ(segments[kSegLeft].style, kMixedValue);
  EXPECT_EQ(props.SegmentHint(kSegLeft), "Mix of different border types");
  EXPECT_EQ(segments[kSegRight].style, kMixedValue) << "thin above, none below";
  EXPECT_EQ(props.SegmentHint(kSegTop), "No border");
  // An empty hint means that the segment does not exist for these targets; "No border" means that
  // it exists and has no line.
  EXPECT_EQ(props.SegmentHint(kSegInsideV), "") << "one column: nothing inside";
  EXPECT_EQ(props.SampleLayout(), TSampleLayout::kTwoRows);

  // The width is divided by 20: 5 gives 1/4, 15 gives 3/4 and 30 gives 1 1/2. 7 twips are no whole
  // number of quarters and show as the decimal 0.35.
  const struct {
    std::int32_t width;
    const char* hint;
  } hints[] = {{5, "Width: 1/4 pt\rColor: Auto"},
               {15, "Width: 3/4 pt\rColor: Auto"},
               {30, "Width: 1 1/2 pt\rColor: Auto"},
               {7, "Width: 0.35 pt\rColor: Auto"}};
  for (const auto& h : hints) {
    TTableProps one(PropsRows({{1000}}), {{0, 0}}, {0}, 9000);
    one.rows[0].cells[0].borders[kTableBorderTop] = {h.width, kSingleBorder, kPropsAuto, 0};
    EXPECT_EQ(one.SegmentHint(kSegTop), h.hint);
  }
}

TEST(TablePropsTest, SampleLayoutFollowsTheTargets) {
  const auto rows = PropsRows({{1000, 1000}, {1000, 1000}});
  const struct {
    std::vector<TCellRef> targets;
    TSampleLayout layout;
  } cases[] = {
      {{{0, 0}}, TSampleLayout::kOneCell},
      {{{0, 0}, {1, 0}}, TSampleLayout::kTwoRows},
      {{{0, 0}, {0, 1}}, TSampleLayout::kTwoColumns},
      {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}, TSampleLayout::kTwoByTwo},
  };
  for (const auto& c : cases) {
    // The selected rows are the same in each case, so the layout must come from the rows and
    // columns of the target cells alone.
    TTableProps props(rows, c.targets, {0}, 9000);
    EXPECT_EQ(props.SampleLayout(), c.layout) << c.targets.size();
  }
}

// Clicks set a segment (and the facing borders of neighbours that show it)
// and a second click clears it; the neighbour outside the targets takes
// the border when all it faces is targeted, or when it was stronger and
// the applied border is no stronger than anything it faces.
TEST(TablePropsTest, ApplyingBordersReachesTheFacingSides) {
  // Targets: cell (0,0) of a 2x2 table; its right neighbour (0,1) faces
  // only it; its bottom neighbour (1,0) too.
  TTableProps props(PropsRows({{1000, 1000}, {1000, 1000}}), {{0, 0}}, {0}, 9000);
  props.borderWidth = 30;
  // The second argument is how long the button was held. The result is true only when the press
  // picked a border up, so a plain click returns false.
  EXPECT_FALSE(props.ClickSegment(kSegRight, 0));
  EXPECT_EQ(props.rows[0].cells[0].borders[kTableBorderRight].width, 30);
  EXPECT_EQ(props.rows[0].cells[1].borders[kTableBorderLeft].width, 30) << "faces only targets";
  EXPECT_EQ(props.rows[1].cells[0].borders[kTableBorderTop].style, kNoBorder) << "other edge";
  props.ClickSegment(kSegRight, 0);
  EXPECT_EQ(props.rows[0].cells[0].borders[kTableBorderRight].style, kNoBorder);
  EXPECT_EQ(props.rows[0].cells[1].borders[kTableBorderLeft].style, kNoBorder);

  // A long press picks the width and colour up and changes nothing.
  props.rows[0].cells[0].borders[kTableBorderTop] = {60, kSingleBorder, static_cast<std::int32_t>(kPropsRed), 0};
  EXPECT_TRUE(props.ClickSegment(kSegTop, 1500));
  EXPECT_EQ(props.borderWidth, 60);
  EXPECT_EQ(props.borderColor, static_cast<std::int32_t>(kPropsRed));

  // A wide cell below faces a target and a non-target: it changes only
  // when it was stronger and the new border beats nothing it faces.
  const struct {
    const char* name;
    TBorder below;     // the wide cell's top
    TBorder neighbour; // the non-target's bottom
    TBorder applied;
    TBorder after;
  } cases[] = {
      {"weaker below stays", kNoLine, kNoLine, kThinLine, kNoLine},
      {"stronger below, applied beats nothing", kThickLine, kThickLine, kThinLine, kThinLine},
      {"stronger below, applied beats the other", kThickLine, kNoLine, kThinLine, kThickLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto rows = PropsRows({{1000, 1000}, {2000}});
    rows[1].cells[0].borders[kTableBorderTop] = c.below;
    rows[0].cells[1].borders[kTableBorderBottom] = c.neighbour;
    TTableProps wide(rows, {{0, 0}}, {0}, 9000);
    // Only the width is taken from the applied border; style and colour are those a new
    // TTableProps starts with.
    wide.borderWidth = c.applied.width;
    wide.ApplyBorders(0, SegmentBit(kSegBottom));
    const TBorder& top = wide.rows[1].cells[0].borders[kTableBorderTop];
    EXPECT_EQ(top.style, c.after.style);
    EXPECT_EQ(top.width, c.after.width);
  }
}

TEST(TablePropsTest, PresetsAndCopyAllPasteAllAcrossTables) {
  TTableProps first(PropsRows({{1000, 1000}, {1000, 1000}}), {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {0, 1},
                    9000);
  first.borderWidth = 60;
  first.ApplyBorders(SegmentBit(kSegInsideH) | SegmentBit(kSegInsideV), 0x0F);  // outside
  // This snapshot is taken before the change below, so it still has no line in the middle.
  const auto outside = first.Segments();
  EXPECT_EQ(outside[kSegTop].width, 60);
  EXPECT_EQ(outside[kSegInsideV].style, kNoBorder);
  EXPECT_EQ(first.rows[0].cells[0].borders[kTableBorderRight].style, kNoBorder);
  // A thin line under one cell and none under the other makes the inner horizontal segment mixed
  // before all six are copied.
  first.rows[0].cells[0].borders[kTableBorderBottom] = kThinLine;
  first.CopyAllSegments();
  EXPECT_TRUE(first.CanPasteAllSegments());
  EXPECT_FALSE(first.CanPasteSegment(kSegTop)) << "holds all six, not one";

  TTableProps second(PropsRows({{700, 700}, {700, 700}}), {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {0, 1}, 9000);
  // Every cell gets a thin bottom, so the inner horizontal segment has one known width, 10, and
  // the outer bottom has something for the paste to replace.
  for (auto& row : second.rows)
    for (TCellFormat& cell : row.Cells()) cell.borders[kTableBorderBottom] = kThinLine;
  second.PasteAllSegments();
  const auto pasted = second.Segments();
  for (int s = kSegLeft; s <= kSegInsideV; ++s) {
    if (s == kSegInsideH) continue;
    EXPECT_TRUE(SameBorderForTest(pasted[static_cast<std::size_t>(s)], outside[static_cast<std::size_t>(s)])) << s;
  }
  EXPECT_EQ(pasted[kSegInsideH].width, 10) << "a mixed stored segment is left as it was";

  // Copying one segment replaces the stored six. The store is shared between TTableProps objects,
  // so the second table can paste it, and on a side other than the one it came from.
  first.CopySegment(kSegTop);
  EXPECT_TRUE(second.CanPasteSegment(kSegLeft));
  second.PasteSegment(kSegInsideH);
  EXPECT_EQ(second.Segments()[kSegInsideH].width, 60);
}

}  // namespace
}  // namespace qm
