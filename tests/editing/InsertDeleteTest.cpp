/*
 * Exercises edits on a small document held in the fixture: inserting, deleting and replacing text,
 * smart spacing at the joints, note order and picture files. A test builds paragraphs from a short
 * notation in which "[0" and "]0" are the two marks of object 0 and take no offset, runs an edit,
 * and compares the document written back in the same notation. Many edits go through Edited, which
 * also demands one undo step and an exact undo and redo. Tables of cases feed the parameterised
 * tests, so a new edge case is often one more row. Settings kept outside the document, such as the
 * spacing rules and the temporary folder, are set before the edit and reset at the end of the
 * test.
 */
#include "editing/InsertDelete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/pictures/Bitmap.h"
#include "core/Files.h"
#include "core/pictures/Gif.h"
#include "document/FieldCodes.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "editing/EditingTestSupport.h"
#include "editing/FieldMarksAtEdit.h"
#include "layout/LineBreaking.h"
#include "layout/ViewGeometry.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

using qm::testing::TScriptedUserInterfaceScope;

// Base of the tests that need history. Edited leaves the document in its edited state, so a test
// can chain several edits and give the later ones offsets in the already changed text.
class InsertDelete : public EditingFixture {
 protected:
  // Compares addresses and does not read through the pointer, so it can be asked about a field
  // that an edit has taken out of the document.
  bool InDocument(const TField* field) const {
    return std::any_of(doc.Fields.begin(), doc.Fields.end(),
                       [&](const auto& entry) { return entry.get() == field; });
  }
  // Resolves the paragraph's formats at each call, so it can be used after an edit. Offsets count
  // characters and not tags: in "abXcdYe" offset 5 is the Y.
  TFontFormat FormatAt(std::int32_t paragraph, std::int32_t offset) {
    doc.Par(paragraph).ResolveFormats();
    return CharFormatAt(doc.Par(paragraph), offset);
  }
  // Runs the edit as one step; checks that undo and redo give the document
  // back exactly and returns the paragraphs after it.
  std::string Edited(const std::function<void()>& edit) {
    // Both states are taken as full dumps, because the shown text alone would miss changes to
    // formats, sections or field codes.
    const std::string before = Dump();
    const std::size_t steps = doc.UndoList.size();
    Run(edit);
    // The text is taken before ExpectUndoRedo moves the document back and forth, so the result
    // describes the edit itself.
    const std::string shown = Shown();
    const std::string after = Dump();
    // An edit that is refused must leave the undo list as long as it was. The tests that delete
    // across a table's border rely on this branch.
    if (after == before) {
      EXPECT_EQ(doc.UndoList.size(), steps) << "a step that changed nothing was kept";
    } else {
      // However many changes an edit makes inside, they must come out as exactly one step; two
      // steps would make the user undo twice.
      EXPECT_EQ(doc.UndoList.size(), steps + 1);
      ExpectUndoRedo(before, after);
    }
    return shown;
  }
};

// Undo and redo move note and header paragraphs without refreshing the
// places their objects store, which the layout reads; tests of notes,
// headers and sections check the model alone, with no view watching.
class WithoutLayout : public InsertDelete {
 protected:
  void SetUp() override {
    InsertDelete::SetUp();
    // The base SetUp has to run first, since it is what gives the document the view removed here.
    doc.RemoveWatcher(ViewOf(doc));
  }
};

// ---- Inserting text --------------------------------------------------------------------------

struct TInsertCase {
  // The name becomes part of the test's name, and expected is the whole document after the edit,
  // with paragraphs parted by "|".
  const char* name;
  std::u16string paragraph;
  int objectKind;  // of object 0 when the paragraph names it
  std::int32_t offset;
  std::u16string text;
  const char* expected;
};

// Offsets count characters, so one offset can mean several places around marks. In "[0ab]0cd"
// offset 2 is both before and after "]0", and the text goes after it; in "ab[0cd]0" offset 2 puts
// it before a field's start but inside a bookmark's. "\r" and "\r\n" each make one paragraph
// break, so "1\r2\r\n3" put into "abcd" at 2 gives three paragraphs. A tab stays, "\v" shows as ↵,
// "\f" as ⤓ and the no-break space as "?".
const TInsertCase kInsertCases[] = {
    {"PlainText", u"ab", -1, 1, u"XY", "aXYb¶"},
    {"ParagraphBreaks", u"abcd", -1, 2, u"1\r2\r\n3", "ab1¶|2¶|3cd¶"},
    {"SpecialCharacters", u"ab", -1, 1, u"\t\v\f\u00A0", "a\t↵⤓?b¶"},
    {"ControlCodesDropped", u"ab", -1, 1, u"\u0001x\u0002", "axb¶"},
    {"AfterFieldGoesOutside", u"[0ab]0cd", kFieldField, 2, u"X", "[0ab]0Xcd¶"},
    {"BeforeFieldGoesOutside", u"ab[0cd]0", kFieldField, 2, u"X", "abX[0cd]0¶"},
    {"IntoEmptyFieldPlaceGoesBefore", u"a[0]0b", kFieldField, 1, u"X", "aX[0]0b¶"},
    {"BookmarkStartTakesTheText", u"ab[0cd]0", kFieldBookmark, 2, u"X", "ab[0Xcd]0¶"},
    {"InsideFieldStaysInside", u"[0abc]0", kFieldField, 1, u"X", "[0aXbc]0¶"},
};

class InsertTextCases : public InsertDelete, public ::testing::WithParamInterface<TInsertCase> {};

// The object is made before the paragraph, because the paragraph's text names it by number. A kind
// of -1 means the text has no marks and no object is made.
TEST_P(InsertTextCases, TextLandsWhereTheMarksSay) {
  const TInsertCase& c = GetParam();
  if (c.objectKind >= 0) Object(c.objectKind, kFieldTypePage);
  P(c.paragraph);
  EXPECT_EQ(Edited([&] { InsertText(doc, c.text, MakePos(0, c.offset), 0); }), c.expected);
}

