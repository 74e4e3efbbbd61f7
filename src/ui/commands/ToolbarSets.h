// The two toolbar sets (tool bands and classic toolbars): what the user
// turned off, the appearance options, widths, row counts, button lists and
// box widths of each, their built-in layouts, which set is active, and the
// binary form each set is kept in the settings under.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/UiTexts.h"

namespace qm {

class TSettingsStorage;
struct TGeneralOptions;

// The toolbars of a set, by toolbar number 0..31 (the index used everywhere;
// the settings store another number for each: StoredToolbarNumber and
// ToolbarPositionOfNumber of the menu rules).
inline constexpr int kSetToolbarCount = 32;
inline constexpr int kFirstCustomToolbar = 7;
inline constexpr int kHelpToolbar = 30;
inline constexpr int kDocumentBarToolbar = 31;

enum : std::uint8_t { kToolBandsSet = 0, kClassicToolbarsSet = 1 };
enum : std::uint8_t { kButtonsSmall = 0, kButtonsNormal = 1, kButtonsLarge = 2 };
enum : std::uint8_t { kBriefTooltips = 0, kAdvancedTooltips = 1, kBriefThenAdvancedTooltips = 2 };

// Button-list items that are no command.
inline constexpr std::int32_t kToolbarSeparator = 150100;
inline constexpr std::int32_t kToolbarRowBreak = 150101;

// Limits of what a stored set may give. A stored toolbar width or side width
// below the minimum would leave no room for a single button. The caps keep
// the band's sum of widths and the bars' heights (rows x button height)
// inside 32-bit arithmetic whatever a damaged settings file says.
inline constexpr std::int32_t kMinStoredToolbarWidth = 36;
inline constexpr std::int32_t kMaxToolbarWidth = 32767;
inline constexpr std::int32_t kMaxToolbarRows = 255;
inline constexpr std::int32_t kDocumentBarMinWidth = 100;

// What a bar's place on the screen tells the set: the monitor's width and
// resolution (for the default button size and the box width limit) and the
// vertical scroll bar's width (the narrowest a box may be made is twice it).
struct TToolbarScreen {
  std::int32_t monitorWidth = 1920;
  std::int32_t pixelsPerInch = 96;
  std::int32_t scrollBarWidth = 17;
};

// The sizes command bars are laid out with for a button size (0..2) and
// spacing, on a screen of the given pixels per inch (96 unless said): glyph
// G, button B, margin between items M, arrow part and separator A, and the
// drawn arrow or separator glyph S.
struct TButtonSizes {
  std::int32_t glyph = 0;
  std::int32_t button = 0;
  std::int32_t margin = 0;
  std::int32_t arrow = 0;
  std::int32_t arrowGlyph = 0;
};
TButtonSizes ButtonSizes(std::uint8_t buttonSize, bool compactSpacing, std::int32_t dpi = 96);

// A width the user gave a toolbar box: the toolbar under its stored number.
struct TBoxWidthRecord {
  std::int32_t storedToolbar = 0;
  std::int32_t command = 0;
  std::int32_t width = 0;
  bool operator==(const TBoxWidthRecord&) const = default;
};

class TToolbarSettings {
 public:
  // Empty lists; the owner gives the set number and calls Reset.
  explicit TToolbarSettings(std::uint8_t set = kToolBandsSet) : setNumber(set) {}

  std::uint8_t setNumber;
  // The user changed something since the last reset; only a changed set is
  // stored, so an unchanged one follows the built-in layout of each version.
  bool changed = false;
  bool customizeContextToolbars = false;
  std::uint8_t iconBrightness = 0;  // 0..4
  std::uint8_t commandRows = 1;     // 1..5, rows of a toolbar at the top
  bool compactButtonSpacing = false;
  std::uint8_t buttonSize = kButtonsSmall;
  bool toolbarNames = false;
  std::vector<int> turnedOff;  // toolbar numbers, ascending
  std::uint8_t tooltipStyle = kBriefTooltips;
  bool showPreviews = false;
  // By toolbar number, 0 = none: width at the top; rows at the side.
  std::array<std::int32_t, kSetToolbarCount> userWidths{};
  std::array<std::int32_t, kSetToolbarCount> userRowCounts{};
  // By toolbar number, absent = the built-in contents; without a closing 0.
  std::array<std::optional<std::vector<std::int32_t>>, kSetToolbarCount> userLists;
  std::int32_t sideWidth = 0;  // of the band at the left or right, 0 = none
  std::vector<TBoxWidthRecord> boxWidths;  // later records win

  bool operator==(const TToolbarSettings&) const = default;

