// The update information: versions, release notes and news read from the
// site's file; its download from a loopback https site (nothing sent to a
// plain http one, a stalled server held only to the time limit); and the
// copying of what an installation left for users, which refuses paths that
// leave the shared folder.
#include "core/UpdateInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Units.h"
#include "core/text/Unicode.h"
#include "support/ExternalTools.h"
#include "support/LoopbackHttps.h"
#include "support/TempFiles.h"
#include "support/TempHome.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Checks how the site's update file is read, how it is downloaded, and how files from a finished
// installation are copied to the user. The reading tests build the file's text in memory and pass
// it through ReadInfo, which fixes our own version and the date format so the expected texts are
// exact. The download tests share a fixture that serves files over loopback https and compares the
// server's log with what each address should have caused. The finishing tests write install stamps
// and log headers from plain doubles, so that one number decides which side is newer.
constexpr std::int32_t kOwnVersion = 50000015;

// Packs a UTC date as year * 10000 + month * 100 + day, the form Release_Date takes. One day
// before 1 March 2026 gives 2026 * 10000 + 2 * 100 + 28 = 20260228. Dates are counted back from
// today because the news age limit moves with the clock, and a fixed date would soon fall outside
// it.
std::int32_t YmdDaysAgo(int days) {
  using namespace std::chrono;
  // Flooring to whole days drops the time of day, so the subtraction is in calendar days and
  // crosses month and year ends correctly.
  const year_month_day date{floor<std::chrono::days>(system_clock::now()) - std::chrono::days(days)};
  return static_cast<int>(date.year()) * 10000 + static_cast<int>(static_cast<unsigned>(date.month())) * 100 +
         static_cast<int>(static_cast<unsigned>(date.day()));
}

std::string PlainDate(std::int32_t yyyymmdd) { return std::to_string(yyyymmdd); }

// A null dismissed or suppressed list is passed on as it is, for tests that have no news. Dates go
// through PlainDate, so release notes show the same eight digits as the file.
TUpdateInfo ReadInfo(const std::string& file, std::vector<std::string>* dismissed = nullptr,
                 std::vector<std::string>* suppressed = nullptr) {
  TUpdateReadContext context;
  context.ownVersion = kOwnVersion;
  context.todayDays = TodayDays();
  context.dismissed = dismissed;
  context.suppressed = suppressed;
  context.formatDate = PlainDate;
  return ReadUpdateInfo(file, context);
}

TEST(UpdateInfoTest, OnlyAReleaseAboveOurVersionIsNew) {
  ASSERT_EQ(ParseVersionNumber("5.0.0.15"), kOwnVersion);
  struct TCase {
    const char* version;
    bool isNew;
  } const cases[] = {{"5.0.0.16", true}, {"5.0.0.15", false}, {"4.9.99.999", false}, {"6", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.version);
    const TUpdateInfo info = ReadInfo(std::string("[General]\r\nUpdate_Count=1\r\n[Update_1]\r\nVersion=") +
                                  c.version + "\r\nRelease_Date=20260101\r\nDetails=x\r\n");
    EXPECT_EQ(info.newVersion, c.isNew);
    EXPECT_EQ(info.newVersionText, c.isNew ? c.version : "");
    // The latest version is reported even when it is not above ours; only newVersion and its text
    // depend on the comparison.
    EXPECT_EQ(info.latestVersion, ParseVersionNumber(c.version));
  }
}

