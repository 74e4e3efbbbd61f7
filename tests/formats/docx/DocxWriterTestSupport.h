// Helpers for the DOCX writer's tests: a document saved as DOCX to memory,
// the package's members by name, and the package read back by our reader.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/text/Unicode.h"
#include "core/containers/ZipReader.h"
#include "formats/docx/DocxTestSupport.h"
#include "formats/docx/DocxWriter.h"
#include "formats/rtf/RtfWriterTestSupport.h"

namespace qm::testing {

// The document (or `range` of it) as a DOCX package in memory; empty when
// the writer failed.
inline std::string DocxInMemory(TDoc& document, std::uint8_t flags, const TDocRange& range) {
  InstallDocxWriter();
  TDocSavingOptions options;
  options.target = kTargetMemory;
  options.format = kFormatDOCX;
  options.flags = flags;
  options.range = range;
  if (WriteDocument(document, options) != kWriteDone) return {};
  return options.memory;
}
inline std::string DocxInMemory(TDoc& document, std::uint8_t flags = kSaveCopy) {
  return DocxInMemory(document, flags, WholeDocumentRange(document));
}

// Every member of the package by name; an unreadable member is missing.
inline std::map<std::string, std::string> PackageMembers(std::string_view package) {
  TUnpackedZip zip;
  std::map<std::string, std::string> members;
  if (!zip.OpenMemory(package)) return members;
  for (const TUnpackedZip::TMember& member : zip.Members()) {
    TReadResult<std::string> data = zip.ReadMember(member, 64 * 1024 * 1024);
    if (data) members.emplace(Utf16ToUtf8(member.name), std::move(*data));
  }
  return members;
}

}  // namespace qm::testing
