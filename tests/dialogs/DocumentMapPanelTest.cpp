// The Headings panel driven by the mouse off screen: a drag down moves a
// heading with its text, a drag sideways changes its level, each one step
// that Undo takes back exactly; a drag that ends where it began leaves none.
// The map commands copy the shown headings and follow the level setting.
#include "dialogs/DocumentMapPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <gtest/gtest.h>

#include "core/AttrAccess.h"
#include "document/DocMapItems.h"
#include "editing/DocumentMapEditing.h"
#include "ui/RuleWorld.h"
#include "ui/commands/DocumentMapCommands.h"

namespace qm::test {
namespace {

class TMapWorld : public TRuleWorld {
 public:
  TMapWorld() {
    SetMapLevelLimit(kMapAllLevels);
    for (const auto& [text, level] : std::initializer_list<std::pair<std::u16string_view, int>>{
             {u"Intro", 0}, {u"intro text", 9}, {u"Details", 1}, {u"details text", 9},
             {u"Next", 0}, {u"next text", 9}}) {
      SetAttr(P(text).format, kParOutlineLevel, level);
    }
    Caret(0, 0);
    panel = std::make_unique<TDocumentMapPanel>(nullptr);
    panel->resize(240, 300);
    panel->UpdateFromDoc();
  }

  void Send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, panel->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(panel.get(), &event);
  }
  // Presses on the row's text, moves there in steps and lets go.
  void Drag(std::int32_t row, QPoint by) {
    const QPoint from = panel->RowTextRect(row).center();
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step) Send(QEvent::MouseMove, from + by * step / 4, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
  }
  std::string Texts() {
    std::string out;
    for (std::int32_t p = 0; p <= doc.StoryEnd(kStoryMain); ++p)
      out += (p ? "|" : "") + PlainText(doc, p);
    return out;
  }

  std::unique_ptr<TDocumentMapPanel> panel;
};

TEST(DocumentMapPanelTest, DragsMoveAndPromoteInOneStep) {
  struct TCase {
    const char* name;
    std::int32_t row;
    int rowsDown;   // whole rows
    int indents;    // whole indents to the right
    const char* texts;  // empty: unchanged, no step
    const char* levels; // of the headings after, in document order
  };
  const TCase cases[] = {
      {"Intro below Next", 0, 3, 0, "Details|details text|Next|next text|Intro|intro text", "211"},
      {"Next above Intro", 2, -2, 0, "Next|next text|Intro|intro text|Details|details text", "112"},
      {"Intro to its own row", 0, 1, 0, "", "121"},
      {"Details promoted", 1, 0, -1, "", "111"},
      {"Intro demoted twice", 0, 0, 2, "", "321"},
      {"Intro promoted past level 1", 0, 0, -2, "", "121"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMapWorld w;
    const std::string before = w.Dump();
    const std::string texts = w.Texts();
    // From the row's middle, whole rows less a third: the nearest row
    // boundary is the top of the row meant.
    const int down = c.rowsDown == 0 ? 0 : c.rowsDown * w.panel->RowHeight() - w.panel->RowHeight() / 3;
    const int threshold = QGuiApplication::styleHints()->startDragDistance();
    ASSERT_LT(threshold, w.panel->RowHeight());
    w.Drag(c.row, QPoint(c.indents * w.panel->Indent(), down));
    std::string levels;
    w.doc.DocMap.Refresh(w.doc);
    for (const TDocMapItem& item : w.doc.DocMap.Items()) levels += std::to_string(item.level + 1);
    EXPECT_EQ(levels, c.levels);
    const bool changes = std::string(c.texts).size() > 0 || std::string(c.levels) != "121";
    if (!changes) {
      EXPECT_EQ(w.Dump(), before);
      EXPECT_EQ(w.doc.UndoIndex, -1) << "no step";
      continue;
    }
    EXPECT_EQ(w.Texts(), std::string(c.texts).empty() ? texts : c.texts);
    ASSERT_EQ(w.doc.UndoIndex, 0);
    EXPECT_EQ(w.doc.UndoList[0]->Kind, 21);
    const std::string after = w.Dump();
    w.doc.Undo();
    EXPECT_EQ(w.Dump(), before);
    w.doc.Redo();
    EXPECT_EQ(w.Dump(), after);
  }
}

// Resting on a heading the narrow map cuts off shows its full text above
// it; one that fits shows nothing.
TEST(DocumentMapPanelTest, CutOffHeadingsShowTheirTextInAHint) {
  TMapWorld w;
  const auto hintShown = [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if ((top->windowFlags() & Qt::ToolTip) == Qt::ToolTip && top->isVisible()) return true;
    return false;
  };
  w.Send(QEvent::MouseMove, w.panel->RowTextRect(0).center(), Qt::NoButton);
  EXPECT_FALSE(hintShown());
  w.panel->resize(w.panel->RowTextRect(1).left() + 12, 300);
  w.Send(QEvent::MouseMove, w.panel->RowTextRect(1).topLeft() + QPoint(4, 4), Qt::NoButton);
  EXPECT_TRUE(hintShown());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w.panel.get(), &leave);
  EXPECT_FALSE(hintShown());
}

TEST(DocumentMapPanelTest, CommandsCopyTheMapAndFollowTheLevels) {
  TMapWorld w;
  ASSERT_TRUE(RunDocumentMapCommand(6521, &w.doc));
  EXPECT_EQ(MapLevelLimit(), 1);
  EXPECT_TRUE(DocumentMapCommandChecked(6521));
  ASSERT_TRUE(RunDocumentMapCommand(6585, &w.doc));
  EXPECT_EQ(w.clipboard->Data(kClipUnicodeText).value_or(""), "Intro\r\n\tDetails\r\nNext");
  // Collapsing every heading leaves the level-1 ones; the state the rules
  // read says promoting Next is not possible, demoting it is.
  ASSERT_TRUE(RunDocumentMapCommand(6551, &w.doc));
  EXPECT_EQ(ShownMapHeadings(w.doc).size(), 2u);
  SetMapSelected(*w.doc.DocMap[2].par, true);
  const TDocumentMapState state = MapStateOf(&w.doc, true);
  EXPECT_TRUE(state.listsHeadings);
  EXPECT_FALSE(state.selectedCanBePromoted);
  EXPECT_TRUE(state.selectedCanBeDemoted);
  // A new level setting clears every mark.
  DocumentMapAfterCommand(w.doc, 6528);
  EXPECT_EQ(w.doc.DocMap.SelectedCount(), 0);
}

}  // namespace
}  // namespace qm::test
