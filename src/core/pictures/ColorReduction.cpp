// Colour reduction: colour lists, the exact palette, the octree quantizer
// with its cached nearest-colour lookup and Sierra dithering, the quarter
// turn, lightening, the metafile stand-in and the front-coded lists.
#include "core/pictures/ColorReduction.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ByteOrder.h"
#include "core/ProgramState.h"
#include "core/pictures/Svg.h"
#include "platform/base/MetafileSvg.h"

namespace qm {
namespace {

// Brings pictures down to few colours and prepares their pixels for output. A picture of at most
// 256 colours gets an exact palette from a sorted colour list; quantizing instead gathers the
// pixels in an octree to form a palette, then maps each pixel through a cached lookup, passing the
// error on at the finer settings. Metafiles are drawn by way of SVG and then given an exact
// palette where possible, with a framed white picture when drawing fails. Rotation, lightening and
// the unpacking of front-coded lists stand apart from this path; the lightening strength is kept
// in the program state.
std::uint32_t PixelOf24(const std::uint8_t* pixel) { return RgbOf(pixel[2], pixel[1], pixel[0]); }

TPaletteEntry EntryOf(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
          static_cast<std::uint8_t>(rgb), 0};
}

// ---- Octree ----

struct TOctreeNode {
  bool leaf = false;
  std::uint64_t count = 0;
  std::uint64_t red = 0, green = 0, blue = 0;
  TOctreeNode* nextReducible = nullptr;
  std::array<std::unique_ptr<TOctreeNode>, 8> children;
};

// Builds a palette of at most maxColors colours in one pass, merging leaves into their parent as
// soon as there are too many. maxColors must be at least 1: a tree that has taken a pixel keeps at
// least one leaf, and the loop in Add would not end.
class TColorQuantizer {
 public:
  explicit TColorQuantizer(std::size_t maxColors) : maxColors_(maxColors) {
    // The root is the last node that can be merged. The pointer leads into this object, so a
    // quantizer must stay where it was built.
    reducible_[0] = &root_;
  }

  void Add(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    TOctreeNode* node = &root_;
    for (int level = 0; !node->leaf; ++level) {
      const int bit = 7 - level;
      // Each level uses the next lower bit of the channels. Red 200, green 100, blue 50 start with
      // the bits 1, 0, 0 for child 4, then 1, 1, 0 for child 6.
      const int child = ((red >> bit) & 1) * 4 + ((green >> bit) & 1) * 2 + ((blue >> bit) & 1);
      auto& slot = node->children[static_cast<std::size_t>(child)];
      if (!slot) slot = MakeNode(level + 1);
      node = slot.get();
    }
    ++node->count;
    node->red += red;
    node->green += green;
    node->blue += blue;
    while (leaves_ > maxColors_) Reduce();
  }

  std::vector<TPaletteEntry> Palette() const {
    std::vector<TPaletteEntry> palette;
    Collect(root_, palette);
    // The leaves do not exceed maxColors_ here, so this only fills up with black entries.
    palette.resize(maxColors_);
    return palette;
  }

 private:
  std::unique_ptr<TOctreeNode> MakeNode(int level) {
    auto node = std::make_unique<TOctreeNode>();
    if (level == 8) {
      node->leaf = true;
      ++leaves_;
    } else {
      auto& list = reducible_[static_cast<std::size_t>(level)];
      node->nextReducible = list;
      list = node.get();
    }
    return node;
  }

  // Merges the children of the newest node of the deepest level that has
  // inner nodes into it.
  void Reduce() {
    // Starting at the deepest level ensures that the children of the chosen node are all leaves,
    // which are in no list, so deleting them leaves no dangling link.
    int level = 7;
    while (level > 0 && !reducible_[static_cast<std::size_t>(level)]) --level;
    TOctreeNode* node = reducible_[static_cast<std::size_t>(level)];
    if (!node) return;
    reducible_[static_cast<std::size_t>(level)] = node->nextReducible;
    std::size_t merged = 0;
    for (auto& child : node->children) {
      if (!child) continue;
      node->count += child->count;
      node->red += child->red;
      node->green += child->green;
      node->blue += child->blue;
      child.reset();
      ++merged;
    }
    node->leaf = true;
    // The node itself becomes a leaf: 257 leaves with 3 merged give 255. Merging a single child
    // leaves the count as it was, which is why Add repeats the call.
    leaves_ = leaves_ + 1 - merged;
  }

