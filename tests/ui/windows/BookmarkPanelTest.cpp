// The Bookmarks panel on a shown document: what it lists and highlights,
// type-ahead, its commands run through the command manager (each user
// action one Undo), the hint over a name too wide for the list, and its
// pictures (the suite runs again at scale 2).
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "document/DocumentDump.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "editing/Bookmarks.h"
#include "editing/InsertDelete.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/StrEditDialog.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/BoardListDrawing.h"
#include "ui/windows/BookmarkPanel.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace bookmark_panel_test {

using testing::TScriptedUserInterfaceScope;

// Has to stay wider than the 190-pixel host that Panel() makes by default, since the hint test
// expects a hint for this name and none for "alpha".
constexpr char16_t kLongName[] = u"a_rather_long_bookmark_name_wider_than_the_panel";

class BookmarkPanelTest : public testing::TWithTestServices, public ::testing::Test {
 public:
  // SetWindowFactory hands back the factory it replaces, which is kept until the destructor puts
  // it back. Sorting is turned off because the tests address bookmarks by row number, in the order
  // of the text.
  BookmarkPanelTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
    InstallBookmarkPanel();
    SetBookmarksSortedByName(false);
  }
  // The panels go before the widget that hosts them, and the document goes after both. The runner
  // and the edit dialog are global hooks, so they are emptied here; otherwise the dialog function
  // set by the rename test would still be installed for the tests that follow.
  ~BookmarkPanelTest() override {
    ResetBoardPanels();
    SetBookmarkPanelRunner({});
    SetStrEditDialog({});
    host_.reset();
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  // "alpha abc abd beta zed" with a bookmark over each word, and in the
  // second paragraph the links given (each over three characters).
  TDoc& Open(const std::vector<std::u16string>& names = {u"alpha", u"abc", u"abd", u"beta", u"zed"},
             const std::vector<std::u16string>& links = {}) {
    // Assigning here destroys the document of an earlier Open, so a panel that was filled from it
    // has to be updated before it is used again.
    document_ = uitest::NewDocumentOfParagraphs({u"alpha abc abd beta zed", u"see here and there"});
    TDoc& doc = *document_;
    uitest::ShowAsActiveDocument(doc, context_, 600, 300);
    int at = 0;
    const std::u16string text = u"alpha abc abd beta zed";
    for (const std::u16string& name : names) {
      // The i-th name covers the i-th word, so at most five names fit. For the second name the
      // search starts at 6 and finds the space at 9, giving the range 6 to 9; the next word then
      // starts at 10. No space follows "zed", so its range ends at the text's length, 22.
      const std::size_t end = text.find(u' ', static_cast<std::size_t>(at));
      const int stop =
          end == std::u16string::npos ? static_cast<int>(text.size()) : static_cast<int>(end);
      InsertRangeObject(doc, NewBookmarkField(name), MakePos(0, at), MakePos(0, stop), 0,
                        kAfterAllMarks);
      at = stop + 1;
    }
    for (std::size_t i = 0; i < links.size(); ++i) {
      auto link = NewFieldOfType(kFieldTypeHyperlink);
      link->text = links[i];
      // A step of four leaves one character between neighbouring links: they cover offsets 0-3,
      // 4-7 and 8-11 of the second paragraph.
      const int from = static_cast<int>(i) * 4;
      InsertRangeObject(doc, std::move(link), MakePos(1, from), MakePos(1, from + 3), 0,
                        kAfterAllMarks);
    }
    RefreshObjectPlaces(doc);
    // The insertions above must not count as user actions. With the list empty and the index at
    // -1, a test can call Undo once and expect both the starting text and the index -1 again.
    doc.UndoList.clear();
    doc.UndoIndex = -1;
    return doc;
  }

  TBookmarkPanel& Panel(int width = 190, int height = 120) {
    // Replacing host_ deletes the previous host with its child widgets. A test that wants a second
    // panel therefore calls ResetBoardPanels and InstallBookmarkPanel first.
    host_ = std::make_unique<QWidget>();
    host_->resize(width, height);
    TBookmarkPanel* panel = dynamic_cast<TBookmarkPanel*>(EnsureBoardPanelIn(1, host_.get()));
    EXPECT_NE(panel, nullptr);
    host_->show();
    // The list is filled once the window is exposed, because several tests go on to ask for item
    // rectangles and send mouse events to them.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
    panel->UpdateFromDoc();
    return *panel;
  }

  // The command manager sees what the panel highlights, as the live
  // context does through the boards.
  void Run(TBookmarkPanel& panel, std::int32_t command) {
    // The state is built afresh for each command, since the selection may have changed after the
    // last one.
    context_->panels = {};
    panel.AddState(context_->panels);
    ExecuteCommand(command);
  }

  // Reads the document and not the list, so a test can tell a changed document from a merely
  // changed display.
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    for (const TField* bookmark : Bookmarks(*document_, false)) names.push_back(bookmark->text);
    return names;
  }

  // Walks the rows from top to bottom, so the names come in list order, whatever order they were
  // selected in.
  static std::vector<std::u16string> SelectedNames(TBookmarkPanel& panel) {
    std::vector<std::u16string> names;
    for (int i = 0; i < panel.List().count(); ++i) {
      if (panel.List().item(i)->isSelected()) {
        names.push_back(panel.List().item(i)->text().toStdU16String());
      }
    }
    return names;
  }

  testing::TScriptedCommandContextScope context_;
  // Declared before host_, so even without the explicit resets the widgets would be destroyed
  // before the document they show.
  std::unique_ptr<TDoc> document_;
  std::unique_ptr<QWidget> host_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

