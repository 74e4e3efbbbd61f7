// The side boards' Lists panel: every list the active document uses, each
// as a titled preview, filtered by kind; the list commands act on the
// highlighted one, and resting the mouse on a list shows its paragraphs.
#pragma once

#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "dialogs/ListPreview.h"
#include "ui/controls/ThemedListBox.h"
#include "ui/windows/BoardPanels.h"
#include "ui/windows/FloatingForms.h"

class QComboBox;

namespace qm {

class TAutoList;
class TListsPanel;

// The list of previews; it hands clicks, hover and leaving to the panel.
class TListManListBox final : public TNonFlickListBox {
 public:
  explicit TListManListBox(TListsPanel& panel);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TListsPanel& panel_;
};

class TListsPanel final : public TSidePanel, public IListManager {
 public:
  explicit TListsPanel(QWidget* host);
  ~TListsPanel() override;

  void Refresh() override { UpdateFromDoc(); }
  void UpdateFromDoc();
  void ApplyColors() override;
  void AddState(TPanelsState& state) const override;

  // The list highlighted in the document shown; none when nothing is.
  TAutoList* Highlighted() const;
  void ClearHighlight();
  // The lists shown, in order (none while the document has none).
  const std::vector<TAutoList*>& Shown() const { return shown_; }
  QComboBox& Filter() { return *filter_; }
  TListManListBox& List() { return *list_; }
  // The title of item `index` ("List 2 (simple numbered)").
  QString Title(int index) const;

  // Paints item `index` into the rectangle, as the list does.
  void PaintListItem(QPainter& painter, int index, const QRect& rect, bool selected);

  // Full previews of items shown cut off.
  QWidget* ListControl() override;
  std::optional<TListPreviewHit> CutOffItemAt(QPoint at) override;
  void PaintItem(QPainter& painter, const TListPreviewHit& item) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TListManListBox;

  // What the panel remembers of each document it showed.
  struct TDocPlace {
    const TAutoList* selected = nullptr;
    int top = 0;
  };

  void LayOut();
  void LogItems();
  void FilterChosen(int index);
  void SelectionMoved();
  void Hovered(const QPoint& at);
  void EndHover();
  TColor Background() const;
  TGenerateListPreviewOptions LabelsFor(const TAutoList& list) const;

  QComboBox* filter_ = nullptr;
  TListManListBox* list_ = nullptr;
  TDoc* document_ = nullptr;
  std::vector<TAutoList*> shown_;
  // Copies taken at the last rebuild, to notice a changed definition.
  std::vector<std::unique_ptr<TAutoList>> copies_;
  std::vector<int> usage_;
  std::vector<TListPreviewMetrics> metrics_;
  std::map<const TDoc*, TDocPlace> places_;
  bool filling_ = false;
  std::unique_ptr<TListManagerRegistration> registration_;
};

// Registers the panel with the boards and its commands' hooks, and starts
// AutoCorrect's automatic lists through the List Gallery.
void InstallListsPanel();

}  // namespace qm
