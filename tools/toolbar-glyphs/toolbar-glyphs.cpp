// Draws the toolbar glyph strips from their drawings (resources/ToolbarGlyphArt)
// into 8-bit palette PNG files with a transparent ground, one cell per entry
// of the cell table, and writes them as a source file the program builds in.
//   toolbar-glyphs OUT.cpp OUT24.png OUT48.png
//   toolbar-glyphs --sheet OUT.png FIRST COUNT   (an enlarged, numbered view)
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/ToolbarGlyphArt.h"
#include "resources/ToolbarImageCommands.h"

namespace {

using qm::TGlyphPaletteEntry;

// Drawing coordinates are in units of this cell at every scale. WriteSheet has 24, 48 and 72
// written out, and the emitted source names kStrip24 and kStrip48, so a new size must be changed
// there too.
constexpr int kCell = 24;

// Pixels are stored row by row and must already hold Side() squared entries before anything is
// drawn, because Cover writes by index without a check.
struct TCell {
  int scale = 1;
  std::vector<std::uint8_t> pixels;  // palette indices, (kCell * scale) squared
  int Side() const { return kCell * scale; }
};

// The position in the palette is the pixel value itself, and EncodePng writes the colours in the
// same order, so the two stay in step.
int PaletteIndex(char key) {
  const auto palette = qm::ToolbarGlyphPalette();
  for (std::size_t i = 0; i < palette.size(); ++i)
    if (palette[i].key == key) return static_cast<int>(i);
  throw std::runtime_error(std::string("unknown colour key ") + key);
}

// Sample points are pixel centres in the units of the 24-pixel cell.
template <typename Inside>
void Cover(TCell& cell, char key, Inside inside) {
  // The key is looked up before the loops, so an unknown key fails even for a shape that covers no
  // pixel.
  const auto index = static_cast<std::uint8_t>(PaletteIndex(key));
  const int side = cell.Side();
  for (int py = 0; py < side; ++py) {
    // Whole numbers fall on the centre of a unit pixel. At scale 1 row 3 gives v = 3; at scale 2
    // rows 6 and 7 give 2.75 and 3.25.
    const double v = (py + 0.5) / cell.scale - 0.5;
    for (int px = 0; px < side; ++px) {
      const double u = (px + 0.5) / cell.scale - 0.5;
      // Only pixels of the cell are visited, so a shape reaching past the edge is clipped. There
      // is no blending: a later shape replaces an earlier one.
      if (inside(u, v)) cell.pixels[static_cast<std::size_t>(py * side + px)] = index;
    }
  }
}

// Projects the point onto the line and clamps t to the segment, so beyond an end the distance is
// to that end point. For (5,3) and the segment (0,0)-(4,0), t = 20/16 becomes 1 and the result is
// hypot(1,3). A segment of no length counts as a point.
double SegmentDistance(double u, double v, double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double length = dx * dx + dy * dy;
  double t = length == 0 ? 0 : ((u - x1) * dx + (v - y1) * dy) / length;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(u - (x1 + t * dx), v - (y1 + t * dy));
}

// x and y name the first pixel, and the far edges are exclusive. With x = 2 and w = 3, u runs from
// 1.5 to just below 4.5: columns 2 to 4 at scale 1, 4 to 9 at scale 2. A width or height of zero
// or less paints nothing.
void FillRect(TCell& cell, double x, double y, double w, double h, char key) {
  Cover(cell, key, [&](double u, double v) {
    return u >= x - 0.5 && u < x + w - 0.5 && v >= y - 0.5 && v < y + h - 0.5;
  });
}

// The width is centred on the line and the ends are round. The small tolerance keeps pixels
// exactly half a width away despite rounding, so a horizontal line of width 2 at y = 5 covers rows
// 4, 5 and 6 at scale 1.
void Stroke(TCell& cell, double x1, double y1, double x2, double y2, char key, double width) {
  Cover(cell, key, [&](double u, double v) {
    return SegmentDistance(u, v, x1, y1, x2, y2) <= width / 2 + 1e-6;
  });
}

// Points are a flat list of x, y pairs. The fill follows the even-odd rule: each edge crossed to
// the right of the sample flips inside.
void Polygon(TCell& cell, const std::vector<double>& points, char key) {
  const std::size_t n = points.size() / 2;
  Cover(cell, key, [&](double u, double v) {
    bool inside = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      const double xi = points[2 * i], yi = points[2 * i + 1];
      const double xj = points[2 * j], yj = points[2 * j + 1];
      // An edge counts only when its ends lie on different sides of v, which also keeps horizontal
      // edges away from the division.
      if ((yi > v) != (yj > v) && u < (xj - xi) * (v - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  });
  // Drawn after the fill so that the outline stays on top. The first turn joins the last point to
  // the first and closes the shape.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++)
    Stroke(cell, points[2 * j], points[2 * j + 1], points[2 * i], points[2 * i + 1],
           qm::kGlyphOutlineKey, 1);
}

// Empty pieces are dropped, so repeated blanks do no harm, but "1,,2" yields two values and moves
// the later ones up. The pieces are views into the text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    // Without a further separator the end becomes the text's size; start then passes it and the
    // loop stops.
    const std::size_t end = std::min(text.find(separator, start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// strtod needs a terminated string, hence the copy. The whole text must be used up, so "3x" throws
// instead of reading as 3.
double Number(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || *end != 0) throw std::runtime_error("not a number: " + copy);
  return value;
}

// The squares are 5 rows of 3, which Text indexes unchecked; an entry of another length is
// therefore passed over.
std::string_view LetterSquares(char letter) {
  for (const qm::TBlockLetter& entry : qm::BlockFont())
    if (entry.letter == letter && entry.squares.size() == 15) return entry.squares;
  throw std::runtime_error(std::string("no block letter ") + letter);
}

// A null result is no error: Text then falls back to the block letter.
const qm::TTypeLetter* TypeLetter(char letter) {
  for (const qm::TTypeLetter& entry : qm::TypeFont())
    if (entry.letter == letter) return &entry;
  return nullptr;
}

// Grid point g of the type font in a box of squares of the size starting at
// x: the stroke, 2 grid steps wide, fills the box from -1 to 5.
double TypeGrid(double x, double size, double g) { return x - 0.5 + (g + 1) * size / 2; }

void TypeLetterStrokes(TCell& cell, double x, double y, double size, char key,
                       std::string_view strokes) {
  for (const std::string_view line : Split(strokes, '|')) {
    std::vector<std::pair<double, double>> points;
    for (const std::string_view point : Split(line, ' ')) {
      const std::vector<std::string_view> xy = Split(point, ',');
      if (xy.size() != 2) throw std::runtime_error("bad letter point: " + std::string(point));
      // With x = 0 and size 1, grid points 0 and 4 land on 0 and 2, the centres of the letter's
      // first and third squares.
      points.emplace_back(TypeGrid(x, size, Number(xy[0])), TypeGrid(y, size, Number(xy[1])));
    }
    // A lone point is doubled so that the loop draws one stroke of no length, which comes out as a
    // round dot.
    if (points.size() == 1) points.push_back(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
      Stroke(cell, points[i - 1].first, points[i - 1].second, points[i].first, points[i].second,
             key, size);
  }
}

void Text(TCell& cell, double x, double y, double size, char key, std::string_view text) {
  // Block letters only where a square is a single pixel: there the strokes
  // of the type font would merge.
  const bool type = size * cell.scale >= 2;
  for (const char letter : text) {
    // An underscore is a blank in the text, since a real blank would end the shape in Draw.
    if (letter != '_') {
      if (const qm::TTypeLetter* typeLetter = type ? TypeLetter(letter) : nullptr) {
        TypeLetterStrokes(cell, x, y, size, key, typeLetter->strokes);
      } else {
        const std::string_view squares = LetterSquares(letter);
        for (int row = 0; row < 5; ++row)
          for (int column = 0; column < 3; ++column)
            if (squares[static_cast<std::size_t>(row * 3 + column)] == '#')
              FillRect(cell, x + column * size, y + row * size, size, size, key);
      }
    }
    // Three squares of letter and one of gap, so n letters cover 4n - 1 squares.
    x += 4 * size;
  }
}

char Key(std::string_view text) {
  if (text.size() != 1) throw std::runtime_error("not a colour key: " + std::string(text));
  return text[0];
}

// Each shape is a letter, a colon and values parted by commas, painted in the order written. The
// offset dx, dy moves the whole list and is how a part is placed.
void Draw(TCell& cell, std::string_view shapes, double dx, double dy, int depth) {
  // A cell's own shapes are at depth 0 and four levels of parts may follow; the limit stops a part
  // that includes itself.
  if (depth > 4) throw std::runtime_error("parts nest too deep");
  for (const std::string_view shape : Split(shapes, ' ')) {
    if (shape.size() < 3 || shape[1] != ':')
      throw std::runtime_error("bad shape: " + std::string(shape));
    const std::vector<std::string_view> a = Split(shape.substr(2), ',');
    // Has to run before the values are indexed, since a[i] itself is not checked.
    const auto need = [&](std::size_t count) {
      if (a.size() < count) throw std::runtime_error("too few values: " + std::string(shape));
    };
    // Only positions take the offset; widths, heights and radii go through Number alone.
    const auto X = [&](std::size_t i) { return Number(a[i]) + dx; };
    const auto Y = [&](std::size_t i) { return Number(a[i]) + dy; };
    switch (shape[0]) {
      case 'r':
      case 'R':
        need(5);
        if (shape[0] == 'R') {
          // The frame is a full rectangle with a smaller one laid over it. For 2,3,6,5 the outline
          // covers columns 2-7 and rows 3-7, and the fill columns 3-6 and rows 4-6.
          FillRect(cell, X(0), Y(1), Number(a[2]), Number(a[3]), qm::kGlyphOutlineKey);
          FillRect(cell, X(0) + 1, Y(1) + 1, Number(a[2]) - 2, Number(a[3]) - 2, Key(a[4]));
        } else {
          FillRect(cell, X(0), Y(1), Number(a[2]), Number(a[3]), Key(a[4]));
        }
        break;
      case 'l':
        need(5);
        Stroke(cell, X(0), Y(1), X(2), Y(3), Key(a[4]), a.size() > 5 ? Number(a[5]) : 1);
        break;
      case 'o': {
        need(4);
        const double x = X(0), y = Y(1), radius = Number(a[2]);
        // A disc in the outline colour, then one a unit smaller in the fill colour. The 0.01
        // admits pixels exactly on the radius: radius 3 reaches 3.01, its fill 2.01.
        Cover(cell, qm::kGlyphOutlineKey,
              [&](double u, double v) { return std::hypot(u - x, v - y) <= radius + 0.01; });
        Cover(cell, Key(a[3]),
              [&](double u, double v) { return std::hypot(u - x, v - y) <= radius - 0.99; });
        break;
      }
      case 'O': {
        need(4);
        const double x = X(0), y = Y(1), radius = Number(a[2]);
        const double width = a.size() > 4 ? Number(a[4]) : 1;
        // Only the ring is painted, half its width to each side of the radius, so what lies inside
        // it stays visible.
        Cover(cell, Key(a[3]), [&](double u, double v) {
          return std::abs(std::hypot(u - x, v - y) - radius) <= width / 2 + 0.01;
        });
        break;
      }
      case 'p': {
        // The least is a colour key and three points.
        need(7);
        std::vector<double> points;
        // Values start after the key; a last x without its y is ignored.
        for (std::size_t i = 1; i + 1 < a.size(); i += 2) {
          points.push_back(X(i));
          points.push_back(Y(i + 1));
        }
        Polygon(cell, points, Key(a[0]));
        break;
      }
      case 't':
        need(5);
        Text(cell, X(0), Y(1), Number(a[2]), Key(a[3]), a[4]);
        break;
      case 'T': {
        need(1);
        const double length = static_cast<double>(a[0].size());
        // The label plate ends exactly at the cell's lower right corner: 11 + 13 and 13 + 11 are
        // both 24.
        FillRect(cell, 11 + dx, 13 + dy, 13, 11, qm::kGlyphOutlineKey);
        FillRect(cell, 12 + dx, 14 + dy, 11, 9, 'w');
        // Centres 4n - 1 columns in the 11 white ones: two letters take 7 and start 2 in, three
        // fill it exactly, and a fourth would run over the frame.
        Text(cell, 12 + dx + std::floor((11 - (4 * length - 1)) / 2), 16 + dy, 1,
             a.size() > 1 ? Key(a[1]) : qm::kGlyphOutlineKey, a[0]);
        break;
      }
      case 'm': {
        need(1);
        const auto parts = qm::ToolbarGlyphParts();
        const auto part = std::find_if(parts.begin(), parts.end(),
                                       [&](const auto& entry) { return entry.name == a[0]; });
        if (part == parts.end()) throw std::runtime_error("no part " + std::string(a[0]));
        // Offsets add up through nested parts, and a missing one counts as 0.
        Draw(cell, part->shapes, dx + (a.size() > 1 ? Number(a[1]) : 0),
             dy + (a.size() > 2 ? Number(a[2]) : 0), depth + 1);
        break;
      }
      default:
        throw std::runtime_error("unknown shape: " + std::string(shape));
    }
  }
}

// The strip: every cell in the table's order, side by side.
std::vector<std::uint8_t> DrawStrip(int scale) {
  const auto table = qm::ToolbarImageCommands();
  const auto drawings = qm::ToolbarGlyphDrawings();
  // Cell 0 has no drawing and stays transparent, hence one drawing fewer than table entries.
  if (drawings.size() + 1 != table.size())
    throw std::runtime_error("the drawings do not match the cell table");
  const int side = kCell * scale;
  const int width = side * static_cast<int>(table.size());
  std::vector<std::uint8_t> strip(static_cast<std::size_t>(width * side), 0);
  for (std::size_t i = 1; i < table.size(); ++i) {
    // Each drawing names its image, so reordering only one of the two lists stops the run instead
    // of shifting pictures to other commands.
    if (drawings[i - 1].image != table[i])
      throw std::runtime_error("drawing of cell " + std::to_string(i) + " is for " +
                               std::to_string(drawings[i - 1].image));
    TCell cell{scale, std::vector<std::uint8_t>(static_cast<std::size_t>(side * side), 0)};
    try {
      Draw(cell, drawings[i - 1].shapes, 0, 0, 0);
    } catch (const std::exception& error) {
      throw std::runtime_error("cell " + std::to_string(i) + ": " + error.what());
    }
    // The strip is stored by whole rows across all cells. With 10 cells at scale 1, row 3 of cell
    // 2 starts at 3 * 240 + 48 = 768.
    for (int y = 0; y < side; ++y)
      std::copy_n(cell.pixels.begin() + y * side, side,
                  strip.begin() + y * width + static_cast<int>(i) * side);
  }
  return strip;
}

// PNG stores its integers high byte first.
void PutBig(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// The length counts the data alone, while the checksum also covers the four-letter kind.
void Chunk(std::string& out, const char* kind, const std::string& data) {
  PutBig(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(kind, 4) + data;
  out += body;
  PutBig(out, static_cast<std::uint32_t>(
                  crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A palette PNG (colour type 3) or, with rgb, a true-colour one; rows
// unfiltered. Palette entry 0 is transparent.
std::string EncodePng(const std::vector<std::uint8_t>& pixels, int width, int height, bool rgb) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutBig(header, static_cast<std::uint32_t>(width));
  PutBig(header, static_cast<std::uint32_t>(height));
  // Bit depth, colour type, then compression, filter and interlace methods. The braces make a
  // string of these five bytes.
  header += std::string{8, static_cast<char>(rgb ? 2 : 3), 0, 0, 0};
  Chunk(out, "IHDR", header);
  const int bytesPerPixel = rgb ? 3 : 1;
  // PNG requires the palette before tRNS, and both before the image data. One alpha byte is
  // enough, as entries without one are opaque.
  if (!rgb) {
    std::string colours;
    for (const TGlyphPaletteEntry& entry : qm::ToolbarGlyphPalette())
      colours += std::string{static_cast<char>(entry.red), static_cast<char>(entry.green),
                             static_cast<char>(entry.blue)};
    Chunk(out, "PLTE", colours);
    Chunk(out, "tRNS", std::string(1, '\0'));
  }
  std::vector<std::uint8_t> raw;
  const std::size_t rowBytes = static_cast<std::size_t>(width * bytesPerPixel);
  for (int y = 0; y < height; ++y) {
    // Every row opens with its filter type, 0 for none.
    raw.push_back(0);
    raw.insert(raw.end(), pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
               pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(),
                static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("compression failed");
  // compress2 has put the real length in packedSize; the unused tail must not get into the chunk.
  packed.resize(packedSize);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string ByteArray(const std::string& name, const std::string& bytes) {
  std::string text = "constexpr std::uint8_t " + name + "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 20 == 0) text += "\n   ";
    // The cast keeps bytes from 128 up positive: 0x89 must print as 137, as a negative value would
    // not compile in the braces of a uint8_t array.
    text += " " + std::to_string(static_cast<unsigned char>(bytes[i])) + ",";
  }
  return text + "\n};\n";
}

// Each cell at 24 pixels enlarged 3 times, the 48-pixel cell beside it, and
// the cell number below, on white.
void WriteSheet(const std::string& path, int first, int count) {
  const auto strip24 = DrawStrip(1);
  const auto strip48 = DrawStrip(2);
  const int cells = static_cast<int>(qm::ToolbarImageCommands().size());
  // Keeps the sheet from reading past the last cell of the strips.
  count = std::min(count, cells - first);
  constexpr int kColumns = 20, kTileW = 72 + 4 + 48 + 8, kTileH = 72 + 16;
  // Rounds up, so 21 cells need 2 rows.
  const int rows = (count + kColumns - 1) / kColumns;
  const int width = kColumns * kTileW, height = rows * kTileH;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3), 255);
  const auto palette = qm::ToolbarGlyphPalette();
  const auto put = [&](int x, int y, std::uint8_t index) {
    // Index 0 is the transparent ground and leaves the sheet white.
    if (index == 0) return;
    const TGlyphPaletteEntry& entry = palette[index];
    std::uint8_t* at = &rgb[static_cast<std::size_t>((y * width + x) * 3)];
    at[0] = entry.red, at[1] = entry.green, at[2] = entry.blue;
  };
  for (int n = 0; n < count; ++n) {
    const int cell = first + n;
    const int left = (n % kColumns) * kTileW, top = (n / kColumns) * kTileH;
    for (int y = 0; y < 72 + 2; ++y)  // a grey frame shows the cell's extent
      for (int x = 0; x < 72 + 2; ++x)
        if (x == 0 || y == 0 || x == 73 || y == 73) put(left + x, top + y, 3);
    for (int y = 0; y < 72; ++y)
      for (int x = 0; x < 72; ++x)
        put(left + 1 + x, top + 1 + y,
            strip24[static_cast<std::size_t>((y / 3) * cells * 24 + cell * 24 + x / 3)]);
    // The frame ends at column 73, so 78 leaves a gap of 4 before the larger cell.
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x)
        put(left + 78 + x, top + 1 + y,
            strip48[static_cast<std::size_t>(y * cells * 48 + cell * 48 + x)]);
    // The number is drawn in a cell of its own; at 4 pixels a digit, six digits fit.
    TCell label{1, std::vector<std::uint8_t>(24 * 24, 0)};
    Text(label, 0, 0, 1, 'k', std::to_string(cell));
    // Each label pixel becomes a 2 by 2 block, with k running through its four places.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 24; ++x)
        for (int k = 0; k < 4; ++k)
          put(left + x * 2 + k % 2, top + 76 + y * 2 + k / 2,
              label.pixels[static_cast<std::size_t>(y * 24 + x)]);
  }
  WriteFile(path, EncodePng(rgb, width, height, true));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::string_view(argv[1]) == "--sheet") {
      WriteSheet(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
      return 0;
    }
    if (argc != 4) {
      std::cerr << "usage: toolbar-glyphs OUT.cpp OUT24.png OUT48.png\n";
      return 2;
    }
    const int cells = static_cast<int>(qm::ToolbarImageCommands().size());
    std::string source =
        "// Drawn by tools/toolbar-glyphs from resources/ToolbarGlyphArt.cpp.\n"
        "#include \"resources/ToolbarImageCommands.h\"\n\nnamespace qm {\n\nnamespace {\n\n";
    // Scales 1 and 2 go to the second and third arguments, and the array names must match those in
    // the function text appended below.
    for (const int scale : {1, 2}) {
      const std::string png = EncodePng(DrawStrip(scale), cells * kCell * scale, kCell * scale, false);
      WriteFile(argv[1 + scale], png);
      source += ByteArray("kStrip" + std::to_string(kCell * scale), png);
    }
    source +=
        "\n}  // namespace\n\nstd::span<const std::uint8_t> ToolbarImagesPng(int scale) {\n"
        "  if (scale >= 2) return kStrip48;\n  return kStrip24;\n}\n\n}  // namespace qm\n";
    // Written last, so a failure in drawing or in writing a PNG leaves the source file untouched.
    WriteFile(argv[1], source);
  } catch (const std::exception& error) {
    std::cerr << "toolbar-glyphs: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
