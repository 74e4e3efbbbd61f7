// The check an enhanced metafile passes before the SVG converter reads it.
// The converter trusts the sizes, offsets and counts inside the records and
// reads wherever they point; a damaged or hostile file would have it read
// past the end of its buffer.
#pragma once

#include <cstdint>
#include <span>

namespace qm::platform {

// Whether every record of the enhanced metafile lies within the bytes, from
// its header to its end-of-file record, and everything a record points to
// lies within the record itself: strings, glyph advances, point and polygon
// arrays, regions, palettes, bitmaps (header, colour table and the pixel
// rows of an uncompressed one, and at most limits::kMaxPicturePixels
// pixels), pen styles, gradient vertices and comment data. A record of a
// kind the converter reads fields from is at least as long as those fields.
// After a pass, the converter reads nothing outside the bytes, except the
// header's description, which it reads without bounds: clear it with
// ClearEmfDescription.
[[nodiscard]] bool EmfRecordsInBounds(std::span<const std::uint8_t> bytes);

// Makes the header of a metafile that passed EmfRecordsInBounds point to no
// description. The description names the program that wrote the file and
// changes nothing drawn, but the converter reads it as strings terminated by
// a zero it searches for past the record.
void ClearEmfDescription(std::span<std::uint8_t> bytes);

}  // namespace qm::platform
