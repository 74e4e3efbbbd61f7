// The command manager's dispatch: which range handler a number reaches, what
// every run does whether or not the command is enabled, menu clicks, the
// standard edit keys, and the command target stack.
#include <gtest/gtest.h>

#include <QMenu>

#include <stdexcept>
#include <string>
#include <vector>

#include "document/Document.h"
#include "support/ScriptedCommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/CommandMenus.h"

namespace qm {
namespace {

// Sends command numbers through the command manager and records what arrives. SetUp gives each
// range a plain and a valued handler that append a line to ran, such as "1:3200" or "8:200000=5",
// so a test can see which range was reached, by which way and in what order. Numbers enter through
// ExecuteCommand, ExecuteValueCommand, clipboard messages or menu clicks, and single tests put
// their own handler in place of a recording one. The scripted context holds the active document
// and counts side effects such as hidden popups, which also occur when no handler runs.
class CommandDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context->active = &doc;
    context->documents = {&doc};
    for (int r = 0; r < kCommandRangeCount; ++r) {
      const auto range = static_cast<TCommandRange>(r);
      // The handlers write into this test object's ran, so they are installed anew for each test.
      // The range index is captured by value, or all of them would refer to the loop variable.
      manager().SetHandler(range, [this, r](std::int32_t command) {
        ran.push_back(std::to_string(r) + ":" + std::to_string(command));
      });
      manager().SetValuedHandler(range,
                                 [this, r](std::int32_t command, const TCommandValue& value) {
                                   ran.push_back(std::to_string(r) + ":" + std::to_string(command) +
                                                 "=" + std::to_string(value.number));
                                 });
    }
  }
  static TCommandManager& manager() { return GetCommandManager(); }

  testing::TScriptedCommandContextScope context;
  TDoc doc;
  std::vector<std::string> ran;
};

TEST_F(CommandDispatchTest, NumbersReachTheHandlerOfTheirRange) {
  struct TCase {
    // Most numbers stand at the two sides of a range's edge: 2999 still belongs to range 0 and
    // 3000 starts range 1, while 17999 is the last of range 5 and 18000 reaches nothing. Numbers
    // from 200000 on do not run without a value, and -3340 is not taken for 3340.
    std::int32_t command;
    std::string handler;  // range index and number; empty: nothing runs
  } const cases[] = {
      {99, ""},
      {100, "0:100"},
      {2999, "0:2999"},
      {3000, "1:3000"},
      {5999, "1:5999"},
      {6000, "2:6000"},
      {8999, "2:8999"},
      {9000, "3:9000"},
      {11999, "3:11999"},
      {12000, "4:12000"},
      {14999, "4:14999"},
      {15001, "5:15001"},
      {17999, "5:17999"},
      {18000, ""},
      {89999, ""},
      {90000, "6:90000"},
      {92999, "6:92999"},
      {93000, ""},
      {100000, "7:100000"},
      {102999, "7:102999"},
      {103000, ""},
      {150100, ""},
      {150101, ""},
      {150230, ""},
      {200000, ""},
      {212100, ""},
      {-1, ""},
      {-3340, ""},
      {INT32_MIN, ""},
      {INT32_MAX, ""},
  };
  // 15000 needs a picture selected; its range is the same as 15001's.
  EXPECT_EQ(PlainCommandRange(15000), TCommandRange::kObjects);
  EXPECT_EQ(PlainCommandRange(14999), TCommandRange::kCharacters);
  for (const TCase& c : cases) {
    ran.clear();
    ExecuteCommand(c.command);
    // No handler means an empty list, not a list with one empty string, hence the two branches.
    EXPECT_EQ(ran,
              c.handler.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.handler})
        << c.command;
  }
}

