// A paragraph: its format and its content, one stream of UTF-16 text and
// 9-byte tags, with the pass that keeps the stream minimal and derives the
// paragraph's flags, and the plain-text view that most code reads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Fonts.h"
#include "core/FormatTypes.h"
#include "document/Lines.h"

namespace qm {

class TDoc;
class TShape;
class TSection;
class TAutoListPar;
class TField;
class TStyle;
struct TParWordIndex;

enum TParFlag : std::uint16_t {
  kParLaidOut = 0x0001,
  kParFormatsResolved = 0x0002,
  kParIsListLabel = 0x0004,
  kParHasSymbolText = 0x0008,
  kParHasPageOrColumnBreak = 0x0010,
  kParWordIndexValid = 0x0020,
  kParHasActiveObjects = 0x0040,
  kParHasRaisedText = 0x0080,
  kParHasInlinePicture = 0x0100,
  kParHasAnchoredShapes = 0x0200,
  kParTouchesObstacles = 0x0400,
  kParHasHorizontalLine = 0x0800,
  kParHasFieldMarks = 0x1000,
  kParStartsWithDropCap = 0x2000,
  // The document map's marks: the heading's subheadings are hidden in the
  // map; the heading is marked there.
  kParMapCollapsed = 0x4000,
  kParMapSelected = 0x8000,
};

// The plain text of a paragraph: one unit per character position (objects
// read as their plain-text codes), zero-terminated. Holds one level of the
// shared text buffers while it lives, so nested texts of different
// paragraphs never overwrite each other.
class TParText {
 public:
  TParText(TParText&& other) noexcept;
  TParText& operator=(TParText&&) = delete;
  ~TParText();

  const char16_t* Data() const { return data_; }
  std::int32_t Length() const { return length_; }
  std::u16string_view View() const { return {data_, static_cast<std::size_t>(length_)}; }
  char16_t operator[](std::int32_t index) const { return data_[index]; }

 private:
  friend class TPar;
  TParText(const char16_t* data, std::int32_t length) : data_(data), length_(length) {}

  const char16_t* data_;
  std::int32_t length_;
  bool ownsLevel_ = true;
};

// A misspelt word: the offset of its first character and its length; or a
// word in a language that no spellchecker serves.
struct TMisspelling {
  std::int32_t offset = 0;
  std::int32_t length = 0;
  bool noSpellchecker = false;
  friend bool operator==(const TMisspelling&, const TMisspelling&) = default;
};

// The misspellings of a paragraph as GetMisspellings unpacks them; the
// items stay valid while the paragraph is not changed and this lives.
struct TMisspellingList {
  TMisspellingList() = default;
  TMisspellingList(const TMisspellingList&) = delete;
  TMisspellingList& operator=(const TMisspellingList&) = delete;

  std::int32_t count = 0;
  bool hasUnlistedMarks = false;  // a mark was made that lists no word
  bool hasWordsWithoutLanguage = false;
  const TMisspelling* items = nullptr;
  std::array<TMisspelling, 3> unpacked{};
};

// The spellchecker's generation that spell-check states are valid for. The
// spellcheck manager raises it whenever every mark becomes stale.
std::uint32_t SpellCheckGeneration();
void SetSpellCheckGeneration(std::uint32_t generation);

// What SaveState keeps and RestoreState puts back: a paragraph can be laid
// out changed and returned exactly to what it was.
struct TParState {
  TLineList lines;
  TByteBuffer content;
  std::int32_t length = 0;
  std::uint16_t flags = 0;
  std::uint8_t layoutMarks = 0;
};

class TPar {
 public:
  explicit TPar(TDoc* document);
  virtual ~TPar();
  TPar(const TPar&) = delete;
  TPar& operator=(const TPar&) = delete;

