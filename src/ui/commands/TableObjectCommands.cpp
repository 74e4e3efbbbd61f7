// The table commands: inserting tables, rows, columns and cells, selecting
// parts of a table, table and cell formats, merging, splitting, sorting,
// distributing, converting between text and tables, header rows, the
// gridlines switch, and the document that holds the default table format.
#include "ui/commands/TableObjectCommands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/SettingsFile.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "editing/CellCommands.h"
#include "editing/CommandDispatcher.h"
#include "editing/TableWorkers.h"
#include "formats/OpeningContext.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/TableLayout.h"
#include "layout/ViewGeometry.h"
#include "program/DocDispatcher.h"
#include "program/DocFiles.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"

namespace qm {

namespace {

// ExecuteTableCommand decodes 16120 to 16128 by arithmetic as a grid of three by three alignments,
// so those nine numbers must stay together and in order.
enum : std::int32_t {
  kTableInsertTableCmd = 15900,
  kTableInsertCellsCmd = 15930,
  kTableInsertItemMenuCmd = 15940,
  kTableSelectItemMenuCmd = 15950,
  kTableSelectCellCmd = 15951,
  kTableSelectColumnCmd = 15952,
  kTableSelectRowCmd = 15953,
  kTableSelectTableCmd = 15954,
  kTablePropertiesCmd = 16000,
  kTableGridlinesCmd = 16100,
  kTableSplitCellsCmd = 16111,
  kTableSortRowsCmd = 16113,
  kTableAlignCellsCmd = 16120,
  kTableLastAlignCellsCmd = 16128,
  kTableDeleteCellsCmd = 16150,
  kTableToTextCmd = 16160,
  kTableCellAlignmentMenuCmd = 16170,
  kTableCellShadingMenuCmd = 16180,
  kTableHeaderRowsCmd = 16190,
  kTableShadingValueCmd = 215100,
};

// The commands that only name the editing command the frame runs.
struct TEditingTableCommand {
  std::int32_t command;
  TDocCommand editing;
};
// ExecuteTableCommand searches this table before anything else and only hands the editing command
// back; the document is not touched for these numbers.
constexpr TEditingTableCommand kEditingTableCommands[] = {
    {15910, dcInsertRowsAbove},    {15911, dcInsertRowsBelow},   {15920, dcInsertColumnsLeft},
    {15921, dcInsertColumnsRight}, {16110, dcMergeCells},        {16112, dcSplitTable},
    {16155, dcDistributeRows},     {16156, dcDistributeColumns},
};

// The table the default table document starts with, and the most rows
// Insert Table makes.
constexpr std::int32_t kDefaultTableSize = 10;
// 16384 rows. It bounds the remembered row count both when the dialog is filled and when the
// answer is stored.
constexpr std::int32_t kMaxInsertedRows = 0x4000;

// ---- The dialogs ----

struct TInstalledTableDialogs {
  // Null until SetTableDialogs puts an object in; that one object answers for every table dialog.
  std::unique_ptr<ITableDialogs> dialogs;
};

// The name only goes into the error text; it does not choose among dialogs. Callers use the
// reference at once, since SetTableDialogs may replace the object behind it.
ITableDialogs& InstalledTableDialog(const char* name) {
  ITableDialogs* dialogs = ProgramState().Part<TInstalledTableDialogs>().dialogs.get();
  if (!dialogs) throw EInternalError(std::string("the ") + name + " dialog is not installed");
  return *dialogs;
}

TGeneralOptions& RememberedTableChoices() { return GetConfigMan().Options().general; }

// A count the settings keep in one byte (1..63).
std::uint8_t TableCountByte(std::int32_t value) {
  // The clamp comes before the cast, so 0 gives 1 and 256 gives 63; a bare cast would turn 256
  // into 0.
  return static_cast<std::uint8_t>(std::clamp(value, 1, kMaxCellsPerRow));
}

// Turns a remembered code back into a dialog choice, the reverse of SeparatorCode. The two special
// codes are tested first; of the rest, one below 32 reads as tabs and a higher one stands for its
// own character, so 59 gives a semicolon.
TSeparatorChoice ChoiceOfSeparator(std::int32_t code) {
  if (code == kSeparatorParagraphs) return {TSeparatorChoice::kParagraphs, 0};
  if (code == kSeparatorComma) return {TSeparatorChoice::kCommas, 0};
  if (code < 32) return {TSeparatorChoice::kTabs, 0};
  return {TSeparatorChoice::kOther, static_cast<char16_t>(code)};
}

void RefuseTableInsert(TUiText text) { TellUser(text, TMsgKind::kInformation); }

// ---- The default table document ----

bool IsDefaultTableDocument(const TDoc& document) {
  // Both sides must be in canonical form for the comparison to hold, which is why
  // OpenDefaultTableDocument stores the canonical path in a document it creates.
  return !document.FileName.empty() &&
         document.FileName == ShellCanonicalPath(GetDefaultTablePath());
}

// The first paragraph of the main text's first table; kNone without one.
std::int32_t FirstTablePar(const TDoc& document) {
  // StoryEnd is the last paragraph itself, not one past it, hence the inclusive loop.
  const std::int32_t last = document.StoryEnd(kStoryMain);
  for (std::int32_t p = document.StoryStart(kStoryMain); p <= last; ++p) {
    if (InTableRow(document, p)) return p;
  }
  return kNone;
}

// The default table document, open: the file when it exists, else a new
// document bearing its name. None when the dispatcher refused (it has told
// the user why).
TDoc* OpenDefaultTableDocument() {
  TDocDispatcher& dispatcher = DocDispatcher();
  const std::u16string path = GetDefaultTablePath();
  // A copy that is already open is reused, so the file is not opened a second time.
  if (TDoc* open = dispatcher.FindOpenDoc(path, true)) return open;
  if (FileExists(path)) {
    // OpenDocument is used only for its success here; the document itself is then looked up by its
    // path.
    if (!dispatcher.OpenDocument(path, kDetectFormat, 0)) return nullptr;
    return dispatcher.FindOpenDoc(path, true);
  }
  TDoc* created = dispatcher.NewDocumentQuietly();
  if (!created) return nullptr;
  // It saves to that file, as a document opened from it would.
  created->FileName = ShellCanonicalPath(path);
  created->Format = kFormatRTF;
  created->SetFlag(kFlagNeverSaved, false);
  created->SetModified(false);
  // Announced only after the name, format and flags are set, so that whoever reacts sees the
  // finished document.
  dispatcher.services.DocumentsChanged();
  return created;
}

// Opens the default table document with its first table selected for the
// user to format; it starts unmodified and with nothing to undo.
void EditDefaultTable() {
  TDoc* found = OpenDefaultTableDocument();
  if (!found) return;
  TDoc& document = *found;
  DocDispatcher().SetActiveDocument(&document);
  BringToFront(document);
  // A new document, or a file whose table was removed, gets a table of 10 by 10 to format.
  if (FirstTablePar(document) == kNone) {
    Deselect(document);
    PerformCommand(document, dcInsertTable, nullptr, kDefaultTableSize, kDefaultTableSize);
  }
  // Searched again because the insertion above may just have made the table; if there is still
  // none, nothing is selected.
  const std::int32_t first = FirstTablePar(document);
  if (first != kNone) SelectRange(document, TableRange(document, first), 0);
  // The history is cleared first, so that the saved position is taken from the emptied history.
  // The table inserted above thus counts neither as a change to save nor as a step to undo.
  document.ClearUndoHistory();
  document.SavedUndoIndex = document.UndoIndex;
  document.SetModified(false);
  TellUser(kTxtApplyDesiredDefaultFormattingBorders, TMsgKind::kInformation);
}

// ---- Inserting and converting ----

// The part of each paragraph of the range that lies in it, marks left out.
std::vector<std::u16string> SelectedParagraphTexts(const TDoc& document, const TDocRange& range) {
  // Yields one entry for each paragraph, an empty string included, so the list is as long as the
  // number of paragraphs in the range.
  std::vector<std::u16string> texts;
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    const TPar& par = document.Par(p);
    const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
    // The length counts the paragraph mark, so the text stops at length - 1. For "Hello" with
    // length 6, a range that starts at offset 2 and runs into the next paragraph gives "llo", and
    // an end offset of 6 is cut to 5.
    const std::int32_t to =
        p == range.end.paragraph ? std::min(range.end.offset, par.length - 1) : par.length - 1;
    std::u16string text;
    for (std::int32_t k = from; k < to; ++k) text += par.CharAt(k);
    texts.push_back(std::move(text));
  }
  return texts;
}

// Checks the selection, fills the dialog from it and from the remembered counts, then either
// converts the selected text or inserts a new table. Both refusals come before the dialog, so the
// user is not asked for choices that cannot be carried out.
void InsertTableCommand(TDoc& document) {
  if (document.Selection.Count() > 1 && !SelectionIsOneRange(document)) {
    return RefuseTableInsert(kTxtMultipleSelectionNotAllowed);
  }
  const bool selected = HasSelection(document);
  // Runs from the start of the first range to the end of the last; without a selection both ends
  // are the caret, and the field check still applies there.
  const TDocRange bounds =
      selected ? TDocRange{document.Selection.Range(0).start, document.Selection.LastRange().end}
               : TDocRange{document.Caret, document.Caret};
  if (RangeMeetsFields(document, bounds, false, nullptr)) {
    return RefuseTableInsert(kTxtOperationCannotAppliedCurrentSelection);
  }
  TGeneralOptions& remembered = RememberedTableChoices();
  TInsertTableDialog dialog;
  // Only a starting value: the dialog's own convertText decides below which command runs.
  dialog.convertText = selected;
  if (selected) dialog.texts = SelectedParagraphTexts(document, bounds);
  dialog.defaultsEnabled = !IsDefaultTableDocument(document);
  dialog.restoreEnabled = FileExists(GetDefaultTablePath());
  // The stored counts are clamped before they are shown, so a stored 0 appears as 1.
  dialog.columns = std::clamp<std::int32_t>(remembered.tableData[0], 1, kMaxCellsPerRow);
  dialog.rows = std::clamp(remembered.insertTableRows, 1, kMaxInsertedRows);
  switch (InstalledTableDialog("Insert Table").InsertTable(dialog)) {
    case TInsertTableAnswer::kCancel:
      return;
    case TInsertTableAnswer::kEditDefaults:
      return EditDefaultTable();
    case TInsertTableAnswer::kOK:
      break;
  }
  if (dialog.convertText) {
    // Conversion leaves the remembered counts alone; only a plain insertion updates them. An
    // "other" separator below 32 falls back to paragraphs here.
    PerformCommand(document, dcTextToTable, nullptr, dialog.columns, dialog.rows,
                   SeparatorCode(dialog.separator, kSeparatorParagraphs));
    return;
  }
  remembered.tableData[0] = TableCountByte(dialog.columns);
  remembered.insertTableRows = std::clamp(dialog.rows, 1, kMaxInsertedRows);
  PerformCommand(document, dcInsertTable, nullptr, dialog.columns, dialog.rows);
}

void AskAndInsertCells(TDoc& document) {
  bool& down = TableCommandSettings().insertShiftsDown;
  // The dialog works on a copy, because `down` refers to the stored setting itself and a cancelled
  // dialog must leave that unchanged.
  bool chosen = down;
  if (!InstalledTableDialog("Insert Cells").InsertCells(chosen)) return;
  down = chosen;
  // The pointer argument carries the number 1 or 0 itself, not an address, so it must not be
  // dereferenced.
  PerformCommand(document, dcInsertCells, reinterpret_cast<void*>(std::intptr_t{down ? 1 : 0}));
}

void AskAndConvertTableToText(TDoc& document) {
  TGeneralOptions& remembered = RememberedTableChoices();
  TSeparatorChoice choice = ChoiceOfSeparator(remembered.cellSeparator);
  if (!InstalledTableDialog("Convert Table to Text").TableToText(choice)) return;
  // An "other" character below 32 becomes a tab here, unlike in the conversion from text, where it
  // becomes paragraphs.
  const std::int32_t separator = SeparatorCode(choice, kSeparatorTab);
  remembered.cellSeparator = separator;
  // PerformSimple passes no separator, so the choice has to be in the command settings before the
  // command runs. The general options keep it for the next time the dialog opens.
  TableCommandSettings().conversionSeparator = separator;
  PerformSimple(document, dcTableToText);
}

void AskAndSplitCells(TDoc& document) {
  // Slot 0 of these bytes belongs to Insert Table; slots 1 and 2 hold the columns and rows of the
  // last split.
  TOptionBytes& remembered = RememberedTableChoices().tableData;
  std::int32_t columns = TableCountByte(remembered[1]);
  std::int32_t rows = TableCountByte(remembered[2]);
  if (!InstalledTableDialog("Split Cells").SplitCells(document, columns, rows)) return;
  remembered[1] = TableCountByte(columns);
  remembered[2] = TableCountByte(rows);
  if (remembered[1] == 1 && remembered[2] == 1) {
    // Nothing to split; next time the dialog offers a split in two.
    remembered[1] = 2;
    return;
  }
  // The counts travel through the shared settings, since the command is run without arguments;
  // they must be set first.
  TTableCommandSettings& settings = TableCommandSettings();
  settings.splitColumns = remembered[1];
  settings.splitRows = remembered[2];
  PerformSimple(document, dcSplitCells);
}

// ---- Selecting ----

// The caret's cell, column, row or table becomes the selection.
void SelectTablePart(TDoc& document, std::int32_t command) {
  const std::int32_t at = document.Caret.paragraph;
  switch (command) {
    case kTableSelectCellCmd: {
      const std::int32_t last = CellLastPar(document, at);
      // The end offset is the full length of the cell's last paragraph, so its closing mark is
      // selected as well.
      SelectRange(
          document,
          {MakePos(CellFirstPar(document, at), 0), MakePos(last, document.Par(last).length)}, 0);
      break;
    }
    case kTableSelectColumnCmd: {
      // The column is found by position, not by cell number: the horizontal extent of the caret's
      // cell picks the cells across the whole table, which matters when rows have different cells.
      const auto [left, right] = CellXExtent(document, at);
      // The cells of a column are not one continuous range, so they are written straight into the
      // selection, and the adjusting, notifying and repainting have to be done here.
      AssignFragment(document.Selection,
                     ColumnCells(document, TableRange(document, at), kUndefined, left, right, 0));
      AdjustSelectionToCells(document);
      if (IsFragmentEmpty(&document.Selection)) ClearFragment(document.Selection);
      SelectionChanged(document);
      document.NotifyStateChanged();
      Repaint(document);
      break;
    }
    case kTableSelectRowCmd:
      SelectRange(document, RowRange(document, at), 0);
      break;
    // ExecuteTableCommand passes only the four selection commands, so this case is the whole
    // table.
    default:
      SelectRange(document, TableRange(document, at), 0);
      document.SelectionAnchor = document.Selection.Range(0).start;
      break;
  }
  ApplyMouseModeToSelection();
}

// ---- Row formats ----

// The rows of the selection (the caret's row without one), each with a copy
// of its format to change.
TRowFormatChange SelectedRowsWithCopies(TDoc& document) {
  // The two lists run in parallel: formats[i] is the copy for rows[i], and nothing may reorder one
  // alone. The document changes only when the request is performed. With no rows, tableParagraph
  // is not set, so callers must leave then.
  TRowFormatChange change;
  change.rows = RowsOfSelection(document);
  for (const TTableRow* row : change.rows) change.formats.push_back(row->format);
  if (!change.rows.empty()) change.tableParagraph = change.rows.front()->rowRange.start.paragraph;
  return change;
}

// Changes the records of the cells the selection touches (the caret's cell
// without one) in one step; the cells' paragraphs take the alignment unless
// it is -1.
template <class Change>
void ChangeTouchedCells(TDoc& document, std::int32_t alignment, Change change) {
  // Collects the changed copies of all touched rows into a single request. Cells that are not
  // touched keep their values, because each row's format is copied whole before the change.
  TRowFormatChange request = SelectedRowsWithCopies(document);
  if (request.rows.empty()) return;
  for (const std::int32_t first : SelectedCells(document)) {
    // Rows are matched by address, so the position found in `rows` is also the position of the
    // copy in `formats`.
    const auto row = std::find(request.rows.begin(), request.rows.end(), &RowOf(document, first));
    if (row == request.rows.end()) continue;
    TRowFormat& format = request.formats[static_cast<std::size_t>(row - request.rows.begin())];
    const std::int32_t cell = CellIndex(document, first);
    // Guards against a cell index that has no record in the row's format.
    if (cell < format.CellCount()) change(format.cells[static_cast<std::size_t>(cell)]);
  }
  request.cellAlignment = alignment;
  Perform(document, dcFormatTableRows, &request);
}

// Rows that follow the table's top or its header rows, one after another,
// become header rows unless all of them are already; any other rows stop
// being header rows.
void RepeatAsHeaderRows(TDoc& document) {
  // With row 0 as the only header, selecting rows 1 and 2 makes both headers; doing it again
  // clears both, since all are headers by then. Selecting row 3 while row 2 is no header clears
  // row 3.
  TRowFormatChange request = SelectedRowsWithCopies(document);
  if (request.rows.empty()) return;
  const TTableWalk table = TTableWalk::Of(document, request.tableParagraph);
  const std::int32_t first = table.IndexOf(request.rows.front());
  // A negative index means that the first row was not found in the table; it then counts as not
  // consecutive, and the header flags are cleared.
  bool consecutive = first >= 0;
  for (std::size_t i = 1; consecutive && i < request.rows.size(); ++i) {
    consecutive = table.IndexOf(request.rows[i]) == first + static_cast<std::int32_t>(i);
  }
  // The order of the tests matters: row first - 1 is read only when `first` is known to be above
  // 0.
  const bool afterHeaders = consecutive && (first == 0 || table.Row(first - 1).format.headerRow);
  const bool allHeaders = std::all_of(request.formats.begin(), request.formats.end(),
                                      [](const TRowFormat& format) { return format.headerRow; });
  const std::uint8_t header = afterHeaders && !allHeaders ? 1 : 0;
  for (TRowFormat& format : request.formats) format.headerRow = header;
  Perform(document, dcFormatTableRows, &request);
}

void AskTableProperties(TDoc& document) {
  TRowFormatChange change;
  // Fills change.rows as well as returning the range; the formats are copied further down in the
  // same order.
  const TDocRange table = TableRangeAtSelection(document, change.rows);
  // The dialog reads widths the layout works out; the copies are taken
  // after it, so that an unchanged table compares equal.
  PaginateThroughPar(document, std::min(table.end.paragraph + 1, document.ParCount() - 1));
  for (const TTableRow* row : change.rows) change.formats.push_back(row->format);
  if (!InstalledTableDialog("Table Properties").TableProperties(document, change)) return;
  change.tableParagraph = table.start.paragraph;
  // -1 leaves the alignment of the cells' paragraphs as it is.
  change.cellAlignment = -1;
  // The flag must be up while the command runs, so the scope object stands before Perform and ends
  // with the function.
  const TFlagScope repairs(document, kFlagRowFormatRepairsTable);
  Perform(document, dcFormatTableRows, &change);
}

// The switch is one option for all documents, so each open one that has a window is laid out
// again.
void FlipGridlines() {
  ViewOptions().gridlines = !ViewOptions().gridlines;
  for (TDoc* document : CommandContext().OpenDocuments()) {
    if (IDocWindow* window = WindowOf(*document)) window->Relayout();
  }
}

}  // namespace

