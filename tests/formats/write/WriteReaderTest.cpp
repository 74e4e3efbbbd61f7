// The Windows Write reader on files built byte by byte: code pages from
// font names, the program's defaults for runs without a block, tab stops,
// header paragraphs and pictures, and damaged files refused with the
// damaged kind instead of a crash.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ByteOrder.h"
#include "core/Fonts.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "document/Shapes.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/rtf/RtfTestSupport.h"
#include "formats/write/WriteReader.h"

namespace qm {
namespace {

using testing::ParText8;

// A run of a property page: the text up to `limit` (a file offset) takes
// the block; no block stands for the program's default (0xFFFF).
struct TRun {
  std::uint32_t limit;
  std::optional<std::string> block;
};

// A Write file: the text from byte 128, one character page, one paragraph
// page and a font table.
struct TWriFile {
  std::string text;
  std::vector<TRun> charRuns;
  std::vector<TRun> parRuns;
  std::vector<std::string> fonts;

  std::uint32_t TextEnd() const { return 128 + static_cast<std::uint32_t>(text.size()); }

  static std::string Page(std::uint32_t firstChar, const std::vector<TRun>& runs) {
    std::string page(128, '\0');
    std::size_t blockAt = 4 + 6 * runs.size();
    for (std::size_t i = 0; i < runs.size(); ++i) {
      std::string descriptor;
      PutLe32(descriptor, runs[i].limit);
      if (runs[i].block) {
        PutLe16(descriptor, static_cast<std::uint32_t>(blockAt - 4));
        page[blockAt] = static_cast<char>(runs[i].block->size());
        page.replace(blockAt + 1, runs[i].block->size(), *runs[i].block);
        blockAt += 1 + runs[i].block->size();
      } else {
        PutLe16(descriptor, 0xFFFF);
      }
      page.replace(4 + 6 * i, 6, descriptor);
    }
    std::string first;
    PutLe32(first, firstChar);
    page.replace(0, 4, first);
    page[127] = static_cast<char>(runs.size());
    return page;
  }

