// The Style list dialog: the document's styles as a tree of bases (or a
// flat list) with the highlighted style's description; new, modify, delete
// and import work on a working copy that OK or Apply performs as one step.
// The style tree is shared with the Styles panel.
#pragma once

#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/dialogs/Forms.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace qm {

class TDoc;
class TStyleList;
class TStyleListVisit;

// The styles as nodes (each carrying its style index), rebased by dropping
// a node on another where the list allows it.
class TStyleTree final : public QTreeWidget {
 public:
  explicit TStyleTree(QWidget* parent = nullptr);

  // Nodes for every style; those named in `collapsed` start collapsed.
  void Fill(const TStyleList& list, bool tree, const std::vector<std::u16string>& collapsed,
            int selected);
  // The style of the current node; -1 when none.
  int SelectedStyle() const;
  // The names of the styles whose nodes are collapsed.
  std::vector<std::u16string> CollapsedNames(const TStyleList& list) const;

  bool Dragging() const { return state() == DraggingState; }

  std::function<bool(int style, int target)> canDrop;
  std::function<void(int style, int target)> onDrop;

 protected:
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  int StyleAt(const QPoint& point) const;
};

inline constexpr std::uint32_t kStyleDialogListViewFlag = 0x8000;

class TEditStyleListForm final : public TStdDlgForm {
 public:
  TEditStyleListForm(TStyleListVisit& visit, int highlighted, QWidget* parent = nullptr);

  TStyleTree& Tree() const { return *tree_; }
  QLabel& Description() const { return *description_; }
  int Highlighted() const { return highlighted_; }
  void Highlight(int style);

  void NewStyle();
  void ModifyStyle();
  void DeleteStyle();
  void ImportStyles();
  void SetListView(bool list);

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Rebuild();
  void ShowState();

  TStyleListVisit& visit_;
  int highlighted_;
  std::vector<std::u16string> collapsed_;
  bool filling_ = false;
  bool viaDoubleClick_ = false;

  TStyleTree* tree_;
  QLabel* description_;
  QRadioButton* treeBtn_;
  QRadioButton* listBtn_;
  QPushButton* editBtn_;
  QPushButton* delBtn_;
};

// The whole visit: OK keeps the style changes, Apply also applies the
// highlighted style, both as one step; Cancel leaves the document as it
// was. True when something was performed.
bool ExecEditStyleListDialog(TDoc& document);

}  // namespace qm
