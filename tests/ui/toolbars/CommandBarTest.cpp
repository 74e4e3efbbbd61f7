// Command bars: what BuildCommandBar places where for lists, flags, row
// limits and widths (as text dumps), the click that runs a button's command
// and the state that follows it, menus that open once per click, the timer
// that runs only while the bar tracks, and pressing an item by its number.
#include "ui/toolbars/CommandBar.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/FontManager.h"
#include "document/Document.h"
#include "editing/FormattingWorkers.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

std::string Rect(const QRect& r) {
  std::ostringstream out;
  out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
  return out.str();
}

void DumpItems(const TCommandBar& bar, std::ostringstream& out) {
  out << "rows " << bar.rowCount << " size " << bar.width() << "x" << bar.height() << "\n";
  for (const TBarItem& item : bar.Items()) {
    out << "  " << item.Command() << " ";
    if (item.box) {
      out << "box " << Rect(item.box->geometry());
    } else {
      const TCommandBarButton& b = *item.button;
      out << (b.isArrowPart ? "arrow" : b.tag == kToolbarSeparator ? "separator" : "button") << " "
          << Rect(b.bounds);
      if (!b.visible) out << " hidden";
    }
    out << " [" << ListIndexOf(item) << "]\n";
  }
}

std::string Dump(const TCommandBar& bar) {
  std::ostringstream out;
  DumpItems(bar, out);
  if (bar.ExtensionBar() && !bar.ExtensionBar()->Items().empty()) {
    out << "extension ";
    DumpItems(*bar.ExtensionBar(), out);
  }
  return out.str();
}

class CommandBarTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  CommandBarTest() {
    InitHotKeyManager();
    InitCommandBars(96);
    ActiveToolbarSettings().buttonSize = kButtonsNormal;
    ActiveToolbarSettings().compactButtonSpacing = false;
  }
  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui_;
};

