// Building dialogs from templates.
#include "ui/dialogs/DialogBuilder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>

#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// Creates a dialog's controls from a template and places them by converting dialog units to
// pixels. The constructor derives the units from the form's font, then passes over the controls
// once in template order, with MakeControl creating each one. That order carries meaning: radio
// groups and label access keys depend on which control follows which. Finished controls are filed
// by id for Control to look up.
constexpr std::uint32_t kStaticCenter = 1, kStaticRight = 2, kStaticNoPrefix = 0x80;
constexpr std::uint32_t kScrollVertical = 1;

}  // namespace

// Multiplies in 64 bits so that large values do not overflow, then drops the fraction: 50 units at
// an average width of 7 give 350 / 4 = 87 pixels.
std::int32_t TDialogUnits::X(std::int32_t units) const {
  return static_cast<std::int32_t>(std::int64_t{units} * averageCharWidth / 4);
}

std::int32_t TDialogUnits::Y(std::int32_t units) const {
  return static_cast<std::int32_t>(std::int64_t{units} * fontHeight / 8);
}

TDialogUnits DialogUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters =
      metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Averages over the 52 letters and rounds to the nearest pixel using whole numbers: a total
  // width of 338 gives 338 / 26 = 13, then (13 + 1) / 2 = 7.
  return {(letters / 26 + 1) / 2, metrics.height()};
}

TTemplateDialog::TTemplateDialog(const TDialogTemplate& dialogTemplate, QWidget* parent)
    : TFormEx(parent), units_(DialogUnitsOf(font())) {
  setWindowTitle(QString::fromStdString(dialogTemplate.caption));
  // A template with a zero or negative size still gives a form of at least one pixel each way.
  setFixedSize(std::max(units_.X(dialogTemplate.width), 1),
               std::max(units_.Y(dialogTemplate.height), 1));

  QButtonGroup* radios = nullptr;
  QLabel* pendingBuddy = nullptr;
  std::vector<QGroupBox*> frames;
  for (const TDialogControl& control : dialogTemplate.controls) {
    QWidget* widget = MakeControl(control);
    // Ids may repeat within a template, and the multimap keeps every control.
    controls_.emplace(control.id, widget);
    if (auto* frame = qobject_cast<QGroupBox*>(widget)) frames.push_back(frame);
    // Radio buttons answer together from one with the group style to the next.
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
      // The first radio button opens a group even without the group style. If A and C of A, B, C,
      // D have the style, A and B exclude each other, and so do C and D.
      if (!radios || (control.style & kStyleGroup)) radios = new QButtonGroup(this);
      radios->addButton(radio);
    }
    // A label's access key moves the focus to the control after it.
    if (pendingBuddy && widget->focusPolicy() != Qt::NoFocus) {
      // The label waits past controls that take no focus, such as frames or other labels, until
      // one can receive it.
      pendingBuddy->setBuddy(widget);
      pendingBuddy = nullptr;
    }
    // With the no-prefix style an ampersand is ordinary text, so the label gets no buddy.
    auto* label = qobject_cast<QLabel*>(widget);
    if (label && control.text.find('&') != std::string::npos &&
        !(control.style & kStaticNoPrefix)) {
      pendingBuddy = label;
    }
  }
  // Frames are siblings of the controls they surround, not their parents. Without lowering, a
  // frame created later would lie over those controls and take their mouse clicks.
  for (QGroupBox* frame : frames) frame->lower();
}

QWidget* TTemplateDialog::Control(std::int32_t id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

// The class picks the kind of widget and the style bits its variant; position, visibility and
// enabling are then set in one place for all. The dialog is the parent and so deletes the widgets.
QWidget* TTemplateDialog::MakeControl(const TDialogControl& control) {
  const QString text = QString::fromStdString(control.text);
  QWidget* widget = nullptr;
  switch (control.classAtom) {
    case kClassButton: {
      // The low four bits hold one button kind as a number, not as separate flags, so they are
      // compared whole. Kinds not named below become push buttons.
      const std::uint32_t kind = control.style & 0xF;
      if (kind == kButtonCheckBox || kind == kButtonAutoCheckBox || kind == kButton3State ||
          kind == kButtonAuto3State) {
        auto* check = new QCheckBox(text, this);
        check->setTristate(kind == kButton3State || kind == kButtonAuto3State);
        widget = check;
      } else if (kind == kButtonRadio || kind == kButtonAutoRadio) {
        widget = new QRadioButton(text, this);
      } else if (kind == kButtonGroupBox) {
        widget = new QGroupBox(text, this);
      } else {
        auto* push = new QPushButton(text, this);
        push->setDefault(kind == kButtonDefPush);
        widget = push;
      }
      break;
    }
    case kClassEdit:
      if (control.style & kEditMultiLine) {
        widget = new QPlainTextEdit(text, this);
      } else {
        auto* edit = new QLineEdit(text, this);
        if (control.style & kEditPassword) edit->setEchoMode(QLineEdit::Password);
        // The upper limit fits a 32-bit int, and the edit owns the validator.
        if (control.style & kEditNumber) edit->setValidator(new QIntValidator(0, 999999999, edit));
        widget = edit;
      }
      break;
    case kClassListBox:
      widget = new QListWidget(this);
      break;
    case kClassScrollBar:
      widget =
          new QScrollBar(control.style & kScrollVertical ? Qt::Vertical : Qt::Horizontal, this);
      break;
    case kClassComboBox: {
      auto* combo = new QComboBox(this);
      // The low two bits give the combo style; every style but the plain drop-down list lets the
      // user type.
      combo->setEditable((control.style & 3) != kComboDropDownList);
      widget = combo;
      break;
    }
    // Classes without a case of their own also end up here, so a widget exists for the shared
    // steps below.
    default: {
      auto* label = new QLabel(this);
      if ((control.style & kStaticKindMask) == kStaticIcon) {
        // The smaller side is used so that the square icon fits the template's box.
        const int size = std::min(units_.X(control.width), units_.Y(control.height));
        label->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size));
      } else {
        label->setText(text);
        label->setWordWrap(true);
        const std::uint32_t align = control.style & kStaticKindMask;
        label->setAlignment(Qt::AlignTop | (align == kStaticCenter  ? Qt::AlignHCenter
                                            : align == kStaticRight ? Qt::AlignRight
                                                                    : Qt::AlignLeft));
      }
      widget = label;
      break;
    }
  }
  const std::int32_t height = control.classAtom == kClassComboBox
                                  ? widget->sizeHint().height()  // the template's is the list's
                                  : units_.Y(control.height);
  widget->setGeometry(units_.X(control.x), units_.Y(control.y),
                      std::max(units_.X(control.width), 0), std::max(height, 0));
  // A control hidden explicitly stays hidden when the dialog is shown.
  widget->setVisible((control.style & kStyleVisible) != 0);
  widget->setEnabled((control.style & kStyleDisabled) == 0);
  return widget;
}

}  // namespace qm
