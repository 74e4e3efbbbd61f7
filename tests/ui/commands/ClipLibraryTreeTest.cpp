// The Clip Library tree on real folders: what a rescan reports after each
// kind of change, which folder objects survive it, and the name search.
#include "ui/commands/ClipLibraryTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/text/Unicode.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TTempFolder;
using testing::WriteFileBytes;

// Runs the clip library tree over real files in temporary folders and checks what a caller can
// rely on after a load, a rescan or a search. The fixture writes a small library, TClipLibrary
// reads it on Rescan, and folders are then looked up by path from the root. One test applies a
// chain of disk changes to the same library, so each case starts from what the earlier ones left.
// The last two tests fill a bare TClipLibFolder through Load, with no library object around it.
// The tree takes its paths as UTF-16, which is what Wide is for.
std::u16string Wide(const fs::path& path) { return Utf8ToUtf16(path.string()); }

// Sets the modification time to `day` days after a fixed date at 10:20:30.
void SetModified(const fs::path& file, int day) {
  std::tm when{};
  when.tm_year = 125;
  when.tm_mon = 2;
  // Months count from 0 and years from 1900, so day 0 is 1 March 2025 and day 3 is 4 March.
  when.tm_mday = 1 + day;
  when.tm_hour = 10;
  when.tm_min = 20;
  when.tm_sec = 30;
  // Lets mktime work out daylight saving itself, so the local time of day stays 10:20:30 whatever
  // the day.
  when.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&when);
  const utimbuf times{seconds, seconds};
  ASSERT_EQ(::utime(file.c_str(), &times), 0);
}

class ClipLibraryTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"Images/a.png", "Images/Bullets/b.png", "Texts/one.rtf",
                             "Texts/two.rtf", "top.rtf"}) {
      WriteFileBytes(library_ / file, "x");
      SetModified(library_ / file, 0);
    }
  }
  TTempFolder library_;
  // Must stay below library_, because its initializer reads that folder's path.
  TClipLibrary clips_{Wide(library_.Path())};
};

TEST_F(ClipLibraryTreeTest, RescanReportsWhatChangedAndKeepsFolderObjectsOnClipChanges) {
  ASSERT_EQ(clips_.Rescan(), kClipFoldersChanged);  // no tree before
  const TClipLibFolder* root = clips_.Root();
  // Images and Texts; Bullets lies one level further down and is not counted here.
  EXPECT_EQ(root->Subfolders().size(), 2u);
  EXPECT_EQ(clips_.Rescan(), kClipTreeSame);

  struct TCase {
    const char* change;
    std::function<void(const fs::path&)> make;
    TClipRescanResult expected;
  };
  // The order matters: the changes add up, and the checks after the loop depend on the renamed and
  // the hidden file in Texts.
  const TCase cases[] = {
      {"file renamed", [](const fs::path& lib) { fs::rename(lib / "Texts/one.rtf", lib / "Texts/uno.rtf"); },
       kClipListsChanged},
      {"hidden file added", [](const fs::path& lib) { WriteFileBytes(lib / "Texts/.secret", "x"); },
       kClipTreeSame},
      {"file made hidden", [](const fs::path& lib) { fs::rename(lib / "Texts/two.rtf", lib / "Texts/.two.rtf"); },
       kClipListsChanged},
      {"same time of day, other day", [](const fs::path& lib) { SetModified(lib / "top.rtf", 3); },
       kClipTreeSame},
      {"other time of day",
       [](const fs::path& lib) {
         const auto now = fs::file_time_type::clock::now();
         fs::last_write_time(lib / "top.rtf", now);
       },
       kClipListsChanged},
      {"hidden folder added", [](const fs::path& lib) { fs::create_directories(lib / ".cache/x"); },
       kClipTreeSame},
      {"link loop added", [](const fs::path& lib) { fs::create_directory_symlink(lib, lib / "Texts/loop"); },
       kClipTreeSame},
      {"folder added", [](const fs::path& lib) { fs::create_directory(lib / "Tables"); },
       kClipFoldersChanged},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.change);
    // Looked up again in each pass, since a rescan that reports changed folders leaves other
    // folder objects in the tree. The old pointer is compared afterwards but not read.
    const TClipLibFolder* texts = clips_.Root()->FindByPath(Wide(library_ / "Texts"));
    ASSERT_NE(texts, nullptr);
    c.make(library_.Path());
    EXPECT_EQ(clips_.Rescan(), c.expected);
    const TClipLibFolder* after = clips_.Root()->FindByPath(Wide(library_ / "Texts"));
    if (c.expected == kClipFoldersChanged)
      EXPECT_NE(after, texts);
    else
      EXPECT_EQ(after, texts);
  }
  // Lower case and a closing slash must still find the folder Texts.
  const TClipLibFolder* texts = clips_.Root()->FindByPath(Wide(library_ / "texts/"));
  ASSERT_NE(texts, nullptr);
  // Of the two clips one is now uno.rtf and the other is hidden, which leaves one.
  ASSERT_EQ(texts->Clips().size(), 1u);
  EXPECT_EQ(texts->Clips()[0].name, u"uno.rtf");
  EXPECT_TRUE(texts->Subfolders().empty());  // the link was not taken for a folder
}

