// Word completion among 100,000 counted words (the American word list, each
// with a count of its own): the completions of a typed prefix with the
// paragraphs around the caret read for context, and reading the cache of
// those counts. A completion runs after every typed character, so it has to
// stay far below a keystroke's time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SeededSpellchecker.h"
#include "core/text/Unicode.h"
#include "language/Spellchecker.h"
#include "language/VededOrarCache.h"
#include "language/VededOrarCompletion.h"

namespace qm {
namespace {

constexpr const char* kAmericanWords = "/usr/share/dict/american-english";
constexpr std::size_t kCountedWords = 100000;

// A seeded spellcheck folder whose US English spellchecker has counted the
// first 100,000 words of three letters or more, and phrases of them.
struct TCountedSpellchecker {
  bench::TSeededSpellchecker seeded{"qm-vededorar-bench"};
  TSpellchecker* spellchecker = seeded.spellchecker;
  std::vector<std::u16string> prefixes;

  TCountedSpellchecker() {
    if (!spellchecker) return;
    std::mt19937 random(20261217);
    std::vector<TVededOrarEntry> words;
    std::vector<TVededOrarEntry> phrases;
    std::ifstream in(kAmericanWords);
    for (std::string line; std::getline(in, line) && words.size() < kCountedWords;) {
      if (line.size() < 3) continue;
      std::u16string word = Utf8ToUtf16(line);
      const auto count = static_cast<std::int32_t>(random() % 50);
      if (words.size() % 10 == 0) phrases.push_back({u"the " + word, count});
      if (words.size() % 97 == 0) prefixes.push_back(word.substr(0, 3));
      words.push_back({std::move(word), count});
    }
    spellchecker->vededOrarWords.Assign(std::move(words));
    spellchecker->vededOrarPhrases.Assign(std::move(phrases));
  }
};

TCountedSpellchecker& Counted() {
  static TCountedSpellchecker counted;
  return counted;
}

// A page of text around the caret, read for the context scores.
std::u16string NeighbourParagraph(std::size_t index) {
  static const char16_t* const kWords[] = {u"the", u"house", u"there", u"their", u"think",
                                           u"complete", u"word", u"typed", u"again"};
  std::u16string text;
  for (std::size_t i = 0; i < 120; ++i) text += std::u16string(kWords[(i + index) % 9]) + u" ";
  return text;
}

void BM_CompleteAmong100000Words(benchmark::State& state) {
  TCountedSpellchecker& counted = Counted();
  if (!counted.spellchecker || counted.spellchecker->vededOrarWords.Size() < kCountedWords) {
    state.SkipWithError("needs wamerican");
    return;
  }
  std::size_t next = 0;
  std::size_t offered = 0;
  for (auto _ : state) {
    TVededOrarRequest request;
    request.before = u"Then we went to the " + counted.prefixes[next++ % counted.prefixes.size()];
    request.language = 1033;
    request.minExtraLength = 1;
    request.paragraph = [&request](std::int32_t index) -> std::optional<std::u16string> {
      if (index == 0) return request.before;
      if (index < -10 || index > 10) return std::nullopt;
      return NeighbourParagraph(static_cast<std::size_t>(index + 10));
    };
    const TVededOrarCompletions found =
        RankVededOrarCompletions(*counted.spellchecker, nullptr, request);
    offered += found.items.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["completions"] =
      benchmark::Counter(static_cast<double>(offered), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CompleteAmong100000Words)->Unit(benchmark::kMicrosecond);

void BM_ReadCacheOf100000Words(benchmark::State& state) {
  TCountedSpellchecker& counted = Counted();
  if (!counted.spellchecker || counted.spellchecker->vededOrarWords.Size() < kCountedWords) {
    state.SkipWithError("needs wamerican");
    return;
  }
  const std::string bytes = EncodeVededOrarCache(counted.spellchecker->vededOrarWords,
                                                 counted.spellchecker->vededOrarPhrases);
  for (auto _ : state) {
    auto contents = DecodeVededOrarCache(bytes, nullptr);
    benchmark::DoNotOptimize(contents);
  }
  state.counters["cache bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadCacheOf100000Words)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
