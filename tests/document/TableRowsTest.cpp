// Tests of the table row records: copies and whole-record comparison.
#include "document/TableRows.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(TableRowsTest, ACopiedRowHasItsOwnReferenceAndTheSameFormat) {
  TTableRow row;
  row.format.cellCount = 2;
  row.format.cells[1].rightEdge = 2880;
  row.rowNumber = 7;
  const std::unique_ptr<TTableRow> copy = NewTableRowFrom(row);
  EXPECT_NE(copy->Ref(), row.Ref());
  EXPECT_EQ(ObjectFromRef<TTableRow>(copy->Ref()), copy.get());
  EXPECT_TRUE(SameRowRecord(copy->format, row.format));
  EXPECT_EQ(copy->rowNumber, 0) << "numbering is the layout's, not copied";
}

TEST(TableRowsTest, FormatsDifferWhereverAFieldDiffers) {
  TRowFormat a;
  TRowFormat b;
  EXPECT_TRUE(SameRowRecord(a, b));
  b.cells[62].borders[3].spacing = 20;  // beyond the cell count, in a border
  EXPECT_FALSE(SameRowRecord(a, b));
  b = a;
  b.tableBorders[5].color = 1;
  EXPECT_FALSE(SameRowRecord(a, b));
  b = a;
  b.readerValue = 2;
  EXPECT_FALSE(SameRowRecord(a, b));
}

}  // namespace
}  // namespace qm
