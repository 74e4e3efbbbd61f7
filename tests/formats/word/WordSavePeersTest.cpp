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

#include "core/AttrAccess.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "formats/CorpusTestSupport.h"
#include "formats/word/WordSprms.h"
#include "formats/word/WordStructures.h"
#include "formats/word/WordWriterTestSupport.h"
#include "formats/DocxPackage.h"
#include "formats/docx/DocxReader.h"
#include "formats/odt/OdtReader.h"
#include "platform/base/CompoundFile.h"
#include "support/ExternalTools.h"
#include "support/PeerSample.h"

namespace qm::doc_save_peers {
namespace {

namespace fs = std::filesystem;

// The shares measured on the default sample, list labels aside for the text
// tools: LibreOffice 99.2 % of the paragraphs (files whose originals hold
// tracked deletions left out), antiword 99.4 %, catdoc 95.9 %, table rows
// counted by their words. On the whole corpus: LibreOffice 99.6 %, antiword
// 99.0 %, catdoc 95.5 %. What differs is mostly the peers' own: LibreOffice
// numbers lists and headings of some originals its own way and shows a
// symbol font's characters as private-use ones; antiword cuts the words of a
// table with very narrow cells (a row whose merged cells our Word reader
// keeps apart); catdoc prints the instructions of some fields (those in
// another field's result, SYMBOL fields, links among tracked changes), as
// both do for the files other programs write.
constexpr double kLibreOfficeShare = 0.99;
constexpr double kAntiwordShare = 0.985;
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

// antiword prints a note reference as its number in brackets, which our
// plain text leaves out: such numbers are left out on every side.
std::string WithoutNoteNumbers(const std::string& text) {
  static const std::regex number(R"(\[\d+\])");
  return std::regex_replace(text, number, "");
}

// The text tools print a symbol font's characters (U+F020 to U+F0FF) as the
// characters they stand for; for the signs the symbol font shares with
// Latin-1 (the degree sign U+F0B0, plus-minus) that is the character of the
// low byte, as ours are read here. Greek letters still differ.
std::string SymbolCharactersByLowByte(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    if (byte(i) == 0xEF && i + 2 < text.size() && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x83) {
      const unsigned code = ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
      if (code >= 0x20) {
        out += Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(code)));
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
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

// A paragraph of our plain text, or a whole table row: the text tools lay
// rows out in their own ways (antiword puts the cells side by side between
// bars, a cell's paragraphs in lines of their own; catdoc takes two cell
// marks in a row, so an empty cell, for the row's end), so a row is compared
// by its words alone.
struct TPlainUnit {
  std::string text;
  bool row = false;
};

// The lines of our plain text grouped by the model's paragraphs: each line
// out of a table is a unit, each table row's lines together are one.
std::vector<TPlainUnit> PlainTextUnits(const TDoc& document, std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<TPlainUnit> units;
  std::size_t next = 0;
  std::optional<TPlainUnit> row;
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    const TPar& paragraph = document.Par(p);
    const bool rowEnd = paragraph.length == 1 && paragraph.LastChar() == kTextRowEnd;
    if (GetAttr(paragraph.format, kParTableLevel) > 0 && !row) row = TPlainUnit{{}, true};
    // The plain-text writer ends a line at these, and at a row's last cell.
    const TParText chars = paragraph.GetText();
    int lineEnds = 0;
    for (std::int32_t i = 0; i < chars.Length(); ++i) {
      const char16_t c = chars[i];
      if (c == kSpecialParMark || c == kTextSectionBreak || c == kSpecialColumnBreak ||
          c == kSpecialLineBreak || c == 13) {
        ++lineEnds;
      } else if (c == kTextCellEnd && p + 1 < document.ParCount()) {
        const TPar& after = document.Par(p + 1);
        if (after.length == 1 && after.LastChar() == kTextRowEnd) ++lineEnds;
      }
    }
    for (int k = 0; k < lineEnds && next < lines.size(); ++k, ++next) {
      if (row) {
        row->text += std::string(lines[next]) + " ";
      } else {
        units.push_back({std::string(lines[next]), false});
      }
    }
    if (row && (rowEnd || GetAttr(paragraph.format, kParTableLevel) == 0)) {
      units.push_back(std::move(*row));
      row.reset();
    }
  }
  if (row) units.push_back(std::move(*row));
  // The model and the text disagree on the lines: compare lines as they are.
  if (next != lines.size()) {
    units.clear();
    for (const std::string_view line : lines) units.push_back({std::string(line), false});
  }
  return units;
}

// How many of our units (list labels left out) a text tool prints. A
// paragraph must be one of the tool's lines without its list label (or
// without its first word); a row's words must all be among the words of the
// tool's lines that no paragraph took, labels kept, since the tool may break
// a row where a cell's number then looks like a label. Each line and each
// word is used once, so that a word lost or changed still counts.
testing::TAgreement TextToolAgreement(const std::vector<TPlainUnit>& ours, std::string_view tool) {
  std::map<std::string, std::vector<std::string>> lines;  // without labels: the lines as printed
  for (const std::string& line : testing::NormalizedLines(tool)) {
    std::string bare = testing::NormalizedLine(WithoutListLabels(line + "\n"));
    lines[std::move(bare)].push_back(line);
  }
  auto take = [&](const std::string& text) {
    const auto found = lines.find(text);
    if (found == lines.end() || found->second.empty()) return false;
    found->second.pop_back();
    return true;
  };
  testing::TAgreement agreement;
  for (const TPlainUnit& unit : ours) {
    const std::string line = testing::NormalizedLine(unit.text);
    if (unit.row || line.empty()) continue;
    ++agreement.total;
    const std::size_t blank = line.find(' ');
    if (take(line) || (blank != std::string::npos && blank <= 12 && take(line.substr(blank + 1))))
      ++agreement.matched;
  }
  // A bar separates words too: antiword runs the rows of a table it cannot
  // follow into one line, their cells still between bars.
  const auto words = [](const std::string& line) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start < line.size();) {
      std::size_t end = line.find_first_of(" |", start);
      if (end == std::string::npos) end = line.size();
      if (end > start) out.push_back(line.substr(start, end - start));
      start = end + 1;
    }
    return out;
  };
  std::map<std::string, int> pool;
  for (const auto& [bare, printed] : lines) {
    for (const std::string& line : printed) {
      for (const std::string& word : words(line)) ++pool[word];
    }
  }
  for (const TPlainUnit& unit : ours) {
    const std::string line = testing::NormalizedLine(unit.text);
    if (!unit.row || line.empty()) continue;
    ++agreement.total;
    std::map<std::string, int> wanted;
    for (const std::string& word : words(line)) ++wanted[word];
    const bool all = std::ranges::all_of(wanted, [&](const auto& entry) {
      const auto found = pool.find(entry.first);
      return found != pool.end() && found->second >= entry.second;
    });
    if (!all) continue;
    for (const auto& [word, count] : wanted) pool[word] -= count;
    ++agreement.matched;
  }
  return agreement;
}

