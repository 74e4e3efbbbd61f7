// The Print command: the print dialog, the document (or a hidden copy of
// its selection) laid out for the printer with its fields current, the
// pages put on sheets, and the offer to print attached envelopes after.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/print/EnvelopePrinting.h"
#include "output/print/PrintChoice.h"

class QPainter;
class QWidget;

namespace qm {

class TDoc;

// How a print was asked for: from the command line a named printer skips
// the dialog, and "npd" has the dialog press OK by itself.
struct TPrintRequestSwitches {
  bool namedPrinter = false;
  std::string printerName;  // empty with namedPrinter: the default printer, or a PDF file
  bool pressOkAtOnce = false;
};

// Command 280. True when something was printed.
bool PrintDocument(TDoc& document, const TPrintRequestSwitches& switches = {});

// Prints the envelope pages of the laid-out document (0-based) on the
// choice's printer or PDF file as the job "Quilmere - Envelopes". A printer
// whose papers hold the envelope's size prints it as the whole paper;
// otherwise the feed places it on the printer's paper. A device that
// refuses a step gets "Cannot initialize printer." naming it. True when
// the envelopes were printed.
bool PrintEnvelopes(TDoc& document, const std::vector<std::int32_t>& pages,
                    const TPrintChoice& choice, const TEnvelopeFeed& feed);

// True while a print runs: windows paint what they showed before, not the
// document laid out for the printer.
bool PrintingInProgress();
// While a print runs, paints the widget's part of the main window as it
// was when printing began; false (nothing painted) otherwise.
bool PaintPrintSnapshot(QWidget& widget, QPainter& painter);

// Where printing to a file goes when no file was named: the document's
// name with ".pdf" in its folder, "name (2).pdf" and on when taken.
std::string PdfBesideDocument(const std::u16string& documentPath);

}  // namespace qm
