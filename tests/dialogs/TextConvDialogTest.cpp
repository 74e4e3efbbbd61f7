// The "File Conversion" dialog: a code-page text file read in the encoding
// the user picks, a plain-text save in the encoding and line ends picked
// (read back by Python), the Plain Text Files settings that fix or leave
// open that choice, and the dialogs' pictures.
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/TextConvDialog.h"
#include "dialogs/TxtSettingsDialog.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/text/PlainText.h"
#include "layout/SelectionState.h"
#include "program/SaveCommands.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/UiTestSupport.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using dialogtest::Press;

// The same number serves as encoding for EncodeText, as row in the dialog's list and as the
// document's TextEncoding, which is why the tests compare them directly.
constexpr std::int32_t kCyrillic = 5;  // Windows-1251
const std::u16string kRussian = u"Привет, мир\nвторая строка\n";

// The file's text as Python reads it in UTF-16, line ends kept, as repr.
std::string ReadByPythonAsUtf16(const fs::path& file) {
  // newline="" stops Python from turning CR LF into LF, and repr makes the line ends visible as \n
  // or \r. print adds one line feed of its own, so callers expect their text plus "\n".
  return testing::CommandOutput(
             "python3 -c 'import sys; print(repr(open(sys.argv[1], encoding=\"utf-16\", "
             "newline=\"\").read()))' " +
             testing::ShellQuoted(file))
      .value_or("(python3 failed)");
}

// The fresh program state is the first base, so it is built before the folder and the scripted
// user interface and outlives both.
class TextConvDialogTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  // The dialog is installed anew for each test, since each one starts from a fresh program state.
  void SetUp() override { InstallTextConvDialog(); }
  testing::TTempFolder folder_;
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(TextConvDialogTest, ACodePageTextOpensInTheEncodingChosen) {
  // All three cases read the same bytes, so only the encoding picked can change the letters: byte
  // CF is П in Windows-1251 and Ï in Windows-1252.
  const std::string bytes = EncodeText(kRussian, kCyrillic);
  const struct {
    const char* name;
    int row;  // -1: Cancel
    std::u16string first;
  } cases[] = {
      {"Windows-1251", 5, u"Привет, мир"},
      {"Windows-1252 shows other letters", 6, u"Ïðèâåò, ìèð"},
      {"Cancel opens nothing", -1, u""},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder_.Path() / ("text" + std::to_string(index++) + ".txt");
    testing::WriteFileBytes(path, bytes);
    std::u16string previewed;
    uitest::TOnModal act([&](QWidget& modal) {
      // The cast is to a reference, so a modal window of another kind throws instead of being
      // driven as if it were this one.
      auto& form = dynamic_cast<TTextConvForm&>(modal);
      EXPECT_EQ(form.Encodings().currentRow(), kCyrillic);  // the guess comes first
      EXPECT_FALSE(form.LineEnds().isVisible());
      // The lambda ends here on Cancel, so the preview is read only in the cases that go on to OK.
      if (c.row < 0) return Press(modal, TDlgButtonKind::kCancel);
      form.Encodings().setCurrentRow(c.row);
      // The preview is copied before OK is pressed, while the form still exists, and compared
      // after the file has been opened.
      previewed = form.Preview().toPlainText().toStdU16String();
      Press(modal, TDlgButtonKind::kOK);
    });
    testing::TOpened opened = testing::OpenFile(path);
    ASSERT_TRUE(act.Ran());
    EXPECT_EQ(opened.ok, c.row >= 0);
    // The conversion dialog must be the only question: nothing may have reached the scripted user
    // interface besides.
    EXPECT_TRUE(ui_->asked.empty());
    // A cancelled opening yields no document to examine, so the remaining checks are skipped.
    if (c.row < 0) continue;
    EXPECT_EQ(opened.document->TextEncoding, c.row);
    EXPECT_EQ(previewed.substr(0, c.first.size()), c.first);
    const std::string text = testing::TextInMemory(*opened.document);
    EXPECT_EQ(Utf8ToUtf16(text).substr(0, c.first.size()), c.first);
  }
}

