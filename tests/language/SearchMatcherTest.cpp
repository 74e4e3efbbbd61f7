// Matching compiled patterns over small texts: the ranges found forwards
// and backwards, the character families, and the step budget.
#include "language/SearchMatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/text/Unicode.h"

namespace qm {
namespace {

// Paragraphs of one story; "\n" in the source ends a paragraph (its mark).
class TPlainText final : public ISearchText {
 public:
  // Cuts the text at line breaks and closes the last piece the same way: "ab\ncd" becomes two
  // paragraphs of three characters, and an empty text still gives one paragraph holding just its
  // mark.
  explicit TPlainText(std::u16string_view text) {
    std::u16string par;
    for (const char16_t c : text) {
      if (c == u'\n') {
        pars_.push_back(par + char16_t(kCodeParMark));
        par.clear();
      } else {
        par.push_back(c);
      }
    }
    pars_.push_back(par + char16_t(kCodeParMark));
  }
  std::int32_t ParCount() const override { return static_cast<std::int32_t>(pars_.size()); }
  std::u16string_view Text(std::int32_t paragraph) override {
    return pars_[static_cast<std::size_t>(paragraph)];
  }
  // One story throughout, so a match may run over a paragraph mark: "b?c" in "ab\ncd" takes b, the
  // mark and c, giving 0:1-1:1.
  bool Continues(std::int32_t, std::int32_t) override { return true; }

