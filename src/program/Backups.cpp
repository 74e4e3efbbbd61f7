// Backup copies: naming, pruning and copying into the backup folder.
#include "program/Backups.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/text/AsciiText.h"
#include "core/ShellHelpers.h"
#include "core/settings/ConfigMan.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "platform/base/Limits.h"
#include "resources/UiTexts.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// Copies kept per document, by setting index; the closing 0 means no limit and is tested as such
// in PruneGroups and TargetPath.
constexpr std::array<std::int32_t, 10> kCopyLimits{1, 2, 3, 4, 6, 10, 20, 30, 50, 0};
constexpr std::array<std::int32_t, 17> kIntervalMinutes{1,   2,   5,   10,  15,  20,  30,  45,  60,
                                                        120, 180, 240, 300, 360, 540, 720, 1440};
// The length of " YY-MM-DD HHMM" with its leading space: 1 + 8 + 1 + 4. BackupFileName,
// IsValidStamp and SplitBackupStamp must agree on this form.
constexpr std::size_t kStampLength = 14;

fs::path PathOf(std::u16string_view path) { return fs::path(Utf16ToUtf8(path)); }
std::u16string Text(const fs::path& path) { return Utf8ToUtf16(path.string()); }

// Modification time in seconds since the epoch; nothing when the file is gone.
std::optional<std::time_t> ModifiedAt(const fs::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return std::nullopt;
  return facts.st_mtime;
}

// The extension with its dot, of the name part; empty when none.
std::size_t ExtensionStart(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  // A dot in first place belongs to the name: ".profile" has no extension and gives 8, its full
  // length, while "a.tar.gz" gives 5.
  return dot == std::u16string_view::npos || dot == 0 ? name.size() : dot;
}

bool IsDigits(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool IsValidStamp(std::u16string_view stamp) {
  // The length is tested first, which keeps the fixed positions after it within the text.
  return stamp.size() == kStampLength && stamp[0] == u' ' && IsDigits(stamp.substr(1, 2)) &&
         stamp[3] == u'-' && IsDigits(stamp.substr(4, 2)) && stamp[6] == u'-' &&
         IsDigits(stamp.substr(7, 2)) && stamp[9] == u' ' && IsDigits(stamp.substr(10, 4));
}

bool SameTextNoCase(std::u16string_view a, std::u16string_view b) {
  // With equal lengths, a matching prefix is a match of the whole.
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

std::u16string LowerAscii(std::u16string text) {
  for (char16_t& c : text) c = AsciiLower(c);
  return text;
}

bool Hidden(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
}

bool Recycle(const TRecycleFile& recycle, const std::u16string& path) {
  // An empty callback falls back to RecycleFile.
  return recycle ? recycle(path) : RecycleFile(path);
}

// The stamped files of the tree, hidden files and folders left out.
std::vector<TBackupFile> ListStampedFiles(const fs::path& folder) {
  std::vector<TBackupFile> files;
  std::error_code error;
  // An error in opening the folder or moving on ends the walk with the files found so far; a
  // missing folder gives an empty list.
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (Hidden(it->path())) {
      // Skipping the entry alone would still let the iterator go down into the hidden folder.
      if (it->is_directory(error)) it.disable_recursion_pending();
      continue;
    }
    // The file test follows symbolic links, so links need a test of their own.
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    auto split = SplitBackupStamp(Text(it->path().filename()));
    // Files without a stamp never enter the list, and so pruning leaves other files in the folder
    // alone.
    if (!split) continue;
    files.push_back({Text(it->path()), std::move(split->first), std::move(split->second)});
  }
  return files;
}

// Puts the copies of one document side by side, as GroupEnd needs, oldest first. Stamps run from
// year to minute with fixed widths, so text order is time order: " 24-01-31 0900" comes before "
// 24-02-01 0800".
void SortByDocumentAndTime(std::vector<TBackupFile>& files) {
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    const std::u16string la = LowerAscii(a.document), lb = LowerAscii(b.document);
    return la != lb ? la < lb : a.stamp < b.stamp;
  });
}

// The end of the group of copies of one document that begins at `first`.
std::size_t GroupEnd(const std::vector<TBackupFile>& files, std::size_t first) {
  // Relies on the sorted order and returns the index after the group's last copy, so the newest
  // copy is at the result minus one.
  std::size_t last = first;
  while (last < files.size() && SameTextNoCase(files[last].document, files[first].document)) ++last;
  return last;
}

// Deepest first, so that a folder emptied by its child's removal goes too;
// the folder itself stays.
void RemoveEmptySubfolderTree(const fs::path& folder) {
  std::error_code error;
  // The folders are collected first, so that nothing is removed under the running iterator.
  // Parents are listed before their children, hence the reversed pass below.
  std::vector<fs::path> folders;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) folders.push_back(it->path());
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    if (fs::is_empty(*it, error)) fs::remove(*it, error);
  }
}

