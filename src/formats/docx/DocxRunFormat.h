// The word-processing markup's property vocabulary as the model knows it:
// toggles and boolean attributes, colours, highlight names, underline
// names, border styles, shading, tab stops and note options, and the merge
// of a paragraph format with the one it inherits. The DOCX reader reads
// properties through them, and the DOCX writer and the ODT reader share
// their tables; nothing here knows the reader's state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/FormatTypes.h"
#include "core/Formats.h"

namespace qm {

class TXML;
struct TNoteOptions;

// The value a toggle takes inside a style definition: the opposite of what
// the style inherits, resolved when the style chain is known.
inline constexpr std::int32_t kStyleCharToggle = 129;
inline constexpr std::int32_t kStyleParToggle = 127;

// The language of text that is not proofed (w:noProof).
inline constexpr std::int32_t kNoProofLanguage = 1024;

// ---- Attribute values ----------------------------------------------------------

// The attribute as a decimal integer (an optional sign and digits, nothing
// else, within 32 bits); nothing when it is absent or unreadable.
std::optional<std::int32_t> DocxIntAttr(const TXML& element, std::string_view name);
std::int32_t DocxIntAttrOr(const TXML& element, std::string_view name, std::int32_t fallback);
// The text as a decimal integer.
std::optional<std::int32_t> DocxParseInt(std::u16string_view text);
// "w:val" as UTF-8 (empty when absent).
std::string DocxVal(const TXML& element);
// The keyword number of "w:val" (TDocxKeyword), 0 when absent or none.
int DocxValKeyword(const TXML& element);
// A toggle element (w:b, w:keepNext): true when its "w:val" is absent, "1",
// "on" or "true", false for any other value.
bool DocxToggle(const TXML& element);
// A boolean attribute, with the "w:" prefix or without: "1", "on" and
// "true" set it, any other value clears it, an absent one leaves it.
void DocxBoolAttr(const TXML& element, std::string_view name, bool& value);

// ---- Colours --------------------------------------------------------------------

// "auto" is the automatic colour; six hex digits "rrggbb" a Windows colour
// value; anything unreadable the automatic colour.
std::int32_t DocxColor(std::string_view text);
// The highlight name's colour; an unknown name gives "none" (automatic).
std::int32_t DocxHighlightColor(std::string_view name);
// The sixteen basic VML colour names, case ignored; kUndefined when unknown.
std::int32_t VmlColorByName(std::string_view name);

struct TDocxNamedValue {
  std::string_view name;
  std::int32_t value;
};
// The highlight names by name (a writer searches them by value).
extern const TDocxNamedValue kDocxHighlightNames[17];
// Underline names with their kinds, in the order a reader searches them.
extern const TDocxNamedValue kDocxUnderlineNames[18];
// Border styles with the model's border kinds; "none" and "nil" are no border.
extern const TDocxNamedValue kDocxBorderStyles[27];

// The underline kind of a "w:u" value; nothing for an unknown one.
std::optional<std::int32_t> DocxUnderlineKind(std::string_view name);

// ---- Properties -------------------------------------------------------------------

// One border element: its style, width (eighths of a point, 4 when
// unreadable, stored as twips), colour and spacing (points as twips).
void DocxReadBorder(const TXML& element, TBorder& border);
// "w:shd": the colour of "w:color" when "w:val" is "solid", else of
// "w:fill"; an absent attribute leaves the colour.
void DocxReadShading(const TXML& element, std::int32_t& color);
// "w:tabs": the stops (a clear stop, alignment 5, removes an inherited one),
// sorted and shared; an empty list leaves the attribute undefined.
void DocxReadTabs(const TXML& element, TParFormat& format);
// "w:footnotePr" or "w:endnotePr".
void DocxReadNoteOptions(const TXML& element, TNoteOptions& options);

// The alignment of a stop that removes the inherited stop at its position.
inline constexpr int kTabClear = 5;

// Fills the undefined attributes of the format from the base; two different
// tab tables are merged (the format's stops win at equal positions).
void DocxMergeParFormat(TParFormat& format, const TParFormat& base);
// Removes the clearing stops of the format's tab table.
void DocxDropClearTabs(TParFormat& format);

}  // namespace qm
