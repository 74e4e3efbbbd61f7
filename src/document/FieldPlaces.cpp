// The field list, the bookmark lists and the lookups of range objects.
#include "document/FieldPlaces.h"

#include <algorithm>

#include "core/AttrAccess.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "platform/base/Locale.h"

namespace qm {

namespace {

// Reads the start and end marks in paragraph content into a cache kept in the document: the field
// list, two bookmark lists, the locked ranges, and the places and enclosing links of the objects.
// The lookups first call RefreshFieldList (FindBookmark leaves that out while loading), which
// returns at once unless kFlagFieldListDirty is set and otherwise walks the whole document or the
// pending update span. Position and range lookups build on FieldsInRange, which finds candidates
// by binary search and then follows the enclosing links, so it depends on list order and links
// being current. CollectMarks sorts what it finds into the Marked lists, with work[0] as shared
// scratch space.
bool IsVisibleBookmark(const TField& field) {
  return field.kind == kFieldBookmark && !(field.flags & kFieldHiddenBookmark);
}

void Remove(std::vector<TField*>& stack, TField* field) {
  // Objects may cross, so the one that closes can lie below the top of the stack. An object that
  // is not on the stack leaves it unchanged.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (*it == field) {
      // The base of a reverse iterator refers to the element after the one found, so the iterator
      // is advanced once to erase the right element.
      stack.erase(std::next(it).base());
      return;
    }
  }
}

// Walks the paragraphs' marks, setting places; a full rebuild also lists
// the objects and links each to the objects enclosing its marks.
class TFieldListWalk {
 public:
  TFieldListWalk(TDoc& document, bool full) : doc_(document), full_(full) {}

  void Paragraphs(std::int32_t first, std::int32_t last) {
    // The span is clamped to the document, so a span reaching past either end walks just the
    // paragraphs that exist.
    for (std::int32_t p = std::max(first, 0); p <= std::min(last, doc_.ParCount() - 1); ++p) {
      TPar& paragraph = doc_.Par(p);
      const bool resolved = (paragraph.flags & kParFormatsResolved) != 0;
      // The absence of kParHasFieldMarks is relied on only once the paragraph's formats are
      // resolved; until then the content is walked whatever the flag says.
      if (resolved && !(paragraph.flags & kParHasFieldMarks)) continue;
      std::int32_t index = 0;
      TContentWalker walker(paragraph.content);
      for (TStreamItem item; walker.Next(item);) {
        if (item.IsCharacter()) {
          // Offsets count characters, and marks take up no place: two characters, a start mark,
          // two more characters and an end mark give start 2 and end 4.
          ++index;
        } else if (IsFieldMarkCode(item.code)) {
          if (TField* field = ObjectFromRef<TField>(item.value)) {
            Mark(*field, item.code == kTagFieldStart, MakePos(p, index));
          }
        }
      }
    }
  }

  void Finish() {
    // A walk over a span has listed nothing, so its counters are still 0 and the resizes below
    // would empty the lists.
    if (!full_) return;
    // Put overwrote the old entries from the front, so whatever lies past the counter is left from
    // the previous rebuild. With 5 old entries and 3 objects met now, the last 2 are cut off here.
    doc_.FieldList.resize(fields_);
    // Sorted anew every time: a bookmark renamed in place keeps its place
    // by position but not by name.
    doc_.BookmarksByPos.resize(bookmarks_);
    doc_.BookmarksByName = doc_.BookmarksByPos;
    // FindBookmark searches this list by halves with the same comparison; sorting by another one
    // would make it miss names.
    std::stable_sort(doc_.BookmarksByName.begin(), doc_.BookmarksByName.end(),
                     [](const TField* a, const TField* b) {
                       return CompareBookmarkNames(a->text, b->text) < 0;
                     });
    doc_.LockedRangeObjects.resize(locked_);
  }

