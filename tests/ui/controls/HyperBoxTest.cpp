// The hyper box on the tests' pinned font: markup laid out into lines and
// read into links, the hot link under the mouse, clicks, hints, scrolling,
// and painting and hit testing agreeing on where things are.
#include "ui/controls/HyperBox.h"

#include <QFontMetrics>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "support/ScriptedCommandContext.h"
#include "ui/controls/ListScrollBar.h"
#include "ui/controls/ThemedScrollBar.h"

namespace qm {
namespace {

// The pixel widths the box gives plain text (kerning off, as it measures).
int PlainWidth(const THyperBox& box, std::u16string_view text) {
  QFont font = box.font();
  font.setKerning(false);
  const QFontMetrics metrics(font);
  int width = 0;
  // Adds up single UTF-16 units, so the result holds for text without surrogate pairs.
  for (const char16_t c : text) width += metrics.horizontalAdvance(QChar(c));
  return width;
}

// A line as the characters that take room, "<rule>" for a rule.
std::string VisibleLine(const THyperBox& box, const THBLine& line) {
  // A rule is answered before any width is looked at.
  if (line.rule) return "<rule>";
  std::u16string shown;
  for (int k = 0; k < line.count; ++k) {
    // Widths count from the start of the line, the text from the start of the whole markup, hence
    // the line.first offset. Codes and hidden parts have width 0 and drop out.
    if (line.widths[static_cast<std::size_t>(k)] > 0) shown += box.Text()[static_cast<std::size_t>(line.first + k)];
  }
  return Utf16ToUtf8(shown);
}

std::vector<std::string> VisibleLines(const THyperBox& box) {
  std::vector<std::string> lines;
  for (const THBLine& line : box.Lines()) lines.push_back(VisibleLine(box, line));
  return lines;
}

class HyperBoxTest : public ::testing::Test {
 protected:
  HyperBoxTest() {
    // A fixed size to start from. Line breaks in most tests come from the width given to Layout,
    // and the scrolling test sets its own size and line count.
    box_.resize(300, 200);
    box_.SetVisibleLines(THyperBox::kUnlimitedLines);
  }

  // Lays the markup out so that the text given as fitting just fits a line.
  void LayOut(const std::u16string& markup, std::u16string_view fitting) {
    box_.SetText(markup);
    // The width is the text plus both side margins, without a spare pixel. With an empty fitting
    // text only the margins remain, which forces one element per line.
    box_.Layout(2 * box_.LeftMargin() + PlainWidth(box_, fitting));
  }

  // The middle of the link's first visible character on screen.
  QPoint PointOf(int linkIndex) {
    // The box must be laid out first, since links, lines and widths are all read from the last
    // layout.
    const THyperBoxHLink& link = box_.Links()[static_cast<std::size_t>(linkIndex)];
    for (std::size_t i = 0; i < box_.Lines().size(); ++i) {
      const THBLine& line = box_.Lines()[i];
      int x = box_.LineStartX(line);
      for (int k = 0; k < line.count; ++k) {
        const int w = line.widths[static_cast<std::size_t>(k)];
        const int pos = line.first + k;
        // Both bounds are strict because start and end are the positions of the link's opening and
        // closing codes. Hidden parts such as the id are passed over by their zero width.
        if (w > 0 && pos > link.start && pos < link.end) {
          // The row is counted from the top line shown, so the point is also right in a scrolled
          // box.
          return QPoint(x + w / 2, box_.TopMargin() +
                                       (static_cast<int>(i) - box_.TopLine()) * box_.LineHeight() +
                                       box_.LineHeight() / 2);
        }
        x += w;
      }
    }
    // Records the failure but does not stop the test, which goes on with a null point.
    ADD_FAILURE() << "link " << linkIndex << " not shown";
    return {};
  }

  // Mouse events and grabbed pictures need a window that is really on screen, so tests using them
  // call this first.
  void Show() {
    box_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box_));
  }

