// What the bytes of a picture file say of themselves: their kind as the
// model stores pictures (PNG, JPEG, SVG, Windows or enhanced metafile) and
// the size their header states. Readers that take pictures out of packages
// or streams share it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qm {

class TDocGraphic;
enum class TPictureBacking : std::uint8_t;

struct TPictureBytesInfo {
  std::uint8_t kind = 255;  // TGraphicKind; kGraphicNone when not a kind the model keeps
  bool windowsMetafile = false;
  // The picture's own size in twips; 0 when the header gives none.
  std::int32_t widthTwips = 0;
  std::int32_t heightTwips = 0;
  // A metafile's frame in hundredths of a millimetre.
  std::int32_t metafileExtX = 0;
  std::int32_t metafileExtY = 0;
};

TPictureBytesInfo InspectPictureBytes(const std::vector<std::uint8_t>& bytes);

// Keeps the bytes as the picture of a shape being read. The document is too
// large (EFormatFailure) when the pictures already kept leave no room for
// them: opened without some of its pictures, saving it would lose them.
// Bytes of no known kind are not kept.
void KeepReadPicture(TDocGraphic& graphic, std::uint8_t kind, std::span<const std::uint8_t> bytes,
                     TPictureBacking backing);

// The model keeps no GIF: a GIF's bytes become a PNG of its first frame.
// Other bytes, and a GIF that does not decode, stay as they are.
void GifAsPng(std::vector<std::uint8_t>& bytes);

// The pixel size that a PNG or JPEG picture states in its header.
bool PictureHeaderSize(std::uint8_t kind, const std::vector<std::uint8_t>& data,
                       std::int32_t& width, std::int32_t& height);

}  // namespace qm
