#include "core/UserInterface.h"

namespace qm {
namespace {

class TSilentUserInterface final : public IUserInterface {
 public:
  TMsgResult MessageBox(const std::string&, TMsgKind, std::uint32_t buttons) override {
    return EscapeResult(buttons);
  }
};

std::unique_ptr<IUserInterface>& Installed() {
  static std::unique_ptr<IUserInterface> service = std::make_unique<TSilentUserInterface>();
  return service;
}

}  // namespace

IUserInterface& UserInterface() { return *Installed(); }

std::unique_ptr<IUserInterface> SetUserInterface(std::unique_ptr<IUserInterface> service) {
  if (!service) service = std::make_unique<TSilentUserInterface>();
  Installed().swap(service);
  return service;
}

TMsgResult EscapeResult(std::uint32_t buttons) {
  if (buttons & kBtnCancel) return kResultCancel;
  if (buttons & kBtnNo) return kResultNo;
  return kResultOK;
}

}  // namespace qm
