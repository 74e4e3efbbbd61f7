/*
 * Turns the site's information file into a TUpdateInfo, fetches that file on a worker thread and
 * brings files left by an installation into the user's folders. A caller starts the download, may
 * poll Ended, then must call Finish to get the bytes that ReadUpdateInfo parses. FinishUpdate is
 * separate: it compares two install stamps, replays the newer groups of the log through CopyOne,
 * then copies the shared hidden tree, stamp included. That last copy is what makes the next call
 * find nothing to do.
 */
#include "core/UpdateInfo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>

#include "core/Files.h"
#include "core/HttpDownload.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/Units.h"
#include "core/WebSite.h"
#include "core/settings/Settings.h"
#include "core/text/LocaleDateTime.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"

namespace qm {
namespace {

// The information file is a few kilobytes; anything far larger is no such
// file.
constexpr std::size_t kMaxUpdateInfoBytes = 1024 * 1024;
constexpr std::size_t kMaxUpdateLogBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxCopiedFileBytes = 512 * 1024 * 1024;
// Days from 30 December 1899, where date-time values start, to 1970-01-01. For 20240506, DaysOfYmd
// gives 19849, and the sum 45418 is what FormatShortDate receives.
constexpr std::int32_t kOleDaysBefore1970 = 25569;
constexpr std::string_view kStampName = "install_stamp";

// Pairs are taken from the left and a single bar stays as it is: "a|||b" becomes "a", a break,
// then "|b".
std::string BarsToBreaks(std::string_view text, std::string_view lineBreak) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '|' && i + 1 < text.size() && text[i + 1] == '|') {
      out += lineBreak;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A number that is no date, such as 20240230, is shown as its plain digits.
std::string DefaultDate(std::int32_t yyyymmdd) {
  const std::int32_t days = DaysOfYmd(yyyymmdd);
  if (days < 0) return std::to_string(yyyymmdd);
  return Utf16ToUtf8(FormatShortDate(static_cast<double>(days + kOleDaysBefore1970)));
}

void ForgetNewsKey(std::vector<std::string>* list, const std::string& key) {
  if (list) list->erase(std::remove(list->begin(), list->end(), key), list->end());
}

bool HoldsNewsKey(const std::vector<std::string>* list, const std::string& key) {
  return list && std::find(list->begin(), list->end(), key) != list->end();
}

}  // namespace

std::int32_t DaysOfYmd(std::int32_t yyyymmdd) {
  using namespace std::chrono;
  // The lower bound also keeps -1 free as the failure value, since 1969-12-31 would count as day
  // -1.
  if (yyyymmdd < 19700101 || yyyymmdd > 99991231) return -1;
  const year_month_day date{year(yyyymmdd / 10000), month(static_cast<unsigned>(yyyymmdd / 100 % 100)),
                            day(static_cast<unsigned>(yyyymmdd % 100))};
  // The range test alone lets through month 13 or 30 February; ok() rejects them.
  if (!date.ok()) return -1;
  return static_cast<std::int32_t>(sys_days(date).time_since_epoch().count());
}

// The system clock counts in UTC, so the day changes at midnight UTC, not local midnight.
std::int32_t TodayDays() {
  using namespace std::chrono;
  return static_cast<std::int32_t>(
      floor<days>(system_clock::now()).time_since_epoch().count());
}

// A section with a non-zero version is a release; otherwise one with both a key and an address is
// news, and anything else is ignored. Besides returning the result, this edits the caller's
// dismissed and suppressed lists.
TUpdateInfo ReadUpdateInfo(std::string_view fileBytes, const TUpdateReadContext& context) {
  TUpdateInfo info;
  const std::unique_ptr<TIniFile> ini = TIniFile::FromBytes(fileBytes);
  ini->OpenSection("General");
  // The count comes from outside: a huge one would only make us look for
  // sections that are not there.
  const std::int32_t count = ini->ReadInteger("Update_Count", 0, kMaxUpdateSections, 0);
  const std::string setup = ini->ReadString("Update_URL", "");
  if (IsSecureAddress(setup)) info.setupAddress = setup;
  info.betaVersion = ini->ReadString("Beta_Version", "");
  const std::string beta = ini->ReadString("Beta_URL", "");
  if (IsSecureAddress(beta)) info.betaAddress = beta;
  info.soundSchemeSize = std::max(0, ini->ReadInteger("Snd_Size", INT32_MIN, INT32_MAX, 0));
  const auto formatDate = context.formatDate ? context.formatDate : DefaultDate;
  for (std::int32_t i = 1; i <= count; ++i) {
    ini->OpenSection("Update_" + std::to_string(i));
    const std::string version = ini->ReadString("Version", "");
    const std::int32_t date = ini->ReadInteger("Release_Date", INT32_MIN, INT32_MAX, 0);
    const std::string details = ini->ReadString("Details", "");
    const std::string key = ini->ReadString("ID", "");
    const std::string address = ini->ReadString("URL", "");
    const std::int32_t number = version.empty() ? 0 : ParseVersionNumber(version);
    if (number != 0) {
      // The last release in the file sets this, not the highest, so the order of sections matters.
      info.latestVersion = number;
      if (number > context.ownVersion) info.newVersion = true;
      if (info.newVersion) {
        info.releaseNotes = FormatUiText(kTxtVersionReleased, version, formatDate(date)) +
                            "\r\n-------\r\n" + BarsToBreaks(details, "\r\n") + "\r\n\r\n" +
                            info.releaseNotes;
        info.newVersionText = version;
      }
    } else if (!key.empty() && !address.empty()) {
      const std::int32_t days = DaysOfYmd(date);
      // An item exactly 30 days old is still kept, one of 31 days is not. An invalid date counts
      // as expired, and forgetting the key keeps the remembered lists from growing.
      if (days < 0 || context.todayDays - days > kNewsLifetimeDays) {
        ForgetNewsKey(context.dismissed, key);
        ForgetNewsKey(context.suppressed, key);
      } else if (!HoldsNewsKey(context.suppressed, key) && IsSecureAddress(address)) {
        info.news.push_back({BarsToBreaks(details, "\r"), key, address});
      }
    }
  }
  if (!context.langPackTestMode && !context.interfaceLanguage.empty()) {
    ini->OpenSection("UI_LangPacks");
    info.newerLangPack = ini->ReadInteger(context.interfaceLanguage, INT32_MIN, INT32_MAX, 0) >
                         context.langPackVersion;
  }
  return info;
}

// ---- The download ----

TUpdateDownload::~TUpdateDownload() {
  // Destroying a joinable std::thread ends the program, and the worker still writes to this
  // object's flags. The wait is bounded by the time limit given at Start.
  if (worker_.joinable()) worker_.join();
}

void TUpdateDownload::Start(const std::string& site) {
  if (status_ == kDownloading) return;
  if (worker_.joinable()) worker_.join();
  host_ = HostOfSecureAddress(site);
  // No worker exists on this path, so Ended is true and Finish returns false without waiting.
  if (host_.empty()) {
    status_ = kFailed;
    return;
  }
  // Keeps what follows the scheme and host, without leading slashes: "/app" gives the path
  // "app/update_quilmere_en.txt", and no folder gives the bare file name.
  std::string folder = SecureSiteOf(site).substr(std::string_view("https://").size() + host_.size());
  while (folder.starts_with('/')) folder.erase(0, 1);
  const std::u16string path =
      Utf8ToUtf16((folder.empty() ? std::string() : folder + "/") + std::string(kUpdateInfoFile));
  status_ = kDownloading;
  target_ = TempName(u".tmp");
  succeeded_.store(false, std::memory_order_relaxed);
  // Set before the thread exists; if the worker set it, Ended could report true before the
  // download had begun.
  running_.store(true, std::memory_order_release);
  DownloadStatus().SetState(kDownloadRunning);
  // The worker gets its own copies of the strings and the limit, so it shares only the two atomic
  // flags with this object. A later SetTimeLimit affects the next download only.
  worker_ = std::thread([this, host = Utf8ToUtf16(host_), path, target = target_,
                         limit = timeLimit_] {
    const bool done = DownloadFile(u"https", host, path, target, nullptr, kDownloadNoPrompts, limit);
    succeeded_.store(done, std::memory_order_relaxed);
    // Comes last, with release order, so whoever sees Ended true also sees the outcome stored
    // before it.
    running_.store(false, std::memory_order_release);
  });
}

// Blocks until the worker ends. A result can be taken once: the status then leaves kDownloading,
// and a second call clears the bytes and returns false.
bool TUpdateDownload::Finish(std::string& fileBytes) {
  fileBytes.clear();
  if (status_ != kDownloading) return false;
  if (worker_.joinable()) worker_.join();
  const std::string target = Utf16ToUtf8(target_);
  bool read = false;
  // The join above already orders this read after the worker's store. ReadWholeFile returns a
  // value only on failure, and the temporary file is removed either way.
  if (succeeded_.load(std::memory_order_relaxed))
    read = !platform::ReadWholeFile(target, kMaxUpdateInfoBytes, fileBytes).has_value();
  ::unlink(target.c_str());
  status_ = read ? kRead : kFailed;
  return read;
}

// ---- Finishing an update ----

bool IsSafeLogPath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (const char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == 0x7F) return false;
  std::size_t start = 0;
  // The "<=" gives a trailing slash one more, empty part, so "a/" is refused.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::vector<TUpdateLogGroup> ReadUpdateLog(std::string_view bytes) {
  // With the mark left in place the first line would not start with "*", and its group would be
  // lost.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::vector<TUpdateLogGroup> groups;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with('*')) {
      unsigned char raw[8] = {};
      // A header is "*" and 16 hex digits, two for each byte of a double in memory order:
      // "*000000000000F03F" is 1.0 on a little-endian machine.
      bool valid = line.size() == 17;
      for (std::size_t i = 0; valid && i < 16; ++i) {
        const char c = line[1 + i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0) valid = false;
        else raw[i / 2] = static_cast<unsigned char>(raw[i / 2] << 4 | digit);
      }
      // Even a damaged header opens a group, otherwise its paths would join the group before it.
      TUpdateLogGroup& group = groups.emplace_back();
      if (valid) std::memcpy(&group.time, raw, sizeof raw);
      // A damaged header starts a group that never counts as newer.
      if (!valid || !(group.time == group.time)) group.time = -1e300;
      continue;
    }
    // Paths ahead of the first header belong to no installation and are dropped.
    if (!groups.empty() && !line.empty()) groups.back().paths.emplace_back(line);
  }
  return groups;
}

