/*
 * Carries out the program's canvas operations with QPainter, either on an RGB32 image the canvas
 * owns or through a painter lent by the caller. For text, the bytes of a font's face are cached,
 * cut down to a single face if they are a collection, and loaded into a raw font that stays with
 * the shared font; a face that yields no valid raw font is drawn as boxes. Live raw fonts are
 * listed so that an exit handler can empty them. The install functions offer this canvas and Qt's
 * palette to the rest of the program.
 */
#include "platform/gui/QtCanvas.h"

#include <QBuffer>
#include <QByteArray>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QList>
#include <QPainterPath>
#include <QPalette>
#include <QPen>
#include <QPointF>
#include <QRawFont>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "core/pictures/Bitmap.h"
#include "core/FontManager.h"
#include "platform/gui/GuiApplication.h"

namespace qm::platform {
namespace {


// Goes by width and height because QRect's own right and bottom are the last pixel inside, while a
// TBoxRect ends one past it.
QRect ToQRect(const TBoxRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Font files store numbers with the high byte first. A read outside the data gives 0, so callers
// may pass offsets taken from the file unchecked.
std::uint32_t ReadU32(const QByteArray& data, qsizetype at) {
  if (at < 0 || at + 4 > data.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + at);
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

std::uint16_t ReadU16(const QByteArray& data, qsizetype at) {
  if (at < 0 || at + 2 > data.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + at);
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

void PutU32(QByteArray& data, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    data.append(static_cast<char>((value >> shift) & 0xFF));
}

// One 16-byte record of the table directory, its fields in file order. The offset counts from the
// start of the data, also for a face inside a collection.
struct TTableRecord {
  std::uint32_t tag, checksum, offset, length;
};

// The table directory of the face whose offset table starts at `at`; empty
// when it runs past the data.
std::vector<TTableRecord> TableDirectory(const QByteArray& data, qsizetype at) {
  std::vector<TTableRecord> tables;
  const std::uint16_t count = ReadU16(data, at + 4);
  // The header takes 12 bytes and each record 16, so 10 tables need 172 bytes from `at`.
  if (at + 12 + 16 * qsizetype{count} > data.size()) return {};
  for (std::uint16_t i = 0; i < count; ++i) {
    const qsizetype record = at + 12 + 16 * qsizetype{i};
    const TTableRecord table{ReadU32(data, record), ReadU32(data, record + 4),
                             ReadU32(data, record + 8), ReadU32(data, record + 12)};
    // One table outside the data rejects the whole face. TableEquals and SingleFace rely on this
    // when they read tables without further checks.
    if (qsizetype{table.offset} + qsizetype{table.length} > data.size()) return {};
    tables.push_back(table);
  }
  return tables;
}

bool TableEquals(const QByteArray& data, const TTableRecord& table,
                 const std::vector<std::uint8_t>& expected) {
  // The lengths are compared first, so memcmp stays within both buffers.
  return table.length == expected.size() &&
         std::memcmp(data.constData() + table.offset, expected.data(), expected.size()) == 0;
}

// A font collection holds several faces; QRawFont reads only the first, so
// the face that measuring used is copied out into a font of its own. It is
// found by its head and name tables.
QByteArray SingleFace(const QByteArray& data, const IFontFace& face) {
  if (!data.startsWith("ttcf")) return data;
  const std::vector<std::uint8_t> head = face.FontData(MakeTableTag("head"));
  const std::vector<std::uint8_t> name = face.FontData(MakeTableTag("name"));
  // The limit bounds the loop when a damaged file claims a huge number of faces.
  const std::uint32_t faces = std::min<std::uint32_t>(ReadU32(data, 8), 4096);
  for (std::uint32_t i = 0; i < faces; ++i) {
    const qsizetype at = ReadU32(data, 12 + 4 * qsizetype{i});
    const std::vector<TTableRecord> tables = TableDirectory(data, at);
    bool headMatches = false, nameMatches = false;
    for (const TTableRecord& table : tables) {
      if (table.tag == MakeTableTag("head")) headMatches = TableEquals(data, table, head);
      if (table.tag == MakeTableTag("name")) nameMatches = TableEquals(data, table, name);
    }
    // Both tables have to match, as faces of a collection may share one of them. A face whose
    // directory could not be read is passed over.
    if (tables.empty() || !headMatches || !nameMatches) continue;
    QByteArray font;
    PutU32(font, ReadU32(data, at));
    // The table count and the search fields that follow it are copied unchanged, because the new
    // font has the same number of tables.
    font.append(data.mid(at + 4, 8));
    // Table data starts right after the directory: at 12 + 160 = 172 for 10 tables.
    std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(tables.size());
    for (const TTableRecord& table : tables) {
      for (std::uint32_t value : {table.tag, table.checksum, offset, table.length}) {
        PutU32(font, value);
      }
      // Each table is rounded up to a multiple of four, so one of 10 bytes takes 12. The padding
      // written below must come to the same size, or the offsets would point into the wrong table.
      offset += (table.length + 3) & ~3u;
    }
    for (const TTableRecord& table : tables) {
      font.append(data.mid(table.offset, table.length));
      while (font.size() % 4 != 0) font.append('\0');
    }
    return font;
  }
  // With no matching face the collection goes back whole.
  return data;
}

// The font data of each face, read once.
const QByteArray& FaceData(const IFontFace& face) {
  struct TEntry {
    std::string family;
    QByteArray data;
  };
  static std::map<const IFontFace*, TEntry> cache;
  auto found = cache.find(&face);
  // The cache is keyed by address, and a new face may be created where an old one was freed.
  // Comparing the family name catches that when the names differ, and the entry is then read anew.
  if (found == cache.end() || found->second.family != face.FamilyName()) {
    const std::vector<std::uint8_t> bytes = face.FontData(0);
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    found = cache.insert_or_assign(&face, TEntry{face.FamilyName(), SingleFace(data, face)}).first;
  }
  return found->second.data;
}

// What a shared font keeps for drawing: its raw font, invalid for a face
// without font data.
struct TRawFontData;

// Qt's font and painting statics go when the process exits, possibly
// before ours (the font manager's shared fonts, the shared bitmap). A
// handler registered once Qt's font statics exist runs before they go and
// frees what we hold of Qt while it still stands.
// Kept for the whole process: shared fonts outlive every static of ours.
std::set<TRawFontData*>& LiveRawFonts() {
  static auto* fonts = new std::set<TRawFontData*>();
  return *fonts;
}

// Enters itself in the live list while it exists, so that ReleaseQtObjects can reach its raw font.
// It cannot be copied, since the list holds its address.
struct TRawFontData {
  std::unique_ptr<QRawFont> raw = std::make_unique<QRawFont>();
  TRawFontData() { LiveRawFonts().insert(this); }
  TRawFontData(const TRawFontData&) = delete;
  TRawFontData& operator=(const TRawFontData&) = delete;
  ~TRawFontData() { LiveRawFonts().erase(this); }
};

void ReleaseQtObjects() {
  ReleaseServiceBitmap();
  // Each raw font is replaced by an empty one rather than by null: RawFontOf still dereferences
  // it, and DrawGlyphs, finding it invalid, draws boxes.
  for (TRawFontData* data : LiveRawFonts()) data->raw = std::make_unique<QRawFont>();
}

// Registers the exit handler once, however often it is called.
void WatchForExit() {
  static const bool registered = [] {
    std::atexit(ReleaseQtObjects);
    return true;
  }();
  (void)registered;
}

// Makes the raw font at the first drawing and keeps it in the font's rendererData. An entry is
// stored for a face without data too, so the load is not tried again. The cast back is unchecked,
// so rendererData must hold nothing but a TRawFontData.
const QRawFont& RawFontOf(TSharedFont& font) {
  if (!font.rendererData) {
    auto data = std::make_shared<TRawFontData>();
    const IFontFace& face = font.Scaled().Face();
    const QByteArray& bytes = FaceData(face);
    if (!bytes.isEmpty()) {
      data->raw->loadFromData(bytes, font.Scaled().EmPixels(), QFont::PreferNoHinting);
      // Comes after the load because exit handlers run in the reverse order of registration;
      // registered earlier, ours could run after Qt's font statics are gone.
      WatchForExit();
    }
    font.rendererData = std::move(data);
  }
  return *static_cast<TRawFontData*>(font.rendererData.get())->raw;
}

// A view of our bitmap as a Qt image: over the bitmap's own rows where Qt
// has the format, else (4 bits) over a converted copy kept in `converted`.
QImage ImageOf(const TBitmap& bitmap, TBitmap& converted) {
  const auto palette = [&](int entries) {
    // The table starts out black, so indices beyond a short palette still have an entry; surplus
    // palette colours are ignored.
    QList<QRgb> table(entries, qRgb(0, 0, 0));
    const auto count =
        std::min<qsizetype>(entries, static_cast<qsizetype>(bitmap.Palette().size()));
    for (qsizetype i = 0; i < count; ++i) {
      const TPaletteEntry& entry = bitmap.Palette()[static_cast<std::size_t>(i)];
      table[i] = qRgb(entry.red, entry.green, entry.blue);
    }
    return table;
  };
  const auto view = [&](const TBitmap& source, QImage::Format format) {
    // The image only points at the rows and does not own them, so the source bitmap must outlive
    // it.
    return QImage(source.Row(0), source.Width(), source.Height(),
                  static_cast<qsizetype>(source.Stride()), format);
  };
  switch (bitmap.BitsPerPixel()) {
    case 1: {
      QImage image = view(bitmap, QImage::Format_Mono);
      image.setColorTable(palette(2));
      return image;
    }
    case 8: {
      QImage image = view(bitmap, QImage::Format_Indexed8);
      image.setColorTable(palette(256));
      return image;
    }
    case 24:
      return view(bitmap, QImage::Format_BGR888);
    case 32:
      return view(bitmap, QImage::Format_RGB32);
    default:
      // The image looks into `converted`, which is why the caller owns that bitmap and must keep
      // it until the drawing is done.
      converted = bitmap;
      converted.ConvertTo(32);
      return view(converted, QImage::Format_RGB32);
  }
}

}  // namespace

// Sizes below 1 are raised to 1, because a QImage without pixels is null and cannot be painted on.
TQtCanvas::TQtCanvas(std::int32_t width, std::int32_t height)
    : image_(
          std::make_unique<QImage>(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32)),
      extent_{0, 0, std::max(width, 1), std::max(height, 1)},
      clip_(extent_) {
  image_->fill(Qt::white);
  ownPainter_ = std::make_unique<QPainter>(image_.get());
  painter_ = ownPainter_.get();
}

// Draws through a painter that stays the caller's. There is no image behind such a canvas, so
// Pixels gives null, Copy an empty image, and CopyFrom with it as the source does nothing.
TQtCanvas::TQtCanvas(QPainter& painter, const QRect& extent)
    : painter_(&painter),
      extent_{extent.left(), extent.top(), extent.left() + extent.width(),
              extent.top() + extent.height()},
      clip_(extent_) {}

TQtCanvas::~TQtCanvas() {
  // Ending the painter first lets go of the image before either member is destroyed, whatever
  // their order in the class.
  if (ownPainter_) ownPainter_->end();
}

void TQtCanvas::SetClipRect(const TBoxRect& rect) {
  clip_ = IntersectRects(rect, extent_);
  // Rectangles that do not meet may intersect to one with crossed edges. It is replaced by a
  // zero-sized one at the corner of the extent, so that ToQRect gets sane sizes and later fills
  // come out empty.
  if (IsRectEmpty(clip_)) clip_ = {extent_.left, extent_.top, extent_.left, extent_.top};
  painter_->setClipRect(ToQRect(clip_));
}

void TQtCanvas::FillRect(const TBoxRect& rect, TColor color) {
  const TBoxRect r = IntersectRects(rect, clip_);
  if (IsRectEmpty(r)) return;
  painter_->fillRect(ToQRect(r), ToQColor(color));
}

void TQtCanvas::InvertRect(const TBoxRect& rect) {
  const TBoxRect r = IntersectRects(rect, clip_);
  if (IsRectEmpty(r)) return;
  painter_->save();
  // XOR with white flips every colour bit, so a second call restores the picture: 0x123456 becomes
  // 0xEDCBA9 and back. The mode would affect later drawing, hence the save and restore.
  painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter_->fillRect(ToQRect(r), Qt::white);
  painter_->restore();
}

void TQtCanvas::DrawGlyphs(const TGlyphRun& run) {
  // Every glyph needs a position of its own; a run with fewer positions than glyphs is not drawn
  // at all.
  if (!run.font || run.glyphs.empty() || run.x.size() < run.glyphs.size()) return;
  const QRawFont& raw = RawFontOf(*run.font);
  if (!raw.isValid()) {
    DrawBoxGlyphs(run);
    return;
  }
  // A font stretched horizontally is drawn scaled about the first glyph.
  const TScaledFont& scaled = run.font->Scaled();
  const std::int32_t unitsPerEm = std::max(scaled.Face().Metrics().unitsPerEm, 1);
  // The width of an em over its height in pixels: 30 over 20 gives 1.5. The lower limits of 1 keep
  // the division defined.
  const double xScale =
      static_cast<double>(scaled.Horizontal(unitsPerEm)) / std::max(scaled.EmPixels(), 1);
  const std::int32_t x0 = run.x.front();
  QList<quint32> glyphs;
  QList<QPointF> positions;
  glyphs.reserve(static_cast<qsizetype>(run.glyphs.size()));
  positions.reserve(static_cast<qsizetype>(run.glyphs.size()));
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    glyphs.push_back(run.glyphs[i]);
    // The painter's scale will multiply the positions again, so they are divided here: at 1.5 an
    // offset of 30 is stored as 20 and lands on 30.
    positions.push_back(QPointF((run.x[i] - x0) / xScale, 0.0));
  }
  const TFakedStyles faked = FakedStyles(*run.font);
  painter_->save();
  painter_->setPen(ToQColor(run.color));
  // The origin moves to the first glyph on the baseline before scaling and slanting, so that both
  // leave this point where it is.
  painter_->translate(x0, run.baseline);
  if (xScale != 1.0) painter_->scale(xScale, 1.0);
  // A slant about the baseline: what stands above it leans right.
  if (faked.italic) painter_->shear(-kFakeItalicSlant, 0);
  // A faked bold fills the outlines and strokes them in the same colour, which thickens each stem
  // by half the pen's width on either side.
  if (faked.bold) {
    QPainterPath outlines;
    for (qsizetype i = 0; i < glyphs.size(); ++i)
      outlines.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i]));
    const QColor color = ToQColor(run.color);
    painter_->fillPath(outlines, color);
    painter_->strokePath(outlines, QPen(color, scaled.EmPixels() * kFakeBoldStrokePerEm));
  } else {
    QGlyphRun glyphRun;
    glyphRun.setRawFont(raw);
    glyphRun.setGlyphIndexes(glyphs);
    glyphRun.setPositions(positions);
    painter_->drawGlyphRun(QPointF(0, 0), glyphRun);
  }
  painter_->restore();
}

