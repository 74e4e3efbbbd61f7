// Tests of the shell and file-system helpers on temporary trees: copying and
// moving folder trees (a move keeps every source file it did not copy), the
// trash and its info files, opening hyperlinks through a recording launcher
// (nothing real is ever started), link files, wiping, listing and folders.
#include "core/ShellHelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Environment.h"
#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Shell.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TScriptedUserInterfaceScope;

// Whether the text has the pattern's length, a digit wherever the pattern has
// "#" and the pattern's character everywhere else.
bool MatchesDigitPattern(std::string_view text, std::string_view pattern) {
  // Must come first: the loop indexes the pattern with positions of the text.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A "#" in the pattern stands for a digit only, so "2004-08" fits "####-##" but a literal "#"
    // in the text fits nothing.
    if (pattern[i] == '#' ? !digit : text[i] != pattern[i]) return false;
  }
  return true;
}

// Records what would have been started and answers as told.
class TRecordingLauncher final : public platform::IProgramLauncher {
 public:
  // One argument list per call, in call order. It grows until a test clears it.
  std::vector<std::vector<std::string>> runs;
  // Returned for each run until a test replaces it. The failure tests vary the last number: 2 is
  // passed over in silence, 4 is reported.
  platform::TProgramRun answer{true, true, 0};

  platform::TProgramRun Run(const std::vector<std::string>& argv, int) override {
    runs.push_back(argv);
    return answer;
  }
};

// Sets an environment variable for the scope of a test.
class TScopedEnv {
 public:
  // Keeps the pointer, not a copy of the name, so the name must outlive the scope; the tests pass
  // string literals.
  TScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied before setenv, which may invalidate the text getenv points to.
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~TScopedEnv() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Empty when the variable was not set at all. That differs from set to an empty text, and the
  // destructor unsets it only in the first case.
  std::optional<std::string> previous_;
};

// Places the program for the scope of a test: portable when the settings
// file lies beside it.
class TScopedProgramPath {
 public:
  // The old folder is read in the initialiser, before the body replaces the program path.
  explicit TScopedProgramPath(const std::u16string& programPath) : previous_(ProgramFolder()) {
    SetProgramPath(programPath);
    // Clears the callbacks, so a test that needs both must create this scope first and set its
    // services afterwards, as ProgramFoldersByKind does.
    SetShellServices({});
  }
  ~TScopedProgramPath() {
    // ProgramFolder gives a folder but SetProgramPath wants the program's file, so a file name is
    // appended. An empty folder goes back as it is, since a bare file name would not restore it.
    SetProgramPath(previous_.empty() ? previous_ : previous_ + u"quilmere");
    SetShellServices({});
  }

 private:
  std::u16string previous_;
};

// Gives each test its own temporary tree and a launcher that only records. The launcher and the
// shell services are global to the process, so SetUp installs clean ones and TearDown puts the
// launcher back and clears the services, whatever the test body set.
class ShellHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty root, At would yield paths relative to the current folder, and the tests would
    // write and delete there.
    ASSERT_FALSE(root_.empty());
    auto launcher = std::make_unique<TRecordingLauncher>();
    // The raw pointer is taken before ownership moves to the global slot. It is good for reading
    // runs and setting answers until TearDown replaces the launcher.
    launcher_ = launcher.get();
    previousLauncher_ = SetProgramLauncher(std::move(launcher));
    SetShellServices({});
  }

  void TearDown() override {
    SetProgramLauncher(std::move(previousLauncher_));
    SetShellServices({});
  }

  // The argument must be relative: joining an absolute path would discard the root.
  fs::path At(const std::string& relative) const { return root_ / relative; }
  std::u16string U(const std::string& relative) const { return Utf8ToUtf16(At(relative).string()); }

  // The tests make no parent folders themselves and count on this call to create them, as for
  // "src/sub/deep/c.txt".
  void Write(const std::string& relative, const std::string& contents) const {
    testing::WriteFileBytes(At(relative), contents);
  }

  std::string Read(const std::string& relative) const {
    return testing::ReadFileBytes(At(relative));
  }

  // Looks at the entry itself, not at what a link points to, so a dangling link still counts as
  // existing and a deleted link as gone.
  bool Exists(const std::string& relative) const {
    return fs::exists(fs::symlink_status(At(relative)));
  }

  testing::TTempFolder temp_{"qm-shell-"};
  // Initialised from temp_, so it has to stay declared after it.
  fs::path root_ = temp_.Path();
  TRecordingLauncher* launcher_ = nullptr;
  std::unique_ptr<platform::IProgramLauncher> previousLauncher_;
};

// ---- Copying and moving folder trees ----

