// Sections: defaults, copying of settings and the queries on their bounds.
#include "document/Sections.h"

#include <algorithm>

#include "core/Errors.h"
#include "core/FormatTypes.h"

namespace qm {
namespace {

// Must run before the slot is used as an index, since the cast to an unsigned type would turn a
// negative slot into a huge one.
void CheckSlot(int slot) {
  Check(slot >= 0 && slot < kHeaderFooterSlots, "header or footer slot out of range");
}

std::int32_t TextWidthBetweenMargins(const TPageParams& page) {
  return page.pageWidth - page.leftMargin - page.rightMargin;
}

}  // namespace

// The clamp keeps loops over the columns within the records even when the count is zero, too large
// or kUndefined. It also hides kUndefined, so callers that must not touch an undefined layout test
// columnCount itself.
int ColumnCountOf(const TSectFormat& format) {
  return std::clamp(format.columnCount, 1, kMaxColumns);
}

TSection::TSection(TDoc* owner) : TRefTarget(kRefKind), document(owner) {}

TField* TSection::HeaderFooter(int slot) const {
  CheckSlot(slot);
  return headersFooters[static_cast<std::size_t>(slot)];
}

void TSection::SetHeaderFooter(int slot, TField* field) {
  CheckSlot(slot);
  headersFooters[static_cast<std::size_t>(slot)] = field;
}

// Resets only the settings that Assign copies; bounds, header and footer pointers and pagination
// results stay as they are.
void TSection::SetDefaults() {
  format = TSectFormat{};
  SetDefaultPageSetup(pageSetup);
  pageNumberFormat = kNumberKindDecimal;
  pageNumberStart = kContinuePageNumbers;
  footnoteOptions = kDefaultFootnoteOptions;
  endnoteOptions = kDefaultEndnoteOptions;
}

void TSection::Assign(const TSection& source) {
  format = source.format;
  pageSetup = source.pageSetup;
  pageNumberFormat = source.pageNumberFormat;
  pageNumberStart = source.pageNumberStart;
  footnoteOptions = source.footnoteOptions;
  endnoteOptions = source.endnoteOptions;
}

TColumn TSection::ColumnExtent(int column, const TSectionHost& host) const {
  // Asks the host instead of using the section's own pageSetup, because sections joined by
  // continuous breaks share the setup of the first one in the run.
  return GetColumnExtent(format, host.PageSetupOfPar(firstPar), column);
}

bool TSection::EndsBefore(const TDocRange& range, const TSectionHost& host) const {
  // With lastPar 7, a selection copy is measured against paragraph 6, so a range ending at the end
  // of 6 already counts as reaching the section's end.
  const std::int32_t last = host.IsSelectionCopy() ? lastPar - 1 : lastPar;
  if (range.end.paragraph > last) return true;
  return range.end.paragraph == last && range.end.offset == host.ParLength(last);
}

// For a text width of 9000 and one gap of 600, the room is 8400. Columns of 3000 and 4000 total
// 7000, so the first becomes 3000 * 8400 / 7000 = 3600 and the last takes the remaining 4800.
void FitColumnWidths(TSectFormat& format, const TPageParams& page) {
  const int count = ColumnCountOf(format);
  if (count < 2 || format.equalColumns != 0 || format.columnCount == kUndefined) return;
  auto& columns = format.columns;
  std::int64_t widths = 0;
  std::int64_t gaps = 0;
  for (int c = 0; c < count; ++c) {
    widths += std::max(columns[static_cast<std::size_t>(c)].width, 0);
    if (c + 1 < count) gaps += std::max(columns[static_cast<std::size_t>(c)].spaceAfter, 0);
  }
  const std::int64_t room = TextWidthBetweenMargins(page) - gaps;
  // Also keeps the division below from meeting a zero total; a layout that already fits is left
  // untouched, free of rounding.
  if (widths <= 0 || room <= 0 || widths == room) return;
  std::int64_t given = 0;
  for (int c = 0; c + 1 < count; ++c) {
    TColumn& column = columns[static_cast<std::size_t>(c)];
    // Negative widths count as 0 here just as in the total, or the shares would not add up to the
    // room. The product is 64-bit because room is.
    column.width = static_cast<std::int32_t>(std::max(column.width, 0) * room / widths);
    given += column.width;
  }
  columns[static_cast<std::size_t>(count - 1)].width = static_cast<std::int32_t>(room - given);
}

void ExpandColumnWidths(TSectFormat& format, const TPageParams& page) {
  const int count = ColumnCountOf(format);
  if (count < 2 || format.columnCount == kUndefined) return;
  // The flag is set on a copy so that GetColumnExtent measures equal columns while the caller's
  // format keeps its own flag.
  TSectFormat equal = format;
  equal.equalColumns = 1;
  TPageParams measured = page;
  measured.textWidth = TextWidthBetweenMargins(page);
  for (int c = 0; c < count; ++c) {
    const TColumn extent = GetColumnExtent(equal, measured, c);
    TColumn& column = format.columns[static_cast<std::size_t>(c)];
    column.width = extent.width;
    column.spaceAfter = c + 1 < count ? extent.spaceAfter : 0;
  }
}

bool SameColumnLayout(const TSectFormat& a, const TSectFormat& b) {
  if (a.columnCount != b.columnCount || a.equalColumns != b.equalColumns || a.gap != b.gap) {
    return false;
  }
  // Both flags are equal by now, so testing one is enough; the column records play no part when
  // columns are equal.
  if (a.equalColumns != 0) return true;
  for (int c = 0; c < ColumnCountOf(a); ++c) {
    const TColumn& x = a.columns[static_cast<std::size_t>(c)];
    const TColumn& y = b.columns[static_cast<std::size_t>(c)];
    if (x.width != y.width || x.spaceAfter != y.spaceAfter) return false;
  }
  return true;
}

void MergeSectFormat(TSectFormat& merged, const TSectFormat& other) {
  // Once the count is undefined it stays so, and later sections are no longer compared. A
  // difference in gap or in a single column width is enough to undefine it, even when both counts
  // are 2.
  if (merged.columnCount != kUndefined && !SameColumnLayout(merged, other)) {
    merged.columnCount = kUndefined;
  }
  if (merged.separatorLine != other.separatorLine) merged.separatorLine = kUndefined;
  if (merged.equalColumns != other.equalColumns) merged.equalColumns = kUndefined;
}

}  // namespace qm
