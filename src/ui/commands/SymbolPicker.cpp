#include "ui/commands/SymbolPicker.h"

#include <utility>

#include "core/Errors.h"

namespace qm {

namespace {

TSymbolDialog& InstalledSymbolDialog() {
  static TSymbolDialog dialog;
  return dialog;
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
