/*
 * Runs the AutoCorrect options dialog for one language, along with the smaller dialogs it opens
 * for smart spacing and for the language's own rules. The main form edits the options while it is
 * open: a toggled control goes through Changed to WriteBack, which stores the controls, and then
 * Refresh, which shows the stored state again. The replace list is handled through record_, whose
 * rows match the rows of list_ one for one, so each change to the record is followed by FillList.
 * The updating_ flag marks changes made by the code itself, so that their signals do not store
 * half-filled controls or overwrite typed text. OK keeps what has been stored and Cancel restores
 * the snapshot, while the two smaller dialogs write their results on OK alone.
 */
#include "dialogs/AutocorrectDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/Files.h"
#include "core/Languages.h"
#include "core/StringListFile.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/AutocorrectPopup.h"
#include "dialogs/StringListEditor.h"
#include "language/AutocorrectRules.h"
#include "language/AutocorrectTool.h"
#include "language/LanguageIds.h"
#include "language/SpellcheckManager.h"
#include "resources/UiTexts.h"
#include "ui/commands/SymbolPicker.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {

namespace {

constexpr std::uint32_t kOptionsHelpTopic = 20150;
constexpr std::uint32_t kOrdinalsHelpTopic = 20200;
constexpr std::uint32_t kSmartSpaceHelpTopic = 20175;
constexpr int kCloseWithoutAddingMessage = 35;
// Limits the "Replace:" field alone; the "With:" field gets no limit here.
constexpr int kMaxTextToReplace = 32;
constexpr const char* kMoreOptionsCaption = "AutoCorrect - Additional Options";

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }
std::u16string U(const QString& text) { return text.toStdU16String(); }

// The character picked last in a "Character map" button, where the next
// pick starts.
char16_t& LastPicked() {
  static char16_t picked = u'\u00A9';
  return picked;
}

QToolButton* SmallButton(QWidget* parent, const QString& text, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolTip(hint);
  // Without focus of its own, the button leaves the caret and the selection in the field the user
  // was typing in.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QToolButton* CharacterMapButton(QWidget* parent) {
  return SmallButton(parent, QStringLiteral("\u03A9"), QStringLiteral("Character map"));
}

}  // namespace

// ---- The options of one language ----

