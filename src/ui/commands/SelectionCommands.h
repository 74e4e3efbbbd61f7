// Commands of the editing range that select by the layout, work on the
// locked fragments picked in the Selection panel, and fold and unfold
// headings. EditCommands runs them inside its common frame (the case menu
// it asks of the command context).
#pragma once

#include <cstdint>

#include "ui/commands/CommandContext.h"

namespace qm {

class TDoc;

// Selects the main text of the page that holds the selection's start (the
// caret), from its first line to its last; a page without main-text lines
// selects nothing.
void SelectCurrentPage(TDoc& document);

// Exclude from locked selection, Delete, Copy and Reselect locked fragment:
// on the fragments whose lines are selected in the Selection panel.
void RunLockedFragmentCommand(TDoc& document, std::int32_t command);

// Collapse, Expand, Collapse All, Expand All: the first two on the headings
// of the selection, the others on every heading of the main text. The
// caret never stays in a paragraph the folding hides.
void FoldHeadings(TDoc& document, std::int32_t command);

// What can be folded or unfolded, for the enabled rules of those commands.
THeadingFoldState HeadingFoldsOf(TDoc& document);

}  // namespace qm
