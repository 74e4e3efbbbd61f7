// Picture files inserted into a document: the kind recognised from the
// file's first bytes (its extension only when they tell nothing), the
// checks that a PNG or JPEG file is whole before it is kept, and the new
// shape that carries the picture.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "core/TextLocalization.h"
#include "core/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/Shapes.h"
#include "editing/InsertDelete.h"
#include "platform/base/FileIO.h"

namespace qm {
namespace {

// The largest picture file read whole (the pictures loaded in all
// documents together are kept below 256 MiB as well).
constexpr std::size_t kMaxPictureFileBytes = 256u * 1024 * 1024;

// A picture pixel is 15 twips (96 pixels per inch).
constexpr std::int32_t kTwipsPerPixel = 15;
constexpr std::int32_t kMaxPictureSide = 65535;

using TBytes = std::vector<std::uint8_t>;

// The extensions by picture kind; ".jpeg" also names a JPEG file.
constexpr std::array<std::u16string_view, 7> kPictureExtensions{u".bmp", u".wmf", u".emf", u".jpg",
                                                                u".gif", u".png", u".svg"};

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t BigEndian32(const TBytes& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

std::uint32_t BigEndian16(const TBytes& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 8) | std::uint32_t{bytes[at + 1]};
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

bool ValidSides(std::uint32_t width, std::uint32_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

// A PNG file whose chunks are whole and sound: IHDR first, image data, IEND
// last, every checksum right.
std::optional<TLoadedPicture> LoadPng(const TBytes& bytes) {
  if (bytes.size() < 8 + 25 ||
      !std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin()))
    return std::nullopt;
  std::size_t at = 8;
  bool header = false, data = false, end = false;
  TLoadedPicture picture;
  while (at + 12 <= bytes.size() && !end) {
    const std::uint32_t length = BigEndian32(bytes, at);
    if (length > bytes.size() - at - 12) return std::nullopt;
    const std::uint32_t type = BigEndian32(bytes, at + 4);
    if (Crc32(&bytes[at + 4], length + 4) != BigEndian32(bytes, at + 8 + length))
      return std::nullopt;
    constexpr std::uint32_t kIHDR = 0x49484452, kIDAT = 0x49444154, kIEND = 0x49454E44;
    if (!header && type != kIHDR) return std::nullopt;
    if (type == kIHDR) {
      if (header || length != 13) return std::nullopt;
      header = true;
      picture.widthPixels = static_cast<std::int32_t>(BigEndian32(bytes, at + 8));
      picture.heightPixels = static_cast<std::int32_t>(BigEndian32(bytes, at + 12));
      if (!ValidSides(BigEndian32(bytes, at + 8), BigEndian32(bytes, at + 12))) return std::nullopt;
    }
    data = data || type == kIDAT;
    end = type == kIEND;
    at += 12 + length;
  }
  if (!header || !data || !end) return std::nullopt;
  picture.graphic.kind = kGraphicPng;
  picture.graphic.data = bytes;
  return picture;
}

// A JPEG file with a frame header that gives its size.
std::optional<TLoadedPicture> LoadJpeg(const TBytes& bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before the data
    const std::uint32_t length = BigEndian16(bytes, at + 2);
    if (length < 2 || at + 2 + length > bytes.size()) return std::nullopt;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7) return std::nullopt;
      const std::uint32_t height = BigEndian16(bytes, at + 5);
      const std::uint32_t width = BigEndian16(bytes, at + 7);
      if (!ValidSides(width, height)) return std::nullopt;
      TLoadedPicture picture;
      picture.widthPixels = static_cast<std::int32_t>(width);
      picture.heightPixels = static_cast<std::int32_t>(height);
      picture.graphic.kind = kGraphicJpeg;
      picture.graphic.data = bytes;
      return picture;
    }
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<TLoadedPicture> LoadAsKind(int kind, const TBytes& bytes) {
  switch (kind) {
    case kPicturePng:
      return LoadPng(bytes);
    case kPictureJpeg:
      return LoadJpeg(bytes);
    default:
      if (const auto& load = InsertDeleteServices().loadPicture) return load(kind, bytes);
      return std::nullopt;
  }
}

void PlaceShapeOnTop(TDoc& doc, TShape& shape) {
  std::int32_t top = -1;
  for (const auto& other : doc.Shapes) {
    if (other->layer == shape.layer) top = std::max(top, other->props.zOrder);
  }
  shape.props.zOrder = top + 1;
}

}  // namespace

int DetectPictureKind(const std::vector<std::uint8_t>& head) {
  auto startsWith = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    return head.size() >= at + bytes.size() &&
           std::equal(bytes.begin(), bytes.end(), head.begin() + static_cast<std::ptrdiff_t>(at));
  };
  if (head.size() >= kPngSignature.size() &&
      std::equal(kPngSignature.begin(), kPngSignature.end(), head.begin()))
    return kPicturePng;
  if (startsWith(0, {'G', 'I', 'F'})) return kPictureGif;
  if (startsWith(6, {'J', 'F', 'I', 'F'}) || startsWith(6, {'E', 'x', 'i', 'f'}) ||
      startsWith(0, {0xFF, 0xD8, 0xFF, 0xDB}) || startsWith(0, {0xFF, 0xD8, 0xFF, 0xEE}))
    return kPictureJpeg;
  return -1;
}