 private:
  void Mark(TField& field, bool isStart, const TDocPos& place) {
    if (!isStart) {
      field.end = place;
      if (full_) {
        // The object leaves the stack before the top is read, or it could become its own encloser.
        // With the marks A start, B start, A end, B end, A has no encloser at its start but B at
        // its end, while B has A at its start and none at its end.
        Remove(open_, &field);
        field.enclosingAtEnd = open_.empty() ? nullptr : open_.back();
      }
      return;
    }
    field.start = place;
    if (!full_) return;
    // Read before the object itself is pushed, so the top is the innermost object already open at
    // this mark.
    field.enclosingAtStart = open_.empty() ? nullptr : open_.back();
    // Cleared so that an object whose end mark is not met in this walk keeps no link from an
    // earlier rebuild.
    field.enclosingAtEnd = nullptr;
    Put(doc_.FieldList, fields_, &field);
    open_.push_back(&field);
    if (IsVisibleBookmark(field)) Put(doc_.BookmarksByPos, bookmarks_, &field);
    if (field.kind == kFieldLockedRange) Put(doc_.LockedRangeObjects, locked_, &field);
  }

  // Writes over the list of the previous rebuild and grows it only when the old entries run out.
  // The list may hold stale entries at its tail until Finish cuts it.
  static void Put(std::vector<TField*>& list, std::size_t& index, TField* field) {
    if (index < list.size()) {
      list[index] = field;
    } else {
      list.push_back(field);
    }
    ++index;
  }

  TDoc& doc_;
  bool full_;
  // Objects whose start mark has been met but not their end mark, in the order of their starts;
  // the last is the innermost.
  std::vector<TField*> open_;
  // The three counters are the next free index in FieldList, BookmarksByPos and
  // LockedRangeObjects, and the final sizes of these lists.
  std::size_t fields_ = 0;
  std::size_t bookmarks_ = 0;
  std::size_t locked_ = 0;
};

bool FieldContains(const TField& field, const TDocPos& position, bool inclusive) {
  if (ComparePos(field.start, position) > 0) return false;
  // The start belongs to the object, the end only when inclusive is set: an object from 3 to 7
  // holds 3 and 6, and holds 7 only inclusively. An empty object therefore holds its position only
  // inclusively.
  const std::int32_t atEnd = ComparePos(position, field.end);
  return inclusive ? atEnd <= 0 : atEnd < 0;
}

bool KindMatches(const TField& field, std::uint8_t kind) {
  if (kind != kAnyLookupKind) return field.kind == kind;
  return field.kind == kFieldField || field.kind == kFieldNoteReference ||
         field.kind == kFieldNoteMark || field.kind == kFieldShapeAnchor;
}

}  // namespace

bool FieldTypeIn(const TFieldTypeSet& set, std::uint8_t type) {
  // The size is tested first because test() throws for an index outside the set; kAnyFieldType
  // (255) thus yields false.
  return type < set.size() && set.test(type);
}

void RefreshFieldList(TDoc& document) {
  if (!document.Flag(kFlagFieldListDirty)) return;
  document.SetFlag(kFlagFieldListDirty, false);
  // The index entries are picked from FieldList, so a refresh, even of a span, makes
  // RefreshIndexEntryList gather them anew.
  document.SetFlag(kFlagIndexEntriesValid, false);
  const bool full = document.FieldUpdateFirstPar == kNoFieldUpdateSpan;
  TFieldListWalk walk(document, full);
  if (full) {
    walk.Paragraphs(0, document.ParCount() - 1);
  } else {
    walk.Paragraphs(document.FieldUpdateFirstPar, document.FieldUpdateLastPar);
  }
  walk.Finish();
}

// Works by lending the span to the document's update fields and running the ordinary refresh. The
// lists and enclosing links stay as they are, since a span walk sets only starts and ends.
void RefreshFieldPlacesIn(TDoc& document, std::int32_t firstPar, std::int32_t lastPar) {
  const std::int32_t saved = document.FieldUpdateFirstPar;
  const std::int32_t savedLast = document.FieldUpdateLastPar;
  // A pending full rebuild must not be narrowed to the span.
  if (document.Flag(kFlagFieldListDirty)) RefreshFieldList(document);
  document.FieldUpdateFirstPar = firstPar;
  document.FieldUpdateLastPar = lastPar;
  // Without the flag RefreshFieldList would return before looking at the span.
  document.SetFlag(kFlagFieldListDirty, true);
  RefreshFieldList(document);
  document.FieldUpdateFirstPar = saved;
  document.FieldUpdateLastPar = savedLast;
}

int CompareBookmarkNames(std::u16string_view a, std::u16string_view b) {
  return platform::CompareIgnoringCase(platform::kLocaleUserDefault, a, b);
}

