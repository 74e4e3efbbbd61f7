// Document projects: the file's text both ways, moved project folders,
// opening a project over the open documents, and saving that neither
// touches an unchanged file nor loses the old one when the write fails.
#include "program/DocProjects.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "platform/base/FileIO.h"
#include "program/DocFiles.h"
#include "support/OpenSaveFixture.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TOpenSaveTest;

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "\r\n" : "") + std::to_string(i) + ".rtf";
  return text;
}

TEST(ProjectText, ReadsTheMarksAndKeepsPathsAsStored) {
  struct TCase {
    std::string bytes;
    std::vector<TProjectEntry> entries;
  };
  // An entry is the path, then readOnly, then active. A leading "*" sets active, a trailing "!r"
  // sets readOnly, and both are cut from the path, while a leading "%" stays in it unexpanded.
  // Blank lines give no entry, and a lone line feed ends a line as well as CR LF does.
  const TCase cases[] = {
      {"", {}},
      {"*%docs/a.rtf!r", {{u"%docs/a.rtf", true, true}}},
      {"/x/a.rtf\r\n*b.rtf\r\n\r\n/y/c.rtf!r", {{u"/x/a.rtf"}, {u"b.rtf", false, true}, {u"/y/c.rtf", true}}},
      // Without the mark, text that is no UTF-8 is the older ANSI form.
      {"/x/caf\xE9.rtf", {{u"/x/caf\u00E9.rtf"}}},
      {"\xEF\xBB\xBF/x/caf\xC3\xA9.rtf", {{u"/x/caf\u00E9.rtf"}}},
      {"/a\n/b", {{u"/a"}, {u"/b"}}},
  };
  for (const TCase& c : cases) {
    // The result is tested apart from its size because an empty text is a valid project with no
    // entries, unlike a refused one.
    const auto entries = ParseProjectText(c.bytes);
    ASSERT_TRUE(entries) << c.bytes;
    // The sizes have to match before the loop below, which indexes both lists with the same
    // number.
    ASSERT_EQ(entries->size(), c.entries.size()) << c.bytes;
    for (std::size_t i = 0; i < entries->size(); ++i) {
      EXPECT_EQ((*entries)[i].path, c.entries[i].path) << c.bytes;
      EXPECT_EQ((*entries)[i].readOnly, c.entries[i].readOnly) << c.bytes;
      EXPECT_EQ((*entries)[i].active, c.entries[i].active) << c.bytes;
    }
  }
  // Too many lines do not make the text invalid: the list is cut at the limit.
  EXPECT_EQ(ParseProjectText(Lines(150))->size(), kMaxProjectLines);
}

TEST(ProjectText, AControlByteMeansNoProject) {
  // The last sample gives its length, 3, because a string built from the bare literal would stop
  // at the zero byte and leave a harmless "a". Carriage return and line feed are control bytes
  // too, but they are accepted as line ends.
  for (const std::string& bytes : {std::string("/a.rtf\t"), std::string("/a\x01"), std::string("a\0b", 3)})
    EXPECT_FALSE(ParseProjectText(bytes)) << bytes;
}

// What is written reads back as the same bytes; the mark comes only with
// a character beyond ASCII.
TEST(ProjectText, WritesCrLfAndTheMarkOnlyBeyondAscii) {
  struct TCase {
    std::vector<TProjectEntry> entries;
    std::string bytes;
  };
  // Lines are parted by CR LF with none after the last one, and no entries give no bytes at all,
  // not even the mark.
  const TCase cases[] = {
      {{}, ""},
      {{{u"/d/a.rtf", false, true}, {u"/d/b.rtf", true}}, "*/d/a.rtf\r\n/d/b.rtf!r"},
      {{{u"/d/\u00E9t\u00E9.rtf"}}, "\xEF\xBB\xBF/d/\xC3\xA9t\xC3\xA9.rtf"},
      {{{u"%docs/a.rtf", true, true}}, "*%docs/a.rtf!r"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ProjectText(c.entries), c.bytes);
    // The second check starts from the bytes, so reading and writing must agree on the marks, the
    // line ends and the byte order mark together.
    EXPECT_EQ(ProjectText(*ParseProjectText(c.bytes)), c.bytes);
  }
}

// A fake tree of two drives: "/media/e" and "/media/f".
TProjectFileSystem TwoDrives(std::vector<std::u16string> existing) {
  TProjectFileSystem files;
  // The list is captured by value because the returned object keeps this function after the
  // parameter is gone.
  files.exists = [existing](const std::u16string& path) {
    return std::find(existing.begin(), existing.end(), path) != existing.end();
  };
  // The return type is spelled out because the two return statements have different types, which a
  // lambda cannot deduce. A path under neither drive belongs to "/".
  files.driveOf = [](std::u16string_view path) -> std::u16string {
    for (std::u16string_view drive : {u"/media/e", u"/media/f"}) {
      if (path.starts_with(drive)) return std::u16string(drive);
    }
    return u"/";
  };
  return files;
}