TEST_F(ShellHelpersTest, CopyFolderTreeCopiesEntriesAndLinksWithoutFollowingThem) {
  Write("src/a.txt", "alpha");
  Write("src/.hidden", "h");
  Write("src/sub/deep/c.txt", "gamma");
  fs::create_directories(At("src/empty"));
  Write("outside/secret.txt", "secret");
  // Both links point outside the source tree, so a copy that followed them would bring in data
  // from "outside".
  fs::create_symlink(At("outside/secret.txt"), At("src/link"));
  fs::create_symlink(At("outside"), At("src/dirlink"));

  // The target ends in a separator and the source does not; both spellings have to work.
  ASSERT_TRUE(CopyFolderTree(U("src"), U("dst/"), false, false));

  EXPECT_EQ(Read("dst/a.txt"), "alpha");
  EXPECT_EQ(Read("dst/.hidden"), "h");
  EXPECT_EQ(Read("dst/sub/deep/c.txt"), "gamma");
  EXPECT_TRUE(fs::is_directory(At("dst/empty")));
  ASSERT_TRUE(fs::is_symlink(At("dst/link")));
  // The link is recreated with the same target text. Following it would have left a regular file
  // containing "secret".
  EXPECT_EQ(fs::read_symlink(At("dst/link")), At("outside/secret.txt"));
  ASSERT_TRUE(fs::is_symlink(At("dst/dirlink")));
  EXPECT_EQ(Read("src/a.txt"), "alpha");
}

// Runs the same copy twice over existing targets. The first pass may not overwrite and still
// succeeds, because a skipped file is no failure; the second replaces both files.
TEST_F(ShellHelpersTest, CopyFolderTreeOverwritesOnlyWhenAskedAndNeverThroughALink) {
  Write("src/a.txt", "new");
  Write("src/b.txt", "new b");
  Write("dst/a.txt", "old");
  Write("outside/victim.txt", "victim");
  fs::create_symlink(At("outside/victim.txt"), At("dst/b.txt"));

  ASSERT_TRUE(CopyFolderTree(U("src"), U("dst"), false, false));
  EXPECT_EQ(Read("dst/a.txt"), "old");

  ASSERT_TRUE(CopyFolderTree(U("src"), U("dst"), true, false));
  EXPECT_EQ(Read("dst/a.txt"), "new");
  // The link itself is replaced by a regular file. Writing through it would have put "new b" into
  // victim.txt.
  EXPECT_FALSE(fs::is_symlink(At("dst/b.txt")));
  EXPECT_EQ(Read("dst/b.txt"), "new b");
  EXPECT_EQ(Read("outside/victim.txt"), "victim");
}

// Moves without overwriting while keep.txt already exists at the target. That file is skipped, and
// the move as a whole still reports success.
TEST_F(ShellHelpersTest, MoveDeletesOnlyTheSourceFilesItCopied) {
  Write("src/a.txt", "alpha");
  Write("src/keep.txt", "mine");
  Write("src/sub/b.txt", "beta");
  Write("dst/keep.txt", "theirs");

  ASSERT_TRUE(CopyFolderTree(U("src"), U("dst"), false, true));

  EXPECT_EQ(Read("dst/a.txt"), "alpha");
  EXPECT_EQ(Read("dst/sub/b.txt"), "beta");
  EXPECT_EQ(Read("dst/keep.txt"), "theirs");
  // Skipped, so not deleted; its folder stays with it.
  EXPECT_EQ(Read("src/keep.txt"), "mine");
  EXPECT_FALSE(Exists("src/a.txt"));
  // The only file in this subfolder was moved, so the emptied folder is removed too.
  EXPECT_FALSE(Exists("src/sub"));
  EXPECT_TRUE(fs::is_directory(At("src")));
}

TEST_F(ShellHelpersTest, MoveThatCannotCopyAFileKeepsTheWholeSource) {
  Write("src/a.txt", "alpha");
  Write("src/b.txt", "beta");
  Write("src/sub/c.txt", "gamma");
  // A folder where the copy of b.txt must go: the copy of that file fails.
  Write("dst/b.txt/blocker", "x");
  TScriptedUserInterfaceScope ui;
  // Answers the one expected question with Cancel, which ends the copy and makes it return false.
  ui->answers = {kResultCancel};

  EXPECT_FALSE(CopyFolderTree(U("src"), U("dst"), true, true));

  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_NE(ui->asked[0].text.find(At("dst/b.txt").string()), std::string::npos);
  EXPECT_EQ(ui->asked[0].buttons, kBtnRetry | kBtnCancel);
  // All three sources remain, including any that was copied before the failure. A move may
  // therefore delete nothing until the whole copy has gone through.
  EXPECT_EQ(Read("src/a.txt"), "alpha");
  EXPECT_EQ(Read("src/b.txt"), "beta");
  EXPECT_EQ(Read("src/sub/c.txt"), "gamma");
}

TEST_F(ShellHelpersTest, RetryAfterAFileErrorFinishesTheMove) {
  Write("src/a.txt", "alpha");
  Write("src/b.txt", "beta");
  Write("dst/b.txt/blocker", "x");
  int reports = 0;
  TShellServices services;
  // Stands in for the question to the user. It receives the target path, clears the folder that
  // blocks it and asks for another try; the single report shows that the second attempt succeeded.
  services.reportFileError = [&](const std::u16string& file) {
    ++reports;
    EXPECT_EQ(file, U("dst/b.txt"));
    fs::remove_all(At("dst/b.txt"));
    return kResultRetry;
  };
  SetShellServices(std::move(services));

  ASSERT_TRUE(CopyFolderTree(U("src"), U("dst"), true, true));

  EXPECT_EQ(reports, 1);
  EXPECT_EQ(Read("dst/b.txt"), "beta");
  EXPECT_FALSE(Exists("src/a.txt"));
  EXPECT_FALSE(Exists("src/b.txt"));
}

