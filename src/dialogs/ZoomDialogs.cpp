/*
 * Runs two forms built from the same seven zoom buttons and percent box. The first applies each
 * choice to the document through the zoom command and then redraws its controls from the
 * document's view, so the view, not the form, holds the current zoom. The second keeps its choice
 * in one number, redraws from that, and hands it over only on OK. In both, a flag raised during a
 * redraw keeps the percent box's change callback from being taken as user input.
 */
#include "dialogs/ZoomDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ViewCommands.h"
#include "ui/commands/ZoomCommands.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {

namespace {

constexpr std::uint32_t kZoomHelpTopic = 215100;
// The index in this list identifies a button throughout: the first three match kButtonPercents,
// the rest are turned into fit kinds by KindOfButton. A change of order must be made in all of
// these together.
constexpr std::array<const char*, kZoomButtonCount> kButtonCaptions = {
    "&200%", "&100%", "&75%", "&Page width", "&Text width", "&Whole pages", "Tw&o pages"};
constexpr std::array<std::int32_t, kFirstFitButton> kButtonPercents = {200, 100, 75};
// The document's draft views.
constexpr std::uint8_t kDraftView = 1;
constexpr std::uint8_t kDraftWrappedView = 2;

// Fit kinds start at 1 because 0 means a plain percentage: button 3 gives 1 and button 6 gives 4.
std::uint8_t KindOfButton(int index) { return static_cast<std::uint8_t>(index - kFirstFitButton + 1); }

// The default zoom a button stands for: a percentage, or the negated kind.
std::int32_t DefaultOfButton(int index) {
  // The sign keeps both sorts apart in one number: button 1 gives 100, button 4 gives -2. Zero is
  // left free for no default at all.
  return index < kFirstFitButton ? kButtonPercents[static_cast<std::size_t>(index)]
                                 : -static_cast<std::int32_t>(KindOfButton(index));
}

TUpDownEdit* PercentBox(QWidget* parent) {
  auto* box = new TUpDownEdit(parent);
  box->setObjectName(QStringLiteral("Edt"));
  box->minimum = kMinZoom;
  box->maximum = kMaxZoom;
  box->increment = 10;
  box->SetSepDigits(0);
  box->SetTailString("%");
  return box;
}

// The buttons in a group, percentages left and fit kinds right; their
// state is the dialog's to set, so none switches the others off.
std::array<QRadioButton*, kZoomButtonCount> ZoomButtons(QGroupBox& group) {
  const auto s = [](int n) { return ScaleByUIFont(n); };
  std::array<QRadioButton*, kZoomButtonCount> buttons{};
  for (int index = 0; index < kZoomButtonCount; ++index) {
    auto* button = new QRadioButton(QString::fromUtf8(kButtonCaptions[static_cast<std::size_t>(index)]),
                                    &group);
    button->setAutoExclusive(false);
    button->setObjectName(QStringLiteral("Btn%1").arg(index));
    const bool fit = index >= kFirstFitButton;
    const int row = fit ? index - kFirstFitButton : index;
    // Both columns start at the same height: button 2 sits in the left one at 22 + 2 * 24 = 70,
    // which leaves room for the percent box that the forms place at 96.
    button->setGeometry(fit ? s(120) : s(12), s(22) + row * s(24), s(110), s(20));
    buttons[static_cast<std::size_t>(index)] = button;
  }
  return buttons;
}

}  // namespace

