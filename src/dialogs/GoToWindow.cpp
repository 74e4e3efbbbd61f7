/*
 * Builds the modeless Go To window and moves the caret of the target document from it. Most input
 * ends in Refresh, which reads the document again, adjusts the list of kinds and collects the
 * targets. Go and Previous turn the typed text or the current position into an index, which MoveTo
 * checks and jumps to; bookmarks go by name instead. targets_ is only as fresh as the last
 * Refresh, so both refresh before they use it. One shared window pointer serves opening, the main
 * window's update step and the closer, and is reset when the window is destroyed.
 */
#include "dialogs/GoToWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <array>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "editing/Bookmarks.h"
#include "editing/HeaderFooterEditing.h"
#include "resources/UiTexts.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNumbers.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/ReferenceDialogs.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kGoToHelpTopic = 6100;

struct TKindText {
  const char* item;
  const char* prompt;
};
// Indexed by the numeric value of TGoToKind, so the rows must stay in the order of the
// enumerators.
constexpr std::array<TKindText, kGoToKindCount> kKindTexts{{
    {"Page", "&Enter page number:"},
    {"Section", "&Enter section number:"},
    {"Paragraph", "&Enter paragraph number:"},
    {"Line", "&Enter line number:"},
    {"Bookmark", "&Choose bookmark:"},
    {"Footnote", "&Enter footnote number:"},
    {"Endnote", "&Enter endnote number:"},
    {"Table", "&Enter table number:"},
}};

TGoToForm*& GoToWindowPointer() {
  static TGoToForm* window = nullptr;
  return window;
}

// The kind is kept in the item's user data because row numbers shift: without the "Page" item,
// "Section" stands in row 0 instead of row 1.
QListWidgetItem* KindItem(TGoToKind kind) {
  auto* item = new QListWidgetItem(QString::fromUtf8(kKindTexts[static_cast<std::size_t>(kind)].item));
  item->setData(Qt::UserRole, static_cast<int>(kind));
  return item;
}

}  // namespace

TGoToForm::TGoToForm(QWidget* parent) : TFloatingNonModalForm(parent, 1) {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Go To"));
  setObjectName(QStringLiteral("GoToForm"));
  SetHelpTopic(kGoToHelpTopic);
  const int margin = ScaleByUIFont(8);
  const int row = ScaleByUIFont(22);
  const int listWidth = ScaleByUIFont(120);
  const int right = margin + listWidth + margin;
  const int rightWidth = ScaleByUIFont(230);
  const int buttonWidth = ScaleByUIFont(74);

  auto* kindLabel = new QLabel(QStringLiteral("G&o to:"), this);
  kindLabel->setGeometry(margin, margin, listWidth, row);
  kinds_ = new QListWidget(this);
  kinds_->setObjectName(QStringLiteral("GoToLstBx"));
  kindLabel->setBuddy(kinds_);
  kinds_->setGeometry(margin, margin + row, listWidth, ScaleByUIFont(130));
  for (int kind = 0; kind < kGoToKindCount; ++kind) kinds_->addItem(KindItem(TGoToKind(kind)));
  // The signals are connected further down, so this selection does not call Refresh before the
  // other controls exist.
  kinds_->setCurrentRow(0);

  prompt_ = new QLabel(this);
  prompt_->setObjectName(QStringLiteral("NumLbl"));
  prompt_->setGeometry(right, margin, rightWidth, row);
  number_ = new QLineEdit(this);
  number_->setObjectName(QStringLiteral("NumUpDnEdt"));
  number_->setGeometry(right, margin + row, rightWidth, row);
  names_ = new QComboBox(this);
  names_->setObjectName(QStringLiteral("NameCmbBx"));
  // The same rectangle as the number box; Refresh shows one of the two and hides the other.
  names_->setGeometry(right, margin + row, rightWidth, row);
  sortLabel_ = new QLabel(QStringLiteral("&Sort bookmarks by:"), this);
  sortLabel_->setGeometry(right, margin + 2 * row + margin, rightWidth, row);
  byName_ = new QRadioButton(QStringLiteral("Na&me"), this);
  byName_->setGeometry(right, margin + 3 * row + margin, ScaleByUIFont(80), row);
  byPlace_ = new QRadioButton(QStringLiteral("&Location"), this);
  byPlace_->setGeometry(right + ScaleByUIFont(84), margin + 3 * row + margin, ScaleByUIFont(90), row);
  sortLabel_->setBuddy(byName_);

  // The list starts at margin + row, so the buttons begin one row height above its lower edge.
  const int buttonsTop = margin + row + ScaleByUIFont(130) - row;
  const int width = right + rightWidth + margin;
  previous_ = new QPushButton(QStringLiteral("&Previous"), this);
  previous_->setObjectName(QStringLiteral("PrevBtn"));
  go_ = new QPushButton(QStringLiteral("&Next"), this);
  go_->setObjectName(QStringLiteral("GoToBtn"));
  go_->setDefault(true);
  go_->setAutoDefault(true);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("CloseBtn"));
  close->setGeometry(width - margin - buttonWidth, buttonsTop, buttonWidth, row + 2);
  // Positions are counted from the right edge; the terms in margin leave half a margin between
  // neighbouring buttons.
  go_->setGeometry(width - 2 * (margin + buttonWidth) + margin / 2, buttonsTop, buttonWidth, row + 2);
  previous_->setGeometry(width - 3 * (margin + buttonWidth) + margin, buttonsTop, buttonWidth,
                         row + 2);
  setFixedSize(width, buttonsTop + row + 2 + margin);

  // Refresh itself inserts, removes and selects rows, and loading_ keeps those changes out of
  // here. A row the user picks empties the number, which was meant for the former kind.
  connect(kinds_, &QListWidget::currentRowChanged, this, [this] {
    if (loading_) return;
    number_->clear();
    Refresh();
  });
  // textEdited comes only from the user's typing, so the clear() calls in this class do not start
  // another Refresh.
  connect(number_, &QLineEdit::textEdited, this, [this] { Refresh(); });
  connect(number_, &QLineEdit::returnPressed, this, [this] { Go(); });
  connect(go_, &QPushButton::clicked, this, [this] { Go(); });
  connect(previous_, &QPushButton::clicked, this, [this] { Previous(); });
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
  const auto sort = [this](bool byName) {
    if (loading_) return;
    SetBookmarksSortedByName(byName);
    CommandContext().RequestUiUpdate();
    // The emptied box differs from any list that has names, so Refresh fills it again and selects
    // the first entry of the new order.
    names_->clear();
    Refresh();
  };
  // clicked, unlike toggled, is not sent by the setChecked calls in Refresh.
  connect(byName_, &QRadioButton::clicked, this, [sort] { sort(true); });
  connect(byPlace_, &QRadioButton::clicked, this, [sort] { sort(false); });
}

