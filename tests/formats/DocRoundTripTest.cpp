// Every corpus document the program opens, saved as a Word 97-2003 file and
// read back by our Word reader, gives the same model (what the format cannot
// carry left out with its reason); the files that still differ are counted
// against the figure last measured, with the first differing line of each
// tallied so that a new kind of difference shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "formats/DocWriterTestSupport.h"
#include "formats/DocxReader.h"
#include "formats/OdtReader.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusFiles(const fs::path& corpus) {
  std::vector<fs::path> files = testing::CorpusRtfFiles(corpus);
  for (const char* folder : {"doc", "docx", "odt"}) {
    if (!fs::is_directory(corpus / folder)) continue;
    for (const auto& entry : fs::directory_iterator(corpus / folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The differing files are counted, not failed one by one: a count above the
// figure measured when the writer was built is a new difference.
constexpr int kKnownDifferingFiles = 192;

TEST(DocRoundTripTest, CorpusFilesReadBackAsTheSameModel) {
  const fs::path corpus = testing::SharedDir() / "corpus";
  const std::vector<fs::path> files = CorpusFiles(corpus);
  if (testing::SharedDir().empty() || files.empty())
    GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
  testing::TDefaultFontScope defaults;
  InstallDocReader();
  InstallDocxReader();
  InstallOdtReader();
  int read = 0, differ = 0, failed = 0;
  std::map<std::string, int> firstLines;
  for (const fs::path& file : files) {
    testing::TOpened first = testing::OpenFile(file);
    if (!first.ok) continue;
    ++read;
    const std::string written = testing::DocInMemory(*first.document);
    if (written.empty()) {
      ADD_FAILURE() << file << ": the writer failed";
      ++failed;
      continue;
    }
    testing::TOpened second = testing::OpenDocBytes(written);
    if (!second.ok) {
      ADD_FAILURE() << file << ": what was written does not read back: "
                    << second.options.readResult.detail;
      ++failed;
      continue;
    }
    const std::string difference = testing::FirstDifference(
        testing::DocCarriedDump(*first.document), testing::DocCarriedDump(*second.document));
    if (difference.empty()) continue;
    ++differ;
    const std::string line = difference.substr(difference.find('\n') + 3);
    ++firstLines[line.substr(0, line.find_first_of(" \n"))];
    if (std::getenv("QUILMERE_SHOW_DIFFERENCES"))
      std::cout << file.filename().string() << ": " << difference << "\n";
  }
  std::cout << files.size() << " files, " << read << " read, " << differ
            << " differ in the model; first lines:";
  for (const auto& [line, count] : firstLines) std::cout << " " << line << " " << count << ";";
  std::cout << "\n";
  EXPECT_GT(read, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_LE(differ, kKnownDifferingFiles);
}

}  // namespace
}  // namespace qm
