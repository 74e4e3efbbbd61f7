// Every table of the corpus's RTF files whose cells hold one paragraph
// without tabs, converted to tab-separated text and back into a table,
// holds the same cell texts in the same rows; and the table commands run on
// real tables are undone and redone to the very same documents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "document/DocumentDump.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "editing/CellCommands.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "editing/TableCommands.h"
#include "editing/TablePaste.h"
#include "editing/TableWorkers.h"
#include "formats/CorpusTestSupport.h"
#include "formats/OpenSaveTestSupport.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "support/ExternalTools.h"
#include "support/HeadlessDocWindow.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

using TRowTexts = std::vector<std::vector<std::string>>;

// The cell texts of the table's rows; none when a cell holds several
// paragraphs, a tab or a nested table, which text with tabs cannot carry.
std::optional<TRowTexts> SimpleCellTexts(TDoc& doc, std::int32_t tableFirst) {
  // The walk finds the rows of the table that holds the given paragraph. The callers pass the
  // table's first paragraph.
  const TTableWalk table = TTableWalk::Of(doc, tableFirst);
  TRowTexts rows;
  for (std::int32_t r = 0; r < table.Rows(); ++r) {
    std::vector<std::string> cells;
    for (const TDocRange& cell : RowCells(doc, table.First(r), table.End(r))) {
      // A cell's range starts and ends in the same paragraph only when the cell holds just one.
      // The checks below rely on this and look at the start paragraph alone.
      if (cell.start.paragraph != cell.end.paragraph) return std::nullopt;
      if (GetAttr(doc.Par(cell.start.paragraph).format, kParTableLevel) != 1) return std::nullopt;
      std::u16string text(doc.Par(cell.start.paragraph).GetText().View());
      // The text ends with the mark that closes the cell's paragraph, which is not part of the
      // content. An empty cell therefore yields an empty string here, not a failure.
      text.pop_back();
      // Either character would read as a cell or row boundary once the table is text, so the
      // comparison would say nothing about the conversion.
      if (text.find(u'\t') != std::u16string::npos || text.find(u'\r') != std::u16string::npos)
        return std::nullopt;
      cells.push_back(Utf16ToUtf8(text));
    }
    if (cells.empty()) return std::nullopt;
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Drops the empty cells at the ends of the rows, which a table of uniform
// rows adds.
TRowTexts Trimmed(TRowTexts rows) {
  // Only trailing empties go: "a", "", "" becomes "a", while "", "b", "" becomes "", "b", so a
  // cell that moved to another column still shows as a difference. A row of empty cells stays as
  // an empty row, which keeps the row count part of the comparison.
  for (auto& row : rows) {
    while (!row.empty() && row.back().empty()) row.pop_back();
  }
  return rows;
}

class TableCorpus : public ::testing::Test, public qm::testing::TWithTestServices {};

TEST_F(TableCorpus, TablesThroughTabSeparatedTextKeepTheirCells) {
  const fs::path corpus = qm::testing::SharedDir() / "corpus";
  if (qm::testing::SharedDir().empty() || !fs::is_directory(corpus / "rtf"))
    GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
  qm::testing::TScriptedUserInterfaceScope ui;
  int tables = 0;
  int kept = 0;
  for (const char* folder : {"rtf", "rtf-lo"}) {
    for (const fs::path& file : qm::testing::RtfFiles(corpus / folder)) {
      qm::testing::TOpened opened = qm::testing::OpenFile(file);
      if (!opened.ok) continue;
      TDoc& doc = *opened.document;
      // The body moves p past each table, and the end of the story is read anew on each pass
      // because the conversions change the number of paragraphs.
      for (std::int32_t p = 0; p <= doc.StoryEnd(kStoryMain); ++p) {
        if (!InTableRow(doc, p)) continue;
        const std::int32_t last = TableLastPar(doc, p);
        const std::optional<TRowTexts> before = SimpleCellTexts(doc, p);
        // Moving to the table's last paragraph lets the loop step go on behind it. Otherwise the
        // next paragraph of the same table would be taken for the start of another one.
        if (!before) {
          p = last;
          continue;
        }
        ++tables;
        std::size_t columns = 0;
        // The widest row sets the column count, so no cell is cut off. With rows of 2 and 3 cells
        // the new table gets 3 columns, and the short row gains an empty cell that Trimmed drops
        // again.
        for (const auto& row : *before) columns = std::max(columns, row.size());
        // With no selection left over from the table before, the caret alone tells the command
        // which table to convert.
        ClearFragment(doc.Selection);
        doc.Caret = MakePos(p, 0);
        PerformSimple(doc, dcTableToText);
        // Each row has become one paragraph, starting where the table started: 3 rows at paragraph
        // 10 now fill paragraphs 10 to 12.
        const std::int32_t textLast = p + static_cast<std::int32_t>(before->size()) - 1;
        doc.Selection.SetRange(p, 0, textLast, doc.Par(textLast).length);
        doc.Caret = doc.Selection.LastRange().end;
        PerformCommand(doc, dcTextToTable, nullptr, static_cast<std::intptr_t>(columns),
                       static_cast<std::intptr_t>(before->size()), kSeparatorTab);
        // The new table is expected at the same paragraph as the old one. No result, as when a
        // cell came back with several paragraphs, counts as lost cells.
        const std::optional<TRowTexts> after = SimpleCellTexts(doc, p);
        if (after && Trimmed(*after) == Trimmed(*before)) {
          ++kept;
        } else {
          // Cells end with a bar and rows with a slash, so two rows of two cells read as
          // 1|2|/3|4|/. The text stays empty when the new table could not be read.
          std::string shown;
          for (const auto& row : after ? *after : TRowTexts{}) {
            for (const auto& cell : row) shown += cell + "|";
            shown += "/";
          }
          std::string was;
          for (const auto& row : *before) {
            for (const auto& cell : row) was += cell + "|";
            was += "/";
          }
          ADD_FAILURE() << file.filename() << ": the table at paragraph " << p
                        << " lost its cells: " << was << " became " << shown;
        }
        // The last paragraph is looked up again, since the value taken before the conversions
        // belongs to the old table.
        p = TableLastPar(doc, p);
      }
    }
  }
  std::printf("[ tables ] %d of %d tables kept their cells\n", kept, tables);
  // Without this the test would pass when no file opened or no table was simple enough to compare.
  EXPECT_GT(tables, 0);
}

class TableCorpusUndo : public ::testing::Test,
                        public qm::testing::TWithTestServices,
                        public qm::testing::TWithHeadlessWindows {};

// A table command and where it starts: the caret in the table's first cell
// or its second row, the first row's first two cells selected, or the
// paragraph before the table selected.
struct TCorpusCommand {
  const char* name;
  enum { kFirstCell, kSecondRow, kTwoCells, kParagraphBefore } place;
  // Runs with the caret and selection already set, and has to record its whole change as one undo
  // step.
  std::function<void(TDoc&)> run;
};

TEST_F(TableCorpusUndo, TableCommandsAreUndoneAndRedoneExactly) {
  const fs::path corpus = qm::testing::SharedDir() / "corpus";
  if (qm::testing::SharedDir().empty() || !fs::is_directory(corpus / "rtf"))
    GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
  // Every sixth document with a table; all of them on request.
  const int stride = std::getenv("QUILMERE_FULL_CORPUS") ? 1 : 6;
  // The split command takes its counts from the shared table settings rather than from arguments,
  // so they are set right before each run.
  const auto cells = [](std::int32_t columns, std::int32_t rows) {
    return [columns, rows](TDoc& doc) {
      TableCommandSettings().splitColumns = columns;
      TableCommandSettings().splitRows = rows;
      PerformSimple(doc, dcSplitCells);
    };
  };
  const auto simple = [](TDocCommand command) {
    return [command](TDoc& doc) { PerformSimple(doc, command); };
  };
  // The mode travels in the pointer argument as a plain number; it is not an address.
  const auto deleting = [](TDeleteCellsMode mode) {
    return [mode](TDoc& doc) {
      PerformCommand(doc, dcDeleteCells, reinterpret_cast<void*>(std::intptr_t{mode}));
    };
  };
  // The request lives on the stack for the length of the call. The RTF is captured as a bare
  // pointer, which holds because the texts passed here are string literals.
  const auto paste = [](std::int32_t mode, const char* rtf) {
    return [mode, rtf](TDoc& doc) {
      TPasteRequest request;
      request.source = kPasteFromMemory;
      request.command = mode;
      request.memory = rtf;
      PerformCommand(doc, dcPaste, &request);
    };
  };
  const char* rtfTable =
      "{\\rtf1\\ansi \\trowd\\cellx1000\\cellx2000\\pard\\intbl 1\\cell 2\\cell \\row "
      "\\trowd\\cellx1000\\cellx2000\\pard\\intbl 3\\cell 4\\cell \\row \\pard\\par}";
  const char* text = "{\\rtf1 p\\tab q\\par r\\tab s}";
  const std::vector<TCorpusCommand> commands = {
      {"insert rows below", TCorpusCommand::kFirstCell, simple(dcInsertRowsBelow)},
      {"insert columns left", TCorpusCommand::kFirstCell, simple(dcInsertColumnsLeft)},
      {"insert cells", TCorpusCommand::kFirstCell, simple(dcInsertCells)},
      {"insert cells, shift down", TCorpusCommand::kFirstCell,
       [](TDoc& doc) { PerformCommand(doc, dcInsertCells, reinterpret_cast<void*>(1)); }},
      {"delete row", TCorpusCommand::kSecondRow, deleting(kDeleteRows)},
      {"delete cell, shift left", TCorpusCommand::kFirstCell, deleting(kDeleteShiftLeft)},
      {"delete cell, shift up", TCorpusCommand::kFirstCell, deleting(kDeleteShiftUp)},
      {"delete table", TCorpusCommand::kFirstCell, deleting(kDeleteTable)},
      {"merge", TCorpusCommand::kTwoCells, simple(dcMergeCells)},
      {"split 3 x 1", TCorpusCommand::kFirstCell, cells(3, 1)},
      {"split 1 x 3", TCorpusCommand::kFirstCell, cells(1, 3)},
      {"split 2 x 2", TCorpusCommand::kTwoCells, cells(2, 2)},
      {"distribute rows", TCorpusCommand::kFirstCell, simple(dcDistributeRows)},
      {"distribute columns", TCorpusCommand::kFirstCell, simple(dcDistributeColumns)},
      {"split table", TCorpusCommand::kSecondRow, simple(dcSplitTable)},
      {"sort", TCorpusCommand::kFirstCell, simple(dcSortTableRows)},
      {"paste as new rows", TCorpusCommand::kFirstCell, paste(kPasteNewRows, rtfTable)},
      {"paste as new columns", TCorpusCommand::kFirstCell, paste(kPasteNewColumns, rtfTable)},
      {"paste cells", TCorpusCommand::kSecondRow, paste(kPasteCells, rtfTable)},
      {"paste as cell contents", TCorpusCommand::kFirstCell, paste(kPasteAsCellContents, text)},
      {"paste a table over cells", TCorpusCommand::kTwoCells, paste(kPasteTableOverCells, rtfTable)},
      {"paste text over cells", TCorpusCommand::kTwoCells, paste(kPasteTextOverCells, text)},
      {"paste into each fragment", TCorpusCommand::kTwoCells, paste(kPasteIntoEachFragment, text)},
      {"paste a block", TCorpusCommand::kFirstCell, paste(kPasteBlock, text)},
      {"table to text", TCorpusCommand::kFirstCell, simple(dcTableToText)},
      {"insert table", TCorpusCommand::kParagraphBefore,
       [](TDoc& doc) { PerformCommand(doc, dcInsertTable, nullptr, 3, 2); }},
      {"text to table", TCorpusCommand::kParagraphBefore,
       [](TDoc& doc) { PerformCommand(doc, dcTextToTable, nullptr, 2, 1, kSeparatorComma); }},
  };
  // Laying out numbers notes and rewrites the tabs and the page fields of
  // headers and footers for the page it lays out, which no undo step
  // records: the dumps are of documents laid out whole, without the
  // paragraphs of headers and footers and the fields in them.
  const auto dumped = [](TDoc& doc) {
    CompletePagination(doc);
    std::string out;
    const std::string all = DumpDocument(doc);
    // The spaces on both sides keep a story number from matching the start of a longer one, as 1
    // would match 12.
    const std::string skipped = " story " + std::to_string(kStoryHeadersFooters) + " ";
    const std::int32_t headers = doc.StoryStart(kStoryHeadersFooters);
    bool skipping = false;
    for (std::size_t at = 0; at < all.size();) {
      std::size_t end = all.find('\n', at);
      // The line keeps its newline, so the kept lines join up unchanged. A last line without one
      // runs to the end of the dump.
      end = end == std::string::npos ? all.size() : end + 1;
      const std::string_view line(all.data() + at, end - at);
      // Paragraph and field lines decide whether they are kept, and the indented lines below them
      // follow that decision.
      if (line.starts_with("paragraph ")) {
        skipping = line.find(skipped) != std::string_view::npos;
      } else if (line.starts_with("field ")) {
        const std::size_t marks = line.find(" marks ");
        // The 7 is the length of " marks ", so the number is read right behind it. A field counts
        // as skipped when that paragraph number lies at or after the start of the headers' story.
        // The view has no terminator of its own, but the string behind it does.
        skipping = marks != std::string_view::npos && std::atoi(line.data() + marks + 7) >= headers;
      } else if (!line.starts_with("  ")) {
        // An unindented line of another kind starts something new and ends the skipping.
        skipping = false;
      }
      if (!skipping) out += line;
      at = end;
    }
    return out;
  };
  qm::testing::TScriptedUserInterfaceScope ui;
  // The font manager, made at the first layout, changes the default font
  // the dumps show: made first, it holds still.
  FontManager();
  int documents = 0, runs = 0, withTables = 0;
  for (const char* folder : {"rtf", "rtf-lo"}) {
    for (const fs::path& file : qm::testing::RtfFiles(corpus / folder)) {
      // A search of the raw bytes spares loading files without a table row.
      if (qm::testing::ReadFileBytes(file).find("\\trowd") == std::string::npos) continue;
      // The count runs on across both folders: with a stride of 6, the files numbered 0, 6, 12 and
      // so on are taken.
      if (withTables++ % stride != 0) continue;
      TDoc doc(true);
      TDocOpeningOptions options;
      options.fileName = Utf8ToUtf16(file.string());
      if (!LoadFromFile(doc, options)) continue;
      std::int32_t first = 0;
      while (first <= doc.StoryEnd(kStoryMain) && !InTableRow(doc, first)) ++first;
      // The row keyword can also occur outside the main story, and then there is no table to work
      // on.
      if (first > doc.StoryEnd(kStoryMain)) continue;
      ++documents;
      // These positions are taken once and serve all the commands, which is valid only because
      // each command is undone before the next one starts.
      const TTableWalk table = TTableWalk::Of(doc, first);
      const std::vector<TDocRange> firstRow = RowCells(doc, table.First(0), table.End(0));
      for (const TCorpusCommand& command : commands) {
        SCOPED_TRACE(::testing::Message() << file.filename() << ": " << command.name);
        ClearFragment(doc.Selection);
        switch (command.place) {
          case TCorpusCommand::kFirstCell:
            doc.Caret = MakePos(first, 0);
            break;
          case TCorpusCommand::kSecondRow:
            // Inside the switch, continue moves on to the next command, so a table without the
            // needed place passes it over.
            if (table.Rows() < 2) continue;
            doc.Caret = MakePos(table.First(1), 0);
            break;
          case TCorpusCommand::kParagraphBefore:
            if (first == 0 || IsTablePar(doc, first - 1)) continue;
            // Stopping one short of the length leaves the paragraph's mark out of the selection.
            doc.Selection.SetRange(first - 1, 0, first - 1, doc.Par(first - 1).length - 1);
            doc.Caret = doc.Selection.LastRange().end;
            break;
          case TCorpusCommand::kTwoCells:
            if (firstRow.size() < 2) continue;
            doc.Selection.SetRange(first, 0, firstRow[1].end.paragraph,
                                   doc.Par(firstRow[1].end.paragraph).length - 1);
            doc.Caret = doc.Selection.LastRange().end;
            break;
        }
        const std::string before = dumped(doc);
        // Taken after the dump, so that only what the command itself records can move it.
        const auto done = doc.UndoIndex;
        command.run(doc);
        const std::string after = dumped(doc);
        // An unchanged document has nothing to undo; an undo here would take back something else.
        if (after == before) {
          EXPECT_EQ(doc.UndoIndex, done) << "a command that changed nothing left a step";
          continue;
        }
        ++runs;
        doc.Undo();
        // These checks end the test at once, since the following commands would otherwise start
        // from a wrong document.
        ASSERT_EQ(dumped(doc), before) << "undo";
        // The index must be back as well, so a command recorded as several steps fails even if its
        // text looks restored.
        ASSERT_EQ(doc.UndoIndex, done) << "one undo step";
        doc.Redo();
        ASSERT_EQ(dumped(doc), after) << "redo";
        // Besides testing undo after a redo, this puts the document back for the next command.
        doc.Undo();
        ASSERT_EQ(dumped(doc), before) << "undo after redo";
      }
    }
  }
  // The split commands changed these settings, which are not tied to a document and would carry
  // over into later tests.
  TableCommandSettings() = TTableCommandSettings{};
  std::printf("[ tables ] %d commands undone and redone in %d documents\n", runs, documents);
  EXPECT_GT(documents, 0);
}

}  // namespace
}  // namespace qm::test
