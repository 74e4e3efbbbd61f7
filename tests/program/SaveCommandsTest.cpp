// Saving never destroys a file: Save As over an existing file keeps its
// bytes when the write fails, refuses another open document's name, and a
// new or restored document is asked for a name; Save writes the own file,
// backs it up first and drops the safe copy.
#include "program/SaveCommands.h"

#include <filesystem>

#include "core/containers/ZipReader.h"
#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "formats/Dispatch.h"
#include "formats/FormatResult.h"
#include "formats/OpeningContext.h"
#include "program/DocFiles.h"
#include "program/SendFiles.h"
#include "support/ExternalTools.h"
#include "support/OpenSaveFixture.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::ShellQuoted;
using testing::TOpenSaveTest;

// Runs the save commands against real files in the test's own folder, with the dialogs replaced by
// scripted answers. The constructor installs the save services, and their hooks share two lists
// with the tests: a test fills choices_ before it saves and reads proposed_ afterwards to see how
// often a name was asked for. Some tests copy the installed services, replace one hook and install
// the copy, so the other hooks keep working as set up here.
class SaveCommandsTest : public TOpenSaveTest {
 protected:
  SaveCommandsTest() {
    TSaveServices services;
    services.chooseSaveName = [this](TDoc&, TSaveDialogRequest& request) {
      // The proposal is recorded before the empty check, so a cancelled dialog still counts. With
      // choices_ empty the hook returns false, which the save reports as kSaveCancelled.
      proposed_.push_back(request.fileName);
      if (choices_.empty()) return false;
      request.fileName = choices_.front();
      choices_.erase(choices_.begin());
      return true;
    };
    services.openDocumentOf = [](const std::u16string& path, const TDoc* except) -> TDoc* {
      TDoc* open = DocDispatcher().FindOpenDoc(path, true);
      // The document being saved must not count as a conflict with itself, so a match equal to
      // except is reported as no document. Without this a save under the document's own name would
      // look like overwriting an open file.
      return open == except ? nullptr : open;
    };
    services.backupSettings = [this] {
      TBackupSettings settings;
      settings.enabled = true;
      settings.folder = Utf8ToUtf16((folder_ / "backup").string());
      // Recycling here simply deletes the file, so no test touches the desktop's trash. The result
      // is true only when there was a file to remove.
      settings.recycle = [](const std::u16string& path) { return fs::remove(Utf16ToUtf8(path)); };
      return settings;
    };
    SetSaveServices(std::move(services));
  }
  // One test installs a Word writer that fails on purpose. Replacing it with an empty one here
  // keeps that failure from reaching later tests, even when the test stops early.
  ~SaveCommandsTest() override { SetFormatWriter(kFormatWord, {}); }

  // Opens a file and returns the document that is active afterwards, relying on the opened file
  // becoming the active one. It uses EXPECT because gtest's ASSERT macros need a function that
  // returns void.
  TDoc& Open(const std::u16string& file) {
    EXPECT_TRUE(DocDispatcher().OpenFile(file));
    return *DocDispatcher().ActiveDocument();
  }

  // Names the dialog will return, taken from the front, one for each time it is shown.
  std::vector<std::u16string> choices_;
  // The file name each dialog was opened with, as it stood before the scripted choice replaced it.
  std::vector<std::u16string> proposed_;
};

TEST_F(SaveCommandsTest, AFailedSaveAsLeavesTheExistingTargetIntact) {
  const std::u16string target = Rtf("target.doc", "the old contents");
  const std::string before = ReadFileBytes(Utf16ToUtf8(target));
  TDoc& document = Open(Rtf("source.rtf", "new"));
  document.Format = kFormatWord;
  // The writer fails without writing a byte, so a changed target could only come from the save
  // routine's own handling of the file.
  SetFormatWriter(kFormatWord, [](TSaveContext&) {
    return TFormatResult::Failed(TFormatFailure::kInputOutput, "disk full");
  });
  ui_->answers = {kResultCancel};
  // The target is passed in directly and choices_ is empty. Had the name been asked for, the
  // result would be kSaveCancelled instead of kSaveFailed.
  EXPECT_EQ(SaveDocumentAs(document, target, false), kSaveFailed);
  EXPECT_EQ(ReadFileBytes(Utf16ToUtf8(target)), before);
  // Rtf writes the same file again and returns its path, so this checks that the failed save did
  // not rename the document.
  EXPECT_EQ(document.FileName, Rtf("source.rtf", "new"));
}

