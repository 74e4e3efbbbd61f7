// Points of the window turned into hit records over small laid-out
// documents: boundaries halfway between characters, points past a line's
// end, the white space above pages, the draft views, the selection bar with
// and without a list number, links found only on their text, and floating
// shapes with their sizing handles and wrap points.
#include "layout/DocHitTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "document/ContentStream.h"
#include "document/TableRows.h"
#include "canvas/Canvas.h"
#include "layout/AnchorMark.h"
#include "layout/LayoutTestSupport.h"
#include "layout/LayoutUnits.h"
#include "layout/LineGeometry.h"
#include "layout/LineLayout.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"

namespace qm::test {
namespace {

class DocHit : public ShownPagesFixture {
 protected:
  // Laid out and shown; every character ten pixels wide, so that
  // boundaries fall on whole pixels.
  void Show() {
    PaginateAll();
    UpdateViewLayout(doc);
    for (const auto& par : doc.Pars) {
      for (TLine* line : par->lines) {
        auto& positions = LineLayoutOf(*line).positions;
        positions.resize(static_cast<std::size_t>(line->charCount) + 1);
        for (std::size_t i = 0; i < positions.size(); ++i) {
          positions[i] = static_cast<std::int32_t>(160 * i);
        }
      }
    }
  }
  TDocHitInfo At(std::int32_t x, std::int32_t y) {
    TDocHitInfo hit;
    HitTest(doc, x, y, hit, kNoStories);
    return hit;
  }
  // Window pixels of boundary n on the paragraph's first line, and of the
  // line's vertical middle.
  std::int32_t BoundaryX(std::int32_t paragraph, std::int32_t n) {
    TLine& line = *doc.Par(paragraph).lines.front();
    EnsureWidths(line);
    return LineBoxContentOrigin(line).x + ZoomedX(line, n) - ViewOf(doc).ViewOrigin.x;
  }
  std::int32_t MiddleY(std::int32_t paragraph) {
    const TBoxRect r = LineViewRect(*doc.Par(paragraph).lines.front());
    return (r.top + r.bottom) / 2 - ViewOf(doc).ViewOrigin.y;
  }
  TBoxRect PageInWindow(std::int32_t page) {
    TBoxRect r = Pages(doc)[static_cast<std::size_t>(page)]->ViewRect;
    return {r.left - ViewOf(doc).ViewOrigin.x, r.top - ViewOf(doc).ViewOrigin.y, r.right - ViewOf(doc).ViewOrigin.x,
            r.bottom - ViewOf(doc).ViewOrigin.y};
  }
  // A hyperlink field around the paragraph's first `count` characters.
  void LinkFirstChars(TPar& par, std::int32_t count) {
    TField* link = NewField(kFieldField);
    link->fieldType = kFieldTypeHyperlink;
    link->text = u"HYPERLINK \"https://example.org\"";
    const std::int32_t index = par.Index();
    link->start = MakePos(index, 0);
    link->end = MakePos(index, count);
    InsertFormatChange(par.content, par.CharStreamOffset(count), kTagFieldEnd, link->Ref());
    InsertFormatChange(par.content, par.CharStreamOffset(0), kTagFieldStart, link->Ref());
    par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  }
};

TEST_F(DocHit, CharacterBoundariesAndLineEnds) {
  LinkFirstChars(Par(u"abcd efgh"), 4);
  Show();
  const std::int32_t y = MiddleY(0);
  const std::int32_t b1 = BoundaryX(0, 1), b2 = BoundaryX(0, 2);
  ASSERT_EQ(b2 - b1, 10);
  struct TCase {
    const char* name;
    std::int32_t x;
    std::int32_t pos, caret, charPos;
    bool horizontally, link;
  };
  const TCase cases[] = {
      // Exactly halfway the right boundary wins; the caret stays left.
      {"halfway", b1 + 5, 2, 1, 1, true, true},
      {"left of halfway", b1 + 4, 1, 1, 1, true, true},
      {"on a boundary", b2, 2, 2, 1, true, true},
      // On the space: a separator leaves CharPos without an offset.
      {"on the space", BoundaryX(0, 4) + 1, 4, 4, kUndefined, true, false},
      // Past the end: the last boundary, and no link even on a linked line.
      {"past the end", BoundaryX(0, 9) + 30, 9, 9, 8, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TDocHitInfo hit = At(c.x, y);
    EXPECT_EQ(hit.Pos.paragraph, 0);
    EXPECT_EQ(hit.Pos.offset, c.pos);
    EXPECT_EQ(hit.CaretPos.offset, c.caret);
    EXPECT_EQ(hit.CharPos.offset, c.charPos);
    EXPECT_EQ(hit.InLineHorizontally, c.horizontally);
    EXPECT_TRUE(hit.InLineVertically);
    EXPECT_EQ(hit.Hyperlink != nullptr, c.link);
    EXPECT_FALSE(hit.InSelectionBar);
  }
  // On a word, and the word's span.
  const TDocHitInfo word = At(BoundaryX(0, 6) + 2, y);
  EXPECT_TRUE(word.InWord);
  EXPECT_EQ(word.Word.pos.offset, 5);
  EXPECT_EQ(word.Word.count, 4);
}

TEST_F(DocHit, TheWhiteSpaceAbovePagesAndTheDraftViews) {
  ShortPars(25);
  Show();
  const TBoxRect first = PageInWindow(0);
  ViewOf(doc).ViewOrigin.y = PageInWindow(1).top - 40 + ViewOf(doc).ViewOrigin.y;
  const TBoxRect second = PageInWindow(1);
  const std::int32_t x = (second.left + second.right) / 2;
  struct TCase {
    const char* name;
    std::int32_t y;
    bool hidden;  // white space between pages hidden
    bool gap;
    std::int32_t page;
  };
  const TCase cases[] = {
      {"on the top edge", second.top, false, true, -1},
      {"five above", second.top - 5, false, true, -1},
      {"six above", second.top - 6, false, false, -1},
      {"inside", second.top + 1, false, false, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ViewOptions().hideSpaceBetweenPages = c.hidden;
    const TDocHitInfo hit = At(x, c.y);
    EXPECT_EQ(hit.InPageGap, c.gap);
    EXPECT_EQ(hit.Pos.pageHint, c.page);
    EXPECT_EQ(hit.HasParagraph(), c.page >= 0);
  }
  // The first page, near the document's top, has a strip of 10 while the
  // white space shows, of 5 while it is hidden.
  ViewOf(doc).ViewOrigin.y = 0;
  const std::int32_t top = PageInWindow(0).top;
  ASSERT_LE(top, 10);
  const std::int32_t mid = (first.left + first.right) / 2;
  if (top >= 8) {
    ViewOptions().hideSpaceBetweenPages = false;
    EXPECT_TRUE(At(mid, top - 8).InPageGap);
    ViewOptions().hideSpaceBetweenPages = true;
    EXPECT_FALSE(At(mid, top - 8).InPageGap);
  }
  ViewOptions().hideSpaceBetweenPages = false;

  // Draft: beside the page and below the last, the page by height alone.
  doc.ViewMode = 1;
  const TBoxRect page0 = PageInWindow(0);
  EXPECT_EQ(At(page0.right + 50, page0.top + 20).Pos.pageHint, 0);
  EXPECT_FALSE(At(page0.left, page0.top - 2).InPageGap);
  ViewOf(doc).ViewOrigin.y = ViewOf(doc).DocHeight;
  EXPECT_EQ(At(page0.left, 200).Pos.pageHint, PageCount(doc) - 1);
}

TEST_F(DocHit, TheSelectionBarStartsEightPixelsLeftOfTheTextOrFourBesideANumber) {
  Par(u"plain");
  TPar& item = Par(u"item");
  Show();
  const std::int32_t start = BoundaryX(0, 0);
  struct TCase {
    std::int32_t paragraph;
    std::int32_t left;  // pixels left of the text
    bool bar;
  };
  const TCase withoutNumber[] = {{0, 8, false}, {0, 9, true}, {0, 5, false}};
  for (const TCase& c : withoutNumber) {
    SCOPED_TRACE(c.left);
    const TDocHitInfo hit = At(start - c.left, MiddleY(c.paragraph));
    EXPECT_EQ(hit.InSelectionBar, c.bar);
    EXPECT_FALSE(hit.InLineHorizontally);
    EXPECT_EQ(hit.Pos.offset, 0);
  }
  item.listLabel = std::make_unique<TAutoListPar>(&doc);
  item.listLabel->AppendText(u"1.");
  item.listLabel->length = 2;
  ASSERT_TRUE(ShowsListNumber(*item.lines.front()));
  const TCase withNumber[] = {{1, 4, false}, {1, 5, true}, {1, 9, true}};
  for (const TCase& c : withNumber) {
    SCOPED_TRACE(c.left);
    EXPECT_EQ(At(start - c.left, MiddleY(c.paragraph)).InSelectionBar, c.bar);
  }
}

TEST_F(DocHit, ASelectionIsFoundUnderThePoint) {
  Par(u"abcdefgh");
  Show();
  Select(doc, 0, 2, 0, 5, 0);
  const std::int32_t y = MiddleY(0);
  EXPECT_TRUE(At(BoundaryX(0, 3) + 2, y).InSelection);
  EXPECT_FALSE(At(BoundaryX(0, 6) + 2, y).InSelection);
  // A point below the text is not on the line.
  EXPECT_FALSE(At(BoundaryX(0, 3) + 2, y + 200).InSelection);
}

TEST_F(DocHit, TableZonesBordersAndTheTableAround) {
  Par(u"before");
  for (int r = 0; r < 2; ++r) {
    doc.TableRows.push_back(std::make_unique<TTableRow>());
    TTableRow& row = *doc.TableRows.back();
    row.format.cellCount = 2;
    for (int c = 0; c < 2; ++c) {
      row.format.cells[c].rightEdge = 1500 * (c + 1);
      TPar& cell = doc.AppendPar();
      Fill(cell, u"cell");
      cell.AppendTag(kTagCellEnd, 0);
      SetFormat(cell, kParTableLevel, 1);
    }
    TPar& end = doc.AppendPar();
    end.AppendTag(kTagRowEnd, row.Ref());
    SetFormat(end, kParTableLevel, 1);
  }
  Par(u"after");
  Show();
  // The first cell of each row, in window pixels.
  std::vector<TBox*> cells;
  for (std::int32_t p : {1, 4, 5}) {
    TBox* cell = BoxOfLine(*doc.Par(p).lines.front())->EnclosingCell();
    ASSERT_NE(cell, nullptr);
    cells.push_back(cell);
  }
  const auto rect = [&](TBox* box) {
    const TBoxPoint o = box->ViewOrigin();
    return TBoxRect{o.x - ViewOf(doc).ViewOrigin.x, o.y - ViewOf(doc).ViewOrigin.y,
                    o.x + box->ViewRect.Width() - ViewOf(doc).ViewOrigin.x,
                    o.y + box->ViewRect.Height() - ViewOf(doc).ViewOrigin.y};
  };
  const TBoxRect first = rect(cells[0]);
  const TBoxRect second = rect(cells[1]);
  const TBoxRect last = rect(cells[2]);
  const std::int32_t midX = (first.left + first.right) / 2;
  const std::int32_t midY = (second.top + second.bottom) / 2;
  struct TCase {
    const char* name;
    std::int32_t x, y;
    bool cellZone, columnZone;
    std::uint8_t border;
    bool table;
  };
  const TCase cases[] = {
      {"cell zone", second.left + 3, midY, true, false, kNoCellBorder, true},
      {"column zone atop the first row", midX, first.top + 3, false, true, kNoCellBorder, true},
      {"no column zone in the second row", midX, second.top + 3, false, false, kNoCellBorder, true},
      {"inside the cell", midX, midY, false, false, kNoCellBorder, true},
      {"the table's right edge", last.right, midY, false, false, kCellRightBorder, true},
      // Between two cells the later cell's left border wins.
      {"between cells", second.right, midY, false, false, kCellLeftBorder, true},
      {"the table's left edge", second.left - 1, midY, false, false, kCellLeftBorder, true},
      {"below the table, far", midX, second.bottom + 60, false, false, kNoCellBorder, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TDocHitInfo hit = At(c.x, c.y);
    EXPECT_EQ(hit.InCellZone, c.cellZone);
    EXPECT_EQ(hit.InColumnZone, c.columnZone);
    EXPECT_EQ(hit.BorderKind, c.border);
    EXPECT_EQ(hit.Table != nullptr, c.table);
  }
  // At the table's left edge, on a row's top: the marker inserting a row
  // there; on the bottom of the last row: the one adding a row below.
  const TDocHitInfo atRow = At(second.left - 1, second.top + 1);
  EXPECT_EQ(atRow.Marker.kind, 1);
  EXPECT_EQ(atRow.Marker.row, doc.TableRows[1].get());
  EXPECT_EQ(atRow.Marker.rect.right, second.left + ViewOf(doc).ViewOrigin.x);
  const TDocHitInfo atEnd = At(second.left, second.bottom - 1);
  EXPECT_EQ(atEnd.Marker.kind, 1);
  EXPECT_EQ(atEnd.Marker.row, nullptr);
  EXPECT_EQ(atEnd.Marker.lineLength, last.right - second.left + 2);
  EXPECT_EQ(At(second.left - 10, second.top + 1).Marker.kind, 0);
  // The handles of the table under the mouse: the move handle above its
  // top-left corner, the size handle beyond its bottom-right one.
  THitContext hovering;
  hovering.currentTable = cells[0]->EnclosingTable();
  const auto handles = [&](std::int32_t x, std::int32_t y) {
    TDocHitInfo hit;
    HitTest(doc, x, y, hit, kNoStories, hovering);
    return std::pair{hit.OnTableMoveHandle, hit.OnTableSizeHandle};
  };
  EXPECT_EQ(handles(first.left - 5, first.top - 5), std::pair(true, false));
  EXPECT_EQ(handles(last.right + 3, last.bottom + 3), std::pair(false, true));
  EXPECT_EQ(handles(midX, midY), std::pair(false, false));
}

// One shape an inch square over the first of three lines, in each of the
// states that change what a point finds.
TEST_F(DocHit, FloatingShapesTheirHandlesAndWrapPoints) {
  TPar& par = Par(u"abcd efgh");
  Par(u"abcd");
  Par(u"abcd");
  TShape& shape = AnchorShape(par, 0, 1440, 1440);
  shape.props.wrapType = kWrapNone;
  Show();
  const TPage& page = *Pages(doc).front();
  ASSERT_EQ(page.Shapes, std::vector<TShape*>{&shape});
  TBoxRect r = ShapeViewRect(doc, page, shape);
  r = {r.left - ViewOf(doc).ViewOrigin.x, r.top - ViewOf(doc).ViewOrigin.y, r.right - ViewOf(doc).ViewOrigin.x,
       r.bottom - ViewOf(doc).ViewOrigin.y};
  const std::int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const std::int32_t overText = MiddleY(0);
  ASSERT_TRUE(overText > r.top && overText < r.bottom) << "the first line runs under the shape";

  enum TState { kPlain, kSelected, kBehind, kBehindWithAlt, kBehindSelected, kWrapEditing };
  struct TCase {
    const char* name;
    TState state;
    std::int32_t x, y;
    bool shapeFound;
    std::uint8_t handle;
    std::int32_t vertex, segment;
    TBoxPoint wrapPoint;
  };
  const TCase cases[] = {
      {"inside", kPlain, cx, cy, true, 0, -1, 0, {}},
      {"outside", kPlain, r.right + 5, cy, false, 0, -1, 0, {}},
      {"no handles unselected", kPlain, r.left, r.top, true, 0, -1, 0, {}},
      {"top-left handle", kSelected, r.left, r.top, true, 1, -1, 0, {}},
      {"right handle", kSelected, r.right - 1, cy, true, 5, -1, 0, {}},
      {"bottom-right handle, just outside",
       kSelected,
       r.right + 1,
       r.bottom + 1,
       false,
       8,
       -1,
       0,
       {}},
      {"behind text over text", kBehind, cx, overText, false, 0, -1, 0, {}},
      {"behind text below text", kBehind, cx, r.bottom - 2, true, 0, -1, 0, {}},
      {"behind text with Alt", kBehindWithAlt, cx, overText, true, 0, -1, 0, {}},
      {"behind text on a selected border",
       kBehindSelected,
       r.left + 1,
       overText,
       true,
       0,
       -1,
       0,
       {}},
      {"behind text inside a selected one", kBehindSelected, cx, overText, false, 0, -1, 0, {}},
      {"wrap corner", kWrapEditing, r.right, r.top, false, 0, 0, 4, {21600, 0}},
      {"wrap edge", kWrapEditing, r.left, cy, true, 0, -1, 3, {0, 10800}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    shape.props.wrapType = c.state == kWrapEditing ? kWrapTight : kWrapNone;
    const bool behind =
        c.state == kBehind || c.state == kBehindWithAlt || c.state == kBehindSelected;
    shape.props.Set(kPropBehindDocument, behind ? 1 : 0);
    doc.SelectedShapes.clear();
    if (c.state == kSelected || c.state == kBehindSelected || c.state == kWrapEditing) {
      doc.SelectedShapes.push_back(&shape);
    }
    ViewOf(doc).EditedShape = c.state == kWrapEditing ? &shape : nullptr;
    THitContext context;
    context.altHeld = c.state == kBehindWithAlt;
    TDocHitInfo hit;
    HitTest(doc, c.x, c.y, hit, kNoStories, context);
    EXPECT_EQ(hit.Shape != nullptr, c.shapeFound);
    EXPECT_EQ(hit.ShapeHandle, c.handle);
    EXPECT_EQ(hit.HandleShape, c.handle ? &shape : nullptr);
    EXPECT_EQ(hit.WrapVertex, c.vertex);
    EXPECT_EQ(hit.WrapSegment, c.segment);
    if (c.vertex >= 0 || c.segment > 0) {
      EXPECT_EQ(hit.WrapPoint.x, c.wrapPoint.x);
      EXPECT_NEAR(hit.WrapPoint.y, c.wrapPoint.y, 21600 / 96);
    }
  }
}

// The anchor mark of the selected shapes: beside their paragraph's first
// line, left of a shape it would cover but never off the page, none for
// shapes anchored apart, and beside the paragraph an anchor drag reached.
TEST_F(DocHit, TheAnchorMarkStandsBesideTheAnchorParagraph) {
  Par(u"abcd");
  TPar& anchorPar = Par(u"abcd efgh");
  TPar& other = Par(u"abcd");
  TShape& shape = AnchorShape(anchorPar, 0, 1440, 1440);
  shape.props.wrapType = kWrapNone;
  TShape& cover = AnchorShape(anchorPar, 0, 720, 240);
  cover.props.wrapType = kWrapNone;
  TShape& apart = AnchorShape(other, 0, 240, 240);
  apart.props.wrapType = kWrapNone;
  Show();
  TPage& page = *Pages(doc).front();
  ASSERT_EQ(page.Shapes.size(), 3u);
  const std::int32_t w = kAnchorMarkWidth * PaintMetrics().pixelScale;
  const TBoxPoint pageAt{page.ViewRect.left, page.ViewRect.top};
  // Page pixels of a paragraph's text start and top.
  const auto textAt = [&](const TPar& par) {
    const TLine& line = *par.lines.front();
    const TBoxPoint o = LineBoxContentOrigin(line);
    return TBoxPoint{o.x - pageAt.x, o.y - pageAt.y + TwipsToPixelsY(doc, line.top)};
  };
  const std::int32_t beside = textAt(anchorPar).x - w * 8 / 3;
  ASSERT_LT(beside, 20 + 48);  // a shape 48 pixels wide at x 20 covers the mark
  // Pixels are twips / 15 below.
  ASSERT_EQ(ViewOf(doc).Zoom, 100);
  ASSERT_EQ(doc.DpiY, 96);
  struct TCase {
    const char* name;
    std::vector<TShape*> selected;
    std::int32_t coverLeft;  // page pixels; far right: nothing covered
    bool drag;
    bool shown;
    std::int32_t left;  // page pixels
    const TPar* beside;
  };
  const std::int32_t far = 600;
  const TCase cases[] = {
      {"nothing selected", {}, far, false, false, 0, nullptr},
      {"one shape", {&shape}, far, false, true, beside, &anchorPar},
      {"two shapes of one paragraph", {&shape, &cover}, far, false, true, beside, &anchorPar},
      {"shapes anchored apart", {&shape, &apart}, far, false, false, 0, nullptr},
      // Over the mark: it steps left by two marks and the part it overlapped.
      {"a shape over the mark", {&shape}, beside - 4, false, true, beside - 2 * w - 4, &anchorPar},
      {"a shape near the page's left", {&shape}, 20, false, true, w / 3, &anchorPar},
      {"an anchor drag", {&shape}, far, true, true, beside, &other},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc.SelectedShapes = c.selected;
    // The covering shape, 48 pixels wide, stands level with the anchor
    // paragraph's line.
    const std::int32_t left = c.coverLeft * 15, top = textAt(anchorPar).y * 15;
    cover.placedRect = {left, top, left + 720, top + 240};
    AnchorDrag() = c.drag ? TAnchorDrag{&doc, 0, other.Index(), 0} : TAnchorDrag{};
    TBoxRect mark;
    ASSERT_EQ(UpdateAnchorMark(page, mark), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(mark.left - pageAt.x, c.left);
    EXPECT_EQ(mark.top - pageAt.y, textAt(*c.beside).y);
    // The hit test finds it there, and only there.
    const std::int32_t x = (mark.left + mark.right) / 2 - ViewOf(doc).ViewOrigin.x;
    const std::int32_t y = (mark.top + mark.bottom) / 2 - ViewOf(doc).ViewOrigin.y;
    EXPECT_TRUE(At(x, y).OnAnchorMark);
    EXPECT_FALSE(At(x, y + 2 * mark.Height()).OnAnchorMark);
  }
  AnchorDrag() = {};
}

}  // namespace
}  // namespace qm::test
