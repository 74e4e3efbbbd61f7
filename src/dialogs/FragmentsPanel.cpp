/*
 * Lists the selected or locked fragments of the active document and lets the mouse preview them or
 * move the caret to them. UpdateFromDoc takes fresh rows from FragmentRowsOf and keeps their texts
 * in rows_; the list items are blank, and the row delegate paints the texts straight from the
 * panel. The list box turns mouse events into Hovered, EndHover and GoToRow calls on the panel. A
 * preview puts the document's real selection aside, so refreshing stops while one runs, and
 * GoToRow ends it before reading the selection.
 */
#include "dialogs/FragmentsPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/StateFlags.h"
#include "editing/FragmentHighlight.h"
#include "layout/CaretAndScroll.h"
#include "layout/CaretMovement.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/ViewCommands.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/windows/BoardListDrawing.h"
#include "ui/windows/ControlBoard.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// Debug output of this category is off by default, since its threshold is the info level.
Q_LOGGING_CATEGORY(lcFragmentsPanel, "quilmere.window", QtInfoMsg)

TDoc* FragmentsPanelDocument() { return CommandContext().ActiveDocument(); }

// True while a preview started by Hovered is showing. The cast is there because ViewOf is called
// with a non-const document; the state is only read.
bool FragmentsShowRunning(const TDoc& document) {
  return ViewOf(const_cast<TDoc&>(document)).FragmentShow.state != 0;
}

// The row's number and, in bold after it, the beginning of its fragment.
class TFragmentRowDelegate final : public QStyledItemDelegate {
 public:
  // The list is also the delegate's QObject parent, so Qt deletes the delegate along with it.
  TFragmentRowDelegate(TSelPanel& panel, TSelListBox& list)
      : QStyledItemDelegate(&list), panel_(panel), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const TInterfaceColors& colours = InterfaceColors();
    painter->save();
    const bool selected = FillBoardItem(*painter, option, list_);
    painter->setPen(selected ? platform::ToQColor(colours.selectionText)
                             : platform::ToQColor(colours.panelText));
    SetBoardCanvasFont(list_, *painter, false);
    // The number must be measured in the same non-bold font it is drawn with, because numberWidth
    // decides where the bold text begins.
    QFont normal = painter->font();
    normal.setBold(false);
    painter->setFont(normal);
    const QString number = QStringLiteral("%1. ").arg(index.row() + 1);
    const int numberWidth = QFontMetrics(normal).horizontalAdvance(number);
    const QRect row = option.rect;
    painter->drawText(QRect(row.left() + 3, row.top(), numberWidth, row.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, number);
    QFont bold = normal;
    bold.setBold(true);
    painter->setFont(bold);
    // Three pixels are kept free at each side: a row 200 wide with a number 20 wide leaves 174 for
    // the text. A very narrow panel can make this negative, hence the max with 0 below.
    const int room = row.width() - numberWidth - 6;
    const std::vector<std::u16string>& texts = panel_.RowTexts();
    // A row without a matching text is painted blank. UpdateFromDoc changes rows_ before it
    // adjusts the items, so the two counts can differ for a moment.
    const QString text =
        index.row() < static_cast<int>(texts.size())
            ? QString::fromStdU16String(texts[static_cast<std::size_t>(index.row())])
            : QString();
    painter->drawText(
        QRect(row.left() + 3 + numberWidth, row.top(), std::max(0, room), row.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(bold).elidedText(text, Qt::ElideRight, std::max(0, room)));
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), list_.ItemHeight()};
  }

 private:
  TSelPanel& panel_;
  TSelListBox& list_;
};

}  // namespace