TGoToKind TGoToForm::Kind() const {
  const QListWidgetItem* item = kinds_->currentItem();
  // Without a current item the answer is a kind that stays listed in every view, as Refresh takes
  // out only "Page".
  return item ? static_cast<TGoToKind>(item->data(Qt::UserRole).toInt()) : kGoToSection;
}

void TGoToForm::SetKind(TGoToKind kind) {
  for (int i = 0; i < kinds_->count(); ++i) {
    if (kinds_->item(i)->data(Qt::UserRole).toInt() != kind) continue;
    // Without the blocker the row change would run a Refresh here and the call below a second one.
    const QSignalBlocker blocker(kinds_);
    kinds_->setCurrentRow(i);
    number_->clear();
  }
  Refresh();
}

void TGoToForm::Refresh() {
  TDoc* document = CommandTargetDoc();
  // Keeps the row changes below from reaching the list's handler, which would clear the typed
  // number and enter Refresh again.
  loading_ = true;
  // The "Page" item is offered in page layout only; the kind stays.
  const TGoToKind kind = Kind();
  const bool pages = document && document->ViewMode == 0;
  const bool listed = kinds_->count() > 0 && kinds_->item(0)->data(Qt::UserRole).toInt() == kGoToPage;
  if (pages && !listed) {
    kinds_->insertItem(0, KindItem(kGoToPage));
  } else if (!pages && listed) {
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete kinds_->takeItem(0);
  }
  // Adding or removing row 0 moves the other rows, so the selection is found again by kind and not
  // by number.
  for (int i = 0; i < kinds_->count(); ++i) {
    if (kinds_->item(i)->data(Qt::UserRole).toInt() == kind) kinds_->setCurrentRow(i);
  }
  if (kinds_->currentRow() < 0) kinds_->setCurrentRow(0);
  // Read again, because the kind taken above may have been "Page", whose item can be gone by now.
  const TGoToKind shown = Kind();
  prompt_->setText(QString::fromUtf8(kKindTexts[static_cast<std::size_t>(shown)].prompt));
  const bool bookmarks = shown == kGoToBookmark;
  number_->setVisible(!bookmarks);
  names_->setVisible(bookmarks);
  sortLabel_->setVisible(bookmarks);
  byName_->setVisible(bookmarks);
  byPlace_->setVisible(bookmarks);
  prompt_->setBuddy(bookmarks ? static_cast<QWidget*>(names_) : number_);
  // Drops the positions of the former kind or document, so none remain for bookmarks or when no
  // document is there.
  targets_ = {};
  if (bookmarks) {
    QStringList names;
    if (document) {
      for (const TField* bookmark : Bookmarks(*document, BookmarksSortedByName()))
        names << QString::fromStdU16String(bookmark->text);
    }
    QStringList listed_names;
    for (int i = 0; i < names_->count(); ++i) listed_names << names_->itemText(i);
    // The box is refilled only when the names or their order changed; otherwise each update step
    // would throw away the user's choice.
    if (names != listed_names) {
      names_->clear();
      names_->addItems(names);
      names_->setCurrentIndex(names.isEmpty() ? -1 : 0);
    }
    byName_->setChecked(BookmarksSortedByName());
    byPlace_->setChecked(!BookmarksSortedByName());
    previous_->setEnabled(false);
    go_->setText(QStringLiteral("&Go"));
    go_->setEnabled(!names.isEmpty());
  } else {
    if (document) targets_ = CollectGoToTargets(*document, shown);
    const bool empty = number_->text().isEmpty();
    // With no notes or tables in the document a typed number has nowhere to go: the caption stays
    // "Next" and the button is disabled, even with text in the box.
    const bool countedOnly = shown == kGoToFootnote || shown == kGoToEndnote || shown == kGoToTable;
    if (empty || (countedOnly && targets_.places.empty())) {
      go_->setText(QStringLiteral("&Next"));
      // current is a zero-based index: with a maximum of 5, index 3 still allows a step (4 < 5)
      // and index 4 does not.
      go_->setEnabled(document && !targets_.places.empty() && targets_.current + 1 < targets_.Maximum());
    } else {
      go_->setText(QStringLiteral("&Go"));
      go_->setEnabled(document != nullptr);
    }
    previous_->setEnabled(document && empty && targets_.current >= 1);
  }
  loading_ = false;
}