  std::string Bytes() const {
    const std::uint32_t textPages = (TextEnd() + 127) / 128;
    const std::uint32_t parPage = textPages + 1;
    const std::uint32_t fontPage = parPage + 1;
    std::string header(128, '\0');
    auto put16 = [&header](std::size_t at, std::uint32_t value) {
      header[at] = static_cast<char>(value & 0xFF);
      header[at + 1] = static_cast<char>(value >> 8);
    };
    put16(0, 0xBE31);
    put16(4, 0xAB00);
    put16(14, TextEnd() & 0xFFFF);
    put16(16, TextEnd() >> 16);
    put16(18, parPage);
    put16(28, fontPage);
    put16(96, fontPage + 1);
    std::string bytes = header + text;
    bytes.resize(textPages * 128, '\0');
    bytes += Page(128, charRuns);
    bytes += Page(128, parRuns);
    std::string table;
    PutLe16(table, static_cast<std::uint32_t>(fonts.size()));
    for (const std::string& font : fonts) {
      PutLe16(table, static_cast<std::uint32_t>(font.size() + 2));
      table += '\x00';  // family
      table += font;
      table += '\0';
    }
    PutLe16(table, 0);
    table.resize(128, '\0');
    return bytes + table;
  }
};

std::string ParBlockWithTabs(int count) {
  std::string block(78, '\0');
  block[0] = 61;
  block[10] = static_cast<char>(240);
  for (int i = 0; i < count && i < 14; ++i) {
    const int position = 720 * (i + 1);
    block[22 + 4 * i] = static_cast<char>(position & 0xFF);
    block[23 + 4 * i] = static_cast<char>(position >> 8);
  }
  return block;
}

testing::TOpened OpenWri(const std::string& bytes) {
  InstallWriteReader();
  return testing::OpenBytes(bytes, kFormatWRI, kOpenComplete);
}

TEST(WriteReaderTest, FontsCodePagesAndTheProgramDefault) {
  // "\xC0" is CYRILLIC CAPITAL A in code page 1251 and A WITH GRAVE in 1252.
  TWriFile file;
  file.text = "\xC0\xC0\r\n";
  file.fonts = {"Arial Cyr"};
  file.charRuns = {{129, std::string("\x01\x01", 2)},  // font 0, bold
                   {file.TextEnd(), std::nullopt}};
  file.parRuns = {{file.TextEnd(), std::string()}};
  const testing::TOpened opened = OpenWri(file.Bytes());
  ASSERT_TRUE(opened.ok);
  const TPar& paragraph = opened.document->Par(0);
  EXPECT_EQ(ParText8(paragraph), "\u0410\u00C0");
  const std::int32_t arialCyr = FindOrAddFont(u"Arial Cyr").ref;
  TFontFormat defaults;
  SetDefaultCharFormatWithFont(defaults);
  EXPECT_EQ(testing::SlotAt(paragraph, 0, kCharFont, defaults[kCharFont]), arialCyr);
  EXPECT_EQ(testing::SlotAt(paragraph, 0, kCharBold, 0), 1);
  // Block 0xFFFF: the program's default format, not the file's default block.
  EXPECT_EQ(testing::SlotAt(paragraph, 1, kCharFont, defaults[kCharFont]), defaults[kCharFont]);
  EXPECT_EQ(testing::SlotAt(paragraph, 1, kCharBold, 0), 0);
}

TEST(WriteReaderTest, ParagraphFormatsKeepAllFourteenTabStops) {
  TWriFile file;
  file.text = "a\tb\r\nc\r\n";
  file.charRuns = {{file.TextEnd(), std::nullopt}};
  std::string centred = ParBlockWithTabs(14);
  centred[1] = 1;
  file.parRuns = {{133, centred}, {file.TextEnd(), std::string()}};
  const testing::TOpened opened = OpenWri(file.Bytes());
  ASSERT_TRUE(opened.ok);
  const TDoc& document = *opened.document;
  EXPECT_EQ(ParText8(document.Par(0)), "a\tb");
  EXPECT_EQ(ParText8(document.Par(1)), "c");
  EXPECT_EQ(GetAttr(document.Par(0).format, kParAlignment), 1);
  const std::int32_t table = GetAttr(document.Par(0).format, kParTabTable);
  ASSERT_GT(table, 0);
  EXPECT_EQ(SharedTabManager().Table(table).size(), 14u);
  EXPECT_EQ(GetAttr(document.Par(1).format, kParAlignment), 0);
}

TEST(WriteReaderTest, HeaderParagraphsAndBitmapsLeaveNoTraceMetafilesStayInline) {
  // Blocks as long as the byte that marks them.
  std::string header(17, '\0');
  header[16] = 0x02;
  std::string picture(17, '\0');
  picture[16] = 0x10;
  auto pictureText = [](std::uint16_t mapMode, const std::string& data) {
    std::string text(40, '\0');
    text[0] = static_cast<char>(mapMode & 0xFF);
    text[10] = static_cast<char>(0xA0);  // 1440 twips wide and high
    text[11] = 0x05;
    text[12] = static_cast<char>(0xA0);
    text[13] = 0x05;
    text[32] = static_cast<char>(data.size());
    return text + data + "\r\n";
  };
  TWriFile file;
  const std::string headerText = "Header\r\n";
  const std::string bitmap = pictureText(0xE3, "BITMAPDATA");
  const std::string metafile = pictureText(8, std::string(18, '\x01'));
  file.text = headerText + bitmap + metafile + "Body\r\n";
  file.charRuns = {{file.TextEnd(), std::nullopt}};
  std::uint32_t at = 128;
  file.parRuns = {{at += static_cast<std::uint32_t>(headerText.size()), header},
                  {at += static_cast<std::uint32_t>(bitmap.size()), picture},
                  {at += static_cast<std::uint32_t>(metafile.size()), picture},
                  {file.TextEnd(), std::string()}};
  const testing::TOpened opened = OpenWri(file.Bytes());
  ASSERT_TRUE(opened.ok);
  const TDoc& document = *opened.document;
  EXPECT_EQ(testing::MainTexts(document), std::vector<std::string>{"Body"});
  ASSERT_EQ(document.Shapes.size(), 1u);
  EXPECT_EQ(document.Shapes[0]->graphic.metafileMapMode, 8);
  EXPECT_EQ(document.Shapes[0]->props.naturalWidth, 1440);
  // The picture stands at the start of the paragraph that takes the text.
  EXPECT_EQ(document.Par(0).length, 6);
}

TEST(WriteReaderTest, DamagedFilesAreRefusedNeverRead) {
  TWriFile good;
  good.text = "Text\r\n";
  good.charRuns = {{good.TextEnd(), std::nullopt}};
  good.parRuns = {{good.TextEnd(), std::string()}};
  const std::string bytes = good.Bytes();
  ASSERT_TRUE(OpenWri(bytes).ok);

  auto with16 = [&bytes](std::size_t at, std::uint16_t value) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(value & 0xFF);
    changed[at + 1] = static_cast<char>(value >> 8);
    return changed;
  };
  TWriFile backwards = good;
  backwards.charRuns = {{131, std::nullopt}, {130, std::nullopt}};
  TWriFile outsidePage = good;
  outsidePage.charRuns = {{good.TextEnd(), std::nullopt}};
  std::string blockPastPage = outsidePage.Bytes();
  blockPastPage[256 + 8] = 125;  // the block offset: 125 + 4 is past the count byte
  blockPastPage[256 + 9] = 0;
  TWriFile lyingPicture = good;
  std::string picture(78, '\0');
  picture[16] = 0x10;
  lyingPicture.text = std::string(40, '\0') + "\r\n";
  lyingPicture.text[0] = 8;
  lyingPicture.text[32] = 100;  // more data than the paragraph holds
  lyingPicture.charRuns = {{lyingPicture.TextEnd(), std::nullopt}};
  lyingPicture.parRuns = {{lyingPicture.TextEnd(), picture}};

