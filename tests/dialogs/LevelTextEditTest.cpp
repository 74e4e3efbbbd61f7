// The level-text editor driven by keys, the clipboard and the mouse: the
// 255-character limit, pastes cut at the limit and at a line break, refusals
// that beep, scrolling that keeps the caret visible, and clicks that land on
// the nearest item boundary of a placeholder's sample number.
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/LevelTextEdit.h"

namespace qm::test {
namespace {

// Sends key, clipboard and mouse events to one editor widget and checks the text, caret and scroll
// position that result. A small code such as 1 inside the text is a placeholder: a single item
// drawn as the sample number that onPlaceholder supplies. The scrolling and clicking checks rely
// on the width of 200 pixels set here. The callbacks count beeps and changes from zero in each
// test, as every test gets its own fixture.
class LevelTextEditTest : public ::testing::Test {
 protected:
  LevelTextEditTest() {
    edit.resize(200, 24);
    edit.onBeep = [this] { ++beeps; };
    edit.onChange = [this] { ++changes; };
    // Level 2's placeholder shows a wide sample number.
    edit.onPlaceholder = [](char16_t c) {
      // Code 1 means level 2, so levels count from zero. Its long sample gives the click test an
      // item wide enough to have two clear halves.
      return TLevelPlaceholderLook{c == 1 ? u"1.1.1" : u"7", LevelPlaceholderColour(c)};
    };
  }

  void Paste(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  }

  TLevelTextEdit edit;
  int beeps = 0;
  int changes = 0;
};

TEST_F(LevelTextEditTest, TypingStopsAtTheLimitWithABeep) {
  edit.SetText(std::u16string(254, u'x'), 254);
  // The first letter fills place 255 and counts as one change; the second is refused and counts as
  // one beep. SetText adds nothing to the changes.
  QTest::keyClicks(&edit, "ab");
  EXPECT_EQ(edit.Text().size(), 255u);
  EXPECT_EQ(edit.Text().back(), u'a');
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(changes, 1);
  // Control characters are not typed; Tab is left to move the focus.
  QTest::keyClick(&edit, Qt::Key_Tab);
  EXPECT_EQ(edit.Text().size(), 255u);
}

TEST_F(LevelTextEditTest, PasteIsCutAtTheLimitAndAtALineBreak) {
  // In the line break row the caret stands between X and Y, so ab goes in there and everything
  // from the break on is dropped.
  const struct {
    const char* name;
    QString clipboard;
    std::u16string before;
    int caret;
    std::u16string after;
    bool shiftInsert;
  } cases[] = {
      {"300 characters into an empty editor", QString(300, QLatin1Char('p')), u"", 0,
       std::u16string(255, u'p'), false},
      {"a line break third", QStringLiteral("ab\ncd"), u"XY", 1, u"XabY", false},
      {"Shift+Insert as well", QStringLiteral("q"), u"", 0, u"q", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit.SetText(c.before, c.caret);
    if (c.shiftInsert) {
      QGuiApplication::clipboard()->setText(c.clipboard);
      QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
    } else {
      Paste(c.clipboard);
    }
    EXPECT_EQ(edit.Text(), c.after);
  }
}

TEST_F(LevelTextEditTest, DeletingAtEitherEndBeepsAndDeletesPlaceholdersWhole) {
  const std::u16string text = {u'(', 1, u')'};
  edit.SetText(text, 0);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(beeps, 1);
  QTest::keyClick(&edit, Qt::Key_End);
  QTest::keyClick(&edit, Qt::Key_Delete);
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(edit.Text(), text);
  // From the end, Left puts the caret at 2, just after the placeholder. Backspace then removes
  // that item and leaves the caret at 1.
  QTest::keyClick(&edit, Qt::Key_Left);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.Text(), u"()");
  EXPECT_EQ(edit.Items().Caret(), 1);
  // The two refused deletions and the caret moves do not count as changes.
  EXPECT_EQ(changes, 1);
}

TEST_F(LevelTextEditTest, HomeAndEndScrollTheCaretIntoView) {
  edit.SetText(std::u16string(120, u'W'), 0);
  EXPECT_EQ(edit.Items().FirstVisible(), 0);
  QTest::keyClick(&edit, Qt::Key_End);
  // Refers to the editor's own items, so the check after Home sees the new scroll position.
  const TLevelTextItems& items = edit.Items();
  EXPECT_GT(items.FirstVisible(), 0);
  // The frame takes 3 pixels on each side, which leaves 194 for text. The items that fit from the
  // first visible one must end exactly at item 120.
  EXPECT_EQ(items.FirstVisible() + items.FitCount(items.FirstVisible(), 200 - 6), 120);
  EXPECT_LE(edit.CaretPoint().x(), 200 - 3);
  QTest::keyClick(&edit, Qt::Key_Home);
  EXPECT_EQ(items.FirstVisible(), 0);
  EXPECT_EQ(edit.CaretPoint().x(), 3);
}

TEST_F(LevelTextEditTest, AClickPutsTheCaretAtTheNearestItemBoundary) {
  const std::u16string text = {u'A', 1, u'B'};
  edit.SetText(text, 0);
  // Widths are measured because they depend on the font.
  const int a = edit.Items().Width(0);
  const int sample = edit.Items().Width(1);
  // The clicks land 2 pixels either side of the middle, so the sample must be wide enough to keep
  // both inside it.
  ASSERT_GT(sample, 10);
  // With A 8 pixels wide and a sample of 30, the middle lies at 3 + 8 + 15 = 26: a click at 24
  // gives caret 1, one at 28 gives caret 2.
  const struct {
    const char* name;
    int x;
    int caret;
  } cases[] = {
      {"left half of the sample number", 3 + a + sample / 2 - 2, 1},
      {"right half of the sample number", 3 + a + sample / 2 + 2, 2},
      {"far right", 190, 3},
      {"the frame", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(c.x, 12));
    EXPECT_EQ(edit.Items().Caret(), c.caret);
  }
}

}  // namespace
}  // namespace qm::test
