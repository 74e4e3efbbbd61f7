// The paragraph formatting dialogs the paragraph commands open. Each hook is
// the dialog's whole visit: it reads the target's current format, shows the
// dialog and applies what changed as one command. The command of a dialog
// the program has not installed is disabled (the context does not offer
// its tool), so reaching one without it is our bug.
#pragma once

#include <cstdint>

#include "core/OptionalService.h"
#include "ui/commands/CommandContext.h"

namespace qm {

class TDoc;

struct TParagraphDialogs {
  // The Paragraph Format dialog for `command`: the target's paragraphs, or
  // the find window's search or replacement format.
  TOptionalService<void(TDoc& document, std::int32_t command)> paragraphFormat;
  TOptionalService<void(TDoc& document)> bordersAndShading;
  // The Tabs dialog with the tab stop at `position` selected (kUndefined:
  // the first).
  TOptionalService<void(TDoc& document, std::int32_t position)> tabs;
};
const TParagraphDialogs& ParagraphDialogs();
void SetParagraphDialogs(TParagraphDialogs dialogs);

// Whether the dialog or window of a formatting tool is installed (the font,
// scaling and language dialogs of the character commands among them).
bool FormattingDialogInstalled(TProgramTool tool);

}  // namespace qm
