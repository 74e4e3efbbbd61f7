// Line breaking with the fixed test face: where lines break, tabs, kerning,
// alignment and justification, line heights and spacing, hyphenation
// through the hyphenation interface, wrap bands, and input that must not
// break the breaker.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/Twips.h"
#include "document/Shapes.h"
#include "layout/Hyphenation.h"
#include "layout/LineTestSupport.h"
#include "layout/ViewGeometry.h"

namespace qm::linetest {
namespace {

constexpr std::int32_t kChar = Units(500);   // 128: a common character, 8 pixels
constexpr std::int32_t kSpace = Units(250);  // 64
constexpr std::int32_t kTwipsPerChar = 120;  // 8 pixels at 96 dpi

struct TBreakCase {
  const char* name;
  std::u16string text;
  std::int32_t width;  // twips; 120 is a common character
  std::uint8_t viewMode;
  const char* expected;
};

class LineBreaks : public LineBreakingTest, public ::testing::WithParamInterface<TBreakCase> {};

TEST_P(LineBreaks, BreakWhereTheRulesSay) {
  const TBreakCase& c = GetParam();
  doc.ViewMode = c.viewMode;
  TPar& par = Par(c.text);
  EXPECT_EQ(Break(par, c.width), c.expected);
  // The lines cover the paragraph without gap.
  std::uint32_t offset = 0;
  for (const TLine* line : par.lines) {
    EXPECT_EQ(line->streamOffset, offset);
    offset += line->streamLength;
  }
  EXPECT_EQ(offset, par.content.size());
}

INSTANTIATE_TEST_SUITE_P(
    TestFace, LineBreaks,
    ::testing::Values(
        TBreakCase{"AtSpaces", u"aaa bbb ccc", 8 * 120, 0, "aaa bbb |ccc#"},
        TBreakCase{"LongWordIsCut", u"abcdefghjkmnopq", 10 * 120, 0, "abcdefghjk|mnopq#"},
        TBreakCase{"CutAfterShortWord", u"ab cdefghjkmnopq", 6 * 120, 0, "ab |cdefgh|jkmnop|q#"},
        TBreakCase{"SpacesHang", u"aaaa      bbbb", 5 * 120, 0, "aaaa      |bbbb#"},
        TBreakCase{"FirstCharacterAlwaysFits", u"ab", 0, 0, "a|b#"},
        TBreakCase{"AfterHyphen", u"aa well-known", 8 * 120, 0, "aa well-|known#"},
        TBreakCase{"NotAtNonBreakingHyphen", u"aa well~known", 8 * 120, 0, "aa |well~know|n#"},
        // "aa bbb-" fits in 49 pixels and the character after the hyphen does not.
        TBreakCase{"HyphenBeforeLetter", u"aa bbb-x cc", 735, 0, "aa bbb-|x cc#"},
        TBreakCase{"NotAtHyphenBeforeComma", u"aa bbb-, cc", 735, 0, "aa |bbb-, |cc#"},
        TBreakCase{"AfterOptionalHyphen", u"aa hyphen^ation", 10 * 120, 0, "aa hyphen^|ation#"},
        TBreakCase{"NonBreakingSpaceHolds", u"aa bb_cc", 6 * 120, 0, "aa |bb_cc#"},
        TBreakCase{"BetweenCJK", u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0", 4 * 120, 0,
                   "??|??|??#"},  // two CJK characters are four common ones
        TBreakCase{"ManualLineBreak", u"aa/bb", 20 * 120, 0, "aa/|bb#"},
        TBreakCase{"PageBreakEndsLineInPageView", u"aa|bb", 20 * 120, 0, "aaP|bb#"},
        TBreakCase{"PageBreakOwnLineInDraftView", u"aa|bb", 20 * 120, 1, "aa|P|bb#"},
        TBreakCase{"EmptyParagraph", u"", 20 * 120, 0, "#"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(LineBreakingTest, SpacesHangPastTheWidthAndTheNextWordStartsTheNextLine) {
  TPar& par = Par(u"aaaa      bbbb");
  Break(par, 5 * kTwipsPerChar);
  const TLine& first = *par.lines[0];
  EXPECT_EQ(Positions(first).back(), 4 * kChar + 6 * kSpace);
  EXPECT_GT(SixteenthsToTwipsX(Positions(first).back(), doc), first.width);
  EXPECT_EQ(Positions(*par.lines[1])[0], 0);
}

TEST_F(LineBreakingTest, OptionalHyphenShowsOnlyAtTheLineEnd) {
  TPar& par = Par(u"aa hyphen^ation");
  Break(par, 10 * kTwipsPerChar);
  const auto& first = Positions(*par.lines[0]);
  // "aa hyphen" and the optional hyphen, which draws as a hyphen here...
  EXPECT_EQ(first.back(), 8 * kChar + kSpace + Units(300));
  Break(par, 40 * kTwipsPerChar);
  const auto& one = Positions(*par.lines[0]);
  // ...and takes no room inside a line.
  EXPECT_EQ(one[10], one[9]);
}

TEST_F(LineBreakingTest, KerningAppliesFromTheThresholdUp) {
  const struct {
    std::int32_t threshold;  // half-points; the text is 12 points (24)
    std::int32_t endOfA;
  } cases[] = {{0, kChar}, {2, kChar + Units(-100)}, {24, kChar + Units(-100)}, {26, kChar}};
  for (const auto& c : cases) {
    TPar& par = doc.AppendPar();
    par.AppendTag(kCharKerning, c.threshold);
    par.AppendText(u"AVA");
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    par.ResolveFormats();
    Break(par, 2000);
    const auto& positions = Positions(*par.lines[0]);
    EXPECT_EQ(positions[1], c.endOfA) << "threshold " << c.threshold;
    EXPECT_EQ(positions[2] - positions[1], c.endOfA == kChar ? kChar : kChar + Units(-100));
  }
}

TEST_F(LineBreakingTest, CapitalsAndCharacterSpacingChangeWhatIsMeasured) {
  // Small capitals: lower-case letters as capitals at 80 % (an em of 205
  // units), capitals and digits at full size.
  TPar& small = doc.AppendPar();
  small.AppendTag(kCharSmallCaps, 1);
  small.AppendText(u"aB1W");
  small.AppendTag(kTagSpecialChar, kSpecialParMark);
  small.ResolveFormats();
  Break(small, 4000);
  const auto& s = Positions(*small.lines[0]);
  EXPECT_EQ(s[1], 103);  // "A": 500 units of 205, rounded
  EXPECT_EQ(s[2] - s[1], kChar);
  EXPECT_EQ(s[4] - s[3], Units(750));
  // All capitals measure "i" as the wider "I"; spacing of 30 twips adds 2 pixels.
  TPar& caps = doc.AppendPar();
  caps.AppendTag(kCharAllCaps, 1);
  caps.AppendTag(kCharSpacing, 30);
  caps.AppendText(u"ii");
  caps.AppendTag(kTagSpecialChar, kSpecialParMark);
  caps.ResolveFormats();
  Break(caps, 4000);
  EXPECT_EQ(Positions(*caps.lines[0])[2], 2 * (kChar + 32));
}

TEST_F(LineBreakingTest, BreakCharactersTakeTheRestOfTheLineOrTheirOwnWidth) {
  // In page layout view a page break fills the rest of a left-aligned line,
  // at least 150 pixels; a manual line break is 11 pixels.
  TPar& page = Par(u"aa|bb");
  Break(page, 300 * 15);
  EXPECT_EQ(Positions(*page.lines[0])[3], 300 * 16);
  TPar& shortLine = Par(u"aa|bb");
  Break(shortLine, 100 * 15);
  EXPECT_EQ(Positions(*shortLine.lines[0])[3] - Positions(*shortLine.lines[0])[2], 150 * 16);
  TPar& manual = Par(u"aa/bb");
  Break(manual, 300 * 15);
  EXPECT_EQ(Positions(*manual.lines[0])[3] - Positions(*manual.lines[0])[2], 11 * 16);
  // A page break before the paragraph's mark keeps the mark on its line.
  TPar& beforeEnd = Par(u"aa|");
  doc.AppendPar();  // so that it is not the story's last paragraph
  EXPECT_EQ(Break(beforeEnd, 300 * 15), "aaP#");
  EXPECT_TRUE(beforeEnd.lines[0]->flags & kLineBreakBeforeEnd);
}

// ---- Tabs ---------------------------------------------------------------------------

TEST_F(LineBreakingTest, TabsAlignTextAtTheirStops) {
  // A stop at 1500 twips: 100 pixels, 1600 layout units.
  constexpr std::int32_t kStop = 1600;
  const struct {
    const char* name;
    int alignment;
    std::u16string text;
    std::int32_t boundary;  // the line boundary that must stand at the stop
  } cases[] = {
      {"left", kTabLeft, u"a\tbc", 2},
      {"right", kTabRight, u"a\t12", 4},
      {"decimal", kTabDecimal, u"a\t12.50", 4},  // the separator starts at the stop
  };
  for (const auto& c : cases) {
    TPar& par = Par(c.text);
    SetAttr(par.format, kParTabTable, TabTable({{1500, c.alignment, kLeaderDots}}));
    Break(par, 4000);
    const auto& positions = Positions(*par.lines[0]);
    EXPECT_EQ(positions[static_cast<std::size_t>(c.boundary)], kStop) << c.name;
    // The tab's tag records how it was resolved, for painting, while every
    // reader (the writers among them) still reads a plain tab there.
    TContentWalker walker(par.content);
    int tabs = 0;
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag || item.code != kTagSpecialChar || item.value == kSpecialParMark) continue;
      EXPECT_EQ(item.value, kSpecialTab) << c.name;
      EXPECT_EQ(item.layoutNote, c.alignment | (kLeaderDots << 4)) << c.name;
      ++tabs;
    }
    EXPECT_EQ(tabs, 1) << c.name;
  }
  TPar& centred = Par(u"a\tabcd");
  SetAttr(centred.format, kParTabTable, TabTable({{1500, kTabCentre, kLeaderNone}}));
  Break(centred, 4000);
  const auto& positions = Positions(*centred.lines[0]);
  EXPECT_EQ(positions[2] + positions[6], 2 * kStop);  // "abcd" centred on the stop
}

TEST_F(LineBreakingTest, FirstTabOfAHangingIndentGoesToTheLeftIndent) {
  // Left indent 1005 twips (67 pixels), first line 705 twips to the left
  // of it: the first line starts at 300 twips, 20 pixels.
  const std::int32_t indentUnits = 67 * 16;
  TPar& par = Par(u"1.\tText");
  SetAttr(par.format, kParLeftIndent, 1005);
  SetAttr(par.format, kParFirstIndent, -705);
  Break(par, 6000);
  EXPECT_EQ(Positions(*par.lines[0])[0], 20 * 16);
  EXPECT_EQ(Positions(*par.lines[0])[3], indentUnits) << "not the default stop at 720";

  // A stop of the paragraph's own before the indent is taken.
  SetAttr(par.format, kParTabTable, TabTable({{600, kTabLeft, kLeaderNone}}));
  Break(par, 6000);
  EXPECT_EQ(Positions(*par.lines[0])[3], 40 * 16);
}

// ---- Alignment, justification and heights ----------------------------------------------

TEST_F(LineBreakingTest, AlignmentShiftsLinesAndJustificationStretchesAllButTheLast) {
  const std::int32_t width = 9 * kTwipsPerChar;  // 1152 units
  const std::int32_t text = 6 * kChar + kSpace;  // "aaa bbb", 832 units
  const struct {
    std::int32_t alignment;
    std::int32_t firstStart;
    std::int32_t firstTextEnd;  // before the hanging space
  } cases[] = {
      {0, 0, text},
      {1, (1152 - text) / 2, (1152 + text) / 2},
      {2, 1152 - text, 1152},
      {3, 0, 1152},
  };
  for (const auto& c : cases) {
    TPar& par = Par(u"aaa bbb ccc dd");
    SetAttr(par.format, kParAlignment, c.alignment);
    ASSERT_EQ(Break(par, width), "aaa bbb |ccc dd#");
    const auto& first = Positions(*par.lines[0]);
    EXPECT_EQ(first[0], c.firstStart) << "alignment " << c.alignment;
    EXPECT_EQ(first[7], c.firstTextEnd) << "alignment " << c.alignment;
    if (c.alignment == 3) {
      EXPECT_EQ(first[3], 3 * kChar) << "text before the stretched space keeps its place";
      EXPECT_EQ(first[4], 1152 - 3 * kChar) << "the space takes the free room";
      EXPECT_EQ(Positions(*par.lines[1])[6], 5 * kChar + kSpace)
          << "the last line is not justified";
    }
  }
}

TEST_F(LineBreakingTest, JustifiedLineEndingInAManualBreakStretchesOnlyWithItsOption) {
  for (const bool option : {false, true}) {
    LayoutOptions().justifyLineWithManualBreak = option;
    TPar& par = Par(u"aa bb/cc");
    SetAttr(par.format, kParAlignment, 3);
    ASSERT_EQ(Break(par, 20 * kTwipsPerChar), "aa bb/|cc#");
    const std::int32_t endOfText = Positions(*par.lines[0])[5];
    EXPECT_EQ(endOfText == 20 * kChar, option) << "option " << option;
  }
}

TEST_F(LineBreakingTest, LineHeightFollowsTheSpacingRule) {
  // Ascent 205 and descent 51 units: 256 units, 16 pixels, 240 twips.
  const struct {
    std::int32_t value;
    std::int32_t multiple;
    std::int32_t height;
  } cases[] = {
      {240, 1, 240},  {360, 1, 360},  {480, 1, 480},  // single, one and a half, double
      {-400, 0, 400}, {-100, 0, 100},                 // exactly
      {400, 0, 400},  {100, 0, 240},                  // at least
  };
  for (const auto& c : cases) {
    TPar& par = Par(u"ab cd");
    SetAttr(par.format, kParLineSpacing, c.value);
    SetAttr(par.format, kParLineSpacingMultiple, c.multiple);
    Break(par, 3 * kTwipsPerChar);
    ASSERT_EQ(par.LineCount(), 2);
    EXPECT_EQ(par.lines[0]->ascent, 205);
    EXPECT_EQ(par.lines[0]->descent, 51);
    EXPECT_EQ(par.lines[0]->height, c.height) << c.value << "/" << c.multiple;
  }
  // The first line carries the space before, the last the space after.
  TPar& spaced = Par(u"ab cd");
  spaced.spacingAbove = 100;
  spaced.spacingBelow = 60;
  Break(spaced, 3 * kTwipsPerChar);
  EXPECT_EQ(spaced.lines[0]->height, 340);
  EXPECT_EQ(spaced.lines[1]->height, 300);
}

// ---- Hit-testing ---------------------------------------------------------------------

TEST_F(LineBreakingTest, CharIndexAtXGoesToTheNearestBoundaryAndRightOnATie) {
  TPar& par = Par(u"abc");
  Break(par, 2000);
  TLine& line = *par.lines[0];
  ASSERT_EQ(CharX(line, 1), 8);
  const struct {
    std::int32_t x;
    std::int32_t index;
  } cases[] = {{-5, 0}, {0, 0}, {3, 0}, {4, 1}, {5, 1}, {12, 2}, {19, 2}, {20, 3}, {500, 3}};
  for (const auto& c : cases) EXPECT_EQ(CharIndexAtX(line, c.x), c.index) << "x " << c.x;

  // Beyond the end of a line that is not the paragraph's last: its count.
  TPar& two = Par(u"ab cd");
  Break(two, 3 * kTwipsPerChar);
  EXPECT_EQ(CharIndexAtX(*two.lines[0], 500), 3);
  // A last line without characters gives 0.
  TPar& empty = Par(u"", false);
  Break(empty, 2000);
  ASSERT_EQ(empty.LineCount(), 1);
  EXPECT_EQ(empty.lines[0]->charCount, 0);
  EXPECT_EQ(CharIndexAtX(*empty.lines[0], 100), 0);
}

// ---- Hyphenation -----------------------------------------------------------------------

// Knows one word of one language.
class TOneWordHyphenator final : public THyphManager, public TLangHyphData {
 public:
  const TLangHyphData* DataForLang(std::int32_t language) override {
    return language == 1033 ? this : nullptr;
  }
  bool HasPatterns() const override { return true; }
  void GetHyphenPoints(std::u16string_view word, std::vector<std::int32_t>& points) const override {
    if (word == u"hyphenation") points = {2, 6};  // hy-phen-ation
  }
};

class HyphenationTest : public LineBreakingTest {
 protected:
  TOneWordHyphenator hyphenator;
  THyphManager* previous = nullptr;
  void SetUp() override {
    LineBreakingTest::SetUp();
    previous = SetHyphManager(&hyphenator);
    doc.Hyphenation.AutoHyphenate = true;
  }
  void TearDown() override {
    SetHyphManager(previous);
    LineBreakingTest::TearDown();
  }
};

TEST_F(HyphenationTest, AWordCutByTheMarginBreaksAtItsLastFittingPoint) {
  TPar& par = Par(u"aaa hyphenation");
  EXPECT_EQ(Break(par, 12 * kTwipsPerChar), "aaa hyphen|ation#");
  const TLine& first = *par.lines[0];
  EXPECT_TRUE(first.flags & kLineHyphenBreak);
  EXPECT_EQ(Positions(first).back(), 3 * kChar + kSpace + 6 * kChar + Units(300));
  EXPECT_FALSE(par.lines[1]->flags & kLineHyphenBreak);
}

TEST_F(HyphenationTest, NoPointsWithoutAManagerOrWithinTheZoneOrOnLockedParagraphs) {
  SetHyphManager(nullptr);
  EXPECT_EQ(Break(Par(u"aaa hyphenation"), 12 * kTwipsPerChar), "aaa |hyphenation#");
  SetHyphManager(&hyphenator);
  // The word would start closer to the margin than the zone.
  doc.Hyphenation.HyphenationZone = 8 * 15 * 10;
  EXPECT_EQ(Break(Par(u"aaa hyphenation"), 12 * kTwipsPerChar), "aaa |hyphenation#");
  doc.Hyphenation.HyphenationZone = 0;
  TPar& locked = Par(u"aaa hyphenation");
  SetAttr(locked.format, kParNoHyphenation, 1);
  EXPECT_EQ(Break(locked, 12 * kTwipsPerChar), "aaa |hyphenation#");
  doc.Hyphenation.AutoHyphenate = false;
  EXPECT_EQ(Break(Par(u"aaa hyphenation"), 12 * kTwipsPerChar), "aaa |hyphenation#");
}

TEST_F(HyphenationTest, ConsecutiveHyphenatedLinesStopAtTheLimit) {
  doc.Hyphenation.HyphenationZone = 0;
  doc.Hyphenation.MaxConsecutiveHyphens = 1;
  TPar& par = Par(u"aa hyphenation hyphenation");
  EXPECT_EQ(Break(par, 11 * kTwipsPerChar), "aa hyphen|ation |hyphenation#");
}

// ---- Pictures, large sizes and bad input ------------------------------------------------

TEST_F(LineBreakingTest, LineMetricsHoldTallPicturesAndHugeFontsAtHighResolution) {
  doc.DpiX = doc.DpiY = 192;
  ViewOf(doc).Zoom = 200;
  // A picture 20 inches tall: 3840 pixels, 61440 units at 192 dpi.
  TShape shape;
  shape.props.naturalWidth = 1440;
  shape.props.naturalHeight = 28800;
  TPar& pictured = doc.AppendPar();
  pictured.AppendTag(kTagShape, shape.Ref());
  pictured.AppendTag(kTagSpecialChar, kSpecialParMark);
  pictured.ResolveFormats();
  Break(pictured, 20000);
  EXPECT_EQ(pictured.lines[0]->ascent, 61440);
  // The picture stands on the baseline; the paragraph mark's descent (102
  // units at 192 dpi) hangs below: 61542 units are 28848 twips.
  EXPECT_EQ(pictured.lines[0]->height, 28848);

  // 1638 points at 192 dpi: an em of 4368 pixels, 69888 units.
  TPar& huge = doc.AppendPar();
  huge.AppendTag(kCharSize, 3276);
  huge.AppendText(u"W");
  huge.AppendTag(kTagSpecialChar, kSpecialParMark);
  huge.ResolveFormats();
  Break(huge, 31680);
  EXPECT_EQ(huge.lines[0]->ascent, 69888 * 8 / 10);
  EXPECT_EQ(Positions(*huge.lines[0])[1], 69888 * 3 / 4);
  // At 200 % the widths cache holds the wide character.
  EXPECT_EQ(CharX(*huge.lines[0], 1), 4368 * 3 / 4);
}

TEST_F(LineBreakingTest, OddInputLaysOutWithoutFailing) {
  TPar& zeroSize = doc.AppendPar();
  zeroSize.AppendTag(kCharSize, 0);
  zeroSize.AppendText(u"zero size");
  zeroSize.AppendTag(kTagSpecialChar, kSpecialParMark);
  zeroSize.ResolveFormats();
  Break(zeroSize, 100);
  EXPECT_GE(zeroSize.LineCount(), 1);

  TPar& unknownFont = doc.AppendPar();
  unknownFont.AppendTag(kCharFont, FindOrAddFont(u"No Such Font At All 42").ref);
  unknownFont.AppendText(u"text \U0001F600 more");
  unknownFont.AppendTag(kTagSpecialChar, kSpecialParMark);
  unknownFont.ResolveFormats();
  Break(unknownFont, 300);
  EXPECT_GE(unknownFont.LineCount(), 1);
  // A surrogate pair is never split.
  for (const TLine* line : unknownFont.lines) {
    const char16_t last = unknownFont.CharAt(line->firstChar + line->charCount - 1);
    EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF);
  }

  // Raised and lowered by the most a file can say: held to a page's height.
  for (const std::int32_t raise :
       {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min() + 1}) {
    TPar& raised = doc.AppendPar();
    raised.AppendTag(kCharVerticalOffset, raise);
    raised.AppendText(u"X");
    raised.AppendTag(kTagSpecialChar, kSpecialParMark);
    raised.ResolveFormats();
    Break(raised, 1000);
    ASSERT_EQ(raised.LineCount(), 1);
    EXPECT_GT(raised.lines[0]->height, 0);
    EXPECT_LE(raised.lines[0]->height, 2 * kMaxVerticalOffsetPoints * 20);
  }

  TPar& bare = Par(u"", false);
  Break(bare, 0);
  EXPECT_EQ(bare.LineCount(), 1);
  EXPECT_EQ(bare.lines[0]->charCount, 0);
  EXPECT_GT(bare.lines[0]->height, 0);
}

// ---- Wrap bands ------------------------------------------------------------------------

TEST_F(LineBreakingTest, TextInAWrapBandStaysLeftOfTheObstacle) {
  TPar& par = Par(u"aaa bbb ccc ddd eee fff ggg hhh");
  TWrapContext context;
  context.obstacles = {{600, 0, 3000, 2000}};
  context.rowTop = 0;
  context.rightLimit = 2400;
  par.Layout(0, 2400, &context);
  ASSERT_GE(par.LineCount(), 3);
  std::int32_t charsPlaced = 0;
  for (const TLine* line : par.lines) {
    charsPlaced += line->charCount;
    if (!(line->flags & kLineSegment)) continue;
    // The text before the hanging space ends left of the obstacle.
    std::int32_t end = line->charCount;
    while (end > 0 && (par.CharAt(line->firstChar + end - 1) == u' ' ||
                       par.CharAt(line->firstChar + end - 1) == kSpecialParMark)) {
      --end;
    }
    EXPECT_LE(SixteenthsToTwipsX(Positions(*line)[static_cast<std::size_t>(end)], doc), 600);
  }
  EXPECT_EQ(charsPlaced, par.length);
}

TEST_F(LineBreakingTest, TextInAWrapBandStartsRightOfAnObstacleOnItsLeft) {
  TPar& par = Par(u"aaa bbb ccc ddd eee fff");
  TWrapContext context;
  context.obstacles = {{0, 0, 600, 480}};
  context.rowTop = 0;
  context.rightLimit = 1200;
  par.Layout(0, 1200, &context);
  ASSERT_GE(par.LineCount(), 3);
  EXPECT_TRUE(par.lines[0]->flags & kLineSegment);
  EXPECT_FALSE(par.lines.back()->flags & kLineSegment);
  for (const TLine* line : par.lines) {
    const std::int32_t start = SixteenthsToTwipsX(Positions(*line)[0], doc);
    // Lines below the obstacle are laid out as plain lines again.
    EXPECT_EQ(start, (line->flags & kLineSegment) ? 600 : 0) << "line " << line->index;
  }
}

// A space hanging past the width does not push its line below an obstacle
// that lies lower in the column: the lines break as they do without it.
TEST_F(LineBreakingTest, AHangingSpaceKeepsItsLineAboveAnObstacleFurtherDown) {
  const std::u16string text = u"aaaa bbbb cccc dddd";
  const std::int32_t width = 4 * kTwipsPerChar + 30;  // "aaaa" fits, its space does not
  TPar& wrapped = Par(text);
  TWrapContext context;
  context.obstacles = {{0, 5000, 600, 6000}};
  context.rowTop = 0;
  context.rightLimit = width;
  wrapped.Layout(0, width, &context);
  EXPECT_EQ(LineTexts(wrapped), Break(Par(text), width));
  for (const TLine* line : wrapped.lines) EXPECT_LT(line->top, 5000) << line->index;
}

}  // namespace
}  // namespace qm::linetest
