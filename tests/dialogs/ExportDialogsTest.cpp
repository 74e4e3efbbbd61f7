// The export dialogs: the PDF options' password checks, PDF/A against
// encryption and the remembered check boxes; Save As Web Page refusing a
// missing background, Cancel putting the page information back, Save
// writing a page that tidy finds sound with its pictures, and Preview in
// Browser handing the browser a page of its own, kept until the next
// preview; and both dialogs' pictures.
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ShellHelpers.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/PdfOptionsDialog.h"
#include "dialogs/SaveAsWebDialog.h"
#include "document/Document.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/html/HtmlWriter.h"
#include "platform/base/Shell.h"
#include "program/DocFiles.h"
#include "support/ExternalTools.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using dialogtest::Child;
using dialogtest::Press;
using dialogtest::Type;

// The three flags the check boxes stand for. `kPdfFlagsAlwaysSet` is kept apart and added where a
// whole stored value is compared or written.
constexpr std::int32_t kAllPdfFlags = kPdfFlagPdfA | kPdfFlagOutlines | kPdfFlagOpenAfter;

class ExportDialogsTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  testing::TScriptedUserInterfaceScope ui_;
};

// Each row: what was typed, what the user is told (empty: nothing, the
// dialog closes), and what the two boxes hold afterwards.
TEST_F(ExportDialogsTest, PdfPasswordIsCheckedInOrder) {
  // The rows fix the order of the checks: blank, Latin-1, length, retyped blank, match. The Greek
  // row also has a wrong second entry, yet only the character set is reported. "abcde" matches its
  // copy but has 5 characters. A short or mismatched password empties both boxes, while the
  // character set and reenter messages leave the typed text in place.
  const struct {
    const char* typed;
    const char* retyped;
    std::string told;
    const char* typedAfter;
    const char* retypedAfter;
  } cases[] = {
      {"", "secret", "This value cannot be blank.", "", ""},
      {"\u03B1\u03B2\u03B3\u03B4\u03B5\u03B6", "x",
       "The password can contain only characters from the Latin-1 character set (the first 256 "
       "Unicode characters).",
       "\u03B1\u03B2\u03B3\u03B4\u03B5\u03B6", "x"},
      {"abcde", "abcde", "The password cannot be shorter than 6 characters.", "", ""},
      {"abcdef", "", "Please reenter password.", "abcdef", ""},
      {"abcdef", "abcdeg", "Both password entries must match.", "", ""},
      {"caf\u00E9s!", "caf\u00E9s!", "", "caf\u00E9s!", "caf\u00E9s!"},
  };
  for (const auto& c : cases) {
    // Each row gets a new form and an empty list of questions, so neither texts nor messages carry
    // over from the row before.
    ui_->asked.clear();
    TPdfOptionsForm form(nullptr);
    // Encryption is off in a new form, and the password boxes take part only once it is on.
    Child<QCheckBox>(form, "EncChkBx").click();
    Type(form, "PassEdt", c.typed);
    Type(form, "Pass2Edt", c.retyped);
    Press(form, TDlgButtonKind::kOK);
    if (c.told.empty()) {
      EXPECT_EQ(form.ModalResult(), kModalOK) << c.typed;
      EXPECT_TRUE(ui_->asked.empty()) << c.typed;
      const TPdfExportChoice choice = form.Choice();
      // One byte a character.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(choice.options.password.data()),
                            choice.options.password.size()),
                "caf\xE9s!");
      continue;
    }
    EXPECT_EQ(form.ModalResult(), kModalNone) << c.typed;
    ASSERT_EQ(ui_->asked.size(), 1u) << c.typed;
    EXPECT_EQ(ui_->asked[0].text, c.told);
    EXPECT_EQ(dialogtest::Shows(form, "PassEdt"), c.typedAfter) << c.typed;
    EXPECT_EQ(dialogtest::Shows(form, "Pass2Edt"), c.retypedAfter) << c.typed;
  }
}

