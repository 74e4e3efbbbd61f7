// Mitchell-Netravali resampling: per-column and per-row contributor lists,
// the two passes through a reused work buffer, and the sharpening finish;
// the box reduction of pictures while they decode.
#include "core/pictures/Resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qm {
namespace {

// One source pixel's share in a destination pixel. The outer vector has one list per destination
// column or row, and a list may name the same source more than once near an edge, where the shares
// simply add up.
struct TContributor {
  std::int32_t source;
  float weight;
};
using TContributors = std::vector<std::vector<TContributor>>;

// Kept between calls with a fifth more room than asked, so that scaling many
// small images one after another does not allocate each time.
std::vector<std::uint8_t>& WorkBuffer(std::size_t needed) {
  // One buffer serves every caller, so a later call may overwrite or reallocate what an earlier
  // one still refers to. It comes back with old contents and often longer than asked: a first
  // request for 1000 bytes makes it 1200.
  static std::vector<std::uint8_t> buffer;
  if (buffer.size() < needed) {
    // Emptied before growing, so the resize has no old bytes to carry over.
    buffer = {};
    buffer.resize(needed * 6 / 5);
  }
  return buffer;
}

// Maps first pixel to first and last to last: 5 pixels into 9 give 8 / 4 = 2, so destination 8 is
// centred on source 4. A single source pixel would divide by zero, and a single destination pixel
// would give scale 0, which the callers divide by; both are caught here.
float Scale(std::int32_t destination, std::int32_t source) {
  if (source == 1) return static_cast<float>(destination);
  return static_cast<float>(std::max(destination - 1, 1)) / static_cast<float>(source - 1);
}

TContributors MakeContributors(std::int32_t destination, std::int32_t source) {
  const float scale = Scale(destination, source);
  TContributors lists(static_cast<std::size_t>(destination));
  const bool enlarging = scale >= 1.0f;
  // When shrinking, the filter is stretched to cover all the source pixels that merge: 9 into 5
  // gives scale 0.5 and a reach of 4 on either side instead of 2.
  const float width = enlarging ? 2.0f : 2.0f / scale;
  const float factor = 1.0f / scale;
  for (std::int32_t i = 0; i < destination; ++i) {
    const float centre = static_cast<float>(i) / scale;
    auto& list = lists[static_cast<std::size_t>(i)];
    const auto first = static_cast<std::int32_t>(std::floor(centre - width));
    const auto last = static_cast<std::int32_t>(std::ceil(centre + width));
    for (std::int32_t j = first; j <= last; ++j) {
      const float distance = centre - static_cast<float>(j);
      // Dividing by the factor offsets the stretch, keeping the weights' total near 1 so that
      // brightness holds.
      const float weight =
          enlarging ? MitchellFilter(distance) : MitchellFilter(distance / factor) / factor;
      if (weight == 0.0f) continue;
      // Positions before the start are mirrored (-1 reads pixel 1), those past the end repeat the
      // last pixel.
      list.push_back({std::min(std::abs(j), source - 1), weight});
    }
  }
  return lists;
}

// Above 255 is 255, below 0 is 0, between rounds to nearest with ties to even.
std::uint8_t ToByte(float sum) {
  if (sum > 255.0f) return 255;
  if (sum < 0.0f) return 0;
  return static_cast<std::uint8_t>(std::nearbyint(sum));
}

// Expects 24 bits. Near-white pixels become pure white first, so that the kernel does not amplify
// faint specks in a white background.
void Sharpen(TBitmap& bitmap) {
  const std::int32_t width = bitmap.Width(), height = bitmap.Height();
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* pixel = bitmap.Row(y);
    for (std::int32_t x = 0; x < width; ++x, pixel += 3) {
      if (pixel[0] > 250 && pixel[1] > 250 && pixel[2] > 250) std::fill_n(pixel, 3, 255);
    }
  }
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
  // The kernel must read unsharpened neighbours while the bitmap is overwritten, hence the copy.
  // It reuses the resampling buffer, whose contents are no longer needed by now.
  std::vector<std::uint8_t>& copy = WorkBuffer(rowBytes * static_cast<std::size_t>(height));
  for (std::int32_t y = 0; y < height; ++y)
    std::copy_n(bitmap.Row(y), rowBytes, copy.begin() + static_cast<std::ptrdiff_t>(rowBytes * y));
  // The entries add up to 16, the later divisor, so flat areas keep their value. A pixel of 100
  // among neighbours of 90 gives (2800 - 1080) / 16 = 107.
  static constexpr int kKernel[3][3] = {{-1, -2, -1}, {-2, 28, -2}, {-1, -2, -1}};
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        const auto at = [&](std::int32_t px, std::int32_t py) {
          // A neighbour outside the image counts as the centre pixel.
          if (px < 0 || py < 0 || px >= width || py >= height) {
            px = x;
            py = y;
          }
          return int{copy[rowBytes * static_cast<std::size_t>(py) +
                          3 * static_cast<std::size_t>(px) + static_cast<std::size_t>(channel)]};
        };
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) sum += kKernel[dy + 1][dx + 1] * at(x + dx, y + dy);
        }
        bitmap.Row(y)[3 * x + channel] = static_cast<std::uint8_t>(std::clamp(sum / 16, 0, 255));
      }
    }
  }
}

}  // namespace

