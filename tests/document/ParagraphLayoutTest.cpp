// Paragraph layout driven through a fixed-width test breaker: line lists,
// relayout, obstacle rows, and the line, indent, border and note queries.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/Formats.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/LineBreakerInterface.h"
#include "document/Paragraph.h"
#include "document/Sections.h"

namespace qm {
namespace {

// Every character is 100 twips wide and every row 200 high. Lines break
// after spaces (which may hang past the limit) and after column, line and
// page breaks; a word longer than the line is cut. Bold text is taller.
class TFixedWidthBreaker : public ILineBreaker {
 public:
  // An ordinary line is 160 + 40 = 200 high, exactly one row, and a bold one is 240 + 40 = 280.
  // Expected positions in the tests below are multiples of these numbers.
  static constexpr std::int32_t kCharWidth = 100;
  static constexpr std::int32_t kRowHeight = 200;
  static constexpr std::int32_t kAscent = 160;
  static constexpr std::int32_t kBoldAscent = 240;
  static constexpr std::int32_t kDescent = 40;

  struct TCall {
    std::int32_t firstChar;
    std::int32_t x;  // -1 without a wrap context
    bool withoutWidthLimit;
  };
  // Holds every call, including those that placed nothing, so one line can have several entries;
  // the last one with its firstChar is the call that counted.
  std::vector<TCall> calls;
  std::vector<TFontFormat> runningFormatsSet;
  std::vector<std::int32_t> alignedLines;  // indices, in the order aligned
  // Switched by the layout around the measuring of a drop cap; while it is on, BreakLine ignores
  // the line width.
  bool dropCapMeasuring = false;

  void SetRunningFormat(const TPar&, const TFontFormat& format) override {
    running_ = format;
    runningFormatsSet.push_back(format);
  }
  TFontFormat RunningFormat() const override { return running_; }

  // Starts from the default format and applies the attribute switches in front of the character.
  // In "aa ", bold on, "bb", character 2 is plain and character 3 is bold, because the walk stops
  // at the character before reading what follows it.
  TFontFormat ParCharFormatAt(TPar& paragraph, std::int32_t charIndex) override {
    TFontFormat format;
    SetDefaultCharFormatWithFont(format);
    std::int32_t seen = 0;
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.IsCharacter() && seen++ == charIndex) break;
      if (item.isTag && IsAttrCode(item.code)) format[item.code] = item.value;
    }
    return format;
  }

