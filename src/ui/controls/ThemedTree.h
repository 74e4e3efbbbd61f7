// The program's own tree: its visible nodes written as hyper-box markup, one
// line a node, whose links expand, collapse and select nodes, with the
// program's own scroll bars. The side panels keep its scroll position in
// variables of their own, so that a tree made anew shows the same place.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Colors.h"
#include "ui/controls/HyperBox.h"
#include "ui/controls/ListScrollBar.h"

namespace qm {

class TTreeNode {
 public:
  TTreeNode* Parent = nullptr;
  std::u16string Text;  // the caption
  bool Collapsed = false;
  // Identifies the node in the selection and in links: unique and not
  // negative.
  std::int32_t Data = 0;

  // Adds a child at the end.
  TTreeNode& Add(std::u16string text, std::int32_t data);
  const std::vector<std::unique_ptr<TTreeNode>>& Children() const { return children_; }
  void Clear() { children_.clear(); }

  // The descendant with the value, depth first from the last child, each
  // child before its own descendants; null when none.
  static TTreeNode* FindByData(const TTreeNode& node, std::int32_t value);
  // Expands every ancestor of the node.
  static void ExpandParents(TTreeNode& node);

 private:
  std::vector<std::unique_ptr<TTreeNode>> children_;
};

class TTreeView : public QWidget {
 public:
  explicit TTreeView(QWidget* parent = nullptr);
  ~TTreeView() override;

  TTreeNode& Root() { return root_; }
  // Data of the selected node; -1 for none.
  std::int32_t Selected = -1;
  // Owned by the tree's user; either may be null.
  int* HorzOffsetRef = nullptr;  // negative pixels
  int* TopRowRef = nullptr;
  // The height the tree may take; it sets its own height from it.
  int MaxHeight = 200;
  // The colour inside the frame.
  TColor color = 0xFFFFFF;

  std::function<void(TTreeView& sender)> OnSelect;    // a click changed the selection
  std::function<void(TTreeView& sender)> OnActivate;  // a node was double-clicked
  std::function<void(TTreeView& sender)> OnToggle;    // a node was expanded or collapsed

  // The row of the node among the visible ones; -1 when hidden or absent.
  int RowOf(std::int32_t value) const;
  // Writes the markup of the visible nodes and lays the tree out.
  void Rebuild();
  // Scrolls so that the node's row shows (only with TopRowRef).
  void ScrollIntoView(std::int32_t value);
  // What Rebuild shows.
  std::u16string Markup() const;

  THyperBox& Box() { return *box_; }
  TListScrollBar& HorzBar() { return *horzBar_; }
  TListScrollBar& VertBar() { return *vertBar_; }
  int VisibleRows() const { return visibleRows_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void LinkClick(const THyperBoxHLink& link, bool isDouble);
  void ScrollChanged(bool horizontal, int position);
  void AddNodeMarkup(std::u16string& markup, const TTreeNode& node, int depth) const;

  TTreeNode root_;
  THyperBox* box_;
  std::unique_ptr<TListScrollBar> horzBar_;
  std::unique_ptr<TListScrollBar> vertBar_;
  int visibleRows_ = 0;
  int colorsWatcher_ = 0;
};

}  // namespace qm
