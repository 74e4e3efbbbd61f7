// LibreOffice reads the tables our cell commands leave in RTF: after a 2×2
// block is merged, a cell split into three and a row inserted, the DOCX it
// makes of our file shows (read with python3-docx) the column spans,
// vertical merges and cell texts we made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editing/CellCommands.h"
#include "editing/EditingTestSupport.h"
#include "editing/TableCommands.h"
#include "editing/TableWorkers.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Prints each row of the document's first table as text:span:merge cells.
constexpr const char* kReadTable = R"(import docx, sys
from docx.oxml.ns import qn
table = docx.Document(sys.argv[1]).tables[0]
for tr in table._tbl.tr_lst:
    cells = []
    for tc in tr.tc_lst:
        pr = tc.tcPr
        span = pr.find(qn('w:gridSpan')) if pr is not None else None
        merge = pr.find(qn('w:vMerge')) if pr is not None else None
        text = '+'.join(''.join(t.text or '' for t in p.iter(qn('w:t'))) for p in tc.iter(qn('w:p')))
        cells.append('%s:%s:%s' % (text, span.get(qn('w:val')) if span is not None else 1,
                                   '-' if merge is None else merge.get(qn('w:val'), 'continue')))
    print('|'.join(cells))
)";

// Builds a table in our document, changes it with cell commands and compares what LibreOffice
// makes of the saved RTF. SetUp finds the programs and the Python interpreter that PeerRows later
// runs.
class TablePeers : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    if (!testing::HaveCommand("soffice"))
      SKIP_WITHOUT_TOOL() << "soffice is not installed; scripts/install-deps installs it";
    // The probe imports docx, because an interpreter without that module is of no use here; the
    // first candidate that manages it is taken.
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
      if (testing::CommandOutput(std::string(candidate) + " -c 'import docx' 2>/dev/null")) {
        python = candidate;
        break;
      }
    }
    if (python.empty()) SKIP_WITHOUT_TOOL() << "python3-docx is not installed";
    // It is enough that the variable is set; its value is not looked at.
    if (std::getenv("QUILMERE_SANITIZER_RUN"))
      GTEST_SKIP()
          << "the sanitizer run leaves the comparisons with other programs to the main run";
  }
  void AddRow(std::vector<std::u16string_view> texts) {
    Row(texts);
    TTableRow& row = *doc.TableRows.back();
    row.format.cellCount = static_cast<std::int32_t>(texts.size());
    for (std::size_t c = 0; c < texts.size(); ++c) {
      // Right edges add up from the row's start, 1500 for each cell: three cells end at 1500, 3000
      // and 4500.
      row.format.cells[c].rightEdge = 1500 * static_cast<std::int32_t>(c + 1);
    }
  }
  // Row and cell count from 0, and the cell must exist in that row. The table is looked up through
  // paragraph 1 at each call, because the commands shift the paragraph numbers.
  std::int32_t CellPar(std::int32_t r, std::int32_t c) {
    const TTableWalk table = TTableWalk::Of(doc, 1);
    return RowCells(doc, table.First(r), table.End(r))[static_cast<std::size_t>(c)].start.paragraph;
  }
  // The rows LibreOffice's DOCX of our RTF holds.
  std::string PeerRows() {
    const fs::path rtf = work.Path() / "table.rtf";
    EXPECT_FALSE(testing::WriteToFile(doc, rtf, kFormatRTF, 0).empty());
    // A profile inside the temporary folder keeps this run apart from a LibreOffice the user may
    // have open. The converted file takes the name table.docx from the RTF; if none is made, the
    // reading below shows it.
    testing::CommandOutput(
        "soffice -env:UserInstallation=file://" + (work.Path() / "profile").string() +
        " --headless --convert-to docx --outdir " + testing::ShellQuoted(work.Path()) + " " +
        testing::ShellQuoted(rtf) + " >/dev/null 2>&1");
    testing::WriteFileBytes(work.Path() / "read.py", kReadTable);
    // A failed script gives "(no docx)", so the comparison fails with a readable text.
    return testing::CommandOutput(python + " " + testing::ShellQuoted(work.Path() / "read.py") +
                                  " " + testing::ShellQuoted(work.Path() / "table.docx"))
        .value_or("(no docx)");
  }
  std::string python;
  testing::TTempFolder work;
};

TEST_F(TablePeers, MergedSplitAndInsertedCellsArriveAsWeMadeThem) {
  P(u"before");
  AddRow({u"a", u"b", u"c"});
  AddRow({u"d", u"e", u"f"});
  AddRow({u"g", u"h", u"i"});
  P(u"after");
  doc.SetFlag(kFlagHoldsTables, true);  // as a reader leaves a document with tables
  // The check that the command changed something keeps a command without effect from passing
  // unnoticed.
  const auto run = [&](const std::function<void()>& command) {
    const std::string before = Dump();
    command();
    ASSERT_NE(Dump(), before);
  };
  run([&] {
    // One range for each row of the block: "a" and "b", then "d" and "e".
    Select(doc, {R(CellPar(0, 0), 0, CellPar(0, 1), 1), R(CellPar(1, 0), 0, CellPar(1, 1), 1)});
    PerformSimple(doc, dcMergeCells);
  });
  run([&] {
    // The selection left by the command before is cleared, so that the caret in "i" decides which
    // cell is split.
    ClearFragment(doc.Selection);
    doc.Caret = MakePos(CellPar(2, 2), 0);
    TableCommandSettings().splitColumns = 3;
    TableCommandSettings().splitRows = 1;
    PerformSimple(doc, dcSplitCells);
    // The settings are shared, so they go back to their defaults after the split.
    TableCommandSettings() = TTableCommandSettings{};
  });
  run([&] {
    ClearFragment(doc.Selection);
    doc.Caret = MakePos(CellPar(2, 0), 0);
    PerformSimple(doc, dcInsertRowsBelow);
  });
  // Splitting "i" in three makes a grid of five columns. The merged block spans 2 of them and "c"
  // and "f" span 3 each, while the last two rows have five single cells. The block's four texts
  // are paragraphs of its top cell, and the cell below it is empty and continues the merge.
  EXPECT_EQ(PeerRows(),
            "a+b+d+e:2:restart|c:3:-\n"
            ":2:continue|f:3:-\n"
            "g:1:-|h:1:-|i:1:-|:1:-|:1:-\n"
            ":1:-|:1:-|:1:-|:1:-|:1:-\n");
}

}  // namespace
}  // namespace qm::test
