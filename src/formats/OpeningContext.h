// The opening context: the state that the open routine and the format
// readers share while one document is read. It holds the source buffer that
// readers scan in place (refilled from a file or taken from a memory block),
// the building state (the current paragraph, the note and header story lists,
// the open fields, the list definitions and character styles read), and the
// services every reader calls to build the document.
//
// The context also opens the source: the file read-only (a copy of it when
// another program holds a write lock on it), format detection over the first
// block and the containers, and the deciphering of encrypted documents. The
// open routine that drives it is TDoc.LoadFromFile (Open.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "core/TabStops.h"
#include "formats/FormatResult.h"
#include "formats/FormatServices.h"

namespace qm {

namespace platform {
class ICompoundStorage;
}

class TDoc;
class TPar;
class TField;
class TAutoList;
struct TListLevel;
class TTableRow;
class TSection;
struct TCellFormat;
struct TRowFormat;

enum TSourceKind : std::uint8_t { kSourceFile = 0, kSourceMemory = 1 };

// A format above plain text asks for the format to be detected.
inline constexpr std::int32_t kDetectFormat = 7;

// Word's field number of a form check box, whose box is drawn from the
// field's data: readers leave its empty result empty, since other programs
// would read a stand-in character as text beside the box.
inline constexpr std::uint8_t kFieldTypeFormCheckBox = 71;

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

// How the document dispatcher opens a document.
enum TOpeningMode : std::uint32_t {
  kOpenReadOnly = 1u << 0,
  // A file another program holds is copied without asking (previews, batch work).
  kOpenCopyWithoutAsking = 1u << 1,
  kOpenTemplate = 1u << 2,
  kOpenFragment = 1u << 3,  // data to paste: its last paragraph mark is dropped
  kOpenRestoringSafeCopy = 1u << 4,
  kOpenKeepStyleLanguage = 1u << 5,
  // A named format that fails its test gives -1 without a question (previews).
  kOpenNoFormatQuestion = 1u << 6,
  // The document is complete (its last paragraph ends with a mark) though
  // it has no window.
  kOpenComplete = 1u << 7,
  // A preview that shows no content: a plain-text reader reads nothing.
  kOpenPreviewNoContent = 1u << 8,
  // Unicode text of the clipboard: plain text is UTF-16 little-endian.
  kOpenUnicodeClipboardText = 1u << 9,
};

// Why an opening read nothing. The reader's own result (its kind of failure
// and the place) goes with it in the options' readResult.
enum class TOpenFailure : std::uint8_t {
  kNothing,
  kCannotOpen,             // the file could not be opened or read, or the user gave up
  kFormatRefused,          // the named format failed its test and was not detected
  kEncryptedNotSupported,  // an encrypted document, and no encryption support installed
  kNoReader,               // the format has no reader in this build
  kReaderFailed,           // the reader failed or the user cancelled it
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
  std::uint32_t mode = 0;  // TOpeningMode bits
  // The document this one is loaded to be inserted into (paste); its
  // bookmark names are taken.
  const TDoc* insertionTarget = nullptr;
  TOpenFailure failure = TOpenFailure::kNothing;  // out
  TFormatResult readResult;                       // out: why reading failed, and where
  // out: the reader met damage after part of the document was read; the
  // part is kept and the user is told.
  TFormatResult partialRead;
  bool openedReadOnly = false;  // out: the file cannot be written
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
  std::int32_t tableSelectionKind = -1;  // -1: none given; 255: no table selection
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
  // Encrypted documents: a plain header, the enciphered body, a check block.
  static constexpr std::int64_t kEncryptedHeaderSize = 42;
  static constexpr std::int64_t kEncryptedMinSize = 59;

  TDocOpeningContext(TDoc& document, TDocOpeningOptions& options);
  ~TDocOpeningContext();
  TDocOpeningContext(const TDocOpeningContext&) = delete;
  TDocOpeningContext& operator=(const TDocOpeningContext&) = delete;

  TDoc& document;
  TDocOpeningOptions& options;

  // ---- Source ----------------------------------------------------------------
  // Opens the options' file read-only and reads the first block. A file that
  // another program holds a write lock on is copied first (asking "File "%s"
  // is used by another program. Make a copy?" unless the opening mode says
  // not to); a file that cannot be opened asks "Cannot open file "%s"." with
  // Retry and Cancel. False when the opening is given up.
  bool OpenSourceFile();
  // Copies the file to a new temporary file and reads from the copy from
  // then on; on failure asks "Error making a copy of file "%s"." with Retry
  // and Cancel. False when cancelled.
  bool MakeCopyOfLockedFile();
  // Reads source bytes at an offset without moving the read position; false
  // when they cannot all be read.
  bool ReadSourceAt(std::int64_t offset, void* data, std::size_t size);
  // Empties the buffer and reads the source again from its first byte;
  // false (with sourceFailure set) when the file cannot be read.
  bool RestartSource();
  // Closes the file; the buffered data stay.
  void CloseSource();
  // Turns on deciphering of what ReadNextBlock reads from the file: the
  // encrypted document's body, from byte 42 on.
  void SetDecipher(std::unique_ptr<IDocumentDecipher> decipher);
  // Takes a copy of the options' memory block: all of it is in the buffer
  // and the source has ended.
  void OpenSourceMemory();
  // Moves the unread bytes to the start and reads the next block behind them.
  // Does nothing once the source has ended. A read error throws
  // EFormatFailure of the input/output kind.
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
  // The byte of the source that the read position stands at.
  std::int64_t SourcePosition() const {
    return bytesBeforeBuffer + static_cast<std::int64_t>(readPos);
  }

