/*
 * Maps a list of page numbers to cells on sheet sides. The grid is chosen first, the margin check
 * then measures the pages on that grid, and the placer sends each page to the sink, starting and
 * ending sides as the cells fill up. The placer's slot counter drives this: its remainder gives
 * the cell, and a full multiple closes the side. Measuring and placing share the same helpers for
 * paper and turning, so they must stay in step. The placer keeps the sink, pages and list by
 * reference, and these must outlive it.
 */
#include "output/print/SheetLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

namespace qm {
namespace {

struct TGridCandidate {
  std::int32_t columns, rows;
};

// For 1 to 5, columns times rows must equal PagesPerSheetSide of the same index. The order within
// a row settles ties, since ChooseSheetGrid replaces its best only for a strictly larger scale.
std::span<const TGridCandidate> GridCandidates(std::int32_t index) {
  static constexpr std::array<TGridCandidate, 1> kOne{{{1, 1}}};
  static constexpr std::array<TGridCandidate, 2> kTwo{{{1, 2}, {2, 1}}};
  static constexpr std::array<TGridCandidate, 1> kFour{{{2, 2}}};
  static constexpr std::array<TGridCandidate, 2> kSix{{{2, 3}, {3, 2}}};
  static constexpr std::array<TGridCandidate, 2> kEight{{{2, 4}, {4, 2}}};
  static constexpr std::array<TGridCandidate, 3> kSixteen{{{2, 8}, {4, 4}, {8, 2}}};
  switch (index) {
    case 1:
      return kTwo;
    case 2:
      return kFour;
    case 3:
      return kSix;
    case 4:
      return kEight;
    case 5:
      return kSixteen;
    default:
      return kOne;
  }
}

// Meant for values from zero up: 5 in steps of 4 gives 8, and 8 stays 8.
std::int32_t RoundUp(std::int32_t value, std::int32_t step) {
  return (value + step - 1) / step * step;
}

std::int32_t CeilDiv(std::int32_t value, std::int32_t divisor) {
  return (value + divisor - 1) / divisor;
}

// The paper a page prints on: the grid's sheet with several pages a side,
// else the chosen paper turned the page's way, else the page's own.
TSheetPaper PaperForPage(const TSheetGrid& grid, const std::optional<TSheetPaper>& chosen,
                         const TPrintPage& page) {
  if (grid.PagesPerSide() > 1) return grid.sheet;
  if (chosen) return OrientPaper(*chosen, page.landscape);
  return {page.widthTw, page.heightTw, page.landscape};
}

// A page is turned only when landscape and portrait pages share the grid; in an all-landscape list
// the pages keep their form and the sheet is chosen to suit them.
bool TurnedOnSheet(const TSheetGrid& grid, const TPrintPage& page) {
  return grid.PagesPerSide() > 1 && page.landscape && !grid.allLandscape;
}

}  // namespace

std::int32_t PagesPerSheetSide(std::int32_t index) {
  static constexpr std::array<std::int32_t, 6> kPages{1, 2, 4, 6, 8, 16};
  return kPages[static_cast<std::size_t>(std::clamp(index, 0, 5))];
}

TSheetPaper OrientPaper(TSheetPaper paper, bool landscape) {
  const auto [shorter, longer] = std::minmax(paper.widthTw, paper.heightTw);
  return landscape ? TSheetPaper{longer, shorter, true} : TSheetPaper{shorter, longer, false};
}

TSheetGrid ChooseSheetGrid(std::int32_t pagesPerSheetIndex, const std::vector<TPrintPage>& pages,
                           const std::vector<std::int32_t>& list,
                           const std::optional<TSheetPaper>& chosenPaper) {
  TSheetGrid grid;
  const auto pageOf = [&](std::int32_t entry) -> const TPrintPage* {
    return entry >= 0 && entry < static_cast<std::int32_t>(pages.size())
               ? &pages[static_cast<std::size_t>(entry)]
               : nullptr;
  };
  // The grid returned here is 1 by 1 with no sheet set; PaperForPage then takes the paper from the
  // choice or from each page.
  if (PagesPerSheetSide(pagesPerSheetIndex) == 1 || list.empty()) return grid;

  // An entry that names no page counts as not landscape, so a single one makes this false.
  grid.allLandscape = std::all_of(list.begin(), list.end(), [&](std::int32_t entry) {
    const TPrintPage* page = pageOf(entry);
    return page && page->landscape;
  });
  // The largest width and height may come from different pages, so one scale fits them all.
  // Starting at 1 keeps the divisions below away from zero.
  double largestWidth = 1, largestHeight = 1;
  for (const std::int32_t entry : list) {
    const TPrintPage* page = pageOf(entry);
    if (!page) continue;
    // A landscape page in a mixed list is measured as it will lie after turning, with its sides
    // swapped.
    const bool upright = page->landscape && !grid.allLandscape;
    largestWidth = std::max<double>(largestWidth, upright ? page->heightTw : page->widthTw);
    largestHeight = std::max<double>(largestHeight, upright ? page->widthTw : page->heightTw);
  }
  TSheetPaper sheet = chosenPaper.value_or(TSheetPaper{});
  if (!chosenPaper) {
    const TPrintPage* first = pageOf(list.front());
    if (first) sheet = {first->widthTw, first->heightTw, first->landscape};
  }
  double best = 0;
  for (const bool across : {false, true}) {
    const TSheetPaper form = OrientPaper(sheet, across);
    for (const TGridCandidate& candidate : GridCandidates(pagesPerSheetIndex)) {
      // Two portrait pages of 10000 by 14000 on paper of that size: upright, both shapes reach
      // 0.5; across, 2 by 1 gives the smaller of 0.7 and about 0.71, so 0.7 wins. A sheet with a
      // zero side scales to 0, never beats the start value and leaves the grid at 1 by 1.
      const double scale = std::min(form.widthTw / largestWidth / candidate.columns,
                                    form.heightTw / largestHeight / candidate.rows);
      if (scale > best) {
        best = scale;
        grid.columns = candidate.columns;
        grid.rows = candidate.rows;
        grid.sheet = form;
      }
    }
  }
  return grid;
}

// Works in two steps: first the spreads of all booklets are listed from the outside in, then they
// are dealt to the sheet sides. The results are positions in the list, not page numbers.
std::vector<std::int32_t> BookletSheetOrder(std::int32_t listLength, std::int32_t bookletSize,
                                            std::int32_t pagesPerSide, std::int32_t columns) {
  std::vector<std::int32_t> spreads;  // two entries a spread
  const std::int32_t size = std::max(bookletSize, 4);
  const auto blankPast = [&](std::int32_t position) {
    return position < listLength ? position : -1;
  };
  for (std::int32_t start = 0; start < listLength; start += size) {
    // With booklets of 8 and 10 entries, the first takes 8 and the second rounds its 2 up to 4,
    // leaving two blanks.
    const std::int32_t pages = std::min(size, RoundUp(listLength - start, 4));
    for (std::int32_t j = 0; j < pages / 2; ++j) {
      const std::int32_t low = blankPast(start + j);
      const std::int32_t high = blankPast(start + pages - 1 - j);
      // The high position stands left on even spreads and right on odd ones, as fronts and backs
      // alternate. Eight entries in one booklet give 7 0, 1 6, 5 2 and 3 4.
      spreads.push_back(j % 2 == 0 ? high : low);
      spreads.push_back(j % 2 == 0 ? low : high);
    }
  }
  // Padding to two full sides means that the order always ends on a whole sheet.
  spreads.resize(static_cast<std::size_t>(
                     RoundUp(static_cast<std::int32_t>(spreads.size()), 2 * pagesPerSide)),
                 -1);
  // The spreads on one side lie half a stack apart. Rounding the quotient
  // up makes that distance the number of sides, so every spread is printed
  // once; rounded down, long booklets printed some spreads twice and others
  // never.
  const std::int32_t halfStack =
      RoundUp(std::max(4, CeilDiv(RoundUp(listLength, 4), pagesPerSide / 2)), 4) / 2;
  // Two neighbouring cells hold one spread; the minimum of 1 keeps the remainders below valid for
  // a single column.
  const std::int32_t perRow = std::max(columns / 2, 1);
  // Twenty entries in one booklet at 8 a side are padded to 32, which makes 4 sides; halfStack is
  // 5 rounded up to 8 and halved, also 4.
  const std::int32_t sides = static_cast<std::int32_t>(spreads.size()) / pagesPerSide;
  std::vector<std::int32_t> order;
  order.reserve(spreads.size());
  for (std::int32_t side = 0; side < sides; ++side) {
    for (std::int32_t u = 0; u < pagesPerSide / 2; ++u) {
      // With two spreads a row, slots 0 1 2 3 become 1 0 3 2 on a back, so each spread lies behind
      // its partner when the sheet is turned.
      std::int32_t slot = u;
      // The back of a sheet shows each row's spreads mirrored.
      if (side % 2 == 1) slot = u - u % perRow + (perRow - 1 - u % perRow);
      const std::size_t spread = static_cast<std::size_t>(side + slot * halfStack);
      // An index past the padded spreads gives two blanks instead of a read beyond the end.
      const bool inside = 2 * spread + 1 < spreads.size();
      order.push_back(inside ? spreads[2 * spread] : -1);
      order.push_back(inside ? spreads[2 * spread + 1] : -1);
    }
  }
  return order;
}

// Each page is scaled into its cell as CellRect does it, and its four margins are compared with
// what the device cannot print. The factor returned is the smallest any page needs, while the
// section comes from the last page visited that needs one, so the two can belong to different
// pages.
TMarginShrink CheckMargins(const ISheetSink& sink, const TSheetGrid& grid,
                           const std::vector<TPrintPage>& pages,
                           const std::vector<std::int32_t>& list,
                           const std::optional<TSheetPaper>& chosenPaper) {
  TMarginShrink found;
  // From the last page to the first, so that the section kept is the one
  // nearest the start.
  for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
    if (*entry < 0 || *entry >= static_cast<std::int32_t>(pages.size())) continue;
    const TPrintPage& page = pages[static_cast<std::size_t>(*entry)];
    const TSheetPaper paper = PaperForPage(grid, chosenPaper, page);
    const TSheetMargins minimum = sink.MinimumMargins(paper);
    const bool turned = TurnedOnSheet(grid, page);
    const double width = std::max(turned ? page.heightTw : page.widthTw, 1);
    const double height = std::max(turned ? page.widthTw : page.heightTw, 1);
    const double cellWidth = static_cast<double>(paper.widthTw) / grid.columns;
    const double cellHeight = static_cast<double>(paper.heightTw) / grid.rows;
    const double scale = std::min(cellWidth / width, cellHeight / height);
    const double freeX = (cellWidth - width * scale) / 2;
    const double freeY = (cellHeight - height * scale) / 2;
    // Turned a quarter turn counter-clockwise, the page's top lies along
    // the sheet's left edge and its right margin along the top.
    const std::int32_t left = turned ? page.marginTop : page.marginLeft;
    const std::int32_t top = turned ? page.marginRight : page.marginTop;
    const std::int32_t right = turned ? page.marginBottom : page.marginRight;
    const std::int32_t bottom = turned ? page.marginLeft : page.marginBottom;
    const auto check = [&](std::int32_t margin, std::int32_t unprintable, double free,
                           double extent) {
      // The empty strip between the page and its cell edge already covers part of the unprintable
      // border.
      const double reduced = unprintable - free;  // sheet twips
      const double onSheet = margin * scale;
      if (onSheet >= reduced) return;
      const double across = extent * scale;
      // Shrinking about the centre moves both edges in, hence the doubled terms. A scaled width of
      // 10000 with a margin of 300 against 400 gives (10000 + 600 - 800) / 10000 = 0.98. The floor
      // of 0.05 keeps the factor above zero.
      const double factor = std::max((across + 2 * onSheet - 2 * reduced) / across, 0.05);
      found.factor = std::min(found.factor, factor);
      if (factor < 1) found.section = page.section;
    };
    check(left, minimum.left, freeX, width);
    check(right, minimum.right, freeX, width);
    check(top, minimum.top, freeY, height);
    check(bottom, minimum.bottom, freeY, height);
  }
  return found;
}

