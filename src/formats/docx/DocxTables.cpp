// The DOCX reader's tables: the grid, rows and cells with their properties,
// and table styles with their conditional parts.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "core/AttrAccess.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "formats/docx/DocxReaderImpl.h"
#include "formats/docx/DocxRunFormat.h"
#include "formats/FormatResult.h"
#include "formats/docx/OoxmlNames.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// A grid column that the file leaves without a readable width, and a column
// beyond the grid.
constexpr std::int32_t kDefaultGridWidth = 180;
// The full width, in fiftieths of a per cent.
constexpr std::int32_t kFullWidth = 5000;

// The table-style part types that flag positions 1..12 of "w:cnfStyle"
// switch on.
constexpr std::string_view kCnfTypes[] = {
    "firstRow",  "lastRow",   "firstCol", "lastCol", "band1Vert", "band2Vert",
    "band1Horz", "band2Horz", "neCell",   "nwCell",  "seCell",    "swCell",
};

// "dxa" gives the width in twips, "nil" none; another type leaves it.
void ReadTableWidth(const TXML& element, std::int32_t& value, std::int32_t least = 0) {
  // A missing element leaves the value alone, so a width set by an earlier layer, such as a style,
  // survives.
  if (element.IsEmptyElement()) return;
  std::string type;
  element.GetAttr("w:type", type);
  if (type == "nil") {
    value = 0;
  } else if (type == "dxa") {
    // An absent or unreadable "w:w" also leaves the value. The lower bound is 0 unless the caller
    // allows negative widths, as the table indent does.
    if (const auto width = DocxIntAttr(element, "w:w")) value = std::clamp(*width, least, 31680);
  }
}

// The element of a side, or of its alternative name ("w:start" for "w:left").
const TXML& Side(const TXML& parent, std::string_view name, std::string_view alternative = {}) {
  const TXML& found = parent.FindChild(name);
  // The first name wins when both are present; the alternative is looked up only when the first
  // gives an empty element.
  if (!found.IsEmptyElement() || alternative.empty()) return found;
  return parent.FindChild(alternative);
}

// The slots run left, top, right, bottom, the same order as the border arrays. Sides that the
// element does not give keep their margins.
void ReadMargins(const TXML& element, std::array<std::int32_t, 4>& margins) {
  ReadTableWidth(Side(element, "w:left", "w:start"), margins[0]);
  ReadTableWidth(Side(element, "w:top"), margins[1]);
  ReadTableWidth(Side(element, "w:right", "w:end"), margins[2]);
  ReadTableWidth(Side(element, "w:bottom"), margins[3]);
}

// The codes are 0 left, 1 centre and 2 right. Any other value keeps the current alignment.
std::int32_t TableAlignment(std::string_view value, std::int32_t current) {
  if (value == "center") return 1;
  if (value == "right" || value == "end") return 2;
  if (value == "left" || value == "start") return 0;
  return current;
}

// The last character of the paragraph, when it is its paragraph-end mark,
// becomes a cell end, or the other way round.
void ReplaceLastMark(TPar& paragraph, int fromCode, std::int32_t fromValue, int toCode,
                     std::int32_t toValue) {
  // The size stands for "no character found", since no item can begin there. The walk runs through
  // all of the content and remembers the last character, so items that are no characters may
  // follow the mark without hiding it.
  std::size_t at = paragraph.content.size();
  TStreamItem last;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.IsCharacter()) continue;
    at = item.offset;
    last = item;
  }
  // The value is compared only for kTagSpecialChar, whose code covers several characters told
  // apart by their value; a cell end is known by its code alone.
  if (at == paragraph.content.size() || !last.isTag || last.code != fromCode ||
      (fromCode == kTagSpecialChar && last.value != fromValue)) {
    return;
  }
  // The old mark is cut out and the new one put in at the same offset, so what stands before and
  // after it keeps its order.
  paragraph.content.erase(
      paragraph.content.begin() + static_cast<std::ptrdiff_t>(at),
      paragraph.content.begin() + static_cast<std::ptrdiff_t>(at + kFormatChangeSize));
  InsertFormatChange(paragraph.content, at, toCode, toValue);
  // The content has changed, so the paragraph no longer counts as having its formats resolved.
  paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
}

}  // namespace