TEST_F(ClipLibraryTreeTest, TopFoldersAndBullets) {
  clips_.Rescan();
  const TClipLibFolder* bullets = clips_.BulletsFolder();
  ASSERT_NE(bullets, nullptr);
  EXPECT_EQ(bullets->Path(), Wide(library_ / "Images/Bullets/"));
  // Bullets counts as an images folder because it lies under Images; the root above it does not.
  EXPECT_TRUE(ImagesFolder(*bullets));
  EXPECT_FALSE(SymbolsFolder(*bullets));
  EXPECT_FALSE(ImagesFolder(*clips_.Root()));
  EXPECT_FALSE(ImagesFolder(*clips_.Root()->FindByPath(Wide(library_ / "Texts"))));
}

TEST(ClipLibraryTreeLoad, MissingImagesFolderIsMadeAndUnreadableFolderLoadsEmpty) {
  TTempFolder library;
  fs::create_directories(library / "Locked/Inner");
  WriteFileBytes(library / "Locked/c.rtf", "x");
  fs::permissions(library / "Locked", fs::perms::none);
  TClipLibFolder root;
  root.Load(Wide(library.Path()));
  // Given back before the first check, so that a failed assertion cannot leave a folder that the
  // clean-up is unable to empty.
  fs::permissions(library / "Locked", fs::perms::owner_all);
  EXPECT_TRUE(fs::is_directory(library / "Images"));
  // Images, which Load has just made, and Locked, which stays in the tree although it could not be
  // read.
  ASSERT_EQ(root.Subfolders().size(), 2u);
  EXPECT_EQ(root.Subfolders()[0]->Name(), u"Images");
  // The superuser can read the folder whatever its permissions, so the empty lists are expected
  // for other users only.
  if (::geteuid() != 0) {
    EXPECT_TRUE(root.Subfolders()[1]->Clips().empty());
    EXPECT_TRUE(root.Subfolders()[1]->Subfolders().empty());
  }
}

TEST(ClipLibrarySearch, PrefixesWithoutCaseByMode) {
  TTempFolder library;
  // Two names start with "ab" when case is ignored; Xab only contains it and must not be found.
  for (const char* folder : {"Abc", "abx", "Xab"}) fs::create_directories(library / folder);
  for (const char* file : {"Abc/abacus.rtf", "Abc/Zebra.rtf", "Xab/ABLE.png", "Xab/cab.rtf"})
    WriteFileBytes(library / file, "x");
  TClipLibFolder root;
  root.Load(Wide(library.Path()));

  auto search = [&](std::u16string_view text, TClipSearchMode mode, std::u16string_view current) {
    std::vector<TClipSearchHit> hits;
    root.SearchClips(text, mode, hits, current);
    std::vector<std::u16string> paths;
    const std::u16string base = Wide(library.Path()) + u"/";
    // Cuts off the temporary folder and its slash, so the expected paths can be written relative
    // to the library.
    for (const auto& hit : hits) paths.push_back(hit.path.substr(base.size()));
    return paths;
  };
  using V = std::vector<std::u16string>;
  EXPECT_EQ(search(u"ab", kSearchFolders, {}), (V{u"Abc/", u"abx/"}));
  EXPECT_EQ(search(u"ab", kSearchAllClips, {}), (V{u"Abc/abacus.rtf", u"Xab/ABLE.png"}));
  // The current folder is matched without regard to case too: "xab" stands for Xab.
  EXPECT_EQ(search(u"AB", kSearchCurrentFolderClips, Wide(library / "xab")), (V{u"Xab/ABLE.png"}));
  EXPECT_EQ(search(u"", kSearchCurrentFolderClips, Wide(library / "Abc/")),
            (V{u"Abc/Zebra.rtf", u"Abc/abacus.rtf"}));  // last to first
}

}  // namespace
}  // namespace qm
