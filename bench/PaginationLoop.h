// Laying out every page of a document afresh once per iteration: the loop the
// pagination benchmarks share, with their page counters.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "document/Document.h"
#include "layout/Pagination.h"

namespace qm::bench {

// Sets the "pages" and "pages/s" counters; returns the wall-clock seconds
// all iterations took, for benchmarks held against a peer's time.
inline double PaginateEveryIteration(benchmark::State& state, TDoc& document) {
  std::int64_t pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    DiscardLayout(document);
    Paginate(document, 0, 0x7FFFFFFF);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pages += PageCount(document);
  }
  state.counters["pages"] = PageCount(document);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  return seconds;
}

}  // namespace qm::bench
