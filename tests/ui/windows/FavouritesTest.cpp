// The favourites: the subfolders the Add to Favorites dialog offers and how
// it shows them, links that desktops accept, and Remove Obsolete, which
// trashes only the links whose documents are gone.
#include "ui/windows/Favourites.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/ShellHelpers.h"
#include "core/settings/ConfigMan.h"
#include "support/ExternalTools.h"
#include "support/OpenSaveFixture.h"
#include "support/TempHome.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/ValuedFileCommands.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The tests put links and subfolders into a favourites folder under a temporary home, run the
// dialogs' own methods without showing them, and then read the lists or the disk. The fixture
// needs its order: home_ is declared before savedContext_, so the temporary home exists before the
// command context is swapped and the command manager set up. The destructor hands the old context
// back while that home is still there.
class FavouritesTest : public testing::TOpenSaveTest {
 protected:
  FavouritesTest() : savedContext_(SetCommandContext(MakeDispatcherCommandContext())) {
    InitCommandManager();
    InstallValuedFileCommands();
  }
  ~FavouritesTest() override { SetCommandContext(std::move(savedContext_)); }

  fs::path Favourites() const { return Utf16ToUtf8(FavouritesFolder()); }

  testing::TTempHome home_;
  std::unique_ptr<ICommandContext> savedContext_;
};

TEST_F(FavouritesTest, SubfoldersAreOfferedAsAnIndentedTree) {
  // Only the deepest names are created; "a" and ".hidden" come into being as their parents. The
  // hidden branch and the symlink to B are there to be left out of the list below.
  for (const char* folder : {"B", "a/c", ".hidden/inner"}) fs::create_directories(Favourites() / folder);
  fs::create_directory_symlink(Favourites() / "B", Favourites() / "link to B");

  const std::vector<std::u16string> folders = ListFavorites(FavouritesFolder());
  // The empty string stands for the favourites folder itself. "a" comes before "B" although a
  // capital sorts first by character code, so case does not decide the order.
  EXPECT_EQ(folders, (std::vector<std::u16string>{u"", u"a", u"a\\c", u"B"}));
  // A caption shows only the last part of the path, indented five spaces a level: "a\c" lies two
  // levels down and gets ten.
  EXPECT_EQ(FavouriteFolderCaptions(folders, u"Favorites"),
            (std::vector<std::u16string>{u"Favorites", u"     a", u"          c", u"     B"}));
  EXPECT_EQ(ListFavorites(u"/nonexistent/Favorites"), std::vector<std::u16string>{u""});

  // The remembered subfolder is selected; one that is gone selects none,
  // and OK then keeps the dialog open instead of choosing outside the list.
  TAddToFavForm remembered(folders, u"a/c");
  // The remembered path is written with a slash and the list uses a backslash, yet they match:
  // "a/c" finds row 2.
  EXPECT_EQ(remembered.LstBx().currentRow(), 2);
  EXPECT_EQ(remembered.Chosen(), u"a\\c");
  TAddToFavForm gone(folders, u"old");
  EXPECT_TRUE(gone.LstBx().selectedItems().isEmpty());
  gone.RunCheckInput(&gone.LstBx());
  EXPECT_EQ(gone.ModalResult(), kModalNone);
}

TEST_F(FavouritesTest, RemoveObsoleteTrashesOnlyLinksToGoneDocuments) {
  const std::u16string kept = Rtf("kept.rtf", "kept");
  const std::u16string gone = Rtf("gone.rtf", "gone");
  ASSERT_TRUE(AddFavourites({kept, gone})) << "no subfolder yet: nothing is asked";
  // A second link to the same document, of the same file name, so that the two collide in the
  // trash.
  ASSERT_TRUE(AddFavourite(gone, u"Work"));
  testing::WriteFileBytes(Favourites() / "unreadable.desktop", "not a link");
  fs::remove(Utf16ToUtf8(gone));

  TOrgFavForm form;
  EXPECT_EQ(form.FldrEdt().text().toStdU16String(), FavouritesFolder());
  form.RmvBtnClick();
  EXPECT_FALSE(form.RmvBtn().isEnabled());

  EXPECT_TRUE(fs::exists(Favourites() / "kept.rtf.desktop"));
  EXPECT_TRUE(fs::exists(Favourites() / "unreadable.desktop")) << "it stands for itself";
  EXPECT_FALSE(fs::exists(Favourites() / "gone.rtf.desktop"));
  EXPECT_FALSE(fs::exists(Favourites() / "Work" / "gone.rtf.desktop"));
  const fs::path trash = home_.Path() / ".local/share/Trash/files";
  EXPECT_TRUE(fs::exists(trash / "gone.rtf.desktop"));
  // The number goes before the last extension, and neither trashed link overwrites the other.
  EXPECT_TRUE(fs::exists(trash / "gone.rtf.2.desktop"));
  EXPECT_TRUE(FavouritesChangedMark());
}

TEST_F(FavouritesTest, LinksPassTheDesktopEntryValidator) {
  if (!testing::HaveCommand("desktop-file-validate")) {
    if (testing::ToolsRequired()) FAIL() << "desktop-file-validate is not installed";
    GTEST_SKIP() << "desktop-file-validate is not installed";
  }
  // The space, ampersand and percent sign each mean something to a shell, a URL or a desktop
  // entry; the path must still come back unchanged from ResolveShortcut.
  const std::u16string report = Rtf("Report & 100%.rtf", "report");
  ASSERT_TRUE(AddFavourite(report, u""));
  const fs::path link = Favourites() / "Report & 100%.rtf.desktop";
  ASSERT_TRUE(fs::exists(link));
  // Error output is folded in, so a mere warning from the validator also fails the test.
  EXPECT_EQ(testing::CommandOutput("desktop-file-validate '" + link.string() + "' 2>&1"), "");
  EXPECT_EQ(ResolveShortcut(Utf8ToUtf16(link.string())), report);
}

}  // namespace
}  // namespace qm
