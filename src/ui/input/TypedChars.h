// Typed characters on their way into a document: one character (a
// surrogate pair whole) per keystroke, marked for the undo grouping as a
// word character or a separator, into every selected place at once; the
// Alt codes typed on the numeric keypad and Alt+X, which turns the code
// before the caret into its character and back.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "ui/commands/TypedCharServices.h"

namespace qm {

class TDoc;
class TDocKeyboard;

// The "FlagsDOff" bit of the option "Text typing animation": a character
// typed at one place grows out of its place, larger, for a moment.
inline constexpr std::uint32_t kTypingAnimationOption = 1u << 13;

// Types one character (one or two UTF-16 units) as one undo step into every
// place that receives it. `fromKeyboard` is false for Alt codes. The
// keyboard's last key code decides the undo mark (a space is a separator);
// Caps Lock and Num Lock marks are cleared. Characters below 32 and a lone
// surrogate are not typed. With the typing animation on, a character typed
// at one place that is not a blank starts it once the window has painted it.
void TypeChar(TDoc& document, TDocKeyboard* keyboard, std::u16string_view character,
              bool fromKeyboard);

// The character of an Alt code: "X" first marks hexadecimal digits; a
// leading "0" the ANSI code page of the keyboard's language, "00" Unicode,
// none its OEM code page; values from 256 are Unicode. 0 when the code
// gives no character (out of range, a surrogate half, U+FFFE and U+FFFF).
char32_t AltCodeChar(std::u16string_view digits, std::int32_t keyboardLanguage);

// The digits typed with Alt held, or "X" for Alt+X: types the character (a
// message when no font has it), or toggles between the hexadecimal code
// before the caret (or selected) and its character. True when the document
// changed.
bool InsertAltCode(TDoc& document, TDocKeyboard* keyboard, std::u16string_view digits);

}  // namespace qm
