// From a key press to the command it runs, with 100 user overrides to scan
// before the built-in table, and Select All followed by Copy through the
// command manager on the long RTF document of the shared benchmark
// documents. The key press is held against a 60 Hz frame (16.7 ms); the
// Select All + Copy against writing the same document as RTF to memory,
// measured in the same run, which is the copy's own floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LongRtf.h"
#include "core/Fonts.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "formats/Dispatch.h"
#include "formats/rtf/RtfReader.h"
#include "platform/gui/KeyCodes.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedCommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/input/HotKeys.h"

namespace qm {
namespace {

using platform::kAltKey;
using platform::kCtrlKey;
using platform::kShiftKey;
using platform::kVkF1;

void BM_KeyPressToCommandWith100Overrides(benchmark::State& state) {
  testing::TScriptedCommandContextScope context;
  InitHotKeyManager();
  THotKeyManager& manager = GetHotKeyManager();
  // Overrides of commands that nothing runs here, each with two keys.
  for (std::int32_t i = 0; i < 100; ++i) {
    manager.SetKeys(20000 + i,
                    {MakeHotKey(kCtrlKey | kAltKey | kShiftKey, 'A' + i % 26, 'A' + i / 26),
                     MakeHotKey(kAltKey | kShiftKey, kVkF1 + i % 12, '0' + i % 10)});
  }
  int runs = 0;
  GetCommandManager().SetHandler(TCommandRange::kHelp, [&runs](std::int32_t) { ++runs; });
  for (auto _ : state) {
    // F1 is a built-in key: every override is scanned before it is found.
    benchmark::DoNotOptimize(manager.KeyPressed(0, kVkF1));
  }
  if (runs != static_cast<int>(state.iterations())) state.SkipWithError("the command did not run");
  state.SetLabel("target: far under a 60 Hz frame, 16.7 ms");
}
BENCHMARK(BM_KeyPressToCommandWith100Overrides)->Unit(benchmark::kMicrosecond);

// Seconds to write the whole document as RTF to memory, in this run.
std::string RtfWriteFigure(TDoc& document) {
  const auto start = std::chrono::steady_clock::now();
  TDocSavingOptions options;
  options.target = kTargetMemory;
  options.format = kFormatRTF;
  options.flags = kSaveCopy;
  options.range = WholeDocumentRange(document);
  if (WriteDocument(document, options) != kWriteDone) return "write failed";
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char text[96];
  std::snprintf(text, sizeof text, "beside: write RTF to memory %.3f s (this run)", seconds);
  return text;
}

void BM_SelectAllAndCopyLongRtf(benchmark::State& state) {
  TDoc* document = bench::LongRtfEditingDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  testing::TScriptedCommandContextScope context;
  context->active = document;
  context->documents = {document};
  InstallEditCommands();
  testing::TFakeClipboardScope clipboard;
  for (auto _ : state) {
    ExecuteCommand(3740);
    ExecuteCommand(3340);
  }
  const auto rtf = clipboard->Data(kClipRtf);
  if (!rtf) {
    state.SkipWithError("nothing was copied");
    return;
  }
  state.counters["rtf_bytes"] = static_cast<double>(rtf->size());
  state.SetLabel(RtfWriteFigure(*document));
}
BENCHMARK(BM_SelectAllAndCopyLongRtf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
