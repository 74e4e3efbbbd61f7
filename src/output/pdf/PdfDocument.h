// The objects of a PDF file being written and the writer that puts them into
// one PDF 1.7 file: small dictionaries go into one compressed object stream,
// streams are plain objects, and a cross-reference stream ends the file.
// With a password every plain object's stream and string is encrypted.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/pdf/PdfSecurity.h"

namespace qm {

class TPdfDocument;
class TDeflateQueue;

class TPdfObject {
 public:
  TPdfObject(TPdfDocument& owner, std::uint32_t number, bool inObjectStream)
      : owner_(owner), number_(number), inObjectStream_(inObjectStream) {}

  std::uint32_t Number() const { return number_; }
  bool InObjectStream() const { return inObjectStream_; }
  // Strings and streams are encrypted one by one: a plain object of an
  // encrypted document (the object stream is encrypted as a whole).
  bool IsEncrypted() const;

  // The dictionary's entries, without << and >>; an array object's text whole.
  std::string text;
  // A raw object is written as its text alone (arrays).
  bool raw = false;
  // Kept as it is instead of compressed (JPEG pictures, the XMP packet).
  bool uncompressed = false;
  // Writes /Length1 with the uncompressed length (TrueType font programs).
  bool length1 = false;
  std::optional<std::string> stream;

  TPdfObject& Add(std::string_view entries) {
    text += entries;
    return *this;
  }
  TPdfObject& AddInt(std::string_view key, std::int64_t value);
  TPdfObject& AddRef(std::string_view key, std::uint32_t object);
  // /key(...) of the bytes; encrypted as a hexadecimal string when the object is.
  TPdfObject& AddString(std::string_view key, std::string_view bytes);

 private:
  friend class TPdfDocument;
  TPdfDocument& owner_;
  std::uint32_t number_;
  bool inObjectStream_;
  bool queued_ = false;  // handed to the compressing threads
};

class TPdfDocument {
 public:
  // A password (one byte a character) encrypts the file; empty does not.
  // Object 0 stands for the free head of the cross-reference table.
  explicit TPdfDocument(const TSecretBytes& password);

  ~TPdfDocument();
  TPdfObject& NewObject(bool inObjectStream);
  // The object's stream is complete and will not change: it may be
  // compressed on another thread from now on (Serialize does the rest).
  void CompressSoon(TPdfObject& object);
  TPdfObject& Object(std::uint32_t number) { return *objects_[number]; }
  std::uint32_t ObjectCount() const { return static_cast<std::uint32_t>(objects_.size()); }
  const TPdfSecurity* Security() const { return security_ ? &*security_ : nullptr; }
  const std::array<std::uint8_t, 16>& FileId() const { return fileId_; }

  // The whole file: every object, the object stream and the cross-reference
  // stream with /Root and /Info as given. Adds the objects it needs.
  std::string Serialize(std::uint32_t root, std::uint32_t info);

 private:
  void WriteObject(std::string& out, TPdfObject& object);

  std::vector<std::unique_ptr<TPdfObject>> objects_;
  std::unique_ptr<TDeflateQueue> deflating_;
  // The compressed streams by object number, once deflating_ has finished.
  std::map<std::uint32_t, std::string> deflated_;
  std::array<std::uint8_t, 16> fileId_{};
  std::optional<TPdfSecurity> security_;
};

// A number to four decimals in its shortest form, a point whatever the
// locale: no trailing zeros, and no zero before the point of a fraction.
std::string PdfNumber(double value);
void AppendPdfNumber(std::string& out, double value);

// The bytes compressed in the zlib format.
std::string Deflate(std::string_view data);

}  // namespace qm
