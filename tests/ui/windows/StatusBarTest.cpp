// The status bar: panel texts from a document's state, the panels that give
// way in a narrow bar, the zoom slider's scale, the hints word for word, the
// commands of released panels, the held zoom button on a fake clock, the
// progress display and the idle-time word count.
#include "ui/windows/StatusBar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "formats/Open.h"
#include "layout/SelectionServices.h"
#include "layout/Statistics.h"
#include "support/ExternalTools.h"
#include "support/ScriptedCommandContext.h"
#include "support/TestServices.h"
#include "ui/dialogs/QtUserInterface.h"
#include "ui/ShownDocument.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/ScreenServices.h"
#include "ui/windows/StatusFacts.h"
#include "ui/windows/StatusBarSampleFacts.h"

namespace qm {
namespace {

// Checks the status bar in two layers. The first tests call plain functions with hand-made facts:
// panel texts, writing speed, which panels give way, the zoom slider's scale, hints and click
// actions. The later ones drive a real bar, alone or inside the main window, with mouse events, a
// clock the test sets, and command handlers that record what they are given. Data runs from the
// document through its counts into a state, which SetState hands to the bar; counts must therefore
// be gathered before the state is built if they are to show.
constexpr std::uint32_t kAllPanels = (1u << kStatusPanelCount) - 1;

// The starting point of the text table: a document in page view with each count filled, so that a
// case needs to name just the fact it changes.
TStatusFacts PageViewFacts() {
  // 3 723 000 ms: 1 h 2 min 3 s.
  return uitest::SampleStatusFacts({3, "12", 1, 2, "2.5 cm", 4, 7, "English (United States)",
                                    1234567, 1500000, 250, 40960, 3723000, 150});
}

TEST(StatusPanelTexts, FollowTheDocumentsState) {
  struct TCase {
    const char* what;
    void (*change)(TStatusFacts&);
    int panel;
    const char* text;
  };
  // The speed case divides 600 characters by 62.05 minutes, which is 9.67, and the panel shows 9:
  // the fraction is dropped. A page count shows as "1000+" both when it is above the limit, as
  // 1200 is, and when pagination stopped early, even at 40 pages.
  const TCase cases[] = {
      {"page view", [](TStatusFacts&) {}, kPanelPage, "Page 3/12   Sec 1/2"},
      {"draft", [](TStatusFacts& f) { f.pageView = false; }, kPanelPage, "Sec 1/2"},
      {"page limit", [](TStatusFacts& f) { f.pageCount = StatusPageCountText(1200, false); },
       kPanelPage, "Page 3/1000+   Sec 1/2"},
      {"pagination stopped", [](TStatusFacts& f) { f.pageCount = StatusPageCountText(40, true); },
       kPanelPage, "Page 3/1000+   Sec 1/2"},
      {"line in page view", [](TStatusFacts&) {}, kPanelLine, "At 2.5 cm  Line 4  Col 7"},
      {"line in draft", [](TStatusFacts& f) { f.pageView = false; }, kPanelLine, "Line 4   Col 7"},
      {"unmodified", [](TStatusFacts&) {}, kPanelModified, ""},
      {"modified", [](TStatusFacts& f) { f.modified = true; }, kPanelModified, "Modified"},
      {"insert", [](TStatusFacts&) {}, kPanelOverwrite, "Ins"},
      {"overwrite", [](TStatusFacts& f) { f.overwrite = true; }, kPanelOverwrite, "Ovr"},
      {"chars grouped", [](TStatusFacts&) {}, kPanelCharsNoSpaces, "Chars: 1 234 567"},
      {"words", [](TStatusFacts&) {}, kPanelWords, "Words: 250"},
      {"file size", [](TStatusFacts&) {}, kPanelFileSize, "40 960 bytes"},
      {"writing time", [](TStatusFacts&) {}, kPanelWritingTime, "01:02:03"},
      {"no speed yet", [](TStatusFacts& f) { f.typedChars = 0; }, kPanelWritingSpeed, ""},
      {"speed", [](TStatusFacts& f) { f.typedChars = 600; }, kPanelWritingSpeed, "9 chars/min"},
      {"target", [](TStatusFacts& f) { f.targetAmount = 500, f.targetProgress = 120; },
       kPanelWritingTarget, "   120 of 500 chars   "},
      {"target in words",
       [](TStatusFacts& f) { f.targetAmount = 50, f.targetProgress = -3, f.targetInWords = true; },
       kPanelWritingTarget, "   -3 of 50 words   "},
      {"zoom", [](TStatusFacts&) {}, kPanelZoom, "150%"},
  };
  for (const TCase& c : cases) {
    // Each case changes a fresh copy, so no change carries over into the next case.
    TStatusFacts facts = PageViewFacts();
    c.change(facts);
    EXPECT_EQ(StatusPanelTexts(facts)[c.panel], c.text) << c.what;
  }
  // Default facts have no document, and then the panels are blank rather than showing zeros.
  for (const std::string& text : StatusPanelTexts(TStatusFacts{})) EXPECT_EQ(text, "");
  EXPECT_EQ(StatusPanelName(kPanelPage), "Caret position (page and section)");
  EXPECT_EQ(StatusPanelName(kPanelNotifications), "Notifications");
}

// Characters times 60000 overflowed 32 bits after 35,791 typed characters
// and the speed turned negative.
TEST(StatusPanelTexts, WritingSpeedNeverOverflows) {
  struct TCase {
    std::int64_t typed;
    double ms;
    std::optional<std::int64_t> speed;
  };
  // There is no speed before 15 seconds have passed or without typed characters; at exactly 15000
  // ms, 100 characters make 400 a minute. The last case needs a product of 120 000 000 000 000 on
  // the way, far beyond 32 bits.
  const TCase cases[] = {
      {100, 14999, std::nullopt},
      {0, 60000, std::nullopt},
      {100, 15000, 400},
      {35792, 60000, 35792},
      {3000000, 3600000, 50000},
      {2000000000, 60000, 2000000000},
  };
  for (const TCase& c : cases) EXPECT_EQ(WritingSpeed(c.typed, c.ms), c.speed) << c.typed;
}

TEST(StatusPanelLayout, NarrowBarsDropPanelsFromThirteenDown) {
  // With equal widths of 10 the sums are easy to follow: 21 panels need 210.
  std::array<int, kStatusPanelCount> widths{};
  widths.fill(10);
  const auto bits = [](std::initializer_list<int> panels) {
    std::uint32_t mask = 0;
    for (int p : panels) mask |= 1u << p;
    return mask;
  };
  struct TCase {
    int barWidth;
    std::uint32_t enabled;
    std::uint32_t notApplicable;
    std::uint32_t hidden;
  };
  // Panels are dropped from number 13 downwards until the rest fits. At 209 one has to go, leaving
  // 200; at 100 the eleven panels 13 to 3 go. Panels 14 to 20 are not dropped for lack of room, so
  // at width 0 these seven remain. A panel that does not apply is reported as hidden too, though
  // it was not dropped to gain room.
  const TCase cases[] = {
      {210, kAllPanels, 0, 0},
      {209, kAllPanels, 0, bits({13})},
      {190, kAllPanels, 0, bits({13, 12})},
      {100, kAllPanels, 0, bits({13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3})},
      // However narrow, the view buttons, the zoom and the icons stay.
      {0, kAllPanels, 0, bits({13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0})},
      // A disabled panel takes no room and is not counted as hidden.
      {190, kAllPanels & ~bits({13}), 0, bits({12})},
      // A panel that does not apply makes room for another.
      {200, kAllPanels, bits({20}), bits({20})},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(HiddenStatusPanels(widths, c.enabled, c.notApplicable, c.barWidth), c.hidden)
        << c.barWidth;
}

TEST(StatusZoomSlider, MapsTheTrackToTenThroughFiveHundred) {
  const int track = 200;
  struct TCase {
    int x;
    std::int32_t zoom;
  };
  // The scale has two halves that meet at 100% in the middle of the track: 10 to 100 on the left,
  // 100 to 500 on the right. So x 50 gives 10 + 90 / 2 = 55, and x 150 gives 300. Within 3 pixels
  // of the middle the value snaps to 100. At 104 the plain value of 116 comes out as 120, and at
  // 199 the value 496 as 500. Positions off the track take the nearer end.
  const TCase cases[] = {{0, 10},   {-5, 10},   {50, 55},  {98, 100}, {100, 100},
                         {103, 100}, {104, 120}, {150, 300}, {199, 500}, {260, 500}};
  for (const TCase& c : cases) EXPECT_EQ(ZoomAtSliderX(c.x, track, 3), c.zoom) << c.x;
  // Placing the slider for a zoom and reading that place back must give the same zoom, or the knob
  // would disagree with the value it stands for.
  for (const std::int32_t zoom : {10, 55, 100, 300, 500})
    EXPECT_EQ(ZoomAtSliderX(SliderXOfZoom(zoom, track), track, 3), zoom) << zoom;
}

TEST(StatusZoomSlider, HeldButtonStepsAfter350msThenEvery50msUpTo500) {
  TZoomRepeat repeat;
  repeat.Press(kZoomInButton, 1000);
  std::int32_t zoom = 460;
  std::vector<std::pair<std::int64_t, std::int32_t>> steps;
  for (std::int64_t now = 1000; now <= 1700; now += 10) {
    if (const auto next = repeat.Tick(now, zoom)) {
      // The caller keeps the zoom and passes it in again: Tick works out the next value from what
      // it is given, so a step that is not stored would be repeated from the old value.
      zoom = *next;
      steps.emplace_back(now - 1000, zoom);
    }
  }
  // Times count from the press. After 500 is reached at 500 ms, the ticks up to 700 ms return
  // nothing, which is why the list ends there.
  const std::vector<std::pair<std::int64_t, std::int32_t>> expected = {
      {350, 470}, {400, 480}, {450, 490}, {500, 500}};
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(repeat.Repeated());
  // A new press starts the waiting time afresh. Stepping down from 15 stops at the lower limit of
  // 10 instead of reaching 5, and at 10 there is no further step.
  repeat.Press(kZoomOutButton, 0);
  EXPECT_EQ(repeat.Tick(349, 15), std::nullopt);
  EXPECT_EQ(repeat.Tick(350, 15), 10);
  EXPECT_EQ(repeat.Tick(400, 10), std::nullopt);
}

TEST(StatusPanelHints, ReadWordForWord) {
  THintFacts base;
  base.hasDocument = true;
  struct TCase {
    int panel;
    void (*change)(THintFacts&);
    const char* hint;
  };
  // The hints depend on more than the panel. The bookmark sentence goes away while a header or
  // footer is edited, and print preview blanks the spelling hint. For the file size, several
  // selected documents count before a selection in the text. Without a document the Modified panel
  // has no hint, but the Notifications panel keeps its own.
  const TCase cases[] = {
      {kPanelPage, [](THintFacts&) {},
       "Caret position in document. Click to go to another document location."},
      {kPanelLine, [](THintFacts& f) { f.hasBookmarks = true; },
       "Caret position in document. Click to go to another document location. Right-click to go "
       "to a bookmarked location."},
      {kPanelLine, [](THintFacts& f) { f.hasBookmarks = f.headerFooterEdited = true; },
       "Caret position in document. Click to go to another document location."},
      {kPanelModified, [](THintFacts&) {}, "Modified/Unmodified"},
      {kPanelModified, [](THintFacts& f) { f.modified = true; },
       "Modified/Unmodified. Click to save changes."},
      {kPanelOverwrite, [](THintFacts&) {}, "Insert/Overwrite mode. Click to toggle."},
      {kPanelIcons, [](THintFacts& f) { f.iconUnderMouse = 2; }, "Encrypted"},
      {kPanelLanguage, [](THintFacts&) {},
       "Current language. Click to change. Right-click for options."},
      {kPanelSpelling, [](THintFacts& f) { f.spellcheckAsYouType = false; },
       "Automatic spellchecking disabled"},
      {kPanelSpelling, [](THintFacts& f) { f.spellingState = 1; },
       "Click to start automatic spellchecking. Right-click for options."},
      {kPanelSpelling, [](THintFacts& f) { f.spellingState = 4; },
       "Automatic spellchecking complete. Potential misspellings detected. Right-click for "
       "options."},
      {kPanelSpelling, [](THintFacts& f) { f.printPreview = true; }, ""},
      {kPanelCharsNoSpaces, [](THintFacts&) {},
       "Number of characters (without spaces) in document. Click to open the dialog with "
       "detailed statistics."},
      {kPanelWords, [](THintFacts& f) { f.hasSelection = true; },
       "Number of words in selection. Click to open the dialog with detailed statistics."},
      {kPanelWords, [](THintFacts& f) { f.selectedDocuments = 2; },
       "Number of words in selected documents. Click to open the dialog with detailed "
       "statistics."},
      {kPanelFileSize, [](THintFacts& f) { f.selectedDocuments = 3, f.hasSelection = true; },
       "Combined file size of selected documents. Click to open the dialog with detailed "
       "statistics."},
      {kPanelWritingTime, [](THintFacts&) {},
       "Writing time (Hours:Minutes:Seconds). Right-click for options."},
      {kPanelWritingSpeed, [](THintFacts&) {},
       "Writing speed. Type more text to make this information available. Right-click for "
       "options."},
      {kPanelWritingTarget, [](THintFacts& f) { f.targetNegative = true; },
       "Writing target. Note: after setting the writing target, you removed more text than "
       "added."},
      {kPanelZoomSlider, [](THintFacts& f) { f.zoomPart = kZoomTrack, f.zoomAtMouse = 250; },
       "Zoom 250%"},
      {kPanelZoomSlider, [](THintFacts& f) { f.zoomPart = kZoomInButton; }, "Zoom in"},
      {kPanelZoom, [](THintFacts&) {}, "Zoom level. Click to open the Zoom dialog."},
      {kPanelModified, [](THintFacts& f) { f.hasDocument = false; }, ""},
      {kPanelNotifications, [](THintFacts& f) { f.hasDocument = false; }, "Notifications"},
  };
  for (const TCase& c : cases) {
    THintFacts facts = base;
    c.change(facts);
    EXPECT_EQ(StatusPanelHint(c.panel, facts), c.hint) << c.panel;
  }
}

TEST(StatusPanelClicks, RunTheirCommands) {
  struct TCase {
    int panel;
    void (*change)(TPanelClickFacts&);
    std::int32_t command;
    std::optional<std::int32_t> goTo;
    bool everyDocument;
  };
  // A click on the page panel goes to a page (mode 0) or a section (mode 1). The right half means
  // the section just when there are several, and in draft view, where no page is shown, the
  // section is meant wherever the click lands. The words panel prefers a selection in the text
  // over several selected documents; the file size panel ignores the selection. Shift on a view
  // button applies the view to every document.
  const TCase cases[] = {
      {kPanelPage, [](TPanelClickFacts&) {}, 203600, 0, false},
      {kPanelPage, [](TPanelClickFacts& f) { f.rightHalf = true; }, 203600, 0, false},
      {kPanelPage, [](TPanelClickFacts& f) { f.rightHalf = true, f.sectionCount = 2; }, 203600, 1,
       false},
      {kPanelPage, [](TPanelClickFacts& f) { f.pageView = false, f.sectionCount = 2; }, 203600, 1,
       false},
      {kPanelLine, [](TPanelClickFacts&) {}, 203600, 3, false},
      {kPanelModified, [](TPanelClickFacts&) {}, 180, std::nullopt, false},
      {kPanelOverwrite, [](TPanelClickFacts&) {}, 3720, std::nullopt, false},
      {kPanelLanguage, [](TPanelClickFacts&) {}, 12440, std::nullopt, false},
      {kPanelWords, [](TPanelClickFacts&) {}, 600, std::nullopt, false},
      {kPanelWords, [](TPanelClickFacts& f) { f.selectedDocuments = 2; }, 1426, std::nullopt,
       false},
      {kPanelWords, [](TPanelClickFacts& f) { f.selectedDocuments = 2, f.hasSelection = true; },
       600, std::nullopt, false},
      {kPanelFileSize, [](TPanelClickFacts& f) { f.selectedDocuments = 2, f.hasSelection = true; },
       1426, std::nullopt, false},
      {kPanelDraft, [](TPanelClickFacts&) {}, 8100, std::nullopt, false},
      {kPanelDraftWrap, [](TPanelClickFacts& f) { f.shift = true; }, 8102, std::nullopt, true},
      {kPanelPrintLayout, [](TPanelClickFacts& f) { f.shift = true; }, 8101, std::nullopt, true},
      {kPanelZoom, [](TPanelClickFacts&) {}, 6200, std::nullopt, false},
  };
  for (const TCase& c : cases) {
    TPanelClickFacts facts;
    c.change(facts);
    const TPanelAction action = StatusPanelAction(c.panel, facts);
    EXPECT_EQ(action.command, c.command) << c.panel;
    EXPECT_EQ(action.goToMode, c.goTo) << c.panel;
    EXPECT_EQ(action.everyDocument, c.everyDocument) << c.panel;
  }
  // These panels take no click even when the second argument allows one.
  for (const int panel : {kPanelIcons, kPanelWritingTime, kPanelWritingSpeed})
    EXPECT_FALSE(StatusPanelClickable(panel, true)) << panel;
  EXPECT_FALSE(StatusPanelClickable(kPanelModified, false));
}

// ---- The bar itself ----

class StatusBarTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // The command manager has to be set up before the handlers are put into it. They carry nothing
  // out: they note the command, so a test can compare exactly what the bar sent.
  void SetUp() override {
    InitCommandManager();
    doc_ = uitest::NewDocumentOfParagraphs({u"one two three", u"four five"});
    context_->active = doc_.get();
    context_->documents = {doc_.get()};
    bar_.resize(900, 24);
    bar_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar_));
    // The bar reads the time from now_, so the held button is tested without waiting; a test moves
    // the time on and calls the tick itself.
    bar_.SetClock([this] { return now_; });
    GetCommandManager().SetValuedHandler(
        TCommandRange::kValuedView, [this](std::int32_t command, const TCommandValue& value) {
          valued_.emplace_back(command, value.number);
        });
    GetCommandManager().SetHandler(TCommandRange::kEditing,
                                   [this](std::int32_t command) { plain_.push_back(command); });
  }

