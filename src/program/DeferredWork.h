// What the idle pass does for each open document: the requests the
// document left for later, its typing animation and the repaint it
// deferred. The open documents are taken from the last to the first.
#pragma once

#include <cstdint>
#include <optional>

namespace qm {

// The documents' own requests: a temporary highlight whose next step is
// due takes it, in every open document. True while a highlight still runs,
// so that a later pass comes back for its next step.
bool RunDocumentRequests();

// The next frame of each document's typing animation; then, for the first
// document whose deferred repaint is due (at or past its time), that one
// repaint. While the active document's window is maximised the others show
// nothing and keep theirs. The milliseconds after `now` at which more of
// this work is due (a frame or a repaint not yet due), or none when
// nothing waits.
std::optional<std::int64_t> RunTypingAnimationAndRepaints(bool activeMaximized, std::int64_t now);

}  // namespace qm