// The target lies inside the source, so the entries must be settled before copying starts. A walk
// that ran alongside the copy would meet its own output and nest "copy" inside "copy".
TEST_F(ShellHelpersTest, CopyIntoItsOwnSubfolderCopiesEachExistingEntryOnce) {
  Write("src/a.txt", "alpha");
  Write("src/sub/b.txt", "beta");

  ASSERT_TRUE(CopyFolderTree(U("src"), U("src/sub/copy"), false, false));

  EXPECT_EQ(Read("src/sub/copy/a.txt"), "alpha");
  EXPECT_EQ(Read("src/sub/copy/sub/b.txt"), "beta");
  EXPECT_FALSE(Exists("src/sub/copy/sub/copy"));
}

// Source and target are the same file here, with overwrite and move both on. Copying would risk
// truncating it, and the delete step of the move would remove the only copy.
TEST_F(ShellHelpersTest, MovingAFolderOntoItselfDeletesNothing) {
  Write("src/a.txt", "alpha");
  ASSERT_TRUE(CopyFolderTree(U("src"), U("src"), true, true));
  EXPECT_EQ(Read("src/a.txt"), "alpha");
}

// ---- Trash ----

TEST_F(ShellHelpersTest, TrashInfoTextEscapesThePath) {
  std::tm when{};
  // std::tm counts years from 1900 and months from 0, so month 7 comes out as "08" in the text.
  when.tm_year = 2004 - 1900;
  when.tm_mon = 7;
  when.tm_mday = 31;
  when.tm_hour = 22;
  when.tm_min = 32;
  when.tm_sec = 8;
  // Each byte outside the plain characters becomes a percent escape: the two UTF-8 bytes of the
  // accented letter give %C3%A9, the space %20 and the percent sign itself %25. Slashes stay, so
  // the path remains readable.
  const std::string text = platform::FormatTrashInfo("/home/u/\xC3\xA9t\xC3\xA9 50%.txt", when);
  EXPECT_EQ(text,
            "[Trash Info]\nPath=/home/u/%C3%A9t%C3%A9%2050%25.txt\n"
            "DeletionDate=2004-08-31T22:32:08\n");
  const auto info = platform::ParseTrashInfo(text);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->path, "/home/u/\xC3\xA9t\xC3\xA9 50%.txt");
  EXPECT_EQ(info->deletionDate, "2004-08-31T22:32:08");
  // A Path line alone is not enough; the group header has to be right.
  EXPECT_FALSE(platform::ParseTrashInfo("[Other]\nPath=/x\n"));
}

TEST_F(ShellHelpersTest, MoveToTrashWritesAnInfoFileForEachItem) {
  const std::string trash = At("Trash").string();
  Write("docs/a b.txt", "first");
  ASSERT_TRUE(platform::MoveToTrash(At("docs/a b.txt").string(), trash));
  // The same path is trashed again, so its name is already taken in the trash. The second item
  // gets a number before the extension, "a b.2.txt", and the first stays untouched.
  Write("docs/a b.txt", "second");
  ASSERT_TRUE(platform::MoveToTrash(At("docs/a b.txt").string(), trash));

  EXPECT_FALSE(Exists("docs/a b.txt"));
  EXPECT_EQ(Read("Trash/files/a b.txt"), "first");
  EXPECT_EQ(Read("Trash/files/a b.2.txt"), "second");
  for (const char* info : {"Trash/info/a b.txt.trashinfo", "Trash/info/a b.2.txt.trashinfo"}) {
    const auto parsed = platform::ParseTrashInfo(Read(info));
    ASSERT_TRUE(parsed) << info;
    // Both info files name the original path, not the numbered one, since that is where the file
    // would be restored to.
    EXPECT_EQ(parsed->path, At("docs/a b.txt").string());
    // The date is the time of the run, so only its shape can be checked.
    EXPECT_TRUE(MatchesDigitPattern(parsed->deletionDate, "####-##-##T##:##:##"))
        << parsed->deletionDate;
  }
  // A failed move must not leave an info file that describes nothing.
  EXPECT_FALSE(platform::MoveToTrash(At("docs/missing").string(), trash));
  EXPECT_FALSE(Exists("Trash/info/missing.trashinfo"));
}