TEST_F(SaveCommandsTest, SaveAsReplacesAFileAndTheDocumentTakesItsName) {
  const std::u16string target = Rtf("target.rtf", "the old contents");
  TDoc& document = Open(Rtf("source.rtf", "new words"));
  // Marked as modified so that the cleared flag after the save proves something.
  document.SetModified(true);
  choices_ = {target};
  ASSERT_EQ(SaveDocumentAs(document, document.FileName, true), kSaved);
  EXPECT_EQ(document.FileName, target);
  EXPECT_FALSE(document.Modified);
  EXPECT_NE(ReadFileBytes(Utf16ToUtf8(target)).find("new words"), std::string::npos);
  EXPECT_TRUE(IsFileInUse(target)) << "the saved file is held again";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "backup"), {}), 1)
      << "the replaced file was backed up";
}

TEST_F(SaveCommandsTest, SaveAsRefusesTheNameOfAnotherOpenDocument) {
  const std::u16string other = Rtf("other.rtf", "other");
  Open(other);
  TDoc& document = Open(Rtf("mine.rtf", "mine"));
  const std::u16string elsewhere = Utf8ToUtf16((folder_ / "docs" / "free.rtf").string());
  // The first name belongs to an open document and is refused with one message. The dialog then
  // comes back and takes the second, so a single SaveDocumentAs call uses up both entries.
  choices_ = {other, elsewhere};
  ASSERT_EQ(SaveDocumentAs(document, document.FileName, true), kSaved);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_NE(ui_->asked[0].text.find("You cannot overwrite open documents"), std::string::npos);
  EXPECT_EQ(document.FileName, elsewhere);
  EXPECT_NE(ReadFileBytes(Utf16ToUtf8(other)).find("other"), std::string::npos);
}

TEST_F(SaveCommandsTest, SaveAsksForANameWhereTheDocumentHasNoneItMayWrite) {
  TDocDispatcher& dispatcher = DocDispatcher();
  ASSERT_NE(dispatcher.NewDocumentQuietly(), nullptr);
  EXPECT_EQ(SaveDocument(*dispatcher.ActiveDocument()), kSaveCancelled);
  EXPECT_EQ(proposed_.size(), 1u) << "a new document asks";

  TDoc& restored = Open(Rtf("r.rtf", "restored"));
  // The document has a file name of its own, so the restored mark alone is what makes the save
  // ask. The count below is 2 because proposed_ still holds the new document's entry.
  FileStateOf(restored).restored = true;
  EXPECT_EQ(SaveDocument(restored), kSaveCancelled);
  EXPECT_EQ(proposed_.size(), 2u) << "a restored document asks";
}

TEST_F(SaveCommandsTest, SaveWritesTheOwnFileAndDropsTheSafeCopy) {
  const std::u16string file = Rtf("own.rtf", "text");
  TDoc& document = Open(file);
  document.SetModified(true);
  AutoSaveSafeCopy(document);
  // The name is copied before the save, so the check that the file is gone does not depend on what
  // the save leaves in SafeCopyName.
  const std::u16string copy = document.SafeCopyName;
  ASSERT_TRUE(fs::exists(Utf16ToUtf8(copy)));

  ASSERT_EQ(SaveDocument(document), kSaved);
  EXPECT_TRUE(proposed_.empty());
  EXPECT_FALSE(document.Modified);
  EXPECT_FALSE(fs::exists(Utf16ToUtf8(copy)));
  EXPECT_FALSE(document.Flag(kFlagSafeCopyExists));
  EXPECT_TRUE(IsFileInUse(file));
}

