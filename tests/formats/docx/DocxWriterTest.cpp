// The DOCX writer on small documents: the parts of a package, the schema
// order of every element kind it writes, shared media parts, tables with
// shifted rows and merged cells, style identifiers, text that XML cannot
// carry, picture bullets, what readers resolve on their own (style toggles,
// table indents), and the program's own entries read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Styles.h"
#include "core/containers/XmlTree.h"
#include "document/AutoLists.h"
#include "document/Shapes.h"
#include "formats/docx/DocxWriterTestSupport.h"
#include "formats/RoundTripTestSupport.h"
#include "formats/rtf/RtfTestSupport.h"

namespace qm {
namespace {

constexpr std::string_view kFonts = "{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}";
constexpr std::string_view kPngHex =
    "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000b49444154789c63600002"
    "00000500017a5eab3f0000000049454e44ae426082";
// The same picture with a text chunk: other bytes, the same pixels.
constexpr std::string_view kOtherPngHex =
    "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000274455874610090c584"
    "6a0000000b49444154789c6360000200000500017a5eab3f0000000049454e44ae426082";

std::string Rtf(std::string_view body) {
  return "{\\rtf1\\ansi" + std::string(kFonts) +
         "{\\colortbl;\\red255\\green0\\blue0;}"
         "{\\stylesheet{Normal;}{\\s1\\sb240\\keepn\\b\\fs32\\sbasedon0\\snext0 heading 1;}"
         "{\\s2\\sbasedon0 Heading-One;}{\\s3\\sbasedon0 Heading One;}}"
         "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
         "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}}"
         "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}" +
         std::string(body) + "}";
}

// Headers, a bookmark, a list, formats, tabs, a field, a footnote, a table
// with a shifted and vertically merged second row, and two sections.
constexpr std::string_view kRichBody =
    "{\\header\\pard Header text\\par}"
    "\\pard\\s1 Title {\\*\\bkmkstart mark}bookmarked{\\*\\bkmkend mark}\\par"
    "\\pard\\ls1\\ilvl0\\fi-360\\li720 item\\par"
    "\\pard\\qc\\sb100\\sa100\\li100\\ri200\\tqc\\tldot\\tx2880\\brdrt\\brdrs\\brdrw10 {\\b bold}"
    "{\\i italic}{\\ul under}{\\cf1 red}{\\highlight1 lit}\\tab text "
    "{\\field{\\*\\fldinst PAGE }{\\fldrslt 1}} and a note"
    "{\\super\\chftn{\\footnote\\pard\\super\\chftn\\nosupersub  A note.}}\\par"
    "\\trowd\\trhdr\\trgaph108\\trleft0\\trrh-"
    "400\\trbrdrt\\brdrs\\brdrw10\\trbrdrv\\brdrs\\brdrw10\\clvmgf\\cellx2000\\cellx4000"
    "\\pard\\intbl one\\cell two\\cell\\row"
    "\\trowd\\trgaph108\\trleft720\\clvmrg\\cellx2000\\cellx4000"
    "\\pard\\intbl\\cell four\\cell\\row"
    "\\pard\\sect\\sectd\\sbknone\\cols2\\pard last\\par";

// The children each element kind may hold, in the order the schema wants
// them; a child not listed is an error too.
struct TChildOrder {
  std::string_view element;
  std::vector<std::string_view> children;
};
const std::vector<TChildOrder>& SchemaOrders() {
  static const std::vector<TChildOrder> orders = {
      {"w:pPr",
       {"w:pStyle",
        "w:keepNext",
        "w:keepLines",
        "w:pageBreakBefore",
        "w:framePr",
        "w:widowControl",
        "w:numPr",
        "w:suppressLineNumbers",
        "w:pBdr",
        "w:shd",
        "w:tabs",
        "w:suppressAutoHyphens",
        "w:spacing",
        "w:ind",
        "w:contextualSpacing",
        "w:jc",
        "w:outlineLvl",
        "w15:collapsed",
        "w:rPr",
        "w:sectPr"}},
      {"w:rPr", {"w:rStyle",  "w:rFonts",    "w:b",       "w:i",      "w:caps",      "w:smallCaps",
                 "w:strike",  "w:dstrike",   "w:outline", "w:shadow", "w:emboss",    "w:imprint",
                 "w:noProof", "w:color",     "w:spacing", "w:w",      "w:kern",      "w:position",
                 "w:sz",      "w:highlight", "w:u",       "w:shd",    "w:vertAlign", "w:lang"}},
      {"w:sectPr",
       {"w:headerReference|w:footerReference", "w:footnotePr", "w:endnotePr", "w:type", "w:pgSz",
        "w:pgMar", "w:lnNumType", "w:pgNumType", "w:cols", "w:noEndnote", "w:titlePg"}},
      {"w:settings",
       {"w:zoom", "w:mirrorMargins", "w:defaultTabStop", "w:autoHyphenation", "w:hyphenationZone",
        "w:doNotHyphenateCaps", "w:evenAndOddHeaders", "w:footnotePr", "w:endnotePr"}},
      {"w:footnotePr", {"w:pos", "w:numFmt", "w:numStart", "w:numRestart", "w:footnote"}},
      {"w:endnotePr", {"w:pos", "w:numFmt", "w:numStart", "w:numRestart", "w:endnote"}},
      {"w:tblPr",
       {"w:tblStyle", "w:tblW", "w:jc", "w:tblInd", "w:tblBorders", "w:shd", "w:tblLayout",
        "w:tblCellMar", "w:tblLook"}},
      {"w:tblPrEx", {"w:tblW", "w:jc", "w:tblInd", "w:tblBorders", "w:shd", "w:tblCellMar"}},
      {"w:tblBorders", {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}},
      {"w:tbl", {"w:tblPr", "w:tblGrid", "w:tr"}},
      {"w:tr", {"w:tblPrEx", "w:trPr", "w:tc"}},
      {"w:tc", {"w:tcPr", "w:p|w:tbl"}},
      {"w:tcPr",
       {"w:tcW", "w:gridSpan", "w:vMerge", "w:tcBorders", "w:shd", "w:tcMar", "w:vAlign"}},
      {"w:tcBorders", {"w:top", "w:left", "w:bottom", "w:right"}},
      {"w:tcMar", {"w:top", "w:left", "w:bottom", "w:right"}},
      {"w:tblCellMar", {"w:top", "w:left", "w:bottom", "w:right"}},
      {"w:pBdr", {"w:top", "w:left", "w:bottom", "w:right", "w:between"}},
      {"w:style", {"w:name", "w:basedOn", "w:next", "w:pPr", "w:rPr"}},
      {"w:styles", {"w:docDefaults", "w:style"}},
      {"w:docDefaults", {"w:rPrDefault", "w:pPrDefault"}},
      {"w:numbering", {"w:numPicBullet", "w:abstractNum", "w:num"}},
      {"w:abstractNum", {"w:multiLevelType", "w:lvl"}},
      {"w:lvl",
       {"w:start", "w:numFmt", "w:lvlRestart", "w:pStyle", "w:isLgl", "w:suff", "w:lvlText",
        "w:lvlPicBulletId", "w:lvlJc", "w:pPr", "w:rPr"}},
      {"w:p", {"w:pPr", "w:r|w:bookmarkStart|w:bookmarkEnd"}},
      {"wp:inline",
       {"wp:extent", "wp:effectExtent", "wp:docPr", "wp:cNvGraphicFramePr", "a:graphic"}},
      {"wp:anchor",
       {"wp:simplePos", "wp:positionH", "wp:positionV", "wp:extent", "wp:effectExtent",
        "wp:wrapNone|wp:wrapSquare|wp:wrapTight|wp:wrapThrough|wp:wrapTopAndBottom", "wp:docPr",
        "wp:cNvGraphicFramePr", "a:graphic"}},
  };
  return orders;
}

// The first child that stands out of schema order, as "parent: child".
void CheckChildOrder(const TXML& element, const std::string& part,
                     std::vector<std::string>& faults) {
  for (const TChildOrder& order : SchemaOrders()) {
    if (order.element != element.Tag()) continue;
    std::size_t reached = 0;
    for (const TXML* child : element.Children()) {
      if (child->Tag().starts_with("xqv:")) continue;
      std::size_t position = order.children.size();
      for (std::size_t k = 0; k < order.children.size(); ++k) {
        const std::string alternatives = "|" + std::string(order.children[k]) + "|";
        if (alternatives.find("|" + child->Tag() + "|") != std::string::npos) position = k;
      }
      if (position == order.children.size() || position < reached) {
        faults.push_back(part + ": " + element.Tag() + " holds " + child->Tag() + " out of order");
        break;
      }
      reached = position;
    }
  }
  for (const TXML* child : element.Children()) CheckChildOrder(*child, part, faults);
}

// Bytes that no XML 1.0 document may hold: C0 controls other than tab, line
// feed and carriage return, and ill-formed UTF-8 (a lone surrogate).
bool CarriesOnlyXmlCharacters(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return false;
  }
  return Utf16ToUtf8(Utf8ToUtf16(text)) == text && text.find("\xED\xA0") == std::string::npos;
}

class DocxWriterTest : public ::testing::Test {
 protected:
  testing::TOpened Read(std::string_view body) {
    testing::TOpened read = testing::OpenRtf(Rtf(body));
    EXPECT_TRUE(read.ok);
    return read;
  }
  std::map<std::string, std::string> Members(TDoc& document) {
    const std::string package = testing::DocxInMemory(document);
    EXPECT_FALSE(package.empty());
    return testing::PackageMembers(package);
  }