  static void Collect(const TOctreeNode& node, std::vector<TPaletteEntry>& palette) {
    if (node.leaf) {
      const std::uint64_t n = node.count;
      palette.push_back(n ? TPaletteEntry{static_cast<std::uint8_t>(node.red / n),
                                          static_cast<std::uint8_t>(node.green / n),
                                          static_cast<std::uint8_t>(node.blue / n), 0}
                          : TPaletteEntry{});
      return;
    }
    for (const auto& child : node.children) {
      if (child) Collect(*child, palette);
    }
  }

  TOctreeNode root_;
  std::size_t leaves_ = 0;
  std::array<TOctreeNode*, 8> reducible_{};
  std::size_t maxColors_;
};

// The nearest palette entry of a colour, cached by its 15-bit key; a key
// that a palette entry has maps to the first such entry.
class TColorLookup {
 public:
  // Keeps a reference, so the palette must outlive the lookup and stay unchanged while it is in
  // use.
  explicit TColorLookup(const std::vector<TPaletteEntry>& palette) : palette_(palette) {
    cache_.fill(-1);
    for (std::size_t i = 0; i < palette.size(); ++i) {
      std::int16_t& cell = cache_[Key(palette[i].red, palette[i].green, palette[i].blue)];
      if (cell < 0) cell = static_cast<std::int16_t>(i);
    }
  }

  // The first colour asked for under an empty key decides the answer for all 512 colours that
  // share it, so results can depend on the order of calls. On equal distance the lower index wins.
  // The palette must not be empty, or the cell stays -1.
  std::size_t Lookup(int red, int green, int blue) {
    std::int16_t& cell = cache_[Key(red, green, blue)];
    if (cell < 0) {
      int best = 0x7FFFFFFF;
      for (std::size_t i = 0; i < palette_.size(); ++i) {
        const TPaletteEntry& entry = palette_[i];
        const int distance =
            std::abs(entry.red - red) + std::abs(entry.green - green) + std::abs(entry.blue - blue);
        if (distance < best) {
          best = distance;
          cell = static_cast<std::int16_t>(i);
        }
      }
    }
    return static_cast<std::size_t>(cell);
  }

 private:
  static std::size_t Key(int red, int green, int blue) {
    // Red 200, green 100, blue 50 give 25 + (12 << 5) + (6 << 10) = 6553. Channels must lie in 0
    // to 255 to stay within the 32768 cells.
    return static_cast<std::size_t>((red >> 3) | ((green >> 3) << 5) | ((blue >> 3) << 10));
  }

  const std::vector<TPaletteEntry>& palette_;
  std::array<std::int16_t, 32768> cache_;
};

// Serpentine Sierra error diffusion: three rows of errors per channel with
// two guard cells at each end; the current row's errors are read before a
// pixel is looked up, and the difference to the chosen colour is spread to
// the pixels ahead on this row and around it on the next two.
class TDitherer {
 public:
  explicit TDitherer(std::int32_t width) {
    for (auto& channel : rows_) {
      for (auto& row : channel) row.assign(static_cast<std::size_t>(width) + 4, 0);
    }
  }

  std::uint8_t Corrected(int channel, std::int32_t x, std::uint8_t value) const {
    const int error = rows_[static_cast<std::size_t>(channel)][0][Cell(x)];
    // Errors are held in 32nds, the sum of the weights in Spread, and become whole steps here: 40
    // gives 56 / 32 = 1.
    return static_cast<std::uint8_t>(std::clamp(value + (error + 16) / 32, 0, 255));
  }

  void Spread(int channel, std::int32_t x, int difference, int direction) {
    auto& rows = rows_[static_cast<std::size_t>(channel)];
    // Only this row depends on the direction, because the weights of the next two are symmetric. A
    // difference of 10 adds 50 to the next pixel and 30 to the one after.
    rows[0][Cell(x + direction)] += difference * 5;
    rows[0][Cell(x + 2 * direction)] += difference * 3;
    static constexpr int kNext[5] = {2, 4, 5, 4, 2};
    for (int k = -2; k <= 2; ++k) rows[1][Cell(x + k)] += difference * kNext[k + 2];
    static constexpr int kAfter[3] = {2, 3, 2};
    for (int k = -1; k <= 1; ++k) rows[2][Cell(x + k)] += difference * kAfter[k + 1];
  }

  void NextRow() {
    for (auto& rows : rows_) {
      std::rotate(rows.begin(), rows.begin() + 1, rows.end());
      std::fill(rows[2].begin(), rows[2].end(), 0);
    }
  }

 private:
  static std::size_t Cell(std::int32_t x) { return static_cast<std::size_t>(x + 2); }

