// The small pictures that readers make up themselves: a one-pixel PNG of a
// colour (horizontal rules, and the blank picture that stands for a linked
// picture not yet fetched), and the test that a picture is that blank one.
#pragma once

#include <cstdint>
#include <vector>

namespace qm {

struct TDocGraphic;
class TShape;

// A PNG of one pixel in a Windows colour (red in the low byte).
std::vector<std::uint8_t> OnePixelPng(std::int32_t color);

// Makes a shape a horizontal rule: filled, without a line, 30 twips high
// unless it says otherwise, its picture one pixel of its fill colour.
void InitHorizontalRuleShape(TShape& shape);

// The picture a reader writes into an INCLUDEPICTURE field whose result is
// empty: one white pixel, shown one inch square.
std::vector<std::uint8_t> BlankPicturePng();
// True for that blank picture: the linked picture has still to be fetched.
bool IsBlankPicture(const TDocGraphic& graphic);

}  // namespace qm
