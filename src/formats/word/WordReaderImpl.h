// The Word binary reader's state and routines, shared by its source files:
// the container, FIB, piece table and text walk (WordReader.cpp), the
// properties and formatting runs (WordProperties.cpp), the fonts, styles and
// lists (WordStyles.cpp) and the handler of what lies outside the plain text
// (WordTextEvents.h). Not for use outside the reader.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Fonts.h"
#include "core/FormatTypes.h"
#include "formats/word/WordSprms.h"
#include "formats/word/WordStructures.h"
#include "formats/word/WordTableProps.h"
#include "formats/FormatResult.h"
#include "formats/OpeningContext.h"
#include "platform/base/CompoundFile.h"

namespace qm {

class TDoc;
class TPar;
class TStyle;
class TStyleList;
struct TListLevel;

namespace doc {

class IWordTextEvents;

// Story numbers in the order of the FIB's story lengths.
enum TWordStory : int {
  kWordMain = 0,
  kWordFootnotes = 1,
  kWordHeaders = 2,
  kWordAnnotations = 3,
  kWordEndnotes = 4,
  kWordTextBoxes = 5,
  kWordHeaderTextBoxes = 6,
};
inline constexpr int kWordStoryCount = 7;

// The character properties of a run: the 23 slots of a character format,
// then the values below. Every value starts undefined (kUndefined).
enum TCharValue : int {
  kCharSpecial = 23,  // fSpec
  kCharSymbol = 24,   // font index in the low 16 bits, character in the high 16 bits
  kCharObject = 25,
  kCharData = 26,
  kCharOle2 = 27,
  kCharPictureLocation = 28,
  kCharObjectLocation = 29,
  kCharDeleted = 31,
  kCharEastAsianFont = 32,
  kCharEastAsianHint = 33,
  kCharCharset = 34,
};
inline constexpr int kCharValueCount = 35;
using TCharRecord = std::array<std::int32_t, kCharValueCount>;

// The paragraph properties of a run: the paragraph format and what the
// format has no attribute for, the row properties among them.
struct TParRecord {
  TParFormat format;
  std::int32_t rowEnd = kUndefined;  // fTtp
  std::int32_t dropCap = kUndefined;
  std::int32_t dropCapDistance = kUndefined;
  TWordRowPropsSlot row;
};

// The cached FKP page and run of one kind of formatting run.
struct TRunCache {
  TFkpKind kind = TFkpKind::kChpx;
  TBinTable bins;
  std::vector<std::uint8_t> page;
  std::optional<std::uint32_t> pageNumber;
  std::optional<TFkpRun> run;
  std::size_t runProperties = 0;
  bool fallback = false;
};

class TWordReader {
 public:
  explicit TWordReader(TDocOpeningContext& context);
  ~TWordReader();
  TWordReader(const TWordReader&) = delete;
  TWordReader& operator=(const TWordReader&) = delete;

  // Reads the document; throws EFormatFailure when it cannot.
  void Read();

  // ---- What the handler of the text events uses ------------------------------------
  TDocOpeningContext& Context() { return ctx_; }
  TDoc& Document() { return doc_; }
  bool IsWord97() const { return word97_; }
  const TFib& Fib() const { return *fib_; }
  std::span<const std::uint8_t> Dop() const { return dop_; }
  std::int32_t StoryLength(int story) const {
    return storyLengths_[static_cast<std::size_t>(story)];
  }
  std::int32_t StoryStart(int story) const;
  int CurrentStory() const { return story_; }
  std::int32_t CurrentCp() const { return cp_; }
  // The table stream block of a FIB pair; empty when the pair is empty.
  std::vector<std::uint8_t> ReadTable(TFibField field);
  std::vector<std::uint8_t> ReadTableBlock(std::uint32_t fc, std::int32_t lcb, const char* what);
  platform::ICompoundStream& DataStream() { return *data_; }
  platform::ICompoundStorage& Storage() { return *storage_; }
  // The system's code page, in which some tables keep 8-bit text.
  int AnsiCodePage() const { return ansiCodePage_; }
  platform::ICompoundStream& MainStream() { return *main_; }
  // The wanted character properties of the current run and its code page.
  const TCharRecord& RunChars() const { return wantedChars_; }
  const TFontFormat& WantedFormat() const { return wantedFormat_; }
  // The paragraph properties at the current character.
  const TParRecord& WantedPar() const { return wantedPar_; }
  // The SPRMs of the current piece's property modifier; empty without one.
  std::span<const std::uint8_t> PieceModifier() const { return modifier_; }
  // A picture scale (per mille, horizontal and vertical) that the piece's
  // modifier gives; 0 for none.
  const std::array<std::int32_t, 2>& PictureScale() const { return pictureScale_; }
  int RunCodePage() const { return codePage_; }
  // The registered font of a font index; 0 beyond the font table.
  TFontRef FontOfIndex(std::uint32_t index) const;
  std::size_t FontCount() const { return fonts_.size(); }

