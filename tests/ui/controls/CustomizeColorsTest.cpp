// The Customize Colors dialog driven by clicks: the user's palette changes
// only on OK, a colour already listed is selected rather than added twice,
// the buttons follow the selection, and an emptied list is stored as such.
#include "ui/controls/CustomizeColors.h"

#include <QColorDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/controls/ColorPalette.h"

namespace qm {
namespace {

constexpr TColor kRed = MakeRgb(255, 0, 0);
constexpr TColor kGreen = MakeRgb(0, 128, 0);
constexpr TColor kBlue = MakeRgb(0, 0, 255);

class CustomizeColorsTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  CustomizeColorsTest() { UserColorPalette() = {kPalAutomaticColor, kRed, kGreen, kBlue}; }

  // "Change", "Delete", up and down as E, D, U, N when enabled, else '-'.
  static std::string Enabled(const TEditColPalForm& form) {
    std::string marks;
    marks += form.EditBtn().isEnabled() ? 'E' : '-';
    marks += form.DelBtn().isEnabled() ? 'D' : '-';
    marks += form.UpBtn().isEnabled() ? 'U' : '-';
    marks += form.DownBtn().isEnabled() ? 'N' : '-';
    return marks;
  }

  static void Click(QPushButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }

  // Clicks the dialog's button and answers the colour dialog it opens.
  static void ChooseIn(QPushButton& button, QColor color) {
    uitest::TOnModal answer([color](QWidget& modal) {
      auto& dialog = dynamic_cast<QColorDialog&>(modal);
      dialog.setCurrentColor(color);
      dialog.accept();
    });
    Click(button);
    ASSERT_TRUE(answer.Ran());
  }

  // Runs the dialog over the user's palette with `act` on the shown form.
  static bool RunDialog(std::function<void(TEditColPalForm&)> act) {
    uitest::TOnModal onForm([&](QWidget& modal) { act(dynamic_cast<TEditColPalForm&>(modal)); });
    const bool ok = EditColorPalette();
    EXPECT_TRUE(onForm.Ran());
    return ok;
  }
};

TEST_F(CustomizeColorsTest, EditsReachThePaletteOnlyThroughOk) {
  const std::vector<TColor> before = UserColorPalette();
  const bool ok = RunDialog([](TEditColPalForm& form) {
    Click(form.DelBtn());
    Click(form.RestoreBtn());
    form.List().setCurrentRow(3);
    Click(form.UpBtn());
    Click(*form.Buttons().Button(TDlgButtonKind::kCancel));
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(UserColorPalette(), before);

  EXPECT_TRUE(RunDialog([](TEditColPalForm& form) {
    EXPECT_EQ(form.List().currentRow(), 0) << "the first colour starts selected";
    // Blue moves to the top; red takes its place at the end.
    form.List().setCurrentRow(2);
    Click(form.UpBtn());
    Click(form.UpBtn());
    EXPECT_EQ(form.List().currentRow(), 0) << "the moved colour stays selected";
    Click(*form.Buttons().Button(TDlgButtonKind::kOK));
  }));
  EXPECT_EQ(UserColorPalette(), (std::vector<TColor>{kPalAutomaticColor, kBlue, kRed, kGreen}));
}

TEST_F(CustomizeColorsTest, NewSelectsAListedColourInsteadOfAddingItTwice) {
  TEditColPalForm form;
  form.LoadPalette(UserColorPalette());
  form.show();
  ChooseIn(form.NewBtn(), QColor(0, 128, 0));
  EXPECT_EQ(form.List().count(), 3);
  EXPECT_EQ(form.List().currentRow(), 1);
  ChooseIn(form.NewBtn(), QColor(1, 2, 3));
  EXPECT_EQ(form.List().count(), 4);
  EXPECT_EQ(form.List().currentRow(), 3);
  EXPECT_EQ(form.List().item(3)->text().toStdString(), ColorManager().ColorName(MakeRgb(1, 2, 3)));
  // Change gives the selected entry the chosen colour and its name.
  form.List().setCurrentRow(0);
  ChooseIn(form.EditBtn(), QColor(0, 0, 255));
  EXPECT_EQ(form.ListedPalette(),
            (std::vector<TColor>{kPalAutomaticColor, kBlue, kGreen, kBlue, MakeRgb(1, 2, 3)}));
  EXPECT_EQ(form.List().item(0)->text().toStdString(), ColorManager().ColorName(kBlue));
}

TEST_F(CustomizeColorsTest, DeletingMovesTheSelectionAndTheButtonsFollow) {
  TEditColPalForm form;
  form.LoadPalette(UserColorPalette());
  form.show();
  struct TStep {
    int select;  // -1: keep
    bool remove;
    int selected;
    const char* buttons;
  };
  const TStep steps[] = {
      {0, false, 0, "ED-N"},  {1, false, 1, "EDUN"}, {2, false, 2, "EDU-"},
      {2, true, 1, "EDU-"},   {0, true, 0, "ED--"},  {-1, true, -1, "----"},
  };
  for (const TStep& step : steps) {
    if (step.select >= 0) {
      QListWidget& list = form.List();
      QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                        list.visualItemRect(list.item(step.select)).center());
    }
    if (step.remove) Click(form.DelBtn());
    EXPECT_EQ(form.List().currentRow(), step.selected) << step.select << step.remove;
    EXPECT_EQ(Enabled(form), step.buttons) << step.select << step.remove;
  }
}

TEST_F(CustomizeColorsTest, AnEmptiedListIsStoredAsAQuestionMark) {
  UserColorPalette() = {kPalAutomaticColor, kRed};
  EXPECT_TRUE(RunDialog([](TEditColPalForm& form) {
    Click(form.DelBtn());
    EXPECT_EQ(form.List().count(), 0);
    EXPECT_EQ(Enabled(form), "----");
    Click(*form.Buttons().Button(TDlgButtonKind::kOK));
  }));
  EXPECT_EQ(UserColorPalette(), std::vector<TColor>{kPalAutomaticColor});
  TIniFile file(u"unused", true);
  GetConfigMan().Save(file);
  EXPECT_NE(file.FileBytes().find("ColPal=?"), std::string::npos);
}

}  // namespace
}  // namespace qm
