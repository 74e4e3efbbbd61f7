// Commands on a whole list rather than on the selected paragraphs: taking a
// list away everywhere, starting a new copy of it, turning its numbers into
// plain text, growing or shrinking its numbers and changing its definition;
// with the queries they share (the list's paragraphs, its per-level formats).
#pragma once

#include <array>
#include <cstdint>

#include <memory>

#include "core/FormatTypes.h"
#include "document/AutoLists.h"
#include "document/Document.h"

namespace qm {

// Which stories ListParagraphs walks.
enum TListScope : int {
  kListScopeAll = 1,
  kListScopeBeforeHeaders = 0,  // main text and notes
  kListScopeHeaders = 3,        // headers and footers only
};

// One whole-paragraph range per paragraph of the list, in document order;
// a fragment holding one empty range when the list has no paragraph.
TCompoundFragment ListParagraphs(const TDoc& document, const TAutoList& list, int scope);

// The formats the list's paragraphs share, level by level: the paragraph
// format of the level's paragraphs (style and list attributes undefined) and
// the character format common to their text and paragraph marks. A level
// without paragraphs stays all undefined.
struct TListLevelFormats {
  std::array<TParFormat, kListLevelCount> par;
  std::array<TFontFormat, kListLevelCount> chars;
};
TListLevelFormats GetListLevelFormats(TDoc& document, const TAutoList& list);

// Command 53: no paragraph and no style uses the list any more.
void RemoveListEverywhere(TDoc& document, TAutoList& list);
// Command 54: the list's paragraphs move to a new copy of the list and keep
// their per-level look.
void ApplyNewListFrom(TDoc& document, const TAutoList& list);
// Command 55: each paragraph's number or bullet becomes text at its start
// and the list is removed; the indents stay.
void ListNumbersToText(TDoc& document, TAutoList& list);
// Command 57 (apply) and its query (no apply): the number size of the list
// levels the target's paragraphs use, one step larger or smaller, kept
// between 4 and 72 points. True when a size changes (or would).
bool FormatListLevel(TDoc& document, bool grow, bool apply);
// Command 58: the list takes the new definition; its paragraphs take the
// indents of the levels whose indents changed.
// Also the formatting workers' way of changing a list's definition.
void FormatAutoListDefinition(TDoc& document, TAutoList& list,
                              std::unique_ptr<TAutoList> definition);

// Adds a list definition to the document in an undoable step and returns it.
TAutoList& AddListDefinition(TDoc& document, std::unique_ptr<TAutoList> list);

void InstallListDefinitionWorkers();

}  // namespace qm
