// The document: the paragraphs of all stories in one list, the sections,
// styles, list definitions, shapes and range objects it owns, the undo
// history, the selection and caret, the view settings, and the stack of
// saved state flags through which commands suspend updates. Every change
// goes through undo operations; a document made for editing keeps their
// history, one made to be read (previews, conversions, batch work) does not.
// The document never reaches the window that shows it: its view does.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Encrypt.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "document/DocExtras.h"
#include "document/DocGraphic.h"
#include "document/DocMapItems.h"
#include "document/DocSearchState.h"
#include "document/DocWatcher.h"
#include "document/DocWindow.h"
#include "document/EditingStats.h"
#include "document/ObjectRefs.h"
#include "document/Positions.h"
#include "document/PostActions.h"
#include "document/RevealedFormatting.h"
#include "document/StateFlags.h"
#include "document/TableRows.h"
#include "document/WordFrequencyList.h"

namespace qm {

class TPar;
class TSection;
class TField;
class TShape;
class TAutoList;
class TOperation;
class TSubOperation;
class IDocWindow;
struct TLine;

// What the layout keeps of a document: its pages and the boxes below them.
// The layout library defines the contents; the document only owns it, so
// that the pages go with the document (before the paragraphs whose lines
// the boxes refer to) and so that the model can ask about placement without
// depending on the layout.
class TLayoutState {
 public:
  virtual ~TLayoutState() = default;
  // The index of the page whose box holds the line; kNone when not placed.
  virtual std::int32_t PageOfLine(const TLine& line) const = 0;
  // The page carries note text still to be laid out (footnotes or endnotes).
  virtual bool PageCarriesNotes(std::int32_t page) const = 0;
  // The section whose page setup the page uses; none for a page not laid out.
  virtual TSection* PageSection(std::int32_t page) const = 0;
  virtual std::int32_t PageCount() const = 0;
  // The page whose layout a change of the paragraph starts to affect; kNone
  // when no page shows it. This one knows only the page of the paragraph's
  // first line; the layout's own state knows more (lines already dropped,
  // headers and footers, note texts).
  virtual std::int32_t PageOfParForRelayout(TDoc& document, std::int32_t paragraph);
  // TDoc::RelayoutPar. This one marks the paragraph's page for re-layout and
  // drops its lines; the layout's own state breaks it in place when it can.
  virtual void RelayoutPar(TDoc& document, std::int32_t paragraph);
};

// What the view keeps of a document beside its pages (page rows, canvas
// size, caret point). The layout library defines the contents; the document
// only owns it.
class TViewState {
 public:
  virtual ~TViewState() = default;
};

// The view settings a file carries: the zoom in percent and its fit mode
// (0 none, 1 page width, 2 text width, 3 whole page, 4 two pages).
struct TSavedView {
  std::int32_t zoom = 100;
  std::uint8_t zoomFit = 0;
};

// Story numbers: the paragraph list holds them one after another.
enum TStory : int {
  kStoryMain = 0,
  kStoryFootnotes = 1,
  kStoryEndnotes = 2,
  kStoryHeadersFooters = 3,
  kStoryNone = 4,  // an index past all stories
};
inline constexpr int kStoryCount = 4;

// Document format codes; 6 and above is plain text.
enum TDocFormat : std::uint8_t {
  kFormatRTF = 0,
  kFormatWord = 1,
  kFormatDOCX = 2,
  kFormatODT = 3,
  kFormatCOD = 4,
  kFormatWRI = 5,
  kFormatTXT = 6,
};

// Document properties: the first eight are edited by the user, the rest are
// kept by the program. Dates are days since 30 December 1899.
struct TDocProps {
  std::u16string Title, Subject, Author, Manager, Company, Category, Keywords, Comments;
  std::u16string LastAuthor;
  double Created = 0, Revised = 0, Printed = 0;
  std::int64_t FileSize = 0;
  std::int32_t CharsWithSpaces = 0, Chars = 0, Words = 0, Pages = 0, Revision = 0;
  std::u16string VersionText;
};

struct THyphenationSettings {
  bool AutoHyphenate = false;
  bool HyphenateCaps = true;
  std::int32_t HyphenationZone = 360;      // twips
  std::int32_t MaxConsecutiveHyphens = 0;  // 0: no limit
};

inline constexpr std::int32_t kNoFieldUpdateSpan = INT32_MIN;

class TDoc {
 public:
  // A document made for editing keeps its undo history, and its view asks
  // the window factory for a window; readers, previews and conversions make
  // documents that are not.
  explicit TDoc(bool forEditing = false);
  ~TDoc();
  TDoc(const TDoc&) = delete;
  TDoc& operator=(const TDoc&) = delete;

