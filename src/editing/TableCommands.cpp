// Tables made and taken apart as a whole (commands 61, 77, 78 and 87):
// inserting, converting between text and tables, and sorting rows.
#include "editing/TableCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/TextLocalization.h"
#include "core/Twips.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "editing/EditingSession.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/ParagraphCommands.h"
#include "editing/TableWorkers.h"
#include "formats/DefaultTableFormat.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

// Only the column count has an upper bound; rows need merely be at least one. InsertTable and
// ConvertTextToTable test this before they touch the document, and later code that indexes cells
// by column relies on it.
bool TableSizeFits(std::int32_t columns, std::int32_t rows) {
  return columns >= 1 && columns <= kMaxCellsPerRow && rows >= 1;
}

// Returns an owned copy, so the text stays valid while the caller goes on to edit the paragraph.
// The last character is the paragraph's mark, which callers leave out by hand.
std::u16string ParText(const TDoc& doc, std::int32_t paragraph) {
  const TParText text = doc.Par(paragraph).GetText();
  return std::u16string(text.View());
}

std::int32_t StoryEndOf(const TDoc& doc, std::int32_t paragraph) {
  return doc.StoryEnd(doc.StoryOfPar(paragraph));
}

std::int32_t StoryStartOf(const TDoc& doc, std::int32_t paragraph) {
  return doc.StoryStart(doc.StoryOfPar(paragraph));
}

// Splits the paragraph at the position with a paragraph break.
void SplitParAt(TDoc& doc, const TDocPos& position) { InsertText(doc, u"\r", position, 0); }

// The entry chosen for item k of n out of `count` defaults: the first for
// the first, the last for the last, otherwise min(k, count - 2).
int DefaultIndex(int k, int n, int count) {
  // The k == 0 test comes before the last-item test, so a single new row takes the first default.
  // With n = 5 and count = 3, k = 0..4 gives 0, 1, 1, 1, 2. With count = 1 a middle item computes
  // -1, which max lifts to 0.
  if (count <= 0) return -1;
  if (k == 0) return 0;
  if (k == n - 1) return count - 1;
  return std::max(0, std::min(k, count - 2));
}

// The default table a new table copies, read once per command.
struct TDefaultTable {
  std::vector<TRowFormat> rows;
  // Indexed by scratch[0] of the cells in `rows`. It stays empty when the caller asks for no cell
  // formats, and DefaultRowFormat then leaves its pointers null.
  std::vector<TDefaultCellFormats> cells;
};

// Row k of n (of `columns` cells): the built-in format with the default
// table's row and cell properties applied; `cellFormats` receives the
// default cell formats chosen for each cell (none when there is no default).
TRowFormat DefaultRowFormat(const TDefaultTable& defaults, int k, int n, std::int32_t columns,
                            std::vector<const TDefaultCellFormats*>* cellFormats) {
  // The cells' right edges come from this built-in format and are not overwritten below, because
  // the default table may have a different number of columns.
  TRowFormat format = NewRowFormat(columns);
  if (cellFormats) cellFormats->assign(static_cast<std::size_t>(columns), nullptr);
  const int d = static_cast<int>(defaults.rows.size());
  if (d == 0) return format;
  // Alignment, left edge and preferred width are taken from the first default row whatever k is,
  // so the rows of a new table agree on them. The properties after these come from the row matched
  // to k.
  const TRowFormat& first = defaults.rows.front();
  format.alignment = first.alignment;
  format.leftEdge = first.leftEdge;
  format.preferredWidth = first.preferredWidth;
  const TRowFormat& model = defaults.rows[static_cast<std::size_t>(DefaultIndex(k, n, d))];
  format.height = model.height;
  format.cannotSplit = model.cannotSplit;
  format.headerRow = model.headerRow;
  format.cellMargins = model.cellMargins;
  for (int j = 0; j < columns; ++j) {
    // Columns are matched by the same rule as rows: four new columns over a model row of three
    // cells take cells 0, 1, 1 and 2. A model row without cells gives -1, and the built-in cell
    // stays.
    const int c = DefaultIndex(j, columns, model.CellCount());
    if (c < 0) continue;
    const TCellFormat& source = model.cells[static_cast<std::size_t>(c)];
    TCellFormat& cell = format.cells[static_cast<std::size_t>(j)];
    cell.margins = source.margins;
    cell.verticalAlignment = source.verticalAlignment;
    cell.borders = source.borders;
    cell.shading = source.shading;
    cell.patternColor = source.patternColor;
    cell.shadingPercentage = source.shadingPercentage;
    // A negative scratch[0] turns into a huge index here, so its sign is tested before the index
    // is used. The pointers stored point into defaults.cells, so `defaults` must outlive them and
    // must not be resized meanwhile.
    const auto index = static_cast<std::size_t>(source.scratch[0]);
    if (cellFormats && source.scratch[0] >= 0 && index < defaults.cells.size()) {
      (*cellFormats)[static_cast<std::size_t>(j)] = &defaults.cells[index];
    }
  }
  return format;
}

// The formats of a new cell's paragraph after the default cell's: its
// character format but for font, size, slot 8 and language, its paragraph
// format but for page break before, style, outline level and list.
void ApplyDefaultCell(const TDefaultCellFormats* cell, TFontFormat& chars, TParFormat& format) {
  if (!cell) return;
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    // These slots keep what the caller took from the text at the insertion point, so a new table
    // follows the surrounding font and language.
    if (slot == kCharFont || slot == 1 || slot == 8 || slot == kCharLanguage) continue;
    if (cell->characters[slot] != kUndefined) chars[slot] = cell->characters[slot];
  }
  for (int attr = 0; attr < kParAttrCount; ++attr) {
    // The table level is skipped as well: CellParFormat has already set it to 1, and a default's
    // value must not take the paragraph out of the table.
    if (attr == kParPageBreakBefore || attr == kParStyle || attr == kParOutlineLevel ||
        attr == kParList || attr == kParListLevel || attr == kParTableLevel)
      continue;
    if (!IsAttrUndefined(cell->paragraph, attr)) CopyAttr(format, attr, cell->paragraph);
  }
}

