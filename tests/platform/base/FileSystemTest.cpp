// Tests of the POSIX file layer on a temporary tree: private folders,
// race-free temporary items, removal that must not follow links, the mount
// table and drive classification over a stand-in /sys, and program start.
#include "platform/base/FileSystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/FileIO.h"
#include "platform/base/Process.h"
#include "support/TempFiles.h"

namespace qm::platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempTreeTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty root, Path("a") would be
  // "/a", outside the temporary tree.
  void SetUp() override { ASSERT_FALSE(root_.empty()); }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  // Tests pass names such as "tree/sub/deeper/b.txt" without making the folders first, so they
  // count on WriteFileBytes to create them.
  void WriteFile(const std::string& relative, const std::string& bytes) const {
    testing::WriteFileBytes(Path(relative), bytes);
  }
  // Uses lstat, so a symbolic link would give its own mode and not its target's. The mask drops
  // the file type and keeps the permission bits along with set-id and sticky.
  static unsigned ModeOf(const std::string& path) {
    struct stat facts {};
    EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
    return facts.st_mode & 07777;
  }

  // Must stay declared before root_, which is initialised from it; members are initialised in
  // order of declaration.
  testing::TTempFolder temp_{"qm-fs-"};
  std::string root_ = temp_.Path().string();
};

TEST(PathTextTest, SplitsAndJoinsPaths) {
  struct Case {
    std::string path, parent, name;
  };
  // The edge cases are a file directly under the root, whose parent stays "/", a bare name, whose
  // parent is ".", and a trailing slash, which leaves an empty name.
  for (const auto& [path, parent, name] : std::vector<Case>{{"/a/b.txt", "/a", "b.txt"},
                                                            {"/b.txt", "/", "b.txt"},
                                                            {"b.txt", ".", "b.txt"},
                                                            {"/a/", "/a", ""}}) {
    EXPECT_EQ(ParentFolder(path), parent) << path;
    EXPECT_EQ(BaseName(path), name) << path;
  }
  // Whether or not the folder ends in a slash, exactly one separates the two parts.
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/", "b"), "/b");
}

using TempItemsTest = TempTreeTest;

TEST_F(TempItemsTest, TempFilesAreNewPrivateAndKeepPrefixAndSuffix) {
  const std::string first = CreateTempFile(root_, "~Qlm", ".rtf");
  const std::string second = CreateTempFile(root_, "~Qlm", ".rtf");
  ASSERT_FALSE(first.empty());
  // The first file still exists when the second is made, so the same prefix and suffix must lead
  // to another name.
  EXPECT_NE(first, second);
  const std::string name = fs::path(first).filename().string();
  EXPECT_TRUE(name.starts_with("~Qlm")) << name;
  EXPECT_TRUE(name.ends_with(".rtf")) << name;
  EXPECT_EQ(ModeOf(first), 0600u);
  EXPECT_EQ(fs::file_size(first), 0u);
  // A missing folder is not created; an empty path reports the failure.
  EXPECT_TRUE(CreateTempFile(Path("missing"), "~Qlm", ".tmp").empty());
}

TEST_F(TempItemsTest, TempFoldersArePrivate) {
  const std::string folder = CreateTempFolder(root_, "~Qlm");
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_NE(CreateTempFolder(root_, "~Qlm"), folder);
}

TEST_F(TempItemsTest, PrivateFolderIsMadeWithParentsAndTightened) {
  // None of the three levels exists yet. The mode is checked on the last one only.
  EXPECT_TRUE(EnsurePrivateFolder(Path("a/b/c")));
  EXPECT_EQ(ModeOf(Path("a/b/c")), 0700u);

  fs::create_directory(Path("open"));
  fs::permissions(Path("open"), fs::perms(0755));
  // A folder that already exists is accepted, but its mode goes from 0755 to 0700.
  EXPECT_TRUE(EnsurePrivateFolder(Path("open")));
  EXPECT_EQ(ModeOf(Path("open")), 0700u);

  // A relative path would depend on the current folder of the process, and is refused.
  EXPECT_FALSE(EnsurePrivateFolder("relative/folder"));
}