  // Collects the characters left, works out how many fit, takes them up to the last space or
  // break, and then moves the cursor past the bytes taken. With a wrap context it may take nothing
  // and just move c->x, after which the caller has to try again from there.
  void BreakLine(TLine& line, TLineCursor& cursor, const TParText&, TWrapContext* c) override {
    calls.push_back({line.firstChar, c ? c->x : -1, dropCapMeasuring});
    const std::size_t end = cursor.position + static_cast<std::size_t>(cursor.bytesLeft);
    struct TChar {
      char16_t unit;
      std::size_t start, end;
    };
    // Keeps the stream offsets of each character, because tags lie between characters and a line
    // can be cut before or after them.
    std::vector<TChar> chars;
    TContentWalker walker(line.paragraph->content, cursor.position);
    for (TStreamItem item; walker.Offset() < end && walker.Next(item);) {
      if (item.IsCharacter()) chars.push_back({PlainTextUnit(item), item.offset, item.End()});
    }

    // A width of 800 gives 8 characters. With a wrap context this value is replaced below by the
    // room up to the nearest obstacle.
    std::int64_t capacity = dropCapMeasuring ? INT_MAX : line.width / kCharWidth;
    std::int32_t obstacleRight = -1;  // of the obstacle that ends the segment
    if (c) {
      std::int32_t limit = c->rightLimit;
      // The strip this segment could fill: from the current x to the right limit, one row high.
      const TWrapRect band{c->x, c->rowTop, c->rightLimit, c->rowTop + kRowHeight};
      for (const TWrapRect& o : c->obstacles) {
        const bool holdsRowStart =
            o.left <= c->x && c->x < o.right && o.top <= c->rowTop && c->rowTop < o.bottom;
        // The caller must move the start of a row out of any obstacle beforehand. Later segments
        // are exempt, since they can run into an obstacle that touches the previous one.
        if (c->segments.size() == 1 && holdsRowStart) ADD_FAILURE() << "row starts in an obstacle";
        if (!Intersects(band, o)) continue;
        if (o.left <= c->x) {  // starts inside an obstacle
          c->x = o.right;
          return;
        }
        // Keeps the nearest obstacle to the right. For one from 400 to 600 and a start at 0, the
        // segment ends at 400, holds 4 characters, and the next segment starts at 600.
        if (o.left < limit) limit = o.left, obstacleRight = o.right;
      }
      capacity = (limit - c->x) / kCharWidth;
    }

    std::size_t taken = 0;
    std::size_t bytesEnd = end;
    // The number of characters up to and including the last space, and the byte behind it; 0 means
    // there is no place to break yet.
    std::size_t opportunity = 0, opportunityEnd = 0;
    bool endedByBreak = false;
    for (std::size_t k = 0; k < chars.size(); ++k) {
      const TChar& ch = chars[k];
      const bool space = ch.unit == u' ';
      // Spaces skip this test and so may hang past the limit. At width 300 "aa bb" takes "aa ",
      // then the first "b" would be the fourth character, and the line falls back to the space.
      if (!space && static_cast<std::int64_t>(taken) + 1 > capacity) {
        if (opportunity > 0) {
          taken = opportunity;
          bytesEnd = opportunityEnd;
        } else if (c) {
          // Nothing fit: the probe must find room for the whole first word.
          std::int32_t word = 0;
          while (word < static_cast<std::int32_t>(chars.size()) && chars[word].unit != u' ') ++word;
          // The word runs to the next space and includes the paragraph mark, so "bbb" at the end
          // asks for 400. The maximum keeps the widest demand among the calls that share the
          // context.
          c->probeWidth = std::max(c->probeWidth, word * kCharWidth);
          c->probeHeight = std::max(c->probeHeight, kRowHeight);
          c->x = obstacleRight >= 0 ? obstacleRight : c->rightLimit;
          return;
        } else if (taken == 0) {
          // A line narrower than one character still takes one, as the layout would otherwise make
          // no progress.
          taken = 1;
          bytesEnd = ch.end;
        } else {
          bytesEnd = ch.start;  // the switches and marks before it stay on this line
        }
        break;
      }
      ++taken;
      bytesEnd = ch.end;
      // The break lies directly behind the space, so a format switch that follows it goes to the
      // next line.
      if (space) opportunity = taken, opportunityEnd = ch.end;
      // The break character itself belongs to the line it ends.
      if (ch.unit == kSpecialColumnBreak || ch.unit == kSpecialLineBreak ||
          ch.unit == kSpecialPageBreak) {
        endedByBreak = true;
        break;
      }
    }
    // Tags behind the last character belong to the last line; without this the lines would not add
    // up to the whole content.
    if (taken == chars.size() || chars[taken].start >= end) bytesEnd = end;

    // The line is tall if bold was already on at its start or a bold character is on it; a switch
    // to bold with no character behind it does not count.
    bool bold = running_[kCharBold] == 1;
    // The second walk waits until the cut is known, so running_ takes in just the switches on this
    // line and is right for the start of the next.
    TContentWalker taker(line.paragraph->content, cursor.position);
    for (TStreamItem item; taker.Offset() < bytesEnd && taker.Next(item);) {
      if (item.isTag && IsAttrCode(item.code)) running_[item.code] = item.value;
      if (item.IsCharacter() && running_[kCharBold] == 1) bold = true;
    }
    line.charCount = static_cast<std::int32_t>(taken);
    line.streamLength = static_cast<std::uint32_t>(bytesEnd - cursor.position);
    line.ascent = line.textAscent = bold ? kBoldAscent : kAscent;
    line.descent = kDescent;
    // The cursor moves by exactly streamLength, which keeps consecutive lines free of gaps.
    cursor.bytesLeft -= static_cast<std::int32_t>(bytesEnd - cursor.position);
    cursor.position = static_cast<std::uint32_t>(bytesEnd);

    if (c) {
      // Closes the segment behind its last character: "aaa " from 0 ends at 400.
      c->segments.back().right = c->x + static_cast<std::int32_t>(taken) * kCharWidth;
      for (TWrapRect& segment : c->segments) segment.bottom = c->rowTop + kRowHeight;
      // Going to the right limit ends the row. Otherwise the next segment starts behind the
      // obstacle that cut this one.
      c->x = endedByBreak || obstacleRight < 0 ? c->rightLimit : obstacleRight;
    }
  }

  // The height is set here and not in BreakLine, so it includes an ascent raised in between to
  // match other segments of the row.
  void ApplyAlignment(TLine& line, const TParText&) override {
    line.height = line.ascent + line.descent;
    alignedLines.push_back(line.index);
  }

  void SetDropCapMeasuring(TDoc&, bool on) override { dropCapMeasuring = on; }

 private:
  TFontFormat running_{};
};

// Takes nothing, which no breaker may do outside the obstacle mode.
class TStuckBreaker : public TFixedWidthBreaker {
 public:
  // Leaves the cursor where it was, so a layout loop without a check for progress would not end.
  void BreakLine(TLine&, TLineCursor&, const TParText&, TWrapContext*) override {}
};

// Each test gets a fresh document and breaker. The breaker is registered globally by pointer and
// so has to be withdrawn before the fixture is destroyed.
class ParagraphLayoutTest : public ::testing::Test {
 protected:
  TDoc doc;
  TFixedWidthBreaker breaker;
  std::vector<std::unique_ptr<TField>> fields;

  void SetUp() override { SetLineBreaker(&breaker); }
  void TearDown() override {
    SetLineBreaker(nullptr);
    // A lookup set by a test may refer to locals of that test, so it must not outlive it.
    SetBorderGroupLookup({});
  }

