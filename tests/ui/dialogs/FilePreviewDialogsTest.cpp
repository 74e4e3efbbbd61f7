// The open dialog's preview and folder history driven offscreen: a corpus
// DOCX in each preview mode (pictures to look at), its property lines held
// against python-docx's reading, plain text with only its creation time,
// patterns and folders that preview nothing, the history's commands, and an
// encrypted document that asks for its password once and forgets it when
// the dialog is cancelled.
#include <QComboBox>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "core/Encrypt.h"
#include "core/FileList.h"
#include "core/Files.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "formats/Dispatch.h"
#include "formats/EncryptedDocument.h"
#include "program/Templates.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/FilePreviewPanel.h"
#include "ui/windows/DocumentPreviewer.h"
#include "ui/windows/FileCommands.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The tests feed documents, pictures and odd paths either to a bare preview panel or to a whole
// open dialog, and check what was loaded and which controls show. Dialog tests hand TOnModal an
// action before they call Execute, because Execute blocks until the dialog closes; the action
// works on the running dialog and ends it with accept or reject. Dialog memory, folder history and
// the preview password live outside the dialog objects, so the fixture clears them around each
// test.
constexpr const char* kCorpusDocx = "docx/TestPoiXMLDocumentCorePropertiesGetKeywords.docx";

// The Open command's filter, on "All Document Types".
std::string OpenFilter() { return OpenDocumentFilter(); }
// Must follow the list that OpenDocumentFilter builds: a filter put in ahead of this one shifts
// the number.
constexpr std::int32_t kAllDocumentTypes = 8;

// The paragraphs of a document, without their marks; empty ones left out.
std::vector<std::string> Lines(const TDoc& document) {
  std::vector<std::string> lines;
  for (std::int32_t i = 0; i < document.ParCount(); ++i) {
    // Works on a copy so that the closing control characters can be cut off. A tab is also below
    // the space but is spared, so a line such as "Title:" plus a tab and no value can still be
    // split at the tab.
    std::u16string text(document.Par(i).GetText().View());
    while (!text.empty() && text.back() < u' ' && text.back() != u'\t') text.pop_back();
    if (!text.empty()) lines.push_back(Utf16ToUtf8(text));
  }
  return lines;
}

// Runs the event loop for 20 ms so that pending show and paint events are delivered before
// visibility is checked or a picture is grabbed.
void WaitForPaint() { QTest::qWait(20); }

class FilePreviewDialogsTest : public ::testing::Test, protected testing::TWithTestServices {
 protected:
  void SetUp() override {
    FileDialogMemory() = {};
    GetConfigMan().DocumentFolders().Clear();
    ForgetPreviewPassword();
  }
  // Clears the same state again, so that tests of other fixtures in this process do not inherit a
  // folder, a mode or a password from here.
  void TearDown() override {
    FileDialogMemory() = {};
    GetConfigMan().DocumentFolders().Clear();
    ForgetPreviewPassword();
  }

  // A slash at the end of the name survives the join: "one/" gives a path ending in "one/", the
  // form in which the history tests add their folders.
  std::u16string Path(std::string_view name) const {
    return Utf8ToUtf16((folder_.Path() / name).string());
  }

  // googletest builds a new fixture object for each test, so files written by one test are not
  // seen by the next.
  testing::TTempFolder folder_;
};

TEST_F(FilePreviewDialogsTest, PicturesOfACorpusDocumentInEveryPreviewMode) {
  const fs::path corpus = testing::SharedDir() / "corpus" / kCorpusDocx;
  if (!fs::exists(corpus)) GTEST_SKIP() << "the shared corpus is not here";
  TExOpenDialog dialog;
  dialog.filter = OpenFilter();
  dialog.filterIndex = kAllDocumentTypes;
  dialog.fileName = Utf8ToUtf16(corpus.string());
  // Set up before Execute below, which does not return until this action has closed the dialog.
  uitest::TOnModal act([&](QWidget& modal) {
    TFilePreviewPanel* panel = dialog.PreviewPanel();
    ASSERT_NE(panel, nullptr);
    // One dialog goes through the three modes in turn, so each pass also checks the change from
    // the mode before it.
    for (const int mode : {kPreviewReadable, kPreviewPageLayout, kPreviewProperties}) {
      SCOPED_TRACE(mode);
      panel->ModeChanged(mode);
      panel->ShowPreview(Utf8ToUtf16(corpus.string()));
      WaitForPaint();
      EXPECT_TRUE(panel->Loaded());
      EXPECT_TRUE(panel->PaintBox()->isVisible());
      EXPECT_EQ(panel->ZoomButton()->isVisible(), mode != kPreviewProperties);
      EXPECT_EQ(FileDialogMemory().previewMode, mode) << "the mode is remembered";
      // The pictures are saved for a person to look at; nothing here compares them.
      uitest::SaveForLooking(modal.grab(),
                             QString("open-preview-mode-%1").arg(mode) + uitest::ScaleSuffix());
    }
    dynamic_cast<QDialog&>(modal).reject();
  });
  EXPECT_FALSE(dialog.Execute());
  // Without this the test would pass even if the action, which holds nearly all the checks, had
  // never run.
  EXPECT_TRUE(act.Ran());
}

