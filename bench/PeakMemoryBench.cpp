// Peak memory per megabyte of input for the files a few bytes of which make
// costly objects: RTF with many one-byte pictures, RTF with many two-cell
// rows, and one line of plain text (also written as RTF). Each conversion
// runs in a child process and is measured by its peak resident size. The
// figure per megabyte is the growth from an input to one eight times its
// size, so that what every run costs (fonts, tables) does not count; the
// goal is under 50. LibreOffice's conversion to text of the smaller input is
// measured in the same run where it is installed (it takes minutes on the
// larger ones). Beside them, the time to open the many-pictures files, each
// picture of which once cost a file of its own.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ChildPeak.h"
#include "LibreOfficePdfPeer.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/Dispatch.h"
#include "formats/Open.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr double kMegabyte = 1024.0 * 1024.0;
// The larger inputs; the smaller are an eighth of these.
constexpr int kPictures = 20'000;
constexpr int kRows = 40'000;
constexpr std::size_t kLineBytes = 8 * 1024 * 1024;
constexpr int kSmallPart = 8;

void WriteManyPictures(const fs::path& path, int part) {
  std::ofstream out(path, std::ios::binary);
  out << "{\\rtf1\\ansi ";
  for (int i = 0; i < kPictures / part; ++i) out << "{\\pict\\pngblip\\picw1\\pich1 89}";
  out << "\\par}";
}

void WriteManyRows(const fs::path& path, int part) {
  std::ofstream out(path, std::ios::binary);
  out << "{\\rtf1\\ansi ";
  for (int i = 0; i < kRows / part; ++i)
    out << "\\trowd\\cellx1000\\cellx2000 a\\cell b\\cell\\row\n";
  out << "\\pard\\par}";
}

void WriteOneLine(const fs::path& path, int part) {
  std::ofstream out(path, std::ios::binary);
  const std::string words = "word ";
  for (std::size_t written = 0; written < kLineBytes / part; written += words.size()) out << words;
}

bool Convert(const fs::path& input, const fs::path& output, std::int32_t format) {
  TDoc document(false);
  TDocOpeningOptions open;
  open.fileName = Utf8ToUtf16(input.string());
  open.mode = kOpenComplete;
  if (!LoadFromFile(document, open)) return false;
  TDocSavingOptions save;
  save.format = format;
  save.flags = kSaveCopy;
  save.fileName = Utf8ToUtf16(output.string());
  save.range = WholeDocumentRange(document);
  return WriteDocument(document, save) == kWriteDone;
}

// LibreOffice's peak resident size converting the input to text, with a
// profile of its own; -1 when it is not installed or fails.
double LibreOfficePeakBytes(const fs::path& input, const fs::path& folder) {
  if (!bench::HaveLibreOfficePeer()) return -1;
  const std::string profile = "-env:UserInstallation=file://" + (folder / "lo-profile").string();
  const std::string outdir = (folder / "lo-out").string();
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execlp("soffice", "soffice", "--headless", profile.c_str(), "--convert-to", "txt:Text",
             "--outdir", outdir.c_str(), input.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return bench::WaitPeakBytes(child);
}

void PeakMemory(benchmark::State& state, void (*write)(const fs::path&, int), const char* name,
                std::int32_t format) {
  const testing::TTempFolder folder("qm-bench-memory-");
  const fs::path large = folder / name;
  const fs::path small = folder / ("small-" + std::string(name));
  write(large, 1);
  write(small, kSmallPart);
  const double largeBytes = static_cast<double>(fs::file_size(large));
  const double smallBytes = static_cast<double>(fs::file_size(small));
  const fs::path output = folder / (format == kFormatRTF ? "out.rtf" : "out.txt");
  double largePeak = -1;
  double smallPeak = -1;
  for (auto _ : state) {
    smallPeak = bench::ChildPeakBytes([&] { return Convert(small, output, format); });
    largePeak = bench::ChildPeakBytes([&] { return Convert(large, output, format); });
  }
  if (largePeak < 0 || smallPeak < 0) {
    state.SkipWithError("the conversion failed");
    return;
  }
  state.counters["input_MB"] = largeBytes / kMegabyte;
  state.counters["peak_MB"] = largePeak / kMegabyte;
  state.counters["per_input"] = (largePeak - smallPeak) / (largeBytes - smallBytes);
  const double peer = LibreOfficePeakBytes(small, folder.Path());
  char label[200];
  if (peer > 0) {
    std::snprintf(label, sizeof label,
                  "goal: per_input under 50; LibreOffice to text of the %.2f MB input: %.0f MB "
                  "peak, %.0f per input byte (same run)",
                  smallBytes / kMegabyte, peer / kMegabyte, peer / smallBytes);
  } else {
    std::snprintf(label, sizeof label,
                  "goal: per_input under 50; LibreOffice missing: no peer figure");
  }
  state.SetLabel(label);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool OpenOnly(const fs::path& input) {
  TDoc document(false);
  TDocOpeningOptions open;
  open.fileName = Utf8ToUtf16(input.string());
  open.mode = kOpenComplete;
  return LoadFromFile(document, open);
}

// Opening the many-pictures files (an eighth of them and all); LibreOffice
// converts the smaller to text in the same run where it is installed.
void BM_OpenManyPictures(benchmark::State& state) {
  const testing::TTempFolder folder("qm-bench-pictures-");
  const fs::path large = folder / "pictures.rtf";
  const fs::path small = folder / "small-pictures.rtf";
  WriteManyPictures(large, 1);
  WriteManyPictures(small, kSmallPart);
  double smallSeconds = 0;
  double largeSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const bool smallOpened = OpenOnly(small);
    smallSeconds = SecondsSince(start);
    start = std::chrono::steady_clock::now();
    if (!smallOpened || !OpenOnly(large)) {
      state.SkipWithError("the open failed");
      return;
    }
    largeSeconds = SecondsSince(start);
  }
  state.counters["pictures"] = kPictures;
  state.counters["large_s"] = largeSeconds;
  state.counters["small_s"] = smallSeconds;
  double peerSeconds = -1;
  if (bench::HaveLibreOfficePeer()) {
    const auto start = std::chrono::steady_clock::now();
    if (LibreOfficePeakBytes(small, folder.Path()) > 0) peerSeconds = SecondsSince(start);
  }
  char label[160];
  if (peerSeconds > 0) {
    std::snprintf(label, sizeof label,
                  "LibreOffice to text of the %d-picture file: %.2f s (same run, with its start)",
                  kPictures / kSmallPart, peerSeconds);
  } else {
    std::snprintf(label, sizeof label, "LibreOffice missing: no peer figure");
  }
  state.SetLabel(label);
}
BENCHMARK(BM_OpenManyPictures)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(PeakMemory, ManyPictures, WriteManyPictures, "pictures.rtf", kFormatTXT)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeakMemory, ManyRows, WriteManyRows, "rows.rtf", kFormatTXT)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeakMemory, OneLineText, WriteOneLine, "line.txt", kFormatTXT)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeakMemory, OneLineTextToRtf, WriteOneLine, "line.txt", kFormatRTF)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
