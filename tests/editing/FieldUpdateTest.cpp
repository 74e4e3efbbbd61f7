// Field update: what each evaluated field shows (clock and locale pinned),
// how results are written (one undo step, nothing for unchanged results,
// nothing recorded per page) and which of nested fields is rewritten.
#include "editing/FieldUpdate.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/ConfigMan.h"
#include "document/AutoLists.h"
#include "document/FieldPlaces.h"
#include "editing/EditingTestSupport.h"
#include "editing/HeaderFooterEditing.h"
#include "layout/Pages.h"
#include "layout/Pagination.h"
#include "layout/ViewModes.h"
#include "platform/base/Locale.h"

namespace qm::test {
namespace {

// 14 March 2024, 09:26:53 as days since 30 December 1899.
constexpr double kPinnedNow = 45365.0 + (9 * 3600 + 26 * 60 + 53) / 86400.0;

// Runs each test with a fixed clock and locale 1033, so that date and time results can be compared
// as literal text. Both settings live outside the fixture, which is why TearDown puts them back
// before the base class cleans up.
class FieldUpdate : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    platform::SetUserDefaultLocale(1033);
    // A lambda without captures serves as the clock; it hands out the same instant on each call,
    // so a DATE and a TIME field in one update cannot disagree.
    SetFieldClock([] { return kPinnedNow; });
  }
  void TearDown() override {
    SetFieldClock(nullptr);
    platform::SetUserDefaultLocale(0);
    EditingFixture::TearDown();
  }

  // A paragraph "x[0old]0y" holding one field of the type with the code.
  TField* OneField(std::uint8_t type, std::u16string code, std::u16string_view old = u"old") {
    // The markup in P names fields by their position in objects. The digit 0 is fixed here, so
    // this helper has to make the first object of a test.
    TField* field = Object(kFieldField, type);
    field->text = std::move(code);
    P(u"x[0" + std::u16string(old) + u"]0y");
    // The paragraph was built directly, not by an editing operation, so the list of fields is
    // marked as out of date before an update looks for them.
    doc.SetFlag(kFlagFieldListDirty, true);
    return field;
  }

  // Spans from the first character to the end of the last paragraph, so it has to be taken after
  // the paragraphs are built.
  TDocRange Whole() {
    const std::int32_t last = doc.ParCount() - 1;
    return R(0, 0, last, doc.Par(last).length);
  }
};

TEST_F(FieldUpdate, EachEvaluatedTypeShowsItsValue) {
  struct TCase {
    std::uint8_t type;
    std::u16string code;
    std::string shown;
  };
  const TCase cases[] = {
      {kFieldTypeTitle, u"TITLE", "xThe Plany"},
      {kFieldTypeAuthor, u"AUTHOR \\* Upper", "xANN LEEy"},
      {kFieldTypeKeywords, u"KEYWORDS", "x(None)y"},  // empty results are marked
      {kFieldTypeDate, u"DATE \\@ \"yyyy-MM-dd\"", "x2024-03-14y"},
      {kFieldTypeTime, u"TIME \\@ \"HH:mm\"", "x09:26y"},
      {kFieldTypeCreateDate, u"CREATEDATE \\@ \"d MMMM yyyy\"", "x2 January 1900y"},
      {kFieldTypePrintDate, u"PRINTDATE", "x(None)y"},  // never printed
      {kFieldTypeFileSize, u"FILESIZE \\k", "x4y"},
      {kFieldTypeFileSize, u"FILESIZE", "x5000y"},
      {kFieldTypeFileName, u"FILENAME", "xplan.rtfy"},
      {kFieldTypeFileName, u"FILENAME \\p", "x/home/ann/plan.rtfy"},
      {kFieldTypeNumPages, u"NUMPAGES \\* roman", "xiy"},
      {kFieldTypePage, u"PAGE", "x1y"},
      {kFieldTypeSection, u"SECTION", "x1y"},
      {kFieldTypePageRef, u"PAGEREF nowhere", "x?y"},
      {kFieldTypeNoteRef, u"NOTEREF nowhere \\* Upper", "xNote reference not found!y"},
      {kFieldTypeStyleRef, u"STYLEREF \"No Such\"",
       "xNo paragraph with style \"No Such\" could be found!y"},
  };
  doc.Props.Title = u"The Plan";
  doc.Props.Author = u"Ann Lee";
  // Counted in days from 30 December 1899, 3.5 is noon on 2 January 1900, the day the CREATEDATE
  // case expects.
  doc.Props.Created = 3.5;
  // With \k the result is 4, which fits 5000 / 1024 = 4.88 with the fraction dropped; dividing by
  // 1000 would have shown 5.
  doc.Props.FileSize = 5000;
  doc.FileName = u"/home/ann/plan.rtf";
  for (const TCase& c : cases) {
    // Read before Object adds the new field, so the character matches the index the field is about
    // to get. Past nine it simply runs on through the character table: index 10 is written as ':'
    // and index 16 as '@'.
    const char16_t index = static_cast<char16_t>(u'0' + objects.size());
    TField* field = Object(kFieldField, c.type);
    field->text = c.code;
    P(u"x[" + std::u16string(1, index) + u"old]" + std::u16string(1, index) + u"y");
  }
  doc.SetFlag(kFlagFieldListDirty, true);
  const TDocRange whole = Whole();
  UpdateFields(doc, nullptr, &whole, EvaluatedFieldTypes());
  // One paragraph was added per case and in the same order, so the paragraph number doubles as the
  // case number.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(PlainText(doc, static_cast<std::int32_t>(i)), cases[i].shown)
        << Utf16ToUtf8(cases[i].code);
  }
}

