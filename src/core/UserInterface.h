// The questions and notices that GUI-free code puts to the user go through
// this one injectable service: message boxes, optional messages, the status
// bar's progress and prompts. The application installs its windowed one,
// tools a console one, tests one that scripts the answers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Encrypt.h"
#include "resources/UiTexts.h"

namespace qm {

// What the list format dialog is asked and answers; declared with the list
// commands (src/editing/StyleListFormat.h), since it carries lists.
struct TListFormatRequest;
// What the Spelling dialog is shown and answers (core/SpellingDialogRequest.h).
struct TSpellingDialogRequest;

enum class TMsgKind : int { kWarning = 0, kError = 1, kInformation = 2, kConfirmation = 3 };

// Button sets are bit sets of these.
enum TMsgButton : std::uint32_t {
  kBtnYes = 1u << 0,
  kBtnNo = 1u << 1,
  kBtnOK = 1u << 2,
  kBtnCancel = 1u << 3,
  kBtnAbort = 1u << 4,
  kBtnRetry = 1u << 5,
  kBtnIgnore = 1u << 6,
  kBtnAll = 1u << 7,
  kBtnNoToAll = 1u << 8,
  kBtnYesToAll = 1u << 9,
  kBtnHelp = 1u << 10,
};

// What a message box returns: the button pressed.
enum TMsgResult : int {
  kResultOK = 1,
  kResultCancel = 2,
  kResultAbort = 3,
  kResultRetry = 4,
  kResultIgnore = 5,
  kResultYes = 6,
  kResultNo = 7,
  kResultAll = 8,
  kResultNoToAll = 9,
  kResultYesToAll = 10,
};

// The choices of the Insert Page Numbers dialog, kept between its runs.
struct TPageNumberSettings {
  std::uint8_t position = 1;   // 0 "Top of page (Header)", 1 "Bottom of page (Footer)"
  std::uint8_t alignment = 2;  // 0 "Left", 1 "Center", 2 "Right", 3 "Inside", 4 "Outside"
  bool showOnFirstPage = true;
};

// What to do with the files of the user data folder when it moves.
enum class TUserFolderFiles : int { kIgnore = 0, kCopy = 1, kMove = 2 };
struct TUserFolderChoice {
  TUserFolderFiles files = TUserFolderFiles::kMove;  // in: preselected; out: chosen
  bool overwrite = false;                            // out
  // The dialog's caption; empty: "Changing User Folder".
  std::string caption;
};

// What the "Bookmarks" dialog picks from: the document's bookmark names in
// the order of the sort option, the name given (then the one chosen), and
// the change of order the dialog's "Sort by" buttons make.
struct TBookmarkChoice {
  std::vector<std::u16string> names;
  bool byName = false;
  std::u16string name;
  // Sets the order and returns the names in it. Empty: the order stays.
  std::function<std::vector<std::u16string>(bool byName)> sort;
};

class IUserInterface {
 public:
  virtual ~IUserInterface() = default;

  // ---- Messages (required) ----
  // Shows a message (UTF-8) and returns the button pressed. `defaultButton` is
  // one TMsgButton bit of `buttons`, the button that Enter presses; 0 leaves
  // it to the usual rule: OK, else Yes, else Retry, else Cancel.
  virtual TMsgResult MessageBox(const std::string& text, TMsgKind kind, std::uint32_t buttons,
                                std::uint32_t defaultButton = 0) = 0;

  // ---- Optional messages (optional) ----
  // A message the user can switch off, by its id in the table of optional
  // messages. Not overridden: asked through MessageBox every time.
  virtual TMsgResult OptionalMessage(int id, const std::string& text, TMsgKind kind,
                                     std::uint32_t buttons);

