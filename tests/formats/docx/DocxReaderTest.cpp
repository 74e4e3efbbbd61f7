// Tests of the DOCX reader over packages built in the test: properties and
// toggles, lists, fields, bookmarks, notes, sections, headers, tables and
// table styles, drop caps, text boxes, pictures, the program's own data in
// comments, and the package paths and counts that hostile files abuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/AttrAccess.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "document/AutoLists.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/DocxPackage.h"
#include "formats/docx/DocxTestSupport.h"
#include "platform/base/Limits.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

using testing::FieldRuns;
using testing::FieldsOfKind;
using testing::Items;
using testing::MainTexts;
using testing::MakeDocx;
using testing::OpenDocx;
using testing::RunPar;
using testing::SlotAt;
using testing::TDocxParts;

// A failed read is recorded with EXPECT, because ASSERT needs a function returning void. The
// result is therefore returned either way, and a test that goes on to use the document runs on
// after the failure has been noted.
testing::TOpened Open(const TDocxParts& parts) {
  testing::TOpened opened = OpenDocx(MakeDocx(parts));
  EXPECT_TRUE(opened.ok);
  return opened;
}

// Sets just the body and leaves the other package parts at their defaults. Tests that need styles,
// numbering, relationships or extra members fill a TDocxParts themselves and call Open.
testing::TOpened OpenBody(std::string_view body) {
  TDocxParts parts;
  parts.body = body;
  return Open(parts);
}

// The separator goes in only once something has been joined, so empty texts at the front leave no
// trace: "", "a" gives "a", while "a", "", "" gives "a||". Expected strings that end in "||"
// therefore show two empty paragraphs, but a leading empty paragraph cannot be seen this way.
std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : "|") + text;
  return joined;
}

// The main text, one paragraph after another, table cells and rows as they
// come: "|" between paragraphs.
std::string MainText(const TDoc& document) { return Joined(testing::StoryTexts(document)); }

// The id serves as the style's name too, which lets a test find the style by name in the document.
// The body is pasted in as raw XML, so it may hold w:basedOn, w:pPr, w:rPr or a comment, in the
// order the caller gives.
std::string Style(std::string_view id, std::string_view body, std::string_view type = "paragraph") {
  return "<w:style w:type=\"" + std::string(type) + "\" w:styleId=\"" + std::string(id) +
         "\"><w:name w:val=\"" + std::string(id) + "\"/>" + std::string(body) + "</w:style>";
}

// Makes a cell of exactly one paragraph, so in a plain table the cells and the document's
// paragraphs can be counted together. A cell that needs other content has to be written out by
// hand.
std::string Cell(std::string_view text, std::string_view properties = {}) {
  return "<w:tc><w:tcPr>" + std::string(properties) + "</w:tcPr>" + RunPar(text) + "</w:tc>";
}

// Rows, grid columns and table properties are pasted in as raw XML. The column widths in the grid
// are what the tests on cell edges calculate from.
std::string Table(std::string_view rows, std::string_view grid, std::string_view properties = {}) {
  return "<w:tbl><w:tblPr>" + std::string(properties) + "</w:tblPr><w:tblGrid>" +
         std::string(grid) + "</w:tblGrid>" + std::string(rows) + "</w:tbl>";
}

// Finds a row by its end tag, counting from zero in document order. The counter moves only on
// row-end tags, because the && tests before it stop first on other items. The reference returned
// is to the row object that the tag's value names, not to the stream item, so it does not depend
// on the loop's items.
const TTableRow& NthRowOf(const TDoc& document, int index) {
  int seen = 0;
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    for (const TStreamItem& item : Items(document.Par(p))) {
      if (item.isTag && item.code == kTagRowEnd && seen++ == index)
        return *ObjectFromRef<TTableRow>(item.value);
    }
  }
  // An exception is used because there is no row to return a reference to. GoogleTest reports it
  // as a failure of the running test, so a wrong index does not read some other row.
  throw std::runtime_error("no such row");
}

int RowCount(const TDoc& document) {
  int rows = 0;
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    // Each comparison adds 0 or 1. A table row counts once, at its end tag, however many cells or
    // paragraphs it holds.
    for (const TStreamItem& item : Items(document.Par(p)))
      rows += item.isTag && item.code == kTagRowEnd;
  }
  return rows;
}

// ---- Properties --------------------------------------------------------------------------

TEST(DocxReaderTest, BoldTogglesByValue) {
  // A toggle without a value is on, and "1", "on" and "true" turn it on as well. Other words count
  // as off, even "yes", so the reader must not treat every unknown value as true.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"<w:b/>", 1},
      {"<w:b w:val=\"1\"/>", 1},
      {"<w:b w:val=\"on\"/>", 1},
      {"<w:b w:val=\"true\"/>", 1},
      {"<w:b w:val=\"0\"/>", 0},
      {"<w:b w:val=\"off\"/>", 0},
      {"<w:b w:val=\"false\"/>", 0},
      {"<w:b w:val=\"yes\"/>", 0},
  };
  for (const auto& [properties, bold] : cases) {
    // A fresh document for each case keeps one setting from reaching the next. The zero passed to
    // SlotAt is the starting value, so the cases expecting 1 can pass only if the run really
    // carries bold.
    const auto opened = OpenBody(RunPar("x", properties));
    EXPECT_EQ(SlotAt(opened.document->Par(0), 0, kCharBold, 0), bold) << properties;
  }
}

TEST(DocxReaderTest, StyleTogglesTurnWhatTheBaseGivesAround) {
  TDocxParts parts;
  // Strong is the base of both other styles. Flipped repeats its bare toggles, and Plain gives an
  // explicit zero for bold but says nothing of keepNext, so it inherits that one. This separates
  // the three rules: set, turn around, and replace.
  parts.styles = Style("Normal", "") +
                 Style("Strong",
                       "<w:basedOn w:val=\"Normal\"/><w:pPr><w:keepNext/><w:widowControl "
                       "w:val=\"0\"/></w:pPr><w:rPr><w:b/></w:rPr>") +
                 Style("Flipped",
                       "<w:basedOn w:val=\"Strong\"/><w:pPr><w:keepNext/></w:pPr>"
                       "<w:rPr><w:b/></w:rPr>") +
                 Style("Plain", "<w:basedOn w:val=\"Strong\"/><w:rPr><w:b w:val=\"0\"/></w:rPr>");
  // The paragraphs come out in the order of this list, and the expected tuples below refer to them
  // by index 0, 1 and 2. Changing the order here means changing it there.
  for (const char* style : {"Strong", "Flipped", "Plain"})
    parts.body += RunPar(style, "", "<w:pStyle w:val=\"" + std::string(style) + "\"/>");
  const auto opened = Open(parts);
  const TDoc& document = *opened.document;
  // Strong is bold and keeps with the next paragraph; Flipped, based on it,
  // turns both around; Plain says "not bold" outright.
  const std::tuple<int, std::int32_t, std::int32_t> expected[] = {{0, 1, 1}, {1, 0, 0}, {2, 0, 1}};
  for (const auto& [paragraph, bold, keep] : expected) {
    const TPar& par = document.Par(paragraph);
    EXPECT_EQ(SlotAt(par, 0, kCharBold, 0), bold) << paragraph;
    EXPECT_EQ(GetAttrOr(par.format, kParKeepWithNext, 0), keep) << paragraph;
  }
  // An off value given by a style has to reach the paragraph as a zero of its own, not vanish as
  // if nothing had been said.
  EXPECT_EQ(GetAttr(document.Par(0).format, kParWidowControl), 0);
}