// A face without font data (a test face, the stand-in for a missing font)
// shows each visible glyph as an empty box over its advance, and a few
// punctuation marks as simple shapes, so that leaders and marks stay
// recognisable.
void TQtCanvas::DrawBoxGlyphs(const TGlyphRun& run) {
  const TScaledFont& scaled = run.font->Scaled();
  // In whole pixels: an em of 20 gives boxes 14 high and dots of 2.
  const std::int32_t height = std::max(1, scaled.EmPixels() * 7 / 10);
  const std::int32_t dot = std::max(1, scaled.EmPixels() / 8);
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    // The run may carry fewer characters than glyphs; a glyph without one is treated as an
    // ordinary letter and gets a box.
    const char32_t c = i < run.chars.size() ? run.chars[i] : U'x';
    if (c <= U' ' || c == 0xA0 || c == 0x3000) continue;
    // The distance to the next glyph counts when it is positive, so boxes follow the run's own
    // spacing. The last glyph, or one whose successor does not lie further right, takes the face's
    // advance.
    const std::int32_t advance = i + 1 < run.glyphs.size() && run.x[i + 1] > run.x[i]
                                     ? run.x[i + 1] - run.x[i]
                                     : scaled.Horizontal(scaled.Face().GlyphAdvance(run.glyphs[i]));
    const std::int32_t left = run.x[i], right = run.x[i] + advance;
    const std::int32_t middle = (left + right) / 2;
    const std::int32_t base = run.baseline;
    // Each mark ends with continue and goes on to the next glyph; only the default case reaches
    // the box below the switch.
    switch (c) {
      case U'.':
        FillRect({middle - dot / 2, base - dot, middle - dot / 2 + dot, base}, run.color);
        continue;
      case 0xB7:
        FillRect({middle - dot / 2, base - height / 2 - dot / 2, middle - dot / 2 + dot,
                  base - height / 2 - dot / 2 + dot},
                 run.color);
        continue;
      case U'-':
        FillRect(
            {left + 1, base - height / 2 - dot / 2, right - 1, base - height / 2 - dot / 2 + dot},
            run.color);
        continue;
      case U'_':
        FillRect({left, base + 1, right, base + 1 + dot}, run.color);
        continue;
      case 0xB0:
        FrameRect(*this, {middle - 2, base - height, middle + 2, base - height + 4}, run.color);
        continue;
      case 0xB6: {
        // A pilcrow: a filled bowl left of two stems.
        const std::int32_t stem = left + std::max(2, advance / 2);
        FillRect({left + 1, base - height, stem, base - height + height / 2}, run.color);
        FillRect({stem, base - height, stem + 1, base}, run.color);
        FillRect({stem + 2, base - height, stem + 3, base}, run.color);
        FillRect({stem, base - height, stem + 3, base - height + 1}, run.color);
        continue;
      }
      case 0xA4: {
        // A currency sign: a small ring with a tick at each corner.
        const std::int32_t side = std::max(3, std::min(advance - 2, height / 2));
        const TBoxRect ring{middle - side / 2, base - height / 2 - side / 2,
                            middle - side / 2 + side, base - height / 2 - side / 2 + side};
        FrameRect(*this, ring, run.color);
        for (const TBoxPoint corner :
             {TBoxPoint{ring.left - 1, ring.top - 1}, TBoxPoint{ring.right, ring.top - 1},
              TBoxPoint{ring.left - 1, ring.bottom}, TBoxPoint{ring.right, ring.bottom}}) {
          FillRect({corner.x, corner.y, corner.x + 1, corner.y + 1}, run.color);
        }
        continue;
      }
      default:
        break;
    }
    // The box leaves a pixel free on each side, so an advance of 2 would have no width left.
    if (advance < 3) continue;
    FrameRect(*this, {left + 1, base - height, right - 1, base}, run.color);
  }
}

