// The Word 97-2003 writer's state and routines, shared by its three source
// files: the streams, file information block, stories and their tables
// (WordWriter.cpp); the property lists of runs, paragraphs, rows and sections
// (WordWriterProps.cpp); the style sheet, lists, fonts, document records,
// property sets and pictures (WordWriterRecords.cpp). Not for use outside the
// writer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/FormatTypes.h"
#include "document/Positions.h"
#include "formats/word/WordSprms.h"
#include "formats/word/OfficeDrawing.h"

namespace qm {

class TDoc;
class TPar;
class TField;
class TShape;
class TSection;
class TSaveContext;
class TTableRow;
class TAutoList;
struct TDocSavingOptions;
struct TBorder;

namespace docwrite {

// A growing little-endian byte block (a stream, a table, a property list).
struct TBytes {
  std::string bytes;

  std::size_t Size() const { return bytes.size(); }
  void U8(std::uint32_t value) { bytes.push_back(static_cast<char>(value)); }
  void U16(std::uint32_t value) {
    U8(value);
    U8(value >> 8);
  }
  void U32(std::uint32_t value) {
    U16(value);
    U16(value >> 16);
  }
  void Zeros(std::size_t count) { bytes.append(count, '\0'); }
  void Append(std::string_view more) { bytes.append(more); }
  void Utf16(std::u16string_view text) {
    for (const char16_t unit : text) U16(unit);
  }
  void Put16At(std::size_t at, std::uint32_t value);
  void Put32At(std::size_t at, std::uint32_t value);
  void PadTo(std::size_t multiple) {
    while (bytes.size() % multiple != 0) bytes.push_back('\0');
  }
};

// A property list (grpprl) under construction.
struct TGrpprl : TBytes {
  void Sprm(doc::TSprm sprm) { U16(doc::CodesOf(sprm).word97); }
  void Sprm8(doc::TSprm sprm, std::uint32_t value) {
    Sprm(sprm);
    U8(value);
  }
  void Sprm16(doc::TSprm sprm, std::uint32_t value) {
    Sprm(sprm);
    U16(value);
  }
  void Sprm32(doc::TSprm sprm, std::uint32_t value) {
    Sprm(sprm);
    U32(value);
  }
  // A SPRM whose operand begins with its length byte.
  void SprmVariable(doc::TSprm sprm, std::string_view operand) {
    Sprm(sprm);
    U8(static_cast<std::uint32_t>(operand.size()));
    Append(operand);
  }
};

// One formatting run: it ends at `fcEnd` (it begins where the one before
// it ended) and carries the property list.
struct TFormatRun {
  std::uint32_t fcEnd = 0;
  std::string grpprl;
};

// The formatting-run pages of one kind and their bin table.
struct TFkpPages {
  std::vector<std::string> pages;
  std::vector<std::uint32_t> firstFc;  // of each page
  std::vector<std::uint32_t> lastFc;
};
// Packs the runs (the first beginning at `fcFirst`) into 512-byte pages of
// character (`paragraph` false) or paragraph runs.
TFkpPages PackFkpPages(const std::vector<TFormatRun>& runs, std::uint32_t fcFirst, bool paragraph);

// The sixteen-colour index nearest to a colour (0 for automatic); the
// excluded index is skipped unless the colour matches it exactly.
int NearestBasicColor(std::int32_t color, int excluded = 0);
bool IsBasicColor(std::int32_t color);

// Splits tab changes into sprmPChgTabsPapx operands that keep within the
// format's limits (64 positions each way and 255 bytes an operand).
std::vector<std::string> TabChangeOperands(const std::vector<std::int32_t>& deleted,
                                           const std::vector<std::pair<std::int32_t, int>>& added);

// Font names are cut to what a font table entry holds.
inline constexpr std::size_t kMaxFontNameLength = 64;
// Bookmark names are cut to what the name table holds.
inline constexpr std::size_t kMaxBookmarkNameLength = 255;
// Paragraph property lists from this size on go to the "Data" stream.
inline constexpr std::size_t kHugePapxSize = 481;
// Cells one shading operand holds.
inline constexpr int kShadingCellsPerOperand = 22;

// The Word style indexes of the three styles that exist only for the write.
inline constexpr int kIstdDefaultParagraphFont = 10;
inline constexpr int kIstdFootnoteReference = 11;
inline constexpr int kIstdEndnoteReference = 12;
inline constexpr int kIstdFirstUserStyle = 15;

// The picture data stored for a shape and the record that carries it: the
// backing file's bytes (PNG, JPEG, or the metafile itself), an SVG picture's
// PNG rendering, or a blank picture when there is none.
struct TPictureBlip {
  std::string bytes;
  std::uint8_t blipType = 6;  // 5 JPEG, 6 PNG, 2 EMF, 3 WMF
  std::uint16_t record = 0xF01E;
  std::uint16_t instance = 0x6E0;
  bool metafile = false;
  std::int32_t width = 0, height = 0;  // twips, for a metafile's frame
};
TPictureBlip PictureBlipData(const TShape& shape);
// The BLIP record's body (identifier, tag or metafile header, data).
std::string BlipRecordBody(const TPictureBlip& picture);
// A picture-store entry; with its BLIP inside when `withBlip`.
std::unique_ptr<doc::TEscherRecord> BseRecord(const TPictureBlip& picture, std::uint32_t references,
                                              std::uint32_t delayOffset, bool withBlip);

// A field table of a story: CPs and the two-byte entries.
struct TFieldTable {
  std::vector<std::uint32_t> cps;
  std::vector<std::array<std::uint8_t, 2>> entries;
};

// The cells of a row that a save writes: a range that begins or ends inside
// a row leaves out the cells wholly outside it.
struct TCellSpan {
  int first = 0;
  int last = 0x7FFF;
};

class TWordWriter {
 public:
  explicit TWordWriter(TSaveContext& context);
  TWordWriter(const TWordWriter&) = delete;
  TWordWriter& operator=(const TWordWriter&) = delete;

