// The find panel's search: context lines cut to a readable length, slices
// that resume where the last stopped, results dropped by an edit, and a
// whole-word count over a long real document against grep.
#include "language/FindPanelSearch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/text/Unicode.h"
#include "editing/EditingTestSupport.h"
#include "editing/InsertDelete.h"
#include "formats/OpenSaveTestSupport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

// The codes of a context line made visible: [ ] around the text before and
// after, { } around the match, / for a paragraph break.
std::string Visible(const std::u16string& line) {
  std::u16string shown;
  bool around = false;
  bool match = false;
  for (const char16_t c : line) {
    if (c == kContextAround) {
      shown += around ? u']' : u'[';
      around = !around;
    } else if (c == kContextMatch) {
      shown += match ? u'}' : u'{';
      match = !match;
    } else if (c == kContextBreak) {
      shown += u'/';
    } else {
      shown += c;
    }
  }
  return Utf16ToUtf8(shown);
}

class FindPanelSearch : public test::EditingFixture {
 protected:
  TFindPattern Pattern(std::u16string_view text, bool wholeWords) {
    TPatternOptions patternOptions;
    patternOptions.wholeWords = wholeWords;
    TFindPattern pattern;
    EXPECT_TRUE(CompileFindPattern(std::u16string(text), patternOptions, pattern));
    return pattern;
  }
  // Runs slices until the search is done; the slices it took.
  int Collect(std::u16string_view text, std::chrono::steady_clock::duration budget,
              bool wholeWords = true) {
    const TFindPattern pattern = Pattern(text, wholeWords);
    TSearchOptions options;
    options.wholeWords = wholeWords;
    int slices = 1;
    while (CollectPanelMatchesStep(doc, pattern, options, std::chrono::steady_clock::now() + budget))
      ++slices;
    return slices;
  }
};

TEST(FindPanelContext, PartsAreCutToReadableLengths) {
  struct Case {
    std::u16string part;
    bool keepEnd;
    std::string shortened;
  } cases[] = {
      {u"exactly thirty-two characters ok", false, "exactly thirty-two characters ok"},
      // The word cut at the 32nd character goes; the end keeps the rest.
      {u"the quick brown fox jumps over the lazy dog", false, "the quick brown fox jumps over  ... "},
      {u"the quick brown fox jumps over the lazy dog", true, " ...  fox jumps over the lazy dog"},
      // A word that began within the first 8 characters is cut instead.
      {u"abcdefg hijklmnopqrstuvwxyzabcdefghijkl", false, "abcdefg hijklmnopqrstuvwxyzabcde ... "},
      {u"supercalifragilisticexpialidocious!", false, "supercalifragilisticexpialidocio ... "},
      {u"!supercalifragilisticexpialidocious", true, " ... percalifragilisticexpialidocious"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(ShortenContextPart(c.part, c.keepEnd)), c.shortened)
        << Utf16ToUtf8(c.part);
  }
}

TEST_F(FindPanelSearch, ContextLinesShowTheTextAroundTheMatch) {
  P(u"First paragraph ends here.");
  P(u"Start of the second one, with a rather long stretch of words after the match word.");
  P(u"   indented third");
  P(u"page\fbreak\x0F" u"column");
  struct Case {
    TDocRange found;
    std::string line;
  } cases[] = {
      // At a paragraph's start: the paragraph before is the text before.
      {{MakePos(1, 0), MakePos(1, 5)}, "[First paragraph ends here./]{Start}[ of the second one, with a  ... ]"},
      // At a paragraph's end: the next one, its leading blanks gone.
      {{MakePos(1, 77), MakePos(1, 82)},
       "[ ...  of words after the match ]{word.}[/indented third]"},
      {{MakePos(0, 6), MakePos(0, 15)}, "[First ]{paragraph}[ ends here.]"},
      // The document's own page and column breaks are no codes of the line.
      {{MakePos(3, 5), MakePos(3, 10)}, "[page ]{break}[ column]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Visible(PanelContextLine(doc, c.found)), c.line);
}

TEST_F(FindPanelSearch, SlicesResumeWhereTheLastStoppedAndAnEditDropsTheResults) {
  P(u"The theme of the day: the end.");
  P(u"Other text");
  P(u"THE last");
  EXPECT_GT(Collect(u"the", 0s), 3) << "no time at all still finds one match a slice";
  ASSERT_TRUE(doc.FindPanel.Complete());
  ASSERT_EQ(doc.FindPanel.Count(), 4) << "not the one in theme";
  EXPECT_EQ(Visible(doc.FindPanel.contexts[3]), "[Other text/]{THE}[ last]");
  const TFindPanelMatches once = [&] {
    doc.FindPanel.Invalidate();
    EXPECT_EQ(Collect(u"the", 10s), 1);
    return doc.FindPanel;
  }();
  EXPECT_EQ(once.contexts, doc.FindPanel.contexts);

  Run([&] { InsertText(doc, u"the ", MakePos(1, 0), 0); });
  EXPECT_FALSE(doc.FindPanel.valid) << "an edit leaves the matches to be collected again";
  Collect(u"the", 10s);
  EXPECT_EQ(doc.FindPanel.Count(), 5);
}

class FindPanelCorpus : public qm::testing::TWithTestServices, public ::testing::Test {};

TEST_F(FindPanelCorpus, WholeWordCountOfALongDocumentEqualsGrep) {
  namespace fs = std::filesystem;
  const fs::path file = qm::testing::SharedDir() / "bench-docs" / "long.rtf";
  if (qm::testing::SharedDir().empty() || !fs::exists(file)) GTEST_SKIP() << "needs long.rtf";
  qm::testing::TOpened opened = qm::testing::OpenFile(file);
  ASSERT_TRUE(opened.ok);
  TDoc& document = *opened.document;

  const qm::testing::TTempFolder folder;
  const fs::path text = folder / "long.txt";
  std::ofstream(text) << qm::testing::TextInMemory(document);
  const auto grep = qm::testing::CommandOutput("grep -o -i -w the " +
                                               qm::testing::ShellQuoted(text) + " | wc -l");
  ASSERT_TRUE(grep.has_value());

  TPatternOptions patternOptions;
  patternOptions.wholeWords = true;
  TFindPattern pattern;
  ASSERT_TRUE(CompileFindPattern(u"the", patternOptions, pattern));
  TSearchOptions options;
  options.wholeWords = true;
  while (CollectPanelMatchesStep(document, pattern, options,
                                 std::chrono::steady_clock::now() + 100ms)) {
  }
  EXPECT_GT(document.FindPanel.Count(), 1000);
  EXPECT_EQ(document.FindPanel.Count(), std::stoi(*grep));
}

}  // namespace
}  // namespace qm
