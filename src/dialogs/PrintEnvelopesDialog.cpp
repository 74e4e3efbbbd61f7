/*
 * Asks where envelopes are printed and in how many copies, and turns the answers into a
 * TPrintChoice. The constructor builds the window from its template, fills it and connects the
 * buttons; Execute runs it modally, and PressOK checks the input and stores the choice before the
 * window closes. The name of the printer confirmed last sits in a function-level static, which the
 * constructor reads to fill the printer group.
 */
#include "dialogs/PrintEnvelopesDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

#include "core/DialogTemplateText.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "dialogs/PrintDialog.h"
#include "resources/UiTexts.h"
#include "ui/dialogs/FileDialogs.h"

namespace qm {
namespace {

constexpr std::uint32_t kPrintEnvelopesHelpTopic = 36000;
constexpr std::int32_t kMostEnvelopeCopies = 9999;

std::string& LastEnvelopePrinter() {
  static std::string printer;
  return printer;
}

// A language pack's template that lost a control the dialog works with
// gives way to the built-in one.
bool HasEnvelopeControls(const TTemplateDialog& dialog) {
  // The null pointer arguments only carry the wanted type into the lambda. A control of another
  // class fails the cast just as an absent one does.
  const auto is = [&dialog]<class T>(std::int32_t id, T*) {
    return qobject_cast<T*>(dialog.Control(id)) != nullptr;
  };
  return is(kPrintPrinterList, static_cast<QComboBox*>(nullptr)) &&
         is(kPrintToFile, static_cast<QCheckBox*>(nullptr)) &&
         is(kPrintCollate, static_cast<QCheckBox*>(nullptr)) &&
         is(kPrintCopies, static_cast<QLineEdit*>(nullptr)) &&
         is(kPrintOK, static_cast<QPushButton*>(nullptr)) &&
         is(kPrintCancel, static_cast<QPushButton*>(nullptr)) &&
         is(kPrintStatus, static_cast<QLabel*>(nullptr)) &&
         is(kPrintType, static_cast<QLabel*>(nullptr)) &&
         is(kPrintWhere, static_cast<QLabel*>(nullptr)) &&
         is(kPrintComment, static_cast<QLabel*>(nullptr));
}

}  // namespace

void ForgetEnvelopePrinter() { LastEnvelopePrinter().clear(); }

TPrintEnvelopesDialog::TPrintEnvelopesDialog(QWidget* parent) : askOutputFile(AskPrintFileName) {
  const std::optional<TDialogTemplate> loaded = LoadDialogTemplate("PRINTENVDLG");
  if (!loaded) throw std::logic_error("the envelope print dialog's template is missing");
  window_ = std::make_unique<TTemplateDialog>(*loaded, parent);
  // Control<T>() dereferences its cast unchecked, so this test has to come before the first use of
  // a control.
  if (!HasEnvelopeControls(*window_)) {
    window_ = std::make_unique<TTemplateDialog>(*BuiltinDialogTemplate("PRINTENVDLG"), parent);
  }
  window_->SetHelpTopic(kPrintEnvelopesHelpTopic);

  printers_ = FillPrinterGroup(*window_, LastEnvelopePrinter());
  ShowChosenPrinter(*window_, printers_);
  // With the window as context object, Qt drops the connection when window_ is destroyed, and the
  // lambda's captured this goes with it.
  QObject::connect(&Control<QComboBox>(kPrintPrinterList), &QComboBox::currentIndexChanged,
                   window_.get(), [this] { ShowChosenPrinter(*window_, printers_); });
  Control<QLineEdit>(kPrintCopies).setText("1");
  Control<QCheckBox>(kPrintCollate).setChecked(true);
  QObject::connect(&Control<QPushButton>(kPrintOK), &QPushButton::clicked, window_.get(),
                   [this] { PressOK(); });
  QObject::connect(&Control<QPushButton>(kPrintCancel), &QPushButton::clicked, window_.get(),
                   [this] { window_->reject(); });
  CenterWindow(*window_);
}

TPrintEnvelopesDialog::~TPrintEnvelopesDialog() = default;

bool TPrintEnvelopesDialog::ToFile() const {
  return Control<QCheckBox>(kPrintToFile).isChecked();
}

void TPrintEnvelopesDialog::PressOK() {
  auto& copiesEdit = Control<QLineEdit>(kPrintCopies);
  bool number = false;
  // Eight characters are parsed at most, so the number fits: 99999999 still converts and then
  // fails the range check. Text that is no number counts as 1, while a typed 0 brings the warning.
  std::int32_t copies = copiesEdit.text().left(8).toInt(&number);
  if (!number) copies = 1;
  if (copies < 1 || copies > kMostEnvelopeCopies) {
    UserInterface().MessageBox(
        FormatUiText(kTxtNumberMustBetween, "1", std::to_string(kMostEnvelopeCopies)), TMsgKind::kWarning,
        kBtnOK);
    copiesEdit.setFocus();
    copiesEdit.selectAll();
    return;
  }
  TPrintChoice choice;
  if (ToFile()) {
    const std::optional<std::string> file = askOutputFile();
    if (!file || file->empty()) return;
    choice.printer.outputFile = *file;
  } else {
    // Only this branch updates the remembered printer; printing to a file leaves it as it was.
    choice.printer.printerName = Control<QComboBox>(kPrintPrinterList).currentText().toStdString();
    LastEnvelopePrinter() = choice.printer.printerName;
  }
  choice.copies = copies;
  choice.copiesTyped = copies;
  choice.collate = Control<QCheckBox>(kPrintCollate).isChecked();
  choice_ = std::move(choice);
  window_->accept();
}

std::optional<TPrintChoice> TPrintEnvelopesDialog::Execute() {
  // The result of exec is not needed: choice_ is set only by a PressOK that succeeds, just before
  // it accepts the window.
  window_->exec();
  return choice_;
}

}  // namespace qm
