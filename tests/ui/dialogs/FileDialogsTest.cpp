// The file and colour dialogs driven offscreen: the extension follows the
// chosen type, several files come back as full paths, remembered folders by
// slot, a cancel that keeps the filter, and custom colours that persist.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "support/TempFiles.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/UiTestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Runs the open, save and colour dialogs for real and answers them from inside. Execute() blocks,
// so a TOnModal is set up first; its handler finds Qt's widgets, types names or picks a type, then
// accepts or cancels, and the test checks the dialog object afterwards. FileDialogMemory() carries
// folders, width and custom colours from one run to the next, which is why the fixture resets it.
// The filter lists a caption and its patterns in turn, and filterIndex counts those pairs from 1.
constexpr const char* kDocumentFilter = "Rich Text Format|*.rtf|MS Word DOCX|*.docx;*.docm";

// OK, as the dialog's own button gives it.
void Accept(QWidget& modal) { dynamic_cast<QDialog&>(modal).accept(); }

// The object name is the one Qt's own file dialog gives its edit field, so this works with that
// dialog and not with a native one.
QLineEdit& NameEdit(QWidget& modal) { return *modal.findChild<QLineEdit*>("fileNameEdit"); }

// The index is the combo box's and counts from 0, so index 0 here appears as filterIndex 1 in the
// dialog object.
void ChooseType(QWidget& modal, int index) {
  auto* types = modal.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  // What a pick in the list sends.
  types->setCurrentIndex(index);
  // setCurrentIndex() does not emit these two signals, which Qt keeps for a choice made by the
  // user, so they are sent by hand.
  Q_EMIT types->activated(index);
  Q_EMIT types->textActivated(types->itemText(index));
}

// The memory is shared by the whole process, so it is reset before each test and again after it,
// which keeps these folders and colours from reaching other tests.
class FileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { FileDialogMemory() = {}; }
  void TearDown() override { FileDialogMemory() = {}; }

  std::u16string Path(std::string_view name) const {
    return Utf8ToUtf16((folder_.Path() / name).string());
  }

  testing::TTempFolder folder_;
};

