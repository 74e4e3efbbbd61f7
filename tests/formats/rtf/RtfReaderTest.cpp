// Tests of the RTF reader's groups, control words and text: character sets,
// formatting, paragraphs, tables, sections and the limits on hostile input.
#include <gtest/gtest.h>

#include <string>

#include "core/AttrAccess.h"
#include "core/Fonts.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "document/NumberFormats.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/rtf/RtfTestSupport.h"

namespace qm {
namespace {

using testing::FieldsOfKind;
using testing::Items;
using testing::MainTexts;
using testing::ReadRtf;
using testing::SlotAt;

// The blank after \ansi ends that word and is swallowed. Without it, content starting with a
// letter would run into the control word.
std::string AnsiBody(std::string_view content) { return "{\\rtf1\\ansi " + std::string(content) + "}"; }

// The main text of a document read from a body.
std::vector<std::string> TextsOf(std::string_view body, std::uint8_t loadTarget = 0) {
  const TReadRtfResult read = ReadRtf(AnsiBody(body), loadTarget);
  // Not an ASSERT, because gtest's fatal assertions need a function returning void. The texts are
  // returned even after a failed read.
  EXPECT_TRUE(read.ok);
  return MainTexts(*read.document);
}

// Joins the paragraphs with "|", so an unexpected paragraph end shows in the compared text. Empty
// paragraphs at the start leave no bar, because the separator is added only once there is text.
std::string TextOf(std::string_view body) {
  const std::vector<std::string> texts = TextsOf(body);
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : "|") + text;
  return joined;
}

// ---- Text and character sets --------------------------------------------------------

TEST(RtfReaderTest, TextEscapesAndSpecialSymbols) {
  // One blank after a control word only ends it; the second blank after \rquote is therefore text.
  // The expected string is split before the "d" because C++ would otherwise read that letter as
  // part of the hexadecimal escape \x9C.
  const std::pair<const char*, const char*> cases[] = {
      {"a\\{b\\}c\\\\d", "a{b}c\\d"},
      {"caf\\'e9", "caf\xC3\xA9"},
      {"x\\~y", "x\xC2\xA0y"},
      {"\\lquote q\\rquote  \\ldblquote d\\rdblquote  \\emdash\\endash\\bullet",
       "\xE2\x80\x98q\xE2\x80\x99 \xE2\x80\x9C"
       "d\xE2\x80\x9D \xE2\x80\x94\xE2\x80\x93\xE2\x80\xA2"},
      {"a\\tab b", "a\tb"},
      {"one\r\ntwo", "onetwo"},
      {"\\PAR", ""},  // a control word in capitals is the lower-case word
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(TextOf(body), expected) << body;
  // The closing \par ends the second paragraph and adds no empty third one to the texts.
  EXPECT_EQ(TextsOf("one\\\r\ntwo\\par").size(), 2u) << "a backslash before a line end is \\par";
}

TEST(RtfReaderTest, UnicodeCharactersWithTheirFallbacks) {
  // RTF writes code units above 32767 as negative numbers. Adding 65536 to -10179 and -8704 gives
  // D83D and DE00, the two halves of U+1F600, and each half drops its own "?".
  const std::pair<const char*, const char*> cases[] = {
      {"\\u8364?x", "\xE2\x82\xACx"},           // \uc1 by default: the "?" is dropped
      {"\\uc0\\u8364?x", "\xE2\x82\xAC?x"},     // \uc0: the fallback stays as text
      {"\\uc1\\u8364\\'80x", "\xE2\x82\xACx"},  // an escape counts as one fallback
      {"\\uc2\\u8364\\'80\\'80x", "\xE2\x82\xACx"},
      {"\\u-10179?\\u-8704?", "\xF0\x9F\x98\x80"},  // a surrogate pair as two words
      {"{\\u8364}x", "\xE2\x82\xACx"},              // the group's brace is no fallback
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(TextOf(body), expected) << body;
}

TEST(RtfReaderTest, CharacterSetsDecodeTheirCodePagesExactly) {
  // Byte 0xC0 in each font's character set.
  const std::pair<int, const char*> cases[] = {
      {0, "\xC3\x80"},   {238, "\xC5\x94"}, {204, "\xD0\x90"}, {161, "\xCE\x90"},
      {162, "\xC3\x80"}, {177, "\xD6\xB0"}, {178, "\xDB\x81"}, {186, "\xC4\x84"},
  };
  for (const auto& [charset, expected] : cases) {
    // The font table comes before \f1, so the character set is known when the escaped byte is
    // decoded. The same byte must give another letter under another set, such as U+0154 for 238
    // and U+0410 for 204.
    const std::string body =
        "{\\fonttbl{\\f1\\fcharset" + std::to_string(charset) + " F;}}\\f1 \\'c0";
    EXPECT_EQ(TextOf(body), expected) << charset;
  }
  // A font without a character set reads in the document's code page.
  EXPECT_EQ(TextOf("\\ansicpg1251{\\fonttbl{\\f0 F;}}\\f0 \\'e0"), "\xD0\xB0");
  // Bytes the code page leaves undefined are not guessed at.
  EXPECT_EQ(TextOf("{\\fonttbl{\\f1\\fcharset161 F;}}\\f1 \\'aa"), "\xEF\xBF\xBD");
  // Double-byte pages: a character split over escapes, and a second byte
  // that is an escaped backslash.
  EXPECT_EQ(TextOf("{\\fonttbl{\\f1\\fcharset128 F;}}\\f1 \\'82\\'a0\\'83\\\\"),
            "\xE3\x81\x82\xE3\x82\xBD");
  // Text of the Mac character set.
  EXPECT_EQ(TextOf("\\mac \\'8e"), "\xC3\xA9");
}

TEST(RtfReaderTest, SymbolFontCharactersLoseThePrivateUseOffset) {
  // 61623 is F0B7 in hexadecimal; taking away the private-use offset F000 leaves B7, the middle
  // dot.
  EXPECT_EQ(TextOf("{\\fonttbl{\\f3\\fcharset2 Symbol;}}\\f3 \\u61623 "), "\xC2\xB7");
}

// ---- Formatting and group state ------------------------------------------------------------

TEST(RtfReaderTest, GroupsRestoreTheCharacterFormatWithTags) {
  // The letters sit at offsets 0, 1 and 2, so the checks look before, inside and after the group.
  // Its closing brace must undo both words although neither \b0 nor \i0 is written.
  const TReadRtfResult read = ReadRtf(AnsiBody("a{\\b\\i b}c"));
  const TPar& paragraph = read.document->Par(0);
  EXPECT_EQ(testing::ParText8(paragraph), "abc");
  EXPECT_EQ(SlotAt(paragraph, 0, kCharBold, 0), 0);
  EXPECT_EQ(SlotAt(paragraph, 1, kCharBold, 0), 1);
  EXPECT_EQ(SlotAt(paragraph, 1, kCharItalic, 0), 1);
  EXPECT_EQ(SlotAt(paragraph, 2, kCharBold, 0), 0);
  EXPECT_EQ(SlotAt(paragraph, 2, kCharItalic, 0), 0);
}

TEST(RtfReaderTest, CharacterWordsAndTheirRanges) {
  struct TCase {
    const char* word;
    int slot;
    std::int32_t expected;
  };
  const TCase cases[] = {
      {"\\fs24", kCharSize, 24},
      {"\\fs1", kCharSize, 24},
      {"\\fs2001", kCharSize, 24},
      {"\\fs40", kCharSize, 40},
      {"\\b", kCharBold, 1},
      {"\\b0", kCharBold, 0},
      {"\\ul", kCharUnderline, 1},
      {"\\uldb", kCharUnderline, 3},
      {"\\ulwave", kCharUnderline, 11},
      {"\\super", kCharVerticalPosition, 1},
      {"\\sub", kCharVerticalPosition, 2},
      {"\\charscalex150", kCharScale, 150},
      {"\\charscalex700", kCharScale, 100},
      {"\\expnd4", kCharSpacing, 20},
      {"\\expndtw-15", kCharSpacing, -15},
      {"\\up7", kCharVerticalOffset, 3},
      {"\\dn7", kCharVerticalOffset, -3},
      {"\\lang1036", kCharLanguage, 1036},
      {"\\lang7", kCharLanguage, 1031},
      {"\\cf1", kCharColor, 0x0000FF},
      {"\\cf9", kCharColor, kAutoColor},
      {"\\highlight2", kCharHighlight, 0x00FF00},
  };
  for (const TCase& c : cases) {
    // The semicolon right after \colortbl is the empty entry 0, so red is index 1 and green index
    // 2. Index 9 lies beyond the table and gives the automatic colour. Colours keep red in the
    // lowest byte, hence 0x0000FF for red.
    const std::string body = std::string("{\\colortbl;\\red255;\\green255;}") + c.word + " x";
    const TReadRtfResult read = ReadRtf(AnsiBody(body));
    const TPar& paragraph = read.document->Par(0);
    // The default format's value for the slot is passed along, so each slot is compared against
    // its own starting value and not against a common zero.
    EXPECT_EQ(SlotAt(paragraph, 0, c.slot, DefaultCharFormat()[c.slot]), c.expected) << c.word;
  }
}

TEST(RtfReaderTest, ParagraphWordsSetTheFormatThatNextParagraphsCopy) {
  // No \pard stands between "one" and "two", so the second paragraph must carry every attribute of
  // the first. The \pard before "three" then clears them and leaves only the two tab stops.
  const TReadRtfResult read = ReadRtf(AnsiBody(
      "\\pard\\li720\\fi-360\\ri100\\qc\\sb120\\saauto1\\keepn\\sl-300\\slmult1 one\\par two\\par"
      "\\pard\\tqr\\tldot\\tx5000\\tb3000 three\\par"));
  const TDoc& document = *read.document;
  for (int p : {0, 1}) {
    const TParFormat& format = document.Par(p).format;
    EXPECT_EQ(GetAttr(format, kParLeftIndent), 720);
    EXPECT_EQ(GetAttr(format, kParFirstIndent), -360);
    EXPECT_EQ(GetAttr(format, kParRightIndent), 100);
    EXPECT_EQ(GetAttr(format, kParAlignment), 1);
    EXPECT_EQ(GetAttr(format, kParSpaceBefore), 120);
    // \saauto1 asks for automatic spacing, which the space-after attribute holds as -20.
    EXPECT_EQ(GetAttr(format, kParSpaceAfter), -20);
    EXPECT_EQ(GetAttr(format, kParKeepWithNext), 1);
    EXPECT_EQ(GetAttr(format, kParLineSpacing), -300);
    EXPECT_EQ(GetAttr(format, kParLineSpacingMultiple), 0) << "exact spacing is not a multiple";
  }
  const TParFormat& third = document.Par(2).format;
  EXPECT_EQ(GetAttr(third, kParLeftIndent), 0) << "\\pard returns to the defaults";
  // The paragraph stores only a number for its tab table; the stops themselves are looked up in
  // the shared manager.
  const TTabTable& tabs = SharedTabManager().Table(GetAttr(third, kParTabTable));
  ASSERT_EQ(tabs.size(), 2u);
  // Stops are ordered by position, not by the order of writing: the bar tab at 3000 comes before
  // the right tab at 5000. \tqr and \tldot apply to the \tx that follows them and do not carry
  // over to \tb.
  EXPECT_EQ(UnpackTabStop(tabs[0]).alignment, kTabBar);
  EXPECT_EQ(UnpackTabStop(tabs[0]).position, 3000);
  EXPECT_EQ(UnpackTabStop(tabs[1]).alignment, kTabRight);
  EXPECT_EQ(UnpackTabStop(tabs[1]).leader, kLeaderDots);
}

TEST(RtfReaderTest, ParagraphBordersAreInterned) {
  // \brdrb chooses the side and the words after it describe that side only, so the top border must
  // stay unset.
  const TReadRtfResult read =
      ReadRtf(AnsiBody("{\\colortbl;\\red255;}\\pard\\brdrb\\brdrs\\brdrw15\\brdrcf1\\brsp40 x\\par"));
  // The paragraph keeps an index into a shared list of border sets, so the set has to be fetched
  // before its sides can be read.
  const TBorderSet& set = BorderSetByIndex(GetAttr(read.document->Par(0).format, kParBorderSet));
  const TBorder& bottom = set.borders[kBorderBottom];
  EXPECT_EQ(bottom.style, 1);
  EXPECT_EQ(bottom.width, 15);
  EXPECT_EQ(bottom.color, 0x0000FF);
  EXPECT_EQ(bottom.spacing, 40);
  EXPECT_EQ(set.borders[kBorderTop].style, kNoBorder);
}

TEST(RtfReaderTest, DeletedTextIsSkippedUntilPlainFormatting) {
  // The group's closing brace ends the deletion as it ends other character formatting, so "kept"
  // survives.
  EXPECT_EQ(TextOf("keep{\\deleted gone}kept"), "keepkept");
  // Within the same group it takes \plain to end the deletion; the blank after it only delimits
  // the word.
  EXPECT_EQ(TextOf("a\\deleted gone\\plain b"), "ab");
  // A tracked change as word processors write it: the inserted text stays.
  EXPECT_EQ(TextOf("{\\revised\\revauth1\\revdttm641966983 3.}"
                   "{\\deleted\\revauthdel1\\revdttmdel641966983 1.\\tab }{\\b Title}"),
            "3.Title");
}

// ---- Paragraph ends, drop caps and sections -------------------------------------------------

TEST(RtfReaderTest, ParagraphsEndWithOneMarkAndCarryTheFormatInForce) {
  // The second paragraph has no \par of its own, yet must exist when the text ends.
  const TReadRtfResult read = ReadRtf(AnsiBody("\\b one\\par two"));
  const TDoc& document = *read.document;
  ASSERT_EQ(document.ParCount(), 2);
  EXPECT_EQ(document.Par(0).LastChar(), kSpecialParMark);
  EXPECT_EQ(SlotAt(document.Par(1), 0, kCharBold, 0), 1) << "the new paragraph starts bold";
}

TEST(RtfReaderTest, DropCapJoinsTheNextParagraph) {
  // The drop cap is written as a paragraph of its own. Its \par must not survive: the "W" moves to
  // the front of "ell, then." and a field around that letter keeps the settings, including the
  // line spacing of the paragraph that is gone.
  const TReadRtfResult read =
      ReadRtf(AnsiBody("\\pard\\dropcapli3\\dropcapt1\\sl-720 W\\par\\pard ell, then.\\par"));
  const TDoc& document = *read.document;
  EXPECT_EQ(MainTexts(document), (std::vector<std::string>{"Well, then."}));
  const auto dropCaps = FieldsOfKind(document, kFieldDropCap);
  ASSERT_EQ(dropCaps.size(), 1u);
  EXPECT_EQ(dropCaps[0]->dropCap->position, 1);
  EXPECT_EQ(dropCaps[0]->dropCap->lines, 3);
  EXPECT_EQ(dropCaps[0]->dropCap->lineSpacing, -720);
  // The field's marks enclose just the first letter: it starts in paragraph 0 at offset 0 and ends
  // at offset 1.
  EXPECT_EQ(testing::MarkPosition(document, *dropCaps[0], true), std::make_pair(0, 0));
  EXPECT_EQ(testing::MarkPosition(document, *dropCaps[0], false), std::make_pair(0, 1));
}

TEST(RtfReaderTest, SectionsTakeTheirSettingsAndBreaks) {
  // A section stores how the next one starts, so break words land one section earlier than
  // written: \sbknone, read in the second section, sets the first one's break type, and \sbkodd in
  // the third sets the second's.
  const TReadRtfResult read = ReadRtf(AnsiBody(
      "\\paperw11906\\paperh16838\\margl1000\\facingp\\aenddoc one\\sect"
      "\\sectd\\sbknone\\cols2\\colsx500\\pgnrestart\\pgnlcrm\\lndscpsxn two\\sect\\sbkodd three"));
  const TDoc& document = *read.document;
  ASSERT_EQ(document.Sections.size(), 3u);
  const TSection& first = *document.Sections[0];
  const TSection& second = *document.Sections[1];
  EXPECT_EQ(first.pageSetup.pageWidth, 11906);
  EXPECT_EQ(first.pageSetup.facingPages, 1);
  EXPECT_EQ(first.endnoteOptions.position, kNotesEndOfDocument);
  EXPECT_EQ(first.format.breakType, kBreakContinuous) << "\\sbknone tells how the second starts";
  EXPECT_EQ(second.pageSetup.pageWidth, 11906) << "\\sectd takes the first section's page";
  EXPECT_EQ(second.pageSetup.leftMargin, 1000);
  // \lndscpsxn sets only the flag; the page width taken from the first section stays 11906.
  EXPECT_EQ(second.pageSetup.landscape, 1);
  EXPECT_EQ(second.format.columnCount, 2);
  EXPECT_EQ(second.format.gap, 500);
  // \pgnrestart without a starting number restarts at 1.
  EXPECT_EQ(second.pageNumberStart, 1);
  EXPECT_EQ(second.pageNumberFormat, kNumberKindLowerRoman);
  EXPECT_EQ(second.format.breakType, kBreakOddPage);
  EXPECT_EQ(document.Par(0).LastChar(), kTextSectionBreak);
  // Inserted into a table cell, section ends become paragraph ends.
  const TReadRtfResult inserted = ReadRtf(AnsiBody("one\\sect two"), kLoadIntoTableCell);
  // A table cell cannot hold sections, so the document keeps a single one and the text before
  // \sect ends with an ordinary paragraph mark.
  EXPECT_EQ(inserted.document->Sections.size(), 1u);
  EXPECT_EQ(inserted.document->Par(0).LastChar(), kSpecialParMark);
}

TEST(RtfReaderTest, EndnotePositionWords) {
  EXPECT_EQ(ReadRtf(AnsiBody("\\aenddoc x")).document->Sections[0]->endnoteOptions.position,
            kNotesEndOfDocument);
  EXPECT_EQ(ReadRtf(AnsiBody("\\aendnotes x")).document->Sections[0]->endnoteOptions.position,
            kNotesEndOfSection);
}

// ---- Tables -------------------------------------------------------------------------------

const TTableRow* RowOfParagraph(const TDoc& document, std::int32_t p) {
  // A row's format hangs on a tag in its row-end paragraph. The items mix text and tags, so isTag
  // is checked before the code. Gives null for a paragraph without such a tag, which callers must
  // check.
  for (const TStreamItem& item : Items(document.Par(p))) {
    if (item.isTag && item.code == kTagRowEnd) return ObjectFromRef<TTableRow>(item.value);
  }
  return nullptr;
}

TEST(RtfReaderTest, RowsGetTheirCellsAndTheirFormat) {
  // This gives five paragraphs: "a", "b", the added empty cell, the row end and "after". The
  // checks below address them by these numbers.
  const TReadRtfResult read = ReadRtf(
      AnsiBody("\\trowd\\trleft-100\\trgaph108\\trrh-400\\trqc\\trhdr\\clvertalc\\clcbpat1\\cellx1000"
           "\\clvmgf\\cellx2000\\cellx3000"
           "\\pard\\intbl a\\cell b\\cell\\row\\pard after\\par"));
  const TDoc& document = *read.document;
  ASSERT_EQ(read.tableRows.size(), 1u);
  // Three cells defined, two written: the third is added empty.
  std::vector<std::string> texts = testing::StoryTexts(document);
  EXPECT_EQ(texts[0], "a");
  EXPECT_EQ(texts[1], "b");
  EXPECT_EQ(texts[2], "");
  EXPECT_EQ(document.Par(2).LastChar(), kTextCellEnd);
  EXPECT_EQ(document.Par(3).LastChar(), kTextRowEnd);
  // The row-end paragraph consists of nothing but its mark.
  EXPECT_EQ(document.Par(3).length, 1);
  // The row end belongs to the table level as the cells do; the \pard after \row takes "after" out
  // of the table.
  for (int p = 0; p <= 3; ++p) EXPECT_EQ(GetAttr(document.Par(p).format, kParTableLevel), 1) << p;
  EXPECT_EQ(GetAttr(document.Par(4).format, kParTableLevel), 0);

  const TTableRow* row = RowOfParagraph(document, 3);
  ASSERT_NE(row, nullptr);
  // The tag refers to the very row object that the read result holds, not to a copy of it.
  EXPECT_EQ(row, read.tableRows[0].get());
  const TRowFormat& format = row->format;
  EXPECT_EQ(format.cellCount, 3);
  EXPECT_EQ(format.leftEdge, -100);
  EXPECT_EQ(format.cellMargins[0], 108);
  // In RTF a negative row height is an exact one, so the sign has to be kept.
  EXPECT_EQ(format.height, -400);
  EXPECT_EQ(format.alignment, 1);
  EXPECT_EQ(format.headerRow, 1);
  EXPECT_EQ(format.cells[0].rightEdge, 1000);
  EXPECT_EQ(format.cells[0].verticalAlignment, 1);
  EXPECT_EQ(format.cells[0].shading, kNoShading) << "a colour index beyond the table";
  EXPECT_EQ(format.cells[1].mergeStart, 1);
  EXPECT_EQ(format.cells[2].rightEdge, 3000);
  // Cell margins that the file does not give stay undefined, apart from the row's own margins set
  // by \trgaph.
  EXPECT_EQ(format.cells[2].margins[0], kUndefined);
}

TEST(RtfReaderTest, MissingCellDefinitionsAreAddedEveryInchAndTheNextRowCopiesTheLast) {
  // Only one cell is defined but three are written. Each added cell ends 720 twips after the one
  // before it: 1500, then 2220 and 2940.
  const TReadRtfResult read = ReadRtf(AnsiBody(
      "\\trowd\\trleft500\\cellx1500\\intbl a\\cell b\\cell c\\cell\\row\\intbl d\\cell\\row"));
  ASSERT_EQ(read.tableRows.size(), 2u);
  const TRowFormat& first = read.tableRows[0]->format;
  ASSERT_EQ(first.cellCount, 3);
  EXPECT_EQ(first.cells[1].rightEdge, 2220);
  EXPECT_EQ(first.cells[2].rightEdge, 2940);
  const TRowFormat& second = read.tableRows[1]->format;
  // The second row writes a single cell, yet has three: the copied definition includes the two
  // cells added while reading the first row.
  EXPECT_EQ(second.cellCount, 3) << "a row without \\trowd repeats the previous definition";
  EXPECT_EQ(second.leftEdge, 500);
}

TEST(RtfReaderTest, TheSixtyFourthCellEndsAParagraphAndPageBreaksInTablesBreakLines) {
  std::string body = "\\trowd";
  // The cells need no \cellx, since missing definitions are added; only the limit on their number
  // is at stake.
  for (int i = 0; i < 64; ++i) body += "\\intbl c\\cell";
  body += "\\row";
  const TReadRtfResult read = ReadRtf(AnsiBody(body));
  const TDoc& document = *read.document;
  ASSERT_EQ(read.tableRows.size(), 1u);
  EXPECT_EQ(read.tableRows[0]->format.cellCount, kMaxCellsPerRow);
  // Paragraphs 0 to 62 are 63 real cells. The 64th \cell only ends paragraph 63, so no text is
  // lost, and the row end follows as paragraph 64.
  EXPECT_EQ(document.Par(62).LastChar(), kTextCellEnd);
  EXPECT_EQ(document.Par(63).LastChar(), kSpecialParMark);
  EXPECT_EQ(document.Par(64).LastChar(), kTextRowEnd);

  // Inside the cell \page turns into a line break, read back as a newline. After \pard the text is
  // outside the table and the page break is kept as a character within the paragraph.
  const TReadRtfResult broken = ReadRtf(AnsiBody("\\intbl a\\page b\\cell\\row\\pard c\\page d"));
  EXPECT_EQ(testing::ParText8(broken.document->Par(0)), "a\nb");
  // The texts leave the break character out, so "c" and "d" stand together here and the break is
  // checked by itself.
  const std::string last = testing::StoryTexts(*broken.document).back();
  EXPECT_EQ(broken.document->Par(broken.document->ParCount() - 1).HasBreakChar(false), true);
  EXPECT_EQ(last, "cd");
}

// A table nested in a cell, as writers that know nested tables write it:
// the inner cells end with "nestcell", the inner row's definition is an
// ignorable group, and "nonesttables" repeats the row end for readers
// without nested tables.
TEST(RtfReaderTest, ANestedTableIsReadIntoItsCellOneParagraphPerInnerCell) {
  // This reader takes the inner row from the first group, so the \par in \nonesttables must be
  // skipped. Otherwise an empty paragraph would follow "b" and "d" in the expected texts.
  const std::string innerRow =
      "{\\*\\nesttableprops\\trowd\\cellx500\\cellx1000\\nestrow}{\\nonesttables\\par}";
  const TReadRtfResult read = ReadRtf(
      AnsiBody("\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\itap2 a\\nestcell b\\nestcell" + innerRow +
           "\\pard\\intbl\\itap2 c\\nestcell d\\nestcell" + innerRow +
           "\\pard\\intbl\\itap1 \\cell e\\cell\\row\\pard after\\par"));
  const TDoc& document = *read.document;
  ASSERT_EQ(read.tableRows.size(), 1u);
  EXPECT_EQ(read.tableRows[0]->format.cellCount, 2);
  const std::vector<std::string> texts = testing::StoryTexts(document);
  // The empty text after "d" is the paragraph that closes the first outer cell, written by \cell
  // after \itap1; the one after "e" is the outer row's end.
  const std::vector<std::string> wanted = {"a", "b", "c", "d", "", "e", "", "after"};
  // The number is checked first because the next line copies the first eight texts; further ones
  // may follow.
  ASSERT_GE(texts.size(), wanted.size());
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 8), wanted);
  for (int p = 0; p < 4; ++p) {
    // Inner cells end with plain paragraph marks and stay at level 1, so the nested table becomes
    // paragraphs of the outer cell.
    EXPECT_EQ(document.Par(p).LastChar(), kSpecialParMark) << p;
    EXPECT_EQ(GetAttr(document.Par(p).format, kParTableLevel), 1) << p;
  }
  EXPECT_EQ(document.Par(4).LastChar(), kTextCellEnd);
  EXPECT_EQ(document.Par(5).LastChar(), kTextCellEnd);
  EXPECT_EQ(document.Par(6).LastChar(), kTextRowEnd);
}

// Deeper tables whose inner cells end with "cell" (as one writer's files
// have them): in a paragraph nested deeper than the outer row those words
// end inner cells, and the outer row keeps the one cell it defines instead
// of growing a cell per word beyond the page.
TEST(RtfReaderTest, ACellWordInANestedParagraphEndsAnInnerCell) {
  const std::string innerRow = "{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}{\\nonesttables\\par}";
  // At \itap3 the \nestcell ends "a", and the two \cell words after it each end one empty
  // paragraph. Only the \cell after "c", in a paragraph without \itap, ends the outer cell.
  const TReadRtfResult read =
      ReadRtf(AnsiBody("\\trowd\\cellx4000\\pard\\intbl\\itap3 a\\nestcell\\cell\\cell" + innerRow +
                   "\\pard\\intbl\\itap2 b\\nestcell" + innerRow +
                   "\\pard\\intbl c\\cell\\row\\pard after\\par"));
  const TDoc& document = *read.document;
  ASSERT_EQ(read.tableRows.size(), 1u);
  // Counting the two inner \cell words as outer cells would give three here, two of them without a
  // definition.
  EXPECT_EQ(read.tableRows[0]->format.cellCount, 1);
  const std::vector<std::string> texts = testing::StoryTexts(document);
  const std::vector<std::string> wanted = {"a", "", "", "b", "c", "", "after"};
  ASSERT_GE(texts.size(), wanted.size());
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7), wanted);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(document.Par(p).LastChar(), kSpecialParMark) << p;
  EXPECT_EQ(document.Par(4).LastChar(), kTextCellEnd);
  EXPECT_EQ(document.Par(5).LastChar(), kTextRowEnd);
}

