// GIF pictures: every image of a file kept as a frame with its compressed
// data and colour table, the current frame decoded into a bitmap when first
// asked for, and GIF87a written back. Pictures are still: only the current
// frame shows. Transparency is resolved against white when a file is read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/pictures/Bitmap.h"
#include "core/ReadResult.h"

namespace qm {

struct TGifColorTable {
  int bits = 0;                            // bits per pixel of the table; 0 when there is none
  int count = 0;                           // colours in it
  std::array<std::uint8_t, 768> colors{};  // red, green, blue
};

// An extension block as read: its kind and its fixed part (graphic control:
// size, flags, delay, transparent index, terminator).
struct TGifExtension {
  enum TKind : std::uint8_t { kGraphicControl = 0, kPlainText = 1, kApplication = 2, kComment = 3 };
  TKind kind = kComment;
  std::vector<std::uint8_t> fixed;
};

struct TGifFrame {
  std::int32_t left = 0, top = 0;
  std::int32_t width = 0, height = 0;
  std::uint8_t flags = 0;  // the image descriptor's
  bool interlaced = false;
  bool hasLocalTable = false;
  TGifColorTable table;  // the local table, or a copy of the global one
  // The LZW minimum code size, the data sub-blocks and the closing zero
  // byte, exactly as in the file.
  std::vector<std::uint8_t> data;
  std::vector<TGifExtension> extensions;
  std::unique_ptr<TBitmap> bitmap;  // decoded on demand
};

class TGifImage {
 public:
  // Reads every frame; damage after the header ends the reading quietly
  // with the frames read so far, as only the current frame shows. Frame 0
  // becomes current and is decoded; its failure when that fails (the frame
  // is then dropped), kDamaged when the file is no GIF. A file without
  // frames reads as an empty image.
  TFormatResult Load(std::span<const std::uint8_t> bytes);
  // GIF87a: the first frame's colours become the global table; interlaced
  // frames keep their data and their interlace flag.
  std::vector<std::uint8_t> Save();

  void Clear();
  bool Empty() const;
  std::size_t FrameCount() const { return frames_.size(); }
  const TGifFrame& Frame(std::size_t index) const { return *frames_[index]; }
  // Makes a new frame of the bitmap the current one.
  std::size_t AddFrame(const TBitmap& bitmap);
  // The current frame's bitmap, decoded on demand (frame 0 when none is
  // current); kDamaged, or kTooLarge past the pixel cap, when decoding fails
  // or there are no frames.
  TReadResult<const TBitmap*> FrameBitmap();
  std::int32_t Width();
  std::int32_t Height();
  std::int32_t ScreenWidth() const { return screenWidth_; }
  std::int32_t ScreenHeight() const { return screenHeight_; }

 private:
  void Encode(TGifFrame& frame);

  TGifColorTable global_;
  std::vector<std::unique_ptr<TGifFrame>> frames_;
  std::int32_t current_ = -1;
  std::int32_t screenWidth_ = 0;
  std::int32_t screenHeight_ = 0;
};

// The first frame of a GIF file, decoded; the failure of bytes that are no
// GIF or whose first frame does not decode.
TReadResult<TBitmap> GifFirstFrame(std::span<const std::uint8_t> bytes);

}  // namespace qm
