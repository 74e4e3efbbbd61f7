// Process-wide file, path and text services: folder stack, comparison, path
// shortening, sizes and dates, temporary items, drives, ids, language tags.
#include "core/Files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "core/Environment.h"
#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Locale.h"
#include "platform/base/Process.h"

namespace qm {

namespace {

constexpr std::u16string_view kEllipsis = u"...";
constexpr std::u16string_view kRemovedFoldersMarker = u".../";
// The characters Windows does not allow in file names; "/" is also the path separator here.
constexpr std::u16string_view kInvalidFileNameChars = u"\"*/:<>?\\|";
// ShortenPath does not cut a last name of this length or less, even when the text is still too
// wide.
constexpr std::size_t kMaxUncutNameLength = 10;

constexpr std::string_view kTempPrefix = "~Qlm";
// Names made with this prefix do not match kTempPrefix, so DeleteLeftoverTempFiles does not find
// them by it.
constexpr std::string_view kTempPrefixWithoutTilde = "Qlm";
// Indexed by the kind given to TempFileName and by kTempAutoSave, so the order must match those
// numbers.
constexpr std::u16string_view kTempExtensions[] = {u".tmp", u".qad", u".rtf", u".bmp"};
// The temporary folder's name in the program folder (portable) and in the
// per-user cache folder.
constexpr std::string_view kTempFolderName = "Temp";
constexpr std::string_view kDownloadedSetupName = "Quilmere Word Processor Setup.exe";

// Exclusive limits in bytes: 65534 is still shown in bytes, while 65535 is the first size shown in
// kilobytes.
constexpr std::int64_t kBytesTextLimit = 65535;
constexpr std::int64_t kKilobytesTextLimit = 16777215;
constexpr std::int64_t kKilobyte = 1024;
constexpr std::int64_t kMegabyte = 1048576;

// Day numbers of the date-time type start on 30 December 1899; the time stamp
// counts 1 January 0001 as day 1.
constexpr std::int64_t kTimeStampDayOfDateTimeZero = 693594;
constexpr double kMillisecondsPerDay = 86400000.0;

// Sublanguage 1 in a Windows language identifier, whose low ten bits hold the primary language.
// German, 0x07, becomes 0x0407.
constexpr platform::LangId kDefaultSublanguage = 0x400;

// In kLanguageTags the id is a full language identifier; in kTwoLetterLanguages it is the primary
// language alone.
struct TLanguageTag {
  std::string_view tag;
  platform::LangId id;
};

// Language tags with their Windows language identifiers.
constexpr TLanguageTag kLanguageTags[] = {
    {"af-ZA", 0x0436},      {"am-ET", 0x045E},      {"ar-AE", 0x3801},      {"ar-BH", 0x3C01},
    {"ar-DZ", 0x1401},      {"ar-EG", 0x0C01},      {"ar-IQ", 0x0801},      {"ar-JO", 0x2C01},
    {"ar-KW", 0x3401},      {"ar-LB", 0x3001},      {"ar-LY", 0x1001},      {"ar-MA", 0x1801},
    {"ar-OM", 0x2001},      {"ar-QA", 0x4001},      {"ar-SA", 0x0401},      {"ar-SY", 0x2801},
    {"ar-TN", 0x1C01},      {"ar-YE", 0x2401},      {"as-IN", 0x044D},      {"az-AZ-Cyrl", 0x082C},
    {"az-AZ-Latn", 0x042C}, {"be-BY", 0x0423},      {"ber-DZ", 0x085F},     {"bg-BG", 0x0402},
    {"bn-IN", 0x0445},      {"bo-BT", 0x0851},      {"bo-CN", 0x0451},      {"ca-AD", 0x0403},
    {"cs-CZ", 0x0405},      {"cy-GB", 0x0452},      {"da-DK", 0x0406},      {"de-AT", 0x0C07},
    {"de-CH", 0x0807},      {"de-DE", 0x0407},      {"de-LI", 0x1407},      {"de-LU", 0x1007},
    {"div-MV", 0x0465},     {"el-GR", 0x0408},      {"en-AU", 0x0C09},      {"en-BZ", 0x2809},
    {"en-CA", 0x1009},      {"en-CB", 0x2409},      {"en-GB", 0x0809},      {"en-IE", 0x1809},
    {"en-IN", 0x4009},      {"en-JA", 0x2009},      {"en-MY", 0x4409},      {"en-NZ", 0x1409},
    {"en-PH", 0x3409},      {"en-SG", 0x4809},      {"en-TT", 0x2C09},      {"en-US", 0x0409},
    {"en-ZA", 0x1C09},      {"en-ZW", 0x3009},      {"es-AR", 0x2C0A},      {"es-BO", 0x400A},
    {"es-CL", 0x340A},      {"es-CO", 0x240A},      {"es-CR", 0x140A},      {"es-DO", 0x1C0A},
    {"es-EC", 0x300A},      {"es-ES", 0x0C0A},      {"es-ES-ts", 0x040A},   {"es-GT", 0x100A},
    {"es-HN", 0x480A},      {"es-MX", 0x080A},      {"es-NI", 0x4C0A},      {"es-PA", 0x180A},
    {"es-PE", 0x280A},      {"es-PR", 0x500A},      {"es-PY", 0x3C0A},      {"es-SV", 0x440A},
    {"es-UR", 0x380A},      {"es-US", 0x540A},      {"es-VE", 0x200A},      {"et-EE", 0x0425},
    {"eu-ES", 0x042D},      {"fa-IR", 0x0429},      {"fi-FI", 0x040B},      {"fil-PH", 0x0464},
    {"fo-FO", 0x0438},      {"fr-BE", 0x080C},      {"fr-CA", 0x0C0C},      {"fr-CH", 0x100C},
    {"fr-FR", 0x040C},      {"fr-LU", 0x140C},      {"fr-MC", 0x180C},      {"fy-NL", 0x0462},
    {"ga-IE", 0x083C},      {"gl-ES", 0x0456},      {"gu-IN", 0x0447},      {"ha-NG-Latn", 0x0468},
    {"he-IL", 0x040D},      {"hi-IN", 0x0439},      {"hr-BA", 0x101A},      {"hr-HR", 0x041A},
    {"hu-HU", 0x040E},      {"hy-AM", 0x042B},      {"id-ID", 0x0421},      {"ii-CN", 0x0478},
    {"is-IS", 0x040F},      {"it-CH", 0x0810},      {"it-IT", 0x0410},      {"iu-CA-Cans", 0x045D},
    {"ja-JP", 0x0411},      {"ka-GE", 0x0437},      {"kk-KZ", 0x043F},      {"km-KH", 0x0453},
    {"kn-IN", 0x044B},      {"kok-IN", 0x0457},     {"ko-KR", 0x0412},      {"ky-KG", 0x0440},
    {"la-Latn", 0x0476},    {"lo-LA", 0x0454},      {"lt-LT", 0x0427},      {"lv-LV", 0x0426},
    {"mi-NZ", 0x0481},      {"mk-MK", 0x042F},      {"ml-IN", 0x044C},      {"mn-MN", 0x0850},
    {"mr-IN", 0x044E},      {"ms-BN", 0x083E},      {"ms-MY", 0x043E},      {"mt-MT", 0x043A},
    {"nb-NO", 0x0414},      {"ne-NP", 0x0461},      {"nl-BE", 0x0813},      {"nl-NL", 0x0413},
    {"nn-NO", 0x0814},      {"or-IN", 0x0448},      {"pa-IN", 0x0446},      {"pl-PL", 0x0415},
    {"ps-AF", 0x0463},      {"pt-BR", 0x0416},      {"pt-PT", 0x0816},      {"quz-BO", 0x046B},
    {"quz-EC", 0x086B},     {"quz-PE", 0x0C6B},     {"ro-RO", 0x0418},      {"ru-RU", 0x0419},
    {"sa-IN", 0x044F},      {"se-SE", 0x043B},      {"si-LK", 0x045B},      {"sk-SK", 0x041B},
    {"sl-SI", 0x0424},      {"sq-AL", 0x041C},      {"sr-SP-Cyrl", 0x0C1A}, {"sr-SP-Latn", 0x081A},
    {"sv-FI", 0x081D},      {"sv-SE", 0x041D},      {"sw-KE", 0x0441},      {"syr-SY", 0x045A},
    {"ta-IN", 0x0449},      {"te-IN", 0x044A},      {"tg-TJ-Cyrl", 0x0428}, {"th-TH", 0x041E},
    {"tk-TM", 0x0442},      {"tn-ZA", 0x0432},      {"tr-IN", 0x0820},      {"tr-TR", 0x041F},
    {"tt-RU", 0x0444},      {"ug-CN", 0x0480},      {"uk-UA", 0x0422},      {"ur-PK", 0x0420},
    {"uz-UZ-Cyrl", 0x0843}, {"uz-UZ-Latn", 0x0443}, {"vi-VN", 0x042A},      {"xh-ZA", 0x0434},
    {"yo-NG", 0x046A},      {"zh-CN", 0x0804},      {"zh-HK", 0x0C04},      {"zh-MO", 0x1404},
    {"zh-SG", 0x1004},      {"zh-TW", 0x0404},      {"zu-ZA", 0x0435},
};

// Primary languages of two-letter language parts, sorted by the two letters
// read as a little-endian 16-bit number.
constexpr TLanguageTag kTwoLetterLanguages[] = {
    {"ca", 0x03}, {"da", 0x06}, {"fa", 0x29}, {"ja", 0x11}, {"ka", 0x37}, {"la", 0x76},
    {"sa", 0x4F}, {"ta", 0x49}, {"id", 0x21}, {"sd", 0x59}, {"be", 0x23}, {"de", 0x07},
    {"he", 0x0D}, {"ne", 0x61}, {"te", 0x4A}, {"af", 0x36}, {"bg", 0x02}, {"sh", 0x1A},
    {"th", 0x1E}, {"zh", 0x04}, {"fi", 0x0B}, {"hi", 0x39}, {"vi", 0x2A}, {"kk", 0x3F},
    {"mk", 0x2F}, {"sk", 0x1B}, {"uk", 0x22}, {"el", 0x08}, {"gl", 0x56}, {"ml", 0x4C},
    {"nl", 0x13}, {"pl", 0x15}, {"sl", 0x24}, {"bn", 0x45}, {"en", 0x09}, {"kn", 0x4B},
    {"mn", 0x50}, {"fo", 0x38}, {"ko", 0x12}, {"no", 0x14}, {"ro", 0x18}, {"sq", 0x1C},
    {"ar", 0x01}, {"fr", 0x0C}, {"hr", 0x1A}, {"mr", 0x4E}, {"or", 0x48}, {"tr", 0x1F},
    {"ur", 0x20}, {"as", 0x4D}, {"cs", 0x05}, {"es", 0x0A}, {"is", 0x0F}, {"ks", 0x60},
    {"ms", 0x3E}, {"et", 0x25}, {"it", 0x10}, {"lt", 0x27}, {"pt", 0x16}, {"tt", 0x44},
    {"eu", 0x2D}, {"gu", 0x47}, {"hu", 0x0E}, {"ru", 0x19}, {"lv", 0x26}, {"sv", 0x1D},
    {"sw", 0x41}, {"hy", 0x2B}, {"ky", 0x40}, {"az", 0x2C}, {"uz", 0x43},
};

// Both ends are inclusive. The ranges must stay sorted and must not overlap, because
// AnsiCodePageOfChar looks at a single candidate range.
struct TCodePageRange {
  char16_t first;
  char16_t last;
  int codePageClass;
};

// Characters of the Windows code pages 1250..1257 (class + 1249), sorted.
constexpr TCodePageRange kCodePageRanges[] = {
    {0x0000, 0x00FF, 3}, {0x0100, 0x0101, 8}, {0x0102, 0x0107, 1}, {0x010C, 0x010F, 1},
    {0x0110, 0x0110, 3}, {0x0111, 0x0111, 1}, {0x0112, 0x0113, 8}, {0x0116, 0x0117, 8},
    {0x0118, 0x011B, 1}, {0x011E, 0x011F, 5}, {0x0122, 0x0123, 8}, {0x012A, 0x012B, 8},
    {0x012E, 0x012F, 8}, {0x0130, 0x0131, 5}, {0x0136, 0x0137, 8}, {0x0139, 0x013A, 1},
    {0x013B, 0x013C, 8}, {0x013D, 0x013E, 1}, {0x0141, 0x0144, 1}, {0x0145, 0x0146, 8},
    {0x0147, 0x0148, 1}, {0x014C, 0x014D, 8}, {0x0150, 0x0151, 1}, {0x0152, 0x0153, 3},
    {0x0154, 0x0155, 1}, {0x0156, 0x0157, 8}, {0x0158, 0x015B, 1}, {0x015E, 0x015F, 1},
    {0x0160, 0x0161, 3}, {0x0162, 0x0165, 1}, {0x016A, 0x016B, 8}, {0x016E, 0x0171, 1},
    {0x0172, 0x0173, 8}, {0x0178, 0x0178, 3}, {0x0179, 0x017C, 1}, {0x017D, 0x017E, 3},
    {0x0189, 0x0189, 3}, {0x0191, 0x0192, 3}, {0x02BB, 0x02BB, 1}, {0x02C6, 0x02C6, 3},
    {0x02C7, 0x02C7, 1}, {0x02C9, 0x02CA, 3}, {0x02D8, 0x02D9, 1}, {0x02DA, 0x02DA, 3},
    {0x02DB, 0x02DB, 1}, {0x02DC, 0x02DC, 3}, {0x02DD, 0x02DD, 1}, {0x0301, 0x0301, 3},
    {0x0303, 0x0303, 5}, {0x0304, 0x0305, 3}, {0x0306, 0x0307, 1}, {0x0308, 0x0308, 3},
    {0x030A, 0x030A, 3}, {0x030C, 0x030C, 1}, {0x030D, 0x030D, 4}, {0x030E, 0x030E, 5},
    {0x0327, 0x0327, 3}, {0x0384, 0x0386, 4}, {0x0388, 0x038A, 4}, {0x038C, 0x038C, 4},
    {0x038E, 0x03CE, 4}, {0x0401, 0x040C, 2}, {0x040E, 0x044F, 2}, {0x0451, 0x045C, 2},
    {0x045E, 0x045F, 2}, {0x0490, 0x0491, 2}, {0x05B0, 0x05C3, 6}, {0x05D0, 0x05EA, 6},
    {0x05F0, 0x05F4, 6}, {0x060C, 0x060C, 7}, {0x061B, 0x061B, 7}, {0x061F, 0x061F, 7},
    {0x0621, 0x063A, 7}, {0x0640, 0x0652, 7}, {0x0679, 0x0679, 7}, {0x067E, 0x067E, 7},
    {0x0686, 0x0686, 7}, {0x0688, 0x0688, 7}, {0x0691, 0x0691, 7}, {0x0698, 0x0698, 7},
    {0x06A9, 0x06A9, 7}, {0x06AF, 0x06AF, 7}, {0x06BA, 0x06BA, 7}, {0x06BE, 0x06BE, 7},
    {0x06C1, 0x06C1, 7}, {0x06CC, 0x06CC, 7}, {0x06D2, 0x06D2, 7}, {0x2018, 0x2019, 3},
    {0x201C, 0x201E, 3}, {0x2026, 0x2026, 3}, {0x20AC, 0x20AC, 3},
};

std::string Native(std::u16string_view path) { return Utf16ToUtf8(path); }

// Empty stays empty: an unknown folder must never turn into the root.
std::u16string WithSeparator(std::string folder) {
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  return Utf8ToUtf16(folder);
}

// Guards the folder stack, the temporary folder, the drive cache and the option source. It is not
// recursive, so code that holds it must not call a function here that locks it again, such as
// GetTempFolder.
std::mutex& StateMutex() {
  static std::mutex mutex;
  return mutex;
}

// The process's working folders: one process has one working folder, whatever
// program state is current.
std::vector<std::string>& FolderStack() {
  static std::vector<std::string> stack;
  return stack;
}

// The temporary folder the options chose or the first use found.
struct TTempFolder {
  // Without a value the folder has not been determined yet. An empty string is a determined answer
  // too: no folder could be had.
  std::optional<std::u16string> folder;
};

// Callers hold StateMutex for as long as they use the reference.
std::optional<std::u16string>& TempFolderState() { return ProgramState().Part<TTempFolder>().folder; }

// Keyed by the mount point: whether a drive is removable does not change while it is mounted.
std::map<std::string, bool>& RemovableDriveCache() {
  // Used under StateMutex; entries are added by IsRemovableDrive and not removed.
  static std::map<std::string, bool> cache;
  return cache;
}

// A type of its own for the program state, which hands out its parts by type.
struct TWholePathsOptionSource {
  TOptionalService<bool()> source;
};

TOptionalService<bool()>& WholePathsOptionSource() {
  return ProgramState().Part<TWholePathsOptionSource>().source;
}

// ---- Path shortening ----

std::u16string JoinParts(const std::vector<std::u16string>& parts) {
  std::u16string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += kPathSeparator;
    joined += parts[i];
  }
  return joined;
}

// Keeps empty parts, so JoinParts restores the exact text: "a//b/" gives "a", "", "b" and "".
// There is at least one part even for empty text, which lets ShortenPath use parts.back() without
// a check.
std::vector<std::u16string> SplitParts(std::u16string_view text) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t separator = text.find(kPathSeparator, start);
    if (separator == std::u16string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, separator - start));
    start = separator + 1;
  }
}

