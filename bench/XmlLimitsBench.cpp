// XML that once cost far more than its size: 4 MB of text where every "&"
// starts no reference (223 s to open before the search for ";" was bounded;
// the goal is under 2 % of that, 4.5 s) beside 4 MB of ordinary text, and
// the peak memory of opening the reliability cases of millions of elements
// (724 MB for the 161 KB file before elements were made cheap; the goal is
// under 150 MB) beside a small ordinary document, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "ChildPeak.h"
#include "core/text/Unicode.h"
#include "core/containers/XmlTree.h"
#include "document/Document.h"
#include "formats/docx/DocxReader.h"
#include "formats/docx/DocxTestSupport.h"
#include "formats/Open.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr double kMegabyte = 1024.0 * 1024.0;
constexpr std::size_t kTextBytes = 4 * 1024 * 1024;

// A document whose one text is `text`.
std::string DocumentXml(std::string_view text) {
  return "<w:document><w:body><w:p><w:r><w:t>" + std::string(text) +
         "</w:t></w:r></w:p></w:body></w:document>";
}

// "&" and a letter, again and again: no ";" anywhere.
std::string Ampersands() {
  std::mt19937 random(7);
  std::string text;
  text.reserve(kTextBytes);
  while (text.size() < kTextBytes) {
    text += '&';
    text += static_cast<char>('a' + random() % 8);
  }
  return text;
}

std::string OrdinaryText() {
  std::string text;
  text.reserve(kTextBytes);
  while (text.size() < kTextBytes) text += "Words &amp; more words. ";
  return text;
}

double ParseMilliseconds(const std::string& xml) {
  const auto start = std::chrono::steady_clock::now();
  const auto document = ParseXml(xml, {.trimText = true});
  benchmark::DoNotOptimize(document.get());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void BM_XmlAmpersandsBesideOrdinaryText(benchmark::State& state) {
  const std::string ampersands = DocumentXml(Ampersands());
  const std::string ordinary = DocumentXml(OrdinaryText());
  double ampersandMs = 0;
  double ordinaryMs = 0;
  for (auto _ : state) {
    ampersandMs = ParseMilliseconds(ampersands);
    ordinaryMs = ParseMilliseconds(ordinary);
  }
  state.counters["ampersands_ms"] = ampersandMs;
  state.counters["ordinary_ms"] = ordinaryMs;
  state.counters["percent_of_before"] = ampersandMs / 223'000.0 * 100;
  state.SetLabel("4 MB each; goal: percent_of_before under 2");
}
BENCHMARK(BM_XmlAmpersandsBesideOrdinaryText)->Unit(benchmark::kMillisecond);

void BM_PeakOpeningMillionsOfElements(benchmark::State& state) {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  const fs::path cases = fs::path(shared ? shared : QUILMERE_SHARED_DEFAULT) / "reliability-cases";
  const fs::path elements = cases / "docx_xml_4M_elements.docx";
  const fs::path paragraphs = cases / "docx_xml_1M_paragraphs.docx";
  if (!fs::exists(elements) || !fs::exists(paragraphs)) {
    state.SkipWithError("no reliability cases: set QUILMERE_SHARED_DIR");
    return;
  }
  const testing::TTempFolder folder("qm-bench-xml-");
  const fs::path small = folder / "small.docx";
  testing::WriteFileBytes(small, testing::BodyDocx("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>"));
  double smallPeak = -1;
  double elementsPeak = -1;
  double paragraphsPeak = -1;
  for (auto _ : state) {
    smallPeak = bench::ConverterPeakBytes(small, folder / "out.txt");
    elementsPeak = bench::ConverterPeakBytes(elements, folder / "out.txt");
    paragraphsPeak = bench::ConverterPeakBytes(paragraphs, folder / "out.txt");
  }
  if (smallPeak < 0 || elementsPeak < 0 || paragraphsPeak < 0) {
    state.SkipWithError("a document did not open");
    return;
  }
  state.counters["small_MB"] = smallPeak / kMegabyte;
  state.counters["4M_elements_MB"] = elementsPeak / kMegabyte;
  state.counters["1M_paragraphs_MB"] = paragraphsPeak / kMegabyte;
  state.SetLabel("peak resident size; goal: 4M_elements_MB under 150");
}
BENCHMARK(BM_PeakOpeningMillionsOfElements)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
