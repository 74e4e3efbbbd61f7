/*
 * Edits the instruction of an index entry through a dialog and turns the answer into document
 * commands. NewIndexEntry builds a first instruction from the selection or the word at the caret,
 * the form's constructor spreads it over the controls, and Record reads the controls back into a
 * record from which the new instruction is built. The form runs no command itself: it uses the
 * document to fill its two boxes and to look up a bookmark name. Press is the gate between both
 * halves, since a marking result is reached only after its checks pass.
 */
#include "dialogs/MarkIndexEntryDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "dialogs/ParagraphControls.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "layout/SelectionState.h"
#include "layout/WordsAndSentences.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/IndexCommands.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kMarkEntryHelpTopic = 37650;
constexpr std::uint32_t kModifyEntryHelpTopic = 37651;


void FillCombo(QComboBox& box, const std::vector<std::u16string>& items) {
  for (const std::u16string& item : items) box.addItem(QString::fromStdU16String(item));
}

void TellEntryProblem(TUiText message) {
  UserInterface().MessageBox(UiText(message), TMsgKind::kWarning, kBtnOK);
}

// The text proposed for a new entry: the selection when it lies in one
// paragraph, else the word at the caret.
std::u16string ProposedEntryText(TDoc& document) {
  TDocPos start = document.Caret;
  std::int32_t count = 0;
  // A selection of several ranges or across paragraphs proposes nothing: count stays 0, and the
  // word at the caret is taken only when nothing at all is selected.
  const bool selected = HasSelection(document) && document.Selection.Count() == 1 &&
                        document.Selection.Range(0).start.paragraph ==
                            document.Selection.Range(0).end.paragraph;
  if (selected) {
    const TDocRange& range = document.Selection.Range(0);
    start = range.start;
    // The difference of two offsets is a length only because both ends were found to lie in the
    // same paragraph.
    count = range.end.offset - range.start.offset;
  } else if (!HasSelection(document)) {
    const TParSpan word = WordAt(document, document.Caret);
    start = word.pos;
    count = word.count;
  }
  // Zero stands for no usable selection or word. A negative count must not get past this line, as
  // the cast to size_t below would make it a huge length.
  if (count <= 0) return {};
  const TParText text = document.Par(start.paragraph).GetText();
  const std::u16string_view view = text.View();
  const auto from = static_cast<std::size_t>(std::max(start.offset, 0));
  // substr throws when its start lies beyond the text, so that case ends here. The count needs no
  // such guard, because substr cuts it off at the end of the text.
  if (from >= view.size()) return {};
  return std::u16string(TrimBlanks(view.substr(from, static_cast<std::size_t>(count))));
}

// The entry just marked becomes the panel's highlighted one, scrolled into
// view.
void HighlightLastEntryWithCode(TDoc& document, const std::u16string& code) {
  // The list is rebuilt first so that the field just inserted is in it.
  RefreshIndexEntryList(document, IndexEntriesSortedByName());
  // The loop runs on after a match, so among entries with the same code the last one in the list's
  // sort order is kept.
  for (TField* entry : document.IndexEntries) {
    if (entry->text == code) document.IndexPanelCurrent = entry->Ref();
  }
  // The complement makes the top negative without losing it: 5 becomes -6, and ~(-6) is 5 again. A
  // top that is already negative is left alone, since a second complement would take the mark off.
  if (document.IndexPanelTop >= 0) document.IndexPanelTop = ~document.IndexPanelTop;
}

}  // namespace

std::vector<std::u16string> IndexEntryIdentifiers(TDoc& document) {
  RefreshIndexEntryList(document, IndexEntriesSortedByName());
  std::vector<std::u16string> identifiers;
  for (const TField* entry : document.IndexEntries) {
    const std::u16string identifier = ParseXEField(entry->text).entryType;
    if (!identifier.empty() &&
        std::find(identifiers.begin(), identifiers.end(), identifier) == identifiers.end()) {
      identifiers.push_back(identifier);
    }
  }
  // Compares UTF-16 code units, not a language's alphabet, so "Zoo" comes before "ant".
  std::sort(identifiers.begin(), identifiers.end());
  return identifiers;
}

std::vector<std::u16string> DocumentBookmarkNames(TDoc& document) {
  std::vector<std::u16string> names;
  for (const TField* bookmark : Bookmarks(document, BookmarksSortedByName())) {
    names.push_back(bookmark->text);
  }
  return names;
}