// STYLEREF looks back from the field, then forward; "\\n" shows the
// paragraph's number without its follower (or, with none, without trailing
// periods), and says so when the paragraph found has no number.
TEST_F(FieldUpdate, StyleReferencesFindTheNearestStyledParagraphAndItsNumber) {
  doc.Styles.AddDefaultStyles();
  TStyle& style = doc.Styles.AddNewStyle();
  style.name = u"Chapter";
  // The new style is the last in the list; paragraphs refer to it by this index, while the field
  // code refers to it by name.
  const int heading = doc.Styles.Count() - 1;
  const std::u16string name = style.name;
  // The test itself owns this list, which is not added to the document. Paragraphs hold just its
  // Ref, so it has to stay alive until the update is done.
  auto list = NewAutoList();
  list->Level(0).numberingStyle = kNumberingDecimal;
  list->Level(1).numberingStyle = kNumberingUpperRoman;
  list->Level(1).followChar = kFollowNothing;
  const auto headingPar = [&](std::u16string_view text, int level, std::u16string_view label) {
    TPar& par = P(text);
    SetAttr(par.format, kParStyle, heading);
    // A negative level leaves a paragraph that has the style but neither a list nor a label, as
    // the "doesn't include numbering" case needs.
    if (level < 0) return;
    SetAttr(par.format, kParList, list->Ref());
    SetAttr(par.format, kParListLevel, level);
    // The label is a paragraph object of its own, tied back to its owner. Its text is filled in by
    // hand, so the test does not depend on list numbering having run: "2.1\t" should lose its tab
    // and "III." its period.
    par.listLabel = std::make_unique<TAutoListPar>(&doc);
    par.listLabel->flags = kParIsListLabel;
    par.listLabel->labelOwner = &par;
    Fill(*par.listLabel, label);
  };
  const std::u16string code = u"STYLEREF \"" + name + u"\"";
  const struct {
    std::u16string switches;
    std::string shown;
  } cases[] = {
      {u"", "Intro"},  // no heading before: the first after
      {u" \\n", "2.1"},
      {u" \\n", "III"},
      {u"", "Roman"},  // the empty heading does not count
      {u" \\n",
       "The closest paragraph with style \"" + Utf16ToUtf8(name) + "\" doesn't include numbering!"},
  };
  // The digit in the markup is i itself, so the calls have to run from 0 upwards without a gap;
  // otherwise the brackets would name another case's field.
  const auto field = [&](std::size_t i) {
    Object(kFieldField, kFieldTypeStyleRef)->text = code + cases[i].switches;
    const std::u16string index(1, static_cast<char16_t>(u'0' + i));
    P(u"[" + index + u"old]" + index);
  };
  // The order of paragraphs is the test. Field 1 has "Intro" just before it, field 2 has "Roman",
  // field 3 has to step back over the empty heading to "Roman", and field 4 finds "Plain", which
  // has no label.
  field(0);
  headingPar(u"Intro", 0, u"2.1\t");
  field(1);
  headingPar(u"Roman", 1, u"III.");
  field(2);
  headingPar(u"", -1, u"");
  field(3);
  headingPar(u"Plain", -1, u"");
  field(4);
  doc.SetFlag(kFlagFieldListDirty, true);
  const TDocRange whole = Whole();
  UpdateFields(doc, nullptr, &whole, EvaluatedFieldTypes());
  // Rewriting the results moves field ends, so the list is read again before the start positions
  // are used to find the paragraphs.
  RefreshFieldList(doc);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(PlainText(doc, objects[i]->start.paragraph), cases[i].shown) << i;
  }
}