TEST(DocxReaderTest, ParagraphProperties) {
  // Each case names one attribute to look at, so XML that sets two attributes stands in two rows
  // of the table.
  struct TCase {
    const char* properties;
    int attr;
    std::int32_t value;
  };
  // Line spacing carries its rule in sign and flag: exact 300 is stored as -300, atLeast 300 as
  // 300, both with the multiple flag 0, while auto counts in 240ths of a line. A line value of 0
  // falls back to 240 with the flag 1, a single line. When firstLine and hanging are both given,
  // hanging wins, so 200 and 100 give -100. Automatic spacing after a paragraph is kept as -20.
  const TCase cases[] = {
      {"<w:spacing w:line=\"0\"/>", kParLineSpacing, 240},
      {"<w:spacing w:line=\"0\"/>", kParLineSpacingMultiple, 1},
      {"<w:spacing w:line=\"300\" w:lineRule=\"exact\"/>", kParLineSpacing, -300},
      {"<w:spacing w:line=\"300\" w:lineRule=\"exact\"/>", kParLineSpacingMultiple, 0},
      {"<w:spacing w:line=\"300\" w:lineRule=\"atLeast\"/>", kParLineSpacing, 300},
      {"<w:spacing w:line=\"300\" w:lineRule=\"atLeast\"/>", kParLineSpacingMultiple, 0},
      {"<w:spacing w:line=\"360\" w:lineRule=\"auto\"/>", kParLineSpacing, 360},
      {"<w:spacing w:before=\"120\" w:afterAutospacing=\"1\"/>", kParSpaceBefore, 120},
      {"<w:spacing w:before=\"120\" w:afterAutospacing=\"1\"/>", kParSpaceAfter, -20},
      {"<w:ind w:left=\"720\" w:firstLine=\"200\" w:hanging=\"100\"/>", kParFirstIndent, -100},
      {"<w:ind w:left=\"720\" w:firstLine=\"200\" w:hanging=\"100\"/>", kParLeftIndent, 720},
      {"<w:ind w:start=\"360\" w:end=\"180\"/>", kParRightIndent, 180},
      {"<w:jc w:val=\"both\"/>", kParAlignment, 3},
      {"<w:jc w:val=\"center\"/>", kParAlignment, 1},
      {"<w:jc w:val=\"end\"/>", kParAlignment, 2},
      {"<w:outlineLvl w:val=\"2\"/>", kParOutlineLevel, 2},
      {"<w:contextualSpacing/>", kParNoSpaceSameStyle, 1},
      {"<w:suppressAutoHyphens w:val=\"false\"/>", kParNoHyphenation, 0},
      {"<w:shd w:val=\"clear\" w:fill=\"00FF00\"/>", kParShading, 0x00FF00},
  };
  for (const TCase& c : cases) {
    // The middle argument of RunPar, the run properties, is left empty here, so what is found on
    // the paragraph comes from its own properties.
    const auto opened = OpenBody(RunPar("x", "", c.properties));
    EXPECT_EQ(GetAttr(opened.document->Par(0).format, c.attr), c.value)
        << c.properties << " attribute " << c.attr;
  }
}

TEST(DocxReaderTest, RunProperties) {
  struct TCase {
    const char* properties;
    int slot;
    std::int32_t value;
  };
  // Colours are stored with red in the lowest byte, so FF0000 in the file becomes 0x0000FF. A
  // solid shading shows its w:color rather than its fill: 0000FF over FF0000 gives 0xFF0000.
  // Position is in half points and is halved towards zero, so -7 gives -3. Sizes of 1 and 2001 and
  // a width of 700 lie out of range and leave the default, 20 and 100. An attribute such as the
  // underline's colour fills a slot of its own beside the style.
  const TCase cases[] = {
      {"<w:sz w:val=\"1\"/>", kCharSize, 20},  // out of range: the default stays
      {"<w:sz w:val=\"2001\"/>", kCharSize, 20},
      {"<w:sz w:val=\"28\"/>", kCharSize, 28},
      {"<w:kern w:val=\"0\"/>", kCharKerning, 0},
      {"<w:kern w:val=\"16\"/>", kCharKerning, 16},
      {"<w:color w:val=\"FF0000\"/>", kCharColor, 0x0000FF},
      {"<w:color w:val=\"auto\"/>", kCharColor, kAutoColor},
      {"<w:highlight w:val=\"yellow\"/>", kCharHighlight, 0x00FFFF},
      {"<w:shd w:val=\"solid\" w:color=\"0000FF\" w:fill=\"FF0000\"/>", kCharHighlight, 0xFF0000},
      {"<w:u w:val=\"double\" w:color=\"00FF00\"/>", kCharUnderline, 3},
      {"<w:u w:val=\"double\" w:color=\"00FF00\"/>", kCharUnderlineColor, 0x00FF00},
      {"<w:u w:val=\"dashLongHeavy\"/>", kCharUnderline, 55},
      {"<w:vertAlign w:val=\"superscript\"/>", kCharVerticalPosition, 1},
      {"<w:position w:val=\"-7\"/>", kCharVerticalOffset, -3},
      {"<w:w w:val=\"150\"/>", kCharScale, 150},
      {"<w:w w:val=\"700\"/>", kCharScale, 100},
      {"<w:spacing w:val=\"-20\"/>", kCharSpacing, -20},
      {"<w:lang w:val=\"de-DE\"/>", kCharLanguage, 1031},
      {"<w:noProof/>", kCharLanguage, 1024},
      {"<w:imprint/>", kCharEngrave, 1},
      {"<w:smallCaps/>", kCharSmallCaps, 1},
  };
  for (const TCase& c : cases) {
    const auto opened = OpenBody(RunPar("x", c.properties));
    // The starting value comes from the program's default format, so the out-of-range cases show
    // that the default survived and not merely that some zero was returned.
    const std::int32_t initial = DefaultCharFormat()[c.slot];
    EXPECT_EQ(SlotAt(opened.document->Par(0), 0, c.slot, initial), c.value)
        << c.properties << " slot " << c.slot;
  }
}

TEST(DocxReaderTest, TabStopsMergeWithTheStyleAndClearOnesGo) {
  TDocxParts parts;
  // The style brings two stops, at 1000 and 2000. The paragraph clears the first and adds one at
  // 3000, so the merge has to remove, keep and add in one go.
  parts.styles = Style("Normal", "") +
                 Style("Tabbed",
                       "<w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"1000\"/><w:tab "
                       "w:val=\"right\" w:pos=\"2000\" w:leader=\"dot\"/></w:tabs></w:pPr>");
  parts.body = RunPar("x", "",
                      "<w:pStyle w:val=\"Tabbed\"/><w:tabs><w:tab w:val=\"clear\" w:pos=\"1000\"/>"
                      "<w:tab w:val=\"center\" w:pos=\"3000\"/></w:tabs>");
  const auto opened = Open(parts);
  // The paragraph does not hold its stops itself. The attribute is a number under which the shared
  // tab manager keeps the list, and 0 would mean there is nothing to look up, so the test ends
  // there in that case.
  const std::int32_t table = GetAttr(opened.document->Par(0).format, kParTabTable);
  ASSERT_GT(table, 0);
  std::vector<std::tuple<std::int32_t, int, int>> stops;
  for (const TPackedTab stop : SharedTabManager().Table(table)) {
    const TTabStop unpacked = UnpackTabStop(stop);
    stops.emplace_back(unpacked.position, unpacked.alignment, unpacked.leader);
  }
  // The comparison also covers order: the stops are expected by rising position. The inherited one
  // keeps its right alignment and dotted leader, and the new one, which names no leader, gets
  // none.
  const std::vector<std::tuple<std::int32_t, int, int>> expected = {
      {2000, kTabRight, kLeaderDots}, {3000, kTabCentre, kLeaderNone}};
  EXPECT_EQ(stops, expected);
}

// ---- Lists --------------------------------------------------------------------------------

