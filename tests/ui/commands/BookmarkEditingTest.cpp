// Renaming, deleting and linking to bookmarks on a shown document: each
// user action is one Undo, links follow a rename when the user agrees, and
// the names readers load are mended by the same rule the user's are
// checked by.
#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UserInterface.h"
#include "document/DocumentDump.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "editing/Bookmarks.h"
#include "editing/CommandDispatcher.h"
#include "editing/InsertDelete.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/StrEditDialog.h"
#include "ui/dialogs/BookmarkForm.h"
#include "ui/dialogs/DlgButtons.h"
#include "ui/input/HotKeys.h"
#include "ui/UiTestSupport.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace bookmark_editing_test {

using testing::TScriptedUserInterfaceScope;

// Runs the bookmark commands on a live document, with scripted replies standing in for the dialogs
// and message boxes. A test calls Open first, since the helpers that read names and link codes
// need its document, then queues the rename editor's names and the message answers before running
// the command. The result is read back as bookmark names and hyperlink codes, and a dump taken
// beforehand is compared with one taken after Undo. The form tests at the end use no document:
// they drive the dialog through a choice structure that carries the names in and the result out.
class BookmarkEditingTest : public testing::TWithTestServices, public ::testing::Test {
 public:
  // SetWindowFactory hands back the factory it replaces, which is kept so that the destructor can
  // reinstall it.
  BookmarkEditingTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
  }
  // The scripted editor is installed globally, so it is cleared here or it would answer in later
  // tests. The document goes before the old factory returns, while the one it was shown with is
  // still installed.
  ~BookmarkEditingTest() override {
    SetStrEditDialog({});
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  // "alpha beta gamma delta" with the bookmarks alpha, beta, gamma and
  // delta over their words and the hyperlinks given (code, start, end).
  TDoc& Open(const std::vector<std::u16string>& links = {}) {
    document_ = uitest::NewDocumentOfParagraphs({u"alpha beta gamma delta", u"see here"});
    TDoc& doc = *document_;
    uitest::ShowAsActiveDocument(doc, context_, 600, 400);
    const struct {
      const char16_t* name;
      int start, end;
    } words[] = {{u"alpha", 0, 5}, {u"beta", 6, 10}, {u"gamma", 11, 16}, {u"delta", 17, 22}};
    // The ranges are half-open offsets into the first paragraph: beta runs from 6 up to but not
    // including 10, and the space at 10 belongs to no bookmark.
    for (const auto& word : words) {
      InsertRangeObject(doc, NewBookmarkField(word.name), MakePos(0, word.start),
                        MakePos(0, word.end), 0, kAfterAllMarks);
    }
    // Link i starts at offset 4 * i of the second paragraph and spans three characters, so the
    // first covers "see" and the second "her".
    for (std::size_t i = 0; i < links.size(); ++i) {
      auto link = NewFieldOfType(kFieldTypeHyperlink);
      link->text = links[i];
      const int at = static_cast<int>(i) * 4;
      InsertRangeObject(doc, std::move(link), MakePos(1, at), MakePos(1, at + 3), 0,
                        kAfterAllMarks);
    }
    RefreshObjectPlaces(doc);
    // The history is emptied once the fixture is complete, so Undo can reach only what the test
    // does. An UndoIndex of -1 means nothing is left to undo; tests that see it again after a
    // single Undo have shown that the command was one step.
    doc.UndoList.clear();
    doc.UndoIndex = -1;
    return doc;
  }

  // The names come in document order, not alphabetically, so a renamed bookmark is expected at its
  // old position in the list.
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    for (const TField* bookmark : Bookmarks(*document_, false)) names.push_back(bookmark->text);
    return names;
  }

  // The field list is refreshed first so that it reflects the last command or Undo. It holds other
  // fields too, hence the test on both kind and type.
  std::vector<std::u16string> LinkCodes() {
    RefreshFieldList(*document_);
    std::vector<std::u16string> codes;
    for (const TField* field : document_->FieldList) {
      if (field->kind == kFieldField && field->fieldType == kFieldTypeHyperlink) {
        codes.push_back(field->text);
      }
    }
    return codes;
  }

  // The one-line editor answers with the names in turn while the check
  // refuses them, and cancels once they run out.
  static void TypeNames(std::vector<std::u16string> names) {
    // The names are captured by copy because the editor is called after TypeNames has returned.
    // Each call starts again from the first name, and a cancelled call leaves the last refused
    // name in `value`.
    SetStrEditDialog([names](const std::string& caption, std::u16string& value, int maxLength,
                             const std::function<bool(const std::u16string&)>& check) {
      EXPECT_EQ(caption, "Rename bookmark");
      EXPECT_EQ(maxLength, 40);
      for (const std::u16string& name : names) {
        value = name;
        if (check(value)) return true;
      }
      return false;
    });
  }

  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

