// The printing run on a recording sink: copies, collation and jobs, manual
// two-sided passes, grids of several pages a side, booklets and cut lines,
// paper switched between sections, and a device that fails half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "output/print/PrintPaths.h"
#include "output/print/RecordingSheetSink.h"
#include "output/print/SheetLayout.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

// Feeds RunPrintPaths page descriptions, a list of 0-based page indices and a TPrintChoice, then
// compares the text the sink recorded. In that text braces enclose a job, brackets one sheet side
// with its 1-based pages, L marks landscape paper, t a turned page, * cut lines and ! an aborted
// job. The PrintRun fixture installs a scripted wizard that writes each question into a string, so
// tests can also check when manual two-sided printing stops to ask. Page list, grid and booklet
// order are tested by calling their functions directly.
constexpr std::int32_t kA4Width = 11906, kA4Height = 16838;

TPrintPage Portrait() { return {kA4Width, kA4Height, false, 0}; }
// The sides are already swapped here, 16838 wide and 11906 high, in addition to the landscape
// flag.
TPrintPage Landscape() { return {kA4Height, kA4Width, true, 1}; }

std::vector<TPrintPage> PortraitPages(std::int32_t count) {
  return std::vector<TPrintPage>(static_cast<std::size_t>(count), Portrait());
}

// An empty range list stands for the whole document: a count of 3 gives 0, 1, 2.
std::vector<std::int32_t> AllOf(std::int32_t count) {
  return ExpandPrintList({}, TPrintWhich::kAll, false, count);
}

// The wizard's two questions, answered from a script and written down.
class TScriptedWizard final : public IPrintDialogs {
 public:
  explicit TScriptedWizard(std::vector<bool> answers, std::string* log)
      : answers_(std::move(answers)), log_(log) {}
  // The tests hand their choice straight to RunPrintPaths, so this only completes the interface.
  std::optional<TPrintChoice> AskPrintChoice(const TPrintDialogRequest&) override {
    return std::nullopt;
  }
  // Writes the question down before answering, so a pass that is then cancelled still shows in the
  // log.
  bool ConfirmTwoSidedPass(const std::string&, std::int32_t sheets, std::int32_t pass,
                           TDuplexCode) override {
    *log_ += "(" + std::to_string(sheets) + " sheets, pass " + std::to_string(pass) + ")";
    // Questions beyond the end of the script are answered yes; an empty script therefore confirms
    // every pass.
    const bool answer = next_ < answers_.size() ? answers_[next_] : true;
    ++next_;
    return answer;
  }

 private:
  std::vector<bool> answers_;
  std::size_t next_ = 0;
  // Not owned. It points at the fixture's string, which must outlive the installed dialogs.
  std::string* log_;
};

class PrintRun : public ::testing::Test {
 protected:
  void SetUp() override { Answer({}); }
  // Takes the dialogs out while the string they write to still exists; left installed, they would
  // keep a pointer into a destroyed fixture.
  void TearDown() override { InstallPrintDialogs(nullptr); }
  // Starts a new script from its first answer but leaves the log as it is, so a test that compares
  // the log after earlier prints has to clear it.
  void Answer(std::vector<bool> answers) {
    InstallPrintDialogs(std::make_unique<TScriptedWizard>(std::move(answers), &wizard));
  }
  // Each call prints on a fresh sink, so the text holds this run alone. Whatever the outcome, no
  // job may be left open.
  std::string Print(const std::vector<TPrintPage>& pages, const std::vector<std::int32_t>& list,
                    const TPrintChoice& choice, TPrintOutcome expected = TPrintOutcome::kPrinted) {
    TRecordingSheetSink sink;
    EXPECT_EQ(RunPrintPaths(sink, pages, list, choice, "doc.rtf").outcome, expected);
    EXPECT_FALSE(sink.JobOpen());
    return sink.Text();
  }
  std::string wizard;
};