// Whether a Word 97-2003 file marks text of its character runs as deleted
// (a tracked deletion); Word 6 files are left unexamined.
bool DocMarksDeletedText(const fs::path& path) {
  const auto storage = platform::OpenCompoundFile(path.string());
  if (!storage) return false;
  const auto read = [&](std::string_view name) {
    std::vector<std::uint8_t> bytes;
    const auto stream = storage->OpenStream(name);
    if (!stream) return bytes;
    bytes.resize(static_cast<std::size_t>(stream->Size()));
    if (!stream->ReadAt(0, bytes.data(), bytes.size())) bytes.clear();
    return bytes;
  };
  const std::vector<std::uint8_t> word = read("WordDocument");
  if (word.size() < doc::kFibSize) return false;
  const doc::TFib fib(word);
  if (!fib.IsWord97() || (fib.Flags() & doc::kFibEncrypted)) return false;
  const std::vector<std::uint8_t> table =
      read((fib.Flags() & doc::kFibWhichTable) ? "1Table" : "0Table");
  const doc::TFcLcb pair = fib.Pair(doc::TFibField::kPlcfBteChpx);
  if (pair.lcb <= 0 || pair.fc + std::uint64_t(pair.lcb) > table.size()) return false;
  const doc::TBinTable bins{std::span(table).subspan(pair.fc, std::size_t(pair.lcb)), true};
  for (std::size_t b = 0; b < bins.Count(); ++b) {
    const std::uint64_t pageAt = std::uint64_t{bins.PageAt(b)} * doc::kFkpPageSize;
    if (pageAt + doc::kFkpPageSize > word.size()) continue;
    const auto page = std::span(word).subspan(pageAt, doc::kFkpPageSize);
    if (!doc::FkpPageIsWhole(page, doc::TFkpKind::kChpx, true)) continue;
    for (std::size_t run = 0; run < page[doc::kFkpPageSize - 1]; ++run) {
      const std::uint32_t start = doc::ReadU32(page, 4 * run);
      const auto found = doc::FindFkpRun(page, start, doc::TFkpKind::kChpx, true);
      if (!found) continue;
      const auto properties =
          doc::FkpRunProperties(page, found->propertyOffset, doc::TFkpKind::kChpx, true);
      if (!properties) continue;
      doc::TSprmWalker walker(*properties, true);
      for (doc::TSprmItem item; walker.Next(item);) {
        if (item.sprm == doc::TSprm::kCFRMarkDel && item.Byte() == 1) return true;
      }
    }
  }
  return false;
}

