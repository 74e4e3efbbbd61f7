/*
 * Shows the index entry fields of the active document as rows of a list and runs the going to,
 * editing and deleting of them. UpdateFromDoc is the centre: it reads the entries, rewrites the
 * rows that changed and puts the current and top row back. Both places are kept in the document,
 * so each document gets its own back when it is shown again. Edits and deletions go through
 * PerformCommand, after which the list is read again. The vectors fields_, codes_ and texts_ run
 * in parallel, one element for a row.
 */
#include "dialogs/IndexPanel.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSignalBlocker>

#include <algorithm>

#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "dialogs/MarkIndexEntryDialog.h"
#include "dialogs/TocIndexRecords.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Lines.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "editing/FragmentHighlight.h"
#include "editing/HeaderFooterEditing.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "resources/UiTexts.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/IndexCommands.h"
#include "ui/commands/ViewCommands.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {

namespace {

// The threshold is info, so the debug lines of LogItems appear only when logging rules turn them
// on.
Q_LOGGING_CATEGORY(lcIndexPanel, "quilmere.window", QtInfoMsg)

constexpr std::int32_t kCmdEditIndexEntry = 5305;
constexpr std::int32_t kCmdDeleteIndexEntry = 5310;
constexpr std::int32_t kCmdGoToIndexEntry = 5320;

TDoc* IndexPanelDocument() { return CommandContext().ActiveDocument(); }

bool EntryShowRunning(TDoc& document) { return ViewOf(document).FragmentShow.state != 0; }

void FocusEntryDocument(TDoc* document) {
  TDocForm* form = document ? DocFormOf(*document) : nullptr;
  if (!form) return;
  form->activateWindow();
  form->setFocus();
}

// A row shows on one line.
QString RowOnOneLine(const std::u16string& text) {
  QString line = QString::fromStdU16String(text);
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return line;
}

// The range an entry shows as: an empty one takes the character after it,
// and one that starts where a line wraps begins a character earlier.
TDocRange EntryRange(TDoc& document, const TField& entry) {
  // An empty entry at 10 where a line begins becomes 9 to 10 and is then no longer empty, so the
  // second step leaves it. At offset 0 there is nothing to step back to, and 0 to 0 becomes 0 to 1
  // if the paragraph is longer than one character.
  TDocRange range = entry.Range();
  const TPar& paragraph = document.Par(range.start.paragraph);
  const bool lineStart =
      std::any_of(paragraph.lines.begin(), paragraph.lines.end(),
                  [&](const TLine* line) { return line->firstChar == range.start.offset; });
  if (range.start.offset > 0 && lineStart && range.start.paragraph == range.end.paragraph) {
    --range.start.offset;
  }
  if (ComparePos(range.start, range.end) == 0 && range.end.offset < paragraph.length - 1) {
    ++range.end.offset;
  }
  return range;
}

// The entry nearest before (or at) the caret, else the first after it.
int RowNearCaret(const TDoc& document, const std::vector<TField*>& entries) {
  // The rows may be sorted by name, so the whole list is searched. With starts at 40, 5 and 90 and
  // the caret at 50, row 0 wins; with the caret at 3, row 1 does. An empty list gives -1.
  int before = -1;
  int after = -1;
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    const TDocPos& start = entries[static_cast<std::size_t>(i)]->start;
    if (ComparePos(start, document.Caret) <= 0) {
      if (before < 0 || ComparePos(start, entries[static_cast<std::size_t>(before)]->start) > 0)
        before = i;
    } else if (after < 0 || ComparePos(start, entries[static_cast<std::size_t>(after)]->start) < 0) {
      after = i;
    }
  }
  return before >= 0 ? before : after;
}

}  // namespace

// ---- The panel ----

TIndexPanel::TIndexPanel(QWidget* host)
    : TFieldListPanel(host, {.current = &TDoc::IndexPanelCurrent,
                             .top = &TDoc::IndexPanelTop,
                             .deleteCommand = kCmdDeleteIndexEntry,
                             .sidewaysKeysEndSearch = true}) {
  list_->setObjectName(QStringLiteral("IndexLstBx"));
  UpdateFromDoc();
}