TEST_F(TempItemsTest, PrivateFolderRefusesSymbolicLinkAndLeavesTargetAlone) {
  fs::create_directory(Path("target"));
  fs::permissions(Path("target"), fs::perms(0755));
  fs::create_directory_symlink(Path("target"), Path("link"));
  // Changing the mode through the link would act on its target, so the check below looks for the
  // target's 0755 and not just for the refusal.
  EXPECT_FALSE(EnsurePrivateFolder(Path("link")));
  EXPECT_EQ(ModeOf(Path("target")), 0755u);
}

TEST_F(TempItemsTest, FileNameTestAcceptsOnlySingleUsableNames) {
  WriteFile("existing.txt", "x");
  // A name already taken counts as usable. For a free name a file may be created as a trial, so
  // the folder is checked for leftovers afterwards.
  EXPECT_TRUE(CanUseFileName(root_, "existing.txt"));
  EXPECT_TRUE(CanUseFileName(root_, "new.txt"));
  EXPECT_FALSE(fs::exists(Path("new.txt"))) << "the test file must be removed again";
  // These are empty, name a folder, or contain a slash and so lead out of the one folder asked
  // about.
  for (const char* bad : {"", ".", "..", "a/b", "../escape"}) {
    EXPECT_FALSE(CanUseFileName(root_, bad)) << bad;
  }
  // Root may write into a folder with mode 0500, so the refusal can be seen only as an ordinary
  // user.
  if (::geteuid() != 0) {
    fs::create_directory(Path("readonly"));
    fs::permissions(Path("readonly"), fs::perms(0500));
    EXPECT_FALSE(CanUseFileName(Path("readonly"), "new.txt"));
  }
}

using RemoveTreeTest = TempTreeTest;

TEST_F(RemoveTreeTest, RemovesNestedContentButNeverFollowsLinks) {
  WriteFile("outside/keep.txt", "keep");
  WriteFile("tree/a.txt", "a");
  WriteFile("tree/sub/deeper/b.txt", "b");
  // Three links lie inside the tree: to a folder, to a file and to nothing. Each has to go as a
  // link, while the outside folder and its file stay.
  fs::create_directory_symlink(Path("outside"), Path("tree/sub/linkToFolder"));
  fs::create_symlink(Path("outside/keep.txt"), Path("tree/linkToFile"));
  fs::create_symlink(Path("nowhere"), Path("tree/dangling"));

  EXPECT_TRUE(RemoveTree(Path("tree")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("tree"))));
  EXPECT_TRUE(fs::exists(Path("outside/keep.txt")));
  // The four bytes of "keep" show that the file was not emptied through the link either.
  EXPECT_EQ(fs::file_size(Path("outside/keep.txt")), 4u);
}

TEST_F(RemoveTreeTest, LinkGivenAsTheTreeIsRemovedAsALink) {
  WriteFile("outside/keep.txt", "keep");
  fs::create_directory_symlink(Path("outside"), Path("link"));
  EXPECT_TRUE(RemoveTree(Path("link")));
  // Looks at the link itself. A plain exists() follows it, and would also say false if the target
  // had been deleted and the link left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("link"))));
  EXPECT_TRUE(fs::exists(Path("outside/keep.txt")));
  EXPECT_TRUE(RemoveTree(Path("link"))) << "nothing left counts as success";
  // This call is made on the real root folder, so RemoveTree must refuse it before it removes
  // anything.
  EXPECT_FALSE(RemoveTree("/"));
}

