// Tests of the process-wide file and path services: folder stack, path
// cleaning and shortening, size texts, dates, temporary items and their
// clean-up, language tags, code-page classes and small text helpers.
#include "core/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "core/text/CodePages.h"
#include "core/text/Unicode.h"
#include "platform/base/Locale.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own. The services take UTF-16 names while the standard library
// calls here take UTF-8, hence the two path helpers. Tests write nested names such as
// precious/keep.txt without creating the folder first.
class FilesTreeTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running. With an empty root, Path("one")
  // would be "/one", at the top of the real file system.
  void SetUp() override { ASSERT_FALSE(root_.empty()); }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  std::u16string WidePath(const std::string& relative) const { return Utf8ToUtf16(Path(relative)); }
  void WriteFile(const std::string& relative, const std::string& bytes) const {
    testing::WriteFileBytes(Path(relative), bytes);
  }

  testing::TTempFolder temp_{"qm-files-"};
  // Members are built in the order of declaration, so temp_ has to stand before root_, which reads
  // its path.
  std::string root_ = temp_.Path().string();
};

// ---- Folders and paths ----

using FolderStackTest = FilesTreeTest;

TEST_F(FolderStackTest, PopsFoldersInReverseOrder) {
  // The current folder belongs to the process. The last pop must lead back here, or later tests
  // would start in a folder that is deleted with the fixture.
  const std::u16string original = GetCurrentFolder();
  ASSERT_TRUE(original.ends_with(u'/'));
  fs::create_directories(Path("one/two"));

  PushCurrentFolder();
  // Changing the folder does not touch the stack; only a push records one. The second push
  // therefore stores "one", and the first pop returns there from "one/two".
  fs::current_path(Path("one"));
  PushCurrentFolder();
  fs::current_path(Path("one/two"));
  EXPECT_EQ(GetCurrentFolder(), WidePath("one/two/"));

  PopCurrentFolder();
  EXPECT_EQ(GetCurrentFolder(), WidePath("one/"));
  PopCurrentFolder();
  EXPECT_EQ(GetCurrentFolder(), original);
  PopCurrentFolder();  // an empty stack changes nothing
  EXPECT_EQ(GetCurrentFolder(), original);
}

TEST(CanonicalPathTest, MakesAbsoluteAndCleansByName) {
  struct Case {
    std::u16string_view path;
    std::u16string_view expected;
  };
  // The cleaning goes by names alone, so /home/u/docs need not exist. Going up stops at the root:
  // from three levels deep, the fourth ".." has no effect. A slash at the end is kept, but none is
  // added for "..", and an empty path stays empty.
  const Case cases[] = {
      {u"letter.rtf", u"/home/u/docs/letter.rtf"},
      {u"./sub/../letter.rtf", u"/home/u/docs/letter.rtf"},
      {u"../x.rtf", u"/home/u/x.rtf"},
      {u"../../../../x.rtf", u"/x.rtf"},
      {u"/abs//path/./x.rtf", u"/abs/path/x.rtf"},
      {u"folder/", u"/home/u/docs/folder/"},
      {u"with blank.rtf", u"/home/u/docs/with blank.rtf"},
      {u"..", u"/home/u"},
      {u"/", u"/"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanonicalPathIn(c.path, u"/home/u/docs"), c.expected) << Utf16ToUtf8(c.path);
  }
  EXPECT_EQ(CanonicalPathIn(u"x.rtf", u""), u"x.rtf") << "without a folder the path stays";
}

// Every character is 1 unit wide.
int CharCount(std::u16string_view text) { return static_cast<int>(text.size()); }

TEST(ShortenPathTest, ShortensFoldersThenTheName) {
  struct Case {
    std::u16string_view path;
    int width;
    bool whole;
    std::u16string_view expected;
  };
  // With one unit per character the widths are lengths: "/home/.../letter.rtf" has 20 characters
  // and fits 20, while 19 forces out the first folder too. A long name keeps its first four and
  // last six characters, so one of ten has nothing to lose. The result may be wider than asked:
  // "aver...me.rtf" is 13 for a width of 12.
  const Case cases[] = {
      // Fits: unchanged, or only the file name when the whole path is not asked for.
      {u"/home/u/a.rtf", 100, true, u"/home/u/a.rtf"},
      {u"/home/u/a.rtf", 100, false, u"a.rtf"},
      {u"/home/u/docs/", 100, false, u"/home/u/docs/"},
      // Middle folders go first; the head and the file name stay.
      {u"/home/user/documents/letters/2024/letter.rtf", 30, true, u"/home/.../2024/letter.rtf"},
      {u"/home/user/documents/letters/2024/letter.rtf", 20, true, u"/home/.../letter.rtf"},
      {u"/home/user/documents/letters/2024/letter.rtf", 19, true, u"/.../letter.rtf"},
      // A long file name loses its middle once the folders are gone.
      {u"/home/u/averyveryverylongname.rtf", 18, true, u"/.../aver...me.rtf"},
      // A bare long name is cut in its middle only.
      {u"/home/u/averyveryverylongname.rtf", 12, false, u"aver...me.rtf"},
      // A name of ten characters is never cut.
      {u"/home/u/0123456789", 5, true, u"/.../0123456789"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortenPath(c.path, CharCount, c.width, c.whole), c.expected)
        << Utf16ToUtf8(c.path) << " in " << c.width;
  }
}

