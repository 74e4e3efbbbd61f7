// The passes that follow a successful read: they bring what any reader
// produced into the shape the rest of the program relies on (styles with
// "Normal" first and relative to their bases, lists merged and completed,
// list indents defined, linked pictures fetched, note reference styles,
// shapes with consistent properties and z-order, tables with repaired row
// ends, snapped column edges and complete borders), and the small helpers on
// range objects that loading shares.
#pragma once

#include <cstdint>
#include <string_view>

namespace qm {

class TDoc;
class TField;
class TStyleList;
class TDocOpeningContext;

// ---- Range objects while loading -------------------------------------------------------

// Sets every range object's start and end from its marks in the content.
void RefreshFieldPlaces(TDoc& document);
// Takes the object's marks out of the content and the object out of the
// document (the text between the marks stays).
void RemoveLoadedField(TDoc& document, TField& field);
// The bookmark with that name (compared exactly); nullptr when none.
TField* FindBookmarkNamed(TDoc& document, std::u16string_view name);

// ---- Passes, in the order loading runs them ---------------------------------------------

// Styles: the defaults added with "Normal" first, complete style formats made
// relative to their bases, languages, outline levels and list links set, and
// the paragraphs given their styles' lists and outline levels.
void NormalizeStyles(TDocOpeningContext& context, std::int32_t format);
// Old-style paragraph numbering (one list per numbered paragraph) merged
// into one list per run of numbered paragraphs, level texts rebuilt, equal
// bullet lists shared.
void MergeLists(TDoc& document);
// Undefined first-line and left indents of list levels become 0.
void CompleteListIndents(TDoc& document);
// INCLUDEPICTURE fields fetch their pictures (files, and web addresses when
// the option allows downloads); addresses are resolved against the source
// address of pasted HTML.
void ResolveLinkedPictures(TDoc& document);
// The "Footnote Reference" and "Endnote Reference" character styles read give
// the document its note reference formats and style the note marks.
void ApplyNoteReferenceStyles(TDocOpeningContext& context);
// Shape properties made consistent; floating shapes renumbered in z-order.
void NormalizeShapes(TDoc& document, std::int32_t format);
// Row ends repaired (in a complete document), column edges snapped, row
// defaults and borders completed.
void RepairTables(TDoc& document, bool complete);

}  // namespace qm
