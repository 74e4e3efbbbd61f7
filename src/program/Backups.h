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

struct TBackupSettings {
  bool enabled = false;            // "Backup Files" on
  bool folderPerDocument = false;  // a subfolder per document (with a limited count)
  bool removeOld = false;          // copies older than removeAfterDays go
  std::u16string folder;           // with or without a trailing "/"
  std::int32_t maxFilesIndex = 5;  // into 1, 2, 3, 4, 6, 10, 20, 30, 50, unlimited
  std::int32_t minDiffIndex = 2;   // into the minutes of kBackupIntervals
  std::int32_t removeAfterDays = 120;
  // Removes one copy; empty: RecycleFile (the trash).
  std::function<bool(const std::u16string& path)> recycle;
};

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

// Prunes the backup folder and copies (or moves) the source into it. The
// source is `sourcePath`, or the document's file. False only when the copy
// failed and the user chose Cancel at "Error creating backup file", or the
// copy's name cannot be made short enough to be created. With a document,
// its undo position at the last backup is recorded.
bool MakeBackupCopy(const TBackupSettings& settings, TDoc* document, std::u16string_view sourcePath,
                    std::uint32_t options);

}  // namespace qm
