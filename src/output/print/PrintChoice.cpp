/*
 * Keeps the program's one set of print dialogs in a static created on first use; installing again
 * replaces and destroys the former set, and asking for it while none is installed throws.
 */
#include "output/print/PrintChoice.h"

#include <stdexcept>
#include <utility>

namespace qm {
namespace {

std::unique_ptr<IPrintDialogs>& InstalledPrintDialogs() {
  static std::unique_ptr<IPrintDialogs> dialogs;
  return dialogs;
}

}  // namespace

void InstallPrintDialogs(std::unique_ptr<IPrintDialogs> dialogs) {
  InstalledPrintDialogs() = std::move(dialogs);
}

bool PrintDialogsInstalled() { return InstalledPrintDialogs() != nullptr; }

IPrintDialogs& PrintDialogs() {
  if (!PrintDialogsInstalled()) throw std::logic_error("the print dialogs are not installed");
  return *InstalledPrintDialogs();
}

}  // namespace qm