  // ---- Progress (optional): the status bar's one progress display ----
  // Not overridden: nothing is shown and ProgressRunning is false.
  // Whether a display runs already (an outer action owns it).
  virtual bool ProgressRunning() { return false; }
  // Starts a display with a caption (UTF-8) and the position of its end.
  virtual void ProgressStart(const std::string& /*caption*/, std::int64_t /*maximum*/) {}
  virtual void ProgressStep(std::int64_t /*position*/) {}
  // Ends the display, telling whether the work succeeded.
  virtual void ProgressEnd(bool /*succeeded*/) {}
  // Clears the display after a command unless an outer action owns it.
  virtual void ProgressReset() {}

  // ---- Prompts (optional) ----
  // The password of an encrypted document; `attempt` counts from 0. False
  // when the user gave none. Not overridden: none is given.
  virtual bool PromptPassword(const std::u16string& /*fileName*/, int /*attempt*/,
                              TSecretBytes& /*password*/) {
    return false;
  }
  // The folder picker: true with the chosen folder on OK; `folder` is the
  // preset. Not overridden: cancelled.
  virtual bool BrowseForFolder(const std::u16string& /*title*/, std::u16string& /*folder*/) {
    return false;
  }
  // The Insert Page Numbers dialog on the settings: true on OK. Not
  // overridden: cancelled.
  virtual bool ExecPageNumbersDialog(TPageNumberSettings& /*settings*/) { return false; }
  // "Changing User Folder": what happens to the current folder's files;
  // `choice` holds the presets. False on Cancel. Not overridden: cancelled.
  virtual bool AskUserFolderChange(TUserFolderChoice& /*choice*/) { return false; }
  // A list to choose one item from (`selected` preset); the chosen index, or
  // -1 when cancelled. Not overridden: cancelled.
  virtual int ChooseFromList(const std::string& /*caption*/,
                             const std::vector<std::u16string>& /*items*/, int /*selected*/,
                             int /*helpContext*/) {
    return -1;
  }
  // The manual hyphenation dialog for one word that a line end splits: its
  // language, how many of its characters stand on the line and the
  // positions the hyphenation data offers. The number of characters before
  // the chosen hyphen, kHyphenSkip to leave the word as it is, or
  // kHyphenCancel to end the pass. Not overridden: cancelled.
  static constexpr int kHyphenSkip = -1;
  static constexpr int kHyphenCancel = -2;
  virtual int AskHyphenation(const std::u16string& /*word*/, std::int32_t /*language*/,
                             std::int32_t /*onLine*/,
                             const std::vector<std::int32_t>& /*positions*/) {
    return kHyphenCancel;
  }
  // The AutoCorrect tool's question about one change it made (the question
  // and the corrected word): 1 Accept, 2 Accept All, 3 AutoCorrect All, 4
  // Reject, 5 Reject All, 6 Cancel. Not overridden: Cancel.
  static constexpr int kAutocorrectCancel = 6;
  virtual int AskAutocorrectChange(const std::string& /*question*/,
                                   const std::u16string& /*word*/) {
    return kAutocorrectCancel;
  }
  // The list format dialog on the request's list and level: true on OK
  // with the chosen list and level in the request. Not overridden: cancelled.
  virtual bool ShowListFormatDialog(TListFormatRequest& /*request*/) { return false; }
  // The Spelling dialog on one misspelt or doubled word of a document check:
  // kSpellingSkip, kSpellingReplace (the replacement in the request) or
  // kSpellingStop. Not overridden: stopped.
  static constexpr int kSpellingSkip = 0;
  static constexpr int kSpellingReplace = 1;
  static constexpr int kSpellingStop = 3;
  virtual int ExecSpellcheckDialog(TSpellingDialogRequest& /*request*/) { return kSpellingStop; }
  // The "Bookmarks" dialog: true on OK with the chosen name in the choice.
  // Not overridden: cancelled.
  virtual bool ExecChooseBookmarkDialog(TBookmarkChoice& /*choice*/) { return false; }
};

// Passes every request on to the service it wraps; a wrapper overrides what
// it watches and calls the base to go on.
class TForwardingUserInterface : public IUserInterface {
 public:
  explicit TForwardingUserInterface(std::unique_ptr<IUserInterface> inner)
      : inner_(std::move(inner)) {}
  std::unique_ptr<IUserInterface> TakeInner() { return std::move(inner_); }

