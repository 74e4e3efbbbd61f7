// The face that measures a family in a style: a face registered with the
// process (a test font, or a font the program brings), else the installed
// font fontconfig resolves the family to, else a built-in stand-in, so that
// measuring always has a face.
#pragma once

#include <memory>
#include <string_view>

#include "platform/fonts/FontFace.h"

namespace qm::platform {

// Never null. Families compare without regard to ASCII case. The Symbol
// family's codes are looked up by the characters they stand for when the face
// that serves it has no symbol character map (SymbolEncoding.h).
std::shared_ptr<IFontFace> FaceFor(std::string_view family, bool bold, bool italic);

// A face that serves the family in every style ahead of the installed fonts;
// a null face removes the registration. Call ForgetFaceMatches (or the font
// manager's FontsChanged) when faces already handed out must be looked up again.
void RegisterFace(std::string_view family, std::shared_ptr<IFontFace> face);
// The registered face of the family (serving Symbol codes as FaceFor does),
// or null.
std::shared_ptr<IFontFace> RegisteredFace(std::string_view family);

// Forgets which face serves which family (the installed fonts changed).
void ForgetFaceMatches();

// The stand-in used when no font can be opened: em 1000, ascent 800,
// descent 200, every character present and half an em wide.
std::shared_ptr<IFontFace> FallbackFace();

}  // namespace qm::platform
