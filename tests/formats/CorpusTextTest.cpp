// Real files through the open routine and the plain-text writer: every
// corpus file of a format without a reader yet is refused cleanly, and the
// plain text of the corpus reads as LibreOffice reads it. (The text of the
// RTF files is compared with LibreOffice's through xqvconv, by
// scripts/check-xqvconv-corpus.)
#include <gtest/gtest.h>

#include "formats/CorpusTestSupport.h"
#include "formats/OpenSaveTestSupport.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Plain text splits at line ends, tabs and form feeds on both sides:
// LibreOffice writes table cells on lines of their own.
std::vector<std::string> Lines(const std::string& text) {
  return testing::NormalizedLines(text, "\n\t\f");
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
  testing::TReadersWithheld noReaders_{{kFormatWord, kFormatDOCX, kFormatODT, kFormatWRI}};
};

TEST_F(CorpusTextTest, EveryOtherFileOpensOrIsRefusedCleanly) {
  int opened = 0, refused = 0;
  // Word files have their own test (WordCorpusTest).
  for (const char* folder : {"docx", "odt", "wri", "txt", "hostile"}) {
    if (!fs::is_directory(corpus_ / folder)) continue;
    for (const auto& entry : fs::directory_iterator(corpus_ / folder)) {
      if (entry.path().extension() == ".doc") continue;
      testing::TOpened result = testing::OpenFile(entry.path());
      if (result.ok) {
        ++opened;
        EXPECT_EQ(result.options.format, kFormatTXT) << entry.path();
        testing::TextInMemory(*result.document);
      } else {
        ++refused;
        // A damaged container is refused as such, never read as text.
        EXPECT_TRUE(result.options.failure == TOpenFailure::kNoReader ||
                    result.options.failure == TOpenFailure::kEncryptedNotSupported ||
                    result.options.readResult.failure == TFormatFailure::kDamaged)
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
