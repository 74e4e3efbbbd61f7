// Bookmarks and links at the document level: names given to several
// ranges, proposed names, moving between bookmarks with wrap-around, and
// following links with back and forward through the history.
#include "editing/Bookmarks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ShellHelpers.h"
#include "document/FieldPlaces.h"
#include "editing/EditingTestSupport.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

// Fixture for tests that work on bookmark and link fields placed in the text by markers such as [0
// and ]0. Markers take no room in offsets: "ab [0cd]0" reads as "ab cd", with object 0 from 3 to
// 5.
class Bookmarks : public EditingFixture {
 protected:
  std::vector<std::string> BookmarkNames() {
    std::vector<std::string> names;
    // The qm:: prefix is needed because plain Bookmarks names this fixture class here, which hides
    // the function of the same name.
    for (const TField* field : qm::Bookmarks(doc, false)) names.push_back(Utf16ToUtf8(field->text));
    return names;
  }
};

TEST_F(Bookmarks, SeveralRangesTakeTheNameAndTheNextFreeNumbers) {
  Object(kFieldBookmark)->text = u"n_2";
  P(u"[0x]0 alpha beta gamma delta");
  doc.SetFlag(kFlagFieldListDirty, true);
  // Without its markers the text is "x alpha beta gamma delta", so the ranges are "alpha", "beta"
  // and "gamma". The first takes the plain name N. The next number would be 2, but "n_2" exists
  // and names match without regard to case, so the others become N_3 and N_4.
  Select(doc, {R(0, 2, 0, 7), R(0, 8, 0, 12), R(0, 13, 0, 18)});
  std::u16string name = u"N";
  PerformCommand(doc, dcInsertBookmark, &name);
  EXPECT_EQ(BookmarkNames(), (std::vector<std::string>{"n_2", "N", "N_3", "N_4"}));
  // A single undo must take back all three bookmarks, since they came from one command.
  doc.Undo();
  EXPECT_EQ(BookmarkNames(), (std::vector<std::string>{"n_2"}));
}

TEST_F(Bookmarks, SuggestedNamesAreWordCharactersAndFree) {
  Object(kFieldBookmark)->text = u"Bookmark_1";
  P(u"[0]0");
  P(u"2nd quarter (draft)");
  P(u"say \u201Chi\u201D");
  P(u"");
  doc.SetFlag(kFlagFieldListDirty, true);
  // A leading digit gets an underscore before it, and the blank and the bracket each become one,
  // hence the double underscore. The closing bracket leaves nothing at the end of the name.
  EXPECT_EQ(SuggestBookmarkName(doc, R(1, 0, 1, 19)), u"_2nd_quarter__draft");
  EXPECT_EQ(SuggestBookmarkName(doc, R(2, 0, 2, 8)), u"say__hi");
  // An empty paragraph offers no text, so the numbered default is used; Bookmark_1 is taken, which
  // leaves Bookmark_2.
  EXPECT_EQ(SuggestBookmarkName(doc, R(3, 0, 3, 0)), u"Bookmark_2");
}

TEST_F(Bookmarks, PreviousAndNextWrapAround) {
  Object(kFieldBookmark)->text = u"one";
  Object(kFieldBookmark)->text = u"two";
  P(u"ab [0cd]0 ef [1gh]1 ij");
  doc.SetFlag(kFlagFieldListDirty, true);
  // The text reads "ab cd ef gh ij": the bookmarks start at 3 and 9, and 14 is the end of the
  // paragraph.
  doc.Caret = MakePos(0, 0);
  GoToPrevBookmark(doc);
  EXPECT_EQ(doc.Caret.offset, 9) << "before every bookmark: to the last";
  doc.Caret = MakePos(0, 14);
  GoToNextBookmark(doc);
  EXPECT_EQ(doc.Caret.offset, 3) << "after the last: to the first";
  GoToNextBookmark(doc);
  EXPECT_EQ(doc.Caret.offset, 9);
  GoToPrevBookmark(doc);
  EXPECT_EQ(doc.Caret.offset, 3);
}

TEST_F(Bookmarks, FollowingALinkToABookmarkCanBeTakenBackAndForward) {
  Object(kFieldBookmark)->text = u"Target";
  TField* link = Object(kFieldField, kFieldTypeHyperlink);
  link->text = u"HYPERLINK \\l \"target\"";
  P(u"see [1here]1 please");
  P(u"more text");
  P(u"the [0target]0 place");
  doc.SetFlag(kFlagFieldListDirty, true);
  doc.Caret = MakePos(0, 6);
  qm::testing::TScriptedUserInterfaceScope ui;
  // The link says "target" and the bookmark is "Target", so the search must ignore case. A target
  // inside the same document is reached without a question to the user.
  FollowHyperlink(doc, *link);
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(2, 4)), 0);
  EXPECT_TRUE(ui->asked.empty());
  ASSERT_TRUE(GoBackInLinkHistory(doc));
  // Back goes to the start of the link at 4, not to 6 where the caret stood when the link was
  // followed.
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(0, 4)), 0) << "back at the link";
  EXPECT_FALSE(GoBackInLinkHistory(doc));
  ASSERT_TRUE(GoForwardInLinkHistory(doc));
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(2, 4)), 0);
  EXPECT_FALSE(GoForwardInLinkHistory(doc));
  EXPECT_EQ(doc.LinkHistory.size(), 1u) << "going forward records nothing new";
}

