// Font programs for embedding: a face cut down to the glyphs a document
// uses, glyph ids kept as they were (so that writers may use them as
// character ids), through HarfBuzz's subsetter; when subsetting fails, the
// face alone, taken out of its collection.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/fonts/FreeTypeFace.h"

namespace qm::platform {

struct TFontProgram {
  // TrueType outlines ("glyf") or CFF outlines in an OpenType wrapper ("OTTO").
  enum class TOutlines : std::uint8_t { kTrueType, kCff };
  TOutlines outlines = TOutlines::kTrueType;
  bool subset = false;             // false: the whole face
  std::vector<std::uint8_t> data;  // an sfnt file of one face; empty when unreadable
};

// The face of the file cut down to the glyphs (glyph 0 is always kept).
TFontProgram SubsetFontFile(const TFaceSource& file, std::span<const std::uint32_t> glyphs);

// The face at the index as a font file of its own, from its tables (a
// collection member becomes a plain font file); empty when it cannot be read.
std::vector<std::uint8_t> StandaloneFace(const std::string& path, int faceIndex);

}  // namespace qm::platform
