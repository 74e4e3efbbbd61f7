// The colour palette grid: where its parts go for a cell size, which buttons
// it builds and marks for a value, "More Colors..." through the colour
// dialog, the add button, and the combo box that drops the grid.
#include "ui/controls/ColorPalette.h"

#include <QColorDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/controls/CustomizeColors.h"
#include "ui/input/HotKeys.h"

namespace qm {
namespace {

// Calls the layout function with plain numbers, so no widget is needed. For cell 21 with one
// special and 72 colours, the eight columns are 8 * 21 = 168 wide and a margin of 7 on both sides
// makes 182. The special ends at 7 + 25 = 32, nine rows of 21 reach 221, and the 25 high buttons
// plus the margin give 253.
TEST(ColorPalLayoutTest, PartsSitWhereTheCellSizePutsThem) {
  struct TRow {
    int cell, specials, colors;
    bool custom;
    QSize size;
    // The ninth colour opens the second row of eight, so it shows both the row length and the row
    // height. Parts a row does not have, such as the separator without a custom colour, are
    // expected as null rectangles.
    QRect firstSpecial, ninthColor, custom_, add, separator, label, more, customize;
  };
  // Passed in as a fixed size, so the expected positions do not depend on the fonts of the
  // machine.
  const QSize label(70, 15);
  const TRow rows[] = {
      // The built-in 72 colours under one special: nine full rows.
      {21, 1, 72, false, {182, 253}, {7, 7, 168, 25}, {7, 53, 21, 21}, {}, {}, {}, {},
       {7, 221, 84, 25}, {91, 221, 84, 25}},
      // Two specials and a custom colour below the grid, right of its label.
      {21, 2, 72, true, {182, 313}, {7, 7, 168, 25}, {7, 78, 21, 21}, {91, 256, 21, 21},
       {112, 256, 21, 21}, {7, 250, 168, 2}, {14, 259, 70, 15}, {7, 281, 84, 25},
       {91, 281, 84, 25}},
      // An empty palette: the specials, the custom row and the two buttons.
      {21, 1, 0, true, {182, 99}, {7, 7, 168, 25}, {}, {91, 63, 21, 21}, {112, 63, 21, 21},
       {7, 57, 168, 2}, {14, 66, 70, 15}, {7, 67, 84, 25}, {91, 67, 84, 25}},
      // No specials, a partial last row, twice the cell size.
      {42, 0, 9, false, {350, 144}, {}, {7, 49, 42, 42}, {}, {}, {}, {}, {7, 91, 168, 46},
       {175, 91, 168, 46}},
  };
  for (const TRow& row : rows) {
    const TColorPalLayout layout =
        LayoutColorPal(row.cell, row.specials, row.colors, row.custom, label);
    const std::string at = "cell " + std::to_string(row.cell) + ", " +
                           std::to_string(row.colors) + " colours";
    EXPECT_EQ(layout.size, row.size) << at;
    EXPECT_EQ(layout.specials.size(), static_cast<std::size_t>(row.specials)) << at;
    if (row.specials > 0) {
      EXPECT_EQ(layout.specials[0], row.firstSpecial) << at;
    }
    // The custom colour has no list of its own: its cell is appended to the grid's, so 72 colours
    // with a custom one make 73 entries. The assertion stops the test before the indexing below
    // could run past the end.
    ASSERT_EQ(layout.colors.size(), static_cast<std::size_t>(row.colors + (row.custom ? 1 : 0)))
        << at;
    if (row.colors > 8) {
      EXPECT_EQ(layout.colors[8], row.ninthColor) << at;
    }
    if (row.custom) {
      EXPECT_EQ(layout.colors.back(), row.custom_) << at;
    }
    EXPECT_EQ(layout.add, row.add) << at;
    EXPECT_EQ(layout.separator, row.separator) << at;
    EXPECT_EQ(layout.label, row.label) << at;
    EXPECT_EQ(layout.more, row.more) << at;
    EXPECT_EQ(layout.customize, row.customize) << at;
  }
}

// Gives the tests a palette of automatic, red, green and blue, and logs the callbacks in events_
// in the order they fire. The automatic entry gets no button in the grid, so the colour buttons
// are red at 0, green at 1 and blue at 2.
class ColorPalTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  ColorPalTest() {
    // The user's palette is shared by all palette widgets and outlives the fixture, so it is
    // assigned anew here; otherwise a colour added or deleted by one test would reach the next.
    UserColorPalette() = {kPalAutomaticColor, MakeRgb(255, 0, 0), MakeRgb(0, 128, 0),
                          MakeRgb(0, 0, 255)};
    pal_.specialCaptions = {"Automatic", "No Color"};
    // The three special lists run in parallel: the entry at one index is the caption, value and
    // swatch of the same button.
    pal_.specialValues = {kPalAutomaticColor, kPalCaptionOnly};
    pal_.specialSwatches = {kPalAutomaticColor, kPalCaptionOnly};
    pal_.onSelect = [this](TColorPal&) { events_ += "select "; };
    pal_.onCloseUp = [this](TColorPal&) { events_ += "closeup "; };
    pal_.onPaletteChanged = [this](TColorPal&) { events_ += "changed "; };
  }

