// PNG pictures: the chunk reader, gamma and palette set-up, row unfiltering
// with Adam7, conversion of each row into the bitmap (or, for a picture over
// the decode limit, into its reduction); and the writer with its per-row
// filter choice.
#include "core/pictures/Png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/base/Limits.h"

namespace qm {
namespace {

using TBytes = std::vector<std::uint8_t>;

// The order must match kChunkNames, since DecodePng turns a name's position there into the kind.
// kChunkKinds is the count and sizes the arrays.
enum TChunkKind : int { kIHDR, kGAMA, kPLTE, kIDAT, kTRNS, kIEND, kChunkKinds };
constexpr std::array<const char*, kChunkKinds> kChunkNames{"IHDR", "gAMA", "PLTE",
                                                           "IDAT", "tRNS", "IEND"};

// The values are the codes stored in the file's header, so they cannot be renumbered. Codes left
// out here are turned away by AllowedDepth.
enum TColorType : int {
  kGrey = 0,
  kTrueColor = 2,
  kIndexed = 3,
  kGreyAlpha = 4,
  kTrueColorAlpha = 6,
};

// Widening each byte before the shift keeps a first byte of 0x80 or more out of a sign bit. Four
// bytes must be readable at `at`.
std::uint32_t BigEndian32(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
         std::uint32_t{at[3]};
}

void PutBigEndian32(TBytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Returns false so that a caller can record the reason and leave in one statement.
bool Fail(TFormatResult* why, const char* reason,
          TFormatFailure failure = TFormatFailure::kDamaged) {
  *why = TFormatResult::Failed(failure, std::string("a PNG picture with ") + reason);
  return false;
}

// (a * c + 255 * (255 - a)) / 255: a channel composited over white.
std::uint8_t OverWhite(std::uint32_t channel, std::uint32_t alpha) {
  // Alpha 0 gives 255 and alpha 255 the channel itself; channel 100 at alpha 128 gives 45185 /
  // 255, cut to 177.
  return static_cast<std::uint8_t>((alpha * channel + 255 * (255 - alpha)) / 255);
}

int Channels(int colorType) {
  switch (colorType) {
    case kTrueColor:
      return 3;
    case kGreyAlpha:
      return 2;
    case kTrueColorAlpha:
      return 4;
    default:
      return 1;
  }
}

// Later code relies on this check: the sample offsets use depth / 8, which is 1 or 2 for the
// colour types with several channels, and Sample treats a depth other than 1, 2, 4 and 8 as 16.
bool AllowedDepth(int colorType, int depth) {
  switch (colorType) {
    case kGrey:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kIndexed:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kTrueColor:
    case kGreyAlpha:
    case kTrueColorAlpha:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// The row bytes of `width` pixels, without the filter byte.
std::size_t RowBytes(std::int64_t width, int colorType, int depth) {
  // Pixels are packed without gaps and the row is rounded up to a whole byte: 10 pixels of 1 bit
  // take 2 bytes. The 64-bit width keeps the product from overflowing.
  return static_cast<std::size_t>((width * depth * Channels(colorType) + 7) / 8);
}

// The standard's predictor: of left, up and upper-left, the nearest to
// left + up - upper-left, ties resolved in that order.
std::uint8_t Paeth(int left, int up, int upLeft) {
  // The distances are those from left + up - upLeft with the common terms cancelled. For left 10,
  // up 20 and upper-left 12 they are 8, 2 and 6, so up is chosen.
  const int pa = std::abs(up - upLeft), pb = std::abs(left - upLeft),
            pc = std::abs(left + up - 2 * upLeft);
  // Bitwise, not short-circuit, so that the choice compiles without branches.
  const int nearer = pb <= pc ? up : upLeft;
  return static_cast<std::uint8_t>(((pa <= pb) & (pa <= pc)) ? left : nearer);
}

// Reverses the filter of one row in place; false for an unknown filter.
bool Unfilter(int filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t length,
              std::size_t bpp) {
  // Works from left to right, because row[j - bpp] must already be restored when it is used.
  // `previous` has to be the restored row above, or zeros for the first row of a pass.
  switch (filter) {
    case 0:
      return true;
    // The first pixel has no left neighbour, so its bytes stand as they are.
    case 1:
      for (std::size_t j = bpp; j < length; ++j)
        row[j] = static_cast<std::uint8_t>(row[j] + row[j - bpp]);
      return true;
    case 2:
      for (std::size_t j = 0; j < length; ++j)
        row[j] = static_cast<std::uint8_t>(row[j] + previous[j]);
      return true;
    // The sum is formed as an int before halving, so it does not wrap at 256: left 200 and up 100
    // predict 150. For the first pixel left counts as 0, which leaves half the byte above.
    case 3: {
      const std::size_t first = std::min(bpp, length);
      for (std::size_t j = 0; j < first; ++j)
        row[j] = static_cast<std::uint8_t>(row[j] + (previous[j] >> 1));
      for (std::size_t j = first; j < length; ++j)
        row[j] = static_cast<std::uint8_t>(row[j] + ((row[j - bpp] + previous[j]) >> 1));
      return true;
    }
    case 4: {
      // Left of the row's first pixel, left and upper-left count as 0: the
      // predictor is the byte above.
      const std::size_t first = std::min(bpp, length);
      for (std::size_t j = 0; j < first; ++j)
        row[j] = static_cast<std::uint8_t>(row[j] + previous[j]);
      for (std::size_t j = first; j < length; ++j)
        row[j] =
            static_cast<std::uint8_t>(row[j] + Paeth(row[j - bpp], previous[j], previous[j - bpp]));
      return true;
    }
    default:
      return false;
  }
}

// Hands out the inflated image data; what the stream lacks reads as zeros.
// Inflated a block at a time: a picture of narrow rows would otherwise cost
// a call into zlib for every few bytes.
class TInflater {
 public:
  // The data is not copied and has to outlive the inflater. If zlib cannot start, ok_ stays false
  // and reads give zeros.
  explicit TInflater(const TBytes& data) : block_(64 * 1024) {
    stream_.next_in = const_cast<Bytef*>(data.data());
    stream_.avail_in = static_cast<uInt>(data.size());
    initialized_ = inflateInit(&stream_) == Z_OK;
    ok_ = initialized_;
  }
  ~TInflater() {
    if (initialized_) inflateEnd(&stream_);
  }
  // The zlib state belongs to one object; a copy would release it a second time.
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;

  // Fills `count` bytes; returns how many came from the data.
  std::size_t Read(std::uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    // What is left in the block goes out before it is refilled. With full blocks, 100000 bytes
    // come as 65536 from one and 34464 from the next.
    while (done < count && (at_ < end_ || Refill())) {
      const std::size_t part = std::min(count - done, end_ - at_);
      std::memcpy(out + done, block_.data() + at_, part);
      at_ += part;
      done += part;
    }
    // The caller's buffer still holds an older row, so the part without data has to be cleared.
    std::memset(out + done, 0, count - done);
    return done;
  }
  // Has to be asked after a Read and before its bytes are used, because the refill that meets the
  // damage may still have delivered some.
  bool Damaged() const { return damaged_; }

 private:
  // Refills the block and tells whether it holds anything. zlib may take input without giving
  // output, so the loop goes on while it reports Z_OK with nothing written; another result ends
  // further refills, but bytes written by that call are still handed out.
  bool Refill() {
    at_ = end_ = 0;
    while (ok_ && end_ == 0) {
      stream_.next_out = block_.data();
      stream_.avail_out = static_cast<uInt>(block_.size());
      const int result = inflate(&stream_, Z_NO_FLUSH);
      end_ = static_cast<std::size_t>(stream_.next_out - block_.data());
      if (result == Z_OK) continue;
      ok_ = false;
      // Data cut short reads as zeros; data that is no deflate stream is damage.
      damaged_ = result != Z_STREAM_END && result != Z_BUF_ERROR;
    }
    return end_ > 0;
  }

  // Zeroed because inflateInit reads the allocator fields, where null selects zlib's own
  // allocator.
  z_stream stream_{};
  TBytes block_;
  std::size_t at_ = 0, end_ = 0;  // the part of the block not yet handed out
  // Kept apart from ok_, which turns false at the end of the data while the zlib state still has
  // to be released.
  bool initialized_ = false;
  bool ok_ = false;  // more data may come
  bool damaged_ = false;
};

// A pass holds the pixels at startColumn + i * columnStep in the rows startRow + k * rowStep. A
// picture that is not interlaced is decoded as the single pass {0, 0, 1, 1}.
struct TAdam7Pass {
  int startRow, startColumn, rowStep, columnStep;
};
// In the order of the data, which must not change. In a block of 8 by 8 the passes hold 1, 1, 2,
// 4, 8, 16 and 32 pixels, together 64, so each pixel is in exactly one pass.
constexpr std::array<TAdam7Pass, 7> kAdam7{{{0, 0, 8, 8},
                                            {0, 4, 8, 8},
                                            {4, 0, 8, 4},
                                            {0, 2, 4, 4},
                                            {2, 0, 4, 2},
                                            {0, 1, 2, 2},
                                            {1, 0, 2, 1}}};

// Turns the collected chunks into pixels: header checks, gamma, palette, then the rows pass by
// pass. Rows go into the bitmap at full size, or into a smaller 24-bit one when the limit asks for
// it. The chunks, bitmap and limit are held by reference and must outlive the decoder.
class TPngDecoder {
 public:
  TPngDecoder(const std::array<TBytes, kChunkKinds>& chunks, TBitmap& bitmap,
              const TDecodeLimit& limit)
      : chunks_(chunks), bitmap_(bitmap), limit_(limit) {}

  bool Decode(TFormatResult* why) {
    const TBytes& header = chunks_[kIHDR];
    // The fixed fields end with the interlace byte at offset 12, the last one read here.
    if (header.size() < 13) return Fail(why, "an IHDR chunk that is too short");
    const std::uint32_t width = BigEndian32(&header[0]);
    const std::uint32_t height = BigEndian32(&header[4]);
    depth_ = header[8];
    colorType_ = header[9];
    interlaced_ = header[12] == 1;
    // The upper bound lets both sides fit the signed 32-bit coordinates of the bitmap.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
      return Fail(why, "no pixels");
    if (!AllowedDepth(colorType_, depth_))
      return Fail(why, "a bit depth that the colour type does not allow");
    // Checked before anything is allocated, and in 64 bits: 65536 by 65536 would wrap to 0 in 32.
    if (std::uint64_t{width} * height > static_cast<std::uint64_t>(limits::kMaxPicturePixels))
      return Fail(why, "too many pixels", TFormatFailure::kTooLarge);
    // Has to run before SetPalette, which passes the palette colours through the gamma table.
    ReadGamma();
    if (!SetPalette(why)) return false;
    sourceWidth_ = width;
    sourceHeight_ = height;
    const TPixelSize size = DecodedSize(width, height, limit_);
    // A reduced picture is stored as blue, green, red whatever its colour type, so it needs
    // neither BitmapBits nor a palette in the bitmap.
    reduced_ = size.width != sourceWidth_ || size.height != sourceHeight_;
    if (reduced_ ? !reducer_.Start(bitmap_, size, width, height)
                 : !bitmap_.Create(size.width, size.height, BitmapBits()))
      return Fail(why, "too many pixels", TFormatFailure::kTooLarge);
    if (!reduced_) bitmap_.Palette() = palette_;
    // The distance in bytes to the same byte of the pixel on the left, as the filters need it: 8
    // for 16-bit colour with alpha, and 1 where a pixel is smaller than a byte.
    bpp_ = std::max<std::size_t>(static_cast<std::size_t>(Channels(colorType_) * depth_ / 8), 1);
    // The passes share one inflater because their rows follow one another in a single stream.
    TInflater inflater(chunks_[kIDAT]);
    if (!interlaced_) {
      if (!DecodePass(inflater, {0, 0, 1, 1}, why)) return false;
      // Interlaced reductions write their pixels straight into the bitmap and feed the reducer no
      // rows, so only this path finishes it.
      if (reduced_) reducer_.Finish();
      return true;
    }
    for (const TAdam7Pass& pass : kAdam7) {
      if (!DecodePass(inflater, pass, why)) return false;
    }
    return true;
  }

 private:
  int BitmapBits() const {
    switch (colorType_) {
      case kGrey:
      case kIndexed:
        // There is no 2-bit bitmap here, so 2 bits become 4, and 16 bits are cut to 8; 1, 4 and 8
        // stay.
        return depth_ == 2 ? 4 : std::min(depth_, 8);
      case kGreyAlpha:
        return 8;
      default:
        return 24;
    }
  }

  // Builds a table for all 256 byte values. Without a usable chunk gamma_ stays empty and Gamma
  // returns values unchanged.
  void ReadGamma() {
    const TBytes& chunk = chunks_[kGAMA];
    if (chunk.size() < 4) return;
    // A gamma of 0 has no meaning; such a chunk is ignored.
    const std::uint32_t gamma = BigEndian32(chunk.data());
    if (gamma == 0) return;
    // The chunk holds the gamma times 100000, and the constant is 100000 / 2.2. A stored 45455
    // gives an exponent of about 1 and changes nothing; 100000 gives about 0.4545, which lifts 64
    // to 136.
    const double exponent = 45454.545455 / gamma;
    gamma_.emplace();
    for (int i = 0; i < 256; ++i) {
      // Ties round to even.
      const double value = std::nearbyint(std::pow(i / 255.0, exponent) * 255.0);
      (*gamma_)[static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
    }
  }

  std::uint8_t Gamma(std::uint8_t value) const { return gamma_ ? (*gamma_)[value] : value; }

  // Fills palette_ for grey and palette pictures; true colour leaves it empty, as its gamma is
  // applied pixel by pixel.
  bool SetPalette(TFormatResult* why) {
    std::vector<TPaletteEntry>& palette = palette_;
    if (colorType_ == kGrey || colorType_ == kGreyAlpha) {
      // A 4-bit grey picture gets 16 levels; 16-bit greys get 256, because only their high byte is
      // used.
      const int levels = colorType_ == kGrey && depth_ < 8 ? 1 << depth_ : 256;
      palette = GreyRamp(levels);
      for (TPaletteEntry& entry : palette) entry.red = entry.green = entry.blue = Gamma(entry.red);
      if (depth_ == 2 && colorType_ == kGrey) RepeatToSixteen(palette);
      return true;
    }
    if (colorType_ != kIndexed) return true;
    const TBytes& colors = chunks_[kPLTE];
    if (colors.empty()) return Fail(why, "no palette for its palette colours");
    if (colors.size() % 3 != 0) return Fail(why, "a palette whose length is no multiple of 3");
    const TBytes& alphas = chunks_[kTRNS];
    // Entries past 256 are dropped, since an index has at most 8 bits.
    const std::size_t count = std::min<std::size_t>(colors.size() / 3, 256);
    palette.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      TPaletteEntry& entry = palette[i];
      entry.red = Gamma(colors[3 * i]);
      entry.green = Gamma(colors[3 * i + 1]);
      entry.blue = Gamma(colors[3 * i + 2]);
      // The alpha list may be shorter than the palette; the remaining entries are opaque. Blending
      // follows gamma, so the white behind the colour is not changed by it.
      if (i < alphas.size()) {
        entry.red = OverWhite(entry.red, alphas[i]);
        entry.green = OverWhite(entry.green, alphas[i]);
        entry.blue = OverWhite(entry.blue, alphas[i]);
      }
    }
    if (depth_ == 2) RepeatToSixteen(palette);
    return true;
  }

  // 2-bit pictures are shown as 4-bit ones whose values are 0, 5, 10, 15:
  // entries 0 to 3 repeated fill the 16-entry palette.
  static void RepeatToSixteen(std::vector<TPaletteEntry>& palette) {
    // Brings a shorter or longer palette to exactly four entries, which the repetition relies on:
    // value 2 is stored as 10, and 10 % 4 is 2 again.
    palette.resize(4);
    for (int i = 4; i < 16; ++i) palette.push_back(palette[static_cast<std::size_t>(i % 4)]);
  }

  // Decodes the rows of one pass: read, unfilter against the row above, store. The row above
  // starts as zeros in each pass, because filters do not reach across passes.
  bool DecodePass(TInflater& inflater, const TAdam7Pass& pass, TFormatResult* why) {
    const std::int64_t width = sourceWidth_, height = sourceHeight_;
    // A small picture has no pixels in some passes, and the data then holds not even filter bytes
    // for them. Reading here would shift what follows; a picture 4 wide skips the pass that starts
    // at column 4.
    if (pass.startColumn >= width || pass.startRow >= height) return true;
    // Rounded up: of 10 columns, the pass from column 0 in steps of 8 has 2 pixels and the one
    // from column 4 has 1.
    const std::int64_t passWidth =
        (width - pass.startColumn + pass.columnStep - 1) / pass.columnStep;
    const std::size_t rowBytes = RowBytes(passWidth, colorType_, depth_);
    // Byte 0 is the filter type, the pixels start at byte 1.
    TBytes current(rowBytes + 1), previous(rowBytes + 1, 0);
    // Rows after the end of the data are zeros, filter byte included, and so
    // all decode alike: the first of them is decoded, the others copied.
    std::int32_t zeroRow = -1;
    for (std::int64_t y = pass.startRow; y < height; y += pass.rowStep) {
      // A row of which at least one byte arrived is not empty; it is decoded with its missing part
      // as zeros.
      const bool empty = inflater.Read(current.data(), current.size()) == 0;
      if (inflater.Damaged()) return Fail(why, "damaged image data");
      if (empty && reduced_ && !interlaced_) {
        // The rest is rows of zeros, whose pixels are all of one colour.
        const auto [blue, green, red] = PixelBgr(&current[1], 0);
        // Hands over the rest in one call instead of unfiltering and summing row by row. Decode
        // still finishes the reducer afterwards.
        reducer_.PutUniformRows(y, height - y, blue, green, red);
        return true;
      }
      // Copying whole rows is right only where the pass fills whole rows; elsewhere it would
      // overwrite pixels of earlier passes.
      if (empty && pass.columnStep == 1 && !reduced_) {
        if (zeroRow >= 0) {
          std::memcpy(bitmap_.Row(static_cast<std::int32_t>(y)), bitmap_.Row(zeroRow),
                      bitmap_.Stride());
          continue;
        }
        // Falls through to the normal path, so that this row is decoded and can be copied from.
        zeroRow = static_cast<std::int32_t>(y);
      }
      if (!Unfilter(current[0], &current[1], &previous[1], rowBytes, bpp_))
        return Fail(why, "an unknown filter type");
      if (reduced_) {
        StoreReducedRow(&current[1], passWidth, pass, y);
      } else {
        StoreRow(&current[1], passWidth, pass, static_cast<std::int32_t>(y));
      }
      // The restored row becomes the row above. The other buffer needs no clearing, as Read fills
      // it completely.
      current.swap(previous);
    }
    return true;
  }

  // The pixel value of a grey or palette row of 1, 2, 4, 8 or 16 bits.
  std::uint32_t Sample(const std::uint8_t* row, std::int64_t i) const {
    // The leftmost pixel sits in the highest bits. At 2 bits, pixel 5 is in byte 1, shifted right
    // by 4.
    switch (depth_) {
      case 1:
        return (row[i >> 3] >> (7 - (i & 7))) & 1;
      case 2:
        return (row[i >> 2] >> (6 - 2 * (i & 3))) & 3;
      case 4:
        return (row[i >> 1] >> ((i & 1) ? 0 : 4)) & 0x0F;
      case 8:
        return row[i];
      default:
        return row[2 * i];  // the high byte of a 16-bit sample
    }
  }

  // Writes one row of a pass into the full-size bitmap; `column` spreads the pixels of an
  // interlaced pass to their places.
  void StoreRow(const std::uint8_t* row, std::int64_t count, const TAdam7Pass& pass,
                std::int32_t y) {
    const auto column = [&](std::int64_t i) {
      return static_cast<std::int32_t>(pass.startColumn + i * pass.columnStep);
    };
    switch (colorType_) {
      case kGrey:
      case kIndexed:
        // At these depths the bitmap packs its pixels as the file does, so a full row can be
        // copied. Depths 2 and 16 differ from the bitmap's and go through Sample.
        if (pass.columnStep == 1 && (depth_ == 1 || depth_ == 4 || depth_ == 8)) {
          std::memcpy(bitmap_.Row(y), row, RowBytes(count, colorType_, depth_));
          return;
        }
        for (std::int64_t i = 0; i < count; ++i) {
          const std::uint32_t value = Sample(row, i);
          bitmap_.SetPixelIndex(column(i), y, depth_ == 2 ? value * 5 : value);
        }
        return;
      case kGreyAlpha:
        for (std::int64_t i = 0; i < count; ++i) {
          bitmap_.SetPixelIndex(column(i), y, row[i * 2 * (depth_ / 8)]);
        }
        return;
      default: {
        // Bytes per sample. Of a 16-bit sample only the first, high byte is used.
        const std::size_t sample = static_cast<std::size_t>(depth_ / 8);
        const std::size_t channels = static_cast<std::size_t>(Channels(colorType_));
        std::uint8_t* out = bitmap_.Row(y);
        // Gamma rules out the shortcut because each value has to pass through the table, and a
        // column step above 1 because the loop writes neighbouring pixels.
        if (channels == 3 && sample == 1 && !gamma_ && pass.columnStep == 1) {
          // The common case: 8-bit true colour, only the channel order changes.
          for (std::int64_t i = 0; i < count; ++i, row += 3, out += 3) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
          }
          return;
        }
        for (std::int64_t i = 0; i < count; ++i) {
          const std::uint8_t* in = row + static_cast<std::size_t>(i) * channels * sample;
          // With 16-bit samples red, green, blue and alpha are at bytes 0, 2, 4 and 6. Gamma
          // applies to the colours before blending, not to alpha.
          std::uint8_t red = Gamma(in[0]), green = Gamma(in[sample]), blue = Gamma(in[2 * sample]);
          if (channels == 4) {
            const std::uint8_t alpha = in[3 * sample];
            red = OverWhite(red, alpha);
            green = OverWhite(green, alpha);
            blue = OverWhite(blue, alpha);
          }
          std::uint8_t* pixel = out + 3 * static_cast<std::size_t>(column(i));
          pixel[0] = blue;
          pixel[1] = green;
          pixel[2] = red;
        }
      }
    }
  }

  // A pixel of any colour type as blue, green, red, as StoreRow shows it.
  std::array<std::uint8_t, 3> PixelBgr(const std::uint8_t* row, std::int64_t i) const {
    switch (colorType_) {
      case kGrey:
      case kIndexed:
      case kGreyAlpha: {
        const std::uint32_t value = colorType_ == kGreyAlpha ? row[i * 2 * (depth_ / 8)]
                                    : depth_ == 2            ? Sample(row, i) * 5
                                                             : Sample(row, i);
        // An index past a short palette shows as black instead of reading beyond the entries.
        if (value >= palette_.size()) return {0, 0, 0};
        const TPaletteEntry& entry = palette_[value];
        return {entry.blue, entry.green, entry.red};
      }
      default: {
        const std::size_t sample = static_cast<std::size_t>(depth_ / 8);
        const std::uint8_t* in =
            row + static_cast<std::size_t>(i) * static_cast<std::size_t>(Channels(colorType_)) * sample;
        std::uint8_t red = Gamma(in[0]), green = Gamma(in[sample]), blue = Gamma(in[2 * sample]);
        if (colorType_ == kTrueColorAlpha) {
          const std::uint8_t alpha = in[3 * sample];
          red = OverWhite(red, alpha);
          green = OverWhite(green, alpha);
          blue = OverWhite(blue, alpha);
        }
        return {blue, green, red};
      }
    }
  }

  // A row of a picture decoded reduced: summed into the reduction, or, for
  // an interlaced picture, whose rows come out of order, each target pixel
  // taken from the first source pixel it covers.
  void StoreReducedRow(const std::uint8_t* row, std::int64_t count, const TAdam7Pass& pass,
                       std::int64_t y) {
    // Rows that arrive in order can be summed: BeginRow first, then one Put for each pixel from
    // left to right.
    if (!interlaced_) {
      reducer_.BeginRow(y);
      for (std::int64_t i = 0; i < count; ++i) {
        const auto [blue, green, red] = PixelBgr(row, i);
        reducer_.Put(blue, green, red);
      }
      return;
    }
    const std::int64_t targetY = FirstCovered(y, bitmap_.Height(), sourceHeight_);
    // No target row starts at this source row, so none of its pixels are used.
    if (targetY < 0) return;
    std::uint8_t* out = bitmap_.Row(static_cast<std::int32_t>(targetY));
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int64_t x = pass.startColumn + i * pass.columnStep;
      const std::int64_t targetX = FirstCovered(x, bitmap_.Width(), sourceWidth_);
      if (targetX < 0) continue;
      const auto [blue, green, red] = PixelBgr(row, i);
      std::uint8_t* pixel = out + 3 * static_cast<std::size_t>(targetX);
      pixel[0] = blue;
      pixel[1] = green;
      pixel[2] = red;
    }
  }

  // The target pixel whose block of `source` pixels starts at `at`; -1 when
  // `at` starts none.
  static std::int64_t FirstCovered(std::int64_t at, std::int64_t target, std::int64_t source) {
    // Of 10 source pixels over 4 target pixels the blocks start at 0, 3, 5 and 8. For 3, t is 12 /
    // 10 = 1 and block 1 starts at (10 + 3) / 4 = 3, so the answer is 1; for 4, t is 1 again but
    // the start is 3, so it is -1.
    const std::int64_t t = at * target / source;
    return (t * source + target - 1) / target == at ? t : -1;
  }

  const std::array<TBytes, kChunkKinds>& chunks_;
  TBitmap& bitmap_;
  const TDecodeLimit& limit_;
  // Serves the full-size bitmap as its palette and PixelBgr as its lookup for reduced pictures.
  std::vector<TPaletteEntry> palette_;
  bool interlaced_ = false;
  bool reduced_ = false;
  std::int64_t sourceWidth_ = 0, sourceHeight_ = 0;
  TBoxReducer reducer_;
  int depth_ = 8;
  int colorType_ = kTrueColor;
  std::size_t bpp_ = 1;
  std::optional<std::array<std::uint8_t, 256>> gamma_;
};

// ---- Writing ----

void WriteChunk(TBytes& out, const char* kind, const TBytes& data) {
  PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the name and the data but not the length, so its range starts here.
  const std::size_t start = out.size();
  out.insert(out.end(), kind, kind + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian32(out, static_cast<std::uint32_t>(crc));
}

// Positions j >= 4 at which the byte equals each of the four before it.
int FiveByteRuns(const TBytes& row) {
  // A rough measure of how well a row will compress. Six equal bytes count 2, and a row shorter
  // than five counts 0.
  int runs = 0;
  for (std::size_t j = 4; j < row.size(); ++j) {
    if (row[j] == row[j - 1] && row[j] == row[j - 2] && row[j] == row[j - 3] &&
        row[j] == row[j - 4])
      ++runs;
  }
  return runs;
}

// The filter type and the filtered row that leaves the most five-byte runs;
// on a tie the first of None, Sub, Average, Paeth. Up is never tried.
std::pair<std::uint8_t, const TBytes*> ChooseFilter(const TBytes& row, const TBytes& previous,
                                                    std::size_t bpp,
                                                    std::array<TBytes, 3>& candidates) {
  // The pointer returned refers to `row` or to one of the candidates, so it has to be used before
  // either changes. Both rows are the unfiltered ones.
  const std::size_t length = row.size();
  for (TBytes& candidate : candidates) candidate.resize(length);
  for (std::size_t j = 0; j < length; ++j) {
    const int left = j >= bpp ? row[j - bpp] : 0;
    const int upLeft = j >= bpp ? previous[j - bpp] : 0;
    // Differences wrap at 256, and Unfilter wraps back: 5 after 250 is stored as 11, and 250 + 11
    // gives 5 again.
    candidates[0][j] = static_cast<std::uint8_t>(row[j] - left);
    candidates[1][j] = static_cast<std::uint8_t>(row[j] - ((left + previous[j]) >> 1));
    candidates[2][j] = static_cast<std::uint8_t>(row[j] - Paeth(left, previous[j], upLeft));
  }
  // In the order of the candidates: Sub, Average, Paeth.
  static constexpr std::uint8_t kTypes[3] = {1, 3, 4};
  std::pair<std::uint8_t, const TBytes*> best{0, &row};
  int bestRuns = FiveByteRuns(row);
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const int runs = FiveByteRuns(candidates[k]);
    if (runs > bestRuns) {
      bestRuns = runs;
      best = {kTypes[k], &candidates[k]};
    }
  }
  return best;
}

// Appends one zlib stream to a buffer it does not own. zlib holds data back between calls, so the
// output is complete only after an Add with Z_FINISH.
class TDeflater {
 public:
  explicit TDeflater(TBytes& out) : out_(out) { deflateInit(&stream_, Z_DEFAULT_COMPRESSION); }
  ~TDeflater() { deflateEnd(&stream_); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  void Add(const std::uint8_t* data, std::size_t size, int flush) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    std::array<std::uint8_t, 0x10000> buffer;
    // The body has to run even without input, for the closing flush. A full buffer means more
    // output may be waiting, so the loop goes on until a call leaves room.
    do {
      stream_.next_out = buffer.data();
      stream_.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream_, flush);
      out_.insert(out_.end(), buffer.data(), stream_.next_out);
    } while (stream_.avail_out == 0 || stream_.avail_in > 0);
  }

 private:
  z_stream stream_{};
  TBytes& out_;
};

// The highest palette index any pixel uses.
std::uint32_t HighestIndex(const TBitmap& bitmap) {
  std::uint32_t highest = 0;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x)
      highest = std::max(highest, bitmap.PixelIndex(x, y));
  }
  return highest;
}

