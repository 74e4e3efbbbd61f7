// GIF pictures: the block reader, the LZW decoder of a frame into a palette
// bitmap, and the GIF87a writer with its LZW encoder.
#include "core/pictures/Gif.h"

#include <algorithm>
#include <cstring>

#include "core/pictures/ColorReduction.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

using TBytes = std::vector<std::uint8_t>;

// LZW codes are at most 12 bits wide, so the decoder's tables hold 2^12 = 4096 entries. The
// encoder uses the same limit to decide when to start its table afresh.
constexpr int kMaxCodes = 4096;

// Thrown when the data ends inside a block: reading stops there.
struct TCutShort {};

// Reads the input front to back. The position never passes the end, so the subtraction of the
// position from the size in the length checks cannot wrap around. Byte, Word and Read throw
// TCutShort when bytes are lacking, while Skip stops at the end without complaint.
class TCursor {
 public:
  explicit TCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Exhausted() const { return at_ >= bytes_.size(); }
  std::uint8_t Byte() {
    if (Exhausted()) throw TCutShort{};
    return bytes_[at_++];
  }
  std::uint16_t Word() {
    // The low byte is read in a statement of its own because C++ does not fix which operand of |
    // is evaluated first, and the two reads must happen in file order.
    const std::uint8_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }
  void Read(std::uint8_t* out, std::size_t count) {
    if (bytes_.size() - at_ < count) throw TCutShort{};
    // An extension with no fixed part reads nothing into an empty buffer,
    // whose data() may be null, which memcpy must not be given.
    if (count == 0) return;
    std::memcpy(out, bytes_.data() + at_, count);
    at_ += count;
  }
  // Whether `count` more bytes are there.
  bool Has(std::size_t count) const { return bytes_.size() - at_ >= count; }
  void Skip(std::size_t count) { at_ = std::min(bytes_.size(), at_ + count); }
  // Sub-blocks are a count byte followed by that many bytes, up to a count of 0. Data that ends
  // earlier ends the skipping without a throw, so an extension cut off here still counts as read.
  void SkipSubBlocks() {
    while (!Exhausted()) {
      const std::uint8_t count = Byte();
      if (count == 0) return;
      Skip(count);
    }
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The smallest b from 1 with 2^b >= count (at most 8).
int BitsFor(int count) {
  int bits = 1;
  while (bits < 8 && (1 << bits) < count) ++bits;
  return bits;
}

// The table length follows from the bits: 3 bits give 8 colours, or 24 bytes. Callers pass 1 to 8,
// so at most 768 bytes go into the colour array.
void ReadColorTable(TCursor& in, int bits, TGifColorTable& table) {
  table.bits = bits;
  table.count = 1 << bits;
  in.Read(table.colors.data(), 3 * static_cast<std::size_t>(table.count));
}

// Called after the "!" has been consumed. The fixed part includes its leading size byte, so a
// graphic control takes 6 bytes: size, flags, two of delay, transparent index and the closing
// zero. That closing zero is why this kind has no sub-blocks left to skip.
TGifExtension ReadExtension(TCursor& in) {
  TGifExtension extension;
  std::size_t fixed = 0;
  bool subBlocks = true;
  switch (in.Byte()) {
    case 0x01:
      extension.kind = TGifExtension::kPlainText;
      fixed = 13;
      break;
    case 0xF9:
      extension.kind = TGifExtension::kGraphicControl;
      fixed = 6;
      subBlocks = false;
      break;
    case 0xFE:
      extension.kind = TGifExtension::kComment;
      break;
    case 0xFF:
      extension.kind = TGifExtension::kApplication;
      fixed = 12;
      break;
    default:
      throw TCutShort{};  // an unknown label ends the reading like damage
  }
  extension.fixed.resize(fixed);
  in.Read(extension.fixed.data(), fixed);
  if (subBlocks) in.SkipSubBlocks();
  return extension;
}

// Reads a frame after its ",": descriptor, local table, compressed data.
void ReadImage(TCursor& in, TGifFrame& frame, const TGifColorTable& global,
               std::int32_t screenWidth, std::int32_t screenHeight) {
  // Declarators in one declaration are evaluated from left to right, so these reads follow the
  // order of the descriptor: left, top, width, height.
  const std::int32_t left = in.Word(), top = in.Word();
  std::int32_t width = in.Word(), height = in.Word();
  const std::uint8_t flags = in.Byte();
  frame.interlaced = (flags & 0x40) != 0;
  // Bit 7 announces a local table and the low three bits hold its size less one: flags 0x87 mean 8
  // bits, or 256 colours.
  if (flags & 0x80) {
    frame.hasLocalTable = true;
    ReadColorTable(in, (flags & 7) + 1, frame.table);
  }
  if (in.Exhausted()) return;
  // The frame keeps its data as it stands in the file: the minimum code size first, then each
  // sub-block with its count byte, including the final 0. TCodeReader, EndsWithZeroBlock and Save
  // all rely on this layout.
  frame.data.push_back(in.Byte());
  while (!in.Exhausted()) {
    const std::uint8_t count = in.Byte();
    frame.data.push_back(count);
    if (count == 0) break;
    if (!in.Has(count)) {
      in.Skip(count);  // kept without size or colours: it cannot be shown
      return;
    }
    const std::size_t at = frame.data.size();
    frame.data.resize(at + count);
    in.Read(frame.data.data() + at, count);
  }
  // Position and size are stored only once the data has been read, so a frame abandoned above does
  // not receive them. A width or height of 0 is replaced by that of the screen.
  frame.left = left;
  frame.top = top;
  frame.width = width ? width : screenWidth;
  frame.height = height ? height : screenHeight;
  frame.flags = flags;
  // The colours are copied even when they are the global ones, because the transparent entry may
  // be changed below and the other frames must not see that. The bits were already set by Load.
  if (!frame.hasLocalTable) {
    frame.table.count = global.count;
    frame.table.colors = global.colors;
  }
  for (const TGifExtension& extension : frame.extensions) {
    if (extension.kind != TGifExtension::kGraphicControl) continue;
    // After the size byte at 0, byte 1 holds the flags, whose lowest bit says that a transparent
    // colour exists, and byte 4 holds its index. An index outside the table is ignored, as it
    // would write past the frame's colours.
    const std::uint8_t index = extension.fixed[4];
    if ((extension.fixed[1] & 1) && index < frame.table.count) {
      std::fill_n(frame.table.colors.begin() + 3 * index, 3, std::uint8_t{255});
      break;
    }
  }
}

// Codes read least significant bit first from the data sub-blocks.
class TCodeReader {
 public:
  explicit TCodeReader(const TBytes& data) {
    // Starts at 1 because byte 0 is the minimum code size. The count bytes are dropped, since a
    // code may straddle two sub-blocks; a last block that is shorter than its count gives what it
    // has.
    for (std::size_t at = 1; at < data.size();) {
      const std::size_t count = data[at++];
      if (count == 0) break;
      const std::size_t take = std::min(count, data.size() - at);
      bytes_.insert(bytes_.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                    data.begin() + static_cast<std::ptrdiff_t>(at + take));
      at += take;
    }
  }

  // Refills a byte at a time. With widths of at most 12 bits no more than 11 + 8 = 19 bits are
  // held, so the 32-bit buffer cannot overflow. False means the data ran out before a whole code.
  bool Read(int width, int& code) {
    while (bitCount_ < width) {
      if (at_ >= bytes_.size()) return false;
      bits_ |= std::uint32_t{bytes_[at_++]} << bitCount_;
      bitCount_ += 8;
    }
    code = static_cast<int>(bits_ & ((1u << width) - 1));
    bits_ >>= width;
    bitCount_ -= width;
    return true;
  }

 private:
  TBytes bytes_;
  std::size_t at_ = 0;
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
};

// Hands decoded pixels to the rows of the bitmap, in interlaced order when
// asked; pixels after the last row are dropped.
class TPixelSink {
 public:
  TPixelSink(TBitmap& bitmap, bool interlaced) : bitmap_(bitmap), interlaced_(interlaced) {}

  bool Full() const { return y_ >= bitmap_.Height(); }
  void Put(std::uint32_t value) {
    if (Full()) return;
    bitmap_.SetPixelIndex(x_, y_, value);
    if (++x_ < bitmap_.Width()) return;
    x_ = 0;
    if (!interlaced_) {
      ++y_;
      return;
    }
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    // Four passes fill the rows. At height 10 they are 0, 8, then 4, then 2, 6, then 1, 3, 5, 7,
    // 9. The step after is a loop because a low picture can skip whole passes: at height 1 every
    // later start lies outside, and y ends past the last row, which makes Full true.
    y_ += kStep[pass_];
    while (y_ >= bitmap_.Height() && pass_ < 3) y_ = kStart[++pass_];
  }

 private:
  TBitmap& bitmap_;
  bool interlaced_;
  std::int32_t x_ = 0, y_ = 0;
  int pass_ = 0;
};

// Decodes the LZW data into the bitmap. Damage inside the data (a minimum
// code size outside 2..9, an overlong string) ends decoding quietly; data
// that runs out before the end code and the last row is an error.
bool DecodeLzw(const TBytes& data, int pixelBits, TBitmap& bitmap, bool interlaced) {
  if (data.empty()) return false;
  int codeSize = data[0];
  const bool badCodeSize = codeSize < 2 || codeSize > 9;
  // Clamping keeps the table arithmetic within bounds for a damaged size. Clear codes and the
  // single pixel after one are still decoded then; the first code that would need the table stops
  // the loop.
  codeSize = std::clamp(codeSize, 2, 9);
  // With a code size of 2 the pixels are codes 0 to 3, clear is 4, end is 5, the first string gets
  // 6, and codes start 3 bits wide.
  const int clear = 1 << codeSize, end = clear + 1;
  // Pixel values are cut to the bits of the colour table, so that a code size larger than the
  // table cannot produce an index outside the palette.
  const auto mask = static_cast<std::uint32_t>((1 << pixelBits) - 1);
  std::vector<std::uint16_t> prefix(kMaxCodes, 0);
  std::vector<std::uint8_t> suffix(kMaxCodes, 0);
  std::vector<std::uint8_t> stack;
  TCodeReader reader(data);
  TPixelSink sink(bitmap, interlaced);
  int width = codeSize + 1, next = clear + 2;
  int previous = -1;
  std::uint8_t previousFirst = 0;
  int code = 0;
  while (!sink.Full()) {
    if (!reader.Read(width, code)) return false;
    if (code == clear) {
      width = codeSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) break;
    if (previous < 0) {
      // The first code after a clear code is a pixel of its own.
      if (code > clear) break;
      previousFirst = static_cast<std::uint8_t>(code & mask);
      sink.Put(previousFirst);
      previous = code;
      continue;
    }
    if (badCodeSize) break;
    stack.clear();
    int walk = code;
    // The encoder may use a string in the very step that defines it. Such a string is the previous
    // one plus its own first pixel: for pixels 1 1 1 with a code size of 2 the codes are 1 and 6,
    // and 6 is not in the table yet. The pixel is pushed first because the stack is emitted in
    // reverse.
    if (code >= next) {
      stack.push_back(previousFirst);
      walk = previous;
    }
    while (walk >= clear) {
      // A damaged stream can make an entry its own prefix. With a code size of 2, codes 0, 7, 7
      // after a clear code store entry 7 with prefix 7, and the next 7 would walk forever without
      // this limit.
      if (stack.size() > kMaxCodes) return true;
      stack.push_back(suffix[static_cast<std::size_t>(walk)]);
      walk = prefix[static_cast<std::size_t>(walk)];
    }
    const auto first = static_cast<std::uint8_t>(walk & static_cast<int>(mask));
    stack.push_back(first);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) sink.Put(*it);
    // Once 4096 entries exist nothing more is stored and codes stay 12 bits wide until a clear
    // code. Before that the width grows as soon as the next free code no longer fits: when it
    // becomes 8, codes go from 3 to 4 bits.
    if (next < kMaxCodes) {
      prefix[static_cast<std::size_t>(next)] = static_cast<std::uint16_t>(previous);
      suffix[static_cast<std::size_t>(next)] = first;
      if (++next == 1 << width && width < 12) ++width;
    }
    previous = code;
    previousFirst = first;
  }
  return true;
}

// The bitmap is handed to the frame only after decoding succeeds, so a failed frame stays without
// one and FrameBitmap will try it again on the next call.
TFormatResult DecodeFrame(TGifFrame& frame) {
  const auto fail = [](const char* cause, TFormatFailure failure = TFormatFailure::kDamaged) {
    return TFormatResult::Failed(failure, std::string("a GIF picture with ") + cause);
  };
  const int bits = frame.table.bits;
  if (bits <= 0 || bits > 8) return fail("a frame without a colour table");
  // Table bits are rounded up to a bitmap depth of 1, 4 or 8: a table of 3 bits gives a 4-bit
  // bitmap.
  const int bitCount = bits == 1 ? 1 : bits <= 4 ? 4 : 8;
  auto bitmap = std::make_unique<TBitmap>();
  if (frame.width <= 0 || frame.height <= 0) return fail("a frame without pixels");
  if (!bitmap->Create(frame.width, frame.height, bitCount))
    return fail("a frame of too many pixels", TFormatFailure::kTooLarge);
  std::vector<TPaletteEntry>& palette = bitmap->Palette();
  // Palette entries beyond the table stay mid-grey: 8 colours in a 4-bit bitmap leave entries 8 to
  // 15 grey.
  palette.assign(std::size_t{1} << bitCount, TPaletteEntry{0x80, 0x80, 0x80, 0});
  for (int i = 0; i < std::min(frame.table.count, 1 << bitCount); ++i) {
    const std::uint8_t* color = &frame.table.colors[3 * static_cast<std::size_t>(i)];
    palette[static_cast<std::size_t>(i)] = {color[0], color[1], color[2], 0};
  }
  if (!DecodeLzw(frame.data, bits, *bitmap, frame.interlaced))
    return fail("image data that ends before the picture");
  frame.bitmap = std::move(bitmap);
  return TFormatResult::Done();
}

// ---- Writing ----

// Packs codes least significant bit first into sub-blocks of 255 bytes.
class TCodeWriter {
 public:
  explicit TCodeWriter(TBytes& out) : out_(out) {}