  testing::TDefaultFontScope defaults_;
};

TEST_F(DocxWriterTest, EmptyDocumentHasTheFixedPartsAndSettingsIsTheFirstRelationship) {
  TDoc document(false);
  document.InitNewDocument();
  const auto members = Members(document);
  std::vector<std::string> names;
  for (const auto& [name, data] : members) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels",
                                             "docProps/app.xml", "docProps/core.xml",
                                             "word/_rels/document.xml.rels", "word/document.xml",
                                             "word/settings.xml", "word/styles.xml"}));
  const std::string& rels = members.at("word/_rels/document.xml.rels");
  EXPECT_NE(rels.find("Id=\"rId0\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/settings\" Target=\"settings.xml\""),
            std::string::npos);
  EXPECT_NE(rels.find("Id=\"rId1\""), std::string::npos);
  EXPECT_NE(rels.find("Target=\"styles.xml\""), std::string::npos);
  for (const auto& [name, data] : members)
    EXPECT_TRUE(data.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"))
        << name;
}

TEST_F(DocxWriterTest, EveryElementKindWrittenKeepsSchemaOrderAndReadsBack) {
  testing::TOpened read = Read(kRichBody);
  const auto members = Members(*read.document);
  for (const char* part : {"word/numbering.xml", "word/footnotes.xml", "word/header1.xml"})
    EXPECT_TRUE(members.contains(part)) << part;
  std::vector<std::string> faults;
  for (const auto& [name, data] : members) {
    if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
    const auto tree = ParseXml(data);
    ASSERT_TRUE(tree) << name;
    CheckChildOrder(tree->Root(), name, faults);
  }
  EXPECT_EQ(faults, std::vector<std::string>{});

  const testing::TOpened back = testing::OpenDocx(testing::DocxInMemory(*read.document));
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(testing::MainTexts(*back.document), testing::MainTexts(*read.document));
  EXPECT_EQ(testing::StoryTexts(*back.document, kStoryFootnotes),
            testing::StoryTexts(*read.document, kStoryFootnotes));
}

TEST_F(DocxWriterTest, ShiftedRowWritesGridBeforeAndWidthBeforeAndMergedCellsVMerge) {
  testing::TOpened read = Read(kRichBody);
  const std::string body = Members(*read.document).at("word/document.xml");
  EXPECT_NE(body.find("<w:gridCol w:w=\"720\"/><w:gridCol w:w=\"1280\"/>"), std::string::npos)
      << body;
  EXPECT_NE(body.find("<w:gridBefore w:val=\"1\"/>"), std::string::npos);
  EXPECT_NE(body.find("<w:wBefore w:w=\"720\" w:type=\"dxa\"/>"), std::string::npos);
  EXPECT_NE(body.find("<w:vMerge w:val=\"restart\"/>"), std::string::npos);
  EXPECT_NE(body.find("<w:vMerge w:val=\"continue\"/>"), std::string::npos);
  EXPECT_NE(body.find("<w:trHeight w:val=\"400\" w:hRule=\"exact\"/>"), std::string::npos);
}