TEST_F(FieldUpdate, AResultKeepsOnlyTheTextBeforeACarriageReturn) {
  // The carriage return sits inside the title, so copying the property whole would bring "second"
  // into the paragraph.
  doc.Props.Title = u"First line\rsecond";
  OneField(kFieldTypeTitle, u"TITLE");
  const TDocRange whole = Whole();
  UpdateFields(doc, nullptr, &whole, EvaluatedFieldTypes());
  EXPECT_EQ(PlainText(doc, 0), "xFirst liney");
}

TEST_F(FieldUpdate, UpdatingIsOneUndoStepAndAnUnchangedDocumentRecordsNone) {
  doc.Props.Title = u"Longer title";
  OneField(kFieldTypeTitle, u"TITLE");
  P(u"second");
  const std::string before = Shown();
  // Counted after the setup, so the checks below measure just what the updates add.
  const std::size_t steps = doc.UndoList.size();
  UpdateAllFields(doc, nullptr, nullptr);
  EXPECT_EQ(PlainText(doc, 0), "xLonger titley");
  ASSERT_EQ(doc.UndoList.size(), steps + 1);
  RefreshFieldList(doc);
  // The field has to go on enclosing its new result: "Longer title" has 12 characters and starts
  // after the "x", so the bounds are 1 and 13.
  EXPECT_EQ(ComparePos(objects[0]->start, MakePos(0, 1)), 0);
  EXPECT_EQ(ComparePos(objects[0]->end, MakePos(0, 13)), 0);

  // The result is worked out again and equals the text already there, so the document must not be
  // touched and the step count stays.
  UpdateAllFields(doc, nullptr, nullptr);
  EXPECT_EQ(doc.UndoList.size(), steps + 1) << "nothing changed, nothing recorded";

  doc.Undo();
  EXPECT_EQ(Shown(), before);
  doc.Redo();
  EXPECT_EQ(PlainText(doc, 0), "xLonger titley");
}

TEST_F(FieldUpdate, PageNumbersOfEqualLengthAreRewrittenInPlace) {
  // The old result "7" is as long as the new "1". The paragraph keeps its length, and one recorded
  // replacement is enough.
  OneField(kFieldTypePage, u"PAGE", u"7");
  const TDocRange whole = Whole();
  UpdateAllFields(doc, nullptr, &whole);
  EXPECT_EQ(PlainText(doc, 0), "x1y");
  ASSERT_FALSE(doc.UndoList.empty());
  EXPECT_EQ(doc.UndoList.back()->Count(), 1) << "one in-place replacement";
}

TEST_F(FieldUpdate, OfNestedFieldsOnlyTheOuterIsRewritten) {
  TField* outer = Object(kFieldField, kFieldTypeTitle);
  outer->text = u"TITLE";
  TField* inner = Object(kFieldField, kFieldTypeAuthor);
  inner->text = u"AUTHOR";
  doc.Props.Title = u"T";
  doc.Props.Author = u"A";
  // The outer field encloses "a", the inner field and "c". Writing the outer result "T" removes
  // the inner field with the old text, so an "A" left in the paragraph would mean that both had
  // been written.
  P(u"[0a[1b]1c]0");
  doc.SetFlag(kFlagFieldListDirty, true);
  const TDocRange whole = Whole();
  UpdateFields(doc, nullptr, &whole, EvaluatedFieldTypes());
  EXPECT_EQ(PlainText(doc, 0), "T");
}

