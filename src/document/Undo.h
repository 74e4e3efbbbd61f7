// Sub-operations: the smallest recorded changes of a document. A worker fills
// a record with the new state and executes it; executing exchanges that state
// with the document's, so the record then holds the old state, and every
// further exchange undoes or redoes the change. Records report the layout
// work they leave through the document's post actions and state flags.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/AttrAccess.h"
#include "core/FormatTypes.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "document/Document.h"
#include "document/ObjectRefs.h"
#include "document/Positions.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"

namespace qm {

class TOperation;
class TAutoList;
class TField;

class TSubOperation {
 public:
  explicit TSubOperation(TDoc& document) : Doc(document) {}
  virtual ~TSubOperation() = default;
  TSubOperation(const TSubOperation&) = delete;
  TSubOperation& operator=(const TSubOperation&) = delete;

  // Exchanges the stored state with the document's.
  virtual void Undo() = 0;
  // An exchange is its own inverse.
  virtual void Redo() { Undo(); }

  // Applies the record (its Redo) and hands it to the open operation, which
  // frees it when none is open or the document keeps no history. A worker
  // that must read the record after applying it calls Redo and
  // TDoc::AddSubOperation itself.
  static void Execute(std::unique_ptr<TSubOperation> record);

  TDoc& Doc;
};

// ---- Records without a document change -------------------------------------------

// Sets the page from which the layout is redone and asks for a full repaint.
class TNullOperation final : public TSubOperation {
 public:
  TNullOperation(TDoc& document, std::int32_t page) : TSubOperation(document), Page(page) {}
  void Undo() override;
  std::int32_t Page;
};

// Ends typing into all selected fragments at once (both directions).
class TDeactivate_OvertypeMulSelection_Operation final : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  void Undo() override;
};

// ---- Document-wide settings -----------------------------------------------------------

// The eight user-edited properties; the automatic ones stay.
class TChangeDocPropsOperation final : public TSubOperation {
 public:
  TChangeDocPropsOperation(TDoc& document, TDocProps props)
      : TSubOperation(document), Props(std::move(props)) {}
  void Undo() override;
  TDocProps Props;
};

class TChangeDefLangOperation final : public TSubOperation {
 public:
  TChangeDefLangOperation(TDoc& document, std::int32_t language)
      : TSubOperation(document), Language(language) {}
  void Undo() override;
  std::int32_t Language;
};

class TNoteSeparatorOperation final : public TSubOperation {
 public:
  TNoteSeparatorOperation(TDoc& document, std::uint8_t separators)
      : TSubOperation(document), Separators(separators) {}
  void Undo() override;
  std::uint8_t Separators;
};

class TChangeHyphOptionsOperation final : public TSubOperation {
 public:
  TChangeHyphOptionsOperation(TDoc& document, const THyphenationSettings& hyphenation)
      : TSubOperation(document), Hyphenation(hyphenation) {}
  void Undo() override;
  THyphenationSettings Hyphenation;
};

// ---- Paragraph formats ---------------------------------------------------------------

// Paragraph attribute values by index; only the attributes a worker adds
// are stored.
class TFormatParsOperation final : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  // Adds an attribute value for a paragraph; consecutive calls for one
  // paragraph share its entry.
  void Add(std::int32_t paragraph, int attribute, std::int32_t value);
  bool Empty() const { return entries_.empty(); }
  void Undo() override;

 private:
  struct TItem {
    std::uint8_t attribute;
    std::int32_t value;
  };
  struct TEntry {
    std::int32_t paragraph;
    std::uint32_t firstItem;
    std::uint32_t itemCount;
    // The collapsed attribute that a change to body text cleared, to be put
    // back when the change is undone; kNone when none was cleared.
    std::int32_t clearedCollapsed = kNone;
  };
  void ExchangeEntry(TEntry& entry);

  std::vector<TEntry> entries_;
  std::vector<TItem> items_;
};

// ---- List definitions ----------------------------------------------------------------

// The character format of one level's number.
class TFormatListLevelOperation final : public TSubOperation {
 public:
  TFormatListLevelOperation(TDoc& document, TAutoList& list, int level, const TFontFormat& format)
      : TSubOperation(document), List(list), Level(level), Format(format) {}
  void Undo() override;
  TAutoList& List;
  int Level;
  TFontFormat Format;
};

