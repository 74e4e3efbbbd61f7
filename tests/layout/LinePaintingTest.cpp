// Tests of painting lines: glyphs at the laid-out positions at any zoom,
// the marks of the "Special Symbols" mode, tab leaders, strikethrough,
// highlights and their text colours, field shading, the selection's
// rectangles, and lines outside the area being painted.
#include "layout/LinePainting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/TabStops.h"
#include "layout/LineGeometry.h"
#include "layout/PaintTestSupport.h"
#include "layout/ViewGeometry.h"

namespace qm::painttest {
namespace {

class LinePainting : public PaintFixture {
 protected:
  // The glyphs drawn for a character on the line, in drawing order.
  std::vector<std::int32_t> XsOf(char32_t c, const TLine& line) {
    const TBoxRect rect = LineViewRect(line);
    std::vector<std::int32_t> xs;
    for (const auto& text : Bitmap().texts) {
      const std::int32_t baseline = text.baseline + ViewOf(doc).ViewOrigin.y;
      if (baseline < rect.top || baseline >= rect.bottom) continue;
      for (std::size_t i = 0; i < text.chars.size(); ++i) {
        if (text.chars[i] == c) xs.push_back(text.x[i]);
      }
    }
    return xs;
  }

  // The paragraph's text replaced, its mark kept at the end.
  static void Refill(TPar& par, std::u16string_view text) {
    par.content.clear();
    par.length = 0;
    par.flags = 0;
    Text(par, text);
    End(par);
  }

