// New clipboard contents are captured at idle time, never inside the
// desktop's notice: the clip history records them, and while the Daderu Vavi
// collects, each new content becomes one undoable addition to the bank. A
// watch notices a content whose notice never came and captures it after a
// while. The main window runs both steps; tests run them with a fake
// clipboard and a fake clock.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/windows/MainWindowRules.h"

namespace qm {

class TDoc;
class TClippyBank;

// The user has been idle this long before a capture reads the clipboard.
inline constexpr TTicks kClipboardCaptureIdleMs = 50;
// A change seen without its notice is captured after this long.
inline constexpr TTicks kClipboardWatchMs = 5000;

class TClipboardCapture {
 public:
  // The desktop's notice that the clipboard changed: capture at the next pass.
  void NoteChange();
  // The capture step. Runs once the user has been idle for a moment; with
  // `bankMayCollect` false (a modal window runs) the bank takes nothing.
  void Capture(bool bankMayCollect);
  // The watch step: a change count that moved without a notice arms a
  // capture once it has stood for kClipboardWatchMs.
  void Watch();
  // A capture or the watch waits for time to pass: the caller comes back.
  bool Waiting() const { return pending_ || unnoticedSince_.has_value(); }
  bool Pending() const { return pending_; }

 private:
  void NoteSeenChange();

  bool pending_ = false;
  std::optional<std::uint64_t> seenChange_;
  std::optional<TTicks> unnoticedSince_;
};

// Where the bank takes new data. With the caret at the end of the bank's
// last paragraph the data are appended without asking; otherwise the user
// chooses: Yes appends (the caret moves to the end), No inserts at the
// insertion point, Cancel takes nothing (false).
bool ClippyBankInsertionPoint(TDoc& bank);

// Pastes the clipboard's content into the bank as one undoable step: a
// paragraph of its own unless the bank is empty or has a selection, in the
// first style of the default template of the data's kind (plain text or
// formatted) unless the bank collects plain text, which pastes it as
// environment. False when the user cancelled.
bool CollectIntoClippyBank(TClippyBank& bank, bool plainText);

}  // namespace qm
