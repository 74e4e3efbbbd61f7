// The tool band: the strip across the top or down a side of the main window
// that holds the 32 toolbars, each at its stored width, scrolling them with
// two arrow buttons when they do not fit; the drop-down of a bar's
// extension on hover and its fold-up on leaving; the category caption under
// a dropped extension.
#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/toolbars/BarExtension.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/toolbars/CommandBarTooltips.h"

namespace qm {

inline constexpr int kBandBarCount = 32;
inline constexpr int kHelpBar = 30;
inline constexpr std::uint32_t kDropDownDelay = 501;  // ms of hover before a bar drops down
inline constexpr std::uint32_t kFoldUpDelay = 201;    // ms after leaving before it folds up

// ---- The band's layout, free of windows ----

struct TBandLayoutInput {
  std::array<int, kBandBarCount> extents{};  // width, or height at side placement
  std::uint32_t visible = 0;                 // bit i: bar i is shown
  int available = 0;                         // the band's width (height at the side)
  int firstShown = 0;
  int bringIntoView = -1;
  int buttonExtent = 24;  // of a scroll button
  bool side = false;
  int onePixel = 1;
};

struct TBandSlot {
  bool shown = false;
  int position = 0;
  int extent = 0;  // the clamped extent; the Help bar's includes its growth
};

struct TBandLayout {
  bool overflow = false;
  int firstShown = 0;
  int scrollExtent = 0;  // of each scroll button, 0 without overflow
  int available = 0;     // between the scroll buttons
  bool backEnabled = false;
  bool forwardEnabled = false;
  std::array<TBandSlot, kBandBarCount> slots{};
  int lastShown = -1;
  int helpShift = 0;  // how far the Help bar's buttons move right
};

TBandLayout PlanBandLayout(const TBandLayoutInput& input);

// ---- Category captions ----

struct TCategoryCounts {
  int hyperlinks = 0;
  int pictures = 0;
  int horizontalLines = 0;
  int footnotes = 0;
  int endnotes = 0;
  int dropCaps = 0;
  bool outlineList = false;  // the paragraph's list is multi-level
};

// The caption of a bar's category ("\r" breaks the line): the name, or the
// counted caption when the document holds two or more of its objects.
std::string CategoryCaption(int barIndex, const TCategoryCounts& counts);
// What the active document holds; all zero without one or while the
// toolbars are customised.
TCategoryCounts CategoryCountsOfTarget();

// ---- Hover timing ----

struct THoverFacts {
  bool inactive = false;  // bar hidden, main window disabled or program inactive
  bool withBar = false;   // the cursor counts as with the bar
  bool insideShrunk = false;  // inside the bar shrunk by the margin
  bool captured = false;      // some control holds the mouse
  bool focusInExtension = false;
  bool foreignPopup = false;  // a menu or dropped box of another owner is active
  bool documentBusy = false;
};
enum class THoverAction { kNothing, kDropDown, kClose };

// One tick of a bar's hover state machine (ticks in ms, 0 = not started).
THoverAction HoverStep(std::uint32_t& hoverStart, std::uint32_t& leaveStart, bool dropped,
                       const THoverFacts& facts, std::uint32_t now);

// ---- The band ----

// A band bar (with its extension) as the tooltips see it.
class TBandBarTips : public ICommandBarTips {
 public:
  explicit TBandBarTips(TCommandBar& bar) : bar_(&bar) {}
  THintTracking& HintTracking() override { return tracking_; }
  int TooltipMode() const override { return bar_->tooltipMode; }
  bool Customizing() const override;
  bool CursorOverItem(const void* item) const override;
  TTooltipPlacement TooltipPlacement(QPoint cursor) const override;
  std::optional<QRect> BriefTooltipButton(const void* item) const override;

 private:
  TCommandBar* bar_;
  THintTracking tracking_;
};

class TCommandBarBand : public QWidget, public ICommandBand {
 public:
  explicit TCommandBarBand(QWidget* parent = nullptr);
  ~TCommandBarBand() override;

  TCommandBar& Bar(int index) { return *bars_[static_cast<std::size_t>(index)]; }
  std::uint32_t VisibleMask() const { return visibleBars_; }
  int FirstShown() const { return firstShown_; }
  bool Overflow() const { return overflow_; }
  TBarPlacement Placement() const { return placement_; }
  void SetPlacement(TBarPlacement placement);

  // Fills every bar from the active toolbar set (creating them on the first
  // call), and takes the mask of bars to show.
  void BuildBars(std::uint32_t mask);
  // Takes a new mask; false when it is the current one.
  bool SetVisibleMask(std::uint32_t mask);
  // The height a top band needs for its rows.
  int TopHeight() const;

  void LayoutCommandBars(bool closeExtensions);
  void ScrollClick(bool forward);

  void DropDown(TCommandBar& bar);
  void CloseDropDown(TCommandBar& bar);
  void TrackHover(TCommandBar& bar, std::uint32_t now);
  void CloseAllBarDropDowns();
  void CancelAllBarTracking();
  bool CommandBarsIdle() const;
  void RefreshCategoryCaption();
  bool HasNameCaption(const TCommandBar& bar) const;
  TExtCommandBarForm* ExtensionForm(TCommandBar& bar);
  TCommandBarCatHintWindow* CaptionWindow() const { return caption_.get(); }
  bool Built() const { return built_; }
  // One line per visible bar in the debug log: each button's command, its
  // centre on the screen and its state (for the checks of the real program).
  void LogButtons() const;
  // Follows the bar's hint tracking with its tooltips (from its timer).
  void TickTips(TCommandBar& bar);
  bool TooltipShown(const TCommandBar& bar) const;

  // ICommandBand
  std::vector<TCommandBar*> VisibleBars() override;
  void BringIntoView(TCommandBar& bar) override;
  void OpenExtension(TCommandBar& bar) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int Extent(int index) const;
  bool Side() const;
  bool NamesOn() const;
  THoverFacts HoverFactsOf(TCommandBar& bar);

  std::array<std::unique_ptr<TCommandBar>, kBandBarCount> bars_;
  std::array<QPointer<TExtCommandBarForm>, kBandBarCount> forms_;
  std::array<std::unique_ptr<TBandBarTips>, kBandBarCount> tips_;
  std::unique_ptr<TCommandBarCatHintWindow> caption_;
  std::uint32_t visibleBars_ = 0;
  int firstShown_ = 0;
  int bringIntoView_ = -1;
  bool overflow_ = false;
  bool built_ = false;
  TBarPlacement placement_ = TBarPlacement::kTop;
  QToolButton scrollBack_;
  QToolButton scrollForward_;
};

// The band of the main window; null before it is created.
TCommandBarBand* ToolBand();
void SetToolBand(TCommandBarBand* band);

}  // namespace qm
