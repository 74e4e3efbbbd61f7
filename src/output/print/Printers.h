// The printers of the system as printing and its dialogs see them: their
// names and state, the papers each one knows and the margins it cannot
// print on. The platform layer installs the real ones; tests install fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/print/PrintChoice.h"

namespace qm {

// The unprintable margins of a printer for a paper, in twips.
struct TPrinterMargins {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TPrinterMargins&) const = default;
};

// A paper a printer knows, in portrait form (width <= height), twips. A
// custom paper has no key.
struct TPrinterPaper {
  std::string key;
  std::string name;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const TPrinterPaper&) const = default;
};

// What the print dialog shows of a printer.
struct TPrinterInfo {
  std::string name;
  std::string status;
  std::string type;
  std::string location;
  std::string comment;
};

class IPrinters {
 public:
  virtual ~IPrinters() = default;
  virtual std::vector<TPrinterInfo> List() = 0;
  // Empty when the system has no default printer.
  virtual std::string DefaultName() = 0;
  virtual std::vector<TPrinterPaper> Papers(const std::string& printer) = 0;
  // None when the printer cannot be asked.
  virtual std::optional<TPrinterMargins> MinMargins(const std::string& printer,
                                                    const TPrinterPaper& paper,
                                                    bool landscape) = 0;
};

// Installed once by the program; asking without them throws.
void InstallPrinters(std::unique_ptr<IPrinters> printers);
bool PrintersInstalled();
IPrinters& Printers();

// The printer's paper for a page of width × height twips (either
// orientation): the first of its papers, in its order, within 1 mm on both
// sides, else a custom paper of exactly that size.
TPrinterPaper PrinterPaperFor(const std::vector<TPrinterPaper>& papers, std::int32_t width,
                              std::int32_t height);

// How a printer that prints both sides itself turns the sheet: along the
// long edge for a book in portrait or a tablet in landscape, else along the
// short edge; one side when the printer does not print both.
enum class TDuplexTurn : std::uint8_t { kOneSide, kLongSide, kShortSide };
TDuplexTurn DuplexTurnFor(TDuplexCode code, bool landscape);

// The file of one job when printing to a file: job 0 writes the chosen
// file, job n "name (n+1).pdf" beside it, never over the first.
std::string JobOutputFile(const std::string& outputFile, std::int32_t job);

// The default printer's least margins for a page of that size, all zero
// without a default printer or when it cannot be asked. The answers are
// kept per paper and orientation while the default printer stays the same.
TPrinterMargins DefaultPrinterMinMargins(std::int32_t width, std::int32_t height, bool landscape);
// Forgets the kept answers (a printer's settings changed).
void ForgetPrinterMinMargins();

}  // namespace qm
