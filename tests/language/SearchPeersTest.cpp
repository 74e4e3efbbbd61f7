// Generated wildcard patterns (Exact match on, ASCII text, none that can
// match nothing or begins with a run) find exactly what python3's re finds
// in the same text, one match after another.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "document/DocumentDump.h"
#include "editing/EditingTestSupport.h"
#include "formats/OpenSaveTestSupport.h"
#include "language/SearchCommands.h"
#include "language/SearchMatcher.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

class TOneParagraph final : public ISearchText {
 public:
  // With the mark added, even an empty text has one character, and offsets agree with the peer
  // script, which appends the same code.
  explicit TOneParagraph(std::u16string text) : text_(std::move(text)) {
    text_.push_back(kCodeParMark);
  }
  std::int32_t ParCount() const override { return 1; }
  std::u16string_view Text(std::int32_t) override { return text_; }
  bool Continues(std::int32_t, std::int32_t) override { return false; }

 private:
  std::u16string text_;
};

// One generated pattern in both languages.
struct TPatternPair {
  std::string ours;
  std::string python;
};

// The seed fixes the whole series of draws, so a failing case comes back on the next run. Adding
// or removing a draw changes the cases after it.
class TGenerator {
 public:
  explicit TGenerator(unsigned seed) : random_(seed) {}

  TPatternPair Pattern() {
    TPatternPair pair;
    const int atoms = Pick(1, 4);
    bool haveGroup = false;
    int groups = 0;
    for (int i = 0; i < atoms; ++i) {
      // A reference is offered once a group has been closed, since "\1" without a group before it
      // does not compile.
      TPatternPair atom = Atom(groups > 0 && i > 0);
      // A group of a lone "?" repeats as few times as it can, unlike re's.
      if (!haveGroup && i > 0 && atom.ours != "?" && Pick(0, 4) == 0) {
        // Wrapping comes before Repeat, so a repeat applies to the whole group, as in "(a)@".
        // haveGroup then stays set, which limits a pattern to one group and keeps "\1" the right
        // number.
        atom = {"(" + atom.ours + ")", "(" + atom.python + ")"};
        haveGroup = true;
        ++groups;
      }
      // The first member is never repeated: a pattern may not begin with a
      // run, and every pattern takes at least one character.
      if (i > 0) Repeat(atom);
      pair.ours += atom.ours;
      pair.python += atom.python;
    }
    return pair;
  }

  std::string Text() {
    std::string text;
    const int length = Pick(0, 24);
    // a and b turn up twice as often as c or a space. No tab or line break can occur, which the
    // format of the case file relies on.
    for (int i = 0; i < length; ++i) text.push_back("abcab "[Pick(0, 5)]);
    return text;
  }

 private:
  std::mt19937 random_;

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  TPatternPair Atom(bool mayReference) {
    // The upper bound decides whether the default branch, a reference, can be reached: 0 to 4
    // shuts it out, 0 to 5 lets it in. Plain letters own two of the numbers.
    switch (Pick(0, mayReference ? 5 : 4)) {
      case 0:
      case 1: {
        const std::string c(1, "abc"[Pick(0, 2)]);
        return {c, c};
      }
      case 2:
        return {"?", "."};
      case 3:
        return {"[a-b]", "[a-b]"};
      case 4:
        return {"[!a ]", "[^a ]"};
      default:
        return {"\\1", "\\1"};
    }
  }

  void Repeat(TPatternPair& atom) {
    if (atom.ours == "\\1") return;
    switch (Pick(0, 5)) {
      case 0: {
        const int low = Pick(0, 2);
        const int high = low + Pick(0, 2);
        // Both draws can be 0, and "{0,0}" does not compile.
        if (high == 0) return;
        const std::string bounds = "{" + std::to_string(low) + "," + std::to_string(high) + "}";
        atom.ours += bounds;
        atom.python += bounds;
        return;
      }
      case 1:
        if (atom.ours == "?") return;  // "?@" at the start stays one character
        // "@" takes the shortest run of one or more, which re writes as "+?".
        atom.ours += "@";
        atom.python += "+?";
        return;
      case 2: {
        const std::string bounds = "{" + std::to_string(Pick(1, 2)) + "}";
        atom.ours += bounds;
        atom.python += bounds;
        return;
      }
      default:
        return;
    }
  }
};

std::string OurMatches(const std::string& pattern, const std::string& text) {
  TFindPattern compiled;
  if (!CompileFindPattern(Utf8ToUtf16(pattern), {.wildcards = true}, compiled)) {
    return "error " + compiled.error;
  }
  TOneParagraph subject(Utf8ToUtf16(text));
  TPatternMatcher matcher(compiled, subject, {.exact = true, .wildcards = true});
  std::string out;
  TFindRequest request;
  // Out of reach for generated cases: a text has at most 24 characters and its mark, and a match
  // takes at least one, so there are 25 matches at most.
  for (int guard = 0; guard < 200; ++guard) {
    const TFindResult result = matcher.FindFrom(request);
    if (!result.found) break;
    // The space after the range must stay, because the script writes one too and the lines are
    // compared whole.
    out += std::to_string(result.range.start.offset) + "-" +
           std::to_string(result.range.end.offset) + " ";
    request.start = result.range.end;
  }
  return out;
}