TEST_F(BookmarkPanelTest, ListsTheBookmarksAndHighlightsTheOneAtTheCaret) {
  TDoc& doc = Open();
  const struct {
    int caretOffset;
    const char16_t* current;
  } rows[] = {
      {0, u"alpha"},  // at the first bookmark's start
      {11, u"abd"},   // inside the third
      {22, u"zed"},   // at the end: the last bookmark before the caret
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.caretOffset);
    doc.Caret = MakePos(0, row.caretOffset);
    // Clearing the remembered bookmark makes the panel choose by the caret. Offset 11, for
    // example, lies in "abd", which covers 10 to 13.
    doc.BookmarkPanelCurrent = 0;
    TBookmarkPanel& panel = Panel();
    EXPECT_EQ(panel.List().count(), 5);
    EXPECT_EQ(SelectedNames(panel), std::vector<std::u16string>{row.current});
    // The document remembers the bookmark's Ref and not its row, which is why the highlight can
    // survive a change of order.
    EXPECT_EQ(doc.BookmarkPanelCurrent, FindBookmark(doc, row.current)->Ref());
    TPanelsState state;
    panel.AddState(state);
    EXPECT_EQ(state.bookmarksHighlighted, 1);
    ResetBoardPanels();
    InstallBookmarkPanel();
  }

  // Sorting by name reorders the list; the current bookmark stays highlighted.
  TBookmarkPanel& panel = Panel();
  SetBookmarksSortedByName(true);
  // The command notice makes the panel refill in the new order: "abc", "abd", "alpha", "beta",
  // "zed". The setting can be turned off again right after it, because the checks below read the
  // list as already filled. "zed" is current from the last row of the loop.
  panel.AfterCommand(doc, 4534);
  SetBookmarksSortedByName(false);
  EXPECT_EQ(panel.List().item(0)->text(), "abc");
  EXPECT_EQ(SelectedNames(panel), std::vector<std::u16string>{u"zed"});
}

TEST_F(BookmarkPanelTest, ADocumentWithoutBookmarksDisablesTheList) {
  Open({});
  TBookmarkPanel& panel = Panel();
  // The notice takes up a row of its own, so the count is 1, yet it must not be counted as a
  // highlighted bookmark below.
  ASSERT_EQ(panel.List().count(), 1);
  EXPECT_EQ(panel.List().item(0)->text(), "<No bookmark in document>");
  EXPECT_FALSE(panel.List().isEnabled());
  EXPECT_TRUE(panel.List().selectedItems().isEmpty());
  TPanelsState state;
  panel.AddState(state);
  EXPECT_EQ(state.bookmarksHighlighted, 0);
  // The commands on highlighted bookmarks say why they are off.
  for (std::int32_t command : {4530, 4532, 4533, 4536}) {
    EXPECT_FALSE(IsCommandEnabled(command)) << command;
  }
}

