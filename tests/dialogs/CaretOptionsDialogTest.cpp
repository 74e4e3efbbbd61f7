// The Text Cursor Options dialog: what its choices leave in the settings
// file, the controls it greys, the blinking preview, and its pictures.
#include "dialogs/CaretOptionsDialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Environment.h"
#include "core/Files.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "dialogs/DialogPictures.h"
#include "support/FreshProgramState.h"
#include "support/TempHome.h"

namespace qm {
namespace {

// Takes the editing options through a whole save: an empty settings file is loaded for the other
// options, `editing` replaces that part, and the bytes that Save produces are parsed again as a
// new file. Returns nullopt when the key was not written, which is how the tests below recognise a
// value left at its default.
std::optional<std::string> Saved(const TEditOptions& editing, std::string_view key) {
  TConfigMan manager;
  manager.SetServices({.screen = [] { return TScreenInfo{}; }, .localeIsMetric = [] { return true; }});
  SetCurrentSettings(TIniFile::FromBytes(""));
  manager.Load();
  manager.Options().editing = editing;
  TIniFile out(u"unused", true);
  manager.Save(out);
  SetCurrentSettings(nullptr);
  auto file = TIniFile::FromBytes(out.FileBytes());
  file->OpenSection("Edit");
  // The fallback text begins with a control character, so a key that is missing can be told from
  // one written with an empty value. Both lines must use the same text.
  const std::string value = file->ReadString(key, "\x01missing");
  if (value == "\x01missing") return std::nullopt;
  return value;
}

class CaretOptionsDialogTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  // home_ is a member, so the temporary home exists before this asks for the user data folder and
  // goes away after TearDown has cleared the roots.
  void SetUp() override { SetStoredPathRoots(GetProgramFolder(kUserDataFolder), u""); }
  void TearDown() override { SetStoredPathRoots(u"", u""); }

  // The record after the user's steps on a dialog over the defaults.
  static TCaretRecord After(const std::function<void(TCaretOptForm2&)>& steps) {
    TCaretOptForm2 form(TCaretRecord{});
    steps(form);
    return form.Record();
  }
  // The handler is given the box itself, so the value has to be set before onChange is called.
  static void ChooseColor(TColorPalComboBox& box, TColor color) {
    box.SetValue(color);
    box.onChange(box);
  }

