// Format detection: the signature tests of the opening context, looking into
// ZIP packages and compound files where the format lives inside them.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/ByteOrder.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/ContainerProbes.h"
#include "formats/OpeningContext.h"
#include "platform/base/CompoundFile.h"

namespace qm {
namespace {

constexpr std::string_view kRtfSignature = "{\\rtf";
constexpr std::size_t kRtfMinSize = 6;
constexpr std::string_view kEncryptedSignature = "845S Cnbxe";
constexpr std::string_view kOdtMimeType = "application/vnd.oasis.opendocument.text";
// The main document part of a DOCX document or template, and of the same
// package with macros, which reads the same.
constexpr std::string_view kDocxMainTypes[] = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    "application/vnd.ms-word.document.macroEnabled.main+xml",
    "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
};
// The content types part is small; a larger one is searched over this much.
constexpr std::size_t kMaxContentTypesBytes = 1 << 20;
constexpr std::size_t kWordFibSize = 1536;
constexpr std::uint16_t kWordMagic = 0xA5EC;
constexpr std::uint16_t kWord6Magic = 0xA5DC;
constexpr std::uint16_t kMinWordVersion = 100;
// Versions of the file information block that Word 6 to Word 2007 write;
// a stream with one of them is a Word document whatever its magic word.
constexpr std::uint16_t kMinFibVersion = 101;
constexpr std::uint16_t kMaxFibVersion = 0x0112;
// Word for Windows 1.x and 2.0 documents are flat files that begin with
// their own magic word and a version below Word 6's; they are recognised
// only to be refused by name.
struct TOldWordVersion {
  std::uint16_t magic;
  std::string_view name;
};
constexpr TOldWordVersion kOldWordVersions[] = {{0xA59B, "Word for Windows 1.x"},
                                                {0xA5DB, "Word for Windows 2.0"}};
constexpr std::size_t kOldWordHeaderSize = 32;
constexpr std::int64_t kWriteBlock = 128;
constexpr std::uint16_t kWriteMagics[] = {0xBE31, 0xBE32};
constexpr std::uint16_t kWriteTool = 0xAB00;

// Pictures and other files that are no documents, told by their first bytes.
struct TForeignSignature {
  std::string_view bytes;
  std::string_view what;
};
constexpr TForeignSignature kForeignSignatures[] = {
    {"\x89PNG\r\n\x1a\n", "a PNG picture"},
    {"\xFF\xD8\xFF", "a JPEG picture"},
    {"GIF87a", "a GIF picture"},
    {"GIF89a", "a GIF picture"},
    {"%PDF-", "a PDF file"},
};

// The detection order; plain text when none passes.
constexpr std::int32_t kDetectionOrder[] = {kFormatRTF, kFormatDOCX, kFormatCOD,
                                            kFormatWord, kFormatODT,  kFormatWRI};

bool StartsLikeWrite(const std::uint8_t* data, std::size_t buffered) {
  return buffered >= 6 &&
         std::find(std::begin(kWriteMagics), std::end(kWriteMagics), Le16(data)) !=
             std::end(kWriteMagics) &&
         Le16(data + 4) == kWriteTool;
}

// A Windows Write header: its signature and tool words, and a page count at
// 0x60. Files that leave the page count 0 (as some writers of the format
// did) pass when their text end and paragraph pages lie inside the file.
bool TestWriteHeader(const std::uint8_t* data, std::size_t buffered, std::int64_t size) {
  if (size <= 0 || size % kWriteBlock != 0 || buffered < 0x62 || !StartsLikeWrite(data, buffered))
    return false;
  if (Le16(data + 0x60) != 0) return true;
  const std::int64_t textEnd = Le32(data + 0x0E);
  const std::int64_t paragraphPage = Le16(data + 0x12);
  return textEnd > kWriteBlock && textEnd <= size && paragraphPage * kWriteBlock < size &&
         paragraphPage * kWriteBlock >= textEnd;
}

// Why a file with a Write header failed the Write test.
TFormatResult WriteHeaderRefusal(std::int64_t size) {
  const std::string why = size % kWriteBlock != 0 || size < 0x62
                              ? "the Write file is cut short: its length is no whole number of "
                                "128-byte pages"
                              : "the Write header places the text and its pages outside the file";
  return TFormatResult::Failed(TFormatFailure::kDamaged, why);
}

}  // namespace

