// What the Field dialog offers and builds, apart from its controls: the
// built-in list of field entries with their switches, the code an entry
// and its choices make, and the texts its note lists show.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

enum TFieldEntryFlag : std::uint8_t {
  kEntryNoCase = 0x01,
  kEntryNumberFormat = 0x02,
  kEntryDateFormat = 0x04,
  kEntryTimeFormat = 0x08,
  kEntryStyle = 0x10,
  kEntrySearchDirection = 0x20,
  kEntryBookmark = 0x40,
};

struct TFieldEntry {
  std::uint8_t type;
  std::uint8_t flags;
  std::u16string_view extraSwitch;  // placed first in the code
  const char* listText;
  const char* description;  // shown followed by "."
};

inline constexpr int kFieldEntryCount = 25;
extern const std::array<TFieldEntry, kFieldEntryCount> kFieldEntries;

inline constexpr std::array<const char*, 5> kCaseItems{
    "Original case", "Uppercase", "Lowercase", "First capital", "Title case"};
inline constexpr std::array<const char*, 5> kNumberItems{
    "1, 2, 3, 4, 5, ...", "a, b, c, d, e, ...", "A, B, C, D, E, ...", "i, ii, iii, iv, v, ...",
    "I, II, III, IV, V, ..."};
// The sixth number item, for page numbers and page references only.
inline constexpr const char* kDefaultNumberingItem = "Use Default Numbering";
inline constexpr int kDefaultNumberingIndex = 5;

// PAGE and PAGEREF offer "Use Default Numbering".
bool OffersDefaultNumbering(std::uint8_t fieldType);

// The entry to select for a field: the first of its type, or for STYLEREF,
// FILENAME and FILESIZE the one whose extra switch the code holds (or not);
// `fallback` when no entry has the type.
int EntryForField(std::uint8_t fieldType, std::u16string_view code, int fallback);

// The choices that make a field's code; unused ones are ignored by entries
// that do not offer them.
struct TFieldChoices {
  int entry = 0;
  int caseItem = 0;
  int numberItem = 0;
  std::u16string dateTimeFormat;  // the chosen format as the lists hold it
  std::u16string style;           // empty: none selected
  bool fromBottom = false;
  std::u16string bookmark;  // empty: none selected
  bool hyperlink = false;   // PAGEREF, NOTEREF
  bool relativePosition = false;
  bool formatted = false;      // NOTEREF
  std::u16string noteBookmark; // NOTEREF; empty: none selected
};

// The code after the field name for the choices; where nothing is selected
// the old code's own style, bookmark or note argument is kept.
std::u16string BuildFieldCode(const TFieldChoices& choices, std::u16string_view oldCode);

// The argument that names the style, bookmark or note of a code (the code
// after the field name), switches and their values skipped; empty when none.
std::u16string FieldCodeArgument(std::u16string_view code);

// A note list item: the note's first paragraph text trimmed and cut to 24
// characters with "..." appended, a custom mark in brackets in front; in
// page layout " (page N)" follows.
std::u16string NoteItemText(std::u16string_view firstParagraph, std::u16string_view customMark,
                            int page);

// Index of the case switch name the code holds ("Upper" 1 .. "Caps" 4);
// 0 when none.
int CaseItemOfCode(std::u16string_view code);

}  // namespace qm