TEST_F(RemoveTreeTest, PrefixedEntriesGoOthersStay) {
  WriteFile("outside/keep.txt", "keep");
  WriteFile("temp/~QlmA.tmp", "a");
  WriteFile("temp/~QlmFolder/inner.txt", "i");
  WriteFile("temp/other.txt", "o");
  fs::create_directory_symlink(Path("outside"), Path("temp/~QlmLink"));

  // The prefix matches a file, a folder with content and a link to a folder. The folder goes with
  // what is in it, the link without what it points to.
  RemoveEntriesWithPrefix(Path("temp"), "~Qlm");
  EXPECT_FALSE(fs::exists(Path("temp/~QlmA.tmp")));
  EXPECT_FALSE(fs::exists(Path("temp/~QlmFolder")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("temp/~QlmLink"))));
  EXPECT_TRUE(fs::exists(Path("temp/other.txt")));
  EXPECT_TRUE(fs::exists(Path("outside/keep.txt")));
}

using FileFactsTest = TempTreeTest;

TEST_F(FileFactsTest, ComparesFilesOverTheFirstOnesLength) {
  // The files are large and the changed byte lies at 150000, so comparing just the beginning would
  // miss the difference.
  const std::string big(200000, 'q');
  WriteFile("a", big);
  WriteFile("same", big);
  WriteFile("longer", big + "tail");
  WriteFile("shorter", big.substr(0, 1000));
  std::string changed = big;
  changed[150000] = 'x';
  WriteFile("changed", changed);

  EXPECT_TRUE(FilePrefixEqual(Path("a"), Path("same")));
  // The order of arguments matters: the first file's 200000 bytes must all be found in the second,
  // which may go on after them but may not end sooner, as "shorter" does at 1000.
  EXPECT_TRUE(FilePrefixEqual(Path("a"), Path("longer")));
  EXPECT_FALSE(FilePrefixEqual(Path("a"), Path("shorter")));
  EXPECT_FALSE(FilePrefixEqual(Path("a"), Path("changed")));
  EXPECT_FALSE(FilePrefixEqual(Path("a"), Path("missing")));
}

TEST_F(FileFactsTest, QueriesSizeAndKind) {
  WriteFile("five", "12345");
  const auto file = QueryFile(Path("five"));
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->isRegular);
  EXPECT_EQ(file->size, 5);
  const auto folder = QueryFile(root_);
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->isFolder);
  EXPECT_FALSE(QueryFile(Path("missing")));
  fs::create_symlink(Path("missing"), Path("dangling"));
  // PathExists sees the link itself, while QueryFile follows it and finds nothing to describe.
  EXPECT_TRUE(PathExists(Path("dangling")));
  EXPECT_FALSE(QueryFile(Path("dangling")));
}

TEST(UserDirsTest, ReadsDocumentsEntry) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The accepted entries show that a last line needs no newline, that a trailing slash is dropped
  // and that $HOME may stand alone. The rest give an empty result: a relative path, a longer
  // variable name, $HOMEX, which is not $HOME, and a missing closing quote.
  const Case cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/home/u/Documents"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"",
       "/home/u/Dokumente"},
      {"XDG_DOCUMENTS_DIR=\"/data/docs/\"\n", "/data/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/u"},
      {"XDG_DOCUMENTS_DIR=\"relative\"\n", ""},
      {"XDG_DOCUMENTS_DIRX=\"$HOME/x\"\n", ""},
      {"XDG_DOCUMENTS_DIR=\"$HOMEX/x\"\n", ""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UserDirsEntry(c.text, "XDG_DOCUMENTS_DIR", "/home/u"), c.expected) << c.text;
  }
}

