/*
 * Fills the bookmark list from the active document and runs the panel's commands on the
 * highlighted rows. UpdateFromDoc is the centre: the constructor, refreshes, bookmark and undo
 * commands, renaming and deleting all end there. It keeps names_ and fields_ parallel to the
 * list's rows, while the current bookmark and scroll position live in the document, so each
 * document gets its own back. Hovering shows a fragment in the document, and while that runs the
 * list is not reloaded.
 */
#include "ui/windows/BookmarkPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Lines.h"
#include "document/Paragraph.h"
#include "editing/Bookmarks.h"
#include "editing/FragmentHighlight.h"
#include "layout/ViewGeometry.h"
#include "resources/UiTexts.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/ViewCommands.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {

namespace {

Q_LOGGING_CATEGORY(lcBookmarkPanel, "quilmere.window", QtInfoMsg)

constexpr std::int32_t kCmdGoToBookmark = 4530;
constexpr std::int32_t kCmdRenameBookmark = 4532;
constexpr std::int32_t kCmdDeleteBookmark = 4533;
constexpr std::int32_t kCmdLinkToBookmark = 4536;
// The first and last numbers of the bookmark commands, and the undo and
// redo commands: each may change what the list holds.
constexpr std::int32_t kFirstBookmarkCommand = 4530;
constexpr std::int32_t kLastBookmarkCommand = 4537;
constexpr std::int32_t kBookmarkUndoCommands[] = {3840, 3860, 3880, 3900};

TDoc* BookmarkPanelDocument() { return CommandContext().ActiveDocument(); }

// Accepts a null document, and a document without a window, and then does nothing.
void FocusBookmarkDocumentWindow(TDoc* document) {
  TDocForm* form = document ? DocFormOf(*document) : nullptr;
  if (!form) return;
  form->activateWindow();
  form->setFocus();
}

bool FragmentShowRunning(TDoc& document) { return ViewOf(document).FragmentShow.state != 0; }

// An empty bookmark shows with a character on each side, where its
// paragraph and line leave one.
TDocRange BookmarkPreviewRange(TDoc& document, const TField& bookmark) {
  TDocRange range = bookmark.Range();
  // In a paragraph of 10 characters, an empty bookmark at offset 4 becomes 3 to 5, at 0 it becomes
  // 0 to 1, and at 10 it becomes 9 to 10. A bookmark with text keeps its range.
  if (ComparePos(range.start, range.end) != 0) return range;
  const TPar& paragraph = document.Par(range.start.paragraph);
  // At the start of a line the character before belongs to the previous line, so the range is not
  // widened to the left there.
  const bool lineStart =
      std::any_of(paragraph.lines.begin(), paragraph.lines.end(),
                  [&](const TLine* line) { return line->firstChar == range.start.offset; });
  if (range.start.offset > 0 && !lineStart) --range.start.offset;
  if (range.end.offset < paragraph.length) ++range.end.offset;
  return range;
}

}  // namespace

// ---- The panel ----

TBookmarkPanel::TBookmarkPanel(QWidget* host)
    : TFieldListPanel(host, {.current = &TDoc::BookmarkPanelCurrent,
                             .top = &TDoc::BookmarkPanelTop,
                             .deleteCommand = kCmdDeleteBookmark,
                             .searchKeepsMatchingRow = true,
                             .headingFontSelected = true,
                             .paintKeepsTop = true}) {
  UpdateFromDoc();
}

