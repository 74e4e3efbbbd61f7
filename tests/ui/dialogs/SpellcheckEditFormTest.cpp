// The spellcheckers and dictionaries dialog over a seeded spellcheck folder:
// the lists follow the selected spellchecker, Add refuses a file outside
// the folder, and Cancel after removing a dictionary and uninstalling a
// spellchecker leaves every file as it was; the form pictured.
#include "ui/dialogs/SpellcheckEditForm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/Files.h"
#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "language/LanguageIds.h"
#include "language/SpellServices.h"
#include "language/SpellcheckBackup.h"
#include "language/SpellcheckFolder.h"
#include "language/SpellcheckManager.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/FileDialogs.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Maps each regular file's name to its bytes, so comparing two of these maps shows a file added,
// removed or changed. Subfolders are skipped and not searched. The map sorts by name, which makes
// the comparison independent of the order the directory is read in.
std::map<std::string, std::string> SpellFolderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[entry.path().filename().string()] = testing::ReadFileBytes(entry.path());
  }
  return files;
}

// Each test works on process-wide state: the shell services, temp folder, spell services and
// spellcheck manager that SetUp installs. The members are built before SetUp and outlive TearDown,
// so the files are still there while that state is taken down.
class SpellcheckEditFormTest : public testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  void SetUp() override {
    TShellServices shell;
    shell.recyclingTurnedOff = [] { return true; };  // uninstalling must not fill the trash
    SetShellServices(std::move(shell));
    // Backups go here; the tests later check that it is empty, and fs::is_empty needs the folder
    // to exist.
    fs::create_directories(temp_ / "tmp");
    SetTempFolder(Utf8ToUtf16((temp_ / "tmp").string()) + u"/");
    TSpellServices services;
    // Points away from any dictionaries installed on the machine, so the lists come from the
    // seeded folder.
    services.systemDictionaryFolder = [] { return std::u16string(u"/nonexistent/"); };
    SetSpellServices(std::move(services));
    SeedSpellcheckFolder(Folder());
    auto manager = std::make_unique<TSpellcheckManager>(Folder());
    manager->LoadSpellcheckers();
    SetSpellcheckManager(std::move(manager));
    // An English user dictionary with a word in it.
    testing::WriteFileBytes(folder_ / "My Dictionary 1.tlx", "Quilmere\r\n");
    English().AddLexiconFile(Folder() + u"My Dictionary 1.tlx", 1);
    // Saved here so that the snapshots the tests take start from files that already match the
    // manager.
    GetSpellcheckManager().SaveAll();
  }
  void TearDown() override {
    DiscardSpellcheckBackup();
    SetSpellcheckManager(nullptr);
    SetSpellServices({});
    SetTempFolder(u"");
  }

  std::u16string Folder() const { return Utf8ToUtf16(folder_.string()) + u"/"; }
  // Looked up anew on each call, because uninstalling and restoring change the manager's list and
  // a kept reference could go stale. A manager must be set and must hold the English spellchecker.
  TSpellchecker& English() {
    return *GetSpellcheckManager().FindSpellchecker(kLangEnglishUS, false, false);
  }
  // Gives an index into the manager's list, which the tests use as a row of the form, so both must
  // keep the same order. The whole path is compared; -1 means no spellchecker uses that settings
  // file.
  int RowOf(const std::u16string& settingsName) {
    const auto& list = GetSpellcheckManager().Spellcheckers();
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i]->SettingsPath() == Folder() + settingsName) return static_cast<int>(i);
    }
    return -1;
  }
  int EnglishRow() { return RowOf(FileNamePart(English().SettingsPath())); }

  testing::TTempFolder temp_{"qm-spelldlg-"};
  // Built from temp_, so it has to stay declared after it.
  fs::path folder_ = temp_ / "spell";
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(SpellcheckEditFormTest, ListsFollowTheSelectedSpellchecker) {
  TSpellcheckEditForm form;
  EXPECT_EQ(form.windowTitle(), "Spellcheckers & Dictionaries");
  EXPECT_EQ(form.SpellcheckerList().count(),
            static_cast<int>(GetSpellcheckManager().Spellcheckers().size()));
  EXPECT_EQ(form.SelectedSpellchecker(), 0);
  // The spellchecker selected on opening has its main dictionary list disabled, yet it can be
  // uninstalled.
  EXPECT_FALSE(form.MainDictionaryList().isEnabled());
  EXPECT_TRUE(form.UninstallButton().isEnabled());

  form.SpellcheckerList().setCurrentRow(EnglishRow());
  EXPECT_EQ(form.SelectedSpellchecker(), EnglishRow());
  EXPECT_EQ(form.SpellcheckerList().currentItem()->text().toStdString(), "English (United States)");
  // The expected names come from the spellchecker itself, so the check follows whatever was
  // seeded. Comparing vectors also checks the order.
  std::vector<std::string> fixed;
  for (const TLexiconEntry& entry : English().FixedLexicons())
    fixed.push_back(Utf16ToUtf8(FileNamePart(entry.path)));
  EXPECT_EQ(uitest::ItemTexts(form.MainDictionaryList()), fixed);
  EXPECT_EQ(uitest::ItemTexts(form.UserDictionaryList()),
            std::vector<std::string>{"My Dictionary 1.tlx"});
  // Selecting a spellchecker selects none of its user dictionaries, but all four buttons are
  // already usable.
  EXPECT_EQ(form.SelectedUserDictionary(), -1);
  for (QPushButton* button : {&form.AddButton(), &form.NewButton(), &form.RemoveButton(),
                              &form.EditButton()})
    EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();

  // A file outside the folder is refused and the dialog comes again; one
  // inside is added and selected.
  testing::WriteFileBytes(folder_ / "Names.txt", "Ada\r\n");
  // Both picks have the same file name and differ in their folder.
  const std::u16string outside = Utf8ToUtf16((temp_ / "Names.txt").string());
  const std::vector<std::u16string> picks = {outside, Folder() + u"Names.txt"};
  std::size_t shown = 0;
  // Stands in for the file dialog and hands out one pick per call. The first call returns the
  // outside path, which is refused with a message; the second returns the inside one, which is
  // accepted. One click therefore leaves shown at 2.
  form.runFileDialog = [&](TOpenDialog& dialog) {
    EXPECT_EQ(dialog.title, "Add Dictionary");
    EXPECT_EQ(dialog.initialDir, Folder());
    // Once the picks run out this acts as a cancelled dialog, so one showing too many fails the
    // count below instead of reading past the end.
    if (shown >= picks.size()) return false;
    dialog.files = {picks[shown++]};
    return true;
  };
  form.AddButton().click();
  EXPECT_EQ(shown, 2u);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_THAT(ui_->asked[0].text, HasSubstr("Spellchecker files should be stored under this folder:"));
  EXPECT_EQ(uitest::ItemTexts(form.UserDictionaryList()),
            (std::vector<std::string>{"My Dictionary 1.tlx", "Names.txt"}));
  // The new dictionary is appended after \"My Dictionary 1.tlx\", hence row 1.
  EXPECT_EQ(form.SelectedUserDictionary(), 1);
  EXPECT_EQ(English().EditableLexicons().size(), 2u);

  // New proposes the first free name and creates the file.
  form.runFileDialog = [&](TOpenDialog& dialog) {
    EXPECT_EQ(dialog.title, "Create New User Dictionary");
    // Number 1 is taken by the dictionary from SetUp, so 2 is the first free one.
    EXPECT_EQ(dialog.fileName, u"My Dictionary 2.tlx");
    dialog.files = {Folder() + dialog.fileName};
    return true;
  };
  form.NewButton().click();
  EXPECT_TRUE(fs::exists(folder_ / "My Dictionary 2.tlx"));
  EXPECT_EQ(form.UserDictionaryList().count(), 3);
}

