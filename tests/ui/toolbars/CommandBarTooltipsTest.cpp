// Tooltips of command bar items on a fake clock: when the advanced tooltip
// comes and goes in each mode, what hides it, where both tooltips go, and a
// picture of the advanced one.
#include "ui/toolbars/CommandBarTooltips.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QToolTip>

#include <gtest/gtest.h>

#include <optional>

#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/CommandHintWindow.h"

namespace qm::test {
namespace {

constexpr std::int32_t kBold = 12120;
constexpr std::int32_t kNewFromTemplate = 105;  // its hint has a help page

// A bar of a few items at (100, 50), 120 x 30, on a 1920 x 1080 monitor whose
// work area ends at 1040.
class TFakeBar : public ICommandBarTips {
 public:
  explicit TFakeBar(int tooltipMode) : mode(tooltipMode) {}

  THintTracking& HintTracking() override { return tracking; }
  ICommandBarTips* OwnerBar() override { return owner; }
  int TooltipMode() const override { return mode; }
  bool Customizing() const override { return customizing; }
  bool CursorOverItem(const void* item) const override { return item == under; }
  TTooltipPlacement TooltipPlacement(QPoint cursor) const override {
    TTooltipPlacement place;
    place.bar = QRect(100, 50, 120, 30);
    place.workArea = QRect(0, 0, 1920, 1040);
    place.monitor = QRect(0, 0, 1920, 1080);
    place.cursor = cursor;
    return place;
  }
  std::optional<QRect> BriefTooltipButton(const void*) const override { return button; }

  THintTracking tracking;
  int mode;
  bool customizing = false;
  ICommandBarTips* owner = nullptr;
  const void* under = nullptr;
  std::optional<QRect> button;
};

class CommandBarTooltipsTest : public ::testing::Test {
 protected:
  CommandBarTooltipsTest() {
    InitHotKeyManager();
    world_.Plain();
    SetProgramClock([this] { return now_; });
    TTooltipEnvironment environment;
    environment.applicationActive = [] { return true; };
    environment.mouseCaptured = [this] { return captured_; };
    environment.menuOrDropDownActive = [this] { return menuOpen_; };
    environment.cursor = [] { return QPoint(130, 60); };
    environment.owner = [] { return nullptr; };
    SetTooltipEnvironment(std::move(environment));
  }
  ~CommandBarTooltipsTest() override {
    DestroyExtHintWindow();
    SetTooltipEnvironment({});
    SetProgramClock({});
  }

  // Hovers the item of the bar at the current time.
  void Hover(TFakeBar& bar, const void* item, std::int32_t command = kBold) {
    bar.under = item;
    StartHintTracking(bar, item, command);
  }
  // Ticks the bar at the time.
  void TickAt(TFakeBar& bar, TTicks at) {
    now_ = at;
    TickHintTracking(bar);
  }
  bool Visible() const {
    const TCommandBarExtHintWindow* window = ExistingExtHintWindow();
    return window && window->isVisible();
  }