TAutocorrectOptionsForm::TAutocorrectOptionsForm(std::int32_t language,
                                                 const std::u16string& textToReplace,
                                                 QWidget* parent)
    : TStdDlgForm(parent),
      options_(GetAutocorrectManager().LangOptions(language)),
      switches_(GetAutocorrectManager().Switches()),
      displayFlags_(GetConfigMan().Options().general.flagsDefaultOn),
      snapshot_(options_, switches_, displayFlags_) {
  // The snapshot was taken in the initializers, before any control could write to the options, so
  // it holds the state that Cancel goes back to.
  setWindowTitle(QString::fromStdString(
      FormatUiText(kTxtAutoCorrectOptionsTitle, GetLanguageName(options_.Language()))));
  SetHelpTopic(kOptionsHelpTopic);
  // Must exist before the first FillList and Refresh below, as both read it without a check.
  record_ = std::make_unique<TAutocorrectListRecord>(
      options_, (displayFlags_ & kAcShowUserAddedFirst) != 0);

  // The switches down the left, the buttons of their lists beside them.
  static constexpr int kSwitchRows[11] = {0, 1, 2, 3, 4, 13, 5, 6, 7, 8, 9};
  for (std::size_t i = 0; i < switchBoxes_.size(); ++i) {
    auto* box = new QCheckBox(QString::fromUtf8(kAutocorrectSwitchBoxes[i].caption), this);
    // Row 13 is no real row but stands for the fixed position 270 above the replace list. Box 5
    // gets it, so the later boxes move up by one: box 6 takes row 5, at 8 + 5 * 21 = 113, beside
    // the "Ordinals" button at 111.
    const int row = kSwitchRows[i];
    // Rows with a button beside them leave it room.
    const int width = row == 13 ? 120 : row == 8 ? 288 : row == 2 || row == 4 || row == 5 ? 330 : 455;
    PlaceScaled(*box, 10, row < 13 ? 8 + row * 21 : 270, width, 19);
    connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
    switchBoxes_[i] = box;
  }
  quotes_ = new QCheckBox(QStringLiteral("Replace \"&quotes\" with"), this);
  PlaceScaled(*quotes_, 10, 8 + 10 * 21, 170, 19);
  connect(quotes_, &QCheckBox::toggled, this, [this] { Changed(); });
  static constexpr const char16_t* kQuoteCaptions[4] = {u"\u201C \u201D", u"\u00AB \u00BB",
                                                        u"\u201E \u201C", u"\u00BB \u00AB"};
  // The position of a radio button is the value stored as quoteStyle, so reordering the captions
  // would change the meaning of stored options.
  for (std::size_t i = 0; i < quoteStyles_.size(); ++i) {
    auto* radio = new QRadioButton(Q(kQuoteCaptions[i]), this);
    PlaceScaled(*radio, 28 + static_cast<int>(i) * 62, 8 + 11 * 21, 60, 19);
    connect(radio, &QRadioButton::toggled, this, [this] { Changed(); });
    quoteStyles_[i] = radio;
  }
  auto button = [this](const char* caption, int x, int y, int width, auto action) {
    auto* pushButton = new QPushButton(QString::fromUtf8(caption), this);
    PlaceScaled(*pushButton, x, y, width, 23);
    // Enter stays with OK, whichever button was used last.
    pushButton->setAutoDefault(false);
    connect(pushButton, &QPushButton::clicked, this, action);
    return pushButton;
  };
  exceptions_ = button("Except&ions...", 350, 6 + 2 * 21, 110, [this] { EditExceptions(true); });
  rules_ = button("Rules...", 350, 6 + 4 * 21, 110, [this] {
    // The dialog changes options_ directly, and its boxes share spacingFlags with the quotes box
    // here. The ticks are therefore stored before it opens and the controls are set again
    // afterwards.
    WriteBack();
    ExecSmartSpaceDialog(options_);
    Refresh();
  });
  ordinals_ = button("Ordi&nals...", 350, 6 + 5 * 21, 110, [this] { EditOrdinals(); });
  button("Other E&xceptions...", 470, 6, 170, [this] { EditExceptions(false); });
  button("Supp&orted File Extensions...", 470, 34, 170, [this] { EditExtensions(); });
  moreOptions_ = button("More Options...", 470, 62, 170, [this] {
    WriteBack();
    ExecLangSpecificFlagsDialog(kMoreOptionsCaption, options_.Language(), options_.languageFlags);
    Refresh();
  });
  auto* bulletOptions = SmallButton(this, QStringLiteral("\u25BE"), QStringLiteral("Options"));
  PlaceScaled(*bulletOptions, 300, 8 + 8 * 21, 20, 19);
  connect(bulletOptions, &QToolButton::clicked, this,
          [this, bulletOptions] { ShowOptionMenu(*bulletOptions, true); });
  auto* replaceOptions = SmallButton(this, QStringLiteral("\u25BE"), QStringLiteral("Options"));
  PlaceScaled(*replaceOptions, 132, 270, 20, 19);
  connect(replaceOptions, &QToolButton::clicked, this,
          [this, replaceOptions] { ShowOptionMenu(*replaceOptions, false); });

  // The replace list and its edits.
  replaceEdit_ = new QLineEdit(this);
  withEdit_ = new QLineEdit(this);
  replaceEdit_->setMaxLength(kMaxTextToReplace);
  auto* replaceLabel = new QLabel(QStringLiteral("&Replace:"), this);
  auto* withLabel = new QLabel(QStringLiteral("&With:"), this);
  replaceLabel->setBuddy(replaceEdit_);
  withLabel->setBuddy(withEdit_);
  PlaceScaled(*replaceLabel, 10, 294, 140, 17);
  PlaceScaled(*withLabel, 180, 294, 140, 17);
  PlaceScaled(*replaceEdit_, 10, 312, 140, 22);
  PlaceScaled(*withEdit_, 180, 312, 280, 22);
  // The fields must already be placed, as each button takes its position from its field. right()
  // is the last pixel inside the field: for x 10 and width 140 it is 149, so the button starts at
  // 151 and one pixel stays free. Width and height both equal the field's height, which makes the
  // button square.
  for (QLineEdit* edit : {replaceEdit_, withEdit_}) {
    auto* map = CharacterMapButton(this);
    map->setGeometry(edit->geometry().right() + 2, edit->y(), edit->height(), edit->height());
    map->setEnabled(SymbolDialogInstalled());
    connect(map, &QToolButton::clicked, this, [this, edit] { PickInto(*edit); });
  }
  list_ = new QTreeWidget(this);
  list_->setColumnCount(2);
  list_->setHeaderHidden(true);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  PlaceScaled(*list_, 10, 340, 474, 170);
  list_->setColumnWidth(0, ScaleByUIFont(170));
  // Only a selection made by the user may fill the two fields. When FillList or SelectRow changes
  // the selection, updating_ is set and the typed text stays.
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!updating_) RowClicked();
  });
  // textEdited is not sent for setText, so filling the fields from a selected row does not scroll
  // the list. Code that sets the text must call ReplaceTyped or Refresh itself.
  connect(replaceEdit_, &QLineEdit::textEdited, this, [this] { ReplaceTyped(); });
  connect(withEdit_, &QLineEdit::textEdited, this, [this] { WithTyped(); });
  replaceEdit_->installEventFilter(this);

  add_ = button("&Add", 494, 312, 146, [this] {
    WriteBack();
    // Add returns the row to select, which FillList needs because it builds the list anew and the
    // old selection is gone.
    FillList(record_->Add(U(replaceEdit_->text()), U(withEdit_->text())));
    Refresh();
  });
  replace_ = button("Re&place", 494, 340, 146, [this] {
    WriteBack();
    FillList(record_->Replace(U(replaceEdit_->text()), U(withEdit_->text())));
    Refresh();
  });
  delete_ = button("&Delete", 494, 368, 146, [this] {
    // The row is read before anything changes the list, since FillList discards the selection it
    // comes from.
    const int row = SelectedRow();
    if (row < 0) return;
    WriteBack();
    FillList(record_->Delete(row));
    Refresh();
  });
  restore_ = button("Restore De&fault...", 494, 396, 146, [this] {
    WriteBack();
    if (UserInterface().MessageBox(
            "Do you want to restore the default \"Replace With\" items?",
            TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes)
      return;
    record_->RestoreDefaults();
    FillList(-1);
    Refresh();
  });
  button("Load Fro&m File...", 494, 460, 146, [this] {
    TOpenDialog dialog;
    dialog.title = UiText(kTxtLoadFromFileTitle);
    dialog.filter = UiText(kTxtFilterTxtAllFiles);
    if (dialog.Execute(this)) LoadFile(dialog.fileName);
  });
  button("Sa&ve To File...", 494, 488, 146, [this] {
    TSaveDialog dialog;
    dialog.title = UiText(kTxtSaveToFileTitle);
    dialog.filter = UiText(kTxtFilterTxt);
    dialog.fileName = ProposedFileName();
    if (dialog.Execute(this)) SaveFile(dialog.fileName);
  });

  const TDlgButtons& buttons = Buttons();
  setFixedSize(ScaleByUIFont(650),
               ScaleByUIFont(520) + buttons.buttonHeight + buttons.bottomMargin);
  // The list is filled first because Refresh sets the state of "Delete" from the selected row.
  FillList(-1);
  Refresh();
  // A caller's text is treated as if typed: setText sends no textEdited, so ReplaceTyped is called
  // by hand to scroll to a matching entry and enable the buttons. The focus moves on to "With:",
  // as the first half is already given.
  if (!textToReplace.empty()) {
    replaceEdit_->setText(Q(textToReplace));
    ReplaceTyped();
    withEdit_->setFocus();
  }
}

