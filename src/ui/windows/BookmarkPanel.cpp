#include "ui/windows/BookmarkPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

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
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/ViewCommands.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/windows/BoardListDrawing.h"
#include "ui/windows/ControlBoard.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/ScreenUnits.h"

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

void FocusBookmarkDocumentWindow(TDoc* document) {
  TDocForm* form = document ? DocFormOf(*document) : nullptr;
  if (!form) return;
  form->activateWindow();
  form->setFocus();
}

bool FragmentShowRunning(TDoc& document) { return ViewOf(document).FragmentShow.state != 0; }

// The font an item is drawn in, for measuring: the selected items stand out
// in the heading font.
QFont BookmarkItemFont(const QWidget& list, bool heading) {
  QImage scratch(1, 1, QImage::Format_RGB32);
  QPainter painter(&scratch);
  SetBoardCanvasFont(list, painter, heading);
  return painter.font();
}

// An empty bookmark shows with a character on each side, where its
// paragraph and line leave one.
TDocRange BookmarkPreviewRange(TDoc& document, const TField& bookmark) {
  TDocRange range = bookmark.Range();
  if (ComparePos(range.start, range.end) != 0) return range;
  const TPar& paragraph = document.Par(range.start.paragraph);
  const bool lineStart =
      std::any_of(paragraph.lines.begin(), paragraph.lines.end(),
                  [&](const TLine* line) { return line->firstChar == range.start.offset; });
  if (range.start.offset > 0 && !lineStart) --range.start.offset;
  if (range.end.offset < paragraph.length) ++range.end.offset;
  return range;
}

}  // namespace

// Draws the items: the type-ahead match inverted, and while the panel is
// ready, each paint keeps the document's scroll position.
class TBookmarkItemDelegate final : public QStyledItemDelegate {
 public:
  TBookmarkItemDelegate(TBookmarkPanel& panel, TBookmarkListBox& list)
      : QStyledItemDelegate(&list), panel_(panel), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const TInterfaceColors& colours = InterfaceColors();
    painter->save();
    painter->fillRect(option.rect, selected ? platform::ToQColor(colours.selectionBackground)
                                            : list_.palette().color(QPalette::Base));
    SetBoardCanvasFont(list_, *painter, selected);
    if (selected) painter->setPen(platform::ToQColor(colours.selectionText));
    DrawMatchedText(*painter, option.rect, index.data().toString(), panel_.TypedPrefix());
    painter->restore();
    panel_.RememberTop();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), list_.ItemHeight()};
  }

 private:
  TBookmarkPanel& panel_;
  TBookmarkListBox& list_;
};

// ---- The list ----

TBookmarkListBox::TBookmarkListBox(TBookmarkPanel& panel)
    : TNonFlickListBox(&panel), panel_(panel) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  SetItemHeight(PanelItemHeight());
  setItemDelegate(new TBookmarkItemDelegate(panel, *this));
}

void TBookmarkListBox::keyPressEvent(QKeyEvent* event) {
  if (panel_.KeyPressed(*event)) {
    event->accept();
    return;
  }
  TNonFlickListBox::keyPressEvent(event);
}

void TBookmarkListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
    panel_.typed_.clear();
  }
  TNonFlickListBox::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) panel_.MakeSelectedCurrent(false);
}

void TBookmarkListBox::mouseMoveEvent(QMouseEvent* event) {
  TNonFlickListBox::mouseMoveEvent(event);
  if ((event->buttons() & Qt::LeftButton) != 0) {
    panel_.MakeSelectedCurrent(false);
    return;
  }
  panel_.Hovered(event->position().toPoint());
}

void TBookmarkListBox::mouseReleaseEvent(QMouseEvent* event) {
  TNonFlickListBox::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) panel_.MakeSelectedCurrent(true);
}

void TBookmarkListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  TNonFlickListBox::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) panel_.GoToSelected();
}

void TBookmarkListBox::focusOutEvent(QFocusEvent* event) {
  panel_.typed_.clear();
  viewport()->update();
  TNonFlickListBox::focusOutEvent(event);
}

void TBookmarkListBox::leaveEvent(QEvent* event) {
  panel_.EndHover();
  panel_.HideHint();
  TNonFlickListBox::leaveEvent(event);
}

bool TBookmarkListBox::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip:
      panel_.ShowHint(static_cast<QHelpEvent*>(event)->pos());
      return true;
    case QEvent::Leave:
      panel_.EndHover();
      panel_.HideHint();
      break;
    default:
      break;
  }
  return TNonFlickListBox::viewportEvent(event);
}

// ---- The panel ----

TBookmarkPanel::TBookmarkPanel(QWidget* host)
    : TSidePanel(host), list_(new TBookmarkListBox(*this)) {
  if (host) {
    host->installEventFilter(this);
    setGeometry(host->rect());
  }
  list_->setGeometry(rect());
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    if (ready_) CommandContext().RequestUiUpdate();
  });
  UpdateFromDoc();
}

TBookmarkPanel::~TBookmarkPanel() = default;

void TBookmarkPanel::resizeEvent(QResizeEvent*) { list_->setGeometry(rect()); }



