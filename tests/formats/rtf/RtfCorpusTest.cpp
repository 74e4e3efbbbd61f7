// The RTF reader on real files: every RTF document of the shared corpus
// opens, its main text agrees with the text LibreOffice extracts from the
// same document, hostile files and mutations of the corpus never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "formats/CorpusTestSupport.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/rtf/RtfTestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::RtfFiles;
using testing::TAgreement;

// Our main text split as the oracle splits it: a line break ends a line.
std::vector<std::string> OurParagraphs(const TDoc& document) {
  std::vector<std::string> paragraphs;
  for (const std::string& text : testing::StoryTexts(document)) {
    // One story text can give several lines here, so the result may hold more entries than the
    // document has paragraphs. That keeps both sides of the comparison split by the same
    // NormalizedLines.
    for (std::string& line : testing::NormalizedLines(text)) paragraphs.push_back(std::move(line));
  }
  return paragraphs;
}

// Fixture that gives the tests the corpus folder and skips them where it is missing. SetUp checks
// only corpus/rtf, so a test that uses another subfolder must cope with its absence itself.
class RtfCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corpus_ = testing::SharedDir() / "corpus";
    // The test for an empty shared folder comes first because corpus_ would then be the relative
    // path "corpus", which could match a folder in the working directory.
    if (testing::SharedDir().empty() || !fs::is_directory(corpus_ / "rtf")) {
      GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus/rtf folder";
    }
  }
  fs::path corpus_;
};

TEST_F(RtfCorpusTest, EveryFileOpensAndItsTextAgreesWithLibreOffice) {
  std::vector<fs::path> files = RtfFiles(corpus_ / "rtf");
  const std::vector<fs::path> written = RtfFiles(corpus_ / "rtf-lo");
  files.insert(files.end(), written.begin(), written.end());
  // Without this check an empty list would pass: the loop would do nothing and the share would
  // default to 1.0.
  ASSERT_FALSE(files.empty());

  std::vector<TAgreement> agreements;
  int matched = 0, total = 0;
  for (const fs::path& file : files) {
    const TReadRtfResult read = ReadRtfFile(Utf8ToUtf16(file.string()));
    EXPECT_TRUE(read.ok) << file;
    // The failure is already recorded, so the loop goes on with the next file and leaves the
    // document of a failed read alone.
    if (!read.ok) continue;
    const fs::path oracle = testing::OracleOf(corpus_, file);
    // A file without an extracted text is tested for opening only and adds nothing to the totals.
    if (!fs::exists(oracle)) continue;
    TAgreement agreement = testing::Agreement(OurParagraphs(*read.document),
                                              testing::NormalizedLines(ReadFileBytes(oracle)));
    agreement.name = file.parent_path().filename().string() + "/" + file.filename().string();
    // Summing paragraphs weighs long files more than short ones: 1 of 2 and 98 of 98 give 99 of
    // 100, not the mean of 50 % and 100 %.
    matched += agreement.matched;
    total += agreement.total;
    agreements.push_back(agreement);
  }
  std::sort(agreements.begin(), agreements.end(),
            [](const TAgreement& a, const TAgreement& b) { return a.Share() < b.Share(); });
  const double share = total == 0 ? 1.0 : static_cast<double>(matched) / total;
  std::cout << "Paragraphs agreeing with LibreOffice: " << matched << " of " << total << " ("
            << 100.0 * share << " %) in " << agreements.size() << " files\nAgreeing least:\n";
  for (std::size_t i = 0; i < std::min<std::size_t>(12, agreements.size()); ++i) {
    const TAgreement& a = agreements[i];
    std::cout << "  " << a.name << ": " << a.matched << " of " << a.total << "\n";
  }
  // Ordered by the number missing instead of the share: a file with 900 of 1000 lacks 100 and
  // comes before one with 0 of 3, which led the first list.
  std::sort(agreements.begin(), agreements.end(), [](const TAgreement& a, const TAgreement& b) {
    return a.total - a.matched > b.total - b.matched;
  });
  std::cout << "Missing most paragraphs:\n";
  for (std::size_t i = 0; i < std::min<std::size_t>(8, agreements.size()); ++i) {
    const TAgreement& a = agreements[i];
    std::cout << "  " << a.name << ": " << a.total - a.matched << " of " << a.total << "\n";
  }
  EXPECT_GE(share, 0.95);
}