TEST(ProjectPaths, AProjectMovedWithItsDocumentsFindsThemOnItsDrive) {
  const std::vector<TProjectEntry> stored = {{u"/media/e/w/a.rtf"}, {u"/media/e/w/b.rtf"}, {u"c.rtf"}};
  const std::u16string project = u"/media/f/w/p.qdpr";
  struct TCase {
    std::vector<std::u16string> existing;
    std::u16string firstPath;
  };
  // The project lies on /media/f while its entries name /media/e. In the first case a.rtf and
  // b.rtf are both found at the same place on the project's drive, so the paths move there. In the
  // last, b.rtf is missing there, so a.rtf keeps its /media/e path although a copy of it exists on
  // /media/f. It is all or none.
  const TCase cases[] = {
      // Everything was copied to F: and E: is gone.
      {{u"/media/f/w/a.rtf", u"/media/f/w/b.rtf", u"/media/f/w/c.rtf"}, u"/media/f/w/a.rtf"},
      // E: still holds them: nothing moved.
      {{u"/media/e/w/a.rtf", u"/media/e/w/b.rtf", u"/media/f/w/c.rtf"}, u"/media/e/w/a.rtf"},
      // Only some are on F: the paths stay as written.
      {{u"/media/f/w/a.rtf", u"/media/f/w/c.rtf"}, u"/media/e/w/a.rtf"},
  };
  for (const TCase& c : cases) {
    const auto entries = ResolveProjectEntries(stored, project, TwoDrives(c.existing));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].path, c.firstPath);
    EXPECT_EQ(entries[2].path, u"/media/f/w/c.rtf") << "a bare name lies beside the project";
  }
  EXPECT_EQ(RelocateToProjectDrive(u"/media/e/w/a.rtf", project), u"/media/e/w/a.rtf")
      << "the real mount table knows no such drives";
}

// The path roots and the current project are program-wide, so each test sets up its own and clears
// them at the end.
class DocProjectTest : public TOpenSaveTest {
 protected:
  // With this root a stored "%a.rtf" means a.rtf in the docs folder, which is where the tests
  // expect the documents made by Rtf to be found.
  DocProjectTest() { SetStoredPathRoots(Utf8ToUtf16((folder_ / "docs").string()), u""); }
  // Without this the next test would start with a project, and with a root in a folder that
  // belongs to a finished test.
  ~DocProjectTest() override {
    SetCurrentProject(nullptr);
    SetStoredPathRoots(u"", u"");
  }
  // The name is taken relative to the test's folder, not to docs, so a project that is to have a
  // "%" path itself must be named "docs/p.qdpr".
  std::u16string Project(std::string_view name, std::string_view bytes) {
    const fs::path path = folder_ / std::string(name);
    WriteFileBytes(path, std::string(bytes));
    return Utf8ToUtf16(path.string());
  }
  // The documents "alpha" (a.rtf) and "beta" (b.rtf), and the project of
  // those bytes opened.
  std::u16string OpenProjectOfTwo(std::string_view name, std::string_view bytes) {
    // The documents have to exist before the project is opened, since a listed file that is
    // missing is left out.
    Rtf("a.rtf", "alpha");
    Rtf("b.rtf", "beta");
    const std::u16string project = Project(name, bytes);
    // EXPECT instead of ASSERT, because an ASSERT returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(DocDispatcher().OpenFile(project));
    return project;
  }
  static std::string Bytes(const std::u16string& path) {
    std::string bytes;
    // ReadWholeFile gives an error, so false is the success here.
    EXPECT_FALSE(platform::ReadWholeFile(Utf16ToUtf8(path), 1 << 20, bytes));
    return bytes;
  }
};

TEST_F(DocProjectTest, OpeningClosesTheOpenDocumentsAndOpensTheListedOnes) {
  TDocDispatcher& dispatcher = DocDispatcher();
  ASSERT_TRUE(dispatcher.OpenFile(Rtf("before.rtf", "before")));
  Rtf("a.rtf", "alpha");
  Rtf("b.rtf", "beta");
  // Of the three lines only two become documents, as the missing file is passed over and does not
  // stop the rest. The "*" brings b.rtf to the front and "!r" makes it read-only; before.rtf is
  // closed.
  const std::u16string project = Project("p.qdpr", "%a.rtf\r\n*%b.rtf!r\r\n%missing.rtf");

  ASSERT_TRUE(dispatcher.OpenFile(project));
  ASSERT_EQ(dispatcher.Documents().size(), 2u);
  EXPECT_EQ(FirstLine(*dispatcher.Documents()[0]), "alpha");
  TDoc& second = *dispatcher.Documents()[1];
  EXPECT_EQ(dispatcher.ActiveDocument(), &second);
  EXPECT_TRUE(FileStateOf(second).userReadOnly);
  ASSERT_NE(CurrentProject(), nullptr);
  EXPECT_EQ(ProjectDisplayName(*CurrentProject()), u"p");

  EXPECT_FALSE(dispatcher.OpenFile(project)) << "the current project is not opened again";
  EXPECT_EQ(dispatcher.Documents().size(), 2u);
}