TEST(UpdateInfoTest, ReleasesNewsAndAddressesAsTheFileGivesThem) {
  // Update_1 is our own version, so it must stay out of the notes, while 2 and 3 are both newer.
  // Items 4 to 7 carry an ID and are news: 30 days old is still shown, 31 is not, item 6 has only
  // its http address against it, and item 7 is in the suppressed list.
  const std::string file =
      "[General]\r\nUpdate_Count=7\r\nUpdate_URL=http://dl.example.org/setup\r\n"
      "Beta_Version=5.0.1.0\r\nBeta_URL=https://beta.example.org/\r\nSnd_Size=1234\r\n"
      "[Update_1]\r\nVersion=5.0.0.15\r\nRelease_Date=20260101\r\nDetails=ours\r\n"
      "[Update_2]\r\nVersion=5.0.0.16\r\nRelease_Date=20260201\r\nDetails=first||line two\r\n"
      "[Update_3]\r\nVersion=5.0.1.2\r\nRelease_Date=20260301\r\nDetails=second\r\n"
      "[Update_4]\r\nID=fresh\r\nURL=https://news.example.org/a\r\nRelease_Date=" +
      std::to_string(YmdDaysAgo(30)) +
      "\r\nDetails=Fresh||news\r\n"
      "[Update_5]\r\nID=old\r\nURL=https://news.example.org/b\r\nRelease_Date=" +
      std::to_string(YmdDaysAgo(31)) +
      "\r\nDetails=Old news\r\n"
      "[Update_6]\r\nID=plain\r\nURL=http://news.example.org/c\r\nRelease_Date=" +
      std::to_string(YmdDaysAgo(1)) +
      "\r\nDetails=Plain\r\n"
      "[Update_7]\r\nID=hushed\r\nURL=https://news.example.org/d\r\nRelease_Date=" +
      std::to_string(YmdDaysAgo(1)) + "\r\nDetails=Hushed\r\n"
      // Beyond the count: not read.
      "[Update_8]\r\nVersion=9.0\r\n";
  // "old" is in both lists and names the 31-day-old item, so both must lose it. "kept" has no
  // section in the file at all and must survive: an ID is forgotten because its item has aged, not
  // because it is absent.
  std::vector<std::string> dismissed = {"old", "kept"};
  std::vector<std::string> suppressed = {"hushed", "old"};
  const TUpdateInfo info = ReadInfo(file, &dismissed, &suppressed);
  EXPECT_TRUE(info.newVersion);
  // Two releases are above ours; the highest one is named.
  EXPECT_EQ(info.newVersionText, "5.0.1.2");
  // Notes run from the newest release to the oldest, though the file lists them the other way
  // round, and "||" becomes a CR LF line break.
  EXPECT_EQ(info.releaseNotes,
            "Version 5.0.1.2 (released on 20260301)\r\n-------\r\nsecond\r\n\r\n"
            "Version 5.0.0.16 (released on 20260201)\r\n-------\r\nfirst\r\nline two\r\n\r\n");
  // Addresses from the file reach the browser only when secure.
  EXPECT_EQ(info.setupAddress, "");
  EXPECT_EQ(info.betaAddress, "https://beta.example.org/");
  EXPECT_EQ(info.soundSchemeSize, 1234);
  // Stops here on a wrong count, since the lines below index the first item.
  ASSERT_EQ(info.news.size(), 1u);
  EXPECT_EQ(info.news[0].key, "fresh");
  // In news, "||" turns into a single CR, unlike the CR LF of the release notes.
  EXPECT_EQ(info.news[0].text, "Fresh\rnews");
  EXPECT_EQ(info.news[0].address, "https://news.example.org/a");
  // The 31-day-old item is forgotten by both lists.
  EXPECT_EQ(dismissed, std::vector<std::string>{"kept"});
  EXPECT_EQ(suppressed, std::vector<std::string>{"hushed"});
}

// A newer pack of the interface language is noted; English, an older or
// equal pack, and a pack author's test folder are left alone.
TEST(UpdateInfoTest, ANewerPackOfTheInterfaceLanguageIsNoted) {
  // The file offers fr=4, so a loaded 3 is older while 4 and 5 are not. The value of de is no
  // number and does not beat even a loaded 0. The last case differs from the first only in its
  // test mode.
  struct TCase {
    const char* language;
    std::int32_t loaded;
    bool testMode;
    bool newer;
  } const cases[] = {{"fr", 3, false, true},  {"fr", 4, false, false}, {"fr", 5, false, false},
                     {"de", 0, false, false}, {"", 0, false, false},   {"fr", 3, true, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.loaded));
    TUpdateReadContext context;
    context.ownVersion = kOwnVersion;
    context.interfaceLanguage = c.language;
    context.langPackVersion = c.loaded;
    context.langPackTestMode = c.testMode;
    EXPECT_EQ(ReadUpdateInfo("[UI_LangPacks]\r\nfr=4\r\nde=x\r\n", context).newerLangPack, c.newer);
  }
}

// ---- The download ----

class UpdateDownloadTest : public ::testing::Test {
 protected:
  // The skip comes before the server is built, as it cannot run without its tool. The same file
  // name is served with different bytes from the root and from sub, so the bytes received show
  // which of the two was fetched.
  void SetUp() override {
    if (const std::string tool = testing::TLoopbackHttpsSite::MissingTool(); !tool.empty())
      SKIP_WITHOUT_TOOL() << tool << " is not installed";
    site_ = std::make_unique<testing::TLoopbackHttpsSite>();
    ASSERT_TRUE(site_->Running()) << "the loopback server did not start";
    testing::WriteFileBytes(site_->Files() / "update_quilmere_en.txt", "[General]\r\nSnd_Size=7\r\n");
    fs::create_directories(site_->Files() / "sub");
    testing::WriteFileBytes(site_->Files() / "sub/update_quilmere_en.txt", "sub");
  }

