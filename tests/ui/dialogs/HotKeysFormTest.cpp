// The Hot Keys dialog over the live hot-key manager: reassigning asks and
// takes the key from its owner, refusals change nothing, Restore takes the
// built-in keys back, Restore All spares symbols and palette entries, Cancel
// puts every key back (those of symbols and palette entries too), OK with a
// key left unassigned asks first; the value lists; the Assigned Hot Keys
// rows and their copy; the hot-key box's strokes; the form pictured.
#include "ui/dialogs/HotKeysForm.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "editing/Clipboard.h"
#include "platform/gui/GuiPaintSupport.h"
#include "platform/gui/KeyCodes.h"
#include "support/FakeClipboard.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CommandManager.h"
#include "ui/controls/HotKeyBox.h"
#include "ui/input/FakeFormatPalette.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {
namespace {

using platform::kAltKey;
using platform::kCtrlKey;
using platform::kShiftKey;

// The tests work the form's lists and buttons and then ask the one hot-key manager who owns a key.
// Assign, Remove and Restore change that manager at once, not at OK, so ShowHotKeysDialog is what
// undoes them on Cancel. Answers to the form's questions are scripted in ui_->answers before the
// click that raises them, and ui_->asked keeps the texts for comparing. Symbols, value lines and
// palette entries own keys beside the commands, so tests of taking and restoring keys look at
// those too.
constexpr THotKey kDlgCtrlB = MakeHotKey(kCtrlKey, 'B');
constexpr THotKey kDlgCtrlI = MakeHotKey(kCtrlKey, 'I');
constexpr THotKey kDlgCtrlShiftQ = MakeHotKey(kCtrlKey | kShiftKey, 'Q');
constexpr THotKey kDlgCtrlAltJ = MakeHotKey(kCtrlKey | kAltKey, 'J');
constexpr THotKey kDlgCtrlAltP = MakeHotKey(kCtrlKey | kAltKey, 'P');
// Function keys have consecutive codes, so F1 + 6 is F7.
constexpr THotKey kDlgCtrlAltF7 = MakeHotKey(kCtrlKey | kAltKey, platform::kVkF1 + 6);
constexpr std::int32_t kDlgBold = 12120;
constexpr std::int32_t kDlgItalic = 12140;

// Bases are built in the order written and before the members, so the fresh program state is in
// place before the scripted context, user interface and palette are made, and outlives them.
class HotKeysFormTest : public testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  void SetUp() override {
    InitHotKeyManager();
    // Sizes are in half points: 16, 21 and 24 are listed as 8 pt, 10.5 pt and 12 pt.
    GetConfigMan().Options().general.fontSizes = {16, 21, 24};
    // Only the two system-wide services do anything here: they log their calls as text, such as
    // "register 845 Ctrl+Alt+F7", and register nothing with the system.
    SetHotKeyServices(
        {.restoreSavedSelection = {},
         .showHelpTopic = {},
         .insertAltCode = {},
         .altGrDown = {},
         .registerGlobal =
             [this](std::int32_t id, THotKey key) {
               global.push_back("register " + std::to_string(id) + " " + HotKeyToText(key));
               return true;
             },
         .unregisterGlobal =
             [this](std::int32_t id) { global.push_back("unregister " + std::to_string(id)); }});
  }
  // The services hold lambdas that capture this fixture, so they must be dropped before it is
  // destroyed.
  void TearDown() override { SetHotKeyServices({}); }

  THotKeyManager& Manager() { return GetHotKeyManager(); }
  // Types the key into the box and presses Assign.
  void Assign(THotKeysForm& form, THotKey key) {
    // A prefix left waiting in the box would take the next stroke as its second half, so the box
    // is emptied first.
    form.HotKeyBox().Clear();
    form.HotKeyBox().TakeStroke(HotKeyShift(key), static_cast<int>(HotKeyFirst(key)));
    // The second stroke goes in without modifiers, as a key stores none for it.
    if (HotKeySecond(key) != 0) form.HotKeyBox().TakeStroke(0, static_cast<int>(HotKeySecond(key)));
    // A failure here leaves only this helper, before Assign is pressed; the calling test goes on.
    ASSERT_EQ(form.HotKeyBox().Key(), key);
    form.AssignButton().click();
  }

  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui_;
  // Heading is entry number 1 in the palette calls below. A key of 0, as Plain has, means no key.
  testing::TFakeFormatPaletteScope palette_{{{u"Heading", kDlgCtrlAltP}, {u"Plain", 0}}};
  // The log of system-wide registrations, in call order.
  std::vector<std::string> global;
};

