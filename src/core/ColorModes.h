// The colour modes of the program's windows (light, dark and tinted), each a
// window colour with a colour scheme; following the desktop's dark theme; the
// built-in colour schemes offered by name; and the text-contrast mode.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Colors.h"
#include "core/OptionalService.h"

namespace qm {

class TSettingsStorage;

struct TColorMode {
  TColor color = 0xFFFFFF;
  TColorScheme scheme;
  friend bool operator==(const TColorMode&, const TColorMode&) = default;
};

inline constexpr int kColorModeCount = 3;

bool SameColorScheme(const TColorScheme& a, const TColorScheme& b);
bool SameColorMode(const TColorMode& a, const TColorMode& b);

struct TBuiltinColorScheme {
  std::string_view name;  // shown as it is, not a text of the text table
  std::string_view text;  // the form ParseSchemeColors reads
};
// The seventeen built-in schemes in list order, "Standard" first.
const std::array<TBuiltinColorScheme, 17>& BuiltinColorSchemes();
// The schemes with their names, for the colour dialogs.
std::vector<std::pair<std::string_view, TColorScheme>> BuildColorSchemeList();

// The modes as built in, never changed.
const TColorMode& BuiltinColorMode(int index);

// What the user chose: the three modes, the active one, and whether the
// desktop's dark theme decides between modes 0 and 1.
struct TColorModeSettings {
  std::array<TColorMode, kColorModeCount> modes;
  int activeIndex = 0;
  bool followSystem = true;
};
TColorModeSettings& ColorModeSettings();
// The mode in use.
const TColorMode& CurrentColorMode();

// Whether the desktop prefers a dark theme. The platform's probe answers,
// unless one is installed here (tests inject one; null restores the
// platform's). A desktop that does not say counts as light.
bool SystemUsesDarkTheme();
void SetDarkThemeProbe(std::function<std::optional<bool>()> probe);

// The window colour of a mode: each of red, green and blue lowered by 48,
// but not below 80 (0xFFFFFF gives 0xCFCFCF, 0x202020 gives 0x505050).
TColor DarkenedWindowColor(TColor color);

// Called with the window colour when a mode is activated, and after a colour
// change to rebuild bars and repaint every open document (the shell installs
// them).
struct TColorModeHooks {
  TOptionalService<void(TColor windowColor)> setMainWindowColor;
  TOptionalService<void()> refreshWindows;
};
void SetColorModeHooks(TColorModeHooks hooks);

// Told after a change of colours, once the mode is active again and before
// the windows repaint (the command bars prepare their glyphs and colours and
// rebuild). Watchers run in the order they were added.
int WatchGuiColors(std::function<void()> watcher);
void UnwatchGuiColors(int id);

// Makes the mode current: the colour palette takes its scheme and the main
// window its darkened colour.
void ActivateColorMode(const TColorMode& mode);
// After a change of colours: activates the current mode again and has every
// window rebuilt and repainted.
void RefreshGuiColors();

// Section "ColorScheme" of the settings: "Mode%dUI", "Mode%dCS" and
// "ColorMode". The configuration manager calls these in its load and save
// order; loading activates the chosen mode.
void LoadColorModes(TSettingsStorage& settings);
void SaveColorModes(TSettingsStorage& settings);

// While the Options dialog is open: a copy of the user's choices to go back
// to on Cancel (restoring makes the restored mode current, without a refresh).
void BackupColorModes();
void RestoreColorModes();

// 0 off, 1 on (bit 20 of the default-on flags), 2 stronger (bit 19 of the
// default-off flags as well).
int TextContrastMode();
void ApplyTextContrastOption(std::uint32_t defaultOnFlags, std::uint32_t defaultOffFlags);

}  // namespace qm
