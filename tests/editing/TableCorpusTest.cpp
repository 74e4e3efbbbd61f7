// Every table of the corpus's RTF files whose cells hold one paragraph
// without tabs, converted to tab-separated text and back into a table,
// holds the same cell texts in the same rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Unicode.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "editing/CommandDispatcher.h"
#include "editing/TableCommands.h"
#include "editing/TableWorkers.h"
#include "formats/CorpusTestSupport.h"
#include "formats/OpenSaveTestSupport.h"
#include "layout/SelectionState.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

using TRowTexts = std::vector<std::vector<std::string>>;

// The cell texts of the table's rows; none when a cell holds several
// paragraphs, a tab or a nested table, which text with tabs cannot carry.
std::optional<TRowTexts> SimpleCellTexts(TDoc& doc, std::int32_t tableFirst) {
  const TTableWalk table = TTableWalk::Of(doc, tableFirst);
  TRowTexts rows;
  for (std::int32_t r = 0; r < table.Rows(); ++r) {
    std::vector<std::string> cells;
    for (const TDocRange& cell : RowCells(doc, table.First(r), table.End(r))) {
      if (cell.start.paragraph != cell.end.paragraph) return std::nullopt;
      if (GetAttr(doc.Par(cell.start.paragraph).format, kParTableLevel) != 1) return std::nullopt;
      std::u16string text(doc.Par(cell.start.paragraph).GetText().View());
      text.pop_back();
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
      for (std::int32_t p = 0; p <= doc.StoryEnd(kStoryMain); ++p) {
        if (!InTableRow(doc, p)) continue;
        const std::int32_t last = TableLastPar(doc, p);
        const std::optional<TRowTexts> before = SimpleCellTexts(doc, p);
        if (!before) {
          p = last;
          continue;
        }
        ++tables;
        std::size_t columns = 0;
        for (const auto& row : *before) columns = std::max(columns, row.size());
        ClearFragment(doc.Selection);
        doc.Caret = MakePos(p, 0);
        PerformSimple(doc, dcTableToText);
        const std::int32_t textLast = p + static_cast<std::int32_t>(before->size()) - 1;
        doc.Selection.SetRange(p, 0, textLast, doc.Par(textLast).length);
        doc.Caret = doc.Selection.LastRange().end;
        PerformCommand(doc, dcTextToTable, nullptr, static_cast<std::intptr_t>(columns),
                       static_cast<std::intptr_t>(before->size()), kSeparatorTab);
        const std::optional<TRowTexts> after = SimpleCellTexts(doc, p);
        if (after && Trimmed(*after) == Trimmed(*before)) {
          ++kept;
        } else {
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
        p = TableLastPar(doc, p);
      }
    }
  }
  std::printf("[ tables ] %d of %d tables kept their cells\n", kept, tables);
  EXPECT_GT(tables, 0);
}

}  // namespace
}  // namespace qm::test
