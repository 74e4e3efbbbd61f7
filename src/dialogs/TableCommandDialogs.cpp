/*
 * Builds the small table dialogs, checks their input and hands the answers back to the table
 * commands. InstallTableDialogs registers an adapter that creates a form per request, runs it
 * modally and copies the choices out after OK. Forms with input to check override CheckInput: the
 * base class runs first, and an OK that fails a check is turned back into no result. Both text
 * conversions share the separator buttons and their reading, while sort keys live in a small model
 * that the combo boxes are redrawn from.
 */
#include "dialogs/TableCommandDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/SettingsFile.h"
#include "dialogs/ParagraphControls.h"
#include "dialogs/TablePropsDialog.h"
#include "document/Document.h"
#include "document/TableRows.h"
#include "document/Undo.h"
#include "editing/CellCommands.h"
#include "editing/TableCommands.h"
#include "program/DocFiles.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kSortRowsHelpTopic = 37625;
// The limit of the row box for a plain insertion; converting text lifts it, as the rows then
// follow from the paragraphs.
constexpr std::int32_t kMostInsertedRows = 16384;

// How often the separator occurs in a text; the hyphen stands for dashes
// and the other breaks too.
std::int32_t CountSeparator(const std::u16string& text, char16_t separator) {
  std::int32_t count = 0;
  for (const char16_t c : text) {
    if (c == separator) {
      ++count;
    } else if (separator == u'-' && (c == 12 || c == 8 || c == 0x2013 || c == 0x2014)) {
      ++count;
    }
  }
  return count;
}

QRadioButton* Radio(QWidget& parent, const char* caption, int x, int y, int width) {
  auto* button = new QRadioButton(QString::fromUtf8(caption), &parent);
  button->setGeometry(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(width), ScaleByUIFont(20));
  return button;
}

// A count box 1..maximum.
TUpDownEdit* CountEdit(QWidget& form, const char* name, const char* caption, int y,
                       std::int32_t maximum, std::int32_t value) {
  TDialogPlacer at(form);
  auto* edit = at.Number<TUpDownEdit>(name, caption, 12, y, 130);
  edit->SetSepDigits(0);
  edit->minimum = 1;
  edit->maximum = maximum;
  edit->increment = 1;
  edit->SetValue(value);
  return edit;
}

// Fixes the form's size. Width and bottom are unscaled units like the other coordinates here,
// while the button measures are added as they come.
void Finish(TStdDlgForm& form, int width, int bottom) {
  const TDlgButtons& buttons = form.Buttons();
  form.setFixedSize(ScaleByUIFont(width),
                    ScaleByUIFont(bottom) + buttons.buttonHeight + buttons.bottomMargin + ScaleByUIFont(8));
}

// The four separator buttons and the "&Other:" box of both conversions.
void SeparatorButtons(QWidget& form, std::array<QRadioButton*, 4>& buttons, QLineEdit*& other,
                      int x, int y) {
  // The order matters: ChoiceOf turns a button's index straight into a TSeparatorChoice::TKind,
  // and the forms check a button by its kind.
  const char* captions[] = {"&Paragraph end marks", "&Tab characters", "&Commas", "&Other:"};
  for (int k = 0; k < 4; ++k)
    buttons[static_cast<std::size_t>(k)] = Radio(form, captions[k], x, y + 24 * k, k == 3 ? 70 : 180);
  other = new QLineEdit(&form);
  other->setObjectName(QStringLiteral("OtherEdt"));
  other->setMaxLength(1);
  // The box stands beside the fourth button, three steps of 24 down, which is why that button is
  // 70 wide instead of 180.
  other->setGeometry(ScaleByUIFont(x + 74), ScaleByUIFont(y + 72), ScaleByUIFont(30), ScaleByUIFont(20));
}

void ShowOther(QLineEdit& other, bool on, bool focus) {
  other.setEnabled(on);
  if (on && focus) other.setFocus();
}

