// Saving the long RTF document of the shared benchmark documents in a format
// (an atomic file save, as the program saves), and LibreOffice converting the
// same document to that format, for the writers' benchmarks to run side by
// side in one run.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "LibreOfficePdfPeer.h"
#include "LongRtf.h"
#include "core/text/Unicode.h"
#include "formats/Dispatch.h"
#include "support/TempFiles.h"

namespace qm::bench {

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

// LibreOffice converting long.rtf to the extension, timed by the process's
// wall time (the profile is made before timing: a first start builds it).
// The benchmark registers UseManualTime.
inline void LibreOfficeConvertLongRtf(benchmark::State& state, const std::string& extension) {
  if (!std::filesystem::exists(LongRtfPath())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  const testing::TTempFolder folder;
  if (LibreOfficeConversionSeconds(LongRtfPath(), extension, folder.Path()) <= 0) {
    state.SkipWithError("LibreOffice (soffice) is missing or did not convert long.rtf");
    return;
  }
  for (auto _ : state) {
    std::filesystem::remove(folder / ("long." + extension));
    const double seconds = LibreOfficeConversionSeconds(LongRtfPath(), extension, folder.Path());
    if (seconds <= 0) {
      state.SkipWithError("LibreOffice did not convert long.rtf");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetLabel("peer: LibreOffice, long.rtf to " + extension);
}

}  // namespace qm::bench