// A whole list definition exchanged with a detached copy.
class TFormatAutoListOperation final : public TSubOperation {
 public:
  TFormatAutoListOperation(TDoc& document, TAutoList& list, std::unique_ptr<TAutoList> copy);
  ~TFormatAutoListOperation() override;
  void Undo() override;
  TAutoList& List;
  std::unique_ptr<TAutoList> Copy;
};

// ---- Styles ----------------------------------------------------------------------------

enum TStyleListOption : std::uint8_t {
  kStyleListApplyToCaret = 1,     // make StyleToApply the caret's style afterwards
  kStyleListReapplyKept = 2,      // re-apply a style even where a paragraph keeps its index
  kStyleListDropDirectFormat = 4  // do not carry over direct character and paragraph formatting
};

// The working copy of a document's style list that style commands and
// dialogs edit before it replaces the document's list.
class TFormatStyleListInfo final : public IStyleListUndoInfo {
 public:
  // A copy of the document's styles, each style's source index (its
  // workingIndex) set to its position; an empty list without a document.
  explicit TFormatStyleListInfo(TDoc* document);

  // Adds to Names the style and every style based on it, directly or through a chain.
  void AddStyleFamily(int styleIndex) override;

  TStyleList List;
  std::vector<std::u16string> Names;
  std::int32_t StyleToApply = -1;
  std::uint8_t Options = 0;
};

// What replacing the style list asks of the editing engine: applying a
// paragraph style to a run of paragraphs (with the extra formats that carry a
// deleted or renamed style's look over), and redefining a style from the
// selection. Empty hooks: the paragraphs only get their new style index.
struct TStyleApplyServices {
  std::function<void(TDoc&, std::int32_t firstPar, std::int32_t lastPar, int style,
                     bool resetDirect, const TFontFormat* extraChar, const TParFormat* extraPar)>
      applyStyle;
  std::function<void(TDoc&, int style)> updateStyleFromSelection;
};
const TStyleApplyServices& StyleApplyServices();
void SetStyleApplyServices(TStyleApplyServices services);

// Replaces the document's style list with the info's, restyling the
// paragraphs of changed and deleted styles in a nested operation.
class TFormatStyleListOperation final : public TSubOperation {
 public:
  TFormatStyleListOperation(TDoc& document, std::unique_ptr<TFormatStyleListInfo> info);
  ~TFormatStyleListOperation() override;
  void Undo() override;
  void Redo() override;
  std::unique_ptr<TFormatStyleListInfo> Info;

 private:
  void RestyleParagraphs(const TStyleList& oldStyles);
  void StylesChanged();

  std::unique_ptr<TOperation> nested_;
  bool executed_ = false;
};

// ---- Character formats ---------------------------------------------------------------

// The defined slots of a character format over a range. Only the switches
// it removes are logged.
class TFormatFontOperation final : public TSubOperation {
 public:
  TFormatFontOperation(TDoc& document, const TDocRange& range, const TFontFormat& format);
  void Undo() override;
  void Redo() override;
  TDocRange Range;
  std::int32_t Format;  // interned

 private:
  struct TLoggedTag {
    std::int32_t paragraph;
    std::int32_t charIndex;
    std::uint8_t code;
    std::int32_t value;
  };
  void PrepareParagraphs();
  void ApplyToParagraph(std::int32_t paragraph, std::int32_t from, std::int32_t to);
  void RevertParagraph(std::int32_t paragraph, std::int32_t from, std::int32_t to);
  template <class F>
  void ForEachParagraph(F visit);

  std::vector<TLoggedTag> log_;
};

// ---- Default tabs ---------------------------------------------------------------------

// The default tab width, and a tab table given to the paragraphs of a fragment.
class TFormatTabsOperation final : public TSubOperation {
 public:
  TFormatTabsOperation(TDoc& document, std::int32_t defaultTabWidth, std::int32_t tabTable,
                       const TCompoundFragment* fragment);
  ~TFormatTabsOperation() override;
  void Undo() override;
  std::int32_t DefaultTabWidth;
  std::int32_t TabTable;  // kNone: the paragraphs keep theirs

