// Real files through the open routine and the plain-text writer: every
// corpus file opens or is refused cleanly, and the text of the RTF files
// agrees with the text LibreOffice extracts from the same documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "formats/OpenSaveTestSupport.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// White space collapsed to single blanks, trimmed; byte-order marks dropped.
std::string Normalized(std::string_view line) {
  std::string out;
  bool blank = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (line.substr(i, 3) == "\xEF\xBB\xBF") {
      i += 2;
      continue;
    }
    const bool noBreakSpace = line.substr(i, 2) == "\xC2\xA0";
    if (c <= 0x20 || noBreakSpace) {
      if (noBreakSpace) ++i;
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += static_cast<char>(c);
  }
  return out;
}

// The non-empty pieces of a text between line ends, tabs and form feeds,
// normalised. LibreOffice writes table cells on lines of their own where
// plain text separates them with tabs, so both sides split at tabs.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\n\t\f", start);
    if (end == std::string::npos) end = text.size();
    std::string line = Normalized(std::string_view(text).substr(start, end - start));
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// How many oracle lines our text holds; a line also matches without a
// leading list label, which LibreOffice writes in front of the text.
std::pair<int, int> Agreement(const std::vector<std::string>& ours,
                              const std::vector<std::string>& oracle) {
  std::map<std::string, int> available;
  for (const std::string& line : ours) ++available[line];
  auto take = [&](const std::string& line) {
    const auto found = available.find(line);
    if (found == available.end() || found->second == 0) return false;
    --found->second;
    return true;
  };
  int matched = 0;
  for (const std::string& line : oracle) {
    const std::size_t blank = line.find(' ');
    if (take(line) || (blank != std::string::npos && blank <= 12 && take(line.substr(blank + 1))))
      ++matched;
  }
  return {matched, static_cast<int>(oracle.size())};
}

fs::path OracleOf(const fs::path& corpus, const fs::path& file) {
  const std::string folder = file.parent_path().filename().string();
  const std::string stem = file.stem().string();
  if (folder != "rtf-lo") return corpus / "oracle-lo-text" / folder / (stem + ".txt");
  const bool fromDocx = fs::exists(corpus / "docx" / (stem + ".docx"));
  return corpus / "oracle-lo-text" / (fromDocx ? "docx" : "doc") / (stem + ".txt");
}

class CorpusTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corpus_ = testing::SharedDir() / "corpus";
    if (testing::SharedDir().empty() || !fs::is_directory(corpus_ / "rtf")) {
      GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
    }
  }
  fs::path corpus_;
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(CorpusTextTest, RtfFilesOpenAsTextThatAgreesWithLibreOffice) {
  int matched = 0, total = 0, files = 0;
  std::vector<std::pair<double, std::string>> least;
  for (const char* folder : {"rtf", "rtf-lo"}) {
    for (const auto& entry : fs::directory_iterator(corpus_ / folder)) {
      testing::TOpened opened = testing::OpenFile(entry.path());
      EXPECT_TRUE(opened.ok) << entry.path();
      if (!opened.ok) continue;
      ++files;
      const fs::path oracle = OracleOf(corpus_, entry.path());
      if (!fs::exists(oracle)) continue;
      const auto [ok, all] = Agreement(Lines(testing::TextInMemory(*opened.document)),
                                       Lines(testing::ReadFileBytes(oracle)));
      matched += ok;
      total += all;
      least.emplace_back(all == 0 ? 1.0 : static_cast<double>(ok) / all,
                         std::string(folder) + "/" + entry.path().filename().string());
    }
  }
  std::sort(least.begin(), least.end());
  const double share = total == 0 ? 1.0 : static_cast<double>(matched) / total;
  std::cout << "Lines agreeing with LibreOffice: " << matched << " of " << total << " ("
            << 100.0 * share << " %) in " << files << " files; agreeing least:\n";
  for (std::size_t i = 0; i < std::min<std::size_t>(8, least.size()); ++i)
    std::cout << "  " << least[i].second << ": " << 100.0 * least[i].first << " %\n";
  EXPECT_GT(files, 300);
  EXPECT_GE(share, 0.95);
}

TEST_F(CorpusTextTest, EveryOtherFileOpensOrIsRefusedCleanly) {
  int opened = 0, refused = 0;
  for (const char* folder : {"doc", "docx", "odt", "wri", "txt", "hostile"}) {
    if (!fs::is_directory(corpus_ / folder)) continue;
    for (const auto& entry : fs::directory_iterator(corpus_ / folder)) {
      testing::TOpened result = testing::OpenFile(entry.path());
      if (result.ok) {
        ++opened;
        EXPECT_EQ(result.options.format, kFormatTXT) << entry.path();
        testing::TextInMemory(*result.document);
      } else {
        ++refused;
        EXPECT_TRUE(result.options.failure == TOpenFailure::kNoReader ||
                    result.options.failure == TOpenFailure::kEncryptedNotSupported)
            << entry.path();
      }
    }
  }
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
  // Every refusal told the user why.
  EXPECT_EQ(static_cast<int>(ui_->asked.size()), refused);
}

TEST_F(CorpusTextTest, PlainTextOfTheCorpusMatchesLibreOffice) {
  const fs::path file = corpus_ / "txt" / "SampleDoc.txt";
  const fs::path oracle = corpus_ / "oracle-lo-text" / "txt" / "SampleDoc.txt";
  if (!fs::exists(file)) GTEST_SKIP() << "no corpus/txt/SampleDoc.txt";
  testing::TOpened opened = testing::OpenFile(file);
  ASSERT_TRUE(opened.ok);
  const std::vector<std::string> ours = Lines(testing::TextInMemory(*opened.document));
  EXPECT_FALSE(ours.empty());
  if (fs::exists(oracle)) {
    EXPECT_EQ(ours, Lines(testing::ReadFileBytes(oracle)));
  }
}

}  // namespace
}  // namespace qm