  TMsgResult MessageBox(const std::string& text, TMsgKind kind, std::uint32_t buttons,
                        std::uint32_t defaultButton = 0) override {
    return inner_->MessageBox(text, kind, buttons, defaultButton);
  }
  TMsgResult OptionalMessage(int id, const std::string& text, TMsgKind kind,
                             std::uint32_t buttons) override {
    return inner_->OptionalMessage(id, text, kind, buttons);
  }
  bool ProgressRunning() override { return inner_->ProgressRunning(); }
  void ProgressStart(const std::string& caption, std::int64_t maximum) override {
    inner_->ProgressStart(caption, maximum);
  }
  void ProgressStep(std::int64_t position) override { inner_->ProgressStep(position); }
  void ProgressEnd(bool succeeded) override { inner_->ProgressEnd(succeeded); }
  void ProgressReset() override { inner_->ProgressReset(); }
  bool PromptPassword(const std::u16string& fileName, int attempt,
                      TSecretBytes& password) override {
    return inner_->PromptPassword(fileName, attempt, password);
  }
  bool BrowseForFolder(const std::u16string& title, std::u16string& folder) override {
    return inner_->BrowseForFolder(title, folder);
  }
  bool ExecPageNumbersDialog(TPageNumberSettings& settings) override {
    return inner_->ExecPageNumbersDialog(settings);
  }
  bool AskUserFolderChange(TUserFolderChoice& choice) override {
    return inner_->AskUserFolderChange(choice);
  }
  int ChooseFromList(const std::string& caption, const std::vector<std::u16string>& items,
                     int selected, int helpContext) override {
    return inner_->ChooseFromList(caption, items, selected, helpContext);
  }
  int AskHyphenation(const std::u16string& word, std::int32_t language, std::int32_t onLine,
                     const std::vector<std::int32_t>& positions) override {
    return inner_->AskHyphenation(word, language, onLine, positions);
  }
  int AskAutocorrectChange(const std::string& question, const std::u16string& word) override {
    return inner_->AskAutocorrectChange(question, word);
  }
  bool ShowListFormatDialog(TListFormatRequest& request) override {
    return inner_->ShowListFormatDialog(request);
  }
  int ExecSpellcheckDialog(TSpellingDialogRequest& request) override {
    return inner_->ExecSpellcheckDialog(request);
  }
  bool ExecChooseBookmarkDialog(TBookmarkChoice& choice) override {
    return inner_->ExecChooseBookmarkDialog(choice);
  }

 private:
  std::unique_ptr<IUserInterface> inner_;
};

// The installed service. The program installs one at start (a missing one
// stops it there); before that, and in tests of the parts below, every
// question is answered as by the Esc key (Cancel, else No, else OK) and
// nothing is shown.
IUserInterface& UserInterface();

// A text of the table with an OK button, through the installed user
// interface rather than straight to a box.
void TellUser(TUiText text, TMsgKind kind);
// Installs a service and returns the previous one.
std::unique_ptr<IUserInterface> SetUserInterface(std::unique_ptr<IUserInterface> service);

// A small dialog with one list to choose an item from: the chosen index, or
// -1 when cancelled.
inline int ListChoiceDialog(const std::string& caption, const std::vector<std::u16string>& items,
                            int selected, int helpContext) {
  return UserInterface().ChooseFromList(caption, items, selected, helpContext);
}

// The answer the Esc key gives for a button set: Cancel, else No, else OK.
TMsgResult EscapeResult(std::uint32_t buttons);
// The button Enter presses: `defaultButton` when it is one button of the set,
// else OK, else Yes, else Retry, else Cancel (0 when the set has none of them).
std::uint32_t DefaultButton(std::uint32_t buttons, std::uint32_t defaultButton);

}  // namespace qm