TEST_F(FieldUpdate, HeaderFieldsShowEachPagesNumberWithoutUndoRecords) {
  // Three lines to a page: the eight one-line paragraphs fill pages of 3, 3 and 2 lines.
  SetPage(3, 20);
  TField* page = Object(kFieldField, kFieldTypePage);
  page->text = u"PAGE";
  TField* count = Object(kFieldField, kFieldTypeNumPages);
  count->text = u"NUMPAGES";
  for (int i = 0; i < 8; ++i) P(u"line");
  TField* footer = Header(*doc.Sections.front(), kDefaultFooter, u"p [0x]0 of [1y]1");
  doc.UpdateSectionBounds();
  doc.SetFlag(kFlagFieldListDirty, true);
  CompletePagination(doc);
  ASSERT_EQ(PageCount(doc), 3);
  const std::size_t steps = doc.UndoList.size();
  // The footer's text is a single paragraph of the document that serves each page in turn, so the
  // loop reads the same place after each update.
  const std::int32_t shown = footer->start.paragraph;
  for (std::int32_t i = 0; i < 3; ++i) {
    UpdateHeaderFooterForPage(doc, *footer, *Pages(doc)[static_cast<std::size_t>(i)]);
    EXPECT_EQ(PlainText(doc, shown), "p " + std::to_string(i + 1) + " of 3");
  }
  // Showing another page's number is not an edit: it must leave neither an undo step nor a
  // modified document.
  EXPECT_EQ(doc.UndoList.size(), steps);
  EXPECT_FALSE(doc.Modified);
}

TEST_F(FieldUpdate, EnteringAFooterShowsItsPagesNumber) {
  SetPage(3, 20);
  TField* page = Object(kFieldField, kFieldTypePage);
  page->text = u"PAGE";
  for (int i = 0; i < 8; ++i) P(u"line");
  TField* footer = Header(*doc.Sections.front(), kDefaultFooter, u"[0x]0");
  doc.UpdateSectionBounds();
  doc.SetFlag(kFlagFieldListDirty, true);
  CompletePagination(doc);
  // The page is given as an index from zero, so 1 is the second page and the footer has to read
  // "2".
  ToggleHeaderFooter(doc, footer, 1, nullptr);
  ASSERT_EQ(doc.EditedHeaderFooter, footer);
  EXPECT_EQ(PlainText(doc, footer->start.paragraph), "2");
  // Entering a footer may record steps of its own, so the kinds of the steps are checked and not
  // their number.
  for (const auto& step : doc.UndoList) {
    EXPECT_NE(OperationName(step->Kind), "update fields") << "entering records no field update";
  }
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// Print preview shows the fields as they will print: with "Update fields on
// print" the main text's fields, and in any case the pages' own fields
// (PAGE, NUMPAGES) by force, even in a long document while the user is
// busy typing.
TEST_F(FieldUpdate, EnteringPrintPreviewBringsFieldsUpToDate) {
  constexpr std::int32_t kUpdateFieldsOnPrint = 1 << 29;
  InstallFieldUpdateHooks();
  // An idle time of zero makes the user look busy for the whole test, the state in which a long
  // document could put off its page fields.
  SetIdleTimeSource([] { return std::int64_t{0}; });
  // A reference into the shared configuration, so the loop changes the real option. The saved
  // value is written back at the end to keep later tests unaffected.
  std::int32_t& flags = GetConfigMan().Options().general.flags;
  const std::int32_t savedFlags = flags;
  SetPage(3, 20);
  OneField(kFieldTypeNumPages, u"NUMPAGES");
  // With the field's own paragraph there are 3001 lines, at three to a page 1001 pages, just past
  // the thousand asserted below.
  for (int i = 0; i < 3000; ++i) P(u"line");
  doc.UpdateSectionBounds();
  CompletePagination(doc);
  ASSERT_GE(PageCount(doc), 1000);
  // The round without the option has to come first. The other one replaces "old" for good, after
  // which "xoldy" could no longer be expected.
  for (const bool option : {false, true}) {
    SCOPED_TRACE(option ? "updating on print" : "not updating on print");
    flags = option ? (savedFlags | kUpdateFieldsOnPrint) : (savedFlags & ~kUpdateFieldsOnPrint);
    // Set anew in each round, because entering the preview is expected to clear it whether or not
    // the main text is updated.
    doc.SetFlag(kFlagPageFieldsPending, true);
    doc.SetFlag(kFlagHeaderFooterFieldsChanged, true);

    SetPrintPreview(doc, true);
    EXPECT_EQ(PlainText(doc, 0),
              option ? "x" + std::to_string(PageCount(doc)) + "y" : std::string("xoldy"));
    EXPECT_FALSE(doc.Flag(kFlagPageFieldsPending));
    SetPrintPreview(doc, false);
  }
  flags = savedFlags;
  SetIdleTimeSource(nullptr);
}

}  // namespace
}  // namespace qm::test
