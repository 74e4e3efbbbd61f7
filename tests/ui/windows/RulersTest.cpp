// The rulers of a document window, off screen: drags of the margins, the
// indent markers, the tab stops, the column gaps and a table's cell
// boundaries change the document in one undo step each; a drag past the
// window's edge scrolls it; the limits they keep; what a click on the tab
// area refuses; and which changes repaint the ruler.
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/AttrAccess.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "core/settings/ConfigMan.h"
#include "document/ContentStream.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/StateFlags.h"
#include "editing/CommandDispatcher.h"
#include "layout/CaretAndScroll.h"
#include "layout/LayoutUnits.h"
#include "layout/SelectionState.h"
#include "core/Units.h"
#include "layout/ViewGeometry.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "platform/gui/GuiPaintSupport.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/SplitPaneViews.h"
#include "ui/ShownDocument.h"
#include "ui/TableFixture.h"
#include "ui/commands/CommandManager.h"
#include "document/TableRows.h"
#include "ui/UiTestSupport.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/Rulers.h"

namespace qm {
namespace {

using testing::TScriptedUserInterfaceScope;

QPoint MarkerCentre(const TBoxRect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// The members are public because the case tables reach them through a plain RulersTest&. Each test
// is a class derived from this one, and protected members could not be used through a reference to
// the base.
class RulersTest : public testing::TWithTestServices, public ::testing::Test {
 public:
  RulersTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    TViewSwitches switches = GetConfigMan().ViewSwitches();
    switches.horizontalRuler = true;
    switches.verticalRuler = true;
    GetConfigMan().SetViewSwitches(switches);
    // The selector's kind is kept outside the window, so a test that cycles it would otherwise
    // hand its choice to the next one.
    SetRulerTabKind(kTabLeft);
  }
  // The document and its window go before the earlier factory is put back, as they were made under
  // the one installed here.
  ~RulersTest() override {
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  // Three paragraphs; `prepare` may change the document before it shows.
  // `build`, when given, fills an empty document instead.
  TDoc& Open(const std::function<void(TDoc&)>& prepare = {},
             const std::function<void(TDoc&)>& build = {}) {
    // The two ways differ in who makes the document: a builder gets an empty one and
    // InitNewDocument runs after it, otherwise the helper makes the three paragraphs.
    if (build) {
      InstallEditingWorkers();
      document_ = std::make_unique<TDoc>(true);
      build(*document_);
      document_->InitNewDocument();
    } else {
      document_ = uitest::NewDocumentOfParagraphs(
          {u"The first paragraph of the ruler test", u"The second one", u"The third one"});
    }
    // The changes are written before the window exists, so its first layout already has them, and
    // they leave no undo step: tests that prepare attributes still find UndoIndex at -1.
    if (prepare) prepare(*document_);
    // A second Open in the same test replaces document_ and form_, so a TDoc& or ruler reference
    // from the call before must not be used any more.
    form_ = uitest::ShowAsActiveDocument(*document_, context_, 900, 700);
    form_->Relayout();
    // Pending window events are handled first, so that the ruler refreshes at its final size.
    QApplication::processEvents();
    Ruler().Refresh();
    return *document_;
  }

  // A table of two rows of three cells, 2000 twips each, the caret in the
  // first cell.
  TDoc& OpenTable() {
    return Open({}, [](TDoc& doc) {
      std::vector<std::vector<uitest::TCellTexts>> rows(2);
      for (auto& row : rows) row = {{u"one"}, {u"two"}, {u"three"}};
      uitest::BuildTable(doc, rows, u"after", 2000);
    });
  }

  TRuler& Ruler() { return *form_->Ruler(); }
  TRuler& VerRuler() { return *form_->VerRuler(); }

  // A press at `from`, moves to `to` in two steps and a release there.
  static void Drag(TRuler& ruler, QPoint from, QPoint to) {
    // The move to the halfway point comes first, so the drag passes through a position between
    // start and end. The test of a stop dropped on another one relies on that.
    QTest::mousePress(&ruler, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&ruler, (from + to) / 2);
    QTest::mouseMove(&ruler, to);
    QTest::mouseRelease(&ruler, Qt::LeftButton, Qt::NoModifier, to);
  }

  // An attribute the paragraph does not carry reads as 0, so "no indent" and "indent of 0" look
  // the same to the tests.
  std::int32_t Attr(int attribute, std::int32_t paragraph = 0) {
    return GetAttrOr(document_->Par(paragraph).format, attribute, 0);
  }
  TTabTable Tabs(std::int32_t paragraph = 0) {
    // The paragraph holds only an index into the shared tables. An index of 0 means it has no
    // table, which is returned as an empty one.
    const std::int32_t index = Attr(kParTabTable, paragraph);
    return index > 0 ? SharedTabManager().Table(index) : TTabTable{};
  }
  // This is a live reference into the last section. A test that compares before and after has to
  // copy the value first.
  const TPageParams& Page() { return document_->Sections.back()->pageSetup; }
  // The result depends on the document's zoom at the time of the call, so a distance computed
  // before SetZoom is wrong after it.
  std::int32_t Px(std::int32_t twips) { return TwipsToPixelsX(*document_, twips); }

  std::unique_ptr<IWindowFactory> savedFactory_;
  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;
  TDocForm* form_ = nullptr;
};

TEST_F(RulersTest, EachDragChangesItsValueInOneStepThatUndoTakesBack) {
  struct TCase {
    const char* name;
    // Where the drag starts on the ruler and how far it moves (twips).
    std::function<QPoint(const TRulerLayout&)> from;
    std::int32_t moveTwips;
    // The value it changes.
    std::function<std::int32_t(RulersTest&)> value;
    // The sign follows the value, not the pointer: dragging the right margin by -567, to the left,
    // makes that margin 567 wider.
    std::int32_t change;
  };
  // The first-line indent counts from the left indent, so the line's real start is their sum.
  const auto firstLineStart = [](RulersTest& t) {
    return t.Attr(kParLeftIndent) + t.Attr(kParFirstIndent);
  };
  // The left marker's row packs two values into one number, left indent * 1000 + first-line
  // indent. The left indent must grow by 567 and the first-line indent fall by 567, giving 567000
  // - 567 = 566433. Had the first-line indent stayed, the result would be 567 too high, far
  // outside the tolerance of 30.
  const TCase cases[] = {
      {"left margin", [](const TRulerLayout& l) { return QPoint(l.textStart - 1, 10); }, 567,
       [](RulersTest& t) { return t.Page().leftMargin; }, 567},
      {"right margin", [](const TRulerLayout& l) { return QPoint(l.textEnd + 1, 10); }, -567,
       [](RulersTest& t) { return t.Page().rightMargin; }, 567},
      {"first-line marker", [](const TRulerLayout& l) { return MarkerCentre(l.markers[0]); }, 567,
       [](RulersTest& t) { return t.Attr(kParFirstIndent); }, 567},
      {"left marker keeps the first line",
       [](const TRulerLayout& l) { return MarkerCentre(l.markers[1]); }, 567,
       [](RulersTest& t) { return t.Attr(kParLeftIndent) * 1000 + t.Attr(kParFirstIndent); },
       567 * 1000 - 567},
      {"left box moves both", [](const TRulerLayout& l) { return MarkerCentre(l.markers[2]); }, 567,
       firstLineStart, 567},
      {"right marker", [](const TRulerLayout& l) { return MarkerCentre(l.markers[3]); }, -567,
       [](RulersTest& t) { return t.Attr(kParRightIndent); }, 567},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open();
    const TRulerLayout layout = Ruler().Layout();
    const std::int32_t before = c.value(*this);
    const QPoint from = c.from(layout);
    Drag(Ruler(), from, from + QPoint(Px(c.moveTwips), 0));
    // The tolerance covers the snapping and the whole pixels of the drag; at 100 % one pixel is
    // already 15 twips.
    EXPECT_NEAR(c.value(*this) - before, c.change, 30) << "snapped to the grid";
    // UndoIndex is the index of the latest step: -1 with none, 0 after the first. A drag that
    // recorded each mouse move would end higher.
    EXPECT_EQ(doc.UndoIndex, 0) << "one step";
    EXPECT_FALSE(Ruler().Dragging());
    doc.Undo();
    EXPECT_EQ(c.value(*this), before);
    // A click where the drag started is no change.
    Ruler().Refresh();
    // The start point is worked out from a fresh layout, since the undo has moved the element
    // back. A press and release without a move must leave neither a new value nor a step.
    QTest::mouseClick(&Ruler(), Qt::LeftButton, Qt::NoModifier, c.from(Ruler().Layout()));
    EXPECT_EQ(c.value(*this), before);
    EXPECT_EQ(doc.UndoIndex, -1);
  }
}

TEST_F(RulersTest, TabStopsAreAddedMovedAndDraggedOff) {
  TDoc& doc = Open();
  TRulerLayout layout = Ruler().Layout();
  // A click adds a stop of the selector's kind; a click on the box cycles it.
  QTest::mouseClick(&Ruler(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1) + QPoint(4, 4));
  // The fixture starts with the left kind, so one click on the box leads to the centred one, and
  // the stop added next must carry it.
  EXPECT_EQ(RulerTabKind(), kTabCentre);
  QTest::mouseClick(&Ruler(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(layout.origin + Px(1440), 10));
  ASSERT_EQ(Tabs().size(), 1u);
  EXPECT_NEAR(TabPosition(Tabs()[0]), 1440, 30);
  EXPECT_EQ(TabAlignmentOf(Tabs()[0]), kTabCentre);
  // The snapped position is kept, because the later checks compare with where the stop really
  // landed and not with the 1440 that was aimed at.
  const std::int32_t first = TabPosition(Tabs()[0]);
  QTest::mouseClick(&Ruler(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(layout.origin + Px(2880), 10));
  ASSERT_EQ(Tabs().size(), 2u);
  const std::int32_t second = TabPosition(Tabs()[1]);

  // Moved by a drag: one step, its kind kept.
  layout = Ruler().Layout();
  // The two clicks that added stops have left steps of their own, so the drag is counted from here
  // and not from -1.
  const std::int32_t steps = doc.UndoIndex;
  Drag(Ruler(), MarkerCentre(layout.tabRects[0]), MarkerCentre(layout.tabRects[0]) + QPoint(Px(567), 0));
  ASSERT_EQ(Tabs().size(), 2u);
  EXPECT_NEAR(TabPosition(Tabs()[0]) - first, 567, 30);
  EXPECT_EQ(TabAlignmentOf(Tabs()[0]), kTabCentre);
  EXPECT_EQ(doc.UndoIndex, steps + 1);
  doc.Undo();
  EXPECT_EQ(TabPosition(Tabs()[0]), first);

  // Dropped on the other stop it stays where it last could go.
  layout = Ruler().Layout();
  // With stops near 1440 and 2880 the drag's first move asks for about 2160, which is free, and
  // its second for the taken place. The stop must not merge with the other one or push it away.
  Drag(Ruler(), MarkerCentre(layout.tabRects[0]),
       QPoint(layout.origin + Px(second), MarkerCentre(layout.tabRects[0]).y()));
  ASSERT_EQ(Tabs().size(), 2u);
  EXPECT_NE(TabPosition(Tabs()[0]), TabPosition(Tabs()[1]));
  EXPECT_EQ(TabPosition(Tabs()[1]), second);

  // Dragged off the ruler it goes.
  layout = Ruler().Layout();
  // The 80 pixels go straight down, so it is leaving the ruler sideways to its length, not a new
  // position, that removes the stop.
  Drag(Ruler(), MarkerCentre(layout.tabRects[1]), MarkerCentre(layout.tabRects[1]) + QPoint(0, 80));
  ASSERT_EQ(Tabs().size(), 1u);
  doc.Undo();
  EXPECT_EQ(Tabs().size(), 2u);
}

TEST_F(RulersTest, MarginsKeepTheLeastTextWidth) {
  Open();
  const TRulerLayout layout = Ruler().Layout();
  const QPoint from(layout.textStart - 1, 10);
  Drag(Ruler(), from, QPoint(layout.zoneEnd + 50, 10));
  // The pointer goes far past the limit, so the margin ends exactly on it. On a page 12000 wide
  // with a right margin of 1000 that is 11000 - kMinTextExtent, hence an exact comparison without
  // room for snapping.
  EXPECT_EQ(Page().leftMargin, Page().pageWidth - Page().rightMargin - kMinTextExtent);
  const TRulerLayout vertical = VerRuler().Layout();
  // The vertical ruler's layout uses the same fields, measured downwards: textStart becomes the y
  // coordinate, and x merely has to lie within the ruler's width.
  const QPoint top(10, vertical.textStart - 1);
  Drag(VerRuler(), top, QPoint(10, vertical.zoneEnd + 50));
  EXPECT_EQ(Page().topMargin, Page().pageHeight - Page().bottomMargin - kMinTextExtent);
}

TEST_F(RulersTest, WhileAHeaderIsEditedTheVerticalRulerMovesItsDistance) {
  TDoc& doc = Open();
  ToggleHeaderFooter(doc, nullptr, 0, nullptr);
  ASSERT_NE(doc.EditedHeaderFooter, nullptr);
  // The ruler learns of the header from the caret update; the state checked next would otherwise
  // still be that of the body text.
  form_->UpdateCaret();
  ASSERT_EQ(VerRuler().State().headerFooter, 1);
  const TPageParams before = Page();
  TRulerLayout layout = VerRuler().Layout();
  // The spot is the one that moves the top margin in body text. While the header is edited, the
  // same grip changes headerDistance, and the top margin must stay as it was.
  QPoint from(10, layout.textStart - 1);
  Drag(VerRuler(), from, from + QPoint(0, Px(567)));
  EXPECT_NEAR(Page().headerDistance - before.headerDistance, 567, 60) << "snapped to the grid";
  EXPECT_EQ(Page().topMargin, before.topMargin);
  // Never below 40 % of the page.
  VerRuler().Refresh();
  layout = VerRuler().Layout();
  from = QPoint(10, layout.textStart - 1);
  Drag(VerRuler(), from, QPoint(10, layout.zoneEnd + 40));
  // Whole-number arithmetic, multiplied first: a page 15840 twips high gives 15840 * 40 / 100 =
  // 6336.
  EXPECT_EQ(Page().headerDistance, Page().pageHeight * 40 / 100);
}

TEST_F(RulersTest, ColumnEdgesAndTheGapResizeTheColumnsBesideIt) {
  const auto twoColumns = [](TDoc& doc) {
    TSectFormat& format = doc.Sections.back()->format;
    format.columnCount = 2;
    format.equalColumns = 0;
    const TPageParams& page = doc.Sections.back()->pageSetup;
    format.columns[0] = {0, 4000, 720, 0, 0};
    // The second column takes what the first one and its gap leave, 4000 + 720 = 4720. With 9000
    // twips between the margins it is 4280 wide, so the two fill the text width exactly.
    format.columns[1] = {0, page.pageWidth - page.leftMargin - page.rightMargin - 4720, 0, 0, 0};
  };
  struct TCase {
    const char* name;
    int edge;  // 0 left edge, 1 handle, 2 right edge
    // The next column's change follows from these two, as the total is fixed: for the handle -567
    // + 0 is taken from the left, so the next column gains 567.
    std::int32_t widthChange, gapChange;
  };
  const TCase cases[] = {
      {"left edge: the column narrows, the gap widens", 0, -567, 567},
      {"handle: the gap moves, the next column widens", 1, -567, 0},
      {"right edge: the gap narrows, the next column widens", 2, 0, -567},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open(twoColumns);
    const TSectFormat before = doc.Sections.back()->format;
    const TRulerLayout layout = Ruler().Layout();
    ASSERT_EQ(layout.gaps.size(), 1u);
    const auto& gap = layout.gaps[0];
    // The three grips lie close together: one pixel outside the gap on either side is a column
    // edge, and the middle of the gap is the handle.
    const QPoint from = c.edge == 0   ? QPoint(gap.left - 1, 10)
                        : c.edge == 1 ? QPoint((gap.left + gap.right) / 2, 10)
                                      : QPoint(gap.right + 1, 10);
    Drag(Ruler(), from, from + QPoint(Px(-567), 0));
    const TSectFormat& after = doc.Sections.back()->format;
    EXPECT_NEAR(after.columns[0].width - before.columns[0].width, c.widthChange, 40);
    EXPECT_NEAR(after.columns[0].spaceAfter - before.columns[0].spaceAfter, c.gapChange, 40);
    EXPECT_NEAR(after.columns[0].width + after.columns[0].spaceAfter + after.columns[1].width,
                before.columns[0].width + before.columns[0].spaceAfter + before.columns[1].width,
                2)
        << "the pair keeps its width";
    doc.Undo();
    EXPECT_EQ(doc.Sections.back()->format.columns[0].width, before.columns[0].width);
  }
}

TEST_F(RulersTest, ACellBoundaryDragMovesThatColumnEdgeInOneStep) {
  TDoc& doc = OpenTable();
  TRulerLayout layout = Ruler().Layout();
  ASSERT_EQ(layout.cells.size(), 4u) << "the row's left edge and the three right edges";
  // With the caret in a cell the ruler's zero point is that cell, so the row's left edge must fall
  // on the origin, give or take the width of a margin grip.
  EXPECT_NEAR(layout.cells[0].right, layout.origin, kRulerMarginEdge) << "indents count from the cell";
  EXPECT_NEAR(layout.columnWidth, 2000, 300) << "the cell's text width";
  // The edges come row after row, three for each, so in the flat list index 0 and index 3 are the
  // first cells of the two rows.
  const auto edges = [&doc] {
    std::vector<std::int32_t> result;
    for (const auto& row : doc.TableRows)
      for (const TCellFormat& cell : row->format.Cells()) result.push_back(cell.rightEdge);
    return result;
  };
  const std::vector<std::int32_t> before = edges();
  const auto& boundary = layout.cells[1];
  const QPoint from((boundary.left + boundary.right) / 2, 10);
  // Checked before the drag, so that a press that misses the boundary fails here and not as a drag
  // that moved nothing.
  ASSERT_EQ(RulerHitTest(layout, Ruler().State(), from).code, kRulerHitCellBoundary);
  Drag(Ruler(), from, from + QPoint(Px(567), 0));
  const std::vector<std::int32_t> after = edges();
  ASSERT_EQ(after.size(), 6u);
  // Both rows must follow, though the caret stands in the first. The right edge of the second cell
  // keeps its place, so what the first column gains the second one loses.
  for (std::size_t row : {0u, 3u}) {
    SCOPED_TRACE(row);
    EXPECT_NEAR(after[row] - before[row], 567, 40) << "the first column widened";
    EXPECT_EQ(after[row + 1], before[row + 1]) << "the second gave the width";
  }
  EXPECT_EQ(doc.UndoIndex, 0) << "one step";
  EXPECT_FALSE(Ruler().Dragging());
  doc.Undo();
  EXPECT_EQ(edges(), before);

  // A double click on a boundary asks for the table's properties.
  std::vector<std::int32_t> commands;
  GetCommandManager().SetHandler(TCommandRange::kObjects,
                                 [&commands](std::int32_t command) { commands.push_back(command); });
  Ruler().Refresh();
  layout = Ruler().Layout();
  // A double click also brings ordinary presses and releases, which start and end a drag on the
  // boundary; the edges compared below show that these change nothing.
  QTest::mouseDClick(&Ruler(), Qt::LeftButton, Qt::NoModifier,
                     QPoint((layout.cells[2].left + layout.cells[2].right) / 2, 10));
  EXPECT_EQ(commands, std::vector<std::int32_t>{16000});
  EXPECT_EQ(edges(), before) << "the click itself moved nothing";
}

TEST_F(RulersTest, ADragPastTheWindowsEdgeScrollsAndTheDraggedStopFollows) {
  TDoc& doc = Open();
  // The threefold zoom makes the page wider than the window, so that there is something to scroll
  // to on the right.
  SetZoom(doc, 300);
  form_->Relayout();
  form_->RefreshRulers();
  QApplication::processEvents();
  TRulerLayout layout = Ruler().Layout();
  // A tab stop dragged to the ruler's right end, held there.
  QTest::mouseClick(&Ruler(), Qt::LeftButton, Qt::NoModifier, QPoint(layout.origin + Px(720), 10));
  ASSERT_EQ(Tabs().size(), 1u);
  layout = Ruler().Layout();
  const QPoint from = MarkerCentre(layout.tabRects[0]);
  const QPoint edge(Ruler().width() - 2, from.y());
  const std::int32_t originBefore = ViewOf(doc).ViewOrigin.x;
  const std::int32_t topBefore = ViewOf(doc).ViewOrigin.y;
  QTest::mousePress(&Ruler(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(&Ruler(), edge);
  EXPECT_TRUE(form_->Mouse().AutoScrollArmed());
  // The ticks are called by hand, so the test neither waits for a timer nor depends on its speed.
  for (int tick = 0; tick < 10; ++tick) form_->Mouse().AutoScrollTick();
  EXPECT_GT(ViewOf(doc).ViewOrigin.x, originBefore) << "the view scrolled right";
  EXPECT_EQ(ViewOf(doc).ViewOrigin.y, topBefore) << "not up or down: the ruler lies above the text";
  // The stop goes where the pointer stands in the scrolled view.
  const std::int32_t underPointer = PixelsToTwipsX(doc, edge.x() - Ruler().Layout().origin);
  QTest::mouseRelease(&Ruler(), Qt::LeftButton, Qt::NoModifier, edge);
  EXPECT_FALSE(form_->Mouse().AutoScrollArmed()) << "the drag's end stops it";
  ASSERT_EQ(Tabs().size(), 1u);
  EXPECT_NEAR(TabPosition(Tabs()[0]), underPointer, 150) << "snapped to the grid";
  // Here the origin from before the scroll is meant: the stop must lie farther right than the same
  // pointer position could have reached in the first view.
  EXPECT_GT(Px(TabPosition(Tabs()[0])), edge.x() - layout.origin) << "beyond the first view";
}

TEST_F(RulersTest, AFullTableAndAReadOnlyDocumentRefuseANewStopWithTheirMessages) {
  struct TCase {
    const char* name;
    int stops;
    bool readOnly;
    // An empty text means that the message is not compared; that exactly one was shown is checked
    // in both cases.
    std::string message;
  };
  const TCase cases[] = {
      {"fifty stops", kMaxTabStops, false, "Too many tab stops."},
      {"read-only", 0, true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case and before the document opens, so the list of messages starts empty
    // and holds what this case caused.
    TScriptedUserInterfaceScope ui;
    TDoc& doc = Open([&](TDoc& built) {
      TTabTable table;
      // The stops lie 100 twips apart from 100 on, so fifty of them end at 5000. The click at 9000
      // falls on free ruler and asks for a new stop instead of grabbing an old one.
      for (int i = 0; i < c.stops; ++i) TabListAddStop(table, 100 + i * 100, kTabLeft, 0);
      SetAttr(built.Par(0).format, kParTabTable, SharedTabManager().Share(table));
    });
    doc.SetFlag(kFlagOpenedReadOnly, c.readOnly);
    Ruler().Invalidate();
    Ruler().Refresh();
    const TRulerLayout layout = Ruler().Layout();
    QTest::mouseClick(&Ruler(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(layout.origin + Px(9000), 10));
    EXPECT_EQ(Tabs().size(), static_cast<std::size_t>(c.stops));
    ASSERT_EQ(ui->asked.size(), 1u);
    if (!c.message.empty()) {
      EXPECT_EQ(ui->asked[0].text, c.message);
    }
    EXPECT_EQ(doc.UndoIndex, -1);
  }
}

TEST_F(RulersTest, OnlyWhatTheRulerShowsRepaintsIt) {
  TDoc& doc = Open([](TDoc& built) { SetAttr(built.Par(1).format, kParLeftIndent, 720); });
  // The position is laid out before the caret is set there, and UpdateCaret then passes the new
  // place on to the ruler, as a real caret movement would.
  const auto caretTo = [&](std::int32_t paragraph, std::int32_t offset) {
    TDocPos position = MakePos(paragraph, offset);
    LayOutToPos(doc, position, false);
    SetCaret(doc, position, kCaretCollapseSelection);
    form_->UpdateCaret();
  };
  caretTo(0, 0);
  // The count is taken after the first placement, so repaints from opening the window do not
  // matter and the numbers below are exact differences.
  const int start = Ruler().RepaintCount();
  caretTo(0, 5);
  caretTo(0, 12);
  EXPECT_EQ(Ruler().RepaintCount(), start) << "the caret moved within its paragraph";
  caretTo(1, 2);
  EXPECT_EQ(Ruler().RepaintCount(), start + 1) << "another left indent";
  SetZoom(doc, 150);
  form_->RefreshRulers();
  EXPECT_EQ(Ruler().RepaintCount(), start + 2) << "the zoom";
}

TEST_F(RulersTest, HintsNameTheElementAndTheMixedValues) {
  TDoc& doc = Open([](TDoc& built) {
    // The three paragraphs get 360, 720 and 1080 twips, so the selection has no common left indent
    // and the hint must say so.
    for (std::int32_t p = 0; p < 3; ++p) SetAttr(built.Par(p).format, kParLeftIndent, 360 * (p + 1));
  });
  SelectRange(doc, {MakePos(0, 0), MakePos(2, 3)}, 0);
  form_->UpdateCaret();
  const TRulerLayout layout = Ruler().Layout();
  EXPECT_EQ(layout.left, 360) << "the first selected paragraph's";
  TRulerHitResult hit = RulerHitTest(layout, Ruler().State(), MarkerCentre(layout.markers[1]));
  ASSERT_EQ(hit.code, kRulerHitLeftIndent);
  // The measure is formatted by the program's own function, so the expectation holds in whatever
  // unit is set.
  EXPECT_EQ(RulerHint(layout, Ruler().State(), hit, false, 0),
            "Left indent (" + FormatMeasure(360) +
                ") (selected paragraphs have not the same value of left indent each)");
  hit = RulerHitTest(layout, Ruler().State(), QPoint(5, 5));
  EXPECT_EQ(RulerHint(layout, Ruler().State(), hit, false, 0), "Tab selector switch");
}

TEST_F(RulersTest, ASplitWindowsRulerStandsOverTheLivePane) {
  TDoc& doc = Open();
  ToggleSplitMode(doc, 0);
  form_->Relayout();
  // A function and not a stored number, because the ruler moves when the other pane becomes the
  // live one.
  const auto rulerTop = [&] { return Ruler().geometry().top(); };
  EXPECT_EQ(rulerTop(), form_->Panes().active.top);
  ActivateOtherPane(doc, false);
  form_->Relayout();
  EXPECT_EQ(rulerTop(), form_->Panes().active.top) << "the ruler followed the live pane";
  EXPECT_GT(rulerTop(), 0) << "the second pane lies below the first";
  EXPECT_EQ(Ruler().State().viewRect, ViewRect(doc)) << "it shows the live pane's view";
}

// The pictures of both rulers in the cases that differ in what they draw;
// QUILMERE_UPDATE_GOLDENS=1 writes them anew.
class RulerPicturesTest : public RulersTest {};

TEST_F(RulerPicturesTest, RulersMatchTheirGoldenPictures) {
  const auto allTabKinds = [](TDoc& doc) {
    TTabTable table;
    // The kind also sets the place, 1440 + kind * 1000, so the stops stand 1000 twips apart and
    // their glyphs do not overlap. The negative first-line indent below puts that marker at 720 -
    // 360 = 360, apart from the left one.
    for (int kind = kTabLeft; kind <= kTabBar; ++kind)
      TabListAddStop(table, 1440 + kind * 1000, kind, 0);
    SetAttr(doc.Par(0).format, kParTabTable, SharedTabManager().Share(table));
    SetAttr(doc.Par(0).format, kParLeftIndent, 720);
    SetAttr(doc.Par(0).format, kParFirstIndent, -360);
    SetAttr(doc.Par(0).format, kParRightIndent, 1080);
  };
  struct TCase {
    const char* name;
    int unit;
    std::function<void(TDoc&)> prepare;
    // Runs once the window is shown, for what needs a view, such as a selection or a split;
    // prepare runs before that.
    std::function<void(TDoc&)> act;
  };
  const TCase cases[] = {
      {"centimetres", kUnitCm, {}, {}},
      {"inches-all-tab-kinds", kUnitInch, allTabKinds, {}},
      {"mixed-indents", kUnitCm,
       [](TDoc& doc) {
         for (std::int32_t p = 0; p < 3; ++p) SetAttr(doc.Par(p).format, kParLeftIndent, 500 * p);
       },
       [](TDoc& doc) { SelectRange(doc, {MakePos(0, 0), MakePos(2, 3)}, 0); }},
      {"split-window", kUnitCm, allTabKinds,
       [](TDoc& doc) { ToggleSplitMode(doc, 0); }},
      {"table", kUnitCm, {}, {}},
  };
  // The scale becomes part of the picture's name, as in "rulers-table-x2", so screens of different
  // density have pictures of their own.
  const int scale = static_cast<int>(qApp->devicePixelRatio());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the document opens, so the ruler's first layout already uses the unit.
    GetConfigMan().Options().general.measurementUnit = c.unit;
    TDoc& doc = std::string(c.name) == "table" ? OpenTable() : Open(c.prepare);
    if (c.act) c.act(doc);
    form_->Relayout();
    form_->UpdateCaret();
    QApplication::processEvents();
    const QString name = QString("rulers-%1-x%2").arg(c.name).arg(scale);
    if (SplitOf(doc).state.on) {
      // The whole window: the rulers stand over the live pane only.
      form_->RenderInactivePaneNow();
      const QImage window = form_->grab().toImage();
      uitest::SaveForLooking(QPixmap::fromImage(window), name);
      EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), window,
                                             name.toUtf8().constData()));
      continue;
    }
    const QImage horizontal = Ruler().grab().toImage();
    const QImage vertical = VerRuler().grab(QRect(0, 0, VerRuler().width(), 300)).toImage();
    QImage picture(horizontal.width(), horizontal.height() + vertical.height(),
                   QImage::Format_ARGB32);
    // The image is sized in device pixels, but the painter then works in logical ones. At a ratio
    // of 2 a ruler 24 high puts the second picture at device row 48, just below the first. It must
    // be set before the painter starts.
    picture.setDevicePixelRatio(horizontal.devicePixelRatio());
    // A new QImage holds undefined pixels, and the narrow vertical ruler leaves most of the lower
    // part uncovered; without the fill the comparison would not be repeatable.
    picture.fill(Qt::white);
    {
      // The inner block ends the painter before the picture is saved and compared.
      QPainter painter(&picture);
      painter.drawImage(QPoint(0, 0), horizontal);
      painter.drawImage(QPoint(0, Ruler().height()), vertical);
    }
    uitest::SaveForLooking(QPixmap::fromImage(picture), name);
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           name.toUtf8().constData()));
  }
}

}  // namespace
}  // namespace qm