TEST(ShortenPathTest, WholePathsOptionOverridesTheArgument) {
  // The source is shared by the process and wins over the argument false. Clearing it below
  // restores the argument's effect, for this test and for those after it.
  SetWholePathsOptionSource([] { return true; });
  EXPECT_EQ(ShortenPath(u"/home/u/a.rtf", CharCount, 100, false), u"/home/u/a.rtf");
  SetWholePathsOptionSource(nullptr);
  EXPECT_EQ(ShortenPath(u"/home/u/a.rtf", CharCount, 100, false), u"a.rtf");
}

// ---- Sizes and dates ----

class FileSizeTextTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetUserDefaultLocale(0); }
};

TEST_F(FileSizeTextTest, ChoosesUnitByRange) {
  // Fixes the locale, so that the expected decimal point does not depend on the machine; TearDown
  // sets it back.
  platform::SetUserDefaultLocale(1033);
  struct Case {
    std::int64_t size;
    std::u16string_view expected;
  };
  // From 65535 bytes on the text is in KB, rounded to the nearest: 66047 / 1024 is 64.499 and
  // gives 64, 66048 / 1024 is 64.5 and gives 65. An exact number of megabytes reads as MB, so one
  // byte more than 1 MB turns into 1 024 KB. From 16777215 on it is MB with two decimals: 20000000
  // / 1048576 is 19.07.
  const Case cases[] = {
      {0, u"0 bytes"},
      {999, u"999 bytes"},
      {65534, u"65 534 bytes"},
      {65535, u"64 KB"},
      {66047, u"64 KB"},
      {66048, u"65 KB"},
      {1048576, u"1 MB"},
      {1048577, u"1 024 KB"},
      {15 * 1048576LL, u"15 MB"},
      {16777214, u"16 384 KB"},
      {16777215, u"16.00 MB"},
      {20000000, u"19.07 MB"},
      {5'000'000'000LL, u"4 768.37 MB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileSizeText(c.size), c.expected) << c.size;
}

TEST_F(FileSizeTextTest, UsesTheLocalesDecimalSeparator) {
  platform::SetUserDefaultLocale(1031);
  EXPECT_EQ(FileSizeText(20000000), u"19,07 MB");
}

using FileFactsTest = FilesTreeTest;

TEST_F(FileFactsTest, SizesAndComparisons) {
  // a and b are equal, c begins with the ten bytes of a and goes on, and d has the length of a
  // with other bytes. Each pair so tests one way of differing.
  WriteFile("a", "same bytes");
  WriteFile("b", "same bytes");
  WriteFile("c", "same bytes and more");
  WriteFile("d", "diff bytes");
  EXPECT_EQ(FileSizeByName(WidePath("a")), 10);
  // Zero stands for a missing file and for a folder as well, so a caller cannot take it as proof
  // of an empty file.
  EXPECT_EQ(FileSizeByName(WidePath("missing")), 0);
  EXPECT_EQ(FileSizeByName(Utf8ToUtf16(root_)), 0) << "a folder has no file size";
  EXPECT_EQ(FileSizeTextByName(WidePath("a")), u"10 bytes");

  EXPECT_TRUE(SameFileContents(WidePath("a"), WidePath("b")));
  EXPECT_FALSE(SameFileContents(WidePath("a"), WidePath("c")));
  // The order of arguments matters: only as much as the first file holds has to match. The ten
  // bytes of a are found at the start of c, but the nineteen of c are not in a. SameFileContents
  // asks for equal length too.
  EXPECT_TRUE(FileBytesEqual(WidePath("a"), WidePath("c")));
  EXPECT_FALSE(FileBytesEqual(WidePath("c"), WidePath("a")));
  EXPECT_FALSE(SameFileContents(WidePath("a"), WidePath("d")));
}

TEST_F(FileFactsTest, SaveReplacesTheWholeFileOrLeavesTheOldOne) {
  const auto contents = [this] { return testing::ReadFileBytes(Path("saved.txt")); };
  // Longer than its successor on purpose: a save that wrote over the old bytes without cutting the
  // file would leave a tail behind.
  WriteFile("saved.txt", "old contents, longer than the new");
  ASSERT_TRUE(SaveStringToFile(WidePath("saved.txt"), "new"));
  EXPECT_EQ(contents(), "new");
  // A save does not create the folder it is meant for; it fails.
  EXPECT_FALSE(SaveStringToFile(WidePath("missing/saved.txt"), "new"));

  // A save that runs out of room fails before the old file is touched.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered. An ordinary process may raise that again up to the hard limit,
  // but could not get a lowered hard limit back.
  small.rlim_cur = 4096;
  // Crossing the size limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
  // the write fail with an error instead, much as on a full disk.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after limit and handler are restored, so a failing check
  // does not report under the small limit.
  const bool bigSaveSucceeded = SaveStringToFile(WidePath("saved.txt"), std::string(10000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(bigSaveSucceeded);
  EXPECT_EQ(contents(), "new");
}

TEST_F(FileFactsTest, ModifiedTimeIsLocalAtEvenSeconds) {
  WriteFile("dated", "x");
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so 4 is May.
  local.tm_year = 2024 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 6;
  local.tm_hour = 7;
  local.tm_min = 8;
  // An odd second on purpose: 7:08:09 has to read back as 7:08:08, rounded down to an even one.
  local.tm_sec = 9;
  // A negative value leaves it to mktime to find out whether summer time applies on that day in
  // the local zone.
  local.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("dated").c_str(), times, 0), 0);

  // 6 May 2024 is day 45418; 7:08:08 is 25688 seconds into it.
  const double expected = 45418 + 25688.0 / 86400;
  // The unit is a day, so the tolerance is under a tenth of a millisecond, and a time off by one
  // second fails.
  EXPECT_NEAR(GetFileModified(WidePath("dated")), expected, 1e-9);

  // A missing file gives the present time, not zero or an error. The clock is read at different
  // moments here, hence the five seconds of tolerance.
  const double now = CurrentDateTime();
  EXPECT_NEAR(GetFileModified(WidePath("missing")), now, 5.0 / 86400);
  EXPECT_NEAR(GetFileCreated(WidePath("missing")), now, 5.0 / 86400);
}

TEST(DateTimeToSecondsTest, CountsFromFirstOfJanuaryOne) {
  // The result is the day number plus 693594, in seconds: -693593 gives day 1, or 86400 seconds.
  // In the last case the 0.4 of a second does not appear in the result.
  EXPECT_EQ(DateTimeToSeconds(-693593.0), 86400.0);  // 1 January 0001 is day 1
  EXPECT_EQ(DateTimeToSeconds(0.0), 693594.0 * 86400);
  EXPECT_EQ(DateTimeToSeconds(0.5), 693594.0 * 86400 + 43200);
  EXPECT_EQ(DateTimeToSeconds(45418 + 25688.4 / 86400), (693594.0 + 45418) * 86400 + 25688);
}

// ---- Texts ----

TEST(FileTextsTest, CleansNamesAndEscapesAmpersands) {
  // The nine characters between the letters go without a replacement, so different names can
  // become the same one; the tab is kept. Ampersands are doubled, and a text that is just one
  // hyphen gets a blank after it, while two hyphens stay.
  EXPECT_EQ(RemoveInvalidFileNameChars(u"a\"b*c/d:e<f>g?h\\i|j\tk"), u"abcdefghij\tk");
  EXPECT_EQ(EscapeAmpersands(u"Save & Close"), u"Save && Close");
  EXPECT_EQ(EscapeAmpersands(u"-"), u"- ");
  EXPECT_EQ(EscapeAmpersands(u"--"), u"--");
}

// ---- Temporary files ----

class TempFilesTest : public FilesTreeTest {
 protected:
  // The folder is created before it is set, because a temp folder that does not exist yields no
  // names.
  void SetUp() override {
    FilesTreeTest::SetUp();
    fs::create_directory(Path("temp"));
    SetTempFolder(WidePath("temp"));
  }
  void TearDown() override {
    // The temp folder setting is process-wide and is cleared before the fixture's folder is
    // deleted.
    SetTempFolder(u"");
    FilesTreeTest::TearDown();
  }
  std::u16string TempFolder() const { return WidePath("temp/"); }
};

TEST_F(TempFilesTest, NamesAreNewFilesInTheTempFolder) {
  EXPECT_EQ(GetTempFolder(), TempFolder());
  // The first call has already created its file, so the second must find another name. A caller
  // owns the file it gets and has to remove it.
  const std::u16string first = TempName(u".rtf");
  const std::u16string second = TempName(u".rtf");
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.starts_with(TempFolder() + u"~Qlm")) << Utf16ToUtf8(first);
  EXPECT_TRUE(first.ends_with(u".rtf"));
  EXPECT_TRUE(fs::exists(Utf16ToUtf8(first))) << "the name is claimed by creating the file";

  // The argument false leaves out the leading "~" of the name; the file is still placed in the
  // temp folder.
  EXPECT_TRUE(TempName(u".tmp", false).starts_with(TempFolder() + u"Qlm"));
  EXPECT_TRUE(TempFileName(kTempAutoSave).ends_with(u".qad"));
  EXPECT_TRUE(TempFileName(kTempBitmap).ends_with(u".bmp"));

  const std::u16string folder = MakeTempFolder();
  EXPECT_TRUE(folder.starts_with(TempFolder() + u"~Qlm"));
  EXPECT_TRUE(folder.ends_with(u'/'));
  EXPECT_TRUE(fs::is_directory(Utf16ToUtf8(folder)));
}

TEST_F(TempFilesTest, ValidNamesAreSingleUsableNames) {
  // Unlike TempName, this check leaves no file behind, as the next line shows. Names that lead out
  // of the folder, and the empty one, are refused.
  EXPECT_TRUE(IsValidTempFileName(u"note.txt"));
  EXPECT_FALSE(fs::exists(Path("temp/note.txt")));
  EXPECT_FALSE(IsValidTempFileName(u"../note.txt"));
  EXPECT_FALSE(IsValidTempFileName(u""));
}

TEST_F(TempFilesTest, CleanUpRemovesOnlyOurEntriesAndNeverFollowsLinks) {
  // Entries beginning with ~Qlm and the setup program count as ours, "user file.txt" does not. One
  // link to precious lies directly in the temp folder, the other inside a folder that is deleted
  // with its contents, so both ways of reaching the target are tried.
  WriteFile("precious/keep.txt", "keep");
  WriteFile("temp/~QlmNested/deep/file.txt", "x");
  WriteFile("temp/Quilmere Word Processor Setup.exe", "x");
  WriteFile("temp/user file.txt", "x");
  fs::create_directory_symlink(Path("precious"), Path("temp/~QlmLinkToFolder"));
  fs::create_directory_symlink(Path("precious"), Path("temp/~QlmNested/link"));
  const std::u16string ours = TempName(u".tmp");

  // The callback tells whether another instance is running. While it says yes, nothing of ours is
  // deleted.
  DeleteLeftoverTempFiles([] { return true; });
  EXPECT_TRUE(fs::exists(Utf16ToUtf8(ours))) << "another instance may still use the files";

  DeleteLeftoverTempFiles([] { return false; });
  EXPECT_FALSE(fs::exists(Utf16ToUtf8(ours)));
  EXPECT_FALSE(fs::exists(Path("temp/~QlmNested")));
  // symlink_status looks at the link itself. A plain exists would follow a link that was left
  // behind and report on its target instead.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("temp/~QlmLinkToFolder"))));
  EXPECT_FALSE(fs::exists(Path("temp/Quilmere Word Processor Setup.exe")));
  EXPECT_TRUE(fs::exists(Path("temp/user file.txt")));
  EXPECT_TRUE(fs::exists(Path("precious/keep.txt"))) << "a link target must survive";
}

TEST_F(TempFilesTest, UnusableFolderGivesNoName) {
  // The missing folder is not created on demand. An empty string is the sign of failure, so
  // callers must check for it before using the name.
  SetTempFolder(WidePath("missing"));
  EXPECT_EQ(TempName(u".tmp"), u"");
  EXPECT_EQ(MakeTempFolder(), u"");
}

// ---- Drives and identifiers ----

TEST(DriveTest, RelativePathsHaveNoDrive) {
  // A path that does not start at the root is not resolved against the current folder first, so it
  // has no drive and does not count as removable.
  EXPECT_EQ(DriveType(u"relative/x"), TDriveType::kNoRootDir);
  EXPECT_EQ(DrivePart(u"relative/x"), u"");
  EXPECT_FALSE(IsRemovableDrive(u"relative/x"));
  EXPECT_EQ(DrivePart(u"/"), u"/");
}

TEST(UniqueIdTest, IsAnUpperCaseVersion4Guid) {
  const std::string id = NewUniqueId();
  ASSERT_EQ(id.size(), 36u);
  for (std::size_t i = 0; i < id.size(); ++i) {
    // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at these places, which makes 36
    // characters. Place 14 opens the third group and holds the version digit of a GUID.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(id[i], '-') << id;
    } else {
      EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'A' && id[i] <= 'F')) << id;
    }
  }
  EXPECT_EQ(id[14], '4') << id;
  EXPECT_NE(NewUniqueId(), id);
}

