/*
 * Turns the events of a list box into changes of the active document's current field and kept top
 * row. The list box passes keys, clicks, hover and hint requests to its panel, which finds the
 * highlighted field and writes its reference into the document through the member pointers in
 * kind_. List rows and fields_ run in parallel, except that an empty fields_ goes with a single
 * message row. While ready_ is false, nothing is written to the document. The typed search text is
 * shared: keys extend it, clicks and loss of focus clear it, and the delegate reads it when
 * painting.
 */
#include "ui/windows/FieldListPanel.h"

#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "document/Document.h"
#include "document/Fields.h"
#include "platform/gui/QtCanvas.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/windows/BoardListDrawing.h"
#include "ui/windows/ControlBoard.h"

namespace qm {

// Draws a row with the type-ahead match inverted.
class TFieldItemDelegate final : public QStyledItemDelegate {
 public:
  // The list is the delegate's parent and so deletes it; setItemDelegate does not take ownership.
  TFieldItemDelegate(TFieldListPanel& panel, TFieldListBox& list)
      : QStyledItemDelegate(&list), panel_(panel), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    painter->save();
    // The background comes first and also tells whether the row counts as selected, which decides
    // the font and text colour set before the text is drawn.
    const bool selected = FillBoardItem(*painter, option, list_);
    if (panel_.kind_.headingFontSelected) SetBoardCanvasFont(list_, *painter, selected);
    if (selected) painter->setPen(platform::ToQColor(InterfaceColors().selectionText));
    DrawMatchedText(*painter, option.rect, index.data().toString(), panel_.TypedPrefix());
    painter->restore();
    // Scrolling repaints rows, so saving here keeps the document's top row up to date without a
    // separate scroll handler.
    if (panel_.kind_.paintKeepsTop) panel_.RememberTop();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), list_.ItemHeight()};
  }

 private:
  TFieldListPanel& panel_;
  TFieldListBox& list_;
};

// ---- The list ----

TFieldListBox::TFieldListBox(TFieldListPanel& panel) : TNonFlickListBox(&panel), panel_(panel) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetUpBoardList(*this);
}

void TFieldListBox::keyPressEvent(QKeyEvent* event) {
  // Keys the panel has dealt with must not reach the base class, whose own keyboard search would
  // move the selection too.
  if (panel_.KeyPressed(*event)) {
    event->accept();
    return;
  }
  TNonFlickListBox::keyPressEvent(event);
}

void TFieldListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
    panel_.typed_.clear();
  }
  TNonFlickListBox::mousePressEvent(event);
  // Runs after the base class has updated the selection, otherwise the previously highlighted
  // field would be stored. The interface update waits for the button's release, so dragging over
  // many rows does not request one for each move.
  if (event->button() == Qt::LeftButton) panel_.MakeSelectedCurrent(false);
}

void TFieldListBox::mouseMoveEvent(QMouseEvent* event) {
  TNonFlickListBox::mouseMoveEvent(event);
  if ((event->buttons() & Qt::LeftButton) != 0) {
    panel_.MakeSelectedCurrent(false);
    return;
  }
  panel_.Hovered(event->position().toPoint());
}

void TFieldListBox::mouseReleaseEvent(QMouseEvent* event) {
  TNonFlickListBox::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) panel_.MakeSelectedCurrent(true);
}

void TFieldListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  TNonFlickListBox::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) panel_.RowDoubleClicked();
}

void TFieldListBox::focusOutEvent(QFocusEvent* event) {
  panel_.typed_.clear();
  // Repaints the rows so that the inverted match disappears along with the search text.
  viewport()->update();
  TNonFlickListBox::focusOutEvent(event);
}

void TFieldListBox::leaveEvent(QEvent* event) {
  panel_.EndHover();
  panel_.HideHint();
  TNonFlickListBox::leaveEvent(event);
}

