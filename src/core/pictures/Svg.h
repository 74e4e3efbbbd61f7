// SVG pictures: the source bytes as loaded, parsed on first use, rendered
// at their natural size or any other on white, with the PNG rendering and
// the compressed source that writers of formats without SVG take instead.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/pictures/Bitmap.h"
#include "platform/base/SvgDocument.h"

namespace qm {

class TSvgImage {
 public:
  // Takes the source; caches and the parsed document are dropped.
  void Load(std::vector<std::uint8_t> source);
  void Clear();

  bool Empty() const { return source_.empty(); }
  const std::vector<std::uint8_t>& Source() const { return source_; }
  // Parses on first use; false when the source is no SVG document.
  bool Valid();

  // The natural size: the root's width and height attributes truncated to
  // whole pixels (100 when missing); a square of 200 when the source cannot
  // be parsed.
  std::int32_t Width();
  std::int32_t Height();

  // The rendering at the natural size, kept until the picture changes; none
  // when the source cannot be parsed or the size is beyond the pixel cap.
  const TBitmap* GetPng();
  // The natural rendering for the natural size, else a rendering of that
  // size that replaces the previous one of another size.
  const TBitmap* RenderPng(std::int32_t width, std::int32_t height);
  // The natural rendering as a PNG file, made once; empty without one.
  const std::vector<std::uint8_t>& GetPngStream();
  // The source as one zlib stream, made once.
  const std::vector<std::uint8_t>& GetCompressedSource();

 private:
  std::unique_ptr<TBitmap> Render(std::int32_t width, std::int32_t height);

  std::vector<std::uint8_t> source_;
  bool parsed_ = false;
  std::unique_ptr<platform::TSvgDocument> document_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::unique_ptr<TBitmap> natural_;
  std::unique_ptr<TBitmap> sized_;
  std::optional<std::vector<std::uint8_t>> pngStream_;
  std::optional<std::vector<std::uint8_t>> compressed_;
};

}  // namespace qm
