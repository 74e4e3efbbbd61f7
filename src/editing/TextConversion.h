// Changing the case of selected text (upper, lower, inverted, sentence and
// heading case) in place, character for character, so that the formatting
// switches and range-object marks between the characters stay where they
// are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "document/Positions.h"

namespace qm {

class TDoc;

enum TConvertMode : std::uint8_t {
  kConvertKeyboardLayout = 0,
  kConvertUpper = 1,
  kConvertLower = 2,
  kConvertInvert = 3,
  kConvertSentence = 4,
  kConvertHeading = 5,
};

// The selection (its copy) is put back after the conversion.
inline constexpr std::uint32_t kConvertRestoreSelection = 1;

// Carries sentence case across the paragraphs of one conversion: whether a
// letter was capitalised yet.
struct TCaseState {
  bool capitalised = false;
};

// Converts UTF-16 text code point by code point with the simple (one to one)
// case mappings. A mapping that would change the number of code units keeps
// the character, so offsets into the text stay valid. Sentences end after
// ".", "!" or "?" followed by a blank or the end.
void ConvertCase(std::u16string& text, TConvertMode mode, TCaseState& state);

// The switch between keyboard layouts that mode 0 asks for.
struct TLayoutChoice {
  std::int32_t kind = 0;  // 0 current to previous, 1 confirmed by the user, 2 explicit
  std::int32_t from = 0, to = 0;
};

class TLayoutManager;

// What the keyboard-layout conversion needs of the desktop. Empty hooks: no
// layouts (the conversion does nothing), the pair is taken as offered, and
// the active layout stays.
struct TTextConversionServices {
  std::function<TLayoutManager*()> layouts;
  // The layout dialog: confirms or changes the pair; false cancels.
  std::function<bool(TLayoutChoice&)> confirmLayouts;
  // Makes the layout at this index of the list the active one.
  std::function<void(int index)> activateLayout;
};
void SetTextConversionServices(TTextConversionServices services);

// Command 23 over the range, else the fragment, else the word (sentence
// for sentence case) at the caret. Returns false when nothing was converted.
bool ConvertText(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                 TConvertMode mode, std::uint32_t flags, const TLayoutChoice* layout);

void InstallTextConversionWorker();

}  // namespace qm
