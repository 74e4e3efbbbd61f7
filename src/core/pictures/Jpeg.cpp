// JPEG decoding over libjpeg: an error manager that jumps back instead of
// exiting, a scan limit, the conversion of CMYK rows, and pictures over the
// decode limit reduced as they decode (libjpeg's own scaling first).
#include "core/pictures/Jpeg.h"

// clang-format off
#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstring>

#include "platform/base/Limits.h"

namespace qm {
namespace {

struct TJpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool tooLarge;  // past the pixel cap, which is no damage
};

struct TJpegProgress {
  jpeg_progress_mgr manager;
  TJpegErrors* errors;
};

[[noreturn]] void ExitWithError(j_common_ptr common) {
  auto* errors = reinterpret_cast<TJpegErrors*>(common->err);
  (*common->err->format_message)(common, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (corrupt data libjpeg gets past, data cut short) are not shown.
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

// Each scan of a progressive file is another pass over the whole picture.
void LimitScans(j_common_ptr common) {
  auto* progress = reinterpret_cast<TJpegProgress*>(common->progress);
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(common);
  if (decompress->input_scan_number <= limits::kMaxJpegScans) return;
  std::strcpy(progress->errors->message, "too many scans");
  std::longjmp(progress->errors->jump, 1);
}

// (a * b) / 255 rounded, as the other decoders convert CMYK.
int MulDiv255(int a, int b) {
  const int product = a * b + 128;
  return ((product >> 8) + product) >> 8;
}

void CmykRowToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    // Adobe writes the inks inverted: 255 is no ink.
    const int black = cmyk[3];
    bgr[0] = static_cast<std::uint8_t>(black - MulDiv255(255 - cmyk[2], black));
    bgr[1] = static_cast<std::uint8_t>(black - MulDiv255(255 - cmyk[1], black));
    bgr[2] = static_cast<std::uint8_t>(black - MulDiv255(255 - cmyk[0], black));
  }
}

// The largest of libjpeg's reductions (1/2, 1/4, 1/8) that keeps the
// picture at least the size.
unsigned ScaleDenominator(const jpeg_decompress_struct& info, TPixelSize size) {
  for (unsigned denominator = 8; denominator > 1; denominator /= 2) {
    if (info.image_width / denominator >= static_cast<unsigned>(size.width) &&
        info.image_height / denominator >= static_cast<unsigned>(size.height))
      return denominator;
  }
  return 1;
}

// Reads the scanlines into the reduction; `line` holds one of them, `bgr`
// one converted from CMYK.
void ReadReduced(jpeg_decompress_struct& info, TBoxReducer& reducer, bool grey, bool cmyk) {
  auto* common = reinterpret_cast<j_common_ptr>(&info);
  const JDIMENSION width = info.output_width;
  JSAMPARRAY line =
      (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, width * (grey ? 1 : cmyk ? 4 : 3), 1);
  JSAMPARRAY bgr = cmyk ? (*info.mem->alloc_sarray)(common, JPOOL_IMAGE, width * 3, 1) : line;
  while (info.output_scanline < info.output_height) {
    const JDIMENSION y = info.output_scanline;
    if (jpeg_read_scanlines(&info, line, 1) != 1) break;
    reducer.BeginRow(y);
    if (grey) {
      for (JDIMENSION x = 0; x < width; ++x) reducer.Put(line[0][x], line[0][x], line[0][x]);
      continue;
    }
    if (cmyk) CmykRowToBgr(line[0], bgr[0], width);
    for (const JSAMPLE* pixel = bgr[0]; pixel != bgr[0] + 3 * width; pixel += 3)
      reducer.Put(pixel[0], pixel[1], pixel[2]);
  }
  reducer.Finish();
}

// Only plain data lives in this frame, so the jump back skips no destructor
// (the reduction is the caller's).
bool Decode(const std::uint8_t* data, std::size_t size, TBitmap* bitmap, TJpegErrors* errors,
            const TDecodeLimit& limit, TBoxReducer* reducer) {
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&errors->manager);
  errors->manager.error_exit = ExitWithError;
  errors->manager.emit_message = IgnoreMessage;
  errors->manager.output_message = IgnoreOutput;
  TJpegProgress progress{};
  progress.manager.progress_monitor = LimitScans;
  progress.errors = errors;
  if (setjmp(errors->jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.progress = &progress.manager;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (std::uint64_t{info.image_width} * info.image_height >
      static_cast<std::uint64_t>(limits::kMaxPicturePixels)) {
    errors->tooLarge = true;
    jpeg_destroy_decompress(&info);
    return false;
  }
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
  const TPixelSize decoded = DecodedSize(info.image_width, info.image_height, limit);
  if (decoded.width != static_cast<std::int32_t>(info.image_width) ||
      decoded.height != static_cast<std::int32_t>(info.image_height)) {
    info.scale_num = 1;
    info.scale_denom = ScaleDenominator(info, decoded);
    jpeg_start_decompress(&info);
    if (!reducer->Start(*bitmap, decoded, info.output_width, info.output_height)) {
      errors->tooLarge = true;
      jpeg_destroy_decompress(&info);
      return false;
    }
    ReadReduced(info, *reducer, grey, cmyk);
    jpeg_destroy_decompress(&info);
    return true;
  }
  jpeg_start_decompress(&info);
  if (!bitmap->Create(static_cast<std::int32_t>(info.output_width),
                      static_cast<std::int32_t>(info.output_height), grey ? 8 : 24)) {
    errors->tooLarge = true;
    jpeg_destroy_decompress(&info);
    return false;
  }
  JSAMPARRAY cmykRow = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                        JPOOL_IMAGE, info.output_width * 4, 1)
                            : nullptr;
  while (info.output_scanline < info.output_height) {
    std::uint8_t* row = bitmap->Row(static_cast<std::int32_t>(info.output_scanline));
    JSAMPROW target = cmyk ? cmykRow[0] : row;
    if (jpeg_read_scanlines(&info, &target, 1) != 1) break;
    if (cmyk) CmykRowToBgr(cmykRow[0], row, info.output_width);
  }
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

TReadResult<TBitmap> LoadJpeg(std::span<const std::uint8_t> bytes, const TDecodeLimit& limit) {
  TBitmap bitmap;
  TJpegErrors errors{};
  TBoxReducer reducer;
  if (bytes.empty() || !Decode(bytes.data(), bytes.size(), &bitmap, &errors, limit, &reducer)) {
    if (errors.tooLarge)
      return TReadResult<TBitmap>::Failed(TFormatFailure::kTooLarge,
                                          "a JPEG picture with too many pixels");
    return TReadResult<TBitmap>::Failed(
        TFormatFailure::kDamaged,
        std::string("a JPEG picture that cannot be decoded: ") +
            (errors.message[0] ? errors.message : "no JPEG data"));
  }
  if (bitmap.BitsPerPixel() == 8) bitmap.Palette() = GreyRamp(256);
  return bitmap;
}

namespace {

// The compression's plain frame, as Decode's: the jump back skips no
// destructor. `out` and `size` take libjpeg's buffer, which the caller frees.
bool Encode(const TBitmap& bitmap, bool grey, int quality, TJpegErrors* errors,
            unsigned char** out, unsigned long* size) {
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&errors->manager);
  errors->manager.error_exit = ExitWithError;
  errors->manager.emit_message = IgnoreMessage;
  errors->manager.output_message = IgnoreOutput;
  if (setjmp(errors->jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, size);
  info.image_width = static_cast<JDIMENSION>(bitmap.Width());
  info.image_height = static_cast<JDIMENSION>(bitmap.Height());
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bitmap.Row(static_cast<std::int32_t>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

bool IsGreyPalette(const TBitmap& bitmap) {
  if (bitmap.BitsPerPixel() != 8 || bitmap.Palette().empty()) return false;
  return std::all_of(bitmap.Palette().begin(), bitmap.Palette().end(), [](const TPaletteEntry& e) {
    return e.red == e.green && e.green == e.blue;
  });
}

}  // namespace

std::vector<std::uint8_t> SaveJpeg(const TBitmap& bitmap, int quality) {
  if (bitmap.Empty()) return {};
  // Greys go in as they are, palette indexes made grey levels; anything
  // else as blue, green, red rows.
  TBitmap rows;
  const bool grey = IsGreyPalette(bitmap);
  if (grey) {
    if (!rows.Create(bitmap.Width(), bitmap.Height(), 8)) return {};
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
      for (std::int32_t x = 0; x < bitmap.Width(); ++x)
        rows.Row(y)[x] = bitmap.Palette()[std::min<std::size_t>(
                                              bitmap.PixelIndex(x, y), bitmap.Palette().size() - 1)]
                             .red;
    }
  } else {
    rows = bitmap;
    rows.ConvertTo(24);
  }
  TJpegErrors errors{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool done = Encode(rows, grey, std::clamp(quality, 1, 100), &errors, &buffer, &size);
  std::vector<std::uint8_t> out;
  if (done && buffer) out.assign(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace qm
