// A readable text of a laid-out document's box tree, one item a line and
// indented by depth, so that a layout change shows as a text difference:
// stored beside golden pictures and compared before their pixels, and the
// first thing to print when a layout looks wrong.
//
//   page 0 section 0 tw[0,0,5760,4320] px[10,10,394,298] margins tw[0,720,0,720]
//     box block tw[0,720,5760,3600] px[0,48,384,240]
//       box body tw[0,0,5760,2880] px[0,0,384,192] margins tw[720,0,720,0]
//         box area story=0 tw[0,0,5760,760] px[0,0,384,51] margins tw[720,0,720,0]
//           box lines story=0 tw[0,0,5760,240] px[0,0,384,16] margins tw[720,0,720,0] fill 240
//             line p0.0 chars 0+8 'D' top 0 height 240 baseline 13 x[0,3200]
//               picture shape 0 at 3 size 1440x720
//           table table-part table-start story=0 tw[...] px[...] first-par 1 header-rows 0 ...
//             cell row 0 index 0 area cell-part new-cell first-row ... pars 1-1
//     shape 1 wrap 2 anchor p4.1 placed tw[1440,1920,2160,2400] drawn tw[1440,1920,2160,2400]
//
// A box gives its kind, flags and story, its rectangle in twips (tw) and in
// pixels (px), both relative to its parent's (a page's pixels are in the
// view), the margins, height limit and fill height that differ from a fresh
// box's, and a table's or cell's place in its table. A line gives its
// paragraph and index in it, its first character and count, the first
// character itself (printable ASCII as it is, else U+XXXX), its top and
// height in twips, its baseline in pixels below its top, and the x of its
// start and end in layout units (1/16 pixel); a line of another box shows
// as "line elsewhere". A page ends with its floating shapes in page twips.
// Objects are named by their index in the document's lists, never by
// address, and children come in the tree's order, so the text is the same
// on every run with the same fonts.
#pragma once

#include <string>

namespace qm {

class TBox;
class TDoc;

// Every laid-out page of the document.
std::string BoxTreeDump(TDoc& document);
// One subtree, also one built by hand and not yet in a page.
std::string BoxTreeDump(const TBox& box);

}  // namespace qm
