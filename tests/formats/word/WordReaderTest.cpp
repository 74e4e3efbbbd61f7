// The Word binary reader on documents built in the test: the text of 8-bit
// and Unicode pieces, character and paragraph SPRMs against their styles,
// fonts, styles and lists, Word 6 files, and the damaged structures that
// must end in "Error opening document" rather than a crash.
#include <gtest/gtest.h>

#include "core/text/AsciiText.h"
#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "formats/word/WordReader.h"
#include "formats/word/WordTestSupport.h"
#include "formats/OpenSaveTestSupport.h"
#include "platform/base/Limits.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

using testing::Bytes16;
using testing::Bytes32;
using testing::Sprm;
using testing::Sprm8;
using testing::TDocBuilder;

constexpr std::uint16_t kBold = 0x0835;
constexpr std::uint16_t kIstd = 0x4600;
constexpr std::uint16_t kJc80 = 0x2403;
constexpr std::uint16_t kBeforeAuto = 0x245B;
constexpr std::uint16_t kDyaBefore = 0xA413;
constexpr std::uint16_t kIlfo = 0x460B;
constexpr std::uint16_t kHugePapx = 0x6646;
constexpr std::uint16_t kSpecial = 0x0855;
constexpr std::uint16_t kDeleted = 0x0800;
constexpr std::uint16_t kInTable = 0x2416;
constexpr std::uint16_t kRowEnd = 0x2417;
constexpr std::uint16_t kDefTable = 0xD608;
constexpr std::uint16_t kCellWidths = 0x7623;
constexpr std::uint16_t kVertMerge = 0xD62B;
constexpr std::uint16_t kBreakCode = 0x3009;
constexpr std::uint16_t kPageNumberNfc = 0x300E;
constexpr std::uint16_t kPictureLocation = 0x6A03;
constexpr std::uint8_t kTypeSymbol = 57;
constexpr std::uint8_t kTypePage = 33;

// A row definition: the cell edges, then one 20-byte cell record each, the
// first cells' records flagged as vertically merged.
std::string DefTable(const std::vector<int>& edges, int mergedCells = 0) {
  std::string data(1, static_cast<char>(edges.size() - 1));
  for (const int edge : edges) data += Bytes16(static_cast<std::uint32_t>(edge));
  for (std::size_t cell = 0; cell + 1 < edges.size(); ++cell) {
    data += Bytes16(static_cast<int>(cell) < mergedCells ? 0x20 : 0) + std::string(18, '\0');
  }
  return Sprm(kDefTable, Bytes16(static_cast<std::uint32_t>(data.size() + 1)) + data);
}

class WordReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallWordReader(); }

  testing::TOpened Open(const TDocBuilder& builder) {
    bytes_ = builder.Build();
    return testing::OpenBytes(bytes_, kFormatWord, kOpenComplete);
  }

  // One paragraph "one" with the paragraph SPRMs.
  testing::TOpened OpenParagraph(const std::string& sprms) {
    TDocBuilder builder;
    builder.text = u"one\r";
    builder.parRuns = {{0, 0, sprms}};
    return Open(builder);
  }

  // A character slot in effect before the character at the index.
  static std::int32_t SlotAt(const TPar& paragraph, std::int32_t index, int slot) {
    TFontFormat format;
    SetDefaultCharFormatWithFont(format);
    std::int32_t value = format[slot];
    std::int32_t at = 0;
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.isTag && item.code == slot) value = item.value;
      if (item.IsCharacter() && at++ == index) break;
    }
    return value;
  }

  static std::u16string Text(const TPar& paragraph) {
    std::u16string text;
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag) text.push_back(item.unit);
    }
    return text;
  }

  std::string bytes_;
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(WordReaderTest, TextOfUnicodeAndEightBitPiecesBecomesParagraphs) {
  TDocBuilder unicode;
  unicode.text = u"First\rSecond \u0416\r";
  testing::TOpened opened = Open(unicode);
  ASSERT_TRUE(opened.ok);
  ASSERT_EQ(opened.document->ParCount(), 2);
  EXPECT_EQ(Text(opened.document->Par(0)), u"First");
  EXPECT_EQ(Text(opened.document->Par(1)), u"Second \u0416");

  // Bytes from 0x80 go through the run's code page: Windows-1252 here.
  TDocBuilder compressed;
  compressed.text8 = "a\x96z\x93q\x94\r";
  compressed.fonts = {{u"Arial", 0}};
  opened = Open(compressed);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(Text(opened.document->Par(0)), u"a\u2013z\u201Cq\u201D");
}

