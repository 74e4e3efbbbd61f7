// The installed typing services.
#include "ui/commands/TypedCharServices.h"

#include <utility>

#include "core/ProgramState.h"

namespace qm {

namespace {

TTypedCharServices& MutableTypedCharServices() { return ProgramState().Part<TTypedCharServices>(); }

}  // namespace

const TTypedCharServices& TypedCharServices() { return MutableTypedCharServices(); }
// Replaces the whole record at once, so a hook left empty in the new services also removes the one
// installed before.
void SetTypedCharServices(TTypedCharServices services) {
  MutableTypedCharServices() = std::move(services);
}

}  // namespace qm
