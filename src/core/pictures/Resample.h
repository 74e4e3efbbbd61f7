// Bitmap scaling with the Mitchell-Netravali cubic filter (B = C = 1/3),
// horizontally then vertically, with an optional finish that clips
// near-white to white and sharpens (for small images such as glyphs); and
// the reduction of pictures too large to decode whole, as they are decoded.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "core/pictures/Bitmap.h"
#include "core/pictures/ColorReduction.h"

namespace qm {

// The filter's weight at distance x.
float MitchellFilter(float x);

// Fills `destination`, a 24-bit bitmap of the wanted size, from the source
// (of any format). The first and last destination pixels fall on the first
// and last source pixels; left of the image the pixels mirror, right of it
// the last repeats.
void ResampleBitmap(const TBitmap& source, TBitmap& destination, bool sharpen);

// A copy of the source when the size is its own, else a 24-bit bitmap of the
// size filled by ResampleBitmap; empty when the size is beyond the cap.
TBitmap ResizeBitmap(const TBitmap& source, std::int32_t width, std::int32_t height, bool sharpen);

// The most pixels a decoder keeps of a picture: a larger one is decoded
// reduced to within both bounds. The default keeps every picture whole.
struct TDecodeLimit {
  std::int32_t maxSide = std::numeric_limits<std::int32_t>::max();
  std::int64_t maxPixels = std::numeric_limits<std::int64_t>::max();
};

// The size a picture is decoded at: its own within the limit, else both
// sides reduced by one factor to within it (each at least 1 pixel).
TPixelSize DecodedSize(std::int64_t width, std::int64_t height, const TDecodeLimit& limit);

// Reduces a picture handed over a row at a time, top to bottom, each row
// left to right, into a smaller 24-bit bitmap whose every pixel is the
// average of the source pixels it covers. Only a row of sums is kept, so a
// picture of any size reduces in the memory of its result.
class TBoxReducer {
 public:
  // Makes `target` of the size; false when it cannot be made.
  [[nodiscard]] bool Start(TBitmap& target, TPixelSize size, std::int64_t sourceWidth,
                           std::int64_t sourceHeight);
  // Rows come in order; one not given leaves its share of the target black.
  void BeginRow(std::int64_t y);
  // The next pixel of the row.
  void Put(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    if (x_ == columnEnd_) NextColumn();
    std::uint64_t* sum = &sums_[3 * static_cast<std::size_t>(column_)];
    sum[0] += blue;
    sum[1] += green;
    sum[2] += red;
    ++x_;
  }
  // `count` rows from `y` on whose every pixel is of the one colour, in
  // the time of the target rows they fall in.
  void PutUniformRows(std::int64_t y, std::int64_t count, std::uint8_t blue, std::uint8_t green,
                      std::uint8_t red);
  // Writes the rows still summed.
  void Finish();

 private:
  void NextColumn();
  // Makes the target row that source row `y` falls in the one summed.
  void EnterBand(std::int64_t y);
  void FlushBand();
  // The first source pixel of target pixel `t` of `count` over `source`.
  static std::int64_t BlockStart(std::int64_t t, std::int64_t count, std::int64_t source);

  TBitmap* target_ = nullptr;
  std::int64_t sourceWidth_ = 0, sourceHeight_ = 0;
  std::vector<std::uint64_t> sums_;
  std::vector<std::uint32_t> columnCounts_;
  std::int64_t x_ = 0, columnEnd_ = 0;
  std::int32_t column_ = 0;
  std::int32_t band_ = -1;  // the target row being summed
  std::int64_t bandEnd_ = 0;  // the first source row of the next
  std::int64_t bandRows_ = 0;
};

}  // namespace qm
