// The RTF writer's state and routines, shared by its two source files: the
// emitters and the document-level groups (RtfWriter.cpp), and paragraph
// content, formats, fields, tables, pictures and shapes
// (RtfWriterContent.cpp). Not for use outside the writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Formats.h"
#include "core/Styles.h"
#include "document/ContentStream.h"
#include "document/Positions.h"
#include "formats/OutputBuffer.h"
#include "formats/rtf/RtfKeywords.h"
#include "formats/rtf/RtfWriter.h"

namespace qm {

class TDoc;
class TPar;
class TField;
class TShape;
class TSection;
class TStyle;
class TTableRow;
class TAutoList;
struct TListLevel;

// A table border that the row definition writes: one that is set and draws
// a line. An unset border and "none" read back alike, as no border.
inline bool RtfWritesTableBorder(const TBorder& border) {
  return border.style != 0 && border.style != kNoBorder;
}

// A shading percentage as a file gives it (hundredths of a per cent).
inline bool RtfShadingPercentageGiven(std::int32_t percentage) {
  return percentage >= 0 && percentage <= 10000;
}

// One item of a paragraph's content as the writer walks it, in 8 bytes: a
// paragraph of millions of characters costs the writer a small multiple of
// its text.
struct TRtfItem {
  std::int32_t value = 0;  // tags
  std::uint8_t code = 0;   // tags
  bool isTag = false;
  char16_t unit = 0;  // text units

  static TRtfItem Of(const TStreamItem& item) {
    return {item.value, item.code, item.isTag, item.unit};
  }
  bool IsCharacter() const { return !isTag || IsObjectCode(code); }
};
static_assert(sizeof(TRtfItem) == 8);

// A control word of the table, checked when the program is built.
struct TRtfKw {
  int index;
  consteval TRtfKw(const char* word) : index(RtfKw(word)) {}  // NOLINT: implicit on purpose
};

class TRtfWriter {
 public:
  TRtfWriter(TSaveContext& context, TWriteTables tables);
  TRtfWriter(const TRtfWriter&) = delete;
  TRtfWriter& operator=(const TRtfWriter&) = delete;

  // Writes the whole document; throws on failure.
  void Write();

 private:
  // What a field group, a note, a header or a list label puts aside.
  struct TState {
    TFontFormat chars;
    int set;
    TParFormat par;
  };

  struct TFontEntries {
    int first = 0;                              // the number of the font's first entry
    std::array<int, kRtfCharsetCount> bySet{};  // -1 where the font has no entry
  };

  struct TFieldPlace {
    TDocPos start{-1, 0};
    TDocPos end{-1, 0};
  };

  // ---- Output (RtfWriter.cpp) -------------------------------------------------------------
  void Put(char c) { pending_.push_back(c); }
  void Put(std::string_view text) { pending_.append(text); }
  void FlushPending();
  // A character of text: the delimiting blank first when a word needs one.
  void PutTextChar(char c);

  // ---- Emitters (RtfWriter.cpp) -------------------------------------------------------------
  void Word(TRtfKw word);
  // The numbering-style word of a note style from its row of six words.
  void NoteNumbering(std::int32_t style, const std::array<TRtfKw, 6>& words);
  void GroupWord(TRtfKw word);
  void StarWord(TRtfKw word);
  void Toggle(TRtfKw word, bool on);
  void WordInt(TRtfKw word, std::int64_t value);
  void Unicode(char16_t unit);
  void HexByte(std::uint8_t byte);
  // Text as RTF: characters above 127 as Unicode words (Text) or, for 8-bit
  // text, as bytes (hexadecimal unless compact); below that AsciiText.
  void Text(std::u16string_view text);
  void Text8(std::string_view text);
  // One character below 128: a tab as "tab" (hexadecimal in the list
  // table), the group and escape characters escaped, other controls in
  // hexadecimal, the rest as it is.
  void AsciiText(char byte);
  void IntGroup(TRtfKw word, std::int64_t value);
  void DisplayedText(TRtfKw word, std::u16string_view text, bool unicode);
  void StarText(TRtfKw word, std::u16string_view text);
  void RawText(std::string_view text, bool delimiter);
  // The one blank that ends a destination's word before its text.
  void Blank();
  void OpenGroup();
  void CloseGroup();
  void ParagraphEnd();

  // ---- Document level (RtfWriter.cpp) ---------------------------------------------------------
  void WriteEncryptionHeader();
  void WriteSelectedShapes();
  void WriteFontTable();
  void WriteColorTable();
  void WriteStyleSheet();
  void WriteStyleEntry(int index, TStyleResolver& resolver);
  void WriteNoteStyles();
  void WriteListTables();
  void WriteList(const TAutoList& list);
  void WriteListLevel(const TListLevel& level);
  void WriteInfoGroup();
  void WriteDate(TRtfKw word, double value);
  void WriteDocumentProperties();
  void WriteBody();
  void WriteNoteSeparators();
  void Reset();
  void WriteSectionProperties(const TSection& section);
  void WriteHeadersFooters(const TSection& section);
  void WriteHeaderFooter(TRtfKw word, const TField& field);
  void WriteStoryParagraphs(const TField& field, bool dropLastMark);
  void WriteNote(const TField& noteText);
  TState SaveState() const { return {cur_, curSet_, curPar_}; }
  void RestoreState(const TState& state);

  // ---- Lookups (RtfWriter.cpp) ------------------------------------------------------------
  void BuildFontNumbers();
  void LocateObjects();
  int ColorIndex(std::int32_t color) const;
  // The entry number of the font for the set, and the set it carries.
  int FontNumber(TFontRef font, int set, int* entrySet) const;
  bool IsSymbolFont(TFontRef font) const;
  const TSection* SectionOfPar(std::int32_t paragraph) const;
  bool SectionEndsInRange(const TSection& section) const;
  int StyleCount() const;
  bool SavesCaret() const;

