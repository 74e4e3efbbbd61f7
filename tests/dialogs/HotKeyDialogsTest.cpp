// The Hot Key and Choose Hot Key dialogs over the live hot-key manager:
// reserved keys are refused, a key in use is taken from its owner only on
// Yes (whatever kind of owner holds it), Clear gives no key, the key the
// target already has passes unasked, and the free list offers no key that
// is reserved or held; both dialogs pictured.
#include "dialogs/HotKeyDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/DialogPictures.h"
#include "platform/gui/KeyCodes.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/controls/HotKeyBox.h"
#include "ui/input/FakeFormatPalette.h"
#include "ui/input/HotKeys.h"

namespace qm::test {
namespace {

using platform::kAltKey;
using platform::kCtrlKey;
using platform::kShiftKey;

constexpr THotKey kCtrlAlt1 = MakeHotKey(kCtrlKey | kAltKey, '1');
constexpr THotKey kCtrlAltJ = MakeHotKey(kCtrlKey | kAltKey, 'J');
constexpr THotKey kCtrlAltP = MakeHotKey(kCtrlKey | kAltKey, 'P');
constexpr THotKey kCtrlShiftQ = MakeHotKey(kCtrlKey | kShiftKey, 'Q');
constexpr THotKey kCtrlB = MakeHotKey(kCtrlKey, 'B');
constexpr std::int32_t kBold = 12120;
const std::string kTarget = "'DejaVu Sans' symbol #167";

class HotKeyDialogsTest : public testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  void SetUp() override { InitHotKeyManager(); }

  // As "..." puts it there: the box takes a second stroke only after its
  // own prefix keys.
  static void Type(THotKeyForm& form, THotKey key) {
    form.HotKeyBox().SetKey(key);
    ASSERT_EQ(form.Key(), key);
  }
  // Presses OK; true when the dialog closed.
  static bool PressOK(THotKeyForm& form) {
    form.SetModalResult(kModalNone);
    form.Buttons().Button(TDlgButtonKind::kOK)->click();
    return form.ModalResult() == kModalOK;
  }

