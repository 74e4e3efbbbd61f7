#include "output/pdf/PdfDocument.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "layout/PdfLinks.h"
#include "output/pdf/PdfStrings.h"

namespace qm {
namespace {

// Bytes to hold the value, big-endian, at least one.
int FieldWidth(std::uint64_t value) {
  int width = 1;
  while (width < 8 && (value >> (8 * width)) != 0) ++width;
  return width;
}

void PutField(std::string& out, std::uint64_t value, int width) {
  for (int byte = width - 1; byte >= 0; --byte) out += static_cast<char>(value >> (8 * byte));
}

}  // namespace

std::string PdfNumber(double value) {
  if (!std::isfinite(value)) return "0";
  if (std::fabs(value) < 1e-9) return "0";
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
  std::string text(buffer, result.ptr);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

std::string Deflate(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib could not compress a PDF stream");
  }
  out.resize(size);
  return out;
}

bool TPdfObject::IsEncrypted() const { return owner_.Security() && !inObjectStream_; }

TPdfObject& TPdfObject::AddInt(std::string_view key, std::int64_t value) {
  text += '/';
  text += key;
  text += ' ';
  text += std::to_string(value);
  return *this;
}

TPdfObject& TPdfObject::AddRef(std::string_view key, std::uint32_t object) {
  text += '/';
  text += key;
  text += ' ';
  text += std::to_string(object);
  text += " 0 R";
  return *this;
}

TPdfObject& TPdfObject::AddString(std::string_view key, std::string_view bytes) {
  text += '/';
  text += key;
  text += IsEncrypted() ? PdfHexString(owner_.Security()->Encrypt(number_, bytes))
                        : PdfLiteralString(bytes);
  return *this;
}

TPdfDocument::TPdfDocument(const TSecretBytes& password) {
  FillWithRandomBytes(fileId_.data(), fileId_.size());
  if (!password.empty()) security_.emplace(password, fileId_);
  objects_.push_back(std::make_unique<TPdfObject>(*this, 0, false));
}

TPdfObject& TPdfDocument::NewObject(bool inObjectStream) {
  const auto number = static_cast<std::uint32_t>(objects_.size());
  objects_.push_back(std::make_unique<TPdfObject>(*this, number, inObjectStream));
  return *objects_.back();
}

void TPdfDocument::WriteObject(std::string& out, TPdfObject& object) {
  if (!object.InObjectStream()) out += std::to_string(object.Number()) + " 0 obj\n";
  if (object.raw) {
    out += object.text;
  } else {
    out += "<<";
    out += object.text;
    std::string data;
    if (object.stream) {
      data = object.uncompressed ? *object.stream : Deflate(*object.stream);
      if (!object.uncompressed) out += "/Filter/FlateDecode";
      if (object.IsEncrypted()) data = security_->Encrypt(object.Number(), data);
      out += "/Length " + std::to_string(data.size());
      if (object.length1) out += "/Length1 " + std::to_string(object.stream->size());
    }
    out += ">>";
    if (object.stream) out += "stream\n" + data + "\nendstream";
  }
  if (!object.InObjectStream()) out += "\nendobj\n";
}

std::string TPdfDocument::Serialize(std::uint32_t root, std::uint32_t info) {
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  if (security_) {
    TPdfObject& encryption = NewObject(false);
    encryption.text = security_->Dictionary();
  }
  const std::uint32_t encryptionObject = security_ ? ObjectCount() - 1 : 0;
  TPdfObject& objectStream = NewObject(false);
  std::vector<std::uint64_t> positions(objects_.size() + 1, 0);
  std::string index, body;
  std::uint32_t inStream = 0;
  for (std::uint32_t number = 1; number < objectStream.Number(); ++number) {
    TPdfObject& object = *objects_[number];
    if (object.InObjectStream()) {
      index += std::to_string(number) + ' ' + std::to_string(body.size()) + ' ';
      positions[number] = inStream++;
      WriteObject(body, object);
      body += '\n';
    } else {
      positions[number] = out.size();
      // The encryption dictionary itself is never encrypted.
      if (number == encryptionObject) {
        out += std::to_string(number) + " 0 obj\n<<" + object.text + ">>\nendobj\n";
      } else {
        WriteObject(out, object);
      }
    }
  }
  objectStream.text =
      "/Type/ObjStm/N " + std::to_string(inStream) + "/First " + std::to_string(index.size());
  objectStream.stream = index + body;
  positions[objectStream.Number()] = out.size();
  WriteObject(out, objectStream);

  const auto xrefNumber = ObjectCount();
  const std::uint64_t xrefOffset = out.size();
  const int offsetWidth = FieldWidth(std::max<std::uint64_t>(xrefOffset, objectStream.Number()));
  const int indexWidth = FieldWidth(std::max<std::uint32_t>(inStream, 1));
  std::string entries;
  for (std::uint32_t number = 1; number < xrefNumber; ++number) {
    const bool compressed = objects_[number]->InObjectStream();
    entries += static_cast<char>(compressed ? 2 : 1);
    PutField(entries, compressed ? objectStream.Number() : positions[number], offsetWidth);
    PutField(entries, compressed ? positions[number] : 0, indexWidth);
  }
  entries += static_cast<char>(1);
  PutField(entries, xrefOffset, offsetWidth);
  PutField(entries, 0, indexWidth);
  const std::string id = PdfHexString({reinterpret_cast<const char*>(fileId_.data()), 16});
  std::string xref = std::to_string(xrefNumber) + " 0 obj\n<</Root " + std::to_string(root) +
                     " 0 R/Info " + std::to_string(info) + " 0 R";
  if (security_) xref += "/Encrypt " + std::to_string(encryptionObject) + " 0 R";
  const std::string compressedEntries = Deflate(entries);
  xref += "/Size " + std::to_string(xrefNumber + 1) + "/ID[" + id + id + "]/Type/XRef/W[1 " +
          std::to_string(offsetWidth) + ' ' + std::to_string(indexWidth) + "]/Index[1 " +
          std::to_string(xrefNumber) + "]/Filter/FlateDecode/Length " +
          std::to_string(compressedEntries.size()) + ">>stream\n" + compressedEntries +
          "\nendstream\nendobj\n";
  out += xref;
  out += "startxref\n" + std::to_string(xrefOffset) + "\n%%EOF";
  return out;
}

}  // namespace qm