TEST(DocxReaderTest, NumberingLevelsAndInstances) {
  TDocxParts parts;
  // Definition 5 has levels 0 and 1 and one numbered 12, beyond what a list can hold. Instance 2
  // uses it and overrides level 0 with nothing but a start value. Instance 3 points to definition
  // 77, which does not exist.
  parts.numbering =
      "<w:abstractNum w:abstractNumId=\"5\">"
      "<w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/><w:numFmt w:val=\"lowerRoman\"/>"
      "<w:lvlText w:val=\"%1.\"/><w:lvlJc w:val=\"right\"/><w:suff w:val=\"space\"/>"
      "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.%2.%3\"/>"
      "<w:lvlRestart w:val=\"0\"/><w:isLgl/></w:lvl>"
      "<w:lvl w:ilvl=\"12\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
      "</w:abstractNum>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"5\"/>"
      "<w:lvlOverride w:ilvl=\"0\"><w:lvl w:ilvl=\"0\"><w:start "
      "w:val=\"9\"/></w:lvl></w:lvlOverride>"
      "</w:num>"
      "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"77\"/></w:num>";
  // The first two paragraphs use levels 0 and 1 of the same instance. The third names instance 99,
  // which is not defined, and must end up as an ordinary paragraph.
  parts.body =
      RunPar("one", "", "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr>") +
      RunPar("two", "", "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"2\"/></w:numPr>") +
      RunPar("none", "", "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"99\"/></w:numPr>");
  const auto opened = Open(parts);
  const TDoc& document = *opened.document;
  const TPar& first = document.Par(0);
  // The attribute holds a reference to the list object, so it has to be resolved before the levels
  // can be read. The following assertion ends the test if the paragraph has no list.
  const TAutoList* list = ObjectFromRef<TAutoList>(GetAttr(first.format, kParList));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->fileListId, 2);
  const TListLevel& level0 = list->Level(0);
  // The definition says 3 and the override 9. As the override's level holds only a start, the
  // number style, text, alignment and suffix checked below must still come from the definition: an
  // override changes what it names and leaves the rest.
  EXPECT_EQ(level0.startValue, 9) << "the override's start";
  EXPECT_EQ(level0.numberingStyle, 2);
  // A placeholder such as %1 is stored as a character whose code is the level's index, so %1
  // becomes code 0. The literal thus begins with a null character, and the length must be given,
  // or the string would end before its first character.
  EXPECT_EQ(level0.levelText, std::u16string(u"\u0000.", 2));
  EXPECT_EQ(level0.numberAlignment, kNumberRight);
  EXPECT_EQ(level0.followChar, kFollowSpace);
  // The level's indents reach the paragraph.
  EXPECT_EQ(GetAttr(first.format, kParLeftIndent), 720);
  // A hanging indent is stored as a negative first-line indent, so hanging 360 becomes -360 beside
  // the left indent of 720.
  EXPECT_EQ(GetAttr(first.format, kParFirstIndent), -360);
  const TListLevel& level1 = list->Level(1);
  // On level 1 the text %1.%2.%3 gives the codes 0, 1 and again 1 with the dots between, five
  // characters in all. The third placeholder names a level deeper than its own and is held to
  // index 1.
  EXPECT_EQ(level1.levelText, std::u16string(u"\u0000.\u0001.\u0001", 5))
      << "a number beyond the level's own counts as the level's";
  EXPECT_EQ(level1.noRestart, 1);
  EXPECT_EQ(level1.legal, 1);
  EXPECT_EQ(list->Level(8).numberingStyle, 23) << "a level beyond 8 is read into level 8";
  EXPECT_EQ(GetAttr(document.Par(1).format, kParListLevel), 1);
  EXPECT_EQ(GetAttrOr(document.Par(2).format, kParList, 0), 0) << "an unknown list is none";
  // An instance whose definition is missing keeps its own id.
  ASSERT_EQ(document.ListDefs.size(), 2u);
  EXPECT_EQ(document.ListDefs[1]->fileListId, 3);
}

// ---- Fields and bookmarks -----------------------------------------------------------------

TEST(DocxReaderTest, ComplexFieldsWithAndWithoutResult) {
  // Three paragraphs hold a field with a result, a field without one, and an instruction that is
  // not a known field. Giving each its own paragraph lets the mark positions below show where a
  // field begins and ends.
  const auto opened = OpenBody("<w:p>" + FieldRuns(" PAGE ", "7") + "</w:p><w:p>" +
                               FieldRuns(" NUMPAGES ", "", false) + "</w:p><w:p>" +
                               FieldRuns(" NOSUCHFIELD x ", "") + "</w:p>");
  const TDoc& document = *opened.document;
  const auto fields = FieldsOfKind(document, kFieldField);
  ASSERT_EQ(fields.size(), 2u) << "an instruction without a field name makes no field";
  EXPECT_EQ(fields[0]->fieldType, kFieldTypePage);
  // The blanks around the instruction in the file are not part of the stored text.
  EXPECT_EQ(fields[0]->text, u"PAGE");
  EXPECT_EQ(fields[1]->fieldType, kFieldTypeNumPages);
  // The page field shows its result, the field without a result shows one blank, and the unknown
  // instruction leaves its paragraph empty, which is the nothing after the last bar.
  EXPECT_EQ(MainText(document), "7| |");
  // Positions are pairs of paragraph and character offset, with true asking for the start mark and
  // false for the end. The result "7" lies between offsets 0 and 1, and the blank of the second
  // field likewise ends at offset 1 of paragraph 1.
  EXPECT_EQ(testing::MarkPosition(document, *fields[0], true), std::make_pair(0, 0));
  EXPECT_EQ(testing::MarkPosition(document, *fields[0], false), std::make_pair(0, 1));
  EXPECT_EQ(testing::MarkPosition(document, *fields[1], false), std::make_pair(1, 1));
}

TEST(DocxReaderTest, FieldsInsideAnInstructionAreNotBuilt) {
  // A whole field with its own separator and result, placed below before the outer field's
  // separator. The reader has to keep count of nesting, or this inner end would close the outer
  // field and "hidden" would show as text.
  const std::string nested =
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:instrText>REF inner</w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
      "<w:r><w:t>hidden</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  const auto opened = OpenBody(
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:instrText>PAGEREF </w:instrText></w:r>" +
      nested +
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
      "<w:r><w:t>3</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
  const auto fields = FieldsOfKind(*opened.document, kFieldField);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0]->fieldType, kFieldTypePageRef);
  // Neither the inner field's instruction nor its result may reach the text. What remains is the
  // result that follows the outer separator.
  EXPECT_EQ(MainText(*opened.document), "3");
}

TEST(DocxReaderTest, SimpleFieldsAndHyperlinks) {
  TDocxParts parts;
  // The hyperlink element holds only an id. The address is found through this relationship, which
  // must be marked External since it does not name a part of the package.
  parts.relationships =
      "<Relationship Id=\"rIdLink\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/hyperlink\" Target=\"https://example.org/a\" TargetMode=\"External\"/>";
  parts.body =
      "<w:p><w:fldSimple w:instr=\" AUTHOR \"><w:r><w:t>Ann</w:t></w:r></w:fldSimple>"
      "<w:fldSimple w:instr=\"DATE\"/>"
      "<w:hyperlink r:id=\"rIdLink\" w:tooltip=\"tip\"><w:r><w:t>site</w:t></w:r>"
      "</w:hyperlink></w:p>";
  const auto opened = Open(parts);
  const auto fields = FieldsOfKind(*opened.document, kFieldField);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0]->fieldType, kFieldTypeAuthor);
  EXPECT_EQ(fields[1]->fieldType, kFieldTypeDate);
  EXPECT_EQ(fields[2]->fieldType, kFieldTypeHyperlink);
  // A link becomes a field whose instruction carries both the address from the relationship and
  // the tooltip from the element. The test searches for each rather than fixing the whole wording.
  EXPECT_NE(fields[2]->text.find(u"https://example.org/a"), std::u16string::npos);
  EXPECT_NE(fields[2]->text.find(u"tip"), std::u16string::npos);
  // The blank between the two words is the date field's empty result. The other two fields show
  // the runs they enclose.
  EXPECT_EQ(MainText(*opened.document), "Ann site");
}

// An empty result reads as a blank, except a check box's, whose box is its
// result: a blank would be read by other programs as text beside it.
TEST(DocxReaderTest, EmptyCheckBoxResultStaysEmpty) {
  const auto opened = OpenBody(
      "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:instrText> FORMCHECKBOX </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
      "<w:fldSimple w:instr=\" FORMCHECKBOX \"/><w:fldSimple w:instr=\"DATE\"/>"
      "<w:r><w:t>b</w:t></w:r></w:p>");
  // The rule about blanks touches only the shown text. Both check boxes, the one built from field
  // characters and the simple one, still become fields, as does the date.
  EXPECT_EQ(FieldsOfKind(*opened.document, kFieldField).size(), 3u);
  // Four things stand between the letters in theory, but just one character does: nothing for
  // either check box and one blank for the date.
  EXPECT_EQ(MainText(*opened.document), "a b");
}

TEST(DocxReaderTest, BookmarkEndingAtAParagraphStartEndsThePreviousOne) {
  // Bookmark 1 ends before any text of the second paragraph. Bookmark 2 reuses the name of the
  // first, bookmark 3 encloses nothing, and the last end, with id 42, has no start. Ends are
  // matched by id, names decide what is a duplicate.
  const auto opened = OpenBody(
      "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"mark\"/><w:r><w:t>one</w:t></w:r></w:p>"
      "<w:p><w:bookmarkEnd w:id=\"1\"/><w:r><w:t>two</w:t></w:r></w:p>"
      "<w:p><w:bookmarkStart w:id=\"2\" w:name=\"mark\"/><w:bookmarkStart w:id=\"3\" "
      "w:name=\"empty\"/><w:bookmarkEnd w:id=\"3\"/><w:r><w:t>three</w:t></w:r>"
      "<w:bookmarkEnd w:id=\"2\"/><w:bookmarkEnd w:id=\"42\"/></w:p>");
  const TDoc& document = *opened.document;
  const auto bookmarks = FieldsOfKind(document, kFieldBookmark);
  ASSERT_EQ(bookmarks.size(), 2u) << "a second bookmark of a name already used is dropped";
  EXPECT_EQ(testing::MarkPosition(document, *bookmarks[0], true), std::make_pair(0, 0));
  // The end stood at the very start of paragraph 1 and is moved back into paragraph 0, so the
  // bookmark does not reach into a paragraph it covers no text of. Only the paragraph is checked,
  // not the offset.
  EXPECT_EQ(testing::MarkPosition(document, *bookmarks[0], false).first, 0);
  // This is the empty bookmark, second in the list because the repeated name was dropped. Start
  // and end share one position, so a bookmark without content is kept.
  EXPECT_EQ(testing::MarkPosition(document, *bookmarks[1], true), std::make_pair(2, 0));
  EXPECT_EQ(testing::MarkPosition(document, *bookmarks[1], false), std::make_pair(2, 0));
}

