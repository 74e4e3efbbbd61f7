// The Lists panel off screen: what it lists and how, the highlight each
// document keeps, and its commands as single undo steps.
#include "dialogs/ListsPanel.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include "core/AttrAccess.h"
#include "core/settings/ConfigMan.h"
#include "document/AutoLists.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ListsPanelCommands.h"
#include "ui/commands/ParagraphFormatCommands.h"

namespace qm::test {
namespace {

class TPanelWorld : public TRuleWorld {
 public:
  TPanelWorld() {
    InstallParagraphCommands();
    InstallListsPanel();
    GetConfigMan().Options().view.listManagerType = kListsOfAllKinds;
  }
  ~TPanelWorld() override { SetListsPanelHooks({}); }
  using EditingFixture::StoryP;

  // A simple list over the paragraphs (bulleted or numbered).
  TAutoList& Simple(std::int32_t first, std::int32_t last, bool bullets) {
    TAutoList& list = List(first, last, bullets);
    list.flags |= kListSingleLevel;
    return list;
  }
  std::unique_ptr<TListsPanel> Panel() {
    auto panel = std::make_unique<TListsPanel>(nullptr);
    panel->resize(200, 400);
    return panel;
  }
  std::int32_t ListRef(std::int32_t p) { return GetAttr(doc.Par(p).format, kParList); }

  // The command as one step: undone, the document is as before; redone, as
  // after it. The next command starts from the document before.
  void RunUndoable(std::int32_t command, const std::function<void()>& check) {
    const std::string before = Dump();
    const std::int32_t index = doc.UndoIndex;
    context->panels.listHighlighted = true;
    context->panels.listsPanelExists = true;
    ExecuteCommand(command);
    check();
    const std::string after = Dump();
    ASSERT_EQ(doc.UndoIndex, index + 1);
    doc.Undo();
    EXPECT_EQ(Dump(), before);
    doc.Redo();
    EXPECT_EQ(Dump(), after);
    doc.Undo();
  }
};

TEST(ListsPanelTest, ADocumentWithoutListsShowsOneDimmedLine) {
  TPanelWorld w;
  w.Plain();
  const auto panel = w.Panel();
  EXPECT_TRUE(panel->Shown().empty());
  EXPECT_EQ(panel->List().count(), 1);
  EXPECT_FALSE(panel->List().isEnabled());
  EXPECT_EQ(panel->Highlighted(), nullptr);
}

// Lists come in document order, then those only styles use; the filter
// keeps one kind, and titles count what is shown.
TEST(ListsPanelTest, ListsOfTheDocumentAndTheFilter) {
  TPanelWorld w;
  w.Text({u"one", u"two", u"three", u"four"});
  TAutoList& bullets = w.Simple(0, 1, true);
  TAutoList& numbers = w.Simple(2, 3, false);
  TAutoList& styleOnly = w.List(0, 0, false);
  SetAttr(w.doc.Par(0).format, kParList, bullets.Ref());
  TStyle& style = w.doc.Styles.AddNewStyle();
  style.name = u"Outline";
  SetAttr(style.parFormat, kParList, styleOnly.Ref());
  w.Caret(2, 1);
  const auto panel = w.Panel();
  EXPECT_EQ(panel->Shown(), (std::vector<TAutoList*>{&bullets, &numbers, &styleOnly}));
  EXPECT_EQ(panel->Highlighted(), &numbers);
  EXPECT_EQ(panel->Title(2).toStdString(), "List 3 (outline)");

  panel->Filter().activated(1);
  panel->Filter().setCurrentIndex(1);
  EXPECT_EQ(GetConfigMan().Options().view.listManagerType, 1);
  EXPECT_EQ(panel->Shown(), (std::vector<TAutoList*>{&numbers}));
  EXPECT_EQ(panel->Title(0).toStdString(), "List 1");
}

// Each document keeps the list highlighted in it.
TEST(ListsPanelTest, EachDocumentKeepsItsHighlight) {
  TPanelWorld w;
  w.Text({u"one", u"two", u"three"});
  w.Simple(0, 0, true);
  TAutoList& second = w.Simple(1, 1, false);
  w.Caret(0, 0);
  const auto panel = w.Panel();
  panel->List().setCurrentRow(1);
  EXPECT_EQ(panel->Highlighted(), &second);

  TDoc other(true);
  other.InitNewDocument();
  w.context->active = &other;
  panel->Refresh();
  EXPECT_TRUE(panel->Shown().empty());
  w.context->active = &w.doc;
  panel->Refresh();
  EXPECT_EQ(panel->Highlighted(), &second);
}

// The panel's commands on the highlighted list, each one undo step; a list
// only headers use has nothing to select while the main text is edited, and
// its paragraph while the header is.
TEST(ListsPanelTest, CommandsOnTheHighlightedList) {
  TPanelWorld w;
  testing::TScriptedUserInterfaceScope ui;
  w.Text({u"one", u"two", u"three", u"four"});
  w.StoryP(kStoryHeadersFooters, u"head");
  TAutoList& first = w.Simple(0, 1, true);
  TAutoList& headerOnly = w.Simple(4, 4, false);
  w.Caret(3, 1);
  auto panel = w.Panel();
  ASSERT_EQ(panel->Shown().size(), 2u);

  panel->List().setCurrentRow(0);
  w.RunUndoable(9331, [&] { EXPECT_EQ(w.ListRef(3), static_cast<std::int32_t>(first.Ref())); });
  w.RunUndoable(9335, [&] {
    for (std::int32_t p = 0; p < 4; ++p) EXPECT_EQ(w.ListRef(p), 0) << p;
  });
  w.RunUndoable(9333, [&] { EXPECT_NE(w.ListRef(0), static_cast<std::int32_t>(first.Ref())); });

  panel->Refresh();
  panel->List().setCurrentRow(0);
  ExecuteCommand(9330);
  const std::int32_t last = w.doc.Selection.Count() - 1;
  EXPECT_EQ(w.doc.Selection.Range(0).start.paragraph, 0);
  EXPECT_EQ(w.doc.Selection.Range(last).end.paragraph, 1);
  EXPECT_EQ(w.doc.Caret.paragraph, 0);

  panel->List().setCurrentRow(1);
  ASSERT_EQ(panel->Highlighted(), &headerOnly);
  ExecuteCommand(9330);
  ASSERT_FALSE(ui->asked.empty());
  EXPECT_EQ(ui->asked.back().text,
            "This list actually includes no paragraphs, or such paragraphs are part of "
            "currently unavailable portions of this document.");

  // In the header being edited it selects the header's paragraph.
  w.EditHeader();
  w.doc.EditedHeaderFooter->start = MakePos(4, 0);
  w.doc.EditedHeaderFooter->end = MakePos(4, w.doc.Par(4).length);
  const std::size_t messages = ui->asked.size();
  ExecuteCommand(9330);
  EXPECT_EQ(ui->asked.size(), messages);
  ASSERT_EQ(w.doc.Selection.Count(), 1);
  EXPECT_EQ(w.doc.Selection.Range(0).start.paragraph, 4);
  EXPECT_EQ(w.doc.Caret.paragraph, 4);
}

}  // namespace
}  // namespace qm::test
