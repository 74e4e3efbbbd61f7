// Document pictures: small ones held in memory under one budget, the rest
// in one shared backing file under a cap, each distinct picture stored once
// however many shapes show it; decoding on demand, reduced for very large
// pictures, under the memory budget shared by all documents, and the queries
// on the decoded picture (bitmap, PNG copy, colours, wrap polygon, faded
// copy).
#include "document/DocGraphic.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <string_view>
#include <unordered_map>

#include "core/Files.h"
#include "core/pictures/Jpeg.h"
#include "core/pictures/Png.h"
#include "core/pictures/Resample.h"
#include "core/pictures/Svg.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"

namespace qm {

struct TDocGraphic::TStored : std::enable_shared_from_this<TDocGraphic::TStored> {
  TStored();
  ~TStored();
  TStored(const TStored&) = delete;
  TStored& operator=(const TStored&) = delete;

  void Decode();
  void Unload();
  std::optional<std::vector<std::uint8_t>> ReadBytes() const;
  // Keeps the bytes: in memory when they must stay there or are small and
  // the held budget allows, else in the shared backing file (in memory
  // still when that cannot be written). False when the backing file has no
  // room left under its cap.
  bool Keep(std::span<const std::uint8_t> bytes, TPictureBacking backing);
  bool MemoryOnly() const { return memoryOnly; }

  std::uint8_t kind = kGraphicNone;
  // A file of the picture's own: one of the program's temporary files it
  // adopted, deleted with it.
  std::string path;
  bool ownsFile = false;
  // Never written to disk: the pictures of an encrypted document.
  bool memoryOnly = false;
  // Held in memory (counted against the held budget unless memory only).
  bool held = false;
  std::vector<std::uint8_t> memory;
  // In the shared backing file.
  bool spilled = false;
  std::int64_t spillOffset = 0;
  std::int64_t spillLength = 0;
  // Found by its bytes' hash, so that the same picture attached again shares
  // this one: kept bytes only, not an adopted file.
  std::optional<std::size_t> bytesHash;

  bool unloaded = true;
  bool damaged = false;
  std::unique_ptr<TBitmap> bitmap;  // PNG and JPEG
  std::unique_ptr<TSvgImage> svg;
  std::vector<std::uint8_t> metafile;
  std::optional<std::vector<std::uint8_t>> pngCopy;
  std::unique_ptr<TBitmap> faded;
  std::unique_ptr<TBitmap> drawnMetafile;
  std::int64_t loadedSize = 0;
  std::int32_t useCount = 0;
  std::int32_t colorCount = 0;

  // Every stored picture of every document, oldest first.
  TStored* previous = nullptr;
  TStored* next = nullptr;
};

namespace {

constexpr std::int64_t kDefaultBudget = 0x10000000;
// Pictures up to this size are held in memory while the held budget allows:
// a file for each costs far more than its bytes, in time and in the
// temporary folder, and documents may hold tens of thousands of small ones.
constexpr std::int64_t kSmallPictureBytes = 256 * 1024;
constexpr std::int64_t kDefaultHeldBudget = 64 * 1024 * 1024;
constexpr std::int32_t kMaxStandInSide = 4000;
// Pages never show more of a picture than this; beyond it a picture is
// decoded reduced, which bounds what drawing, export and the queries cost.
constexpr TDecodeLimit kDocumentPictureLimit{limits::kMaxDecodedPictureSide,
                                            limits::kMaxDecodedPicturePixels};

// The backing file shared by the pictures not held in memory: made on first
// need and deleted from its folder at once, so that nothing stays behind
// when the program ends, however it ends. Space given back is reused; the
// file goes when the last picture in it goes.
class TSpillFile {
 public:
  bool HasRoomFor(std::int64_t length) const { return live_ + length <= cap_; }
  void SetCap(std::int64_t bytes) { cap_ = bytes; }
  std::int64_t Live() const { return live_; }

  // The offset the bytes were written at; none when they could not be.
  std::optional<std::int64_t> Put(std::span<const std::uint8_t> bytes) {
    const auto length = static_cast<std::int64_t>(bytes.size());
    if (!HasRoomFor(length) || !Open()) return std::nullopt;
    const std::int64_t offset = Allocate(length);
    if (!WriteAt(offset, bytes)) {
      Release(offset, length);
      return std::nullopt;
    }
    live_ += length;
    return offset;
  }

