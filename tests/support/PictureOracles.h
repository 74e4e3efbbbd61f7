// Test helpers that check our picture codecs against independent programs:
// finding them, running them, and decoding pictures with Pillow into plain
// RGB rows resolved the way our decoders resolve them (alpha over white with
// integer rounding, 16-bit samples by their high byte, gAMA applied).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pictures/Bitmap.h"
#include "support/TempFiles.h"

namespace qm::testing {

inline bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command with its output discarded; true when it succeeded.
inline bool RunQuietly(const std::string& command) {
  return std::system(("{ " + command + "\n} >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// A picture file's bytes, as the decoders take them.
inline std::vector<std::uint8_t> PictureFileBytes(const std::filesystem::path& file) {
  const std::string bytes = ReadFileBytes(file);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The pictures of the shared corpus whose names end in `extension`, sorted;
// empty without the corpus.
inline std::vector<std::filesystem::path> CorpusPictures(std::string_view extension) {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  std::vector<std::filesystem::path> files;
  std::error_code error;
  if (!shared) return files;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(shared) / "corpus/pictures", error)) {
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The Python that has Pillow (the system's first: another on PATH may lack
// it); empty when none has.
inline const std::string& PythonWithPillow() {
  static const std::string python = [] {
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
      if (RunQuietly(std::string(candidate) + " -c 'import PIL'")) return std::string(candidate);
    }
    return std::string();
  }();
  return python;
}

struct TRgbImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgb;  // red, green, blue, rows top first
};

// Frame 0 of each picture as Pillow decodes it, with alpha composited over
// white as (a * c + 255 * (255 - a)) / 255 after the gamma of a PNG gAMA
// chunk; grey with alpha keeps the grey, and transparency of grey and true
// colour PNGs is ignored, as in our decoder. None when Pillow fails.
inline std::optional<std::vector<TRgbImage>> DecodeWithPillow(
    const std::vector<std::filesystem::path>& files) {
  static constexpr const char* kScript = R"PY(
import sys
from PIL import Image
def table(info):
    g = round(info.get('gamma', 0) * 100000) if 'gamma' in info else 0
    if not g:
        return list(range(256))
    e = 45454.545455 / g
    return [max(0, min(255, round(((i / 255.0) ** e) * 255))) for i in range(256)]
def over(c, a):
    return (a * c + 255 * (255 - a)) // 255
out_dir = sys.argv[1]
for index, path in enumerate(sys.argv[2:]):
    im = Image.open(path)
    head = open(path, 'rb').read(32)
    png = head[:4] == b'\x89PNG'
    kind = head[25] if png else -1
    t = table(im.info) if png else list(range(256))
    w, h = im.size
    out = bytearray()
    if im.mode in ('I', 'I;16', 'I;16B'):
        for v in im.getdata():
            g = t[v >> 8]
            out += bytes((g, g, g))
    elif png and kind in (0, 4):
        for p in im.convert('RGBA' if im.mode == 'RGBA' else 'L').getdata():
            g = t[p[0] if isinstance(p, tuple) else p]
            out += bytes((g, g, g))
    elif png and kind == 2:
        for r, g, b in im.convert('RGB').getdata():
            out += bytes((t[r], t[g], t[b]))
    elif png or im.mode == 'P' or 'A' in im.mode:
        for r, g, b, a in im.convert('RGBA').getdata():
            out += bytes((over(t[r], a), over(t[g], a), over(t[b], a)))
    else:
        out += im.convert('RGB').tobytes()
    with open('%s/%d.rgb' % (out_dir, index), 'wb') as f:
        f.write(b'%d %d\n' % (w, h))
        f.write(out)
)PY";
  const std::string& python = PythonWithPillow();
  if (python.empty() || files.empty()) return std::nullopt;
  TTempFolder folder("qm-pillow-");
  const std::filesystem::path script = folder / "decode.py";
  WriteFileBytes(script, kScript);
  // The decoded rows go to the temporary folder: the pictures may lie in a
  // folder the test cannot write to.
  std::string command = python + " " + Quoted(script) + " " + Quoted(folder.Path());
  for (const auto& file : files) command += " " + Quoted(file);
  if (!RunQuietly(command)) return std::nullopt;
  std::vector<TRgbImage> images;
  for (std::size_t index = 0; index < files.size(); ++index) {
    const std::string data = ReadFileBytes(folder / (std::to_string(index) + ".rgb"));
    const std::size_t line = data.find('\n');
    TRgbImage image;
    if (line == std::string::npos ||
        std::sscanf(data.substr(0, line).c_str(), "%d %d", &image.width, &image.height) != 2)
      return std::nullopt;
    image.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(line + 1), data.end());
    images.push_back(std::move(image));
  }
  return images;
}

// The pixels of a bitmap in the same form.
inline TRgbImage RgbOfBitmap(const TBitmap& bitmap) {
  TRgbImage image{bitmap.Width(), bitmap.Height(), {}};
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t rgb = bitmap.PixelRgb(x, y);
      image.rgb.insert(image.rgb.end(),
                       {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                        static_cast<std::uint8_t>(rgb)});
    }
  }
  return image;
}

// The first differing pixel as "x,y: ours r g b, theirs r g b", or empty
// when the images are equal.
inline std::string FirstDifference(const TRgbImage& ours, const TRgbImage& theirs) {
  if (ours.width != theirs.width || ours.height != theirs.height) {
    return "size " + std::to_string(ours.width) + "x" + std::to_string(ours.height) + " vs " +
           std::to_string(theirs.width) + "x" + std::to_string(theirs.height);
  }
  if (theirs.rgb.size() != ours.rgb.size()) return "the oracle's data is cut short";
  for (std::size_t i = 0; i < ours.rgb.size(); i += 3) {
    if (std::equal(ours.rgb.begin() + static_cast<std::ptrdiff_t>(i),
                   ours.rgb.begin() + static_cast<std::ptrdiff_t>(i + 3),
                   theirs.rgb.begin() + static_cast<std::ptrdiff_t>(i)))
      continue;
    const std::size_t pixel = i / 3;
    const auto channels = [&](const TRgbImage& image) {
      return std::to_string(image.rgb[i]) + " " + std::to_string(image.rgb[i + 1]) + " " +
             std::to_string(image.rgb[i + 2]);
    };
    return std::to_string(pixel % static_cast<std::size_t>(ours.width)) + "," +
           std::to_string(pixel / static_cast<std::size_t>(ours.width)) + ": ours " +
           channels(ours) + ", theirs " + channels(theirs);
  }
  return {};
}

}  // namespace qm::testing