TAutocorrectOptionsForm::~TAutocorrectOptionsForm() = default;

// Copies the controls into the options. It does nothing while updating_ is set, because Refresh
// sets the boxes one at a time and storing in between would mix old and new values.
void TAutocorrectOptionsForm::WriteBack() {
  if (updating_) return;
  std::uint16_t ticked = 0;
  for (std::size_t i = 0; i < switchBoxes_.size(); ++i) {
    if (switchBoxes_[i]->isChecked()) ticked |= kAutocorrectSwitchBoxes[i].bit;
  }
  // The old flags go in with the ticks because the option menu also changes this field, through
  // kAcChangeAllAdds.
  switches_.flags = WithDialogSwitches(switches_.flags, ticked);
  // Changes the one bit that belongs to the quotes box; the other bits of spacingFlags are set in
  // the smart spacing dialog.
  options_.spacingFlags = static_cast<std::uint8_t>(
      quotes_->isChecked() ? options_.spacingFlags | kAcStraightQuotes
                           : options_.spacingFlags & ~kAcStraightQuotes);
  // When no radio button is ticked, as with a stored style above 3, quoteStyle keeps its value.
  for (std::size_t i = 0; i < quoteStyles_.size(); ++i) {
    if (quoteStyles_[i]->isChecked()) options_.quoteStyle = static_cast<std::uint8_t>(i);
  }
}

// Also reached from the setChecked calls in Refresh; updating_ is set then, so both calls return
// at once and there is no endless loop.
void TAutocorrectOptionsForm::Changed() {
  WriteBack();
  Refresh();
}

