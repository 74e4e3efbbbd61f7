/*
 * Edits copies of two shared collections, the saved searches and the batch lines, and writes a
 * copy back from CheckInput once the base class has accepted the input. Edits go one way: take the
 * list's current row, change the copied vector at that index, then refill the list widget and
 * select a row, so that rows and vector indices agree. A batch is a single line of text that
 * BatchName and BatchItems take apart and BatchLine puts together again. To add an item, the batch
 * form opens the search form in choose mode; a run that meets a missing search opens the batch
 * form on that item.
 */
#include "dialogs/SavedSearchDialogs.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <utility>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "resources/UiTexts.h"
#include "ui/commands/StrEditDialog.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kSavedSearchesHelpTopic = 217100;
constexpr std::uint32_t kBatchHelpTopic = 217200;

int SavedScale(int n) { return ScaleByUIFont(n); }

// The length is passed along because a string view need not end in a zero.
QString SavedQ(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void SavedWarn(const std::string& text) {
  UserInterface().MessageBox(text, TMsgKind::kWarning, kBtnOK);
}

// x and y arrive already scaled, while the size is scaled here; LabelledList below takes unscaled
// numbers instead.
QPushButton* SavedButton(QWidget* owner, const char* name, const char* caption, int x, int y) {
  auto* button = new QPushButton(QString::fromUtf8(caption), owner);
  button->setObjectName(QString::fromUtf8(name));
  // An auto-default button would take Enter while it has the focus, so that Enter would start an
  // edit instead of reaching the dialog's default button.
  button->setAutoDefault(false);
  button->setGeometry(x, y, SavedScale(110), SavedScale(24));
  return button;
}

// top and height are in unscaled units. The label takes the first 16, so top 148 with height 116
// puts the list from 164 to 280. As the label's buddy, the list gets the focus from the caption's
// shortcut key.
QListWidget* LabelledList(QWidget* owner, const char* name, const char* caption, int top,
                          int height) {
  auto* list = new QListWidget(owner);
  list->setObjectName(QString::fromUtf8(name));
  auto* label = new QLabel(QString::fromUtf8(caption), owner);
  label->setBuddy(list);
  label->setGeometry(SavedScale(8), SavedScale(top), SavedScale(220), SavedScale(16));
  list->setGeometry(SavedScale(8), SavedScale(top + 16), SavedScale(220), SavedScale(height));
  return list;
}

// The trimmed name the user typed, asked until it passes the check.
bool AskSavedName(const std::string& caption, std::u16string& name,
                    const std::function<std::string(std::u16string_view)>& refusal) {
  // The check sees the trimmed text, but name may still hold the blanks as typed. It is therefore
  // trimmed once more after OK, so that the stored name is the one that was checked.
  const bool ok = ExecStrEditDialog(caption, name, 0, [&refusal](const std::u16string& typed) {
    const std::string message = refusal(TrimBlanks(typed));
    if (message.empty()) return true;
    SavedWarn(message);
    return false;
  });
  if (ok) name = std::u16string(TrimBlanks(name));
  return ok;
}

}  // namespace

// ---- Saved searches -------------------------------------------------------------

TEditSavedSearchForm::TEditSavedSearchForm(int mode, QWidget* parent)
    : TStdDlgForm(parent), mode_(mode), searches_(SavedSearches()) {
  setObjectName(QStringLiteral("EditSavedSearchForm"));
  SetHelpTopic(kSavedSearchesHelpTopic);
  setWindowTitle(QString::fromStdString(
      UiText(mode == kEditSavedSearchesMode ? kTxtEditSavedSearches : kTxtChooseSavedSearch)));
  list_ = LabelledList(this, "LstBx", "Saved &searches:", 8, 120);
  auto* memoLabel = new QLabel(QStringLiteral("Description:"), this);
  memoLabel->setGeometry(SavedScale(8), SavedScale(150), SavedScale(220), SavedScale(16));
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("DescMemo"));
  memo_->setReadOnly(true);
  memo_->setGeometry(SavedScale(8), SavedScale(166), SavedScale(220), SavedScale(100));
  connect(list_, &QListWidget::currentRowChanged, this, [this] { ShowDescription(); });
  int width = SavedScale(236);
  // Choose mode leaves rename_ and delete_ null, which is why Fill tests them before use.
  if (mode == kEditSavedSearchesMode) {
    rename_ = SavedButton(this, "RenBtn", "&Rename...", SavedScale(236), SavedScale(24));
    delete_ = SavedButton(this, "DelBtn", "&Delete", SavedScale(236), SavedScale(52));
    connect(rename_, &QPushButton::clicked, this, [this] { Rename(); });
    connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
    width = SavedScale(354);
  } else {
    // A double-click goes through the same input check as the dialog's buttons, so the form closes
    // only if the check allows it.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { RunCheckInput(this); });
  }
  const TDlgButtons& buttons = Buttons();
  setFixedSize(std::max(width, 2 * buttons.buttonWidth + buttons.spacing + 2 * buttons.rightMargin),
               SavedScale(274) + buttons.buttonHeight + buttons.bottomMargin);
  Fill(searches_.empty() ? -1 : 0);
}

