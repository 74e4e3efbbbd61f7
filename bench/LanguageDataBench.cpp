// Hyphenation beside pyphen on the same words with the same patterns (its
// time measured inside Python in the same run, start-up excluded), and
// loading the English thesaurus. Our hyphenation should be at least as fast
// as pyphen's; pyphen's figure is the peer's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "language/HyphenationData.h"
#include "language/LanguageDataImport.h"
#include "language/Thesaurus.h"

namespace qm {
namespace {

constexpr const char* kPatterns = "/usr/share/hyphen/hyph_en_US.dic";
constexpr const char* kWordList = "/usr/share/dict/american-english";
constexpr const char* kThesaurus = "/usr/share/mythes/th_en_US_v2.dat";
constexpr std::size_t kWordCount = 40000;

// A file that cannot be opened gives an empty string, so a missing package shows up only when the
// parsed result is tested.
std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Read once, on the first call, and shared by both hyphenation benchmarks so that they time the
// same words. Without the word list it stays empty, which each of them checks before it starts.
const std::vector<std::string>& Words() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> list;
    std::ifstream in(kWordList);
    for (std::string line; std::getline(in, line) && list.size() < kWordCount;) {
      // The length counts bytes, not letters: "cat" is dropped, while "née" passes with its four
      // UTF-8 bytes. The limit above counts the words kept, not the lines read.
      if (line.size() >= 4 && line.find('\'') == std::string::npos) list.push_back(line);
    }
    return list;
  }();
  return words;
}

// The patterns are parsed once and a failure is remembered too, as null. The pointer stays valid
// for the rest of the run because the data is static.
const TPatternHyphData* English() {
  static const std::optional<TPatternHyphData> data = []() -> std::optional<TPatternHyphData> {
    const auto hyph = HyphFromPatternFile(FileBytes(kPatterns));
    if (!hyph) return std::nullopt;
    return TPatternHyphData(1033, *hyph, u"");
  }();
  return data ? &*data : nullptr;
}

void BM_HyphenateOurs(benchmark::State& state) {
  const TPatternHyphData* data = English();
  if (!data || Words().empty()) {
    state.SkipWithError("needs hyphen-en-us and wamerican");
    return;
  }
  // Converted before the loop, so the timing covers hyphenation alone.
  std::vector<std::u16string> words;
  for (const std::string& word : Words()) words.push_back(Utf8ToUtf16(word));
  std::vector<std::int32_t> points;
  for (auto _ : state) {
    for (const std::u16string& word : words) {
      data->GetHyphenPoints(word, points);
      benchmark::DoNotOptimize(points.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_HyphenateOurs)->Unit(benchmark::kMillisecond);

void BM_HyphenatePyphen(benchmark::State& state) {
  if (Words().empty()) {
    state.SkipWithError("needs wamerican");
    return;
  }
  const std::string list = "/tmp/qm-bench-hyph-words.txt";
  {
    // The inner block closes the stream, which flushes the whole list to disk before Python opens
    // it.
    std::ofstream out(list);
    for (const std::string& word : Words()) out << word << "\n";
  }
  // The script takes the pattern file and the word list as arguments, makes one call before its
  // clock starts, and prints only the seconds its loop took.
  const std::string command =
      "/usr/bin/python3 -c 'import pyphen,sys,time\n"
      "d=pyphen.Pyphen(filename=sys.argv[1],left=2,right=3)\n"
      "w=open(sys.argv[2]).read().split()\n"
      "d.positions(\"warm\")\n"
      "t=time.perf_counter()\n"
      "for x in w: d.positions(x)\n"
      "print(time.perf_counter()-t)' " +
      std::string(kPatterns) + " " + list + " 2>/dev/null";
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    // Stays negative when the pipe does not open or no number is printed, as when the import of
    // pyphen fails; the benchmark is then skipped.
    double seconds = -1;
    if (pipe) {
      if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
      ::pclose(pipe);
    }
    if (seconds < 0) {
      state.SkipWithError("needs python3-pyphen and hyphen-en-us");
      break;
    }
    // Python's own figure replaces the wall time, which would include starting the interpreter; it
    // counts only with UseManualTime below.
    state.SetIterationTime(seconds);
  }
  std::remove(list.c_str());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Words().size()));
}
BENCHMARK(BM_HyphenatePyphen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_ThesaurusLoadEnglish(benchmark::State& state) {
  const auto thes = ThesFromThesaurusData(FileBytes(kThesaurus));
  if (!thes || thes->size() < 100) {
    state.SkipWithError("needs mythes-en-us");
    return;
  }
  for (auto _ : state) {
    // A new object each time, so every load starts from empty; its destruction is timed as well.
    TThesData data;
    benchmark::DoNotOptimize(data.Load(*thes));
    state.counters["entries"] = static_cast<double>(data.Count());
  }
}
BENCHMARK(BM_ThesaurusLoadEnglish)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qm
