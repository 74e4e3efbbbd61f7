// The popup list browser: its layout with and without navigation buttons,
// typing an item's beginning, the buttons held and clicked, the wheel, the
// place kept between showings, placement in the work area, and the popup
// itself driven by keys; its pictures at both scales.
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/PopupListBrowser.h"
#include "dialogs/DialogPictures.h"
#include "support/FreshProgramState.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/PopupListHook.h"

namespace qm::test {
namespace {

using TItems = std::vector<std::u16string>;

// Counting from 100 gives names of equal length, Item100, Item101 and so on, for up to 900 items.
// The digits are ASCII, so widening them one by one is enough.
TItems Numbered(int count) {
  TItems items;
  for (int i = 0; i < count; ++i) {
    std::u16string name = u"Item";
    for (char c : std::to_string(100 + i)) name += static_cast<char16_t>(c);
    items.push_back(name);
  }
  return items;
}

// A list may use three quarters of the work area, here 400 * 3 / 4 = 300. 14 rows need 286 and
// fit; 15 would need 306, so the buttons appear.
TEST(PopupListStateTest, ButtonsOnlyWhenTheListOutgrowsThreeQuartersOfTheWorkArea) {
  // Row height 20, list width 100, work area 400 high: 300 usable.
  const TPopupListState fits(Numbered(14), 20, 100, 400);  // 14 * 20 + 6 = 286
  EXPECT_FALSE(fits.ButtonsShown());
  EXPECT_EQ(fits.VisibleRows(), 14);
  EXPECT_EQ(fits.Height(), 286);
  // The width is the list's 100 plus 40. Less a border of 3 on both sides that leaves the 134 of
  // the list rectangle.
  EXPECT_EQ(fits.Width(), 140);
  EXPECT_EQ(fits.ListRect(), (TPopupRect{3, 3, 134, 280}));
  EXPECT_EQ(fits.ButtonAt(5, 5), kNoPopupButton);

  const TPopupListState tall(Numbered(15), 20, 100, 400);  // rows (300 - 6) / 20 = 14
  ASSERT_TRUE(tall.ButtonsShown());
  // Two of the 14 rows go to the button strips above and below, so 12 show items while the height
  // stays 14 * 20 + 6 = 286. The list starts one strip lower, at 3 + 20 = 23.
  EXPECT_EQ(tall.VisibleRows(), 12);
  EXPECT_EQ(tall.Height(), 286);
  EXPECT_EQ(tall.ListRect(), (TPopupRect{3, 23, 134, 240}));
  // Each strip fills the list's 134 as 20 + 20 + 94, with the wide button last above and first
  // below. The lower strip begins where the list ends, at 23 + 240 = 263.
  const TPopupRect buttons[] = {{3, 3, 20, 20},    {23, 3, 20, 20},   {43, 3, 94, 20},
                                {3, 263, 94, 20},  {97, 263, 20, 20}, {117, 263, 20, 20}};
  for (int i = 0; i < kPopupButtonCount; ++i) EXPECT_EQ(tall.ButtonRect(i), buttons[i]) << i;
  // 41 pixels into the list is row 41 / 20 = 2. The y of 10 below lies in the upper button strip
  // and so hits no item.
  EXPECT_EQ(tall.ItemAt(50, 23 + 41), 2);
  EXPECT_EQ(tall.ItemAt(50, 10), -1);
}

// The steps share one state and build on each other, so their order matters. "b" finds Beta, the
// first match without regard to case, and "br" moves on to bravo. "bra" still fits bravo, so only
// the caret moves. "brax" fits nothing: it beeps, empties the prefix and leaves the item. "C" then
// starts anew and keeps its case.
TEST(PopupListStateTest, TypingFindsTheFirstBeginningOrBeeps) {
  TPopupListState state({u"alpha", u"Beta", u"bravo", u"charlie"}, 20, 100, 1000);
  const struct {
    char16_t typed;
    TPopupTyping result;
    int current;
    const char16_t* prefix;
  } steps[] = {
      {u'b', TPopupTyping::kSelected, 1, u"b"},
      {u'r', TPopupTyping::kSelected, 2, u"br"},
      {u'a', TPopupTyping::kCaretMoved, 2, u"bra"},
      {u'x', TPopupTyping::kBeep, 2, u""},
      {u'C', TPopupTyping::kSelected, 3, u"C"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(static_cast<char>(s.typed));
    EXPECT_EQ(state.Type(s.typed), s.result);
    EXPECT_EQ(state.Current(), s.current);
    EXPECT_EQ(state.Prefix(), s.prefix);
  }
  // Home goes to alpha, which the typed C no longer describes, so the check has to drop the
  // prefix.
  state.Key(TPopupListState::TKey::kHome);
  state.CheckPrefix();
  EXPECT_EQ(state.Prefix(), u"") << "alpha does not begin with C";
}

// With 40 items and 12 visible rows the top can reach 40 - 12 = 28. Buttons 3, 4 and 5 move down
// by a line, by a page and to the end. The state runs on through the whole test, so each top
// depends on the steps before it.
TEST(PopupListStateTest, HeldButtonsRepeatPerTickAndClicksRunOnRelease) {
  TPopupListState state(Numbered(40), 20, 100, 400);  // 12 visible rows
  ASSERT_TRUE(state.ButtonsShown());
  EXPECT_FALSE(state.ButtonEnabled(0));
  EXPECT_TRUE(state.ButtonEnabled(5));
  state.PressButton(3);
  EXPECT_FALSE(state.Tick(true)) << "the first tick only counts";
  EXPECT_TRUE(state.Tick(true));
  EXPECT_TRUE(state.Tick(true));
  EXPECT_FALSE(state.Tick(false)) << "off the button: nothing";
  // Of the four ticks only the second and third scrolled, a line each.
  EXPECT_EQ(state.Top(), 2);
  EXPECT_FALSE(state.Release(true)) << "a line button that repeated is done";
  EXPECT_EQ(state.Top(), 2);
  state.PressButton(4);
  EXPECT_TRUE(state.Release(true));
  // 2 + 11 = 13. A page is a row short of the visible 12, so one row of the old view stays in
  // sight.
  EXPECT_EQ(state.Top(), 13) << "a page is visible rows - 1";
  state.PressButton(5);
  EXPECT_FALSE(state.Release(false)) << "released off the button";
  state.PressButton(5);
  state.Release(true);
  EXPECT_EQ(state.Top(), 28);
  EXPECT_FALSE(state.ButtonEnabled(3));
  EXPECT_EQ(state.Current(), 0) << "the buttons scroll; the current item stays";

  state.Wheel(120, false, 3);
  EXPECT_EQ(state.Top(), 25);
  // The wheel adds up partial turns: -60 alone moves nothing, and the second -60 completes the 120
  // of a full notch. As 28 is also the largest top, a longer move would end there too.
  state.Wheel(-60, false, 3);
  EXPECT_EQ(state.Top(), 25) << "half a notch waits";
  state.Wheel(-60, true, 3);
  EXPECT_EQ(state.Top(), 28);
  // A line count of -1 asks for a page per notch instead: 28 - 11 = 17.
  state.Wheel(120, false, -1);
  EXPECT_EQ(state.Top(), 17);
}

// End selects item 39 with the top at 28, and Page Up goes back 11 to item 28, which is already
// the first visible row. So the memory holds 28 for both the top and the current item.
TEST(PopupListStateTest, RestoresThePlaceOnlyWhereTheTextsStillMatch) {
  TPopupListState first(Numbered(40), 20, 100, 400);
  first.Key(TPopupListState::TKey::kEnd);
  first.Key(TPopupListState::TKey::kPageUp);
  const TPopupListMemory memory = first.Remember();
  EXPECT_EQ(memory.top, 28);
  EXPECT_EQ(memory.current, 28);

  TPopupListState same(Numbered(40), 20, 100, 400);
  same.Restore(memory);
  EXPECT_EQ(same.Top(), 28);
  EXPECT_EQ(same.Current(), 28);

  TItems renamed = Numbered(40);
  // Item 28 is both the remembered top and the current one, so changing this single text makes
  // both fall back to 0.
  renamed[28] = u"Renamed";
  TPopupListState changed(renamed, 20, 100, 400);
  changed.Restore(memory);
  EXPECT_EQ(changed.Top(), 0);
  EXPECT_EQ(changed.Current(), 0);

  // The top and the current item are judged apart. Item 28 still exists among the 30 with its text
  // unchanged and is selected again, while the top could be at most 30 - 12 = 18.
  TPopupListState shorter(Numbered(30), 20, 100, 400);
  shorter.Restore(memory);
  EXPECT_EQ(shorter.Top(), 0) << "28 + 12 rows no longer fit";
  EXPECT_EQ(shorter.Current(), 28);
}

// The popup is 200 by 100. Centring gives 100 + (600 - 200) / 2 = 300 and 100 + (400 - 100) / 2 =
// 250. From the point 950, 690 it would overrun the right and lower edges, so it is pulled back to
// 1000 - 200 = 800 and 700 - 100 = 600.
TEST(PopupListStateTest, PlacementStaysInsideTheWorkArea) {
  const TPopupRect work{0, 0, 1000, 700};
  const TPopupRect main{100, 100, 600, 400};
  const struct {
    const char* name;
    std::optional<TPopupPoint> at;
    int x;
    int y;
  } cases[] = {
      {"centred on the main window", std::nullopt, 300, 250},
      {"at the point", TPopupPoint{200, 300}, 200, 300},
      {"moved left and up", TPopupPoint{950, 690}, 800, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TPopupPoint place = PlacePopupList(200, 100, c.at, work, main);
    EXPECT_EQ(place.x, c.x);
    EXPECT_EQ(place.y, c.y);
  }
}

class PopupListFormTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  // The place is kept beyond a single popup, so without this a test would start on the item an
  // earlier one left.
  void SetUp() override { ForgetStringListPopupPlace(); }
};

TEST_F(PopupListFormTest, LettersAndEnterChooseAndALongItemIsCapped) {
  int chosen = -1;
  // The item of 100 wide letters would stretch the popup far beyond the others; it is there for
  // the width limit checked below.
  ShowStringListPopup({u"Apple", u"Banana", u"Blueberry", std::u16string(100, u'W')}, std::nullopt,
                      [&](int index) { chosen = index; });
  TBrowseStrListForm* popup = TBrowseStrListForm::Open();
  ASSERT_NE(popup, nullptr);
  // While it is up the main window looks active and the status bar takes no clicks.
  EXPECT_TRUE(StringListPopupFlags().keepMainCaptionActive);
  EXPECT_TRUE(StringListPopupFlags().statusBarIgnoresClicks);
  EXPECT_FALSE(popup->State().ButtonsShown());
  const QRect work = popup->screen()->availableGeometry();
  // The list may take two thirds of the work area's width; the 40 is what the popup adds to the
  // list's width.
  EXPECT_LE(popup->width(), work.width() * 2 / 3 + 40);
  QTest::keyClicks(popup, "bl");
  EXPECT_EQ(popup->State().Current(), 2);
  QTest::keyClick(popup, Qt::Key_Return);
  EXPECT_EQ(chosen, 2);
  QApplication::processEvents();
  // The popup is deleted later, and processEvents does not deliver deferred deletes by itself.
  // They are sent here explicitly so that Open() can be seen to return null. The old pointer is
  // dangling from here on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TBrowseStrListForm::Open(), nullptr);
  EXPECT_FALSE(StringListPopupFlags().keepMainCaptionActive);
  EXPECT_FALSE(StringListPopupFlags().statusBarIgnoresClicks);

  // The long item is gone, but Blueberry is still item 2 with the same text, so the remembered
  // place applies.
  ShowStringListPopup({u"Apple", u"Banana", u"Blueberry"}, TPopupPoint{0, 0}, [](int) {});
  popup = TBrowseStrListForm::Open();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->State().Current(), 2) << "the place is kept between showings";
  QTest::keyClick(popup, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TBrowseStrListForm::Open(), nullptr);
  ShowStringListPopup({}, std::nullopt, [](int) {});
  EXPECT_EQ(TBrowseStrListForm::Open(), nullptr) << "an empty list shows nothing";
}

class PopupListPicturesTest : public TDialogPicturesTest {
 protected:
  void SetUp() override { ForgetStringListPopupPlace(); }
};

TEST_F(PopupListPicturesTest, WithAndWithoutButtons) {
  TBrowseStrListForm small({u"Chapter_One", u"Figures", u"Summary"}, TPopupPoint{0, 0}, {},
                           nullptr);
  Compare(small, "popup-list");
  // As many rows as fill three quarters of this screen's height; five more are sure to bring up
  // the buttons whatever the screen.
  const int rows = small.screen()->availableGeometry().height() * 3 / 4 / small.State().RowHeight();
  TBrowseStrListForm tall(Numbered(rows + 5), TPopupPoint{0, 0}, {}, nullptr);
  tall.show();
  // End scrolls to the last rows, so this picture shows the buttons with the list at its bottom.
  QTest::keyClick(&tall, Qt::Key_End);
  Compare(tall, "popup-list-buttons");
}

}  // namespace
}  // namespace qm::test
