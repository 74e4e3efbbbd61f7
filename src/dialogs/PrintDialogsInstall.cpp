/*
 * Backs the IPrintDialogs interface with Qt dialogs and hands that object, along with the system's
 * printers, to the two install functions.
 */
#include "dialogs/PrintDialogsInstall.h"

#include <QApplication>

#include <memory>

#include "dialogs/PrintDialog.h"
#include "dialogs/SystemPrinters.h"
#include "dialogs/TwoSidedDialogs.h"
#include "output/print/PrintChoice.h"
#include "output/print/Printers.h"

namespace qm {

namespace {

class TQtPrintDialogs final : public IPrintDialogs {
 public:
  std::optional<TPrintChoice> AskPrintChoice(const TPrintDialogRequest& request) override {
    // The window active at this moment becomes the parent; when there is none, Qt gives null and
    // the dialog opens without a parent.
    TPrintDialog dialog(request, QApplication::activeWindow());
    return dialog.Execute();
  }

  bool ConfirmTwoSidedPass(const std::string& printerName, std::int32_t sheets, std::int32_t pass,
                           TDuplexCode code) override {
    return ExecTwoSidedPrompt(printerName, sheets, pass, code);
  }
};

}  // namespace

void InstallPrintingDialogs() {
  InstallPrinters(MakeSystemPrinters());
  InstallPrintDialogs(std::make_unique<TQtPrintDialogs>());
}

}  // namespace qm