 private:
  std::unique_ptr<TCompoundFragment> fragment_;
  std::unique_ptr<TOperation> nested_;
  bool executed_ = false;
};

// ---- Content ------------------------------------------------------------------------

// Content moved into or out of the document: paragraph pieces, each the
// content stream of one paragraph part, and the objects the content carries
// while it is outside the document. Structured, so that no text can be
// mistaken for a separator.
struct TContentPiece {
  TByteBuffer content;
  // The format of the paragraph this piece ends (every piece but the last
  // ends one). Without it the first piece's paragraph keeps its format and a
  // later one takes that of the paragraph before; the paragraph of the last
  // piece keeps the format of the paragraph the content went into.
  bool hasFormat = false;
  TParFormat format{};
};

class TInsDelContent {
 public:
  TInsDelContent();
  TInsDelContent(TInsDelContent&&) noexcept;
  TInsDelContent& operator=(TInsDelContent&&) noexcept;
  ~TInsDelContent();

  std::vector<TContentPiece> Pieces;  // one more than the paragraph breaks
  std::int32_t Breaks() const { return static_cast<std::int32_t>(Pieces.size()) - 1; }
  // Character positions of all pieces together.
  std::int32_t Positions() const;
  bool Empty() const;
  void Clear();

  // Builders for workers: text and tags go to the last piece; Break appends
  // the paragraph mark and ends the piece, EndPiece ends a piece that already
  // ends with its end mark (a section break); both with an optional format.
  void AddText(std::u16string_view text);
  void AddTag(int code, std::int32_t value);
  void Break(const TParFormat* format = nullptr);
  void EndPiece(const TParFormat* format = nullptr);

  // Objects carried by the content that belong to no document now; a
  // section, range object or shape named by the content's tags is taken over
  // here until the content enters a document.
  void Hold(std::unique_ptr<TSection> section);
  void Hold(std::unique_ptr<TField> field);
  void Hold(std::unique_ptr<TShape> shape);
  std::size_t HeldCount() const;

 private:
  friend class TInsDelOperation;
  struct THeldObjects;
  THeldObjects& Held();
  // Most content carries no objects: the lists are made when needed.
  std::unique_ptr<THeldObjects> held_;
};

// A range-object mark that a content change leaves where it stands.
struct TKeptMark {
  TObjectRef field = 0;
  std::uint8_t code = 0;      // kTagFieldStart or kTagFieldEnd
  bool afterContent = false;  // stood after the removed content
};

// Inserts content or deletes a range, then flips to the other direction.
class TInsDelOperation final : public TSubOperation {
 public:
  enum TDirection : std::uint8_t { kInsertPending, kDeletePending };

  // An insertion of `content` at `position`.
  static std::unique_ptr<TInsDelOperation> Insertion(TDoc& document, const TDocPos& position,
                                                     TInsDelContent content);
  // A deletion of `range` (start before end).
  static std::unique_ptr<TInsDelOperation> Deletion(TDoc& document, const TDocRange& range);

  void Undo() override;
  // The caret after the last exchange: the end of inserted content, the
  // start of a deletion.
  TDocPos CaretAfter() const;

  TInsDelContent Content;
  TDocPos Start{};
  TDocPos End{};
  int Story = kStoryMain;
  std::int32_t Breaks = 0;
  TDirection Direction = kInsertPending;
  // The exchange updates the remembered edit positions.
  bool EditPositions = false;
  std::vector<TKeptMark> KeptMarks;

 private:
  explicit TInsDelOperation(TDoc& document) : TSubOperation(document) {}
  void Insert();
  void Delete();
  void InsertIntoParagraph();
  void InsertParagraphs();
  void DeleteInParagraph();
  void DeleteParagraphs();
  void RegisterObjects();
  void UnregisterObjects();
  std::size_t InsertionPoint(const TPar& paragraph, std::int32_t offset) const;
  void CutRange(TPar& paragraph, std::int32_t from, std::int32_t to, TByteBuffer& cut,
                std::vector<std::uint8_t>& keptTags, bool toEnd);
  bool IsKept(std::uint8_t code, std::int32_t value) const;
  void AfterChange(std::int32_t firstPar, std::int32_t lastPar);
};

