// Recognising picture bytes and reading their header sizes.
#include "formats/PictureBytes.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/pictures/ColorReduction.h"
#include "core/pictures/Gif.h"
#include "core/pictures/Png.h"
#include "core/Twips.h"
#include "document/DocGraphic.h"
#include "formats/FormatResult.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// A picture pixel is 15 twips (96 pixels per inch).
constexpr std::int32_t kMaxPixels = 100000;

// Reads up to four bytes, most significant first: 00 00 01 00 gives 256. There is no bounds check,
// so the caller tests the size beforehand.
std::uint32_t BigEndian(const std::uint8_t* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// Walks from the last byte down to the first, so 01 00 gives 1. The caller has to make sure that
// at + count lies within the data.
std::uint32_t LittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

std::int32_t Signed32(std::uint32_t value) { return static_cast<std::int32_t>(value); }
// The narrowing to 16 bits restores the sign: 0xFFFF becomes -1.
std::int32_t Signed16(std::uint32_t value) { return static_cast<std::int16_t>(value); }

bool StartsWith(const std::vector<std::uint8_t>& bytes, std::string_view text, std::size_t at = 0) {
  // The size test comes first, so data shorter than the text is simply no match and is not read
  // past its end.
  return bytes.size() >= at + text.size() &&
         std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

bool LooksLikeSvg(const std::vector<std::uint8_t>& bytes) {
  // Only the first 1024 bytes are searched; a tag that begins after a longer prologue is not
  // found.
  const std::size_t head = std::min<std::size_t>(bytes.size(), 1024);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), head);
  return text.find("<svg") != std::string_view::npos;
}

std::int32_t HundredthsOfMmToTwips(std::int64_t value) {
  // Negative sizes become 0. The product is formed in 64 bits, and the upper clamp keeps the
  // result within 32 bits; 2540 hundredths of a millimetre give one inch of twips.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, 10'000'000) * kTwipsPerInch / 2540);
}

}  // namespace

bool PictureHeaderSize(std::uint8_t kind, const std::vector<std::uint8_t>& data,
                       std::int32_t& width, std::int32_t& height) {
  // The IHDR chunk comes first in a PNG, which puts the big-endian width at offset 16 and the
  // height at 20; hence the minimum of 24 bytes.
  if (kind == kGraphicPng && data.size() >= 24 && data[0] == 0x89 && data[1] == 'P') {
    width = static_cast<std::int32_t>(std::min<std::uint32_t>(BigEndian(&data[16], 4), kMaxPixels));
    height =
        static_cast<std::int32_t>(std::min<std::uint32_t>(BigEndian(&data[20], 4), kMaxPixels));
    return true;
  }
  if (kind != kGraphicJpeg || data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  std::size_t at = 2;
  // Walks the JPEG segments until a frame header turns up. The bound keeps the furthest byte read,
  // at + 8, inside the data.
  while (at + 9 < data.size()) {
    if (data[at] != 0xFF) return false;
    const std::uint8_t marker = data[at + 1];
    // A marker may be preceded by extra FF fill bytes; they are skipped one at a time.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // C0 to CF start a frame, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding
    // conditions), whose bytes hold no picture size.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // After the marker, the length and the precision byte come the height and then the width,
      // two bytes each.
      height = static_cast<std::int32_t>(BigEndian(&data[at + 5], 2));
      width = static_cast<std::int32_t>(BigEndian(&data[at + 7], 2));
      return true;
    }
    // The length counts its own two bytes but not the marker: a length of 16 moves on by 18. Even
    // a length of 0 advances by 2, so the loop ends.
    at += 2 + BigEndian(&data[at + 2], 2);
  }
  return false;
}

void GifAsPng(std::vector<std::uint8_t>& bytes) {
  // The four letters cover both GIF87a and GIF89a.
  if (!StartsWith(bytes, "GIF8")) return;
  TReadResult<TBitmap> frame = GifFirstFrame(bytes);
  if (!frame) return;
  std::vector<std::uint8_t> png = SavePng(*frame);
  if (!png.empty()) bytes = std::move(png);
}

