// The dispatcher as the one owner of open documents: a file open already is
// brought forward or, when changed, reverted only on request; the untouched
// start-up document gives way to the first file; the limit refuses the
// 101st document but not a restored safe copy; safe copies are offered,
// restored under their own names and kept from a second instance.
#include "program/DocDispatcher.h"

#include <unistd.h>

#include <filesystem>

#include "core/Files.h"
#include "layout/ViewGeometry.h"
#include "program/DocFiles.h"
#include "support/OpenSaveFixture.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TOpenSaveTest;

using DocDispatcherTest = TOpenSaveTest;

// Needs a second file in front, since with a.rtf still active the activation check would pass even
// if the dispatcher did nothing.
TEST_F(DocDispatcherTest, AnOpenFileIsActivatedNotReopened) {
  TDocDispatcher& dispatcher = DocDispatcher();
  const std::u16string file = Rtf("a.rtf", "alpha");
  ASSERT_TRUE(dispatcher.OpenFile(file));
  TDoc* first = dispatcher.ActiveDocument();
  ASSERT_TRUE(dispatcher.OpenFile(Rtf("b.rtf", "beta")));

  // False here means that no document was opened, not that the call had no effect: the next check
  // finds the active document changed.
  EXPECT_FALSE(dispatcher.OpenFile(file));
  EXPECT_EQ(dispatcher.ActiveDocument(), first);
  EXPECT_EQ(dispatcher.Documents().size(), 2u);
  EXPECT_TRUE(ui_->asked.empty()) << "an unchanged document is not questioned";
}

// The view is made before the file is read into the document, and the zoom
// the user then chooses is what a save writes.
TEST_F(DocDispatcherTest, TheViewShowsTheFilesZoomAndKeepsTheUsersForSaving) {
  TDocDispatcher& dispatcher = DocDispatcher();
  // The doubled backslash puts the RTF control word \viewscale150 in front of the text, so the
  // zoom comes from the file's content.
  ASSERT_TRUE(dispatcher.OpenFile(Rtf("zoomed.rtf", "\\viewscale150 zoomed")));
  TDoc& document = *dispatcher.ActiveDocument();
  EXPECT_EQ(ViewOf(document).Zoom, 150);
  // SavedView holds what a save writes, so a zoom set on the view must reach it too; otherwise the
  // file would keep its 150.
  SetZoom(document, 80);
  EXPECT_EQ(document.SavedView.zoom, 80);
}

TEST_F(DocDispatcherTest, AChangedOpenDocumentRevertsOnlyOnYes) {
  TDocDispatcher& dispatcher = DocDispatcher();
  const std::u16string file = Rtf("a.rtf", "saved text");
  ASSERT_TRUE(dispatcher.OpenFile(file));
  TDoc* open = dispatcher.ActiveDocument();
  open->SetModified(true);

  // Answers are queued before the call that asks, because OpenFile puts its question and acts on
  // the reply before it returns.
  ui_->answers = {kResultNo};
  EXPECT_FALSE(dispatcher.OpenFile(file));
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_NE(ui_->asked[0].text.find("already being edited"), std::string::npos);
  EXPECT_EQ(dispatcher.ActiveDocument(), open);
  EXPECT_TRUE(open->Modified);

  // From here on the document is fetched from the dispatcher again; the test does not rely on the
  // pointer taken before the revert still being good.
  ui_->answers = {kResultYes};
  EXPECT_TRUE(dispatcher.OpenFile(file));
  // A count of one shows that the reread file took the place of the changed document instead of
  // opening beside it.
  ASSERT_EQ(dispatcher.Documents().size(), 1u);
  EXPECT_FALSE(dispatcher.ActiveDocument()->Modified);
  EXPECT_EQ(FirstLine(*dispatcher.ActiveDocument()), "saved text");
}

TEST_F(DocDispatcherTest, TheUntouchedStartDocumentGivesWayToTheFirstFileOnly) {
  TDocDispatcher& dispatcher = DocDispatcher();
  ASSERT_NE(dispatcher.NewDocumentQuietly(), nullptr);
  // One untouched document plus one file leaves one document. Below, the same two steps start from
  // a.rtf and end with three: a.rtf, the new document and b.rtf.
  ASSERT_TRUE(dispatcher.OpenFile(Rtf("a.rtf", "alpha")));
  ASSERT_EQ(dispatcher.Documents().size(), 1u);
  EXPECT_EQ(FirstLine(*dispatcher.Documents()[0]), "alpha");

  ASSERT_NE(dispatcher.NewDocumentQuietly(), nullptr);
  ASSERT_TRUE(dispatcher.OpenFile(Rtf("b.rtf", "beta")));
  EXPECT_EQ(dispatcher.Documents().size(), 3u) << "a later new document stays";
}

TEST_F(DocDispatcherTest, TheHundredAndFirstIsRefusedARestoredCopyIsNot) {
  TDocDispatcher& dispatcher = DocDispatcher();
  const std::u16string file = Rtf("a.rtf", "alpha");
  // Exactly 100 documents fill the limit without a message, so the single question counted below
  // can only come from the refused OpenFile.
  for (int i = 0; i < 100; ++i) ASSERT_NE(dispatcher.NewDocumentQuietly(), nullptr) << i;
  EXPECT_TRUE(ui_->asked.empty());

  EXPECT_FALSE(dispatcher.OpenFile(file));
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text, "No more than 100 documents can be opened at a time.");

  // Any RTF file under a name like ~Qlm7.qad in the temp folder counts as a safe copy, and as no
  // process holds this one in use, the search offers it. Restoring then takes the count from 100
  // to 101.
  ASSERT_TRUE(fs::copy_file(Utf16ToUtf8(file), TempPath("~Qlm7.qad")));
  ASSERT_TRUE(dispatcher.FindSafeCopies());
  dispatcher.RestoreSafeCopies();
  EXPECT_EQ(dispatcher.Documents().size(), 101u);
}

