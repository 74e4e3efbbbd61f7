// The system's printers through Qt's print support (CUPS): what the print
// dialog lists and shows, the papers each printer knows, and its least
// margins for a paper, read from the printer's page layout.
#pragma once

#include <QPageSize>
#include <QPrinterInfo>

#include <memory>

#include "output/print/Printers.h"

namespace qm {

std::unique_ptr<IPrinters> MakeSystemPrinters();

// The printer's own page size for the paper, or a custom one of its size.
QPageSize PageSizeOf(const QPrinterInfo& printer, const TPrinterPaper& paper);

}  // namespace qm
