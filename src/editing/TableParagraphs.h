// Table queries over the paragraph list that the editing workers share
// until the document model keeps its tables itself: a table is a run of
// paragraphs marked as in a table; a cell's last paragraph ends with the
// cell-end object, and a row ends with a paragraph holding only the row-end
// object.
#pragma once

#include <cstdint>
#include <utility>

#include "core/AttrAccess.h"
#include "core/FormatTypes.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"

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

}  // namespace qm