TEST_F(BookmarkPanelTest, TypeAheadSearchesThePrefixAndRestartsWithTheLastKey) {
  Open();
  TBookmarkPanel& panel = Panel();
  panel.List().setFocus();
  // The rows build on one another, as the same panel keeps its prefix between keys. At the last
  // row "xz" matches nothing, so the search starts over with "z" alone.
  const struct {
    char key;
    const char* prefix;
    const char16_t* selected;
  } rows[] = {
      {'a', "a", u"alpha"},  // already selected: stays
      {'b', "ab", u"abc"},   // alpha no longer matches: the first "ab" item
      {'D', "abD", u"abd"},  // case is ignored
      {'x', "x", u"abd"},    // "abdx" and "x" find nothing
      {'z', "z", u"zed"},    // the prefix restarted with z
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    QTest::keyClick(&panel.List(), row.key);
    EXPECT_EQ(panel.TypedPrefix(), row.prefix);
    EXPECT_EQ(SelectedNames(panel), std::vector<std::u16string>{row.selected});
  }
  EXPECT_EQ(document_->BookmarkPanelCurrent, FindBookmark(*document_, u"zed")->Ref());
  // An arrow key ends the typing: the prefix is emptied and the selection moves from row 4, "zed",
  // to row 3.
  QTest::keyClick(&panel.List(), Qt::Key_Up);
  EXPECT_EQ(panel.TypedPrefix(), "");
  EXPECT_EQ(SelectedNames(panel), std::vector<std::u16string>{u"beta"});
}

TEST_F(BookmarkPanelTest, DeleteKeyRemovesTheHighlightedBookmarksInOneUndo) {
  TScriptedUserInterfaceScope ui;
  TDoc& doc = Open();
  const std::string before = DumpDocument(doc);
  TBookmarkPanel& panel = Panel();
  panel.List().setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
  // setSelected adds rows 2 and 3 but leaves row 1 as the current one. The search for the next
  // item to select after the deletion therefore starts at "abc" and passes over the deleted rows
  // to "zed".
  for (int row : {2, 3}) panel.List().item(row)->setSelected(true);
  panel.List().setFocus();
  // The key press starts the command here, not Run, so the state that Run would fill in is filled
  // in by hand first.
  context_->panels = {};
  panel.AddState(context_->panels);
  EXPECT_EQ(context_->panels.bookmarksHighlighted, 3);
  QTest::keyClick(&panel.List(), Qt::Key_Delete);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"alpha", u"zed"}));
  // The first unselected item after the focused one is current now.
  EXPECT_EQ(SelectedNames(panel), std::vector<std::u16string>{u"zed"});
  doc.Undo();
  EXPECT_EQ(DumpDocument(doc), before);
  // Index -1 after a single Undo shows that the three deletions were stored as one step.
  EXPECT_EQ(doc.UndoIndex, -1);

  // The last bookmarks gone, the list is left disabled.
  panel.UpdateFromDoc();
  panel.List().selectAll();
  Run(panel, 4533);
  EXPECT_TRUE(Names().empty());
  EXPECT_FALSE(panel.List().isEnabled());
}

TEST_F(BookmarkPanelTest, RenameFromThePanelRetargetsTwoLinksInOneUndo) {
  TScriptedUserInterfaceScope ui;
  // The second link spells its target "BETA" and must follow the rename as well, while the link to
  // "zed" must stay as it is; hence the count of 2 further down.
  TDoc& doc = Open({u"alpha", u"abc", u"abd", u"beta", u"zed"},
                   {BuildHyperlinkField(u"", u"beta", u"tip"),
                    BuildHyperlinkField(u"", u"BETA", u""), BuildHyperlinkField(u"", u"zed", u"")});
  const std::string before = DumpDocument(doc);
  TBookmarkPanel& panel = Panel();
  panel.List().setCurrentRow(3, QItemSelectionModel::ClearAndSelect);
  // Stands in for the dialog: it checks what the command offers, enters the new name and returns
  // the command's own verdict on it.
  SetStrEditDialog([](const std::string& caption, std::u16string& value, int maxLength,
                      const std::function<bool(const std::u16string&)>& check) {
    EXPECT_EQ(caption, "Rename bookmark");
    EXPECT_EQ(value, u"beta");
    EXPECT_EQ(maxLength, 40);
    value = u"second";
    return check(value);
  });
  // The reply is queued before Run, since nothing can supply it once the command is running.
  ui->answers.push_back(TMsgResult::kResultYes);
  Run(panel, 4532);
  EXPECT_EQ(panel.List().item(3)->text(), "second");
  EXPECT_EQ(SelectedNames(panel), std::vector<std::u16string>{u"second"});
  RefreshFieldList(doc);
  int retargeted = 0;
  for (const TField* field : doc.FieldList) {
    if (field->fieldType == kFieldTypeHyperlink &&
        field->text.find(u"second") != std::u16string::npos) {
      ++retargeted;
    }
  }
  EXPECT_EQ(retargeted, 2);
  doc.Undo();
  EXPECT_EQ(DumpDocument(doc), before);
}