  std::optional<std::vector<std::uint8_t>> Get(std::int64_t offset, std::int64_t length) const {
    if (!file_) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::pread(file_->Get(), bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;
      done += static_cast<std::size_t>(got);
    }
    return bytes;
  }

  void Free(std::int64_t offset, std::int64_t length) {
    live_ -= length;
    if (live_ > 0) {
      Release(offset, length);
      return;
    }
    file_.reset();
    free_.clear();
    end_ = 0;
    live_ = 0;
  }

 private:
  bool Open() {
    if (file_) return true;
    const std::u16string name = TempName(u".tmp");
    if (name.empty()) return false;
    const std::string path = Utf16ToUtf8(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    ::unlink(path.c_str());
    if (fd < 0) return false;
    file_.emplace(fd);
    return true;
  }

  // The first free extent that fits, or the end of the file.
  std::int64_t Allocate(std::int64_t length) {
    for (auto extent = free_.begin(); extent != free_.end(); ++extent) {
      if (extent->second < length) continue;
      const std::int64_t offset = extent->first;
      const std::int64_t rest = extent->second - length;
      free_.erase(extent);
      if (rest > 0) free_.emplace(offset + length, rest);
      return offset;
    }
    const std::int64_t offset = end_;
    end_ += length;
    return offset;
  }

  // Gives the extent back, merged with free neighbours; at the end of the
  // file, the file shrinks instead.
  void Release(std::int64_t offset, std::int64_t length) {
    if (length <= 0) return;
    auto after = free_.lower_bound(offset);
    if (after != free_.end() && after->first == offset + length) {
      length += after->second;
      after = free_.erase(after);
    }
    if (after != free_.begin()) {
      const auto before = std::prev(after);
      if (before->first + before->second == offset) {
        offset = before->first;
        length += before->second;
        free_.erase(before);
      }
    }
    if (offset + length == end_) {
      end_ = offset;
      if (file_) static_cast<void>(::ftruncate(file_->Get(), static_cast<off_t>(end_)));
      return;
    }
    free_.emplace(offset, length);
  }

  bool WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::pwrite(file_->Get(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += static_cast<std::size_t>(put);
    }
    return true;
  }

  std::optional<platform::TFileDescriptor> file_;
  std::int64_t end_ = 0;                       // the end of the used part
  std::int64_t live_ = 0;                      // bytes of pictures in the file
  std::int64_t cap_ = limits::kMaxPictureSpillBytes;
  std::map<std::int64_t, std::int64_t> free_;  // offset -> length, below end_
};

struct TPictureStore {
  std::int64_t loaded = 0;
  std::int64_t budget = kDefaultBudget;
  std::int64_t held = 0;
  std::int64_t heldBudget = kDefaultHeldBudget;
  TSpillFile spill;
  // The stored pictures with kept bytes, by the hash of their bytes.
  std::unordered_multimap<std::size_t, TDocGraphic::TStored*> byBytes;
  TDocGraphic::TStored* first = nullptr;
  TDocGraphic::TStored* last = nullptr;
  const TDocGraphic::TStored* drawnLast = nullptr;
};

// Made once and never destroyed: pictures of documents that outlive the
// statics still find it.
TPictureStore& Store() {
  static TPictureStore* const store = new TPictureStore;
  return *store;
}

std::size_t HashOf(std::span<const std::uint8_t> bytes) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool SameKeptBytes(const TDocGraphic::TStored& stored, std::span<const std::uint8_t> bytes) {
  if (stored.held) return std::ranges::equal(stored.memory, bytes);
  if (!stored.spilled || stored.spillLength != static_cast<std::int64_t>(bytes.size()))
    return false;
  const auto kept = Store().spill.Get(stored.spillOffset, stored.spillLength);
  return kept && std::ranges::equal(*kept, bytes);
}

// A stored picture of the kind and backing that keeps the same bytes.
std::shared_ptr<TDocGraphic::TStored> FindStored(std::uint8_t kind,
                                                 std::span<const std::uint8_t> bytes,
                                                 std::size_t hash, TPictureBacking backing) {
  const bool memoryOnly = backing == TPictureBacking::kMemory;
  const auto [begin, end] = Store().byBytes.equal_range(hash);
  for (auto candidate = begin; candidate != end; ++candidate) {
    TDocGraphic::TStored& stored = *candidate->second;
    if (stored.kind == kind && stored.memoryOnly == memoryOnly && SameKeptBytes(stored, bytes))
      return stored.shared_from_this();
  }
  return nullptr;
}

TPixelSize StandInSize(TPixelSize natural) {
  return {std::clamp(natural.width, 1, kMaxStandInSide),
          std::clamp(natural.height, 1, kMaxStandInSide)};
}

}  // namespace

// ---- The stored picture ----

TDocGraphic::TStored::TStored() {
  TPictureStore& store = Store();
  previous = store.last;
  (previous ? previous->next : store.first) = this;
  store.last = this;
}

TDocGraphic::TStored::~TStored() {
  Unload();
  TPictureStore& store = Store();
  (previous ? previous->next : store.first) = next;
  (next ? next->previous : store.last) = previous;
  if (store.drawnLast == this) store.drawnLast = nullptr;
  if (bytesHash) {
    const auto [begin, end] = store.byBytes.equal_range(*bytesHash);
    const auto self = std::find_if(begin, end, [&](const auto& entry) { return entry.second == this; });
    if (self != end) store.byBytes.erase(self);
  }
  if (ownsFile) ::unlink(path.c_str());
  if (held && !memoryOnly) store.held -= static_cast<std::int64_t>(memory.size());
  if (spilled) store.spill.Free(spillOffset, spillLength);
}

bool TDocGraphic::TStored::Keep(std::span<const std::uint8_t> bytes, TPictureBacking backing) {
  TPictureStore& store = Store();
  const auto size = static_cast<std::int64_t>(bytes.size());
  memoryOnly = backing == TPictureBacking::kMemory;
  if (!memoryOnly && size > 0 &&
      (size > kSmallPictureBytes || store.held + size > store.heldBudget)) {
    // Past the cap the picture is refused rather than held in memory, which
    // would only move the cost from the disk to the memory.
    if (!store.spill.HasRoomFor(size)) return false;
    if (const std::optional<std::int64_t> offset = store.spill.Put(bytes)) {
      spilled = true;
      spillOffset = *offset;
      spillLength = size;
      return true;
    }
  }
  // Without room in the shared file the bytes stay in memory rather than
  // be lost.
  held = true;
  memory.assign(bytes.begin(), bytes.end());
  if (!memoryOnly) store.held += size;
  return true;
}

std::optional<std::vector<std::uint8_t>> TDocGraphic::TStored::ReadBytes() const {
  if (held) return memory;
  if (spilled) return Store().spill.Get(spillOffset, spillLength);
  // Opened for each read and closed again: a document may hold more
  // pictures than a process may hold open files.
  std::string contents;
  if (platform::ReadWholeFile(path, limits::kMaxPictureFileBytes, contents)) return std::nullopt;
  return std::vector<std::uint8_t>(contents.begin(), contents.end());
}

void TDocGraphic::TStored::Decode() {
  if (!unloaded || damaged || kind == kGraphicNone) return;
  const std::optional<std::vector<std::uint8_t>> bytes = ReadBytes();
  if (!bytes) {
    damaged = true;
    return;
  }
  std::int64_t width = 0, height = 0;
  switch (kind) {
    case kGraphicPng:
    case kGraphicJpeg: {
      TReadResult<TBitmap> decoded = kind == kGraphicPng
                                         ? LoadPng(*bytes, kDocumentPictureLimit)
                                         : LoadJpeg(*bytes, kDocumentPictureLimit);
      if (!decoded) {
        damaged = true;
        return;
      }
      width = decoded->Width();
      height = decoded->Height();
      bitmap = std::make_unique<TBitmap>(std::move(*decoded));
      break;
    }
    case kGraphicSvg:
      // A source that cannot be parsed still decodes: it draws its message.
      svg = std::make_unique<TSvgImage>();
      svg->Load(*bytes);
      width = svg->Width();
      height = svg->Height();
      break;
    default:
      metafile = *bytes;
      break;
  }
  loadedSize =
      kind == kGraphicMetafile ? static_cast<std::int64_t>(metafile.size()) : width * 3 * height;
  Store().loaded += loadedSize;
  unloaded = false;
}

void TDocGraphic::TStored::Unload() {
  if (unloaded) return;
  bitmap.reset();
  svg.reset();
  metafile = {};
  pngCopy.reset();
  faded.reset();
  drawnMetafile.reset();
  Store().loaded -= loadedSize;
  loadedSize = 0;
  unloaded = true;
}

// ---- TDocGraphic ----

TDocGraphic::TDocGraphic() = default;
TDocGraphic::~TDocGraphic() = default;
TDocGraphic::TDocGraphic(TDocGraphic&& other) noexcept = default;
TDocGraphic& TDocGraphic::operator=(TDocGraphic&& other) noexcept = default;

std::uint8_t TDocGraphic::Kind() const {
  return stored_ ? stored_->kind : static_cast<std::uint8_t>(kGraphicNone);
}

bool TDocGraphic::AttachData(std::uint8_t kind, std::span<const std::uint8_t> bytes,
                             TPictureBacking backing) {
  Reset();
  if (kind == kGraphicNone) return false;
  const std::size_t hash = HashOf(bytes);
  if (auto same = FindStored(kind, bytes, hash, backing)) {
    stored_ = std::move(same);
    return true;
  }
  auto stored = std::make_shared<TStored>();
  stored->kind = kind;
  if (!stored->Keep(bytes, backing)) return false;
  stored->bytesHash = hash;
  Store().byBytes.emplace(hash, stored.get());
  stored_ = std::move(stored);
  return true;
}

bool TDocGraphic::AttachFile(std::uint8_t kind, const std::string& path, bool adopt,
                             TPictureBacking backing) {
  if (adopt && backing == TPictureBacking::kFile && kind != kGraphicNone &&
      IsOwnTemporaryFile(path)) {
    Reset();
    stored_ = std::make_shared<TStored>();
    stored_->kind = kind;
    stored_->path = path;
    stored_->ownsFile = true;
    return true;
  }
  std::string contents;
  if (platform::ReadWholeFile(path, limits::kMaxPictureFileBytes, contents)) return false;
  return AttachData(
      kind, std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()),
      backing);
}

void TDocGraphic::Reset() { stored_.reset(); }

bool TDocGraphic::SharesStoreWith(const TDocGraphic& other) const {
  return stored_ && stored_ == other.stored_;
}

TDocGraphic TDocGraphic::Clone() const {
  TDocGraphic copy;
  copy.metafileMapMode = metafileMapMode;
  copy.metafileExtX = metafileExtX;
  copy.metafileExtY = metafileExtY;
  copy.isWindowsMetafile = isWindowsMetafile;
  copy.stored_ = stored_;
  return copy;
}

std::optional<std::vector<std::uint8_t>> TDocGraphic::Bytes() const {
  if (!stored_) return std::nullopt;
  return stored_->ReadBytes();
}

bool TDocGraphic::SameBytes(const TDocGraphic& other) const {
  if (!stored_ || !other.stored_) return !stored_ && !other.stored_;
  return stored_ == other.stored_ || Bytes() == other.Bytes();
}

const std::string& TDocGraphic::BackingPath() const {
  static const std::string none;
  return stored_ && stored_->ownsFile ? stored_->path : none;
}

bool TDocGraphic::Unloaded() const { return !stored_ || stored_->unloaded; }

void TDocGraphic::SetUnloaded(bool unloaded) {
  if (!stored_) return;
  if (unloaded) {
    stored_->Unload();
  } else {
    stored_->Decode();
  }
}

bool TDocGraphic::Damaged() const { return stored_ && stored_->damaged; }
std::int64_t TDocGraphic::LoadedSize() const { return stored_ ? stored_->loadedSize : 0; }
std::int32_t TDocGraphic::UseCount() const { return stored_ ? stored_->useCount : 0; }

void TDocGraphic::UnloadIfOverBudget() const {
  if (stored_ && Store().loaded > Store().budget) stored_->Unload();
}

void TDocGraphic::NoteDrawn() const {
  if (!stored_) return;
  TStored& drawn = *stored_;
  ++drawn.useCount;
  TPictureStore& store = Store();
  if (!drawn.unloaded && store.loaded > store.budget) {
    // The least drawn other decoded picture; on a tie the one made last.
    TStored* other = nullptr;
    for (TStored* p = store.last; p; p = p->previous) {
      if (p != &drawn && !p->unloaded && (!other || p->useCount < other->useCount)) other = p;
    }
    if (!other || (store.drawnLast != &drawn && other->useCount >= drawn.useCount)) {
      drawn.Unload();
    } else {
      other->Unload();
    }
  }
  store.drawnLast = &drawn;
}

const TBitmap* TDocGraphic::Graphic() const {
  if (!stored_) return nullptr;
  stored_->Decode();
  if (stored_->unloaded) return nullptr;
  if (stored_->svg) return stored_->svg->GetPng();
  return stored_->bitmap.get();
}

TSvgImage* TDocGraphic::Svg() const {
  if (!stored_) return nullptr;
  stored_->Decode();
  return stored_->svg.get();
}

TBitmap TDocGraphic::AsBitmap(TPixelSize natural) const {
  TBitmap result;
  if (!stored_) return result;
  stored_->Decode();
  if (stored_->unloaded) return result;
  if (stored_->kind == kGraphicMetafile) {
    RenderMetafile(stored_->metafile, result, StandInSize(natural));
  } else if (const TBitmap* graphic = Graphic()) {
    result = *graphic;
  }
  result.ConvertTo(24);
  return result;
}

const std::vector<std::uint8_t>& TDocGraphic::MakePngCopy(TPixelSize natural) const {
  static const std::vector<std::uint8_t> none;
  if (!stored_) return none;
  if (!stored_->pngCopy) {
    if (stored_->kind == kGraphicPng && !Damaged()) {
      stored_->pngCopy = Bytes().value_or(std::vector<std::uint8_t>{});
    } else {
      stored_->Decode();
      TBitmap bitmap;
      if (stored_->kind == kGraphicMetafile && !stored_->unloaded) {
        RenderMetafile(stored_->metafile, bitmap, StandInSize(natural));
      } else {
        bitmap = AsBitmap(natural);
      }
      stored_->pngCopy = bitmap.Empty() ? std::vector<std::uint8_t>{} : SavePng(bitmap);
    }
  }
  return *stored_->pngCopy;
}

std::int32_t TDocGraphic::ColorCount(TPixelSize natural) const {
  if (!stored_) return 0;
  if (stored_->colorCount == 0) {
    stored_->colorCount = static_cast<std::int32_t>(GetBitmapColors(AsBitmap(natural)).size());
    UnloadIfOverBudget();
  }
  return stored_->colorCount;
}

const TBitmap* TDocGraphic::MetafileBitmap(std::int32_t width, std::int32_t height) const {
  if (!stored_ || stored_->kind != kGraphicMetafile) return nullptr;
  stored_->Decode();
  if (stored_->unloaded) return nullptr;
  std::unique_ptr<TBitmap>& drawn = stored_->drawnMetafile;
  if (drawn && drawn->Width() == width && drawn->Height() == height) return drawn.get();
  auto made = std::make_unique<TBitmap>();
  if (!RenderMetafile(stored_->metafile, *made, {width, height})) {
    drawn.reset();
    return nullptr;
  }
  drawn = std::move(made);
  return drawn.get();
}

const TBitmap* TDocGraphic::FadedBitmap(std::int32_t width, std::int32_t height) const {
  if (!stored_) return nullptr;
  stored_->Decode();
  if (stored_->unloaded) return nullptr;
  std::unique_ptr<TBitmap>& faded = stored_->faded;
  if (faded && faded->Width() == width && faded->Height() == height) return faded.get();
  auto made = std::make_unique<TBitmap>();
  if (stored_->svg) {
    if (const TBitmap* sized = stored_->svg->RenderPng(width, height)) *made = *sized;
  } else if (stored_->bitmap) {
    *made = ResizeBitmap(*stored_->bitmap, width, height, false);
  } else {
    RenderMetafile(stored_->metafile, *made, {width, height});
  }
  if (made->Width() != width || made->Height() != height) {
    faded.reset();
    return nullptr;
  }
  LightenBitmap(*made, LightenFactor());
  faded = std::move(made);
  return faded.get();
}

// ---- Wrap polygon ----

namespace {

using TPoint = std::pair<std::int32_t, std::int32_t>;

enum TCellState : std::uint8_t { kBlank = 0, kInk = 1, kBlocked = 2, kUnknown = 3 };

// The picture seen as cells of 2 x 2 pixels, each inked or blank by the
// average of R + G + B over a window around it.
class TInkGrid {
 public:
  TInkGrid(const TBitmap& bitmap, std::int32_t window)
      : bitmap_(bitmap),
        width_((bitmap.Width() + 1) / 2),
        height_((bitmap.Height() + 1) / 2),
        window_(window),
        cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), kUnknown) {}

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