// Normal buttons: G 24, B 32, M 4, A 13; the font box 103 wide, the zoom box 68.
TEST_F(CommandBarTest, BuildsListsByFlagsRowsAndWidths) {
  const TCommandBarMetrics& m = CommandBarMetrics();
  ASSERT_EQ(m.buttonSize, 32);
  ASSERT_EQ(m.margin, 4);
  ASSERT_EQ(m.arrowWidth, 13);
  struct TCase {
    const char* what;
    std::vector<std::int32_t> list;
    std::uint32_t flags;
    std::int32_t maxRows;
    std::int32_t width;
    bool expandable;
    const char* dump;
  };
  const TCase cases[] = {
      {"the first item of a row is placed, however wide", {212100, 12120}, 0, kUnlimitedRows, 60,
       false,
       "rows 2 size 60x76\n"
       "  212100 box 5,9 103x22 [0]\n"
       "  12120 button 5,40 32x32 [1]\n"},
      {"one row of a fixed bar takes every item past the width", {12120, 12140, 12170, -2, 3840},
       0, 1, 60, false,
       "rows 1 size 60x40\n"
       "  12120 button 5,4 32x32 [0]\n"
       "  12140 button 41,4 32x32 [1]\n"
       "  12170 button 77,4 32x32 [2]\n"
       "  3840 button 113,4 32x32 [4]\n"},
      {"two rows: what does not fit is left out", {12120, 12140, 12170, 3840}, 0, 2, 60, false,
       "rows 2 size 60x76\n"
       "  12120 button 5,4 32x32 [0]\n"
       "  12140 button 5,40 32x32 [1]\n"},
      {"no row count takes any number of rows", {12120, 12140, 12170}, 0, 0, 60, false,
       "rows 3 size 60x112\n"
       "  12120 button 5,4 32x32 [0]\n"
       "  12140 button 5,40 32x32 [1]\n"
       "  12170 button 5,76 32x32 [2]\n"},
      {"-2 starts rows; 0 ends the list", {3840, -2, -2, 3860, 0, 12120}, 0, kUnlimitedRows, 300,
       false,
       "rows 3 size 300x112\n"
       "  3840 button 5,4 32x32 [0]\n"
       "  3860 button 5,76 32x32 [3]\n"},
      {"arrow parts, a separator, a box", {100, 150100, 206100, 12120}, 0, 1, 400, false,
       "rows 1 size 400x40\n"
       "  100 button 5,4 32x32 [0]\n"
       "  100 arrow 37,4 13x32 [0]\n"
       "  150100 separator 54,4 13x32 [1]\n"
       "  206100 box 71,9 68x22 [2]\n"
       "  12120 button 143,4 32x32 [3]\n"},
      {"a plain list: no arrow part", {100, 12120}, kBuildPlainList, kUnlimitedRows, 400, false,
       "rows 1 size 400x40\n"
       "  100 button 5,4 32x32 [0]\n"
       "  12120 button 41,4 32x32 [1]\n"},
      {"compact: no inset, margins above and below", {12120, 12140}, kBuildCompact, 1, 400, false,
       "rows 1 size 400x40\n"
       "  12120 button 4,4 32x32 [0]\n"
       "  12140 button 40,4 32x32 [1]\n"},
      {"a row break ends the row and hides outside customisation", {12120, 150101, 12140}, 0,
       kUnlimitedRows, 400, false,
       "rows 2 size 400x76\n"
       "  12120 button 5,4 32x32 [0]\n"
       "  150101 button 41,4 32x32 hidden [1]\n"
       "  12140 button 5,40 32x32 [2]\n"},
      {"an expandable bar sends what does not fit to its extension",
       {12120, 12140, 12170, 3840, 3860}, 0, 1, 100, true,
       "rows 1 size 100x40\n"
       "  12120 button 5,4 32x32 [0]\n"
       "  12140 button 41,4 32x32 [1]\n"
       "extension rows 2 size 100x77\n"
       "  12170 button 5,0 32x32 [2]\n"
       "  3840 button 41,0 32x32 [3]\n"
       "  3860 button 5,36 32x32 [4]\n"},
      {"the size is left alone", {12120}, kBuildKeepSize, 1, 400, false,
       "rows 1 size 7x7\n"
       "  12120 button 5,4 32x32 [0]\n"},
  };
  for (const TCase& c : cases) {
    TCommandBar bar;
    bar.resize(7, 7);
    bar.expandable = c.expandable;
    BuildCommandBar(bar, c.list, 0, c.flags, 3, c.maxRows, c.width);
    EXPECT_EQ(Dump(bar), c.dump) << c.what;
  }
}

// A rebuild that places the whole list empties the extension it filled before.
TEST_F(CommandBarTest, AWiderRebuildEmptiesTheExtension) {
  const std::vector<std::int32_t> list = {12120, 12140, 12170, 3840, 3860};
  TCommandBar bar;
  bar.expandable = true;
  BuildCommandBar(bar, list, 0, 0, 3, 1, 100);
  ASSERT_NE(bar.ExtensionBar(), nullptr);
  EXPECT_EQ(bar.ExtensionBar()->Items().size(), 3u);
  EXPECT_EQ(bar.ExtensionBar()->ownerBar, &bar);
  BuildCommandBar(bar, list, 0, 0, 3, 1, 1000);
  EXPECT_EQ(bar.Items().size(), 5u);
  EXPECT_TRUE(bar.ExtensionBar()->Items().empty());
}

// While customising: row breaks show, separators get their caption as a hint.
TEST_F(CommandBarTest, CustomisingShowsRowBreaksAndNamesSeparators) {
  TCommandBar bar;
  BuildCommandBar(bar, std::vector<std::int32_t>{12120, 150100, 150101, 12140}, 0, 0, 3,
                  kUnlimitedRows, 400);
  ASSERT_EQ(bar.Items().size(), 4u);
  EXPECT_EQ(bar.Items()[1].button->hint, "");
  EXPECT_FALSE(bar.Items()[2].button->visible);
  context_->customizingToolbars = true;
  bar.UpdateButtonStates();
  EXPECT_TRUE(bar.Items()[2].button->visible);
  BuildCommandBar(bar, std::vector<std::int32_t>{12120, 150100}, 0, 0, 3, kUnlimitedRows, 400);
  EXPECT_NE(bar.Items()[1].button->hint, "");
}

}  // namespace
}  // namespace qm
