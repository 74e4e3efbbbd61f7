// Range-object marks around an edit: the decisions of which marks travel
// with edited text, which are detached and put back, and which objects are
// removed; and small lookups of marks in paragraph content.
#include "editing/FieldMarksAtEdit.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

#include "core/Errors.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Undo.h"
#include "editing/InsertDelete.h"

namespace qm {
namespace {

// Keeps the start and end marks of range objects in order while the text around them is edited.
// DetachFieldMarksInRange walks the edited range, and Decide chooses for each object found whether
// its marks stay, are taken out or go together with the object. Marks taken out wait in a
// TDetachedMarks set until the caller has edited the text and passes the new range to
// ReattachFieldMarks. The document counts its open sets, which is what FieldMarksDetached reports.
// Places count characters only, so several marks can share one place.
bool SamePos(const TDocPos& a, const TDocPos& b) { return ComparePos(a, b) == 0; }

// Index entries are treated like bookmarks: unless the edit splits them, Decide considers both for
// detaching from replaced text only under kFlagKeepBookmarksInReplacedText.
bool IsBookmarkLike(const TField& field) {
  return field.kind == kFieldBookmark ||
         (field.kind == kFieldField && field.fieldType == kFieldTypeXE);
}

// One object with marks inside the walked range.
struct TMarksSeen {
  TField* field = nullptr;
  bool start = false;
  bool end = false;
  // Order in which the marks were met (start first when both were).
  bool endFirst = false;
};

// Walks the marks from `from` to `to` (both places included) and records
// each mark's place in its object.
std::vector<TMarksSeen> MarksInRange(TDoc& doc, const TDocPos& from, const TDocPos& to) {
  std::vector<TMarksSeen> seen;
  // Finds the object's entry or adds one, so entries stand in the order of their first marks. The
  // reference holds until the next push_back, so it must not be kept across calls.
  auto entryOf = [&](TField* field) -> TMarksSeen& {
    for (TMarksSeen& entry : seen) {
      if (entry.field == field) return entry;
    }
    seen.push_back({field});
    return seen.back();
  };
  const std::int32_t last = std::min(to.paragraph, doc.ParCount() - 1);
  for (std::int32_t p = std::max(from.paragraph, 0); p <= last; ++p) {
    const TPar& paragraph = doc.Par(p);
    std::int32_t index = 0;
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.IsCharacter()) {
        ++index;
        // Marks at to.offset itself still count. With offset 3, a mark behind the third character
        // has index 3 and is recorded; the fourth character ends the walk.
        if (p == to.paragraph && index > to.offset) break;
        continue;
      }
      if (!IsFieldMarkCode(item.code)) continue;
      const TDocPos place = MakePos(p, index);
      if (ComparePos(place, from) < 0) continue;
      TField* field = ObjectFromRef<TField>(item.value);
      if (!field) continue;
      TMarksSeen& entry = entryOf(field);
      if (item.code == kTagFieldStart) {
        entry.start = true;
        // The place stored in the field is brought up to date from the content, as Decide compares
        // it with the ends of the range.
        field->start = place;
      } else {
        // Also true when the start lies outside the range; that has no effect, because the
        // detaching loop skips a mark that was not seen.
        entry.endFirst = !entry.start;
        entry.end = true;
        field->end = place;
      }
    }
  }
  return seen;
}

// kDetach takes out the marks seen in the range to be put back later, while kRemove takes the
// whole object out for good.
enum TDecision { kLeave, kDetach, kRemove };

// Whether a shape anchor's marks are taken out of the edited text: not when
// the edit empties the anchor's own paragraph, so the anchor stays there.
bool DetachesAnchor(TDoc& doc, const TField& anchor, const TDocPos& from, const TDocPos& to) {
  const bool rangeEmpty = SamePos(from, to);
  if (rangeEmpty && !doc.Flag(kFlagDetachAllMarks) && !doc.Flag(kFlagKeepBookmarksInReplacedText))
    return false;
  if (doc.Flag(kFlagDeletingWholeStory)) return false;
  // A length of 1 is the paragraph mark alone. The check against ParCount has to stand before the
  // Par call, as the range may end behind the last paragraph.
  const bool anchorParEmptied = anchor.start.paragraph == from.paragraph && from.offset == 0 &&
                                anchor.end.paragraph == to.paragraph &&
                                to.paragraph < doc.ParCount() && doc.Par(to.paragraph).length <= 1;
  return !anchorParEmptied;
}

