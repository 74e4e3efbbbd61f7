// Backup copies: stamped names, pruning by count and age, the interval, the
// names of documents in formats that are not written, a foreign file left
// alone, and a folder too long for any name.
#include "program/Backups.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <set>

#include "core/text/Unicode.h"
#include "document/Document.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TScriptedUserInterfaceScope;
using testing::TTempFolder;
using testing::WriteFileBytes;

TEST(BackupStampTest, NamesSplitOnlyWithAValidStamp) {
  struct TCase {
    std::u16string name;
    bool stamped;
    std::u16string base;
  } const cases[] = {
      {u"Report 24-05-17 1432.rtf", true, u"Report.rtf"},
      {u"My file 99-12-31 2359", true, u"My file"},
      {u"Report 24-05-17 14x2.rtf", false, {}},
      {u"Report24-05-17 1432.rtf", false, {}},
      {u" 24-05-17 1432.rtf", false, {}},
      {u"notes.txt", false, {}},
  };
  for (const TCase& test : cases) {
    const auto split = SplitBackupStamp(test.name);
    EXPECT_EQ(split.has_value(), test.stamped) << Utf16ToUtf8(test.name);
    if (split) {
      EXPECT_EQ(split->first, test.base) << Utf16ToUtf8(test.name);
    }
  }
}

class BackupsTest : public ::testing::Test, protected testing::TWithTestServices {
 protected:
  BackupsTest() {
    fs::create_directories(folder_ / "docs");
    settings_.enabled = true;
    settings_.folder = Utf8ToUtf16((folder_ / "backup").string());
    settings_.maxFilesIndex = 2;  // three copies
    settings_.recycle = [](const std::u16string& path) { return fs::remove(Utf16ToUtf8(path)); };
  }

  static void SetAge(const fs::path& path, double days) {
    const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(days * 86400);
    const timeval times[2] = {{when, 0}, {when, 0}};
    ::utimes(path.c_str(), times);
  }
  fs::path Source(const std::string& name, double ageDays = 1) {
    const fs::path path = folder_ / "docs" / name;
    WriteFileBytes(path, "{\\rtf1 text\\par}");
    SetAge(path, ageDays);
    return path;
  }
  std::set<std::string> Backups() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "backup"))
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    return names;
  }
  bool Backup(const fs::path& source, std::uint32_t options = 0) {
    return MakeBackupCopy(settings_, nullptr, Utf8ToUtf16(source.string()),
                          options | kBackupNamedSource);
  }

  TTempFolder folder_;
  TScriptedUserInterfaceScope ui_;
  TBackupSettings settings_;
};

TEST_F(BackupsTest, RotationKeepsTheLimitAndLeavesForeignFiles) {
  fs::create_directories(folder_ / "backup");
  for (const char* old : {"Report 20-01-01 1000.rtf", "Report 20-01-02 1000.rtf",
                          "Report 20-01-03 1000.rtf", "Report 20-01-04 1000.rtf"}) {
    WriteFileBytes(folder_ / "backup" / old, "old");
    SetAge(folder_ / "backup" / old, 30);
  }
  WriteFileBytes(folder_ / "backup" / "my notes.txt", "the user's own file");
  ASSERT_TRUE(Backup(Source("Report.rtf")));

  const std::set<std::string> left = Backups();
  EXPECT_EQ(left.size(), 4u);
  EXPECT_TRUE(left.contains("my notes.txt"));
  EXPECT_TRUE(left.contains("Report 20-01-03 1000.rtf"));
  EXPECT_TRUE(left.contains("Report 20-01-04 1000.rtf"));
  EXPECT_FALSE(left.contains("Report 20-01-02 1000.rtf"));
}

TEST_F(BackupsTest, NoSecondCopyWithinTheInterval) {
  const fs::path source = Source("Report.rtf");
  ASSERT_TRUE(Backup(source));
  SetAge(source, 1 - 60.0 / 86400);  // changed a minute later; the interval is 5 minutes
  ASSERT_TRUE(Backup(source));
  EXPECT_EQ(Backups().size(), 1u);
  ASSERT_TRUE(Backup(source, kBackupIgnoreInterval));
  EXPECT_EQ(Backups().size(), 2u);
}

TEST_F(BackupsTest, AnOdtDocumentIsBackedUpUnderAnRtfName) {
  const fs::path source = Source("Essay.odt");
  TDoc document;
  document.FileName = Utf8ToUtf16(source.string());
  document.Format = kFormatODT;
  ASSERT_TRUE(MakeBackupCopy(settings_, &document, {}, 0));
  const std::set<std::string> names = Backups();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names.begin()->starts_with("Essay "));
  EXPECT_TRUE(names.begin()->ends_with(".rtf"));
  EXPECT_EQ(document.BackupUndoIndex, document.UndoIndex);
}

TEST_F(BackupsTest, OldCopiesGoEvenWithBackupsOff) {
  settings_.enabled = false;
  settings_.removeOld = true;
  fs::create_directories(folder_ / "backup" / "sub");
  WriteFileBytes(folder_ / "backup" / "sub" / "Old 23-01-01 1000.rtf", "old");
  WriteFileBytes(folder_ / "backup" / "Young 23-01-01 1000.rtf", "young");
  WriteFileBytes(folder_ / "backup" / "old foreign.txt", "the user's own file");
  SetAge(folder_ / "backup" / "sub" / "Old 23-01-01 1000.rtf", 121);
  SetAge(folder_ / "backup" / "Young 23-01-01 1000.rtf", 119);
  SetAge(folder_ / "backup" / "old foreign.txt", 400);
  ASSERT_TRUE(MakeBackupCopy(settings_, nullptr, {}, kBackupPruneOnly));
  EXPECT_EQ(Backups(), (std::set<std::string>{"Young 23-01-01 1000.rtf", "old foreign.txt"}));
  EXPECT_FALSE(fs::exists(folder_ / "backup" / "sub")) << "emptied folders go";
}

TEST_F(BackupsTest, LongNamesAreShortenedAndAnImpossibleOneFails) {
  const fs::path source = Source(std::string(240, 'x') + ".rtf");
  ASSERT_TRUE(Backup(source));
  const std::string name = *Backups().begin();
  EXPECT_LE(name.size(), 255u);
  EXPECT_NE(name.find("... "), std::string::npos) << name;

  // A backup folder path longer than the system allows leaves no room: the
  // copy fails with a message instead of shortening for ever.
  std::string deep = (folder_ / "backup").string();
  while (deep.size() < 4100) deep += "/" + std::string(200, 'd');
  settings_.folder = Utf8ToUtf16(deep);
  EXPECT_FALSE(Backup(Source("short.rtf")));
  EXPECT_EQ(ui_->asked.size(), 1u);
}

}  // namespace
}  // namespace qm
