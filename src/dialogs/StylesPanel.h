// The Styles panel of the side boards: the active document's paragraph
// styles as a list of live previews or as a tree of bases, the style at the
// caret highlighted, and the target of the style commands (new, modify,
// update, delete, apply, select paragraphs, import), each one undoable step.
#pragma once

#include <QListWidget>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/windows/BoardPanels.h"

class QCheckBox;
class QLabel;
class QPainter;
class QRadioButton;

namespace qm {

class TDoc;
class TStyle;
class TStyleTree;

inline constexpr std::uint32_t kStylesPanelListViewFlag = 0x10000;
inline constexpr std::uint32_t kStylesPanelHintsFlag = 0x800;

// Draws the style's preview row: its name (and hot key) in its own
// character format and indents, list, borders and shading, the size kept
// within 4 to 14 points; a line that would begin beyond 80 % of the row is
// moved left so that it stays visible. Returns the x (row pixels) where
// the line was drawn to begin.
int DrawStylePreview(TDoc& document, int style, QPainter& painter, const QRect& rect,
                     bool selected);

class TStylesPanel;

class TStylePanelListBox final : public QListWidget {
 public:
  explicit TStylePanelListBox(TStylesPanel& panel);

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  TStylesPanel& panel_;
};

class TStylesPanel final : public TSidePanel {
 public:
  explicit TStylesPanel(QWidget* host);

  void Refresh() override { UpdateFromDoc(); }
  void UpdateFromDoc();
  void ApplyColors() override;
  void AddState(TPanelsState& state) const override;
  void AfterCommand(TDoc& document, std::int32_t command) override;

  // 9600 new, 9601 modify, 9625 import.
  void EditStyle(std::int32_t command);
  void DeleteStyle();
  int SelectParsWithStyle(bool countOnly) const;

  // The highlighted style of the document shown; -1 when none.
  int HighlightedStyle() const;
  TDoc* ShownDocument() const { return shown_; }
  // Highlights a style by its name and remembers it for the document.
  void HighlightName(const std::u16string& name);

  TStylePanelListBox& List() const { return *list_; }
  TStyleTree& Tree() const { return *tree_; }
  QRadioButton& TreeButton() const { return *treeBtn_; }
  QRadioButton& ListButton() const { return *listBtn_; }
  QCheckBox& HintsBox() const { return *hints_; }
  bool ListView() const;
  void SetListView(bool list);
  // The hint of the row under the point (list or tree viewport pixels):
  // the style's description in lines at most one and a half times as wide
  // as the list; empty while hints are off.
  QString HintAt(const QPoint& point) const;
  QString TreeHintAt(const QPoint& point) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the panel remembers of each document it showed.
  struct TDocState {
    // The style the user highlighted; forgotten once the caret moves to a
    // paragraph of another style than the one it was in then.
    std::u16string highlighted;
    int caretStyle = -1;
    std::vector<std::u16string> collapsed;
  };
  TDocState& StateOf(const TDoc& document);
  void Remember(const std::u16string& name);
  void Layout();
  void RowChosen();
  void TreeChosen();
  QString StyleHint(int style) const;

  TDoc* shown_ = nullptr;
  std::vector<const TStyle*> styles_;
  std::map<const TDoc*, TDocState> states_;
  bool live_ = false;
  int highlighted_ = -1;

  QLabel* heading_;
  QRadioButton* treeBtn_;
  QRadioButton* listBtn_;
  TStylePanelListBox* list_;
  TStyleTree* tree_;
  QCheckBox* hints_;
};

// The panel once made; null before.
TStylesPanel* StylesPanel();
// Registers the panel with the boards and hooks the style commands and
// dialogs to it.
void InstallStyleTools();

}  // namespace qm