  TRuleWorld world_;
  TTicks now_ = 1000;
  bool captured_ = false;
  bool menuOpen_ = false;
  const int item_ = 0;
  const int otherItem_ = 0;
};

// The advanced tooltip comes after 500 ms in mode 1 and 3000 ms in mode 2,
// never in mode 0 (whose bars do not even track).
TEST_F(CommandBarTooltipsTest, AdvancedTooltipAfterTheModesDelay) {
  struct Case {
    int mode;
    std::optional<TTicks> delay;
  };
  for (const Case c : {Case{kBriefTooltips, std::nullopt}, Case{kAdvancedTooltips, 500},
                       Case{kBriefThenAdvancedTooltips, 3000}}) {
    SCOPED_TRACE(c.mode);
    TFakeBar bar(c.mode);
    now_ = 1000;
    Hover(bar, &item_);
    EXPECT_EQ(bar.tracking.HintStart != 0, c.delay.has_value());
    const TTicks shortly = 1000 + c.delay.value_or(10000) - 1;
    TickAt(bar, shortly);
    EXPECT_FALSE(ExtHintShown(bar));
    TickAt(bar, shortly + 1);
    EXPECT_EQ(ExtHintShown(bar), c.delay.has_value());
    EXPECT_EQ(Visible(), c.delay.has_value());
    CancelHintTracking(bar);
    EXPECT_FALSE(Visible());
  }
}

// Shown, the tooltip gives F1 the hint's help topic; leaving the item hides
// it; a press hides it and the release starts the delay again.
TEST_F(CommandBarTooltipsTest, LeavingOrPressingHidesAndReleaseRestartsTheDelay) {
  TFakeBar bar(kAdvancedTooltips);
  Hover(bar, &item_, kNewFromTemplate);
  TickAt(bar, 1500);
  ASSERT_TRUE(ExtHintShown(bar));
  const std::int32_t topic = GetCommandManager().GetCommandHint(kNewFromTemplate).helpTopic;
  EXPECT_EQ(topic, 2500);
  EXPECT_EQ(GetHotKeyManager().hintHelpContext, topic);

  TickAt(bar, 1550);  // still over the item
  EXPECT_TRUE(ExtHintShown(bar));
  bar.under = &otherItem_;
  TickAt(bar, 1600);
  EXPECT_FALSE(ExtHintShown(bar));
  EXPECT_FALSE(Visible());
  EXPECT_EQ(bar.tracking.HintStart, 0u);
  EXPECT_EQ(GetHotKeyManager().hintHelpContext, 0);

  Hover(bar, &item_);
  TickAt(bar, 2200);
  ASSERT_TRUE(ExtHintShown(bar));
  CancelHintTracking(bar);  // mouse down
  EXPECT_FALSE(Visible());
  StartHintTracking(bar, &item_, kBold);  // released inside, at 2200
  TickAt(bar, 2699);
  EXPECT_FALSE(ExtHintShown(bar));
  TickAt(bar, 2700);
  EXPECT_TRUE(ExtHintShown(bar));
}

// What keeps the tooltip away: a separator outside customisation, a window
// holding the mouse, an open menu at the moment it is due (which ends the
// tracking).
TEST_F(CommandBarTooltipsTest, SeparatorsCaptureAndMenusKeepItAway) {
  TFakeBar bar(kAdvancedTooltips);
  Hover(bar, &item_, kToolbarSeparator);
  EXPECT_EQ(bar.tracking.HintStart, 0u);
  bar.customizing = true;
  Hover(bar, &item_, kToolbarSeparator);
  EXPECT_NE(bar.tracking.HintStart, 0u);
  CancelHintTracking(bar);

  captured_ = true;
  Hover(bar, &item_);
  EXPECT_EQ(bar.tracking.HintStart, 0u);
  captured_ = false;

  Hover(bar, &item_);
  menuOpen_ = true;
  TickAt(bar, 5000);
  EXPECT_FALSE(ExtHintShown(bar));
  EXPECT_EQ(bar.tracking.HintStart, 0u);
}

// One tooltip at a time: a second bar's tooltip ends the first bar's
// tracking. An extension's items track on the bar it belongs to.
TEST_F(CommandBarTooltipsTest, OneTooltipAtATimeAndExtensionsTrackOnTheirOwner) {
  TFakeBar first(kAdvancedTooltips);
  TFakeBar second(kAdvancedTooltips);
  Hover(first, &item_);
  TickAt(first, 1500);
  ASSERT_TRUE(ExtHintShown(first));
  Hover(second, &otherItem_);
  TickAt(second, 2000);
  EXPECT_TRUE(ExtHintShown(second));
  EXPECT_FALSE(ExtHintShown(first));
  EXPECT_EQ(first.tracking.HintStart, 0u);
  CancelHintTracking(second);

  TFakeBar extension(kBriefTooltips);  // the owner's mode counts
  extension.owner = &first;
  now_ = 3000;
  Hover(extension, &item_);
  EXPECT_EQ(first.tracking.HintControl, &item_);
  EXPECT_EQ(extension.tracking.HintStart, 0u);
  first.under = &item_;
  TickAt(extension, 3500);
  EXPECT_TRUE(ExtHintShown(first));
  EXPECT_TRUE(ExtHintShown(extension));
}

// The brief tooltip: refused in mode 1 and while the advanced one shows; the
// hot key only in mode 0.
TEST_F(CommandBarTooltipsTest, BriefTooltipRefusalAndText) {
  EXPECT_EQ(BriefTooltipText(kBold, kBriefTooltips).toStdString(), "Bold (Ctrl+B)");
  EXPECT_EQ(BriefTooltipText(kBold, kBriefThenAdvancedTooltips).toStdString(), "Bold");

  TFakeBar advanced(kAdvancedTooltips);
  EXPECT_FALSE(ShowBriefTooltip(advanced, &item_, kBold, nullptr));

  // A band button near the monitor's right edge: the hint goes left of it.
  TFakeBar brief(kBriefTooltips);
  brief.button = QRect(1850, 10, 30, 30);
  ASSERT_TRUE(ShowBriefTooltip(brief, &item_, kBold, nullptr));
  const QWidget* label = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == QLatin1String("qtooltip_label") && top->isVisible()) label = top;
  }
  ASSERT_TRUE(label);
  EXPECT_EQ(label->pos(), QPoint(1850 - 5 - label->width(), 10));
  QToolTip::hideText();

  TFakeBar later(kBriefThenAdvancedTooltips);
  EXPECT_TRUE(ShowBriefTooltip(later, &item_, kBold, nullptr));
  Hover(later, &item_);
  TickAt(later, 4000);
  ASSERT_TRUE(ExtHintShown(later));
  EXPECT_FALSE(ShowBriefTooltip(later, &item_, kBold, nullptr));
}