TEST_F(ShellHelpersTest, RecycleFileUsesTheTrashUnlessPortableOrTurnedOff) {
  // Redirects the trash into the temporary tree; without it the test would fill the user's own.
  TScopedEnv dataHome("XDG_DATA_HOME", At("data").string());
  Write("x.txt", "x");
  ASSERT_TRUE(RecycleFile(U("x.txt")));
  EXPECT_EQ(Read("data/Trash/files/x.txt"), "x");

  {
    // An empty settings file is enough: its presence beside the program makes the program
    // portable.
    Write("prog/Quilmere.ini", "");
    TScopedProgramPath portable(U("prog/quilmere"));
    ASSERT_TRUE(IsPortable());
    Write("y.txt", "y");
    ASSERT_TRUE(RecycleFile(U("y.txt")));
    EXPECT_FALSE(Exists("y.txt"));
    // A portable program deletes outright, and the call still returns true.
    EXPECT_FALSE(Exists("data/Trash/files/y.txt"));
  }

  // The portable scope has ended by now, so only this callback can keep z.txt out of the trash.
  TShellServices turnedOff;
  turnedOff.recyclingTurnedOff = [] { return true; };
  SetShellServices(turnedOff);
  Write("z.txt", "z");
  ASSERT_TRUE(RecycleFile(U("z.txt")));
  EXPECT_FALSE(Exists("data/Trash/files/z.txt"));
}

TEST_F(ShellHelpersTest, DeleteFolderTreeNeverFollowsLinks) {
  TScopedEnv dataHome("XDG_DATA_HOME", At("data").string());
  Write("outside/keep.txt", "keep");
  Write("tree/a.txt", "a");
  fs::create_symlink(At("outside"), At("tree/dirlink"));
  // Removes the link inside the tree as an entry. Descending into it would delete keep.txt.
  DeleteFolderTree(U("tree/"), false);
  EXPECT_FALSE(Exists("tree"));
  EXPECT_EQ(Read("outside/keep.txt"), "keep");

  Write("bin/b.txt", "b");
  // With recycling on, the file arrives in the trash under its own name, not inside a trashed
  // "bin" folder.
  DeleteFolderTree(U("bin"), true);
  EXPECT_FALSE(Exists("bin"));
  EXPECT_EQ(Read("data/Trash/files/b.txt"), "b");

  fs::create_symlink(At("outside"), At("folderlink"));
  // Here the folder argument is itself a link, and again only the link goes.
  DeleteFolderTree(U("folderlink"), true);
  EXPECT_FALSE(Exists("folderlink"));
  EXPECT_EQ(Read("outside/keep.txt"), "keep");
}

// ---- Opening hyperlinks ----

TEST_F(ShellHelpersTest, FileAddressIsConfirmedLikeAnyLocalFile) {
  {
    TScriptedUserInterfaceScope ui;
    ui->answers = {kResultNo};
    // The surrounding spaces are trimmed and %20 is decoded, so the question shows the real path,
    // "/tmp/run me.sh".
    OpenHyperlink(u" file:///tmp/run%20me.sh ");
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_EQ(ui->asked[0].kind, TMsgKind::kConfirmation);
    EXPECT_EQ(ui->asked[0].buttons, kBtnYes | kBtnNo);
    // No is the default, so a hasty Enter starts nothing.
    EXPECT_EQ(ui->asked[0].defaultButton, kBtnNo);
    EXPECT_NE(ui->asked[0].text.find("/tmp/run me.sh"), std::string::npos);
    EXPECT_TRUE(launcher_->runs.empty());
  }
  TScriptedUserInterfaceScope ui;
  ui->answers = {kResultYes};
  OpenHyperlink(u"file:///tmp/run%20me.sh");
  ASSERT_EQ(launcher_->runs.size(), 1u);
  // The path is one argument of its own, so its space needs no quoting.
  EXPECT_EQ(launcher_->runs[0], (std::vector<std::string>{"xdg-open", "/tmp/run me.sh"}));
}

TEST_F(ShellHelpersTest, WebAndMailAddressesOpenWithoutAsking) {
  TScriptedUserInterfaceScope ui;
  OpenHyperlink(u"www.example.com");
  OpenHyperlink(u"joe@example.com");
  OpenHyperlink(u"mailto:ann@example.com");
  OpenHyperlink(u"ftp://joe@example.com/x");
  const std::vector<std::vector<std::string>> expected = {{"xdg-open", "http://www.example.com"},
                                                          {"xdg-open", "MAILTO:joe@example.com"},
                                                          {"xdg-open", "mailto:ann@example.com"},
                                                          {"xdg-open", "ftp://joe@example.com/x"}};
  EXPECT_EQ(launcher_->runs, expected);
  EXPECT_TRUE(ui->asked.empty());
}

TEST_F(ShellHelpersTest, FailedBrowserLaunchPutsTheAddressOnTheClipboard) {
  std::u16string clipboard;
  TShellServices services;
  services.copyTextToClipboard = [&](const std::u16string& text) { clipboard = text; };
  SetShellServices(services);
  TScriptedUserInterfaceScope ui;

  launcher_->answer = {true, true, 2};  // file not found: nothing to report
  OpenHyperlink(u"example.com");
  EXPECT_TRUE(ui->asked.empty());

  launcher_->answer = {true, true, 4};
  OpenHyperlink(u"example.com");
  // The clipboard gets the completed address, with the scheme that the caller left out.
  EXPECT_EQ(clipboard, u"http://example.com");
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].kind, TMsgKind::kError);
  EXPECT_NE(ui->asked[0].text.find("http://example.com"), std::string::npos);

  launcher_->answer = {false, false, -1};  // no opener at all
  OpenHyperlink(u"joe@example.com");
  ASSERT_EQ(ui->asked.size(), 2u);
  // A mail address gets its own wording. The scope's list keeps growing, so this message is the
  // second entry.
  EXPECT_EQ(ui->asked[1].text, "Error launching mail client.");
}

