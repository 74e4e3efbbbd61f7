// Searching the long document of the shared benchmark documents: matches
// per second for a word, a whole word and a wildcard pattern, Replace All of
// a whole word, and the find panel's collection of every match with its
// context in idle-time slices (the whole and the longest slice), beside
// std::regex and grep on the same text in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "LongRtf.h"
#include "core/text/Unicode.h"
#include "document/Paragraph.h"
#include "formats/rtf/RtfReader.h"
#include "language/DocumentSearchText.h"
#include "language/FindPanelSearch.h"
#include "language/SearchCommands.h"
#include "language/SearchMatcher.h"

namespace qm {
namespace {

using bench::LongRtf;
using bench::LongRtfPath;

// Parsed on first call and shared by the searching benchmarks, which leave its text as it is;
// Replace All edits the text and so reads a copy of its own. The pointer is dereferenced
// unchecked, so callers test LongRtf().empty() first.
TDoc& LongDocumentToSearch() {
  static const TReadRtfResult read = ReadRtfDocument(LongRtf());
  return *read.document;
}

// The document's text, one line a paragraph, for the peers.
const std::string& LongText() {
  static const std::string text = [] {
    TDoc& document = LongDocumentToSearch();
    std::u16string all;
    for (std::int32_t p = 0; p < document.ParCount(); ++p) {
      const TParText par = document.Par(p).GetText();
      // The last character of each paragraph is dropped and a newline put in its place, so a
      // paragraph of length 4 gives three characters and "\n", and one of length 1 gives an empty
      // line.
      all.append(par.View().substr(0, static_cast<std::size_t>(par.Length() - 1)));
      all.push_back(u'\n');
    }
    return Utf16ToUtf8(all);
  }();
  return text;
}

// Compiles the pattern and walks the whole document on every call, so both are in the timed
// figure. Only a search that finds nothing ends the loop, so a pattern has to match at least one
// character to move it on.
std::int64_t CountOurs(const std::u16string& pattern, const TSearchOptions& options) {
  TDoc& document = LongDocumentToSearch();
  TFindPattern compiled;
  // The pattern takes wildcards and whole words from the same options that the matcher gets below,
  // so the two agree.
  CompileFindPattern(pattern, {options.wildcards, options.wholeWords, false}, compiled);
  TDocSearchText text(document, nullptr);
  TPatternMatcher matcher(compiled, text, options);
  TFindRequest request;
  std::int64_t count = 0;
  while (true) {
    const TFindResult result = matcher.FindFrom(request);
    if (!result.found) break;
    ++count;
    // The next search starts where this match ended, so matches never overlap: after one over
    // positions 0 to 3, the search goes on from 3.
    request.start = result.range.end;
  }
  return count;
}

// grep's time and count on the same text, measured once.
std::string GrepFigure(const std::string& expression) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "qm-search-bench.txt";
  // The temporary stream is closed at the end of this statement, so the text is fully on disk
  // before grep opens it and the writing stays out of the time.
  std::ofstream(file, std::ios::binary) << LongText();
  const auto start = std::chrono::steady_clock::now();
  // With -o each match is printed on a line of its own, so wc -l counts matches and not matching
  // lines. The expression stands in single quotes and so must not contain one.
  const std::string command = "grep -o -i -E '" + expression + "' '" + file.string() +
                              "' | wc -l > '" + file.string() + ".count'";
  const int status = std::system(command.c_str());
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::ifstream countFile(file.string() + ".count");
  std::string count;
  std::getline(countFile, count);
  std::filesystem::remove(file);
  std::filesystem::remove(file.string() + ".count");
  if (status != 0) return "grep unavailable";
  // The cast cuts the fraction off: 12.9 ms is shown as 12 ms.
  return "grep " + count + " matches in " + std::to_string(static_cast<int>(ms)) + " ms";
}

void RunOurs(benchmark::State& state, const std::u16string& pattern, TSearchOptions options,
             const std::string& grepExpression) {
  if (LongRtf().empty()) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  std::int64_t count = 0;
  for (auto _ : state) {
    // The count is the same in each iteration and is overwritten, not summed; the rate below
    // relies on that.
    count = CountOurs(pattern, options);
    benchmark::DoNotOptimize(count);
  }
  state.counters["matches"] = static_cast<double>(count);
  // The library multiplies an iteration-invariant rate by the iterations before dividing by the
  // time: 1000 matches in 10 iterations taking 2 s give 5000 a second.
  state.counters["matches_per_s"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
  // grep runs after the timed loop, so its time is not in our figure.
  state.SetLabel(GrepFigure(grepExpression));
}

// The text is built and the expression compiled before the loop, so only the scan is timed,
// whereas CountOurs compiles its pattern anew in each iteration.
void RunRegex(benchmark::State& state, const std::string& expression) {
  if (LongRtf().empty()) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  const std::string& text = LongText();
  const std::regex regex(expression, std::regex::ECMAScript | std::regex::icase);
  std::int64_t count = 0;
  for (auto _ : state) {
    // A default-constructed iterator marks the end, so the distance steps through every match and
    // counts it.
    count = std::distance(std::sregex_iterator(text.begin(), text.end(), regex),
                          std::sregex_iterator());
    benchmark::DoNotOptimize(count);
  }
  state.counters["matches"] = static_cast<double>(count);
  state.counters["matches_per_s"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SearchWord(benchmark::State& state) { RunOurs(state, u"people", {}, "people"); }
void BM_SearchWordStdRegex(benchmark::State& state) { RunRegex(state, "people"); }
// Our search gets whole words as an option, while the peers need the word boundaries written into
// the expression; either way the "the" inside "other" does not count.
void BM_SearchWholeWord(benchmark::State& state) {
  RunOurs(state, u"the", {.wholeWords = true}, "\\bthe\\b");
}
void BM_SearchWholeWordStdRegex(benchmark::State& state) { RunRegex(state, "\\bthe\\b"); }
// For std::regex the pattern is written with \b for < and >, and +? for @: a word of s, one or
// more letters, then e. "some" fits, while "se" has no letter between and does not.
void BM_SearchWildcards(benchmark::State& state) {
  RunOurs(state, u"<s[a-z]@e>", {.wildcards = true}, "\\bs[a-z]+?e\\b");
}
void BM_SearchWildcardsStdRegex(benchmark::State& state) { RunRegex(state, "\\bs[a-z]+?e\\b"); }

// Replace All of the whole word "the" on a fresh copy each time.
void BM_ReplaceAllWholeWord(benchmark::State& state) {
  if (LongRtf().empty()) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  std::int32_t count = 0;
  for (auto _ : state) {
    // Reading the copy is kept out of the time. A fresh one is needed because the first pass
    // replaces the matches, which would leave the next pass nothing to do.
    state.PauseTiming();
    TReadRtfResult read = ReadRtfDocument(LongRtf());
    TFindReplace search;
    search.findWhat = u"the";
    search.replaceWith = u"a";
    search.options.wholeWords = true;
    state.ResumeTiming();
    search.SelectOrReplaceAll(*read.document, true, true, count);
    benchmark::DoNotOptimize(count);
  }
  state.counters["replaced"] = count;
  state.SetLabel(GrepFigure("\\bthe\\b"));
}

// The find panel's collection of the whole word "the": slices of 100 ms as
// the idle handler runs them, until every match and its context line is
// kept; the longest slice is what typing could wait for.
void BM_FindPanelCollection(benchmark::State& state) {
  if (LongRtf().empty()) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  TDoc& document = LongDocumentToSearch();
  TSearchOptions options;
  options.wholeWords = true;
  TFindPattern pattern;
  CompileFindPattern(u"the", {false, true, false}, pattern);
  // Both figures run on over all iterations: the longest slice is the worst of the whole run, and
  // the slices are averaged when reported.
  double longest = 0;
  std::int64_t slices = 0;
  for (auto _ : state) {
    // The document is shared between iterations and holds the panel's matches, so they are
    // invalidated to make each iteration collect from the beginning.
    document.FindPanel.Invalidate();
    bool more = true;
    while (more) {
      const auto start = std::chrono::steady_clock::now();
      // The deadline is a point in time, not a duration, so it is worked out again for each slice.
      // The result says whether another slice is needed.
      more = CollectPanelMatchesStep(document, pattern, options,
                                     start + std::chrono::milliseconds(100));
      longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
      ++slices;
    }
  }
  state.counters["matches"] = document.FindPanel.Count();
  state.counters["longest_slice_ms"] = longest;
  // Divided by the iterations on output: 12 slices over 3 iterations are shown as 4.
  state.counters["slices"] =
      benchmark::Counter(static_cast<double>(slices), benchmark::Counter::kAvgIterations);
  state.SetLabel(GrepFigure("\\bthe\\b"));
}

BENCHMARK(BM_SearchWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWordStdRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWholeWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWholeWordStdRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWildcards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWildcardsStdRegex)->Unit(benchmark::kMillisecond);
// The count is fixed because the paused reading does not add to the measured time, and the library
// could otherwise repeat it many times to fill its minimum.
BENCHMARK(BM_ReplaceAllWholeWord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindPanelCollection)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qm
