// The OpenDocument text and Windows Write readers on real files: every
// file of the shared corpus opens or is refused for a reason, counted by
// reason, and the main text agrees with the text LibreOffice extracts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "formats/CorpusTestSupport.h"
#include "formats/odt/OdtReader.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/rtf/RtfTestSupport.h"
#include "formats/write/WriteReader.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TAgreement;

// Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tabs count as line ends here and in the LibreOffice text, so a cell or column set off by a tab
// on one side and by a new line on the other still compares equal.
std::vector<std::string> OurLinesSplitAtTabs(const TDoc& document) {
  std::vector<std::string> lines;
  for (const std::string& text : testing::StoryTexts(document)) {
    for (std::string& line : testing::NormalizedLines(text, "\n\t"))
      lines.push_back(std::move(line));
  }
  return lines;
}

// For files that did not open. The reader's own finding comes first; the open routine's failure is
// consulted only when the reader reported neither encryption nor damage.
std::string ReaderRefusalReason(const testing::TOpened& opened) {
  switch (opened.options.readResult.failure) {
    case TFormatFailure::kEncrypted:
      return "encrypted";
    case TFormatFailure::kDamaged:
      return "damaged";
    default:
      return opened.options.failure == TOpenFailure::kFormatRefused ? "not the format" : "other";
  }
}

// The line counts are summed over the files, so long documents weigh more: 90 of 100 lines and 10
// of 10 give 100 / 110, about 0.91, and not the mean of 0.95.
struct TCorpusRun {
  int files = 0;
  int opened = 0;
  int matched = 0;
  int total = 0;
  std::map<std::string, int> refused;
  std::map<std::string, std::string> refusedFiles;
  std::vector<TAgreement> agreements;

  // With no lines to compare the share is 1.0, which also avoids dividing by zero.
  double Share() const { return total == 0 ? 1.0 : static_cast<double>(matched) / total; }
};

// Opens each file with the given extension, compares it with the text LibreOffice extracted, and
// prints a summary before returning, so the figures are in the log even when the caller's checks
// fail.
TCorpusRun RunFolder(const fs::path& corpus, const std::string& folder, const char* extension) {
  TCorpusRun run;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(corpus / folder)) {
    if (entry.is_regular_file() && entry.path().extension() == extension)
      files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes runs comparable.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    ++run.files;
    const testing::TOpened result = testing::OpenFile(file);
    if (!result.ok) {
      const std::string reason = ReaderRefusalReason(result);
      ++run.refused[reason];
      run.refusedFiles[file.filename().string()] = reason;
      continue;
    }
    ++run.opened;
    const fs::path oracle = testing::OracleOf(corpus, file);
    // A file without an extracted text still counts as opened but adds nothing to the agreement.
    if (!fs::exists(oracle)) continue;
    TAgreement agreement = testing::Agreement(OurLinesSplitAtTabs(*result.document),
                                              testing::NormalizedLines(ReadAll(oracle), "\n\t"));
    agreement.name = file.filename().string();
    run.matched += agreement.matched;
    run.total += agreement.total;
    run.agreements.push_back(agreement);
  }
  // Lowest share first, so the list printed below names the files to look at first.
  std::sort(run.agreements.begin(), run.agreements.end(),
            [](const TAgreement& a, const TAgreement& b) { return a.Share() < b.Share(); });
  std::cout << folder << ": opened " << run.opened << " of " << run.files << "; refused:";
  for (const auto& [reason, count] : run.refused) std::cout << " " << reason << " " << count;
  std::cout << "\nLines agreeing with LibreOffice: " << run.matched << " of " << run.total << " ("
            << 100.0 * run.Share() << " %)\nAgreeing least:\n";
  // The template argument is spelled out because the literal 8 and size() differ in type. Fewer
  // than eight files simply give a shorter list.
  for (std::size_t i = 0; i < std::min<std::size_t>(8, run.agreements.size()); ++i) {
    const TAgreement& a = run.agreements[i];
    std::cout << "  " << a.name << ": " << a.matched << " of " << a.total << "\n";
  }
  return run;
}

class OdtWriteCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corpus_ = testing::SharedDir() / "corpus";
    // The empty folder is tested on its own: corpus_ would then be the relative path "corpus",
    // which might exist in the working directory.
    if (testing::SharedDir().empty() || !fs::is_directory(corpus_ / "odt") ||
        !fs::is_directory(corpus_ / "wri")) {
      GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus/odt and corpus/wri";
    }
    // Reached only when both folders exist, because GTEST_SKIP returns from SetUp; the test body
    // is then not run either.
    InstallOdtReader();
    InstallWriteReader();
  }
  fs::path corpus_;
};

TEST_F(OdtWriteCorpusTest, OpenDocumentFilesOpenOrSayWhyAndAgreeWithLibreOffice) {
  const TCorpusRun run = RunFolder(corpus_, "odt", ".odt");
  ASSERT_GT(run.files, 0);
  // Only the encrypted package is refused, and it says so.
  for (const auto& [name, reason] : run.refusedFiles) {
    // A refusal is accepted only where LibreOffice has no extracted text either. A file it could
    // read has to open here too.
    EXPECT_FALSE(
        fs::exists(corpus_ / "oracle-lo-text" / "odt" / (fs::path(name).stem().string() + ".txt")))
        << name << " refused as " << reason;
  }
  const auto encrypted = run.refusedFiles.find("tika-testODTEncrypted.odt");
  // Stops before the iterator is used if the encrypted package was not refused.
  ASSERT_NE(encrypted, run.refusedFiles.end());
  EXPECT_EQ(encrypted->second, "encrypted");
  EXPECT_GE(run.Share(), 0.95);
}

TEST_F(OdtWriteCorpusTest, WriteFilesOpenAndAgreeWithLibreOffice) {
  const TCorpusRun run = RunFolder(corpus_, "wri", ".wri");
  ASSERT_GT(run.files, 0);
  // No refusal is tolerated for this format, unlike the OpenDocument run.
  EXPECT_EQ(run.opened, run.files);
  EXPECT_GE(run.Share(), 0.95);
}

TEST_F(OdtWriteCorpusTest, HostileFilesNeverCrashEitherReader) {
  const fs::path folder = corpus_ / "hostile";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus/hostile folder";
  int read = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = ReadAll(entry.path());
    // Each file goes to both readers by naming the format, whatever its extension. The result is
    // dropped on purpose: opening and refusing are equally good, and returning at all is what is
    // tested.
    for (const std::int32_t format : {kFormatODT, kFormatWRI})
      testing::OpenBytes(bytes, format, kOpenComplete | kOpenNoFormatQuestion);
    ++read;
  }
  // An empty folder would otherwise pass without having tested anything.
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace qm
