// Backup copies: stamped names, pruning by count and age, the interval, the
// names of documents in formats that are not written, a foreign file left
// alone, and a folder too long for any name; the backup folder's upkeep:
// fewer copies per document, deleting a document's copies, its disk usage.
#include "program/Backups.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <set>

#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TScriptedUserInterfaceScope;
using testing::TTempFolder;
using testing::WriteFileBytes;

// Runs the backup code on real files in a temporary folder, with file times set back to imitate
// age and recycling replaced by plain deletion. The stamp in a file's name marks it as a copy;
// files without a valid one belong to the user and must survive all pruning. One test checks how
// names are split, BackupsTest makes copies through MakeBackupCopy, and BackupFolderTest starts
// from a filled folder and runs the upkeep functions on it.
TEST(BackupStampTest, NamesSplitOnlyWithAValidStamp) {
  struct TCase {
    std::u16string name;
    bool stamped;
    // The name without its stamp and the space before it, extension kept: "Report 24-05-17
    // 1432.rtf" gives "Report.rtf". It stays empty for names that must not split, where it is not
    // read.
    std::u16string base;
  } const cases[] = {
      {u"Report 24-05-17 1432.rtf", true, u"Report.rtf"},
      {u"My file 99-12-31 2359", true, u"My file"},
      {u"Report 24-05-17 14x2.rtf", false, {}},
      {u"Report24-05-17 1432.rtf", false, {}},
      {u" 24-05-17 1432.rtf", false, {}},
      {u"notes.txt", false, {}},
  };
  // The refused names each break one rule: a letter among the digits, no space before the stamp,
  // nothing in front of it, or no stamp at all.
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
    // Fractions of a day work: 1 - 60.0 / 86400 days is 86340 seconds ago, one minute later than a
    // full day ago. Access and modification time are both set.
    const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(days * 86400);
    const timeval times[2] = {{when, 0}, {when, 0}};
    ::utimes(path.c_str(), times);
  }
  fs::path Source(const std::string& name, double ageDays = 1) {
    const fs::path path = folder_ / "docs" / name;
    WriteFileBytes(path, "{\\rtf1 text\\par}");
    // Must follow the write, which sets the file's time to now.
    SetAge(path, ageDays);
    return path;
  }
  std::set<std::string> Backups() const {
    std::set<std::string> names;
    // Subfolders are searched too, but only bare names are kept, so equal names in two folders
    // count once. The iterator throws if the backup folder does not exist yet.
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "backup"))
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    return names;
  }
  bool Backup(const fs::path& source, std::uint32_t options = 0) {
    // There is no document here, so the flag goes with the path that names the file to copy.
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
    // All four get the same age, which leaves the stamps in their names to tell older from newer.
    WriteFileBytes(folder_ / "backup" / old, "old");
    SetAge(folder_ / "backup" / old, 30);
  }
  WriteFileBytes(folder_ / "backup" / "my notes.txt", "the user's own file");
  ASSERT_TRUE(Backup(Source("Report.rtf")));

  const std::set<std::string> left = Backups();
  // The limit of three counts the new copy, so of the old ones only those of 3 and 4 January stay;
  // the user's notes make the fourth file and do not count towards the limit.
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
  // Success does not mean that a copy was made: within the interval the call returns true and
  // leaves the folder as it was.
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
  // The source is taken from the document's FileName, so the path is empty and kBackupNamedSource
  // is not set.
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
  // Both copies carry the same stamp, so it is the file time that counts here: 121 days is too old
  // and 119 is not. The foreign file is far older and stays because its name has no stamp.
  SetAge(folder_ / "backup" / "sub" / "Old 23-01-01 1000.rtf", 121);
  SetAge(folder_ / "backup" / "Young 23-01-01 1000.rtf", 119);
  SetAge(folder_ / "backup" / "old foreign.txt", 400);
  ASSERT_TRUE(MakeBackupCopy(settings_, nullptr, {}, kBackupPruneOnly));
  EXPECT_EQ(Backups(), (std::set<std::string>{"Young 23-01-01 1000.rtf", "old foreign.txt"}));
  EXPECT_FALSE(fs::exists(folder_ / "backup" / "sub")) << "emptied folders go";
}

TEST_F(BackupsTest, LongNamesAreShortenedAndAnImpossibleOneFails) {
  // The name has 244 characters and a stamp with its space adds 14, which makes 258, over the 255
  // a file name may have.
  const fs::path source = Source(std::string(240, 'x') + ".rtf");
  ASSERT_TRUE(Backup(source));
  const std::string name = *Backups().begin();
  EXPECT_LE(name.size(), 255u);
  EXPECT_NE(name.find("... "), std::string::npos) << name;

  // A backup folder path longer than the system allows leaves no room: the
  // copy fails with a message instead of shortening for ever.
  std::string deep = (folder_ / "backup").string();
  while (deep.size() < 4100) deep += "/" + std::string(200, 'd');
  // Linux limits a path to 4096 bytes, and this folder alone exceeds that, so shortening the file
  // name cannot help.
  settings_.folder = Utf8ToUtf16(deep);
  EXPECT_FALSE(Backup(Source("short.rtf")));
  EXPECT_EQ(ui_->asked.size(), 1u);
}

