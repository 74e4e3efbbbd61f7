// The folders around the settings file: the interface zoom of the item file,
// a requested move of the user data folder answered in each way the dialog
// allows (and refused while another instance runs), and the paths that
// names resolve to.
#include "core/settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/ShellHelpers.h"
#include "core/settings/SysData.h"
#include "core/text/Unicode.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TempHome.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Built afresh at each call from the per-user folder, so the path is looked up under the TTempHome
// that is alive at that moment.
fs::path SysDataFile() {
  return fs::path(Utf16ToUtf8(GetProgramFolder(kPerUserFolder))) / "xqv.dat";
}

// The item file is built without loading what is there, so it holds just what is passed in. Both
// folder items are written even when empty, while an empty zoom leaves its item out. A failed save
// ends this helper but not the calling test.
void WriteSysData(const std::string& userFolder, const std::string& moveTo,
                  const std::string& zoom = "") {
  TSysData data(SysDataFile().u16string());
  data.SetItem(kSysItemUserFolder, userFolder);
  data.SetItem(kSysItemMoveFolderTo, moveTo);
  if (!zoom.empty()) data.SetItem(kSysItemUiZoom, zoom);
  ASSERT_FALSE(data.Save());
}

// Loads the file again on each call, so the tests see what reached the disk. An absent item and an
// empty one both come back as an empty string.
std::string Item(std::uint8_t id) {
  TSysData data(SysDataFile().u16string());
  data.Load();
  return data.GetItem(id);
}

TEST(SettingsFileTest, TheInterfaceZoomOutsideItsRangeIs100) {
  testing::TTempHome home;
  // 175 gives 100 and not 150, so a value beyond the range is replaced, not clamped. "12a" is
  // rejected whole and not read as 12.
  for (const auto& [stored, zoom] : std::vector<std::pair<std::string, int>>{
           {"120", 120}, {"175", 100}, {"99", 100}, {"12a", 100}, {"150", 150}}) {
    WriteSysData("", "", stored);
    EXPECT_EQ(LoadSysData(), zoom) << stored;
  }
}

TEST(SettingsFileTest, AMoveOfTheUserFolderFollowsTheAnswer) {
  struct TCase {
    const char* name;
    // What countRunningInstances reports; 1 stands for this program alone.
    int instances;
    // An empty answer stands for a cancelled dialog.
    std::optional<TUserFolderChoice> answer;
    bool moved;      // the new folder becomes the user folder
    bool fileInNew;  // the old folder's file is found in the new one
    bool fileStaysInOld;
  };
  const std::vector<TCase> cases = {
      {"ignore", 1, TUserFolderChoice{TUserFolderFiles::kIgnore, true, {}}, true, false, true},
      {"copy", 1, TUserFolderChoice{TUserFolderFiles::kCopy, true, {}}, true, true, true},
      {"move", 1, TUserFolderChoice{TUserFolderFiles::kMove, true, {}}, true, true, false},
      {"cancel", 1, std::nullopt, false, false, true},
      {"second instance", 2, TUserFolderChoice{}, false, false, true},
  };
  for (const TCase& c : cases) {
    // A new home for each case, so no file or item of the case before can decide the outcome.
    testing::TTempHome home;
    TShellServices shell;
    // Ties the shell's folder lookup to the stored setting, which lets the GetProgramFolder check
    // at the end of the loop see the move.
    shell.configuredUserFolder = UserFolderSetting;
    SetShellServices(std::move(shell));
    testing::TScriptedUserInterfaceScope ui;
    ui->userFolderAnswers.push_back(c.answer);
    const fs::path oldFolder = home / "Documents/Quilmere";
    const fs::path newFolder = home / "NewPlace";
    testing::WriteFileBytes(oldFolder / "Styles/mine.rtf", "{\\rtf1}");
    // The empty user folder item means that no folder was chosen yet, so the default under
    // Documents is the old folder.
    WriteSysData("", newFolder.string());

    ChangeUserFolder({.countRunningInstances = [&c] { return c.instances; }});

    EXPECT_EQ(UserFolderSetting(), c.moved ? newFolder.u16string() : u"") << c.name;
    // After a move both items hold the new path; after a cancel or a refusal both are empty. Equal
    // items are what the next test shows to raise no question.
    EXPECT_EQ(Item(kSysItemUserFolder), c.moved ? newFolder.string() : "") << c.name;
    // The request is settled either way.
    EXPECT_EQ(Item(kSysItemMoveFolderTo), Item(kSysItemUserFolder)) << c.name;
    EXPECT_EQ(fs::exists(newFolder / "Styles/mine.rtf"), c.fileInNew) << c.name;
    EXPECT_EQ(fs::exists(oldFolder / "Styles/mine.rtf"), c.fileStaysInOld) << c.name;
    // A second instance is never asked.
    EXPECT_EQ(ui->userFolderPresets.size(), c.instances == 1 ? 1u : 0u) << c.name;
    if (!ui->userFolderPresets.empty()) {
      // Move preselected; nothing is overwritten unless the user ticks it.
      EXPECT_EQ(ui->userFolderPresets[0].files, TUserFolderFiles::kMove);
      EXPECT_FALSE(ui->userFolderPresets[0].overwrite);
    }
    EXPECT_EQ(Utf16ToUtf8(GetProgramFolder(kUserDataFolder)),
              (c.moved ? newFolder : oldFolder).string() + "/")
        << c.name;
  }
}