// The last part with its middle cut out: "..." goes where characters were
// removed, which is after length / 2 + length mod 2 - 1 characters.
std::u16string WithCutMarker(const std::u16string& part) {
  const std::size_t length = part.size();
  std::u16string marked = part;
  // ShortenPath removes at length / 2 - 1 before each call, and this position is where that last
  // removal happened. From "abcdefghijk" the "e" at index 4 goes; the ten characters left give 5 +
  // 0 - 1 = 4, so the result is "abcd...fghijk". An empty part would make the position wrap
  // around, but ShortenPath stops cutting at ten characters.
  marked.insert(length / 2 + length % 2 - 1, kEllipsis);
  return marked;
}

// ---- Sizes ----

std::u16string GroupedDigits(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A space goes in wherever a multiple of three digits remains: 1234567 has six left at index 1
    // and three at index 4, giving "1 234 567".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
    grouped += digits[i];
  }
  return Utf8ToUtf16(grouped);
}

std::u16string FillSizeFormat(TUiText format, const std::u16string& number) {
  return Utf8ToUtf16(FormatUiText(format, number));
}

// ---- Dates ----

std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Counts days from 1 January 1970 in the Gregorian calendar, negative before it; 30 December
  // 1899 gives -25569. The year is taken to start in March, so that a leap day falls at its end
  // and does not shift the months after it. January and February therefore belong to the year
  // before.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are moved down first to get the floor. This
  // keeps yearOfEra within 0 to 399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // The term (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for
  // March, 31 for April, 61 for May.
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and 1
  // January 1970.
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// Expects parts already in local time and returns days since 30 December 1899 with the time of day
// as a fraction. For 29 December 1899 at 06:00 the day number is -1 and the fraction 0.25, which
// gives -1.25.
double DateTimeFromParts(const std::tm& parts, int milliseconds) {
  const std::int64_t days =
      DaysFromCivil(parts.tm_year + 1900LL, static_cast<unsigned>(parts.tm_mon + 1),
                    static_cast<unsigned>(parts.tm_mday)) -
      DaysFromCivil(1899, 12, 30);
  const double fraction =
      ((parts.tm_hour * 60 + parts.tm_min) * 60 + parts.tm_sec + milliseconds / 1000.0) /
      static_cast<double>(platform::kSecondsPerDay);
  // Before the zero day the fraction still counts forward from midnight.
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

double LocalDateTime(std::time_t time, bool dosResolution) {
  std::tm parts{};
  if (::localtime_r(&time, &parts) == nullptr) return CurrentDateTime();
  // Clearing the lowest bit rounds down to an even second, the two-second step of DOS file times:
  // 37 becomes 36.
  if (dosResolution) parts.tm_sec &= ~1;
  return DateTimeFromParts(parts, 0);
}

std::string IsoDateTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text.data();
}