TEST_F(WordReaderTest, SpecialCharactersBecomeTheModelsOwn) {
  TDocBuilder builder;
  builder.text =
      u"a\tb\x0B"
      u"c\x0C"
      u"d\x1E"
      u"e\x1F"
      u"f\u00A0g\x13 HYPERLINK x \x14link\x15\r";
  testing::TOpened opened = Open(builder);
  ASSERT_TRUE(opened.ok);
  const TPar& paragraph = opened.document->Par(0);
  std::vector<std::int32_t> specials;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && item.code == kTagSpecialChar) specials.push_back(item.value);
  }
  const std::vector<std::int32_t> expected = {
      kSpecialTab,           kSpecialLineBreak,      kSpecialPageBreak,
      kSpecialNoBreakHyphen, kSpecialOptionalHyphen, kSpecialNoBreakSpace,
      kSpecialParMark};
  EXPECT_EQ(specials, expected);
  // A field begin without the special property hides its code, not its result.
  EXPECT_EQ(Text(paragraph), u"abcdefglink");
}

TEST_F(WordReaderTest, BoldTogglesResolveAgainstTheParagraphStyle) {
  const struct {
    const char* what;
    bool styleBold;
    std::string sprms;  // of the character run over "xy"
    std::int32_t expected;
  } cases[] = {
      {"two 129 over a bold style", true, Sprm8(kBold, 129) + Sprm8(kBold, 129), 1},
      {"two 129 over a plain style", false, Sprm8(kBold, 129) + Sprm8(kBold, 129), 0},
      {"one 129 over a bold style", true, Sprm8(kBold, 129), 0},
      {"128 over a bold style", true, Sprm8(kBold, 128), 1},
      {"CHPX offset 0 takes the style alone", true, "", 1},
      {"1 over a plain style", false, Sprm8(kBold, 1), 1},
  };
  for (const auto& c : cases) {
    TDocBuilder builder;
    builder.text = u"ab xy\r";
    builder.styles = {{0, 1, 4095, u"Normal", "", c.styleBold ? Sprm8(kBold, 1) : ""}};
    builder.charRuns = {{0, Sprm8(kBold, 0)}, {3, c.sprms}};
    testing::TOpened opened = Open(builder);
    ASSERT_TRUE(opened.ok) << c.what;
    EXPECT_EQ(SlotAt(opened.document->Par(0), 3, kCharBold), c.expected) << c.what;
    EXPECT_EQ(SlotAt(opened.document->Par(0), 0, kCharBold), 0) << c.what;
  }
}

TEST_F(WordReaderTest, ParagraphSprmsSetTheirAttributes) {
  const struct {
    const char* what;
    std::string sprms;
    int attribute;
    std::int32_t expected;
  } cases[] = {
      {"alignment 4 is left", Sprm8(kJc80, 4), kParAlignment, 0},
      {"alignment 2 is right", Sprm8(kJc80, 2), kParAlignment, 2},
      {"automatic space before, then not",
       Sprm(kDyaBefore, Bytes16(240)) + Sprm8(kBeforeAuto, 1) + Sprm8(kBeforeAuto, 0),
       kParSpaceBefore, 0},
      {"automatic space before", Sprm8(kBeforeAuto, 1), kParSpaceBefore, -20},
      // The last SPRM claims two bytes more than the run holds: not applied.
      {"a SPRM past the end of its run", Sprm8(kJc80, 1) + Bytes16(kJc80) /* no operand */,
       kParAlignment, 1},
  };
  for (const auto& c : cases) {
    testing::TOpened opened = OpenParagraph(c.sprms);
    ASSERT_TRUE(opened.ok) << c.what;
    EXPECT_EQ(GetAttr(opened.document->Par(0).format, c.attribute), c.expected) << c.what;
  }
}