const TXML* TDocxReader::TableStyleById(std::u16string_view id) const {
  // The map's keys are strings, so the view is copied for the search. An unknown id gives null,
  // which ends the chain in ApplyTableStyle.
  const auto found = tableStyles_.find(std::u16string(id));
  return found == tableStyles_.end() ? nullptr : found->second;
}

// Only an outermost table becomes a real one. Its grid and a template row are set up in the walk
// first; ReadRow then copies the template for each row, and ReadCell adds the cells to the row
// that is open.
void TDocxReader::ReadTable(const TXML& element, TWalk& walk) {
  if (!TablesAllowed()) {
    WalkChildren(element, walk);  // a table in a text box is read as paragraphs
    return;
  }
  if (walk.tableDepth > 0) {
    // A table inside a cell is flattened into the cell's paragraphs.
    ++walk.tableDepth;
    // With the depth above 1, ReadRow and ReadCell only pass on to their children, so the inner
    // text joins the outer cell.
    WalkChildren(element, walk);
    --walk.tableDepth;
    return;
  }
  ++walk.tableDepth;
  // The walk's table state is put aside here and restored at the end. A moved-from vector has no
  // promised contents, so both are cleared before use.
  std::vector<const TXML*> savedStyles = std::move(walk.appliedStyles);
  std::vector<std::int32_t> savedGrid = std::move(walk.grid);
  std::unique_ptr<TTableRow> savedTemplate = std::move(walk.templateRow);
  const int savedCursor = walk.gridCursor;
  walk.appliedStyles.clear();
  walk.grid.clear();
  for (const TXML* column : element.FindChild("w:tblGrid").Children()) {
    if (column->Tag() != "w:gridCol") continue;
    // Each grid column gets an entry even when its width is unreadable, because ReadRow and
    // ReadCell look widths up by column number.
    walk.grid.push_back(std::clamp(DocxIntAttrOr(*column, "w:w", kDefaultGridWidth), 0, 31680));
  }
  // The template is filled in layers, each overwriting only what it names: these starting values,
  // the default table style, then the table's own properties with the style they name.
  walk.templateRow = std::make_unique<TTableRow>();
  TRowFormat& format = walk.templateRow->format;
  for (TBorder& border : format.tableBorders) border = {10, 0, kAutoColor, 0};
  format.shading = static_cast<std::uint32_t>(kAutoColor);
  format.patternColor = kNoPatternColor;
  // The flag is kept apart from the pointer because a null pointer is also a valid outcome:
  // without it, a document with no default table style would be searched again for each table.
  if (!defaultTableStyleSearched_) {
    defaultTableStyleSearched_ = true;
    for (const TXML* style : styles_.Root().Children()) {
      if (style->Tag() == "w:style" && style->WAttrIs("type", "table") &&
          style->WAttrIs("default", "1")) {
        defaultTableStyle_ = style;
        break;
      }
    }
  }
  if (defaultTableStyle_) {
    // The default style goes in first and so ranks lowest among the whole styles when
    // TableStyleParts lists them.
    walk.appliedStyles.push_back(defaultTableStyle_);
    ReadTableProps(defaultTableStyle_->FindChild("w:tblPr"), *walk.templateRow, walk);
  }
  ReadTableProps(element.FindChild("w:tblPr"), *walk.templateRow, walk);

  // The table starts in the paragraph already open. If that is number 4 and one row of two
  // single-paragraph cells follows, the cells take 4 and 5, the row end takes 6, and 7 is open
  // afterwards; the loop below marks 4 to 6.
  const std::int32_t first = doc_.ParCount() - 1;
  WalkChildren(element, walk);
  // Every paragraph made inside the table but the one after its last row.
  for (std::int32_t p = first; p < doc_.ParCount() - 1; ++p) {
    SetAttr(doc_.Par(p).format, kParTableLevel, 1);
    doc_.SetFlag(kFlagHoldsTables, true);
  }

  walk.appliedStyles = std::move(savedStyles);
  walk.grid = std::move(savedGrid);
  walk.templateRow = std::move(savedTemplate);
  walk.gridCursor = savedCursor;
  --walk.tableDepth;
}

