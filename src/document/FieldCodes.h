// Field codes: splitting a code into its arguments, escaping an argument, and
// reading and writing the codes of the fields the program makes or evaluates
// itself (HYPERLINK, TOC, XE, INDEX, SYMBOL, STYLEREF, PAGEREF, NOTEREF) with
// the number, date-time and case switches of evaluated fields.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Locale.h"

namespace qm {

class TField;
class TStyleList;

// ---- Arguments ------------------------------------------------------------------

// The arguments after the field name, quotation marks and escape backslashes
// removed; a switch ("\h") is an argument of its own and its value the next.
// An empty quoted argument ("") gives an empty argument.
std::vector<std::u16string> SplitFieldCodeArgs(std::u16string_view code);

// Escapes a text for use between quotation marks in a code: a backslash goes
// before every backslash and every quotation mark, straight or typographic.
std::u16string QuoteFieldArg(std::u16string_view text);

// ---- HYPERLINK ----------------------------------------------------------------

struct THyperlinkParts {
  std::u16string address;
  std::u16string location;  // the place inside the target ("\l"), without "#"
  std::u16string tip;       // the screen tip ("\o")
};

// An address "#name" without "\l" is read as the location name.
THyperlinkParts ParseHyperlinkField(std::u16string_view code);
// An address with "@" and neither "//" nor "mailto:" gets "mailto:" in front.
std::u16string BuildHyperlinkField(std::u16string_view address, std::u16string_view location,
                                   std::u16string_view tip);
// Appends "#" and the location unless the location is empty.
void AppendLocationRef(std::u16string& text, std::u16string_view location);

// ---- TOC ----------------------------------------------------------------------

struct TTOC_Options {
  std::u16string styleLevels;   // "\t": style names and levels; replaces the outline styles
  std::uint8_t levelCount = 3;  // "\o "1-n"", 1..9
  bool outlineLevels = true;    // "\u": paragraphs by their own outline level too
  bool pageNumbers = true;      // cleared by "\n"
  bool rightAligned = false;    // "\r" with a digit: page numbers at a right tab
  // 0..3 ("\r1".."\r4"); 255: the leader of the entry paragraph's last tab stop.
  std::uint8_t leader = 0;
  bool titleFlag = false;      // "\e": a title paragraph goes first
  bool rebuild = false;        // rebuild an existing table with its own code
  std::u16string bookmark;     // "\b": only the paragraphs of this bookmark
  std::u16string title;        // "\e"
  std::u16string styleSource;  // a document whose TOC styles are imported first
  // "\o" given beside "\t": the outline styles up to the level count are
  // collected too, as other word processors read such a code.
  bool outlineStylesToo = false;
};

// Resets every option the code can hold, then reads the code; the rebuild
// flag and the style source are kept as they are.
void ParseTOCField(std::u16string_view code, TTOC_Options& options);
std::u16string BuildTOCField(const TTOC_Options& options);

// ---- XE and INDEX -------------------------------------------------------------

struct TXEOptions {
  std::u16string entryText;          // levels separated by ":"
  std::u16string crossReference;     // "\t"
  std::u16string pageRangeBookmark;  // "\r"
  bool bold = false;                 // "\b"
  bool italic = false;               // "\i"
  std::u16string entryType;          // "\f"
};

TXEOptions ParseXEField(std::u16string_view code);

struct TIndexOptions {
  std::int32_t columns = 0;     // "\c", 0..4
  bool runIn = false;           // "\r"
  bool tabPageNumbers = false;  // "\e" with a tab or an empty separator
  std::uint8_t leader = 1;      // "\y" and a digit
  bool letterHeadings = false;  // "\h"
  std::int32_t language = 0;    // "\z"; the program's default language without it
  std::u16string entryType;     // "\f"
  std::u16string bookmark;      // "\b"
};

TIndexOptions ParseIndexField(std::u16string_view code);

// ---- SYMBOL ---------------------------------------------------------------------

inline constexpr std::int32_t kSymbolWithoutNumber = 63;  // "?"

// Whether a font is registered as a symbol font (its characters then live at
// 0xF000 and above in Unicode codes). Always given: the parse needs an answer.
using TSymbolFontTest = bool (*)(std::u16string_view fontName);
// The font registry's answer; the registry is only searched, never added to
// ("Symbol" and "Wingdings" are symbol fonts before they are registered).
bool IsRegisteredSymbolFont(std::u16string_view fontName);

// The character code of the field; fontName gets the "\f" font or becomes
// empty. A code without a space gives "?" and leaves fontName alone. A code
// at 0xF000 or above in a symbol font is moved down to the font's own code.
std::int32_t ParseSymbolField(std::u16string_view code, std::u16string& fontName,
                              TSymbolFontTest isSymbolFont);
std::int32_t ParseSymbolField(std::u16string_view code, std::u16string& fontName);
std::u16string BuildSymbolField(std::int32_t charCode, std::u16string_view fontName);

// ---- STYLEREF, PAGEREF, NOTEREF ----------------------------------------------

// What STYLEREF needs of a document's style list.
class TStyleRefLookup {
 public:
  virtual ~TStyleRefLookup() = default;
  // By name, else by display name; -1 when none.
  virtual int FindStyle(std::u16string_view name) const = 0;
  // The index of the style named by the standard name of a translated
  // built-in style name ("Titre 2" is "Heading 2"); -1 when none.
  virtual int IndexOfCanonicalName(std::u16string_view name) const = 0;
  virtual std::u16string DisplayName(int styleIndex) const = 0;
};

struct TStyleRefArgs {
  int styleIndex = -1;
  std::u16string styleName;   // the display name when the style was found
  bool numberFlag = false;    // "\n": the paragraph's list number instead of its text
  bool bottomOfPage = false;  // "\l": the last such paragraph on the page
};

TStyleRefArgs ParseStyleRefField(const TStyleRefLookup& styles, std::u16string_view code);

// The standard name of a translated built-in style name; empty when the name
// is not a translation.
using TCanonicalStyleName = std::function<std::u16string(std::u16string_view name)>;

// STYLEREF against a document's style list. Without canonical names a name
// that the list does not know stays unfound.
class TStyleListRefLookup final : public TStyleRefLookup {
 public:
  explicit TStyleListRefLookup(const TStyleList& styles, TCanonicalStyleName canonical = {})
      : styles_(styles), canonical_(std::move(canonical)) {}
  int FindStyle(std::u16string_view name) const override;
  int IndexOfCanonicalName(std::u16string_view name) const override;
  std::u16string DisplayName(int styleIndex) const override;

