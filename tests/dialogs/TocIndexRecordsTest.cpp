// What the table of contents, index and index-entry dialogs write: each
// record becomes its field code and reads back the same, values with
// quotes and backslashes escaped; an entry's checks and their messages;
// the panel's text of an entry.
#include "dialogs/TocIndexRecords.h"

#include <gtest/gtest.h>

#include <string>

#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "support/FreshProgramState.h"

namespace qm {
namespace {

// Comparisons go through UTF-8 so that a failed check prints readable text.
std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

class TocIndexRecordsTest : public testing::TWithFreshProgramState, public ::testing::Test {};

TEST_F(TocIndexRecordsTest, AFreshTableOfContentsHasThreeLevelsDottedRightNumbersAndItsTitle) {
  const TTOC_Options record = TocDialogRecord(DefaultTOCFieldCode());
  EXPECT_EQ(record.levelCount, 3);
  EXPECT_TRUE(record.outlineLevels);
  EXPECT_TRUE(record.pageNumbers);
  EXPECT_TRUE(record.rightAligned);
  EXPECT_EQ(record.leader, 1);
  EXPECT_TRUE(record.titleFlag);
  EXPECT_EQ(Utf8(record.title), "Table Of Contents");
  // The digit after \r is the leader plus one, so leader 1 is written as \r2.
  EXPECT_EQ(Utf8(BuildTOCField(record)),
            "TOC \\h \\o \"1-3\" \\u \\r2 \\e \"Table Of Contents\"");
}

TEST_F(TocIndexRecordsTest, TableOfContentsRecordsReadBackFromTheirCodes) {
  struct TCase {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing. Each edit
    // starts from the default record, so a case states only what differs.
    void (*edit)(TTOC_Options&);
    const char* code;
  };
  const TCase cases[] = {
      {"page numbers off", [](TTOC_Options& o) { o.pageNumbers = false; },
       "TOC \\h \\o \"1-3\" \\u \\n \\e \"Table Of Contents\""},
      {"numbers after the text",
       [](TTOC_Options& o) {
         o.rightAligned = false;
         o.titleFlag = false;
         o.outlineLevels = false;
         o.levelCount = 9;
       },
       "TOC \\h \\o \"1-9\" \\p \" \""},
      {"custom styles and a bookmark",
       [](TTOC_Options& o) {
         o.styleLevels = BuildTocStyleLevels(
             {{u"Heading 1", 1}, {u"Title", 2}, {u"Body", 0}, {u"Subtitle", 2}});
         o.bookmark = u"part";
         o.leader = 3;
       },
       "TOC \\h \\t \"Heading 1,1,Title,2,Subtitle,2\" \\r4 \\b \"part\" \\e \"Table Of "
       "Contents\""},
      {"escapes", [](TTOC_Options& o) { o.title = u"A \"big\" \\ list"; },
       "TOC \\h \\o \"1-3\" \\u \\r2 \\e \"A \\\"big\\\" \\\\ list\""},
  };
  for (const TCase& c : cases) {
    TTOC_Options record = TocDialogRecord(DefaultTOCFieldCode());
    c.edit(record);
    const std::u16string code = BuildTOCField(record);
    EXPECT_EQ(Utf8(code), c.code) << c.name;
    // The second record starts out new, so whatever it holds afterwards came from the code alone.
    TTOC_Options back;
    ParseTOCField(code, back);
    // The codes are compared rather than the whole records, because a record can hold values its
    // code does not carry. With the title flag off, for example, the title stays in the record but
    // reads back empty.
    EXPECT_EQ(BuildTOCField(back), code) << c.name;
    EXPECT_EQ(back.styleLevels, record.styleLevels) << c.name;
    EXPECT_EQ(back.title, record.titleFlag ? record.title : u"") << c.name;
    EXPECT_EQ(back.bookmark, record.bookmark) << c.name;
  }
}

TEST_F(TocIndexRecordsTest, ATemplateWithoutOneLeaderWritesAValidLeaderDigit) {
  TTOC_Options record = TocDialogRecord(DefaultTOCFieldCode());
  // The written digit is the leader plus one, and in a single byte 255 + 1 would wrap round to 0.
  // The code must fall back on \r2, the digit of leader 1, and never write \r0.
  record.leader = 255;
  const std::string code = Utf8(BuildTOCField(record));
  EXPECT_NE(code.find(" \\r2"), std::string::npos) << code;
  EXPECT_EQ(code.find(" \\r0"), std::string::npos) << code;
}

TEST_F(TocIndexRecordsTest, IndexInstructionsInTheirThreeForms) {
  struct TCase {
    const char* name;
    TIndexOptions options;
    bool columnsAllowed;
    const char* document;
    const char* preview;
    const char* settings;
  };
  // Parsing a bare INDEX leaves the column count at 0, which means no \c switch in the document
  // and settings forms.
  TIndexOptions fresh = ParseIndexField(u"INDEX");
  fresh.language = 1033;
  TIndexOptions full = fresh;
  full.columns = 2;
  full.letterHeadings = true;
  full.tabPageNumbers = true;
  full.leader = 2;
  TIndexOptions runIn = fresh;
  // Run-in and tabbed page numbers are set together on purpose: the run-in switch wins and no \e
  // is written, so the tab setting reads back as off.
  runIn.runIn = true;
  runIn.tabPageNumbers = true;
  TIndexOptions restricted = fresh;
  // The spaces around the identifier are trimmed and its quote is escaped. The bookmark is written
  // without quotes, but its backslash is still doubled, giving part\\1.
  restricted.entryType = u" a\"b ";
  restricted.bookmark = u"part\\1";
  const TCase cases[] = {
      {"fresh", fresh, true, "INDEX \\z \"1033\"", "INDEX \\c \"3\" \\z \"1033\"",
       "INDEX \\z \"1033\""},
      {"columns, headings, right-aligned dashes", full, true,
       "INDEX \\c \"2\" \\h \"A\" \\e \"\t\" \\y3 \\z \"1033\"",
       "INDEX \\c \"2\" \\h \"A\" \\e \"\t\" \\y3 \\z \"1033\"",
       "INDEX \\c \"2\" \\h \"A\" \\e \"\t\" \\y3 \\z \"1033\""},
      {"in a table", full, false, "INDEX \\h \"A\" \\e \"\t\" \\y3 \\z \"1033\"",
       "INDEX \\h \"A\" \\e \"\t\" \\y3 \\z \"1033\"", "INDEX \\h \"A\" \\e \"\t\" \\y3 \\z \"1033\""},
      {"run-in", runIn, true, "INDEX \\r \\z \"1033\"", "INDEX \\c \"3\" \\r \\z \"1033\"",
       "INDEX \\r \\z \"1033\""},
      {"identifier and bookmark", restricted, true,
       "INDEX \\f \"a\\\"b\" \\b part\\\\1 \\z \"1033\"", "INDEX \\c \"3\" \\z \"1033\"",
       "INDEX \\z \"1033\""},
  };
  for (const TCase& c : cases) {
    // The 3 is the column count the preview falls back on when the options have 0. Options with 2
    // columns keep their 2, and where columns are not allowed no form writes \c.
    TIndexInstructionInput input{c.options, c.columnsAllowed, 3};
    const std::u16string document = BuildIndexInstruction(input, TIndexInstructionForm::kDocument);
    EXPECT_EQ(Utf8(document), c.document) << c.name;
    // The preview and settings forms leave out the identifier and the bookmark, which belong to
    // one particular index; only the document form keeps them.
    EXPECT_EQ(Utf8(BuildIndexInstruction(input, TIndexInstructionForm::kPreview)), c.preview)
        << c.name;
    EXPECT_EQ(Utf8(BuildIndexInstruction(input, TIndexInstructionForm::kSettings)), c.settings)
        << c.name;
    // What the document form writes reads back as the dialog had it.
    const TIndexOptions back = ParseIndexField(document);
    EXPECT_EQ(back.runIn, c.options.runIn) << c.name;
    // Reading back is expected to lose what the document form does not write: the tab setting of a
    // run-in index, and the columns where they are not allowed.
    EXPECT_EQ(back.tabPageNumbers, c.options.tabPageNumbers && !c.options.runIn) << c.name;
    EXPECT_EQ(back.columns, c.columnsAllowed ? c.options.columns : 0) << c.name;
    EXPECT_EQ(back.letterHeadings, c.options.letterHeadings) << c.name;
    EXPECT_EQ(back.language, 1033) << c.name;
    EXPECT_EQ(Utf8(back.entryType), c.options.entryType.empty() ? "" : "a\"b") << c.name;
    // The leader is written only along with tabbed page numbers, so it can be compared only in
    // those cases.
    if (!c.options.runIn && c.options.tabPageNumbers) {
      EXPECT_EQ(back.leader, c.options.leader) << c.name;
    }
  }
}

TEST_F(TocIndexRecordsTest, IndexEntryRecordsReadBackFromTheirCodes) {
  struct TCase {
    const char* name;
    TXERecord record;
    const char* code;
  };
  // The other two records are copies of this one, so all three share the entry text and differ
  // only in reference and details.
  TXERecord plain;
  plain.options.entryText = u"mammals:bears";
  TXERecord cross = plain;
  cross.reference = TXEReference::kCrossReference;
  cross.options.crossReference = u"See \"dogs\"";
  cross.options.entryType = u"b";
  TXERecord range = plain;
  range.reference = TXEReference::kPageRange;
  range.options.pageRangeBookmark = u"chapter";
  range.options.bold = true;
  range.options.italic = true;
  const TCase cases[] = {
      {"current page", plain, "XE \"mammals:bears\""},
      {"cross-reference", cross, "XE \"mammals:bears\" \\f \"b\" \\t \"See \\\"dogs\\\"\""},
      {"page range", range, "XE \"mammals:bears\" \\r \"chapter\" \\b \\i"},
  };
  for (const TCase& c : cases) {
    const std::u16string code = BuildXEInstruction(c.record);
    EXPECT_EQ(Utf8(code), c.code) << c.name;
    const TXERecord back = ReadXERecord(code);
    // The code has no switch for the reference type as such; it has to be worked out from the
    // others. \t means a cross-reference, \r a page range, and neither means the current page.
    EXPECT_EQ(back.reference, c.record.reference) << c.name;
    EXPECT_EQ(BuildXEInstruction(back), code) << c.name;
  }
  // Without a cross-reference its edit offers "See ".
  EXPECT_EQ(Utf8(ReadXERecord(u"XE \"a\"").options.crossReference), "See ");
}

TEST_F(TocIndexRecordsTest, EntryChecksInOrderWithTheirMessages) {
  struct TCase {
    const char16_t* entry;
    TXEReference reference;
    const char16_t* other;  // the cross-reference or the bookmark
    bool markAll;
    const char* message;    // none: accepted
  };
  // A colon separates levels, and an empty level before, between or after colons makes the entry
  // invalid, while an entry of spaces counts as empty. The Mark All case has a valid bookmark, so
  // only the reference type can be the cause of its refusal. "bm" passes without a document, as
  // the check looks only at the record.
  const TCase cases[] = {
      {u"mammals:bears", TXEReference::kCurrentPage, u"", true, nullptr},
      {u"a::b", TXEReference::kCurrentPage, u"", false, "Invalid entry text."},
      {u":a", TXEReference::kCurrentPage, u"", false, "Invalid entry text."},
      {u"a:", TXEReference::kCurrentPage, u"", false, "Invalid entry text."},
      {u"  ", TXEReference::kCurrentPage, u"", false, "The entry is empty."},
      {u"a", TXEReference::kPageRange, u"bm", true,
       "This command is available only when the reference type is \"Current page\"."},
      {u"a", TXEReference::kCrossReference, u"", false, "The cross-reference is empty."},
      {u"a", TXEReference::kPageRange, u" ", false, "No bookmark name."},
      {u"a", TXEReference::kPageRange, u"bm", false, nullptr},
  };
  for (const TCase& c : cases) {
    TXERecord record;
    record.options.entryText = c.entry;
    record.reference = c.reference;
    // The text goes only into the field its reference type uses, and the other stays empty, so a
    // message can only come from the field under test.
    record.options.crossReference = c.reference == TXEReference::kCrossReference ? c.other : u"";
    record.options.pageRangeBookmark = c.reference == TXEReference::kPageRange ? c.other : u"";
    const std::optional<TXEProblem> problem = CheckXERecord(record, c.markAll);
    if (!c.message) {
      EXPECT_FALSE(problem) << Utf8(c.entry);
    } else {
      // This has to be an ASSERT, since the next line dereferences the problem.
      ASSERT_TRUE(problem) << Utf8(c.entry);
      EXPECT_EQ(UiText(MessageOf(*problem)), c.message);
    }
  }
}

TEST_F(TocIndexRecordsTest, AnEntryRowShowsItsDetailsOnASecondLine) {
  struct TCase {
    const char16_t* code;
    const char* row;
  };
  // Details come in a fixed order: identifier, then reference, then style, with bold and italic
  // joined by "&" when both are set. An entry without details gets no second line.
  const TCase cases[] = {
      {u"XE \"Apple\"", "Apple"},
      {u"XE \"Apple\" \\f \"x\" \\r \"bm\" \\b", "Apple\n(id: x, page range - bookmark \"bm\", bold)"},
      {u"XE \"Pear\" \\t \"See fruit\" \\i", "Pear\n(cross-reference: \"See fruit\", italic)"},
      {u"XE \"Fig\" \\b \\i", "Fig\n(bold & italic)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Utf8(IndexEntryRowText(ParseXEField(c.code))), c.row);
}

}  // namespace
}  // namespace qm