// The document owns the row through a unique_ptr, so the returned reference survives later growth
// of TableRows. The row belongs to a place in the text only once a row-end mark carrying its Ref()
// is inserted.
TTableRow& NewRow(TDoc& doc, const TRowFormat& format) {
  doc.TableRows.push_back(std::make_unique<TTableRow>());
  TTableRow& row = *doc.TableRows.back();
  row.format = format;
  return row;
}

// Works on its own copy. The paragraph settings that could pull cells together or push them to a
// new page are cleared, and level 1 marks the paragraph as lying in a table.
TParFormat CellParFormat(TParFormat format) {
  SetAttr(format, kParKeepWithNext, 0);
  SetAttr(format, kParKeepTogether, 0);
  SetAttr(format, kParPageBreakBefore, 0);
  SetAttr(format, kParTableLevel, 1);
  return format;
}

// ---- Table to text -----------------------------------------------------------------------

// Every part of the cut selection is a whole row.
bool SelectsWholeRows(TDoc& doc) {
  // Without a selection the answer is false, which ConvertTableToText takes to mean the whole
  // table.
  if (!HasSelection(doc)) return false;
  const TCompoundFragment parts = SplitFragmentByRows(doc, doc.Selection);
  if (IsFragmentEmpty(&parts)) return false;
  for (const TDocRange& part : parts.Ranges()) {
    const std::int32_t first = RowFirstPar(doc, part.start.paragraph);
    const std::int32_t rowEnd = RowLastPar(doc, part.start.paragraph);
    if (part.start.paragraph != first || part.start.offset != 0) return false;
    // rowEnd is the row-end paragraph, so rowEnd - 1 holds the last cell's mark. An end offset of
    // length - 1 is enough: the selection may stop just before that mark.
    if (part.end.paragraph != rowEnd - 1 || part.end.offset < doc.Par(rowEnd - 1).length - 1)
      return false;
  }
  return true;
}

// Converts one row; returns the number of paragraphs it lost.
std::int32_t RowToText(TDoc& doc, std::int32_t first, std::int32_t rowEnd, std::int32_t separator) {
  // The cells are read while the row is still intact, since the steps below remove the marks that
  // delimit them. The paragraph numbers stay usable because the format change and the mark
  // replacements do not change the number of paragraphs.
  const std::vector<TDocRange> cells = RowCells(doc, first, rowEnd);
  TParFormat ordinary = AllUndefinedParFormat();
  SetAttr(ordinary, kParTableLevel, 0);
  const TDocRange row{MakePos(first, 0), MakePos(rowEnd, doc.Par(rowEnd).length)};
  FormatPars(doc, nullptr, &row, ordinary);
  for (const TDocRange& cell : cells) {
    const std::int32_t last = cell.end.paragraph;
    // Only the last paragraph of a cell ends in a cell mark, so it alone needs an ordinary
    // paragraph mark in exchange.
    ExecFastReplaceOperation(doc, last, doc.Par(last).length - 1, kSpecialParMark);
  }
  // Removes the row-end paragraph, mark included, which is the first of the paragraphs counted as
  // lost.
  DeleteRange(doc, nullptr, MakePos(rowEnd, 0), MakePos(rowEnd + 1, 0), kDeleteNoFormatJoin);
  std::int32_t removed = 1;
  if (separator == kSeparatorParagraphs || cells.empty()) return removed;
  const std::u16string text(1, static_cast<char16_t>(separator));
  // Starts at the last cell but one and runs backwards, so each join leaves the paragraph numbers
  // of the cells still to come unchanged. Three cells visit c = 1 and then 0 and lose two
  // paragraphs, three with the row end.
  for (std::size_t c = cells.size() - 1; c-- > 0;) {
    const std::int32_t last = cells[c].end.paragraph;
    const std::int32_t mark = doc.Par(last).length - 1;
    // Deleting the mark joins the cell's last paragraph to the next cell's first one, and the
    // separator goes in where the mark stood. Paragraph breaks inside a cell are kept.
    DeleteRange(doc, nullptr, MakePos(last, mark), MakePos(last + 1, 0), 0);
    InsertText(doc, text, MakePos(last, mark), 0);
    ++removed;
  }
  return removed;
}

// ---- Text to table --------------------------------------------------------------------

// Column and page breaks in a table paragraph become line breaks.
void BreaksToLineBreaks(TDoc& doc, std::int32_t paragraph) {
  // The positions are gathered first and replaced afterwards, so the content is not changed while
  // the walker reads it.
  std::vector<std::int32_t> breaks;
  std::int32_t position = 0;
  TContentWalker walker(doc.Par(paragraph).content);
  for (TStreamItem item; walker.Next(item);) {
    // Items that are not characters take up no offset, so they must not advance `position`.
    if (!item.IsCharacter()) continue;
    if (item.isTag && item.code == kTagSpecialChar &&
        (item.value == kSpecialColumnBreak || item.value == kSpecialPageBreak)) {
      breaks.push_back(position);
    }
    ++position;
  }
  for (std::int32_t at : breaks) ExecFastReplaceOperation(doc, paragraph, at, kSpecialLineBreak);
}

// With a hyphen as separator, typed text may hold any of several look-alikes: the Unicode hyphens
// and dashes, the minus sign and the soft hyphen all divide cells.
bool IsDashLike(char16_t c) {
  return c == u'-' || c == 0x2010 || c == 0x2011 || c == 0x2012 || c == 0x2013 || c == 0x2014 ||
         c == 0x2212 || c == 0x00AD;
}

bool IsSeparatorChar(char16_t c, std::int32_t separator) {
  if (separator == u'-') return IsDashLike(c);
  return c == static_cast<char16_t>(separator);
}

// The offsets of the separators in the paragraph's text (its mark left out).
std::vector<std::int32_t> SeparatorOffsets(const TDoc& doc, std::int32_t paragraph,
                                           std::int32_t separator) {
  const std::u16string text = ParText(doc, paragraph);
  std::vector<std::int32_t> offsets;
  // Written as i + 1 < size so that an empty text does not wrap the unsigned size round. For "a",
  // tab, "b" and the mark, a tab separator gives the one offset 1.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (IsSeparatorChar(text[i], separator)) offsets.push_back(static_cast<std::int32_t>(i));
  }
  return offsets;
}

