// The "Pages" box of the print dialog read into ranges, and the ranges
// turned into the list of pages to print.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "output/print/PrintChoice.h"

namespace qm {

// Reads the typed ranges ("1, 3; 5-7"): items separated by commas or
// semicolons, each a page number or two joined by "-", 1-based, with
// 1 <= first <= last <= pageCount. Blanks are ignored, and so are empty
// items. Ranges stay in the order and with the overlaps typed. Nullopt when
// any item is bad or nothing was typed.
std::optional<std::vector<TPageRange>> ParsePageRanges(std::u16string_view text,
                                                       std::int32_t pageCount);

// Every page of each range in turn (0-based), odd or even page numbers only
// when asked; reversed last.
std::vector<std::int32_t> ExpandPageRanges(const std::vector<TPageRange>& ranges,
                                           TPrintWhich which, bool reverse);

}  // namespace qm
