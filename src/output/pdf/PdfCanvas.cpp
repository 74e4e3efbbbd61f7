#include "output/pdf/PdfCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/pictures/Bitmap.h"
#include "core/FontManager.h"
#include "core/Fonts.h"
#include "core/FormatTypes.h"
#include "formats/text/PlainText.h"
#include "output/pdf/PdfStrings.h"

namespace qm {
namespace {

// A glyph is moved to layout's x when the text's own advances have drifted
// further than this from it (points).
constexpr double kMaxDrift = 0.1;

// Runs drawn on baselines this close (points) share a text line.
constexpr double kSameLine = 1e-6;

// "r g b rg", or "v g" for a grey; the stroking operators when asked.
void AppendColor(std::string& out, TColor color, bool stroke) {
  const std::uint32_t red = RedOf(color), green = GreenOf(color), blue = BlueOf(color);
  AppendPdfNumber(out, red / 255.0);
  if (red == green && green == blue) {
    out += stroke ? " G\n" : " g\n";
    return;
  }
  out += ' ';
  AppendPdfNumber(out, green / 255.0);
  out += ' ';
  AppendPdfNumber(out, blue / 255.0);
  out += stroke ? " RG\n" : " rg\n";
}

// A glyph id as the two bytes of a literal string, escaped where the
// string's syntax would read them otherwise (a bare carriage return would
// be read as a line feed).
void AppendGlyphBytes(std::string& out, std::uint32_t glyph) {
  for (const char byte : {static_cast<char>(glyph >> 8), static_cast<char>(glyph)}) {
    if (byte == '\r') {
      out += "\\r";
      continue;
    }
    if (byte == '(' || byte == ')' || byte == '\\') out += '\\';
    out += byte;
  }
}

// The value as a reader has it once written with AppendPdfNumber.
double AsWritten(double value) { return std::round(value * 1e4) / 1e4; }

std::u16string CodePointText(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  c -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

// A text page's content is some tens of kilobytes: room for it at once
// spares the string's regrowth.
constexpr std::size_t kContentReserve = 32 * 1024;

}  // namespace

std::uint32_t TPdfImages::FromBitmap(const TBitmap& bitmap) {
  std::string samples;
  samples.reserve(static_cast<std::size_t>(bitmap.Width()) * bitmap.Height() * 3);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t rgb = bitmap.PixelRgb(x, y);
      samples += static_cast<char>(rgb >> 16);
      samples += static_cast<char>(rgb >> 8);
      samples += static_cast<char>(rgb);
    }
  }
  const std::string width = std::to_string(bitmap.Width());
  if (const std::uint32_t found = Find('B', width, samples)) return found;
  TPdfObject& image = pdf_.NewObject(false);
  image.Add("/Type/XObject/Subtype/Image/ColorSpace/DeviceRGB/BitsPerComponent 8");
  image.AddInt("Width", bitmap.Width());
  image.AddInt("Height", bitmap.Height());
  image.stream = std::move(samples);
  Remember('B', width, image);
  return image.Number();
}

std::size_t TPdfImages::Key(char kind, std::string_view shape, std::string_view stream) {
  const std::hash<std::string_view> hash;
  return hash(stream) ^ (hash(shape) * 31 + static_cast<std::size_t>(kind));
}

std::uint32_t TPdfImages::Find(char kind, std::string_view shape, std::string_view stream) {
  const auto [begin, end] = stored_.equal_range(Key(kind, shape, stream));
  for (auto candidate = begin; candidate != end; ++candidate) {
    const TStoredImage& image = candidate->second;
    const std::optional<std::string>& kept = pdf_.Object(image.object).stream;
    if (image.kind == kind && image.shape == shape && kept && *kept == stream) return image.object;
  }
  return 0;
}

void TPdfImages::Remember(char kind, std::string_view shape, const TPdfObject& image) {
  stored_.emplace(Key(kind, shape, *image.stream),
                  TStoredImage{kind, std::string(shape), image.Number()});
}