  testing::TScriptedUserInterfaceScope ui_;
  testing::TFakeFormatPaletteScope palette_{{{u"Heading", kCtrlAltP}, {u"Plain", 0}}};
};

TEST_F(HotKeyDialogsTest, ReservedKeysAreRefusedAndTheDialogStaysOpen) {
  const struct {
    THotKey key;
    const char* text;  // empty: the key is given
  } rows[] = {
      {MakeHotKey(0, platform::kVkEscape), "Esc"},
      {MakeHotKey(kCtrlKey, platform::kVkLeft), "Ctrl+Left"},
      {MakeHotKey(kShiftKey, platform::kVkHome), "Shift+Home"},
      {MakeHotKey(kAltKey, platform::kVkF1 + 3), "Alt+F4"},
      {MakeHotKey(kCtrlKey, 'Q', platform::kVkF1 + 3), "Ctrl+Q, F4"},
      {MakeHotKey(kShiftKey, platform::kVkF1 + 9), "Shift+F10"},
      {MakeHotKey(kAltKey | kShiftKey, 34), ""},  // with Alt a navigation key is free
      {kCtrlAlt1, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(HotKeyToText(row.key));
    ui_->asked.clear();
    THotKeyForm form(0, kTarget, true);
    Type(form, row.key);
    const bool given = std::string(row.text).empty();
    EXPECT_EQ(PressOK(form), given);
    if (given) {
      EXPECT_TRUE(ui_->asked.empty());
      continue;
    }
    ASSERT_EQ(ui_->asked.size(), 1u);
    EXPECT_EQ(ui_->asked[0].text, std::string("The \"") + row.text +
                                      "\" hot key is reserved. Please choose another hot key.");
    EXPECT_EQ(form.Key(), row.key) << "the key stays in the box";
  }
}

// Each kind of owner is named in the question; No keeps the dialog open and
// the owner's key, Yes takes the key away and closes.
TEST_F(HotKeyDialogsTest, AKeyInUseIsTakenFromItsOwnerOnlyOnYes) {
  THotKeyManager& manager = GetHotKeyManager();
  const auto setUp = [] {
    InitHotKeyManager();
    GetHotKeyManager().AddComplexCommand(kHotKeyFont, "Arial", kCtrlShiftQ);
    GetHotKeyManager().symbols = {"Symbol\t169\t" + std::to_string(kCtrlAltJ)};
  };
  const struct {
    THotKey key;
    std::string owner;
    std::function<bool()> ownerKeepsKey;
  } rows[] = {
      {kCtrlB, "Bold", [&manager] { return manager.CommandOfKey(kCtrlB) == kBold; }},
      {kCtrlShiftQ, "Font (Arial)",
       [&manager] { return !manager.complexCommands[kHotKeyFont].empty(); }},
      {kCtrlAltP, "Format Palette item (Heading)",
       [this] { return palette_->EntryHotKey(1) == kCtrlAltP; }},
      {kCtrlAltJ, "'Symbol' symbol #169", [&manager] { return !manager.symbols.empty(); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.owner);
    for (const TMsgResult answer : {kResultNo, kResultYes}) {
      setUp();
      palette_->SetEntryHotKey(1, kCtrlAltP);
      ui_->asked.clear();
      ui_->answers = {answer};
      THotKeyForm form(0, kTarget, true);
      Type(form, row.key);
      EXPECT_EQ(PressOK(form), answer == kResultYes);
      ASSERT_EQ(ui_->asked.size(), 1u);
      EXPECT_EQ(ui_->asked[0].text, "The \"" + HotKeyToText(row.key) +
                                        "\" hot key is already assigned to the \"" + row.owner +
                                        "\" command.\rWould you like to reassign this hot key "
                                        "to the \"" + kTarget + "\" command?");
      EXPECT_EQ(row.ownerKeepsKey(), answer == kResultNo);
      EXPECT_EQ(manager.OwnerOfKey(row.key).kind == THotKeyOwner::kNone, answer == kResultYes);
    }
  }
}

TEST_F(HotKeyDialogsTest, TheOpeningKeyAndClearPassUnasked) {
  GetHotKeyManager().symbols = {"DejaVu Sans\t167\t" + std::to_string(kCtrlAltJ)};
  {
    THotKeyForm form(kCtrlAltJ, kTarget, true);
    EXPECT_EQ(form.Key(), kCtrlAltJ);
    EXPECT_TRUE(PressOK(form));
  }
  {
    THotKeyForm form(kCtrlAltJ, kTarget, true);
    form.ClearButton().click();
    EXPECT_TRUE(PressOK(form));
    EXPECT_EQ(form.Key(), 0u);
  }
  EXPECT_TRUE(ui_->asked.empty());
  EXPECT_EQ(GetHotKeyManager().symbols.size(), 1u) << "the caller stores the new key";
}

TEST_F(HotKeyDialogsTest, TheFreeListHoldsNoReservedOrUsedKey) {
  GetHotKeyManager().AddComplexCommand(kHotKeyFont, "Arial", kCtrlShiftQ);
  GetHotKeyManager().symbols = {"Symbol\t169\t" + std::to_string(kCtrlAltJ)};
  for (const bool twoStroke : {false, true}) {
    SCOPED_TRACE(twoStroke);
    TChooseHotKeyForm form(twoStroke);
    const std::vector<THotKey>& keys = form.Keys();
    ASSERT_FALSE(keys.empty());
    ASSERT_EQ(form.List().count(), static_cast<int>(keys.size()));
    EXPECT_EQ(form.ChosenKey(), keys.front()) << "the first is selected";
    for (const THotKey used : {kCtrlB, kCtrlShiftQ, kCtrlAltJ, kCtrlAltP})
      EXPECT_EQ(std::count(keys.begin(), keys.end(), used), 0) << HotKeyToText(used);
    EXPECT_TRUE(std::none_of(keys.begin(), keys.end(), IsReservedHotKey));
    EXPECT_TRUE(std::none_of(keys.begin(), keys.end(), [](THotKey key) {
      return GetHotKeyManager().OwnerOfKey(key).kind != THotKeyOwner::kNone;
    }));
    const bool anyTwoStroke =
        std::any_of(keys.begin(), keys.end(), [](THotKey key) { return HotKeySecond(key) != 0; });
    EXPECT_EQ(anyTwoStroke, twoStroke);
    for (int row = 0; row < std::min(form.List().count(), 50); ++row)
      EXPECT_EQ(form.List().item(row)->text().toStdString(), HotKeyToText(keys[row]));
  }
}

// "..." puts the chosen key into the box; a double click in the list
// closes it with that key.
TEST_F(HotKeyDialogsTest, ChoosingFillsTheBox) {
  THotKeyForm form(0, kTarget, false);
  bool askedTwoStroke = true;
  form.chooseKey = [&askedTwoStroke](THotKey& key, bool withTwoStroke) {
    askedTwoStroke = withTwoStroke;
    key = kCtrlAlt1;
    return true;
  };
  form.ChooseButton().click();
  EXPECT_FALSE(askedTwoStroke);
  EXPECT_EQ(form.Key(), kCtrlAlt1);

  TChooseHotKeyForm list(true);
  list.List().setCurrentRow(3);
  Q_EMIT list.List().itemDoubleClicked(list.List().item(3));
  EXPECT_EQ(list.ModalResult(), kModalOK);
  EXPECT_EQ(list.ChosenKey(), list.Keys()[3]);
}

class HotKeyDialogsPicturesTest : public TDialogPicturesTest {
 protected:
  void SetUp() override { InitHotKeyManager(); }
};

TEST_F(HotKeyDialogsPicturesTest, BothDialogs) {
  THotKeyForm form(kCtrlAlt1, kTarget, true);
  Compare(form, QStringLiteral("hot-key"));
  TChooseHotKeyForm list(true);
  Compare(list, QStringLiteral("choose-hot-key"));
}

}  // namespace
}  // namespace qm::test
