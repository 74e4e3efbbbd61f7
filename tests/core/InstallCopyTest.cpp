// Tests of cloning a copy into the other kind: a file is never copied onto
// itself, refused destinations, what a portable copy gets and that it then
// runs portable, and an installed copy whose log names exactly what the
// uninstaller removes, with launchers the desktop accepts.
#include "core/InstallCopy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "core/Environment.h"
#include "core/Registry.h"
#include "core/ShellHelpers.h"
#include "core/Uninstall.h"
#include "core/settings/SysData.h"
#include "core/text/Unicode.h"
#include "support/ExternalTools.h"
#include "support/FreshProgramState.h"
#include "support/TempFiles.h"
#include "support/TempHome.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

std::u16string U(const fs::path& path) { return Utf8ToUtf16(path.string()); }

// Runs the worker over the list to its end, answering each failure with
// `answer`; the destinations asked about are collected.
struct TCopyRun {
  TCopyState state = TCopyState::kIdle;
  // Counts list entries dealt with, including a source that is missing and passed over.
  std::size_t copied = 0;
  std::vector<std::u16string> asked;
};
// The callback writes into run, so run is read after Wait, when the worker has come to its end.
TCopyRun RunCopy(TInstallFileList files, TMsgResult answer) {
  TCopyRun run;
  TInstallThread thread(std::move(files), [&](const std::u16string& destination) {
    run.asked.push_back(destination);
    return answer;
  });
  thread.Start();
  thread.Wait();
  run.state = thread.State();
  run.copied = thread.Copied();
  return run;
}

// The program path and the key store path are process-wide and point into the temporary home. The
// destructor body sets them back before the members, and with them that home, are destroyed.
class InstallCopyTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  ~InstallCopyTest() override {
    SetProgramPath(u"");
    SetKeyStoreFilePath({});
  }
  testing::TTempHome home_;
};

// The three targets are one file under different names, so comparing path texts would miss the
// link cases. Opening such a target for writing would empty the source, which is why the content
// is read again after each run.
TEST_F(InstallCopyTest, AFileIsNeverCopiedOntoItself) {
  const fs::path file = home_ / "stick/xqv";
  WriteFileBytes(file, "the program");
  fs::create_hard_link(file, home_ / "stick/hard");
  fs::create_directory_symlink(home_ / "stick", home_ / "alias");
  const struct {
    const char* name;
    fs::path target;
  } cases[] = {
      {"the same name", file},
      {"a hard link", home_ / "stick/hard"},
      {"through a linked folder", home_ / "alias/xqv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CopyOneFile(U(file), U(c.target)), TFileCopyOutcome::kSameFile);
    // Both answers must leave the file alone. Abort ends the run as aborted, while ignore moves on
    // to the end of the list and counts as done.
    for (const TMsgResult answer : {kResultAbort, kResultIgnore}) {
      const TCopyRun run = RunCopy({{U(file), U(c.target), false}}, answer);
      EXPECT_EQ(run.asked, std::vector<std::u16string>{U(c.target)});
      EXPECT_EQ(run.state, answer == kResultAbort ? TCopyState::kAborted : TCopyState::kDone);
      EXPECT_EQ(ReadFileBytes(file), "the program");
    }
  }
  // Elsewhere the same file copies, and a missing source is passed over.
  const TCopyRun run = RunCopy({{U(file), U(home_ / "copy/xqv"), false},
                                {U(home_ / "missing"), U(home_ / "copy/missing"), false}},
                               kResultAbort);
  EXPECT_TRUE(run.asked.empty());
  EXPECT_EQ(run.state, TCopyState::kDone);
  // The missing source raises no question and still counts as an entry dealt with, hence 2
  // although one file was written.
  EXPECT_EQ(run.copied, 2u);
  EXPECT_EQ(ReadFileBytes(home_ / "copy/xqv"), "the program");
  EXPECT_FALSE(fs::exists(home_ / "copy/missing"));
}

// The same list is run twice, once resumed and once aborted. The target folder is removed in
// between, so files of the first run cannot satisfy the checks of the second.
TEST_F(InstallCopyTest, APausedCopyWaitsBetweenFilesAndAnAbortStopsIt) {
  WriteFileBytes(home_ / "a", "a");
  const TInstallFileList files = {{U(home_ / "a"), U(home_ / "to/a"), false},
                                  {U(home_ / "a"), U(home_ / "to/b"), false}};
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "aborted" : "resumed");
    fs::remove_all(home_ / "to");
    TInstallThread thread(files, {});
    // Pausing before Start makes the outcome independent of timing: the worker meets the pause
    // before its first file.
    ASSERT_TRUE(thread.Pause());
    thread.Start();
    // Gives the worker time to copy something if it did not wait. A paused run still reports the
    // copying state, with nothing copied.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(thread.State(), TCopyState::kCopying);
    EXPECT_EQ(thread.Copied(), 0u);
    if (abort)
      thread.Abort();
    else
      thread.Resume();
    // Abort has to wake a paused worker as well as stop it, or this wait would not return.
    thread.Wait();
    EXPECT_EQ(thread.State(), abort ? TCopyState::kAborted : TCopyState::kDone);
    EXPECT_EQ(thread.Copied(), abort ? 0u : 2u);
    EXPECT_EQ(fs::exists(home_ / "to/b"), !abort);
  }
}

