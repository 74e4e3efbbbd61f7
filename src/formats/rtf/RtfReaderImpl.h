// The RTF reader's state and routines, shared by its two source files: the
// groups, control words and text (RtfReader.cpp) and the destinations
// (RtfDestinations.cpp). Not for use outside the reader.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Fonts.h"
#include "core/Formats.h"
#include "document/TableRows.h"
#include "formats/FormatResult.h"
#include "formats/OpeningContext.h"
#include "formats/rtf/RtfKeywords.h"
#include "platform/base/Limits.h"

namespace qm {

class TDoc;
class TPar;
class TField;
class TShape;
class TShapeProps;
class TAutoList;
class TSection;
class TStyle;
struct TListLevel;

// Input that the reader will not read further: a limit exceeded, or data
// that claims more than the file holds. The reader's result names the place.
class ERtfInput : public EFormatFailure {
 public:
  explicit ERtfInput(const std::string& detail)
      : EFormatFailure(TFormatFailure::kDamaged, detail) {}
};

// More of something than the caps allow: the file may be sound, it is too
// large to open.
class ERtfTooLarge : public EFormatFailure {
 public:
  explicit ERtfTooLarge(const std::string& detail)
      : EFormatFailure(TFormatFailure::kTooLarge, detail) {}
};

class TRtfReader {
 public:
  explicit TRtfReader(TDocOpeningContext& context);
  ~TRtfReader();
  TRtfReader(const TRtfReader&) = delete;
  TRtfReader& operator=(const TRtfReader&) = delete;

  // Reads the document; false after any error.
  TFormatResult Read();

 private:
  // Group flags.
  enum : std::uint16_t {
    kMacCharset = 0x0001,
    kInStylesheet = 0x0002,
    kInNote = 0x0004,
    kNoteIsEndnote = 0x0008,
    kInHeaderFooter = 0x0010,
    kSkipText = 0x0020,
    kInTocResult = 0x0040,
    kInFieldInst = 0x0080,
    kInListPicture = 0x0100,
    kInListOverride = 0x0200,
    kOverrideStartAt = 0x0400,
    kInShape = 0x0800,
    kInPicture = 0x1000,
    kBordersChanged = 0x2000,
    kDropCapJoined = 0x4000,
    kInDestText = 0x8000,
  };

  // A scanned control word, taken out of the buffer (the buffer moves when
  // it is refilled).
  struct TWord {
    int index = -1;
    std::int32_t param = 0;
    bool hasParam = false;
    std::int32_t ParamOr1() const { return hasParam ? param : 1; }
  };

  struct TGroupState {
    TFontFormat charFormat;
    std::int32_t charset;
    TParFormat parFormat;
    std::int32_t fallbackCount;
    bool skip;
  };

  struct TFontInfo {
    std::int32_t number = 0;
    TFontRef font = 0;
    std::u16string name;
    std::int32_t charset = kUndefined;
  };

  // A list level as a list override gives it: fields not given stay so.
  struct TOverrideLevel {
    std::int32_t startValue = kUndefined;
    std::int32_t numberingStyle = kUndefined;
    std::int32_t alignment = 255;
    std::int32_t followChar = 255;
    std::int32_t noRestart = 255;
    std::int32_t legal = 255;
    std::int32_t pictureIndex = kUndefined;
    bool textGiven = false;
    std::u16string levelText;
    TFontFormat charFormat{};
    TParFormat parFormat{};
  };

  // What a stylesheet entry says of itself besides its formats.
  struct TStyleEntry {
    bool characterStyle = false;
    bool discard = false;
    bool numbered = false;
    std::int32_t number = 0;
    std::int32_t basedOn = kNone;
    std::int32_t next = kNone;
  };

  struct TListOverride {
    std::int32_t listId = kUndefined;
    std::int32_t number = 0;
    std::array<TOverrideLevel, 9> levels;
    int levelIndex = 0;
  };

  // Where the last border word pointed.
  enum class TBorderTarget : std::uint8_t { kUnset, kParagraph, kCell, kRow };

  // The story state that headers, footers, notes and text boxes save.
  struct TStorySave {
    std::unique_ptr<TTableRow> rowDef;
    TCellFormat cellDef;
    std::int32_t cellEnds;
  };

