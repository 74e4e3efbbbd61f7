// The questions and notices that GUI-free code puts to the user go through
// this one injectable service: the application installs its windowed one,
// tests install one that scripts the answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qm {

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

class IUserInterface {
 public:
  virtual ~IUserInterface() = default;
  // Shows a message (UTF-8) and returns the button pressed. `defaultButton` is
  // one TMsgButton bit of `buttons`, the button that Enter presses; 0 leaves
  // it to the usual rule: OK, else Yes, else Retry, else Cancel.
  virtual TMsgResult MessageBox(const std::string& text, TMsgKind kind, std::uint32_t buttons,
                                std::uint32_t defaultButton = 0) = 0;
};

// The installed service; without one, every question is answered as by the
// Esc key (Cancel, else No, else OK) and nothing is shown.
IUserInterface& UserInterface();
// Installs a service and returns the previous one.
std::unique_ptr<IUserInterface> SetUserInterface(std::unique_ptr<IUserInterface> service);

// The answer the Esc key gives for a button set: Cancel, else No, else OK.
TMsgResult EscapeResult(std::uint32_t buttons);
// The button Enter presses: `defaultButton` when it is one button of the set,
// else OK, else Yes, else Retry, else Cancel (0 when the set has none of them).
std::uint32_t DefaultButton(std::uint32_t buttons, std::uint32_t defaultButton);

}  // namespace qm