// Needs at least two characters. The second letter lands in the high byte, so "de" gives 0x6564
// and the order is by second letter first; that is why "ca" stands before "be" in the table.
std::uint16_t TwoLetterKey(std::string_view letters) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(letters[0]) |
                                    (static_cast<unsigned char>(letters[1]) << 8));
}

// Tries the program's own temporary folder, then the documents folder, then a fresh folder below
// the system's temporary one. It runs while GetTempFolder holds StateMutex, so nothing called from
// here may lock that mutex.
std::u16string ComputeTempFolder() {
  std::string folder;
  if (IsPortable()) {
    // The name is appended directly, so ProgramFolder has to end with a separator.
    folder = Native(ProgramFolder()) + std::string(kTempFolderName);
  } else {
    const std::string cache = platform::XdgCacheHome();
    if (!cache.empty())
      folder = platform::JoinPath(platform::JoinPath(cache, kPerUserFolderName), kTempFolderName);
  }
  // An unknown cache folder and a folder that cannot be made private both lead on to the documents
  // folder.
  if (!folder.empty() && platform::EnsurePrivateFolder(folder)) return WithSeparator(folder);
  const std::string documents = platform::XdgDocumentsFolder();
  const auto facts = platform::QueryFile(documents);
  if (facts && facts->isFolder) return WithSeparator(documents);
  // Without even a documents folder, a private folder of this run.
  return WithSeparator(platform::CreateTempFolder(platform::SystemTempFolder(),
                                                  std::string(kPerUserFolderName) + "-"));
}

}  // namespace