  // ---- Source (RtfReader.cpp) -----------------------------------------------------
  std::uint8_t* Buf() { return ctx_.buffer(); }
  std::size_t& Pos() { return ctx_.readPos; }
  std::uint8_t At(std::size_t ahead = 0) { return Buf()[Pos() + ahead]; }
  bool Ended() const { return ctx_.SourceEnded(); }
  void Refill() { ctx_.RefillIfNeeded(); }
  bool AtControlWord() { return RtfControlCharClass(Buf() + Pos()) != 0; }
  // At a backslash followed by a letter: scans the word and moves past it.
  TWord ReadWord();
  // The keyword index of a scanned word, with the words of nested tables
  // taken as the words the reader reads them as; -1 for an unknown word.
  static int KeywordIndex(const TRtfWord& scanned);
  // Passes over `count` bytes, refilling as needed; false when the source
  // ended first.
  bool SkipBytes(std::int64_t count);

  // ---- Groups (RtfReader.cpp) ------------------------------------------------------
  class TDepthGuard;
  void ReadRtfGroup(bool push);
  // The destination index of the group at the read position ("{\word" or
  // "{\*\word"), -1 when it is none; `ignorable` tells the starred form.
  int IsRtfDestination(bool* ignorable = nullptr);
  int StarredWordIndex();
  void SkipRtfGroup();
  void PushRtfGroupState();
  void PopRtfGroupState();
  // Reads a destination's text up to its closing "}" (not consumed).
  void ReadRtfText(std::u16string* wide, std::string* narrow, char16_t stop = 0);
  void ReadDestinationText(std::u16string* wide, std::string* narrow);

  // ---- Text (RtfReader.cpp) ---------------------------------------------------------
  int RtfTextCodePage() const;
  static std::size_t CountRtfTextBytes(const std::uint8_t* bytes, std::size_t length);
  void AppendTextRun();
  void AppendHexRun();
  void AppendDecodedBytes(std::uint8_t* bytes, std::size_t count);
  void AppendBodyChar(char16_t character);
  char16_t ReadRtfUnicodeChar(std::int32_t param);
  // While destination text is read, characters go to it instead of the body.
  void AppendToText(char16_t character);
  void AppendBytesToText(const std::uint8_t* bytes, std::size_t count);

  // ---- Control words (RtfReader.cpp) --------------------------------------------
  void DispatchRtfWord(const TWord& word, TFontFormat& charFormat, TParFormat& parFormat);
  bool DispatchCharWord(const TWord& word, TFontFormat& charFormat);
  bool DispatchParWord(const TWord& word, TParFormat& parFormat);
  bool DispatchSpecialWord(const TWord& word);
  bool DispatchTableWord(const TWord& word);
  bool DispatchRowWord(const TWord& word);
  bool DispatchCellWord(const TWord& word);
  bool DispatchSectionWord(const TWord& word);
  bool DispatchDocumentWord(const TWord& word);
  bool DispatchDocumentSettingWord(const TWord& word);
  bool DispatchInfoWord(const TWord& word);
  bool DispatchProgramStateWord(const TWord& word);
  bool DispatchBorderWord(const TWord& word);
  bool DispatchListWord(const TWord& word, TParFormat& parFormat);
  bool DispatchShapeWord(const TWord& word);
  void SetCharSlot(TFontFormat& format, int slot, std::int32_t value, bool checkTocRule = true);
  bool IsCurrentFormat(const TFontFormat& format) const { return &format == &charFormat_; }
  bool IsCurrentParFormat(const TParFormat& format) const;
  void ResetCharFormatPlain(TFontFormat& format);
  void Pard(TParFormat& format);
  void FlushTabsAndBorders(TParFormat& format);
  TBorder* SelectedBorder();
  // Fills one field of the selected border, once per border word.
  enum : std::uint8_t { kBorderWidth = 1, kBorderStyle = 2, kBorderColor = 4, kBorderSpacing = 8 };
  void FillBorder(std::uint8_t field, std::int32_t value);
  void SetPageParam(int field, std::int32_t value);
  void SetNoteOption(int field, std::int32_t value);