  // Builds the state from the document as it is now and then replaces the zoom, so a test can
  // choose where the slider's steps start.
  void ShowState(int zoom = 100) {
    TStatusBar::TState state = StatusStateOf(doc_.get(), kAllPanels);
    state.facts.zoom = zoom;
    bar_.SetState(state);
  }

  QPoint Middle(int panel) const { return bar_.PanelRect(panel).center(); }

  // Members go in reverse order: the bar is destroyed before the document whose state it shows,
  // and the scripted context that points to the document outlasts both.
  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> doc_;
  TStatusBar bar_{nullptr};
  std::int64_t now_ = 5000;
  std::vector<std::pair<std::int32_t, std::int32_t>> valued_;
  std::vector<std::int32_t> plain_;
};

TEST_F(StatusBarTest, ReleasedPanelsRunCommandsAndTheHeldZoomButtonRepeats) {
  ShowState();
  QTest::mouseMove(&bar_, Middle(kPanelOverwrite));
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, Middle(kPanelOverwrite));
  EXPECT_EQ(plain_, std::vector<std::int32_t>{3720});
  // A release away from the pressed panel runs nothing.
  QTest::mousePress(&bar_, Qt::LeftButton, {}, Middle(kPanelOverwrite));
  // The press was on another panel. Neither that panel's command nor the one under the release may
  // run, so the list still has its single entry.
  QTest::mouseRelease(&bar_, Qt::LeftButton, {}, Middle(kPanelLanguage));
  EXPECT_EQ(plain_.size(), 1u);

  const QRect slider = bar_.PanelRect(kPanelZoomSlider);
  // Two pixels in from the right end lies on the button that zooms in; the same distance from the
  // left end, used further down, lies on the one that zooms out.
  const QPoint zoomIn(slider.right() - 2, slider.center().y());
  QTest::mousePress(&bar_, Qt::LeftButton, {}, zoomIn);
  // Sixty ticks of 10 ms make 600 ms. No new state is given to the bar meanwhile, so it has to
  // carry the growing zoom along by itself.
  for (int i = 0; i < 60; ++i) {
    now_ += 10;
    bar_.TickZoomRepeat();
  }
  QTest::mouseRelease(&bar_, Qt::LeftButton, {}, zoomIn);
  // 350 ms, then every 50 ms: 110 at 350, 120 at 400, ... 150 at 550, 160 at 600.
  const std::vector<std::pair<std::int32_t, std::int32_t>> held = {
      {206100, 110}, {206100, 120}, {206100, 130}, {206100, 140}, {206100, 150}, {206100, 160}};
  EXPECT_EQ(valued_, held);
  // After a repeat the release adds no step; a short click steps once.
  valued_.clear();
  ShowState(480);
  // The handler records the command without changing the bar's zoom, so both clicks start from
  // 480: one step up is 490, one step down is 470, not 480. The click at the left end of the track
  // then asks for 10 directly.
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, zoomIn);
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, QPoint(slider.left() + 2, slider.center().y()));
  const QRect track = bar_.ZoomTrack();
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, QPoint(track.left() + 1, track.center().y()));
  const std::vector<std::pair<std::int32_t, std::int32_t>> clicks = {
      {206100, 490}, {206100, 470}, {206100, 10}};
  EXPECT_EQ(valued_, clicks);
}

