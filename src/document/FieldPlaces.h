// The field list: the document's range objects in the order of their marks,
// the bookmark lists derived from it, the places each object keeps of its
// marks, and the lookups of which objects lie at a position or in a range.
// The marks in paragraph content are the truth; all of this is a cache of
// them, rebuilt lazily after edits, undo and redo moved paragraphs or marks.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/Fields.h"
#include "document/ObjectRefs.h"
#include "document/Positions.h"

namespace qm {

class TDoc;
class TField;
class TCompoundFragment;

// Field types 0..95; a type above 95 is never a member.
using TFieldTypeSet = std::bitset<96>;
bool FieldTypeIn(const TFieldTypeSet& set, std::uint8_t type);

// Any field type, and any of the kinds a field lookup finds by default
// (field, note reference, note mark, shape anchor).
inline constexpr std::uint8_t kAnyFieldType = 255;
inline constexpr std::uint8_t kAnyLookupKind = 255;

// Each range object's place read from its marks in paragraph content, for
// writers, which leave the document and its cached places untouched.
std::unordered_map<const TField*, TDocRange> MarkPlacesOfObjects(const TDoc& document);

// When marks or content changed since the last time (kFlagFieldListDirty):
// a full rebuild of FieldList, the bookmark lists and the locked ranges,
// setting every object's start, end and enclosing objects from its marks;
// with an update span set (FieldUpdateFirstPar), only the places of the
// objects whose marks stand in that span.
void RefreshFieldList(TDoc& document);
// The same; kept for the callers that only need the places.
inline void RefreshObjectPlaces(TDoc& document) { RefreshFieldList(document); }
// Refreshes only the places of marks in the paragraph span: for callers that
// know the number of marks did not change.
void RefreshFieldPlacesIn(TDoc& document, std::int32_t firstPar, std::int32_t lastPar);

// Bookmark names compare without regard to case (and with regard to
// accents) in the user's locale; names are unique under this comparison.
int CompareBookmarkNames(std::u16string_view a, std::u16string_view b);
TField* FindBookmark(TDoc& document, std::u16string_view name);
bool BookmarkExists(TDoc& document, std::u16string_view name);
// BookmarksByName when the user sorts bookmarks by name, else BookmarksByPos.
const std::vector<TField*>& Bookmarks(TDoc& document, bool sortedByName);

// The candidates for objects overlapping the range, in list order, together
// with the objects that enclose them; callers test each against their own
// condition.
std::vector<TField*> FieldsInRange(TDoc& document, const TDocRange& range);

// The innermost object holding the position: of the kind (kAnyLookupKind:
// field, note reference, note mark or shape anchor) and field type
// (kAnyFieldType: any) and not of an excluded type; nil when none. Note
// texts and headers or footers (and every object while
// kFlagInclusiveFieldLookup is set) also hold the position at their end.
TField* FindFieldAt(TDoc& document, const TDocPos& position, TDocRange* range,
                    const TFieldTypeSet* excluded, std::uint8_t fieldType, std::uint8_t kind);
TField* FieldWithTypeAt(TDoc& document, const TDocPos& position, std::uint8_t fieldType);
TField* ObjectOfKindAt(TDoc& document, const TDocPos& position, std::uint8_t kind);

// Adds every object of the kind and field type (255: any) overlapping a
// range of the fragment (or the single range) by at least one character,
// each once.
void CollectFields(TDoc& document, const TCompoundFragment* fragment, const TDocRange& range,
                   std::vector<TField*>& out, std::uint8_t fieldType, std::uint8_t kind);
// A field of one of the types lies whole in the header and footer story.
bool HeaderFooterHasFieldOfTypes(TDoc& document, const TFieldTypeSet& types);

// Rebuilds IndexEntries (the XE fields in list order, or sorted by their
// code, equal codes by place) unless it is valid for the same order.
void RefreshIndexEntryList(TDoc& document, bool sortedByCode);

// Sorts the objects of the selection (at a bare caret, those holding the
// caret, with their very end counted as inside when nothing holds it
// otherwise) into the document's Marked lists: fields of the type
// (kAnyFieldType: none asked), hyperlinks, footnote and endnote texts (a
// reference lists its note), the innermost table of contents and index at
// the start, the headings of the main text and the drop caps. Notes are
// listed by the place of their references.
void CollectMarks(TDoc& document, std::uint8_t fieldType);

// Drops every entry of a link freed for good from the links followed,
// keeping the current entry where it was.
void RemoveFromLinkHistory(TDoc& document, TObjectRef link);

// The lookups that resolving references needs, answered from the field list.
class TDocFieldLookup final : public TFieldLookup {
 public:
  explicit TDocFieldLookup(TDoc& document) : doc_(document) {}
  TField* FindBookmark(std::u16string_view name) override;
  TField* ObjectOfKindAt(const TDocPos& position, int kind) override;

 private:
  TDoc& doc_;
};

}  // namespace qm
