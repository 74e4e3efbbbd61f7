// The address book dialogs over books in a temporary folder: the editor's
// list after new, modified and deleted entries, a book that cannot be
// written, the CSV import's drag, and Insert addresses as one undo step.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/AddressBookDialogs.h"
#include "dialogs/CsvImportDialog.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/DialogPictures.h"
#include "document/DocumentDump.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/AddressCommands.h"
#include "ui/commands/EditCommands.h"
#include "ui/controls/CheckListBox.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Drives the address book dialogs by typing and pressing buttons, then checks both the dialog and
// what it leaves behind: the book file, the configuration or the document. Each test makes a
// TBooks first, which points the configured folder at a temporary one, and then writes the books
// it needs as raw bytes. Modal dialogs and questions block their caller, so their input or answers
// are set up before the call that opens them. In a book, an entry is a name line followed by
// address lines, and an empty line separates entries.
constexpr char kFriends[] = "Home\r\n1 Main St\r\nSpringfield\r\n\r\nWork\r\nAcme Inc.\r\n2 Side St\r\n";
// Six columns, numbered from 0 to 5 in the test below. The quoted name keeps its comma, and Jane
// Roe has no state, so an empty field is present too.
constexpr char kExport[] =
    "Name,Home Street,Home City,Home Postal Code,Home State,Home Country/Region\r\n"
    "\"Smith, John\",12 Elm Road,Springfield,12345,IL,USA\r\n"
    "Jane Roe,3 Oak Lane,Paris,75001,,France\r\n";

// Books in a folder of their own, as the configured address book folder.
class TBooks : public qm::testing::TWithFreshProgramState {
 public:
  // The temporary folder already exists here, since members are built before the constructor's
  // body runs.
  TBooks() { Use(); }
  // Makes the folder the configured one again (after a world that resets it).
  void Use() const { GetConfigMan().Options().envelopes.addressBookFolder = Folder(); }
  // Ends in a slash so that a book's name can be appended directly.
  std::u16string Folder() const { return Utf8ToUtf16(folder_.Path().string() + "/"); }
  std::u16string Book(const char* name, const char* bytes) {
    const fs::path path = folder_ / name;
    qm::testing::WriteFileBytes(path, bytes);
    return path.u16string();
  }
  fs::path Path(const char* name) const { return folder_ / name; }

 private:
  qm::testing::TTempFolder folder_;
};

std::vector<std::string> Rows(const QListWidget& list) { return uitest::ItemTexts(list); }

TEST(AddressBookDialogsTest, TheEditorNumbersARepeatedNameAndWritesTheBookOnOk) {
  TBooks books;
  const std::u16string friends = books.Book("Friends.txt", kFriends);
  // The title shows the book's file name without its folder and extension.
  TEditAddrBookForm editor({false, false, friends});
  EXPECT_EQ(editor.windowTitle(), "Edit Address Book - Friends");
  EXPECT_EQ(Rows(editor.Addresses()), (std::vector<std::string>{"Home", "Work"}));
  // Set up before NewAddress, which opens the entry dialog and returns only when that is closed.
  uitest::TOnModal typed([](QWidget& modal) {
    dialogtest::Type(modal, "AddrNameEdt", "home");
    dialogtest::Child<QPlainTextEdit>(modal, "AddrMemo").setPlainText("9 Far Away\n\nBehind the hills");
    dialogtest::Press(modal, TDlgButtonKind::kOK);
  });
  editor.NewAddress();
  ASSERT_TRUE(typed.Ran());
  // "home" equals "Home" when case is ignored, so it gets a number; the new entry is then placed
  // in order between the others.
  EXPECT_EQ(Rows(editor.Addresses()), (std::vector<std::string>{"Home", "home (2)", "Work"}));
  EXPECT_EQ(editor.Addresses().currentItem()->text(), "home (2)");
  // The empty line inside the address has become one blank, because a truly empty line would end
  // the entry in the book file.
  EXPECT_EQ(editor.Memo().toPlainText(), "9 Far Away\n \nBehind the hills");
  dialogtest::Press(editor, TDlgButtonKind::kOK);
  // Read back from the disk, so this checks the written file and not the editor's memory.
  const TAddressList saved = LoadAddressBook(fs::path(friends).string());
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[1].address, u"9 Far Away\r\n \r\nBehind the hills");
}

