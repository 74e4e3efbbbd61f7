// The small pictures that readers make up themselves: a one-pixel PNG of a
// colour (horizontal rules, and the blank picture that stands for a linked
// picture not yet fetched), and the test that a picture is that blank one.
#pragma once

#include <cstdint>
#include <vector>

#include "document/DocGraphic.h"

namespace qm {

class TShape;

// A PNG of one pixel in a Windows colour (red in the low byte).
std::vector<std::uint8_t> OnePixelPng(std::int32_t color);

// The height of a horizontal line that gives none, twips.
inline constexpr std::int32_t kDefaultRuleHeight = 30;

// Makes the shape a horizontal line: the line's fixed properties (filled,
// no outline, 30 twips high unless given) and a one-pixel picture of its
// fill colour (white unless given).
void MakeHorizontalRulePicture(TShape& shape, TPictureBacking backing);

// The picture a reader writes into an INCLUDEPICTURE field whose result is
// empty: one white pixel, shown one inch square.
std::vector<std::uint8_t> BlankPicturePng();
// True for that blank picture: the linked picture has still to be fetched.
bool IsBlankPicture(const TDocGraphic& graphic);

}  // namespace qm