// One backup job, used for a single Run. Run settles the source and the base name, pruning may
// still withdraw the copy, and only then are TargetPath and CopyIn used. The settings are held by
// reference and must outlive the job; the document may be null.
class TBackupRun {
 public:
  TBackupRun(const TBackupSettings& settings, TDoc* document, std::u16string_view source,
             std::uint32_t options)
      : settings_(settings), document_(document), source_(source), options_(options) {}

  bool Run();

 private:
  bool Remove(const std::u16string& path) { return Recycle(settings_.recycle, path); }
  void RemoveOldCopies(std::vector<TBackupFile>& entries);
  void PruneGroups(std::vector<TBackupFile>& entries);
  std::optional<fs::path> TargetPath() const;
  bool CopyIn(const fs::path& target);

  const TBackupSettings& settings_;
  TDoc* document_;
  std::u16string source_;
  std::uint32_t options_;
  fs::path folder_;
  std::u16string baseName_;
  // Set by Run when there is a source to copy, and cleared by PruneGroups when the newest copy is
  // too recent.
  bool copyWanted_ = false;
};

void TBackupRun::RemoveOldCopies(std::vector<TBackupFile>& entries) {
  if (!settings_.removeOld) return;
  // Age goes by the file's modification time, not its stamp: 120 days make a limit 10,368,000
  // seconds back.
  const std::time_t limit =
      std::time(nullptr) - static_cast<std::time_t>(settings_.removeAfterDays) * 86400;
  // An entry leaves the list only once its file is really recycled, so PruneGroups still counts
  // those that could not be removed or whose time is unknown.
  std::erase_if(entries, [&](const TBackupFile& entry) {
    const auto modified = ModifiedAt(PathOf(entry.path));
    return modified && *modified < limit && Remove(entry.path);
  });
}

// Does two things in one pass over the groups: decides whether the document's newest copy is old
// enough for another, and recycles the oldest copies above the limit.
void TBackupRun::PruneGroups(std::vector<TBackupFile>& entries) {
  SortByDocumentAndTime(entries);
  const std::int32_t limit = BackupCopiesLimit(settings_.maxFilesIndex);
  const std::time_t interval =
      static_cast<std::time_t>(BackupIntervalMinutes(settings_.minDiffIndex)) * 60;
  for (std::size_t first = 0; first < entries.size();) {
    const std::size_t last = GroupEnd(entries, first);
    // In a run that only prunes, copyWanted_ is false, so no group counts as the document's own
    // and the unset base name does not matter.
    const bool ownGroup = copyWanted_ && SameTextNoCase(entries[first].document, baseName_);
    if (ownGroup && !(options_ & kBackupIgnoreInterval)) {
      const auto newest = ModifiedAt(PathOf(entries[last - 1].path));
      const auto sourceTime = ModifiedAt(PathOf(source_));
      // Copies carry their source's time, so this measures the time between two saved versions.
      // With 20 minutes and a newest copy from 10:00, a source saved at 10:15 is not copied, but
      // one saved at 10:20 is. If either time cannot be read, the copy stays wanted.
      if (newest && sourceTime && *sourceTime < *newest + interval) copyWanted_ = false;
      // Without a limit no group is pruned, so the remaining ones need no visit.
      if (limit == 0) return;
    }
    if (limit > 0) {
      // Room for the new copy only when one is really made: pruning without
      // a replacement would lose a version for nothing.
      const std::size_t keep =
          static_cast<std::size_t>(ownGroup && copyWanted_ ? limit - 1 : limit);
      // Removes from the oldest on. With a limit of 3, five copies and a new one coming, keep is
      // 2: the first three go and two stay.
      for (std::size_t i = first; last - i > keep && i < last; ++i) Remove(entries[i].path);
    }
    first = last;
  }
}

// The copy's path, its base name shortened ("Name..." with the extension)
// while the file name is longer than the file system allows. Nothing when
// even the shortest name does not fit.
std::optional<fs::path> TBackupRun::TargetPath() const {
  fs::path folder = folder_;
  // A folder per document is used only with a limit on copies; it bears the full base name, even
  // when the file name below gets shortened.
  const bool perDocument =
      settings_.folderPerDocument && BackupCopiesLimit(settings_.maxFilesIndex) > 0;
  if (perDocument) folder /= PathOf(baseName_);
  std::u16string base = baseName_;
  while (true) {
    const std::u16string name = BackupFileName(base, source_);
    const fs::path target = folder / PathOf(name);
    // The limits count bytes, so the name is measured as UTF-8: one letter may take several.
    if (Utf16ToUtf8(name).size() <= limits::kMaxFileNameBytes &&
        target.native().size() < limits::kMaxPathBytes) {
      return target;
    }
    const std::size_t extension = ExtensionStart(base);
    std::u16string stem = base.substr(0, extension);
    // Takes off the mark of the round before, so that marks do not pile up: "Report.txt" becomes
    // "Repor....txt", then "Repo....txt". The stem loses a character each round, which ends the
    // loop.
    if (stem.ends_with(u"...")) stem.resize(stem.size() - 3);
    while (!stem.empty() && stem.back() == u'.') stem.pop_back();
    // The folder alone leaves no room for a name: the copy fails.
    if (stem.size() <= 1) return std::nullopt;
    stem.pop_back();
    base = stem + u"..." + base.substr(extension);
  }
}

