// Painting pages of the long RTF document of the shared benchmark documents
// through the Qt canvas, as export and previews paint them (straight onto a
// bitmap, laid out beforehand): pages painted per second at 100 % and 200 %.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "LongRtf.h"
#include "core/Colors.h"
#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/Open.h"
#include "layout/DocumentPainting.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/WidgetApplication.h"

namespace qm {
namespace {

constexpr std::int32_t kPagesPainted = 20;

void BM_PaintPagesOfLongRtf(benchmark::State& state) {
  if (!std::filesystem::exists(bench::LongRtfPath())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  platform::EnsureWidgetApplication();
  FontManager();
  TDoc document(false);
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(bench::LongRtfPath().string());
  options.mode = kOpenComplete;
  if (!LoadFromFile(document, options)) {
    state.SkipWithError("long.rtf did not open");
    return;
  }
  ViewOf(document).Zoom = static_cast<std::int32_t>(state.range(0));
  Paginate(document, 0, kPagesPainted);
  const std::int32_t pages = std::min(PageCount(document), kPagesPainted);
  if (pages == 0) {
    state.SkipWithError("long.rtf laid out no page");
    return;
  }
  TPage& first = *Pages(document).front();
  first.UpdateViewRects();
  platform::TQtCanvas bitmap(first.ViewRect.Width(), first.ViewRect.Height());
  const TStandardPaletteScope palette;
  // The widths of each line are measured for the zoom on its first paint.
  for (std::int32_t page = 0; page < pages; ++page) PaintPageDirect(document, page, bitmap, 0, 0);
  std::int64_t painted = 0;
  for (auto _ : state) {
    for (std::int32_t page = 0; page < pages; ++page) {
      PaintPageDirect(document, page, bitmap, 0, 0);
      ++painted;
    }
  }
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(painted), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintPagesOfLongRtf)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
