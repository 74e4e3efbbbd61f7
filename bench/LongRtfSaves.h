// Saving the long RTF document of the shared benchmark documents in a format
// (an atomic file save, as the program saves), and LibreOffice converting the
// same document to that format, for the writers' benchmarks to run side by
// side in one run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Fonts.h"
#include "core/Unicode.h"
#include "formats/Dispatch.h"
#include "formats/RtfReader.h"

namespace qm::bench {

inline std::filesystem::path LongRtfFile() {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  return std::filesystem::path(shared ? shared : QUILMERE_SHARED_DEFAULT) / "bench-docs" /
         "long.rtf";
}

inline TDoc* LongRtfDocument() {
  static const TReadRtfResult read = [] {
    SetDefaultFontAndLanguage(FindOrAddFont(u"Times New Roman").ref, 1033);
    if (!std::filesystem::exists(LongRtfFile())) return TReadRtfResult{};
    return ReadRtfFile(Utf8ToUtf16(LongRtfFile().string()));
  }();
  return read.document.get();
}

// Saves long.rtf in the format (its writer installed) once per iteration;
// `extension` without its dot.
inline void SaveLongRtf(benchmark::State& state, std::int32_t format, const std::string& extension,
                        const std::string& peer) {
  namespace fs = std::filesystem;
  TDoc* document = LongRtfDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  const fs::path path = fs::temp_directory_path() / ("quilmere-bench-long." + extension);
  for (auto _ : state) {
    TDocSavingOptions options;
    options.target = kTargetFile;
    options.format = format;
    options.flags = kSaveCopy;
    options.fileName = Utf8ToUtf16(path.string());
    options.range = WholeDocumentRange(*document);
    if (WriteDocument(*document, options) != kWriteDone) {
      state.SkipWithError("the write failed");
      break;
    }
  }
  state.counters[extension + "_bytes"] = static_cast<double>(fs::file_size(path));
  state.SetLabel("atomic file save; peer: " + peer);
  fs::remove(path);
}

// LibreOffice converting long.rtf to the extension, once (its profile made
// before timing: a first start builds it).
inline void LibreOfficeConvertLongRtf(benchmark::State& state, const std::string& extension) {
  namespace fs = std::filesystem;
  if (!fs::exists(LongRtfFile())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    state.SkipWithError("LibreOffice (soffice) is not installed");
    return;
  }
  const fs::path folder = fs::temp_directory_path() / ("quilmere-bench-" + extension);
  fs::remove_all(folder);
  const std::string command = "soffice -env:UserInstallation=file://" + folder.string() +
                              "/profile --headless --convert-to " + extension + " --outdir '" +
                              folder.string() + "' '" + LongRtfFile().string() +
                              "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) state.SkipWithError("LibreOffice did not start");
  const fs::path result = folder / ("long." + extension);
  for (auto _ : state) {
    fs::remove(result);
    if (std::system(command.c_str()) != 0 || !fs::exists(result))
      state.SkipWithError("LibreOffice did not convert long.rtf");
  }
  fs::remove_all(folder);
  state.SetLabel("peer: LibreOffice, long.rtf to " + extension);
}

}  // namespace qm::bench
