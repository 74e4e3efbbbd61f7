// The advanced combo box driven by keys: Up and Down open a closed list, a
// change fires only when the list closes on a choice, Esc leaves the choice
// and a typed text alone; its hint window follows the highlighted item and
// flips to the left of a box at the monitor's right edge.
#include "ui/controls/AdvComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

#include "support/ScriptedCommandContext.h"

namespace qm {
namespace {

class AdvComboBoxTest : public ::testing::Test {
 protected:
  AdvComboBoxTest() {
    box_.addItems({"alpha", "beta", "gamma", "delta"});
    box_.setCurrentIndex(1);
    box_.onChange = [this](TAdvComboBox& sender) { changes_.push_back(sender.currentIndex()); };
    box_.resize(120, 24);
    box_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&box_));
    box_.setFocus();
  }
  ~AdvComboBoxTest() override { box_.hidePopup(); }

  void InList(Qt::Key key) { QTest::keyClick(box_.view(), key); }

  testing::TScriptedCommandContextScope context_;
  TAdvComboBox box_;
  std::vector<int> changes_;
};

TEST_F(AdvComboBoxTest, DownOpensTheListAndOnlyAChoiceFiresAChange) {
  for (const Qt::Key opener : {Qt::Key_Down, Qt::Key_Up}) {
    changes_.clear();
    QTest::keyClick(&box_, opener);
    ASSERT_TRUE(box_.DroppedDown());
    EXPECT_EQ(box_.currentIndex(), 1) << "opening changed the selection";
    InList(Qt::Key_Down);
    InList(Qt::Key_Down);
    EXPECT_TRUE(changes_.empty()) << "moving through the list fired a change";
    InList(Qt::Key_Return);
    EXPECT_FALSE(box_.DroppedDown());
    EXPECT_EQ(changes_, std::vector<int>{3});
    box_.setCurrentIndex(1);
  }
  EXPECT_EQ(context_->sounds, (std::vector<std::int32_t>{TAdvComboBox::kDropSound,
                                                         TAdvComboBox::kDropSound}));
  // Nor does the wheel step a closed box.
  changes_.clear();
  QWheelEvent wheel(QPointF(10, 10), box_.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&box_, &wheel);
  EXPECT_EQ(box_.currentIndex(), 1);
  EXPECT_TRUE(changes_.empty());
}

TEST_F(AdvComboBoxTest, EscLeavesTheChoiceAndTheTypedText) {
  for (const bool editable : {false, true}) {
    box_.setEditable(editable);
    box_.setCurrentIndex(1);
    if (editable) box_.lineEdit()->setText("typed");
    int closeUps = 0;
    box_.onCloseUp = [&closeUps](TAdvComboBox&) { ++closeUps; };
    QTest::keyClick(&box_, Qt::Key_Down);
    InList(Qt::Key_Down);
    InList(Qt::Key_Escape);
    EXPECT_FALSE(box_.DroppedDown());
    EXPECT_EQ(closeUps, 1);
    EXPECT_EQ(box_.currentIndex(), 1);
    if (editable) {
      EXPECT_EQ(box_.currentText(), "typed");
    }
    EXPECT_TRUE(changes_.empty());
  }
}

// Typing an item's name and leaving the box chooses nothing; only Enter
// (the owner's key handling) or the list does.
TEST_F(AdvComboBoxTest, LeavingATypedItemNameChoosesNothing) {
  box_.setEditable(true);
  QWidget elsewhere;
  elsewhere.setFocusPolicy(Qt::StrongFocus);
  elsewhere.show();
  box_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&box_));
  box_.setFocus();
  box_.lineEdit()->clear();
  QTest::keyClicks(QApplication::focusWidget(), "gamma");
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  elsewhere.setFocus();
  EXPECT_FALSE(box_.hasFocus());
  EXPECT_TRUE(changes_.empty());
  EXPECT_EQ(box_.currentIndex(), 1);
  EXPECT_EQ(box_.currentText(), "gamma");
}

TEST_F(AdvComboBoxTest, TheHintFollowsTheHighlightAndHidesWithTheList) {
  auto* hint = new TComboBoxHint(box_, nullptr, 50, 230);
  QTest::keyClick(&box_, Qt::Key_Down);
  ASSERT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->size(), QSize(230, 50));
  EXPECT_EQ(hint->HotIndex(), 1);
  // Right of the list, level with its top.
  EXPECT_EQ(hint->pos().y(), box_.mapToGlobal(QPoint(0, 0)).y() + box_.height());
  EXPECT_GE(hint->pos().x(), box_.mapToGlobal(QPoint(0, 0)).x() + box_.width());

  const int before = hint->RepaintRequests();
  InList(Qt::Key_Down);
  EXPECT_EQ(hint->HotIndex(), 2);
  EXPECT_EQ(hint->RepaintRequests(), before + 1);
  // The same item highlighted again asks for no new picture.
  Q_EMIT box_.highlighted(2);
  EXPECT_EQ(hint->RepaintRequests(), before + 1);
  InList(Qt::Key_Escape);
  EXPECT_FALSE(hint->isVisible());
}

TEST(ComboBoxHintPlaceTest, FlipsLeftOnlyAtTheRightEdgeOfTheRightHalf) {
  const QRect monitor(0, 0, 1000, 800);
  struct TCase {
    QRect box;
    int listWidth;
    QPoint want;
  };
  const TCase cases[] = {
      {QRect(100, 40, 80, 20), 150, QPoint(250, 60)},  // room on the right
      {QRect(800, 40, 80, 20), 150, QPoint(570, 60)},  // past the edge, right half: left of the box
      {QRect(400, 40, 80, 20), 150, QPoint(550, 60)},  // ends at 780: fits
      {QRect(450, 40, 40, 20), 400, QPoint(850, 60)},  // past the edge, left half: stays right
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TComboBoxHint::HintPosition(c.box, c.listWidth, 230, monitor), c.want)
        << c.box.left();
  }
}

}  // namespace
}  // namespace qm