  static std::int32_t TabTable(std::int32_t position, int alignment, int leader) {
    TTabTable table;
    TabListAddStop(table, position, alignment, leader);
    return SharedTabManager().Share(table);
  }
};

TEST_F(LinePainting, GlyphsStandAtTheLaidOutPositionsAtEveryZoom) {
  Par(u"Hello WMil world");
  for (std::int32_t zoom : {100, 200, 75}) {
    ViewOf(doc).Zoom = zoom;
    Show();
    PaintView();
    const TMemoryCanvas& bitmap = Bitmap();
    ASSERT_EQ(bitmap.AllText(), U"Hello WMil world") << zoom;
    const TLine& line = *doc.Par(0).lines.front();
    const TBoxPoint origin = LineOrigin(line);
    const auto& xs = bitmap.texts.front().x;
    for (std::size_t k = 0; k < xs.size(); ++k) {
      // Drawn boundaries stay within a pixel of the laid-out ones.
      EXPECT_NEAR(xs[k], origin.x + ZoomedX(line, static_cast<std::int32_t>(k)), 1)
          << "character " << k << " at " << zoom << " %";
    }
  }
}

TEST_F(LinePainting, SpecialSymbolMarks) {
  struct Case {
    const char* name;
    bool symbols;
    bool dots;
    bool preview;
    std::u16string text;
    std::u32string drawn;
  };
  const std::vector<Case> cases = {
      {"off", false, false, false, u"a b_c", U"a b c"},
      {"marks", true, false, false, u"a b_c", U"a b\u00B0c\u00B6"},
      {"dots", true, true, false, u"a b_c", U"a\u00B7b\u00B0c\u00B6"},
      {"hyphens", true, false, false, u"a~b", U"a-b\u00B6"},
      {"preview", true, true, true, u"a b_c", U"a b c"},
  };
  TPar& par = Par(u"");
  for (const Case& c : cases) {
    Refill(par, c.text);
    ViewOptions().specialSymbols = c.symbols;
    ViewOptions().spaceDots = c.dots;
    ViewOf(doc).PrintPreview = c.preview;
    Show();
    PaintView();
    EXPECT_EQ(Bitmap().AllText(), c.drawn) << c.name;
  }
}

TEST_F(LinePainting, DotLeadersFillTheTabAfterTheRemainder) {
  for (int alignment : {kTabRight, kTabCentre}) {
    TPar& par = Par(u"ab\tcd");
    SetFormat(par, kParTabTable, TabTable(1500, alignment, kLeaderDots));
  }
  Show();
  PaintView();
  for (int p = 0; p < 2; ++p) {
    const TLine& line = *doc.Par(p).lines.front();
    const std::int32_t left = LineOrigin(line).x + ZoomedX(line, 2);
    const std::int32_t right = LineOrigin(line).x + ZoomedX(line, 3);
    std::vector<std::int32_t> dots;
    for (std::int32_t x : XsOf(U'.', line)) {
      if (x >= left && x < right) dots.push_back(x);
    }
    // A dot is 4 pixels wide: as many as fit, the remainder (half of it
    // for a centred tab) before the first.
    const std::int32_t count = (right - left) / 4;
    const std::int32_t remainder = (right - left) - count * 4;
    ASSERT_EQ(static_cast<std::int32_t>(dots.size()), count) << p;
    EXPECT_EQ(dots.front(), left + (p == 0 ? remainder : remainder / 2)) << p;
    EXPECT_EQ(dots[1] - dots[0], 4);
  }
}

TEST_F(LinePainting, StrikethroughBarsCrossTheRunInTheTextColour) {
  TPar& par = OpenPar();
  par.AppendTag(kCharColor, 0x0000FF);
  AppendFormatted(par, u"ab", kCharStrike, 1, 0);
  Text(par, u" ");
  AppendFormatted(par, u"cd", kCharDoubleStrike, 1, 0);
  End(par);
  Show();
  PaintView();
  const TLine& line = *par.lines.front();
  const TBoxPoint origin = LineOrigin(line);
  const std::int32_t baseline = origin.y + 13;  // ascent 800 of 1000 at 16 pixels
  // Ascent 13: single bar 70 % below the text's top, doubles at 60 %, one
  // pixel thick, the second a thickness lower.
  const std::int32_t single = baseline - 13 + 9;
  const std::int32_t twice = baseline - 13 + 8;
  const TColor red = 0x0000FF;
  EXPECT_EQ(Bitmap().InkRows(origin.x + 4, origin.y, origin.y + 16, red),
            (std::vector<std::int32_t>{single}));
  EXPECT_EQ(Bitmap().InkRows(origin.x + ZoomedX(line, 3) + 2, origin.y, origin.y + 16, red),
            (std::vector<std::int32_t>{twice, twice + 2}));
  // Not under the space between the runs.
  EXPECT_TRUE(
      Bitmap().InkRows(origin.x + ZoomedX(line, 2) + 1, origin.y, origin.y + 16, red).empty());
}

TEST_F(LinePainting, HighlightsFillTheTextBandAndKeepTextReadable) {
  TPar& par = OpenPar();
  Text(par, u"a ");
  AppendFormatted(par, u"dark", kCharHighlight, 0x000000, kAutoColor);
  End(par);
  Show();
  PaintView();
  const TLine& line = *par.lines.front();
  const TBoxPoint origin = LineOrigin(line);
  EXPECT_EQ(Bitmap().At(origin.x + ZoomedX(line, 3), origin.y + 2), 0x000000u);
  EXPECT_EQ(Bitmap().At(origin.x + ZoomedX(line, 1), origin.y + 2), 0xFFFFFFu);
  // Automatic text on the black highlight is white, elsewhere black.
  for (const auto& text : Bitmap().texts) {
    EXPECT_EQ(text.color, text.chars == U"dark" ? 0xFFFFFFu : 0x000000u) << text.chars.size();
  }
}

TEST_F(LinePainting, FieldShadingFollowsTheOption) {
  TPar& par = OpenPar();
  Text(par, u"a ");
  AppendField(par, kFieldField, kFieldTypePage, u"PAGE", u"12");
  Text(par, u" ");
  AppendField(par, kFieldField, kFieldTypeHyperlink, u"HYPERLINK \"http://x.org\"", u"link");
  End(par);
  Show();
  const TLine& line = *par.lines.front();
  struct Case {
    int option;
    bool symbols;
    bool shaded;
  };
  for (const Case& c :
       {Case{kFieldShadingNever, true, false}, Case{kFieldShadingWithSymbols, false, false},
        Case{kFieldShadingWithSymbols, true, true}, Case{kFieldShadingAlways, false, true}}) {
    ViewOptions().fieldShading = c.option;
    ViewOptions().specialSymbols = c.symbols;
    PaintView();
    const TBoxPoint origin = LineOrigin(line);
    const TColor field = Bitmap().At(origin.x + ZoomedX(line, 2) + 1, origin.y + 1);
    const TColor link = Bitmap().At(origin.x + ZoomedX(line, 5) + 1, origin.y + 1);
    EXPECT_EQ(field, c.shaded ? 0xC0C0C0u : 0xFFFFFFu) << c.option << c.symbols;
    EXPECT_EQ(link, 0xFFFFFFu) << "hyperlinks are never shaded";
  }
}

TEST_F(LinePainting, SelectionIsBlendedOverTheSelectedCharacters) {
  Par(u"select part");
  Show();
  doc.Selection.SetRange(0, 2, 0, 6);
  const auto window = PaintView();
  const TLine& line = *doc.Par(0).lines.front();
  const TBoxPoint origin = LineOrigin(line);
  const TColor selection = ColorManager().DrawingPalette().Color(kColorSelection);
  // Inside the glyph boxes' gap at the line's top: paper white, now the
  // selection colour; outside the range untouched.
  EXPECT_EQ(window->At(origin.x + ZoomedX(line, 3), origin.y), selection);
  EXPECT_EQ(window->At(origin.x + ZoomedX(line, 1), origin.y), 0xFFFFFFu);
  EXPECT_EQ(window->At(origin.x + ZoomedX(line, 7), origin.y), 0xFFFFFFu);
}

TEST_F(LinePainting, LineNumbersShowOnMultiplesOfTheStepLeftOfTheBox) {
  Par(u"one");
  Par(u"two");
  Par(u"three");
  doc.Sections.back()->pageSetup.lineNumberCountBy = 2;
  Show();
  for (std::int32_t p = 0; p < 3; ++p) doc.Par(p).lines.front()->lineNumber = p + 1;
  PaintView();
  std::vector<std::u32string> numbers;
  for (const auto& text : Bitmap().texts) {
    if (text.chars.size() == 1 && text.chars[0] >= U'0' && text.chars[0] <= U'9') {
      numbers.push_back(text.chars);
      // 360 twips (24 pixels) left of the box, a digit 8 pixels wide.
      EXPECT_EQ(text.x.front(), LineOrigin(*doc.Par(1).lines.front()).x - 24 - 8);
    }
  }
  EXPECT_EQ(numbers, std::vector<std::u32string>{U"2"});
}

// An input method's composition string shows red dots below it; the
// character the typing animation waits for is left for the animation to draw.
TEST_F(LinePainting, CompositionIsDottedAndTheAnimatedCharacterIsLeftOut) {
  Par(u"abcdef");
  Show();
  const TLine& line = *doc.Par(0).lines.front();
  ViewOf(doc).ImeComposition = u"cd";
  ViewOf(doc).ImeCompositionPos = MakePos(0, 2);
  ViewOf(doc).TypingAnimation.State = 2;
  ViewOf(doc).TypingAnimation.Position = MakePos(0, 4);
  PaintView();
  EXPECT_EQ(Bitmap().AllText(), U"abcdf");
  const TTypingAnimation& animation = ViewOf(doc).TypingAnimation;
  EXPECT_EQ(animation.State, 3);
  EXPECT_EQ(animation.Code, u'e');
  const TBoxPoint origin = LineOrigin(line);
  EXPECT_EQ(animation.Rect.left + animation.OriginX, origin.x + ZoomedX(line, 4));
  EXPECT_EQ(animation.Rect.right - animation.Rect.left, 15 * 8);

  const TColor red = 0x0000FF;
  std::int32_t dotted = -1;
  for (std::int32_t y = origin.y; y < origin.y + 24 && dotted < 0; ++y) {
    if (Bitmap().Row(y, origin.x, origin.x + ZoomedX(line, 6), red).find('#') !=
        std::string::npos) {
      dotted = y;
    }
  }
  ASSERT_GE(dotted, 0);
  const std::string row = Bitmap().Row(dotted, origin.x, origin.x + ZoomedX(line, 6), red);
  // Only under "cd", in dots of 2 pixels.
  EXPECT_GE(row.find('#'), static_cast<std::size_t>(ZoomedX(line, 2)));
  EXPECT_LT(row.rfind('#'), static_cast<std::size_t>(ZoomedX(line, 4)));
  EXPECT_NE(row.find("##..##"), std::string::npos);
  ViewOf(doc).ImeComposition.clear();
}

// Right-to-left text is drawn in visual order, left to right, within the
// extent layout measured; brackets in it show their mirror images' glyphs
// but read as themselves. The paragraph's first strong letter sets its
// direction; a right-to-left paragraph's mark stands at the line's left
// end. (The test face's glyph ids are the characters.)
TEST_F(LinePainting, RightToLeftTextIsDrawnInVisualOrder) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u32string drawn;
    std::u32string glyphs;
    bool rightToLeft;
  };
  const std::vector<Case> cases = {
      {"left to right", u"ab (c)", U"ab (c)", U"ab (c)", false},
      {"hebrew", u"\u05D0\u05D1\u05D2 \u05D3\u05D4", U"\u05D4\u05D3 \u05D2\u05D1\u05D0",
       U"\u05D4\u05D3 \u05D2\u05D1\u05D0", true},
      {"hebrew inside latin", u"ab \u05D0\u05D1 cd", U"ab \u05D1\u05D0 cd", U"ab \u05D1\u05D0 cd",
       false},
      {"latin, brackets and a stop in hebrew", u"\u05D0\u05D1 (\u05D2) cd.",
       U".cd )\u05D2( \u05D1\u05D0", U".cd (\u05D2) \u05D1\u05D0", true},
  };
  TPar& par = Par(u"");
  for (const Case& c : cases) {
    Refill(par, c.text);
    Show();
    PaintView();
    const TLine& line = *doc.Par(0).lines.front();
    EXPECT_EQ(Bitmap().AllText(), c.drawn) << c.name;
    std::vector<std::int32_t> xs;
    std::u32string glyphs;
    for (const auto& text : Bitmap().texts) {
      xs.insert(xs.end(), text.x.begin(), text.x.end());
      glyphs.insert(glyphs.end(), text.glyphs.begin(), text.glyphs.end());
    }
    EXPECT_EQ(glyphs, c.glyphs) << c.name;
    ASSERT_FALSE(xs.empty()) << c.name;
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end())) << c.name;
    // The text's 8-pixel characters fill the line but for its mark.
    const std::int32_t left = LineOrigin(line).x + ZoomedX(line, 0);
    const std::int32_t mark = ZoomedX(line, line.charCount) - ZoomedX(line, line.charCount - 1);
    EXPECT_EQ(xs.front(), left + (c.rightToLeft ? mark : 0)) << c.name;
    EXPECT_EQ(xs.back() + 8 - xs.front(), ZoomedX(line, line.charCount - 1) - ZoomedX(line, 0))
        << c.name;
  }
}

