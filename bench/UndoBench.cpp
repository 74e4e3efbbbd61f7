// Typing into a document one committed operation per character, then undoing
// every one of them: the time per operation each way and the memory the undo
// list holds for them.
#include <benchmark/benchmark.h>

#include <chrono>

#include "HeapInUse.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Undo.h"

namespace qm {
namespace {

// Typed text starts a new paragraph this often, as prose does.
constexpr int kCharsPerParagraph = 80;

using bench::HeapInUse;

void TypeOne(TDoc& document, int i) {
  auto operation = document.BeginOperation(kOpTextInput);
  TInsDelContent content;
  if (i % kCharsPerParagraph == kCharsPerParagraph - 1) {
    content.Break();
  } else {
    content.AddText(std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
  }
  auto record = TInsDelOperation::Insertion(document, document.Caret, std::move(content));
  record->Redo();
  document.Caret = record->CaretAfter();
  document.AddSubOperation(std::move(record));
  document.EndOperation();
  operation->Flags |= kOpFlagTypedChar;
  document.SavePostSelection();
  document.UpdateAfterOperation();
  document.CommitOperation(std::move(operation));
}

void BM_TypeThenUndoEveryCharacter(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int count = static_cast<int>(state.range(0));
  double commitSeconds = 0;
  double undoSeconds = 0;
  double listBytes = 0;
  for (auto _ : state) {
    TDoc document(true);  // a window: the history is kept
    document.InitNewDocument();
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) TypeOne(document, i);
    const auto typed = Clock::now();
    for (int i = 0; i < count; ++i) document.Undo();
    const auto undone = Clock::now();
    // Everything is undone: the list now holds all operations as its redo tail.
    const std::size_t withList = HeapInUse();
    document.ClearRedoTail();
    const std::size_t withoutList = HeapInUse();
    commitSeconds += std::chrono::duration<double>(typed - start).count();
    undoSeconds += std::chrono::duration<double>(undone - typed).count();
    listBytes += static_cast<double>(withList - withoutList);
    state.SetIterationTime(std::chrono::duration<double>(undone - start).count());
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["commit_us_per_op"] = commitSeconds / runs / count * 1e6;
  state.counters["undo_us_per_op"] = undoSeconds / runs / count * 1e6;
  state.counters["undo_list_bytes"] = listBytes / runs;
  state.counters["undo_bytes_per_op"] = listBytes / runs / count;
}
BENCHMARK(BM_TypeThenUndoEveryCharacter)
    ->Arg(100'000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
