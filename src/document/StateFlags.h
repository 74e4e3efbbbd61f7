// The indices of a document's one-byte state flags that the document model
// names. Code that changes one for a stretch of work pushes and pops it
// (TDoc::PushFlag, TDoc::PopFlag) in the same routine. Every named index
// lives here, whichever subsystem reads it.
#pragma once

namespace qm {

inline constexpr int kStateFlagCount = 170;

enum TStateFlag : int {
  kFlagOpenedReadOnly = 1,
  kFlagOffscreenRendering = 3,
  kFlagNoHeadersFooters = 4,  // pagination lays out no headers and footers
  kFlagGrowFreely = 5,        // boxes grow without the page's limit
  kFlagNavigationMove = 9,    // a navigation key's move is running
  kFlagScrollBarsFrozen = 7,
  kFlagSyncScrollRequest = 10,
  kFlagViewRefreshOn = 11,
  kFlagDiscreteScrolling = 12,  // navigation keys scroll in larger steps
  kFlagPaintingSuspended = 13,
  kFlagViewLayoutFrozen = 14,
  kFlagNoRepaintOnZoom = 16,
  kFlagKeepShapeSelection = 18,
  kFlagNoOriginClamp = 19,
  kFlagWindowNotReady = 21,
  kFlagScrollToPageTop = 22,
  kFlagZoomKeepsOrigin = 23,
  kFlagPaginationComplete = 24,
  kFlagPaginationRestarted = 25,
  kFlagHeaderFooterFieldsChanged = 28,  // page fields of headers and footers must be evaluated again
  kFlagSectionBoundsDirty = 29,
  kFlagSectionColumnsDirty = 30,
  kFlagPaginatingAfterOperation = 31,
  kFlagBalancingColumns = 32,
  kFlagNoRelayoutMarks = 33,
  kFlagPageStatisticsPending = 34,
  kFlagTypingFormatStale = 35,   // set by formatting and editing commands
  kFlagTypingFormatLocked = 36,  // the typing format stays as a command set it until the update ends
  kFlagUnchangedSinceCaretPlaced = 37,
  kFlagCaretDrawingSuppressed = 38,
  kFlagNoScrollToCaret = 39,
  kFlagSingleTypingStep = 40,
  kFlagScrollSuppressed = 41,
  kFlagUndoing = 43,
  kFlagUndoRedoRunning = 44,
  kFlagTwinUndoRedo = 45,
  kFlagMultiSelectionTyping = 49,
  kFlagNeverSaved = 51,
  kFlagLoading = 53,
  kFlagTablesNotKept = 60,
  kFlagSelectionCopy = 63,
  kFlagHoldsTables = 66,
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