// The template a converted row copies: the row above or below the text when
// a table touches it.
const TRowFormat* RowTemplate(TDoc& doc, std::int32_t firstPar, std::int32_t lastPar) {
  // The row above wins over the row below. The story bounds are tested first so that a
  // neighbouring paragraph of another story is not taken for an adjoining table.
  if (firstPar > StoryStartOf(doc, firstPar) && InTableRow(doc, firstPar - 1))
    return &RowOf(doc, firstPar - 1).format;
  if (lastPar < StoryEndOf(doc, lastPar) && InTableRow(doc, lastPar + 1))
    return &RowOf(doc, lastPar + 1).format;
  return nullptr;
}

TRowFormat FormatFromTemplate(const TRowFormat& model, std::int32_t columns) {
  TRowFormat format = model;
  // A copied merge flag would make the new row part of a vertical merge it has nothing to do with.
  for (TCellFormat& cell : format.Cells()) cell.mergeStart = cell.merged = 0;
  // When the count already matches, the model's column widths are kept as they are. A model
  // without cells also leaves here, since there is no last cell to repeat below.
  if (format.CellCount() == columns || format.CellCount() == 0) {
    format.cellCount = columns;
    return format;
  }
  const TCellFormat last = format.cells[static_cast<std::size_t>(format.CellCount() - 1)];
  // The model's total width is shared out evenly over the new columns. With a left edge of 0, a
  // width of 9000 and four columns, the right edges become 2250, 4500, 6750 and 9000, so the row
  // still ends where the model does.
  const std::int32_t width = model.RightEnd() - model.leftEdge;
  for (int k = format.CellCount(); k < columns; ++k)
    format.cells[static_cast<std::size_t>(k)] = last;
  format.cellCount = columns;
  for (int k = 0; k < columns; ++k) {
    format.cells[static_cast<std::size_t>(k)].rightEdge =
        format.leftEdge + static_cast<std::int32_t>(MulDiv(width, k + 1, columns));
  }
  return format;
}

// Turns paragraph f and those after it into one row; returns its row-end paragraph.
std::int32_t TextRowAt(TDoc& doc, std::int32_t f, std::int32_t& lastPar, std::int32_t columns,
                       std::int32_t separator, const TRowFormat& format) {
  // lastPar is both input and output: it grows with each paragraph added here, so the caller's
  // loop still stops after the last source paragraph.
  std::int32_t rowLast = f;
  std::int32_t made = 0;
  if (separator == kSeparatorParagraphs) {
    // The final row may run short: with three columns, f = 10 and lastPar = 11, two cells are made
    // from text and the third is added empty further down.
    made = std::min(columns, lastPar - f + 1);
    for (std::int32_t p = f; p < f + made; ++p) {
      ExecFastReplaceOperation(doc, p, doc.Par(p).length - 1,
                               TFastReplaceOperation2::kCellEndValue);
    }
    rowLast = f + made - 1;
  } else {
    // At most columns - 1 separators are used up, and any further ones remain as text in the last
    // cell: "a;b;c;d" in three columns gives "a", "b" and "c;d".
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(columns - 1),
                                             SeparatorOffsets(doc, f, separator).size());
    std::int32_t p = f;
    for (std::size_t k = 0; k < count; ++k) {
      // The offsets are looked up anew because p is now the remainder left by the previous split.
      // One is sure to be found, as count does not exceed the separators present at the start and
      // each pass uses one.
      const std::int32_t at = SeparatorOffsets(doc, p, separator).front();
      // The order matters: with the separator gone, the split puts a paragraph mark at the same
      // offset, and that mark is then turned into the cell end.
      DeleteRange(doc, nullptr, MakePos(p, at), MakePos(p, at + 1), kDeleteWithinParagraph);
      SplitParAt(doc, MakePos(p, at));
      ExecFastReplaceOperation(doc, p, at, TFastReplaceOperation2::kCellEndValue);
      ++p;
      ++lastPar;
    }
    // Extra tabs at the start of the last cell are dropped, so "a", two tabs and "b" in two
    // columns give "a" and "b". The scan stops before the paragraph mark.
    if (separator == kSeparatorTab) {
      const std::u16string text = ParText(doc, p);
      std::int32_t tabs = 0;
      while (tabs + 1 < static_cast<std::int32_t>(text.size()) && text[tabs] == u'\t') ++tabs;
      if (tabs > 0)
        DeleteRange(doc, nullptr, MakePos(p, 0), MakePos(p, tabs), kDeleteWithinParagraph);
    }
    ExecFastReplaceOperation(doc, p, doc.Par(p).length - 1, TFastReplaceOperation2::kCellEndValue);
    made = static_cast<std::int32_t>(count) + 1;
    rowLast = p;
  }

  // Cells added to fill up the row take their character and paragraph format from the last cell
  // made from text.
  const TFontFormat chars = CharFormatAtParOffset(doc, rowLast, doc.Par(rowLast).length - 1);
  const TParFormat lastFormat = CellParFormat(doc.Par(rowLast).format);
  TTableRow& row = NewRow(doc, format);
  TInsDelContent content;
  for (std::int32_t c = made; c < columns; ++c) {
    AddMarkPar(content, chars, lastFormat, kTagCellEnd, 0);
  }
  AddMarkPar(content, DefaultCharFormat(), TableParFormat(), kTagRowEnd, row.Ref());
  // The content goes in at the start of the following paragraph, so one must exist even at the end
  // of a story. ConvertTextToTable splits the last paragraph beforehand for this reason.
  InsertContent(doc, std::move(content), MakePos(rowLast + 1, 0), 0);
  // With four columns, two cells made and rowLast = 11, paragraphs 12 and 13 are the empty cells
  // and 14 is the row end, so lastPar grows by 3.
  const std::int32_t rowEnd = rowLast + (columns - made) + 1;
  lastPar += rowEnd - rowLast;

  TParFormat change = AllUndefinedParFormat();
  SetAttr(change, kParTableLevel, 1);
  SetAttr(change, kParKeepWithNext, 0);
  SetAttr(change, kParKeepTogether, 0);
  SetAttr(change, kParPageBreakBefore, 0);
  // The range stops at the last cell, because the row-end paragraph was inserted with its own
  // table format.
  const TDocRange cells{MakePos(f, 0), MakePos(rowEnd - 1, doc.Par(rowEnd - 1).length)};
  FormatPars(doc, nullptr, &cells, change);
  return rowEnd;
}