// Border type 0 is Word's "no border", whatever else the code holds; the
// paragraph shows nothing there (a black hairline box before).
TEST_F(WordReaderTest, ParagraphBordersOfTypeNoneAreNoBorders) {
  constexpr std::uint16_t kBrcTop80 = 0x6424, kBrcBottom80 = 0x6426, kBrcLeft = 0xC64F;
  const TBorder none{0, kNoBorder, kAutoColor, 0}, grey{2, 3, 0x808080, 0};
  const std::string zeroBrc = std::string(1, 8) + std::string(8, '\0');
  const struct {
    const char* what;
    std::string sprms;
    int side;
    TBorder expected;
  } cases[] = {
      {"a zero code", Sprm(kBrcTop80, Bytes32(0)), kBorderTop, none},
      {"the nil code", Sprm(kBrcTop80, Bytes32(0xFFFFFFFF)), kBorderTop, none},
      {"a zero 8-byte code", Sprm(kBrcLeft, zeroBrc), kBorderLeft, none},
      {"a grey double line", Sprm(kBrcBottom80, Bytes32(0x000F0301)), kBorderBottom, grey},
  };
  for (const auto& c : cases) {
    testing::TOpened opened = OpenParagraph(c.sprms);
    ASSERT_TRUE(opened.ok) << c.what;
    const TBorderSet& set =
        BorderSetByIndex(GetAttr(opened.document->Par(0).format, kParBorderSet));
    const TBorder& border = set.borders[static_cast<std::size_t>(c.side)];
    EXPECT_EQ(border.style, c.expected.style) << c.what;
    if (c.expected.style == kNoBorder) continue;
    EXPECT_EQ(border.width, c.expected.width) << c.what;
    EXPECT_EQ(border.color, c.expected.color) << c.what;
  }
}

TEST_F(WordReaderTest, StyleNamesFontsAndTheirFallbacks) {
  TDocBuilder builder;
  builder.text = u"x\r";
  builder.styles = {
      {0, 1, 4095, u"Normal", "", ""},
      {1, 1, 0, u"Titre 1", "", ""},
      {4094, 1, 0, u"Body,Alias", "", ""},
      {4094, 1, 0, u",Leading comma", "", ""},
      {4094, 2, 4095, u"Emphasis,Em", "", Sprm8(0x0836, 1)},
  };
  testing::TOpened opened = Open(builder);
  ASSERT_TRUE(opened.ok);
  const TStyleList& styles = opened.document->Styles;
  ASSERT_EQ(styles.Count(), 4);
  EXPECT_EQ(styles[1].name, u"Heading 1");
  EXPECT_EQ(styles[2].name, u"Body");
  EXPECT_EQ(styles[3].name, u",Leading comma");
  EXPECT_EQ(styles[2].basedOn, 0);
}