TEST_F(ShellHelpersTest, LinksOpenAtOnceOnlyForWebAndMailAddresses) {
  Write("docs/tool", "#!/bin/sh\n");
  // The execute permission makes this a program although its name has no extension.
  fs::permissions(At("docs/tool"), fs::perms::owner_exec, fs::perm_options::add);
  Write("docs/run.desktop", "[Desktop Entry]\nExec=sh\n");
  Write("docs/p.png", "png");
  // Relative addresses such as "p.png" are resolved against this folder.
  const std::u16string base = U("docs");
  struct TCase {
    std::u16string address;
    bool atOnce;
    std::string launched;  // what the opener gets on Yes
  };
  const TCase cases[] = {
      {u"http://example.com/a", true, "http://example.com/a"},
      {u"HTTPS://example.com", true, "HTTPS://example.com"},
      {u"mailto:ann@example.com", true, "mailto:ann@example.com"},
      {u"ftp://example.com/f", true, "ftp://example.com/f"},
      {u"p.png", false, At("docs/p.png").string()},  // a local picture is asked about too
      {u"sub/report.rtf", false, At("docs/sub/report.rtf").string()},
      {u"file:///tmp/x%20y.txt", false, "/tmp/x y.txt"},
      {u"javascript:alert(1)", false, "javascript:alert(1)"},
      {u"tool", false, At("docs/tool").string()},
      {u"run.desktop", false, At("docs/run.desktop").string()},
      {u"smb://server/share", false, "smb://server/share"},
  };
  TShellServices services;
  // Lets p.png count as a picture, to show that even pictures are asked about. No
  // openLinkedFilesInProgram is given, so after Yes it still goes to the opener.
  services.isPictureFileName = [](const std::u16string& file) { return file.ends_with(u".png"); };
  SetShellServices(services);
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.address));
    // The classification and the behaviour of OpenHyperlink below are checked on the same table,
    // so the two cannot drift apart unnoticed.
    const TLinkTarget target = ClassifyLink(c.address, base);
    EXPECT_EQ(target.action, c.atOnce ? TLinkAction::kOpenAtOnce : TLinkAction::kAskFirst);
    {
      // No: nothing starts.
      TScriptedUserInterfaceScope ui;
      ui->answers = {kResultNo};
      // The launcher is shared by all rounds; without clearing, the counts below would include
      // earlier launches.
      launcher_->runs.clear();
      OpenHyperlink(c.address, base);
      if (c.atOnce) {
        EXPECT_TRUE(ui->asked.empty());
        ASSERT_EQ(launcher_->runs.size(), 1u);
        EXPECT_EQ(launcher_->runs[0][1], c.launched);
        // The Yes rounds apply only to links that ask.
        continue;
      }
      ASSERT_EQ(ui->asked.size(), 1u);
      EXPECT_EQ(ui->asked[0].kind, TMsgKind::kConfirmation);
      EXPECT_EQ(ui->asked[0].defaultButton, kBtnNo);
      // The question has to name the resolved target, so that users see what they agree to, not
      // just the text of the link.
      EXPECT_NE(ui->asked[0].text.find(c.launched), std::string::npos) << ui->asked[0].text;
      EXPECT_TRUE(launcher_->runs.empty());
    }
    // Yes: the resolved path opens; the next click asks again.
    for (int click = 0; click < 2; ++click) {
      TScriptedUserInterfaceScope ui;
      ui->answers = {kResultYes};
      launcher_->runs.clear();
      OpenHyperlink(c.address, base);
      EXPECT_EQ(ui->asked.size(), 1u);
      ASSERT_EQ(launcher_->runs.size(), 1u);
      EXPECT_EQ(launcher_->runs[0][1], c.launched);
    }
  }
}

TEST_F(ShellHelpersTest, ConfirmedLinkedFilesOpenByKind) {
  Write("p.png", "png");
  Write("tool.png", "#!/bin/sh\n");
  // An executable file with a picture's name: the permission has to outweigh the extension.
  fs::permissions(At("tool.png"), fs::perms::owner_exec, fs::perm_options::add);
  std::vector<std::u16string> openedInProgram;
  TShellServices services;
  services.isPictureFileName = [](const std::u16string& file) { return file.ends_with(u".png"); };
  // Returning true means the document was already open and has been brought forward, so nothing
  // else is started for it.
  services.activateOpenDocument = [](const std::u16string& file) {
    return file.ends_with(u"open.rtf");
  };
  services.openLinkedFilesInProgram = [] { return true; };
  services.openInProgram = [&](const std::u16string& file) { openedInProgram.push_back(file); };
  SetShellServices(services);
  TScriptedUserInterfaceScope ui;
  ui->answers = {kResultYes, kResultYes, kResultYes, kResultYes};

  OpenHyperlink(U("p.png"));  // a picture: in the program
  EXPECT_EQ(openedInProgram, std::vector<std::u16string>{U("p.png")});
  OpenHyperlink(u"/docs/open.rtf");  // open already: to the front
  OpenHyperlink(U("tool.png"));      // a program named like a picture: the opener
  // One launch after three links: the picture went to openInProgram and the open document to
  // activateOpenDocument, which leaves tool.png for the opener.
  ASSERT_EQ(launcher_->runs.size(), 1u);
  EXPECT_EQ(launcher_->runs[0][1], At("tool.png").string());
  EXPECT_EQ(openedInProgram.size(), 1u);

  launcher_->answer = {true, true, 4};
  OpenHyperlink(U("notes.xyz"));
  // Four links took one question each, and the fifth entry is the error message for the last of
  // them.
  ASSERT_EQ(ui->asked.size(), 5u);
  EXPECT_NE(ui->asked[4].text.find("Unable to open"), std::string::npos);
}

