#include "editing/EditingSession.h"

#include <memory>

namespace qm {
namespace {

std::unique_ptr<TEditingSession>& Session() {
  static std::unique_ptr<TEditingSession> session = std::make_unique<TEditingSession>();
  return session;
}

}  // namespace

TEditingSession& EditingSession() { return *Session(); }

void StartFreshEditingSession() {
  // The old one goes first: its clip history deletes its files.
  Session().reset();
  Session() = std::make_unique<TEditingSession>();
}

}  // namespace qm
