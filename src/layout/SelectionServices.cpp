// The hooks of caret movement, the selection and the statistics, and the
// options they read.
#include "layout/SelectionServices.h"

#include <utility>

#include "core/ProgramState.h"

namespace qm {
namespace {

TSelectionServices& MutableSelectionServices() { return ProgramState().Part<TSelectionServices>(); }

}  // namespace

const TSelectionServices& SelectionServices() { return MutableSelectionServices(); }
void SetSelectionServices(TSelectionServices services) {
  MutableSelectionServices() = std::move(services);
}

TCaretMoveOptions& CaretMoveOptions() { return ProgramState().Part<TCaretMoveOptions>(); }

}  // namespace qm