bool TBackupRun::CopyIn(const fs::path& target) {
  std::error_code error;
  // An error here is not reported by itself: the loop clears it, and the copy into the missing
  // folder then fails and is reported.
  fs::create_directories(target.parent_path(), error);
  if (document_) document_->BackupUndoIndex = document_->UndoIndex;
  const fs::path source = PathOf(source_);
  // Repeats the whole attempt as long as the user chooses to retry.
  while (true) {
    error.clear();
    if (options_ & kBackupMoveSource) {
      fs::rename(source, target, error);
      if (error) {
        error.clear();
        // A rename cannot cross file systems, so the move falls back to copying. The source is
        // removed only after the copy succeeded, and a failed removal is reported like a failed
        // copy.
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
        if (!error) fs::remove(source, error);
      }
    } else {
      fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
      // The copy keeps the source's time: the interval test compares them.
      if (!error) fs::last_write_time(target, fs::last_write_time(source, error), error);
    }
    if (!error) return true;
    const std::string text = FormatUiText(kTxtErrorCreatingBackupFileMake, target.string());
    if (UserInterface().MessageBox(text, TMsgKind::kError, kBtnRetry | kBtnCancel) !=
        kResultRetry) {
      return false;
    }
  }
}

// Returns true also when no copy was due, because backups are off, no folder is set, there is no
// source or the interval has not passed; false means that a wanted copy could not be made.
bool TBackupRun::Run() {
  if (!settings_.enabled && !(options_ & (kBackupEvenWhenOff | kBackupPruneOnly))) return true;
  if (settings_.folder.empty()) return true;
  folder_ = PathOf(settings_.folder);
  std::error_code error;
  // A run that only prunes skips all this, leaves copyWanted_ false and so ends after the
  // cleaning.
  if (!(options_ & kBackupPruneOnly)) {
    fs::create_directories(folder_, error);
    copyWanted_ = true;
    if (source_.empty() && document_) source_ = document_->FileName;
    if (source_.empty()) copyWanted_ = false;
    if (options_ & kBackupNamedSource || !document_) {
      baseName_ = FileNamePart(source_);
    } else {
      // The document's own name is used even when the source is another path, so the copy joins
      // the document's group.
      baseName_ = FileNamePart(document_->FileName);
      if (document_->Format == kFormatODT || document_->Format == kFormatWRI)
        baseName_ = baseName_.substr(0, ExtensionStart(baseName_)) + u".rtf";
    }
  }
  std::vector<TBackupFile> entries = ListStampedFiles(folder_);
  // Outdated copies go first, so that the limit counts only what remains. The emptied folders
  // follow; if the document's own is among them, CopyIn creates it again.
  RemoveOldCopies(entries);
  PruneGroups(entries);
  RemoveEmptySubfolderTree(folder_);
  if (!copyWanted_) return true;
  const auto target = TargetPath();
  if (!target) {
    UserInterface().MessageBox(FormatUiText(kTxtErrorCreatingBackupFileMake,
                                            Utf16ToUtf8(BackupFileName(baseName_, source_))),
                               TMsgKind::kError, kBtnOK);
    return false;
  }
  return CopyIn(*target);
}

}  // namespace

TBackupSettings BackupSettingsOf(const TLoadSaveOptions& options) {
  TBackupSettings settings;
  settings.enabled = (options.flags & kBackupFilesOn) != 0;
  settings.folderPerDocument = (options.flags & kBackupFolderPerDocument) != 0;
  settings.removeOld = (options.flags & kBackupRemoveOld) != 0;
  settings.folder = options.backupFolder.empty() ? GetProgramFolder(kUserDataFolder) + u"Backup/"
                                                 : options.backupFolder;
  // Both indexes are taken over unchecked; BackupCopiesLimit and BackupIntervalMinutes clamp them
  // on use.
  settings.maxFilesIndex = options.backupMaxFiles;
  settings.minDiffIndex = options.backupMinDifference;
  // Zero or a negative number of days would make every copy outdated at once, so it becomes 120.
  settings.removeAfterDays =
      options.backupRemoveAfterDays > 0 ? options.backupRemoveAfterDays : 120;
  return settings;
}