 private:
  const TStyleList& styles_;
  TCanonicalStyleName canonical_;
};

struct TRefSwitches {
  bool hyperlink = false;   // "\h"
  bool position = false;    // "\p": "above" or "below" instead of the page
  std::u16string argument;  // the bookmark name
};

struct TNoteRefSwitches {
  bool hyperlink = false;   // "\h"
  bool format = false;      // "\f": the result takes the note mark's format
  std::u16string argument;  // the bookmark name
};

TRefSwitches ParseRefSwitches(std::u16string_view code);
TNoteRefSwitches ParseNoteRefSwitches(std::u16string_view code);

// ---- Switches of evaluated fields ---------------------------------------------

inline constexpr std::uint8_t kDefaultNumberKind = 255;  // decimal, when the code asks nothing

// The number kind (NumberFormats.h) whose switch name ("Arabic",
// "alphabetic", "ALPHABETIC", "roman", "ROMAN") the code holds, first in kind
// order; else the default kind.
std::uint8_t FieldNumberFormatIndex(std::u16string_view code, std::uint8_t defaultKind);
// The argument of the last "\@" that has one; empty when none.
std::u16string FieldDateFormatArg(std::u16string_view code);

inline constexpr std::uint8_t kCaseUpper = 1;
inline constexpr std::uint8_t kCaseLower = 2;
inline constexpr std::uint8_t kCaseFirstCap = 3;
inline constexpr std::uint8_t kCaseCaps = 4;

// The text in the case whose switch name ("Upper", "Lower", "FirstCap",
// "Caps") the code holds, first in that order; unchanged when none.
std::u16string ApplyCaseSwitch(std::u16string_view code, std::u16string_view text);
std::u16string ApplyCaseSwitch(const TField& field, std::u16string_view text);

// The number in the kind the code asks for, in the case it asks for. Counts
// pass kDefaultNumberKind, page numbers their section's page number format.
std::u16string FormatFieldNumber(std::u16string_view code, std::int32_t number,
                                 std::uint8_t defaultKind);
std::u16string FormatFieldNumber(const TField& field, std::int32_t number,
                                 std::uint8_t defaultKind);

// The first date format of a language's list, or its first time format.
using TDefaultDateTimeFormat =
    std::function<std::u16string(platform::LangId language, bool timeFormat)>;

// A date-time value (days since 30 December 1899) written with the code's
// "\@" picture, else with the language's first date format (time format for a
// TIME field), then in the case the code asks for; a value of exactly 0 gives
// an empty text.
std::u16string FormatFieldDate(std::u16string_view code, std::uint8_t fieldType,
                               platform::LangId language, double dateTime,
                               const TDefaultDateTimeFormat& defaultFormat);
std::u16string FormatFieldDate(const TField& field, platform::LangId language, double dateTime,
                               const TDefaultDateTimeFormat& defaultFormat);

// Kinds 1 upper case, 2 lower case, 3 lower case with the first character
// upper, 4 lower case with the first character of every run of letters and
// digits upper; any other kind leaves the text unchanged.
std::u16string ApplyTextCase(std::u16string_view text, std::uint8_t caseKind);

}  // namespace qm
