// The primitive text edits that almost every command stands on: inserting
// content or plain text at a position, deleting a range or a fragment with
// everything that hangs on it (range objects, table cells, notes, headers
// and footers of removed sections), replacing a range, smart spacing at the
// joints, keeping note texts in the order of their references, and
// inserting picture files. Every change is a sub-operation of the open undo
// operation; the caret and selection to show afterwards go to the post
// actions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FormatTypes.h"
#include "core/OptionalService.h"
#include "document/Positions.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"

namespace qm {

class TDoc;
class TField;
class TPar;
class TShape;

// Flags of InsertContent and InsertText.
enum TInsertFlag : std::uint32_t {
  kInsertEndsWithFollowingFormat = 1,  // no closing format changes added
  kInsertSelectInserted = 2,
  kInsertNotEditPosition = 4,
  kInsertAdjustSpaces = 64,
  kInsertBreaksInTables = 16384,  // page and column breaks stay breaks in a table
};

// Flags of DeleteRange (and of the replace workers, which pass them on).
enum TDeleteFlag : std::uint32_t {
  kDeleteKeepSelection = 2,  // ReplaceRangeText: keep the selection recorded for afterwards
  kDeleteKeepShapeAnchors = 4,
  kDeleteNoFormatJoin = 8,   // the joined paragraph keeps the last paragraph's format
  kDeleteKeepNotes = 16,     // notes, headers and footers of removed content stay
  kDeleteMarksFromEnd = 32,  // field marks are detached from the end position
  kDeleteAdjustSpaces = 64,
  kDeleteSpacesForWholeWords = 128,  // decide bit 6 per range by word boundaries
  kDeleteKeepFinalMark = 256,        // at the end of the main text (rules in the worker)
  kDeleteWithinParagraph = 512,      // never extend a range over a paragraph mark
  kDeleteListFormatJoin = 2048,
  kDeleteKeepSectionHeaders = 4096,
  kDeleteSelectedShapes = 32768,
};

// Special characters of inserted text: the code unit 12 followed by 0 and a
// break kind makes a section break of that kind.
inline constexpr char16_t kSectionBreakLead = 12;

// The punctuation lists and rules of a language that smart spacing reads.
struct TSpacingRules {
  std::u16string opening = u"([{\u00BF\u00A1\u201C\u201E\u00AB";
  std::u16string closing = u".,;:!?)]}\u2026\u201D\u00BB";
  bool twoSpacesAfterSentence = false;
  char16_t timeSeparator = u':';
};

// The classes of the characters on the two sides of a joint.
enum TJointClass : std::uint8_t {
  kJointBlank = 0,
  kJointOpening = 1,
  kJointClosing = 2,
  kJointOther = 3,
  kJointWord = 4,
};

struct TJointClasses {
  std::uint8_t left = kJointOpening;
  std::uint8_t right = kJointClosing;
};

// What smart spacing did at a joint.
struct TSpaceAdjustment {
  std::int32_t removedBefore = 0;
  std::int32_t removedAfter = 0;
  std::int32_t inserted = 0;
};

// Picture kinds of files: 0 bitmap, 1 and 2 metafiles, 3 JPEG, 4 GIF, 5 PNG,
// 6 SVG; 7 and 8 ask for detection by content.
enum TPictureFileKind : int {
  kPictureBitmap = 0,
  kPictureWmf = 1,
  kPictureEmf = 2,
  kPictureJpeg = 3,
  kPictureGif = 4,
  kPicturePng = 5,
  kPictureSvg = 6,
  kPictureDetect = 7,
  kPictureDetectToo = 8,
};

enum TPictureFileFlag : std::uint32_t {
  kPictureNoMessage = 1,
  kPictureKeepPngFile = 2,  // a PNG file is taken as it is, unchecked
  kPictureFreeAspect = 4,   // the aspect ratio is not locked
  // The picture keeps the file as its backing file (and deletes it with
  // itself) when it is one of the program's own temporary files.
  kPictureBackingFile = 8,
};

// What these workers need of later parts of the program. Every hook may be
// left empty; the comment says what happens then.
struct TInsertDeleteServices {
  // Tidies the table holding the paragraph after an edit. Empty: nothing.
  TOptionalService<void(TDoc&, std::int32_t paragraph)> normalizeTable;
  // Removes the drop caps of the paragraph that are no longer valid. Empty: nothing.
  TOptionalService<void(TDoc&, std::int32_t paragraph)> removeInvalidDropCaps;
  // Resets a story's remaining empty paragraph to its style after the whole
  // story was deleted. Empty: it keeps its format.
  TOptionalService<void(TDoc&, std::int32_t paragraph)> resetStoryParagraph;
  // The smart-spacing rules of a language. Empty: the built-in lists.
  TOptionalService<TSpacingRules(std::int32_t language)> spacingRules;
  // The document-wide switch that lets a cell's last mark be joined. Empty: off.
  TOptionalService<bool(TDoc&)> tableEditingAllowed;
};
const TInsertDeleteServices& InsertDeleteServices();
void SetInsertDeleteServices(TInsertDeleteServices services);

// The formats an insertion at a position uses: the format inserted text
// gets (that of the character before, at a paragraph's start that of its
// first character), and the format in force behind the position.
struct TInsertionFormats {
  TFontFormat insertion{};
  TFontFormat following{};
};
TInsertionFormats PrepareInsertionFormats(TDoc& document, const TDocPos& position);

// Inserts the content at the position, handling the range objects there,
// and returns its end. The caret (and with kInsertSelectInserted the
// selection) for afterwards goes to the post actions.
TDocPos InsertContent(TDoc& document, TInsDelContent content, const TDocPos& position,
                      std::uint32_t flags);
// Encodes the text with the insertion format (the one prepared for the
// position when none is given) and inserts it. 10 and 13 end a paragraph;
// the special characters become their objects; other control codes are
// dropped. A character the current font lacks switches to a font that has
// it, and the next one the starting font has switches back.
void InsertText(TDoc& document, std::u16string_view text, const TDocPos& position,
                std::uint32_t flags, const TFontFormat* insertionFormat = nullptr);
// Deletes each range of the fragment (last first), or start..end without
// one. Ranges that may not be deleted are left. True when something was
// deleted.
bool DeleteRange(TDoc& document, const TCompoundFragment* fragment, const TDocPos& start,
                 const TDocPos& end, std::uint32_t flags);
// Replaces the range by the text; the text takes the look of what it
// replaces, in the language typed text gets.
void ReplaceRangeText(TDoc& document, TDocPos start, TDocPos end, std::uint32_t flags,
                      std::u16string_view text);
void ReplaceRangeContent(TDoc& document, TDocPos start, TDocPos end, std::uint32_t flags,
                         TInsDelContent content);
// Lowers an end that would delete the last paragraph mark of a story.
void KeepFinalParMark(TDoc& document, const TDocPos& start, TDocPos& end, std::uint32_t flags);

// Smart spacing ("Smart Cut & Paste") at one position.
TSpaceAdjustment AdjustSpacesAtJoint(TDoc& document, const TDocPos& position);
TJointClasses JointCharClasses(TDoc& document, std::int32_t paragraph, std::int32_t offset,
                               const TSpacingRules& rules);
TSpacingRules SpacingRulesFor(std::int32_t language);

// Puts the first paragraph into an empty story, with the objects whose marks
// it holds, as one undoable step (inserted content needs a paragraph to go
// before, which an empty story lacks).
void InsertFirstStoryPar(TDoc& document, int story, std::unique_ptr<TPar> paragraph,
                         std::vector<std::unique_ptr<TField>> objects);
// Orders the paragraphs of each note story by the positions of the notes'
// references.
void SortNotesByReference(TDoc& document);

// Loads a picture file into a new shape of the document (not yet placed in
// the text): PNG, JPEG, SVG and metafiles as they are, GIF and bitmap files
// as PNG; when the kind asked for fails, the others are tried. None on
// failure, after the error message unless suppressed. The pictures of an
// encrypted document are kept in memory only.
TShape* InsertPictureFile(TDoc& document, const std::u16string& fileName, int kind,
                          std::uint32_t flags);
// The picture kind that the first bytes of a file show; -1 when none.
int DetectPictureKind(const std::vector<std::uint8_t>& head);
// The picture kind of a file's extension; -1 when none.
int PictureKindOfExtension(std::u16string_view fileName);

// The text area at the caret, twips.
void CaretTextAreaSize(TDoc& document, std::int32_t& width, std::int32_t& height);

// A record that puts a new range object's marks at their places, each after
// `rank` of the marks standing there; not executed.
std::unique_ptr<TInsDelFieldOperation> NewInsDelFieldOperation(
    TDoc& document, std::unique_ptr<TField> field, const TDocPos& startPlace,
    const TDocPos& endPlace, std::int32_t startRank, std::int32_t endRank);
// The ranks that put a mark before or after every mark standing at its place.
inline constexpr std::int32_t kBeforeAllMarks = 0;
inline constexpr std::int32_t kAfterAllMarks = 0x7FFFFFFF;
// Executes that record and marks the field list for rebuilding; the object.
TField* InsertRangeObject(TDoc& document, std::unique_ptr<TField> field, const TDocPos& startPlace,
                          const TDocPos& endPlace, std::int32_t startRank, std::int32_t endRank);

// Command workers. 16: fragment = data, start = A and end = B (TDocPos*),
// flags = C. 17: start = data and end = A (TDocPos*), flags = B, text = C
// (std::u16string*).
std::uint32_t DeleteRangeWorker(TDoc& document, const TCommandArgs& args);
std::uint32_t ReplaceTextWorker(TDoc& document, const TCommandArgs& args);

}  // namespace qm
