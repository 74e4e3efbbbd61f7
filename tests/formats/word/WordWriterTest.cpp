// The Word 97-2003 writer on small documents: what the file information
// block says of the text and pictures, the style sheet's size, the limits of
// one-byte lengths (tab changes, cell shading, font names), the property
// sets, the reserved bookmarks of the program's state, drop caps, list tabs,
// partial rows and selections, and documents read back by our reader as the
// same model.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/AsciiText.h"
#include "core/AttrAccess.h"
#include "core/Fonts.h"
#include "core/Styles.h"
#include "document/AutoLists.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/word/WordWriterImpl.h"
#include "formats/word/WordWriterTestSupport.h"
#include "formats/FormatServices.h"

namespace qm {
namespace {

constexpr std::string_view kPngHex =
    "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000b49444154789c63600002"
    "00000500017a5eab3f0000000049454e44ae426082";

std::string Rtf(std::string_view body, std::string_view fonts = "{\\f0 Times New Roman;}") {
  return "{\\rtf1\\ansi{\\fonttbl" + std::string(fonts) +
         "}{\\colortbl;\\red255\\green0\\blue0;\\red255\\green128\\blue0;}"
         "{\\stylesheet{Normal;}{\\s1\\sb240\\keepn\\b\\fs32\\sbasedon0\\snext0 heading 1;}"
         "{\\s2\\sbasedon0\\snext2 Quote Text;}}"
         "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
         "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}}"
         "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}" +
         std::string(body) + "}";
}

testing::TOpened ReadRtf(std::string_view body,
                         std::string_view fonts = "{\\f0 Times New Roman;}") {
  testing::TOpened opened = testing::OpenRtf(Rtf(body, fonts));
  EXPECT_TRUE(opened.ok);
  return opened;
}

std::string PictureRtf() {
  return "{\\pict\\pngblip\\picw1\\pich1\\picwgoal300\\pichgoal300 " + std::string(kPngHex) + "}";
}

// The first difference between the document and its Word file read back by
// our reader; empty when they agree.
std::string DifferenceReadBack(TDoc& document) {
  testing::TOpened back = testing::OpenDocBytes(testing::DocInMemory(document));
  if (!back.ok) return "the file does not read back";
  return testing::FirstDifference(testing::DocCarriedDump(document),
                                  testing::DocCarriedDump(*back.document));
}

class WordWriterTest : public ::testing::Test {
 protected:
  testing::TDefaultFontScope defaults_;
};

// Whether the text is stored in 8 bits, and the flags word, by content.
TEST_F(WordWriterTest, FibFlagsAndCharacterWidthFollowTheContent) {
  struct TCase {
    std::string name;
    std::string body;
    std::uint32_t flags;
    bool eightBit;
    bool data;
  };
  const std::vector<TCase> cases = {
      {"plain ASCII", "\\pard Plain text\\par", 0x1200, true, false},
      {"Latin-1 and the dash", "\\pard caf\\'e9 \\endash  \\'8c\\par", 0x1200, true, false},
      {"a euro sign", "\\pard costs 5 \\u8364?\\par", 0x1200, false, false},
      {"U+03A9 in a bookmark name",
       "\\pard {\\*\\bkmkstart A\\u937?}text{\\*\\bkmkend A\\u937?}\\par", 0x1200, false, false},
      {"an inline picture", "\\pard " + PictureRtf() + "\\par", 0x1208, true, true},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    testing::TOpened opened = ReadRtf(test.body);
    const std::string file = testing::DocInMemory(*opened.document);
    ASSERT_FALSE(file.empty());
    const auto streams = testing::DocStreams(file);
    ASSERT_TRUE(streams.count("WordDocument") && streams.count("1Table"));
    EXPECT_EQ(testing::Le16(streams.at("WordDocument"), 10), test.flags);
    // Text tools refuse a main stream below 4096 bytes; cbMac covers it all.
    EXPECT_GE(streams.at("WordDocument").size(), 4096u);
    EXPECT_EQ(testing::Le32(streams.at("WordDocument"), 64), streams.at("WordDocument").size());
    EXPECT_EQ(streams.count("Data") == 1, test.data);
    const std::string_view clx = testing::FibBlock(streams, 33);
    ASSERT_EQ(clx.size(), 21u);
    EXPECT_EQ((testing::Le32(clx, 15) & 0x40000000u) != 0, test.eightBit);
    testing::TOpened back = testing::OpenDocBytes(file);
    ASSERT_TRUE(back.ok) << int(back.options.failure) << " " << back.options.readResult.detail
                         << " at " << back.options.readResult.offset;
    EXPECT_EQ(testing::FirstDifference(testing::DocCarriedDump(*opened.document),
                                       testing::DocCarriedDump(*back.document)),
              "");
  }
}

TEST_F(WordWriterTest, StyleSheetHoldsSixteenSlotsForNormalHeadingAndAUserStyle) {
  testing::TOpened opened = ReadRtf("\\pard\\s1 Title\\par\\pard\\s2 Quoted\\par");
  ASSERT_EQ(opened.document->Styles.Count(), 3);
  const std::string file = testing::DocInMemory(*opened.document);
  const auto streams = testing::DocStreams(file);
  const std::string_view sheet = testing::FibBlock(streams, 1);
  ASSERT_GE(sheet.size(), 22u);
  EXPECT_EQ(testing::Le16(sheet, 2), 16u);
  // Slots 13 and 14 stay empty; 0, 1, 10, 11, 12 and 15 hold styles.
  std::vector<bool> used;
  for (std::size_t at = 2 + testing::Le16(sheet, 0); at + 2 <= sheet.size();) {
    const std::uint32_t size = testing::Le16(sheet, at);
    used.push_back(size != 0);
    at += 2 + size;
  }
  const std::vector<bool> expected = {true,  true,  false, false, false, false, false, false,
                                      false, false, true,  true,  true,  false, false, true};
  EXPECT_EQ(used, expected);
}

// Saving changes nothing in the document: the styles that exist for the
// write and the program's bookmarks are gone again.
TEST_F(WordWriterTest, SavingLeavesTheDocumentAsItWas) {
  testing::TOpened opened = ReadRtf(
      "\\pard\\s1 Title\\par\\pard\\ls1\\ilvl0 item{\\super\\chftn{\\footnote\\pard\\super\\chftn "
      " note}}\\par");
  const std::string before = testing::RoundTripDump(*opened.document);
  const int styles = opened.document->Styles.Count();
  ASSERT_FALSE(testing::DocInMemory(*opened.document).empty());
  EXPECT_EQ(opened.document->Styles.Count(), styles);
  EXPECT_EQ(testing::FirstDifference(before, testing::RoundTripDump(*opened.document)), "");
}

// A paragraph with fields, a bookmark, a note, lists, tabs, borders and
// colours, a table and two sections, read back by our reader.
TEST_F(WordWriterTest, RichDocumentReadsBackAsTheSameModel) {
  testing::TOpened opened = ReadRtf(
      "{\\header\\pard Header text\\par}"
      "\\pard\\s1 Title {\\*\\bkmkstart mark}bookmarked{\\*\\bkmkend mark}\\par"
      "\\pard\\ls1\\ilvl0\\fi-360\\li720 item\\par"
      "\\pard\\qc\\sb100\\sa100\\li100\\ri200\\tqc\\tldot\\tx2880\\brdrt\\brdrs\\brdrw10 {\\b bold}"
      "{\\i italic}{\\ul under}{\\cf1 red}{\\cf2 orange}{\\highlight1 lit}\\tab text "
      "{\\field{\\*\\fldinst PAGE }{\\fldrslt 1}} and a note"
      "{\\super\\chftn{\\footnote\\pard\\super\\chftn  A note.}}\\par"
      "\\pard\\brdrl\\brdroutset\\brdrw15\\brdrb\\brdrinset\\brdrw7 framed\\par"
      "\\trowd\\trgaph108\\trleft0\\clcbpat1\\cellx2000\\cellx4000"
      "\\pard\\intbl one\\cell two\\cell\\row"
      "\\pard\\sect\\sectd\\sbknone\\cols2\\pard last\\par");
  const std::string file = testing::DocInMemory(*opened.document);
  ASSERT_FALSE(file.empty());
  testing::TOpened back = testing::OpenDocBytes(file);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(testing::FirstDifference(testing::DocCarriedDump(*opened.document),
                                     testing::DocCarriedDump(*back.document)),
            "");
}

// One-byte lengths that used to wrap: 63 shaded cells (22 cells an
// operand), and a font name of 200 characters (64 kept).
TEST_F(WordWriterTest, ShadedCellsAndLongFontNamesKeepWithinTheFormatsLengths) {
  std::string row = "\\trowd\\trgaph108";
  for (int cell = 1; cell <= 63; ++cell)
    row += "\\clcbpat" + std::to_string(1 + cell % 2) + "\\cellx" + std::to_string(cell * 150);
  row += "\\pard\\intbl ";
  for (int cell = 1; cell <= 63; ++cell) row += "c" + std::to_string(cell) + "\\cell ";
  row += "\\row\\pard ";
  const std::string longName(200, 'F');
  testing::TOpened opened =
      ReadRtf(row + "{\\f1 long font}\\par", "{\\f0 Times New Roman;}{\\f1 " + longName + ";}");
  const std::string file = testing::DocInMemory(*opened.document);
  ASSERT_FALSE(file.empty());
  const auto streams = testing::DocStreams(file);
  // The row's property list is too long for a page: it lives in "Data".
  EXPECT_EQ(streams.count("Data"), 1u);
  const std::u16string cut(longName.begin(), longName.begin() + 64);
  const std::vector<std::u16string> names = testing::DocFontNames(streams);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], u"Times New Roman");
  EXPECT_EQ(names[1], u"Symbol");
  EXPECT_NE(std::find(names.begin(), names.end(), cut), names.end());

