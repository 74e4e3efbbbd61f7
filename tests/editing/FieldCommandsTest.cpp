// The field commands as the user runs them: each is one undo step that
// gives back the identical document, removing a field takes the links
// inside it along, a deactivated link takes the look of its surroundings,
// links show their addresses, broken links are offered for selection,
// inserted fields show their placeholders, index entries are marked once
// per paragraph as whole words, and the marks of the selection are sorted
// into the lists the panels show.
#include "editing/FieldCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextLocalization.h"
#include "document/DocumentServices.h"
#include "document/FieldPlaces.h"
#include "editing/EditingTestSupport.h"
#include "editing/FormattingWorkers.h"
#include "layout/SelectionFormats.h"
#include "resources/UiTexts.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

// Tests create objects first and then write paragraphs in which [n and ]n are the start and end
// marks of objects[n]; the marks take up no character offset. After building a document this way a
// test sets the dirty flag, or lookups could work from a stale field list.
class FieldCommands : public EditingFixture {
 protected:
  // Runs the command; one undo gives the document before it back and one
  // redo the document after it.
  void PerformAndExpectOneStep(TDocCommand command, void* data = nullptr, std::intptr_t a = 0) {
    const std::string before = Dump();
    const std::size_t steps = doc.UndoList.size();
    PerformCommand(doc, command, data, a);
    // Checked before the undo, since after a command that recorded nothing the undo would take
    // back something else. The second Dump is evaluated while the command's result is still in
    // place, so ExpectUndoRedo receives both states.
    ASSERT_EQ(doc.UndoList.size(), steps + 1);
    ExpectUndoRedo(before, Dump());
  }

  std::vector<std::string> FieldCodes() {
    RefreshFieldList(doc);
    std::vector<std::string> codes;
    for (const TField* field : doc.FieldList) codes.push_back(Utf16ToUtf8(field->text));
    return codes;
  }
};

TEST_F(FieldCommands, RemovingAFieldTakesThePageReferencesAndLinksStartingInsideIt) {
  Object(kFieldField, kFieldTypeTOC)->text = u"TOC \\o";
  Object(kFieldField, kFieldTypeHyperlink)->text = u"HYPERLINK \\l \"_Toc1\"";
  Object(kFieldField, kFieldTypePageRef)->text = u"PAGEREF _Toc1 \\h";
  Object(kFieldField, kFieldTypeDate)->text = u"DATE";
  Object(kFieldField, kFieldTypeHyperlink)->text = u"HYPERLINK \"http://a.org\"";
  // The contents field opens in this paragraph and closes in the next. The link and the page
  // reference start inside it and lose their marks with it, while their text stays.
  P(u"[0[1One [22]2]1 [3today]3");
  P(u"end]0 [4web]4");
  doc.SetFlag(kFlagFieldListDirty, true);
  PerformAndExpectOneStep(dcRemoveFields, objects[0]);
  EXPECT_EQ(Shown(), "One 2 [3today]3¶|end [4web]4¶")
      << "the date inside and the link after the field stay";
}

TEST_F(FieldCommands, ANewTextRenamesABookmarkForEveryLookup) {
  TField* bookmark = Object(kFieldBookmark);
  bookmark->text = u"Old";
  P(u"[0text]0");
  doc.SetFlag(kFlagFieldListDirty, true);
  std::u16string name = u"Fresh";
  PerformAndExpectOneStep(dcEditField, bookmark, PointerArg(&name));
  // No dirty flag is set after the command, so the rename itself has to make lookups see the new
  // name and forget the old one.
  EXPECT_EQ(FindBookmark(doc, u"FRESH"), bookmark);
  EXPECT_EQ(FindBookmark(doc, u"old"), nullptr);
  std::u16string upper = u"FRESH";
  PerformCommand(doc, dcRemoveBookmark, &upper);
  EXPECT_EQ(Shown(), "text¶") << "removal by name ignores case too";
}