// A header row is said twice, as the row's own mark and in the table look
// that some readers go by alone; a table without one names no look.
TEST_F(DocxWriterTest, OnlyATableWithAHeaderRowNamesItInItsLook) {
  for (const bool header : {true, false}) {
    SCOPED_TRACE(header ? "header row" : "plain row");
    testing::TOpened read = Read(std::string("\\trowd") + (header ? "\\trhdr" : "") +
                                 "\\cellx2000\\pard\\intbl one\\cell\\row\\trowd\\cellx2000"
                                 "\\pard\\intbl two\\cell\\row\\pard\\par");
    const std::string body = Members(*read.document).at("word/document.xml");
    EXPECT_EQ(body.find("<w:tblLook w:val=\"0020\" w:firstRow=\"1\"/>") != std::string::npos,
              header)
        << body;
    if (!header) {
      EXPECT_EQ(body.find("<w:tblLook"), std::string::npos) << body;
    }
    EXPECT_EQ(body.find("<w:tblHeader/>") != std::string::npos, header) << body;
  }
}

// The main story's paragraphs as "text" plus "|" where a cell ends and "||"
// where a row does, each marked "~" when it is a table paragraph.
std::vector<std::string> CellLayout(const TDoc& document) {
  std::vector<std::string> layout;
  for (std::int32_t p = document.StoryStart(kStoryMain); p <= document.StoryEnd(kStoryMain); ++p) {
    const TPar& paragraph = document.Par(p);
    std::string text = testing::ParText8(paragraph);
    std::erase_if(text, [](char c) { return c == kTextCellEnd || c == kTextRowEnd; });
    if (paragraph.LastChar() == kTextCellEnd) text += "|";
    if (paragraph.LastChar() == kTextRowEnd) text += "||";
    if (GetAttrOr(paragraph.format, kParTableLevel, 0) > 0) text = "~" + text;
    layout.push_back(std::move(text));
  }
  return layout;
}

// The model holds one level of tables: a table nested in a cell is read as
// that cell's paragraphs, the inner cell ends as paragraph ends. Written as
// DOCX, those paragraphs stay in the outer cell, which still ends where it
// did, and the file reads back, and goes through RTF, with the same cells.
TEST_F(DocxWriterTest, TableReadFromANestedOneKeepsItsCellsThroughDocxAndRtf) {
  testing::TOpened read = Read(
      "\\trowd\\cellx3000\\cellx6000\\pard\\intbl outer\\par"
      "\\pard\\intbl\\itap2 x\\nestcell y\\nestcell"
      "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}"
      "\\pard\\intbl\\itap1 after\\cell right\\cell\\row\\pard last\\par");
  const std::vector<std::string> layout = CellLayout(*read.document);
  ASSERT_EQ(layout,
            (std::vector<std::string>{"~outer", "~x", "~y", "~after|", "~right|", "~||", "last"}));

  const std::string docx = testing::DocxInMemory(*read.document);
  const std::string body = testing::PackageMembers(docx).at("word/document.xml");
  int cells = 0;
  for (std::size_t at = body.find("<w:tc>"); at != std::string::npos;
       at = body.find("<w:tc>", at + 1))
    ++cells;
  EXPECT_EQ(cells, 2) << body;
  const testing::TOpened fromDocx = testing::OpenDocx(docx);
  ASSERT_TRUE(fromDocx.ok);
  EXPECT_EQ(CellLayout(*fromDocx.document), layout);
  const testing::TOpened fromRtf = testing::OpenRtf(testing::RtfInMemory(*fromDocx.document));
  ASSERT_TRUE(fromRtf.ok);
  EXPECT_EQ(CellLayout(*fromRtf.document), layout);
}

// Rows are written one at a time and leave their elements behind: what
// runs from one row into the next (a bookmark, a format, the space kept at a
// cell's ends, a note written to its own part from inside a cell) comes back
// as it was, and a second save gives the same bytes.
TEST_F(DocxWriterTest, WhatRunsAcrossTableRowsReadsBackAndSavesAgainAlike) {
  testing::TOpened read = Read(
      "\\pard before\\par"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl {\\b one {\\*\\bkmkstart span}x}\\cell"
      " two \\cell\\row"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl {\\b three}"
      "{\\super\\chftn{\\footnote\\pard\\super\\chftn\\nosupersub  A note.}}\\cell"
      " fo{\\*\\bkmkend span}ur\\cell\\row"
      "\\pard after\\par");
  ASSERT_TRUE(read.ok);
  const std::string written = testing::DocxInMemory(*read.document);
  const std::string body = testing::PackageMembers(written).at("word/document.xml");
  EXPECT_NE(body.find("<w:t xml:space=\"preserve\">two </w:t>"), std::string::npos) << body;
  EXPECT_LT(body.find("<w:tblGrid>"), body.find("<w:tr>")) << body;
  EXPECT_NE(body.find("<w:t>fo</w:t></w:r><w:bookmarkEnd w:id=\"0\"/><w:r><w:t>ur</w:t>"),
            std::string::npos)
      << body;
  EXPECT_NE(testing::PackageMembers(written).at("word/footnotes.xml").find("A note."),
            std::string::npos);

  const testing::TOpened back = testing::OpenDocx(written);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(testing::DocxInMemory(*back.document), written);
}