  // Turns a freshly created document into a new empty document, as the user
  // gets it from "New".
  void InitNewDocument();

  // ---- Identity, file and properties --------------------------------------------
  const std::int32_t Serial;  // unique to this document for the run of the program
  std::u16string FileName;    // empty for a document never saved
  std::uint8_t Format = kFormatRTF;
  std::int32_t TextEncoding = 1;
  std::uint8_t TextSaveOption = 0;
  // Read from plain text whose last line ended with a line break, which a
  // save as plain text writes back.
  bool TextEndsWithBreak = false;
  bool Modified = false;
  // The document's safe copy (auto-save file) while kFlagSafeCopyExists is
  // set; it is deleted with the document.
  std::u16string SafeCopyName;
  TDocProps Props;
  std::int32_t DefaultLanguage = 1033;
  THyphenationSettings Hyphenation;

  // ---- Content --------------------------------------------------------------------
  // The paragraphs of all stories one after another; StoryLen counts them.
  std::vector<std::unique_ptr<TPar>> Pars;
  std::array<std::int32_t, kStoryCount> StoryLen{};
  // Never empty; the last entry is the section that ends at the last
  // main-text paragraph. The others are in no particular order;
  // SectionsByStart is the same list sorted by first paragraph.
  std::vector<std::unique_ptr<TSection>> Sections;
  std::vector<TSection*> SectionsByStart;
  TStyleList Styles{this};
  std::vector<std::unique_ptr<TAutoList>> ListDefs;
  std::vector<std::unique_ptr<TShape>> Shapes;
  // Range objects whose marks stand in paragraph content. An undo record
  // that removes one takes it over and gives it back when undone.
  std::vector<std::unique_ptr<TField>> Fields;
  // Caches of the marks, rebuilt by RefreshFieldList (FieldPlaces.h) when
  // kFlagFieldListDirty is set: every range object in the order of its start
  // mark, the visible bookmarks by position and by name, the locked ranges.
  std::vector<TField*> FieldList;
  std::vector<TField*> BookmarksByPos;
  std::vector<TField*> BookmarksByName;
  std::vector<TField*> LockedRangeObjects;
  // The index entries (XE fields) in list order or by code, rebuilt by
  // RefreshIndexEntryList unless kFlagIndexEntriesValid is set.
  std::vector<TField*> IndexEntries;
  bool IndexEntriesSorted = false;
  // The objects of the selection sorted by what the panels and commands act
  // on, filled by CollectMarks; headings are paragraph indices.
  std::vector<TField*> MarkedFieldsOfType;
  std::vector<TField*> MarkedHyperlinks;
  std::vector<TField*> MarkedFootnotes;
  std::vector<TField*> MarkedEndnotes;
  std::vector<TField*> MarkedNotes;
  std::vector<TField*> MarkedTocFields;
  std::vector<TField*> MarkedIndexFields;
  std::vector<std::int32_t> MarkedHeadings;
  std::vector<TField*> MarkedDropCaps;
  // A paragraph span for a refresh of positions only (the number of marks
  // did not change); kNoFieldUpdateSpan when none.
  std::int32_t FieldUpdateFirstPar = kNoFieldUpdateSpan;
  std::int32_t FieldUpdateLastPar = 0x7FFFFFFF;
  // The links followed, by reference (a freed link resolves to nothing), and
  // the index of the current one (-1: none); the bookmark last gone to.
  std::vector<TObjectRef> LinkHistory;
  std::int32_t LinkHistoryPos = -1;
  TObjectRef LastBookmark = 0;
  // The bookmarks panel's place in this document: the bookmark last made
  // current there (0: none) and the first item shown. A negative index is the
  // complement of the one before and asks the panel to scroll the current
  // bookmark into view.
  TObjectRef BookmarkPanelCurrent = 0;
  std::int32_t BookmarkPanelTop = -1;
  // The index entries panel's place in this document, kept the same way:
  // the highlighted entry and the first row shown (complemented: scroll the
  // highlighted entry into view on the next refresh).
  TObjectRef IndexPanelCurrent = 0;
  std::int32_t IndexPanelTop = -1;
  // The rows that row-end tags of this document carry when the document owns
  // them (rows read from a file); a tag refers to its row by reference.
  std::vector<std::unique_ptr<TTableRow>> TableRows;
  // Tables found by the table queries, until the paragraphs change.
  mutable TTableCaches TableCaches;
  // The row or column the next single insertion adds.
  TPendingTableInsert PendingTableInsert;
  // Tab through a vertical merge: the covering cell it last moved into and
  // the covered cell it came from there (kNone: none).
  std::int32_t TabCoveringPar = kNone;
  std::int32_t TabCoveredPar = kNone;
  std::int32_t DefaultTabWidth = 720;
  TFontFormat FootnoteRefFormat;
  TFontFormat EndnoteRefFormat;
  std::uint8_t NoteSeparators = 3;  // bit 0 footnote, bit 1 endnote separator drawn
  // Document settings that files carry and the writers write back.
  bool WidowControl = false;
  // The writing target: its kind, its value and what it is counted relative to.
  std::int32_t WritingTargetKind = 0;
  std::int32_t WritingTarget = 0;
  std::int32_t WritingTargetRelativeTo = 0;
  std::uint8_t TableSelectionKind = 0;
  // The password of an encrypted document, kept as ProtectPassword gives it
  // (never in plain text); empty for a document without one.
  TSecretBytes Password;
  // Where the document's pictures keep their bytes: in memory only for an
  // encrypted document, so that they never reach the disk in clear.
  TPictureBacking PictureBacking() const {
    return Password.empty() ? TPictureBacking::kFile : TPictureBacking::kMemory;
  }