  std::uint8_t State(std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kBlocked;
    std::uint8_t& cell = Cell(x, y);
    if (cell != kUnknown) return cell;
    const std::int32_t left = std::max(0, x * 2 - window_ / 2);
    const std::int32_t right = std::min(bitmap_.Width(), x * 2 + window_ / 2 + 2);
    const std::int32_t top = std::max(0, y * 2 - window_ / 2);
    const std::int32_t bottom = std::min(bitmap_.Height(), y * 2 + window_ / 2 + 2);
    std::int64_t sum = 0, count = 0;
    for (std::int32_t py = top; py < bottom; ++py) {
      const std::uint8_t* pixel = bitmap_.Row(py) + 3 * static_cast<std::size_t>(left);
      for (std::int32_t px = left; px < right; ++px, pixel += 3, ++count)
        sum += pixel[0] + pixel[1] + pixel[2];
    }
    cell = count > 0 && sum / count < 744 ? kInk : kBlank;
    return cell;
  }

  void Block(std::int32_t x, std::int32_t y) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) Cell(x, y) = kBlocked;
  }

 private:
  std::uint8_t& Cell(std::int32_t x, std::int32_t y) {
    return cells_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(x)];
  }

  const TBitmap& bitmap_;
  std::int32_t width_, height_, window_;
  std::vector<std::uint8_t> cells_;
};

