// Helpers for the tests of opening and saving: opening files and byte
// blocks through the open routine, writing a document to memory or a file,
// the shared folder, and running outside tools.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/Dispatch.h"
#include "formats/FormatServices.h"
#include "formats/Open.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::testing {

struct TOpened {
  std::unique_ptr<TDoc> document;
  TDocOpeningOptions options;
  bool ok = false;
};

inline TOpened OpenFile(const std::filesystem::path& path, std::int32_t format = kDetectFormat,
                        std::uint32_t mode = kOpenComplete) {
  TOpened opened;
  opened.document = std::make_unique<TDoc>(false);
  opened.options.fileName = Utf8ToUtf16(path.string());
  opened.options.format = format;
  opened.options.mode = mode;
  opened.ok = LoadFromFile(*opened.document, opened.options);
  return opened;
}

// A document made for editing keeps an undo history and has a window.
inline TOpened OpenBytes(std::string_view bytes, std::int32_t format, std::uint32_t mode = 0,
                         bool forEditing = false) {
  TOpened opened;
  opened.document = std::make_unique<TDoc>(forEditing);
  opened.options.sourceKind = kSourceMemory;
  opened.options.format = format;
  opened.options.block = reinterpret_cast<const std::uint8_t*>(bytes.data());
  opened.options.blockSize = static_cast<std::uint32_t>(bytes.size());
  opened.options.mode = mode;
  opened.ok = LoadFromFile(*opened.document, opened.options);
  return opened;
}

// Takes the readers of the given formats out for its lifetime and puts back
// the ones that were installed: a test of the formats without a reader sees
// none, whatever the tests before it installed.
class TReadersWithheld {
 public:
  explicit TReadersWithheld(std::initializer_list<std::int32_t> formats) {
    for (const std::int32_t format : formats) withheld_.emplace_back(format, SetFormatReader(format, {}));
  }
  ~TReadersWithheld() {
    for (auto& [format, reader] : withheld_) SetFormatReader(format, std::move(reader));
  }
  TReadersWithheld(const TReadersWithheld&) = delete;
  TReadersWithheld& operator=(const TReadersWithheld&) = delete;

 private:
  std::vector<std::pair<std::int32_t, TFormatReader>> withheld_;
};

// The document as plain text in memory (the last paragraph mark included).
inline std::string TextInMemory(TDoc& document, std::int32_t encoding = kEncodingUtf8,
                                std::uint8_t lineBreaks = kBreakLf) {
  TDocSavingOptions options;
  options.target = kTargetMemory;
  options.format = kFormatTXT;
  options.encoding = encoding;
  options.lineBreaks = lineBreaks;
  options.range = WholeDocumentRange(document);
  WriteDocument(document, options);
  return options.memory;
}

// Writes the document as plain text to a file, as a copy.
inline std::uint8_t SaveText(TDoc& document, const std::filesystem::path& path,
                             std::int32_t encoding, std::uint8_t lineBreaks = kBreakCrLf) {
  TDocSavingOptions options;
  options.target = kTargetFile;
  options.format = kFormatTXT;
  options.flags = kSaveCopy;
  options.encoding = encoding;
  options.lineBreaks = lineBreaks;
  options.fileName = Utf8ToUtf16(path.string());
  options.range = WholeDocumentRange(document);
  return WriteDocument(document, options);
}

// Format services whose settings are silent and carry the LoadSave flags.
inline TFormatServices ServicesWithLoadSaveFlags(std::uint32_t loadSaveFlags) {
  TFormatServices services;
  services.settings = [loadSaveFlags] {
    TFormatSettings settings;
    settings.loadSaveFlags = loadSaveFlags;
    settings.silent = true;
    return settings;
  };
  return services;
}

// Installs format services for the scope of a test and restores the defaults.
class TFormatServicesScope {
 public:
  explicit TFormatServicesScope(TFormatServices services) {
    SetFormatServices(std::move(services));
  }
  ~TFormatServicesScope() { SetFormatServices({}); }
  TFormatServicesScope(const TFormatServicesScope&) = delete;
  TFormatServicesScope& operator=(const TFormatServicesScope&) = delete;
};

}  // namespace qm::testing