// Blanks around the path and a slash at its end are dropped, and a relative path falls back to the
// standard program folder. The library folder and the root gain the program's folder name, so the
// files get a folder of their own.
TEST_F(InstallCopyTest, DestinationsNormalisedAndRefused) {
  const std::u16string lib = U(home_ / ".local/lib");
  const struct {
    std::u16string text;
    std::u16string folder;
  } normalised[] = {
      {u"  /media/stick/Copy/  ", u"/media/stick/Copy"},
      {u"", lib + u"/Quilmere"},
      {u"relative/folder", lib + u"/Quilmere"},
      {lib + u"/", lib + u"/Quilmere"},
      {u"/", u"/Quilmere"},
  };
  for (const auto& c : normalised) EXPECT_EQ(NormalizeDestination(c.text), c.folder);

  // Installed in ~/.local/lib, the user files in ~/Documents/Quilmere.
  SetProgramPath(U(home_ / ".local/lib/Quilmere/xqv"));
  fs::create_directories(home_ / ".local/lib");
  // The case "shortcut/Other" names a folder that does not exist yet. Just its parent is a link,
  // so the check must resolve the existing part of the path to see that it leads to the installed
  // programs.
  fs::create_directory_symlink(home_ / ".local/lib", home_ / "shortcut");
  using enum TDestinationRefusal;
  // The two modes refuse different places. A portable copy may not go near the installed programs,
  // the per-user state, the shared data or the user files, the last being a tree that is itself
  // copied. An installed copy is refused in system folders and on top of the running one.
  const struct {
    const char* name;
    TInstallMode mode;
    fs::path folder;
    TDestinationRefusal refusal;
  } cases[] = {
      {"a system folder", TInstallMode::kMakePortable, "/usr/local/Quilmere", kSystemFolder},
      {"the program itself", TInstallMode::kMakePortable, home_ / ".local/lib/Quilmere",
       kProgramFolder},
      {"beside installed programs", TInstallMode::kMakePortable, home_ / ".local/lib/Other",
       kProgramFolder},
      {"through a link to them", TInstallMode::kMakePortable, home_ / "shortcut/Other",
       kProgramFolder},
      {"the per-user state", TInstallMode::kMakePortable, home_ / ".local/state/Quilmere/P",
       kProgramFolder},
      {"the shared data", TInstallMode::kMakePortable, home_ / ".local/share/Quilmere",
       kProgramFolder},
      {"inside the user files", TInstallMode::kMakePortable, home_ / "Documents/Quilmere/P",
       kProgramFolder},
      {"a folder of a stick", TInstallMode::kMakePortable, home_ / "stick/Quilmere", kAccepted},
      {"installing into a system folder", TInstallMode::kMakeInstalled, "/opt/Quilmere",
       kSystemFolder},
      {"installing onto the running copy", TInstallMode::kMakeInstalled,
       home_ / ".local/lib/Quilmere", kProgramFolder},
      {"installing elsewhere", TInstallMode::kMakeInstalled, home_ / "programs/Quilmere", kAccepted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RefuseDestination(c.mode, U(c.folder)), c.refusal);
  }
}

