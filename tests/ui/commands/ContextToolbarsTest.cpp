// The context bars of the band by the state of the command target, read from
// a small document and the scripted context, and the whole band mask from the
// active toolbar set.
#include "ui/commands/ContextToolbars.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "document/Fields.h"
#include "support/FreshProgramState.h"
#include "ui/RuleWorld.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/windows/FileCommands.h"

namespace qm::test {
namespace {

// Compares which toolbars the band shows, as masks with one bit for each bar number, with what the
// state of the command target calls for. Small documents built with TRuleWorld are turned into
// facts by TargetBarFacts, and ContextBarsOf makes the context bars from them. ToolbarMask then
// adds the standing bars of the active set and takes off what the user turned off. The later tests
// install a repaint callback and the program's own command context. Toolbar set, installed band
// and command context outlast a single call, so tests that change them in passing put them back.
std::uint32_t Bars(std::initializer_list<int> bars) {
  std::uint32_t mask = 0;
  for (const int bar : bars) mask |= 1u << bar;
  return mask;
}

// Writes a mask as ascending bar numbers, so bits 0 and 19 give "0 19" and a failed check names
// the bars instead of printing one large number.
std::string BarList(std::uint32_t mask) {
  std::string list;
  for (int bar = 0; bar < kToolbarCount; ++bar) {
    if (mask & (1u << bar)) list += (list.empty() ? "" : " ") + std::to_string(bar);
  }
  return list;
}

std::uint32_t ContextBarsNow(TRuleWorld& world) {
  // The build steps change the document directly, so its field list is marked stale first; the
  // hyperlink and contents bars depend on the fields in it.
  world.doc.SetFlag(kFlagFieldListDirty, true);
  return ContextBarsOf(TargetBarFacts(*world.context));
}

TEST(ContextToolbars, BarsFollowTheTargetsState) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the builders capture nothing and work only on the
    // world passed in.
    void (*build)(TRuleWorld&);
    std::uint32_t bars;
  };
  const Case cases[] = {
      {"plain text", [](TRuleWorld& w) { w.Plain(); }, 0},
      {"no document", [](TRuleWorld& w) { w.NoDocument(); }, 0},
      {"caret in a table", [](TRuleWorld& w) { w.Table(); }, Bars({19})},
      {"caret after the table",
       [](TRuleWorld& w) {
         w.Table();
         w.Caret(7, 0);
       },
       0},
      {"picture selected",
       [](TRuleWorld& w) {
         w.Plain();
         w.SelectObject();
       },
       Bars({20})},
      {"header edited",
       [](TRuleWorld& w) {
         w.Plain();
         w.EditHeader();
       },
       Bars({15})},
      {"split view",
       [](TRuleWorld& w) {
         w.Plain();
         w.context->splitView = true;
       },
       Bars({27})},
      {"bulleted list at the caret",
       [](TRuleWorld& w) {
         w.Plain();
         w.List(0, 1, true);
       },
       Bars({16})},
      {"numbered list at the caret",
       [](TRuleWorld& w) {
         w.Plain();
         w.List(0, 1, false);
       },
       Bars({17})},
      {"list level past the last one",
       [](TRuleWorld& w) {
         w.Plain();
         // A level of 12 lies beyond the last one and must still give the bullet bar.
         w.List(0, 1, true, 12);
       },
       Bars({16})},
      {"caret outside the document's list",
       [](TRuleWorld& w) {
         w.Plain();
         w.List(1, 2, true);
       },
       0},
      {"footnotes only", [](TRuleWorld& w) { w.NoteDoc(); }, Bars({22})},
      {"endnotes only", [](TRuleWorld& w) { w.NoteDoc(true); }, Bars({23})},
      {"hyperlink anywhere",
       [](TRuleWorld& w) {
         w.FieldDoc(kFieldTypeHyperlink);
         w.P(u"more");
         // Moves the caret away from the field's paragraph: the bar depends on a link being in the
         // document, not on the caret being in it.
         w.Caret(1, 0);
       },
       Bars({11})},
      {"table of contents", [](TRuleWorld& w) { w.FieldDoc(kFieldTypeTOC); }, Bars({12})},
      {"Spotlight, preview, side by side and link history",
       [](TRuleWorld& w) {
         // These four states do not exclude one another, so each adds its own bar to the mask.
         w.Plain();
         w.context->spotlight = w.context->printPreview = true;
         w.context->sideBySide.on = true;
         w.context->historyBack = true;
       },
       Bars({10, 18, 26, 29})},
  };
  for (const Case& c : cases) {
    // A new world for each case, so no flag or paragraph carries over.
    TRuleWorld world;
    c.build(world);
    EXPECT_EQ(BarList(ContextBarsNow(world)), BarList(c.bars)) << c.what;
  }
}