TEST(DocxReaderTest, FieldsAndBookmarksLeftOpenCloseAtTheStoryEnd) {
  // Neither the bookmark nor the field has its end element here. The field does have a separator
  // and a result, so it is complete but for its close.
  const auto opened = OpenBody(
      "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"open\"/>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:instrText>PAGE</w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
      "<w:r><w:t>4</w:t></w:r></w:p>");
  const TDoc& document = *opened.document;
  for (const auto kind : {kFieldField, kFieldBookmark}) {
    const auto fields = FieldsOfKind(document, kind);
    ASSERT_EQ(fields.size(), 1u) << int(kind);
    // Only the existence of an end mark is required, with -1 as the answer for a mark that was not
    // found. A start without its end would leave the document's mark pairs unbalanced.
    EXPECT_NE(testing::MarkPosition(document, *fields[0], false).first, -1) << int(kind);
  }
}

// ---- Notes, sections, headers ----------------------------------------------------------

TEST(DocxReaderTest, FootnotesWithAutomaticAndCustomMarks) {
  TDocxParts parts;
  // The separator is written as a footnote with a type and the id -1, so it must be told from real
  // notes. Note 1 has an automatic mark, and note 2 has none and runs over two paragraphs.
  parts.footnotes =
      "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p>"
      "</w:footnote>"
      "<w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\">"
      " First note</w:t></w:r></w:p></w:footnote>"
      "<w:footnote w:id=\"2\"><w:p><w:r><w:t>Second</w:t></w:r></w:p><w:p><w:r><w:t>more</w:t>"
      "</w:r></w:p></w:footnote>";
  // The first reference is numbered by the program, the second is followed by its own mark, a
  // star, and the third names note 9, which does not exist.
  parts.body =
      "<w:p><w:r><w:t>A</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r>"
      "<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"2\"/><w:t>*</w:t></w:r>"
      "<w:r><w:footnoteReference w:id=\"9\"/></w:r></w:p>";
  const auto opened = Open(parts);
  const TDoc& document = *opened.document;
  const auto references = FieldsOfKind(document, kFieldNoteReference);
  ASSERT_EQ(references.size(), 3u);
  // The flag follows customMarkFollows on the reference: without it the note is numbered
  // automatically, with it the star in the text is the mark.
  EXPECT_TRUE(references[0]->flags & kFieldAutoNumbered);
  EXPECT_FALSE(references[1]->flags & kFieldAutoNumbered);
  // A reference and a note text go together one to one. The reference to the missing note gets a
  // text too, so the two counts stay equal.
  EXPECT_EQ(FieldsOfKind(document, kFieldNoteText).size(), 3u);
  // The automatic mark in note 1 leaves no letter in the text, and the blank after it is kept
  // because of xml:space. The separator's paragraph does not appear among the notes.
  EXPECT_EQ(testing::StoryTexts(document, kStoryFootnotes),
            (std::vector<std::string>{" First note", "Second", "more", " "}))
      << "a missing note is one blank paragraph";
  // The separator note shows up here instead, as the lowest bit of a set of flags.
  EXPECT_EQ(document.NoteSeparators & 1, 1);
}

TEST(DocxReaderTest, SectionBreaksHeadersAndTheContinuousType) {
  TDocxParts parts;
  // A header is reached in three steps that have to agree: the id in the section properties, this
  // relationship, and the part with its content type in the override below.
  parts.relationships =
      "<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/header\" Target=\"header1.xml\"/>";
  parts.members = {{"word/header1.xml", testing::HeaderPart(RunPar("Head"))}};
  parts.overrides =
      "<Override PartName=\"/word/header1.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
  // Section properties in the file close a section: the first set sits in the last paragraph of
  // section one, and the final set stands after the last paragraph, directly in the body.
  parts.body = RunPar("first", "",
                      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
                      "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:titlePg/></w:sectPr>") +
               RunPar("second") +
               "<w:sectPr><w:type w:val=\"continuous\"/><w:cols w:num=\"2\" w:space=\"360\"/>"
               "<w:pgNumType w:start=\"5\" w:fmt=\"upperRoman\"/></w:sectPr>";
  const auto opened = Open(parts);
  const TDoc& document = *opened.document;
  ASSERT_EQ(document.Sections.size(), 2u);
  const TSection& first = *document.Sections[0];
  const TSection& second = *document.Sections[1];
  // In the file the word "continuous" belongs to the second section and says how it begins. The
  // model keeps the break with the section before it, so the value has to move one section back.
  // The last section's own type has no later section to separate.
  EXPECT_EQ(first.format.breakType, kBreakContinuous);
  EXPECT_EQ(first.pageSetup.pageWidth, 11906);
  EXPECT_EQ(first.pageSetup.titlePage, 1);
  ASSERT_NE(first.HeaderFooter(kDefaultHeader), nullptr);
  // The second section names no header of its own, and the model says so with a null pointer
  // rather than by pointing to the first section's header.
  EXPECT_EQ(second.HeaderFooter(kDefaultHeader), nullptr);
  EXPECT_EQ(second.format.columnCount, 2);
  EXPECT_EQ(second.format.gap, 360);
  EXPECT_EQ(second.pageNumberStart, 5);
  EXPECT_EQ(second.pageNumberFormat, kNumberKindUpperRoman);
  // The section break takes the place of the paragraph mark at the end of the section's last
  // paragraph, so no extra paragraph appears for it.
  EXPECT_EQ(document.Par(0).LastChar(), kTextSectionBreak);
  EXPECT_EQ(testing::StoryTexts(document, kStoryHeadersFooters), std::vector<std::string>{"Head"});
  EXPECT_EQ(FieldsOfKind(document, kFieldHeaderFooter).size(), 1u) << "read once";
}

TEST(DocxReaderTest, PageBreaksBecomeLineBreaksWhereNoPageCanBreak) {
  const std::string pageBreak =
      "<w:p><w:r><w:t>a</w:t><w:br w:type=\"page\"/><w:t>b</w:t></w:r></w:p>";
  // The break is the second character, at offset 1 after the "a", both here and in the cell below,
  // so the two checks differ only in where the paragraph stands.
  const auto body = OpenBody(pageBreak);
  EXPECT_EQ(body.document->Par(0).CharAt(1), kSpecialPageBreak);
  // The cell is written by hand because Cell builds its own paragraph from plain text and could
  // not hold the break.
  const auto cell = OpenBody(Table("<w:tr>" + std::string("<w:tc>") + pageBreak + "</w:tc></w:tr>",
                                   "<w:gridCol w:w=\"1000\"/>"));
  EXPECT_EQ(cell.document->Par(0).CharAt(1), kSpecialLineBreak);
}

// ---- Tables -------------------------------------------------------------------------------

TEST(DocxReaderTest, GridSpansPlaceCellEdges) {
  // The widths are all different, so an edge worked out from the wrong column gives a wrong
  // number.
  const std::string grid =
      "<w:gridCol w:w=\"500\"/><w:gridCol w:w=\"1000\"/>"
      "<w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"700\"/>";
  const auto opened = OpenBody(
      Table("<w:tr>" + Cell("a") + Cell("b", "<w:gridSpan w:val=\"2\"/>") + Cell("c") + "</w:tr>",
            grid, "<w:tblInd w:w=\"100\" w:type=\"dxa\"/>"));
  const TRowFormat& row = NthRowOf(*opened.document, 0).format;
  ASSERT_EQ(row.cellCount, 3);
  // Edges are running sums from the table's indent. The row starts at 100, the first cell ends at
  // 100 + 500 = 600, the second covers two columns and ends at 600 + 3000 = 3600, and the third at
  // 3600 + 700 = 4300.
  EXPECT_EQ(row.leftEdge, 100);
  EXPECT_EQ(row.cells[0].rightEdge, 600);
  EXPECT_EQ(row.cells[1].rightEdge, 3600) << "1000 + 2000 after the first cell";
  EXPECT_EQ(row.cells[2].rightEdge, 4300);
  // The two empty texts at the end are the paragraph that ends the row and the one that follows
  // the table.
  EXPECT_EQ(MainText(*opened.document), "a|b|c||");
}

