// The update check's data: the information file the site publishes (new
// versions, a beta, news items, the sound scheme's size), its download on a
// worker thread, and finishing an update: what an installation left in the
// shared folders for each user is copied into the user's own folders.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qm {

// The information file's name on the site.
inline constexpr std::string_view kUpdateInfoFile = "update_quilmere_en.txt";
// More sections than this are not read, whatever "Update_Count" says.
inline constexpr std::int32_t kMaxUpdateSections = 100;
// News older than this many days is dropped (and forgotten).
inline constexpr std::int32_t kNewsLifetimeDays = 30;
// The download of the information may take this long, so that a stalled
// server cannot hold the program's exit.
inline constexpr long kUpdateTimeLimitSeconds = 20;

// Bit of the "FlagsDOff" settings word: the update check found a newer
// pack of the interface language, which the next start fetches again.
inline constexpr std::int32_t kFlagFetchLangPackAgain = 0x20000;

struct TNewsItem {
  std::string text;     // "||" already made line breaks (CR)
  std::string key;
  std::string address;  // https only
};

struct TUpdateInfo {
  std::string setupAddress;  // "Update_URL", when it is a secure address
  std::string releaseNotes;  // the newer releases, newest first
  std::string betaVersion;
  std::string betaAddress;   // a secure address or empty
  std::int32_t latestVersion = 0;
  bool newVersion = false;
  std::string newVersionText;
  std::vector<TNewsItem> news;
  std::int64_t soundSchemeSize = 0;
  // The site lists a newer pack of the interface language than the one
  // loaded: it is fetched again at the next start.
  bool newerLangPack = false;
};

// What the reader needs besides the file: the running version, today, the
// news keys the notifications remember (old news is forgotten from them),
// and how a date is written.
struct TUpdateReadContext {
  std::int32_t ownVersion = 0;
  std::int32_t todayDays = 0;  // days since 1970-01-01
  std::vector<std::string>* dismissed = nullptr;
  std::vector<std::string>* suppressed = nullptr;
  std::string (*formatDate)(std::int32_t yyyymmdd) = nullptr;
  // The interface language's code (empty: the built-in English) and the
  // version of its loaded pack; a pack author's test folder is never
  // replaced.
  std::string interfaceLanguage;
  std::int32_t langPackVersion = 0;
  bool langPackTestMode = false;
};

TUpdateInfo ReadUpdateInfo(std::string_view fileBytes, const TUpdateReadContext& context);
// Days since 1970-01-01 of a yyyymmdd number; nullopt-like -1 when it is no date.
std::int32_t DaysOfYmd(std::int32_t yyyymmdd);
std::int32_t TodayDays();

// The download of the information file on a worker thread. Start returns
// at once; Wait joins the worker, which the time limit bounds.
class TUpdateDownload {
 public:
  enum TStatus : std::uint8_t { kNotStarted = 0, kDownloading = 1, kFailed = 2, kRead = 3 };

  ~TUpdateDownload();
  // Starts unless one runs. Without a secure site nothing is sent and the
  // download fails at once.
  void Start(const std::string& site);
  // The worker has ended (or none runs).
  bool Ended() const { return !running_.load(std::memory_order_acquire); }
  // Waits for the worker; the status becomes read or failed. Returns the
  // file's bytes when it came.
  bool Finish(std::string& fileBytes);
  TStatus Status() const { return status_; }
  void SetTimeLimit(long seconds) { timeLimit_ = seconds; }
  const std::string& Host() const { return host_; }

 private:
  std::thread worker_;
  std::atomic<bool> running_ = false;
  std::atomic<bool> succeeded_ = false;
  TStatus status_ = kNotStarted;
  std::u16string target_;
  std::string host_;
  long timeLimit_ = kUpdateTimeLimitSeconds;
};

// ---- Finishing an update ----

// A group of "Update.log": the time of an installation and the files it left
// (UTF-8 paths under the shared "Public" folder, as written).
struct TUpdateLogGroup {
  double time = 0;
  std::vector<std::string> paths;
};
std::vector<TUpdateLogGroup> ReadUpdateLog(std::string_view fileBytes);
// A path of the log that may be copied: relative, without "." or ".."
// parts, without empty parts or control characters.
bool IsSafeLogPath(std::string_view path);

struct TFinishUpdateFolders {
  std::u16string sharedHidden;  // with a trailing "/"
  std::u16string sharedPublic;
  std::u16string sharedData;    // holds "Update.log"
  std::u16string perUser;       // the user's application-data folder
  std::u16string userData;      // the user data folder
};
// Copies what newer installations left; true when the shared stamp was newer
// (the file types are then registered again by the caller).
bool FinishUpdate(const TFinishUpdateFolders& folders);

}  // namespace qm
