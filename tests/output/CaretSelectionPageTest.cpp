// The first page of the long benchmark document as the window shows it: a
// selection of two fragments highlighted and the caret drawn at the end of
// the second. The picture is written to the temporary folder to be looked at.
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "document/Paragraph.h"
#include "formats/Open.h"
#include "layout/CaretAndScroll.h"
#include "layout/CaretShapes.h"
#include "layout/DocumentPainting.h"
#include "layout/LineBreaking.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/WidgetApplication.h"
#include "support/ExternalTools.h"
#include "support/HeadlessDocWindow.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(CaretSelectionPage, TwoFragmentsAreHighlightedAndTheCaretStandsAtTheSecondsEnd) {
  if (!fs::exists(testing::LongRtfPath()))
    GTEST_SKIP() << "no " << testing::LongRtfPath() << " (QUILMERE_SHARED_DIR)";
  platform::EnsureWidgetApplication();
  platform::InstallQtBitmapFactory();
  FontManager();
  InstallLineBreaker();
  testing::THeadlessWindows windows;
  TDoc doc(true);
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(testing::LongRtfPath().string());
  options.mode = kOpenComplete;
  ASSERT_TRUE(LoadFromFile(doc, options));
  testing::THeadlessDocWindow& window = testing::HeadlessWindowOf(doc);
  window.width = 860;
  window.height = 700;
  window.focused = true;
  Paginate(doc, 0, 1);
  UpdateViewLayout(doc);

  Select(doc, 1, 6, 0, 40, 1);
  SnapshotSelection(doc);
  Select(doc, 2, 20, kSelectAddFragment, 95, 2);
  ASSERT_EQ(doc.Selection.Count(), 2);
  TDocPos caret = MakePos(2, 95);
  LayOutToPos(doc, caret, false);
  SetCaret(doc, caret, 0);

  platform::TQtCanvas canvas(window.width, window.height);
  Paint(doc, &canvas, nullptr);
  QImage image = canvas.Copy(canvas.Extent());
  const TCaretImage& picture = window.caret;
  ASSERT_GT(picture.width, 0);
  for (std::int32_t y = 0; y < picture.height; ++y) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      const QPoint at(window.caretX + x, window.caretY + y);
      if (!image.rect().contains(at)) continue;
      const std::uint32_t mask = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
      image.setPixel(at, image.pixel(at) ^ mask);
    }
  }
  const QString path = QDir::temp().filePath("caret-and-selection.png");
  image.save(path, "PNG");
  std::cout << "the page is in " << path.toStdString() << "\n";

  // The caret stands where the second fragment ends, and the text of both
  // fragments shows on the selection's colour rather than on white.
  const TDocView& view = ViewOf(doc);
  EXPECT_EQ(window.caretX, view.CaretPoint.x - ViewOf(doc).ViewOrigin.x);
  const auto tinted = [&](const TDocPos& position) {
    TDocPos laid = position;
    LayOutToPos(doc, laid, false);
    const TLine& line = *doc.Par(laid.paragraph).lines[static_cast<std::size_t>(laid.lineHint)];
    const TBoxRect rect = LineViewRect(line);
    const std::int32_t y = (rect.top + rect.bottom) / 2 - ViewOf(doc).ViewOrigin.y;
    int coloured = 0;
    for (std::int32_t x = rect.left - ViewOf(doc).ViewOrigin.x; x < rect.right - ViewOf(doc).ViewOrigin.x; ++x) {
      const QRgb pixel = image.pixel(x, y);
      coloured += qRed(pixel) != qBlue(pixel) || qGreen(pixel) != qBlue(pixel) ? 1 : 0;
    }
    return coloured;
  };
  EXPECT_GT(tinted(MakePos(1, 20)), 20);
  EXPECT_GT(tinted(MakePos(2, 50)), 20);
  EXPECT_EQ(tinted(MakePos(3, 5)), 0) << "an unselected line stays black on white";
}

}  // namespace
}  // namespace qm
