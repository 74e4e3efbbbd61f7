// Command bars: what BuildCommandBar places where for lists, flags, row
// limits and widths (as text dumps), the click that runs a button's command
// and the state that follows it, menus that open once per click, the timer
// that runs only while the bar tracks, and pressing an item by its number.
#include "ui/toolbars/CommandBar.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/FontManager.h"
#include "document/Document.h"
#include "document/Operations.h"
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
#include "ui/commands/ParagraphFormatCommands.h"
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

// At the side the extension takes the bar's built-in width, then narrows
// to its items; the buttons sit one pixel lower and the bar is two pixels
// taller.
TEST_F(CommandBarTest, AtTheSideTheExtensionNarrowsToItsItems) {
  TCommandBar bar;
  bar.expandable = true;
  bar.placement = TBarPlacement::kLeft;
  BuildCommandBar(bar, std::vector<std::int32_t>{12120, 12140, 12170}, 0, 0, 3, 1, 80);
  EXPECT_EQ(Dump(bar),
            "rows 1 size 80x42\n"
            "  12120 button 5,5 32x32 [0]\n"
            "  12140 button 41,5 32x32 [1]\n"
            "extension rows 1 size 42x42\n"
            "  12170 button 5,5 32x32 [2]\n");
  EXPECT_EQ(bar.ExtensionBar()->borderSides, 15);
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


// A band of the bars given, recording what pressing an item asks of it.
class TTestBand : public ICommandBand {
 public:
  std::vector<TCommandBar*> bars;
  std::vector<std::string> asked;
  std::vector<TCommandBar*> VisibleBars() override { return bars; }
  void BringIntoView(TCommandBar& bar) override { asked.push_back("into view " + std::to_string(bar.barIndex)); }
  void OpenExtension(TCommandBar& bar) override { asked.push_back("extension " + std::to_string(bar.barIndex)); }
  void ClearPendingUpdate() override { asked.push_back("updated"); }
};

// A shown document whose selection the bar's commands format.
class CommandBarOnDocumentTest : public CommandBarTest {
 protected:
  CommandBarOnDocumentTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InstallEditCommands();
    InstallCharacterCommands();
    document_ = uitest::NewDocumentOfParagraphs({u"abcd", u"efgh"});
    uitest::ShowAsActiveDocument(*document_, context_, 600, 400);
    Select(*document_, 0, 0, 0, 4, 0);
    CommandBarServices().popupMenu = [this](QMenu&, QPoint at) { popups_.push_back(at); };
  }
  ~CommandBarOnDocumentTest() override {
    bar_.reset();
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }
  TCommandBar& ShowBar(std::vector<std::int32_t> list) {
    bar_ = std::make_unique<TCommandBar>();
    BuildCommandBar(*bar_, list, 0, 0, 3, kUnlimitedRows, 400);
    bar_->show();
    return *bar_;
  }
  TCommandBarButton& ButtonOf(std::int32_t command, bool arrowPart = false) {
    for (const TBarItem& item : bar_->Items()) {
      if (item.button && item.button->tag == command && item.button->isArrowPart == arrowPart)
        return *item.button;
    }
    throw EInternalError("no such button");
  }
  void ClickOn(const TCommandBarButton& button) {
    QTest::mouseClick(bar_.get(), Qt::LeftButton, {}, button.bounds.center());
  }
  void MoveTo(QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, bar_->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar_.get(), &move);
  }
  bool Bold() { return CharFormatAt(*document_, MakePos(0, 1))[kCharBold] != 0; }

  std::unique_ptr<TDoc> document_;
  std::unique_ptr<TCommandBar> bar_;
  std::vector<QPoint> popups_;
  QMenu menu_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

