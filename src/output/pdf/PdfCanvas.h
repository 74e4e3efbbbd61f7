// A PDF page as a canvas: what layout paints becomes the page's content
// stream. Glyph runs are drawn by glyph id at layout's own x positions in
// the embedded font subsets, rectangles are filled, lines stroked, clip
// rectangles nest in saved graphics states, and pictures become image
// objects (a JPEG file's bytes as they are), each stored once per file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/Canvas.h"
#include "output/pdf/PdfDocument.h"
#include "output/pdf/PdfFonts.h"

namespace qm {

// The image objects of one export, shared by its pages.
class TPdfImages {
 public:
  explicit TPdfImages(TPdfDocument& pdf) : pdf_(pdf) {}
  // The object of a bitmap drawn as RGB samples.
  std::uint32_t FromBitmap(const TBitmap& bitmap);
  // The object of a JPEG file's bytes; 0 when they are not a JPEG whose
  // size and colours can be read.
  std::uint32_t FromJpeg(std::span<const std::uint8_t> jpeg);

 private:
  // An image is found by its stream, compared with the stream the object
  // keeps, so that a picture's samples are held once, not again as a key.
  struct TStoredImage {
    char kind;          // 'B' samples of a bitmap, 'J' a JPEG file
    std::string shape;  // the width of a bitmap's samples
    std::uint32_t object;
  };
  static std::size_t Key(char kind, std::string_view shape, std::string_view stream);
  std::uint32_t Find(char kind, std::string_view shape, std::string_view stream);
  void Remember(char kind, std::string_view shape, const TPdfObject& image);

  TPdfDocument& pdf_;
  std::unordered_multimap<std::size_t, TStoredImage> stored_;  // by Key
};

// What a JPEG file's frame header and markers say about its pixels.
struct TJpegInfo {
  std::int32_t width = 0;
  std::int32_t height = 0;
  int components = 0;
  bool adobe = false;  // an Adobe marker: CMYK samples are stored inverted
};
std::optional<TJpegInfo> ReadJpegInfo(std::span<const std::uint8_t> jpeg);

class TPdfCanvas final : public ICanvas {
 public:
  // A page of the size in device pixels at the resolution (pixels per
  // inch), its top-left corner at (0, 0).
  TPdfCanvas(TPdfFonts& fonts, TPdfImages& images, std::int32_t width, std::int32_t height,
             double resolution, double pageHeightPoints);

  TBoxRect Extent() const override { return {0, 0, width_, height_}; }
  TBoxRect ClipRect() const override { return clip_; }
  void SetClipRect(const TBoxRect& rect) override;
  void FillRect(const TBoxRect& rect, TColor color) override;
  void InvertRect(const TBoxRect&) override {}
  void DrawGlyphs(const TGlyphRun& run) override;
  void DrawPolyline(std::span<const TBoxPoint> points, TColor color, std::int32_t width,
                    TPenStyle style) override;
  void DrawBitmap(const TBoxRect& rect, const TBitmap& bitmap) override;
  void CopyFrom(ICanvas&, const TBoxRect&) override {}
  const TPixelRows* Pixels() override { return nullptr; }
  bool AcceptsJpeg() const override { return true; }
  bool DrawJpeg(const TBoxRect& rect, std::span<const std::uint8_t> jpeg) override;

  // Hands over the content stream drawn (the clip's state closed); the
  // canvas is finished with.
  std::string TakeContent();
  // "/Font<<...>>/XObject<<...>>" of what the page used.
  std::string Resources() const;

  // Device pixels to points, and a y from the page's top to PDF's from its bottom.
  double ToPoints(double pixels) const { return pixels * 72.0 / resolution_; }
  double ToPageY(double y) const { return pageHeight_ - ToPoints(y); }

 private:
  std::string RectPath(const TBoxRect& rect) const;
  std::string Number(double value) const { return PdfNumber(value); }
  std::size_t FontSlot(TPdfFont* font);
  void DrawImage(const TBoxRect& rect, std::uint32_t image);
  // The run's glyphs [from, to) shown from layout's x of the first one, on
  // the line MoveTo set; `unit` is a thousandth of the scaled em in points.
  void WriteGlyphs(const TGlyphRun& run, const TPdfFont& font, std::size_t from, std::size_t to,
                   double unit);

  TPdfFonts& fonts_;
  TPdfImages& images_;
  std::int32_t width_, height_;
  double resolution_, pageHeight_;
  // Operators are written only when they change something: the clip is
  // set when something is drawn under it, colours, line, font, size and
  // scale when they differ from the graphics state's, text objects stay
  // open across runs, and a glyph array stays open while the runs that
  // follow it need no other state.
  void SyncClip();
  void EndText();
  void EndGlyphArray();
  void SetFill(TColor color);
  void SetStroke(TColor color, double lineWidth, double dash);
  void SetFont(std::size_t slot, double size, double scale);
  void SetRender(int mode);
  // Moves the text line to (x, y) points, the slant that of the text matrix.
  void MoveTo(double x, double y, double slant);

  // What the content has set, as a reader of it has it at this point; a
  // clip's q keeps a copy that its Q brings back.
  struct TGraphicsState {
    TColor fill = 0;  // black, as every page starts
    TColor stroke = 0;
    double lineWidth = 1;
    double dash = 0;       // the dash and gap of a dotted line; 0 solid
    std::size_t font = 0;  // the page font slot set with Tf; 0 none
    double size = 0;
    double scale = 100;  // Tz, per cent
    double leading = 0;  // TL
    int render = 0;      // Tr
  };
  TGraphicsState state_;
  TGraphicsState clipSaved_;

  TBoxRect clip_;
  TBoxRect writtenClip_;
  bool textOpen_ = false;
  // Within a text object: the start of the line (points), the text matrix's
  // slant, and where the text's own advances have brought the pen.
  double lineX_ = 0, lineY_ = 0, slant_ = 0, penX_ = 0;
  bool arrayOpen_ = false;      // "[" written, "]TJ" not yet
  bool stringOpen_ = false;     // "(" written within the array, ")" not yet
  bool arrayMoves_ = false;     // a number written within the array
  std::size_t arrayStart_ = 0;  // where its "[" is in the content
  std::string content_;
  std::vector<TPdfFont*> pageFonts_;
  std::vector<std::uint32_t> pageImages_;
};

}  // namespace qm