// Characters of a paragraph rewritten in place (field results of the same length).
class TFastReplaceOperation final : public TSubOperation {
 public:
  TFastReplaceOperation(TDoc& document, std::int32_t paragraph, std::int32_t offset,
                        std::u16string text)
      : TSubOperation(document), Paragraph(paragraph), Offset(offset), Text(std::move(text)) {}
  void Undo() override;
  std::int32_t Paragraph;
  std::int32_t Offset;
  std::u16string Text;
};

// A one-position object turned into another kind: special characters 2, 6,
// 7 and 8, or (value 4) a cell end.
class TFastReplaceOperation2 final : public TSubOperation {
 public:
  static constexpr std::int32_t kCellEndValue = 4;
  TFastReplaceOperation2(TDoc& document, std::int32_t paragraph, std::int32_t offset,
                         std::int32_t value)
      : TSubOperation(document), Paragraph(paragraph), Offset(offset), Value(value) {}
  void Undo() override;
  std::int32_t Paragraph;
  std::int32_t Offset;
  std::int32_t Value;
};

// ---- Paragraph order -----------------------------------------------------------------

// Compares two paragraph texts (negative, zero or positive).
using TTextCompare = std::function<int(std::u16string_view, std::u16string_view)>;

// Sorts a run of paragraphs by their text; later runs replay the exchanges.
class TSortParsOperation final : public TSubOperation {
 public:
  TSortParsOperation(TDoc& document, std::int32_t first, std::int32_t last, bool descending,
                     TTextCompare compare);
  void Undo() override;
  std::int32_t First;
  std::int32_t Last;
  bool Descending;

 private:
  void Sort();
  void Exchange(std::int32_t a, std::int32_t b);

  TTextCompare compare_;
  std::vector<std::pair<std::int32_t, std::int32_t>> swaps_;
  bool executed_ = false;
};

// Moves paragraphs to another index, and optionally into another story.
class TMoveParsOperation final : public TSubOperation {
 public:
  // `target` is the index, counted before the move, of the paragraph before
  // which the moved ones go.
  TMoveParsOperation(TDoc& document, std::int32_t first, std::int32_t count, std::int32_t target)
      : TSubOperation(document), First(first), Count(count), Target(target) {}
  void Undo() override;
  std::int32_t First;
  std::int32_t Count;
  std::int32_t Target;
  bool StoryChange = false;
  int FromStory = kStoryMain;
  int ToStory = kStoryMain;
  // The range-object marks of the moved paragraphs are detached and
  // reattached around the move.
  bool Marks = false;
};

// ---- Shapes ---------------------------------------------------------------------------

// Makes the document's selected shapes the stored list (both directions).
class TSelShapesOperation final : public TSubOperation {
 public:
  TSelShapesOperation(TDoc& document, std::vector<TShape*> shapes)
      : TSubOperation(document), Shapes(std::move(shapes)) {}
  void Undo() override;
  std::vector<TShape*> Shapes;
};

// A shape's drawing properties.
class TFormatShapeOperation final : public TSubOperation {
 public:
  TFormatShapeOperation(TDoc& document, TShape& shape, std::int32_t paragraph, TShapeProps props)
      : TSubOperation(document), Shape(shape), Paragraph(paragraph), Props(std::move(props)) {}
  void Undo() override;
  TShape& Shape;
  std::int32_t Paragraph;
  TShapeProps Props;
};

// The picture behind a shape.
class TChangeShapeGraphicOperation final : public TSubOperation {
 public:
  TChangeShapeGraphicOperation(TDoc& document, TShape& shape, TDocGraphic graphic,
                               std::int32_t paragraph)
      : TSubOperation(document), Shape(shape), Graphic(std::move(graphic)), Paragraph(paragraph) {}
  void Undo() override;
  TShape& Shape;
  TDocGraphic Graphic;
  std::int32_t Paragraph;
};

// Not an exchange: done, it closes the gap that the shape leaves in the
// stacking order of its layer (the shapes above it move down by one);
// undone (kFlagUndoing set), it opens the gap again.
class TRemoveShapeFromZOrderOperation final : public TSubOperation {
 public:
  TRemoveShapeFromZOrderOperation(TDoc& document, TShape& shape)
      : TSubOperation(document), Shape(shape) {}
  void Undo() override;
  TShape& Shape;
};

