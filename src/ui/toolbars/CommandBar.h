// The command bar: one window that shows rows of command items, each a
// windowless button (TCommandBarButton) or a toolbar box
// (TCommandBarComboBox) bound to a command number; its building from a list
// of command numbers, the state refresh, the mouse on its buttons, and the
// pressing of an item by its command number.
#pragma once

#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/OptionalService.h"
#include "ui/toolbars/CommandBarComboBox.h"
#include "ui/windows/MainWindowRules.h"

class QPainter;

namespace qm {

class TCommandBar;


// Flags of BuildCommandBar.
enum TBuildBarFlags : std::uint32_t {
  kBuildKeepSize = 1,   // leave the bar's size alone
  kBuildPlainList = 2,  // no arrow parts, every item draggable, boxes show their caption
  kBuildCompact = 4,    // no left inset, a margin above the first row and below the last
};

enum TBorderSide : std::uint8_t {
  kBarBorderLeft = 1,
  kBarBorderRight = 2,
  kBarBorderTop = 4,
  kBarBorderBottom = 8,
};

inline constexpr std::int32_t kArrowPartImage = 151130;
inline constexpr std::int32_t kBandScrollLeft = 151120;
inline constexpr std::int32_t kBandScrollRight = 151121;
inline constexpr std::int32_t kUnlimitedRows = std::numeric_limits<std::int32_t>::max();

// A button of a command bar: not a window of its own; the bar paints it and
// hands it the mouse.
class TCommandBarButton {
 public:
  TCommandBarButton(TCommandBar& bar, std::int32_t command);

  TCommandBar& Bar() const { return *bar_; }
  std::int32_t Command() const { return tag; }

  std::int32_t tag;  // the command number
  QRect bounds;      // in the bar
  std::int32_t homeLeft = 0;
  bool hot = false;
  std::int32_t listIndex = 0;
  // The command whose glyph is drawn; after the first paint its glyph cell
  // negated (0: none), so that the lookup runs once.
  std::int32_t imageId = 0;
  std::uint8_t state = 0;  // 0 normal, 1 down (checked), 2 mixed
  bool pressed = false;
  bool drawsFrame = true;
  bool alwaysFramed = false;
  int glyphWidth;
  int glyphHeight;
  // Draws the face instead of the glyph when set (in the button's own
  // coordinates).
  std::function<void(TCommandBarButton&, QPainter&)> onPaintGlyph;
  TCommandBarButton* partner = nullptr;
  bool hasArrow = false;
  bool isArrowPart = false;
  // The menu the button shows; asked of the bar menus' service when none is
  // set and the button is a menu button or an arrow part.
  QMenu* dropMenu = nullptr;
  bool menuButton = false;
  bool menuOpen = false;  // its menu is showing
  bool enabled = true;
  bool visible = true;
  bool draggable = false;
  // A document-bar button whose document is selected there.
  bool selectedDocument = false;
  std::string hint;

  // Sets the state and repaints when it changed.
  void SetDown(std::uint8_t newState);
  void Invalidate();

 private:
  TCommandBar* bar_;
};

// One item of a bar, in the order of building.
struct TBarItem {
  TCommandBarButton* button = nullptr;
  TCommandBarComboBox* box = nullptr;
  std::int32_t Command() const { return button ? button->tag : box ? box->Command() : 0; }
  bool operator==(const TBarItem&) const = default;
};

// What a bar needs of the parts built around it (the toolbars manager, the
// band, the Customize Toolbars dialog, the tooltips).
struct TCommandBarServices {
  // The menu of a menu button or of an arrow part.
  TOptionalService<QMenu*(std::int32_t command, bool arrowPart)> menuOf;
  // Shows a menu at a point of the screen until it closes (QMenu::exec
  // when absent).
  TOptionalService<void(QMenu& menu, QPoint at)> popupMenu;
  // The colour palette window of the toolbars manager is showing.
  TOptionalService<bool()> paletteVisible;
  // The bar index that the Customize Toolbars dialog customises; -1 none.
  TOptionalService<int()> customizedBar;
  // The program is still starting (buttons look enabled until it is done).
  TOptionalService<bool()> startingUp;
  // The bar shows its category caption in the band.
  TOptionalService<bool(const TCommandBar&)> hasNameCaption;
  // The toolbars hide themselves until the mouse comes near.
  TOptionalService<bool()> toolbarsAutoHide;
  // Every 50 ms while a bar tracks something: hover, drop-down and tooltip timing.
  TOptionalService<void(TCommandBar&, std::uint32_t now)> timerTick;
  // The bar's advanced tooltip is showing (it is closed by a later tick).
  TOptionalService<bool(const TCommandBar&)> tooltipShown;
  // Milliseconds since start-up; CommandTickNow when absent.
  TOptionalService<std::uint32_t()> clock;
};
TCommandBarServices& CommandBarServices();
std::uint32_t CommandBarClock();
// A customisation of the toolbars runs.
bool CustomizingToolbars();

class TCommandBar : public QWidget {
 public:
  explicit TCommandBar(QWidget* parent = nullptr);
  ~TCommandBar() override;

