// AutoCorrect's place in the program: its lists answer spellchecking's
// questions (exceptions, the replace list as suggestions, ligatures, the
// quotes it types), the spellcheckers judge the words its rules and the
// caret checks look at, and its commands are installed.
#pragma once

namespace qm {

struct TSpellServices;

// Fills the AutoCorrect hooks of spellchecking's services that are empty.
void AddAutocorrectSpellHooks(TSpellServices& services);

// Installs commands 25 and 26, the spellcheckers as the judges of AutoCorrect
// and of the caret checks, and the AutoCorrect hooks of spellchecking
// (keeping the hooks others installed).
void InstallAutocorrect();

}  // namespace qm