TEST(AddressBookDialogsTest, BlankNamesAndAddressesAreRefusedWithTheFocusOnThem) {
  TBooks books;
  testing::TScriptedUserInterfaceScope ui;
  // The address is blank in both rounds, as line breaks alone do not count as text. With the name
  // blank as well, the name is complained about first.
  for (const bool blankName : {true, false}) {
    TEditAddrForm form({}, {}, false);
    form.show();
    if (!blankName) form.NameEdit().setText("Home");
    form.AddressMemo().setPlainText("\n\n");
    dialogtest::Press(form, TDlgButtonKind::kOK);
    EXPECT_TRUE(form.isVisible());
    ASSERT_FALSE(ui->asked.empty());
    // The questions of both rounds collect in one list, so the last one belongs to this round.
    EXPECT_EQ(ui->asked.back().text, "This value cannot be blank.");
    EXPECT_EQ(form.focusWidget(),
              blankName ? static_cast<QWidget*>(&form.NameEdit()) : &form.AddressMemo());
  }
}

TEST(AddressBookDialogsTest, ABookThatCannotBeWrittenKeepsTheEditorAndItsEntries) {
  TBooks books;
  const std::u16string friends = books.Book("Friends.txt", kFriends);
  TEditAddrBookForm editor({false, false, friends});
  editor.show();
  editor.Addresses().setCurrentRow(1);
  testing::TScriptedUserInterfaceScope ui;
  // Answers are used in the order of the questions, so the confirmation has to come first.
  ui->answers = {kResultYes, kResultCancel};  // delete Work; then the write error
  editor.DeleteAddresses();
  // The book's name now stands for a folder: the write fails.
  fs::remove(books.Path("Friends.txt"));
  // Opening a folder for writing fails for every user, whereas a read-only file could still be
  // written by root.
  fs::create_directory(books.Path("Friends.txt"));
  dialogtest::Press(editor, TDlgButtonKind::kOK);
  EXPECT_TRUE(editor.isVisible());
  // The deletion of Work is still there: after the failed write the editor holds the edited
  // entries and does not reload the old ones.
  EXPECT_EQ(Rows(editor.Addresses()), (std::vector<std::string>{"Home"}));
  ASSERT_EQ(ui->asked.size(), 2u);
  EXPECT_NE(ui->asked.back().text.find("Friends.txt"), std::string::npos) << ui->asked.back().text;
}

TEST(AddressBookDialogsTest, ChoosingLeavesTheGivenBookOutAndRemembersTheChoice) {
  TBooks books;
  books.Book("Friends.txt", kFriends);
  const std::u16string family = books.Book("Family.txt", "Mum\r\nOld Road 1\r\n");
  TAddressList chosen;
  // The given book, Family, is not offered, so Friends is the only book in the box and its two
  // entries are the ones selected.
  uitest::TOnModal choose([](QWidget& modal) {
    auto& bookBox = dialogtest::Child<QComboBox>(modal, "BookCmbBx");
    EXPECT_EQ(bookBox.count(), 1) << "Family is left out";
    auto& list = dialogtest::Child<QListWidget>(modal, "AddrLstBx");
    list.selectAll();
    dialogtest::Press(modal, TDlgButtonKind::kOK);
  });
  ASSERT_TRUE(SelectAddresses(family, chosen, true));
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[1].name, u"Work");
  // The choice is remembered in the options as a full path, not as a bare name.
  EXPECT_EQ(GetConfigMan().Options().envelopes.lastAddressBook, books.Folder() + u"Friends.txt");
}

