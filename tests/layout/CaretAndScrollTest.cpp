// Laying out to the caret in doubling batches, the caret's place and its
// calls to the window, the scrolling modes and margins, and the centred
// Spotlight following the caret.
#include "layout/CaretAndScroll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/CaretMovement.h"
#include "layout/CaretShapes.h"
#include "layout/DocumentPainting.h"
#include "layout/LayoutTestSupport.h"
#include "layout/LineGeometry.h"
#include "layout/PaintTestSupport.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "support/HeadlessDocWindow.h"

namespace qm::test {
namespace {

// A shown document of one-line paragraphs, ten to a page.
class Caret : public ShownPagesFixture {
 protected:
  void TearDown() override {
    // The services installed by tests hold lambdas that capture locals of the test body by
    // reference, so they must be replaced before anything can call them after the test has
    // returned.
    SetSelectionServices({});
    ShownPagesFixture::TearDown();
  }

  void Show() {
    PaginateAll();
    UpdateViewLayout(doc);
    // Forgets the window calls made while the document was first laid out, so that the counts in a
    // test start from zero.
    Window().calls.clear();
  }
  // The caret at the paragraph's start, its point computed, nothing scrolled.
  void PlaceCaret(std::int32_t paragraph) {
    TDocPos position = MakePos(paragraph, 0);
    // The position is passed by reference and gets its page and line hints here, so it becomes the
    // caret only afterwards. Assigning it directly bypasses SetCaret.
    LayOutToPos(doc, position, false);
    doc.Caret = position;
    DrawCaret(doc);
    UpdateCaretPoint(doc);
  }
  // Takes the paragraph's first line whatever the caret's offset, which is enough because these
  // paragraphs have one line each.
  TBoxRect CaretLineRect() { return LineViewRect(*doc.Par(doc.Caret.paragraph).lines.front()); }
};

TEST_F(Caret, LaysOutFromTheEndOfTheLayoutInBatchesOfTwoFourEightPages) {
  ShortPars(200);
  struct TCase {
    std::int32_t paragraph;  // on page paragraph / 10
    std::int32_t pages;      // laid out afterwards
  };
  // 2 + 4; then 2 more; then 2 + 4; then 2 + 4 + 8, where pagination ends.
  const TCase cases[] = {{35, 6}, {75, 8}, {130, 14}, {15, 14}, {195, 20}};
  // The cases share one document, so their order matters: each starts from the pages the one
  // before left. Paragraph 75 is on page 7, and six pages end at page 5, so one batch of two
  // reaches it. Paragraph 130 is on page 13: 8 + 2 pages fall short, and 4 more make 14. Paragraph
  // 15 is laid out already and adds nothing.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.paragraph);
    TDocPos position = MakePos(c.paragraph, 1);
    LayOutToPos(doc, position, false);
    EXPECT_EQ(PageCount(doc), c.pages);
    EXPECT_EQ(position.pageHint, c.paragraph / 10);
    EXPECT_EQ(position.lineHint, 0);
  }
  EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
}

TEST_F(Caret, ATextUnderACollapsedHeadingIsShownFirst) {
  ShortPars(40);
  std::vector<std::int32_t> expanded;
  TSelectionServices services;
  // Paragraphs 21 to 29 count as hidden under heading 20 until an expansion has been recorded. The
  // check on the recorded list stands in for the heading really opening; without it the paragraph
  // would still be reported as hidden after the call.
  services.collapsedHeadingOf = [&](TDoc&, std::int32_t paragraph) {
    return paragraph > 20 && paragraph < 30 && expanded.empty() ? 20 : kNone;
  };
  services.expandHeading = [&](TDoc&, std::int32_t heading) { expanded.push_back(heading); };
  SetSelectionServices(services);
  TDocPos position = MakePos(25, 0);
  LayOutToPos(doc, position, false);
  // Exactly one expansion is expected, and the layout then goes on to the paragraph's page, 25 /
  // 10 = 2.
  EXPECT_EQ(expanded, std::vector<std::int32_t>{20});
  EXPECT_EQ(position.pageHint, 2);
}

TEST_F(Caret, ParagraphEndsAndTheCharacterBefore) {
  Par(u"ab");
  Par(u"");
  Par(u"cd");
  // The end position lies after the paragraph mark: two characters and the mark make offset 3.
  EXPECT_EQ(ComparePos(ParEndPos(doc, 0), MakePos(0, 3)), 0);
  struct TCase {
    TDocPos from, to;
    bool moved;
  };
  // Stepping back from a paragraph's start lands before the previous paragraph's mark, not after
  // it. At the document's start the function returns false and leaves the position alone.
  const TCase cases[] = {
      {MakePos(2, 1), MakePos(2, 0), true},
      {MakePos(2, 0), MakePos(1, 0), true},  // before the empty paragraph's mark
      {MakePos(1, 0), MakePos(0, 2), true},
      {MakePos(0, 0), MakePos(0, 0), false},
  };
  for (const TCase& c : cases) {
    TDocPos p = c.from;
    EXPECT_EQ(PrevCharPos(doc, p), c.moved);
    EXPECT_EQ(ComparePos(p, c.to), 0) << c.from.paragraph << "." << c.from.offset;
  }
}

TEST_F(Caret, ACaretAfterABreakAtALineEndGoesBackBeforeIt) {
  Par(u"ab|cd");
  Show();
  // The page break ends the first line: offset 3 shown at that line's end.
  SetCaret(doc, MakePos(0, 3), 0);
  // The break is character 2, so offset 3 is just behind it. Without the flag the caret steps back
  // to 2; with it, the same position is kept.
  EXPECT_EQ(doc.Caret.offset, 2);
  SetCaret(doc, MakePos(0, 3), kCaretMayStayAfterObject);
  EXPECT_EQ(doc.Caret.offset, 3);
}

TEST_F(Caret, TheWindowGetsItsCaretOnlyWhileItHasTheFocus) {
  ShortPars(30);
  Show();
  SetCaret(doc, MakePos(3, 1), 0);
  // The caret has moved in the document, yet the unfocused window is told nothing.
  EXPECT_EQ(Window().Count("CreateCaret"), 0);
  EXPECT_EQ(Window().Count("SetCaretPos"), 0);

  Window().focused = true;
  SetCaret(doc, MakePos(4, 2), 0);
  // One SetCaret in the focused window gives one destroy and one create, even though no caret was
  // created there before.
  EXPECT_EQ(Window().Count("DestroyCaret"), 1);
  EXPECT_EQ(Window().Count("CreateCaret"), 1);
  const TDocView& view = ViewOf(doc);
  EXPECT_EQ(Window().caret.width, view.CaretMetrics.width);
  EXPECT_EQ(Window().caret.height, view.CaretMetrics.height);
  // The caret point is in the coordinates of the whole view, so the scroll origin is subtracted to
  // get the place in the window.
  EXPECT_EQ(Window().caretX, view.CaretPoint.x - ViewOf(doc).ViewOrigin.x);
  EXPECT_EQ(Window().caretY, view.CaretPoint.y - ViewOf(doc).ViewOrigin.y);
  // The drag caret is drawn by inverting an image, apart from the window's own caret.
  InvertDragCaret(doc);
  EXPECT_EQ(Window().Count("InvertImage"), 1);
}

// One combination of the settings that decide where ScrollToCaret leaves the caret. Modes 0 to 2
// fix the place by themselves; the margin counts only in mode 3.
struct TCaretScrollCase {
  int mode;
  int margin;
  std::int32_t clientHeight;
  bool fromBelow;  // the view starts below the caret (it scrolls up)
};

class CaretScrolling : public Caret, public ::testing::WithParamInterface<TCaretScrollCase> {};

// Where the caret line or the caret rectangle ends up in the window.
TEST_P(CaretScrolling, PutsTheCaretWhereTheModeAndMarginSay) {
  const TCaretScrollCase& c = GetParam();
  ViewOptions().scrolling = c.mode;
  // Set before Show, so that the layout and the scrolling both work with this height.
  Window().height = c.clientHeight;
  ShortPars(200);
  Show();
  // Starting from the document's end puts the view below paragraph 100, the middle of 200, so the
  // caret has to be reached by scrolling up. Otherwise the view starts at the top and scrolls
  // down.
  if (c.fromBelow) ScrollTo(doc, {0, ViewOf(doc).DocHeight});
  PlaceCaret(100);
  ScrollToCaret(doc, c.margin);

  const std::int32_t h = c.clientHeight;
  const std::int32_t y = ViewOf(doc).ViewOrigin.y;
  const TBoxRect line = CaretLineRect();
  const TBoxRect caret = CaretRect(doc);
  const std::int32_t ch = caret.Height();
  // In a window 300 pixels high, mode 0 puts the line's top at 30, mode 1 its middle at 150 and
  // mode 2 its bottom at 270. The middle may be a pixel off through halving.
  switch (c.mode) {
    case 0:
      EXPECT_EQ(line.top - y, h / 10);
      break;
    case 1:
      EXPECT_NEAR((line.top + line.bottom) / 2 - y, h / 2, 1);
      break;
    case 2:
      EXPECT_EQ(line.bottom - y, h - h / 10);
      break;
    default:
      if (c.margin == kScrollCaretAtBottom) {
        EXPECT_EQ(caret.bottom - y, h);
      } else if (c.margin == kScrollLinesAbove && c.fromBelow) {
        // The distance is capped so that the caret itself still fits. For a caret 16 pixels high
        // in a window of 100, six heights are 96 but only 84 are left, so the caret ends at the
        // window's bottom edge.
        EXPECT_EQ(y, caret.top - std::min(h - ch, 6 * ch)) << "six caret heights above";
      } else if (c.margin == kScrollLinesBelow && !c.fromBelow) {
        EXPECT_EQ(caret.bottom + std::min(h - ch, 6 * ch) - y, h) << "six caret heights below";
      } else {
        // When the margin lies on the side away from the scrolling, the test asks only that the
        // whole caret be in the window.
        EXPECT_GE(caret.top, y);
        EXPECT_LE(caret.bottom, y + h);
      }
  }
}

// Builds every combination: 4 modes × 3 margins × 3 heights × 2 directions = 72 cases.
std::vector<TCaretScrollCase> ScrollCases() {
  std::vector<TCaretScrollCase> cases;
  for (int mode = 0; mode <= 3; ++mode) {
    for (int margin : {kScrollLinesAbove, kScrollLinesBelow, kScrollCaretAtBottom}) {
      for (std::int32_t height : {100, 300, 700}) {
        for (bool fromBelow : {false, true}) cases.push_back({mode, margin, height, fromBelow});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ModesMarginsHeights, CaretScrolling, ::testing::ValuesIn(ScrollCases()),
                         [](const ::testing::TestParamInfo<TCaretScrollCase>& param) {
                           const TCaretScrollCase& c = param.param;
                           // GoogleTest needs unique names without spaces or punctuation, so all
                           // four fields go into the name, as in "Height300Up" at its end.
                           return "Mode" + std::to_string(c.mode) + "Margin" +
                                  std::to_string(c.margin) + "Height" +
                                  std::to_string(c.clientHeight) + (c.fromBelow ? "Up" : "Down");
                         });

TEST_F(Caret, AVisibleCaretDoesNotScrollInModeThree) {
  ShortPars(200);
  Show();
  // Paragraph 3 is near the top of the first page, so its caret is in view before the call and the
  // origin must stay at 0.
  PlaceCaret(3);
  ScrollToCaret(doc, kScrollDefault);
  EXPECT_EQ(ViewOf(doc).ViewOrigin.y, 0);
}

TEST_F(Caret, ASelectionIsCentredAsAWhole) {
  ShortPars(200);
  Show();
  // Paragraphs 100 to 104 are all on page 10, so no gap between pages falls inside the measured
  // span.
  doc.Selection.SetRange(100, 0, 104, 3);
  CenterSelectionInView(doc);
  const TBoxRect first = LineViewRect(*doc.Par(100).lines.front());
  const TBoxRect last = LineViewRect(*doc.Par(104).lines.front());
  const std::int32_t middle = (first.top + last.bottom) / 2 - ViewOf(doc).ViewOrigin.y;
  EXPECT_NEAR(middle, Window().height / 2, 20);
}

TEST_F(Caret, TheCentredSpotlightFollowsTheCaretInsteadOfScrolling) {
  ShortPars(200);
  Show();
  ViewOf(doc).SpotlightOn = true;
  ViewOptions().spotlight.centre = true;
  // Paragraph 120 is far below the starting view, so an origin still at 0 shows that ScrollToCaret
  // left the moving to someone else.
  PlaceCaret(120);
  ScrollToCaret(doc, kScrollOrdinary);
  EXPECT_EQ(ViewOf(doc).ViewOrigin.y, 0) << "no scrolling of its own";
  EXPECT_TRUE(doc.Flag(kFlagSpotlightRecentre));
  EXPECT_GT(ViewOf(doc).SpotlightInputTime, 0);
  // ScrollToCaret only sets the request flag and notes the input time. This call does the
  // scrolling and clears the flag, so a second call finds no request and returns false.
  EXPECT_TRUE(RecentreSpotlight(doc));
  const TBoxRect line = CaretLineRect();
  EXPECT_NEAR((line.top + line.bottom) / 2 - ViewOf(doc).ViewOrigin.y, Window().height / 2, 1);
  EXPECT_FALSE(doc.Flag(kFlagSpotlightRecentre));
  EXPECT_FALSE(RecentreSpotlight(doc)) << "once per request";
}

TEST_F(Caret, KeysMoveTheCaretAndExtendTheSelectionFromItsAnchor) {
  ShortPars(40);
  Show();
  int remembered = 0;
  TSelectionServices services;
  services.rememberEditPosition = [&](TDoc&) { ++remembered; };
  // Paragraph 6 is reported as hidden under heading 5 throughout the test.
  services.collapsedHeadingOf = [](TDoc&, std::int32_t paragraph) {
    return paragraph == 6 ? 5 : kNone;
  };
  SetSelectionServices(services);
  MoveCaretAndSelect(doc, MakePos(3, 1), kMoveCollapse, 39);
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(3, 1)), 0);
  // The collapsing move before made 3.1 the anchor. The extending moves that follow all measure
  // from it, whatever the caret did in between.
  MoveCaretAndSelect(doc, MakePos(4, 2), kMoveExtend, 40);
  EXPECT_EQ(ComparePos(doc.Selection.Range(0).start, MakePos(3, 1)), 0);
  EXPECT_EQ(ComparePos(doc.Selection.Range(0).end, MakePos(4, 2)), 0);
  // Extending to a paragraph's start ends the selection at the end of the
  // paragraph before; back to the anchor, the selection goes.
  MoveCaretAndSelect(doc, MakePos(5, 0), kMoveExtend, 40);
  EXPECT_EQ(ComparePos(doc.Selection.Range(0).end, MakePos(4, 4)), 0);
  MoveCaretAndSelect(doc, MakePos(3, 1), kMoveExtend, 37);
  EXPECT_FALSE(HasSelection(doc));
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(3, 1)), 0);
  // A hidden paragraph is passed over.
  MoveCaretAndSelect(doc, MakePos(6, 2), kMoveCollapse, 40);
  // The caret lands at the start of the next visible paragraph, and the requested offset 2 is
  // dropped.
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(7, 0)), 0);
  // One call for each of the five MoveCaretAndSelect moves above; the move below comes after the
  // count is checked.
  EXPECT_EQ(remembered, 5);
  MoveCaretToPosAtLineStart(doc, MakePos(9, 1), 0);
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(9, 1)), 0);
}

