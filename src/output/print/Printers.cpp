/*
 * Holds the one installed set of printers and answers paper, duplex and margin questions on top of
 * it. DefaultPrinterMinMargins takes the default printer's name, matches the page to one of its
 * papers and asks for the margins, keeping the answer in a cache that installing new printers also
 * clears. Both the printers and the cache are process-wide state without a lock.
 */
#include "output/print/Printers.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace qm {

namespace {

// 1 mm in twips, rounded down: sizes this close are the same paper.
constexpr std::int32_t kOneMillimetre = 56;

// The static lives inside the function, so it is built at the first call and does not depend on
// the start-up order of other files.
std::unique_ptr<IPrinters>& InstalledPrinters() {
  static std::unique_ptr<IPrinters> printers;
  return printers;
}

struct TCachedMinMargins {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool landscape = false;
  TPrinterMargins margins;
};

// The entries belong to the one printer named here; they mean nothing for another.
struct TMinMarginsCache {
  std::string printer;
  std::vector<TCachedMinMargins> entries;
};

TMinMarginsCache& MinMarginsCache() {
  static TMinMarginsCache cache;
  return cache;
}

bool Within(std::int32_t a, std::int32_t b) { return std::abs(a - b) <= kOneMillimetre; }

}  // namespace

void InstallPrinters(std::unique_ptr<IPrinters> printers) {
  InstalledPrinters() = std::move(printers);
  // The new printers may have a default of the same name, which the name check alone would take
  // for the old one.
  ForgetPrinterMinMargins();
}

bool PrintersInstalled() { return InstalledPrinters() != nullptr; }

IPrinters& Printers() {
  if (!PrintersInstalled()) throw std::logic_error("the printers are not installed");
  return *InstalledPrinters();
}

TPrinterPaper PrinterPaperFor(const std::vector<TPrinterPaper>& papers, std::int32_t width,
                              std::int32_t height) {
  // Sorting the sides lets a landscape page match a paper listed in portrait.
  const std::int32_t shorter = std::min(width, height), longer = std::max(width, height);
  for (const TPrinterPaper& paper : papers) {
    const std::int32_t paperShorter = std::min(paper.width, paper.height);
    const std::int32_t paperLonger = std::max(paper.width, paper.height);
    if (Within(paperShorter, shorter) && Within(paperLonger, longer)) return paper;
  }
  return TPrinterPaper{"", "", shorter, longer};
}

TDuplexTurn DuplexTurnFor(TDuplexCode code, bool landscape) {
  if (code.duplex == 0) return TDuplexTurn::kOneSide;
  const bool book = code.binding == 0;
  // The two flags differ for a book in portrait and a tablet in landscape; a book in landscape
  // makes them equal and gives the short side.
  return book != landscape ? TDuplexTurn::kLongSide : TDuplexTurn::kShortSide;
}

TPrinterMargins DefaultPrinterMinMargins(std::int32_t width, std::int32_t height, bool landscape) {
  IPrinters& printers = Printers();
  const std::string name = printers.DefaultName();
  if (name.empty()) return {};
  TMinMarginsCache& cache = MinMarginsCache();
  // A changed default printer drops every kept answer at once.
  if (cache.printer != name) cache = TMinMarginsCache{name, {}};
  for (const TCachedMinMargins& entry : cache.entries) {
    if (entry.width == width && entry.height == height && entry.landscape == landscape) {
      return entry.margins;
    }
  }
  const TPrinterPaper paper = PrinterPaperFor(printers.Papers(name), width, height);
  const std::optional<TPrinterMargins> margins = printers.MinMargins(name, paper, landscape);
  if (!margins) return {};  // asked again next time: the printer may come back
  cache.entries.push_back({width, height, landscape, *margins});
  return *margins;
}

std::string JobOutputFile(const std::string& outputFile, std::int32_t job) {
  if (job == 0) return outputFile;
  const std::size_t slash = outputFile.find_last_of('/');
  const std::size_t dot = outputFile.find_last_of('.');
  // A dot counts only within the file name and not as its first character after a slash. Job 1 of
  // "out/a.pdf" gives "out/a (2).pdf", while "v1.2/a" has its dot in the folder and gives "v1.2/a
  // (2)".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::size_t stemEnd = hasExtension ? dot : outputFile.size();
  return outputFile.substr(0, stemEnd) + " (" + std::to_string(job + 1) + ")" +
         outputFile.substr(stemEnd);
}

void ForgetPrinterMinMargins() { MinMarginsCache() = TMinMarginsCache{}; }

}  // namespace qm