// A deactivated link's text takes its underline and colour from the text
// before it, from the text after it when it starts its paragraph, and from
// the paragraph's style when it is the whole paragraph.
TEST_F(FieldCommands, ADeactivatedLinkTakesTheLookAroundIt) {
  constexpr std::int32_t kRed = 0x0000FF;
  for (int i = 0; i < 3; ++i) Object(kFieldField, kFieldTypeHyperlink)->text = u"HYPERLINK \"x\"";
  P(u"red [0link]0 plain");
  P(u"[1link]1 plain");
  P(u"[2link", u"]2");
  doc.SetFlag(kFlagFieldListDirty, true);
  // Reads the colour of the character at offset. ParCharFormatAt reports on the character before
  // the given position, hence the + 1, and the raw format flag is held only while the lambda runs.
  const auto colour = [this](std::int32_t p, std::int32_t offset) {
    TFlagScope raw(doc, kFlagRawFormats);
    return ParCharFormatAt(doc, p, offset + 1)[kCharColor];
  };
  // Offset 6 lies in the words after the second link and is read before any formatting, so it is
  // the paragraph's own colour.
  const std::int32_t plain = colour(1, 6);
  TFontFormat red;
  ClearCharFormat(red);
  red[kCharColor] = kRed;
  // The range includes the space at offset 3, the character directly before the link, whose colour
  // the link's text has to take over.
  const TDocRange head = R(0, 0, 0, 4);
  Run([&] { FormatFont(doc, nullptr, &head, red); });
  for (const TDocRange& link : {R(0, 4, 0, 8), R(1, 0, 1, 4), R(2, 0, 2, 4)}) {
    Run([&] { FormatFont(doc, nullptr, &link, HyperlinkFormat()); });
  }
  // Makes sure the link look is there to begin with; otherwise the cases that expect the plain
  // colour could pass without the command changing anything.
  ASSERT_EQ(colour(2, 1), 0xFF0000);
  const struct {
    int link;
    std::int32_t expected;
  } cases[] = {{0, kRed}, {1, plain}, {2, plain}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    // The redo inside the helper leaves each removal in place, so the links disappear one after
    // another from the same document.
    PerformAndExpectOneStep(dcRemoveHyperlink, objects[static_cast<std::size_t>(c.link)]);
    // Link 0 begins at offset 4, after the red text, and the other two at 0. All four letters are
    // checked, so a partly changed link fails.
    for (std::int32_t offset = 0; offset < 4; ++offset) {
      EXPECT_EQ(colour(c.link, (c.link == 0 ? 4 : 0) + offset), c.expected);
    }
  }
  EXPECT_EQ(Shown(), "red link plain¶|link plain¶|link¶");
}

TEST_F(FieldCommands, LinksShowTheirAddressesAndStayLinks) {
  Object(kFieldField, kFieldTypeHyperlink)->text =
      u"HYPERLINK \"http://example.com/a\" \\l \"part\"";
  Object(kFieldField, kFieldTypeHyperlink)->text = u"HYPERLINK \"mailto:x@y.org\"";
  Object(kFieldField, kFieldTypeHyperlink)->text = u"HYPERLINK \"http://outside.org\"";
  P(u"see [0here]0 or [1mailto:x@y.org]1 now [2out]2");
  doc.SetFlag(kFlagFieldListDirty, true);
  // Offset 20 lies inside the second link, whose text already is its address. The first link gets
  // its address with the bookmark part joined on by #, and the third starts at 31, outside the
  // selection, and keeps its text.
  Select(doc, {R(0, 0, 0, 20)});
  PerformAndExpectOneStep(dcFormatHyperlinks);
  EXPECT_EQ(Shown(), "see [0http://example.com/a#part]0 or [1mailto:x@y.org]1 now [2out]2¶");
  // The first link's text has grown from 4 to 25 characters, so the second now covers 33 to 47 and
  // offset 40 is inside it. A link only partly selected is deactivated whole, while the third,
  // from 52, remains.
  Select(doc, {R(0, 0, 0, 40)});
  PerformAndExpectOneStep(dcDeactivateHyperlinks);
  EXPECT_EQ(Shown(), "see http://example.com/a#part or mailto:x@y.org now [2out]2¶");
  EXPECT_EQ(doc.Selection.Range(0).end.offset, 40) << "the selection is kept";
}

TEST_F(FieldCommands, BrokenLinksAreSelectedOnlyWhenTheUserAgrees) {
  Object(kFieldBookmark)->text = u"Kept";
  Object(kFieldField, kFieldTypeHyperlink)->text = u"HYPERLINK \\l \"kept\"";
  Object(kFieldField, kFieldTypeHyperlink)->text = u"HYPERLINK \\l \"gone\"";
  Object(kFieldField, kFieldTypeHyperlink)->text = u"HYPERLINK \"http://a.org\" \\l \"gone\"";
  // Only the second link is broken: the first reaches its bookmark because names ignore case, and
  // the third has a web address, so its part is not looked for among this document's bookmarks.
  P(u"[0x]0 [1one]1 [2two]2 [3web]3");
  doc.SetFlag(kFlagFieldListDirty, true);
  doc.Caret = MakePos(0, 0);
  qm::testing::TScriptedUserInterfaceScope ui;
  // Answers are queued before the call that asks for them. No has to return false and leave the
  // selection a bare caret.
  ui->answers.push_back(kResultNo);
  EXPECT_FALSE(SelectBrokenHyperlinks(doc));
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, UiText(kTxtSelectBrokenHyperlinks));
  EXPECT_EQ(doc.Selection.Range(0).start.offset, doc.Selection.Range(0).end.offset);
  ui->answers.push_back(kResultYes);
  struct TCounting final : IDocWatcher {
    int uiUpdates = 0;
    void OnStateChanged(TDoc&) override { ++uiUpdates; }
  } counting;
  // Added only now, so the refused attempt is not counted, and removed again before the local
  // watcher goes out of scope.
  doc.AddWatcher(counting);
  EXPECT_TRUE(SelectBrokenHyperlinks(doc));
  doc.RemoveWatcher(counting);
  const int uiUpdates = counting.uiUpdates;
  ASSERT_EQ(doc.Selection.Count(), 1);
  EXPECT_EQ(doc.Selection.Range(0).start.offset, 6);
  EXPECT_EQ(doc.Selection.Range(0).end.offset, 9);
  EXPECT_GT(uiUpdates, 0) << "the commands' states follow the new selection";
}