TEST_F(FilePreviewDialogsTest, ThePropertyLinesAreThoseOtherReadersFindInTheFile) {
  const fs::path corpus = testing::SharedDir() / "corpus" / kCorpusDocx;
  if (!fs::exists(corpus)) GTEST_SKIP() << "the shared corpus is not here";
  // The script prints one line per property, label, tab and value, with the labels spelled as the
  // panel spells them, so both sides can be looked up by the same key. Its error output is
  // dropped, and a failed run skips the test.
  const auto python = testing::CommandOutput(
      "/usr/bin/python3 -c 'import docx,sys\n"
      "p=docx.Document(sys.argv[1]).core_properties\n"
      "for k,v in [(\"Title:\",p.title),(\"Subject:\",p.subject),(\"Author:\",p.author),"
      "(\"Category:\",p.category),(\"Keywords:\",p.keywords),(\"Comment:\",p.comments),"
      "(\"Last modified by:\",p.last_modified_by),(\"Revision number:\",p.revision)]:\n"
      " print(k+\"\\t\"+str(v))' " +
      testing::ShellQuoted(corpus) + " 2>/dev/null");
  if (!python) SKIP_WITHOUT_TOOL() << "python3-docx is not installed";
  std::map<std::string, std::string> expected;
  std::istringstream rows(*python);
  for (std::string row; std::getline(rows, row);) {
    // Splits at the first tab, so a tab inside a value stays in the value.
    const std::size_t tab = row.find('\t');
    expected[row.substr(0, tab)] = row.substr(tab + 1);
  }

  std::uint8_t mode = kPreviewProperties;
  TFilePreviewPanel panel(false, mode);
  panel.resize(300, 400);
  panel.ShowPreview(Utf8ToUtf16(corpus.string()));
  ASSERT_TRUE(panel.Loaded());
  std::map<std::string, std::string> shown;
  for (const std::string& line : Lines(*panel.PreviewDoc())) {
    const std::size_t tab = line.find('\t');
    // Must stop here when there is no tab: npos + 1 wraps to 0, and the whole line would be stored
    // as its own value.
    ASSERT_NE(tab, std::string::npos) << line;
    shown[line.substr(0, tab)] = line.substr(tab + 1);
  }
  for (const auto& [label, value] : expected) {
    // Looking up a label the panel did not show yields an empty string. That never equals the
    // expected side, where an empty value has become "(None)", so a missing line fails too.
    EXPECT_EQ(shown[label], value.empty() ? "(None)" : value) << label;
  }
  // The two dates are checked for presence, not for their values.
  EXPECT_EQ(shown.count("Created on:"), 1u);
  EXPECT_EQ(shown.count("Last modified on:"), 1u) << "changed after it was created";
}

