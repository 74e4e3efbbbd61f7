/*
 * Asks for a pair of keyboard layouts and gives the text conversion its access to the desktop's
 * layouts. The form shows the same layouts in two lists, whose row numbers are the manager's
 * indexes, and moves one list when the other lands on its row. The Exec function runs the form and
 * writes the rows back through its reference arguments. The installed callbacks share
 * LayoutManager(): one reloads it, one asks, one switches the layout.
 */
#include "dialogs/KeyboardLayoutDialog.h"

#include <QApplication>
#include <QLabel>

#include "core/Languages.h"
#include "editing/TextConversion.h"
#include "platform/gui/KeyboardGroup.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

TChooseKeyLayoutForm::TChooseKeyLayoutForm(TLayoutManager& layouts, int source, int destination,
                                           QWidget* parent)
    : TStdDlgForm(parent), source_(new QListWidget(this)), destination_(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Convert Between Keyboard Layouts"));
  const int margin = ScaleByUIFont(8);
  const int width = ScaleByUIFont(280);
  const int row = ScaleByUIFont(20);
  const int listHeight = ScaleByUIFont(110);
  int y = margin;
  // Each call moves y down past its caption and list, so the second pair lands below the first and
  // the final y gives the dialog's height.
  const auto place = [&](const char* caption, QListWidget* list) {
    auto* label = new QLabel(QString::fromUtf8(caption), this);
    label->setBuddy(list);
    label->setGeometry(margin, y, width, row);
    list->setGeometry(margin, y + row, width, listHeight);
    y += row + listHeight + margin;
    for (int i = 0; i < layouts.Count(); ++i) {
      auto* item =
          new QListWidgetItem(QString::fromStdString(GetLanguageName(layouts.LanguageAt(i))), list);
      item->setData(Qt::UserRole, i);
    }
    connect(list, &QListWidget::itemDoubleClicked, this,
            [this, list](QListWidgetItem*) { RunCheckInput(list); });
  };
  place("Keyboard layout &wrongly used to type text:", source_);
  place("Keyboard layout to be u&sed to type text:", destination_);
  // The rows are set before the signals are connected, so the preselection doesn't run Chosen.
  source_->setCurrentRow(source);
  destination_->setCurrentRow(destination);
  connect(source_, &QListWidget::currentRowChanged, this,
          [this] { Chosen(*source_, *destination_); });
  connect(destination_, &QListWidget::currentRowChanged, this,
          [this] { Chosen(*destination_, *source_); });

  TDlgButtons& buttons = Buttons();
  buttons.ScaleAndBuild();
  setFixedSize(width + 2 * margin, y + buttons.bottomMargin + buttons.buttonHeight);
  buttons.Place();
  source_->setFocus();
}

// Moving the other list calls this again with the lists swapped; the rows differ by then, so that
// call returns at once. Choosing row 0 while the other is on 0 sends it to 1; choosing 2 while it
// is on 2 sends it to 0. With a single layout both lists stay where they are.
void TChooseKeyLayoutForm::Chosen(QListWidget& list, QListWidget& other) {
  const int chosen = list.currentRow();
  if (chosen < 0 || other.currentRow() != chosen) return;
  for (int i = 0; i < other.count(); ++i) {
    if (i != chosen) {
      other.setCurrentRow(i);
      return;
    }
  }
}

bool ExecChooseKeyLayoutDialog(TLayoutManager& layouts, int& source, int& destination) {
  TChooseKeyLayoutForm form(layouts, source, destination, QApplication::activeWindow());
  // Anything but OK leaves the caller's two indexes untouched.
  if (form.exec() != kModalOK) return false;
  source = form.Source().currentRow();
  destination = form.Destination().currentRow();
  return source >= 0 && destination >= 0;
}

void InstallKeyboardLayoutServices() {
  TTextConversionServices services;
  // Read afresh for each conversion: the user may have changed the layouts
  // or switched between them since.
  services.layouts = []() -> TLayoutManager* {
    TLayoutManager& layouts = LayoutManager();
    layouts.Load();
    if (const std::optional<int> group = platform::ActiveKeyboardGroup()) layouts.SetActive(*group);
    return &layouts;
  };
  services.confirmLayouts = [](TLayoutChoice& choice) {
    return ExecChooseKeyLayoutDialog(LayoutManager(), choice.from, choice.to);
  };
  services.activateLayout = [](int index) {
    // The manager's active layout follows only when the switch succeeded, so it doesn't claim a
    // layout the desktop refused.
    if (platform::LockKeyboardGroup(index)) LayoutManager().SetActive(index);
  };
  SetTextConversionServices(std::move(services));
}

}  // namespace qm