TEST_F(FieldCommands, InsertedFieldsShowAPlaceholderUntilUpdated) {
  P(u"abc");
  P(u"def");
  P(u"ghi");
  doc.SetFlag(kFlagFieldListDirty, true);
  const std::u16string target = u"target";
  const struct {
    std::uint8_t type;
    const std::u16string* argument;
    const char* code;
  } cases[] = {{kFieldTypeNumWords, nullptr, "NUMWORDS"},
               {kFieldTypeAuthor, nullptr, "AUTHOR"},
               {kFieldTypePageRef, &target, "PAGEREF target"}};
  for (std::int32_t p = 0; p < 3; ++p) {
    const auto& c = cases[p];
    doc.Caret = MakePos(p, 2);
    Select(doc, {R(p, 2, p, 2)});
    TField* field = nullptr;
    // Calling InsertFieldOfType directly leaves the placeholder in place, without the update that
    // the command adds.
    Run([&] { field = InsertFieldOfType(doc, c.type, c.argument); });
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Utf16ToUtf8(field->text), c.code);
    EXPECT_EQ(ComparePos(field->start, MakePos(p, 2)), 0);
    EXPECT_EQ(ComparePos(field->end, MakePos(p, 3)), 0);
  }
  // The a after ab and the ? after de are the placeholders, one character each, which is why a
  // field inserted at 2 ends at 3.
  EXPECT_EQ(PlainText(doc, 0), "abac");
  EXPECT_EQ(PlainText(doc, 1), "de?f");
  // Through the command the new field is updated at once.
  doc.Props.Author = u"Ann";
  doc.Caret = MakePos(2, 0);
  Select(doc, {R(2, 0, 2, 0)});
  // The pointer only carries the field type as a number and does not refer to any memory.
  PerformCommand(doc, dcInsertField, reinterpret_cast<void*>(std::intptr_t{kFieldTypeAuthor}));
  EXPECT_EQ(PlainText(doc, 2).substr(0, 3), "Ann");
}

TEST_F(FieldCommands, EmptyFieldsAndIndexEntriesStandAtTheStartOfEachRange) {
  P(u"alpha beta gamma");
  doc.SetFlag(kFlagFieldListDirty, true);
  Select(doc, {R(0, 0, 0, 5), R(0, 11, 0, 16)});
  std::u16string entry = u"XE \"Greek\"";
  PerformAndExpectOneStep(dcMarkIndexEntry, &entry);
  doc.Caret = MakePos(0, 6);
  Select(doc, {R(0, 6, 0, 6)});
  std::u16string code = u"DATE \\@ \"yyyy\"";
  PerformAndExpectOneStep(dcInsertFieldAtCaret, &code);
  RefreshFieldList(doc);
  ASSERT_EQ(doc.FieldList.size(), 3u);
  // The list is ordered by start, so the date inserted last comes between the two entries. Start
  // and end are equal because these fields hold no text, which also leaves the paragraph's text
  // unchanged.
  const struct {
    std::int32_t offset;
    std::uint8_t type;
  } expected[] = {{0, kFieldTypeXE}, {6, kFieldTypeDate}, {11, kFieldTypeXE}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(doc.FieldList[i]->start.offset, expected[i].offset);
    EXPECT_EQ(doc.FieldList[i]->end.offset, expected[i].offset);
    EXPECT_EQ(doc.FieldList[i]->fieldType, expected[i].type);
  }
  EXPECT_EQ(PlainText(doc, 0), "alpha beta gamma");
}