void TDocxReader::ReadRow(const TXML& element, TWalk& walk) {
  if (walk.tableDepth != 1 || !walk.templateRow) {
    WalkChildren(element, walk);
    return;
  }
  // The row is held in the walk while its children are read. A second row met in that time would
  // replace it and lose its cells, so it is passed over.
  if (walk.row) return;
  // The limit counts the rows of the whole document, not those of one table.
  if (ctx_.tableRows.size() >= static_cast<std::size_t>(limits::kMaxReadTableRows))
    throw EFormatFailure(TFormatFailure::kTooLarge, "too many table rows");
  // The row is a copy, so its exceptions and own properties do not reach the rows after it.
  std::unique_ptr<TTableRow> row = NewTableRowFrom(*walk.templateRow);
  // The row's "w:tblPrEx" may name a style and "w:trPr" may add flags. Both hold for this row
  // alone, so the old state is noted here and put back after the cells.
  const std::size_t stylesBefore = walk.appliedStyles.size();
  const std::string savedCnf = walk.cnfFlags;
  ReadTableProps(element.FindChild("w:tblPrEx"), *row, walk);
  const TXML& properties = element.FindChild("w:trPr");
  AddCnfStyle(properties, walk);
  const std::vector<const TXML*> parts = TableStyleParts(walk);
  // The list is read backwards, so whole styles come first and the conditional parts override
  // them; the row's own properties follow and win over both.
  for (auto part = parts.rbegin(); part != parts.rend(); ++part)
    ReadRowProps((*part)->FindChild("w:trPr"), *row);
  ReadRowProps(properties, *row);

  TRowFormat& format = row->format;
  // ReadRowProps leaves the count of skipped grid columns in readerValue. It is taken out and
  // zeroed here so that it does not stay in the finished row.
  const int skipped = std::clamp(format.readerValue, 0, kMaxCellsPerRow);
  format.readerValue = 0;
  // The left edge is the indent plus the skipped columns: indent 100, grid {1000, 2000} and one
  // skipped column give 1100, and the first cell then starts at grid column 1. The sum is kept in
  // 64 bits and clamped before it is stored.
  std::int64_t left = format.indent;
  for (int column = 0; column < skipped; ++column)
    left +=
        static_cast<std::size_t>(column) < walk.grid.size() ? walk.grid[column] : kDefaultGridWidth;
  format.leftEdge = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, -31680, 4'000'000));
  walk.gridCursor = skipped;
  walk.lastCellEnd = nullptr;
  walk.row = std::move(row);
  WalkChildren(element, walk);
  row = std::move(walk.row);
  walk.appliedStyles.resize(stylesBefore);
  walk.cnfFlags = savedCnf;
  // A row without cells is dropped, with no row-end paragraph. The walk's state is already
  // restored at this point, so returning early is harmless to the next row.
  if (row->format.cellCount == 0) return;

  // The row-end paragraph holds the row end alone; marks of fields that
  // started or ended here stay.
  TPar& paragraph = *ctx_.currentPar;
  KeepOnlyFieldMarks(paragraph);
  paragraph.format = ctx_.defaultParFormat;
  SetAttr(paragraph.format, kParStyle, 0);
  // The reference is taken before the row is moved into the list, since the pointer is null after
  // the move.
  paragraph.AppendTag(kTagRowEnd, row->Ref());
  ctx_.tableRows.push_back(std::move(row));
  // The next row or the text after the table needs an open paragraph of its own; after the last
  // row, this is the one ReadTable leaves unmarked.
  NewParagraph();
}

