/*
 * Holds a column layout and the rules by which counts, widths and spacings change it. The
 * constructor fixes the text width and builds the patterns from the page setup; the setters then
 * change layout in place, and ForApplying derives the final layout as a copy. An undefined column
 * count means a mixed selection, which Count reports as 0.
 */
#include "dialogs/ColumnsRecord.h"

#include <algorithm>

#include "core/FormatTypes.h"
#include "document/Sections.h"

namespace qm {

namespace {

constexpr std::int32_t kBreakUnchanged = 255;

TSectFormat EqualPattern(std::int32_t count) {
  TSectFormat pattern;
  pattern.columnCount = count;
  pattern.equalColumns = 1;
  pattern.gap = kPatternSpacing;
  return pattern;
}

}  // namespace

std::array<TSectFormat, kColumnPatternCount> InitColumnPresets(const TPageParams& page) {
  std::array<TSectFormat, kColumnPatternCount> presets{EqualPattern(1), EqualPattern(2),
                                                       EqualPattern(3), EqualPattern(2),
                                                       EqualPattern(2)};
  // A page 12240 wide with margins of 1440 leaves 12240 - 2880 - 720 = 8640, split into 2880 and
  // 5760.
  const std::int32_t room = page.pageWidth - page.leftMargin - page.rightMargin - kPatternSpacing;
  const std::int32_t narrow = room / 3;
  const std::int32_t wide = 2 * room / 3;
  for (int k = 3; k < 5; ++k) {
    TSectFormat& pattern = presets[static_cast<std::size_t>(k)];
    pattern.equalColumns = 0;
    pattern.columns[0] = TColumn{0, k == 3 ? narrow : wide, kPatternSpacing, 0, 0};
    pattern.columns[1] = TColumn{0, k == 3 ? wide : narrow, 0, 0, 0};
  }
  return presets;
}

TColumnsRecord::TColumnsRecord(const TSectFormat& format, const TPageParams& pageSetup)
    : layout(format), page(pageSetup), presets(InitColumnPresets(pageSetup)) {
  // Replaces whatever text width the page setup carried, so later sums agree with the margins.
  page.textWidth = page.pageWidth - page.leftMargin - page.rightMargin;
}

int TColumnsRecord::Count() const { return CountMixed() ? 0 : layout.columnCount; }

int TColumnsRecord::PatternOf() const {
  if (CountMixed()) return -1;
  for (int k = 0; k < kColumnPatternCount; ++k) {
    if (SameColumnLayout(layout, presets[static_cast<std::size_t>(k)])) return k;
  }
  return -1;
}

TColumn TColumnsRecord::Extent(int column) const { return GetColumnExtent(layout, page, column); }

// The pattern replaces the whole layout, so the two values to keep are saved first. The index must
// be from 0 to 4; it is not checked.
void TColumnsRecord::ChoosePattern(int pattern) {
  const std::int32_t separator = layout.separatorLine;
  const std::int32_t breakType = layout.breakType;
  layout = presets[static_cast<std::size_t>(pattern)];
  layout.separatorLine = separator;
  layout.breakType = breakType;
}

void TColumnsRecord::SetCount(std::int32_t count) {
  if (count == 1) {
    ChoosePattern(0);
    return;
  }
  // A mixed count is treated as a rise, since there are no known columns to keep. An equal or
  // lower count leaves widths and the equal setting alone.
  const bool more = CountMixed() || count > layout.columnCount;
  layout.columnCount = count;
  if (!more) return;
  if (layout.equalColumns == kUndefined) layout.equalColumns = 1;
  ExpandColumnWidths(layout, page);
}

void TColumnsRecord::SetWidth(int column, std::int32_t width) {
  const int n = Count();
  if (n < 2) return;
  if (layout.equalColumns != 0) {
    // Text width 9360 with three columns of 2640 leaves 1440 for two gaps, so 720 each. Widths
    // that overfill the line give a gap of 0. The check above keeps n - 1 from being zero.
    layout.gap = std::max(0, TextWidth() - width * n) / (n - 1);
  } else {
    layout.columns[static_cast<std::size_t>(column)].width = width;
  }
}

void TColumnsRecord::SetSpacing(int column, std::int32_t spacing) {
  if (layout.equalColumns != 0) {
    layout.gap = spacing;
  } else {
    layout.columns[static_cast<std::size_t>(column)].spaceAfter = spacing;
  }
}

void TColumnsRecord::SetEqual(std::int32_t equal) {
  layout.equalColumns = equal;
  ExpandColumnWidths(layout, page);
}

TSectFormat TColumnsRecord::ForApplying() const {
  TSectFormat applied = layout;
  applied.breakType = kBreakUnchanged;
  const int n = Count();
  if (n >= 2 && applied.equalColumns == 0) {
    // Sums are 64 bits wide so that large entries cannot overflow. Negative values count as 0, and
    // the spacing after the last column is left out.
    std::int64_t widths = 0;
    std::int64_t spaces = 0;
    for (int c = 0; c < n; ++c) {
      const TColumn& column = applied.columns[static_cast<std::size_t>(c)];
      widths += std::max(column.width, 0);
      if (c + 1 < n) spaces += std::max(column.spaceAfter, 0);
    }
    // Widths of nothing, or spacings that leave no room, cannot be scaled:
    // the columns share the width equally instead.
    if (widths == 0 || TextWidth() - spaces <= 0) ExpandColumnWidths(applied, page);
    FitColumnWidths(applied, page);
  }
  return applied;
}

}  // namespace qm