// Rebuilds the list from searches_; selected may be -1 for an empty list. The closing
// ShowDescription covers the case where the row number stays the same, such as -1 to -1, and the
// list sends no signal.
void TEditSavedSearchForm::Fill(int selected) {
  list_->clear();
  for (const TSavedSearch& search : searches_) list_->addItem(SavedQ(search.name));
  list_->setCurrentRow(selected);
  if (rename_) rename_->setEnabled(selected >= 0);
  if (delete_) delete_->setEnabled(selected >= 0);
  ShowDescription();
}

void TEditSavedSearchForm::ShowDescription() {
  const int row = list_->currentRow();
  // searches_ is changed before the list is refilled, so for a moment the list can have more rows
  // than there are searches; the upper bound keeps such a row from reading past the end.
  memo_->setPlainText(row >= 0 && row < static_cast<int>(searches_.size())
                          ? QString::fromStdString(DescribeSearch(searches_[static_cast<std::size_t>(row)]))
                          : QString());
}

void TEditSavedSearchForm::Rename() {
  const int row = list_->currentRow();
  if (row < 0) return;
  std::u16string name = searches_[static_cast<std::size_t>(row)].name;
  // The row goes to the check along with the list, so that the search being renamed can be told
  // from the others.
  const bool ok = AskSavedName(UiText(kTxtRenameSearchTitle), name, [&](std::u16string_view typed) {
    return SavedSearchNameRefusal(searches_, typed, row);
  });
  if (!ok) return;
  searches_[static_cast<std::size_t>(row)].name = name;
  // Sorting may move the renamed search, which makes row stale; the new row is looked up by name.
  SortSavedSearches(searches_);
  Fill(IndexOfSavedSearch(searches_, name));
}

void TEditSavedSearchForm::Delete() {
  const int row = list_->currentRow();
  if (row < 0) return;
  searches_.erase(searches_.begin() + row);
  // Selects the search that moved up into the gap, or the new last one: deleting row 2 of three
  // selects row 1. Deleting the sole search gives -1, which disables the buttons and empties the
  // description.
  Fill(std::min(row, static_cast<int>(searches_.size()) - 1));
}

// The base class decides first, and a result other than OK leaves the shared list untouched.
// Choose mode stops here too, since it changes nothing.
void TEditSavedSearchForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK || mode_ != kEditSavedSearchesMode) return;
  // StoreSavedSearches takes no argument, so the shared list must be replaced before the call.
  SavedSearches() = searches_;
  StoreSavedSearches();
}

// On Cancel, index keeps its old value. OK in choose mode with nothing selected returns false, so
// a true result there promises a valid index; in edit mode index may be -1 although the result is
// true.
bool EditSavedSearches(int mode, int& index) {
  TEditSavedSearchForm form(mode);
  if (form.exec() != kModalOK) return false;
  index = form.List().currentRow();
  return mode != kChooseSavedSearchMode || index >= 0;
}

// ---- Batches --------------------------------------------------------------------

