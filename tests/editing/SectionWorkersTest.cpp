/*
 * Checks how section layout, page setup and note options are applied to a chosen scope of small
 * documents, and which scopes are offered for a selection. A test builds its paragraphs, sets the
 * caret or selection where the scope depends on it, and fills a request whose other fields are
 * marked as left alone. The edit then runs inside ExpectOneStep, which compares dumps of the
 * document and tries undo and redo. Results are read back through SectionAt and BreakTypes, which
 * refresh the section bounds first because an edit may have split paragraphs and added sections.
 */
#include "editing/SectionWorkers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/EditingTestSupport.h"

namespace qm::test {
namespace {

class SectionWorkers : public EditingFixture {
 protected:
  // Checks the whole edit as one step (or none when nothing changed): one
  // undo gives the document back byte for byte, one redo the edited one.
  template <class Edit>
  void ExpectOneStep(Edit edit, bool changes = true) {
    // This dump and step count are the baseline, so whatever belongs to the starting document has
    // to be built before the call.
    const std::string before = Dump();
    const std::size_t steps = doc.UndoList.size();
    edit();
    const std::string after = Dump();
    if (!changes) {
      EXPECT_EQ(after, before);
      // The dump alone would not show an empty step, which would cost the user an undo that does
      // nothing.
      EXPECT_EQ(doc.UndoList.size(), steps) << "a step that changed nothing was kept";
      return;
    }
    ASSERT_NE(after, before);
    // With two steps a single undo would give back a half-made edit, so the count must grow by
    // exactly one.
    ASSERT_EQ(doc.UndoList.size(), steps + 1);
    ExpectUndoRedo(before, after);
  }

  TSection& SectionAt(std::int32_t paragraph) {
    doc.UpdateSectionBounds();
    return doc.SectionOfPar(paragraph);
  }

  // The types come in document order, and a section's type describes the break that ends it:
  // SectionEnd(u"one", kBreakContinuous) at the start of a document sets entry 0. The last entry
  // belongs to the final section, which has no break after it.
  std::vector<std::int32_t> BreakTypes() {
    doc.UpdateSectionBounds();
    std::vector<std::int32_t> types;
    for (TSection* section : doc.SectionsByStart) types.push_back(section->format.breakType);
    return types;
  }

  static TSectFormat NoChange() {
    TSectFormat request;
    // The break type has its own mark for "leave as it is", 255, where the other three fields take
    // kUndefined.
    request.breakType = 255;
    request.columnCount = kUndefined;
    request.equalColumns = kUndefined;
    request.separatorLine = kUndefined;
    return request;
  }

  static TPageParams PageChange() {
    TPageParams change;
    // Cleared fields are left alone when the request is applied, so a test sets just the one it
    // wants to change.
    ClearPageParams(change);
    return change;
  }