std::optional<std::string> TDocOpeningContext::ZipMember(std::string_view name,
                                                         std::size_t maxBytes,
                                                         std::uint32_t* fullSize) {
  const std::string_view head(reinterpret_cast<const char*>(buffer()), dataEnd);
  if (!StartsLikeZip(head)) return std::nullopt;
  const TSourceReader read = [this](std::int64_t offset, void* data, std::size_t size) {
    return ReadSourceAt(offset, data, size);
  };
  return ReadZipMember(read, sourceSize, name, maxBytes, fullSize);
}

// The compound file of the source: the file opened (or its copy), or the
// memory block.
static std::unique_ptr<platform::ICompoundStorage> OpenSourceStorage(
    const TDocOpeningContext& context) {
  if (context.options.sourceKind == kSourceMemory) {
    return platform::OpenCompoundMemory(
        std::span<const std::uint8_t>(context.options.block, context.options.blockSize));
  }
  return platform::OpenCompoundFile(Utf16ToUtf8(context.pathOpened));
}

bool TDocOpeningContext::TestWordDocument() {
  if (wordTest != 0) return wordTest == 1;
  wordTest = 2;
  const std::string_view head(reinterpret_cast<const char*>(buffer()), dataEnd);
  if (!platform::StartsLikeCompoundFile(head)) return false;
  std::unique_ptr<platform::ICompoundStorage> storage = OpenSourceStorage(*this);
  const std::unique_ptr<platform::ICompoundStream> stream =
      storage ? storage->OpenStream("WordDocument") : nullptr;
  if (!stream || stream->Size() < 4) return false;
  std::string fib(static_cast<std::size_t>(std::min<std::int64_t>(stream->Size(), kWordFibSize)),
                  '\0');
  if (!stream->ReadAt(0, fib.data(), fib.size())) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(fib.data());
  const std::uint16_t magic = Le16(bytes);
  const std::uint16_t version = Le16(bytes + 2);
  const bool knownMagic = magic == kWordMagic || magic == kWord6Magic;
  if (!(knownMagic && version > kMinWordVersion) &&
      !(version >= kMinFibVersion && version <= kMaxFibVersion)) {
    return false;
  }
  wordFib = std::move(fib);
  wordStorage = std::move(storage);
  wordTest = 1;
  return true;
}

bool TDocOpeningContext::TestFormat(std::int32_t format) {
  const std::uint8_t* data = buffer();
  const std::string_view head(reinterpret_cast<const char*>(data), dataEnd);
  switch (format) {
    case kFormatRTF:
      return sourceSize >= static_cast<std::int64_t>(kRtfMinSize) &&
             head.starts_with(kRtfSignature);
    case kFormatWord:
      return options.sourceKind == kSourceFile && TestWordDocument();
    case kFormatDOCX: {
      const std::optional<std::string> types =
          ZipMember("[Content_Types].xml", kMaxContentTypesBytes, nullptr);
      return types && std::any_of(std::begin(kDocxMainTypes), std::end(kDocxMainTypes),
                                  [&](std::string_view type) {
                                    return types->find(type) != std::string::npos;
                                  });
    }
    case kFormatODT: {
      std::uint32_t size = 0;
      const std::optional<std::string> mime = ZipMember("mimetype", kOdtMimeType.size(), &size);
      return mime && size == kOdtMimeType.size() && *mime == kOdtMimeType;
    }
    case kFormatCOD:
      return options.sourceKind == kSourceFile && sourceSize >= kEncryptedMinSize &&
             head.starts_with(kEncryptedSignature);
    case kFormatWRI:
      return TestWriteHeader(data, dataEnd, sourceSize);
    default:
      return format >= kFormatTXT;
  }
}

