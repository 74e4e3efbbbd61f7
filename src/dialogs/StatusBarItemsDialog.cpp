/*
 * Edits the live set of status bar items, kept as a bit mask with one bit per row. Each tick makes
 * ItemsChanged rebuild the whole mask from the list, store it and refresh the bar.
 * ExecStatusBarItemsDialog keeps the mask from before and restores it unless the dialog ends with
 * OK.
 */
#include "dialogs/StatusBarItemsDialog.h"

#include <QApplication>
#include <QLabel>
#include <QListWidgetItem>

#include "core/settings/ConfigMan.h"
#include "ui/commands/CommandContext.h"
#include "ui/controls/CheckListBox.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/StatusPanels.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {

namespace {

constexpr std::uint32_t kStatusBarHelpTopic = 223150;


// A reference, so assigning to it changes the program's options directly.
std::int32_t& LiveItems() { return GetConfigMan().Options().view.statusPanels; }

void ShowItemsNow() {
  CommandContext().RequestUiUpdate();
  CommandContext().UpdateUiNow();
}

}  // namespace

TCustomizeStatusBarForm::TCustomizeStatusBarForm(QWidget* parent)
    : TStdDlgForm(parent), list_(new TCheckListBox(this)) {
  setWindowTitle(QStringLiteral("Status Bar"));
  SetHelpTopic(kStatusBarHelpTopic);
  list_->setObjectName(QStringLiteral("CheckListBox"));
  const auto s = [](int n) { return ScaleByUIFont(n); };
  auto* caption = new QLabel(
      QStringLiteral("&Check the items that you would like to be displayed on the status bar:"),
      this);
  caption->setBuddy(list_);
  caption->setWordWrap(true);
  caption->setGeometry(s(10), s(8), s(300), s(32));
  list_->setGeometry(s(10), s(42), s(300), s(346));
  const auto items = static_cast<std::uint32_t>(LiveItems()) | kStatusItemNotifications;
  for (int item = 0; item < kStatusBarItemCount; ++item) {
    list_->addItem(QString::fromStdString(StatusPanelName(item)));
    // Bit n belongs to row n: a mask of 0x5 ticks rows 0 and 2.
    list_->SetChecked(item, (items >> item & 1u) != 0 ? kChecked : kUnchecked);
  }
  // The last row, 20, is the notification bit, which must stay ticked.
  list_->SetItemDisabled(kStatusBarItemCount - 1, true);
  QListWidgetItem* notifications = list_->item(kStatusBarItemCount - 1);
  notifications->setFlags(notifications->flags() & ~Qt::ItemIsEnabled);
  list_->AddSelectAllBox();
  list_->setCurrentRow(0);
  // Set after the rows are filled, so filling them cannot write to the options.
  list_->onClickCheck = [this](TCheckListBox&) { ItemsChanged(); };
  const TDlgButtons& buttons = Buttons();
  setFixedSize(s(320), s(418) + buttons.buttonHeight + buttons.bottomMargin);
}

// Rows 0 and 3 give 0x100009, the notification bit included.
void TCustomizeStatusBarForm::ItemsChanged() {
  std::uint32_t items = kStatusItemNotifications;
  for (int item = 0; item < kStatusBarItemCount; ++item)
    if (list_->GetChecked(item) == kChecked) items |= 1u << item;
  LiveItems() = static_cast<std::int32_t>(items);
  ShowItemsNow();
}

bool ExecStatusBarItemsDialog() {
  const std::int32_t before = LiveItems();
  TCustomizeStatusBarForm form(QApplication::activeWindow());
  if (form.exec() == kModalOK) return true;
  LiveItems() = before;
  ShowItemsNow();
  return false;
}

void InstallStatusBarItemsDialog() {
  ToolWindows().statusBar = [] { ExecStatusBarItemsDialog(); };
}

}  // namespace qm