// An installed copy keeps its parts in several folders, and a portable one has them side by side.
// The list must gather the program, the user files and the item file, and turn the given temporary
// settings file into Quilmere.ini.
TEST_F(InstallCopyTest, APortableCopyGetsProgramUserFilesItemFileAndSettingsAndRunsPortable) {
  SetProgramPath(U(home_ / ".local/lib/Quilmere/xqv"));
  WriteFileBytes(home_ / ".local/lib/Quilmere/xqv", "program");
  WriteFileBytes(home_ / "Documents/Quilmere/Templates/Normal.rtf", "template");
  WriteFileBytes(home_ / "Documents/Quilmere/.hidden", "hidden");
  fs::create_directories(home_ / "Documents/Quilmere/Empty");
  WriteFileBytes(home_ / ".local/state/Quilmere/xqv.dat", "items");
  WriteFileBytes(home_ / "settings.tmp", "[General]\n");
  const fs::path stick = home_ / "stick/Quilmere";
  // The folder does not count as portable yet, so the opposite answer at the end is owed to the
  // files that were copied.
  ASSERT_FALSE(DecidePortable(false, U(stick)));

  const TInstallFileList list = BuildInstallFileList(TInstallMode::kMakePortable, U(stick), {},
                                                     U(home_ / "settings.tmp"));
  const TCopyRun run = RunCopy(list, kResultAbort);
  EXPECT_EQ(run.state, TCopyState::kDone);
  EXPECT_EQ(run.copied, list.size());
  for (const auto& [file, bytes] : std::vector<std::pair<const char*, const char*>>{
           {"xqv", "program"},
           {"Templates/Normal.rtf", "template"},
           {"xqv.dat", "items"},
           {"Quilmere.ini", "[General]\n"}})
    EXPECT_EQ(ReadFileBytes(stick / file), bytes) << file;
  // An empty folder has no file that would bring it along, so it must be carried over for itself.
  // The hidden file is left out.
  EXPECT_TRUE(fs::is_directory(stick / "Empty"));
  EXPECT_FALSE(fs::exists(stick / ".hidden"));
  EXPECT_TRUE(DecidePortable(false, U(stick)));
}

// Runs the whole way round: copy from a portable folder, finish the installation, read the log
// back and remove what it names. Copying must be done before FinishInstalledCopy, and the folders
// are asked for once and handed to both steps so that they agree.
TEST_F(InstallCopyTest, InstallLogNamesExactlyWhatTheUninstallerRemoves) {
  const fs::path portable = home_ / "stick/Quilmere";
  for (const auto& [file, bytes] : std::vector<std::pair<const char*, const char*>>{
           {"xqv", "program"},
           {"xqv.dat", "items"},
           {"Quilmere.ini", "[General]\n"},
           {"Registry.keys", ""},
           {"Templates/Normal.rtf", "template"},
           {"Temp/~Qlm1.tmp", "scratch"}})
    WriteFileBytes(portable / file, bytes);
  fs::permissions(portable / "xqv", fs::perms::owner_exec, fs::perm_options::add);
  SetProgramPath(U(portable / "xqv"));
  ASSERT_TRUE(IsPortable());
  const fs::path target = home_ / ".local/lib/Quilmere";

  // Asked while the portable copy is running, this gives the folders the installed copy will use,
  // with a slash at the end.
  const TInstalledFolders installed = GetInstallFolder();
  EXPECT_EQ(installed.userFiles, U(home_ / "Documents/Quilmere") + u"/");
  const TInstallFileList list =
      BuildInstallFileList(TInstallMode::kMakeInstalled, U(target), installed, u"");
  ASSERT_EQ(RunCopy(list, kResultAbort).state, TCopyState::kDone);
  ASSERT_TRUE(FinishInstalledCopy(U(target), installed, true));

  EXPECT_EQ(ReadFileBytes(target / "xqv"), "program");
  EXPECT_EQ(ReadFileBytes(home_ / ".local/state/Quilmere/xqv.dat"), "items");
  EXPECT_EQ(ReadFileBytes(home_ / "Documents/Quilmere/Templates/Normal.rtf"), "template");
  EXPECT_TRUE(fs::exists(home_ / "Documents/Quilmere/Quilmere.ini"));
  // Scratch files, the program and the key store lie in the portable folder beside the user files,
  // but they are not user files and must not end up among them.
  for (const char* left : {"Documents/Quilmere/Temp", "Documents/Quilmere/xqv",
                           "Documents/Quilmere/Registry.keys"})
    EXPECT_FALSE(fs::exists(home_ / left)) << left;
  EXPECT_EQ(fs::file_size(home_ / ".local/share/Quilmere/Hidden/install_stamp"), 8u);
  // The running copy is still the portable one, so the registry has to be pointed at the installed
  // copy's key store to read what the installation wrote.
  SetKeyStoreFilePath((home_ / ".local/state/Quilmere/Registry.keys").string());
  TRegistry registry;
  registry.SetRootKey(TRegistryRoot::HKEY_LOCAL_MACHINE);
  registry.OpenKey("\\" + std::string(kUninstallRegistryKey));
  // The program path is quoted, so a path with spaces stays one argument ahead of the switch.
  EXPECT_EQ(registry.ReadString("UninstallString"), "\"" + (target / "xqv").string() + "\" -ui");

  const std::vector<std::string> launchers = InstalledLaunchers();
  ASSERT_EQ(launchers.size(), 2u);
  const std::string t = target.string();
  const std::vector<TInstalledItem> logged =
      ParseInstallLog(ReadFileBytes(target / "Install.log"));
  // The flag is true for a folder and false for a file. The user files, the item file and the log
  // itself are absent, as they are not the uninstaller's to remove from this list.
  EXPECT_EQ(logged, (std::vector<TInstalledItem>{
                        {t, true}, {launchers[0], false}, {launchers[1], false}, {t + "/xqv", false}}));
  // The launcher check needs an outside tool. Its absence counts as a failure just where the tools
  // are required, and otherwise the check is passed over.
  if (testing::HaveCommand("desktop-file-validate")) {
    for (const std::string& launcher : launchers)
      EXPECT_TRUE(testing::CommandOutput("desktop-file-validate " + testing::ShellQuoted(launcher)))
          << launcher;
  } else if (testing::ToolsRequired()) {
    ADD_FAILURE() << "desktop-file-validate is not installed";
  }
  // Installing again adds nothing twice.
  ASSERT_TRUE(FinishInstalledCopy(U(target), installed, false));
  EXPECT_EQ(ParseInstallLog(ReadFileBytes(target / "Install.log")), logged);

  // What the uninstaller does with the log: everything named goes once the
  // log itself is gone, the user files stay.
  fs::remove(target / "Install.log");
  // An empty result means that no item was left behind. A remaining Install.log would keep the
  // program folder from being empty.
  EXPECT_TRUE(RemoveInstalledItems(logged, t + "/", launchers).empty());
  EXPECT_FALSE(fs::exists(target));
  for (const std::string& launcher : launchers) EXPECT_FALSE(fs::exists(launcher));
  EXPECT_TRUE(fs::exists(home_ / "Documents/Quilmere/Templates/Normal.rtf"));
}