TEST_F(TextConvDialogTest, SavingAsTextAsksEncodingAndLineEndsUnlessTheSettingsFixThem) {
  if (!testing::HaveCommand("python3")) SKIP_WITHOUT_TOOL() << "python3 is not installed";
  const fs::path source = folder_.Path() / "source.txt";
  testing::WriteFileBytes(source, Utf16ToUtf8(kRussian));
  const struct {
    const char* name;
    // -1 asks on each save; a value from 0 up fixes the encoding, and the dialog stays away.
    std::int32_t setting;  // TxtEncoding
    bool ok;               // OK or Cancel in the dialog
    std::string python;    // what Python reads as UTF-16, line ends shown
  } cases[] = {
      {"Unicode with LF", -1, true, "'Привет, мир\\nвторая строка\\n'"},
      {"Cancel writes nothing", -1, false, ""},
      {"a fixed encoding asks nothing", 0, true, ""},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GetConfigMan().Options().loadSave.textEncoding = c.setting;
    testing::TOpened opened = testing::OpenFile(source);
    ASSERT_TRUE(opened.ok);
    const fs::path target = folder_.Path() / ("saved" + std::to_string(index++) + ".txt");
    // Set up after the source has been opened, so it can only meet the dialog that the save brings
    // up.
    uitest::TOnModal act([&](QWidget& modal) {
      auto& form = dynamic_cast<TTextConvForm&>(modal);
      EXPECT_TRUE(form.LineEnds().isVisible());
      // The list starts at the document's own encoding, so pressing OK at once would keep it.
      EXPECT_EQ(form.Encodings().currentRow(), opened.document->TextEncoding);
      if (!c.ok) return Press(modal, TDlgButtonKind::kCancel);
      form.Encodings().setCurrentRow(kEncodingUtf16LE);
      form.LineEnds().setCurrentIndex(kBreakLf);
      Press(modal, TDlgButtonKind::kOK);
    });
    const TSaveResult result =
        SaveDocumentAs(*opened.document, Utf8ToUtf16(target.string()), false);
    EXPECT_EQ(act.Ran(), c.setting < 0);
    EXPECT_EQ(result == kSaved, c.ok);
    // Cancel must leave no file behind, not even an empty one.
    EXPECT_EQ(fs::exists(target), c.ok);
    // An empty text means that the content is not compared; for the fixed encoding it is enough
    // that a file was written without a question.
    if (c.python.empty()) continue;
    EXPECT_EQ(ReadByPythonAsUtf16(target), c.python + "\n");
  }
}

