// Coming back to the program trims the history lists when the user asked
// for obsolete entries to go: files and folders that are gone leave every
// list, each list keeps the "Histories" length, and the clipboard history
// keeps that length while it is on and is emptied otherwise.
#include "program/HistoryLists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/FileList.h"
#include "core/Files.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "editing/Clipboard.h"
#include "editing/ClipboardManager.h"
#include "program/ProgramServices.h"
#include "support/FakeClipboard.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

// These bits are written out here again and must agree with the ones the program tests, or the
// options set below would switch something else.
constexpr std::int32_t kRemoveObsoleteEntries = 1 << 8;  // General default-off flags
constexpr std::int32_t kClipboardHistory = 1 << 11;      // Edit flags

// The base classes are built before the constructor body runs, so the services and options set
// there go into a fresh program state.
class HistoryListsTest : public ::testing::Test, private testing::TWithFreshProgramState {
 protected:
  HistoryListsTest() {
    TProgramServices services;
    services.userInterface = std::make_unique<testing::TScriptedUserInterface>();
    services.windowFactory = MakeNoWindowFactory();
    services.screen.clipboard = std::make_unique<testing::TFakeClipboard>();
    InstallProgramServices(std::move(services));
    SetTempFolder(Utf8ToUtf16(folder_.Path().string()));
    // Two is less than the three existing files and the three clipboard texts used below, so every
    // cut shows.
    GetConfigMan().Options().general.historyLength = 2;
  }
  // The body of the destructor runs before folder_ is destroyed, so the program stops using the
  // folder before it goes.
  ~HistoryListsTest() override { SetTempFolder({}); }

  std::u16string Path(std::string_view name) const { return Utf8ToUtf16((folder_ / name).string()); }
  // Creates the file as well, whereas Path only forms a name; that is how the tests get entries
  // for things that do not exist.
  std::u16string File(std::string_view name) const {
    testing::WriteFileBytes(folder_ / name, "x");
    return Path(name);
  }

  testing::TTempFolder folder_;
};

TEST_F(HistoryListsTest, ComingBackDropsWhatIsGoneAndKeepsTheHistoryLength) {
  const std::u16string a = File("a.rtf"), b = File("b.rtf"), c = File("c.rtf");
  const std::u16string gone = Path("gone.rtf");
  std::filesystem::create_directories(folder_ / "pictures");
  const std::u16string folder = Path("pictures"), goneFolder = Path("nowhere");
  TConfigMan& config = GetConfigMan();
  const std::vector<TFileList*> files = {&config.RecentDocuments(), &config.ClosedDocuments(),
                                         &config.InsertedDocuments(), &config.InsertedPictures()};
  const std::vector<TFileList*> folders = {&config.DocumentFolders(), &config.PictureFolders()};
  // The round with the option off comes first and shows that coming back alone removes nothing,
  // neither missing files nor surplus ones.
  for (const bool on : {false, true}) {
    for (TFileList* list : files) {
      list->Clear();
      for (const std::u16string& path : {a, gone, b, c}) list->Add(path);
    }
    for (TFileList* list : folders) {
      list->Clear();
      list->Add(goneFolder);
      list->Add(folder);
    }
    config.Options().general.flagsDefaultOff = on ? kRemoveObsoleteEntries : 0;
    ProgramActivated();
    // Missing files must go before the list is cut: a, gone, b, c becomes a, b, c and then a, b.
    // Cutting to two first would leave only a.
    const std::vector<std::u16string> keptFiles =
        on ? std::vector<std::u16string>{a, b} : std::vector<std::u16string>{a, gone, b, c};
    const std::vector<std::u16string> keptFolders =
        on ? std::vector<std::u16string>{folder} : std::vector<std::u16string>{goneFolder, folder};
    for (const TFileList* list : files) EXPECT_EQ(list->Entries(), keptFiles) << on;
    for (const TFileList* list : folders) EXPECT_EQ(list->Entries(), keptFolders) << on;
  }
  // A list the user locked stays as it is.
  config.DocumentFolders().Clear();
  config.DocumentFolders().Add(goneFolder);
  // The lock is set after the entry is added. The option is still on from the last round, so only
  // the lock can keep the missing folder in the list.
  config.DocumentFolders().SetLocked(true);
  ProgramActivated();
  EXPECT_EQ(config.DocumentFolders().Count(), 1u);
}

TEST_F(HistoryListsTest, TheClipboardHistoryIsCutWhileItIsOnAndEmptiedOtherwise) {
  // The option stays on in both rounds, so the clipboard flag is the only difference between them.
  GetConfigMan().Options().general.flagsDefaultOff = kRemoveObsoleteEntries;
  TClipboardManager& clipboard = ClipboardManager();
  // The manager's own limit is set high enough for all three texts to enter, so the later cut to
  // two must come from the general history length.
  clipboard.Options.historyLength = 10;
  for (const bool on : {true, false}) {
    // Clears what the round before left; its two entries would otherwise make the count below
    // five.
    clipboard.TrimHistory(0);
    for (const char* text : {"one", "two", "three"}) {
      Clipboard().SetData({{std::string(kClipUnicodeText), text}});
      clipboard.AddToHistory();
    }
    ASSERT_EQ(clipboard.History().size(), 3u);
    GetConfigMan().Options().editing.flags = on ? kClipboardHistory : 0;
    ProgramActivated();
    EXPECT_EQ(clipboard.History().size(), on ? 2u : 0u) << on;
  }
}

}  // namespace
}  // namespace qm