TEST_F(StatusBarTest, NarrowBarKeepsTheRightHandPanels) {
  // Without notifications their panel does not apply.
  constexpr std::uint32_t kNotifications = 1u << kPanelNotifications;
  bar_.resize(2400, 24);
  ShowState();
  // An exact comparison: at this width no panel is missing for want of room, and the one bit left
  // is that of the panel that does not apply.
  EXPECT_EQ(bar_.HiddenPanels(), kNotifications);
  bar_.resize(900, 24);
  ShowState();
  const std::uint32_t hidden = bar_.HiddenPanels();
  EXPECT_TRUE(hidden & (1u << kPanelWritingTarget));
  EXPECT_FALSE(hidden & 1u) << "the caret's page still fits";
  for (int panel = kPanelDraft; panel <= kPanelColorMode; ++panel)
    EXPECT_FALSE(bar_.PanelRect(panel).isEmpty()) << panel;
  // QRect's right edge is its left plus its width less one, so this says that the last panel ends
  // flush with the bar.
  EXPECT_EQ(bar_.PanelRect(kPanelColorMode).right(), bar_.width() - 1);
  EXPECT_EQ(bar_.HintAt(Middle(kPanelZoom)), "Zoom level. Click to open the Zoom dialog.");
}

TEST_F(StatusBarTest, ProgressRepaintsOnlyWhenABlockFills) {
  bar_.ShowProgress(1000, "Saving...");
  EXPECT_TRUE(bar_.ProgressShown());
  EXPECT_EQ(bar_.ProgressMode(), 1);
  // The checks compare with this count rather than with a fixed number, since showing the display
  // may repaint the bar as well.
  const int repaints = bar_.RepaintCount();
  bar_.SetProgressPosition(20);  // under half a block of 50
  EXPECT_EQ(bar_.RepaintCount(), repaints);
  // The 1000 units are spread over 20 blocks of 50, rounded to the nearest block: 20 / 50 is still
  // none, while 25 / 50 already fills the first. Only that change costs a repaint.
  bar_.SetProgressPosition(25);
  EXPECT_EQ(bar_.FilledBlocks(), 1);
  EXPECT_EQ(bar_.RepaintCount(), repaints + 1);
  bar_.SetProgressPosition(5000);  // clamped
  EXPECT_EQ(bar_.ProgressPosition(), 1000);
  EXPECT_EQ(bar_.FilledBlocks(), 20);
  // A nested display keeps the outer one's caption for its restore.
  bar_.SaveProgressState();
  bar_.SaveProgressState();
  // Saves nest by depth. Just the outermost one brings the caption back: the first restore leaves
  // "inner" standing, and the second, which matches the first save, returns "Saving...".
  bar_.SetProgressState(2, "inner");
  bar_.RestoreProgressState();
  EXPECT_EQ(bar_.ProgressCaption(), "inner");
  bar_.RestoreProgressState();
  EXPECT_EQ(bar_.ProgressCaption(), "Saving...");
  // Suspending sets the mode to 0 but keeps the position, so that the display goes on from 1000
  // afterwards instead of starting over.
  bar_.SuspendProgress();
  EXPECT_EQ(bar_.ProgressMode(), 0);
  bar_.ResumeProgress();
  EXPECT_EQ(bar_.ProgressMode(), 1);
  EXPECT_EQ(bar_.ProgressPosition(), 1000);
  bar_.HideProgress(true);
  EXPECT_FALSE(bar_.ProgressShown());
  EXPECT_EQ(bar_.ProgressMode(), 0);
  // With its last two arguments equal there is no range to divide by, and the answer is no blocks.
  EXPECT_EQ(ProgressBlocks(7, 3, 3), 0);
}

