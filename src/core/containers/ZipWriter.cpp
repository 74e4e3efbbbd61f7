// Writing ZIP archives member by member into a sink or an atomically
// replaced file, and zipping whole folders.
#include "core/containers/ZipWriter.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>

#include "core/ByteOrder.h"
#include "core/Files.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/containers/ZipDirectory.h"
#include "core/text/Unicode.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kFlagMaximumCompression = 0x0002;
constexpr std::uint16_t kFlagFastCompression = 0x0004;
constexpr std::uint32_t kAttributeArchive = 0x20;
constexpr std::size_t kChunk = 16384;
// Offsets and sizes are written as 32-bit fields and no ZIP64 records are produced, so nothing may
// pass this value.
constexpr std::uint64_t kMaxOffset = 0xFFFFFFFFu;
// The end record holds the member count in 16 bits.
constexpr int kMaxMembers = 0xFFFF;

// Only A to Z change; other letters keep their case, so names differing only in the case of an
// accented letter count as different in UniqueName.
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

std::u16string LowerName(std::u16string_view name) {
  std::u16string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
  return lower;
}

// One member's data on its way in: the CRC and sizes grow with each piece,
// and deflate output collects in memory until the member ends.
class TMemberEncoder {
 public:
  // A constructor cannot return a failure, so it is kept in `ok_`, and Feed and End then return
  // false. The raw deflate chosen by the negative window bits is what Extract in ZipDirectory.cpp
  // expects.
  TMemberEncoder(bool store, int level) : store_(store) {
    if (!store_) {
      ok_ = deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) == Z_OK;
      started_ = ok_;
    }
  }
  ~TMemberEncoder() {
    if (started_) deflateEnd(&stream_);
  }
  TMemberEncoder(const TMemberEncoder&) = delete;
  TMemberEncoder& operator=(const TMemberEncoder&) = delete;

  bool Feed(std::string_view piece) {
    if (!ok_) return false;
    // The total is tested before the piece is added, so Size() can narrow it to 32 bits without
    // loss. A failure stays in `ok_`, and later calls fail too.
    if (size_ + piece.size() > kMaxOffset) return ok_ = false;
    crc_ = ZipCrc32(crc_, piece);
    size_ += piece.size();
    if (store_) {
      output_.append(piece);
      return true;
    }
    while (!piece.empty()) {
      const std::size_t take = std::min<std::size_t>(piece.size(), 1u << 30);
      stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
      stream_.avail_in = static_cast<uInt>(take);
      if (!Run(Z_NO_FLUSH)) return false;
      piece.remove_prefix(take);
    }
    return true;
  }

  bool End() {
    if (!ok_) return false;
    if (!store_ && !Run(Z_FINISH)) return false;
    // The output needs its own test, since data that does not compress comes out of deflate
    // slightly larger than it went in.
    return output_.size() <= kMaxOffset;
  }

  std::uint32_t Crc() const { return crc_; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(size_); }
  const std::string& Output() const { return output_; }

 private:
  // Drains deflate through a small buffer. Without a flush it is done once all input is taken and
  // the buffer was not filled, as a full buffer may mean that more output waits. With Z_FINISH
  // only Z_STREAM_END is the end. Z_BUF_ERROR is not treated as a failure: it appears when the
  // previous round filled the buffer exactly and nothing was left.
  bool Run(int flush) {
    char buffer[kChunk];
    for (;;) {
      stream_.next_out = reinterpret_cast<Bytef*>(buffer);
      stream_.avail_out = sizeof buffer;
      const int status = deflate(&stream_, flush);
      if (status == Z_STREAM_ERROR) return ok_ = false;
      output_.append(buffer, sizeof buffer - stream_.avail_out);
      if (flush == Z_FINISH ? status == Z_STREAM_END
                            : stream_.avail_in == 0 && stream_.avail_out != 0) {
        return true;
      }
    }
  }

  bool store_;
  bool ok_ = true;
  bool started_ = false;
  z_stream stream_{};
  std::uint32_t crc_ = 0;
  std::uint64_t size_ = 0;
  std::string output_;
};

// The flag bits that tell readers how hard a deflated member was packed.
std::uint16_t CompressionFlags(int level) {
  if (level >= 9) return kFlagMaximumCompression;
  return level <= 1 ? kFlagFastCompression : 0;
}