namespace {

// A missing, short or NaN stamp reads as 0, so a user without one is older than an installation
// with a positive stamp. The folder must end in "/".
double ReadStamp(const std::u16string& folder) {
  std::string bytes;
  const std::string path = Utf16ToUtf8(folder) + std::string(kStampName);
  if (platform::ReadWholeFile(path, 64, bytes) || bytes.size() < sizeof(double)) return 0;
  double stamp = 0;
  std::memcpy(&stamp, bytes.data(), sizeof stamp);
  return stamp == stamp ? stamp : 0;
}

// No part of the path below the folder may be a symbolic link: a link
// placed in a shared folder must not make us read or write elsewhere.
bool NoLinkBelow(const std::string& folder, std::string_view relative) {
  std::string path = folder;
  std::size_t start = 0;
  while (start < relative.size()) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    if (!path.ends_with('/')) path += '/';
    path += relative.substr(start, end - start);
    struct stat info {};
    // Below a part that does not exist there can be no link, so a target yet to be created passes;
    // other errors refuse the path.
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    if (S_ISLNK(info.st_mode)) return false;
    start = end + 1;
  }
  return true;
}

bool CopyOne(const std::string& fromFolder, const std::string& toFolder, const std::string& relative,
             bool replace) {
  if (!IsSafeLogPath(relative) || !NoLinkBelow(fromFolder, relative) ||
      !NoLinkBelow(toFolder, relative))
    return false;
  const std::string target = toFolder + relative;
  struct stat info {};
  // With `replace` off, anything already at the target stays untouched.
  if (!replace && ::lstat(target.c_str(), &info) == 0) return false;
  std::string contents;
  if (platform::ReadWholeFile(fromFolder + relative, kMaxCopiedFileBytes, contents)) return false;
  const std::size_t slash = target.rfind('/');
  if (slash != std::string::npos) ForceFolders(Utf8ToUtf16(target.substr(0, slash)));
  return !platform::WriteFileAtomically(target, contents).has_value();
}