// Kinds whose marks are taken out of removed text rather than removed with it.
bool DetachedOnRemoval(TDoc& doc, const TField& field) {
  // This flag overrides the choice by kind. Without it, bookmarks and drop caps need their own
  // flag, and kinds not listed are not detached on this ground.
  if (doc.Flag(kFlagDetachAllMarks)) return true;
  switch (field.kind) {
    case kFieldField:
    case kFieldNoteReference:
    case kFieldNoteMark:
      return true;
    case kFieldBookmark:
    case kFieldDropCap:
      return doc.Flag(kFlagKeepBookmarksInReplacedText);
    default:
      return false;
  }
}

TDecision Decide(TDoc& doc, const TMarksSeen& seen, const TDocPos& from, const TDocPos& to,
                 bool removing) {
  const TField& field = *seen.field;
  const bool both = seen.start && seen.end;
  const bool atStart = seen.start && SamePos(field.start, from);
  const bool atEnd = seen.end && SamePos(field.end, to);
  const bool rangeEmpty = SamePos(from, to);
  // An object strictly inside the edited text travels or goes with it: for the range 2 to 9, a
  // field from 4 to 6 needs no treatment.
  if (both && !atStart && !atEnd) return kLeave;

  // An object that the edited text would split keeps both its marks: the
  // one inside goes to the joint.
  const bool splits = !both && !rangeEmpty;
  if (field.kind == kFieldShapeAnchor) {
    // The || binds before the ?:, so an anchor that would be split is detached even where
    // DetachesAnchor says no.
    return DetachesAnchor(doc, field, from, to) || splits ? kDetach : kLeave;
  }
  bool detach = false;
  if (!removing) {
    // While paragraphs are being moved, just the marks of note texts and of headers and footers
    // are taken out; in other edits that remove nothing, all kinds are.
    detach = !doc.Flag(kFlagMovingParagraphs) || field.kind == kFieldNoteText ||
             field.kind == kFieldHeaderFooter;
  } else if (splits) {
    detach = true;
  } else {
    // Text typed or put in place of other text goes before fields, note
    // references and marks that start there, and into the others.
    const bool keepBookmarks = doc.Flag(kFlagKeepBookmarksInReplacedText);
    // When typing at 5, a field from 5 to 8 has its start seen and is detached, so the text lands
    // before it. A field from 2 to 5 shows just its end and stays, so the text lands inside.
    const bool considered = IsBookmarkLike(field) ? keepBookmarks : seen.start;
    detach = considered && DetachedOnRemoval(doc, field);
  }
  if (!detach) return kLeave;
  if (both) {
    const bool hasText = !SamePos(field.start, field.end) ||
                         (atStart && from.offset == 0 && from.paragraph != to.paragraph);
    const bool atOneEnd = atStart != atEnd;
    const bool wholeText = atStart && atEnd && !doc.Flag(kFlagReplacingFieldText);
    // For the range 2 to 9, a field from 2 to 6 touches one end and is removed. One from 2 to 9 is
    // removed too, unless its text is being replaced. An empty field at 2 within one paragraph has
    // no text to lose and is detached.
    if (hasText && (atOneEnd || wholeText)) return kRemove;
  }
  return kDetach;
}

// Takes out a single mark, so an object can have one mark detached while the other stays in the
// text.
void TakeOutMark(TDoc& doc, TField& field, bool isEnd) {
  TSubOperation::Execute(
      std::make_unique<TInsDelFieldOperation>(doc, field, isEnd ? kMarkEnd : kMarkStart));
}

bool ParagraphHoldsMark(const TDoc& doc, std::int32_t paragraph, std::uint8_t code,
                        TObjectRef ref) {
  if (paragraph < 0 || paragraph >= doc.ParCount()) return false;
  TContentWalker walker(doc.Par(paragraph).content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && item.code == code && item.value == ref) return true;
  }
  return false;
}