// Member bytes already whole in memory, handed over in one piece.
TZipPieces WholeData(std::string_view data) {
  // The view is captured, not the bytes, so the result must be called while the data is still
  // alive. AddData and AddFile use it within the same call.
  return [data](const TZipSink& piece) { return piece(data); };
}

// PNG and JPEG data is already compressed, so deflating it again gains next to nothing. The test
// goes by the extension alone, in any case.
bool IsPictureFile(std::u16string_view path) {
  const std::u16string lower = LowerName(path);
  return lower.ends_with(u".png") || lower.ends_with(u".jpeg") || lower.ends_with(u".jpg");
}

// `file` must begin with `folder`; this is not compared, only its length is cut off. "/tmp/book"
// and "/tmp/book/text/a.xml" give "text/a.xml", and a trailing slash on the folder changes
// nothing. The min keeps substr from throwing on a shorter file path.
std::u16string RelativeMemberName(std::u16string_view folder, std::u16string_view file) {
  std::u16string_view rest = file.substr(std::min(folder.size(), file.size()));
  while (rest.starts_with(u'/')) rest.remove_prefix(1);
  return std::u16string(rest);
}

}  // namespace

// Packs the date into the high half and the time into the low half. 15 March 2024, 14:30:10 gives
// the date 44 << 9 | 3 << 5 | 15 = 0x586F and the time 14 << 11 | 30 << 5 | 5 = 0x73C5, together
// 0x586F73C5. Seconds are kept in steps of two, so odd ones round down.
std::uint32_t DosDateTime(double localDateTime) {
  const std::optional<platform::SystemTime> time = platform::DateTimeToSystemTime(localDateTime);
  if (!time || time->year < 1980) return (1u << 5 | 1u) << 16;  // 1 January 1980
  // The year has 7 bits, so 1980 + 127 = 2107 is the last one that fits.
  const int year = std::min(time->year, 2107);
  const std::uint32_t date =
      static_cast<std::uint32_t>((year - 1980) << 9 | time->month << 5 | time->day);
  const std::uint32_t clock =
      static_cast<std::uint32_t>(time->hour << 11 | time->minute << 5 | time->second / 2);
  return date << 16 | clock;
}

TZipWriter::TZipWriter(TZipSink sink) : sink_(std::move(sink)) {}

// All output passes through here, so `offset_` is the position in the archive. A failure is final:
// the sink may have taken part of the bytes, after which no later offset could be relied on.
bool TZipWriter::Emit(std::string_view bytes) {
  if (failed_) return false;
  if (offset_ + bytes.size() > kMaxOffset || !sink_(bytes)) {
    failed_ = true;
    return false;
  }
  offset_ += bytes.size();
  return true;
}

// The number goes before the extension: a second "a/pic.png" becomes "a/pic (2).png", then "a/pic
// (3).png". A dot inside a folder name is no extension, so "v1.2/readme" becomes "v1.2/readme
// (2)".
std::u16string TZipWriter::UniqueName(std::u16string_view name) const {
  if (!lowerNames_.contains(LowerName(name))) return std::u16string(name);
  const std::size_t slash = name.rfind(u'/');
  std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
    dot = name.size();
  const std::u16string_view base = name.substr(0, dot);
  const std::u16string_view extension = name.substr(dot);
  for (int n = 2;; ++n) {
    std::u16string candidate(base);
    candidate += Utf8ToUtf16(" (" + std::to_string(n) + ")");
    candidate += extension;
    if (!lowerNames_.contains(LowerName(candidate))) return candidate;
  }
}

