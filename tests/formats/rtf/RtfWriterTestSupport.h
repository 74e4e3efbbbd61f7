// Helpers for the RTF writer's tests: writing a document as RTF to memory or
// to a file in normal or compact mode, reading RTF text through the open
// routine, and comparing the canonical dumps of two documents.
#pragma once

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/Fonts.h"
#include "core/Formats.h"
#include "document/DocumentDump.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/rtf/RtfWriter.h"

namespace qm::testing {

// The default font and language that start-up gives the program; the
// writer and reader agree on the default font through them. The ones in
// force before come back after.
class TDefaultFontScope {
 public:
  TDefaultFontScope() {
    SetDefaultCharFormatWithFont(previous_);
    SetDefaultFontAndLanguage(FindOrAddFont(u"Times New Roman").ref, 1033);
  }
  ~TDefaultFontScope() {
    SetDefaultFontAndLanguage(previous_[kCharFont], previous_[kCharLanguage]);
  }
  TDefaultFontScope(const TDefaultFontScope&) = delete;
  TDefaultFontScope& operator=(const TDefaultFontScope&) = delete;

 private:
  TFontFormat previous_;
};

// The document as RTF in memory (normal mode unless `purpose` asks a Safe Copy).
inline std::string RtfInMemory(TDoc& document, std::uint8_t flags = kSaveCopy,
                               std::uint8_t purpose = kSaveDocument) {
  TDocSavingOptions options;
  options.target = kTargetMemory;
  options.format = kFormatRTF;
  options.flags = flags;
  options.purpose = purpose;
  options.range = WholeDocumentRange(document);
  if (WriteDocument(document, options) != kWriteDone) return {};
  return options.memory;
}

// The document written to a file as a copy in the format, with the LoadSave
// flags in force; the file's bytes, empty when the write failed.
inline std::string WriteToFile(TDoc& document, const std::filesystem::path& path,
                               std::int32_t format, std::uint32_t loadSaveFlags) {
  TFormatServices services = ServicesWithLoadSaveFlags(loadSaveFlags);
  services.makeCipher = FormatServices().makeCipher;
  services.makeDecipher = FormatServices().makeDecipher;
  TFormatServicesScope scope(std::move(services));
  TDocSavingOptions options;
  options.target = kTargetFile;
  options.format = format;
  options.flags = kSaveCopy;
  options.fileName = Utf8ToUtf16(path.string());
  options.range = WholeDocumentRange(document);
  if (WriteDocument(document, options) != kWriteDone) return {};
  return ReadFileBytes(path);
}

// The RTF files of the corpus folders rtf/ and rtf-lo/, sorted.
inline std::vector<std::filesystem::path> CorpusRtfFiles(const std::filesystem::path& corpus) {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"rtf", "rtf-lo"}) {
    if (!std::filesystem::is_directory(corpus / folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(corpus / folder)) {
      if (entry.is_regular_file() && entry.path().extension() == ".rtf")
        files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline TOpened OpenRtf(std::string_view bytes) {
  return OpenBytes(bytes, kFormatRTF, kOpenComplete);
}

inline std::string RoundTripDump(const TDoc& document) {
  TDumpOptions options;
  options.contentOnly = true;
  return DumpDocument(document, options);
}

// The first line where two texts differ, with its number, for a short message.
inline std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream left(a), right(b);
  std::string lineA, lineB;
  for (int line = 1;; ++line) {
    const bool hasA = static_cast<bool>(std::getline(left, lineA));
    const bool hasB = static_cast<bool>(std::getline(right, lineB));
    if (!hasA && !hasB) return {};
    if (lineA != lineB || hasA != hasB) {
      auto cut = [](const std::string& text) { return text.substr(0, 600); };
      return "line " + std::to_string(line) + ":\n  " + (hasA ? cut(lineA) : "<none>") + "\n  " +
             (hasB ? cut(lineB) : "<none>");
    }
  }
}

}  // namespace qm::testing
