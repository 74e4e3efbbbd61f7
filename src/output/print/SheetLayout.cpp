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

std::span<const TGridCandidate> GridCandidates(std::int32_t index) {
  static constexpr std::array<TGridCandidate, 1> kOne{{{1, 1}}};
  static constexpr std::array<TGridCandidate, 2> kTwo{{{1, 2}, {2, 1}}};
  static constexpr std::array<TGridCandidate, 1> kFour{{{2, 2}}};
  static constexpr std::array<TGridCandidate, 2> kSix{{{2, 3}, {3, 2}}};
  static constexpr std::array<TGridCandidate, 2> kEight{{{2, 4}, {4, 2}}};
  static constexpr std::array<TGridCandidate, 3> kSixteen{{{2, 8}, {4, 4}, {8, 2}}};
  switch (index) {
    case 1: return kTwo;
    case 2: return kFour;
    case 3: return kSix;
    case 4: return kEight;
    case 5: return kSixteen;
    default: return kOne;
  }
}

std::int32_t RoundUp(std::int32_t value, std::int32_t step) {
  return (value + step - 1) / step * step;
}

std::int32_t CeilDiv(std::int32_t value, std::int32_t divisor) {
  return (value + divisor - 1) / divisor;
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
  if (PagesPerSheetSide(pagesPerSheetIndex) == 1 || list.empty()) return grid;

  grid.allLandscape = std::all_of(list.begin(), list.end(), [&](std::int32_t entry) {
    const TPrintPage* page = pageOf(entry);
    return page && page->landscape;
  });
  double largestWidth = 1, largestHeight = 1;
  for (const std::int32_t entry : list) {
    const TPrintPage* page = pageOf(entry);
    if (!page) continue;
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

std::vector<std::int32_t> BookletSheetOrder(std::int32_t listLength, std::int32_t bookletSize,
                                            std::int32_t pagesPerSide, std::int32_t columns) {
  std::vector<std::int32_t> spreads;  // two entries a spread
  const std::int32_t size = std::max(bookletSize, 4);
  const auto blankPast = [&](std::int32_t position) { return position < listLength ? position : -1; };
  for (std::int32_t start = 0; start < listLength; start += size) {
    const std::int32_t pages = std::min(size, RoundUp(listLength - start, 4));
    for (std::int32_t j = 0; j < pages / 2; ++j) {
      const std::int32_t low = blankPast(start + j);
      const std::int32_t high = blankPast(start + pages - 1 - j);
      spreads.push_back(j % 2 == 0 ? high : low);
      spreads.push_back(j % 2 == 0 ? low : high);
    }
  }
  spreads.resize(static_cast<std::size_t>(RoundUp(static_cast<std::int32_t>(spreads.size()),
                                                  2 * pagesPerSide)),
                 -1);
  // The spreads on one side lie half a stack apart. Rounding the quotient
  // up makes that distance the number of sides, so every spread is printed
  // once; rounded down, long booklets printed some spreads twice and others
  // never.
  const std::int32_t halfStack =
      RoundUp(std::max(4, CeilDiv(RoundUp(listLength, 4), pagesPerSide / 2)), 4) / 2;
  const std::int32_t perRow = std::max(columns / 2, 1);
  const std::int32_t sides = static_cast<std::int32_t>(spreads.size()) / pagesPerSide;
  std::vector<std::int32_t> order;
  order.reserve(spreads.size());
  for (std::int32_t side = 0; side < sides; ++side) {
    for (std::int32_t u = 0; u < pagesPerSide / 2; ++u) {
      std::int32_t slot = u;
      // The back of a sheet shows each row's spreads mirrored.
      if (side % 2 == 1) slot = u - u % perRow + (perRow - 1 - u % perRow);
      const std::size_t spread = static_cast<std::size_t>(side + slot * halfStack);
      const bool inside = 2 * spread + 1 < spreads.size();
      order.push_back(inside ? spreads[2 * spread] : -1);
      order.push_back(inside ? spreads[2 * spread + 1] : -1);
    }
  }
  return order;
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
  if (sideOpen_) CompleteSide();
  jobOpen_ = false;
  Check(sink_.EndJob());
}

void TSheetPlacer::AbortJob() {
  if (!jobOpen_) return;
  jobOpen_ = sideOpen_ = false;
  sink_.AbortJob();
}

TSheetPaper TSheetPlacer::PaperFor(const TPrintPage& page) const {
  if (PagesPerSide() > 1) return grid_.sheet;
  if (chosenPaper_) return OrientPaper(*chosenPaper_, page.landscape);
  return {page.widthTw, page.heightTw, page.landscape};
}

TSheetRect TSheetPlacer::CellRect(const TPrintPage& page, bool turned,
                                  const TSheetPaper& paper) const {
  const double cellWidth = static_cast<double>(paper.widthTw) / grid_.columns;
  const double cellHeight = static_cast<double>(paper.heightTw) / grid_.rows;
  const double width = std::max(turned ? page.heightTw : page.widthTw, 1);
  const double height = std::max(turned ? page.widthTw : page.heightTw, 1);
  const double scale = std::min(cellWidth / width, cellHeight / height);
  const std::int32_t slot = slots_ % PagesPerSide();
  const std::int32_t column = slot % grid_.columns;
  const std::int32_t row = slot / grid_.columns;
  return {static_cast<std::int32_t>(std::lround(column * cellWidth + (cellWidth - width * scale) / 2)),
          static_cast<std::int32_t>(std::lround(row * cellHeight + (cellHeight - height * scale) / 2)),
          static_cast<std::int32_t>(std::lround(width * scale)),
          static_cast<std::int32_t>(std::lround(height * scale))};
}

void TSheetPlacer::EnsureSide(const TSheetPaper& paper) {
  if (sideOpen_) return;
  Check(sink_.StartSide(paper));
  sideOpen_ = true;
  paper_ = paper;
  paperKnown_ = true;
}

void TSheetPlacer::PlacePage(std::int32_t page) {
  if (page < 0 || page >= static_cast<std::int32_t>(pages_.size())) return;
  const TPrintPage& box = pages_[static_cast<std::size_t>(page)];
  const TSheetPaper paper = PaperFor(box);
  EnsureSide(paper);
  const bool turned = PagesPerSide() > 1 && box.landscape && !grid_.allLandscape;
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
  TSheetPaper paper = PagesPerSide() > 1 ? grid_.sheet : paper_;
  if (!paperKnown_ && PagesPerSide() == 1 && !list_.empty()) {
    const std::int32_t first = list_.front();
    if (first >= 0 && first < static_cast<std::int32_t>(pages_.size()))
      paper = PaperFor(pages_[static_cast<std::size_t>(first)]);
  }
  if (sideOpen_) CompleteSide();
  EnsureSide(paper);
  sideOpen_ = false;
  Check(sink_.EndSide());
}

std::vector<TCutLine> TSheetPlacer::CutLines() const {
  std::vector<TCutLine> lines;
  const std::int32_t width = paper_.widthTw, height = paper_.heightTw;
  if (grid_.columns > 3) {
    for (std::int32_t column = 2; column < grid_.columns; column += 2) {
      const std::int32_t x = width * column / grid_.columns;
      lines.push_back({x, 0, x, height});
    }
  }
  for (std::int32_t row = 1; row < grid_.rows; ++row) {
    const std::int32_t y = height * row / grid_.rows;
    lines.push_back({0, y, width, y});
  }
  // On a chosen paper the grid's edges are where the stack is trimmed.
  if (chosenPaper_) {
    lines.push_back({0, 0, width, 0});
    lines.push_back({0, height, width, height});
    lines.push_back({0, 0, 0, height});
    lines.push_back({width, 0, width, height});
  }
  return lines;
}

void TSheetPlacer::CompleteSide() {
  if (cutLinesOption_ && cutFlag_ && PagesPerSide() > 2) sink_.DrawCutLines(CutLines());
  cutFlag_ = false;
  sideOpen_ = false;
  Check(sink_.EndSide());
}

}  // namespace qm