TEST(DocxReaderTest, HugeSpansAndSkippedColumnsAreClampedToTheRow) {
  // Both counts are the largest 32-bit signed integer, and the grid has just one column. Added up
  // or looped over as they stand, they would overflow or run for a very long time.
  const auto opened =
      OpenBody(Table("<w:tr><w:trPr><w:gridBefore w:val=\"2147483647\"/></w:trPr>" +
                         Cell("a", "<w:gridSpan w:val=\"2147483647\"/>") + Cell("b") + "</w:tr>",
                     "<w:gridCol w:w=\"31680\"/>"));
  const TRowFormat& row = NthRowOf(*opened.document, 0).format;
  ASSERT_EQ(row.cellCount, 2);
  // The columns skipped are held to 63. The first is the grid's own, 31680 wide, and the 62
  // without a grid entry count 180 each, so the row begins at 31680 + 11160 = 42840.
  EXPECT_EQ(row.leftEdge, 31680 + 62 * 180);
  // The span is held to 63 columns as well, none of which has a grid entry: 63 * 180 = 11340,
  // which puts the edge at 54180. The second cell, with no span, adds a single 180.
  EXPECT_EQ(row.cells[0].rightEdge, row.leftEdge + 63 * 180);
  EXPECT_EQ(row.cells[1].rightEdge, row.cells[0].rightEdge + 180);
}

TEST(DocxReaderTest, CellsBeyondTheRecordJoinTheLastCell) {
  // Seventy cells of one paragraph each, more than a row can record. The text of each is its
  // number, which equals its paragraph index.
  std::string cells;
  for (int i = 0; i < 70; ++i) cells += Cell(std::to_string(i));
  const auto opened = OpenBody(Table("<w:tr>" + cells + "</w:tr>", "<w:gridCol w:w=\"100\"/>"));
  const TDoc& document = *opened.document;
  const TRowFormat& row = NthRowOf(document, 0).format;
  EXPECT_EQ(row.cellCount, kMaxCellsPerRow);
  // Counting the cell-end characters checks the text against the row record: both must agree on
  // the number of cells, or cells and edges could no longer be paired.
  int cellEnds = 0;
  for (std::int32_t p = 0; p < document.ParCount(); ++p)
    cellEnds += document.Par(p).LastChar() == kTextCellEnd;
  EXPECT_EQ(cellEnds, kMaxCellsPerRow);
  EXPECT_EQ(document.Par(69).LastChar(), kTextCellEnd) << "the last paragraph ends the last cell";
  // With a limit of 63, cells 0 to 61 stand alone and the paragraphs 62 to 69 share the last cell.
  // Paragraph 62 would have ended its cell, so its end is turned into an ordinary paragraph mark,
  // and only paragraph 69 closes the cell.
  EXPECT_EQ(document.Par(62).LastChar(), kSpecialParMark);
}

TEST(DocxReaderTest, CellPropertiesAndVerticalMerges) {
  // The first column merges two rows and the second holds the shading and border cases. The cell
  // that goes on with the merge has an empty w:vMerge, without a value.
  const auto opened = OpenBody(
      Table("<w:tr>" + Cell("a", "<w:vMerge w:val=\"restart\"/><w:vAlign w:val=\"center\"/>") +
                Cell("b",
                     "<w:shd w:val=\"clear\" w:fill=\"FF0000\"/><w:tcBorders><w:top "
                     "w:val=\"double\" w:sz=\"8\" w:color=\"00FF00\"/></w:tcBorders>") +
                "</w:tr><w:tr>" + Cell("", "<w:vMerge/>") + Cell("d") + "</w:tr>",
            "<w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/>"));
  const TDoc& document = *opened.document;
  ASSERT_EQ(RowCount(document), 2);
  const TCellFormat& first = NthRowOf(document, 0).format.cells[0];
  // The top cell of a merge carries both flags, and the cells below it carry only the second. That
  // is how a continued cell is told both from the first one and from a cell outside any merge.
  EXPECT_EQ(first.mergeStart, 1);
  EXPECT_EQ(first.merged, 1);
  EXPECT_EQ(first.verticalAlignment, 1);
  const TCellFormat& shaded = NthRowOf(document, 0).format.cells[1];
  // The shading FF0000 is stored with red in the lowest byte, as character colours are.
  EXPECT_EQ(shaded.shading, 0x0000FFu);
  EXPECT_EQ(shaded.borders[kBorderTop].style, 1) << "cell borders are single lines in the model";
  // Border sizes in the file are eighths of a point, and the model counts in twips: 8 eighths are
  // one point, or 20 twips.
  EXPECT_EQ(shaded.borders[kBorderTop].width, 20);
  EXPECT_EQ(shaded.borders[kBorderTop].color, 0x00FF00);
  const TCellFormat& continued = NthRowOf(document, 1).format.cells[0];
  EXPECT_EQ(continued.mergeStart, 0);
  EXPECT_EQ(continued.merged, 1);
}

TEST(DocxReaderTest, TableStylesWithConditionalPartsAndCycles) {
  TDocxParts parts;
  parts.styles =
      Style("Normal", "") +
      Style(
          "Grid",
          "<w:basedOn w:val=\"Loop\"/><w:rPr><w:i/></w:rPr>"
          "<w:tblPr><w:tblBorders><w:insideH w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr>"
          "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr>",
          "table") +
      // Based on each other: the chain stops at the first style met twice.
      Style("Loop", "<w:basedOn w:val=\"Grid\"/><w:rPr><w:color w:val=\"FF0000\"/></w:rPr>",
            "table");
  // The first digit of the conditional mask marks the first row. Only the head row carries it, so
  // the same style has to give different results for the two rows.
  parts.body = Table("<w:tr><w:trPr><w:cnfStyle w:val=\"100000000000\"/></w:trPr>" + Cell("head") +
                         "</w:tr><w:tr>" + Cell("body") + "</w:tr>",
                     "<w:gridCol w:w=\"1000\"/>", "<w:tblStyle w:val=\"Grid\"/>");
  const auto opened = Open(parts);
  const TDoc& document = *opened.document;
  EXPECT_EQ(MainText(document), "head||body||");
  EXPECT_EQ(SlotAt(document.Par(0), 0, kCharBold, 0), 1) << "the first row's part";
  // Paragraph 1 is the end of the first row, so the body cell is paragraph 2. It has no mask and
  // must not take the bold that belongs to the first row.
  EXPECT_EQ(SlotAt(document.Par(2), 0, kCharBold, 0), 0);
  EXPECT_EQ(SlotAt(document.Par(2), 0, kCharItalic, 0), 1) << "the whole table's";
  // The red comes from Loop, reached through Grid's basedOn. The chain must therefore take one
  // step to the base before it stops at Grid met again.
  EXPECT_EQ(SlotAt(document.Par(2), 0, kCharColor, kAutoColor), 0x0000FF) << "the base's";
  EXPECT_EQ(NthRowOf(document, 0).format.tableBorders[kTableBorderInsideH].style, 1);
}

TEST(DocxReaderTest, NestedTablesFlattenAndTablesInTextBoxesAreParagraphs) {
  // A table of one row with two cells, used first inside another table's cell and then inside a
  // text box. Its grid column has no width.
  const std::string inner = Table("<w:tr>" + Cell("x") + Cell("y") + "</w:tr>", "<w:gridCol/>");
  const auto nested = OpenBody(Table("<w:tr><w:tc>" + RunPar("outer") + inner + "</w:tc></w:tr>",
                                     "<w:gridCol w:w=\"2000\"/>"));
  // Only the outer row remains. The inner cells become paragraphs of the outer cell after "outer",
  // with neither cell ends nor a row end of their own, since a nested row would otherwise be taken
  // for a second row of the table.
  EXPECT_EQ(RowCount(*nested.document), 1);
  EXPECT_EQ(MainText(*nested.document), "outer|x|y||");

  // The first alternative holds an empty drawing, so the text can only come from the fallback. The
  // box stands in the middle of a paragraph, with text on both sides.
  const auto boxed = OpenBody(
      "<w:p><w:r><w:t>before</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">"
      "<w:drawing/></mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" +
      inner + RunPar("boxed") +
      "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>"
      "<w:r><w:t>after</w:t></w:r></w:p>");
  EXPECT_EQ(RowCount(*boxed.document), 0);
  // The first paragraph of the box goes on from the text before it, and the last one ends before
  // the text after it. The table leaves its two cell texts as plain paragraphs and no row.
  EXPECT_EQ(MainText(*boxed.document), "beforex|y|boxed|after");
}