  // Fewer than 8 bits remain between calls, so a 12-bit code makes at most 19 and fits the buffer.
  void Write(int code, int width) {
    bits_ |= static_cast<std::uint32_t>(code) << bitCount_;
    bitCount_ += width;
    while (bitCount_ >= 8) {
      Put(static_cast<std::uint8_t>(bits_));
      bits_ >>= 8;
      bitCount_ -= 8;
    }
  }
  // Must be called once after the last code: it pads the last partial byte with zero bits, writes
  // the unfinished block and adds the zero count that ends the data.
  void Finish() {
    if (bitCount_ > 0) Put(static_cast<std::uint8_t>(bits_));
    Flush();
    out_.push_back(0);
  }

 private:
  void Put(std::uint8_t byte) {
    block_.push_back(byte);
    if (block_.size() == 255) Flush();
  }
  void Flush() {
    // An empty block must not be written, since its count of 0 would end the image data early.
    // This happens when the bytes fill the last block exactly.
    if (block_.empty()) return;
    out_.push_back(static_cast<std::uint8_t>(block_.size()));
    out_.insert(out_.end(), block_.begin(), block_.end());
    block_.clear();
  }

  TBytes& out_;
  TBytes block_;
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
};

// The string table of the encoder: strings are found by their prefix code
// and last pixel in an open-addressed table of 17777 slots.
class TStringTable {
 public:
  TStringTable() { Clear(); }
  // Only the keys are reset. A stored code is read solely where its key matches, so stale codes do
  // no harm. Keys are never negative, which leaves -1 free to mark an empty slot.
  void Clear() { keys_.assign(kSlots, -1); }
  // The code of (prefix, pixel), or -1 with `slot` the empty slot for it.
  int Find(int prefix, std::uint8_t pixel, std::size_t& slot) const {
    const int key = (prefix << 8) | pixel;
    slot = static_cast<std::size_t>(key) % kSlots;
    // The search ends because the encoder clears the table at code 4094, leaving most of the 17777
    // slots empty.
    while (keys_[slot] >= 0) {
      if (keys_[slot] == key) return codes_[slot];
      slot = (slot + 1) % kSlots;
    }
    return -1;
  }
  // The slot must come from a Find that just returned -1 for the same prefix and pixel, with no
  // change to the table in between.
  void Add(std::size_t slot, int prefix, std::uint8_t pixel, int code) {
    keys_[slot] = (prefix << 8) | pixel;
    codes_[slot] = code;
  }