TPoint Plus(TPoint a, TPoint d) { return {a.first + d.first, a.second + d.second}; }

// Moves the edge from vertex i to i + 1 one cell inward when the cell beside
// it is blank; returns the index of the vertex to go on from, or i + 1 when
// the edge did not move.
std::size_t MoveEdge(std::vector<TPoint>& ring, std::size_t i, TInkGrid& grid, bool& moved) {
  const std::size_t n = ring.size();
  const TPoint a = ring[i], b = ring[i + 1];
  TPoint d{0, 0}, cell{0, 0};
  if (a.first == b.first && a.second != b.second) {
    const std::int32_t row = std::min(a.second, b.second);
    if (grid.State(a.first - 1, row) == kBlank) {
      d = {-1, 0}, cell = {a.first - 1, row};
    } else if (grid.State(a.first, row) == kBlank) {
      d = {1, 0}, cell = {a.first, row};
    }
  } else if (a.second == b.second && a.first != b.first) {
    const std::int32_t column = std::min(a.first, b.first);
    if (grid.State(column, a.second - 1) == kBlank) {
      d = {0, -1}, cell = {column, a.second - 1};
    } else if (grid.State(column, a.second) == kBlank) {
      d = {0, 1}, cell = {column, a.second};
    }
  }
  if (d == TPoint{0, 0}) return i + 1;
  moved = true;
  grid.Block(cell.first, cell.second);
  const bool dropFirst = ring[(i + n - 1) % n] == Plus(a, d);
  const bool dropSecond = ring[(i + 2) % n] == Plus(b, d);
  // The edge a-b becomes a, a+d, b+d, b; a vertex whose moved copy its
  // neighbour already is goes instead.
  std::vector<TPoint> replacement;
  if (!dropFirst) replacement.insert(replacement.end(), {a, Plus(a, d)});
  if (!dropSecond) replacement.insert(replacement.end(), {Plus(b, d), b});
  ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i),
             ring.begin() + static_cast<std::ptrdiff_t>(i + 2));
  ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(i), replacement.begin(),
              replacement.end());
  // On from the edge's old end vertex, or from the vertex before where it was.
  const std::size_t end = i + replacement.size();
  return end == 0 ? 0 : end - 1;
}