  // ---- Formats (RtfWriterContent.cpp) -------------------------------------------------------
  void CharAttr(int slot, std::int32_t value);
  // Writes every slot (from `firstSlot`) where the format differs from the
  // current one and makes it current.
  void CharDiff(const TFontFormat& format, int firstSlot = 0);
  // Every defined attribute of a style or list level.
  void CharDefined(const TFontFormat& format);
  void ParDiff(const TParFormat& next, const TParFormat& old);
  void WriteTabs(std::int32_t tabTable);
  void WriteBorders(std::int32_t borderSet, bool explicitNone);
  void WriteBorder(const TBorder& border, bool withSpacing);
  // Changes the current paragraph format to `next`; true when anything was written.
  bool ParChange(const TParFormat& next);
  bool IsHeadingStyle(std::int32_t styleIndex) const;

  // ---- Paragraphs (RtfWriterContent.cpp) -----------------------------------------------------
  void WriteParagraph(std::int32_t index, std::int32_t start, std::int32_t end);
  void WriteParagraphContent(const TPar& paragraph, std::int32_t index, std::int32_t start,
                             std::int32_t end);
  // What goes before a paragraph's text: a drop cap's frame, or the row
  // definition, the list label and the paragraph format.
  void WriteParagraphOpening(const TPar& paragraph, std::int32_t index, std::int32_t start,
                             const std::vector<TRtfItem>& items);
  // Writes the character format in force at `start` and the range marks
  // before the first character (a whole paragraph); returns the item the
  // text starts at, with `pos` its character.
  std::size_t StartOfContent(const std::vector<TRtfItem>& items, std::int32_t start, bool whole,
                             std::int32_t& pos);
  // A special character, a section, cell or row end, or an inline picture.
  void WriteObjectTag(const TRtfItem& item, std::int32_t index);
  void WriteParagraphFormat(const TPar& paragraph);
  void WriteDropCapStart(const TPar& paragraph, const TField& dropCap);
  void WriteListLabel(const TPar& paragraph);
  void WriteHighChar(char16_t character);
  void WriteSpecial(std::int32_t kind);
  void AfterCharacter();
  bool QualifiesForGroup(const std::vector<TRtfItem>& items, std::size_t at, std::int32_t pos,
                         std::int32_t end) const;
  void RangeMarker(const std::vector<TRtfItem>& items, std::size_t at,
                   const TFontFormat& formatHere, bool whole);
  void FieldStart(const TField& field, const TFontFormat& formatHere, const TFontFormat& inner);
  void FieldEnd(const TField& field);
  void CloseRangeObject(const TField& field);

  // ---- Tables (RtfWriterContent.cpp) ----------------------------------------------------------
  void WriteRowDefinition(std::int32_t index);
  void WriteShadingPattern(TRtfKw colorWord, std::uint32_t color, TRtfKw percentageWord,
                           std::int32_t percentage);
  bool FirstOfRow(std::int32_t index) const;

  // ---- Pictures and shapes (RtfWriterContent.cpp) ------------------------------------------
  void WritePicture(const TShape& shape, bool inlinePicture);
  void WritePictureData(const std::uint8_t* data, std::size_t size, int binaryCounter);
  void WriteShapeProperty(std::string_view name, std::string_view value);
  void WriteShapeProperty(std::string_view name, std::u16string_view value);
  // Opens {\sp{\sn name}{\sv and leaves the value's group open.
  void OpenShapeProperty(std::string_view name);
  void WriteShape(const TShape& shape, std::int32_t anchorPar);

  TSaveContext& ctx_;
  TDoc& doc_;
  TDocSavingOptions& options_;
  TWriteTables tables_;

  std::string pending_;
  bool delimiter_ = false;
  // A "pard" or "plain" was written since the last "uc" (see Unicode).
  bool unicodeCountReset_ = false;

  bool compact_ = false;
  bool nativePictures_ = false;
  bool listTableMode_ = false;
  bool styleSheetMode_ = false;
  bool inListText_ = false;
  int inSymbolField_ = 0;
  bool afterMark_ = false;
  bool trailingGap_ = false;  // the paragraph's last mark is left out (notes)
  // The item of the paragraph being written that is a field's placeholder result.
  static constexpr std::size_t kNoItem = static_cast<std::size_t>(-1);
  std::size_t placeholderItem_ = kNoItem;
  bool collapsedSaved_ = true;

  TFontFormat cur_{};
  int curSet_ = kRtfWesternSet;
  TParFormat curPar_{};
  TFontFormat defaultChars_{};
  TParFormat templatePar_{};
  TFontRef defaultFont_ = 0;

  std::vector<TState> stack_;
  std::vector<const TField*> open_;
  const TField* pendingNote_ = nullptr;
  int defaultFontStyle_ = 0;
  int footnoteRefStyle_ = 0;
  int endnoteRefStyle_ = 0;

  std::unordered_map<TFontRef, TFontEntries> fontNumbers_;
  std::vector<std::pair<TFontRef, int>> fontEntries_;  // (font, set) by number
  std::unordered_map<const TField*, TFieldPlace> places_;
  std::vector<const TSection*> sectionOfPar_;  // main-text paragraphs
  std::unordered_map<const TSection*, std::int32_t> sectionLastPar_;
  std::vector<std::int32_t> rowEndOf_;  // the row-end paragraph of a table paragraph, else -1
  const TSection* firstSection_ = nullptr;
  std::int32_t rangeStartPar_ = 0;
  std::int32_t rangeEndPar_ = 0;
  std::int32_t currentPar_ = -1;
};

}  // namespace qm
