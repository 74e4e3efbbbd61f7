// The converter's whole process, from exec to exit, beside other programs
// doing the same work in the same run: opening and laying out long.rtf
// against LibreOffice's conversion of it to PDF (goal: at most 130 ms, and
// above 55 times faster), and long.doc to text against antiword (goal:
// within 2 times its wall time). What the process costs before its own
// work starts (loading its libraries) counts, as it does for a person
// running it; the shared libraries it has loaded at its end are counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LibreOfficePdfPeer.h"
#include "LongRtf.h"
#include "ProcessTimes.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The "shared libraries: N" the converter prints with --time for the run
// `arguments`; 0 when it does not say.
double SharedLibrariesOfRun(const std::string& arguments) {
  const auto output = testing::CommandOutput(std::string(QUILMERE_XQVCONV) + " --time " +
                                             arguments + " 2>/dev/null");
  const std::size_t at = output ? output->find("shared libraries: ") : std::string::npos;
  return at == std::string::npos ? 0 : std::atof(output->c_str() + at + 18);
}

void BM_ConverterPaginatesLongRtf(benchmark::State& state) {
  const fs::path source = bench::LongRtfPath();
  if (!fs::exists(source)) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  const auto ours = bench::TimeRuns(state, {QUILMERE_XQVCONV, "--paginate", source.string()});
  if (!ours) {
    state.SkipWithError("the converter could not paginate long.rtf");
    return;
  }
  state.counters["cpu_seconds"] = ours->cpuSeconds;
  state.counters["shared_libraries"] =
      SharedLibrariesOfRun("--paginate " + testing::ShellQuoted(source));
  const bench::TPdfPeerFigure& peer = bench::LibreOfficePdfFigure(source);
  if (peer.seconds > 0) {
    state.counters["times_faster"] = peer.seconds / ours->wallSeconds;
    state.counters["peer_seconds"] = peer.seconds;
  }
  state.SetLabel(bench::PdfPeerLabel(peer));
}
BENCHMARK(BM_ConverterPaginatesLongRtf)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);

void BM_ConverterTurnsLongDocIntoText(benchmark::State& state) {
  const fs::path source = bench::LongRtfPath().parent_path() / "long.doc";
  if (!fs::exists(source)) {
    state.SkipWithError("long.doc not found: set QUILMERE_SHARED_DIR");
    return;
  }
  const testing::TTempFolder temp;
  const auto ours =
      bench::TimeRuns(state, {QUILMERE_XQVCONV, source.string(), (temp / "long.txt").string()});
  if (!ours) {
    state.SkipWithError("the converter could not turn long.doc into text");
    return;
  }
  state.counters["cpu_seconds"] = ours->cpuSeconds;
  state.counters["shared_libraries"] = SharedLibrariesOfRun(
      testing::ShellQuoted(source) + " " + testing::ShellQuoted(temp / "again.txt"));
  // antiword's median of three runs, its text discarded as ours is not.
  const auto antiword = testing::CommandOutput("command -v antiword");
  if (!antiword || antiword->empty()) {
    state.SetLabel("antiword not installed: no peer figure");
    return;
  }
  const std::string path = antiword->substr(0, antiword->find('\n'));
  std::vector<double> peer;
  for (int run = 0; run < 3; ++run) {
    if (const auto times = bench::RunTimed({path, "-w", "0", source.string()}))
      peer.push_back(times->wallSeconds);
  }
  if (peer.empty()) return;
  std::sort(peer.begin(), peer.end());
  const double median = peer[peer.size() / 2];
  state.counters["peer_seconds"] = median;
  state.counters["times_peer"] = ours->wallSeconds / median;
  state.SetLabel("peer: antiword -w 0 to text (same run)");
}
BENCHMARK(BM_ConverterTurnsLongDocIntoText)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);

}  // namespace
}  // namespace qm