void TGoToForm::MoveTo(int index) {
  TDoc* document = CommandTargetDoc();
  // The check comes before the cast to an unsigned index, which would turn -1 into a huge number.
  if (!document || index < 0 || index >= targets_.Maximum()) return;
  GoToPlace(*document, targets_.places[static_cast<std::size_t>(index)]);
}

void TGoToForm::Go() {
  TDoc* document = CommandTargetDoc();
  // Enter in the number box calls this directly, so the button's state has to be checked here too.
  if (!document || !go_->isEnabled()) return;
  if (Kind() == kGoToBookmark) {
    GoToBookmark(*document, names_->currentText().toStdU16String(), true, nullptr);
    names_->setFocus();
    return;
  }
  // The caret may have moved since the last update, and a typed step is counted from
  // targets_.current.
  Refresh();
  const std::u16string text = number_->text().trimmed().toStdU16String();
  const std::optional<int> index = GoToTargetIndex(text, targets_.current, targets_.Maximum());
  if (!index) {
    // A maximum of 0 is shown as 1, so the range does not read "1 to 0".
    UserInterface().MessageBox(
        FormatUiText(kTxtNumberMustBetween, "1", std::to_string(std::max(1, targets_.Maximum()))),
        TMsgKind::kWarning, kBtnOK);
    number_->setFocus();
    number_->selectAll();
    return;
  }
  MoveTo(*index);
  // The sign stays, so that Go again repeats the step.
  Refresh();
  number_->setFocus();
}

void TGoToForm::Previous() {
  if (!previous_->isEnabled()) return;
  // The fresh position may already be the first target; current 0 then gives -1, which MoveTo
  // ignores.
  Refresh();
  MoveTo(targets_.current - 1);
  Refresh();
  number_->setFocus();
}

TGoToForm* ExistingGoToWindow() { return GoToWindowPointer(); }

void ShowGoToWindow(std::int32_t kind) {
  TDoc* document = CommandTargetDoc();
  // Done before the Refresh below, which collects the targets from the document.
  if (document && document->EditedHeaderFooter) ExecuteCommand(kCmdHeaderFooter);
  TGoToForm*& window = GoToWindowPointer();
  if (!window) {
    window = new TGoToForm(MainWindow());
    // With the pointer reset, the next call makes a new window, and the update step and the closer
    // find nothing to touch.
    QObject::connect(window, &QObject::destroyed, [] { GoToWindowPointer() = nullptr; });
    if (TMainWindow* main = MainWindow()) {
      // The step looks the window up on each run instead of capturing it, as it may have been
      // destroyed. A hidden window is passed over, which saves collecting its targets.
      main->JoinUpdateStep("go to window", [] {
        if (TGoToForm* shown = GoToWindowPointer(); shown && shown->isVisible()) shown->Refresh();
      });
    }
  }
  // Both branches end in a Refresh, which a window that was hidden needs because it missed the
  // update steps.
  if (kind >= 0 && kind < kGoToKindCount) {
    window->SetKind(static_cast<TGoToKind>(kind));
  } else {
    window->Refresh();
  }
  window->ShowFloating(true);
  window->show();
  window->raise();
  window->activateWindow();
  window->NumberEdit().setFocus();
}

void InstallGoToWindow() {
  // Takes the present set and replaces one entry, so the other dialogs in it are kept.
  TReferenceDialogs dialogs = ReferenceDialogs();
  dialogs.goTo = ShowGoToWindow;
  SetReferenceDialogs(std::move(dialogs));
  // Its positions point into the body: entering a header closes it.
  AddNavigationWindowCloser([] {
    if (TGoToForm* window = GoToWindowPointer()) window->hide();
  });
}

}  // namespace qm
