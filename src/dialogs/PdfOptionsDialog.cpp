/*
 * Shows the options of a PDF export, checks them and hands them back to the caller. The
 * constructor fills the controls from the document and the remembered flags, and UpdateControls
 * keeps the password controls in step with the PDF/A and encrypt boxes. On OK, CheckInput refuses
 * to close the form while PasswordAccepted finds a fault. RunPdfExportDialog then reads Choice and
 * Flags from the form while it still exists, and InstallExportDialogs registers that entry along
 * with the one for saving as a web page.
 */
#include "dialogs/PdfOptionsDialog.h"

#include <QApplication>

#include <algorithm>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "dialogs/PlacedControls.h"
#include "dialogs/SaveAsWebDialog.h"
#include "document/Document.h"
#include "resources/UiTexts.h"
#include "ui/dialogs/PasswordDialogs.h"

namespace qm {

namespace {

constexpr std::uint32_t kPdfHelpTopic = 37615;
constexpr int kPdfPasswordMaxLength = 32;
constexpr int kPdfPasswordMinLength = 6;

// Gives a reference into the live options, so RunPdfExportDialog stores the new flags by plain
// assignment.
std::int32_t& RememberedFlags() { return GetConfigMan().Options().loadSave.pdfOptions; }

QString PdfFormText(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string AsText(const QLineEdit& edit) { return edit.text().toStdU16String(); }

// The edit itself stops input at the maximum length, which is why PasswordAccepted tests the
// minimum alone.
QLineEdit* MaskedEdit(QWidget* parent, const char* name, QRect where) {
  auto* edit = Placed(new QLineEdit(parent), name, where);
  edit->setEchoMode(QLineEdit::Password);
  edit->setMaxLength(kPdfPasswordMaxLength);
  return edit;
}

}  // namespace

// Members are built in the order the class declares them: properties_ before the edits that have
// it as parent, and password_ before showPassword_, which is made from it. The encrypt box starts
// unticked, since no remembered flag is read into it.
TPdfOptionsForm::TPdfOptionsForm(const TDoc* document, QWidget* parent)
    : TStdDlgForm(parent),
      properties_(Placed(new QGroupBox(QStringLiteral("Properties"), this), "PropGrpBx",
                         Scaled(8, 6, 398, 132))),
      title_(Placed(new QLineEdit(properties_), "TEdt", Scaled(88, 20, 298, 22))),
      subject_(Placed(new QLineEdit(properties_), "SEdt", Scaled(88, 47, 298, 22))),
      author_(Placed(new QLineEdit(properties_), "AEdt", Scaled(88, 74, 298, 22))),
      keywords_(Placed(new QLineEdit(properties_), "KEdt", Scaled(88, 101, 298, 22))),
      pdfA_(Placed(new QCheckBox(QStringLiteral("PDF/&A compliant"), this), "PDFAChkBx",
                   Scaled(14, 146, 390, 20))),
      outlines_(Placed(new QCheckBox(QStringLiteral("Generate &outlines (table of contents)"), this),
                       "TOCChkBx", Scaled(14, 168, 390, 20))),
      encrypt_(Placed(new QCheckBox(QStringLiteral("&Encrypt with password:"), this), "EncChkBx",
                      Scaled(14, 192, 180, 20))),
      password_(MaskedEdit(this, "PassEdt", Scaled(196, 191, 210, 22))),
      showPassword_(AddShowPasswordButton(password_, {password_})),
      retypeLabel_(Placed(new QLabel(QStringLiteral("&Retype password:"), this), "RetypeLbl",
                          Scaled(32, 219, 160, 18))),
      retype_(MaskedEdit(this, "Pass2Edt", Scaled(196, 217, 180, 22))),
      open_(Placed(new QCheckBox(QStringLiteral("Automatically o&pen in PDF reader"), this),
                   "OpenChkBx", Scaled(14, 246, 390, 20))) {
  setWindowTitle(QStringLiteral("Save as PDF"));
  SetHelpTopic(kPdfHelpTopic);
  // The toggle shows both edits; the second is as wide as the first.
  QObject::connect(showPassword_, &QToolButton::toggled, this, [this](bool shown) {
    retype_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  showPassword_->setObjectName(QStringLiteral("ShowPassBtn"));
  // Takes the width password_ has after AddShowPasswordButton and keeps its own height.
  retype_->resize(password_->width(), retype_->height());
  retypeLabel_->setBuddy(retype_);
  const struct {
    const char* caption;
    QLineEdit* edit;
    int y;
  } rows[] = {{"&Title:", title_, 20},
              {"&Subject:", subject_, 47},
              {"A&uthor:", author_, 74},
              {"&Keywords:", keywords_, 101}};
  for (const auto& row : rows) {
    auto* label = new QLabel(QString::fromUtf8(row.caption), properties_);
    // A caption starts 2 units below the top of its edit, so the label for the edit at 47 goes to
    // 49.
    label->setGeometry(Scaled(10, row.y + 2, 76, 18));
    label->setBuddy(row.edit);
  }
  if (document) {
    title_->setText(PdfFormText(document->Props.Title));
    subject_->setText(PdfFormText(document->Props.Subject));
    author_->setText(PdfFormText(document->Props.Author));
    keywords_->setText(PdfFormText(document->Props.Keywords));
  } else {
    // Disabling the group disables the edits inside it, and Choice tests the group to leave the
    // document information out.
    properties_->setEnabled(false);
    open_->setEnabled(false);
  }
  const std::int32_t flags = RememberedFlags();
  pdfA_->setChecked((flags & kPdfFlagPdfA) != 0);
  outlines_->setChecked((flags & kPdfFlagOutlines) != 0);
  open_->setChecked((flags & kPdfFlagOpenAfter) != 0);
  // The clicked signal comes from the user's clicks and not from setChecked, so ticking the boxes
  // above ran no handler; the direct call below sets the first state.
  connect(pdfA_, &QCheckBox::clicked, this, [this] { UpdateControls(); });
  connect(encrypt_, &QCheckBox::clicked, this, [this] { UpdateControls(); });
  UpdateControls();
  setFixedSize(ScaleByUIFont(414), ScaleByUIFont(300));
  (document ? title_ : static_cast<QWidget*>(pdfA_))->setFocus();
}

void TPdfOptionsForm::UpdateControls() {
  // Stops a nested call, should changing a control here lead back into this method.
  if (updating_) return;
  updating_ = true;
  // An encrypted file cannot be PDF/A.
  encrypt_->setEnabled(!pdfA_->isChecked());
  // A tick left on the disabled box would still make Choice read a password. It does not come back
  // when PDF/A is unticked.
  if (pdfA_->isChecked()) encrypt_->setChecked(false);
  const bool encrypting = encrypt_->isChecked();
  for (QWidget* control : {static_cast<QWidget*>(password_), static_cast<QWidget*>(showPassword_),
                           static_cast<QWidget*>(retypeLabel_), static_cast<QWidget*>(retype_)})
    control->setEnabled(encrypting);
  updating_ = false;
}

// The retyped text is looked at after the first entry has passed its own tests, so nobody is asked
// to repeat a password that would be refused anyway.
bool TPdfOptionsForm::PasswordAccepted() {
  const QString typed = password_->text();
  const auto inform = [](const std::string& text, TMsgKind kind) {
    UserInterface().MessageBox(text, kind, kBtnOK);
  };
  if (typed.isEmpty()) {
    retype_->clear();
    TellUser(kTxtValueCannotBeBlank, TMsgKind::kInformation);
    password_->setFocus();
    return false;
  }
  // Choice stores one byte for a character, so a letter with code 233 passes and one with code 322
  // is refused.
  if (std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() > 255; })) {
    inform(UiText(kTxtPasswordLatin1Only), TMsgKind::kInformation);
    password_->setFocus();
    return false;
  }
  // Five characters are refused and six pass. A refusal empties both edits, so the retyped text
  // cannot outlive the password it belonged to.
  if (typed.size() < kPdfPasswordMinLength) {
    inform(FormatUiText(kTxtPasswordCannotShorterCharacters, kPdfPasswordMinLength),
           TMsgKind::kInformation);
    password_->clear();
    retype_->clear();
    password_->setFocus();
    return false;
  }
  if (retype_->text().isEmpty()) {
    inform("Please reenter password.", TMsgKind::kInformation);
    retype_->setFocus();
    return false;
  }
  if (retype_->text() != typed) {
    inform(UiText(kTxtBothPasswordEntriesMustMatch), TMsgKind::kWarning);
    password_->clear();
    retype_->clear();
    retype_->setFocus();
    return false;
  }
  return true;
}

void TPdfOptionsForm::CheckInput(QObject* sender) {
  // The base class decides the modal result first. Setting it back to none afterwards keeps the
  // form open for another try.
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  if (encrypt_->isChecked() && !PasswordAccepted()) SetModalResult(kModalNone);
}

// Reads the ticks whether or not the boxes are enabled, so a batch run, where open_ is disabled,
// keeps the remembered choice about opening the file.
std::int32_t TPdfOptionsForm::Flags() const {
  return kPdfFlagsAlwaysSet | (pdfA_->isChecked() ? kPdfFlagPdfA : 0) |
         (outlines_->isChecked() ? kPdfFlagOutlines : 0) |
         (open_->isChecked() ? kPdfFlagOpenAfter : 0);
}

TPdfExportChoice TPdfOptionsForm::Choice() const {
  TPdfExportChoice choice;
  TPdfOptions& options = choice.options;
  // Without a document the four texts stay as a new TPdfOptions has them.
  if (properties_->isEnabled()) {
    options.title = AsText(*title_);
    options.subject = AsText(*subject_);
    options.author = AsText(*author_);
    options.keywords = AsText(*keywords_);
  }
  options.pdfA = pdfA_->isChecked();
  options.outline = outlines_->isChecked();
  if (encrypt_->isChecked()) {
    // One byte a character: the check admitted Latin-1 only.
    const QString typed = password_->text();
    options.password = TSecretBytes(static_cast<std::size_t>(typed.size()));
    for (qsizetype i = 0; i < typed.size(); ++i)
      options.password.data()[i] = static_cast<std::uint8_t>(typed[i].unicode());
  }
  // The disabled box can still carry the remembered tick, which must not open files in a batch
  // run.
  choice.openWhenWritten = open_->isEnabled() && open_->isChecked();
  return choice;
}

bool RunPdfExportDialog(TDoc* document, TPdfExportChoice& choice) {
  TPdfOptionsForm form(document, QApplication::activeWindow());
  if (form.exec() != kModalOK) return false;
  choice = form.Choice();
  RememberedFlags() = form.Flags();
  return true;
}

void InstallExportDialogs() {
  // Starts from the dialogs already registered, so entries other than the two set here are kept.
  TExportDialogs dialogs = ExportDialogs();
  dialogs.pdfOptions = [](TDoc* document, TPdfExportChoice& choice) {
    return RunPdfExportDialog(document, choice);
  };
  dialogs.saveAsWeb = [](TDoc& document, const std::u16string& path) {
    ExecSaveAsWebForm(document, path);
  };
  SetExportDialogs(std::move(dialogs));
}

}  // namespace qm