void TBookmarkPanel::UpdateFromDoc() {
  TDoc* document = BookmarkPanelDocument();
  if (document && FragmentShowRunning(*document)) return;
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
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (list_->item(static_cast<int>(i))->isSelected()) highlighted.push_back(fields_[i]);
    }
    const TField* focused = oldRow >= 0 && oldRow < static_cast<int>(fields_.size())
                                ? fields_[static_cast<std::size_t>(oldRow)]
                                : nullptr;
    if (fields_.empty()) list_->clear();  // the "no bookmark" line goes
    const std::size_t count = marks.size();
    names_.resize(std::max(names_.size(), count));
    fields_.resize(std::max(fields_.size(), count));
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
    if (list_->count() != rows) changed = true;
    while (list_->count() > rows) delete list_->takeItem(list_->count() - 1);
    while (list_->count() < rows) list_->addItem(QString());
    for (int i = 0; i < rows; ++i) {
      const QString name = QString::fromStdU16String(names_[static_cast<std::size_t>(i)]);
      if (list_->item(i)->text() != name) list_->item(i)->setText(name);
    }
    if (changed) {
      const QSignalBlocker quiet(list_);
      for (int i = 0; i < rows; ++i) {
        const TField* field = fields_[static_cast<std::size_t>(i)];
        if (field == focused) list_->setCurrentRow(i, QItemSelectionModel::NoUpdate);
        list_->item(i)->setSelected(std::find(highlighted.begin(), highlighted.end(), field) !=
                                    highlighted.end());
      }
    }

    const auto currentAt = [&] {
      const auto it = std::find_if(fields_.begin(), fields_.end(), [&](const TField* field) {
        return field->Ref() == document->BookmarkPanelCurrent;
      });
      return it == fields_.end() ? -1 : static_cast<int>(it - fields_.begin());
    };
    int current = currentAt();
    if (current < 0) {
      // The bookmark the caret stands in or after, else the first.
      const std::vector<TField*>& byPlace = Bookmarks(*document, false);
      TField* chosen = byPlace.front();
      for (TField* bookmark : byPlace) {
        if (ComparePos(bookmark->start, document->Caret) <= 0) chosen = bookmark;
      }
      InvalidateBookmarkList(*document, chosen);
      current = currentAt();
    }
    // Each document keeps its own scroll position and current bookmark.
    const bool otherDocument = document != shownDocument_;
    if (otherDocument && document->BookmarkPanelTop >= 0) {
      list_->SetTopIndex(document->BookmarkPanelTop);
      list_->setCurrentRow(current, QItemSelectionModel::ClearAndSelect);
    }
    if (document->BookmarkPanelTop < 0) {
      const int visible = std::max(1, list_->viewport()->height() / list_->ItemHeight());
      const int top = std::clamp(~document->BookmarkPanelTop, current - visible + 1, current);
      list_->SetTopIndex(top);
      list_->setCurrentRow(current, QItemSelectionModel::ClearAndSelect);
      document->BookmarkPanelTop = list_->TopIndex();
    }
    if (list_->currentRow() != oldRow || list_->TopIndex() != oldTop) typed_.clear();
    list_->setEnabled(true);
  } else {
    typed_.clear();
    if (!fields_.empty() || list_->count() != 1) {
      list_->clear();
      list_->addItem(QString::fromStdString(UiText(kTxtNoBookmarkDocument)));
      changed = true;
    }
    names_.clear();
    fields_.clear();
    list_->clearSelection();
    if (list_->isEnabled()) {
      if (deleteFromPanel_ && parentWidget()) {
        parentWidget()->setFocus();
      } else {
        FocusBookmarkDocumentWindow(document);
      }
      list_->setEnabled(false);
    }
  }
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
    if (static_cast<std::size_t>(i) >= names_.size()) break;
    const QPoint centre =
        list_->viewport()->mapTo(window(), list_->visualItemRect(list_->item(i)).center());
    qCDebug(lcBookmarkPanel).noquote()
        << "bookmark panel item" << i << list_->item(i)->text() << "at"
        << QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y());
  }
}

TDoc* TBookmarkPanel::ListedDocument() const {
  TDoc* document = BookmarkPanelDocument();
  return document && document == shownDocument_ && !fields_.empty() ? document : nullptr;
}

void TBookmarkPanel::RememberTop() {
  if (!ready_) return;
  if (TDoc* document = ListedDocument()) document->BookmarkPanelTop = list_->TopIndex();
}

void TBookmarkPanel::AddState(TPanelsState& state) const {
  if (!list_->isEnabled() || !ListedDocument()) return;
  state.bookmarksHighlighted = static_cast<int>(list_->selectedItems().size());
}

void TBookmarkPanel::AfterCommand(TDoc& document, std::int32_t command) {
  if (&document != BookmarkPanelDocument()) return;
  const bool bookmarkCommand = command >= kFirstBookmarkCommand && command <= kLastBookmarkCommand;
  const bool undo = std::find(std::begin(kBookmarkUndoCommands), std::end(kBookmarkUndoCommands),
                              command) != std::end(kBookmarkUndoCommands);
  if (bookmarkCommand || undo) UpdateFromDoc();
}

