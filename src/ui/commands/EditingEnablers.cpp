// The rules of the editing ranges: editing, clipboard, inserting and
// navigation (3000-5999), paragraphs, lists and styles (9000-11999),
// character formatting (12000-14999), and pictures, sections, the Format
// Palette and tables (15000-17999), with the paste test that reads the
// clipboard.
#include <algorithm>

#include "document/AutoLists.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "editing/Clipboard.h"
#include "editing/FormattingWorkers.h"
#include "editing/TableCommands.h"
#include "layout/Pagination.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/BrowseObjects.h"
#include "ui/commands/ClipLibrary.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/EnableQuery.h"
#include "ui/commands/IndexCommands.h"
#include "ui/commands/InsertCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/StrEditDialog.h"

namespace qm {

namespace {

// Plain function form of the member test, so that EnableEditingCommand can hand it to
// ApplyRuleTable as a rule.
bool NoObjects(TEnableQuery& q) { return q.NoObjects(); }

// Gives no reason of its own, so rules can use it to choose between a branch for a selection and
// one for the caret; a rule that refuses because of it supplies the reason number.
bool HasSelection(TEnableQuery& q) { return HasTextSelection(*q.target); }

// With a selection it must hold more than row-end marks; without one, objects
// must be selected.
bool SomethingToCopy(TEnableQuery& q) {
  // The two branches refuse with different reasons: 8 for a selection of nothing but row-end
  // marks, 7 when there is neither text nor an object to take.
  if (HasSelection(q)) return q.Without(kCondOnlyRowEnds, 8);
  return q.Require(ObjectsSelected(*q.target), 7);
}

// ---- The paste test ----

// Reads the clipboard when it changed since it was last read: the kind of
// table data on it, and whether anything can be pasted. A change without
// our own data asks for one more update of the user interface, once: the
// toolbars ask on every update, and asking again each time would keep the
// updates running for as long as another program's data is on the clipboard.
bool ClipboardPasteable(TEnableQuery& q) {
  // The answer about the formats is worked out afresh on each call; only the table kind is kept in
  // the command manager between calls, keyed by the clipboard's change count. Paste reads that
  // kind right after calling this.
  IClipboard& clipboard = Clipboard();
  TCommandManager& manager = GetCommandManager();
  const bool pasteable = HoldsPasteableFormat(clipboard);
  if (clipboard.ChangeCount() != manager.clipboardChangeSeen) {
    // Stored before the data is looked at, so the update requested below finds the count unchanged
    // and does not request another one.
    manager.clipboardChangeSeen = clipboard.ChangeCount();
    // 255 stands for "no table cells". It is set before the new content is examined, so a kind
    // left from the previous content cannot survive a change to text or to another program's data.
    manager.tableClipboardKind = 255;
    if (clipboard.HasFormat(kClipOwnData)) {
      const std::uint16_t value = OwnDataValue(clipboard);
      // The value carries a flag and a number: when the table-cells flag is set, the high byte is
      // the kind. A high byte of 3, for example, is stored as kind 3.
      if ((value & kOwnDataTableCells) != 0) {
        manager.tableClipboardKind = static_cast<std::uint8_t>(value >> 8);
      }
    } else {
      q.context.RequestUiUpdate();
    }
  }
  // Content held by the clipboard manager is enough by itself, even when the clipboard has no
  // format that can be pasted.
  return pasteable || q.context.ClipboardManagerHoldsData();
}

// The general paste tests come first for every paste command, and four table commands then need
// more. The order matters: ClipboardPasteable refreshes tableClipboardKind, which is read further
// down, so reading the kind before that call could use the value of an earlier clipboard.
bool Paste(TEnableQuery& q) {
  if (!q.Without(kCondOnlyRowEnds, 8) || !q.Require(ClipboardPasteable(q), 9)) return false;
  const std::int32_t command = q.command;
  if (command != kCmdPasteAsNewRows && command != kCmdPasteAsNewColumns &&
      command != kCmdPasteCells && command != kCmdPasteAsCellContents) {
    return true;
  }
  const std::uint8_t kind = GetCommandManager().tableClipboardKind;
  // The table pastes go by the caret, so a text selection refuses them, as does a clipboard
  // without table cells or a caret outside a table. These refusals carry no reason number.
  if (kind == 255 || HasSelection(q) || !q.Cond(kCondInTable)) return false;
  // Rows, cells and cell contents need nothing more. New columns go on to the test below, where a
  // caret in the second row (index 1) is refused although it is in a table.
  if (command != kCmdPasteAsNewColumns) return true;
  // Whole columns (or a whole table) go in beside the first row's cells.
  return (kind == 1 || kind == 3) && RowIndexInTable(*q.target, q.target->Caret.paragraph) == 0;
}

// ---- Rules of 3000-5999 ----

bool ClipPanel(TEnableQuery& q) {
  return OfferedWhen(q, TProgramTool::kClipLibraryPanel, ClipLibraryPanelInstalled());
}

// Runs from kEditingRulesWithoutTarget, before any test for a target document, so it must not read
// q.target.
bool ClipRowNeedsNoTarget(TEnableQuery& q) {
  if (!ClipPanel(q)) return false;
  // 5212 also needs the one-line text editor; 5205, 5210 and 5213 skip this test.
  if (q.command == 5212 &&
      !OfferedWhen(q, TProgramTool::kOneLineTextEditor, StrEditDialogInstalled())) {
    return false;
  }
  // The clip must be selected in a panel that is visible with its tab in front; a selection in a
  // hidden panel is refused with reason 72.
  const TPanelsState panels = q.context.Panels();
  return q.Require(panels.shown && panels.clipLibraryTabShown && panels.clipSelected, 72);
}

// Without the option to make lines at once the Horizontal Line dialog runs.
bool NoObjectsRule(TEnableQuery& q) { return q.NoObjects(); }

// Selected objects are tested before the dialog, so they decide the refusal when both stand in the
// way.
bool PictureChooser(TEnableQuery& q) {
  return q.NoObjects() &&
         OfferedWhen(q, TProgramTool::kOpenPictureDialog, InsertDialogs().openPictures.Present());
}

// With the option on, the || stops before OfferedWhen, so a program without the dialog can still
// insert the line. With it off, the dialog must be present.
bool HorizontalLine(TEnableQuery& q) {
  return q.NoObjects() &&
         (InsertOptions().horizontalLineWithoutDialog ||
          OfferedWhen(q, TProgramTool::kHorizontalLineDialog,
                      static_cast<bool>(ObjectDialogs().horizontalLine)));
}

// The tool is a template argument, so each use in a rule table is an ordinary function pointer
// with no data attached. The tool is tested before kRule, so a missing tool decides the refusal
// and kRule is not run.
template <TProgramTool kTool, bool (*kRule)(TEnableQuery&) = Always>
bool EditingWithTool(TEnableQuery& q) {
  return q.Offers(kTool) && kRule(q);
}

// The tests run from left to right and the first that fails ends the rule. 3805 alone has to pass
// PrintLayout too; the other break commands skip it.
bool BreakInsertion(TEnableQuery& q) {
  return q.NoObjects() && q.NoHeaderFooter() && q.Without(kCondInNotes, 23) &&
         (q.command != 3805 || q.PrintLayout());
}

bool DaderuVaviCopy(TEnableQuery& q) { return q.NotDaderuVavi() && SomethingToCopy(q); }

// DaderuVavi() is tested for null before its content is asked about, and both failures share
// reason 18. The remaining tests concern the place in the target where the content would go.
bool PasteFromDaderuVavi(TEnableQuery& q) {
  return q.NotDaderuVavi() && q.Require(q.context.DaderuVavi() != nullptr, 18) &&
         q.Require(q.context.DaderuVaviHoldsContent(), 18) && q.Without(kCondOnlyRowEnds, 8) &&
         q.NoObjects();
}

// The table and story facts are collected first, but the tests on the last lines set the order of
// the refusals: objects, headers and footers, tables (13), notes (23), then the text itself (107).
bool DropCap(TEnableQuery& q) {
  TDoc& doc = *q.target;
  // Two tests are joined, so a first paragraph that belongs to a table refuses the command even
  // when SelectionTouchesTable says no.
  const bool holdsTable =
      SelectionTouchesTable(doc) || IsTablePar(doc, FirstSelectedParagraph(doc));
  const int story = doc.StoryOfPar(FirstSelectedParagraph(doc));
  // In the last test an existing drop cap in the selection is enough, even if the first paragraph
  // does not start with text; otherwise that paragraph must start with text.
  return q.NoObjects() && q.NoHeaderFooter() && q.Require(!holdsTable, 13) &&
         q.Require(story != kStoryFootnotes && story != kStoryEndnotes, 23) &&
         q.Require(SelectionHoldsDropCap(doc) || FirstSelectedParagraphStartsWithText(doc), 107);
}

// One range (or the condition that the selection is one fragment).
bool SingleRange(TEnableQuery& q) {
  // The condition is consulted only when the count is not 1. A count of 0 or of several ranges
  // therefore passes only through kCondSingleFragment.
  return q.Require(q.target->Selection.Count() == 1 || q.Cond(kCondSingleFragment), 11);
}

// Compares paragraph indexes, so a selection that lies within one paragraph is refused with reason
// 12 however long it is.
bool SpansParagraphs(TEnableQuery& q) {
  return q.Require(FirstSelectedParagraph(*q.target) != LastSelectedParagraph(*q.target), 12);
}

// Refuses only a selection that crosses cells, so paragraphs inside one table cell can be joined;
// SortParagraphs is stricter and refuses any contact with a table.
bool JoinParagraphs(TEnableQuery& q) {
  return q.Selection() && SingleRange(q) && SpansParagraphs(q) &&
         q.Require(!SelectionCrossesCells(*q.target), 13) && q.Without(kCondSpansNotes, 32) &&
         q.NoObjects();
}

// Stricter than JoinParagraphs: collapsed headings, any table, notes, complex fields and breaks
// each refuse with their own reason. The heading test comes before the range tests, so 103 wins
// over 11 and 12.
bool SortParagraphs(TEnableQuery& q) {
  const bool holdsTable = SelectionTouchesTable(*q.target);
  return q.Selection() &&
         q.Require(!q.context.HeadingFolds(*q.target).selectionHoldsCollapsed, 103) &&
         SingleRange(q) && SpansParagraphs(q) && q.Require(!holdsTable, 13) &&
         q.Without(kCondInNotes, 23) && q.Without(kCondComplexFields, 15) &&
         q.Without(kCondBreaks, 16) && q.NoObjects();
}

// Without a selection both the option and a word at the caret are needed. If either is missing the
// reason is 7, the same as for having nothing selected.
bool ChangeCase(TEnableQuery& q) {
  return q.NoObjects() &&
         q.Require(HasSelection(q) ||
                       (FormattingOptions().formatWithoutSelection && q.Cond(kCondWordAtCaret)),
                   7);
}

// Three groups of commands share the rule. 4534, 4535 and 4538 need only a bookmark in the
// document, 4533 needs one or more highlighted in the panel, and 4530, 4532 and 4536 need exactly
// one.
bool Bookmarks(TEnableQuery& q) {
  if (!q.Require(CountBookmarks(*q.target) > 0, 60)) return false;
  const int command = q.command;
  const int highlighted = q.context.Panels().bookmarksHighlighted;
  // 4536 also needs selected text and no selected objects, and this is tested before the number of
  // highlighted bookmarks.
  if (command == 4536 && !(q.NoObjects() && q.Selection())) return false;
  // The upper limit is tested apart from the lower one to give separate reasons: two highlighted
  // bookmarks refuse 4530 with 91, none refuses it with 99 below, and 4533 is not limited here.
  if ((command == 4530 || command == 4532 || command == 4536) && !q.Require(highlighted <= 1, 91)) {
    return false;
  }
  if (command == 4530 || command == 4532 || command == 4533 || command == 4536) {
    return q.Require(highlighted >= 1, 99);
  }
  return true;
}


// The command needs a tool of the program and then passes the rule.
template <TProgramTool kTool, bool (*kRule)(TEnableQuery&) = Always>
bool WithTool(TEnableQuery& q) {
  // The tool comes first, then the rule. Uses can be nested, since kRule may itself be a WithTool:
  // 9001 asks for the find window and then for the paragraph dialog.
  return q.Offers(kTool) && kRule(q);
}

// Kept as named functions because the lambdas in kEditingRules combine them with the state from
// q.context.Find().
bool FindWindow(TEnableQuery& q) { return q.Offers(TProgramTool::kFindReplaceWindow); }
bool FindPanel(TEnableQuery& q) { return q.Offers(TProgramTool::kFindPanel); }

// The panel is tested before the bookmarks, so without it the document's bookmarks are not
// counted.
bool BookmarkPanelCommand(TEnableQuery& q) {
  return OfferedWhen(q, TProgramTool::kBookmarkPanel, BookmarkPanelInstalled()) && Bookmarks(q);
}

// Shared by the commands that put a bookmark, a table of contents, an index or an index entry at
// the caret or selection. Row ends, objects and headers or footers refuse all of them; the rest
// depends on the command.
bool MarkInsertion(TEnableQuery& q) {
  const int command = q.command;
  if (!q.Without(kCondOnRowEnd, 8) || !q.NoObjects() || !q.NoHeaderFooter()) return false;
  // 4531 and 4537 are allowed inside a note as long as the selection does not span notes, while
  // 4600 and 5295 are refused in notes altogether. The other commands, such as 5300, have neither
  // limit.
  if (command == 4531 || command == 4537) return q.Without(kCondSpansNotes, 32);
  if (command == 4600 || command == 5295) return q.Without(kCondInNotes, 23);
  return true;
}

// Here the place is tested before the tool, the reverse of WithTool: on a row end the reason is 8
// even if the text editor is missing as well.
bool NewBookmarkCommand(TEnableQuery& q) {
  return MarkInsertion(q) &&
         OfferedWhen(q, TProgramTool::kOneLineTextEditor, StrEditDialogInstalled());
}

// Works on the tables of contents that q.Marks() reports. The test for an empty list must stay
// first, because the 4630 branch takes tocs.front().
bool TableOfContents(TEnableQuery& q) {
  const std::vector<TField*>& tocs = q.Marks().tablesOfContents;
  if (!q.Require(!tocs.empty(), 94)) return false;
  if ((q.command == 4601 || q.command == 4620) && !q.Without(kCondInNotes, 23)) return false;
  // Looks at the first table of contents only; with several reported, the page references of the
  // later ones do not count.
  if (q.command == 4630) return q.Require(HoldsPageReference(*q.target, *tocs.front()), 54);
  return true;
}

// Used directly for 5051 and 5052, and also as the inner rule of the footnote and columns dialogs
// and of 15670.
bool TextOutsideHeaders(TEnableQuery& q) { return q.NoObjects() && q.NoHeaderFooter(); }

bool FootnoteDialogCommand(TEnableQuery& q) {
  return q.Offers(TProgramTool::kFootnoteDialog) && TextOutsideHeaders(q);
}

// Find steps through the find window, repetitions and overlong sentences
// through the overused-words window; Page only in the page layout view.
bool BrowseStep(TEnableQuery& q) {
  // The kind comes from the command manager and not from the command number, so both steps, 4225
  // and 4226, get the same answer for the kind chosen at the moment.
  const int kind = GetCommandManager().browseObjectKind;
  if (kind == kBrowseFind) return q.Offers(TProgramTool::kFindReplaceWindow);
  if (kind == kBrowseRepetition || kind == kBrowseOverlongSentence) {
    return q.Offers(TProgramTool::kOverusedWordsWindow);
  }
  // View mode 0 passes with every kind that reaches this line; in the other modes only Page is
  // refused, with reason 3.
  return q.Require(q.target->ViewMode == 0 || kind != kBrowsePage, 3);
}

// A selection holding both kinds of note fails this rule and OnlyFootnotes alike, so commands for
// one kind are off for a mixed selection. NotesSelected is the rule that accepts the mixture.
bool OnlyEndnotes(TEnableQuery& q) {
  return q.Require(!q.Marks().endnotes.empty() && q.Marks().footnotes.empty(), 78);
}

bool OnlyFootnotes(TEnableQuery& q) {
  return q.Require(!q.Marks().footnotes.empty() && q.Marks().endnotes.empty(), 77);
}

bool NotesSelected(TEnableQuery& q) {
  return q.Require(!q.Marks().footnotes.empty() || !q.Marks().endnotes.empty(), 79);
}

// Refuses without a reason number, unlike the note rules around it.
bool HyperlinkSelected(TEnableQuery& q) { return !q.Marks().hyperlinks.empty(); }

// UndoIndex is the position of the step that undo would take back, and a negative value means
// there is none. With three steps in the list and an index of 2, undo is possible and redo is not.
bool CanUndo(TEnableQuery& q) { return q.Require(q.target->UndoIndex >= 0, 5); }

bool CanRedo(TEnableQuery& q) {
  // The step to redo is the one after UndoIndex. With an index of -1 and three steps, 0 < 3
  // passes, so everything undone can be redone. std::ssize keeps the comparison signed.
  return q.Require(q.target->UndoIndex + 1 < std::ssize(q.target->UndoList), 6);
}

// No note at all gives the caller's reason, 77 or 78, while two or more give 32. The list is
// passed in so that footnotes and endnotes share the rule.
bool OneNote(TEnableQuery& q, const std::vector<TField*>& notes, std::uint8_t none) {
  return q.Require(!notes.empty(), none) && q.Require(notes.size() == 1, 32);
}

// 5305 and 5320 allow at most one highlighted entry. None highlighted also passes, in contrast to
// Bookmarks, which has a lower limit too.
bool IndexEntries(TEnableQuery& q) {
  if (!q.Require(CountIndexEntries(*q.target) > 0, 92)) return false;
  if (q.command == 5305 || q.command == 5320) {
    return q.Require(q.context.Panels().indexEntriesHighlighted <= 1, 93);
  }
  return true;
}

// 5330 and 5331 are refused in notes; 5332 to 5335 need only an index among the marks.
bool Index(TEnableQuery& q) {
  if (!q.Require(!q.Marks().indexes.empty(), 95)) return false;
  if (q.command == 5330 || q.command == 5331) return q.Without(kCondInNotes, 23);
  return true;
}

// Two reasons are kept apart: 96 when the document has no locked fragment, 97 when it has some but
// none is highlighted in the panel.
bool LockedFragmentCommand(TEnableQuery& q) {
  return q.Require(CountLockedFragments(*q.target) > 0, 96) &&
         q.Require(q.context.Panels().lockedFragmentHighlighted, 97);
}

// 5810 and 5811 depend on the headings selected, 5812 and 5813 on those anywhere in the document.
// Refusals carry no reason number.
bool HeadingFold(TEnableQuery& q) {
  const THeadingFoldState folds = q.context.HeadingFolds(*q.target);
  switch (q.command) {
    case 5810:
      return folds.expandedSelected;
    case 5811:
      return folds.collapsedSelected;
    case 5812:
      return folds.expandedExists;
    // Reached by 5813, as the table sends only 5810 to 5813 here.
    default:
      return folds.collapsedExists;
  }
}

// EnableEditingCommand searches these rows before it asks for a target, so the rules listed here
// must work with no document open and may not read q.target. Bounds are inclusive and the first
// matching row decides, so the rows need no sorting but must not overlap by accident.
constexpr TRuleRow kEditingRulesWithoutTarget[] = {
    {3370, 3370, Always},
    {3485, 3486, Always},
    {3682, 3682, WithTool<TProgramTool::kFindPanel>},
    {4227, 4227, [](TEnableQuery& q) { return q.Offers(TProgramTool::kBrowseObjectToolbar); }},
    {4230, 4242, Always},
    {4548, 4548, Always},
    {5105, 5105, EditingWithTool<TProgramTool::kAddressBooks>},
    {5215, 5215, EditingWithTool<TProgramTool::kClipLibraryOptionsDialog>},
    {3460, 3460,
     [](TEnableQuery& q) {
       // The pointer test must stay on the left: the content is asked about only when DaderuVavi()
       // is not null.
       return q.Require(q.context.DaderuVavi() && q.context.DaderuVaviHoldsContent(), 18);
     }},
    {5205, 5205, ClipRowNeedsNoTarget},
    {5210, 5210, ClipRowNeedsNoTarget},
    {5212, 5213, ClipRowNeedsNoTarget},
};

// These rows are reached only after query.Target() has passed, which is why the rules may use
// *q.target without testing it. A command listed in kEditingRulesWithoutTarget never gets here, so
// a second row for it in this table would have no effect.
constexpr TRuleRow kEditingRules[] = {
    {3002, 3002, BreakInsertion},
    {3022, 3022, BreakInsertion},
    {3080, 3083, BreakInsertion},
    {3805, 3805, BreakInsertion},
    {3810, 3810, BreakInsertion},
    {3200, 3200, Always},
    {3640, 3649, FindWindow},
    {3671, 3672, FindWindow},
    {3676, 3676, FindWindow},
    {3675, 3675, FindPanel},
    {3740, 3740, Always},
    {3340, 3340, SomethingToCopy},
    {3420, 3420, SomethingToCopy},
    {3680, 3680, EditingWithTool<TProgramTool::kSaveSelectionAs, SomethingToCopy>},
    {5250, 5250, SomethingToCopy},
    {3520, 3520, EditingWithTool<TProgramTool::kDateTimeDialog, NoObjectsRule>},
    {3580, 3580, EditingWithTool<TProgramTool::kSymbolsWindow, NoObjectsRule>},
    {3590, 3590, HorizontalLine},
    {3600, 3600, PictureChooser},
    {3605, 3605, PictureChooser},
    {3620, 3620,
     [](TEnableQuery& q) {
       return q.NoObjects() && OfferedWhen(q, TProgramTool::kOpenDocumentDialog,
                                           InsertDialogs().openDocuments.Present());
     }},
    {3630, 3630, EditingWithTool<TProgramTool::kFieldDialog, NoObjectsRule>},
    {5100, 5100, EditingWithTool<TProgramTool::kAddressBooks, NoObjectsRule>},
    {5260, 5260, EditingWithTool<TProgramTool::kClipLibraryPanel>},
    {3360, 3360, Paste},
    {3380, 3384, Paste},
    {3400, 3400, Paste},
    {3440, 3440, DaderuVaviCopy},
    {3445, 3445, DaderuVaviCopy},
    {3480, 3480, PasteFromDaderuVavi},
    {3500, 3500,
     [](TEnableQuery& q) {
       // Needs selected text, and refuses one that includes the end of a note (14) or consists of
       // row-end marks alone (8).
       return q.NoObjects() && q.Selection() && q.Without(kCondIncludesNoteEnd, 14) &&
              q.Without(kCondOnlyRowEnds, 8);
     }},
    {3510, 3510, [](TEnableQuery& q) { return q.NoFormatBrush() && q.NoObjects(); }},
    {3511, 3511,
     [](TEnableQuery& q) {
       // One copied format of either sort is enough here. 9040 needs the paragraph format and
       // 12040 the character format.
       return q.NoFormatBrush() &&
              q.Require(CopiedCharFormatExists() || CopiedParFormatExists(), 74) && q.NoObjects();
     }},
    {3595, 3595, EditingWithTool<TProgramTool::kDropCapDialog, DropCap>},
    {3669, 3669,
     [](TEnableQuery& q) {
       // A missing find window is refused through Offers; an empty history of searches and
       // replacements just turns the command off, with no reason number.
       return FindWindow(q) && q.context.Find().recentSearchesOrReplacements;
     }},
    {3670, 3670, [](TEnableQuery& q) { return FindWindow(q) && !q.context.Find().wildcards; }},
    {3678, 3678, [](TEnableQuery& q) { return FindPanel(q) && q.context.Find().currentSearch; }},
    {3679, 3679, [](TEnableQuery& q) { return FindPanel(q) && q.context.Find().savedSearches; }},
    {3700, 3700,
     [](TEnableQuery& q) {
       // Counts the selected pictures without giving a reason, while the picture commands from
       // 15000 on refuse an empty count with 83.
       return q.Offers(TProgramTool::kSavePictures) && SelectedPictures(*q.target).count > 0;
     }},
    {3840, 3840, CanUndo},
    {3880, 3880, CanUndo},
    {3860, 3860, CanRedo},
    {3900, 3900, CanRedo},
    {3920, 3920, JoinParagraphs},
    {3925, 3925, [](TEnableQuery& q) { return SingleRange(q) && q.NoObjects(); }},
    {3930, 3931, SortParagraphs},
    {3980, 3980, ChangeCase},
    {4000, 4000, ChangeCase},
    {4020, 4020, ChangeCase},
    {4025, 4025, ChangeCase},
    {4030, 4030, ChangeCase},
    {4035, 4035, ChangeCase},
    {4040, 4040, ChangeCase},
    {4225, 4226, BrowseStep},
    {4500, 4500, [](TEnableQuery& q) { return q.Offers(TProgramTool::kGoToWindow); }},
    {4510, 4511,
     [](TEnableQuery& q) {
       return q.NoObjects() && q.NoHeaderFooter() && q.Require(CountBookmarks(*q.target) > 0, 60);
     }},
    {4530, 4530, BookmarkPanelCommand},
    {4532, 4533, BookmarkPanelCommand},
    {4534, 4535, Bookmarks},
    {4536, 4536, BookmarkPanelCommand},
    {4538, 4538,
     [](TEnableQuery& q) { return q.Offers(TProgramTool::kBookmarkListPopup) && Bookmarks(q); }},
    {4531, 4531, NewBookmarkCommand},
    {4537, 4537, NewBookmarkCommand},
    {4600, 4600, WithTool<TProgramTool::kTableOfContentsDialog, MarkInsertion>},
    {5295, 5295, WithTool<TProgramTool::kIndexDialog, MarkInsertion>},
    {5300, 5301, WithTool<TProgramTool::kMarkIndexEntryDialog, MarkInsertion>},
    {5303, 5303,
     [](TEnableQuery& q) {
       // As in NewBookmarkCommand, the place comes before the chooser, so a bad place is reported
       // first.
       return MarkInsertion(q) &&
              OfferedWhen(q, TProgramTool::kConcordanceOpenDialog, ConcordanceChooserInstalled());
     }},
    {4540, 4540,
     [](TEnableQuery& q) {
       return q.Offers(TProgramTool::kHyperlinkDialog) && q.Without(kCondSpansNotes, 32);
     }},
    {4541, 4541,
     [](TEnableQuery& q) {
       // Exactly one hyperlink: none and several are both refused with reason 30.
       return q.Offers(TProgramTool::kHyperlinkDialog) &&
              q.Require(q.Marks().hyperlinks.size() == 1, 30);
     }},
    {4545, 4545, HyperlinkSelected},
    {4550, 4550, HyperlinkSelected},
    {4555, 4555, HyperlinkSelected},
    {4560, 4560, HyperlinkSelected},
    {4565, 4565, HyperlinkSelected},
    {4546, 4546,
     [](TEnableQuery& q) { return q.Require(q.context.HyperlinkHistoryBack(*q.target), 28); }},
    {4547, 4547,
     [](TEnableQuery& q) { return q.Require(q.context.HyperlinkHistoryForward(*q.target), 28); }},
    {4561, 4561,
     [](TEnableQuery& q) {
       const std::vector<TField*>& links = q.Marks().hyperlinks;
       // One hyperlink that shows other text is enough, even among others that do not. With no
       // hyperlinks std::any_of is false, so the reason is again 31.
       return q.Require(
           std::any_of(links.begin(), links.end(),
                       [&](TField* link) { return HyperlinkShowsOtherText(*q.target, *link); }),
           31);
     }},
    {4601, 4601, WithTool<TProgramTool::kTableOfContentsDialog, TableOfContents>},
    {4620, 4620, TableOfContents},
    {4630, 4630, TableOfContents},
    {4640, 4640, TableOfContents},
    {4645, 4645, TableOfContents},
    {4650, 4650, TableOfContents},
    {4655, 4655, TableOfContents},
    {5050, 5050, FootnoteDialogCommand},
    {5051, 5052, TextOutsideHeaders},
    {5074, 5074, FootnoteDialogCommand},
    {5057, 5057, OnlyEndnotes},
    {5064, 5064, OnlyEndnotes},
    {5081, 5081, OnlyEndnotes},
    {5086, 5086, OnlyEndnotes},
    {5058, 5058, OnlyFootnotes},
    {5063, 5063, OnlyFootnotes},
    {5080, 5080, OnlyFootnotes},
    {5085, 5085, OnlyFootnotes},
    {5059, 5059, NotesSelected},
    {5062, 5062, NotesSelected},
    {5075, 5075, [](TEnableQuery& q) { return OneNote(q, q.Marks().footnotes, 77); }},
    {5076, 5076, [](TEnableQuery& q) { return OneNote(q, q.Marks().endnotes, 78); }},
    {5200, 5200,
     [](TEnableQuery& q) {
       // Asks only for a selected clip, and not for a visible panel as ClipRowNeedsNoTarget does.
       // It also tests for objects, because this row has a target.
       return ClipPanel(q) && q.NoObjects() && q.Require(q.context.Panels().clipSelected, 72);
     }},
    {5305, 5305, WithTool<TProgramTool::kIndexPanel, IndexEntries>},
    {5310, 5310, WithTool<TProgramTool::kIndexPanel, IndexEntries>},
    {5315, 5316, IndexEntries},
    {5320, 5320, WithTool<TProgramTool::kIndexPanel, IndexEntries>},
    {5330, 5330, WithTool<TProgramTool::kIndexDialog, Index>},
    {5331, 5335, Index},
    {4930, 4930, WithTool<TProgramTool::kFieldDialog>},
    {5350, 5350,
     [](TEnableQuery& q) {
       // Passes without a selection if the document already has a locked fragment; reason 7
       // appears only when both are missing.
       return q.NoObjects() && q.NoHeaderFooter() &&
              q.Require(HasSelection(q) || CountLockedFragments(*q.target) > 0, 7);
     }},
    {5351, 5351,
     [](TEnableQuery& q) {
       // Needs a locked fragment somewhere in the document and a selection that is not itself
       // locked. With no fragments the reason is 96, whatever is selected.
       return q.Require(CountLockedFragments(*q.target) > 0, 96) && q.NoObjects() &&
              q.Selection() && q.Require(!SelectionIsLocked(*q.target), 98);
     }},
    {5352, 5354, LockedFragmentCommand},
    {5355, 5355, [](TEnableQuery& q) { return q.NoHeaderFooter() && LockedFragmentCommand(q); }},
    {5810, 5813, HeadingFold},
};

// ---- Rules of 9000-11999 ----

bool ListDefined(TEnableQuery& q) { return q.Require(SelectedList(*q.target) != nullptr, 88); }

// ListDefined must run first, since SelectedList is dereferenced two lines down. A list that
// belongs to styles is refused with 42, and a list without any numbered level is refused with no
// reason.
bool RestartOrResume(TEnableQuery& q) {
  if (!ListDefined(q) || !q.Require(!SelectedListIsStyles(*q.target), 42)) return false;
  if (SelectedList(*q.target)->HasNoNumberedLevel()) return false;
  // Both commands need an earlier paragraph in the list, but ask with a different flag and refuse
  // with their own reasons, 43 for 9350 and 44 for 9351.
  if (q.command == 9350) return q.Require(EarlierParagraphInList(*q.target, true), 43);
  return q.Require(EarlierParagraphInList(*q.target, false), 44);
}

// 9340 and 9342 step by -1, 9341 and 9343 by +1. A document without lists is refused before the
// step is looked at.
bool ListLevelStep(TEnableQuery& q) {
  if (!DocumentHasLists(*q.target)) return false;
  const int step = q.command == 9340 || q.command == 9342 ? -1 : 1;
  const std::uint8_t blocked = ListLevelStepBlocked(*q.target, step);
  // ListLevelStepBlocked returns 0 for a possible step and otherwise the reason number itself,
  // which is passed on unchanged.
  return blocked == 0 || q.Fail(blocked);
}

// The four commands form two pairs: from 9372 on they concern numbers, and the odd ones increase.
// The reasons follow from that: 9370 gives 34, 9371 gives 36, 9372 gives 35 and 9373 gives 37.
bool ListLabelSize(TEnableQuery& q) {
  const bool numbers = q.command >= 9372;
  const bool increase = q.command == 9371 || q.command == 9373;
  const std::uint8_t reason = increase ? (numbers ? 37 : 36) : (numbers ? 35 : 34);
  return q.Require(q.context.ListLabelSizeCanChange(*q.target, numbers, increase), reason);
}

bool BulletLevel(TEnableQuery& q) {
  const TAutoList* list = SelectedList(*q.target);
  const int level = SelectedListLevel(*q.target);
  // The order within the test matters: the list must exist and the level must not be negative
  // before IsBulletLevel is asked. Passing it also makes the use of the list below valid.
  if (!q.Require(list && level >= 0 && list->IsBulletLevel(level), 87)) return false;
  if (q.command != 9532) return true;
  // 9532 needs a picture as the bullet, beyond the bullet level that is enough for 9530 and 9531.
  return q.Require(list->Level(level).pictureBullet != nullptr, 41);
}

// Every command needs a highlighted list. 9333 is then refused when that list is wholly selected
// already, and 9331 when the selection lies in it already; the others have no further test.
bool PanelList(TEnableQuery& q) {
  const TPanelsState panels = q.context.Panels();
  if (!q.Require(panels.listHighlighted, 67)) return false;
  if (q.command == 9333) return q.Require(!panels.highlightedListWhollySelected, 68);
  if (q.command == 9331) return q.Require(!panels.selectionInHighlightedList, 69);
  return true;
}

// With no style highlighted the refusal has no reason number. After that only 9620 and 9610 have
// tests of their own; the default style refuses 9610 with 66.
bool PanelStyle(TEnableQuery& q) {
  const TPanelsState panels = q.context.Panels();
  if (panels.highlightedStyle.empty()) return false;
  if (q.command == 9620) return q.Require(panels.highlightedStyleParagraphsSelectable, 65);
  if (q.command == 9610) return q.Require(!panels.highlightedStyleIsDefault, 66);
  return true;
}

// 9310 also needs all selected paragraphs to share one style, otherwise the reason is 108; the
// other commands stop at the format brush.
bool ParagraphFormatting(TEnableQuery& q) {
  return q.NoFormatBrush() &&
         (q.command != 9310 || q.Require(SelectedParagraphsShareStyle(*q.target), 108));
}

// EnableParagraphCommand has already tested the target, and for most commands objects and the row
// end, so the rows add only what is particular to a command. A new command that must work with
// objects selected needs an entry in PassesWithObjects too, not just a row here.
constexpr TRuleRow kParagraphRules[] = {
    {9000, 9000, WithTool<TProgramTool::kParagraphFormatDialog>},
    {9001, 9002,
     WithTool<TProgramTool::kFindReplaceWindow, WithTool<TProgramTool::kParagraphFormatDialog>>},
    {9020, 9020, ParagraphFormatting},
    {9060, 9060, WithTool<TProgramTool::kToolbarBoxes>},
    {9100, 9100, ParagraphFormatting},
    {9120, 9120, ParagraphFormatting},
    {9140, 9140, ParagraphFormatting},
    {9160, 9160, ParagraphFormatting},
    {9170, 9170, ParagraphFormatting},
    {9235, 9235, WithTool<TProgramTool::kToolbarBoxes, ParagraphFormatting>},
    {9240, 9240, ParagraphFormatting},
    {9243, 9243, ParagraphFormatting},
    {9246, 9246, ParagraphFormatting},
    {9250, 9251, ParagraphFormatting},
    {9255, 9256, ParagraphFormatting},
    {9260, 9260, ParagraphFormatting},
    {9280, 9280, WithTool<TProgramTool::kTabsDialog, ParagraphFormatting>},
    {9285, 9285, WithTool<TProgramTool::kBordersDialog>},
    {9300, 9300, WithTool<TProgramTool::kStyleDialogs, ParagraphFormatting>},
    {9301, 9302,
     WithTool<TProgramTool::kFindReplaceWindow, WithTool<TProgramTool::kStyleDialogs>>},
    {9310, 9310, ParagraphFormatting},
    {9315, 9315, WithTool<TProgramTool::kListFormatDialog, ParagraphFormatting>},
    {9320, 9322, ParagraphFormatting},
    {9040, 9040,
     [](TEnableQuery& q) { return q.NoFormatBrush() && q.Require(CopiedParFormatExists(), 20); }},
    {9330, 9331, WithTool<TProgramTool::kListsPanel, PanelList>},
    {9333, 9335, WithTool<TProgramTool::kListsPanel, PanelList>},
    {9332, 9332,
     [](TEnableQuery& q) {
       // The panel must be offered by the program and also exist at the moment; the second failure
       // has no reason number.
       return q.Offers(TProgramTool::kListsPanel) && q.context.Panels().listsPanelExists;
     }},
    {9340, 9343, ListLevelStep},
    {9350, 9351, RestartOrResume},
    {9370, 9373, ListLabelSize},
    {9380, 9381, ListDefined},
    {9560, 9561, WithTool<TProgramTool::kListFormatDialog, ListDefined>},
    {9562, 9563, ListDefined},
    {9530, 9531, WithTool<TProgramTool::kBulletChoosers, BulletLevel>},
    {9532, 9532, BulletLevel},
    {9564, 9565,
     [](TEnableQuery& q) {
       // A list may be found without a level, which shows as a negative SelectedListLevel and is
       // refused with 33.
       return ListDefined(q) && q.Require(SelectedListLevel(*q.target) >= 0, 33);
     }},
    {9600, 9600, WithTool<TProgramTool::kStylesPanel>},
    {9601, 9601, WithTool<TProgramTool::kStylesPanel, PanelStyle>},
    {9609, 9609, PanelStyle},
    {9610, 9610, WithTool<TProgramTool::kStylesPanel, PanelStyle>},
    {9615, 9615, PanelStyle},
    {9620, 9620, WithTool<TProgramTool::kStylesPanel, PanelStyle>},
    {9625, 9625, WithTool<TProgramTool::kStylesPanel>},
};

// Commands of the lists and styles panels that EnableParagraphCommand lets through with objects
// selected. The row-end test is separate and still applies to all of these except 9625.
bool PassesWithObjects(std::int32_t command) {
  return command == 9330 || command == 9334 || command == 9335 || command == 9601 ||
         command == 9610 || command == 9620 || command == 9625;
}

// ---- Rules of 15000-17999 ----

bool Pictures(TEnableQuery& q) {
  // Asks for the target itself, because EnableObjectCommand does not do so before running a row.
  if (!q.Target()) return false;
  const TSelectedPictures pictures = SelectedPictures(*q.target);
  if (!q.Require(pictures.count > 0, 83)) return false;
  const int command = q.command;
  // These commands need at least one floating picture; a mixture of floating and other pictures
  // passes.
  if ((command >= 15090 && command <= 15093) || command == 15095 || command == 15096) {
    return q.Require(pictures.floating > 0, 84);
  }
  // A count of 0 was refused with 83 above, so reason 105 means that several pictures are
  // selected.
  if (command == 15088) return q.Require(pictures.count == 1, 105);
  if (command == 15089) return q.Require(pictures.withWrapPoints > 0, 106);
  return true;
}

bool ReducePictureColors(TEnableQuery& q) {
  if (!q.Target() || !q.Require(SelectedPictures(*q.target).count > 0, 83)) return false;
  // The command number gives the power of two: 15050 yields 1 << 1 = 2 colors, 15053 yields 16 and
  // 15057 yields 256. The table row limits the shift to 1 through 8.
  const std::int32_t colors = std::int32_t{1} << (q.command - 15049);
  // The comparison is strict, so a picture that has 16 colors already cannot be reduced to 16, but
  // can be to 8.
  return q.Require(q.context.SelectedPictureColors(*q.target) > colors, 85);
}

// The palette commands work without a document, so the target is not asked for until the end, and
// then just for 15835, which also refuses selected objects.
bool PaletteFormats(TEnableQuery& q) {
  return q.Offers(TProgramTool::kFormatPalette) && q.NoFormatBrush() &&
         q.Require(q.context.FormatPaletteHoldsFormats(), 70) &&
         (q.command != 15835 || (q.Target() && q.NoObjects()));
}

// An entry's font, paragraph, name and hot key are edited in their dialogs.
bool PaletteEntryEdit(TEnableQuery& q) {
  // The palette must hold formats before the dialog of the command is looked at, so an empty
  // palette gives 70 even if the dialog is missing too.
  if (!PaletteFormats(q)) return false;
  switch (q.command) {
    case 15811:
      return q.Offers(TProgramTool::kFontDialog);
    case 15812:
      return q.Offers(TProgramTool::kParagraphFormatDialog);
    case 15813:
      return OfferedWhen(q, TProgramTool::kOneLineTextEditor, StrEditDialogInstalled());
    // Reached by 15814, the last command of the row.
    default:
      return q.Offers(TProgramTool::kHotKeyDialog);
  }
}

// Gives the member test the form of a function, which WithDialog needs as its template argument.
bool NoHeaderFooterEditing(TEnableQuery& q) { return q.NoHeaderFooter(); }

bool SectionBreakAtCaret(TEnableQuery& q) {
  // Goes by the paragraph of the caret, not by the extent of a selection.
  return q.Target() && q.NoObjects() && q.Require(CaretParagraphEndsSection(*q.target), 86);
}

bool HighlightedSection(TEnableQuery& q) {
  return q.Target() && q.Require(q.context.Panels().sectionHighlighted, 62);
}

// A document with a single section is refused with 61 before the panel is read. Then 15662 is
// refused for the first section and 15663 for the last, while 15664 accepts any highlighted
// section.
bool MergeSections(TEnableQuery& q) {
  if (!q.Target() || !q.Require(q.target->Sections.size() > 1, 61)) return false;
  const TPanelsState panels = q.context.Panels();
  if (!q.Require(panels.sectionHighlighted, 62)) return false;
  if (q.command == 15662) return q.Require(!panels.highlightedSectionIsFirst, 63);
  if (q.command == 15663) return q.Require(!panels.highlightedSectionIsLast, 64);
  return true;
}

// Opening step of most table rules. They may read *q.target after it, so it must stay their first
// call.
bool InTableCommand(TEnableQuery& q) {
  return q.Target() && q.NoObjects() && q.With(kCondInTable, 82);
}

bool SplitByRows(TEnableQuery& q) {
  if (!q.Target() || !q.NoObjects()) return false;
  // For 16150 a table selection of kind 2 or 3 is enough by itself and skips the in-table and
  // row-end tests; other kinds go on to the same tests as 16111 and 16180.
  if (q.command == 16150) {
    const std::uint8_t kind = TableSelectionKind(*q.target);
    if (kind == 2 || kind == 3) return true;
  }
  return q.With(kCondInTable, 82) &&
         q.Require(HasSelection(q) || !IsRowEnd(*q.target, q.target->Caret.paragraph), 8);
}

// With a selection, the selected rows must be at least two and follow one another without a gap.
// Without one, the whole table at the caret counts and needs more than one row.
bool DistributeRows(TEnableQuery& q) {
  if (!InTableCommand(q)) return false;
  TDoc& doc = *q.target;
  if (!HasSelection(q)) return q.Require(TableRowEnds(doc, doc.Caret.paragraph).size() > 1, 49);
  // -2 means that no range has been counted yet, which keeps the gap test below from firing on the
  // first range even if it starts far down the table.
  int lastRow = -2;
  int rowCount = 0;
  for (const TDocRange& range : doc.Selection.Ranges()) {
    const int first = RowIndexInTable(doc, range.start.paragraph);
    const int last = RowIndexInTable(doc, range.end.paragraph);
    // A negative index marks an end that lies in no table row; such a range is left out and
    // neither adds rows nor makes a gap.
    if (first < 0 || last < 0) continue;
    // Touching or overlapping ranges pass: after row 2 a range may start at row 3 or earlier, but
    // one starting at row 4 leaves row 3 out and fails with 47.
    if (lastRow >= -1 && first > lastRow + 1) return q.Fail(47);
    // Counts only rows past the last one counted, so a row touched by two ranges counts once. Rows
    // 0-2 followed by rows 2-3 give 3 + (3 - 3 + 1) = 4.
    rowCount += last - std::max(first, lastRow + 1) + 1;
    lastRow = std::max(lastRow, last);
  }
  return q.Require(rowCount >= 2, 48);
}

// Without a selection: every row that holds vertically merged cells and the
// rows that continue them must agree in cell count and cell edges.
bool DistributeColumns(TEnableQuery& q) {
  if (!InTableCommand(q)) return false;
  TDoc& doc = *q.target;
  // The selection case is left to the context; the loops below serve only the caret case, over all
  // rows of the table.
  if (HasSelection(q)) return q.Require(q.context.ColumnsDistributable(doc), 50);
  const std::vector<std::int32_t> rows = TableRowEnds(doc, doc.Caret.paragraph);
  bool multiCell = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TTableRow* row = RowOfParagraph(doc, rows[i]);
    // Rows of one cell have no inner edges to move and are skipped. If the table has no other
    // rows, multiCell stays false and the rule ends with reason 53.
    if (!row || row->format.cellCount <= 1) continue;
    multiCell = true;
    if (!RowHasMergedCells(doc, rows[i])) continue;
    // Walks down from a row with merged cells and stops at the first row without them, so separate
    // groups of merged rows are not compared with one another.
    for (std::size_t j = i + 1; j < rows.size() && RowHasMergedCells(doc, rows[j]); ++j) {
      const TTableRow* next = RowOfParagraph(doc, rows[j]);
      if (!next) break;
      // The counts must agree before the edges are compared, because the loop below uses one cell
      // count for both rows.
      if (next->format.cellCount != row->format.cellCount) return q.Fail(51);
      // The limit of kMaxCellsPerRow keeps the index inside the array of cells even if the stored
      // count is larger.
      for (int c = 0; c < std::min(row->format.cellCount, kMaxCellsPerRow); ++c) {
        const std::size_t cell = static_cast<std::size_t>(c);
        // Edges may differ by up to 3 units in either direction: 1000 and 1003 agree, 1000 and
        // 1004 fail with 52.
        if (std::abs(next->format.cells[cell].rightEdge - row->format.cells[cell].rightEdge) >= 4) {
          return q.Fail(52);
        }
      }
    }
  }
  return q.Require(multiCell, 53);
}

// Needs at least two rows (49), none of them with merged cells (111). The count is tested first,
// so one merged row alone gives 49.
bool SortTableRows(TEnableQuery& q) {
  if (!InTableCommand(q)) return false;
  const std::vector<std::int32_t> rows = SelectedRowEnds(*q.target);
  return q.Require(rows.size() > 1, 49) &&
         q.Require(
             std::none_of(rows.begin(), rows.end(),
                          [&](std::int32_t row) { return RowHasMergedCells(*q.target, row); }),
             111);
}

// A selection must include more than row-end marks, and a bare caret must not stand on one; both
// refusals use reason 8.
bool CellAlignment(TEnableQuery& q) {
  if (!InTableCommand(q)) return false;
  if (HasSelection(q)) return q.Without(kCondOnlyRowEnds, 8);
  return q.Require(!IsRowEnd(*q.target, q.target->Caret.paragraph), 8);
}

bool HeaderRows(TEnableQuery& q) {
  if (!InTableCommand(q)) return false;
  TDoc& doc = *q.target;
  const std::vector<std::int32_t> selected = SelectedRowEnds(doc);
  // A paragraph for which no row is found counts as not a header, so the null pointer is never
  // followed.
  const auto isHeader = [&](std::int32_t rowEnd) {
    const TTableRow* row = RowOfParagraph(doc, rowEnd);
    return row && row->format.headerRow;
  };
  // One header row among the selected rows is enough, wherever the rest of the selection lies, so
  // the command stays available for rows that are headers already.
  if (std::any_of(selected.begin(), selected.end(), isHeader)) return true;
  const std::vector<std::int32_t> rows = TableRowEnds(doc, doc.Caret.paragraph);
  // With no selected rows the search is for -1, which matches no paragraph; the result is then the
  // end of the list and the rule refuses with 90.
  const auto first = std::find(rows.begin(), rows.end(), selected.empty() ? -1 : selected.front());
  // Header rows must form an unbroken block from the top. With rows 0 and 1 as headers, row 2
  // passes but row 3 fails because row 2 is not one. For the first row there is nothing before it,
  // and std::all_of is true.
  const bool afterHeaders = first != rows.end() && std::all_of(rows.begin(), first, isHeader);
  return q.Require(afterHeaders, 90);
}

// The caret's paragraph is tested as well as the selection, so a caret standing in a table with
// nothing selected is refused too.
bool InsertTableRule(TEnableQuery& q) {
  if (!q.Target() || !q.NoObjects()) return false;
  return q.Require(
      !SelectionTouchesTable(*q.target) && !IsTablePar(*q.target, q.target->Caret.paragraph), 13);
}

// A command on the target that opens a dialog or panel the program may
// lack: the missing one is the reason before any the rule gives.
template <TProgramTool kDialog, bool (*kRule)(TEnableQuery&)>
bool WithDialog(TEnableQuery& q) {
  // Differs from WithTool in asking for the target first, since the rows of kObjectRules run
  // without an earlier test for it.
  return q.Target() && q.Offers(kDialog) && kRule(q);
}

// EnableObjectCommand runs these rows without asking for a target, because some palette commands
// work without one. A rule that reads q.target must therefore call q.Target() itself or be wrapped
// in WithDialog.
constexpr TRuleRow kObjectRules[] = {
    {16119, 16119, Always},
    {15800, 15800,
     [](TEnableQuery& q) { return q.Offers(TProgramTool::kFormatPalette) && q.NoFormatBrush(); }},
    {15810, 15810, PaletteFormats},
    {15811, 15814, PaletteEntryEdit},
    {15820, 15820, PaletteFormats},
    {15835, 15835, PaletteFormats},
    {15825, 15825,
     [](TEnableQuery& q) {
       // Leaves out the target, so the command is available with no document open; a palette that
       // is the default one already refuses with 71.
       return q.Offers(TProgramTool::kFormatPalette) && q.NoFormatBrush() &&
              q.Require(!q.context.FormatPaletteIsDefault(), 71);
     }},
    {15830, 15830,
     [](TEnableQuery& q) {
       return q.Offers(TProgramTool::kFormatPalette) &&
              q.Require(q.context.FormatPaletteHoldsFormats(), 70);
     }},
    {15000, 15000, WithDialog<TProgramTool::kPictureFormatDialog, Pictures>},
    {15110, 15110, WithDialog<TProgramTool::kHorizontalLineDialog, Always>},
    {15130, 15130, WithDialog<TProgramTool::kDropCapDialog, Always>},
    {15700, 15700, WithDialog<TProgramTool::kPageNumberFormatDialog, Always>},
    {15750, 15750, WithDialog<TProgramTool::kInsertPageNumbersDialog, Always>},
    {15045, 15047, Pictures},
    {15049, 15049, Pictures},
    {15081, 15093, Pictures},
    {15095, 15105, Pictures},
    {15050, 15057, ReducePictureColors},
    {15500, 15500, WithDialog<TProgramTool::kApplyTemplateDialog, NoHeaderFooterEditing>},
    {15600, 15600, WithDialog<TProgramTool::kColumnsDialog, TextOutsideHeaders>},
    {15670, 15670, [](TEnableQuery& q) { return q.Target() && TextOutsideHeaders(q); }},
    {15640, 15642, SectionBreakAtCaret},
    {15643, 15643, WithDialog<TProgramTool::kSectionsPanel, SectionBreakAtCaret>},
    {15650, 15653, SectionBreakAtCaret},
    {15660, 15661, HighlightedSection},
    {15675, 15675, HighlightedSection},
    {15662, 15664, MergeSections},
    {15900, 15900, WithDialog<TProgramTool::kInsertTableDialog, InsertTableRule>},
    {15910, 15911, InTableCommand},
    {15920, 15921, InTableCommand},
    {15930, 15930, InTableCommand},
    {15940, 15940, InTableCommand},
    {15950, 15954, InTableCommand},
    {16000, 16000, WithDialog<TProgramTool::kTablePropertiesDialog, InTableCommand>},
    {16160, 16160, WithDialog<TProgramTool::kTableToTextDialog, InTableCommand>},
    {16170, 16170, InTableCommand},
    {16112, 16112, InTableCommand},
    {16100, 16100, [](TEnableQuery& q) { return q.Target() && q.NoPrintPreview(); }},
    {16110, 16110,
     [](TEnableQuery& q) {
       if (!q.Target() || !q.NoObjects()) return false;
       const TRuleAnswer merge = q.context.CanMergeCells(*q.target);
       // The reason comes from CanMergeCells together with its answer and is passed on only when
       // merging is not possible.
       return merge.possible || q.Fail(merge.reason);
     }},
    {16111, 16111, WithDialog<TProgramTool::kSplitCellsDialog, SplitByRows>},
    {16150, 16150, SplitByRows},
    {16180, 16180, SplitByRows},
    {16155, 16155, DistributeRows},
    {16156, 16156, DistributeColumns},
    {16113, 16113, WithDialog<TProgramTool::kSortRowsDialog, SortTableRows>},
    {16120, 16128, CellAlignment},
    {16190, 16190, HeaderRows},
    {17000, 17002,
     [](TEnableQuery& q) { return q.Target() && q.NoObjects() && q.Without(kCondOnRowEnd, 8); }},
};

}  // namespace