  bool Apply(int scope, const TSectionFormatting& formatting) {
    // The null range leaves the scope to be worked out from the document's caret and selection.
    // The result is false when the request changes nothing.
    return ApplySectionFormat(doc, scope, nullptr, formatting);
  }
};

struct TColumnCase {
  const char* name;
  std::int32_t count, equal;  // the section's columns
  // 0 asks for unequal columns. By the cases below, -1 leaves two equal columns equal but turns
  // the flag off for a single column.
  std::int32_t requestEqual;
  std::int32_t expectEqual;
};

class ColumnRequests : public SectionWorkers, public ::testing::WithParamInterface<TColumnCase> {};

TEST_P(ColumnRequests, UnequalColumnsStartFromTheEqualWidths) {
  const TColumnCase& c = GetParam();
  // The starting columns are written straight into the section, outside the measured edit, so they
  // add no undo step of their own.
  doc.Sections.back()->format.columnCount = c.count;
  doc.Sections.back()->format.equalColumns = c.equal;
  P(u"text");
  TSectFormat request = NoChange();
  request.equalColumns = c.requestEqual;
  // A step is expected only if the flag flips: the first two cases go from 1 to 0, the third stays
  // at 1 and must leave no step.
  ExpectOneStep([&] { Run([&] { FormatSections(doc, R(0, 0, 0, 1), request); }); },
                c.equal != c.expectEqual);
  const TSectFormat& format = doc.Sections.back()->format;
  EXPECT_EQ(format.equalColumns, c.expectEqual);
  // Only the three-column case gets here; the others have one column or stay equal.
  if (c.expectEqual == 0 && c.count >= 2) {
    const TPageParams& page = doc.Sections.back()->pageSetup;
    const std::int32_t room = page.pageWidth - page.leftMargin - page.rightMargin;
    const std::int32_t gaps = (c.count - 1) * format.gap;
    // Three columns have two gaps between them. With a room of 9000 and a gap of 720, the first
    // column would get (9000 - 1440) / 3 = 2520, rounded down where the division leaves a
    // remainder.
    EXPECT_EQ(format.columns[0].width, (room - gaps) / c.count);
    EXPECT_EQ(format.columns[0].spaceAfter, format.gap);
  }
}

const TColumnCase kColumnCases[] = {
    {"EqualColumnsTurnedOff", 3, 1, 0, 0},
    {"KeepOrUnequalOnOneColumn", 1, 1, -1, 0},
    {"KeepOrUnequalOnTwoEqualColumns", 2, 1, -1, 1},
};
// The case name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnRequests, ::testing::ValuesIn(kColumnCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SectionWorkers, ARequestThatChangesNothingLeavesNoStep) {
  P(u"text");
  ExpectOneStep([&] { Run([&] { FormatSections(doc, R(0, 0, 0, 1), NoChange()); }); }, false);
  TNotesRequest same;
  // A notes request carries whole sets of options, so "no change" is spelled by copying the
  // current ones.
  same.footnotes = doc.Sections.back()->footnoteOptions;
  same.endnotes = doc.Sections.back()->endnoteOptions;
  same.footnoteRefFormat = doc.FootnoteRefFormat;
  same.endnoteRefFormat = doc.EndnoteRefFormat;
  ExpectOneStep([&] { Run([&] { FormatNotes(doc, R(0, 0, 0, 1), same); }); }, false);
  TSectionFormatting margins;
  margins.pageSetup = PageChange();
  // The margin is asked for, but with the value the section already has, so the edit has to
  // compare values and not just look for fields that are set.
  margins.pageSetup.leftMargin = doc.Sections.back()->pageSetup.leftMargin;
  ExpectOneStep([&] { EXPECT_FALSE(Apply(kScopeWholeDocument, margins)); }, false);
}

TEST_F(SectionWorkers, WhereEndnotesGoIsOneSettingOfTheDocument) {
  SectionEnd(u"one");
  SectionEnd(u"two");
  P(u"three");
  TNotesRequest request;
  request.footnotes = doc.Sections.back()->footnoteOptions;
  request.endnotes = doc.Sections.back()->endnoteOptions;
  // Only the position differs from the current options, so any change in the dump comes from it.
  request.endnotes.position = kNotesEndOfSection;
  request.footnoteRefFormat = doc.FootnoteRefFormat;
  request.endnoteRefFormat = doc.EndnoteRefFormat;
  TSectionFormatting formatting;
  formatting.what = kApplyNoteOptions;
  formatting.notes = request;
  // The caret stands in the second of three sections and the scope is that section alone, yet the
  // loop below expects the new position in all of them.
  Select(doc, {R(1, 1, 1, 1)});
  ExpectOneStep([&] { EXPECT_TRUE(Apply(kScopeThisSection, formatting)); });
  for (const auto& section : doc.Sections) {
    EXPECT_EQ(section->endnoteOptions.position, kNotesEndOfSection);
  }
  EXPECT_EQ(doc.UndoList.back()->Kind, kOpNotes);
}

struct TFromCaretCase {
  const char* name;
  TDocPos caret;
  // The text Shown() should give: "|" parts the paragraphs, "¶" ends a plain one, "§" ends a
  // section, "¤" ends a cell and "‖" ends a row.
  const char* shown;
  std::size_t sections;
};

class FromCaret : public SectionWorkers, public ::testing::WithParamInterface<TFromCaretCase> {};

TEST_P(FromCaret, SplitsTheSectionWithoutLeavingAnEmptyParagraph) {
  const TFromCaretCase& c = GetParam();
  P(u"one");
  P(u"two");
  P(u"three");
  doc.Caret = c.caret;
  TSectionFormatting formatting;
  formatting.what = kApplySectionLayout;
  formatting.layout = NoChange();
  formatting.layout.columnCount = 2;
  formatting.layout.equalColumns = 1;
  ExpectOneStep([&] { EXPECT_TRUE(Apply(kScopeFromCaret, formatting)); });
  // A caret two characters into "two" cuts it into "tw§" and "o¶". At the start of "two" the
  // paragraph before takes the section mark instead, and at the start of the document there is
  // nothing to split off.
  EXPECT_EQ(Shown(), c.shown);
  EXPECT_EQ(doc.Sections.size(), c.sections);
  EXPECT_EQ(SectionAt(doc.StoryEnd(kStoryMain)).format.columnCount, 2);
  if (c.sections == 2) {
    EXPECT_EQ(SectionAt(0).format.columnCount, 1);
    // New columns can begin in the middle of a page, so the break made by the split is continuous.
    EXPECT_EQ(SectionAt(0).format.breakType, kBreakContinuous);
  }
}

const TFromCaretCase kFromCaretCases[] = {
    {"InsideAParagraph", MakePos(1, 2), "one¶|tw§|o¶|three¶", 2},
    {"AtAParagraphStart", MakePos(1, 0), "one§|two¶|three¶", 2},
    {"AtTheDocumentStart", MakePos(0, 0), "one¶|two¶|three¶", 1},
};
INSTANTIATE_TEST_SUITE_P(Cases, FromCaret, ::testing::ValuesIn(kFromCaretCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SectionWorkers, SelectedTextInsideAParagraphBecomesASectionOfItsOwn) {
  P(u"before");
  P(u"abcdefgh");
  P(u"after");
  TSectionFormatting landscape;
  landscape.pageSetup = PageChange();
  landscape.pageSetup.landscape = 1;
  // Offsets 2 to 5 are "cde", so the paragraph is cut twice and becomes paragraphs 1, 2 and 3.
  Select(doc, {R(1, 2, 1, 5)});
  ExpectOneStep([&] { EXPECT_TRUE(Apply(kScopeSelectedText, landscape)); });
  EXPECT_EQ(Shown(), "before¶|ab§|cde§|fgh¶|after¶");
  ASSERT_EQ(doc.Sections.size(), 3u);
  // A new page size cannot share a page: both breaks around it start pages.
  EXPECT_EQ(BreakTypes(), (std::vector<std::int32_t>{kBreakNextPage, kBreakNextPage, 1}));
  EXPECT_EQ(SectionAt(0).pageSetup.landscape, 0);
  EXPECT_EQ(SectionAt(2).pageSetup.landscape, 1);
  EXPECT_EQ(SectionAt(3).pageSetup.landscape, 0);
  // The undo step's kind follows the request: page setup gives this one, while the column change
  // below gives kOpFormatSections.
  EXPECT_EQ(doc.UndoList.back()->Kind, kOpChangePageSettings);

  // The same text again: already a section, so only its columns change.
  TSectionFormatting columns;
  columns.what = kApplySectionLayout;
  columns.layout = NoChange();
  columns.layout.columnCount = 2;
  // After the split "cde" is paragraph 2, and offsets 0 to 3 cover all its text.
  Select(doc, {R(2, 0, 2, 3)});
  ExpectOneStep([&] { EXPECT_TRUE(Apply(kScopeSelectedText, columns)); });
  EXPECT_EQ(doc.Sections.size(), 3u);
  EXPECT_EQ(SectionAt(2).format.columnCount, 2);
  EXPECT_EQ(SectionAt(0).format.columnCount, 1);
  EXPECT_EQ(doc.UndoList.back()->Kind, kOpFormatSections);
}

struct TTableScopeCase {
  const char* name;
  int scope;
  TDocRange selection;  // collapsed: the caret
  const char* shown;
  std::size_t sections;
};

class TableScopes : public SectionWorkers, public ::testing::WithParamInterface<TTableScopeCase> {};

// Sections of a table begin and end between whole rows; a break between two
// rows stands in a paragraph of its own outside the table, and no row loses
// its end mark.
TEST_P(TableScopes, DivideTheTableBetweenRows) {
  const TTableScopeCase& c = GetParam();
  // Cells and row ends count as paragraphs: "before" is 0, the first row 1 to 3, the second 4 to
  // 6, the third 7 to 9 and "after" 10. So R(5, 0, 5, 1) selects "d", and R(2, 0, 4, 1) runs from
  // "b" to "c".
  P(u"before");
  Row({u"a", u"b"});
  Row({u"c", u"d"});
  Row({u"e", u"f"});
  P(u"after");
  if (IsRangeEmpty(c.selection)) {
    doc.Caret = c.selection.start;
  } else {
    Select(doc, {c.selection});
  }
  TSectionFormatting columns;
  columns.what = kApplySectionLayout;
  columns.layout = NoChange();
  columns.layout.columnCount = 2;
  ExpectOneStep([&] { EXPECT_TRUE(Apply(c.scope, columns)); });
  EXPECT_EQ(Shown(), c.shown);
  EXPECT_EQ(doc.Sections.size(), c.sections);
  std::int32_t rowEnds = 0;
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) rowEnds += IsRowEnd(doc, p);
  EXPECT_EQ(rowEnds, 3);
  // After the edit paragraph 5 is "c" or "d", depending on whether a break paragraph was put in
  // before the second row; both lie in the section that was formatted.
  EXPECT_EQ(SectionAt(5).format.columnCount, 2);
  // From the caret the new section runs to the end of the document, while selected text leaves the
  // part after it with one column.
  EXPECT_EQ(SectionAt(doc.StoryEnd(kStoryMain)).format.columnCount,
            c.scope == kScopeFromCaret ? 2 : 1);
}

// A selection inside a row grows to the whole row. In the second case the section starts at the
// table's first row, so "before" carries the break and no extra paragraph is needed there.
const TTableScopeCase kTableScopeCases[] = {
    {"SelectedTextInACell", kScopeSelectedText, R(5, 0, 5, 1),
     "before¶|a¤|b¤|‖|§|c¤|d¤|‖|§|e¤|f¤|‖|after¶", 3},
    {"SelectedTextOverTwoRows", kScopeSelectedText, R(2, 0, 4, 1),
     "before§|a¤|b¤|‖|c¤|d¤|‖|§|e¤|f¤|‖|after¶", 3},
    {"FromACaretInTheSecondRow", kScopeFromCaret, R(5, 1, 5, 1),
     "before¶|a¤|b¤|‖|§|c¤|d¤|‖|e¤|f¤|‖|after¶", 2},
};
INSTANTIATE_TEST_SUITE_P(Cases, TableScopes, ::testing::ValuesIn(kTableScopeCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SectionWorkers, MarginsBreakTheNeighbouringContinuousBreaksMirrorMarginsDoNot) {
  SectionEnd(u"one", kBreakContinuous);
  SectionEnd(u"two", kBreakContinuous);
  P(u"three");
  Select(doc, {R(1, 1, 1, 1)});
  TSectionFormatting mirror;
  mirror.pageSetup = PageChange();
  mirror.pageSetup.mirrorMargins = 1;
  ExpectOneStep([&] { EXPECT_TRUE(Apply(kScopeThisSection, mirror)); });
  // Mirror margins leave both breaks continuous; the left margin set below turns the breaks before
  // and after the middle section into page breaks.
  EXPECT_EQ(BreakTypes(), (std::vector<std::int32_t>{kBreakContinuous, kBreakContinuous, 1}));

  TSectionFormatting margins;
  margins.pageSetup = PageChange();
  margins.pageSetup.leftMargin = 2000;
  ExpectOneStep([&] { EXPECT_TRUE(Apply(kScopeThisSection, margins)); });
  EXPECT_EQ(BreakTypes(), (std::vector<std::int32_t>{kBreakNextPage, kBreakNextPage, 1}));
  EXPECT_EQ(SectionAt(1).pageSetup.leftMargin, 2000);
}

struct TScopeCase {
  const char* name;
  bool twoSections;
  std::vector<TDocRange> selection;  // empty: the caret at (0, 0)
  // One bit for each scope, at the position of its number, so the numbers used here must be below
  // 8. The mask does not shorten the list: the last case expects kScopeSelectedSections listed
  // without its bit, and the whole document preselected.
  std::uint8_t allowed;
  std::vector<int> listed;
  int preselected;
};

class ScopeChoices : public SectionWorkers, public ::testing::WithParamInterface<TScopeCase> {};

TEST_P(ScopeChoices, FitTheSelection) {
  const TScopeCase& c = GetParam();
  if (c.twoSections) {
    SectionEnd(u"one");
  } else {
    P(u"one");
  }
  P(u"two");
  if (c.selection.empty()) {
    Select(doc, {R(0, 0, 0, 0)});
  } else {
    Select(doc, c.selection);
  }
  std::vector<int> listed;
  // The return value is the preselected scope and the list is filled on the side; its order is
  // checked too, as the vectors are compared element by element.
  EXPECT_EQ(GetScopeChoices(doc, &listed, c.allowed), c.preselected);
  EXPECT_EQ(listed, c.listed);
}

const TScopeCase kScopeCases[] = {
    {"CaretAtTheStartOfOneSection", false, {}, 0xFF, {kScopeWholeDocument}, 0},
    {"CaretInsideTwoSections",
     true,
     {R(1, 1, 1, 1)},
     0xFF,
     {kScopeThisSection, kScopeFromCaret, kScopeWholeDocument},
     kScopeThisSection},
    {"SelectionInOneParagraph",
     false,
     {R(0, 1, 0, 2)},
     0xFF,
     {kScopeSelectedText, kScopeWholeDocument},
     kScopeSelectedText},
    {"SelectionOverTwoSections",
     true,
     {R(0, 1, 1, 2)},
     1u << kScopeSelectedText | 1u << kScopeWholeDocument,
     {kScopeSelectedText, kScopeSelectedSections, kScopeWholeDocument},
     kScopeWholeDocument},
};
INSTANTIATE_TEST_SUITE_P(Cases, ScopeChoices, ::testing::ValuesIn(kScopeCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qm::test
