// The tree view over the hyper box: the markup of a small tree, clicks on
// expanders and captions, rows and scrolling into view, the height that
// snaps to whole rows; and the list box that shows its bar only when its
// items do not fit.
#include "ui/controls/ThemedTree.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "ui/controls/ThemedListBox.h"
#include "ui/controls/ThemedScrollBar.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {
namespace {

// Markup with its codes written as {n}.
std::string ReadableMarkup(std::u16string_view markup) {
  std::string text;
  for (const char16_t c : markup) {
    if (c < 32) {
      text += "{" + std::to_string(static_cast<int>(c)) + "}";
    } else {
      text += Utf16ToUtf8(std::u16string_view(&c, 1));
    }
  }
  return text;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
    text.replace(at, what.size(), with);
    at += with.size();
  }
  return text;
}

// Chapters (1) with Intro (2) and Body (3), which holds Detail (4); Notes
// (5), whose caption comes from a document with a stray link code in it.
class ThemedTreeTest : public ::testing::Test {
 protected:
  ThemedTreeTest() {
    TTreeNode& chapters = tree_.Root().Add(u"Chapters", 1);
    chapters.Add(u"Intro", 2);
    chapters.Add(u"Body", 3).Add(u"Detail", 4);
    tree_.Root().Add(u"No\x01tes", 5);
    tree_.resize(200, 10);
    tree_.MaxHeight = 400;
    tree_.OnSelect = [this](TTreeView&) { events_.push_back("select"); };
    tree_.OnActivate = [this](TTreeView&) { events_.push_back("activate"); };
    tree_.OnToggle = [this](TTreeView&) { events_.push_back("toggle"); };
  }

  // Clicks the link of the node's caption or, with a complement, expander.
  void ClickLink(std::int32_t id, bool isDouble = false) {
    THyperBox& box = tree_.Box();
    for (std::size_t i = 0; i < box.Lines().size(); ++i) {
      const THBLine& line = box.Lines()[i];
      int x = box.LineStartX(line);
      for (int k = 0; k < line.count; ++k) {
        const int w = line.widths[static_cast<std::size_t>(k)];
        const THyperBoxHLink* link = box.LinkAt(line.first + k);
        if (w > 0 && link && link->id == id) {
          const QPoint at(x + w / 2, box.TopMargin() +
                                         (static_cast<int>(i) - box.TopLine()) * box.LineHeight() +
                                         box.LineHeight() / 2);
          QTest::mouseMove(&box, at);
          if (isDouble) {
            QTest::mouseDClick(&box, Qt::LeftButton, {}, at);
          } else {
            QTest::mouseClick(&box, Qt::LeftButton, {}, at);
          }
          return;
        }
        x += w;
      }
    }
    ADD_FAILURE() << "no link " << id << " shown";
  }

  void Show() {
    tree_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
    tree_.Rebuild();
  }

  TTreeView tree_;
  std::vector<std::string> events_;
};

TEST_F(ThemedTreeTest, MarkupOfTheVisibleNodes) {
  tree_.Selected = 4;
  // Depth d is d times (space, code 11, space), then a space; an expander
  // link with the complement of the node's value, or code 11 for a leaf.
  const std::string expected =
      " {1}{2}-2{3}{6}{1} {12}{1}{2}1{3}Chapters{1}{12}{13}"
      " {11}  {11} {1}{2}2{3}Intro{1}{13}"
      " {11}  {1}{2}-4{3}{6}{1} {12}{1}{2}3{3}Body{1}{12}{13}"
      "SELECTION {11}  {11}  {11} {1}{2}4{3}Detail{1}NORMAL{13}"
      " {11} {1}{2}5{3}No tes{1}";
  const TInterfaceColors& colors = InterfaceColors();
  const auto pair = [](int code, TColor value) {
    return "{" + std::to_string(code) + "}" + std::to_string(value) + "{" + std::to_string(code) +
           "}";
  };
  std::string wanted = Replaced(expected, "SELECTION",
                                pair(16, colors.selectionBackground) + pair(14, colors.selectionText));
  wanted = Replaced(wanted, "NORMAL",
                    pair(16, CommandBarMetrics().barColor) + pair(14, colors.panelText));
  EXPECT_EQ(ReadableMarkup(tree_.Markup()), wanted);
  // Every caption is one link with its node's id, the stray code made a space.
  tree_.Rebuild();
  std::vector<std::int32_t> ids;
  for (const THyperBoxHLink& link : tree_.Box().Links()) ids.push_back(link.id);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{-2, 1, 2, -4, 3, 4, 5}));
}