bool TZipWriter::WriteMember(std::u16string_view name, const TZipPieces& produce,
                             std::uint32_t dosDateTime, std::uint32_t externalAttributes) {
  // The local header stands before the data but holds its CRC and sizes, and the sink can only
  // append. The member is therefore encoded whole in memory first, and nothing has been emitted if
  // `produce` fails.
  TMemberEncoder encoder(store, level);
  if (!produce([&encoder](std::string_view piece) { return encoder.Feed(piece); }) ||
      !encoder.End()) {
    failed_ = true;
    return false;
  }
  const std::u16string unique = UniqueName(name);
  const std::string encodedName = Utf16ToUtf8(unique);
  if (encodedName.size() > 0xFFFF || count_ >= kMaxMembers) {
    failed_ = true;
    return false;
  }
  // ASCII bytes read the same in UTF-8 and code page 437, so the UTF-8 flag is needed only for
  // other names.
  const bool ascii = std::all_of(encodedName.begin(), encodedName.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::uint16_t flags = static_cast<std::uint16_t>((store ? 0 : CompressionFlags(level)) |
                                                         (ascii ? 0 : kZipFlagUtf8Name));
  const std::uint16_t method = store ? kZipMethodStored : kZipMethodDeflated;
  const auto compressedSize = static_cast<std::uint32_t>(encoder.Output().size());
  // Taken before Emit moves `offset_`, as the directory must point at the start of the local
  // header.
  const auto localOffset = static_cast<std::uint32_t>(offset_);

  std::string header;
  PutLe32(header, kZipLocalHeaderSignature);
  PutLe16(header, kVersion);
  PutLe16(header, flags);
  PutLe16(header, method);
  PutLe32(header, dosDateTime);  // time, then date
  PutLe32(header, encoder.Crc());
  PutLe32(header, compressedSize);
  PutLe32(header, encoder.Size());
  PutLe16(header, static_cast<std::uint32_t>(encodedName.size()));
  PutLe16(header, 0);
  header += encodedName;
  if (!Emit(header) || !Emit(encoder.Output())) return false;

  // The central record is built from the same values as the local header, so the two agree. It is
  // added only after header and data went out, and waits in `directory_` until Finish.
  PutLe32(directory_, kZipCentralSignature);
  PutLe16(directory_, kVersion);
  PutLe16(directory_, kVersion);
  PutLe16(directory_, flags);
  PutLe16(directory_, method);
  PutLe32(directory_, dosDateTime);
  PutLe32(directory_, encoder.Crc());
  PutLe32(directory_, compressedSize);
  PutLe32(directory_, encoder.Size());
  PutLe16(directory_, static_cast<std::uint32_t>(encodedName.size()));
  PutLe16(directory_, 0);  // extra field
  PutLe16(directory_, 0);  // comment
  PutLe16(directory_, 0);  // disk
  PutLe16(directory_, 0);  // internal attributes
  PutLe32(directory_, externalAttributes);
  PutLe32(directory_, localOffset);
  directory_ += encodedName;
  lowerNames_.insert(LowerName(unique));
  ++count_;
  return true;
}

bool TZipWriter::AddData(std::u16string_view name, std::string_view data,
                         std::optional<std::uint32_t> dosDateTime) {
  if (failed_) return false;
  return WriteMember(name, WholeData(data), dosDateTime.value_or(DosDateTime(CurrentDateTime())),
                     0);
}

bool TZipWriter::AddPieces(std::u16string_view name, const TZipPieces& produce,
                           std::optional<std::uint32_t> dosDateTime) {
  // Checked before anything else, so that `produce` is not called for an archive that has already
  // failed.
  if (failed_) return false;
  return WriteMember(name, produce, dosDateTime.value_or(DosDateTime(CurrentDateTime())), 0);
}

bool TZipWriter::AddFile(const std::u16string& source, std::u16string_view name) {
  if (failed_) return false;
  const std::string path = Utf16ToUtf8(source);
  // Without O_NONBLOCK, opening a named pipe that has no writer would hang; for regular files the
  // flag changes nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    UserInterface().MessageBox(FormatUiText(kTxtCannotOpenFile, source), TMsgKind::kError, kBtnOK);
    failed_ = true;
    return false;
  }
  platform::TFileDescriptor file(fd);
  // The member takes what the file holds when it is read, also when it
  // shrinks or grows meanwhile.
  std::string data;
  char buffer[kChunk * 4];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    // A signal can interrupt the read before any byte arrives; the call is simply repeated.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 || data.size() + static_cast<std::size_t>(count) > kMaxOffset) {
      failed_ = true;
      return false;
    }
    if (count == 0) break;
    data.append(buffer, static_cast<std::size_t>(count));
  }
  // The date is that of the file read, even when the member is stored under another name.
  return WriteMember(name, WholeData(data), DosDateTime(GetFileModified(source)),
                     kAttributeArchive);
}