// Reads the kind from the checked button's index. The character is taken whichever button is
// checked, and an empty box gives 0, so callers must look at the kind first.
TSeparatorChoice ChoiceOf(const std::array<QRadioButton*, 4>& buttons, const QLineEdit& other) {
  TSeparatorChoice choice;
  for (int k = 0; k < 4; ++k)
    if (buttons[static_cast<std::size_t>(k)]->isChecked()) choice.kind = static_cast<TSeparatorChoice::TKind>(k);
  const QString text = other.text();
  choice.other = text.isEmpty() ? char16_t{0} : static_cast<char16_t>(text.at(0).unicode());
  return choice;
}

// Returns true after warning the user and moving the focus to the box; the caller then has to take
// back the OK. A blank box doesn't matter while another separator is checked.
bool OtherIsBlank(const std::array<QRadioButton*, 4>& buttons, QLineEdit& other) {
  if (!buttons[TSeparatorChoice::kOther]->isChecked() || !other.text().isEmpty()) return false;
  TellUser(kTxtValueCannotBeBlank, TMsgKind::kWarning);
  other.setFocus();
  return true;
}

}  // namespace

// ---- Separators ----

TSeparatorChoice DetectSeparator(const std::vector<std::u16string>& texts) {
  const std::pair<char16_t, TSeparatorChoice::TKind> candidates[] = {
      {u'\t', TSeparatorChoice::kTabs},
      {u',', TSeparatorChoice::kCommas},
      {u'-', TSeparatorChoice::kOther}};
  for (const auto& [separator, kind] : candidates) {
    if (texts.empty()) break;
    // The first paragraph sets the count the others must match. "a,b,c" and "d,e,f" have no tabs
    // but two commas each, so commas win; "a,b" and "c" have one and none, so commas are passed
    // over.
    const std::int32_t count = CountSeparator(texts.front(), separator);
    const bool same = count > 0 && std::all_of(texts.begin(), texts.end(), [&](const std::u16string& text) {
      return CountSeparator(text, separator) == count;
    });
    if (same) return {kind, kind == TSeparatorChoice::kOther ? u'-' : char16_t{0}};
  }
  return {};
}

std::int32_t ProposedColumns(const std::vector<std::u16string>& texts, std::int32_t separator) {
  // The paragraph code is no character to count, so it is handled before the cast below.
  if (separator == kSeparatorParagraphs || texts.empty()) return 1;
  // Starting from the most cells a row may have also caps the result. Texts with two and four
  // commas would give 3 and 5 cells, so 3 is proposed.
  std::int32_t fewest = kMaxCellsPerRow;
  for (const std::u16string& text : texts)
    fewest = std::min(fewest, CountSeparator(text, static_cast<char16_t>(separator)) + 1);
  return std::max(1, fewest);
}

// ---- TInsTableForm ----

