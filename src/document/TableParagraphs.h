// Table queries over the paragraph list that the editing workers and the
// selection share until the document model keeps its tables itself: a table
// is a run of paragraphs marked as in a table; a cell's last paragraph ends
// with the cell-end object, and a row ends with a paragraph holding only the
// row-end object, whose tag carries the row's record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/AttrAccess.h"
#include "core/FormatTypes.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"

namespace qm {

inline bool IsTablePar(const TDoc& document, std::int32_t paragraph) {
  if (paragraph < 0 || paragraph >= document.ParCount()) return false;
  const std::int32_t level = GetAttr(document.Par(paragraph).format, kParTableLevel);
  return level != kUndefined && level > 0;
}

// The paragraph ends a cell or a row.
inline bool EndsCell(const TDoc& document, std::int32_t paragraph) {
  const char16_t last = document.Par(paragraph).LastChar();
  return last == kTextCellEnd || last == kTextRowEnd;
}

inline bool IsRowEndPar(const TDoc& document, std::int32_t paragraph) {
  return document.Par(paragraph).LastChar() == kTextRowEnd;
}

inline std::int32_t CellFirstPar(const TDoc& document, std::int32_t paragraph) {
  while (paragraph > 0 && IsTablePar(document, paragraph - 1) &&
         !EndsCell(document, paragraph - 1)) {
    --paragraph;
  }
  return paragraph;
}

inline std::int32_t CellLastPar(const TDoc& document, std::int32_t paragraph) {
  while (paragraph + 1 < document.ParCount() && IsTablePar(document, paragraph + 1) &&
         !EndsCell(document, paragraph)) {
    ++paragraph;
  }
  return paragraph;
}

inline bool InSameTable(const TDoc& document, std::int32_t a, std::int32_t b) {
  if (a > b) std::swap(a, b);
  for (std::int32_t p = a; p <= b; ++p) {
    if (!IsTablePar(document, p)) return false;
  }
  return true;
}

inline std::int32_t TableFirstPar(const TDoc& document, std::int32_t paragraph) {
  while (paragraph > 0 && IsTablePar(document, paragraph - 1)) --paragraph;
  return paragraph;
}

inline std::int32_t TableLastPar(const TDoc& document, std::int32_t paragraph) {
  while (paragraph + 1 < document.ParCount() && IsTablePar(document, paragraph + 1)) ++paragraph;
  return paragraph;
}

// The first paragraph of the row that holds the table paragraph.
inline std::int32_t RowFirstPar(const TDoc& document, std::int32_t paragraph) {
  while (paragraph > 0 && IsTablePar(document, paragraph - 1) &&
         !IsRowEndPar(document, paragraph - 1))
    --paragraph;
  return paragraph;
}

// The row-end paragraph of the row that holds the table paragraph.
inline std::int32_t RowEndPar(const TDoc& document, std::int32_t paragraph) {
  while (paragraph + 1 < document.ParCount() && IsTablePar(document, paragraph + 1) &&
         !IsRowEndPar(document, paragraph))
    ++paragraph;
  return paragraph;
}

// The row record a row-end paragraph carries, or none.
inline const TTableRow* RowRecordOfPar(const TDoc& document, std::int32_t rowEnd) {
  TContentWalker walker(document.Par(rowEnd).content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && item.code == kTagRowEnd) return ObjectFromRef<TTableRow>(item.value);
  }
  return nullptr;
}

// The index in its row of the cell holding the table paragraph (the row
// end counts as the cell after the last).
inline std::int32_t CellIndexOfPar(const TDoc& document, std::int32_t paragraph) {
  std::int32_t index = 0;
  for (std::int32_t p = RowFirstPar(document, paragraph); p < paragraph; ++p)
    index += EndsCell(document, p) ? 1 : 0;
  return index;
}

// The cell lies under the cell above it, merged into it: it cannot hold the caret.
inline bool IsCoveredCell(const TDoc& document, std::int32_t paragraph) {
  if (!IsTablePar(document, paragraph) || IsRowEndPar(document, paragraph)) return false;
  const TTableRow* row = RowRecordOfPar(document, RowEndPar(document, paragraph));
  const std::int32_t cell = CellIndexOfPar(document, paragraph);
  if (!row || cell >= std::min(row->format.cellCount, kMaxCellsPerRow)) return false;
  const TCellFormat& format = row->format.cells[static_cast<std::size_t>(cell)];
  return format.merged && !format.mergeStart;
}

}  // namespace qm
