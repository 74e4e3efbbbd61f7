/*
 * Collects numbered objects in memory and turns them into the bytes of one PDF file. Callers fill
 * an object's dictionary text and perhaps a stream, and may hand a finished stream to
 * CompressSoon, which passes a view of it to worker threads. Serialize queues the streams left
 * over, waits for the workers, then writes the objects in number order while noting where they
 * land, and builds the cross-reference stream from those notes. An object's number is its index in
 * the document's list, which ties references, compressed streams and positions together.
 */
#include "output/pdf/PdfDocument.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "layout/PdfLinks.h"
#include "output/pdf/PdfStrings.h"

namespace qm {
namespace {

// Threads compressing streams beside the painting; more gain little and
// take cores from the rest of the desktop.
constexpr unsigned kDeflateThreads = 4;

// Bytes to hold the value, big-endian, at least one.
int FieldWidth(std::uint64_t value) {
  // 255 gives 1 and 256 gives 2. Stopping at 8 also keeps the shift below 64 bits, where it would
  // be undefined.
  int width = 1;
  while (width < 8 && (value >> (8 * width)) != 0) ++width;
  return width;
}

// Writes the most significant byte first: 0x1234 at width 3 becomes 00 12 34. Bytes above the
// width are dropped, so the width must come from the largest value of the column.
void PutField(std::string& out, std::uint64_t value, int width) {
  for (int byte = width - 1; byte >= 0; --byte) out += static_cast<char>(value >> (8 * byte));
}

}  // namespace

void AppendPdfNumber(std::string& out, double value) {
  if (!std::isfinite(value) || std::fabs(value) < 1e-9) {
    out += '0';
    return;
  }
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
  // Four decimals are present here, so stripping zeros stops at the point at the latest: 100 goes
  // from "100.0000" to "100." and then "100".
  std::string_view text(buffer, result.ptr);
  while (text.back() == '0') text.remove_suffix(1);
  if (text.back() == '.') text.remove_suffix(1);
  if (text == "-0") text = "0";
  // A fraction's leading zero is left out: ".5", "-.25".
  const std::size_t sign = text.front() == '-' ? 1 : 0;
  if (text.size() > sign + 2 && text[sign] == '0' && text[sign + 1] == '.') {
    if (sign) out += '-';
    text.remove_prefix(sign + 1);
  }
  out += text;
}

std::string PdfNumber(double value) {
  std::string text;
  AppendPdfNumber(text, value);
  return text;
}

namespace {

// One compressor kept for many streams: setting up zlib's tables for each
// page's small stream would cost more than compressing it.
class TDeflater {
 public:
  TDeflater() {
    if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) {
      throw std::runtime_error("zlib could not start compressing");
    }
  }
  ~TDeflater() { deflateEnd(&stream_); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  std::string Compress(std::string_view data) {
    deflateReset(&stream_);
    // With room for the worst case, one deflate call with Z_FINISH completes the stream, so any
    // result but Z_STREAM_END is an error.
    std::string out(deflateBound(&stream_, static_cast<uLong>(data.size())), '\0');
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream_.avail_in = static_cast<uInt>(data.size());
    stream_.next_out = reinterpret_cast<Bytef*>(out.data());
    stream_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) {
      throw std::runtime_error("zlib could not compress a PDF stream");
    }
    out.resize(stream_.total_out);
    return out;
  }

 private:
  z_stream stream_{};
};

}  // namespace

std::string Deflate(std::string_view data) { return TDeflater().Compress(data); }

