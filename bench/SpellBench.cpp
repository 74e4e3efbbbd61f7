// Spellchecking throughput beside libhunspell on the same words in the same
// run: lookups of shuffled American words and common misspellings (no word
// cache), suggestions for misspellings, and the time and memory that loading
// the dictionaries takes. Our lookups should be at least as fast as
// Hunspell's; its figures are the peer's.
#include <benchmark/benchmark.h>
#include <hunspell.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HeapInUse.h"
#include "SeededSpellchecker.h"
#include "core/text/Unicode.h"
#include "language/SpellServices.h"
#include "language/SpellcheckFolder.h"
#include "language/SpellcheckManager.h"

namespace qm {
namespace {

constexpr const char* kAmerican = "/usr/share/dict/american-english";
constexpr const char* kCodespell =
    "/usr/lib/python3/dist-packages/codespell_lib/data/dictionary.txt";
constexpr const char* kHunspellAff = "/usr/share/hunspell/en_US.aff";
constexpr const char* kHunspellDic = "/usr/share/hunspell/en_US.dic";

using bench::HeapInUse;

// A file that cannot be opened gives an empty list, since the first getline fails; Available
// relies on that.
std::vector<std::string> Lines(const char* path, bool misspellings) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // Only the part before the arrow is kept, so "teh->the" gives "teh". Without an arrow, find
    // returns npos and the whole line stays.
    if (misspellings) line = line.substr(0, line.find("->"));
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The American words and the misspellings, shuffled the same way each run.
struct TWords {
  std::vector<std::string> lookups;
  std::vector<std::string> misspellings;
  TWords() {
    lookups = Lines(kAmerican, false);
    misspellings = Lines(kCodespell, true);
    // A fixed seed repeats the same order in each run. Both shuffles draw from this one generator,
    // so adding or moving a shuffle changes the order of those after it.
    std::mt19937 random(20240611);
    // Shuffled on their own first, so that the suggestion benchmarks, which take the words from
    // the front, get a sample of the whole list.
    std::shuffle(misspellings.begin(), misspellings.end(), random);
    lookups.insert(lookups.end(), misspellings.begin(), misspellings.end());
    std::shuffle(lookups.begin(), lookups.end(), random);
  }
};

// The lists are read at the first call, which Available makes before any timed loop.
const TWords& Words() {
  static const TWords words;
  return words;
}

// A seeded spellcheck folder and our US English spellchecker over it.
struct TOurs : bench::TSeededSpellchecker {
  // The folder name is fixed, and the base empties that folder before seeding it and removes it at
  // the end, so only one of these may exist at a time.
  TOurs() : TSeededSpellchecker("qm-spell-bench") {}
};

struct THunspell {
  Hunhandle* handle = Hunspell_create(kHunspellAff, kHunspellDic);
  ~THunspell() { Hunspell_destroy(handle); }
};

// Sets the skip message itself, so a benchmark only has to return on false. It comes before the
// spellcheckers are made.
bool Available(benchmark::State& state) {
  if (Words().lookups.empty() || !std::filesystem::exists(kHunspellDic)) {
    state.SkipWithError("needs wamerican, codespell and hunspell-en-us");
    return false;
  }
  return true;
}

void BM_SpellLookupOurs(benchmark::State& state) {
  if (!Available(state)) return;
  TOurs ours;
  std::vector<std::u16string> words;
  // Converted before the loop so that only CheckWord is timed; Hunspell is given the words as they
  // were read.
  for (const std::string& word : Words().lookups) words.push_back(Utf8ToUtf16(word));
  std::size_t misspelt = 0;
  for (auto _ : state) {
    for (const std::u16string& word : words) {
      // The null pointer asks for no suggestions, and the comparison adds 1 for a misspelt word
      // and 0 otherwise.
      misspelt += ours.spellchecker->CheckWord(word, false, nullptr, 1033) == kSpellMisspelt;
    }
  }
  // The total is used only here, to keep the compiler from dropping the lookups.
  benchmark::DoNotOptimize(misspelt);
  // Items are words over all iterations, 5 passes over 1000 words being 5000, so both
  // spellcheckers report words per second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_SpellLookupOurs)->Unit(benchmark::kMillisecond);

void BM_SpellLookupHunspell(benchmark::State& state) {
  if (!Available(state)) return;
  THunspell hunspell;
  std::size_t misspelt = 0;
  for (auto _ : state) {
    for (const std::string& word : Words().lookups) {
      // Hunspell returns 0 for a word it does not accept, so this counts the misspelt ones as ours
      // does.
      misspelt += Hunspell_spell(hunspell.handle, word.c_str()) == 0;
    }
  }
  benchmark::DoNotOptimize(misspelt);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Words().lookups.size()));
}
BENCHMARK(BM_SpellLookupHunspell)->Unit(benchmark::kMillisecond);

// Hunspell takes milliseconds a suggestion: a hundred misspellings.
constexpr std::size_t kSuggestionWords = 100;

void BM_SpellSuggestOurs(benchmark::State& state) {
  if (!Available(state)) return;
  TOurs ours;
  TSuggestions suggestions;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kSuggestionWords; ++i) {
      ours.spellchecker->CheckWord(Utf8ToUtf16(Words().misspellings[i]), false, &suggestions, 1033);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSuggestionWords));
}
BENCHMARK(BM_SpellSuggestOurs)->Unit(benchmark::kMillisecond);

void BM_SpellSuggestHunspell(benchmark::State& state) {
  if (!Available(state)) return;
  THunspell hunspell;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kSuggestionWords; ++i) {
      char** list = nullptr;
      const int count = Hunspell_suggest(hunspell.handle, &list, Words().misspellings[i].c_str());
      // Hunspell allocates the list for each word, so it is freed within the loop, with the count
      // that came with it.
      Hunspell_free_list(hunspell.handle, &list, count);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSuggestionWords));
}
// One pass is enough, as it already covers all of the kSuggestionWords misspellings.
BENCHMARK(BM_SpellSuggestHunspell)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SpellLoadOurs(benchmark::State& state) {
  if (!Available(state)) return;
  std::size_t heap = 0;
  for (auto _ : state) {
    // Available has loaded the word lists by now, so their memory is in both readings and cancels
    // out.
    const std::size_t before = HeapInUse();
    TOurs ours;
    // Read while the spellchecker is still alive, as it is destroyed at the end of the body. Each
    // iteration overwrites the figure, so the last one is reported.
    heap = HeapInUse() - before;
    benchmark::DoNotOptimize(ours.spellchecker);
  }
  state.counters["heap_MB"] = static_cast<double>(heap) / (1024 * 1024);
}
BENCHMARK(BM_SpellLoadOurs)->Unit(benchmark::kMillisecond);

void BM_SpellLoadHunspell(benchmark::State& state) {
  if (!Available(state)) return;
  std::size_t heap = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    THunspell hunspell;
    // Taken before the handle is destroyed, as in BM_SpellLoadOurs, so the two heap figures
    // compare.
    heap = HeapInUse() - before;
    benchmark::DoNotOptimize(hunspell.handle);
  }
  state.counters["heap_MB"] = static_cast<double>(heap) / (1024 * 1024);
}
BENCHMARK(BM_SpellLoadHunspell)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