int PictureKindOfExtension(std::u16string_view fileName) {
  const std::size_t dot = fileName.rfind(u'.');
  if (dot == std::u16string_view::npos) return -1;
  std::u16string extension(fileName.substr(dot));
  for (char16_t& c : extension) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  if (extension == u".jpeg") return kPictureJpeg;
  const auto at = std::find(kPictureExtensions.begin(), kPictureExtensions.end(), extension);
  return at == kPictureExtensions.end() ? -1 : static_cast<int>(at - kPictureExtensions.begin());
}

TShape* InsertPictureFile(TDoc& document, const std::u16string& fileName, int kind,
                          std::uint32_t flags) {
  // A picture's backing file and the drive letters of stored paths belong to
  // the picture store and the shell; here the file is read whole.
  std::string contents;
  const bool read =
      !platform::ReadWholeFile(Utf16ToUtf8(fileName), kMaxPictureFileBytes, contents).has_value();
  std::optional<TLoadedPicture> picture;
  if (read) {
    const TBytes bytes(contents.begin(), contents.end());
    if (kind == kPictureDetect || kind == kPictureDetectToo) {
      const TBytes head(
          bytes.begin(),
          bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 24)));
      kind = DetectPictureKind(head);
      if (kind < 0) kind = PictureKindOfExtension(fileName);
    }
    if (kind >= 0) picture = LoadAsKind(kind, bytes);
    for (int other = kPictureBitmap; !picture && other <= kPicturePng; ++other) {
      if (other != kind) picture = LoadAsKind(other, bytes);
    }
  }
  if (!picture) {
    if (!(flags & kPictureNoMessage)) {
      UserInterface().MessageBox(FormatUiText(kTxtErrorOpeningPicture, Utf16ToUtf8(fileName)),
                                 TMsgKind::kError, kBtnOK);
    }
    return nullptr;
  }
  auto shape = std::make_unique<TShape>();
  shape->graphic = std::move(picture->graphic);
  shape->props.naturalWidth = picture->widthPixels * kTwipsPerPixel;
  shape->props.naturalHeight = picture->heightPixels * kTwipsPerPixel;
  if (!(flags & kPictureFreeAspect)) shape->props.Set(kPropLockAspectRatio, 1);
  PlaceShapeOnTop(document, *shape);
  document.Shapes.push_back(std::move(shape));
  return document.Shapes.back().get();
}

}  // namespace qm