TEST_F(WordReaderTest, ListOverridesShareTheirDefinitionUnlessTheyRestart) {
  // One nine-level list whose bullet level shows a symbol font's U+F0B7.
  std::string lst;
  testing::Put16(lst, 1);
  std::string lstf = Bytes32(77) + Bytes32(0) + std::string(18, '\xFF') + std::string(2, '\0');
  lst += lstf;
  lst += testing::ListLevel(1, 23, u"\uF0B7");
  for (int k = 1; k < 9; ++k)
    lst += testing::ListLevel(1, 0, std::u16string(1, char16_t(k)) + u".");
  // Three overrides: two plain ones and one restarting level 0 at 5 with a
  // bullet of its own.
  std::string lfo = Bytes32(3);
  for (int j = 0; j < 3; ++j) {
    lfo += Bytes32(77) + std::string(8, '\0');
    testing::Put8(lfo, j == 2 ? 1 : 0);
    lfo += std::string(3, '\0');
  }
  lfo += Bytes32(0xFFFFFFFF) + Bytes32(0xFFFFFFFF);
  lfo += Bytes32(0xFFFFFFFF) + Bytes32(5) + std::string(1, '\x30') + std::string(3, '\0');
  lfo += testing::ListLevel(5, 23, u"\uF0A7");

  TDocBuilder builder;
  builder.text = u"a\rb\rc\r";
  builder.listTable = lst;
  builder.listOverrides = lfo;
  builder.parRuns = {{0, 0, Sprm(kIlfo, Bytes16(1))},
                     {2, 0, Sprm(kIlfo, Bytes16(2))},
                     {4, 0, Sprm(kIlfo, Bytes16(3))}};
  testing::TOpened opened = Open(builder);
  ASSERT_TRUE(opened.ok);
  const TDoc& document = *opened.document;
  const std::int32_t first = GetAttr(document.Par(0).format, kParList);
  const std::int32_t second = GetAttr(document.Par(1).format, kParList);
  const std::int32_t third = GetAttr(document.Par(2).format, kParList);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, third);
  ASSERT_EQ(document.ListDefs.size(), 2u);
  // Both ways of giving a level keep the symbol font's codes, as RTF does.
  EXPECT_EQ(document.ListDefs[0]->Level(0).levelText, u"\uF0B7");
  EXPECT_EQ(document.ListDefs[1]->Level(0).levelText, u"\uF0A7");
  EXPECT_EQ(document.ListDefs[1]->Level(0).startValue, 5);
}

TEST_F(WordReaderTest, Word6FilesReadByTheirOwnRules) {
  // A non-complex Word 6 file whose character bin table covers only its
  // first run: the later runs are found on the pages read.
  TDocBuilder builder;
  builder.word97 = false;
  builder.charBinsCover = 10;
  builder.text8 = "Plain \xe9t\xe9\rBold\r";
  builder.charRuns = {{10, std::string("\x55\x01", 2)}};  // sprmCFBold (85) 1
  builder.fonts = {{u"Arial", 0}};
  testing::TOpened opened = Open(builder);
  ASSERT_TRUE(opened.ok);
  ASSERT_EQ(opened.document->ParCount(), 2);
  EXPECT_EQ(Text(opened.document->Par(0)), u"Plain \u00E9t\u00E9");
  EXPECT_EQ(SlotAt(opened.document->Par(1), 0, kCharBold), 1);
  EXPECT_EQ(SlotAt(opened.document->Par(0), 0, kCharBold), 0);

  // Old-style numbering: an ANLD whose text after the number is one NUL.
  std::string anld(20, '\0');
  anld[0] = 0;   // decimal
  anld[1] = 0;   // nothing before
  anld[2] = 1;   // one character after
  anld[10] = 1;  // start at 1
  anld += std::string(1, '\0');
  TDocBuilder numbered;
  numbered.word97 = false;
  numbered.text8 = "Item\r";
  numbered.parRuns = {
      {0, 0, std::string(1, '\x0C') + std::string(1, static_cast<char>(anld.size())) + anld}};
  opened = Open(numbered);
  ASSERT_TRUE(opened.ok);
  ASSERT_EQ(opened.document->ListDefs.size(), 1u);
  EXPECT_EQ(opened.document->ListDefs[0]->Level(0).textAfter, ".");
}

TEST_F(WordReaderTest, EncryptedDocumentsAreRefusedWithTheirMessage) {
  TDocBuilder builder;
  builder.text = u"secret\r";
  builder.extraFlags = 0x0100;
  testing::TTempFolder folder;
  const auto path = folder / "locked.doc";
  testing::WriteFileBytes(path, builder.Build());
  const testing::TOpened opened = testing::OpenFile(path);
  EXPECT_FALSE(opened.ok);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_NE(ui_->asked[0].text.find("doesn't support MS Word encrypted documents"),
            std::string::npos);
}