TEST_F(LinePainting, ALineOutsideTheClipIsNotDrawnAndLeavesNoState) {
  Par(u"far away");
  Show();
  TLine& line = *doc.Par(0).lines.front();
  TMemoryCanvas canvas(600, 400);
  canvas.SetClipRect({0, 300, 600, 400});
  PaintLine(line, canvas, 0, kAllPasses, 10);
  EXPECT_TRUE(canvas.texts.empty());
  EXPECT_EQ(line.flags & kLinePainting, 0u);
  canvas.SetClipRect(canvas.Extent());
  PaintLine(line, canvas, 0, kAllPasses, 10);
  EXPECT_EQ(canvas.AllText(), U"far away");
  EXPECT_EQ(line.flags & kLinePainting, 0u);
}

// Where the Symbol family is served by a Unicode face (no symbol character
// map), its bullet code draws and measures as the face's bullet, not as the
// middle dot that shares its code; the document keeps the code.
class TUnicodeSymbolSubstitute final : public platform::IFontFace {
 public:
  TUnicodeSymbolSubstitute() {
    metrics_.ascender = metrics_.winAscent = 800;
    metrics_.descender = -200;
    metrics_.winDescent = 200;
  }
  const std::string& FamilyName() const override { return family_; }
  const platform::TFaceMetrics& Metrics() const override { return metrics_; }
  std::uint32_t GlyphIndex(char32_t c) const override { return c < 0xE000 ? c : 0; }
  std::int32_t GlyphAdvance(std::uint32_t glyph) const override {
    return glyph == 0x2022 ? 875 : 250;
  }
  std::vector<platform::TKernPair> KerningPairs() const override { return {}; }
  std::vector<std::uint8_t> FontData(std::uint32_t) const override { return {}; }

