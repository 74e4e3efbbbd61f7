// The Help commands and the valued file commands: each reaches the help, the
// browser, the About window or the favourites folder, and a command whose
// service is missing is disabled with a reason naming it.
#include "ui/windows/HelpCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "platform/base/Shell.h"
#include "support/TempHome.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/ValuedFileCommands.h"

namespace qm {
namespace {

// Sends command numbers through ExecuteCommand and ExecuteValueCommand and checks where they
// arrive. The fixture installs both sets of commands and a launcher that records argument lists
// instead of starting programs; a test then sets callbacks or addresses, runs commands and reads
// Opened() or its own counters. Context, launcher, services and addresses are shared by the whole
// program, so the destructor puts back or clears each of them before the next test.
class TRecordingOpener final : public platform::IProgramLauncher {
 public:
  std::vector<std::vector<std::string>> runs;
  platform::TProgramRun Run(const std::vector<std::string>& argv, int) override {
    runs.push_back(argv);
    return {true, true, 0};
  }
};

class HelpCommandsTest : public ::testing::Test {
 protected:
  // Members are initialized in the order they are declared, so the temporary home already stands
  // when the context is made and the commands are installed.
  HelpCommandsTest() : savedContext_(SetCommandContext(MakeDispatcherCommandContext())) {
    InitCommandManager();
    InstallHelpCommands();
    InstallValuedFileCommands();
    auto opener = std::make_unique<TRecordingOpener>();
    // Ownership moves to the program with the next call; this plain pointer stays good until the
    // destructor puts the saved launcher back.
    opener_ = opener.get();
    savedLauncher_ = SetProgramLauncher(std::move(opener));
  }
  ~HelpCommandsTest() override {
    SetProgramLauncher(std::move(savedLauncher_));
    SetHelpServices({});
    WebAddresses() = {};
    SetHotKeyServices({});
    SetCommandContext(std::move(savedContext_));
  }
  // The last argument of each program started: what it opened.
  std::vector<std::string> Opened() const {
    // back() needs at least one argument in every recorded run.
    std::vector<std::string> opened;
    for (const auto& run : opener_->runs) opened.push_back(run.back());
    return opened;
  }

  testing::TTempHome home_;
  TRecordingOpener* opener_ = nullptr;
  std::unique_ptr<platform::IProgramLauncher> savedLauncher_;
  std::unique_ptr<ICommandContext> savedContext_;
};

TEST_F(HelpCommandsTest, CommandsWithoutTheirServiceNameIt) {
  const struct {
    std::int32_t command;
    const char* reason;
  } cases[] = {
      {100090, "no web addresses are set in this version"},
      {101120, "no web addresses are set in this version"},
      {101210, "the update check is not part of this version"},
      {101220, "the About window is not part of this version"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(IsCommandEnabled(c.command)) << c.command;
    // The reason is read right after IsCommandEnabled because the call names no command: it speaks
    // of the check made last.
    EXPECT_EQ(DisabledReasonText(), c.reason) << c.command;
  }
  // The help comes with the commands themselves.
  EXPECT_TRUE(IsCommandEnabled(100000));
  EXPECT_TRUE(IsCommandEnabled(100070));
}

TEST_F(HelpCommandsTest, EachCommandReachesItsService) {
  std::vector<std::int32_t> topics;
  THotKeyServices keys;
  // These callbacks refer to locals of the test body, so no command may run once the body has
  // ended; the fixture's destructor then drops them.
  keys.showHelpTopic = [&](std::int32_t topic) { topics.push_back(topic); };
  SetHotKeyServices(std::move(keys));
  int abouts = 0;
  int checks = 0;
  THelpServices help;
  help.showAbout = [&] { ++abouts; };
  help.checkForUpdates = [&] { ++checks; };
  SetHelpServices(std::move(help));
  WebAddresses().support = u"https://example.org/support";
  // Just one entry of pages is filled, so of 101125 and 101126 one opens the tips and the other
  // meets an empty entry.
  WebAddresses().pages[5] = u"https://example.org/tips";

  for (const std::int32_t command :
       {100000, 100070, 101000, 100090, 101125, 101126, 101210, 101220})
    ExecuteCommand(command);
  // The contents command 100000 is turned into its own topic constant, while 100070 and 101000
  // pass their command number on as the topic.
  EXPECT_EQ(topics, std::vector<std::int32_t>({kHelpContentsTopic, 100070, 101000}));
  EXPECT_EQ(Opened(),
            std::vector<std::string>({"https://example.org/support", "https://example.org/tips"}))
      << "an empty entry opens nothing";
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(abouts, 1);
}

// The favourites menu finds a document through the link's arguments (its
// portable form) or, failing that, its target.
TEST_F(HelpCommandsTest, AFavouriteLinkLeadsBackToItsDocument) {
  namespace fs = std::filesystem;
  // Only the parent folder is created, not the document, so the link has to be written and
  // resolved without the target being there. The spaces and the "&" in the name must come back
  // unchanged.
  const fs::path document = home_ / "docs" / "Report & Notes.rtf";
  fs::create_directories(document.parent_path());
  const struct {
    const char* name;
    std::u16string subfolder;
    fs::path link;
  } cases[] = {
      {"the folder itself", u"", "Report & Notes.rtf.desktop"},
      {"a nested subfolder, stored the Windows way", u"Work\\2024",
       "Work/2024/Report & Notes.rtf.desktop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The mark is shared and stays set, so without this reset the second case would pass on the
    // first one's result.
    FavouritesChangedMark() = false;
    TCommandValue value;
    value.text = Utf8ToUtf16(document.string());
    value.folder = c.subfolder;
    ExecuteValueCommand(200600, value);
    // The test makes no subfolder itself: for the nested case the command has to split "Work\2024"
    // at the backslash and create both levels.
    const fs::path link = fs::path(Utf16ToUtf8(FavouritesFolder())) / c.link;
    ASSERT_TRUE(fs::exists(link));
    EXPECT_EQ(ResolveShortcut(Utf8ToUtf16(link.string())), value.text);
    EXPECT_TRUE(FavouritesChangedMark());
  }
}

TEST_F(HelpCommandsTest, AnAddressOpensThroughTheShell) {
  TCommandValue value;
  value.text = u"https://example.org/a page";
  ExecuteValueCommand(202500, value);
  ASSERT_EQ(Opened().size(), 1u);
  // rfind with position 0 tests for a prefix. The check ends before the space, so it does not fix
  // how the space is passed on.
  EXPECT_EQ(Opened()[0].rfind("https://example.org/a", 0), 0u) << Opened()[0];
}

}  // namespace
}  // namespace qm