TBFRForm::TBFRForm(const std::u16string& batchName, int item, QWidget* parent)
    : TStdDlgForm(parent), lines_(BatchLines()) {
  setObjectName(QStringLiteral("BFRForm"));
  SetHelpTopic(kBatchHelpTopic);
  setWindowTitle(QString::fromStdString(UiText(kTxtEditBatchFindReplaceTitle)));
  SavedSearches();
  batches_ = LabelledList(this, "LstBx", "&Batch Find && Replace:", 8, 116);
  items_ = LabelledList(this, "LstBx2", "&Included saved searches:", 148, 116);
  // Without mouse tracking, itemEntered below would come only while a mouse button is held down.
  items_->setMouseTracking(true);
  newBatch_ = SavedButton(this, "NewBtn", "&New...", SavedScale(236), SavedScale(24));
  renameBatch_ = SavedButton(this, "RenBtn", "&Rename...", SavedScale(236), SavedScale(52));
  duplicateBatch_ = SavedButton(this, "DupBtn", "Du&plicate As...", SavedScale(236), SavedScale(80));
  deleteBatch_ = SavedButton(this, "DelBtn", "&Delete", SavedScale(236), SavedScale(108));
  add_ = SavedButton(this, "AddBtn", "&Add...", SavedScale(236), SavedScale(164));
  up_ = SavedButton(this, "UpBtn", "Move &Up", SavedScale(236), SavedScale(192));
  down_ = SavedButton(this, "DnBtn", "Move Do&wn", SavedScale(236), SavedScale(220));
  deleteItem_ = SavedButton(this, "DelBtn2", "D&elete", SavedScale(236), SavedScale(248));
  connect(newBatch_, &QPushButton::clicked, this, [this] { NewBatch(); });
  connect(renameBatch_, &QPushButton::clicked, this, [this] { RenameBatch(); });
  connect(duplicateBatch_, &QPushButton::clicked, this, [this] { DuplicateBatch(); });
  connect(deleteBatch_, &QPushButton::clicked, this, [this] { DeleteBatch(); });
  connect(add_, &QPushButton::clicked, this, [this] { AddItem(); });
  connect(up_, &QPushButton::clicked, this, [this] { MoveItem(-1); });
  connect(down_, &QPushButton::clicked, this, [this] { MoveItem(1); });
  connect(deleteItem_, &QPushButton::clicked, this, [this] { DeleteItem(); });
  connect(batches_, &QListWidget::currentRowChanged, this, [this] { FillItems(0); });
  connect(items_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  // A batch keeps names, not indices, so a name may have no search behind it. The tooltip is made
  // when the mouse enters the item, from the searches as they are then.
  connect(items_, &QListWidget::itemEntered, this, [](QListWidgetItem* entered) {
    const std::u16string name = entered->text().toStdU16String();
    const TSavedSearch* search = FindSavedSearch(name);
    entered->setToolTip(QString::fromStdString(
        search ? DescribeSearch(*search) : FormatUiText(kTxtNoSavedSearchNamed, Utf16ToUtf8(name))));
  });
  const TDlgButtons& buttons = Buttons();
  setFixedSize(SavedScale(354), SavedScale(288) + buttons.buttonHeight + buttons.bottomMargin);
  // An unknown batch name falls back to the first batch, and to -1 when there are none.
  int selected = lines_.empty() ? -1 : 0;
  for (std::size_t k = 0; k < lines_.size(); ++k) {
    if (BatchName(lines_[k]) == batchName) selected = static_cast<int>(k);
  }
  FillBatches(selected);
  // FillBatches has already listed the items with the first one selected; this second call moves
  // the selection to the item asked for.
  FillItems(item);
}

void TBFRForm::FillBatches(int selected) {
  // Clearing and selecting would otherwise call FillItems while the list is half built. With
  // signals blocked, the items are filled once, at the end.
  batches_->blockSignals(true);
  batches_->clear();
  for (const std::u16string& line : lines_) batches_->addItem(SavedQ(BatchName(line)));
  batches_->setCurrentRow(selected);
  batches_->blockSignals(false);
  FillItems(0);
}

void TBFRForm::FillItems(int selected) {
  items_->blockSignals(true);
  items_->clear();
  const int batch = batches_->currentRow();
  if (batch >= 0) {
    for (const std::u16string& item : BatchItems(lines_[static_cast<std::size_t>(batch)]))
      items_->addItem(SavedQ(item));
  }
  // An index out of range goes to the nearest item: 5 among three items selects row 2. The count
  // is tested first because std::clamp is undefined when its upper bound, here -1, lies below the
  // lower one.
  items_->setCurrentRow(items_->count() > 0 ? std::clamp(selected, 0, items_->count() - 1) : -1);
  items_->blockSignals(false);
  // Called directly, as the blocked list did not report its new row.
  UpdateButtons();
}

// Of three items, row 0 can only move down, row 1 both ways and row 2 only up; with no item
// selected, -1 disables both moves and the item's Delete.
void TBFRForm::UpdateButtons() {
  const bool any = !lines_.empty();
  const int item = items_->currentRow();
  renameBatch_->setEnabled(any);
  duplicateBatch_->setEnabled(any);
  deleteBatch_->setEnabled(any);
  add_->setEnabled(batches_->currentRow() >= 0);
  up_->setEnabled(item > 0);
  down_->setEnabled(item >= 0 && item < items_->count() - 1);
  deleteItem_->setEnabled(item >= 0);
}

// except is the index of the batch being renamed, or -1 when the name is for a new line.
bool TBFRForm::AskName(const std::string& caption, std::u16string& name, int except) {
  return AskSavedName(caption, name, [this, except](std::u16string_view typed) {
    return BatchNameRefusal(lines_, typed, except);
  });
}

void TBFRForm::NewBatch() {
  std::u16string name;
  if (!AskName(UiText(kTxtNewBatchFindReplace), name, -1)) return;
  // The name alone makes a batch without items.
  lines_.push_back(name);
  FillBatches(static_cast<int>(lines_.size()) - 1);
}

void TBFRForm::RenameBatch() {
  const int batch = batches_->currentRow();
  if (batch < 0) return;
  // A reference into lines_, so no batch may be added or removed before the new line is written
  // through it.
  std::u16string& line = lines_[static_cast<std::size_t>(batch)];
  std::u16string name = BatchName(line);
  if (!AskName(UiText(kTxtRenameBatchFindReplace), name, batch)) return;
  line = BatchLine(name, BatchItems(line));
  FillBatches(batch);
}

void TBFRForm::DuplicateBatch() {
  const int batch = batches_->currentRow();
  if (batch < 0) return;
  std::u16string name = BatchName(lines_[static_cast<std::size_t>(batch)]);
  if (!AskName(UiText(kTxtDuplicateBatchFindReplace), name, -1)) return;
  // The line is rebuilt with the new name, because the old name is part of the text being
  // duplicated.
  lines_.push_back(BatchLine(name, BatchItems(lines_[static_cast<std::size_t>(batch)])));
  FillBatches(static_cast<int>(lines_.size()) - 1);
}

void TBFRForm::DeleteBatch() {
  const int batch = batches_->currentRow();
  if (batch < 0) return;
  lines_.erase(lines_.begin() + batch);
  FillBatches(std::min(batch, static_cast<int>(lines_.size()) - 1));
}

// Needs a selected batch, since it does not test the row itself; AddItem, MoveItem and DeleteItem
// do so before they call it.
void TBFRForm::SetItems(const std::vector<std::u16string>& items, int selected) {
  const int batch = batches_->currentRow();
  std::u16string& line = lines_[static_cast<std::size_t>(batch)];
  line = BatchLine(BatchName(line), items);
  FillItems(selected);
}

void TBFRForm::AddItem() {
  const int batch = batches_->currentRow();
  if (batch < 0) return;
  if (SavedSearches().empty()) {
    SavedWarn(UiText(kTxtNoSavedSearchesAvailable));
    return;
  }
  int chosen = -1;
  if (!EditSavedSearches(kChooseSavedSearchMode, chosen)) return;
  std::vector<std::u16string> items = BatchItems(lines_[static_cast<std::size_t>(batch)]);
  // Choose mode returned true, so chosen is not negative. It also fits the shared list, because
  // that mode neither reorders nor edits its copy.
  items.push_back(SavedSearches()[static_cast<std::size_t>(chosen)].name);
  SetItems(items, static_cast<int>(items.size()) - 1);
}

// step is -1 or 1. A move past either end is dropped, and the selection follows the moved item.
void TBFRForm::MoveItem(int step) {
  const int batch = batches_->currentRow();
  const int item = items_->currentRow();
  if (batch < 0 || item < 0) return;
  std::vector<std::u16string> items = BatchItems(lines_[static_cast<std::size_t>(batch)]);
  const int to = item + step;
  if (to < 0 || to >= static_cast<int>(items.size())) return;
  std::swap(items[static_cast<std::size_t>(item)], items[static_cast<std::size_t>(to)]);
  SetItems(items, to);
}

void TBFRForm::DeleteItem() {
  const int batch = batches_->currentRow();
  const int item = items_->currentRow();
  if (batch < 0 || item < 0) return;
  std::vector<std::u16string> items = BatchItems(lines_[static_cast<std::size_t>(batch)]);
  items.erase(items.begin() + item);
  // The old index now names the next item; after deleting the last one, FillItems clamps it to the
  // new last row.
  SetItems(items, item);
}

void TBFRForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  const TBatchProblem problem = CheckBatches(lines_);
  if (!problem.message.empty()) {
    SavedWarn(problem.message);
    // The batch must be selected before the item, because FillBatches resets the item list to its
    // first row. Setting the result to none then keeps the form open on the problem, with lines_
    // not yet written back.
    FillBatches(problem.batch);
    FillItems(problem.item);
    SetModalResult(kModalNone);
    return;
  }
  SetBatchLines(lines_);
}

bool EditBatchFindReplace(const std::u16string& batchName, int item) {
  TBFRForm form(batchName, item);
  return form.exec() == kModalOK;
}

TBatchRun RunBatchOrShowIt(TFindReplace& search, std::u16string_view line,
                           const std::vector<TDoc*>& documents) {
  // The returned result is that of the run before the dialog; edits made there do not start the
  // batch again.
  const TBatchRun run = RunBatch(search, line, documents);
  if (!run.missing.empty()) EditBatchFindReplace(BatchName(line), run.missingItem);
  return run;
}

}  // namespace qm
