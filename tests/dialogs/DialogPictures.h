// The pictures of the dialogs: each one shown, rendered and compared with
// its golden image beside the tests (one per scale), and saved for looking
// at when QUILMERE_UI_PNG_DIR names a folder.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/gui/GuiPaintSupport.h"
#include "ui/UiTestSupport.h"

namespace qm::dialogtest {

inline void ExpectDialogPicture(QWidget& widget, const QString& name) {
  widget.show();
  const QImage picture = uitest::RenderedWidget(widget);
  const QString full = name + uitest::ScaleSuffix();
  EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                         full.toUtf8().constData()));
  uitest::SaveForLooking(QPixmap::fromImage(picture), full);
}

}  // namespace qm::dialogtest