  // Declared before site_, so it is made first and destroyed last, and outlives the server.
  testing::TTempHome home_;
  std::unique_ptr<testing::TLoopbackHttpsSite> site_;
};

// The file name is appended to the site's address with exactly one slash, whether or not the
// address ends in one. Finish returns true only for kRead and leaves the bytes empty otherwise.
TEST_F(UpdateDownloadTest, ASecureSiteIsAskedAndAPlainOneIsNot) {
  struct TCase {
    std::string site;
    TUpdateDownload::TStatus status;
    const char* bytes;
    const char* asked;
  } const cases[] = {
      {site_->Address(), TUpdateDownload::kRead, "[General]\r\nSnd_Size=7\r\n",
       "/update_quilmere_en.txt\n"},
      {site_->Address() + "/sub/", TUpdateDownload::kRead, "sub", "/sub/update_quilmere_en.txt\n"},
      {site_->Address("http"), TUpdateDownload::kFailed, "", ""},
      {"", TUpdateDownload::kFailed, "", ""},
  };
  std::string asked;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.site);
    TUpdateDownload download;
    download.Start(c.site);
    std::string bytes;
    EXPECT_EQ(download.Finish(bytes), c.status == TUpdateDownload::kRead);
    EXPECT_EQ(download.Status(), c.status);
    EXPECT_EQ(bytes, c.bytes);
    // The server's log grows over all cases. A refused address adds an empty string here, so the
    // log must stay as it was, which proves that no request was sent.
    asked += c.asked;
    EXPECT_EQ(site_->Log(), asked);
  }
}

// Start must return while the server is still stalled, so Ended is false at once. Finish then
// waits, gives up after the 2-second limit and reports failure; the 8-second bound leaves room for
// a slow machine.
TEST_F(UpdateDownloadTest, AStalledServerHoldsTheWaitOnlyToTheTimeLimit) {
  TUpdateDownload download;
  download.SetTimeLimit(2);
  const auto start = std::chrono::steady_clock::now();
  download.Start(site_->Address() + "/stall");
  EXPECT_FALSE(download.Ended());
  std::string bytes;
  EXPECT_FALSE(download.Finish(bytes));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(download.Status(), TUpdateDownload::kFailed);
  EXPECT_LT(waited, std::chrono::seconds(8));
  EXPECT_TRUE(download.Ended());
}

// ---- Finishing an update ----

std::string StampBytes(double time) {
  std::string bytes(sizeof time, '\0');
  std::memcpy(bytes.data(), &time, sizeof time);
  return bytes;
}

// A group header is "*" and two hex digits for each byte in memory order. On a little-endian
// machine 1.5 becomes "*000000000000F83F".
std::string StampLine(double time) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line = "*";
  for (const char byte : StampBytes(time)) {
    // The cast matters where char is signed: a byte such as 0xF8 would otherwise be negative and
    // index before the table.
    line += kHex[static_cast<unsigned char>(byte) >> 4];
    line += kHex[static_cast<unsigned char>(byte) & 15];
  }
  return line;
}

TEST(UpdateLogTest, GroupsAndTheirPaths) {
  // A byte order mark and a line ahead of the first header belong to no group, the blank line is
  // no path, and both CR LF and LF end a line. The damaged header still opens a group, so c.txt is
  // not added to the 1.5 group before it.
  const std::string logBytes = "\xEF\xBB\xBFstray\r\n" + StampLine(1.5) + "\r\na/b.txt\r\n\r\n" +
                          "*00zz\r\nc.txt\n" + StampLine(2.5) + "\n";
  const std::vector<TUpdateLogGroup> groups = ReadUpdateLog(logBytes);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].time, 1.5);
  EXPECT_EQ(groups[0].paths, std::vector<std::string>{"a/b.txt"});
  EXPECT_LT(groups[1].time, 0);  // a damaged header never counts as newer
  EXPECT_EQ(groups[1].paths, std::vector<std::string>{"c.txt"});
  EXPECT_EQ(groups[2].time, 2.5);
  EXPECT_TRUE(groups[2].paths.empty());

  // Any ".." part is refused, even after a folder name or between backslashes, as are absolute
  // paths, empty parts, "." parts and an empty path.
  struct TCase {
    const char* path;
    bool safe;
  } const cases[] = {{"Templates/Normal.qwt", true}, {"a", true},      {"../x", false},
                     {"a/../../x", false},           {"/etc/x", false}, {"a//b", false},
                     {"./a", false},                 {"a\\..\\b", false}, {"", false}};
  for (const TCase& c : cases) EXPECT_EQ(IsSafeLogPath(c.path), c.safe) << c.path;
}

