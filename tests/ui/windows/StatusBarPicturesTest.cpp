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
#include "ui/windows/StatusBarSampleFacts.h"

namespace qm {
namespace {

class StatusBarPicturesTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  static TStatusBar::TState State() {
    TStatusBar::TState state;
    state.enabled = (1u << kStatusPanelCount) - 1;
    state.notApplicable = 1u << kPanelNotifications;
    state.facts = uitest::SampleStatusFacts({2, "1000+", 1, 3, "4.2 cm", 12, 5,
                                             "English (United Kingdom)", 51234, 62001, 9876,
                                             123456, 4000000, 150});
    state.hints.hasDocument = true;
    TStatusFacts& facts = state.facts;
    facts.modified = true;
    facts.overwrite = true;
    facts.typedChars = 40000;
    facts.targetAmount = 2000;
    facts.targetProgress = 800;
    facts.targetInWords = true;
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
