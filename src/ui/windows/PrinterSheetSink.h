// Printing on a printer of the system: one QPrinter over the whole page
// (no margins of Qt's own), a painter begun for each job, each sheet side a
// page whose layout is set before it starts. Pages are painted straight
// onto the printer at its resolution; turned pages by a turned painter.
// Every step's result is checked: a refused start, page or end stops the
// run instead of passing for printed.
#pragma once

#include <QPainter>
#include <QPrinter>

#include <memory>
#include <string>
#include <vector>

#include "output/print/PagePainter.h"
#include "output/print/SheetSink.h"

namespace qm {

class TPrinterSheetSink final : public ISheetSink {
 public:
  explicit TPrinterSheetSink(const std::string& printerName);
  ~TPrinterSheetSink() override;

  // Whether the system knows the printer.
  bool Valid() const;
  // Device pixels an inch.
  int Resolution() const { return printer_.resolution(); }
  // Set before the run: what paints the pages.
  void SetPagePainter(IPagePainter* painter) { painter_ = painter; }

  std::string DeviceName() const override { return name_; }
  // The printer's unprintable edges for the paper (its driver's imageable area).
  TSheetMargins MinimumMargins(const TSheetPaper& paper) const override;
  bool StartJob(const std::string& documentName) override;
  bool StartSide(const TSheetPaper& paper) override;
  void PlacePage(std::int32_t page, const TSheetRect& rect, bool turned) override;
  void DrawCutLines(const std::vector<TCutLine>& lines) override;
  bool EndSide() override;
  bool EndJob() override;
  void AbortJob() override;

 private:
  double ToDevice(std::int32_t twips) const { return twips * printer_.resolution() / 1440.0; }

  std::string name_;
  // Asking for the margins of a paper sets the paper first; every side sets
  // its own again before it starts.
  mutable QPrinter printer_;
  QPainter device_;
  IPagePainter* painter_ = nullptr;
  bool firstSide_ = true;
};

}  // namespace qm