TSheetPlacer::TSheetPlacer(ISheetSink& sink, const TSheetGrid& grid,
                           const std::vector<TPrintPage>& pages,
                           const std::vector<std::int32_t>& list,
                           std::optional<TSheetPaper> chosenPaper, bool cutLinesOption,
                           std::string documentName)
    : sink_(sink),
      grid_(grid),
      pages_(pages),
      list_(list),
      chosenPaper_(chosenPaper),
      cutLinesOption_(cutLinesOption),
      documentName_(std::move(documentName)) {}

// The exception carries whether a job was open. StartJob sets the flag only after the sink has
// agreed, so a refused start reports false.
void TSheetPlacer::Check(bool ok) {
  if (!ok) throw TSheetSinkFailure{jobOpen_};
}

void TSheetPlacer::StartJob() {
  Check(sink_.StartJob(documentName_));
  jobOpen_ = true;
  slots_ = 0;
}

void TSheetPlacer::EndJob() {
  if (!jobOpen_) return;
  // A side that is only partly filled still has to be ended before the job.
  if (sideOpen_) CompleteSide();
  jobOpen_ = false;
  Check(sink_.EndJob());
}

void TSheetPlacer::AbortJob() {
  if (!jobOpen_) return;
  // The open side is dropped without EndSide, and clearing both flags makes a second call do
  // nothing.
  jobOpen_ = sideOpen_ = false;
  sink_.AbortJob();
}

