// The dialog button row.
#include "ui/dialogs/DlgButtons.h"

#include "core/TextLocalization.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// Makes the row of standard buttons along a form's lower right edge and reports their clicks.
// ScaleAndBuild converts the sizes to pixels, Rebuild creates the buttons in the set, and Place
// positions them from the form's current size, so it has to run again after a resize. A click ends
// in Press, which looks up the modal result in the table.
struct TKindInfo {
  TUiText caption;
  int modalResult;
};

constexpr std::array<TKindInfo, 3> kKinds = {{
    {kTxtBtnOK, 1},
    {kTxtBtnApply, 1},
    {kTxtBtnCancel, 2},
}};

}  // namespace

TDlgButton::TDlgButton(TDlgButtonKind kind, QWidget* parent) : QPushButton(parent), kind_(kind) {
  setText(QString::fromStdString(UiText(kKinds[static_cast<std::size_t>(kind)].caption)));
}

TDlgButtons::TDlgButtons(QWidget* form) : form_(form) {}

void TDlgButtons::ScaleAndBuild() {
  // The sizes are scaled in place, so a second call would scale them again; Rebuild alone renews
  // the buttons.
  for (std::int32_t* dimension :
       {&buttonWidth, &buttonHeight, &rightMargin, &bottomMargin, &spacing}) {
    *dimension = ScaleByUIFont(*dimension);
  }
  Rebuild();
}

void TDlgButtons::Rebuild() {
  for (TDlgButton*& button : buttons_) {
    delete button;
    button = nullptr;
  }
  for (std::uint8_t kind = 0; kind < 3; ++kind) {
    // Bit n of the set stands for kind n, so a set of 5 creates kinds 0 and 2.
    if ((buttonSet & (1u << kind)) == 0) continue;
    auto* button = new TDlgButton(static_cast<TDlgButtonKind>(kind), form_);
    buttons_[kind] = button;
    if (kind == 0) button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, button, [this, button] { Press(*button); });
    button->show();
  }
  Place();
}

void TDlgButtons::Place() {
  std::int32_t count = 0;
  for (const TDlgButton* button : buttons_) count += button != nullptr;
  std::int32_t k = 1;
  for (TDlgButton* button : buttons_) {
    if (!button) continue;
    // Counts back from the right edge. In a form 400 wide with two buttons of 80, spacing 8 and
    // margin 10, the buttons start at 222 and 310.
    const std::int32_t left =
        form_->width() - (count - k + 1) * buttonWidth - (count - k) * spacing - rightMargin;
    const std::int32_t top = form_->height() - bottomMargin - buttonHeight;
    button->setGeometry(left, top, buttonWidth, buttonHeight);
    ++k;
  }
}

// OK and Apply give the same modal result, so lastButton_ tells them apart. Both are set before
// onClick runs, so the handler can rely on them.
void TDlgButtons::Press(TDlgButton& button) {
  if (setModalResult) {
    setModalResult(kKinds[static_cast<std::size_t>(button.Kind())].modalResult);
  }
  lastButton_ = static_cast<std::uint8_t>(button.Kind());
  if (onClick) onClick(button);
}

}  // namespace qm