// Each unfit character becomes one underscore, so the length stays the same: a leading digit is
// replaced, not prefixed ("1abc" gives "_abc"). Accented letters count as letters. The return
// value says whether the name was altered.
TEST(BookmarkNameRule, MakeBookmarkNameMendsWhatANameCannotHold) {
  const struct {
    std::u16string name;
    std::u16string mended;
  } rows[] = {
      {u"Chapter_2", u"Chapter_2"},
      {u"_picturebullets", u"_picturebullets"},
      {u"1abc", u"_abc"},
      {u"a-b c", u"a_b_c"},
      {u"don't", u"don_t"},
      {u"\u201Cq\u201D\u00AB", u"_q__"},
      {u"\u00E9t\u00E9", u"\u00E9t\u00E9"},
      {u"", u""},
  };
  for (const auto& row : rows) {
    std::u16string name = row.name;
    EXPECT_EQ(MakeBookmarkName(name), row.mended != row.name);
    EXPECT_EQ(name, row.mended);
  }
}

// The first link says "Beta" while the bookmark is "beta", so targets must match regardless of
// case. A single Yes covers both matching links, the tip text survives, and the link to gamma is
// left alone.
TEST_F(BookmarkEditingTest, RenameRetargetsTheLinksAndOneUndoTakesItAllBack) {
  TScriptedUserInterfaceScope ui;
  TDoc& doc = Open({BuildHyperlinkField(u"", u"Beta", u"tip one"),
                    BuildHyperlinkField(u"", u"beta", u""),
                    BuildHyperlinkField(u"", u"gamma", u"")});
  const std::string before = DumpDocument(doc);
  TypeNames({u"second"});
  ui->answers.push_back(TMsgResult::kResultYes);
  ASSERT_TRUE(RenameBookmark(doc, u"beta"));
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"alpha", u"second", u"gamma", u"delta"}));
  EXPECT_EQ(LinkCodes(),
            (std::vector<std::u16string>{BuildHyperlinkField(u"", u"second", u"tip one"),
                                         BuildHyperlinkField(u"", u"second", u""),
                                         BuildHyperlinkField(u"", u"gamma", u"")}));
  ASSERT_EQ(ui->asked.size(), 1u);
  // Only the opening 47 characters are compared, so the rest of the message may vary.
  EXPECT_EQ(ui->asked[0].text.substr(0, 47), "The bookmark that you just renamed was the targ");
  doc.Undo();
  EXPECT_EQ(DumpDocument(doc), before);
}