std::int32_t BackupCopiesLimit(std::int32_t index) {
  // Indexes outside the table take its nearest end: -3 gives 1 copy, 25 gives 0, which means no
  // limit.
  return kCopyLimits[static_cast<std::size_t>(std::clamp(index, 0, 9))];
}

std::int32_t BackupIntervalMinutes(std::int32_t index) {
  // Clamped likewise: 99 gives 1440 minutes, a full day.
  return kIntervalMinutes[static_cast<std::size_t>(std::clamp(index, 0, 16))];
}

// Puts the source's modification time, in local time, before the extension: "Letter.rtf" saved on
// 5 March 2024 at 14:07 gives "Letter 24-03-05 1407.rtf". A source that cannot be read gets the
// current time. Versions saved within one minute share a name, and CopyIn overwrites the earlier
// one.
std::u16string BackupFileName(std::u16string_view baseName, std::u16string_view sourcePath) {
  const std::time_t modified = ModifiedAt(PathOf(sourcePath)).value_or(std::time(nullptr));
  std::tm local{};
  localtime_r(&modified, &local);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, " %.2d-%.2d-%.2d %.2d%.2d", local.tm_year % 100,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  const std::size_t extension = ExtensionStart(baseName);
  return std::u16string(baseName.substr(0, extension)) + Utf8ToUtf16(stamp) +
         std::u16string(baseName.substr(extension));
}

// The reverse of BackupFileName: "Letter 24-03-05 1407.rtf" gives "Letter.rtf" and " 24-03-05
// 1407", the stamp keeping its leading space. Nothing for a name without a valid stamp right
// before the extension.
std::optional<std::pair<std::u16string, std::u16string>> SplitBackupStamp(
    std::u16string_view fileName) {
  const std::size_t extension = ExtensionStart(fileName);
  // Must come before the subtraction below, which would wrap around for a short name.
  if (extension <= kStampLength + 1) return std::nullopt;
  const std::u16string_view stamp = fileName.substr(extension - kStampLength, kStampLength);
  if (!IsValidStamp(stamp)) return std::nullopt;
  return std::pair{std::u16string(fileName.substr(0, extension - kStampLength)) +
                       std::u16string(fileName.substr(extension)),
                   std::u16string(stamp)};
}

std::vector<TBackupFile> SortBackupFiles(std::u16string_view folder) {
  std::vector<TBackupFile> files = ListStampedFiles(PathOf(folder));
  SortByDocumentAndTime(files);
  return files;
}

// Names that differ only in letter case count as one document, listed as its oldest copy spells
// it.
std::vector<std::u16string> BackupDocumentNames(std::u16string_view folder) {
  const std::vector<TBackupFile> files = SortBackupFiles(folder);
  std::vector<std::u16string> names;
  for (std::size_t first = 0; first < files.size(); first = GroupEnd(files, first))
    names.push_back(files[first].document);
  return names;
}

void RemoveExcessBackups(std::u16string_view folder, std::int32_t keep,
                         const TRecycleFile& recycle) {
  const std::vector<TBackupFile> files = SortBackupFiles(folder);
  // A negative number counts as 0, which recycles every copy.
  const auto kept = static_cast<std::size_t>(std::max(keep, 0));
  for (std::size_t first = 0; first < files.size();) {
    const std::size_t last = GroupEnd(files, first);
    // With five copies and two to keep, the oldest three go. The difference reaches 0 at the
    // group's end, so the index cannot run past it.
    for (std::size_t i = first; last - i > kept; ++i) Recycle(recycle, files[i].path);
    first = last;
  }
  RemoveEmptySubfolderTree(PathOf(folder));
}

// The names are compared whole and without regard to case, in the unstamped form that
// BackupDocumentNames returns; copies of other documents stay.
void DeleteDocumentBackups(std::u16string_view folder, const std::vector<std::u16string>& documents,
                           const TRecycleFile& recycle) {
  for (const TBackupFile& file : SortBackupFiles(folder)) {
    const bool chosen = std::any_of(documents.begin(), documents.end(), [&](const auto& name) {
      return SameTextNoCase(name, file.document);
    });
    if (chosen) Recycle(recycle, file.path);
  }
  RemoveEmptySubfolderTree(PathOf(folder));
}

void RemoveEmptyBackupSubfolders(std::u16string_view folder) {
  RemoveEmptySubfolderTree(PathOf(folder));
}

bool MakeBackupCopy(const TBackupSettings& settings, TDoc* document, std::u16string_view sourcePath,
                    std::uint32_t options) {
  // The job lives only for this expression, so its reference to the settings stays valid
  // throughout.
  return TBackupRun(settings, document, sourcePath, options).Run();
}

}  // namespace qm
