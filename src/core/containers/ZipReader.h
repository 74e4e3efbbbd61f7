// Reading ZIP archives in place: an archive file is mapped read-only (or a
// buffer is used as it is), its members are listed by name, and a member is
// read into memory or extracted to a file, each checked against its size and
// CRC and bounded by the caps of Limits.h.
//
// For the package readers (DOCX, ODT, EPUB) the usual road is:
//   TUnpackedZip zip;
//   if (const TFormatResult opened = zip.Open(path); !opened) ...;  // unmapped or damaged
//   if (const TUnpackedZip::TMember* member = zip.Find(u"word/document.xml"))
//     TReadResult<std::string> xml = zip.ReadMember(*member, kCap);
// or LoadZipEntryXML (core/XmlTree.h) for a parsed tree. Names are looked up
// without regard to case. A member whose name would leave the extraction
// folder (an absolute name, a drive, a ".." step) is never listed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/containers/ZipDirectory.h"
#include "platform/base/MappedFile.h"

namespace qm {

class TUnpackedZip {
 public:
  // `namePrefix` goes before every listed name; give the extraction folder
  // (ending in "/") to extract members to their own paths.
  explicit TUnpackedZip(std::u16string namePrefix = {});
  TUnpackedZip(const TUnpackedZip&) = delete;
  TUnpackedZip& operator=(const TUnpackedZip&) = delete;

  // Maps the archive at the path and lists it: kInputOutput when the file
  // cannot be mapped, kDamaged when it does not begin with a member, the
  // directory's failure (core/ZipDirectory.h) when it is damaged; a failed
  // archive lists nothing.
  TFormatResult Open(const std::u16string& path);
  // Lists an archive held in memory; the bytes must outlive the reader.
  TFormatResult OpenMemory(std::string_view bytes);

  struct TMember {
    std::u16string name;  // prefix + path inside the archive, "/" separated
    TZipEntry entry;
    bool extracted = false;
  };
  // The members, sorted by name without regard to case; folder entries are
  // not listed.
  const std::vector<TMember>& Members() const { return members_; }
  int Count() const { return static_cast<int>(members_.size()); }
  // The member of that list name (case ignored); null when there is none.
  const TMember* Find(std::u16string_view listName) const;
  // Members left out because their names would leave the extraction folder.
  int RefusedNames() const { return refusedNames_; }

  // The whole member in memory, at most `maxBytes` (and the member cap); the
  // failures of ReadZipEntry.
  TReadResult<std::string> ReadMember(const TMember& member, std::size_t maxBytes) const;
  // Writes a member of this reader to `target`, or without one to its own
  // list name (then only once: a member already extracted there is done at
  // once). The folder is created; the file appears whole or not at all: a
  // damaged member, a bad CRC or a cap leaves no file, and kInputOutput says
  // the file could not be written. All extractions of one reader together
  // are bounded too (kTooLarge).
  TFormatResult ExtractEntry(const TMember& member,
                             const std::optional<std::u16string>& target = std::nullopt);

 private:
  TFormatResult List();

  std::u16string prefix_;
  platform::TMappedFile file_;
  TZipSource source_;
  std::vector<TMember> members_;
  int refusedNames_ = 0;
  std::uint64_t extractedBytes_ = 0;
};

}  // namespace qm