 private:
  static constexpr std::size_t kSlots = 17777;
  std::vector<int> keys_;
  std::array<int, kSlots> codes_{};
};

// LZW-encodes the pixels of a palette bitmap, rows from the top, with a
// clear code whenever the table reaches code 4094.
void EncodeLzw(const TBitmap& bitmap, TBytes& out) {
  // The GIF format needs a code size of at least 2 even for two colours, so a 1-bit bitmap starts
  // with 3-bit codes.
  const int codeSize = std::max(bitmap.BitsPerPixel(), 2);
  out.push_back(static_cast<std::uint8_t>(codeSize));
  const int clear = 1 << codeSize, end = clear + 1;
  // `last` is the newest code handed out, starting at the end code, so the first string gets the
  // code after it.
  int last = end, width = codeSize + 1, capacity = 1 << width;
  TCodeWriter writer(out);
  writer.Write(clear, width);
  // Kept on the heap because the table's code array alone holds 17777 ints.
  auto table = std::make_unique<TStringTable>();
  int current = -1;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const auto pixel = static_cast<std::uint8_t>(bitmap.PixelIndex(x, y));
      if (current < 0) {
        current = pixel;
        continue;
      }
      std::size_t slot = 0;
      const int found = table->Find(current, pixel, slot);
      if (found >= 0) {
        current = found;
        continue;
      }
      writer.Write(current, width);
      table->Add(slot, current, pixel, ++last);
      current = pixel;
      // The decoder adds each string one code later than the encoder. Widening here only when the
      // new code itself needs the extra bit, at 8 rather than 7 for 3-bit codes, keeps both at the
      // same width for the next code.
      if (last >= capacity) {
        capacity *= 2;
        ++width;
      } else if (last >= kMaxCodes - 2) {
        // The pending pixel is written before the clear code, and `current` becomes -1 so that the
        // next pixel begins a new string instead of extending one from the old table.
        writer.Write(current, width);
        writer.Write(clear, width);
        current = -1;
        last = end;
        width = codeSize + 1;
        capacity = 1 << width;
        table->Clear();
      }
    }
  }
  // Nothing is pending when the last pixel caused a table reset, as that pixel has been written
  // already.
  if (current >= 0) writer.Write(current, width);
  writer.Write(end, width);
  writer.Finish();
}

