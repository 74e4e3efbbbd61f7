// The opening context: the state that the open routine and the format
// readers share while one document is read. It holds the source buffer that
// readers scan in place (refilled from a file or taken from a memory block),
// the building state (the current paragraph, the note and header story lists,
// the open fields, the list definitions and character styles read), and the
// services every reader calls to build the document.
//
// Format detection, copies of locked files, encrypted documents, the open
// routine itself and its passes after the reader live with the open routine;
// this context offers the seams they need (OpenSourceFile, OpenSourceMemory,
// BeginReading, HandOverStories).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Formats.h"
#include "core/Styles.h"
#include "core/TabStops.h"

namespace qm {

class TDoc;
class TPar;
class TField;
class TAutoList;
class TTableRow;
class TSection;
struct TCellFormat;

enum TSourceKind : std::uint8_t { kSourceFile = 0, kSourceMemory = 1 };

// A format above plain text asks for the format to be detected.
inline constexpr std::int32_t kDetectFormat = 7;

// Where a document is loaded to be inserted (paste); 0 for a document opened
// on its own. The document model will carry these as the document's
// insertion flags; until then the caller states them here.
enum TLoadTarget : std::uint8_t {
  kLoadIntoOtherStory = 1,  // a note, a header or a footer
  kLoadIntoHeaderFooter = 2,
  kLoadIntoNote = 4,
  kLoadIntoTableCell = 8,
  kLoadWithoutTables = 16,  // the target keeps no tables
};

struct TDocOpeningOptions {
  std::uint8_t sourceKind = kSourceFile;
  // In: the format to read, or above 6 to detect it. Out: the format read,
  // -1 when the opening was abandoned.
  std::int32_t format = kDetectFormat;
  std::u16string fileName;  // source kind 0, a POSIX path
  std::uint32_t blockSize = 0;
  const std::uint8_t* block = nullptr;  // source kind 1; never written to
  std::int32_t parCount = 0;            // out
  std::uint8_t loadTarget = 0;          // TLoadTarget bits
  // The loading option that gives RTF documents the program's default language.
  bool rtfTakesProgramLanguage = false;
  // The program's option for collapsible headings; collapsed headings read
  // from a file are kept only while it is 0.
  std::int32_t collapsibleHeadings = 0;
};

// Opening an RTF document held in memory.
void InitOpeningOptions(TDocOpeningOptions& options, const std::uint8_t* data, std::uint32_t size);

// Settings a reader finds for which the document object has no member yet;
// the open routine applies them.
struct TReadDocSettings {
  bool widowControl = false;
  std::int32_t writingTargetKind = 0;
  std::int32_t writingTarget = 0;
  std::int32_t writingTargetRelativeTo = 0;
  std::int32_t tableSelectionKind = 255;  // 255: none given
  bool holdsSelectedShape = false;
  // Sections whose settings are complete ("sectfullsaved").
  std::vector<const TSection*> fullySavedSections;
};

// The fields whose start mark has been written and whose end mark has not,
// in the order they were opened. Closing any of them costs the same.
class TOpenFieldList {
 public:
  void Push(TField* field);
  // False when the field is not open.
  bool Remove(TField* field);
  bool Contains(TField* field) const { return where_.contains(field); }
  bool Empty() const { return where_.empty(); }
  TField* Last() const;
  // The open fields, the last opened first.
  std::vector<TField*> FromLast() const;

 private:
  std::vector<TField*> fields_;  // nullptr where a field was closed
  std::unordered_map<TField*, std::size_t> where_;
};

class TDocOpeningContext {
 public:
  // The source buffer: 64 KiB, refilled in blocks of at most 32 KiB.
  static constexpr std::size_t kBufferSize = 0x10000;
  static constexpr std::size_t kBlockSize = 0x8000;
  // A reader may look this far beyond the end of the data: zero bytes.
  static constexpr std::size_t kLookAhead = 4;
  static constexpr std::size_t kRefillDistance = 64;

  TDocOpeningContext(TDoc& document, TDocOpeningOptions& options);
  ~TDocOpeningContext();
  TDocOpeningContext(const TDocOpeningContext&) = delete;
  TDocOpeningContext& operator=(const TDocOpeningContext&) = delete;

  TDoc& document;
  TDocOpeningOptions& options;

  // ---- Source ----------------------------------------------------------------
  // Opens the options' file for reading and reads the first block; false when
  // the file cannot be opened or read (nothing is shown).
  bool OpenSourceFile();
  // Takes a copy of the options' memory block: all of it is in the buffer
  // and the source has ended.
  void OpenSourceMemory();
  // Moves the unread bytes to the start and reads the next block behind them.
  // Does nothing once the source has ended. A read error shows "Error reading
  // file "%s"." and ends the opening with the silent abort.
  void ReadNextBlock();
  // Refills when the read position has passed the refill mark.
  void RefillIfNeeded() {
    if (readPos > refillMark) ReadNextBlock();
  }
  // No byte is left to read.
  bool SourceEnded() const { return readPos >= dataEnd && endOfSource; }

