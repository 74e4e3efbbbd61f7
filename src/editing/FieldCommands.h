// The editing commands on fields: removing a field (with the links inside
// it), changing a field's code or a bookmark's name, inserting empty and
// typed fields, marking index entries, and taking hyperlinks apart, showing
// their addresses or finding those whose bookmark is gone. Each runs inside
// the operation its command opened, so one undo step takes it back whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/FormatTypes.h"

namespace qm {

class TDoc;
class TField;
struct TCommandArgs;

// The look inserted links get: only underline (no underline until the
// settings say otherwise) and colour (blue) are defined.
const TFontFormat& HyperlinkFormat();
void SetHyperlinkFormat(std::int32_t underline, std::int32_t color);

// Removes a range object with both its marks.
void RemoveField(TDoc& document, TField& field);
// Removes the field and every page reference and hyperlink starting inside
// it.
void RemoveFieldWithInnerLinks(TDoc& document, TField& field);
// Gives a field a new code, or a bookmark a new name.
void SetFieldText(TDoc& document, TField& field, const std::u16string& text);

// Removes the link and gives its text the underline and colour of what
// surrounds it.
void DeactivateHyperlink(TDoc& document, TField& link);
// The same for every hyperlink CollectMarks found.
void DeactivateHyperlinks(TDoc& document);
// Makes each collected link's text its address ("#" and the location
// appended). A link holding a note's last paragraph mark is reported and
// left.
void ConvertHyperlinksToUrl(TDoc& document);
// Offers to select the links that lead to bookmarks no longer there; true
// when they were selected.
bool SelectBrokenHyperlinks(TDoc& document);

// An empty field with the code at the caret.
TField* InsertFieldAtCaret(TDoc& document, const std::u16string& code);
// A field of the type (with the argument after its name) whose result is a
// placeholder until it is updated: "a" for a word count, else "?".
TField* InsertFieldOfType(TDoc& document, std::uint8_t fieldType, const std::u16string* argument);

// An index-entry field with the code at the start of each selected range.
void MarkIndexEntry(TDoc& document, const std::u16string& code);
// Marks each text, as a whole word and with exact case, at its first
// occurrence in every paragraph up to the end of the search range, unless
// an index entry with the same code, an index or a table of contents lies
// there already. Returns the number of entries made.
std::int32_t MarkAllIndexEntries(TDoc& document, const std::vector<std::u16string>& texts,
                                 const std::vector<std::u16string>& codes);

// Command workers. 32: field = data, text = a (std::u16string*);
// 33: link = data; 34, 36: the marks collected at the selection;
// 38: field = data (none: the current table of contents); 39: code = data
// (std::u16string*); 40: type = data, argument = a (std::u16string* or
// none); 30: code = data (std::u16string*); 31: texts = data, codes = a
// (std::vector<std::u16string>*).
void InstallFieldCommandWorkers();

}  // namespace qm