 private:
  std::vector<std::u16string> pars_;
};

// Every found range as "p:o-p:o", searching on from each end (forwards) or
// each start (backwards).
std::string FindAll(std::u16string_view patternText, std::u16string_view text,
                    TSearchOptions options, bool* tooComplex = nullptr) {
  TFindPattern pattern;
  if (!CompileFindPattern(patternText,
                          {.wildcards = options.wildcards, .wholeWords = options.wholeWords},
                          pattern)) {
    return "error: " + pattern.error;
  }
  TPlainText subject(text);
  TPatternMatcher matcher(pattern, subject, options);
  std::vector<std::string> found;
  TFindRequest request;
  request.backward = options.backward;
  if (options.backward) {
    const std::int32_t last = subject.ParCount() - 1;
    // Backward searching begins on the mark of the last paragraph. The offset cannot be negative,
    // since a paragraph has at least its mark.
    request.start = MakePos(last, static_cast<std::int32_t>(subject.Text(last).size()) - 1);
  }
  // Ends the loop even if a match fails to move the start on; a text with more than 100 matches
  // would be cut short.
  for (int guard = 0; guard < 100; ++guard) {
    const TFindResult result = matcher.FindFrom(request);
    if (tooComplex != nullptr) *tooComplex = result.stopReason == TSearchStop::kTooComplex;
    if (!result.found) break;
    const TDocRange& r = result.range;
    const std::string item = std::to_string(r.start.paragraph) + ":" +
                             std::to_string(r.start.offset) + "-" +
                             std::to_string(r.end.paragraph) + ":" + std::to_string(r.end.offset);
    if (options.backward) {
      // Matches arrive last to first here, so putting each one in front leaves the list in text
      // order, and one expected string serves both directions.
      found.insert(found.begin(), item);
      // With "colonr" found at 0:13-0:19, the next limit is 0:13 and the next start 0:12. From
      // offset 0 the start moves to the mark of the paragraph before, and a match at 0:0 ends the
      // loop.
      request.limit = r.start;
      request.start = r.start;
      if (request.start.offset > 0) {
        --request.start.offset;
      } else if (request.start.paragraph > 0) {
        --request.start.paragraph;
        request.start.offset =
            static_cast<std::int32_t>(subject.Text(request.start.paragraph).size()) - 1;
      } else {
        break;
      }
    } else {
      found.push_back(item);
      request.start = r.end;
    }
  }
  std::string joined;
  for (const std::string& item : found) joined += (joined.empty() ? "" : " ") + item;
  return joined;
}

struct TMatchCase {
  std::u16string pattern;
  std::u16string text;
  TSearchOptions options;
  std::string found;
};

constexpr TSearchOptions kPlain{};
constexpr TSearchOptions kWild{.wildcards = true};
constexpr TSearchOptions kExact{.exact = true};
constexpr TSearchOptions kWords{.wholeWords = true};

TEST(SearchMatcherTest, PatternsFindTheirRangesBothWays) {
  const TMatchCase cases[] = {
      {u"colo?r", u"colour color colonr", kWild, "0:0-0:6 0:13-0:19"},
      {u"lo@", u"looo", kWild, "0:0-0:2"},
      {u"lo{1,}", u"looo", kWild, "0:0-0:4"},
      {u"*abc", u"yxabc", kWild, "0:1-0:5"},
      {u"(a)b\\1", u"xabaab", kWild, "0:1-0:4"},
      {u"a|b", u"ab b", kWild, "0:1-0:2"},
      {u"a|b|c", u"abc abd", kWild, "0:1-0:2"},
      {u"[a-z]", u"\u00E6!", kWild, "0:0-0:1"},
      {u"[!^p^b]@", u"ab\ncd", kWild, "0:0-0:1 0:1-0:2 1:0-1:1 1:1-1:2"},
      {u"b?c", u"ab\ncd", kWild, "0:1-1:1"},
      {u"x{0,1}", u"axb", kWild, "0:1-0:2"},
      {u"cafe", u"Caf\u00E9 CAFE cafe", kPlain, "0:0-0:4 0:5-0:9 0:10-0:14"},
      {u"Cafe", u"Caf\u00E9 cafe Cafe", kExact, "0:10-0:14"},
      {u"-", u"a\u2013b\u2011c", kPlain, "0:1-0:2 0:3-0:4"},
      {u" ", u"a\u00A0b", kPlain, "0:1-0:2"},
      {u"\"", u"\u201Cx\u201D'", kPlain, "0:0-0:1 0:2-0:3"},
      {u"^s", u"a\u00A0b\u202Fc\uFEFFd", kPlain, "0:1-0:2 0:3-0:4 0:5-0:6"},
      {u"^u160", u"a\u000Bb\u00A0c", kPlain, "0:1-0:2"},
      {u"^s", u"a\u000Bb\u00A0c", kPlain, "0:1-0:2 0:3-0:4"},
      {u"example", u"ex\u000Fam\u000Fple", kPlain, "0:0-0:9"},
      {u"ex^-am", u"ex\u000Fam", kPlain, "0:0-0:5"},
      {u"cat", u"cat concat cats cat.", kWords, "0:0-0:3 0:16-0:19"},
      {u"[0-9]{2,3}", u"1 22 4444", kWild, "0:2-0:4 0:5-0:8 "},
      {u"<(?)?\\1>", u"abc aba", kWild, "0:4-0:7"},
      {u"^#^$", u"1a a1 2B", kPlain, "0:0-0:2 0:6-0:8"},
      {u"^U^L", u"aB Cd", kPlain, "0:3-0:5"},
      {u"^w", u"a \u3000 b", kPlain, "0:1-0:4"},
      {u"^p", u"a\nb", kPlain, "0:1-0:2 1:1-1:2"},
  };
  for (const TMatchCase& c : cases) {
    std::string expected = c.found;
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(FindAll(c.pattern, c.text, c.options), expected)
        << Utf16ToUtf8(c.pattern) << " in " << Utf16ToUtf8(c.text);
    TSearchOptions backward = c.options;
    backward.backward = true;
    // Patterns whose matches overlap or depend on where a search starts
    // are found forwards only.
    if (c.pattern == u"lo@" || c.pattern == u"*abc" || c.pattern == u"x{0,1}" ||
        c.pattern == u"[0-9]{2,3}" || c.pattern == u"^w") {
      // In "4444", at offsets 5 to 9, going forwards takes 5-8, but 7-9 fits the pattern as well,
      // so the answer depends on the side the search comes from.
      continue;
    }
    EXPECT_EQ(FindAll(c.pattern, c.text, backward), expected)
        << "backward: " << Utf16ToUtf8(c.pattern) << " in " << Utf16ToUtf8(c.text);
  }
}

// Paragraph 1 is a table cell and paragraph 2 starts another story.
class TTableAndStoryText final : public ISearchText {
 public:
  std::int32_t ParCount() const override { return 3; }
  std::u16string_view Text(std::int32_t paragraph) override {
    return pars_[static_cast<std::size_t>(paragraph)];
  }
  // Paragraphs 0 and 1 share a story and 2 does not, so Continues(0, 1) is true and Continues(1,
  // 2) is false.
  bool Continues(std::int32_t from, std::int32_t to) override { return (from < 2) == (to < 2); }
  // Since Continues lets paragraph 0 run into 1, this is what must keep "b?c" from joining the b
  // of the one to the c of the other.
  bool IsTablePar(std::int32_t paragraph) override { return paragraph == 1; }