  // The framework makes a new fixture for each test, so no markup, hot link or handler carries
  // over.
  THyperBox box_;
};

TEST_F(HyperBoxTest, MarkupBreaksIntoLines) {
  const std::u16string rule(1, hb::kRule);
  const std::u16string end(1, hb::kLineEnd);
  // The fitting text sets the line width. In the first case it is "aaa bbb cc", one letter short
  // of the whole, so "ccc" has to move to a second line as a word.
  struct TCase {
    const char* name;
    std::u16string markup;
    std::u16string fitting;
    std::vector<std::string> lines;
  } cases[] = {
      {"after a space", u"aaa bbb ccc", u"aaa bbb cc", {"aaa bbb ", "ccc"}},
      {"spaces go beyond the edge", u"aaa    aaa", u"aaa", {"aaa    ", "aaa"}},
      {"no space: at the last character that fits", u"abcdefghij", u"abcdef", {"abcdef", "ghij"}},
      {"a no-break space holds", u"aa bb\u00A0cc", u"aa bb\u00A0c", {"aa ", "bb\u00A0cc"}},
      {"after an ideograph", u"ab\u4E2Dcd", u"ab\u4E2Dc", {"ab\u4E2D", "cd"}},
      {"code 13 ends a line", u"ab" + end + u"cd" + end, u"abcdefgh", {"ab", "cd"}},
      {"a rule in mid-line goes to a line of its own", u"ab" + rule + u"cd", u"abcdefgh",
       {"ab", "<rule>", "cd"}},
      {"a rule first on a line", rule + u"ab", u"abcdefgh", {"<rule>", "ab"}},
      {"each line takes at least one element", u"WWW", u"", {"W", "W", "W"}},
      {"hidden link parts take no room", MakeLinkMarkupPair(123456789, 7, u"ab") + u" cd",
       u"ab cd", {"ab cd"}},
      {"attached text takes no room",
       std::u16string(u"\x01\x02" u"5\x03\x04" u"a long attached text\x04" u"ab\x01" u" cd"),
       u"ab cd", {"ab cd"}},
  };
  for (const TCase& c : cases) {
    LayOut(c.markup, c.fitting);
    EXPECT_EQ(VisibleLines(box_), c.lines) << c.name;
    // Each element of the markup, visible or not, belongs to exactly one line. "ab", code 13,
    // "cd", code 13 is six elements on two lines of three, and the last code opens no empty third
    // line.
    int used = 0;
    for (const THBLine& line : box_.Lines()) used += line.count;
    EXPECT_EQ(used, static_cast<int>(c.markup.size())) << c.name;
  }
}

TEST_F(HyperBoxTest, IndentsColoursAndBoldCarryOverLines) {
  // Bold and the first indent switched on before the first line's content
  // hold for the wrapped second line; the background set there too.
  const std::u16string markup = std::u16string(1, hb::kIndent1) + hb::kBold +
                                MarkupNumber(hb::kBackColor, 0x00FF00) + u"aaa bbb";
  box_.SetText(markup);
  // The 12 pixels are the first indent. The width is one pixel too small for both words after it,
  // so "bbb" must wrap.
  box_.Layout(2 * box_.LeftMargin() + 12 + PlainWidth(box_, u"aaa bbb") - 1);
  ASSERT_EQ(VisibleLines(box_), (std::vector<std::string>{"aaa ", "bbb"}));
  // The second line has no codes of its own, so what it shows can only have been carried over from
  // the first.
  for (const THBLine& line : box_.Lines()) {
    EXPECT_TRUE(line.state.bold);
    EXPECT_TRUE(line.state.indent1);
    EXPECT_EQ(line.background, 0x00FF00u);
    EXPECT_EQ(box_.LineStartX(line), box_.LeftMargin() + 12);
  }
}