TField* FindBookmark(TDoc& document, std::u16string_view name) {
  // While loading, the list is searched as it stands, without a refresh.
  if (!document.Flag(kFlagLoading)) RefreshFieldList(document);
  const auto& list = document.BookmarksByName;
  const auto it = std::lower_bound(list.begin(), list.end(), name,
                                   [](const TField* field, std::u16string_view key) {
                                     return CompareBookmarkNames(field->text, key) < 0;
                                   });
  // The search yields the first name not below the one asked for, which may be a different name or
  // the end of the list, hence the second comparison.
  return it != list.end() && CompareBookmarkNames((*it)->text, name) == 0 ? *it : nullptr;
}

bool BookmarkExists(TDoc& document, std::u16string_view name) {
  return FindBookmark(document, name) != nullptr;
}

// The result refers to the document's own list, which a later full rebuild overwrites in place; a
// caller that changes marks while going through it needs a copy.
const std::vector<TField*>& Bookmarks(TDoc& document, bool sortedByName) {
  RefreshFieldList(document);
  return sortedByName ? document.BookmarksByName : document.BookmarksByPos;
}

std::vector<TField*> FieldsInRange(TDoc& document, const TDocRange& range) {
  RefreshFieldList(document);
  const auto& list = document.FieldList;
  std::vector<TField*> result;
  if (list.empty()) return result;
  // Past the last object starting at or before the range end...
  const auto upper =
      std::upper_bound(list.begin(), list.end(), range.end,
                       [](const TDocPos& key, TField* f) { return ComparePos(key, f->start) < 0; });
  // ... and back over the objects that reach the range start.
  auto lower = upper;
  while (lower != list.begin() && ComparePos((*std::prev(lower))->end, range.start) >= 0) --lower;
  result.assign(lower, upper);
  // An object that started earlier and still reaches the range is open at
  // the start of the last object before the stretch, or of its first one.
  const auto has = [&result](TField* f) {
    return std::find(result.begin(), result.end(), f) != result.end();
  };
  std::vector<TField*> outer;
  for (auto anchor :
       {lower != list.begin() ? *std::prev(lower) : nullptr, lower != upper ? *lower : nullptr}) {
    // In the example of A, B and C, the link from B leads to A, which is put before C. Inserting
    // at the front places an outer object before the inner one whose link led to it.
    for (TField* f = anchor ? anchor->enclosingAtStart : nullptr; f; f = f->enclosingAtStart) {
      if (!has(f) && std::find(outer.begin(), outer.end(), f) == outer.end()) {
        outer.insert(outer.begin(), f);
      }
    }
  }
  result.insert(result.begin(), outer.begin(), outer.end());
  if (!result.empty()) {
    // Objects that cross the last one and end after it are reached only through the links at the
    // end marks.
    for (TField* f = result.back()->enclosingAtEnd; f; f = f->enclosingAtEnd) {
      if (!has(f)) result.push_back(f);
    }
  }
  return result;
}

TField* FindFieldAt(TDoc& document, const TDocPos& position, TDocRange* range,
                    const TFieldTypeSet* excluded, std::uint8_t fieldType, std::uint8_t kind) {
  TField* found = nullptr;
  const bool inclusiveAll = document.Flag(kFlagInclusiveFieldLookup);
  // An empty range at the position gathers the candidates; FieldContains then decides, as
  // FieldsInRange may also return objects that do not hold it.
  for (TField* candidate : FieldsInRange(document, {position, position})) {
    if (!KindMatches(*candidate, kind)) continue;
    if (fieldType != kAnyFieldType && candidate->fieldType != fieldType) continue;
    if (excluded && FieldTypeIn(*excluded, candidate->fieldType)) continue;
    const bool inclusive =
        inclusiveAll || candidate->kind == kFieldNoteText || candidate->kind == kFieldHeaderFooter;
    if (!FieldContains(*candidate, position, inclusive)) continue;
    // A candidate replaces the one found only if it lies within it: 5 to 10 replaces 2 to 20, but
    // 5 to 25 does not. Of two objects with equal places the later candidate wins.
    if (!found || (ComparePos(candidate->start, found->start) >= 0 &&
                   ComparePos(candidate->end, found->end) <= 0)) {
      found = candidate;
    }
  }
  // The caller's range is left untouched when nothing is found.
  if (found && range) *range = found->Range();
  return found;
}