TEST_F(DocProjectTest, AnotherProjectIsSavedBeforeItIsReplaced) {
  TDocDispatcher& dispatcher = DocDispatcher();
  const std::u16string first = OpenProjectOfTwo("first.qdpr", "*%a.rtf");
  // The document is opened after the project and is not in its file. It comes to the front, so
  // saving the first project must add it and move the "*" from a.rtf to it.
  ASSERT_TRUE(dispatcher.OpenFile(Rtf("c.rtf", "gamma")));

  ASSERT_TRUE(dispatcher.OpenFile(Project("second.qdpr", "%b.rtf")));
  EXPECT_EQ(Bytes(first), "%a.rtf\r\n*%c.rtf") << "the old project keeps what was open in it";
  ASSERT_EQ(dispatcher.Documents().size(), 1u);
  EXPECT_EQ(FirstLine(*dispatcher.Documents()[0]), "beta");
  EXPECT_EQ(ProjectDisplayName(*CurrentProject()), u"second");
}

TEST_F(DocProjectTest, ADocumentThatStaysOpenStopsTheProject) {
  TDocDispatcher& dispatcher = DocDispatcher();
  ASSERT_TRUE(dispatcher.OpenFile(Rtf("kept.rtf", "kept")));
  Rtf("a.rtf", "alpha");
  // This refuses every close, as when the user cancels; the project must then leave both the open
  // documents and the current project as they were.
  dispatcher.services.mayClose = [](TDoc&) { return false; };
  EXPECT_FALSE(dispatcher.OpenFile(Project("p.qdpr", "%a.rtf")));
  // The refusal is taken back at once, so that it cannot affect any closing that follows.
  dispatcher.services.mayClose = nullptr;
  ASSERT_EQ(dispatcher.Documents().size(), 1u);
  EXPECT_EQ(FirstLine(*dispatcher.Documents()[0]), "kept");
  EXPECT_EQ(CurrentProject(), nullptr);
}

TEST_F(DocProjectTest, ControlBytesAndUnreadableFilesOpenNothing) {
  TDocDispatcher& dispatcher = DocDispatcher();
  Rtf("a.rtf", "alpha");
  EXPECT_FALSE(dispatcher.OpenFile(Project("bin.qdpr", "%a.rtf\t")));
  EXPECT_TRUE(ui_->asked.empty()) << "a damaged file is ignored without a word";
  // A file that cannot be read is reported, unlike the damaged one above, so exactly one message
  // is expected in total.
  EXPECT_FALSE(dispatcher.OpenFile(Utf8ToUtf16((folder_ / "none.qdpr").string())));
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text, "Cannot open file \"" + (folder_ / "none.qdpr").string() + "\".");
  EXPECT_TRUE(dispatcher.Documents().empty());
  EXPECT_EQ(CurrentProject(), nullptr);
}

