// Peak memory of exporting a page with a picture at the pixel cap (the
// reliability cases' PNG of 84 bytes, 1 x 100,000,000 pixels) to PDF,
// beside a page with an ordinary photograph-sized picture (1600 x 1200) in
// the same run. Each export runs in a child process and is measured by its
// peak resident size; decoded whole, the large picture took 1.27 GB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChildPeak.h"
#include "core/FontManager.h"
#include "core/pictures/Png.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/Open.h"
#include "output/pdf/PdfExport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr double kBytesInMegabyte = 1024.0 * 1024.0;

std::vector<std::uint8_t> OrdinaryPng() {
  TBitmap bitmap;
  if (!bitmap.Create(1600, 1200, 24)) return {};
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* pixel = bitmap.Row(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x, pixel += 3) {
      pixel[0] = static_cast<std::uint8_t>(x * 255 / 1600);
      pixel[1] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
      pixel[2] = static_cast<std::uint8_t>(y * 255 / 1200);
    }
  }
  return SavePng(bitmap);
}

// A page of text with the picture shown four inches wide and three tall.
void WritePicturePage(const fs::path& path, const std::vector<std::uint8_t>& png,
                      std::int64_t width, std::int64_t height) {
  std::ofstream out(path, std::ios::binary);
  out << "{\\rtf1\\ansi A picture:\\par{\\pict\\pngblip\\picw" << width << "\\pich" << height
      << "\\picwgoal5760\\pichgoal4320 ";
  char digits[3];
  for (const std::uint8_t byte : png) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    out << digits;
  }
  out << "}\\par and after it.\\par}";
}

void BM_PdfPeakMemoryOfAPictureAtThePixelCap(benchmark::State& state) {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  const fs::path tall = fs::path(shared ? shared : QUILMERE_SHARED_DEFAULT) / "reliability-cases" /
                        "png_1x100000000.png";
  std::ifstream in(tall, std::ios::binary);
  const std::vector<std::uint8_t> tallPng{std::istreambuf_iterator<char>(in), {}};
  if (tallPng.empty()) {
    state.SkipWithError("png_1x100000000.png not found: set QUILMERE_SHARED_DIR");
    return;
  }
  const testing::TTempFolder folder("qm-bench-picture-memory-");
  WritePicturePage(folder / "tall.rtf", tallPng, 1, 100'000'000);
  WritePicturePage(folder / "ordinary.rtf", OrdinaryPng(), 1600, 1200);
  double tallPeak = -1, ordinaryPeak = -1;
  for (auto _ : state) {
    ordinaryPeak =
        bench::ConverterPeakBytes(folder / "ordinary.rtf", folder / "o.pdf");
    tallPeak = bench::ConverterPeakBytes(folder / "tall.rtf", folder / "t.pdf");
  }
  if (tallPeak < 0 || ordinaryPeak < 0) {
    state.SkipWithError("an export failed");
    return;
  }
  state.counters["pixel_cap_MB"] = tallPeak / kBytesInMegabyte;
  state.counters["ordinary_MB"] = ordinaryPeak / kBytesInMegabyte;
  state.counters["of_ordinary"] = tallPeak / ordinaryPeak;
}
BENCHMARK(BM_PdfPeakMemoryOfAPictureAtThePixelCap)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
