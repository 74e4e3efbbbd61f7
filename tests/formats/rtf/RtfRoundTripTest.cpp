// The RTF writer on real files, through the round-trip test every writer
// uses: every RTF document of the shared corpus, read, written and read
// again, gives the same model, and written again gives the same bytes; in
// normal and in compact mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "formats/RoundTripTestSupport.h"
#include "formats/rtf/RtfWriterTestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class RtfRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corpus_ = testing::SharedDir() / "corpus";
    files_ = testing::CorpusRtfFiles(corpus_);
    if (testing::SharedDir().empty() || files_.empty())
      GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus/rtf folder";
  }
  testing::TDefaultFontScope defaults_;
  fs::path corpus_;
  std::vector<fs::path> files_;
};

// Normal mode is what a copy to memory writes; compact mode is what a file
// save writes with the option "Save compact RTF documents". RTF carries the
// whole model: nothing is left out of the comparison.
TEST_F(RtfRoundTripTest, EveryCorpusFileReadsBackAsTheSameModelAndWritesTheSameBytes) {
  testing::TTempFolder folder;
  const fs::path target = folder / "copy.rtf";
  const auto readRtf = [](const std::string& bytes) { return testing::OpenRtf(bytes); };
  const std::vector<testing::TRoundTripFormat> formats = {
      {"RTF", [](TDoc& document) { return testing::RtfInMemory(document); }, readRtf, {}},
      {"compact RTF",
       [&](TDoc& document) {
         return testing::WriteToFile(document, target, kFormatRTF, kLoadSaveCompactRtf);
       },
       readRtf,
       {}},
  };
  const testing::TRoundTripFigures figures = testing::CheckRoundTrips(files_, formats);
  EXPECT_GT(figures.read, 0);
}

}  // namespace
}  // namespace qm
