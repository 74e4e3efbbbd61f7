// The Font Format dialog opened on the whole long document against one word
// of it: the selection's character format, the form built and filled, and
// its preview drawn (the sample is the first line's part of the selection,
// so a longer selection draws the same picture). Held apart so that a
// format read or a preview that grows with the document shows.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <memory>

#include "LongRtf.h"
#include "core/text/Unicode.h"
#include "dialogs/FontDialog.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "formats/Open.h"
#include "layout/SelectionFormats.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/WidgetApplication.h"
#include "support/ScriptedCommandContext.h"
#include "ui/commands/CommandContext.h"

namespace qm {
namespace {

double FontDialogMsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void BM_FontDialogOpenWholeDocumentAgainstOneWord(benchmark::State& state) {
  if (!std::filesystem::exists(bench::LongRtfPath())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  platform::EnsureWidgetApplication();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    state.SkipWithError("no widget application");
    return;
  }
  auto document = std::make_unique<TDoc>(true);
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(bench::LongRtfPath().string());
  options.mode = kOpenComplete;
  if (!LoadFromFile(*document, options)) {
    state.SkipWithError("long.rtf did not open");
    return;
  }
  auto scripted = std::make_unique<testing::TScriptedCommandContext>();
  scripted->active = document.get();
  std::unique_ptr<ICommandContext> previous = SetCommandContext(std::move(scripted));
  const std::int32_t last = document->StoryEnd(kStoryMain);
  double wholeMs = 0, wordMs = 0;
  for (auto _ : state) {
    for (const bool whole : {true, false}) {
      if (whole) {
        document->Selection.SetRange(0, 0, last, document->Par(last).length);
      } else {
        document->Selection.SetRange(0, 0, 0, 4);
      }
      const auto start = std::chrono::steady_clock::now();
      const TFontFormat format = CharFormatOfFragment(*document, document->Selection);
      TFontFormatForm form(format, 0);
      benchmark::DoNotOptimize(form.Preview().Image().constBits());
      (whole ? wholeMs : wordMs) += FontDialogMsSince(start);
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["whole_document_ms"] = wholeMs / runs;
  state.counters["one_word_ms"] = wordMs / runs;
  state.counters["whole_over_word"] = wordMs > 0 ? wholeMs / wordMs : 0;
  SetCommandContext(std::move(previous));
}
BENCHMARK(BM_FontDialogOpenWholeDocumentAgainstOneWord)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