TEST_F(BookmarkPanelTest, GoToAndLinkActOnTheHighlightedBookmark) {
  TScriptedUserInterfaceScope ui;
  TDoc& doc = Open();
  TBookmarkPanel& panel = Panel();
  panel.List().setCurrentRow(3, QItemSelectionModel::ClearAndSelect);
  Run(panel, 4530);
  // "beta" starts at 14, after three words of 5, 3 and 3 letters and a space behind each.
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(0, 14)), 0);

  // A double-click goes there too.
  const QRect item = panel.List().visualItemRect(panel.List().item(1));
  // Item rectangles are in viewport coordinates, and an item view takes its mouse events there, so
  // the click goes to the viewport and not to the list itself.
  QTest::mouseDClick(panel.List().viewport(), Qt::LeftButton, {}, item.center());
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(0, 6)), 0);

  // Selects "see" in the second paragraph, the text the new link is to cover. The five bookmarks
  // and this link make the six fields expected below.
  Select(doc, 1, 0, 1, 3, 1);
  panel.List().setCurrentRow(4, QItemSelectionModel::ClearAndSelect);
  Run(panel, 4536);
  RefreshFieldList(doc);
  ASSERT_EQ(doc.FieldList.size(), 6u);
  const TField* link = FieldWithTypeAt(doc, MakePos(1, 1), kFieldTypeHyperlink);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text, BuildHyperlinkField(u"", u"zed", u""));
}

