// The workers that change a table's cell structure: merging a rectangle of
// cells, splitting cells into columns and rows, splitting a table in two,
// deleting cells, rows or the table, and inserting empty cells.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qm {

class TDoc;

// Disabled-reason codes of the Merge Cells command.
inline constexpr std::uint16_t kReasonNotMultipleCells = 45;
inline constexpr std::uint16_t kReasonOnlyRowEnds = 8;
inline constexpr std::uint16_t kReasonCannotMerge = 46;

// Whether the selected cells form a rectangle that merges into one cell,
// and that rectangle: its left and right x and its first and last row.
struct TMergeVerdict {
  bool canMerge = false;
  std::uint16_t reason = kReasonNotMultipleCells;
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t firstRow = 0;
  std::int32_t lastRow = 0;
};
TMergeVerdict CanMergeCells(TDoc& document);

// Command 64: the selected rectangle becomes one cell holding the texts of
// all its cells; nothing when CanMergeCells refuses.
void MergeTableCells(TDoc& document);
// Command 65: each selected cell becomes `columns` × `rows` cells. Refused
// with the column-limit message when a row would pass the most cells a row
// holds.
void SplitTableCells(TDoc& document, std::int32_t columns, std::int32_t rows);
// Command 66: the caret's row starts a new table below an empty paragraph.
void SplitTable(TDoc& document);

// Delete modes of command 67.
enum TDeleteCellsMode : std::uint8_t {
  kDeleteShiftUp = 0,
  kDeleteShiftLeft = 1,
  kDeleteRows = 2,
  kDeleteTable = 3,
};
void DeleteTableCells(TDoc& document, std::uint8_t mode);
// The mode Delete Cells takes for the selection: whole columns, rows or the
// table are deleted as such; for plain cells the user chooses between
// shifting left and up, the last choice offered first. None when cancelled.
std::optional<std::uint8_t> DeleteCellsMode(TDoc& document);
// The Delete Cells dialog: offered the last choice, it leaves the user's
// (true: shift left) and answers false when cancelled. Without one
// installed the user picks from a list.
using TDeleteCellsDialog = std::function<bool(bool& shiftLeft)>;
void SetDeleteCellsDialog(TDeleteCellsDialog dialog);
// Command 67 with the mode chosen so; nothing when cancelled.
void DeleteSelectedCells(TDoc& document);
// Command 75: empty cells to the left of the selected ones (shift right),
// as many as each row has selected. Refused with the column-limit message
// when a row would pass the most cells a row holds.
void InsertTableCells(TDoc& document, bool shiftDown);

// The first paragraph of each selected cell (the caret's without a
// selection), each once, in selection order.
std::vector<std::int32_t> SelectedCells(TDoc& document);

void InstallCellCommandWorkers();

}  // namespace qm
