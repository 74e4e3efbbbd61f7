// The table commands of the object range and the valued cell shading, and
// the table dialogs they open, which the program installs where it has them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/Undo.h"
#include "editing/TableCommands.h"

namespace qm {

class TDoc;
struct TCommandValue;
enum class TProgramTool : std::uint8_t;

// Runs one table command on the target inside the object range's frame.
// Returns false when the number is not a table command. A command that
// leaves the frame an editing command to run without data at the end sets
// `editingCommand` to its number (it stays 0 otherwise). Opening the
// default table document may close the target when it was the untouched
// document of the start, as opening any file does.
bool ExecuteTableCommand(TDoc& target, std::int32_t command, std::int32_t& editingCommand);
// The valued table commands (the cell shading colour).
void ExecuteValuedTableCommand(std::int32_t command, const TCommandValue& value);

// How the cells of a converted text or table are separated.
struct TSeparatorChoice {
  enum TKind : std::uint8_t { kParagraphs, kTabs, kCommas, kOther };
  TKind kind = kParagraphs;
  char16_t other = 0;  // the first character of the "&Other:" box
};

// The separator code of a choice (2 paragraph ends, 9 tab, 44 comma, else
// the "&Other:" character); an "&Other:" character below 32 gives
// `otherFallback`.
std::int32_t SeparatorCode(const TSeparatorChoice& choice, std::int32_t otherFallback);

// The Insert Table dialog: "Insert Table", or "Convert Text to Table" over
// a selection.
struct TInsertTableDialog {
  // ---- Given ----
  // Converting: the row box is disabled and has no upper bound.
  bool convertText = false;
  // "Default Properties" is offered (not in the default table document
  // itself), and its "Restore" (the default table file exists).
  bool defaultsEnabled = true;
  bool restoreEnabled = false;
  // ---- Given and chosen ----
  std::int32_t columns = 5;  // 1..63
  std::int32_t rows = 5;     // 1..16384 when inserting
  // ---- Chosen when converting ----
  TSeparatorChoice separator;
  // ---- Given when converting: the selected part of each selected
  // paragraph, which the separator is detected in ----
  std::vector<std::u16string> texts;
};

enum class TInsertTableAnswer : std::uint8_t {
  kCancel,
  kOK,
  // Closed by choosing to edit the default table properties.
  kEditDefaults,
};

// The dialogs of the table commands. Each shows its dialog on the values it
// is given and leaves the user's choice in them; false (or kCancel) when
// the user cancels, and nothing changes then.
class ITableDialogs {
 public:
  virtual ~ITableDialogs() = default;

  virtual TInsertTableAnswer InsertTable(TInsertTableDialog& dialog) = 0;
  // "Insert Cells": whether the cells shift down rather than right.
  virtual bool InsertCells(bool& shiftDown) = 0;
  // "Split Cells" on the document's selected cells: columns and rows, each
  // 1..63.
  virtual bool SplitCells(TDoc& document, std::int32_t& columns, std::int32_t& rows) = 0;
  // "Table Properties" on the rows of the table at the selection and a copy
  // of each one's format, which it edits.
  virtual bool TableProperties(TDoc& document, TRowFormatChange& change) = 0;
  // "Sort Table Rows": the sort keys and case sensitivity.
  virtual bool SortRows(TDoc& document, TTableCommandSettings& settings) = 0;
  // "Convert Table to Text": the separator.
  virtual bool TableToText(TSeparatorChoice& separator) = 0;
};

// Installs the dialogs (none removes them) and returns the previous ones.
// The commands that need them are disabled while the command context does
// not offer them; running one without its dialog installed is our bug.
std::unique_ptr<ITableDialogs> SetTableDialogs(std::unique_ptr<ITableDialogs> dialogs);
// The tool is one of the table dialogs and they are installed.
bool TableDialogInstalled(TProgramTool tool);

}  // namespace qm