// Whether the original holds tracked deletions, which our readers drop (the
// model keeps no revisions) and LibreOffice's text of it shows.
bool HoldsTrackedDeletions(const fs::path& original) {
  const std::string extension = original.extension().string();
  if (extension == ".doc") return DocMarksDeletedText(original);
  if (extension == ".rtf") {
    static const std::regex deleted(R"(\\deleted(?![0-9a-zA-Z]|0))");
    return std::regex_search(testing::ReadFileBytes(original), deleted);
  }
  if (extension != ".docx" && extension != ".odt") return false;
  TDocxPackage package;
  const bool docx = extension == ".docx";
  std::string part;
  try {
    package.OpenFile(Utf8ToUtf16(original.string()));
    if (!package.ReadMember(docx ? u"word/document.xml" : u"content.xml", 1u << 28, part))
      return false;
  } catch (const EFormatFailure&) {
    return false;
  }
  return part.find(docx ? "<w:delText" : "<text:deletion") != std::string::npos;
}

struct TSaved {
  std::string key;  // "rtf/name"
  fs::path original;
  fs::path ours;
  std::vector<TPlainUnit> plainText;  // our plain-text writer's text of the same model
  std::string title, author;
  bool trackedDeletions = false;  // the original holds them: see HoldsTrackedDeletions
};

// Each corpus document the program opens, saved as .doc under `work`: every
// eighth of each folder, which keeps LibreOffice's run to about a minute, as
// testing::PeerSample widens it; the shares asserted over it keep it whole.
std::vector<TSaved> SaveCorpus(const fs::path& corpus, const fs::path& work) {
  std::vector<TSaved> saved;
  for (const char* folder : {"rtf", "rtf-lo", "doc", "docx", "odt"}) {
    if (!fs::is_directory(corpus / folder)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus / folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& original :
         testing::PeerSample(files, 8, std::string("corpus/") + folder,
                             testing::TThinning::kNever)) {
      testing::TOpened read = testing::OpenFile(original);
      if (!read.ok) continue;  // a file the reader refuses is the reader's matter
      const std::string bytes = testing::DocInMemory(*read.document);
      EXPECT_FALSE(bytes.empty()) << original;
      TSaved file{std::string(folder) + "/" + original.stem().string(),
                  original,
                  work / "ours" / folder / (original.stem().string() + ".doc"),
                  PlainTextUnits(*read.document,
                                 WithoutListLabels(SymbolCharactersByLowByte(WithoutNoteNumbers(
                                     WithoutSoftHyphens(testing::TextInMemory(*read.document)))))),
                  Utf16ToUtf8(read.document->Props.Title),
                  Utf16ToUtf8(read.document->Props.Author),
                  HoldsTrackedDeletions(original)};
      fs::create_directories(file.ours.parent_path());
      testing::WriteFileBytes(file.ours, bytes);
      saved.push_back(std::move(file));
    }
  }
  return saved;
}