// The viewport receives its own Leave event besides the list's leaveEvent, and both end the hover
// and the hint. A tooltip request is answered here in full, which keeps Qt's own item tooltips
// out.
bool TFieldListBox::viewportEvent(QEvent* event) {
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

TFieldListPanel::TFieldListPanel(QWidget* host, const TFieldListKind& kind)
    : TSidePanel(host), list_(new TFieldListBox(*this)), kind_(kind) {
  list_->setItemDelegate(new TFieldItemDelegate(*this, *list_));
  if (host) {
    host->installEventFilter(this);
    setGeometry(host->rect());
  }
  list_->setGeometry(rect());
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    // Filling the list changes the selection too; while ready_ is false such changes request no
    // update.
    if (ready_) CommandContext().RequestUiUpdate();
  });
}

// Defined here because the header only forward-declares TListBoxHintWindow, and the unique_ptr
// needs the complete type to delete it.
TFieldListPanel::~TFieldListPanel() = default;

void TFieldListPanel::resizeEvent(QResizeEvent*) { list_->setGeometry(rect()); }

// The comparison with shownDocument_ matters after a switch of documents: until the list is
// refilled, its fields belong to the other document and must not be written into the active one.
TDoc* TFieldListPanel::ListedDocument() const {
  TDoc* document = CommandContext().ActiveDocument();
  return document && document == shownDocument_ && !fields_.empty() ? document : nullptr;
}

TField* TFieldListPanel::HighlightedField() const {
  const int row = list_->currentRow();
  if (row >= 0 && row < static_cast<int>(fields_.size()) && list_->item(row)->isSelected()) {
    return fields_[static_cast<std::size_t>(row)];
  }
  // Ctrl+click can leave the current row unselected. With rows 1 and 3 highlighted and row 4
  // current, the answer is the field of row 1.
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
    if (list_->item(i)->isSelected()) return fields_[static_cast<std::size_t>(i)];
  }
  return nullptr;
}

std::optional<int> TFieldListPanel::HighlightedCount() const {
  // No value means that the count does not apply, which differs from 0, a usable list with nothing
  // highlighted.
  if (!list_->isEnabled() || !ListedDocument()) return std::nullopt;
  return static_cast<int>(list_->selectedItems().size());
}

std::vector<bool> TFieldListPanel::HighlightedRows() const {
  std::vector<bool> highlighted;
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
    highlighted.push_back(list_->item(i)->isSelected());
  }
  return highlighted;
}

int TFieldListPanel::RowOf(TObjectRef field) const {
  const auto it = std::find_if(fields_.begin(), fields_.end(),
                               [&](const TField* listed) { return listed->Ref() == field; });
  return it == fields_.end() ? -1 : static_cast<int>(it - fields_.begin());
}

void TFieldListPanel::MakeSelectedCurrent(bool requestUpdate) {
  if (!ready_) return;
  TDoc* document = ListedDocument();
  TField* field = HighlightedField();
  if (!document || !field) return;
  document->*kind_.current = field->Ref();
  // Kinds with paintKeepsTop save the top row while painting instead.
  if (!kind_.paintKeepsTop) document->*kind_.top = list_->TopIndex();
  if (requestUpdate) CommandContext().RequestUiUpdate();
}

void TFieldListPanel::RememberTop() {
  if (!ready_) return;
  if (TDoc* document = ListedDocument()) document->*kind_.top = list_->TopIndex();
}

bool TFieldListPanel::ShowRows(const QStringList& texts) {
  const int rows = static_cast<int>(texts.size());
  const bool countChanged = list_->count() != rows;
  while (list_->count() > rows) delete list_->takeItem(list_->count() - 1);
  while (list_->count() < rows) list_->addItem(QString());
  // By now the list has exactly one item per text. Items were added or removed only at the end, so
  // the rows that remain keep their selection.
  for (int i = 0; i < rows; ++i) {
    if (list_->item(i)->text() != texts[i]) list_->item(i)->setText(texts[i]);
  }
  return countChanged;
}

bool TFieldListPanel::ShowNoRows(const std::string& text) {
  typed_.clear();
  // A list with one field also has one row, so the row count alone would not show that the field
  // must give way to the message.
  const bool changed = !fields_.empty() || list_->count() != 1;
  if (changed) {
    list_->clear();
    list_->addItem(QString::fromStdString(text));
  }
  fields_.clear();
  list_->clearSelection();
  return changed;
}