TEST_F(ThemedTreeTest, ClicksSelectToggleAndActivate) {
  Show();
  ClickLink(5);
  EXPECT_EQ(tree_.Selected, 5);
  ClickLink(5);  // the selected node again: nothing new
  ClickLink(2, true);
  EXPECT_EQ(tree_.Selected, 2);
  EXPECT_EQ(events_, (std::vector<std::string>{"select", "select", "activate"}));

  // Collapsing the parent of the selection selects it, firing only the toggle.
  events_.clear();
  ClickLink(4);
  ASSERT_EQ(tree_.Selected, 4);
  events_.clear();
  ClickLink(~3);
  EXPECT_TRUE(TTreeNode::FindByData(tree_.Root(), 3)->Collapsed);
  EXPECT_EQ(tree_.Selected, 3);
  EXPECT_EQ(events_, std::vector<std::string>{"toggle"});
  // Collapsing a node that does not hold the selection keeps it.
  events_.clear();
  ClickLink(5);
  ClickLink(~1);
  EXPECT_EQ(tree_.Selected, 5);
  EXPECT_EQ(events_, (std::vector<std::string>{"select", "toggle"}));
}

TEST_F(ThemedTreeTest, RowsOfVisibleNodes) {
  TTreeNode::FindByData(tree_.Root(), 3)->Collapsed = true;
  for (const auto& [value, row] :
       {std::pair{1, 0}, {2, 1}, {3, 2}, {4, -1}, {5, 3}, {99, -1}}) {
    EXPECT_EQ(tree_.RowOf(value), row) << value;
  }
  TTreeNode::ExpandParents(*TTreeNode::FindByData(tree_.Root(), 4));
  EXPECT_EQ(tree_.RowOf(4), 3);
}

TEST_F(ThemedTreeTest, HeightSnapsToRowsAndScrollsIntoView) {
  for (int i = 0; i < 30; ++i) tree_.Root().Add(u"More " + Utf8ToUtf16(std::to_string(i)), 100 + i);
  Show();
  const int L = tree_.Box().LineHeight();
  const int m = tree_.Box().TopMargin();
  tree_.MaxHeight = 10 * L + 2 * m + 2 + L / 2;
  tree_.Rebuild();
  EXPECT_EQ(tree_.VisibleRows(), 10);
  EXPECT_EQ(tree_.height(), 10 * L + 2 * m + 2);
  EXPECT_TRUE(tree_.VertBar().Shown());
  EXPECT_FALSE(tree_.HorzBar().Shown());

  // Without a place for the top row the tree does not scroll.
  tree_.ScrollIntoView(129);
  EXPECT_EQ(tree_.Box().TopLine(), 0);
  int top = 0;
  tree_.TopRowRef = &top;
  tree_.ScrollIntoView(129);  // row 34: the last of the ten shown
  EXPECT_EQ(top, 25);
  tree_.ScrollIntoView(1);
  EXPECT_EQ(top, 0);
  top = 1000;
  tree_.Rebuild();
  EXPECT_EQ(top, 35 - 10);
}

TEST(ThemedListBoxTest, BarOnlyWhenItemsDoNotFit) {
  TListBoxEx list;
  list.SetItemHeight(16);
  list.resize(120, 10);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  list.resize(120, 5 * 16 + 2 * list.frameWidth());
  ASSERT_EQ(list.viewport()->height(), 80);
  for (int i = 0; i < 5; ++i) list.addItem(QString("item %1").arg(i));
  EXPECT_FALSE(ListNeedsScrollBar(list));
  EXPECT_FALSE(list.ScrollBar().Shown());
  list.addItem("one more");
  EXPECT_TRUE(ListNeedsScrollBar(list));
  EXPECT_TRUE(list.ScrollBar().Shown());
  QCoreApplication::processEvents();  // the list lays its items out
  auto* bar = list.ScrollBar().Widget();
  EXPECT_EQ(bar->geometry().right(), list.width() - list.frameWidth() - 1);
  // The bar scrolls the list.
  static_cast<TScrollBarEx*>(bar)->SetPosition(1);
  EXPECT_EQ(list.TopIndex(), 1);
  list.takeItem(0);
  EXPECT_FALSE(list.ScrollBar().Shown());
}

}  // namespace
}  // namespace qm