// The data's sub-blocks end with a zero count (or run past its end, which
// no byte added can mend).
bool EndsWithZeroBlock(const TBytes& data) {
  std::size_t at = 1;
  while (at < data.size()) {
    if (data[at] == 0) return true;
    at += 1 + data[at];
  }
  return at > data.size();
}

// Compares the entries in use, not the stored bits. Equal counts are checked first, so the range
// read from `b` matches its own.
bool SameColors(const TGifColorTable& a, const TGifColorTable& b) {
  return a.count == b.count &&
         std::equal(a.colors.begin(), a.colors.begin() + 3 * a.count, b.colors.begin());
}

// Low byte first: 300 is written as 0x2C, 0x01.
void PutWord(TBytes& out, std::int32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutTable(TBytes& out, const TGifColorTable& table) {
  const std::size_t entries = std::size_t{1} << table.bits;
  const std::size_t used = std::min<std::size_t>(entries, static_cast<std::size_t>(table.count));
  out.insert(out.end(), table.colors.begin(),
             table.colors.begin() + static_cast<std::ptrdiff_t>(3 * used));
  // Pads with black up to the full power of two, because a reader derives the table's length from
  // its bits alone.
  out.resize(out.size() + 3 * (entries - used), 0);
}

}  // namespace

void TGifImage::Clear() {
  global_ = {};
  frames_.clear();
  current_ = -1;
  screenWidth_ = screenHeight_ = 0;
}