  TDoc* document;
  std::int32_t length = 0;  // text characters plus one-position objects
  std::uint16_t flags = 0;
  std::uint8_t layoutMarks = 0;
  std::uint8_t effectiveListLevel = 0;
  TLineList lines;
  std::vector<std::int32_t> widthCache;  // per-character advances of the layout
  std::int32_t cachedIndex = -1;         // a hint: the index in the document when last known
  TParFormat format;
  std::int16_t spacingAbove = 0;
  std::int16_t spacingBelow = 0;
  TByteBuffer content;
  std::int32_t tableCache = 0;
  // In a covered cell: the first paragraph of the cell that covers it, as
  // the layout last found it (kNone: none found).
  std::int32_t mergeReference = kNone;
  // An ordinary paragraph owns the label paragraph that shows its list
  // number; a label paragraph points back at its owner.
  std::unique_ptr<TAutoListPar> listLabel;
  TPar* labelOwner = nullptr;
  std::int32_t layoutCache = 0;
  std::int32_t listNumber = 0;
  std::vector<TShape*> anchoredShapes;  // floating shapes anchored here
  // Per-character substitute fonts; empty when every character uses its
  // run's font.
  std::vector<TFontRef> charFonts;

  // Spell-check state: the one stretch the spellchecker has checked and the
  // misspelt words it found, valid for one generation. Up to three short
  // words early in the paragraph are packed into the header and item word
  // (bit 31 of the header set: count in bits 28..29, each item offset * 64 +
  // length in 16 bits); more go to the array (count in bits 0..29). Bit 30
  // notes a mark that lists no word.
  std::uint32_t spellGeneration = 0;
  std::int32_t checkedStart = 0;
  std::int32_t checkedEnd = 0;
  std::uint32_t misspellingHeader = 0;
  std::uint32_t misspellingItems = 0;
  std::vector<TMisspelling> misspellingArray;
  // The spellchecker's own data for the paragraph; only released here.
  std::shared_ptr<void> spellSpare;

  // A state made for another generation is dropped (and the document's
  // highest reset paragraph raised to this one).
  void SyncSpellCheckGeneration();
  // Joins the stretch to the checked one when they overlap or touch; a
  // disjoint stretch is not recorded.
  void MarkSpellChecked(std::int32_t from, std::int32_t to);
  bool SpellCheckCovers(std::int32_t from, std::int32_t to) const;
  // Lists a misspelling once; with markOnly only notes that one was marked.
  void AddMisspelling(const TMisspelling& item, bool markOnly);
  // Notes that the paragraph holds words without a language.
  void NoteWordsWithoutLanguage();
  void GetMisspellings(TMisspellingList& out) const;
  // Drops the checked stretch and the misspellings (the content changed).
  void ResetSpellCheck();

  // The words and phrases of the paragraph (made on first use), valid while
  // kParWordIndexValid is set; resolving the formats again clears it.
  std::unique_ptr<TParWordIndex> wordIndex;
  // Builds the word index unless it is valid; `index` is the paragraph's
  // index in the document (sentences are found through it).
  void BuildWordIndex(std::int32_t index);
  // A character that separates words at the offset: a non-word character,
  // or an apostrophe in French or Italian text.
  bool IsWordDelimiterAt(char16_t c, std::int32_t offset) const;

  // Appends a tag; object codes (23..27) add one character position. A code
  // above 29 is our bug.
  void AppendTag(int code, std::int32_t value);
  // Appends text units, one character position each; a zero unit is our bug.
  void AppendText(std::u16string_view text);

  // The index in the document's paragraph list.
  std::int32_t Index() const;
  // The style named by attribute 15; an index outside the document's style
  // list is our bug.
  const TStyle& GetStyle() const;

  // Normalises the stream (no switch that changes nothing, at most one
  // switch per slot between two characters, field marks before switches at
  // the same position, no trailing switches) and derives the flags.
  // Does nothing while kParFormatsResolved is set.
  void ResolveFormats();

  TParText GetText() const;
  // The plain-text unit at a character index; 0 outside the paragraph.
  char16_t CharAt(std::int32_t index) const;
  char16_t LastChar() const;
  // Byte offset of a character's text unit or object tag (after the
  // switches and marks before it); the index is clamped to the paragraph.
  std::size_t CharStreamOffset(std::int32_t index) const;
  std::size_t CharStreamEnd(std::int32_t index) const;

  // The section whose break ends the paragraph (only field marks after it).
  TSection* EndingSection() const;
  // The plain text holds a column or page break; with `orSectionEnd` also
  // when it ends with a section break.
  bool HasBreakChar(bool orSectionEnd) const;
  bool OnlyBreaksBefore(std::int32_t index) const;
  bool HasNoteMark() const;

