/*
 * Shows a tree as lines of markup in a hyper box, with two scroll bars of its own. Each change
 * ends in Rebuild, which writes the visible nodes as markup, measures the laid-out text, decides
 * on the bars and sets the control's height. Clicks come back as link ids that name a node or its
 * expander. Top row and horizontal offset can live with the owner, reached through TopRowRef and
 * HorzOffsetRef.
 */
#include "ui/controls/ThemedTree.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

#include "core/ColorModes.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {

namespace {

constexpr int kTreeSideMargin = 8;
constexpr int kTreeHorzSmallChange = 10;
// Tree lines never wrap.
constexpr int kTreeUnlimitedWidth = 1 << 28;

QColor TreeQColor(TColor color) {
  return QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
                static_cast<int>(BlueOf(color)));
}

// The visible row of the value below the node, counting from row; -1 when
// absent or hidden.
bool CountTreeRows(const TTreeNode& node, std::int32_t value, int& row) {
  for (const auto& child : node.Children()) {
    if (child->Data == value) return true;
    // Counted after the test, so row is the found node's own index. A collapsed child counts as
    // one row and its descendants as none.
    ++row;
    if (!child->Collapsed && CountTreeRows(*child, value, row)) return true;
  }
  return false;
}

}  // namespace

TTreeNode& TTreeNode::Add(std::u16string text, std::int32_t data) {
  auto node = std::make_unique<TTreeNode>();
  node->Parent = this;
  node->Text = std::move(text);
  node->Data = data;
  children_.push_back(std::move(node));
  // The nodes are held by pointer, so this reference stays valid when the list of children grows.
  return *children_.back();
}

TTreeNode* TTreeNode::FindByData(const TTreeNode& node, std::int32_t value) {
  // Searches from the last child back and does not test the starting node. If a value occurs
  // twice, the later branch wins, whereas CountTreeRows finds the earlier one.
  for (auto it = node.children_.rbegin(); it != node.children_.rend(); ++it) {
    if ((*it)->Data == value) return it->get();
    if (TTreeNode* found = FindByData(**it, value)) return found;
  }
  return nullptr;
}

void TTreeNode::ExpandParents(TTreeNode& node) {
  for (TTreeNode* p = node.Parent; p; p = p->Parent) p->Collapsed = false;
}

TTreeView::TTreeView(QWidget* parent)
    : QWidget(parent),
      box_(new THyperBox(this)),
      horzBar_(std::make_unique<TListScrollBar>(this, false)),
      vertBar_(std::make_unique<TListScrollBar>(this, true)) {
  color = CommandBarMetrics().barColor;
  box_->border = false;
  // Captions show in the text colour of their line (the selection's on the
  // selected one), not as coloured links.
  box_->hoverEffects = false;
  box_->ApplyDefaultLook();
  // The tree's own bars scroll; the box shows whatever rows it is given.
  box_->SetVisibleLines(THyperBox::kUnlimitedLines);
  box_->onLinkClick = [this](const THyperBoxHLink& link, QPoint, bool isDouble) {
    LinkClick(link, isDouble);
  };
  box_->onScrolled = [this] {
    if (vertBar_->Shown()) {
      // Follows scrolling done inside the box. Set does not call onChange, so this does not come
      // back through ScrollChanged.
      vertBar_->Set(0, vertBar_->Max(), visibleRows_, box_->TopLine(), 1, visibleRows_ - 1);
    }
  };
  horzBar_->onChange = [this](int position) { ScrollChanged(true, position); };
  vertBar_->onChange = [this](int position) { ScrollChanged(false, position); };
  colorsWatcher_ = WatchGuiColors([this] {
    color = CommandBarMetrics().barColor;
    // The markup contains colour numbers, so new colours need new text and not just a repaint.
    Rebuild();
  });
}

TTreeView::~TTreeView() { UnwatchGuiColors(colorsWatcher_); }

int TTreeView::RowOf(std::int32_t value) const {
  int row = 0;
  return CountTreeRows(root_, value, row) ? row : -1;
}

void TTreeView::AddNodeMarkup(std::u16string& markup, const TTreeNode& node, int depth) const {
  const TInterfaceColors& colors = InterfaceColors();
  for (const auto& child : node.Children()) {
    // Written before each line but the first, so there is no empty last line and line numbers
    // equal the rows of RowOf.
    if (!markup.empty()) markup += hb::kLineEnd;
    const bool selected = child->Data == Selected;
    if (selected) {
      markup += MarkupNumber(hb::kBackColor, colors.selectionBackground);
      markup += MarkupNumber(hb::kTextColor, colors.selectionText);
    }
    for (int i = 0; i < depth; ++i) {
      markup += u' ';
      markup += hb::kExpanderSpace;
      markup += u' ';
    }
    markup += u' ';
    if (child->Children().empty()) {
      // A leaf gets a blank as wide as an expander, so captions of one depth line up.
      markup += hb::kExpanderSpace;
    } else {
      const char16_t expander = child->Collapsed ? hb::kExpand : hb::kCollapse;
      // The complement marks the expander's link: data 5 gives -6. LinkClick tells the two links
      // apart by sign, so node data must not be negative.
      markup += MakeLinkMarkup(~child->Data, std::u16string_view(&expander, 1));
    }
    markup += u' ';
    // The ancestors of the selection show in bold.
    const bool ancestor = Selected >= 0 && TTreeNode::FindByData(*child, Selected) != nullptr;
    if (ancestor) markup += hb::kBold;
    markup += MakeLinkMarkup(child->Data, MarkupSafeText(child->Text));
    if (ancestor) markup += hb::kBold;
    if (selected) {
      // Back to the bar's normal colours, or the following lines would keep the selection's.
      markup += MarkupNumber(hb::kBackColor, CommandBarMetrics().barColor);
      markup += MarkupNumber(hb::kTextColor, colors.panelText);
    }
    if (!child->Collapsed) AddNodeMarkup(markup, *child, depth + 1);
  }
}

