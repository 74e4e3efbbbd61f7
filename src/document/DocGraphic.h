// The picture behind a shape: its bytes held in memory when small (under one
// budget for all documents), else in one backing file that all pictures
// share, under a cap (in memory only, for encrypted documents); the same
// bytes attached again share the picture already stored. Decoded when first drawn
// or asked for and dropped again while the decoded pictures of all
// documents exceed the budget, the least drawn first; with the queries that
// writers and wrapping ask of it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/pictures/Bitmap.h"
#include "core/pictures/ColorReduction.h"

namespace qm {

class TSvgImage;

enum TGraphicKind : std::uint8_t {
  kGraphicMetafile = 0,
  kGraphicPng = 1,
  kGraphicJpeg = 2,
  kGraphicSvg = 3,
  kGraphicNone = 255,
};

// Where a picture's bytes may be kept: in memory or the shared backing file,
// or memory only, so that the pictures of an encrypted document never reach
// the disk in clear.
enum class TPictureBacking : std::uint8_t { kFile, kMemory };

// A polygon in 0..21600 units of the shape's box.
using TWrapPolygon = std::vector<std::pair<std::int32_t, std::int32_t>>;

class TDocGraphic {
 public:
  TDocGraphic();
  ~TDocGraphic();
  TDocGraphic(TDocGraphic&& other) noexcept;
  TDocGraphic& operator=(TDocGraphic&& other) noexcept;
  TDocGraphic(const TDocGraphic&) = delete;
  TDocGraphic& operator=(const TDocGraphic&) = delete;

  // 255 (kGraphicNone) until bytes are attached.
  std::uint8_t Kind() const;

  // Keeps the bytes as the picture of the kind: shared with a stored picture
  // of the kind and backing that has the same bytes, else held in memory
  // when small and the held budget allows (always when asked for memory
  // only, or when the shared backing file cannot be written), else in the
  // shared backing file. False, and no picture, when they cannot be kept:
  // the backing file would grow past its cap.
  bool AttachData(std::uint8_t kind, std::span<const std::uint8_t> bytes,
                  TPictureBacking backing = TPictureBacking::kFile);
  // Keeps a file's bytes: the file itself becomes the picture's own backing
  // file when `adopt` is asked and it is one of the program's own temporary
  // files (so it is deleted with the picture); any other file's bytes are
  // kept as AttachData keeps them.
  bool AttachFile(std::uint8_t kind, const std::string& path, bool adopt,
                  TPictureBacking backing = TPictureBacking::kFile);
  // Drops the picture and gives back its memory or file space.
  void Reset();
  // Another picture over the same stored bytes and decoded picture: nothing
  // is copied, read or decoded again, and the bytes stay while either
  // picture keeps them.
  TDocGraphic Clone() const;
  bool SharesStoreWith(const TDocGraphic& other) const;

  // The bytes as attached; none when the backing file cannot be read.
  std::optional<std::vector<std::uint8_t>> Bytes() const;
  // Both pictures hold the same bytes, whatever their kinds.
  bool SameBytes(const TDocGraphic& other) const;
  // The picture's own backing file (an adopted temporary file); empty for
  // a picture held in memory or in the shared backing file.
  const std::string& BackingPath() const;

  // ---- Decoding and the budget ----
  // The decoded picture is a cache of the bytes: the const queries decode
  // it, and drawing counts its draws, without changing the picture.

  bool Unloaded() const;
  // True drops the decoded picture; false decodes it.
  void SetUnloaded(bool unloaded);
  // True once decoding failed: the picture is drawn as a placeholder and its
  // bytes are kept and saved unchanged.
  bool Damaged() const;
  std::int64_t LoadedSize() const;
  std::int32_t UseCount() const;
  // Drops the decoded picture while the loaded total is over the budget.
  void UnloadIfOverBudget() const;
  // Counts a draw and makes room: over the budget the least drawn decoded
  // picture of all documents is dropped, one per draw, or this one when it
  // is itself the least drawn.
  void NoteDrawn() const;

  // The decoded bitmap: a PNG's or JPEG's, an SVG's natural rendering; none
  // for a metafile, an SVG that cannot be parsed or a damaged picture.
  const TBitmap* Graphic() const;
  // The decoded SVG picture; none for other kinds.
  TSvgImage* Svg() const;
  // A new 24-bit bitmap of the picture; a metafile's stand-in at `natural`
  // (each side at most 4000). Empty when the picture cannot be decoded.
  TBitmap AsBitmap(TPixelSize natural) const;
  // The picture as a PNG file, made once, for writers of formats that cannot
  // store its kind; empty when it cannot be decoded.
  const std::vector<std::uint8_t>& MakePngCopy(TPixelSize natural) const;
  // The distinct colours, counted up to just over 256 and kept.
  std::int32_t ColorCount(TPixelSize natural) const;
  // A polygon around the picture's non-white pixels; the whole box when the
  // picture is blank or too small to trace.
  TWrapPolygon TraceWrapPolygon(TPixelSize natural) const;
  // The picture stretched to the size and lightened, kept for that size.
  const TBitmap* FadedBitmap(std::int32_t width, std::int32_t height) const;
  // A metafile drawn at the size, kept for that size; none for other kinds
  // and for a metafile that cannot be drawn (its placeholder shows).
  const TBitmap* MetafileBitmap(std::int32_t width, std::int32_t height) const;

  // The header of a Windows metafile, as the readers found it.
  std::int32_t metafileMapMode = 8;
  std::int32_t metafileExtX = 0;
  std::int32_t metafileExtY = 0;
  std::uint8_t isWindowsMetafile = 0;  // kind 0: a Windows (not enhanced) metafile

  struct TStored;

 private:
  // Shared by the pictures attached with the same bytes; never changed
  // through one of them but by dropping it (attaching replaces it).
  std::shared_ptr<TStored> stored_;
};

// ---- The process-wide store ----

// The bytes of all decoded pictures together.
std::int64_t LoadedPictureBytes();
// The budget above which pictures are dropped (0x10000000 unless set).
std::int64_t PictureBudget();
void SetPictureBudget(std::int64_t bytes);
// The bytes of the small pictures held in memory, and the budget beyond
// which new ones go to the shared backing file (64 MiB; negative restores it).
std::int64_t HeldPictureBytes();
void SetHeldPictureBudget(std::int64_t bytes);
// The bytes of the pictures in the shared backing file, and its cap
// (limits::kMaxPictureSpillBytes; negative restores it).
std::int64_t SpilledPictureBytes();
void SetPictureSpillCap(std::int64_t bytes);

// True for a file the program made in its temporary folder.
bool IsOwnTemporaryFile(const std::string& path);

}  // namespace qm
