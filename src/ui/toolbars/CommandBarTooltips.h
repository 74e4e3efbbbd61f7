// The tooltips of command bar items: the brief tooltip (the caption, with
// the first hot key in the brief mode) and the advanced one (the command's
// rich hint in a window of its own) that shows once the mouse has rested on
// an item for the delay of the bar's tooltip mode.
//
// A bar embeds a THintTracking, implements ICommandBarTips, calls
// StartHintTracking on mouse enter of an item and after a button's mouse
// release, CancelHintTracking on mouse leave, mouse down, a box's drop-down,
// a rebuild and a drop-down's close, TickHintTracking on every tick of its
// timer while it tracks, and hands its items' tooltip events to
// ShowBriefTooltip.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "ui/windows/MainWindowRules.h"

namespace qm {

class ICommandBarTips;
class TCommandHintWindow;

// The delays of the advanced tooltip by tooltip mode; mode 0 has none.
inline constexpr TTicks kAdvancedTipDelay = 500;
inline constexpr TTicks kBriefThenAdvancedTipDelay = 3000;
std::optional<TTicks> AdvancedTooltipDelay(int tooltipMode);

// What a bar tracks: the item under the mouse (an opaque key the bar that
// holds the item understands), its command, and when the mouse came.
struct THintTracking {
  const void* HintControl = nullptr;
  std::int32_t HintCommand = 0;
  TTicks HintStart = 0;  // 0: not tracking
};

// Where the advanced tooltip of a bar goes. All rectangles are in screen
// pixels; `bar` is the whole bar.
struct TTooltipPlacement {
  QRect bar;
  QRect workArea;  // of the bar's screen
  QRect monitor;
  QPoint cursor;
  // A band bar at the left or right (not a bar that places its hint beside
  // itself): the tooltip goes beside the band.
  bool sideBandBar = false;
  bool bandAtRight = false;
  // Side bars: the tooltip hangs under the category caption (names shown) or
  // the extension form, whose bottom is `anchorBottom`; `extensionTop` is the
  // form's top, which the tooltip goes above when there is no room below.
  bool belowCaptionOrExtension = false;
  int anchorBottom = 0;
  int extensionTop = 0;
  // Other bars: the bar places its hint beside itself (at its top).
  bool sideHint = false;
  // The classic toolbar, or an expandable bar with an empty extension while
  // names are hidden: the tooltip starts at the cursor's x.
  bool atCursorX = false;
  // The category caption's width while the bar is dropped down with names
  // shown (0 otherwise), and the classic toolbar's dropped extension height.
  int captionWidth = 0;
  int droppedExtensionHeight = 0;
};

// The gap between a bar and its advanced tooltip.
inline constexpr int kTooltipGap = 4;
// The top-left corner of an advanced tooltip of `size`.
QPoint AdvancedTooltipPosition(const TTooltipPlacement& place, QSize size);
// The top-left corner of a brief tooltip of `size` beside a button (screen
// rectangle): 5 pixels right of it, or left of it when it would pass the
// monitor's right edge less 2 pixels.
QPoint BriefTooltipBeside(QRect button, QSize size, QRect monitor);
// The brief tooltip's text: the caption, with the first hot key in mode 0.
QString BriefTooltipText(std::int32_t command, int tooltipMode);

// What the tooltips ask of a command bar.
class ICommandBarTips {
 public:
  virtual ~ICommandBarTips() = default;
  virtual THintTracking& HintTracking() = 0;
  // The bar an extension belongs to; null for a bar that is no extension.
  virtual ICommandBarTips* OwnerBar() { return nullptr; }
  virtual int TooltipMode() const = 0;
  // The bar is being customised (a separator then gets a tooltip).
  virtual bool Customizing() const { return false; }
  // The mouse is over the item (one of this bar's, or of its extension's).
  virtual bool CursorOverItem(const void* item) const = 0;
  virtual TTooltipPlacement TooltipPlacement(QPoint cursor) const = 0;
  // The item's brief tooltip goes beside it (a button of a band bar or of an
  // extension) instead of below the cursor; its screen rectangle then.
  virtual std::optional<QRect> BriefTooltipButton(const void* item) const = 0;
};

// What the tooltips ask of the program around the bars; tests replace it.
struct TTooltipEnvironment {
  std::function<bool()> applicationActive;
  std::function<bool()> mouseCaptured;
  // A menu or a bar's drop-down is open.
  std::function<bool()> menuOrDropDownActive;
  std::function<QPoint()> cursor;
  // The owner of the advanced tooltip window (the main window).
  std::function<QWidget*()> owner;
};
// Qt's answers and the main window; empty members fall back to them.
void SetTooltipEnvironment(TTooltipEnvironment environment);

void StartHintTracking(ICommandBarTips& bar, const void* item, std::int32_t command);
// Ends the bar's tracking and hides its advanced tooltip.
void CancelHintTracking(ICommandBarTips& bar);
// The advanced tooltip shows for the bar.
bool ExtHintShown(ICommandBarTips& bar);
// One tick of the bar's timer: shows the advanced tooltip once the delay has
// passed, hides it when the mouse has left the item.
void TickHintTracking(ICommandBarTips& bar);
// The item's tooltip event: false when the brief tooltip is refused (the
// advanced one shows, or the bar's mode is advanced tooltips only); else the
// text shows at the item or, with no place of the bar's, below the cursor.
bool ShowBriefTooltip(ICommandBarTips& bar, const void* item, std::int32_t command,
                      QWidget* widget);

// The advanced tooltip: a frameless window with a thin border around the
// command's rich hint, shown on top without taking the focus. One window
// serves every bar; it lives as long as its owner.
class TCommandBarExtHintWindow : public QWidget {
 public:
  explicit TCommandBarExtHintWindow(QWidget* owner);
  // Lays out the command's hint and takes its size; returns the hint's help
  // topic (0 when it has none).
  std::int32_t ShowHintOf(std::int32_t command);
  const TCommandHintWindow& Body() const { return *body_; }

  // The bar whose tooltip shows; null while hidden.
  ICommandBarTips* ShownFor = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TCommandHintWindow* body_;
};

// The advanced tooltip window, created on first need; null before.
TCommandBarExtHintWindow* ExistingExtHintWindow();
// Destroys the window (tests, whose windows have no owner).
void DestroyExtHintWindow();

}  // namespace qm
