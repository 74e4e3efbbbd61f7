// The window of one shown document: a child window of the main window's
// document area (or a window of its own without one) that paints the
// document through the canvas, scrolls it, blinks its caret, passes keys,
// typed characters, Alt codes and the input method's text to it, asks
// before it closes a modified document, and keeps the caret with the focus.
#pragma once

#include <QImage>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/FormatTypes.h"
#include "core/OptionalService.h"
#include "document/DocWatcher.h"
#include "document/DocWindow.h"
#include "ui/input/DocKeys.h"
#include "ui/input/DocMouse.h"
#include "ui/windows/SplitView.h"

class QMdiArea;

namespace qm {

class TDoc;
class TRuler;
class TScrollBarEx;
class TTypedCharOverlay;
struct TTypingAnimation;
struct TTypingServices;

// What document windows need of the program. Every member may be empty;
// the comment says what happens then.
struct TDocFormServices {
  // Saves the document; true when it was saved. Empty: saving fails, so a
  // Yes to the close question keeps the window.
  TOptionalService<bool(TDoc&)> save;
  // The window closed: the document (and with it its window) is to go.
  // Called once control is back in the event loop. Empty: the document
  // stays, its window hidden.
  TOptionalService<void(TDoc&)> closed;
  // The window became the active one. Empty: the document is activated.
  TOptionalService<void(TDoc&)> activated;
};
const TDocFormServices& DocFormServices();
void SetDocFormServices(TDocFormServices services);
// The caption of a window for the document's file name, with the marks of
// how the document is open ("(restored)"). Unset: the name alone.
using TDocCaptionMarks = std::function<std::u16string(const TDoc&, const std::u16string& name)>;
void SetDocCaptionMarks(TDocCaptionMarks marks);

class TDocForm final : public QWidget, public IDocWindow, private IDocWatcher {
 public:
  // In the area as a child window, or a window of its own without one.
  TDocForm(TDoc& document, QMdiArea* area);
  ~TDocForm() override;

  TDoc& Document() const { return doc_; }
  // The child window around this one; none without an area.
  QMdiSubWindow* SubWindow() const { return subWindow_; }
  // The widget that shows the document: the child window, else this one.
  QWidget* Frame();
  TDocKeyboard& Keyboard() { return keyboard_; }
  TDocMouse& Mouse() { return *mouse_; }
  // The vertical scroll bar, whose browse button opens the object picker.
  TScrollBarEx* VerticalBar() const { return verticalBar_; }

  // ---- IDocWindow ----
  std::int32_t DocAreaWidth() const override;
  std::int32_t DocAreaHeight() const override;
  void Relayout() override;
  void ArrangeControls() override { LayoutControls(); }
  void Invalidate(const TPixelRect& area) override;
  void UpdateScrollPages() override;
  void UpdateCaret() override;
  void HideCaret() override;
  void RefreshRulers() override;
  void BringToFront() override;
  bool HasFocus() const override;
  void CreateCaret(const TCaretImage& image) override;
  void DestroyCaret() override;
  void SetCaretPos(std::int32_t x, std::int32_t y) override;
  void InvertImage(const TCaretImage& image, std::int32_t x, std::int32_t y) override;
  void ScrollContents(std::int32_t dx, std::int32_t dy) override;
  void UpdateNow() override;
  bool IsBusy(bool countSelecting) const override;
  bool SelectingWithMouse() const override { return mouse_->Selecting(); }

  // ---- The caret ----
  // The window has the focus, nothing is selected and no mouse operation runs.
  bool CaretAllowed() const;
  // Shows the caret when it is allowed; returns whether it is.
  bool RestoreCaret();
  // The caret is shown (in either phase of its blink).
  bool CaretShown() const { return caretShown_; }
  QRect CaretRect() const;

  // ---- The typing animation ----
  // Keeps the text area's pixels under the animation's rectangle (window
  // pixels of the text area), the typed character left out, for its frames.
  void SaveTypingBackground(const TPixelRect& rect);
  // Shows one frame over the text area; the caret stays hidden under it.
  void ShowTypingFrame(const TTypingAnimation& animation, const TFontFormat& format);
  // The frames' widget: shown while frames run, hidden once they end.
  const TTypedCharOverlay& TypingOverlay() const { return *typingOverlay_; }

  // ---- Closing ----
  // The close question; true when the window may close.
  bool CloseQuery();
  // Asks and, when allowed, hands the document over to be closed.
  bool RequestClose();

  // The caret's rectangle for the input method.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  // Ends a running mouse operation (the window's own cancel routine).
  void CancelMode();