// The Mitchell-Netravali cubic with B = C = 1/3. It gives 8/9 at 0, 1/18 at 1 from either branch,
// and 0 from 2 on; between 1 and 2 it dips below zero, which is why sums can leave the byte range
// and ToByte clamps.
float MitchellFilter(float x) {
  const long double a = std::fabs(static_cast<long double>(x));
  const long double a2 = a * a;
  if (a < 1) return static_cast<float>((7 * a2 * a - 12 * a2 + 16.0L / 3) / 6);
  if (a < 2) return static_cast<float>((-7.0L / 3 * a2 * a + 12 * a2 - 20 * a + 32.0L / 3) / 6);
  return 0.0f;
}

// The destination must already be created at its final size in 24 bits; otherwise, or when either
// bitmap is empty, it is left untouched.
void ResampleBitmap(const TBitmap& source, TBitmap& destination, bool sharpen) {
  TBitmap converted;
  const TBitmap* input = &source;
  if (source.BitsPerPixel() != 24) {
    converted = source;
    converted.ConvertTo(24);
    input = &converted;
  }
  const std::int32_t sourceWidth = input->Width(), sourceHeight = input->Height();
  const std::int32_t width = destination.Width(), height = destination.Height();
  if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0 ||
      destination.BitsPerPixel() != 24)
    return;
  const std::size_t workRow = 3 * static_cast<std::size_t>(width);
  std::vector<std::uint8_t>& work =
      WorkBuffer(workRow * static_cast<std::size_t>(std::max(height, sourceHeight)));

  // First pass: widths only, leaving sourceHeight rows of the destination's width, already rounded
  // to bytes.
  const TContributors columns = MakeContributors(width, sourceWidth);
  for (std::int32_t y = 0; y < sourceHeight; ++y) {
    const std::uint8_t* in = input->Row(y);
    std::uint8_t* out = work.data() + workRow * static_cast<std::size_t>(y);
    for (std::int32_t x = 0; x < width; ++x) {
      for (std::size_t channel = 0; channel < 3; ++channel) {
        float sum = 0.0f;
        for (const TContributor& c : columns[static_cast<std::size_t>(x)])
          sum +=
              c.weight * static_cast<float>(in[3 * static_cast<std::size_t>(c.source) + channel]);
        out[3 * static_cast<std::size_t>(x) + channel] = ToByte(sum);
      }
    }
  }
  // Second pass: each column of the work buffer is filtered down to the destination height.
  const TContributors rows = MakeContributors(height, sourceHeight);
  for (std::int32_t x = 0; x < width; ++x) {
    for (std::int32_t y = 0; y < height; ++y) {
      std::uint8_t* out = destination.Row(y) + 3 * static_cast<std::size_t>(x);
      for (std::size_t channel = 0; channel < 3; ++channel) {
        float sum = 0.0f;
        for (const TContributor& c : rows[static_cast<std::size_t>(y)]) {
          sum += c.weight * static_cast<float>(work[workRow * static_cast<std::size_t>(c.source) +
                                                    3 * static_cast<std::size_t>(x) + channel]);
        }
        out[channel] = ToByte(sum);
      }
    }
  }
  if (sharpen) Sharpen(destination);
}

// An equal size returns a plain copy, in its own depth and unsharpened even if sharpening was
// asked for; any other size gives 24 bits.
TBitmap ResizeBitmap(const TBitmap& source, std::int32_t width, std::int32_t height, bool sharpen) {
  if (width == source.Width() && height == source.Height()) return source;
  TBitmap resized;
  if (resized.Create(width, height, 24)) ResampleBitmap(source, resized, sharpen);
  return resized;
}