  // Builds every stream and hands the compound file to the output; throws
  // on failure.
  void Write();

 private:
  // ---- Text and tables (WordWriter.cpp) ------------------------------------------------------
  void Prepare();
  bool NeedsUnicode() const;
  void LocateObjects();
  void WriteText();
  void WriteStoryRange(std::int32_t first, std::int32_t firstOffset, std::int32_t last,
                       std::int32_t lastOffset, int story);
  void WriteParagraph(std::int32_t index, std::int32_t start, std::int32_t end, bool lastOfRange);
  void WriteNoteStory(int noteKind);
  void WriteHeaderStory();
  bool HeaderStoryNeeded() const;
  // The document's sections by their first paragraph.
  std::vector<const TSection*> SectionsInOrder() const;
  void PutChar(char16_t unit);
  void CloseCharRun(std::string_view extra = {});
  void WriteSpecialMark(char16_t unit, std::string_view extra);
  void EndParagraph(char16_t mark);
  void WriteEmptyParagraph();
  // The program's own state in reserved bookmarks: the picture bullets, the
  // caret, the writing target and the collapsed headings.
  void PrepareReservedMarks();
  void AddReservedBookmark(std::u16string name);
  void WriteReservedMarks();
  bool CollapsedHeading(const TPar& paragraph) const;
  std::u16string NextCollapsedName();
  // A drop cap's letters as a paragraph of their own.
  const TField* DropCapOpening(const TPar& paragraph) const;
  std::string DropCapParProps(const TPar& paragraph, const TField& dropCap);
  // After the last paragraph of the range: the row it leaves open, or a
  // selection's extra mark.
  void FinishRange(const TDocRange& range);
  void RangeStart(const TField& field);
  void RangeEnd(const TField& field);
  void AddFieldEntry(std::uint8_t first, std::uint8_t second);
  std::uint32_t Fc() const;
  std::uint32_t StoryCp() const { return cp_ - storyStartCp_; }
  void WritePages();
  void WriteBinTable(const TFkpPages& pages, std::uint32_t firstPage, int fibPair);
  void WriteSections();
  void WriteTextTables();
  void WritePieceTable();
  void WriteFib();
  std::size_t BeginTable(int fibPair);
  void EndTable(int fibPair, std::size_t start);
  void SetFib32(std::size_t offset, std::uint32_t value);
  void SetFib16(std::size_t offset, std::uint32_t value);

  // ---- Property lists (WordWriterProps.cpp) --------------------------------------------------
  void BuildCharProps(const TFontFormat& format, TGrpprl& out) const;
  void BuildParProps(const TParFormat& format, TGrpprl& out, bool forStyle,
                     const TParFormat* styleFormat) const;
  void BuildTabs(const TParFormat& format, TGrpprl& out, bool forStyle,
                 const TParFormat* styleFormat) const;
  // The cells of a row that a save writes.
  TCellSpan WrittenCells(std::int32_t rowEnd) const;
  void BuildRowProps(const TTableRow& row, TGrpprl& out, TCellSpan span = {}) const;
  void BuildSectionProps(const TSection& section, const TSection* previous, TGrpprl& out) const;
  // The paragraph run's list: style index, paragraph SPRMs, and the row's
  // SPRMs for a row end.
  std::string ParagraphRunProps(const TParFormat& own, const TTableRow* row, TCellSpan span = {});