TInsTableForm::TInsTableForm(TInsertTableDialog& dialog, std::vector<std::u16string> texts,
                             QWidget* parent)
    : TStdDlgForm(parent),
      dialog_(dialog),
      texts_(std::move(texts)),
      colEdt_(CountEdit(*this, "ColEdt", "Number of &columns:", 16, kMaxCellsPerRow, dialog.columns)),
      rowEdt_(CountEdit(*this, "RowEdt", "Number of &rows:", 46, kMostInsertedRows, dialog.rows)),
      defaultsBtn_(new QToolButton(this)) {
  const bool convert = dialog.convertText;
  setWindowTitle(convert ? QStringLiteral("Convert Text to Table") : QStringLiteral("Insert Table"));
  defaultsBtn_->setObjectName(QStringLiteral("DefaultsBtn"));
  defaultsBtn_->setText(QStringLiteral("Default Properties"));
  defaultsBtn_->setGeometry(ScaleByUIFont(12), ScaleByUIFont(78), ScaleByUIFont(130), ScaleByUIFont(22));
  defaultsBtn_->setEnabled(dialog.defaultsEnabled);
  defaultsBtn_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(defaultsBtn_);
  // Edit closes the form with the cancel result, so the flag is what tells this apart from a real
  // Cancel.
  menu->addAction(QStringLiteral("Edit"), this, [this] {
    editDefaults_ = true;
    SetModalResult(kModalCancel);
    reject();
  });
  QAction* restore = menu->addAction(QStringLiteral("Restore"));
  restore->setEnabled(dialog.restoreEnabled);
  connect(restore, &QAction::triggered, this, [restore] {
    if (UserInterface().MessageBox(UiText(kTxtWantRevertBuiltDefaultProperties),
                                   TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes)
      return;
    // A failed removal is not reported. Whether Restore stays enabled is read from the disk
    // afterwards, so it remains available while the file is still there.
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(GetDefaultTablePath()), ignored);
    restore->setEnabled(FileExists(GetDefaultTablePath()));
  });
  defaultsBtn_->setMenu(menu);
  // A plain insertion ends here with the separator buttons and the other box still null. Code that
  // reads them must test convertText first, as CheckInput does.
  if (!convert) {
    Finish(*this, 240, 108);
    colEdt_->setFocus();
    return;
  }
  // When converting, the row count is calculated and not typed. The maximum is raised because one
  // row per paragraph can exceed the 16384 allowed for an insertion.
  rowEdt_->setEnabled(false);
  rowEdt_->maximum = std::numeric_limits<std::int32_t>::max();
  auto* title = new QLabel(QStringLiteral("Separate text at"), this);
  title->setGeometry(ScaleByUIFont(250), ScaleByUIFont(12), ScaleByUIFont(160), ScaleByUIFont(18));
  SeparatorButtons(*this, separators_, otherEdt_, 250, 34);
  // The detected separator is filled in before the signals are connected, so these changes don't
  // trigger a calculation; the explicit call further down does the first one, when everything is
  // in place.
  const TSeparatorChoice detected = DetectSeparator(texts_);
  separators_[detected.kind]->setChecked(true);
  otherEdt_->setText(detected.kind == TSeparatorChoice::kOther ? QStringLiteral("-") : QString());
  for (int k = 0; k < 4; ++k) {
    connect(separators_[static_cast<std::size_t>(k)], &QRadioButton::clicked, this,
            [this, k] { SeparatorChanged(false, k == TSeparatorChoice::kOther); });
  }
  connect(otherEdt_, &QLineEdit::textChanged, this, [this] { SeparatorChanged(false, false); });
  colEdt_->onValChange = [this] { SeparatorChanged(true, false); };
  SeparatorChanged(false, false);
  Finish(*this, 420, 140);
}

TSeparatorChoice TInsTableForm::Choice() const { return ChoiceOf(separators_, *otherEdt_); }

// Brings the two counts in line with the separator. `fromColumns` says that the user changed the
// column count, which must then be kept and not replaced by a proposal.
void TInsTableForm::SeparatorChanged(bool fromColumns, bool focusOther) {
  // Setting the column count below can call back into this method, and `changing_` stops that. A
  // column box that is not valid, such as during typing, leaves the row count as it is.
  if (changing_ || (fromColumns && !colEdt_->IsValid())) return;
  changing_ = true;
  const TSeparatorChoice choice = Choice();
  ShowOther(*otherEdt_, choice.kind == TSeparatorChoice::kOther, focusOther);
  const std::int32_t separator = SeparatorCode(choice, kSeparatorParagraphs);
  const auto paragraphs = static_cast<std::int32_t>(texts_.size());
  // With a separator inside the text, each paragraph becomes one row, whatever the column count.
  std::int32_t rows = paragraphs;
  if (!fromColumns) {
    colEdt_->SetValue(ProposedColumns(texts_, separator));
  } else if (separator == kSeparatorParagraphs) {
    const std::int32_t columns = std::max(1, colEdt_->Value());
    // Paragraph marks fill the cells one after another, so the division rounds up: 10 paragraphs
    // in 3 columns need (10 + 2) / 3 = 4 rows.
    rows = (paragraphs + columns - 1) / columns;
  }
  // At least one row is shown, even when there are no texts.
  rowEdt_->SetValue(std::max(1, rows));
  changing_ = false;
}

// The caller's dialog data is written only after the checks pass, so a cancelled or refused dialog
// leaves it unchanged.
void TInsTableForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  if (!colEdt_->Validate() || !rowEdt_->Validate() ||
      (dialog_.convertText && OtherIsBlank(separators_, *otherEdt_))) {
    SetModalResult(kModalNone);
    return;
  }
  dialog_.columns = colEdt_->Value();
  dialog_.rows = rowEdt_->Value();
  if (dialog_.convertText) dialog_.separator = Choice();
}

// ---- TCellShiftForm ----