TXEForm::TXEForm(TDoc& document, const std::u16string& instruction, TXEDialogMode mode,
                 QWidget* parent)
    : TFormEx(parent), document_(document) {
  const bool modify = mode == TXEDialogMode::kModify;
  setWindowTitle(QString::fromStdString(UiText(modify ? kTxtModifyIndexEntry : kTxtMarkIndexEntry)));
  SetHelpTopic(modify ? kModifyEntryHelpTopic : kMarkEntryHelpTopic);
  TDialogPlacer at(*this);
  entry_ = new QLineEdit(this);
  entry_->setObjectName(QStringLiteral("XEEdt"));
  entry_->setGeometry(ScaleByUIFont(12), ScaleByUIFont(30), ScaleByUIFont(356), ScaleByUIFont(22));
  at.Label("Index &entry:", 12, 10, entry_);
  auto* hint = new QLabel(
      QStringLiteral("Separate subentries with colons. For example, \"mammals:bears\" or "
                     "\"mammals:bears:brown bear\""),
      this);
  hint->setWordWrap(true);
  hint->setGeometry(ScaleByUIFont(12), ScaleByUIFont(56), ScaleByUIFont(356), ScaleByUIFont(32));
  identifier_ = at.Combo("IDCmbBx", "I&dentifier:", 12, 100, 100, 160);
  identifier_->setEditable(true);
  identifier_->setInsertPolicy(QComboBox::InsertAlphabetically);
  at.Group("Reference type:", 12, 126, 356, 100);
  // The order must stay that of TXEReference, because the constructor and Record cast between the
  // array index and the enum. The rows fall at 146, 172 and 198, level with the edits at 170 and
  // 200.
  const char* captions[] = {"Current &page", "&Cross-reference:", "Page &range"};
  const char* names[] = {"Ref1Btn", "Ref2Btn", "Ref3Btn"};
  for (int k = 0; k < 3; ++k) {
    auto* button = new QRadioButton(QString::fromUtf8(captions[k]), this);
    button->setObjectName(QString::fromUtf8(names[k]));
    button->move(ScaleByUIFont(24), ScaleByUIFont(146 + 26 * k));
    button->adjustSize();
    references_[k] = button;
  }
  crossReference_ = new QLineEdit(this);
  crossReference_->setObjectName(QStringLiteral("CrossRefEdt"));
  crossReference_->setGeometry(ScaleByUIFont(160), ScaleByUIFont(170), ScaleByUIFont(196),
                               ScaleByUIFont(22));
  // ClickFocus keeps the Tab key out of this edit. Gaining the focus checks the edit's radio
  // button, so tabbing through the form would otherwise change the reference.
  crossReference_->setFocusPolicy(Qt::ClickFocus);
  bookmark_ = at.Combo("BookmarkCmbBx", "Book&mark:", 160, 200, 230, 126);
  bookmark_->setEditable(true);
  bookmark_->setFocusPolicy(Qt::ClickFocus);
  at.Group("Format page number in", 12, 234, 356, 48);
  bold_ = at.Check("BChkBx", "&bold", 24, 254, 0);
  italic_ = at.Check("IChkBx", "&italic", 120, 254, 0);
  const auto button = [this](const char* caption, const char* name, int x) {
    auto* push = new QPushButton(QString::fromUtf8(caption), this);
    push->setObjectName(QString::fromUtf8(name));
    push->setGeometry(ScaleByUIFont(x), ScaleByUIFont(294), ScaleByUIFont(74), ScaleByUIFont(24));
    return push;
  };
  mark_ = button("Mark", "MarkBtn", 134);
  markAll_ = button("Mark &All", "MarkAllBtn", 214);
  cancel_ = button("Cancel", "CancelBtn", 294);
  mark_->setDefault(true);
  if (modify) {
    mark_->setText(QStringLiteral("OK"));
    // OK takes the place beside Cancel that Mark All leaves. It still ends the dialog with
    // kXEResultMark, so callers treat both forms alike.
    mark_->setGeometry(markAll_->geometry());
    markAll_->hide();
  }
  connect(mark_, &QPushButton::clicked, this, [this] { Press(kXEResultMark); });
  connect(markAll_, &QPushButton::clicked, this, [this] { Press(kXEResultMarkAll); });
  connect(cancel_, &QPushButton::clicked, this, [this] { done(kModalCancel); });
  // Choosing a reference with an edit of its own moves into that edit, and
  // entering the edit chooses its reference.
  connect(references_[1], &QRadioButton::clicked, this, [this] { crossReference_->setFocus(); });
  connect(references_[2], &QRadioButton::clicked, this, [this] { bookmark_->setFocus(); });
  crossReference_->installEventFilter(this);
  bookmark_->installEventFilter(this);
  // The line edit inside an editable combo is a widget of its own and can get the focus event in
  // place of the combo, so both are watched.
  if (bookmark_->lineEdit()) bookmark_->lineEdit()->installEventFilter(this);

  // The boxes are filled before the record is shown. The first item added to an empty QComboBox
  // becomes the current one, so an entry without an identifier would otherwise show the first
  // identifier of the document.
  FillCombo(*identifier_, IndexEntryIdentifiers(document));
  FillCombo(*bookmark_, DocumentBookmarkNames(document));
  const TXERecord record = ReadXERecord(instruction);
  entry_->setText(QString::fromStdU16String(record.options.entryText));
  identifier_->setEditText(QString::fromStdU16String(record.options.entryType));
  crossReference_->setText(QString::fromStdU16String(record.options.crossReference));
  bookmark_->setEditText(QString::fromStdU16String(record.options.pageRangeBookmark));
  // setChecked emits toggled but not clicked, so the connections above do not pull the focus away
  // from the entry.
  references_[static_cast<int>(record.reference)]->setChecked(true);
  bold_->setChecked(record.options.bold);
  italic_->setChecked(record.options.italic);
  setFixedSize(ScaleByUIFont(380), ScaleByUIFont(330));
  entry_->setFocus();
}