// Replaces the old contents. Empty input gives an empty picture and success. All frames are parsed
// but only the first is decoded; the others wait for FrameBitmap.
TFormatResult TGifImage::Load(std::span<const std::uint8_t> bytes) {
  Clear();
  if (bytes.empty()) return TFormatResult::Done();
  // The shortest header is 13 bytes: six of signature and version and seven of screen descriptor.
  // The version is not checked.
  if (bytes.size() < 13 || std::memcmp(bytes.data(), "GIF", 3) != 0)
    return TFormatResult::Failed(TFormatFailure::kDamaged, "a GIF picture with no GIF signature");
  TCursor in(bytes);
  in.Skip(6);
  try {
    screenWidth_ = in.Word();
    screenHeight_ = in.Word();
    const std::uint8_t flags = in.Byte();
    in.Skip(2);
    global_.bits = (flags & 7) + 1;
    if (flags & 0x80) ReadColorTable(in, global_.bits, global_);
  } catch (const TCutShort&) {
    return TFormatResult::Failed(TFormatFailure::kDamaged,
                                 "a GIF picture whose colour table is cut short");
  }
  try {
    std::uint8_t introducer = in.Exhausted() ? 0 : in.Byte();
    while (introducer != 0 && introducer != ';' && !in.Exhausted()) {
      std::vector<TGifExtension> extensions;
      while (introducer == '!') {
        extensions.push_back(ReadExtension(in));
        // Data that ends after an extension is treated like the trailer. Extensions collected with
        // no frame after them are dropped.
        introducer = in.Exhausted() ? ';' : in.Byte();
      }
      if (introducer != ',') {
        if (introducer != ';') break;
        continue;
      }
      if (frames_.size() >= static_cast<std::size_t>(limits::kMaxGifFrames)) break;
      auto frame = std::make_unique<TGifFrame>();
      frame->extensions = std::move(extensions);
      // The bits are filled in from the header even when it has no table, so the count decides
      // whether they mean anything. A local table overwrites them in ReadImage.
      if (global_.count > 0) frame->table.bits = global_.bits;
      ReadImage(in, *frame, global_, screenWidth_, screenHeight_);
      frames_.push_back(std::move(frame));
      // Zero bytes between blocks are passed over; whatever follows them must start a block or be
      // the trailer, or reading stops with the frames found so far.
      introducer = 0;
      while (!in.Exhausted() && introducer == 0) introducer = in.Byte();
      if (introducer != '!' && introducer != ',' && introducer != ';') break;
    }
  } catch (const TCutShort&) {
    // Damage after the header: the frames read so far stay.
  }
  if (frames_.empty()) return TFormatResult::Done();
  current_ = 0;
  TFormatResult decoded = DecodeFrame(*frames_[0]);
  // A first frame that cannot be decoded is removed and the failure returned, yet any later frames
  // stay loaded and the next one becomes current.
  if (!decoded) {
    frames_.erase(frames_.begin());
    current_ = frames_.empty() ? -1 : 0;
  }
  return decoded;
}

