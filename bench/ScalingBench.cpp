// Work that must grow with the document, not with its square: one long
// paragraph exported to PDF against its own pagination (beside the same text
// in ordinary paragraphs), a long table paginated against one a quarter of
// its length, and the memory the DOCX writer and reader take for each row of
// a long table. Each figure is a ratio or a slope measured in one run. The
// memory figures are peaks of child processes, which start from what the
// benchmark process holds: run that benchmark on its own (the heap other
// benchmarks freed before it would hide the growth).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ChildPeak.h"
#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/Open.h"
#include "layout/Pagination.h"
#include "output/pdf/PdfExport.h"
#include "support/TempFiles.h"

namespace qm {
// Named: the benchmarks are compiled in unity batches with others' helpers.
namespace scaling_bench {

namespace fs = std::filesystem;

constexpr int kParagraphChars = 800'000;
constexpr int kOrdinaryParagraphChars = 600;
constexpr int kFewRows = 50'000;
constexpr int kManyRows = 200'000;
constexpr int kMemoryRowsSmall = 5'000;
constexpr int kMemoryRowsLarge = 20'000;

void InstallLayout() {
  FontManager();
}

// Words of five characters; a paragraph break every `paragraph` characters
// (none when 0).
void WriteWords(const fs::path& path, int chars, int paragraph) {
  std::ofstream out(path, std::ios::binary);
  for (int written = 0; written < chars; written += 5) {
    out << ((paragraph > 0 && written > 0 && written % paragraph == 0) ? "word\n" : "word ");
  }
}

void WriteRows(const fs::path& path, int rows, int cells) {
  std::ofstream out(path, std::ios::binary);
  out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n";
  std::string row = "\\trowd";
  for (int c = 1; c <= cells; ++c) row += "\\cellx" + std::to_string(c * 1000);
  row += "\\intbl";
  for (int c = 0; c < cells; ++c) row += std::string(" ") + static_cast<char>('a' + c) + "\\cell";
  row += "\\row\n";
  for (int r = 0; r < rows; ++r) out << row;
  out << "}";
}

bool Open(TDoc& document, const fs::path& path) {
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(path.string());
  options.mode = kOpenComplete;
  return LoadFromFile(document, options);
}

double SecondsOf(const std::function<bool()>& work, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = ok && work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double PaginationSeconds(const fs::path& source, bool& ok) {
  TDoc document(false);
  ok = ok && Open(document, source);
  return SecondsOf([&] { return CompletePagination(document), true; }, ok);
}

// Reports the time to paginate the file and to export it to PDF (each on a
// fresh document, so that the export paginates too), and their ratio.
void ReportPdfTimes(benchmark::State& state, const std::string& name, const fs::path& source,
                    const fs::path& target, bool& ok) {
  const double paginate = PaginationSeconds(source, ok);
  TDoc exported(false);
  ok = ok && Open(exported, source);
  const double pdf = SecondsOf(
      [&] { return static_cast<bool>(ExportToPdf(exported, target.string(), {})); }, ok);
  state.counters[name + "_paginate_s"] = paginate;
  state.counters[name + "_pdf_s"] = pdf;
  state.counters[name + "_pdf_over_paginate"] = pdf / paginate;
}

void BM_LongParagraphToPdf(benchmark::State& state) {
  InstallLayout();
  const testing::TTempFolder folder("qm-bench-scaling-");
  WriteWords(folder / "long.txt", kParagraphChars, 0);
  WriteWords(folder / "ordinary.txt", kParagraphChars, kOrdinaryParagraphChars);
  bool ok = true;
  for (auto _ : state) {
    for (const std::string name : {"long", "ordinary"})
      ReportPdfTimes(state, name, folder / (name + ".txt"), folder / (name + ".pdf"), ok);
  }
  if (!ok) state.SkipWithError("the text could not be paginated or exported");
}
BENCHMARK(BM_LongParagraphToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LongTablePagination(benchmark::State& state) {
  InstallLayout();
  const testing::TTempFolder folder("qm-bench-scaling-");
  WriteRows(folder / "few.rtf", kFewRows, 2);
  WriteRows(folder / "many.rtf", kManyRows, 2);
  bool ok = true;
  double fewSeconds = 0, manySeconds = 0;
  for (auto _ : state) {
    fewSeconds = PaginationSeconds(folder / "few.rtf", ok);
    manySeconds = PaginationSeconds(folder / "many.rtf", ok);
  }
  if (!ok) return state.SkipWithError("the tables could not be paginated");
  state.counters["rows_50k_s"] = fewSeconds;
  state.counters["rows_200k_s"] = manySeconds;
  state.counters["ratio"] = manySeconds / fewSeconds;
}
BENCHMARK(BM_LongTablePagination)->Unit(benchmark::kMillisecond)->Iterations(1);

// Peak bytes a row: the growth from the small table to the large one.
double PerRow(double small, double large) {
  return (large - small) / (kMemoryRowsLarge - kMemoryRowsSmall);
}

void BM_DocxTableMemoryPerRow(benchmark::State& state) {
  const testing::TTempFolder folder("qm-bench-scaling-");
  const fs::path smallRtf = folder / "small.rtf", largeRtf = folder / "large.rtf";
  const fs::path smallDocx = folder / "small.docx", largeDocx = folder / "large.docx";
  WriteRows(smallRtf, kMemoryRowsSmall, 4);
  WriteRows(largeRtf, kMemoryRowsLarge, 4);
  const fs::path text = folder / "out.txt";
  const auto openOnly = [&](const fs::path& source) {
    return bench::ConverterPeakBytes(source, text);
  };
  const auto openAndWrite = [](const fs::path& source, const fs::path& target) {
    return bench::ConverterPeakBytes(source, target);
  };
  // Each figure is the slope from the small table to the large one, so that
  // what every conversion costs whatever its length does not count.
  double rtfSmall = -1, rtfLarge = -1, writeSmall = -1, writeLarge = -1;
  double readSmall = -1, readLarge = -1;
  for (auto _ : state) {
    rtfSmall = openOnly(smallRtf);
    rtfLarge = openOnly(largeRtf);
    writeSmall = openAndWrite(smallRtf, smallDocx);
    writeLarge = openAndWrite(largeRtf, largeDocx);
    readSmall = openOnly(smallDocx);
    readLarge = openOnly(largeDocx);
  }
  if (rtfSmall < 0 || rtfLarge < 0) return state.SkipWithError("the RTF table did not open");
  if (writeSmall < 0 || writeLarge < 0) return state.SkipWithError("the DOCX was not written");
  if (readSmall < 0 || readLarge < 0) return state.SkipWithError("the DOCX did not open");
  // The document a row costs, then what writing adds to it, and what reading
  // the DOCX takes all told (its package tree and the document).
  state.counters["document_bytes_per_row"] = PerRow(rtfSmall, rtfLarge);
  state.counters["docx_writer_bytes_per_row"] =
      PerRow(writeSmall, writeLarge) - PerRow(rtfSmall, rtfLarge);
  state.counters["docx_reader_bytes_per_row"] = PerRow(readSmall, readLarge);
}
BENCHMARK(BM_DocxTableMemoryPerRow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace scaling_bench
}  // namespace qm
