// The recent-file and recent-folder lists that are kept in sections of the
// settings file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/Settings.h"

namespace qm {

// What trimming needs from elsewhere: the "Histories" length and the option
// that drops missing entries (the configuration manager's), and the test for
// paths on removable drives. A member left empty keeps its default: 10
// entries, missing entries kept, IsRemovableDrive of the file services.
struct TFileListServices {
  std::function<std::int32_t()> historyLength = {};
  std::function<bool()> removeMissingEntries = {};
  std::function<bool(const std::u16string& path)> isRemovableDrive = {};

  bool RemoveMissingEntries() const {
    return removeMissingEntries ? removeMissingEntries() : false;
  }
};
void SetFileListServices(TFileListServices services);

enum class TFileListKind { Files = 0, Folders = 1 };

// A list of paths, most recent first. A locked list is neither reordered nor
// trimmed. Paths compare exactly, as the file system does.
class TFileList {
 public:
  explicit TFileList(TFileListKind kind) : kind_(kind) {}

  // Replaces the entries with the section's keys "1", "2", ... of the current
  // settings store, up to the first that is missing or empty. Only a folder
  // list reads "Locked".
  void Load(std::string_view sectionName);
  // Writes the entries under "1", "2", ... and "Locked" only when locked.
  void Save(std::string_view sectionName, TSettingsStorage& store) const;
  // Puts the path at the top, dropping its earlier place, then trims to the
  // history length. A locked list does not change.
  void MoveToTop(std::u16string_view path);
  // Cuts the list to `maximum` entries (a negative maximum is the history
  // length), first dropping missing entries when that option is on. Returns
  // whether the number of entries changed; a locked list does not change.
  bool Trim(std::int32_t maximum);
  // Drops files that do not exist, or folders that neither exist nor lie on a
  // removable drive (which may just be unplugged).
  void RemoveMissing();

  TFileListKind Kind() const { return kind_; }
  bool Locked() const { return locked_; }
  void SetLocked(bool locked) { locked_ = locked; }
  const std::vector<std::u16string>& Entries() const { return entries_; }
  std::size_t Count() const { return entries_.size(); }
  void Add(std::u16string path) { entries_.push_back(std::move(path)); }
  void Delete(std::size_t index);
  void Clear() { entries_.clear(); }

 private:
  TFileListKind kind_;
  bool locked_ = false;
  std::vector<std::u16string> entries_;
};

}  // namespace qm
