// The one-line editor, the string-list editor and the folder history editor
// driven as a user would: what OK, Cancel and the checks leave, the list's
// buttons as the entry changes, loading a file and a file error, and the
// installed services; the forms' pictures at both scales.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "dialogs/DialogDriving.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/FolderHistoryEditor.h"
#include "dialogs/StrEditDialog.h"
#include "dialogs/StringListEditor.h"
#include "language/SpellServices.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "ui/UiTestSupport.h"

namespace qm::test {
namespace {

using dialogtest::Child;
using dialogtest::Press;
using qm::testing::TScriptedUserInterfaceScope;
using TItems = std::vector<std::u16string>;

// Tests three small editors at two levels: forms built directly and driven through their named
// child widgets, and the modal calls or the installed service driven from a TOnModal callback.
// ButtonOn reads whether a button is enabled, which shows how a form judged the current entry.
// Message box answers are queued before the press that raises the question. The one-line and
// folder tests also check that the caller's data stays as it was until OK.
bool ButtonOn(QWidget& form, const char* name) { return Child<QPushButton>(form, name).isEnabled(); }

// ---- One-line editor ----

TEST(StrEditDialogTest, OkPassesTheCheckCancelKeepsTheText) {
  int asked = 0;
  // Both words typed into this form have five letters, so they just fit the limit and only the
  // check tells them apart.
  TStrEditForm form("Rename", u"old", 5, [&](const std::u16string& text) {
    ++asked;
    return text != u"taken";
  });
  EXPECT_EQ(form.windowTitle(), "Rename");
  EXPECT_EQ(form.Edit().maxLength(), 5);
  dialogtest::Type(form, "Edt", "taken");
  Press(form, TDlgButtonKind::kOK);
  EXPECT_EQ(form.ModalResult(), kModalNone) << "a refused text keeps the dialog open";
  EXPECT_EQ(asked, 1);
  dialogtest::Type(form, "Edt", "fresh");
  Press(form, TDlgButtonKind::kOK);
  EXPECT_EQ(form.ModalResult(), kModalOK);
  EXPECT_EQ(form.Text(), u"fresh");

  // A limit of 0 leaves the line edit at 32767, Qt's own default maximum.
  TStrEditForm cancelled("Rename", u"old", 0, {});
  EXPECT_EQ(cancelled.Edit().maxLength(), 32767) << "no limit from an earlier call";
  dialogtest::Type(cancelled, "Edt", "new");
  Press(cancelled, TDlgButtonKind::kCancel);
  EXPECT_EQ(cancelled.ModalResult(), kModalCancel);

  // Done before the modal call below, so that ExecStrEditDialog has a dialog to open.
  InstallStrEditDialog();
  EXPECT_TRUE(StrEditDialogInstalled());
  std::u16string text = u"old";
  uitest::TOnModal cancel([](QWidget& modal) { Press(modal, TDlgButtonKind::kCancel); });
  EXPECT_FALSE(ExecStrEditDialog("Rename", text, 0, {}));
  EXPECT_EQ(text, u"old");
}

// ---- String-list editor ----

TEST(StringListEditorTest, RecordKeepsItsOrderAndTheNextRow) {
  TStringListEditRecord record({u"pear", u"Apple", u"fig"},
                               [](const std::u16string& item) { return item != u"bad"; });
  EXPECT_EQ(record.Items(), (TItems{u"Apple", u"fig", u"pear"}));
  // Looking up an entry respects case: FIG is not found although fig is there, so it may be added.
  // The empty entry cannot be added even though the accept function would take it.
  const struct {
    std::u16string entry;
    int index;
    bool canAdd;
  } cases[] = {
      {u"fig", 1, false}, {u"FIG", -1, true}, {u"bad", -1, false}, {u"", -1, false},
      {u"kiwi", -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry.begin(), c.entry.end()));
    EXPECT_EQ(record.IndexOf(c.entry), c.index);
    EXPECT_EQ(record.CanAdd(c.entry), c.canAdd);
  }
  // Unlike IndexOf, the search by first letters ignores case, so P finds pear in row 2.
  EXPECT_EQ(record.FirstStartingWith(u"P"), 2);
  // Add returns the row of the new item: kiwi goes between fig and pear. The deletions then return
  // the row to select next, and -1 once the list is empty.
  EXPECT_EQ(record.Add(u"kiwi"), 2);
  EXPECT_EQ(record.Delete(3), 2) << "deleting the last row selects the new last";
  EXPECT_EQ(record.Delete(0), 0);
  EXPECT_EQ(record.Delete(0), 0);
  EXPECT_EQ(record.Delete(0), -1);
}

class StringListEditorFormTest : public qm::testing::TWithFreshProgramState,
                                 public ::testing::Test {};

TEST_F(StringListEditorFormTest, EntryDrivesButtonsAndScrollsWithoutSelecting) {
  TItems items;
  // Makes aaa to zzz, already in order, so a row number equals the letter's place counted from
  // zero.
  for (char c = 'a'; c <= 'z'; ++c) items.push_back(std::u16string(3, static_cast<char16_t>(c)));
  TStringListEditorOptions options;
  options.caption = "Words";
  options.accept = [](const std::u16string& item) { return item != u"nope"; };
  TStrLstEditForm form(items, options);
  // Shown because the scroll bar gets its range only when the list is laid out. The list must also
  // be low enough that row 16 can become the top row.
  form.show();
  auto& list = Child<QListWidget>(form, "StrLstBx");
  // An entry in the list can only be deleted, and a new one can only be added. The entry mm is new
  // although mmm starts with it; the empty and the refused entry allow neither.
  const struct {
    const char* typed;
    bool add;
    bool del;
  } cases[] = {{"", false, false}, {"mmm", false, true}, {"mm", true, false}, {"nope", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogtest::Type(form, "StrEdt", c.typed);
    EXPECT_EQ(ButtonOn(form, "AddBtn"), c.add);
    EXPECT_EQ(ButtonOn(form, "DelBtn"), c.del);
  }
  dialogtest::Type(form, "StrEdt", "q");
  // The bar counts rows, not pixels, and qqq is row 16.
  EXPECT_EQ(list.verticalScrollBar()->value(), 16) << "qqq is the top row";
  EXPECT_TRUE(list.selectedItems().isEmpty());

  dialogtest::Type(form, "StrEdt", "ppx");
  Child<QPushButton>(form, "AddBtn").click();
  // ppx sorts after ppp in row 15 and takes row 16 from qqq.
  EXPECT_EQ(list.currentRow(), 16);
  EXPECT_EQ(list.item(16)->text(), "ppx");
  EXPECT_EQ(dialogtest::Shows(form, "StrEdt"), "ppx");
  // The entry still reads ppx after the addition, so Delete removes just that item and the list is
  // back to its 26 originals.
  Child<QPushButton>(form, "DelBtn").click();
  EXPECT_EQ(list.count(), 26);
  EXPECT_EQ(form.Record().Items(), items);
}

TEST_F(StringListEditorFormTest, OkWithAnAddableEntryAsksAndDeleteAllAsks) {
  TScriptedUserInterfaceScope ui;
  TItems items{u"one", u"two"};
  int checks = 0;
  TStringListEditorOptions options;
  // Refuses the first call and accepts later ones.
  options.okCheck = [&] { return ++checks > 1; };
  TStrLstEditForm form(items, options);
  dialogtest::Type(form, "StrEdt", "three");
  // Used in order: No and Yes for the two OK presses, then No and Yes for the two Delete All
  // presses.
  ui->answers = {kResultNo, kResultYes, kResultNo, kResultYes};
  Press(form, TDlgButtonKind::kOK);
  EXPECT_EQ(form.ModalResult(), kModalNone) << "No keeps the dialog open";
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text,
            "Are you sure that you want close this dialog without adding \"three\" to the list?");
  // Yes passes the question, and only now is okCheck called for the first time and refuses. Had
  // the earlier No reached it, this would be the second call and the form would close.
  Press(form, TDlgButtonKind::kOK);
  EXPECT_EQ(form.ModalResult(), kModalNone) << "the caller's check refuses once";
  Child<QPushButton>(form, "DelAllBtn").click();
  EXPECT_EQ(form.Record().Items().size(), 2u) << "No deletes nothing";
  Child<QPushButton>(form, "DelAllBtn").click();
  EXPECT_TRUE(form.Record().Items().empty());
  EXPECT_FALSE(ButtonOn(form, "DelAllBtn"));
}

TEST_F(StringListEditorFormTest, LoadTidiesTheFileAndAFileErrorKeepsTheList) {
  TScriptedUserInterfaceScope ui;
  testing::TTempFolder folder;
  // Holds what loading has to tidy: a blank line, a duplicate, an item the accept function
  // refuses, and a last byte that is not valid UTF-8 but means é in the Western single-byte
  // encoding.
  testing::WriteFileBytes(folder / "in.txt", "zeta\r\n\r\nalpha\r\nalpha\r\nbad\r\ncaf\xE9");
  TStringListEditorOptions options;
  options.caption = "My: words?";
  options.loadAndSave = true;
  options.accept = [](const std::u16string& item) { return item != u"bad"; };
  TStrLstEditForm form({u"old"}, options);
  // The colon and the question mark of the caption are left out, as they are not allowed in
  // Windows file names.
  EXPECT_EQ(form.ProposedFileName(), u"My words.txt");
  form.LoadFile((folder / "in.txt").u16string());
  // The loaded items replace old instead of joining it, and they come out sorted.
  EXPECT_EQ(form.Record().Items(), (TItems{u"alpha", u"caf\u00E9", u"zeta"}));
  EXPECT_EQ(Child<QListWidget>(form, "StrLstBx").count(), 3);
  // A folder cannot be read as a file, so this must show an error and keep the three items.
  form.LoadFile(folder.Path().u16string());
  EXPECT_EQ(ui->asked.size(), 1u) << "the file error is shown";
  EXPECT_EQ(form.Record().Items().size(), 3u);
  // The target lies beneath in.txt, which is a file and not a folder, so it cannot be created; a
  // second message follows.
  form.SaveFile((folder / "in.txt" / "out.txt").u16string());
  EXPECT_EQ(ui->asked.size(), 2u);
}

TEST_F(StringListEditorFormTest, PredefinedItemsAndTheSpellingService) {
  const TItems offered{u"Arial", u"Courier", u"Times"};
  TStringListEditorOptions options;
  // Only the address is stored, so offered has to outlive the form.
  options.predefined = &offered;
  TStrLstEditForm form({u"Times"}, options);
  // Asked relative to the form, because isVisible would be false for every child of a form that
  // was never shown.
  EXPECT_FALSE(Child<QLineEdit>(form, "StrEdt").isVisibleTo(&form));
  EXPECT_FALSE(ButtonOn(form, "AddBtn"));
  dialogtest::Choose(form, "PredefCmbBx", 2);
  EXPECT_FALSE(ButtonOn(form, "AddBtn")) << "already in the list";
  dialogtest::Choose(form, "PredefCmbBx", 0);
  Child<QPushButton>(form, "AddBtn").click();
  EXPECT_EQ(form.Record().Items(), (TItems{u"Arial", u"Times"}));

  InstallStringListEditor();
  ASSERT_TRUE(SpellServices().editStringList);
  TItems words{u"b", u"a"};
  // Presets the entry for the next editor: the callback finds c already typed, and after the call
  // the preset is empty again.
  NextStringListEntry() = u"c";
  uitest::TOnModal ok([](QWidget& modal) {
    EXPECT_EQ(dialogtest::Shows(modal, "StrEdt"), "c");
    Child<QPushButton>(modal, "AddBtn").click();
    Press(modal, TDlgButtonKind::kOK);
  });
  EXPECT_TRUE(SpellServices().editStringList(u"Dictionary", u"&Words:", words));
  // The words were passed as b, a and come back in sorted order with the new one.
  EXPECT_EQ(words, (TItems{u"a", u"b", u"c"}));
  EXPECT_TRUE(NextStringListEntry().empty());
}

// ---- Folder history ----

TEST(FolderHistoryEditorTest, AddRemoveAndLockReachTheListOnOk) {
  TFileList list(TFileListKind::Folders);
  list.Add(u"/home/a/");
  list.Add(u"/srv/b/");
  TEdtFldrHistoryLstForm form(list);
  auto& rows = Child<QListWidget>(form, "LstBx");
  EXPECT_EQ(rows.currentRow(), 0);
  // Given without the final slash, yet matched with the stored /srv/b/ and selected in row 1.
  form.AddFolder(u"/srv/b");
  EXPECT_EQ(form.Rows().size(), 2u) << "already there: selected, not added";
  EXPECT_EQ(rows.currentRow(), 1);
  form.AddFolder(u"/tmp/c");
  // A new folder goes to the end and gets its final slash.
  EXPECT_EQ(form.Rows().back(), u"/tmp/c/");
  Child<QCheckBox>(form, "LockChkBx").setChecked(true);
  // Empties all three rows, which works only because each removal leaves another row selected
  // while there is one.
  for (int i = 0; i < 3; ++i) form.RemoveSelected();
  EXPECT_TRUE(form.Rows().empty());
  EXPECT_FALSE(ButtonOn(form, "DelBtn"));
  // This form never gets an OK, so the list still has both folders although the form shows none.
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_FALSE(list.Locked()) << "nothing reaches the list before OK";

  uitest::TOnModal ok([](QWidget& modal) {
    auto& shown = dynamic_cast<TEdtFldrHistoryLstForm&>(modal);
    // The first row is selected when the dialog opens, so this removes /home/a/ and leaves
    // /srv/b/.
    shown.RemoveSelected();
    Child<QCheckBox>(shown, "LockChkBx").setChecked(true);
    Press(shown, TDlgButtonKind::kOK);
  });
  EXPECT_TRUE(ExecEditFolderHistoryDialog(list));
  EXPECT_EQ(list.Entries(), (TItems{u"/srv/b/"}));
  EXPECT_TRUE(list.Locked());
}

// ---- Pictures ----

class ListEditorsPicturesTest : public TDialogPicturesTest {};

TEST_F(ListEditorsPicturesTest, EachEditor) {
  TStrEditForm line("Rename Bookmark", u"Chapter_One", 40, {});
  Compare(line, "str-edit");
  TStringListEditorOptions options;
  options.caption = "Custom Dictionary";
  options.label = "&Words:";
  options.loadAndSave = true;
  TStrLstEditForm list({u"colour", u"Quilmere", u"behaviour", u"centre"}, options);
  Compare(list, "string-list-editor");
  TFileList folders(TFileListKind::Folders);
  // Invented folders, so that the picture does not depend on the machine that runs the test.
  folders.Add(u"/home/user/Documents/");
  folders.Add(u"/srv/shared/reports/");
  folders.SetLocked(true);
  TEdtFldrHistoryLstForm history(folders);
  Compare(history, "folder-history");
}

}  // namespace
}  // namespace qm::test