TEST_F(FileDialogsTest, ATypeChangeSwapsTheExtension) {
  TSaveDialog dialog;
  dialog.filter = kDocumentFilter;
  dialog.initialDir = Utf8ToUtf16(folder_.Path().string());
  uitest::TOnModal act([&](QWidget& modal) {
    NameEdit(modal).setText("report");
    ChooseType(modal, 1);
    // The type offers *.docx and *.docm; the first pattern supplies the extension.
    EXPECT_EQ(NameEdit(modal).text(), "report.docx");
    ChooseType(modal, 0);
    EXPECT_EQ(NameEdit(modal).text(), "report.rtf");
    // The dialog object follows while the dialog is still open: going back to the first type has
    // set the index to 1 and the current name to the .rtf path.
    EXPECT_EQ(dialog.filterIndex, 1);
    EXPECT_EQ(dialog.CurrentFileName(), Path("report.rtf"));
    NameEdit(modal).setText("letter");
    QTest::keyClick(&NameEdit(modal), Qt::Key_Return);
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.fileName, Path("letter.rtf")) << "a name without extension gets the type's";
  EXPECT_EQ(dialog.files, std::vector<std::u16string>{Path("letter.rtf")});
}

TEST_F(FileDialogsTest, ThreeFilesChosenComeBackAsFullPaths) {
  for (const char* name : {"a.rtf", "b.rtf", "c.rtf"}) testing::WriteFileBytes(folder_ / name, "x");
  TOpenDialog dialog;
  dialog.filter = kDocumentFilter;
  dialog.multiSelect = true;
  // The trailing slash is deliberate; the folder must open as the same path without it.
  dialog.initialDir = Utf8ToUtf16(folder_.Path().string() + "/");
  uitest::TOnModal act([&](QWidget& modal) {
    auto& files = dynamic_cast<QFileDialog&>(modal);
    EXPECT_EQ(files.directory().absolutePath().toStdString(), folder_.Path().string());
    // Several names are typed as Qt's file dialog expects them, each in quotes and separated by
    // spaces.
    NameEdit(modal).setText("\"a.rtf\" \"b.rtf\" \"c.rtf\"");
    Accept(modal);
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.files, (std::vector{Path("a.rtf"), Path("b.rtf"), Path("c.rtf")}));
  EXPECT_EQ(dialog.fileName, Path("a.rtf"));
  // The starting folder serves one run and is empty afterwards, so a caller has to set it again.
  EXPECT_TRUE(dialog.initialDir.empty());
}

TEST_F(FileDialogsTest, FolderSlotsAreReadAndUpdatedOnlyWhenSet) {
  fs::create_directories(folder_ / "saved");
  testing::WriteFileBytes(folder_ / "saved/old.rtf", "x");
  // The dialog gets no initialDir, so the folder it opens in can come from slot 2 alone.
  FileDialogMemory().folders[2] = Utf8ToUtf16((folder_ / "saved").string());
  TOpenDialog dialog;
  dialog.filter = kDocumentFilter;
  dialog.folderSlot = 2;
  uitest::TOnModal act([&](QWidget& modal) {
    auto& files = dynamic_cast<QFileDialog&>(modal);
    EXPECT_EQ(files.directory().absolutePath().toStdString(), (folder_ / "saved").string());
    NameEdit(modal).setText("old.rtf");
    Accept(modal);
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.folderSlot, 0) << "the slot is set before each run";
  EXPECT_EQ(FileDialogMemory().folders[2], Utf8ToUtf16((folder_ / "saved").string()));

  // Slot -1: the remembered folders are neither read nor changed.
  testing::WriteFileBytes(folder_ / "other.rtf", "x");
  dialog.folderSlot = -1;
  // The full path leads to another folder than slot 2 remembers, so an unwanted update would show
  // in the checks below.
  dialog.fileName = Path("other.rtf");
  uitest::TOnModal again([&](QWidget& modal) { Accept(modal); });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.fileName, Path("other.rtf"));
  EXPECT_EQ(FileDialogMemory().folders[2], Utf8ToUtf16((folder_ / "saved").string()));
  // Slot 0 is what folderSlot falls back to after a run, so it is checked too: -1 must not be
  // treated like it.
  EXPECT_TRUE(FileDialogMemory().folders[0].empty());
}

TEST_F(FileDialogsTest, CancelKeepsTheFilterAndTheName) {
  TOpenDialog dialog;
  dialog.filter = kDocumentFilter;
  dialog.filterIndex = 2;
  dialog.fileName = Path("kept.docx");
  int typeChanges = 0;
  dialog.onTypeChange = [&](TOpenDialog&) { ++typeChanges; };
  uitest::TOnModal act([&](QWidget& modal) {
    ChooseType(modal, 0);
    // The index changes while the dialog is open and is put back to 2 by the cancel, so code
    // called from onTypeChange sees the new type although the run may still be cancelled.
    EXPECT_EQ(dialog.filterIndex, 1);
    QTest::keyClick(&modal, Qt::Key_Escape);
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(typeChanges, 1);
  EXPECT_EQ(dialog.filterIndex, 2);
  EXPECT_EQ(dialog.fileName, Path("kept.docx"));
  EXPECT_TRUE(dialog.files.empty());
}

TEST_F(FileDialogsTest, TheSecondActionIsACheckBoxAndTheSizeIsRemembered) {
  testing::WriteFileBytes(folder_ / "a.rtf", "x");
  TOpenDialog dialog;
  dialog.filter = kDocumentFilter;
  dialog.secondAction = true;
  dialog.fileName = Path("a.rtf");
  uitest::TOnModal act([&](QWidget& modal) {
    QCheckBox* check = nullptr;
    // The box is found by its caption, and the test stops below if there is none.
    for (QCheckBox* box : modal.findChildren<QCheckBox*>()) {
      if (box->text() == "Open as read-only") check = box;
    }
    ASSERT_NE(check, nullptr);
    check->setChecked(true);
    // Half the screen's width, which must be remembered as 50 percent.
    modal.resize(modal.screen()->geometry().width() / 2, modal.height());
    Accept(modal);
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_TRUE(dialog.secondActionChosen);
  EXPECT_EQ(FileDialogMemory().widthPercent, 50);
}

TEST_F(FileDialogsTest, CustomColoursPersist) {
  TColorDialog dialog;
  dialog.color = MakeRgb(10, 20, 30);
  uitest::TOnModal act([&](QWidget& modal) {
    auto& colors = dynamic_cast<QColorDialog&>(modal);
    EXPECT_EQ(colors.currentColor(), QColor(10, 20, 30));
    QColorDialog::setCustomColor(3, QColor(200, 100, 50));  // as "Add to Custom Colors" does
    colors.setCurrentColor(QColor(1, 2, 3));
    Accept(modal);
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.color, MakeRgb(1, 2, 3));
  EXPECT_EQ(FileDialogMemory().customColors[3], MakeRgb(200, 100, 50));
  EXPECT_EQ(FileDialogMemory().customColors[0], 0xFFFFFFFFu) << "untouched slots stay unset";

  TIniFile written(u"unused.ini", true);
  written.OpenSection("General");
  FileDialogMemory().WriteCustomColors(written);
  // Each slot is written as eight hex digits. Three unset slots give 24 times f, then slot 3
  // follows as c8, 64, 32 and 00 for 200, 100 and 50. The unset slots after the last used one are
  // not written.
  EXPECT_EQ(written.FileBytes(), "[General]\r\nColDlg_CustCols=ffffffffffffffffffffffffc8643200");
  // Emptied so that the colour checked below can come from the text alone.
  FileDialogMemory() = {};
  const auto read = TIniFile::FromBytes(written.FileBytes());
  read->OpenSection("General");
  FileDialogMemory().ReadCustomColors(*read);
  EXPECT_EQ(FileDialogMemory().customColors[3], MakeRgb(200, 100, 50));

  // The next dialog offers them again; a cancel keeps the colour.
  uitest::TOnModal check([&](QWidget& modal) {
    EXPECT_EQ(QColorDialog::customColor(3), QColor(200, 100, 50));
    QTest::keyClick(&modal, Qt::Key_Escape);
  });
  EXPECT_FALSE(dialog.Execute());
  // The colour is still the one from the accepted run.
  EXPECT_EQ(dialog.color, MakeRgb(1, 2, 3));

  // A stored value longer than 128 characters is ignored.
  const auto tooLong = TIniFile::FromBytes("[General]\r\nColDlg_CustCols=" + std::string(130, 'a'));
  // At eight digits a slot, 128 characters hold sixteen colours. The value here has 130, and the
  // slots must stay unset instead of taking its first part.
  tooLong->OpenSection("General");
  FileDialogMemory() = {};
  FileDialogMemory().ReadCustomColors(*tooLong);
  EXPECT_EQ(FileDialogMemory().customColors[0], 0xFFFFFFFFu);
}

}  // namespace
}  // namespace qm