TEST_F(HotKeysFormTest, ReassigningCtrlBAsksAboutBoldAndRestoreTakesItBack) {
  THotKeysForm form;
  ASSERT_TRUE(form.Select(kHotKeyCategoryAllCommands, kDlgItalic));
  EXPECT_EQ(uitest::ItemTexts(form.AssignedList()), std::vector<std::string>{"Ctrl+I"});
  // Italic still has just its built-in key, so there is nothing to restore.
  EXPECT_FALSE(form.RestoreButton().isEnabled());
  ui_->answers = {kResultYes};
  Assign(form, kDlgCtrlB);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text,
            "The \"Ctrl+B\" hot key is already assigned to the \"Bold\" command.\rWould you like "
            "to reassign this hot key to the \"Italic\" command?");
  // The new key is added after the old one; a command can hold several.
  EXPECT_EQ(uitest::ItemTexts(form.AssignedList()), (std::vector<std::string>{"Ctrl+I", "Ctrl+B"}));
  EXPECT_TRUE(form.RestoreButton().isEnabled());
  EXPECT_EQ(Manager().CommandOfKey(kDlgCtrlB), kDlgItalic);

  ASSERT_TRUE(form.Select(kHotKeyCategoryAllCommands, kDlgBold));
  // "(None)" is a filler row and not a key, which is why the list and Remove are disabled with it.
  EXPECT_EQ(uitest::ItemTexts(form.AssignedList()), std::vector<std::string>{"(None)"});
  EXPECT_FALSE(form.AssignedList().isEnabled());
  EXPECT_FALSE(form.RemoveButton().isEnabled());
  EXPECT_EQ(uitest::ItemTexts(form.OriginalList()), std::vector<std::string>{"Ctrl+B"});
  EXPECT_TRUE(form.RestoreButton().isEnabled());
  form.RestoreButton().click();
  EXPECT_EQ(uitest::ItemTexts(form.AssignedList()), std::vector<std::string>{"Ctrl+B"});
  EXPECT_FALSE(form.RestoreButton().isEnabled());
  // Restoring Bold takes back Ctrl+B alone and leaves Italic its own Ctrl+I.
  EXPECT_EQ(Manager().KeysOfCommand(kDlgItalic), std::vector<THotKey>{kDlgCtrlI})
      << "the built-in key came back from Italic";
  EXPECT_EQ(Manager().CommandOfKey(kDlgCtrlB), kDlgBold);
}

// Refused or declined, a key changes nothing anywhere.
TEST_F(HotKeysFormTest, RefusedAndDeclinedKeysChangeNothing) {
  // Read from the command manager so that the expected message follows the caption.
  const std::string misspelling = GetCommandManager().GetCaption(845);
  // The first three rows are refused outright with a message: two reserved keys, one of them
  // reserved as a two-stroke key, and a command that may not use certain prefixes. The last is an
  // ordinary question about a taken key, which the scripted No declines.
  const struct {
    std::int32_t command;
    THotKey key;
    std::string said;
  } rows[] = {
      {kDlgBold, MakeHotKey(kCtrlKey, platform::kVkLeft),
       "The \"Ctrl+Left\" hot key is reserved. Please choose another hot key."},
      {kDlgBold, MakeHotKey(kCtrlKey, 'K', platform::kVkF1 + 3),
       "The \"Ctrl+K, F4\" hot key is reserved. Please choose another hot key."},
      {845, MakeHotKey(kCtrlKey, 'K', 'Q'),
       "The \"" + misspelling +
           "\" command cannot be associated with a hot key containing any of the following "
           "components:\r\rCtrl+K\rCtrl+Shift+K\rAlt+Shift+K"},
      {kDlgItalic, kDlgCtrlB,
       "The \"Ctrl+B\" hot key is already assigned to the \"Bold\" command.\rWould you like to "
       "reassign this hot key to the \"Italic\" command?"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.said);
    // Emptied for each row, so that a count of one below means this row's message.
    ui_->asked.clear();
    ui_->answers = {kResultNo};
    THotKeysForm form;
    ASSERT_TRUE(form.Select(kHotKeyCategoryAllCommands, row.command));
    Assign(form, row.key);
    ASSERT_EQ(ui_->asked.size(), 1u);
    EXPECT_EQ(ui_->asked[0].text, row.said);
    // Overrides lists the commands whose keys differ from the built-in ones, so an empty list
    // means that neither the command nor the key's owner was touched.
    EXPECT_TRUE(Manager().Overrides().empty());
  }
}

