// The characters a font maps, for showing every character of a font at once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qm::platform {

// The character codes of the font a family resolves to, ascending: the codes
// of its Unicode character map (a symbol font: of its symbol map) as FreeType
// reads it. A face not opened from a file (a test face, the stand-in) gives
// the codes from U+0020 to U+FFFF it has glyphs for.
std::vector<std::uint32_t> FontCharacterCodes(std::string_view family);

}  // namespace qm::platform