// Save Copy As and Save Selection As ask with the text they write; the file
// takes the encoding chosen while the document keeps its own and its name.
TEST_F(TextConvDialogTest, CopiesAndSelectionsAskTheirOwnEncoding) {
  if (!testing::HaveCommand("python3")) SKIP_WITHOUT_TOOL() << "python3 is not installed";
  const fs::path source = folder_.Path() / "source.txt";
  testing::WriteFileBytes(source, Utf16ToUtf8(kRussian));
  GetConfigMan().Options().loadSave.textEncoding = -1;
  const struct {
    const char* name;
    bool selection;
    // For the selection the preview ends in a line feed that the file does not get: "вторая\n" is
    // shown and "вторая" is written.
    std::u16string previewed;  // the preview's text, line ends as LF
    std::string python;        // what Python reads as UTF-16
  } cases[] = {
      {"a copy of the whole text", false, u"Привет, мир\nвторая строка\n",
       "'Привет, мир\\nвторая строка\\n'"},
      {"the selected words", true, u"вторая\n", "'вторая'"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TOpened opened = testing::OpenFile(source);
    ASSERT_TRUE(opened.ok);
    TDoc& document = *opened.document;
    // Name and encoding are noted before the save, because a copy must leave both unchanged.
    const std::u16string ownName = document.FileName;
    const std::int32_t ownEncoding = document.TextEncoding;
    const fs::path target = folder_.Path() / ("copy" + std::to_string(index++) + ".txt");
    // Starting from the services in place and replacing only the name chooser leaves the others
    // working. The lambda refers to this round's target, so it is set again in each round.
    TSaveServices saving = SaveServices();
    saving.chooseSaveName = [&](TDoc&, TSaveDialogRequest& request) {
      request.fileName = Utf8ToUtf16(target.string());
      request.format = kFormatTXT;
      return true;
    };
    SetSaveServices(std::move(saving));
    std::u16string previewed;
    uitest::TOnModal act([&](QWidget& modal) {
      auto& form = dynamic_cast<TTextConvForm&>(modal);
      previewed = form.Preview().toPlainText().toStdU16String();
      form.Encodings().setCurrentRow(kEncodingUtf16LE);
      form.LineEnds().setCurrentIndex(kBreakLf);
      Press(modal, TDlgButtonKind::kOK);
    });
    // Marks the six letters of "вторая" in the second paragraph. The selection is there in both
    // cases, so the copy also shows that it writes the whole text regardless.
    Select(document, 1, 0, 0, 6, 1);
    const TSaveResult result = c.selection ? SaveSelectionAs(document) : SaveDocumentCopyAs(document);
    ASSERT_EQ(result, kSaved);
    EXPECT_TRUE(act.Ran());
    EXPECT_EQ(previewed, c.previewed);
    EXPECT_EQ(document.FileName, ownName);
    EXPECT_EQ(document.TextEncoding, ownEncoding);
    EXPECT_EQ(ReadByPythonAsUtf16(target), c.python + "\n");
  }
}

TEST_F(TextConvDialogTest, PlainTextSettingsAskOrFixTheEncodingAndTheSettingsFileKeepsThem) {
  const struct {
    const char* name;
    std::int32_t encoding, lineEnd;  // stored before
    // In the first case row 1 is where the list already stands when the setting was to ask, so
    // choosing "always use" and nothing else stores 1.
    int row, lineChoice;             // chosen with "always use"; row -1: "show the dialog"
    std::int32_t storedEncoding, storedLineEnd;
  } cases[] = {
      {"asking, then fixed untouched", -1, 3, 1, 3, 1, 3},
      {"back to asking keeps the line end", 5, 2, -1, 0, -1, 2},
      {"Unicode with LF", -1, 0, 2, 2, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLoadSaveOptions& options = GetConfigMan().Options().loadSave;
    options.textEncoding = c.encoding;
    options.textLineEnd = c.lineEnd;
    TTxtSettingsForm form(options);
    EXPECT_EQ(form.Ask().isChecked(), c.encoding < 0);
    // The panel with the encoding and line ends can be used only while an encoding is fixed.
    EXPECT_EQ(form.Panel().isEnabled(), c.encoding >= 0);
    EXPECT_EQ(form.Encodings().currentRow(), c.encoding < 0 ? 1 : c.encoding);
    (c.row < 0 ? form.Ask() : form.Fixed()).click();
    EXPECT_EQ(form.Panel().isEnabled(), c.row >= 0);
    // With "show the dialog" nothing else is touched. Store then writes -1 as the encoding and
    // keeps the line end, 2 in the second case.
    if (c.row >= 0) {
      form.Encodings().setCurrentRow(c.row);
      form.LineEnds().setCurrentIndex(c.lineChoice);
    }
    form.Store(options);
    EXPECT_EQ(options.textEncoding, c.storedEncoding);
    EXPECT_EQ(options.textLineEnd, c.storedLineEnd);
  }
  if (!testing::HaveCommand("python3")) SKIP_WITHOUT_TOOL() << "python3 is not installed";
  // The settings are taken from this object through FileBytes and written to settings.ini by the
  // test itself.
  TIniFile saved(u"unused", true);
  GetConfigMan().Save(saved);
  const fs::path file = folder_.Path() / "settings.ini";
  testing::WriteFileBytes(file, saved.FileBytes());
  // Python's parser is held to the plain file: interpolation=None leaves per cent signs alone,
  // optionxform = str keeps the capitals in key names, and utf-8-sig skips a byte order mark if
  // there is one.
  const auto read = testing::CommandOutput(
      "python3 -c 'import configparser, sys; p = configparser.ConfigParser(interpolation=None); "
      "p.optionxform = str; p.read(sys.argv[1], encoding=\"utf-8-sig\"); "
      "print(p[\"LoadSave\"][\"TxtEncoding\"], p[\"LoadSave\"][\"TxtLineEnd\"])' " +
      testing::ShellQuoted(file));
  ASSERT_TRUE(read.has_value());
  // The loop works on the program's own options, so the file holds what its last case stored.
  // Adding or moving cases changes these numbers.
  EXPECT_EQ(*read, "2 2\n");
}

// The picture tests build their forms directly from a filled record, so they have no need of the
// installed dialog or the scripted user interface.
class TextConvDialogPicturesTest : public TDialogPicturesTest {};

TEST_F(TextConvDialogPicturesTest, OpeningModeShowsTheFileInItsEncodingWithoutLineEnds) {
  const std::string bytes = EncodeText(kRussian, kCyrillic);
  TTextConvInfo info;
  info.bytes = bytes;
  info.encoding = kCyrillic;
  TTextConvForm form(info);
  Compare(form, "text-conversion-opening");
  EXPECT_FALSE(form.LineEnds().isVisible());
  // The preview turns the bytes into text with the encoding in the record and shows line ends as
  // LF.
  EXPECT_TRUE(form.Preview().toPlainText().startsWith(QStringLiteral("Привет, мир\n")));
}

TEST_F(TextConvDialogPicturesTest, SavingModeShowsTheLineEndsAndThePreview) {
  TTextConvInfo info;
  // Mode 1 is saving. It takes text instead of bytes and shows the choice of line ends.
  info.mode = 1;
  info.text = u"Łódź and Kraków\rZürich €5\r";
  info.encoding = kEncoding1252;
  info.lineBreaks = kBreakLf;
  TTextConvForm form(info);
  // Windows-1252 has no Ł and no ź, so both show as question marks before anything is written,
  // while ó, ü and € survive. The CR paragraph ends of the text appear as LF.
  EXPECT_EQ(form.Preview().toPlainText(), QStringLiteral("?ód? and Kraków\nZürich €5\n"));
  Compare(form, "text-conversion-saving");
}

TEST_F(TextConvDialogPicturesTest, PlainTextSettingsWithAFixedEncoding) {
  TLoadSaveOptions options;
  // An encoding that is not negative opens the form with "always use" chosen and its panel
  // enabled, the state this picture records.
  options.textEncoding = kEncodingUtf16LE;
  options.textLineEnd = kBreakLf;
  TTxtSettingsForm form(options);
  Compare(form, "plain-text-settings");
}

}  // namespace
}  // namespace qm::test
