// Opening the long RTF document of the shared benchmark documents through the
// open routine (reading and the passes after it), opening plus laying out
// every page, saving it as plain text, and opening and saving it as RTF
// beside LibreOffice converting it to RTF in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LibreOfficePdfPeer.h"
#include "LongRtf.h"
#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/Dispatch.h"
#include "formats/Open.h"
#include "layout/Pagination.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

// Returns false when the load fails. Callers check that the file exists first, so a missing file
// gets its own message.
bool Open(TDoc& document) {
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(bench::LongRtfPath().string());
  options.mode = kOpenComplete;
  return LoadFromFile(document, options);
}

// The document is created and destroyed inside the loop, so each iteration's time covers both as
// well as the read.
void BM_LoadLongRtf(benchmark::State& state) {
  if (!std::filesystem::exists(bench::LongRtfPath())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  for (auto _ : state) {
    TDoc document(false);
    if (!Open(document)) state.SkipWithError("long.rtf did not open");
  }
  // Throughput is counted in bytes of RTF read: a 3 MB file opened in 10 iterations counts as 30
  // MB.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(
                                                   bench::LongRtfPath())));
  state.SetLabel(bench::kLongRtfReference);
}
BENCHMARK(BM_LoadLongRtf)->Unit(benchmark::kMillisecond);

void BM_LoadAndPaginateLongRtf(benchmark::State& state) {
  if (!std::filesystem::exists(bench::LongRtfPath())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  // Called for its effect alone, before the loop, so that any setup on first use is not charged to
  // the first iteration.
  FontManager();
  std::int32_t pages = 0;
  for (auto _ : state) {
    TDoc document(false);
    Open(document);
    CompletePagination(document);
    // Overwritten, not summed, so the counter shows the page count of one document however many
    // iterations run.
    pages = PageCount(document);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(
                                                   bench::LongRtfPath())));
  state.counters["pages"] = pages;
  state.SetLabel(bench::kLongRtfReference);
}
BENCHMARK(BM_LoadAndPaginateLongRtf)->Unit(benchmark::kMillisecond);

void BM_SaveLongRtfAsText(benchmark::State& state) {
  if (!std::filesystem::exists(bench::LongRtfPath())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  // Opened once, outside the loop: only the saving is timed, and every iteration writes the same
  // document.
  TDoc document(false);
  Open(document);
  const std::filesystem::path target = std::filesystem::temp_directory_path() / "qm-bench-long.txt";
  std::int64_t bytes = 0;
  for (auto _ : state) {
    TDocSavingOptions options;
    options.format = kFormatTXT;
    options.flags = kSaveCopy;
    options.fileName = Utf8ToUtf16(target.string());
    options.range = WholeDocumentRange(document);
    WriteDocument(document, options);
    // Throughput here is in bytes of text written, not of RTF read. The size has to be taken while
    // the file still exists, before the removal after the loop.
    bytes = static_cast<std::int64_t>(std::filesystem::file_size(target));
  }
  std::filesystem::remove(target);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetLabel(bench::kLongRtfReference);
}
BENCHMARK(BM_SaveLongRtfAsText)->Unit(benchmark::kMillisecond);

// Open and Save of the program: the open routine, then an atomic save of
// the whole document as RTF over the file it came from (a copy here).
void BM_OpenAndSaveLongRtf(benchmark::State& state) {
  if (!std::filesystem::exists(bench::LongRtfPath())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  const testing::TTempFolder temp;
  const std::filesystem::path copy = temp / "long.rtf";
  // A folder of its own for the peer, because LibreOffice names its output after the input. In the
  // parent folder that would be long.rtf, the name of the copy, and copy_file throws when its
  // target exists.
  const std::filesystem::path peerFolder = temp / "peer";
  std::filesystem::create_directories(peerFolder);
  const double peerSeconds =
      bench::LibreOfficeConversionSeconds(bench::LongRtfPath(), "rtf", peerFolder);
  std::filesystem::copy_file(bench::LongRtfPath(), copy);
  // The copy can inherit read-only permissions from the shared file; owner write is added and the
  // other bits are kept.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  double ourSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TDoc document(false);
    TDocOpeningOptions opening;
    opening.fileName = Utf8ToUtf16(copy.string());
    opening.mode = kOpenComplete;
    TDocSavingOptions saving;
    saving.target = kTargetFile;
    saving.format = kFormatRTF;
    // Saving over the input means that from the second iteration on, the file opened is the one
    // the previous iteration wrote, not the original RTF.
    saving.fileName = opening.fileName;
    if (!LoadFromFile(document, opening)) {
      state.SkipWithError("long.rtf did not open");
      break;
    }
    // Set only after the load, since the range is taken from the document's content.
    saving.range = WholeDocumentRange(document);
    if (WriteDocument(document, saving) != kWriteDone) {
      state.SkipWithError("the save failed");
      break;
    }
    // Reached only when both open and save succeed. The document is still alive here, so its
    // destruction is left out of this sum, though the benchmark's own time includes it.
    ourSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (peerSeconds > 0 && ourSeconds > 0) {
    state.counters["peer_seconds"] = peerSeconds;
    // The peer's single run against our mean: 6 s for the peer and 2 s over 4 iterations give 6 *
    // 4 / 2 = 12 times faster.
    state.counters["times_faster"] =
        peerSeconds * static_cast<double>(state.iterations()) / ourSeconds;
  }
  state.SetLabel(peerSeconds > 0 ? "peer: soffice --convert-to rtf of long.rtf (same run)"
                                 : "LibreOffice missing: no peer figure");
}
BENCHMARK(BM_OpenAndSaveLongRtf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
