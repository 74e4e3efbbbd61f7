// The message box routine and its front ends.
#include "ui/dialogs/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <exception>

#include "core/OptionalMessages.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"

namespace qm {
namespace {

TMessageBoxHooks& Hooks() { return ProgramState().Part<TMessageBoxHooks>(); }

struct TSuppressedMessageBoxes {
  int count = 0;
};

int& SuppressionCount() { return ProgramState().Part<TSuppressedMessageBoxes>().count; }

bool Terminating() {
  if (Hooks().terminating) return Hooks().terminating();
  return !QApplication::instance() || QCoreApplication::closingDown();
}

// The plain box of the system for when the program's own cannot be shown.
void ShowPlainBox(const std::string& text) {
  if (QApplication::instance() && !QCoreApplication::closingDown()) {
    QMessageBox::critical(nullptr, QString(), QString::fromStdString(text));
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

// The optional message being shown, or -1; a nested box (the note that the
// message was switched off) is never optional itself.
struct TCurrentOptionalMessage {
  int id = -1;
};

int& CurrentOptionalId() { return ProgramState().Part<TCurrentOptionalMessage>().id; }

TMsgResult RunDialog(const std::string& text, TMsgKind kind, std::uint32_t buttons) {
  const int optionalId = CurrentOptionalId();
  if (optionalId >= 0) {
    if (const auto remembered = OptionalAnswers().Remembered(optionalId)) return *remembered;
  }
  TNextMessageBox& next = NextMessageBox();
  TMessageDlgInfo info{
      text,         kind,       buttons,          next.defaultButton, next.lastButton,
      next.caption, optionalId, next.wideButtons, next.buttonCaptions};
  next.defaultButton = -1;
  next.lastButton = -1;
  next.caption.clear();
  next.buttonCaptions = {};
  TMessageDlgForm form(std::move(info), QApplication::activeWindow());
  const int result = form.exec();
  // Closed by the title bar, or by Esc that fell to no button: the answer
  // Esc gives.
  if (result == kResultCancel && (buttons & kBtnCancel) == 0) return EscapeResult(buttons);
  return static_cast<TMsgResult>(result);
}

}  // namespace

void SetMessageBoxHooks(TMessageBoxHooks hooks) { Hooks() = std::move(hooks); }

TNextMessageBox& NextMessageBox() { return ProgramState().Part<TNextMessageBox>(); }

TMsgResult MsgBox(const std::string& text, TMsgKind kind, std::uint32_t buttons) {
  // A caller that tests for No must not go on as if Yes: a skipped box
  // answers as Esc would.
  if (SuppressionCount() > 0) return EscapeResult(buttons);
  const TMessageBoxHooks& hooks = Hooks();
  const bool paused = hooks.PauseSpelling();
  const int optionalId = CurrentOptionalId();
  const bool shown = optionalId < 0 || OptionalAnswers().Enabled(optionalId);
  const int kindNumber = static_cast<int>(kind);
  if (shown && kindNumber >= 0 && kindNumber < 4 && hooks.playSound)
    hooks.playSound(1000 + kindNumber);

  TMsgResult result = EscapeResult(buttons);
  if (Terminating()) {
    ShowPlainBox(text);
  } else {
    try {
      result = RunDialog(text, kind, buttons);
    } catch (const std::exception&) {
      ShowPlainBox(text);
      result = EscapeResult(buttons);
    }
  }

  if (paused && hooks.resumeSpelling) hooks.resumeSpelling();
  hooks.AfterBox();
  return result;
}

TMsgResult OptionalMsgBox(const std::string& text, TMsgKind kind, int id) {
  const std::uint32_t buttons = OptionalMessageInfo(id).buttons;
  TNextMessageBox& next = NextMessageBox();
  const bool compulsory = next.compulsoryOptional;
  next.compulsoryOptional = false;
  if (compulsory) return MsgBox(text, kind, buttons);
  const int previous = CurrentOptionalId();
  CurrentOptionalId() = id;
  TMsgResult result = kResultCancel;
  try {
    result = MsgBox(text, kind, buttons);
  } catch (...) {
    CurrentOptionalId() = previous;
    throw;
  }
  CurrentOptionalId() = previous;
  return result;
}

void NoteOptionalMessageSwitchedOff() {
  const int previous = CurrentOptionalId();
  CurrentOptionalId() = -1;
  InfoBox(UiText(kTxtOptionalMsgDisabled));
  CurrentOptionalId() = previous;
}

void ShowValueRequired(QWidget* control) {
  InfoBox(UiText(kTxtValueCannotBeBlank));
  if (control) control->setFocus();
}

TMessageBoxSuppression::TMessageBoxSuppression() { ++SuppressionCount(); }
TMessageBoxSuppression::~TMessageBoxSuppression() { --SuppressionCount(); }

}  // namespace qm