// What a reader resolves on its own (a style's paragraph toggles against
// its base, a table's indent) comes back as it was written.
TEST_F(DocxWriterTest, StyleTogglesRunStylesAndTableIndentReadBackAsTheyWere) {
  const std::string rtf =
      "{\\rtf1\\ansi" + std::string(kFonts) +
      "{\\stylesheet{\\keepn\\keep Normal;}{\\s1\\keepn\\keep\\pagebb\\sbasedon0 Kept;}"
      "{\\*\\cs10\\additive\\b Strong;}}"
      "\\pard\\s1 heading {\\cs10\\b strong}\\par"
      "\\trowd\\trgaph108\\trleft-108\\cellx2000\\pard\\intbl cell\\cell\\row"
      "\\pard last\\par}";
  testing::TOpened read = testing::OpenRtf(rtf);
  ASSERT_TRUE(read.ok);
  const std::string package = testing::DocxInMemory(*read.document);
  const auto members = testing::PackageMembers(package);
  const std::string& styles = members.at("word/styles.xml");
  const std::string& body = members.at("word/document.xml");
  for (std::size_t at = body.find("<w:rStyle w:val=\""); at != std::string::npos;
       at = body.find("<w:rStyle w:val=\"", at + 1)) {
    const std::size_t start = at + 18;
    const std::string id = body.substr(start, body.find('"', start) - start);
    EXPECT_NE(styles.find("w:type=\"character\" w:styleId=\"" + id + "\""), std::string::npos)
        << id << " is not a character style";
  }

  const testing::TOpened back = testing::OpenDocx(package);
  ASSERT_TRUE(back.ok);
  // The dumps show each style's format resolved along its based-on chain.
  auto keptStyle = [](const TDoc& document) {
    const std::string dump = testing::RoundTripDump(document);
    const std::size_t at = dump.find(" par {", dump.find("\"Kept\""));
    return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
  };
  const std::string kept = keptStyle(*read.document);
  ASSERT_TRUE(kept.starts_with(" par {6=1 7=1 8=1")) << kept;
  EXPECT_EQ(keptStyle(*back.document), kept);
  const TDoc& again = *back.document;
  ASSERT_FALSE(again.TableRows.empty());
  EXPECT_EQ(again.TableRows.front()->format.leftEdge, -108);
}

TEST_F(DocxWriterTest, FieldsNotesAndSectionsTakeTheirMarkup) {
  testing::TOpened read = Read(kRichBody);
  const auto members = Members(*read.document);
  const std::string& body = members.at("word/document.xml");
  const std::pair<const char*, const char*> expected[] = {
      {"field",
       "<w:fldChar w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\"> PAGE "
       "</w:instrText><w:fldChar w:fldCharType=\"separate\"/>"},
      {"field end", "<w:fldChar w:fldCharType=\"end\"/>"},
      {"note reference", "<w:footnoteReference w:id=\"2\"/>"},
      {"section break", "<w:sectPr><w:headerReference"},
      {"continuous section", "<w:type w:val=\"continuous\"/>"},
      {"bookmark", "<w:bookmarkStart w:id="},
      {"header reference", "<w:headerReference w:type=\"default\" r:id="},
      {"tab stop", "<w:tab w:val=\"center\" w:leader=\"dot\" w:pos=\"2880\"/>"},
      {"hanging indent", "<w:ind w:left=\"720\" w:hanging=\"360\"/>"},
  };
  for (const auto& [what, markup] : expected)
    EXPECT_NE(body.find(markup), std::string::npos) << what << "\n" << body;
  EXPECT_NE(members.at("word/footnotes.xml").find("<w:footnoteRef/>"), std::string::npos);
  EXPECT_NE(members.at("word/numbering.xml").find("<w:lvlText w:val=\"%1.\"/>"), std::string::npos);
}

TEST_F(DocxWriterTest, StyleNamesReducingToOneIdentifierGiveTheEarlierOneStyle0) {
  testing::TOpened read = Read("\\pard\\s2 a\\par\\pard\\s3 b\\par");
  const std::string styles = Members(*read.document).at("word/styles.xml");
  EXPECT_NE(styles.find("w:styleId=\"Style0\"><w:name w:val=\"Heading-One\"/>"), std::string::npos)
      << styles;
  EXPECT_NE(styles.find("w:styleId=\"HeadingOne\"><w:name w:val=\"Heading One\"/>"),
            std::string::npos);
  const std::string body = Members(*read.document).at("word/document.xml");
  EXPECT_NE(body.find("<w:pStyle w:val=\"Style0\"/>"), std::string::npos);
}

TEST_F(DocxWriterTest, SamePictureTwiceIsOneMediaPartAndTheNextNewOneIsImage3) {
  const std::string picture = "{\\pict\\pngblip\\picwgoal300\\pichgoal300 ";
  testing::TOpened read =
      Read("\\pard " + picture + std::string(kPngHex) + "}" + picture + std::string(kPngHex) + "}" +
           picture + std::string(kOtherPngHex) + "}\\par");
  const auto members = Members(*read.document);
  std::vector<std::string> media;
  for (const auto& [name, data] : members) {
    if (name.starts_with("word/media/")) media.push_back(name);
  }
  EXPECT_EQ(media, (std::vector<std::string>{"word/media/image1.png", "word/media/image3.png"}));
  const std::string& rels = members.at("word/_rels/document.xml.rels");
  std::size_t images = 0;
  for (std::size_t at = rels.find("media/image"); at != std::string::npos;
       at = rels.find("media/image", at + 1)) {
    ++images;
  }
  EXPECT_EQ(images, 2u);
  const std::string& body = members.at("word/document.xml");
  for (const char* id : {"wp:docPr id=\"1\"", "wp:docPr id=\"2\"", "wp:docPr id=\"3\""})
    EXPECT_NE(body.find(id), std::string::npos) << id;
}

// A reader may take a run holding a drawing for the drawing alone: text and
// pictures in one format still give each picture a run of its own.
TEST_F(DocxWriterTest, EachPictureStandsInARunOfItsOwn) {
  const std::string picture =
      "{\\pict\\pngblip\\picwgoal300\\pichgoal300 " + std::string(kPngHex) + "}";
  testing::TOpened read = Read("\\pard before " + picture + picture + " after\\par");
  const auto tree = ParseXml(Members(*read.document).at("word/document.xml"));
  ASSERT_TRUE(tree);
  std::vector<std::string> runs;
  std::function<void(const TXML&)> walk = [&](const TXML& element) {
    if (element.Tag() != "w:r") {
      for (const TXML* child : element.Children()) walk(*child);
      return;
    }
    std::string kinds;
    for (const TXML* child : element.Children()) {
      if (child->Tag() == "w:t") kinds += "t";
      if (child->Tag() == "w:drawing") kinds += "d";
    }
    runs.push_back(kinds);
  };
  walk(tree->Root());
  EXPECT_EQ(runs, (std::vector<std::string>{"t", "d", "d", "t"}));
}

