// What other programs drop on a document window: text, RTF, HTML and
// pictures go in at the drop point through the paste (read from the drag
// instead of the clipboard), file lists open, clips of the clip library are
// inserted. The drop caret follows the drag as it does for a drag inside
// the window; this window's own drag that comes back into it goes on as
// such a drag; a drag over the inactive pane of a split makes that pane the
// live one.
#pragma once

#include <QObject>

#include <memory>
#include <string_view>

#include "editing/Clipboard.h"

class QDropEvent;
class QMimeData;

namespace qm {

class TDocForm;

// The private type under which the clip library drags a clip.
inline constexpr std::string_view kClipLibraryDragFormat = "application/x-quilmere-clip";

// While it lives, the clipboard that the paste reads is the drag's data;
// what the program puts on the clipboard meanwhile still goes to the
// desktop's.
class TDropAsClipboard {
 public:
  explicit TDropAsClipboard(const QMimeData& data);
  ~TDropAsClipboard();
  TDropAsClipboard(const TDropAsClipboard&) = delete;
  TDropAsClipboard& operator=(const TDropAsClipboard&) = delete;

 private:
  std::unique_ptr<IClipboard> desktop_;
};

// The document window's drop target; the window owns it.
class TDocumentDrops final : public QObject {
 public:
  explicit TDocumentDrops(TDocForm& form);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Enter(QDropEvent& event);
  void Over(QDropEvent& event);
  void Drop(QDropEvent& event);
  // The drag comes from this window (a selection dragged out and back).
  bool OwnDrag(const QDropEvent& event) const;
  // Over the inactive pane of a split: that pane becomes the live one.
  void ActivatePaneAt(QPoint point);
  // Moves the drop caret to the point (window pixels).
  void TrackTo(const QDropEvent& event);
  Qt::DropAction Effect(const QDropEvent& event) const;

  TDocForm& form_;
  bool acceptable_ = false;
  bool clip_ = false;
};

}  // namespace qm