void TFieldListPanel::BringIntoView(int current, std::int32_t keptTop) {
  // At least one row is assumed, even in a list lower than a row; otherwise the lower bound of the
  // clamp would exceed its upper one.
  const int visible = std::max(1, list_->viewport()->height() / list_->ItemHeight());
  // keptTop is the complement of a row: -6 stands for row 5. With 10 visible rows and current row
  // 20, the top may lie from 11 to 20, so row 5 becomes 11 and the current row shows last; a kept
  // row 15 would stay.
  list_->SetTopIndex(std::clamp(~keptTop, current - visible + 1, current));
}

bool TFieldListPanel::KeyPressed(QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
      typed_.clear();
      return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (kind_.sidewaysKeysEndSearch) typed_.clear();
      return false;
    case Qt::Key_Delete:
      // The flag is set only while the command runs, so code called from it can tell this deletion
      // from one started elsewhere.
      deleteFromPanel_ = true;
      ExecuteCommand(kind_.deleteCommand);
      deleteFromPanel_ = false;
      return true;
    default:
      break;
  }
  const QString text = event.text();
  constexpr Qt::KeyboardModifiers kCommandKeys =
      Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  // Only a single printable character without Ctrl, Alt or Meta extends the search. Space and
  // control characters such as Backspace go on to the list.
  if (text.size() != 1 || text[0].unicode() <= 32 || (event.modifiers() & kCommandKeys) != 0) {
    return false;
  }
  // Passing the number of fields rather than of rows keeps the message row of an empty list out of
  // the search.
  const int found = TypeAheadItem(*list_, static_cast<int>(fields_.size()), typed_, text);
  const int row = list_->currentRow();
  // With "Abc" highlighted and "ab" typed, this keeps the row even if an earlier "Abacus" was
  // found.
  const bool rowStillMatches = kind_.searchKeepsMatchingRow && row >= 0 &&
                               list_->item(row)->isSelected() &&
                               list_->item(row)->text().startsWith(typed_, Qt::CaseInsensitive);
  if (found >= 0 && found != row && !rowStillMatches) {
    // The search text is put back after the row changes, so that nothing set off by the selection
    // change can end the search.
    const QString kept = typed_;
    list_->setCurrentRow(found, QItemSelectionModel::ClearAndSelect);
    list_->scrollToItem(list_->item(found));
    typed_ = kept;
    MakeSelectedCurrent(true);
  }
  list_->viewport()->update();
  return true;
}

QFont TFieldListPanel::RowFont(bool selected) const {
  if (!kind_.headingFontSelected) return list_->font();
  // The font is set on a throwaway one-pixel image and read back, so the hint measures text in the
  // same font the delegate paints with.
  QImage scratch(1, 1, QImage::Format_RGB32);
  QPainter painter(&scratch);
  SetBoardCanvasFont(*list_, painter, selected);
  return painter.font();
}

// The hint shows a row's whole text where the list is too narrow for it.
void TFieldListPanel::ShowHint(const QPoint& at) {
  const int row = list_->indexAt(at).row();
  // The message row has no field behind it and gets no hint.
  if (row < 0 || row >= static_cast<int>(fields_.size())) {
    HideHint();
    return;
  }
  const QListWidgetItem& item = *list_->item(row);
  const QFont font = RowFont(item.isSelected());
  int room = list_->viewport()->width();
  // The scroll bar covers part of the viewport. In a viewport 200 wide with a bar of 12, a row
  // needing 190 is cut off and gets a hint, though it would fit without the bar.
  if (list_->ScrollBar().Shown()) room -= TListScrollBar::Thickness();
  if (kBoardItemMargin + QFontMetrics(font).horizontalAdvance(item.text()) <= room) {
    HideHint();
    return;
  }
  // The hint window is created the first time a row is too wide, then reused.
  if (!hint_) hint_ = std::make_unique<TListBoxHintWindow>();
  hint_->setFont(font);
  hint_->ShowOver(*list_, row, item.text());
}

void TFieldListPanel::HideHint() {
  if (hint_) hint_->hide();
}

}  // namespace qm
