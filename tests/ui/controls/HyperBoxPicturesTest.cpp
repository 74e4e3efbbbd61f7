// The hyper box with every element of its markup and the tree view with a
// selection, compared with golden pictures at scale 1 and 2 in a light and
// a dark colour mode.
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "core/ColorModes.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/controls/HyperBox.h"
#include "ui/controls/ThemedTree.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {
namespace {

// Paints one box and one tree per colour mode and compares each with a stored picture named after
// the control, the mode and the scale. The constructor prepares the command bars for 96 dpi, and
// UseInterfaceColour has to run before the widgets of a pass are made and drawn. EveryElement
// supplies the box's markup, and Compare judges the result.
class HyperBoxPicturesTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  HyperBoxPicturesTest() { InitCommandBars(96); }

  // Replaces only the colour of the current mode. The mode is activated before the toolbar images
  // are prepared, so that they are made for the new colour.
  static void UseInterfaceColour(TColor colour) {
    TColorMode mode = CurrentColorMode();
    mode.color = colour;
    ActivateColorMode(mode);
    PrepareToolbarImages(false, TToolbarButtonSize::kNormal, 1);
  }

  // The golden folder is found from this source file's own path. The check does not stop the test,
  // so the picture is also saved when it differs.
  static void Compare(const QImage& picture, const QString& name) {
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           name.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(picture), name);
  }
};

std::u16string EveryElement() {
  using namespace hb;
  std::u16string m;
  const auto code = [&](char16_t c) { m += c; };
  const auto line = [&] { m += kLineEnd; };
  code(kBold);
  m += u"Bold heading";
  code(kBold);
  line();
  // The inactive link is spelled out: code 5, code 2, the id, code 3, the text, code 5. The
  // literal is split before "4" because a hex escape takes in every hex digit that follows it.
  m += MakeLinkMarkup(1, u"link") + u", " + MakeLinkMarkupPair(2, 3, u"hot link") + u", " +
       u"\x05\x02" u"4\x03" u"inactive\x05";
  line();
  // Red sits in the low byte, so 0x0000C0 is a dark red and 0xC0FFFF below a pale yellow. A colour
  // code doubled with no number goes back to the default.
  m += MarkupNumber(kTextColor, 0x0000C0) + u"red " + u"\x0E\x0E" + u"default ";
  code(kHighlight);
  m += u"highlight";
  code(kHighlight);
  line();
  m += MarkupNumber(kBackColor, 0xC0FFFF) + u"on a yellow line" + u"\x10\x10";
  line();
  code(kCollapse);
  code(kExpand);
  code(kExpanderSpace);
  code(hb::kUnchecked);
  code(hb::kChecked);
  m += u"check" + MarkupNumber(kGlyph, 3) + MarkupNumber(kSwatch, 0x00A000) + u"swatch";
  line();
  code(kRule);
  const std::pair<char16_t, std::u16string> placed[] = {{kIndent1, u"first indent"},
                                                        {kIndent2, u"second indent"},
                                                        {kCenter, u"centred"},
                                                        {kRight, u"right\u00A0aligned"}};
  // The second toggle switches the placement off again, so it does not carry over to the next
  // line.
  for (const auto& [toggle, words] : placed) {
    code(toggle);
    m += words;
    code(toggle);
    line();
  }
  m += u"wrapped words wrapped words wrapped words";
  return m;
}

TEST_F(HyperBoxPicturesTest, EveryElementAndATreeWithASelection) {
  for (const bool dark : {false, true}) {
    UseInterfaceColour(dark ? 0x202020 : 0xFFFFFF);
    ASSERT_EQ(InterfaceColors().dark, dark);
    THyperBox box;
    box.resize(220, 230);
    box.ApplyDefaultLook();
    box.invertGlyphsInDark = true;
    box.SetText(EveryElement());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.Layout();
    // One and a half line heights down is the middle of the second line, the one with the links.
    QTest::mouseMove(&box, QPoint(box.LeftMargin() + 60, box.TopMargin() + box.LineHeight() * 3 / 2));
    ASSERT_NE(box.HotLink(), nullptr);
    ASSERT_EQ(box.HotLink()->id, 2);
    Compare(uitest::RenderedWidget(box), QString("hyper-box-%1").arg(dark ? "dark" : "light") + uitest::ScaleSuffix());

    TTreeView tree;
    TTreeNode& chapters = tree.Root().Add(u"Chapters", 1);
    chapters.Add(u"Intro", 2);
    TTreeNode& body = chapters.Add(u"Body", 3);
    body.Add(u"Detail", 4);
    body.Add(u"More detail", 5);
    tree.Root().Add(u"Notes", 6).Add(u"Hidden", 7);
    // Collapsing "Notes" keeps its child "Hidden" out of the picture.
    TTreeNode::FindByData(tree.Root(), 6)->Collapsed = true;
    for (int i = 0; i < 6; ++i) tree.Root().Add(u"Appendix " + std::u16string(1, u'A' + i), 10 + i);
    tree.Selected = 4;
    tree.resize(160, 10);
    tree.MaxHeight = 130;
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.Rebuild();
    QTest::mouseMove(&tree, QPoint(tree.width() - 2, tree.height() - 2));  // nothing hot

    Compare(uitest::RenderedWidget(tree), QString("tree-view-%1").arg(dark ? "dark" : "light") + uitest::ScaleSuffix());
  }
}

}  // namespace
}  // namespace qm
