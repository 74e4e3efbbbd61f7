// Tests of reading the default table format from its document.
#include "formats/DefaultTableFormat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/AttrAccess.h"
#include "core/text/Unicode.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

// Writes the bytes unchanged and returns the path in the form the loader takes. The temporary
// stream closes at the end of its statement, so the file is complete before anyone opens it.
std::u16string Write(const qm::testing::TTempFolder& folder, const char* name,
                     const std::string& text) {
  std::ofstream(folder / name, std::ios::binary) << text;
  return Utf8ToUtf16((folder / name).string());
}

// The fixture has text, a table of two rows with two cells and one, more text, and a second table
// that must not add a row.
TEST(DefaultTableFormatTest, TheFirstTableGivesTheRowsAndEachCellsFormats) {
  const qm::testing::TTempFolder folder;
  const std::u16string file = Write(
      folder, "Default Table.rtf",
      "{\\rtf1\\ansi Before\\par"
      "\\trowd\\trhdr\\cellx1500\\cellx4000\\pard\\intbl\\qc{\\b A}\\cell\\pard\\intbl B\\cell\\row"
      "\\trowd\\cellx2000\\pard\\intbl C\\cell\\row"
      "\\pard Between\\par\\trowd\\cellx9000\\pard\\intbl Other\\cell\\row\\pard\\par}");
  std::vector<TDefaultCellFormats> cells;
  const std::vector<TRowFormat> rows = LoadDefaultTableFormat(file, &cells);
  ASSERT_EQ(rows.size(), 2u) << "the first table only";
  EXPECT_EQ(rows[0].headerRow, 1);
  EXPECT_EQ(rows[0].CellCount(), 2);
  EXPECT_EQ(rows[1].cells[0].rightEdge, 2000);
  // The formats of all rows lie in one flat list, here 2 + 1 = 3. The first scratch number of a
  // cell is its index there: 1 for the second cell of row 0, 2 for the only cell of row 1.
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(rows[0].cells[1].scratch[0], 1);
  EXPECT_EQ(rows[1].cells[0].scratch[0], 2);
  EXPECT_EQ(GetAttr(cells[0].paragraph, kParAlignment), 1);
  EXPECT_EQ(cells[0].characters[kCharBold], 1);
  EXPECT_NE(cells[1].characters[kCharBold], 1);
  // The list of cell formats is optional; without it the rows still come back.
  EXPECT_EQ(LoadDefaultTableFormat(file, nullptr).size(), 2u);
}

TEST(DefaultTableFormatTest, WithoutATableOrAFileTheListIsEmptyAndNothingIsSaid) {
  const qm::testing::TTempFolder folder;
  qm::testing::TScriptedUserInterfaceScope ui;
  EXPECT_TRUE(LoadDefaultTableFormat(Write(folder, "plain.rtf", "{\\rtf1 No table\\par}"), nullptr)
                  .empty());
  EXPECT_TRUE(
      LoadDefaultTableFormat(Utf8ToUtf16((folder / "missing.rtf").string()), nullptr).empty());
  // The file ends inside a row definition, before any cell has content.
  EXPECT_TRUE(LoadDefaultTableFormat(Write(folder, "broken.rtf", "{\\rtf1\\trowd\\cellx"), nullptr)
                  .empty());
  EXPECT_TRUE(ui->asked.empty());
}

}  // namespace
}  // namespace qm
