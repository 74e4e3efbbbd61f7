// Tests of safe file replacement (contents and permissions on success, and on
// every kind of failure an error with the system's text, the old file intact
// and no temporary left behind) and of the bounded whole-file reader.
#include "platform/base/FileIO.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "support/TempFiles.h"

namespace qm::platform {
namespace {

namespace fs = std::filesystem;

using testing::ReadFileBytes;
using testing::WriteFileBytes;

std::string ErrorText(int code) { return std::system_category().message(code); }

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.empty()); }

  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // The old file is kept whole and nothing else is left in the folder.
  void ExpectOldFileKept() const {
    EXPECT_EQ(ReadFileBytes(target_), "old contents");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.ini"});
  }

  testing::TTempFolder temp_{"qm-atomic-"};
  fs::path folder_ = temp_.Path();
  fs::path target_ = folder_ / "settings.ini";
};

TEST_F(AtomicFileTest, CreatesAndReplacesFilesLeavingNoTemporary) {
  ASSERT_FALSE(WriteFileAtomically(target_.string(), "first"));
  EXPECT_EQ(ReadFileBytes(target_), "first");

  const std::string binary("a\0b\r\n\xFF", 6);
  ASSERT_FALSE(WriteFileAtomically(target_.string(), binary));
  EXPECT_EQ(ReadFileBytes(target_), binary);

  const auto inPieces = WriteFileAtomically(target_.string(), [](TFileSink& sink) {
    return sink.Write("one,") && sink.Write(std::string(100000, 'x')) && sink.Write(",two");
  });
  ASSERT_FALSE(inPieces) << inPieces->message;
  EXPECT_EQ(ReadFileBytes(target_), "one," + std::string(100000, 'x') + ",two");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.ini"});
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissionsAndNewFileFollowsUmask) {
  WriteFileBytes(target_, "old contents");
  fs::permissions(target_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_FALSE(WriteFileAtomically(target_.string(), "new"));
  EXPECT_EQ(fs::status(target_).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  const mode_t mask = umask(027);
  const fs::path fresh = folder_ / "fresh.ini";
  const auto error = WriteFileAtomically(fresh.string(), "new");
  umask(mask);
  ASSERT_FALSE(error);
  EXPECT_EQ(static_cast<int>(fs::status(fresh).permissions()), 0640);
}

TEST_F(AtomicFileTest, SymbolicLinkStaysAndItsTargetIsReplaced) {
  const fs::path real = folder_ / "real.ini";
  WriteFileBytes(real, "old");
  fs::create_symlink(real, target_);
  ASSERT_FALSE(WriteFileAtomically(target_.string(), "new"));
  EXPECT_TRUE(fs::is_symlink(target_));
  EXPECT_EQ(ReadFileBytes(real), "new");
}

TEST_F(AtomicFileTest, ProducerThatGivesUpOrThrowsKeepsOldFile) {
  WriteFileBytes(target_, "old contents");
  const auto abandoned = WriteFileAtomically(target_.string(), [](TFileSink& sink) {
    sink.Write("partial");
    return false;
  });
  ASSERT_TRUE(abandoned);
  EXPECT_EQ(abandoned->errorCode, ECANCELED);
  ExpectOldFileKept();

  EXPECT_THROW((void)WriteFileAtomically(target_.string(),
                                         [](TFileSink& sink) -> bool {
                                           sink.Write("partial");
                                           throw std::runtime_error("producer failed");
                                         }),
               std::runtime_error);
  ExpectOldFileKept();
}

// The file-size limit makes write() fail part way like a full disk does, and
// applies to root as well.
TEST_F(AtomicFileTest, FailedWriteReportsSystemErrorAndKeepsOldFile) {
  WriteFileBytes(target_, "old contents");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool sinkReportedFailure = false;
  const auto error = WriteFileAtomically(target_.string(), [&](TFileSink& sink) {
    const bool written = sink.Write(std::string(10000, 'x'));
    sinkReportedFailure = !written && sink.Failed() && !sink.Write("more");
    return true;
  });
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_TRUE(error);
  EXPECT_TRUE(sinkReportedFailure);
  EXPECT_EQ(error->errorCode, EFBIG);
  EXPECT_NE(error->message.find(ErrorText(EFBIG)), std::string::npos) << error->message;
  ExpectOldFileKept();
}

TEST_F(AtomicFileTest, ReadOnlyFolderIsReportedAndOldFileKept) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  WriteFileBytes(target_, "old contents");
  fs::permissions(folder_,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const auto error = WriteFileAtomically(target_.string(), "new");
  fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCode, EACCES);
  EXPECT_NE(error->message.find(folder_.string()), std::string::npos) << error->message;
  EXPECT_NE(error->message.find(ErrorText(EACCES)), std::string::npos) << error->message;
  ExpectOldFileKept();
}

TEST_F(AtomicFileTest, UnwritablePlacesAreReported) {
  struct Case {
    fs::path path;
    int errorCode;
  };
  fs::create_directories(folder_ / "folder" / "inside");
  const std::vector<Case> cases = {{folder_ / "missing" / "settings.ini", ENOENT},
                                   {folder_ / "folder", EISDIR}};
  for (const auto& [path, errorCode] : cases) {
    const auto error = WriteFileAtomically(path.string(), "new");
    ASSERT_TRUE(error) << path;
    EXPECT_EQ(error->errorCode, errorCode) << error->message;
  }
  EXPECT_TRUE(fs::is_directory(folder_ / "folder" / "inside"));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"folder"});
}

TEST_F(AtomicFileTest, ReadWholeFileReadsRegularFilesWithinTheLimit) {
  std::string contents = "stale";
  WriteFileBytes(target_, "twelve bytes");
  EXPECT_FALSE(ReadWholeFile(target_.string(), 12, contents));
  EXPECT_EQ(contents, "twelve bytes");

  struct Case {
    fs::path path;
    std::size_t limit;
    int errorCode;
  };
  const std::vector<Case> cases = {
      {target_, 11, EFBIG}, {folder_, 100, EINVAL}, {folder_ / "missing", 100, ENOENT}};
  for (const auto& [path, limit, errorCode] : cases) {
    contents = "stale";
    const auto error = ReadWholeFile(path.string(), limit, contents);
    ASSERT_TRUE(error) << path;
    EXPECT_EQ(error->errorCode, errorCode) << error->message;
    EXPECT_EQ(contents, "");
  }
}

}  // namespace
}  // namespace qm::platform
