// Backup copies of documents: before a file is overwritten, and on request,
// a copy goes into the backup folder under a name stamped with the source's
// modification time ("Report 24-05-17 1432.rtf"); older copies are pruned
// by count per document and, optionally, by age. Only names that carry a
// stamp are ever pruned: the folder is the user's, other files stay.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

class TDoc;
struct TLoadSaveOptions;

// The load-and-save option bits of the backups.
inline constexpr std::int32_t kBackupFilesOn = 0x10;
inline constexpr std::int32_t kBackupFolderPerDocument = 0x20;
inline constexpr std::int32_t kBackupRemoveOld = 0x4000;

// Removes one file; empty: RecycleFile (the trash).
using TRecycleFile = std::function<bool(const std::u16string& path)>;

struct TBackupSettings {
  bool enabled = false;            // "Backup Files" on
  bool folderPerDocument = false;  // a subfolder per document (with a limited count)
  bool removeOld = false;          // copies older than removeAfterDays go
  std::u16string folder;           // with or without a trailing "/"
  std::int32_t maxFilesIndex = 5;  // into 1, 2, 3, 4, 6, 10, 20, 30, 50, unlimited
  std::int32_t minDiffIndex = 2;   // into the minutes of kBackupIntervals
  std::int32_t removeAfterDays = 120;
  TRecycleFile recycle;
};

// The backup settings of the load-and-save options; without a folder set,
// "Backup" in the user data folder.
TBackupSettings BackupSettingsOf(const TLoadSaveOptions& options);

// The number of copies kept per document; 0 for unlimited.
std::int32_t BackupCopiesLimit(std::int32_t index);
// The minimum minutes between two copies of a document.
std::int32_t BackupIntervalMinutes(std::int32_t index);

enum TBackupOption : std::uint32_t {
  kBackupIgnoreInterval = 1,  // copy even when the newest copy is recent
  kBackupMoveSource = 2,      // the source is moved in (a temporary file)
  kBackupEvenWhenOff = 4,
  kBackupPruneOnly = 8,     // no copy; the folder is not created
  kBackupNamedSource = 16,  // named after the source path, not the document
};

// "<name> yy-mm-dd hhmm<ext>" of the base name, stamped with the source
// file's modification time (local time).
std::u16string BackupFileName(std::u16string_view baseName, std::u16string_view sourcePath);
// The name without its stamp, and the stamp (14 characters, leading blank);
// nothing when the name carries no valid stamp.
std::optional<std::pair<std::u16string, std::u16string>> SplitBackupStamp(
    std::u16string_view fileName);

// One stamped file of the backup folder.
struct TBackupFile {
  std::u16string path;
  std::u16string document;  // the file name without its stamp
  std::u16string stamp;     // orders one document's copies by time
};
// The stamped files of the folder's tree (hidden entries left out), each
// document's copies together, oldest first; documents in name order,
// letter case ignored. Files without a stamp are not listed: they are the
// user's and stay where they are.
std::vector<TBackupFile> SortBackupFiles(std::u16string_view folder);
// The documents that have copies in the folder, each named once.
std::vector<std::u16string> BackupDocumentNames(std::u16string_view folder);

// Removes the oldest copies of each document beyond `keep` (0 removes them
// all), then the subfolders left empty. Nothing but stamped copies goes.
void RemoveExcessBackups(std::u16string_view folder, std::int32_t keep,
                         const TRecycleFile& recycle = {});
// Removes every copy of the documents named, then the subfolders left empty.
void DeleteDocumentBackups(std::u16string_view folder, const std::vector<std::u16string>& documents,
                           const TRecycleFile& recycle = {});

// Removes the subfolders of the folder that hold nothing, deepest first.
void RemoveEmptyBackupSubfolders(std::u16string_view folder);

// Prunes the backup folder and copies (or moves) the source into it. The
// source is `sourcePath`, or the document's file. False only when the copy
// failed and the user chose Cancel at "Error creating backup file", or the
// copy's name cannot be made short enough to be created. With a document,
// its undo position at the last backup is recorded.
bool MakeBackupCopy(const TBackupSettings& settings, TDoc* document, std::u16string_view sourcePath,
                    std::uint32_t options);

}  // namespace qm