TEST_F(CommandDispatchTest, ValuedNumbersReachTheValuedHandlers) {
  struct TCase {
    // 199999 and 218000 lie just outside the valued ranges. 6100 has a plain handler, but that is
    // not used when a value is passed.
    std::int32_t command;
    std::string handler;
  } const cases[] = {
      {199999, ""},
      {200000, "8:200000=5"},
      {202999, "8:202999=5"},
      {203000, "9:203000=5"},
      {206100, "10:206100=5"},
      {209050, "11:209050=5"},
      {212200, "12:212200=5"},
      {217999, "13:217999=5"},
      {218000, ""},
      {6100, ""},
      {-200000, ""},
  };
  TCommandValue value;
  value.number = 5;
  for (const TCase& c : cases) {
    ran.clear();
    ExecuteValueCommand(c.command, value);
    EXPECT_EQ(ran,
              c.handler.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.handler})
        << c.command;
  }
}

TEST_F(CommandDispatchTest, ARangeWithoutHandlerDoesNothing) {
  // Takes away the handler of range 1, to which both 3340 and 3000 belong. Running them must be
  // harmless, and 6000 shows that the other ranges still work.
  manager().SetHandler(TCommandRange::kEditing, nullptr);
  ExecuteCommand(3340);
  ExecuteCommand(3000);
  EXPECT_TRUE(ran.empty());
  ExecuteCommand(6000);
  EXPECT_EQ(ran, std::vector<std::string>{"2:6000"});
}

TEST_F(CommandDispatchTest, ADisabledCommandRunsNothingButStillCounts) {
  context->active = nullptr;  // the Copy rule needs a document
  // Zeroed so that the check below can tell that this very run set the tick.
  manager().lastCommandTick = 0;
  ExecuteCommand(3340);
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(IsCommandEnabled(3340));
  // Takes no command number, so it is asked right after the enabling check of 3340, whose reason
  // is wanted.
  EXPECT_EQ(DisabledReasonText(), "there is no active document");
  EXPECT_EQ(context->popupsHidden, 1);
  EXPECT_NE(manager().lastCommandTick, 0u);
  EXPECT_TRUE(context->sounds.empty());
  EXPECT_EQ(context->uiUpdatesRequested, 0);
}

TEST_F(CommandDispatchTest, StandardEditKeysRunTheClipboardCommands) {
  // True means that the message was taken, not that a command ran: with nothing selected Copy is
  // taken as well, yet leaves no entry in ran.
  EXPECT_TRUE(manager().HandleClipboardMessage(TClipboardMessage::kCopy));
  EXPECT_TRUE(manager().HandleClipboardMessage(TClipboardMessage::kCut));
  EXPECT_TRUE(manager().HandleClipboardMessage(TClipboardMessage::kDelete));
  EXPECT_FALSE(manager().HandleClipboardMessage(TClipboardMessage::kSelectAll));
  // Copy and Cut need something selected; Delete always runs.
  EXPECT_EQ(ran, std::vector<std::string>{"1:3200"});
  // One for each message taken, the two disabled commands included; Select All adds none.
  EXPECT_EQ(context->popupsHidden, 3);
}

TEST_F(CommandDispatchTest, ContextMenuClicksAreMarkedWhileTheirCommandRuns) {
  std::vector<bool> marks;
  // Reads the mark from inside the handler, because it is set only while the command runs and is
  // off again once ItemClick returns.
  manager().SetHandler(TCommandRange::kView,
                       [&](std::int32_t) { marks.push_back(manager().invokedFromContextMenu); });
  manager().ItemClick({6000, /*inMainMenu=*/false, -1});
  manager().ItemClick({6000, /*inMainMenu=*/true, -1});
  EXPECT_EQ(marks, (std::vector<bool>{true, false}));
  EXPECT_FALSE(manager().invokedFromContextMenu);
}

