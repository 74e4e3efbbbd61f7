// The keys of the document window as the editing code knows them: the
// virtual-key codes of the PC keyboard and a shift state of three bits,
// turned from Qt's key events by one table.
#pragma once

#include <cstdint>

namespace qm::platform {

enum TVirtualKey : int {
  kVkNone = 0,
  kVkBack = 8,
  kVkTab = 9,
  kVkClear = 12,  // keypad 5 without Num Lock
  kVkReturn = 13,
  kVkShift = 16,
  kVkControl = 17,
  kVkMenu = 18,  // Alt
  kVkPause = 19,
  kVkCapital = 20,  // Caps Lock
  kVkEscape = 27,
  kVkSpace = 32,
  kVkPrior = 33,  // Page Up
  kVkNext = 34,   // Page Down
  kVkEnd = 35,
  kVkHome = 36,
  kVkLeft = 37,
  kVkUp = 38,
  kVkRight = 39,
  kVkDown = 40,
  kVkInsert = 45,
  kVkDelete = 46,
  kVk0 = 48,  // digits 48..57, letters 65..90 are their own codes
  kVkA = 65,
  kVkNumpad0 = 96,  // keypad digits 96..105
  kVkMultiply = 106,
  kVkAdd = 107,
  kVkSubtract = 109,
  kVkDecimal = 110,
  kVkDivide = 111,
  kVkF1 = 112,  // F1..F24 are 112..135
  kVkNumLock = 144,
  kVkScroll = 145,
  kVkApps = 93,
  // The punctuation keys of a US layout, which settings files name by these codes.
  kVkOemPlus = 0xBB,
  kVkOemComma = 0xBC,
  kVkOemMinus = 0xBD,
  kVkOemPeriod = 0xBE,
  kVkOem4 = 0xDB,  // [
  kVkOem6 = 0xDD,  // ]
};

// The shift state that goes with a key.
enum TShiftBit : std::uint32_t {
  kShiftKey = 1,
  kAltKey = 2,
  kCtrlKey = 4,
};

// Qt's key code (Qt::Key) as a virtual-key code; `keypad` tells a key of
// the numeric keypad. 0 for a key without one.
int VirtualKeyOfQtKey(int qtKey, bool keypad);
// The other way: the Qt key of a virtual-key code and whether it lies on
// the keypad; 0 for a code without one. Used to name keys and to replay
// stored keys.
struct TQtKey {
  int key = 0;
  bool keypad = false;
};
TQtKey QtKeyOfVirtualKey(int virtualKey);
// Qt's keyboard modifiers (Qt::KeyboardModifiers as an integer) as a shift state.
std::uint32_t ShiftStateOfQtModifiers(std::uint32_t modifiers);

}  // namespace qm::platform
