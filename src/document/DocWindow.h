// What a view of a document asks of the window that shows it, and the
// factory that makes the window of a document made for editing. The
// application shell's document window implements this; neither the document
// nor its view sees the toolkit. Tools use windows of no size, tests a
// headless window that records the calls.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qm {

struct TPixelRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The caret's picture, drawn by exclusive-or over the text: each pixel holds
// the complement of the colour it shows on white paper; black leaves the
// text as it is. Rows from the top.
struct TCaretImage {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, width × height
};

class IDocWindow {
 public:
  virtual ~IDocWindow() = default;

  // Size of the area that shows the document, in pixels.
  virtual std::int32_t DocAreaWidth() const = 0;
  virtual std::int32_t DocAreaHeight() const = 0;

  // Lays the window out again (panes, rulers, scroll bars) and re-measures.
  virtual void Relayout() = 0;
  // Positions the panes, rulers and scroll bars for the view as it is; the
  // document is not measured again, so the view stays where it is.
  virtual void ArrangeControls() {}
  // Marks part of the document area for repainting.
  virtual void Invalidate(const TPixelRect& area) = 0;
  // Sets the scroll bars from the document extent and view origin.
  virtual void UpdateScrollPages() = 0;
  virtual void UpdateCaret() = 0;
  virtual void HideCaret() = 0;
  virtual void RefreshRulers() = 0;
  // Shows and activates the window.
  virtual void BringToFront() = 0;

  // The caret exists only while the window has the focus: the document
  // destroys it and creates it again with a new picture around each change
  // of its shape, then places it (text-area pixels). The window blinks it
  // and tells the input method where it stands.
  virtual bool HasFocus() const { return false; }
  virtual void CreateCaret(const TCaretImage&) {}
  virtual void DestroyCaret() {}
  virtual void SetCaretPos(std::int32_t /*x*/, std::int32_t /*y*/) {}
  // Draws the picture inverted at the point (text-area pixels) straight onto
  // the window; drawing it again at the same place removes it.
  virtual void InvertImage(const TCaretImage&, std::int32_t /*x*/, std::int32_t /*y*/) {}

  // A mouse operation is running in the window (or a ruler is dragged);
  // with `countSelecting` false a mouse selection does not count.
  virtual bool IsBusy(bool /*countSelecting*/) const { return false; }
  // The left button is extending a selection in this window.
  virtual bool SelectingWithMouse() const { return false; }
  // The click that placed the caret fell beyond the end of its line.
  virtual bool ClickedAtLineEnd() const { return false; }
  // How far the auto-hidden toolbar panel reaches below the top of the text
  // area while it is shown, pixels; 0 when it does not.
  virtual std::int32_t ToolbarOverlap() const { return 0; }
  // Moves the contents of the document area by (dx, dy) pixels and marks
  // the uncovered strip for repainting.
  virtual void ScrollContents(std::int32_t /*dx*/, std::int32_t /*dy*/) {}
  // Paints what is marked for repainting at once.
  virtual void UpdateNow() {}
};

class TDoc;

// Makes the window of every document made for editing, when its view is
// made (required: the program installs it at start).
class IWindowFactory {
 public:
  virtual ~IWindowFactory() = default;
  virtual std::unique_ptr<IDocWindow> CreateWindow(TDoc& document) = 0;
};

// Installs the factory and returns the previous one. Until one is installed,
// and for tools, documents get windows of no size that ignore every request.
std::unique_ptr<IWindowFactory> SetWindowFactory(std::unique_ptr<IWindowFactory> factory);
// The factory of windows of no size that ignore every request (batch tools).
std::unique_ptr<IWindowFactory> MakeNoWindowFactory();
// A window for the document from the installed factory; one of no size when
// the factory makes none.
std::unique_ptr<IDocWindow> CreateDocWindow(TDoc& document);

}  // namespace qm
