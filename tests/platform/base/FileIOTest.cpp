// Tests of safe file replacement (contents and permissions on success, and on
// every kind of failure an error with the system's text, the old file intact
// and no temporary left behind; saves in place killed at any moment, and the
// backups such a kill leaves put back) and of the bounded whole-file reader.
#include "platform/base/FileIO.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <random>
#include <thread>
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

// What a save does to each kind of node it may be pointed at: the new
// contents where a regular file is meant, else a refusal that names why and
// leaves the node as it was.
TEST_F(AtomicFileTest, EveryKindOfSaveTargetIsReplacedOrRefusedWithoutHarm) {
  struct Case {
    const char* name;
    std::function<bool(const fs::path& target)> make;  // false: cannot be made here
    int errorCode;                                     // 0: the save succeeds
    std::function<void(const fs::path& target)> check;
  };
  const auto contentsAre = [](const fs::path& path, const std::string& expected) {
    EXPECT_EQ(ReadFileBytes(path), expected) << path;
  };
  const fs::path elsewhere = folder_ / "elsewhere";
  fs::create_directories(elsewhere);
  const Case cases[] = {
      {"regular file",
       [](const fs::path& t) {
         WriteFileBytes(t, "old");
         fs::permissions(t, fs::perms(0640));
         return true;
       },
       0,
       [&](const fs::path& t) {
         contentsAre(t, "new");
         EXPECT_EQ(static_cast<int>(fs::status(t).permissions()), 0640);
       }},
      {"link to a file",
       [&](const fs::path& t) {
         WriteFileBytes(elsewhere / "real", "old");
         fs::create_symlink(elsewhere / "real", t);
         return true;
       },
       0,
       [&](const fs::path& t) {
         EXPECT_TRUE(fs::is_symlink(t));
         contentsAre(elsewhere / "real", "new");
       }},
      {"dangling link",
       [&](const fs::path& t) {
         fs::create_symlink("elsewhere/made-by-the-save", t);
         return true;
       },
       0,
       [&](const fs::path& t) {
         EXPECT_TRUE(fs::is_symlink(t));
         contentsAre(elsewhere / "made-by-the-save", "new");
       }},
      {"link to a device node",
       [](const fs::path& t) {
         fs::create_symlink("/dev/null", t);
         return true;
       },
       EINVAL,
       [](const fs::path& t) {
         EXPECT_EQ(fs::read_symlink(t), "/dev/null");
         EXPECT_TRUE(fs::is_character_file("/dev/null"));
       }},
      {"device node",
       [](const fs::path& t) { return mknod(t.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
       EINVAL, [](const fs::path& t) { EXPECT_TRUE(fs::is_character_file(t)); }},
      {"pipe", [](const fs::path& t) { return mkfifo(t.c_str(), 0666) == 0; }, EINVAL,
       [](const fs::path& t) { EXPECT_TRUE(fs::is_fifo(t)); }},
      {"folder",
       [](const fs::path& t) {
         fs::create_directories(t / "inside");
         return true;
       },
       EISDIR, [](const fs::path& t) { EXPECT_TRUE(fs::is_directory(t / "inside")); }},
      {"read-only file",
       [](const fs::path& t) {
         WriteFileBytes(t, "old");
         fs::permissions(t, fs::perms(0444));
         return true;
       },
       EACCES, [&](const fs::path& t) { contentsAre(t, "old"); }},
      {"file with two hard links",
       [&](const fs::path& t) {
         WriteFileBytes(t, "old");
         fs::create_hard_link(t, elsewhere / "second-name");
         return true;
       },
       0,
       [&](const fs::path& t) {
         contentsAre(t, "new");
         contentsAre(elsewhere / "second-name", "new");
         EXPECT_EQ(fs::hard_link_count(t), 2u);
       }},
      {"file of another owner",
       [](const fs::path& t) {
         WriteFileBytes(t, "old");
         fs::permissions(t, fs::perms(0666));
         return geteuid() == 0 && chown(t.c_str(), 65534, 65534) == 0;
       },
       0,
       [&](const fs::path& t) {
         contentsAre(t, "new");
         struct stat info {};
         ASSERT_EQ(stat(t.c_str(), &info), 0);
         EXPECT_EQ(info.st_uid, 65534u);
         EXPECT_EQ(info.st_gid, 65534u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = folder_ / "target";
    if (!c.make(target)) {
      std::printf("  skipped \"%s\": cannot be made here\n", c.name);
    } else {
      // A refusal names the node refused: through a link, the one it names.
      const std::string refused = fs::exists(target) ? fs::canonical(target).string() : "";
      const auto error = WriteFileAtomically(target.string(), "new");
      if (c.errorCode == 0) {
        EXPECT_FALSE(error) << error->message;
      } else {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCode, c.errorCode) << error->message;
        EXPECT_NE(error->message.find(refused), std::string::npos) << error->message;
      }
      c.check(target);
    }
    // Nothing of ours is left beside the target.
    for (const auto& entry : fs::directory_iterator(folder_)) {
      EXPECT_EQ(entry.path().filename().string().front() == '.', false) << entry.path();
    }
    fs::remove_all(target);
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
  }
}

// Written in place, a file whose write fails gets its old contents back.
TEST_F(AtomicFileTest, FailedWriteInPlaceRestoresTheOldContents) {
  WriteFileBytes(target_, "old contents");
  const fs::path second = folder_ / "second";
  fs::create_hard_link(target_, second);
  const auto error = WriteFileAtomically(target_.string(), [](TFileSink& sink) {
    sink.Write("partial");
    return false;
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(ReadFileBytes(second), "old contents");
  EXPECT_EQ(fs::hard_link_count(target_), 2u);
  fs::remove(second);
  ExpectOldFileKept();
}

// A full disk, where the test may mount a small one: too small for the new
// contents, and for a file written in place big enough for them but not for
// the backup beside them as well.
TEST_F(AtomicFileTest, AFullDiskKeepsTheOldFile) {
  const fs::path disk = folder_ / "disk";
  fs::create_directories(disk);
  if (geteuid() != 0 ||
      std::system(("mount -t tmpfs -o size=256k tmpfs " + disk.string() + " 2>/dev/null").c_str()) !=
          0) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  struct Case {
    const char* name;
    std::size_t oldSize, newSize;
    bool hardLinked;
  };
  const Case cases[] = {{"new contents too big", 12, 512 * 1024, false},
                        {"no room for the backup", 100 * 1024, 100 * 1024, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = disk / "document.rtf";
    const std::string old(c.oldSize, 'o');
    WriteFileBytes(file, old);
    if (c.hardLinked) fs::create_hard_link(file, disk / "second.rtf");
    const auto error = WriteFileAtomically(file.string(), std::string(c.newSize, 'x'));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCode, ENOSPC);
    EXPECT_NE(error->message.find(ErrorText(ENOSPC)), std::string::npos) << error->message;
    EXPECT_TRUE(ReadFileBytes(file) == old);
    EXPECT_EQ(std::distance(fs::directory_iterator(disk), fs::directory_iterator()),
              c.hardLinked ? 2 : 1);
    fs::remove(file);
    fs::remove(disk / "second.rtf");
  }
  (void)std::system(("umount " + disk.string()).c_str());
}

// Killed at any moment, a save over a file with a second hard link leaves
// the old contents or the complete new ones under both names, once the
// backup a kill during the copy leaves is put back. Half the kills fall
// anywhere in the save, half after the new contents are whole beside the
// file, while the backup is made and the copy runs.
TEST_F(AtomicFileTest, ASaveInPlaceKilledAtAnyMomentLeavesOldOrNewContents) {
  const int trials = std::getenv("QUILMERE_FULL_CORPUS") ? 20 : 5;
  const std::string oldContents(2 << 20, 'o');
  const std::string newContents(3 << 20, 'n');
  const fs::path second = folder_ / "second-name";
  // Runs the save in a child, which writes a byte into `ready` once the new
  // contents are whole in the temporary file; returns the child's id.
  const auto startSave = [&](int ready) {
    const pid_t child = fork();
    if (child == 0) {
      const auto error = WriteFileAtomically(target_.string(), [&](TFileSink& sink) {
        for (std::size_t at = 0; at < newContents.size(); at += 64 * 1024) {
          if (!sink.Write(std::string_view(newContents).substr(at, 64 * 1024))) return false;
        }
        (void)!write(ready, "r", 1);
        return true;
      });
      _exit(error ? 1 : 0);
    }
    return child;
  };
  const auto prepare = [&] {
    fs::remove(second);
    WriteFileBytes(target_, oldContents);
    fs::create_hard_link(target_, second);
  };
  // How long a whole save takes, and its commit after the contents are written.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  prepare();
  const auto started = std::chrono::steady_clock::now();
  pid_t child = startSave(pipeEnds[1]);
  char byte = 0;
  ASSERT_EQ(read(pipeEnds[0], &byte, 1), 1);
  const auto written = std::chrono::steady_clock::now();
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(status, 0);
  const auto whole = std::chrono::steady_clock::now() - started;
  const auto commit = std::chrono::steady_clock::now() - written;

  std::mt19937 random(11);
  int oldSeen = 0;
  int newSeen = 0;
  int restored = 0;
  for (int trial = 0; trial < 2 * trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    prepare();
    const bool duringCommit = trial % 2 == 1;
    child = startSave(pipeEnds[1]);
    if (duringCommit) {
      ASSERT_EQ(read(pipeEnds[0], &byte, 1), 1);
    }
    const auto span = duringCommit ? commit : whole;
    std::this_thread::sleep_for(span * std::uniform_real_distribution<>(0.0, 1.1)(random));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    if (!duringCommit) {
      // The byte a killed save may have written must not wake the next trial early.
      const int flags = fcntl(pipeEnds[0], F_GETFL);
      fcntl(pipeEnds[0], F_SETFL, flags | O_NONBLOCK);
      (void)!read(pipeEnds[0], &byte, 1);
      fcntl(pipeEnds[0], F_SETFL, flags);
    }
    const std::string folders[] = {folder_.string()};
    const TInterruptedSaves found = RestoreInterruptedSaves(folders);
    EXPECT_TRUE(found.keptBackups.empty());
    const std::string now = ReadFileBytes(target_);
    EXPECT_TRUE(now == oldContents || now == newContents) << now.size() << " bytes";
    oldSeen += now == oldContents;
    newSeen += now == newContents;
    restored += static_cast<int>(found.restored.size());
    EXPECT_EQ(fs::hard_link_count(target_), 2u);
    EXPECT_TRUE(ReadFileBytes(second) == now);
    for (const auto& entry : fs::directory_iterator(folder_)) {
      EXPECT_EQ(entry.path().filename().string().find(".quilmere-backup"), std::string::npos)
          << entry.path();
    }
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  std::printf("  %d kills left the old contents (%d restored from the backup), %d the new\n",
              oldSeen, restored, newSeen);
}

// What a start finds of saves in place that a crash cut short: a backup
// beside a half-copied file is copied back and removed; one whose file is
// gone, or whose name was cut, is kept and named; a half-made backup, a
// backup a running save holds and another user's are left alone.
TEST_F(AtomicFileTest, BackupsLeftByACrashAreRestoredOrKept) {
  const fs::path second = folder_ / "second-name";
  WriteFileBytes(target_, "half of the new");
  fs::create_hard_link(target_, second);
  const fs::path backup = folder_ / ".settings.ini.a1B2c3.quilmere-backup";
  WriteFileBytes(backup, "old contents");
  const fs::path orphan = folder_ / ".gone.rtf.d4E5f6.quilmere-backup";
  WriteFileBytes(orphan, "old of a file now gone");
  const fs::path cut = folder_ / ".longname.g7H8i9.quilmere-backup-cut";
  WriteFileBytes(cut, "old of a long name");
  WriteFileBytes(folder_ / "busy.rtf", "being copied");
  const fs::path busy = folder_ / ".busy.rtf.j1K2l3.quilmere-backup";
  WriteFileBytes(busy, "held by a running save");
  WriteFileBytes(folder_ / "half.rtf", "half");
  const fs::path halfMade = folder_ / ".half.rtf.m4N5o6.quilmere-save";
  WriteFileBytes(halfMade, "backup not yet whole");
  WriteFileBytes(folder_ / "theirs.rtf", "theirs");
  const fs::path theirs = folder_ / ".theirs.rtf.p7Q8r9.quilmere-backup";
  WriteFileBytes(theirs, "planted");
  const bool otherOwner = geteuid() == 0 && chown(theirs.c_str(), 65534, 65534) == 0;

  TFileDescriptor holder(open(busy.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(flock(holder.Get(), LOCK_EX), 0);
  const std::string folders[] = {folder_.string(), folder_.string()};
  const TInterruptedSaves found = RestoreInterruptedSaves(folders);

  EXPECT_EQ(found.restored, std::vector<std::string>{target_.string()});
  auto kept = found.keptBackups;
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{orphan.string(), cut.string()}));
  EXPECT_EQ(ReadFileBytes(target_), "old contents");
  EXPECT_EQ(ReadFileBytes(second), "old contents");
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_TRUE(fs::exists(orphan) && fs::exists(cut) && fs::exists(busy) && fs::exists(halfMade));
  EXPECT_EQ(ReadFileBytes(folder_ / "busy.rtf"), "being copied");
  EXPECT_EQ(ReadFileBytes(folder_ / "half.rtf"), "half");
  if (otherOwner) {
    EXPECT_EQ(ReadFileBytes(folder_ / "theirs.rtf"), "theirs");
  }
}

// A backup left by an earlier save cut short is put back when the file is
// saved again, so that it cannot later undo the new save.
TEST_F(AtomicFileTest, ASaveOverAFileWithALeftoverBackupIsNotUndoneLater) {
  for (const bool hardLinked : {false, true}) {
    SCOPED_TRACE(hardLinked ? "written in place" : "renamed over");
    WriteFileBytes(target_, "half of the new");
    if (hardLinked) fs::create_hard_link(target_, folder_ / "second-name");
    WriteFileBytes(folder_ / ".settings.ini.a1B2c3.quilmere-backup", "old contents");
    ASSERT_FALSE(WriteFileAtomically(target_.string(), "newest"));
    const std::string folders[] = {folder_.string()};
    EXPECT_TRUE(RestoreInterruptedSaves(folders).Empty());
    EXPECT_EQ(ReadFileBytes(target_), "newest");
    fs::remove(folder_ / "second-name");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings.ini"});
  }
}

// A save killed half-way leaves its temporary file; the next save into the
// folder removes old ones of ours and nothing else.
TEST_F(AtomicFileTest, StaleTemporariesOfOursAreRemovedAtTheNextSave) {
  const auto makeOld = [](const fs::path& path) {
    WriteFileBytes(path, "left over");
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(2));
  };
  makeOld(folder_ / ".report.rtf.a1B2c3.quilmere-save");
  WriteFileBytes(folder_ / ".report.rtf.d4E5f6.quilmere-save", "another save right now");
  makeOld(folder_ / ".notes.a1B2c3");
  makeOld(folder_ / ".backup.a1B2c3.quilmere-backup");
  makeOld(folder_ / "outside.txt");
  fs::create_symlink(folder_ / "outside.txt", folder_ / ".link.a1B2c3.quilmere-save");

  ASSERT_FALSE(WriteFileAtomically(target_.string(), "new"));
  auto names = FolderEntries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{
                ".backup.a1B2c3.quilmere-backup", ".link.a1B2c3.quilmere-save", ".notes.a1B2c3",
                ".report.rtf.d4E5f6.quilmere-save", "outside.txt", "settings.ini"}));
}

// At start the same cleaning runs over each folder the program saves into,
// but never through a folder given as a symbolic link.
TEST_F(AtomicFileTest, StaleTemporariesAreRemovedAtStartFromEachFolderButNotThroughLinks) {
  const auto makeOld = [](const fs::path& path) {
    WriteFileBytes(path, "left over");
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(2));
  };
  fs::create_directories(folder_ / "data");
  fs::create_directories(folder_ / "elsewhere");
  fs::create_directory_symlink(folder_ / "elsewhere", folder_ / "linked");
  makeOld(folder_ / ".report.rtf.a1B2c3.quilmere-save");
  makeOld(folder_ / "data" / ".settings.ini.Zz9yX8.quilmere-save");
  makeOld(folder_ / "data" / "notes.a1B2c3.quilmere-save");
  makeOld(folder_ / "elsewhere" / ".kept.a1B2c3.quilmere-save");

  const std::string folders[] = {folder_.string(), (folder_ / "data").string(), "",
                                 (folder_ / "linked").string(), (folder_ / "missing").string()};
  RemoveStaleSaveTemporariesAtStart(folders);
  EXPECT_FALSE(fs::exists(folder_ / ".report.rtf.a1B2c3.quilmere-save"));
  EXPECT_FALSE(fs::exists(folder_ / "data" / ".settings.ini.Zz9yX8.quilmere-save"));
  EXPECT_TRUE(fs::exists(folder_ / "data" / "notes.a1B2c3.quilmere-save"))
      << "not hidden: not ours";
  EXPECT_TRUE(fs::exists(folder_ / "elsewhere" / ".kept.a1B2c3.quilmere-save"));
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
