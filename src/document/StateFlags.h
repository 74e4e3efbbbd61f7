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
  kFlagWindowLayoutRequested = 15,  // the window's controls must be arranged again
  kFlagNoRepaintOnZoom = 16,
  // Selection changes repaint nothing while it is set: the selection is
  // dropped and restored around a change (entering or leaving a header,
  // Tab between cells).
  kFlagSelectionRepaintHeld = 17,
  kFlagKeepShapeSelection = 18,
  kFlagNoOriginClamp = 19,
  kFlagFirstPageOnly = 20,  // painting stops after the first visible page
  kFlagWindowNotReady = 21,
  kFlagScrollToPageTop = 22,
  kFlagZoomKeepsOrigin = 23,
  kFlagPaginationComplete = 24,
  kFlagPaginationRestarted = 25,
  // Page fields of headers and footers must be evaluated again.
  kFlagSavedPageCounts = 27,  // page and statistics fields read the saved counts
  kFlagHeaderFooterFieldsChanged = 28,
  kFlagSectionBoundsDirty = 29,
  kFlagSectionColumnsDirty = 30,
  kFlagPaginatingAfterOperation = 31,
  kFlagBalancingColumns = 32,
  kFlagNoRelayoutMarks = 33,
  kFlagPageStatisticsPending = 34,
  kFlagTypingFormatStale = 35,  // set by formatting and editing commands
  // The typing format stays as a command set it until the update ends.
  kFlagTypingFormatLocked = 36,
  kFlagUnchangedSinceCaretPlaced = 37,
  kFlagCaretDrawingSuppressed = 38,
  kFlagNoScrollToCaret = 39,
  kFlagSingleTypingStep = 40,
  kFlagScrollSuppressed = 41,
  // Ctrl+Home and Ctrl+End move over the main text and the notes, not only
  // within the story holding the caret.
  kFlagNavigateAllStories = 42,
  kFlagUndoing = 43,
  kFlagUndoRedoRunning = 44,
  kFlagTwinUndoRedo = 45,
  kFlagLanguageFromClipboard = 46,  // typed text takes the clipboard's language
  kFlagUseChosenLanguage = 47,      // typed text takes the explicitly chosen language
  kFlagKeepCallerLanguage = 48,     // typed text keeps the language its caller gave it
  kFlagMultiSelectionTyping = 49,
  kFlagNeverSaved = 51,
  kFlagLoading = 53,
  kFlagBodyOnly = 56,          // a reader reads the main text and its text boxes alone
  kFlagNoFloatingShapes = 58,  // a reader places every shape in line with the text
  kFlagSingleSection = 59,     // a reader makes no section breaks
  kFlagTablesNotKept = 60,
  kFlagSelectionCopy = 63,
  kFlagHoldsTables = 66,
  kFlagSafeCopyExists = 73,
  kFlagChangedSinceSafeCopy = 76,
  kFlagReplaceInsertion = 80,  // the insertion is the second half of a replacement
  kFlagReplacing = 81,         // inside a replacement
  kFlagDeletingWholeStory = 82,
  kFlagReplaceOwnMarks = 83,        // the replacement's caller handles field marks itself
  kFlagKeepReplacedHyperlink = 84,  // a hyperlink that exactly covers a replaced range stays
  kFlagReplacingFieldText = 85,
  kFlagDetachAllMarks = 86,  // a story is being rebuilt
  kFlagKeepBookmarksInReplacedText = 87,
  kFlagMovingParagraphs = 88,
  kFlagRawFormats = 89,  // formats are read without the rules at field boundaries
  kFlagFieldListDirty = 90,
  kFlagEvaluatingPageFields = 91,
  kFlagPageFieldUpdate = 92,  // fields are evaluated for one page: the selection stays
  kFlagRestoringFieldTexts = 93,
  kFlagShowUserAsAuthor = 94,
  kFlagIndexEntriesValid = 96,     // IndexEntries matches the field list
  kFlagInclusiveFieldLookup = 97,  // a position at the very end of a range counts as inside
  kFlagNavigatingLinkHistory = 98,
  kFlagSpellScanSuspended = 99,
  // Enter in a list paragraph: the new item takes the character format the
  // caret had, when it keeps the paragraph style.
  kFlagKeepListCharFormat = 100,
  kFlagIsClippyBank = 104,
  kFlagCentredDraft = 107,         // the draft view is centred in the window
  kFlagLastCommandRecorded = 109,  // the last command changed the document
  kFlagNoPaintAfterOperation = 110,
  kFlagInserting = 111,  // the worker of an inserting command runs
  kFlagCommandRunning = 112,
  kFlagUpdatingAfterOperation = 113,
  kFlagKeepCaretOffView = 114,
  kFlagScrollCaretLineAfterOperation = 115,
  kFlagPageFieldsPending = 116,
  kFlagCaretLost = 118,     // a message box took the caret while a command ran
  kFlagPaintRefused = 119,  // a paint request came while painting was suspended
  kFlagRepaintSuspended = 121,
  kFlagClippyBankPasting = 123,  // typing does not overwrite
  // The statistics count only the words and characters that the
  // statistics fields show, or only the words (the status bar's count).
  kFlagStatisticsForFields = 125,
  kFlagQuickWordCount = 126,
  kFlagDocMapDirty = 127,
  kFlagKeepFindMatch = 128,
  kFlagFreeFormWithDoc = 129,
  kFlagReplaceKeepsTypingFormat = 130,
  kFlagMarginSelectionMark = 131,
  kFlagBuildingMarginSelection = 132,
  kFlagReplaceKeepsParFormats = 133,  // replacing several paragraphs keeps their formats
  kFlagNotesNotSorted = 134,
  kFlagKeepPanelState = 137,
  kFlagAdjustingSpaces = 138,
  // List numbers become text: removing the list keeps the indents.
  kFlagListNumbersToText = 139,
  kFlagEmptyWholeCells = 141,  // whole table cells are emptied instead of deleted
  kFlagTablesNotTidied = 142,
  kFlagRowFormatRepairsTable = 143,  // a row-format change repairs its table afterwards
  kFlagCellMarksDeletable = 146,     // a deletion may join a cell's last paragraph with the next
  kFlagLayoutWidthValid = 149,
  kFlagListNumbersDirty = 150,
  kFlagSwitchingToHeader = 151,
  kFlagSwitchingToFooter = 152,
  kFlagTempViewModeActive = 153,
  kFlagHighlightSwitchingSymbols = 154,  // the highlight switches the special symbols
  kFlagFragmentHighlighted = 155,
  kFlagSpotlightRecentre = 158,
  kFlagKeepMatchSearch = 159,  // a highlight step is selecting: the match search goes on
  kFlagOperationDone = 161,
  kFlagCollapsedRangesDirty = 163,
  kFlagHasPositionedShapesValue = 166,
  kFlagHasPositionedShapesValid = 167,
  kFlagSpotlightCentringOff = 169,
};

}  // namespace qm
