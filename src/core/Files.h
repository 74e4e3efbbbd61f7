// Process-wide file, path and text services: the current-folder stack, file
// comparison, path shortening for display, file sizes and dates, temporary
// files and folders with their clean-up, drive classification, unique ids,
// language tags and the code-page class of a character.
//
// Paths are POSIX paths in UTF-16; folders returned here end with "/".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/OptionalService.h"
#include "platform/base/Locale.h"

namespace qm {

// The separator of the paths the program builds.
inline constexpr char16_t kPathSeparator = u'/';

// ---- Folders and comparison ----

// The process's current folder with a trailing "/"; empty when it has gone.
std::u16string GetCurrentFolder();
// Saves the current folder on a stack; PopCurrentFolder makes the last saved
// folder current again (nothing when the stack is empty).
void PushCurrentFolder();
void PopCurrentFolder();

// Both files are compared over the length of `a`; false when either cannot be
// read or `b` is shorter.
bool FileBytesEqual(std::u16string_view a, std::u16string_view b);
// Equal sizes and equal bytes.
bool SameFileContents(std::u16string_view a, std::u16string_view b);

// The path made absolute against `currentFolder` and cleaned: repeated "/"
// collapsed, "." and ".." resolved by name (a trailing "/" is kept). Symbolic
// links are not resolved. An empty path stays empty.
std::u16string CanonicalPathIn(std::u16string_view path, std::u16string_view currentFolder);
// The same against the process's current folder; the path unchanged when that
// is unknown.
std::u16string ShellCanonicalPath(std::u16string_view path);

// Measures a text on the canvas it is to be shown on.
using TTextWidthFunc = std::function<int(std::u16string_view text)>;

// Where the general option that always shows whole paths is read from; unset,
// only the `wholePath` argument decides.
void SetWholePathsOptionSource(TOptionalService<bool()> source);

// The path, or only its file name, shortened with "..." until it fits `width`.
std::u16string ShortenPath(std::u16string_view path, const TTextWidthFunc& textWidth, int width,
                           bool wholePath);

// ---- Sizes and dates ----

// The size in bytes; 0 when the path names no readable regular file.
std::int64_t FileSizeByName(std::u16string_view path);
// "65 534 bytes", "64 KB", "1 MB", "19.07 MB" (the locale's decimal separator).
std::u16string FileSizeText(std::int64_t size);
std::u16string FileSizeTextByName(std::u16string_view path);
// The text of the folder tree's size on disk (each file rounded up to whole
// allocation units).
std::u16string FolderSizeText(std::u16string_view folder);

// Local creation or last-write time as a date-time value (days since
// 30 December 1899), truncated to even seconds as DOS times are; the current
// time when the file is not found. Where the file system keeps no birth time,
// the creation time is the last-write time.
double GetFileCreated(std::u16string_view path);
double GetFileModified(std::u16string_view path);
// The local date and time now, to the millisecond.
double CurrentDateTime();
// A civil date and time as a date-time value; 0 when it names no date (the
// time of day is clamped to its ranges).
double DateTimeValue(int year, int month, int day, int hour, int minute, int second);
// Whole seconds counted from 1 January 0001 (that day's midnight is 86400).
double DateTimeToSeconds(double dateTime);

// ---- Texts ----

// Drops " * / : < > ? \ and |; control characters stay.
std::u16string RemoveInvalidFileNameChars(std::u16string_view text);
// Doubles every "&"; "-" alone becomes "- " so that a menu does not take it
// for a separator line.
std::u16string EscapeAmpersands(std::u16string_view text);
// Creates or replaces the file with the bytes; false when it cannot. The file
// is replaced whole or not at all: a failed save leaves the old file as it was.
bool SaveStringToFile(std::u16string_view path, std::string_view bytes);

// ---- Temporary files ----

// The private temporary folder, created with mode 0700 on first use: "Temp/"
// in the program folder when running portable, else "Quilmere/Temp/" in the
// XDG cache folder; the documents folder when it cannot be made, and a new
// private folder in the system's temporary folder when there is none. Empty
// only when all of these fail; the temporary items below then fail too.
std::u16string GetTempFolder();
// Replaces the temporary folder (tests); empty computes it again on next use.
void SetTempFolder(std::u16string_view folder);

// A new empty file "<prefix>XXXXXX<extension>" in the temporary folder, made
// atomically (no other process can claim the name between test and use); its
// path, empty when none can be made.
std::u16string UniqueTempName(std::u16string_view prefix, std::u16string_view extension);
// UniqueTempName with the prefix "~Qlm" (cleaned up at exit), or "Qlm".
std::u16string TempName(std::u16string_view extension, bool withTilde = true);

enum TTempFileKind : int { kTempPlain = 0, kTempAutoSave = 1, kTempRtf = 2, kTempBitmap = 3 };
std::u16string TempFileName(int kind);

// A new empty folder "~QlmXXXXXX/" in the temporary folder; empty when none
// can be made.
std::u16string MakeTempFolder();
// A file of that single name in the temporary folder can be opened for
// reading or created (the test file is removed again).
bool IsValidTempFileName(std::u16string_view name);
// At the very end of the process, unless another instance runs: removes every
// entry of the temporary folder whose name begins with "~Qlm" (folders with
// their content; symbolic links as links, never their targets), except the
// safe copies (".qad") no document took, then the downloaded setup program.
void DeleteLeftoverTempFiles(const TOptionalService<bool()>& otherInstanceRuns);

// ---- Drives ----

// Drive kinds as the system numbers them.
enum class TDriveType : int {
  kUnknown = 0,
  kNoRootDir = 1,
  kRemovable = 2,
  kFixed = 3,
  kRemote = 4,
  kCdRom = 5,
  kRamDisk = 6,
};

// The mount point of the file system the path lies on ("/" or a path without
// a trailing "/"); empty for a relative path.
std::u16string DrivePart(std::u16string_view path);
TDriveType DriveType(std::u16string_view path);
// Removable media, or a fixed disk on USB or IEEE 1394; remembered per drive.
bool IsRemovableDrive(std::u16string_view path);

bool RewindFile(int fd);

// ---- Identifiers and languages ----

// A new random GUID without braces: upper-case hex digits with hyphens.
std::string NewUniqueId();

// 0 for an empty tag; a tag beginning with a digit is a decimal number; a tag
// without "-" or with one as its first or second character gives 0; else the
// tag's identifier from the tag list, else the default sublanguage of a
// two-letter language part, else 0.
platform::LangId LangIdFromISOCode(std::string_view tag);
// The identifier's tag from the list, else its decimal number.
std::string ISOCodeFromLangId(platform::LangId language);

// 0 to 8: the Windows code page 1249 + class whose characters include the
// character; 0 for none.
int AnsiCodePageOfChar(char16_t character);

}  // namespace qm
