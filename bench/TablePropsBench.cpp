// Table Properties opened on a table of 1,000 rows beside paginating the
// same table: the row copies, the targets, the form built and filled (its
// border sample included). The caret sits in the first cell, so what grows
// with the rows is the work over all of them, which must stay well below
// the pagination the command does first.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <memory>

#include "dialogs/TablePropsDialog.h"
#include "document/Document.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/WidgetApplication.h"
#include "support/TableDocument.h"

namespace qm {
namespace {

double TablePropsMsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void BM_TablePropertiesOpenOnThousandRows(benchmark::State& state) {
  platform::EnsureWidgetApplication();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    state.SkipWithError("no widget application");
    return;
  }
  double paginateMs = 0, openMs = 0;
  for (auto _ : state) {
    auto document = std::make_unique<TDoc>(true);
    document->InitNewDocument();
    testing::FillTableDocument(*document, 1000);
    document->Caret = MakePos(1, 0);
    auto start = std::chrono::steady_clock::now();
    std::vector<TTableRow*> rows;
    const TDocRange table = TableRangeAtSelection(*document, rows);
    PaginateThroughPar(*document, table.end.paragraph + 1);
    paginateMs += TablePropsMsSince(start);

    start = std::chrono::steady_clock::now();
    std::vector<TRowFormat> formats;
    for (const TTableRow* row : rows) formats.push_back(row->format);
    std::vector<TCellRef> cells;
    std::vector<std::int32_t> selected;
    SelectionTargets(*document, rows, cells, selected);
    TTableProps props(std::move(formats), cells, selected, TableAvailableWidth(*document, rows));
    TTablePropsForm form(document.get(), rows, props);
    benchmark::DoNotOptimize(form.Preview().Picture().constBits());
    openMs += TablePropsMsSince(start);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["paginate_ms"] = paginateMs / runs;
  state.counters["open_dialog_ms"] = openMs / runs;
  state.counters["open_over_paginate"] = paginateMs > 0 ? openMs / paginateMs : 0;
}
BENCHMARK(BM_TablePropertiesOpenOnThousandRows)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