bool TDocOpeningContext::IsEncryptedPackage() {
  const std::string_view head(reinterpret_cast<const char*>(buffer()), dataEnd);
  if (options.sourceKind != kSourceFile || !platform::StartsLikeCompoundFile(head)) return false;
  const std::unique_ptr<platform::ICompoundStorage> storage = OpenSourceStorage(*this);
  return storage && storage->OpenStream("EncryptedPackage") != nullptr;
}

std::string_view TDocOpeningContext::OldWordVersion() const {
  if (dataEnd < kOldWordHeaderSize) return {};
  const std::uint16_t magic = Le16(buffer_.data());
  const std::uint16_t version = Le16(buffer_.data() + 2);
  for (const TOldWordVersion& old : kOldWordVersions) {
    if (magic == old.magic && version < kMinWordVersion) return old.name;
  }
  return {};
}

// The main streams of the other programs' compound files, by which a file
// of another kind is told from a Word file that lost its stream.
struct TForeignStream {
  std::string_view name;
  std::string_view what;
};
constexpr TForeignStream kForeignStreams[] = {
    {"Workbook", "a spreadsheet"},
    {"Book", "a spreadsheet"},
    {"PowerPoint Document", "a presentation"},
    {"VisioDocument", "a drawing"},
    {"__properties_version1.0", "a mail message"},
};

// Why a compound file failed the Word test: unsupported when it is another
// program's file or holds a Word stream of a version this program does not
// know; damaged when its tables or its Word stream cannot be read.
static TFormatResult CompoundFileRefusal(const TDocOpeningContext& context) {
  const auto damaged = [](const char* why) {
    return TFormatResult::Failed(TFormatFailure::kDamaged, why);
  };
  const std::unique_ptr<platform::ICompoundStorage> storage = OpenSourceStorage(context);
  if (!storage)
    return damaged("the sector tables or the directory of the compound file are damaged");
  const std::unique_ptr<platform::ICompoundStream> stream = storage->OpenStream("WordDocument");
  if (!stream) {
    for (const TForeignStream& foreign : kForeignStreams) {
      if (storage->ListsEntry(foreign.name)) {
        return TFormatResult::Failed(TFormatFailure::kUnsupportedFormat,
                                     "a compound file holding " + std::string(foreign.what));
      }
    }
    return damaged("the compound file holds no readable Word stream (its directory is damaged)");
  }
  std::string fib(static_cast<std::size_t>(std::min<std::int64_t>(stream->Size(), kWordFibSize)),
                  '\0');
  if (fib.size() < 4 || !stream->ReadAt(0, fib.data(), fib.size()))
    return damaged("the Word stream is cut short or its sectors are damaged");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(fib.data());
  return TFormatResult::Failed(
      TFormatFailure::kUnsupportedVersion,
      "a Word stream of unknown version " + std::to_string(Le16(bytes + 2)));
}

TFormatResult TDocOpeningContext::RefusalAsText() {
  const std::string_view head(reinterpret_cast<const char*>(buffer()), dataEnd);
  if (StartsLikeZip(head)) {
    const TSourceReader read = [this](std::int64_t offset, void* data, std::size_t size) {
      return ReadSourceAt(offset, data, size);
    };
    return ZipArchiveRefusal(read, sourceSize);
  }
  if (platform::StartsLikeCompoundFile(head)) return CompoundFileRefusal(*this);
  if (StartsLikeWrite(buffer(), dataEnd)) return WriteHeaderRefusal(sourceSize);
  for (const TForeignSignature& foreign : kForeignSignatures) {
    if (head.starts_with(foreign.bytes))
      return TFormatResult::Failed(TFormatFailure::kUnsupportedFormat, std::string(foreign.what));
  }
  return TFormatResult::Done();
}

std::int32_t TDocOpeningContext::DetectFormat() {
  const bool wasDetecting = detecting;
  detecting = true;
  std::int32_t found = kFormatTXT;
  for (const std::int32_t format : kDetectionOrder) {
    if (TestFormat(format)) {
      found = format;
      break;
    }
  }
  detecting = wasDetecting;
  return found;
}

}  // namespace qm
