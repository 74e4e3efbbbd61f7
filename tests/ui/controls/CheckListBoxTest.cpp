// The check list box: clicks on check marks and text with and without Shift
// and Ctrl, Space, Ctrl+A and the select-all box over a list of eight items,
// some disabled, as one table; and a golden picture of its check marks.
#include "ui/controls/CheckListBox.h"

#include <QCheckBox>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/GuiPaintSupport.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"

namespace qm {
namespace {

// Holds an eight-item list in a form that starts hidden; tests that need real input or a picture
// show it themselves. OnText() and OnCheck() give points in viewport coordinates, which is what
// Click() expects. The table test reads its outcome through States() and clicks_.
class CheckListBoxTest : public testing::TWithTestServices, public ::testing::Test {
 public:  // the case table's actions use the helpers
  CheckListBoxTest() {
    form_.resize(220, 260);
    list_ = new TCheckListBox(&form_);
    list_->setGeometry(10, 10, 180, 200);
    for (int i = 0; i < 8; ++i) list_->addItem(QString("item %1").arg(i));
    // Counts calls, not items: an action that changes a whole range still adds one.
    list_->onClickCheck = [this](TCheckListBox&) { ++clicks_; };
  }
  // The application keeps the modifiers of the last mouse event: a plain
  // click below the items leaves none held for the tests that follow.
  ~CheckListBoxTest() override {
    // The members still exist while this body runs, so the list can take the click. Tests that
    // never show the form skip it. The point is two pixels above the viewport's bottom, so the
    // eight items have to end higher than that for it to miss them.
    if (form_.isVisible()) Click(QPoint(5, list_->viewport()->height() - 2));
  }

  // The states as digits, one per item.
  std::string States() const {
    // Adding the state to '0' gives one readable digit per item, with item 0 first: "00102000"
    // means item 2 is in state 1 and item 4 in state 2 (grey).
    std::string text;
    for (int i = 0; i < list_->count(); ++i) text += static_cast<char>('0' + list_->GetChecked(i));
    return text;
  }

  // Lands 12 pixels past the check area, halfway down the row, so the click counts as one on the
  // text and not on the mark.
  QPoint OnText(int item) const {
    const QRect r = list_->visualRect(list_->model()->index(item, 0));
    return QPoint(r.left() + list_->CheckAreaWidth() + 12, r.center().y());
  }
  QPoint OnCheck(int item) const {
    const QRect r = list_->visualRect(list_->model()->index(item, 0));
    return QPoint(r.left() + list_->CheckAreaWidth() / 2, r.center().y());
  }
  void Click(QPoint at, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, keys, at);
  }

