// Copy and paste of the whole long RTF document of the shared benchmark
// documents through the clipboard (a fake one, so only our work is timed),
// held against what a conversion does with the same document in the same
// run: writing it as RTF to memory and opening that again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LongRtf.h"
#include "core/Fonts.h"
#include "core/text/Unicode.h"
#include "editing/ClipboardManager.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "formats/Dispatch.h"
#include "formats/Open.h"
#include "formats/rtf/RtfReader.h"
#include "support/FakeClipboard.h"

namespace qm {
namespace {

void SelectAll(TDoc& document) {
  const TDocRange range = WholeDocumentRange(document);
  document.Selection.SetRange(range.start.paragraph, range.start.offset, range.end.paragraph,
                              range.end.offset);
}

// Seconds to write the document as RTF to memory and open that, as a
// conversion does; measured once per run.
const std::string& ConversionFigure() {
  static const std::string figure = [] {
    TDoc* document = bench::LongRtfEditingDocument();
    const auto start = std::chrono::steady_clock::now();
    TDocSavingOptions options;
    options.target = kTargetMemory;
    options.format = kFormatRTF;
    options.flags = kSaveCopy;
    options.range = WholeDocumentRange(*document);
    if (WriteDocument(*document, options) != kWriteDone) return std::string("write failed");
    TDoc reopened(false);
    TDocOpeningOptions opening;
    InitOpeningOptions(opening, reinterpret_cast<const std::uint8_t*>(options.memory.data()),
                       static_cast<std::uint32_t>(options.memory.size()));
    opening.mode = kOpenComplete;
    LoadFromFile(reopened, opening);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char text[96];
    std::snprintf(text, sizeof text, "beside: write RTF and open it %.3f s (this run)", seconds);
    return std::string(text);
  }();
  return figure;
}

void BM_CopyLongRtf(benchmark::State& state) {
  TDoc* document = bench::LongRtfEditingDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  testing::TFakeClipboardScope clipboard;
  SelectAll(*document);
  for (auto _ : state) {
    if (!ClipboardManager().CopyFromDoc(*document)) {
      state.SkipWithError("the copy failed");
      return;
    }
  }
  state.counters["rtf_bytes"] = static_cast<double>(clipboard->Data(kClipRtf)->size());
  state.SetLabel(ConversionFigure());
}
BENCHMARK(BM_CopyLongRtf)->Unit(benchmark::kMillisecond);

void BM_PasteLongRtf(benchmark::State& state) {
  TDoc* document = bench::LongRtfEditingDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  testing::TFakeClipboardScope clipboard;
  SelectAll(*document);
  ClipboardManager().CopyFromDoc(*document);
  std::int32_t paragraphs = 0;
  for (auto _ : state) {
    TDoc target(false);
    target.InitNewDocument();
    PerformCommand(target, dcPaste, nullptr);
    paragraphs = target.ParCount();
  }
  state.counters["paragraphs"] = paragraphs;
  state.SetLabel(ConversionFigure());
}
BENCHMARK(BM_PasteLongRtf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
