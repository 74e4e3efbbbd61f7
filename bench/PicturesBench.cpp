// Decoding the PNG and JPEG pictures of the shared corpus with our codecs,
// beside Qt's image reader on the same bytes in the same run (the reader the
// canvas used before pictures were decoded by the program itself).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/pictures/Jpeg.h"
#include "core/pictures/Png.h"

namespace qm {
namespace {

// Measures how fast the corpus pictures decode, with two decoders timed through one shared loop.
// The pictures are loaded into memory once, before timing starts, and both benchmarks then work on
// those same bytes, so disk reads stay out of the figures. Each benchmark hands the loop a small
// function that decodes one picture and returns its pixel count. The loop turns those counts and
// the encoded sizes into the reported throughput.
struct TCorpusPicture {
  std::string name;
  bool png = false;
  std::vector<std::uint8_t> bytes;
};

// Every .png and .jpg of corpus/pictures, read once.
const std::vector<TCorpusPicture>& CorpusPictures() {
  // The static is filled on the first call and kept until the program ends, so references and
  // pointers into these bytes stay valid across benchmarks.
  static const std::vector<TCorpusPicture> pictures = [] {
    const char* shared = std::getenv("QUILMERE_SHARED_DIR");
    const std::filesystem::path folder =
        std::filesystem::path(shared ? shared : QUILMERE_SHARED_DEFAULT) / "corpus" / "pictures";
    std::vector<TCorpusPicture> found;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string extension = entry.path().extension().string();
      // The match is exact and case-sensitive: "a.PNG" and "a.jpeg" are left out.
      if (extension != ".png" && extension != ".jpg") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      found.push_back({entry.path().filename().string(), extension == ".png",
                       std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    // Directory order is unspecified; sorting by name fixes the decoding order.
    std::sort(found.begin(), found.end(),
              [](const TCorpusPicture& a, const TCorpusPicture& b) { return a.name < b.name; });
    return found;
  }();
  return pictures;
}

std::int64_t CorpusBytes() {
  std::int64_t total = 0;
  for (const TCorpusPicture& picture : CorpusPictures())
    total += static_cast<std::int64_t>(picture.bytes.size());
  return total;
}

// Decodes every corpus picture with `decode` (which returns its pixel count,
// 0 when it failed) in each iteration.
template <typename TDecode>
void DecodeCorpusPictures(benchmark::State& state, TDecode decode, const char* decoder) {
  // This first call also loads the files, ahead of the timed loop.
  if (CorpusPictures().empty()) {
    state.SkipWithError("no corpus pictures: set QUILMERE_SHARED_DIR");
    return;
  }
  std::int64_t pixels = 0;
  for (auto _ : state) {
    // Starting again from zero makes the megapixels counter describe one pass, however many
    // iterations run.
    pixels = 0;
    for (const TCorpusPicture& picture : CorpusPictures()) {
      const std::int64_t decoded = decode(picture);
      if (decoded == 0)
        state.SkipWithError((std::string(decoder) + " could not decode " + picture.name).c_str());
      pixels += decoded;
    }
    benchmark::DoNotOptimize(pixels);
  }
  // Counts encoded file bytes, not decoded pixels.
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
  state.counters["pictures"] = static_cast<double>(CorpusPictures().size());
  state.counters["megapixels"] = static_cast<double>(pixels) / 1e6;
}

void BM_DecodeCorpusPicturesOurs(benchmark::State& state) {
  DecodeCorpusPictures(
      state,
      [](const TCorpusPicture& picture) -> std::int64_t {
        const TReadResult<TBitmap> bitmap =
            picture.png ? LoadPng(picture.bytes) : LoadJpeg(picture.bytes);
        // Widening first keeps the product in 64 bits: 50,000 x 50,000 is 2,500,000,000, too large
        // for 32 signed bits.
        return bitmap ? std::int64_t{bitmap->Width()} * bitmap->Height() : 0;
      },
      "our decoder");
}
BENCHMARK(BM_DecodeCorpusPicturesOurs)->Unit(benchmark::kMillisecond);

void BM_DecodeCorpusPicturesQtReader(benchmark::State& state) {
  DecodeCorpusPictures(
      state,
      [](const TCorpusPicture& picture) -> std::int64_t {
        // Wraps the picture's bytes without copying them, so no copy is timed.
        QByteArray data =
            QByteArray::fromRawData(reinterpret_cast<const char*>(picture.bytes.data()),
                                    static_cast<qsizetype>(picture.bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, picture.png ? "png" : "jpeg");
        const QImage image = reader.read();
        // A failed read gives a null image of 0 x 0, which yields the 0 that means failure.
        return std::int64_t{image.width()} * image.height();
      },
      "Qt");
  state.SetLabel("the peer: Qt's image reader on the same pictures");
}
BENCHMARK(BM_DecodeCorpusPicturesQtReader)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
