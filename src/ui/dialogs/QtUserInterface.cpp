// The windowed user-interface service.
#include "ui/dialogs/QtUserInterface.h"

#include <QApplication>
#include <QFileDialog>

#include <bit>

#include "core/Languages.h"
#include "core/OptionalMessages.h"
#include "core/Errors.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/dialogs/BookmarkForm.h"
#include "ui/dialogs/ChoiceDialogs.h"
#include "ui/dialogs/ManualHyphenationForm.h"
#include "ui/dialogs/MessageBoxes.h"
#include "ui/dialogs/PasswordDialogs.h"
#include "ui/dialogs/SpellcheckForm.h"
#include "language/AutocorrectRules.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/ToolsCommands.h"
#include "ui/windows/StatusBar.h"

namespace qm {

namespace {

// Answers the program's user-interface requests by passing them to a dialog, a message box or the
// main window's status bar, and turns the outcome into the value the interface promises. The
// progress methods look the status bar up afresh through ProgressBar on each call, so they do
// nothing without a main window. Some dialogs come in from elsewhere through hooks: the list
// format hook lives here in a function-local static, the page-number and AutoCorrect ones in
// tables read at call time. The spelling form is the one thing a service object keeps between
// calls.
std::function<bool(TListFormatRequest&)>& ListFormatDialogHook() {
  static std::function<bool(TListFormatRequest&)> dialog;
  return dialog;
}

TStatusBar* ProgressBar() {
  TMainWindow* window = MainWindow();
  return window ? window->StatusBarWidget() : nullptr;
}

}  // namespace

void SetListFormatDialog(std::function<bool(TListFormatRequest&)> dialog) {
  ListFormatDialogHook() = std::move(dialog);
}

bool ListFormatDialogInstalled() { return static_cast<bool>(ListFormatDialogHook()); }

// An empty hook counts as a cancelled dialog. The && stops before the call, since calling an empty
// std::function throws std::bad_function_call.
bool TQtUserInterface::ShowListFormatDialog(TListFormatRequest& request) {
  return ListFormatDialogHook() && ListFormatDialogHook()(request);
}

bool TQtUserInterface::ProgressRunning() {
  const TStatusBar* bar = ProgressBar();
  return bar && bar->ProgressShown();
}

void TQtUserInterface::ProgressStart(const std::string& caption, std::int64_t maximum) {
  if (TStatusBar* bar = ProgressBar()) bar->ShowProgress(maximum, caption);
}

void TQtUserInterface::ProgressStep(std::int64_t position) {
  if (TStatusBar* bar = ProgressBar()) bar->SetProgressPosition(position);
}

void TQtUserInterface::ProgressEnd(bool succeeded) {
  if (TStatusBar* bar = ProgressBar()) bar->HideProgress(succeeded);
}

// Unlike ProgressEnd, this touches the bar only while progress is showing, so a reset with nothing
// running changes nothing. Progress that it does end is reported as not succeeded.
void TQtUserInterface::ProgressReset() {
  TStatusBar* bar = ProgressBar();
  if (bar && bar->ProgressShown()) bar->HideProgress(false);
}

TMsgResult TQtUserInterface::MessageBox(const std::string& text, TMsgKind kind,
                                        std::uint32_t buttons, std::uint32_t defaultButton) {
  // The default button arrives as a bit flag but is stored as a bit index: 4 (binary 100) has two
  // trailing zeros and gives 2. Zero means no choice and must be skipped, because countr_zero
  // would return 32 for it. The value has to be set before MsgBox runs.
  if (defaultButton != 0) NextMessageBox().defaultButton = std::countr_zero(defaultButton);
  return MsgBox(text, kind, buttons);
}

TMsgResult TQtUserInterface::OptionalMessage(int id, const std::string& text, TMsgKind kind,
                                             std::uint32_t buttons) {
  // The caller's buttons count only on this path; an id from 0 to kOptionalMessageCount - 1 goes
  // on without them.
  if (id < 0 || id >= kOptionalMessageCount) return MsgBox(text, kind, buttons);
  return OptionalMsgBox(text, kind, id);
}

bool TQtUserInterface::PromptPassword(const std::u16string&, int attempt, TSecretBytes& password) {
  // Attempts count from 0. A remembered password offered again on later attempts would keep a
  // retrying caller from ever reaching the dialog.
  if (attempt == 0 && RememberedOpeningPassword(password)) return true;
  return AskPasswordForOpening(password, QApplication::activeWindow());
}

bool TQtUserInterface::BrowseForFolder(const std::u16string& title, std::u16string& folder) {
  // Never the desktop's own picker: it cannot be driven offscreen and
  // behaves differently on every desktop.
  QFileDialog dialog(QApplication::activeWindow(), QString::fromStdU16String(title),
                     QString::fromStdU16String(folder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  // A cancelled dialog returns before the assignment, so the caller's folder keeps its value.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  folder = dialog.selectedFiles().constFirst().toStdU16String();
  return true;
}

bool TQtUserInterface::ExecPageNumbersDialog(TPageNumberSettings& settings) {
  const auto& dialog = ObjectDialogs().insertPageNumbers;
  // Here a missing dialog is a program error, whereas ShowListFormatDialog treats it as a cancel.
  Check(static_cast<bool>(dialog), "page numbers without their dialog");
  return dialog(settings);
}

bool TQtUserInterface::AskUserFolderChange(TUserFolderChoice& choice) {
  return ExecUserFolderChangeDialog(choice);
}

int TQtUserInterface::ChooseFromList(const std::string& caption,
                                     const std::vector<std::u16string>& items, int selected,
                                     int helpContext) {
  return ExecListChoiceDialog(caption, items, selected, helpContext);
}

int TQtUserInterface::AskHyphenation(const std::u16string& word, std::int32_t language,
                                     std::int32_t /*onLine*/,
                                     const std::vector<std::int32_t>& positions) {
  // Any gap that leaves a character on each side may be chosen.
  const int answer = ExecManualHyphDialog(word, language, positions, 1, 0);
  // The form's own cancel and skip codes are translated; other answers go back unchanged.
  if (answer == TManualHyphForm::kCancel) return kHyphenCancel;
  return answer == TManualHyphForm::kSkip ? kHyphenSkip : answer;
}

// The pop-up of the dialogs asks; its language is that of the change.
int TQtUserInterface::AskAutocorrectChange(const std::string& question, const std::u16string& word) {
  const auto& popup = ToolWindows().autocorrectPopup;
  // The result of Call is dereferenced below, so the pop-up has to be present first.
  Check(popup.Present(), "AutoCorrect question without its pop-up");
  return *popup.Call(question, word, LastAutocorrectChange().language, false);
}

bool TQtUserInterface::ExecChooseBookmarkDialog(TBookmarkChoice& choice) {
  return ExecBookmarkDialog(choice, QApplication::activeWindow());
}

// Constructor and destructor are defined here, where TSpellcheckForm is complete. The header only
// forward-declares it, and the unique_ptr member needs the full type to delete the form.
TQtUserInterface::TQtUserInterface() = default;
TQtUserInterface::~TQtUserInterface() = default;

int TQtUserInterface::ExecSpellcheckDialog(TSpellingDialogRequest& request) {
  // The QPointer becomes null by itself when the main window deletes the form it owns, so the next
  // request builds a new one instead of using a dangling pointer. A form made without a window
  // stays in use even if a window appears later.
  if (!spellcheckForm_) {
    if (TMainWindow* window = MainWindow()) {
      spellcheckForm_ = new TSpellcheckForm(window);
    } else {
      ownSpellcheckForm_ = std::make_unique<TSpellcheckForm>();
      spellcheckForm_ = ownSpellcheckForm_.get();
    }
  }
  return spellcheckForm_->Exec(request);
}

}  // namespace qm
