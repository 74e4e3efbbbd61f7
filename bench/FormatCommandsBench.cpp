// Bold over the whole long document through the command manager, as Ctrl+B
// runs it, and its Undo; held against opening the same file in the same run
// ("open_ms").
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "LongRtf.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "formats/Open.h"
#include "support/ScriptedCommandContext.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandManager.h"

namespace qm {
namespace {

constexpr std::int32_t kBoldCommand = 12120;

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Each pass loads a fresh document, so Bold always meets the file's original formatting and an
// undo history without earlier passes. Opening, Bold and Undo are timed by separate clocks, while
// the benchmark's own time covers the whole pass.
void BM_BoldThenUndoOverLongRtf(benchmark::State& state) {
  if (!std::filesystem::exists(bench::LongRtfPath())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  InstallEditingWorkers();
  auto scripted = std::make_unique<testing::TScriptedCommandContext>();
  // Taken before the move below empties the pointer; the loop uses it to aim the installed context
  // at each pass's document.
  testing::TScriptedCommandContext& context = *scripted;
  std::unique_ptr<ICommandContext> previous = SetCommandContext(std::move(scripted));
  InitCommandManager();
  InstallCharacterCommands();
  double openMs = 0, boldMs = 0, undoMs = 0;
  for (auto _ : state) {
    auto document = std::make_unique<TDoc>(true);  // a window's document: the history is kept
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16(bench::LongRtfPath().string());
    options.mode = kOpenComplete;
    const auto opening = std::chrono::steady_clock::now();
    if (!LoadFromFile(*document, options)) {
      state.SkipWithError("long.rtf did not open");
      break;
    }
    openMs += MsSince(opening);
    const std::int32_t last = document->StoryEnd(kStoryMain);
    // From the start of the first paragraph to the end of the main story's last one.
    document->Selection.SetRange(0, 0, last, document->Par(last).length);
    context.active = document.get();
    context.documents = {document.get()};
    const auto bolding = std::chrono::steady_clock::now();
    ExecuteCommand(kBoldCommand);
    boldMs += MsSince(bolding);
    // A negative index means there is no step to take back, and the Undo time would then measure
    // nothing.
    if (document->UndoIndex < 0) {
      state.SkipWithError("Bold left no step to undo");
      break;
    }
    const auto undoing = std::chrono::steady_clock::now();
    document->Undo();
    undoMs += MsSince(undoing);
    // The context holds raw pointers, and the document is destroyed when this pass ends.
    context.active = nullptr;
    context.documents.clear();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["open_ms"] = openMs / runs;
  state.counters["bold_ms"] = boldMs / runs;
  state.counters["undo_ms"] = undoMs / runs;
  // Totals suffice here because the run count cancels out: 800 ms of opening and 200 ms of Bold
  // give 0.25.
  state.counters["bold_over_open"] = openMs > 0 ? boldMs / openMs : 0;
  // Puts back the earlier context for whatever runs next in this process; the scripted one must
  // not be used after this.
  SetCommandContext(std::move(previous));
}
BENCHMARK(BM_BoldThenUndoOverLongRtf)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
