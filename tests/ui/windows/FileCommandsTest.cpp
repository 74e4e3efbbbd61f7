// The File commands over the dispatcher: each row runs one command on a
// small set of open documents and checks what is open and saved afterwards.
#include "ui/windows/FileCommands.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>

#include "core/settings/ConfigMan.h"
#include "core/FileList.h"
#include "document/EditingStats.h"
#include "document/Sections.h"
#include "editing/ClipboardManager.h"
#include "layout/SelectionState.h"
#include "program/DocFiles.h"
#include "support/OpenSaveFixture.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/windows/DocumentFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class FileCommandsTest : public testing::TOpenSaveTest {
 protected:
  FileCommandsTest() : saved_(SetCommandContext(MakeDispatcherCommandContext())) {
    EXPECT_TRUE(DocDispatcher().OpenFile(a_));
    EXPECT_TRUE(DocDispatcher().OpenFile(b_));
  }
  ~FileCommandsTest() override { SetCommandContext(std::move(saved_)); }

  std::vector<std::string> Open() const {
    std::vector<std::string> names;
    for (const auto& document : DocDispatcher().Documents()) {
      const fs::path path = Utf16ToUtf8(document->FileName);
      // New documents are numbered for the whole run: only the kind counts.
      names.push_back((document->Flag(kFlagNeverSaved) ? "new" + path.extension().string()
                                                       : path.filename().string()) +
                      (document->Modified ? "*" : ""));
    }
    return names;
  }

  std::u16string a_ = Rtf("a.rtf", "alpha");
  std::u16string b_ = Rtf("b.txt", "beta");
  std::unique_ptr<ICommandContext> saved_;
};

TEST_F(FileCommandsTest, CommandsChangeTheOpenDocumentsAsTheySay) {
  struct TCase {
    std::int32_t command;
    std::vector<std::string> open;  // after the command; "*" marks a modified one
  } const cases[] = {
      {100, {"a.rtf*", "b.txt*", "new.rtf"}},
      {1006, {"a.rtf*", "b.txt*", "new.txt"}},
      {180, {"a.rtf*", "b.txt"}},
      {220, {"a.rtf", "b.txt"}},
      {140, {"a.rtf*"}},
      {160, {}},
  };
  for (const TCase& test : cases) {
    ResetDocDispatcher();
    ASSERT_TRUE(DocDispatcher().OpenFile(a_));
    ASSERT_TRUE(DocDispatcher().OpenFile(b_));
    for (const auto& document : DocDispatcher().Documents()) document->SetModified(true);
    ExecuteFileCommand(test.command);
    EXPECT_EQ(Open(), test.open) << test.command;
  }
}

// The program's own context deletes a selected word with the spaces around
// it put right while "Smart Cut && Paste" is on, and leaves them as they
// were while it is off.
TEST_F(FileCommandsTest, ADeletedWordLeavesOneSpaceWithSmartCutAndPaste) {
  const std::u16string words = Rtf("words.rtf", "The lazy dog. Brown my cat.");
  const bool saved = ClipboardManager().Options.smartCutAndPaste;
  for (const bool smart : {true, false}) {
    ClipboardManager().Options.smartCutAndPaste = smart;
    ASSERT_TRUE(DocDispatcher().OpenFile(words));
    TDoc& document = *DocDispatcher().FindOpenDoc(words, true);
    Select(document, 0, 14, 0, 19, 0);
    {
      const TCommandTargetScope target(&document);
      DeleteSelection(false);
    }
    EXPECT_EQ(FirstLine(document), smart ? "The lazy dog. my cat." : "The lazy dog.  my cat.");
    DocDispatcher().DocClosed(document);
  }
  ClipboardManager().Options.smartCutAndPaste = saved;
}