  std::size_t readPos = 0;
  std::size_t dataEnd = 0;
  std::size_t refillMark = 0;
  std::int64_t bytesBeforeBuffer = 0;
  std::int64_t sourceSize = 0;
  bool endOfSource = false;
  // Why the source could not be read from its start; done while it could.
  TFormatResult sourceFailure;
  bool detecting = false;
  bool showsProgress = false;  // the status bar follows the reading
  std::u16string pathOpened;
  // The temporary copy of a file another program held; removed with the context.
  std::u16string copyPath;
  bool copyMade = false;
  // Where package readers extract members; made on first use, removed with
  // the context.
  std::u16string tempFolder;

  // ---- Format detection ---------------------------------------------------------
  // The first format whose test passes, in the order RTF, DOCX, encrypted,
  // Word 97-2003, ODT, Windows Write; plain text when none does.
  std::int32_t DetectFormat();
  // The test of one format over the source.
  bool TestFormat(std::int32_t format);
  // A compound file holding an encrypted Office package (a password-protected
  // DOCX), which no reader of this program opens.
  bool IsEncryptedPackage();
  // The name of a version of the Word format older than this program reads
  // (Word for Windows 1.x and 2.0) when the source is one; empty otherwise.
  std::string_view OldWordVersion() const;
  // Why a source that no format test took cannot be read as plain text
  // either: its first bytes name a ZIP archive, a compound file, a Write
  // file or a picture. Done when they name none of these.
  TFormatResult RefusalAsText();
  // The first 1536 bytes of the "WordDocument" stream, read by the Word test.
  std::string wordFib;
  std::uint8_t wordTest = 0;  // 0 not tested, 1 a Word document, 2 not one
  // The compound file a passing Word test opened; the Word reader takes it.
  std::unique_ptr<platform::ICompoundStorage> wordStorage;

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
  std::int32_t paragraphsMade = 0;  // by NewCountedParagraph
  TFontFormat defaultCharFormat{};
  std::int32_t caretPar = 0;
  std::int32_t caretOffset = 0;
  std::int32_t formatToAdopt = kNone;
  TDoc* templateDocument = nullptr;
  bool listTableRead = false;
  bool stylesFlag = true;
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
  // A package member's path as a relative Windows-style path ("/" becomes
  // "\\", doubled separators single); empty for a path that is absolute,
  // names a drive or steps up with "..", which no member may do.
  static std::u16string ZipPathToFilePath(std::u16string_view memberPath);
  // Where a member is extracted inside the folder; empty when refused.
  static std::u16string MemberExtractionPath(std::u16string_view folder,
                                             std::u16string_view memberPath);
  static void ResetCellRecord(TCellFormat& cell);
  // Gives a row a cell for each cell end read beyond its cell count (up to
  // the cells a row holds), each 720 twips wide.
  static void ExtendRowCells(TRowFormat& row, std::int32_t cellEnds);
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
  // Ends an open bookmark at the current place. In an empty paragraph the
  // bookmark does not start, the end goes at the end of the one before.
  void EndOpenBookmark(TField& bookmark);
  // A paragraph in the default format with style 0, counted against the
  // cap on the paragraphs a reader may make ("too large" beyond it).
  std::unique_ptr<TPar> NewCountedParagraph();
  // The same, appended to the main story as the current paragraph.
  void AppendCountedParagraph();

 private:
  void CloseFile();
  bool OpenPath(const std::u16string& path);
  bool WriteLockedByOther() const;
  std::optional<std::string> ZipMember(std::string_view name, std::size_t maxBytes,
                                       std::uint32_t* fullSize);
  bool TestWordDocument();

  std::vector<std::uint8_t> buffer_;
  int fd_ = -1;
  std::unique_ptr<IDocumentDecipher> decipher_;
  std::unordered_map<std::int32_t, TAutoList*> listByOverride_;
  std::unordered_map<TField*, std::size_t> fieldIndex_;
  bool fieldsRemoved_ = false;
};

// Swaps a paragraph list into the document for the time of a story's
// reading (a note, a header, a text box); the current paragraph is the
// document's last one again afterwards.
class TParListScope {
 public:
  TParListScope(TDocOpeningContext& context, std::vector<std::unique_ptr<TPar>>& list);
  ~TParListScope();
  TParListScope(const TParListScope&) = delete;
  TParListScope& operator=(const TParListScope&) = delete;

 private:
  TDocOpeningContext& context_;
  std::vector<std::unique_ptr<TPar>>& list_;
};

// Makes a paragraph ready to end a table row: its text and other marks go,
// the marks of fields that start or end in it stay (their fields point here).
void KeepOnlyFieldMarks(TPar& paragraph);

// A symbol font's characters stand in the private-use block at U+F020 to
// U+F0FF, where other programs look for the font's own codes; the document
// keeps the codes themselves, which every symbol face answers.
char16_t SymbolFontCode(char16_t c, TFontRef font);
// A list level whose label is set in a symbol font keeps that font's own
// codes, as the text does.
void KeepSymbolFontCodes(TListLevel& level);

}  // namespace qm