  int barIndex = 0;  // the tag: the bar's index 0..36
  // The item under the mouse whose advanced tooltip is pending.
  TBarItem hintControl;
  std::int32_t hintCommand = 0;
  std::uint32_t hintStart = 0;  // 0: none
  std::int32_t rowCount = 0;
  bool fromCommandList = false;
  bool dropSourceInBar = false;
  bool resizing = false;
  bool lastInBand = false;
  std::int32_t resizeLine = 0;
  std::int32_t resizeOffset = 0;
  std::uint32_t hoverStart = 0;
  std::uint32_t leaveStart = 0;
  bool expandable = false;
  bool droppedDown = false;
  bool isExtensionBar = false;
  std::uint8_t borderSides = 0;
  std::uint8_t tooltipMode = 0;
  bool sideHint = false;
  bool contextBar = false;
  bool customizable = false;
  bool resizeAtLeft = false;
  // Where the band that holds the bar stands (top, left or right).
  TBarPlacement placement = TBarPlacement::kTop;
  // For an extension bar, the band bar it extends.
  TCommandBar* ownerBar = nullptr;
  // A bar owner's own handling of a click; true when it took the click,
  // which then runs no command.
  std::function<bool(TCommandBarButton&)> onButtonClick;

  // The inner bar of the extension, which receives the commands that do not
  // fit; null until the bar is expandable and built.
  TCommandBar* ExtensionBar() const { return extension_.get(); }
  const std::vector<TBarItem>& Items() const { return items_; }
  TCommandBarButton* ButtonAt(QPoint point) const;
  // The bar that tracking, hints and drop-downs act on (the owner of an
  // extension bar).
  TCommandBar& TrackingBar() { return ownerBar ? *ownerBar : *this; }

  // The state refresh of every item, then of the extension bar.
  void UpdateButtonStates();

  // Hint tracking (the advanced tooltip's wait): on the owner bar.
  void StartHintTracking(TBarItem item);
  void EndHintTracking();
  // Whether the bar has timing to do, which keeps its 50 ms timer running:
  // also while its extension is dropped or its tooltip shows, which a later
  // tick closes when the mouse has gone.
  bool Tracking() const;
  void TrackingChanged();
  bool TimerRunning() const { return timer_.isActive(); }
  // One tick of the 50 ms timer.
  void TimerTick();

  // Mouse handling of a button (the bar routes its own mouse events here).
  void ButtonMouseEnter(TCommandBarButton& button);
  void ButtonMouseLeave(TCommandBarButton& button);
  // Opens the button's menu under it; an error when nothing answers for it.
  void PopupButtonMenu(TCommandBarButton& button);
  // The button's click: its command runs through the command manager.
  void Click(TCommandBarButton& button);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  friend void BuildCommandBar(TCommandBar&, std::span<const std::int32_t>, std::size_t,
                              std::uint32_t, int, std::int32_t, std::int32_t);
  void ClearItems();

  std::vector<TBarItem> items_;
  std::vector<std::unique_ptr<TCommandBarButton>> buttons_;
  std::unique_ptr<TCommandBar> extension_;
  TCommandBarButton* hotButton_ = nullptr;
  TCommandBarButton* pressedButton_ = nullptr;
  // Set while a click runs its command, and when its command opened the
  // button's menu meanwhile, so that the release does not open it again.
  bool inClick_ = false;
  bool menuShownInClick_ = false;
  // Counts the rebuilds, so that a handler that rebuilt the bar is noticed.
  std::uint64_t generation_ = 0;
  QTimer timer_;
};

// Fills the bar from the list (0 ends it, -2 starts a new row) from
// `start`, within `maxRows` rows (kUnlimitedRows: any) of `width` pixels.
void BuildCommandBar(TCommandBar& bar, std::span<const std::int32_t> list, std::size_t start,
                     std::uint32_t flags, int barIndex, std::int32_t maxRows, std::int32_t width);

// The item's place in the list its bar was built from; the largest integer
// for none.
std::int32_t ListIndexOf(const TBarItem& item);

// The bars of a band's visible slots, and what pressing an item asks of it.
class ICommandBand {
 public:
  virtual ~ICommandBand() = default;
  virtual std::vector<TCommandBar*> VisibleBars() = 0;
  // The band is hidden while the toolbars hide themselves.
  virtual bool AutoHidden() { return false; }
  virtual void RequestShown() {}
  // Scrolls the band so that the bar shows.
  virtual void BringIntoView(TCommandBar&) {}
  // Shows the bar's extension.
  virtual void OpenExtension(TCommandBar&) {}
  virtual void ClearPendingUpdate() {}
};

// The state refresh of the bar of every visible slot.
void UpdateCommandBarStates(ICommandBand& band);
// Presses the item of the command on the band: a box drops down, a menu
// button opens its menu, another button is clicked. False when the command
// is disabled or no visible bar holds it.
bool InvokeBarCommand(ICommandBand& band, std::int32_t command);
// Has the commands that open the style, font and size boxes (9060, 12060,
// 12080) drop down the band's box.
void InstallBarBoxOpeners(ICommandBand& band);
// A menu, the colour palette or a dropped-down box is showing, or the menu
// bar has the focus: hot tracking, hints and drop-downs stay still.
bool MenuOrDropDownActive();

// The menu buttons, whose menu is the shared toolbar drop-down menu.
bool IsMenuButtonCommand(std::int32_t command);
// The menu buttons whose command opens the menu itself.
bool CommandOpensOwnMenu(std::int32_t command);

}  // namespace qm
