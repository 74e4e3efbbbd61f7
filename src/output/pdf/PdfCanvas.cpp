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

std::string ColorOperands(TColor color) {
  return PdfNumber(RedOf(color) / 255.0) + ' ' + PdfNumber(GreenOf(color) / 255.0) + ' ' +
         PdfNumber(BlueOf(color) / 255.0);
}

void AppendGlyphHex(std::string& out, std::uint32_t glyph) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char hex[4] = {kDigits[(glyph >> 12) & 0xF], kDigits[(glyph >> 8) & 0xF],
                       kDigits[(glyph >> 4) & 0xF], kDigits[glyph & 0xF]};
  out.append(hex, sizeof hex);
}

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
  if (textOpen_) content_ += "ET\n";
  textOpen_ = false;
}

void TPdfCanvas::SyncClip() {
  if (clip_ == writtenClip_) return;
  EndText();
  // Restoring the state before the old clip forgets colour and font as well.
  if (writtenClip_ != Extent()) content_ += "Q\n";
  fill_ = kNoColor;
  font_ = 0;
  writtenClip_ = clip_;
  if (clip_ != Extent()) content_ += "q\n" + RectPath(clip_) + "W n\n";
}

void TPdfCanvas::SetFill(TColor color) {
  if (color == fill_) return;
  content_ += ColorOperands(color) + " rg\n";
  fill_ = color;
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
  const double size = ToPoints(scaled.EmPixels());
  const std::int32_t unitsPerEm = scaled.Face().Metrics().unitsPerEm;
  const double width =
      size * (unitsPerEm > 0 ? scaled.Horizontal(unitsPerEm) / double(scaled.EmPixels()) : 1.0);
  if (size <= 0 || width <= 0) return;
  const auto [fakeBold, fakeItalic] = FakedStyles(*run.font);

  SyncClip();
  const TColor savedFill = fill_;
  const std::size_t savedFont = font_;
  if (fakeBold) {
    // Stroking the outlines as well thickens them; the state goes back after.
    EndText();
    content_ += "q\n" + ColorOperands(run.color) + " RG\n" +
                Number(size * kFakeBoldStrokePerEm) + " w\n";
  }
  if (!textOpen_) content_ += fakeBold ? "BT\n2 Tr\n" : "BT\n";
  textOpen_ = true;
  SetFill(run.color);
  if (const std::size_t slot = FontSlot(font); slot != font_) {
    content_ += "/F" + std::to_string(slot) + " 1 Tf\n";
    font_ = slot;
  }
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
    if (!reads(from)) {
      const std::string text = PdfHexString(PdfTextString(CodePointText(character(from))));
      content_ += "/Span<</ActualText" + text + ">>BDC\n";
      WriteGlyphArray(run, *font, from, from + 1, width, size, fakeItalic);
      content_ += "EMC\n";
      ++from;
      continue;
    }
    std::size_t to = from + 1;
    while (to < count && reads(to)) ++to;
    WriteGlyphArray(run, *font, from, to, width, size, fakeItalic);
    from = to;
  }
  if (fakeBold) {
    EndText();
    content_ += "Q\n";
    fill_ = savedFill;
    font_ = savedFont;
  }
}

void TPdfCanvas::WriteGlyphArray(const TGlyphRun& run, const TPdfFont& font, std::size_t from,
                                 std::size_t to, double width, double size, bool fakeItalic) {
  // Written straight into the content: this is the export's innermost loop.
  const auto number = [this](double value) {
    AppendPdfNumber(content_, value);
    content_ += ' ';
  };
  number(width);
  content_ += "0 ";
  number(fakeItalic ? size * kFakeItalicSlant : 0);
  number(size);
  number(ToPoints(run.x[from]));
  number(ToPageY(run.baseline));
  content_ += "Tm\n[<";
  // Thousandths of the (scaled) em: where the text's own advances have
  // brought the pen, against where layout put each glyph.
  double pen = 0;
  const double drift = kMaxDrift / width * 1000;
  for (std::size_t i = from; i < to; ++i) {
    const std::uint32_t glyph = run.glyphs[i];
    const double target = ToPoints(run.x[i] - run.x[from]) / width * 1000;
    if (i > from && std::fabs(pen - target) > drift) {
      const double move = std::round(pen - target);
      content_ += '>';
      AppendPdfNumber(content_, move);
      content_ += '<';
      pen -= move;
    }
    AppendGlyphHex(content_, glyph);
    pen += font.GlyphWidth(glyph);
  }
  content_ += ">] TJ\n";
}

void TPdfCanvas::DrawPolyline(std::span<const TBoxPoint> points, TColor color, std::int32_t width,
                              TPenStyle style) {
  if (points.size() < 2) return;
  SyncClip();
  EndText();
  const double lineWidth = ToPoints(std::max(width, 1));
  std::string path = "q\n" + ColorOperands(color) + " RG\n" + Number(lineWidth) + " w\n";
  if (style == TPenStyle::kDotted) path += "[" + Number(lineWidth) + "] 0 d\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    path += Number(ToPoints(points[i].x)) + ' ' + Number(ToPageY(points[i].y)) +
            (i == 0 ? " m\n" : " l\n");
  }
  content_ += path + "S\nQ\n";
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
