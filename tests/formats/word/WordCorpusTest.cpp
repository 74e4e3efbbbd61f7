// Word files of the shared corpus through the open routine: every one opens
// or is refused for a reason the user is told; the Word 6 files read by
// their own rules; hostile files and random mutations of Word documents
// never crash or hang the reader.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "document/Paragraph.h"
#include "formats/CorpusTestSupport.h"
#include "formats/word/WordReader.h"
#include "formats/word/WordTestSupport.h"
#include "formats/OpenSaveTestSupport.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class WordCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallWordReader();
    corpus_ = testing::SharedDir() / "corpus";
    if (testing::SharedDir().empty() || !fs::is_directory(corpus_ / "doc")) {
      GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
    }
  }
  fs::path corpus_;
  testing::TScriptedUserInterfaceScope ui_;
};

std::vector<fs::path> FilesOf(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(WordCorpusTest, EveryWordFileOpensOrIsRefusedForItsReason) {
  std::map<std::string, int> reasons;
  for (const fs::path& file : FilesOf(corpus_ / "doc", ".doc")) {
    ui_->asked.clear();
    testing::TOpened opened = testing::OpenFile(file);
    if (opened.ok) {
      ++reasons[opened.options.format == kFormatWord ? "read as Word" : "read as plain text"];
      continue;
    }
    ASSERT_EQ(ui_->asked.size(), 1u) << file;
    const std::string& text = ui_->asked[0].text;
    const char* reason =
        text.find("doesn't support MS Word encrypted documents") != std::string::npos ? "encrypted"
        : text.find("Documents of this version cannot be read") != std::string::npos ? "old version"
                                                                                     : "other";
    ++reasons[reason];
    EXPECT_STRNE(reason, "other") << file << ": " << text;
  }
  EXPECT_EQ(reasons["encrypted"], 3);
  EXPECT_EQ(reasons["old version"], 1);  // Word for Windows 2.0
  // WordPerfect, text and empty files go where detection sends them.
  EXPECT_EQ(reasons["read as plain text"], 4);
  EXPECT_GT(reasons["read as Word"], 110);
  for (const auto& [reason, count] : reasons) std::printf("  %s: %d\n", reason.c_str(), count);
}

TEST_F(WordCorpusTest, Word6FilesReadByTheWord6Rules) {
  for (const char* name : {"Word6.doc", "Word6_sections2.doc"}) {
    const fs::path file = corpus_ / "doc" / name;
    const std::string bytes = testing::ReadFileBytes(file);
    auto storage = platform::OpenCompoundMemory(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(storage) << name;
    std::uint8_t ident[2] = {};
    ASSERT_TRUE(storage->OpenStream("WordDocument")->ReadAt(0, ident, 2));
    EXPECT_EQ(ident[0] | ident[1] << 8, 0xA5DC) << name;
    testing::TOpened opened = testing::OpenFile(file);
    ASSERT_TRUE(opened.ok) << name;
    const auto ours = testing::NormalizedLines(testing::TextInMemory(*opened.document), "\n\t\f");
    const auto theirs = testing::NormalizedLines(
        testing::ReadFileBytes(testing::OracleOf(corpus_, file)), "\n\t\f");
    EXPECT_GE(testing::Agreement(ours, theirs).Share(), 0.9) << name;
  }
}

// A Word 95 file of the extended character set (fast saved) keeps its text
// in 16-bit units of the code page: read as bytes, its paragraphs lost most
// of their words; read as UTF-16, a unit with a high byte became a
// character of another script ("59" and two apostrophes, these in a
// Chinese font).
TEST_F(WordCorpusTest, ExtendedCharacterWord95TextIsReadIn16BitUnits) {
  const fs::path file = corpus_ / "doc" / "Bug51944.doc";
  testing::TOpened opened = testing::OpenFile(file);
  ASSERT_TRUE(opened.ok);
  const testing::TAgreement agreement = testing::Agreement(
      testing::NormalizedLines(testing::TextInMemory(*opened.document), "\n\t\f"),
      testing::NormalizedLines(testing::ReadFileBytes(testing::OracleOf(corpus_, file)), "\n\t\f"));
  EXPECT_EQ(agreement.matched, agreement.total);
  EXPECT_GT(agreement.total, 20);
}

// The file's price lists merge cells across: each group is one cell as wide
// as the group, holding the group's text and no empty paragraphs of the
// cells it took in (they pushed the text below the rows' exact height).
TEST_F(WordCorpusTest, HorizontallyMergedCellsBecomeOneCell) {
  testing::TOpened opened = testing::OpenFile(corpus_ / "doc" / "Bug49933.doc");
  ASSERT_TRUE(opened.ok);
  const std::string text = testing::TextInMemory(*opened.document);
  EXPECT_NE(text.find("\xD0\x90\xD0\xBB\xD0\xB8\xD0\xB3\xD0\xBE\xD1\x82\xD0\xB5, "
                      "\xD0\xB1\xD0\xB5\xD0\xBB\xD0\xBE\xD0\xB5 \xD0\xBF/\xD1\x81\t"
                      "\xD0\x91\xD0\xB0\xD1\x81\xD0\xB2\xD0\xB8\xD0\xBD\xD0\xB5\xD0\xBA\xD1\x81\t"),
            std::string::npos)
      << text.substr(0, 600);
  for (const auto& row : opened.document->TableRows) EXPECT_LE(row->format.cellCount, 5);
}

// The file's paragraph styles give every side a zero border code: no
// paragraph is boxed; the one rule drawn is the grey double line below the
// separator paragraphs.
TEST_F(WordCorpusTest, ZeroBorderCodesBoxNoParagraph) {
  testing::TOpened opened = testing::OpenFile(corpus_ / "doc" / "pictures_escher.doc");
  ASSERT_TRUE(opened.ok);
  int rules = 0;
  for (std::int32_t i = 0; i < opened.document->ParCount(); ++i) {
    const TBorderSet& set =
        BorderSetByIndex(GetAttr(opened.document->Par(i).format, kParBorderSet));
    for (int side : {kBorderLeft, kBorderTop, kBorderRight, kBorderInside}) {
      EXPECT_EQ(set.borders[static_cast<std::size_t>(side)].style, kNoBorder)
          << "paragraph " << i << ", side " << side;
    }
    const TBorder& bottom = set.borders[kBorderBottom];
    if (bottom.style == kNoBorder) continue;
    ++rules;
    EXPECT_EQ(bottom.style, 3) << "paragraph " << i;
    EXPECT_EQ(bottom.color, 0x808080) << "paragraph " << i;
  }
  EXPECT_GE(rules, 1);
}

TEST_F(WordCorpusTest, MainStoryTextAgreesWithLibreOffice) {
  std::vector<testing::TAgreement> agreements;
  int matched = 0, total = 0;
  for (const fs::path& file : FilesOf(corpus_ / "doc", ".doc")) {
    const fs::path oracle = testing::OracleOf(corpus_, file);
    if (!fs::exists(oracle)) continue;
    testing::TOpened opened = testing::OpenFile(file);
    if (!opened.ok || opened.options.format != kFormatWord) continue;
    testing::TAgreement agreement = testing::Agreement(
        testing::NormalizedLines(testing::TextInMemory(*opened.document), "\n\t\f"),
        testing::NormalizedLines(testing::ReadFileBytes(oracle), "\n\t\f"));
    agreement.name = file.filename().string();
    matched += agreement.matched;
    total += agreement.total;
    agreements.push_back(agreement);
  }
  ASSERT_FALSE(agreements.empty());
  std::sort(agreements.begin(), agreements.end(),
            [](const auto& a, const auto& b) { return a.total - a.matched > b.total - b.matched; });
  const double share = total == 0 ? 1.0 : static_cast<double>(matched) / total;
  std::printf("  paragraphs agreeing: %d of %d (%.1f %%) in %zu files; missing most:\n", matched,
              total, 100.0 * share, agreements.size());
  for (std::size_t i = 0; i < std::min<std::size_t>(10, agreements.size()); ++i) {
    std::printf("    %s: %d of %d\n", agreements[i].name.c_str(), agreements[i].matched,
                agreements[i].total);
  }
  EXPECT_GE(share, 0.95);
}

TEST_F(WordCorpusTest, HostileFilesAndMutationsNeverCrash) {
  for (const fs::path& file : FilesOf(corpus_ / "hostile", ".doc")) {
    testing::OpenFile(file);
  }
  // Random mutations of the streams of a small built document and of a
  // real one, so that the container stays whole and the reader sees them.
  testing::TDocBuilder builder;
  builder.text = u"Mutated text\rwith two paragraphs\r";
  builder.charRuns = {{3, testing::Sprm8(0x0835, 1)}};
  builder.styles = {{0, 1, 4095, u"Normal", "", ""}};
  builder.fonts = {{u"Arial", 0}};
  using TStreams = std::vector<std::pair<std::string, std::string>>;
  auto streamsOf = [](const std::string& file) {
    TStreams streams;
    auto storage = platform::OpenCompoundMemory(
        std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    for (const char* name : {"WordDocument", "1Table", "0Table", "Data"}) {
      auto stream = storage ? storage->OpenStream(name) : nullptr;
      if (!stream) continue;
      std::string bytes(static_cast<std::size_t>(stream->Size()), '\0');
      if (stream->ReadAt(0, bytes.data(), bytes.size())) streams.emplace_back(name, bytes);
    }
    return streams;
  };
  // One with notes, headers, fields and sections, so mutations reach their tables.
  testing::TDocBuilder stories = builder;
  stories.text =
      u"a\x02"
      u"b\x13 PAGE \x14"
      u"1\x15\x0C"
      u"c\r";
  const std::string special = testing::Sprm8(0x0855, 1);
  stories.charRuns = {{1, special},  {2, ""},  {3, special},  {4, ""},
                      {10, special}, {11, ""}, {12, special}, {13, ""}};
  stories.fieldTypes = {33};
  stories.footnotes =
      u"\x02"
      u"note\r\r";
  stories.footnoteRefs = {{1, 1}};
  stories.footnoteTexts = {0, 6, 7};
  stories.headers = u"\x03\r\x03\rH\r\r";
  stories.headerCps = {0, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6, 6, 7};
  stories.sections = {{14, testing::Sprm8(0x3009, 0)}, {16, ""}};
  ASSERT_TRUE(testing::OpenBytes(stories.Build(), kFormatWord).ok);
  const TStreams seeds[] = {streamsOf(builder.Build()), streamsOf(stories.Build()),
                            streamsOf(testing::ReadFileBytes(corpus_ / "doc" / "simple.doc"))};
  std::mt19937 random(29);
  int read = 0;
  for (int round = 0; round < 300; ++round) {
    TStreams streams = seeds[round % 3];
    for (int edit = 0; edit < 6; ++edit) {
      std::string& bytes = streams[random() % streams.size()].second;
      if (bytes.empty()) continue;
      // The FIB and the tables at the start of the table stream are hit most.
      const std::size_t span =
          random() % 2 ? std::min<std::size_t>(bytes.size(), 1536) : bytes.size();
      bytes[random() % span] = random() % 4 == 0 ? '\xFF' : static_cast<char>(random());
    }
    if (testing::OpenBytes(platform::BuildCompoundFile(streams).value(), kFormatWord).ok) ++read;
  }
  std::printf("  %d of 300 mutations read\n", read);
}

}  // namespace
}  // namespace qm