  // Paragraph, cell, row and section ends.
  void EndParagraphWord();
  void CellWord();
  void RowWord();
  void SectWord();
  void NewParagraph();
  bool MakeDropCap();
  bool TablesKept() const;
  bool InsertingIntoStoryOrCell() const;
  void CheckParagraphBudget();

  // Fonts, colours and styles.
  std::size_t RtfFontIndex(std::int32_t number) const;
  const TFontInfo& DefaultFontEntry() const;
  std::int32_t RtfColor(std::int32_t index) const;
  int StyleIndexOfNumber(std::int32_t number);

  // ---- Destinations (RtfDestinations.cpp) ------------------------------------------
  void ReadRTFDestination(int keyword);
  // Steps past the group's "{", a "*" and the destination's word.
  void EnterDestination();
  // The destinations by what they hold: each reads the group and returns
  // true when the keyword is one of its own and is read here; false leaves
  // the group to be skipped.
  bool ReadTableDestination(int keyword);
  bool ReadStoryDestination(int keyword);
  bool ReadFieldDestination(int keyword);
  bool ReadObjectDestination(int keyword);
  bool ReadInfoDestination(int keyword);
  // Reads the rest of the destination group as ordinary content.
  void ReadAsContent(bool push);
  void ReadFontTable();
  void ReadFontEntry(TFontInfo& entry, bool ownGroup);
  void ReadColorTable();
  void ReadStylesheet();
  void ReadStyleEntry();
  void ReadStyleName(TStyle& style);
  void ReadStyleOverrides(TStyle& style);
  void ReadHotKey(TStyle& style);
  void FinishStyleEntry(std::unique_ptr<TStyle> style, const TStyleEntry& entry);
  void ReadListTable();
  void ReadList();
  void ReadListLevel();
  void ReadLevelText();
  void ReadListOverride();
  void ReadLfoLevel();
  void ReadListPicture();
  void ReadOldNumbering();
  void ReadField();
  void ReadFieldInstruction();
  void FinishField(TField* field, bool emptyResult, const TPar* startPar);
  void ReadBookmarkStart();
  void ReadBookmarkEnd();
  void ReadIndexEntry();
  void ReadHeaderFooter(int slot);
  void ReadFootnote();
  void ReadNoteSeparator(bool endnote);
  // What a picture group says of its data: the kind, the metafile's mode
  // and extent, the picture's size and its goal size.
  struct TPictureHeader {
    std::uint8_t kind = kGraphicNone;
    bool windowsMetafile = false;
    std::int32_t mapMode = 8;
    std::int32_t pictureWidth = 0, pictureHeight = 0;
    std::int32_t goalWidth = 0, goalHeight = 0;
  };
  void ReadPicture();
  // The words and data of the picture group up to its end.
  void ReadPictureGroup(TShape& shape, TPictureHeader& header);
  void ApplyPictureWord(const TWord& word, TShape& shape, TPictureHeader& header);
  // Gives the shape the picture read (a horizontal line needs none); false
  // when there is none to give.
  bool AttachPictureData(TShape& shape, const TPictureHeader& header,
                         const std::vector<std::uint8_t>*& headerData);
  // The goal size, else the size the picture's own header or the group gives.
  void SetNaturalPictureSize(TShape& shape, const TPictureHeader& header,
                             const std::vector<std::uint8_t>* headerData);
  void ReadBinaryData(const TWord& word);
  std::size_t ReadRtfHexData(std::vector<std::uint8_t>& data);
  bool AttachPicture(TShape& shape);
  void ReadShape();
  static bool StandsInLine(const TShapeProps& props, bool markedInLine);
  void ReadShapeProperty();
  void ReadTextBox();
  void ReadUnicodePair();
  void ReadUnicodeAlternative();
  void ReadInfoText(std::u16string& target);
  void ReadDate(double& target);
  void ReadHexDestination();
  void ReadAutoSaveFormat();
  bool RtfNotesSuppressed() const;
  std::unique_ptr<TPar> NewStoryParagraph();
  void SaveStory(TStorySave& save);
  void RestoreStory(TStorySave& save);
  void AddInlineShape(std::unique_ptr<TShape> shape);
  TListLevel* CurrentListLevel();

  // ---- State ----------------------------------------------------------------------------
  TDocOpeningContext& ctx_;
  TDoc& doc_;