TEST(RtfReaderTest, TablesAreFlattenedWhenTheTargetKeepsNone) {
  // With this target the cell's text stays but its table goes: no row is created, the paragraph is
  // at level 0 and \cell ends it like \par.
  const TReadRtfResult read =
      ReadRtf(AnsiBody("\\trowd\\cellx1000\\intbl a\\cell\\row"), kLoadWithoutTables);
  EXPECT_TRUE(read.tableRows.empty());
  EXPECT_EQ(GetAttr(read.document->Par(0).format, kParTableLevel), 0);
  EXPECT_EQ(read.document->Par(0).LastChar(), kSpecialParMark);
}

// ---- Document words --------------------------------------------------------------------------

TEST(RtfReaderTest, DocumentWordsReachTheDocumentAndTheOpeningContext) {
  // One read covers words of different destinations: settings of the document, the program's own
  // words inside \info, and the title, author and date groups. The file name's backslash is
  // escaped in the RTF, so two there give one in the name.
  const TReadRtfResult read = ReadRtf(
      AnsiBody("\\deftab360\\widowctrl\\hyphauto\\hyphhotz200\\viewscale150\\viewzk2\\deflangcoding1031"
           "{\\info\\dskparnr12\\dskcharnr5\\wrttarg500\\wrttargtype2\\wrttargrelto1\\tblseltype3"
           "\\clippybank{\\*\\autosavedorigfmt DOCX}{\\*\\autosavedorigname C:\\\\x.docx}"
           "{\\title T\\'e9}{\\author A}{\\creatim\\yr2021\\mo3\\dy4\\hr5\\min6}}x"));
  ASSERT_TRUE(read.ok);
  const TDoc& document = *read.document;
  EXPECT_EQ(document.DefaultTabWidth, 360);
  EXPECT_TRUE(read.settings.widowControl);
  // \widowctrl is a document word, but it must also reach the format of a paragraph that does not
  // mention it.
  EXPECT_EQ(GetAttr(document.Par(0).format, kParWidowControl), 1);
  EXPECT_TRUE(document.Hyphenation.AutoHyphenate);
  EXPECT_EQ(document.Hyphenation.HyphenationZone, 200);
  EXPECT_EQ(document.SavedView.zoom, 150);
  EXPECT_EQ(document.SavedView.zoomFit, 1);
  EXPECT_EQ(document.DefaultLanguage, 1031);
  // The caret position is returned with the read result, not stored in the document; it is passed
  // on as written although this text has only one paragraph.
  EXPECT_EQ(read.caretPar, 12);
  EXPECT_EQ(read.caretOffset, 5);
  EXPECT_EQ(read.settings.writingTarget, 500);
  EXPECT_EQ(read.settings.writingTargetKind, 2);
  EXPECT_EQ(read.settings.writingTargetRelativeTo, 1);
  EXPECT_EQ(read.settings.tableSelectionKind, 3);
  EXPECT_TRUE(document.Flag(kFlagIsClippyBank));
  EXPECT_EQ(read.formatToAdopt, kFormatDOCX);
  EXPECT_EQ(Utf16ToUtf8(document.FileName), "C:\\x.docx");
  EXPECT_EQ(Utf16ToUtf8(document.Props.Title), "T\xC3\xA9");
  EXPECT_EQ(Utf16ToUtf8(document.Props.Author), "A");
  // 4 March 2021 05:06 in days since 30 December 1899.
  EXPECT_NEAR(document.Props.Created, 44259 + (5 * 60 + 6) / 1440.0, 1e-6);
  // Nothing from the \info group may leak into the text, neither the title nor the saved file
  // name.
  EXPECT_EQ(MainTexts(document), (std::vector<std::string>{"x"}));
}

