// Shared by the painting tests: a canvas of plain memory that keeps its
// pixels and records the glyph runs drawn on it (so painting can be tested
// without a toolkit), and a fixture that lays out a shown document with the
// real line breaker and the fixed test face on a small page.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/Canvas.h"
#include "core/AttrAccess.h"
#include "core/pictures/Bitmap.h"
#include "core/FontManager.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "document/BorderGroups.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "layout/DocumentPainting.h"
#include "layout/LayoutServices.h"
#include "layout/LineBreaking.h"
#include "layout/LineTestSupport.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "platform/fonts/FontFaces.h"
#include "support/FreshProgramState.h"
#include "support/HeadlessDocWindow.h"

namespace qm::painttest {

using linetest::AppendMarked;

// Pixels in memory; glyph runs are recorded, not drawn.
class TMemoryCanvas final : public ICanvas {
 public:
  struct TText {
    std::u32string chars;
    std::vector<std::int32_t> x;
    std::int32_t baseline;
    TColor color;
    std::vector<std::uint32_t> glyphs;
  };

  TMemoryCanvas(std::int32_t width, std::int32_t height)
      : pixels_(static_cast<std::size_t>(width) * height, PixelOfColor(0xFFFFFF)),
        extent_{0, 0, width, height},
        clip_(extent_) {
    rows_ = {pixels_.data(), width, height, width};
  }

  TBoxRect Extent() const override { return extent_; }
  TBoxRect ClipRect() const override { return clip_; }
  void SetClipRect(const TBoxRect& rect) override {
    clip_ = IntersectRects(rect, extent_);
    if (IsRectEmpty(clip_)) clip_ = {0, 0, 0, 0};
  }
  void FillRect(const TBoxRect& rect, TColor color) override {
    ForEach(rect, [&](std::uint32_t& p) { p = PixelOfColor(color); });
  }
  void InvertRect(const TBoxRect& rect) override {
    ForEach(rect, [](std::uint32_t& p) { p ^= 0x00FFFFFF; });
  }
  void DrawGlyphs(const TGlyphRun& run) override {
    TText text{{}, {}, run.baseline, run.color, {}};
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
      if (run.x[i] < clip_.left || run.x[i] >= clip_.right) continue;
      text.chars += i < run.chars.size() ? run.chars[i] : U'?';
      text.x.push_back(run.x[i]);
      text.glyphs.push_back(run.glyphs[i]);
    }
    if (!text.chars.empty()) texts.push_back(std::move(text));
  }
  void DrawPolyline(std::span<const TBoxPoint> points, TColor color, std::int32_t width,
                    TPenStyle) override {
    // Each point as a square of the pen width: enough to find the line.
    for (const TBoxPoint& p : points) FillRect({p.x, p.y, p.x + width, p.y + width}, color);
    ++polylines;
  }
  // Nearest pixels, enough to see what was drawn where.
  void DrawBitmap(const TBoxRect& rect, const TBitmap& bitmap) override {
    pictures.push_back(rect);
    const std::int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    ForEachAt(rect, [&](std::int32_t x, std::int32_t y, std::uint32_t& p) {
      const std::uint32_t rgb = bitmap.PixelRgb((x - rect.left) * bitmap.Width() / width,
                                                (y - rect.top) * bitmap.Height() / height);
      p = PixelOfColor(SwapRedBlue(rgb));
    });
  }
  void CopyFrom(ICanvas& source, const TBoxRect& rect) override {
    const TPixelRows* from = source.Pixels();
    if (!from) return;
    const TBoxRect r =
        IntersectRects(IntersectRects(rect, clip_), {0, 0, from->width, from->height});
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
      for (std::int32_t x = r.left; x < r.right; ++x) rows_.Row(y)[x] = from->Row(y)[x];
    }
    copies.push_back(r);
  }
  const TPixelRows* Pixels() override { return &rows_; }

  TColor At(std::int32_t x, std::int32_t y) const { return ColorOfPixel(rows_.Row(y)[x]); }
  // The glyphs drawn, as text, in drawing order.
  std::u32string AllText() const {
    std::u32string all;
    for (const TText& text : texts) all += text.chars;
    return all;
  }
  // Columns of row y in [from, to) whose colour is `ink`, as "#" and ".".
  std::string Row(std::int32_t y, std::int32_t from, std::int32_t to, TColor ink) const {
    std::string out;
    for (std::int32_t x = from; x < to; ++x) out += At(x, y) == ink ? '#' : '.';
    return out;
  }
  // The rows in [from, to) of column x holding `ink`.
  std::vector<std::int32_t> InkRows(std::int32_t x, std::int32_t from, std::int32_t to,
                                    TColor ink) const {
    std::vector<std::int32_t> rows;
    for (std::int32_t y = from; y < to; ++y) {
      if (At(x, y) == ink) rows.push_back(y);
    }
    return rows;
  }

  std::vector<TText> texts;
  std::vector<TBoxRect> pictures;
  std::vector<TBoxRect> copies;
  int polylines = 0;

 private:
  template <typename F>
  void ForEach(const TBoxRect& rect, F f) {
    ForEachAt(rect, [&](std::int32_t, std::int32_t, std::uint32_t& p) { f(p); });
  }
  template <typename F>
  void ForEachAt(const TBoxRect& rect, F f) {
    const TBoxRect r = IntersectRects(rect, clip_);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
      for (std::int32_t x = r.left; x < r.right; ++x) f(x, y, rows_.Row(y)[x]);
    }
  }

  std::vector<std::uint32_t> pixels_;
  TBoxRect extent_;
  TBoxRect clip_;
  TPixelRows rows_;
};