  // ---- Split view ----
  // The panes and the bar between them (client pixels); the active pane is
  // the whole client without a split.
  TSplitGeometry Panes() const;
  // The inactive pane's picture is painted anew now (else once the event
  // loop is idle after a change).
  void RenderInactivePaneNow();
  // Client pixels of the active pane's top-left corner: the text area
  // starts there.
  QPoint PaneOrigin() const;
  // The inactive pane's picture as last rendered.
  const QImage& InactivePanePicture() const { return paneImage_; }
  // The child window's caption: the document's file name.
  void UpdateTitle();

  // ---- Rulers ----
  // The horizontal ruler above the active pane and the vertical one at its
  // left; each is hidden while its view switch is off (the vertical one
  // also outside page layout).
  TRuler* Ruler() const { return ruler_; }
  TRuler* VerRuler() const { return verRuler_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // ---- IDocWatcher: the main window's menus and bars follow the document ----
  void OnStateChanged(TDoc& document) override;
  void OnClosing(TDoc& document) override;

  bool Usable() const;
  void LayoutControls();
  void PaintCaretImage(QPainter& painter, const TCaretImage& image, QPoint at);
  void BlinkCaret();
  void TypeText(const QString& text);
  // Clicks, the wheel and the bar's drag outside the active pane; true when
  // the event was taken.
  bool HandleSplitMouse(QEvent* event);
  void PaintSplit(QPainter& painter, const QRect& dirty);
  void QueuePaneRender();
  void EndSplitterDrag();
  // The strips the shown rulers take from the active pane: left and top.
  QPoint RulerInsets() const;
  // Whether the horizontal and the vertical ruler are to be shown now.
  std::pair<bool, bool> RulersWanted() const;
  void PlaceRulers(const TBoxRect& pane, int barWidth);
  void PaintRulerDragLine(QPainter& painter, const QRect& area);
  // Logs what the window shows once the event loop is back, when the
  // window's debug log is on.
  void ReportViewSoon();
  // Takes the typing animation's frames away once the animation has ended.
  void HideEndedTypingFrames();

  TDoc& doc_;
  TDocKeyboard keyboard_;
  std::unique_ptr<TDocMouse> mouse_;
  QPointer<QMdiSubWindow> subWindow_;
  TScrollBarEx* verticalBar_ = nullptr;
  TScrollBarEx* horizontalBar_ = nullptr;
  bool scrollBarsUpdating_ = false;
  bool viewReportQueued_ = false;
  bool painting_ = false;
  bool closing_ = false;
  // Registered with the document until it closes.
  bool watching_ = true;

  // The caret: its picture, its place (text-area pixels), whether it exists,
  // is shown and is in the visible phase of its blink.
  TCaretImage caret_;
  QPoint caretAt_;
  bool caretExists_ = false;
  bool caretShown_ = false;
  bool blinkOn_ = true;
  QTimer blink_;
  // Pictures drawn inverted straight onto the window (drop caret), by place.
  struct TInverted {
    TCaretImage image;
    QPoint at;
  };
  std::vector<TInverted> inverted_;

  // The split view: the inactive pane's picture, a render waiting for the
  // event loop, the panes last arranged, and the bar being dragged (its
  // start along the split axis and the offset it shows, snapped to the
  // ratio steps).
  QImage paneImage_;
  bool paneRenderQueued_ = false;
  TSplitGeometry arranged_;
  std::uint64_t paneUndoMark_ = 0;
  bool splitterDragging_ = false;
  int splitterStart_ = 0;
  int splitterOffset_ = 0;

  // The rulers and the dotted line a ruler drag shows across the text area
  // (window pixels along the ruler; -1 none), with a dragged gap's edges.
  TRuler* ruler_ = nullptr;
  TRuler* verRuler_ = nullptr;
  TRuler* dragLineRuler_ = nullptr;
  int dragLine_ = -1;
  int dragGapLeft_ = -1;
  int dragGapRight_ = -1;

  TTypedCharOverlay* typingOverlay_ = nullptr;
};

// A paint was refused while a command ran: the rulers' snapshots are out of
// date and forgotten, and every window is laid out and repainted once the
// event loop is back.
void RepaintAllWindowsAfterRefusedPaint(TDoc& document);

// Makes each document's window: a child window of the area (none: windows
// of their own, as tests use them). Installs the Qt canvas and the caret's
// metrics first.
std::unique_ptr<IWindowFactory> MakeDocFormFactory(QMdiArea* area);

// The typing animation draws its frames over the document's window.
void AddTypingFrames(TTypingServices& services);

// Lays out the start of a document just made with a window, puts the caret
// at its start and shows the window in front (filling the area).
void ShowDocumentWindow(TDoc& document);

// The window of the document, or none when it has another kind.
TDocForm* DocFormOf(const TDoc& document);

}  // namespace qm