  std::uint16_t flags_ = 0;
  TFontFormat charFormat_{};
  std::int32_t charset_ = 0;
  std::int32_t ansiCodePage_ = 1252;
  std::int32_t destCodePage_ = 1252;
  std::int32_t fallbackCount_ = 1;
  std::vector<TGroupState> stack_;
  int depth_ = 0;      // group states pushed
  int recursion_ = 0;  // nested group readers

  std::vector<TFontInfo> fonts_;
  TFontInfo defaultFont_;
  std::ptrdiff_t defaultFontIndex_ = -1;  // in fonts_, -1: the built-in entry
  std::vector<std::int32_t> colors_;

  TSection* section_ = nullptr;
  std::unique_ptr<TTableRow> rowDef_;
  std::int32_t cellEnds_ = 0;
  // The current paragraph's table nesting ("itap"): 1 in an outer cell.
  std::int32_t paragraphNesting_ = 1;
  TCellFormat cellDef_{};
  TBorderTarget borderTarget_ = TBorderTarget::kUnset;
  int borderSide_ = 0;
  std::uint8_t borderFieldsUsed_ = 0;  // bits: width, style, colour, spacing
  std::uint8_t bordersTouched_ = 0;    // sides of the paragraph set changed since the flush

  std::int32_t parShading_ = 0;
  std::int32_t parPatternColor_ = kAutoColor;
  std::int32_t charShading_ = 0;
  std::int32_t charPatternColor_ = kAutoColor;
  std::int32_t dropCapKind_ = 0;
  std::int32_t dropCapLines_ = 0;
  std::int32_t dropCapDistance_ = 0;
  const TPar* dropCapPar_ = nullptr;  // the paragraph that became a drop cap
  std::int32_t docLanguage_ = 1033;
  std::int32_t column_ = 0;
  std::array<std::int32_t, 6> date_{};  // year, month, day, hour, minute, second

  // Lists.
  TAutoList* listRead_ = nullptr;          // the definition read last
  int levelsRead_ = 0;                     // levels of listRead_ read so far
  TOverrideLevel* levelRecord_ = nullptr;  // the level being read
  bool readingListLevel_ = false;
  TListOverride override_;
  std::vector<TShape*> listPictures_;

  // Fields, shapes, pictures.
  TField* currentField_ = nullptr;
  std::unique_ptr<TShape> shape_;  // the shape being read
  TShape* propTarget_ = nullptr;   // the shape that shape properties go to
  bool shapeInLine_ = false;       // the shape being read is marked as standing in the line
  bool shapeIsPictureHolder_ = false;
  std::vector<std::uint8_t> pictureData_;
  std::vector<std::uint8_t> pictureData2_;
  std::uint8_t pictureKind2_ = 255;
  std::string shapePropName_;
  std::string textBefore_;
  std::string textAfter_;
  std::unordered_map<std::u16string, TField*> bookmarks_;
  std::unordered_map<const TField*, const TPar*> bookmarkStartPar_;

  // Styles.
  TStyle* styleRead_ = nullptr;  // the style the stylesheet entry fills
  std::unordered_map<std::int32_t, int> styleByNumber_;
  std::unordered_map<std::int32_t, int> charStyleByNumber_;
  int charStyleMapCount_ = -1;
  // Styles added by the stylesheet with the based-on number they gave.
  std::vector<std::pair<int, std::int32_t>> pendingBasedOn_;
  int styleMapCount_ = -1;

  // Destination text.
  std::u16string* textWide_ = nullptr;
  std::string* textNarrow_ = nullptr;

  // Scratch.
  std::u16string scratch_;
  std::int32_t paragraphsMade_ = 0;
  std::int32_t picturesMade_ = 0;
};

// Bounds the recursion of the group readers.
class TRtfReader::TDepthGuard {
 public:
  explicit TDepthGuard(TRtfReader& reader) : reader_(reader) {
    if (++reader_.recursion_ > limits::kMaxRtfGroupDepth) {
      --reader_.recursion_;
      throw ERtfInput("RTF groups nested too deeply");
    }
  }
  ~TDepthGuard() { --reader_.recursion_; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;

 private:
  TRtfReader& reader_;
};

}  // namespace qm