TEST_F(Caret, TheSelectionIsBroughtIntoView) {
  ShortPars(200);
  Show();
  doc.Selection.SetRange(150, 0, 150, 3);
  EXPECT_TRUE(SelectionOffScreen(doc));
  EXPECT_FALSE(SelectionFullyVisible(doc));
  // The caret is put far from the selection, on the first page, so the check below would notice if
  // scrolling dragged it along.
  doc.Caret = MakePos(2, 0);
  ScrollToSelection(doc);
  EXPECT_TRUE(SelectionFullyVisible(doc));
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(2, 0)), 0) << "the caret stays";
}

// Text in the fixed test face: raised and lowered text gets a smaller
// caret that keeps to the top or to the bottom of the plain text's.
class CaretFont : public painttest::PaintFixture {};

TEST_F(CaretFont, RaisedAndLoweredCaretsKeepToTheTopAndTheBottomOfThePlainOne) {
  TPar& par = OpenPar();
  Text(par, u"ab");
  AppendFormatted(par, u"cd", kCharVerticalPosition, 1, 0);
  AppendFormatted(par, u"ef", kCharVerticalPosition, 2, 0);
  End(par);
  Show();
  struct TShown {
    std::int32_t top, bottom;
  };
  // Returns copies of the numbers, because the next SetCaret changes the view they are read from.
  const auto caretAt = [&](std::int32_t offset) {
    SetCaret(doc, MakePos(0, offset), 0);
    const TDocView& view = ViewOf(doc);
    return TShown{view.CaretPoint.y, view.CaretPoint.y + view.CaretMetrics.height};
  };
  // Offsets 1, 3 and 5 each stand between the two letters of one run, so the format on both sides
  // is the same and the caret's font is not in doubt.
  const TShown plain = caretAt(1);
  const TShown raised = caretAt(3);
  const TShown lowered = caretAt(5);
  EXPECT_LT(raised.bottom - raised.top, plain.bottom - plain.top) << "the smaller font";
  EXPECT_NEAR(raised.top, plain.top, 1) << "the raised caret keeps to the text's top";
  EXPECT_NEAR(lowered.bottom, plain.bottom, 1) << "the lowered one keeps to the bottom";
  // Being smaller and held to the bottom, the lowered caret must begin below the plain one's top.
  EXPECT_GT(lowered.top, plain.top);
}

}  // namespace
}  // namespace qm::test