TEST_F(ExportDialogsTest, PdfAKeepsEncryptionOffAndTheFlagsAreRemembered) {
  // The form takes its check boxes from this stored value, so it is set before the form is made.
  // Only outlines are on, which leaves PDF/A and opening for the test to click.
  GetConfigMan().Options().loadSave.pdfOptions = kPdfFlagOutlines;
  TDoc document;
  document.Props.Title = u"Annual report";
  document.Props.Keywords = u"money";
  {
    TPdfOptionsForm form(&document);
    EXPECT_EQ(dialogtest::Shows(form, "TEdt"), "Annual report");
    EXPECT_EQ(dialogtest::Shows(form, "KEdt"), "money");
    auto& encrypt = Child<QCheckBox>(form, "EncChkBx");
    auto& password = Child<QLineEdit>(form, "PassEdt");
    EXPECT_FALSE(password.isEnabled());
    encrypt.click();
    EXPECT_TRUE(password.isEnabled() && Child<QLineEdit>(form, "Pass2Edt").isEnabled());
    EXPECT_TRUE(Child<QToolButton>(form, "ShowPassBtn").isEnabled());
    // Turning PDF/A on both unchecks and disables encryption, and the password controls follow it.
    Child<QCheckBox>(form, "PDFAChkBx").click();
    EXPECT_FALSE(encrypt.isChecked() || encrypt.isEnabled() || password.isEnabled());
    EXPECT_FALSE(Child<QLabel>(form, "RetypeLbl").isEnabled());
    // Turning PDF/A off makes encryption available again but does not bring back the earlier check
    // mark. The third click then leaves PDF/A on for the OK below.
    Child<QCheckBox>(form, "PDFAChkBx").click();
    EXPECT_TRUE(encrypt.isEnabled());
    EXPECT_FALSE(encrypt.isChecked());
    Child<QCheckBox>(form, "PDFAChkBx").click();
    Child<QCheckBox>(form, "OpenChkBx").click();
    Press(form, TDlgButtonKind::kOK);
    ASSERT_EQ(form.ModalResult(), kModalOK);
    const TPdfExportChoice choice = form.Choice();
    EXPECT_TRUE(choice.options.pdfA && choice.options.outline && choice.openWhenWritten);
    // Encryption was cleared by PDF/A, so the choice carries no password.
    EXPECT_TRUE(choice.options.password.empty());
    EXPECT_EQ(choice.options.title, u"Annual report");
    // Outlines came from the stored value, PDF/A and opening from the clicks, so all three flags
    // are set.
    EXPECT_EQ(form.Flags(), kAllPdfFlags | kPdfFlagsAlwaysSet);
  }
  // A batch run offers no information and no opening.
  GetConfigMan().Options().loadSave.pdfOptions = kAllPdfFlags | kPdfFlagsAlwaysSet;
  // A null document is what makes this a batch run.
  TPdfOptionsForm batch(nullptr);
  EXPECT_TRUE(Child<QCheckBox>(batch, "PDFAChkBx").isChecked());
  // The stored flag still shows as a check mark although the box is disabled. `Choice` does not
  // follow the mark, so `openWhenWritten` is false.
  EXPECT_TRUE(Child<QCheckBox>(batch, "OpenChkBx").isChecked());
  EXPECT_FALSE(Child<QGroupBox>(batch, "PropGrpBx").isEnabled());
  EXPECT_FALSE(Child<QCheckBox>(batch, "OpenChkBx").isEnabled());
  const TPdfExportChoice choice = batch.Choice();
  EXPECT_TRUE(choice.options.title.empty() && !choice.openWhenWritten);
}

// Records what the shell would open instead of starting a program.
class TRecordingLauncher final : public platform::IProgramLauncher {
 public:
  // The launcher itself is handed over to the program, so the record is shared: the test keeps its
  // own pointer and can read the calls afterwards.
  explicit TRecordingLauncher(std::shared_ptr<std::vector<std::vector<std::string>>> runs)
      : runs_(std::move(runs)) {}
  // Each call is kept as its whole argument list, and the reported result lets the caller go on as
  // if a program had run.
  platform::TProgramRun Run(const std::vector<std::string>& argv, int) override {
    runs_->push_back(argv);
    return {true, true, 0};
  }

 private:
  std::shared_ptr<std::vector<std::vector<std::string>>> runs_;
};

// A document with a 1 x 1 PNG picture.
std::unique_ptr<TDoc> DocumentWithPicture() {
  // The picture is written as hex digits inside the RTF, so the document needs no image file on
  // disk.
  testing::TOpened opened = testing::OpenBytes(
      "{\\rtf1\\ansi A picture: {\\pict\\pngblip\\picw1\\pich1\\picwgoal300\\pichgoal300 "
      "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000b4944415478"
      "9c6360000200000500017a5eab3f0000000049454e44ae426082}\\par}",
      kFormatRTF);
  EXPECT_TRUE(opened.ok);
  opened.document->FileName = u"/nowhere/Report.rtf";
  // The title differs from anything the tests type, which shows whether the form filled its box
  // from the document and whether saving leaves the document's own title alone.
  opened.document->Props.Title = u"Quarterly";
  // The document is a member of a local object, which C++ does not move on return by itself, and a
  // `unique_ptr` cannot be copied.
  return std::move(opened.document);
}

