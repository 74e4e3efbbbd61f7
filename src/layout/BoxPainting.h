// Painting a layout box and its subtree: pages with their margin shading,
// header and footer areas laid out afresh for each page, floating shapes,
// the lines of line boxes (all, or only those a fragment touches), cell
// shading, table borders built from merged border segments (the stronger
// border wins where two meet), note and column separators, and on the
// screen the page decorations (text boundaries, selected shapes).
#pragma once

#include <cstdint>
#include <functional>

#include "canvas/Canvas.h"
#include "core/Formats.h"
#include "document/Document.h"
#include "layout/Boxes.h"

namespace qm {

// Paints the box with its top-left corner at (x, y) on the canvas. With a
// fragment only the lines its ranges touch are painted again (and the
// rectangles recorded with AddPaintedRect). Leaves the canvas's clip and
// the page tree as it found them.
void PaintBox(TBox& box, ICanvas& canvas, std::int32_t x, std::int32_t y,
              const TCompoundFragment* fragment);

// The border drawn where two borders meet: 1 when a prevails, -1 when b
// does, 0 when they are equal. A defined style beats an undefined one; of
// two styles a single line wins; of equal styles the wider; of equal widths
// the one whose flag byte is 0 when both flags are given and differ; then
// the darker (the automatic colour counts as black).
std::int32_t CompareBorders(const TBorder& a, const TBorder& b, const std::uint8_t* flagA = nullptr,
                            const std::uint8_t* flagB = nullptr);

// Brings the page fields of a header or footer up to date for the page it
// is about to be painted on; the field evaluation installs it.
using THeaderFooterFieldUpdate = std::function<void(TDoc&, TField& headerFooter, TPage& page)>;
void SetHeaderFooterFieldUpdate(THeaderFooterFieldUpdate update);
const THeaderFooterFieldUpdate& HeaderFooterFieldUpdate();

}  // namespace qm
