// A drop cap made with the command and laid out with real fonts: the capital
// stands on the baseline of the last line it spans, at the column's edge,
// and the lines beside it start right of its letters.
#include <gtest/gtest.h>

#include <string>

#include "core/FontManager.h"
#include "core/Formats.h"
#include "core/Twips.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "editing/DropCaps.h"
#include "formats/OpenSaveTestSupport.h"
#include "layout/Boxes.h"
#include "layout/LayoutUnits.h"
#include "layout/LineGeometry.h"
#include "layout/LineLayout.h"
#include "layout/LinePainting.h"
#include "layout/Pagination.h"
#include "layout/SelectionFormats.h"
#include "layout/ViewGeometry.h"
#include "platform/fonts/FontFaces.h"
#include "support/ExternalTools.h"
#include "support/TestServices.h"

namespace qm::test {
namespace {

// Opening a file sets the default font; the tests after this one expect
// the one before it. The font manager sets the default font when it is
// made, so it is made first: a default taken before it names no font.
class DropCapLayout : public qm::testing::TWithTestServices, public ::testing::Test {
 protected:
  void SetUp() override {
    FontManager();
    SetDefaultCharFormatWithFont(previousDefault_);
  }
  void TearDown() override {
    SetDefaultFontAndLanguage(previousDefault_[kCharFont], previousDefault_[kCharLanguage]);
  }

 private:
  TFontFormat previousDefault_{};
};

// Pixels at 100 % from the page's corner.
struct TLineAt {
  std::int32_t left = 0;
  std::int32_t baseline = 0;
  std::int32_t right = 0;
};

TLineAt Where(const TPage& page, const TLine& line) {
  const TBoxRect rect = LineViewRect(line);
  return {rect.left - page.ViewRect.left + ZoomedX(line, 0),
          rect.top - page.ViewRect.top + BaselineOffset(line),
          rect.left - page.ViewRect.left + ZoomedX(line, line.charCount)};
}

TEST_F(DropCapLayout, TheCapitalStandsOnItsLastLineAtTheColumnsEdge) {
  if (!platform::FaceFor("DejaVu Serif", false, false) ||
      !platform::FaceFor("Liberation Serif", false, false))
    SKIP_WITHOUT_TOOL() << "DejaVu Serif or Liberation Serif is not installed";
  std::string text;
  for (int i = 0; i < 12; ++i) text += "lorem ipsum dolor sit amet consectetur adipiscing elit ";
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}\\pard\\plain\\f0\\fs24 O" +
      text + "\\par}";
  for (const std::int8_t lines : {2, 3}) {
    SCOPED_TRACE(lines);
    testing::TOpened opened = testing::OpenBytes(rtf, kFormatRTF);
    ASSERT_TRUE(opened.ok);
    TDoc& document = *opened.document;
    TDropCapCommand command;
    command.settings = TDropCap{1, lines, 0, 0};
    command.fontName = u"DejaVu Serif";
    document.Caret = MakePos(0, 0);
    PerformCommand(document, dcDropCaps, &command);
    ASSERT_NE(document.DropCapOfPar(0), nullptr);
    DiscardLayout(document);
    CompletePagination(document);
    ViewOf(document).Zoom = 100;
    TPage& page = *Pages(document).front();
    page.UpdateViewRects();

    const TPar& par = document.Par(0);
    ASSERT_GT(par.LineCount(), lines + 1);
    const TLine& capLine = *par.lines[0];
    ASSERT_TRUE(capLine.flags & kLineDropCapLine);
    const TLineAt cap = Where(page, capLine);
    const std::int32_t lowered = TwipsToPixelsY(
        document, -VerticalOffsetTwips(ParCharFormatAt(document, 0, 0)[kCharVerticalOffset]));
    const TLineAt last = Where(page, *par.lines[static_cast<std::size_t>(lines)]);
    const TLineAt below = Where(page, *par.lines[static_cast<std::size_t>(lines) + 1]);
    // Word boxes of the capital and of the text agree within two pixels.
    EXPECT_NEAR(cap.baseline + lowered, last.baseline, 2);
    EXPECT_NEAR(cap.left, below.left, 1);
    for (std::int8_t k = 1; k <= lines; ++k) {
      EXPECT_GE(Where(page, *par.lines[static_cast<std::size_t>(k)]).left, cap.right) << int{k};
    }
  }
}

}  // namespace
}  // namespace qm::test
