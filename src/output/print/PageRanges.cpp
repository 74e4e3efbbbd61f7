/*
 * Reads typed page ranges and lists the pages they name. ParsePageRanges strips blanks, turns
 * semicolons into commas and hands each item to ParseItem, which checks it and converts it to
 * 0-based numbers. ExpandPageRanges walks such ranges, taking both bounds as inclusive.
 */
#include "output/print/PageRanges.h"

#include <algorithm>
#include <string>

namespace qm {

namespace {

// A page number as typed; 0 (never a page) when the text is not one.
std::int32_t PageNumber(std::u16string_view text) {
  // Nine digits reach at most 999999999, which fits in 32 bits, so the sum below can't overflow.
  if (text.empty() || text.size() > 9) return 0;
  std::int32_t value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + (c - u'0');
  }
  return value;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Without a dash, substr takes the whole item and last equals first. "5-" gives last 0, "-5" gives
// first 0, and in "1-2-3" the second part "2-3" isn't a number, so all three are refused.
std::optional<TPageRange> ParseItem(std::u16string_view item, std::int32_t pageCount) {
  const std::size_t dash = item.find(u'-');
  const std::int32_t first = PageNumber(item.substr(0, dash));
  const std::int32_t last =
      dash == std::u16string_view::npos ? first : PageNumber(item.substr(dash + 1));
  if (first < 1 || last < first || last > pageCount) return std::nullopt;
  return TPageRange{first - 1, last - 1};
}

}  // namespace

std::optional<std::vector<TPageRange>> ParsePageRanges(std::u16string_view text,
                                                       std::int32_t pageCount) {
  std::u16string packed;
  for (const char16_t c : text) {
    if (!IsBlank(c)) packed += c == u';' ? u',' : c;
  }
  std::vector<TPageRange> ranges;
  std::size_t start = 0;
  // The loop ends once start is past size(): "1,3" has items at 0 and 2, then start becomes 4.
  // Empty text makes one pass with an empty item and leaves ranges empty.
  while (start <= packed.size()) {
    std::size_t end = packed.find(u',', start);
    if (end == std::u16string::npos) end = packed.size();
    const std::u16string_view item = std::u16string_view(packed).substr(start, end - start);
    if (!item.empty()) {
      const std::optional<TPageRange> range = ParseItem(item, pageCount);
      if (!range) return std::nullopt;
      ranges.push_back(*range);
    }
    start = end + 1;
  }
  if (ranges.empty()) return std::nullopt;
  return ranges;
}

std::vector<std::int32_t> ExpandPageRanges(const std::vector<TPageRange>& ranges,
                                           TPrintWhich which, bool reverse) {
  std::vector<std::int32_t> pages;
  for (const TPageRange& range : ranges) {
    for (std::int32_t page = range.first; page <= range.last; ++page) {
      const bool oddNumber = page % 2 == 0;  // page 0 is page number 1
      if (which == TPrintWhich::kOdd && !oddNumber) continue;
      if (which == TPrintWhich::kEven && oddNumber) continue;
      pages.push_back(page);
    }
  }
  if (reverse) std::reverse(pages.begin(), pages.end());
  return pages;
}

}  // namespace qm
