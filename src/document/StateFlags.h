// The indices of a document's one-byte state flags that the document model
// names. Code that changes one for a stretch of work pushes and pops it
// (TDoc::PushFlag, TDoc::PopFlag) in the same routine; other subsystems own
// the indices not listed here.
#pragma once

namespace qm {

inline constexpr int kStateFlagCount = 170;

enum TStateFlag : int {
  kFlagOpenedReadOnly = 1,
  kFlagOffscreenRendering = 3,
  kFlagScrollBarsFrozen = 7,
  kFlagSyncScrollRequest = 10,
  kFlagViewRefreshOn = 11,
  kFlagPaintingSuspended = 13,
  kFlagViewLayoutFrozen = 14,
  kFlagNoRepaintOnZoom = 16,
  kFlagKeepShapeSelection = 18,
  kFlagNoOriginClamp = 19,
  kFlagWindowNotReady = 21,
  kFlagScrollToPageTop = 22,
  kFlagZoomKeepsOrigin = 23,
  kFlagSectionBoundsDirty = 29,
  kFlagSectionColumnsDirty = 30,
  kFlagPaginatingAfterOperation = 31,
  kFlagNoRelayoutMarks = 33,
  kFlagUnchangedSinceCaretPlaced = 37,
  kFlagNoScrollToCaret = 39,
  kFlagSingleTypingStep = 40,
  kFlagScrollSuppressed = 41,
  kFlagUndoing = 43,
  kFlagUndoRedoRunning = 44,
  kFlagTwinUndoRedo = 45,
  kFlagMultiSelectionTyping = 49,
  kFlagNeverSaved = 51,
  kFlagLoading = 53,
  kFlagSelectionCopy = 63,
  kFlagSafeCopyExists = 73,
  kFlagChangedSinceSafeCopy = 76,
  kFlagFieldListDirty = 90,
  kFlagEvaluatingPageFields = 91,
  kFlagRestoringFieldTexts = 93,
  kFlagIsClippyBank = 104,
  kFlagLastCommandRecorded = 109,
  kFlagNoPaintAfterOperation = 110,
  kFlagUpdatingAfterOperation = 113,
  kFlagKeepCaretOffView = 114,
  kFlagScrollCaretLineAfterOperation = 115,
  kFlagPageFieldsPending = 116,
  kFlagRepaintSuspended = 121,
  kFlagDocMapDirty = 127,
  kFlagKeepFindMatch = 128,
  kFlagFreeFormWithDoc = 129,
  kFlagKeepPanelState = 137,
  kFlagLayoutWidthValid = 149,
  kFlagListNumbersDirty = 150,
  kFlagTempViewModeActive = 153,
  kFlagSpotlightRecentre = 158,
  kFlagOperationDone = 161,
  kFlagCollapsedRangesDirty = 163,
  kFlagHasPositionedShapesValue = 166,
  kFlagHasPositionedShapesValid = 167,
  kFlagSpotlightCentringOff = 169,
};

}  // namespace qm