TEST_F(WordReaderTest, DamagedStructuresGiveErrorOpeningDocument) {
  TDocBuilder base;
  base.text = u"Some text\rMore\r";
  base.charRuns = {{0, Sprm8(kBold, 1)}};
  std::vector<std::pair<const char*, TDocBuilder>> cases;
  {
    TDocBuilder b = base;
    b.chpxPagePatches = {{511, 255}};  // 255 runs cannot fit one page
    cases.emplace_back("FKP run count 255", b);
  }
  {
    TDocBuilder b = base;
    b.fibPatches = {{0x1A6, 0x10000}};  // the piece table's lcb past the table stream
    cases.emplace_back("lcb past the stream", b);
  }
  testing::TTempFolder folder;
  for (auto& [what, builder] : cases) {
    const auto path = folder / "damaged.doc";
    testing::WriteFileBytes(path, builder.Build());
    ui_->asked.clear();
    const testing::TOpened opened = testing::OpenFile(path);
    EXPECT_FALSE(opened.ok) << what;
    ASSERT_EQ(ui_->asked.size(), 1u) << what;
    EXPECT_NE(ui_->asked[0].text.find("Error opening document"), std::string::npos) << what;
  }

  // Pieces whose positions decrease.
  TDocBuilder decreasing = base;
  const std::string bytes = decreasing.Build();
  auto storage = platform::OpenCompoundMemory(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(storage);
  std::string table(static_cast<std::size_t>(storage->OpenStream("1Table")->Size()), '\0');
  ASSERT_TRUE(storage->OpenStream("1Table")->ReadAt(0, table.data(), table.size()));
  std::string main(static_cast<std::size_t>(storage->OpenStream("WordDocument")->Size()), '\0');
  ASSERT_TRUE(storage->OpenStream("WordDocument")->ReadAt(0, main.data(), main.size()));
  // The CLX comes first in the table stream: type, size, then CP 0 and CP end.
  table.replace(5, 4, Bytes32(40));  // the first piece starts after it ends
  const std::string damaged =
      platform::BuildCompoundFile({{"WordDocument", main}, {"1Table", table}}).value();
  const auto path = folder / "decreasing.doc";
  testing::WriteFileBytes(path, damaged);
  ui_->asked.clear();
  EXPECT_FALSE(testing::OpenFile(path).ok);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_NE(ui_->asked[0].text.find("Error opening document"), std::string::npos);
}

// Counts that a few bytes each can drive beyond their caps make the document
// too large to open, not damaged: the file may be sound.
TEST_F(WordReaderTest, CountsBeyondTheCapsAreTooLarge) {
  auto repeated = [](std::u16string_view piece, std::int32_t times) {
    std::u16string text;
    text.reserve(piece.size() * static_cast<std::size_t>(times));
    for (std::int32_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  TDocBuilder rows;
  // One paragraph run for all: each cell mark ends a row of one cell.
  rows.text = repeated(u"a\x07", limits::kMaxReadTableRows + 1) + u"\r";
  rows.parRuns = {{0, 0, Sprm8(kInTable, 1) + Sprm8(kRowEnd, 1) + DefTable({0, 500})}};
  TDocBuilder pictures;
  pictures.text = repeated(u"\x01", limits::kMaxReadPictures + 1) + u"\r";
  pictures.charRuns = {{0, Sprm8(kSpecial, 1) + Sprm(kPictureLocation, Bytes32(0))}};
  TDocBuilder sections;
  sections.text = repeated(u"a\x0C", limits::kMaxReadSections + 1) + u"\r";
  // Each page break ends a section; the last section ends with the text.
  for (std::int32_t i = 1; i <= limits::kMaxReadSections + 1; ++i)
    sections.sections.push_back({2 * i, ""});
  sections.sections.push_back({static_cast<int>(sections.text.size()), ""});
  const struct {
    const char* detail;
    const TDocBuilder& builder;
  } cases[] = {
      {"too many table rows", rows},
      {"too many pictures", pictures},
      {"too many sections", sections},
  };
  for (const auto& c : cases) {
    const testing::TOpened opened = Open(c.builder);
    EXPECT_FALSE(opened.ok) << c.detail;
    EXPECT_EQ(opened.options.readResult.failure, TFormatFailure::kTooLarge) << c.detail;
    EXPECT_EQ(opened.options.readResult.detail, c.detail);
  }
}

TEST_F(WordReaderTest, HugePropertiesNamingThemselvesEndAtOnce) {
  // The data stream holds huge paragraph properties that name themselves.
  const std::string data =
      Bytes16(10) + Sprm(kHugePapx, Bytes32(0)) + Sprm8(kJc80, 2) + std::string(2, '\0');
  TDocBuilder builder;
  builder.text = u"huge\r";
  builder.dataStream = data;
  builder.parRuns = {{0, 0, Sprm(kHugePapx, Bytes32(0))}};
  testing::TOpened opened = Open(builder);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(GetAttr(opened.document->Par(0).format, kParAlignment), 2);
}

TEST_F(WordReaderTest, SectionsTakeTheirDescriptorsOrTheDefaults) {
  TDocBuilder plain;
  plain.text = u"one\r";
  testing::TOpened opened = Open(plain);
  ASSERT_TRUE(opened.ok);
  ASSERT_EQ(opened.document->Sections.size(), 1u);
  const TPageParams& page = opened.document->Sections[0]->pageSetup;
  EXPECT_EQ(std::vector<std::int32_t>({page.pageWidth, page.pageHeight, page.leftMargin,
                                       page.rightMargin, page.topMargin, page.bottomMargin,
                                       page.headerDistance, page.footerDistance}),
            std::vector<std::int32_t>({12240, 15840, 1800, 1800, 1440, 1440, 720, 720}));

  TDocBuilder roman = plain;
  roman.sections = {{4, Sprm8(kPageNumberNfc, 1)}};
  opened = Open(roman);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(opened.document->Sections[0]->pageNumberFormat, 4);

  // Each section ends with the break kind of the descriptor after it.
  TDocBuilder three;
  three.text =
      u"a\x0C"
      u"b\x0C"
      u"c\r";
  three.sections = {{2, ""}, {4, Sprm8(kBreakCode, 0)}, {6, Sprm8(kBreakCode, 4)}};
  opened = Open(three);
  ASSERT_TRUE(opened.ok);
  const auto& sections = opened.document->Sections;
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0]->format.breakType, kBreakContinuous);
  EXPECT_EQ(sections[1]->format.breakType, kBreakOddPage);
}

TEST_F(WordReaderTest, RowSprmsSetCellWidthsAndMerges) {
  const struct {
    const char* what;
    std::string sprms;  // after the definition of four cells, the first merged
    std::vector<std::int32_t> edges;
    std::pair<int, int> firstMerge;  // merged, merge start
  } cases[] = {
      {"widths of three cells",
       Sprm(kCellWidths, std::string("\x00\x03", 2) + Bytes16(1000)),
       {1000, 2000, 3000, 4000},
       {1, 0}},
      {"vertical merge 2 changes nothing",
       Sprm(kVertMerge, std::string("\x02\x00\x02", 3)),
       {500, 1000, 1500, 2500},
       {1, 0}},
      {"vertical merge 0 clears",
       Sprm(kVertMerge, std::string("\x02\x00\x00", 3)),
       {500, 1000, 1500, 2500},
       {0, 0}},
      {"vertical merge 3 starts a group",
       Sprm(kVertMerge, std::string("\x02\x00\x03", 3)),
       {500, 1000, 1500, 2500},
       {1, 1}},
  };
  for (const auto& c : cases) {
    TDocBuilder builder;
    builder.text =
        u"a\x07"
        u"b\x07"
        u"c\x07"
        u"d\x07\x07"
        u"after\r";
    const std::string inTable = Sprm8(kInTable, 1);
    builder.parRuns = {
        {0, 0, inTable},
        {2, 0, inTable},
        {4, 0, inTable},
        {6, 0, inTable},
        {8, 0, inTable + Sprm8(kRowEnd, 1) + DefTable({0, 500, 1000, 1500, 2500}, 1) + c.sprms},
        {9, 0, ""}};
    testing::TOpened opened = Open(builder);
    ASSERT_TRUE(opened.ok) << c.what;
    ASSERT_EQ(opened.document->TableRows.size(), 1u) << c.what;
    const TRowFormat& row = opened.document->TableRows[0]->format;
    ASSERT_EQ(row.cellCount, 4) << c.what;
    std::vector<std::int32_t> edges;
    for (const TCellFormat& cell : row.Cells()) edges.push_back(cell.rightEdge);
    EXPECT_EQ(edges, c.edges) << c.what;
    EXPECT_EQ(std::make_pair(int{row.cells[0].merged}, int{row.cells[0].mergeStart}), c.firstMerge)
        << c.what;
  }
}

TEST_F(WordReaderTest, FieldsShowTheirResults) {
  const std::string special = Sprm8(kSpecial, 1);
  // A SYMBOL field without a separator shows its character in its font.
  TDocBuilder symbol;
  symbol.text =
      u"a\x13 SYMBOL 65 \\f \"Wingdings\" \x15"
      u"b\r";
  symbol.fieldTypes = {kTypeSymbol};
  const int end = static_cast<int>(symbol.text.find(u'\x15'));
  symbol.charRuns = {{1, special}, {2, ""}, {end, special}, {end + 1, ""}};
  symbol.fonts = {{u"Arial", 0}};
  testing::TOpened opened = Open(symbol);
  ASSERT_TRUE(opened.ok);
  const TPar& paragraph = opened.document->Par(0);
  EXPECT_EQ(Text(paragraph), u"aAb");
  const TRegFont* font = RegFontByRef(SlotAt(paragraph, 1, kCharFont));
  ASSERT_TRUE(font);
  // Font names match in any case; the process keeps the first spelling it read.
  EXPECT_EQ(AsciiLowered(font->name), u"wingdings");
  EXPECT_NE(SlotAt(paragraph, 2, kCharFont), SlotAt(paragraph, 1, kCharFont));

  // A field whose result is empty gets a space.
  TDocBuilder empty;
  empty.text = u"x\x13 PAGE \x14\x15y\r";
  empty.fieldTypes = {kTypePage};
  empty.charRuns = {{1, special}, {2, ""}, {8, special}, {10, ""}};
  opened = Open(empty);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(Text(opened.document->Par(0)), u"x y");
}

TEST_F(WordReaderTest, NotesAndSeparatorsKeepTheirPlaces) {
  // The first of two footnote references is deleted text: the second still
  // goes with the second note's text.
  TDocBuilder builder;
  builder.text =
      u"a\x02"
      u"b\x02"
      u"c\r";
  builder.footnotes =
      u"\x02"
      u"first\r\x02"
      u"second\r\r";
  builder.footnoteRefs = {{1, 1}, {3, 1}};
  builder.footnoteTexts = {0, 7, 14, 15};
  const std::string special = Sprm8(kSpecial, 1);
  builder.charRuns = {{1, special + Sprm8(kDeleted, 1)},
                      {2, ""},
                      {3, special},
                      {4, ""},
                      {6, special},
                      {7, ""},
                      {13, special},
                      {14, ""}};
  // Headers: a 2-character footnote separator, a 3-character endnote
  // separator, then the section's odd header.
  builder.headers = u"\x03\r\x03\x03\rH\r\r";
  builder.headerCps = {0, 2, 2, 2, 5, 5, 5, 5, 7, 7, 7, 7, 7, 8};
  testing::TOpened opened = Open(builder);
  ASSERT_TRUE(opened.ok);
  const TDoc& document = *opened.document;
  std::vector<const TField*> references;
  for (const auto& field : document.Fields) {
    if (field && field->kind == kFieldNoteReference) references.push_back(field.get());
  }
  ASSERT_EQ(references.size(), 1u);
  ASSERT_TRUE(references[0]->linked);
  bool linkedToSecond = false;
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    TContentWalker walker(document.Par(p).content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.isTag && item.code == kTagFieldStart && item.value == references[0]->linked->Ref())
        linkedToSecond = Text(document.Par(p)).find(u"second") != std::u16string::npos;
    }
  }
  EXPECT_TRUE(linkedToSecond);
  EXPECT_EQ(document.NoteSeparators, 2);
  std::u16string headers;
  for (std::int32_t p = document.StoryStart(kStoryHeadersFooters);
       p <= document.StoryEnd(kStoryHeadersFooters); ++p)
    headers += Text(document.Par(p));
  EXPECT_EQ(headers, u"H");
}