// Must be the last call, since the directory and the end record close the archive.
// `directoryOffset` is taken before Emit moves `offset_`. A directory that would pass the 32-bit
// limit makes the first Emit fail, so an end record with a narrowed size is not written.
bool TZipWriter::Finish() {
  if (failed_) return false;
  const auto directoryOffset = static_cast<std::uint32_t>(offset_);
  std::string end;
  PutLe32(end, kZipEndSignature);
  PutLe16(end, 0);
  PutLe16(end, 0);
  PutLe16(end, static_cast<std::uint32_t>(count_));
  PutLe16(end, static_cast<std::uint32_t>(count_));
  PutLe32(end, static_cast<std::uint32_t>(directory_.size()));
  PutLe32(end, directoryOffset);
  PutLe16(end, 0);
  return Emit(directory_) && Emit(end);
}

TZipFile::TZipFile() = default;
TZipFile::~TZipFile() = default;

bool TZipFile::Open(const std::u16string& path) {
  // The old writer goes first because its sink holds a raw pointer into `file_`, which the next
  // line replaces.
  writer_.reset();
  file_ = std::make_unique<platform::TAtomicFile>(Utf16ToUtf8(path));
  // Begin and Commit return a value that is true on failure, hence the plain test here and the
  // negated one in Finish.
  if (file_->Begin()) {
    file_.reset();
    return false;
  }
  platform::TFileSink* sink = &file_->Sink();
  writer_ =
      std::make_unique<TZipWriter>([sink](std::string_view bytes) { return sink->Write(bytes); });
  return true;
}

void TZipFile::SetStore(bool store) {
  if (writer_) writer_->store = store;
}

bool TZipFile::AddFile(const std::u16string& source, std::u16string_view name) {
  return writer_ && writer_->AddFile(source, name);
}

bool TZipFile::AddData(std::u16string_view name, std::string_view data,
                       std::optional<std::uint32_t> dosDateTime) {
  return writer_ && writer_->AddData(name, data, dosDateTime);
}

bool TZipFile::Finish() {
  if (!writer_) return false;
  // The order matters: Commit runs only when the directory and end record were written, so an
  // incomplete archive does not take the place of an existing file.
  const bool written = writer_->Finish() && !file_->Commit();
  // From here on the calls that add members return false until Open is called again.
  writer_.reset();
  file_.reset();  // removes the temporary file when it was not committed
  return written;
}

// Every early return leaves `zip` uncommitted, so one file that cannot be added means no new
// archive at all.
bool ZipFolder(const std::u16string& folder, const std::u16string& archive,
               const TZipFolderOptions& options) {
  TZipFile zip;
  if (!zip.Open(archive)) return false;
  // EPUB and OpenDocument want this member first and uncompressed, so that the type can be read at
  // a fixed place near the start of the file. It is therefore added before the folder is listed.
  if (!options.mimetype.empty()) {
    zip.SetStore(true);
    const bool added = zip.AddData(u"mimetype", options.mimetype);
    zip.SetStore(false);
    if (!added) return false;
  }
  const std::u16string base = WithoutBackslash(folder);
  for (const std::u16string& file : ListFiles(folder, u"")) {
    const std::u16string name = RelativeMemberName(base, file);
    // The setting lasts until it is changed, so it is made for each file and cleared after it. The
    // picture test looks at the listed file, not at its substitute.
    zip.SetStore(options.storePictures && IsPictureFile(file));
    bool added = false;
    // Content in memory wins over a substitute, and a substitute over the file on disk. Both maps
    // are searched by the exact path that ListFiles returns, and the member keeps the name of the
    // listed file in all three cases.
    if (const auto inMemory = options.contentInMemory.find(file);
        inMemory != options.contentInMemory.end()) {
      added = zip.AddData(name, inMemory->second, DosDateTime(GetFileModified(file)));
    } else if (const auto substitute = options.substitutes.find(file);
               substitute != options.substitutes.end()) {
      added = zip.AddFile(substitute->second, name);
    } else {
      added = zip.AddFile(file, name);
    }
    zip.SetStore(false);
    if (!added) return false;
  }
  return zip.Finish();
}

}  // namespace qm
