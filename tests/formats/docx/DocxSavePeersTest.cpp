// Other programs on our DOCX files: every corpus document the program opens,
// saved as DOCX, passes the archive and XML checks, opens in python-docx, and
// LibreOffice and pandoc read it with the text they read from the original.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "formats/CorpusTestSupport.h"
#include "formats/docx/DocxWriterTestSupport.h"
#include "support/ExternalTools.h"
#include "support/PeerSample.h"
#include "support/TempFiles.h"

namespace qm::docx_save_peers {
namespace {

namespace fs = std::filesystem;

// The share of paragraphs a peer must read as it reads the original. The
// whole corpus reaches 99 % with both; the quarter sampled by default holds
// the few files LibreOffice reads most differently (97.6 % there) and gives
// 99.4 % with pandoc.
constexpr double kLibreOfficeShare = 0.95;
constexpr double kPandocShare = 0.98;

struct TSaved {
  std::string key;  // "rtf/name"
  fs::path original;
  fs::path ours;
};

// Each corpus document the program opens, saved as DOCX under `work`: every
// fourth of each folder, which keeps the peers' runs to minutes, as
// testing::PeerSample widens it; the shares asserted over it keep it whole.
std::vector<TSaved> SaveCorpus(const fs::path& corpus, const fs::path& work) {
  std::vector<TSaved> saved;
  for (const char* folder : {"rtf", "rtf-lo", "docx", "doc", "odt"}) {
    if (!fs::is_directory(corpus / folder)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus / folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& original :
         testing::PeerSample(files, 4, std::string("corpus/") + folder,
                             testing::TThinning::kNever)) {
      testing::TOpened read = testing::OpenFile(original);
      if (!read.ok) continue;  // a file the reader refuses is the reader's matter
      const std::string bytes = testing::DocxInMemory(*read.document);
      EXPECT_FALSE(bytes.empty()) << original;
      TSaved file{std::string(folder) + "/" + original.stem().string(), original,
                  work / "ours" / folder / (original.stem().string() + ".docx")};
      fs::create_directories(file.ours.parent_path());
      testing::WriteFileBytes(file.ours, bytes);
      saved.push_back(std::move(file));
    }
  }
  return saved;
}

// pandoc's plain text of a table is drawn: rule lines of dashes, a line of
// "=" under a header row, and grid rows framed and split by "|", with cells
// wrapped to the widths pandoc gives the columns. Which rule a row gets
// follows table properties our model does not keep (the table look's header
// row, tables nested in cells, which the model holds as the cell's own
// paragraphs), so the drawing is left out on both sides: rule lines are
// dropped and each cell of a grid row is a piece of its own. The text in the
// cells is compared as any other.
bool IsTableRule(std::string_view line) {
  return line.find_first_not_of("-=+|: ") == std::string_view::npos;
}

std::vector<std::string> PandocTextPieces(std::string_view text) {
  std::vector<std::string> pieces;
  for (std::string& line : testing::NormalizedLines(text)) {
    if (IsTableRule(line)) continue;
    if (!line.starts_with('|')) {
      pieces.push_back(std::move(line));
      continue;
    }
    for (std::string& cell : testing::NormalizedLines(line, "|")) {
      if (!IsTableRule(cell)) pieces.push_back(std::move(cell));
    }
  }
  return pieces;
}

// Paragraph agreement of a peer's text of ours with its text of the
// original, over all files; the worst files are printed.
void ExpectAgreement(const char* peer, const std::map<std::string, std::string>& originals,
                     const std::map<std::string, std::string>& ours, double wanted,
                     std::vector<std::string> (*pieces)(std::string_view) = nullptr) {
  int matched = 0, total = 0;
  std::vector<testing::TAgreement> files;
  const auto split = [&](std::string_view text) {
    return pieces ? pieces(text) : testing::NormalizedLines(text);
  };
  for (const auto& [key, text] : originals) {
    const auto found = ours.find(key);
    testing::TAgreement agreement = testing::Agreement(
        split(found == ours.end() ? std::string_view() : std::string_view(found->second)),
        split(text));
    agreement.name = key;
    matched += agreement.matched;
    total += agreement.total;
    files.push_back(agreement);
  }
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.total - a.matched > b.total - b.matched; });
  const double share = total == 0 ? 1.0 : static_cast<double>(matched) / total;
  std::cout << peer << ": " << files.size() << " files, " << matched << " of " << total
            << " paragraphs agree (" << share * 100 << " %); worst:";
  for (std::size_t i = 0; i < std::min<std::size_t>(files.size(), 8); ++i) {
    if (files[i].matched == files[i].total) break;
    std::cout << " " << files[i].name << " " << files[i].total - files[i].matched << ";";
  }
  std::cout << "\n";
  EXPECT_GE(share, wanted) << peer;
}