// Shows the stored options in the controls and works out which buttons are usable. Ticks that have
// not been stored would be overwritten, so code that changes the options calls WriteBack first and
// this last.
void TAutocorrectOptionsForm::Refresh() {
  if (updating_) return;
  updating_ = true;
  for (std::size_t i = 0; i < switchBoxes_.size(); ++i) {
    switchBoxes_[i]->setChecked((switches_.flags & kAutocorrectSwitchBoxes[i].bit) != 0);
  }
  quotes_->setChecked((options_.spacingFlags & kAcStraightQuotes) != 0);
  for (std::size_t i = 0; i < quoteStyles_.size(); ++i) {
    // A ticked radio button in an exclusive group ignores setChecked(false). The old one is
    // cleared when the right one is ticked, whichever comes first in the loop.
    quoteStyles_[i]->setChecked(options_.quoteStyle == static_cast<std::uint8_t>(i));
    // Relies on quotes_ having been set above, so the order of these steps matters.
    quoteStyles_[i]->setEnabled(quotes_->isChecked());
  }
  exceptions_->setEnabled((switches_.flags & kAcSentenceCaps) != 0);
  rules_->setEnabled((switches_.flags & kAcSmartSpaces) != 0);
  // Box 6 stands beside the "Ordinals" button and has nothing to act on while the list of ordinals
  // is empty.
  switchBoxes_[6]->setEnabled(!options_.Ordinals().empty());
  ordinals_->setVisible(options_.OrdinalsEditable() && !OrdinalsHiddenFor(options_.Language()));
  moreOptions_->setVisible(AutocorrectLangRules(options_.Language()).second > 0);
  // These buttons depend on the current text of both fields, which is why each path that changes
  // the text ends in Refresh.
  const std::u16string from = U(replaceEdit_->text());
  const std::u16string with = U(withEdit_->text());
  add_->setEnabled(record_->CanAdd(from, with));
  replace_->setEnabled(record_->CanReplace(from, with));
  delete_->setEnabled(SelectedRow() >= 0);
  restore_->setEnabled(record_->CanRestore());
  updating_ = false;
}

// Builds the list anew from record_, in the same order, so that a row number means the same in
// both. A negative selectRow leaves nothing selected. It ends with updating_ off, so it must not
// be called from a block that still needs the flag on.
void TAutocorrectOptionsForm::FillList(int selectRow) {
  updating_ = true;
  list_->clear();
  const bool bold = (displayFlags_ & kAcUserAddedBold) != 0;
  QList<QTreeWidgetItem*> items;
  for (int row = 0; row < record_->RowCount(); ++row) {
    const auto [from, with] = record_->RowTexts(row);
    auto* item = new QTreeWidgetItem(QStringList{Q(from), Q(with)});
    // Bold is set on both columns of the item, since each column has its own font.
    if (bold && record_->RowUserAdded(row)) {
      QFont font = list_->font();
      font.setBold(true);
      item->setFont(0, font);
      item->setFont(1, font);
    }
    items.append(item);
  }
  list_->addTopLevelItems(items);
  updating_ = false;
  SelectRow(selectRow);
}

// Selects a row without filling the fields, as updating_ holds back RowClicked. A negative row, or
// one past the end, for which topLevelItem gives null, just clears the selection.
void TAutocorrectOptionsForm::SelectRow(int row) {
  updating_ = true;
  list_->clearSelection();
  if (QTreeWidgetItem* item = row >= 0 ? list_->topLevelItem(row) : nullptr) {
    list_->setCurrentItem(item);
    item->setSelected(true);
    list_->scrollToItem(item);
  }
  updating_ = false;
}

// Returns -1 when nothing is selected; callers test for that before using the row.
int TAutocorrectOptionsForm::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.front());
}

// Puts the selected entry into both fields, or empties them when the selection is gone. The text
// comes from options_ by way of EntryOfRow, because a row number differs from the entry number
// once user-added items are listed first.
void TAutocorrectOptionsForm::RowClicked() {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  updating_ = true;
  if (selected.isEmpty()) {
    replaceEdit_->clear();
    withEdit_->clear();
  } else {
    const auto [from, with] =
        options_.GetPair(record_->EntryOfRow(list_->indexOfTopLevelItem(selected.front())));
    replaceEdit_->setText(Q(from));
    withEdit_->setText(Q(with));
  }
  updating_ = false;
  // With the text selected and the focus back in "Replace:", typing starts a new entry at once and
  // the arrow keys reach eventFilter again.
  replaceEdit_->selectAll();
  replaceEdit_->setFocus();
  Refresh();
}

// Scrolls the first match to the top but does not select it, so "Delete" still acts on the row the
// user chose.
void TAutocorrectOptionsForm::ReplaceTyped() {
  const int row = record_->RowStartingWith(U(replaceEdit_->text()));
  if (row >= 0) list_->scrollToItem(list_->topLevelItem(row), QAbstractItemView::PositionAtTop);
  Refresh();
}