TEST(SettingsFileTest, ARequestForTheCurrentFolderAsksNothingAndWritesNothing) {
  testing::TTempHome home;
  testing::TScriptedUserInterfaceScope ui;
  const std::string folder = (home / "Here").string();
  WriteSysData(folder, folder);
  // Saving stamps the date into the file, so comparing the bytes also catches a save that left
  // both folder items alone.
  const std::string before = testing::ReadFileBytes(SysDataFile());
  ChangeUserFolder({});
  EXPECT_TRUE(ui->userFolderPresets.empty());
  EXPECT_EQ(testing::ReadFileBytes(SysDataFile()), before);
  EXPECT_EQ(UserFolderSetting(), Utf8ToUtf16(folder));
}

TEST(SettingsFileTest, NamesResolveIntoTheUserDataFolder) {
  testing::TTempHome home;
  testing::TScriptedUserInterfaceScope ui;
  // Ends in a slash, so the expected paths below are formed by plain appending.
  const std::string data = (home / "Documents/Quilmere/").string();
  EXPECT_EQ(Utf16ToUtf8(ResolveDataFilePath(u"other.ini")), data + "other.ini");
  EXPECT_EQ(ResolveDataFilePath(u"/full/other.ini"), u"/full/other.ini");
  EXPECT_EQ(Utf16ToUtf8(GetDefaultFolder(0)), data);
  EXPECT_EQ(Utf16ToUtf8(GetDefaultFolder(3)), data + "Documents/");
  EXPECT_EQ(Utf16ToUtf8(LangPackPath("de")), data + "Lang/de.zip");
  EXPECT_EQ(Utf16ToUtf8(GetDefaultTablePath()), data + "Default Table.rtf");
  // The default comes back without its closing slash, hence the last character is cut off; a given
  // folder loses its slash in the same way.
  EXPECT_EQ(Utf16ToUtf8(UserFilesFolderOrDefault(u"")), data.substr(0, data.size() - 1));
  EXPECT_EQ(UserFilesFolderOrDefault(u"/x/"), u"/x");

  EXPECT_TRUE(CheckFileLocationAllowed(u"/x/file.rtf"));
  // Checked between the two calls, so the one message counted below must come from the path that
  // ends in a slash and names no file.
  EXPECT_TRUE(ui->asked.empty());
  EXPECT_FALSE(CheckFileLocationAllowed(u"/x/folder/"));
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "This file location is not allowed.");
}

}  // namespace
}  // namespace qm