// Stories that lost their last paragraph mark in a damaged file open with
// it added: an empty main text gets one paragraph, and a note whose mark is
// gone keeps its text and its range in a paragraph of its own.
TEST_F(WordReaderTest, StoriesWithoutTheirLastMarkGetOne) {
  // The main text's length counts characters that no piece holds.
  TDocBuilder empty;
  empty.text = u"";
  empty.fibPatches = {{0x4C, 2}};
  testing::TOpened opened = Open(empty);
  ASSERT_TRUE(opened.ok);
  ASSERT_EQ(opened.document->StoryLen[kStoryMain], 1);
  EXPECT_EQ(opened.document->Par(0).length, 1);
  EXPECT_EQ(opened.document->Par(0).LastChar(), kSpecialParMark);

  TDocBuilder lostMark;
  lostMark.text =
      u"a\x02"
      u"b\r";
  lostMark.footnotes = std::u16string(u"\x02note\0\r", 7);  // the note's mark became NUL
  lostMark.footnoteRefs = {{1, 1}};
  lostMark.footnoteTexts = {0, 6, 7};
  const std::string special = Sprm8(kSpecial, 1);
  lostMark.charRuns = {{1, special}, {2, ""}, {3, special}, {4, ""}};
  opened = Open(lostMark);
  ASSERT_TRUE(opened.ok);
  const TDoc& document = *opened.document;
  ASSERT_EQ(document.StoryLen[kStoryMain], 1);
  ASSERT_EQ(document.StoryLen[kStoryFootnotes], 1);
  const TPar& note = document.Par(document.StoryStart(kStoryFootnotes));
  EXPECT_EQ(Text(note), u"note");
  EXPECT_EQ(note.LastChar(), kSpecialParMark);
  std::vector<int> ends;
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    TContentWalker walker(document.Par(p).content);
    for (TStreamItem item; walker.Next(item);) {
      const TField* field =
          item.isTag && item.code == kTagFieldEnd ? ObjectFromRef<TField>(item.value) : nullptr;
      if (field && field->kind == kFieldNoteText) ends.push_back(p);
    }
  }
  EXPECT_EQ(ends, std::vector<int>{document.StoryStart(kStoryFootnotes)});
}

