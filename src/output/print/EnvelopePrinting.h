// Envelopes on the printer: each envelope page on a sheet of its own, at
// the place the printer's feed puts the envelope. A printer that takes the
// envelope's size prints it as the whole paper; otherwise the envelope lies
// on the printer's paper where the feed method and the face say.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output/print/PrintPaths.h"
#include "output/print/SheetLayout.h"
#include "output/print/SheetSink.h"

namespace qm {

// How envelopes go into the printer: method 0..2 fed upright at the left,
// the middle or the right of the tray, 3..5 fed lying; face up or down.
struct TEnvelopeFeed {
  std::int32_t method = 5;
  bool faceUp = false;
};

inline constexpr std::int32_t kEnvelopeFeedMethods = 6;

// Methods 3..5 feed the envelope lying: the paper is set up in landscape.
bool EnvelopeFeedLandscape(std::int32_t method);

// Where an envelope of width × height lies on the paper (as it lies); the
// free space left over is never negative, so an envelope larger than the
// paper starts at its edge.
TSheetRect EnvelopePlace(const TSheetPaper& paper, std::int32_t width, std::int32_t height,
                         const TEnvelopeFeed& feed);

struct TEnvelopePrint {
  // The envelope pages (0-based) in the order printed.
  std::vector<std::int32_t> pages;
  std::int32_t copies = 1;
  bool collate = true;
  TEnvelopeFeed feed;
  // The printer's paper (any orientation) when it does not take the
  // envelope's size; none when it does.
  std::optional<TSheetPaper> printerPaper;
};

// Prints the envelope pages on the sink as one job: collated, the pages
// once per copy; not collated, each page as many times as there are copies.
// A refused step aborts the job and fails the run.
TPrintResult PrintEnvelopePages(ISheetSink& sink, const std::vector<TPrintPage>& pages,
                                const TEnvelopePrint& print, const std::string& jobName);

}  // namespace qm