TEST_F(FilePreviewDialogsTest, WhatPreviewsNothingAndPlainTextShowsOnlyItsCreationTime) {
  testing::WriteFileBytes(folder_ / "notes.txt", "Plain words\n");
  testing::WriteFileBytes(folder_ / "a.rtf", "{\\rtf1\\ansi Rich words.\\par}");
  // The folder carries a document's extension, so its name alone does not give it away.
  fs::create_directories(folder_ / "sub.rtf");
  std::uint8_t mode = kPreviewProperties;
  TFilePreviewPanel panel(false, mode);
  panel.resize(300, 400);
  panel.ShowPreview(Path("notes.txt"));
  ASSERT_TRUE(panel.Loaded());
  const std::vector<std::string> lines = Lines(*panel.PreviewDoc());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Created on:\t")) << lines[0];

  // Each row is a path with no document to load, though four of the five end in .rtf like the file
  // that does load.
  const struct {
    const char* name;
    std::u16string file;
  } nothing[] = {
      {"a pattern typed into the name box", Path("*.rtf")},
      {"a question-mark pattern", Path("?.rtf")},
      {"a folder", Path("sub.rtf")},
      {"a file that is not there", Path("gone.rtf")},
      {"no name", u""},
  };
  for (const auto& c : nothing) {
    SCOPED_TRACE(c.name);
    // Loads a real document first. Otherwise the panel could still be empty from the row before,
    // and the checks below would prove nothing.
    panel.ShowPreview(Path("a.rtf"));
    ASSERT_TRUE(panel.Loaded());
    panel.ShowPreview(c.file);
    EXPECT_FALSE(panel.Loaded());
    EXPECT_EQ(panel.AreaCaption(), "(None)");
    // The panel itself is never shown, so isVisible would be false for any child; isVisibleTo
    // tells whether the button would show if the panel did.
    EXPECT_FALSE(panel.ZoomButton()->isVisibleTo(&panel));
  }
  panel.ModeChanged(kPreviewNone);
  // The same file loaded in the loop above, so it is the mode that keeps it out.
  panel.ShowPreview(Path("a.rtf"));
  EXPECT_FALSE(panel.Loaded()) << "no preview loads nothing";
}

TEST_F(FilePreviewDialogsTest, APictureShowsItsSizeAndFileSizeAndOpensLarger) {
  QImage big(4000, 3000, QImage::Format_RGB32);
  big.fill(Qt::darkCyan);
  ASSERT_TRUE(big.save(QString::fromStdU16String(Path("big.png")), "PNG"));
  std::uint8_t mode = kPreviewNone;  // pictures show whatever the document mode
  TFilePreviewPanel panel(true, mode);
  panel.resize(400, 330);
  panel.ShowPreview(Path("big.png"));
  ASSERT_TRUE(panel.Loaded());
  // The byte count comes from the program's own size function, because the length of the saved PNG
  // depends on the encoder.
  EXPECT_EQ(panel.InfoLabel()->text().toStdU16String(),
            u" (4000x3000), " + FileSizeTextByName(Path("big.png")));
  EXPECT_TRUE(panel.ZoomButton()->isVisibleTo(&panel));
  EXPECT_FALSE(panel.ModeBox()->isVisibleTo(&panel));
  EXPECT_FALSE(panel.ScrollBar()->isVisibleTo(&panel));
  // A file that cannot be loaded must also clear the label, or the size of big.png would stay
  // beside an empty preview.
  panel.ShowPreview(Path("missing.png"));
  EXPECT_FALSE(panel.Loaded());
  EXPECT_TRUE(panel.InfoLabel()->text().isEmpty());
}