TEST_F(SpellcheckEditFormTest, CancelAfterRemovingAndUninstallingLeavesEveryFileAsItWas) {
  const auto before = SpellFolderFiles(folder_);
  const std::size_t spellcheckers = GetSpellcheckManager().Spellcheckers().size();
  // Only uninstalling asks for confirmation. Removing the dictionary asks nothing, which the count
  // of one question below confirms.
  ui_->answers = {kResultYes};
  // The callback drives the form in place of a user, and the value it returns becomes the dialog's
  // result.
  const int result = ExecSpellcheckersDialog(nullptr, [&](TSpellcheckEditForm& form) {
    form.SpellcheckerList().setCurrentRow(EnglishRow());
    // No user dictionary has been selected; with a single one listed, the button still removes it.
    form.RemoveButton().click();
    EXPECT_EQ(form.UserDictionaryList().count(), 0);
    EXPECT_TRUE(English().EditableLexicons().empty());
    const int french = RowOf(u"Français.asc");
    EXPECT_GE(french, 0);
    form.SpellcheckerList().setCurrentRow(french);
    form.UninstallButton().click();
    EXPECT_EQ(form.SpellcheckerList().count(), static_cast<int>(spellcheckers) - 1);
    // Without this check the final comparison would also pass if the buttons had done nothing.
    EXPECT_NE(SpellFolderFiles(folder_), before) << "the buttons change the files at once";
    return kModalCancel;
  });
  EXPECT_EQ(result, kModalCancel);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_THAT(ui_->asked[0].text, HasSubstr("spellchecker from Quilmere completely?"));
  EXPECT_EQ(SpellFolderFiles(folder_), before);
  // The files alone are not enough: the manager in memory must also have its spellchecker and
  // dictionary back.
  EXPECT_EQ(GetSpellcheckManager().Spellcheckers().size(), spellcheckers);
  ASSERT_EQ(English().EditableLexicons().size(), 1u);

  DiscardSpellcheckBackup();
  EXPECT_TRUE(fs::is_empty(temp_ / "tmp")) << "the backup folder is left behind";
}

