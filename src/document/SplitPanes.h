// The split view's state kept by the document's view: whether the window
// shows it in two panes, how they are arranged, and the view state of the
// pane that is not live (the live pane's state is the document's selection
// and caret and the view's origin and zoom, with the view mode; switching
// panes exchanges the two).
#pragma once

#include <cstdint>

#include "document/Positions.h"

namespace qm {

struct TSplitState {
  bool on = false;
  bool sideBySide = false;  // else one pane above the other
  // The first pane's share of the two panes' extent, in 1/10000.
  std::int32_t ratio = 5000;
  bool activeIsSecond = false;
};

// What the pane that is not live shows. Its selection and caret follow the
// text's changes so that they stay on the same text while the other pane
// edits.
struct TSplitPane {
  TCompoundFragment selection;
  TDocPos caret;
  std::int32_t originX = 0, originY = 0;
  std::int32_t zoom = 100;
  std::uint8_t zoomFit = 0;
  std::uint8_t viewMode = 0;
};

struct TDocSplit {
  TSplitState state;
  TSplitPane inactive;
  // The inactive pane's picture no longer matches the document.
  bool paneStale = true;
  // The document is showing the inactive pane's state for the moment (its
  // picture is being painted): changes of view must not reach the window.
  bool renderingPane = false;

  // `removed` (positions before the change) was replaced by `inserted`
  // (positions after it): the inactive pane's selection and caret move with
  // the text.
  void FollowReplace(const TDocRange& removed, const TDocRange& inserted);
};

}  // namespace qm
