/*
 * Shows a document's styles as a tree or a flat list and lets the user add, modify, delete, import
 * and rebase them. The changes go to the styles of a TStyleListVisit; each one is followed by
 * Rebuild, which refills the tree and then calls ShowState for the description and the buttons.
 * Between refills the form keeps the highlighted style by index and the collapsed nodes by name.
 * The tree changes no style itself: it asks canDrop and reports through onDrop.
 * ExecEditStyleListDialog ends the visit with Perform on OK and with Cancel otherwise.
 */
#include "dialogs/StyleListDialog.h"

#include <QDropEvent>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <map>

#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "core/settings/ConfigMan.h"
#include "dialogs/EditStyleDialog.h"
#include "dialogs/StyleImportDialog.h"
#include "dialogs/StyleListWork.h"
#include "document/Document.h"
#include "layout/ViewGeometry.h"
#include "program/OptionHooks.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kStyleListHelpTopic = 12000;

QString StyleListText(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

bool StyleDialogListView() {
  return (static_cast<std::uint32_t>(GetConfigMan().Options().general.flags) &
          kStyleDialogListViewFlag) != 0;
}

}  // namespace

// ---- The tree ----

TStyleTree::TStyleTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
}

// Rebuilds all nodes from the styles, so item pointers from before the call are invalid
// afterwards. A `selected` that matches no row, such as -1, leaves the tree without a chosen item.
void TStyleTree::Fill(const TStyleList& list, bool tree,
                      const std::vector<std::u16string>& collapsed, int selected) {
  clear();
  std::vector<QTreeWidgetItem*> parents;
  QTreeWidgetItem* current = nullptr;
  for (const TStyleRow& row : StyleRows(list, tree)) {
    // `parents` is the chain of ancestors of the current row; cut to the row's depth, its last
    // entry is the parent. For the depths 0, 1, 2, 1 the fourth row cuts the chain to one entry
    // and hangs under the first. This needs rows in which a child follows its parent and goes at
    // most one level deeper than the row before.
    parents.resize(static_cast<std::size_t>(row.depth));
    const TStyle& style = list[row.index];
    auto* item = parents.empty() ? new QTreeWidgetItem(this) : new QTreeWidgetItem(parents.back());
    item->setText(0, StyleListText(StyleCaption(style)));
    item->setData(0, Qt::UserRole, row.index);
    parents.push_back(item);
    if (row.index == selected) current = item;
  }
  // Everything is opened first and the remembered nodes are closed again, so a style that is not
  // in `collapsed` starts open.
  expandAll();
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    const int index = (*it)->data(0, Qt::UserRole).toInt();
    if (std::find(collapsed.begin(), collapsed.end(), list[index].name) != collapsed.end())
      (*it)->setExpanded(false);
  }
  if (current) {
    // The selected style must be visible, so its ancestors are opened even when they are in
    // `collapsed`.
    for (QTreeWidgetItem* up = current->parent(); up; up = up->parent()) up->setExpanded(true);
    setCurrentItem(current);
    scrollToItem(current);
  }
  // A flat list shows no parents to drop on, so dragging works only in the tree.
  setDragEnabled(tree);
}