  testing::TOpened back = testing::OpenDocBytes(file);
  ASSERT_TRUE(back.ok);
  const std::string dump = testing::DocCarriedDump(*back.document);
  EXPECT_EQ(
      testing::FirstDifference(testing::DocCarriedDump(*opened.document), dump).find("shading"),
      std::string::npos);
}

TEST_F(WordWriterTest, TabChangeOperandsKeepWithinTheFormatsLimits) {
  struct TCase {
    std::size_t deleted, added, operands;
  };
  const TCase cases[] = {{0, 100, 2}, {100, 0, 2}, {50, 50, 1}, {60, 60, 2},
                         {64, 0, 1},  {0, 64, 1},  {0, 0, 0}};
  for (const TCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.deleted) + " deleted, " + std::to_string(test.added) +
                 " added");
    std::vector<std::int32_t> deleted;
    std::vector<std::pair<std::int32_t, int>> added;
    for (std::size_t i = 0; i < test.deleted; ++i)
      deleted.push_back(static_cast<std::int32_t>(i * 10));
    for (std::size_t i = 0; i < test.added; ++i)
      added.emplace_back(static_cast<std::int32_t>(5 + i * 10), 1);
    const auto operands = docwrite::TabChangeOperands(deleted, added);
    EXPECT_EQ(operands.size(), test.operands);
    std::size_t dels = 0, adds = 0;
    for (const std::string& operand : operands) {
      ASSERT_LE(operand.size(), 255u);
      const std::size_t d = static_cast<std::uint8_t>(operand[0]);
      const std::size_t a = static_cast<std::uint8_t>(operand[1 + 2 * d]);
      EXPECT_LE(d, 64u);
      EXPECT_LE(a, 64u);
      EXPECT_EQ(operand.size(), 2 + 2 * d + 3 * a);
      dels += d;
      adds += a;
    }
    EXPECT_EQ(dels, test.deleted);
    EXPECT_EQ(adds, test.added);
  }
}