TEST_F(HyperBoxTest, MarkupGivesLinks) {
  struct TExpected {
    std::int32_t id;
    std::int32_t subId;
    std::string text;
    bool inactive;
  };
  // Ids are read as signed numbers, and a "$" marks hexadecimal: ~5 comes back as -6, and "$1F:$a"
  // as 31 and 10.
  struct TCase {
    const char* name;
    std::u16string markup;
    std::vector<TExpected> links;
  } cases[] = {
      {"id", MakeLinkMarkup(42, u"forty-two"), {{42, 0, "", false}}},
      {"id and sub-id", MakeLinkMarkupPair(3, 17, u"x"), {{3, 17, "", false}}},
      {"negative id", MakeLinkMarkup(~5, u"\x07"), {{-6, 0, "", false}}},
      {"attached text", u"\x01\x02" u"9\x03\x04" u"Heading 1\x04" u"shown\x01",
       {{9, 0, "Heading 1", false}}},
      {"inactive", u"\x05\x02" u"11\x03" u"grey\x05", {{11, 0, "", true}}},
      {"two in a row with text between",
       MakeLinkMarkup(1, u"one") + u" and " + MakeLinkMarkupPair(2, 5, u"two"),
       {{1, 0, "", false}, {2, 5, "", false}}},
      {"hexadecimal id", u"\x01\x02$1F:$a\x03" u"a\x01", {{31, 10, "", false}}},
      {"an id that does not parse counts as 0", u"\x01\x02x1\x03" u"a\x01", {{0, 0, "", false}}},
      {"a link without its closer is none", u"\x01\x02" u"5\x03" u"open", {}},
      {"a \"%\" stays text", MakeLinkMarkup(8, u"100%s %d"), {{8, 0, "", false}}},
  };
  for (const TCase& c : cases) {
    LayOut(c.markup, u"wide enough for every case here");
    // Stops here on a wrong count, because the loop below indexes the box's links by the expected
    // ones.
    ASSERT_EQ(box_.Links().size(), c.links.size()) << c.name;
    for (std::size_t i = 0; i < c.links.size(); ++i) {
      const THyperBoxHLink& link = box_.Links()[i];
      EXPECT_EQ(link.id, c.links[i].id) << c.name;
      EXPECT_EQ(link.subId, c.links[i].subId) << c.name;
      EXPECT_EQ(link.text, c.links[i].text) << c.name;
      EXPECT_EQ(link.inactive, c.links[i].inactive) << c.name;
      // The end of a link is the position of its closing code, 5 for an inactive link and 1 for
      // any other. The range is half open: the start position finds the link, the end position no
      // longer does.
      EXPECT_EQ(box_.Text()[static_cast<std::size_t>(link.end)], link.inactive ? 5 : 1) << c.name;
      EXPECT_EQ(box_.LinkAt(link.start), &link) << c.name;
      EXPECT_EQ(box_.LinkAt(link.end), nullptr) << c.name;
    }
  }
  LayOut(MakeLinkMarkup(8, u"100%s %d"), u"wide enough");
  EXPECT_EQ(VisibleLines(box_), (std::vector<std::string>{"100%s %d"}));
}

TEST_F(HyperBoxTest, OutsideTextLosesItsMarkupCodes) {
  std::u16string outside;
  for (char16_t c = 0; c < 30; ++c) outside += c;
  const std::u16string safe = MarkupSafeText(outside);
  // Codes 1 to 23 each become one space, while 0 and 24 to 29 stay. The replacement is one for
  // one, so positions in the text do not shift.
  for (char16_t c = 0; c < 30; ++c) {
    EXPECT_EQ(safe[c], c >= 1 && c <= 23 ? u' ' : c) << static_cast<int>(c);
  }
  // A heading name with a stray code 1 no longer closes the link early.
  box_.SetText(MakeLinkMarkup(1, MarkupSafeText(u"Intro\x01" u"duction")) +
               MakeLinkMarkup(2, u"Next"));
  box_.Layout();
  ASSERT_EQ(box_.Links().size(), 2u);
  EXPECT_EQ(box_.Links()[1].id, 2);
}