// ---- Link files ----

TEST_F(ShellHelpersTest, LinkFilesReadBackAndResolve) {
  Write("docs/Report.rtf", "{\\rtf1}");
  const std::u16string favourite = U("Report.rtf.desktop");
  // The target is a document, so the file is written with Type=Link; an executable target gives
  // Type=Application, as the next test shows.
  ASSERT_TRUE(CreateShellLink(favourite, U("docs/Report.rtf"), u"", u"My report", U("docs")));
  EXPECT_TRUE(IsShortcutFile(favourite));
  EXPECT_EQ(ResolveShortcut(favourite), U("docs/Report.rtf"));
  const auto link = platform::ReadShellLink(Utf16ToUtf8(favourite));
  ASSERT_TRUE(link);
  EXPECT_EQ(link->description, "My report");
  EXPECT_EQ(link->workingFolder, At("docs").string());
  EXPECT_NE(Read("Report.rtf.desktop").find("Type=Link\n"), std::string::npos);

  // The program's own links keep a portable path in their arguments.
  SetStoredPathRoots(u"/data/user", u"");
  // Replaces the first link file. The arguments now win over the target: the leading "%" stands
  // for the first stored root, so "%docs/Report.rtf" becomes "/data/user/docs/Report.rtf".
  ASSERT_TRUE(CreateShellLink(favourite, U("docs/Report.rtf"), u"%docs/Report.rtf", u"", u""));
  EXPECT_EQ(ResolveShortcut(favourite), u"/data/user/docs/Report.rtf");
  // The roots are global and TearDown does not reset them, so the test has to.
  SetStoredPathRoots(u"", u"");

  // A symbolic link counts as a shortcut too, whatever its name.
  fs::create_symlink(At("docs/Report.rtf"), At("report-link"));
  EXPECT_TRUE(IsShortcutFile(U("report-link")));
  EXPECT_EQ(ResolveShortcut(U("report-link")), U("docs/Report.rtf"));

  Write("broken.desktop", "not a desktop entry");
  // A file that cannot be read as a link resolves to itself, so callers get a usable path in
  // either case.
  EXPECT_EQ(ResolveShortcut(U("broken.desktop")), U("broken.desktop"));
  EXPECT_FALSE(IsShortcutFile(U("docs/Report.rtf")));
}

TEST_F(ShellHelpersTest, ProgramLinksQuoteTheirExecLine) {
  Write("bin/my $tool", "#!/bin/sh\n");
  fs::permissions(At("bin/my $tool"), fs::perms::owner_exec, fs::perm_options::add);
  // Holds each character that needs care in an Exec line: quotes, a percent sign and a backslash.
  const std::string arguments = "say \"hi\" 100% \\ done";
  ASSERT_TRUE(CreateShellLink(U("Tool.desktop"), U("bin/my $tool"), Utf8ToUtf16(arguments),
                              u"Runs\nthe tool", U("bin")));
  const std::string text = Read("Tool.desktop");
  EXPECT_NE(text.find("Type=Application\n"), std::string::npos);
  // Two layers of escaping apply. Quoting the argument puts a backslash before a quote, a dollar
  // sign or a backslash, and the desktop file then doubles every backslash. One backslash thus
  // becomes two and then four, while a percent sign is doubled once.
  EXPECT_NE(text.find("Exec=\"" + At("bin").string() +
                      "/my \\\\$tool\" \"say \\\\\"hi\\\\\" 100%% "
                      "\\\\\\\\ done\"\n"),
            std::string::npos)
      << text;
  const auto link = platform::ReadShellLink(At("Tool.desktop").string());
  ASSERT_TRUE(link);
  EXPECT_EQ(link->target, At("bin/my $tool").string());
  // Reading undoes both layers and gives the arguments back exactly.
  EXPECT_EQ(link->arguments, arguments);
  EXPECT_EQ(link->description, "Runs\nthe tool");
  EXPECT_EQ(link->workingFolder, At("bin").string());
  // The codes %f and %U stand for files handed over at launch and are dropped, %% becomes a single
  // percent sign, and the quoted path stays one argument despite its space.
  EXPECT_EQ(platform::SplitExecLine("\"/a b/c\" %f x%%y %U"),
            (std::vector<std::string>{"/a b/c", "x%y"}));
}