 private:
  std::string family_ = "Unicode Symbols";
  platform::TFaceMetrics metrics_;
};

TEST_F(LinePainting, SymbolBulletCodesDrawTheSubstituteFacesBullet) {
  platform::RegisterFace("Symbol", std::make_shared<TUnicodeSymbolSubstitute>());
  FontManager().FontsChanged();
  const std::int32_t text = FindOrAddFont(u"Quilmere Test Fixed").ref;
  TPar& par = OpenPar();
  Text(par, u"a");
  AppendFormatted(par, u"\u00B7\uF0B7", kCharFont, FindOrAddFont(u"Symbol", kSymbolCharset).ref,
                  text);
  Text(par, u"b");
  End(par);
  Show();
  PaintView();
  platform::RegisterFace("Symbol", nullptr);
  FontManager().FontsChanged();

  std::vector<std::uint32_t> bullets;
  for (const auto& drawn : Bitmap().texts) {
    for (std::size_t i = 0; i < drawn.chars.size(); ++i) {
      if (drawn.chars[i] == 0xB7 || drawn.chars[i] == 0xF0B7) bullets.push_back(drawn.glyphs[i]);
    }
  }
  EXPECT_EQ(bullets, (std::vector<std::uint32_t>{0x2022, 0x2022}));
  // Each bullet takes the bullet's advance: 875 units of the 16-pixel em.
  const TLine& line = *doc.Par(0).lines.front();
  EXPECT_EQ(XsOf(U'b', line).at(0) - XsOf(0xB7, line).at(0), 2 * 14);
  EXPECT_EQ(doc.Par(0).GetText().View().substr(1, 2), u"\u00B7\uF0B7");
}