  std::array<std::array<std::vector<int>, 3>, 3> rows_;
};

// How far pictures are lightened, in tenths, as the options set it.
struct TLightening {
  int factor = 7;
};

int& LighteningFactor() { return ProgramState().Part<TLightening>().factor; }

std::uint8_t Lighten(std::uint8_t value, int tenths) {
  // 0 tenths change nothing and 10 give white; at 7 a value of 100 becomes 100 + 155 * 7 / 10 =
  // 208.
  return static_cast<std::uint8_t>(value + (255 - value) * tenths / 10);
}

std::int32_t SignedLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int32_t>(Le32(bytes, at));
}

// value * numerator / denominator rounded half away from zero, as the
// system's MulDiv; 0 for a zero denominator.
std::int64_t MulDivRound(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) return 0;
  const std::int64_t product = value * numerator;
  const std::int64_t half = std::abs(denominator) / 2;
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t magnitude = (std::abs(product) + half) / std::abs(denominator);
  return negative ? -magnitude : magnitude;
}

std::int32_t ClampSide(std::int64_t pixels) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(pixels, 1, 1 << 20));
}

}  // namespace

// Returns the colours sorted and without duplicates. The limit is tested between rows, so the list
// can grow well past 257; more than 256 means that the scan may have stopped early.
std::vector<std::uint32_t> GetBitmapColors(const TBitmap& bitmap) {
  std::vector<std::uint32_t> colors;
  for (std::int32_t y = bitmap.Height() - 1; y >= 0 && colors.size() <= 256; --y) {
    std::uint32_t last = 0xFFFFFFFF;
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t rgb = bitmap.PixelRgb(x, y);
      if (rgb == last) continue;
      last = rgb;
      const auto at = std::lower_bound(colors.begin(), colors.end(), rgb);
      if (at == colors.end() || *at != rgb) colors.insert(at, rgb);
    }
  }
  return colors;
}

// With more than 256 colours the picture keeps its colours but is left at 24 bits. Otherwise the
// position of a colour in the sorted list is its palette index.
void ReduceToPalette(TBitmap& bitmap, bool forExport) {
  bitmap.ConvertTo(24);
  std::vector<std::uint32_t> colors = GetBitmapColors(bitmap);
  if (colors.size() > 256) return;
  if (forExport && colors.size() >= 3 && colors.size() <= 16) {
    // Fills the list to 17 colours with the lowest numbers not yet in it, which forces 8 bits
    // instead of 4. Black, white and red gain the numbers 1 to 14.
    for (std::uint32_t value = 0; colors.size() < 17; ++value) {
      const auto at = std::lower_bound(colors.begin(), colors.end(), value);
      if (at == colors.end() || *at != value) colors.insert(at, value);
    }
  }
  const int bits = colors.size() <= 2 ? 1 : colors.size() <= 16 ? 4 : 8;
  TBitmap reduced;
  if (!reduced.Create(bitmap.Width(), bitmap.Height(), bits)) return;
  std::vector<TPaletteEntry>& palette = reduced.Palette();
  palette.assign(std::size_t{1} << bits, TPaletteEntry{});
  for (std::size_t i = 0; i < colors.size(); ++i) palette[i] = EntryOf(colors[i]);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* in = bitmap.Row(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x, in += 3) {
      // The search finds an exact match, because a list of 256 or fewer means that all rows were
      // scanned.
      const auto at = std::lower_bound(colors.begin(), colors.end(), PixelOf24(in));
      reduced.SetPixelIndex(x, y, static_cast<std::uint32_t>(at - colors.begin()));
    }
  }
  bitmap = std::move(reduced);
}