// ---- Hostile input --------------------------------------------------------------------------

TEST(RtfReaderTest, DeepGroupNestingIsAnErrorNotAStackOverflow) {
  // A million open groups exceed the reader's depth limit. A reader without a limit that calls
  // itself for each group would use up the stack instead.
  const std::string deep = "{\\rtf1 " + std::string(1'000'000, '{');
  const TReadRtfResult read = ReadRtf(deep);
  EXPECT_FALSE(read.ok);
  // Even a failed read returns a document, so callers may look at it without a null check.
  ASSERT_NE(read.document, nullptr);

  // A hundred groups lie within the limit, so ordinary deep nesting still reads. The extra brace
  // at the end closes the \rtf1 group.
  std::string nested = "{\\rtf1 ";
  for (int i = 0; i < 100; ++i) nested += "{\\b ";
  nested += "deep" + std::string(100, '}') + "}";
  const TReadRtfResult fine = ReadRtf(nested);
  EXPECT_TRUE(fine.ok);
  EXPECT_EQ(MainTexts(*fine.document), (std::vector<std::string>{"deep"}));
}

TEST(RtfReaderTest, BinaryDataBeyondTheFileOrTheCapIsAnError) {
  // \bin announces more bytes than the input has left, so the length must be checked before
  // anything is copied or skipped.
  EXPECT_FALSE(ReadRtf(AnsiBody("{\\pict\\pngblip\\bin100 abc}")).ok);
  // A length of two thousand million must be refused too, without first reserving memory for it.
  EXPECT_FALSE(ReadRtf(AnsiBody("{\\pict\\pngblip\\bin2000000000 abc}")).ok);
  // The blank after \bin4 ends the word, and the next four bytes are the data. Reading as RTF
  // resumes at the apostrophe, and the brace after it closes the picture, so "x" is text again.
  const TReadRtfResult read = ReadRtf(AnsiBody("{\\pict\\pngblip\\bin4 }{}\\'}x"));
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.document->Shapes.size(), 1u);
  const std::vector<std::uint8_t> data = read.document->Shapes[0]->graphic.Bytes().value();
  EXPECT_EQ(std::string(data.begin(), data.end()), "}{}\\") << "braces inside binary data are data";
  EXPECT_EQ(MainTexts(*read.document), (std::vector<std::string>{"x"}));
}

TEST(RtfReaderTest, TruncatedAndUnbalancedInputReadsWhatIsThere) {
  // AnsiBody's closing brace ends only the \b group here, so the input stops with the outer group
  // still open.
  EXPECT_EQ(TextOf("open {\\b bold"), "open bold");
  // The first closing brace ends the document; the surplus braces and the "b" after them are
  // ignored.
  const TReadRtfResult extra = ReadRtf("{\\rtf1 a}}}} b");
  EXPECT_TRUE(extra.ok);
  EXPECT_EQ(MainTexts(*extra.document), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(ReadRtf("").ok);
  EXPECT_TRUE(ReadRtf("{\\").ok);
  EXPECT_TRUE(ReadRtf("{\\'").ok);
  EXPECT_TRUE(ReadRtf("{\\u").ok);
}

}  // namespace
}  // namespace qm
