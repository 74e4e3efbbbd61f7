// Every corpus document the program opens, saved as DOCX and read back by our
// DOCX reader, gives the same model (what DOCX cannot carry left out with its
// reason), and saving what was read back gives the same bytes; the files that
// still differ are counted against the figure last measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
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

// What DOCX cannot carry, each left out of both dumps.
std::vector<testing::TCannotCarry> CannotCarry() {
  return {
      {"shading patterns", "rows and cells take a fill colour, not a pattern colour and share",
       testing::LeaveOutByReplacing(R"(shading (\S+) \S+ \S+)", "shading $1")},
      {"the order of the field list", "DOCX keeps fields where they stand, not their list",
       testing::LeaveOutByReplacing(R"(\nfields [^\n]*)", "")},
      {"the extent a picture header states for a bitmap",
       "DOCX keeps a bitmap's pixels and its shown size, not an extent of its own",
       testing::LeaveOutByReplacing(R"((picture [12] bytes \d+ sum \d+ metafile \d+ \d+) \d+ \d+)", "$1")},
      {"a row's indent apart from its left edge",
       "DOCX places a table by its indent, which reads back as the left edge of its first row",
       testing::LeaveOutByReplacing(R"( indent -?\d+ height)", " height")},
      {"lone surrogates", "XML text cannot hold them; U+FFFD stands in",
       testing::LeaveOutByReplacing(R"(\\uD[89A-F][0-9A-F][0-9A-F])", "\\uFFFD")},
  };
}

// The first member of two packages that differs, with the text around the
// first differing byte.
std::string FirstDifferentPart(const std::string& first, const std::string& second) {
  const auto a = testing::PackageMembers(first);
  const auto b = testing::PackageMembers(second);
  for (const auto& [name, bytes] : a) {
    const auto other = b.find(name);
    if (other == b.end()) return name + " is missing";
    if (other->second == bytes) continue;
    const auto at =
        std::mismatch(bytes.begin(), bytes.end(), other->second.begin(), other->second.end());
    const std::size_t from = static_cast<std::size_t>(at.first - bytes.begin());
    const std::size_t start = from > 80 ? from - 80 : 0;
    return name + "\n  " + bytes.substr(start, 240) + "\n  " + other->second.substr(start, 240);
  }
  return "members differ in number or order";
}

// The differing files are counted, not failed one by one: a count above the
// figure measured when the writer was built is a new difference.
constexpr int kKnownDifferingFiles = 45;

TEST(DocxRoundTripTest, CorpusFilesReadBackAsTheSameModel) {
  const fs::path corpus = testing::SharedDir() / "corpus";
  const std::vector<fs::path> files = CorpusFiles(corpus);
  if (testing::SharedDir().empty() || files.empty())
    GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
  testing::TDefaultFontScope defaults;
  InstallDocxReader();
  testing::TRoundTripFormat format{"DOCX", {}, {}, CannotCarry()};
  // QUILMERE_ROUNDTRIP_VERBOSE=1 names every differing file with its first difference.
  const bool verbose = std::getenv("QUILMERE_ROUNDTRIP_VERBOSE") != nullptr;
  int read = 0, differ = 0, bytesDiffer = 0;
  std::map<std::string, int> firstLines;
  for (const fs::path& file : files) {
    testing::TOpened first = testing::OpenFile(file);
    if (!first.ok) continue;
    ++read;
    const std::string written = testing::DocxInMemory(*first.document);
    ASSERT_FALSE(written.empty()) << file;
    testing::TOpened second = testing::OpenDocx(written);
    ASSERT_TRUE(second.ok) << file << ": what was written does not read back";
    const std::string difference =
        testing::FirstDifference(testing::CarriedDump(*first.document, format),
                                 testing::CarriedDump(*second.document, format));
    if (!difference.empty()) {
      ++differ;
      if (verbose) std::cout << file.filename().string() << ": " << difference << "\n";
      const std::string line = difference.substr(difference.find('\n') + 3);
      ++firstLines[line.substr(0, line.find_first_of(" \n"))];
    } else if (const std::string again = testing::DocxInMemory(*second.document);
               again != written) {
      ++bytesDiffer;
      if (verbose)
        std::cout << file.filename().string() << ": " << FirstDifferentPart(written, again) << "\n";
    }
  }
  std::cout << files.size() << " files, " << read << " read, " << differ << " differ in the model, "
            << bytesDiffer << " write other bytes; first lines:";
  for (const auto& [line, count] : firstLines) std::cout << " " << line << " " << count << ";";
  std::cout << "\n";
  EXPECT_GT(read, 0);
  EXPECT_LE(differ + bytesDiffer, kKnownDifferingFiles);
}

}  // namespace
}  // namespace qm