// Overlapping ranges repeat their pages. Odd and even go by the 1-based number, so index 0 counts
// as odd. A backward range such as 2 to 1 gives no pages, unlike an empty range list, which gives
// all of them.
TEST(PrintList, KeepsRangesAsTypedFiltersAndReverses) {
  struct TCase {
    std::vector<TPageRange> ranges;
    TPrintWhich which;
    bool reverse;
    std::vector<std::int32_t> list;
  };
  const TCase cases[] = {
      {{}, TPrintWhich::kAll, false, {0, 1, 2, 3}},
      {{{0, 2}, {1, 3}}, TPrintWhich::kAll, false, {0, 1, 2, 1, 2, 3}},
      {{{0, 3}}, TPrintWhich::kOdd, false, {0, 2}},
      {{{0, 3}}, TPrintWhich::kEven, true, {3, 1}},
      {{{2, 1}}, TPrintWhich::kAll, false, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(ExpandPrintList(c.ranges, c.which, c.reverse, 4), c.list);
}

// Uncollated copies repeat each page in place and fit in one job even when the printer prints both
// sides. With three pages, a collated second copy in the same job would begin on the back of the
// first copy's last sheet.
TEST_F(PrintRun, CopiesCollationAndJobs) {
  struct TCase {
    bool printerDuplex;
    bool collate;
    std::string sheets;
  };
  const TCase cases[] = {
      {false, true, "{[1][2][3][1][2][3]}"},
      {false, false, "{[1][1][2][2][3][3]}"},
      // Each collated copy is its own job on a printer printing both sides.
      {true, true, "{[1][2][3]}{[1][2][3]}"},
      {true, false, "{[1][1][2][2][3][3]}"},
  };
  for (const TCase& c : cases) {
    TPrintChoice choice;
    choice.copies = 2;
    choice.collate = c.collate;
    choice.twoSided = c.printerDuplex;
    // A duplex value of 1 leaves the turning to the printer, which is why the wizard log must stay
    // empty below.
    choice.duplex.duplex = c.printerDuplex ? 1 : 0;
    EXPECT_EQ(Print(PortraitPages(3), AllOf(3), choice), c.sheets) << c.printerDuplex << c.collate;
  }
  EXPECT_EQ(wizard, "");
}

// Five pages take three sheets, with a blank sixth side. Codes 0 and 1 print the odd pages first
// and add the blank to that pass, leaving 4 and 2 for the second. Codes 2 and 3 print the even
// pages first, the blank standing in for page 6. The second pass runs backwards for all four
// codes.
TEST_F(PrintRun, ManualTwoSidedFivePagesInBothPasses) {
  struct TCase {
    std::uint8_t code;
    std::int32_t copies;
    bool collate;
    std::string sheets;
  };
  const TCase cases[] = {
      {0, 1, true, "{[][5][3][1]}{[4][2]}"},
      {1, 1, true, "{[1][3][5][]}{[4][2]}"},
      {2, 1, true, "{[2][4][]}{[5][3][1]}"},
      {3, 1, true, "{[][4][2]}{[5][3][1]}"},
      {0, 2, true, "{[][5][3][1][][5][3][1]}{[4][2][4][2]}"},
      {0, 2, false, "{[][][5][5][3][3][1][1]}{[4][4][2][2]}"},
      {1, 2, false, "{[1][1][3][3][5][5][][]}{[4][4][2][2]}"},
  };
  for (const TCase& c : cases) {
    wizard.clear();
    TPrintChoice choice;
    // With duplex.duplex left at its default, twoSided selects the two manual passes.
    choice.twoSided = true;
    choice.copies = choice.copiesTyped = c.copies;
    choice.collate = c.collate;
    choice.duplex.output = c.code;
    EXPECT_EQ(Print(PortraitPages(5), AllOf(5), choice), c.sheets) << int(c.code);
    // The wizard counts sheets of paper, not sides: two copies of five pages are 6 sheets, in
    // either pass.
    const std::string sheets = std::to_string(3 * c.copies);
    EXPECT_EQ(wizard, "(" + sheets + " sheets, pass 0)(" + sheets + " sheets, pass 1)");
  }
}

TEST_F(PrintRun, ManualTwoSidedStopsWhereTheWizardIsCancelled) {
  TPrintChoice choice;
  choice.twoSided = true;
  // The first pass is already on paper when the second question is refused, so its job remains in
  // the text. Refusing the first question, as below, prints nothing at all.
  Answer({true, false});
  EXPECT_EQ(Print(PortraitPages(5), AllOf(5), choice, TPrintOutcome::kWizardCancelled),
            "{[][5][3][1]}");
  Answer({false});
  EXPECT_EQ(Print(PortraitPages(5), AllOf(5), choice, TPrintOutcome::kWizardCancelled), "");
  // One page needs no second pass and no wizard.
  wizard.clear();
  EXPECT_EQ(Print(PortraitPages(1), AllOf(1), choice), "{[1]}");
  EXPECT_EQ(wizard, "");
}

// The passes work on filled sides instead of pages: five pages at two a side make three sides,
// hence two sheets.
TEST_F(PrintRun, ManualTwoSidedWithSeveralPagesASide) {
  TPrintChoice choice;
  choice.twoSided = true;
  choice.pagesPerSheetIndex = 1;  // 2 a side: sides (1 2) (3 4) (5 _)
  // The last sheet has a back of its own only when its front is full.
  EXPECT_EQ(Print(PortraitPages(5), AllOf(5), choice), "{L[]L[5]L[1 2]}{L[3 4]}");
  EXPECT_EQ(wizard, "(2 sheets, pass 0)(2 sheets, pass 1)");
  choice.duplex.output = 1;
  // Six pages fill three sides, and the missing fourth is printed blank at the end of the first
  // pass. Eight pages fill four sides, so no blank is needed: sides 1 and 3 go first, then 4 and
  // 2.
  EXPECT_EQ(Print(PortraitPages(6), AllOf(6), choice), "{L[1 2]L[5 6]L[]}{L[3 4]}");
  EXPECT_EQ(Print(PortraitPages(8), AllOf(8), choice), "{L[1 2]L[5 6]}{L[7 8]L[3 4]}");
}

// Two upright pages side by side on landscape A4 get cells of 8419 x 11906, a scale of 0.707;
// stacked on portrait A4 the cell height of 8419 allows only 0.5. Six pages in 3 x 2 on landscape
// paper reach 0.354, against 0.333 for 2 x 3 on portrait.
TEST(SheetGrid, PicksTheLargestScale) {
  struct TCase {
    std::int32_t index;
    std::vector<TPrintPage> pages;
    std::int32_t columns, rows;
    bool landscapeSheet;
  };
  const TCase cases[] = {
      // 0.707 on landscape paper beats 0.5 on portrait paper.
      {1, {Portrait(), Portrait()}, 2, 1, true},
      {1, {Landscape(), Landscape()}, 1, 2, false},
      {2, {Portrait()}, 2, 2, false},
      {3, {Portrait()}, 3, 2, true},
      {5, {Portrait()}, 4, 4, false},
      // A landscape page among portrait ones counts upright.
      {1, {Portrait(), Landscape()}, 2, 1, true},
  };
  for (const TCase& c : cases) {
    std::vector<std::int32_t> list(c.pages.size());
    // Lists each page once in document order, as the grid is chosen from the pages to be printed.
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = static_cast<std::int32_t>(i);
    const TSheetGrid grid = ChooseSheetGrid(c.index, c.pages, list, std::nullopt);
    EXPECT_EQ(grid.columns, c.columns) << c.index;
    EXPECT_EQ(grid.rows, c.rows) << c.index;
    EXPECT_EQ(grid.sheet.landscape, c.landscapeSheet) << c.index;
  }
}

// The landscape page is turned upright, so it fills the same size of rectangle as its portrait
// neighbour.
TEST_F(PrintRun, PlacesPagesSideBySideAndTurnsLandscapeOnes) {
  TPrintChoice choice;
  choice.pagesPerSheetIndex = 1;
  TRecordingSheetSink sink;
  const std::vector<TPrintPage> pages = {Portrait(), Landscape(), Portrait()};
  RunPrintPaths(sink, pages, AllOf(3), choice, "doc");
  EXPECT_EQ(sink.Text(), "{L[1 2t]L[3]}");
  const auto& placed = sink.Placements();
  ASSERT_EQ(placed.size(), 3u);
  // Half the landscape sheet each, the pages scaled alike and centred.
  const TSheetRect left = placed[0].rect, right = placed[1].rect;
  EXPECT_EQ(placed[0].paper, (TSheetPaper{kA4Height, kA4Width, true}));
  EXPECT_NEAR(left.width * 1.0 / kA4Width, 0.7071, 0.001);
  // Each cell is 16838 / 2 = 8419 wide; equal space on both sides of the page adds up to exactly
  // that.
  EXPECT_EQ(left.left * 2 + left.width, kA4Height / 2);
  EXPECT_EQ(right, (TSheetRect{left.left + kA4Height / 2, left.top, left.width, left.height}));
}

TEST_F(PrintRun, EachSectionPrintsOnItsPaperOrTheChosenOne) {
  const std::vector<TPrintPage> pages = {Portrait(), Landscape(), Portrait()};
  // Without a chosen paper the sheet follows each page, switching to landscape and back within one
  // job.
  EXPECT_EQ(Print(pages, AllOf(3), TPrintChoice{}), "{[1]L[2][3]}");
  // A3 chosen for A4 pages: each page enlarged and centred.
  TPrintChoice choice;
  choice.printer.paperWidthTw = 16838;
  choice.printer.paperHeightTw = 23811;
  TRecordingSheetSink sink;
  RunPrintPaths(sink, PortraitPages(1), AllOf(1), choice, "doc");
  ASSERT_EQ(sink.Placements().size(), 1u);
  EXPECT_EQ(sink.Placements()[0].paper, (TSheetPaper{16838, 23811, false}));
  // A4 to A3 is an enlargement of about 1.414; one twip of slack allows for rounding.
  EXPECT_NEAR(sink.Placements()[0].rect.width, 16838, 1);
  EXPECT_NEAR(sink.Placements()[0].rect.top * 2 + sink.Placements()[0].rect.height, 23811, 1);
}

// The arguments are the page count, the most pages in one booklet, the pages a side and the
// columns; 2147483647 keeps everything in a single booklet. The two pages of a spread add up to 17
// here. After the cut, the upper halves carry pages 1 to 4 and 13 to 16, and the lower halves, 5
// to 12, fit inside them.
TEST(BookletOrder, ImposesSpreadsForCutting) {
  // 16 pages, 4 a side: (16 1)(12 5) / (2 15)(6 11) / (14 3)(10 7) / (4 13)(8 9).
  std::vector<std::int32_t> order = BookletSheetOrder(16, 2147483647, 4, 2);
  // Turns indices into page numbers to match the comment above; a blank, -1, would become 0.
  for (std::int32_t& entry : order) ++entry;
  EXPECT_EQ(order,
            (std::vector<std::int32_t>{16, 1, 12, 5, 2, 15, 6, 11, 14, 3, 10, 7, 4, 13, 8, 9}));
  // Five pages: eight positions, the last three blank.
  order = BookletSheetOrder(5, 2147483647, 2, 2);
  // In sides this reads (_ 1)(2 _)(_ 3)(4 5): positions 8, 7 and 6 are the blank ones.
  EXPECT_EQ(order, (std::vector<std::int32_t>{-1, 0, 1, -1, -1, 2, 3, 4}));
  // Booklets of 8, 8 and 4 pages: each starts its own spreads.
  order = BookletSheetOrder(20, 8, 2, 2);
  // The second booklet starts at entry 8 with its own last and first pages, indices 15 and 8. The
  // third has just four pages, 16 to 19, and so takes one sheet.
  EXPECT_EQ(std::vector<std::int32_t>(order.begin(), order.begin() + 2), (std::vector{7, 0}));
  EXPECT_EQ(std::vector<std::int32_t>(order.begin() + 8, order.begin() + 10), (std::vector{15, 8}));
  EXPECT_EQ(std::vector<std::int32_t>(order.begin() + 16, order.end()),
            (std::vector{19, 16, 17, 18}));
}

// Sorting discards the order, so the comparison fails on a lost page as well as on a repeated one.
// Lengths that do not fill their sheets, such as 3 pages at 16 a side, check that the padding
// displaces no page.
TEST(BookletOrder, PrintsEveryPageOnceWhateverTheLength) {
  for (const auto& [pages, perSide, columns] : {std::tuple{100, 16, 4}, std::tuple{100, 8, 4},
                                                std::tuple{37, 4, 2}, std::tuple{3, 16, 4}}) {
    std::vector<std::int32_t> printed;
    for (const std::int32_t entry : BookletSheetOrder(pages, 2147483647, perSide, columns))
      if (entry >= 0) printed.push_back(entry);
    std::sort(printed.begin(), printed.end());
    std::vector<std::int32_t> once(static_cast<std::size_t>(pages));
    for (std::int32_t i = 0; i < pages; ++i) once[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(printed, once) << pages << " at " << perSide;
  }
}

TEST_F(PrintRun, BookletsInTwoPassesOrByThePrinterWithCutLines) {
  TPrintChoice choice;
  choice.booklet = true;
  choice.twoSided = true;
  choice.pagesPerSheetIndex = 1;
  // Four pages fold into one sheet with 4 and 1 outside and 2 and 3 inside, each face printed in
  // its own pass.
  EXPECT_EQ(Print(PortraitPages(4), AllOf(4), choice), "{L[4 1]}{L[2 3]}");
  EXPECT_EQ(wizard, "(1 sheets, pass 0)(1 sheets, pass 1)");

  choice.pagesPerSheetIndex = 2;
  choice.duplex.duplex = 1;
  TRecordingSheetSink sink;
  RunPrintPaths(sink, PortraitPages(8), AllOf(8), choice, "doc");
  // Cut lines are recorded with the front only; the back of the same sheet has none.
  EXPECT_EQ(sink.Text(), "{[8 1 6 3]*[2 7 4 5]}");
  // 2 columns by 2 rows: one cut between the rows.
  ASSERT_EQ(sink.LastCutLines().size(), 1u);
  // The cut lies at 16838 / 2 = 8419 twips, halfway down the upright sheet.
  EXPECT_EQ(sink.LastCutLines()[0].y0, kA4Height / 2);

  choice.cutLines = false;
  EXPECT_EQ(Print(PortraitPages(8), AllOf(8), choice), "{[8 1 6 3][2 7 4 5]}");
  // Landscape pages cannot stand side by side as spreads.
  choice.pagesPerSheetIndex = 1;
  // The booklet is turned down before a job starts, hence the empty text.
  EXPECT_EQ(Print({Landscape(), Landscape()}, AllOf(2), choice, TPrintOutcome::kLandscapeBooklet),
            "");
}

TEST_F(PrintRun, MarginsOutsideThePrintableAreaAreAskedAbout) {
  // Half-inch margins on a device that cannot print the outer inch.
  std::vector<TPrintPage> pages = PortraitPages(2);
  for (TPrintPage& page : pages)
    page.marginLeft = page.marginTop = page.marginRight = page.marginBottom = 720;
  // Both sections fall short of the printable area, yet a single question is expected for the
  // whole run.
  pages[1].section = 1;
  struct TCase {
    TMsgResult answer;
    TPrintOutcome outcome;
    std::string sheets;
    double widthShare;  // of the page's width on the sheet
  };
  const TCase cases[] = {
      // (11906 + 2 * 720 - 2 * 1440) / 11906: the margins reach the printable area.
      {kResultYes, TPrintOutcome::kPrinted, "{[1][2]}", 0.879},
      {kResultNo, TPrintOutcome::kPrinted, "{[1][2]}", 1.0},
      {kResultCancel, TPrintOutcome::kMarginsRefused, "", 0},
  };
  for (const TCase& c : cases) {
    // A new scope for each case keeps its answers and the list of questions asked apart from the
    // others.
    testing::TScriptedUserInterfaceScope ui;
    ui->answers = {c.answer};
    TRecordingSheetSink sink;
    sink.minimumMargins = {1440, 1440, 1440, 1440};
    EXPECT_EQ(RunPrintPaths(sink, pages, AllOf(2), {}, "doc").outcome, c.outcome);
    EXPECT_EQ(sink.Text(), c.sheets);
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_NE(ui->asked[0].text.find("The margins of section 1 "), std::string::npos);
    // A cancelled run places nothing, so there is no rectangle to measure.
    if (c.widthShare == 0) continue;
    const TSheetRect rect = sink.Placements().at(0).rect;
    EXPECT_NEAR(rect.width / double(kA4Width), c.widthShare, 0.001);
    EXPECT_NEAR(rect.left * 2 + rect.width, kA4Width, 2) << "centred";
  }
  // Several pages a side ask the other question; enough margin asks none.
  testing::TScriptedUserInterfaceScope ui;
  ui->answers = {kResultNo};
  TRecordingSheetSink sink;
  sink.minimumMargins = {1440, 1440, 1440, 1440};
  TPrintChoice twoUp;
  twoUp.pagesPerSheetIndex = 1;
  RunPrintPaths(sink, pages, AllOf(2), twoUp, "doc");
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_NE(ui->asked[0].text.find("too small for the current printing options"),
            std::string::npos);
  // Margins of 720 now exceed the device's 360. The count of questions has to stay at the one
  // asked by the run before.
  sink.minimumMargins = {360, 360, 360, 360};
  RunPrintPaths(sink, pages, AllOf(2), {}, "doc");
  EXPECT_EQ(ui->asked.size(), 1u);
}

TEST_F(PrintRun, StopsAtTheFirstFailureOfTheDevice) {
  TRecordingSheetSink sink;
  // Counting from 0, sides 0 and 1 succeed and the third is refused; pages 4 and 5 are not
  // attempted after the abort.
  sink.failSideFrom = 2;
  const TPrintResult result = RunPrintPaths(sink, PortraitPages(5), AllOf(5), {}, "doc");
  EXPECT_EQ(result.outcome, TPrintOutcome::kFailed);
  EXPECT_TRUE(result.jobStarted);
  EXPECT_EQ(sink.Text(), "{[1][2]!}");
  EXPECT_FALSE(sink.JobOpen());

  TRecordingSheetSink refusing;
  refusing.failStartJob = true;
  // When the device refuses the job itself, jobStarted stays false and not even an opening brace
  // is recorded.
  EXPECT_FALSE(RunPrintPaths(refusing, PortraitPages(1), AllOf(1), {}, "doc").jobStarted);
  EXPECT_EQ(refusing.Text(), "");
}

}  // namespace
}  // namespace qm