// ---- Languages and code pages ----

TEST(LanguageTagTest, TagsToIdentifiers) {
  struct Case {
    std::string_view tag;
    platform::LangId id;
  };
  // An unknown region falls back to the language's own default, so de-XX gives the same as de-DE,
  // while an unknown language gives 0. The language must be in lower case and followed by a
  // region: EN-US and a bare en give 0. A text of digits is taken as the number itself as long as
  // it fits 16 bits, hence 65535 but not 65536.
  const Case cases[] = {
      {"en-US", 0x0409}, {"de-DE", 0x0407},  {"af-ZA", 0x0436},    {"zu-ZA", 0x0435},
      {"ko-KR", 0x0412}, {"kok-IN", 0x0457}, {"es-ES-ts", 0x040A}, {"sr-SP-Latn", 0x081A},
      {"en-XX", 0x0409}, {"de-XX", 0x0407},  {"sh-XX", 0x041A},    {"uz-XX", 0x0443},
      {"qq-XX", 0},      {"xyz-XX", 0},      {"en-us", 0x0409},    {"EN-US", 0},
      {"1031", 1031},    {"65535", 65535},   {"65536", 0},         {"12ab", 0},
      {"", 0},           {"en", 0},          {"-US", 0},           {"e-US", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LangIdFromISOCode(c.tag), c.id) << c.tag;
}

TEST(LanguageTagTest, IdentifiersToTags) {
  EXPECT_EQ(ISOCodeFromLangId(0x0407), "de-DE");
  EXPECT_EQ(ISOCodeFromLangId(0x0409), "en-US");
  EXPECT_EQ(ISOCodeFromLangId(0x0C6B), "quz-PE");
  // An identifier without a tag is written as its decimal number, 0x9999 being 39321.
  // LangIdFromISOCode accepts such numbers, so the value is not lost.
  EXPECT_EQ(ISOCodeFromLangId(0x9999), "39321");
}

TEST(CodePageClassTest, ClassifiesCharacters) {
  struct Case {
    char16_t character;
    int codePageClass;
  };
  // 0 means that no class fits. Neighbours can differ, as 0x0110 in class 3 and 0x0111 in class 1
  // show, so a class cannot be derived from a range of characters alone.
  const Case cases[] = {
      {u'A', 3},   {0x00FF, 3}, {0x0100, 8}, {0x0102, 1}, {0x0110, 3}, {0x0111, 1},
      {0x011E, 5}, {0x0131, 5}, {0x0141, 1}, {0x0152, 3}, {0x0401, 2}, {0x040D, 0},
      {0x0491, 2}, {0x0386, 4}, {0x0387, 0}, {0x05D0, 6}, {0x0621, 7}, {0x06D2, 7},
      {0x20AC, 3}, {0x2019, 3}, {0x201A, 0}, {0x4E00, 0}, {0xFFFF, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiCodePageOfChar(c.character), c.codePageClass)
        << std::hex << static_cast<int>(c.character);
  }
}

TEST(HighBytesTest, MapsMacRomanToWindows1252) {
  // Bytes below 0x80 stay as they are, with 0x7F as the last of them. Above that 0x80 turns into
  // 0xC4, but a high byte may also map to itself, as 0xD2 does.
  const std::uint8_t source[] = {'A', 0x80, 0x8E, 0xE1, 0xD2, 0xFF, 0x7F};
  // Starts as zeros, so a byte that the call fails to write shows up as a difference.
  std::uint8_t target[sizeof source] = {};
  TranslateHighBytes(source, target, sizeof source);
  const std::uint8_t expected[] = {'A', 0xC4, 0xE9, 0xB7, 0xD2, 0xFF, 0x7F};
  for (std::size_t i = 0; i < sizeof source; ++i) EXPECT_EQ(target[i], expected[i]) << i;
}

}  // namespace
}  // namespace qm
