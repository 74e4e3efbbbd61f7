// Font files opened with FreeType: each file (and face index within it) is
// opened once and shared by everything that measures with it.
#pragma once

#include <memory>
#include <string>

#include "platform/fonts/FontFace.h"

namespace qm::platform {

// The face, or nullptr when FreeType cannot open the file as a scalable font
// (missing, empty, damaged, or a bitmap-only font). Measuring never scales or
// hints through FreeType: advances are the design units of the hmtx table, so
// that widths do not depend on the machine's rendering settings.
std::shared_ptr<IFontFace> OpenFontFile(const std::string& path, int faceIndex = 0);

// Drops the process's shared faces (after the installed fonts changed); faces
// still in use stay alive with their users.
void ForgetOpenedFontFiles();

}  // namespace qm::platform