TEST_F(WordWriterTest, PropertySetsCarryTheDocumentInformationInUtf8) {
  testing::TOpened opened = ReadRtf(
      "{\\info{\\title Caf\\'e9 report}{\\author Ann Smith}{\\company Acme}}\\pard text\\par");
  const std::string file = testing::DocInMemory(*opened.document);
  const auto storage = platform::OpenCompoundMemory(
      std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
  ASSERT_TRUE(storage);
  const auto summary = storage->ReadPropertySet(platform::TPropertySetKind::kSummary);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->codePage, 65001);
  EXPECT_EQ(summary->texts.at(2), "Caf\xc3\xa9 report");
  EXPECT_EQ(summary->texts.at(4), "Ann Smith");
  const auto document = storage->ReadPropertySet(platform::TPropertySetKind::kDocumentSummary);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->texts.at(15), "Acme");
}

// The program's own state travels in reserved bookmarks: the picture
// bullets, the caret, the writing target and a collapsed heading come back
// from the file, and the bookmarks are gone again.
TEST_F(WordWriterTest, ReservedBookmarksCarryTheProgramsStateBack) {
  // Saves and opens keep the caret, as the option "Save cursor position" asks.
  testing::TFormatServicesScope scope(testing::ServicesWithLoadSaveFlags(kLoadSaveCursorPosition));
  testing::TOpened opened = testing::OpenRtf(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
      "{\\stylesheet{Normal;}{\\s1\\outlinelevel0\\b\\sbasedon0\\snext0 heading 1;}}"
      "{\\*\\listtable{\\*\\listpicture{\\shppict" +
      PictureRtf() +
      "}}"
      "{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\levelstartat1\\levelpicture0"
      "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
      "\\pard\\s1\\outlinelevel0\\collapsedh Title\\par\\pard\\ls1 item\\par\\pard last "
      "words\\par}");
  ASSERT_TRUE(opened.ok);
  TDoc& document = *opened.document;
  ASSERT_TRUE(document.ListDefs.size() == 1 && document.ListDefs[0]->Level(0).pictureBullet);
  document.Caret = MakePos(2, 3);
  document.WritingTargetKind = 1;
  document.WritingTarget = 500;
  document.WritingTargetRelativeTo = 20;
  const std::string file = testing::DocInMemory(document, 0);
  const auto streams = testing::DocStreams(file);
  EXPECT_EQ(testing::DocBookmarkNames(streams),
            (std::vector<std::string>{"_collapsedh_1", "_PictureBullets", "_CursorPos_2_3",
                                      "_WritingTarget_1_500_20"}));

  testing::TOpened back = testing::OpenDocBytes(file);
  ASSERT_TRUE(back.ok);
  const TDoc& read = *back.document;
  EXPECT_EQ(read.Caret.paragraph, 2);
  EXPECT_EQ(read.Caret.offset, 3);
  EXPECT_EQ(read.WritingTarget, 500);
  EXPECT_EQ(read.WritingTargetRelativeTo, 20);
  EXPECT_EQ(GetAttr(read.Par(0).format, kParCollapsed), 1);
  ASSERT_EQ(read.ListDefs.size(), 1u);
  EXPECT_NE(read.ListDefs[0]->Level(0).pictureBullet, nullptr);
  EXPECT_EQ(
      testing::FirstDifference(testing::DocCarriedDump(document), testing::DocCarriedDump(read)),
      "");
}

