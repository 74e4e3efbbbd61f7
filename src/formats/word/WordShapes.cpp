// Pictures and drawn shapes of Word binary documents: inline pictures from
// their PICF in the data stream, floating shapes from their FSPA anchor and
// the drawing that DggInfo holds, and the pictures of the picture store.
#include <algorithm>

#include "core/AttrAccess.h"
#include "core/pictures/Bmp.h"
#include "core/ByteOrder.h"
#include "core/pictures/Png.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/StateFlags.h"
#include "formats/word/WordReaderImpl.h"
#include "formats/word/WordReaderParts.h"
#include "formats/PictureBytes.h"
#include "formats/PlaceholderPictures.h"
#include "formats/ZlibData.h"
#include "platform/base/Limits.h"

namespace qm::doc {
namespace {

constexpr std::int32_t kPropShapeType = 1;
constexpr std::int32_t kShapeTypePictureFrame = 75;
constexpr std::int32_t kPropLockAspectRatio = 120;
constexpr std::int32_t kPropPosRelH = 912;
constexpr std::int32_t kPropPosRelV = 914;
constexpr std::int32_t kPropBehindDocument = 954;
constexpr std::uint16_t kPropDescription = 897;
constexpr std::uint16_t kPropWrapPolygon = 899;
constexpr std::uint32_t kLockAspectRatioBit = 1u << 7;
constexpr std::size_t kPolygonHeaderSize = 6;
// Scales are kept in thousandths while a picture is read, and 1000 is full size; InsertPicture
// turns them into percent at the end.
constexpr std::int32_t kPerMille = 1000;
// Shape ids of one drawing follow the first drawing's by this step.
constexpr std::uint32_t kSpidStep = 1024;

// The shape properties the document keeps, by their drawing-format ids.
constexpr std::uint16_t kKeptProps[] = {120, 385, 443, 508, 900, 901, 902, 903, 911, 912,
                                        913, 914, 915, 916, 917, 918, 944, 946, 947, 948};

// PICF fields, from the start of the PICF.
constexpr std::size_t kPicfHeaderAt = 4;
// InsertPicture's inline path branches on this value: 1 to 8 means that a bare metafile follows
// the header, while other values lead to drawing records or to no picture data at all.
constexpr std::size_t kPicfMapModeAt = 6;
constexpr std::size_t kPicfExtXAt = 8;
constexpr std::size_t kPicfExtYAt = 10;
constexpr std::size_t kPicfGoalWidthAt = 28;
constexpr std::size_t kPicfGoalHeightAt = 30;
constexpr std::size_t kPicfScaleXAt = 32;
constexpr std::size_t kPicfScaleYAt = 34;
constexpr std::size_t kPicfBorderAt = 44;

bool IsKeptProp(std::uint16_t id) {
  return std::find(std::begin(kKeptProps), std::end(kKeptProps), id) != std::end(kKeptProps);
}

// The three kinds of property table have the same layout and are read alike; their order in the
// file decides which value wins.
bool IsFopt(std::uint16_t type) {
  return type == kEscherFopt || type == kEscherSecondaryFopt || type == kEscherTertiaryFopt;
}

// The bytes become the shape's picture of that kind, kept as the document
// keeps its pictures.
void AttachPicture(TShape& shape, std::uint8_t kind, std::span<const std::uint8_t> bytes,
                   TPictureBacking backing) {
  KeepReadPicture(shape.graphic, kind, bytes, backing);
}

// A device-independent bitmap (a BITMAPINFO and its pixels) as a PNG file;
// nothing when it cannot be decoded. The bitmap reader wants a whole bitmap
// file, so the DIB gets the file header it lacks.
std::optional<std::vector<std::uint8_t>> PngOfDib(std::span<const std::uint8_t> dib) {
  constexpr std::size_t kInfoHeaderSize = 40;
  // The fixed fields are read at offsets up to 32, so the 40 bytes of the info header must be
  // there before the first read.
  if (dib.size() < kInfoHeaderSize) return std::nullopt;
  const std::uint32_t headerSize = Le32(dib.data());
  const std::uint16_t bits = Le16(dib.data() + 14);
  const std::uint32_t colorsUsed = Le32(dib.data() + 32);
  if (headerSize < kInfoHeaderSize || headerSize > dib.size() || bits == 0 || bits > 32)
    return std::nullopt;
  // A colour count of 0 means the full palette of the bit depth: 256 entries for 8 bits, none for
  // 24 bits. With a 40-byte header, the 8-bit pixels then start at 14 + 40 + 1024 = 1078. The sum
  // is made in 64 bits, so a huge colour count from the file cannot wrap past the check below.
  const std::uint64_t paletteEntries = colorsUsed != 0 ? colorsUsed : bits <= 8 ? 1u << bits : 0;
  const std::uint64_t pixelsAt = kBmpFileHeaderSize + headerSize + paletteEntries * 4;
  if (pixelsAt > kBmpFileHeaderSize + dib.size()) return std::nullopt;
  // The file header is 14 bytes: the letters BM, the file size, four reserved bytes and the offset
  // of the pixels. The DIB follows unchanged.
  std::vector<std::uint8_t> file = {'B', 'M'};
  PutLe32(file, static_cast<std::uint32_t>(kBmpFileHeaderSize + dib.size()));
  PutLe32(file, 0);
  PutLe32(file, static_cast<std::uint32_t>(pixelsAt));
  file.insert(file.end(), dib.begin(), dib.end());
  TReadResult<TBitmap> bitmap = LoadBmp(file);
  if (!bitmap) return std::nullopt;
  std::vector<std::uint8_t> png = SavePng(*bitmap);
  if (png.empty()) return std::nullopt;
  return png;
}

// The text is 16-bit units up to the first zero or the end of the data; an odd last byte is
// ignored.
std::u16string DescriptionText(std::span<const std::uint8_t> data) {
  std::u16string text;
  for (std::size_t at = 0; at + 1 < data.size(); at += 2) {
    const auto unit = static_cast<char16_t>(ReadU16(data, at));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

// The vertices of a wrap polygon: 8-byte points of two 32-bit values, or
// 4-byte points of two 16-bit values.
std::vector<std::pair<std::int32_t, std::int32_t>> WrapPolygon(std::span<const std::uint8_t> data) {
  std::vector<std::pair<std::int32_t, std::int32_t>> points;
  if (data.size() < kPolygonHeaderSize) return points;
  const std::uint32_t elementSize = ReadU16(data, 4);
  // The element size at byte 4 is compared with 8 alone; every other value, including special
  // markers, means 4-byte points.
  const std::size_t size = elementSize == 8 ? 8 : 4;
  // The number of points follows from the size of the data, not from a count in the header. With
  // 8-byte points, 38 bytes give four points, and so do 40, because an incomplete last point is
  // dropped.
  for (std::size_t at = kPolygonHeaderSize; at + size <= data.size(); at += size) {
    if (size == 8) {
      points.emplace_back(ReadS32(data, at), ReadS32(data, at + 4));
    } else {
      points.emplace_back(ReadS16(data, at), ReadS16(data, at + 2));
    }
  }
  return points;
}

}  // namespace

// A picture frame as IndexDrawing found it: its place in the drawing order and its property
// tables, which are parsed only when an anchor asks for them. The tables are views over drawings_,
// so that block must stay unchanged as long as the index is used.
struct TWordShapeReader::TIndexedShape {
  std::int32_t zOrder = 0;
  std::vector<TEscherView> fopts;
};

TWordShapeReader::TWordShapeReader(TWordReader& reader) : reader_(reader) {}
// Defined here because the map owns TIndexedShape objects, and destroying them needs the complete
// type, which the header only declares.
TWordShapeReader::~TWordShapeReader() = default;

// ---- The drawings, walked once --------------------------------------------------------------

void TWordShapeReader::ReadTables() {
  // For the older generation all the tables stay empty. Inline pictures do not need them, and
  // InsertFloatingShape returns early for such files.
  if (!reader_.IsWord97()) return;
  anchorsMain_ = reader_.ReadTable(TFibField::kPlcSpaMom);
  anchorsHeader_ = reader_.ReadTable(TFibField::kPlcSpaHdr);
  drawings_ = reader_.ReadTable(TFibField::kDggInfo);
  const std::span<const std::uint8_t> block = drawings_;
  std::size_t at = 0;
  while (at + kEscherHeaderSize <= block.size()) {
    TEscherWalker walker(block, at);
    TEscherView record;
    // The bytes between drawings (their labels) begin no record.
    if (ReadU16(block, at + 2) < kEscherDggContainer || !walker.Next(record)) {
      // Where no record can start, the scan moves on by a single byte until one fits. After a
      // record was read it jumps to the record's end, so its contents are never scanned as
      // top-level records.
      ++at;
      continue;
    }
    at = record.End();
    if (record.type == kEscherDggContainer) {
      // A picture is named by its position in this list, so entries of an earlier container must
      // not stay in front of the new ones.
      store_.clear();
      TEscherWalker children(record.body);
      for (TEscherView child; children.Next(child);) {
        if (child.type != kEscherBStoreContainer) continue;
        TEscherWalker entries(child.body);
        for (TEscherView entry; entries.Next(entry);) {
          if (entry.type == kEscherFbse) store_.push_back(entry);
        }
      }
    } else if (record.type == kEscherDgContainer) {
      // The count starts anew for each drawing, so z-orders compare only within one drawing.
      std::int32_t shapesMet = 0;
      IndexDrawing(record.body, 0, shapesMet);
    }
  }
}

// Walks the tree depth first. The counter is passed by reference through all levels, which makes
// the z-order the position of a shape in the whole drawing, whatever its group.
void TWordShapeReader::IndexDrawing(std::span<const std::uint8_t> records, int depth,
                                   std::int32_t& shapesMet) {
  // The nesting comes from the file; the limit keeps a deeply nested one from exhausting the
  // stack.
  if (depth > limits::kMaxDrawingDepth) return;
  // The picture frame whose property tables are being collected. It is reset at a nested container
  // and at each shape record, so that a table never goes to a neighbouring shape.
  TIndexedShape* reading = nullptr;
  TEscherWalker walker(records);
  for (TEscherView record; walker.Next(record);) {
    if (record.type == kEscherSpgrContainer || record.type == kEscherSpContainer) {
      IndexDrawing(record.body, depth + 1, shapesMet);
      reading = nullptr;
    } else if (record.type == kEscherFsp) {
      reading = nullptr;
      const auto spid = ReadU32(record.body, 0);
      // The instance of this record holds the shape type. Only picture frames are indexed, but
      // every shape raises the counter: a frame met after two other shapes gets z-order 2.
      if (record.Instance() == kShapeTypePictureFrame) {
        auto indexed = std::make_unique<TIndexedShape>();
        indexed->zOrder = shapesMet;
        reading = indexed.get();
        // The remainder comes first in the key, so ids 2, 1026 and 2050 lie next to each other and
        // InsertFloatingShape can step down through them. If an id occurs twice, the later shape
        // replaces the earlier one.
        shapes_[{spid % kSpidStep, spid}] = std::move(indexed);
      }
      ++shapesMet;
    } else if (reading && IsFopt(record.type)) {
      reading->fopts.push_back(record);
    }
  }
}

// ---- Shape properties -----------------------------------------------------------------------

void TWordShapeReader::ReadProps(std::span<const TEscherView> fopts, TShapeProps& props,
                                TShapeFindings& found, bool useStore) const {
  // Tables and their entries are applied in order, so a later entry overrides an earlier one with
  // the same id.
  for (const TEscherView& fopt : fopts) {
    for (const TFoptEntry& entry : ParseFopt(fopt)) {
      if (entry.complex) {
        if (entry.id == kPropDescription) props.description = DescriptionText(entry.data);
        if (entry.id == kPropWrapPolygon) props.wrapPolygon = WrapPolygon(entry.data);
        continue;
      }
      if (entry.blipId) {
        // Blip ids count from 1: id 1 is the first store entry, 0 means no picture, and an id past
        // the store is ignored. Inline pictures pass useStore as false, since their picture comes
        // with their own records.
        if (useStore && entry.value >= 1 && entry.value <= store_.size())
          found.blip = entry.value - 1;
        continue;
      }
      if (IsKeptProp(entry.id)) {
        props.Set(entry.id, static_cast<std::int32_t>(entry.value));
      } else if (entry.id == kEscherPropProtection) {
        // The property is set only when the bit is on; otherwise it stays absent, not 0.
        if (entry.value & kLockAspectRatioBit) props.Set(kPropLockAspectRatio, 1);
      } else if (entry.id == kEscherPropTextId) {
        // The high 16 bits number the text box from 1: 0x00030000 gives index 2, and a high half
        // of 0 gives -1, which means no text box.
        found.textBox = static_cast<std::int32_t>(entry.value >> 16) - 1;
      }
    }
  }
}

void TWordShapeReader::ReadPropsOfContainer(std::span<const std::uint8_t> records, int depth,
                                           TShapeProps& props, TShapeFindings& found) {
  if (depth > limits::kMaxDrawingDepth) return;
  std::vector<TEscherView> fopts;
  TEscherWalker walker(records);
  for (TEscherView record; walker.Next(record);) {
    if (record.type == kEscherSpgrContainer || record.type == kEscherSpContainer) {
      ReadPropsOfContainer(record.body, depth + 1, props, found);
    } else if (IsFopt(record.type)) {
      fopts.push_back(record);
    }
  }
  // The container's own tables are applied after those of its nested containers, so its values win
  // where both set the same property.
  ReadProps(fopts, props, found, false);
}

// ---- Pictures -----------------------------------------------------------------------------

void TWordShapeReader::ReadShapeRecords(std::span<const std::uint8_t> records, TShape& shape,
                                       TShapeProps& props) {
  // Expects shape containers first and then the picture's store entry. The first entry ends the
  // walk, as does a record of any other type. The findings of a shape container are dropped,
  // because only its properties matter here.
  TEscherWalker walker(records);
  for (TEscherView record; walker.Next(record);) {
    if (record.type == kEscherSpContainer) {
      TShapeFindings found;
      ReadPropsOfContainer(record.body, 0, props, found);
    } else if (record.type == kEscherFbse) {
      ReadBlip(record, false, shape);
      return;
    } else {
      return;
    }
  }
}

// The picture either follows the store entry directly or, for a floating shape with a delay
// offset, lies in the main stream. An entry that cannot be used leaves the graphic empty, and
// InsertPicture then drops the shape. The shape's natural size must be set before, since a
// metafile takes its extents from it.
void TWordShapeReader::ReadBlip(const TEscherView& fbseRecord, bool floating, TShape& shape) {
  const std::optional<TFbse> fbse = ParseFbse(fbseRecord.body);
  if (!fbse) return;
  // Owns the bytes that blipBytes may point to, so it has to live until the picture is attached.
  std::vector<std::uint8_t> delayed;
  std::span<const std::uint8_t> blipBytes = fbse->rest;
  if (floating && fbse->delayOffset > 0) {
    platform::ICompoundStream& main = reader_.MainStream();
    const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(main.Size(), 0));
    // The offset is tested first, so the subtraction cannot wrap. Returning here loses one
    // picture, whereas ReadStreamBlock would throw and end the reading of the document.
    if (fbse->delayOffset > size || fbse->size > size - fbse->delayOffset) return;
    delayed = reader_.ReadStreamBlock(main, fbse->delayOffset, fbse->size, "a picture");
    blipBytes = delayed;
  }
  TEscherWalker walker(blipBytes);
  TEscherView record;
  if (!walker.Next(record)) return;
  const std::optional<TBlip> blip = ParseBlip(record);
  if (!blip) return;
  TDocGraphic& graphic = shape.graphic;
  switch (blip->type) {
    case kEscherBlipEmf:
    case kEscherBlipWmf: {
      std::vector<std::uint8_t> data;
      if (blip->compressed) {
        // The inflated size is not known in advance, so a cap limits the memory that a small
        // compressed block can claim.
        if (!InflateZlibCapped(blip->data, limits::kMaxInflatedMetafileBytes, data)) return;
      } else {
        data.assign(blip->data.begin(), blip->data.end());
      }
      // Map mode 8 is the anisotropic mode of Windows metafiles, in which the picture is stretched
      // to the given extents.
      graphic.metafileMapMode = 8;
      graphic.metafileExtX = shape.props.naturalWidth;
      graphic.metafileExtY = shape.props.naturalHeight;
      graphic.isWindowsMetafile = blip->type == kEscherBlipWmf;
      AttachPicture(shape, kGraphicMetafile, data, Backing());
      return;
    }
    case kEscherBlipJpeg:
    case kEscherBlipPng:
      AttachPicture(shape, blip->type == kEscherBlipJpeg ? kGraphicJpeg : kGraphicPng, blip->data,
                    Backing());
      return;
    case kEscherBlipDib:
      // The model has no bitmap kind in use here, so a DIB is attached as a PNG; one that cannot
      // be converted leaves the shape without a picture.
      if (std::optional<std::vector<std::uint8_t>> png = PngOfDib(blip->data))
        AttachPicture(shape, kGraphicPng, *png, Backing());
      return;
    default:
      return;
  }
}

TPictureBacking TWordShapeReader::Backing() const {
  return reader_.Document().PictureBacking();
}

// False means that no PICF could be read and nothing is inserted. True does not promise a picture:
// the graphic may still be empty, and InsertPicture decides after it has tried the horizontal
// line.
bool TWordShapeReader::ReadInlinePicture(TShape& shape, TShapeProps& props, std::int32_t& scaleX,
                                        std::int32_t& scaleY, bool& border) {
  const std::int32_t location = reader_.RunChars()[kCharPictureLocation];
  if (location < 0) return false;
  platform::ICompoundStream& data = reader_.DataStream();
  const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(data.Size(), 0));
  const auto at = static_cast<std::uint64_t>(location);
  std::uint8_t lengthBytes[4];
  // The first four bytes give the length of the whole PICF with its contents. They are read alone,
  // so that the length can be checked before a buffer of that size is made.
  if (at + 4 > size || !data.ReadAt(static_cast<std::int64_t>(at), lengthBytes, 4)) return false;
  const std::uint32_t length = ReadU32(lengthBytes, 0);
  // The PICF's length sizes the read: it must lie inside the stream.
  if (length < kPicfBorderAt + 2 || length > size - at) return false;
  const std::vector<std::uint8_t> picf = reader_.ReadStreamBlock(data, at, length, "a picture");
  // The natural size is stored before the drawing records are read, because ReadBlip uses it
  // through the same shape.
  props.naturalWidth = ReadS16(picf, kPicfGoalWidthAt);
  props.naturalHeight = ReadS16(picf, kPicfGoalHeightAt);
  scaleX = static_cast<std::int32_t>(ReadU16(picf, kPicfScaleXAt));
  scaleY = static_cast<std::int32_t>(ReadU16(picf, kPicfScaleYAt));
  border = (ReadU16(picf, kPicfBorderAt) & 0x0F) == 1;
  // The header length is cut to the size of the block, since a subspan that starts past the end is
  // undefined behaviour.
  const std::size_t header = std::min<std::size_t>(ReadU16(picf, kPicfHeaderAt), picf.size());
  const std::span<const std::uint8_t> content = std::span<const std::uint8_t>(picf).subspan(header);
  const std::uint32_t mapMode = ReadU16(picf, kPicfMapModeAt);
  // These are the Windows mapping modes. What follows the header is then the metafile itself,
  // without any drawing records around it.
  if (mapMode >= 1 && mapMode <= 8) {
    shape.graphic.metafileMapMode = static_cast<std::int32_t>(mapMode);
    shape.graphic.metafileExtX = ReadS16(picf, kPicfExtXAt);
    shape.graphic.metafileExtY = ReadS16(picf, kPicfExtYAt);
    shape.graphic.isWindowsMetafile = 1;
    AttachPicture(shape, kGraphicMetafile, content, Backing());
    return true;
  }
  // No drawing records are read in these cases, but the size and scale found so far remain in use,
  // so the result is still true.
  if (mapMode == 98 || mapMode == 99 || !reader_.IsWord97()) return true;
  ReadShapeRecords(content, shape, props);
  return true;
}

void TWordShapeReader::InsertPicture(std::optional<std::size_t> blip, const TFspa* fspa,
                                    const TShapeProps* props, bool inShapeField) {
  // A run marked as an OLE 2 object gets no shape here, whether inline or floating.
  if (reader_.RunChars()[kCharOle2] == 1) return;
  // Counted before the picture is read, so attempts that yield no picture use up the limit as
  // well.
  if (++picturesMade_ > limits::kMaxReadPictures)
    throw EFormatFailure(TFormatFailure::kTooLarge, "too many pictures");
  TDoc& document = reader_.Document();
  const int story = reader_.CurrentStory();
  auto shape = std::make_unique<TShape>();
  TShapeProps& shapeProps = shape->props;
  std::int32_t scaleX = kPerMille, scaleY = kPerMille;
  bool border = false;
  if (fspa) {
    // The indexed properties are copied first; the size, wrapping and position taken from the
    // anchor then override them.
    if (props) shapeProps = *props;
    shapeProps.naturalWidth = fspa->right - fspa->left;
    shapeProps.naturalHeight = fspa->bottom - fspa->top;
    // A shape can float only in the main text and the headers. In a footnote, inside a shape field
    // or in a document that forbids floating shapes it becomes inline, and the anchor's position
    // is not used.
    const bool inline_ = document.Flag(kFlagNoFloatingShapes) ||
                         (story != kWordMain && story != kWordHeaders) || inShapeField;
    shapeProps.wrapType = inline_ ? kWrapInline : fspa->Wrap();
    if (shapeProps.wrapType != kWrapInline) {
      shapeProps.floatRect = {fspa->left, fspa->top, fspa->right, fspa->bottom};
      shapeProps.wrapSide = fspa->WrapSide();
      shapeProps.Set(kPropPosRelH, fspa->HorizontalBase());
      shapeProps.Set(kPropPosRelV, fspa->VerticalBase());
      if (fspa->BelowText()) shapeProps.Set(kPropBehindDocument, 1);
    }
  } else if (!ReadInlinePicture(*shape, shapeProps, scaleX, scaleY, border)) {
    return;
  }
  // A scale in the piece's modifier takes precedence over the PICF's, separately for each
  // direction; 0 leaves the one already read.
  const std::array<std::int32_t, 2>& modifierScale = reader_.PictureScale();
  if (modifierScale[0] != 0) scaleX = modifierScale[0];
  if (modifierScale[1] != 0) scaleY = modifierScale[1];
  // Only now is the natural size taken from the anchor in place, which ReadBlip needs for
  // metafiles. An inline picture has been read by ReadInlinePicture already.
  if (fspa && blip && *blip < store_.size()) ReadBlip(store_[*blip], true, *shape);
  if (shape->IsHorizontalLine()) MakeHorizontalRulePicture(*shape, Backing());
  // A shape without a picture is discarded before the document or the text knows of it.
  if (shape->graphic.Kind() == kGraphicNone) return;

  // An empty or reversed rectangle would give a size of 0 or less; one unit is the least that is
  // kept.
  shapeProps.naturalWidth = std::max(shapeProps.naturalWidth, 1);
  shapeProps.naturalHeight = std::max(shapeProps.naturalHeight, 1);
  // Thousandths become percent, rounded down: 1000 gives 100 and 455 gives 45. A scale of 0 is
  // raised to 1 percent, and 1000 percent is the upper bound.
  shapeProps.scaleX = std::clamp(scaleX / 10, 1, 1000);
  shapeProps.scaleY = std::clamp(scaleY / 10, 1, 1000);
  (void)border;  // the model keeps no picture border
  if (!shapeProps.Has(kPropShapeType)) shapeProps.Set(kPropShapeType, kShapeTypePictureFrame);
  if (story == kWordHeaders) shape->layer = 3;
  // Moving the pointer into the list does not move the shape itself, so this reference stays valid
  // after ownership passes to the document.
  TShape& added = *shape;
  document.Shapes.push_back(std::move(shape));
  if (added.props.wrapType == kWrapInline) {
    reader_.AppendTag(kTagShape, added.Ref());
    return;
  }
  // A floating shape is represented by an empty field at its anchor, with a start and an end tag.
  // Field and shape point to each other, and the context takes over the field before its reference
  // goes into the text.
  auto anchor = NewFieldOfKind(kFieldShapeAnchor);
  anchor->shape = &added;
  TField& field = reader_.Context().AddDocumentField(std::move(anchor));
  added.anchor = &field;
  reader_.AppendTag(kTagFieldStart, field.Ref());
  reader_.AppendTag(kTagFieldEnd, field.Ref());
}

// ---- Entry points ---------------------------------------------------------------------------

void TWordShapeReader::InsertInlinePicture(bool inShapeField) {
  InsertPicture(std::nullopt, nullptr, nullptr, inShapeField);
}

void TWordShapeReader::InsertFloatingShape(bool inShapeField,
                                          const std::function<void(std::int32_t)>& insertTextBox) {
  if (!reader_.IsWord97()) return;
  const int story = reader_.CurrentStory();
  const std::span<const std::uint8_t> anchors =
      story == kWordHeaders ? anchorsHeader_ : anchorsMain_;
  const TPlc plc(anchors, kFspaSize);
  // The anchors' CPs count from the start of their own story.
  const std::int32_t cp = reader_.CurrentCp() - reader_.StoryStart(story);
  // Finds the first anchor at or after the CP, which needs the anchors in ascending order. Only an
  // exact match counts; otherwise the character shows nothing.
  std::size_t low = 0, high = plc.Count();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (plc.Cp(middle) < cp) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == plc.Count() || plc.Cp(low) != cp) return;
  const std::optional<TFspa> fspa = ParseFspa(plc.Data(low));
  // When the anchor's id names no picture, the ids 1024 below it are tried
  // in turn, down to the first 1024.
  const auto spid = static_cast<std::uint32_t>(fspa->spid);
  const std::uint32_t residue = spid % kSpidStep;
  // The search begins just above the anchor's own id and steps down: for 3074, whose remainder is
  // 2, the candidates are 3074, 2050, 1026 and 2, as far as they are indexed. Another remainder
  // means that the candidates are used up.
  for (auto at = shapes_.upper_bound({residue, spid}); at != shapes_.begin();) {
    --at;
    if (at->first.first != residue || at->first.second == 0) break;
    const TIndexedShape& indexed = *at->second;
    // Built afresh for each candidate, so properties of one without a picture do not reach the
    // next.
    TShapeProps props;
    props.Set(kPropShapeType, kShapeTypePictureFrame);
    props.zOrder = indexed.zOrder;
    TShapeFindings found;
    ReadProps(indexed.fopts, props, found, true);
    // The first candidate whose blip id lies in the store is inserted and ends the search.
    if (found.blip) {
      InsertPicture(found.blip, &*fspa, &props, inShapeField);
      return;
    }
    if (found.textBox >= 0 && (story == kWordMain || story == kWordHeaders))
      insertTextBox(found.textBox);
  }
}

}  // namespace qm::doc