// A shape's place in the stacking order of its layer; the shapes between
// its old and its new place close up behind it.
class TChangeShapeZOrderOperation final : public TSubOperation {
 public:
  TChangeShapeZOrderOperation(TDoc& document, TShape& shape, std::int32_t zOrder)
      : TSubOperation(document), Shape(shape), ZOrder(zOrder) {}
  void Undo() override;
  TShape& Shape;
  std::int32_t ZOrder;
};

// ---- Table rows ------------------------------------------------------------------------

// A change of the formats of table rows as the table workers hand it over.
struct TRowFormatChange {
  std::vector<TTableRow*> rows;
  std::vector<TRowFormat> formats;  // one new format per row, in list order
  // The alignment to give the cells' paragraphs (-1 none); the worker's part.
  std::int32_t cellAlignment = -1;
  std::int32_t tableParagraph = 0;  // a paragraph of the table
  // Where the view goes when the change is undone and when it is redone
  // (x kNone: nowhere), relative to the line holding `position`.
  std::int32_t undoX = kNone, undoY = kNone;
  std::int32_t redoX = kNone, redoY = kNone;
  TDocPos position{};
};

// Row formats, recorded as the 32-bit words in which they differ.
class TFormatRowsOperation final : public TSubOperation {
 public:
  TFormatRowsOperation(TDoc& document, const TRowFormatChange& change);
  void Undo() override;
  // No row format differs from its new one.
  bool Empty() const { return rowFormats_.empty(); }

 private:
  std::vector<TTableRow*> rows_;
  // Each row whose format differs, with the format it takes next (swapped in
  // by each undo and redo).
  std::vector<std::pair<TTableRow*, TRowFormat>> rowFormats_;
  std::int32_t relayoutFrom_;
  std::int32_t undoX_, undoY_, redoX_, redoY_;
  TDocPos position_;
};

// ---- Sections -------------------------------------------------------------------------

// The page setup of sections; the two document-wide bytes (mirrored margins
// and facing pages) follow the first section's.
class TChangePageParamsOperation final : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  void Add(TSection& section, const TPageParams& page);
  void Undo() override;

 private:
  std::vector<TSection*> sections_;
  std::vector<TPageParams> pages_;
};

// The page numbering of a section: number format and start.
struct TPageNumbering {
  std::int8_t format = 0;
  std::int32_t start = 0;
};

// Section formats, or (with Numbering) the page numbering, of sections.
class TFormatSectOperation final : public TSubOperation {
 public:
  TFormatSectOperation(TDoc& document, bool numbering)
      : TSubOperation(document), Numbering(numbering) {}
  void Add(TSection& section, const TSectFormat& format);
  void Add(TSection& section, const TPageNumbering& numbering);
  void Undo() override;
  bool Numbering;

 private:
  std::vector<TSection*> sections_;
  std::vector<TSectFormat> formats_;
  std::vector<TPageNumbering> numberings_;
};

// Everything of two sections' settings and headers exchanged between them.
class TExchangeSectFormattingOperation final : public TSubOperation {
 public:
  TExchangeSectFormattingOperation(TDoc& document, TSection& first, TSection& second)
      : TSubOperation(document), First(first), Second(second) {}
  void Undo() override;
  TSection& First;
  TSection& Second;
};

// The note options of the sections that a range touches, and the formats of
// the note reference marks.
class TFormatNotesOperation final : public TSubOperation {
 public:
  struct TSectionNotes {
    TSection* section;
    TNoteOptions footnotes;
    TNoteOptions endnotes;
  };
  // Lists the sections of the range with their current options, for the
  // worker to change; the reference formats start as the document's.
  TFormatNotesOperation(TDoc& document, std::int32_t firstPar, std::int32_t lastPar);
  void Undo() override;
  // The last exchange changed something.
  bool Changed() const { return changed_; }

  std::vector<TSectionNotes> Sections;
  TFontFormat FootnoteRefFormat;
  TFontFormat EndnoteRefFormat;

 private:
  bool changed_ = false;
};

