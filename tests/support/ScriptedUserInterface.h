// A user-interface service for tests: answers questions from a script and
// records what was asked.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/UserInterface.h"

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

  TMsgResult MessageBox(const std::string& text, TMsgKind kind, std::uint32_t buttons,
                        std::uint32_t defaultButton) override {
    asked.push_back({text, kind, buttons, defaultButton});
    if (answers.empty()) return EscapeResult(buttons);
    const TMsgResult answer = answers.front();
    answers.pop_front();
    return answer;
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