// ---- Sorting -------------------------------------------------------------------------------

enum class TKeyKind { kDate, kNumber, kText };

// What the sort needs of one row, read before any row moves. Entry k of both arrays belongs to the
// k-th sort key.
struct TSortRow {
  TTableRow* row = nullptr;
  std::array<std::u16string, 3> texts;
  // Filled only for keys whose whole column parsed as dates or numbers; for text keys it stays 0
  // and CompareKeys reads the text instead.
  std::array<double, 3> values{};
};

// Counts no-break and zero-width spaces too, so ParseSortNumber drops digit grouping done with
// such spaces along with ordinary blanks.
bool IsWhiteSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == 0x0A || c == 0x0D || c == 0x0B || c == 0x0C ||
         c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

void EraseAll(std::u16string& text, std::u16string_view what) {
  // An empty pattern is found at any position and erases nothing, so without this test the loop
  // would not end.
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at)) {
    text.erase(at, what.size());
  }
}

// Strips plain spaces only; tabs and no-break spaces at the ends are kept.
std::u16string Trimmed(std::u16string_view text) {
  std::size_t from = 0;
  std::size_t to = text.size();
  while (from < to && text[from] == u' ') ++from;
  while (to > from && text[to - 1] == u' ') --to;
  return std::u16string(text.substr(from, to - from));
}

// The key text of a row: its cell's paragraphs, one space between them.
std::u16string CellKeyText(TDoc& doc, std::int32_t first, std::int32_t rowEnd, int column) {
  const std::vector<TDocRange> cells = RowCells(doc, first, rowEnd);
  // Columns count from 1. A row too short for the key yields an empty text, which parses neither
  // as a date nor as a number, so one such row makes the whole key sort as text.
  if (column < 1 || column > static_cast<int>(cells.size())) return {};
  const TDocRange& cell = cells[static_cast<std::size_t>(column - 1)];
  std::u16string text;
  for (std::int32_t p = cell.start.paragraph; p <= cell.end.paragraph; ++p) {
    std::u16string part = ParText(doc, p);
    // Drops the paragraph or cell mark. A cell with the paragraphs "Oak" and "Street" therefore
    // gives the key "Oak Street".
    if (!part.empty()) part.pop_back();
    if (p > cell.start.paragraph) text += u' ';
    text += part;
  }
  return Trimmed(text);
}

// Counts days from 1 January 1970. Years are taken to begin in March, so a leap day falls at the
// end of its year. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
// 146097 + 135080 - 719468 is 0.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool ValidDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes kDays. The leap rule below accepts 29 February
  // 2000 and refuses it for 1900.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Empty parts are kept, so "1//2" split at "/" gives three parts and ParseSortDate can match parts
// to picture fields by position. An empty separator returns the text whole, as searching for it
// would not advance.
std::vector<std::u16string> SplitAt(std::u16string_view text, std::u16string_view separator) {
  std::vector<std::u16string> parts;
  if (separator.empty()) {
    parts.emplace_back(text);
    return parts;
  }
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(separator, from);
    parts.emplace_back(text.substr(from, at == std::u16string_view::npos ? text.npos : at - from));
    if (at == std::u16string_view::npos) return parts;
    from = at + separator.size();
  }
}

bool ParseInteger(std::u16string_view text, int& value) {
  // Six digits cannot overflow an int. Signs and blanks are refused, and `value` may hold a
  // partial number after a failure.
  if (text.empty() || text.size() > 6) return false;
  value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  return true;
}

int CompareKeys(TKeyKind kind, const TSortRow& a, const TSortRow& b, std::size_t key,
                bool ignoreCase) {
  if (kind != TKeyKind::kText) {
    const double x = a.values[key];
    const double y = b.values[key];
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // Text is collated by the user's default locale, whereas dates and numbers were read with the
  // language found in the first sorted row.
  return platform::CompareCollated(platform::UserDefaultLocale(), a.texts[key], b.texts[key],
                                   ignoreCase);
}

}  // namespace

// ---- Settings ------------------------------------------------------------------------------

TTableCommandSettings& TableCommandSettings() { return EditingSession().tableSettings; }

// ---- Inserting a table -------------------------------------------------------------------

void InsertTable(TDoc& document, std::int32_t columns, std::int32_t rows, std::uint8_t flag,
                 const std::vector<TRowFormat>* formats) {
  TDoc& doc = document;
  if (!TableSizeFits(columns, rows)) return RefuseTooManyColumns();
  TDocPos point = doc.Caret;
  if (HasSelection(doc)) {
    // With a selection the table goes behind it and the selected text stays. An end at the
    // paragraph mark moves on to the next paragraph, or stays before the mark when the story has
    // no further paragraph.
    point = doc.Selection.LastRange().end;
    if (point.offset >= doc.Par(point.paragraph).length - 1) {
      point = point.paragraph < StoryEndOf(doc, point.paragraph)
                  ? MakePos(point.paragraph + 1, 0)
                  : MakePos(point.paragraph, doc.Par(point.paragraph).length - 1);
    }
  }
  // Tables are not nested: a point inside a table leaves the document unchanged.
  if (IsTablePar(doc, point.paragraph)) return;
  // With flag 0, a table directly above forces a split even at offset 0. The empty paragraph this
  // leaves keeps the two tables apart.
  const bool belowTable = flag == 0 && point.paragraph > StoryStartOf(doc, point.paragraph) &&
                          IsTablePar(doc, point.paragraph - 1);
  if (point.offset != 0 || belowTable) {
    SplitParAt(doc, point);
    point = MakePos(point.paragraph + 1, 0);
  }

  const TFontFormat chars = CharFormatAt(doc, point);
  const TParFormat parFormat = CellParFormat(doc.Par(point.paragraph).format);
  // Declared outside the row loop because cellFormats holds pointers into its cells. It stays
  // empty when the caller passes formats, so rows beyond the end of that list get the built-in
  // format.
  TDefaultTable defaults;
  if (!formats) defaults.rows = LoadDefaultTableFormat(&defaults.cells);

  TInsDelContent content;
  for (int k = 0; k < rows; ++k) {
    std::vector<const TDefaultCellFormats*> cellFormats;
    TRowFormat format = formats && k < static_cast<int>(formats->size())
                            ? (*formats)[static_cast<std::size_t>(k)]
                            : DefaultRowFormat(defaults, k, rows, columns, &cellFormats);
    // Forces the count to match the cell marks written below, even if a passed format has another
    // number of cells.
    format.cellCount = columns;
    TTableRow& row = NewRow(doc, format);
    for (int j = 0; j < columns; ++j) {
      TFontFormat cellChars = chars;
      TParFormat cellFormat = parFormat;
      // cellFormats is empty for a row whose format the caller supplied; its cells then keep the
      // formats found at the insertion point.
      if (static_cast<std::size_t>(j) < cellFormats.size()) {
        ApplyDefaultCell(cellFormats[static_cast<std::size_t>(j)], cellChars, cellFormat);
      }
      AddMarkPar(content, cellChars, cellFormat, kTagCellEnd, 0);
    }
    AddMarkPar(content, chars, TableParFormat(), kTagRowEnd, row.Ref());
  }
  // The rows go in as one piece at `point`, which then denotes the start of the first cell, where
  // the caret is put.
  InsertContent(doc, std::move(content), point, 0);
  // The writers and the view look for tables only in documents said to hold some.
  doc.SetFlag(kFlagHoldsTables, true);
  MoveCaretTo(doc, point);
}