TCellShiftForm::TCellShiftForm(TCellShiftRole role, bool secondChecked, QWidget* parent)
    : TStdDlgForm(parent) {
  // The role changes just the wording. The second button means down when inserting and up when
  // deleting, and callers translate it themselves.
  const bool inserting = role == TCellShiftRole::kInsert;
  setWindowTitle(inserting ? QStringLiteral("Insert Cells") : QStringLiteral("Delete Cells"));
  choices_[0] = Radio(*this, inserting ? "Shift cells &right" : "Shift cells &left", 16, 14, 170);
  choices_[1] = Radio(*this, inserting ? "Shift cells &down" : "Shift cells &up", 16, 40, 170);
  choices_[secondChecked ? 1 : 0]->setChecked(true);
  choices_[secondChecked ? 1 : 0]->setFocus();
  Finish(*this, 200, 72);
}

bool TCellShiftForm::SecondChosen() const { return choices_[1]->isChecked(); }

// ---- TSplitCellsForm ----

TSplitCellsForm::TSplitCellsForm(std::int32_t columns, std::int32_t rows,
                                 std::vector<std::pair<std::int32_t, std::int32_t>> rowCells,
                                 QWidget* parent)
    : TStdDlgForm(parent),
      colEdt_(CountEdit(*this, "ColEdt", "Number of &columns:", 16, kMaxCellsPerRow, columns)),
      rowEdt_(CountEdit(*this, "RowEdt", "Number of &rows:", 46, kMaxCellsPerRow, rows)),
      rowCells_(std::move(rowCells)) {
  setWindowTitle(QStringLiteral("Split Cells"));
  colEdt_->setFocus();
  Finish(*this, 240, 78);
}

void TSplitCellsForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  if (!colEdt_->Validate() || !rowEdt_->Validate()) {
    SetModalResult(kModalNone);
    return;
  }
  const std::int32_t columns = colEdt_->Value();
  // Fewer than two columns add no cells, so no row can become too long.
  if (columns < 2) return;
  for (const auto& [count, selected] : rowCells_) {
    // Each selected cell turns into `columns` cells and so adds columns - 1. With the limit of 63,
    // a row of 60 cells with 2 selected may be split into 2 columns (62 cells), but not into 3
    // (64). One row over the limit refuses the whole split.
    if (count + (columns - 1) * selected < kMaxCellsPerRow + 1) continue;
    TellUser(kTxtOperationExceedMaximumNumberColumns, TMsgKind::kWarning);
    SetModalResult(kModalNone);
    return;
  }
}

// ---- Sort keys ----

void TSortKeys::Choose(int k, std::int32_t column, std::int32_t columnCount) {
  columns[static_cast<std::size_t>(k)] = column;
  // Without a second key there can be no third, so clearing the second clears both.
  if (k == 1 && column == 0) columns[2] = 0;
  if (k == 2 && column != 0 && columns[1] == 0) columns[1] = 1;
  // The key just chosen wins; another key on the same column moves to the lowest column that is
  // free. With keys 1, 2, none, choosing column 2 for the first makes them 2, 2, none, and the
  // second then moves to 1.
  for (int j = 0; j < 3; ++j) {
    std::int32_t& key = columns[static_cast<std::size_t>(j)];
    if (j == k || key == 0) continue;
    const auto usedByOther = [&](std::int32_t c) {
      // The key being checked is left out, or it would always find itself.
      for (int i = 0; i < 3; ++i)
        if (i != j && columns[static_cast<std::size_t>(i)] == c) return true;
      return false;
    };
    if (!usedByOther(key)) continue;
    // The key stays at none if the search finds no free column.
    key = 0;
    for (std::int32_t c = 1; c <= columnCount; ++c) {
      if (!usedByOther(c)) {
        key = c;
        break;
      }
    }
  }
}

// ---- TSortRowsForm ----

