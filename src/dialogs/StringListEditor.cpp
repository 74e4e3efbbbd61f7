/*
 * Edits a list of strings kept in sorted order in a record, with a list widget whose rows match
 * the record's items index by index. Adding and deleting change both at the same position; loading
 * and clearing refill the widget. The user enters text in a line or picks from a box of predefined
 * items: choosing a row copies it to the line, and typing scrolls the list to a match.
 * liveChanges_ is switched off while the code itself changes the list or the line, so that the two
 * do not answer each other. The caller's list is replaced only on OK.
 */
#include "dialogs/StringListEditor.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <utility>

#include "core/Files.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/CharClasses.h"
#include "core/text/Unicode.h"
#include "resources/UiTexts.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/ScreenUnits.h"
#include "language/SpellServices.h"

namespace qm {

namespace {

constexpr int kStringListOptionalCloseWithoutAdding = 35;

QString ListEditorQString(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

void PlaceScaled(QWidget& control, int x, int y, int width, int height) {
  control.setGeometry(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(width),
                      ScaleByUIFont(height));
}

// ---- The record ----

TStringListEditRecord::TStringListEditRecord(std::vector<std::u16string> items,
                                             TStringListCheck accept)
    : items_(std::move(items)), accept_(std::move(accept)) {
  // The binary searches in IndexOf and Add depend on this order.
  SortStringList(items_);
}

// The binary search finds where the entry would stand, and the item there counts only if it is
// identical. In ant, bee, cat the entry "bee" gives 1, while "bat" also lands on "bee" and gives
// -1.
int TStringListEditRecord::IndexOf(const std::u16string& entry) const {
  const auto it = std::lower_bound(items_.begin(), items_.end(), entry,
                                   [](const std::u16string& a, const std::u16string& b) {
                                     return StringListLess(a, b);
                                   });
  return it != items_.end() && *it == entry ? static_cast<int>(it - items_.begin()) : -1;
}

// Ignores case and goes through the items from the top, so the first match wins. An empty prefix
// matches the first item of a list that has one.
int TStringListEditRecord::FirstStartingWith(const std::u16string& prefix) const {
  const std::u16string upper = UpperCaseText(prefix);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (UpperCaseText(items_[i]).starts_with(upper)) return static_cast<int>(i);
  }
  return -1;
}

// The caller's check is asked last, so it sees only entries that are not empty and not in the list
// yet.
bool TStringListEditRecord::CanAdd(const std::u16string& entry) const {
  return !entry.empty() && IndexOf(entry) < 0 && (!accept_ || accept_(entry));
}

// Inserts at the sorted position and returns that row. Nothing here turns down a duplicate; CanAdd
// must have been asked before.
int TStringListEditRecord::Add(const std::u16string& entry) {
  const auto it = std::upper_bound(items_.begin(), items_.end(), entry,
                                   [](const std::u16string& a, const std::u16string& b) {
                                     return StringListLess(a, b);
                                   });
  // Worked out before the insertion, which makes the iterators invalid.
  const auto index = it - items_.begin();
  items_.insert(it, entry);
  return static_cast<int>(index);
}

// Returns the row to choose next: the one that moved up into the gap, or the new last one.
// Deleting row 2 of 3 gives min(2, 1) = 1, and deleting the only row gives -1, no row.
int TStringListEditRecord::Delete(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return -1;
  items_.erase(items_.begin() + index);
  return std::min(index, static_cast<int>(items_.size()) - 1);
}

// The new lines take the place of the old items; nothing is merged.
void TStringListEditRecord::Replace(std::vector<std::u16string> lines) {
  TidyLoadedStringList(lines, accept_);
  items_ = std::move(lines);
}

// ---- The form ----

TStrLstEditForm::TStrLstEditForm(const std::vector<std::u16string>& items,
                                 TStringListEditorOptions options, QWidget* parent)
    : TStdDlgForm(parent),
      options_(std::move(options)),
      record_(items, options_.accept),
      label_(new QLabel(this)),
      edit_(new QLineEdit(this)),
      predefined_(new QComboBox(this)),
      list_(new QListWidget(this)),
      add_(new QPushButton(QStringLiteral("&Add"), this)),
      delete_(new QPushButton(QStringLiteral("&Delete"), this)),
      deleteAll_(new QPushButton(QStringLiteral("D&elete All"), this)),
      load_(new QPushButton(QStringLiteral("Load From File..."), this)),
      save_(new QPushButton(QStringLiteral("Save To File..."), this)) {
  if (options_.helpTopic != 0) SetHelpTopic(options_.helpTopic);
  label_->setObjectName(QStringLiteral("MainLbl"));
  edit_->setObjectName(QStringLiteral("StrEdt"));
  predefined_->setObjectName(QStringLiteral("PredefCmbBx"));
  list_->setObjectName(QStringLiteral("StrLstBx"));
  add_->setObjectName(QStringLiteral("AddBtn"));
  delete_->setObjectName(QStringLiteral("DelBtn"));
  deleteAll_->setObjectName(QStringLiteral("DelAllBtn"));
  load_->setObjectName(QStringLiteral("LoadBtn"));
  save_->setObjectName(QStringLiteral("SaveBtn"));

  PlaceScaled(*label_, 10, 6, 170, 17);
  PlaceScaled(*edit_, 10, 25, 170, 21);
  // Shares its place with the entry line; one of the two is hidden below.
  PlaceScaled(*predefined_, 10, 25, 170, 21);
  PlaceScaled(*list_, 10, 47, 170, 144);
  PlaceScaled(*add_, 190, 25, 94, 23);
  PlaceScaled(*delete_, 190, 52, 94, 23);
  PlaceScaled(*deleteAll_, 190, 79, 94, 23);
  PlaceScaled(*load_, 190, 140, 94, 23);
  PlaceScaled(*save_, 190, 167, 94, 23);
  // Makes the scroll bar count in rows, so that EntryChanged and SelectRow can use a row number as
  // its value.
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  list_->setUniformItemSizes(true);

  if (FreeText()) {
    predefined_->hide();
    label_->setBuddy(edit_);
    edit_->installEventFilter(this);
  } else {
    for (const std::u16string& item : *options_.predefined) {
      predefined_->addItem(ListEditorQString(item));
    }
    // Nothing is chosen at first, which keeps Add disabled until the user picks an item.
    predefined_->setCurrentIndex(-1);
    edit_->hide();
    label_->setBuddy(predefined_);
  }
  Refill();
  UpdateButtons();
  if (!record_.Items().empty()) {
    list_->setCurrentRow(-1);
    ListClicked();
  }
  // Takes the prepared entry and empties the store, so that it serves one dialog only. It must
  // follow ListClicked, which clears the line.
  edit_->setText(ListEditorQString(std::exchange(NextStringListEntry(), {})));
  UpdateButtons();
  // Runs before the signals are connected, and before the caption and label are set, so those in
  // the options win over any the callback sets.
  if (options_.setUp) options_.setUp(*this);
  setWindowTitle(QString::fromStdString(options_.caption));
  label_->setText(QString::fromStdString(options_.label));
  load_->setVisible(options_.loadAndSave);
  save_->setVisible(options_.loadAndSave);

  connect(edit_, &QLineEdit::textChanged, this, [this] { EntryChanged(); });
  connect(predefined_, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    if (liveChanges_) ListClicked();
  });
  connect(add_, &QPushButton::clicked, this, [this] { AddClicked(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteClicked(); });
  connect(deleteAll_, &QPushButton::clicked, this, [this] { DeleteAllClicked(); });
  connect(load_, &QPushButton::clicked, this, [this] {
    TOpenDialog dialog;
    dialog.title = UiText(kTxtLoadFromFileTitle);
    dialog.filter = UiText(kTxtFilterTxtAllFiles);
    if (dialog.Execute(this)) LoadFile(dialog.fileName);
  });
  connect(save_, &QPushButton::clicked, this, [this] {
    TSaveDialog dialog;
    dialog.title = UiText(kTxtSaveToFileTitle);
    dialog.filter = UiText(kTxtFilterTxt);
    dialog.fileName = ProposedFileName();
    if (dialog.Execute(this)) SaveFile(dialog.fileName);
  });
  liveChanges_ = true;
  const TDlgButtons& buttons = Buttons();
  int noteHeight = 0;
  if (!options_.note.empty()) {
    auto* note = new QLabel(QString::fromStdString(options_.note), this);
    note->setObjectName(QStringLiteral("NoteLbl"));
    note->setWordWrap(true);
    // The height the wrapped text needs at the width of the form's content; the form below grows
    // by the same amount.
    noteHeight = note->heightForWidth(ScaleByUIFont(274)) + ScaleByUIFont(6);
    note->setGeometry(ScaleByUIFont(10), ScaleByUIFont(47 + 144 + 4), ScaleByUIFont(274),
                      noteHeight);
  }
  setFixedSize(ScaleByUIFont(294), ScaleByUIFont(47 + 144 + 8) + noteHeight +
                                       buttons.buttonHeight + buttons.bottomMargin);
}

std::u16string TStrLstEditForm::Entry() const {
  return (FreeText() ? edit_->text() : predefined_->currentText()).toStdU16String();
}

// exchange keeps the flag's former value and puts that back, so a call made while changes are
// already silenced does not switch them on too early.
void TStrLstEditForm::Refill() {
  const bool live = std::exchange(liveChanges_, false);
  list_->clear();
  for (const std::u16string& item : record_.Items()) list_->addItem(ListEditorQString(item));
  liveChanges_ = live;
}

// With free text both buttons depend on the entry: Add needs a new one, Delete one that is in the
// list. With predefined items Delete depends on the selected row instead.
void TStrLstEditForm::UpdateButtons() {
  const bool live = std::exchange(liveChanges_, false);
  const std::u16string entry = Entry();
  if (FreeText()) {
    add_->setEnabled(record_.CanAdd(entry));
    delete_->setEnabled(!entry.empty() && record_.IndexOf(entry) >= 0);
  } else {
    add_->setEnabled(predefined_->currentIndex() >= 0 && record_.IndexOf(entry) < 0);
    delete_->setEnabled(list_->currentRow() >= 0 && list_->currentItem()->isSelected());
  }
  deleteAll_->setEnabled(!record_.Items().empty());
  liveChanges_ = live;
}

// Brings the selected row into the entry line, or empties the line if no row is selected. The text
// is selected as a whole, so typing replaces it.
void TStrLstEditForm::ListClicked() {
  if (!FreeText()) {
    UpdateButtons();
    return;
  }
  listClick_ = true;
  const bool live = std::exchange(liveChanges_, false);
  const QListWidgetItem* item = list_->currentItem();
  edit_->setText(item && item->isSelected() ? item->text() : QString());
  liveChanges_ = live;
  UpdateButtons();
  edit_->setFocus();
  edit_->selectAll();
  listClick_ = false;
}

void TStrLstEditForm::EntryChanged() {
  if (!liveChanges_) return;
  UpdateButtons();
  if (listClick_) return;
  // Typing the beginning of an item brings it to the top without choosing it.
  const int first = record_.FirstStartingWith(Entry());
  // Works because the scroll bar counts in rows.
  if (first >= 0) list_->verticalScrollBar()->setValue(first);
}

// A row of -1 leaves nothing selected. The list's signal is silenced here, so ListClicked is
// called directly to update line and buttons.
void TStrLstEditForm::SelectRow(int row, int topRow) {
  const bool live = std::exchange(liveChanges_, false);
  list_->setCurrentRow(row);
  if (row < 0) list_->clearSelection();
  // Follows the choice of the row, which may scroll the list by itself.
  list_->verticalScrollBar()->setValue(topRow);
  liveChanges_ = live;
  ListClicked();
}

void TStrLstEditForm::AddClicked() {
  const std::u16string entry = Entry();
  // The button's state stands for the check: UpdateButtons enabled it only for an entry that may
  // be added.
  if (!add_->isEnabled() || entry.empty()) return;
  const int row = record_.Add(entry);
  const bool live = std::exchange(liveChanges_, false);
  list_->insertItem(row, ListEditorQString(entry));
  liveChanges_ = live;
  // The new row also becomes the top one, as far as the list can scroll.
  SelectRow(row, row);
}

void TStrLstEditForm::DeleteClicked() {
  // Free text deletes the item named in the line, even if its row is not selected.
  const int index = FreeText() ? record_.IndexOf(Entry()) : list_->currentRow();
  if (index < 0) return;
  const int top = list_->verticalScrollBar()->value();
  const int row = record_.Delete(index);
  const bool live = std::exchange(liveChanges_, false);
  // takeItem hands the item over to the caller, who has to delete it.
  delete list_->takeItem(index);
  liveChanges_ = live;
  SelectRow(row, top);
}

void TStrLstEditForm::DeleteAllClicked() {
  if (UserInterface().MessageBox(UiText(kTxtSureWantDeleteItemsList), TMsgKind::kConfirmation,
                                 kBtnYes | kBtnNo) != kResultYes) {
    return;
  }
  record_.Clear();
  Refill();
  SelectRow(-1, 0);
}

// A file that cannot be read leaves the list as it was.
void TStrLstEditForm::LoadFile(const std::u16string& path) {
  std::vector<std::u16string> lines;
  if (auto error = ReadStringListFile(Utf16ToUtf8(path), lines)) {
    UserInterface().MessageBox(error->message, TMsgKind::kError, kBtnOK);
    return;
  }
  record_.Replace(std::move(lines));
  Refill();
  // The entry line keeps its text, but whether that text is in the list may have changed.
  UpdateButtons();
}

void TStrLstEditForm::SaveFile(const std::u16string& path) {
  if (auto error = WriteStringListFile(Utf16ToUtf8(path), record_.Items())) {
    UserInterface().MessageBox(error->message, TMsgKind::kError, kBtnOK);
  }
}

std::u16string TStrLstEditForm::ProposedFileName() const {
  return RemoveInvalidFileNameChars(windowTitle().toStdU16String()) + u".txt";
}

void TStrLstEditForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  // Add is enabled only while an entry is waiting that is not in the list, and OK would lose it.
  // Answering No keeps the dialog open.
  if (add_->isEnabled()) {
    const std::string text = FormatUiText(kTxtCloseWithoutAddingItem, Utf16ToUtf8(Entry()));
    if (UserInterface().OptionalMessage(kStringListOptionalCloseWithoutAdding, text,
                                        TMsgKind::kConfirmation,
                                        kBtnYes | kBtnNo) == kResultNo) {
      SetModalResult(kModalNone);
      return;
    }
  }
  if (options_.okCheck && !options_.okCheck()) SetModalResult(kModalNone);
}

// The arrows and page keys in the entry line walk the list and bring the
// item they reach into the line.
bool TStrLstEditForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
        key == Qt::Key_PageDown) {
      const int count = list_->count();
      if (count == 0) return true;
      // Rows per page, at least 1: a view 144 pixels high with rows of 16 gives 9. The inner max
      // avoids a division by zero.
      const int page = std::max(1, list_->viewport()->height() / std::max(1, list_->sizeHintForRow(0)));
      // -1 marks that no row is selected, so Down then reaches row 0.
      int row = list_->currentItem() && list_->currentItem()->isSelected() ? list_->currentRow() : -1;
      if (key == Qt::Key_Up) row = row < 0 ? 0 : row - 1;
      if (key == Qt::Key_Down) row += 1;
      if (key == Qt::Key_PageUp) row -= page - 1;
      // With 9 rows per page, row 3 moves to 11 and no selection to 8, so one row of the old page
      // stays in view. The clamp below stops at the last row.
      if (key == Qt::Key_PageDown) row = row < 0 ? page - 1 : row + page - 1;
      row = std::clamp(row, 0, count - 1);
      const bool live = std::exchange(liveChanges_, false);
      list_->setCurrentRow(row);
      list_->scrollToItem(list_->item(row));
      liveChanges_ = live;
      ListClicked();
      // The key is used up here, so the line does not act on it as well.
      return true;
    }
  }
  return TStdDlgForm::eventFilter(watched, event);
}

// One text shared by the whole program, set before an editor opens and taken by the next one.
std::u16string& NextStringListEntry() {
  static std::u16string entry;
  return entry;
}

bool ExecStringListEditor(std::vector<std::u16string>& list, TStringListEditorOptions options) {
  TStrLstEditForm form(list, std::move(options));
  if (form.exec() != kModalOK) return false;
  list = form.Record().Items();
  return true;
}

void InstallStringListEditor() {
  // Works on a copy of the present services and changes a single entry, so the others stay as they
  // were installed.
  TSpellServices services = SpellServices();
  services.editStringList = [](const std::u16string& title, const std::u16string& label,
                               std::vector<std::u16string>& words) {
    TStringListEditorOptions options;
    options.caption = Utf16ToUtf8(title);
    options.label = Utf16ToUtf8(label);
    options.loadAndSave = true;
    return ExecStringListEditor(words, std::move(options));
  };
  SetSpellServices(std::move(services));
}

}  // namespace qm