class SaveAsWebFormTest : public ExportDialogsTest {
 protected:
  SaveAsWebFormTest() { InstallHtmlWriter(); }
  // The forms change these settings while they are open, so the copy taken when the fixture is
  // built is put back after each test.
  ~SaveAsWebFormTest() override { GetConfigMan().Options().misc = kept_; }

  testing::TTempFolder folder_{"web-form"};
  const TMiscOptions kept_ = GetConfigMan().Options().misc;
};

TEST_F(SaveAsWebFormTest, MissingBackgroundIsRefusedAndCancelPutsEverythingBack) {
  std::unique_ptr<TDoc> document = DocumentWithPicture();
  const fs::path page = folder_.Path() / "Report.htm";
  TMiscOptions& options = GetConfigMan().Options().misc;
  // Starting from true means the click below turns the setting off, so its return to true after
  // Cancel is the form's doing.
  options.webSeparateFolder = true;
  TSaveAsWebForm form(*document, Utf8ToUtf16(page.string()));
  // The document's properties fill an empty page information.
  EXPECT_EQ(dialogtest::Shows(form, "TitleEdt"), "Quarterly");
  EXPECT_EQ(dialogtest::Shows(form, "PictEdit"), "(None)");
  EXPECT_FALSE(Child<QPushButton>(form, "ClearPictBtn").isEnabled());
  Type(form, "TitleEdt", "Changed");
  Child<QCheckBox>(form, "SepFldrChkBx").click();
  EXPECT_FALSE(options.webSeparateFolder);
  // This file is not created. Choosing it is accepted, and the check comes only when OK is
  // pressed.
  const std::string missing = (folder_.Path() / "Back.png").string();
  form.ChoosePicture(Utf8ToUtf16(missing));
  EXPECT_TRUE(Child<QPushButton>(form, "ClearPictBtn").isEnabled());
  Press(form, TDlgButtonKind::kOK);
  EXPECT_EQ(form.ModalResult(), kModalNone);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text, "Cannot open file \"" + missing + "\".");
  // The refusal comes before anything is written or stored: there is no page, and the typed
  // "Changed" has not reached the document's page information.
  EXPECT_FALSE(fs::exists(page));
  EXPECT_TRUE(FileStateOf(*document).webPage.title.empty());
  Press(form, TDlgButtonKind::kCancel);
  // The check box had already changed the live setting, so Cancel has to undo that as well as drop
  // the chosen picture.
  EXPECT_TRUE(options.webSeparateFolder);
  EXPECT_TRUE(options.webBackgroundPicture.empty());
  EXPECT_TRUE(FileStateOf(*document).webPage.title.empty());
  // An empty folder rules out a leftover picture folder as well as a page.
  EXPECT_TRUE(fs::is_empty(folder_.Path()));
}

