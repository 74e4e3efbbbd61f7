// Writing the long RTF document of the shared benchmark documents back to
// RTF: the writer's throughput in bytes written per second, in normal mode to
// memory (as a copy to the clipboard writes) and in compact mode to a file,
// beside the reader's figure of RtfReadBench.cpp on the same document.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Fonts.h"
#include "core/Unicode.h"
#include "formats/Dispatch.h"
#include "formats/FormatServices.h"
#include "formats/RtfReader.h"
#include "formats/RtfWriter.h"

namespace qm {
namespace {

std::filesystem::path SharedFolder() {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  return shared ? shared : QUILMERE_SHARED_DEFAULT;
}

// long.rtf read once (with the rows its tables carry), the writer installed.
TDoc* LongDocument() {
  static const TReadRtfResult read = [] {
    SetDefaultFontAndLanguage(FindOrAddFont(u"Times New Roman").ref, 1033);
    const std::filesystem::path path = SharedFolder() / "bench-docs" / "long.rtf";
    if (!std::filesystem::exists(path)) return TReadRtfResult{};
    return ReadRtfFile(Utf8ToUtf16(path.string()));
  }();
  return read.document.get();
}

void BM_WriteLongRtfToMemory(benchmark::State& state) {
  TDoc* document = LongDocument();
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
  TDoc* document = LongDocument();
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

}  // namespace
}  // namespace qm
