// Tests of the uninstaller: what an installation log names is removed only
// inside the program folder or as one of its launchers, never through a
// symbolic link, and what stays is named instead of claiming success.
#include "core/Uninstall.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Environment.h"
#include "core/Registry.h"
#include "core/text/Unicode.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TempHome.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TTempFolder;
using testing::WriteFileBytes;

// The byte order mark and the carriage returns must not end up in a path, while a blank inside one
// stays. A recognised prefix with no path after it is dropped just like an unknown line. The flag
// is true for a folder, and items keep the order of the log.
TEST(UninstallTest, LogLinesWithOrWithoutMarkAndOtherLinesLeftOut) {
  EXPECT_EQ(ParseInstallLog("\xEF\xBB\xBFMade Dir: /p\r\nFile Copy: /p/a b\r\n"
                            "Created shortcut\nFile Copy: \nMade Dir: /p/s\n"),
            (std::vector<TInstalledItem>{{"/p", true}, {"/p/a b", false}, {"/p/s", true}}));
}

// An installed copy beside things the log must not reach: a file outside,
// a folder outside reached through a link inside, a link inside to a file
// outside, and a user's file in an installed folder.
class InstalledCopy : public ::testing::Test {
 protected:
  // Builds the tree first and the log second. The log names each folder before its contents, as an
  // installer creates them, so a removal that simply ran from top to bottom would find its folders
  // still full.
  InstalledCopy() {
    for (const char* file : {"Quilmere/xqv", "Quilmere/sub/lib.so", "Quilmere/docs/readme.txt",
                             "Quilmere/docs/mine.txt", "outside.txt", "elsewhere/victim.txt",
                             "outside2.txt", "apps/Quilmere Word Processor.desktop"})
      WriteFileBytes(root_ / file, "x");
    // The path linked/victim.txt begins with the program folder's name yet lies in elsewhere, so
    // comparing path text alone would let the removal out of the folder.
    fs::create_directory_symlink(root_ / "elsewhere", Folder() / "linked");
    // Here the link itself is an installed item and may go, but its target must stay.
    fs::create_symlink(root_ / "outside2.txt", Folder() / "link-to-outside");
    const std::string p = Folder().string(), r = root_.Path().string();
    log_ = "Made Dir: " + p + "\nMade Dir: " + p + "/sub\nFile Copy: " + p + "/xqv\n" +
           "File Copy: " + p + "/sub/lib.so\nMade Dir: " + p + "/docs\nFile Copy: " + p +
           "/docs/readme.txt\nFile Copy: " + r + "/outside.txt\nFile Copy: " + p +
           "/../outside.txt\nFile Copy: " + p + "/linked/victim.txt\nMade Dir: " + p +
           "/linked\nFile Copy: " + p + "/link-to-outside\nFile Copy: " + Launcher() + "\n";
  }
  fs::path Folder() const { return root_ / "Quilmere"; }
  // The launcher lies outside Folder(), so it may be removed only because the caller passes it in
  // the list of launchers.
  std::string Launcher() const { return (root_ / "apps/Quilmere Word Processor.desktop").string(); }
  // mine.txt counts as outside although it lies in an installed folder, because the log does not
  // name it.
  void ExpectOutsideSurvives() const {
    for (const char* file :
         {"outside.txt", "elsewhere/victim.txt", "outside2.txt", "Quilmere/docs/mine.txt"})
      EXPECT_TRUE(fs::exists(root_ / file)) << file;
  }

  TTempFolder root_;
  std::string log_;
};

TEST_F(InstalledCopy, RemovesOnlyInsideTheFolderAndTheLaunchersNeverThroughALink) {
  const std::string p = Folder().string();
  const std::vector<TInstalledItem> left =
      RemoveInstalledItems(ParseInstallLog(log_), p + "/", {Launcher()});
  // What is left comes back in log order. The program folder and docs stay because mine.txt keeps
  // them from being empty, and the path with /../ stays although it starts with the right prefix.
  // The folder sub is missing here: it went once its file was gone.
  const std::vector<TInstalledItem> expected = {
      {p, true},
      {p + "/docs", true},
      {root_.Path().string() + "/outside.txt", false},
      {p + "/../outside.txt", false},
      {p + "/linked/victim.txt", false},
      {p + "/linked", true},
  };
  EXPECT_EQ(left, expected);
  // symlink_status looks at the link itself. A plain exists would follow it and report a link left
  // behind with a missing target as gone.
  for (const char* gone : {"xqv", "sub", "docs/readme.txt", "link-to-outside"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(Folder() / gone))) << gone;
  EXPECT_FALSE(fs::exists(Launcher()));
  ExpectOutsideSurvives();
  // A second run finds nothing more to remove and no fault in what is gone.
  EXPECT_EQ(RemoveInstalledItems(ParseInstallLog(log_), p + "/", {Launcher()}), expected);
}

