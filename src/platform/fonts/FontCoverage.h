// Which installed fonts have a glyph for a character, from fontconfig: a font
// covers a character when its character set holds it.
#pragma once

#include <string>
#include <string_view>

namespace qm::platform {

// True when the font that the family name resolves to (fontconfig's own
// substitution included, so an unknown family means the default font) has
// the character.
bool FontCoversChar(std::string_view family, char32_t character);

// The family of an installed font that covers the character, preferring
// fonts like `family`; empty when no installed font covers it.
std::string FindFamilyCoveringChar(std::string_view family, char32_t character);

}  // namespace qm::platform
