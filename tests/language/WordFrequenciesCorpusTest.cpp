// Word counts of real documents against an independent count: a Python
// script counts the words of LibreOffice's text of each document (letter
// case ignored, numbers whole) and compares them with our list.
#include <gtest/gtest.h>

#include <fstream>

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
// typographic one read as the straight one, as our word index does); prints
// each word whose counts differ.
constexpr const char* kCountScript = R"PY(
import collections, re, sys
text = open(sys.argv[1], encoding="utf-8-sig").read().replace("\u2019", "'")
token = re.compile(r"\d+(?:[.,:/]\d+)*[^\W_]*|[^\W\d_][^\W_]*(?:'[^\W_]+)*")
theirs = collections.Counter(t.lower() for t in token.findall(text))
ours = collections.Counter()
for line in open(sys.argv[2], encoding="utf-8"):
    word, count = line.rstrip("\n").split("\t")
    ours[word.lower()] += int(count)
for word in sorted(set(theirs) | set(ours)):
    if theirs[word] != ours[word]:
        print(f"{word}: python {theirs[word]}, ours {ours[word]}")
print(f"total python {sum(theirs.values())} ours {sum(ours.values())}")
)PY";

class WordFrequenciesCorpus : public ::testing::TestWithParam<const char*>,
                              public qm::testing::TWithTestServices {
 protected:
  void SetUp() override { InstallWordIndexSpelling(); }

  qm::testing::TScriptedUserInterfaceScope ui;
};

TEST_P(WordFrequenciesCorpus, CountsEqualAPythonCountOfTheDocumentsText) {
  const fs::path shared = qm::testing::SharedDir();
  const fs::path python = "/usr/bin/python3";
  const std::string name = GetParam();
  const fs::path document = shared / "corpus" / name;
  fs::path oracle = shared / "corpus" / "oracle-lo-text" / name;
  oracle.replace_extension(".txt");
  if (shared.empty() || !fs::exists(document) || !fs::exists(oracle) || !fs::exists(python))
    GTEST_SKIP() << "needs the shared corpus and python3";

  qm::testing::TOpened opened = qm::testing::OpenFile(document);
  ASSERT_TRUE(opened.ok) << name;
  ASSERT_TRUE(CollectWordFrequencies(*opened.document));

  const qm::testing::TTempFolder folder;
  const fs::path ours = folder / "ours.txt";
  const fs::path script = folder / "count.py";
  {
    std::ofstream out(ours);
    for (const TWordFrequency& entry : opened.document->WordFrequencies.entries)
      if (!entry.occurrences.front().isPhrase)
        out << Utf16ToUtf8(entry.text) << '\t' << entry.Count() << '\n';
    std::ofstream(script) << kCountScript;
  }
  const auto report = qm::testing::CommandOutput(
      python.string() + " " + qm::testing::ShellQuoted(script) + " " +
      qm::testing::ShellQuoted(oracle) + " " + qm::testing::ShellQuoted(ours));
  ASSERT_TRUE(report.has_value());
  const std::size_t totals = report->rfind("total ");
  EXPECT_EQ(totals, 0u) << name << ": the counts differ\n" << *report;
}

INSTANTIATE_TEST_SUITE_P(Documents, WordFrequenciesCorpus,
                         ::testing::Values("docx/IllustrativeCases.docx", "doc/60279.doc",
                                           "docx/60329.docx", "doc/Word6_sections2.doc"));

}  // namespace
}  // namespace qm
