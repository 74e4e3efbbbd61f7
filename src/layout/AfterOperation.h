// The layout's part of the update after an operation, installed for the
// document model: the page a change of a paragraph affects, the in-place
// re-layout of an edited paragraph, and the pagination, caret, selection,
// scrolling and repainting that follow every command, undo and redo.
#pragma once

#include "document/PostActions.h"

namespace qm {

// The process's implementation.
IPostActionLayout& AfterOperationLayout();
// Installs it as the layout the document model's post actions use, and the
// sentence finder of the title proposal.
void InstallAfterOperationLayout();

}  // namespace qm