TBitmap QuantizeBitmap(const TBitmap& source, int bits) {
  bits = std::min(bits, 7);  // an 8-bit bitmap holds 256 entries
  TBitmap rgb = source;
  rgb.ConvertTo(24);
  TBitmap result;
  if (!result.Create(rgb.Width(), rgb.Height(), 8)) return result;
  std::vector<TPaletteEntry>& palette = result.Palette();
  if (bits <= 0) {
    palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  } else {
    // The palette has 2 to the power of bits + 1 entries: 4 at 1, 256 at 7.
    TColorQuantizer quantizer(std::size_t{1} << (bits + 1));
    // Merging takes the newest node first, so this scan order has a part in which palette comes
    // out.
    for (std::int32_t y = rgb.Height() - 1; y >= 0; --y) {
      const std::uint8_t* in = rgb.Row(y);
      for (std::int32_t x = 0; x < rgb.Width(); ++x, in += 3) quantizer.Add(in[2], in[1], in[0]);
    }
    palette = quantizer.Palette();
  }
  TColorLookup lookup(palette);
  TDitherer ditherer(rgb.Width());
  const bool dither = bits > 4;
  int direction = 1;
  for (std::int32_t y = 0; y < rgb.Height(); ++y) {
    const std::uint8_t* in = rgb.Row(y);
    std::uint8_t* out = result.Row(y);
    const std::int32_t first = direction > 0 ? 0 : rgb.Width() - 1;
    for (std::int32_t x = first; x >= 0 && x < rgb.Width(); x += direction) {
      const std::uint8_t* pixel = in + 3 * static_cast<std::size_t>(x);
      std::uint8_t channels[3] = {pixel[2], pixel[1], pixel[0]};
      if (dither) {
        for (int c = 0; c < 3; ++c) channels[c] = ditherer.Corrected(c, x, channels[c]);
      }
      const std::size_t index = lookup.Lookup(channels[0], channels[1], channels[2]);
      out[x] = static_cast<std::uint8_t>(index);
      if (dither) {
        const TPaletteEntry& chosen = palette[index];
        // The difference is taken from the corrected value, so error that arrived here and was not
        // used up travels on.
        ditherer.Spread(0, x, channels[0] - chosen.red, direction);
        ditherer.Spread(1, x, channels[1] - chosen.green, direction);
        ditherer.Spread(2, x, channels[2] - chosen.blue, direction);
      }
    }
    direction = -direction;
    ditherer.NextRow();
  }
  return result;
}

// Turns counterclockwise: the pixel at x, y goes to y, width - 1 - x, so the top right corner
// becomes the top left. When the turned bitmap cannot be created, the old one stays.
void RotateBitmap90(TBitmap& bitmap) {
  TBitmap turned;
  if (!turned.Create(bitmap.Height(), bitmap.Width(), bitmap.BitsPerPixel())) return;
  turned.Palette() = bitmap.Palette();
  const std::int32_t width = bitmap.Width();
  const int bytes = bitmap.BitsPerPixel() / 8;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      if (bitmap.HasPalette()) {
        turned.SetPixelIndex(y, width - 1 - x, bitmap.PixelIndex(x, y));
      } else {
        std::copy_n(bitmap.Row(y) + x * bytes, bytes, turned.Row(width - 1 - x) + y * bytes);
      }
    }
  }
  bitmap = std::move(turned);
}

int LightenFactor() { return LighteningFactor(); }
void SetLightenFactor(int tenths) { LighteningFactor() = tenths; }
std::uint8_t LightenChannel(std::uint8_t value) { return Lighten(value, LighteningFactor()); }

std::uint32_t LightenColor(std::uint32_t color) {
  return std::uint32_t{LightenChannel(static_cast<std::uint8_t>(color))} |
         (std::uint32_t{LightenChannel(static_cast<std::uint8_t>(color >> 8))} << 8) |
         (std::uint32_t{LightenChannel(static_cast<std::uint8_t>(color >> 16))} << 16);
}

void LightenBitmap(TBitmap& bitmap, int tenths) {
  // Conversion comes first, since lightening the bytes of a palette picture would change indices,
  // not colours.
  bitmap.ConvertTo(24);
  const std::size_t bytes = 3 * static_cast<std::size_t>(bitmap.Width());
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = bitmap.Row(y);
    for (std::size_t i = 0; i < bytes; ++i) row[i] = Lighten(row[i], tenths);
  }
}

TPixelSize MetafileFrameSize(std::span<const std::uint8_t> metafile) {
  if (metafile.size() >= 88 && SignedLe32(metafile, 0) == 1 &&
      static_cast<std::uint32_t>(SignedLe32(metafile, 40)) == kEmfSignature) {
    // The frame is in hundredths of a millimetre of the reference device.
    const std::int64_t frameWidth =
        std::int64_t{SignedLe32(metafile, 32)} - SignedLe32(metafile, 24);
    const std::int64_t frameHeight =
        std::int64_t{SignedLe32(metafile, 36)} - SignedLe32(metafile, 28);
    const std::int32_t devicePixelsX = SignedLe32(metafile, 72),
                       devicePixelsY = SignedLe32(metafile, 76);
    const std::int32_t deviceMmX = SignedLe32(metafile, 80), deviceMmY = SignedLe32(metafile, 84);
    // A frame of 21000 (210 mm) on a device of 1920 pixels and 508 mm gives 21000 * 1920 / 50800,
    // rounded to 794.
    return {ClampSide(MulDivRound(frameWidth, devicePixelsX, std::int64_t{deviceMmX} * 100)),
            ClampSide(MulDivRound(frameHeight, devicePixelsY, std::int64_t{deviceMmY} * 100))};
  }
  if (metafile.size() >= 22 && static_cast<std::uint32_t>(SignedLe32(metafile, 0)) == kPlaceableMetafileKey) {
    const auto side = [&](std::size_t from, std::size_t to) {
      const std::int64_t units = static_cast<std::int16_t>(Le16(metafile, to)) -
                                 static_cast<std::int16_t>(Le16(metafile, from));
      // Units per inch are at offset 14 and the result is at 96 pixels per inch: 2880 units at
      // 1440 give 192. The absolute value accepts bounds given in reverse.
      return ClampSide(MulDivRound(std::abs(units), 96, Le16(metafile, 14)));
    };
    return {side(6, 10), side(8, 12)};
  }
  return {};
}

