// The user-interface service of the program's windows: messages and
// optional messages in the program's message dialog, the folder picker, and
// the list-choice, user-folder and manual hyphenation dialogs.
// The program installs it through InstallProgramServices once its
// QApplication exists.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UserInterface.h"

namespace qm {

class TSpellcheckForm;

class TQtUserInterface : public IUserInterface {
 public:
  TQtUserInterface();
  ~TQtUserInterface() override;

  TMsgResult MessageBox(const std::string& text, TMsgKind kind, std::uint32_t buttons,
                        std::uint32_t defaultButton = 0) override;
  // Asked with the buttons of the message's own entry, so that a remembered
  // answer is always one of them; an id the table does not hold is asked as
  // an ordinary box.
  TMsgResult OptionalMessage(int id, const std::string& text, TMsgKind kind,
                             std::uint32_t buttons) override;
  // The progress display is the main window's status bar; without the
  // window (or with its bar hidden) nothing shows.
  bool ProgressRunning() override;
  void ProgressStart(const std::string& caption, std::int64_t maximum) override;
  void ProgressStep(std::int64_t position) override;
  void ProgressEnd(bool succeeded) override;
  void ProgressReset() override;
  bool BrowseForFolder(const std::u16string& title, std::u16string& folder) override;
  // The first attempt takes the password remembered with "Try opening all…".
  bool PromptPassword(const std::u16string& fileName, int attempt, TSecretBytes& password) override;
  // The dialog the dialogs library installs (ObjectDialogs).
  bool ExecPageNumbersDialog(TPageNumberSettings& settings) override;
  bool AskUserFolderChange(TUserFolderChoice& choice) override;
  int ChooseFromList(const std::string& caption, const std::vector<std::u16string>& items,
                     int selected, int helpContext) override;
  int AskHyphenation(const std::u16string& word, std::int32_t language, std::int32_t onLine,
                     const std::vector<std::int32_t>& positions) override;
  int AskAutocorrectChange(const std::string& question, const std::u16string& word) override;
  // One form, made on first use and reused; the main window owns it when
  // there is one, this service otherwise.
  int ExecSpellcheckDialog(TSpellingDialogRequest& request) override;
  bool ExecChooseBookmarkDialog(TBookmarkChoice& choice) override;
  // The dialog installed by SetListFormatDialog; cancelled without one.
  bool ShowListFormatDialog(TListFormatRequest& request) override;

 private:
  QPointer<TSpellcheckForm> spellcheckForm_;
  std::unique_ptr<TSpellcheckForm> ownSpellcheckForm_;
};

// The list format dialog, installed by the dialogs library.
void SetListFormatDialog(std::function<bool(TListFormatRequest&)> dialog);
bool ListFormatDialogInstalled();

inline std::unique_ptr<IUserInterface> MakeQtUserInterface() {
  return std::make_unique<TQtUserInterface>();
}

}  // namespace qm
