// The workers that make tables and take them apart as a whole: inserting a
// table, converting text to a table and back, and sorting rows by up to
// three keys; with the settings their dialogs keep while the program runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/Positions.h"
#include "document/TableRows.h"

namespace qm {

class TDoc;

// Separator codes of the two conversions: 2 paragraph ends, 9 tabs, 44
// commas, any other code above 31 that character.
inline constexpr std::int32_t kSeparatorParagraphs = 2;
inline constexpr std::int32_t kSeparatorTab = 9;
inline constexpr std::int32_t kSeparatorComma = 44;

// What the table dialogs remember for the rest of the run.
struct TTableCommandSettings {
  // The separator the conversion of a table to text uses.
  std::int32_t conversionSeparator = kSeparatorTab;
  // Sort keys in priority order: the 1-based column, negative sorts that key
  // descending, 0 ends the keys.
  std::array<std::int8_t, 3> sortKeys{1, 0, 0};
  bool sortCaseSensitive = false;
  // Split Cells: columns and rows each selected cell is split into.
  std::int32_t splitColumns = 2;
  std::int32_t splitRows = 1;
  // Delete Cells: plain cells shift left rather than up.
  bool deleteShiftsLeft = false;
  // Insert Cells: the cells shift down rather than right.
  bool insertShiftsDown = false;
};
TTableCommandSettings& TableCommandSettings();

// Command 61: a table of `columns` × `rows` empty cells at the caret (or
// after the selection), each row a copy of the matching entry of `formats`
// when given. Refused with the column-limit message outside 1..63 columns
// or with fewer than one row.
void InsertTable(TDoc& document, std::int32_t columns, std::int32_t rows, std::uint8_t flag,
                 const std::vector<TRowFormat>* formats);
// Command 77: the selected rows (whole rows selected) or the whole table
// become text, cells joined by the conversion separator.
void ConvertTableToText(TDoc& document);
// Command 78: the selected paragraphs become `rows` rows of `columns` cells,
// cut at the separator. Refused like InsertTable.
void ConvertTextToTable(TDoc& document, std::int32_t columns, std::int32_t rows,
                        std::int32_t separator);
// Command 87: the selected rows (all rows of the caret's table without a
// selection; header rows never move) sorted by the sort keys.
void SortTableRows(TDoc& document);

// The rows to act on: those the selection touches, or all rows of the
// caret's table; header rows left out.
std::vector<TTableRow*> SelectedTableRows(TDoc& document);

// What the selection holds of its table: 0 not in a table or plain cells,
// 1 whole columns, 2 whole rows, 3 the whole table. A caret counts as its
// row when the row has a single cell.
std::uint8_t TableSelectionKind(TDoc& document);

// How a key text reads as a number or a date in the locale; empty texts
// read as neither.
bool ParseSortNumber(std::uint32_t locale, std::u16string_view text, double& value);
bool ParseSortDate(std::uint32_t locale, std::u16string_view text, double& value);

void InstallTableCommandWorkers();

}  // namespace qm