// An end mark put at the start of a paragraph belongs at the end of the
// paragraph before, unless the object is one that may end there.
TDocPos EndMarkTarget(const TDoc& doc, const TField& field, TDocPos target) {
  if (target.offset != 0 || target.paragraph <= 0) return target;
  const bool pastLast = target.paragraph >= doc.ParCount();
  // A bookmark may end at offset 0 only if its start mark is already in that paragraph. This
  // relies on the start being put back before the end, the order in which the marks were met.
  const bool mayEndAtStart =
      (field.kind == kFieldBookmark &&
       ParagraphHoldsMark(doc, target.paragraph, kTagFieldStart, field.Ref())) ||
      (field.kind == kFieldField && field.fieldType == kFieldTypeXE) ||
      field.kind == kFieldShapeAnchor;
  // A target behind the last paragraph is moved back for all kinds, since there is no paragraph
  // there to hold the mark.
  if (!pastLast && mayEndAtStart) return target;
  const std::int32_t previous = target.paragraph - 1;
  // For example, a hyperlink's end aimed at paragraph 4, offset 0 goes to the end of paragraph 3.
  return MakePos(previous, doc.Par(previous).length);
}

void PutBackMark(TDoc& doc, TField& field, bool isEnd, const TDocPos& target) {
  auto record = std::make_unique<TInsDelFieldOperation>(doc, field, isEnd ? kMarkEnd : kMarkStart);
  // Tells the record that the mark is out of the text at present, so executing it puts the mark in
  // rather than taking it out.
  record->Present = false;
  if (isEnd) {
    record->EndPlace = target;
    record->EndRank = INT32_MAX;
  } else {
    record->StartPlace = target;
    record->StartRank = INT32_MAX;
  }
  TSubOperation::Execute(std::move(record));
}

// The paragraph must exist; the caller checks that. The place is written only when the mark is
// found.
bool FindMark(const TDoc& doc, std::int32_t paragraph, std::uint8_t code, TObjectRef ref,
              TDocPos& place) {
  std::int32_t index = 0;
  TContentWalker walker(doc.Par(paragraph).content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) {
      ++index;
    } else if (item.isTag && item.code == code && item.value == ref) {
      place = MakePos(paragraph, index);
      return true;
    }
  }
  return false;
}

// The hint may be wrong or out of range: it merely decides which paragraph is tried first, before
// all the others are walked.
bool FindMarkAnywhere(const TDoc& doc, std::int32_t hint, std::uint8_t code, TObjectRef ref,
                      TDocPos& place) {
  if (hint >= 0 && hint < doc.ParCount() && FindMark(doc, hint, code, ref, place)) return true;
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    if (p != hint && FindMark(doc, p, code, ref, place)) return true;
  }
  return false;
}

}  // namespace

TDetachedMarks::TDetachedMarks(TDoc& document) : doc_(&document) {
  ++doc_->Extras.detachedMarkSets;
}

TDetachedMarks::TDetachedMarks(TDetachedMarks&& other) noexcept
    : pending(std::move(other.pending)),
      movedNoteReference(other.movedNoteReference),
      doc_(std::exchange(other.doc_, nullptr)) {}

TDetachedMarks::~TDetachedMarks() { Close(); }

// Can be called repeatedly: after the first call doc_ is null and the counter is left alone. Marks
// still pending are dropped here, not put back, so ReattachFieldMarks has to come first.
void TDetachedMarks::Close() {
  pending.clear();
  movedNoteReference = false;
  if (!doc_) return;
  int& sets = doc_->Extras.detachedMarkSets;
  sets = std::max(sets - 1, 0);
  doc_ = nullptr;
}

bool FieldMarksDetached(const TDoc& document) { return document.Extras.detachedMarkSets > 0; }