TFragmentRows FragmentRowsOf(TDoc& document) {
  TFragmentRows rows;
  // Brings the places of the document's objects up to date before the locked ranges are read from
  // them.
  RefreshObjectPlaces(document);
  rows.locked = !document.LockedRangeObjects.empty();
  if (rows.locked) {
    for (const TField* locked : document.LockedRangeObjects) rows.ranges.push_back(locked->Range());
  } else if (HasSelection(document)) {
    for (int i = 0; i < document.Selection.Count(); ++i)
      rows.ranges.push_back(document.Selection.Range(i));
  }
  // The range is a copy, so the clipping below shortens the text shown while rows.ranges keeps the
  // full fragment.
  for (TDocRange range : rows.ranges) {
    // A fragment that runs over several paragraphs is cut at the last character of its first one,
    // which leaves both ends in one paragraph and lets the next step compare plain offsets.
    if (range.end.paragraph != range.start.paragraph)
      MovePosToParLastChar(document, range.end, range.start.paragraph);
    // Limits the text to 100 characters from the start: offsets 40 to 300 become 40 to 140, while
    // 40 to 90 stays as it is.
    range.end.offset = std::min(range.end.offset, range.start.offset + kFragmentRowChars);
    rows.texts.push_back(FragmentText(document, range, kTextPlaceholders));
  }
  return rows;
}

// ---- The list ----

TSelListBox::TSelListBox(TSelPanel& panel) : TNonFlickListBox(&panel), panel_(panel) {
  SetUpBoardList(*this);
  setItemDelegate(new TFragmentRowDelegate(panel, *this));
}

void TSelListBox::mouseMoveEvent(QMouseEvent* event) {
  TNonFlickListBox::mouseMoveEvent(event);
  // With the left button down the move belongs to a press or drag in the list, so no preview is
  // started.
  if ((event->buttons() & Qt::LeftButton) == 0) panel_.Hovered(event->position().toPoint());
}

void TSelListBox::mouseReleaseEvent(QMouseEvent* event) {
  TNonFlickListBox::mouseReleaseEvent(event);
  // The base class has handled the release by now, so the update that follows can see the changed
  // row selection, which AddState reports for locked fragments.
  if (event->button() == Qt::LeftButton) CommandContext().RequestUiUpdate();
}

void TSelListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  TNonFlickListBox::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const int row = indexAt(event->position().toPoint()).row();
  if (row >= 0) panel_.GoToRow(row);
}

void TSelListBox::leaveEvent(QEvent* event) {
  panel_.EndHover();
  TNonFlickListBox::leaveEvent(event);
}

// ---- The panel ----

TSelPanel::TSelPanel(QWidget* host)
    : TSidePanel(host), heading_(new QLabel(this)), list_(new TSelListBox(*this)) {
  // The board sizes the panel to its host from then on.
  if (host) setGeometry(host->rect());
  ApplyColors();
  UpdateFromDoc();
}

void TSelPanel::UpdateFromDoc() {
  TDoc* document = FragmentsPanelDocument();
  // During a preview the document's selection is not the user's own. Reading it here would replace
  // the rows under the mouse, so the old ones stay until the preview has ended.
  if (document && FragmentsShowRunning(*document)) return;
  TFragmentRows rows = document ? FragmentRowsOf(*document) : TFragmentRows{};
  QFont font = heading_->font();
  if (!rows.ranges.empty()) {
    empty_ = false;
    // Several locked fragments can be marked at once, and AddState passes them on; ranges of a
    // selection are picked singly.
    const auto mode =
        rows.locked ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    if (list_->selectionMode() != mode) list_->setSelectionMode(mode);
    const char* heading = rows.locked ? "Locked fragments (%1):" : "Selected fragments (%1):";
    heading_->setText(QString::fromUtf8(heading).arg(rows.ranges.size()));
    font.setBold(true);
    // Rows are rebuilt when a text or the kind of list changes, so a refresh after an unrelated
    // edit keeps the items and the marks on them. Ranges may still have moved under equal texts,
    // and the other branch takes those over.
    if (rows.texts != rows_.texts || rows.locked != rows_.locked) {
      // Counted before the move, which takes the texts out of rows.
      const int count = static_cast<int>(rows.texts.size());
      rows_ = std::move(rows);
      while (list_->count() > count) delete list_->takeItem(list_->count() - 1);
      while (list_->count() < count) list_->addItem(QString());
      // The items carry no text, so a change of texts with an equal count alters nothing in the
      // list widget itself; the repaint has to be asked for.
      list_->viewport()->update();
      ++rowsReplaced_;
    } else {
      rows_.ranges = std::move(rows.ranges);
    }
    list_->show();
  } else {
    empty_ = true;
    rows_ = {};
    list_->clear();
    heading_->setText(QString::fromStdString(UiText(kTxtNoSelectedFragments)));
    font.setBold(false);
    list_->hide();
  }
  heading_->setFont(font);
  // Comes after empty_ is set, because the heading is grey for an empty panel and in the normal
  // text colour otherwise.
  ApplyColors();
  // LayOut does nothing until this flag is set, so resizes before the first refresh place no
  // children, and the first refresh has to do it.
  if (!shownOnce_) {
    shownOnce_ = true;
    LayOut();
  }
  if (lcFragmentsPanel().isDebugEnabled() && isVisible()) LogPlaces();
}