  // Text and tags into the current paragraph.
  void AppendChar(char16_t character);
  void AppendSpecial(std::int32_t kind);
  void AppendTag(int code, std::int32_t value);
  void FlushText();
  // Ends the current paragraph; a new one becomes current.
  void EndParagraph(bool withMark);
  // After a paragraph end: the properties at the next character.
  void RefreshAfterParagraph();
  // Ends the current paragraph with a mark when it holds text: a story or
  // note whose last mark is lost (a field left open swallows it, a damaged
  // file) keeps its text in a paragraph of its own, and whatever comes next
  // starts after it.
  void CloseParagraphLeftOpen();
  // Decodes one 8-bit character of the run's code page.
  char16_t DecodeByte(std::uint8_t byte) const;
  // Exactly `length` bytes of a stream; throws EFormatFailure when they are not there.
  std::vector<std::uint8_t> ReadStreamBlock(platform::ICompoundStream& stream, std::uint64_t offset,
                                            std::uint64_t length, const char* what);
  bool TablesKept() const;
  bool SingleSection() const;

  // ---- Properties (WordProperties.cpp) ----------------------------------------------
  enum TRunKinds : unsigned { kParKind = 1, kCharKind = 2, kPictureKind = 4 };
  void ApplyCharSprm(const TSprmItem& sprm, TCharRecord& record);
  void ApplyParSprm(const TSprmItem& sprm, TParRecord& record, bool styleMode);
  void ReadChpx(std::span<const std::uint8_t> grpprl, TCharRecord& record);
  void ReadPapx(std::span<const std::uint8_t> data, TParRecord& record, bool styleMode);
  void ReadBinTables();
  bool LookupParProps(std::uint32_t offset);
  bool LookupCharProps(std::uint32_t offset);
  void BuildRunFormats(unsigned kinds);
  void EmitCharFormat();
  void StoreParFormat();
  static void ClearCharRecord(TCharRecord& record);
  static void ClearParRecord(TParRecord& record);

 private:
  // ---- Container and text (WordReader.cpp) ---------------------------------------------
  void OpenStreams();
  void ReadDop();
  void ReadPieceTable();
  void ReadSectionEnds();
  void ReadStories();
  void ReadStory(int story);
  void ReadTextRun(const TPiece& piece, int story);
  void PlaceChar(char16_t character);
  bool IsSectionEnd(std::int32_t cp, std::size_t& section) const;
  void DropTrailingSectionBreak();
  void ReportProgress();

  // ---- Properties (WordProperties.cpp) ------------------------------------------------
  bool LookupRunProps(TRunCache& cache, std::uint32_t offset);
  bool LoadFkpPage(TRunCache& cache, std::uint32_t page);
  bool LoadFkpRun(TRunCache& cache, std::uint32_t offset);
  void ParseRunProperties(TRunCache& cache);
  void ApplyModifier(unsigned kinds);
  void MergeCharToggles(TFontFormat& format, const TCharRecord& record) const;
  static void SetCharToggle(TCharRecord& record, int slot, std::int32_t value);
  void ApplyCharStyle(std::uint32_t identifier, TCharRecord& record);
  void ResetRunFormatToStyle(int styleIndex);
  void ApplyChgTabs(const TSprmItem& sprm, TParRecord& record, bool styleMode, bool papx);
  void ApplyBorder(int side, const TBorder& border);
  void ApplyHugePapx(const TSprmItem& sprm, TParRecord& record, bool styleMode);
  void ApplyEastAsianHint();
  void ChooseCodePage();
  void ResolveParagraphStyle();

