// The workers through which typed text enters a document: typing at the
// caret or over the selection (with overtype and the Enter rules), inserting
// encoded content, the language typed text gets, typing into several
// selected fragments at once, input-method composition, fast-navigation
// marks, and dropping dragged text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/FormatTypes.h"
#include "core/OptionalService.h"
#include "document/Document.h"
#include "document/Positions.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "layout/ViewGeometry.h"

namespace qm {

class TDoc;
class TField;

// Process-wide typing state.
struct TTypingState {
  bool overwrite = false;  // the insert/overwrite mode
  // The pasted content is selected afterwards.
  bool pasteSelects = false;
  // An input-method composition message is being handled.
  bool composing = false;
};
TTypingState& TypingState();

// The saved selection slot that fast-navigation marks go to.
struct TFastNavSlot {
  TDoc* document = nullptr;
  std::vector<TField*> marks;
};

// Flags of dropping dragged text (command 18).
enum TDropFlag : std::uint32_t {
  kDropSelectPasted = 2,      // the dropped text is selected afterwards
  kDropWholeDocument = 1024,  // written with the saving flag of whole documents
  kDropMove = 8192,           // the source is removed
};

// Flags of the paste request that a drop makes.
enum TDropPasteFlag : std::uint32_t {
  kPasteKeepSelection = 1,  // the selection is not replaced
  kPasteNoSmartSpacing = 2,
};
inline constexpr std::int32_t kDropPasteMode = 3360;

// What a drop hands to the paste: the dragged text as written, and how to
// paste it.
struct TDropPaste {
  std::string data;
  std::uint32_t flags = 0;
  std::int32_t mode = kDropPasteMode;
  // The kind of table selection the text was dragged from; 255 when none.
  std::uint8_t tableSelectionKind = 255;
};

// What typing needs of the program around the document. Every hook may be
// left empty; the comment says what happens then.
struct TTypingServices {
  // The language of the current keyboard layout; 0 when unknown. Empty: unknown.
  TOptionalService<std::int32_t()> keyboardLanguage;
  // The language of the clipboard's content; 0 when it names none. Empty: none.
  TOptionalService<std::int32_t()> clipboardLanguage;
  // Takes the list format off the paragraphs of the selection, as the list
  // command does. Empty: the paragraphs lose list and level only.
  TOptionalService<void(TDoc&)> removeListFormat;
  // Tells the input method to drop its composition. Empty: nothing.
  TOptionalService<void(TDoc&)> cancelInputMethod;
  // The saved selection slot of that number. Empty: marks are listed nowhere.
  TOptionalService<TFastNavSlot*(int slot)> fastNavSlot;
  // Writes the dragged ranges of the document in the form the paste reads
  // (several ranges through a temporary Daderu Vavi document). Empty: a drop
  // changes nothing.
  TOptionalService<std::string(TDoc&, const TCompoundFragment&, std::uint32_t dropFlags)>
      writeDraggedText;
  // Pastes at the caret, inside the open operation. Empty: a drop changes nothing.
  TOptionalService<void(TDoc&, const TDropPaste&)> pasteDropped;
  // The typing animation's pixels: keeps the window's pixels of the
  // rectangle as the background of the frames, and draws one frame (the
  // background, then the character in the format at the animation's origin,
  // corrected by the font's metrics, when it fits). Empty: nothing is drawn.
  TOptionalService<void(TDoc&, const TPixelRect&)> saveAnimationBackground;
  TOptionalService<void(TDoc&, const TTypingAnimation&, const TFontFormat&)> drawAnimationFrame;
};
const TTypingServices& TypingServices();
void SetTypingServices(TTypingServices services);

// Types the text over the first selected range, or at the caret (in
// overwrite mode over the next character, never the paragraph mark). Enter
// at a paragraph's end gives the new paragraph the next style, and on an
// empty list item ends the list. `flags` are InsertText's, over a selection
// ReplaceRangeText's.
void TypeText(TDoc& document, std::u16string_view text, std::uint32_t flags);
// Replaces the first selected range by the content, or inserts it at the caret.
void InsertTextAtCaret(TDoc& document, TInsDelContent content, std::uint32_t flags);
// Before typing over a selection: a whole table cell loses its end mark from
// the selection; several ranges, or a range holding the last mark of a note,
// collapse to the end of the first range.
void PrepareSelectionForTyping(TDoc& document);
// Moves a caret standing on a row-end paragraph, or in a cell a merge
// covers, on to the next paragraph that takes text.
void SkipRowEndAtCaret(TDoc& document);

// The language for typed text: `language` comes in as the caller's choice.
void InputLanguage(TDoc& document, std::int32_t& language);
// The typing format's language, else the language at the selection start.
std::int32_t SelLanguage(TDoc& document);
// Whether a language's texts use the Western code page 1252.
bool LanguageUsesCodePage1252(std::int32_t language);

// Command 83: deletes the selected fragments, leaving a typing-place marker
// at each; the caller then raises the multi-selection typing mode.
void BeginOvertypeMultiSelection(TDoc& document);
// Leaves the mode and asks for the idle update at once.
void EndMultiSelectionTyping(TDoc& document);
// The document side of a typed character: with several fragments selected
// it runs command 83 and enters the mode; in the mode the text goes to every
// place (one undo step with command 83, when that ran for this text);
// otherwise command 13. Each run is an operation of kind "text input".
void TypeInEveryPlace(TDoc& document, std::u16string_view text);

// One frame of the typing animation at the tick count `now` (milliseconds):
// frames 3 to 13 show the character shrinking from eleven steps above its
// size to one step above it, at least 25 ms apart; frame 14 ends it.
void AnimateTypedChar(TDoc& document, std::int64_t now);
// Ends a running animation and repaints its rectangle.
void EndTypingAnimation(TDoc& document);
// The size step of the animation for a character of `size` half-points.
std::int32_t AnimationSizeStep(std::int32_t size);

// Command 84: a fast-navigation mark over each selected fragment (the caret
// when nothing is selected), listed in the slot.
void SetFastNavMarks(TDoc& document, int slot);

// Shows (`text`), replaces or, with none, removes the input method's
// composition in the text; `final`: the text is the result and stays.
void SetImeComposition(TDoc& document, const std::u16string* text, bool final);
void CancelImeComposition(TDoc& document);

// Command 18: the fragment (or the range from sourceStart to sourceEnd) is
// copied, or moved, to the drop position through the paste.
void DropFragment(TDoc& document, const TCompoundFragment* fragment, const TDocPos& sourceStart,
                  std::uint32_t flags, const TDocPos& dropPosition, const TDocPos& sourceEnd);

// Command workers. 12: content = data (TInsDelContent*, taken over), flags =
// B. 13: text = data (std::u16string*), flags = A. 18: fragment = data,
// source start = A, flags = B, drop position = C, source end = D (TDocPos*).
// 83: none. 84: slot = data.
std::uint32_t InsertTextWorker(TDoc& document, const TCommandArgs& args);
std::uint32_t TypeTextWorker(TDoc& document, const TCommandArgs& args);
std::uint32_t DropFragmentWorker(TDoc& document, const TCommandArgs& args);
std::uint32_t BeginOvertypeMultiWorker(TDoc& document, const TCommandArgs& args);
std::uint32_t FastNavMarkWorker(TDoc& document, const TCommandArgs& args);

}  // namespace qm
