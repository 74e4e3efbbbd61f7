// What caret movement, the selection and the statistics need of the parts
// that come after layout (folding of headings, spelling as you type, the
// memory of edit positions, AutoCorrect's lists, the find panel, sounds,
// the occurrence highlight, the progress bar), as hooks those parts install,
// and the options of the settings that these routines read. Every hook may
// be left empty; its comment says what happens then.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/FormatTypes.h"
#include "core/OptionalService.h"
#include "document/Positions.h"

namespace qm {

class TDoc;

struct TSelectionServices {
  // ---- Collapsed headings ----
  // The heading whose collapsed body hides the paragraph (for a note's
  // paragraph: the one hiding its reference), or kNone. Empty: nothing is hidden.
  TOptionalService<std::int32_t(TDoc&, std::int32_t paragraph)> collapsedHeadingOf;
  // Shows the heading's body again. Empty: nothing to show.
  TOptionalService<void(TDoc&, std::int32_t heading)> expandHeading;
  // The runs of hidden paragraphs, first and last of each, in order. Empty: none.
  TOptionalService<std::vector<TDocRange>(TDoc&)> collapsedRanges;

  // ---- Spelling as you type, edit positions, the occurrence highlight ----
  // A word waiting to be checked near the old caret is checked now that the
  // caret left it. Empty: nothing waits.
  TOptionalService<void(TDoc&, const TDocPos& oldCaret)> commitPendingSpelling;
  // The caret after a key or mouse move, for Go Back. Empty: not remembered.
  TOptionalService<void(TDoc&)> rememberEditPosition;
  // The selected word for the highlight of its occurrences. Empty: none shown.
  TOptionalService<void(TDoc&)> captureSelectedWord;
  // The find panel's marks on the selection are cleared. Empty: there are none.
  TOptionalService<void(TDoc&)> clearFindMarks;

  // ---- Typing ----
  // The language typed text gets (the keyboard's, a chosen one). Empty: the
  // typing format keeps its own.
  TOptionalService<std::int32_t(TDoc&)> inputLanguage;
  // Merges what the Format Brush carries (a character format, a highlight or
  // a font colour) into the insertion format. Empty: the brush is off.
  TOptionalService<void(TDoc&, TFontFormat& insertFormat)> applyFormatBrush;

  // ---- AutoCorrect's lists ----
  // The extension (without its dot) is among "Supp&orted File Extensions...".
  // Empty: none is.
  TOptionalService<bool(std::u16string_view extension)> isSupportedFileExtension;
  // The word (with its full stop) is a sentence-capitalisation exception of
  // the language. Empty: none is.
  TOptionalService<bool(std::int32_t language, std::u16string_view word)> isSentenceException;

  // ---- The application ----
  // Plays a sound event. Empty: silence.
  TOptionalService<void(int event)> playSound;
  // Shows the statistics message with its title (UTF-8, lines separated by
  // CR). Empty: the user-interface service's information box.
  TOptionalService<void(const std::string& title, const std::string& text)> showStatistics;
  // The main window's progress bar. Empty: none shown.
  TOptionalService<void(const std::string& text, std::int32_t maximum)> showProgress;
  TOptionalService<void(std::int32_t position)> stepProgress;
  TOptionalService<void()> hideProgress;
};

const TSelectionServices& SelectionServices();
void SetSelectionServices(TSelectionServices services);

// The options of the settings that caret movement reads.
struct TCaretMoveOptions {
  // "&Treat Internet addresses as words"
  bool addressesAsWords = false;
  // "Dis&crete scrolling": navigation keys scroll in larger steps.
  bool discreteScrolling = false;
  // "Enable toolbar auto&hide": the hidden toolbar panel slides over the text.
  bool toolbarAutoHide = false;
};
TCaretMoveOptions& CaretMoveOptions();

// The sound event the statistics message plays.
inline constexpr int kSoundStatistics = 2160;

}  // namespace qm
