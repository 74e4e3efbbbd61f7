// The output layer of the writers: the state of one write (TSaveContext), a
// pooled buffer flushed to the file when it fills (or a memory block appended
// to directly), the enciphering of encrypted documents on their way to the
// file, and the status-bar progress of a save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "formats/Dispatch.h"
#include "formats/FormatResult.h"

namespace qm {

// Enciphers the bytes of an encrypted document after its 42-byte header.
class IDocumentCipher {
 public:
  virtual ~IDocumentCipher() = default;
  virtual void Encipher(std::uint8_t* bytes, std::size_t count) = 0;
};

// A write to the file failed; the save asks whether to retry.
class EOutputWriteFailed : public EFormatFailure {
 public:
  explicit EOutputWriteFailed(const std::string& detail)
      : EFormatFailure(TFormatFailure::kInputOutput, detail) {}
};

// Free byte blocks shared by repeated saves and conversions.
class TByteBlockPool {
 public:
  static constexpr std::size_t kBlockSize = 0x10000;
  static constexpr std::size_t kMaxPooledCapacity = 4 * 1024 * 1024;

  // A free block, or a new one of 64 KiB, empty.
  std::vector<std::uint8_t> Take();
  // Keeps the block unless it grew beyond 4 MiB.
  void Give(std::vector<std::uint8_t> block);
  std::size_t FreeCount() const { return free_.size(); }

 private:
  std::vector<std::vector<std::uint8_t>> free_;
};
TByteBlockPool& ByteBlockPool();

class TSaveContext {
 public:
  TSaveContext(TDoc& document, TDocSavingOptions& options);
  ~TSaveContext();
  TSaveContext(const TSaveContext&) = delete;
  TSaveContext& operator=(const TSaveContext&) = delete;

  TDocSavingOptions& Options;
  TDoc& Doc;
  std::vector<std::uint8_t> Buffer;  // file target only; its size is the capacity
  std::size_t BufferFill = 0;
  std::int64_t BytesWritten = 0;
  std::int32_t ParsWritten = 0;
  std::vector<std::int32_t> Colours;
  bool HasFootnotes = false;
  bool HasEndnotes = false;
  bool TablesAsTables = false;
  bool DelimiterPending = false;
  // Where flushed bytes go (file target); false when the write failed.
  std::function<bool(const std::uint8_t* data, std::size_t size)> FileSink;
  // Enciphers the file's bytes after the header (encrypted documents).
  IDocumentCipher* Cipher = nullptr;
  // The progress display is shown for this write.
  bool ShowsProgress = false;
  // Called once the file target is replaced (true) or the write failed
  // (false): a writer that leaves files beside the target settles them.
  std::vector<std::function<void(bool written)>> WhenFinished;
};

void WriteBytes(const void* data, std::size_t count, TSaveContext& context);
void WriteByte(std::uint8_t value, TSaveContext& context);
void WriteWord(std::uint16_t value, TSaveContext& context);
// Writes the buffered bytes to the file; throws EOutputWriteFailed when the
// file takes them not.
void FlushOutput(TSaveContext& context);
void StepSaveProgress(TSaveContext& context);
// Starts the progress display of a save: "Saving document "%s" ...", or the
// Safe Copy or backup caption, with the range's paragraph count as maximum.
void ShowSaveProgress(TSaveContext& context);
void EndSaveProgress(TSaveContext& context, bool succeeded);

}  // namespace qm