TSortRowsForm::TSortRowsForm(std::int32_t columnCount, bool caseSensitive, QWidget* parent)
    : TStdDlgForm(parent), columnCount_(std::max(1, columnCount)), case_(new QCheckBox(this)) {
  setWindowTitle(QStringLiteral("Sort Table Rows"));
  SetHelpTopic(kSortRowsHelpTopic);
  const char* captions[] = {"Sort &by", "&then by", "t&hen by"};
  const char* keyNames[] = {"Col1Bx", "Col2Bx", "Col3Bx"};
  const char* orderNames[] = {"Order1Bx", "Order2Bx", "Order3Bx"};
  TDialogPlacer at(*this);
  for (int k = 0; k < 3; ++k) {
    const int y = 16 + 34 * k;
    QComboBox* key = at.Combo(keyNames[k], captions[k], 12, y, 80, 120);
    // The empty entry stands for no key. It makes the index equal to the column number in the
    // second and third boxes, while in the first box, which has no such entry, the index is one
    // less.
    if (k > 0) key->addItem(QString());
    for (std::int32_t c = 1; c <= columnCount_; ++c) key->addItem(QStringLiteral("Column %1").arg(c));
    QComboBox* order = at.Combo(orderNames[k], nullptr, 0, y, 210, 110);
    order->addItems({QStringLiteral("Ascending"), QStringLiteral("Descending")});
    keys_[static_cast<std::size_t>(k)] = key;
    orders_[static_cast<std::size_t>(k)] = order;
    // The activated signal comes from the user's choice and not from setCurrentIndex, so redrawing
    // the boxes in ShowKeys doesn't lead back here.
    connect(key, &QComboBox::activated, this, [this, k](int index) {
      keys_model_.Choose(k, k == 0 ? index + 1 : index, columnCount_);
      ShowKeys();
    });
  }
  // A second key needs two columns and a third needs three. This has to come before ShowKeys,
  // which reads the enabled state to decide about the order boxes.
  keys_[1]->setEnabled(columnCount_ > 1);
  keys_[2]->setEnabled(columnCount_ > 2);
  case_->setObjectName(QStringLiteral("CaseBx"));
  case_->setText(QStringLiteral("&Case sensitive"));
  case_->setChecked(caseSensitive);
  case_->setGeometry(ScaleByUIFont(12), ScaleByUIFont(118), ScaleByUIFont(200), ScaleByUIFont(20));
  ShowKeys();
  Finish(*this, 336, 146);
}

// Redraws all three keys, because one choice can move or clear the others. An order box is enabled
// only beside a key that is set and can be changed.
void TSortRowsForm::ShowKeys() {
  for (int k = 0; k < 3; ++k) {
    const std::int32_t column = keys_model_.columns[static_cast<std::size_t>(k)];
    keys_[static_cast<std::size_t>(k)]->setCurrentIndex(k == 0 ? column - 1 : column);
    orders_[static_cast<std::size_t>(k)]->setEnabled(column != 0 && keys_[static_cast<std::size_t>(k)]->isEnabled());
  }
}

std::array<std::int8_t, 3> TSortRowsForm::SortKeys() const {
  std::array<std::int8_t, 3> keys{};
  for (int k = 0; k < 3; ++k) {
    const std::int32_t column = keys_model_.columns[static_cast<std::size_t>(k)];
    const bool descending = orders_[static_cast<std::size_t>(k)]->currentIndex() == 1;
    // The sign carries the order: column 3 descending becomes -3. An unused key stays 0 either
    // way.
    keys[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(descending ? -column : column);
  }
  return keys;
}

// ---- TTableToTextForm ----

TTableToTextForm::TTableToTextForm(const TSeparatorChoice& choice, QWidget* parent)
    : TStdDlgForm(parent) {
  setWindowTitle(QStringLiteral("Convert Table to Text"));
  auto* title = new QLabel(QStringLiteral("Separate text with"), this);
  title->setGeometry(ScaleByUIFont(12), ScaleByUIFont(10), ScaleByUIFont(200), ScaleByUIFont(18));
  SeparatorButtons(*this, separators_, edt_, 16, 32);
  // Replaces the object name the shared helper gave the box.
  edt_->setObjectName(QStringLiteral("Edt"));
  // The hyphen is filled in even when another separator is checked, so that switching to the other
  // box starts with a usable character.
  edt_->setText(choice.kind == TSeparatorChoice::kOther && choice.other
                    ? QString(QChar(choice.other))
                    : QStringLiteral("-"));
  separators_[choice.kind]->setChecked(true);
  ShowOther(*edt_, choice.kind == TSeparatorChoice::kOther, false);
  for (int k = 0; k < 4; ++k) {
    // Picking the last button enables the box and moves the focus into it; any other button
    // disables it but keeps its text.
    connect(separators_[static_cast<std::size_t>(k)], &QRadioButton::clicked, this,
            [this, k] { ShowOther(*edt_, k == TSeparatorChoice::kOther, true); });
  }
  Finish(*this, 220, 136);
}

TSeparatorChoice TTableToTextForm::Choice() const { return ChoiceOf(separators_, *edt_); }

void TTableToTextForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() == kModalOK && OtherIsBlank(separators_, *edt_)) SetModalResult(kModalNone);
}

