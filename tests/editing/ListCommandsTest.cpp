/*
 * Applies a list to a selection and takes it off again, with each command one step that undo can
 * reverse. The tests fill the fixture's document with paragraphs, add a list definition, select by
 * paragraph and offset, run the command, then read list, level and left indent back from the
 * paragraph formats.
 */
#include "editing/ListCommands.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/AttrAccess.h"
#include "document/AutoLists.h"
#include "editing/EditingTestSupport.h"

namespace qm::test {
namespace {

class ListCommands : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    doc.Styles.AddDefaultStyles();
  }
  // Levels get left indents of 360, 720, 1080 and so on, so an indent read back tells which level
  // was applied. doc.ListDefs owns the result.
  TAutoList& NewList(bool singleLevel) {
    doc.ListDefs.push_back(NewAutoList());
    TAutoList& list = *doc.ListDefs.back();
    if (singleLevel) list.flags |= kListSingleLevel;
    for (int level = 0; level < kListLevelCount; ++level) {
      SetAttr(list.Level(level).parFormat, kParLeftIndent, 360 * (level + 1));
      SetAttr(list.Level(level).parFormat, kParFirstIndent, -360);
    }
    return list;
  }
  std::int32_t ListOf(std::int32_t p) const { return GetAttr(doc.Par(p).format, kParList); }
  std::int32_t LevelOf(std::int32_t p) const { return GetAttr(doc.Par(p).format, kParListLevel); }
};

TEST_F(ListCommands, TypedMarkersGoAndTheParagraphsJoinTheList) {
  P(u"> apple");  // the fixture reads "*" as a note mark
  P(u"1. pear");
  P(u"\u2022\tplum");
  P(u"(iv) fig");
  P(u"plain words");
  P(u">not a marker");
  TAutoList& list = NewList(true);
  const std::string before = Dump();
  Select(doc, {R(0, 0, 5, 3)});
  PerformCommand(doc, dcApplyList, &list);
  const char* expected[] = {"apple", "pear", "plum", "fig", "plain words", ">not a marker"};
  for (std::int32_t p = 0; p < 6; ++p) {
    EXPECT_EQ(PlainText(doc, p), expected[p]);
    EXPECT_EQ(ListOf(p), static_cast<std::int32_t>(list.Ref()));
    EXPECT_EQ(GetAttr(doc.Par(p).format, kParLeftIndent), 360);
  }
  ASSERT_EQ(doc.UndoList.size(), 1u);

  // Only paragraphs 1 and 2 lose the list. This is a second undo step, hence the two undos.
  Select(doc, {R(1, 0, 2, 2)});
  PerformCommand(doc, dcRemoveListFormat);
  EXPECT_EQ(ListOf(1), 0);
  EXPECT_EQ(ListOf(2), 0);
  EXPECT_EQ(ListOf(3), static_cast<std::int32_t>(list.Ref()));
  doc.Undo();
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(ListCommands, ThreeIndentsGiveLevelsInTheirOrder) {
  const std::int32_t indents[] = {720, 0, 1440, 720};
  for (const std::int32_t indent : indents) SetAttr(P(u"item").format, kParLeftIndent, indent);
  TAutoList& list = NewList(false);
  Select(doc, {R(0, 0, 3, 4)});
  PerformCommand(doc, dcApplyList, &list);
  // The distinct indents in order are 0, 720, 1440, which become levels 0, 1, 2; both 720
  // paragraphs share level 1. The list's indents then replace them, so 1440 ends as 1080.
  const std::int32_t levels[] = {1, 0, 2, 1};
  for (std::int32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(LevelOf(p), levels[p]) << p;
    EXPECT_EQ(GetAttr(doc.Par(p).format, kParLeftIndent), 360 * (levels[p] + 1)) << p;
  }
}

}  // namespace
}  // namespace qm::test
