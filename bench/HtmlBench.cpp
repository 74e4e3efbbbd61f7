// The long RTF document of the shared benchmark documents written as a web
// page and pasted back as clipboard HTML, beside LibreOffice converting the
// same document to HTML in the same run: ours, both ways together, is to be
// at least five times faster.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "LongRtf.h"
#include "core/Fonts.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "formats/Dispatch.h"
#include "formats/HtmlReader.h"
#include "formats/HtmlWriter.h"
#include "formats/Open.h"
#include "formats/RtfReader.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TDoc* LongDocument() {
  static const TReadRtfResult read = [] {
    SetDefaultFontAndLanguage(FindOrAddFont(u"Times New Roman").ref, 1033);
    if (!fs::exists(bench::LongRtfPath())) return TReadRtfResult{};
    return ReadRtfFile(Utf8ToUtf16(bench::LongRtfPath().string()));
  }();
  return read.document.get();
}

void BM_LongRtfAsHtmlAndPastedBack(benchmark::State& state) {
  TDoc* document = LongDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  InstallHtmlWriter();
  InstallHtmlReader();
  std::size_t pageBytes = 0;
  std::int32_t paragraphs = 0;
  for (auto _ : state) {
    TDocSavingOptions saving;
    saving.target = kTargetMemory;
    saving.format = kFormatHTML;
    saving.flags = kSaveCopy;
    saving.range = WholeDocumentRange(*document);
    if (WriteDocument(*document, saving) != kWriteDone) {
      state.SkipWithError("the write failed");
      break;
    }
    const std::string block = MakeClipboardHtmlBlock(saving.memory);
    pageBytes = block.size();
    TDoc pasted(false);
    TDocOpeningOptions opening;
    opening.sourceKind = kSourceMemory;
    opening.format = kFormatHTML;
    opening.block = reinterpret_cast<const std::uint8_t*>(block.data());
    opening.blockSize = static_cast<std::uint32_t>(block.size());
    opening.mode = kOpenComplete;
    if (!LoadFromFile(pasted, opening)) {
      state.SkipWithError("the paste failed");
      break;
    }
    paragraphs = pasted.ParCount();
  }
  state.counters["html_bytes"] = static_cast<double>(pageBytes);
  state.counters["pasted_paragraphs"] = paragraphs;
  state.SetLabel("write and paste back; peer: BM_LibreOfficeHtmlOfLongRtf");
}
BENCHMARK(BM_LongRtfAsHtmlAndPastedBack)->Unit(benchmark::kMillisecond);

void BM_LibreOfficeHtmlOfLongRtf(benchmark::State& state) {
  if (!fs::exists(bench::LongRtfPath())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    state.SkipWithError("LibreOffice (soffice) is not installed");
    return;
  }
  const fs::path folder = fs::temp_directory_path() / "quilmere-bench-html";
  // The profile is made before timing: a first start builds it.
  fs::remove_all(folder);
  const std::string command = "soffice -env:UserInstallation=file://" + folder.string() +
                              "/profile --headless --convert-to html --outdir '" + folder.string() +
                              "' '" + bench::LongRtfPath().string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) state.SkipWithError("LibreOffice did not start");
  for (auto _ : state) {
    fs::remove(folder / "long.html");
    if (std::system(command.c_str()) != 0 || !fs::exists(folder / "long.html"))
      state.SkipWithError("LibreOffice did not convert long.rtf");
  }
  fs::remove_all(folder);
  state.SetLabel("peer: LibreOffice, long.rtf to HTML");
}
BENCHMARK(BM_LibreOfficeHtmlOfLongRtf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace qm
