// Pictures in exported pages: one at the pixel cap (a PNG of a few bytes,
// one pixel wide and a hundred million tall) is decoded reduced, so the
// export stays within a bounded memory, and the page still draws it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "core/FontManager.h"
#include "core/pictures/Png.h"
#include "core/text/Unicode.h"
#include "formats/Open.h"
#include "layout/LineBreaking.h"
#include "output/pdf/PdfExport.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

void AddChunk(std::string& png, const char* kind, const std::string& data) {
  PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png += std::string(kind, 4) + data;
  PutBigEndian(png, static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(png.data() + start),
                              static_cast<uInt>(png.size() - start))));
}

// A true-colour PNG of 1 x 100,000,000 whose few rows of data are red: the
// rest reads as black.
std::string TallPng() {
  std::string png(std::begin(kPngSignature), std::end(kPngSignature));
  std::string header;
  PutBigEndian(header, 1);
  PutBigEndian(header, 100'000'000);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  AddChunk(png, "IHDR", header);
  const std::string rows = std::string("\x00\xFF\x00\x00", 4);
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string data(size, '\0');
  compress(reinterpret_cast<Bytef*>(data.data()), &size,
           reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
  data.resize(size);
  AddChunk(png, "IDAT", data);
  AddChunk(png, "IEND", {});
  return png;
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<std::uint8_t>(c) >> 4];
    hex += kDigits[static_cast<std::uint8_t>(c) & 0xF];
  }
  return hex;
}

std::int64_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

TEST(PdfPicturesTest, APictureAtThePixelCapIsEmbeddedReducedInBoundedMemory) {
  FontManager();
  InstallLineBreaker();
  const testing::TTempFolder temp;
  const std::string source = (temp / "tall.rtf").string();
  // Shown one inch wide and five tall.
  std::ofstream(source, std::ios::binary)
      << "{\\rtf1\\ansi before\\par{\\pict\\pngblip\\picw1\\pich100000000\\picwgoal1440"
         "\\pichgoal7200 "
      << Hex(TallPng()) << "}\\par after\\par}";
  TDoc doc(false);
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(source);
  options.mode = kOpenComplete;
  ASSERT_TRUE(LoadFromFile(doc, options));
  const std::string path = (temp / "tall.pdf").string();
  ASSERT_TRUE(ExportToPdf(doc, path, {}).Ok());
  // Decoded whole, the picture alone took 300 MB and the export 1.27 GB.
  EXPECT_LT(PeakResidentBytes(), 400ll * 1024 * 1024);

  std::stringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  const std::string pdf = bytes.str();
  const std::regex image(R"(/Subtype/Image[^>]*/Width (\d+)/Height (\d+))");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(pdf, found, image)) << "the picture is on the page";
  EXPECT_EQ(found[1].str(), "1");
  EXPECT_EQ(found[2].str(), "8192");
}

}  // namespace
}  // namespace qm