void TQtCanvas::DrawPolyline(std::span<const TBoxPoint> points, TColor color, std::int32_t width,
                             TPenStyle style) {
  if (points.size() < 2) return;
  QPen pen(ToQColor(color));
  pen.setWidth(std::max(width, 1));
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  // Dash lengths count in pen widths: a pen of 2 draws 2 pixels and skips 2. The flat caps set
  // above keep the dots from growing into the gaps.
  if (style == TPenStyle::kDotted) pen.setDashPattern({1.0, 1.0});
  QList<QPoint> qpoints;
  qpoints.reserve(static_cast<qsizetype>(points.size()));
  for (const TBoxPoint& p : points) qpoints.push_back(QPoint(p.x, p.y));
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setPen(pen);
  painter_->drawPolyline(qpoints.constData(), static_cast<int>(qpoints.size()));
  painter_->restore();
}

// Stretches the whole bitmap over the rectangle. The clip is not applied here by hand; the
// painter's own clip from SetClipRect cuts the result.
void TQtCanvas::DrawBitmap(const TBoxRect& rect, const TBitmap& bitmap) {
  if (IsRectEmpty(rect) || bitmap.Empty()) return;
  TBitmap converted;
  const QImage image = ImageOf(bitmap, converted);
  painter_->save();
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter_->drawImage(ToQRect(rect), image);
  painter_->restore();
}