// A click runs the button's command; the refresh then shows the command's
// check state, and a second click takes it back.
TEST_F(CommandBarOnDocumentTest, ClickRunsTheCommandAndTheStateFollows) {
  TCommandBar& bar = ShowBar({12120, 12140, 3840});
  TCommandBarButton& bold = ButtonOf(12120);
  bar.UpdateButtonStates();
  const std::string undoCaption = ButtonOf(3840).hint;
  EXPECT_TRUE(bold.enabled);
  EXPECT_EQ(bold.state, 0);
  ClickOn(bold);
  EXPECT_TRUE(Bold());
  EXPECT_FALSE(bold.pressed);
  EXPECT_EQ(bold.state, 0) << "the state waits for the refresh";
  bar.UpdateButtonStates();
  EXPECT_EQ(bold.state, 1);
  ASSERT_FALSE(document_->UndoList.empty());
  EXPECT_EQ(ButtonOf(3840).hint,
            undoCaption + " " + OperationName(document_->UndoList[document_->UndoIndex]->Kind))
      << "Undo names what it would undo";
  ClickOn(bold);
  EXPECT_FALSE(Bold());
  bar.UpdateButtonStates();
  EXPECT_EQ(bold.state, 0);
  // A release outside the button runs nothing.
  QTest::mousePress(&bar, Qt::LeftButton, {}, bold.bounds.center());
  EXPECT_TRUE(bold.pressed);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(390, 10));
  EXPECT_FALSE(Bold());
  EXPECT_FALSE(bold.pressed);
  // Without a document the button is disabled.
  context_->active = nullptr;
  context_->documents.clear();
  bar.UpdateButtonStates();
  EXPECT_FALSE(bold.enabled);
}

// Menu buttons and arrow parts open their menu under the button once per
// click, also when the command's own handler opens it from the click; a menu
// that nothing provides is an error.
TEST_F(CommandBarOnDocumentTest, MenusOpenOncePerClick) {
  TCommandBar& bar = ShowBar({12150, 4040, 100});
  TTestBand band;
  band.bars = {&bar};
  std::vector<std::int32_t> menusAsked;
  int caseRuns = 0;
  EXPECT_THROW(bar.PopupButtonMenu(ButtonOf(12150)), EInternalError);
  // Without menus the menu parts show disabled; the New button itself works.
  bar.UpdateButtonStates();
  EXPECT_FALSE(ButtonOf(12150).enabled);
  EXPECT_FALSE(ButtonOf(100, true).enabled);
  EXPECT_TRUE(ButtonOf(100).enabled);
  CommandBarServices().menuOf = [&](std::int32_t command, bool arrowPart) -> QMenu* {
    menusAsked.push_back(arrowPart ? -command : command);
    return &menu_;
  };
  bar.UpdateButtonStates();
  EXPECT_TRUE(ButtonOf(100, true).enabled);
  GetCommandManager().SetHandler(TCommandRange::kEditing, [&](std::int32_t command) {
    if (command != 4040) return;
    ++caseRuns;
    InvokeBarCommand(band, 4040);
  });
  const TCommandBarButton& underline = ButtonOf(12150);
  ClickOn(underline);
  ASSERT_EQ(popups_.size(), 1u);
  EXPECT_EQ(popups_[0], bar.mapToGlobal(QPoint(underline.bounds.left(), underline.bounds.bottom() + 1)));
  ClickOn(ButtonOf(4040));
  EXPECT_EQ(caseRuns, 1);
  EXPECT_EQ(popups_.size(), 2u) << "the handler opened it; the release does not again";
  ClickOn(ButtonOf(100, true));
  EXPECT_EQ(popups_.size(), 3u);
  EXPECT_EQ(menusAsked, (std::vector<std::int32_t>{12150, 4040, -100}));
  // Pressing 4040 by its number (a hot key) opens it once too.
  ASSERT_TRUE(InvokeBarCommand(band, 4040));
  EXPECT_EQ(popups_.size(), 4u);
  EXPECT_FALSE(ButtonOf(12150).menuOpen);
  CommandBarServices().menuOf = {};
}

