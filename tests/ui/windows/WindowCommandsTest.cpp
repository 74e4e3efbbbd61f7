// The Window commands over three open documents in the main window: Minimize
// all and its undo give every window back its state, a place in the window
// list or the choice from the list brings that document to the front, the
// tiling fills the area, and the side-by-side commands reach the view or
// name it when it is missing.
#include "ui/windows/WindowCommands.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "document/DocWindow.h"
#include "support/ScriptedUserInterface.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/DocumentAreaFixture.h"

namespace qm {
namespace {

class WindowCommandsTest : public testing::TDocumentAreaTest {
 protected:
  // Lists one state per open document, in the order of Documents(), so entry i belongs to
  // WindowOfDocument(i). As the cases below show, 0 is normal, 1 minimised and 2 maximised.
  std::vector<int> States() const {
    std::vector<int> states;
    for (TDoc* document : Documents()) states.push_back(DocumentWindowState(*document));
    return states;
  }
};

TEST_F(WindowCommandsTest, UndoMinimizeAllGivesEveryWindowItsStateBack) {
  struct TCase {
    const char* name;
    std::vector<int> before;
  };
  const TCase cases[] = {
      {"the last one maximised", {0, 1, 2}},
      {"the first one maximised", {2, 0, 0}},
      {"all normal", {0, 0, 0}},
      {"one minimised before stays so", {1, 0, 0}},
  };
  // The cases share the same three windows. Each one sets all three states again, so nothing of
  // the case before it carries over.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The area hands maximisation on to the window it activates: the
    // maximised one is set last.
    for (const bool maximized : {false, true}) {
      // With {2, 0, 0} the first pass sets windows 1 and 2 to normal, and the second pass
      // maximises window 0.
      for (std::size_t i = 0; i < c.before.size(); ++i) {
        if ((c.before[i] == 2) == maximized) SetSubWindowState(*WindowOfDocument(i), c.before[i]);
      }
    }
    ASSERT_EQ(States(), c.before);
    // Undo is enabled only between a Minimize all and its undo. This also holds for later cases,
    // because the undo at the end of each one clears the marks.
    EXPECT_FALSE(IsCommandEnabled(90080));
    ExecuteCommand(90060);
    EXPECT_EQ(States(), std::vector<int>(3, 1));
    // With every window minimised there is nothing left for Minimize all to do.
    EXPECT_FALSE(IsCommandEnabled(90060));
    ExecuteCommand(90080);
    EXPECT_EQ(States(), c.before);
    EXPECT_FALSE(IsCommandEnabled(90080)) << "the marks are gone";
  }
}

TEST_F(WindowCommandsTest, TheWindowListAndTheChoiceBringADocumentToTheFront) {
  testing::TScriptedUserInterfaceScope ui;
  for (std::size_t place = 0; place < 3; ++place) {
    // The places of the window list have consecutive commands: 90105 to 90107 for the three
    // documents, so 90108 would be the fourth.
    ExecuteCommand(90105 + static_cast<std::int32_t>(place));
    EXPECT_EQ(Active(), WindowOfDocument(place)) << place;
  }
  EXPECT_FALSE(IsCommandEnabled(90108)) << "no fourth document";

  // One scripted answer for two calls: the first takes entry 0, the second finds no answer left
  // and counts as cancelled.
  ui->listChoices = {0};
  ExecuteCommand(90100);
  // The loop above ended on place 2, so that document is the active one here.
  EXPECT_EQ(ui->listPresets.back(), 2) << "the active document is preselected";
  EXPECT_EQ(Active(), WindowOfDocument(0));
  ExecuteCommand(90100);  // cancelled
  EXPECT_EQ(Active(), WindowOfDocument(0));
}

TEST_F(WindowCommandsTest, TilingFillsTheAreaInRowsOrColumnsAndSkipsMinimisedWindows) {
  SetSubWindowState(*WindowOfDocument(2), 1);
  SetSubWindowState(*WindowOfDocument(1), 2);
  ASSERT_EQ(States(), std::vector<int>({0, 2, 1}));
  const QRect room = window_.DocumentArea()->viewport()->rect();
  for (const bool rows : {true, false}) {
    SCOPED_TRACE(rows ? "rows" : "columns");
    ExecuteCommand(rows ? 90020 : 90040);
    const QRect first = WindowOfDocument(0)->geometry();
    const QRect second = WindowOfDocument(1)->geometry();
    // The union is the bounding rectangle of both tiles, so it equals the room only if they reach
    // all four of its edges. The full width or height checked below tells rows from columns.
    EXPECT_EQ(first.united(second), room);
    EXPECT_FALSE(first.intersects(second));
    EXPECT_EQ(rows ? first.width() : first.height(), rows ? room.width() : room.height());
    EXPECT_EQ(DocumentWindowState(*Documents()[2]), 1);
  }
}

TEST_F(WindowCommandsTest, SideBySideNamesTheMissingViewAndOtherwiseFindsThePartner) {
  EXPECT_FALSE(IsCommandEnabled(90400));
  EXPECT_EQ(DisabledReasonText(), "the side-by-side view is not part of this version");

  std::vector<std::pair<TDoc*, TDoc*>> calls;
  TSideBySideServices view;
  view.setSideBySide = [&](TDoc* first, TDoc* second) { calls.emplace_back(first, second); };
  SetSideBySideServices(std::move(view));
  testing::TScriptedUserInterfaceScope ui;
  ExecuteCommand(90105);
  // The list offers only the documents other than the target. With document 0 active, entry 1 is
  // therefore Documents()[2], and -1 cancels the second call.
  ui->listChoices = {1, -1};
  ExecuteCommand(90400);
  ExecuteCommand(90400);
  ASSERT_EQ(calls.size(), 1u) << "the cancelled choice starts nothing";
  EXPECT_EQ(calls[0], std::make_pair(Documents()[0], Documents()[2]))
      << "the target first, the second of the others beside it";

  // After the close, the former third document is Documents()[1]. Both scripted answers are used
  // up, so the second recorded call shows that no choice was needed.
  DocDispatcher().DocClosed(*Documents()[1]);
  ExecuteCommand(90105);
  ExecuteCommand(90400);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].second, Documents()[1]) << "with two documents the other one, unasked";
}

}  // namespace
}  // namespace qm