// Copies the rectangle to the same coordinates it has in the source, without scaling. A source of
// another class, or one without an image, is silently ignored.
void TQtCanvas::CopyFrom(ICanvas& source, const TBoxRect& rect) {
  const auto* bitmap = dynamic_cast<TQtCanvas*>(&source);
  if (!bitmap || !bitmap->image_) return;
  const TBoxRect r = IntersectRects(rect, bitmap->extent_);
  if (IsRectEmpty(r)) return;
  painter_->drawImage(QPoint(r.left, r.top), *bitmap->image_, ToQRect(r));
}

// Gives direct access to the image's rows. The result is a member that the next call fills in
// again, and it points into the image, so it must not be used after the canvas is gone.
const TPixelRows* TQtCanvas::Pixels() {
  if (!image_) return nullptr;
  // The raster engine draws at once, so earlier drawing is in the rows.
  rows_.bits = reinterpret_cast<std::uint32_t*>(image_->bits());
  rows_.width = image_->width();
  rows_.height = image_->height();
  // Counted in pixels, not bytes: a row of 400 bytes has a stride of 100.
  rows_.stride = image_->bytesPerLine() / 4;
  return &rows_;
}

QImage TQtCanvas::Copy(const TBoxRect& rect) const {
  if (!image_) return {};
  // QImage takes a rectangle with neither width nor height as a request for the whole image.
  return image_->copy(ToQRect(rect));
}