// ---- Table to text ---------------------------------------------------------------------------

void ConvertTableToText(TDoc& document) {
  TDoc& doc = document;
  const std::int32_t at =
      HasSelection(doc) ? doc.Selection.Range(0).start.paragraph : doc.Caret.paragraph;
  if (!InTableRow(doc, at)) return;
  const TTableWalk table = TTableWalk::Of(doc, at);
  std::vector<std::int32_t> rows;
  if (SelectsWholeRows(doc)) {
    for (const TTableRow* row : RowsOfSelection(doc)) {
      // The selection may reach into other tables; their rows give a negative index and are left
      // out.
      if (const std::int32_t r = table.IndexOf(row); r >= 0) rows.push_back(r);
    }
    // Sorting makes front() and back() the bounds of the converted text and lets the loop below
    // run from the bottom up.
    std::sort(rows.begin(), rows.end());
  } else {
    for (std::int32_t r = 0; r < table.Rows(); ++r) rows.push_back(r);
  }
  if (rows.empty()) return;
  std::int32_t separator = TableCommandSettings().conversionSeparator;
  // Codes up to 31 other than the tab are not inserted as separators; the tab takes their place.
  // kSeparatorParagraphs is let through because RowToText treats it as a mode, not as a character.
  if (separator != kSeparatorParagraphs && separator <= 31 && separator != kSeparatorTab) {
    separator = kSeparatorTab;
  }
  const std::int32_t start = table.First(rows.front());
  std::int32_t end = table.End(rows.back());
  {
    const TFlagScope noRepair(doc, kFlagTablesNotTidied);
    const TFlagScope marksDeletable(doc, kFlagCellMarksDeletable);
    // `table` was read before any change, so its paragraph numbers hold only for rows above the
    // ones already converted. Going from the last row to the first keeps them valid.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
      // Keeps `end` on the last converted paragraph. A single row of three one-paragraph cells in
      // paragraphs 5 to 8 loses three with a tab separator, which leaves end = 5.
      end -= RowToText(doc, table.First(*r), table.End(*r), separator);
    }
  }
  // Rows left above or below the converted text now stand as tables of their own. Both calls come
  // after the flag scopes have closed, and the lower table goes first so that its changes cannot
  // shift start - 1.
  if (end + 1 < doc.ParCount() && InTableRow(doc, end + 1)) NormalizeTable(doc, end + 1);
  if (start > 0 && InTableRow(doc, start - 1)) NormalizeTable(doc, start - 1);
  TPostActions& post = doc.PostActions();
  post.Selection.SetRange(start, 0, end, doc.Par(end).length);
  post.Caret = MakePos(start, 0);
}

// ---- Text to table ---------------------------------------------------------------------------

void ConvertTextToTable(TDoc& document, std::int32_t columns, std::int32_t rows,
                        std::int32_t separator) {
  TDoc& doc = document;
  if (!TableSizeFits(columns, rows)) return RefuseTooManyColumns();
  // Without a selection the range is empty and the caret's paragraph alone is converted.
  TDocRange range{doc.Caret, doc.Caret};
  if (HasSelection(doc)) range = {doc.Selection.Range(0).start, doc.Selection.LastRange().end};
  // Text around a table does not convert: its cells and row ends would turn
  // into cells of the new table.
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    if (IsTablePar(doc, p)) return;
  }
  std::int32_t firstPar = range.start.paragraph;
  std::int32_t lastPar = range.end.paragraph;
  const std::int32_t endLength = doc.Par(lastPar).length;
  const TFlagScope keepLanguage(doc, kFlagKeepCallerLanguage);
  // A selection that ends at the very start of a paragraph does not include that paragraph. An end
  // in mid-paragraph is split off so that the rest stays outside the table.
  if (lastPar > firstPar && range.end.offset == 0) {
    --lastPar;
  } else if (range.end.offset > 0 && range.end.offset < endLength - 1) {
    SplitParAt(doc, range.end);
  } else if (lastPar == StoryEndOf(doc, lastPar)) {
    // The text reaches the end of the story, so a paragraph is added to stand behind the table;
    // TextRowAt inserts its row end in front of that paragraph.
    SplitParAt(doc, MakePos(lastPar, endLength - 1));
  }
  // The text before the selection stays an ordinary paragraph, and both bounds move down by one.
  // The end was split first because splitting here would have made range.end stale.
  if (range.start.offset > 0 && range.start.offset < doc.Par(firstPar).length - 1) {
    SplitParAt(doc, range.start);
    ++firstPar;
    ++lastPar;
  }
  for (std::int32_t p = firstPar; p <= lastPar; ++p) BreaksToLineBreaks(doc, p);

  doc.SetFlag(kFlagHoldsTables, true);
  const TRowFormat* model = RowTemplate(doc, firstPar, lastPar);
  // Copied because the pointer leads into a row the document owns, while the loop below edits the
  // document and needs the same model for each row.
  const std::optional<TRowFormat> modelCopy =
      model ? std::optional<TRowFormat>(*model) : std::nullopt;
  TDefaultTable defaults;
  // Cell formats are not asked for: converted text keeps its own character and paragraph formats,
  // and only row and cell properties come from the default table.
  if (!modelCopy) defaults.rows = LoadDefaultTableFormat(nullptr);
  std::int32_t f = firstPar;
  // `rows` is only an upper limit. Three tab-separated paragraphs with rows = 5 give three rows,
  // and paragraphs left over once the limit is reached remain text. TextRowAt moves lastPar as it
  // adds paragraphs.
  for (std::int32_t r = 0; r < rows && f <= lastPar; ++r) {
    const TRowFormat format = modelCopy ? FormatFromTemplate(*modelCopy, columns)
                                        : DefaultRowFormat(defaults, r, rows, columns, nullptr);
    f = TextRowAt(doc, f, lastPar, columns, separator, format) + 1;
  }
  for (std::int32_t p = firstPar; p < f; ++p)
    InsertDeleteServices().removeInvalidDropCaps.Call(doc, p);
  TPostActions& post = doc.PostActions();
  post.Selection.SetRange(firstPar, 0, f - 1, doc.Par(f - 1).length);
  post.Caret = MakePos(firstPar, 0);
}

