// What the desktop tells about the user's choices that the program follows:
// whether the dark theme is preferred, and which keyboard layouts are
// configured, with keymaps of those layouts to see which key gives which
// character.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

// The desktop portal's "color-scheme" (1 prefers dark), else the GNOME
// setting of the same name ("prefer-dark"); nothing when neither answers.
std::optional<bool> DesktopPrefersDarkTheme();

// An XKB layout with its variant ("de", "nodeadkeys").
struct TLayoutName {
  std::string layout;
  std::string variant;
  friend bool operator==(const TLayoutName&, const TLayoutName&) = default;
};

// The layouts configured for the X server (as "setxkbmap -query" reports
// them), else in /etc/default/keyboard, else "us". The first is the active one.
std::vector<TLayoutName> ConfiguredKeyboardLayouts();
// The two readers behind it: "layout:" and "variant:" lines of the query, and
// XKBLAYOUT and XKBVARIANT of the file; comma-separated lists.
std::vector<TLayoutName> ParseXkbQuery(std::string_view text);
std::vector<TLayoutName> ParseDefaultKeyboardFile(std::string_view text);

// Where a character sits on a keyboard: the key and whether Shift is held.
struct TKeyPosition {
  std::uint32_t keycode = 0;
  bool shift = false;
};

// A compiled XKB keymap of one layout.
class TKeyboardLayout {
 public:
  // Nothing when XKB does not know the layout (or its data is not installed).
  static std::unique_ptr<TKeyboardLayout> Create(const TLayoutName& name);
  ~TKeyboardLayout();
  TKeyboardLayout(const TKeyboardLayout&) = delete;
  TKeyboardLayout& operator=(const TKeyboardLayout&) = delete;

  // The key that types the character without modifiers or with Shift.
  std::optional<TKeyPosition> KeyOf(char32_t character) const;
  // The character that key types; nothing for a key without one.
  std::optional<char32_t> CharacterOf(TKeyPosition position) const;

 private:
  struct TState;
  explicit TKeyboardLayout(std::unique_ptr<TState> state);
  std::unique_ptr<TState> state_;
};

}  // namespace qm::platform