// A horizontal line takes its share of the column, stands where its
// alignment puts it and is drawn in its own fill colour (grey without one).
TEST_F(LinePainting, HorizontalLinesTakeTheirWidthPlaceAndColour) {
  struct TCase {
    const char* name;
    std::int32_t alignment;
    std::int32_t color;  // kUndefined: none set
    std::int32_t zoom;
    TColor ink;
  };
  // The column is 3 inches: 288 pixels at 100 %; the line half of it.
  const TCase cases[] = {
      {"red, centred", 1, 0x0000FF, 100, MakeRgb(255, 0, 0)},
      {"green, right", 2, 0x00FF00, 100, MakeRgb(0, 255, 0)},
      {"no colour, left", 0, kUndefined, 100, MakeRgb(0xA0, 0xA0, 0xA0)},
      {"red, centred at 150 %", 1, 0x0000FF, 150, MakeRgb(255, 0, 0)},
  };
  for (const TCase& c : cases) {
    doc.Shapes.push_back(std::make_unique<TShape>());
    TShapeProps& props = doc.Shapes.back()->props;
    props.Set(kPropHorizRule, 1);
    props.Set(kPropPctHR, 500);
    props.Set(kPropAlignHR, c.alignment);
    props.Set(kPropHeightHR, 60);
    if (c.color != kUndefined) props.Set(kPropFillColor, c.color);
    TPar& par = OpenPar();
    ASSERT_EQ(par.Index(), 0);
    par.content.clear();
    par.length = 0;
    par.flags = 0;
    par.AppendTag(kTagShape, doc.Shapes.back()->Ref());
    End(par);
    firstUsed = false;
    ViewOf(doc).Zoom = c.zoom;
    Show();
    const auto canvas = PaintView();
    const TLine& line = *doc.Par(0).lines.front();
    const std::int32_t column = 288 * c.zoom / 100, half = column / 2;
    EXPECT_EQ(ZoomedX(line, 1) - ZoomedX(line, 0), half) << c.name << ": the laid-out box";
    const TBoxPoint origin = LineOrigin(line);
    const TBoxRect rect = LineViewRect(line);
    // The fullest row of the line's band, within the column.
    std::int32_t first = -1, count = 0;
    for (std::int32_t y = rect.top - ViewOf(doc).ViewOrigin.y;
         y < rect.bottom - ViewOf(doc).ViewOrigin.y; ++y) {
      const std::string row = canvas->Row(y, origin.x, origin.x + column, c.ink);
      const auto inked = static_cast<std::int32_t>(std::ranges::count(row, '#'));
      if (inked <= count) continue;
      count = inked;
      first = static_cast<std::int32_t>(row.find('#'));
    }
    EXPECT_EQ(first, c.alignment * half / 2) << c.name;
    EXPECT_EQ(count, half) << c.name;
  }
}

}  // namespace
}  // namespace qm::painttest