TEST_F(HotKeysFormTest, ValuesListTheirItemsAndTakeKeysFromSymbols) {
  THotKeysForm form;
  ASSERT_TRUE(form.Select(kHotKeyCategoryFontSizes, 16));
  EXPECT_EQ(uitest::ItemTexts(form.CommandList()),
            (std::vector<std::string>{"8 pt", "10.5 pt", "12 pt"}));
  // The same value heads both colour lists but reads differently: "Auto" as a font colour,
  // "(None)" as a highlight.
  ASSERT_TRUE(form.Select(kHotKeyCategoryFontColors, kAutoColorValue));
  EXPECT_EQ(form.CommandList().item(0)->text().toStdString(), "Auto");
  ASSERT_TRUE(form.Select(kHotKeyCategoryHighlightColors, kAutoColorValue));
  EXPECT_EQ(form.CommandList().item(0)->text().toStdString(), "(None)");
  EXPECT_EQ(uitest::ItemTexts(form.OriginalList()), std::vector<std::string>{"(None)"});

  // A symbol's key given to 10.5 pt: the question names the symbol, the
  // symbol's line goes, and the size has one line however often it is given.
  Manager().symbols = {"Symbol\t169\t" + std::to_string(kDlgCtrlAltJ)};
  ASSERT_TRUE(form.Select(kHotKeyCategoryFontSizes, 21));
  ui_->answers = {kResultYes};
  Assign(form, kDlgCtrlAltJ);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text,
            "The \"Ctrl+Alt+J\" hot key is already assigned to the \"'Symbol' symbol #169\" "
            "command.\rWould you like to reassign this hot key to the \"Font size (10.5 pt)\" "
            "command?");
  EXPECT_TRUE(Manager().symbols.empty());
  // Nobody owns this key, so it is assigned without a question and no further answer is scripted.
  Assign(form, kDlgCtrlShiftQ);
  // A value's line is the value, a tab and the key's number. The second key replaced Ctrl+Alt+J
  // instead of joining it, unlike a command's keys.
  EXPECT_EQ(Manager().complexCommands[kHotKeyFontSize],
            std::vector<std::string>{"21\t" + std::to_string(kDlgCtrlShiftQ)});
  EXPECT_EQ(uitest::ItemTexts(form.AssignedList()), std::vector<std::string>{"Ctrl+Shift+Q"});
  // Remove in a value category takes the value's key away.
  form.RemoveButton().click();
  EXPECT_TRUE(Manager().complexCommands[kHotKeyFontSize].empty());
}

// "..." offers the free keys, two-stroke ones too, without the palette's.
TEST_F(HotKeysFormTest, ChooseOffersOnlyFreeKeys) {
  THotKeysForm form;
  ASSERT_TRUE(form.Select(kHotKeyCategoryAllCommands, kDlgBold));
  std::vector<THotKey> free;
  // The test builds the list of free keys itself, to know what the form should offer and in which
  // order.
  Manager().ListFreeKeys(free, true);
  ASSERT_FALSE(free.empty());
  EXPECT_EQ(std::count(free.begin(), free.end(), kDlgCtrlAltP), 0) << "a palette entry has it";
  EXPECT_GT(std::count_if(free.begin(), free.end(), [](THotKey key) { return HotKeySecond(key); }),
            0);
  // The scripted choice is an index into the offered list, so the last free key is size - 1. This
  // works only while the form offers the same keys in the same order.
  ui_->listChoices = {static_cast<int>(free.size()) - 1};
  form.ChooseButton().click();
  // Choosing only fills the box; the key still has to be assigned, hence the enabled button.
  EXPECT_EQ(form.HotKeyBox().Key(), free.back());
  EXPECT_TRUE(form.AssignButton().isEnabled());
}

