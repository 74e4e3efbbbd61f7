// The Clip Library as a tree in memory: its folders, their clip files and
// the time-of-day stamps that let a rescan tell cheaply whether anything
// changed. The panel and the clip-name popup read it; a rescan that only
// saw clip files come and go keeps the folder objects, so a panel holding
// a folder keeps it selected.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct TClipEntry {
  std::u16string name;      // file name with extension, no folder
  std::uint32_t stamp = 0;  // milliseconds since midnight of its modification time
  bool operator==(const TClipEntry&) const = default;
};

enum TClipSearchMode : std::uint8_t {
  kSearchAllClips = 1,
  kSearchFolders = 2,
  kSearchCurrentFolderClips = 3,
};

class TClipLibFolder;

struct TClipSearchHit {
  std::u16string path;  // a folder's path (with its "/") or a clip's full file name
  const TClipLibFolder* folder = nullptr;
};

class TClipLibFolder {
 public:
  explicit TClipLibFolder(TClipLibFolder* parent = nullptr) : parent_(parent) {}
  TClipLibFolder(const TClipLibFolder&) = delete;
  TClipLibFolder& operator=(const TClipLibFolder&) = delete;

  // Reads the folder and everything below it. Names starting with "." are
  // hidden; a symbolic link to a folder is not followed (a loop of links
  // cannot run away), and the depth is capped. A folder that cannot be
  // listed loads empty.
  void Load(const std::u16string& path);

  const std::u16string& Name() const { return name_; }
  // The full path with a trailing "/".
  const std::u16string& Path() const { return path_; }
  const TClipLibFolder* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<TClipLibFolder>>& Subfolders() const { return subfolders_; }
  // Sorted by name without case.
  const std::vector<TClipEntry>& Clips() const { return clips_; }

  // This folder or the first below it (searched from the last subfolder to
  // the first, depth first) whose path equals `path`, ignoring case; with
  // or without the trailing separator.
  const TClipLibFolder* FindByPath(std::u16string_view path) const;

  // Folders whose name begins with `text` (mode 2), or clips whose name
  // without extension does (modes 1 and 3; mode 3 only in the folder whose
  // path is `currentFolder`), over this folder and everything below it.
  void SearchClips(std::u16string_view text, TClipSearchMode mode,
                   std::vector<TClipSearchHit>& result,
                   std::u16string_view currentFolder = {}) const;

 private:
  friend class TClipLibrary;
  void LoadAt(const std::u16string& path, int depth);
  void TakeClipsFrom(TClipLibFolder& other);

  std::u16string name_;
  std::u16string path_;
  TClipLibFolder* parent_ = nullptr;
  std::vector<std::unique_ptr<TClipLibFolder>> subfolders_;
  std::vector<TClipEntry> clips_;
};

// Whether the folder lies under the library's top folder of that name (its
// ancestor directly below the root has the name, ignoring case); never the
// root itself.
bool InTopFolder(const TClipLibFolder& folder, std::u16string_view name);
bool ImagesFolder(const TClipLibFolder& folder);
bool SymbolsFolder(const TClipLibFolder& folder);

enum TClipRescanResult : std::uint8_t {
  kClipTreeSame = 0,
  kClipListsChanged = 1,  // the folder objects stayed
  kClipFoldersChanged = 2,
};

// How two trees differ: 2 when a folder's name or number of subfolders
// differs, 1 when only clip lists do, else 0.
TClipRescanResult CompareClipFolders(const TClipLibFolder& older, const TClipLibFolder& newer);

class TClipLibrary {
 public:
  // `folder`: the library folder; empty: the user's "Clip Library" folder.
  explicit TClipLibrary(std::u16string folder = {});

  // Reads the tree again and answers what changed. On 1 the old folder
  // objects take the new clip lists; on 2 (or the first time) the new tree
  // replaces the old one. Any change purges the thumbnails of changed files.
  TClipRescanResult Rescan();

  // Null before the first rescan.
  const TClipLibFolder* Root() const { return root_.get(); }
  const std::u16string& Folder() const { return folder_; }
  // The folder of the picture bullets ("Images/Bullets"), or null.
  const TClipLibFolder* BulletsFolder() const;

 private:
  std::u16string folder_;
  std::unique_ptr<TClipLibFolder> root_;
};

// The program's library, created empty on first use.
TClipLibrary& GetClipLibrary();

// Called after a rescan that changed something (the thumbnail cache
// installs it); empty: nothing to purge.
void SetClipLibraryPurgeHook(void (*purge)(const TClipLibrary&));

// The time-of-day part of a file's modification time, in milliseconds; 0
// when the file cannot be read.
std::uint32_t ClipFileStamp(const std::u16string& path);

}  // namespace qm