  QWidget form_;
  // Owned by form_ through Qt's parent link, so the fixture does not delete it.
  TCheckListBox* list_ = nullptr;
  int clicks_ = 0;
};

TEST_F(CheckListBoxTest, ClicksKeysAndTheSelectAllBoxSetTheChecks) {
  using TAction = std::function<void(CheckListBoxTest&)>;
  struct TCase {
    const char* name;
    const char* initial;
    std::vector<int> disabled;
    // The row made current before the action. It is the other end of a Shift range: with 2
    // current, a click on 5 covers items 2 to 5.
    int current;
    TAction action;
    const char* expected;
    char box;  // 'y' checked, 'n' clear
    // How many times onClickCheck has to fire during the action; 0 also proves that a refused
    // click stays silent.
    int clicks;
  };
  // The Ctrl and Shift row, traced: from "00102000" with 2 current, item 2 goes 1 to 0, item 3
  // goes 0 to 1, grey item 4 goes to 1 and item 5 goes 0 to 1, giving "00011100" with a single
  // callback.
  const TCase cases[] = {
      {"a click on the check mark toggles it", "00000000", {}, 0,
       [](CheckListBoxTest& t) { t.Click(t.OnCheck(3)); }, "00010000", 'n', 1},
      {"a click on the text alone changes nothing", "00000000", {}, 0,
       [](CheckListBoxTest& t) { t.Click(t.OnText(3)); }, "00000000", 'n', 0},
      {"Ctrl on the text toggles the item", "00010000", {}, 0,
       [](CheckListBoxTest& t) { t.Click(t.OnText(3), Qt::ControlModifier); }, "00000000", 'n', 1},
      {"a disabled item's check does not toggle", "00010000", {3}, 0,
       [](CheckListBoxTest& t) { t.Click(t.OnCheck(3)); }, "00010000", 'n', 0},
      {"Shift on the text of 5 with 2 current checks 2 to 5", "00000000", {}, 2,
       [](CheckListBoxTest& t) { t.Click(t.OnText(5), Qt::ShiftModifier); }, "00111100", 'n', 1},
      {"Ctrl and Shift invert 2 to 5, grey becoming checked", "00102000", {}, 2,
       [](CheckListBoxTest& t) {
         t.Click(t.OnText(5), Qt::ShiftModifier | Qt::ControlModifier);
       },
       "00011100", 'n', 1},
      {"a range passes over a disabled item", "00000000", {4}, 2,
       [](CheckListBoxTest& t) { t.Click(t.OnText(5), Qt::ShiftModifier); }, "00110100", 'n', 1},
      {"Space toggles the current item", "00000000", {}, 1,
       [](CheckListBoxTest& t) { QTest::keyClick(t.list_, Qt::Key_Space); }, "01000000", 'n', 1},
      {"Ctrl+A with the first item checked clears all", "11010000", {}, 0,
       [](CheckListBoxTest& t) { QTest::keyClick(t.list_, Qt::Key_A, Qt::ControlModifier); },
       "00000000", 'n', 1},
      {"Ctrl+A with the first item clear checks all but the disabled", "01000000", {6}, 0,
       [](CheckListBoxTest& t) { QTest::keyClick(t.list_, Qt::Key_A, Qt::ControlModifier); },
       "11111101", 'y', 1},
      {"two disabled items and all others checked show the box checked", "11011011", {2, 5}, 0,
       [](CheckListBoxTest&) {}, "11011011", 'y', 0},
      {"a checked disabled item does not stand in for an unchecked one", "11111110", {0}, 0,
       [](CheckListBoxTest&) {}, "11111110", 'n', 0},
      {"clearing the box clears every item but the disabled", "11111111", {3}, 0,
       [](CheckListBoxTest& t) { t.list_->SelectAllBox()->click(); }, "00010000", 'n', 1},
      {"checking the box checks every item", "01020000", {}, 0,
       [](CheckListBoxTest& t) { t.list_->SelectAllBox()->click(); }, "11111111", 'y', 1},
  };
  for (const TCase& c : cases) {
    CheckListBoxTest& t = *this;
    // The cases share one list, so what the last case disabled is enabled again first. The marks
    // are then set with all items enabled, and the case's own items are disabled last.
    for (int i = 0; i < 8; ++i) list_->SetItemDisabled(i, false);
    for (int i = 0; i < 8; ++i) list_->SetChecked(i, c.initial[i] - '0');
    for (const int i : c.disabled) list_->SetItemDisabled(i, true);
    list_->AddSelectAllBox();
    form_.show();
    list_->setFocus();
    list_->setCurrentRow(c.current);
    // Reset after the setup, so that only callbacks caused by the action are counted.
    clicks_ = 0;
    c.action(t);
    EXPECT_EQ(States(), c.expected) << c.name;
    // The box ignores disabled items: "11011011" with 2 and 5 disabled shows it checked, while
    // "11111110" with 0 disabled leaves it clear because item 7 is enabled and unchecked.
    EXPECT_EQ(list_->SelectAllBox()->isChecked(), c.box == 'y') << c.name;
    EXPECT_EQ(clicks_, c.clicks) << c.name;
  }
}

TEST_F(CheckListBoxTest, StatesBeyondTheStoredOnesAreUnchecked) {
  list_->SetChecked(2, kCheckedGrey);
  EXPECT_EQ(list_->GetChecked(2), kCheckedGrey);
  EXPECT_EQ(list_->GetChecked(3), kUnchecked);
  // Valid rows are 0 to 7, so 1000 and -1 test both sides of the range; a row that does not exist
  // reads as unchecked.
  EXPECT_EQ(list_->GetChecked(1000), kUnchecked);
  EXPECT_EQ(list_->GetChecked(-1), kUnchecked);
}

TEST_F(CheckListBoxTest, TheSelectAllBoxSitsBelowTheListNextInTabOrder) {
  list_->AddSelectAllBox();
  const QCheckBox* box = list_->SelectAllBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "select all");
  // QRect::bottom() is top + height - 1, so a list at (10, 10) sized 180 by 200 ends at 209 and
  // the box belongs at (13, 212).
  EXPECT_EQ(box->pos(), QPoint(list_->x() + 3, list_->geometry().bottom() + 3));
  // The first widget after the list's own parts.
  QWidget* next = list_->nextInFocusChain();
  while (next != list_ && list_->isAncestorOf(next)) next = next->nextInFocusChain();
  // The walk passes over the list's own children, such as its viewport. It also stops on coming
  // full circle to the list, in which case this comparison fails instead of the loop running
  // forever.
  EXPECT_EQ(next, box);
}

TEST_F(CheckListBoxTest, CheckMarksMatchTheirGoldenPictures) {
  // Covers the three states, with a checked item both enabled (row 1, also the current one) and
  // disabled (row 3).
  const std::int32_t states[] = {kUnchecked, kChecked, kCheckedGrey, kChecked, kUnchecked};
  for (int i = 0; i < 5; ++i) list_->SetChecked(i, states[i]);
  list_->SetItemDisabled(3, true);
  list_->AddSelectAllBox();
  list_->setCurrentRow(1);
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  // At the screen's scale (the picture tests run again at scale 2).
  const QImage picture = form_.grab().toImage();
  // The whole form is grabbed because the select-all box lies outside the list. The scale is part
  // of the name, so pictures taken at different scales are kept apart.
  const QString name = "check-list" + uitest::ScaleSuffix();
  uitest::SaveForLooking(QPixmap::fromImage(picture), name);
  EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                         name.toUtf8().constData()));
}

}  // namespace
}  // namespace qm
