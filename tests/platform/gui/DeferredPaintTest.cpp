// Tests that a window's paint that comes while a command runs is put off,
// not lost: it is refused and noted, for the command to repaint the windows
// when it ends. (A paint asked for during another paint is deferred too;
// the layout tests cover that.)
#include <gtest/gtest.h>

#include "layout/DocumentPainting.h"
#include "platform/gui/GuiPaintSupport.h"

namespace qm::painttest {
namespace {

// Pixels of the image that are not white.
int InkedPixels(const QImage& image) {
  int inked = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) inked += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  }
  return inked;
}

using DeferredPaint = GuiPaintFixture;

TEST_F(DeferredPaint, APaintDuringACommandIsRefusedAndNoted) {
  Par(u"text");
  Show();
  doc.SetFlag(kFlagRepaintSuspended, true);
  EXPECT_EQ(InkedPixels(RenderView()), 0);
  EXPECT_TRUE(doc.Flag(kFlagPaintRefused));
  EXPECT_FALSE(PaintRunning());

  // Once the command has ended the same paint goes through.
  doc.SetFlag(kFlagRepaintSuspended, false);
  doc.SetFlag(kFlagPaintRefused, false);
  EXPECT_GT(InkedPixels(RenderView()), 0);
  EXPECT_FALSE(doc.Flag(kFlagPaintRefused));
}

// Previews and export draw the document straight onto their device; a
// running command does not hold them back.
TEST_F(DeferredPaint, DirectPaintingIsNotHeldBackByACommand) {
  Par(u"text");
  Show();
  doc.SetFlag(kFlagRepaintSuspended, true);
  doc.PushFlag(kFlagOffscreenRendering);
  EXPECT_GT(InkedPixels(RenderView()), 0);
  doc.PopFlag();
  EXPECT_FALSE(doc.Flag(kFlagPaintRefused));
}

}  // namespace
}  // namespace qm::painttest
