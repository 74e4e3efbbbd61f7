// The side boards' Bookmarks panel: the active document's bookmarks in the
// order the sort option gives, with type-ahead search, a hover preview of
// the bookmarked text, and the commands of its tool bar (go to, rename,
// delete, link the selection to the highlighted bookmark).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/ThemedListBox.h"
#include "ui/windows/BoardPanels.h"

namespace qm {

class TBookmarkPanel;
class TField;
class TListBoxHintWindow;

// The owner-drawn list of the panel; it hands its keys, clicks, hover and
// hint requests to the panel.
class TBookmarkListBox final : public TNonFlickListBox {
 public:
  explicit TBookmarkListBox(TBookmarkPanel& panel);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  TBookmarkPanel& panel_;
};

class TBookmarkPanel final : public TSidePanel {
 public:
  explicit TBookmarkPanel(QWidget* host);
  ~TBookmarkPanel() override;

  // Reads the active document's bookmarks again, unless a hover preview is
  // showing one of them in the document.
  void Refresh() override { UpdateFromDoc(); }
  void UpdateFromDoc();
  void AddState(TPanelsState& state) const override;
  void AfterCommand(TDoc& document, std::int32_t command) override;

  // The commands of the panel's tool bar on its highlighted bookmarks.
  void GoToSelected();
  void RenameSelected();
  void DeleteSelected();
  void InsertLinkToSelected();

  TBookmarkListBox& List() { return *list_; }
  const QString& TypedPrefix() const { return typed_; }
  // The bookmarks listed, in list order (none while the document has none).
  const std::vector<TField*>& Listed() const { return fields_; }
  const TListBoxHintWindow* HintWindow() const { return hint_.get(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The panel fills whichever host it stands in.

 private:
  friend class TBookmarkListBox;
  friend class TBookmarkItemDelegate;

  // Handles a typed character; false for a key the list handles itself.
  bool KeyPressed(QKeyEvent& event);
  // The item under the mouse became the selected one by a click or drag.
  void MakeSelectedCurrent(bool requestUpdate);
  void Hovered(const QPoint& at);
  void EndHover();
  void ShowHint(const QPoint& at);
  void HideHint();
  // The active document while the list shows its bookmarks; null while the
  // list is empty or still shows another document's.
  TDoc* ListedDocument() const;
  // The one highlighted bookmark of the single-item commands.
  TField* SelectedBookmark() const;
  bool Ready() const { return ready_; }
  void RememberTop();
  void LogItems();

  TBookmarkListBox* list_;
  std::vector<std::u16string> names_;
  std::vector<TField*> fields_;
  QString typed_;
  bool ready_ = false;
  // The panel's own Delete key runs the deletion: the focus stays in the
  // board when the last bookmark goes.
  bool deleteFromPanel_ = false;
  TDoc* shownDocument_ = nullptr;
  std::unique_ptr<TListBoxHintWindow> hint_;
};

// Installs the panel's maker on the board and its command runner.
void InstallBookmarkPanel();
// The panel once a board made it; null before.
TBookmarkPanel* BookmarkPanel();

}  // namespace qm
