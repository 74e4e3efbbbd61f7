// Writing a document: the saving options, the format codes with their names
// and extensions, the check that a format can be written without losing
// formatting, and TDoc.WriteDocument, which runs the writer of the format
// into a file (replaced atomically) or into a block of memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "document/Document.h"
#include "document/Positions.h"
#include "formats/FormatResult.h"

namespace qm {

class TSaveContext;

// HTML: read from the clipboard, written through saving flag 2.
inline constexpr std::int32_t kFormatHTML = 0xF000;

enum TSaveTarget : std::uint8_t { kTargetFile = 0, kTargetMemory = 1 };

enum TSaveFlag : std::uint8_t {
  kSaveCopy = 0x01,  // the document's saved state and revision time stay
  kSaveHtml = 0x02,
  kSaveNoMarkAfterRow = 0x04,
  kSaveRowOpen = 0x08,
  kSaveNoRangeObjects = 0x10,
  kSaveSelectedShapes = 0x20,
  kSaveNoDocumentGroups = 0x40,
  // The range is a selection saved on its own (Save Selection As, the clip
  // library): a range that ends at the end of its paragraph keeps one more
  // paragraph mark, so that its last paragraph reads back whole.
  kSaveSelection = 0x80,
};

// What a save writes for, which the progress caption names.
enum TSavePurpose : std::uint8_t { kSaveDocument = 0, kSaveSafeCopy = 1, kSaveBackup = 2 };

// Results of WriteDocument and the writers.
enum TWriteResult : std::uint8_t { kWriteDone = 0, kWriteFailed = 2 };

struct TDocSavingOptions {
  std::uint8_t target = kTargetFile;
  std::uint8_t lineBreaks = 0;  // plain text: TLineBreakStyle
  std::uint8_t flags = 0;       // TSaveFlag bits
  std::uint8_t purpose = kSaveDocument;
  // The paragraphs and offsets to write; the hint fields are ignored.
  TDocRange range{};
  std::int32_t format = 0;
  std::int32_t encoding = 0;  // plain text: TTextEncoding
  // Memory target: the bytes are appended here.
  std::string memory;
  // File target: the file written; empty writes the document's own file.
  std::u16string fileName;
  // The document's own name when it is written under another (copies, Safe
  // Copies), for the progress caption and the Safe Copy record.
  std::u16string ownFileName;
  // Out: what the writer reported, the kind and place of a failure.
  TFormatResult result;
};

// From the first character of the main text to the end of its last paragraph.
TDocRange WholeDocumentRange(const TDoc& document);

// Whether a save records the caret of the main text and the writing target
// with the document: a Safe Copy and the clip library always do; otherwise
// the caret when the option "Save cursor position" is on and the save is no
// copy, the writing target when the save is no copy or a backup.
bool SaveRecordsCaret(const TDoc& document, const TDocSavingOptions& options);
bool SaveRecordsWritingTarget(const TDoc& document, const TDocSavingOptions& options);
// The caret of the main text: while a header or footer is edited, the one
// put aside on entering it.
TDocPos MainTextCaret(const TDoc& document);

// Names of the formats 0..6 (6 and above: plain text): the UI display name,
// the short name written into backups, the extension with its dot.
std::string FormatDisplayName(std::int32_t format);
std::string_view FormatShortName(std::int32_t format);
std::string_view FormatExtension(std::int32_t format);
// The format of a file name's extension (ignoring case); -1 when none has it.
std::int32_t FormatOfExtension(std::u16string_view fileName);
// The format is written by this program (a writer is installed for it).
bool CanWriteFormat(std::int32_t format);

// The writer of a format: writes the context's range; a failure says its
// kind (TFormatResult). RTF, encrypted documents and plain text are built
// in; the other writers install theirs.
using TFormatWriter = std::function<TFormatResult(TSaveContext& context)>;
void SetFormatWriter(std::int32_t format, TFormatWriter writer);

// TDoc.WriteDocument: writes the range in the format to the target. A file
// is replaced only when the whole write succeeded (the new bytes go to a
// temporary file in the same folder, are flushed and renamed over it), so a
// failed or interrupted save leaves the previous file as it was. A file that
// cannot be written asks "Error writing file "%s"." with Retry and Cancel;
// other failures ask nothing and leave their kind in the options' result.
// Returns 0 or 2.
std::uint8_t WriteDocument(TDoc& document, TDocSavingOptions& options);

// TDoc.CheckSaveFormat: true when the caller is to offer another format,
// after telling the user that the format cannot be written, or that writing
// it loses formatting and the user chose another (`range`: the part to be
// written, nullptr for the whole document).
bool CheckSaveFormat(TDoc& document, const TDocRange* range, std::int32_t format);

// The formatting that a plain-text save of the range loses: mixed
// paragraph or character formats, objects or range marks.
bool PlainTextLosesFormatting(const TDoc& document, const TDocRange* range);

}  // namespace qm
