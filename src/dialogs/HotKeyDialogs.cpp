/*
 * Lets the user give one hot key to one target, either by pressing it or by picking it from a list
 * of unused keys. THotKeyForm holds the key box. Its "..." button runs chooseKey, by default the
 * list form, and puts the result in the box. On OK, CheckInput passes a new key through
 * KeyMayBeGiven, which can keep the dialog open or take the key from its present owner. The Exec
 * functions write the caller's key only after OK, and InstallHotKeyDialogs hooks them into the
 * windows that need them.
 */
#include "dialogs/HotKeyDialogs.h"

#include <QApplication>
#include <QLabel>

#include <utility>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "dialogs/SymbolsWindow.h"
#include "resources/UiTexts.h"
#include "ui/commands/FormatPalette.h"
#include "ui/controls/HotKeyBox.h"
#include "ui/dialogs/HotKeysForm.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

QString KeyQString(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// ---- Choose Hot Key ----

TChooseHotKeyForm::TChooseHotKeyForm(bool withTwoStroke, QWidget* parent)
    : TStdDlgForm(parent), list_(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Choose Hot Key"));
  list_->setObjectName(QStringLiteral("LstBx"));
  const auto s = [](int n) { return ScaleByUIFont(n); };
  list_->setGeometry(s(8), s(8), s(175), s(212));
  const TDlgButtons& buttons = Buttons();
  const int bottom = s(228);
  setFixedSize(s(191), bottom + buttons.buttonHeight + buttons.bottomMargin);

  // Rows are added in the order of keys_, so a row number is also an index into keys_. Sorting or
  // filtering the list alone would make ChosenKey return the wrong key.
  GetHotKeyManager().ListFreeKeys(keys_, withTwoStroke);
  for (const THotKey key : keys_) list_->addItem(KeyQString(HotKeyToText(key)));
  if (!keys_.empty()) list_->setCurrentRow(0);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { RunCheckInput(list_); });
}

THotKey TChooseHotKeyForm::ChosenKey() const {
  // With no current row Qt gives -1, which the range test turns into 0, the value for no key.
  const int row = list_->currentRow();
  return row >= 0 && row < static_cast<int>(keys_.size()) ? keys_[static_cast<std::size_t>(row)]
                                                           : 0;
}

bool ExecChooseHotKeyDialog(THotKey& key, bool withTwoStroke) {
  TChooseHotKeyForm form(withTwoStroke, QApplication::activeWindow());
  // OK with nothing selected, as with an empty list, counts as a cancel and leaves the caller's
  // key untouched.
  if (form.exec() != kModalOK || form.ChosenKey() == 0) return false;
  key = form.ChosenKey();
  return true;
}

// ---- Hot Key ----

THotKeyForm::THotKeyForm(THotKey key, std::string target, bool withTwoStroke, QWidget* parent)
    : TStdDlgForm(parent),
      openingKey_(key),
      target_(std::move(target)),
      hotKey_(new THotKeyBox(this)),
      choose_(new QPushButton(QStringLiteral("..."), this)),
      clear_(new QPushButton(QStringLiteral("Clear"), this)) {
  setWindowTitle(QStringLiteral("Hot Key"));
  hotKey_->setObjectName(QStringLiteral("HotKey"));
  clear_->setObjectName(QStringLiteral("ClearBtn"));
  const auto s = [](int n) { return ScaleByUIFont(n); };
  auto* label = new QLabel(QStringLiteral("Hot key:"), this);
  label->setBuddy(hotKey_);
  label->setGeometry(s(10), s(12), s(60), s(21));
  hotKey_->setGeometry(s(72), s(12), s(150), s(21));
  hotKey_->allowTwoStrokes = withTwoStroke;
  hotKey_->SetKey(key);
  choose_->setGeometry(s(225), s(12), s(24), s(21));
  choose_->setToolTip(KeyQString(UiText(kTxtChooseListUnusedHotKeys)));
  clear_->setGeometry(s(254), s(12), s(60), s(21));
  auto* help = new QLabel(
      QStringLiteral("Click the \"Hot key\" box above, and press\n"
                     "the required hot key on your keyboard.\n"
                     "Or click the three dots button in this dialog,\n"
                     "to choose from the list of unused hot keys."),
      this);
  help->setGeometry(s(10), s(44), s(304), s(64));
  help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const TDlgButtons& buttons = Buttons();
  const int bottom = s(116);
  setFixedSize(s(324), bottom + buttons.buttonHeight + buttons.bottomMargin);

  connect(choose_, &QPushButton::clicked, this, [this] {
    THotKey chosen = 0;
    if (chooseKey(chosen, hotKey_->allowTwoStrokes)) hotKey_->SetKey(chosen);
    // Focus goes back to the box whether or not a key was chosen, so the next key press lands
    // there and not on the button.
    hotKey_->setFocus();
  });
  connect(clear_, &QPushButton::clicked, this, [this] {
    hotKey_->Clear();
    hotKey_->setFocus();
  });
  hotKey_->setFocus();
}

THotKey THotKeyForm::Key() const { return hotKey_->Key(); }

void THotKeyForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  const THotKey key = Key();
  // A cleared box and the key the dialog opened with pass without questions. Without the second
  // test, a target that already holds its key would be asked to take it from itself.
  if (key == 0 || key == openingKey_) return;
  if (!KeyMayBeGiven(key)) {
    // Withdrawing the OK result is what keeps the dialog open for another key.
    SetModalResult(kModalNone);
    hotKey_->setFocus();
  }
}

// Reserved keys are refused before any owner is looked up, and a key without an owner passes
// silently. For an owned key, Yes takes it from the owner at once, while the dialog is still
// closing; giving it to the new target is left to the caller.
bool THotKeyForm::KeyMayBeGiven(THotKey key) {
  const std::string text = HotKeyToText(key);
  if (IsReservedHotKey(key)) {
    UserInterface().MessageBox(FormatUiText(kTxtHotKeyReservedChooseAnother, text),
                               TMsgKind::kInformation, kBtnOK);
    return false;
  }
  THotKeyManager& manager = GetHotKeyManager();
  const THotKeyOwner owner = manager.OwnerOfKey(key);
  if (owner.kind == THotKeyOwner::kNone) return true;
  const std::string question =
      FormatUiText(kTxtHotKeyAlreadyAssignedCommand, text, manager.OwnerName(owner)) + "\r" +
      FormatUiText(kTxtReassignHotKeyCommand, target_);
  if (UserInterface().MessageBox(question, TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes)
    return false;
  manager.TakeKeyFrom(owner, key);
  return true;
}

bool ExecHotKeyDialog(THotKey& key, const std::string& target, bool withTwoStroke) {
  THotKeyForm form(key, target, withTwoStroke, QApplication::activeWindow());
  if (form.exec() != kModalOK) return false;
  key = form.Key();
  return true;
}

void InstallHotKeyDialogs() {
  SetSymbolHotKeyDialog([](THotKey& key, const std::string& target) {
    return ExecHotKeyDialog(key, target, true);
  });
  // The palette hook is set only if the palette exists by the time this runs. It allows
  // single-stroke keys only, while the symbol hook above also allows two-stroke ones.
  if (TFormatPalette* palette = ProgramFormatPalette()) {
    palette->Host().hotKey = [](THotKey& key, const std::string& target) {
      return ExecHotKeyDialog(key, target, false);
    };
  }
  SetChooseHotKeyDialog(ExecChooseHotKeyDialog);
}

}  // namespace qm
