// The Clip Library tree: loading, comparing after a rescan, searching.
#include "ui/commands/ClipLibraryTree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "core/ShellHelpers.h"
#include "core/text/CharClasses.h"
#include "core/text/Unicode.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Keeps the clip folders as a tree in memory and tells, on a rescan, how the disk differs from it.
// Rescan loads a complete second tree and compares it with the kept one; then it moves the new
// clip lists into the old nodes, replaces the whole tree, or drops the new one. Comparing and
// moving pair subfolders by index, so both depend on loading having sorted each level with the
// order defined here. Entries are compared by name and time stamp, so an edited file shows up as
// well as an added one.
bool ClipNameLess(std::u16string_view a, std::u16string_view b) {
  const std::u16string upperA = UpperCaseText(a);
  const std::u16string upperB = UpperCaseText(b);
  return upperA != upperB ? upperA < upperB : a < b;
}

bool ClipSameNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && UpperCaseText(a) == UpperCaseText(b);
}

// An empty prefix fits any text, so a search for nothing returns all candidates of its mode.
bool ClipPrefixNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         UpperCaseText(text.substr(0, prefix.size())) == UpperCaseText(prefix);
}

// "/clips//" becomes "/clips", but a lone "/" is kept, as stripping it would leave no path.
std::u16string WithoutClipSeparator(std::u16string_view path) {
  while (path.size() > 1 && path.back() == u'/') path.remove_suffix(1);
  return std::u16string(path);
}

std::uint32_t TimeOfDayMs(const struct stat& facts) {
  std::tm local{};
  const std::time_t seconds = facts.st_mtim.tv_sec;
  if (!::localtime_r(&seconds, &local)) return 0;
  // Local time without the date: 13:05:07.250 gives 47107 seconds and so 47107250. A leap second
  // is counted as 59, which keeps the result below 86400000 and well inside 32 bits.
  const std::uint32_t ofDay = static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 +
                                                         std::min(local.tm_sec, 59));
  return ofDay * 1000 + static_cast<std::uint32_t>(facts.st_mtim.tv_nsec / 1'000'000);
}

// Returns the pointer by reference, so one accessor serves both for setting the hook and for
// reading it.
void (*&ClipPurgeHook())(const TClipLibrary&) {
  static void (*purge)(const TClipLibrary&) = nullptr;
  return purge;
}

}  // namespace

// stat follows links, so a link to a file gets its target's stamp, just as LoadAt records it. A
// file changed exactly at midnight also gives 0.
std::uint32_t ClipFileStamp(const std::u16string& path) {
  struct stat facts {};
  if (::stat(Utf16ToUtf8(path).c_str(), &facts) != 0) return 0;
  return TimeOfDayMs(facts);
}

void TClipLibFolder::Load(const std::u16string& path) {
  // Subfolders are read through LoadAt and have a parent, so the request for "Images" is made for
  // the root alone.
  if (!parent_) ForceFolders(WithoutClipSeparator(path) + u"/Images");
  LoadAt(path, 0);
}

void TClipLibFolder::LoadAt(const std::u16string& path, int depth) {
  // Lists, name and path are set before the folder is opened; if that fails, the node is empty but
  // can still be found by its path.
  subfolders_.clear();
  clips_.clear();
  path_ = WithoutClipSeparator(path);
  const std::size_t slash = path_.rfind(u'/');
  name_ = slash == std::u16string::npos ? path_ : path_.substr(slash + 1);
  // Gives the path exactly one trailing slash, the form FindByPath and SearchClips compare with.
  // "/clips/Images" yields the name "Images" and the path "/clips/Images/".
  if (path_.empty() || path_.back() != u'/') path_ += u'/';

  const std::string native = Utf16ToUtf8(path_);
  DIR* listing = ::opendir(native.c_str());
  if (!listing) return;
  std::vector<std::unique_ptr<TClipLibFolder>> folders;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;  // hidden, "." and ".."
    struct stat facts {};
    // lstat: a link to a folder stays a link and is not descended into.
    if (::lstat((native + std::string(name)).c_str(), &facts) != 0) continue;
    const std::u16string wide = Utf8ToUtf16(name);
    if (S_ISDIR(facts.st_mode)) {
      // Folders at the depth limit are left out without notice, which bounds the recursion.
      if (depth + 1 >= limits::kMaxRemoveDepth) continue;
      auto folder = std::make_unique<TClipLibFolder>(this);
      folder->LoadAt(path_ + wide, depth + 1);
      folders.push_back(std::move(folder));
    } else if (S_ISLNK(facts.st_mode)) {
      // A link counts as a clip only if it leads to a regular file; broken links and links to
      // folders are passed over.
      struct stat target {};
      if (::stat((native + std::string(name)).c_str(), &target) != 0 || !S_ISREG(target.st_mode))
        continue;
      clips_.push_back({wide, TimeOfDayMs(target)});
    } else if (S_ISREG(facts.st_mode)) {
      clips_.push_back({wide, TimeOfDayMs(facts)});
    }
  }
  ::closedir(listing);
  // readdir promises no order, so unsorted lists could make two loads of an unchanged folder look
  // different.
  std::sort(folders.begin(), folders.end(),
            [](const auto& a, const auto& b) { return ClipNameLess(a->name_, b->name_); });
  subfolders_ = std::move(folders);
  std::sort(clips_.begin(), clips_.end(),
            [](const TClipEntry& a, const TClipEntry& b) { return ClipNameLess(a.name, b.name); });
}