// ---- Installation ----

namespace {

// Each row holding selected cells: its cell count and how many it has
// selected.
std::vector<std::pair<std::int32_t, std::int32_t>> SelectedCellsByRow(TDoc& document) {
  // Cells are gathered under the address of their row, so several selected cells of one row add up
  // in one entry. The map's order follows the addresses and means nothing; the split check doesn't
  // depend on it.
  std::map<const TTableRow*, std::pair<std::int32_t, std::int32_t>> rows;
  for (const std::int32_t first : SelectedCells(document)) {
    // Positions outside a table and row ends are not cells and must not be counted.
    if (!IsTablePar(document, first) || IsRowEnd(document, first)) continue;
    const TTableRow& row = RowOf(document, first);
    auto& entry = rows[&row];
    entry.first = row.format.CellCount();
    ++entry.second;
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> counts;
  for (const auto& [row, entry] : rows) counts.push_back(entry);
  return counts;
}

// Runs the forms for the table commands. Where a method takes its values by reference and shows a
// form from here, they give the starting state and are overwritten after OK; a false return leaves
// them as they were.
class TTableDialogs final : public ITableDialogs {
 public:
  TInsertTableAnswer InsertTable(TInsertTableDialog& dialog) override {
    TInsTableForm form(dialog, dialog.texts);
    const int result = form.exec();
    // Asked before the result, because choosing Edit also ends the form with cancel.
    if (form.EditDefaults()) return TInsertTableAnswer::kEditDefaults;
    return result == kModalOK ? TInsertTableAnswer::kOK : TInsertTableAnswer::kCancel;
  }
  bool InsertCells(bool& shiftDown) override {
    TCellShiftForm form(TCellShiftRole::kInsert, shiftDown);
    if (form.exec() != kModalOK) return false;
    shiftDown = form.SecondChosen();
    return true;
  }
  bool SplitCells(TDoc& document, std::int32_t& columns, std::int32_t& rows) override {
    TSplitCellsForm form(columns, rows, SelectedCellsByRow(document));
    if (form.exec() != kModalOK) return false;
    columns = form.Columns().Value();
    rows = form.Rows().Value();
    return true;
  }
  bool TableProperties(TDoc& document, TRowFormatChange& change) override {
    return ExecTablePropsDialog(document, change);
  }
  bool SortRows(TDoc& document, TTableCommandSettings& settings) override {
    // The widest selected row decides how many columns can be chosen as keys; starting at 1 keeps
    // the list of columns from being empty.
    std::int32_t columns = 1;
    for (const TTableRow* row : SelectedTableRows(document))
      columns = std::max(columns, row->format.CellCount());
    TSortRowsForm form(columns, settings.sortCaseSensitive);
    if (form.exec() != kModalOK) return false;
    settings.sortKeys = form.SortKeys();
    settings.sortCaseSensitive = form.CaseSensitive().isChecked();
    return true;
  }
  bool TableToText(TSeparatorChoice& separator) override {
    TTableToTextForm form(separator);
    if (form.exec() != kModalOK) return false;
    separator = form.Choice();
    return true;
  }
};

}  // namespace

void InstallTableDialogs() {
  SetTableDialogs(std::make_unique<TTableDialogs>());
  SetDeleteCellsDialog([](bool& shiftLeft) {
    // The second button means up, the opposite of `shiftLeft`, so the flag is inverted on the way
    // in and again on the way out.
    TCellShiftForm form(TCellShiftRole::kDelete, !shiftLeft);
    if (form.exec() != kModalOK) return false;
    shiftLeft = !form.SecondChosen();
    return true;
  });
}

}  // namespace qm