// ---- Drop caps ----------------------------------------------------------------------------

TEST(DocxReaderTest, DropCapJoinsTheParagraphAfterIt) {
  // The file keeps the large letter in a paragraph of its own with a frame. The text it belongs to
  // is the paragraph after it, and the third paragraph is there to show that only one is joined.
  const auto opened =
      OpenBody(RunPar("W", "",
                      "<w:framePr w:dropCap=\"drop\" w:lines=\"3\" w:hSpace=\"72\"/>"
                      "<w:spacing w:line=\"600\" w:lineRule=\"exact\"/>") +
               RunPar("ords follow") + RunPar("next"));
  const TDoc& document = *opened.document;
  EXPECT_EQ(MainText(document), "Words follow|next");
  const auto dropCaps = FieldsOfKind(document, kFieldDropCap);
  ASSERT_EQ(dropCaps.size(), 1u);
  const TDropCap& dropCap = *dropCaps[0]->dropCap;
  EXPECT_EQ(dropCap.position, 1);
  EXPECT_EQ(dropCap.lines, 3);
  EXPECT_EQ(dropCap.distance, 72);
  // The exact line spacing of the letter's paragraph would be lost when the two are joined, so the
  // drop cap keeps it, negative as for paragraphs.
  EXPECT_EQ(dropCap.lineSpacing, -600);
  EXPECT_EQ(testing::MarkPosition(document, *dropCaps[0], true), std::make_pair(0, 0));
  // The field encloses just the letter, offsets 0 to 1. The rest of the joined paragraph lies
  // outside it.
  EXPECT_EQ(testing::MarkPosition(document, *dropCaps[0], false), std::make_pair(0, 1));
}

// ---- The program's own data ---------------------------------------------------------------

TEST(DocxReaderTest, DataCommentsCarryTheProgramsOwnSettings) {
  TDocxParts parts;
  // The settings sit in XML comments, which other readers skip. Each belongs to the element it
  // stands in: here the defaults and a style, further down a run's properties, a cell's and the
  // document's.
  parts.styles = "<w:docDefaults><!-- xqv:defLang=1031 --></w:docDefaults>" + Style("Normal", "") +
                 Style("Keyed", "<!-- xqv:hotKey=4660 -->");
  parts.body = RunPar("x", "<!-- xqv:hilite=255 -->") +
               Table("<w:tr>" + Cell("c", "<!-- xqv:tcRelativeWidth=1 -->") + "</w:tr>",
                     "<w:gridCol w:w=\"900\"/>");
  parts.members = {{"docProps/core.xml",
                    "<cp:coreProperties xmlns:cp=\"x\" xmlns:dc=\"y\"><dc:title>T</dc:title>"
                    "<!-- xqv:caretPosPar=1 --><!-- xqv:caretPosChar=2 --></cp:coreProperties>"}};
  // The core properties are given their content type here. The title beside the two comments is
  // checked below, so reading the comments must not disturb the ordinary elements.
  parts.overrides =
      "<Override PartName=\"/docProps/core.xml\" "
      "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>";
  const auto opened = Open(parts);
  const TDoc& document = *opened.document;
  EXPECT_EQ(document.DefaultLanguage, 1031);
  const int keyed = document.Styles.IndexOfName(u"Keyed");
  // The index has to be valid before it is used on the next line, so an absent style ends the test
  // here.
  ASSERT_GE(keyed, 0);
  EXPECT_EQ(document.Styles[keyed].hotKey, 4660);
  // The starting value is the automatic colour, so 255 can only have come from the comment in the
  // run's properties.
  EXPECT_EQ(SlotAt(document.Par(0), 0, kCharHighlight, kAutoColor), 255);
  EXPECT_EQ(NthRowOf(document, 0).format.cells[0].relativeWidth, 1);
  EXPECT_EQ(document.Props.Title, u"T");
}

// ---- Pictures and package paths -----------------------------------------------------------

std::string PictureRun(std::string_view id, std::string_view frame = "wp:inline",
                       std::string_view frameAttributes = {}, std::string_view position = {}) {
  // The extent is fixed at 1270000 by 635000 EMU. At 635 EMU to the twip this is 2000 by 1000
  // twips, the size that the picture tests calculate with. The frame name is used for both the
  // opening and the closing tag, so its attributes must come in the separate argument.
  return "<w:r><w:drawing><" + std::string(frame) + " " + std::string(frameAttributes) + ">" +
         std::string(position) +
         "<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"1\" name=\"p\" "
         "descr=\"a&#xA;b\"/>"
         "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"" +
         std::string(id) + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></" +
         std::string(frame) + "></w:drawing></w:r>";
}

std::string ImageRelationship(std::string_view id, std::string_view target,
                              std::string_view mode = {}) {
  std::string xml = "<Relationship Id=\"" + std::string(id) +
                    "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/image\" Target=\"" +
                    std::string(target) + "\"";
  // Without a mode the attribute is left out altogether, and the target is then a part inside the
  // package. "External" makes it an address outside.
  if (!mode.empty()) xml += " TargetMode=\"" + std::string(mode) + "\"";
  return xml + "/>";
}

// A 100 x 50 pixel PNG header (enough for the reader to take it and size it).
std::string PngBytes() {
  std::string png = "\x89PNG\r\n\x1A\n";
  // The length is given because the data holds null bytes, at which a plain literal would end. The
  // 25 bytes are 4 for the length, 4 for the name, 13 of header data with 100 and 50 as 0x64 and
  // 0x32, and 4 for the checksum, which stay zero.
  png += std::string("\0\0\0\x0DIHDR\0\0\0\x64\0\0\0\x32\x08\x02\0\0\0\0\0\0\0", 25);
  return png;
}

// The first bytes of an enhanced metafile whose frame is 2540 x 1270
// hundredths of a millimetre (one inch by half an inch).
std::string EmfBytes() {
  std::string emf(88, '\0');
  // Writes a 32-bit value with the lowest byte first, as metafiles store it, whatever the byte
  // order of the machine running the test.
  auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      emf[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  };
  // Only the fields needed to recognise and measure the file are set. The frame's left and top
  // stay 0, so its right and bottom edges, 2540 and 1270, are also its width and height.
  put(0, 1);
  put(32, 2540);
  put(36, 1270);
  put(40, 0x464D4520);
  return emf;
}

TEST(DocxReaderTest, PicturesInLineFloatingAndAsMetafiles) {
  TDocxParts parts;
  // The two targets are written differently on purpose: the first is relative to the folder of the
  // document part, the second begins with a slash and counts from the root of the package.
  parts.relationships = ImageRelationship("rIdPng", "media/image1.png") +
                        ImageRelationship("rIdEmf", "/word/media/image2.emf");
  parts.members = {{"word/media/image1.png", PngBytes()}, {"word/media/image2.emf", EmfBytes()}};
  parts.body =
      "<w:p>" + PictureRun("rIdPng") +
      PictureRun("rIdEmf", "wp:anchor", "behindDoc=\"1\" distL=\"114300\" relativeHeight=\"7\"",
                 "<wp:positionH relativeFrom=\"page\"><wp:posOffset>635000</wp:posOffset>"
                 "</wp:positionH><wp:positionV relativeFrom=\"paragraph\"><wp:align>top"
                 "</wp:align></wp:positionV><wp:wrapNone/>") +
      "</w:p>";
  const auto opened = Open(parts);
  const TDoc& document = *opened.document;
  ASSERT_EQ(document.Shapes.size(), 2u);
  const TShape& inline_ = *document.Shapes[0];
  EXPECT_EQ(inline_.graphic.Kind(), kGraphicPng);
  // A hundred pixels at 96 to the inch are 1500 twips, 15 for each pixel.
  EXPECT_EQ(inline_.props.naturalWidth, 1500);
  EXPECT_EQ(inline_.props.scaleX, 133) << "1,270,000 EMU is 2000 twips";
  // The height works out the same: 50 pixels are 750 twips, and 1000 / 750 also gives 133 percent
  // with the fraction dropped.
  EXPECT_EQ(inline_.props.scaleY, 133);
  // The line feed in the description, written as a character reference, is stored as a carriage
  // return.
  EXPECT_EQ(inline_.props.description, u"a\rb");
  EXPECT_EQ(document.Par(0).CharAt(0), kTextPicture);
  const TShape& floating = *document.Shapes[1];
  EXPECT_EQ(floating.graphic.Kind(), kGraphicMetafile);
  const auto bytes = floating.graphic.Bytes();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), EmfBytes())
      << "the metafile's bytes are kept";
  // 2540 hundredths of a millimetre are one inch, so the natural width is 1440 twips.
  EXPECT_EQ(floating.props.naturalWidth, 1440);
  EXPECT_EQ(floating.props.wrapType, kWrapNone);
  EXPECT_EQ(floating.props.Get(954, 0), 1);
  // This distance is kept in EMU just as the file gives it, unlike the sizes and the rectangle,
  // which are converted to twips.
  EXPECT_EQ(floating.props.Get(900, 0), 114300);
  // The fallback -1 differs from the expected value, so a property that was not stored cannot
  // pass.
  EXPECT_EQ(floating.props.Get(912, -1), 1);
  EXPECT_EQ(floating.props.Get(913, -1), 1);
  // The offset of 635000 EMU is 1000 twips. Adding the shown width of 2000 gives the right edge,
  // 3000, at index 2.
  EXPECT_EQ(floating.props.floatRect[0], 1000);
  EXPECT_EQ(floating.props.floatRect[2], 3000);
  // A floating picture is tied to its paragraph by an anchor field, in place of the picture
  // character that holds an inline one.
  ASSERT_NE(floating.anchor, nullptr);
  EXPECT_EQ(floating.anchor->kind, kFieldShapeAnchor);
}