TEST_F(Bookmarks, ALinkFreedForGoodLeavesTheHistory) {
  Object(kFieldBookmark)->text = u"Target";
  P(u"the [0target]0 place and more");
  doc.SetFlag(kFlagFieldListDirty, true);
  Select(doc, {R(0, 16, 0, 20)});
  std::u16string code = u"HYPERLINK \\l \"target\"";
  PerformCommand(doc, dcSetHyperlink, &code);
  RefreshFieldList(doc);
  ASSERT_EQ(doc.FieldList.size(), 2u);
  // The list runs in text order: entry 0 is the bookmark at 4, entry 1 the new link over " and".
  FollowHyperlink(doc, *doc.FieldList[1]);
  ASSERT_EQ(doc.LinkHistory.size(), 1u);
  // Undo takes the link out of the text but keeps it for redo, so its history entry must stay
  // valid. The next new command drops the redo steps and the link with them; the entry has to go
  // then, and the position returns to -1.
  doc.Undo();
  EXPECT_EQ(doc.LinkHistory.size(), 1u) << "redo can still bring the link back";
  Select(doc, {R(0, 0, 0, 3)});
  std::u16string name = u"other";
  PerformCommand(doc, dcInsertBookmark, &name);
  EXPECT_TRUE(doc.LinkHistory.empty());
  EXPECT_EQ(doc.LinkHistoryPos, -1);
}

TEST_F(Bookmarks, ForwardThroughANoteReferenceLinkGoesToTheNoteText) {
  const TNote note = Note(u"the note");
  Object(kFieldBookmark)->text = u"_Ref1";
  TField* reference = Object(kFieldField, kFieldTypeNoteRef);
  reference->text = u"NOTEREF _Ref1 \\h";
  P(u"text [2" + RefMarks(note) + u"]2 and [3x]3");
  doc.SetFlag(kFlagFieldListDirty, true);
  RefreshFieldList(doc);
  // The entry is pushed directly, so the test covers the history alone. The bookmark _Ref1
  // surrounds the note's reference mark, yet forward must land in the note's own text.
  PushLinkHistory(doc, *reference);
  ASSERT_TRUE(GoBackInLinkHistory(doc));
  EXPECT_EQ(ComparePos(doc.Caret, reference->start), 0);
  ASSERT_TRUE(GoForwardInLinkHistory(doc));
  EXPECT_EQ(ComparePos(doc.Caret, note.text->start), 0);
}

// A link to a bookmark of another file opens the file only once the user
// agreed; a document open under that name then goes to the bookmark.
TEST_F(Bookmarks, ALinkIntoAnOpenDocumentGoesToItsBookmarkOnceConfirmed) {
  Object(kFieldBookmark)->text = u"Target";
  TField* link = Object(kFieldField, kFieldTypeHyperlink);
  link->text = u"HYPERLINK \"self.rtf\" \\l \"target\"";
  P(u"see [1here]1");
  P(u"the [0target]0 place");
  doc.SetFlag(kFlagFieldListDirty, true);
  doc.FileName = u"/docs/self.rtf";
  std::vector<std::u16string> activated;
  TShellServices shell;
  shell.activateOpenDocument = [&](const std::u16string& file) {
    activated.push_back(file);
    return true;
  };
  SetShellServices(shell);
  SetOpenDocumentLookup(
      [this](const std::u16string& file) { return file == doc.FileName ? &doc : nullptr; });
  qm::testing::TScriptedUserInterfaceScope ui;
  // No comes first: nothing is activated and the caret stays at 5. Yes then activates the document
  // once and moves the caret to the bookmark at 4 in paragraph 1.
  for (TMsgResult answer : {kResultNo, kResultYes}) {
    doc.Caret = MakePos(0, 5);
    ui->answers.push_back(answer);
    FollowHyperlink(doc, *link);
    const bool yes = answer == kResultYes;
    EXPECT_EQ(activated.size(), yes ? 1u : 0u);
    EXPECT_EQ(ComparePos(doc.Caret, yes ? MakePos(1, 4) : MakePos(0, 5)), 0);
  }
  ASSERT_EQ(ui->asked.size(), 2u);
  // The link holds just "self.rtf"; the question shows the full path, so the name was resolved
  // against the document's folder.
  EXPECT_NE(ui->asked[0].text.find("/docs/self.rtf"), std::string::npos);
  // Both hooks are set outside the fixture and capture a local vector or this fixture, so they
  // must be cleared before those go away.
  SetOpenDocumentLookup(nullptr);
  SetShellServices({});
}

TEST_F(Bookmarks, InsertedLinksWrapTheSelectionOrTheTypedText) {
  P(u"visit our site today");
  doc.SetFlag(kFlagFieldListDirty, true);
  Select(doc, {R(0, 6, 0, 14)});
  std::u16string code = u"HYPERLINK \"http://example.com\"";
  PerformCommand(doc, dcSetHyperlink, &code);
  doc.Caret = MakePos(0, 20);
  // An empty selection at the end makes the command insert the display text and wrap it: five
  // characters from 20 to 25. The first link wraps the existing "our site", 6 to 14, and adds no
  // text.
  Select(doc, {R(0, 20, 0, 20)});
  std::u16string display = u" here";
  PerformCommand(doc, dcSetHyperlink, &code, PointerArg(&display));
  RefreshFieldList(doc);
  ASSERT_EQ(doc.FieldList.size(), 2u);
  EXPECT_EQ(doc.FieldList[0]->start.offset, 6);
  EXPECT_EQ(doc.FieldList[0]->end.offset, 14);
  EXPECT_EQ(doc.FieldList[1]->start.offset, 20);
  EXPECT_EQ(doc.FieldList[1]->end.offset, 25);
  EXPECT_EQ(PlainText(doc, 0), "visit our site today here");
}

}  // namespace
}  // namespace qm::test
