// The enabled state of all 557 commands in one user-interface update, on the
// long RTF document of the shared benchmark documents with all its text
// selected, with the condition cache of an update and without it. No other
// program computes these states; the figure is held against the 5 ms that an
// update may take so that menus and bars stay instant.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "LongRtf.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "formats/Dispatch.h"
#include "formats/Open.h"
#include "resources/CommandNames.h"
#include "support/ScriptedCommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"

namespace qm {
namespace {

constexpr const char* kTarget = "target: under 5 ms an update with the condition cache";

// long.rtf opened once, its main text selected, as the active document.
TDoc* SelectedLongDocument() {
  static std::unique_ptr<TDoc> document = [] {
    auto opened = std::make_unique<TDoc>(false);
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16(bench::LongRtfPath().string());
    options.mode = kOpenComplete;
    if (!std::filesystem::exists(bench::LongRtfPath()) || !LoadFromFile(*opened, options)) {
      opened.reset();
      return opened;
    }
    const std::int32_t last = opened->StoryEnd(kStoryMain);
    opened->Selection.SetRange(0, 0, last, opened->Par(last).length);
    return opened;
  }();
  return document.get();
}

void EnabledStates(benchmark::State& state, bool cached) {
  TDoc* document = SelectedLongDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  auto context = std::make_unique<testing::TScriptedCommandContext>();
  context->active = document;
  context->documents = {document};
  std::unique_ptr<ICommandContext> previous = SetCommandContext(std::move(context));
  InitCommandManager();
  int enabled = 0;
  for (auto _ : state) {
    std::unique_ptr<TConditionCacheScope> scope;
    if (cached) scope = std::make_unique<TConditionCacheScope>();
    enabled = 0;
    for (const TNameEntry& command : CommandCaptionTable()) enabled += IsCommandEnabled(command.id);
    benchmark::DoNotOptimize(enabled);
  }
  state.counters["commands"] = static_cast<double>(CommandCaptionTable().size());
  state.counters["enabled"] = enabled;
  state.counters["paragraphs"] = document->ParCount();
  state.SetLabel(kTarget);
  SetCommandContext(std::move(previous));
}

void BM_EnabledStatesWithConditionCache(benchmark::State& state) { EnabledStates(state, true); }
BENCHMARK(BM_EnabledStatesWithConditionCache)->Unit(benchmark::kMillisecond);

void BM_EnabledStatesWithoutConditionCache(benchmark::State& state) { EnabledStates(state, false); }
BENCHMARK(BM_EnabledStatesWithoutConditionCache)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
