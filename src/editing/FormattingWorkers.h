// The workers behind the formatting commands: page setup, paragraph and
// character formats, stepped attributes, tab stops, styles, the format brush
// and shrinking the page count. Each turns its request into format
// sub-operations executed inside the operation that the caller has opened;
// a request that changes nothing executes nothing, so no undo step is left.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/FormatTypes.h"
#include "core/Formats.h"
#include "core/OptionalService.h"
#include "document/Document.h"
#include "document/Positions.h"
#include "document/TableRows.h"
#include "document/Undo.h"

namespace qm {

class TAutoList;

// ---- Options and services ---------------------------------------------------------------

// The font sizes the size box offers by default, half-points.
inline constexpr std::int32_t kDefaultFontSizes[] = {16, 18, 20, 22, 24, 28, 32, 36,
                                                     40, 44, 48, 52, 56, 72, 96, 144};

struct TFormattingOptions {
  // "Format without selection": character formatting at a bare caret inside
  // a word formats the whole word.
  bool formatWithoutSelection = false;
  // The sizes offered in the font-size box, ascending, half-points; growing
  // and shrinking by steps moves along them.
  std::vector<std::int32_t> offeredFontSizes{std::begin(kDefaultFontSizes),
                                             std::end(kDefaultFontSizes)};
};
TFormattingOptions& FormattingOptions();

// Formatting at a bare caret goes to the typing format alone while it lives.
class TCaretFormattingOnly {
 public:
  TCaretFormattingOnly() : saved_(std::exchange(FormattingOptions().formatWithoutSelection, false)) {}
  ~TCaretFormattingOnly() { FormattingOptions().formatWithoutSelection = saved_; }
  TCaretFormattingOnly(const TCaretFormattingOnly&) = delete;
  TCaretFormattingOnly& operator=(const TCaretFormattingOnly&) = delete;