  // Text with "/" for a manual line break, "|" for a page break, and the
  // paragraph mark at the end.
  TPar& Par(std::u16string_view text, TPar* into = nullptr) {
    // With into the text is added to a paragraph that already holds tags or text, which is how
    // tests put fields and format switches in front of it.
    TPar& par = into ? *into : doc.AppendPar();
    for (char16_t unit : text) {
      if (unit == u'/') {
        par.AppendTag(kTagSpecialChar, kSpecialLineBreak);
      } else if (unit == u'|') {
        par.AppendTag(kTagSpecialChar, kSpecialPageBreak);
      } else {
        par.AppendText(std::u16string(1, unit));
      }
    }
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    par.ResolveFormats();
    return par;
  }

  // The fixture owns the field; paragraphs and tests use it through its reference or the returned
  // pointer.
  TField* NewField(int kind) {
    fields.push_back(NewFieldOfKind(kind));
    return fields.back().get();
  }

  // The right limit of 1000 equals the width the tests pass to Layout, so a free row holds 10
  // characters.
  static TWrapContext Context(std::vector<TWrapRect> obstacles, std::int32_t rowTop) {
    TWrapContext context;
    context.obstacles = std::move(obstacles);
    context.rowTop = rowTop;
    context.rightLimit = 1000;
    return context;
  }

  // The lines' texts joined by "|", the paragraph mark as "#".
  static std::string LineTexts(const TPar& par) {
    const TParText text = par.GetText();
    std::string out;
    for (const TLine* line : par.lines) {
      if (!out.empty()) out += '|';
      for (std::int32_t i = line->firstChar; i < line->firstChar + line->charCount; ++i) {
        const char16_t unit = text[i];
        // Other characters are narrowed to char, so the test texts have to stay within ASCII.
        out += unit == kSpecialParMark ? '#' : unit == kSpecialLineBreak ? '/' : char(unit);
      }
    }
    return out;
  }

  // Lines follow each other without gap and cover the whole paragraph.
  static void ExpectContiguous(const TPar& par) {
    // Checks bytes and characters separately, because tags take up bytes but do not count as
    // characters.
    std::uint32_t offset = 0;
    std::int32_t first = 0;
    for (std::size_t i = 0; i < par.lines.size(); ++i) {
      const TLine& line = *par.lines[i];
      EXPECT_EQ(line.index, static_cast<std::int32_t>(i));
      EXPECT_EQ(line.paragraph, &par);
      EXPECT_EQ(line.streamOffset, offset) << "line " << i;
      EXPECT_EQ(line.firstChar, first) << "line " << i;
      offset += line.streamLength;
      first += line.charCount;
    }
    EXPECT_EQ(offset, par.content.size());
    EXPECT_EQ(first, par.length);
  }
};

// At width 800 the first line takes the 8 characters of "aaa bbb ", and the other 8, mark
// included, fill the second.
TEST_F(ParagraphLayoutTest, LinesBreakInOneColumn) {
  TPar& par = Par(u"aaa bbb ccc ddd");
  EXPECT_EQ(par.LineCount(), 0);
  par.Layout(0, 800, nullptr);
  EXPECT_EQ(LineTexts(par), "aaa bbb |ccc ddd#");
  ExpectContiguous(par);
  for (const TLine* line : par.lines) {
    EXPECT_EQ(line->row, line->index);
    EXPECT_EQ(line->width, 800);
    EXPECT_EQ(line->flags, kLineNew);
    EXPECT_EQ(line->height, 200);
  }
  EXPECT_EQ(breaker.alignedLines, (std::vector<std::int32_t>{1, 0}));  // last line first
}

TEST_F(ParagraphLayoutTest, RelayoutFromALineKeepsTheLinesBeforeIt) {
  TPar& par = Par(u"aa bb cc dd ee");
  par.Layout(0, 300, nullptr);
  ASSERT_EQ(LineTexts(par), "aa |bb |cc |dd |ee#");
  // Copies the line pointers, so the comparison below shows that the same objects stay in place
  // and not just equal ones.
  const TLineList before = par.lines;
  const int pooled = PooledLineCount();
  breaker.calls.clear();
  breaker.alignedLines.clear();

  par.Layout(3, 600, nullptr);
  EXPECT_EQ(LineTexts(par), "aa |bb |cc |dd ee#");
  ExpectContiguous(par);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(par.lines[i], before[i]);
  // Lines 3 and 4 went back to the pool, and one of them came out again.
  EXPECT_EQ(PooledLineCount(), pooled + 1);
  ASSERT_FALSE(breaker.calls.empty());
  // Three lines of 3 characters come before, so breaking resumes at character 9.
  EXPECT_EQ(breaker.calls.front().firstChar, 9);
  EXPECT_EQ(breaker.alignedLines, (std::vector<std::int32_t>{3}));
}