TEST(XdgFoldersTest, VariablesMustBeAbsolute) {
  const char* savedCache = std::getenv("XDG_CACHE_HOME");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = savedCache ? savedCache : "";
  ::setenv("XDG_CACHE_HOME", "/var/cache-test/", 1);
  EXPECT_EQ(XdgCacheHome(), "/var/cache-test");
  ::setenv("XDG_CACHE_HOME", "relative", 1);
  // A relative value is ignored as if the variable were not set.
  EXPECT_EQ(XdgCacheHome(), HomeFolder() + "/.cache");
  // The environment is shared by the whole test process. A variable that was not set is removed
  // again, since setting it to an empty string would not be the same state.
  if (savedCache) {
    ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
}

TEST(MountInfoTest, ParsesEntriesAndSkipsMalformedLines) {
  // The good lines have one, two and no optional fields before the lone dash, so the file system
  // type can be found only by looking for the dash. The bad ones lack the fields, have a minor
  // number that is not a number, or lack the dash. Three of six lines remain.
  const std::string text =
      "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
      "40 22 8:17 / /media/u/MY\\040STICK rw,nosuid shared:2 master:3 - vfat /dev/sdb1 rw\n"
      "41 22 0:45 / /mnt/share rw - nfs4 server:/export rw\n"
      "garbage line\n"
      "42 22 8:x / /bad rw - ext4 /dev/sdc rw\n"
      "43 22 0:50 / /no/separator rw ext4 /dev/sdd rw\n";
  const std::vector<MountEntry> mounts = ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[0].fsType, "ext4");
  // The table writes a space in a path as octal 040, which has to be decoded.
  EXPECT_EQ(mounts[1].mountPoint, "/media/u/MY STICK");
  EXPECT_EQ(mounts[1].major, 8u);
  EXPECT_EQ(mounts[1].minor, 17u);
  EXPECT_EQ(mounts[1].source, "/dev/sdb1");
  EXPECT_EQ(mounts[2].fsType, "nfs4");
}

TEST(MountInfoTest, PicksLongestMountPointOnFolderBoundaries) {
  // Two entries share /media/u/STICK. The later mount covers the earlier one, so minor 49 is
  // expected and not 33.
  const std::vector<MountEntry> mounts = {
      {8, 2, "/", "ext4", ""},
      {8, 17, "/media/u/S", "vfat", ""},
      {8, 33, "/media/u/STICK", "vfat", ""},
      {8, 49, "/media/u/STICK", "exfat", ""},
  };
  struct Case {
    const char* path;
    unsigned minor;
  };
  // "/media/u/SX" begins with the text "/media/u/S" but is not inside that folder, so it falls
  // back to the root mount, minor 2. A mount point itself belongs to its own mount.
  const Case cases[] = {
      {"/home/u/a.rtf", 2},         {"/media/u/S/a.rtf", 17}, {"/media/u/SX/a.rtf", 2},
      {"/media/u/STICK/a.rtf", 49}, {"/media/u/STICK", 49},   {"/", 2},
  };
  for (const Case& c : cases) {
    const MountEntry* entry = MountEntryOfPath(mounts, c.path);
    ASSERT_NE(entry, nullptr) << c.path;
    EXPECT_EQ(entry->minor, c.minor) << c.path;
  }
  EXPECT_EQ(MountEntryOfPath(mounts, "relative"), nullptr);
}

// A stand-in /sys with a SATA disk, a USB disk, a card reader with removable
// media and an encrypted volume on the USB disk.
class DriveClassificationTest : public TempTreeTest {
 protected:
  void SetUp() override {
    TempTreeTest::SetUp();
    sys_ = Path("sys");
    // Reached through ata1 and marked as not removable: an internal disk.
    AddDisk("devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "0", "8:0",
            "8:2", "sda2");
    // Also marked as not removable. What tells it from the first disk is the usb2 part of its
    // path.
    AddDisk("devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb",
            "0", "8:16", "8:17", "sdb1");
    // No USB in the path, but the removable flag is 1.
    AddDisk("devices/pci0000:00/0000:00:1c.0/host7/target7:0:0/7:0:0:0/block/sdc", "1", "8:32",
            "8:33", "sdc1");
    // A mapped volume has no bus in its own path and a removable flag of 0. What lies beneath it
    // can be learned only through the link in its slaves folder, which leads to the partition on
    // the USB disk.
    const std::string dm = "devices/virtual/block/dm-0";
    fs::create_directories(sys_ + "/" + dm + "/slaves");
    WriteFile("sys/" + dm + "/removable", "0\n");
    fs::create_symlink(sys_ +
                           "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/"
                           "target6:0:0/6:0:0:0/block/sdb/sdb1",
                       sys_ + "/" + dm + "/slaves/sdb1");
    fs::create_symlink(sys_ + "/" + dm, sys_ + "/dev/block/254:0");
  }

