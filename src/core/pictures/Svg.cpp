// SVG pictures: lazy parsing, the natural size, the cached renderings and
// the forms that writers store.
#include "core/pictures/Svg.h"

#include <zlib.h>

#include <cmath>
#include <limits>

#include "core/pictures/Png.h"

namespace qm {
namespace {

// The side of the square that stands for an SVG source that cannot be parsed.
constexpr std::int32_t kUnparsedSide = 200;

std::int32_t WholePixels(double value) {
  // Truncated toward zero; a document is at least one pixel each way so
  // that it can be scaled into a rectangle.
  const double whole = std::trunc(value);
  if (!(whole >= 1.0)) return 1;
  return whole >= std::numeric_limits<std::int32_t>::max()
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(whole);
}

}  // namespace

void TSvgImage::Load(std::vector<std::uint8_t> source) {
  Clear();
  source_ = std::move(source);
}

void TSvgImage::Clear() {
  source_ = {};
  parsed_ = false;
  document_.reset();
  width_ = height_ = 0;
  natural_.reset();
  sized_.reset();
  pngStream_.reset();
  compressed_.reset();
}

bool TSvgImage::Valid() {
  if (!parsed_) {
    parsed_ = true;
    document_ = platform::TSvgDocument::Parse(source_);
    width_ = document_ ? WholePixels(document_->Width()) : kUnparsedSide;
    height_ = document_ ? WholePixels(document_->Height()) : kUnparsedSide;
  }
  return document_ != nullptr;
}

std::int32_t TSvgImage::Width() {
  Valid();
  return width_;
}

std::int32_t TSvgImage::Height() {
  Valid();
  return height_;
}

std::unique_ptr<TBitmap> TSvgImage::Render(std::int32_t width, std::int32_t height) {
  if (!Valid()) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  if (!bitmap->Create(width, height, 32) ||
      !document_->Render(width_, height_, width, height, bitmap->Row(0), bitmap->Stride()))
    return nullptr;
  return bitmap;
}

const TBitmap* TSvgImage::GetPng() {
  if (!natural_ && Valid()) natural_ = Render(width_, height_);
  return natural_.get();
}

const TBitmap* TSvgImage::RenderPng(std::int32_t width, std::int32_t height) {
  if (!Valid()) return nullptr;
  if (width == width_ && height == height_) return GetPng();
  if (!sized_ || sized_->Width() != width || sized_->Height() != height)
    sized_ = Render(width, height);
  return sized_.get();
}

const std::vector<std::uint8_t>& TSvgImage::GetPngStream() {
  if (!pngStream_) {
    pngStream_.emplace();
    if (const TBitmap* natural = GetPng()) {
      TBitmap copy = *natural;
      *pngStream_ = SavePng(copy);
    }
  }
  return *pngStream_;
}

const std::vector<std::uint8_t>& TSvgImage::GetCompressedSource() {
  if (!compressed_) {
    uLongf size = compressBound(static_cast<uLong>(source_.size()));
    compressed_.emplace(size);
    if (compress2(compressed_->data(), &size, source_.data(), static_cast<uLong>(source_.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
      size = 0;
    compressed_->resize(size);
  }
  return *compressed_;
}

}  // namespace qm