TEST_F(ParagraphLayoutTest, RelayoutStartsWithTheFormatInEffectThere) {
  TPar& par = doc.AppendPar();
  par.AppendText(u"aa ");
  par.AppendTag(kCharBold, 1);
  Par(u"bb cc", &par);
  par.Layout(0, 300, nullptr);
  ASSERT_EQ(LineTexts(par), "aa |bb |cc#");
  EXPECT_NE(InternedCharFormat(par.lines[0]->startFormat)[kCharBold], 1);
  EXPECT_EQ(InternedCharFormat(par.lines[2]->startFormat)[kCharBold], 1);

  par.Layout(2, 300, nullptr);  // from a line: the format it recorded
  EXPECT_EQ(breaker.runningFormatsSet.back()[kCharBold], 1);

  ReleaseLines(par.lines, 1);  // after the last line: the format read there
  par.Layout(1, 300, nullptr);
  EXPECT_EQ(breaker.runningFormatsSet.back()[kCharBold], 1);
  EXPECT_EQ(LineTexts(par), "aa |bb |cc#");
  ExpectContiguous(par);

  par.Layout(0, 300, nullptr);
  EXPECT_NE(breaker.runningFormatsSet.back()[kCharBold], 1);
}

TEST_F(ParagraphLayoutTest, LayoutAfterTheEndAddsNoLine) {
  TPar& par = Par(u"aa bb");
  par.Layout(0, 300, nullptr);
  ASSERT_EQ(par.LineCount(), 2);
  par.Layout(2, 300, nullptr);
  EXPECT_EQ(par.LineCount(), 2);
}

// These paragraphs have no content at all, not even a mark, and still need one line, so that they
// take up a place.
TEST_F(ParagraphLayoutTest, EmptyParagraphGetsOneLineInEveryMode) {
  auto expectOneEmptyLine = [](const TPar& par) {
    ASSERT_EQ(par.LineCount(), 1);
    EXPECT_EQ(par.lines[0]->charCount, 0);
    EXPECT_EQ(par.lines[0]->streamLength, 0u);
  };
  TPar& plain = doc.AppendPar();
  plain.Layout(0, 1000, nullptr);
  expectOneEmptyLine(plain);

  TPar& cleared = doc.AppendPar();
  cleared.ClearLines(true, 1000);
  expectOneEmptyLine(cleared);

  TPar& besideObstacle = doc.AppendPar();
  // The row at 100 meets the obstacle, which covers x 0 to 400, so the breaker is called at 400.
  TWrapContext context = Context({{0, 0, 400, 500}}, 100);
  besideObstacle.Layout(0, 1000, &context);
  expectOneEmptyLine(besideObstacle);
  EXPECT_EQ(breaker.calls.back().x, 400);

  TPar& belowObstacle = doc.AppendPar();
  // Nothing is free beside this obstacle, so the row moves down to its bottom edge at 500.
  context = Context({{0, 0, 1000, 500}}, 100);
  belowObstacle.Layout(0, 1000, &context);
  expectOneEmptyLine(belowObstacle);
  EXPECT_EQ(belowObstacle.lines[0]->top, 500);
}

