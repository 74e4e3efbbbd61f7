// The word-completion popup: a small list under (or above) the caret that
// never takes the focus from the document, and a companion button beside it
// that opens the completion options.
#pragma once

#include <QFont>
#include <QFrame>
#include <QRect>

#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QToolButton;

namespace qm {

class TDoc;

// Where the popup goes: just below the caret line, or above it when it does
// not fit above the bottom of the work area (the list then reversed, best
// entry nearest the caret). Left: the typed text's start less a margin,
// kept inside the work area; a popup already shown at `shownAt` keeps its
// place unless its top changed or the new left edge is further left, so
// that it does not drift right while typing.
struct TVededOrarPlacement {
  QPoint topLeft;
  bool above = false;
};
TVededOrarPlacement PlaceVededOrarPopup(const QRect& caretLine, int typedWidth, QSize size,
                                        const QRect& workArea,
                                        const std::optional<QPoint>& shownAt);

class TVededOrarForm : public QFrame {
 public:
  TVededOrarForm();

  // Fills the list and sizes the popup: rows up to two fifths of the work
  // area's height, the width of the widest entry.
  void SetEntries(const std::vector<std::u16string>& texts, const QFont& font, int workHeight);
  int Selected() const;
  void Select(int row);
  int Count() const;
  std::u16string Text(int row) const;
  // Up, Down, PgUp, PgDn, Home and End move the highlight.
  bool MoveSelection(int key);
  QListWidget& List() { return *list_; }

 private:
  QListWidget* list_;
};

// Up, Down, PgUp, PgDn, Home and End move the highlight of a typing
// popup's list; false for another key or an empty list.
bool MovePopupHighlight(QListWidget& list, int key);

// The companion of the popup: one button for the completion options.
class TCustomizeVededOrarForm : public QFrame {
 public:
  TCustomizeVededOrarForm();
  QToolButton& Button() { return *button_; }

 private:
  QToolButton* button_;
};

// Shows the completions collected for the caret of the document (hides
// the popup when there are none).
void ShowVededOrar(TDoc& document);
void HideVededOrar();
bool VededOrarShown();
// The popup and its companion once they were first shown (tests).
TVededOrarForm* VededOrarForm();
TCustomizeVededOrarForm* CustomizeVededOrarForm();

// After a typed character: the word it ends is learned, then the
// completions of the caret are collected and shown.
void VededOrarAfterTyped(TDoc& document, char32_t character);
// A key for the popup while it shows: Enter accepts the highlighted
// completion, Esc hides it, the vertical and paging keys move the highlight.
bool VededOrarPopupKey(int key);
// Registers the popup with the typing popups and the cache loader of the
// spellcheckers.
void InstallVededOrarPopup();

}  // namespace qm
