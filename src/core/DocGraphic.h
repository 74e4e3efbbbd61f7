// The picture a shape holds, in its kind and its bytes as a reader found
// them: below the document model, so that a canvas draws one without it.
#pragma once

#include <cstdint>
#include <vector>

namespace qm {

enum TGraphicKind : std::uint8_t {
  kGraphicMetafile = 0,
  kGraphicPng = 1,
  kGraphicJpeg = 2,
  kGraphicSvg = 3,
  kGraphicNone = 255,
};

// The picture behind a shape: its kind and its bytes as a reader found them.
// Decoding happens when the picture is first needed.
struct TDocGraphic {
  std::uint8_t kind = kGraphicNone;
  std::vector<std::uint8_t> data;
  // The header of a Windows metafile.
  std::int32_t metafileMapMode = 8;
  std::int32_t metafileExtX = 0;
  std::int32_t metafileExtY = 0;
  std::uint8_t isWindowsMetafile = 0;  // kind 0: a Windows (not enhanced) metafile
};

}  // namespace qm