int TStyleTree::SelectedStyle() const {
  const QTreeWidgetItem* item = currentItem();
  return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Names are returned because indexes can shift when styles come and go. The iterator wants a
// non-const widget, hence the cast; nothing is changed through it.
std::vector<std::u16string> TStyleTree::CollapsedNames(const TStyleList& list) const {
  std::vector<std::u16string> names;
  for (QTreeWidgetItemIterator it(const_cast<TStyleTree*>(this)); *it; ++it) {
    const int index = (*it)->data(0, Qt::UserRole).toInt();
    // An item can still carry an index beyond the end when the list has shrunk since the last
    // Fill; it is passed over.
    if ((*it)->childCount() > 0 && !(*it)->isExpanded() && index < list.Count())
      names.push_back(list[index].name);
  }
  return names;
}

int TStyleTree::StyleAt(const QPoint& point) const {
  const QTreeWidgetItem* item = itemAt(point);
  return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TStyleTree::dragMoveEvent(QDragMoveEvent* event) {
  const int target = StyleAt(event->position().toPoint());
  // With single selection the current item is the one being dragged.
  const int dragged = SelectedStyle();
  if (event->source() == this && target >= 0 && canDrop && canDrop(dragged, target)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TStyleTree::dropEvent(QDropEvent* event) {
  // The tree is rebuilt from the styles: Qt never moves the node itself.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  const int target = StyleAt(event->position().toPoint());
  const int dragged = SelectedStyle();
  // The conditions of dragMoveEvent are tested again, so that a drop on an empty area or on a
  // refused target changes nothing.
  if (event->source() != this || target < 0 || !canDrop || !canDrop(dragged, target)) return;
  // The handler may refill the tree and delete its items, so both indexes were read before and no
  // item is used afterwards.
  if (onDrop) onDrop(dragged, target);
}

// ---- The dialog ----

TEditStyleListForm::TEditStyleListForm(TStyleListVisit& visit, int highlighted, QWidget* parent)
    : TStdDlgForm(parent),
      visit_(visit),
      highlighted_(highlighted),
      tree_(new TStyleTree(this)),
      description_(new QLabel(this)),
      treeBtn_(new QRadioButton(QStringLiteral("&tree"), this)),
      listBtn_(new QRadioButton(QStringLiteral("&list"), this)),
      editBtn_(new QPushButton(QStringLiteral("&Modify..."), this)),
      delBtn_(new QPushButton(QStringLiteral("&Delete"), this)) {
  setWindowTitle(QStringLiteral("Style"));
  SetHelpTopic(kStyleListHelpTopic);
  Buttons().buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetApply | TDlgButtons::kSetCancel;
  Buttons().Rebuild();
  tree_->setObjectName("StyleTree");
  description_->setObjectName("DescLbl2");
  treeBtn_->setObjectName("TreeBtn");
  listBtn_->setObjectName("ListBtn");
  editBtn_->setObjectName("EditBtn");
  delBtn_->setObjectName("DelBtn");

  const int margin = ScaleByUIFont(9);
  const int row = ScaleByUIFont(18);
  QFont bold = font();
  bold.setBold(true);
  auto* heading = new QLabel(QStringLiteral("Styles:"), this);
  heading->setFont(bold);
  heading->setGeometry(margin, margin, ScaleByUIFont(250), row);
  tree_->setGeometry(margin, margin + row, ScaleByUIFont(250), ScaleByUIFont(257));
  const int right = margin + ScaleByUIFont(250) + ScaleByUIFont(16);
  auto* described = new QLabel(QStringLiteral("Description"), this);
  described->setFont(bold);
  described->setGeometry(right, margin, ScaleByUIFont(198), row);
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  description_->setGeometry(right, margin + row, ScaleByUIFont(198), ScaleByUIFont(252));
  const int viewTop = margin + row + ScaleByUIFont(257) + ScaleByUIFont(8);
  auto* viewAs = new QLabel(QStringLiteral("View as ..."), this);
  viewAs->setGeometry(margin, viewTop, ScaleByUIFont(70), row);
  treeBtn_->setGeometry(margin + ScaleByUIFont(74), viewTop, ScaleByUIFont(60), row);
  listBtn_->setGeometry(margin + ScaleByUIFont(140), viewTop, ScaleByUIFont(60), row);
  const int buttonTop = viewTop + row + ScaleByUIFont(10);
  const int buttonWidth = ScaleByUIFont(84);
  const int buttonHeight = ScaleByUIFont(24);
  auto* newBtn = new QPushButton(QStringLiteral("&New..."), this);
  newBtn->setObjectName("NewBtn");
  auto* importBtn = new QPushButton(QStringLiteral("&Import..."), this);
  importBtn->setObjectName("ImportBtn");
  QPushButton* buttons[] = {newBtn, editBtn_, delBtn_, importBtn};
  for (int k = 0; k < 4; ++k)
    buttons[k]->setGeometry(margin + k * (buttonWidth + ScaleByUIFont(6)), buttonTop, buttonWidth,
                            buttonHeight);
  const TDlgButtons& dialogButtons = Buttons();
  setFixedSize(ScaleByUIFont(492), buttonTop + buttonHeight + ScaleByUIFont(12) +
                                       dialogButtons.buttonHeight + dialogButtons.bottomMargin);

  connect(newBtn, &QPushButton::clicked, this, [this] { NewStyle(); });
  connect(editBtn_, &QPushButton::clicked, this, [this] { ModifyStyle(); });
  connect(delBtn_, &QPushButton::clicked, this, [this] { DeleteStyle(); });
  connect(importBtn, &QPushButton::clicked, this, [this] { ImportStyles(); });
  connect(treeBtn_, &QRadioButton::clicked, this, [this] { SetListView(false); });
  connect(listBtn_, &QRadioButton::clicked, this, [this] { SetListView(true); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
    // Clearing and filling the tree also changes the current item. Without this test a refill
    // would overwrite highlighted_ with a passing state.
    if (filling_) return;
    highlighted_ = tree_->SelectedStyle();
    ShowState();
  });
  // Fill reads collapsed_ by reference while it expands and collapses nodes. Collecting the names
  // during that time would change the list it is working from and lose the remembered state.
  const auto recollect = [this] {
    if (!filling_) collapsed_ = tree_->CollapsedNames(visit_.Styles());
  };
  connect(tree_, &QTreeWidget::itemCollapsed, this, recollect);
  connect(tree_, &QTreeWidget::itemExpanded, this, recollect);
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] {
    // The sender is the tree and not the Apply button, so this flag tells CheckInput to treat the
    // double click like Apply. It is reset at once, or a later OK would apply a style too.
    viaDoubleClick_ = true;
    RunCheckInput(tree_);
    viaDoubleClick_ = false;
  });
  tree_->canDrop = [this](int style, int target) {
    return CanRebaseStyle(visit_.Styles(), style, target);
  };
  // Dropping style 5 on style 2 sets basedOn of 5 to 2; canDrop has already agreed to the pair.
  // The moved style stays highlighted at its new place.
  tree_->onDrop = [this](int style, int target) {
    visit_.Styles()[style].basedOn = target;
    visit_.Copy().AddStyleFamily(style);
    highlighted_ = style;
    Rebuild();
  };
  Rebuild();
  tree_->setFocus();
}

void TEditStyleListForm::Highlight(int style) {
  highlighted_ = style;
  Rebuild();
}

// The flag spans the whole Fill, which keeps the tree's signals from changing highlighted_ and
// collapsed_. ShowState therefore has to be called by hand.
void TEditStyleListForm::Rebuild() {
  filling_ = true;
  tree_->Fill(visit_.Styles(), !StyleDialogListView(), collapsed_, highlighted_);
  filling_ = false;
  ShowState();
}

void TEditStyleListForm::ShowState() {
  const TStyleList& list = visit_.Styles();
  // A highlight of -1 or past the end counts as no style: the description is emptied and Modify,
  // Delete and Apply are disabled.
  const bool some = highlighted_ >= 0 && highlighted_ < list.Count();
  description_->setText(
      some ? QString::fromStdString(list[highlighted_].Describe(true, OptionsStyleDescription()))
           : QString());
  const bool listView = StyleDialogListView();
  // The buttons follow the stored setting. setChecked does not emit clicked, so this does not call
  // SetListView again.
  treeBtn_->setChecked(!listView);
  listBtn_->setChecked(listView);
  editBtn_->setEnabled(some);
  delBtn_->setEnabled(some);
  if (TDlgButton* apply = Buttons().Button(TDlgButtonKind::kApply)) apply->setEnabled(some);
}

// The style is appended before its dialog runs, because the dialog edits a style by index. When
// the dialog is cancelled, the style is deleted again and the earlier highlight stays.
void TEditStyleListForm::NewStyle() {
  TStyleList& list = visit_.Styles();
  const int index = AppendNewStyle(list);
  StyleManager().TranslateStyleNames(list);
  if (!ExecEditStyleDialog(visit_, index, true)) {
    list.DeleteStyle(index);
    Rebuild();
    return;
  }
  // The names are translated a second time because the dialog may have changed them.
  StyleManager().TranslateStyleNames(list);
  visit_.Copy().AddStyleFamily(index);
  highlighted_ = index;
  Rebuild();
}

void TEditStyleListForm::ModifyStyle() {
  if (highlighted_ < 0 || !ExecEditStyleDialog(visit_, highlighted_, false)) return;
  StyleManager().TranslateStyleNames(visit_.Styles());
  visit_.Copy().AddStyleFamily(highlighted_);
  Rebuild();
}

void TEditStyleListForm::DeleteStyle() {
  if (highlighted_ < 0) return;
  int index = highlighted_;
  // Works on a local index, so a refused deletion leaves highlighted_ alone. After a confirmed
  // one, the value left in `index` becomes the new highlight.
  if (!ConfirmDeleteStyle(visit_.Copy(), index, false)) return;
  highlighted_ = index;
  Rebuild();
}

void TEditStyleListForm::ImportStyles() {
  int first = -1;
  if (!ImportStylesIntoList(visit_, first)) return;
  highlighted_ = first;
  Rebuild();
}

// Only this one bit of the shared flags changes; the work is done unsigned and converted back. The
// setting is written at once and is not part of the visit, so Cancel does not restore it.
void TEditStyleListForm::SetListView(bool list) {
  auto& flags = GetConfigMan().Options().general.flags;
  auto bits = static_cast<std::uint32_t>(flags);
  bits = list ? bits | kStyleDialogListViewFlag : bits & ~kStyleDialogListViewFlag;
  flags = static_cast<std::int32_t>(bits);
  Rebuild();
}

void TEditStyleListForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() == kModalCancel) return;
  // A plain OK keeps the edits but applies no style. Only Apply or a double click puts the
  // highlighted style back and closes with OK, and a cancelled dialog returns before this point.
  visit_.Copy().StyleToApply = -1;
  const auto* button = dynamic_cast<TDlgButton*>(sender);
  const bool apply = button && button->Kind() == TDlgButtonKind::kApply;
  if (apply || viaDoubleClick_) {
    visit_.Copy().StyleToApply = highlighted_;
    SetModalResult(kModalOK);
  }
}

// The paragraph style at the caret is highlighted at the start; a value outside the style list
// becomes -1, which means none. The form holds a reference to the visit, so the visit is created
// first and outlives it.
bool ExecEditStyleListDialog(TDoc& document) {
  TStyleListVisit visit(document);
  const std::int32_t atCaret = GetAttr(ViewOf(document).CurrentParFormat, kParStyle);
  const int highlighted = atCaret >= 0 && atCaret < document.Styles.Count() ? atCaret : -1;
  visit.Copy().StyleToApply = highlighted;
  TEditStyleListForm form(visit, highlighted);
  if (form.exec() != kModalOK) {
    visit.Cancel();
    return false;
  }
  visit.Perform();
  return true;
}

}  // namespace qm