// The 50 ms timer runs while the mouse rests on a button (its tooltip is
// pending), on the injected clock, and stops when it leaves.
TEST_F(CommandBarOnDocumentTest, TimerRunsOnlyWhileTracking) {
  TCommandBar& bar = ShowBar({12120, 12140});
  std::uint32_t now = 1000;
  std::vector<std::uint32_t> ticks;
  CommandBarServices().clock = [&] { return now; };
  CommandBarServices().timerTick = [&](TCommandBar&, std::uint32_t at) { ticks.push_back(at); };
  EXPECT_FALSE(bar.TimerRunning());
  TCommandBarButton& bold = ButtonOf(12120);
  MoveTo(bold.bounds.center());
  EXPECT_TRUE(bold.hot);
  EXPECT_EQ(bar.hintCommand, 12120);
  EXPECT_EQ(bar.hintStart, 1000u);
  EXPECT_TRUE(bar.TimerRunning());
  now = 1050;
  bar.TimerTick();
  EXPECT_EQ(ticks, std::vector<std::uint32_t>{1050});
  MoveTo(ButtonOf(12140).bounds.center());
  EXPECT_FALSE(bold.hot);
  EXPECT_EQ(bar.hintCommand, 12140);
  MoveTo(QPoint(390, 10));
  EXPECT_EQ(bar.hintStart, 0u);
  EXPECT_FALSE(bar.TimerRunning());

  // A dropped extension and a shown tooltip keep it running: only a later
  // tick notices that the mouse has gone and folds them up.
  bar.droppedDown = true;
  bar.TrackingChanged();
  EXPECT_TRUE(bar.TimerRunning());
  bar.droppedDown = false;
  bool tooltipShown = true;
  CommandBarServices().tooltipShown = [&](const TCommandBar&) { return tooltipShown; };
  bar.TrackingChanged();
  EXPECT_TRUE(bar.TimerRunning());
  tooltipShown = false;
  bar.TimerTick();
  EXPECT_FALSE(bar.TimerRunning());
  // The hooks see this test's locals.
  CommandBarServices().clock = {};
  CommandBarServices().timerTick = {};
  CommandBarServices().tooltipShown = {};
}

// Pressing an item by its number: a button in an extension opens it and is
// clicked, a box drops down, a missing or disabled command answers false.
TEST_F(CommandBarOnDocumentTest, InvokeFindsItemsOnTheBandAndItsExtensions) {
  TCommandBar first;
  BuildCommandBar(first, std::vector<std::int32_t>{12140, 209050}, 0, 0, 1, 1, 400);
  TCommandBar second;
  second.expandable = true;
  BuildCommandBar(second, std::vector<std::int32_t>{12170, 212200, 12120}, 0, 0, 2, 1, 100);
  ASSERT_EQ(second.ExtensionBar()->Items().size(), 1u);
  second.show();
  TTestBand band;
  band.bars = {&first, &second};
  EXPECT_TRUE(InvokeBarCommand(band, 12120));
  EXPECT_TRUE(Bold());
  EXPECT_EQ(band.asked, (std::vector<std::string>{"into view 2", "extension 2"}));
  EXPECT_TRUE(InvokeBarCommand(band, 212200));
  const TBarItem& sizeBox = second.Items()[1];
  ASSERT_NE(sizeBox.box, nullptr);
  EXPECT_TRUE(sizeBox.box->DroppedDown());
  sizeBox.box->hidePopup();
  // The commands that open the boxes find them on the band.
  InstallParagraphCommands();
  InstallBarBoxOpeners(band);
  ExecuteCommand(12080);
  EXPECT_TRUE(sizeBox.box->DroppedDown());
  sizeBox.box->hidePopup();
  first.show();
  ExecuteCommand(9060);
  ASSERT_NE(first.Items()[1].box, nullptr);
  EXPECT_TRUE(first.Items()[1].box->DroppedDown());
  first.Items()[1].box->hidePopup();
  EXPECT_FALSE(InvokeBarCommand(band, 12000)) << "on no bar";
  context_->active = nullptr;
  context_->documents.clear();
  EXPECT_FALSE(InvokeBarCommand(band, 12140)) << "disabled";
  UpdateCommandBarStates(band);
  EXPECT_EQ(band.asked.back(), "updated");
  EXPECT_FALSE(first.Items()[0].button->enabled);
  // The arrow of Add to Favorites stays enabled while its command is not.
  TCommandBar favourites;
  BuildCommandBar(favourites, std::vector<std::int32_t>{1260}, 0, 0, 1, 1, 400);
  context_->missingTools = {TProgramTool::kFavorites};
  QMenu favouritesMenu;
  CommandBarServices().menuOf = [&](std::int32_t, bool) { return &favouritesMenu; };
  favourites.UpdateButtonStates();
  CommandBarServices().menuOf = {};
  ASSERT_EQ(favourites.Items().size(), 2u);
  EXPECT_FALSE(favourites.Items()[0].button->enabled);
  EXPECT_TRUE(favourites.Items()[1].button->enabled);
}
}  // namespace
}  // namespace qm