// The rows that need no target are searched first, and a match is final: if its rule refuses, the
// search does not go on to kEditingRules.
bool EnableEditingCommand(TEnableQuery& query) {
  for (const TRuleRow& row : kEditingRulesWithoutTarget) {
    if (query.command >= row.first && query.command <= row.last) return row.rule(query);
  }
  if (!query.Target()) return false;
  // NoObjects goes along as the rule for commands without a row, so those are refused while
  // objects are selected.
  return ApplyRuleTable(kEditingRules, query, NoObjects);
}

// The general tests run before the table, so their reasons win over those of the rows: with
// objects selected, a command outside PassesWithObjects is refused before its own rule is looked
// at.
bool EnableParagraphCommand(TEnableQuery& query) {
  const std::int32_t command = query.command;
  if (!query.Target()) return false;
  if (!PassesWithObjects(command) && !query.NoObjects()) return false;
  // 9600 and 9625 are exempt from the row-end test. 9600 is not exempt from the objects test
  // above, so the two lists of exceptions differ.
  if (command != 9600 && command != 9625 && !query.Without(kCondOnRowEnd, 8)) return false;
  return ApplyRuleTable(kParagraphRules, query, Always);
}

bool EnableCharacterCommand(TEnableQuery& query) {
  const std::int32_t command = query.command;
  // Answered before the target is asked for, so this command is enabled with no document open.
  if (command == 12600) return true;
  if (!query.Target() || !query.NoObjects() || !query.Without(kCondOnRowEnd, 8)) return false;
  switch (command) {
    // These commands need nothing beyond the general tests except that the format brush is not in
    // use.
    case 12020:
    case 12220:
    case 12240:
    case 12260:
    case 12280:
    case 12320:
    case 12340:
    case 12360:
    case 12380:
    case 12400:
      return query.NoFormatBrush();
    case 12040:
      return query.NoFormatBrush() && query.Require(CopiedCharFormatExists(), 19);
    case 12300:
      return query.NoFormatBrush() && query.Offers(TProgramTool::kScaleFontDialog);
    case 12000:
      return query.Offers(TProgramTool::kFontDialog);
    case 12001:
    case 12002:
      // Both tools are needed, and the find window is asked for first.
      return query.Offers(TProgramTool::kFindReplaceWindow) &&
             query.Offers(TProgramTool::kFontDialog);
    case 12060:
    case 12080:
      return query.Offers(TProgramTool::kToolbarBoxes);
    case 12440:
      return query.Offers(TProgramTool::kLanguageDialog);
    case 12441:
    case 12442:
      return query.Offers(TProgramTool::kFindReplaceWindow) &&
             query.Offers(TProgramTool::kLanguageDialog);
    case 12445:
      return query.Offers(TProgramTool::kDefaultLanguageDialog);
    case 12310: {
      if (!query.PrintLayout()) return false;
      TDoc& doc = *query.target;
      // A page count of 1 refuses only once pagination is complete. Until then the command passes,
      // as more pages may still come, and PageCount is not even called.
      return query.Require(!(doc.Flag(kFlagPaginationComplete) && PageCount(doc) == 1), 4);
    }
    // A command of the range with no case passes once the general tests have, so a new command
    // with a further condition needs a case of its own.
    default:
      return true;
  }
}

bool EnableObjectCommand(TEnableQuery& query) {
  // Commands without a row fall back to NeedsTarget, so the least they need is a document.
  return ApplyRuleTable(kObjectRules, query, NeedsTarget);
}

}  // namespace qm