// While a fragment show runs nothing is touched, not even shownDocument_, so the rows stay as they
// were under the preview.
void TIndexPanel::UpdateFromDoc() {
  TDoc* document = IndexPanelDocument();
  if (document && EntryShowRunning(*document)) return;
  // ready_ stays false until rows, current row and top agree again; both branches below reach the
  // line that sets it back.
  ready_ = false;
  list_->setUpdatesEnabled(false);
  std::vector<TField*> entries;
  if (document) {
    RefreshIndexEntryList(*document, IndexEntriesSortedByName());
    entries = document->IndexEntries;
  }
  if (!entries.empty()) {
    const int oldRow = list_->currentRow();
    const int oldTop = list_->TopIndex();
    if (fields_.empty()) list_->clear();  // the "no entries" row goes
    const std::size_t count = entries.size();
    // Resizing keeps what is cached for the rows that stay. New slots hold a null field, which
    // differs from any entry, so they are filled below even if the entry's code is empty.
    texts_.resize(count);
    codes_.resize(count);
    fields_.resize(count);
    // Only a row whose entry changed gets its text again.
    for (std::size_t i = 0; i < count; ++i) {
      // Both are compared because an edit can change the code of the same field, while an
      // insertion moves other fields into the row.
      if (fields_[i] != entries[i] || codes_[i] != entries[i]->text) {
        fields_[i] = entries[i];
        codes_[i] = entries[i]->text;
        texts_[i] = IndexEntryRowText(ParseXEField(codes_[i]));
      }
    }
    QStringList lines;
    for (const std::u16string& text : texts_) lines.push_back(RowOnOneLine(text));
    ShowRows(lines);
    // The current entry is remembered by its reference and not by its row, so it survives sorting
    // and insertions. If it is gone, the entry near the caret takes its place.
    int current = RowOf(document->IndexPanelCurrent);
    if (current < 0) {
      current = std::max(0, RowNearCaret(*document, fields_));
      document->IndexPanelCurrent = fields_[static_cast<std::size_t>(current)]->Ref();
    }
    // A top of zero or more is restored only on a change of document. A negative one is a request,
    // left by DeleteSelected for instance, to bring the current row into view.
    const bool otherDocument = document != shownDocument_;
    if (otherDocument && document->IndexPanelTop >= 0) list_->SetTopIndex(document->IndexPanelTop);
    if (document->IndexPanelTop < 0) BringIntoView(current, document->IndexPanelTop);
    if (otherDocument || document->IndexPanelTop < 0 || list_->currentRow() != current ||
        !list_->item(current)->isSelected()) {
      // A selection of several rows that includes the current one is kept; otherwise the selection
      // shrinks to the current row. Signals are blocked so that the list does not report this as a
      // choice by the user.
      const QSignalBlocker quiet(list_);
      if (!list_->item(current)->isSelected() || list_->selectedItems().size() <= 1) {
        list_->setCurrentRow(current, QItemSelectionModel::ClearAndSelect);
      } else {
        list_->setCurrentRow(current, QItemSelectionModel::NoUpdate);
      }
    }
    // The top the list ended up with replaces a negative mark, so the request is not carried out
    // twice.
    document->IndexPanelTop = list_->TopIndex();
    if (list_->currentRow() != oldRow || list_->TopIndex() != oldTop) typed_.clear();
    list_->setEnabled(true);
  } else {
    ShowNoRows(UiText(kTxtNoIndexEntriesDocument));
    texts_.clear();
    codes_.clear();
    if (list_->isEnabled()) {
      // The focus is asked for before disabling, because Qt takes it away from a disabled widget.
      // After a deletion from the panel it goes to the parent widget, otherwise to the document.
      const bool hadFocus = list_->hasFocus();
      list_->setEnabled(false);
      if (hadFocus && deleteFromPanel_ && parentWidget()) {
        parentWidget()->setFocus();
      } else if (hadFocus) {
        FocusEntryDocument(document);
      }
    }
  }
  list_->setUpdatesEnabled(true);
  list_->viewport()->update();
  shownDocument_ = document;
  ready_ = true;
  if (lcIndexPanel().isDebugEnabled() && isVisible()) LogItems();
}

// Where the shown rows stand in the window, for the checks that drive the
// program.
void TIndexPanel::LogItems() {
  QString rows;
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) rows += " [" + list_->item(i)->text() + "]";
  qCDebug(lcIndexPanel).noquote() << "index panel lists" << fields_.size() << ":" << rows;
  // Counts whole rows: a height of 200 with rows of 32 gives 6. The lower bound of 1 keeps the
  // division valid when the height is zero.
  const int visible = list_->viewport()->height() / std::max(1, list_->ItemHeight());
  for (int i = list_->TopIndex(); i < static_cast<int>(fields_.size()) && i < list_->TopIndex() + visible; ++i) {
    const QPoint centre =
        list_->viewport()->mapTo(window(), list_->visualItemRect(list_->item(i)).center());
    qCDebug(lcIndexPanel).noquote() << "index panel row" << i << "at"
                                    << QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y());
  }
}

void TIndexPanel::AddState(TPanelsState& state) const {
  if (const std::optional<int> count = HighlightedCount()) state.indexEntriesHighlighted = *count;
}

// A hidden panel is not refreshed, nor is one that lists another document than the command
// changed.
void TIndexPanel::AfterCommand(TDoc& document, std::int32_t) {
  if (&document == IndexPanelDocument() && isVisible()) UpdateFromDoc();
}

