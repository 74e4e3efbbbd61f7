// The tool band: where its layout puts the bars (scrolling, bringing a bar
// into view, the Help bar at the right end), the category captions with
// their counts, the hover timing of a bar's drop-down, where an extension
// and its caption go on the screen, and a real band that drops a bar's
// extension down and folds it up.
#include "ui/toolbars/ToolBand.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/RuleWorld.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {
namespace {

std::uint32_t BandBits(std::initializer_list<int> bars) {
  std::uint32_t mask = 0;
  for (int bar : bars) mask |= 1u << bar;
  return mask;
}

// The shown bars as "index@position+extent" in index order.
std::string Placed(const TBandLayout& plan) {
  std::string out;
  for (int i = 0; i < kBandBarCount; ++i) {
    const TBandSlot& slot = plan.slots[static_cast<std::size_t>(i)];
    if (!slot.shown) continue;
    if (!out.empty()) out += " ";
    out += std::to_string(i) + "@" + std::to_string(slot.position) + "+" + std::to_string(slot.extent);
  }
  return out;
}

TEST(ToolBandLayout, PlacesScrollsAndBringsBarsIntoView) {
  struct TCase {
    const char* name;
    std::uint32_t visible;
    int extent;  // of every bar but the Help bar (60)
    int available;
    int firstShown;
    int bringIntoView;
    bool side;
    bool overflow;
    int first;
    bool back, forward;
    std::string placed;
  };
  const std::vector<TCase> cases = {
      // Neighbours overlap by a pixel.
      {"fit", BandBits({0, 1, 2}), 100, 500, 0, -1, false, false, 0, false, false,
       "0@0+100 1@99+100 2@198+100"},
      {"single bar wider than the band does not scroll", BandBits({4}), 800, 500, 0, -1, false,
       false, 0, false, false, "4@0+500"},
      // The scroll buttons take 24 on each side; what does not fit hides.
      {"overflow", BandBits({0, 1, 2, 3}), 200, 500, 0, -1, false, true, 0, false, true,
       "0@24+200 1@223+200"},
      {"bring a later bar into view", BandBits({0, 1, 2, 3}), 200, 500, 0, 3, false, true, 2, true,
       false, "2@24+200 3@223+200"},
      {"bring an earlier bar into view", BandBits({0, 1, 2, 3}), 200, 500, 3, 0, false, true, 0,
       false, true, "0@24+200 1@223+200"},
      // Scrolled to the end, earlier bars come back while they fit.
      {"scrolled past the end comes back", BandBits({0, 1, 2, 3}), 200, 500, 3, -1, false, true, 2,
       true, false, "2@24+200 3@223+200"},
      {"a hidden first bar moves to a visible one", BandBits({0, 2, 3, 5}), 200, 500, 4, -1, false,
       true, 3, true, false, "3@24+200 5@223+200"},
      // At the top the Help bar fills the band; at the side it does not.
      {"help bar at the right end", BandBits({0, 30}), 100, 500, 0, -1, false, false, 0, false,
       false, "0@0+100 30@99+401"},
      {"help bar at the side", BandBits({0, 30}), 100, 500, 0, -1, true, false, 0, false, false,
       "0@0+100 30@99+60"},
      {"side overflow buttons take a pixel more", BandBits({0, 1, 2}), 200, 400, 0, -1, true, true,
       0, false, true, "0@25+200"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBandLayoutInput in;
    in.extents.fill(c.extent);
    in.extents[kHelpBar] = 60;
    in.visible = c.visible;
    in.available = c.available;
    in.firstShown = c.firstShown;
    in.bringIntoView = c.bringIntoView;
    in.side = c.side;
    const TBandLayout plan = PlanBandLayout(in);
    EXPECT_EQ(plan.overflow, c.overflow);
    EXPECT_EQ(plan.firstShown, c.first);
    EXPECT_EQ(plan.backEnabled, c.back);
    EXPECT_EQ(plan.forwardEnabled, c.forward);
    EXPECT_EQ(Placed(plan), c.placed);
  }
  // The Help bar's buttons move by its growth; the last placed bar is known.
  TBandLayoutInput help;
  help.extents.fill(100);
  help.extents[kHelpBar] = 60;
  help.visible = BandBits({0, 30});
  help.available = 500;
  const TBandLayout plan = PlanBandLayout(help);
  EXPECT_EQ(plan.helpShift, 341);
  EXPECT_EQ(plan.lastShown, kHelpBar);
}

class ToolBandTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  ToolBandTest() {
    InitHotKeyManager();
    InitCommandBars(96);
  }
  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(ToolBandTest, CaptionsCountFromTwoAndTheNoteBarAlwaysCounts) {
  struct TCase {
    int bar;
    TCategoryCounts counts;
    std::string caption;
  };
  TCategoryCounts one;
  one.pictures = one.hyperlinks = one.footnotes = 1;
  TCategoryCounts many;
  many.pictures = 3;
  many.hyperlinks = 2;
  many.horizontalLines = 4;
  many.footnotes = 5;
  many.endnotes = 6;
  many.dropCaps = 2;
  many.outlineList = true;
  const std::vector<TCase> cases = {
      {20, one, "Picture"},
      {11, one, "Hyperlink"},
      {22, one, "Footnote"},
      {24, TCategoryCounts{}, "Footnotes (0) &\rEndnotes (0)"},
      {16, TCategoryCounts{}, "Bulleted List"},
      {20, many, "Pictures (3)"},
      {11, many, "Hyperlinks (2)"},
      {21, many, "Horizontal\rLines (4)"},
      {22, many, "Footnotes (5)"},
      {23, many, "Endnotes (6)"},
      {24, many, "Footnotes (5) &\rEndnotes (6)"},
      {28, many, "Drop Caps (2)"},
      {16, many, "Bulleted\rOutline List"},
      {17, many, "Numbered\rOutline List"},
      {3, many, "Paragraph"},
  };
  for (const TCase& c : cases) EXPECT_EQ(CategoryCaption(c.bar, c.counts), c.caption) << c.bar;
}

// The counts come from the command target: notes of the whole document,
// the list at the caret.
TEST(ToolBandCaptions, CountTheTargetsObjects) {
  test::TRuleWorld world;
  EXPECT_EQ(CategoryCaption(22, CategoryCountsOfTarget()), "Footnote");
  world.NoteDoc();
  world.NoteDoc();
  world.NoteDoc(true);
  const TCategoryCounts notes = CategoryCountsOfTarget();
  EXPECT_EQ(CategoryCaption(22, notes), "Footnotes (2)");
  EXPECT_EQ(CategoryCaption(23, notes), "Endnote");
  EXPECT_EQ(CategoryCaption(24, notes), "Footnotes (2) &\rEndnotes (1)");

  test::TRuleWorld lists;
  lists.Plain();
  TAutoList& list = lists.List(0, 2, true);
  EXPECT_EQ(CategoryCaption(16, CategoryCountsOfTarget()), "Bulleted\rOutline List");
  list.flags |= kListSingleLevel;
  EXPECT_EQ(CategoryCaption(16, CategoryCountsOfTarget()), "Bulleted List");
}

TEST(ToolBandHover, DropsAfterRestingAndFoldsUpAfterLeaving) {
  std::uint32_t hover = 0, leave = 0;
  THoverFacts over;
  over.withBar = over.insideShrunk = true;
  const THoverFacts away;
  EXPECT_EQ(HoverStep(hover, leave, false, over, 1000), THoverAction::kNothing);
  EXPECT_EQ(HoverStep(hover, leave, false, over, 1500), THoverAction::kNothing);
  // A captured mouse or a busy document hold the drop-down back.
  THoverFacts busy = over;
  busy.documentBusy = true;
  EXPECT_EQ(HoverStep(hover, leave, false, busy, 1501), THoverAction::kNothing);
  EXPECT_EQ(HoverStep(hover, leave, false, over, 1501), THoverAction::kDropDown);

  // Dropped: leaving starts the fold-up, coming back cancels it.
  EXPECT_EQ(HoverStep(hover, leave, true, away, 2000), THoverAction::kNothing);
  EXPECT_EQ(HoverStep(hover, leave, true, away, 2200), THoverAction::kNothing);
  EXPECT_EQ(HoverStep(hover, leave, true, over, 2210), THoverAction::kNothing);
  EXPECT_EQ(leave, 0u);
  EXPECT_EQ(HoverStep(hover, leave, true, away, 2300), THoverAction::kNothing);
  THoverFacts captured = away;
  captured.captured = true;
  EXPECT_EQ(HoverStep(hover, leave, true, captured, 2600), THoverAction::kNothing);
  EXPECT_EQ(HoverStep(hover, leave, true, away, 2501), THoverAction::kClose);

  // Another owner's menu closes at once; an inactive program too.
  leave = 0;
  THoverFacts foreign = away;
  foreign.foreignPopup = true;
  EXPECT_EQ(HoverStep(hover, leave, true, foreign, 3000), THoverAction::kClose);
  THoverFacts inactive = over;
  inactive.inactive = true;
  EXPECT_EQ(HoverStep(hover, leave, true, inactive, 3000), THoverAction::kClose);
  // Resting on the bar's margin only does not start the wait.
  hover = 0;
  THoverFacts edge = over;
  edge.insideShrunk = false;
  EXPECT_EQ(HoverStep(hover, leave, false, edge, 4000), THoverAction::kNothing);
  EXPECT_EQ(hover, 0u);
}

TEST(ToolBandPlaces, ExtensionAndCaptionStayOnTheMonitor) {
  const QRect monitor(0, 0, 1000, 800);
  EXPECT_EQ(ExtensionFormRect(TBarPlacement::kTop, QRect(10, 0, 100, 30), QSize(100, 64), monitor,
                              false),
            QRect(10, 30, 100, 64));
  EXPECT_EQ(ExtensionFormRect(TBarPlacement::kLeft, QRect(0, 100, 40, 200), QSize(120, 300),
                              monitor, false),
            QRect(39, 100, 120, 300));
  // Low at the side: lifted to leave room below (more with names).
  EXPECT_EQ(ExtensionFormRect(TBarPlacement::kLeft, QRect(0, 600, 40, 100), QSize(120, 300),
                              monitor, false).top(),
            470);
  EXPECT_EQ(ExtensionFormRect(TBarPlacement::kRight, QRect(960, 600, 40, 100), QSize(120, 300),
                              monitor, true),
            QRect(841, 440, 120, 300));

  const QRect form(100, 500, 200, 40);
  EXPECT_EQ(CaptionRect(form, QSize(150, 20), monitor, 4), QRect(100, 540, 200, 28));
  EXPECT_EQ(CaptionRect(QRect(900, 500, 50, 40), QSize(150, 20), monitor, 4),
            QRect(842, 540, 158, 28));
  // Wider than the monitor: it ends at the right edge and is cut at the left.
  EXPECT_EQ(CaptionRect(form, QSize(1200, 20), monitor, 4), QRect(0, 540, 1000, 28));
}

TEST_F(ToolBandTest, RealBandShowsTheHelpBarAtTheEndAndDropsAnExtension) {
  QWidget host;
  host.resize(1600, 200);
  TCommandBarBand band(&host);
  band.resize(1600, band.TopHeight());
  host.show();
  band.BuildBars(BandBits({0, 2, 30}));
  ASSERT_TRUE(band.Bar(30).isVisible());
  EXPECT_EQ(band.Bar(30).geometry().right(), band.width() - 1);
  EXPECT_FALSE(band.Bar(5).isVisible());
  EXPECT_EQ(band.VisibleBars().size(), 3u);

  // The Font bar at a narrow width keeps the rest in its extension.
  ActiveToolbarSettings().userWidths[2] = 60;
  band.BuildBars(BandBits({0, 2, 30}));
  TCommandBar& font = band.Bar(2);
  ASSERT_NE(font.ExtensionBar(), nullptr);
  ASSERT_FALSE(font.ExtensionBar()->Items().empty());
  band.DropDown(font);
  TExtCommandBarForm* form = band.ExtensionForm(font);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(font.droppedDown);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->geometry().left(), font.mapToGlobal(QPoint(0, 0)).x());
  EXPECT_FALSE(band.CommandBarsIdle());
  band.CloseAllBarDropDowns();
  EXPECT_FALSE(font.droppedDown);
  EXPECT_FALSE(form->isVisible());

  // Narrow: the bars scroll.
  band.resize(200, band.height());
  band.LayoutCommandBars(false);
  EXPECT_TRUE(band.Overflow());
  band.ScrollClick(true);
  EXPECT_EQ(band.FirstShown(), 2);
}

}  // namespace
}  // namespace qm