void TDocxReader::ReadCell(const TXML& element, TWalk& walk) {
  if (walk.tableDepth != 1 || !walk.row) {
    WalkChildren(element, walk);
    return;
  }
  TRowFormat& row = walk.row->format;
  TCellFormat cell;
  TDocOpeningContext::ResetCellRecord(cell);
  int span = 1;
  const std::string savedCnf = walk.cnfFlags;
  const TXML& properties = element.FindChild("w:tcPr");
  // The cell's flags are added to those of its row, so a cell can get first-row and first-column
  // formatting together. The row's flags come back once the cell's content is read.
  AddCnfStyle(properties, walk);
  const std::vector<const TXML*> parts = TableStyleParts(walk);
  for (auto part = parts.rbegin(); part != parts.rend(); ++part)
    ReadCellProps((*part)->FindChild("w:tcPr"), cell, span);
  ReadCellProps(properties, cell, span);
  span = std::clamp(span, 1, kMaxCellsPerRow);

  // Cells are stored by their right edges, so each one starts where the cell before it ended, or
  // at the row's left edge.
  std::int64_t edge = row.cellCount == 0
                          ? row.leftEdge
                          : row.cells[static_cast<std::size_t>(row.cellCount - 1)].rightEdge;
  // Without a grid, each column would count with the default width only, so the row asks for the
  // full width instead.
  if (walk.grid.empty()) row.preferredWidth = kFullWidth;
  // A cell is as wide as the grid columns it spans. With grid {1000, 2000, 1500} and left edge 0,
  // a first cell spanning two columns ends at 3000 and the next at 4500.
  for (int k = 0; k < span; ++k, ++walk.gridCursor) {
    const auto column = static_cast<std::size_t>(walk.gridCursor);
    edge += column < walk.grid.size() ? walk.grid[column] : kDefaultGridWidth;
  }
  cell.rightEdge = static_cast<std::int32_t>(std::clamp<std::int64_t>(edge, -31680, 4'000'000));

  const std::int32_t before = doc_.ParCount();
  WalkChildren(element, walk);
  walk.cnfFlags = savedCnf;
  // A cell that ended no paragraph has nothing to carry its cell-end mark, so no cell is recorded.
  if (doc_.ParCount() == before) return;
  // The last paragraph in the list is the one newly opened after the cell, so the cell's own last
  // paragraph is the one before it.
  TPar& last = *doc_.Pars[doc_.Pars.size() - 2];
  ReplaceLastMark(last, kTagSpecialChar, kSpecialParMark, kTagCellEnd, 0);
  if (row.cellCount < kMaxCellsPerRow) {
    row.cells[static_cast<std::size_t>(row.cellCount++)] = cell;
  } else {
    // Cells beyond the record's last slot add their paragraphs to the last cell.
    if (walk.lastCellEnd)
      ReplaceLastMark(*walk.lastCellEnd, kTagCellEnd, 0, kTagSpecialChar, kSpecialParMark);
    // The last slot stretches to cover the surplus cell, whose other properties are not kept. Its
    // text joins because the cell-end mark has moved on to its final paragraph.
    row.cells[static_cast<std::size_t>(kMaxCellsPerRow - 1)].rightEdge = cell.rightEdge;
  }
  walk.lastCellEnd = &last;
}

// ---- Properties -----------------------------------------------------------------------------

