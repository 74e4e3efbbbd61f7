// The long benchmark document of the shared folder: its path, its bytes
// read once (empty when the shared folder does not hold it), the document
// read from it once, and the times other programs take on it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

#include "core/Fonts.h"
#include "core/text/Unicode.h"
#include "editing/CommandDispatcher.h"
#include "document/Document.h"
#include "formats/Open.h"
#include "formats/rtf/RtfReader.h"

namespace qm::bench {

// Wall time of the whole process on the same machine (bench-docs/README.md).
inline constexpr const char* kLongRtfReference =
    "reference long.rtf: LibreOffice 7.4 6.8 s to text, 10.3 s to PDF (313 pages); "
    "AbiWord 3.0 1.6 s to text, 8.6 s to PDF (300 pages)";

inline std::filesystem::path LongRtfPath() {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  const std::filesystem::path folder = shared ? shared : QUILMERE_SHARED_DEFAULT;
  return folder / "bench-docs" / "long.rtf";
}

inline const std::string& LongRtf() {
  static const std::string bytes = [] {
    std::ifstream in(LongRtfPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

// False, with the benchmark marked skipped, when the shared folder lacks
// the long document.
inline bool LongRtfPresentOrSkip(benchmark::State& state) {
  if (std::filesystem::exists(LongRtfPath())) return true;
  state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
  return false;
}

// Opens the long document whole, read and laid out, as a conversion does.
inline bool OpenLongRtfWhole(TDoc& document) {
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(LongRtfPath().string());
  options.mode = kOpenComplete;
  return LoadFromFile(document, options);
}

// The document read by the RTF reader, for the benchmarks that only write
// it; null when the shared folder does not hold it.
inline TDoc* LongRtfDocument() {
  static const TReadRtfResult read = [] {
    SetDefaultFontAndLanguage(FindOrAddFont(u"Times New Roman").ref, 1033);
    if (!std::filesystem::exists(LongRtfPath())) return TReadRtfResult{};
    return ReadRtfFile(Utf8ToUtf16(LongRtfPath().string()));
  }();
  return read.document.get();
}

// The document read as above but with the editing workers installed first,
// kept apart from that one, for the benchmarks that select all and copy.
inline TDoc* LongRtfEditingDocument() {
  static const TReadRtfResult read = [] {
    SetDefaultFontAndLanguage(FindOrAddFont(u"Times New Roman").ref, 1033);
    InstallEditingWorkers();
    if (!std::filesystem::exists(LongRtfPath())) return TReadRtfResult{};
    return ReadRtfFile(Utf8ToUtf16(LongRtfPath().string()));
  }();
  return read.document.get();
}

}  // namespace qm::bench
