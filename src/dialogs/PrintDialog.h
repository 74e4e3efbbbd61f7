// The print dialog: the "PRINTDLG" template with the printer, the range and
// the copies, and the program's own options (odd or even pages, reverse
// order, two-sided printing with each printer's settings, booklets, pages
// per sheet, the paper in the tray). OK checks the choice and remembers the
// options in the "Print" settings.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/print/PrintChoice.h"
#include "output/print/PrinterDuplexList.h"
#include "output/print/Printers.h"
#include "ui/dialogs/DialogBuilder.h"

namespace qm {

// Control ids of the template.
enum TPrintDialogControl : std::int32_t {
  kPrintPrinterList = 1139,
  kPrintProperties = 1025,
  kPrintStatus = 1099,
  kPrintType = 1098,
  kPrintWhere = 1101,
  kPrintComment = 1100,
  kPrintToFile = 1040,
  kPrintAllPages = 1056,
  kPrintCurrentPage = 1065,
  kPrintSelection = 1057,
  kPrintPages = 1066,
  kPrintRangeEdit = 1161,
  kPrintReverse = 1049,
  kPrintWhich = 1150,
  kPrintTwoSided = 1051,
  kPrintTwoSidedOptions = 1036,
  kPrintBooklets = 1050,
  kPrintBookletSize = 1149,
  kPrintCutLines = 1053,
  kPrintCopies = 1154,
  kPrintCollatePicture = 1086,
  kPrintCollate = 1041,
  kPrintPerSheetLabel = 1103,
  kPrintPerSheet = 1151,
  kPrintPaper = 1148,
  kPrintOK = 1039,
  kPrintCancel = 2,
};

// The printer group both print dialogs share: the system's printers listed
// with `wanted` chosen (else the default one), "Print to file" checked and
// greyed without printers; and the chosen printer's details shown.
std::vector<TPrinterInfo> FillPrinterGroup(TTemplateDialog& dialog, std::string wanted);
TPrinterInfo ShowChosenPrinter(TTemplateDialog& dialog, const std::vector<TPrinterInfo>& printers);
// The PDF file to print to; none when cancelled.
std::optional<std::string> AskPrintFileName();

class TPrintDialog {
 public:
  // What the dialog asks the user on the side; tests replace them.
  struct TAsks {
    // The two-sided settings of a printer; true on OK, with the code set.
    std::function<bool(const std::string& printer, TDuplexCode& code)> duplexOptions;
    // The PDF file to print to; none when cancelled.
    std::function<std::optional<std::string>()> outputFile;
    // The printer's own set-up ("Properties..."); true on OK, with the paper
    // and orientation set.
    std::function<bool(TPrinterSetup& setup)> printerProperties;
  };

  explicit TPrintDialog(const TPrintDialogRequest& request, QWidget* parent = nullptr);
  ~TPrintDialog();

  TTemplateDialog& Window() { return *window_; }
  template <class T>
  T& Control(std::int32_t id) const {
    return *qobject_cast<T*>(window_->Control(id));
  }
  TAsks& Asks() { return asks_; }

  // Runs the dialog modally; none when cancelled.
  std::optional<TPrintChoice> Execute();
  // The program's OK: the checks, then the choice; the dialog closes only
  // when they pass.
  void PressOK();
  const std::optional<TPrintChoice>& Choice() const { return choice_; }

 private:
  void Fill();
  void ShowPrinter();
  void UpdatePerSheetLabel();
  void FillPerSheetList(bool booklets, std::int32_t select);
  std::int32_t PerSheetIndex() const;
  void BookletsChanged();
  void ApplyCollateRule();
  void EditTwoSidedOptions();
  std::string PrinterName() const;
  bool ToFile() const;
  bool LookUpTwoSided(TDuplexCode& code);
  std::optional<std::vector<TPageRange>> ReadRanges();
  bool PaperConfirmed();
  std::optional<std::int32_t> ReadCopies();
  void Remember(const TPrintChoice& choice);

  TPrintDialogRequest request_;
  std::unique_ptr<TTemplateDialog> window_;
  std::vector<TPrinterInfo> printers_;
  TPrinterDuplexList duplexList_;
  TPrinterSetup setup_;
  TAsks asks_;
  std::optional<TPrintChoice> choice_;
  std::int32_t perSheetBeforeBooklets_ = 0;
  bool twoSidedBeforeBooklets_ = false;
  bool collateBeforeSeveral_ = true;
  bool severalPerSheet_ = false;
};

}  // namespace qm