// ---- Folders and comparison ----

std::u16string GetCurrentFolder() {
  const std::string folder = platform::CurrentFolder();
  return folder.empty() ? std::u16string() : WithSeparator(folder);
}

// The folder is pushed even when it could not be read and is empty, so each push still has its own
// pop.
void PushCurrentFolder() {
  const std::lock_guard lock(StateMutex());
  FolderStack().push_back(platform::CurrentFolder());
}

void PopCurrentFolder() {
  const std::lock_guard lock(StateMutex());
  std::vector<std::string>& stack = FolderStack();
  // A pop without a matching push leaves the working folder as it is.
  if (stack.empty()) return;
  platform::SetCurrentFolder(stack.back());
  stack.pop_back();
}

bool FileBytesEqual(std::u16string_view a, std::u16string_view b) {
  return platform::FilePrefixEqual(Native(a), Native(b));
}

bool SameFileContents(std::u16string_view a, std::u16string_view b) {
  // Files of different size are told apart without comparing their bytes. Missing files and
  // folders count as size 0 here, so for two of them the result rests on FileBytesEqual.
  return FileSizeByName(a) == FileSizeByName(b) && FileBytesEqual(a, b);
}

// Works on the text alone and does not look at the disk, so symbolic links are not resolved and
// the path need not exist. For example "../b//./c/" in "/x/y" drops "y", the empty part and the
// dot, and gives "/x/b/c/".
std::u16string CanonicalPathIn(std::u16string_view path, std::u16string_view currentFolder) {
  if (path.empty()) return {};
  std::u16string full;
  if (path.front() != kPathSeparator) {
    // Without an absolute folder to start from, a relative path comes back unchanged, with its "."
    // and ".." parts still in it.
    if (currentFolder.empty() || currentFolder.front() != kPathSeparator) return std::u16string(path);
    full = currentFolder;
    full += kPathSeparator;
  }
  full += path;
  // These views point into full, which must stay unchanged until the result has been put together.
  std::vector<std::u16string_view> kept;
  std::u16string_view rest = full;
  while (!rest.empty()) {
    const std::size_t separator = std::min(rest.find(kPathSeparator), rest.size());
    const std::u16string_view part = rest.substr(0, separator);
    // The last part has no separator after it; the limit keeps remove_prefix from going past the
    // end.
    rest.remove_prefix(std::min(separator + 1, rest.size()));
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      // At the root there is nothing to go up from, so a further ".." is dropped.
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::u16string result;
  for (std::u16string_view part : kept) {
    result += kPathSeparator;
    result += part;
  }
  // An empty result is the root itself. Otherwise a closing separator is kept just when the caller
  // gave one: "/a/b/.." becomes "/a", while "/a/b/../" becomes "/a/".
  if (result.empty() || path.back() == kPathSeparator) result += kPathSeparator;
  return result;
}

std::u16string ShellCanonicalPath(std::u16string_view path) {
  // An absolute path does not depend on the working folder, so it is handled even when that folder
  // cannot be read.
  if (!path.empty() && path.front() == kPathSeparator) return CanonicalPathIn(path, {});
  const std::string current = platform::CurrentFolder();
  if (current.empty()) return std::u16string(path);
  return CanonicalPathIn(path, Utf8ToUtf16(current));
}

void SetWholePathsOptionSource(TOptionalService<bool()> source) {
  const std::lock_guard lock(StateMutex());
  WholePathsOptionSource() = std::move(source);
}

// Shortens in three stages, each used when the one before leaves the text too wide: show the file
// name alone where that is allowed, replace folders by "...", then cut the middle out of the last
// name. The width is in the units of textWidth. The result can still be wider than asked, since
// the beginning of the path and a last name of ten characters remain.
std::u16string ShortenPath(std::u16string_view path, const TTextWidthFunc& textWidth, int width,
                           bool wholePath) {
  TOptionalService<bool()> wholePathsOption;
  {
    const std::lock_guard lock(StateMutex());
    // The source is copied under the lock and called after its release, so it may use functions
    // here that take the same lock.
    wholePathsOption = WholePathsOptionSource();
  }
  std::u16string_view text = path;
  // Such a path has no text after its last separator, so cutting it to the file name would leave
  // nothing to show.
  const bool namesFolder = !path.empty() && path.back() == kPathSeparator;
  // With no source set the option counts as off and the file name alone is shown.
  if (!wholePath && !wholePathsOption.Call().value_or(false) && !namesFolder) {
    const std::size_t lastSeparator = path.rfind(kPathSeparator);
    if (lastSeparator != std::u16string_view::npos) text = path.substr(lastSeparator + 1);
  }
  if (textWidth(text) <= width) return std::u16string(text);

  // The head is the text up to and including the first run of separators, and it is not removed:
  // "/" for "/home/a.txt", "docs/" for "docs/old/a.txt". If nothing follows that run, the head
  // stays empty and the whole text is split.
  std::u16string head;
  std::u16string_view rest = text;
  const std::size_t firstSeparator = text.find(kPathSeparator);
  if (firstSeparator != std::u16string_view::npos) {
    const std::size_t runEnd =
        std::min(text.find_first_not_of(kPathSeparator, firstSeparator), text.size());
    if (runEnd < text.size()) {
      head = text.substr(0, runEnd);
      rest = text.substr(runEnd);
    }
  }
  std::vector<std::u16string> parts = SplitParts(rest);

  std::optional<std::size_t> lastRemoved;
  // The marker's width is counted before the marker is inserted, so that adding it does not make a
  // fitting text too wide again. It is measured at the end, although it will stand at the gap.
  auto foldersFit = [&] {
    std::u16string candidate = head + JoinParts(parts);
    if (lastRemoved) candidate += kRemovedFoldersMarker;
    return textWidth(candidate) <= width;
  };
  while (parts.size() > 1 && !foldersFit()) {
    // The second part goes first, so the outermost folder after the head lasts longest. With head
    // "/" and the parts home, user, docs and a.txt, "user" and then "docs" are removed at index 1,
    // giving "/home/.../a.txt". If that is too wide, "home" goes at index 0, giving "/.../a.txt".
    lastRemoved = parts.size() > 2 ? 1 : 0;
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(*lastRemoved));
  }
  if (lastRemoved)
    parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(*lastRemoved),
                 std::u16string(kEllipsis));

  // Taken after the marker is inserted, because an insertion may move the elements and leave an
  // earlier reference dangling.
  std::u16string& last = parts.back();
  bool cut = false;
  auto whole = [&] {
    std::vector<std::u16string> shown = parts;
    if (cut) shown.back() = WithCutMarker(last);
    return head + JoinParts(shown);
  };
  // Each round measures the whole text with its marker, as the three dots first make the name
  // longer than the one character removed.
  while (last.size() > kMaxUncutNameLength && textWidth(whole()) > width) {
    last.erase(last.size() / 2 - 1, 1);
    cut = true;
  }
  return whole();
}