TEST_F(BookmarkEditingTest, RenameOntoAnotherBookmarksName) {
  const struct {
    const char* name;
    TMsgResult answer;
    std::vector<std::u16string> names;
  } rows[] = {
      // Yes: the renamed bookmark keeps its place, the other one goes.
      {"Yes replaces", TMsgResult::kResultYes, {u"alpha", u"GAMMA", u"delta"}},
      // No: the editor stays open; cancelling it changes nothing.
      {"No keeps the editor open", TMsgResult::kResultNo,
       {u"alpha", u"beta", u"gamma", u"delta"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TScriptedUserInterfaceScope ui;
    TDoc& doc = Open();
    const std::string before = DumpDocument(doc);
    TypeNames({u"GAMMA"});
    ui->answers.push_back(row.answer);
    // After a No the check refuses "GAMMA", the scripted editor has no further name and cancels,
    // and the rename reports false.
    EXPECT_EQ(RenameBookmark(doc, u"beta"), row.answer == TMsgResult::kResultYes);
    EXPECT_EQ(Names(), row.names);
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_EQ(ui->asked[0].text,
              "Bookmark \"GAMMA\" already exists.\rWould you like to delete the existing "
              "bookmark \"GAMMA\" first?");
    if (row.answer == TMsgResult::kResultYes) {
      // Offset 6 is where beta began; the old gamma began at 11. Finding it there shows that the
      // renamed bookmark survived and the other was removed.
      EXPECT_EQ(FindBookmark(doc, u"gamma")->start.offset, 6);
      doc.Undo();
    }
    EXPECT_EQ(DumpDocument(doc), before);
  }
}

// The editor offers the names in turn: four are refused with one message each, and "BETA" is
// accepted. Exactly four messages also proves that a bookmark does not clash with its own name in
// another case.
TEST_F(BookmarkEditingTest, RenameRefusesBadNamesAndMayChangeCaseAlone) {
  TScriptedUserInterfaceScope ui;
  TDoc& doc = Open();
  TypeNames({u"_picturebullets", u"1abc", u"a-b", u"", u"BETA"});
  ASSERT_TRUE(RenameBookmark(doc, u"beta"));
  const std::vector<std::string> messages = {
      "\"_PictureBullets\" is a reserved bookmark name. Please choose another name.",
      "A bookmark name can contain only letters, digits, and underscores, and cannot begin with "
      "a digit.",
      "A bookmark name can contain only letters, digits, and underscores, and cannot begin with "
      "a digit.",
      "This value cannot be blank."};
  ASSERT_EQ(ui->asked.size(), messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(ui->asked[i].text, messages[i]);
  EXPECT_EQ(ui->asked[0].kind, TMsgKind::kInformation);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"alpha", u"BETA", u"gamma", u"delta"}));
}

TEST_F(BookmarkEditingTest, DeletingSeveralIsOneUndo) {
  TScriptedUserInterfaceScope ui;
  TDoc& doc = Open();
  const std::string before = DumpDocument(doc);
  DeleteBookmarks(doc, {u"alpha", u"gamma", u"delta"});
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"beta"});
  doc.Undo();
  EXPECT_EQ(DumpDocument(doc), before);
  EXPECT_EQ(doc.UndoIndex, -1);
}

// The results are indexes into the list as it was before the deletion. In the first row the answer
// is 3, although that item moves up to 1 once the two selected ones are gone.
TEST(BookmarkDeletion, ItemThatBecomesCurrent) {
  const struct {
    std::vector<bool> selected;
    int focused;
    int current;
  } rows[] = {
      {{false, true, true, false}, 1, 3},  // the first unselected after the focused one
      {{false, true, true, true}, 1, 0},   // none after: the last unselected before
      {{true, false, true, true}, 2, 1},
      {{true, true}, 0, -1},  // all go
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ItemAfterDeletion(row.selected, row.focused), row.current);
  }
}

TEST_F(BookmarkEditingTest, LinkingTheSelectionReplacesItsLinksInOneUndo) {
  TScriptedUserInterfaceScope ui;
  TDoc& doc = Open({BuildHyperlinkField(u"http://example.org/", u"", u"")});
  const std::string before = DumpDocument(doc);
  TDocPos start = MakePos(1, 0);
  LayOutToPos(doc, start, false);
  // The old link covers only "see", while the selection takes all eight characters of "see here".
  // Finding one code afterwards shows that the partly covering link was removed and not kept
  // beside the new one.
  Select(doc, 1, 0, 0, 8, 1);
  LinkSelectionToBookmark(doc, u"gamma");
  EXPECT_EQ(LinkCodes(), std::vector<std::u16string>{BuildHyperlinkField(u"", u"gamma", u"")});
  doc.Undo();
  EXPECT_EQ(DumpDocument(doc), before);
  EXPECT_EQ(doc.UndoIndex, -1);
}

TEST_F(BookmarkEditingTest, TheDialogOffersTheBookmarksInTheSortOrder) {
  TScriptedUserInterfaceScope ui;
  TDoc& doc = Open();
  SetBookmarksSortedByName(false);
  ui->chooseBookmark = [](TBookmarkChoice& choice) {
    EXPECT_EQ(choice.names,
              (std::vector<std::u16string>{u"alpha", u"beta", u"gamma", u"delta"}));
    EXPECT_FALSE(choice.byName);
    EXPECT_EQ(choice.name, u"gamma");
    // "Sort by" Name runs the sort command: the option follows.
    EXPECT_EQ(choice.sort(true),
              (std::vector<std::u16string>{u"alpha", u"beta", u"delta", u"gamma"}));
    choice.name = u"delta";
    return true;
  };
  // The name goes in as the entry to preselect and comes back as the one chosen.
  std::u16string name = u"gamma";
  ASSERT_TRUE(ExecChooseBookmarkDialog(doc, name));
  EXPECT_EQ(name, u"delta");
  EXPECT_TRUE(BookmarksSortedByName());
  // The sort order outlives this test, so it is put back to document order.
  SetBookmarksSortedByName(false);
}