// Rebuilds the rows while keeping highlight, focus and scroll position where it can. The order
// matters: old state is read first, then fields_ and names_ are replaced, then rows, highlight and
// current row follow.
void TBookmarkPanel::UpdateFromDoc() {
  TDoc* document = BookmarkPanelDocument();
  if (document && FragmentShowRunning(*document)) return;
  // GoToSelected does nothing while this is false, so a half-filled list cannot trigger a jump.
  ready_ = false;
  list_->setUpdatesEnabled(false);
  bool changed = false;
  const std::vector<TField*> marks =
      document ? Bookmarks(*document, BookmarksSortedByName()) : std::vector<TField*>{};
  if (!marks.empty()) {
    const int oldRow = list_->currentRow();
    const int oldTop = list_->TopIndex();
    // The highlight follows the bookmarks when they move in the list.
    std::vector<const TField*> highlighted;
    // The highlight is remembered by bookmark pointer, not by row. Old pointers are just compared
    // with the new ones and not followed, so a bookmark that no longer exists simply matches
    // nothing.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (list_->item(static_cast<int>(i))->isSelected()) highlighted.push_back(fields_[i]);
    }
    const TField* focused = oldRow >= 0 && oldRow < static_cast<int>(fields_.size())
                                ? fields_[static_cast<std::size_t>(oldRow)]
                                : nullptr;
    if (fields_.empty()) list_->clear();  // the "no bookmark" line goes
    const std::size_t count = marks.size();
    // Both vectors first grow to the larger size so that the loop can index every new row, and are
    // cut to the exact count afterwards.
    names_.resize(std::max(names_.size(), count));
    fields_.resize(std::max(fields_.size(), count));
    // Counts down from count - 1 to 0 with an unsigned index. If a bookmark vanished from the end,
    // the remaining entries are equal and the loop reports no change, so the result of ShowRows is
    // needed as well.
    for (std::size_t i = count; i-- > 0;) {
      if (fields_[i] != marks[i] || names_[i] != marks[i]->text) {
        fields_[i] = marks[i];
        names_[i] = marks[i]->text;
        changed = true;
      }
    }
    names_.resize(count);
    fields_.resize(count);
    const int rows = static_cast<int>(count);
    QStringList shown;
    for (const std::u16string& name : names_) shown.push_back(QString::fromStdU16String(name));
    if (ShowRows(shown)) changed = true;
    if (changed) {
      // Restoring the rows must not look like the user selecting them, so the list's signals are
      // held back.
      const QSignalBlocker quiet(list_);
      for (int i = 0; i < rows; ++i) {
        const TField* field = fields_[static_cast<std::size_t>(i)];
        // NoUpdate moves the current row without touching the highlight, which the next statement
        // sets for each row.
        if (field == focused) list_->setCurrentRow(i, QItemSelectionModel::NoUpdate);
        list_->item(i)->setSelected(std::find(highlighted.begin(), highlighted.end(), field) !=
                                    highlighted.end());
      }
    }

    int current = RowOf(document->BookmarkPanelCurrent);
    if (current < 0) {
      // The bookmark the caret stands in or after, else the first.
      const std::vector<TField*>& byPlace = Bookmarks(*document, false);
      // front() is valid because `marks` came from the same document and is not empty. With
      // bookmarks at 10, 50 and 90 and the caret at 60, the loop ends on 50; with the caret at 5
      // it keeps the first.
      TField* chosen = byPlace.front();
      for (TField* bookmark : byPlace) {
        if (ComparePos(bookmark->start, document->Caret) <= 0) chosen = bookmark;
      }
      InvalidateBookmarkList(*document, chosen);
      // Looked up again because the current bookmark has just been replaced.
      current = RowOf(document->BookmarkPanelCurrent);
    }
    // Each document keeps its own scroll position and current bookmark.
    const bool otherDocument = document != shownDocument_;
    if (otherDocument && document->BookmarkPanelTop >= 0) {
      list_->SetTopIndex(document->BookmarkPanelTop);
      list_->setCurrentRow(current, QItemSelectionModel::ClearAndSelect);
    }
    // A negative top means that no scroll position was stored for this document yet; the current
    // row is brought into view and the resulting top is stored.
    if (document->BookmarkPanelTop < 0) {
      BringIntoView(current, document->BookmarkPanelTop);
      list_->setCurrentRow(current, QItemSelectionModel::ClearAndSelect);
      document->BookmarkPanelTop = list_->TopIndex();
    }
    // Once the current row or the scroll position moved, the text typed so far no longer belongs
    // to what is shown, so type-ahead starts afresh.
    if (list_->currentRow() != oldRow || list_->TopIndex() != oldTop) typed_.clear();
    list_->setEnabled(true);
  } else {
    if (ShowNoRows(UiText(kTxtNoBookmarkDocument))) changed = true;
    names_.clear();
    // The focus is handed on before the list is disabled, and just on the change from enabled to
    // disabled, so that later refreshes of an empty list leave the focus alone. After a deletion
    // made from the panel it goes to the host, otherwise to the document.
    if (list_->isEnabled()) {
      if (deleteFromPanel_ && parentWidget()) {
        parentWidget()->setFocus();
      } else {
        FocusBookmarkDocumentWindow(document);
      }
      list_->setEnabled(false);
    }
  }
  // The mark serves one update; DeleteSelected restores it when another update may have used it
  // up.
  deleteFromPanel_ = false;
  list_->setUpdatesEnabled(true);
  if (changed) list_->viewport()->update();
  shownDocument_ = document;
  ready_ = true;
  if (lcBookmarkPanel().isDebugEnabled() && isVisible()) LogItems();
}