  // ---- Fonts, styles and lists (WordStyles.cpp) ----------------------------------------
  void ReadFontTable();
  void ReadStyleSheet();
  void ReadStyles(std::span<const std::uint8_t> stsh, TStyleList& list, int kind);
  void ReadListTables();
  void ReadListLevel(std::span<const std::uint8_t> bytes, std::size_t& at, TListLevel& level);
  void ApplyListOverride(std::uint32_t ilfo, TParRecord& record);
  void ApplyOldNumbering(const TSprmItem& sprm, TParRecord& record);

  TDocOpeningContext& ctx_;
  TDoc& doc_;
  std::unique_ptr<platform::ICompoundStorage> storage_;
  std::unique_ptr<platform::ICompoundStream> main_;
  std::unique_ptr<platform::ICompoundStream> tableOwned_;
  std::unique_ptr<platform::ICompoundStream> dataOwned_;
  platform::ICompoundStream* table_ = nullptr;
  platform::ICompoundStream* data_ = nullptr;
  std::unique_ptr<TFib> fib_;
  bool word97_ = true;
  bool complex_ = false;
  std::vector<std::uint8_t> dop_;
  std::array<std::int32_t, kWordStoryCount> storyLengths_{};
  std::unique_ptr<IWordTextEvents> events_;

  // The piece table and the modifier of the piece being read.
  std::vector<std::uint8_t> clx_;
  TPieceTable pieces_;
  std::span<const std::uint8_t> modifier_;
  std::array<std::uint8_t, 3> singleModifier_{};
  bool inModifier_ = false;
  std::vector<std::int32_t> sectionEnds_;

  // Fonts by font index.
  std::vector<TFontRef> fonts_;
  std::vector<std::int32_t> charsets_;

  // Runs and the formats wanted and written.
  TRunCache chpx_;
  TRunCache papx_;
  TCharRecord runChars_{};
  TParRecord runPar_;
  TFontFormat parStyleChars_{};
  TCharRecord wantedChars_{};
  TFontFormat wantedFormat_{};
  TParRecord wantedPar_;
  TFontFormat runningFormat_{};
  std::array<std::int32_t, 2> pictureScale_{};
  int codePage_ = 1252;
  int ansiCodePage_ = 1252;
  // The high half of the code page last decoded.
  mutable int decodedPage_ = 0;
  mutable std::array<char16_t, 128> highBytes_{};
  // The paragraph style that a piece modifier's character style resolves against.
  int modifierParStyle_ = 0;
  bool bordersChanged_ = false;
  bool inHugePapx_ = false;
  bool ignoreNextAnld_ = false;
  // Picture bullets of the list level being read.
  bool pictureBullet_ = false;
  std::int32_t pictureBulletIndex_ = 0;
  // The style being read and its based-on style.
  TStyle* styleRead_ = nullptr;
  const TStyle* styleBase_ = nullptr;

  // The walk over the text.
  int story_ = kWordMain;
  std::int32_t cp_ = 0;
  std::u16string pendingText_;
  std::vector<std::uint8_t> textBuffer_;
  std::int32_t paragraphsMade_ = 0;
  std::int32_t progressTotal_ = 0;
  // The stream offset of the character after the one being placed, and
  // whether it belongs to the same run.
  std::uint32_t nextOffset_ = 0;
  bool nextInRun_ = false;
  // A field begin without the special property: its code is skipped.
  bool skippingFieldCode_ = false;
};

}  // namespace doc

}  // namespace qm
