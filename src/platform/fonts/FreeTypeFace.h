// Font files opened with FreeType: each file (and face index within it) is
// opened once and shared by everything that measures with it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/fonts/FontFace.h"

namespace qm::platform {

// The face, or nullptr when FreeType cannot open the file as a scalable font
// (missing, empty, damaged, or a bitmap-only font). Measuring never scales or
// hints through FreeType: advances are the design units of the hmtx table, so
// that widths do not depend on the machine's rendering settings.
std::shared_ptr<IFontFace> OpenFontFile(const std::string& path, int faceIndex = 0);

// How far a glyph's ink reaches above (top) and below (bottom, positive
// downwards) the baseline, in design units.
struct TGlyphInk {
  std::int32_t top = 0;
  std::int32_t bottom = 0;
};
// The ink of the character's glyph in a face that OpenFontFile opened (or
// one that looks characters up in such a face); nullopt for other faces and
// for characters the face lacks.
std::optional<TGlyphInk> GlyphInkOf(const IFontFace& face, char32_t character);

// Where a face that OpenFontFile opened comes from, and the style its font
// really has (so that writers can tell a stand-in regular face from a bold one).
struct TFaceSource {
  std::string path;
  int faceIndex = 0;
  bool bold = false;
  bool italic = false;
};
// nullopt for faces not opened from a file (test faces, the stand-in).
std::optional<TFaceSource> FaceSourceOf(const IFontFace& face);

// Drops the process's shared faces (after the installed fonts changed); faces
// still in use stay alive with their users.
void ForgetOpenedFontFiles();

}  // namespace qm::platform
