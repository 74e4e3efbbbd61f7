/*
 * Prints chosen envelope pages, one to a side, through a sheet sink. Each side uses either the
 * envelope's own size as paper or the printer's paper turned to suit the feed method, with
 * EnvelopePlace finding the spot on it. Once the job has started, a failing step aborts it.
 */
#include "output/print/EnvelopePrinting.h"

#include <algorithm>

namespace qm {
namespace {

// The envelope's own size as the paper: the page as it lies.
TSheetPaper EnvelopePaper(const TPrintPage& page) {
  return {page.widthTw, page.heightTw, page.widthTw > page.heightTw};
}

TSheetRect PlaceOnSheet(const TSheetPaper& paper, const TPrintPage& page, const TEnvelopeFeed& feed,
                        bool ownPaper) {
  if (ownPaper) return {0, 0, page.widthTw, page.heightTw};
  return EnvelopePlace(paper, page.widthTw, page.heightTw, feed);
}

}  // namespace

bool EnvelopeFeedLandscape(std::int32_t method) { return method >= 3; }

// Methods 1 and 2 move the envelope across, 3 to 5 down, and others leave it in the corner. On
// 15840 x 12240 paper a 13680 x 5940 envelope with method 4 gets y = 6300 / 2 = 3150. One larger
// than the paper keeps its size and starts at 0.
TSheetRect EnvelopePlace(const TSheetPaper& paper, std::int32_t width, std::int32_t height,
                         const TEnvelopeFeed& feed) {
  const std::int32_t freeX = std::max(0, paper.widthTw - width);
  const std::int32_t freeY = std::max(0, paper.heightTw - height);
  std::int32_t x = 0, y = 0;
  switch (feed.method) {
    case 1:
      x = freeX / 2;
      break;
    case 2:
      x = freeX;
      break;
    case 3:
      y = feed.faceUp ? freeY : 0;
      break;
    case 4:
      y = freeY / 2;
      break;
    case 5:
      y = feed.faceUp ? 0 : freeY;
      break;
    default:
      break;
  }
  return {x, y, width, height};
}

TPrintResult PrintEnvelopePages(ISheetSink& sink, const std::vector<TPrintPage>& pages,
                                const TEnvelopePrint& print, const std::string& jobName) {
  std::vector<std::int32_t> order;
  const std::int32_t copies = std::max(1, print.copies);
  // Two copies of pages 0 and 1 come out as 0 1 0 1 collated, else 0 0 1 1.
  for (std::int32_t copy = 0; copy < (print.collate ? copies : 1); ++copy) {
    for (const std::int32_t page : print.pages) {
      for (std::int32_t again = 0; again < (print.collate ? 1 : copies); ++again) {
        order.push_back(page);
      }
    }
  }
  // Nothing has begun yet, so there is no job to abort, and only here is the result's second value
  // false.
  if (!sink.StartJob(jobName)) return {TPrintOutcome::kFailed, false};
  const auto fail = [&sink] {
    sink.AbortJob();
    return TPrintResult{TPrintOutcome::kFailed, true};
  };
  for (const std::int32_t page : order) {
    // A page number outside the list is skipped without failing the job.
    if (page < 0 || page >= static_cast<std::int32_t>(pages.size())) continue;
    const TPrintPage& envelope = pages[static_cast<std::size_t>(page)];
    const bool ownPaper = !print.printerPaper.has_value();
    const TSheetPaper paper =
        ownPaper ? EnvelopePaper(envelope)
                 : OrientPaper(*print.printerPaper, EnvelopeFeedLandscape(print.feed.method));
    if (!sink.StartSide(paper)) return fail();
    sink.PlacePage(page, PlaceOnSheet(paper, envelope, print.feed, ownPaper), false);
    if (!sink.EndSide()) return fail();
  }
  if (!sink.EndJob()) return fail();
  return {TPrintOutcome::kPrinted, true};
}

}  // namespace qm
