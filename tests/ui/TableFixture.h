// Tables built for the window tests: rows of cells given as the texts of
// their paragraphs, then one paragraph after the table.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"

namespace qm::uitest {

using TCellTexts = std::vector<std::u16string>;

// Fills the empty document: every cell `cellWidth` twips wide, 12-point text.
inline void BuildTable(TDoc& doc, const std::vector<std::vector<TCellTexts>>& rows,
                       std::u16string_view after, std::int32_t cellWidth = 3000) {
  bool first = true;
  const auto next = [&doc, &first]() -> TPar& {
    TPar& par = first ? doc.Par(0) : doc.AppendPar();
    first = false;
    par.AppendTag(kCharSize, 24);
    return par;
  };
  for (const auto& cells : rows) {
    doc.TableRows.push_back(std::make_unique<TTableRow>());
    TTableRow& row = *doc.TableRows.back();
    row.format.cellCount = static_cast<std::int32_t>(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c) {
      row.format.cells[c].rightEdge = cellWidth * static_cast<std::int32_t>(c + 1);
      for (std::size_t p = 0; p < cells[c].size(); ++p) {
        TPar& par = next();
        par.AppendText(cells[c][p]);
        if (p + 1 < cells[c].size()) {
          par.AppendTag(kTagSpecialChar, kSpecialParMark);
        } else {
          par.AppendTag(kTagCellEnd, 0);
        }
        SetAttr(par.format, kParTableLevel, 1);
      }
    }
    TPar& end = next();
    end.AppendTag(kTagRowEnd, row.Ref());
    SetAttr(end.format, kParTableLevel, 1);
  }
  TPar& last = next();
  last.AppendText(after);
  last.AppendTag(kTagSpecialChar, kSpecialParMark);
}

}  // namespace qm::uitest
