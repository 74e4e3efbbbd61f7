// The highlight layers of a painted view: which layers show and what they
// cover, the rectangles line and box painting collect for them, and their
// blending into the painted bitmap (solid for the selection, striped for
// locked ranges, chequered for occurrences and find results); with the
// Spotlight's dimming of everything outside the lit band.
#pragma once

#include <cstdint>

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "layout/PaintState.h"

namespace qm {

// Decides, for the paint that starts, which layers show and their fragments.
void PrepareHighlightLayers(TDoc& document);
bool HighlightLayerShown(TDoc& document, int layer);
// The fragment the layer highlights in this paint; none when it is not shown.
const TCompoundFragment* LayerFragment(TDoc& document, int layer);

// Adds a rectangle (window pixels) to the layer's region, inflated by 2
// pixels while a panel flashes the selection, clipped to the paint's clip.
void AddHighlightRect(TDoc& document, int layer, const TBoxRect& rect);
// The same for the layer being painted.
void AddUpdateRect(TDoc& document, std::int32_t left, std::int32_t top, std::int32_t right,
                   std::int32_t bottom);
void AddUpdateBounds(TDoc& document, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height);
// Records a rectangle repainted while a fragment is painted alone.
void AddPaintedRect(TDoc& document, const TBoxRect& rect);

// The blend patterns of the layers.
enum class THighlightPattern : std::uint8_t { kSolid, kStripes, kChequer };

// Blends every pixel of the rectangle that the pattern selects (by canvas
// x + y: the pixel's x + y plus the origin's) with the highlight colour:
// a dark colour lightens the pixel, a light one darkens it.
void BlendHighlightRect(const TPixelRows& rows, const TBoxRect& rect, TColor color,
                        THighlightPattern pattern, TBoxPoint origin);

// Blends the shown layers' regions into the bitmap.
void PaintHighlightLayers(TDoc& document, ICanvas& bitmap);

// Dims (or blurs) every pixel of the bitmap's clip outside the band,
// within rows top..bottom; level 0..4, 4 the strongest.
void DimOutsideBand(const TPixelRows& rows, const TBoxRect& clip, const TBoxRect& band,
                    std::int32_t top, std::int32_t bottom, std::int32_t level, bool blur);

}  // namespace qm