TPixelSize DecodedSize(std::int64_t width, std::int64_t height, const TDecodeLimit& limit) {
  const double side = static_cast<double>(std::max(width, height));
  const double pixels = static_cast<double>(width) * static_cast<double>(height);
  // Starting from 1 means a picture is never enlarged. A 4000 x 3000 picture with a side limit of
  // 1000 and ample pixels gets 0.25, so 1000 x 750.
  double factor = std::min(1.0, limit.maxSide / side);
  factor = std::min(factor, std::sqrt(static_cast<double>(limit.maxPixels) / pixels));
  if (factor >= 1.0) return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  // The small allowance keeps a side the factor makes whole from rounding down.
  const auto reduced = [&](std::int64_t length) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(length * factor + 1e-6), 1, length));
  };
  TPixelSize size{reduced(width), reduced(height)};
  if (std::int64_t{size.width} * size.height > limit.maxPixels)
    --(size.width >= size.height ? size.width : size.height);
  return size;
}

// Rounds t * source / count up, the counterpart of the rounding down in EnterBand. For 10 source
// pixels into 4 the blocks start at 0, 3, 5 and 8, and t = 4 gives the end, 10.
std::int64_t TBoxReducer::BlockStart(std::int64_t t, std::int64_t count, std::int64_t source) {
  return (t * source + count - 1) / count;
}

bool TBoxReducer::Start(TBitmap& target, TPixelSize size, std::int64_t sourceWidth,
                        std::int64_t sourceHeight) {
  // Refusing to enlarge gives every block at least one source pixel, so FlushBand never divides by
  // zero. The target is kept by pointer and must outlive the reduction.
  if (size.width > sourceWidth || size.height > sourceHeight ||
      !target.Create(size.width, size.height, 24))
    return false;
  target_ = &target;
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  sums_.assign(3 * static_cast<std::size_t>(size.width), 0);
  columnCounts_.resize(static_cast<std::size_t>(size.width));
  for (std::int32_t t = 0; t < size.width; ++t) {
    columnCounts_[static_cast<std::size_t>(t)] =
        static_cast<std::uint32_t>(BlockStart(t + 1, size.width, sourceWidth) -
                                   BlockStart(t, size.width, sourceWidth));
  }
  band_ = -1;
  bandEnd_ = 0;
  bandRows_ = 0;
  return true;
}

// Rows must come from top to bottom, since only a row at or past the band's end closes it. The
// flush comes before band_ changes because it writes to the row band_ names.
void TBoxReducer::EnterBand(std::int64_t y) {
  if (y < bandEnd_) return;
  FlushBand();
  band_ = static_cast<std::int32_t>(y * target_->Height() / sourceHeight_);
  bandEnd_ = BlockStart(band_ + 1, target_->Height(), sourceHeight_);
}

void TBoxReducer::BeginRow(std::int64_t y) {
  EnterBand(y);
  ++bandRows_;
  x_ = 0;
  column_ = 0;
  columnEnd_ = BlockStart(1, target_->Width(), sourceWidth_);
}

void TBoxReducer::NextColumn() {
  ++column_;
  columnEnd_ = BlockStart(column_ + 1, target_->Width(), sourceWidth_);
}

// Adds whole rows of one colour by multiplication instead of pixel by pixel, without BeginRow.
// With 10 rows into 4, four rows from row 2 split into 1, 2 and 1 over the first three bands.
void TBoxReducer::PutUniformRows(std::int64_t y, std::int64_t count, std::uint8_t blue,
                                 std::uint8_t green, std::uint8_t red) {
  const std::int64_t end = std::min(y + count, sourceHeight_);
  while (y < end) {
    EnterBand(y);
    const std::int64_t rows = std::min(end, bandEnd_) - y;
    for (std::size_t t = 0; t < columnCounts_.size(); ++t) {
      const std::uint64_t pixels = std::uint64_t{columnCounts_[t]} * static_cast<std::uint64_t>(rows);
      sums_[3 * t] += blue * pixels;
      sums_[3 * t + 1] += green * pixels;
      sums_[3 * t + 2] += red * pixels;
    }
    bandRows_ += rows;
    y += rows;
  }
}

void TBoxReducer::FlushBand() {
  if (band_ < 0 || bandRows_ == 0) return;
  std::uint8_t* out = target_->Row(band_);
  for (std::size_t t = 0; t < columnCounts_.size(); ++t) {
    // Counts the rows actually received, so a band cut short still averages properly.
    const std::uint64_t count = std::uint64_t{columnCounts_[t]} * static_cast<std::uint64_t>(bandRows_);
    for (std::size_t channel = 0; channel < 3; ++channel) {
      std::uint64_t& sum = sums_[3 * t + channel];
      // Half the count is added to round to nearest: a sum of 1000 over 6 pixels gives 1003 / 6 =
      // 167.
      out[3 * t + channel] = static_cast<std::uint8_t>((sum + count / 2) / count);
      sum = 0;
    }
  }
  bandRows_ = 0;
}

// Must follow the last row, as no later row arrives to push out the final band.
void TBoxReducer::Finish() {
  FlushBand();
  band_ = -1;
  bandEnd_ = 0;
}

}  // namespace qm