// GoogleTest needs these names to be unique within a table and made of letters, digits and
// underscores, which holds for the other case tables too.
INSTANTIATE_TEST_SUITE_P(Cases, InsertTextCases, ::testing::ValuesIn(kInsertCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(InsertDelete, InsertedTextTakesTheFormatBeforeAndTheRestKeepsItsOwn) {
  // The paragraph is emptied and filled by hand, because the plain notation has no sign for bold.
  // Content and length are reset together, and the paragraph mark is appended last as a tag of its
  // own.
  TPar& par = P(u"");
  par.content.clear();
  par.length = 0;
  par.AppendText(u"ab");
  par.AppendTag(kCharBold, 1);
  par.AppendText(u"cd");
  par.AppendTag(kCharBold, 0);
  par.AppendText(u"e");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  Run([&] {
    // The second offset already counts the X: "abcde" has become "abXcde", so 5 is the place after
    // "d", the end of the bold run. Both insertions take the format of the character before them,
    // which leaves X plain and Y bold.
    InsertText(doc, u"X", MakePos(0, 2), 0);  // before the bold run: plain
    InsertText(doc, u"Y", MakePos(0, 5), 0);  // after it: bold
  });
  EXPECT_EQ(Show(0), "abXcdYe¶");
  EXPECT_EQ(FormatAt(0, 2)[kCharBold], 0);
  EXPECT_EQ(FormatAt(0, 3)[kCharBold], 1);
  EXPECT_EQ(FormatAt(0, 5)[kCharBold], 1);
  EXPECT_EQ(FormatAt(0, 6)[kCharBold], 0);
  EXPECT_EQ(doc.Caret.paragraph, 0);
  // The caret ends after the last inserted character: Y stands at offset 5, so the caret is at 6.
  EXPECT_EQ(doc.Caret.offset, 6);
}

// A cell's text cannot run on to a new page in the middle, so "\f" gives ↵ here, where the same
// character in plain text gives ⤓.
TEST_F(InsertDelete, PageBreakInATableBecomesALineBreak) {
  Row({u"ab"});
  EXPECT_EQ(Edited([&] { InsertText(doc, u"\f", MakePos(0, 1), 0); }), "a↵b¤|‖");
}

TEST_F(WithoutLayout, SectionBreakSequenceMakesOneSectionOfItsKind) {
  P(u"one");
  P(u"two");
  TSection& own = *doc.Sections.back();
  Header(own, kDefaultHeader, u"head");
  // Built from a list of characters because a string literal would end at the zero. The last of
  // the three characters after the x is the break type, read back below as 2.
  const std::u16string text{u'x', kSectionBreakLead, 0, 2};
  const std::string shown = Edited([&] { InsertText(doc, text, MakePos(0, 3), 0); });
  // The break ends the paragraph it was put into, and what followed the insertion point, here just
  // the paragraph mark, becomes an empty paragraph of the old section.
  EXPECT_EQ(shown, "onex§|¶|two¶|[0head¶]0");
  ASSERT_EQ(doc.Sections.size(), 2u);
  // The bounds are brought up to date before a section is looked up by paragraph. The new section
  // is the one before the break, so it takes over the header, and the old section object, now the
  // second, is left without one of its own.
  doc.UpdateSectionBounds();
  TSection& made = doc.SectionOfPar(0);
  EXPECT_NE(&made, &own);
  EXPECT_EQ(made.format.breakType, 2);
  EXPECT_EQ(made.HeaderFooter(kDefaultHeader), objects[0]);
  EXPECT_EQ(own.HeaderFooter(kDefaultHeader), nullptr);
}

// ---- Deleting ----------------------------------------------------------------------------------

struct TDeleteCase {
  // The kinds are numbered in order, so the first one is the object that "[0" and "]0" name. The
  // range is half open: {0, 1} to {0, 3} in "abcdef" takes "bc" and leaves "adef".
  const char* name;
  std::vector<std::u16string> paragraphs;
  std::vector<int> objectKinds;
  TDocRange range;
  const char* expected;
};

// An object goes when its whole content lies in the range, as with "a[0b]0cd" from 0 to 3. When
// the range cuts it, the mark inside the range moves to the joint: "a[0bc]0de" from 2 to 4 loses
// "c" and "d" and becomes "a[0b]0e". An end offset of 4 in "def" is past the paragraph mark, yet
// the document's last mark stays and an empty paragraph remains.
const TDeleteCase kDeleteCases[] = {
    {"WithinParagraph", {u"abcdef"}, {}, {{0, 1}, {0, 3}}, "adef¶"},
    {"AcrossParagraphs", {u"abc", u"def"}, {}, {{0, 1}, {1, 1}}, "aef¶"},
    {"EndAfterTheLastMarkKeepsIt", {u"abc", u"def"}, {}, {{0, 0}, {1, 4}}, "¶"},
    {"WholeFieldGoes", {u"a[0bc]0d"}, {kFieldField}, {{0, 1}, {0, 3}}, "ad¶"},
    {"FieldInsideGoesWithText", {u"a[0b]0cd"}, {kFieldField}, {{0, 0}, {0, 3}}, "d¶"},
    {"FieldEndComesToTheJoint", {u"a[0bc]0de"}, {kFieldField}, {{0, 2}, {0, 4}}, "a[0b]0e¶"},
    {"FieldStartComesToTheJoint", {u"ab[0cd]0e"}, {kFieldField}, {{0, 1}, {0, 3}}, "a[0d]0e¶"},
    {"BookmarkEndAcrossParagraphs",
     {u"a[0b", u"c]0d"},
     {kFieldBookmark},
     {{0, 2}, {1, 1}},
     "a[0b]0d¶"},
    {"LockedRangeStartAcrossParagraphs",
     {u"ab", u"c[0de]0"},
     {kFieldLockedRange},
     {{0, 1}, {1, 2}},
     "a[0e]0¶"},
};

class DeleteCases : public InsertDelete, public ::testing::WithParamInterface<TDeleteCase> {};

TEST_P(DeleteCases, RangeGoesAndObjectsKeepBothMarks) {
  const TDeleteCase& c = GetParam();
  // Objects come before paragraphs, as the texts refer to them by number.
  for (int kind : c.objectKinds) Object(kind, kFieldTypePage);
  for (const std::u16string& text : c.paragraphs) P(text);
  const std::string shown =
      Edited([&] { DeleteRange(doc, nullptr, c.range.start, c.range.end, 0); });
  EXPECT_EQ(shown, c.expected);
  // The outcome hangs on the names of two cases, so renaming one of them, or adding a case whose
  // object goes, means changing this condition as well.
  const bool wholeFieldGone =
      std::string(c.name) == "WholeFieldGoes" || std::string(c.name) == "FieldInsideGoesWithText";
  for (const TField* field : objects) EXPECT_EQ(InDocument(field), !wholeFieldGone);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteCases, ::testing::ValuesIn(kDeleteCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Which format survives depends on where the deletion starts. From inside "abc" the joined
// paragraph stays the first one, with alignment 1. From offset 0 to 4 the paragraph goes with its
// mark, and "ghi" moves up with its own alignment 3.
TEST_F(InsertDelete, JoinedParagraphKeepsTheFirstFormatWhenTheDeletionStartsInside) {
  SetFormat(P(u"abc"), kParAlignment, 1);
  SetFormat(P(u"def"), kParAlignment, 2);
  SetFormat(P(u"ghi"), kParAlignment, 3);
  Run([&] { DeleteRange(doc, nullptr, MakePos(0, 1), MakePos(1, 1), 0); });
  EXPECT_EQ(Shown(), "aef¶|ghi¶");
  EXPECT_EQ(GetAttr(doc.Par(0).format, kParAlignment), 1);
  // Whole paragraphs: the paragraph after them keeps its own.
  Run([&] { DeleteRange(doc, nullptr, MakePos(0, 0), MakePos(0, 4), 0); });
  EXPECT_EQ(Shown(), "ghi¶");
  EXPECT_EQ(GetAttr(doc.Par(0).format, kParAlignment), 3);
}

// Joining "ab" with a cell would pull the cell's text out of its row, so the deletion is refused
// as a whole: even the "b" inside the range stays, and no undo step is kept.
TEST_F(InsertDelete, OrdinaryTextIsNotDeletedIntoATable) {
  P(u"ab");
  Row({u"x", u"y"});
  EXPECT_EQ(Edited([&] { DeleteRange(doc, nullptr, MakePos(0, 1), MakePos(1, 1), 0); }),
            "ab¶|x¤|y¤|‖");
}

// The range from 1 to the start of the next paragraph covers just the cell's mark. Removing it
// would join the cell with the row end, so nothing changes.
TEST_F(InsertDelete, ACellsLastMarkIsNotJoinedWithWhatFollows) {
  Row({u"x"});
  P(u"after");
  EXPECT_EQ(Edited([&] { DeleteRange(doc, nullptr, MakePos(0, 1), MakePos(1, 0), 0); }),
            "x¤|‖|after¶");
}

// A row takes one paragraph for each cell and one for its end: the cells are paragraphs 0, 1, 3
// and 4, the row ends 2 and 5. Offset 3 in "gh" is past the cell mark, so the range takes whole
// cells across both rows, which empties them but keeps the marks and rows.
TEST_F(InsertDelete, SelectedWholeCellsAreEmptiedAndTheRowsStay) {
  Row({u"ab", u"cd"});
  Row({u"ef", u"gh"});
  P(u"after");
  const std::string before = Dump();
  TDocPos start = MakePos(0, 0), end = MakePos(4, 3);
  PerformCommand(doc, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), 0);
  EXPECT_EQ(Shown(), "¤|¤|‖|¤|¤|‖|after¶");
  const std::string after = Dump();
  ExpectUndoRedo(before, after);
}

// A note makes two objects, its reference and its text, so the three notes own the numbers 0 and
// 1, 2 and 3, 4 and 5. A reference takes one offset, so 1 to 4 covers the first star, "b" and the
// second star. Both notes' paragraphs at the end must go in the same undo step as the references.
TEST_F(WithoutLayout, DeletingFootnoteReferencesDeletesTheirNotesInOneStep) {
  const TNote first = Note(u"one");
  const TNote second = Note(u"two");
  const TNote third = Note(u"three");
  P(u"a" + RefMarks(first) + u"b" + RefMarks(second) + u"c" + RefMarks(third) + u"d");
  ASSERT_EQ(Shown(), "a[0*]0b[2*]2c[4*]4d¶|[1one¶]1|[3two¶]3|[5three¶]5");

  EXPECT_EQ(Edited([&] { DeleteRange(doc, nullptr, MakePos(0, 1), MakePos(0, 4), 0); }),
            "ac[4*]4d¶|[5three¶]5");
  for (const TNote& note : {first, second}) {
    EXPECT_FALSE(InDocument(note.reference));
    EXPECT_FALSE(InDocument(note.text));
  }
  EXPECT_TRUE(InDocument(third.text));
}

// The range runs from inside the first section past the last paragraph mark. What is left, "o",
// belongs to the first section's text, so the one remaining section must have its width of 11000
// and not the 9000 of the last one.
TEST_F(WithoutLayout, DeletingFromTheFirstSectionToTheEndKeepsTheFirstSectionsPage) {
  TSection& first = SectionEnd(u"one");
  first.pageSetup.pageWidth = 11000;
  P(u"two");
  doc.Sections.back()->pageSetup.pageWidth = 9000;
  EXPECT_EQ(Edited([&] { DeleteRange(doc, nullptr, MakePos(0, 1), MakePos(1, 4), 0); }), "o¶");
  ASSERT_EQ(doc.Sections.size(), 1u);
  EXPECT_EQ(doc.Sections.back()->pageSetup.pageWidth, 11000);
}

// Without a flag the document's last mark outlives the deletion, so "b" and "c" leave an empty
// paragraph. With kDeleteKeepFinalMark that paragraph goes together with its mark, and "a" becomes
// the last one with its alignment of 1 unchanged.
TEST_F(InsertDelete, WholeLastParagraphsGoWithTheirMarksWhenAsked) {
  SetFormat(P(u"a"), kParAlignment, 1);
  P(u"b");
  SetFormat(P(u"c"), kParAlignment, 2);
  const TDocPos start = MakePos(1, 0), end = MakePos(2, 2);
  EXPECT_EQ(Edited([&] { DeleteRange(doc, nullptr, start, end, 0); }), "a¶|¶");
  EXPECT_EQ(Edited([&] {
              DeleteRange(doc, nullptr, MakePos(1, 0), MakePos(1, 1), kDeleteKeepFinalMark);
            }),
            "a¶");
  EXPECT_EQ(GetAttr(doc.Par(0).format, kParAlignment), 1);
}

// In a document without history every removed object is freed at once.
class WithoutHistory : public EditingFixture {
 protected:
  // The false given to the fixture turns the history off; the test below confirms it by finding
  // the undo list empty after an edit.
  WithoutHistory() : EditingFixture(false) {}
  void SetUp() override {
    EditingFixture::SetUp();
  }
};

// The link is object 4, since the two notes have taken 0 to 3. Offsets 0 to 4 cover "a", the first
// star and "ab" of the link, so the first note's text goes too and the link's address shrinks to
// ".c". The result is read from the shown text and not through the first note's pointers, as its
// objects no longer exist.
TEST_F(WithoutHistory, NotesAndLinksOfDeletedTextGoToo) {
  const TNote first = Note(u"one");
  const TNote second = Note(u"two");
  TField* link = Object(kFieldField, kFieldTypeHyperlink);
  link->text = u"HYPERLINK \"ab.c\"";
  P(u"a" + RefMarks(first) + u"[4ab.c]4" + RefMarks(second) + u"!");
  TDocPos start = MakePos(0, 0), end = MakePos(0, 4);
  PerformCommand(doc, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), 0);
  EXPECT_EQ(Shown(), "[4.c]4[2*]2!¶|[3two¶]3");
  EXPECT_EQ(ParseHyperlinkField(link->text).address, u".c");
  EXPECT_TRUE(doc.UndoList.empty());
}

// The range covers the section break alone. The section that survives is the last one, the same
// object as before, and it takes over the very header field of the first section, so pointers to
// both stay good.
TEST_F(WithoutLayout, DeletingASectionBreakGivesItsHeaderToTheSurvivingSection) {
  TSection& first = SectionEnd(u"one");
  P(u"two");
  TField* header = Header(first, kDefaultHeader, u"head");
  TSection& last = *doc.Sections.back();
  EXPECT_EQ(Edited([&] { DeleteRange(doc, nullptr, MakePos(0, 3), MakePos(1, 0), 0); }),
            "onetwo¶|[0head¶]0");
  ASSERT_EQ(doc.Sections.size(), 1u);
  EXPECT_EQ(doc.Sections.back().get(), &last);
  EXPECT_EQ(last.HeaderFooter(kDefaultHeader), header);
}

// The shown text equals the address, so edits to it are carried into the field's code: "y" at 5
// makes it "xy.org", and removing 6 to 10 cuts ".org". The code is part of the undo step, so two
// undos bring "x.org" back.
TEST_F(InsertDelete, EditingTheShownAddressOfAHyperlinkRetargetsIt) {
  TField* link = Object(kFieldField, kFieldTypeHyperlink);
  link->text = u"HYPERLINK \"x.org\"";
  P(u"see [0x.org]0 now");
  Edited([&] { InsertText(doc, u"y", MakePos(0, 5), 0); });
  EXPECT_EQ(Show(0), "see [0xy.org]0 now¶");
  EXPECT_EQ(ParseHyperlinkField(link->text).address, u"xy.org");
  Edited([&] { DeleteRange(doc, nullptr, MakePos(0, 6), MakePos(0, 10), 0); });
  EXPECT_EQ(ParseHyperlinkField(link->text).address, u"xy");
  doc.Undo();
  doc.Undo();
  EXPECT_EQ(ParseHyperlinkField(link->text).address, u"x.org");
}

// The anchor is an empty pair of marks that takes no offset, and the square wrapping is what makes
// its shape a floating one. The range from 2 to 3 holds just the "c", with the anchor at its
// start, and the anchor stays.
TEST_F(InsertDelete, TextAroundAFloatingShapeAnchorAndTheSelectedShape) {
  TField* anchor = Object(kFieldShapeAnchor);
  doc.Shapes.push_back(std::make_unique<TShape>());
  TShape* shape = doc.Shapes.back().get();
  shape->props.wrapType = kWrapSquare;
  anchor->shape = shape;
  P(u"ab[0]0cd");
  doc.Par(0).ResolveFormats();
  // Deleting the text on both sides of the anchor keeps it at the joint.
  EXPECT_EQ(Edited([&] { DeleteRange(doc, nullptr, MakePos(0, 2), MakePos(0, 3), 0); }),
            "ab[0]0d¶");
  EXPECT_TRUE(InDocument(anchor));
  // A selected floating shape goes with its anchor.
  doc.SelectedShapes = {shape};
  const std::string before = Dump();
  // Start and end are equal, so no text is deleted; the flag alone takes the selected shape and
  // its anchor. Undo must bring back the same shape object, because the selection is compared by
  // pointer afterwards.
  Run([&] { DeleteRange(doc, nullptr, MakePos(0, 0), MakePos(0, 0), kDeleteSelectedShapes); });
  EXPECT_FALSE(InDocument(anchor));
  EXPECT_TRUE(doc.Shapes.empty());
  EXPECT_EQ(Show(0), "abd¶");
  doc.Undo();
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(doc.SelectedShapes, std::vector<TShape*>{shape});
}

// ---- Range ends at objects -------------------------------------------------------------------

// Edits whose ends stand at paragraph marks, field and note marks, cell
// ends and inline pictures ("#"), each one undoable step.
struct TRangeEndCase {
  // For an insertion, range.start alone is used, and the table gives an empty range there. An
  // empty text without replace means a deletion.
  const char* name;
  std::vector<std::u16string> paragraphs;  // "|" in a row's cells: see Build
  std::vector<int> objectKinds;
  bool replace;  // else insert (an empty range) or delete (empty text)
  TDocRange range;
  std::u16string text;
  const char* expected;
};

// A picture takes one offset: in "ab#cd" offset 2 is before it and 3 after it, so 1 to 2 keeps it
// and 1 to 3 takes it. Replacing joins the paragraphs around the new text: "1\r2" over 1 in "abc"
// to 1 in "ghi" gives "a1" and "2hi". A replacement that starts inside a field or bookmark stays
// inside, even when the range reaches the end mark.
const TRangeEndCase kRangeEndCases[] = {
    {"InsertAfterPicture", {u"ab#cd"}, {}, false, {{0, 3}, {0, 3}}, u"X", "ab#Xcd¶"},
    {"DeleteUpToPictureKeepsIt", {u"ab#cd"}, {}, false, {{0, 1}, {0, 2}}, u"", "a#cd¶"},
    {"DeleteOverPictureTakesIt", {u"ab#cd"}, {}, false, {{0, 1}, {0, 3}}, u"", "acd¶"},
    {"ReplacePictureAtParagraphEnd", {u"ab#", u"cd"}, {}, true, {{0, 2}, {0, 3}}, u"X", "abX¶|cd¶"},
    {"ReplaceAcrossParagraphs", {u"abc", u"def"}, {}, true, {{0, 1}, {1, 2}}, u"X", "aXf¶"},
    {"ReplaceAcrossParagraphsByLines",
     {u"abc", u"def", u"ghi"},
     {},
     true,
     {{0, 1}, {2, 1}},
     u"1\r2",
     "a1¶|2hi¶"},
    {"ReplaceUpToFieldEnd",
     {u"a[0bc]0d"},
     {kFieldField},
     true,
     {{0, 2}, {0, 3}},
     u"X",
     "a[0bX]0d¶"},
    {"ReplaceUpToBookmarkEndAcrossParagraphs",
     {u"a[0bc", u"d]0e"},
     {kFieldBookmark},
     true,
     {{0, 2}, {1, 1}},
     u"X",
     "a[0bX]0e¶"},
    {"InsertAfterNoteReference",
     {u"a[0*]0b"},
     {kFieldNoteReference},
     false,
     {{0, 2}, {0, 2}},
     u"X",
     "a[0*]0Xb¶"},
    {"InsertAtCellEnd", {u"", u"ab"}, {}, false, {{0, 2}, {0, 2}}, u"X", "abX¤|‖"},
    {"DeleteWithinCellUpToItsEnd",
     {u"", u"abc", u"de"},
     {},
     false,
     {{0, 1}, {0, 3}},
     u"",
     "a¤|de¤|‖"},
};

class RangeEnds : public InsertDelete, public ::testing::WithParamInterface<TRangeEndCase> {
 protected:
  // An empty first entry makes the other entries the cells of one row.
  void Build(const TRangeEndCase& c) {
    for (int kind : c.objectKinds) Object(kind, kFieldTypePage);
    // The empty entry is a sign and does not become a paragraph, so the first cell is paragraph 0
    // and the ranges in the table count from there. The views passed to Row point into the case's
    // own strings, which outlive the call.
    if (!c.paragraphs.empty() && c.paragraphs.front().empty()) {
      Row(std::vector<std::u16string_view>(c.paragraphs.begin() + 1, c.paragraphs.end()));
      return;
    }
    for (const std::u16string& text : c.paragraphs) P(text);
  }
};

TEST_P(RangeEnds, EditLandsWhereTheMarksSay) {
  const TRangeEndCase& c = GetParam();
  Build(c);
  const std::string shown = Edited([&] {
    // Replace is asked first, because a replacement also has a text and would otherwise be taken
    // for an insertion.
    if (c.replace) {
      ReplaceRangeText(doc, c.range.start, c.range.end, 0, c.text);
    } else if (c.text.empty()) {
      DeleteRange(doc, nullptr, c.range.start, c.range.end, 0);
    } else {
      InsertText(doc, c.text, c.range.start, 0);
    }
  });
  EXPECT_EQ(shown, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeEnds, ::testing::ValuesIn(kRangeEndCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(InsertDelete, ReplacingParagraphsByAsManyLinesKeepsEachOnesFormat) {
  SetFormat(P(u"abc"), kParAlignment, 1);
  SetFormat(P(u"def"), kParAlignment, 2);
  SetFormat(P(u"ghi"), kParAlignment, 3);
  doc.PushFlag(kFlagReplaceKeepsParFormats);
  EXPECT_EQ(Edited([&] { ReplaceRangeText(doc, MakePos(0, 0), MakePos(2, 3), 0, u"1\r2\r3"); }),
            "1¶|2¶|3¶");
  doc.PopFlag();
  for (std::int32_t p = 0; p < 3; ++p) EXPECT_EQ(GetAttr(doc.Par(p).format, kParAlignment), p + 1);
}

// ---- Smart spacing -----------------------------------------------------------------------------

struct TSpacingCase {
  // twoSpaces goes into the spacing rules for the case and matters where the joint follows the end
  // of a sentence.
  const char* name;
  std::u16string paragraph;
  bool insert;  // else delete
  TDocRange range;
  std::u16string text;
  bool twoSpaces;
  const char* expected;
};

// Deleting 4 to 7 of "one two three" leaves two blanks and one is dropped; deleting 4 to 8 already
// leaves one. Taking "c." out of "a.  c.  Next" leaves four blanks, which shrink to two or one as
// twoSpaces says. Insertion adds blanks on both sides between words, but none before a full stop
// or between "12:" and "30".
const TSpacingCase kSpacingCases[] = {
    {"DeleteWordAndItsBlank", u"one two three", false, {{0, 4}, {0, 8}}, u"", false, "one three¶"},
    {"DeleteWordBetweenBlanks",
     u"one two three",
     false,
     {{0, 4}, {0, 7}},
     u"",
     false,
     "one three¶"},
    {"InsertWordBetweenWords",
     u"onethree",
     true,
     {{0, 3}, {0, 3}},
     u"two",
     false,
     "one two three¶"},
    {"SentenceEndKeepsTwoBlanks", u"a.  c.  Next", false, {{0, 4}, {0, 6}}, u"", true, "a.  Next¶"},
    {"SentenceEndKeepsOneBlank", u"a.  c.  Next", false, {{0, 4}, {0, 6}}, u"", false, "a. Next¶"},
    {"TimeIsNoJoint", u"at 12:", true, {{0, 6}, {0, 6}}, u"30", false, "at 12:30¶"},
    {"PunctuationNeedsNoBlank", u"word", true, {{0, 4}, {0, 4}}, u".", false, "word.¶"},
};

class SmartSpacing : public InsertDelete, public ::testing::WithParamInterface<TSpacingCase> {
 protected:
  // The services are set without reference to a document, so they would stay in force for the
  // tests that follow if they were not cleared here.
  void TearDown() override {
    SetInsertDeleteServices({});
    InsertDelete::TearDown();
  }
};

TEST_P(SmartSpacing, OneBlankAtTheJoint) {
  const TSpacingCase& c = GetParam();
  TInsertDeleteServices services;
  // The flag is captured by value, so the function does not depend on the case object. It ignores
  // its argument and returns the same rules for whatever it is asked.
  services.spacingRules = [two = c.twoSpaces](std::int32_t) {
    TSpacingRules rules;
    rules.twoSpacesAfterSentence = two;
    return rules;
  };
  SetInsertDeleteServices(services);
  P(c.paragraph);
  const std::string shown = Edited([&] {
    if (c.insert) {
      InsertText(doc, c.text, c.range.start, kInsertAdjustSpaces);
    } else {
      DeleteRange(doc, nullptr, c.range.start, c.range.end, kDeleteAdjustSpaces);
    }
  });
  EXPECT_EQ(shown, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmartSpacing, ::testing::ValuesIn(kSpacingCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The class numbers are the ones smart spacing and AutoCorrect's spacing
// rules both read: 3 is any other character, 4 a word character.
struct TClassCase {
  const char* name;
  std::u16string paragraph;
  std::int32_t offset;
  std::uint8_t left;
  std::uint8_t right;
};

// Beside the two classes named above, 0 is a blank, 1 an opening and 2 a closing character. A
// paragraph's start counts as opening and its end as closing. A straight quote has no side of its
// own: after a blank it is 1, after a letter 2. At offset 3 of "12:30" the colon gives 1 and the
// "3" gives 2 instead of 4, so the time is not taken as two words.
const TClassCase kClassCases[] = {
    {"WordMeetsWord", u"ab", 1, 4, 4},
    {"ClosingMeetsWord", u"a.b", 2, 2, 4},
    {"OpeningBeforeWord", u"(a", 1, 1, 4},
    {"BlankBeforeOther", u"a #", 2, 0, 3},
    {"ParagraphStart", u"ab", 0, 1, 4},
    {"ParagraphEnd", u"ab", 2, 4, 2},
    {"StraightQuoteAfterBlankOpens", u"a \"b", 2, 0, 1},
    {"StraightQuoteAfterWordCloses", u"a\" b", 1, 4, 2},
    {"DigitsAroundTimeSeparator", u"12:30", 3, 1, 2},
};

class JointClasses : public InsertDelete, public ::testing::WithParamInterface<TClassCase> {};

TEST_P(JointClasses, NumberTheCharactersOnBothSides) {
  const TClassCase& c = GetParam();
  P(c.paragraph);
  TSpacingRules rules;
  // Set explicitly, because the case "12:30" depends on which character counts as the time
  // separator.
  rules.timeSeparator = u':';
  const TJointClasses classes = JointCharClasses(doc, 0, c.offset, rules);
  EXPECT_EQ(classes.left, c.left);
  EXPECT_EQ(classes.right, c.right);
}

INSTANTIATE_TEST_SUITE_P(Cases, JointClasses, ::testing::ValuesIn(kClassCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The result is "one two three": the added blanks stand at 3 and 7, so 8 is just before "three",
// and typing goes on after the word and its blank.
TEST_F(InsertDelete, SmartInsertionPutsTheCaretAfterTheAddedBlank) {
  P(u"onethree");
  Run([&] { InsertText(doc, u"two", MakePos(0, 3), kInsertAdjustSpaces); });
  EXPECT_EQ(doc.Caret.offset, 8);
}

// ---- Replacing ----------------------------------------------------------------------------------

TEST_F(InsertDelete, ReplacementTakesTheLookOfWhatItReplaces) {
  // Built by hand like this, "bold" fills offsets 2 to 5 between plain text. The replacement is
  // shorter, so the bold now ends after offset 4 and the blank at 5 must still be plain.
  TPar& par = P(u"");
  par.content.clear();
  par.length = 0;
  par.AppendText(u"a ");
  par.AppendTag(kCharBold, 1);
  par.AppendText(u"bold");
  par.AppendTag(kCharBold, 0);
  par.AppendText(u" z");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  std::u16string text = u"new";
  TDocPos start = MakePos(0, 2), end = MakePos(0, 6);
  const std::string before = Dump();
  // The command receives the end and the text as pointers, so both are named variables that live
  // past the call.
  PerformCommand(doc, dcReplaceText, &start, PointerArg(&end), 0, PointerArg(&text));
  EXPECT_EQ(Show(0), "a new z¶");
  EXPECT_EQ(FormatAt(0, 2)[kCharBold], 1);
  EXPECT_EQ(FormatAt(0, 4)[kCharBold], 1);
  EXPECT_EQ(FormatAt(0, 5)[kCharBold], 0);
  ExpectUndoRedo(before, Dump());
}

TEST_F(InsertDelete, ReplacedTextThatCutsAFieldKeepsBothItsMarks) {
  Object(kFieldField, kFieldTypePage);
  Object(kFieldBookmark);
  P(u"a[0bc]0de [1fg]1");
  // The range 2 to 4 takes "c" inside the field and "d" after it. It starts inside, so X lands
  // inside too and the end mark follows it.
  EXPECT_EQ(Edited([&] { ReplaceRangeText(doc, MakePos(0, 2), MakePos(0, 4), 0, u"X"); }),
            "a[0bX]0e [1fg]1¶");
  // Offsets now count the shorter text: the blank is at 4 and "f" at 5. This range starts outside
  // the bookmark and ends in it, so Y goes before the start mark and the bookmark keeps "g".
  EXPECT_EQ(Edited([&] { ReplaceRangeText(doc, MakePos(0, 4), MakePos(0, 6), 0, u"Y"); }),
            "a[0bX]0eY[1g]1¶");
}

// Replacing the whole shown text takes the link away with it, since its content lies in the range.
// With both flags pushed the same edit keeps the field and puts the text between its marks. The
// undo between the two runs puts the link back, so that they start from the same state.
TEST_F(InsertDelete, ReplacingAHyperlinksWholeTextKeepsItOnlyWhenAsked) {
  TField* link = Object(kFieldField, kFieldTypeHyperlink);
  link->text = u"HYPERLINK \"a.org\"";
  P(u"[0a.org]0!");
  Run([&] { ReplaceRangeText(doc, MakePos(0, 0), MakePos(0, 5), 0, u"b.org"); });
  EXPECT_EQ(Show(0), "b.org!¶");
  EXPECT_FALSE(InDocument(link));
  doc.Undo();
  EXPECT_EQ(Show(0), "[0a.org]0!¶");

  doc.PushFlag(kFlagKeepReplacedHyperlink);
  doc.PushFlag(kFlagReplacingFieldText);
  Run([&] { ReplaceRangeText(doc, MakePos(0, 0), MakePos(0, 5), 0, u"c.org"); });
  doc.PopFlags(2);
  EXPECT_EQ(Show(0), "[0c.org]0!¶");
  EXPECT_TRUE(InDocument(link));
}

// ---- Notes in reference order ------------------------------------------------------------------

TEST_F(WithoutLayout, NotesFollowTheOrderOfTheirReferences) {
  // The note texts stand in the order they were made, one then two, while the paragraph refers to
  // the second note first. Sorting moves the text paragraphs to match and leaves the references
  // where they are.
  const TNote first = Note(u"one");
  const TNote second = Note(u"two");
  P(RefMarks(second) + u"x" + RefMarks(first));
  ASSERT_EQ(Shown(), "[2*]2x[0*]0¶|[1one¶]1|[3two¶]3");
  EXPECT_EQ(Edited([&] { SortNotesByReference(doc); }), "[2*]2x[0*]0¶|[3two¶]3|[1one¶]1");
}

// ---- Picture files -----------------------------------------------------------------------------

const std::uint8_t kOnePixelPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
    0xDA, 0x63, 0x64, 0x60, 0xF8, 0x5F, 0x0F, 0x00, 0x02, 0x87, 0x01, 0x80, 0xEB, 0x47,
    0xBA, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// A grey JPEG of 3 x 2 pixels.
const std::uint8_t kSmallJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x10, 0x0b, 0x0c, 0x0e, 0x0c, 0x0a, 0x10,
    0x0e, 0x0d, 0x0e, 0x12, 0x11, 0x10, 0x13, 0x18, 0x28, 0x1a, 0x18, 0x16, 0x16, 0x18, 0x31, 0x23,
    0x25, 0x1d, 0x28, 0x3a, 0x33, 0x3d, 0x3c, 0x39, 0x33, 0x38, 0x37, 0x40, 0x48, 0x5c, 0x4e, 0x40,
    0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6d, 0x51, 0x57, 0x5f, 0x62, 0x67, 0x68, 0x67, 0x3e, 0x4d,
    0x71, 0x79, 0x70, 0x64, 0x78, 0x5c, 0x65, 0x67, 0x63, 0xff, 0xc0, 0x00, 0x0b, 0x08, 0x00, 0x02,
    0x00, 0x03, 0x01, 0x01, 0x11, 0x00, 0xff, 0xc4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xff, 0xc4, 0x00, 0x14,
    0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00, 0x1f, 0xff, 0xd9};

// A bitmap file of 2 x 1 pixels, 24 bits: blue, then red.
std::string SmallBmp() {
  std::string bmp = "BM";
  // Writes the lowest byte first, as bitmap files need, whatever the byte order of the machine.
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) bmp += static_cast<char>(value >> (8 * k));
  };
  // The pixels start at 54, after a file header of 14 bytes and an info header of 40. With 8 bytes
  // of pixels the file has 62.
  put(62, 4), put(0, 4), put(54, 4);              // file size, reserved, pixel offset
  put(40, 4), put(2, 4), put(1, 4), put(1, 2);    // info size, width, height, planes
  put(24, 2), put(0, 4), put(8, 4);               // bits, no compression, image size
  bmp += std::string(16, '\0');                    // resolution and palette counts
  // The length is given because the bytes contain zeros, at which the string would otherwise end.
  // Colours are stored blue, green, red. Two pixels take 6 bytes, and a row is filled up to a
  // multiple of 4, hence 8.
  bmp += std::string("\xFF\0\0\0\0\xFF\0\0", 8);  // blue, red, row padding
  return bmp;
}

// Takes the size from the caller, since picture data contains zero bytes and cannot be measured as
// a C string.
std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

class PictureFiles : public InsertDelete {
 protected:
  // Returns the full path in UTF-16, the form InsertPictureFile takes, so a call can be written
  // directly as its argument.
  std::u16string Write(const char* name, const std::string& bytes) {
    const auto path = folder / name;
    qm::testing::WriteFileBytes(path, bytes);
    return Utf8ToUtf16(path.string());
  }
  qm::testing::TTempFolder folder;
};

// Both names mislead on purpose: a PNG is stored as ".dat" and a JPEG as ".png". Natural sizes are
// 15 units to the pixel, so the 3 x 2 JPEG measures 45 by 30. Property 120 is set to 1 by default
// and is absent when kPictureFreeAspect is given.
TEST_F(PictureFiles, ContentDecidesTheKindNotTheExtension) {
  const std::u16string png = Write("picture.dat", Bytes(kOnePixelPng, sizeof kOnePixelPng));
  TShape* shape = InsertPictureFile(doc, png, kPictureDetect, 0);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->graphic.Kind(), kGraphicPng);
  EXPECT_EQ(shape->props.naturalWidth, 15);
  EXPECT_EQ(shape->props.Get(120, 0), 1);

  const std::u16string jpeg = Write("photo.png", Bytes(kSmallJpeg, sizeof kSmallJpeg));
  shape = InsertPictureFile(doc, jpeg, kPictureDetect, kPictureFreeAspect);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->graphic.Kind(), kGraphicJpeg);
  EXPECT_EQ(shape->props.naturalWidth, 3 * 15);
  EXPECT_EQ(shape->props.naturalHeight, 2 * 15);
  EXPECT_FALSE(shape->props.Has(120));
  EXPECT_EQ(doc.Shapes.size(), 2u);
}

TEST_F(PictureFiles, CorruptPictureIsReportedAndInsertsNothing) {
  std::string bytes = Bytes(kOnePixelPng, sizeof kOnePixelPng);
  // The PNG signature in the first eight bytes stays intact, so the file still looks like a PNG at
  // its start and fails further in.
  bytes[42] = static_cast<char>(0xFF);  // the image data is no deflate stream
  const std::u16string name = Write("broken.png", bytes);
  // The scripted interface has to be in place before the insertion, as it records the message that
  // would otherwise be put to a user.
  TScriptedUserInterfaceScope ui;
  EXPECT_EQ(InsertPictureFile(doc, name, kPictureDetect, 0), nullptr);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "Error opening picture \"" + Utf16ToUtf8(name) + "\".");
  EXPECT_TRUE(doc.Shapes.empty());
  // An empty file fails in the same way, but kPictureNoMessage keeps it silent, so the count of
  // messages stays at 1.
  EXPECT_EQ(InsertPictureFile(doc, Write("empty.gif", ""), kPictureDetect, kPictureNoMessage),
            nullptr);
  EXPECT_EQ(ui->asked.size(), 1u);
}

TEST_F(PictureFiles, GifAndBitmapFilesBecomePngOthersKeepTheirBytes) {
  TGifImage gif;
  TBitmap pixels;
  ASSERT_TRUE(pixels.Create(5, 4, 8));
  pixels.Palette() = GreyRamp(256);
  gif.AddFrame(pixels);
  const std::vector<std::uint8_t> gifBytes = gif.Save();
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"/>)";
  struct TCase {
    const char* name;
    std::string bytes;
    int kind;
    std::uint8_t graphicKind;
    std::int32_t widthPixels;
  };
  // The last row holds bitmap bytes under a GIF name and with the GIF kind asked for, and still
  // comes out as a picture 2 pixels wide: the content outweighs the kind passed in as well as the
  // extension.
  const TCase cases[] = {
      {"a.gif", std::string(gifBytes.begin(), gifBytes.end()), kPictureDetect, kGraphicPng, 5},
      {"a.bmp", SmallBmp(), kPictureDetect, kGraphicPng, 2},
      {"a.svg", svg, kPictureDetect, kGraphicSvg, 30},
      {"named.gif", SmallBmp(), kPictureGif, kGraphicPng, 2},
  };
  for (const TCase& c : cases) {
    TShape* shape = InsertPictureFile(doc, Write(c.name, c.bytes), c.kind, kPictureNoMessage);
    ASSERT_NE(shape, nullptr) << c.name;
    EXPECT_EQ(shape->graphic.Kind(), c.graphicKind) << c.name;
    EXPECT_EQ(shape->props.naturalWidth, c.widthPixels * 15) << c.name;
    // Only the SVG row gets here. Its bytes must equal the file's, whereas GIF and bitmap data are
    // converted and would differ.
    if (c.graphicKind != kGraphicPng) {
      EXPECT_EQ(shape->graphic.Bytes(), std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
    }
  }
  const std::u16string converted = Write("b.bmp", SmallBmp());
  const TShape* bitmap = InsertPictureFile(doc, converted, kPictureDetect, 0);
  ASSERT_NE(bitmap, nullptr);
  const TBitmap* shown = bitmap->graphic.Graphic();
  ASSERT_NE(shown, nullptr);
  // Tells whether the conversion kept the channel order: the file's first pixel is blue and its
  // second red, and PixelRgb has red in the high byte. Swapped channels would exchange the two
  // values.
  EXPECT_EQ(shown->PixelRgb(0, 0), 0x0000FFu);
  EXPECT_EQ(shown->PixelRgb(1, 0), 0xFF0000u);
  // Asking for the SVG kind does not force the file through; content that is no SVG picture still
  // gives null.
  EXPECT_EQ(InsertPictureFile(doc, Write("no.svg", "<html/>"), kPictureSvg, kPictureNoMessage),
            nullptr);
}

// The two files have the same bytes and are inserted with the same flags, so just their name and
// place differ. The user's file lies outside the temporary folder and must not become the
// picture's backing file, because that file is deleted along with the picture.
TEST_F(PictureFiles, OnlyTheProgramsOwnTemporaryFilesAreAdopted) {
  std::filesystem::create_directories(folder / "temp");
  // Set before the temporary name is made and before the insertions, so that they work with this
  // folder and not the system's.
  SetTempFolder(Utf8ToUtf16((folder / "temp").string()));
  const std::string pixel = Bytes(kOnePixelPng, sizeof kOnePixelPng);
  const std::u16string users = Write("users.png", pixel);
  const std::u16string temporary = UniqueTempName(u"~Qlm", u".png");
  qm::testing::WriteFileBytes(Utf16ToUtf8(temporary), pixel);

  TShape* kept = InsertPictureFile(doc, users, kPictureDetect, kPictureBackingFile);
  TShape* adopted = InsertPictureFile(doc, temporary, kPictureDetect, kPictureBackingFile);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(adopted, nullptr);
  EXPECT_NE(kept->graphic.BackingPath(), Utf16ToUtf8(users));
  EXPECT_EQ(adopted->graphic.BackingPath(), Utf16ToUtf8(temporary));
  // Destroys both shapes, and with them the picture that owns the temporary file; the two shape
  // pointers must not be used after this.
  doc.Shapes.clear();
  EXPECT_TRUE(std::filesystem::exists(Utf16ToUtf8(users))) << "the user's file stays";
  EXPECT_FALSE(std::filesystem::exists(Utf16ToUtf8(temporary))) << "our file goes with its picture";
  SetTempFolder(u"");
}

TEST_F(PictureFiles, EncryptedDocumentsKeepTheirPicturesInMemory) {
  std::filesystem::create_directories(folder / "temp");
  SetTempFolder(Utf8ToUtf16((folder / "temp").string()));
  const std::uint8_t secret[] = {'s', 'e', 'c', 'r', 'e', 't'};
  // The password has to be set before the insertion, since that is when it is decided whether the
  // picture gets a file.
  doc.Password = ProtectPassword(secret);
  const TShape* shape = InsertPictureFile(
      doc, Write("clear.png", Bytes(kOnePixelPng, sizeof kOnePixelPng)), kPictureDetect, 0);
  ASSERT_NE(shape, nullptr);
  // No backing path and the full byte count together show that the data is held in memory and not
  // merely lost. The source file lies beside the temporary folder and not in it, so the folder
  // being empty speaks for the insertion alone.
  EXPECT_EQ(shape->graphic.BackingPath(), "");
  EXPECT_EQ(shape->graphic.Bytes()->size(), sizeof kOnePixelPng);
  EXPECT_TRUE(std::filesystem::is_empty(folder / "temp")) << "nothing written in clear";
  SetTempFolder(u"");
}

}  // namespace
}  // namespace qm::test