TEST(SearchPeersTest, GeneratedPatternsFindWhatPythonReFinds) {
  if (std::system("python3 -c 'import re' > /dev/null 2>&1") != 0) {
    SKIP_WITHOUT_TOOL() << "python3 is not installed";
  }
  testing::TTempFolder dir;
  const std::string cases = (dir / "cases.txt").string();
  const std::string script = (dir / "peer.py").string();
  const std::string results = (dir / "results.txt").string();
  TGenerator generator(20261215);
  std::vector<std::string> ours;
  {
    std::ofstream out(cases);
    for (int i = 0; i < 400; ++i) {
      const TPatternPair pattern = generator.Pattern();
      const std::string text = generator.Text();
      // The script splits each line at the tab and answers in the same order, and that order is
      // all that ties its results to the entries of ours.
      out << pattern.python << '\t' << text << '\n';
      ours.push_back(pattern.ours + " in '" + text + "': " + OurMatches(pattern.ours, text));
    }
  }
  {
    // The text ends with the paragraph mark (code 2), as ours does.
    std::ofstream out(script);
    // Like OurMatches, the script searches on from the end of each match; re.S lets "." take any
    // character, as "?" does. A pattern able to match nothing would leave pos in place and never
    // finish, so the unrepeated first atom from TGenerator matters here.
    out << "import re, sys\n"
           "out = open(sys.argv[2], 'w')\n"
           "for line in open(sys.argv[1]):\n"
           "    pattern, text = line.rstrip('\\n').split('\\t')\n"
           "    text += '\\x02'\n"
           "    found, pos, rx = [], 0, re.compile(pattern, re.S)\n"
           "    while True:\n"
           "        m = rx.search(text, pos)\n"
           "        if not m: break\n"
           "        found.append('%d-%d ' % (m.start(), m.end()))\n"
           "        pos = m.end()\n"
           "    out.write(''.join(found) + '\\n')\n";
  }
  // Both output streams were closed at the end of their blocks, so python reads complete files.
  ASSERT_EQ(std::system(("python3 " + script + " " + cases + " " + results).c_str()), 0);
  std::ifstream in(results);
  std::string line;
  int compared = 0;
  for (const std::string& our : ours) {
    ASSERT_TRUE(std::getline(in, line));
    // No generated pattern or text has a colon, so the first ": " is the separator. Without a
    // match the rest is empty, as is the script's line.
    const std::string ourFound = our.substr(our.find(": ") + 2);
    EXPECT_EQ(ourFound, line) << our;
    ++compared;
  }
  EXPECT_EQ(compared, 400);
}

class SearchLongDocumentPeers : public test::EditingFixture {
 protected:
  testing::TScriptedUserInterfaceScope ui;
};

// Replace All of the whole word "the" over the long document replaces as
// many as grep counts in our plain-text export, as one step that undo takes
// back completely.
TEST_F(SearchLongDocumentPeers, ReplaceAllOfAWholeWordCountsWhatGrepCounts) {
  const std::filesystem::path source = testing::SharedDir() / "bench-docs" / "long.rtf";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << source << " is missing";
  if (std::system("grep --version > /dev/null 2>&1") != 0) SKIP_WITHOUT_TOOL() << "grep is missing";
  // With a window, so that the document keeps its undo history.
  TDoc document(true);
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(source.string());
  options.mode = kOpenComplete;
  ASSERT_TRUE(LoadFromFile(document, options));
  testing::TTempFolder dir;
  testing::WriteFileBytes(dir / "long.txt", testing::TextInMemory(document));
  // "-o" puts each occurrence on a line of its own, so wc counts occurrences rather than lines;
  // "-i" fits the search below, which leaves exact off, and "-w" fits its wholeWords.
  const std::string command = "grep -o -i -w the '" + (dir / "long.txt").string() +
                              "' | wc -l > '" + (dir / "count.txt").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // stoi passes over blanks before the number and ignores the line break after it.
  const int expected = std::stoi(testing::ReadFileBytes(dir / "count.txt"));
  ASSERT_GT(expected, 1000);

  const std::string before = DumpDocument(document);
  TFindReplace search;
  search.findWhat = u"the";
  search.replaceWith = u"a";
  search.options.wholeWords = true;
  std::int32_t count = 0;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(search.SelectOrReplaceAll(document, true, true, count));
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(count, expected);
  // More than a thousand replacements must leave one undo step; the single Undo below has to bring
  // back the complete dump taken before them.
  EXPECT_EQ(document.UndoIndex, 0);
  std::printf("Replace All of %d occurrences took %.2f s\n", count, seconds);
  document.Undo();
  EXPECT_EQ(DumpDocument(document), before);
}

}  // namespace
}  // namespace qm
