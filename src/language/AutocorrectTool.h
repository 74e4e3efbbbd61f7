// The AutoCorrect tool: the rules run over the selection, or over the whole
// text from the caret's paragraph on and round to it, paragraph by
// paragraph, and the user is asked about each change (Accept, Accept All,
// AutoCorrect All, Reject, Reject All, Cancel). The accepted changes are
// one Undo; a rejected change leaves no trace.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

class TDoc;

// The text of a language's own rule (12 to 14); empty for none.
std::string LanguageRuleCaption(std::int32_t language, int rule);

// The question the tool asks about the last change a rule made.
std::string AutocorrectQuestion();

// Runs the tool; the number of changes kept, or -1 when cancelled (or when
// the tool runs already). The completion message tells the number unless
// the run was cancelled. For the run the other windows are disabled,
// special symbols are shown and the spelling scan is held; kept changes
// restart it afterwards.
int AutoCorrectRange(TDoc& document);
// The document the tool is running on, or null.
const TDoc* AutocorrectToolDocument();

}  // namespace qm
