// The pictures of the dialogs: each one shown, rendered and compared with
// its golden image beside the tests (one per scale: suites named *Pictures*
// also run at QT_SCALE_FACTOR 2), and saved for looking at when
// QUILMERE_UI_PNG_DIR names a folder.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/gui/GuiPaintSupport.h"
#include "support/FreshProgramState.h"
#include "ui/UiTestSupport.h"

namespace qm::dialogtest {

// `name` without the scale suffix; the golden lies in golden/ beside this file.
inline void ExpectDialogPicture(QWidget& widget, const QString& name) {
  widget.show();
  const QImage picture = uitest::RenderedWidget(widget);
  const QString full = name + uitest::ScaleSuffix();
  EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                         full.toUtf8().constData()));
  uitest::SaveForLooking(QPixmap::fromImage(picture), full);
}

}  // namespace qm::dialogtest

namespace qm::test {

// The base of the dialogs' picture tests: a fresh program state each.
class TDialogPicturesTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  static void Compare(QWidget& widget, const QString& name) {
    dialogtest::ExpectDialogPicture(widget, name);
  }
};

}  // namespace qm::test