TEST_F(SaveAsWebFormTest, SaveWritesThePageAndPreviewHandsTheBrowserACopy) {
  auto runs = std::make_shared<std::vector<std::vector<std::string>>>();
  // The recording launcher has to be in place before the preview, or a real browser would be
  // started.
  SetProgramLauncher(std::make_unique<TRecordingLauncher>(runs));
  std::unique_ptr<TDoc> document = DocumentWithPicture();
  const fs::path page = folder_.Path() / "Report.htm";
  GetConfigMan().Options().misc.webSeparateFolder = true;
  std::u16string previewFolder;
  {
    TSaveAsWebForm form(*document, Utf8ToUtf16(page.string()));
    Type(form, "TitleEdt", "Web <title>");
    Type(form, "AuthorEdt", "Ann Author");
    ASSERT_TRUE(form.PreviewInBrowser());
    // The name is kept now because the second preview replaces it, and the test must still find
    // the first folder then.
    previewFolder = LastWebPreviewFolder();
    ASSERT_EQ(runs->size(), 1u);
    // The page to open is the last argument. The folder name already ends in a separator, so
    // adding "Report.htm" gives the full path.
    const std::string opened = runs->front().back();
    EXPECT_EQ(opened, Utf16ToUtf8(previewFolder) + "Report.htm");
    EXPECT_TRUE(fs::exists(fs::path(Utf16ToUtf8(previewFolder)) / "Report_files" / "Img000001.png"));
    // The preview writes only to its own folder; the real page appears with the OK that follows.
    EXPECT_FALSE(fs::exists(page));
    Press(form, TDlgButtonKind::kOK);
    EXPECT_EQ(form.ModalResult(), kModalOK);
  }
  // The browser may read the preview later: its folder goes at the next
  // preview.
  EXPECT_TRUE(fs::exists(fs::path(Utf16ToUtf8(previewFolder))));
  {
    TSaveAsWebForm again(*document, Utf8ToUtf16(page.string()));
    ASSERT_TRUE(again.PreviewInBrowser());
    // The second preview gets a different folder, and making it removes the first one, as the
    // check after this block confirms.
    EXPECT_NE(LastWebPreviewFolder(), previewFolder);
    Press(again, TDlgButtonKind::kCancel);
  }
  EXPECT_FALSE(fs::exists(fs::path(Utf16ToUtf8(previewFolder))));
  // No further preview follows to clear the second folder away, so the test deletes it.
  DeleteFolderTree(LastWebPreviewFolder(), false);
  const std::string html = testing::ReadFileBytes(page);
  // The typed "Web <title>" must be escaped in the page, while the page information below keeps it
  // as typed.
  EXPECT_NE(html.find("<title>Web &lt;title&gt;</title>"), std::string::npos) << html;
  EXPECT_NE(html.find("content=\"Ann Author\""), std::string::npos);
  // The picture folder is named after the page, Report.htm giving Report_files, and the link is
  // relative, so page and folder can be moved together.
  EXPECT_NE(html.find("src=\"Report_files/Img000001.png\""), std::string::npos);
  EXPECT_TRUE(fs::exists(folder_.Path() / "Report_files" / "Img000001.png"));
  EXPECT_EQ(FileStateOf(*document).webPage.title, u"Web <title>");
  EXPECT_EQ(document->Props.Title, u"Quarterly");
  // The tidy check comes last, so a machine without the tool has already run the other checks
  // before the test is skipped. Where tools are required, its absence is a failure instead.
  if (!testing::HaveCommand("tidy")) {
    if (testing::ToolsRequired()) FAIL() << "tidy is not installed";
    GTEST_SKIP() << "tidy is not installed";
  }
  // tidy reports on the error stream, hence the redirection. The final echo puts tidy's status
  // into the captured text and makes the whole command end with status 0, even when tidy itself
  // returns 1 for warnings.
  const auto report = testing::CommandOutput("tidy -e -q " + testing::ShellQuoted(page) +
                                             " 2>&1; echo \"status $?\"");
  ASSERT_TRUE(report.has_value());
  // 2 is tidy's status for errors; warnings (1) are a matter of taste.
  EXPECT_EQ(report->find("status 2"), std::string::npos) << *report;
}

class ExportDialogsPicturesTest : public TDialogPicturesTest {
 protected:
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(ExportDialogsPicturesTest, PdfOptionsAndSaveAsWebPage) {
  GetConfigMan().Options().loadSave.pdfOptions = kPdfFlagOutlines | kPdfFlagOpenAfter;
  TDoc document;
  // The paths are fixed, made-up ones because they may show in the picture, which has to be the
  // same on each run.
  document.FileName = u"/home/ann/Report.rtf";
  document.Props.Title = u"Annual report";
  document.Props.Author = u"Ann Author";
  TPdfOptionsForm pdf(&document);
  // Encryption is switched on so that the picture shows the password controls enabled.
  Child<QCheckBox>(pdf, "EncChkBx").click();
  Compare(pdf, "pdf-options");
  TMiscOptions& options = GetConfigMan().Options().misc;
  // This fixture does not restore the web settings by itself, so the test keeps a copy and puts it
  // back after the last picture.
  const TMiscOptions kept = options;
  options.webSeparateFolder = true;
  options.webBackgroundColor = 0xE0F0FF;
  options.webBackgroundPicture.clear();
  TSaveAsWebForm web(document, u"/home/ann/Report.htm");
  Compare(web, "save-as-web-page");
  // A picture tiled over the colour, the words in full ink.
  testing::TTempFolder folder("web-tile");
  QImage tile(40, 20, QImage::Format_RGB32);
  tile.fill(QColor(250, 220, 120));
  // The left 20 of the 40 columns are painted blue and the right 20 stay yellow, so the tiling
  // shows as upright stripes.
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 20; ++y) tile.setPixelColor(x, y, QColor(120, 160, 230));
  const fs::path tilePath = folder.Path() / "Tile.png";
  // The image must be on disk before the next form is made, since that form reads it through the
  // path in the settings.
  ASSERT_TRUE(tile.save(QString::fromStdString(tilePath.string())));
  options.webBackgroundPicture = Utf8ToUtf16(tilePath.string());
  TSaveAsWebForm tiled(document, u"/home/ann/Report.htm");
  // The temporary path differs from run to run; the picture shows it fixed.
  Child<QLineEdit>(tiled, "PictEdit").setText("/home/ann/Tile.png");
  Compare(tiled, "save-as-web-page-picture");
  options = kept;
}

}  // namespace
}  // namespace qm::test
