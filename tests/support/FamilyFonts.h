// A font of a registered family at a pixel height, for tests that draw runs
// of glyphs on a canvas themselves.
#pragma once

#include <cstdint>

#include "core/FontManager.h"
#include "core/Formats.h"

namespace qm::testing {

// The family's font at a pixel height (negative: the em), in the styles
// asked for.
inline TSharedFont& FamilyFont(const char16_t* family, std::int32_t height, bool bold = false,
                               bool italic = false) {
  TFontFormat format;
  SetDefaultCharFormat(format);
  format[kCharFont] = FindOrAddFont(family).ref;
  format[kCharBold] = bold ? 1 : 0;
  format[kCharItalic] = italic ? 1 : 0;
  return FontManager().GetSharedFont(format, height);
}

}  // namespace qm::testing