  // ---- Records (WordWriterRecords.cpp) -------------------------------------------------------
  void NumberStyles();
  void NumberFonts();
  void NumberLists();
  void WriteStyleSheet();
  void WriteLists();
  void WriteFontTable();
  void WriteDop();
  void WriteAssociatedStrings();
  std::vector<std::pair<std::string, std::string>> PropertySetStreams() const;
  // A picture bullet is written hidden.
  void WriteInlinePicture(const TShape& shape, bool pictureBullet = false);
  void WriteShapeAnchor(const TShape& shape);
  void WriteDrawingData();
  void WriteShapeTables();

  TSaveContext& ctx_;
  TDoc& doc_;
  TDocSavingOptions& options_;

  TBytes word_;   // "WordDocument"
  TBytes table_;  // "1Table"
  TBytes data_;   // "Data"
  bool dataUsed_ = false;
  bool hasPictures_ = false;
  bool unicode_ = false;
  std::array<char16_t, 256> from1252_{};
  std::unordered_map<char16_t, std::uint8_t> to1252_;

  // Running text state.
  std::uint32_t cp_ = 0;
  std::uint32_t storyStartCp_ = 0;
  int story_ = 0;  // the model's story being written
  std::uint32_t charRunStart_ = 0;
  std::uint32_t parRunStart_ = 0;
  std::vector<TFormatRun> charRuns_;
  std::vector<TFormatRun> parRuns_;
  TFontFormat running_{};
  TFontFormat charBase_{};  // what the runs of the paragraph are compared with
  int noteReference_ = -1;  // the note kind while inside a note reference or mark
  std::string lastParProps_;
  std::vector<const TField*> open_;
  std::vector<const TField*> deferredEnds_;
  bool paragraphEnded_ = false;
  std::unordered_map<const TField*, TDocRange> places_;

  // Tables gathered while the text is written.
  std::array<std::uint32_t, 4> storyLength_{};  // main, footnotes, headers, endnotes
  std::array<TFieldTable, 4> fields_;           // by model story
  struct TBookmark {
    std::u16string name;
    std::uint32_t start = 0;
    int endIndex = -1;
  };
  std::vector<TBookmark> bookmarks_;
  std::unordered_map<const TField*, std::size_t> openBookmarks_;
  std::vector<std::uint32_t> bookmarkEnds_;
  struct TNoteRef {
    std::uint32_t cp;
    const TField* reference;
  };
  std::array<std::vector<TNoteRef>, 2> noteRefs_;  // footnotes, endnotes
  std::array<std::vector<std::uint32_t>, 2> noteTexts_;
  std::vector<std::pair<std::uint32_t, const TSection*>> sectionEnds_;
  std::vector<std::uint32_t> headerCps_;
  bool headerStoryWritten_ = false;

  // Numbers given for the write.
  std::vector<int> istdOfStyle_;
  std::vector<TFontFormat> styleChars_;  // resolved, on the default formats
  std::vector<TParFormat> stylePars_;
  TFontFormat defaultChars_{};
  TParFormat defaultPars_{};
  std::map<std::int32_t, int> fontNumbers_;                     // font reference -> number
  std::vector<std::pair<std::u16string, std::int32_t>> fonts_;  // name, character set
  std::vector<const TAutoList*> lists_;
  std::unordered_map<const TAutoList*, int> listNumbers_;
  std::unordered_map<std::string, std::uint32_t> hugePapx_;

  // The reserved bookmarks: the picture bullets in the order of the lists
  // and levels, and where the bookmarks go (before the last paragraph's mark
  // or the range's end).
  std::vector<const TShape*> pictureBullets_;
  std::map<std::pair<const TAutoList*, int>, int> pictureBulletIndex_;
  std::vector<std::u16string> stateBookmarks_;
  std::int32_t reservedPar_ = -1;
  std::int32_t reservedOffset_ = 0;
  bool reservedWritten_ = false;
  bool collapsedSaved_ = false;
  int collapsedCounter_ = 1;

  // Floating shapes of the main story and the header story.
  struct TFloating {
    const TShape* shape;
    std::uint32_t cp;  // story-relative
    std::int32_t spid;
  };
  std::array<std::vector<TFloating>, 2> floating_;

  std::string fib_;
  std::uint32_t fcMac_ = 0;
};

}  // namespace docwrite
}  // namespace qm
