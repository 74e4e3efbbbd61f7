/*
 * Checks how a pasted list is matched with a list already in the document, and how pasted items
 * are then moved over to that list. The fixture lays out plain paragraphs. Each test adds list
 * definitions and makes chosen paragraphs items by storing a list's Ref() in their kParList
 * attribute. It then either asks FindAdjacentList about a fragment covering one paragraph or runs
 * MergeInsertedLists and undoes it.
 */
#include "editing/ListMerge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "document/AutoLists.h"
#include "document/NumberFormats.h"
#include "editing/EditingTestSupport.h"

namespace qm::test {
namespace {

class ListMerge : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    doc.Styles.AddDefaultStyles();
    for (int i = 0; i < 20; ++i) P(u"text");
  }
  TAutoList& NewList(std::int32_t numberingStyle) {
    doc.ListDefs.push_back(NewAutoList());
    // The reference is to the object the entry points at, not to the entry itself, so a test can
    // hold one list while a later call adds another to ListDefs.
    TAutoList& list = *doc.ListDefs.back();
    list.flags |= kListSingleLevel;
    list.Level(0).numberingStyle = numberingStyle;
    SetAttr(list.Level(0).parFormat, kParLeftIndent, 360);
    return list;
  }
  void MakeItems(const TAutoList& list, const std::vector<std::int32_t>& items) {
    // Membership is cleared everywhere first, so only the paragraphs in items belong to a list
    // afterwards. The cases of one test share a document and rely on this.
    for (std::int32_t p = 0; p < doc.ParCount(); ++p) SetAttr(doc.Par(p).format, kParList, 0);
    for (const std::int32_t p : items) {
      SetAttr(doc.Par(p).format, kParList, static_cast<std::int32_t>(list.Ref()));
    }
  }
  TCompoundFragment Paragraph(std::int32_t p) {
    TCompoundFragment fragment;
    TDocRange range;
    MakeRange(range, p, 0, p, doc.Par(p).length);
    fragment.Range(0) = range;
    return fragment;
  }
};

// Which list the fragment's paragraph continues: a bulleted one from
// anywhere in the story; a numbered one when its items are near enough.
TEST_F(ListMerge, AnAdjacentListIsIdenticalAndNearEnoughWhenItNumbers) {
  struct TCase {
    const char* what;
    bool bullets;
    std::vector<std::int32_t> items;
    std::int32_t fragment;
    bool found;
  };
  // The reach of a numbered list grows with the spacing of its items: a block at 3, 4, 5 reaches
  // paragraph 6 but not 8, while items at 0, 4, 8 reach 15 but not 17.
  const TCase cases[] = {
      {"next to a block of items", false, {3, 4, 5}, 6, true},
      {"a block of items further off", false, {3, 4, 5}, 8, false},
      {"a lone item ten paragraphs off", false, {2}, 12, true},
      {"a lone item eleven paragraphs off", false, {2}, 13, false},
      {"items four apart, seven past the last", false, {0, 4, 8}, 15, true},
      {"items four apart, nine past the last", false, {0, 4, 8}, 17, false},
      {"bullets far off", true, {0}, 19, true},
      {"no items at all", true, {}, 5, false},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.what);
    const std::int32_t style = test.bullets ? kNumberingFirstBullet : 0;
    // Lists from earlier cases stay in ListDefs but have no items left once MakeItems has run, so
    // only this pass's list can be found.
    TAutoList& existing = NewList(style);
    const TAutoList& pasted = NewList(style);
    MakeItems(existing, test.items);
    const TCompoundFragment fragment = Paragraph(test.fragment);
    EXPECT_EQ(FindAdjacentList(doc, pasted, &fragment), test.found ? &existing : nullptr);
  }
}

TEST_F(ListMerge, AListOfAnotherDefinitionOrLinkedByAStyleIsNotContinued) {
  TAutoList& existing = NewList(kNumberingFirstBullet);
  MakeItems(existing, {4});
  const TCompoundFragment fragment = Paragraph(5);
  const TAutoList& numbered = NewList(0);
  EXPECT_EQ(FindAdjacentList(doc, numbered, &fragment), nullptr);
  // A definition that does match, asked about the same fragment, shows that the null above came
  // from the numbering style and not from the distance.
  const TAutoList& same = NewList(kNumberingFirstBullet);
  EXPECT_EQ(FindAdjacentList(doc, same, &fragment), &existing);
  SetAttr(doc.Styles[0].parFormat, kParList, static_cast<std::int32_t>(existing.Ref()));
  EXPECT_EQ(FindAdjacentList(doc, same, &fragment), nullptr);
}

// Merging gives the pasted items the list and the indents its items have,
// and leaves the selection alone.
TEST_F(ListMerge, PastedItemsTakeTheAdjacentListAndItsIndents) {
  TAutoList& existing = NewList(kNumberingFirstBullet);
  TAutoList& pasted = NewList(kNumberingFirstBullet);
  MakeItems(existing, {2, 3});
  // 900 differs from the 360 in the list's own level, so finding it on paragraph 4 later proves
  // that the indent came from the neighbouring items.
  for (const std::int32_t p : {2, 3}) SetAttr(doc.Par(p).format, kParLeftIndent, 900);
  SetAttr(doc.Par(4).format, kParList, static_cast<std::int32_t>(pasted.Ref()));
  const std::string before = Dump();
  Select(doc, {R(7, 0, 7, 2)});
  Run([&] {
    MergeInsertedLists(doc, {&pasted});
    EXPECT_EQ(ComparePos(doc.Selection.Range(0).start, MakePos(7, 0)), 0);
    EXPECT_EQ(ComparePos(doc.Selection.Range(0).end, MakePos(7, 2)), 0);
    EXPECT_TRUE(IsFragmentEmpty(&doc.PostActions().Selection));
  });
  EXPECT_EQ(GetAttr(doc.Par(4).format, kParList), static_cast<std::int32_t>(existing.Ref()));
  EXPECT_EQ(GetAttr(doc.Par(4).format, kParLeftIndent), 900);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

}  // namespace
}  // namespace qm::test