TEST_F(CommandDispatchTest, ClicksDuringCustomizingOnlySelectTheBar) {
  context->customizingToolbars = true;
  // The last value is the bar that was clicked. The next click passes -1, for no bar, and so adds
  // nothing to barsSelected.
  manager().ItemClick({6000, true, 3});
  manager().ItemClick({100, true, -1});
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(context->barsSelected, std::vector<int>{3});
  // While customizing, only 1500 to 1506 stay enabled; 1499 and 1507 test both edges, and 100 and
  // 3200 are ordinary commands.
  for (const std::int32_t command : {1499, 1500, 1503, 1506, 1507, 100, 3200}) {
    EXPECT_EQ(IsCommandEnabled(command), command >= 1500 && command <= 1506) << command;
  }
}

TEST_F(CommandDispatchTest, TheTargetStackStaysBalancedWhenAHandlerThrows) {
  TDoc other;
  std::vector<TDoc*> targets;
  manager().SetHandler(TCommandRange::kView, [&](std::int32_t command) {
    targets.push_back(CommandTargetDoc());
    if (command == 6001) {
      // Still open when the exception leaves the handler, so only its destructor can take the
      // target off the stack again.
      TCommandTargetScope nested(&doc);
      targets.push_back(CommandTargetDoc());
      throw std::runtime_error("handler failed");
    }
  });
  EXPECT_EQ(CommandTargetDoc(), &doc);
  {
    TCommandTargetScope scope(&other);
    ExecuteCommand(6000);
    EXPECT_THROW(ExecuteCommand(6001), std::runtime_error);
    // The nested target is gone and the outer one is still there: unwinding removed exactly one
    // entry.
    EXPECT_EQ(CommandTargetDepth(), 1);
    EXPECT_EQ(CommandTargetDoc(), &other);
  }
  // 6000 saw the outer target; 6001 saw it too, and then its own nested one.
  EXPECT_EQ(targets, (std::vector<TDoc*>{&other, &other, &doc}));
  EXPECT_EQ(CommandTargetDepth(), 0);
  // With the stack empty the target is the active document again.
  EXPECT_EQ(CommandTargetDoc(), &doc);
  EXPECT_NE(manager().lastCommandTick, 0u);
}

TEST_F(CommandDispatchTest, HookedMenuItemsRunTheirCommands) {
  std::vector<std::pair<std::int32_t, bool>> clicks;
  manager().SetHandler(TCommandRange::kView, [&](std::int32_t command) {
    clicks.emplace_back(command, manager().invokedFromContextMenu);
  });
  QMenu popup;
  auto* zoom = new TCommandAction(6174, "Zoom 100%", &popup);
  auto* own = new TCommandAction(6000, "Special symbols", &popup);
  // Number 0 stands for no command, so triggering this item must record nothing.
  auto* label = new TCommandAction(0, "A label", &popup);
  int ownClicks = 0;
  // Keeps the hook away from this action: its own slot runs, and 6000 never shows up in clicks.
  own->hasOwnHandler = true;
  QObject::connect(own, &QAction::triggered, [&] { ++ownClicks; });
  popup.addAction(zoom);
  QMenu* submenu = popup.addMenu("More");
  // Only the popup is passed to the hook, so this item shows that submenus are covered too.
  auto* spotlight = new TCommandAction(8120, "Spotlight", submenu);
  submenu->addAction(spotlight);
  popup.addAction(own);
  popup.addAction(label);

  HookMenuCommands(popup, /*mainMenu=*/false);
  HookMenuCommands(popup, false);  // hooking twice runs a command once
  for (QAction* action : {static_cast<QAction*>(zoom), static_cast<QAction*>(spotlight),
                          static_cast<QAction*>(own), static_cast<QAction*>(label)}) {
    action->trigger();
  }
  EXPECT_EQ(clicks, (std::vector<std::pair<std::int32_t, bool>>{{6174, true}, {8120, true}}));
  EXPECT_EQ(ownClicks, 1);
  EXPECT_FALSE(manager().invokedFromContextMenu);
}

}  // namespace
}  // namespace qm