// Where the shown items stand in the window, for the checks that drive the
// program.
void TBookmarkPanel::LogItems() {
  QString names;
  for (const std::u16string& name : names_) names += ' ' + QString::fromStdU16String(name);
  qCDebug(lcBookmarkPanel).noquote() << "bookmark panel lists" << names_.size() << ":" << names;
  const int visible = list_->viewport()->height() / list_->ItemHeight();
  for (int i = list_->TopIndex(); i < list_->count() && i < list_->TopIndex() + visible; ++i) {
    // The "no bookmark" line is a row without a name, so it ends the loop.
    if (static_cast<std::size_t>(i) >= names_.size()) break;
    const QPoint centre =
        list_->viewport()->mapTo(window(), list_->visualItemRect(list_->item(i)).center());
    qCDebug(lcBookmarkPanel).noquote()
        << "bookmark panel item" << i << list_->item(i)->text() << "at"
        << QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y());
  }
}

void TBookmarkPanel::AddState(TPanelsState& state) const {
  if (const std::optional<int> count = HighlightedCount()) state.bookmarksHighlighted = *count;
}

void TBookmarkPanel::AfterCommand(TDoc& document, std::int32_t command) {
  // The panel lists the active document, so a command on another one changes nothing here.
  if (&document != BookmarkPanelDocument()) return;
  const bool bookmarkCommand = command >= kFirstBookmarkCommand && command <= kLastBookmarkCommand;
  const bool undo = std::find(std::begin(kBookmarkUndoCommands), std::end(kBookmarkUndoCommands),
                              command) != std::end(kBookmarkUndoCommands);
  if (bookmarkCommand || undo) UpdateFromDoc();
}

void TBookmarkPanel::Hovered(const QPoint& at) {
  TDoc* document = ListedDocument();
  if (!document) return;
  const bool previews =
      (static_cast<std::uint32_t>(GetConfigMan().Options().view.flags) & kViewHoverPreviews) != 0;
  if (!previews) {
    EndHover();
    return;
  }
  // Returns without ending a running preview, unlike the cases around it where the pointer is on
  // no usable bookmark.
  if (QWidget::mouseGrabber() || QGuiApplication::applicationState() != Qt::ApplicationActive ||
      !list_->isEnabled()) {
    return;
  }
  const int row = list_->indexAt(at).row();
  if (row < 0 || row >= static_cast<int>(fields_.size())) {
    EndHover();
    return;
  }
  const TField& bookmark = *fields_[static_cast<std::size_t>(row)];
  const TFragmentShow& show = ViewOf(*document).FragmentShow;
  // A bookmark where the caret stands would show nothing new.
  const TDocPos caret = show.state != 0 ? show.savedCaret : document->Caret;
  if (ComparePos(bookmark.start, caret) == 0) {
    EndHover();
    return;
  }
  const TDocRange range = BookmarkPreviewRange(*document, bookmark);
  ShowFragment(*document, nullptr, &range, false);
}