  // ---- Selection, caret, view -----------------------------------------------------------
  TDocPos Caret;
  TCompoundFragment Selection;  // one long-lived object; one empty range when nothing is selected
  TDocPos SelectionAnchor;
  // The view mode and the resolution decide how the paragraphs are broken
  // into lines and pages, and the document has one layout: every view of it
  // shares them.
  std::uint8_t ViewMode = 0;  // 0 page layout, 1 draft, 2 draft wrapped to the window
  std::int32_t DpiX = 96, DpiY = 96;
  // The zoom the file carries: read from it and written back on save. A view
  // starts from it and keeps it up to date as the user zooms.
  TSavedView SavedView;
  TField* EditedHeaderFooter = nullptr;
  std::int32_t EditedPage = kNone;
  // The caret in the main text when header and footer editing began; leaving
  // returns it there.
  TDocPos CaretBeforeHeaderFooter;
  // While the page fields of a header or footer are evaluated for one page:
  // that page's section and its number counted from 1.
  TSection* PageFieldSection = nullptr;
  std::int32_t PageFieldPage = 0;
  // The paragraph down to which the idle-time statistics count has come;
  // 0x7FFFFFFF: start again from the end.
  std::int32_t StatsScanPar = 0x7FFFFFFF;
  // Character formatting chosen at a bare caret went to the typing format:
  // the next character formatting of a selection applies those choices
  // too, and the command dispatcher re-creates the caret afterwards.
  bool TypingFormatChanged = false;
  // A language chosen from the language menu goes to the word at the caret.
  bool LanguageAtWord = false;

  // ---- Typing ---------------------------------------------------------------------
  // The language all typed text gets (0: none), and the one chosen for
  // typing explicitly.
  std::int32_t FixedTypingLanguage = 0;
  std::int32_t ChosenTypingLanguage = 0;
  // Time spent typing and the characters typed, recorded for the file on save.
  TEditingStats EditingStats;

  // ---- Undo history ---------------------------------------------------------------
  std::vector<std::unique_ptr<TOperation>> UndoList;
  std::int32_t UndoIndex = -1;  // the last done operation; those after it can be redone
  std::int32_t SavedUndoIndex = -1;
  std::int32_t SafeCopyUndoIndex = kNone;
  std::int32_t BackupUndoIndex = kNone;
  TOperation* CurrentOperation = nullptr;   // none: sub-operations apply and are freed
  std::vector<TOperation*> OpenOperations;  // innermost last; an entry may be none
  std::uint8_t KindOverride = 255;

