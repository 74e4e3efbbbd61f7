// Inflating every member of the largest DOCX of the shared corpus, and
// parsing its document.xml, beside python's zipfile and xmllint on the same
// file, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/text/Unicode.h"
#include "core/containers/XmlTree.h"
#include "core/containers/ZipReader.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Gives an empty path when nothing qualifies, which callers must expect. The comparison is strict
// from a start of 0, so an empty file is never chosen and, of two equal sizes, the first one met
// stays.
fs::path LargestCorpusDocx() {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  const fs::path folder = fs::path(shared ? shared : QUILMERE_SHARED_DEFAULT) / "corpus" / "docx";
  fs::path largest;
  std::error_code error;
  std::uintmax_t largestSize = 0;
  // With the error code, a folder that is absent or cannot be opened yields an end iterator
  // instead of an exception, so the loop is skipped.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".docx" && entry.file_size() > largestSize) {
      largestSize = entry.file_size();
      largest = entry.path();
    }
  }
  return largest;
}

// Milliseconds per run that python's zipfile needs to read every member,
// timed inside python so that its start-up does not count.
std::string PythonInflateFigure(const fs::path& docx) {
  // The script sits in single quotes for the shell, so its own strings use double quotes, and the
  // path arrives quoted as sys.argv[1]. Twenty rounds taking 0.5 s print 0.5 * 1000 / 20 = 25.000.
  const auto out = testing::CommandOutput(
      "python3 -c 'import sys,zipfile,time\n"
      "t=time.perf_counter();n=20\n"
      "for _ in range(n):\n"
      " z=zipfile.ZipFile(sys.argv[1])\n"
      " for i in z.infolist(): z.read(i)\n"
      "print(\"%.3f\" % ((time.perf_counter()-t)*1000/n))' " +
      testing::ShellQuoted(docx) + " 2>/dev/null");
  // The printed line ends in a newline, which is cut off to keep the label on one line.
  return out ? "python zipfile " + out->substr(0, out->find('\n')) + " ms" : "python3 missing";
}

// Milliseconds per run of xmllint --noout on the part, less the time of a
// run on an empty document (its start-up).
std::string XmllintFigure(const std::string& xml) {
  if (!testing::HaveCommand("xmllint")) return "xmllint missing";
  // Static, so repeated calls share one folder and write to the same two file names.
  static testing::TTempFolder temp;
  testing::WriteFileBytes(temp / "document.xml", xml);
  testing::WriteFileBytes(temp / "empty.xml", "<a/>");
  const auto timed = [](const fs::path& file) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
      testing::CommandOutput("xmllint --noout " + testing::ShellQuoted(file) + " 2>/dev/null");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count() /
           10;
  };
  // Both figures are means of ten runs: 48 ms for the part and 3 ms for the empty document give
  // 45.
  const double net = timed(temp / "document.xml") - timed(temp / "empty.xml");
  char figure[64];
  std::snprintf(figure, sizeof figure, "xmllint --noout %.3f ms", net);
  return figure;
}

// The archive is opened once, before the timed loop, while the python figure includes opening it
// in every round.
void BM_InflateLargestDocx(benchmark::State& state) {
  const fs::path docx = LargestCorpusDocx();
  if (docx.empty()) {
    state.SkipWithError("no corpus docx: set QUILMERE_SHARED_DIR");
    return;
  }
  TUnpackedZip zip;
  if (!zip.Open(Utf8ToUtf16(docx.string()))) {
    state.SkipWithError("the largest docx cannot be opened");
    return;
  }
  std::int64_t bytes = 0;
  for (auto _ : state) {
    // Reset on each pass, so that after the loop it holds the total of one pass, which is then
    // multiplied by the iterations: 3 MB over 100 passes counts as 300 MB.
    bytes = 0;
    for (const auto& member : zip.Members()) {
      const TReadResult<std::string> data = zip.ReadMember(member, 1u << 30);
      if (data) bytes += static_cast<std::int64_t>(data->size());
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetLabel(docx.filename().string() + "; " + PythonInflateFigure(docx));
}
BENCHMARK(BM_InflateLargestDocx)->Unit(benchmark::kMillisecond);

void BM_ParseDocumentXmlOfLargestDocx(benchmark::State& state) {
  TUnpackedZip zip;
  const TUnpackedZip::TMember* member =
      zip.Open(Utf8ToUtf16(LargestCorpusDocx().string())) ? zip.Find(u"word/document.xml")
                                                          : nullptr;
  // Without a member the result is just an empty string, not a read failure, so the check below
  // has to test the member as well.
  const TReadResult<std::string> read =
      member ? zip.ReadMember(*member, 1u << 30) : TReadResult<std::string>(std::string());
  if (!member || !read) {
    state.SkipWithError("no corpus docx with a document.xml: set QUILMERE_SHARED_DIR");
    return;
  }
  const std::string& xml = *read;
  for (auto _ : state) {
    // The tree is released at the end of each pass, so the time covers freeing it as well as
    // parsing.
    const auto document = ParseXml(xml, {.trimText = true});
    benchmark::DoNotOptimize(document.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(xml.size()));
  // Runs after the loop, so the xmllint processes add nothing to the measured time.
  state.SetLabel(XmllintFigure(xml));
}
BENCHMARK(BM_ParseDocumentXmlOfLargestDocx)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