// The share of paragraphs that agree over all files; the worst files are
// printed.
double Share(const char* peer, std::vector<testing::TAgreement> files) {
  int matched = 0, total = 0;
  for (const testing::TAgreement& agreement : files) {
    matched += agreement.matched;
    total += agreement.total;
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

// Paragraph agreement of LibreOffice's text of our files with its text of the
// originals.
double Agreement(const char* peer, const std::map<std::string, std::string>& wanted,
                 const std::map<std::string, std::string>& ours) {
  std::vector<testing::TAgreement> files;
  for (const auto& [key, text] : wanted) {
    const auto found = ours.find(key);
    testing::TAgreement agreement = testing::Agreement(
        testing::NormalizedLines(found == ours.end() ? std::string() : found->second),
        testing::NormalizedLines(text));
    agreement.name = key;
    files.push_back(agreement);
  }
  return Share(peer, std::move(files));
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

// What antiword and catdoc print for a small table of ours (empty cells, a
// merged pair, a cell of two paragraphs, a cell starting with a number that
// catdoc's broken row puts where a list label would stand), and the same
// prints with a word lost or changed.
TEST(TextToolAgreementTest, ComparesTableRowsByTheirWords) {
  testing::TDefaultFontScope defaults;
  testing::TOpened opened = testing::OpenRtf(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard Before table\\par"
      "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl alpha one\\cell \\cell 19 gamma\\cell \\row"
      "\\trowd\\cellx1000\\clmgf\\cellx2000\\clmrg\\cellx3000\\pard\\intbl delta\\cell merged wide"
      "\\cell \\cell \\row"
      "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl first para\\par second para\\cell mid"
      "\\cell last\\cell \\row"
      "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl \\cell \\cell tail\\cell \\row"
      "\\pard After\\tab table\\par}");
  ASSERT_TRUE(opened.ok);
  const std::vector<TPlainUnit> units =
      PlainTextUnits(*opened.document, testing::TextInMemory(*opened.document));
  const std::string antiword =
      "\nBefore table\n"
      "|alpha one     |              |19 gamma      |\n"
      "|delta         |merged wide   |              |\n"
      "|first para    |mid           |last          |\n"
      "|second para   |              |              |\n"
      "|              |              |tail          |\n\n\nAfter\ttable\n";
  const std::string catdoc =
      "Before table\nalpha one\n19 gamma\ndelta\tmerged wide\n\tfirst para\n"
      "second para\tmid\tlast\n\ntail\nAfter\ttable\n";
  struct TCase {
    const char* name;
    std::string print;
    int matched;
  };
  const auto replaced = [](std::string text, std::string_view from, std::string_view to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const TCase cases[] = {
      {"antiword", AntiwordAsPlainText(antiword), 6},
      {"catdoc", catdoc, 6},
      {"antiword, a cell's word changed", replaced(AntiwordAsPlainText(antiword), "mid", "mud"), 5},
      {"catdoc, a cell's word lost", replaced(catdoc, "tail\n", "\n"), 5},
      {"antiword, rows run into one line",
       "Before table\nalpha one | |19 gamma |delta |merged wide | |first para |mid |last "
       "|second para | | | | |tail |\nAfter\ttable\n",
       6},
      // The paragraph the word went into is the one lost.
      {"catdoc, a row's word in the paragraph after", replaced(catdoc, "tail\nAfter", "After tail"),
       5},
  };
  for (const TCase& c : cases) {
    const testing::TAgreement agreement = TextToolAgreement(units, c.print);
    EXPECT_EQ(agreement.total, 6) << c.name;
    EXPECT_EQ(agreement.matched, c.matched) << c.name;
  }
}

// The tracked deletions of each format, found in corpus files; the Word
// file LibreOffice made the second RTF from keeps its deletions nowhere.
TEST(HoldsTrackedDeletionsTest, FindsTheDeletionsOfEachFormat) {
  const fs::path corpus = testing::SharedDir() / "corpus";
  if (testing::SharedDir().empty() || !fs::is_directory(corpus))
    GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
  const std::pair<const char*, bool> cases[] = {
      {"rtf-lo/Bug52032_3.rtf", true},     {"doc/Bug52032_3.doc", false},
      {"doc/MarkAuthorsTable.doc", true},  {"docx/delins.docx", true},
      {"odt/trackedChanges.odt", true},    {"rtf-lo/delins.rtf", true},
      {"docx/track_changes_move.docx", false}, {"rtf-lo/Bug52032_2.rtf", false},
  };
  for (const auto& [name, holds] : cases) {
    if (!fs::exists(corpus / name)) continue;
    EXPECT_EQ(HoldsTrackedDeletions(corpus / name), holds) << name;
  }
}

class WordSavePeersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    corpus_ = testing::SharedDir() / "corpus";
    if (testing::SharedDir().empty() || !fs::is_directory(corpus_) ||
        std::getenv("QUILMERE_SANITIZER_RUN")) {
      return;
    }
    testing::TDefaultFontScope defaults;
    InstallWordReader();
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

TEST_F(WordSavePeersTest, OlefileSeesTheStreamsAndTheSummaryProperties) {
  if (!testing::CommandOutput("/usr/bin/python3 -c 'import olefile' 2>/dev/null"))
    SKIP_WITHOUT_TOOL() << "python3-olefile is not installed; scripts/install-deps installs it";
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

// Files whose original holds tracked deletions are left out: LibreOffice's
// text of the original shows the deleted text, which our readers drop.
TEST_F(WordSavePeersTest, LibreOfficeReadsTheOriginalsText) {
  if (!testing::HaveCommand("soffice"))
    SKIP_WITHOUT_TOOL() << "LibreOffice (soffice) is not installed; scripts/install-deps installs it";
  std::map<std::string, std::string> oracle;
  std::vector<const TSaved*> files;
  std::string leftOut;
  for (const TSaved& file : saved_) {
    const fs::path text = testing::OracleOf(corpus_, file.original);
    if (!fs::exists(text)) continue;
    if (file.trackedDeletions) {
      leftOut += " " + file.key;
      continue;
    }
    oracle[file.key] = testing::ReadFileBytes(text);
    files.push_back(&file);
  }
  if (!leftOut.empty()) std::cout << "left out for their tracked deletions:" << leftOut << "\n";
  const auto ours = LibreOfficeTexts(files, Work());
  EXPECT_GE(Agreement("LibreOffice", oracle, ours), kLibreOfficeShare);
}

TEST_F(WordSavePeersTest, AntiwordAndCatdocPrintOurPlainText) {
  for (const char* tool : {"antiword", "catdoc"}) {
    if (!testing::HaveCommand(tool))
      SKIP_WITHOUT_TOOL() << tool << " is not installed; scripts/install-deps installs it";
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
  std::vector<testing::TAgreement> antiwordFiles, catdocFiles;
  for (std::size_t i = 0; i < saved_.size(); ++i) {
    antiwordFiles.push_back(TextToolAgreement(
        saved_[i].plainText,
        WithoutNoteNumbers(WithoutSoftHyphens(AntiwordAsPlainText(antiword[i].value_or(""))))));
    catdocFiles.push_back(TextToolAgreement(
        saved_[i].plainText, WithoutNoteNumbers(WithoutSoftHyphens(catdoc[i].value_or("")))));
    antiwordFiles.back().name = catdocFiles.back().name = saved_[i].key;
  }
  EXPECT_GE(Share("antiword", std::move(antiwordFiles)), kAntiwordShare);
  EXPECT_GE(Share("catdoc", std::move(catdocFiles)), kCatdocShare);
}

// A row of 63 shaded cells, a paragraph of 100 tab changes against its
// style, and a font name of 200 characters: lengths that one byte used to
// wrap.
TEST_F(WordSavePeersTest, FilesAtTheOneByteLimitsOpenInLibreOfficeAndAntiword) {
  for (const char* tool : {"soffice", "antiword"}) {
    if (!testing::HaveCommand(tool))
      SKIP_WITHOUT_TOOL() << tool << " is not installed; scripts/install-deps installs it";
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
}  // namespace qm::doc_save_peers