TEST_F(HyperBoxTest, HoveringTheSecondOfTwoLinksUnderlinesOnlyIt) {
  box_.SetText(MakeLinkMarkup(1, u"HHHH") + u"   " + MakeLinkMarkup(2, u"HHHH"));
  int hotChanges = 0;
  Show();
  box_.Layout();
  // Set only after showing and laying out, so that the count covers the mouse move alone.
  box_.onHotChange = [&] { ++hotChanges; };
  const QPoint second = PointOf(1);
  QTest::mouseMove(&box_, second);
  ASSERT_NE(box_.HotLink(), nullptr);
  EXPECT_EQ(box_.HotLink()->id, 2);
  EXPECT_EQ(hotChanges, 1);
  // The picture is in device pixels. At ratio 2 it has twice the rows and columns of the box, so
  // every position below is multiplied by the ratio.
  const QImage picture = box_.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal ratio = picture.devicePixelRatio();
  // A row of the link's extent all in one colour is its underline.
  const auto look = [&](int linkIndex, QRgb colour, bool& underlined) {
    // Text edges are smoothed; the stems keep a colour close to the pen's.
    const auto near = [&](QRgb p) {
      return std::abs(qRed(p) - qRed(colour)) < 60 && std::abs(qGreen(p) - qGreen(colour)) < 60 &&
             std::abs(qBlue(p) - qBlue(colour)) < 60;
    };
    const QPoint at = PointOf(linkIndex);
    const int width = PlainWidth(box_, u"HHHH");
    // PointOf gives the middle of the first "H", so half a letter back is the link's left edge.
    const int left = at.x() - PlainWidth(box_, u"H") / 2;
    int found = 0;
    underlined = false;
    for (int y = 0; y < static_cast<int>(box_.LineHeight() * ratio); ++y) {
      const int py = static_cast<int>((at.y() - box_.LineHeight() / 2) * ratio) + y;
      int inRow = 0;
      for (int x = 0; x < static_cast<int>(width * ratio); ++x) {
        if (near(picture.pixel(static_cast<int>(left * ratio) + x, py))) ++inRow;
      }
      found += inRow;
      // Nine tenths of the width is enough, which leaves room for rounding and smoothed ends.
      if (inRow >= static_cast<int>(width * ratio * 0.9)) underlined = true;
    }
    return found;
  };
  const QRgb hot = qRgb(255, 0, 0);   // the hot-link colour 0x0000FF
  const QRgb link = qRgb(0, 0, 255);  // the link colour 0xFF0000
  bool underlined = false;
  EXPECT_GT(look(1, hot, underlined), 0);
  EXPECT_TRUE(underlined);
  EXPECT_EQ(look(0, hot, underlined), 0);
  EXPECT_GT(look(0, link, underlined), 0);
  // Speaks of the call just before it: the first link in its own colour, without an underline.
  EXPECT_FALSE(underlined);
}