  // Lays out one disk with one partition. The removable flag is written for the disk alone, so a
  // query for the partition has to go up to its parent. Links named by device number under
  // dev/block lead to both.
  void AddDisk(const std::string& disk, const char* removable, const std::string& diskNumber,
               const std::string& partitionNumber, const std::string& partition) {
    WriteFile("sys/" + disk + "/removable", std::string(removable) + "\n");
    WriteFile("sys/" + disk + "/" + partition + "/partition", "1\n");
    fs::create_directories(sys_ + "/dev/block");
    fs::create_symlink(sys_ + "/" + disk, sys_ + "/dev/block/" + diskNumber);
    fs::create_symlink(sys_ + "/" + disk + "/" + partition, sys_ + "/dev/block/" + partitionNumber);
  }

  std::string sys_;
};

TEST_F(DriveClassificationTest, BlockDevicesTellMediaAndBus) {
  struct Case {
    unsigned major, minor;
    bool removableMedia, externalBus;
  };
  // In order: the internal disk's partition and the disk itself, the USB partition, the card, and
  // the mapped volume, which takes its external bus from the disk below.
  const Case cases[] = {
      {8, 2, false, false}, {8, 0, false, false},  {8, 17, false, true},
      {8, 33, true, false}, {254, 0, false, true},
  };
  for (const Case& c : cases) {
    const auto facts = QueryBlockDevice(sys_, c.major, c.minor);
    ASSERT_TRUE(facts) << c.major << ":" << c.minor;
    EXPECT_EQ(facts->removableMedia, c.removableMedia) << c.major << ":" << c.minor;
    EXPECT_EQ(facts->externalBus, c.externalBus) << c.major << ":" << c.minor;
  }
  // No link named 9:9 exists under dev/block, so there are no facts to return.
  EXPECT_FALSE(QueryBlockDevice(sys_, 9, 9));
}

TEST_F(DriveClassificationTest, DrivesAreClassifiedByMountAndDevice) {
  const std::vector<MountEntry> mounts = {
      {8, 2, "/", "ext4", "/dev/sda2"},
      {8, 17, "/media/u/STICK", "vfat", "/dev/sdb1"},
      {8, 33, "/media/u/CARD", "exfat", "/dev/sdc1"},
      {254, 0, "/media/u/SECRET", "ext4", "/dev/mapper/luks"},
      {0, 40, "/mnt/share", "nfs4", "server:/x"},
      {0, 41, "/tmp", "tmpfs", "tmpfs"},
      {11, 0, "/media/u/CDROM", "iso9660", "/dev/sr0"},
      {0, 42, "/srv/overlay", "overlay", "overlay"},
  };
  struct Case {
    const char* path;
    DriveKind kind;
    bool removable;
    const char* mountPoint;
  };
  // Kind and removable are separate answers. The USB stick is kFixed because its medium cannot be
  // taken out, yet it is removable because of its bus; the card is kRemovable and removable. The
  // overlay, with no device to ask, counts as fixed.
  const Case cases[] = {
      {"/home/u/a.rtf", DriveKind::kFixed, false, "/"},
      {"/media/u/STICK/Quilmere/q", DriveKind::kFixed, true, "/media/u/STICK"},
      {"/media/u/CARD/q", DriveKind::kRemovable, true, "/media/u/CARD"},
      {"/media/u/SECRET/q", DriveKind::kFixed, true, "/media/u/SECRET"},
      {"/mnt/share/q", DriveKind::kRemote, false, "/mnt/share"},
      {"/tmp/q", DriveKind::kRamDisk, false, "/tmp"},
      {"/media/u/CDROM/q", DriveKind::kOptical, false, "/media/u/CDROM"},
      {"/srv/overlay/q", DriveKind::kFixed, false, "/srv/overlay"},
      {"relative/q", DriveKind::kNoRootFolder, false, ""},
  };
  for (const Case& c : cases) {
    const DriveFacts drive = ClassifyDrive(c.path, mounts, sys_);
    EXPECT_EQ(drive.kind, c.kind) << c.path;
    EXPECT_EQ(drive.removable, c.removable) << c.path;
    EXPECT_EQ(drive.mountPoint, c.mountPoint) << c.path;
  }
}

