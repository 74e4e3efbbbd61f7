// Where printed pages land on the paper: the grid for several pages on one
// sheet side, each page scaled and centred in its cell (landscape pages
// among portrait ones turned a quarter turn), the paper switched from page
// to page, sheet sides completed with cut lines, and the order in which
// booklets put their pages on the sheets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "output/print/SheetSink.h"

namespace qm {

// A layout page as printing needs it: its size as laid out (twips) and the
// section it belongs to (0-based).
struct TPrintPage {
  std::int32_t widthTw = 0;
  std::int32_t heightTw = 0;
  bool landscape = false;
  std::int32_t section = 0;
  // The printed area's distance from each edge (header and footer counted).
  std::int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
};

// Pages per sheet side for the print dialog's choice 0..5.
std::int32_t PagesPerSheetSide(std::int32_t index);

// The paper in the form of the orientation: landscape puts the longer side
// across.
TSheetPaper OrientPaper(TSheetPaper paper, bool landscape);

struct TSheetGrid {
  std::int32_t columns = 1;
  std::int32_t rows = 1;
  TSheetPaper sheet;          // several pages a side: the paper every side uses
  bool allLandscape = false;  // every page of the list is landscape
  std::int32_t PagesPerSide() const { return columns * rows; }
};

// The grid that shows the list's pages largest: the candidates of the
// choice tried on the sheet (the chosen paper, else the first page's)
// upright and then across, the first strictly larger scale winning.
TSheetGrid ChooseSheetGrid(std::int32_t pagesPerSheetIndex, const std::vector<TPrintPage>& pages,
                           const std::vector<std::int32_t>& list,
                           const std::optional<TSheetPaper>& chosenPaper);

// The list positions of booklet printing in sheet order, P per sheet side
// (-1 a blank slot): booklets of `bookletSize` pages (the last rounded up
// to a multiple of four), their spreads imposed so that the printed stack,
// cut along the cut lines, folds into booklets.
std::vector<std::int32_t> BookletSheetOrder(std::int32_t listLength, std::int32_t bookletSize,
                                            std::int32_t pagesPerSide, std::int32_t columns);

// What the margin check found: the factor the pages must shrink by to
// keep every page's printed area within the device's printable area (1:
// none), and the section (0-based) of a page that needs it nearest the
// start of the list.
struct TMarginShrink {
  double factor = 1;
  std::int32_t section = -1;
};
TMarginShrink CheckMargins(const ISheetSink& sink, const TSheetGrid& grid,
                           const std::vector<TPrintPage>& pages,
                           const std::vector<std::int32_t>& list,
                           const std::optional<TSheetPaper>& chosenPaper);

// Places list entries on sheet sides for one print run: keeps the slot
// counter, starts and completes sides, switches paper, draws cut lines.
// A failure of the sink throws TSheetSinkFailure.
class TSheetPlacer {
 public:
  TSheetPlacer(ISheetSink& sink, const TSheetGrid& grid, const std::vector<TPrintPage>& pages,
               const std::vector<std::int32_t>& list, std::optional<TSheetPaper> chosenPaper,
               bool cutLinesOption, std::string documentName);

  void StartJob();
  // Completes a started side, then ends the job.
  void EndJob();
  // Drops an open job after a failure.
  void AbortJob();
  // The list's page at position i, or a blank slot when i is past the list
  // (or negative) and several pages share a side.
  void PrintEntry(std::int32_t i);
  // A sheet side with nothing on it (two-sided passes keep sheets paired).
  void BlankSide();
  // Asks for cut lines on the side being completed.
  void SetCutLines(bool on) { cutFlag_ = on; }
  // Told the slot counter after each entry printed (the status bar's progress).
  void SetProgress(std::function<void(std::int32_t)> progress) { progress_ = std::move(progress); }
  // Shrinks the grid about the sheet's centre by the factor (below 1).
  void SetShrink(double factor) { shrink_ = factor; }
  std::int32_t Slots() const { return slots_; }
  std::int32_t PagesPerSide() const { return grid_.PagesPerSide(); }
  std::int32_t ListLength() const { return static_cast<std::int32_t>(list_.size()); }

 private:
  TSheetPaper PaperFor(const TPrintPage& page) const;
  TSheetRect CellRect(const TPrintPage& page, bool turned, const TSheetPaper& paper) const;
  void PlacePage(std::int32_t page);
  void CountSlot();
  void EnsureSide(const TSheetPaper& paper);
  void CompleteSide();
  std::vector<TCutLine> CutLines() const;
  void Check(bool ok);

  ISheetSink& sink_;
  TSheetGrid grid_;
  const std::vector<TPrintPage>& pages_;
  const std::vector<std::int32_t>& list_;
  std::optional<TSheetPaper> chosenPaper_;
  bool cutLinesOption_;
  std::string documentName_;
  bool jobOpen_ = false;
  bool sideOpen_ = false;
  bool cutFlag_ = false;
  std::int32_t slots_ = 0;
  TSheetPaper paper_;  // of the side open or last opened
  std::function<void(std::int32_t)> progress_;
  double shrink_ = 1;
  bool paperKnown_ = false;
};

// A sink refused a step; the run stops and names the device.
struct TSheetSinkFailure {
  bool jobStarted = false;
};

}  // namespace qm
