/*
 * Edits one TLineNumbering in a modal form and copies it back only on OK. A click or edit reaches
 * Changed, which writes the value into numbering_ and then calls Refresh to bring the controls
 * into line with it. Refresh raises filling_ while it sets the controls, and Changed returns at
 * once under that flag, so the form's own updates are not taken for user input. LineNumberingOf
 * and SetLineNumbering carry the four values from and to the page parameters.
 */
#include "dialogs/LineNumbersDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>

#include "core/FormatTypes.h"
#include "core/TextLocalization.h"
#include "dialogs/ParagraphControls.h"
#include "resources/UiTexts.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {
constexpr std::uint32_t kLineNumbersHelpTopic = 207100;
constexpr std::int32_t kMaxLineNumberDistance = 31680;
}  // namespace

TLineNumbering LineNumberingOf(const TPageParams& page) {
  return {page.lineNumberCountBy, page.lineNumberDistance, page.lineNumberStart,
          page.lineNumberRestart};
}

void SetLineNumbering(TPageParams& page, const TLineNumbering& numbering) {
  page.lineNumberCountBy = numbering.countBy;
  page.lineNumberDistance = numbering.distance;
  page.lineNumberStart = numbering.start;
  page.lineNumberRestart = numbering.restart;
}

TLineNumForm::TLineNumForm(const TLineNumbering& numbering, QWidget* parent)
    : TStdDlgForm(parent), numbering_(numbering) {
  setWindowTitle(QStringLiteral("Line Numbers"));
  SetHelpTopic(kLineNumbersHelpTopic);
  // Held up until the controls are built, so that setting them up does not reach Changed; Refresh
  // then fills them from numbering_.
  filling_ = true;
  TDialogPlacer at(*this);
  enable_ = at.Check("EnableChkBx", "&Enable line numbering", 12, 12, 0);
  // The third state is offered only when the sections disagree, since a user has no other reason
  // to choose "mixed".
  enable_->setTristate(numbering.countBy == kUndefined);
  start_ = at.Number<TUpDownEdit>("StartEdt", "Start &at:", 28, 44, 140);
  distance_ = at.Measure<TUpDownEdit>("DistEdt", "From &text:", 28, 76, 140);
  countBy_ = at.Number<TUpDownEdit>("ModEdt", "Count &by:", 28, 108, 140);
  for (TUpDownEdit* edit : {start_, countBy_}) {
    edit->SetSepDigits(0);
    edit->increment = 1;
  }
  start_->minimum = 1;
  start_->maximum = 32767;
  countBy_->minimum = 1;
  countBy_->maximum = 100;
  distance_->minimum = 0;
  // The limit is kept in twips but the edit counts in the user's unit, so it is converted here.
  distance_->maximum = UserUnitsOf(kMaxLineNumberDistance);
  // "Auto" is the distance 0, and 0 reads as "Auto".
  distance_->SetParseValue([](std::string_view text) -> std::optional<std::int32_t> {
    if (IsAutoText(text)) return 0;
    return std::nullopt;
  });
  // Stepping down to 0 would leave a bare number, so the word is put back to match what Refresh
  // shows.
  distance_->onAfterStep = [this] {
    if (distance_->Value() == 0) distance_->setText(QString::fromStdString(UiText(kTxtAuto)));
  };
  at.Label("Numbering:", 28, 140, nullptr);
  const char* captions[] = {"Restart each &page", "Restart each &section", "&Continuous"};
  const char* names[] = {"PageBtn", "SectBtn", "ContBtn"};
  for (int k = 0; k < 3; ++k) {
    auto* button = new QRadioButton(QString::fromUtf8(captions[k]), this);
    button->setObjectName(QString::fromUtf8(names[k]));
    // Qt's own grouping is off so that all three can be unchecked for a mixed restart. Refresh
    // then keeps at most one checked, and checks a button again if a second click cleared it.
    button->setAutoExclusive(false);
    button->setGeometry(ScaleByUIFont(40), ScaleByUIFont(160 + 24 * k), ScaleByUIFont(200),
                        ScaleByUIFont(22));
    restarts_[k] = button;
    connect(button, &QRadioButton::clicked, this, [this, button] { Changed(button); });
  }
  connect(enable_, &QCheckBox::clicked, this, [this] { Changed(enable_); });
  for (TUpDownEdit* edit : {start_, distance_, countBy_}) {
    edit->onValChange = [this, edit] { Changed(edit); };
  }
  setFixedSize(ScaleByUIFont(260), ScaleByUIFont(270));
  filling_ = false;
  Refresh(nullptr);
}

