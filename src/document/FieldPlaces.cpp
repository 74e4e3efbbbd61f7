// The field list, the bookmark lists and the lookups of range objects.
#include "document/FieldPlaces.h"

#include <algorithm>

#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "platform/base/Locale.h"

namespace qm {

namespace {

bool IsVisibleBookmark(const TField& field) {
  return field.kind == kFieldBookmark && !(field.flags & kFieldHiddenBookmark);
}

void Remove(std::vector<TField*>& stack, TField* field) {
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (*it == field) {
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
    for (std::int32_t p = std::max(first, 0); p <= std::min(last, doc_.ParCount() - 1); ++p) {
      TPar& paragraph = doc_.Par(p);
      const bool resolved = (paragraph.flags & kParFormatsResolved) != 0;
      if (resolved && !(paragraph.flags & kParHasFieldMarks)) continue;
      std::int32_t index = 0;
      TContentWalker walker(paragraph.content);
      for (TStreamItem item; walker.Next(item);) {
        if (item.IsCharacter()) {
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
    if (!full_) return;
    doc_.FieldList.resize(fields_);
    // Sorted anew every time: a bookmark renamed in place keeps its place
    // by position but not by name.
    doc_.BookmarksByPos.resize(bookmarks_);
    doc_.BookmarksByName = doc_.BookmarksByPos;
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
        Remove(open_, &field);
        field.enclosingAtEnd = open_.empty() ? nullptr : open_.back();
      }
      return;
    }
    field.start = place;
    if (!full_) return;
    field.enclosingAtStart = open_.empty() ? nullptr : open_.back();
    field.enclosingAtEnd = nullptr;
    Put(doc_.FieldList, fields_, &field);
    open_.push_back(&field);
    if (IsVisibleBookmark(field)) Put(doc_.BookmarksByPos, bookmarks_, &field);
    if (field.kind == kFieldLockedRange) Put(doc_.LockedRangeObjects, locked_, &field);
  }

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
  std::vector<TField*> open_;
  std::size_t fields_ = 0;
  std::size_t bookmarks_ = 0;
  std::size_t locked_ = 0;
};

bool Contains(const TField& field, const TDocPos& position, bool inclusive) {
  if (ComparePos(field.start, position) > 0) return false;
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
  return type < set.size() && set.test(type);
}

void RefreshFieldList(TDoc& document) {
  if (!document.Flag(kFlagFieldListDirty)) return;
  document.SetFlag(kFlagFieldListDirty, false);
  const bool full = document.FieldUpdateFirstPar == kNoFieldUpdateSpan;
  TFieldListWalk walk(document, full);
  if (full) {
    walk.Paragraphs(0, document.ParCount() - 1);
  } else {
    walk.Paragraphs(document.FieldUpdateFirstPar, document.FieldUpdateLastPar);
  }
  walk.Finish();
}

void RefreshFieldPlacesIn(TDoc& document, std::int32_t firstPar, std::int32_t lastPar) {
  const std::int32_t saved = document.FieldUpdateFirstPar;
  const std::int32_t savedLast = document.FieldUpdateLastPar;
  // A pending full rebuild must not be narrowed to the span.
  if (document.Flag(kFlagFieldListDirty)) RefreshFieldList(document);
  document.FieldUpdateFirstPar = firstPar;
  document.FieldUpdateLastPar = lastPar;
  document.SetFlag(kFlagFieldListDirty, true);
  RefreshFieldList(document);
  document.FieldUpdateFirstPar = saved;
  document.FieldUpdateLastPar = savedLast;
}

int CompareBookmarkNames(std::u16string_view a, std::u16string_view b) {
  return platform::CompareIgnoringCase(platform::kLocaleUserDefault, a, b);
}

TField* FindBookmark(TDoc& document, std::u16string_view name) {
  if (!document.Flag(kFlagLoading)) RefreshFieldList(document);
  const auto& list = document.BookmarksByName;
  const auto it = std::lower_bound(list.begin(), list.end(), name,
                                   [](const TField* field, std::u16string_view key) {
                                     return CompareBookmarkNames(field->text, key) < 0;
                                   });
  return it != list.end() && CompareBookmarkNames((*it)->text, name) == 0 ? *it : nullptr;
}

bool BookmarkExists(TDoc& document, std::u16string_view name) {
  return FindBookmark(document, name) != nullptr;
}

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
    for (TField* f = anchor ? anchor->enclosingAtStart : nullptr; f; f = f->enclosingAtStart) {
      if (!has(f) && std::find(outer.begin(), outer.end(), f) == outer.end()) {
        outer.insert(outer.begin(), f);
      }
    }
  }
  result.insert(result.begin(), outer.begin(), outer.end());
  if (!result.empty()) {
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
  for (TField* candidate : FieldsInRange(document, {position, position})) {
    if (!KindMatches(*candidate, kind)) continue;
    if (fieldType != kAnyFieldType && candidate->fieldType != fieldType) continue;
    if (excluded && FieldTypeIn(*excluded, candidate->fieldType)) continue;
    const bool inclusive =
        inclusiveAll || candidate->kind == kFieldNoteText || candidate->kind == kFieldHeaderFooter;
    if (!Contains(*candidate, position, inclusive)) continue;
    if (!found || (ComparePos(candidate->start, found->start) >= 0 &&
                   ComparePos(candidate->end, found->end) <= 0)) {
      found = candidate;
    }
  }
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
      if (kind != 255 && candidate->kind != kind) continue;
      if (fieldType != kAnyFieldType && candidate->fieldType != fieldType) continue;
      if (!IntersectRanges(nullptr, candidate->Range(), r)) continue;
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

TField* TDocFieldLookup::FindBookmark(std::u16string_view name) {
  return qm::FindBookmark(doc_, name);
}

TField* TDocFieldLookup::ObjectOfKindAt(const TDocPos& position, int kind) {
  // Note marks and texts are asked for at their very ends too.
  TFlagScope inclusive(doc_, kFlagInclusiveFieldLookup);
  return qm::ObjectOfKindAt(doc_, position, static_cast<std::uint8_t>(kind));
}

}  // namespace qm
