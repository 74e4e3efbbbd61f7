/*
 * Two modal dialogs for page numbers: one chooses where the number goes, the other chooses a
 * section's number format and starting number. Each form edits its own copy of the settings it is
 * given, and the Exec functions hand that copy back only after OK, so Cancel leaves the caller's
 * value untouched. Control handlers write into the copy, and Changed or Refresh then brings the
 * preview or the controls into line with it. InstallPageNumbersDialogs puts both into the shared
 * dialog table, through which commands reach them.
 */
#include "dialogs/PageNumbersDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "document/Document.h"
#include "document/NumberFormats.h"
#include "dialogs/PageSettingsDialog.h"
#include "dialogs/ParagraphControls.h"
#include "editing/HeaderFooterEditing.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kInsertPageNumbersHelpTopic = 21000;
constexpr std::int32_t kCmdPageNumberingFormat = 15700;


}  // namespace

QString NumberSequenceText(const std::function<std::u16string(std::int32_t)>& format) {
  std::u16string text;
  // The separator follows the seventh number too, so the dots can be appended without a special
  // case.
  for (int number = 1; number <= 7; ++number) text += format(number) + u", ";
  text += u"...";
  return QString::fromStdU16String(text);
}

// ---- Insert Page Numbers ----

TPageNumForm::TPageNumForm(const TPageNumberSettings& settings, TDoc* document, QWidget* parent)
    : TStdDlgForm(parent), settings_(settings), document_(document) {
  setWindowTitle(QStringLiteral("Insert Page Numbers"));
  SetHelpTopic(kInsertPageNumbersHelpTopic);
  TDialogPlacer at(*this);
  position_ = at.Combo("PosCmbBx", "&Position:", 12, 16, 12, 190);
  // The caption and the box are placed at the same x and y, so the box is moved down, from 16 to
  // 32, to stand below its caption. The alignment box goes from 68 to 84 in the same way.
  position_->move(position_->x(), ScaleByUIFont(32));
  position_->addItems({QStringLiteral("Top of page (Header)"), QStringLiteral("Bottom of page (Footer)")});
  alignment_ = at.Combo("AlignCmbBx", "&Alignment:", 12, 68, 12, 190);
  alignment_->move(alignment_->x(), ScaleByUIFont(84));
  alignment_->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right"),
                        QStringLiteral("Inside"), QStringLiteral("Outside")});
  firstPage_ = at.Check("FirstPageChkBx", "&Show number on first page", 12, 124, 0);
  auto* format = new QPushButton(QStringLiteral("&Format..."), this);
  format->setAutoDefault(false);
  format->setGeometry(ScaleByUIFont(12), ScaleByUIFont(156), ScaleByUIFont(90), ScaleByUIFont(24));
  at.Group("Preview", 214, 8, 150, 176);
  preview_ = new TPagePreviewBox(this);
  preview_->setObjectName(QStringLiteral("PreviewImg"));
  preview_->setGeometry(ScaleByUIFont(222), ScaleByUIFont(24), ScaleByUIFont(134),
                        ScaleByUIFont(152));
  position_->setCurrentIndex(settings_.position);
  alignment_->setCurrentIndex(settings_.alignment);
  firstPage_->setChecked(settings_.showOnFirstPage);
  // The signals activated and clicked come only from the user, so setting the controls from code
  // above does not run Changed. That is why the constructor calls it once itself at the end, to
  // fill the preview.
  connect(position_, &QComboBox::activated, this, [this] { Changed(); });
  connect(alignment_, &QComboBox::activated, this, [this] { Changed(); });
  connect(firstPage_, &QCheckBox::clicked, this, [this] { Changed(); });
  connect(format, &QPushButton::clicked, this, [this] {
    // The format command runs while this dialog is still open and may edit the document. A
    // different operation id afterwards shows that it did, and as leaving this dialog does not
    // take that edit back, the button then says Close instead of Cancel.
    const std::uint32_t before = document_ ? document_->LastOperationId() : 0;
    ExecuteCommand(kCmdPageNumberingFormat);
    if (document_ && document_->LastOperationId() != before) {
      Buttons().Button(TDlgButtonKind::kCancel)->setText(QStringLiteral("Close"));
    }
  });
  setFixedSize(ScaleByUIFont(376), ScaleByUIFont(230));
  Changed();
}

// Reads all three controls again, whichever of them changed, and rebuilds the preview. The row
// numbers are stored directly as position and alignment, so the order of the items added in the
// constructor must match the stored values: row 0 of the position box is the header.
void TPageNumForm::Changed() {
  settings_.position = static_cast<std::uint8_t>(position_->currentIndex());
  settings_.alignment = static_cast<std::uint8_t>(alignment_->currentIndex());
  settings_.showOnFirstPage = firstPage_->isChecked();
  TPagePreview& preview = preview_->preview;
  if (document_) {
    preview.page = GetCaretPageSetup(*document_);
  } else {
    SetDefaultPageSetup(preview.page);
  }
  preview.flags = TPagePreviewFlag::kPreviewFrame;
  preview.pageNumber = TPageNumberMark{settings_.position == 0, settings_.alignment};
  preview_->update();
}

