// The DOCX path beside the RTF path on the same long document, whole
// converter processes run in turn (RTF, DOCX, RTF, DOCX ...) so that a drift
// of the machine's speed touches both alike: to plain text, open and
// paginate, to PDF, and writing long.rtf's content in either format. Goals:
// DOCX within 1.5 times RTF's time and peak memory when reading, within 2
// times when writing, within 1.3 times to PDF. Then 1, 2, 4 and 8 copies of
// long.docx's body in one package: time and peak memory are to grow
// linearly, by under 60 MB per copy (313 pages).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildPeak.h"
#include "ProcessTimes.h"
#include "core/containers/ZipReader.h"
#include "core/containers/ZipWriter.h"
#include "core/text/Unicode.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr double kMegabyte = 1024.0 * 1024.0;
constexpr int kPairs = 3;

fs::path BenchDocument(const char* name) {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  const fs::path folder = shared ? shared : QUILMERE_SHARED_DEFAULT;
  return folder / "bench-docs" / name;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The converter's arguments for one piece of work on an input; the output
// (when there is one) goes into the folder.
std::vector<std::string> Command(const fs::path& input, const char* work, const fs::path& folder) {
  const std::string output = (folder / (std::string("out.") + work)).string();
  if (std::string(work) == "paginate") return {QUILMERE_XQVCONV, "--paginate", input.string()};
  return {QUILMERE_XQVCONV, input.string(), output};
}

struct TFigures {
  double cpuSeconds = 0;
  double peakBytes = 0;
};

// The peak memory of a converter command (its program first), as the
// converter reports it; -1 when it failed.
double PeakBytes(const std::vector<std::string>& command) {
  return bench::ConverterPeakBytes(std::vector<std::string>(command.begin() + 1, command.end()));
}

// Median processor time of kPairs runs of each command, in turn, and the peak
// memory of one run of each.
bool RunPaired(const std::vector<std::string>& rtf, const std::vector<std::string>& docx,
               TFigures& rtfFigures, TFigures& docxFigures) {
  std::vector<double> rtfTimes, docxTimes;
  for (int i = 0; i < kPairs; ++i) {
    const auto a = bench::RunTimed(rtf);
    const auto b = bench::RunTimed(docx);
    if (!a || !b) return false;
    rtfTimes.push_back(a->cpuSeconds);
    docxTimes.push_back(b->cpuSeconds);
  }
  rtfFigures.cpuSeconds = Median(rtfTimes);
  docxFigures.cpuSeconds = Median(docxTimes);
  rtfFigures.peakBytes = PeakBytes(rtf);
  docxFigures.peakBytes = PeakBytes(docx);
  return rtfFigures.peakBytes > 0 && docxFigures.peakBytes > 0;
}

// `work`: "txt", "paginate" or "pdf" read both long documents; "rtf" and
// "docx" write long.rtf's content in the one format and in the other.
void BM_DocxBesideRtf(benchmark::State& state, const char* work, double goal) {
  const fs::path rtf = BenchDocument("long.rtf");
  const fs::path docx = BenchDocument("long.docx");
  if (!fs::exists(rtf) || !fs::exists(docx)) {
    state.SkipWithError("long documents not found: set QUILMERE_SHARED_DIR");
    return;
  }
  const testing::TTempFolder folder("qm-bench-docx-rtf-");
  const bool writing = std::string(work) == "write";
  const auto rtfCommand =
      writing ? Command(rtf, "rtf", folder.Path()) : Command(rtf, work, folder.Path());
  const auto docxCommand =
      writing ? Command(rtf, "docx", folder.Path()) : Command(docx, work, folder.Path());
  TFigures rtfFigures, docxFigures;
  for (auto _ : state) {
    if (!RunPaired(rtfCommand, docxCommand, rtfFigures, docxFigures)) {
      state.SkipWithError("the converter failed");
      return;
    }
  }
  state.counters["rtf_cpu_s"] = rtfFigures.cpuSeconds;
  state.counters["docx_cpu_s"] = docxFigures.cpuSeconds;
  state.counters["time_ratio"] = docxFigures.cpuSeconds / rtfFigures.cpuSeconds;
  state.counters["rtf_peak_MB"] = rtfFigures.peakBytes / kMegabyte;
  state.counters["docx_peak_MB"] = docxFigures.peakBytes / kMegabyte;
  state.counters["memory_ratio"] = docxFigures.peakBytes / rtfFigures.peakBytes;
  char label[96];
  std::snprintf(label, sizeof label, "goal: ratios under %.1f (median of %d pairs)", goal, kPairs);
  state.SetLabel(label);
}
BENCHMARK_CAPTURE(BM_DocxBesideRtf, ToText, "txt", 1.5)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocxBesideRtf, OpenAndPaginate, "paginate", 1.5)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocxBesideRtf, ToPdf, "pdf", 1.3)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocxBesideRtf, Writing, "write", 2.0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// long.docx with its body repeated `copies` times before the closing
// section properties; false when the package cannot be read or written.
bool WriteCopies(const fs::path& source, int copies, const fs::path& target) {
  TUnpackedZip zip;
  if (!zip.Open(Utf8ToUtf16(source.string()))) return false;
  TZipFile out;
  if (!out.Open(Utf8ToUtf16(target.string()))) return false;
  for (const TUnpackedZip::TMember& member : zip.Members()) {
    TReadResult<std::string> bytes = zip.ReadMember(member, 1u << 30);
    if (!bytes) return false;
    std::string data = std::move(*bytes);
    if (member.name == u"word/document.xml") {
      const std::size_t open = data.find("<w:body>");
      const std::size_t close = data.rfind("<w:sectPr");
      if (open == std::string::npos || close == std::string::npos || close < open) return false;
      const std::size_t start = open + 8;
      const std::string body = data.substr(start, close - start);
      for (int i = 1; i < copies; ++i) data.insert(start, body);
    }
    if (!out.AddData(member.name, data)) return false;
  }
  return out.Finish();
}