QColor ToQColor(TColor color) {
  return QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
                static_cast<int>(BlueOf(color)));
}

void InstallQtBitmapFactory() {
  SetBitmapFactory([](std::int32_t width, std::int32_t height) -> std::unique_ptr<ICanvas> {
    return std::make_unique<TQtCanvas>(width, height);
  });
}

void InstallQtSystemColors() {
  SetSystemColorLookup([](int index) -> TColor {
    const QPalette palette = QGuiApplication::palette();
    // Index 5 gets the palette's background for text fields, every other index its text colour.
    // The palette is fetched at each lookup, so a changed colour scheme is followed.
    const QColor color = palette.color(index == 5 ? QPalette::Base : QPalette::Text);
    return MakeRgb(static_cast<std::uint32_t>(color.red()),
                   static_cast<std::uint32_t>(color.green()),
                   static_cast<std::uint32_t>(color.blue()));
  });
}

void EnsureGuiApplication(TGuiApplicationMaker make) {
  // An application that already exists is kept, and the numeric locale is then left as it is.
  if (QGuiApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    // Without a display or a chosen platform plugin, Qt would abort at start; the offscreen plugin
    // needs neither.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Qt keeps a reference to argc and the argv pointer for as long as the application lives, so
  // these must be static.
  static int argc = 1;
  static char name[] = "quilmere";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* application = make ? make(argc, argv) : new QGuiApplication(argc, argv);
  (void)application;
  // Qt set the C library's locale from the environment; numbers written to
  // and read from files keep the point whatever the user's decimal comma.
  // QLocale, which the window's own texts follow, is not affected.
  std::setlocale(LC_NUMERIC, "C");
}

void EnsureGuiApplication() { EnsureGuiApplication(nullptr); }

bool SavePng(const TQtCanvas& canvas, const QString& path) {
  const QImage* image = canvas.Image();
  // False when the canvas has no image or the file cannot be written.
  return image && image->save(path, "PNG");
}

}  // namespace qm::platform
