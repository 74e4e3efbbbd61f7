// Tests of the overlays of a line: underline geometry by kind and weight,
// merged runs, "words only", patterns that stay put while the view scrolls
// sideways, paragraph shading and borders, and bar tabs.
#include "layout/Overlays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TabStops.h"
#include "layout/LineGeometry.h"
#include "layout/PaintTestSupport.h"
#include "layout/ViewGeometry.h"

namespace qm::painttest {
namespace {

class Overlays : public PaintFixture {
 protected:
  // One paragraph: "ab" + the underlined text + "z", optionally bold.
  TLine& Underlined(std::int32_t kind, std::u16string_view text, bool bold, std::int32_t size) {
    TPar& par = OpenPar();
    par.AppendTag(kCharSize, size);
    Text(par, u"ab");
    if (bold) par.AppendTag(kCharBold, 1);
    AppendFormatted(par, text, kCharUnderline, kind, 0);
    if (bold) par.AppendTag(kCharBold, 0);
    Text(par, u"z");
    End(par);
    Show();
    PaintView();
    return *par.lines.front();
  }

  // The rows below the line's baseline that hold black ink in some column
  // of [x1, x2).
  std::vector<std::int32_t> InkBelowBaseline(const TLine& line, std::int32_t x1, std::int32_t x2) {
    const TBoxPoint origin = LineOrigin(line);
    const std::int32_t baseline = origin.y + MulDivHalfUp(line.ascent, 100, 1600);
    std::vector<std::int32_t> rows;
    for (std::int32_t y = baseline; y < origin.y + HeightPixels(line) + 6; ++y) {
      bool ink = false;
      for (std::int32_t x = x1; x < x2; ++x) ink = ink || Bitmap().At(x, y) == 0x000000;
      if (ink) rows.push_back(y - baseline);
    }
    return rows;
  }
};

// The test face's ascent is 13 pixels at 12 points, 38 at 36 points.
TEST_F(Overlays, UnderlineGeometryByKindAndWeight) {
  struct Case {
    std::int32_t kind;
    bool bold;
    std::int32_t size;               // half-points
    std::vector<std::int32_t> rows;  // below the baseline
  };
  const std::vector<Case> cases = {
      {kUnderlineSingle, false, 24, {2}},          // 12 % below, 7 % thick
      {kUnderlineDouble, false, 24, {1, 3}},       // 6.8 % below, the second 2 pixels lower
      {kUnderlineThick, false, 24, {1, 2}},        // 7 % below, at least 2 thick
      {kUnderlineDottedHeavy, false, 24, {1, 2}},  // 8 % below, at least 2 thick
      {kUnderlineSingle, false, 72, {5, 6, 7}},
      {kUnderlineSingle, true, 72, {5, 6, 7, 8}},  // bold: 11 % thick
      {kUnderlineDouble, false, 72, {3, 9}},
      {kUnderlineDouble, true, 72, {3, 4, 9, 10}},  // bold: 5.3 % thick, 16.3 % apart
      {kUnderlineDash, true, 72, {5, 6, 7}},        // patterned bold: 9 % thick
  };
  for (const Case& c : cases) {
    doc.Pars.resize(1);
    doc.StoryLen = {1, 0, 0, 0};
    doc.Pars.front()->content.clear();
    doc.Pars.front()->length = 0;
    doc.Pars.front()->flags = 0;
    firstUsed = false;
    const TLine& line = Underlined(c.kind, u"cdef", c.bold, c.size);
    const std::int32_t x = LineOrigin(line).x;
    EXPECT_EQ(InkBelowBaseline(line, x + ZoomedX(line, 2), x + ZoomedX(line, 6)), c.rows)
        << c.kind << (c.bold ? " bold " : " ") << c.size;
  }
}

TEST_F(Overlays, WordsOnlySkipsSpacesAndRunsMergeIntoOneLine) {
  TPar& par = OpenPar();
  AppendFormatted(par, u"ab cd", kCharUnderline, kUnderlineWords, 0);
  // Two runs of one look (a colour change of the underline colour's same
  // value) are one underline.
  AppendFormatted(par, u"ef", kCharUnderline, kUnderlineDash, 0);
  AppendFormatted(par, u"gh", kCharUnderline, kUnderlineDash, 0);
  End(par);
  Show();
  PaintView();
  const TLine& line = *par.lines.front();
  const TBoxPoint origin = LineOrigin(line);
  const std::int32_t row = origin.y + 13 + 2;
  const std::string ink = Bitmap().Row(row, origin.x, origin.x + ZoomedX(line, 9), 0x000000);
  const std::int32_t space = ZoomedX(line, 2);
  EXPECT_EQ(ink.substr(0, static_cast<std::size_t>(space)),
            std::string(static_cast<std::size_t>(space), '#'));
  EXPECT_EQ(ink.substr(static_cast<std::size_t>(space), 4), "....");
  // The dashes run on across "ef" and "gh" without restarting: 7 on, 2 off.
  const std::string dashes = ink.substr(static_cast<std::size_t>(ZoomedX(line, 5)));
  EXPECT_NE(dashes.find("#######..#######"), std::string::npos) << dashes;
}

TEST_F(Overlays, PatternsStayPutWhileTheViewScrollsSideways) {
  Window().width = 200;
  TPar& par = OpenPar();
  AppendFormatted(par, u"dashed underline", kCharUnderline, kUnderlineDash, 0);
  End(par);
  Show();
  const TLine& line = *par.lines.front();
  // The pattern of the canvas row, read at two horizontal scroll positions.
  const auto pattern = [&](std::int32_t originX) {
    ViewOf(doc).ViewOrigin.x = originX;
    const auto window = PaintView();
    const TBoxRect rect = LineViewRect(line);
    std::string ink;
    for (std::int32_t x = rect.left + 20; x < rect.left + 60; ++x) {
      ink += window->At(x - originX, rect.top + 15 - ViewOf(doc).ViewOrigin.y) == 0 ? '#' : '.';
    }
    return ink;
  };
  const std::string before = pattern(0);
  EXPECT_NE(before.find('#'), std::string::npos);
  EXPECT_EQ(pattern(5), before);
}

TEST_F(Overlays, ShadingLeavesOutSpacingAndBordersFrameTheText) {
  TPar& par = Par(u"boxed");
  TBorderSet set;
  InitBorderSet(set);
  for (int side : {kBorderLeft, kBorderTop, kBorderRight, kBorderBottom}) {
    set.borders[static_cast<std::size_t>(side)] = {30, 1, 0x0000FF, 60};
  }
  SetFormat(par, kParBorderSet, InternBorderSet(set));
  SetFormat(par, kParShading, 0x00FF00);
  SetFormat(par, kParSpaceBefore, 240);
  SetFormat(par, kParSpaceAfter, 240);
  Par(u"after");
  Show();
  PaintView();
  const TLine& line = *par.lines.front();
  const TBoxRect rect = OffsetRect(LineViewRect(line), -ViewOf(doc).ViewOrigin.x, -ViewOf(doc).ViewOrigin.y);
  const std::int32_t x = rect.left + 20;
  // 240 twips = 16 pixels of space before: then the 2-pixel top border, the
  // shaded frame, the bottom border, and 16 pixels of space after.
  const TMemoryCanvas& b = Bitmap();
  EXPECT_EQ(b.At(x, rect.top + 15), 0xFFFFFFu);
  EXPECT_EQ(b.At(x, rect.top + 16), 0x0000FFu);
  EXPECT_EQ(b.At(x, rect.top + 17), 0x0000FFu);
  EXPECT_EQ(b.At(x, rect.top + 18), 0x00FF00u);
  EXPECT_EQ(b.At(x, rect.bottom - 17), 0x0000FFu);
  EXPECT_EQ(b.At(x, rect.bottom - 16), 0xFFFFFFu);
  // The left border stands its width and spacing left of the text.
  const std::int32_t left = rect.left + ZoomedX(line, 0) - 6;
  EXPECT_EQ(b.At(left, rect.top + 20), 0x0000FFu);
  EXPECT_EQ(b.At(left + 2, rect.top + 20), 0x00FF00u);
}

// Two paragraphs with the same borders and shading: one background from
// the top border to the bottom border, and the border between them drawn
// inside the left and right borders.
TEST_F(Overlays, AGroupOfParagraphsSharesItsFrame) {
  TBorderSet set;
  InitBorderSet(set);
  for (int side : {kBorderLeft, kBorderTop, kBorderRight, kBorderBottom}) {
    set.borders[static_cast<std::size_t>(side)] = {30, 1, 0x0000FF, 60};
  }
  set.borders[kBorderInside] = {15, 1, 0xFF0000, 0};
  const std::int32_t borders = InternBorderSet(set);
  std::vector<TPar*> group;
  for (const char16_t* text : {u"first", u"second"}) {
    TPar& par = Par(text);
    SetFormat(par, kParBorderSet, borders);
    SetFormat(par, kParShading, 0x00FF00);
    SetFormat(par, kParSpaceBefore, 240);
    SetFormat(par, kParSpaceAfter, 240);
    group.push_back(&par);
  }
  Par(u"after");
  Show();
  PaintView();
  const auto rectOf = [&](const TPar& par) {
    return OffsetRect(LineViewRect(*par.lines.front()), -ViewOf(doc).ViewOrigin.x, -ViewOf(doc).ViewOrigin.y);
  };
  const TBoxRect first = rectOf(*group[0]), second = rectOf(*group[1]);
  const TMemoryCanvas& b = Bitmap();
  const std::int32_t x = first.left + 20;
  // No white between the first's top border and the second's bottom border.
  EXPECT_EQ(b.At(x, first.top + 16), 0x0000FFu);
  EXPECT_EQ(b.At(x, second.bottom - 17), 0x0000FFu);
  for (std::int32_t y = first.top + 16; y < second.bottom - 16; ++y) {
    EXPECT_NE(b.At(x, y), 0xFFFFFFu) << y;
  }
  // The between border: one pixel at the second's top, inside the sides.
  EXPECT_EQ(b.At(x, second.top), 0xFF0000u);
  EXPECT_EQ(b.At(x, second.top + 1), 0x00FF00u);
  const std::int32_t left = first.left + ZoomedX(*group[0]->lines.front(), 0) - 6;
  EXPECT_EQ(b.At(left, second.top), 0x0000FFu);
  EXPECT_EQ(b.At(left + 2, second.top), 0xFF0000u);
}

TEST_F(Overlays, BarTabsInvertTheLineOnTheScreen) {
  TPar& par = Par(u"bar");
  TTabTable table;
  TabListAddStop(table, 1440, kTabBar, kLeaderNone);
  SetFormat(par, kParTabTable, SharedTabManager().Share(table));
  Show();
  PaintView();
  const TLine& line = *par.lines.front();
  const TBoxRect rect = OffsetRect(LineViewRect(line), -ViewOf(doc).ViewOrigin.x, -ViewOf(doc).ViewOrigin.y);
  EXPECT_EQ(Bitmap().Row(rect.top + 8, rect.left + 95, rect.left + 99, 0x000000), ".#..");
}

}  // namespace
}  // namespace qm::painttest