void TAutocorrectOptionsForm::WithTyped() {
  // "With:" steers the list only while "Replace:" is empty; otherwise the list would jump away
  // from the entry that "Replace:" names.
  if (replaceEdit_->text().isEmpty()) {
    const int row = record_->RowAgreeingWith(U(withEdit_->text()));
    if (row >= 0) list_->scrollToItem(list_->topLevelItem(row), QAbstractItemView::PositionAtTop);
  }
  Refresh();
}

// The arrows and page keys in "Replace:" first select the entry the text
// names, then walk the list.
bool TAutocorrectOptionsForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == replaceEdit_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
        key == Qt::Key_PageDown) {
      // Suppose the typed text names the entry in row 5. The first Down selects row 5 and is used
      // up, leaving both fields as they are. The second finds row 5 already selected and goes on
      // to the list, which moves to row 6.
      const int row = record_->RowOfEntry(options_.FindReplacement(U(replaceEdit_->text())));
      if (row >= 0 && SelectedRow() != row) {
        SelectRow(row);
        Refresh();
        return true;
      }
      // The list gets its own copy of the key with the same modifiers. Its selection change runs
      // RowClicked, which fills the fields and takes the focus back to "Replace:", so the next key
      // arrives here too.
      QKeyEvent copy(QEvent::KeyPress, key, static_cast<QKeyEvent*>(event)->modifiers());
      QCoreApplication::sendEvent(list_, &copy);
      return true;
    }
  }
  return TStdDlgForm::eventFilter(watched, event);
}

void TAutocorrectOptionsForm::PickInto(QLineEdit& edit) {
  std::u16string font;
  const char16_t picked =
      ShowSymbolDialog(font, LastPicked(), {}, TSymbolPickMode::kCharacterOnly);
  // Zero means that no character was picked; the field and the remembered character then stay as
  // they are.
  if (picked == 0) return;
  LastPicked() = picked;
  // insert replaces any selected text, so right after a row was clicked the picked character takes
  // the place of the whole "Replace:" text.
  edit.insert(QString(QChar(picked)));
  edit.setFocus();
  Refresh();
}

void TAutocorrectOptionsForm::ToggleDisplayBit(std::int32_t bit) {
  displayFlags_ ^= bit;
  // Listing user-added items first changes the row numbers. The selection is therefore kept as an
  // entry number across Rebuild and turned back into a row afterwards; -1 stands for no selection.
  // Bold leaves the order alone, so there the row itself is enough.
  if (bit == kAcShowUserAddedFirst) {
    const int row = SelectedRow();
    const std::int64_t entry = row >= 0 ? static_cast<std::int64_t>(record_->EntryOfRow(row)) : -1;
    record_->Rebuild((displayFlags_ & kAcShowUserAddedFirst) != 0);
    FillList(record_->RowOfEntry(entry));
  } else {
    FillList(SelectedRow());
  }
  Refresh();
}

void TAutocorrectOptionsForm::ToggleAutoBullet(int bit) {
  // Flips one bit and leaves the rest: with autoBullets at 5 (binary 101), bit 2 gives 1 (binary
  // 001). No Refresh is needed, as the menu reads the value each time it is built.
  switches_.autoBullets = static_cast<std::uint8_t>(switches_.autoBullets ^ (1u << bit));
}

void TAutocorrectOptionsForm::ShowOptionMenu(QToolButton& button, bool bullets) {
  // The menu is built anew for each click, so its ticks show the current flags. exec waits until
  // the menu closes, which keeps the local menu alive while the chosen action runs.
  WriteBack();
  QMenu menu(this);
  auto item = [&menu](const QString& caption, bool checked, auto action) {
    QAction* entry = menu.addAction(caption);
    entry->setCheckable(true);
    entry->setChecked(checked);
    QObject::connect(entry, &QAction::triggered, &menu, action);
  };
  if (bullets) {
    static constexpr const char* kBullets[] = {
        "&asterisk (*)", "grea&ter-than sign (>)", "&dash (-)", "small &picture",
        "character formatted with a \"&symbol\" font"};
    // The position of a caption is its bit number in autoBullets, so the captions must keep their
    // order.
    for (int bit = 0; bit < 5; ++bit) {
      item(QString::fromUtf8(kBullets[bit]), (switches_.autoBullets >> bit) & 1,
           [this, bit] { ToggleAutoBullet(bit); });
    }
  } else {
    item(QStringLiteral("Show user-added items (%1) &first").arg(record_->UserAddedCount()),
         (displayFlags_ & kAcShowUserAddedFirst) != 0,
         [this] { ToggleDisplayBit(kAcShowUserAddedFirst); });
    item(QStringLiteral("Display user-added items in &bold"),
         (displayFlags_ & kAcUserAddedBold) != 0, [this] { ToggleDisplayBit(kAcUserAddedBold); });
    item(QStringLiteral("&Spellchecker's \"Change All\" adds new items"),
         (switches_.flags & kAcChangeAllAdds) != 0, [this] {
           switches_.flags = static_cast<std::uint16_t>(switches_.flags ^ kAcChangeAllAdds);
         });
  }
  menu.exec(button.mapToGlobal(QPoint(0, button.height())));
}