// Deletes, one at a time, the first vertex that equals the one before it or
// whose two neighbours are equal, while more than 2 remain.
void RemoveSpikesAndRepeats(std::vector<TPoint>& ring) {
  bool removed = true;
  while (removed && ring.size() > 2) {
    removed = false;
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) {
      const TPoint& before = ring[(k + n - 1) % n];
      if (ring[k] == before || before == ring[(k + 1) % n]) {
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
        removed = true;
        break;
      }
    }
  }
}

double SquaredDistance(TPoint p, TPoint a, TPoint b) {
  const double dx = b.first - a.first, dy = b.second - a.second;
  const double px = p.first - a.first, py = p.second - a.second;
  const double length = dx * dx + dy * dy;
  const double t = length > 0 ? (px * dx + py * dy) / length : 0.0;
  if (t <= 0 || length == 0) return px * px + py * py;
  if (t >= 1)
    return (p.first - b.first) * double(p.first - b.first) +
           (p.second - b.second) * double(p.second - b.second);
  const double cx = px - t * dx, cy = py - t * dy;
  return cx * cx + cy * cy;
}

void KeepByDouglasPeucker(const std::vector<TPoint>& ring, std::size_t first, std::size_t last,
                          double tolerance, std::vector<bool>& keep) {
  if (last <= first + 1) return;
  double farthest = -1.0;
  std::size_t at = first;
  for (std::size_t k = first + 1; k < last; ++k) {
    const double distance = SquaredDistance(ring[k], ring[first], ring[last]);
    if (distance > farthest) farthest = distance, at = k;
  }
  if (farthest <= tolerance) return;
  keep[at] = true;
  KeepByDouglasPeucker(ring, first, at, tolerance, keep);
  KeepByDouglasPeucker(ring, at, last, tolerance, keep);
}