// ---- Sizes and dates ----

std::int64_t FileSizeByName(std::u16string_view path) {
  const auto facts = platform::QueryFile(Native(path));
  return facts && facts->isRegular ? facts->size : 0;
}

std::u16string FileSizeText(std::int64_t size) {
  // Negative sizes are shown as 0 bytes.
  const auto bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0));
  if (size < kBytesTextLimit) return FillSizeFormat(kTxtSizeBytes, GroupedDigits(bytes));
  if (size < kKilobytesTextLimit) {
    // Whole megabytes are shown as such, other sizes in rounded kilobytes: 2097152 gives 2
    // megabytes, while 2621440 gives "2 560" kilobytes.
    if (size % kMegabyte == 0) return FillSizeFormat(kTxtSizeMB, GroupedDigits(bytes / kMegabyte));
    return FillSizeFormat(kTxtSizeKB, GroupedDigits((bytes + kKilobyte / 2) / kKilobyte));
  }
  // Rounding to hundredths before the split lets a carry reach the whole number. A size of
  // 20000000 gives 1907, shown as 19 and 07 around the user's decimal separator.
  const auto hundredths =
      static_cast<std::uint64_t>(std::llround(static_cast<double>(size) * 100.0 / kMegabyte));
  std::u16string number = GroupedDigits(hundredths / 100);
  number += Utf8ToUtf16(platform::DecimalSeparator(platform::kLocaleUserDefault));
  // Both digits are written one by one, so that 7 hundredths appear as "07" and not as "7".
  const auto cents = static_cast<char16_t>(hundredths % 100);
  number += static_cast<char16_t>(u'0' + cents / 10);
  number += static_cast<char16_t>(u'0' + cents % 10);
  return FillSizeFormat(kTxtSizeMB, number);
}

