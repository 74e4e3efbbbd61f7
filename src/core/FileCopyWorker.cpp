#include "core/FileCopyWorker.h"

#include <filesystem>
#include <system_error>

#include "core/text/Unicode.h"

namespace qm {

namespace fs = std::filesystem;

TFileCopyWorker::TFileCopyWorker(std::vector<TFileCopyEntry> entries, TCopyOne copy)
    : entries_(std::move(entries)), copy_(std::move(copy)) {}

TFileCopyWorker::~TFileCopyWorker() {
  Abort();
  Wait();
}

void TFileCopyWorker::Start() {
  state_.store(TCopyState::kCopying);
  thread_ = std::thread([this] { Run(); });
}

void TFileCopyWorker::Pause() {
  const std::lock_guard lock(mutex_);
  paused_ = true;
}

void TFileCopyWorker::Resume() {
  {
    const std::lock_guard lock(mutex_);
    paused_ = false;
  }
  resumed_.notify_all();
}

void TFileCopyWorker::Abort() {
  TCopyState copying = TCopyState::kCopying;
  state_.compare_exchange_strong(copying, TCopyState::kAborted);
  Resume();
}

void TFileCopyWorker::Wait() {
  if (thread_.joinable()) thread_.join();
}

bool TFileCopyWorker::WaitWhilePaused() {
  std::unique_lock lock(mutex_);
  resumed_.wait(lock, [this] { return !paused_ || state_.load() == TCopyState::kAborted; });
  return state_.load() != TCopyState::kAborted;
}

void TFileCopyWorker::Run() {
  for (const TFileCopyEntry& entry : entries_) {
    if (!WaitWhilePaused()) return;
    if (!copy_(entry)) {
      failed_.store(&entry);
      state_.store(TCopyState::kAborted);
      return;
    }
    copied_.fetch_add(1);
  }
  // An abort that came during the last file stands.
  TCopyState copying = TCopyState::kCopying;
  state_.compare_exchange_strong(copying, TCopyState::kDone);
}

std::vector<TFileCopyEntry> FolderCopyEntries(std::u16string_view source,
                                              std::u16string_view target) {
  std::vector<TFileCopyEntry> entries;
  const fs::path from(Utf16ToUtf8(source));
  const fs::path to(Utf16ToUtf8(target));
  entries.push_back({std::u16string(source), Utf8ToUtf16(to.string()) + u"/"});
  std::error_code error;
  for (fs::recursive_directory_iterator it(from, error), end; !error && it != end;
       it.increment(error)) {
    const fs::path relative = it->path().lexically_relative(from);
    const bool folder = it->is_directory(error) && !it->is_symlink(error);
    entries.push_back({Utf8ToUtf16(it->path().string()),
                       Utf8ToUtf16((to / relative).string()) + (folder ? u"/" : u"")});
  }
  return entries;
}

bool CopyFolderEntry(const TFileCopyEntry& entry, bool overwrite, bool move) {
  std::error_code error;
  const fs::path target(Utf16ToUtf8(entry.target));
  if (entry.target.ends_with(u'/')) {
    fs::create_directories(target, error);
    return fs::is_directory(target, error);
  }
  const fs::path source(Utf16ToUtf8(entry.source));
  if (!fs::exists(fs::symlink_status(source, error))) return true;  // gone meanwhile
  if (fs::exists(fs::symlink_status(target, error))) {
    if (!overwrite) return true;
    // Never a copy onto itself: that would empty the file.
    if (fs::equivalent(source, target, error)) return true;
    fs::remove(target, error);
  }
  fs::copy(source, target, fs::copy_options::copy_symlinks, error);
  if (error) return false;
  if (move) fs::remove(source, error);
  return !error;
}

}  // namespace qm
