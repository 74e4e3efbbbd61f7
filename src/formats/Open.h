// Opening a document: TDoc.LoadFromFile, the one routine through which every
// opener reads a document from a file or a block of memory (format test or
// detection, one reader, the story assembly, the passes after reading, the
// caret), the readers it dispatches to, and the reader-side passes that turn
// the program's reserved bookmarks back into state.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "formats/OpeningContext.h"

namespace qm {

class TDoc;

// A format reader: reads the context's source into its document and says
// how that went: done, or the kind of failure and where it was found
// (FormatResult.h). It shows no message; the open routine does. RTF,
// encrypted documents and plain text are built in; the other readers
// install theirs. SetFormatReader gives back the reader it replaced (empty
// when there was none); an empty reader takes the format's out.
using TFormatReader = std::function<TFormatResult(TDocOpeningContext& context)>;
TFormatReader SetFormatReader(std::int32_t format, TFormatReader reader);
bool HasFormatReader(std::int32_t format);

// TDoc.LoadFromFile: fills a new document (holding its one empty paragraph
// and one section) from the options' file or memory block. The file is only
// ever opened for reading. False when nothing was read; the options then
// say why (failure, and the reader's result with its kind and place) and
// their format is -1. The user is told of failures with the texts of the UI
// table by their kind (damaged, unsupported version, encrypted,
// input/output, internal), unless the reader was cancelled.
bool LoadFromFile(TDoc& document, TDocOpeningOptions& options);

// The format detection would find for a file (it is opened read-only and
// nothing is read beyond what the tests need); -1 when it cannot be opened.
std::int32_t DetectFileFormat(const std::u16string& path);

// ---- Reader-side passes ----------------------------------------------------------------

// The names of the reserved bookmarks through which the program's own state
// travels in Word 97-2003 documents; the last three are followed by numbers.
inline constexpr std::u16string_view kPictureBulletsBookmark = u"_PictureBullets";
inline constexpr std::u16string_view kCursorPosPrefix = u"_CursorPos_";
inline constexpr std::u16string_view kWritingTargetPrefix = u"_WritingTarget_";
inline constexpr std::u16string_view kCollapsedPrefix = u"_collapsedh_";

// The extra bytes of a list level that a reader sets for a level showing a
// picture bullet: byte 0 is 1, bytes 1 and 2 the index (little-endian) of
// its picture in the "_PictureBullets" bookmark.
inline constexpr int kLevelExtraPictureBullet = 0;
inline constexpr int kLevelExtraPictureIndex = 1;

// The pictures inside the bookmark "_PictureBullets" become the picture
// bullets of the list levels that show one, and the bookmark's range is
// removed from the text.
void RestorePictureBullets(TDoc& document);
// Word 97-2003 documents: the caret ("_CursorPos_"), the writing target
// ("_WritingTarget_") and the collapsed headings ("_collapsedh_") travel in
// bookmarks, which are removed.
void RestoreSavedPositions(TDocOpeningContext& context);
// Corrects bookmark names, and gives a bookmark whose name the insertion
// target already uses a name of its own ("_xqv" and a number, at most 40
// characters); references in PAGEREF, NOTEREF and HYPERLINK fields follow.
void RenameClashingBookmarks(TDocOpeningContext& context);

}  // namespace qm