TEST(FinishUpdateTest, CopiesWhatNewerInstallationsLeftAndNothingOutside) {
  testing::TTempFolder temp("qm-finish-");
  const fs::path shared = temp / "shared";
  const fs::path user = temp / "user";
  for (const char* folder : {"shared/Hidden", "shared/Public/Templates", "shared/Public/Keep",
                             "user/state", "user/data/Keep", "outside"})
    fs::create_directories(temp / folder);
  // The shared stamp 3.0 is newer than the user's 1.0, so there is work to do. The user's 1.0 also
  // decides between the log groups: 0.5 is older and skipped, 2.0 is newer and copied.
  testing::WriteFileBytes(shared / "Hidden/install_stamp", StampBytes(3.0));
  testing::WriteFileBytes(shared / "Hidden/extra.dat", "extra");
  testing::WriteFileBytes(user / "state/install_stamp", StampBytes(1.0));
  testing::WriteFileBytes(shared / "Public/Templates/New.qwt", "new");
  testing::WriteFileBytes(shared / "Public/Old.txt", "old");
  // The user already has a file of this name with other contents, so an overwrite would show.
  testing::WriteFileBytes(shared / "Public/Keep/Mine.txt", "theirs");
  testing::WriteFileBytes(user / "data/Keep/Mine.txt", "mine");
  testing::WriteFileBytes(shared / "escape.txt", "escaped");
  testing::WriteFileBytes(temp / "outside/secret.txt", "secret");
  // "Linked/secret.txt" has no ".." and looks harmless as text; only the file system shows that it
  // leads outside the shared folder.
  fs::create_directory_symlink(temp / "outside", shared / "Public/Linked");
  // The newer group puts one good path beside a "..", an absolute path and a linked one, so a
  // refused line must not stop the good one from being copied.
  testing::WriteFileBytes(
      shared / "Update.log",
      StampLine(0.5) + "\r\nOld.txt\r\n" + StampLine(2.0) +
          "\r\nTemplates/New.qwt\r\n../escape.txt\r\n" + (shared / "escape.txt").string() +
          "\r\nLinked/secret.txt\r\nKeep/Mine.txtA!\r\n");
  TFinishUpdateFolders folders;
  folders.sharedHidden = Utf8ToUtf16((shared / "Hidden").string() + "/");
  folders.sharedPublic = Utf8ToUtf16((shared / "Public").string() + "/");
  folders.sharedData = Utf8ToUtf16(shared.string() + "/");
  folders.perUser = Utf8ToUtf16((user / "state").string() + "/");
  folders.userData = Utf8ToUtf16((user / "data").string() + "/");

  EXPECT_TRUE(FinishUpdate(folders));
  EXPECT_EQ(testing::ReadFileBytes(user / "data/Templates/New.qwt"), "new");
  EXPECT_FALSE(fs::exists(user / "data/Old.txt"));        // an older installation's
  EXPECT_FALSE(fs::exists(user / "escape.txt"));          // ".." leaves the folder
  EXPECT_FALSE(fs::exists(user / "data/Linked"));         // through a symbolic link
  EXPECT_EQ(testing::ReadFileBytes(user / "data/Keep/Mine.txt"), "mine");
  EXPECT_EQ(testing::ReadFileBytes(user / "state/extra.dat"), "extra");
  EXPECT_EQ(testing::ReadFileBytes(user / "state/install_stamp"), StampBytes(3.0));
  std::vector<std::string> made;
  // Lists every file under the user's folder, so a copy that landed in a place not checked above
  // is caught too. Directory order is unspecified, hence the sort.
  for (const auto& entry : fs::recursive_directory_iterator(user))
    if (entry.is_regular_file()) made.push_back(fs::relative(entry.path(), user).string());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"data/Keep/Mine.txt", "data/Templates/New.qwt",
                                            "state/extra.dat", "state/install_stamp"}));
  // Once per installation: the user's stamp is now as new.
  fs::remove(user / "data/Templates/New.qwt");
  // With equal stamps nothing is copied, so even a file the user has deleted does not come back.
  EXPECT_FALSE(FinishUpdate(folders));
  EXPECT_FALSE(fs::exists(user / "data/Templates/New.qwt"));
}

}  // namespace
}  // namespace qm