// The corpus is saved once for both tests.
class DocxSavePeersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    corpus_ = testing::SharedDir() / "corpus";
    if (testing::SharedDir().empty() || !fs::is_directory(corpus_) ||
        std::getenv("QUILMERE_SANITIZER_RUN")) {
      return;
    }
    testing::TDefaultFontScope defaults;
    InstallDocxReader();
    work_ = new testing::TTempFolder;
    saved_ = SaveCorpus(corpus_, work_->Path());
  }
  static void TearDownTestSuite() {
    delete work_;
    work_ = nullptr;
    saved_.clear();
  }
  void SetUp() override {
    if (testing::SharedDir().empty() || !fs::is_directory(corpus_))
      GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
    if (std::getenv("QUILMERE_SANITIZER_RUN"))
      GTEST_SKIP()
          << "the sanitizer run leaves the comparisons with other programs to the main run";
    ASSERT_FALSE(saved_.empty());
  }
  static fs::path Work() { return work_->Path(); }

  testing::TDefaultFontScope defaults_;
  static inline testing::TTempFolder* work_ = nullptr;
  static inline fs::path corpus_;
  static inline std::vector<TSaved> saved_;
};

TEST_F(DocxSavePeersTest, ArchivesAreCleanPartsWellFormedAndPythonDocxOpensThem) {
  for (const char* tool : {"unzip", "xmllint", "/usr/bin/python3"}) {
    if (!testing::HaveCommand(tool))
      SKIP_WITHOUT_TOOL() << tool << " is not installed; scripts/install-deps installs it";
  }
  if (!testing::CommandOutput("/usr/bin/python3 -c 'import docx' 2>/dev/null"))
    SKIP_WITHOUT_TOOL() << "python3-docx is not installed; scripts/install-deps installs it";
  int faults = 0;
  for (const TSaved& file : saved_) {
    const fs::path parts = Work() / "parts" / file.key;
    fs::create_directories(parts);
    const auto tested = testing::CommandOutput(
        "unzip -tq " + testing::ShellQuoted(file.ours) + " >/dev/null 2>&1 && unzip -qo " +
        testing::ShellQuoted(file.ours) + " -d " + testing::ShellQuoted(parts) + " && echo ok");
    if (!tested || tested->find("ok") == std::string::npos) {
      ADD_FAILURE() << "unzip -t fails on our DOCX of " << file.key;
      ++faults;
      continue;
    }
    const auto wellFormed = testing::CommandOutput(
        "find " + testing::ShellQuoted(parts) +
        " \\( -name '*.xml' -o -name '*.rels' \\) -print0 | xargs -0 xmllint --noout 2>&1");
    if (!wellFormed || !wellFormed->empty()) {
      ADD_FAILURE() << "xmllint finds our DOCX of " << file.key
                    << " ill-formed: " << wellFormed.value_or("").substr(0, 400);
      ++faults;
    }
  }
  // python-docx lists every document's paragraphs, tables and styles.
  const fs::path script = Work() / "list.py";
  testing::WriteFileBytes(script,
                          "import sys, docx\n"
                          "for name in sys.argv[1:]:\n"
                          "    try:\n"
                          "        d = docx.Document(name)\n"
                          "        n = len(d.paragraphs) + len(d.tables) + len(d.styles)\n"
                          "        t = sum(len(p.text) for p in d.paragraphs)\n"
                          "    except Exception as e:\n"
                          "        print('FAILED', name, type(e).__name__, e)\n");
  std::string command = "/usr/bin/python3 " + testing::ShellQuoted(script);
  for (const TSaved& file : saved_) command += " " + testing::ShellQuoted(file.ours);
  const auto listed = testing::CommandOutput(command + " 2>&1");
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, "");
  std::cout << saved_.size() << " files checked, " << faults << " archive or XML faults\n";
}

