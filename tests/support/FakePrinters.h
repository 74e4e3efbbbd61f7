// Printers for tests: a fixed list with their papers and least margins, a
// default that a test may change, and a count of the margin queries.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "output/print/Printers.h"

namespace qm::testing {

class TFakePrinters final : public IPrinters {
 public:
  std::vector<TPrinterInfo> printers = {
      {"Office Laser", "Ready", "Laser 5 PostScript", "Room 12", "Second floor, by the stairs"},
      {"Photo Inkjet", "Stopped", "Inkjet Photo 2", "Studio", ""},
  };
  std::string defaultName = "Office Laser";
  std::vector<TPrinterPaper> papers = {
      {"Letter", "Letter", 12240, 15840},
      {"A4", "A4", 11906, 16838},
      {"A3", "A3", 16838, 23811},
  };
  // Per printer; a printer missing here cannot be asked.
  std::map<std::string, TPrinterMargins> margins = {{"Office Laser", {340, 340, 340, 340}},
                                                    {"Photo Inkjet", {0, 0, 0, 200}}};
  int marginQueries = 0;

  std::vector<TPrinterInfo> List() override { return printers; }
  std::string DefaultName() override { return defaultName; }
  std::vector<TPrinterPaper> Papers(const std::string&) override { return papers; }
  std::optional<TPrinterMargins> MinMargins(const std::string& printer, const TPrinterPaper&,
                                            bool) override {
    ++marginQueries;
    const auto found = margins.find(printer);
    if (found == margins.end()) return std::nullopt;
    return found->second;
  }
};

// Installs fake printers for the test's life; the pointer stays the test's
// to change.
class TFakePrintersScope {
 public:
  TFakePrintersScope() {
    auto printers = std::make_unique<TFakePrinters>();
    fake_ = printers.get();
    InstallPrinters(std::move(printers));
  }
  ~TFakePrintersScope() { InstallPrinters(nullptr); }
  TFakePrinters* operator->() { return fake_; }
  TFakePrinters& operator*() { return *fake_; }

 private:
  TFakePrinters* fake_;
};

}  // namespace qm::testing
