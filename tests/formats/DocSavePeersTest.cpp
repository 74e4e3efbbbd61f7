// Other programs on our Word 97-2003 files: every corpus document the program
// opens, saved as .doc, shows olefile its streams and summary properties,
// LibreOffice reads it with the text it reads from the original, and
// antiword and catdoc print the text our plain-text writer gives; three small
// files at the limits of one-byte lengths open in LibreOffice and antiword.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/Unicode.h"
#include "formats/CorpusTestSupport.h"
#include "formats/DocWriterTestSupport.h"
#include "formats/DocxReader.h"
#include "formats/OdtReader.h"
#include "support/ExternalTools.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The shares measured on the default sample, list labels aside for the text
// tools: LibreOffice 97.1 % of the paragraphs (the file that differs most
// holds tracked deletions, which LibreOffice shows in the original and our
// reader drops), antiword 96.5 %, catdoc 96.2 %. On the whole corpus the
// text tools agree on about 91 % and 92 %: antiword prints the paragraphs of
// a row's cells side by side, and catdoc takes an empty cell, and so a
// merged one, for the row's end (LibreOffice's own .doc of an empty cell
// prints alike; it writes merged cells as one wide cell).
constexpr double kLibreOfficeShare = 0.96;
constexpr double kAntiwordShare = 0.95;
constexpr double kCatdocShare = 0.95;

// Text tools print list labels (antiword numbers every list, bullets too) and
// our plain text gives bullets only: the labels are left out on both sides.
std::string WithoutListLabels(const std::string& text) {
  static const std::regex label(
      R"((^|\n)[ \t]*(\*|\xE2\x80\xA2|\d+(\.\d+)*\.?|[a-zA-Z][.)])[ \t]+)");
  static const std::regex bare(R"((^|\n)[ \t]*\d+(\.\d+)*\.?[ \t]*(?=\n))");
  return std::regex_replace(std::regex_replace(text, bare, "$1"), label, "$1");
}

// Our plain text keeps optional hyphens (U+00AD), which the text tools drop:
// they are left out on both sides.
std::string WithoutSoftHyphens(std::string text) {
  for (std::size_t at; (at = text.find("\xC2\xAD")) != std::string::npos;) text.erase(at, 2);
  return text;
}

// antiword draws a table row as "|cell |cell |" and a picture as "[pic]";
// our plain text separates cells by tabs and shows a picture as a space.
std::string AntiwordAsPlainText(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    for (std::size_t at; (at = line.find("[pic]")) != std::string::npos;) line.replace(at, 5, " ");
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '|') {
      std::string cells;
      std::size_t cell = first + 1;
      for (std::size_t bar; (bar = line.find('|', cell)) != std::string::npos; cell = bar + 1) {
        const std::string content = line.substr(cell, bar - cell);
        if (content.find_first_not_of(" \t") == std::string::npos) continue;
        cells += (cells.empty() ? "" : "\t") + content;
      }
      line = cells;
    }
    out += line + "\n";
    start = end + 1;
  }
  return out;
}

struct TSaved {
  std::string key;  // "rtf/name"
  fs::path original;
  fs::path ours;
  std::string plainText;  // our plain-text writer's text of the same model
  std::string title, author;
};

