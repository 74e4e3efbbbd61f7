// Saving the long RTF document of the shared benchmark documents as a Word
// 97-2003 file (an atomic file save, as the program saves), beside
// LibreOffice converting the same document to .doc in the same run: ours is
// to be at least five times faster.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Fonts.h"
#include "core/Unicode.h"
#include "formats/Dispatch.h"
#include "formats/DocWriter.h"
#include "formats/RtfReader.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

fs::path LongRtf() {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  return fs::path(shared ? shared : QUILMERE_SHARED_DEFAULT) / "bench-docs" / "long.rtf";
}

TDoc* LongDocument() {
  static const TReadRtfResult read = [] {
    SetDefaultFontAndLanguage(FindOrAddFont(u"Times New Roman").ref, 1033);
    if (!fs::exists(LongRtf())) return TReadRtfResult{};
    return ReadRtfFile(Utf8ToUtf16(LongRtf().string()));
  }();
  return read.document.get();
}

void BM_SaveLongRtfAsDoc(benchmark::State& state) {
  TDoc* document = LongDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  InstallDocWriter();
  const fs::path path = fs::temp_directory_path() / "quilmere-bench-long.doc";
  for (auto _ : state) {
    TDocSavingOptions options;
    options.target = kTargetFile;
    options.format = kFormatDOC;
    options.flags = kSaveCopy;
    options.fileName = Utf8ToUtf16(path.string());
    options.range = WholeDocumentRange(*document);
    if (WriteDocument(*document, options) != kWriteDone) {
      state.SkipWithError("the write failed");
      break;
    }
  }
  state.counters["doc_bytes"] = static_cast<double>(fs::file_size(path));
  state.SetLabel("atomic file save; peer: BM_LibreOfficeDocOfLongRtf");
  fs::remove(path);
}
BENCHMARK(BM_SaveLongRtfAsDoc)->Unit(benchmark::kMillisecond);

void BM_LibreOfficeDocOfLongRtf(benchmark::State& state) {
  if (!fs::exists(LongRtf())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    state.SkipWithError("LibreOffice (soffice) is not installed");
    return;
  }
  const fs::path folder = fs::temp_directory_path() / "quilmere-bench-doc";
  // The profile is made before timing: a first start builds it.
  fs::remove_all(folder);
  const std::string command = "soffice -env:UserInstallation=file://" + folder.string() +
                              "/profile --headless --convert-to doc --outdir '" + folder.string() +
                              "' '" + LongRtf().string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) state.SkipWithError("LibreOffice did not start");
  for (auto _ : state) {
    fs::remove(folder / "long.doc");
    if (std::system(command.c_str()) != 0 || !fs::exists(folder / "long.doc"))
      state.SkipWithError("LibreOffice did not convert long.rtf");
  }
  fs::remove_all(folder);
  state.SetLabel("peer: LibreOffice, long.rtf to Word 97-2003");
}
BENCHMARK(BM_LibreOfficeDocOfLongRtf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace qm