void TIndexPanel::RowDoubleClicked() { ExecuteCommand(kCmdGoToIndexEntry); }

void TIndexPanel::Hovered(const QPoint& at) {
  TDoc* document = ListedDocument();
  if (!document) return;
  const bool previews =
      (static_cast<std::uint32_t>(GetConfigMan().Options().view.flags) & kViewHoverPreviews) != 0;
  const int row = list_->indexAt(at).row();
  // The upper bound also covers the "no entries" row, which has no field behind it.
  if (!previews || row < 0 || row >= static_cast<int>(fields_.size())) {
    EndHover();
    return;
  }
  // These cases neither start a preview nor end one that is running, unlike the check above.
  if (QWidget::mouseGrabber() || QGuiApplication::applicationState() != Qt::ApplicationActive ||
      !list_->isEnabled() || document->EditedHeaderFooter) {
    return;
  }
  const TDocRange range = EntryRange(*document, *fields_[static_cast<std::size_t>(row)]);
  ShowFragment(*document, nullptr, &range, false);
  hovering_ = true;
}

// Ends only a show that Hovered started; hovering_ tells it from one begun elsewhere. The flag is
// cleared even if the show has already ended.
void TIndexPanel::EndHover() {
  TDoc* document = IndexPanelDocument();
  if (hovering_ && document && EntryShowRunning(*document)) EndShowFragment(*document);
  hovering_ = false;
}

void TIndexPanel::GoToEntry() {
  TDoc* document = ListedDocument();
  const TField* entry = HighlightedField();
  if (!document || !entry) return;
  // The preview ends and header or footer editing is left before the selection is set, since both
  // change what the document window is working on.
  if (EntryShowRunning(*document)) EndShowFragmentAt(*document, false);
  hovering_ = false;
  if (document->EditedHeaderFooter) ToggleHeaderFooter(*document, nullptr, 0, nullptr);
  SelectRange(*document, EntryRange(*document, *entry), 0);
  if (WindowOf(*document)) ScrollToCaret(*document, 0);
  FocusEntryDocument(document);
}

void TIndexPanel::EditEntry() {
  TDoc* document = ListedDocument();
  TField* entry = HighlightedField();
  if (!document || !entry) return;
  // The dialog works on a copy, so cancelling leaves the field as it was, and an unchanged code
  // causes no edit command.
  std::u16string code = entry->text;
  if (ExecMarkIndexEntryDialog(*document, code, TXEDialogMode::kModify) == kModalCancel) return;
  document->IndexPanelCurrent = entry->Ref();
  if (code != entry->text) PerformCommand(*document, dcEditField, entry, PointerArg(&code));
  UpdateFromDoc();
}

void TIndexPanel::DeleteSelected() {
  TDoc* document = ListedDocument();
  if (!document) return;
  const std::vector<bool> selected = HighlightedRows();
  std::vector<TField*> doomed;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (selected[i]) doomed.push_back(fields_[i]);
  }
  if (doomed.empty()) return;
  // The row to go to is chosen and its reference taken while fields_ still matches the rows; 0
  // stands for no row left.
  const int next = ItemAfterDeletion(selected, list_->currentRow());
  document->IndexPanelCurrent = next >= 0 ? fields_[static_cast<std::size_t>(next)]->Ref() : 0;
  // The complement makes any top negative, 0 included: 0 becomes -1 and 5 becomes -6.
  // UpdateFromDoc then scrolls to the new current row.
  if (document->IndexPanelTop >= 0) document->IndexPanelTop = ~document->IndexPanelTop;
  // The flag is put back after the command because UpdateFromDoc reads it to decide where the
  // focus goes if the list is now empty.
  const bool fromPanel = deleteFromPanel_;
  PerformCommand(*document, dcDeleteFields, &doomed);
  deleteFromPanel_ = fromPanel;
  UpdateFromDoc();
}

// ---- Installation ----

TIndexPanel* IndexPanel() { return dynamic_cast<TIndexPanel*>(ExistingBoardPanel(kPanelIndex)); }

// Registers only the maker; the panel itself comes into being when the maker is called, and until
// then IndexPanel gives null.
void InstallIndexPanel() {
  SetBoardPanelMaker(kPanelIndex, [](QWidget* host) -> TSidePanel* { return new TIndexPanel(host); });
}

// The panel's commands act on what it highlights; before it was first
// shown nothing is.
void RunIndexPanelCommand(std::int32_t command) {
  TIndexPanel* panel = IndexPanel();
  if (!panel) return;
  switch (command) {
    case kCmdGoToIndexEntry:
      panel->GoToEntry();
      break;
    case kCmdEditIndexEntry:
      panel->EditEntry();
      break;
    case kCmdDeleteIndexEntry:
      panel->DeleteSelected();
      break;
    default:
      break;
  }
}

}  // namespace qm