// Where the rows and the board's buttons for this panel stand in the
// window, for the checks that drive the program.
void TSelPanel::LogPlaces() const {
  qCDebug(lcFragmentsPanel).noquote()
      << "fragments panel lists" << list_->count() << (rows_.locked ? "locked" : "selected");
  // Climbs the parents to the nearest control board, whose toolbar holds the buttons; a panel
  // outside any board logs its rows alone.
  for (const QWidget* up = parentWidget(); up; up = up->parentWidget()) {
    const auto* board = dynamic_cast<const TControlBoard*>(up);
    if (!board) continue;
    for (const TBarItem& item : board->PanelToolbar().Items()) {
      if (!item.button) continue;
      const QPoint centre = board->PanelToolbar().mapTo(window(), item.button->bounds.center());
      qCDebug(lcFragmentsPanel).noquote()
          << "fragments panel button" << item.Command() << "at"
          << QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y());
    }
    break;
  }
  for (int i = 0; i < list_->count(); ++i) {
    const QPoint centre =
        list_->viewport()->mapTo(window(), list_->visualItemRect(list_->item(i)).center());
    qCDebug(lcFragmentsPanel).noquote()
        << "fragments panel row" << i
        << QString::fromStdU16String(rows_.texts[static_cast<std::size_t>(i)]) << "at"
        << QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y());
  }
}

void TSelPanel::ApplyColors() {
  const TInterfaceColors& colours = InterfaceColors();
  QPalette heading = heading_->palette();
  heading.setColor(QPalette::WindowText,
                   platform::ToQColor(empty_ ? colours.greyText : colours.panelText));
  heading_->setPalette(heading);
  QPalette list = list_->palette();
  // Gives the list the panel's own background, so it does not stand out as a separate box.
  list.setColor(QPalette::Base, palette().color(QPalette::Window));
  list_->setPalette(list);
}

void TSelPanel::AddState(TPanelsState& state) const {
  // Rows of an ordinary selection add nothing to the state; the indices reported here refer to
  // locked fragments.
  if (empty_ || !rows_.locked) return;
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->isSelected()) state.highlightedLockedFragments.push_back(i);
  }
  state.lockedFragmentHighlighted = !state.highlightedLockedFragments.empty();
}

void TSelPanel::Hovered(const QPoint& at) {
  TDoc* document = FragmentsPanelDocument();
  if (!document || empty_) return;
  const bool previews =
      (static_cast<std::uint32_t>(GetConfigMan().Options().view.flags) & kViewHoverPreviews) != 0;
  // No preview starts while a widget has grabbed the mouse, the application is in the background
  // or the list is disabled. Locked fragments are not previewed during header or footer editing
  // either.
  if (!previews || QWidget::mouseGrabber() ||
      QGuiApplication::applicationState() != Qt::ApplicationActive || !list_->isEnabled() ||
      (rows_.locked && document->EditedHeaderFooter)) {
    return;
  }
  const int row = list_->indexAt(at).row();
  // The mouse is over the empty space below the rows, so a preview left from the last row is
  // ended.
  if (row < 0) {
    EndHover();
    return;
  }
  const auto index = static_cast<std::size_t>(row);
  TDocRange range{};
  const TFragmentShow& show = ViewOf(*document).FragmentShow;
  if (rows_.locked) {
    RefreshObjectPlaces(*document);
    if (index >= document->LockedRangeObjects.size()) return;
    range = document->LockedRangeObjects[index]->Range();
  } else if (show.state != 0) {
    if (row >= show.savedSelection.Count()) return;
    range = show.savedSelection.Range(row);
  } else {
    // The rows may be older than the document's selection, so the index is checked against the
    // present count; the other two branches do the same.
    if (row >= document->Selection.Count()) return;
    range = document->Selection.Range(row);
  }
  ShowFragment(*document, nullptr, &range, false);
}