TZoomForm::TZoomForm(TDoc& document, QWidget* parent)
    : TStdDlgForm(parent),
      document_(document),
      default_(new QPushButton(QStringLiteral("&Default..."), this)) {
  setWindowTitle(QStringLiteral("Zoom"));
  SetHelpTopic(kZoomHelpTopic);
  const auto s = [](int n) { return ScaleByUIFont(n); };
  auto* group = new QGroupBox(QStringLiteral("Zoom to"), this);
  group->setGeometry(s(10), s(8), s(240), s(132));
  buttons_ = ZoomButtons(*group);
  edit_ = PercentBox(group);
  edit_->setGeometry(s(12), s(96), s(70), s(22));
  default_->setObjectName(QStringLiteral("DefaultBtn"));
  const TDlgButtons& buttons = Buttons();
  default_->setGeometry(s(10), s(150), s(90), buttons.buttonHeight);
  setFixedSize(s(260), s(150) + 2 * buttons.buttonHeight + s(8) + buttons.bottomMargin);

  const std::uint8_t mode = document.ViewMode;
  if (mode == kDraftView || mode == kDraftWrappedView) {
    // Both draft views rule out page width, whole pages and two pages; the wrapped one also rules
    // out text width, which leaves the percentages.
    for (int index : {3, 5, 6}) buttons_[static_cast<std::size_t>(index)]->setEnabled(false);
    if (mode == kDraftWrappedView) buttons_[4]->setEnabled(false);
  }
  for (int index = 0; index < kZoomButtonCount; ++index) {
    // The clicked signal comes from the user's clicks and not from setChecked, so Refresh can set
    // the buttons without applying a zoom again.
    connect(buttons_[static_cast<std::size_t>(index)], &QRadioButton::clicked, this, [this, index] {
      if (index < kFirstFitButton) {
        Apply(kButtonPercents[static_cast<std::size_t>(index)], 0);
      } else {
        // A fit kind sends the current percentage along with it, since the command value carries
        // both.
        Apply(ViewOf(document_).Zoom, KindOfButton(index));
      }
    });
  }
  edit_->onValChange = [this] {
    // Input that is not valid yet, such as a half-typed number, is left alone until it becomes
    // valid.
    if (!refreshing_ && edit_->IsValid()) Apply(edit_->Value(), 0);
  };
  // This changes the default zoom in the options as soon as the inner dialog ends with OK;
  // cancelling the Zoom dialog later restores the document's zoom only.
  connect(default_, &QPushButton::clicked, this,
          [] { ExecDefaultZoomDialog(GetConfigMan().Options().view.defaultZoom); });
  Refresh();
}

// Kind 0 asks for the plain percentage. The command acts on the command target, and Refresh then
// shows what the view holds afterwards, whatever was asked for.
void TZoomForm::Apply(std::int32_t percent, std::uint8_t kind) {
  TCommandValue value;
  value.number = percent;
  value.kind = kind;
  GetCommandManager().ExecuteValue(kCmdZoomValue, value);
  Refresh();
}

void TZoomForm::Refresh() {
  refreshing_ = true;
  const TDocView& view = ViewOf(document_);
  // The box keeps what the user is typing.
  if (!edit_->hasFocus() || edit_->Value() != view.Zoom) edit_->SetValue(view.Zoom);
  for (int index = 0; index < kZoomButtonCount; ++index) {
    // A percentage button lights only while no fit is active: at 100% reached through text width,
    // button 4 is on and button 1 is off.
    const bool on = index < kFirstFitButton
                        ? view.ZoomFit == 0 && view.Zoom == kButtonPercents[static_cast<std::size_t>(index)]
                        : view.ZoomFit == KindOfButton(index);
    buttons_[static_cast<std::size_t>(index)]->setChecked(on);
  }
  refreshing_ = false;
}

void TZoomForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // An OK is taken back when the typed percentage fails validation, so the form stays open.
  if (ModalResult() == kModalOK && !edit_->Validate()) SetModalResult(kModalNone);
}