// A paragraph of just a horizontal line is aligned as the line, for
// readers that place the line by its paragraph; the line keeps its own
// alignment, share of the column and colour. A line among text leaves its
// paragraph alone.
TEST_F(DocxWriterTest, HorizontalLineParagraphsAreAlignedAsTheirLine) {
  const auto line = [](int align, std::string_view after = "") {
    return "{\\pict{\\*\\picprop{\\sp{\\sn pctHR}{\\sv 500}}{\\sp{\\sn alignHR}{\\sv " +
           std::to_string(align) +
           "}}{\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn fHorizRule}{\\sv 1}}}}" +
           std::string(after) + "\\par ";
  };
  testing::TOpened read = Read("\\pard " + line(1) + "\\pard " + line(2) + "\\pard\\qc " + line(0) +
                               "\\pard " + line(1, "text"));
  const std::string package = testing::DocxInMemory(*read.document);
  // Read back, the alignment written for a line's sake is the line's, not
  // the paragraph's.
  testing::TOpened back = testing::OpenDocx(package);
  ASSERT_TRUE(back.ok);
  for (const std::int32_t p : {0, 1, 3}) {
    EXPECT_EQ(GetAttr(back.document->Par(p).format, kParAlignment),
              GetAttr(read.document->Par(p).format, kParAlignment))
        << p;
  }
  const auto tree = ParseXml(testing::PackageMembers(package).at("word/document.xml"));
  ASSERT_TRUE(tree);
  std::vector<std::string> paragraphs;
  const TXML& body = tree->Root().FindChild("w:body");
  for (const TXML* p : body.Children()) {
    if (p->Tag() != "w:p") continue;
    std::string jc, align, percent, fill;
    p->FindChild("w:pPr").FindChild("w:jc").GetWAttr("val", jc);
    for (const TXML* run : p->Children()) {
      const TXML& rect = run->FindChild("w:pict").FindChild("v:rect");
      rect.GetAttr("o:hralign", align);
      rect.GetAttr("o:hrpct", percent);
      rect.GetAttr("fillcolor", fill);
    }
    paragraphs.push_back(jc + "|" + align + "|" + percent + "|" + fill);
  }
  EXPECT_EQ(paragraphs, (std::vector<std::string>{"center|center|500|#ff0000",
                                                  "right|right|500|#ff0000",
                                                  "left|left|500|#ff0000",
                                                  "|center|500|#ff0000"}));
}

// A floating picture writes the wrap distances it has and no others, so
// that an unset one does not come back as a set 0.
TEST_F(DocxWriterTest, FloatingPictureWritesOnlyTheWrapDistancesItHas) {
  testing::TOpened read = Read("\\pard {\\pict\\pngblip\\picwgoal300\\pichgoal300 " +
                               std::string(kPngHex) + "}\\par");
  ASSERT_EQ(read.document->Shapes.size(), 1u);
  TShapeProps& props = read.document->Shapes.front()->props;
  props.wrapType = kWrapSquare;
  props.Set(kPropWrapDistLeft, 114300);
  const std::string package = testing::DocxInMemory(*read.document);
  const std::string body = testing::PackageMembers(package).at("word/document.xml");
  const std::size_t frame = body.find("<wp:anchor ");
  ASSERT_NE(frame, std::string::npos) << body;
  const std::string attributes = body.substr(frame, body.find('>', frame) - frame);
  EXPECT_NE(attributes.find("distL=\"114300\""), std::string::npos) << attributes;
  for (const char* unset : {"distT", "distR", "distB"})
    EXPECT_EQ(attributes.find(unset), std::string::npos) << unset << " in " << attributes;

  const testing::TOpened back = testing::OpenDocx(package);
  ASSERT_TRUE(back.ok);
  ASSERT_EQ(back.document->Shapes.size(), 1u);
  const TShapeProps& again = back.document->Shapes.front()->props;
  EXPECT_EQ(again.Get(kPropWrapDistLeft, 0), 114300);
  for (const std::int32_t unset : {kPropWrapDistTop, kPropWrapDistRight, kPropWrapDistBottom})
    EXPECT_FALSE(again.Has(unset)) << unset;
}

TEST_F(DocxWriterTest, PictureBulletIsAMediaPartOfTheNumberingAndReadsBack) {
  const std::string rtf =
      "{\\rtf1\\ansi" + std::string(kFonts) +
      "{\\*\\listtable{\\*\\listpicture{\\*\\shppict{\\pict\\pngblip\\picwgoal240\\pichgoal180 " +
      std::string(kPngHex) +
      "}}}{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\levelstartat1"
      "\\levelpicture0{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
      "\\pard\\ls1\\fi-360\\li720 item\\par}";
  testing::TOpened read = testing::OpenRtf(rtf);
  ASSERT_TRUE(read.ok);
  ASSERT_FALSE(read.document->ListDefs.empty());
  const TShape* bullet = read.document->ListDefs.front()->Level(0).pictureBullet;
  ASSERT_NE(bullet, nullptr);

  const std::string package = testing::DocxInMemory(*read.document);
  const auto members = testing::PackageMembers(package);
  const std::string& numbering = members.at("word/numbering.xml");
  EXPECT_NE(numbering.find("<w:numPicBullet w:numPicBulletId=\"0\"><w:pict><v:shape "
                           "style=\"width:12pt;height:9pt\"><v:imagedata r:id=\""),
            std::string::npos)
      << numbering;
  EXPECT_NE(numbering.find("<w:lvlPicBulletId w:val=\"0\"/>"), std::string::npos);
  EXPECT_NE(members.at("word/_rels/numbering.xml.rels").find("media/image1.png"),
            std::string::npos);

  const testing::TOpened back = testing::OpenDocx(package);
  ASSERT_TRUE(back.ok);
  ASSERT_FALSE(back.document->ListDefs.empty());
  const TShape* again = back.document->ListDefs.front()->Level(0).pictureBullet;
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->graphic.Bytes(), bullet->graphic.Bytes());
}

