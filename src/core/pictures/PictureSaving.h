// Metafiles that hold one bitmap, for pictures saved in a metafile type
// that are not metafiles themselves: the bitmap stretched over the
// picture's size in one record.
#pragma once

#include <cstdint>
#include <vector>

#include "core/pictures/Bitmap.h"

namespace qm {

// A Windows metafile with a placeable header: the frame is the size in
// twips (scaled down in whole steps when a side passes 16-bit units), the
// bitmap drawn over it by one STRETCHDIB record. Empty for an empty bitmap
// or size.
std::vector<std::uint8_t> WmfOfBitmap(const TBitmap& bitmap, std::int32_t widthTwips,
                                      std::int32_t heightTwips);
// An enhanced metafile whose frame is the size in twips and whose one
// STRETCHDIBITS record draws the bitmap over it (at 96 pixels per inch).
// Empty for an empty bitmap or size.
std::vector<std::uint8_t> EmfOfBitmap(const TBitmap& bitmap, std::int32_t widthTwips,
                                      std::int32_t heightTwips);
// A Windows metafile without a placeable header given one whose frame is
// the size in twips; a placeable one is returned as it is.
std::vector<std::uint8_t> WithPlaceableHeader(std::vector<std::uint8_t> metafile,
                                              std::int32_t widthTwips, std::int32_t heightTwips);

}  // namespace qm