TField* FieldWithTypeAt(TDoc& document, const TDocPos& position, std::uint8_t fieldType) {
  return FindFieldAt(document, position, nullptr, nullptr, fieldType, kFieldField);
}

TField* ObjectOfKindAt(TDoc& document, const TDocPos& position, std::uint8_t kind) {
  return FindFieldAt(document, position, nullptr, nullptr, kAnyFieldType, kind);
}

void CollectFields(TDoc& document, const TCompoundFragment* fragment, const TDocRange& range,
                   std::vector<TField*>& out, std::uint8_t fieldType, std::uint8_t kind) {
  const auto collect = [&](const TDocRange& r) {
    for (TField* candidate : FieldsInRange(document, r)) {
      // Here 255 admits every kind, bookmarks and note texts included, unlike in KindMatches,
      // where it stands for four kinds.
      if (kind != 255 && candidate->kind != kind) continue;
      if (fieldType != kAnyFieldType && candidate->fieldType != fieldType) continue;
      if (!IntersectRanges(nullptr, candidate->Range(), r)) continue;
      // The search covers what the caller already had in the list, so repeated calls with one list
      // add no duplicates.
      if (std::find(out.begin(), out.end(), candidate) == out.end()) out.push_back(candidate);
    }
  };
  if (!fragment) {
    collect(range);
    return;
  }
  for (const TDocRange& r : fragment->Ranges()) collect(r);
}

bool HeaderFooterHasFieldOfTypes(TDoc& document, const TFieldTypeSet& types) {
  const std::int32_t first = document.StoryStart(kStoryHeadersFooters);
  const std::int32_t last = document.StoryEnd(kStoryHeadersFooters);
  // A story whose end lies before its start has no paragraphs to search.
  if (last < first) return false;
  RefreshFieldList(document);
  for (const TField* field : document.FieldList) {
    if (field->kind == kFieldField && FieldTypeIn(types, field->fieldType) &&
        field->start.paragraph >= first && field->end.paragraph <= last) {
      return true;
    }
  }
  return false;
}

void RefreshIndexEntryList(TDoc& document, bool sortedByCode) {
  RefreshFieldList(document);
  // Both the flag and the order must fit; a list gathered in the other order is built again.
  if (document.Flag(kFlagIndexEntriesValid) && document.IndexEntriesSorted == sortedByCode) return;
  auto& entries = document.IndexEntries;
  entries.clear();
  for (TField* field : document.FieldList) {
    if (field->kind == kFieldField && field->fieldType == kFieldTypeXE) entries.push_back(field);
  }
  if (sortedByCode) {
    // Stable: equal codes stay in list order, which is by place.
    // Case decides only between codes that are otherwise equal, the small
    // letter first (its code unit is the higher one in the cased scripts).
    std::stable_sort(entries.begin(), entries.end(), [](const TField* a, const TField* b) {
      const int order =
          platform::CompareIgnoringCase(platform::kLocaleSystemDefault, a->text, b->text);
      // With the codes "Alpha" and "alpha" the first comparison gives 0, and the greater code unit
      // of the small letter puts "alpha" first.
      return order != 0 ? order < 0 : a->text > b->text;
    });
  }
  document.IndexEntriesSorted = sortedByCode;
  document.SetFlag(kFlagIndexEntriesValid, true);
}

namespace {

class TMarkCollector {
 public:
  TMarkCollector(TDoc& document, std::uint8_t fieldType) : doc_(document), type_(fieldType) {}

  void FromSelection(const TCompoundFragment& selection) {
    // In work[0], 1 means already listed. It is reset first because the marks of the previous
    // collection are still there.
    for (TField* field : doc_.FieldList) field->work[0] = 0;
    for (const TDocRange& range : selection.Ranges()) {
      for (TField* candidate : FieldsInRange(doc_, range)) {
        if (candidate->work[0] != 0 || !IntersectRanges(nullptr, candidate->Range(), range))
          continue;
        // A note reference lists its note and marks that too, so a selection holding both the
        // reference and the note text lists the note once.
        if (Sort(*candidate)) candidate->work[0] = 1;
      }
      AddHeadings(range);
    }
    const TDocPos start = selection.Range(0).start;
    AddInnermost(doc_.MarkedTocFields, start, kFieldTypeTOC);
    AddInnermost(doc_.MarkedIndexFields, start, kFieldTypeIndex);
  }