// The editor works on the copy in items. The list reaches the options through keep, and that runs
// only if ExecStringListEditor returns true; otherwise the stored list is untouched.
void TAutocorrectOptionsForm::EditList(TStringListEditorOptions editor,
                                       std::vector<std::u16string> items,
                                       const std::function<void(std::vector<std::u16string>)>& keep) {
  WriteBack();
  if (ExecStringListEditor(items, std::move(editor))) keep(std::move(items));
  Refresh();
}

void TAutocorrectOptionsForm::EditExceptions(bool capitalisation) {
  TStringListEditorOptions editor;
  editor.caption = "AutoCorrect Exceptions";
  if (!capitalisation) {
    editor.label = "Do&n't correct:";
    EditList(std::move(editor), options_.OtherExceptions(), [this](std::vector<std::u16string> words) {
      options_.SetOtherExceptions(std::move(words));
    });
    return;
  }
  editor.label = "Do&n't capitalize after:";
  // Loading, saving and the accept check are set for the capitalisation list alone; the other list
  // has returned above.
  editor.loadAndSave = true;
  editor.accept = AcceptsCapitalisationException;
  EditList(std::move(editor), options_.CapitalisationExceptions(),
           [this](std::vector<std::u16string> words) {
             options_.SetCapitalisationExceptions(std::move(words));
           });
}

void TAutocorrectOptionsForm::EditOrdinals() {
  TStringListEditorOptions editor;
  editor.caption = "AutoCorrect Ordinals";
  editor.label = "&Superscript ordinals terminated with:";
  editor.helpTopic = kOrdinalsHelpTopic;
  EditList(std::move(editor), options_.Ordinals(), [this](std::vector<std::u16string> ordinals) {
    options_.SetOrdinals(std::move(ordinals));
  });
}

void TAutocorrectOptionsForm::EditExtensions() {
  TStringListEditorOptions editor;
  editor.caption = "Supported File Extensions";
  editor.label = "File e&xtensions:";
  editor.accept = AcceptsFileExtension;
  // Unlike the exceptions and ordinals, the extensions are kept in switches_, which is fetched
  // without a language, rather than in the options of this language.
  EditList(std::move(editor), switches_.fileExtensions,
           [this](std::vector<std::u16string> extensions) {
             switches_.fileExtensions = std::move(extensions);
           });
}

void TAutocorrectOptionsForm::LoadFile(const std::u16string& path) {
  std::vector<std::u16string> lines;
  // The file is read into a separate list first, so an error leaves the replace list as it was.
  if (auto error = ReadStringListFile(Utf16ToUtf8(path), lines)) {
    UserInterface().MessageBox(error->message, TMsgKind::kError, kBtnOK);
    return;
  }
  WriteBack();
  record_->Load(std::move(lines));
  FillList(-1);
  Refresh();
}

void TAutocorrectOptionsForm::SaveFile(const std::u16string& path) {
  if (auto error = WriteStringListFile(Utf16ToUtf8(path), record_->DisplayLines())) {
    UserInterface().MessageBox(error->message, TMsgKind::kError, kBtnOK);
  }
}

std::u16string TAutocorrectOptionsForm::ProposedFileName() const {
  return RemoveInvalidFileNameChars(U(windowTitle())) + u".txt";
}

// The base class goes first, as the tests below read the modal result after it has handled the
// button.
void TAutocorrectOptionsForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() == kModalOK) {
    WriteBack();
    // "Add" is still enabled when the typed pair could be added but was not. Answering No resets
    // the result so that the dialog stays open with the text in place; any other answer closes it
    // without adding the pair.
    if (add_->isEnabled()) {
      const std::string text =
          FormatUiText(kTxtCloseWithoutAddingItem, Utf16ToUtf8(U(replaceEdit_->text())));
      if (UserInterface().OptionalMessage(kCloseWithoutAddingMessage, text,
                                          TMsgKind::kConfirmation,
                                          kBtnYes | kBtnNo) == kResultNo) {
        SetModalResult(kModalNone);
        return;
      }
    }
    // The spellcheckers index the replace list for their suggestions.
    if (TSpellcheckManager* manager = ExistingSpellcheckManager()) manager->ReloadAll();
  } else if (ModalResult() == kModalCancel) {
    // Edits were stored as they were made, so Cancel has to put the old options, switches and
    // display flags back.
    snapshot_.Restore();
  }
}