// Other programs find a symbol font's codes in the private-use block, in
// text, in a symbol element and in a list's bullet; the document keeps the
// font's own codes.
TEST_F(DocxWriterTest, SymbolFontCodesTravelThroughThePrivateUseBlock) {
  testing::TOpened read = Read(
      "{\\fonttbl{\\f0 Times New Roman;}{\\f2\\fcharset2 Symbol;}}"
      "\\pard angle {\\f2 q}=90 and a\\par");
  const std::string body = Members(*read.document).at("word/document.xml");
  EXPECT_NE(body.find("<w:t>\xEF\x81\xB1</w:t>"), std::string::npos) << body;
  EXPECT_NE(body.find(">=90 and a</w:t>"), std::string::npos)
      << "text in other fonts keeps its letters";
  const testing::TOpened back = testing::OpenDocx(testing::DocxInMemory(*read.document));
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(testing::MainTexts(*back.document), testing::MainTexts(*read.document));

  const testing::TOpened symbol = testing::OpenDocx(testing::DocxInMemory(
      *Read("\\pard {\\field{\\*\\fldinst SYMBOL 113 \\\\f \"Symbol\"}{\\fldrslt }}\\par")
           .document));
  ASSERT_TRUE(symbol.ok);
  EXPECT_EQ(testing::MainTexts(*symbol.document), (std::vector<std::string>{"q"}));

  testing::TOpened bulleted = testing::OpenRtf(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f2\\fcharset2 Symbol;}}"
      "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f2}"
      "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
      "\\pard\\ls1 item\\par}");
  ASSERT_TRUE(bulleted.ok);
  ASSERT_EQ(bulleted.document->ListDefs.size(), 1u);
  EXPECT_EQ(bulleted.document->ListDefs.front()->Level(0).levelText, u"\u00B7");
  const std::string package = testing::DocxInMemory(*bulleted.document);
  const std::string numbering = testing::PackageMembers(package).at("word/numbering.xml");
  EXPECT_NE(numbering.find("<w:lvlText w:val=\"\xEF\x82\xB7\"/>"), std::string::npos)
      << numbering;
  const testing::TOpened bulletBack = testing::OpenDocx(package);
  ASSERT_TRUE(bulletBack.ok);
  ASSERT_EQ(bulletBack.document->ListDefs.size(), 1u);
  EXPECT_EQ(bulletBack.document->ListDefs.front()->Level(0).levelText, u"\u00B7");
}

TEST_F(DocxWriterTest, TextXmlCannotCarryIsDroppedAndEveryPartStaysWellFormed) {
  // A control character and a lone surrogate in text, a field code and a bookmark name.
  testing::TOpened read = Read(
      "\\pard a\\u1?b\\u-10240?c{\\*\\bkmkstart x\\u2?y\\u-9216?}d"
      "{\\field{\\*\\fldinst PAGE\\u3?\\u-10000?}{\\fldrslt 1}}e{\\*\\bkmkend "
      "x\\u2?y\\u-9216?}\\par");
  const auto members = Members(*read.document);
  for (const auto& [name, data] : members) {
    if (name.ends_with(".xml")) {
      EXPECT_TRUE(CarriesOnlyXmlCharacters(data)) << name;
    }
  }
  const testing::TOpened back = testing::OpenDocx(testing::DocxInMemory(*read.document));
  ASSERT_TRUE(back.ok);
  const std::string text = testing::MainTexts(*back.document).front();
  for (const char* kept : {"a", "b", "c", "d", "1", "e"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " in " << text;
}

// A picture's natural size need not be its pixels' (a picture header states
// its own), and a floating one is shown at its placed rectangle: the extent
// alone would give other sizes and scales when read back.
TEST_F(DocxWriterTest, PictureKeepsItsNaturalSizeScalesAndMetafileExtent) {
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "floating" : "in line");
    testing::TOpened read = Read("\\pard {\\pict\\pngblip\\picwgoal300\\pichgoal300 " +
                                 std::string(kPngHex) + "}\\par");
    ASSERT_EQ(read.document->Shapes.size(), 1u);
    TShape& shape = *read.document->Shapes.front();
    shape.props.naturalWidth = 15238;
    shape.props.naturalHeight = 11618;
    shape.props.scaleX = 23;
    shape.props.scaleY = 31;
    shape.graphic.metafileExtX = 115;
    shape.graphic.metafileExtY = 20;
    if (floating) {
      shape.props.wrapType = kWrapSquare;
      shape.props.floatRect = {0, 0, 3600, 2700};
    }
    const testing::TOpened back = testing::OpenDocx(testing::DocxInMemory(*read.document));
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.document->Shapes.size(), 1u);
    const TShape& again = *back.document->Shapes.front();
    EXPECT_EQ(again.props.naturalWidth, 15238);
    EXPECT_EQ(again.props.naturalHeight, 11618);
    EXPECT_EQ(again.props.scaleX, 23);
    EXPECT_EQ(again.props.scaleY, 31);
    EXPECT_EQ(again.graphic.metafileExtX, 115);
    EXPECT_EQ(again.graphic.metafileExtY, 20);
  }
}