TEST_F(DocxSavePeersTest, LibreOfficeAndPandocReadTheOriginalsText) {
  if (!testing::HaveCommand("soffice"))
    SKIP_WITHOUT_TOOL() << "LibreOffice (soffice) is not installed; scripts/install-deps installs it";
  std::map<std::string, std::string> oracle, loOurs;
  std::map<std::string, std::vector<const TSaved*>> byFolder;
  for (const TSaved& file : saved_) {
    const fs::path text = testing::OracleOf(corpus_, file.original);
    if (!fs::exists(text)) continue;
    oracle[file.key] = testing::ReadFileBytes(text);
    byFolder[fs::path(file.key).parent_path().string()].push_back(&file);
  }
  const fs::path profile = Work() / "profile";
  for (auto& [folder, members] : byFolder) {
    const fs::path out = Work() / "lo" / folder;
    fs::create_directories(out);
    // A run that LibreOffice ends early is taken up again with the files it left.
    for (int run = 0; run < 3 && !members.empty(); ++run) {
      std::string command = "timeout 1500 soffice -env:UserInstallation=file://" +
                            profile.string() +
                            " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir " +
                            testing::ShellQuoted(out);
      for (const TSaved* file : members) command += " " + testing::ShellQuoted(file->ours);
      testing::CommandOutput(command + " >/dev/null 2>&1");
      std::erase_if(members, [&](const TSaved* file) {
        const fs::path text = out / (fs::path(file->key).filename().string() + ".txt");
        if (!fs::exists(text)) return false;
        loOurs[file->key] = testing::ReadFileBytes(text);
        return true;
      });
    }
    for (const TSaved* file : members)
      std::cout << "LibreOffice did not convert " << file->key << "\n";
  }
  ExpectAgreement("LibreOffice", oracle, loOurs, kLibreOfficeShare);

  if (!testing::HaveCommand("pandoc"))
    SKIP_WITHOUT_TOOL() << "pandoc is not installed; scripts/install-deps installs it";
  // pandoc's text of the DOCX originals: its readers of the other formats
  // differ from its DOCX reader more than our files do from the originals.
  std::vector<const TSaved*> todo;
  for (const TSaved& file : saved_) {
    if (file.key.starts_with("docx/")) todo.push_back(&file);
  }
  std::vector<std::optional<std::string>> originals(todo.size()), ours(todo.size());
  std::atomic<std::size_t> next = 0;
  auto work = [&] {
    for (std::size_t i; (i = next++) < todo.size();) {
      originals[i] =
          testing::CommandOutput("timeout 120 pandoc -f docx -t plain --wrap=none " +
                                 testing::ShellQuoted(todo[i]->original) + " 2>/dev/null");
      ours[i] = testing::CommandOutput("timeout 120 pandoc -f docx -t plain --wrap=none " +
                                       testing::ShellQuoted(todo[i]->ours) + " 2>/dev/null");
    }
  };
  std::vector<std::thread> workers;
  for (int k = 0; k < 3; ++k) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  std::map<std::string, std::string> pandocOriginal, pandocOurs;
  for (std::size_t i = 0; i < todo.size(); ++i) {
    if (!originals[i] || originals[i]->empty()) continue;
    pandocOriginal[todo[i]->key] = *originals[i];
    pandocOurs[todo[i]->key] = ours[i].value_or("");
  }
  ExpectAgreement("pandoc", pandocOriginal, pandocOurs, kPandocShare, PandocTextPieces);
}

// The fullest row of red pixels of a PPM's page: where it starts and how
// many pixels it holds; {-1, 0} when none.
std::pair<int, int> RedRowOf(const std::string& ppm) {
  int width = 0, height = 0, maximum = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &used) != 3 ||
      maximum != 255 || ppm.size() < static_cast<std::size_t>(used) + 1 + 3ull * width * height)
    return {-1, 0};
  const auto* pixels = reinterpret_cast<const unsigned char*>(ppm.data()) + used + 1;
  std::pair<int, int> best{-1, 0};
  for (int y = 0; y < height; ++y) {
    int first = -1, count = 0;
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = pixels + 3 * (std::size_t{static_cast<unsigned>(y)} * width + x);
      if (p[0] < 200 || p[1] > 80 || p[2] > 80) continue;
      if (first < 0) first = x;
      ++count;
    }
    if (count > best.second) best = {first, count};
  }
  return best;
}

// A red horizontal line at half the column, centred, saved as RTF and as
// DOCX: LibreOffice prints it from both where we show it.
TEST(DocxLinePeersTest, LibreOfficePlacesAHalfWidthCentredLineFromRtfAndDocx) {
  SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP();
  if (!testing::HaveCommand("pdftoppm"))
    SKIP_WITHOUT_TOOL() << "pdftoppm (poppler-utils) is not installed";
  testing::TOpened read = testing::OpenRtf(
      "{\\rtf1\\ansi\\paperw12240\\paperh15840\\margl1440\\margr1440 Before\\par "
      "{\\pict{\\*\\picprop{\\sp{\\sn pctHR}{\\sv 500}}{\\sp{\\sn alignHR}{\\sv 1}}"
      "{\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn dxHeightHR}{\\sv 60}}"
      "{\\sp{\\sn fHorizRule}{\\sv 1}}}}\\par After\\par}");
  ASSERT_TRUE(read.ok);
  InstallDocxWriter();
  testing::TTempFolder work;
  const fs::path rtf = work / "line-rtf.rtf", docx = work / "line-docx.docx";
  ASSERT_FALSE(testing::WriteToFile(*read.document, rtf, kFormatRTF, 0).empty());
  ASSERT_FALSE(testing::WriteToFile(*read.document, docx, kFormatDOCX, 0).empty());
  const std::vector<fs::path> pdfs = testing::LibreOfficePdfs({rtf, docx}, work.Path());
  // At 72 pixels an inch a pixel is 20 twips: the 6.5-inch column is 468
  // pixels from 72, the line 234 of them from 72 + 117.
  for (const fs::path& pdf : pdfs) {
    SCOPED_TRACE(pdf.filename().string());
    ASSERT_TRUE(fs::exists(pdf));
    const fs::path prefix = work / pdf.stem().string();
    ASSERT_TRUE(testing::CommandOutput("pdftoppm -r 72 -f 1 -l 1 -singlefile " +
                                       testing::ShellQuoted(pdf) + " " +
                                       testing::ShellQuoted(prefix)));
    const auto [left, width] = RedRowOf(testing::ReadFileBytes(prefix.string() + ".ppm"));
    EXPECT_NEAR(left, 72 + 117, 2);
    EXPECT_NEAR(width, 234, 2);
  }
}

}  // namespace
}  // namespace qm::docx_save_peers
