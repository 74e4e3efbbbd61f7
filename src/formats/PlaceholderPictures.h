// The small pictures that readers make up themselves: a one-pixel PNG of a
// colour (horizontal rules, and the blank picture that stands for a linked
// picture not yet fetched), and the test that a picture is that blank one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "document/DocGraphic.h"

namespace qm {

class TPar;
class TShape;
class TShapeProps;

// A PNG of one pixel in a Windows colour (red in the low byte).
std::vector<std::uint8_t> OnePixelPng(std::int32_t color);

// The height of a horizontal line that gives none, twips.
inline constexpr std::int32_t kDefaultRuleHeight = 30;

// The fixed properties of every horizontal line: shape type 1 first,
// filled, no outline, standard, unshaded, a rule, and 30 twips high unless
// a positive height is given.
void InitHorizRuleProps(TShapeProps& props);

// The horizontal line a paragraph holds with no other character but its
// mark (format switches aside); null for any other paragraph.
const TShape* LoneHorizontalLine(const TPar& paragraph);

// The shape properties of a run of RTF groups "{\sp{\sn name}{\sv value}}"
// (the stored look of new horizontal lines); unknown names and values that
// are no number are skipped.
TShapeProps ShapePropsFromRtfGroups(std::string_view groups);

// Makes the shape a horizontal line: the fixed properties above and a
// one-pixel picture of its fill colour (white unless given).
void MakeHorizontalRulePicture(TShape& shape, TPictureBacking backing);

// The picture a reader writes into an INCLUDEPICTURE field whose result is
// empty: one white pixel, shown one inch square.
std::vector<std::uint8_t> BlankPicturePng();
// True for that blank picture: the linked picture has still to be fetched.
bool IsBlankPicture(const TDocGraphic& graphic);

}  // namespace qm