  std::uint8_t* buffer() { return buffer_.data(); }
  std::uint8_t* ReadPtr() { return buffer_.data() + readPos; }
  // The byte at the read position plus `ahead`; 0 beyond the data.
  std::uint8_t Peek(std::size_t ahead = 0) const {
    return readPos + ahead < dataEnd ? buffer_[readPos + ahead] : 0;
  }
  std::size_t Available() const { return dataEnd > readPos ? dataEnd - readPos : 0; }

  std::size_t readPos = 0;
  std::size_t dataEnd = 0;
  std::size_t refillMark = 0;
  std::int64_t bytesBeforeBuffer = 0;
  std::int64_t sourceSize = 0;
  bool endOfSource = false;
  bool detecting = false;
  std::u16string pathOpened;

  // ---- Building state ---------------------------------------------------------
  // Sets the state a reader starts from: the document's first paragraph is
  // current, the lists are empty, the formats are the program's defaults.
  void BeginReading();
  // Appends the note and header-and-footer paragraphs after the main text,
  // sets the story lengths, and counts the paragraphs read.
  void HandOverStories();

  // Always the last paragraph of the story being read.
  TPar* currentPar = nullptr;
  // Stories 1 to 3: footnotes, endnotes, headers and footers.
  std::array<std::vector<std::unique_ptr<TPar>>, 3> storyPars;
  TOpenFieldList openFields;
  std::vector<TField*> fieldsToRemove;
  // The definitions as the file gives them; the document gets copies.
  std::vector<std::unique_ptr<TAutoList>> listDefsRead;
  // Character styles read (they do not join the document's style list).
  TStyleList charStyles;
  TTabTable tabs;
  std::uint8_t pendingTabAlignment = 0;
  std::uint8_t pendingTabLeader = 0;
  TBorderSet borderSet{};
  TParFormat defaultParFormat{};
  TFontFormat defaultCharFormat{};
  std::int32_t caretPar = 0;
  std::int32_t caretOffset = 0;
  std::int32_t formatToAdopt = kNone;
  TDoc* templateDocument = nullptr;
  bool listTableRead = false;
  bool stylesFlag = true;
  bool result = false;
  TReadDocSettings settings;
  // The rows that row-end tags carry. The document takes them over once it
  // keeps a row list of its own.
  std::vector<std::unique_ptr<TTableRow>> tableRows;
  // The names of the bookmarks made so far.
  std::unordered_set<std::u16string> bookmarkNames;

  // ---- Services for the readers ----------------------------------------------------
  // A character other than 0 into the current paragraph.
  void AppendChar(char16_t character);
  void AppendText(std::u16string_view text);
  void AppendSpecial(std::int32_t kind);
  // Appends the character as a special character when it is one.
  bool AppendSpecialChar(char16_t character);
  // The field's start mark is among the tags before the first character of
  // the current paragraph.
  bool FieldStartsParagraph(const TField& field) const;
  // Writes the end marks of the fields still open, the last opened first,
  // and drops the removed entries of the document's field list.
  void CloseOpenFields();
  // Adds the override number to the document's list with the identifier;
  // false when none has it.
  bool AddListOverride(std::int32_t listId, std::int32_t overrideNumber);
  // The document's list that paragraphs refer to by the override number; the
  // one added last wins. nullptr when none.
  TAutoList* ListOfOverride(std::int32_t overrideNumber) const;
  // Appends a list definition to the document (the override lookups follow it).
  TAutoList& AddDocumentList(std::unique_ptr<TAutoList> list);

  static std::int32_t LanguageFromNumber(std::int32_t number);
  static std::u16string ZipPathToFilePath(std::u16string_view memberPath);
  static void ResetCellRecord(TCellFormat& cell);
  static std::int32_t ToggleToParValue(std::int32_t value);
  // The index of the last style of the list whose file number is the
  // identifier; 0 when none.
  static int StyleIndexOfId(const TStyleList& list, std::int32_t identifier);
  // The next-style references of the document's styles, read as file
  // numbers (kNone when none was given), become style indices.
  void LinkNextStyles();
  // Repairs names, cuts based-on cycles and resolves toggles in every style.
  void FixStyleChains();
  // Turns a field instruction into a field whose start mark is appended to
  // the current paragraph; nullptr when no field was made. Type 255 takes
  // the type from the instruction's first word.
  TField* AddFieldFromCode(std::u16string_view instruction, std::uint8_t fieldType, bool dropIndex);
  // Adds a field to the document's list.
  TField& AddDocumentField(std::unique_ptr<TField> field);
  // Takes a field out of the document (its marks are the caller's); the
  // entry is dropped by CloseOpenFields.
  void RemoveDocumentField(TField* field);

 private:
  void CloseFile();

  std::vector<std::uint8_t> buffer_;
  int fd_ = -1;
  std::unordered_map<std::int32_t, TAutoList*> listByOverride_;
  std::unordered_map<TField*, std::size_t> fieldIndex_;
  bool fieldsRemoved_ = false;
};

}  // namespace qm