TEST_F(FieldCommands, AllOccurrencesAreMarkedOncePerParagraphAsWholeWords) {
  Object(kFieldField, kFieldTypeTOC)->text = u"TOC";
  P(u"cat catalogue cat");
  P(u"cat");
  P(u"concat Cat cats");
  P(u"the cat in [0cat]0");
  P(u"bobcat, cat!");
  doc.SetFlag(kFlagFieldListDirty, true);
  std::vector<std::u16string> texts{u"cat"};
  std::vector<std::u16string> codes{u"XE \"cat\""};
  PerformAndExpectOneStep(dcMarkAllIndexEntries, &texts, PointerArg(&codes));
  RefreshFieldList(doc);
  std::vector<std::string> places;
  for (const TField* field : doc.FieldList) {
    if (field->fieldType != kFieldTypeXE) continue;
    places.push_back(std::to_string(field->start.paragraph) + "." +
                     std::to_string(field->start.offset));
  }
  // Paragraph 0 has two matches but gets one mark. In paragraph 2 concat and cats are longer words
  // and Cat differs in case, so it gets none. In paragraph 3 the first match is at 4, before the
  // contents field, and in paragraph 4 bobcat is passed over and the separate word starts at 8.
  EXPECT_EQ(places, (std::vector<std::string>{"0.0", "1.0", "3.4", "4.8"}));
  const std::string once = Dump();
  EXPECT_EQ(MarkAllIndexEntries(doc, texts, codes), 0) << "marked places are not marked again";
  EXPECT_EQ(Dump(), once);
}

TEST_F(FieldCommands, IndexEntriesAreListedByPlaceOrByCode) {
  for (const char16_t* code : {u"XE \"b\"", u"XE \"A\"", u"XE \"a\"", u"XE \"B\""}) {
    Object(kFieldField, kFieldTypeXE)->text = code;
  }
  P(u"[0]0x[1]1y[2]2z[3]3");
  doc.SetFlag(kFlagFieldListDirty, true);
  const auto listed = [this](bool sorted) {
    RefreshIndexEntryList(doc, sorted);
    std::string out;
    // Takes one letter per entry: index 4 is the first character behind XE, the space and the
    // quotation mark.
    for (const TField* field : doc.IndexEntries) out += Utf16ToUtf8(field->text).substr(4, 1);
    return out;
  };
  EXPECT_EQ(listed(false), "bAaB");
  EXPECT_EQ(listed(true), "aAbB") << "case decides last, the small letter first";
  // Changing the text directly does not reach the list. Until the flag is set it keeps its old
  // order, aAbB, which now reads acbB; then it is sorted again and c moves to the end.
  objects[1]->text = u"XE \"c\"";
  EXPECT_EQ(listed(true), "acbB") << "valid until the field list changes";
  doc.SetFlag(kFlagFieldListDirty, true);
  EXPECT_EQ(listed(true), "abBc");
}

TEST_F(FieldCommands, TheMarksOfTheSelectionAreSortedForThePanels) {
  Object(kFieldField, kFieldTypeHyperlink)->text = u"HYPERLINK \"http://a.org\"";
  Object(kFieldField, kFieldTypeDate)->text = u"DATE";
  const TNote first = Note(u"first note");
  const TNote second = Note(u"second note");
  // The notes are referenced in the reverse of the order they were created in, so a list by
  // creation would not match.
  P(u"[0link]0 [1date]1 " + RefMarks(second) + u" " + RefMarks(first));
  doc.SetFlag(kFlagFieldListDirty, true);
  Select(doc, {R(0, 0, 0, 14)});
  // The type decides only what goes into MarkedFieldsOfType; links and notes are collected
  // whichever type is given.
  CollectMarks(doc, kFieldTypeDate);
  EXPECT_EQ(doc.MarkedHyperlinks, (std::vector<TField*>{objects[0]}));
  EXPECT_EQ(doc.MarkedFieldsOfType, (std::vector<TField*>{objects[1]}));
  EXPECT_EQ(doc.MarkedFootnotes, (std::vector<TField*>{second.text, first.text}))
      << "by the places of their references";
  EXPECT_EQ(doc.MarkedNotes, doc.MarkedFootnotes);
  // At a bare caret just behind the link, the link still counts.
  doc.Caret = MakePos(0, 4);
  Select(doc, {R(0, 4, 0, 4)});
  // Offset 4 is the link's end, which a half-open range would leave out. The new collection
  // replaces the old one, so the footnotes found before are gone.
  CollectMarks(doc, kAnyFieldType);
  EXPECT_EQ(doc.MarkedHyperlinks, (std::vector<TField*>{objects[0]}));
  EXPECT_TRUE(doc.MarkedFootnotes.empty());
}

}  // namespace
}  // namespace qm::test