// Adds what a whole Uninstall() run works on besides the files: the program path, keys under two
// registry roots and scripted answers to its questions.
class UninstallRun : public InstalledCopy {
 protected:
  static constexpr const char* kInstallKey = "Software\\Quilmere Word Processor\\Install";
  UninstallRun() {
    // Uninstall() is given no folder. The tests expect it to work on the one holding this program
    // and to look for Install.log there.
    SetProgramPath(Utf8ToUtf16((Folder() / "xqv").string()));
    SetKeyStoreFilePath((home_ / "keys").string());
    TRegistry registry;
    registry.OpenKey(kInstallKey);
    registry.WriteString("INSTALLTOALL", "1");
    registry.SetRootKey(TRegistryRoot::HKEY_LOCAL_MACHINE);
    registry.OpenKey(kUninstallRegistryKey);
    registry.WriteString("DisplayName", "Quilmere Word Processor");
  }
  // Both paths are set outside the fixture and would otherwise reach later tests. This body runs
  // before home_ is destroyed, so the key store path is cleared while its folder still exists.
  ~UninstallRun() override {
    SetKeyStoreFilePath({});
    SetProgramPath(u"");
  }
  // One surviving value is enough for true, so only a false result tells something about both
  // roots.
  bool KeysRemain() {
    TRegistry registry;
    registry.OpenKey(kInstallKey);
    const bool mine = registry.ValueExists("INSTALLTOALL");
    registry.SetRootKey(TRegistryRoot::HKEY_LOCAL_MACHINE);
    registry.OpenKey(kUninstallRegistryKey);
    return mine || registry.ValueExists("DisplayName");
  }

  testing::TTempHome home_;
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(UninstallRun, NamesWhatIsLeftInsteadOfClaimingCompletion) {
  WriteFileBytes(Folder() / "Install.log", log_);
  ui_->answers = {kResultYes};
  Uninstall(false);
  // The first message is the question answered with Yes, the second the closing report.
  ASSERT_EQ(ui_->asked.size(), 2u);
  const std::string& said = ui_->asked[1].text;
  EXPECT_EQ(said.find("Uninstallation complete."), std::string::npos) << said;
  EXPECT_NE(said.find(root_.Path().string() + "/outside.txt"), std::string::npos) << said;
  // The carriage return ends the entry, so this matches the folder docs itself and not a file
  // inside it.
  EXPECT_NE(said.find(Folder().string() + "/docs\r"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(Folder() / "Install.log"));
  EXPECT_FALSE(fs::exists(Folder() / "xqv"));
  ExpectOutsideSurvives();
  // The keys go even when some files had to stay.
  EXPECT_FALSE(KeysRemain());
}

TEST_F(UninstallRun, CompleteWhenEverythingWentAndNothingWithoutYesOrLog) {
  const std::string p = Folder().string();
  // Another instance, a No and a missing log each leave everything.
  Uninstall(true);
  ui_->answers = {kResultNo};
  Uninstall(false);
  ui_->answers = {kResultYes};
  Uninstall(false);
  // One message comes from the running instance, one from the question answered No, and two from
  // the Yes run: its question and the missing log.
  ASSERT_EQ(ui_->asked.size(), 4u);
  EXPECT_NE(ui_->asked[0].text.find("There are running instances"), std::string::npos);
  EXPECT_EQ(ui_->asked[3].text,
            "Cannot open install log file (\"" + p + "/Install.log\").\rUnable to uninstall.");
  EXPECT_TRUE(KeysRemain());
  EXPECT_TRUE(fs::exists(Folder() / "xqv"));

  // Whatever the new log does not name has to be cleared away by hand, or the program folder could
  // not become empty.
  fs::remove(Folder() / "docs/mine.txt");
  WriteFileBytes(Folder() / "Install.log", "Made Dir: " + p + "\nFile Copy: " + p +
                                               "/xqv\nMade Dir: " + p + "/docs\nFile Copy: " + p +
                                               "/docs/readme.txt\n");
  fs::remove(Folder() / "linked");
  fs::remove(Folder() / "link-to-outside");
  fs::remove_all(Folder() / "sub");
  ui_->answers = {kResultYes};
  Uninstall(false);
  ASSERT_EQ(ui_->asked.size(), 6u);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(ui_->asked[5].text.rfind("Uninstallation complete.\r", 0), 0u) << ui_->asked[5].text;
  // Install.log lies in this folder without being named in itself, so it must be deleted before
  // the folder can go.
  EXPECT_FALSE(fs::exists(Folder()));
}

}  // namespace
}  // namespace qm
