// All questions, warnings and errors go through MsgBox: it plays the sound
// of the kind, keeps spellchecking as you type quiet while the box is up,
// shows the message dialog or, for an optional message the user switched
// off, answers in the user's place; at shutdown, or when the dialog cannot
// be built, the text goes to a plain box and the Esc answer is returned.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "core/UserInterface.h"
#include "resources/UiTexts.h"
#include "ui/dialogs/MessageDialog.h"

namespace qm {

// What the box asks of the program around it; each may be left empty.
struct TMessageBoxHooks {
  std::function<void(int soundEvent)> playSound;
  // Pauses spellchecking as you type; true when it was on and is paused.
  std::function<bool()> pauseSpelling;
  std::function<void()> resumeSpelling;
  // A deferred update of menus and bars.
  std::function<void()> requestUIUpdate;
  // Marks that a box appeared in the middle of an editing command.
  std::function<void()> noteBoxDuringCommand;
  // True while the program is ending. Empty: when Qt's application is.
  std::function<bool()> terminating;

  // The answers of the members above; an empty one does nothing and
  // pauses nothing.
  bool PauseSpelling() const { return pauseSpelling ? pauseSpelling() : false; }
  void AfterBox() const {
    if (requestUIUpdate) requestUIUpdate();
    if (noteBoxDuringCommand) noteBoxDuringCommand();
  }
};
void SetMessageBoxHooks(TMessageBoxHooks hooks);

// Settings a caller may make for the next box; each is used once.
struct TNextMessageBox {
  int defaultButton = -1;  // button index
  int lastButton = -1;     // button index placed rightmost
  std::string caption;     // instead of the title of the kind
  // The next optional message is asked as an ordinary box (no check box,
  // never answered in the user's place).
  bool compulsoryOptional = false;
  // Twice as wide buttons, for long answers; stays until cleared.
  bool wideButtons = false;
  std::array<std::string, kMessageButtonCount> buttonCaptions{};
};
TNextMessageBox& NextMessageBox();

// Shows the text (UTF-8) and returns the answer.
TMsgResult MsgBox(const std::string& text, TMsgKind kind, std::uint32_t buttons);
// An optional message (id 0..48) with the buttons of its table entry.
TMsgResult OptionalMsgBox(const std::string& text, TMsgKind kind, int id);

inline void InfoBox(const std::string& text) { MsgBox(text, TMsgKind::kInformation, kBtnOK); }
inline void WarningBox(const std::string& text) { MsgBox(text, TMsgKind::kWarning, kBtnOK); }
inline void ErrorBox(const std::string& text) { MsgBox(text, TMsgKind::kError, kBtnOK); }
inline bool ConfirmBox(const std::string& text) {
  return MsgBox(text, TMsgKind::kConfirmation, kBtnYes | kBtnNo) == kResultYes;
}
// Tells the user how to switch an optional message back on; never optional
// itself, even while the message it follows is shown.
void NoteOptionalMessageSwitchedOff();
// "This value cannot be blank.", then the control takes the focus.
void ShowValueRequired(QWidget* control);

// While one lives, every box is skipped with the Esc answer (drawing code
// that must not open a window).
class TMessageBoxSuppression {
 public:
  TMessageBoxSuppression();
  ~TMessageBoxSuppression();
  TMessageBoxSuppression(const TMessageBoxSuppression&) = delete;
  TMessageBoxSuppression& operator=(const TMessageBoxSuppression&) = delete;
};

}  // namespace qm