// "Save to Backups" copies the file as it is on disk when nothing changed,
// and the document as it stands (written afresh) when it did; even with
// backups off, and always under the document's own stamped name.
TEST_F(SaveCommandsTest, SaveToBackupsCopiesTheFileOrTheCurrentState) {
  const std::u16string file = Rtf("own.rtf", "text");
  TDoc& document = Open(file);
  // Only backupSettings is replaced. The new settings give a folder but leave enabled at its
  // default, unlike those of the fixture.
  TSaveServices services = SaveServices();
  services.backupSettings = [this] {
    TBackupSettings settings;
    settings.folder = Utf8ToUtf16((folder_ / "backup").string());
    return settings;
  };
  SetSaveServices(std::move(services));
  const std::string onDisk = ReadFileBytes(Utf16ToUtf8(file));
  for (const bool modified : {false, true}) {
    SCOPED_TRACE(modified);
    // Emptied for each round, so the single copy found below must come from this round's call.
    fs::remove_all(folder_ / "backup");
    document.SetModified(modified);
    ASSERT_TRUE(SaveToBackups(document));
    std::vector<fs::path> copies;
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "backup"))
      if (entry.is_regular_file()) copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    const auto split = SplitBackupStamp(Utf8ToUtf16(copies[0].filename().string()));
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->first, u"own.rtf");
    // One line covers both rounds: the unmodified document's copy must equal the file byte for
    // byte, and the modified one's must differ because it was written afresh.
    EXPECT_EQ(ReadFileBytes(copies[0]) == onDisk, !modified);
    EXPECT_EQ(document.Modified, modified) << "the document stays as it was";
  }
}

TEST_F(SaveCommandsTest, AnArchiveHoldsTheCurrentStateUnderTheDocumentsOwnNames) {
  TDoc& saved = Open(Rtf("saved.rtf", "as on disk"));
  TDoc& edited = Open(Rtf("edited.rtf", "the document's text"));
  edited.SetModified(true);
  // The text in memory and the text on disk now differ, so the archive shows which one was used.
  // The modified document must supply "the document's text", not the newer bytes on disk.
  Rtf("edited.rtf", "changed on disk since");
  const std::vector<TDoc*> documents{&saved, &edited};
  // Several documents give a name made from their count, here 2, while a single one lends its own
  // name with the extension changed to zip.
  EXPECT_EQ(ZipNameOf(documents), u"2_files.zip");
  EXPECT_EQ(ZipNameOf({&edited}), u"edited.zip");
  const fs::path archive = folder_ / "docs" / "out.zip";
  ASSERT_TRUE(ZipDocuments(documents, Utf8ToUtf16(archive.string())));

  TUnpackedZip zip;
  ASSERT_TRUE(zip.Open(Utf8ToUtf16(archive.string())));
  ASSERT_TRUE(zip.Find(u"edited.rtf") && zip.Find(u"saved.rtf"));
  const TReadResult<std::string> editedBytes = zip.ReadMember(*zip.Find(u"edited.rtf"), 1 << 20);
  ASSERT_TRUE(editedBytes);
  EXPECT_NE(editedBytes->find("the document's text"), std::string::npos);
  const TReadResult<std::string> savedBytes = zip.ReadMember(*zip.Find(u"saved.rtf"), 1 << 20);
  ASSERT_TRUE(savedBytes);
  // The unmodified document goes in as its file stands, not written again, so the bytes must match
  // exactly.
  EXPECT_EQ(*savedBytes, ReadFileBytes(folder_ / "docs" / "saved.rtf"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "temp"), {}), 1)
      << "only the emptied folder of the temporary copy is left";
}