TEST_F(HotKeysFormTest, RestoreAllKeepsSymbolAndPaletteKeys) {
  // A symbol's line holds the font, the character number and the key's number, separated by tabs.
  Manager().symbols = {"Symbol\t169\t" + std::to_string(kDlgCtrlAltJ)};
  Manager().AddComplexCommand(kHotKeyFont, "Arial", kDlgCtrlShiftQ);
  // Taking away Bold's last key is a change as well, and gives Restore All a command to repair.
  Manager().SetKeys(kDlgBold, {});
  THotKeysForm form;
  ui_->answers = {kResultYes};
  form.RestoreAllButton().click();
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text, "Do you want to restore the original hot keys of Quilmere?");
  EXPECT_TRUE(Manager().Overrides().empty());
  // Font keys are the user's own and have no built-in state, so restoring drops them, while the
  // symbol and the palette entry below keep theirs.
  EXPECT_TRUE(Manager().complexCommands[kHotKeyFont].empty());
  EXPECT_EQ(Manager().KeysOfCommand(kDlgBold), std::vector<THotKey>{kDlgCtrlB});
  EXPECT_EQ(Manager().symbols.size(), 1u);
  EXPECT_EQ(palette_->EntryHotKey(1), kDlgCtrlAltP);
}

// A reassignment takes keys from a symbol and a palette entry; Cancel puts
// them back with everything else, OK keeps the changes. Either way the
// system-wide key is let go while the dialog runs and registered again.
TEST_F(HotKeysFormTest, CancelPutsEveryKeyBackAndOkKeepsThem) {
  const std::string symbol = "Symbol\t169\t" + std::to_string(kDlgCtrlAltJ);
  for (const int result : {kModalCancel, kModalOK}) {
    SCOPED_TRACE(result);
    // Both rounds work on the same manager, so each first puts symbols, size keys and commands
    // back to a known start.
    Manager().symbols = {symbol};
    Manager().complexCommands[kHotKeyFontSize].clear();
    Manager().RestoreAllBuiltinKeys();
    // This key is itself a change from the built-in set, so the state to return to is not empty: a
    // Cancel that merely restored the built-in keys would fail the comparison with "before".
    Manager().SetKeys(845, {kDlgCtrlAltF7});
    RegisterProgramGlobalKeys();
    const std::vector<THotKeyOverride> before = Manager().Overrides();
    palette_->SetEntryHotKey(1, kDlgCtrlAltP);
    // Drops the registration made just above, leaving the log to the dialog's own calls.
    global.clear();
    // Three questions are expected, as Ctrl+B belongs to Bold, Ctrl+Alt+J to the symbol and
    // Ctrl+Alt+P to the palette entry. Ctrl+Shift+Q is free and asks nothing.
    ui_->answers = {kResultYes, kResultYes, kResultYes};
    // The callback works the form in place of a user, and the value it returns is taken as the
    // dialog's modal result.
    const bool ok = ShowHotKeysDialog(nullptr, [&](THotKeysForm& form) {
      EXPECT_EQ(global, std::vector<std::string>{"unregister 845"});
      EXPECT_TRUE(form.Select(kHotKeyCategoryAllCommands, kDlgItalic));
      Assign(form, kDlgCtrlB);
      Assign(form, kDlgCtrlAltJ);
      Assign(form, kDlgCtrlAltP);
      EXPECT_TRUE(form.Select(kHotKeyCategoryFontSizes, 24));
      Assign(form, kDlgCtrlShiftQ);
      return result;
    });
    EXPECT_EQ(ok, result == kModalOK);
    // Command 845 was not edited, so the same key is registered again after either result.
    EXPECT_EQ(global, (std::vector<std::string>{"unregister 845", "register 845 Ctrl+Alt+F7"}));
    if (result == kModalOK) {
      // Italic's own key comes first, then the taken ones in the order they were assigned.
      EXPECT_EQ(Manager().KeysOfCommand(kDlgItalic),
                (std::vector<THotKey>{kDlgCtrlI, kDlgCtrlB, kDlgCtrlAltJ, kDlgCtrlAltP}));
      EXPECT_TRUE(Manager().symbols.empty());
      EXPECT_EQ(palette_->EntryHotKey(1), 0u);
      // The counter is not cleared between rounds, so one also shows that the cancelled round
      // before this asked for no update.
      EXPECT_EQ(context_->uiUpdatesRequested, 1);
    } else {
      EXPECT_EQ(Manager().Overrides(), before);
      EXPECT_TRUE(Manager().complexCommands[kHotKeyFontSize].empty());
      EXPECT_EQ(Manager().symbols, std::vector<std::string>{symbol});
      EXPECT_EQ(palette_->EntryHotKey(1), kDlgCtrlAltP);
    }
  }
}