TEST_F(SpellcheckEditFormTest, TheOptionsBackupOutlivesTheDialogsOwn) {
  const auto before = SpellFolderFiles(folder_);
  BackupSpellcheckFiles();  // as the options dialog does when it opens
  // The second opening starts from files already changed by the first. If it replaced the outer
  // backup, the restore below would bring back the changed state instead of the original.
  for (int opening = 0; opening < 2; ++opening) {
    ExecSpellcheckersDialog(nullptr, [&](TSpellcheckEditForm& form) {
      form.SpellcheckerList().setCurrentRow(EnglishRow());
      // On the second opening the dictionary is already gone, so the button is pressed only where
      // it is enabled.
      if (form.RemoveButton().isEnabled()) form.RemoveButton().click();
      return kModalOK;
    });
  }
  EXPECT_TRUE(English().EditableLexicons().empty());
  EXPECT_NE(SpellFolderFiles(folder_), before);
  // Two dialogs closed with OK must not have used up the backup taken before them.
  ASSERT_TRUE(SpellcheckBackupExists());
  RestoreSpellcheckFiles();  // the options dialog's Cancel
  EXPECT_EQ(SpellFolderFiles(folder_), before);
  EXPECT_EQ(English().EditableLexicons().size(), 1u);
  DiscardSpellcheckBackup();
  EXPECT_TRUE(fs::is_empty(temp_ / "tmp"));
}

TEST_F(SpellcheckEditFormTest, Pictures) {
  TSpellcheckEditForm form;
  form.SpellcheckerList().setCurrentRow(EnglishRow());
  form.show();
  // Nothing sticks out of the form or overlaps another control.
  const QRect inside = form.rect();
  std::vector<QRect> boxes;
  // Only direct children are compared, because geometry() is relative to the parent and deeper
  // widgets would use other coordinates. Visibility can be asked only after show(), as children of
  // a hidden form count as hidden.
  for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isVisible()) continue;
    EXPECT_TRUE(inside.contains(child->geometry())) << child->metaObject()->className();
    // Each control is checked against those before it, so every pair is compared once.
    for (const QRect& other : boxes) EXPECT_FALSE(other.intersects(child->geometry()));
    boxes.push_back(child->geometry());
  }
  uitest::SaveForLooking(form.grab(), "spellcheckers-dictionaries" + uitest::ScaleSuffix());
}

}  // namespace
}  // namespace qm