  // The colours of the grid's buttons and which of them show down.
  std::string Marked() const {
    // Special buttons come first as s or S, then the grid as dots or X, capital or X meaning down.
    // "s.X." is one special up and green down; a custom colour's button comes last, as in "s...X".
    std::string marks;
    for (const TPalSpeedButton* b : pal_.SpecialButtons()) marks += b->isChecked() ? 'S' : 's';
    for (const TPalSpeedButton* b : pal_.ColorButtons()) marks += b->isChecked() ? 'X' : '.';
    return marks;
  }

  TColorPal pal_;
  std::string events_;
};

TEST_F(ColorPalTest, TheValueDecidesTheCustomRowAndTheMarkedButton) {
  struct TRow {
    TColor value;
    bool second;
    bool custom;
    const char* marked;
  };
  const TRow rows[] = {
      {MakeRgb(0, 128, 0), false, false, "s.X."},
      {kPalAutomaticColor, false, false, "S..."},
      {MakeRgb(1, 2, 3), false, true, "s...X"},
      // A mixed selection marks nothing and adds no row.
      {kPalUndefinedColor, true, false, "ss..."},
      {kPalCaptionOnly, true, false, "sS..."},
  };
  for (const TRow& row : rows) {
    pal_.value = row.value;
    pal_.showSpecial2 = row.second;
    // The value and the flag are plain fields, so the grid has to be rebuilt before the buttons
    // reflect them.
    pal_.BuildColorPalette();
    EXPECT_EQ(pal_.ShowsCustom(), row.custom) << std::hex << row.value;
    // The palette is never shown in this test, so isVisible() would be false for any button;
    // isVisibleTo() tells whether the button would show along with its parent.
    EXPECT_EQ(pal_.AddButton()->isVisibleTo(&pal_), row.custom) << std::hex << row.value;
    EXPECT_EQ(Marked(), row.marked) << std::hex << row.value;
  }
}

TEST_F(ColorPalTest, ClickingAButtonSelectsItsColourAndAddingKeepsTheCustomOne) {
  // A value outside the palette brings up the custom row, and with it the add button clicked
  // below.
  pal_.value = MakeRgb(1, 2, 3);
  pal_.BuildColorPalette();
  pal_.show();
  QTest::mouseClick(pal_.AddButton(), Qt::LeftButton);
  EXPECT_EQ(UserColorPalette().back(), MakeRgb(1, 2, 3));
  EXPECT_FALSE(pal_.ShowsCustom()) << "the added colour is in the palette now";
  EXPECT_EQ(Marked(), "s...X");
  // The button is fetched only now, because adding the colour has rebuilt the grid.
  QTest::mouseClick(pal_.ColorButtons()[0], Qt::LeftButton);
  EXPECT_EQ(pal_.value, MakeRgb(255, 0, 0));
  EXPECT_EQ(Marked(), "sX...");
  // Adding reports a changed palette but no selection, since the value stays the same; picking red
  // then reports the selection.
  EXPECT_EQ(events_, "changed select ");
}

TEST_F(ColorPalTest, MoreColorsTakesTheDialogsColourAndCancelOnlyClosesUp) {
  // Differs from the value set next, so the colour the dialog opens on shows which of the two it
  // was given.
  SetLastCustomColor(MakeRgb(10, 20, 30));
  pal_.value = MakeRgb(255, 0, 0);
  pal_.BuildColorPalette();
  pal_.show();
  QColor offered;
  {
    // Has to be in place before the click, which does not return until the modal dialog has
    // closed. The block ends its life before the second handler is set up.
    uitest::TOnModal choose([&](QWidget& modal) {
      auto& dialog = dynamic_cast<QColorDialog&>(modal);
      offered = dialog.currentColor();
      dialog.setCurrentColor(QColor(1, 2, 3));
      dialog.accept();
    });
    QTest::mouseClick(pal_.MoreButton(), Qt::LeftButton);
    ASSERT_TRUE(choose.Ran());
  }
  EXPECT_EQ(offered, QColor(10, 20, 30)) << "the dialog opens on the last custom colour";
  EXPECT_EQ(LastCustomColor(), MakeRgb(1, 2, 3));
  EXPECT_EQ(pal_.value, MakeRgb(1, 2, 3));
  EXPECT_TRUE(pal_.ShowsCustom());
  // The palette closes up before the dialog runs its course and selects afterwards, so a cancelled
  // dialog leaves just the first event.
  EXPECT_EQ(events_, "closeup select ");

  events_.clear();
  {
    uitest::TOnModal cancel([](QWidget& modal) { dynamic_cast<QDialog&>(modal).reject(); });
    QTest::mouseClick(pal_.MoreButton(), Qt::LeftButton);
    ASSERT_TRUE(cancel.Ran());
  }
  EXPECT_EQ(pal_.value, MakeRgb(1, 2, 3));
  EXPECT_EQ(events_, "closeup ");
}

TEST_F(ColorPalTest, CustomizeRebuildsTheGridFromTheEditedPalette) {
  pal_.value = MakeRgb(255, 0, 0);
  pal_.BuildColorPalette();
  pal_.show();
  uitest::TOnModal edit([](QWidget& modal) {
    auto& form = dynamic_cast<TEditColPalForm&>(modal);
    // Deletes the entry the form has selected on opening, which is red, the current value.
    QTest::mouseClick(&form.DelBtn(), Qt::LeftButton);
    QTest::mouseClick(form.Buttons().Button(TDlgButtonKind::kOK), Qt::LeftButton);
  });
  QTest::mouseClick(pal_.CustomizeButton(), Qt::LeftButton);
  ASSERT_TRUE(edit.Ran());
  // Red left the palette, so it shows as the custom colour now.
  EXPECT_EQ(UserColorPalette().size(), 3u);
  EXPECT_TRUE(pal_.ShowsCustom());
  EXPECT_EQ(Marked(), "s..X");
  // The value is still red, so no selection is reported, only the changed palette.
  EXPECT_EQ(events_, "closeup changed ");
}

TEST_F(ColorPalTest, HighlightAndFontColourHintsNameTheirHotKeys) {
  InitHotKeyManager();
  const THotKey ctrlF9 = MakeHotKey(4, 0x78);
  // The colour is the command's parameter, written as decimal text; the automatic colour below is
  // written as a signed 32-bit number.
  GetHotKeyManager().AddComplexCommand(kHotKeyHighlight, std::to_string(MakeRgb(0, 128, 0)),
                                       ctrlF9);
  GetHotKeyManager().AddComplexCommand(
      kHotKeyHighlight, std::to_string(static_cast<std::int32_t>(kPalAutomaticColor)), ctrlF9);
  struct TRow {
    std::int32_t command;
    const char* special;
    const char* green;
  };
  // These strings are named variables because the table keeps only their c_str() pointers, which
  // must stay valid through the loop.
  const std::string key = HotKeyToText(ctrlF9);
  // An empty key text would make the row with a hot key look the same as those without one.
  ASSERT_FALSE(key.empty());
  const std::string green = ColorManager().ColorName(MakeRgb(0, 128, 0));
  const std::string withKey = FormatCaptionWithHotKey(green, ctrlF9);
  const TRow rows[] = {
      {704, key.c_str(), withKey.c_str()},
      {705, "", green.c_str()},
      {0, "", green.c_str()},
  };
  // Only command 704 picks up the keys registered above. The special button's hint is then the key
  // alone, and empty otherwise, while a colour's hint always has its name.
  for (const TRow& row : rows) {
    pal_.command = row.command;
    pal_.BuildColorPalette();
    EXPECT_EQ(pal_.SpecialButtons()[0]->toolTip().toStdString(), row.special) << row.command;
    EXPECT_EQ(pal_.ColorButtons()[1]->toolTip().toStdString(), row.green) << row.command;
  }
}

TEST_F(ColorPalTest, TheComboDropsTheGridBelowItAndAChoiceClosesIt) {
  QWidget owner;
  // Belongs to owner through the parent link. It has a grid of its own, not pal_, but that grid is
  // built from the same user palette, so button 1 is green here too.
  auto* combo = new TColorPalComboBox(&owner);
  combo->setGeometry(10, 10, 120, 24);
  int changes = 0;
  combo->onChange = [&](TColorPalComboBox&) { ++changes; };
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  combo->SetValue(MakeRgb(0, 0, 255));
  combo->showPopup();
  TColorPalForm& form = combo->DropForm();
  ASSERT_TRUE(form.isVisible());
  // The form's top left corner meets the combo's bottom left one, at (0, 24) in the combo's own
  // coordinates.
  EXPECT_EQ(form.pos(), combo->mapToGlobal(QPoint(0, combo->height())));
  EXPECT_EQ(form.size(), combo->Pal().size());
  QTest::mouseClick(combo->Pal().ColorButtons()[1], Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(combo->Value(), MakeRgb(0, 128, 0));
  // Counted from before SetValue(), so this also shows that setting the value from code fires no
  // change.
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace qm