// ---- Sorting -----------------------------------------------------------------------------------

namespace {

// Whether the part runs from the start of a cell to the end of a cell.
bool OnCellBounds(TDoc& doc, const TDocRange& part) {
  if (part.start.offset != 0 || CellFirstPar(doc, part.start.paragraph) != part.start.paragraph)
    return false;
  const std::int32_t last = part.end.paragraph;
  // The cell's own mark may be left out of the selection, hence length - 1.
  return CellLastPar(doc, last) == last && part.end.offset >= doc.Par(last).length - 1;
}

// The selected parts are exactly the cells of every row that meet the x
// band of the cells selected in the first row.
bool SelectsWholeColumns(TDoc& doc, const std::vector<TDocRange>& parts) {
  // `parts` must not be empty. The caller also takes out row-end parts first, as these are not
  // cells.
  const TTableWalk table = TTableWalk::Of(doc, parts.front().start.paragraph);
  std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> selected;  // row -> cells
  for (const TDocRange& part : parts) {
    if (!OnCellBounds(doc, part) || !InSameTable(doc, table.First(0), part.start.paragraph))
      return false;
    const std::int32_t r = table.RowOfPar(part.start.paragraph);
    const std::int32_t from = CellIndex(doc, part.start.paragraph);
    const std::int32_t to = CellIndex(doc, part.end.paragraph);
    auto [at, added] = selected.try_emplace(r, from, to);
    if (!added) {
      // Several parts in one row must follow on from each other without a gap: after cells 0 to 1
      // the next part has to begin at cell 2.
      if (from != at->second.second + 1) return false;
      at->second.second = to;
    }
  }
  const auto& [firstRow, firstCells] = *selected.begin();
  // Columns are compared by position, not by index, because rows may have different numbers of
  // cells. The topmost selected row sets the band.
  const TRowFormat& top = table.Row(firstRow).format;
  const std::int32_t left = top.CellLeft(firstCells.first);
  const std::int32_t right = top.cells[static_cast<std::size_t>(firstCells.second)].rightEdge;
  for (std::int32_t r = 0; r < table.Rows(); ++r) {
    const TRowFormat& format = table.Row(r).format;
    std::int32_t first = -1;
    std::int32_t last = -1;
    for (int c = 0; c < format.CellCount(); ++c) {
      // Cells that merely touch the band are outside it. For a band from 2000 to 4000, a cell from
      // 0 to 2000 is skipped, while one from 1500 to 2500 counts.
      if (format.CellLeft(c) >= right ||
          format.cells[static_cast<std::size_t>(c)].rightEdge <= left)
        continue;
      if (first < 0) first = c;
      last = c;
    }
    const auto at = selected.find(r);
    // A row with no cell in the band must have nothing selected; any other row must have exactly
    // the cells from first to last selected.
    if (first < 0 ? at != selected.end()
                  : at == selected.end() || at->second != std::pair{first, last}) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Returns 3 for the whole table, 2 for whole rows, 1 for whole columns and 0 for anything else,
// including a place outside a table.
std::uint8_t TableSelectionKind(TDoc& document) {
  TDoc& doc = document;
  const std::int32_t at =
      HasSelection(doc) ? doc.Selection.Range(0).start.paragraph : doc.Caret.paragraph;
  if (!InTableRow(doc, at)) return 0;
  const TTableWalk table = TTableWalk::Of(doc, at);
  if (!HasSelection(doc)) {
    // A caret has no extent, but in a row of one cell it counts as selecting that row, and as the
    // whole table if that is the only row.
    if (RowOf(doc, at).format.CellCount() != 1) return 0;
    return table.Rows() == 1 ? 3 : 2;
  }
  const TCompoundFragment cut = SplitFragmentByRows(doc, doc.Selection);
  std::vector<TDocRange> parts;
  bool onlyRowEnds = true;
  for (const TDocRange& part : cut.Ranges()) {
    if (!IsRowEnd(doc, part.start.paragraph)) onlyRowEnds = false;
    parts.push_back(part);
  }
  if (parts.empty()) return 0;
  const auto whole = [&](std::size_t rows) -> std::uint8_t {
    return static_cast<std::int32_t>(rows) == table.Rows() ? 3 : 2;
  };
  // When nothing but row-end marks is selected, each part stands for one row.
  if (onlyRowEnds) return whole(parts.size());
  if (SelectsWholeRows(doc)) {
    std::vector<const TTableRow*> rows;
    for (const TDocRange& part : parts) {
      const TTableRow* row = &RowOf(doc, part.start.paragraph);
      // Rows are counted once even if several parts fall into the same row; otherwise the
      // comparison with table.Rows() would go wrong.
      if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
    }
    return whole(rows.size());
  }
  // Row ends lie outside the cells, so they would fail the cell-bounds test of
  // SelectsWholeColumns.
  std::erase_if(parts, [&](const TDocRange& part) { return IsRowEnd(doc, part.start.paragraph); });
  if (!parts.empty() && SelectsWholeColumns(doc, parts)) return 1;
  if (parts.size() == 1 && OnCellBounds(doc, parts.front()) &&
      RowOf(doc, parts.front().start.paragraph).format.CellCount() == 1) {
    return 2;
  }
  return 0;
}

std::vector<TTableRow*> SelectedTableRows(TDoc& document) {
  TDoc& doc = document;
  std::vector<TTableRow*> rows;
  if (HasSelection(doc)) {
    rows = RowsOfSelection(doc);
  } else if (InTableRow(doc, doc.Caret.paragraph)) {
    rows = TableOfPar(doc, doc.Caret.paragraph).rows;
  }
  // Header rows are kept out, so sorting leaves them in place. The result is empty when the caret
  // is outside a table or only header rows are selected.
  std::erase_if(rows, [](const TTableRow* row) { return row->format.headerRow != 0; });
  return rows;
}

bool ParseSortNumber(std::uint32_t locale, std::u16string_view text, double& value) {
  std::u16string rest(text);
  EraseAll(rest, platform::CurrencySymbol(locale));
  // Longer words come first: removing "dollar" before "dollars" would leave a stray "s" that makes
  // the number unreadable.
  for (std::u16string_view word : {u"dollars", u"dollar", u"euros", u"euro", u"usd", u"eur", u"$",
                                   u"\u20AC", u"\u00A3", u"\u00A5"}) {
    EraseAll(rest, word);
  }
  std::erase_if(rest, IsWhiteSpace);
  const std::u16string thousands = platform::ThousandsSeparator(locale);
  // A separator made of white space has already gone with the erase above.
  if (!thousands.empty() && !std::all_of(thousands.begin(), thousands.end(), IsWhiteSpace)) {
    EraseAll(rest, thousands);
  }
  EraseAll(rest, u"%");
  if (rest.empty()) return false;
  const std::string decimal = platform::DecimalSeparator(locale);
  std::string ascii;
  for (char16_t c : rest) {
    if (c >= 0x80) return false;
    ascii += static_cast<char>(c);
  }
  // A point left over here is neither grouping nor decimal in this locale, so the text is refused.
  // Where "." groups and "," is the decimal sign, "1.234,50" becomes "1234,50" and then "1234.50",
  // which reads as 1234.5.
  if (decimal != ".") {
    if (ascii.find('.') != std::string::npos) return false;
    if (const std::size_t at = ascii.find(decimal); at != std::string::npos) {
      ascii = ascii.substr(0, at) + '.' + ascii.substr(at + decimal.size());
    }
  }
  // strtod would also accept words such as "inf" and "nan" and hexadecimal numbers; this test
  // keeps them out.
  if (ascii.find_first_not_of("0123456789.+-eE") != std::string::npos) return false;
  char* end = nullptr;
  value = std::strtod(ascii.c_str(), &end);
  // The whole text must be used up, so "1-2" fails, and an overflow to infinity is refused.
  // `value` may have been written even when the answer is false.
  return end && *end == '\0' && std::isfinite(value);
}

bool ParseSortDate(std::uint32_t locale, std::u16string_view text, double& value) {
  if (text.empty()) return false;
  const std::optional<platform::DateTimeSettings> settings =
      platform::LocaleDateTimeSettings(locale);
  if (!settings || settings->dateSeparator.empty()) return false;
  // The text is read against the locale's short date picture, field by field, and must have the
  // same number of fields.
  const std::vector<std::u16string> picture = SplitAt(settings->shortDate, settings->dateSeparator);
  const std::vector<std::u16string> parts = SplitAt(text, settings->dateSeparator);
  if (parts.size() != picture.size()) return false;
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  // Today's date supplies whatever field the picture does not contain.
  int day = today.tm_mday;
  int month = today.tm_mon + 1;
  int year = today.tm_year + 1900;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::u16string field = Trimmed(picture[k]);
    const std::u16string part = Trimmed(parts[k]);
    if (field.empty()) return false;
    if (field[0] == u'd' || field[0] == u'y') {
      int number = 0;
      if (!ParseInteger(part, number)) return false;
      if (field[0] == u'd') {
        day = number;
      } else {
        // Years 1 to 99 are placed in 2000 to 2099, so "97" means 2097.
        year = number >= 1 && number <= 99 ? 2000 + number : number;
      }
    } else if (field[0] == u'M') {
      int found = 0;
      // The month is found by formatting the first day of each month with the picture's own field
      // and comparing the results. Month names and numbers therefore go through the same path,
      // without regard to case.
      for (int m = 1; m <= 12 && found == 0; ++m) {
        platform::SystemTime first;
        first.year = 2000;
        first.month = m;
        first.day = 1;
        const auto name = platform::FormatDatePicture(locale, first, field);
        if (name && platform::CompareCollated(locale, *name, part, true) == 0) found = m;
      }
      if (found == 0) return false;
      month = found;
    } else {
      return false;
    }
  }
  if (!ValidDate(year, month, day)) return false;
  // A day count lets CompareKeys order dates as plain numbers.
  value = static_cast<double>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
  return true;
}

void SortTableRows(TDoc& document) {
  TDoc& doc = document;
  const std::vector<TTableRow*> selected = SelectedTableRows(doc);
  if (selected.empty()) return;
  const std::int32_t at =
      HasSelection(doc) ? doc.Selection.Range(0).start.paragraph : doc.Caret.paragraph;
  if (!InTableRow(doc, at)) return;
  const std::int32_t tableFirst = TableFirstPar(doc, at);
  const TTableWalk table = TTableWalk::Of(doc, tableFirst);
  const auto span = [&](const TTableRow* row) {
    const std::int32_t r = table.IndexOf(row);
    return std::pair{table.First(r), table.End(r)};
  };
  std::vector<TTableRow*> rows;
  for (TTableRow* row : selected) {
    // Drops selected rows of other tables, for which `span` would be called with a negative index.
    if (table.IndexOf(row) >= 0) rows.push_back(row);
  }
  // Document order matters twice: the first row's start is where the sorted rows go, and the
  // stable sort keeps this order among equal rows.
  std::sort(rows.begin(), rows.end(),
            [&](const TTableRow* a, const TTableRow* b) { return span(a).first < span(b).first; });
  // Moving a row out of a vertical merge would tear the merge apart.
  const bool merged = std::any_of(rows.begin(), rows.end(), [](const TTableRow* row) {
    const auto cells = row->format.Cells();
    return std::any_of(cells.begin(), cells.end(), [](const TCellFormat& c) { return c.merged; });
  });
  // Header rows are already gone, so a table of one header and one data row also counts as a
  // single row. The merge message takes precedence when both reasons apply.
  if (rows.size() < 2 || merged) {
    UserInterface().MessageBox(UiText(merged ? kTxtReasonTableContainsVerticallyMergedCells
                                             : kTxtReasonTableContainsSingleRow),
                               TMsgKind::kInformation, kBtnOK);
    return;
  }

  const TTableCommandSettings& settings = TableCommandSettings();
  std::vector<int> keys;
  // The first zero ends the list of keys. The absolute value is the column counted from 1, and a
  // negative sign means descending order.
  for (std::int8_t key : settings.sortKeys) {
    if (key == 0) break;
    keys.push_back(key);
  }
  if (keys.empty()) return;
  // The language at the start of the first sorted row decides how dates and numbers are read in
  // every row.
  const auto locale = static_cast<std::uint32_t>(
      CharFormatAtParOffset(doc, span(rows.front()).first, 0)[kCharLanguage]);
  std::vector<TSortRow> entries;
  for (TTableRow* row : rows) {
    TSortRow entry;
    entry.row = row;
    const auto [first, rowEnd] = span(row);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      entry.texts[k] = CellKeyText(doc, first, rowEnd, std::abs(keys[k]));
    }
    entries.push_back(std::move(entry));
  }
  std::vector<TKeyKind> kinds;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    // Values are parsed into a scratch list and copied to the entries only if the whole column
    // parses, so a failed attempt leaves nothing behind.
    std::vector<double> values(entries.size());
    const auto all = [&](auto parse) {
      for (std::size_t e = 0; e < entries.size(); ++e) {
        if (!parse(locale, entries[e].texts[k], values[e])) return false;
      }
      for (std::size_t e = 0; e < entries.size(); ++e) entries[e].values[k] = values[e];
      return true;
    };
    // Tries dates, then numbers, then falls back to text for the whole key. "3" and "10" sort as 3
    // before 10, but one "n/a" among them turns the column to text.
    kinds.push_back(all(ParseSortDate)     ? TKeyKind::kDate
                    : all(ParseSortNumber) ? TKeyKind::kNumber
                                           : TKeyKind::kText);
  }
  const bool ignoreCase = !settings.sortCaseSensitive;
  // Later keys are consulted only on a tie. Rows equal in every key must answer false, both
  // because the sort needs a strict order and so that they keep their old sequence.
  std::stable_sort(entries.begin(), entries.end(), [&](const TSortRow& a, const TSortRow& b) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      int result = CompareKeys(kinds[k], a, b, k, ignoreCase);
      if (keys[k] < 0) result = -result;
      if (result != 0) return result < 0;
    }
    return false;
  });

  std::int32_t position = span(rows.front()).first;
  const std::int32_t sortedFirst = position;
  bool moved = false;
  for (const TSortRow& entry : entries) {
    // Read anew for each entry, since every move shifts the paragraph numbers of other rows. The
    // row object itself identifies the row across moves.
    const TTableWalk now = TTableWalk::Of(doc, tableFirst);
    const std::int32_t r = now.IndexOf(entry.row);
    const std::int32_t first = now.First(r);
    const std::int32_t rowEnd = now.End(r);
    if (first != position) {
      MovePars(doc, first, rowEnd, position);
      moved = true;
    }
    // Advances by the row's paragraph count, row end included: a row in paragraphs 20 to 23 moves
    // the target on by 4.
    position += rowEnd - first + 1;
  }
  // If the rows were already in order, caret and selection are left alone.
  if (!moved) return;
  TPostActions& post = doc.PostActions();
  const bool withSelection = HasSelection(doc);
  post.Caret = MakePos(sortedFirst, 0);
  ClearFragment(post.Selection);
  if (withSelection)
    post.Selection.SetRange(sortedFirst, 0, position - 1, doc.Par(position - 1).length);
}

