// What the print dialog's choices mean before anything is printed: the
// typed page ranges and the pages they give, each printer's remembered
// two-sided settings, the printer's paper for a page, the turn of a sheet
// printed on both sides, the default printer's least margins asked once per
// paper, and the file of each job printed to a file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "output/print/PageRanges.h"
#include "output/print/PrinterDuplexList.h"
#include "output/print/Printers.h"
#include "support/FakePrinters.h"

namespace qm {
namespace {

// 1-based page numbers, as the user reads them; none when the text is refused.
std::optional<std::vector<int>> PagesOf(const std::u16string& text, std::int32_t pageCount,
                                        TPrintWhich which = TPrintWhich::kAll,
                                        bool reverse = false) {
  // One bad item refuses the whole text, so the result is nullopt and not the pages read up to
  // that point.
  const auto ranges = ParsePageRanges(text, pageCount);
  if (!ranges) return std::nullopt;
  std::vector<int> pages;
  // Parsed ranges are 0-based; adding 1 gives the numbers the user typed.
  for (const std::int32_t page : ExpandPageRanges(*ranges, which, reverse)) pages.push_back(page + 1);
  return pages;
}

TEST(PageRangesTest, TypedRangesGiveThePagesInTheOrderTyped) {
  using Pages = std::vector<int>;
  // Every text is read against a document of 10 pages, so 11 and 3-11 are out of range. Commas and
  // semicolons both separate, and empty items are skipped, but a text with no page at all is
  // refused. Reversing applies to the finished list: 2, 1-3 gives 2 1 2 3 and then 3 2 1 2.
  // 4294967297 is 2^32 + 1, which would pass as page 1 if it wrapped to 32 bits.
  const struct {
    std::u16string text;
    TPrintWhich which;
    bool reverse;
    std::optional<Pages> pages;
  } cases[] = {
      {u"1, 3; 5-7", TPrintWhich::kAll, false, Pages{1, 3, 5, 6, 7}},
      {u"2-2", TPrintWhich::kAll, false, Pages{2}},
      {u"1-3, 2-4", TPrintWhich::kAll, false, Pages{1, 2, 3, 2, 3, 4}},
      {u" 4 ,\t1 ", TPrintWhich::kAll, false, Pages{4, 1}},
      {u"1,,3,", TPrintWhich::kAll, false, Pages{1, 3}},
      {u"1-5", TPrintWhich::kEven, false, Pages{2, 4}},
      {u"1-5", TPrintWhich::kEven, true, Pages{4, 2}},
      {u"1-5", TPrintWhich::kOdd, false, Pages{1, 3, 5}},
      {u"2, 1-3", TPrintWhich::kAll, true, Pages{3, 2, 1, 2}},
      {u"1-10", TPrintWhich::kAll, false, Pages{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {u"7-5", TPrintWhich::kAll, false, std::nullopt},
      {u"0", TPrintWhich::kAll, false, std::nullopt},
      {u"11", TPrintWhich::kAll, false, std::nullopt},
      {u"3-11", TPrintWhich::kAll, false, std::nullopt},
      {u"3-", TPrintWhich::kAll, false, std::nullopt},
      {u"-3", TPrintWhich::kAll, false, std::nullopt},
      {u"1-2-3", TPrintWhich::kAll, false, std::nullopt},
      {u"2, x", TPrintWhich::kAll, false, std::nullopt},
      {u"4294967297", TPrintWhich::kAll, false, std::nullopt},
      {u"", TPrintWhich::kAll, false, std::nullopt},
      {u" , ;", TPrintWhich::kAll, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PagesOf(c.text, 10, c.which, c.reverse), c.pages)
        << std::string(c.text.begin(), c.text.end());
  }
}

// The setting is a flat run of name and code pairs split by double bars, each code having one
// digit per member of TDuplexCode. A name at the end without a code is dropped.
TEST(PrinterDuplexListTest, EachPrintersCodeIsFoundAndTheLastSetComesFirst) {
  TPrinterDuplexList list =
      TPrinterDuplexList::FromSetting("Laser||013||Inkjet||1||Odd||191||Laser||100||Dangling");
  EXPECT_EQ(list.Find("Laser"), (TDuplexCode{0, 1, 3})) << "the first pair of a name counts";
  EXPECT_EQ(list.Find("Inkjet"), TDuplexCode{}) << "a short code reads as 000";
  EXPECT_EQ(list.Find("Odd"), TDuplexCode{}) << "a digit out of range reads as 000";
  EXPECT_EQ(list.Find("laser"), std::nullopt) << "names are the system's, compared exactly";
  EXPECT_EQ(list.Find("Dangling"), std::nullopt);

  // Setting a known printer replaces its code and moves it to the front.
  list.Set("Inkjet", {1, 1, 0});
  list.Set("New|Queue", {1, 0, 0});
  // Writing the list back also tidies it: the second Laser pair is gone and the unreadable code of
  // Odd is written as 000.
  EXPECT_EQ(list.ToSetting(), "Inkjet||110||Laser||013||Odd||000")
      << "set last, first; a name the separators would split is not stored";
  EXPECT_EQ(TPrinterDuplexList::FromSetting("").ToSetting(), "");
}

// One millimetre is about 56.7 twips and is allowed on each side separately. The near-A4 entry
// lies only 14 and 12 twips from A4, so an exact A4 page also checks that the right one of two
// matching papers is returned.
TEST(PrinterPaperTest, APageTakesThePrintersPaperWithin1MillimetreElseItsOwnSize) {
  const std::vector<TPrinterPaper> papers = {{"A4", "A4", 11906, 16838},
                                             {"A4Extra", "A4 (near)", 11920, 16850},
                                             {"Letter", "Letter", 12240, 15840}};
  // A size of its own comes back with empty names and turned upright, as 20000 x 10000 becomes
  // 10000 x 20000.
  const struct {
    std::int32_t width, height;
    TPrinterPaper paper;
  } cases[] = {
      {11906, 16838, papers[0]},
      {16838, 11906, papers[0]},  // landscape pages ask for the paper upright
      {11956, 16788, papers[0]},  // 0.9 mm off
      {12240, 15840, papers[2]},
      {12000, 16838, {"", "", 12000, 16838}},  // 1.7 mm wider: a size of its own
      {20000, 10000, {"", "", 10000, 20000}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrinterPaperFor(papers, c.width, c.height), c.paper) << c.width << " x " << c.height;
  }
}

// Changing either the binding or the orientation swaps the edge, and changing both restores it.
// With a first digit of 0 the printer is told to print one side, whatever the other digits say.
TEST(PrinterPaperTest, APrinterPrintingBothSidesTurnsAlongTheEdgeTheBindingAndOrientationGive) {
  const struct {
    TDuplexCode code;
    bool landscape;
    TDuplexTurn turn;
  } cases[] = {
      {{1, 0, 0}, false, TDuplexTurn::kLongSide},   // book, portrait
      {{1, 0, 0}, true, TDuplexTurn::kShortSide},   // book, landscape
      {{1, 1, 0}, false, TDuplexTurn::kShortSide},  // tablet, portrait
      {{1, 1, 0}, true, TDuplexTurn::kLongSide},    // tablet, landscape
      {{0, 0, 3}, false, TDuplexTurn::kOneSide},    // turned by hand
  };
  for (const auto& c : cases) EXPECT_EQ(DuplexTurnFor(c.code, c.landscape), c.turn);
}

// Answers are remembered by width, height and orientation for the current default printer. The
// fake's query counter shows which calls really reached the printer.
TEST(PrinterPaperTest, TheDefaultPrintersMarginsAreAskedOncePerPaperWhileItStaysTheDefault) {
  testing::TFakePrintersScope printers;
  const TPrinterMargins laser{340, 340, 340, 340};
  EXPECT_EQ(DefaultPrinterMinMargins(11906, 16838, false), laser);
  EXPECT_EQ(DefaultPrinterMinMargins(11906, 16838, false), laser);
  EXPECT_EQ(printers->marginQueries, 1);
  // The same sides in landscape count as another paper, so these two calls add one query each.
  DefaultPrinterMinMargins(11906, 16838, true);
  DefaultPrinterMinMargins(12240, 15840, false);
  EXPECT_EQ(printers->marginQueries, 3) << "each paper and orientation is asked once";

  printers->defaultName = "Photo Inkjet";
  EXPECT_EQ(DefaultPrinterMinMargins(11906, 16838, false), (TPrinterMargins{0, 0, 0, 200}));
  EXPECT_EQ(printers->marginQueries, 4) << "a new default printer is asked anew";

  // A printer that gives no answer yields zero margins, and that result is not kept: both calls
  // below ask, taking the count from 4 to 6.
  printers->defaultName = "Gone";
  EXPECT_EQ(DefaultPrinterMinMargins(11906, 16838, false), TPrinterMargins{});
  EXPECT_EQ(DefaultPrinterMinMargins(11906, 16838, false), TPrinterMargins{});
  EXPECT_EQ(printers->marginQueries, 6) << "a printer that did not answer is asked again";

  printers->defaultName.clear();
  EXPECT_EQ(DefaultPrinterMinMargins(11906, 16838, false), TPrinterMargins{});
  EXPECT_EQ(printers->marginQueries, 6) << "without a default printer nothing is asked";
}

// The job index is 0-based, so index 1 writes file (2), with the number placed before the
// extension. A dot in a folder name or at the start of the file name does not begin an extension,
// and the number then goes at the end.
TEST(PrinterPaperTest, LaterJobsToAFileAreWrittenBesideTheFirst) {
  EXPECT_EQ(JobOutputFile("/tmp/out/report.pdf", 0), "/tmp/out/report.pdf");
  EXPECT_EQ(JobOutputFile("/tmp/out/report.pdf", 1), "/tmp/out/report (2).pdf");
  EXPECT_EQ(JobOutputFile("/tmp/out.d/report", 2), "/tmp/out.d/report (3)");
  EXPECT_EQ(JobOutputFile("/tmp/.hidden", 1), "/tmp/.hidden (2)");
}

}  // namespace
}  // namespace qm
