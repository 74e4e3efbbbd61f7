// Qt's keys as virtual-key codes.
#include "platform/gui/KeyCodes.h"

#include <Qt>

#include <array>
#include <string_view>
#include <utility>

namespace qm::platform {

namespace {

// Where rows share a code, the first is the one QtKeyOfVirtualKey gives back, so their order
// matters: kVkReturn comes back as Key_Return, not Key_Enter.
constexpr std::pair<int, int> kNamedKeys[] = {
    {Qt::Key_Backspace, kVkBack},
    {Qt::Key_Tab, kVkTab},
    {Qt::Key_Backtab, kVkTab},
    {Qt::Key_Return, kVkReturn},
    {Qt::Key_Enter, kVkReturn},
    {Qt::Key_Shift, kVkShift},
    {Qt::Key_Control, kVkControl},
    {Qt::Key_Alt, kVkMenu},
    {Qt::Key_AltGr, kVkMenu},
    {Qt::Key_Pause, kVkPause},
    {Qt::Key_CapsLock, kVkCapital},
    {Qt::Key_Escape, kVkEscape},
    {Qt::Key_Space, kVkSpace},
    {Qt::Key_PageUp, kVkPrior},
    {Qt::Key_PageDown, kVkNext},
    {Qt::Key_End, kVkEnd},
    {Qt::Key_Home, kVkHome},
    {Qt::Key_Left, kVkLeft},
    {Qt::Key_Up, kVkUp},
    {Qt::Key_Right, kVkRight},
    {Qt::Key_Down, kVkDown},
    {Qt::Key_Insert, kVkInsert},
    {Qt::Key_Delete, kVkDelete},
    {Qt::Key_NumLock, kVkNumLock},
    {Qt::Key_ScrollLock, kVkScroll},
    {Qt::Key_Menu, kVkApps},
    {Qt::Key_Clear, kVkClear},
    {Qt::Key_Equal, kVkOemPlus},
    {Qt::Key_Plus, kVkOemPlus},
    {Qt::Key_Comma, kVkOemComma},
    {Qt::Key_Less, kVkOemComma},
    {Qt::Key_Minus, kVkOemMinus},
    {Qt::Key_Underscore, kVkOemMinus},
    {Qt::Key_Period, kVkOemPeriod},
    {Qt::Key_Greater, kVkOemPeriod},
    {Qt::Key_BracketLeft, kVkOem4},
    {Qt::Key_BraceLeft, kVkOem4},
    {Qt::Key_BracketRight, kVkOem6},
    {Qt::Key_BraceRight, kVkOem6},
};

// Keypad keys other than the digits.
constexpr std::pair<int, int> kKeypadKeys[] = {
    {Qt::Key_Asterisk, kVkMultiply}, {Qt::Key_Plus, kVkAdd},      {Qt::Key_Minus, kVkSubtract},
    {Qt::Key_Period, kVkDecimal},    {Qt::Key_Comma, kVkDecimal}, {Qt::Key_Slash, kVkDivide},
};

}  // namespace

int VirtualKeyOfQtKey(int qtKey, bool keypad) {
  if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return kVkNumpad0 + (qtKey - Qt::Key_0);
  // The keypad table goes first because the same Qt key has another code on the main keys:
  // Key_Plus is kVkAdd here and kVkOemPlus there. A keypad key without a row, such as Key_Enter,
  // falls through to the named keys.
  if (keypad) {
    for (const auto& [qt, vk] : kKeypadKeys) {
      if (qt == qtKey) return vk;
    }
  }
  for (const auto& [qt, vk] : kNamedKeys) {
    if (qt == qtKey) return vk;
  }
  // Qt numbers digits and capital letters by their ASCII codes, which are the virtual-key codes
  // too.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return qtKey;
  // Shifted digits of a US layout arrive as their signs; the key is the digit's.
  constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";
  // The place in the string is the digit: '@' stands at 2 and gives 50, the code of the 2 key. The
  // cast keeps only the low byte, so the test against 128 stops a larger key code, say 0x121, from
  // passing for '!'.
  if (const auto at = kShiftedDigits.find(static_cast<char>(qtKey));
      qtKey < 128 && at != std::string_view::npos) {
    return kVk0 + static_cast<int>(at);
  }
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return kVkF1 + (qtKey - Qt::Key_F1);
  return kVkNone;
}

TQtKey QtKeyOfVirtualKey(int virtualKey) {
  // Code 99 is kVkNumpad0 + 3 and gives Key_3 with the keypad flag set.
  if (virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad0 + 9)
    return {Qt::Key_0 + (virtualKey - kVkNumpad0), true};
  // Two rows share kVkDecimal; the first wins, so it comes back as Key_Period.
  for (const auto& [qt, vk] : kKeypadKeys) {
    if (vk == virtualKey) return {qt, true};
  }
  // The first row of a code is its unshifted key.
  for (const auto& [qt, vk] : kNamedKeys) {
    if (vk == virtualKey) return {qt, false};
  }
  if (virtualKey >= kVk0 && virtualKey <= kVk0 + 9) return {virtualKey, false};
  if (virtualKey >= kVkA && virtualKey <= 'Z') return {virtualKey, false};
  // The range covers 24 keys: 112 gives Key_F1 and 135 gives Key_F24.
  if (virtualKey >= kVkF1 && virtualKey < kVkF1 + 24)
    return {Qt::Key_F1 + (virtualKey - kVkF1), false};
  return {};
}

// Ctrl with Shift gives 4 + 1 = 5. Other modifiers, such as Meta or the keypad flag, are dropped.
std::uint32_t ShiftStateOfQtModifiers(std::uint32_t modifiers) {
  std::uint32_t shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= kShiftKey;
  if (modifiers & Qt::AltModifier) shift |= kAltKey;
  if (modifiers & Qt::ControlModifier) shift |= kCtrlKey;
  return shift;
}

}  // namespace qm::platform