TDetachedMarks DetachFieldMarksInRange(TDoc& document, const TDocPos& from, const TDocPos& to,
                                       bool removing) {
  TDetachedMarks marks(document);
  if (document.Fields.empty()) return marks;
  TDocPos end = to;
  // The end of a paragraph and the start of the next are treated as one place. In a paragraph 3 of
  // length 10, an end at (3, 10) becomes (4, 0), so marks at the start of paragraph 4 are seen as
  // well.
  if (end.paragraph < document.ParCount() - 1 && end.offset >= document.Par(end.paragraph).length) {
    end = MakePos(end.paragraph + 1, 0);
  }
  // The walk is complete before the first mark is taken out, so the content does not change under
  // the walker.
  for (const TMarksSeen& seen : MarksInRange(document, from, end)) {
    TField& field = *seen.field;
    switch (Decide(document, seen, from, end, removing)) {
      case kLeave:
        break;
      case kRemove:
        RemoveRangeObject(document, field);
        break;
      case kDetach:
        // Goes through the two marks in the order they were met, and pending keeps that order for
        // putting them back.
        for (bool isEnd : {seen.endFirst, !seen.endFirst}) {
          if (isEnd ? !seen.end : !seen.start) continue;
          TakeOutMark(document, field, isEnd);
          marks.pending.push_back({&field, isEnd});
          if (field.kind == kFieldNoteReference) marks.movedNoteReference = true;
        }
        break;
    }
  }
  return marks;
}

void ReattachFieldMarks(TDoc& document, TDetachedMarks& marks, const TDocPos& newStart,
                        const TDocPos& newEnd) {
  for (const TPendingMark& mark : marks.pending) {
    TField& field = *mark.field;
    const TDocPos& stored = mark.isEnd ? field.end : field.start;
    // If the text from 5 to 9 was replaced and now ends at 7, a mark stored at 5 returns to 5, and
    // one stored at 9 goes to 7.
    TDocPos target = SamePos(stored, newStart) ? newStart : newEnd;
    if (mark.isEnd) target = EndMarkTarget(document, field, target);
    target.paragraph = std::clamp(target.paragraph, 0, document.ParCount() - 1);
    PutBackMark(document, field, mark.isEnd, MakePos(target.paragraph, target.offset));
  }
  // Copied because Close resets it. The set is closed before the sorting, so FieldMarksDetached no
  // longer counts it while the notes are reordered.
  const bool sort = marks.movedNoteReference;
  marks.Close();
  if (sort) SortNotesByReference(document);
}

void RemoveRangeObject(TDoc& document, TField& field) {
  auto record = std::make_unique<TInsDelFieldOperation>(document, field, kMarkBoth);
  // A shape anchor is removed together with its shape; for other kinds there is none to take
  // along.
  record->WithShape = field.kind == kFieldShapeAnchor;
  TSubOperation::Execute(std::move(record));
}

// Lists objects in the order of their end marks, so a nested one comes before the one around it.
// Objects with just one mark in the paragraph are left out.
std::vector<TParObject> ObjectsInParagraph(const TDoc& document, std::int32_t paragraph) {
  std::vector<TParObject> objects;
  std::vector<std::pair<TObjectRef, std::int32_t>> open;
  std::int32_t index = 0;
  TContentWalker walker(document.Par(paragraph).content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) {
      ++index;
      continue;
    }
    if (item.code == kTagFieldStart) {
      open.emplace_back(item.value, index);
    } else if (item.code == kTagFieldEnd) {
      const auto at = std::find_if(open.begin(), open.end(),
                                   [&](const auto& entry) { return entry.first == item.value; });
      // An end without a start here belongs to an object that did not begin earlier in this
      // paragraph.
      if (at == open.end()) continue;
      if (TField* field = ObjectFromRef<TField>(item.value)) {
        objects.push_back({field, at->second, index});
      }
      open.erase(at);
    }
  }
  return objects;
}

// Searches the content itself instead of trusting the places stored in the field. On failure the
// range is left as it was.
bool FindObjectRange(const TDoc& document, const TField& field, std::int32_t hint,
                     TDocRange& range) {
  TDocPos start, end;
  if (!FindMarkAnywhere(document, hint, kTagFieldStart, field.Ref(), start)) return false;
  // The paragraph of the start serves as the hint, so an object within one paragraph is found
  // without walking the document for its end.
  if (!FindMarkAnywhere(document, start.paragraph, kTagFieldEnd, field.Ref(), end)) return false;
  range = {start, end};
  return true;
}

}  // namespace qm