TSheetPaper TSheetPlacer::PaperFor(const TPrintPage& page) const {
  return PaperForPage(grid_, chosenPaper_, page);
}

TSheetRect TSheetPlacer::CellRect(const TPrintPage& page, bool turned,
                                  const TSheetPaper& paper) const {
  const double cellWidth = static_cast<double>(paper.widthTw) / grid_.columns;
  const double cellHeight = static_cast<double>(paper.heightTw) / grid_.rows;
  const double width = std::max(turned ? page.heightTw : page.widthTw, 1);
  const double height = std::max(turned ? page.widthTw : page.heightTw, 1);
  const double scale = std::min(cellWidth / width, cellHeight / height);
  // The cell comes from the counter before this page is counted, so CountSlot must run after the
  // rectangle is taken. In two columns slot 3 is column 1, row 1.
  const std::int32_t slot = slots_ % PagesPerSide();
  const std::int32_t column = slot % grid_.columns;
  const std::int32_t row = slot / grid_.columns;
  // Shrinking keeps the grid centred on the sheet.
  const double centreX = paper.widthTw / 2.0, centreY = paper.heightTw / 2.0;
  const double left = column * cellWidth + (cellWidth - width * scale) / 2;
  const double top = row * cellHeight + (cellHeight - height * scale) / 2;
  // With shrink_ at 0.9 on a sheet 10000 wide, a left edge at 0 moves to 5000 - 4500 = 500.
  return {static_cast<std::int32_t>(std::lround(centreX + (left - centreX) * shrink_)),
          static_cast<std::int32_t>(std::lround(centreY + (top - centreY) * shrink_)),
          static_cast<std::int32_t>(std::lround(width * scale * shrink_)),
          static_cast<std::int32_t>(std::lround(height * scale * shrink_))};
}