TEST_F(ParagraphLayoutTest, ObstaclesCutRows) {
  using O = TWrapRect;
  // Segments side by side have the same row number. The top is compared just for lines that carry
  // kLinePlacedByObstacleMode, so a 0 beside plain kNew is not an expectation.
  struct TExpectedLine {
    const char* text;
    std::int32_t row, top, x;  // x -1: laid out without the context
    std::uint32_t flags;
  };
  constexpr std::uint32_t kNew = kLineNew;
  constexpr std::uint32_t kSeg = kLineNew | kLineBesideObstacles | kLinePlacedByObstacleMode;
  // kStart marks the leftmost segment of a row, kFirst the segments of the first row and kLast
  // those of the last. A line laid out below the obstacles has none of them.
  constexpr std::uint32_t kStart = kLineFirstSegmentOfRow;
  constexpr std::uint32_t kFirst = kLineFirstRowSegment;
  constexpr std::uint32_t kLast = kLineLastRowSegment;
  // In the first case the obstacle reaches x 500 and y 300, so the rows at 0 and 200 have room for
  // 5 characters and take one word each; the row at 400 is clear and is laid out as usual. In the
  // case of the wide word, "aaaa" needs 400 but the gap at 200 is 300 wide, so the row waits until
  // the right obstacle ends at 300.
  const struct {
    const char* name;
    std::vector<TWrapRect> obstacles;
    std::u16string text;
    std::vector<TExpectedLine> lines;
  } cases[] = {
      {"left half covered for a row and a half: rows start at its right edge",
       {O{0, 0, 500, 300}},
       u"aaa bbb ccc ddd",
       {{"aaa ", 0, 0, 500, kSeg | kStart | kFirst},
        {"bbb ", 1, 200, 500, kSeg | kStart},
        {"ccc ddd#", 2, 0, -1, kNew}}},
      {"obstacles side by side at the left: the row starts past both",
       {O{0, 0, 300, 300}, O{300, 0, 600, 100}},
       u"aaa bbb",
       {{"aaa ", 0, 0, 600, kSeg | kStart | kFirst}, {"bbb#", 1, 200, 300, kSeg | kStart | kLast}}},
      {"a gap too narrow for the first word is left empty",
       {O{200, 0, 400, 200}},
       u"aaa bb",
       {{"aaa ", 0, 0, 400, kSeg | kStart | kFirst}, {"bb#", 1, 0, -1, kNew}}},
      {"an obstacle in the middle: two segments side by side",
       {O{400, 0, 600, 200}},
       u"aaa bbb ccc ddd",
       {{"aaa ", 0, 0, 0, kSeg | kStart | kFirst},
        {"bbb ", 0, 0, 600, kSeg | kFirst},
        {"ccc ddd#", 1, 0, -1, kNew}}},
      {"the whole width covered: the row moves down to the obstacle's bottom",
       {O{0, 0, 1000, 300}},
       u"aaa bbb ccc ddd",
       {{"aaa bbb ", 0, 300, -1, kNew | kLinePlacedByObstacleMode}, {"ccc ddd#", 1, 0, -1, kNew}}},
      {"the jump lands beside the obstacle that starts there",
       {O{0, 0, 1000, 200}, O{0, 200, 700, 600}},
       u"aaa bbb ccc ddd",
       {{"aaa ", 0, 200, 700, kSeg | kStart | kFirst},
        {"bbb ", 1, 400, 700, kSeg | kStart},
        {"ccc ddd#", 2, 0, -1, kNew}}},
      {"the jump's probe moves past obstacles side by side",
       {O{0, 0, 1000, 200}, O{0, 200, 300, 500}, O{300, 200, 500, 500}},
       u"aaa bbb",
       {{"aaa ", 0, 200, 500, kSeg | kStart | kFirst},
        {"bbb#", 1, 400, 500, kSeg | kStart | kLast}}},
      {"a word wider than the gap waits for a place as wide as it",
       {O{0, 0, 1000, 200}, O{0, 200, 200, 500}, O{500, 200, 1000, 300}},
       u"aaaa bb c",
       {{"aaaa bb ", 0, 300, 200, kSeg | kStart | kFirst}, {"c#", 1, 0, -1, kNew}}},
      {"the last row split by an obstacle",
       {O{300, 0, 500, 1000}},
       u"aa bb cc",
       {{"aa ", 0, 0, 0, kSeg | kStart | kFirst},
        {"bb ", 0, 0, 500, kSeg | kFirst},
        {"cc#", 1, 200, 0, kSeg | kStart | kLast}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPar& par = Par(c.text);
    // The calls are looked up by firstChar below, so those of the previous case must be gone.
    breaker.calls.clear();
    TWrapContext context = Context(c.obstacles, 0);
    par.Layout(0, 1000, &context);
    ExpectContiguous(par);
    EXPECT_TRUE(par.flags & kParTouchesObstacles);
    // The segments are working data of one row and must not be left over for the next paragraph
    // that uses the context.
    EXPECT_TRUE(context.segments.empty());
    ASSERT_EQ(par.LineCount(), static_cast<std::int32_t>(c.lines.size())) << LineTexts(par);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      SCOPED_TRACE("line " + std::to_string(i));
      const TLine& line = *par.lines[i];
      const TExpectedLine& expected = c.lines[i];
      // -2 is neither a position nor the -1 of a call without a context, so a line with no call is
      // noticed.
      std::int32_t x = -2;
      for (const auto& call : breaker.calls) {
        if (call.firstChar == line.firstChar) x = call.x;  // the call that kept it is the last
      }
      EXPECT_EQ(line.row, expected.row);
      if (line.flags & kLinePlacedByObstacleMode) {
        EXPECT_EQ(line.top, expected.top);
      }
      EXPECT_EQ(x, expected.x);
      EXPECT_EQ(line.flags, expected.flags) << std::hex << line.flags;
    }
    std::string texts;
    for (const auto& expected : c.lines)
      texts += (texts.empty() ? "" : "|") + std::string(expected.text);
    EXPECT_EQ(LineTexts(par), texts);
  }
}

TEST_F(ParagraphLayoutTest, SegmentsOfARowShareMetricsAndStopAtTheNextObstacle) {
  TPar& par = doc.AppendPar();
  par.AppendText(u"aaa ");
  par.AppendTag(kCharBold, 1);
  Par(u"bbb ccc", &par);
  // The first obstacle splits row 0 into 0 to 400 and 600 to 1000. The second starts at 300, below
  // the row even at its bold height of 280, so it does not shorten the second segment.
  TWrapContext context = Context({{400, 0, 600, 200}, {800, 300, 900, 400}}, 0);
  par.Layout(0, 1000, &context);
  ASSERT_EQ(LineTexts(par), "aaa |bbb |ccc#");
  const TLine& first = *par.lines[0];
  const TLine& second = *par.lines[1];
  EXPECT_EQ(first.row, second.row);
  // The first segment is plain and would have 160 by itself; it takes over the ascent of the bold
  // one beside it.
  EXPECT_EQ(first.ascent, TFixedWidthBreaker::kBoldAscent);
  EXPECT_EQ(second.ascent, TFixedWidthBreaker::kBoldAscent);
  EXPECT_EQ(first.height, second.height);
  EXPECT_EQ(first.rightLimit, 400);
  EXPECT_EQ(second.rightLimit, 1000);
}

TEST_F(ParagraphLayoutTest, TouchingObstaclesIsMarkedOnlyWhenALineMeetsOne) {
  TPar& par = Par(u"aa bb");
  // The obstacle begins at 1000, far below the single row, so the mark left from before has to be
  // cleared.
  TWrapContext context = Context({{0, 1000, 500, 1200}}, 0);
  par.flags |= kParTouchesObstacles;  // left from an earlier layout
  par.Layout(0, 1000, &context);
  EXPECT_FALSE(par.flags & kParTouchesObstacles);
  EXPECT_EQ(LineTexts(par), "aa bb#");

  // "aa bb" and its mark end at exactly 600, where the obstacle begins. Nothing is pushed aside,
  // but the obstacle lies in the row's band, and that is enough for the mark.
  context = Context({{600, 100, 700, 150}}, 0);
  par.Layout(0, 1000, &context);  // the obstacle lies right of the text, inside its band
  EXPECT_TRUE(par.flags & kParTouchesObstacles);
}

TEST_F(ParagraphLayoutTest, DropCapGetsALineOfItsOwn) {
  // The field positions below name paragraph 0, so the text has to go into the document's first
  // paragraph.
  TPar& par = doc.Par(0);
  TField* dropCap = NewField(kFieldDropCap);
  par.AppendTag(kTagFieldStart, dropCap->Ref());
  par.AppendText(u"W");
  par.AppendTag(kTagFieldEnd, dropCap->Ref());
  Par(u"ord on", &par);
  dropCap->start = {0, 0};
  dropCap->end = {0, 1};

  par.ClearLines(true, 300);
  ASSERT_EQ(LineTexts(par), "W");
  EXPECT_EQ(par.lines[0]->flags, kLineNew | kLineDropCap);
  // The line also covers the field's tags around "W", up to the start of the next character.
  EXPECT_EQ(par.lines[0]->streamLength, par.CharStreamOffset(1));
  ASSERT_EQ(breaker.calls.size(), 1u);
  EXPECT_TRUE(breaker.calls[0].withoutWidthLimit);
  EXPECT_FALSE(breaker.dropCapMeasuring);

  par.Layout(1, 300, nullptr);
  EXPECT_EQ(LineTexts(par), "W|ord |on#");
  ExpectContiguous(par);
  EXPECT_FALSE(breaker.calls.back().withoutWidthLimit);
}

TEST_F(ParagraphLayoutTest, ClearLines) {
  TPar& par = Par(u"aa bb cc dd");
  // The right indent is taken off the width: 800 - 200 leaves 600, enough for "aa bb ".
  SetAttr(par.format, kParRightIndent, 200);
  par.ClearLines(true, 800);
  EXPECT_EQ(LineTexts(par), "aa bb |cc dd#");
  EXPECT_EQ(par.lines[0]->width, 600);
  EXPECT_TRUE(par.flags & kParLaidOut);
  EXPECT_TRUE(par.flags & kParFormatsResolved);

  // A negative right indent widens the line, except in the draft views.
  SetAttr(par.format, kParRightIndent, -300);
  par.ClearLines(true, 800);
  EXPECT_EQ(par.lines[0]->width, 1100);
  // In this view the indent of -300 is ignored, and the line keeps the 800 passed in instead of
  // 1100.
  doc.ViewMode = 1;
  par.ClearLines(true, 800);
  EXPECT_EQ(par.lines[0]->width, 800);

  const int pooled = PooledLineCount();
  // Without a new layout both lines go back to the pool and both state flags are cleared.
  par.ClearLines(false);
  EXPECT_EQ(par.LineCount(), 0);
  EXPECT_EQ(PooledLineCount(), pooled + 2);
  EXPECT_FALSE(par.flags & kParLaidOut);
  EXPECT_FALSE(par.flags & kParFormatsResolved);
}

TEST_F(ParagraphLayoutTest, LineOfCharAtAWrapPointFollowsTheHint) {
  TPar& par = Par(u"aa bb/cc");
  par.Layout(0, 300, nullptr);
  ASSERT_EQ(LineTexts(par), "aa |bb/|cc#");
  const struct {
    std::int32_t charIndex, hint;
    bool preferLineEnd;
    std::int32_t line;
  } cases[] = {
      {0, 0, false, 0},     {2, 0, false, 0}, {4, 0, false, 1},
      {3, 0, false, 0},  // first character of line 1, hint below it: end of line 0
      {3, kNone, false, 0}, {3, 1, false, 1},  // the hint says the start of line 1
      {6, 1, false, 2},                        // line 1 ends with a manual line break
      {6, 1, true, 1},                         // unless the end of the line is preferred
      {6, 2, true, 2},      {8, 0, false, 2}, {9, 0, false, 2},  // the paragraph's end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(par.LineOfChar(c.charIndex, c.hint, c.preferLineEnd), c.line)
        << c.charIndex << " hint " << c.hint;
  }
  // The paragraph has 9 characters and position 9, its end, is still valid. A paragraph without
  // lines is refused even for character 0.
  EXPECT_THROW(par.LineOfChar(-1, 0, false), EInternalError);
  EXPECT_THROW(par.LineOfChar(10, 0, false), EInternalError);
  EXPECT_THROW(Par(u"x").LineOfChar(0, 0, false), EInternalError);
}

// The characters are a, page break, b, line break, c and the mark, at 0 to 5. The line with just
// "b" shows that the look at the last but one character must not reach back over the start of the
// line.
TEST_F(ParagraphLayoutTest, EndsWithBreak) {
  TPar& par = Par(u"a|b/c");
  const struct {
    std::int32_t first, count;
    bool ends;
  } cases[] = {
      {0, 2, true},  // ends with a page break
      {0, 3, true},  // a page break last but one
      {2, 2, true},  // a manual line break
      {2, 1, false}, {4, 2, false}, {0, 0, false},
  };
  for (const auto& c : cases) {
    TLine line;
    line.paragraph = &par;
    line.firstChar = c.first;
    line.charCount = c.count;
    EXPECT_EQ(line.EndsWithBreak(), c.ends) << c.first << "+" << c.count;
  }
}

// At 96 dots an inch 720 twips are 48 pixels or 768 units, and 360 twips are 384. In the draft
// views a negative indent moves both values right until the smaller one is 0: -384 and -768 become
// 384 and 0.
TEST_F(ParagraphLayoutTest, IndentAtChar) {
  doc.DpiX = 96;  // 15 twips a pixel, 16 layout units a pixel
  TPar& par = Par(u"|abc");
  const struct {
    std::int32_t left, firstLine;
    int viewMode;
    bool listLabel;
    std::int32_t atStart, afterBreak, later;
  } cases[] = {
      {720, -360, 0, false, 384, 384, 768},
      {720, -360, 1, false, 384, 384, 768},  // nothing negative to make up for
      {0, -360, 0, false, -384, -384, 0},
      {0, -360, 1, false, 0, 0, 384},  // draft: moved into view
      {0, -360, 2, false, 0, 0, 384},
      {-720, 360, 0, false, -384, -384, -768},
      {-720, 360, 1, false, 384, 384, 0},
      {0, -360, 1, true, -384, -384, 0},  // a list label stays as it is
  };
  for (const auto& c : cases) {
    SetAttr(par.format, kParLeftIndent, c.left);
    SetAttr(par.format, kParFirstIndent, c.firstLine);
    doc.ViewMode = static_cast<std::uint8_t>(c.viewMode);
    // Sets or clears the label flag for each row, so that no row inherits it from the one before.
    par.flags = static_cast<std::uint16_t>(c.listLabel ? par.flags | kParIsListLabel
                                                       : par.flags & ~kParIsListLabel);
    EXPECT_EQ(par.IndentAtChar(0), c.atStart) << c.left << " " << c.firstLine << " " << c.viewMode;
    EXPECT_EQ(par.IndentAtChar(1), c.afterBreak);  // only a page break before it
    EXPECT_EQ(par.IndentAtChar(2), c.later);
  }
}

TEST_F(ParagraphLayoutTest, BottomBorderSpace) {
  TBorderSet set;
  InitBorderSet(set);
  // The space is the sum of the first and last number: 30 + 60 = 90 at the bottom, 20 + 40 = 60
  // inside. The top border would give 50, so a mix-up shows.
  set.borders[kBorderBottom] = {30, 1, 0, 60};
  set.borders[kBorderTop] = {10, 1, 0, 40};
  set.borders[kBorderInside] = {20, 1, 0, 40};
  const std::int32_t framed = InternBorderSet(set);
  set.borders[kBorderBottom].style = kNoBorder;
  const std::int32_t openBottom = InternBorderSet(set);

  TPar& first = Par(u"a");
  TPar& last = Par(u"b");
  EXPECT_EQ(first.BottomBorderSpace(), 0);  // no border set
  SetAttr(first.format, kParBorderSet, framed);
  SetAttr(last.format, kParBorderSet, framed);
  EXPECT_EQ(first.BottomBorderSpace(), 90);  // a group of its own: the bottom border

  // Makes both paragraphs one group. Without a lookup each paragraph counted as a group of its
  // own.
  SetBorderGroupLookup([&](TDoc&, std::int32_t) {
    return std::pair<std::int32_t, std::int32_t>{first.Index(), last.Index()};
  });
  EXPECT_EQ(first.BottomBorderSpace(), 60);  // inside the group: the inside border
  EXPECT_EQ(last.BottomBorderSpace(), 90);
  SetAttr(last.format, kParBorderSet, openBottom);
  EXPECT_EQ(last.BottomBorderSpace(), 0);

  // A list label gets no border space, even though its border set is still there.
  first.flags |= kParIsListLabel;
  EXPECT_EQ(first.BottomBorderSpace(), 0);
}

TEST_F(ParagraphLayoutTest, IsPlaced) {
  TPar& par = Par(u"a");
  EXPECT_FALSE(par.IsPlaced());
  par.Layout(0, 1000, nullptr);
  EXPECT_FALSE(par.IsPlaced());
  // Any address that is not null will do; having lines is not enough, the line must also have a
  // box.
  int box = 0;
  par.lines[0]->box = &box;
  EXPECT_TRUE(par.IsPlaced());
}

// The reference marks are characters 3, 7 and 8. The counters go in as the next free numbers and
// come back moved on by the automatically numbered references met from the given line on.
TEST_F(ParagraphLayoutTest, NumberNoteRefsCountsFromTheLine) {
  doc.Sections.front()->footnoteOptions.numberingStyle = kNumberingDecimal;
  doc.Sections.front()->endnoteOptions.numberingStyle = kNumberingLowerRoman;
  // Paragraph 0 holds three references; paragraphs 1 to 3 the notes' texts.
  TField* footnote = NewField(kFieldNoteReference);
  TField* endnote = NewField(kFieldNoteReference);
  TField* custom = NewField(kFieldNoteReference);
  footnote->flags = endnote->flags = kFieldAutoNumbered;
  custom->markText.assign(1, u'*');
  TPar& par = doc.Par(0);
  auto appendReference = [&](TField* reference) {
    par.AppendTag(kTagFieldStart, reference->Ref());
    par.AppendTag(kTagSpecialChar, kSpecialNoteRefMark);
    par.AppendTag(kTagFieldEnd, reference->Ref());
  };
  par.AppendText(u"abc");
  appendReference(footnote);
  par.AppendText(u"def");
  appendReference(endnote);
  appendReference(custom);
  Par(u"", &par);
  TField* references[] = {footnote, endnote, custom};
  for (std::int32_t p = 1; p <= 3; ++p) {
    TField* text = NewField(kFieldNoteText);
    // Paragraph 2 holds the endnote; the note with the custom mark is a footnote and therefore
    // reads the footnote counter.
    text->noteKind = p == 2 ? kEndnote : kFootnote;
    text->start = {p, 0};
    text->end = {p, 1};
    text->linked = references[p - 1];
    // The link goes both ways, so the text of a note can be found from its reference.
    text->linked->linked = text;
    Par(u"n", &doc.AppendPar());
  }
  auto layOutNotes = [&] {
    for (std::int32_t p = 1; p <= 3; ++p) doc.Par(p).Layout(0, 1000, nullptr);
  };
  layOutNotes();

  // Words without spaces are cut, so line 1 starts at the first reference's
  // mark, after its start mark.
  par.Layout(0, 300, nullptr);
  ASSERT_EQ(par.LineCount(), 4);
  ASSERT_EQ(par.lines[1]->firstChar, 3);

  // The footnote takes 5 and moves its counter to 6, the endnote takes 2 and moves its counter to
  // 3. The custom one takes no number and stores 6 - 1 = 5.
  std::int32_t footnotes = 5, endnotes = 2;
  EXPECT_TRUE(par.NumberNoteRefs(1, footnotes, endnotes));
  EXPECT_EQ(footnotes, 6);
  EXPECT_EQ(endnotes, 3);
  EXPECT_EQ(footnote->number, 5);
  EXPECT_EQ(footnote->markText, u"5");
  EXPECT_EQ(endnote->number, 2);
  EXPECT_EQ(endnote->markText, u"ii");
  EXPECT_EQ(custom->number, 5);  // the number before the counter; its mark stays
  EXPECT_EQ(custom->markText, u"*");
  EXPECT_EQ(doc.Par(1).LineCount(), 0);  // the changed notes' texts lose their lines
  EXPECT_EQ(doc.Par(2).LineCount(), 0);
  EXPECT_EQ(doc.Par(3).LineCount(), 1);

  // Gives the note texts their lines again, so the next check can show that unchanged numbers
  // leave them alone.
  layOutNotes();
  footnotes = 5, endnotes = 2;
  EXPECT_FALSE(par.NumberNoteRefs(1, footnotes, endnotes));  // nothing changed
  EXPECT_EQ(doc.Par(1).LineCount(), 1);

  footnotes = 1, endnotes = 1;
  EXPECT_TRUE(par.NumberNoteRefs(2, footnotes, endnotes));  // from line 2: not the first
  EXPECT_EQ(footnote->number, 5);
  EXPECT_EQ(endnote->markText, u"i");
  EXPECT_EQ(custom->number, 0);
  EXPECT_EQ(footnotes, 1);
  EXPECT_EQ(endnotes, 2);

  // Here a line index equal to the line count is an error, whereas Layout accepts it.
  EXPECT_THROW(par.NumberNoteRefs(4, footnotes, endnotes), EInternalError);
}

TEST_F(ParagraphLayoutTest, MisuseIsAnInternalError) {
  TPar& par = Par(u"aa bb");
  // The paragraph has no lines yet, so 0 is the one valid start.
  EXPECT_THROW(par.Layout(1, 300, nullptr), EInternalError);  // beyond the line count
  EXPECT_THROW(par.Layout(-1, 300, nullptr), EInternalError);

  // The layout has to notice that a call took nothing, and throw instead of calling the breaker
  // again and again.
  TStuckBreaker stuck;
  SetLineBreaker(&stuck);
  EXPECT_THROW(par.Layout(0, 300, nullptr), EInternalError);

  // Without a breaker neither a layout nor a single new line is possible.
  SetLineBreaker(nullptr);
  EXPECT_THROW(par.Layout(0, 300, nullptr), EInternalError);
  EXPECT_THROW(par.NewLine(), EInternalError);
}

}  // namespace
}  // namespace qm