TEST(LiveDriveTest, RootFolderLiesOnSomeMount) {
  // Reads the real mount table of the machine, where the root may be of almost any kind, so the
  // kind is only required to be a known drive.
  const DriveFacts drive = QueryDrive("/");
  EXPECT_EQ(drive.mountPoint, "/");
  EXPECT_NE(drive.kind, DriveKind::kNoRootFolder);
}

using ProcessTest = TempTreeTest;

TEST_F(ProcessTest, StartsProgramWithArgumentsInWorkingFolder) {
  if (!fs::exists("/bin/sh")) GTEST_SKIP() << "/bin/sh is needed to run a child program";
  fs::create_directory(Path("work"));
  // After the script, "sh" becomes $0 and "two words" becomes $1. The argument must arrive as one
  // piece, and out.txt lands in the working folder because its name is relative.
  const pid_t child = StartProgram(
      "/bin/sh", {"-c", "pwd > out.txt; echo \"$1\" >> out.txt; exit 3", "sh", "two words"},
      Path("work"));
  // StartProgram returns 0 instead of a process id when it fails.
  ASSERT_NE(child, 0);
  EXPECT_EQ(WaitForProgram(child), 3);
  std::string output;
  // ReadWholeFile returns an error or nothing, so false means the file was read.
  ASSERT_FALSE(ReadWholeFile(Path("work/out.txt"), 4096, output));
  EXPECT_EQ(output, Path("work") + "\ntwo words\n");
}

TEST_F(ProcessTest, StartedProgramGetsNoInheritableDescriptorOfOurs) {
  if (!fs::exists("/bin/sh")) GTEST_SKIP() << "/bin/sh is needed to run a child program";
  WriteFile("open.txt", "x");
  // Opened without O_CLOEXEC on purpose: an ordinary fork and exec would hand this descriptor to
  // the child.
  const TFileDescriptor inheritable(::open(Path("open.txt").c_str(), O_RDONLY));
  // Numbers 0 to 2 are the standard streams, which the child may rightly have open; the check
  // needs a higher one.
  ASSERT_GE(inheritable.Get(), 3);
  const std::string fd = std::to_string(inheritable.Get());
  // The shell looks at its own open descriptors and reports through its exit code. The second test
  // makes sure that closing descriptors did not take standard output away.
  const pid_t child =
      StartProgram("/bin/sh", {"-c", "[ -e /proc/self/fd/" + fd +
                                         " ] && exit 1; "
                                         "[ -e /proc/self/fd/1 ] || exit 2; exit 0"});
  ASSERT_NE(child, 0);
  EXPECT_EQ(WaitForProgram(child), 0) << "1: descriptor " << fd << " leaked; 2: no stdout";
}

TEST(ProcessFactsTest, KnowsItsOwnPathAndRefusesMissingPrograms) {
  // Tied to the name of the test program, so renaming that build target means changing this line.
  EXPECT_TRUE(OwnExecutablePath().ends_with("/platform_base_tests")) << OwnExecutablePath();
  // A program that cannot be run is reported by StartProgram itself, not later through a child's
  // exit code.
  EXPECT_EQ(StartProgram("/nonexistent/program", {}), 0);
  EXPECT_EQ(StartProgram("", {}), 0);
  unsigned char first[16] = {};
  unsigned char second[16] = {};
  ASSERT_TRUE(FillRandomBytes(first, sizeof first));
  ASSERT_TRUE(FillRandomBytes(second, sizeof second));
  // Two draws of 16 random bytes are equal with a chance of 1 in 2^128, so equal buffers mean they
  // were not filled with random data.
  EXPECT_NE(std::string(first, first + 16), std::string(second, second + 16));
}

}  // namespace
}  // namespace qm::platform