// Compresses streams on worker threads while the caller goes on: pages are
// compressed while later pages are painted.
class TDeflateQueue {
 public:
  explicit TDeflateQueue(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~TDeflateQueue() { Stop(); }
  TDeflateQueue(const TDeflateQueue&) = delete;
  TDeflateQueue& operator=(const TDeflateQueue&) = delete;

  // The bytes must stay in place until Finish.
  void Add(std::uint32_t number, std::string_view data) {
    {
      const std::lock_guard lock(lock_);
      waiting_.push_back({number, data});
    }
    wake_.notify_one();
  }

  // Waits for every stream; the compressed streams by object number. A
  // failure to compress is thrown here.
  std::map<std::uint32_t, std::string> Finish() {
    Stop();
    // Whatever no worker took (no threads at all) is compressed here.
    TDeflater deflater;
    for (const auto& [number, data] : waiting_) done_[number] = deflater.Compress(data);
    waiting_.clear();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return std::move(done_);
  }

 private:
  void Stop() {
    {
      // Set under the lock, or a worker that has just found nothing to do could miss the wake-up
      // and sleep on, and join would not return.
      const std::lock_guard lock(lock_);
      closing_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

  void Work() {
    try {
      TDeflater deflater;
      std::unique_lock lock(lock_);
      for (;;) {
        wake_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        const auto [number, data] = waiting_.front();
        waiting_.pop_front();
        // Compression runs unlocked so that the other workers and Add need not wait for it; done_
        // is touched only with the lock held again.
        lock.unlock();
        std::string compressed = deflater.Compress(data);
        lock.lock();
        done_[number] = std::move(compressed);
      }
    } catch (...) {
      // An exception leaving a thread would end the program, so it is kept for Finish. Unwinding
      // has already released the worker's own lock, so taking it here cannot deadlock.
      const std::lock_guard lock(lock_);
      failure_ = std::current_exception();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::pair<std::uint32_t, std::string_view>> waiting_;
  std::map<std::uint32_t, std::string> done_;
  std::exception_ptr failure_;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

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

// Defined here, where TDeflateQueue is complete. Members are destroyed in reverse order of
// declaration, so deflating_ joins its threads before objects_ frees the streams they read.
TPdfDocument::~TPdfDocument() = default;

TPdfObject& TPdfDocument::NewObject(bool inObjectStream) {
  const auto number = static_cast<std::uint32_t>(objects_.size());
  // Held by pointer, so references handed out stay valid as the list grows.
  objects_.push_back(std::make_unique<TPdfObject>(*this, number, inObjectStream));
  return *objects_.back();
}

void TPdfDocument::CompressSoon(TPdfObject& object) {
  if (!object.stream || object.uncompressed || object.queued_) return;
  if (!deflating_) {
    const unsigned cores = std::thread::hardware_concurrency();
    // Gives 1 to 4 threads and leaves a core for the painting: 2 cores give 1, 8 give 4, and an
    // unknown count, reported as 0, gives 1.
    deflating_ = std::make_unique<TDeflateQueue>(std::clamp(cores, 2u, kDeflateThreads + 1) - 1);
  }
  object.queued_ = true;
  // The queue gets a view, not a copy: the stream's string must not be changed, moved or replaced
  // until Finish.
  deflating_->Add(object.Number(), *object.stream);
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
      const std::size_t number = object.Number();
      if (object.uncompressed) {
        data = *object.stream;
      } else if (const auto found = deflated_.find(number); found != deflated_.end()) {
        data = std::move(found->second);
        deflated_.erase(found);
      } else {
        data = Deflate(*object.stream);
      }
      if (!object.uncompressed) out += "/Filter/FlateDecode";
      // Encryption follows compression, as encrypted bytes hardly compress, and precedes /Length,
      // which must count the bytes as stored.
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
    // Created before the object stream so that the loops below, which stop short of that stream's
    // number, include it.
    TPdfObject& encryption = NewObject(false);
    encryption.text = security_->Dictionary();
  }
  const std::uint32_t encryptionObject = security_ ? ObjectCount() - 1 : 0;
  TPdfObject& objectStream = NewObject(false);
  for (std::uint32_t number = 1; number < objectStream.Number(); ++number) {
    CompressSoon(*objects_[number]);
  }
  if (deflating_) deflated_ = std::exchange(deflating_, nullptr)->Finish();
  // Holds the byte offset in the file for a plain object, but the index within the object stream
  // for one stored there.
  std::vector<std::uint64_t> positions(objects_.size() + 1, 0);
  std::string index, body;
  std::uint32_t inStream = 0;
  for (std::uint32_t number = 1; number < objectStream.Number(); ++number) {
    TPdfObject& object = *objects_[number];
    if (object.InObjectStream()) {
      // Offsets count from the start of body, which /First locates: objects 1 and 2 of 20 bytes
      // each give "1 0 2 21 ", the line break included.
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
  // One column holds file offsets and the object stream's number, so it must fit the larger. The
  // cross-reference stream comes last and has the greatest offset: at 70000 it takes 3 bytes.
  const int offsetWidth = FieldWidth(std::max<std::uint64_t>(xrefOffset, objectStream.Number()));
  const int indexWidth = FieldWidth(std::max<std::uint32_t>(inStream, 1));
  std::string entries;
  for (std::uint32_t number = 1; number < xrefNumber; ++number) {
    const bool compressed = objects_[number]->InObjectStream();
    // Type 1 is followed by the file offset and generation 0, type 2 by the object stream's number
    // and the index in it.
    entries += static_cast<char>(compressed ? 2 : 1);
    PutField(entries, compressed ? objectStream.Number() : positions[number], offsetWidth);
    PutField(entries, compressed ? positions[number] : 0, indexWidth);
  }
  entries += static_cast<char>(1);
  PutField(entries, xrefOffset, offsetWidth);
  PutField(entries, 0, indexWidth);
  const std::string id = PdfHexString({reinterpret_cast<const char*>(fileId_.data()), 16});
  // Written by hand instead of through WriteObject, which would encrypt it under a password; a
  // reader needs this stream in the clear to find /Encrypt.
  std::string xref = std::to_string(xrefNumber) + " 0 obj\n<</Root " + std::to_string(root) +
                     " 0 R/Info " + std::to_string(info) + " 0 R";
  if (security_) xref += "/Encrypt " + std::to_string(encryptionObject) + " 0 R";
  const std::string compressedEntries = Deflate(entries);
  // /Size is one more than the highest number, while /Index starts at 1 and so leaves object 0
  // out: if this stream is object 12, they are 13 and [1 12].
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
