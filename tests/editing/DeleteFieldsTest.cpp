// Taking fields out of the text: the listed fields go, nested ones and
// those around others included, their results stay as plain text, fields
// not listed stay, and one undo step takes it all back.
#include "editing/DeleteFields.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/FieldPlaces.h"
#include "editing/EditingTestSupport.h"

namespace qm::test {
namespace {

class DeleteFieldsTest : public EditingFixture {};

TEST_F(DeleteFieldsTest, ListedFieldsGoAndTheirResultsStay) {
  Object(kFieldField, kFieldTypeTOC)->text = u"TOC";
  Object(kFieldField, kFieldTypeHyperlink)->text = u"HYPERLINK \\l \"a\"";
  Object(kFieldField, kFieldTypeDate)->text = u"DATE";
  Object(kFieldField, kFieldTypePage)->text = u"PAGE";
  P(u"[0[1One]1 [2today]2", u"]0");
  P(u"page [31]3");
  doc.SetFlag(kFlagFieldListDirty, true);
  const std::string before = Dump();
  std::vector<TField*> fields = {objects[0], objects[1], objects[3]};
  PerformCommand(doc, dcDeleteFields, &fields);
  EXPECT_EQ(Shown(), "One [2today]2¶|page 1¶");
  ASSERT_EQ(doc.UndoList.size(), 1u);
  ExpectUndoRedo(before, Dump());
}

}  // namespace
}  // namespace qm::test
