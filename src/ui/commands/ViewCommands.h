// The handler of the view commands (the range from 6000) and the check
// marks of the commands that switch a view option.
#pragma once

#include <cstdint>

#include "core/OptionalService.h"

namespace qm {

class TDoc;
enum class TProgramTool : std::uint8_t;
struct TSpotlightSettings;
enum class TViewRecordKind : std::uint8_t;

// The split view's commands.
inline constexpr std::int32_t kCmdSplit = 8125;
inline constexpr std::int32_t kCmdSwapPanes = 8126;
inline constexpr std::int32_t kCmdSplitSettings = 8127;
inline constexpr std::int32_t kCmdCloseSplit = 8128;
inline constexpr std::int32_t kCmdSwitchPane = 8133;

// Bits of the view option flags that the commands switch.
enum TViewFlag : std::uint32_t {
  kViewHideWhiteSpace = 0x08,
  kViewMarginBorders = 0x20,
  kViewHoverPreviews = 0x200,
  kViewSplitSideBySide = 0x1000,
  kViewDimInactivePane = 0x2000,
  kViewLinksIntoNextPane = 0x4000,
};

// What the main window does for the view commands; the program installs
// them, and a command whose hook is absent changes only its state.
struct TViewCommandHooks {
  // Full Screen was switched (true: entered): the main window and the
  // document windows take or give back the whole screen.
  TOptionalService<void(bool entering)> fullScreenChanged;
  // The Daderu Vavi's window: whether it is shown; opens the bank's
  // document in a window, or closes that window.
  TOptionalService<bool()> daderuVaviShown;
  TOptionalService<void(bool show)> showDaderuVavi;
  // The toolbar display, position or style changed: the main window lays
  // its band out again at the next update.
  TOptionalService<void()> toolbarLayoutChanged;
  // Refills every toolbar from the active toolbar set (after the style
  // changed). Only the window that shows toolbars installs it.
  TOptionalService<void()> rebuildToolbars;
  // Opens the drop-down menu of the command's toolbar button under it (the
  // Split settings), as a click on its arrow does.
  TOptionalService<void(std::int32_t command)> openToolbarMenu;
  // The colour-mode menu's "Customize...": the settings of the colours.
  TOptionalService<void()> customizeColors;
};
// The View menu's dialogs; a command whose dialog is absent stays disabled.
struct TViewDialogs {
  // The Zoom dialog on the document.
  TOptionalService<void(TDoc&)> zoom;
  // The Spotlight settings on the flags and the minimum height (pixels);
  // true on OK, with both replaced.
  TOptionalService<bool(std::int32_t& flags, std::int32_t& minimumHeight)> spotlight;
};
TViewDialogs& ViewDialogs();
// The dialog a tool stands for is installed; false for other tools.
bool ViewDialogInstalled(TProgramTool tool);

// Bits of the stored Spotlight settings.
enum TSpotlightFlag : std::int32_t {
  kSpotlightBlur = 0x01,
  kSpotlightDimLight = 0x02,  // then 0x04 moderate, 0x08 strong, 0x10 heavy
  kSpotlightDimming = 0x1E,
  kSpotlightParagraph = 0x20,
  kSpotlightCentred = 0x40,
  kSpotlightNotYetUsed = 0x80,
  kSpotlightHideCaret = 0x100,
};
// What painting makes of stored flags and a minimum height.
TSpotlightSettings SpotlightSettingsOf(std::int32_t flags, std::int32_t minimumHeight);
// The stored Spotlight settings become the painting's (dimming, blurring,
// band and minimum height).
void ApplySpotlightSettings();

const TViewCommandHooks& ViewCommandHooks();
void SetViewCommandHooks(TViewCommandHooks hooks);

// Full Screen is on.
bool FullScreenOn();
// Which window elements stay in Full Screen, by TScreenElement bit.
std::uint8_t FullScreenKeptElements();

// The toolbar commands' values, bytes of the view option "Toolbars".
enum class TToolbarDisplay : std::uint8_t { kHidden = 0, kShown = 1, kAutoHidden = 2 };
TToolbarDisplay ToolbarDisplay();
// Where the tool band stands: 0 top, 1 left, 2 right; always 0 with the
// classic toolbars, which have no side layout.
std::uint8_t ToolbarsAtSide();
// Refills every toolbar from the active set; an error when no window showing
// toolbars installed the service.
void RebuildToolbars();
// A window that shows toolbars is there (the toolbar commands have bars to
// act on).
bool ToolbarWindowInstalled();

// The record of view switches the document uses.
TViewRecordKind ViewRecordKindOf(const TDoc& document);

// Runs one command of the range; numbers it does not know do nothing.
void ExecuteViewCommand(std::int32_t command);
// Installs ExecuteViewCommand as the range's handler of the command manager,
// and the zoom values' handler.
void InstallViewCommands();

// Whether a menu item of the command carries a check mark, and its state
// now (0 off, 1 on, 2 mixed).
bool IsCheckedCommand(std::int32_t command);
std::uint8_t GetCheckState(std::int32_t command);

}  // namespace qm