// Beside the button, 5 pixels off, flipped to the left when it would come
// within 2 pixels of the monitor's right edge.
TEST(CommandBarTooltipPlaces, BriefTooltipBesideItsButton) {
  const QRect monitor(0, 0, 1000, 800);
  struct Case {
    QRect button;
    QPoint at;
  };
  const Case cases[] = {
      {QRect(100, 10, 30, 30), QPoint(135, 10)},
      {QRect(793, 10, 30, 30), QPoint(828, 10)},  // ends at 998: fits
      {QRect(794, 10, 30, 30), QPoint(619, 10)},  // would end at 999: left of it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BriefTooltipBeside(c.button, QSize(170, 20), monitor), c.at) << c.button.x();
  }
}

// The advanced tooltip of 200 x 100 for a bar at (100, 50), 120 x 30: below
// and right of the bar, flipping left at the monitor's right edge and above
// at the work area's bottom; beside a side band.
TEST(CommandBarTooltipPlaces, AdvancedTooltipFlipsAtTheEdges) {
  const auto place = [](QRect bar) {
    TTooltipPlacement p;
    p.bar = bar;
    p.workArea = QRect(0, 0, 1920, 1040);
    p.monitor = QRect(0, 0, 1920, 1080);
    p.cursor = QPoint(bar.x() + 10, bar.y() + 10);
    return p;
  };
  TTooltipPlacement normal = place(QRect(100, 50, 120, 30));
  TTooltipPlacement right = place(QRect(1650, 50, 120, 30));
  TTooltipPlacement bottom = place(QRect(100, 960, 120, 30));
  TTooltipPlacement corner = place(QRect(1650, 960, 120, 30));
  TTooltipPlacement leftEdge = place(QRect(0, 50, 1900, 30));
  TTooltipPlacement sideHint = normal;
  sideHint.sideHint = true;
  TTooltipPlacement classic = normal;
  classic.atCursorX = true;
  classic.droppedExtensionHeight = 40;
  TTooltipPlacement caption = normal;
  caption.captionWidth = 150;
  TTooltipPlacement leftBand = place(QRect(0, 300, 40, 120));
  leftBand.sideBandBar = true;
  leftBand.cursor = QPoint(20, 1000);
  TTooltipPlacement rightBand = leftBand;
  rightBand.bar = QRect(1880, 300, 40, 120);
  rightBand.bandAtRight = true;
  TTooltipPlacement underExtension = leftBand;
  underExtension.belowCaptionOrExtension = true;
  underExtension.anchorBottom = 500;
  underExtension.extensionTop = 420;
  TTooltipPlacement aboveExtension = underExtension;
  aboveExtension.anchorBottom = 950;
  struct Case {
    const char* what;
    const TTooltipPlacement& place;
    QPoint at;
  };
  const Case cases[] = {
      {"below, right of the bar", normal, {224, 84}},
      {"monitor's right edge", right, {1446, 84}},
      {"work area's bottom", bottom, {224, 856}},
      {"both", corner, {1446, 856}},
      {"never left of the monitor", leftEdge, {0, 84}},
      {"a bar that hints beside itself", sideHint, {224, 50}},
      {"classic: at the cursor, below its extension", classic, {110, 124}},
      {"the wider caption", caption, {254, 84}},
      {"left band, cursor low", leftBand, {44, 940}},
      {"right band", rightBand, {1676, 940}},
      {"under the extension", underExtension, {44, 504}},
      {"above the extension", aboveExtension, {44, 316}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdvancedTooltipPosition(c.place, QSize(200, 100)), c.at) << c.what;
  }
}

// The advanced tooltip of Bold: a bordered window around the hint body, at
// its place below the bar, drawn with text.
TEST_F(CommandBarTooltipsTest, AdvancedTooltipPicture) {
  TFakeBar bar(kAdvancedTooltips);
  Hover(bar, &item_);
  TickAt(bar, 1500);
  TCommandBarExtHintWindow* window = ExistingExtHintWindow();
  ASSERT_TRUE(window && window->isVisible());
  const QSize body = window->Body().size();
  EXPECT_EQ(window->size(), body + QSize(2, 2));
  EXPECT_GE(body.width(), 104);
  EXPECT_LE(body.width(), 300);
  EXPECT_EQ(window->pos(), QPoint(100 + 120 + 4, 50 + 30 + 4));
  EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));

  const QPixmap picture = window->grab();
  const QImage image = picture.toImage();
  const QRgb border = image.pixel(0, 0);
  const QRgb inside = image.pixel(image.width() / 2, 2 * static_cast<int>(picture.devicePixelRatio()));
  EXPECT_NE(border, inside);
  int inked = 0;
  for (int y = 2; y < image.height() - 2; ++y) {
    for (int x = 2; x < image.width() - 2; ++x) inked += image.pixel(x, y) != inside ? 1 : 0;
  }
  EXPECT_GT(inked, 200);
  uitest::SaveForLooking(picture, QString("advanced-tooltip-bold%1").arg(uitest::ScaleSuffix()));
}

}  // namespace
}  // namespace qm::test
