// Colour modes and schemes, their settings and the desktop's dark theme.
#include "core/ColorModes.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/Settings.h"
#include "core/ProgramState.h"
#include "platform/base/DesktopSettings.h"

namespace qm {
namespace {

// kBuiltinModes refers to these entries by position (0, 8 and 9), so inserting or reordering
// schemes changes the built-in modes unless those numbers follow. The adjacent literals of an
// entry join into one text for ParseSchemeColors.
constexpr std::array<TBuiltinColorScheme, 17> kSchemes = {{
    {"Standard", ""},
    {"Deep Blue",
     "00E6D8AD000000800060A4F40080000000E0C1B800F1A99400FFFFE000CC741C00B8941600C4B655000000000000F"
     "FFF"
     "00808080"},
    {"Mustard Mood",
     "00FF0000FFFFFFFF00FFFF000099C6C80062626200808080008515C700C0C0C000BBE16A00D9D373000000FFFFFFF"
     "FFF"
     "0000FFFF"},
    {"Tomato Rhapsody",
     "00D3D3D3000000FF00FFFFFF000404C800FFFFFF000000800000FFFF0031B5CC003AB14D0097CC80000112E200000"
     "0000"
     "000FFFF00FFFF00"},
    {"Cucumber Paradise",
     "000000000032CD9A0080000000B7DA4E0000FFFF00F4D96C00808000007ABB4F006488700086DF6C0080000000000"
     "0000"
     "0808080000000FF"},
    {"Titanic Silence",
     "00800000FFFFFFFF0080000000C0C0C00040404000DDDFDB008080000097919100B3ACAC00CBC9C90068686800FF0"
     "00000"
     "FFFFFF000000FF"},
    {"Lilac Mist",
     "FFFFFFFFFFFFFFFFFFFFFFFF00F1C5C60049370C00EB7A9E00CD3A6A00E3C99DFFFFFFFF00C5B127FFFFFFFFFFFFF"
     "FFF00"
     "FFFF00"},
    {"Atlantic Wind", "FFFFFFFF00C0C0C0FFFFFFFF00E4DF0EFFFFFFFF0096833400FFBF0000DAC52C00B8AB34"},
    {"Sleepwalker's Fantasy",
     "00D3D3D30000000000908070002020200080808000484848008B8B8B00808080005B5B5B0091919100F0FFFF00FFF"
     "FFF"},
    {"Arctic Kiss",
     "00000000FFFFFFFF00FF000000FCF3E40026151100F1C29400CD917E00F2D0BE00E7BE3400FFFFFF00FD1C5400000"
     "00000"
     "C0C0C0"},
    {"Desert Soul",
     "00455EA5FFFFFFFF001313D700D1F8FC006800D000A4AA55FFFFFFFF00B7C0E100788CC700C9F3F5"},
    {"Shark Mouth",
     "00000000FFFFFFFF00B469FF00D0CCB0000606FF00D6DDFEFFFFFFFF00D5ACB500FFFFFF00A5B6FAFFFFFFFFFFFFF"
     "FFFFF"
     "FFFFFF00FFFF00"},
    {"Green Dream",
     "00000000FFFFFFFF0000000000E4FFD90080800000D2D1BDFFFFFFFF0092CC1A003AA63500FFFFFFFFFFFFFFFFFFF"
     "FFFFF"
     "FFFFFF000000FF"},
    {"Coconut Nature", "00D3D3D30000000000FFFFFF0030304800DCABDE007B8E8100FFFFFF000069A80000B1EC"},
    {"Last Day of Pompeii",
     "FFFFFFFFFFFFFFFF000000CA00ADB0CD002D2D5E00B0D8FFFFFFFFFF000E25F300DBFFFF00B1B7FE00C5254500000"
     "000"},
    {"Simply Pink",
     "00000000FFFFFFFF00FF000000EEDDFF003D67E700B4B4CD001C768C007AD3FE00359AFF00FFFFFF0000000000000"
     "000"},
    {"Plum Aroma",
     "00E1E4FF00696969007EFF53006647090011F10500C5B57E007B063500FF9C3900D96C0000EAD2C80000000000000"
     "000"},
}};

// The built-in modes: light with the standard scheme, dark, and tinted.
constexpr std::array<std::pair<TColor, int>, kColorModeCount> kBuiltinModes = {
    {{0xFFFFFF, 0}, {0x202020, 8}, {0xFFCDA0, 9}}};

// `current` is a copy of a mode, not a reference into `settings`: editing the settings changes
// nothing on screen until a mode is activated. `backup` stays empty until BackupColorModes is
// called.
struct TModeState {
  TColorModeSettings settings;
  TColorMode current;
  std::optional<TColorModeSettings> backup;
  int textContrast = 0;
};

// The initial state holds the built-in modes with the first one current, so there is a mode to
// read before LoadColorModes. The colour manager is not told of it here; ActivateColorMode does
// that.
TModeState& ModeState() {
  return ProgramState().Part<TModeState>([] {
    auto initial = std::make_unique<TModeState>();
    for (int i = 0; i < kColorModeCount; ++i) initial->settings.modes[i] = BuiltinColorMode(i);
    initial->current = initial->settings.modes[0];
    return initial;
  });
}

// Watchers are kept with their ids in order of registration, which is also the order they are
// called in.
struct TModeHooks {
  std::function<std::optional<bool>()> darkThemeProbe;
  TColorModeHooks hooks;
  std::vector<std::pair<int, std::function<void()>>> watchers;
  int nextWatcher = 0;
};

TModeHooks& ModeHooks() { return ProgramState().Part<TModeHooks>(); }

// Builds the settings key of one mode: index 1 with "UI" gives "Mode1UI". Loading and saving both
// go through it, so their keys agree.
std::string ModeKey(int index, std::string_view suffix) {
  return "Mode" + std::to_string(index) + std::string(suffix);
}

}  // namespace

bool SameColorScheme(const TColorScheme& a, const TColorScheme& b) { return a.slots == b.slots; }

bool SameColorMode(const TColorMode& a, const TColorMode& b) {
  return a.color == b.color && SameColorScheme(a.scheme, b.scheme);
}

const std::array<TBuiltinColorScheme, 17>& BuiltinColorSchemes() { return kSchemes; }

// Parses every scheme afresh on each call and keeps the table's order, so a list position is also
// an index into kSchemes. The names are views of static text and stay valid.
std::vector<std::pair<std::string_view, TColorScheme>> BuildColorSchemeList() {
  std::vector<std::pair<std::string_view, TColorScheme>> list;
  for (const TBuiltinColorScheme& scheme : kSchemes)
    list.emplace_back(scheme.name, ParseSchemeColors(scheme.text));
  return list;
}

// The modes are parsed once, on the first call, and the returned reference stays valid afterwards.
// An index out of range is clamped: -1 gives the first mode, one past the end the last.
const TColorMode& BuiltinColorMode(int index) {
  static const std::array<TColorMode, kColorModeCount> modes = [] {
    std::array<TColorMode, kColorModeCount> built{};
    for (int i = 0; i < kColorModeCount; ++i) {
      built[i].color = kBuiltinModes[i].first;
      built[i].scheme = ParseSchemeColors(kSchemes[kBuiltinModes[i].second].text);
    }
    return built;
  }();
  return modes[static_cast<std::size_t>(std::clamp(index, 0, kColorModeCount - 1))];
}

// Hands out the live settings for editing; changes reach the screen only through a later
// activation.
TColorModeSettings& ColorModeSettings() { return ModeState().settings; }
const TColorMode& CurrentColorMode() { return ModeState().current; }

// An installed probe replaces the desktop query entirely: when it returns no answer, the result is
// light and the desktop is not asked.
bool SystemUsesDarkTheme() {
  const auto& probe = ModeHooks().darkThemeProbe;
  const std::optional<bool> dark = probe ? probe() : platform::DesktopPrefersDarkTheme();
  return dark.value_or(false);
}

// An empty function removes the probe, and the desktop is asked again.
void SetDarkThemeProbe(std::function<std::optional<bool>()> probe) {
  ModeHooks().darkThemeProbe = std::move(probe);
}

// Components from 128 up lose 48, lower ones all become 80, so the two halves meet at 128 and
// nothing falls below 80. White (255) becomes 207 each, while 0x202020 (32 each) is raised to 80
// each.
TColor DarkenedWindowColor(TColor color) {
  const auto darken = [](std::uint32_t component) {
    return component < 128 ? 80u : component - 48;
  };
  return MakeRgb(darken(RedOf(color)), darken(GreenOf(color)), darken(BlueOf(color)));
}

void SetColorModeHooks(TColorModeHooks hooks) { ModeHooks().hooks = std::move(hooks); }

// Makes the mode current, applies its scheme to the colour manager, then passes on the derived
// window colour. It neither changes the settings' active index nor calls the watchers;
// RefreshGuiColors adds the latter. The argument may be the current mode itself.
void ActivateColorMode(const TColorMode& mode) {
  TModeState& state = ModeState();
  state.current = mode;
  ColorManager().ApplyColorMode(mode.scheme);
  const TColorModeHooks& hooks = ModeHooks().hooks;
  hooks.setMainWindowColor.Call(DarkenedWindowColor(mode.color));
}

// Ids start at 1 and are not reused after a watcher is removed, so 0 can stand for no watcher.
// Pass the id to UnwatchGuiColors.
int WatchGuiColors(std::function<void()> watcher) {
  TModeHooks& hooks = ModeHooks();
  hooks.watchers.emplace_back(++hooks.nextWatcher, std::move(watcher));
  return hooks.nextWatcher;
}

// An unknown id, or one already removed, leaves the list as it is.
void UnwatchGuiColors(int id) {
  std::erase_if(ModeHooks().watchers, [id](const auto& entry) { return entry.first == id; });
}

// The order matters: the scheme is applied first so that watchers see the new colours, and the
// windows are refreshed last, once the watchers have updated what they keep.
void RefreshGuiColors() {
  ActivateColorMode(ModeState().current);
  // A copy: a watcher may add or remove watchers.
  const auto watchers = ModeHooks().watchers;
  // A watcher removed during this round is still called in it; one added now waits for the next.
  for (const auto& entry : watchers) entry.second();
  ModeHooks().hooks.refreshWindows.Call();
}

// Fills the settings from storage, taking the built-in mode's colour or scheme where none is
// stored, and ends by activating the chosen mode. It does not call the watchers.
void LoadColorModes(TSettingsStorage& settings) {
  TColorModeSettings& chosen = ModeState().settings;
  settings.OpenSection("ColorScheme");
  for (int i = 0; i < kColorModeCount; ++i) {
    TColorMode& mode = chosen.modes[static_cast<std::size_t>(i)];
    const TColorMode& builtin = BuiltinColorMode(i);
    mode.color = static_cast<TColor>(
        settings.ReadIntegerDef(ModeKey(i, "UI"), static_cast<std::int32_t>(builtin.color)));
    const std::string scheme = settings.ReadRaw(ModeKey(i, "CS"));
    mode.scheme = scheme.empty() ? builtin.scheme : ParseSchemeColors(scheme);
  }
  // Byte 0 the active mode, byte 1 the follow-the-desktop flag.
  std::uint8_t active = 0, follow = 1;
  settings.ReadBytes("ColorMode", {&active, &follow, nullptr, nullptr}, 0, 0x0102, 0x0100);
  chosen.activeIndex = active;
  chosen.followSystem = follow != 0;
  // Following the desktop overrides the stored index with 1 for dark or 0 for light, so the third
  // mode can become active here only when the flag is off.
  if (chosen.followSystem) chosen.activeIndex = SystemUsesDarkTheme() ? 1 : 0;
  ActivateColorMode(chosen.modes[static_cast<std::size_t>(chosen.activeIndex)]);
}

// Uses the section, keys and built-in defaults of LoadColorModes; a change to either must be made
// in both.
void SaveColorModes(TSettingsStorage& settings) {
  const TColorModeSettings& chosen = ModeState().settings;
  settings.OpenSection("ColorScheme");
  for (int i = 0; i < kColorModeCount; ++i) {
    const TColorMode& mode = chosen.modes[static_cast<std::size_t>(i)];
    const TColorMode& builtin = BuiltinColorMode(i);
    settings.WriteIntegerDef(ModeKey(i, "UI"), static_cast<std::int32_t>(mode.color),
                             static_cast<std::int32_t>(builtin.color));
    if (!SameColorScheme(mode.scheme, builtin.scheme))
      settings.WriteString(ModeKey(i, "CS"), FormatSchemeColors(mode.scheme));
  }
  // The bytes go out in the order LoadColorModes reads them: active mode, then flag. The 0x0100
  // below is also the last argument of its ReadBytes call.
  const auto active = static_cast<std::uint8_t>(chosen.activeIndex);
  const std::uint8_t follow = chosen.followSystem ? 1 : 0;
  settings.WriteBytes("ColorMode", {&active, &follow, nullptr, nullptr}, 0x0100);
}

// Replaces any earlier backup. Only the settings are kept, not the current mode.
void BackupColorModes() { ModeState().backup = ModeState().settings; }

// Does nothing without a backup, and keeps the backup so that it can be restored again. The
// current mode is taken anew from the restored active index. Only the scheme is applied; the
// window colour and the watchers are left to RefreshGuiColors.
void RestoreColorModes() {
  TModeState& state = ModeState();
  if (!state.backup) return;
  state.settings = *state.backup;
  state.current = state.settings.modes[static_cast<std::size_t>(state.settings.activeIndex)];
  ColorManager().ApplyColorMode(state.current.scheme);
}

int TextContrastMode() { return ModeState().textContrast; }

// Bit 20 of the first flags switches the option on, and bit 19 of the second then picks 2 over 1:
// 0x100000 with 0x80000 gives 2, 0x100000 with 0 gives 1. Without bit 20 the result is 0, whatever
// bit 19 says.
void ApplyTextContrastOption(std::uint32_t defaultOnFlags, std::uint32_t defaultOffFlags) {
  int mode = 0;
  if ((defaultOnFlags & (1u << 20)) != 0) mode = (defaultOffFlags & (1u << 19)) != 0 ? 2 : 1;
  ModeState().textContrast = mode;
}

}  // namespace qm