void TBookmarkPanel::EndHover() {
  TDoc* document = BookmarkPanelDocument();
  if (document && FragmentShowRunning(*document)) EndShowFragment(*document);
}

void TBookmarkPanel::GoToSelected() {
  if (!ready_) return;
  // Pending interface updates run first because they can rebuild the list; document and bookmark
  // are read after that.
  CommandContext().UpdateUiNow();
  TDoc* document = ListedDocument();
  const TField* bookmark = HighlightedField();
  if (!document || !bookmark) return;
  // The name is copied so that the jump and the log line do not depend on the field once the
  // document has been touched.
  const std::u16string name = bookmark->text;
  EndShowFragmentAt(*document, true);
  GoToBookmark(*document, name, false, nullptr);
  FocusBookmarkDocumentWindow(document);
  qCDebug(lcBookmarkPanel).noquote() << "bookmark panel went to" << QString::fromStdU16String(name);
}

void TBookmarkPanel::RenameSelected() {
  TDoc* document = ListedDocument();
  const TField* bookmark = HighlightedField();
  if (!document || !bookmark) return;
  // Storing the reference lets UpdateFromDoc find the bookmark again by identity when its new name
  // sorts to another row.
  document->BookmarkPanelCurrent = bookmark->Ref();
  const std::u16string name = bookmark->text;
  RenameBookmark(*document, name);
  UpdateFromDoc();
}

void TBookmarkPanel::DeleteSelected() {
  TDoc* document = ListedDocument();
  if (!document) return;
  const std::vector<bool> selected = HighlightedRows();
  std::vector<std::u16string> names;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (selected[i]) names.push_back(names_[i]);
  }
  if (names.empty()) return;
  // The row to highlight next is chosen while the rows still match fields_. Without one, the
  // current bookmark becomes 0 and UpdateFromDoc chooses by the caret.
  const int next = ItemAfterDeletion(selected, list_->currentRow());
  if (next >= 0) {
    InvalidateBookmarkList(*document, fields_[static_cast<std::size_t>(next)]);
  } else {
    document->BookmarkPanelCurrent = 0;
  }
  // An update that runs during the deletion clears this mark, so it is put back for the update
  // below, which decides by it where the focus goes.
  const bool fromPanel = deleteFromPanel_;
  DeleteBookmarks(*document, names);
  deleteFromPanel_ = fromPanel;
  UpdateFromDoc();
}

void TBookmarkPanel::InsertLinkToSelected() {
  TDoc* document = ListedDocument();
  const TField* bookmark = HighlightedField();
  if (!document || !bookmark) return;
  const std::u16string name = bookmark->text;
  LinkSelectionToBookmark(*document, name);
}

// ---- Installation ----

TBookmarkPanel* BookmarkPanel() {
  return dynamic_cast<TBookmarkPanel*>(ExistingBoardPanel(kPanelBookmarks));
}

void InstallBookmarkPanel() {
  SetBoardPanelMaker(kPanelBookmarks,
                     [](QWidget* host) -> TSidePanel* { return new TBookmarkPanel(host); });
  // The runner looks the panel up at each command, since installing creates no panel and the panel
  // can go away with its host.
  SetBookmarkPanelRunner([](std::int32_t command) {
    TBookmarkPanel* panel = BookmarkPanel();
    // Nothing is highlighted before the panel was first shown.
    if (!panel) return;
    switch (command) {
      case kCmdGoToBookmark:
        panel->GoToSelected();
        break;
      case kCmdRenameBookmark:
        panel->RenameSelected();
        break;
      case kCmdDeleteBookmark:
        panel->DeleteSelected();
        break;
      case kCmdLinkToBookmark:
        panel->InsertLinkToSelected();
        break;
      default:
        break;
    }
  });
}

}  // namespace qm