// The whole choice lives in value_: a positive number is a percentage, a negative one a fit kind,
// and 0 means no default zoom. Each handler changes it and calls Refresh, which derives the state
// of all controls from it.
TDefZoomForm::TDefZoomForm(std::int32_t defaultZoom, QWidget* parent)
    : TStdDlgForm(parent),
      value_(defaultZoom),
      check_(new QCheckBox(QStringLiteral("&Always open documents with specified zoom:"), this)) {
  setWindowTitle(QStringLiteral("Default Zoom"));
  SetHelpTopic(kZoomHelpTopic);
  const auto s = [](int n) { return ScaleByUIFont(n); };
  check_->setObjectName(QStringLiteral("ChkBx"));
  check_->setGeometry(s(10), s(8), s(280), s(20));
  auto* group = new QGroupBox(this);
  group->setGeometry(s(10), s(32), s(240), s(132));
  buttons_ = ZoomButtons(*group);
  edit_ = PercentBox(group);
  edit_->setGeometry(s(12), s(96), s(70), s(22));
  const TDlgButtons& buttons = Buttons();
  setFixedSize(s(300), s(174) + buttons.buttonHeight + buttons.bottomMargin);

  connect(check_, &QCheckBox::clicked, this, [this](bool on) {
    // Ticking the box starts from 100; unticking drops the earlier percentage or fit kind.
    value_ = on ? 100 : 0;
    Refresh();
  });
  edit_->onValChange = [this] {
    if (refreshing_ || !edit_->IsValid()) return;
    value_ = edit_->Value();
    Refresh();
  };
  for (int index = 0; index < kZoomButtonCount; ++index) {
    connect(buttons_[static_cast<std::size_t>(index)], &QRadioButton::clicked, this, [this, index] {
      value_ = DefaultOfButton(index);
      Refresh();
    });
  }
  Refresh();
}

void TDefZoomForm::Refresh() {
  refreshing_ = true;
  const bool on = value_ != 0;
  check_->setChecked(on);
  if (value_ > 0) {
    if (!edit_->hasFocus() || edit_->Value() != value_) edit_->SetValue(value_);
  } else {
    // No percentage applies here, so the box goes to its auto state. As refreshing_ is set, the
    // 100 written on the way cannot replace a value such as -2.
    edit_->SetValue(100);
    edit_->SetAuto(true);
  }
  edit_->setEnabled(on);
  for (int index = 0; index < kZoomButtonCount; ++index) {
    QRadioButton& button = *buttons_[static_cast<std::size_t>(index)];
    button.setEnabled(on);
    // With value_ at 0 no button matches, as none stands for zero; 150 matches none either and
    // shows in the percent box alone.
    button.setChecked(value_ == DefaultOfButton(index));
  }
  refreshing_ = false;
}

void TDefZoomForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // A fit kind leaves the percent box in its auto state, so that state has to pass here. Without a
  // default zoom the box is not checked.
  if (ModalResult() == kModalOK && check_->isChecked() && !edit_->ValidateAllowAuto())
    SetModalResult(kModalNone);
}

void ExecZoomDialog(TDoc& document) {
  // Percentage and fit kind are saved before the form exists, because its choices reach the
  // document while it is open.
  const std::int32_t percent = ViewOf(document).Zoom;
  const std::uint8_t kind = ViewOf(document).ZoomFit;
  TZoomForm form(document, QApplication::activeWindow());
  // On OK nothing is left to do, the last choice being applied already. Any other ending sends the
  // saved pair through the same command.
  if (form.exec() == kModalOK) return;
  TCommandValue value;
  value.number = percent;
  value.kind = kind;
  GetCommandManager().ExecuteValue(kCmdZoomValue, value);
}

bool ExecDefaultZoomDialog(std::int32_t& defaultZoom) {
  TDefZoomForm form(defaultZoom, QApplication::activeWindow());
  if (form.exec() != kModalOK) return false;
  // The caller's number is written only here, so it keeps its old value on Cancel.
  defaultZoom = form.Value();
  return true;
}

void InstallZoomDialogs() {
  // Hooks both dialogs into the tables through which the view commands and tool windows reach
  // them.
  ViewDialogs().zoom = ExecZoomDialog;
  ToolWindows().defaultZoom = ExecDefaultZoomDialog;
}

}  // namespace qm
