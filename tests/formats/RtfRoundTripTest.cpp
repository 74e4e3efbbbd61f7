// The RTF writer on real files: every RTF document of the shared corpus,
// read, written and read again, gives the same model, and written again
// gives the same bytes; in normal and in compact mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <vector>

#include "formats/RtfWriterTestSupport.h"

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
// save writes with the option "Save compact RTF documents".
TEST_F(RtfRoundTripTest, EveryCorpusFileReadsBackAsTheSameModelAndWritesTheSameBytes) {
  testing::TTempFolder folder;
  const fs::path target = folder / "copy.rtf";
  int read = 0, failures = 0;
  for (const fs::path& file : files_) {
    const std::string name = file.parent_path().filename().string() + "/" + file.filename().string();
    testing::TOpened first = testing::OpenFile(file);
    if (!first.ok) continue;  // a file the reader refuses is the reader's matter
    ++read;
    for (const bool compact : {false, true}) {
      auto write = [&](TDoc& document) {
        return compact ? testing::WriteToFile(document, target, kFormatRTF, kLoadSaveCompactRtf)
                       : testing::RtfInMemory(document);
      };
      const std::string written = write(*first.document);
      ASSERT_FALSE(written.empty()) << name;
      testing::TOpened second = testing::OpenRtf(written);
      ASSERT_TRUE(second.ok) << name;
      const std::string difference = testing::FirstDifference(
          testing::RoundTripDump(*first.document), testing::RoundTripDump(*second.document));
      const bool sameBytes = write(*second.document) == written;
      if (difference.empty() && sameBytes) continue;
      ++failures;
      ADD_FAILURE() << name << (compact ? " (compact)" : "") << ": "
                    << (difference.empty() ? "bytes differ" : difference);
    }
  }
  std::cout << files_.size() << " files, " << read << " read, " << failures << " differ\n";
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace qm
