// The installed user-interface service, the silent one used without it, and
// the Esc and Enter rules of button sets.
#include "core/UserInterface.h"

#include "core/ProgramState.h"
#include "core/TextLocalization.h"

namespace qm {
namespace {

class TSilentUserInterface final : public IUserInterface {
 public:
  TMsgResult MessageBox(const std::string&, TMsgKind, std::uint32_t buttons,
                        std::uint32_t /*defaultButton*/) override {
    return EscapeResult(buttons);
  }
};

// Starts with the silent service, so the pointer that UserInterface dereferences is set from the
// first use.
struct TInstalledUserInterface {
  std::unique_ptr<IUserInterface> service = std::make_unique<TSilentUserInterface>();
};

std::unique_ptr<IUserInterface>& Installed() {
  return ProgramState().Part<TInstalledUserInterface>().service;
}

}  // namespace

TMsgResult IUserInterface::OptionalMessage(int /*id*/, const std::string& text, TMsgKind kind,
                                           std::uint32_t buttons) {
  return MessageBox(text, kind, buttons);
}

IUserInterface& UserInterface() { return *Installed(); }

// Null puts the silent service back, so the installed pointer never becomes empty. After the swap
// the caller owns the previous service; dropping it ends references obtained earlier from
// UserInterface.
std::unique_ptr<IUserInterface> SetUserInterface(std::unique_ptr<IUserInterface> service) {
  if (!service) service = std::make_unique<TSilentUserInterface>();
  Installed().swap(service);
  return service;
}

// OK is the fallback even when the set lacks it: Yes with Retry gives kResultOK.
TMsgResult EscapeResult(std::uint32_t buttons) {
  if (buttons & kBtnCancel) return kResultCancel;
  if (buttons & kBtnNo) return kResultNo;
  return kResultOK;
}

std::uint32_t DefaultButton(std::uint32_t buttons, std::uint32_t defaultButton) {
  // Clearing the lowest set bit leaves 0 only for a single button: OK is 4, and 4 & 3 is 0, while
  // Yes with No is 3, and 3 & 2 is 2, so the usual order decides.
  const bool oneButton = defaultButton != 0 && (defaultButton & (defaultButton - 1)) == 0;
  if (oneButton && (buttons & defaultButton) != 0) return defaultButton;
  for (const std::uint32_t button : {kBtnOK, kBtnYes, kBtnRetry, kBtnCancel}) {
    if (buttons & button) return button;
  }
  return 0;
}

void TellUser(TUiText text, TMsgKind kind) {
  UserInterface().MessageBox(UiText(text), kind, kBtnOK);
}

}  // namespace qm
