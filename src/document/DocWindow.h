// What a document asks of the window that shows it. The application shell's
// document window implements this; the document never sees the toolkit.
// Tests use a headless window that records the calls.
#pragma once

#include <cstdint>

namespace qm {

struct TPixelRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class IDocWindow {
 public:
  virtual ~IDocWindow() = default;

  // Size of the area that shows the document, in pixels.
  virtual std::int32_t DocAreaWidth() const = 0;
  virtual std::int32_t DocAreaHeight() const = 0;

  // Lays the window out again (panes, rulers, scroll bars) and re-measures.
  virtual void Relayout() = 0;
  // Marks part of the document area for repainting.
  virtual void Invalidate(const TPixelRect& area) = 0;
  // Sets the scroll bars from the document extent and view origin.
  virtual void UpdateScrollPages() = 0;
  virtual void UpdateCaret() = 0;
  virtual void HideCaret() = 0;
  virtual void RefreshRulers() = 0;
  // Shows and activates the window.
  virtual void BringToFront() = 0;

  // Moves the contents of the document area by (dx, dy) pixels and marks
  // the uncovered strip for repainting.
  virtual void ScrollContents(std::int32_t /*dx*/, std::int32_t /*dy*/) {}
  // Paints what is marked for repainting at once.
  virtual void UpdateNow() {}
};

}  // namespace qm