void TSheetPlacer::EnsureSide(const TSheetPaper& paper) {
  // The paper is ignored while a side is open; it can change only between sides.
  if (sideOpen_) return;
  Check(sink_.StartSide(paper));
  sideOpen_ = true;
  paper_ = paper;
  paperKnown_ = true;
}

void TSheetPlacer::PlacePage(std::int32_t page) {
  // A number that names no page is skipped and uses up no slot.
  if (page < 0 || page >= static_cast<std::int32_t>(pages_.size())) return;
  const TPrintPage& box = pages_[static_cast<std::size_t>(page)];
  const TSheetPaper paper = PaperFor(box);
  EnsureSide(paper);
  const bool turned = TurnedOnSheet(grid_, box);
  sink_.PlacePage(page, CellRect(box, turned, paper_), turned);
  CountSlot();
}

void TSheetPlacer::CountSlot() {
  ++slots_;
  if (slots_ % PagesPerSide() == 0) CompleteSide();
}

void TSheetPlacer::PrintEntry(std::int32_t i) {
  if (i >= 0 && i < ListLength()) {
    PlacePage(list_[static_cast<std::size_t>(i)]);
  } else if (PagesPerSide() > 1) {
    EnsureSide(grid_.sheet);
    CountSlot();
  }
  if (progress_) progress_(slots_);
}

