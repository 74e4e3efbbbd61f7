// The text of a laid-out box tree: one small document with a picture in its
// text, a table row of two cells and a floating shape, read whole.
#include "layout/BoxTreeDump.h"

#include <gtest/gtest.h>

#include "LayoutTestSupport.h"
#include "document/TableRows.h"

namespace qm::test {
namespace {

// Builds one small document through the fixture, paginates it and compares the whole dump of its
// box tree with a fixed text. The page sizes, texts and shape anchor chosen in the body determine
// the numbers in that text, so a change to either side must be carried over to the other.
class BoxTreeDumpTest : public LayoutFixture {};

TEST_F(BoxTreeDumpTest, PagesBoxesLinesCellsAndShapesReadInTreeOrder) {
  // Six lines of 240 twips plus two 1440 margins give the page height 4320, and ten characters of
  // 100 plus two margins give the width 3880.
  SetPage(6, 10);
  CodedPar(u"ab\uFFFCc");
  TableRow({u"x", u"yz"});
  TPar& last = Par(u"end");
  // The picture already took shape 0, so this one is shape 1. Its top, 1920, is the body's 1440
  // plus the anchor line's 480.
  AnchorShape(last, 1, 720, 480);
  PaginateAll();
  // Pixel edges are rounded one by one at 15 twips each: the second cell runs from 163 to 229, so
  // its line box is 66 pixels wide, the first one's 67.
  EXPECT_EQ(BoxTreeDump(doc),
            R"(page 0 section 0 tw[0,0,3880,4320] px[0,0,259,288] margins tw[0,1440,0,1440]
  box block tw[0,1440,3880,2880] px[0,96,259,192]
    box body tw[0,0,3880,1440] px[0,0,259,96] margins tw[1440,0,1440,0]
      box area story=0 tw[0,0,3880,1240] px[0,0,259,83] margins tw[1440,0,1440,0]
        box lines story=0 tw[0,0,3880,240] px[0,0,259,16] margins tw[1440,0,1440,0] fill 240
          line p0.0 chars 0+5 'a' top 0 height 240 baseline 0 x[0,0] segment top-set row 0
            picture shape 0 at 2 size 0x0
        table table-part table-start table-end story=0 tw[0,240,3880,480] px[0,16,259,32] margins tw[1440,0,1440,0] first-par 1 header-rows 0 extent tw[1440,0,3440,240]
          cell row 0 index 0 area cell-part new-cell cell-complete first-row story=0 tw[1440,0,2440,240] px[96,0,163,16] pars 1-1
            box lines story=0 tw[0,0,1000,240] px[0,0,67,16] fill 240
              line p1.0 chars 0+2 'x' top 0 height 240 baseline 0 x[0,0]
          cell row 0 index 1 area cell-part new-cell cell-complete first-row story=0 tw[2440,0,3440,240] px[163,0,229,16] pars 2-2
            box lines story=0 tw[0,0,1000,240] px[0,0,66,16] fill 240
              line p2.0 chars 0+3 'y' top 0 height 240 baseline 0 x[0,0]
          cell row 0 index -1 area cell-part row-end story=0 tw[3440,0,3460,0] px[229,0,231,0] margins tw[20,0,0,0] max 0 pars 3-3
            box lines story=0 tw[0,0,0,0] px[0,0,0,0] margins tw[20,0,0,0] fill 240
              line p3.0 chars 0+1 U+0005 top 0 height 240 baseline 0 x[0,0]
        box lines story=0 tw[0,480,3880,1240] px[0,32,259,83] margins tw[1440,0,1440,0] fill 720
          line p4.0 chars 0+4 'e' top 480 height 240 baseline 0 x[0,0] top-set
  shape 1 wrap 2 anchor p4.1 placed tw[1440,1920,2160,2400] drawn tw[1440,1920,2160,2400]
)");
}

}  // namespace
}  // namespace qm::test