  // The built-in layout of the set.
  void Reset(const TToolbarScreen& screen);
  // Reads a stored value over the settings as far as its records are whole;
  // option values out of range fall back to the set's defaults. An empty
  // value leaves the set alone and unchanged.
  void ReadStored(std::span<const std::uint8_t> value);
  // The stored value; empty for a set the user did not change.
  std::vector<std::uint8_t> Stored() const;
  // Through the settings store's binary values.
  void LoadFromSettings(const TSettingsStorage& store, std::string_view name);
  void SaveToSettings(TSettingsStorage& store, std::string_view name) const;

  bool IsTurnedOff(int toolbar) const;
  // The toolbar's buttons: the user's list, or the built-in contents of the set.
  std::span<const std::int32_t> Buttons(int toolbar) const;
};

// ---- The built-in layout, one table ----

// The built-in contents of a toolbar in the set (the classic set's toolbar 7
// holds its own fixed list with separators and a row break).
std::span<const std::int32_t> BuiltinToolbarButtons(std::uint8_t set, int toolbar);
// Toolbars that show only while the caret's place calls for them.
bool IsContextToolbar(int toolbar);
// A toolbar keeps what does not fit in a drop-down extension.
bool IsExpandableToolbar(int toolbar);
// The toolbar always uses brief tooltips.
bool UsesBriefTooltipsOnly(int toolbar);
// The name's UI text (its caption in the band; "\r" breaks the line).
TUiText ToolbarNameText(int toolbar);
// The command is one of the value boxes a toolbar can hold.
// The toolbar boxes: their commands, combo styles and default widths in
// pixels at 96 DPI by button size x 2 + compact spacing (small, small
// compact, normal, normal compact, large, large compact).
inline constexpr std::int32_t kBoxZoom = 206100;
inline constexpr std::int32_t kBoxStyle = 209050;
inline constexpr std::int32_t kBoxOutlineLevel = 209150;
inline constexpr std::int32_t kBoxFont = 212100;
inline constexpr std::int32_t kBoxFontSize = 212200;
enum class TBoxStyle : std::uint8_t {
  kDropDown = 0,        // an edit field with a list
  kDropDownList = 2,    // a list only
  kOwnerDrawnList = 3,  // a list only, whose items the box draws
};
struct TToolbarBoxInfo {
  std::int32_t command;
  TBoxStyle style;
  std::array<std::int16_t, 6> widths;
};
const std::array<TToolbarBoxInfo, 5>& ToolbarBoxTable();
// The entry of a box's command; null for a number that is no box.
const TToolbarBoxInfo* FindToolbarBox(std::int32_t command);
std::int32_t DefaultBoxWidth(const TToolbarBoxInfo& box, std::uint8_t buttonSize,
                             bool compactSpacing);
bool IsToolbarBox(std::int32_t command);
// The command's button has a drop-down arrow part.
bool HasDropDownArrow(std::int32_t command);

// ---- Widths and rows ----

std::int32_t BuiltinToolbarWidth(const TToolbarSettings& settings, int toolbar);
// The narrowest width the toolbar's items need.
std::int32_t DefaultToolbarWidth(const TToolbarSettings& settings, int toolbar,
                                 const TToolbarScreen& screen);
std::int32_t ToolbarWidth(const TToolbarSettings& settings, int toolbar,
                          const TToolbarScreen& screen);
// The width of a box on a toolbar; 0 for a command that is no box.
std::int32_t CustomButtonWidth(const TToolbarSettings& settings, int toolbar,
                               std::int32_t command, const TToolbarScreen& screen);
void SetCustomButtonWidth(TToolbarSettings& settings, int toolbar, std::int32_t command,
                          std::int32_t width);
std::int32_t SideToolbarWidth(const TToolbarSettings& settings);
std::int32_t ToolbarLayoutCount(const TToolbarSettings& settings, int toolbar);

// ---- The program's two sets ----

// Set 0 and set 1, both reset with the screen last given.
std::array<TToolbarSettings, 2>& ToolbarSets();
// The set the toolbar style setting chooses.
TToolbarSettings& ActiveToolbarSettings();
// Switches the toolbar style (0 tool bands, 1 classic toolbars).
void SetToolbarStyle(std::uint8_t set);
const TToolbarScreen& ToolbarScreen();
// Gives the screen and resets both sets to their built-in layouts. The
// window layer gives the real screen before the sets are loaded; until then
// the sets assume a 1920-pixel monitor at 96 pixels per inch.
void ResetToolbarSets(const TToolbarScreen& screen);
// The sets from and to the settings values "Toolbars" and "ToolbarsClassic"
// that the options keep as hexadecimal text. Loading starts from the
// built-in layouts, so a value gone from the settings leaves its set built-in.
void LoadToolbarSets(const TGeneralOptions& options);
void SaveToolbarSets(TGeneralOptions& options);

// The check state of 1500-1506 (the active set's options) and 6070-6079
// (toolbar display, position and style); 0 for other numbers.
std::uint8_t ToolbarCheckState(std::int32_t command);

}  // namespace qm
