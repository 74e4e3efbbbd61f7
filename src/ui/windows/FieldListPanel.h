// What the side boards' panels that list fields of the active document (its
// bookmarks, its index entries) have in common: the owner-drawn list and its
// wiring, the keys with their type-ahead search, the highlighted rows, the
// hint over a row too wide to show, and the field and top row each document
// keeps for the panel.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/ObjectRefs.h"
#include "ui/controls/ThemedListBox.h"
#include "ui/windows/BoardPanels.h"

class QPainter;

namespace qm {

class TDoc;
class TField;
class TFieldListPanel;
class TListBoxHintWindow;

// The list of a field-list panel; it hands its keys, clicks, hover and hint
// requests to the panel.
class TFieldListBox final : public TNonFlickListBox {
 public:
  explicit TFieldListBox(TFieldListPanel& panel);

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
  TFieldListPanel& panel_;
};

// How one kind of field-list panel differs from the others.
struct TFieldListKind {
  // The field each document keeps current in the panel, and its top row:
  // a negative top is the complement of a row to keep, the current row
  // being brought into view from there.
  TObjectRef TDoc::*current;
  std::int32_t TDoc::*top;
  // The command the Delete key runs.
  std::int32_t deleteCommand;
  // Left and Right end a type-ahead search, as the other moving keys do.
  bool sidewaysKeysEndSearch = false;
  // A type-ahead search leaves the highlighted row alone while it still
  // begins with the typed text.
  bool searchKeepsMatchingRow = false;
  // Highlighted rows stand out in the heading font.
  bool headingFontSelected = false;
  // Each paint keeps the top row in the document; otherwise making a row
  // current does.
  bool paintKeepsTop = false;
};

class TFieldListPanel : public TSidePanel {
 public:
  ~TFieldListPanel() override;

  TFieldListBox& List() { return *list_; }
  const QString& TypedPrefix() const { return typed_; }
  // The fields listed, in list order (none while the document has none).
  const std::vector<TField*>& Listed() const { return fields_; }
  const TListBoxHintWindow* HintWindow() const { return hint_.get(); }

 protected:
  TFieldListPanel(QWidget* host, const TFieldListKind& kind);

  void resizeEvent(QResizeEvent* event) override;

  // The list's double click with the left button.
  virtual void RowDoubleClicked() = 0;
  // The mouse rests on the list at `at` (no button held), or left it.
  virtual void Hovered(const QPoint& at) = 0;
  virtual void EndHover() = 0;

  // The active document while the list shows its fields; null while the
  // list is empty or still shows another document's.
  TDoc* ListedDocument() const;
  // The highlighted field the single-item commands act on: the current row
  // when highlighted, else the first highlighted one.
  TField* HighlightedField() const;
  // How many rows are highlighted, while the list shows the active
  // document's fields.
  std::optional<int> HighlightedCount() const;
  // Whether each listed row is highlighted.
  std::vector<bool> HighlightedRows() const;
  // The row of the field, or -1.
  int RowOf(TObjectRef field) const;
  // Makes the highlighted field the document's current one.
  void MakeSelectedCurrent(bool requestUpdate);

  // Gives the list one row a text, reusing the rows it has; true when the
  // number of rows changed.
  bool ShowRows(const QStringList& texts);
  // The one disabled-looking row that says the document has no such
  // fields; true when the list changed.
  bool ShowNoRows(const std::string& text);
  // Scrolls so that the current row shows, as near the kept top as may be.
  void BringIntoView(int current, std::int32_t keptTop);

  // False for a key the list handles itself.
  bool KeyPressed(QKeyEvent& event);
  void ShowHint(const QPoint& at);
  void HideHint();

  TFieldListBox* list_;
  std::vector<TField*> fields_;
  QString typed_;
  bool ready_ = false;
  // The panel's own Delete key runs the deletion: the focus stays in the
  // board when the last field goes.
  bool deleteFromPanel_ = false;
  TDoc* shownDocument_ = nullptr;

 private:
  friend class TFieldListBox;
  friend class TFieldItemDelegate;

  QFont RowFont(bool selected) const;
  // Keeps the list's top row in the document it shows.
  void RememberTop();

  const TFieldListKind kind_;
  std::unique_ptr<TListBoxHintWindow> hint_;
};

}  // namespace qm