TEST_F(FilePreviewDialogsTest, TheFolderHistoryGoesToAFolderAndPrunesItself) {
  fs::create_directories(folder_ / "one");
  fs::create_directories(folder_ / "two");
  testing::WriteFileBytes(folder_ / "two" / "b.rtf", "{\\rtf1 b\\par}");
  TFileList& history = GetConfigMan().DocumentFolders();
  history.Add(Path("one/"));
  // This folder is never created, which makes it the entry for Remove Obsolete to drop.
  history.Add(Path("gone/"));
  history.Add(Path("two/"));
  TExOpenDialog dialog;
  dialog.filter = OpenFilter();
  dialog.initialDir = Path("one");
  uitest::TOnModal act([&](QWidget& modal) {
    auto& files = dynamic_cast<QFileDialog&>(modal);
    QComboBox* box = dialog.FolderHistoryBox();
    ASSERT_NE(box, nullptr);
    // Rows 0 to 2 are the folders in the order added, 3 the separator, 4 Remove Obsolete, 5 Remove
    // All and 6 the editor. The commands are therefore addressed from the end, which holds however
    // many folders are listed.
    EXPECT_EQ(box->count(), 3 + 4) << "folders, separator, two removals, the editor";
    EXPECT_EQ(box->itemText(box->count() - 1), "Edit History List...");
    EXPECT_EQ(box->itemText(box->count() - 3), "Remove Obsolete");
    files.findChild<QLineEdit*>("fileNameEdit")->setText("typed.rtf");
    dialog.FolderHistoryChosen(2);
    // absolutePath has no slash at the end while the history entries do, so one is added before
    // comparing.
    EXPECT_EQ(files.directory().absolutePath().toStdU16String() + u"/", Path("two/"));
    EXPECT_EQ(box->currentIndex(), 2) << "the history shows where the dialog is";
    EXPECT_EQ(files.findChild<QLineEdit*>("fileNameEdit")->text(), "typed.rtf")
        << "the typed name survives the change of folder";

    dialog.FolderHistoryChosen(box->count() - 3);  // Remove Obsolete
    EXPECT_EQ(history.Entries(), (std::vector{Path("one/"), Path("two/")}));
    EXPECT_EQ(box->count(), 2 + 4);
    dialog.FolderHistoryChosen(box->count() - 2);  // Remove All
    EXPECT_EQ(history.Count(), 0u);
    ASSERT_EQ(box->count(), 1) << "only the editor is left";
    EXPECT_EQ(box->itemText(0), "Edit History List...");
    // Emptying the history did not move the dialog: it is still in "two", where b.rtf exists.
    files.findChild<QLineEdit*>("fileNameEdit")->setText("b.rtf");
    dynamic_cast<QDialog&>(modal).accept();
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.fileName, Path("two/b.rtf"));
  // The list was emptied above, so this entry can come only from accepting the dialog.
  EXPECT_EQ(history.Entries(), std::vector{Path("two/")}) << "OK puts the folder on top";
}

TEST_F(FilePreviewDialogsTest, AnEncryptedDocumentAsksOnceAndCancelForgetsThePassword) {
  const std::u16string file = Path("secret.cod");
  {
    TDoc document;
    ASSERT_TRUE(LoadFromMemory(document, "{\\rtf1\\ansi Hidden words.\\par}"));
    const std::string password = "correct horse";
    // The document takes its password in protected form, and it has to be set before WriteDocument
    // for the file to be encrypted with it.
    document.Password = ProtectPassword(
        {reinterpret_cast<const std::uint8_t*>(password.data()), password.size()});
    TDocSavingOptions options;
    options.fileName = file;
    options.format = kFormatCOD;
    options.range = WholeDocumentRange(document);
    ASSERT_EQ(WriteDocument(document, options), kWriteDone);
  }
  testing::TScriptedUserInterfaceScope ui;
  // The OK round leaves no password behind, because the opening at its end uses it up; the Cancel
  // round therefore has to ask afresh.
  for (const bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    ui->passwordPrompts = 0;
    // One scripted password for the whole round. After Cancel, the opening below prompts a second
    // time, finds no answer left and fails.
    ui->passwords = {"correct horse"};
    TExOpenDialog dialog;
    dialog.filter = OpenFilter();
    dialog.filterIndex = kAllDocumentTypes;
    dialog.fileName = file;
    uitest::TOnModal act([&](QWidget& modal) {
      TFilePreviewPanel* panel = dialog.PreviewPanel();
      ASSERT_NE(panel, nullptr);
      panel->ModeChanged(kPreviewReadable);
      panel->ShowPreview(file);
      ASSERT_TRUE(panel->Loaded());
      panel->ModeChanged(kPreviewProperties);  // loads the file again
      ASSERT_TRUE(panel->Loaded());
      // Two loads of the file, one prompt: the second load used the remembered password.
      EXPECT_EQ(ui->passwordPrompts, 1);
      if (confirm) {
        dynamic_cast<QDialog&>(modal).accept();
      } else {
        dynamic_cast<QDialog&>(modal).reject();
      }
    });
    EXPECT_EQ(dialog.Execute(), confirm);
    EXPECT_EQ(PreviewPasswordCachedFor(file), confirm) << "kept only for the opening of the file";
    TDocPreviewer opened;
    EXPECT_EQ(opened.Open(file, kPreviewDetectFormat), confirm);
    EXPECT_EQ(ui->passwordPrompts, confirm ? 1 : 2) << "opened right after OK without asking";
    EXPECT_FALSE(PreviewPasswordCachedFor(file)) << "the password served one opening";
  }
}

}  // namespace
}  // namespace qm