  // ---- Operations and the undo stack (Operations.cpp) ------------------------------
  // Opens an operation and makes it the current one; the caller owns it and
  // hands it to CommitOperation after EndOperation.
  std::unique_ptr<TOperation> BeginOperation(std::uint8_t kind);
  // Opens `operation`, or with none a null operation: sub-operations executed
  // until the matching EndOperation are applied and freed.
  void PushOperation(TOperation* operation);
  // Closing more than were opened is our bug (EInternalError).
  void EndOperation();
  // Keeps the record in the current operation, or frees it when none is open
  // or the document keeps no history.
  void AddSubOperation(std::unique_ptr<TSubOperation> record);
  // Records a closed outermost operation that changed something; frees it otherwise.
  void CommitOperation(std::unique_ptr<TOperation> operation);
  void Undo(bool update = true);
  void Redo();
  void UndoAll();
  void RedoAll();
  // Drops the done operations and keeps the redo tail.
  void ClearUndoHistory();
  // Drops the operations after UndoIndex.
  void ClearRedoTail();
  std::uint32_t LastOperationId() const;  // 0 when the list is empty
  std::uint32_t NextRedoId() const;       // 0 when nothing can be redone

  // ---- Post actions (PostActions.cpp) ------------------------------------------------
  TPostActions MainPostActions;
  TPostActions NestedPostActions;  // in use while a null operation is innermost
  TPostActions& PostActions();
  // Notes that the layout must be redone from the page of this paragraph on.
  void MarkRelayoutFrom(std::int32_t paragraph);
  // Breaks the changed paragraph into lines again: in place, repainting only
  // the paragraph, when its lines keep their number and heights; otherwise
  // its lines are dropped and the layout is redone from its page.
  void RelayoutPar(std::int32_t paragraph);
  // The record in use takes the current selection and caret.
  void SavePostSelection();
  // Reads the post actions once after an operation, an undo or a redo:
  // paginates from the marked page, shows caret and selection, scrolls,
  // repaints what changed and resets them.
  void UpdateAfterOperation();
  std::vector<TShape*> SelectedShapes;

  bool ForEditing() const { return forEditing_; }

  // ---- Watchers ------------------------------------------------------------------
  // A watcher registers once and leaves before it goes.
  void AddWatcher(IDocWatcher& watcher);
  void RemoveWatcher(IDocWatcher& watcher);
  void NotifyRangeChanged(std::int32_t first, std::int32_t last);
  void NotifyStructureChanged();
  void NotifyTextReplaced(const TDocRange& removed, const TDocRange& inserted);
  // What the commands can do or show changed: the watchers refresh menus and
  // bars at their next idle time.
  void NotifyStateChanged();

  // ---- State flags ---------------------------------------------------------------
  bool Flag(int index) const;
  void SetFlag(int index, bool value);
  void PushFlag(int index);     // push, then set
  void PushFlagOff(int index);  // push, then clear
  void PushFlagOr(int index, bool value);
  void PushFlagPair(int first, int second);
  // Pops more than were pushed is our bug (EInternalError).
  void PopFlag();
  void PopFlags(int count);
  int FlagStackDepth() const { return static_cast<int>(flagStack_.size()); }

  // ---- Paragraphs, stories and sections -----------------------------------------------
  std::int32_t ParCount() const { return static_cast<std::int32_t>(Pars.size()); }
  // An index outside the list is our bug (EInternalError).
  TPar& Par(std::int32_t index) const;
  // A new empty paragraph of this document, not yet in the list.
  std::unique_ptr<TPar> NewPar();
  // Appends a new empty paragraph at the end of the main text.
  TPar& AppendPar();

  int StoryOfPar(std::int32_t paragraph) const;  // kStoryNone past all stories
  bool InSecondaryStory(std::int32_t paragraph) const;
  std::int32_t StoryStart(int story) const;
  std::int32_t StoryEnd(int story) const;  // start - 1 for an empty story

  void UpdateSectionBounds();
  // Fits the column widths of every section to its page setup first when
  // the page setups changed since.
  TSection& SectionOfPar(std::int32_t paragraph);
  // The section whose page setup applies to the paragraph: its own, or the
  // first of the run of sections that continuous breaks join to it.
  TSection& PageSetupSectionOf(std::int32_t paragraph);
  // The section of a laid-out page (the last page's for an index beyond
  // them); the first entry of Sections while no page is laid out.
  TSection& SectionOfPage(std::int32_t page);
  // The range widened to whole sections: from the start of the page-setup
  // section of its start to the end of its end's section and of every
  // section that continuous breaks join after it. Offsets and hints stay.
  TDocRange ExtendRangeToSections(const TDocRange& range);
  // The section format of the caret's section; with a selection, that of
  // the sections the selection touches merged (MergeSectFormat).
  TSectFormat GetSectionFormat();
  // The sections the ranges touch, each once, in the order first met.
  std::vector<TSection*> SectionsOfFragment(const TCompoundFragment* fragment,
                                            const TDocRange& range);
  // The drop-cap object at the paragraph's start, or none.
  TField* DropCapOfPar(std::int32_t paragraph);