std::optional<TJpegInfo> ReadJpegInfo(std::span<const std::uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
  TJpegInfo info;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (jpeg[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = jpeg[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    const std::size_t length = (jpeg[at + 2] << 8) | jpeg[at + 3];
    if (length < 2 || at + 2 + length > jpeg.size()) return std::nullopt;
    const std::uint8_t* body = jpeg.data() + at + 4;
    if (marker == 0xEE && length >= 7 && std::equal(body, body + 5, "Adobe")) info.adobe = true;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && length >= 8) {
      info.height = (body[1] << 8) | body[2];
      info.width = (body[3] << 8) | body[4];
      info.components = body[5];
      if (info.width <= 0 || info.height <= 0) return std::nullopt;
      if (info.components != 1 && info.components != 3 && info.components != 4) return std::nullopt;
      return info;
    }
    at += 2 + length;
  }
  return std::nullopt;
}

std::uint32_t TPdfImages::FromJpeg(std::span<const std::uint8_t> jpeg) {
  const std::optional<TJpegInfo> info = ReadJpegInfo(jpeg);
  if (!info) return 0;
  std::string bytes(jpeg.begin(), jpeg.end());
  if (const std::uint32_t found = Find('J', {}, bytes)) return found;
  TPdfObject& image = pdf_.NewObject(false);
  image.Add("/Type/XObject/Subtype/Image/BitsPerComponent 8/Filter/DCTDecode/ColorSpace");
  image.Add(info->components == 1   ? "/DeviceGray"
            : info->components == 3 ? "/DeviceRGB"
                                    : "/DeviceCMYK");
  if (info->components == 4 && info->adobe) image.Add("/Decode[1 0 1 0 1 0 1 0]");
  image.AddInt("Width", info->width);
  image.AddInt("Height", info->height);
  image.uncompressed = true;
  image.stream = std::move(bytes);
  Remember('J', {}, image);
  return image.Number();
}

TPdfCanvas::TPdfCanvas(TPdfFonts& fonts, TPdfImages& images, std::int32_t width,
                       std::int32_t height, double resolution, double pageHeightPoints)
    : fonts_(fonts),
      images_(images),
      width_(width),
      height_(height),
      resolution_(resolution),
      pageHeight_(pageHeightPoints),
      clip_{0, 0, width, height},
      writtenClip_(clip_) {
  content_.reserve(kContentReserve);
}

std::string TPdfCanvas::RectPath(const TBoxRect& rect) const {
  return Number(ToPoints(rect.left)) + ' ' + Number(ToPageY(rect.bottom)) + ' ' +
         Number(ToPoints(rect.right - rect.left)) + ' ' + Number(ToPoints(rect.bottom - rect.top)) +
         " re\n";
}

void TPdfCanvas::SetClipRect(const TBoxRect& rect) { clip_ = IntersectRects(rect, Extent()); }

void TPdfCanvas::EndText() {
  EndGlyphArray();
  if (textOpen_) content_ += "ET\n";
  textOpen_ = false;
}

void TPdfCanvas::EndGlyphArray() {
  if (stringOpen_) content_ += ')';
  if (arrayOpen_ && !arrayMoves_) {
    // One string with no moves in it is shown by Tj, without the array.
    content_.erase(arrayStart_, 1);
    content_ += "Tj\n";
  } else if (arrayOpen_) {
    content_ += "]TJ\n";
  }
  stringOpen_ = arrayOpen_ = arrayMoves_ = false;
}

void TPdfCanvas::SyncClip() {
  if (clip_ == writtenClip_) return;
  EndText();
  if (writtenClip_ != Extent()) {
    content_ += "Q\n";
    state_ = clipSaved_;
  }
  writtenClip_ = clip_;
  if (clip_ != Extent()) {
    content_ += "q\n" + RectPath(clip_) + "W n\n";
    clipSaved_ = state_;
  }
}

void TPdfCanvas::SetFill(TColor color) {
  if (color == state_.fill) return;
  EndGlyphArray();
  AppendColor(content_, color, false);
  state_.fill = color;
}

void TPdfCanvas::SetStroke(TColor color, double lineWidth, double dash) {
  if (color != state_.stroke) {
    EndGlyphArray();
    AppendColor(content_, color, true);
    state_.stroke = color;
  }
  if (lineWidth != state_.lineWidth) {
    EndGlyphArray();
    content_ += Number(lineWidth) + " w\n";
    state_.lineWidth = lineWidth;
  }
  if (dash != state_.dash) {
    EndGlyphArray();
    content_ += dash > 0 ? "[" + Number(dash) + "] 0 d\n" : "[] 0 d\n";
    state_.dash = dash;
  }
}

void TPdfCanvas::SetFont(std::size_t slot, double size, double scale) {
  if (slot != state_.font || size != state_.size) {
    EndGlyphArray();
    content_ += "/F" + std::to_string(slot) + ' ' + Number(size) + " Tf\n";
    state_.font = slot;
    state_.size = size;
  }
  if (scale != state_.scale) {
    EndGlyphArray();
    content_ += Number(scale) + " Tz\n";
    state_.scale = scale;
  }
}

void TPdfCanvas::SetRender(int mode) {
  if (mode == state_.render) return;
  EndGlyphArray();
  content_ += std::to_string(mode) + " Tr\n";
  state_.render = mode;
}

void TPdfCanvas::MoveTo(double x, double y, double slant) {
  if (slant != slant_) {
    EndGlyphArray();
    content_ += "1 0 " + Number(slant) + " 1 " + Number(x) + ' ' + Number(y) + " Tm\n";
    lineX_ = penX_ = AsWritten(x);
    lineY_ = AsWritten(y);
    slant_ = slant;
    return;
  }
  // Along the same line the glyph array's own numbers move the pen.
  if (std::fabs(y - lineY_) < kSameLine) return;
  EndGlyphArray();
  const double dy = AsWritten(y - lineY_);
  // The line start moves along the slant of the text matrix as well.
  const double dx = AsWritten(x - lineX_ - dy * slant_);
  if (std::fabs(dx) < kSameLine && std::fabs(dy + state_.leading) < kSameLine) {
    content_ += "T*\n";
  } else if (std::fabs(dx) < kSameLine) {
    // Sets the leading too, for the lines below that follow at the same distance.
    content_ += "0 " + Number(dy) + " TD\n";
    state_.leading = -dy;
  } else {
    content_ += Number(dx) + ' ' + Number(dy) + " Td\n";
  }
  lineX_ += dx + dy * slant_;
  lineY_ += dy;
  penX_ = lineX_;
}

void TPdfCanvas::FillRect(const TBoxRect& rect, TColor color) {
  if (IsRectEmpty(rect)) return;
  SyncClip();
  EndText();
  SetFill(color);
  content_ += RectPath(rect) + "f\n";
}

std::size_t TPdfCanvas::FontSlot(TPdfFont* font) {
  const auto found = std::find(pageFonts_.begin(), pageFonts_.end(), font);
  if (found != pageFonts_.end()) return static_cast<std::size_t>(found - pageFonts_.begin()) + 1;
  pageFonts_.push_back(font);
  return pageFonts_.size();
}

void TPdfCanvas::DrawGlyphs(const TGlyphRun& run) {
  if (!run.font || run.glyphs.empty() || run.x.size() < run.glyphs.size()) return;
  const platform::TScaledFont& scaled = run.font->Scaled();
  TPdfFont* font = fonts_.FontFor(scaled.SharedFace());
  if (!font) return;
  const double size = AsWritten(ToPoints(scaled.EmPixels()));
  const std::int32_t unitsPerEm = scaled.Face().Metrics().unitsPerEm;
  const double width =
      size * (unitsPerEm > 0 ? scaled.Horizontal(unitsPerEm) / double(scaled.EmPixels()) : 1.0);
  if (size <= 0 || width <= 0) return;
  const auto [fakeBold, fakeItalic] = FakedStyles(*run.font);

  // Horizontal scaling to a hundredth of a per cent; the glyphs' advances
  // are the scaled ones a reader computes.
  const double scale = std::round(width / size * 1e4) / 100;
  if (scale <= 0) return;

  SyncClip();
  if (!textOpen_) {
    content_ += "BT\n";
    textOpen_ = true;
    lineX_ = lineY_ = slant_ = penX_ = 0;
  }
  // A faked bold stroke thickens the outlines, with the run's colour, solid.
  SetRender(fakeBold ? 2 : 0);
  if (fakeBold) SetStroke(run.color, size * kFakeBoldStrokePerEm, 0);
  SetFill(run.color);
  SetFont(FontSlot(font), size, scale);
  const double slant = fakeItalic ? kFakeItalicSlant : 0;
  const double y = ToPageY(run.baseline);
  const double unit = size * scale / 100 / 1000;
  // Glyphs that read as their characters share one array; one whose
  // ToUnicode text is another character's stands alone in a span that
  // carries its own text. Using a glyph twice records nothing new.
  // A bullet of a symbol font reads as the Unicode bullet it shows, as in
  // the plain text, not as the font's private code.
  const std::size_t count = run.glyphs.size();
  // A Symbol code drawn with a Unicode face reads as the character it shows.
  const TRegFont* documentFont = RegFontByRef(run.font->format[kCharFont]);
  const platform::IFontFace& face = run.font->Scaled().Face();
  const auto character = [&](std::size_t i) -> char32_t {
    if (i >= run.chars.size()) return 0;
    const char32_t c = run.chars[i];
    if (const char32_t shown = face.ShownCharacter(c); shown != c) return shown;
    return c > 0xFFFF ? c : SymbolBulletUnicode(documentFont, static_cast<char16_t>(c));
  };
  const auto reads = [&](std::size_t i) { return font->Use(run.glyphs[i], character(i)); };
  for (std::size_t from = 0; from < count;) {
    MoveTo(ToPoints(run.x[from]), y, slant);
    if (!reads(from)) {
      const std::string text = PdfHexString(PdfTextString(CodePointText(character(from))));
      EndGlyphArray();
      content_ += "/Span<</ActualText" + text + ">>BDC\n";
      WriteGlyphs(run, *font, from, from + 1, unit);
      EndGlyphArray();
      content_ += "EMC\n";
      ++from;
      continue;
    }
    std::size_t to = from + 1;
    while (to < count && reads(to)) ++to;
    WriteGlyphs(run, *font, from, to, unit);
    from = to;
  }
}

void TPdfCanvas::WriteGlyphs(const TGlyphRun& run, const TPdfFont& font, std::size_t from,
                             std::size_t to, double unit) {
  // Written straight into the content: this is the export's innermost loop.
  // In thousandths of the scaled em (`unit` points each), measured from
  // layout's x of the first glyph: where the text's own advances have
  // brought the pen, against where layout put each glyph.
  const double start = ToPoints(run.x[from]);
  double pen = (penX_ - start) / unit;
  const double drift = kMaxDrift / unit;
  if (!arrayOpen_) {
    arrayStart_ = content_.size();
    content_ += '[';
  }
  arrayOpen_ = true;
  for (std::size_t i = from; i < to; ++i) {
    const std::uint32_t glyph = run.glyphs[i];
    const double target = ToPoints(run.x[i] - run.x[from]) / unit;
    if (std::fabs(pen - target) > drift) {
      const double move = std::round(pen - target);
      if (stringOpen_) content_ += ')';
      stringOpen_ = false;
      AppendPdfNumber(content_, move);
      arrayMoves_ = true;
      pen -= move;
    }
    if (!stringOpen_) content_ += '(';
    stringOpen_ = true;
    AppendGlyphBytes(content_, glyph);
    pen += font.GlyphWidth(glyph);
  }
  penX_ = start + pen * unit;
}

void TPdfCanvas::DrawPolyline(std::span<const TBoxPoint> points, TColor color, std::int32_t width,
                              TPenStyle style) {
  if (points.size() < 2) return;
  SyncClip();
  EndText();
  const double lineWidth = ToPoints(std::max(width, 1));
  SetStroke(color, lineWidth, style == TPenStyle::kDotted ? lineWidth : 0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    content_ += Number(ToPoints(points[i].x)) + ' ' + Number(ToPageY(points[i].y)) +
                (i == 0 ? " m\n" : " l\n");
  }
  content_ += "S\n";
}

void TPdfCanvas::DrawImage(const TBoxRect& rect, std::uint32_t image) {
  auto found = std::find(pageImages_.begin(), pageImages_.end(), image);
  if (found == pageImages_.end()) found = pageImages_.insert(pageImages_.end(), image);
  SyncClip();
  EndText();
  content_ += "q\n" + Number(ToPoints(rect.right - rect.left)) + " 0 0 " +
              Number(ToPoints(rect.bottom - rect.top)) + ' ' + Number(ToPoints(rect.left)) + ' ' +
              Number(ToPageY(rect.bottom)) + " cm\n/Im" +
              std::to_string(found - pageImages_.begin() + 1) + " Do\nQ\n";
}

void TPdfCanvas::DrawBitmap(const TBoxRect& rect, const TBitmap& bitmap) {
  if (IsRectEmpty(rect) || bitmap.Empty()) return;
  DrawImage(rect, images_.FromBitmap(bitmap));
}

bool TPdfCanvas::DrawJpeg(const TBoxRect& rect, std::span<const std::uint8_t> jpeg) {
  const std::uint32_t image = images_.FromJpeg(jpeg);
  if (image == 0) return false;
  if (!IsRectEmpty(rect)) DrawImage(rect, image);
  return true;
}

std::string TPdfCanvas::TakeContent() {
  EndText();
  if (writtenClip_ != Extent()) content_ += "Q\n";
  writtenClip_ = Extent();
  return std::move(content_);
}

std::string TPdfCanvas::Resources() const {
  std::string resources;
  if (!pageFonts_.empty()) {
    resources += "/Font<<";
    for (std::size_t i = 0; i < pageFonts_.size(); ++i) {
      resources +=
          "/F" + std::to_string(i + 1) + ' ' + std::to_string(pageFonts_[i]->Object()) + " 0 R";
    }
    resources += ">>";
  }
  if (!pageImages_.empty()) {
    resources += "/XObject<<";
    for (std::size_t i = 0; i < pageImages_.size(); ++i) {
      resources += "/Im" + std::to_string(i + 1) + ' ' + std::to_string(pageImages_[i]) + " 0 R";
    }
    resources += ">>";
  }
  return resources;
}

}  // namespace qm