// `relative` is empty or ends in "/". A failed file or unreadable folder is passed over and the
// rest is still copied.
void CopyTree(const std::string& fromFolder, const std::string& toFolder, const std::string& relative,
              int depth) {
  if (depth > 32) return;
  DIR* dir = ::opendir((fromFolder + relative).c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string child = relative + name;
    struct stat info {};
    if (::lstat((fromFolder + child).c_str(), &info) != 0 || S_ISLNK(info.st_mode)) continue;
    if (S_ISDIR(info.st_mode)) {
      CopyTree(fromFolder, toFolder, child + "/", depth + 1);
    } else if (S_ISREG(info.st_mode)) {
      CopyOne(fromFolder, toFolder, child, true);
    }
  }
  ::closedir(dir);
}

}  // namespace

bool FinishUpdate(const TFinishUpdateFolders& folders) {
  const double userStamp = ReadStamp(folders.perUser);
  const double sharedStamp = ReadStamp(folders.sharedHidden);
  // Equal stamps mean this installation was already brought over.
  if (!(sharedStamp > userStamp)) return false;
  std::string logBytes;
  // An unreadable log skips only the listed files; the tree below is still copied.
  if (!platform::ReadWholeFile(Utf16ToUtf8(folders.sharedData) + "Update.log", kMaxUpdateLogBytes,
                               logBytes)) {
    const std::string from = Utf16ToUtf8(folders.sharedPublic);
    const std::string to = Utf16ToUtf8(folders.userData);
    for (const TUpdateLogGroup& group : ReadUpdateLog(logBytes)) {
      // With a user stamp of 45000, a group of 44990 is skipped and one of 45010 is copied.
      if (!(group.time > userStamp)) continue;
      for (const std::string& listed : group.paths) {
        // A final "!" marks a file the user may already have; it is cut off with the character
        // before it, so "notes.txt !" copies "notes.txt" only when it is absent.
        const bool keepExisting = listed.size() > 2 && listed.back() == '!';
        const std::string path = keepExisting ? listed.substr(0, listed.size() - 2) : listed;
        CopyOne(from, to, path, !keepExisting);
      }
    }
  }
  // Must stay last: it brings the new stamp, and a run broken off before it is repeated in full
  // next time.
  CopyTree(Utf16ToUtf8(folders.sharedHidden), Utf16ToUtf8(folders.perUser), {}, 0);
  return true;
}

}  // namespace qm
