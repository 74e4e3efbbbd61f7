// What typing needs of the program around it, installed once: the hooks
// that typed characters, and the breaks and tabs the editing commands type,
// call.
#pragma once

#include <cstdint>
#include <functional>

namespace qm {

class TDoc;

// What typed characters need of the program. Every member may be empty;
// the comment says what happens then.
struct TTypedCharServices {
  // Plays a sound event. Empty: the program's sound events.
  std::function<void(std::int32_t event)> playSound;
  // The language of the keyboard layout, which chooses the code pages of
  // Alt codes. Empty: the typing services' keyboard language, else US English.
  std::function<std::int32_t()> keyboardLanguage;
  // The language aids that react to a typed character (AutoCorrect as you
  // type, spelling as you type, the completion and clip-name popups). Empty:
  // nothing.
  std::function<void(TDoc&, char32_t character)> afterTyped;
};
const TTypedCharServices& TypedCharServices();
void SetTypedCharServices(TTypedCharServices services);

}  // namespace qm