// The fallback serves only an "other" choice whose character is below 32, such as 0 when none was
// entered. Each caller names its own: paragraphs for text to table, tab for table to text.
std::int32_t SeparatorCode(const TSeparatorChoice& choice, std::int32_t otherFallback) {
  switch (choice.kind) {
    case TSeparatorChoice::kTabs:
      return kSeparatorTab;
    case TSeparatorChoice::kCommas:
      return kSeparatorComma;
    case TSeparatorChoice::kOther:
      return choice.other >= 32 ? choice.other : otherFallback;
    default:
      return kSeparatorParagraphs;
  }
}

// The dialogs are installed together as one object, so these tools share one answer; a tool not
// listed gives false.
bool TableDialogInstalled(TProgramTool tool) {
  switch (tool) {
    case TProgramTool::kInsertTableDialog:
    case TProgramTool::kSplitCellsDialog:
    case TProgramTool::kTablePropertiesDialog:
    case TProgramTool::kSortRowsDialog:
    case TProgramTool::kTableToTextDialog:
      return ProgramState().Part<TInstalledTableDialogs>().dialogs != nullptr;
    default:
      return false;
  }
}

// True means that the number is a table command, even if the user cancelled or nothing changed;
// false leaves it to the caller. editingCommand is written only for the plain commands, so the
// caller must set it beforehand to tell the two apart.
bool ExecuteTableCommand(TDoc& target, std::int32_t command, std::int32_t& editingCommand) {
  for (const TEditingTableCommand& plain : kEditingTableCommands) {
    if (plain.command == command) {
      editingCommand = plain.editing;
      return true;
    }
  }
  if (command >= kTableAlignCellsCmd && command <= kTableLastAlignCellsCmd) {
    // The remainder is the horizontal alignment and the quotient the vertical one: 16125 gives k =
    // 5, so horizontal 2 and vertical 1.
    const std::int32_t k = command - kTableAlignCellsCmd;
    ChangeTouchedCells(target, k % 3, [k](TCellFormat& cell) {
      cell.verticalAlignment = static_cast<std::uint8_t>(k / 3);
    });
    return true;
  }
  switch (command) {
    case kTableInsertTableCmd:
      InsertTableCommand(target);
      return true;
    case kTableInsertCellsCmd:
      AskAndInsertCells(target);
      return true;
    case kTableSelectCellCmd:
    case kTableSelectColumnCmd:
    case kTableSelectRowCmd:
    case kTableSelectTableCmd:
      SelectTablePart(target, command);
      return true;
    case kTablePropertiesCmd:
      AskTableProperties(target);
      return true;
    case kTableGridlinesCmd:
      FlipGridlines();
      return true;
    case kTableSplitCellsCmd:
      AskAndSplitCells(target);
      return true;
    case kTableSortRowsCmd:
      // The dialog is handed the shared settings object itself, and the sort runs only when it
      // returns true.
      if (InstalledTableDialog("Sort Table Rows").SortRows(target, TableCommandSettings())) {
        PerformSimple(target, dcSortTableRows);
      }
      return true;
    case kTableDeleteCellsCmd:
      DeleteSelectedCells(target);
      return true;
    case kTableToTextCmd:
      AskAndConvertTableToText(target);
      return true;
    case kTableHeaderRowsCmd:
      RepeatAsHeaderRows(target);
      return true;
    case kTableInsertItemMenuCmd:
    case kTableSelectItemMenuCmd:
    case kTableCellAlignmentMenuCmd:
    case kTableCellShadingMenuCmd:
      // Their bar buttons drop down menus and palettes; the number itself
      // does nothing.
      return true;
    default:
      return false;
  }
}

// Runs commands that carry a value, here the cell shading. Without a target document nothing
// happens; otherwise the interface update is requested even for a number not handled here.
void ExecuteValuedTableCommand(std::int32_t command, const TCommandValue& value) {
  TDoc* target = CommandTargetDoc();
  if (!target) return;
  BeginTargetCommand(*target);
  if (command == kTableShadingValueCmd) {
    const auto color = static_cast<std::uint32_t>(value.number);
    // The alignment of -1 keeps the paragraphs as they are, so that only the shading changes.
    ChangeTouchedCells(*target, -1, [color](TCellFormat& cell) { cell.shading = color; });
  }
  CommandContext().RequestUiUpdate();
}

// After the swap the parameter holds the former dialogs, which pass to the caller; one who
// replaced them for a while can put them back. Passing null uninstalls them.
std::unique_ptr<ITableDialogs> SetTableDialogs(std::unique_ptr<ITableDialogs> dialogs) {
  std::unique_ptr<ITableDialogs>& installed = ProgramState().Part<TInstalledTableDialogs>().dialogs;
  std::swap(installed, dialogs);
  return dialogs;
}

}  // namespace qm
