/*
 * Lets the user pick one of the clipboard's formats and returns its identifier to the paste
 * command through a registered callback. The list is rebuilt from the clipboard manager on opening
 * and on each clipboard change, which also decides whether OK is enabled. An accepted choice is
 * remembered by its displayed name in the program state and selected again when a later list
 * offers it.
 */
#include "dialogs/PasteSpecialDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>

#include "core/ProgramState.h"
#include "editing/ClipboardManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// The name of the last choice made; none until the first OK.
struct TRememberedPasteChoice {
  QString name;
};

QString& RememberedChoice() { return ProgramState().Part<TRememberedPasteChoice>().name; }

// Each item carries its format identifier under this role, apart from the text the user sees.
constexpr int kFormatRole = Qt::UserRole;

}  // namespace

TPasteSpecialForm::TPasteSpecialForm(QWidget* parent)
    : TStdDlgForm(parent), list_(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Paste Special"));
  const int margin = ScaleByUIFont(10);
  const int width = ScaleByUIFont(240);
  auto* label = new QLabel(QStringLiteral("Paste contents of clipboard &as:"), this);
  label->setBuddy(list_);
  label->setGeometry(margin, margin, width, ScaleByUIFont(18));
  list_->setGeometry(margin, margin + ScaleByUIFont(20), width, ScaleByUIFont(112));
  const TDlgButtons& buttons = Buttons();
  setFixedSize(width + 2 * margin,
               list_->geometry().bottom() + margin + buttons.buttonHeight + buttons.bottomMargin);
  // Comes after the list and its geometry are set up; it fills the list, picks the row and sets
  // the OK button's state.
  Refill();
  // Whoever changes the clipboard, the list follows at once.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { Refill(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
    if (list_->currentItem()) RunCheckInput(list_);
  });
  list_->setFocus();
}

void TPasteSpecialForm::Refill() {
  TClipboardManager& manager = ClipboardManager();
  // The manager may already be open in a caller. Only an opening made here is closed at the end,
  // so the caller's session survives a refill.
  const bool opened = !manager.IsOpen() && manager.Open();
  list_->clear();
  for (const TPasteChoice& choice : PasteChoices(manager)) {
    auto* item = new QListWidgetItem(QString::fromUtf8(choice.name.data(),
                                                       static_cast<int>(choice.name.size())),
                                     list_);
    item->setData(kFormatRole, QString::fromStdString(choice.format));
    if (item->text() == RememberedChoice()) list_->setCurrentItem(item);
  }
  // Falls back to the first row when the remembered name is empty or not offered by this
  // clipboard.
  if (list_->count() > 0 && !list_->currentItem()) list_->setCurrentRow(0);
  Buttons().Button(TDlgButtonKind::kOK)->setEnabled(manager.HasPasteableData());
  if (opened) manager.Close();
}

// Empty when no row is current, which ExecPasteSpecialDialog treats as nothing chosen.
std::string TPasteSpecialForm::ChosenFormat() const {
  const QListWidgetItem* item = list_->currentItem();
  return item ? item->data(kFormatRole).toString().toStdString() : std::string();
}

void TPasteSpecialForm::CheckInput(QObject* sender) {
  // The base class goes first, because the test below looks at the modal result it leaves.
  TStdDlgForm::CheckInput(sender);
  // A double click cannot paste what the OK button refuses.
  if (ModalResult() == kModalOK &&
      (!list_->currentItem() || !Buttons().Button(TDlgButtonKind::kOK)->isEnabled()))
    SetModalResult(kModalNone);
}

// On Cancel the caller's format stays as it was, and the remembered name changes only after a
// non-empty choice.
bool ExecPasteSpecialDialog(std::string& format) {
  TPasteSpecialForm form;
  if (form.exec() != kModalOK) return false;
  format = form.ChosenFormat();
  if (format.empty()) return false;
  RememberedChoice() = form.Formats().currentItem()->text();
  return true;
}

void InstallPasteSpecialDialog() {
  SetPasteSpecialDialog([](std::string& format) { return ExecPasteSpecialDialog(format); });
}

}  // namespace qm