class BookmarkFormTest : public ::testing::Test {
 protected:
  BookmarkFormTest() {
    // The document order differs from the alphabetical one, so the tests can tell the two apart;
    // gamma is last in both.
    choice.names = {u"beta", u"Alpha", u"gamma"};
    choice.name = u"gamma";
    choice.sort = [this](bool byName) {
      ++sorts;
      return byName ? std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}
                    : std::vector<std::u16string>{u"beta", u"Alpha", u"gamma"};
    };
  }
  // Presses OK through the button set, which works without showing the form.
  void PressOK(TBookmarkForm& form) {
    form.Buttons().Press(*form.Buttons().Button(TDlgButtonKind::kOK));
  }

  TBookmarkChoice choice;
  int sorts = 0;
};

TEST_F(BookmarkFormTest, TypingHighlightsAndOKAcceptsOnlyAListedName) {
  TScriptedUserInterfaceScope ui;
  TBookmarkForm form(choice);
  EXPECT_EQ(form.windowTitle(), "Bookmarks");
  EXPECT_EQ(form.NameList().currentRow(), 2);
  EXPECT_TRUE(form.ByPlaceButton().isChecked());
  form.NameEdit().clear();
  QTest::keyClicks(&form.NameEdit(), "al");
  EXPECT_EQ(form.NameList().currentRow(), 1);
  EXPECT_EQ(form.NameEdit().text(), "al");  // typing is not overwritten by the highlight
  // Moving with the arrow key, unlike typing, does write the highlighted name into the edit: from
  // Alpha in row 1 down to gamma in row 2.
  QTest::keyClick(&form.NameEdit(), Qt::Key_Down);
  EXPECT_EQ(form.NameEdit().text(), "gamma");

  // All rows share one form and nothing resets its modal result between them, so the accepted row
  // has to come last. "gam" is refused although gamma starts with it, and "ALPHA" yields the
  // spelling in the list, "Alpha".
  const struct {
    const char* typed;
    std::string message;  // empty: accepted
  } rows[] = {
      {"", "This value cannot be blank."},
      {"gam", "The \"gam\" bookmark could not be found in this document."},
      {"ALPHA", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    ui->asked.clear();
    form.NameEdit().setText(row.typed);
    PressOK(form);
    if (row.message.empty()) {
      EXPECT_TRUE(ui->asked.empty());
      EXPECT_EQ(form.ModalResult(), kModalOK);
      EXPECT_EQ(choice.name, u"Alpha");
    } else {
      ASSERT_EQ(ui->asked.size(), 1u);
      EXPECT_EQ(ui->asked[0].text, row.message);
      EXPECT_EQ(form.ModalResult(), kModalNone);
    }
  }
}

TEST_F(BookmarkFormTest, SortingRefillsAndKeepsTheHighlight) {
  TBookmarkForm form(choice);
  form.show();
  QTest::mouseClick(&form.ByNameButton(), Qt::LeftButton);
  // One call in total: opening the form fills the list from the names given, without sorting.
  EXPECT_EQ(sorts, 1);
  EXPECT_TRUE(choice.byName);
  EXPECT_EQ(form.NameList().item(0)->text(), "Alpha");
  EXPECT_EQ(form.NameList().currentItem()->text(), "gamma");
  // The scale is part of the name so that runs at different scales do not overwrite each other's
  // picture.
  const QString name = "bookmarks-dialog" + uitest::ScaleSuffix();
  uitest::SaveForLooking(form.grab(), name);
}

// The choice still names gamma here, so a preselected name alone does not enable OK.
TEST_F(BookmarkFormTest, WithoutBookmarksOKIsDisabled) {
  choice.names.clear();
  TBookmarkForm form(choice);
  EXPECT_FALSE(form.Buttons().Button(TDlgButtonKind::kOK)->isEnabled());
  EXPECT_EQ(form.NameList().count(), 0);
}

}  // namespace bookmark_editing_test
}  // namespace qm