  void AtCaret(const TDocPos& caret) {
    if (type_ != kAnyFieldType) {
      Add(doc_.MarkedFieldsOfType, Lookup(caret, type_, kFieldField));
    }
    Add(doc_.MarkedHyperlinks, Lookup(caret, kFieldTypeHyperlink, kFieldField));
    // A reference at the caret decides the matter: its note is taken, and the note text around the
    // caret is looked up only when there is no reference.
    if (TField* reference = Lookup(caret, kAnyFieldType, kFieldNoteReference)) {
      AddNote(reference->linked);
    } else {
      AddNote(Lookup(caret, kAnyFieldType, kFieldNoteText));
    }
    Add(doc_.MarkedTocFields, Lookup(caret, kFieldTypeTOC, kFieldField));
    Add(doc_.MarkedIndexFields, Lookup(caret, kFieldTypeIndex, kFieldField));
    AddHeadings({caret, caret});
    if (doc_.Par(caret.paragraph).flags & kParStartsWithDropCap) {
      Add(doc_.MarkedDropCaps, doc_.DropCapOfPar(caret.paragraph));
    }
  }

 private:
  // True when the object went into a list.
  bool Sort(TField& field) {
    switch (field.kind) {
      case kFieldField:
        if (field.fieldType == kFieldTypeHyperlink) {
          doc_.MarkedHyperlinks.push_back(&field);
          return true;
        }
        if (type_ != kAnyFieldType && field.fieldType == type_) {
          doc_.MarkedFieldsOfType.push_back(&field);
          return true;
        }
        return false;
      case kFieldNoteText:
        return AddNote(&field);
      case kFieldNoteReference:
        return AddNote(field.linked);
      case kFieldDropCap:
        if (!(doc_.Par(field.start.paragraph).flags & kParStartsWithDropCap)) return false;
        doc_.MarkedDropCaps.push_back(&field);
        return true;
      default:
        return false;
    }
  }

  bool AddNote(TField* note) {
    // Depends on work[0] having been reset for the whole field list, which FromSelection does
    // itself and CollectMarks does before AtCaret.
    if (!note || note->kind != kFieldNoteText || note->work[0] != 0) return false;
    note->work[0] = 1;
    (note->noteKind == kFootnote ? doc_.MarkedFootnotes : doc_.MarkedEndnotes).push_back(note);
    return true;
  }

  static void Add(std::vector<TField*>& list, TField* field) {
    if (field) list.push_back(field);
  }

  // Half-open first; an object ending exactly at the caret counts next.
  TField* Lookup(const TDocPos& caret, std::uint8_t fieldType, std::uint8_t kind) {
    // With objects at 3 to 7 and 7 to 12 and the caret at 7, this pass finds the second one. If
    // only the first exists, the inclusive pass finds it.
    if (TField* found = FindFieldAt(doc_, caret, nullptr, nullptr, fieldType, kind)) return found;
    TFlagScope inclusive(doc_, kFlagInclusiveFieldLookup);
    return FindFieldAt(doc_, caret, nullptr, nullptr, fieldType, kind);
  }

  void AddInnermost(std::vector<TField*>& list, const TDocPos& start, std::uint8_t type) {
    Add(list, FindFieldAt(doc_, start, nullptr, nullptr, type, kFieldField));
  }

  void AddHeadings(const TDocRange& range) {
    if (doc_.StoryOfPar(range.start.paragraph) != kStoryMain) return;
    const std::int32_t last = std::min(range.end.paragraph, doc_.StoryEnd(kStoryMain));
    for (std::int32_t p = range.start.paragraph; p <= last; ++p) {
      // Level 9 is also the default for a paragraph without the attribute, so such paragraphs are
      // passed over like those at 9 or above.
      if (GetAttrOr(doc_.Par(p).format, kParOutlineLevel, 9) >= 9) continue;
      // Two successive ranges can share a paragraph: if one ends and the next starts in paragraph
      // 4, it is listed once.
      if (doc_.MarkedHeadings.empty() || doc_.MarkedHeadings.back() != p) {
        doc_.MarkedHeadings.push_back(p);
      }
    }
  }