TEST_F(DocxWriterTest, OwnEntriesReadBack) {
  testing::TOpened read =
      Read("\\pard one\\par\\pard two {\\pict\\pngblip\\picwgoal300\\pichgoal300 " +
           std::string(kPngHex) + "}\\par");
  TDoc& document = *read.document;
  document.Styles[1].hotKey = 0x40031;
  document.WritingTargetKind = 1;
  document.WritingTarget = 500;
  document.WritingTargetRelativeTo = 20;
  document.Caret = MakePos(1, 2);
  document.Props.Title = u" padded title ";
  document.Props.Company = u" ";
  for (const auto& shape : document.Shapes) shape->props.fitToBox = 1;
  testing::TFormatServicesScope scope(testing::ServicesWithLoadSaveFlags(kLoadSaveCursorPosition));
  const testing::TOpened back = testing::OpenDocx(testing::DocxInMemory(document, 0));
  ASSERT_TRUE(back.ok);
  const TDoc& again = *back.document;
  std::int32_t hotKey = 0;
  for (int i = 0; i < again.Styles.Count(); ++i) {
    if (again.Styles[i].name == document.Styles[1].name) hotKey = again.Styles[i].hotKey;
  }
  EXPECT_EQ(hotKey, 0x40031);
  EXPECT_EQ(again.WritingTargetKind, 1);
  EXPECT_EQ(again.WritingTarget, 500);
  EXPECT_EQ(again.WritingTargetRelativeTo, 20);
  EXPECT_EQ(again.Caret.paragraph, 1);
  EXPECT_EQ(again.Caret.offset, 2);
  EXPECT_EQ(again.Props.Title, u" padded title ");
  EXPECT_EQ(again.Props.Company, u" ");
  ASSERT_FALSE(again.Shapes.empty());
  EXPECT_EQ(again.Shapes.front()->props.fitToBox, 1);
}

// Bookmarks that take in a paragraph mark, the last one's behind its
// paragraph, and an empty one behind it, come back where they were; identifiers follow the order
// written, so a second save gives the same bytes.
TEST_F(DocxWriterTest, BookmarksOverParagraphMarksReadBackInPlaceAndSaveAgainAlike) {
  const std::string source = testing::BodyDocx(
      "<w:bookmarkStart w:id=\"7\" w:name=\"whole\"/>" + testing::RunPar("one") +
      "<w:bookmarkStart w:id=\"3\" w:name=\"inner\"/>" + testing::RunPar("two") +
      "<w:bookmarkEnd w:id=\"3\"/>" + testing::RunPar("three") + "<w:bookmarkEnd w:id=\"7\"/>" +
      "<w:bookmarkStart w:id=\"5\" w:name=\"empty\"/><w:bookmarkEnd w:id=\"5\"/>");
  testing::TOpened read = testing::OpenDocx(source);
  ASSERT_TRUE(read.ok);
  const std::string written = testing::DocxInMemory(*read.document);
  const std::string body = testing::PackageMembers(written).at("word/document.xml");
  EXPECT_NE(body.find("<w:bookmarkStart w:id=\"0\" w:name=\"whole\"/>"), std::string::npos) << body;
  EXPECT_NE(body.find("three</w:t></w:r></w:p><w:bookmarkEnd w:id=\"0\"/><w:bookmarkStart "
                      "w:id=\"2\" w:name=\"empty\"/><w:bookmarkEnd w:id=\"2\"/><w:sectPr>"),
            std::string::npos)
      << body;

  const testing::TOpened back = testing::OpenDocx(written);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(testing::RoundTripDump(*back.document), testing::RoundTripDump(*read.document));
  EXPECT_EQ(testing::DocxInMemory(*back.document), written);
}

