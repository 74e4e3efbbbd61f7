// The rich viewer on a fixed test font (every character as wide as every
// other): the no-break rules, lines and their states, resizing, FitWidth,
// and the painted colours.
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/text/Unicode.h"
#include "ui/windows/RichViewer.h"
#include "ui/UiTestSupport.h"

namespace qm {
namespace {

// "_" stands for a no-break space in the cases.
std::u16string Marked(std::u16string text) {
  for (char16_t& c : text) {
    if (c == u'\u00A0') c = u'_';
  }
  return text;
}

TEST(RichViewerTest, NoBreakRules) {
  struct TCase {
    const char16_t* text;
    bool articles;
    const char16_t* expected;
  } const cases[] = {
      {u"^bSave^d     ^b^CCtrl+S^d", false, u"^bSave^d_____^b^CCtrl+S^d"},
      {u"Press ^bF1^d", false, u"Press_^bF1^d"},
      {u"a  b", false, u"a_ b"},
      {u"Wait ! 50 % (a) b", false, u"Wait_! 50_% (a) b"},
      {u"Open the file", true, u"Open the_file"},
      {u"Open the file", false, u"Open the file"},
      {u"The file", true, u"The file"},
      {u"take an apple, THE END", true, u"take an_apple, THE_END"},
      {u"in a box", true, u"in a_box"},
      {u"other", true, u"other"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Marked(ApplyNoBreakRules(c.text, c.articles)), c.expected) << Utf16ToUtf8(c.text);
  }
}

class RichViewerLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(12);
    font.setHintingPreference(QFont::PreferFullHinting);
    viewer_.setFont(font);
    charWidth_ = QFontMetrics(font).horizontalAdvance('x');
    ASSERT_EQ(QFontMetrics(font).horizontalAdvance("xxxxxxxxxx"), 10 * charWidth_)
        << "the test font is monospaced";
  }

  // A viewer that has room for `chars` characters inside its margins.
  void SetRoom(int chars) { viewer_.resize(2 * viewer_.Margin() + chars * charWidth_, 100); }

  std::u16string LineText(std::size_t i) const {
    const TRichLine& line = viewer_.Lines()[i];
    return viewer_.Text().substr(static_cast<std::size_t>(line.offset),
                                 static_cast<std::size_t>(line.length));
  }

  // A child of a window, so that a resize reaches it at once while shown.
  QWidget host_;
  TRichViewer& viewer_ = *new TRichViewer(&host_);
  int charWidth_ = 0;
};

TEST_F(RichViewerLayoutTest, ParagraphBreaksMakeLines) {
  SetRoom(40);
  viewer_.SetText(u"one^p^ptwo");
  ASSERT_EQ(viewer_.Lines().size(), 3u);
  EXPECT_EQ(LineText(0), u"one^p");
  EXPECT_EQ(LineText(1), u"^p");
  EXPECT_EQ(LineText(2), u"two");
  EXPECT_EQ(viewer_.FullHeight(), 2 * viewer_.Margin() + 3 * viewer_.LineHeight());
}

TEST_F(RichViewerLayoutTest, WordsWrapAtTheWidth) {
  struct TCase {
    int room;
    const char16_t* text;
    std::vector<std::u16string> lines;
  } const cases[] = {
      {8, u"aaa bbb ccc", {u"aaa bbb ", u"ccc"}},
      {7, u"aaa bbb ccc", {u"aaa bbb ", u"ccc"}},  // a trailing blank may hang out
      {6, u"aaa bbb ccc", {u"aaa ", u"bbb ", u"ccc"}},
      {8, u"abcdefghijkl x", {u"abcdefghijkl ", u"x"}},
      {9, u"Press ^bF1^d now", {u"Press\u00A0^bF1^d ", u"now"}},
      {8, u"Press ^bF1^d now", {u"Press\u00A0^bF1", u"^d now"}},  // a full line ends
      {5, u"ab^^cd ef", {u"ab^^cd ", u"ef"}},
  };
  for (const TCase& c : cases) {
    SetRoom(c.room);
    viewer_.SetText(c.text);
    std::vector<std::u16string> lines;
    for (std::size_t i = 0; i < viewer_.Lines().size(); ++i) lines.push_back(LineText(i));
    EXPECT_EQ(lines, c.lines) << Utf16ToUtf8(c.text) << " in " << c.room;
  }
  // Codes take no room: "a^^b" is as wide as "ab", "^x" as nothing.
  SetRoom(40);
  viewer_.SetText(u"a^^b");
  EXPECT_EQ(viewer_.Lines()[0].width, 2 * charWidth_);
  viewer_.SetText(u"^x");
  EXPECT_EQ(viewer_.Lines()[0].width, 0);
}

