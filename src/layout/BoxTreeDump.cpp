/*
 * Turns a box tree into indented text with one writer object that appends to a single string. Each
 * box writes its own line first, then its text lines, its child boxes and, for a page, its
 * floating shapes, each two spaces deeper. Text lines in turn list the inline pictures standing in
 * them. Sections and shapes are named by their position in the document's lists, so a box without
 * a document gives question marks there and no inline pictures. The finished string is taken out
 * once, after the walk.
 */
#include "layout/BoxTreeDump.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "layout/Boxes.h"
#include "layout/LineLayout.h"
#include "layout/LinePainting.h"
#include "layout/Pagination.h"

namespace qm {
namespace {

struct TNamedFlag {
  std::uint32_t flag;
  const char* name;
};

// Every flag but the page's restoring mark, which lasts only while a page
// is filled.
constexpr TNamedFlag kBoxFlagWords[] = {
    {kBoxSectionBlock, "block"},
    {kBoxBody, "body"},
    {kBoxArea, "area"},
    {kBoxLineBox, "lines"},
    {kBoxTablePart, "table-part"},
    {kBoxCellPart, "cell-part"},
    {kBoxNewCell, "new-cell"},
    {kBoxCellComplete, "cell-complete"},
    {kBoxFirstRow, "first-row"},
    {kBoxRowEnd, "row-end"},
    {kBoxMerged, "merged"},
    {kBoxTableStart, "table-start"},
    {kBoxTableEnd, "table-end"},
    {kBoxFooter, "footer"},
    {kBoxRepeatedHeader, "repeated-header"},
    {kBoxDropCap, "drop-cap"},
};

// Only the flags that say how a line was laid out: those that painting and
// the widths cache set and clear come and go with what was drawn last.
constexpr TNamedFlag kLineFlagWords[] = {
    {kLineHyphenBreak, "hyphen"},
    {kLineFittedPicture, "fitted-picture"},
    {kLineRuleLine, "rule"},
    {kLineSectionBreakLine, "section-break"},
    {kLineSegment, "segment"},
    {kLineTopSet, "top-set"},
    {kLineBreakBeforeEnd, "break-before-end"},
    {kLineDropCapLine, "drop-cap"},
};

// The four numbers are edges in the order left, top, right, bottom, not a size:
// tw[0,720,5760,3600] is 2880 twips high.
std::string Rect(const char* unit, const TBoxRect& r) {
  return std::string(unit) + "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + "]";
}

// Space, the quote, the backslash and whatever lies outside printable ASCII take the code form, so
// that a blank stays visible: a space comes out as U+0020.
std::string QuotedChar(char16_t unit) {
  if (unit > 0x20 && unit < 0x7F && unit != u'\'' && unit != u'\\') {
    return std::string("'") + static_cast<char>(unit) + "'";
  }
  // The longest result is U+FFFF, six characters and the closing zero, so eight bytes are enough
  // for one UTF-16 unit.
  char code[8];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(unit));
  return code;
}

// Compares addresses in a linear search and gives a question mark when the list does not hold the
// item. The pointer is compared but not followed.
template <typename T>
std::string IndexIn(const std::vector<std::unique_ptr<T>>& list, const void* item) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == item) return std::to_string(i);
  }
  return "?";
}

class TBoxTreeWriter {
 public:
  explicit TBoxTreeWriter(const TDoc* document) : doc_(document) {}

  void Box(const TBox& box, int depth) {
    Indent(depth);
    Name(box);
    for (const TNamedFlag& entry : kBoxFlagWords) {
      if (box.Has(entry.flag)) out_ += std::string(" ") + entry.name;
    }
    if (box.Story != kAnyStory) out_ += " story=" + std::to_string(box.Story);
    if (box.Column >= 0) out_ += " col=" + std::to_string(box.Column);
    out_ += " " + Rect("tw", box.Bounds) + " " + Rect("px", box.ViewRect);
    if (box.Margins != TBoxRect{}) out_ += " margins " + Rect("tw", box.Margins);
    if (box.MaxHeight != kNoHeightLimit) out_ += " max " + std::to_string(box.MaxHeight);
    if (box.FillHeight != 0) out_ += " fill " + std::to_string(box.FillHeight);
    TableDetails(box);
    out_ += '\n';
    // Lines come before children, and each call passes depth + 1, so the indentation alone tells
    // which box an item belongs to.
    for (const TLine* line : box.Lines) Line(box, *line, depth + 1);
    for (const TBox* child : box.Children) Box(*child, depth + 1);
    if (box.Kind == kPageBox) Shapes(static_cast<const TPage&>(box), depth + 1);
  }

  // Moves the text out, so the writer is finished after this call.
  std::string Take() { return std::move(out_); }

 private:
  void Indent(int depth) { out_.append(static_cast<std::size_t>(depth) * 2, ' '); }

  // The kind, and what tells a page or a cell from its neighbours.
  void Name(const TBox& box) {
    switch (box.Kind) {
      case kPageBox: {
        const auto& page = static_cast<const TPage&>(box);
        // The page number is the one stored in the page, while the section's number is looked up
        // in the document's list.
        out_ += "page " + std::to_string(page.PageIndex) + " section " +
                (doc_ ? IndexIn(doc_->Sections, page.Section) : "?");
        break;
      }
      case kTableBox:
        out_ += "table";
        break;
      case kCellBox: {
        const auto& cell = static_cast<const TCellBox&>(box);
        // A cell with no row shows a dash in place of the row number.
        out_ += "cell row " + (cell.CellRow ? std::to_string(cell.CellRow->rowNumber) : "-") +
                " index " + std::to_string(cell.CellIndex);
        break;
      }
      default:
        out_ += "box";
    }
  }

