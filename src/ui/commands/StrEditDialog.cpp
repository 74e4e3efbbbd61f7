/*
 * Keeps the callback that asks the user for one line of text in a function-local static, built on
 * first use. SetStrEditDialog replaces it, an empty one uninstalls it, and ExecStrEditDialog
 * forwards to it or throws EInternalError.
 */
#include "ui/commands/StrEditDialog.h"

#include <utility>

#include "core/Errors.h"

namespace qm {

namespace {

TStrEditDialog& InstalledStrEditDialog() {
  static TStrEditDialog dialog;
  return dialog;
}

}  // namespace

void SetStrEditDialog(TStrEditDialog dialog) { InstalledStrEditDialog() = std::move(dialog); }

bool StrEditDialogInstalled() { return static_cast<bool>(InstalledStrEditDialog()); }

bool ExecStrEditDialog(const std::string& caption, std::u16string& value, int maxLength,
                       const TStrEditCheck& check) {
  const TStrEditDialog& dialog = InstalledStrEditDialog();
  if (!dialog) throw EInternalError("the one-line text editor is not installed");
  return dialog(caption, value, maxLength, check);
}

}  // namespace qm
