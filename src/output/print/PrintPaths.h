// The printing run from the page list to the sheets: copies and collation
// done by the program, a printer printing both sides itself, manual
// two-sided printing in two passes with the wizard between them, several
// pages a side, and booklets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "output/print/PrintChoice.h"
#include "output/print/SheetLayout.h"
#include "output/print/SheetSink.h"

namespace qm {

enum class TPrintOutcome : std::uint8_t {
  kPrinted,
  kWizardCancelled,   // what the first pass printed stays printed
  kLandscapeBooklet,  // pages cannot stand side by side: nothing printed
  kMarginsRefused,    // Cancel to the margins question: nothing printed
  kFailed,            // the device refused a step; the run stopped there
};

struct TPrintResult {
  TPrintOutcome outcome = TPrintOutcome::kPrinted;
  bool jobStarted = false;  // a failure after a job started, or before
};

// The pages the ranges name (0-based), in the order typed, repeats kept;
// odd or even page numbers only when asked; reversed last. No ranges: every
// page below `pagesBeforeEnvelopes`.
std::vector<std::int32_t> ExpandPrintList(const std::vector<TPageRange>& ranges, TPrintWhich which,
                                          bool reverse, std::int32_t pagesBeforeEnvelopes);

// The paper chosen in the dialog, if any.
std::optional<TSheetPaper> ChosenPaper(const TPrintChoice& choice);

// Prints the list on the sink. The wizard's confirmations come from
// PrintDialogs(). A sink failure aborts the open job and ends the run.
// `progress` (may be empty) is told the pages and blank slots placed so far.
TPrintResult RunPrintPaths(ISheetSink& sink, const std::vector<TPrintPage>& pages,
                           const std::vector<std::int32_t>& list, const TPrintChoice& choice,
                           const std::string& documentName,
                           std::function<void(std::int32_t)> progress = {});

}  // namespace qm