// Footnotes become endnotes and the reverse.
class TConvertNotesOperation final : public TSubOperation {
 public:
  TConvertNotesOperation(TDoc& document, std::vector<TField*> notes)
      : TSubOperation(document), Notes(std::move(notes)) {}
  void Undo() override;
  std::vector<TField*> Notes;  // note-text objects
};

// The settings of a section that a worker saves and puts back whole.
struct TSectionState {
  TSectFormat format;
  TPageParams pageSetup{};
  std::array<TField*, kHeaderFooterSlots> headersFooters{};
  TPageNumbering numbering;
  TNoteOptions footnoteOptions;
  TNoteOptions endnoteOptions;
};

// The target section takes the source section's settings and headers.
class TAssignSectOperation final : public TSubOperation {
 public:
  TAssignSectOperation(TDoc& document, TSection& target, TSection& source)
      : TSubOperation(document), Target(target), Source(source) {}
  void Undo() override;
  void Redo() override;
  TSection& Target;
  TSection& Source;

 private:
  void MarkRelayout();
  TSectionState saved_;
};

class TChangeSectHeadersOperation final : public TSubOperation {
 public:
  TChangeSectHeadersOperation(TDoc& document, TSection& section,
                              const std::array<TField*, kHeaderFooterSlots>& headers)
      : TSubOperation(document), Section(section), Headers(headers) {}
  void Undo() override;
  TSection& Section;
  std::array<TField*, kHeaderFooterSlots> Headers;
};

// The break kind of the section that a paragraph's section break ends.
class TChangeSectBreakOperation final : public TSubOperation {
 public:
  TChangeSectBreakOperation(TDoc& document, std::int32_t paragraph, std::int32_t breakKind)
      : TSubOperation(document), Paragraph(paragraph), BreakKind(breakKind) {}
  void Undo() override;
  std::int32_t Paragraph;
  std::int32_t BreakKind;
};

// ---- Range objects --------------------------------------------------------------------

enum TFieldMarks : std::uint8_t { kMarkStart = 1, kMarkEnd = 2, kMarkBoth = 3 };

// Puts the marks of a range object into paragraph content or takes them
// out. Handling both marks moves the object itself between the document and
// the record; a shape anchor's shape goes with it when asked.
class TInsDelFieldOperation final : public TSubOperation {
 public:
  // Removal of marks that stand in the document.
  TInsDelFieldOperation(TDoc& document, TField& field, std::uint8_t marks);
  // Insertion of a new object's marks: each goes at its place after
  // StartRank or EndRank of the marks already standing there.
  TInsDelFieldOperation(TDoc& document, std::unique_ptr<TField> field, const TDocPos& startPlace,
                        const TDocPos& endPlace);
  ~TInsDelFieldOperation() override;
  void Undo() override;

  TField& Field;
  std::uint8_t Marks;
  TDocPos StartPlace{};
  TDocPos EndPlace{};
  std::int32_t StartRank = 0;
  std::int32_t EndRank = 0;
  bool Present;
  // A shape anchor's shape leaves and enters the document with the object.
  bool WithShape = false;

 private:
  void Remove();
  void Insert();
  bool RemoveMark(std::uint8_t code, TDocPos& place, std::int32_t& rank);
  void InsertMark(std::uint8_t code, const TDocPos& place, std::int32_t rank);
  void TouchParagraphs();

  std::unique_ptr<TField> heldField_;
  std::size_t fieldIndex_ = SIZE_MAX;
  std::unique_ptr<TShape> heldShape_;
  std::size_t shapeIndex_ = SIZE_MAX;
};

// A range object's text (field code or bookmark name).
class TEditFieldOperation final : public TSubOperation {
 public:
  TEditFieldOperation(TDoc& document, TField& field, std::u16string text)
      : TSubOperation(document), Field(field), Text(std::move(text)) {}
  void Undo() override;
  TField& Field;
  std::u16string Text;
};

// A field's type and its text.
class TChangeFieldPropsOperation final : public TSubOperation {
 public:
  TChangeFieldPropsOperation(TDoc& document, TField& field, std::uint8_t fieldType,
                             std::u16string text)
      : TSubOperation(document), Field(field), FieldType(fieldType), Text(std::move(text)) {}
  void Undo() override;
  TField& Field;
  std::uint8_t FieldType;
  std::u16string Text;
};

}  // namespace qm