TEST_F(SaveCommandsTest, SavingOffersThePropertiesOncePerDocumentAndTheyComeBackExactly) {
  GetConfigMan().Options().loadSave.flags |= 4;  // "Offer document properties on saving"
  std::vector<std::u16string> offeredTitles;
  bool cancel = false;
  TSaveServices services = SaveServices();
  services.editDocProperties = [&](TDocProps& props) {
    offeredTitles.push_back(props.Title);
    if (cancel) return false;
    // The literal is 13 UTF-16 units long, counting its three spaces, so 2048 - 13 = 2035 repeated
    // letters bring the subject to exactly 2,048 units.
    props.Subject = u"Grüße aus 東京 " + std::u16string(2048 - 13, u'ė');
    return true;
  };
  SetSaveServices(std::move(services));
  TDoc& document = Open(Rtf("offer.rtf", "A first sentence. And more."));
  document.SetModified(true);
  ASSERT_EQ(SaveDocument(document), kSaved);
  document.SetModified(true);
  ASSERT_EQ(SaveDocument(document), kSaved);
  ASSERT_EQ(offeredTitles.size(), 1u) << "asked once per document";
  EXPECT_EQ(offeredTitles[0], u"A first sentence") << "an empty title is proposed from the text";
  const TDocProps saved = document.Props;
  ASSERT_EQ(saved.Subject.size(), 2048u);
  const std::u16string file = document.FileName;
  // The properties and file name were copied out above, as nothing may rely on the document once
  // it is closed. Closing it first means the properties compared below are read from the file, not
  // from the open document.
  DocDispatcher().DocClosed(document);
  TDoc& reopened = Open(file);
  EXPECT_EQ(reopened.Props.Title, saved.Title);
  EXPECT_EQ(reopened.Props.Subject, saved.Subject) << "non-ASCII and 2,048 long";
  // The hook captures cancel by reference, so setting it here changes the installed service. A
  // second document is needed because the first has already had its offer.
  cancel = true;
  TDoc& other = Open(Rtf("other.rtf", "Other."));
  other.SetModified(true);
  EXPECT_EQ(SaveDocument(other), kSaveCancelled) << "a cancelled offer cancels the save";
  EXPECT_EQ(offeredTitles.size(), 2u);
  GetConfigMan().Options().loadSave.flags &= ~4;
}

TEST_F(SaveCommandsTest, ATemplateIsSavedOnlyUnderTheTemplatesFolder) {
  const fs::path templates = folder_ / "templates";
  TDoc& document = Open(Rtf("letter.rtf", "Dear reader."));
  const std::u16string outside = Utf8ToUtf16((folder_ / "docs" / "t.rtf").string());
  const std::u16string inside = Utf8ToUtf16((templates / "letters" / "t.rtf").string());
  fs::create_directories(templates / "letters");
  // The first choice lies outside the templates folder and is refused, the second lies in a
  // subfolder of it and is accepted.
  choices_ = {outside, inside};
  ASSERT_EQ(SaveDocumentAsTemplate(document), kSaved);
  ASSERT_EQ(proposed_.size(), 2u) << "the dialog came back after the refusal";
  // The proposal joins the templates folder with the document's own file name, although the
  // document lies elsewhere.
  EXPECT_EQ(proposed_[0], Utf8ToUtf16((templates / "letter.rtf").string()));
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text,
            "Document templates should be stored under this folder (or any of its "
            "subfolders):\r\r" + templates.string());
  EXPECT_FALSE(fs::exists(Utf16ToUtf8(outside)));
  EXPECT_NE(ReadFileBytes(Utf16ToUtf8(inside)).find("Dear reader."), std::string::npos);
  EXPECT_EQ(document.FileName, Rtf("letter.rtf", "Dear reader.")) << "the document keeps its name";
}

