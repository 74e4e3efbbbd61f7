// Picture files inserted into a document: the kind recognised from the
// file's first bytes (its extension only when they tell nothing), each kind
// decoded once to prove it whole and learn its size, GIF and bitmap files
// kept as PNG, and the new shape that carries the picture.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "core/pictures/Bmp.h"
#include "core/pictures/ColorReduction.h"
#include "core/pictures/Gif.h"
#include "core/pictures/Jpeg.h"
#include "core/pictures/Png.h"
#include "core/pictures/Svg.h"
#include "core/TextLocalization.h"
#include "core/Twips.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/Shapes.h"
#include "editing/InsertDelete.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// A picture pixel is 15 twips (96 pixels per inch).
// The size of a metafile whose header gives none: an inch square.
constexpr std::int32_t kUnsizedMetafilePixels = 96;

using TBytes = std::vector<std::uint8_t>;

// The extensions by picture kind; ".jpeg" also names a JPEG file.
constexpr std::array<std::u16string_view, 7> kPictureExtensions{u".bmp", u".wmf", u".emf", u".jpg",
                                                                u".gif", u".png", u".svg"};

// The file being inserted and how its picture is to be kept.
struct TPictureSource {
  // Held by reference, so a source must not outlive the buffer it was made from; InsertPictureFile
  // keeps both in the same block.
  const TBytes& bytes;
  std::string path;
  std::uint32_t flags;
  TPictureBacking backing;
};

// A picture made from the file, with its size in pixels.
struct TLoadedPicture {
  TDocGraphic graphic;
  TPixelSize size;
};