// Formats that travel outside the runs: a paragraph mark's own format
// (with the format tags that close its group behind it), a note
// reference's format that follows its start tag, and a note's mark that
// the reference style would raise.
TEST_F(DocxWriterTest, MarkAndNoteReferenceFormatsReadBackAsTheyWere) {
  testing::TDocxParts notes;
  notes.styles =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
      "<w:rPr><w:sz w:val=\"24\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Ref\"><w:name w:val=\"footnote reference\"/>"
      "<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr></w:style>";
  notes.body =
      "<w:p><w:r><w:t>text</w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"Ref\"/><w:sz w:val=\"28\"/>"
      "</w:rPr><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:t xml:space=\"preserve\"> after"
      "</w:t></w:r></w:p>";
  notes.footnotes =
      "<w:footnote w:id=\"1\"><w:p><w:r><w:rPr><w:rStyle w:val=\"Ref\"/><w:b/>"
      "<w:vertAlign w:val=\"baseline\"/></w:rPr><w:footnoteRef/></w:r><w:r><w:t xml:space="
      "\"preserve\"> A note.</w:t></w:r></w:p></w:footnote>";
  struct TCase {
    const char* name;
    bool docx;
    std::string source;
  };
  const TCase cases[] = {
      {"bold mark of the last paragraph", false, Rtf("\\pard one\\par{\\b\\par}")},
      {"language of the last mark", false, Rtf("\\pard one\\par{\\lang1051\\par}")},
      {"note reference and a mark that is not raised", true, testing::MakeDocx(notes)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TOpened read = c.docx ? testing::OpenDocx(c.source) : testing::OpenRtf(c.source);
    ASSERT_TRUE(read.ok);
    const testing::TOpened back = testing::OpenDocx(testing::DocxInMemory(*read.document));
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(testing::FirstDifference(testing::RoundTripDump(*read.document),
                                       testing::RoundTripDump(*back.document)),
              "");
  }
}

// What a DOCX reader puts between a style and its paragraph, and the model
// does not: a list level's indents (a list paragraph keeps the indents it
// shares with its style) and a base style's outline level (a style below a
// heading that has none of its own stays body text).
TEST_F(DocxWriterTest, WhatReadersInheritAndTheModelDoesNotIsWrittenOut) {
  const std::string lists =
      "{\\*\\listtable{\\list\\listtemplateid1"
      "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi0\\li0}"
      "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}\\fi0\\li0}"
      "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}";
  struct TCase {
    const char* name;
    std::string rtf;
    int attribute;
    std::int32_t value;
  };
  const TCase cases[] = {
      {"list paragraph's indent",
       "{\\rtf1\\ansi" + std::string(kFonts) + "{\\stylesheet{Normal;}{\\s1\\fi284\\li0\\sbasedon0 Item;}}" +
           lists + "\\pard\\s1\\ls1\\ilvl1\\fi284\\li0 item\\par}",
       kParFirstIndent, 284},
      {"style below a heading",
       "{\\rtf1\\ansi" + std::string(kFonts) +
           "{\\stylesheet{Normal;}{\\s1\\outlinelevel0\\sbasedon0 heading 1;}"
           "{\\s2\\sbasedon1 TOC Heading;}}\\pard\\s2 contents\\par}",
       kParOutlineLevel, 9},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TOpened read = testing::OpenRtf(c.rtf);
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(GetAttrOr(read.document->Par(0).format, c.attribute, 9), c.value);
    const testing::TOpened back = testing::OpenDocx(testing::DocxInMemory(*read.document));
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(GetAttrOr(back.document->Par(0).format, c.attribute, 9), c.value);
  }
}

// Shading turned off ("auto") under a style that has it stays off in a
// paragraph and in a style based on the shaded one: left out, both would
// take the white of the style when read back.
TEST_F(DocxWriterTest, ShadingTurnedOffUnderAShadedStyleStaysOff) {
  testing::TDocxParts parts;
  parts.styles =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
      "w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Shaded\"><w:name w:val=\"Shaded\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:pPr><w:shd w:val=\"clear\" w:color=\"auto\" "
      "w:fill=\"FFFFFF\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Plain\"><w:name w:val=\"Plain\"/>"
      "<w:basedOn w:val=\"Shaded\"/><w:pPr><w:shd w:val=\"clear\" w:color=\"auto\" "
      "w:fill=\"auto\"/></w:pPr></w:style>";
  parts.body =
      "<w:p><w:pPr><w:pStyle w:val=\"Shaded\"/><w:shd w:val=\"clear\" w:color=\"auto\" "
      "w:fill=\"auto\"/></w:pPr><w:r><w:t>plain</w:t></w:r></w:p>";
  const testing::TOpened read = testing::OpenDocx(testing::MakeDocx(parts));
  ASSERT_TRUE(read.ok);
  const testing::TOpened back = testing::OpenDocx(testing::DocxInMemory(*read.document));
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(GetAttr(back.document->Par(0).format, kParShading),
            GetAttr(read.document->Par(0).format, kParShading));
  const auto plainShading = [](const TDoc& document) {
    for (int i = 0; i < document.Styles.Count(); ++i) {
      if (document.Styles[i].name == u"Plain")
        return GetAttr(document.Styles[i].parFormat, kParShading);
    }
    return std::int32_t{-2};
  };
  EXPECT_NE(plainShading(*read.document), -2);
  EXPECT_EQ(plainShading(*back.document), plainShading(*read.document));
}

// A border thinner than one eighth of a point keeps its width: written as
// size 0 it read back as a border of no width.
TEST_F(DocxWriterTest, HairlineBorderKeepsItsWidth) {
  testing::TDocxParts parts;
  parts.body =
      "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"double\" w:sz=\"1\" w:space=\"0\" "
      "w:color=\"808080\"/></w:pBdr></w:pPr><w:r><w:t>ruled</w:t></w:r></w:p>";
  const testing::TOpened read = testing::OpenDocx(testing::MakeDocx(parts));
  ASSERT_TRUE(read.ok);
  const TBorder& before =
      BorderSetByIndex(GetAttr(read.document->Par(0).format, kParBorderSet)).borders[kBorderBottom];
  ASSERT_GT(before.width, 0);
  const testing::TOpened back = testing::OpenDocx(testing::DocxInMemory(*read.document));
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(GetAttr(back.document->Par(0).format, kParBorderSet),
            GetAttr(read.document->Par(0).format, kParBorderSet));
}

// A selection saved on its own: the table-selection kind the copy recorded
// travels and reads back, the body keeps no page setup, and a range that
// ends with its paragraph's mark gets one more, empty paragraph. A plain
// save of part of a document writes the last section's properties only
// when the range reaches that section's end.
TEST_F(DocxWriterTest, SelectionSaveCarriesItsTableSelectionKindAndClosingParagraph) {
  struct TCase {
    const char* name;
    std::uint8_t flags;
    std::int32_t first, last;  // the range's paragraphs
    bool toEnd;                // the range ends with its last paragraph's mark
    std::uint8_t kind;
    bool sectPr;
    std::vector<std::string> readBack;
  };
  const TCase cases[] = {
      {"selection to the end", kSaveCopy | kSaveSelection, 1, 2, true, 2, false,
       {"two", "three", ""}},
      {"selection inside a paragraph", kSaveCopy | kSaveSelection, 0, 2, false, 1, false,
       {"one", "two", "th"}},
      {"no table selection", kSaveCopy | kSaveSelection, 1, 2, true, 255, false,
       {"two", "three", ""}},
      {"plain copy to the end", kSaveCopy, 1, 2, true, 2, true, {"two", "three"}},
      {"plain copy short of the end", kSaveCopy, 0, 1, true, 2, false, {"one", "two"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TOpened read = Read("\\pard one\\par\\pard two\\par\\pard three\\par");
    TDoc& document = *read.document;
    ASSERT_EQ(testing::StoryTexts(document), (std::vector<std::string>{"one", "two", "three"}));
    document.TableSelectionKind = c.kind;
    TDocRange range;
    MakeRange(range, c.first, 0, c.last, c.toEnd ? document.Par(c.last).length : 2);
    const std::string package = testing::DocxInMemory(document, c.flags, range);
    const auto members = testing::PackageMembers(package);
    const bool selection = (c.flags & kSaveSelection) != 0;
    const std::string entry = "<!-- xqv:tblSelType=" + std::to_string(c.kind) + " -->";
    EXPECT_EQ(members.at("docProps/app.xml").find(entry) != std::string::npos, selection);
    const std::string& body = members.at("word/document.xml");
    EXPECT_EQ(body.find("<w:sectPr") != std::string::npos, c.sectPr) << body;
    EXPECT_EQ(body.ends_with("<w:p/></w:body></w:document>"), selection && c.toEnd) << body;

    const testing::TOpened back = testing::OpenDocx(package);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(testing::StoryTexts(*back.document), c.readBack);
    if (selection) {
      EXPECT_EQ(back.document->TableSelectionKind, c.kind);
    }
  }
}

}  // namespace
}  // namespace qm