// Each corpus document the program opens, saved as .doc under `work`: every
// eighth of each folder, which keeps LibreOffice's run to about a minute, or
// all of them when QUILMERE_FULL_CORPUS is set.
std::vector<TSaved> SaveCorpus(const fs::path& corpus, const fs::path& work) {
  const std::size_t stride = std::getenv("QUILMERE_FULL_CORPUS") ? 1 : 8;
  std::vector<TSaved> saved;
  for (const char* folder : {"rtf", "rtf-lo", "doc", "docx", "odt"}) {
    if (!fs::is_directory(corpus / folder)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus / folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (std::size_t i = 0; i < files.size(); i += stride) {
      const fs::path& original = files[i];
      testing::TOpened read = testing::OpenFile(original);
      if (!read.ok) continue;  // a file the reader refuses is the reader's matter
      const std::string bytes = testing::DocInMemory(*read.document);
      EXPECT_FALSE(bytes.empty()) << original;
      TSaved file{std::string(folder) + "/" + original.stem().string(),
                  original,
                  work / "ours" / folder / (original.stem().string() + ".doc"),
                  testing::TextInMemory(*read.document),
                  Utf16ToUtf8(read.document->Props.Title),
                  Utf16ToUtf8(read.document->Props.Author)};
      fs::create_directories(file.ours.parent_path());
      testing::WriteFileBytes(file.ours, bytes);
      saved.push_back(std::move(file));
    }
  }
  return saved;
}

// Paragraph agreement over all files; the worst files are printed.
double Agreement(const char* peer, const std::map<std::string, std::string>& wanted,
                 const std::map<std::string, std::string>& ours) {
  int matched = 0, total = 0;
  std::vector<testing::TAgreement> files;
  for (const auto& [key, text] : wanted) {
    const auto found = ours.find(key);
    testing::TAgreement agreement = testing::Agreement(
        testing::NormalizedLines(found == ours.end() ? std::string() : found->second),
        testing::NormalizedLines(text));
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
  return share;
}

// LibreOffice's text of the files, converted in runs that pick up what an
// early end left.
std::map<std::string, std::string> LibreOfficeTexts(const std::vector<const TSaved*>& files,
                                                    const fs::path& work) {
  std::map<std::string, std::vector<const TSaved*>> byFolder;
  for (const TSaved* file : files)
    byFolder[fs::path(file->key).parent_path().string()].push_back(file);
  std::map<std::string, std::string> texts;
  const fs::path profile = work / "profile";
  for (auto& [folder, members] : byFolder) {
    const fs::path out = work / "lo" / folder;
    fs::create_directories(out);
    for (int run = 0; run < 3 && !members.empty(); ++run) {
      std::string command = "timeout 1500 soffice -env:UserInstallation=file://" +
                            profile.string() +
                            " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir " +
                            testing::ShellQuoted(out);
      for (const TSaved* file : members) command += " " + testing::ShellQuoted(file->ours);
      testing::CommandOutput(command + " >/dev/null 2>&1");
      std::erase_if(members, [&](const TSaved* file) {
        const fs::path text = out / (file->ours.stem().string() + ".txt");
        if (!fs::exists(text)) return false;
        texts[file->key] = testing::ReadFileBytes(text);
        return true;
      });
    }
    for (const TSaved* file : members)
      std::cout << "LibreOffice did not convert " << file->key << "\n";
  }
  return texts;
}

class DocSavePeersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    corpus_ = testing::SharedDir() / "corpus";
    if (testing::SharedDir().empty() || !fs::is_directory(corpus_) ||
        std::getenv("QUILMERE_SANITIZER_RUN")) {
      return;
    }
    testing::TDefaultFontScope defaults;
    InstallDocReader();
    InstallDocxReader();
    InstallOdtReader();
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

TEST_F(DocSavePeersTest, OlefileSeesTheStreamsAndTheSummaryProperties) {
  if (!testing::CommandOutput("/usr/bin/python3 -c 'import olefile' 2>/dev/null"))
    GTEST_SKIP() << "python3-olefile is not installed; scripts/install-deps installs it";
  const fs::path script = Work() / "ole.py";
  testing::WriteFileBytes(
      script,
      "import sys, olefile\n"
      "for name, title, author in zip(*[iter(sys.argv[1:])] * 3):\n"
      "    try:\n"
      "        o = olefile.OleFileIO(name)\n"
      "        s = ['/'.join(e) for e in o.listdir()]\n"
      "        for want in ('WordDocument', '1Table', '\\x05SummaryInformation',\n"
      "                     '\\x05DocumentSummaryInformation'):\n"
      "            if want not in s: print('MISSING', repr(want), name)\n"
      "        w = o.openstream('WordDocument').read()\n"
      "        # pictures without drawing data are inline: they live in Data\n"
      "        inline = (w[10] & 0x08) and int.from_bytes(w[558:562], 'little') == 0\n"
      "        if inline and 'Data' not in s: print('NO DATA', name)\n"
      "        m = o.get_metadata()\n"
      "        got = (m.title or b'').decode('utf-8'), (m.author or b'').decode('utf-8')\n"
      "        if got != (title, author): print('PROPS', name, got, (title, author))\n"
      "        if m.creating_application != b'Quilmere Word Processor 5.0.0.15':\n"
      "            print('APP', name, m.creating_application)\n"
      "    except Exception as e:\n"
      "        print('FAILED', name, type(e).__name__, e)\n");
  std::string command = "/usr/bin/python3 " + testing::ShellQuoted(script);
  for (const TSaved& file : saved_) {
    command += " " + testing::ShellQuoted(file.ours) + " " + testing::ShellQuoted(file.title) +
               " " + testing::ShellQuoted(file.author);
  }
  const auto listed = testing::CommandOutput(command + " 2>&1");
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, "");
  std::cout << saved_.size() << " files checked by olefile\n";
}

TEST_F(DocSavePeersTest, LibreOfficeReadsTheOriginalsText) {
  if (!testing::HaveCommand("soffice"))
    GTEST_SKIP() << "LibreOffice (soffice) is not installed; scripts/install-deps installs it";
  std::map<std::string, std::string> oracle;
  std::vector<const TSaved*> files;
  for (const TSaved& file : saved_) {
    const fs::path text = testing::OracleOf(corpus_, file.original);
    if (!fs::exists(text)) continue;
    oracle[file.key] = testing::ReadFileBytes(text);
    files.push_back(&file);
  }
  const auto ours = LibreOfficeTexts(files, Work());
  EXPECT_GE(Agreement("LibreOffice", oracle, ours), kLibreOfficeShare);
}

TEST_F(DocSavePeersTest, AntiwordAndCatdocPrintOurPlainText) {
  for (const char* tool : {"antiword", "catdoc"}) {
    if (!testing::HaveCommand(tool))
      GTEST_SKIP() << tool << " is not installed; scripts/install-deps installs it";
  }
  std::vector<std::optional<std::string>> antiword(saved_.size()), catdoc(saved_.size());
  std::atomic<std::size_t> next = 0;
  auto work = [&] {
    for (std::size_t i; (i = next++) < saved_.size();) {
      const std::string file = testing::ShellQuoted(saved_[i].ours);
      antiword[i] =
          testing::CommandOutput("timeout 60 antiword -m UTF-8.txt -w 0 " + file + " 2>/dev/null");
      catdoc[i] = testing::CommandOutput("timeout 60 catdoc -d utf-8 -w " + file + " 2>/dev/null");
    }
  };
  std::vector<std::thread> workers;
  for (int k = 0; k < 3; ++k) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  std::map<std::string, std::string> wanted, antiwordTexts, catdocTexts;
  for (std::size_t i = 0; i < saved_.size(); ++i) {
    wanted[saved_[i].key] = WithoutListLabels(WithoutSoftHyphens(saved_[i].plainText));
    antiwordTexts[saved_[i].key] =
        WithoutListLabels(WithoutSoftHyphens(AntiwordAsPlainText(antiword[i].value_or(""))));
    catdocTexts[saved_[i].key] = WithoutListLabels(WithoutSoftHyphens(catdoc[i].value_or("")));
  }
  EXPECT_GE(Agreement("antiword", wanted, antiwordTexts), kAntiwordShare);
  EXPECT_GE(Agreement("catdoc", wanted, catdocTexts), kCatdocShare);
}

// A row of 63 shaded cells, a paragraph of 100 tab changes against its
// style, and a font name of 200 characters: lengths that one byte used to
// wrap.
TEST_F(DocSavePeersTest, FilesAtTheOneByteLimitsOpenInLibreOfficeAndAntiword) {
  for (const char* tool : {"soffice", "antiword"}) {
    if (!testing::HaveCommand(tool))
      GTEST_SKIP() << tool << " is not installed; scripts/install-deps installs it";
  }
  std::string styleTabs, ownTabs;
  for (int i = 1; i <= 50; ++i) {
    styleTabs += "\\tx" + std::to_string(i * 100);
    ownTabs += "\\tqr\\tx" + std::to_string(i * 100 + 50);
  }
  std::string row = "\\trowd\\trgaph108";
  for (int cell = 1; cell <= 63; ++cell)
    row += "\\clcbpat" + std::to_string(1 + cell % 2) + "\\cellx" + std::to_string(cell * 150);
  row += "\\pard\\intbl ";
  for (int cell = 1; cell <= 63; ++cell) row += "c" + std::to_string(cell) + "\\cell ";
  row += "\\row";
  const std::string longName(200, 'F');
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 " + longName +
                          ";}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                          "{\\stylesheet{Normal;}{\\s1" +
                          styleTabs + " Tabbed;}}" + row + "\\pard\\s1" + ownTabs +
                          " tabbedline\\tab x\\par\\pard{\\f1 longfontline}\\par}";
  testing::TOpened opened = testing::OpenRtf(rtf);
  ASSERT_TRUE(opened.ok);
  const fs::path file = Work() / "limits" / "limits.doc";
  fs::create_directories(file.parent_path());
  testing::WriteFileBytes(file, testing::DocInMemory(*opened.document));
  const auto antiword =
      testing::CommandOutput("antiword -w 0 " + testing::ShellQuoted(file) + " 2>&1");
  ASSERT_TRUE(antiword);
  for (const char* word : {"c63", "tabbedline", "longfontline"})
    EXPECT_NE(antiword->find(word), std::string::npos) << word << " in antiword's text";
  TSaved saved{"limits/limits", file, file, {}, {}, {}};
  const auto texts = LibreOfficeTexts({&saved}, Work());
  ASSERT_TRUE(texts.count("limits/limits"));
  for (const char* word : {"c63", "tabbedline", "longfontline"})
    EXPECT_NE(texts.at("limits/limits").find(word), std::string::npos)
        << word << " in LibreOffice's text";
}

}  // namespace
}  // namespace qm
