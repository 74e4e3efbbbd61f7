// What the editing commands keep for the run of the program apart from any
// one document: the clipboard manager, the last places edited and the
// choices the table dialogs remember: a part of the program state, so that
// a test can start from a fresh one.
#pragma once

#include "editing/ClipboardManager.h"
#include "editing/EditPositions.h"
#include "editing/TableCommands.h"

namespace qm {

struct TEditingSession {
  TClipboardManager clipboard;
  TEditPositions editPositions{};
  TTableCommandSettings tableSettings;
};

TEditingSession& EditingSession();
// Replaces the session by a new one: an empty clip history, no edit places,
// the dialogs' first choices.
void StartFreshEditingSession();

}  // namespace qm
