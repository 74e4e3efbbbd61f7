// Typed characters and Alt codes.
#include "ui/input/TypedChars.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "core/ProgramState.h"
#include "core/Sounds.h"
#include "core/text/CodePages.h"
#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/DocWindow.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "editing/CommandDispatcher.h"
#include "editing/FontFallback.h"
#include "editing/Typing.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/KeyCodes.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/input/DocKeys.h"

namespace qm {

namespace {

constexpr std::int32_t kUsEnglish = 1033;
constexpr char16_t kOptionalHyphen = 31;
// The key-click events of the keys typed; 12000 is the plain click.
constexpr std::int32_t kSoundKeyClick = 12000;
constexpr std::int32_t kSoundSpace = 12300;

// Codes 1 to 31 typed without a leading zero show the PC's glyphs for them.
constexpr char16_t kOemControlGlyphs[31] = {
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC,
    0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The number the digits spell, or none (no digit, a non-digit, too big).
std::optional<std::uint32_t> ReadNumber(std::u16string_view digits, int base) {
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const char16_t c : digits) {
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// A code point that may stand in text: no surrogate half, no non-character
// of the BMP's end.
bool IsTypableCode(std::uint32_t code) {
  return code >= 32 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE &&
         code != 0xFFFF;
}

std::u16string Utf16Of(char32_t character) {
  std::u16string text;
  if (character >= 0x10000) {
    const char32_t v = character - 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
  } else {
    text.push_back(static_cast<char16_t>(character));
  }
  return text;
}

std::int32_t KeyboardLanguage() {
  if (const auto& language = TypedCharServices().keyboardLanguage) return language();
  if (const std::int32_t value = TypingServices().keyboardLanguage.Call().value_or(0)) return value;
  return kUsEnglish;
}

void PlaySound(std::int32_t event) {
  if (const auto& play = TypedCharServices().playSound) {
    play(event);
  } else {
    CommandContext().PlaySoundEvent(event);
  }
}

// The click of a typed key by its key code.
std::int32_t KeyClickEvent(int keyCode) {
  if (keyCode == 32) return kSoundSpace;
  if (keyCode >= 48 && keyCode <= 57) return 12152 + keyCode;
  if (keyCode >= 65 && keyCode <= 90) return 12035 + keyCode;
  if (keyCode >= 97 && keyCode <= 122) return 12003 + keyCode;
  return kSoundKeyClick;
}

// The key's own sound when the scheme or an override has one, else the
// default key's, which a typewriter set plays by the character; none (0)
// while the user has typing sounds switched off.
std::int32_t TypingSoundEvent(int keyCode) {
  const std::int32_t own = KeyClickEvent(keyCode);
  TSoundManager* sounds = SoundManager();
  if (!sounds) return own;
  if (!sounds->TypingSoundsEnabled()) return 0;
  sounds->lastKeyCharacter = static_cast<std::uint32_t>(keyCode);
  return own == kSoundKeyClick || sounds->HasSound(own, false) ? own : kSoundKeyClick;
}

// The paragraph text before the caret and the selection, for Alt+X.
struct TAltXRange {
  TDocPos start;
  TDocPos end;
  std::u16string text;
};

std::u16string ParText(TDoc& doc, std::int32_t paragraph, std::int32_t from, std::int32_t to) {
  std::u16string text;
  const TPar& par = doc.Par(paragraph);
  for (std::int32_t i = from; i < to; ++i) text.push_back(par.CharAt(i));
  return text;
}

// Selects the character (a pair whole) before the caret, or the selection,
// and types its code in hexadecimal in its place.
bool ReplaceCharByCode(TDoc& doc, const TAltXRange& range) {
  std::u16string_view text = range.text;
  char32_t code = 0;
  if (text.size() == 1 && !IsHighSurrogate(text[0]) && !IsLowSurrogate(text[0])) {
    code = text[0];
  } else if (text.size() == 2 && IsHighSurrogate(text[0]) && IsLowSurrogate(text[1])) {
    code = 0x10000 + ((char32_t{text[0]} - 0xD800) << 10) + (char32_t{text[1]} - 0xDC00);
  } else {
    return false;
  }
  if (code < 32) return false;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%.4x", static_cast<unsigned>(code));
  std::u16string typed = Utf8ToUtf16(digits);
  Select(doc, range.start.paragraph, range.start.offset, 0, range.end.offset, range.end.paragraph);
  PerformCommand(doc, dcTypeText, &typed, 0);
  return doc.Flag(kFlagLastCommandRecorded);
}

// Alt+X: the code before the caret (or selected) becomes its character,
// or a lone character its code.
bool ToggleCodeAndChar(TDoc& doc, TDocKeyboard* keyboard) {
  const bool selected = HasSelection(doc);
  TAltXRange range;
  if (selected) {
    if (doc.Selection.Count() != 1) return false;
    const TDocRange bounds = FragmentBounds(doc.Selection);
    if (bounds.start.paragraph != bounds.end.paragraph) return false;
    range.start = bounds.start;
    range.end = bounds.end;
  } else {
    if (doc.Caret.offset == 0) return false;
    range.end = doc.Caret;
    range.start = MakePos(doc.Caret.paragraph, std::max(doc.Caret.offset - 4, 0));
    while (range.start.offset < range.end.offset &&
           !IsHexDigit(doc.Par(range.start.paragraph).CharAt(range.start.offset))) {
      ++range.start.offset;
    }
    // Only the run of hexadecimal digits that ends at the caret.
    for (std::int32_t i = range.end.offset; i > range.start.offset; --i) {
      if (!IsHexDigit(doc.Par(range.start.paragraph).CharAt(i - 1))) {
        range.start.offset = i;
        break;
      }
    }
  }
  range.text = ParText(doc, range.start.paragraph, range.start.offset, range.end.offset);
  const bool allHex = std::all_of(range.text.begin(), range.text.end(), IsHexDigit);
  if (range.text.size() < 2 || !allHex) {
    if (!selected) {
      const std::int32_t offset = doc.Caret.offset;
      const TPar& par = doc.Par(doc.Caret.paragraph);
      // A pair is taken whole, never its second half alone.
      const bool pair = offset >= 2 && IsLowSurrogate(par.CharAt(offset - 1)) &&
                        IsHighSurrogate(par.CharAt(offset - 2));
      range.start = MakePos(doc.Caret.paragraph, offset - (pair ? 2 : 1));
      range.end = doc.Caret;
      range.text = ParText(doc, range.start.paragraph, range.start.offset, range.end.offset);
    }
    return ReplaceCharByCode(doc, range);
  }
  const std::optional<std::uint32_t> value = ReadNumber(range.text, 16);
  if (!value || !IsTypableCode(*value)) return false;
  Select(doc, range.start.paragraph, range.start.offset, 0, range.end.offset, range.end.paragraph);
  std::u16string digits = range.text;
  while (digits.size() < 2 || digits.substr(0, 2) != u"00") digits.insert(0, 1, u'0');
  return InsertAltCode(doc, keyboard, u"X" + digits);
}

bool TypingAnimationOn() {
  const auto flags = static_cast<std::uint32_t>(GetConfigMan().Options().general.flagsDefaultOff);
  return (flags & kTypingAnimationOption) != 0;
}

// With the option on, a character typed at one place ends the animation of
// the one before and, unless it is a blank or needs two units (the
// animation keeps one), asks the insertion to note its place.
void RequestTypingAnimation(TDoc& document, std::u16string_view character) {
  if (!TypingAnimationOn() || document.Selection.Count() > 1 ||
      document.Flag(kFlagMultiSelectionTyping)) {
    return;
  }
  EndTypingAnimation(document);
  if (character.size() == 1 && !u_isUWhiteSpace(character[0]))
    ViewOf(document).TypingAnimation.State = kAnimationWaitsForPlace;
}

// The paint that shows the typed character hands it to the animation; one
// that was not placed on the screen is not animated.
void SettleTypingAnimation(TDoc& document) {
  TTypingAnimation& animation = ViewOf(document).TypingAnimation;
  if (animation.State == kAnimationPlaceKnown) {
    if (IDocWindow* window = WindowOf(document)) window->UpdateNow();
  }
  if (animation.State == kAnimationWaitsForPlace || animation.State == kAnimationPlaceKnown)
    animation.State = 0;
}

}  // namespace

void TypeChar(TDoc& document, TDocKeyboard* keyboard, std::u16string_view character,
              bool fromKeyboard) {
  if (character.empty() || character[0] < 32) return;
  const bool pair =
      character.size() == 2 && IsHighSurrogate(character[0]) && IsLowSurrogate(character[1]);
  if (!pair &&
      (character.size() != 1 || IsHighSurrogate(character[0]) || IsLowSurrogate(character[0]))) {
    return;
  }
  // The key that typed it: the keyboard's key code, or the character itself
  // (a letter for any character beyond ASCII, which layouts type from
  // letter keys).
  const int lastKey = keyboard ? keyboard->lastKeyCode : 0;
  int keyCode = character[0] > 127 ? 65 : character[0];
  if (fromKeyboard && lastKey >= 32 && lastKey <= 255) keyCode = lastKey;
  if (keyboard) {
    keyboard->capsLockPressed = false;
    keyboard->numLockPressed = false;
  }
  RequestTypingAnimation(document, character);
  const std::uint32_t before = document.LastOperationId();
  TypeInEveryPlace(document, character);
  if (document.LastOperationId() != before && document.UndoIndex >= 0) {
    TOperation& step = *document.UndoList[static_cast<std::size_t>(document.UndoIndex)];
    step.Flags |= keyCode == platform::kVkSpace ? kOpFlagTypedSeparator : kOpFlagTypedChar;
  }
  PlaySound(TypingSoundEvent(keyCode));
  if (const auto& after = TypedCharServices().afterTyped) {
    const char32_t code = pair ? 0x10000 + ((char32_t{character[0]} - 0xD800) << 10) +
                                     (char32_t{character[1]} - 0xDC00)
                               : character[0];
    after(document, code);
  }
  SettleTypingAnimation(document);
  if (keyboard) keyboard->lastKeyCode = 0;
}

char32_t AltCodeChar(std::u16string_view digits, std::int32_t keyboardLanguage) {
  const bool hex = !digits.empty() && (digits[0] == u'X' || digits[0] == u'x');
  if (hex) digits.remove_prefix(1);
  enum { kOem, kAnsi, kUnicode } mode = kOem;
  if (!digits.empty() && digits[0] == u'0') {
    digits.remove_prefix(1);
    mode = kAnsi;
    if (!digits.empty() && digits[0] == u'0') {
      digits.remove_prefix(1);
      mode = kUnicode;
    }
  }
  const std::optional<std::uint32_t> read = ReadNumber(digits, hex ? 16 : 10);
  if (!read) return 0;
  const std::uint32_t value = *read;
  if (value >= 256) mode = kUnicode;
  // Hexadecimal codes reach beyond the BMP; decimal ones end where the
  // keypad codes always ended.
  const std::uint32_t highest = hex ? 0x10FFFF : 0xFFFD;
  if (mode == kUnicode) return IsTypableCode(value) && value <= highest ? value : 0;
  if (value >= 256 || value < (mode == kOem ? 1u : 32u)) return 0;
  const auto language = static_cast<std::uint16_t>(keyboardLanguage);
  if (mode == kOem && value < 32) return kOemControlGlyphs[value - 1];
  const char byte = static_cast<char>(value);
  const int codePage =
      mode == kOem ? OemCodePageOfLanguage(language) : AnsiCodePageOfLanguage(language);
  const char16_t decoded = DecodeCodePage(std::string_view(&byte, 1), codePage)[0];
  if (mode == kOem && decoded == 0x00AD) return kOptionalHyphen;
  return decoded;
}

bool InsertAltCode(TDoc& document, TDocKeyboard* keyboard, std::u16string_view digits) {
  if (digits.empty() || document.WarnIfReadOnly()) return false;
  if (digits == u"X" || digits == u"x") return ToggleCodeAndChar(document, keyboard);
  char32_t character = AltCodeChar(digits, KeyboardLanguage());
  if (character == 0) return false;
  UpdateTypingFormat(document, document.Caret, false);
  const auto font = static_cast<TFontRef>(ViewOf(document).TypingFormat[kCharFont]);
  char32_t checked = character;
  if (character != kOptionalHyphen && FindFontForChar(document, checked, font, true) == 0) {
    const std::u16string_view shown = digits[0] == u'X' ? digits.substr(1) : digits;
    UserInterface().MessageBox(FormatUiText(kTxtNoFontSystemCharacterCode, Utf16ToUtf8(shown)),
                               TMsgKind::kInformation, kBtnOK);
    return false;
  }
  const std::uint32_t before = document.LastOperationId();
  TypeChar(document, keyboard, Utf16Of(character), false);
  return document.LastOperationId() != before;
}

}  // namespace qm
