// Tests of border and shading groups: which neighbours share a paragraph's
// frame, and the bounds a group does not cross.
#include "document/BorderGroups.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"

namespace qm {
namespace {

using TGroup = std::pair<std::int32_t, std::int32_t>;

class BorderGroupsTest : public ::testing::Test {
 protected:
  TDoc doc;

  // A main-text paragraph with border set 1 and the given attributes.
  TPar& Par(std::vector<std::pair<int, std::int32_t>> attributes, int ending = kTagSpecialChar) {
    TPar& par = doc.ParCount() == 1 && doc.Par(0).length == 0 ? doc.Par(0) : doc.AppendPar();
    SetAttr(par.format, kParBorderSet, 1);
    for (const auto& [index, value] : attributes) SetAttr(par.format, index, value);
    par.AppendText(u"x");
    if (ending == kTagCellEnd) {
      par.AppendTag(kTagCellEnd, 0);
    } else {
      par.AppendTag(kTagSpecialChar, kSpecialParMark);
    }
    return par;
  }
};

TEST_F(BorderGroupsTest, NeighboursWithTheSameBordersAndIndentsShareTheGroup) {
  Par({});                                         // 0
  Par({{kParLeftIndent, 2}});                      // 1: near-equal indent
  Par({{kParFirstIndent, 360}});                   // 2: both first-line indents 0 or more
  Par({{kParLeftIndent, 360}});                    // 3: another indent
  Par({{kParFirstIndent, -360}});                  // 4: a hanging indent
  Par({{kParBorderSet, 0}});                       // 5: no borders
  Par({{kParTableLevel, 1}}, kTagCellEnd);         // 6: a cell of its own
  Par({{kParTableLevel, 1}});                      // 7: the next cell's paragraphs
  Par({{kParTableLevel, 1}}, kTagCellEnd);         // 8
  const std::vector<TGroup> expected = {{0, 2}, {0, 2}, {0, 2}, {3, 3}, {4, 4},
                                        {5, 5}, {6, 6}, {7, 8}, {7, 8}};
  for (std::int32_t p = 0; p < static_cast<std::int32_t>(expected.size()); ++p) {
    EXPECT_EQ(BorderGroupOfPar(doc, p), expected[static_cast<std::size_t>(p)]) << p;
  }
}

TEST_F(BorderGroupsTest, AShadingGroupHoldsOnlyShadedParagraphs) {
  Par({{kParShading, 0xFFFF00}});
  Par({{kParShading, 0x00FF00}});
  Par({});
  EXPECT_EQ(ShadingGroupOfPar(doc, 0), (TGroup{0, 1}));
  EXPECT_EQ(ShadingGroupOfPar(doc, 1), (TGroup{0, 1}));
  EXPECT_EQ(BorderGroupOfPar(doc, 0), (TGroup{0, 2}));
}

}  // namespace
}  // namespace qm