TEST_F(BookmarkPanelTest, HoverShowsTheBookmarkedTextWhileTheOptionIsOn) {
  TDoc& doc = Open({u"alpha", u"abc", u"abd"});
  doc.Caret = MakePos(0, 6);
  TBookmarkPanel& panel = Panel();
  auto& flags = GetConfigMan().Options().view.flags;
  const auto savedFlags = flags;
  // The rows run in order on one panel. "alpha again" brings a preview back, so that the last row,
  // on the same item, shows that switching the option off leaves nothing displayed.
  const struct {
    const char* what;
    int row;
    bool previews;
    int start, end;  // of the text shown for a moment; start -1: nothing shown
  } rows[] = {
      {"alpha", 0, true, 0, 5},
      {"abd", 2, true, 10, 13},
      {"abc starts at the caret", 1, true, -1, 0},
      {"alpha again", 0, true, 0, 5},
      {"the option off", 0, false, -1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Bit 0x200 of the view flags is the option under test; the other bits keep their saved
    // values. The flags are a reference into the global options, so they are written back after
    // the loop.
    flags = row.previews ? (savedFlags | 0x200) : (savedFlags & ~0x200);
    const QRect item = panel.List().visualItemRect(panel.List().item(row.row));
    // Straight to the list: a moved pointer would reach the document window too.
    QWidget& viewport = *panel.List().viewport();
    QMouseEvent move(QEvent::MouseMove, item.center(), viewport.mapToGlobal(item.center()),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&viewport, &move);
    const TFragmentShow& show = ViewOf(doc).FragmentShow;
    EXPECT_EQ(show.state != 0, row.start >= 0);
    if (row.start < 0) continue;
    ASSERT_EQ(show.shown.Count(), 1);
    EXPECT_EQ(show.shown.Range(0).start.offset, row.start);
    EXPECT_EQ(show.shown.Range(0).end.offset, row.end);
    // The list waits while the document shows a bookmark for a moment.
    panel.UpdateFromDoc();
    EXPECT_EQ(panel.List().count(), 3);
  }
  flags = savedFlags;
}

TEST_F(BookmarkPanelTest, WithoutThePanelItsCommandsAreOff) {
  Open();
  TBookmarkPanel& panel = Panel();
  context_->panels = {};
  panel.AddState(context_->panels);
  // The command has to be enabled first. The highlighted state then stays the same, so the missing
  // runner alone accounts for the commands being off.
  EXPECT_TRUE(IsCommandEnabled(4533));
  SetBookmarkPanelRunner({});
  for (std::int32_t command : {4530, 4532, 4533, 4536}) {
    EXPECT_FALSE(IsCommandEnabled(command)) << command;
  }
}

TEST_F(BookmarkPanelTest, AHintShowsOnlyTheNamesTooWideForTheList) {
  Open({u"alpha", kLongName});
  TBookmarkPanel& panel = Panel();
  // The long name comes first, so the second row also checks that a hint already on screen is
  // taken away over a name that fits.
  const struct {
    int row;
    bool shown;
  } rows[] = {{1, true}, {0, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    const QRect item = panel.List().visualItemRect(panel.List().item(row.row));
    // Sending the tooltip event directly avoids waiting for the pointer to rest over the item.
    QHelpEvent help(QEvent::ToolTip, item.center(),
                    panel.List().viewport()->mapToGlobal(item.center()));
    QCoreApplication::sendEvent(panel.List().viewport(), &help);
    const TListBoxHintWindow* hint = panel.HintWindow();
    // A hint window that was never created counts as not shown, the same as a hidden one.
    EXPECT_EQ(hint && hint->isVisible(), row.shown);
    if (!row.shown) continue;
    EXPECT_EQ(hint->Text().toStdU16String(), kLongName);
    // Laid over the item: its text starts where the item's does.
    const QPoint itemTopLeft = panel.List().viewport()->mapToGlobal(item.topLeft());
    // The window is larger than the item by its border, so it starts that much higher for the two
    // texts to lie on the same line.
    EXPECT_EQ(hint->geometry().top(), itemTopLeft.y() - TListBoxHintWindow::kBorder);
    EXPECT_EQ(
        hint->geometry().left() + TListBoxHintWindow::kBorder + TListBoxHintWindow::kTextMargin,
        itemTopLeft.x() + kBoardItemMargin);
    // The hint must not activate its window, or the list would lose the keyboard while the user
    // types.
    EXPECT_TRUE(hint->testAttribute(Qt::WA_ShowWithoutActivating));
  }
}

TEST(BoardListDrawing, HintRectStaysOnTheMonitor) {
  const QRect monitor(0, 0, 800, 600);
  const struct {
    QRect client;
    int index, top, textWidth;
    QRect expected;
  } rows[] = {
      // left: 100 + 2 - 4 - 1; top: 50 + (3 - 1) x 18 - 1; width: text + 8 + 2.
      {QRect(100, 50, 150, 200), 3, 1, 300, QRect(97, 85, 310, 20)},
      // Wider than the room to the right: moved left to the monitor's edge.
      {QRect(600, 50, 150, 200), 0, 0, 300, QRect(490, 49, 310, 20)},
  };
  for (const auto& row : rows) {
    // The item height is 18, so the hint is 18 + 2 = 20 high. In the second row the left edge
    // would be 600 + 2 - 4 - 1 = 597 and the right 907, beyond 800; it moves to 800 - 310 = 490.
    EXPECT_EQ(ListHintRect(row.client, row.index, row.top, 18, row.textWidth, monitor),
              row.expected);
  }
}

TEST(BoardListDrawing, TheMatchIsThePrefixTypedInAnyCase) {
  const QFontMetrics metrics(QFont("DejaVu Sans", 9));
  const struct {
    const char* text;
    const char* typed;
    const char* matched;  // null: no match
  } rows[] = {
      {"Alpha", "al", "Al"},    {"Alpha", "ALPHA", "Alpha"}, {"Alpha", "alphab", nullptr},
      {"Alpha", "lp", nullptr}, {"Alpha", "", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    // The width is that of the item's own letters, "Al", not of the typed "al", because upper and
    // lower case may differ in width. Without a match it is 0, also for an empty prefix.
    EXPECT_EQ(MatchedTextWidth(metrics, row.text, row.typed),
              row.matched ? metrics.horizontalAdvance(row.matched) : 0);
  }
}

class BookmarkPanelPictures : public BookmarkPanelTest {
 protected:
  void Compare(QWidget& widget, const char* what) {
    // The list lays its items out when the events run.
    QCoreApplication::processEvents();
    const QImage picture = widget.grab().toImage();
    // The scale suffix gives each scale a reference picture of its own.
    const QString name = QString("bookmark-panel-%1%2").arg(what, uitest::ScaleSuffix());
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           name.toUtf8().constData()));
    // The comparison above does not end the function when it fails, so the picture is saved for
    // looking at in that case too.
    uitest::SaveForLooking(QPixmap::fromImage(picture), name);
  }
};

TEST_F(BookmarkPanelPictures, TypedMatchSelectionAndEmptyDocument) {
  // Moves the pointer far from the panel, so that hovering cannot change the pictures.
  QCursor::setPos(-1000, -1000);
  Open({u"alpha", u"abc", u"abd", u"beta", kLongName});
  TBookmarkPanel& panel = Panel(190, 110);
  panel.List().setFocus();
  QTest::keyClicks(&panel.List(), "ab");
  // After "ab" the selection is on "abc" in row 1; adding "beta" puts a selected row without a
  // typed match into the same picture.
  panel.List().item(3)->setSelected(true);
  Compare(panel, "list");

  Open({});
  // The panel still lists the bookmarks of the document that Open has just replaced, so it must
  // reread before the second picture.
  panel.UpdateFromDoc();
  Compare(panel, "empty");
}

}  // namespace bookmark_panel_test
}  // namespace qm