const TClipLibFolder* TClipLibFolder::FindByPath(std::u16string_view path) const {
  const std::u16string wanted = WithoutClipSeparator(path) + u"/";
  if (ClipSameNoCase(path_, wanted)) return this;
  for (auto sub = subfolders_.rbegin(); sub != subfolders_.rend(); ++sub) {
    if (const TClipLibFolder* found = (*sub)->FindByPath(wanted)) return found;
  }
  return nullptr;
}

void TClipLibFolder::SearchClips(std::u16string_view text, TClipSearchMode mode,
                                 std::vector<TClipSearchHit>& result,
                                 std::u16string_view currentFolder) const {
  if (mode == kSearchFolders) {
    // The parent test keeps the library's root out of the hits.
    if (parent_ && ClipPrefixNoCase(name_, text)) result.push_back({path_, this});
  } else if (mode == kSearchAllClips ||
             ClipSameNoCase(path_, WithoutClipSeparator(currentFolder) + u"/")) {
    // Hits come from the last clip to the first, and a folder's own clips stand before those of
    // its subfolders.
    for (auto clip = clips_.rbegin(); clip != clips_.rend(); ++clip) {
      const std::size_t dot = clip->name.rfind(u'.');
      // Without a dot rfind gives npos and substr keeps the whole name; "a.b.rtf" is searched as
      // "a.b".
      const std::u16string_view stem = std::u16string_view(clip->name).substr(0, dot);
      if (ClipPrefixNoCase(stem, text)) result.push_back({path_ + clip->name, this});
    }
  }
  for (const auto& sub : subfolders_) sub->SearchClips(text, mode, result, currentFolder);
}

void TClipLibFolder::TakeClipsFrom(TClipLibFolder& other) {
  clips_ = std::move(other.clips_);
  // Stops at the shorter list, so trees of unequal shape are not read past their end.
  for (std::size_t k = 0; k < subfolders_.size() && k < other.subfolders_.size(); ++k)
    subfolders_[k]->TakeClipsFrom(*other.subfolders_[k]);
}

bool InTopFolder(const TClipLibFolder& folder, std::u16string_view name) {
  const TClipLibFolder* top = &folder;
  // The root has to leave here, because the loop below looks at the parent's parent. From
  // Images/Bullets/Round the climb ends at Images, the node whose parent is the root.
  if (!top->Parent()) return false;
  while (top->Parent()->Parent()) top = top->Parent();
  return ClipSameNoCase(top->Name(), name);
}

bool ImagesFolder(const TClipLibFolder& folder) { return InTopFolder(folder, u"Images"); }
bool SymbolsFolder(const TClipLibFolder& folder) { return InTopFolder(folder, u"Symbols"); }

TClipRescanResult CompareClipFolders(const TClipLibFolder& older, const TClipLibFolder& newer) {
  if (!ClipSameNoCase(older.Name(), newer.Name()) ||
      older.Subfolders().size() != newer.Subfolders().size())
    return kClipFoldersChanged;
  if (older.Clips().size() != newer.Clips().size()) return kClipListsChanged;
  TClipRescanResult result = kClipTreeSame;
  for (std::size_t k = 0; k < older.Subfolders().size(); ++k) {
    const TClipRescanResult sub = CompareClipFolders(*older.Subfolders()[k], *newer.Subfolders()[k]);
    // A folder change is the strongest result and ends the search; a changed list is only
    // remembered, since a later sibling may still hold a folder change.
    if (sub == kClipFoldersChanged) return sub;
    if (sub == kClipListsChanged) result = sub;
  }
  return older.Clips() != newer.Clips() ? kClipListsChanged : result;
}

TClipLibrary::TClipLibrary(std::u16string folder) : folder_(std::move(folder)) {}

TClipRescanResult TClipLibrary::Rescan() {
  // An empty folder name is filled in from the options at the first rescan, not in the
  // constructor, and then stays.
  if (folder_.empty()) folder_ = GetConfigMan().Options().misc.clipLibraryFolder;
  auto fresh = std::make_unique<TClipLibFolder>();
  fresh->Load(folder_);
  // With no tree yet this value stands, so the first rescan takes the fresh tree whole.
  TClipRescanResult result = kClipFoldersChanged;
  if (root_) result = CompareClipFolders(*root_, *fresh);
  if (result == kClipListsChanged) {
    // The nodes stay where they are, so folder pointers held by a panel or a search hit remain
    // valid. The replacement in the other branch destroys them, and such pointers must be fetched
    // anew.
    root_->TakeClipsFrom(*fresh);
  } else if (result == kClipFoldersChanged) {
    root_ = std::move(fresh);
  }
  // Runs after the tree is updated, so the hook sees the new lists.
  if (result != kClipTreeSame) {
    if (auto purge = ClipPurgeHook()) purge(*this);
  }
  return result;
}

const TClipLibFolder* TClipLibrary::BulletsFolder() const {
  if (!root_) return nullptr;
  // The root's path already ends in a slash: "/clips/" leads to "/clips/Images/Bullets/", compared
  // without case.
  return root_->FindByPath(root_->Path() + u"Images/Bullets/");
}

TClipLibrary& GetClipLibrary() { return ProgramState().Part<TClipLibrary>(); }

void SetClipLibraryPurgeHook(void (*purge)(const TClipLibrary&)) { ClipPurgeHook() = purge; }

}  // namespace qm