// Invalid input leaves numbering_ at its last good value, so half-typed text never gets into the
// result.
void TLineNumForm::Changed(QObject* cause) {
  if (filling_) return;
  if (cause == enable_) {
    const Qt::CheckState state = enable_->checkState();
    // Checking the box starts with a count of 1, and clearing it stores 0, which is how "off" is
    // held; the partial state keeps the value mixed.
    numbering_.countBy = state == Qt::PartiallyChecked ? kUndefined : state == Qt::Checked ? 1 : 0;
  } else if (cause == start_ && start_->IsValid()) {
    numbering_.start = start_->Value();
  } else if (cause == distance_ && distance_->IsValid()) {
    numbering_.distance = distance_->Value() == 0 ? 0 : distance_->GetMeasure();
  } else if (cause == countBy_ && countBy_->IsValid()) {
    numbering_.countBy = countBy_->Value();
  }
  for (int k = 0; k < 3; ++k) {
    if (cause == restarts_[k]) numbering_.restart = static_cast<std::int8_t>(k);
  }
  Refresh(cause);
}

void TLineNumForm::Refresh(QObject* cause) {
  filling_ = true;
  const TLineNumbering& n = numbering_;
  enable_->setCheckState(n.countBy == kUndefined ? Qt::PartiallyChecked
                         : n.countBy != 0        ? Qt::Checked
                                                 : Qt::Unchecked);
  const bool on = n.countBy != 0;
  for (QWidget* control : {static_cast<QWidget*>(start_), static_cast<QWidget*>(distance_),
                           static_cast<QWidget*>(countBy_)}) {
    control->setEnabled(on);
  }
  for (QRadioButton* button : restarts_) button->setEnabled(on);
  const auto show = [cause](TUpDownEdit* edit, std::int32_t value, auto&& set) {
    // The edit being typed in is left alone, because rewriting its text would disturb the typing.
    if (edit == cause) return;
    if (value == kUndefined) {
      edit->SetAuto(true);
    } else {
      set(value);
    }
  };
  show(start_, n.start, [this](std::int32_t v) { start_->SetValue(v); });
  // A count of 0 means numbering is off, yet the edit's minimum is 1, so 0 is shown as 1 in the
  // disabled edit.
  show(countBy_, n.countBy, [this](std::int32_t v) { countBy_->SetValue(std::max(v, 1)); });
  show(distance_, n.distance, [this](std::int32_t v) {
    distance_->SetMeasure(v);
    if (v == 0) distance_->setText(QString::fromStdString(UiText(kTxtAuto)));
  });
  for (int k = 0; k < 3; ++k) restarts_[k]->setChecked(n.restart == k);
  filling_ = false;
}

void TLineNumForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // With numbering off the edits are disabled, so their contents must not hold back OK.
  if (ModalResult() != kModalOK || numbering_.countBy == 0) return;
  for (TUpDownEdit* edit : {start_, distance_, countBy_}) {
    // A blank edit is let through, which allows OK while a value is still mixed.
    if (edit->text().trimmed().isEmpty()) continue;
    if (!edit->Validate()) {
      SetModalResult(kModalNone);
      return;
    }
  }
}

bool ExecLineNumbersDialog(TLineNumbering& numbering) {
  TLineNumForm form(numbering);
  if (form.exec() != kModalOK) return false;
  numbering = form.Numbering();
  return true;
}

}  // namespace qm