// Gathers the known chunks by kind and then decodes them together. The end of the file at a chunk
// boundary ends the reading just as IEND does.
bool DecodePng(std::span<const std::uint8_t> bytes, TBitmap& bitmap, TFormatResult* why,
               const TDecodeLimit& limit) {
  if (bytes.size() < 8 ||
      !std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin()))
    return Fail(why, "no PNG signature");
  std::array<TBytes, kChunkKinds> chunks;
  std::array<bool, kChunkKinds> present{};
  std::size_t at = 8;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) return Fail(why, "a chunk header cut short");
    const std::uint32_t length = BigEndian32(&bytes[at]);
    const auto* name = &bytes[at + 4];
    at += 8;
    const auto known = std::find_if(kChunkNames.begin(), kChunkNames.end(), [&](const char* kind) {
      return std::memcmp(kind, name, 4) == 0;
    });
    if (known == kChunkNames.end()) {
      // Unknown chunks are stepped over with their checksum.
      at = static_cast<std::size_t>(
          std::min<std::uint64_t>(std::uint64_t{at} + length + 4, bytes.size()));
      continue;
    }
    const auto kind = static_cast<std::size_t>(known - kChunkNames.begin());
    // Whatever follows IEND is not looked at.
    if (kind == kIEND) break;
    if (length > bytes.size() - at) return Fail(why, "a chunk cut short");
    // Appended rather than assigned, because the image data may be split over several IDAT chunks
    // that form one stream.
    chunks[kind].insert(chunks[kind].end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    // Noted separately, as a chunk of length 0 is present but leaves its bytes empty.
    present[kind] = true;
    at = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::uint64_t{at} + length + 4, bytes.size()));
  }
  if (!present[kIHDR] || !present[kIDAT]) return Fail(why, "no IHDR or no IDAT chunk");
  return TPngDecoder(chunks, bitmap, limit).Decode(why);
}

}  // namespace