TEST_F(WordReaderTest, NotesNeverHoldReferencesOfNotes) {
  const std::string special = Sprm8(kSpecial, 1);
  TDocBuilder base;
  base.footnotes =
      u"\x02"
      u"first\r\x02"
      u"second\r\r";
  base.footnoteTexts = {0, 7, 14, 15};
  // A field begin whose end never comes swallows the main text's last mark:
  // the notes still start a story of their own.
  TDocBuilder unclosed = base;
  unclosed.text =
      u"a\x02"
      u"b\x02"
      u"c\x13 PAGE x\r";
  unclosed.footnoteRefs = {{1, 1}, {3, 1}};
  unclosed.charRuns = {{1, special}, {2, ""}, {3, special}, {4, ""}, {5, special}, {6, ""}};
  testing::TOpened opened = Open(unclosed);
  ASSERT_TRUE(opened.ok);
  const TDoc& document = *opened.document;
  ASSERT_EQ(document.StoryLen[kStoryMain], 1);
  EXPECT_EQ(Text(document.Par(0)), u"abc");
  for (std::int32_t p = document.StoryStart(kStoryFootnotes);
       p <= document.StoryEnd(kStoryFootnotes); ++p) {
    TContentWalker walker(document.Par(p).content);
    for (TStreamItem item; walker.Next(item);) {
      const TField* field =
          item.isTag && item.code == kTagFieldStart ? ObjectFromRef<TField>(item.value) : nullptr;
      EXPECT_FALSE(field && field->kind == kFieldNoteReference) << p;
    }
  }

  // A reference placed inside the first note's text is none: the second
  // note has no reference and the document is refused.
  TDocBuilder nested = base;
  nested.text =
      u"a\x02"
      u"b\r";
  nested.footnoteRefs = {{1, 1}, {static_cast<int>(nested.text.size()) + 3, 1}};
  nested.charRuns = {{1, special}, {2, ""}};
  EXPECT_FALSE(Open(nested).ok);
}

}  // namespace
}  // namespace qm