// A file of the templates folder opened as any document starts an untitled
// document on it, so that a save asks for a name instead of overwriting the
// template; "Document templates" opens the file itself for editing.
TEST_F(SaveCommandsTest, OpeningATemplateStartsAnUntitledDocumentOnIt) {
  const fs::path folder = folder_ / "templates" / "letters";
  fs::create_directories(folder);
  const std::string bytes = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Dear reader,\\par}";
  testing::WriteFileBytes(folder / "Formal.rtf", bytes);
  const std::u16string path = Utf8ToUtf16((folder / "Formal.rtf").string());

  TDoc& document = Open(path);
  EXPECT_TRUE(document.Flag(kFlagNeverSaved));
  EXPECT_NE(document.FileName, path);
  EXPECT_EQ(FirstLine(document), "Dear reader,");
  EXPECT_TRUE(document.FileName.ends_with(u".rtf")) << Utf16ToUtf8(document.FileName);
  // No choice is scripted, so the save ends as cancelled and the template's bytes can be compared
  // with the originals.
  EXPECT_EQ(SaveDocument(document), kSaveCancelled);
  ASSERT_EQ(proposed_.size(), 1u) << "the save asked for a name";
  EXPECT_NE(proposed_[0], path);
  EXPECT_EQ(ReadFileBytes((folder / "Formal.rtf").string()), bytes);

  TDocDispatcher& dispatcher = DocDispatcher();
  // The same path opened with kOpenDocTemplateItself keeps its name and is not marked as never
  // saved, so a save would go to the template.
  ASSERT_TRUE(dispatcher.OpenDocument(path, kDetectFormat, kOpenDocTemplateItself));
  TDoc& edited = *dispatcher.ActiveDocument();
  EXPECT_EQ(edited.FileName, path);
  EXPECT_FALSE(edited.Flag(kFlagNeverSaved));
  EXPECT_TRUE(edited.IsTemplateDocument());
}

// The peers tests compare with LibreOffice and run apart.
class SaveCommandsPeersTest : public SaveCommandsTest {};

TEST_F(SaveCommandsPeersTest, ASelectionOfTwoRangesSavesBothAndItsSentenceAsTitle) {
  SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP();
  const fs::path source = folder_ / "docs" / "three.rtf";
  testing::WriteFileBytes(source,
                          "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Alpha one. Still alpha.\\par "
                          "Bravo two.\\par Charlie three!\\par}");
  TDoc& document = Open(Utf8ToUtf16(source.string()));
  // Characters 0 to 10 of paragraph 0 are "Alpha one." with its full stop. The second range, 0 to
  // 13 of paragraph 2, is "Charlie three" without the exclamation mark, and paragraph 1 stays
  // unselected.
  document.Selection.SetRange(0, 0, 0, 10);
  TDocRange second;
  MakeRange(second, 2, 0, 2, 13);
  document.Selection.Insert(1, second);
  GetConfigMan().Options().general.saveSelectionFormat = kFormatRTF;
  const fs::path target = folder_ / "docs" / "picked.rtf";
  choices_ = {Utf8ToUtf16(target.string())};
  ASSERT_EQ(SaveSelectionAs(document), kSaved);
  EXPECT_EQ(document.FileName, Utf8ToUtf16(source.string()));
  EXPECT_NE(ReadFileBytes(target.string()).find("{\\title Alpha one}"), std::string::npos)
      << "the title is the sentence at the start, without its full stop";

  const fs::path work = folder_ / "lo";
  // The profile lies in the test's folder, so the conversion neither uses nor changes the user's
  // own LibreOffice settings. The output takes the source's base name, hence picked.txt.
  testing::CommandOutput("soffice -env:UserInstallation=file://" + (work / "profile").string() +
                         " --headless --convert-to txt:Text --outdir " + ShellQuoted(work) + " " +
                         ShellQuoted(target) + " >/dev/null 2>&1");
  const std::string text = ReadFileBytes((work / "picked.txt").string());
  EXPECT_NE(text.find("Alpha one."), std::string::npos) << text;
  EXPECT_NE(text.find("Charlie three"), std::string::npos) << text;
  EXPECT_EQ(text.find("Bravo"), std::string::npos) << "what lies between is left out: " << text;
}

}  // namespace
}  // namespace qm