// The model has no text-box story: a text box's paragraphs join the flow
// where the box is anchored, read once whichever ways the box is drawn.
TEST(DocxReaderTest, TextBoxesJoinTheFlowOnceHoweverTheyAreDrawn) {
  // The shape name is placed in both tags, so it has to be a bare element name without attributes.
  const auto vml = [](std::string_view shape, std::string_view text) {
    return "<w:pict><" + std::string(shape) + "><v:textbox><w:txbxContent>" + RunPar(text) +
           "</w:txbxContent></v:textbox></" + std::string(shape) + "></w:pict>";
  };
  const auto drawing = [](std::string_view text) {
    return "<w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent>" +
           RunPar(text) + "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic>" +
           "</wp:anchor></w:drawing>";
  };
  // With an empty fallback the element is left out, not written empty. An empty one would still
  // offer the reader a second way to take.
  const auto alternatives = [](std::string_view choice, std::string_view fallback) {
    std::string xml =
        "<mc:AlternateContent><mc:Choice Requires=\"wps\">" + std::string(choice) + "</mc:Choice>";
    if (!fallback.empty()) xml += "<mc:Fallback>" + std::string(fallback) + "</mc:Fallback>";
    return xml + "</mc:AlternateContent>";
  };
  // In "beforebox||after" the box's paragraph joins the text before it and ends with its own mark.
  // What is left of the paragraph that held the box is empty, hence the two bars. When both ways
  // are given the fallback's text is the one read, and the choice is read only when there is no
  // fallback, so no case shows the text twice.
  const struct {
    const char* name;
    std::string box;
    const char* text;
  } cases[] = {
      {"VML shape", vml("v:shape", "box"), "beforebox||after"},
      {"VML rectangle", vml("v:rect", "box"), "beforebox||after"},
      {"drawing", drawing("box"), "beforebox||after"},
      {"both ways", alternatives(drawing("choice"), vml("v:shape", "fallback")),
       "beforefallback||after"},
      {"drawing without fallback", alternatives(drawing("choice"), ""), "beforechoice||after"},
  };
  for (const auto& c : cases) {
    const auto opened = OpenBody("<w:p><w:r><w:t>before</w:t></w:r><w:r>" + c.box + "</w:r></w:p>" +
                                 RunPar("after"));
    EXPECT_EQ(MainText(*opened.document), c.text) << c.name;
  }

  // A picture standing in a text box, as a word processor writes a captioned
  // figure: it follows the text before the box.
  TDocxParts parts;
  parts.relationships = ImageRelationship("rIdPng", "media/image1.png");
  parts.members = {{"word/media/image1.png", PngBytes()}};
  parts.body =
      "<w:p><w:r><w:t>before</w:t></w:r><w:r><w:pict><v:shape><v:textbox>"
      "<w:txbxContent><w:p>" +
      PictureRun("rIdPng") + "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>" +
      RunPar("after");
  const auto pictured = Open(parts);
  const TDoc& document = *pictured.document;
  ASSERT_EQ(document.Shapes.size(), 1u);
  // The word "before" fills offsets 0 to 5, so the picture comes at 6, in the same paragraph.
  EXPECT_EQ(document.Par(0).CharAt(6), kTextPicture);
  EXPECT_EQ(document.Shapes[0]->props.wrapType, kWrapInline);
}

TEST(DocxReaderTest, TargetsOutsideThePackageNameNothingAndLinksAreNotFetched) {
  TDocxParts parts;
  // The first target climbs above the package root and the second is an absolute file address, and
  // neither is marked External. The third is a true external link.
  parts.relationships =
      ImageRelationship("rIdUp", "../../../../etc/hostname") +
      ImageRelationship("rIdAbsolute", "file:///etc/hostname") +
      ImageRelationship("rIdLink", "http://example.invalid/a%20b.png", "External");
  parts.body = "<w:p>" + PictureRun("rIdUp") + PictureRun("rIdAbsolute") + PictureRun("rIdLink") +
               "<w:r><w:t>x</w:t></w:r></w:p>";
  const auto opened = Open(parts);
  const TDoc& document = *opened.document;
  // None of the three yields picture data: the first two name no part, and the link is not
  // followed.
  EXPECT_TRUE(document.Shapes.empty());
  const auto fields = FieldsOfKind(document, kFieldField);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0]->fieldType, 67);
  // The link is kept as a field instead, with its address in the instruction. The %20 of the
  // relationship is decoded to a blank, and the quotes hold the address together.
  EXPECT_EQ(fields[0]->text, u"INCLUDEPICTURE \"http://example.invalid/a b.png\"");
  // The blank is the field's empty result. The two targets that were dropped leave no character
  // behind.
  EXPECT_EQ(MainText(document), " x");
}

TEST(DocxReaderTest, PackagePathsResolveInsideTheRoot) {
  // The empty string is the answer for a target that names nothing inside the package. Climbing is
  // judged against the folder: from word/ one ".." reaches the root and is accepted, a second goes
  // too far. Steps of "." and doubled slashes drop out, and a backslash separates like a slash, so
  // ./x//y\z.png becomes word/x/y/z.png.
  const std::tuple<std::u16string_view, std::u16string_view, std::u16string_view> cases[] = {
      {u"word/", u"media/a.png", u"word/media/a.png"},
      {u"word/", u"../media/a.png", u"media/a.png"},
      {u"word/", u"/media/a.png", u"media/a.png"},
      {u"word/", u"./x//y\\z.png", u"word/x/y/z.png"},
      {u"word/", u"../../a.png", u""},
      {u"", u"..", u""},
      {u"word/", u"C:/a.png", u""},
      {u"word/", u"", u""},
  };
  for (const auto& [folder, target, expected] : cases)
    EXPECT_EQ(TDocxPackage::ResolveTarget(folder, target), expected) << Utf16ToUtf8(target);
}

// ---- Damage ---------------------------------------------------------------------------------

TEST(DocxReaderTest, DamagedPackagesFailAndDamagedPicturesAreLeftOut) {
  // The first bytes are those of a ZIP archive, so a check of the signature alone would let this
  // through.
  EXPECT_FALSE(OpenDocx("PK\x03\x04 not really an archive").ok);
  EXPECT_FALSE(
      OpenDocx(testing::ZipOf({{"word/document.xml", testing::DocxPart("document", "")}})).ok)
      << "no content types";
  EXPECT_TRUE(OpenDocx(testing::BodyDocx("")).ok) << "an empty body is an empty document";

  std::string cut = testing::BodyDocx(RunPar("text"));
  // A ZIP archive has its directory at the end, so half the file has lost the list of its members.
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(OpenDocx(cut).ok) << "a cut archive";

  TDocxParts parts;
  parts.relationships = ImageRelationship("rIdPng", "media/image1.png");
  parts.members = {{"word/media/image1.png", PngBytes()}};
  parts.body = "<w:p>" + PictureRun("rIdPng") + "<w:r><w:t>kept</w:t></w:r></w:p>";
  std::string bytes = MakeDocx(parts);
  const std::size_t name = bytes.find("word/media/image1.png");
  ASSERT_NE(name, std::string::npos);
  // In the archive a member's data follows its name. The name is 21 characters long, so an offset
  // of 22 lands in the data just after it. The XOR is certain to change the byte, whatever it was.
  bytes[name + 22] = static_cast<char>(bytes[name + 22] ^ 0x55);  // inside the member's data
  const auto opened = OpenDocx(bytes);
  ASSERT_TRUE(opened.ok);
  // The picture is dropped, yet the package opens and the text beside the picture stays.
  EXPECT_TRUE(opened.document->Shapes.empty());
  EXPECT_EQ(MainText(*opened.document), "kept");
}