void TDocxReader::ReadTableProps(const TXML& properties, TTableRow& row, TWalk& walk,
                                 bool followStyle) {
  TRowFormat& format = row.format;
  std::string alignment;
  properties.FindChild("w:jc").GetAttr("w:val", alignment);
  // This is read into the same string, so a floating table's horizontal position takes the place
  // of "w:jc".
  properties.FindChild("w:tblpPr").GetAttr("w:tblpXSpec", alignment);
  format.alignment = TableAlignment(alignment, format.alignment);
  // The children are handled in file order: a named style is applied where it is met, and the
  // elements after it overwrite the borders, margins and shading it set.
  for (const TXML* child : properties.Children()) {
    const std::string& tag = child->Tag();
    if (tag == "w:tblStyle") {
      if (!followStyle) continue;
      std::u16string id;
      child->GetWAttrW("val", id);
      ApplyTableStyle(id, row, walk);
    } else if (tag == "w:tblBorders") {
      const std::pair<std::string_view, std::string_view> sides[kTableBorderCount] = {
          {"w:left", "w:start"}, {"w:top", ""},     {"w:right", "w:end"},
          {"w:bottom", ""},      {"w:insideH", ""}, {"w:insideV", ""}};
      // The slots are left, top, right, bottom, then the inner horizontal and vertical lines. A
      // side that is not given keeps the border of the earlier layer.
      for (int side = 0; side < kTableBorderCount; ++side) {
        const TXML& border = Side(*child, sides[side].first, sides[side].second);
        if (!border.IsEmptyElement())
          DocxReadBorder(border, format.tableBorders[static_cast<std::size_t>(side)]);
      }
    } else if (tag == "w:tblCellMar") {
      ReadMargins(*child, format.cellMargins);
    } else if (tag == "w:tblW") {
      std::string type;
      child->GetAttr("w:type", type);
      std::string width;
      child->GetAttr("w:w", width);
      // Only a width in per cent is kept; any other type sets 0.
      if (type != "pct") {
        format.preferredWidth = 0;
      } else if (!width.empty() && width.back() == '%') {
        // The percentage is turned into fiftieths: "50%" gives 50 * 50 = 2500. Text before the
        // sign that is no whole number counts as 0.
        format.preferredWidth =
            std::clamp(DocxParseInt(Utf8ToUtf16(width.substr(0, width.size() - 1))).value_or(0), 0,
                       100) *
            50;
      } else {
        format.preferredWidth = std::clamp(DocxIntAttrOr(*child, "w:w", 0), 0, kFullWidth * 2);
      }
    } else if (tag == "w:shd") {
      std::int32_t color = static_cast<std::int32_t>(format.shading);
      DocxReadShading(*child, color);
      format.shading = static_cast<std::uint32_t>(color);
    }
  }
  // A table may start left of the margin (cell margins hanging out).
  if (format.alignment == 0)
    ReadTableWidth(properties.FindChild("w:tblInd"), format.indent, -31680);
}

// The style and its based-on chain, bases first; a chain that comes back to
// a style met before stops there.
void TDocxReader::ApplyTableStyle(std::u16string_view styleId, TTableRow& row, TWalk& walk) {
  std::vector<const TXML*> chain;
  std::unordered_set<const TXML*> seen;
  // The insertion fails for a style already met, which ends the loop: if A is based on B and B on
  // A, the chain is A, B.
  for (const TXML* style = TableStyleById(styleId); style && seen.insert(style).second;) {
    chain.push_back(style);
    std::u16string base;
    if (!style->FindChild("w:basedOn").GetWAttrW("val", base)) break;
    style = TableStyleById(base);
  }
  // The chain was gathered from the named style down to its base, so going backwards lets each
  // style override the one it is based on. The styles are also added to appliedStyles in this
  // order, on which TableStyleParts relies.
  for (auto style = chain.rbegin(); style != chain.rend(); ++style) {
    // A style's own properties name no further style.
    ReadTableProps((*style)->FindChild("w:tblPr"), row, walk, false);
    ReadRowProps((*style)->FindChild("w:trPr"), row);
    walk.appliedStyles.push_back(*style);
  }
}

void TDocxReader::ReadRowProps(const TXML& properties, TTableRow& row) {
  TRowFormat& format = row.format;
  for (const TXML* child : properties.Children()) {
    const std::string& tag = child->Tag();
    if (tag == "w:trHeight") {
      const std::int32_t height = std::clamp(DocxIntAttrOr(*child, "w:val", 0), 0, 31680);
      // The sign carries the height rule: 300 with "exact" is stored as -300, with any other rule
      // as 300.
      format.height = child->WAttrIs("hRule", "exact") ? -height : height;
    } else if (tag == "w:cantSplit") {
      format.cannotSplit = DocxToggle(*child) ? 1 : 0;
    } else if (tag == "w:tblHeader") {
      format.headerRow = DocxToggle(*child) ? 1 : 0;
    } else if (tag == "w:gridBefore") {
      // The count only passes through the row record; ReadRow uses it for the left edge and clears
      // it.
      if (const auto columns = DocxIntAttr(*child, "w:val"))
        format.readerValue = std::clamp(*columns, 0, kMaxCellsPerRow);
    }
  }
}