TEST_F(ShellHelpersTest, InternetShortcutAddress) {
  // The empty URL line is passed over and the first one with a value wins, not the last. The line
  // ends are CR LF, and the CR must not end up in the address.
  const std::string text = "[InternetShortcut]\r\nURL=\r\nURL=http://x.y/a b\r\nURL=http://z/\r\n";
  EXPECT_EQ(GetInternetShortcutURL(u"", text), "http://x.y/a b");
  Write("site.url", text);
  EXPECT_EQ(GetInternetShortcutURL(U("site.url")), "http://x.y/a b");
  EXPECT_EQ(GetInternetShortcutURL(U("missing.url")), "");
}

// ---- Wiping, listing, sizes ----

TEST_F(ShellHelpersTest, WipeFileZeroesTheContentsAndNeverWritesThroughALink) {
  Write("secret.txt", "secret data");
  // A second name for the same contents shows what the wipe left on disk.
  fs::create_hard_link(At("secret.txt"), At("peek"));
  WipeFile(U("secret.txt"));
  EXPECT_FALSE(Exists("secret.txt"));
  // "secret data" has 11 bytes, and all of them are zero under the second name. This needs writing
  // in place: a new file put under the old name would leave these contents readable.
  EXPECT_EQ(Read("peek"), std::string(11, '\0'));

  Write("victim.txt", "keep");
  fs::create_symlink(At("victim.txt"), At("link"));
  WipeFile(U("link"));
  EXPECT_FALSE(Exists("link"));
  EXPECT_EQ(Read("victim.txt"), "keep");
}

TEST_F(ShellHelpersTest, ListFilesWalksSubfoldersFirst) {
  Write("t/a.rtf", "0123456789");
  Write("t/b.txt", std::string(5000, 'b'));
  Write("t/.h.rtf", "hidden");
  Write("t/sub/c.RTF", "c");
  fs::create_directories(At("t/sub/inner"));
  Write("t/other/d.txt", "d");

  // The extension matches whatever its case, so c.RTF is found, while the hidden file and the .txt
  // files are left out.
  EXPECT_EQ(ListFiles(U("t"), u".rtf"),
            (std::vector<std::u16string>{U("t/sub/c.RTF"), U("t/a.rtf")}));
  // "Empty" here means without a match: t/other/ is listed although it holds d.txt. Folders carry
  // a trailing separator, which tells them from files.
  EXPECT_EQ(ListFiles(U("t/"), u".rtf", kListEmptyFolders),
            (std::vector<std::u16string>{U("t/other/"), U("t/sub/inner/"), U("t/sub/c.RTF"),
                                         U("t/a.rtf")}));
  EXPECT_EQ(ListFiles(U("t"), u".rtf", kListHidden),
            (std::vector<std::u16string>{U("t/sub/c.RTF"), U("t/.h.rtf"), U("t/a.rtf")}));
  // An empty extension matches every name.
  EXPECT_EQ(ListFiles(U("t/other"), u""), std::vector<std::u16string>{U("t/other/d.txt")});

  const std::uint64_t cluster = ClusterSize(U("t"));
  // The rounding below divides by this value.
  ASSERT_GT(cluster, 0u);
  // Rounds up to whole clusters: with a cluster of 4096, 10 bytes take 4096 and 5000 bytes take
  // 8192.
  auto onDisk = [cluster](std::uint64_t size) { return (size + cluster - 1) / cluster * cluster; };
  // Four files are added up; the hidden .h.rtf is not counted.
  EXPECT_EQ(FolderSizeOnDisk(U("t")), onDisk(10) + onDisk(5000) + onDisk(1) + onDisk(1));

  EXPECT_TRUE(FolderHasNoFiles(U("t/sub/inner")));
  EXPECT_FALSE(FolderHasNoFiles(U("t/sub")));
  // Only folders without files go, so t/sub itself survives with its file.
  RemoveEmptySubfolders(U("t/sub"));
  EXPECT_FALSE(Exists("t/sub/inner"));
  EXPECT_TRUE(Exists("t/sub/c.RTF"));
}

// ---- Paths and folders ----

TEST(ShellPathTest, TrailingSeparatorsAndComponents) {
  // Despite the name, the separator tested here is a slash.
  EXPECT_TRUE(HasTrailingBackslash(u"/a/"));
  EXPECT_FALSE(HasTrailingBackslash(u""));
  std::u16string empty;
  // An empty path stays empty; adding a separator would turn it into the root folder.
  AddBackslash(empty);
  EXPECT_EQ(empty, u"");
  EXPECT_EQ(WithBackslash(u"/a"), u"/a/");
  EXPECT_EQ(WithBackslash(u"/a/"), u"/a/");
  // Removes a single separator, not the whole run.
  EXPECT_EQ(WithoutBackslash(u"/a//"), u"/a/");
  EXPECT_EQ(MakeFileMask(u"/a", u".rtf"), u"/a/*.rtf");
  // Separators at either end yield no empty components.
  EXPECT_EQ(SplitPathComponents(u"Lang/Test/"), (std::vector<std::u16string>{u"Lang", u"Test"}));
  EXPECT_EQ(SplitPathComponents(u"/home/u/"), (std::vector<std::u16string>{u"home", u"u"}));
  EXPECT_FALSE(FolderExists(u""));
}