// The package with a 32-bit field of a member's central record replaced
// (16: its CRC, 24: its size).
std::string WithCentralField(std::string zip, std::string_view member, std::size_t field,
                             std::uint32_t value) {
  // The directory comes after the members, so the last occurrence of the name is in the central
  // record, where 46 bytes stand before it. The member must be in the package, as a search that
  // finds nothing is not handled. The check on the next line confirms that a central record begins
  // there.
  const std::size_t record = zip.rfind(member) - 46;
  EXPECT_EQ(zip.compare(record, 4, "PK\1\2"), 0) << member;
  std::string bytes;
  PutLe32(bytes, value);
  // Four bytes replace four, so no offset in the archive moves. The member's data and its local
  // header stay as they were, and only the directory's statement about them changes.
  zip.replace(record + field, 4, bytes);
  return zip;
}

// Parts that only decorate the document (its theme, its properties) are
// left out when damaged, as other word processors do; damage in the text
// or a size beyond the caps still refuses the package, each with its kind.
TEST(DocxReaderTest, DamagedOptionalPartsAreLeftOutAndLimitsAreNoDamage) {
  TDocxParts parts;
  parts.body = RunPar("kept");
  parts.members = {{"word/theme/theme1.xml", "<a:theme><a:themeElements/></a:theme>"},
                   {"docProps/core.xml",
                    "<cp:coreProperties><dc:title>T</dc:title>"
                    "</cp:coreProperties>"}};
  parts.overrides =
      "<Override PartName=\"/word/theme/theme1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
      "<Override PartName=\"/docProps/core.xml\" "
      "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>";
  const std::string bytes = MakeDocx(parts);
  constexpr std::size_t kCrc = 16, kSize = 24;
  // The cases are copies of one package with a single field altered, and the intact one proves
  // that the package itself opens. The last case only claims a size of about four billion bytes
  // while its data stays small, so the claim alone has to be enough for the refusal.
  const struct {
    const char* what;
    std::string bytes;
    TFormatFailure kind;
  } cases[] = {
      {"intact", bytes, TFormatFailure::kDone},
      {"theme checksum", WithCentralField(bytes, "word/theme/theme1.xml", kCrc, 1),
       TFormatFailure::kDone},
      {"properties checksum", WithCentralField(bytes, "docProps/core.xml", kCrc, 1),
       TFormatFailure::kDone},
      {"text checksum", WithCentralField(bytes, "word/document.xml", kCrc, 1),
       TFormatFailure::kDamaged},
      {"text beyond the cap", WithCentralField(bytes, "word/document.xml", kSize, 0xF0000000),
       TFormatFailure::kTooLarge},
  };
  for (const auto& c : cases) {
    const auto opened = OpenDocx(c.bytes);
    EXPECT_EQ(opened.options.readResult.failure, c.kind) << c.what;
    // The text is compared only where the package is meant to open. A refused one has no result to
    // look at beyond its failure kind.
    if (c.kind == TFormatFailure::kDone) {
      EXPECT_EQ(MainText(*opened.document), "kept") << c.what;
    }
  }
}

// Counts that a few bytes each can drive beyond their caps make the document
// too large to open, not damaged: the file may be sound.
TEST(DocxReaderTest, CountsBeyondTheCapsAreTooLarge) {
  // Each copy's "%" becomes a different number, so that the part does not
  // compress like a zip bomb, which the archive reader refuses first.
  auto repeated = [](std::string_view piece, std::int32_t times) {
    // The piece must hold a "%" and only the first is replaced. Without one, the search result
    // plus one would wrap to zero and the whole piece would be added twice.
    const std::size_t mark = piece.find('%');
    std::string xml;
    std::uint32_t noise = 1;
    char number[12];
    for (std::int32_t i = 0; i < times; ++i) {
      // Unsigned arithmetic wraps at 32 bits, which is well defined. With this multiplier and
      // increment the sequence does not repeat before it has run through every 32-bit value, and
      // the fixed start makes each run of the test build the same file.
      noise = noise * 1664525u + 1013904223u;
      // Eight hexadecimal digits and the closing null need 9 of the 12 characters.
      std::snprintf(number, sizeof number, "%08X", noise);
      xml.append(piece.substr(0, mark)).append(number).append(piece.substr(mark + 1));
    }
    return xml;
  };
  TDocxParts pictures;
  pictures.relationships = ImageRelationship("rIdPng", "media/image1.png");
  pictures.members = {{"word/media/image1.png", PngBytes()}};
  // One picture more than the cap. They refer to one small image part, so it is the number of uses
  // that is counted, not that of the images stored.
  pictures.body = repeated("<w:p w:rsidR=\"%\">" + PictureRun("rIdPng") + "</w:p>",
                           limits::kMaxReadPictures + 1);
  TDocxParts rows;
  // One table with one row more than its cap, each row with a single empty cell. Properties and
  // grid are left out to keep the part small.
  rows.body =
      "<w:tbl>" +
      repeated("<w:tr w:rsidR=\"%\"><w:tc><w:p/></w:tc></w:tr>", limits::kMaxReadTableRows + 1) +
      "</w:tbl>";
  const struct {
    const char* detail;
    // A reference avoids copying the large bodies. Both objects are declared above and live until
    // the end of the test.
    const TDocxParts& parts;
  } cases[] = {
      {"too many pictures", pictures},
      {"too many table rows", rows},
  };
  for (const auto& c : cases) {
    const auto opened = OpenDocx(MakeDocx(c.parts));
    EXPECT_FALSE(opened.ok) << c.detail;
    EXPECT_EQ(opened.options.readResult.failure, TFormatFailure::kTooLarge) << c.detail;
    // The kind alone would not tell which cap was met, so the detail text is compared as well. A
    // change of wording in the reader has to be made here too.
    EXPECT_EQ(opened.options.readResult.detail, c.detail);
  }
}

// A long document and a run of six-byte elements open; a part with more
// elements than the package may build is refused as too large while it is
// parsed (the shared reliability cases, the one over the cap generated by
// their script).
TEST(DocxReaderTest, MillionsOfElementsOpenAndMoreThanTheCapAreTooLarge) {
  namespace fs = std::filesystem;
  const fs::path cases = testing::SharedDir() / "reliability-cases";
  // The large files and the generator are not built in the test, so without them, or without
  // Python to run the script, the test is skipped rather than failed.
  if (!fs::is_directory(cases) || !testing::HaveCommand("python3"))
    GTEST_SKIP() << "needs python3 and the reliability cases in QUILMERE_SHARED_DIR";
  const testing::TTempFolder temp("qm-docx-xml-");
  const fs::path overCap = temp / "over_cap.docx";
  // The script is handed the reader's own limit, so the file it writes stays above the cap if the
  // constant is changed. The paths are quoted for the shell because folders may have blanks in
  // their names.
  ASSERT_TRUE(testing::CommandOutput(
      "python3 " + testing::ShellQuoted(cases / "gen_xml_elements.py") + " " +
      std::to_string(limits::kMaxXmlElements) + " " + testing::ShellQuoted(overCap)));
  // The paragraph count also says what should happen: a positive number is the exact count after
  // opening, and 0 stands for refusal. The second file's name is rounded, as 999,000 paragraphs
  // are expected from it.
  const struct {
    fs::path file;
    std::int32_t paragraphs;  // 0: refused as too large
  } rows[] = {
      {cases / "docx_xml_4M_elements.docx", 1},
      {cases / "docx_xml_1M_paragraphs.docx", 999'000},
      {overCap, 0},
  };
  for (const auto& row : rows) {
    // The bytes and the opened document live only for one round of the loop, so these large files
    // are not held in memory together.
    const std::string bytes = testing::ReadFileBytes(row.file);
    const testing::TOpened opened = testing::OpenDocx(bytes);
    const std::string what = row.file.filename().string();
    if (row.paragraphs > 0) {
      // The failure must end the test here, since the next line reads from the document. The
      // reader's own detail is printed to show why a file that should open did not.
      ASSERT_TRUE(opened.ok) << what << ": " << opened.options.readResult.detail;
      EXPECT_EQ(opened.document->ParCount(), row.paragraphs) << what;
      continue;
    }
    EXPECT_FALSE(opened.ok) << what;
    EXPECT_EQ(opened.options.readResult.failure, TFormatFailure::kTooLarge) << what;
    EXPECT_EQ(opened.options.readResult.detail,
              "the package part \"word/document.xml\" holds more XML than the reader accepts");
  }
}

}  // namespace
}  // namespace qm