void ShowAutocorrectOptions(std::int32_t language, const std::u16string& textToReplace) {
  TAutocorrectOptionsForm form(language, textToReplace, QApplication::activeWindow());
  form.exec();
}

// ---- Smart spacing ----

TAutocorrectRulesForm::TAutocorrectRulesForm(TAutocorrectLangOptions& options, QWidget* parent)
    : TStdDlgForm(parent), options_(options) {
  setWindowTitle(QStringLiteral("Smart Space Management"));
  SetHelpTopic(kSmartSpaceHelpTopic);
  // The controls are filled from options_ here and written back in CheckInput on OK, so this form
  // needs no snapshot for Cancel.
  before_ = new QLineEdit(Q(SpacingText(options_.noSpaceBefore)), this);
  after_ = new QLineEdit(Q(SpacingText(options_.noSpaceAfter)), this);
  int y = 8;
  for (auto [edit, caption] : {std::pair{before_, "Space &BEFORE the following characters:"},
                               std::pair{after_, "Space &AFTER the following characters:"}}) {
    auto* label = new QLabel(QString::fromUtf8(caption), this);
    label->setBuddy(edit);
    PlaceScaled(*label, 10, y, 400, 17);
    PlaceScaled(*edit, 10, y + 18, 376, 22);
    auto* map = CharacterMapButton(this);
    map->setGeometry(edit->geometry().right() + 2, edit->y(), edit->height(), edit->height());
    map->setEnabled(SymbolDialogInstalled());
    connect(map, &QToolButton::clicked, this, [this, edit] { Pick(*edit); });
    y += 48;
  }
  // Each box is kept with its bit. The order of the calls matters: the first two are the general
  // boxes, and everything from index 2 on is treated as a thin-space box.
  auto box = [this](int bit, const char* caption, int x, int row, int width) {
    auto* check = new QCheckBox(QString::fromUtf8(caption), this);
    check->setChecked((options_.spacingFlags & bit) != 0);
    PlaceScaled(*check, x, row, width, 19);
    boxes_.emplace_back(bit, check);
    return check;
  };
  box(kAcDoubleSpaceAllowed, "Allow double &space between sentences", 10, y, 380);
  QCheckBox* noBreak = box(kAcNoBreakSpaces, "Use &nonbreaking spaces when required", 10, y + 22, 380);
  thinLabel_ = new QLabel(QStringLiteral("Use thin nonbreaking spaces with"), this);
  PlaceScaled(*thinLabel_, 28, y + 46, 210, 17);
  box(kAcThinBeforePunctuation, "; ! ?", 244, y + 45, 60);
  box(kAcThinInsideGuillemets, "\u00AB \u00BB", 308, y + 45, 56);
  box(kAcThinBeforeColon, ":", 368, y + 45, 44);
  connect(noBreak, &QCheckBox::toggled, this, [this] { UpdateThinBoxes(); });
  // Called once by hand, because the boxes got their ticks before the signal was connected.
  UpdateThinBoxes();
  const bool french = options_.Language() == kPrimaryFrench;
  thinLabel_->setVisible(french);
  // For other languages the thin-space boxes are hidden but still exist with their loaded ticks.
  // CheckInput counts them as well, so OK passes their bits on unchanged.
  for (std::size_t i = 2; i < boxes_.size(); ++i) boxes_[i].second->setVisible(french);
  // The two fields move y from 8 to 104, so the part above the buttons is 176 units high for
  // French and 154 otherwise, where the row of thin-space boxes is left out.
  const TDlgButtons& buttons = Buttons();
  setFixedSize(ScaleByUIFont(420),
               ScaleByUIFont(y + (french ? 72 : 50)) + buttons.buttonHeight + buttons.bottomMargin);
}

QCheckBox& TAutocorrectRulesForm::Box(int bit) {
  for (auto& [each, box] : boxes_) {
    if (each == bit) return *box;
  }
  // Reached only for a bit that the constructor made no box for, which is a mistake in the calling
  // code and not something the user can cause.
  throw std::out_of_range("no such spacing box");
}