  // ---- Edit bracket and status --------------------------------------------------------
  // Every change of a document happens inside this bracket; it nests.
  void BeginEdit();
  void EndEdit();

  bool IsActive() const;
  bool IsReadOnly() const;
  // IsReadOnly, telling the user so first.
  bool WarnIfReadOnly() const;
  void SetModified(bool value);
  bool IsModifiedOrNew() const;
  bool IsTemplateDocument() const;

  // ---- Names and titles ---------------------------------------------------------------
  // "DocNN" with the format's extension in the documents folder: a name that
  // no open document uses and no file on disk has.
  std::u16string MakeDefaultFileName() const;
  // The first sentence of the main text as a title (titleOnly) or a file name
  // in the fallback's folder with its extension; the fallback when there is none.
  std::u16string SuggestTitle(const std::u16string& fallback, bool titleOnly) const;

  // Set by edits that change list membership; the renumbering clears it.
  // Every document starts with RenumberLists (ListNumbering.h) here.
  bool listsNeedRenumbering = false;
  std::function<void(TDoc&)> renumberLists;
  // The highest paragraph whose spell-check state a new generation dropped;
  // the background check starts over from there. kNone: none.
  std::int32_t HighestSpellResetPar = kNone;
  // The search scope, find start and last match of the search commands.
  TDocSearchState Search;
  // The word and phrase frequencies of the overused-words tool.
  TWordFrequencyList WordFrequencies;
  // The formatting found in the fragment last revealed.
  TFormattingReveal Reveal;
  TOccurrenceMarks Occurrences;
  TFindPanelMatches FindPanel;
  // The runs of main-text paragraphs hidden under folded headings (first
  // and last of each), valid while kFlagCollapsedRangesDirty is clear.
  std::vector<std::pair<std::int32_t, std::int32_t>> CollapsedRangeList;
  // The headings the document map lists, walked again when
  // kFlagDocMapDirty is set.
  TDocMapItems DocMap;
  TDocExtras Extras;

  // ---- Layout ---------------------------------------------------------------------
  // Created by the layout on first use. Declared after the paragraphs so that
  // it is destroyed before them.
  std::unique_ptr<TLayoutState> LayoutState;
  // Created by the view on first use, also for a document only read: the
  // view is not part of the document's value.
  mutable std::unique_ptr<TViewState> ViewState;

 private:
  std::array<std::uint8_t, kStateFlagCount> flags_{};
  // One entry per push: the flag index in the low 8 bits, its previous value in bit 15.
  std::vector<std::uint16_t> flagStack_;
  std::vector<IDocWatcher*> watchers_;
  bool forEditing_ = false;
};

// The text of the sentence that begins a main-text paragraph, which the
// title proposal takes; the layout installs it. Empty: the text up to the
// first sentence end followed by a blank.
using TSentenceFinder = std::function<std::u16string(TDoc&, std::int32_t paragraph)>;
void SetSentenceFinder(TSentenceFinder finder);

// The document inside the innermost edit bracket, and the bracket depth;
// the application's error handler reads them.
TDoc* EditedDocument();
int EditBracketDepth();
void ResetEditBracket();

// The stacking order of shapes: the header and footer layer below the
// others, then by ascending z-order (negative, zero or positive).
int CompareShapesForDrawing(const TShape& a, const TShape& b);
bool InHeaderFooterLayer(const TShape& shape);

// Control characters (and, for file names, the thirteen reserved characters)
// become spaces; leading and trailing spaces are removed.
std::u16string BlankOutInvalidChars(std::u16string text, bool keepReserved);
// The first sentence of a paragraph's text: up to and including the first
// run of ".", "!" or "?" that ends the text or is followed by a blank.
std::u16string FirstSentence(std::u16string_view text);

// The process-wide counter that default names take their number from (1..99).
std::int32_t NewDocumentCounter();
void SetNewDocumentCounter(std::int32_t value);

// Frees the pooled lines and fragments (memory trimming).
void TrimDocumentPools();

// Pushes a state flag raised (or lowered) for a scope and pops it however
// the scope ends.
class TFlagScope {
 public:
  TFlagScope(TDoc& document, int flag, bool value = true) : doc_(document) {
    value ? doc_.PushFlag(flag) : doc_.PushFlagOff(flag);
  }
  ~TFlagScope() { doc_.PopFlag(); }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  TDoc& doc_;
};

}  // namespace qm
