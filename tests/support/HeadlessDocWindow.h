// A document window without a display for tests: it records what the
// document's view asked of it. THeadlessWindows installs it as the window of every
// document created with a window while the object lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/DocWindow.h"
#include "document/Document.h"

namespace qm {
// The window of the document's view (layout/ViewGeometry.h), declared here so
// that tests of the model alone can include this file.
IDocWindow* WindowOf(const TDoc& document);
}  // namespace qm

namespace qm::testing {

class THeadlessDocWindow final : public IDocWindow {
 public:
  std::int32_t width = 800;
  std::int32_t height = 600;
  // One entry per call, by name ("Relayout", "Invalidate", ...).
  std::vector<std::string> calls;
  std::vector<TPixelRect> invalidated;

  std::int32_t DocAreaWidth() const override { return width; }
  std::int32_t DocAreaHeight() const override { return height; }
  void Relayout() override { calls.push_back("Relayout"); }
  void Invalidate(const TPixelRect& area) override {
    calls.push_back("Invalidate");
    invalidated.push_back(area);
  }
  void UpdateScrollPages() override { calls.push_back("UpdateScrollPages"); }
  void UpdateCaret() override { calls.push_back("UpdateCaret"); }
  void HideCaret() override { calls.push_back("HideCaret"); }
  void RefreshRulers() override { calls.push_back("RefreshRulers"); }
  void BringToFront() override { calls.push_back("BringToFront"); }
  // The moves of the contents, in order.
  std::vector<std::pair<std::int32_t, std::int32_t>> scrolled;
  void ScrollContents(std::int32_t dx, std::int32_t dy) override {
    calls.push_back("ScrollContents");
    scrolled.emplace_back(dx, dy);
  }
  void UpdateNow() override { calls.push_back("UpdateNow"); }

  bool focused = false;
  bool busy = false;
  bool selecting = false;
  bool clickAtLineEnd = false;
  std::int32_t toolbarOverlap = 0;
  // The caret as the window holds it: its picture (empty when destroyed)
  // and where it stands.
  TCaretImage caret;
  std::int32_t caretX = 0, caretY = 0;

  bool HasFocus() const override { return focused; }
  void CreateCaret(const TCaretImage& image) override {
    calls.push_back("CreateCaret");
    caret = image;
  }
  void DestroyCaret() override {
    calls.push_back("DestroyCaret");
    caret = {};
  }
  void SetCaretPos(std::int32_t x, std::int32_t y) override {
    calls.push_back("SetCaretPos");
    caretX = x;
    caretY = y;
  }
  void InvertImage(const TCaretImage&, std::int32_t, std::int32_t) override {
    calls.push_back("InvertImage");
  }
  bool IsBusy(bool countSelecting) const override { return busy || (countSelecting && selecting); }
  bool SelectingWithMouse() const override { return selecting; }
  bool ClickedAtLineEnd() const override { return clickAtLineEnd; }
  std::int32_t ToolbarOverlap() const override { return toolbarOverlap; }

  int Count(const std::string& call) const {
    int count = 0;
    for (const std::string& made : calls) count += made == call ? 1 : 0;
    return count;
  }
};

// The headless window of a document made while THeadlessWindows was installed.
inline THeadlessDocWindow& HeadlessWindowOf(const TDoc& document) {
  return *static_cast<THeadlessDocWindow*>(WindowOf(document));
}

class THeadlessWindowFactory final : public IWindowFactory {
 public:
  std::unique_ptr<IDocWindow> CreateWindow(TDoc&) override {
    return std::make_unique<THeadlessDocWindow>();
  }
};

class THeadlessWindows {
 public:
  THeadlessWindows() : saved_(SetWindowFactory(std::make_unique<THeadlessWindowFactory>())) {}
  ~THeadlessWindows() { SetWindowFactory(std::move(saved_)); }
  THeadlessWindows(const THeadlessWindows&) = delete;
  THeadlessWindows& operator=(const THeadlessWindows&) = delete;

 private:
  std::unique_ptr<IWindowFactory> saved_;
};

// A fixture base that installs the headless windows before the fixture's
// own members (its document) are made, so that the document gets one.
class TWithHeadlessWindows {
 protected:
  THeadlessWindows windows;
};

}  // namespace qm::testing