TEST_F(HotKeysFormTest, OkWithAKeyNotAssignedAsksAndNoKeepsTheDialogOpen) {
  THotKeysForm form;
  ASSERT_TRUE(form.Select(kHotKeyCategoryAllCommands, kDlgBold));
  // Shown without a modal loop, so the test can press OK itself and look at the form after each
  // press.
  form.show();
  form.HotKeyBox().TakeStroke(kCtrlKey | kShiftKey, 'Q');
  ASSERT_TRUE(form.AssignButton().isEnabled());
  TDlgButton& ok = *form.Buttons().Button(TDlgButtonKind::kOK);
  // The answers are used in order: No for the first press, which keeps the form open, and Yes for
  // the second, which closes it.
  ui_->answers = {kResultNo, kResultYes};
  form.Buttons().Press(ok);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text,
            "Are you sure that you want to close this dialog without assigning the "
            "\"Ctrl+Shift+Q\" hot key to the \"Bold\" command?");
  EXPECT_TRUE(form.isVisible());
  form.Buttons().Press(ok);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), kModalOK);
  // CommandOfKey gives -1 for a key that no command owns.
  EXPECT_EQ(Manager().CommandOfKey(kDlgCtrlShiftQ), -1) << "nothing was assigned";
}

// Commands' keys with the user's marked, values, symbols and palette
// entries, each once, sorted; Copy puts the same lines on the clipboard.
TEST_F(HotKeysFormTest, AssignedHotKeysListsEveryOwnerAndCopiesTheRows) {
  // AddKey leaves Ctrl+B in place, so Bold has one built-in row and one row of the user's.
  Manager().AddKey(kDlgBold, kDlgCtrlShiftQ);
  Manager().AddComplexCommand(kHotKeyFontSize, "21", MakeHotKey(kCtrlKey | kAltKey, '1'));
  Manager().symbols = {"Symbol\t169\t" + std::to_string(kDlgCtrlAltJ)};
  const std::vector<TAssignedHotKeyRow> rows = AssignedHotKeyRows();
  // Returns whether the row is marked as the user's. A missing row also returns false, so the
  // count check inside is what keeps the EXPECT_FALSE below from passing on a row that is not
  // there.
  const auto find = [&rows](const std::string& text) {
    int count = 0;
    const TAssignedHotKeyRow* found = nullptr;
    for (const TAssignedHotKeyRow& row : rows) {
      if (row.text == text) ++count, found = &row;
    }
    EXPECT_EQ(count, 1) << text;
    return found ? found->users : false;
  };
  EXPECT_FALSE(find("Ctrl+B\tBold"));
  EXPECT_TRUE(find("Ctrl+Shift+Q\tBold"));
  EXPECT_TRUE(find("Ctrl+Alt+1\tFont size (10.5 pt)"));
  EXPECT_TRUE(find("Ctrl+Alt+J\t'Symbol' symbol #169"));
  EXPECT_TRUE(find("Ctrl+Alt+P\tFormat Palette item (Heading)"));
  // Compares as the list is meant to be ordered, ignoring case; is_sorted accepts equal
  // neighbours.
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return QString::fromStdString(a.text).compare(QString::fromStdString(b.text),
                                                  Qt::CaseInsensitive) < 0;
  }));

  // Has to be in place before Copy is pressed, so that the text lands here and not on the real
  // clipboard.
  testing::TFakeClipboardScope clipboard;
  TAssignedHotKeysForm form;
  ASSERT_EQ(form.List().count(), static_cast<int>(rows.size()));
  form.show();
  uitest::SaveForLooking(form.grab(), "assigned-hot-keys" + uitest::ScaleSuffix());
  form.CopyButton().click();
  std::string expected;
  // Each row ends with a line break, the last one too.
  for (const TAssignedHotKeyRow& row : rows) expected += row.text + "\n";
  EXPECT_EQ(clipboard->Data(kClipUnicodeText), expected);
}