TEST_F(DocProjectTest, SavingWritesPortablePathsAndLeavesAnUnchangedFileAlone) {
  TDocDispatcher& dispatcher = DocDispatcher();
  Rtf("a.rtf", "alpha");
  Rtf("\xC3\xA9t\xC3\xA9.rtf", "summer");
  // The bytes are UTF-8 without the mark, so the first save has something to change: it adds the
  // mark and keeps the rest.
  const std::u16string project = Project("p.qdpr", "*%a.rtf\r\n%\xC3\xA9t\xC3\xA9.rtf!r");
  ASSERT_TRUE(dispatcher.OpenFile(project));
  // The "*" is written for the active document, so a.rtf must be in front for the expected bytes
  // to hold.
  dispatcher.SetActiveDocument(dispatcher.Documents()[0].get());

  ASSERT_TRUE(CurrentProject()->Save(project));
  EXPECT_EQ(Bytes(project), "\xEF\xBB\xBF*%a.rtf\r\n%\xC3\xA9t\xC3\xA9.rtf!r");
  // Both file times are set far back. Two saves in quick succession could otherwise carry the same
  // second, and a needless rewrite would go unnoticed.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Utf16ToUtf8(project).c_str(), old, 0), 0);
  ASSERT_TRUE(CurrentProject()->Save(project));
  struct stat info {};
  ASSERT_EQ(::stat(Utf16ToUtf8(project).c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1000000000) << "an unchanged project is not rewritten";

  // This closes the document with the accented name, the only path beyond ASCII.
  dispatcher.DocClosed(*dispatcher.Documents()[1]);
  ASSERT_TRUE(CurrentProject()->Save(project));
  EXPECT_EQ(Bytes(project), "*%a.rtf") << "no mark once every path is ASCII";
}

// At exit the settings keep what the next start reopens: the project when
// one is open, else the documents; nothing while reopening is off.
TEST_F(DocProjectTest, TheNextStartReopensTheProjectOrTheDocumentsOfThisRun) {
  TDocDispatcher& dispatcher = DocDispatcher();
  // The project is put into docs itself, so its own path can be stored in the short form
  // "%p.qdpr".
  const std::u16string project = OpenProjectOfTwo("docs/p.qdpr", "%a.rtf\r\n*%b.rtf!r");
  // A document without a file is now in front, which leaves no path to store as the one to
  // activate.
  ASSERT_NE(dispatcher.NewDocumentQuietly(), nullptr);

  TLoadSaveOptions options;
  // An old value is set first, so that the check shows the list being cleared and not merely left
  // empty.
  options.documentsToReload = u"%old.rtf";
  StoreDocumentsToReload(dispatcher, options);
  EXPECT_TRUE(options.documentsToReload.empty()) << "reopening is off";
  options.flags = kReloadDocumentsAtStartup;
  StoreDocumentsToReload(dispatcher, options);
  EXPECT_EQ(options.documentsToReload, u"%p.qdpr");
  EXPECT_TRUE(options.documentToActivate.empty()) << "the new document in front is no file";

  // The next run: the project and its front document come back.
  ResetDocDispatcher();
  // The current project is held apart from the dispatcher, so both must be reset to imitate a new
  // run.
  SetCurrentProject(nullptr);
  TDocDispatcher& next = DocDispatcher();
  // The document to activate is empty here, so it is the "*" in the project file that brings b.rtf
  // to the front.
  next.OpenStartupDocuments(options.documentsToReload, {}, true, options.documentToActivate);
  ASSERT_EQ(next.Documents().size(), 2u);
  ASSERT_NE(CurrentProject(), nullptr);
  EXPECT_EQ(CurrentProject()->path, project);
  EXPECT_EQ(next.ActiveDocument(), next.Documents()[1].get());
  EXPECT_TRUE(FileStateOf(*next.Documents()[1]).userReadOnly);

  // Without a project the documents are listed, read-only ones marked.
  SetCurrentProject(nullptr);
  // Putting a.rtf in front gives the settings a document to activate. The third run then shows
  // "alpha", although b.rtf is the last in the list.
  next.SetActiveDocument(next.Documents()[0].get());
  StoreDocumentsToReload(next, options);
  EXPECT_EQ(options.documentsToReload, u"%a.rtf;%b.rtf!r");
  ResetDocDispatcher();
  TDocDispatcher& third = DocDispatcher();
  third.OpenStartupDocuments(options.documentsToReload, {}, true, options.documentToActivate);
  ASSERT_EQ(third.Documents().size(), 2u);
  EXPECT_EQ(FirstLine(*third.ActiveDocument()), "alpha");
  EXPECT_TRUE(FileStateOf(*third.Documents()[1]).userReadOnly);
}

// The old file survives a write the file-size limit cuts short.
TEST_F(DocProjectTest, ASaveCutShortKeepsTheOldFile) {
  const std::u16string project = Project("p.qdpr", Lines(40));
  const fs::path copy = folder_ / "copy.qdpr";
  fs::copy_file(Utf16ToUtf8(project), copy);
  // At 65536 characters the new text is far beyond the 4096 bytes allowed below, so the write is
  // bound to fail part of the way.
  const std::string longer(1 << 16, 'x');

  // The size limit and the signal setting hold for a whole process, so the write runs in a child
  // and the test program keeps its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error that the code under test can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The reply is ready in case the failure is put to the user. The child then leaves through
    // _exit, which skips the fixture's destructor and so keeps the folder the parent still needs.
    // Its exit code is 0 when the write reported failure.
    ui_->answers = {kResultCancel};
    ::_exit(WriteProjectFile(project, "/" + longer) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code to read, so this comes before the check of the
  // code.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write is reported";
  // cmp -s prints nothing and returns 0 only for equal bytes, so the old project must match the
  // copy made before the write.
  const std::string cmp = "cmp -s '" + Utf16ToUtf8(project) + "' '" + copy.string() + "'";
  EXPECT_EQ(std::system(cmp.c_str()), 0);
}

}  // namespace
}  // namespace qm