// Reads bytes at to at + 3 without a bounds check, so the caller has to test the length first.
// LoadPngFile asks for 24 bytes because its last read covers bytes 20 to 23.
std::uint32_t BigEndian32(const TBytes& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// The file's own bytes as the picture: the file itself when it may be
// adopted, else a copy.
std::optional<TLoadedPicture> KeepFile(const TPictureSource& source, std::uint8_t kind,
                                       TPixelSize size) {
  TLoadedPicture picture{{}, size};
  // The loaders only measure the picture; this is the one place where the file is adopted or its
  // bytes are copied. Either way can fail, and then the loader reports no picture.
  const bool kept = (source.flags & kPictureBackingFile)
                        ? picture.graphic.AttachFile(kind, source.path, true, source.backing)
                        : picture.graphic.AttachData(kind, source.bytes, source.backing);
  if (!kept) return std::nullopt;
  return picture;
}

// A decoded bitmap kept as a PNG file of its own.
std::optional<TLoadedPicture> KeepAsPng(const TPictureSource& source, TBitmap& bitmap) {
  // The pixels no longer match the file on disk, so the PNG is always attached as data, even when
  // the flags ask for the file itself to back the picture.
  TLoadedPicture picture{{}, {bitmap.Width(), bitmap.Height()}};
  if (!picture.graphic.AttachData(kGraphicPng, SavePng(bitmap), source.backing))
    return std::nullopt;
  return picture;
}

std::optional<TLoadedPicture> LoadPngFile(const TPictureSource& source) {
  const TBytes& bytes = source.bytes;
  // A PNG starts with an 8-byte signature, then the length and type of its header chunk (8 bytes),
  // then width at 16 and height at 20, which makes 24 bytes the least that can be measured.
  // Nothing is decoded on this path, so damage further on goes unnoticed here. Sizes too large for
  // a signed 32-bit number are capped.
  if ((source.flags & kPictureKeepPngFile) && bytes.size() >= 24 &&
      std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
    // Taken as it is: the size from the header, the pixels when drawn.
    return KeepFile(
        source, kGraphicPng,
        {static_cast<std::int32_t>(std::min<std::uint32_t>(BigEndian32(bytes, 16), INT32_MAX)),
         static_cast<std::int32_t>(std::min<std::uint32_t>(BigEndian32(bytes, 20), INT32_MAX))});
  }
  // Decoded only to prove the file whole and to learn its size; the pixels are dropped and the
  // original bytes are kept.
  const TReadResult<TBitmap> bitmap = LoadPng(bytes);
  if (!bitmap) return std::nullopt;
  return KeepFile(source, kGraphicPng, {bitmap->Width(), bitmap->Height()});
}

std::optional<TLoadedPicture> LoadJpegFile(const TPictureSource& source) {
  // As with PNG, the decoded bitmap serves as a test and a measure, and the JPEG data is kept
  // without being compressed again.
  const TReadResult<TBitmap> bitmap = LoadJpeg(source.bytes);
  if (!bitmap) return std::nullopt;
  return KeepFile(source, kGraphicJpeg, {bitmap->Width(), bitmap->Height()});
}

std::optional<TLoadedPicture> LoadGifFile(const TPictureSource& source) {
  // Only the first frame survives, so an animated GIF becomes a still picture.
  TReadResult<TBitmap> frame = GifFirstFrame(source.bytes);
  if (!frame) return std::nullopt;
  return KeepAsPng(source, *frame);
}

std::optional<TLoadedPicture> LoadBmpFile(const TPictureSource& source) {
  TReadResult<TBitmap> bitmap = LoadBmp(source.bytes);
  if (!bitmap) return std::nullopt;
  return KeepAsPng(source, *bitmap);
}

std::optional<TLoadedPicture> LoadSvgFile(const TPictureSource& source) {
  TSvgImage svg;
  svg.Load(source.bytes);
  if (!svg.Valid()) return std::nullopt;
  return KeepFile(source, kGraphicSvg, {svg.Width(), svg.Height()});
}

// Metafiles are kept unplayed; their headers must be sound and give the size.
std::optional<TLoadedPicture> LoadMetafile(const TPictureSource& source, bool windows) {
  const TBytes& bytes = source.bytes;
  const auto le16 = [&](std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
  const auto le32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(le16(at) | (le16(at + 2) << 16));
  };
  bool sound = false;
  if (windows) {
    // A placeable metafile has 22 extra bytes in front of the ordinary 18-byte header, so it needs
    // at least 40 bytes, and the checks below move on by 22. A file of 30 bytes that begins with
    // the key is tested as a plain metafile and fails on its type.
    const bool placeable = bytes.size() >= 22 + 18 && le32(0) == kPlaceableMetafileKey;
    const std::size_t header = placeable ? 22 : 0;
    // The ordinary header must give type 1 or 2 and its own size as 9 words, which is 18 bytes.
    sound = bytes.size() >= header + 18 && (le16(header) == 1 || le16(header) == 2) &&
            le16(header + 2) == 9;
  } else {
    // An enhanced metafile opens with a record of type 1 and carries its signature at byte 40; 88
    // bytes is the smallest header it can have.
    sound = bytes.size() >= 88 && le32(0) == 1 && le32(40) == kEmfSignature;
  }
  if (!sound) return std::nullopt;
  TPixelSize size = MetafileFrameSize(bytes);
  if (size.width <= 0) size = {kUnsizedMetafilePixels, kUnsizedMetafilePixels};
  auto picture = KeepFile(source, kGraphicMetafile, size);
  // Both metafile kinds are attached as kGraphicMetafile, so this flag is what tells a WMF from an
  // EMF afterwards.
  if (picture) picture->graphic.isWindowsMetafile = windows ? 1 : 0;
  return picture;
}

std::optional<TLoadedPicture> LoadAsKind(int kind, const TPictureSource& source) {
  switch (kind) {
    case kPictureBitmap:
      return LoadBmpFile(source);
    case kPictureWmf:
    case kPictureEmf:
      return LoadMetafile(source, kind == kPictureWmf);
    case kPictureJpeg:
      return LoadJpegFile(source);
    case kPictureGif:
      return LoadGifFile(source);
    case kPicturePng:
      return LoadPngFile(source);
    case kPictureSvg:
      return LoadSvgFile(source);
    default:
      return std::nullopt;
  }
}

// Looks only at shapes on the same layer and goes one above the highest: orders 0 and 4 give 5,
// and the first shape of a layer gets 0. Call it before the shape joins doc.Shapes, or the shape
// would count itself.
void PlaceShapeOnTop(TDoc& doc, TShape& shape) {
  std::int32_t top = -1;
  for (const auto& other : doc.Shapes) {
    if (other->layer == shape.layer) top = std::max(top, other->props.zOrder);
  }
  shape.props.zOrder = top + 1;
}

}  // namespace