// Judges the current frame, or the first when none is chosen. A frame counts as present when it
// has a bitmap or compressed data, even if that data would fail to decode.
bool TGifImage::Empty() const {
  if (frames_.empty()) return true;
  const std::size_t index = current_ >= 0 ? static_cast<std::size_t>(current_) : 0;
  if (index >= frames_.size()) return true;
  return !frames_[index]->bitmap && frames_[index]->data.empty();
}

// Stores a copy and makes it current. The frame has no compressed data yet, which is how Save
// knows that it must encode it.
std::size_t TGifImage::AddFrame(const TBitmap& bitmap) {
  auto frame = std::make_unique<TGifFrame>();
  frame->bitmap = std::make_unique<TBitmap>(bitmap);
  frame->width = bitmap.Width();
  frame->height = bitmap.Height();
  frames_.push_back(std::move(frame));
  current_ = static_cast<std::int32_t>(frames_.size() - 1);
  return frames_.size() - 1;
}

// Decodes on first use and keeps the result, and moves an index outside the list back to 0. The
// pointer belongs to the frame, so it ends with Clear, Load or the destruction of the picture.
TReadResult<const TBitmap*> TGifImage::FrameBitmap() {
  if (frames_.empty())
    return TReadResult<const TBitmap*>::Failed(TFormatFailure::kDamaged,
                                               "a GIF picture without frames");
  if (current_ < 0 || static_cast<std::size_t>(current_) >= frames_.size()) current_ = 0;
  TGifFrame& frame = *frames_[static_cast<std::size_t>(current_)];
  if (!frame.bitmap) {
    if (TFormatResult decoded = DecodeFrame(frame); !decoded) return decoded;
  }
  return static_cast<const TBitmap*>(frame.bitmap.get());
}

// May decode the current frame, which is why it is not const; a frame that cannot be decoded
// counts as 0 wide.
std::int32_t TGifImage::Width() {
  const TReadResult<const TBitmap*> bitmap = FrameBitmap();
  return bitmap ? (*bitmap)->Width() : 0;
}

std::int32_t TGifImage::Height() {
  const TReadResult<const TBitmap*> bitmap = FrameBitmap();
  return bitmap ? (*bitmap)->Height() : 0;
}