std::u16string FileSizeTextByName(std::u16string_view path) {
  return FileSizeText(FileSizeByName(path));
}

std::u16string FolderSizeText(std::u16string_view folder) {
  // The size is limited to the signed maximum below; a larger one would turn negative and be shown
  // as 0 bytes.
  const std::uint64_t size = FolderSizeOnDisk(folder);
  return FileSizeText(static_cast<std::int64_t>(
      std::min<std::uint64_t>(size, std::numeric_limits<std::int64_t>::max())));
}

// A file that cannot be queried gives the current time, so the result does not show whether the
// file exists. GetFileModified does the same.
double GetFileCreated(std::u16string_view path) {
  const auto facts = platform::QueryFile(Native(path));
  return facts ? LocalDateTime(facts->created, true) : CurrentDateTime();
}

double GetFileModified(std::u16string_view path) {
  const auto facts = platform::QueryFile(Native(path));
  return facts ? LocalDateTime(facts->modified, true) : CurrentDateTime();
}

double DateTimeValue(int year, int month, int day, int hour, int minute, int second) {
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // An impossible date gives 0, which is also the value of midnight on 30 December 1899. The time
  // of day is treated differently: parts out of range are moved to the nearest valid value, so
  // hour 25 becomes 23.
  if (year < 1 || year > 9999 || month < 1 || month > 12) return 0;
  // Century years are leap years just when 400 divides them, so 29 February is accepted for 2000
  // and rejected for 1900.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int monthDays = kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day < 1 || day > monthDays) return 0;
  const auto days = static_cast<double>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
      DaysFromCivil(1899, 12, 30));
  const double time = (std::clamp(hour, 0, 23) * 3600.0 + std::clamp(minute, 0, 59) * 60.0 +
                       std::clamp(second, 0, 59)) /
                      static_cast<double>(platform::kSecondsPerDay);
  return days + time;
}