  void TableDetails(const TBox& box) {
    if (box.Kind == kTableBox) {
      const auto& table = static_cast<const TTableBox&>(box);
      out_ += " first-par " + std::to_string(table.FirstPar) + " header-rows " +
              std::to_string(table.HeaderRows) + " extent " + Rect("tw", table.Extent);
    } else if (box.Kind == kCellBox) {
      const auto& cell = static_cast<const TCellBox&>(box);
      out_ += " pars " + std::to_string(cell.CellRange.start.paragraph) + "-" +
              std::to_string(cell.CellRange.end.paragraph);
      // Zero stands for no merged rows and is not printed.
      if (cell.MergeLastRow != 0) out_ += " merged-to " + std::to_string(cell.MergeLastRow);
    }
  }

  void Line(const TBox& box, const TLine& line, int depth) {
    Indent(depth);
    // A line whose back link names another box may be in use there, so its other fields are not
    // read as if they described this box.
    if (line.box != &box || !line.paragraph) {
      out_ += "line elsewhere\n";
      return;
    }
    const TPar& par = *line.paragraph;
    // A pair such as 8+12 stands for characters 8 to 19. The two x values come from asking
    // LinePosition for offset 0 and for charCount, the edge after the last character.
    out_ += "line p" + std::to_string(par.Index()) + "." + std::to_string(line.index) + " chars " +
            std::to_string(line.firstChar) + "+" + std::to_string(line.charCount) + " " +
            QuotedChar(par.CharAt(line.firstChar)) + " top " + std::to_string(line.top) +
            " height " + std::to_string(line.height) + " baseline " +
            std::to_string(BaselineOffset(line)) + " x[" + std::to_string(LinePosition(line, 0)) +
            "," + std::to_string(LinePosition(line, line.charCount)) + "]";
    for (const TNamedFlag& entry : kLineFlagWords) {
      if (line.flags & entry.flag) out_ += std::string(" ") + entry.name;
    }
    if (line.flags & kLineSegment) out_ += " row " + std::to_string(line.row);
    if (line.lineNumber != 0) out_ += " number " + std::to_string(line.lineNumber);
    out_ += '\n';
    InlinePictures(line, depth + 1);
  }

  // The pictures standing in the line's text, in the document's order.
  void InlinePictures(const TLine& line, int depth) {
    if (!doc_) return;
    // Scans the whole shape list for each line. The index printed is the same one that IndexIn
    // gives for a floating shape, so both kinds can be looked up alike.
    for (std::size_t i = 0; i < doc_->Shapes.size(); ++i) {
      const TShape& shape = *doc_->Shapes[i];
      if (shape.props.wrapType != kWrapInline || shape.paragraph != line.paragraph) continue;
      // The range is half open: with firstChar 8 and charCount 12 a picture at 19 belongs to this
      // line and one at 20 to the next.
      if (shape.charIndex < line.firstChar || shape.charIndex >= line.firstChar + line.charCount)
        continue;
      const auto [width, height] = shape.DisplayedSize();
      Indent(depth);
      out_ += "picture shape " + std::to_string(i) + " at " + std::to_string(shape.charIndex) +
              " size " + std::to_string(width) + "x" + std::to_string(height) + "\n";
    }
  }

  // The floating shapes placed on the page, in their page-relative twips.
  void Shapes(const TPage& page, int depth) {
    for (std::size_t i = 0; i < page.Shapes.size(); ++i) {
      const TShape& shape = *page.Shapes[i];
      Indent(depth);
      out_ += "shape " + (doc_ ? IndexIn(doc_->Shapes, &shape) : "?") + " wrap " +
              std::to_string(shape.props.wrapType);
      // A shape without an anchor paragraph simply lacks the anchor part.
      if (shape.paragraph) {
        out_ += " anchor p" + std::to_string(shape.paragraph->Index()) + "." +
                std::to_string(shape.charIndex);
      }
      const TShapeRect& placed = shape.placedRect;
      out_ += " placed " + Rect("tw", {placed.left, placed.top, placed.right, placed.bottom});
      // ShapeRects is matched to Shapes by index but may be shorter; a shape with no entry there
      // has no drawn part.
      if (i < page.ShapeRects.size()) out_ += " drawn " + Rect("tw", page.ShapeRects[i]);
      out_ += '\n';
    }
  }

  const TDoc* doc_;
  std::string out_;
};

}  // namespace

// One writer serves all the pages, each starting at depth 0, so the text is one piece in the order
// in which Pages gives them.
std::string BoxTreeDump(TDoc& document) {
  TBoxTreeWriter writer(&document);
  for (const TPage* page : Pages(document)) writer.Box(*page, 0);
  return writer.Take();
}

// The document comes from the box itself, and the box is written at depth 0 wherever it stands in
// its tree.
std::string BoxTreeDump(const TBox& box) {
  TBoxTreeWriter writer(box.Doc);
  writer.Box(box, 0);
  return writer.Take();
}

}  // namespace qm
