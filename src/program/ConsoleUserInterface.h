// The user interface of tools without a window: messages go to the standard
// error, one line each after the tool's name; questions get the answer of
// the Esc key, so a tool never waits for anyone; the password of encrypted
// documents is the one given on start, offered once.
#pragma once

#include <string>

#include "core/Encrypt.h"
#include "core/UserInterface.h"

namespace qm {

class TConsoleUserInterface final : public IUserInterface {
 public:
  explicit TConsoleUserInterface(std::string toolName, TSecretBytes password = {})
      : toolName_(std::move(toolName)), password_(std::move(password)) {}

  TMsgResult MessageBox(const std::string& text, TMsgKind kind, std::uint32_t buttons,
                        std::uint32_t defaultButton = 0) override;
  bool PromptPassword(const std::u16string& fileName, int attempt, TSecretBytes& password) override;

 private:
  std::string toolName_;
  TSecretBytes password_;
};

}  // namespace qm