TReadResult<TBitmap> LoadPng(std::span<const std::uint8_t> bytes, const TDecodeLimit& limit) {
  TBitmap bitmap;
  TFormatResult failure;
  if (!DecodePng(bytes, bitmap, &failure, limit)) return failure;
  return bitmap;
}

// A bitmap that is not of 1, 4 or 8 bits is converted in place, so the caller's bitmap is 24-bit
// afterwards.
std::vector<std::uint8_t> SavePng(TBitmap& bitmap) {
  const int bits = bitmap.BitsPerPixel();
  const bool indexed = bits == 1 || bits == 4 || bits == 8;
  if (!indexed) bitmap.ConvertTo(24);
  TBytes out(std::begin(kPngSignature), std::end(kPngSignature));

  TBytes header;
  PutBigEndian32(header, static_cast<std::uint32_t>(bitmap.Width()));
  PutBigEndian32(header, static_cast<std::uint32_t>(bitmap.Height()));
  header.push_back(static_cast<std::uint8_t>(indexed ? bits : 8));
  header.push_back(static_cast<std::uint8_t>(indexed ? kIndexed : kTrueColor));
  // Compression, filter and interlace method, which bring the header to 13 bytes.
  header.insert(header.end(), {0, 0, 0});
  WriteChunk(out, "IHDR", header);

  if (indexed) {
    const std::size_t used = HighestIndex(bitmap) + 1;
    // At 8 bits the palette ends at the highest index in use: index 9 gives 10 colours. At 1 and 4
    // bits the bitmap's palette is kept, up to 2 or 16 entries.
    std::size_t count =
        bits == 8 ? used : std::min<std::size_t>(bitmap.Palette().size(), 1u << bits);
    // Keeps pixels from pointing past the palette: with 3 entries but index 5 in use, 6 are
    // written.
    count = std::max(count, used);
    TBytes colors;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t rgb = bitmap.PaletteRgb(static_cast<std::uint32_t>(i));
      colors.insert(colors.end(),
                    {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                     static_cast<std::uint8_t>(rgb)});
    }
    WriteChunk(out, "PLTE", colors);
  }

  const int colorType = indexed ? kIndexed : kTrueColor;
  const int depth = indexed ? bits : 8;
  const std::size_t rowBytes = RowBytes(bitmap.Width(), colorType, depth);
  // Must equal the distance the decoder derives, which is 1 for palette pictures even below 8
  // bits.
  const std::size_t bpp = indexed ? 1 : 3;
  TBytes data;
  {
    TDeflater deflater(data);
    TBytes row(rowBytes), previous(rowBytes, 0);
    std::array<TBytes, 3> candidates;
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
      std::memcpy(row.data(), bitmap.Row(y), rowBytes);
      if (!indexed) {
        // The bitmap holds blue first, the file red first.
        for (std::size_t j = 0; j + 2 < rowBytes; j += 3) std::swap(row[j], row[j + 2]);
      }
      const auto [filter, filtered] = ChooseFilter(row, previous, bpp, candidates);
      deflater.Add(&filter, 1, Z_NO_FLUSH);
      deflater.Add(filtered->data(), filtered->size(), Z_NO_FLUSH);
      // Comes after the deflater has taken the filtered bytes, because `filtered` may point at
      // `row` itself.
      row.swap(previous);
    }
    // Closes the stream; without it the data still held by zlib would be missing from the IDAT
    // chunk.
    deflater.Add(nullptr, 0, Z_FINISH);
  }
  WriteChunk(out, "IDAT", data);
  WriteChunk(out, "IEND", {});
  return out;
}

}  // namespace qm