// When the caret and the writing target are recorded: not in a plain copy,
// not a caret at the very start, not a name the document already uses.
TEST_F(WordWriterTest, CaretAndWritingTargetAreRecordedOnlyWhereTheyBelong) {
  // Saves and opens keep the caret, as the option "Save cursor position" asks.
  testing::TFormatServicesScope scope(testing::ServicesWithLoadSaveFlags(kLoadSaveCursorPosition));
  struct TCase {
    std::string name;
    std::uint8_t flags;
    std::uint8_t purpose;
    TDocPos caret;
    std::string_view body;
    std::vector<std::string> bookmarks;
  };
  const std::vector<TCase> cases = {
      {"a save", 0, kSaveDocument, MakePos(0, 2), "", {"_CursorPos_0_2", "_WritingTarget_0_9_0"}},
      {"a copy", kSaveCopy, kSaveDocument, MakePos(0, 2), "", {}},
      {"a Safe Copy",
       kSaveCopy,
       kSaveSafeCopy,
       MakePos(0, 2),
       "",
       {"_CursorPos_0_2", "_WritingTarget_0_9_0"}},
      {"a caret at the start", 0, kSaveDocument, MakePos(0, 0), "", {"_WritingTarget_0_9_0"}},
      {"a name in use",
       0,
       kSaveDocument,
       MakePos(0, 2),
       "{\\*\\bkmkstart _CursorPos_0_2}{\\*\\bkmkend _CursorPos_0_2}",
       {"_CursorPos_0_2", "_WritingTarget_0_9_0"}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    testing::TOpened opened = ReadRtf("\\pard " + std::string(test.body) + "text\\par");
    TDoc& document = *opened.document;
    document.Caret = test.caret;
    document.WritingTarget = 9;
    InstallWordWriter();
    TDocSavingOptions options;
    options.target = kTargetMemory;
    options.format = kFormatWord;
    options.flags = test.flags;
    options.purpose = test.purpose;
    options.range = WholeDocumentRange(document);
    ASSERT_EQ(WriteDocument(document, options), kWriteDone);
    EXPECT_EQ(testing::DocBookmarkNames(testing::DocStreams(options.memory)), test.bookmarks);
  }
}

// A drop cap's letters are a paragraph of their own in the file, which our
// reader joins to the text again.
TEST_F(WordWriterTest, DropCapLettersMakeAParagraphOfTheirOwn) {
  testing::TOpened opened = ReadRtf(
      "\\pard\\sl-720\\slmult0\\keepn\\pvpara\\dropcapli3\\dropcapt1 D\\par"
      "\\pard\\qj rop cap text\\par");
  ASSERT_EQ(opened.document->ParCount(), 1);
  const std::string file = testing::DocInMemory(*opened.document);
  const auto streams = testing::DocStreams(file);
  const std::string& word = streams.at("WordDocument");
  EXPECT_EQ(word.substr(0x600, 15), "D\rrop cap text\r");
  // sprmPDcs: dropped into the text, three lines.
  EXPECT_NE(word.find(std::string("\x2C\x44\x19\x00", 4)), std::string::npos);
  testing::TOpened back = testing::OpenDocBytes(file);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(testing::FirstDifference(testing::DocCarriedDump(*opened.document),
                                     testing::DocCarriedDump(*back.document)),
            "");
}

// A hanging list paragraph gets a list tab at its indent (other programs
// place the text after the number there); our reader leaves it out again.
TEST_F(WordWriterTest, HangingListParagraphGetsAListTabAtItsIndent) {
  testing::TOpened opened = ReadRtf("\\pard\\ls1\\ilvl0\\fi-360\\li720 item\\par");
  const std::string file = testing::DocInMemory(*opened.document);
  const std::string word = testing::DocStreams(file).at("WordDocument");
  // sprmPChgTabsPapx: no deletions, one list tab at 720.
  EXPECT_NE(word.find(std::string("\x0D\xC6\x05\x00\x01\xD0\x02\x06", 8)), std::string::npos);
  testing::TOpened back = testing::OpenDocBytes(file);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(testing::FirstDifference(testing::DocCarriedDump(*opened.document),
                                     testing::DocCarriedDump(*back.document)),
            "");
}

// Saving part of a table: the cells wholly outside the range are left out
// and the rest move left; a range that ends in a row closes it. A selection
// that ends with its paragraph keeps one more mark.
TEST_F(WordWriterTest, PartialRowsAndSelectionsKeepOnlyWhatTheyCover) {
  const std::string_view table =
      "\\trowd\\trgaph108\\trleft0\\cellx2000\\cellx4000\\cellx6000"
      "\\pard\\intbl a\\cell b\\cell c\\cell\\row\\pard after\\par";
  struct TCase {
    std::string name;
    std::int32_t first, last;  // paragraphs; 4 is "after", 3 the row end
    std::int32_t lastOffset;   // -1: the paragraph's end
    std::uint8_t flags;
    std::vector<std::int32_t> edges;  // of the row read back
    std::uint32_t ccpText;
  };
  const std::vector<TCase> cases = {
      {"the middle cell", 1, 1, -1, kSaveCopy, {2000}, 4},
      {"the first two cells", 0, 1, -1, kSaveCopy, {2000, 4000}, 6},
      {"the last two cells and the row end", 1, 3, -1, kSaveCopy, {2000, 4000}, 5},
      {"the whole row", 0, 3, -1, kSaveCopy, {2000, 4000, 6000}, 7},
      {"a selection to its paragraph's end", 4, 4, -1, kSaveCopy | kSaveSelection, {}, 7},
      {"a selection inside its paragraph", 4, 4, 3, kSaveCopy | kSaveSelection, {}, 4},
      {"a copy to its paragraph's end", 4, 4, -1, kSaveCopy, {}, 6},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    testing::TOpened opened = ReadRtf(table);
    TDoc& document = *opened.document;
    ASSERT_EQ(document.ParCount(), 5);
    TDocRange range;
    MakeRange(range, test.first, 0, test.last,
              test.lastOffset < 0 ? document.Par(test.last).length : test.lastOffset);
    const std::string file = testing::DocInMemory(document, test.flags, &range);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(testing::Le32(testing::DocStreams(file).at("WordDocument"), 76), test.ccpText);
    testing::TOpened back = testing::OpenDocBytes(file);
    ASSERT_TRUE(back.ok);
    std::vector<std::int32_t> edges;
    for (std::int32_t p = 0; p < back.document->ParCount() && edges.empty(); ++p) {
      if (!IsRowEnd(*back.document, p)) continue;
      for (const TCellFormat& cell : RowOf(*back.document, p).format.Cells())
        edges.push_back(cell.rightEdge);
    }
    EXPECT_EQ(edges, test.edges);
  }
}

// A paragraph taken out of its style's list stays out when read back: the
// override 0 it is written with is no "no override".
TEST_F(WordWriterTest, ParagraphOutOfItsStylesListStaysOut) {
  testing::TOpened opened = testing::OpenRtf(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
      "{\\stylesheet{Normal;}{\\s1\\ls1\\ilvl0\\fi-360\\li720\\sbasedon0\\snext1 Listed;}}"
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
      "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
      "\\pard\\s1\\ls1 one\\par\\pard\\s1\\ls1 two\\par}");
  ASSERT_TRUE(opened.ok);
  TDoc& document = *opened.document;
  ASSERT_NE(GetAttr(document.Par(1).format, kParList), 0);
  SetAttr(document.Par(1).format, kParList, 0);
  testing::TOpened back = testing::OpenDocBytes(testing::DocInMemory(document));
  ASSERT_TRUE(back.ok);
  EXPECT_NE(GetAttr(back.document->Par(0).format, kParList), 0);
  EXPECT_EQ(GetAttr(back.document->Par(1).format, kParList), 0);
}

// A heading based on a style in the same list keeps the list and its own
// level: a style's list does not pass from its base.
TEST_F(WordWriterTest, StyleInItsBasesListKeepsTheList) {
  testing::TOpened opened = testing::OpenRtf(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
      "{\\stylesheet{\\ls1\\ilvl0 Normal;}{\\s1\\ls1\\ilvl2\\sbasedon0\\snext0 heading 1;}}"
      "{\\*\\listtable{\\list\\listtemplateid1"
      "{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li360}"
      "{\\listlevel\\levelnfc0{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
      "{\\listlevel\\levelnfc0{\\leveltext\\'02\\'02.;}{\\levelnumbers\\'01;}\\fi-360\\li1080}"
      "\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
      "\\pard\\s1 Title\\par\\pard body\\par}");
  ASSERT_TRUE(opened.ok);
  ASSERT_NE(GetAttr(opened.document->Styles[1].parFormat, kParList), 0);
  testing::TOpened back = testing::OpenDocBytes(testing::DocInMemory(*opened.document));
  ASSERT_TRUE(back.ok);
  const TStyleList& styles = back.document->Styles;
  const TStyle* heading = nullptr;
  for (int i = 0; i < styles.Count(); ++i) {
    if (styles[i].name == u"Heading 1") heading = &styles[i];
  }
  ASSERT_NE(heading, nullptr);
  EXPECT_NE(GetAttr(heading->parFormat, kParList), 0);
  EXPECT_EQ(GetAttr(heading->parFormat, kParListLevel), 2);
}

// Marks at the edges of paragraphs and stories come back where they were: an
// empty check box result (left empty, its end in its own paragraph even with
// nothing before it), a bookmark after the main text's last mark, an empty
// bookmark where another ends, and a floating picture anchored in a header.
TEST_F(WordWriterTest, MarksAtParagraphAndStoryEdgesReadBackInPlace) {
  const std::string box = "{\\field{\\*\\fldinst FORMCHECKBOX }{\\fldrslt }}";
  const std::string floating =
      "{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright400\\shpbottom500\\shpwr3"
      "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " +
      PictureRtf() + "}}}}";
  for (const std::string& body : {
           "\\pard first\\par\\pard " + box + "\\par\\pard last\\par",
           "\\pard first\\par\\pard " + box + " ticked\\par",
           "\\pard " + box + "\\par",
           std::string("\\pard main\\par{\\*\\bkmkstart end}{\\*\\bkmkend end}"),
           std::string("\\pard {\\*\\bkmkstart a}text{\\*\\bkmkend a}{\\*\\bkmkstart b}"
                       "{\\*\\bkmkend b}\\par"),
           "{\\header\\pard head\\par\\pard " + floating + "\\par}\\pard main\\par",
       }) {
    SCOPED_TRACE(body);
    EXPECT_EQ(DifferenceReadBack(*ReadRtf(body).document), "");
  }
}

// A style that sets only its first-line indent keeps the first line where its
// base puts it and moves the left indent; the file's indents are independent,
// so the style comes back with both as shown.
TEST_F(WordWriterTest, StyleSettingOneIndentReadsBackAsShown) {
  testing::TOpened opened = testing::OpenRtf(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
      "{\\stylesheet{Normal;}{\\s1\\fi-600\\sbasedon0\\snext1 Hanging;}"
      "{\\s2\\li400\\sbasedon1\\snext2 Moved;}}"
      "\\pard\\s1 one\\par\\pard\\s2 two\\par}");
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(DifferenceReadBack(*opened.document), "");
}

// A horizontal rule drawn as a picture keeps the picture's height, which its
// scale shows at the rule's height.
TEST_F(WordWriterTest, HorizontalRulePictureKeepsItsOwnHeight) {
  testing::TOpened opened = ReadRtf("\\pard " + PictureRtf() + "\\par");
  ASSERT_EQ(opened.document->Shapes.size(), 1u);
  TShapeProps& props = opened.document->Shapes[0]->props;
  props.Set(kPropHeightHR, 30);
  props.scaleY = 10;
  testing::TOpened back = testing::OpenDocBytes(testing::DocInMemory(*opened.document));
  ASSERT_TRUE(back.ok);
  ASSERT_EQ(back.document->Shapes.size(), 1u);
  const TShapeProps& read = back.document->Shapes[0]->props;
  EXPECT_EQ(read.naturalHeight, props.naturalHeight);
  EXPECT_EQ(read.scaleY, 10);
  EXPECT_EQ(read.Get(kPropHeightHR, 0), 30);
}

// The font a SYMBOL field names is in the font table.
TEST_F(WordWriterTest, FontsOfSymbolFieldsAreInTheFontTable) {
  testing::TOpened opened = ReadRtf(
      "\\pard {\\field{\\*\\fldinst SYMBOL 74 \\\\f \"Wingdings\" \\\\s 12}{\\fldrslt J}}\\par");
  const auto names =
      testing::DocFontNames(testing::DocStreams(testing::DocInMemory(*opened.document)));
  // Font names match in any case; the process keeps the first spelling it read.
  EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                          [](const auto& name) { return AsciiLowered(name) == u"wingdings"; }));
}

}  // namespace
}  // namespace qm
