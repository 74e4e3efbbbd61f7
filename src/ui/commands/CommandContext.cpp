// The installed command context, and the absent one in place before.
#include "ui/commands/CommandContext.h"

#include "core/ProgramState.h"

namespace qm {

namespace {

struct TInstalledCommandContext {
  std::unique_ptr<ICommandContext> context = std::make_unique<ICommandContext>();
};

std::unique_ptr<ICommandContext>& Installed() {
  return ProgramState().Part<TInstalledCommandContext>().context;
}

}  // namespace

ICommandContext& CommandContext() { return *Installed(); }

std::unique_ptr<ICommandContext> SetCommandContext(std::unique_ptr<ICommandContext> context) {
  if (!context) context = std::make_unique<ICommandContext>();
  std::swap(Installed(), context);
  return context;
}

}  // namespace qm
