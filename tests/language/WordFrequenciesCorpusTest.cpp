// Word counts of real documents against an independent count: a Python
// script counts the words of LibreOffice's text of each document (letter
// case ignored, numbers whole) and compares them with our list; the most
// frequent words of a long document against Python's count of our own text
// export of it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/text/Unicode.h"
#include "document/Document.h"
#include "editing/WordFrequencies.h"
#include "formats/OpenSaveTestSupport.h"
#include "language/WordIndexSpelling.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Reads "word<TAB>count" lines of ours from argv[2]; counts the words of the
// English text in argv[1], where apostrophes join the parts of a word (the
// typographic one read as the straight one, as our word index does).
constexpr const char* kCounting = R"PY(
import collections, re, sys
text = open(sys.argv[1], encoding="utf-8-sig").read().replace("\u2019", "'")
token = re.compile(r"\d+(?:[.,:/]\d+)*[^\W_]*|[^\W\d_][^\W_]*(?:'[^\W_]+)*")
theirs = collections.Counter(t.lower() for t in token.findall(text))
ours = collections.Counter()
for line in open(sys.argv[2], encoding="utf-8"):
    word, count = line.rstrip("\n").split("\t")
    ours[word.lower()] += int(count)
)PY";
// Prints each word whose counts differ, then the totals.
constexpr const char* kEveryWord = R"PY(
for word in sorted(set(theirs) | set(ours)):
    if theirs[word] != ours[word]:
        print(f"{word}: python {theirs[word]}, ours {ours[word]}")
print(f"total python {sum(theirs.values())} ours {sum(ours.values())}")
)PY";
// Prints "word python ours" for each word among either side's 200 most
// frequent whose counts differ, then how many words were compared.
constexpr const char* kTopWords = R"PY(
def top(counter):
    return [w for w, _ in sorted(counter.items(), key=lambda e: (-e[1], e[0]))[:200]]
for word in sorted(set(top(theirs)) | set(top(ours))):
    if theirs[word] != ours[word]:
        print(word, theirs[word], ours[word])
print("compared", len(set(top(theirs)) | set(top(ours))))
)PY";

const fs::path kPython = "/usr/bin/python3";

// Python's count of the text beside our list of the document's words.
std::optional<std::string> CompareWithPython(const fs::path& text, const TDoc& document,
                                             const char* comparison) {
  const qm::testing::TTempFolder folder;
  const fs::path ours = folder / "ours.txt";
  const fs::path script = folder / "count.py";
  {
    std::ofstream out(ours);
    for (const TWordFrequency& entry : document.WordFrequencies.entries)
      if (!entry.occurrences.front().isPhrase)
        out << Utf16ToUtf8(entry.text) << '\t' << entry.Count() << '\n';
    std::ofstream(script) << kCounting << comparison;
  }
  return qm::testing::CommandOutput(kPython.string() + " " + qm::testing::ShellQuoted(script) +
                                    " " + qm::testing::ShellQuoted(text) + " " +
                                    qm::testing::ShellQuoted(ours));
}

// The program's services with the word index's spelling rules.
class TWithWordIndex : public qm::testing::TWithTestServices {
 protected:
  TWithWordIndex() { InstallWordIndexSpelling(); }

  qm::testing::TScriptedUserInterfaceScope ui;
};

class WordFrequenciesCorpus : public ::testing::TestWithParam<const char*>, public TWithWordIndex {};

TEST_P(WordFrequenciesCorpus, CountsEqualAPythonCountOfTheDocumentsText) {
  const fs::path shared = qm::testing::SharedDir();
  const std::string name = GetParam();
  const fs::path document = shared / "corpus" / name;
  fs::path oracle = shared / "corpus" / "oracle-lo-text" / name;
  oracle.replace_extension(".txt");
  if (shared.empty() || !fs::exists(document) || !fs::exists(oracle) || !fs::exists(kPython))
    GTEST_SKIP() << "needs the shared corpus and python3";

  qm::testing::TOpened opened = qm::testing::OpenFile(document);
  ASSERT_TRUE(opened.ok) << name;
  ASSERT_TRUE(CollectWordFrequencies(*opened.document));
  const auto report = CompareWithPython(oracle, *opened.document, kEveryWord);
  ASSERT_TRUE(report.has_value());
  const std::size_t totals = report->rfind("total ");
  EXPECT_EQ(totals, 0u) << name << ": the counts differ\n" << *report;
}

class WordFrequenciesOfALongDocument : public ::testing::Test, public TWithWordIndex {};

TEST_F(WordFrequenciesOfALongDocument, TopWordsEqualAPythonCounterOfOurTextExport) {
  const fs::path shared = qm::testing::SharedDir();
  const fs::path document = shared / "bench-docs" / "long.rtf";
  if (shared.empty() || !fs::exists(document) || !fs::exists(kPython))
    GTEST_SKIP() << "needs long.rtf and python3";
  qm::testing::TOpened opened = qm::testing::OpenFile(document);
  ASSERT_TRUE(opened.ok);
  ASSERT_TRUE(CollectWordFrequencies(*opened.document));

  // Python counts our text export.
  const qm::testing::TTempFolder folder;
  const fs::path text = folder / "long.txt";
  std::ofstream(text) << qm::testing::TextInMemory(*opened.document);
  const auto report = CompareWithPython(text, *opened.document, kTopWords);
  ASSERT_TRUE(report.has_value());
  // The word rules agree, so no word of either top 200 may differ.
  std::istringstream lines(*report);
  std::string word;
  int compared = 0;
  while (lines >> word) {
    if (word == "compared") {
      lines >> compared;
      break;
    }
    std::string theirs, ourCount;
    lines >> theirs >> ourCount;
    ADD_FAILURE() << word << ": python " << theirs << ", ours " << ourCount;
  }
  EXPECT_GE(compared, 200) << *report;
}

INSTANTIATE_TEST_SUITE_P(Documents, WordFrequenciesCorpus,
                         ::testing::Values("docx/IllustrativeCases.docx", "doc/60279.doc",
                                           "docx/60329.docx", "doc/Word6_sections2.doc"));

}  // namespace
}  // namespace qm