// The boxes are disabled but not unticked, so the choice is still there when nonbreaking spaces
// are switched on again.
void TAutocorrectRulesForm::UpdateThinBoxes() {
  const bool enabled = Box(kAcNoBreakSpaces).isChecked();
  thinLabel_->setEnabled(enabled);
  for (std::size_t i = 2; i < boxes_.size(); ++i) boxes_[i].second->setEnabled(enabled);
}

void TAutocorrectRulesForm::Pick(QLineEdit& edit) {
  std::u16string font = u"Times New Roman";
  const char16_t picked = ShowSymbolDialog(font, LastPicked(), PrintableSpacingCandidates(),
                                           TSymbolPickMode::kCharacterOnly);
  if (picked == 0) return;
  LastPicked() = picked;
  // If WithPicked returns no new text, the field stays as it is; the cursor still moves to the
  // picked character below.
  if (const auto text = WithPicked(U(edit.text()), picked)) edit.setText(Q(*text));
  edit.setFocus();
  edit.setCursorPosition(edit.text().indexOf(QChar(picked)));
}

void TAutocorrectRulesForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  options_.noSpaceBefore = SpacingSetFrom(options_.noSpaceBefore, U(before_->text()));
  options_.noSpaceAfter = SpacingSetFrom(options_.noSpaceAfter, U(after_->text()));
  std::uint8_t ticked = 0;
  for (const auto& [bit, box] : boxes_) {
    if (box->isChecked()) ticked = static_cast<std::uint8_t>(ticked | bit);
  }
  // The old flags are passed too because spacingFlags also holds kAcStraightQuotes, which is set
  // in the main form and has no box here.
  options_.spacingFlags = WithSpacingBoxes(options_.spacingFlags, ticked);
}

bool ExecSmartSpaceDialog(TAutocorrectLangOptions& options) {
  TAutocorrectRulesForm form(options, QApplication::activeWindow());
  return form.exec() == kModalOK;
}

// ---- The language's own rules ----

TLangSpecificFlagsForm::TLangSpecificFlagsForm(const std::string& caption,
                                               const std::vector<std::string>& rules,
                                               std::uint32_t flags, QWidget* parent)
    : TStdDlgForm(parent), rules_(new QListWidget(this)) {
  setWindowTitle(QString::fromStdString(caption));
  // Row j shows bit j of flags: a value of 5 ticks rows 0 and 2. With 32 bits in flags there may
  // be no more than 32 rules, as a larger shift is undefined.
  for (std::size_t j = 0; j < rules.size(); ++j) {
    auto* item = new QListWidgetItem(QString::fromStdString(rules[j]), rules_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState((flags >> j) & 1 ? Qt::Checked : Qt::Unchecked);
  }
  PlaceScaled(*rules_, 10, 10, 400, 90);
  const TDlgButtons& buttons = Buttons();
  setFixedSize(ScaleByUIFont(420), ScaleByUIFont(108) + buttons.buttonHeight + buttons.bottomMargin);
}

// The ticks come in row order, so position j belongs to the same rule as bit j in the constructor.
std::vector<bool> TLangSpecificFlagsForm::Ticks() const {
  std::vector<bool> ticks;
  for (int j = 0; j < rules_->count(); ++j) ticks.push_back(rules_->item(j)->checkState() == Qt::Checked);
  return ticks;
}

bool ExecLangSpecificFlagsDialog(const std::string& caption, std::int32_t language,
                                 std::uint32_t& flags) {
  std::vector<std::string> rules;
  // The mask keeps the low ten bits, the primary language of a Windows language identifier:
  // 0x0C0C, French in Canada, becomes 0x0C, so all variants of a language share their rules.
  const int count = AutocorrectLangRules(language & 0x3FF).second;
  // The captions are fetched by consecutive rule numbers from kAcRuleLanguage1 on, which must
  // match the order of the bits.
  for (int j = 0; j < count; ++j) rules.push_back(LanguageRuleCaption(language & 0x3FF, kAcRuleLanguage1 + j));
  TLangSpecificFlagsForm form(caption, rules, flags, QApplication::activeWindow());
  // Unless the user confirms with OK, the caller's flags are left untouched and false is returned.
  if (form.exec() != kModalOK) return false;
  flags = WithRuleTicks(flags, form.Ticks());
  return true;
}

// Fills the two entries of ToolWindows through which the options dialog and the popup are opened,
// so it has to run before either entry is used.
void InstallAutocorrectDialogs() {
  ToolWindows().autocorrectOptions = ShowAutocorrectOptions;
  ToolWindows().autocorrectPopup = ShowAutocorrectPopup;
}

}  // namespace qm