// Recognises PNG, GIF and JPEG only. A result of -1 means the bytes say nothing, and
// InsertPictureFile then goes by the extension, as it does for bitmaps, metafiles and SVG.
int DetectPictureKind(const std::vector<std::uint8_t>& head) {
  auto startsWith = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    return head.size() >= at + bytes.size() &&
           std::equal(bytes.begin(), bytes.end(), head.begin() + static_cast<std::ptrdiff_t>(at));
  };
  if (head.size() >= std::size(kPngSignature) &&
      std::equal(std::begin(kPngSignature), std::end(kPngSignature), head.begin()))
    return kPicturePng;
  if (startsWith(0, {'G', 'I', 'F'})) return kPictureGif;
  // In a JPEG the words JFIF or Exif stand at byte 6, after the start marker, a segment marker and
  // the segment length, two bytes each. The other two patterns catch files that have neither word
  // there.
  if (startsWith(6, {'J', 'F', 'I', 'F'}) || startsWith(6, {'E', 'x', 'i', 'f'}) ||
      startsWith(0, {0xFF, 0xD8, 0xFF, 0xDB}) || startsWith(0, {0xFF, 0xD8, 0xFF, 0xEE}))
    return kPictureJpeg;
  return -1;
}

// The position in kPictureExtensions is returned as the kind, so the array must stay in the order
// of the picture kind constants. Only A to Z are lowered: "Photo.JPG" gives ".jpg" and index 3. A
// dot in a folder name does no harm, since "a.b/file" gives ".b/file", which matches nothing and
// yields -1.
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

// Returns null when no loader accepts the file, and the document is then unchanged. Otherwise the
// document owns the new shape and the caller gets a plain pointer to it. The shape is only added
// to Shapes; it gets no place in the text here.
TShape* InsertPictureFile(TDoc& document, const std::u16string& fileName, int kind,
                          std::uint32_t flags) {
  std::string contents;
  const std::string path = Utf16ToUtf8(fileName);
  // ReadWholeFile hands back an error when it fails, so an empty result means success.
  const bool read =
      !platform::ReadWholeFile(path, limits::kMaxPictureFileBytes, contents).has_value();
  std::optional<TLoadedPicture> picture;
  if (read) {
    const TBytes bytes(contents.begin(), contents.end());
    const TPictureSource source{bytes, path, flags, document.PictureBacking()};
    if (kind == kPictureDetect || kind == kPictureDetectToo) {
      const TBytes head(
          bytes.begin(),
          bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 24)));
      kind = DetectPictureKind(head);
      if (kind < 0) kind = PictureKindOfExtension(fileName);
    }
    if (kind >= 0) picture = LoadAsKind(kind, source);
    // A named, detected or guessed kind may be wrong, so the remaining kinds are tried in turn
    // until one loads. A bitmap called x.png is first tried as PNG because of its extension,
    // fails, and is then loaded as a bitmap. The loop stops at kPicturePng, so SVG is tried only
    // when it was the chosen kind.
    for (int other = kPictureBitmap; !picture && other <= kPicturePng; ++other) {
      if (other != kind) picture = LoadAsKind(other, source);
    }
  }
  if (!picture) {
    if (!(flags & kPictureNoMessage)) {
      UserInterface().MessageBox(FormatUiText(kTxtErrorOpeningPicture, path), TMsgKind::kError,
                                 kBtnOK);
    }
    return nullptr;
  }
  auto shape = std::make_unique<TShape>();
  shape->graphic = std::move(picture->graphic);
  // The product is formed in 64 bits and capped, since a huge pixel count times 15 would overflow
  // 32 bits. A picture 96 pixels wide becomes 1440 twips, one inch.
  const auto twips = [](std::int32_t pixels) {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{pixels} * kTwipsPerPixel, INT32_MAX));
  };
  shape->props.naturalWidth = twips(picture->size.width);
  shape->props.naturalHeight = twips(picture->size.height);
  if (!(flags & kPictureFreeAspect)) shape->props.Set(kPropLockAspectRatio, 1);
  PlaceShapeOnTop(document, *shape);
  document.Shapes.push_back(std::move(shape));
  // The list holds owning pointers, so the shape keeps its address when the list grows later.
  return document.Shapes.back().get();
}

}  // namespace qm
