// The base of the dialogs' picture tests: a fresh program state and the
// comparison of a shown form with its golden image at the scale the tests
// run at (suites named *Pictures* also run at QT_SCALE_FACTOR 2).
#pragma once

#include <gtest/gtest.h>

#include "platform/gui/GuiPaintSupport.h"
#include "support/FreshProgramState.h"
#include "ui/UiTestSupport.h"

namespace qm::test {

class TDialogPicturesTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  // `name` without the scale suffix; the golden lies in golden/ beside this file.
  static void Compare(QWidget& widget, const QString& name) {
    widget.show();
    const QImage picture = uitest::RenderedWidget(widget);
    const QString full = name + uitest::ScaleSuffix();
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           full.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(picture), full);
  }
};

}  // namespace qm::test