bool TXEForm::eventFilter(QObject* watched, QEvent* event) {
  // A click on a radio button moves the focus, which comes back here and checks the same button
  // again; that changes nothing, so the exchange ends. The event is passed on in every case, as
  // the edits still need it.
  if (event->type() == QEvent::FocusIn) {
    if (watched == crossReference_) references_[1]->setChecked(true);
    if (watched == bookmark_ || watched == bookmark_->lineEdit()) references_[2]->setChecked(true);
  }
  return TFormEx::eventFilter(watched, event);
}

TXERecord TXEForm::Record() const {
  TXERecord record;
  record.options.entryText = std::u16string(TrimBlanks(entry_->text().toStdU16String()));
  record.options.entryType = identifier_->currentText().toStdU16String();
  record.options.crossReference = crossReference_->text().toStdU16String();
  record.options.pageRangeBookmark = bookmark_->currentText().toStdU16String();
  record.options.bold = bold_->isChecked();
  record.options.italic = italic_->isChecked();
  // All the texts are read whichever reference is chosen; record.reference alone tells which of
  // them counts.
  for (int k = 0; k < 3; ++k) {
    if (references_[k]->isChecked()) record.reference = static_cast<TXEReference>(k);
  }
  return record;
}

void TXEForm::Press(int result) {
  const TXERecord record = Record();
  // Whether Mark All was pressed is part of the check, as one of the problems exists only for it.
  // Each problem sends the focus to the control that can cure it, and the dialog stays open.
  if (const std::optional<TXEProblem> problem = CheckXERecord(record, result == kXEResultMarkAll)) {
    TellEntryProblem(MessageOf(*problem));
    switch (*problem) {
      case TXEProblem::kEmpty:
      case TXEProblem::kInvalid:
        entry_->setFocus();
        break;
      case TXEProblem::kNoCrossReference:
        crossReference_->setFocus();
        break;
      case TXEProblem::kNoBookmark:
        bookmark_->setFocus();
        break;
      case TXEProblem::kMarkAllNeedsCurrentPage:
        break;
    }
    return;
  }
  // An unknown bookmark is a question and not an error: Yes keeps the name as typed, No goes back
  // to the box. The name is trimmed for the lookup and the message.
  if (record.reference == TXEReference::kPageRange) {
    const std::u16string name(TrimBlanks(record.options.pageRangeBookmark));
    if (!BookmarkExists(document_, name) &&
        UserInterface().MessageBox(FormatUiText(kTxtNoBookmarkNameActiveDocument, Utf16ToUtf8(name)),
                                   TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes) {
      bookmark_->setFocus();
      return;
    }
  }
  done(result);
}

int ExecMarkIndexEntryDialog(TDoc& document, std::u16string& instruction, TXEDialogMode mode) {
  TXEForm form(document, instruction, mode);
  const int result = form.exec();
  // The form still exists after exec, so its controls can be read once it has closed. Any other
  // result leaves the caller's instruction untouched.
  if (result == kXEResultMark || result == kXEResultMarkAll) {
    instruction = BuildXEInstruction(form.Record());
    return result;
  }
  return kModalCancel;
}

void NewIndexEntry(TDoc& document) {
  const std::u16string proposed = ProposedEntryText(document);
  // The proposal travels as a field instruction because that is what the dialog reads; the word
  // bears starts as XE "bears".
  std::u16string code = u"XE \"" + QuoteFieldArg(proposed) + u"\"";
  const int result = ExecMarkIndexEntryDialog(document, code, TXEDialogMode::kNew);
  if (result == kXEResultMark) {
    PerformCommand(document, dcMarkIndexEntry, &code);
    HighlightLastEntryWithCode(document, code);
  } else if (result == kXEResultMarkAll) {
    // The number of new entries is the difference of two counts: 4 before and 11 after are told as
    // 7.
    const int before = CountIndexEntries(document);
    // The occurrences of the text the entry was made from.
    std::vector<std::u16string> texts{proposed.empty() ? ParseXEField(code).entryText : proposed};
    // Texts and codes go in pairs, one of each here. The text stays the one first proposed even if
    // the entry was edited, so "bears" changed to "mammals:bears" still marks the places of
    // "bears"; only without a proposal is the typed entry used.
    std::vector<std::u16string> codes{code};
    PerformCommand(document, dcMarkAllIndexEntries, &texts, PointerArg(&codes));
    UserInterface().MessageBox(
        FormatUiText(kTxtNewIndexEntriesAdded, CountIndexEntries(document) - before),
        TMsgKind::kInformation, kBtnOK);
  }
}

}  // namespace qm