namespace {

// The metafile converted to SVG and drawn on white at the size; false when
// it cannot be converted or drawn (a damaged file, a size beyond the caps).
bool RenderMetafileAsSvg(std::span<const std::uint8_t> metafile, TBitmap& bitmap,
                         TPixelSize size) {
  std::optional<std::string> svg = platform::MetafileToSvg(metafile);
  if (!svg) return false;
  TSvgImage image;
  image.Load(std::vector<std::uint8_t>(svg->begin(), svg->end()));
  const TBitmap* drawn = image.RenderPng(size.width, size.height);
  if (!drawn) return false;
  bitmap = *drawn;
  bitmap.ConvertTo(24);
  return true;
}

}  // namespace

// True means that the metafile itself was drawn; on false the bitmap may still hold the framed
// white picture. A width of 0 or less takes both sides from the header, while a positive width
// keeps the given height, raised to at least 1.
bool RenderMetafile(std::span<const std::uint8_t> metafile, TBitmap& bitmap, TPixelSize size) {
  if (size.width <= 0) size = MetafileFrameSize(metafile);
  size.width = std::max(size.width, 1);
  size.height = std::max(size.height, 1);
  if (RenderMetafileAsSvg(metafile, bitmap, size)) {
    ReduceToPalette(bitmap);
    return true;
  }
  if (!bitmap.Create(size.width, size.height, 24)) {
    bitmap.Clear();
    return false;
  }
  for (std::int32_t y = 0; y < size.height; ++y) {
    std::uint8_t* row = bitmap.Row(y);
    for (std::int32_t x = 0; x < size.width; ++x) {
      const bool frame = x == 0 || y == 0 || x == size.width - 1 || y == size.height - 1;
      const std::uint8_t value = frame ? static_cast<std::uint8_t>(kPlaceholderFrameRgb) : 0xFF;
      std::fill_n(row + 3 * static_cast<std::size_t>(x), 3, value);
    }
  }
  ReduceToPalette(bitmap);
  return false;
}

std::vector<std::string> ExpandFrontCodedList(std::span<const std::uint8_t> compressed) {
  std::string text;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return {};
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::array<char, 0x10000> buffer;
  int result = Z_OK;
  // Runs until the stream ends or fails. Input cut short ends it too, since inflate reports an
  // error once it can make no progress.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    result = inflate(&stream, Z_NO_FLUSH);
    text.append(buffer.data(), reinterpret_cast<char*>(stream.next_out));
  }
  inflateEnd(&stream);
  // Text unpacked before an error is dropped, so a caller gets the whole list or none.
  if (result != Z_STREAM_END) return {};

  std::vector<std::string> lines;
  std::array<std::string, 2> previous;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::array<std::string, 2> parts;
    const std::size_t tab = line.find('\t');
    parts[0] = line.substr(0, tab);
    const bool twoParts = tab != std::string::npos;
    if (twoParts) parts[1] = line.substr(tab + 1);
    for (std::size_t k = 0; k < 2; ++k) {
      std::string& part = parts[k];
      const auto code = part.empty() ? 0 : static_cast<unsigned char>(part[0]);
      // A first byte of 14 to 31 stands for 1 to 18 leading bytes shared with the same column of
      // the line before. After "station", byte 17 and "us" give "stat" + "us", so "status".
      if (code >= 14 && code <= 31) part = previous[k].substr(0, code - 13u) + part.substr(1);
    }
    // Keeps the expanded text, as the next line may build on it; a line without a tab empties the
    // second column for the line after.
    previous = parts;
    lines.push_back(twoParts ? parts[0] + '\t' + parts[1] : parts[0]);
  }
  return lines;
}

}  // namespace qm