// A shown document (window 600 × 400) of paragraphs in the fixed test face
// at 12 points on a page of 4 × 3 inches with half-inch margins, laid out
// with the real line breaker. A character is 8 pixels wide, a space 4, a
// line 16 pixels high.
class PaintFixture : public qm::testing::TWithFreshProgramState,
                     public qm::testing::TWithHeadlessWindows,
                     public ::testing::Test {
 protected:
  TDoc doc{true};
  TFontFormat previousDefault{};
  ILineBreaker* previousBreaker = nullptr;
  TDisplayOptions savedOptions;
  bool firstUsed = false;

  void SetUp() override {
    platform::RegisterFace(linetest::kTestFamily, std::make_shared<linetest::TTestFixedFace>());
    FontManager();
    SetDefaultCharFormatWithFont(previousDefault);
    SetDefaultFontAndLanguage(FindOrAddFont(u"Quilmere Test Fixed").ref, 1033);
    previousBreaker = SetLineBreaker(&TheLineBreaker());
    SetBorderGroupLookup(BorderGroupOfPar);
    savedOptions = ViewOptions();
    ViewOptions() = TDisplayOptions{};
    Window().width = 600;
    Window().height = 400;
    TPageParams& page = doc.Sections.back()->pageSetup;
    page.pageWidth = 4 * 1440;
    page.pageHeight = 3 * 1440;
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 720;
    page.textWidth = 3 * 1440;
    SetBitmapFactory([](std::int32_t width, std::int32_t height) -> std::unique_ptr<ICanvas> {
      return std::make_unique<TMemoryCanvas>(width, height);
    });
  }

  void TearDown() override {
    SetBitmapFactory(nullptr);
    doc.LayoutState.reset();
    SetLineBreaker(previousBreaker);
    SetBorderGroupLookup({});
    SetDefaultFontAndLanguage(previousDefault[kCharFont], previousDefault[kCharLanguage]);
    ViewOptions() = savedOptions;
  }

  qm::testing::THeadlessDocWindow& Window() { return qm::testing::HeadlessWindowOf(doc); }

  // A main-text paragraph with the markup of the line tests ("\t" tab, "/"
  // line break, "|" page break, "~" nonbreaking hyphen, "_" nonbreaking
  // space, "^" optional hyphen) ending with its mark.
  TPar& Par(std::u16string_view text) {
    TPar& par = firstUsed ? doc.AppendPar() : *doc.Pars.front();
    firstUsed = true;
    for (char16_t unit : text) AppendMarked(par, unit);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    return par;
  }

  // Text in a character format slot, then the slot back to its default.
  static void AppendFormatted(TPar& par, std::u16string_view text, int slot, std::int32_t value,
                              std::int32_t after) {
    par.AppendTag(slot, value);
    for (char16_t unit : text) AppendMarked(par, unit);
    par.AppendTag(slot, after);
  }

  // An empty paragraph to fill with AppendMarked and AppendFormatted; End
  // closes it with its mark.
  TPar& OpenPar() {
    TPar& par = firstUsed ? doc.AppendPar() : *doc.Pars.front();
    firstUsed = true;
    return par;
  }
  static void Text(TPar& par, std::u16string_view text) {
    for (char16_t unit : text) AppendMarked(par, unit);
  }
  static void End(TPar& par) { par.AppendTag(kTagSpecialChar, kSpecialParMark); }

  // A range object of the kind around text appended to the paragraph.
  TField& AppendField(TPar& par, int kind, std::uint8_t type, std::u16string code,
                      std::u16string_view text) {
    doc.Fields.push_back(NewFieldOfKind(kind));
    TField& field = *doc.Fields.back();
    field.fieldType = type;
    field.text = std::move(code);
    const std::int32_t index = par.Index();
    field.start = MakePos(index, par.length);
    par.AppendTag(kTagFieldStart, field.Ref());
    Text(par, text);
    field.end = MakePos(index, par.length);
    par.AppendTag(kTagFieldEnd, field.Ref());
    return field;
  }

  static void SetFormat(TPar& par, int attribute, std::int32_t value) {
    SetAttr(par.format, attribute, value);
    par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  }

  // Lays every page out and arranges the view at its top.
  void Show() {
    for (auto& par : doc.Pars) par->ResolveFormats();
    Paginate(doc, 0, 0x7FFFFFFF);
    ViewOf(doc).ViewOrigin = {0, 0};
    UpdateViewLayout(doc);
  }

  // The first page's top-left corner in the window.
  TBoxPoint PageOrigin() {
    const TBoxRect r = Pages(doc).front()->ViewRect;
    return {r.left - ViewOf(doc).ViewOrigin.x, r.top - ViewOf(doc).ViewOrigin.y};
  }

  // The service bitmap the view is painted into; it records the glyphs.
  TMemoryCanvas& Bitmap() {
    return static_cast<TMemoryCanvas&>(*ServiceBitmap(Window().width, Window().height));
  }

  // Paints the whole view into a window-sized memory canvas; the glyphs
  // drawn are in Bitmap().texts.
  std::unique_ptr<TMemoryCanvas> PaintView(const TCompoundFragment* fragment = nullptr) {
    Bitmap().texts.clear();
    Bitmap().pictures.clear();
    auto canvas = std::make_unique<TMemoryCanvas>(Window().width, Window().height);
    Paint(doc, canvas.get(), fragment);
    return canvas;
  }

  // The window position of a line's top-left text corner.
  TBoxPoint LineOrigin(const TLine& line) {
    const TBoxRect r = LineViewRect(line);
    return {r.left - ViewOf(doc).ViewOrigin.x, r.top - ViewOf(doc).ViewOrigin.y};
  }
};

}  // namespace qm::painttest