TEST_F(StatusBarTest, IdleCountFeedsTheCountsAndTheWritingTarget) {
  // Each call counts for about 10 ms at most and returns true when it completes the count. A call
  // after that returns false because nothing is left to do, as checked below, so looping on past
  // the true result would not end.
  while (!CountStatisticsSlice(*doc_, std::chrono::milliseconds(10))) {
  }
  const TRunningCounts* counts = StatusCountsOf(*doc_);
  ASSERT_NE(counts, nullptr);
  EXPECT_EQ(counts->words, 5);
  // The paragraphs have 13 and 9 characters, 22 together, and three spaces among them leave 19.
  // Paragraph ends are not counted.
  EXPECT_EQ(counts->charsWithSpaces, 22);
  EXPECT_EQ(counts->charsNoSpaces, 19);
  EXPECT_FALSE(CountStatisticsSlice(*doc_, std::chrono::milliseconds(10)));
  ShowState();
  EXPECT_EQ(bar_.Texts()[kPanelWords], "Words: 5");
  // A writing target counts from its base count; a reached one shows whole.
  doc_->WritingTarget = 10;
  doc_->WritingTargetKind = 2;
  doc_->WritingTargetRelativeTo = 3;
  ShowState();
  // Kind 2 counts words: 5 in the document less the base of 3 makes 2.
  EXPECT_EQ(bar_.Texts()[kPanelWritingTarget], "   2 of 10 words   ");
  doc_->WritingTargetKind = 0;
  doc_->WritingTargetRelativeTo = 25;
  TStatusBar::TState state = StatusStateOf(doc_.get(), kAllPanels);
  // Kind 0 counts characters without spaces: 19 less the base of 25 is -6. The negative amount is
  // kept and not cut to zero, because the hint has a text of its own for it.
  EXPECT_EQ(state.facts.targetProgress, -6);
  EXPECT_TRUE(state.hints.targetNegative);
  doc_->WritingTargetRelativeTo = 0x7FFFFFFF;
  ShowState();
  // With this base the panel shows the target as met, 10 of 10, and not 19 less the base.
  EXPECT_EQ(bar_.Texts()[kPanelWritingTarget], "   10 of 10 chars   ");
  // The counts are looked up by document, so they are dropped while the document still exists.
  ForgetStatusCounts(*doc_);
}

