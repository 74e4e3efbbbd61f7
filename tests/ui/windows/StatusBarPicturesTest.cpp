// Pictures of the status bar: the panels of a modified document in
// overwrite mode with counts, a writing target and the zoom slider, a bar
// too narrow for the left-hand panels, and the progress display, compared
// with golden pictures (the suite runs again at scale 2).
#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/gui/GuiPaintSupport.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/windows/StatusBar.h"

namespace qm {
namespace {

class StatusBarPicturesTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  static TStatusBar::TState State() {
    TStatusBar::TState state;
    state.enabled = (1u << kStatusPanelCount) - 1;
    state.notApplicable = 1u << kPanelNotifications;
    TStatusFacts& facts = state.facts;
    facts.hasDocument = state.hints.hasDocument = true;
    facts.page = 2;
    facts.pageCount = "1000+";
    facts.section = 1;
    facts.sectionCount = 3;
    facts.atText = "4.2 cm";
    facts.line = 12;
    facts.column = 5;
    facts.modified = true;
    facts.overwrite = true;
    facts.language = "English (United Kingdom)";
    facts.charsNoSpaces = 51234;
    facts.charsWithSpaces = 62001;
    facts.words = 9876;
    facts.fileSize = 123456;
    facts.editingTimeMs = 4000000;
    facts.typedChars = 40000;
    facts.targetAmount = 2000;
    facts.targetProgress = 800;
    facts.targetInWords = true;
    facts.zoom = 150;
    state.hints.spellingState = 4;
    state.safeCopy = state.encrypted = true;
    return state;
  }

  void Compare(TStatusBar& bar, const char* what) {
    QCursor::setPos(-1000, -1000);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QImage picture = bar.grab().toImage();
    const QString name = QString("status-bar-%1%2").arg(what, uitest::ScaleSuffix());
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           name.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(picture), name);
  }
};

TEST_F(StatusBarPicturesTest, PanelsNarrowBarAndProgress) {
  TStatusBar bar(nullptr);
  bar.resize(2000, 24);
  bar.SetState(State());
  Compare(bar, "panels");

  bar.resize(760, 24);
  bar.SetState(State());
  Compare(bar, "narrow");

  bar.resize(600, 24);
  bar.ShowProgress(200, "Saving long.rtf...");
  bar.SetProgressPosition(70);
  Compare(bar, "progress");
}

}  // namespace
}  // namespace qm