// The span comes back separately because it is no part of the cell record; ReadCell turns it into
// the right edge.
void TDocxReader::ReadCellProps(const TXML& properties, TCellFormat& cell, int& span) {
  for (const TXML* child : properties.Children()) {
    const std::string& tag = child->Tag();
    if (tag == "w:tcMar") {
      ReadMargins(*child, cell.margins);
    } else if (tag == "xqv:tcRelativeWidth") {
      // The element's presence is enough; its value is not read.
      cell.relativeWidth = 1;
    } else if (tag == "w:vMerge") {
      cell.merged = 1;
      // Only "restart" begins a merged group. A "w:vMerge" without a value marks a cell that
      // continues the one above.
      cell.mergeStart = child->WAttrIs("val", "restart") ? 1 : 0;
    } else if (tag == "w:vAlign") {
      const std::string value = DocxVal(*child);
      cell.verticalAlignment = value == "center" ? 1 : value == "bottom" ? 2 : 0;
    } else if (tag == "w:tcBorders") {
      const std::pair<std::string_view, std::string_view> sides[4] = {
          {"w:left", "w:start"}, {"w:top", ""}, {"w:right", "w:end"}, {"w:bottom", ""}};
      for (int side = 0; side < 4; ++side) {
        const TXML& border = Side(*child, sides[side].first, sides[side].second);
        if (!border.IsEmptyElement())
          DocxReadBorder(border, cell.borders[static_cast<std::size_t>(side)]);
      }
    } else if (tag == "w:shd") {
      // The current colour is passed in, so shading without a usable attribute leaves it as it
      // was.
      std::int32_t color = static_cast<std::int32_t>(cell.shading);
      DocxReadShading(*child, color);
      cell.shading = static_cast<std::uint32_t>(color);
    } else if (tag == "w:gridSpan") {
      if (const auto value = DocxIntAttr(*child, "w:val"))
        span = std::clamp(*value, 1, kMaxCellsPerRow);
    }
  }
}

void TDocxReader::AddCnfStyle(const TXML& properties, TWalk& walk) {
  std::string flags;
  if (!properties.FindChild("w:cnfStyle").GetAttr("w:val", flags)) return;
  if (walk.cnfFlags.empty()) {
    walk.cnfFlags = flags;
    return;
  }
  // Flags are only switched on, never off: "100000000000" for the row and "000010000000" for the
  // cell give "100010000000", which is firstRow and band1Vert. Positions beyond the shorter string
  // are left alone, and the callers save and restore the flags.
  const std::size_t common = std::min(flags.size(), walk.cnfFlags.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (flags[i] == '1') walk.cnfFlags[i] = '1';
  }
}

// The highest rank comes first: the conditional parts that the flags switch on, then the whole
// styles from the last applied to the first. Callers read the list backwards so that later reads
// overwrite earlier ones.
std::vector<const TXML*> TDocxReader::TableStyleParts(const TWalk& walk) const {
  std::vector<const TXML*> parts;
  for (const TXML* style : walk.appliedStyles) {
    for (const TXML* part : style->Children()) {
      if (part->Tag() != "w:tblStylePr") continue;
      std::string type;
      part->GetAttr("w:type", type);
      // A flag string shorter than the type list leaves the remaining types switched off.
      for (std::size_t flag = 0; flag < std::size(kCnfTypes) && flag < walk.cnfFlags.size();
           ++flag) {
        if (walk.cnfFlags[flag] == '1' && kCnfTypes[flag] == type) {
          parts.push_back(part);
          break;
        }
      }
    }
  }
  for (auto style = walk.appliedStyles.rbegin(); style != walk.appliedStyles.rend(); ++style)
    parts.push_back(*style);
  return parts;
}

void TDocxReader::ReadStylePartsInto(std::string_view propertyTag, TFontFormat& format,
                                     const TWalk& walk) {
  const std::vector<const TXML*> parts = TableStyleParts(walk);
  // Reading from the lowest rank up lets a conditional part's character properties override those
  // of the whole style.
  for (auto part = parts.rbegin(); part != parts.rend(); ++part)
    ReadRunProps(format, (*part)->FindChild(propertyTag));
}

}  // namespace qm