  // Detaches the lines and keeps a copy of the content; RestoreState returns
  // the paragraph to exactly that.
  void SaveState(TParState& state);
  void RestoreState(TParState& state);

  // Character indices of the text drawn in a symbol font or inside a SYMBOL
  // field; empty unless the paragraph holds symbol text.
  std::vector<std::int32_t> SymbolFieldChars();
  // In a note's text: copies the automatic reference's mark text into the
  // note marks that differ. True when anything changed.
  bool SyncNoteMarkText();

  bool HasListLabel() const;
  // The paragraph's own format puts it in a list (its style's list aside).
  bool HasList() const;
  // The paragraph belongs to a list whose level shows a number.
  bool HasNumberedListLevel() const;
  // The text of the list label, the follower replaced by one space (none
  // when the paragraph is only its end mark); empty without a numbered level.
  std::u16string GetListLabelText();

  // Lines and layout
  // 0 when the paragraph was never laid out.
  std::int32_t LineCount() const { return static_cast<std::int32_t>(lines.size()); }
  // Returns every line to the pool. With relayout, resolves the formats and
  // lays the paragraph out within the width less its right indent
  // (kParLaidOut set); without, clears kParLaidOut and kParFormatsResolved.
  void ClearLines(bool relayout, std::int32_t width = 0);
  // A line that follows the last one, with the running format as its start
  // format; not yet in the list.
  TLine* NewLine();
  // Breaks the paragraph into lines from line `firstLine` on (the lines
  // before it stay), in one column of the width (twips) or, given a wrap
  // context, row by row around its obstacles. Needs an installed breaker.
  void Layout(std::int32_t firstLine, std::int32_t width, TWrapContext* context);
  // The line holding a character. A character that starts a line is shown at
  // the end of the line before when the line hint is below the found line and
  // either `preferLineEnd` is set or that line does not end with a break.
  std::int32_t LineOfChar(std::int32_t charIndex, std::int32_t lineHint, bool preferLineEnd) const;
  // The left indent of a line starting at the character, in horizontal
  // layout units; the first-line indent counts at the paragraph's start and
  // after nothing but column and page breaks.
  std::int32_t IndentAtChar(std::int32_t charIndex) const;
  // Twips of bottom or inside border (width and spacing) below the paragraph.
  std::int32_t BottomBorderSpace() const;
  // Laid out, and its first line sits in a layout box.
  bool IsPlaced() const;
  // Laid out, and its last line sits in a layout box.
  bool IsPlacedToEnd() const;
  // Numbers the note references from the line on with the running counters
  // (advanced past the automatic ones); true when a mark text changed, so
  // that the note's text must be laid out again.
  bool NumberNoteRefs(std::int32_t lineIndex, std::int32_t& footnoteCounter,
                      std::int32_t& endnoteCounter);

 private:
  void ResolveNoteMissingFont(const TRegFont& font, std::size_t after) const;
  void NoteFieldMark(const TField& field, bool isStart, std::int32_t charIndex);
};

// A label paragraph: the rendered list number of its owner.
class TAutoListPar : public TPar {
 public:
  using TPar::TPar;
  std::int32_t labelOffset = 0;     // layout units
  std::int32_t pictureScale = 100;  // percent
  std::uint8_t labelAlignment = 0;
};

// The paragraph whose plain text the layout keeps in a cache while it works
// on it (the text is filled at once); GetText and CharAt for it read the cache.
void SetCurrentPar(const TPar* paragraph);
void ClearCurrentPar();

// While one lives, a paragraph made current again finds its text still in the
// cache instead of filling it anew: pagination makes a long paragraph current
// once per page, and filling it each time would cost its length per page.
// Only for work that leaves every paragraph's text as it is.
class TParTextReuse {
 public:
  TParTextReuse();
  ~TParTextReuse();
  TParTextReuse(const TParTextReuse&) = delete;
  TParTextReuse& operator=(const TParTextReuse&) = delete;
};
// Levels of the shared text buffers in use (for tests: balanced releases).
int TextLevelsInUse();

}  // namespace qm