TEST_F(RichViewerLayoutTest, EachLineStartsInTheStateWhereItBegins) {
  SetRoom(6);
  viewer_.SetText(u"^bbold^b ^uplain words");
  ASSERT_EQ(viewer_.Lines().size(), 3u);
  EXPECT_EQ(LineText(0), u"^bbold^b\u00A0^u") << "the blank before a code is kept with it";
  EXPECT_EQ(viewer_.Lines()[0].start, TRichTextState{});
  const TRichTextState underlined{false, false, true, 0};
  EXPECT_EQ(viewer_.Lines()[1].start, underlined) << "bold toggled off again, underline on";
  EXPECT_EQ(viewer_.Lines()[2].start, underlined);
}

TEST_F(RichViewerLayoutTest, ResizingLaysOutAsSettingAgain) {
  host_.show();
  SetRoom(30);
  viewer_.SetText(u"alpha beta gamma delta epsilon zeta eta theta");
  SetRoom(12);
  const std::vector<TRichLine> resized = viewer_.Lines();
  viewer_.SetText(viewer_.Text());
  ASSERT_EQ(resized.size(), viewer_.Lines().size());
  for (std::size_t i = 0; i < resized.size(); ++i) {
    EXPECT_EQ(resized[i].offset, viewer_.Lines()[i].offset);
    EXPECT_EQ(resized[i].length, viewer_.Lines()[i].length);
  }
}

TEST_F(RichViewerLayoutTest, FitWidthNarrowsButNeverWidens) {
  SetRoom(40);
  viewer_.SetText(u"alpha beta gamma delta epsilon zeta");
  const std::size_t lines = viewer_.Lines().size();
  const int before = viewer_.width();

  viewer_.FitWidth(20);
  EXPECT_LT(viewer_.width(), before);
  EXPECT_GE(viewer_.width(), 20);
  EXPECT_EQ(viewer_.Lines().size(), lines);
  // The search stops within a pixel of the narrowest width that keeps the lines.
  host_.show();
  const int fitted = viewer_.width();
  viewer_.resize(fitted - 2, 100);
  EXPECT_GT(viewer_.Lines().size(), lines);
  host_.hide();
  // Already narrower than the minimum: left alone.
  viewer_.resize(30, 100);
  viewer_.FitWidth(104);
  EXPECT_EQ(viewer_.width(), 30);
}

TEST_F(RichViewerLayoutTest, ThePictureShowsTheCodesColours) {
  SetRoom(30);
  viewer_.SetText(u"^bSave^d     ^b^CCtrl+S^d^pplain ^Rred^A auto");
  viewer_.resize(viewer_.width(), viewer_.FullHeight());
  const QImage image = viewer_.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Counted with room for the blending of glyph edges.
  const auto near = [](QRgb pixel, QRgb colour) {
    return std::abs(qRed(pixel) - qRed(colour)) < 40 &&
           std::abs(qGreen(pixel) - qGreen(colour)) < 40 &&
           std::abs(qBlue(pixel) - qBlue(colour)) < 40;
  };
  int cornflower = 0, red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      cornflower += near(image.pixel(x, y), qRgb(100, 149, 237));
      red += near(image.pixel(x, y), qRgb(255, 0, 0));
    }
  }
  EXPECT_GT(cornflower, 10);
  EXPECT_GT(red, 10);
  uitest::SaveForLooking(viewer_.grab(), "rich-viewer" + uitest::ScaleSuffix());
}

}  // namespace
}  // namespace qm
