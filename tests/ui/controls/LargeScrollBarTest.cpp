// The scroll bar with 32-bit positions: every action ends at the bar's own
// step within its range, and a thumb dragged to the end of a range far
// beyond 16 bits reads the maximum.
#include "ui/controls/LargeScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

class TProbedScrollBar95 : public TScrollBar95 {
 public:
  TProbedScrollBar95() : TScrollBar95(Qt::Vertical) {}
  QRect Thumb() {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  }
};

class LargeScrollBarTest : public ::testing::Test {
 protected:
  LargeScrollBarTest() {
    bar_.resize(16, 240);
    bar_.setRange(0, 100000);
    bar_.SetPageSize(1000);
    bar_.SetSmallChange(1);
    bar_.SetLargeChange(500);
    bar_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar_));
  }
  TProbedScrollBar95 bar_;
};

TEST_F(LargeScrollBarTest, ActionsStepByTheBarsOwnChangesWithinTheRange) {
  struct TCase {
    QAbstractSlider::SliderAction action;
    int from, expected;
  };
  const TCase cases[] = {
      {QAbstractSlider::SliderSingleStepAdd, 100000, 100000},
      {QAbstractSlider::SliderSingleStepSub, 10, 9},
      {QAbstractSlider::SliderPageStepAdd, 0, 500},  // the large change, not the page
      {QAbstractSlider::SliderPageStepSub, 100, 0},
      {QAbstractSlider::SliderToMaximum, 7, 100000},
      {QAbstractSlider::SliderToMinimum, 7, 0},
  };
  for (const TCase& c : cases) {
    bar_.setValue(c.from);
    bar_.triggerAction(c.action);
    EXPECT_EQ(bar_.value(), c.expected) << "action " << c.action << " from " << c.from;
  }
  EXPECT_EQ(bar_.pageStep(), 1000);
}

TEST_F(LargeScrollBarTest, TheThumbDraggedToTheEndReadsTheMaximum) {
  const QPoint grip = bar_.Thumb().center();
  QTest::mousePress(&bar_, Qt::LeftButton, {}, grip);
  QTest::mouseMove(&bar_, QPoint(grip.x(), bar_.height() / 2));
  EXPECT_GT(bar_.value(), 65535 / 2) << "the thumb did not track past 16 bits' half";
  QTest::mouseMove(&bar_, QPoint(grip.x(), bar_.height() + 100));
  QTest::mouseRelease(&bar_, Qt::LeftButton, {}, QPoint(grip.x(), bar_.height() + 100));
  EXPECT_EQ(bar_.value(), 100000);
}

}  // namespace
}  // namespace qm
