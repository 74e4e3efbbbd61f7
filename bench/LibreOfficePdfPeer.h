// LibreOffice's conversions, the figures benchmarks are held against: the
// wall time of one conversion, and for PDF also its processor time, the
// page count pdfinfo reads and the file's size, measured once per file and
// run; a zero time when soffice or pdfinfo is missing.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "ProcessTimes.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::bench {

struct TPdfPeerFigure {
  double seconds = 0;
  double cpuSeconds = 0;  // of every process of the conversion
  int pages = 0;
  std::uintmax_t bytes = 0;  // the PDF file's size
};

// LibreOffice is the peer of most benchmarks, and each of its conversions
// takes seconds to minutes. QUILMERE_BENCH_PEERS=0 leaves it out, so that a
// smoke run, which only checks that the benchmarks still run, stays short.
inline bool HaveLibreOfficePeer() {
  const char* wanted = std::getenv("QUILMERE_BENCH_PEERS");
  if (wanted != nullptr && std::string(wanted) == "0") return false;
  return testing::HaveCommand("soffice");
}

// Wall time of one `soffice --convert-to <format>` of the file into the
// folder, with a profile of its own; 0 when soffice is missing or nothing
// was written. The output is <folder>/<stem>.<format>.
inline double LibreOfficeConversionSeconds(const std::filesystem::path& file,
                                           const std::string& format,
                                           const std::filesystem::path& folder) {
  if (!HaveLibreOfficePeer()) return 0;
  const std::string profile =
      "file://" + (folder / "profile").string() + "-" + std::to_string(::getpid());
  const auto start = std::chrono::steady_clock::now();
  testing::CommandOutput("soffice --headless -env:UserInstallation=" + profile + " --convert-to " +
                         format + " --outdir " + testing::ShellQuoted(folder) + " " +
                         testing::ShellQuoted(file) + " >/dev/null 2>&1");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::error_code error;
  return std::filesystem::exists(folder / (file.stem().string() + "." + format), error) ? seconds
                                                                                        : 0;
}

inline const TPdfPeerFigure& LibreOfficePdfFigure(const std::filesystem::path& file) {
  static std::map<std::filesystem::path, TPdfPeerFigure> figures;
  if (const auto found = figures.find(file); found != figures.end()) return found->second;
  TPdfPeerFigure& result = figures[file];
  if (!testing::HaveCommand("pdfinfo")) return result;
  const testing::TTempFolder temp;
  const double cpuBefore = ChildrenCpuSeconds();
  const double seconds = LibreOfficeConversionSeconds(file, "pdf", temp.Path());
  const double cpuSeconds = ChildrenCpuSeconds() - cpuBefore;
  if (seconds <= 0) return result;
  const auto info = testing::CommandOutput(
      "pdfinfo " + testing::ShellQuoted(temp / (file.stem().string() + ".pdf")));
  const std::size_t at = info ? info->find("Pages:") : std::string::npos;
  if (at == std::string::npos) return result;
  std::error_code error;
  const std::uintmax_t bytes =
      std::filesystem::file_size(temp / (file.stem().string() + ".pdf"), error);
  result = {seconds, cpuSeconds, std::atoi(info->c_str() + at + 6), error ? 0 : bytes};
  return result;
}

inline std::string PdfPeerLabel(const TPdfPeerFigure& peer) {
  if (peer.seconds <= 0) return "LibreOffice or pdfinfo missing: no peer figure";
  char label[128];
  std::snprintf(label, sizeof label,
                "LibreOffice to PDF: %.2f s, %.2f s processor time, %d pages (same run)",
                peer.seconds, peer.cpuSeconds, peer.pages);
  return label;
}

// The counters of a benchmark that opened and paginated the document in
// `seconds` over all its iterations, with `pages` pages, beside the peer.
inline void ReportAgainstPdfPeer(benchmark::State& state, const TPdfPeerFigure& peer, int pages,
                                 double seconds) {
  state.counters["pages"] = pages;
  if (peer.seconds > 0 && seconds > 0) {
    state.counters["times_faster"] =
        peer.seconds * static_cast<double>(state.iterations()) / seconds;
    state.counters["peer_pages"] = peer.pages;
    state.counters["page_difference_percent"] =
        peer.pages > 0 ? 100.0 * std::abs(pages - peer.pages) / peer.pages : 0;
    state.counters["peer_seconds"] = peer.seconds;
  }
  state.SetLabel(PdfPeerLabel(peer));
}

}  // namespace qm::bench