std::int32_t ShapeUnits(std::int32_t value, std::int32_t cells) {
  const std::int64_t units = (std::int64_t{value} * 21600 * 2 + cells) / (2 * std::int64_t{cells});
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(units, 0, 21600));
}

}  // namespace

TWrapPolygon TDocGraphic::TraceWrapPolygon(TPixelSize natural) const {
  static const TWrapPolygon kWholeBox{{21600, 0}, {21600, 21600}, {0, 21600}, {0, 0}};
  const TBitmap bitmap = AsBitmap(natural);
  if (bitmap.Empty()) return kWholeBox;
  const std::int32_t window = std::clamp((bitmap.Width() + bitmap.Height()) / 200, 2, 8);
  TInkGrid grid(bitmap, window);
  const std::int32_t w = grid.Width(), h = grid.Height();
  std::vector<TPoint> ring;
  for (std::int32_t y = 0; y < h; ++y) ring.push_back({0, y});
  for (std::int32_t x = 0; x < w; ++x) ring.push_back({x, h});
  for (std::int32_t y = h; y >= 1; --y) ring.push_back({w, y});
  for (std::int32_t x = w; x >= 1; --x) ring.push_back({x, 0});

  for (bool moved = true; moved;) {
    moved = false;
    for (std::size_t i = 0; ring.size() >= 2 && i + 1 < ring.size() - 1;)
      i = MoveEdge(ring, i, grid, moved);
  }
  RemoveSpikesAndRepeats(ring);
  if (ring.size() >= 3) {
    ring.push_back(ring.front());
    std::vector<bool> keep(ring.size(), false);
    keep.front() = keep.back() = true;
    KeepByDouglasPeucker(ring, 0, ring.size() - 1, window, keep);
    std::vector<TPoint> kept;
    for (std::size_t k = 0; k < ring.size(); ++k) {
      if (keep[k]) kept.push_back(ring[k]);
    }
    ring = std::move(kept);
    RemoveSpikesAndRepeats(ring);
  }
  UnloadIfOverBudget();
  if (ring.size() < 3) return kWholeBox;
  TWrapPolygon polygon;
  for (const TPoint& point : ring)
    polygon.emplace_back(ShapeUnits(point.first, w), ShapeUnits(point.second, h));
  return polygon;
}

// ---- The store ----

std::int64_t LoadedPictureBytes() { return Store().loaded; }
std::int64_t HeldPictureBytes() { return Store().held; }
std::int64_t SpilledPictureBytes() { return Store().spill.Live(); }
void SetPictureSpillCap(std::int64_t bytes) {
  Store().spill.SetCap(bytes < 0 ? limits::kMaxPictureSpillBytes : bytes);
}
void SetHeldPictureBudget(std::int64_t bytes) {
  Store().heldBudget = bytes < 0 ? kDefaultHeldBudget : bytes;
}
std::int64_t PictureBudget() { return Store().budget; }
void SetPictureBudget(std::int64_t bytes) { Store().budget = bytes; }

bool IsOwnTemporaryFile(const std::string& path) {
  const std::u16string folder = GetTempFolder();
  if (folder.empty()) return false;
  std::error_code error;
  const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  const std::filesystem::path own = std::filesystem::weakly_canonical(Utf16ToUtf8(folder), error);
  if (error || file.parent_path() != own) return false;
  const std::string name = file.filename().string();
  return name.starts_with("~Qlm") || name.starts_with("Qlm");
}

}  // namespace qm
