// A user-interface service for tests: answers questions and password
// prompts from a script, records what was asked, and passes the progress
// display on to hooks a test sets.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/UserInterface.h"
#include "core/SpellingDialogRequest.h"

namespace qm::testing {

class TScriptedUserInterface final : public IUserInterface {
 public:
  struct TAsked {
    std::string text;
    TMsgKind kind;
    std::uint32_t buttons;
    std::uint32_t defaultButton;  // as passed: 0 for the usual rule
  };

  // Answers given in order; once they run out, the Esc answer.
  std::deque<TMsgResult> answers;
  std::vector<TAsked> asked;
  // Passwords given in order; once they run out, the prompt is cancelled.
  std::deque<std::string> passwords;
  int passwordPrompts = 0;
  // "Changing User Folder": the answers in order (nullopt: Cancel); once
  // they run out, Cancel. The presets seen are recorded.
  std::deque<std::optional<TUserFolderChoice>> userFolderAnswers;
  std::vector<TUserFolderChoice> userFolderPresets;
  // List choices in order; once they run out, cancelled (-1). The item
  // each list offered first is recorded.
  std::deque<int> listChoices;
  std::vector<int> listPresets;
  // Spelling dialog answers in order (result and replacement); once they
  // run out, the check is stopped. Every request shown is recorded.
  struct TSpellingAnswer {
    int result = kSpellingStop;
    std::u16string replacement;
  };
  std::deque<TSpellingAnswer> spellingAnswers;
  std::vector<TSpellingDialogRequest> spellingRequests;
  // The progress display; an empty hook ignores the call.
  std::function<void(const std::string& caption, std::int64_t maximum)> progressStart;
  std::function<void(std::int64_t position)> progressStep;
  std::function<void(bool succeeded)> progressEnd;

  TMsgResult MessageBox(const std::string& text, TMsgKind kind, std::uint32_t buttons,
                        std::uint32_t defaultButton) override {
    asked.push_back({text, kind, buttons, defaultButton});
    if (answers.empty()) return EscapeResult(buttons);
    const TMsgResult answer = answers.front();
    answers.pop_front();
    return answer;
  }

  bool PromptPassword(const std::u16string&, int, TSecretBytes& password) override {
    ++passwordPrompts;
    if (passwords.empty()) return false;
    password = TSecretBytes(passwords.front().data(), passwords.front().size());
    passwords.pop_front();
    return true;
  }

  // The Insert Page Numbers dialog: the choices OK gives; none cancels it.
  std::deque<TPageNumberSettings> pageNumberChoices;
  bool ExecPageNumbersDialog(TPageNumberSettings& settings) override {
    if (pageNumberChoices.empty()) return false;
    settings = pageNumberChoices.front();
    pageNumberChoices.pop_front();
    return true;
  }

  bool AskUserFolderChange(TUserFolderChoice& choice) override {
    userFolderPresets.push_back(choice);
    if (userFolderAnswers.empty() || !userFolderAnswers.front()) {
      if (!userFolderAnswers.empty()) userFolderAnswers.pop_front();
      return false;
    }
    choice = *userFolderAnswers.front();
    userFolderAnswers.pop_front();
    return true;
  }

  int ChooseFromList(const std::string&, const std::vector<std::u16string>&, int selected,
                     int) override {
    listPresets.push_back(selected);
    if (listChoices.empty()) return -1;
    const int choice = listChoices.front();
    listChoices.pop_front();
    return choice;
  }

  // The manual hyphenation dialog: the answers in order (once they run out,
  // cancelled); the words asked about are recorded.
  std::deque<int> hyphenationAnswers;
  std::vector<std::u16string> hyphenationWords;
  int ExecSpellcheckDialog(TSpellingDialogRequest& request) override {
    spellingRequests.push_back(request);
    if (spellingAnswers.empty()) return kSpellingStop;
    const TSpellingAnswer answer = spellingAnswers.front();
    spellingAnswers.pop_front();
    if (answer.result == kSpellingReplace) request.replacement = answer.replacement;
    return answer.result;
  }

  // The "Bookmarks" dialog: runs the hook on the choice (true: OK); no hook
  // cancels it. The choices shown are recorded.
  std::function<bool(TBookmarkChoice& choice)> chooseBookmark;
  std::vector<TBookmarkChoice> bookmarkChoices;
  bool ExecChooseBookmarkDialog(TBookmarkChoice& choice) override {
    bookmarkChoices.push_back(choice);
    return chooseBookmark ? chooseBookmark(choice) : false;
  }

  int AskHyphenation(const std::u16string& word, std::int32_t, std::int32_t,
                     const std::vector<std::int32_t>&) override {
    hyphenationWords.push_back(word);
    if (hyphenationAnswers.empty()) return kHyphenCancel;
    const int answer = hyphenationAnswers.front();
    hyphenationAnswers.pop_front();
    return answer;
  }

  // The AutoCorrect tool's questions: the answers in order (once they run
  // out, Cancel); the questions asked are kept.
  std::deque<int> autocorrectAnswers;
  std::vector<std::string> autocorrectQuestions;
  int AskAutocorrectChange(const std::string& question, const std::u16string&) override {
    autocorrectQuestions.push_back(question);
    if (autocorrectAnswers.empty()) return kAutocorrectCancel;
    const int answer = autocorrectAnswers.front();
    autocorrectAnswers.pop_front();
    return answer;
  }
  // The list format dialog: each answer edits the request and returns
  // whether OK was pressed; once they run out, cancelled.
  std::deque<std::function<bool(TListFormatRequest&)>> listFormatAnswers;
  int listFormatDialogs = 0;
  bool ShowListFormatDialog(TListFormatRequest& request) override {
    ++listFormatDialogs;
    if (listFormatAnswers.empty()) return false;
    const auto answer = std::move(listFormatAnswers.front());
    listFormatAnswers.pop_front();
    return answer(request);
  }

  // The progress display as last shown: its caption and maximum, every
  // step since it started, and how it ended (unset while it shows).
  struct TProgressSeen {
    std::string caption;
    std::int64_t maximum = 0;
    std::vector<std::int64_t> steps;
    std::optional<bool> ended;
  };
  TProgressSeen progressSeen;

  void ProgressStart(const std::string& caption, std::int64_t maximum) override {
    progressSeen = {caption, maximum, {}, std::nullopt};
    if (progressStart) progressStart(caption, maximum);
  }
  void ProgressStep(std::int64_t position) override {
    progressSeen.steps.push_back(position);
    if (progressStep) progressStep(position);
  }
  void ProgressEnd(bool succeeded) override {
    progressSeen.ended = succeeded;
    if (progressEnd) progressEnd(succeeded);
  }
};

// Installs a scripted service for the scope of a test and restores the
// previous one afterwards.
class TScriptedUserInterfaceScope {
 public:
  TScriptedUserInterfaceScope() {
    auto service = std::make_unique<TScriptedUserInterface>();
    script_ = service.get();
    previous_ = SetUserInterface(std::move(service));
  }
  ~TScriptedUserInterfaceScope() { SetUserInterface(std::move(previous_)); }
  TScriptedUserInterface& operator*() { return *script_; }
  TScriptedUserInterface* operator->() { return script_; }

 private:
  TScriptedUserInterface* script_;
  std::unique_ptr<IUserInterface> previous_;
};

}  // namespace qm::testing