 private:
  bool saved_;
};

// A table row record and the format it takes.
struct TTableRowChange {
  TTableRow* row = nullptr;
  TRowFormat format;
};

// What the workers need of other parts of the editing engine and of the
// program. Every hook may be left empty; the comment says what happens then.
struct TFormattingServices {
  // The word around a position. Empty: the run of word characters around it
  // within its paragraph.
  TOptionalService<TDocRange(TDoc&, const TDocPos&)> wordAt;
  // The spellchecker's word around a position for a language. Empty: wordAt.
  TOptionalService<TDocRange(TDoc&, const TDocPos&, std::int32_t language)> spellWordAt;
  // The lists of the List Gallery. Empty: none, so a single-level list is
  // never turned into a multi-level one.
  TOptionalService<std::vector<const TAutoList*>()> listGallery;
  // Gives a list a new definition and brings its paragraphs in line. Empty:
  // only the definition is exchanged.
  TOptionalService<void(TDoc&, TAutoList&, std::unique_ptr<TAutoList>)> formatAutoList;
  // Gives table rows new records in one undoable step. Empty: the format
  // brush leaves table formatting alone.
  TOptionalService<void(TDoc&, std::vector<TTableRowChange>)> formatTableRows;
};
const TFormattingServices& FormattingServices();
void SetFormattingServices(TFormattingServices services);

// Installs ApplyStyle and UpdateStyleFromSelection as the style services
// through which the document model restyles paragraphs when a style list is
// replaced.
void InstallStyleApplyServices();

// ---- The format brush ---------------------------------------------------------------------

// What the copy-formatting command picked up; applied by ApplyFormatBrush.
struct TFormatBrushState {
  TFontFormat charFormat = AllUndefinedCharFormat();
  TParFormat parFormat = AllUndefinedParFormat();
  // The caption of the paragraph style picked up; empty when none.
  std::u16string styleCaption;
  // Row records copied from a table, and the kind of table selection they
  // came from (2 and 3: whole rows).
  std::vector<TRowFormat> rows;
  std::uint8_t tableSelectionKind = 0;
};
TFormatBrushState& FormatBrush();

// ---- Workers ------------------------------------------------------------------------------
// A worker that takes a fragment and a range works on the range when one is
// given, else on the fragment (the document's selection when none), sorted,
// merged and kept inside the document. An empty fragment means the caret.

// New page setups for the sections that the range (the selection when none)
// touches; undefined attributes of the change stay as they are.
void ChangePageParams(TDoc& document, const TPageParams& change, const TDocRange* range);

// Changes the paragraphs of the target by the defined attributes of `change`.
void FormatPars(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                const TParFormat& change);

enum TFormatFontFlag : std::uint8_t {
  kFormatFontClearSelection = 1,  // no selection shown after the step
};

// Changes the characters of the target by the defined slots of `change`, or
// the typing format when the target is a bare caret.
void FormatFont(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                const TFontFormat& change, std::uint8_t flags = 0);

// The value a numeric character attribute takes when stepped by `amount`:
// sizes (slot 1) step along the offered sizes with -2000 and 2000, by
// percent beyond those, else by half-points; spacing (slot 19) from an even
// value; clamped for slots 1, 19 and 20.
std::int32_t SteppedFontAttribute(int slot, std::int32_t value, std::int32_t amount);

// Steps one numeric character attribute of every run of the target.
void AdjustFontAttribute(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                         int slot, std::int32_t amount);

enum TStepParMode : int {
  kStepLeftIndent = 0,     // moves the paragraph
  kStepHangingIndent = 1,  // moves the left indent, the first line stays
  kStepSpaceBeforeLess = 2,
  kStepSpaceBeforeMore = 3,
  kStepSpaceAfterLess = 4,
  kStepSpaceAfterMore = 5,
  kStepPromote = 6,  // one list level up
  kStepDemote = 7,   // one list level down
};

// Steps indents, spacing or list level, run by run of paragraphs that agree
// in what the mode changes.
void StepParAttribute(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                      int mode, std::int32_t amount);

// A shared tab-stop table (kNone: the paragraphs keep theirs) for the
// selected paragraphs, or the caret's, and a new default tab width.
void FormatTabs(TDoc& document, std::int32_t tabTable, std::int32_t defaultTabWidth);

// The effective formats of one of the document's styles, a linked list's
// level indents included; the paragraph format names the style.
void ResolveStyle(const TDoc& document, int style, TFontFormat* charFormat, TParFormat* parFormat);

// Gives each run of paragraphs with one style that style's character format
// (font) or paragraph format.
void ResetToStyleFormat(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                        bool font);

// Applies the format brush to the selection, or to the caret's paragraph.
void ApplyFormatBrush(TDoc& document);

// Makes the main text half a point smaller until the page count falls.
// False, with nothing changed, when it reaches 1 point first.
bool ShrinkPageCount(TDoc& document);

// Gives the target's paragraphs the style. Without reset they keep their own
// formatting; with it they take the style's formats (or the overrides), but
// keep words formatted on their own where the style does not say otherwise,
// and hyperlinks and note marks keep their look.
void ApplyStyle(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                const TParFormat* parOverride, const TFontFormat* charOverride, bool reset,
                int style);

// A new style list and, in `savedListDefs`, the definitions that the
// document's lists had before a dialog edited them in place (entry i for
// list definition i; none when no list was edited).
struct TStyleListChange {
  std::unique_ptr<TFormatStyleListInfo> info;
  std::vector<std::unique_ptr<TAutoList>> savedListDefs;
  // A list the new styles link that the document does not hold yet; it
  // joins the document's lists in the same undo step.
  std::unique_ptr<TAutoList> newList;
  // More such lists (imported styles bring one copy of each list they use).
  std::vector<std::unique_ptr<TAutoList>> newLists;

  TStyleListChange();
  TStyleListChange(TStyleListChange&&) noexcept;
  TStyleListChange& operator=(TStyleListChange&&) noexcept;
  ~TStyleListChange();
};

// Installs a changed style list, making in-place list edits undoable, and
// applies the info's style to the target.
void ReplaceStyleList(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                      TStyleListChange change);

// Redefines a style (-1: the style at the caret) from the formatting at the
// selection. `dropDirectFormat`: paragraphs of the style lose their own
// formatting in the attributes the style now sets.
void UpdateStyleFromSelection(TDoc& document, int style, bool dropDirectFormat);

}  // namespace qm