void TSelPanel::EndHover() {
  TDoc* document = FragmentsPanelDocument();
  if (document && FragmentsShowRunning(*document)) EndShowFragment(*document);
}

void TSelPanel::GoToRow(int row) {
  TDoc* document = FragmentsPanelDocument();
  if (!document || row < 0) return;
  if (FragmentsShowRunning(*document)) {
    // The caret and selection the highlight put aside come back first.
    EndShowFragment(*document);
    SelectionChanged(*document);
    Repaint(*document);
    CommandContext().RequestUiUpdate();
  }
  const auto index = static_cast<std::size_t>(row);
  TDocPos target{};
  std::uint32_t flags = 0;
  if (rows_.locked) {
    // Closed before the places are refreshed and read, so the target is taken from the document as
    // it stands after the header or footer is left.
    if (document->EditedHeaderFooter) CloseHeaderFooterIfOpen();
    RefreshObjectPlaces(*document);
    if (index >= document->LockedRangeObjects.size()) return;
    target = document->LockedRangeObjects[index]->Range().start;
    // Asks the caret move to collapse the selection. For a row of an ordinary selection the flags
    // stay 0, and no such request is made.
    flags = kCaretCollapseSelection;
  } else {
    if (row >= document->Selection.Count()) return;
    target = document->Selection.Range(row).start;
  }
  // The two flags are pushed together but popped one at a time: one pop comes before
  // ScrollToCaret, the other before Repaint. Every push needs its pop, so an early return must not
  // be added between them.
  document->PushFlagPair(kFlagPaintingSuspended, kFlagNoScrollToCaret);
  MoveCaretToPos(*document, target, flags);
  document->PopFlags(1);
  if (WindowOf(*document)) ScrollToCaret(*document, kScrollOrdinary);
  document->PopFlags(1);
  if (WindowOf(*document)) {
    Repaint(*document);
    WindowOf(*document)->BringToFront();
  }
  qCDebug(lcFragmentsPanel).noquote() << "fragments panel went to row" << row << "at paragraph"
                                      << target.paragraph << "offset" << target.offset;
}

void TSelPanel::LayOut() {
  if (!shownOnce_) return;
  const int margin = ScaleByUIFont(4);
  const int headingHeight = ScaleByUIFont(20);
  heading_->setGeometry(margin, margin, std::max(0, width() - 2 * margin), headingHeight);
  // Unscaled, the margin is 4 and the heading 20 high, so the list starts at 28 and takes the rest
  // of the height, or none when the panel is lower than that.
  const int top = margin + headingHeight + margin;
  list_->setGeometry(0, top, width(), std::max(0, height() - top));
}

void TSelPanel::resizeEvent(QResizeEvent*) { LayOut(); }

TSelPanel* FragmentsPanel() {
  // The cast gives null both when no panel exists yet and when the one found is of another type.
  return dynamic_cast<TSelPanel*>(ExistingBoardPanel(kPanelSelection));
}

void InstallFragmentsPanel() {
  // Registers only the maker; the panel is built when the maker is called with a host widget.
  SetBoardPanelMaker(kPanelSelection,
                     [](QWidget* host) -> TSidePanel* { return new TSelPanel(host); });
}

}  // namespace qm