// A statistics run over a long document shows and ends its progress on the
// main window's bar.
class StatusBarProgressTest : public testing::TWithTestServices, public ::testing::Test {};

// The main window's update fills the panels from the active document, and
// its idle passes count the words for them.
TEST_F(StatusBarProgressTest, MainWindowFillsThePanelsAndCountsAtIdleTime) {
  // This flag is shared by the whole program, so the test sets it back at its end.
  SetStartingUp(false);
  testing::TScriptedCommandContextScope context;
  auto doc = uitest::NewDocumentOfParagraphs({u"alpha beta", u"gamma"});
  context->active = doc.get();
  context->documents = {doc.get()};
  // The option holds one bit for each panel, the same mask that the bar's state takes as its
  // enabled panels.
  GetConfigMan().Options().view.statusPanels = static_cast<std::int32_t>(kAllPanels);
  TMainWindow window({});
  window.resize(2400, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.UpdateUINow();
  const TStatusBar& bar = *window.StatusBarWidget();
  EXPECT_TRUE(bar.isVisible());
  EXPECT_EQ(bar.Texts()[kPanelPage], "Page 1/1   Sec 1/1");
  EXPECT_EQ(bar.Texts()[kPanelWords], "Words: 0") << "nothing counted yet";
  // The window's own idle passes do the counting here, and they also bring the new numbers to the
  // panels: no update is asked for between the passes and the checks.
  for (int pass = 0; pass < 3; ++pass) window.RunIdlePass();
  EXPECT_EQ(bar.Texts()[kPanelWords], "Words: 3");
  EXPECT_EQ(bar.Texts()[kPanelCharsWithSpaces], "Chars: 15");
  // Hiding the bar clears it.
  TViewSwitches switches = GetConfigMan().ViewSwitches();
  // Changing one field of the switches just read leaves the other view settings as they were.
  switches.statusBar = false;
  GetConfigMan().SetViewSwitches(switches);
  window.UpdateUINow();
  EXPECT_FALSE(bar.isVisible());
  EXPECT_EQ(bar.Texts()[kPanelPage], "");
  ForgetStatusCounts(*doc);
  SetStartingUp(true);
}

TEST_F(StatusBarProgressTest, StatisticsOfALongDocumentShowProgress) {
  if (!std::filesystem::exists(testing::LongRtfPath()))
    GTEST_SKIP() << "no " << testing::LongRtfPath() << " (QUILMERE_SHARED_DIR)";
  TMainWindow window({});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The progress hooks the screen set gives the program, and the window's
  // user interface behind them.
  TProgramServices screen;
  AddScreenServices(screen);
  // Works on a copy of the installed services and replaces the three progress hooks alone, so the
  // other test services stay in force.
  TSelectionServices installed = SelectionServices();
  installed.showProgress = screen.selection.showProgress;
  installed.stepProgress = screen.selection.stepProgress;
  installed.hideProgress = screen.selection.hideProgress;
  SetSelectionServices(std::move(installed));
  // Puts the former user interface back when the scope ends, also when an ASSERT leaves the test
  // early. Being declared after the window, it does so while the window still exists.
  struct TRestore {
    std::unique_ptr<IUserInterface> previous;
    ~TRestore() { SetUserInterface(std::move(previous)); }
  } restore{SetUserInterface(MakeQtUserInterface())};
  TDoc doc(true);
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(testing::LongRtfPath().string());
  options.mode = kOpenComplete;
  ASSERT_TRUE(LoadFromFile(doc, options));
  doc.SetFlag(kFlagQuickWordCount, true);
  std::vector<int> blocks;
  TStatusBar& bar = *window.StatusBarWidget();
  TSelectionServices selection = SelectionServices();
  // The original hook is kept under its own name, so the replacement below can pass the position
  // on to the bar before it reads the blocks. Calling through the services instead would lead back
  // into the replacement.
  const auto step = selection.stepProgress;
  selection.stepProgress = [&](std::int32_t position) {
    step.Call(position);
    // A number is noted just when it differs from the last one, so many steps within one block
    // leave a single entry.
    if (blocks.empty() || blocks.back() != bar.FilledBlocks()) blocks.push_back(bar.FilledBlocks());
  };
  SetSelectionServices(selection);
  // The count holds the event loop: what the bar shows meanwhile it paints
  // at once.
  struct TPaintCounter : QObject {
    int paints = 0;
    // Returning false passes the event on, so the bar still paints itself while the paints are
    // counted.
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  // Paints still waiting from showing the window are done before the counter is attached, or they
  // would be counted as progress.
  QCoreApplication::processEvents();
  bar.installEventFilter(&counter);
  const TDocStatistics statistics = CollectStatistics(doc, true);
  bar.removeEventFilter(&counter);
  EXPECT_GT(statistics.words, 10000);
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front(), 0);
  EXPECT_GE(blocks.back(), 19);
  // From 0 up to the last number with no gap: if the bar ends at 20 blocks, the list has 21
  // entries.
  EXPECT_EQ(blocks.size(), static_cast<std::size_t>(blocks.back() + 1)) << "one repaint a block";
  // The empty bar at the start is painted as well, so there must be more paints than filled
  // blocks. Repaints merely queued for the event loop would not arrive before the counter is
  // removed.
  EXPECT_GT(counter.paints, blocks.back()) << "the blocks were not painted as they filled";
  EXPECT_EQ(bar.ProgressMode(), 0);
  EXPECT_FALSE(bar.ProgressShown());
}

}  // namespace
}  // namespace qm
