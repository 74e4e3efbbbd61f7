// Paste and the copy's rendering: content from the clipboard (or a clip
// history item), a file, a block of RTF or one character is read into a
// scratch document without a window, turned into content of the target
// (its styles, lists and pictures carried over) and inserted at the caret
// or over the selection, with smart spacing where whole words were copied.
// A copy writes the selection in the formats the clipboard offers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/Positions.h"
#include "document/Undo.h"
#include "editing/Clipboard.h"
#include "editing/CommandDispatcher.h"
#include "editing/Typing.h"

namespace qm {

class TDoc;
class TAutoList;

enum TPasteSource : std::uint8_t {
  kPasteFromClipboard = 0,  // or the clip history item in paste
  kPasteFromFile = 1,
  kPasteFromMemory = 2,  // a block of RTF
  kPasteCharacter = 3,
};

// The paste modes this unit runs; the table modes come with table pasting.
inline constexpr std::int32_t kPasteCommand = 3360;
inline constexpr std::int32_t kPasteAsEnvironment = 3380;  // plain text, formatted like the target

// A paste request. Flags are TDropPasteFlag's (keep the selection, no smart
// spacing for a memory source).
struct TPasteRequest {
  std::uint8_t source = kPasteFromClipboard;
  std::uint8_t flags = 0;
  std::int32_t command = kPasteCommand;
  // The clipboard format asked for; empty picks the best one.
  std::string format;
  std::string memory;      // source 2: the RTF
  char32_t character = 0;  // source 3
  std::u16string text;     // source 1: the file name; source 3: the font name
  // Set by the paste command: pasted floating shapes move off the shapes
  // already on the caret's page.
  bool asPasteCommand = false;
  // A clip inserted from the clip library or as a horizontal line: it takes
  // the look of the text around it (unless `keepClipFormat`, the clip was
  // inserted with Ctrl held), and its property, date and count fields are
  // brought up to date.
  bool clipInsertion = false;
  bool keepClipFormat = false;
};

// What a paste read.
struct TPasteRead {
  bool failed = true;
  bool picture = false;
  bool asText = false;
  std::int32_t parCount = 0;
  std::string format;
};

// TDoc.Paste: reads the request's source and inserts it inside the open
// operation. An empty, unreadable or missing source changes nothing.
void Paste(TDoc& document, const TPasteRequest& request);

// TDoc.InsertDocument: the source's main text as content for the target:
// `wholeParagraphs` paragraphs with their marks, then the next paragraph's
// text without its mark. The styles the taken paragraphs use and the target
// lacks are imported, and the source's lists join the target's (undo steps
// of the open operation); pictures, range objects and table rows move from
// the source to the target with the content. `addedLists` gets the lists
// that taken paragraphs use directly (not through a style), which
// MergeInsertedLists may join to adjacent lists once the content is in.
TInsDelContent InsertDocument(TDoc& target, TDoc& source, std::int32_t wholeParagraphs,
                              std::vector<TAutoList*>* addedLists = nullptr);

// Reads RTF (or, with `plainText`, UTF-8 text) into a new scratch document
// that will be inserted into `target`; false when nothing was read.
bool LoadScratchDocument(TDoc& scratch, const TDoc& target, std::string_view bytes, bool plainText,
                         std::int32_t& parCount);

// Writes the range of the document into memory in the format (0 RTF, 6
// UTF-8 text); empty when nothing was written.
// `extraFlags`: saving flags beside the copy flag (kSaveSelection for the
// clip library).
std::string WriteRangeToMemory(TDoc& document, const TDocRange& range, std::int32_t format,
                               std::uint8_t extraFlags = 0);

// The formats of a copy of the selection, in the order they are offered:
// RTF and the Unicode text, or a single picture's PNG instead of the text,
// then the own-data marker and the language. `formatsOff` holds the
// unchecked TClipCopyFormat entries. None when nothing is selected.
std::vector<TClipFormat> RenderSelection(TDoc& document, std::uint32_t formatsOff);

// The own-data word of a copy of the document's selection.
std::uint16_t OwnDataOfSelection(TDoc& document);

// TDoc.InsertSymbol and TDoc.InsertFile: a paste of one character (in the
// font named, empty for the current one) and of a file.
void InsertSymbol(TDoc& document, char32_t character, const std::u16string& fontName);
void InsertFile(TDoc& document, const std::u16string& fileName);

// Fills the typing hooks that move dragged text through RTF and the paste
// and read the clipboard's language, where they are still empty.
void AddClipboardTransfers(TTypingServices& services);

// Command 14: the request = data (TPasteRequest*).
std::uint32_t PasteWorker(TDoc& document, const TCommandArgs& args);
// Command 46: the character = data, its font = A (const std::u16string*,
// null or empty: the current font).
std::uint32_t InsertSymbolWorker(TDoc& document, const TCommandArgs& args);

}  // namespace qm
