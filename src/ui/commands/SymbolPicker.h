// The Symbols window as a modal picker for other dialogs (bullet symbols,
// note marks, AutoCorrect and find characters). The dialogs library installs
// it; a button that needs it and finds none is disabled.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qm {

enum class TSymbolPickMode {
  kCharacterAndFont = 1,  // `fontName` is chosen too
  kCharacterOnly = 2,     // the font box is hidden; `only`, when not empty, lists the choices
};

// The font (in: shown first; out: the chosen character's), the character
// shown first, the characters offered (empty: all of the font) and the mode.
// The chosen character, or 0 when cancelled.
using TSymbolDialog = std::function<char16_t(std::u16string& fontName, char16_t code,
                                             std::u16string_view only, TSymbolPickMode mode)>;
void SetSymbolDialog(TSymbolDialog dialog);
bool SymbolDialogInstalled();
// Asks through the installed picker; throws when none is installed.
char16_t ShowSymbolDialog(std::u16string& fontName, char16_t code, std::u16string_view only,
                          TSymbolPickMode mode);

}  // namespace qm