TEST(ContextToolbars, FootnotesAndEndnotesTogetherShowTheirJointBar) {
  TRuleWorld world;
  world.NoteDoc();
  world.NoteDoc(true);
  // Bar 24 takes the place of 22 and 23 and is not shown beside them.
  EXPECT_EQ(BarList(ContextBarsNow(world)), "24");
}

// The band's mask: tool bands show 0-6 and Help (the custom bars 7-9 are
// off until the user fills them), the context bars the state calls for, less
// what the user turned off in the active set; while the toolbars are
// customised the target's bars do not count.
TEST(ContextToolbars, MaskOfTheActiveSetAndTheTarget) {
  TRuleWorld world;
  world.Table();
  world.doc.SetFlag(kFlagFieldListDirty, true);
  // Gathers the input again on each call, so the changes to the settings and the context below
  // take effect.
  const auto mask = [&world] { return BarList(ToolbarMask(ToolbarMaskInputOf(*world.context))); };
  EXPECT_EQ(mask(), "0 1 2 3 4 5 6 19 30");

  const std::vector<int> builtIn = ActiveToolbarSettings().turnedOff;
  // Replaces the built-in list instead of adding to it. Bars 7 to 9 were off only through that
  // list, so they appear now, while 2 and 19 go.
  ActiveToolbarSettings().turnedOff = {2, 19};
  EXPECT_EQ(mask(), "0 1 3 4 5 6 7 8 9 30");
  // The settings belong to the active set and not to this world, so the built-in list is put back
  // before the next step.
  ActiveToolbarSettings().turnedOff = builtIn;

  world.context->customizingToolbars = true;
  // Bar 19 is missing although the caret is still in the table.
  EXPECT_EQ(mask(), "0 1 2 3 4 5 6 30");
  world.context->customizingToolbars = false;

  SetToolbarStyle(kClassicToolbarsSet);
  // The classic set has bar 7 in place of the tool bands, but the table still brings up its
  // context bar.
  EXPECT_EQ(mask(), "7 19");
  SetToolbarStyle(kToolBandsSet);
}

TEST(ContextToolbars, RepaintReachesTheInstalledBandOnly) {
  TRuleWorld world;
  // With no band installed there is nothing to repaint, and the result says so.
  EXPECT_FALSE(RepaintToolbarBand());
  int repaints = 0;
  InstallToolbarBand({[&repaints] { ++repaints; }});
  EXPECT_TRUE(RepaintToolbarBand());
  EXPECT_EQ(repaints, 1);
  // An empty band takes the installed one out again, so its callback no longer reaches the local
  // counter.
  InstallToolbarBand({});
  EXPECT_FALSE(RepaintToolbarBand());
}

// The program's own context: the toolbar display setting and the active
// set's style, and the command layer's repaint reaching the band.
TEST(ContextToolbars, LiveContextAnswersTheBarsAndTheRepaint) {
  qm::testing::TWithFreshProgramState fresh;
  // Keeps the context that was in place, because the last line of the test has to hand it back.
  std::unique_ptr<ICommandContext> saved = SetCommandContext(MakeDispatcherCommandContext());
  GetConfigMan().Options().view.toolbars[0] = 1;
  EXPECT_TRUE(CommandContext().Bars().toolbarsShownOrAutoHidden);
  EXPECT_TRUE(CommandContext().Bars().toolbarBands);
  // Changes the style alone; whether toolbars are shown at all comes from the view option.
  SetToolbarStyle(kClassicToolbarsSet);
  EXPECT_FALSE(CommandContext().Bars().toolbarBands);
  GetConfigMan().Options().view.toolbars[0] = 0;
  EXPECT_FALSE(CommandContext().Bars().toolbarsShownOrAutoHidden);

  int repaints = 0;
  InstallToolbarBand({[&repaints] { ++repaints; }});
  // Called through the command layer, not on the band itself, so the count proves that the live
  // context passes the request on.
  RepaintToolbars();
  EXPECT_EQ(repaints, 1);
  SetCommandContext(std::move(saved));
}

}  // namespace
}  // namespace qm::test