void KeepReadPicture(TDocGraphic& graphic, std::uint8_t kind, std::span<const std::uint8_t> bytes,
                     TPictureBacking backing) {
  if (kind == kGraphicNone || graphic.AttachData(kind, bytes, backing)) return;
  throw EFormatFailure(TFormatFailure::kTooLarge,
                       "the pictures of the open documents would take more than " +
                           std::to_string(limits::kMaxPictureSpillBytes >> 20) + " MB");
}

// Tries the signatures from the strictest to the loosest. PNG and JPEG fall through to the shared
// header reading at the end; the other branches return with what they found.
TPictureBytesInfo InspectPictureBytes(const std::vector<std::uint8_t>& bytes) {
  TPictureBytesInfo info;
  if (StartsWith(bytes, "\x89PNG\r\n\x1A\n")) {
    info.kind = kGraphicPng;
  } else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    info.kind = kGraphicJpeg;
  } else if (bytes.size() >= 44 && LittleEndian(bytes, 0, 4) == 1 &&
             LittleEndian(bytes, 40, 4) == kEmfSignature) {
    // The frame of an enhanced metafile: hundredths of a millimetre.
    info.kind = kGraphicMetafile;
    // The frame is stored as left, top, right, bottom from offset 24. Subtracting in 64 bits keeps
    // extreme corners from overflowing.
    const std::int64_t width =
        std::int64_t{Signed32(LittleEndian(bytes, 32, 4))} - Signed32(LittleEndian(bytes, 24, 4));
    const std::int64_t height =
        std::int64_t{Signed32(LittleEndian(bytes, 36, 4))} - Signed32(LittleEndian(bytes, 28, 4));
    info.metafileExtX = static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 0, 10'000'000));
    info.metafileExtY = static_cast<std::int32_t>(std::clamp<std::int64_t>(height, 0, 10'000'000));
    info.widthTwips = HundredthsOfMmToTwips(width);
    info.heightTwips = HundredthsOfMmToTwips(height);
    return info;
  } else if (bytes.size() >= 22 && LittleEndian(bytes, 0, 4) == kPlaceableMetafileKey) {
    // A placeable Windows metafile: its bounds in units of 1/inch.
    info.kind = kGraphicMetafile;
    info.windowsMetafile = true;
    const std::int64_t units = LittleEndian(bytes, 14, 2);
    // Without units per inch the bounds say nothing of the size, which stays 0, and the division
    // is avoided. A box 1000 units wide at 1000 units per inch is one inch, so metafileExtX
    // becomes 2540.
    if (units > 0) {
      const std::int64_t width =
          Signed16(LittleEndian(bytes, 10, 2)) - std::int64_t{Signed16(LittleEndian(bytes, 6, 2))};
      const std::int64_t height =
          Signed16(LittleEndian(bytes, 12, 2)) - std::int64_t{Signed16(LittleEndian(bytes, 8, 2))};
      info.widthTwips =
          static_cast<std::int32_t>(std::clamp<std::int64_t>(width * kTwipsPerInch / units, 0, 10'000'000));
      info.heightTwips =
          static_cast<std::int32_t>(std::clamp<std::int64_t>(height * kTwipsPerInch / units, 0, 10'000'000));
      info.metafileExtX = static_cast<std::int32_t>(std::int64_t{info.widthTwips} * 2540 / kTwipsPerInch);
      info.metafileExtY = static_cast<std::int32_t>(std::int64_t{info.heightTwips} * 2540 / kTwipsPerInch);
    }
    return info;
  } else if (bytes.size() >= 18 &&
             (LittleEndian(bytes, 0, 2) == 1 || LittleEndian(bytes, 0, 2) == 2) &&
             LittleEndian(bytes, 2, 2) == 9) {
    // A metafile without the placeable header states no bounds, so the size stays 0.
    info.kind = kGraphicMetafile;
    info.windowsMetafile = true;
    return info;
  } else if (LooksLikeSvg(bytes)) {
    info.kind = kGraphicSvg;
    return info;
  } else {
    return info;
  }
  std::int32_t width = 0, height = 0;
  if (PictureHeaderSize(info.kind, bytes, width, height)) {
    info.widthTwips = std::clamp(width, 0, kMaxPixels) * kTwipsPerPixel;
    info.heightTwips = std::clamp(height, 0, kMaxPixels) * kTwipsPerPixel;
  }
  return info;
}

}  // namespace qm
