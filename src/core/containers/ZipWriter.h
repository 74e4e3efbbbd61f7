// Writing ZIP archives: members deflated (raw deflate, level 9 unless the
// writer asks for another) or stored,
// from files on disk or from memory, into any byte sink or into a file that
// is replaced atomically. Each member is compressed in memory first, so its
// local header carries the final CRC and sizes and the sink never has to
// seek; no data descriptors, no ZIP64, no encryption.
//
// For the package writers (DOCX, EPUB) the usual road is:
//   TZipFile zip;
//   if (!zip.Open(path)) ...;
//   zip.store = true;  zip.AddData(u"mimetype", "application/epub+zip");  zip.store = false;
//   zip.AddData(u"word/document.xml", xmlBytes);
//   if (!zip.Finish()) ...;   // the old file at `path` is kept on any failure
// or ZipFolder for a package laid out in a folder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/base/FileIO.h"

namespace qm {

// Takes the next bytes of the archive; false when they could not be kept.
using TZipSink = std::function<bool(std::string_view bytes)>;
// Hands a member's bytes to the sink piece by piece; false when it could not
// (or the sink refused a piece).
using TZipPieces = std::function<bool(const TZipSink& piece)>;

class TZipWriter {
 public:
  explicit TZipWriter(TZipSink sink);

  // While set, members are stored without compression (method 0).
  bool store = false;
  // The deflate level of the members that follow (1 fastest .. 9 smallest).
  int level = 9;

  // Adds a member from memory under `name` ("/" separated). A name added
  // before gets " (2)", " (3)" ... before its extension. `dosDateTime` is the
  // DOS date in the high and the DOS time in the low 16 bits; nothing takes
  // the present local time. False when the member could not be written.
  bool AddData(std::u16string_view name, std::string_view data,
               std::optional<std::uint32_t> dosDateTime = std::nullopt);
  // The same for a member whose bytes come in pieces (a part serialised
  // straight into the compressor): only the compressed member is held in
  // memory, never the whole of its bytes.
  bool AddPieces(std::u16string_view name, const TZipPieces& produce,
                 std::optional<std::uint32_t> dosDateTime = std::nullopt);
  // Adds the file at `source` under `name`, with its last-write time. A file
  // that cannot be opened shows "Cannot open file "%s"." and fails.
  bool AddFile(const std::u16string& source, std::u16string_view name);
  // Writes the central directory and the end record. False when a member or
  // the end failed (the archive is then unusable).
  bool Finish();

  bool Failed() const { return failed_; }
  int Count() const { return count_; }

 private:
  bool Emit(std::string_view bytes);
  std::u16string UniqueName(std::u16string_view name) const;
  bool WriteMember(std::u16string_view name, const TZipPieces& produce, std::uint32_t dosDateTime,
                   std::uint32_t externalAttributes);

  TZipSink sink_;
  std::string directory_;
  std::set<std::u16string> lowerNames_;
  std::uint64_t offset_ = 0;
  int count_ = 0;
  bool failed_ = false;
};

// An archive file written through TZipWriter and replaced atomically: the
// file at the path is the old one until Finish succeeds, and stays the old
// one (or absent) after any failure.
class TZipFile {
 public:
  TZipFile();
  ~TZipFile();

  // False when the file cannot be created (its folder is missing or not
  // writable).
  bool Open(const std::u16string& path);
  bool AddFile(const std::u16string& source, std::u16string_view name);
  bool AddData(std::u16string_view name, std::string_view data,
               std::optional<std::uint32_t> dosDateTime = std::nullopt);
  bool Finish();

  // While set, members are stored without compression.
  void SetStore(bool store);

 private:
  std::unique_ptr<platform::TAtomicFile> file_;
  std::unique_ptr<TZipWriter> writer_;
};

struct TZipFolderOptions {
  // When not empty: a first member "mimetype", stored, with this content
  // (EPUB).
  std::string mimetype;
  // PNG and JPEG pictures are stored rather than deflated again.
  bool storePictures = false;
  // Files of the folder whose content comes from memory (by full path): a
  // writer may lay out a package with empty placeholders and hand the big
  // parts over here instead of writing them twice.
  std::map<std::u16string, std::string> contentInMemory;
  // Files of the folder zipped from another path (by full path).
  std::map<std::u16string, std::u16string> substitutes;
};

// Zips every file under the folder (sorted, subfolders included) with its
// path relative to the folder as the member name. False on failure, and the
// archive is then not there (or is the old one).
bool ZipFolder(const std::u16string& folder, const std::u16string& archive,
               const TZipFolderOptions& options = {});

// The DOS date (high 16 bits) and time (low 16 bits) of a local time given
// as a date-time value (days since 30 December 1899); years outside
// 1980..2107 are clamped.
std::uint32_t DosDateTime(double localDateTime);

}  // namespace qm