TEST_F(RtfCorpusTest, HostileFilesNeverCrash) {
  const fs::path folder = corpus_ / "hostile";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus/hostile folder";
  int read = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Files that are not RTF go through the reader too: it must take any bytes.
    const std::string bytes = ReadFileBytes(entry.path());
    // The result is dropped on purpose, since a refused file is as good as an opened one here;
    // only a crash or an escaping exception fails the test.
    ReadRtfDocument(bytes);
    ++read;
  }
  EXPECT_GT(read, 0);
}

// Mutations that break RTF's structure where it hurts: braces, backslashes,
// control words with extreme parameters, truncation and repeated pieces.
std::string Mutate(std::string text, std::mt19937& random) {
  // Several pieces open a group without closing it, so the seed text after the insertion lands
  // inside that group.
  static const char* const kInserts[] = {
      "{",
      "}",
      "\\",
      "\\'",
      "\\'f",
      "\\u",
      "\\u-1",
      "\\bin",
      "\\bin99999999 ",
      "\\bin5 ",
      "{\\*",
      "\\cell",
      "\\row",
      "\\trowd",
      "\\cellx-5",
      "\\sect",
      "\\par",
      "\\pard",
      "{\\footnote ",
      "{\\header ",
      "{\\field{\\*\\fldinst ",
      "{\\fldrslt ",
      "{\\pict\\pngblip ",
      "{\\*\\svgdata 789c",
      "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt ",
      "{\\listtable{\\list\\listid5{\\listlevel\\levelnfc23",
      "{\\listoverride\\listid5\\ls1",
      "\\ls1",
      "\\f99999",
      "\\cf-3",
      "\\s40000",
      "\\fs0",
      "\\uc9999",
      "\\ansicpg932",
      "\\fcharset128",
      "{\\stylesheet{\\s1 a;}",
      "{\\fonttbl{\\f0\\fcharset204 A;}",
      "{\\colortbl;\\red255;",
      "\\dropcapt1 ",
      "{\\bkmkstart a}",
      "{\\bkmkend a}",
      "\\ilvl999",
  };
  std::uniform_int_distribution<int> kind(0, 5);
  // Up to four changes build on each other. The loop ends early once a truncation or an erasure
  // has left nothing to change.
  for (int step = 0; step < 4 && !text.empty(); ++step) {
    // The range includes text.size(), so pieces can also be appended; the cases that touch an
    // existing character must therefore check the position first.
    std::uniform_int_distribution<std::size_t> at(0, text.size());
    const std::size_t position = at(random);
    switch (kind(random)) {
      case 0:
        if (position < text.size()) text[position] = static_cast<char>(random() & 0xFF);
        break;
      case 1:
        text.insert(position, kInserts[random() % std::size(kInserts)]);
        break;
      case 2:
        text.resize(position);
        break;
      case 3: {
        // The length stops at the end of the text: with 100 characters and position 95 at most 5
        // are copied.
        const std::size_t length =
            std::min<std::size_t>(random() % 200, text.size() - std::min(position, text.size()));
        const std::string piece = text.substr(position, length);
        // Eight copies go in front of the original, so the piece then stands nine times in a row.
        for (int i = 0; i < 8; ++i) text.insert(position, piece);
        break;
      }
      case 4:
        if (position < text.size()) text.erase(position, random() % 16);
        break;
      default:
        text.insert(position, std::string(random() % 64 + 1, "{}\\"[random() % 3]));
        break;
    }
  }
  return text;
}

TEST_F(RtfCorpusTest, MutatedCorpusFilesNeverCrash) {
  std::vector<fs::path> files = RtfFiles(corpus_ / "rtf");
  const std::vector<fs::path> written = RtfFiles(corpus_ / "rtf-lo");
  files.insert(files.end(), written.begin(), written.end());
  std::vector<std::string> seeds;
  for (const fs::path& file : files) {
    // Leaving out files above 64 KiB bounds the cost of the 2000 rounds below.
    if (fs::file_size(file) <= 64 * 1024) seeds.push_back(ReadFileBytes(file));
  }
  ASSERT_FALSE(seeds.empty());
  // The fixed seed gives the same random sequence on each run, so a crash can be repeated with the
  // same build and the same files in the same order.
  std::mt19937 random(20240611);
  for (int round = 0; round < 2000; ++round) {
    const std::string& seed = seeds[static_cast<std::size_t>(round) % seeds.size()];
    // Mutate works on its own copy, so the seed stays intact for the later rounds that come back
    // to it.
    const std::string mutated = Mutate(seed, random);
    // Through the open routine, so that the passes after reading see the
    // damage too.
    testing::OpenBytes(mutated, kFormatRTF, kOpenComplete);
  }
}

}  // namespace
}  // namespace qm