void TGifImage::Encode(TGifFrame& frame) {
  const TBitmap& own = *frame.bitmap;
  const int bits = own.BitsPerPixel();
  // Bitmaps without a palette are quantized; 7 asks for 2^(7 + 1) = 256 entries, the most a GIF
  // colour table can hold.
  const TBitmap indexed = bits == 1 || bits == 4 || bits == 8 ? own : QuantizeBitmap(own, 7);
  TBitmap rgb = own;
  rgb.ConvertTo(24);
  const int used = std::min<int>(static_cast<int>(GetBitmapColors(rgb).size()), 256);
  const int count = 1 << BitsFor(used);
  TGifColorTable& table = frame.table;
  table.bits = BitsFor(count);
  table.count = count;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t rgbValue = indexed.PaletteRgb(static_cast<std::uint32_t>(i));
    table.colors[3 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rgbValue >> 16);
    table.colors[3 * static_cast<std::size_t>(i) + 1] = static_cast<std::uint8_t>(rgbValue >> 8);
    table.colors[3 * static_cast<std::size_t>(i) + 2] = static_cast<std::uint8_t>(rgbValue);
  }
  frame.data.clear();
  EncodeLzw(indexed, frame.data);
  // The first frame encoded into a picture without a global table supplies it; later ones carry
  // their own.
  if (global_.count == 0) {
    global_ = table;
    frame.hasLocalTable = false;
  } else {
    frame.hasLocalTable = true;
  }
  frame.width = indexed.Width();
  frame.height = indexed.Height();
  screenWidth_ = std::max(screenWidth_, frame.left + frame.width);
  screenHeight_ = std::max(screenHeight_, frame.top + frame.height);
}

std::vector<std::uint8_t> TGifImage::Save() {
  // Encoding comes first because it sets frame sizes and may create the global table, both of
  // which the header needs. Frames read from a file keep their compressed bytes unchanged.
  for (auto& frame : frames_) {
    if (frame->data.empty() && frame->bitmap) Encode(*frame);
  }
  // The screen is measured from the frames, so it covers each one at its offset, whatever size the
  // loaded header gave.
  std::int32_t width = 0, height = 0;
  for (const auto& frame : frames_) {
    width = std::max(width, frame->left + frame->width);
    height = std::max(height, frame->top + frame->height);
  }
  TBytes out{'G', 'I', 'F', '8', '7', 'a'};
  PutWord(out, width);
  PutWord(out, height);
  if (global_.count > 0) {
    const int bits = BitsFor(global_.count);
    global_.bits = bits;
    // Bit 7 marks a global table; bits 4 to 6 and bits 0 to 2 both hold the bits less one. 256
    // colours give 0x80 + 0x70 + 7 = 0xF7.
    out.push_back(static_cast<std::uint8_t>(0x80 + (bits - 1) * 16 + (bits - 1)));
  } else {
    out.push_back(0);
  }
  out.insert(out.end(), {0, 0});
  if (global_.count > 0) PutTable(out, global_);
  for (const auto& frame : frames_) {
    if (frame->data.empty()) continue;
    out.push_back(',');
    PutWord(out, frame->left);
    PutWord(out, frame->top);
    PutWord(out, frame->width);
    PutWord(out, frame->height);
    // GIF87a has no transparency: a frame whose transparent colour was made
    // white when read keeps that look through a table of its own.
    const bool ownTable =
        frame->hasLocalTable || (frame->table.count > 0 && !SameColors(frame->table, global_));
    std::uint8_t flags = frame->interlaced ? 0x40 : 0;
    if (ownTable) {
      frame->table.bits = BitsFor(frame->table.count);
      flags = static_cast<std::uint8_t>(flags | 0x80 | (frame->table.bits - 1));
    }
    out.push_back(flags);
    if (ownTable) PutTable(out, frame->table);
    out.insert(out.end(), frame->data.begin(), frame->data.end());
    // Data that ran to the end of its file gets the zero block that ends it
    // here, or the frames after it would be read as its data.
    if (!EndsWithZeroBlock(frame->data)) out.push_back(0);
  }
  out.push_back(';');
  return out;
}

// Returns a copy because the frame's bitmap is destroyed with the local picture. Empty input loads
// without error but has no frame, so it fails at the second step.
TReadResult<TBitmap> GifFirstFrame(std::span<const std::uint8_t> bytes) {
  TGifImage gif;
  if (TFormatResult loaded = gif.Load(bytes); !loaded) return loaded;
  const TReadResult<const TBitmap*> frame = gif.FrameBitmap();
  if (!frame) return frame.Failure();
  return **frame;
}

}  // namespace qm
