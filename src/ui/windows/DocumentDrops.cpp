// The document window as a drop target: the drag's data stands in for the
// clipboard while the paste reads it, so that every format the paste knows
// can be dropped, with the paste's own undo step and smart spacing.
#include "ui/windows/DocumentDrops.h"

#include <QDropEvent>
#include <QMimeData>

#include <utility>

#include "document/Document.h"
#include "document/Operations.h"
#include "editing/ClipboardManager.h"
#include "editing/SplitPaneViews.h"
#include "layout/CaretMovement.h"
#include "platform/gui/QtClipboard.h"
#include "ui/commands/ClipLibrary.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNumbers.h"
#include "ui/input/DocMouse.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {

namespace {

constexpr std::int32_t kCmdInsertClipFromDrag = 5200;

// The drag's data read as a clipboard; writes go on to the desktop's.
class TDragDataClipboard final : public IClipboard {
 public:
  explicit TDragDataClipboard(const QMimeData& data) : data_(data) {}

  std::vector<std::string> Formats() const override { return platform::MimeFormats(&data_); }
  std::optional<std::string> Data(std::string_view format) const override {
    return platform::MimeFormatData(&data_, format);
  }
  void SetData(std::vector<TClipFormat> formats) override {
    if (desktop) desktop->SetData(std::move(formats));
  }
  std::uint64_t ChangeCount() const override { return desktop ? desktop->ChangeCount() : 0; }

  IClipboard* desktop = nullptr;

 private:
  const QMimeData& data_;
};

}  // namespace

TDropAsClipboard::TDropAsClipboard(const QMimeData& data) {
  auto drag = std::make_unique<TDragDataClipboard>(data);
  TDragDataClipboard* reader = drag.get();
  // A listing of the desktop's formats must not outlive the swap.
  ClipboardManager().Close();
  desktop_ = SetClipboard(std::move(drag));
  reader->desktop = desktop_.get();
}

TDropAsClipboard::~TDropAsClipboard() {
  ClipboardManager().Close();
  SetClipboard(std::move(desktop_));
}

TDocumentDrops::TDocumentDrops(TDocForm& form) : QObject(&form), form_(form) {
  form.setAcceptDrops(true);
  form.installEventFilter(this);
}

bool TDocumentDrops::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
      Enter(*static_cast<QDropEvent*>(event));
      return true;
    case QEvent::DragMove:
      Over(*static_cast<QDropEvent*>(event));
      return true;
    case QEvent::DragLeave:
      form_.CancelMode();
      return true;
    case QEvent::Drop:
      Drop(*static_cast<QDropEvent*>(event));
      return true;
    default:
      return QObject::eventFilter(watched, event);
  }
}

bool TDocumentDrops::OwnDrag(const QDropEvent& event) const { return event.source() == &form_; }

Qt::DropAction TDocumentDrops::Effect(const QDropEvent& event) const {
  const Qt::KeyboardModifiers keys = event.modifiers();
  const bool ctrl = (keys & Qt::ControlModifier) && !(keys & Qt::ShiftModifier);
  const Qt::DropActions allowed = event.possibleActions();
  if ((ctrl || !(allowed & Qt::MoveAction)) && (allowed & Qt::CopyAction)) return Qt::CopyAction;
  return (allowed & Qt::MoveAction) ? Qt::MoveAction : Qt::CopyAction;
}

void TDocumentDrops::ActivatePaneAt(QPoint point) {
  TDoc& doc = form_.Document();
  const TBoxRect pane = form_.Panes().inactive;
  const bool inside = point.x() >= pane.left && point.x() < pane.right && point.y() >= pane.top &&
                      point.y() < pane.bottom;
  if (!inside) return;
  ActivateOtherPane(doc, false);
  form_.UpdateCaret();
  CommandContext().RequestUiUpdate();
}

void TDocumentDrops::TrackTo(const QDropEvent& event) {
  TDocMouse& mouse = form_.Mouse();
  mouse.TrackExternalDrag(Effect(event) == Qt::CopyAction);
  mouse.Move(event.position().toPoint() - form_.PaneOrigin(), Qt::LeftButton, event.modifiers());
}

void TDocumentDrops::Enter(QDropEvent& event) {
  const QMimeData* data = event.mimeData();
  const TDragDataClipboard offered(*data);
  clip_ = offered.HasFormat(kClipLibraryDragFormat);
  const bool usable = OwnDrag(event) || HoldsPasteableFormat(offered) || clip_;
  const bool allowed = (event.possibleActions() & (Qt::CopyAction | Qt::MoveAction)) != 0;
  acceptable_ = MouseOptions().dragAndDrop && usable && allowed &&
                !form_.Document().IsReadOnly();
  if (!acceptable_) {
    event.ignore();
    return;
  }
  ActivatePaneAt(event.position().toPoint());
  form_.BringToFront();
  form_.HideCaret();
  TrackTo(event);
  event.setDropAction(Effect(event));
  event.accept();
}

void TDocumentDrops::Over(QDropEvent& event) {
  if (!acceptable_) {
    event.ignore();
    return;
  }
  ActivatePaneAt(event.position().toPoint());
  TrackTo(event);
  event.setDropAction(Effect(event));
  event.accept();
}

void TDocumentDrops::Drop(QDropEvent& event) {
  TDoc& doc = form_.Document();
  if (!acceptable_ || doc.IsReadOnly()) {
    form_.CancelMode();
    event.ignore();
    return;
  }
  ActivatePaneAt(event.position().toPoint());
  TrackTo(event);
  const Qt::DropAction effect = Effect(event);
  if (OwnDrag(event)) {
    // Back in its own window the drag ends as one inside it: the move is
    // done here, so the source must not delete anything afterwards.
    form_.Mouse().Release(event.position().toPoint() - form_.PaneOrigin(), event.modifiers());
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return;
  }
  form_.CancelMode();
  // The drag left the caret at the drop point; the text goes in there.
  MoveCaretAndSelect(doc, doc.Caret, kMoveCollapse, 0);
  const std::int32_t undoBefore = doc.UndoIndex;
  bool files = false;
  {
    const TDropAsClipboard source(*event.mimeData());
    const TCommandTargetScope target(&doc);
    files = !clip_ && ClipboardManager().PasteKind() == kPasteKindFiles;
    if (clip_) {
      RunClipCommand(&doc, kCmdInsertClipFromDrag);
    } else {
      GetCommandManager().Execute(kCmdPaste);
    }
  }
  // A drag from another window of this program deletes its moved text in
  // the same undo step as this insertion.
  if (event.source() && doc.UndoIndex > undoBefore) {
    LastDropInsertion() = {&doc, doc.UndoList[static_cast<std::size_t>(doc.UndoIndex)]->Id};
  }
  const bool took = doc.UndoIndex > undoBefore;
  if (!took && !files) {
    // Nothing went in: the source must keep what it offered.
    event.ignore();
    return;
  }
  CommandContext().PlaySoundEvent(kSoundTextDropped);
  // The program comes to the front; which of its windows is active stays
  // as the drop left it (opened files are in front).
  form_.window()->activateWindow();
  // Opened files are never a move: the source keeps them.
  event.setDropAction(files ? Qt::CopyAction : effect);
  event.accept();
}

}  // namespace qm
