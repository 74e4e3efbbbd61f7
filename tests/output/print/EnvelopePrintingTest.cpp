// Envelopes on a recording sink: where each feed method puts the envelope on
// paper larger than it, the envelope as the whole paper when the printer
// takes its size, copies with and without collation, and a device that
// refuses a sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/print/EnvelopePrinting.h"
#include "output/print/RecordingSheetSink.h"

namespace qm {
namespace {

// Drives PrintEnvelopePages with hand-built pages and reads back what the recording sink was
// given, either as rectangles and papers from Placements or as its text. In that text braces
// enclose a job, L marks a landscape sheet and brackets hold 1-based page numbers, while the page
// lists passed in are 0-based. OnLetter supplies the paper for the feed table; the other printing
// tests leave printerPaper unset, so the sheet takes the envelope's own size. Lengths are in
// twips, 1440 to the inch.
constexpr std::int32_t kLetterWidth = 12240, kLetterHeight = 15840;
// The default envelope, 6 1/2 x 3 5/8 in, laid out lying.
const TPrintPage kEnvelope{9360, 5220, true, 1};

// The paper is always handed over upright; feeds 3 to 5 turn it during printing, which the table
// below checks.
TEnvelopePrint OnLetter(std::int32_t method, bool faceUp) {
  TEnvelopePrint print;
  print.pages = {0};
  print.feed = {method, faceUp};
  print.printerPaper = TSheetPaper{kLetterWidth, kLetterHeight, false};
  return print;
}

TEST(EnvelopePrinting, EachFeedMethodPlacesTheEnvelopeWhereTheTrayHoldsIt) {
  // Upright feeds (0-2) on portrait paper: 2880 twips free across. Lying
  // feeds (3-5) on landscape paper: 7020 twips free down.
  struct TCase {
    // The free room is 12240 - 9360 = 2880 across and 12240 - 5220 = 7020 down. The middle feeds
    // take half of it, 1440 or 3510. Face up swaps the top and bottom places of methods 3 and 5
    // and changes nothing for the others.
    std::int32_t method;
    bool faceUp;
    std::int32_t left, top;
    bool landscape;
  } cases[] = {
      {0, false, 0, 0, false},    {0, true, 0, 0, false},     {1, false, 1440, 0, false},
      {1, true, 1440, 0, false},  {2, false, 2880, 0, false}, {2, true, 2880, 0, false},
      {3, false, 0, 0, true},     {3, true, 0, 7020, true},   {4, false, 0, 3510, true},
      {4, true, 0, 3510, true},   {5, false, 0, 7020, true},  {5, true, 0, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("method " + std::to_string(c.method) + (c.faceUp ? " face up" : " face down"));
    TRecordingSheetSink sink;
    ASSERT_EQ(PrintEnvelopePages(sink, {kEnvelope}, OnLetter(c.method, c.faceUp), "Envelopes")
                  .outcome,
              TPrintOutcome::kPrinted);
    // Must stop the test here, since front() on an empty list is undefined.
    ASSERT_EQ(sink.Placements().size(), 1u);
    const TRecordedPlacement& placed = sink.Placements().front();
    EXPECT_EQ(placed.rect, (TSheetRect{c.left, c.top, 9360, 5220}));
    EXPECT_EQ(placed.paper.landscape, c.landscape);
    // The recorded width is that of the sheet as it lies, so lying Letter paper is 15840 wide.
    EXPECT_EQ(placed.paper.widthTw, c.landscape ? kLetterHeight : kLetterWidth);
    EXPECT_FALSE(placed.turned);
  }
}

// Method 5 face down puts the envelope at the far end, here 5000 - 5220 = -220. The place is held
// at 0 instead, and the envelope keeps its full size rather than shrinking to fit.
TEST(EnvelopePrinting, AnEnvelopeLargerThanThePaperStartsAtItsEdge) {
  const TSheetRect place =
      EnvelopePlace({9000, 5000, true}, 9360, 5220, TEnvelopeFeed{5, false});
  EXPECT_EQ(place, (TSheetRect{0, 0, 9360, 5220}));
}

TEST(EnvelopePrinting, APrinterTakingTheSizePrintsTheEnvelopeAsTheWholePaper) {
  TRecordingSheetSink sink;
  TEnvelopePrint print;
  print.pages = {0};
  // On Letter paper this feed moves the envelope down by 7020; on paper of its own size no room is
  // left, so it stays at the corner.
  print.feed = {5, false};
  ASSERT_EQ(PrintEnvelopePages(sink, {kEnvelope}, print, "Envelopes").outcome,
            TPrintOutcome::kPrinted);
  const TRecordedPlacement& placed = sink.Placements().front();
  EXPECT_EQ(placed.paper, (TSheetPaper{9360, 5220, true}));
  EXPECT_EQ(placed.rect, (TSheetRect{0, 0, 9360, 5220}));
}

TEST(EnvelopePrinting, CopiesRepeatTheRunWhenCollatedAndEachPageOtherwise) {
  const std::vector<TPrintPage> pages(3, kEnvelope);
  TEnvelopePrint print;
  // Indices 1 and 2 print as pages 2 and 3. Both copies stay within one job, whichever way they
  // are ordered.
  print.pages = {1, 2};
  print.copies = 2;
  TRecordingSheetSink collated;
  PrintEnvelopePages(collated, pages, print, "Envelopes");
  EXPECT_EQ(collated.Text(), "{L[2]L[3]L[2]L[3]}");
  print.collate = false;
  TRecordingSheetSink grouped;
  PrintEnvelopePages(grouped, pages, print, "Envelopes");
  EXPECT_EQ(grouped.Text(), "{L[2]L[2]L[3]L[3]}");
}

TEST(EnvelopePrinting, ARefusedSheetAbortsTheJobAndFails) {
  const std::vector<TPrintPage> pages(3, kEnvelope);
  TEnvelopePrint print;
  print.pages = {0, 1, 2};
  TRecordingSheetSink sink;
  // Sides count from 0, so the first envelope goes through and the second is refused.
  sink.failSideFrom = 1;
  const TPrintResult result = PrintEnvelopePages(sink, pages, print, "Envelopes");
  EXPECT_EQ(result.outcome, TPrintOutcome::kFailed);
  EXPECT_TRUE(result.jobStarted);
  EXPECT_FALSE(sink.JobOpen());
  TRecordingSheetSink refusing;
  // Here the job never starts, yet the outcome is the same kFailed; jobStarted is what tells the
  // two cases apart.
  refusing.failStartJob = true;
  EXPECT_EQ(PrintEnvelopePages(refusing, pages, print, "Envelopes").outcome,
            TPrintOutcome::kFailed);
}

}  // namespace
}  // namespace qm
