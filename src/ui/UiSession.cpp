#include "ui/UiSession.h"

#include <memory>

namespace qm {
namespace {

std::unique_ptr<TUiSession>& Session() {
  static std::unique_ptr<TUiSession> session = std::make_unique<TUiSession>();
  return session;
}

}  // namespace

TUiSession& UiSession() { return *Session(); }

void StartFreshUiSession() { Session() = std::make_unique<TUiSession>(); }

}  // namespace qm
