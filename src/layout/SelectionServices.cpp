// The hooks of caret movement, the selection and the statistics, and the
// options they read.
#include "layout/SelectionServices.h"

#include <utility>

namespace qm {
namespace {

TSelectionServices& Services() {
  static TSelectionServices services;
  return services;
}

}  // namespace

const TSelectionServices& SelectionServices() { return Services(); }
void SetSelectionServices(TSelectionServices services) { Services() = std::move(services); }

TCaretMoveOptions& CaretMoveOptions() {
  static TCaretMoveOptions options;
  return options;
}

}  // namespace qm
