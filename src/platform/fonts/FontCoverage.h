// Which fonts have a glyph for a character: a face registered with the font
// layer when its family has one, else fontconfig's character set of the font
// the family resolves to.
#pragma once

#include <string>
#include <string_view>

namespace qm::platform {

// The character set of the font a family name resolves to (fontconfig's own
// substitution included, so an unknown family means the default font).
// Handles live as long as the process; null when fontconfig has no font.
struct TCoverage;
const TCoverage* CoverageOf(std::string_view family);
bool Covers(const TCoverage* coverage, char32_t character);

inline bool FontCoversChar(std::string_view family, char32_t character) {
  return Covers(CoverageOf(family), character);
}

// True when a face is registered for the family, or fontconfig knows a font
// of exactly this family (no substitution).
bool IsFamilyInstalled(std::string_view family);

// The family of an installed font that covers the character, preferring
// fonts like `family`; empty when no installed font covers it.
std::string FindFamilyCoveringChar(std::string_view family, char32_t character);

// Makes later queries ask fontconfig and the registered faces again (the
// installed fonts changed). Coverage handles handed out stay valid.
void ForgetFontCoverage();

}  // namespace qm::platform