// Strokes typed into the box, through Qt's key events: a prefix waits for a
// second stroke whose modifiers do not count; modifiers alone do nothing.
TEST(HotKeyBoxTest, StrokesMakeOneAndTwoStrokeKeys) {
  // This test does not use the fixture, so it makes its own fresh state, which must exist before
  // the manager is set up and last until the end of the test.
  testing::TWithFreshProgramState fresh;
  InitHotKeyManager();
  // A key packs the modifiers in the low byte, the first stroke above them and the second on top:
  // Ctrl+K, Y is 0x59 for Y, 0x4B for K and 0x04 for Ctrl. While a prefix waits the key is 0,
  // though the text already shows it. With two strokes not allowed, Ctrl+K is complete at once as
  // 0x4B04.
  const struct {
    bool twoStrokes;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> strokes;
    THotKey key;
    std::string text;
  } rows[] = {
      {true, {{Qt::Key_B, Qt::ControlModifier}}, kDlgCtrlB, "Ctrl+B"},
      {true, {{Qt::Key_K, Qt::ControlModifier}}, 0, "Ctrl+K, "},
      {true,
       {{Qt::Key_K, Qt::ControlModifier}, {Qt::Key_Y, Qt::NoModifier}},
       0x594B04,
       "Ctrl+K, Y"},
      {true,
       {{Qt::Key_K, Qt::ControlModifier}, {Qt::Key_Y, Qt::ControlModifier}},
       0x594B04,
       "Ctrl+K, Y"},
      {false, {{Qt::Key_K, Qt::ControlModifier}}, 0x4B04, "Ctrl+K"},
      {true,
       {{Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier}, {Qt::Key_Shift, Qt::ShiftModifier}},
       kDlgCtrlShiftQ,
       "Ctrl+Shift+Q"},
      {true, {{Qt::Key_F5, Qt::AltModifier}}, MakeHotKey(kAltKey, platform::kVkF1 + 4), "Alt+F5"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // A new box for each row, so that a prefix still waiting from one row cannot swallow the first
    // stroke of the next.
    THotKeyBox box;
    box.allowTwoStrokes = row.twoStrokes;
    int changes = 0;
    box.onChange = [&changes] { ++changes; };
    for (const auto& [key, modifiers] : row.strokes) QTest::keyClick(&box, key, modifiers);
    EXPECT_EQ(box.Key(), row.key);
    EXPECT_EQ(box.Text().toStdString(), row.text);
    // At least one notice, not an exact number, since the rows differ in their strokes.
    EXPECT_GE(changes, 1);
  }
}

// The dialog compared with golden pictures at the scale the tests run at.
TEST_F(HotKeysFormTest, Pictures) {
  // Draws the toolbar images for the screen's scale before the form that is to be pictured is
  // built.
  PrepareToolbarImages(false, TToolbarButtonSize::kNormal, qApp->devicePixelRatio());
  THotKeysForm form;
  ASSERT_TRUE(form.Select(kHotKeyCategoryAllCommands, kDlgBold));
  // A stroke in the box lets the picture show a typed key and an enabled Assign button.
  form.HotKeyBox().TakeStroke(kCtrlKey | kShiftKey, 'Q');
  form.show();
  const QImage image = uitest::RenderedWidget(form);
  // The scale is part of the name, so each scale is held against its own golden picture.
  const QString name = "hot-keys" + uitest::ScaleSuffix();
  EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), image,
                                         name.toUtf8().constData()));
  // The comparison above does not end the test when it fails, so the picture is saved for looking
  // at after a mismatch too.
  uitest::SaveForLooking(QPixmap::fromImage(image), name);
}

}  // namespace
}  // namespace qm
