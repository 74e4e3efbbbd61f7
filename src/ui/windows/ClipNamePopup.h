// The clip-name popup: while "Replace clip names As-You-Type" is on, an
// asterisk and the beginning of a clip's name typed in a document list the
// matching clips under the caret; Enter replaces the typed text with the
// highlighted clip. Two asterisks list folders, three the clips of the
// current folder. The popup never takes the focus: the document keeps the
// caret and hands it the keys that move the highlight.
#pragma once

#include <QFrame>
#include <QRect>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/commands/ClipLibraryTree.h"

class QLabel;
class QListWidget;
class QToolButton;

namespace qm {

class TDoc;

// What the text before the caret asks for: the search mode (the number of
// asterisks), the name after them and the length of the whole trigger.
struct TClipTrigger {
  TClipSearchMode mode = kSearchAllClips;
  std::u16string name;
  std::size_t length = 0;
  bool operator==(const TClipTrigger&) const = default;
};
// None when the text does not end in a trigger: no asterisk, a run of four
// or more, or a name of two characters or fewer for clips and folders.
std::optional<TClipTrigger> ReadClipTrigger(std::u16string_view beforeCaret);

// Below the caret line, or above it when the popup would pass the bottom of
// the work area; a popup already shown keeps its left edge.
QPoint PlaceClipPopup(const QRect& caretLine, QSize size, const QRect& workArea,
                      std::optional<int> shownLeft);

class TReplaceClipFileNameForm final : public QFrame {
 public:
  TReplaceClipFileNameForm();

  // Fills and sizes the popup: the hint of the first entry's kind, the
  // entries sorted, the highlighted one kept when it is listed again.
  void SetEntries(std::vector<TClipSearchHit> entries, int monitorHeight);
  const std::vector<TClipSearchHit>& Entries() const { return entries_; }
  int Selected() const;
  bool ThumbnailMode() const { return thumbnailMode_; }
  // Up, Down, PgUp, PgDn, Home and End move the highlight.
  bool MoveSelection(int key);

  QLabel& MainLbl() { return *mainLbl_; }
  QListWidget& LstBx() { return *lstBx_; }
  QToolButton& PreviewButton() { return *previewButton_; }

 private:
  QLabel* mainLbl_;
  QListWidget* lstBx_;
  QToolButton* previewButton_;
  std::vector<TClipSearchHit> entries_;
  bool thumbnailMode_ = false;
};

// Without a folder: reads the trigger before the caret of the document and
// lists its matches (hides the popup when there are none). With a folder:
// lists that folder's clips for the trigger already typed.
void ShowClipPopup(TDoc& document, const TClipLibFolder* folder = nullptr);
void HideClipPopup();
bool ClipPopupShown();
// The popup once it was first shown (tests).
TReplaceClipFileNameForm* ClipPopupForm();

// After a typed character, while the option is on.
void ClipPopupAfterTyped(TDoc& document, char32_t character);
// A key for the popup while it shows: Enter opens a folder or inserts the
// clip in place of the typed text, Esc removes the typed text, the vertical
// and paging keys move the highlight.
bool ClipPopupKey(int key);
// Registers the popup with the typing popups.
void InstallClipNamePopup();

}  // namespace qm
