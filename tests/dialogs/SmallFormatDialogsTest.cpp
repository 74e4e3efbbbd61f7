// The drop cap, proportional scaling and font sizes dialogs: the font
// sizes list's rules as a table, each dialog driven on a document (or the
// program's list) with what OK and Cancel leave, and their pictures.
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "core/settings/ConfigMan.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/DropCapDialog.h"
#include "dialogs/FontSizesDialog.h"
#include "dialogs/ScaleFontDialog.h"
#include "editing/DropCaps.h"
#include "layout/SelectionFormats.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/PictureCommands.h"
#include "ui/dialogs/ValueEdit.h"

namespace qm::test {
namespace {

using qm::testing::TScriptedUserInterfaceScope;

// Both casts are to references, so a dialog of the wrong class throws std::bad_cast instead of
// being skipped. Clicking the real button runs the dialog's own OK or Cancel handling, range
// checks included, which closing the form directly would bypass.
void PressButton(QWidget& modal, TDlgButtonKind kind) {
  dynamic_cast<TStdDlgForm&>(modal).Buttons().Button(kind)->click();
}

// ---- Font sizes ----

TEST(FontSizesTest, AddingInsertsInOrderOrSelectsWhatIsThere) {
  // The list holds half-points while the cases below add tenths of a point, so 105 tenths is
  // stored as 21. The default list has 16 entries, which is why a count of 16 means nothing was
  // inserted.
  const std::vector<std::int32_t> defaults(std::begin(kDefaultFontSizes),
                                           std::end(kDefaultFontSizes));
  // The `selected` column is the row that Add returns, whether it inserted the size or found it.
  // 113 tenths is 22.6 half-points, which rounds to 23, or 11.5 pt, and lands at row 4 just after
  // 11 pt. 12 pt is also at row 4, but in the list that did not grow.
  const struct {
    const char* name;
    std::int32_t tenths;
    int selected;
    std::size_t count;
  } cases[] = {
      {"10.5 between 10 and 11", 105, 3, 17},
      {"12 is there", 120, 4, 16},
      {"the largest at the end", 10000, 16, 17},
      {"the smallest first", 10, 0, 17},
      {"11.3 rounds to 11.5", 113, 4, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFontSizeList list(defaults);
    EXPECT_EQ(list.Add(c.tenths), c.selected);
    EXPECT_EQ(list.Sizes().size(), c.count);
    EXPECT_TRUE(std::ranges::is_sorted(list.Sizes()));
    // An insertion has to make the list differ from the defaults, while adding a size that is
    // already there must leave it counted as default.
    EXPECT_EQ(list.IsDefault(), c.count == 16);
  }
  // These are 8, 9 and 10 pt. Removing row 2 leaves {16, 18} and returns 1; removing row 0 leaves
  // {18} and returns 0; the next call is refused with nullopt and 18 stays.
  TFontSizeList list({16, 18, 20});
  EXPECT_EQ(list.Remove(2), 1) << "the last removed: the new last is selected";
  EXPECT_EQ(list.Remove(0), 0);
  EXPECT_EQ(list.Remove(0), std::nullopt) << "one size must stay";
  EXPECT_EQ(list.Sizes(), std::vector<std::int32_t>{18});
  list.RestoreDefault();
  EXPECT_TRUE(list.IsDefault());
  // The text is in points: 21 half-points gives "10.5", and a whole size such as 24 is written
  // without a decimal part.
  EXPECT_EQ(FontSizeText(21), "10.5");
  EXPECT_EQ(FontSizeText(24), "12");
}

class FontSizesDialogTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {};

TEST_F(FontSizesDialogTest, TheBoxKeepsToSizesTheSettingsCanHoldAndOKReplacesTheList) {
  TScriptedUserInterfaceScope ui;
  FormattingOptions().offeredFontSizes = {20, 24};
  // The handler has to be in place before ExecFontSizesDialog, which returns only once the dialog
  // is closed. The later check of Ran() matters because expectations inside a handler that was not
  // called would pass unnoticed.
  uitest::TOnModal act([&](QWidget& modal) {
    auto& form = dynamic_cast<TFontSizesForm&>(modal);
    EXPECT_EQ(uitest::ItemTexts(*dynamic_cast<QListWidget*>(&form.List())),
              (std::vector<std::string>{"10", "12"}));
    EXPECT_EQ(form.List().currentRow(), 0);
    EXPECT_TRUE(form.DefaultButton().isEnabled());
    form.SizeBox().setText("1500");  // 3000 half-points would not survive a restart
    form.AddButton().click();
    // 11.5 pt is 23 half-points, so it goes between 20 and 24 and row 1 becomes current. The
    // refused 1500 before it left no row behind, otherwise the rows used below would be different.
    form.SizeBox().setText("11.5");
    form.AddButton().click();
    EXPECT_EQ(form.List().currentRow(), 1);
    // The list is now 10, 11.5 and 12. Removing row 2 moves the selection to the new last row, so
    // the second click takes 11.5 without another selection and only 10 remains. The third click
    // is refused with a message.
    form.List().setCurrentRow(2);
    form.RemoveButton().click();
    form.RemoveButton().click();
    EXPECT_EQ(form.List().count(), 1);
    form.RemoveButton().click();
    EXPECT_EQ(form.List().count(), 1);
    PressButton(modal, TDlgButtonKind::kOK);
  });
  ASSERT_TRUE(ExecFontSizesDialog());
  ASSERT_TRUE(act.Ran());
  // One message comes from the size out of range and one from removing the last size, in that
  // order. Any other refusal along the way would change the count.
  ASSERT_EQ(ui->asked.size(), 2u);
  EXPECT_EQ(ui->asked[0].text, "The number must be between 1 and 1000.");
  EXPECT_EQ(ui->asked[1].text, "Font sizes must include at least one item.");
  EXPECT_EQ(FormattingOptions().offeredFontSizes, std::vector<std::int32_t>{20});
  // OK has to write the list twice: to the live formatting options, and to the settings that are
  // saved.
  EXPECT_EQ(GetConfigMan().Options().general.fontSizes, std::vector<std::int32_t>{20});
}

// The Default button is enabled only while the list differs from the defaults, so restoring turns
// it off and adding 9.5 turns it on again. The edits stay in the dialog until OK, which is why
// Cancel leaves {20, 24} in force.
TEST_F(FontSizesDialogTest, RestoreDefaultDisablesItselfAndCancelKeepsTheList) {
  FormattingOptions().offeredFontSizes = {20, 24};
  uitest::TOnModal act([&](QWidget& modal) {
    auto& form = dynamic_cast<TFontSizesForm&>(modal);
    form.DefaultButton().click();
    EXPECT_EQ(form.List().count(), 16);
    EXPECT_FALSE(form.DefaultButton().isEnabled());
    form.SizeBox().setText("9.5");
    form.AddButton().click();
    EXPECT_TRUE(form.DefaultButton().isEnabled());
    PressButton(modal, TDlgButtonKind::kCancel);
  });
  EXPECT_FALSE(ExecFontSizesDialog());
  ASSERT_TRUE(act.Ran());
  EXPECT_EQ(FormattingOptions().offeredFontSizes, (std::vector<std::int32_t>{20, 24}));
}

// ---- Proportional scaling ----

class TScaleWorld : public TRuleWorld {
 public:
  // The paragraph is rebuilt by hand so that it holds exactly two runs: "ab" at 22 half-points and
  // "cd" at 24, closed by the paragraph mark. The selection from 0 to 4 covers both runs.
  TScaleWorld() {
    InstallScaleFontDialog();
    TPar& par = P(u"");
    par.content.clear();
    par.AppendTag(kCharSize, 22);
    par.AppendText(u"ab");
    par.AppendTag(kCharSize, 24);
    par.AppendText(u"cd");
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    Sel(0, 0, 0, 4);
  }
  // The format is read at the position after the character, so offset 0 asks at position 1 for "a"
  // and offset 2 asks at position 3 for "c". Offsets count characters and not the size tags
  // between them.
  std::int32_t SizeAt(std::int32_t offset) {
    return CharFormatAt(doc, MakePos(0, offset + 1))[kCharSize];
  }
};

TEST(ScaleFontDialogTest, ScalingMultipliesEverySizeAsOneStep) {
  // The expected sizes are half-points: 50 % turns 22 and 24 into 11 and 12, and 150 % turns them
  // into 33 and 36. `step` tells whether an undo step is expected.
  const struct {
    const char* name;
    const char* typed;  // null: Cancel
    std::int32_t first, second;
    bool step;
  } cases[] = {
      {"50 % of 11 and 12 pt", "50", 11, 12, true},
      {"150 %", "150", 33, 36, true},
      {"100 % adds no step", "100", 22, 24, false},
      {"Cancel", nullptr, 22, 24, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScaleWorld w;
    const std::string before = w.Dump();
    uitest::TOnModal act([&](QWidget& modal) {
      auto& form = dynamic_cast<TScaleFontForm&>(modal);
      // The box must open at 200% in every pass, although the passes before it remembered 50 and
      // then 150. The remembered scale therefore may not outlive the world built for its pass.
      EXPECT_EQ(form.Box().text().toStdString(), "200%") << "the settings' default";
      if (!c.typed) {
        PressButton(modal, TDlgButtonKind::kCancel);
        return;
      }
      form.Box().setText(c.typed);
      PressButton(modal, TDlgButtonKind::kOK);
    });
    ExecuteFontCommand(12300);
    ASSERT_TRUE(act.Ran());
    EXPECT_EQ(w.SizeAt(0), c.first);
    EXPECT_EQ(w.SizeAt(2), c.second);
    // Cancel and a scale of 100 % must both leave the document and its undo list as they were, so
    // a scaling that changes no size may not record an empty step.
    if (!c.step) {
      EXPECT_TRUE(w.doc.UndoList.empty());
      EXPECT_EQ(w.Dump(), before);
      continue;
    }
    // Two runs change size, yet a single Undo has to bring both back. The remembered scale is
    // checked after that Undo because undoing the document must not reset it. `typed` is not null
    // here, since the Cancel row has no step.
    ASSERT_EQ(w.doc.UndoList.size(), 1u);
    w.doc.Undo();
    EXPECT_EQ(w.Dump(), before);
    EXPECT_EQ(RememberedFontScale(), std::stoi(c.typed)) << "kept for the next time";
  }
}

// The form is driven without being run modally, so ModalResult shows directly whether OK was
// accepted: kModalNone means it would stay open. 1001 is one above the limit, and the empty box
// gets a message of its own.
TEST(ScaleFontDialogTest, AnEmptyOrOutOfRangeBoxKeepsTheDialogOpen) {
  TScriptedUserInterfaceScope ui;
  TScaleFontForm form;
  form.Box().setText("1001");
  PressButton(form, TDlgButtonKind::kOK);
  EXPECT_EQ(form.ModalResult(), kModalNone);
  form.Box().setText("");
  PressButton(form, TDlgButtonKind::kOK);
  EXPECT_EQ(form.ModalResult(), kModalNone);
  ASSERT_EQ(ui->asked.size(), 2u);
  EXPECT_EQ(ui->asked[0].text, "The number must be between 1% and 1000%.");
}

// ---- Drop caps ----

class TDropCapWorld : public TRuleWorld {
 public:
  TDropCapWorld() {
    InstallDropCapDialog();
    // The settings are set before any dialog opens, because the insert dialog starts from them;
    // the 3 is what its lines box shows.
    GetConfigMan().Options().general.dropCapProperties = {1, 3, 0, 0, 0, 0, 0, 0};
    Text({u"Alpha beta gamma delta", u"Epsilon zeta", u"Eta theta"});
  }
  // Makes the drop cap through the command, without the dialog. It moves the caret to the start of
  // the paragraph and leaves an undo step, so tests place their own caret or selection afterwards
  // and clear the history if they count steps.
  void MakeDropCap(std::int32_t paragraph, std::int8_t lines) {
    TDropCapCommand command;
    command.settings = TDropCap{1, lines, 0, 0};
    Caret(paragraph, 0);
    PerformCommand(doc, dcDropCaps, &command);
  }
  // Gives null both for a paragraph without a drop cap field and for a field without settings. The
  // pointer leads into the document's field, so ask again after an edit or Undo instead of keeping
  // it.
  const TDropCap* DropCapOf(std::int32_t paragraph) {
    TField* field = doc.DropCapOfPar(paragraph);
    return field && field->dropCap ? &*field->dropCap : nullptr;
  }
};

TEST(DropCapDialogTest, InsertingMakesADropCapOfTheChosenLines) {
  TDropCapWorld w;
  w.Caret(0, 0);
  const std::string before = w.Dump();
  uitest::TOnModal act([](QWidget& modal) {
    auto& form = dynamic_cast<TDropCapForm&>(modal);
    EXPECT_EQ(form.LinesBox().text().toStdString(), "3") << "the remembered settings";
    form.ChoosePosition(1);
    form.LinesBox().setText("3");
    PressButton(modal, TDlgButtonKind::kOK);
  });
  InsertDropCap(w.doc);
  ASSERT_TRUE(act.Ran());
  ASSERT_TRUE(w.DropCapOf(0));
  EXPECT_EQ(w.DropCapOf(0)->lines, 3);
  EXPECT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

TEST(DropCapDialogTest, NoneDisablesTheValuesAndRemovesTheDropCaps) {
  TDropCapWorld w;
  w.MakeDropCap(0, 3);
  // Clears the step left by MakeDropCap, so that the one step counted below is the removal.
  // `before` is taken with the drop cap in place, which makes Undo prove that the drop cap
  // returns.
  w.doc.ClearUndoHistory();
  // The caret stands inside the paragraph, not at its start, and the dialog must still find the
  // paragraph's drop cap.
  w.Caret(0, 2);
  const std::string before = w.Dump();
  uitest::TOnModal act([](QWidget& modal) {
    auto& form = dynamic_cast<TDropCapForm&>(modal);
    EXPECT_TRUE(form.LinesBox().isEnabled());
    form.ChoosePosition(0);
    EXPECT_FALSE(form.LinesBox().isEnabled());
    EXPECT_FALSE(form.DistanceBox().isEnabled());
    EXPECT_FALSE(form.FontBox().isEnabled());
    PressButton(modal, TDlgButtonKind::kOK);
  });
  ExecutePictureCommand(w.doc, 15130);
  ASSERT_TRUE(act.Ran());
  EXPECT_FALSE(w.DropCapOf(0));
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

// The selection spans two drop caps of 3 and 4 lines, so no single value can be shown. An empty
// box on OK means "leave as it is": position 2 is applied to both, while the lines stay 3 and 4.
TEST(DropCapDialogTest, LinesThatDifferStayEmptyAndEachDropCapKeepsItsOwn) {
  TDropCapWorld w;
  w.MakeDropCap(0, 3);
  w.MakeDropCap(1, 4);
  w.Sel(0, 1, 1, 3);
  uitest::TOnModal act([](QWidget& modal) {
    auto& form = dynamic_cast<TDropCapForm&>(modal);
    EXPECT_TRUE(form.LinesBox().text().isEmpty());
    form.ChoosePosition(2);
    PressButton(modal, TDlgButtonKind::kOK);
  });
  ExecutePictureCommand(w.doc, 15130);
  ASSERT_TRUE(act.Ran());
  ASSERT_TRUE(w.DropCapOf(0) && w.DropCapOf(1));
  EXPECT_EQ(w.DropCapOf(0)->position, 2);
  EXPECT_EQ(w.DropCapOf(0)->lines, 3);
  EXPECT_EQ(w.DropCapOf(1)->position, 2);
  EXPECT_EQ(w.DropCapOf(1)->lines, 4);
}

TEST(DropCapDialogTest, CancelChangesNothing) {
  TDropCapWorld w;
  w.Caret(0, 0);
  const std::string before = w.Dump();
  uitest::TOnModal act([](QWidget& modal) {
    // Choosing a position changes only the form. The document is not touched before OK, so Cancel
    // has nothing to undo and adds no step.
    dynamic_cast<TDropCapForm&>(modal).ChoosePosition(1);
    PressButton(modal, TDlgButtonKind::kCancel);
  });
  InsertDropCap(w.doc);
  ASSERT_TRUE(act.Ran());
  EXPECT_EQ(w.Dump(), before);
  EXPECT_TRUE(w.doc.UndoList.empty());
}

// ---- Pictures ----

class SmallFormatDialogsPicturesTest : public TDialogPicturesTest {};

// The forms are compared as they stand when built, without being run. The drop cap form gets
// explicit settings of position 1 and 3 lines, so its picture does not hang on what a document
// contains.
TEST_F(SmallFormatDialogsPicturesTest, EachDialog) {
  TDropCapChoice choice;
  choice.settings = TDropCap{1, 3, 0, 0};
  TDropCapForm dropCap(choice);
  Compare(dropCap, "drop-cap");
  TScaleFontForm scale;
  Compare(scale, "scale-font");
  TFontSizesForm sizes;
  Compare(sizes, "font-sizes");
}

}  // namespace
}  // namespace qm::test