TEST_F(ShellHelpersTest, ProgramFoldersByKind) {
  {
    Write("prog/Quilmere.ini", "");
    TScopedProgramPath portable(U("prog/quilmere"));
    ASSERT_TRUE(IsPortable());
    // A portable program keeps all three kinds in its own folder.
    for (const int kind : {kSharedFolder, kPerUserFolder, kUserDataFolder}) {
      EXPECT_EQ(GetProgramFolder(kind), U("prog/")) << kind;
    }
    EXPECT_EQ(GetProgramFolder(kSharedHiddenFolder), U("prog/Hidden/"));
    EXPECT_EQ(GetProgramFolder(kSpellcheckFolder), U("prog/Spellcheck/"));
    // Asking for the folder has also created it.
    EXPECT_TRUE(fs::is_directory(At("prog/Spellcheck")));
    EXPECT_EQ(DataFilePath(u"Quilmere.ini"), U("prog/Quilmere.ini"));
  }

  TScopedEnv dataHome("XDG_DATA_HOME", At("data").string());
  TScopedEnv stateHome("XDG_STATE_HOME", At("state").string());
  // No settings file lies in "bin", so the program counts as installed and the XDG folders set
  // above apply.
  TScopedProgramPath installed(U("bin/quilmere"));
  ASSERT_FALSE(IsPortable());
  TShellServices services;
  services.configuredUserFolder = [this] { return U("user"); };
  // Has to follow the program path scope, whose constructor clears the services.
  SetShellServices(services);
  EXPECT_EQ(GetProgramFolder(kSharedFolder), U("data/Quilmere/"));
  EXPECT_EQ(GetProgramFolder(kSharedPublicFolder), U("data/Quilmere/Public/"));
  EXPECT_EQ(GetProgramFolder(kPerUserFolder), U("state/Quilmere/"));
  // Spelling data follows the folder the user configured, not the XDG ones.
  EXPECT_EQ(GetProgramFolder(kSpellcheckFolder), U("user/Spellcheck/"));
  EXPECT_TRUE(fs::is_directory(At("state/Quilmere")));
  EXPECT_TRUE(fs::is_directory(At("user/Spellcheck")));
}

// Checks the two steps beneath a folder copy separately: FolderCopyEntries lists the work and
// CopyFolderEntry carries out one entry. Each test starts from a fresh "from" tree and a "to"
// folder with an older a.rtf.
class FolderCopyTest : public ::testing::Test {
 protected:
  FolderCopyTest() {
    // The process id keeps test programs that run at the same time out of each other's folder.
    root_ = fs::temp_directory_path() / ("qm-copy-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    Write(root_ / "from" / "a.rtf", "a");
    Write(root_ / "from" / "sub" / "b.rtf", "b");
    Write(root_ / "from" / ".hidden", "h");
    fs::create_directories(root_ / "from" / "empty");
    Write(root_ / "to" / "a.rtf", "old");
  }
  ~FolderCopyTest() override { fs::remove_all(root_); }
  static void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk when the
    // function returns.
    std::ofstream(path) << text;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Names are relative and kept in a set, so trees compare equal whatever order the directory walk
  // takes.
  std::set<std::string> Tree(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      names.insert(fs::relative(entry.path(), folder).string());
    return names;
  }
  bool CopyAll(bool overwrite, bool move) {
    // The list is complete before the first entry is copied; the loop then stops at the first
    // failure.
    for (const TFileCopyEntry& entry : FolderCopyEntries(Utf8ToUtf16((root_ / "from").string()),
                                                         Utf8ToUtf16((root_ / "to").string())))
      if (!CopyFolderEntry(entry, overwrite, move)) return false;
    return true;
  }
  fs::path root_;
};

TEST_F(FolderCopyTest, ATreeIsCopiedOrMovedWithItsEmptyFolders) {
  // The cases run in order on one tree: the second finds the target that the first filled. Moving
  // entry by entry takes the files but leaves the folders "sub" and "empty" behind in the source.
  const struct {
    bool overwrite;
    bool move;
    const char* a;
    std::set<std::string> sourceLeft;
  } cases[] = {
      {false, false, "old", {"a.rtf", "sub", "sub/b.rtf", ".hidden", "empty"}},
      {true, true, "a", {"sub", "empty"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(CopyAll(c.overwrite, c.move));
    EXPECT_EQ(Tree(root_ / "to"),
              (std::set<std::string>{"a.rtf", "sub", "sub/b.rtf", ".hidden", "empty"}));
    EXPECT_EQ(Read(root_ / "to" / "a.rtf"), c.a);
    EXPECT_EQ(Tree(root_ / "from"), c.sourceLeft);
  }
}

TEST_F(FolderCopyTest, AFileCopiedOntoItselfKeepsItsContents) {
  const std::u16string a = Utf8ToUtf16((root_ / "from" / "a.rtf").string());
  // Overwriting is allowed here, so opening the target for writing would empty the source before
  // it was read.
  EXPECT_TRUE(CopyFolderEntry({a, a}, true, false));
  EXPECT_EQ(Read(root_ / "from" / "a.rtf"), "a");
}

}  // namespace
}  // namespace qm