// ---- Command workers ---------------------------------------------------------------------------

namespace {

// 61: data = the row formats (const std::vector<TRowFormat>*) or none,
// A columns, B rows, C flag.
std::uint32_t InsertTableWorker(TDoc& document, const TCommandArgs& args) {
  // args.data is cast without a check, so whoever issues the command must pass a vector of
  // TRowFormat or null; null selects the default table's formats.
  InsertTable(document, static_cast<std::int32_t>(args.a), static_cast<std::int32_t>(args.b),
              LowByte(args.c), static_cast<const std::vector<TRowFormat>*>(args.data));
  return 0;
}

// Takes nothing from the arguments: the rows come from the selection or caret and the separator
// from the table command settings.
std::uint32_t TableToTextWorker(TDoc& document, const TCommandArgs&) {
  ConvertTableToText(document);
  return 0;
}

// 78: A columns, B rows, C separator.
std::uint32_t TextToTableWorker(TDoc& document, const TCommandArgs& args) {
  ConvertTextToTable(document, static_cast<std::int32_t>(args.a), static_cast<std::int32_t>(args.b),
                     static_cast<std::int32_t>(args.c));
  return 0;
}

// Sort keys and case sensitivity likewise come from TableCommandSettings(), so they must be set
// before the command is issued.
std::uint32_t SortRowsWorker(TDoc& document, const TCommandArgs&) {
  SortTableRows(document);
  return 0;
}

}  // namespace

// Ties the four commands to their workers. The workers return 0 in every case, so a refused edit
// cannot be told from a completed one by the result.
void InstallTableCommandWorkers() {
  SetCommandWorker(dcInsertTable, InsertTableWorker);
  SetCommandWorker(dcTableToText, TableToTextWorker);
  SetCommandWorker(dcTextToTable, TextToTableWorker);
  SetCommandWorker(dcSortTableRows, SortRowsWorker);
}

}  // namespace qm