  TDoc& doc_;
  std::uint8_t type_;
};

// A stable insertion by the place of each note's reference.
void SortByReference(std::vector<TField*>& notes) {
  const auto referenceStart = [](const TField* note) {
    // A note without a linked reference is ordered by its own start.
    return note->linked ? note->linked->start : note->start;
  };
  std::stable_sort(notes.begin(), notes.end(), [&](const TField* a, const TField* b) {
    return ComparePos(referenceStart(a), referenceStart(b)) < 0;
  });
}

}  // namespace

void CollectMarks(TDoc& document, std::uint8_t fieldType) {
  RefreshFieldList(document);
  // When no type is asked for, the fields listed by an earlier call stay in place.
  if (fieldType != kAnyFieldType) document.MarkedFieldsOfType.clear();
  for (auto* list : {&document.MarkedHyperlinks, &document.MarkedFootnotes,
                     &document.MarkedEndnotes, &document.MarkedNotes, &document.MarkedTocFields,
                     &document.MarkedIndexFields, &document.MarkedDropCaps}) {
    list->clear();
  }
  document.MarkedHeadings.clear();
  TMarkCollector collector(document, fieldType);
  const TCompoundFragment& selection = document.Selection;
  // An empty first range counts as a bare caret, and the document's Caret is used instead of the
  // ranges.
  const bool selected =
      selection.Count() > 0 && ComparePos(selection.Range(0).start, selection.Range(0).end) != 0;
  if (selected) {
    collector.FromSelection(selection);
  } else {
    for (TField* field : document.FieldList) field->work[0] = 0;
    collector.AtCaret(document.Caret);
  }
  SortByReference(document.MarkedFootnotes);
  SortByReference(document.MarkedEndnotes);
  // Footnotes and endnotes are joined and sorted again, so that MarkedNotes mixes both by the
  // place of their references.
  document.MarkedNotes = document.MarkedFootnotes;
  document.MarkedNotes.insert(document.MarkedNotes.end(), document.MarkedEndnotes.begin(),
                              document.MarkedEndnotes.end());
  SortByReference(document.MarkedNotes);
}

void RemoveFromLinkHistory(TDoc& document, TObjectRef link) {
  auto& history = document.LinkHistory;
  // Going backwards keeps the indexes still to be visited valid after an erase.
  for (auto i = static_cast<std::int32_t>(history.size()) - 1; i >= 0; --i) {
    if (history[static_cast<std::size_t>(i)] != link) continue;
    history.erase(history.begin() + i);
    // With the entries L, M, L, N and position 3, removing L moves the position to 2 and then to
    // 1, which is still N. If the current entry itself goes, the position falls to the one before,
    // or to -1 when none is left before it.
    if (i <= document.LinkHistoryPos) --document.LinkHistoryPos;
  }
}

TField* TDocFieldLookup::FindBookmark(std::u16string_view name) {
  // The qualifier is needed because the member of the same name hides the free function.
  return qm::FindBookmark(doc_, name);
}

TField* TDocFieldLookup::ObjectOfKindAt(const TDocPos& position, int kind) {
  // Note marks and texts are asked for at their very ends too.
  TFlagScope inclusive(doc_, kFlagInclusiveFieldLookup);
  return qm::ObjectOfKindAt(doc_, position, static_cast<std::uint8_t>(kind));
}

std::unordered_map<const TField*, TDocRange> MarkPlacesOfObjects(const TDoc& document) {
  std::unordered_map<const TField*, TDocRange> places;
  const std::int32_t count = document.ParCount();
  for (std::int32_t p = 0; p < count; ++p) {
    std::int32_t index = 0;
    TContentWalker walker(document.Par(p).content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag) {
        ++index;
        continue;
      }
      if (IsFieldMarkCode(item.code)) {
        if (const TField* field = ObjectFromRef<TField>(item.value)) {
          // The first mark met sets both ends, and the other mark then corrects its own, so an
          // object with a single mark gets an empty range there.
          auto [place, added] = places.try_emplace(field, TDocRange{{p, index}, {p, index}});
          (item.code == kTagFieldStart ? place->second.start : place->second.end) = {p, index};
          (void)added;
        }
        continue;
      }
      // An object code takes up one position like a character, while other tags take none.
      if (IsObjectCode(item.code)) ++index;
    }
  }
  return places;
}

}  // namespace qm
