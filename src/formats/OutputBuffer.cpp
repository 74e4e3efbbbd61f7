// The writers' output buffer, its pool, and the progress of a save.
#include "formats/OutputBuffer.h"

#include <algorithm>
#include <cstring>

#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "formats/FormatServices.h"
#include "formats/OpeningContext.h"
#include "resources/UiTexts.h"

namespace qm {

// Moves the writers' bytes to their target through one TSaveContext: WriteBytes appends them to
// the memory string or gathers them in the context's buffer, and FlushOutput enciphers that buffer
// and hands it to FileSink. The constructor borrows the buffer from the pool and the destructor
// returns it without flushing, so the caller has to call FlushOutput after the last write.
// ShowSaveProgress has to precede the step and end calls, which act only while ShowsProgress is
// set.
std::vector<std::uint8_t> TByteBlockPool::Take() {
  if (free_.empty()) {
    std::vector<std::uint8_t> block;
    block.reserve(kBlockSize);
    return block;
  }
  std::vector<std::uint8_t> block = std::move(free_.back());
  free_.pop_back();
  // Clearing keeps the capacity, so a recycled block is empty but needs no new allocation.
  block.clear();
  return block;
}

void TByteBlockPool::Give(std::vector<std::uint8_t> block) {
  // A block whose storage was moved away has capacity 0 and would be worthless to the next taker.
  if (block.capacity() == 0 || block.capacity() > kMaxPooledCapacity) return;
  free_.push_back(std::move(block));
}

TByteBlockPool& ByteBlockPool() {
  static TByteBlockPool pool;
  return pool;
}

TSaveContext::TSaveContext(TDoc& document, TDocSavingOptions& options)
    : Options(options), Doc(document) {
  if (options.target == kTargetFile) {
    // A block is flushed at its standard size even when an earlier save grew
    // it: where the pieces fall must not depend on what was saved before.
    Buffer = ByteBlockPool().Take();
    // Take hands out a block of size 0, and WriteBytes measures the free room by size().
    Buffer.resize(TByteBlockPool::kBlockSize);
  }
}

TSaveContext::~TSaveContext() {
  if (Options.target == kTargetFile) {
    Buffer.clear();
    ByteBlockPool().Give(std::move(Buffer));
  }
}

void WriteBytes(const void* data, std::size_t count, TSaveContext& context) {
  // Cleared before the test for an empty write, so a write of no bytes also cancels a pending
  // delimiter.
  context.DelimiterPending = false;
  if (count == 0) return;
  if (context.Options.target == kTargetMemory) {
    context.Options.memory.append(static_cast<const char*>(data), count);
    return;
  }
  // With 65530 bytes waiting and 10 more coming, the 65530 are flushed first and the 10 start at
  // offset 0. A single write of 100000 bytes enlarges the buffer after the flush, when it holds
  // nothing that still counts.
  if (context.BufferFill + count > context.Buffer.size()) {
    FlushOutput(context);
    if (count > context.Buffer.size()) context.Buffer.resize(count);
  }
  std::memcpy(context.Buffer.data() + context.BufferFill, data, count);
  context.BufferFill += count;
}

void WriteByte(std::uint8_t value, TSaveContext& context) { WriteBytes(&value, 1, context); }

void WriteWord(std::uint16_t value, TSaveContext& context) {
  // Low byte first: 0x1234 goes out as 34 12.
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value & 0xFF),
                                 static_cast<std::uint8_t>(value >> 8)};
  WriteBytes(bytes, 2, context);
}

void FlushOutput(TSaveContext& context) {
  if (context.BufferFill == 0 || context.Options.target != kTargetFile) return;
  std::uint8_t* bytes = context.Buffer.data();
  if (context.Cipher) {
    // The header of an encrypted document stays plain.
    const std::int64_t header = TDocOpeningContext::kEncryptedHeaderSize;
    // Part of this flush that still belongs to the header: at the first flush 42 - 0 leaves 42
    // bytes plain; after 65536 bytes the difference is negative and clamps to 0.
    const std::size_t skip = static_cast<std::size_t>(std::clamp<std::int64_t>(
        header - context.BytesWritten, 0, static_cast<std::int64_t>(context.BufferFill)));
    context.Cipher->Encipher(bytes + skip, context.BufferFill - skip);
  }
  // A missing sink counts as a failed write.
  if (!context.FileSink || !context.FileSink(bytes, context.BufferFill)) {
    throw EOutputWriteFailed("the file did not take the bytes written");
  }
  context.BytesWritten += static_cast<std::int64_t>(context.BufferFill);
  context.BufferFill = 0;
}

void ShowSaveProgress(TSaveContext& context) {
  const TFormatServices& services = FormatServices();
  context.ShowsProgress = context.Options.target == kTargetFile && !CurrentFormatSettings().silent;
  if (!context.ShowsProgress) return;
  const TDocSavingOptions& options = context.Options;
  const bool ownName = options.purpose != kSaveDocument;
  std::u16string name = ownName
                            ? options.ownFileName
                            : (options.fileName.empty() ? context.Doc.FileName : options.fileName);
  if (services.shortenForStatus) name = services.shortenForStatus(name);
  const TUiText caption = options.purpose == kSaveSafeCopy ? kTxtCreatingSafeCopy
                          : options.purpose == kSaveBackup ? kTxtCreatingBackup
                                                           : kTxtSavingDocument;
  // The range includes both its ends: paragraphs 3 to 7 make 5 steps.
  UserInterface().ProgressStart(FormatUiText(caption, Utf16ToUtf8(name)),
                                options.range.end.paragraph - options.range.start.paragraph + 1);
}

void StepSaveProgress(TSaveContext& context) {
  if (context.ShowsProgress) UserInterface().ProgressStep(context.ParsWritten);
}

void EndSaveProgress(TSaveContext& context, bool succeeded) {
  if (context.ShowsProgress) UserInterface().ProgressEnd(succeeded);
  // Once the flag is cleared, a second call or a late step does nothing.
  context.ShowsProgress = false;
}

}  // namespace qm
