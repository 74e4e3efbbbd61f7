// The side boards' Index panel: the active document's index entries with
// their details, in document order or by their text, with type-ahead
// search, a hover preview of where each entry stands, and going to,
// editing and deleting the highlighted entries.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/ThemedListBox.h"
#include "ui/windows/BoardPanels.h"

namespace qm {

class TField;
class TIndexPanel;
class TListBoxHintWindow;

// The owner-drawn list of the panel; it hands its keys, clicks and hover
// to the panel.
class TIndexListBox final : public TNonFlickListBox {
 public:
  explicit TIndexListBox(TIndexPanel& panel);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  TIndexPanel& panel_;
};

class TIndexPanel final : public TSidePanel {
 public:
  explicit TIndexPanel(QWidget* host);
  ~TIndexPanel() override;

  // Reads the active document's entries again, unless a hover preview is
  // showing one of them.
  void Refresh() override { UpdateFromDoc(); }
  void UpdateFromDoc();
  void AddState(TPanelsState& state) const override;
  void AfterCommand(TDoc& document, std::int32_t command) override;

  void GoToEntry();
  void EditEntry();
  void DeleteSelected();

  TIndexListBox& List() { return *list_; }
  const QString& TypedPrefix() const { return typed_; }
  // The entries listed, in list order (none while the document has none).
  const std::vector<TField*>& Listed() const { return fields_; }
  // The text of a row: the entry, then its details on a second line.
  const std::u16string& RowText(int row) const { return texts_[static_cast<std::size_t>(row)]; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TIndexListBox;

  bool KeyPressed(QKeyEvent& event);
  void MakeSelectedCurrent(bool requestUpdate);
  void Hovered(const QPoint& at);
  void EndHover();
  void ShowHint(const QPoint& at);
  TDoc* ListedDocument() const;
  TField* HighlightedEntry() const;
  void LogItems();

  TIndexListBox* list_;
  std::vector<std::u16string> texts_;
  std::vector<std::u16string> codes_;
  std::vector<TField*> fields_;
  QString typed_;
  bool ready_ = false;
  bool deleteFromPanel_ = false;
  bool hovering_ = false;
  TDoc* shownDocument_ = nullptr;
  std::unique_ptr<TListBoxHintWindow> hint_;
};

void InstallIndexPanel();
// Go to (5320), edit (5305) or delete (5310) the panel's highlighted entries.
void RunIndexPanelCommand(std::int32_t command);
// The panel once a board made it; null before.
TIndexPanel* IndexPanel();

}  // namespace qm
