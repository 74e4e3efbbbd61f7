// Writing the long RTF document of the shared benchmark documents back to
// RTF: the writer's throughput in bytes written per second, in normal mode to
// memory (as a copy to the clipboard writes) and in compact mode to a file,
// beside the reader's figure of RtfReadBench.cpp on the same document; and a
// style sheet of one long based-on chain.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LongRtf.h"
#include "core/Fonts.h"
#include "core/Styles.h"
#include "core/text/Unicode.h"
#include "formats/Dispatch.h"
#include "formats/FormatServices.h"
#include "formats/rtf/RtfReader.h"
#include "formats/rtf/RtfWriter.h"

namespace qm {
namespace {

void BM_WriteLongRtfToMemory(benchmark::State& state) {
  TDoc* document = bench::LongRtfDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  std::int64_t written = 0;
  for (auto _ : state) {
    TDocSavingOptions options;
    options.target = kTargetMemory;
    options.format = kFormatRTF;
    options.flags = kSaveCopy;
    options.range = WholeDocumentRange(*document);
    if (WriteDocument(*document, options) != kWriteDone) {
      state.SkipWithError("the write failed");
      return;
    }
    written = static_cast<std::int64_t>(options.memory.size());
  }
  state.SetBytesProcessed(state.iterations() * written);
  state.counters["rtf_bytes"] = static_cast<double>(written);
  state.SetLabel("normal mode; reading: BM_OpenLongRtfFromMemory");
}
BENCHMARK(BM_WriteLongRtfToMemory)->Unit(benchmark::kMillisecond);

void BM_WriteLongRtfCompactFile(benchmark::State& state) {
  TDoc* document = bench::LongRtfDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  TFormatServices services;
  services.settings = [] {
    TFormatSettings settings;
    settings.loadSaveFlags = kLoadSaveCompactRtf;
    settings.silent = true;
    return settings;
  };
  SetFormatServices(std::move(services));
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "quilmere-bench-long.rtf";
  for (auto _ : state) {
    TDocSavingOptions options;
    options.target = kTargetFile;
    options.format = kFormatRTF;
    options.flags = kSaveCopy;
    options.fileName = Utf8ToUtf16(path.string());
    options.range = WholeDocumentRange(*document);
    if (WriteDocument(*document, options) != kWriteDone) {
      state.SkipWithError("the write failed");
      break;
    }
  }
  const auto written = static_cast<std::int64_t>(std::filesystem::file_size(path));
  state.SetBytesProcessed(state.iterations() * written);
  state.counters["rtf_bytes"] = static_cast<double>(written);
  state.SetLabel("compact mode, atomic file save");
  std::filesystem::remove(path);
  SetFormatServices({});
}
BENCHMARK(BM_WriteLongRtfCompactFile)->Unit(benchmark::kMillisecond);

// A document of 30,000 styles, each based on the next: the style sheet is
// written with every chain merged once, beside resolving each style alone
// through its whole chain, as the writer once did, on the first 2,000.
void BM_WriteStyleChainOf30000(benchmark::State& state) {
  constexpr int kStyles = 30000;
  constexpr int kAloneSample = 2000;
  TDoc document(false);
  for (int i = 0; i < kStyles; ++i) {
    TStyle& style = document.Styles.AddNewStyle();
    style.name = u"Chain " + Utf8ToUtf16(std::to_string(i));
    style.basedOn = i + 1 < kStyles ? i + 1 : -1;
    style.charFormat[kCharSize] = 20 + i % 7;
  }
  for (auto _ : state) {
    TDocSavingOptions options;
    options.target = kTargetMemory;
    options.format = kFormatRTF;
    options.flags = kSaveCopy;
    options.range = WholeDocumentRange(document);
    if (WriteDocument(document, options) != kWriteDone) {
      state.SkipWithError("the write failed");
      return;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  TFontFormat chars;
  for (int i = 0; i < kAloneSample; ++i)
    ResolveStyleFormat(document.Styles[i], &chars, nullptr, kResolveKeepLanguage);
  const std::chrono::duration<double> alone = std::chrono::steady_clock::now() - start;
  state.SetLabel("each style alone, first " + std::to_string(kAloneSample) + ": " +
                 std::to_string(alone.count()) + " s");
}
BENCHMARK(BM_WriteStyleChainOf30000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace qm
