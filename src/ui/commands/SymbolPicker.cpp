#include "ui/commands/SymbolPicker.h"

#include <utility>

#include "core/Errors.h"
#include "core/ProgramState.h"

namespace qm {

namespace {

// Kept with the program state, so a fresh state (a test's) has no picker
// until one is installed in it.
struct TInstalledSymbolDialog {
  TSymbolDialog dialog;
};

TSymbolDialog& InstalledSymbolDialog() {
  return ProgramState().Part<TInstalledSymbolDialog>().dialog;
}

}  // namespace

void SetSymbolDialog(TSymbolDialog dialog) { InstalledSymbolDialog() = std::move(dialog); }

bool SymbolDialogInstalled() { return static_cast<bool>(InstalledSymbolDialog()); }

char16_t ShowSymbolDialog(std::u16string& fontName, char16_t code, std::u16string_view only,
                          TSymbolPickMode mode) {
  const TSymbolDialog& dialog = InstalledSymbolDialog();
  if (!dialog) throw EInternalError("the symbol picker is not installed");
  return dialog(fontName, code, only, mode);
}

}  // namespace qm