TField* TBookmarkPanel::SelectedBookmark() const {
  const int row = list_->currentRow();
  if (row >= 0 && row < static_cast<int>(fields_.size()) && list_->item(row)->isSelected()) {
    return fields_[static_cast<std::size_t>(row)];
  }
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
    if (list_->item(i)->isSelected()) return fields_[static_cast<std::size_t>(i)];
  }
  return nullptr;
}

void TBookmarkPanel::MakeSelectedCurrent(bool requestUpdate) {
  if (!ready_) return;
  TDoc* document = ListedDocument();
  TField* bookmark = SelectedBookmark();
  if (!document || !bookmark) return;
  document->BookmarkPanelCurrent = bookmark->Ref();
  if (requestUpdate) CommandContext().RequestUiUpdate();
}

bool TBookmarkPanel::KeyPressed(QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
      typed_.clear();
      return false;
    case Qt::Key_Delete:
      deleteFromPanel_ = true;
      ExecuteCommand(kCmdDeleteBookmark);
      deleteFromPanel_ = false;
      return true;
    default:
      break;
  }
  const QString text = event.text();
  constexpr Qt::KeyboardModifiers kCommandKeys =
      Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  if (text.size() != 1 || text[0].unicode() < 33 || (event.modifiers() & kCommandKeys) != 0) {
    return false;
  }
  const int found = TypeAheadItem(*list_, static_cast<int>(fields_.size()), typed_, text);
  const int row = list_->currentRow();
  if (found >= 0 && found != row) {
    const QListWidgetItem* selected =
        row >= 0 && list_->item(row)->isSelected() ? list_->item(row) : nullptr;
    if (!selected || !selected->text().startsWith(typed_, Qt::CaseInsensitive)) {
      list_->setCurrentRow(found, QItemSelectionModel::ClearAndSelect);
      list_->scrollToItem(list_->item(found));
      if (TDoc* document = ListedDocument()) {
        document->BookmarkPanelCurrent = fields_[static_cast<std::size_t>(found)]->Ref();
      }
      CommandContext().RequestUiUpdate();
    }
  }
  list_->viewport()->update();
  return true;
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

void TBookmarkPanel::ShowHint(const QPoint& at) {
  const int row = list_->indexAt(at).row();
  if (row < 0 || row >= static_cast<int>(fields_.size())) {
    HideHint();
    return;
  }
  const QListWidgetItem& item = *list_->item(row);
  const QFontMetrics metrics(BookmarkItemFont(*list_, item.isSelected()));
  int room = list_->viewport()->width();
  if (list_->ScrollBar().Shown()) room -= TListScrollBar::Thickness();
  if (kBoardItemMargin + metrics.horizontalAdvance(item.text()) <= room) {
    HideHint();
    return;
  }
  if (!hint_) hint_ = std::make_unique<TListBoxHintWindow>();
  hint_->setFont(BookmarkItemFont(*list_, item.isSelected()));
  hint_->ShowOver(*list_, row, item.text());
}

void TBookmarkPanel::HideHint() {
  if (hint_) hint_->hide();
}

void TBookmarkPanel::GoToSelected() {
  if (!ready_) return;
  CommandContext().UpdateUiNow();
  TDoc* document = ListedDocument();
  const TField* bookmark = SelectedBookmark();
  if (!document || !bookmark) return;
  const std::u16string name = bookmark->text;
  EndShowFragmentAt(*document, true);
  GoToBookmark(*document, name, false, nullptr);
  FocusBookmarkDocumentWindow(document);
  qCDebug(lcBookmarkPanel).noquote() << "bookmark panel went to" << QString::fromStdU16String(name);
}

void TBookmarkPanel::RenameSelected() {
  TDoc* document = ListedDocument();
  const TField* bookmark = SelectedBookmark();
  if (!document || !bookmark) return;
  document->BookmarkPanelCurrent = bookmark->Ref();
  const std::u16string name = bookmark->text;
  RenameBookmark(*document, name);
  UpdateFromDoc();
}

void TBookmarkPanel::DeleteSelected() {
  TDoc* document = ListedDocument();
  if (!document) return;
  std::vector<bool> selected;
  std::vector<std::u16string> names;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    selected.push_back(list_->item(static_cast<int>(i))->isSelected());
    if (selected.back()) names.push_back(names_[i]);
  }
  if (names.empty()) return;
  const int next = ItemAfterDeletion(selected, list_->currentRow());
  if (next >= 0) {
    InvalidateBookmarkList(*document, fields_[static_cast<std::size_t>(next)]);
  } else {
    document->BookmarkPanelCurrent = 0;
  }
  const bool fromPanel = deleteFromPanel_;
  DeleteBookmarks(*document, names);
  deleteFromPanel_ = fromPanel;
  UpdateFromDoc();
}

void TBookmarkPanel::InsertLinkToSelected() {
  TDoc* document = ListedDocument();
  const TField* bookmark = SelectedBookmark();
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