// Also the fallback of LocalDateTime, so it must not call that function in turn.
double CurrentDateTime() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm parts{};
  ::localtime_r(&now.tv_sec, &parts);
  return DateTimeFromParts(parts, static_cast<int>(now.tv_nsec / 1'000'000));
}

// Returns whole seconds on a scale where 1 January 0001 is day 1. The value 1.5 is day 693595 at
// noon, so the result is 693595 * 86400 + 43200 = 59926651200.
double DateTimeToSeconds(double dateTime) {
  // Rounding to milliseconds first keeps a tiny floating-point error from costing a whole second
  // when the fraction is dropped below.
  const auto milliseconds = std::llround(dateTime * kMillisecondsPerDay);
  const auto msPerDay = static_cast<long long>(kMillisecondsPerDay);
  const std::int64_t day = kTimeStampDayOfDateTimeZero + milliseconds / msPerDay;
  // Before the zero day the fraction still counts forward from midnight, so the time of day comes
  // from the absolute value. For -1.25 the division gives day -1 and the remainder six hours,
  // matching DateTimeFromParts.
  const std::int64_t msOfDay = std::llabs(milliseconds) % msPerDay;
  return static_cast<double>(day * platform::kSecondsPerDay + msOfDay / 1000);
}

// ---- Texts ----

std::u16string RemoveInvalidFileNameChars(std::u16string_view text) {
  std::u16string result;
  for (char16_t c : text) {
    if (kInvalidFileNameChars.find(c) == std::u16string_view::npos) result += c;
  }
  return result;
}

// Doubles each "&", the way captions write a literal one where a single "&" marks a shortcut
// letter: "A & B" becomes "A && B". A lone dash gets a space so that the result is not the bare
// "-", which menus commonly take for a separator line.
std::u16string EscapeAmpersands(std::u16string_view text) {
  if (text == u"-") return u"- ";
  std::u16string result;
  for (char16_t c : text) {
    result += c;
    if (c == u'&') result += c;
  }
  return result;
}

bool SaveStringToFile(std::u16string_view path, std::string_view bytes) {
  // The write's result converts to true on failure, so it is negated to report success.
  return !platform::WriteFileAtomically(Native(path), bytes);
}

// ---- Temporary files ----

std::u16string GetTempFolder() {
  const std::lock_guard lock(StateMutex());
  std::optional<std::u16string>& folder = TempFolderState();
  // Worked out once and kept, even when the answer is empty; SetTempFolder with an empty name
  // brings on a new search. The lock is held throughout, so two threads cannot each make a folder.
  if (!folder) folder = ComputeTempFolder();
  return *folder;
}

void SetTempFolder(std::u16string_view folder) {
  const std::lock_guard lock(StateMutex());
  if (folder.empty()) {
    TempFolderState().reset();
  } else {
    // The folder is stored with a closing separator, without checking that it exists or creating
    // it.
    TempFolderState() = WithSeparator(Native(folder));
  }
}

std::u16string UniqueTempName(std::u16string_view prefix, std::u16string_view extension) {
  const std::u16string folder = GetTempFolder();
  // Without a temporary folder the result is empty, and callers have to check for that.
  if (folder.empty()) return {};
  return Utf8ToUtf16(platform::CreateTempFile(Native(folder), Native(prefix), Native(extension)));
}

std::u16string TempName(std::u16string_view extension, bool withTilde) {
  return UniqueTempName(Utf8ToUtf16(withTilde ? kTempPrefix : kTempPrefixWithoutTilde), extension);
}

std::u16string TempFileName(int kind) {
  // The check comes before the table is indexed, as the kind is a plain number from the caller.
  Check(kind >= 0 && kind < static_cast<int>(std::size(kTempExtensions)),
        "TempFileName: unknown kind");
  return TempName(kTempExtensions[kind]);
}

std::u16string MakeTempFolder() {
  const std::u16string folder = GetTempFolder();
  if (folder.empty()) return {};
  // The folder carries the prefix that DeleteLeftoverTempFiles looks for.
  return WithSeparator(platform::CreateTempFolder(Native(folder), kTempPrefix));
}

bool IsValidTempFileName(std::u16string_view name) {
  const std::u16string folder = GetTempFolder();
  return !folder.empty() && platform::CanUseFileName(Native(folder), Native(name));
}