  testing::TTempHome home_;
};

// Each row plays its steps on a fresh form, writes the resulting record into fresh options and
// reads the four keys back from the saved bytes. nullopt in a row means the key must be absent
// from the file.
TEST_F(CaretOptionsDialogTest, ChoicesReachTheFourKeysAndWhiteIsStoredAsTheDefault) {
  struct TRow {
    const char* what;
    std::function<void(TCaretOptForm2&)> steps;
    std::optional<std::string> flags, color, overwriteColor, indicatorColor;
  };
  const std::vector<TRow> rows = {
      {"untouched", [](TCaretOptForm2&) {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"a 4-pixel red caret",
       [](TCaretOptForm2& form) {
         // The index is the width in pixels: index 4 becomes the byte 04 in the expected
         // 0x01050402.
         form.InsertWidthBox().setCurrentIndex(4);
         ChooseColor(form.InsertColorBox(), 0x0000FF);
       },
       // Bytes: flags 2, standard 4, overwrite 5, indicator size 1.
       std::to_string(0x01050402), "255", std::nullopt, std::nullopt},
      {"white carets",
       [](TCaretOptForm2& form) {
         // White means something different in the two boxes. For the insert caret the key stays
         // out of the file, while for the overwrite caret, whose key is absent when untouched, a 0
         // is written.
         ChooseColor(form.InsertColorBox(), 0xFFFFFF);
         ChooseColor(form.OverwriteColorBox(), 0xFFFFFF);
       },
       std::nullopt, std::nullopt, "0", std::nullopt},
      {"a large blue circle indicator, no navigation cursor",
       [](TCaretOptForm2& form) {
         // The indicator is off by default and its controls are greyed while it is.
         // QAbstractButton::click() does nothing on a disabled button, so this click must come
         // before the one on the circle.
         form.IndicatorBox().click();
         form.CircleButton().click();
         form.IndicatorSizeBar().setValue(9);
         ChooseColor(form.IndicatorColorBox(), 0xFF0000);
         // Turning navigation off clears 2 from the flags, and the indicator and circle add 1 and
         // 4, so the lowest byte goes from 2 to 5. With both widths 0 and size 9 the value is
         // 0x09000005.
         form.NavigationBox().click();
         form.OverwriteWidthBox().setCurrentIndex(0);
       },
       std::to_string(0x09000005), std::nullopt, std::nullopt, std::to_string(0xFF0000)},
  };
  for (const TRow& row : rows) {
    TEditOptions editing;
    WriteCaretRecord(After(row.steps), editing);
    // The defaults as the settings keep them are the record's own defaults.
    EXPECT_EQ(Saved(editing, "CaretFlags"), row.flags) << row.what;
    EXPECT_EQ(Saved(editing, "CaretCol"), row.color) << row.what;
    EXPECT_EQ(Saved(editing, "CaretOvrCol"), row.overwriteColor) << row.what;
    EXPECT_EQ(Saved(editing, "CaretIndCol"), row.indicatorColor) << row.what;
  }
}

// The defaults are kept in two places, what Load gives for an empty file and TCaretRecord's
// initial values. This fails when one is changed without the other.
TEST_F(CaretOptionsDialogTest, FreshSettingsReadAsTheDefaultRecord) {
  TConfigMan manager;
  SetCurrentSettings(TIniFile::FromBytes(""));
  manager.Load();
  SetCurrentSettings(nullptr);
  EXPECT_EQ(ReadCaretRecord(manager.Options().editing), TCaretRecord{});
}

TEST_F(CaretOptionsDialogTest, TheIndicatorsControlsGreyWithoutLosingTheirValuesAndRestoreEnds) {
  TCaretRecord record;
  record.flags |= kCaretIndicator | kCaretIndicatorCircle;
  record.indicatorSize = 7;
  TCaretOptForm2 form(record);
  EXPECT_TRUE(form.RestoreButton().isEnabled());
  // The record starts with the indicator on, so this click switches it off and greys the four
  // controls that depend on it.
  form.IndicatorBox().click();
  for (QWidget* control : std::initializer_list<QWidget*>{
           &form.TriangleButton(), &form.CircleButton(), &form.IndicatorSizeBar(),
           &form.IndicatorColorBox()})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  // The size and shape are still read from the greyed controls, so switching the indicator on
  // again would find 7 and the circle.
  EXPECT_EQ(form.Record().indicatorSize, 7);
  EXPECT_TRUE(form.CircleButton().isChecked());
  form.RestoreButton().click();
  EXPECT_EQ(form.Record(), TCaretRecord{});
  EXPECT_FALSE(form.RestoreButton().isEnabled());
}

// The columns in which the two phases differ, within the rows [top, bottom).
int BlinkingColumns(const QImage& on, const QImage& off, int top, int bottom) {
  // Both images must have the same size, as the loops take their bounds from `on` and read `off`
  // at the same points.
  int columns = 0;
  for (int x = 0; x < on.width(); ++x) {
    for (int y = top; y < bottom; ++y) {
      if (on.pixel(x, y) == off.pixel(x, y)) continue;
      // A column counts once however many of its rows differ, so the result is the caret's
      // thickness and not its area.
      ++columns;
      break;
    }
  }
  return columns;
}

TEST_F(CaretOptionsDialogTest, ThePreviewBlinksEachCaretAtItsThickness) {
  TCaretRecord record;
  record.insertWidth = 4;
  record.insertColor = 0x0000FF;
  const QSize size(400, 90);
  const QImage on = CaretPreviewImage(record, size, 1, true);
  const QImage off = CaretPreviewImage(record, size, 1, false);
  // The upper half of the 90-pixel preview holds the insert caret and the lower half the overwrite
  // caret, so each is measured in its own 45 rows.
  EXPECT_EQ(BlinkingColumns(on, off, 0, 45), 4);
  EXPECT_EQ(BlinkingColumns(on, off, 45, 90), 5) << "the overwrite caret's default is 5 pixels";
  // Red inverted into the grey ground.
  bool reddish = false;
  for (int x = 0; x < on.width() && !reddish; ++x) {
    // Row 22 is the middle of the upper half. The expected pixel fits red (255, 0, 0) XORed with a
    // ground of 127 per channel: 127 ^ 255 = 128 for red, and 127 stays for green and blue.
    if (on.pixel(x, 22) != off.pixel(x, 22)) reddish = on.pixel(x, 22) == qRgb(128, 127, 127);
  }
  EXPECT_TRUE(reddish);
  TCaretOptForm2 form(record);
  // The starting phase is read rather than assumed, and Blink is called directly so that the test
  // need not wait for a timer.
  const bool phase = form.BlinkPhase();
  form.Blink();
  EXPECT_NE(form.BlinkPhase(), phase);
}

class CaretOptionsPicturesTest : public test::TDialogPicturesTest {};

TEST_F(CaretOptionsPicturesTest, TheDialogWithTheIndicatorOn) {
  TCaretRecord record;
  record.flags |= kCaretIndicator;
  record.insertWidth = 3;
  TCaretOptForm2 form(record);
  Compare(form, "caret-options");
}

}  // namespace
}  // namespace qm