bool ExecPageNumbersDialog(TPageNumberSettings& settings) {
  TPageNumForm form(settings, CommandTargetDoc());
  if (form.exec() != kModalOK) return false;
  settings = form.Settings();
  return true;
}

// ---- Page Numbering Format ----

TPgnFmtForm::TPgnFmtForm(const TPageNumbering& numbering, QWidget* parent)
    : TStdDlgForm(parent), numbering_(numbering) {
  setWindowTitle(QStringLiteral("Page Numbering Format"));
  filling_ = true;
  TDialogPlacer at(*this);
  format_ = at.Combo("CmbBx", "Default &format:", 12, 16, 120, 200);
  // Rows are added in the order of the number kinds, so a row index is the format value itself.
  // The activated handler and setCurrentIndex below rely on this.
  for (std::uint8_t kind = 0; kind < kNumberKindCount; ++kind) format_->addItem(NumberSequenceText([kind](std::int32_t n) { return FormatNumberAs(n, kind); }));
  at.Group("Numbering", 4, 48, 324, 84);
  continue_ = new QRadioButton(QStringLiteral("&Continue from previous section"), this);
  restart_ = new QRadioButton(QStringLiteral("Start &at:"), this);
  continue_->setObjectName(QStringLiteral("ContBtn"));
  restart_->setObjectName(QStringLiteral("RestartBtn"));
  continue_->setGeometry(ScaleByUIFont(16), ScaleByUIFont(70), ScaleByUIFont(280), ScaleByUIFont(22));
  restart_->setGeometry(ScaleByUIFont(16), ScaleByUIFont(100), ScaleByUIFont(100), ScaleByUIFont(22));
  start_ = at.Number<TUpDownEdit>("InitNumUpDnEdt", nullptr, 0, 100, 120);
  start_->SetSepDigits(0);
  start_->increment = 1;
  start_->minimum = 0;
  start_->maximum = 32766;
  start_->SetValue(1);
  connect(format_, &QComboBox::activated, this,
          [this](int index) { numbering_.format = static_cast<std::int8_t>(index); });
  // Continuing has no flag of its own: it is a special value of start, and Refresh derives both
  // radio buttons from it.
  connect(continue_, &QRadioButton::clicked, this, [this] {
    numbering_.start = kContinuePageNumbers;
    Refresh();
  });
  connect(restart_, &QRadioButton::clicked, this, [this] {
    numbering_.start = 1;
    Refresh();
    start_->setFocus();
  });
  // Typing a number selects "Start at" by itself. Text that is not valid leaves the last good
  // number in place until CheckInput looks at the box. As setChecked sends no clicked signal,
  // typing 5 does not run the handler above, which would put the start back to 1.
  start_->onValChange = [this] {
    if (filling_ || !start_->IsValid()) return;
    numbering_.start = start_->Value();
    continue_->setChecked(false);
    restart_->setChecked(true);
  };
  setFixedSize(ScaleByUIFont(336), ScaleByUIFont(180));
  format_->setCurrentIndex(numbering_.format);
  filling_ = false;
  Refresh();
}

// Shows the copy in the controls. The flag keeps onValChange from taking a value set here for the
// user's input, and a continued numbering puts the box in its auto state so that the special value
// is not shown as a number.
void TPgnFmtForm::Refresh() {
  filling_ = true;
  const bool continues = numbering_.start == kContinuePageNumbers;
  continue_->setChecked(continues);
  restart_->setChecked(!continues);
  if (continues) {
    start_->SetAuto(true);
  } else {
    start_->SetValue(numbering_.start);
  }
  filling_ = false;
}

void TPgnFmtForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // The number matters only when the dialog is closing with OK and the numbering restarts. Taking
  // the OK back keeps the dialog open for a correction.
  if (ModalResult() != kModalOK || numbering_.start == kContinuePageNumbers) return;
  if (!start_->Validate()) SetModalResult(kModalNone);
}

bool ExecPageNumberFormatDialog(TPageNumbering& numbering) {
  TPgnFmtForm form(numbering);
  if (form.exec() != kModalOK) return false;
  const TPageNumbering chosen = form.Numbering();
  if (chosen.format != numbering.format || chosen.start != numbering.start) numbering = chosen;
  // OK gives true even when nothing changed, so the result alone does not tell the caller that the
  // numbering is different.
  return true;
}

void InstallPageNumbersDialogs() {
  // The table is read, two entries are replaced and the whole is stored again, which keeps the
  // dialogs that others have installed.
  TObjectDialogs dialogs = ObjectDialogs();
  dialogs.pageNumberFormat = [](TDoc&, TPageNumbering& numbering) {
    return ExecPageNumberFormatDialog(numbering);
  };
  dialogs.insertPageNumbers = ExecPageNumbersDialog;
  SetObjectDialogs(std::move(dialogs));
}

}  // namespace qm
