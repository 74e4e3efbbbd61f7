// The copying worker: a pause waits for the file in hand to finish and then
// holds, an abort while paused ends the thread, a failed file stops the work
// and names itself; and the entries of a folder tree copied or moved.
// Built with -fsanitize=thread as well (scripts/tsan-file-copy-worker).
#include "core/FileCopyWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include <unistd.h>

#include "core/text/Unicode.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<TFileCopyEntry> Entries(int count) {
  std::vector<TFileCopyEntry> entries;
  for (int i = 0; i < count; ++i) entries.push_back({u"s" + Utf8ToUtf16(std::to_string(i)), u"t"});
  return entries;
}

template <class Predicate>
bool Eventually(Predicate predicate) {
  for (int i = 0; i < 2000; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(FileCopyWorkerTest, APauseLetsTheFileInHandFinishThenHolds) {
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::atomic<bool> inFirst = false;
  TFileCopyWorker worker(Entries(3), [&](const TFileCopyEntry& entry) {
    if (entry.source == u"s0") {
      inFirst = true;
      opened.wait();
    }
    return true;
  });
  worker.Start();
  ASSERT_TRUE(Eventually([&] { return inFirst.load(); }));
  worker.Pause();
  gate.set_value();
  ASSERT_TRUE(Eventually([&] { return worker.Copied() == 1; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(worker.Copied(), 1u) << "no file starts while paused";
  EXPECT_EQ(worker.State(), TCopyState::kCopying);
  worker.Resume();
  worker.Wait();
  EXPECT_EQ(worker.State(), TCopyState::kDone);
  EXPECT_EQ(worker.Copied(), 3u);
}

TEST(FileCopyWorkerTest, AbortStopsAPausedWorkerAndAFailureNamesItsFile) {
  const struct {
    const char* name;
    bool abortWhilePaused;
    int failAt;  // -1: none
    std::size_t copied;
  } cases[] = {
      {"abort while paused", true, -1, 0},
      {"the second file fails", false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFileCopyWorker worker(Entries(4), [&](const TFileCopyEntry& entry) {
      return entry.source != u"s" + Utf8ToUtf16(std::to_string(c.failAt));
    });
    if (c.abortWhilePaused) worker.Pause();
    worker.Start();
    if (c.abortWhilePaused) worker.Abort();
    worker.Wait();
    EXPECT_EQ(worker.State(), TCopyState::kAborted);
    EXPECT_EQ(worker.Copied(), c.copied);
    if (c.failAt >= 0) {
      ASSERT_NE(worker.Failed(), nullptr);
      EXPECT_EQ(worker.Failed()->source, u"s1");
    } else {
      EXPECT_EQ(worker.Failed(), nullptr);
    }
  }
}

class FolderCopyTest : public ::testing::Test {
 protected:
  FolderCopyTest() {
    root_ = fs::temp_directory_path() / ("qm-copy-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    Write(root_ / "from" / "a.rtf", "a");
    Write(root_ / "from" / "sub" / "b.rtf", "b");
    Write(root_ / "from" / ".hidden", "h");
    fs::create_directories(root_ / "from" / "empty");
    Write(root_ / "to" / "a.rtf", "old");
  }
  ~FolderCopyTest() override { fs::remove_all(root_); }
  static void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> Tree(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      names.insert(fs::relative(entry.path(), folder).string());
    return names;
  }
  bool CopyAll(bool overwrite, bool move) {
    for (const TFileCopyEntry& entry : FolderCopyEntries(Utf8ToUtf16((root_ / "from").string()),
                                                         Utf8ToUtf16((root_ / "to").string())))
      if (!CopyFolderEntry(entry, overwrite, move)) return false;
    return true;
  }
  fs::path root_;
};

TEST_F(FolderCopyTest, ATreeIsCopiedOrMovedWithItsEmptyFolders) {
  const struct {
    bool overwrite;
    bool move;
    const char* a;
    std::set<std::string> sourceLeft;
  } cases[] = {
      {false, false, "old", {"a.rtf", "sub", "sub/b.rtf", ".hidden", "empty"}},
      {true, true, "a", {"sub", "empty"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(CopyAll(c.overwrite, c.move));
    EXPECT_EQ(Tree(root_ / "to"),
              (std::set<std::string>{"a.rtf", "sub", "sub/b.rtf", ".hidden", "empty"}));
    EXPECT_EQ(Read(root_ / "to" / "a.rtf"), c.a);
    EXPECT_EQ(Tree(root_ / "from"), c.sourceLeft);
  }
}

TEST_F(FolderCopyTest, AFileCopiedOntoItselfKeepsItsContents) {
  const std::u16string a = Utf8ToUtf16((root_ / "from" / "a.rtf").string());
  EXPECT_TRUE(CopyFolderEntry({a, a}, true, false));
  EXPECT_EQ(Read(root_ / "from" / "a.rtf"), "a");
}

}  // namespace
}  // namespace qm