// Commands whose tool the program lacks are never offered: each is
// disabled with a reason that names what is missing.
TEST_F(FileCommandsTest, CommandsWithoutTheirToolAreDisabledWithItsName) {
  const struct {
    std::int32_t command;
    const char* missing;
  } cases[] = {
      {123, "backup options dialog"},
      {231, "eBook export"},
      {233, "batch conversion"},
      {240, "document properties dialog"},
      {260, "page settings dialog"},
      {1420, "document bar"},
      {1426, "document bar"},
      {1429, "document bar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_FALSE(IsCommandEnabled(c.command));
    EXPECT_NE(DisabledReasonText().find(c.missing), std::string::npos) << DisabledReasonText();
  }
  // Projects and favourites are part of the program: their commands that
  // need no document are offered.
  for (const std::int32_t command : {1270, 1311, 1312}) EXPECT_TRUE(IsCommandEnabled(command)) << command;
}

// A picture file opens as a new document holding the picture, with nothing
// to undo; a file that only looks like a picture leaves no document behind.
TEST_F(FileCommandsTest, APictureFileOpensAsADocumentHoldingIt) {
  const fs::path picture = TempPath("dot.png");
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
  const fs::path fake = TempPath("fake.png");
  { std::ofstream(fake) << "not a picture"; }
  const std::size_t open = DocDispatcher().Documents().size();
  ASSERT_TRUE(OpenPictureAsDocument(Utf8ToUtf16(picture.string())));
  ASSERT_EQ(DocDispatcher().Documents().size(), open + 1);
  const TDoc& document = *DocDispatcher().Documents().back();
  EXPECT_EQ(document.Shapes.size(), 1u);
  EXPECT_TRUE(document.UndoList.empty());
  EXPECT_FALSE(OpenPictureAsDocument(Utf8ToUtf16(fake.string())));
  EXPECT_EQ(DocDispatcher().Documents().size(), open + 1);
}

// Opened files go on top of the recent-documents list; the list commands
// drop the files that are gone, or everything.
TEST_F(FileCommandsTest, TheRecentDocumentsListFollowsOpeningAndItsCommands) {
  TFileList& recent = GetConfigMan().RecentDocuments();
  recent.Clear();
  const std::u16string gone = Rtf("gone.rtf", "soon deleted");
  for (const std::u16string& path : {gone, a_}) {
    ResetDocDispatcher();
    DocDispatcher().services.addRecentFile = AddRecentDocument;
    ASSERT_TRUE(DocDispatcher().OpenFile(path));
  }
  ASSERT_EQ(recent.Count(), 2u);
  EXPECT_EQ(fs::path(Utf16ToUtf8(recent.Entries()[0])).filename(), "a.rtf");
  ResetDocDispatcher();
  fs::remove(Utf16ToUtf8(gone));
  ExecuteFileCommand(340);
  ASSERT_EQ(recent.Count(), 1u);
  EXPECT_EQ(fs::path(Utf16ToUtf8(recent.Entries()[0])).filename(), "a.rtf");
  ExecuteFileCommand(343);
  EXPECT_EQ(recent.Count(), 0u);
}

// Change page orientation turns the pages of the document as one step.
TEST_F(FileCommandsTest, ChangePageOrientationTurnsThePagesAndUndoTurnsThemBack) {
  TDoc& target = *DocDispatcher().ActiveDocument();
  const TPageParams before = target.PageSetupSectionOf(0).pageSetup;
  ASSERT_LT(before.pageWidth, before.pageHeight);
  ExecuteFileCommand(265);
  const TPageParams& after = target.PageSetupSectionOf(0).pageSetup;
  EXPECT_NE(after.landscape, 0);
  EXPECT_EQ(after.pageWidth, before.pageHeight);
  EXPECT_EQ(after.pageHeight, before.pageWidth);
  ASSERT_EQ(target.UndoList.size(), 1u);
  target.Undo(true);
  EXPECT_EQ(target.PageSetupSectionOf(0).pageSetup.pageWidth, before.pageWidth);
  EXPECT_EQ(target.PageSetupSectionOf(0).pageSetup.landscape, before.landscape);
}

// 1400 forgets the target's writing time and its stored record, 1401 those
// of every document; each is offered only while there is something to forget.
TEST_F(FileCommandsTest, WritingDataCommandsForgetTheTargetsOrEverything) {
  ForgetAllEditingStats();
  TDoc& target = *DocDispatcher().ActiveDocument();
  TDoc& other = *DocDispatcher().Documents().front();
  ASSERT_NE(&target, &other);
  EXPECT_FALSE(IsCommandEnabled(1400));
  EXPECT_FALSE(IsCommandEnabled(1401));
  for (TDoc* document : {&target, &other}) {
    document->EditingStats.editingTimeMs = 5000;
    RecordEditingStats(document->FileName, document->EditingStats, 46000);
  }
  ASSERT_TRUE(IsCommandEnabled(1400));
  ExecuteFileCommand(1400);
  EXPECT_EQ(target.EditingStats.editingTimeMs, 0);
  EXPECT_FALSE(FindEditingStats(target.FileName));
  EXPECT_TRUE(FindEditingStats(other.FileName));
  EXPECT_FALSE(IsCommandEnabled(1400));
  ASSERT_TRUE(IsCommandEnabled(1401));
  ExecuteFileCommand(1401);
  EXPECT_EQ(other.EditingStats.editingTimeMs, 0);
  EXPECT_FALSE(AnyEditingStatsRecorded());
  EXPECT_FALSE(IsCommandEnabled(1401));
}

TEST_F(FileCommandsTest, ReadOnlyReleasesTheFileAndTakesItBack) {
  TDoc& target = *DocDispatcher().ActiveDocument();
  ASSERT_TRUE(IsFileInUse(target.FileName));
  ExecuteFileCommand(121);
  EXPECT_TRUE(target.IsReadOnly());
  EXPECT_FALSE(IsFileInUse(target.FileName));
  ExecuteFileCommand(121);
  EXPECT_FALSE(target.IsReadOnly());
  EXPECT_TRUE(IsFileInUse(target.FileName));
}

}  // namespace
}  // namespace qm