TEST_F(DocDispatcherTest, SafeCopiesAreFoundRestoredOrDeleted) {
  TDocDispatcher& dispatcher = DocDispatcher();
  const std::u16string file = Rtf("report.rtf", "typed text");
  ASSERT_TRUE(dispatcher.OpenFile(file));
  TDoc& document = *dispatcher.ActiveDocument();
  document.SetModified(true);
  AutoSaveSafeCopy(document);
  ASSERT_TRUE(document.Flag(kFlagSafeCopyExists));
  // The path is copied out now because the document is closed further down, after which neither
  // the reference nor its SafeCopyName may be used.
  const fs::path copy = Utf16ToUtf8(document.SafeCopyName);
  EXPECT_TRUE(IsFileInUse(document.SafeCopyName));
  EXPECT_FALSE(dispatcher.FindSafeCopies()) << "a running instance's copies are not offered";

  // What a crash leaves: the copy unlocked, with an empty and a foreign file.
  ASSERT_TRUE(fs::copy_file(copy, TempPath("~Qlm90.qad")));
  // These two must not be offered. The empty ~Qlm91.qad is deleted by the search itself, while
  // ~Qlm92.qadx has another extension and must still be there at the end of the test.
  testing::WriteFileBytes(TempPath("~Qlm91.qad"), "");
  testing::WriteFileBytes(TempPath("~Qlm92.qadx"), "not ours");
  dispatcher.DocClosed(document);
  EXPECT_FALSE(fs::exists(copy)) << "a normal close deletes the copy";

  ASSERT_TRUE(dispatcher.FindSafeCopies());
  // Only ~Qlm90.qad is left to count: the document's own copy went when it was closed, ~Qlm91.qad
  // was empty and ~Qlm92.qadx does not match.
  EXPECT_EQ(dispatcher.SafeCopiesFound().size(), 1u);
  EXPECT_FALSE(fs::exists(TempPath("~Qlm91.qad")));

  ui_->answers = {kResultYes};
  dispatcher.OfferSafeCopies();
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text, "Quilmere has found Safe Copies (1). Restore documents?");
  ASSERT_EQ(dispatcher.Documents().size(), 1u);
  TDoc& restored = *dispatcher.Documents()[0];
  // The document goes by the name of the file it was made from, not by ~Qlm90.qad, and it counts
  // as modified, so the recovered text is still to be saved.
  EXPECT_EQ(restored.FileName, file);
  EXPECT_TRUE(restored.Modified);
  EXPECT_TRUE(FileStateOf(restored).restored);
  EXPECT_EQ(FirstLine(restored), "typed text");
  // The safe copy outlives the restoring and goes only when the restored document is closed.
  dispatcher.DocClosed(restored);
  EXPECT_FALSE(fs::exists(TempPath("~Qlm90.qad")));

  ASSERT_TRUE(fs::copy_file(Utf16ToUtf8(file), TempPath("~Qlm93.qad")));
  ASSERT_TRUE(dispatcher.FindSafeCopies());
  // Answering no deletes the copies that were offered, so they do not come up again at the next
  // start.
  ui_->answers = {kResultNo};
  dispatcher.OfferSafeCopies();
  EXPECT_FALSE(fs::exists(TempPath("~Qlm93.qad")));
  EXPECT_TRUE(fs::exists(TempPath("~Qlm92.qadx")));
}

TEST_F(DocDispatcherTest, TheCleanUpAtExitKeepsSafeCopiesNotRestored) {
  // Both names share the prefix, so the extension alone decides: .qad may hold unsaved work and
  // stays, .tmp goes.
  testing::WriteFileBytes(TempPath("~Qlm1.qad"), "{\\rtf1 x\\par}");
  testing::WriteFileBytes(TempPath("~Qlm2.tmp"), "scratch");
  DeleteLeftoverTempFiles({});
  EXPECT_TRUE(fs::exists(TempPath("~Qlm1.qad")));
  EXPECT_FALSE(fs::exists(TempPath("~Qlm2.tmp")));
}

TEST_F(DocDispatcherTest, StartUpReloadsThePreviousRunReadOnlyWhereMarked) {
  TDocDispatcher& dispatcher = DocDispatcher();
  const std::u16string a = Rtf("a.rtf", "alpha");
  const std::u16string b = Rtf("b.rtf", "beta");
  // The list joins paths with a semicolon, and a trailing "!r" marks one as read-only. Here only
  // b.rtf carries it, so only the second document may have the flag.
  dispatcher.OpenStartupDocuments(a + u";" + b + u"!r", {}, false);
  ASSERT_EQ(dispatcher.Documents().size(), 2u);
  EXPECT_FALSE(dispatcher.Documents()[0]->Flag(kFlagOpenedReadOnly));
  EXPECT_TRUE(dispatcher.Documents()[1]->Flag(kFlagOpenedReadOnly));
  EXPECT_TRUE(fs::exists(folder_ / "templates" / "Normal.rtf"));
  EXPECT_TRUE(fs::exists(folder_ / "templates" / "Plain.rtf"));
}

}  // namespace
}  // namespace qm