TEST(AddressBookDialogsTest, ColumnsDraggedOnTheLayoutAreaMoveToTheirNewLine) {
  TBooks books;
  TImportCSVForm form(*ReadCsvTable(kExport));
  form.show();
  // The drag below uses the boxes' positions, which are settled only once the window is shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // One digit for each box in display order, giving its line: Name on 0, street and city on 1,
  // postal code and state on 2, country on 3.
  EXPECT_EQ(form.Choice().layout, "011223");
  EXPECT_EQ(form.Sample().toPlainText(), "Smith, John\n12 Elm Road Springfield\n12345 IL\nUSA");
  // Drag "Home Country/Region" to the first line, right of "Name".
  TCsvLayoutArea& area = form.Layout();
  const QRect country = area.BoxRect(5);
  const QRect name = area.BoxRect(0);
  QTest::mousePress(&area, Qt::LeftButton, {}, country.center());
  // A drag is a move with the left button held, so the event names no button of its own but lists
  // the left one among those pressed.
  QMouseEvent move(QEvent::MouseMove, QPointF(name.right() + 20, name.center().y()),
                   area.mapToGlobal(QPointF(name.right() + 20, name.center().y())), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&area, &move);
  QTest::mouseRelease(&area, Qt::LeftButton, {}, QPoint(name.right() + 20, name.center().y()));
  EXPECT_EQ(form.Choice().layout, "001122");
  EXPECT_EQ(form.Sample().toPlainText(), "Smith, John USA\n12 Elm Road Springfield\n12345 IL");
  // Unticking every column but two rebuilds the layout; none leaves OK off.
  for (int i = 2; i < 6; ++i) form.Columns().SetChecked(i, kUnchecked);
  // Toggled twice, so the column is ticked again and two columns are left, one on each line.
  form.Columns().ToggleChecked(0);
  form.Columns().ToggleChecked(0);
  EXPECT_EQ(form.Choice().layout, "01");
}

TEST(AddressBookDialogsTest, InsertAddressesTypesThemAsOneUndoStep) {
  TBooks books;
  TRuleWorld w;
  // Needed again because building the world resets the configured folder.
  books.Use();
  w.Text({u"Dear all"});
  w.Caret(0, 8);
  const std::string before = w.Dump();
  // Stands in for the real dialogs: the first function does nothing, and the second chooses three
  // addresses of two, one and two lines.
  SetAddressBookDialogs({[] {}, [](TAddressList& chosen) {
                           chosen = {{u"A", u"Ann\r\nOne Road"}, {u"B", u"Bob"}, {u"C", u"Cy\r\nTwo"}};
                           return true;
                         }});
  {
    // No book yet: the offer to make one, and nothing inserted.
    testing::TScriptedUserInterfaceScope ui;
    // Declining the offer must leave the document exactly as it was.
    ui->answers = {kResultNo};
    ExecuteEditCommand(5100);
    EXPECT_EQ(ui->asked.size(), 1u);
    EXPECT_EQ(w.Dump(), before);
  }
  books.Book("Friends.txt", kFriends);
  ExecuteEditCommand(5100);
  std::vector<std::u16string> paragraphs;
  for (std::int32_t p = 0; p < w.doc.ParCount(); ++p) {
    std::u16string text(w.doc.Par(p).GetText().View());
    if (!text.empty() && text.back() < 32) text.pop_back();  // the paragraph mark
    paragraphs.push_back(text);
  }
  // The first address continues the caret's paragraph, hence "Dear allAnn". Each address is
  // followed by an empty paragraph, the last one too.
  EXPECT_EQ(paragraphs, (std::vector<std::u16string>{u"Dear allAnn", u"One Road", u"", u"Bob", u"",
                                                     u"Cy", u"Two", u""}));
  // All three insertions form a single undo step, so one Undo must bring back the first dump.
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

// ---- Pictures ----

class AddressBookPicturesTest : public TDialogPicturesTest {};

TEST_F(AddressBookPicturesTest, AddressBooksListAndEditor) {
  TBooks books;
  const std::u16string friends = books.Book("Friends.txt", kFriends);
  books.Book("Family.txt", "Mum\r\nOld Road 1\r\n");
  {
    TManageAddrBookForm manage;
    // The temporary folder's name changes every run; the picture shows a usual one.
    dialogtest::Child<QLineEdit>(manage, "FldrEdt")
        .setText(QStringLiteral("/home/writer/.local/share/Quilmere/Address Books"));
    Compare(manage, "address-books");
  }
  TEditAddrBookForm editor({false, false, friends});
  Compare(editor, "address-book-editor");
  // With both flags set and no book named, the same form serves for choosing entries instead of
  // editing a book.
  TEditAddrBookForm choose({true, true, {}});
  Compare(choose, "address-book-choose-several");
  TEditAddrForm address(u"Home", u"1 Main St\r\nSpringfield", true);
  Compare(address, "address-modify");
}

TEST_F(AddressBookPicturesTest, CsvImport) {
  // Pictured untouched, with the column layout the form proposes itself.
  TImportCSVForm form(*ReadCsvTable(kExport));
  Compare(form, "csv-import");
}

}  // namespace
}  // namespace qm::test