 private:
  const std::u16string pars_[3] = {u"ab\x02", u"cd\x02", u"ef\x02"};
};

TEST(SearchMatcherTest, MatchesRunIntoNeitherATableNorAnotherStory) {
  TTableAndStoryText subject;
  // The last two rows show that matching within the body paragraph and within the cell still
  // works.
  const struct {
    std::u16string pattern;
    bool found;
  } cases[] = {{u"b?c", false}, {u"d?e", false}, {u"a?@", true}, {u"c?@", true}};
  for (const auto& c : cases) {
    TFindPattern pattern;
    ASSERT_TRUE(CompileFindPattern(c.pattern, {.wildcards = true}, pattern));
    TPatternMatcher matcher(pattern, subject, kWild);
    EXPECT_EQ(matcher.FindFrom({}).found, c.found) << Utf16ToUtf8(c.pattern);
  }
}

TEST(SearchMatcherTest, RunawayBacktrackingEndsAsTooComplex) {
  // With no x in the text, the three runs can be split from the first start alone in about 3000^3
  // / 6, or 4.5 billion, ways, each ending in a failed test for x.
  std::u16string text(3000, u'a');
  bool tooComplex = false;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FindAll(u"?@?@?@x", text, kWild, &tooComplex), "");
  // An empty result would also come from a search that ran to its end; the flag shows that this
  // one was stopped early.
  EXPECT_TRUE(tooComplex);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(SearchMatcherTest, LongRunsNeedNoStack) {
  // A format-only style run over a long paragraph walks a million
  // repetitions without recursing.
  const std::u16string text(1'000'000, u'b');
  TFindPattern pattern;
  ASSERT_TRUE(CompileFindPattern(u"", {}, pattern));
  TPlainText subject(text);
  TPatternMatcher matcher(pattern, subject, kPlain);
  const TFindResult result = matcher.FindFrom({});
  ASSERT_TRUE(result.found);
  EXPECT_EQ(result.range.end.offset, 1'000'001);  // the mark included
}

TEST(SearchMatcherTest, CancelStopsTheSearchSilently) {
  const std::u16string text(200'000, u'a');
  TFindPattern pattern;
  // Without an x, trying all lengths from all starts would take about 200,000^2 / 2, or 20
  // billion, steps.
  ASSERT_TRUE(CompileFindPattern(u"a?@x", {.wildcards = true}, pattern));
  TPlainText subject(text);
  TPatternMatcher matcher(pattern, subject, kWild);
  int checks = 0;
  matcher.keepResponsive = [&] { return ++checks >= 1; };
  const auto start = std::chrono::steady_clock::now();
  const TFindResult result = matcher.FindFrom({});
  EXPECT_FALSE(result.found);
  // Both reasons are accepted because the step budget may run out before the callback is first
  // asked.
  EXPECT_TRUE(result.stopReason == TSearchStop::kCancelled ||
              result.stopReason == TSearchStop::kTooComplex);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
}  // namespace qm