  const std::pair<const char*, std::string> cases[] = {
      {"truncated to its header", bytes.substr(0, 100)},
      {"text end beyond the file", with16(14, 0x7000)},
      {"paragraph pages beyond the file", with16(18, 0x0200)},
      {"runs not moving forward", backwards.Bytes()},
      {"block outside its page", blockPastPage},
      {"picture larger than its paragraph", lyingPicture.Bytes()},
  };
  for (const auto& [name, damaged] : cases) {
    const testing::TOpened opened = OpenWri(damaged);
    EXPECT_FALSE(opened.ok) << name;
    EXPECT_EQ(opened.options.failure, TOpenFailure::kReaderFailed) << name;
    EXPECT_EQ(opened.options.readResult.failure, TFormatFailure::kDamaged) << name;
  }
}

// A file cut at a page boundary passes every test of its header; what was
// read is kept and the user is told that the rest is missing.
TEST(WriteReaderTest, AFileCutBeforeItsFontTableOpensWithAWarning) {
  TWriFile file;
  file.text = "Text\r\n";
  file.charRuns = {{file.TextEnd(), std::nullopt}};
  file.parRuns = {{file.TextEnd(), std::string()}};
  file.fonts = {"Arial"};
  const std::string whole = file.Bytes();
  EXPECT_TRUE(OpenWri(whole).options.partialRead.Ok());

  const testing::TOpened cut = OpenWri(whole.substr(0, whole.size() - 128));
  ASSERT_TRUE(cut.ok);
  EXPECT_EQ(ParText8(cut.document->Par(0)), "Text");
  EXPECT_EQ(cut.options.partialRead.failure, TFormatFailure::kDamaged);
  EXPECT_EQ(cut.options.partialRead.detail, "the file ends before the 5 pages its header gives");
}

TEST(WriteReaderTest, CountBytesLongerThanTheirBlockReadOnlyTheBlock) {
  TWriFile file;
  file.text = "ab\r\n";
  // A character block claiming 255 bytes, and the same in a paragraph block:
  // each takes only what its format's block holds.
  file.charRuns = {{file.TextEnd(), std::string("\x00\x01\x30\x01\x00\x00", 6)}};
  file.parRuns = {{file.TextEnd(), std::string(70, '\x01')}};
  std::string bytes = file.Bytes();
  const std::size_t charPage = 256;
  bytes[charPage + 4 + 6] = static_cast<char>(255);
  const std::size_t parPage = 384;
  bytes[parPage + 4 + 6] = static_cast<char>(255);
  const testing::TOpened opened = OpenWri(bytes);
  ASSERT_TRUE(opened.ok);
  const TPar& paragraph = opened.document->Par(0);
  EXPECT_EQ(ParText8(paragraph), "ab");
  EXPECT_EQ(testing::SlotAt(paragraph, 0, kCharSize, 0), 0x30);
  EXPECT_EQ(testing::SlotAt(paragraph, 0, kCharUnderline, 0), 1);
}

}  // namespace
}  // namespace qm
