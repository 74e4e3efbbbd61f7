// Every corpus document the program opens, saved as DOCX and read back by our
// DOCX reader, gives the same model (what DOCX cannot carry left out with its
// reason), and saving what was read back gives the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "formats/DocxWriterTestSupport.h"
#include "formats/RoundTripTestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusFiles(const fs::path& corpus) {
  std::vector<fs::path> files = testing::CorpusRtfFiles(corpus);
  if (fs::is_directory(corpus / "docx")) {
    for (const auto& entry : fs::directory_iterator(corpus / "docx")) {
      if (entry.is_regular_file() && entry.path().extension() == ".docx")
        files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(DocxRoundTripTest, EveryCorpusFileReadsBackAsTheSameModelAndWritesTheSameBytes) {
  const fs::path corpus = testing::SharedDir() / "corpus";
  const std::vector<fs::path> files = CorpusFiles(corpus);
  if (testing::SharedDir().empty() || files.empty())
    GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
  testing::TDefaultFontScope defaults;
  InstallDocxReader();
  const std::vector<testing::TRoundTripFormat> formats = {
      {"DOCX", [](TDoc& document) { return testing::DocxInMemory(document); },
       [](const std::string& bytes) { return testing::OpenDocx(bytes); },
       {}},
  };
  const testing::TRoundTripFigures figures = testing::CheckRoundTrips(files, formats);
  EXPECT_GT(figures.read, 0);
}

}  // namespace
}  // namespace qm
