// The installed typing services.
#include "ui/commands/TypedCharServices.h"

#include <utility>

namespace qm {

namespace {

TTypedCharServices& MutableTypedCharServices() {
  static TTypedCharServices services;
  return services;
}

}  // namespace

const TTypedCharServices& TypedCharServices() { return MutableTypedCharServices(); }
void SetTypedCharServices(TTypedCharServices services) {
  MutableTypedCharServices() = std::move(services);
}

}  // namespace qm