std::u16string TTreeView::Markup() const {
  std::u16string markup;
  AddNodeMarkup(markup, root_, 0);
  return markup;
}

void TTreeView::Rebuild() {
  THyperBox& box = *box_;
  box.SetText(Markup());
  box.Layout(kTreeUnlimitedWidth, TopRowRef);
  const int L = std::max(box.LineHeight(), 1);
  const int m = box.TopMargin();
  const int s = kTreeSideMargin;
  const int barSize = TListScrollBar::Thickness();
  const int lines = static_cast<int>(box.Lines().size());
  const int widest = box.WidestLine();
  // Each bar takes room from the other. With MaxHeight 200, margin 2, lines of 18 and bars of 16,
  // 10 rows fit without a horizontal bar and 9 with it, so 10 wide lines need the vertical bar
  // only because of the horizontal one.
  const int rowsWithoutHorz = (MaxHeight - 2 * m - 2) / L;
  const bool needHorz = width() - 2 - (lines > rowsWithoutHorz ? barSize : 0) < 2 * s + widest;
  const int horzHeight = needHorz ? barSize : 0;
  visibleRows_ = std::max(0, (MaxHeight - 2 * m - horzHeight - 2) / L);
  const int top = std::clamp(box.TopLine(), 0, std::max(0, lines - visibleRows_));
  box.SetTopLine(top);
  const bool needVert = visibleRows_ < lines;
  const int vertWidth = needVert ? barSize : 0;
  const int boxWidth = width() - vertWidth - 2;
  const int boxHeight = L * visibleRows_ + m;
  box.setGeometry(1, 1, std::max(boxWidth, 0), boxHeight);
  const int stored = HorzOffsetRef ? *HorzOffsetRef : box.HorzOffset();
  // Offsets run from 0 down to the negative overhang. Text 300 wide with two margins of 8 in a box
  // of 216 allows -100 to 0; text that fits allows only 0.
  const int offset = std::clamp(stored, std::min(0, -(2 * s + widest - boxWidth)), 0);
  box.SetHorzOffset(offset);
  if (HorzOffsetRef) *HorzOffsetRef = offset;
  const int treeHeight = horzHeight + boxHeight + m + 2;
  resize(width(), treeHeight);
  if (needHorz) {
    horzBar_->SetBounds(QRect(1, treeHeight - barSize - 1, boxWidth, barSize));
    horzBar_->Set(0, widest + 2 * s, boxWidth, -offset, kTreeHorzSmallChange,
                  boxWidth * 90 / 100);
  }
  horzBar_->SetShown(needHorz);
  if (needVert) {
    vertBar_->SetBounds(QRect(width() - barSize - 1, 1, barSize, treeHeight - horzHeight - 2));
    vertBar_->Set(0, lines, visibleRows_, top, 1, visibleRows_ - 1);
  }
  vertBar_->SetShown(needVert);
  update();
}

void TTreeView::ScrollIntoView(std::int32_t value) {
  // Needs the owner's top row and an earlier Rebuild, which sets visibleRows_.
  if (!TopRowRef || visibleRows_ < 1) return;
  const int row = RowOf(value);
  if (row < 0) return;
  // Moves no further than needed: with 10 visible rows from row 0, row 12 makes row 3 the top.
  if (row < *TopRowRef) {
    *TopRowRef = row;
  } else if (row >= *TopRowRef + visibleRows_) {
    *TopRowRef = row - visibleRows_ + 1;
  }
  Rebuild();
}

void TTreeView::LinkClick(const THyperBoxHLink& link, bool isDouble) {
  if (link.id < 0) {
    if (TTreeNode* node = TTreeNode::FindByData(root_, ~link.id)) {
      node->Collapsed = !node->Collapsed;
      // A selection hidden inside the collapsed node moves up to it.
      if (Selected >= 0 && RowOf(Selected) < 0) Selected = node->Data;
      // A selection moved by collapsing is not reported through OnSelect; this is the only call.
      if (OnToggle) OnToggle(*this);
    }
  } else if (isDouble) {
    if (link.id != Selected) {
      Selected = link.id;
      if (OnSelect) OnSelect(*this);
    }
    if (OnActivate) OnActivate(*this);
  } else if (link.id != Selected) {
    Selected = link.id;
    if (OnSelect) OnSelect(*this);
  }
  // Runs after the callbacks, so whatever they changed in the tree shows at once.
  Rebuild();
}

void TTreeView::ScrollChanged(bool horizontal, int position) {
  if (horizontal) {
    // The bar counts up from 0 while the box's offset goes negative, hence the sign.
    box_->SetHorzOffset(-position);
    if (HorzOffsetRef) *HorzOffsetRef = -position;
  } else {
    if (!TopRowRef) return;
    *TopRowRef = position;
  }
  Rebuild();
}

void TTreeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), TreeQColor(color));
  painter.setPen(TreeQColor(InterfaceColors().backgroundBrush));
  // A one-pixel pen draws the right and bottom edges just outside the given rectangle, so it is
  // made one smaller. The box starts at (1, 1) and leaves this frame visible.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TTreeView::wheelEvent(QWheelEvent* event) { vertBar_->ForwardWheel(event); }

}  // namespace qm
