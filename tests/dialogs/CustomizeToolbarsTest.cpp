// The Customize Toolbars window: the toolbars it lists per style, the
// commands it offers per toolbar, a click on a real bar selecting it at the
// next idle pass, the Document Bar going back to its dock, Cancel putting
// everything back exactly and OK keeping it, and its pictures.
#include "dialogs/CustomizeToolbarsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "core/settings/ConfigMan.h"
#include "dialogs/DialogPictures.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/dialogs/Forms.h"
#include "ui/commands/MenuRules.h"
#include "ui/commands/ViewCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

using TIds = std::vector<int>;

// Both ends are included; a `first` above `last` gives an empty list.
TIds Range(int first, int last) {
  TIds ids;
  for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// Keeps the order of the parts and neither sorts nor drops duplicates. The expected lists are
// compared element by element, so the order written in a case is the order the window must list.
TIds Joined(std::initializer_list<TIds> parts) {
  TIds all;
  for (const TIds& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// With the tool bands the context flag puts 10 to 29 between 9 and 30, which makes 32 toolbars
// instead of 12. In the classic style just 7 and 31 frame the context toolbars.
TEST(CustomizeToolbarsRulesTest, ListedToolbarsPerStyleAndContextFlag) {
  struct TCase {
    std::uint8_t style;
    bool context;
    TIds listed;
  };
  const TCase cases[] = {
      {kToolBandsSet, false, Joined({Range(0, 9), {30, 31}})},
      {kToolBandsSet, true, Joined({Range(0, 9), Range(10, 29), {30, 31}})},
      {kClassicToolbarsSet, false, {7, 31}},
      {kClassicToolbarsSet, true, Joined({{7}, Range(10, 29), {31}})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << int(c.style) << " context " << c.context);
    EXPECT_EQ(ListedToolbars(c.style, c.context), c.listed);
  }
}

// Each case hands a list of toolbar numbers and check marks to a set in which nothing is turned
// off. In the first one 1 stays on while 3 and 5 are unchecked, so turnedOff becomes {3, 5} and
// the set counts as changed.
TEST(CustomizeToolbarsRulesTest, ChecksTurnToolbarsOffExceptTheClassicToolbarAndDocumentBar) {
  struct TCase {
    const char* what;
    std::uint8_t style;
    std::vector<TListedCheck> checks;
    TIds turnedOff;
    bool changed;
  };
  const TCase cases[] = {
      {"two off", kToolBandsSet, {{1, true}, {3, false}, {5, false}}, {3, 5}, true},
      {"as they were", kToolBandsSet, {{1, true}, {3, true}}, {}, false},
      {"the classic toolbar stays on", kClassicToolbarsSet, {{7, false}}, {}, false},
      {"the classic set's toolbar 7 as a band bar", kToolBandsSet, {{7, false}}, {7}, true},
      {"the Document Bar is no set member", kToolBandsSet, {{31, false}}, {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TToolbarSettings settings(c.style);
    settings.Reset({});
    // Whatever Reset turned off or marked is cleared, so that the ids and the flag checked below
    // come from the checks alone.
    settings.turnedOff.clear();
    settings.changed = false;
    EXPECT_EQ(ApplyListedChecks(settings, c.style, c.checks), c.changed);
    EXPECT_EQ(settings.turnedOff, c.turnedOff);
    EXPECT_EQ(settings.changed, c.changed);
  }
  TToolbarSettings classic(kClassicToolbarsSet);
  classic.Reset({});
  // On and fixed is a state of its own: the item shows a check mark that the user cannot remove.
  EXPECT_EQ(ListedToolbarState(classic, kClassicToolbarsSet, 7, false), TListedState::kOnFixed);
  EXPECT_EQ(ListedToolbarState(classic, kClassicToolbarsSet, 31, true), TListedState::kOn);
}

// Runs the window against a scripted command context, without a main window. Toolbar rebuilds are
// counted instead of carried out, and the idle pass is played by calling ApplyPendingChanges
// directly.
class CustomizeToolbarsTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  CustomizeToolbarsTest() {
    InitHotKeyManager();
    InitCommandBars(96);
    ResetToolbarSets({});
    // The current hooks are copied and one is replaced, so the others stay as they were.
    TViewCommandHooks hooks = ViewCommandHooks();
    hooks.rebuildToolbars = [this] { ++rebuilds; };
    SetViewCommandHooks(std::move(hooks));
    // Byte 0 says whether the Document Bar is shown, byte 1 where: 1 for its dock, 0 for embedded
    // among the toolbars.
    GetConfigMan().Options().view.documentBar[0] = 1;
    GetConfigMan().Options().view.documentBar[1] = 1;  // docked at the bottom
  }
  // The form is deleted in the destructor's body, while the scripted context and user interface,
  // which are members, still exist. A test that never called Open leaves a null pointer here,
  // which delete accepts.
  ~CustomizeToolbarsTest() override { delete form_; }

  // Call it once per test, because form_ holds a single form and the destructor deletes just that
  // one. Choices that the form must find when it opens, such as the style, have to be made before
  // the call.
  TCustomizeToolbarsForm& Open() {
    form_ = new TCustomizeToolbarsForm(nullptr);
    // Cancel and Accept end the window, but the tests go on to look at the form and the destructor
    // deletes it, so closing must not destroy it.
    form_->setAttribute(Qt::WA_DeleteOnClose, false);
    context_->customizingToolbars = true;
    return *form_;
  }

  // Selects the listed toolbar as a click on the list would.
  static void Select(TCustomizeToolbarsForm& form, int toolbar) {
    // The toolbar's number is kept in the item's user data because rows do not match numbers: in
    // the classic style toolbar 7 is row 0. A toolbar that is not listed leaves the selection
    // alone.
    QListWidget& list = form.EnabledList();
    for (int row = 0; row < list.count(); ++row) {
      if (list.item(row)->data(Qt::UserRole).toInt() == toolbar) list.setCurrentRow(row);
    }
  }

  // Returns null for a toolbar that is not listed, such as a context toolbar before its check box
  // is clicked. The tests that use the result directly rely on the toolbar being in the list.
  static QListWidgetItem* ItemOf(TCustomizeToolbarsForm& form, int toolbar) {
    QListWidget& list = form.EnabledList();
    for (int row = 0; row < list.count(); ++row) {
      if (list.item(row)->data(Qt::UserRole).toInt() == toolbar) return list.item(row);
    }
    return nullptr;
  }

  int rebuilds = 0;
  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui;
  TCustomizeToolbarsForm* form_ = nullptr;
};

TEST_F(CustomizeToolbarsTest, AvailableCommandsLeaveOutWhatIsOnTheBarAndEndWithSeparatorAndBreak) {
  TToolbarSettings& settings = ActiveToolbarSettings();
  // Toolbar 7 gets a list of its own with a box, 212100, and two other commands, so there is
  // something on the bar that the offered list has to leave out.
  settings.userLists[7] = std::vector<std::int32_t>{100, 212100, 12120};
  struct TCase {
    int toolbar;
    int category;
  };
  for (const TCase c : {TCase{0, 0}, TCase{2, 2}, TCase{7, 0}, TCase{7, 2}, TCase{30, 30}}) {
    SCOPED_TRACE(::testing::Message() << "toolbar " << c.toolbar << " category " << c.category);
    const std::vector<std::int32_t> offered = AvailableToolbarCommands(settings, c.toolbar,
                                                                       c.category);
    // The index size() - 2 is unsigned and would wrap round on a shorter list, so the test stops
    // here in that case.
    ASSERT_GE(offered.size(), 2u);
    EXPECT_EQ(offered[offered.size() - 2], kToolbarSeparator);
    EXPECT_EQ(offered.back(), kToolbarRowBreak);
    const std::span<const std::int32_t> onBar = settings.Buttons(c.toolbar);
    // Leaves out the last two entries, the separator and the row break, which are offered whatever
    // the bar holds. Writing k + 2 avoids an unsigned subtraction.
    for (std::size_t k = 0; k + 2 < offered.size(); ++k) {
      const std::int32_t command = offered[k];
      EXPECT_EQ(std::count(onBar.begin(), onBar.end(), command), 0) << command << " is on the bar";
      EXPECT_EQ(std::count(offered.begin(), offered.end(), command), 1) << command;
      EXPECT_TRUE(GlyphIndexOfCommand(command) > 0 || IsToolbarBox(command)) << command;
      const std::span<const std::int32_t> catalogue = ToolbarCommands(c.category);
      EXPECT_NE(std::find(catalogue.begin(), catalogue.end(), command), catalogue.end());
    }
  }
  // Both commands are boxes of the same category. 212100 is on toolbar 7 and must be missing,
  // 212200 is not and must be offered once.
  const std::vector<std::int32_t> font = AvailableToolbarCommands(settings, 7, 2);
  EXPECT_EQ(std::count(font.begin(), font.end(), 212100), 0) << "the Font box is on Custom 1";
  EXPECT_EQ(std::count(font.begin(), font.end(), 212200), 1) << "boxes are offered without a glyph";
}

TEST_F(CustomizeToolbarsTest, ClassicStyleListsTheClassicToolbarGreyedAndOn) {
  // The style is chosen before the form exists, so this checks how the window opens and not how it
  // switches.
  SetToolbarStyle(kClassicToolbarsSet);
  TCustomizeToolbarsForm& form = Open();
  EXPECT_TRUE(form.ClassicButton().isChecked());
  // Toolbars 7 and 31 are the two listed in this style without the context flag. The items are
  // dereferenced below, so a wrong count ends the test here.
  ASSERT_EQ(form.EnabledList().count(), 2);
  QListWidgetItem& classic = *form.EnabledList().item(0);
  EXPECT_EQ(classic.text(), "Classic toolbars");
  EXPECT_EQ(classic.checkState(), Qt::Checked);
  EXPECT_FALSE(classic.flags() & Qt::ItemIsUserCheckable) << "a click cannot switch it off";
  EXPECT_EQ(form.SelectedBar(), 7) << "the first item that is on is customised";
  EXPECT_FALSE(form.CategoryBox().isHidden()) << "a custom toolbar takes commands of a category";
  EXPECT_EQ(form.AvailableList(), AvailableToolbarCommands(ActiveToolbarSettings(), 7, 0));
  EXPECT_EQ(form.EnabledList().item(1)->text(), "Document Bar");
  EXPECT_EQ(form.EnabledList().item(1)->checkState(), Qt::Unchecked) << "docked, not embedded";
}

TEST_F(CustomizeToolbarsTest, ClickedBarIsSelectedAtTheIdlePassOnlyWhenListed) {
  TCustomizeToolbarsForm& form = Open();
  EXPECT_EQ(form.SelectedBar(), 0);
  EXPECT_TRUE(form.CategoryBox().isHidden());
  // This just notes the request; the selection moves in ApplyPendingChanges. Toolbar 12 is a
  // context toolbar and not listed yet, so the first request comes to nothing.
  form.SelectBarPending(12);
  EXPECT_EQ(form.SelectedBar(), 0) << "nothing happens before the idle pass";
  form.ApplyPendingChanges();
  EXPECT_EQ(form.SelectedBar(), 0) << "context toolbars are not customised";

  // The click sets the flag in the active set and lists the context toolbars at once, so the same
  // request for 12 succeeds the second time.
  form.ContextCheck().click();
  EXPECT_TRUE(ActiveToolbarSettings().customizeContextToolbars);
  EXPECT_NE(ItemOf(form, 12), nullptr);
  form.SelectBarPending(12);
  form.ApplyPendingChanges();
  EXPECT_EQ(form.SelectedBar(), 12);
  // For a toolbar that is not a custom one the category is the toolbar's own number, here 12.
  EXPECT_EQ(form.AvailableList(), AvailableToolbarCommands(ActiveToolbarSettings(), 12, 12));

  const int before = rebuilds;
  form.ChangePending();
  form.ApplyPendingChanges();
  // The second pass finds nothing pending, so the count rises by one and not by two.
  form.ApplyPendingChanges();
  EXPECT_EQ(rebuilds, before + 1) << "a pending rebuild runs once";
}

TEST_F(CustomizeToolbarsTest, UncheckingDocumentBarReturnsItToItsDock) {
  TCustomizeToolbarsForm& form = Open();
  // A reference to the live options, so each check below sees what the form has just written.
  TOptionBytes& docBar = GetConfigMan().Options().view.documentBar;
  // Changing the check state makes the list widget emit itemChanged, as a user's click on the box
  // does. Byte 1 goes from 1 to 0 here and back to 1 on unchecking, while byte 0 stays 1.
  ItemOf(form, 31)->setCheckState(Qt::Checked);
  EXPECT_EQ(docBar[0], 1);
  EXPECT_EQ(docBar[1], 0) << "embedded in the toolbars";
  ItemOf(form, 31)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(docBar[0], 1) << "still shown";
  EXPECT_EQ(docBar[1], 1) << "back at the bottom";
  EXPECT_FALSE(ActiveToolbarSettings().changed) << "the Document Bar is no part of the set";
}

TEST_F(CustomizeToolbarsTest, CancelRestoresStyleAndBothSetsExactly) {
  // A width that is set before the window opens. If Cancel went back to the defaults instead of
  // the state at opening, this value would be lost and the comparison would fail.
  ActiveToolbarSettings().userWidths[3] = 500;
  // Copies of both sets, not references, since the steps below edit the originals.
  const std::array<TToolbarSettings, 2> before = ToolbarSets();
  const TOptionBytes docBarBefore = GetConfigMan().Options().view.documentBar;
  TCustomizeToolbarsForm& form = Open();
  ItemOf(form, 4)->setCheckState(Qt::Unchecked);
  form.ButtonSizeBox().setCurrentIndex(2);
  // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
  // sent by hand.
  Q_EMIT form.ButtonSizeBox().activated(2);
  Select(form, 7);
  // These two edits go straight to the set and past the form, as a drag on a real bar might.
  // Cancel therefore has to restore the whole set and cannot just reverse the form's own steps.
  DropCommandOnBar(ActiveToolbarSettings(), 7, 12120, kDropAtEnd);
  RemoveBarItem(ActiveToolbarSettings(), 0, ActiveToolbarSettings().Buttons(0)[0], 0);
  ItemOf(form, 31)->setCheckState(Qt::Checked);
  // From here on ActiveToolbarSettings() is the classic set, so the flag checked after the
  // brightness change belongs to that set and not to the one edited above.
  form.ClassicButton().click();
  EXPECT_EQ(ActiveToolbarSettings().setNumber, kClassicToolbarsSet);
  form.BrightnessBar().setValue(3);
  EXPECT_NE(ToolbarSets(), before);
  EXPECT_TRUE(ActiveToolbarSettings().changed);

  const int rebuildsBefore = rebuilds;
  form.Cancel();
  EXPECT_EQ(ToolbarSets()[0], before[0]);
  EXPECT_EQ(ToolbarSets()[1], before[1]);
  EXPECT_EQ(ActiveToolbarSettings().setNumber, kToolBandsSet);
  EXPECT_EQ(GetConfigMan().Options().view.documentBar, docBarBefore);
  EXPECT_EQ(ToolbarCustomizing(), nullptr) << "the customising mode ends";
  // However many things are put back, the bars are rebuilt once.
  EXPECT_EQ(rebuilds, rebuildsBefore + 1);
}

TEST_F(CustomizeToolbarsTest, OkKeepsTheChangesAndRestoreDefaultAsks) {
  TCustomizeToolbarsForm& form = Open();
  ItemOf(form, 5)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(form.DefaultButton().isEnabled());

  // The answer has to be in place before the click, because the question is asked and answered
  // while the click is handled.
  ui->answers = {kResultNo};
  form.DefaultButton().click();
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "Do you want to restore the original toolbar settings of Quilmere?");
  EXPECT_TRUE(ActiveToolbarSettings().IsTurnedOff(5)) << "No changes nothing";

  ui->answers = {kResultYes};
  form.DefaultButton().click();
  // Yes brings back toolbar 5 and clears the changed flag, and with nothing left to restore the
  // button greys itself.
  EXPECT_FALSE(ActiveToolbarSettings().IsTurnedOff(5));
  EXPECT_FALSE(ActiveToolbarSettings().changed);
  EXPECT_FALSE(form.DefaultButton().isEnabled());

  // A change after the restore marks the set as changed again, and Accept leaves both the change
  // and the mark in place.
  ItemOf(form, 6)->setCheckState(Qt::Unchecked);
  form.Accept();
  EXPECT_TRUE(ActiveToolbarSettings().IsTurnedOff(6));
  EXPECT_TRUE(ActiveToolbarSettings().changed);
  EXPECT_EQ(ToolbarCustomizing(), nullptr);
}

TEST_F(CustomizeToolbarsTest, MoreOptionsChangeTheActiveSetAndShowTheirChecks) {
  TCustomizeToolbarsForm& form = Open();
  // Finds a menu item by the command number in its data. It throws when there is none, so a
  // missing item fails the test with its number instead of returning an invalid reference.
  const auto action = [&form](std::int32_t command) -> QAction& {
    for (QAction* item : form.MoreMenu().actions())
      if (!item->isSeparator() && item->data().toInt() == command) return *item;
    throw std::logic_error("no item " + std::to_string(command));
  };
  const TToolbarSettings& set = ActiveToolbarSettings();
  struct TCase {
    std::int32_t command;
    std::function<bool()> on;
  };
  const TCase cases[] = {
      {1500, [&] { return set.compactButtonSpacing; }},
      {1501, [&] { return set.toolbarNames; }},
      {1506, [&] { return set.showPreviews; }},
      {1503, [&] { return set.tooltipStyle == kAdvancedTooltips; }},
      {1504, [&] { return set.tooltipStyle == kBriefThenAdvancedTooltips; }},
      {1502, [&] { return set.tooltipStyle == kBriefTooltips; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.command);
    const bool before = c.on();
    action(c.command).trigger();
    // 1502 to 1504 choose one tooltip kind and must be on after the click, whatever they were
    // before. The other three are switches and must have flipped.
    EXPECT_TRUE(c.command >= 1502 && c.command <= 1504 ? c.on() : c.on() != before);
    EXPECT_EQ(action(c.command).isChecked(), c.on()) << "the check follows the set";
    EXPECT_TRUE(set.changed);
  }
  // 1503 was turned on earlier in the loop; 1504 and then 1502 took its place, so its check must
  // have gone.
  EXPECT_FALSE(action(1503).isChecked()) << "one tooltip kind at a time";
}

TEST_F(CustomizeToolbarsTest, F1OpensItsHelpTopicAndEscCancels) {
  std::vector<std::uint32_t> topics;
  SetHelpTopicHandler([&topics](std::uint32_t topic) { topics.push_back(topic); });
  TCustomizeToolbarsForm& form = Open();
  // Gives Esc something to take back; without a change, Cancel and OK would look the same here.
  ItemOf(form, 2)->setCheckState(Qt::Unchecked);
  QTest::keyClick(&form, Qt::Key_F1);
  EXPECT_EQ(topics, std::vector<std::uint32_t>{38000});
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(ActiveToolbarSettings().IsTurnedOff(2)) << "Esc is Cancel";
  EXPECT_EQ(ToolbarCustomizing(), nullptr);
}

// The program's own command context and main window: a click on a real bar
// asks for it, the window's idle pass selects it.
class CustomizeToolbarsLiveTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // SetCommandContext hands back the context it replaces. It is kept here and put back in the
  // destructor, so that later tests do not run with the dispatcher's context.
  CustomizeToolbarsLiveTest() : savedContext_(SetCommandContext(MakeDispatcherCommandContext())) {
    InitHotKeyManager();
    SetStartingUp(false);
    GetConfigMan().Options().view.toolbars[0] = 1;
  }
  ~CustomizeToolbarsLiveTest() override {
    SetStartingUp(true);
    SetCommandContext(std::move(savedContext_));
  }
  std::unique_ptr<ICommandContext> savedContext_;
  testing::TScriptedUserInterfaceScope ui;
};

TEST_F(CustomizeToolbarsLiveTest, ClickedBarIsCustomisedAfterTheIdlePass) {
  TMainWindow window{TMainWindowServices{}};
  window.resize(1000, 600);
  window.show();
  window.UpdateUINow();
  EXPECT_FALSE(CommandContext().CustomizeToolbarsOpen());
  auto* form = new TCustomizeToolbarsForm(&window);
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  // Building the form is enough for the program's context to report it open, whereas the scripted
  // context above has its flag set by hand.
  EXPECT_TRUE(CommandContext().CustomizeToolbarsOpen());
  EXPECT_EQ(form->SelectedBar(), 0);
  // The request takes the way of a click on a bar, through the command context, and the form must
  // not move until the window's idle pass runs.
  CommandContext().SelectBarForCustomizing(3);
  EXPECT_EQ(form->SelectedBar(), 0);
  window.RunIdlePass();
  EXPECT_EQ(form->SelectedBar(), 3);
  form->Cancel();
  EXPECT_FALSE(CommandContext().CustomizeToolbarsOpen());
  // Deleted here, before the window that is its parent goes out of scope; with delete-on-close
  // off, Cancel has left it alive.
  delete form;
}

class CustomizeToolbarsPicturesTest : public CustomizeToolbarsTest {};

TEST_F(CustomizeToolbarsPicturesTest, CustomToolbarAndClassicStyle) {
  TCustomizeToolbarsForm& form = Open();
  ItemOf(form, 7)->setCheckState(Qt::Checked);
  // With toolbar 7 selected the picture includes the category box, which is hidden for toolbar 0.
  Select(form, 7);
  dialogtest::ExpectDialogPicture(form, QStringLiteral("customize-toolbars-custom-1"));
  // The second picture is taken from the same form after the switch, so it also covers the lists
  // being filled again for the other style.
  form.ClassicButton().click();
  dialogtest::ExpectDialogPicture(form, QStringLiteral("customize-toolbars-classic"));
}

}  // namespace
}  // namespace qm