// The median processor time of kPairs conversions to text and the peak
// memory of one; false when the converter failed.
bool ConvertCopies(const fs::path& input, const fs::path& output, TFigures& figures) {
  std::vector<double> times;
  for (int i = 0; i < kPairs; ++i) {
    const auto run = bench::RunTimed({QUILMERE_XQVCONV, input.string(), output.string()});
    if (!run) return false;
    times.push_back(run->cpuSeconds);
  }
  figures.cpuSeconds = Median(times);
  figures.peakBytes = PeakBytes({QUILMERE_XQVCONV, input.string(), output.string()});
  return figures.peakBytes > 0;
}

// Converting n copies to text beside one copy: what each copy beyond the
// first adds.
void BM_DocxCopiesToText(benchmark::State& state) {
  const fs::path docx = BenchDocument("long.docx");
  if (!fs::exists(docx)) {
    state.SkipWithError("long.docx not found: set QUILMERE_SHARED_DIR");
    return;
  }
  const testing::TTempFolder folder("qm-bench-docx-copies-");
  const auto copies = static_cast<int>(state.range(0));
  const fs::path one = folder / "one.docx";
  const fs::path many = folder / "copies.docx";
  if (!WriteCopies(docx, 1, one) || !WriteCopies(docx, copies, many)) {
    state.SkipWithError("the copies could not be written");
    return;
  }
  const fs::path output = folder / "out.txt";
  TFigures oneFigures, manyFigures;
  for (auto _ : state) {
    if (!ConvertCopies(one, output, oneFigures) || !ConvertCopies(many, output, manyFigures)) {
      state.SkipWithError("the converter failed");
      return;
    }
  }
  state.counters["copies"] = copies;
  state.counters["cpu_s"] = manyFigures.cpuSeconds;
  state.counters["peak_MB"] = manyFigures.peakBytes / kMegabyte;
  if (copies > 1) {
    const double added = copies - 1;
    state.counters["cpu_s_per_added_copy"] =
        (manyFigures.cpuSeconds - oneFigures.cpuSeconds) / added;
    state.counters["MB_per_added_copy"] =
        (manyFigures.peakBytes - oneFigures.peakBytes) / kMegabyte / added;
  }
  state.SetLabel("goal: linear growth, under 60 MB per added copy (313 pages)");
}
BENCHMARK(BM_DocxCopiesToText)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