TEST_F(HyperBoxTest, ClicksDoubleClicksAndInactiveLinks) {
  box_.SetText(MakeLinkMarkup(1, u"active") + u"  \x05\x02" u"2\x03" u"inactive\x05");
  box_.handCursor = true;
  std::vector<std::pair<std::int32_t, bool>> clicks;
  box_.onLinkClick = [&](const THyperBoxHLink& link, QPoint, bool isDouble) {
    clicks.emplace_back(link.id, isDouble);
  };
  std::vector<std::int32_t> hinted;
  // Has to outlive the hint requests, whose handler reads the count of updates from it. The count
  // is exactly 1 because just one hint reaches the handler.
  testing::TScriptedCommandContextScope context;
  box_.onLinkHint = [&](std::u16string& hint, std::int32_t id, std::int32_t) {
    // The main window's pending update has run before the owner is asked.
    EXPECT_EQ(context->uiUpdatesRun, 1);
    hinted.push_back(id);
    hint = u"a hint";
  };
  Show();
  box_.Layout();
  const QPoint active = PointOf(0);
  const QPoint inactive = PointOf(1);

  QTest::mouseMove(&box_, active);
  EXPECT_EQ(box_.cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(&box_, Qt::LeftButton, {}, active);
  QTest::mouseDClick(&box_, Qt::LeftButton, {}, active);
  // The help event is sent by hand, so the test does not wait for the tooltip delay, and the
  // handler has run when sendEvent returns.
  QHelpEvent activeHint(QEvent::ToolTip, active, box_.mapToGlobal(active));
  QApplication::sendEvent(&box_, &activeHint);

  QTest::mouseMove(&box_, inactive);
  // An inactive link never becomes hot, so the cursor goes back to the arrow, and neither the
  // click nor the hint request below reaches a handler.
  EXPECT_EQ(box_.HotLink(), nullptr);
  EXPECT_EQ(box_.cursor().shape(), Qt::ArrowCursor);
  QTest::mouseClick(&box_, Qt::LeftButton, {}, inactive);
  QHelpEvent inactiveHint(QEvent::ToolTip, inactive, box_.mapToGlobal(inactive));
  QApplication::sendEvent(&box_, &inactiveHint);

  // A click, then the double click alone: its release clicks nothing more.
  const std::vector<std::pair<std::int32_t, bool>> expected = {{1, false}, {1, true}};
  EXPECT_EQ(clicks, expected);
  EXPECT_EQ(hinted, std::vector<std::int32_t>{1});
}

// Pulling a link away from where it was pressed clicks it first, then
// drags; the release ends the drag and clicks nothing.
TEST_F(HyperBoxTest, DraggingALink) {
  box_.SetText(MakeLinkMarkup(1, u"drag me") + u"   " + MakeLinkMarkup(2, u"elsewhere"));
  box_.dragAllowed = true;
  std::vector<std::string> events;
  box_.onLinkClick = [&](const THyperBoxHLink& link, QPoint, bool) {
    events.push_back("click " + std::to_string(link.id));
  };
  box_.onDrag = [&](THyperBox&, QCursor& cursor) {
    events.push_back("drag");
    cursor = QCursor(Qt::DragMoveCursor);
  };
  box_.onDragEnd = [&](THyperBox&) { events.push_back("end"); };
  Show();
  box_.Layout();
  const QPoint start = PointOf(0);
  // Exactly the platform's drag distance away, which is not yet enough; the drag starts only
  // beyond it.
  const QPoint near = start + QPoint(QApplication::startDragDistance(), 0);
  const QPoint far = PointOf(1);
  QTest::mouseMove(&box_, start);
  QTest::mousePress(&box_, Qt::LeftButton, {}, start);
  // Built by hand so that the move carries the held left button: no button changes in a move, so
  // the first button argument is none and the second the left one.
  QMouseEvent still(QEvent::MouseMove, near, box_.mapToGlobal(near), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&box_, &still);
  EXPECT_FALSE(box_.Dragging());
  QMouseEvent moved(QEvent::MouseMove, far, box_.mapToGlobal(far), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&box_, &moved);
  EXPECT_TRUE(box_.Dragging());
  // The pressed link stays the first one although the mouse is now over the second.
  EXPECT_EQ(box_.PressedLink()->id, 1);
  EXPECT_EQ(box_.cursor().shape(), Qt::DragMoveCursor);
  QTest::mouseRelease(&box_, Qt::LeftButton, {}, far);
  EXPECT_FALSE(box_.Dragging());
  EXPECT_EQ(events, (std::vector<std::string>{"click 1", "drag", "end"}));
}

TEST_F(HyperBoxTest, HundredLinesInATenLineBoxScroll) {
  std::u16string markup;
  for (int i = 0; i < 100; ++i) {
    // The code stands between lines, not after the last, which gives exactly 100 lines.
    if (i > 0) markup += hb::kLineEnd;
    markup += u"line " + Utf8ToUtf16(std::to_string(i));
  }
  box_.SetText(markup);
  // With -1 the number of visible lines follows from the height of the box.
  box_.SetVisibleLines(-1);
  box_.Layout();  // measures the line height
  const int b = box_.BorderWidth();
  // Room for ten lines and a half; the half line is not counted, so ten are visible.
  box_.resize(200, 2 * b + box_.TopMargin() + 10 * box_.LineHeight() + box_.LineHeight() / 2);
  ASSERT_EQ(box_.VisibleLines(), 10);
  // Far out of range on purpose. With 100 lines and 10 visible the last top line is 100 - 10 = 90,
  // and Layout writes that back.
  int top = 500;
  box_.Layout(0, &top);
  EXPECT_TRUE(box_.ScrollBar().Shown());
  EXPECT_EQ(box_.LayoutWidth(), 200 - 2 * box_.LeftMargin() - TListScrollBar::Thickness());
  EXPECT_EQ(top, 90);
  auto* bar = static_cast<TScrollBarEx*>(box_.ScrollBar().Widget());
  for (const auto& [position, expected] : {std::pair{0, 0}, {45, 45}, {90, 90}}) {
    // Moving the bar writes the new top line through the pointer given to Layout, after that call
    // has returned. The variable must therefore stay alive while the bar can move.
    bar->SetPosition(position);
    EXPECT_EQ(top, expected);
  }
  top = -3;
  box_.Layout(0, &top);
  EXPECT_EQ(top, 0);
  // Ten lines fit without the bar.
  box_.SetText(markup.substr(0, markup.find(u"line 10") - 1));
  box_.Layout(0, &top);
  EXPECT_EQ(box_.Lines().size(), 10u);
  EXPECT_FALSE(box_.ScrollBar().Shown());
}

// Where a link's text is drawn is where a click finds it, with both
// indents on and after a colour swatch.
TEST_F(HyperBoxTest, PaintingAndHitTestingAgree) {
  // The toggles are not switched off again, so both indents hold for the link.
  const std::u16string indents = std::u16string(1, hb::kIndent1) + hb::kIndent2;
  struct TCase {
    const char* name;
    std::u16string markup;
  } cases[] = {
      {"both indents", indents + MakeLinkMarkup(7, u"HHHHHH")},
      {"after a swatch", MarkupNumber(hb::kSwatch, 0x00FF00) + MakeLinkMarkup(7, u"HHHHHH")},
      {"centred after a swatch", std::u16string(1, hb::kCenter) + MarkupNumber(hb::kSwatch, 0xFF) +
                                     MakeLinkMarkup(7, u"HHHHHH")},
  };
  Show();
  for (const TCase& c : cases) {
    box_.SetText(c.markup);
    box_.Layout();
    // Nothing hot: the link shows in its own colour.
    QTest::mouseMove(&box_, QPoint(box_.width() - 4, box_.height() - 4));
    const QImage picture = box_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = picture.devicePixelRatio();
    const int y = box_.TopMargin() + box_.LineHeight() / 2;
    int first = -1;
    int last = -1;
    for (int x = 0; x < box_.width(); ++x) {
      const QRgb p = picture.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
      // Picks out the link's blue. The swatches are green and red, so they cannot be taken for
      // link text.
      if (qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80) {
        if (first < 0) first = x;
        last = x;
      }
    }
    ASSERT_GE(first, 0) << c.name;
    // Both ends are tried, since a shift between drawing and hit testing would show at one of
    // them.
    for (const int x : {first, last}) {
      const THyperBoxHLink* link = box_.LinkAtPoint(QPoint(x, y));
      ASSERT_NE(link, nullptr) << c.name << " at " << x;
      EXPECT_EQ(link->id, 7) << c.name;
    }
    // Three pixels rather than one, to get past the narrow gap before the stem of the "H", which
    // already belongs to the link.
    EXPECT_EQ(box_.LinkAtPoint(QPoint(first - 3, y)), nullptr) << c.name;
  }
}

}  // namespace
}  // namespace qm