void TSheetPlacer::BlankSide() {
  // The blank takes the paper of the side before it, so both sides of a sheet match. Before any
  // side has been opened, the first list page decides.
  TSheetPaper paper = PagesPerSide() > 1 ? grid_.sheet : paper_;
  if (!paperKnown_ && PagesPerSide() == 1 && !list_.empty()) {
    const std::int32_t first = list_.front();
    if (first >= 0 && first < static_cast<std::int32_t>(pages_.size()))
      paper = PaperFor(pages_[static_cast<std::size_t>(first)]);
  }
  if (sideOpen_) CompleteSide();
  EnsureSide(paper);
  // The side is ended here directly rather than through CompleteSide, so it gets no cut lines, and
  // the slot counter stays as it was.
  sideOpen_ = false;
  Check(sink_.EndSide());
}

std::vector<TCutLine> TSheetPlacer::CutLines() const {
  std::vector<TCutLine> lines;
  // The grid's rectangle on the sheet, shrunk about the centre.
  const auto shrunk = [&](std::int32_t extent, std::int32_t at) {
    return static_cast<std::int32_t>(std::lround(extent / 2.0 + (at - extent / 2.0) * shrink_));
  };
  const std::int32_t x0 = shrunk(paper_.widthTw, 0), y0 = shrunk(paper_.heightTw, 0);
  const std::int32_t width = shrunk(paper_.widthTw, paper_.widthTw) - x0;
  const std::int32_t height = shrunk(paper_.heightTw, paper_.heightTw) - y0;
  if (grid_.columns > 3) {
    // Columns are cut in pairs, so the two cells of a spread stay together: four columns give one
    // line after the second, eight give three. Rows are cut at every boundary.
    for (std::int32_t column = 2; column < grid_.columns; column += 2) {
      const std::int32_t x = x0 + width * column / grid_.columns;
      lines.push_back({x, y0, x, y0 + height});
    }
  }
  for (std::int32_t row = 1; row < grid_.rows; ++row) {
    const std::int32_t y = y0 + height * row / grid_.rows;
    lines.push_back({x0, y, x0 + width, y});
  }
  // On a chosen paper or a shrunk grid the grid's edges are where the
  // stack is trimmed.
  if (chosenPaper_ || shrink_ < 1) {
    lines.push_back({x0, y0, x0 + width, y0});
    lines.push_back({x0, y0 + height, x0 + width, y0 + height});
    lines.push_back({x0, y0, x0, y0 + height});
    lines.push_back({x0 + width, y0, x0 + width, y0 + height});
  }
  return lines;
}

void TSheetPlacer::CompleteSide() {
  // The lines must reach the sink while the side is still open. The request holds for one side and
  // is cleared whether or not it was used.
  if (cutLinesOption_ && cutFlag_ && PagesPerSide() > 2) sink_.DrawCutLines(CutLines());
  cutFlag_ = false;
  sideOpen_ = false;
  Check(sink_.EndSide());
}

}  // namespace qm