// A backup folder as the program and the user leave it: stamped copies of
// two documents (one in a subfolder of its own), the user's files beside
// and below them, a hidden file that is nobody's business.
class BackupFolderTest : public BackupsTest {
 protected:
  BackupFolderTest() {
    // "report" in lower case is a third copy of the same document. The last three names are no
    // copies: one has no stamp, one has nothing before it and one is hidden. At 5000 bytes the
    // files do not fill whole 512-byte blocks, so length and disk usage differ.
    for (const char* name : {"Report 24-01-01 1000.rtf", "Report 24-01-02 1000.rtf",
                             "report 24-01-03 1000.rtf", "Plan 24-02-01 0900.docx",
                             "Plan 24-02-02 0900.docx", "my notes.txt", "Report.rtf",
                             " 24-01-01 1000.rtf", ".Report 24-01-01 0800.rtf"})
      WriteFileBytes(Backup() / name, std::string(5000, 'x'));
    for (const char* name : {"Letter 23-12-30 1200.odt", "Letter 23-12-31 1200.odt",
                             "Letter 24-01-01 1200.odt"})
      WriteFileBytes(Backup() / "Letter.odt" / name, "letter");
    // The stamp is not directly before the last extension, so this is a user's file, and it keeps
    // its folder from being emptied.
    WriteFileBytes(Backup() / "mine" / "Letter 22-01-01 1200.odt.keep", "the user's");
  }
  // Hides the Backup of the base class that makes a copy; in this class and its tests the name
  // means the folder.
  fs::path Backup() const { return folder_ / "backup"; }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    // Paths relative to the backup folder, so a file that ended up in another subfolder would show
    // as a difference.
    for (const auto& entry : fs::recursive_directory_iterator(Backup()))
      if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), Backup()).string());
    return names;
  }
  const std::set<std::string> foreign_ = {"my notes.txt", "Report.rtf", " 24-01-01 1000.rtf",
                                          ".Report 24-01-01 0800.rtf",
                                          "mine/Letter 22-01-01 1200.odt.keep"};
  TRecycleFile remove_ = [](const std::u16string& path) { return fs::remove(Utf16ToUtf8(path)); };
};

TEST_F(BackupFolderTest, FewerCopiesRemoveEachDocumentsOldestAndNothingElse) {
  const struct {
    std::int32_t keep;
    std::set<std::string> copies;
  } cases[] = {
      {3,
       {"Report 24-01-01 1000.rtf", "Report 24-01-02 1000.rtf", "report 24-01-03 1000.rtf",
        "Plan 24-02-01 0900.docx", "Plan 24-02-02 0900.docx",
        "Letter.odt/Letter 23-12-30 1200.odt", "Letter.odt/Letter 23-12-31 1200.odt",
        "Letter.odt/Letter 24-01-01 1200.odt"}},
      {2,
       {"Report 24-01-02 1000.rtf", "report 24-01-03 1000.rtf", "Plan 24-02-01 0900.docx",
        "Plan 24-02-02 0900.docx", "Letter.odt/Letter 23-12-31 1200.odt",
        "Letter.odt/Letter 24-01-01 1200.odt"}},
      // Turning subfolders on or off, or keeping one copy with them on,
      // clears the copies: the folder, the user's files and folders stay.
      {0, {}},
  };
  // The cases run on the same folder, each starting from what the last one left, so the limits
  // must fall. Three removes nothing; two takes the oldest Report and the oldest Letter, while
  // Plan has only two copies and keeps both.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    RemoveExcessBackups(Utf8ToUtf16(Backup().string()), c.keep, remove_);
    std::set<std::string> expected = foreign_;
    expected.insert(c.copies.begin(), c.copies.end());
    EXPECT_EQ(Files(), expected);
  }
  EXPECT_FALSE(fs::exists(Backup() / "Letter.odt")) << "an emptied subfolder goes";
  EXPECT_TRUE(fs::exists(Backup() / "mine"));
}

TEST_F(BackupFolderTest, DocumentsAreNamedOnceAndTheirCopiesDeletedTogether) {
  const std::u16string folder = Utf8ToUtf16(Backup().string());
  // Sorted, each document once: the copies under "Report" and "report" give one name, and the
  // extension is part of it.
  EXPECT_EQ(BackupDocumentNames(folder),
            (std::vector<std::u16string>{u"Letter.odt", u"Plan.docx", u"Report.rtf"}));
  // The user's own "Report.rtf" bears exactly the name passed in and still has to stay, because
  // only stamped copies are deleted.
  DeleteDocumentBackups(folder, {u"Report.rtf", u"Letter.odt"}, remove_);
  std::set<std::string> expected = foreign_;
  expected.insert({"Plan 24-02-01 0900.docx", "Plan 24-02-02 0900.docx"});
  EXPECT_EQ(Files(), expected);
  EXPECT_EQ(BackupDocumentNames(folder), std::vector<std::u16string>{u"Plan.docx"});
}

// What the Backup Files dialog shows as the folder's disk usage is what the
// file system allocates to its visible files.
TEST_F(BackupFolderTest, DiskUsageIsTheSumOfTheFilesBlocks) {
  // An independent count: st_blocks is in units of 512 bytes. Assigning to ds[:] changes the list
  // in place, which is what keeps os.walk out of hidden folders.
  const auto python = testing::CommandOutput(
      "python3 -c \"import os,sys\n"
      "t=0\n"
      "for d,ds,fs in os.walk(sys.argv[1]):\n"
      "  ds[:]=[x for x in ds if not x.startswith('.')]\n"
      "  t+=sum(os.lstat(os.path.join(d,f)).st_blocks*512 for f in fs if not f.startswith('.'))\n"
      "print(t)\" " +
      testing::ShellQuoted(Backup()));
  ASSERT_TRUE(python.has_value());
  // The line break is the one that Python's print adds to its number.
  EXPECT_EQ(std::to_string(FolderSizeOnDisk(Utf8ToUtf16(Backup().string()))) + "\n", *python);
}

}  // namespace
}  // namespace qm
