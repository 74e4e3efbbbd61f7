// Recent-file and recent-folder lists: loading, saving, moving to the top and
// trimming.
#include "core/FileList.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/Errors.h"
#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"

namespace qm {
namespace {

constexpr std::int32_t kDefaultHistoryLength = 10;

TFileListServices& Services() { return ProgramState().Part<TFileListServices>(); }

// Anything but a folder at the path or, for a link, where it points.
bool FileExists(const std::u16string& path) {
  struct stat info {};
  return ::stat(Utf16ToUtf8(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

void SetFileListServices(TFileListServices services) { Services() = std::move(services); }

void TFileList::Load(std::string_view sectionName) {
  TSettingsStorage& store = CurrentSettings();
  store.OpenSection(sectionName);
  entries_.clear();
  // Keys count from 1 and the first gap ends the list: with "1", "2" and "4" stored, two entries
  // load.
  for (std::int32_t i = 1;; ++i) {
    std::u16string path = store.ReadPath(std::to_string(i));
    if (path.empty()) break;
    entries_.push_back(std::move(path));
  }
  // A file list comes out of loading unlocked, whatever the section holds.
  locked_ = kind_ == TFileListKind::Folders && store.ReadBool("Locked", false);
}

void TFileList::Save(std::string_view sectionName, TSettingsStorage& store) const {
  store.OpenSection(sectionName);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    store.WritePath(std::to_string(i + 1), entries_[i]);
  }
  store.WriteIntegerNonZero("Locked", locked_ ? 1 : 0);
}

void TFileList::MoveToTop(std::u16string_view path) {
  if (locked_) return;
  const auto found = std::find(entries_.begin(), entries_.end(), path);
  // Erasing first keeps the path from standing twice: moving C up in A, B, C gives C, A, B.
  if (found != entries_.end()) entries_.erase(found);
  entries_.insert(entries_.begin(), std::u16string(path));
  Trim(-1);
}

bool TFileList::Trim(std::int32_t maximum) {
  if (locked_) return false;
  // Taken before missing entries go, so their removal counts as a change as well.
  const std::size_t before = entries_.size();
  const TFileListServices& services = Services();
  // Comes before the cut so that missing entries take up no places: of 12 entries with 3 missing,
  // a maximum of 10 leaves 9.
  if (services.RemoveMissingEntries()) RemoveMissing();
  if (maximum < 0) {
    maximum = services.historyLength ? services.historyLength() : kDefaultHistoryLength;
  }
  // A negative length from the service is raised to 0, as it would turn into a huge size when
  // cast. The smaller of the two sizes is used because resize would otherwise fill a short list
  // with empty paths.
  entries_.resize(std::min(entries_.size(), static_cast<std::size_t>(std::max(maximum, 0))));
  return entries_.size() != before;
}

void TFileList::RemoveMissing() {
  const TFileListServices& services = Services();
  const auto missing = [&](const std::u16string& path) {
    // Files get no allowance for removable drives, so those on an unplugged drive are dropped.
    if (kind_ == TFileListKind::Files) return !FileExists(path);
    const bool removable =
        services.isRemovableDrive ? services.isRemovableDrive(path) : IsRemovableDrive(path);
    return !removable && !FolderExists(path);
  };
  // The remaining entries keep their order, most recent first.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), missing), entries_.end());
}

void TFileList::Delete(std::size_t index) {
  // Throws EInternalError before anything is erased, so a bad index leaves the list as it was.
  Check(index < entries_.size(), "file list index out of range");
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace qm