// The installed item file names a custom user folder and the portable one names none. As the
// portable file is copied over the installed one, the folder has to be written into it again when
// the installation is finished.
TEST_F(InstallCopyTest, ACustomUserFilesFolderIsKeptInTheInstalledItemFile) {
  const fs::path custom = home_ / "MyFiles";
  fs::create_directories(custom);
  TSysData existing(U(home_ / ".local/state/Quilmere/xqv.dat"));
  existing.SetItem(kSysItemUserFolder, custom.string());
  fs::create_directories(home_ / ".local/state/Quilmere");
  // Save returns a value when it fails, so having none means the file was written. Its folder must
  // exist by then.
  ASSERT_FALSE(existing.Save().has_value());
  const fs::path portable = home_ / "stick/Quilmere";
  WriteFileBytes(portable / "xqv", "program");
  WriteFileBytes(portable / "xqv.dat", "");  // names no folder
  SetProgramPath(U(portable / "xqv"));

  // Has to come before the copy: it reads the custom folder from the installed item file, which
  // the copy replaces.
  const TInstalledFolders installed = GetInstallFolder();
  EXPECT_EQ(installed.userFiles, U(custom) + u"/");
  const fs::path target = home_ / ".local/lib/Quilmere";
  ASSERT_EQ(RunCopy(BuildInstallFileList(TInstallMode::kMakeInstalled, U(target), installed, u""),
                    kResultAbort)
                .state,
            TCopyState::kDone);
  ASSERT_TRUE(FinishInstalledCopy(U(target), installed, true));
  // A fresh object is loaded from disk, so the check sees what the file holds and not what an
  // earlier object remembers.
  TSysData copied(U(home_ / ".local/state/Quilmere/xqv.dat"));
  copied.Load();
  EXPECT_EQ(copied.GetItem(kSysItemUserFolder), custom.string());
  // The portable folder has no settings file in this test, so this one comes from finishing the
  // installation, and it belongs in the custom folder.
  EXPECT_TRUE(fs::exists(custom / "Quilmere.ini"));
}

}  // namespace
}  // namespace qm
