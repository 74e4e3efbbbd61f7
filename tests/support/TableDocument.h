// A long table made from a fixed seed, for the table benchmarks: rows of
// three cells of 12-point Liberation Serif words on the default page (Letter,
// one-inch margins), about 45 rows a page; a few cells hold two or three
// lines. The same seed gives the same table on every machine.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>

#include "core/AttrAccess.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"

namespace qm::testing {

// About 60 pages.
inline constexpr int kTableDocumentRows = 1950;

// Fills an empty document (its one empty paragraph included) with a
// paragraph, the table and a closing paragraph.
inline void FillTableDocument(TDoc& document, int rows = kTableDocumentRows) {
  static constexpr std::u16string_view kWords[] = {
      u"cell",  u"row",  u"table",  u"value", u"total", u"amount", u"date",  u"name",
      u"entry", u"item", u"column", u"sum",   u"note",  u"count",  u"price", u"unit"};
  std::uint32_t seed = 20240612;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const TFontRef serif = FindOrAddFont(u"Liberation Serif").ref;
  const auto start = [&](TPar& par) {
    par.AppendTag(kCharFont, serif);
    par.AppendTag(kCharSize, 24);
  };
  document.Hyphenation.AutoHyphenate = false;
  TPar& first = document.Par(0);
  start(first);
  first.AppendText(u"A long table.");
  first.AppendTag(kTagSpecialChar, kSpecialParMark);
  constexpr std::int32_t kEdges[] = {2000, 6000, 9360};
  for (int r = 0; r < rows; ++r) {
    document.TableRows.push_back(std::make_unique<TTableRow>());
    TTableRow& row = *document.TableRows.back();
    row.format.leftEdge = -108;
    row.format.cellMargins = {108, 0, 108, 0};
    row.format.cellCount = static_cast<std::int32_t>(std::size(kEdges));
    for (std::size_t c = 0; c < std::size(kEdges); ++c) {
      TCellFormat& cell = row.format.cells[c];
      cell.rightEdge = kEdges[c];
      cell.margins.fill(kUndefined);
      for (TBorder& border : cell.borders) border = {10, 1, kAutoColor, 0};
      TPar& par = document.AppendPar();
      start(par);
      const int words = next() % 30 == 0 ? 14 + static_cast<int>(next() % 12) : 1 + c;
      for (int w = 0; w < words; ++w) {
        par.AppendText(kWords[next() % std::size(kWords)]);
        if (w + 1 < words) par.AppendText(u" ");
      }
      par.AppendTag(kTagCellEnd, 0);
      SetAttr(par.format, kParTableLevel, 1);
    }
    TPar& end = document.AppendPar();
    start(end);
    end.AppendTag(kTagRowEnd, row.Ref());
    SetAttr(end.format, kParTableLevel, 1);
  }
  TPar& last = document.AppendPar();
  start(last);
  last.AppendText(u"After the table.");
  last.AppendTag(kTagSpecialChar, kSpecialParMark);
}

}  // namespace qm::testing
