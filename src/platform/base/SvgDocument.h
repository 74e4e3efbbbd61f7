// SVG documents parsed from memory and drawn into pixel rows, over librsvg
// and cairo. A document has no base location, so it loads nothing from
// outside: no file, no address; only data embedded in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace qm::platform {

class TSvgDocument {
 public:
  // None when the bytes are no SVG document the renderer can read.
  static std::unique_ptr<TSvgDocument> Parse(std::span<const std::uint8_t> bytes);
  ~TSvgDocument();
  TSvgDocument(const TSvgDocument&) = delete;
  TSvgDocument& operator=(const TSvgDocument&) = delete;

  // The root's width and height attributes as plain numbers whatever their
  // unit (a percentage counts its number: "50%" is 50); 100 when missing.
  double Width() const { return width_; }
  double Height() const { return height_; }

  // Paints the rows (0xFFRRGGBB words, `stride` bytes apart, top first)
  // white and draws the document laid out at its natural size, scaled to
  // fill `width` x `height` pixels. False when the renderer fails.
  bool Render(std::int32_t naturalWidth, std::int32_t naturalHeight, std::int32_t width,
              std::int32_t height, std::uint8_t* rows, std::size_t stride) const;

 private:
  explicit TSvgDocument(void* handle);

  void* handle_;  // the renderer's document
  double width_ = 100.0;
  double height_ = 100.0;
};

}  // namespace qm::platform