// Meant for a time when this run has no temporary files of its own in use, because they carry the
// same prefix and would be removed too.
void DeleteLeftoverTempFiles(const TOptionalService<bool()>& otherInstanceRuns) {
  // Another running instance may share this folder, and its files cannot be told from leftovers.
  // With no service set, the answer counts as no and the removal goes ahead.
  if (otherInstanceRuns.Call().value_or(false)) return;
  const std::string folder = Native(GetTempFolder());
  // With an empty folder the names below would refer to the working folder instead.
  if (folder.empty()) return;
  // Safe copies left over were not restored (a password was not given, the
  // file was damaged): they are offered again at the next start.
  platform::RemoveEntriesWithPrefix(folder, kTempPrefix, Native(kTempExtensions[kTempAutoSave]));
  platform::RemoveTree(folder + std::string(kDownloadedSetupName));
}

// ---- Drives ----

std::u16string DrivePart(std::u16string_view path) {
  return Utf8ToUtf16(platform::QueryDrive(Native(path)).mountPoint);
}

TDriveType DriveType(std::u16string_view path) {
  // The numbers are carried over unchanged, so TDriveType and the platform's drive kinds must keep
  // the same values.
  return static_cast<TDriveType>(platform::QueryDrive(Native(path)).kind);
}

bool IsRemovableDrive(std::u16string_view path) {
  // The drive is queried before the lock is taken, so a slow drive does not hold up other users of
  // the shared state.
  const platform::DriveFacts drive = platform::QueryDrive(Native(path));
  // A path without a known mount point is not cached, as all such paths would share one empty key.
  if (drive.mountPoint.empty()) return false;
  const std::lock_guard lock(StateMutex());
  // The first answer for a drive stands for the rest of the run.
  return RemovableDriveCache().try_emplace(drive.mountPoint, drive.removable).first->second;
}

bool RewindFile(int fd) { return platform::RewindFile(fd); }

// ---- Identifiers and languages ----

std::string NewUniqueId() {
  std::array<std::uint8_t, 16> bytes{};
  // Without random bytes the id is a time stamp, so callers must not rely on the form built below.
  if (!platform::FillRandomBytes(bytes.data(), bytes.size())) return IsoDateTimeNow();
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string id;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the usual groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 0x0F];
  }
  return id;
}

// Accepts a decimal number, a tag from the table, or a tag whose two-letter language is known; 0
// means that none of these matched.
platform::LangId LangIdFromISOCode(std::string_view tag) {
  if (tag.empty()) return 0;
  if (tag.front() >= '0' && tag.front() <= '9') {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(tag.data(), tag.data() + tag.size(), value);
    // The whole text must be a number that fits 16 bits: "1031" gives 0x0407, while "12a" and
    // "70000" give 0.
    if (error != std::errc() || end != tag.data() + tag.size() || value > 0xFFFF) return 0;
    return static_cast<platform::LangId>(value);
  }
  const std::size_t dash = tag.find('-');
  // A language without a region, such as "de", is not accepted.
  if (dash == std::string_view::npos || dash < 2) return 0;
  for (const TLanguageTag& entry : kLanguageTags) {
    // The comparison is exact and takes case into account. It comes first because a listed tag can
    // have a sublanguage other than the default.
    if (entry.tag == tag) return entry.id;
  }
  // The fallback table holds two-letter languages, so an unlisted tag with a longer first part
  // ends here.
  if (dash != 2) return 0;
  const std::uint16_t key = TwoLetterKey(tag);
  const auto* found =
      std::lower_bound(std::begin(kTwoLetterLanguages), std::end(kTwoLetterLanguages), key,
                       [](const TLanguageTag& entry, std::uint16_t wanted) {
                         return TwoLetterKey(entry.tag) < wanted;
                       });
  // The search gives the first entry not below the key, which may belong to another language or be
  // the end of the table.
  if (found == std::end(kTwoLetterLanguages) || TwoLetterKey(found->tag) != key) return 0;
  // An unlisted region gets the default sublanguage: "de-XX" gives 0x07 + 0x400 = 0x0407, the same
  // as "de-DE".
  return static_cast<platform::LangId>(found->id + kDefaultSublanguage);
}

std::string ISOCodeFromLangId(platform::LangId language) {
  for (const TLanguageTag& entry : kLanguageTags) {
    if (entry.id == language) return std::string(entry.tag);
  }
  // An unlisted identifier is written as a decimal number, which LangIdFromISOCode turns back into
  // the same value.
  return std::to_string(language);
}

// Returns the code page's class from 1 to 8, not its number, or 0 when no range holds the
// character. U+0105 lies in 0x0102 to 0x0107 and gives 1, for code page 1250; U+0108 falls in the
// gap after that range and gives 0.
int AnsiCodePageOfChar(char16_t character) {
  // Finds the first range that starts after the character, so the one before it is the sole range
  // that can contain it.
  const auto* range = std::upper_bound(
      std::begin(kCodePageRanges), std::end(kCodePageRanges), character,
      [](char16_t wanted, const TCodePageRange& entry) { return wanted < entry.first; });
  // The table starts at 0, so this does not happen with the present ranges; it keeps the step back
  // valid if the first range changes.
  if (range == std::begin(kCodePageRanges)) return 0;
  --range;
  return character <= range->last ? range->codePageClass : 0;
}

}  // namespace qm
