// Inserting, deleting and replacing: the content and text insertion, the
// delete step with its rules for paragraph marks, tables, sections, notes
// and range objects, the replace workers, and the order of note texts.
#include "editing/InsertDelete.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "document/Undo.h"
#include "editing/DropCaps.h"
#include "editing/FieldMarksAtEdit.h"
#include "editing/FontFallback.h"
#include "editing/Typing.h"
#include "layout/Boxes.h"
#include "layout/LineBreaking.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

TInsertDeleteServices& MutableInsertDeleteServices() {
  return ProgramState().Part<TInsertDeleteServices>();
}

std::int32_t LengthOf(const TDoc& doc, std::int32_t paragraph) { return doc.Par(paragraph).length; }

// Combines a surrogate pair that the caller has already recognised; neither unit is tested here.
// For D83D DE00 the high part gives 3D shifted left by 10, which is F400, the low part gives 200,
// and with 10000 added the result is 1F600.
char32_t CodePointOf(char16_t high, char16_t low) {
  return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (low - 0xDC00);
}

void RemoveInvalidDropCaps(TDoc& doc, std::int32_t paragraph) {
  MutableInsertDeleteServices().removeInvalidDropCaps.Call(doc, paragraph);
}

// Looks at each paragraph from the story's start up to and including the given one, so a table
// anywhere before it counts, not just one directly in front. IncludeParagraphMark uses this to
// decide whether the last paragraphs may go whole.
bool TableParAtOrBefore(const TDoc& doc, std::int32_t paragraph, std::int32_t storyStart) {
  for (std::int32_t p = storyStart; p <= paragraph; ++p) {
    if (IsTablePar(doc, p)) return true;
  }
  return false;
}

// ---- Marks at a position ------------------------------------------------------------------

// The range-object marks standing at a position (after the character before
// it), in stream order.
std::vector<TKeptMark> MarksAt(const TDoc& doc, const TDocPos& position) {
  // Marks have no width: the index counts characters alone. For offset 2 the marks met after the
  // second character are kept and the third character ends the walk; for offset 0 they are the
  // marks before the first character.
  std::vector<TKeptMark> marks;
  const TPar& paragraph = doc.Par(position.paragraph);
  std::int32_t index = 0;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) {
      if (++index > position.offset) break;
      continue;
    }
    if (index == position.offset && IsFieldMarkCode(item.code)) {
      marks.push_back({item.value, item.code, false});
    }
  }
  return marks;
}

// Looks at start marks alone, so content holding just the end of a reference does not count.
// InsertContent asks this before the content is moved into its record and sorts the notes on a
// true answer.
bool CarriesNoteReference(const TInsDelContent& content) {
  for (const TContentPiece& piece : content.Pieces) {
    TContentWalker walker(piece.content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag || item.code != kTagFieldStart) continue;
      const TField* field = ObjectFromRef<TField>(item.value);
      if (field && field->kind == kFieldNoteReference) return true;
    }
  }
  return false;
}

// ---- Hyperlinks whose text is their address -------------------------------------------

std::u16string AddressText(const THyperlinkParts& parts) {
  // This joined form is what a link's visible text is compared with, so address and location have
  // to be written here just as they appear in the text. RetargetLinks later takes the two apart
  // again.
  std::u16string text = parts.address;
  AppendLocationRef(text, parts.location);
  return text;
}

// Held by reference: in a document without history a removed object is
// freed at once.
struct TWatchedLink {
  TObjectRef field;
  std::int32_t paragraph;
  // The text the link showed when it was collected. RetargetLinks compares the new text with it to
  // see whether the edit touched the link at all.
  std::u16string address;
};

// Hyperlinks lying in one paragraph, showing their own address, whose text
// overlaps [from, to) (`skipExact` leaves out one that is exactly that range).
std::vector<TWatchedLink> CollectAddressLinks(const TDoc& doc, const TDocPos& from,
                                              const TDocPos& to, bool skipExact) {
  std::vector<TWatchedLink> links;
  for (std::int32_t p = from.paragraph; p <= to.paragraph && p < doc.ParCount(); ++p) {
    const std::int32_t rangeStart = p == from.paragraph ? from.offset : 0;
    // Paragraphs before the last one of the range are covered to their end, and those after the
    // first from offset 0.
    const std::int32_t rangeEnd = p == to.paragraph ? to.offset : kToTheEnd;
    const TParText text = doc.Par(p).GetText();
    for (const TParObject& object : ObjectsInParagraph(doc, p)) {
      const TField& field = *object.field;
      if (field.kind != kFieldField || field.fieldType != kFieldTypeHyperlink) continue;
      // Both ranges are half open, so touching is not overlapping. An insertion at offset p asks
      // for [p, p + 1): a link at [5, 12) is found for p = 5 up to 11, but not for p = 12, where
      // the text lands behind it.
      if (object.start >= rangeEnd || object.end <= rangeStart) continue;
      if (skipExact && object.start == rangeStart && object.end == rangeEnd) continue;
      const std::u16string address = AddressText(ParseHyperlinkField(field.text));
      const auto shown = text.View().substr(static_cast<std::size_t>(object.start),
                                            static_cast<std::size_t>(object.end - object.start));
      // A link with a caption of its own is left out, so editing the caption does not change where
      // the link leads.
      if (shown == address) links.push_back({field.Ref(), p, address});
    }
  }
  return links;
}

// A link whose shown address was edited takes the new text as its target.
void RetargetLinks(TDoc& doc, const std::vector<TWatchedLink>& links) {
  for (const TWatchedLink& link : links) {
    TField* object = ObjectFromRef<TField>(link.field);
    // A reference that still resolves is not enough, since a removed object may be kept alive by
    // an undo record. Membership in the field list is tested before the range is looked up.
    const bool inDocument =
        object && std::any_of(doc.Fields.begin(), doc.Fields.end(),
                              [&](const auto& entry) { return entry.get() == object; });
    TDocRange range;
    if (!inDocument || !FindObjectRange(doc, *object, link.paragraph, range)) continue;
    TField& field = *object;
    // A link that the edit has spread over two paragraphs has no single text to take as an address
    // and keeps its old target.
    if (range.start.paragraph != range.end.paragraph) continue;
    const TParText text = doc.Par(range.start.paragraph).GetText();
    const std::u16string shown(
        text.View().substr(static_cast<std::size_t>(range.start.offset),
                           static_cast<std::size_t>(range.end.offset - range.start.offset)));
    // Unchanged text ends here, so no step is recorded for a link the edit merely came near.
    if (shown == link.address) continue;
    const THyperlinkParts old = ParseHyperlinkField(field.text);
    // The first # parts address and location: "page#top" gives "page" and "top". Without a # the
    // position is npos, substr(0, npos) returns the whole text and the location stays empty.
    const std::size_t hash = shown.find(u'#');
    const std::u16string address = shown.substr(0, hash);
    const std::u16string location = hash == std::u16string::npos ? u"" : shown.substr(hash + 1);
    // A tip that repeated the old address follows the new text; a tip with its own wording is
    // kept.
    const std::u16string tip = old.tip == link.address ? shown : old.tip;
    TSubOperation::Execute(std::make_unique<TChangeFieldPropsOperation>(
        doc, field, kFieldTypeHyperlink, BuildHyperlinkField(address, location, tip)));
  }
}

// ---- Notes --------------------------------------------------------------------------------

struct TNotePlace {
  TField* text;
  std::int32_t firstPar;
  std::int32_t lastPar;
};

// The note texts of a story in paragraph order.
std::vector<TNotePlace> NotesOfStory(const TDoc& doc, int story) {
  // The start mark opens an entry and the end mark of the same object sets its last paragraph, so
  // the list follows the order of the start marks. An entry begins with lastPar equal to firstPar
  // and therefore counts one paragraph until its end mark is met.
  std::vector<TNotePlace> notes;
  const std::int32_t first = doc.StoryStart(story);
  const std::int32_t last = doc.StoryEnd(story);
  for (std::int32_t p = first; p <= last; ++p) {
    TContentWalker walker(doc.Par(p).content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag || !IsFieldMarkCode(item.code)) continue;
      TField* field = ObjectFromRef<TField>(item.value);
      if (!field || field->kind != kFieldNoteText) continue;
      if (item.code == kTagFieldStart) {
        notes.push_back({field, p, p});
      } else {
        for (TNotePlace& note : notes) {
          if (note.text == field) note.lastPar = p;
        }
      }
    }
  }
  return notes;
}

// Where each note reference stands, outside the note stories.
std::unordered_map<const TField*, TDocPos> ReferencePlaces(const TDoc& doc) {
  // Walks the text instead of reading positions stored in the fields. The offset is the number of
  // characters before the start mark, which makes the places comparable with ComparePos. A
  // reference whose marks are out of the text gets no entry.
  std::unordered_map<const TField*, TDocPos> places;
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    if (doc.InSecondaryStory(p)) continue;
    std::int32_t index = 0;
    TContentWalker walker(doc.Par(p).content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.IsCharacter()) {
        ++index;
      } else if (item.code == kTagFieldStart) {
        const TField* field = ObjectFromRef<TField>(item.value);
        if (field && field->kind == kFieldNoteReference) places[field] = MakePos(p, index);
      }
    }
  }
  return places;
}

// Moves the first note that stands out of its reference order; false when
// the story is in order.
bool MoveOneNote(TDoc& doc, int story) {
  std::vector<TNotePlace> notes = NotesOfStory(doc, story);
  const auto places = ReferencePlaces(doc);
  auto placeOf = [&](const TNotePlace& note) {
    // A note without a linked reference, or whose reference was not found, gets a place behind all
    // real ones and so sorts last.
    const auto at = note.text->linked ? places.find(note.text->linked) : places.end();
    return at == places.end() ? MakePos(kToTheEnd, 0) : at->second;
  };
  std::vector<TNotePlace> sorted = notes;
  // The sort has to be stable: notes without a place compare equal, and if they could swap at
  // random, a story already in order might be moved again.
  std::stable_sort(sorted.begin(), sorted.end(), [&](const TNotePlace& a, const TNotePlace& b) {
    return ComparePos(placeOf(a), placeOf(b)) < 0;
  });
  // target is where the next note should begin. With A in paragraphs 10 to 11, B in 12 and B
  // referenced first, B is expected at 10 but starts at 12, so its one paragraph moves to 10. On
  // the next call B is at 10 and A at 11, which is in order.
  std::int32_t target = doc.StoryStart(story);
  for (const TNotePlace& note : sorted) {
    const std::int32_t count = note.lastPar - note.firstPar + 1;
    if (note.firstPar > target) {
      TSubOperation::Execute(
          std::make_unique<TMoveParsOperation>(doc, note.firstPar, count, target));
      // One move makes the paragraph numbers of the collected notes stale, so the function stops
      // here and the caller starts again with fresh lists.
      return true;
    }
    target += count;
  }
  return false;
}

// ---- Formats ------------------------------------------------------------------------------

void GiveParFormat(TDoc& doc, std::int32_t paragraph, const TParFormat& format) {
  // Records just the attributes that differ. When the paragraph already has the format nothing is
  // executed, so undo gets no empty step.
  auto record = std::make_unique<TFormatParsOperation>(doc);
  const TParFormat& current = doc.Par(paragraph).format;
  for (int attribute = 0; attribute < kParAttrCount; ++attribute) {
    const std::int32_t wanted = GetAttr(format, attribute);
    if (wanted != GetAttr(current, attribute)) record->Add(paragraph, attribute, wanted);
  }
  if (!record->Empty()) TSubOperation::Execute(std::move(record));
}

// The mark is the paragraph's last character, so the range covers exactly one position. Formats
// are resolved before they are read, and a paragraph of length 0 or a mark already in the format
// is left alone.
void GiveMarkCharFormat(TDoc& doc, std::int32_t paragraph, const TFontFormat& format) {
  TPar& par = doc.Par(paragraph);
  par.ResolveFormats();
  const std::int32_t mark = par.length - 1;
  if (mark < 0 || SameCharFormat(CharFormatAt(par, mark), format)) return;
  TDocRange range;
  MakeParRange(range, paragraph, mark, par.length);
  TSubOperation::Execute(std::make_unique<TFormatFontOperation>(doc, range, format));
}

// An offset past the end gives the format of the last character, normally the paragraph mark, and
// a negative one that of the first. Callers may thus pass a position at the paragraph's end
// without testing it.
TFontFormat FormatOfChar(TDoc& doc, std::int32_t paragraph, std::int32_t offset) {
  TPar& par = doc.Par(paragraph);
  par.ResolveFormats();
  return CharFormatAt(par, std::clamp(offset, 0, std::max(par.length - 1, 0)));
}

// Restates every defined slot, so that a new paragraph starts in the format.
void RestateFormat(TInsDelContent& content, const TFontFormat& format) {
  AddFormatDiff(content.Pieces.back().content, format, nullptr);
}

// ---- Deleting -----------------------------------------------------------------------------

struct TSectionHeaders {
  // Serves just for comparison with the sections still in the document and must not be
  // dereferenced, because the section may have been freed by the deletion in between.
  const TSection* section;
  std::array<TField*, kHeaderFooterSlots> headers;
};

// One DeleteRange: its ranges deleted step by step, with the tables and the
// formats it remembers.
class TDeleter {
 public:
  TDeleter(TDoc& document, std::uint32_t flags) : doc_(document), flags_(flags) {}

  // With a fragment its ranges are deleted and start and end are ignored; without one the single
  // range is. Selected shapes go first, and tables are tidied after the last step, when paragraph
  // numbers no longer change.
  void Run(const TCompoundFragment* fragment, const TDocPos& start, const TDocPos& end) {
    DeleteSelectedShapes();
    doc_.PushFlag(kFlagTablesNotTidied);
    if (fragment) {
      TCompoundFragment ranges(*fragment);
      ranges.Normalize();
      // Runs from the last range to the first, so that deleting one leaves the positions of those
      // still to come valid.
      for (int i = ranges.Count() - 1; i >= 0; --i) {
        TDocRange range = ranges.Range(i);
        const TDocPos caret = doc_.PostActions().Caret;
        // A step can reach back before its own range, for instance to the mark of the preceding
        // paragraph. What an earlier range would cover past the caret is already gone, so it is
        // cut back to the caret, and skipped if nothing is left.
        if (deleted_ > 0) {
          if (ComparePos(range.start, caret) > 0) range.start = caret;
          if (ComparePos(range.end, caret) > 0) range.end = caret;
        }
        if (IsRangeEmpty(range)) continue;
        std::uint32_t flags = flags_;
        // Space adjustment is decided for each range by itself: a range of whole words gets the
        // flag, and one that cuts a word loses it even if the caller had set it.
        if (flags & kDeleteSpacesForWholeWords) {
          flags = RangeIsWholeWords(doc_, range) ? flags | kDeleteAdjustSpaces
                                                 : flags & ~std::uint32_t{kDeleteAdjustSpaces};
        }
        Step(range.start, range.end, flags);
      }
    } else {
      Step(start, end, flags_);
    }
    // Popped before the tables are tidied, since the flag holds off tidying while the steps run.
    doc_.PopFlag();
    TidyTouchedTables();
    // The selection is cleared only when something went or a whole story was to be emptied. A
    // deletion made while spaces are being adjusted is part of a larger edit and leaves the
    // selection to it.
    if ((deleted_ > 0 || doc_.Flag(kFlagDeletingWholeStory)) && !doc_.Flag(kFlagAdjustingSpaces)) {
      if (doc_.Flag(kFlagDeletingWholeStory)) EmptyStory();
      ClearFragment(doc_.PostActions().Selection);
    }
  }

  bool Deleted() const { return deleted_ > 0; }
  // The format of the first character deleted, or at an empty range the
  // format there: what replacement text takes.
  const std::optional<TFontFormat>& Remembered() const { return remembered_; }

  // Deletes one range. The cells of a whole-cell selection, and the notes
  // and headers that removed text takes with it, go by steps of their own.
  void Step(TDocPos start, TDocPos end, std::uint32_t flags) {
    // The order here matters: clip the range, divert whole cells, decide about the paragraph mark,
    // refuse a forbidden cell join, then copy formats while both paragraphs exist, and only then
    // delete. Positions outside the document end the step without change, and reversed ones are
    // swapped.
    const std::int32_t count = doc_.ParCount();
    if (start.paragraph < 0 || start.paragraph >= count || end.paragraph < 0) return;
    if (ComparePos(start, end) > 0) std::swap(start, end);
    // A range never runs out of its story.
    const std::int32_t storyEnd = doc_.StoryEnd(doc_.StoryOfPar(start.paragraph));
    // The clipped end stands after the last mark of the story, so the later test for a range that
    // includes its paragraph mark sees it as such.
    if (end.paragraph > storyEnd) end = MakePos(storyEnd, LengthOf(doc_, storyEnd));
    start.offset = std::clamp(start.offset, 0, LengthOf(doc_, start.paragraph));
    end.offset = std::clamp(end.offset, 0, LengthOf(doc_, end.paragraph));

    if (start.offset > 0 && !IsTablePar(doc_, start.paragraph) && IsTablePar(doc_, end.paragraph)) {
      return;  // ordinary text is not deleted into a table
    }
    if (EmptiesWholeCells(start, end, flags)) return;
    const int story = doc_.StoryOfPar(start.paragraph);
    // An end offset equal to the paragraph's length means the mark is selected too. In a paragraph
    // of length 6 the mark is at 5, so an end of 5 spares it and an end of 6 asks for it.
    if (ComparePos(start, end) < 0 && end.offset >= LengthOf(doc_, end.paragraph) &&
        !(flags & kDeleteWithinParagraph)) {
      IncludeParagraphMark(start, end, flags, story);
    }
    if (JoinsCellWithFollowing(start, end)) return;
    // Noted before the deletion, since afterwards the two paragraphs may be one and the table edge
    // can no longer be seen.
    const bool crossing = CrossesTableBoundary(start, end);
    JoinedParagraphFormat(start, end, flags, story);
    // Excluding the mark can leave nothing to delete. With only the final mark selected, offsets 4
    // to 5 in a last paragraph of length 5, the end falls back to 4; the step then just remembers
    // the format there.
    if (ComparePos(start, end) >= 0) {
      remembered_ = FormatOfChar(doc_, start.paragraph, start.offset);
      return;
    }
    DeleteNonEmpty(start, end, flags, story);
    if (crossing) NoteTouchedTable(start.paragraph);
  }

 private:
  // ---- Shapes, tables and the whole story ----

  void DeleteSelectedShapes() {
    if (!(flags_ & kDeleteSelectedShapes)) return;
    std::vector<TShape*> floating;
    for (TShape* shape : doc_.SelectedShapes) {
      // Only shapes with an anchor field count here. If none of the selected shapes has one, this
      // method does nothing and the text range is still deleted.
      if (shape->anchor) floating.push_back(shape);
    }
    if (floating.empty()) return;
    TSubOperation::Execute(std::make_unique<TSelShapesOperation>(doc_, doc_.SelectedShapes));
    if (flags_ & kDeleteKeepShapeAnchors) return;
    for (TShape* shape : floating) {
      TField* anchor = shape->anchor;
      // The anchor may have left the document since the list was made, so its pointer is looked up
      // in the field list before it is passed on.
      const bool present = std::any_of(doc_.Fields.begin(), doc_.Fields.end(),
                                       [&](const auto& field) { return field.get() == anchor; });
      if (present) RemoveRangeObject(doc_, *anchor);
    }
    TSubOperation::Execute(std::make_unique<TSelShapesOperation>(doc_, std::vector<TShape*>{}));
    ++deleted_;
  }

  // With whole cells selected the cells are emptied, not removed.
  bool EmptiesWholeCells(const TDocPos& start, const TDocPos& end, std::uint32_t flags) {
    // Applies when the range starts at the very beginning of a cell and ends at or behind the last
    // mark of a cell in the same table. A range that misses either edge is deleted as ordinary
    // text.
    if (!doc_.Flag(kFlagEmptyWholeCells)) return false;
    if (!IsTablePar(doc_, start.paragraph) || !InSameTable(doc_, start.paragraph, end.paragraph))
      return false;
    if (start.offset != 0 || CellFirstPar(doc_, start.paragraph) != start.paragraph) return false;
    if (CellLastPar(doc_, end.paragraph) != end.paragraph ||
        end.offset < LengthOf(doc_, end.paragraph) - 1)
      return false;
    std::vector<std::pair<std::int32_t, std::int32_t>> cells;
    for (std::int32_t p = start.paragraph; p <= end.paragraph;) {
      const std::int32_t last = CellLastPar(doc_, p);
      // Only paragraphs closed by a cell end mark are emptied; others met between them, are
      // stepped over.
      if (doc_.Par(last).LastChar() == kTextCellEnd) cells.emplace_back(p, last);
      p = last + 1;
    }
    // Without switching the flag off, the Step calls below would qualify as whole-cell deletions
    // again and recurse without end.
    doc_.PushFlagOff(kFlagEmptyWholeCells);
    // The last cell goes first, because emptying a cell of several paragraphs shifts the numbers
    // of those behind it. Each range stops before the cell end mark, which keeps the cell itself.
    for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
      Step(MakePos(cell->first, 0), MakePos(cell->second, LengthOf(doc_, cell->second) - 1), flags);
    }
    doc_.PopFlag();
    return true;
  }

  // Expects the range after the paragraph mark was included, in the form "next paragraph, offset
  // 0". True makes Step return without deleting, so the cell keeps its end mark. A service that
  // gives no answer counts as a refusal.
  bool JoinsCellWithFollowing(const TDocPos& start, const TDocPos& end) {
    if (end.paragraph != start.paragraph + 1 || end.offset != 0) return false;
    if (!IsTablePar(doc_, start.paragraph) || !EndsCell(doc_, start.paragraph)) return false;
    return !MutableInsertDeleteServices().tableEditingAllowed.Call(doc_).value_or(false);
  }

  // Two different tables count as a crossing as well, not just a table and ordinary text.
  bool CrossesTableBoundary(const TDocPos& start, const TDocPos& end) const {
    const bool startInTable = IsTablePar(doc_, start.paragraph);
    const bool endInTable = IsTablePar(doc_, end.paragraph);
    if (!startInTable && !endInTable) return false;
    return !(startInTable && endInTable && InSameTable(doc_, start.paragraph, end.paragraph));
  }

  // Called after the deletion with the paragraph where it began. If that one is ordinary text, the
  // table may end just before it, so the preceding paragraph is tried. A table is kept once, by
  // its first paragraph.
  void NoteTouchedTable(std::int32_t paragraph) {
    if (paragraph >= doc_.ParCount()) return;
    std::int32_t inTable = paragraph;
    if (!IsTablePar(doc_, inTable)) inTable = paragraph - 1;
    if (!IsTablePar(doc_, inTable)) return;
    const std::int32_t first = TableFirstPar(doc_, inTable);
    if (std::find(touchedTables_.begin(), touchedTables_.end(), first) == touchedTables_.end()) {
      touchedTables_.push_back(first);
    }
  }

  // Keeps the remembered tables at their places when a later step removes paragraphs in front of
  // them. With after = 10 and removed = 3, a table at 15 moves to 12, while one at 11 began inside
  // the removed part and is set to 10.
  void ShiftTouchedTables(std::int32_t after, std::int32_t removed) {
    for (std::int32_t& first : touchedTables_) {
      if (first > after) first = std::max(after, first - removed);
    }
  }

  void TidyTouchedTables() {
    const auto& normalize = MutableInsertDeleteServices().normalizeTable;
    for (std::int32_t first : touchedTables_) {
      // A table noted earlier may have been deleted completely by a later step, so the paragraph
      // is tested again.
      if (IsTablePar(doc_, first)) normalize.Call(doc_, first);
    }
  }

  // After the whole story was deleted: its remaining paragraph is reset and
  // the range objects left in it go.
  void EmptyStory() {
    const std::int32_t paragraph = doc_.PostActions().Caret.paragraph;
    MutableInsertDeleteServices().resetStoryParagraph.Call(doc_, paragraph);
    const int story = doc_.StoryOfPar(paragraph);
    // The objects are collected first and removed afterwards, because removing one changes the
    // content the walker is reading. Note texts and headers or footers are spared, as they own the
    // paragraphs of their stories.
    std::vector<TField*> left;
    for (std::int32_t p = doc_.StoryStart(story); p <= doc_.StoryEnd(story); ++p) {
      TContentWalker walker(doc_.Par(p).content);
      for (TStreamItem item; walker.Next(item);) {
        if (!item.isTag || item.code != kTagFieldStart) continue;
        TField* field = ObjectFromRef<TField>(item.value);
        if (field && field->kind != kFieldNoteText && field->kind != kFieldHeaderFooter) {
          left.push_back(field);
        }
      }
    }
    for (TField* field : left) RemoveRangeObject(doc_, *field);
  }

  // ---- The rules of a step ----

  // The end stands at a paragraph's mark: whether the mark goes too.
  void IncludeParagraphMark(TDocPos& start, TDocPos& end, std::uint32_t flags, int story) {
    const std::int32_t pe = end.paragraph;
    const std::int32_t storyStart = doc_.StoryStart(story);
    const std::int32_t beforeMark = LengthOf(doc_, pe) - 1;
    if (pe == doc_.StoryEnd(story)) {
      // Needs the caller's flag, the main text, a start at the beginning of a paragraph that is
      // not the first, no table up to there, and no section starting there. Otherwise the final
      // paragraph stays and just its text is deleted.
      const bool wholeLastPars = story == kStoryMain && (flags & kDeleteKeepFinalMark) &&
                                 start.offset == 0 && start.paragraph > storyStart &&
                                 !TableParAtOrBefore(doc_, start.paragraph, storyStart) &&
                                 (doc_.Sections.size() == 1 ||
                                  doc_.SectionOfPar(start.paragraph).firstPar != start.paragraph);
      if (wholeLastPars) {
        // The paragraphs go whole: the one before them keeps its format and
        // its mark becomes the document's last.
        start = MakePos(start.paragraph - 1, LengthOf(doc_, start.paragraph - 1) - 1);
      }
      // The story's last mark stays in both cases. If paragraph 1 has length 8 and the last
      // paragraph 2 has length 5, deleting 2 whole becomes (1, 7) to (2, 4): the mark of 1 goes
      // and that of 2 remains, taking the format of 1 in JoinedParagraphFormat.
      end.offset = beforeMark;
      return;
    }
    // Text deleted from the middle of a paragraph that stands before a table keeps its mark;
    // without it the rest of the paragraph would run into the first cell. In the other cases the
    // end moves to the start of the next paragraph.
    const bool wholeMark = start.offset == 0 || IsTablePar(doc_, pe) || !IsTablePar(doc_, pe + 1);
    end = wholeMark ? MakePos(pe + 1, 0) : MakePos(pe, beforeMark);
  }

  // The paragraph that survives a join keeps the first paragraph's look when
  // the deletion starts inside it.
  void JoinedParagraphFormat(const TDocPos& start, const TDocPos& end, std::uint32_t flags,
                             int story) {
    if (flags & kDeleteNoFormatJoin) return;
    const std::int32_t ps = start.paragraph;
    const std::int32_t pe = end.paragraph;
    if (ps == pe || pe >= doc_.ParCount() || doc_.StoryOfPar(pe) != story) return;
    const TPar& first = doc_.Par(ps);
    const bool listJoin = (flags & kDeleteListFormatJoin) && first.HasList();
    // From offset 0 the first paragraph goes completely, so the survivor keeps its own look. The
    // list flag makes an exception when the first paragraph belongs to a list.
    if (start.offset == 0 && !listJoin) return;
    // Must run before the text goes. The mark of the end paragraph survives the join, so that
    // paragraph is given the format; afterwards the first one can no longer be read.
    GiveParFormat(doc_, pe, first.format);
    if (first.HasList()) GiveMarkCharFormat(doc_, pe, FormatOfChar(doc_, ps, first.length - 1));
  }

  // When the step joins two sections, the survivor takes the headers and
  // footers that it lacks and the removed one has.
  void MoveHeadersToSurvivor(const TDocPos& start, const TDocPos& end, std::uint32_t flags) {
    if (flags & kDeleteKeepSectionHeaders) return;
    std::int32_t endPar = end.paragraph;
    const int endStory = doc_.StoryOfPar(std::min(endPar, doc_.ParCount() - 1));
    // In the note and header stories an end at offset 0 only means that the preceding paragraph
    // goes with its mark. The paragraph before is then the one whose section counts.
    if ((endStory == kStoryFootnotes || endStory == kStoryEndnotes ||
         endStory == kStoryHeadersFooters) &&
        end.offset == 0 && start.paragraph < endPar) {
      --endPar;
    }
    if (endPar >= doc_.ParCount()) endPar = doc_.ParCount() - 1;
    TSection& first = doc_.SectionOfPar(start.paragraph);
    TSection& second = doc_.SectionOfPar(endPar);
    if (&first == &second) return;
    auto kept = first.headersFooters;
    auto taken = second.headersFooters;
    bool moved = false;
    for (int slot = 0; slot < kHeaderFooterSlots; ++slot) {
      const auto index = static_cast<std::size_t>(slot);
      // A slot the survivor has already filled is not replaced. Such a header stays with the
      // section being removed and is deleted later by DeleteDependents if no other section uses
      // it.
      if (!kept[index] || taken[index]) continue;
      taken[index] = kept[index];
      kept[index] = nullptr;
      moved = true;
    }
    if (!moved) return;
    // The survivor receives the headers before the first section gives them up, so that between
    // the two steps no header is without a section.
    TSubOperation::Execute(std::make_unique<TChangeSectHeadersOperation>(doc_, second, taken));
    TSubOperation::Execute(std::make_unique<TChangeSectHeadersOperation>(doc_, first, kept));
  }

  // The note texts of the references lying wholly inside the range.
  std::vector<TField*> NotesReferencedInside(const TDocPos& start, const TDocPos& end) const {
    std::vector<TField*> notes;
    for (std::int32_t p = start.paragraph; p <= end.paragraph && p < doc_.ParCount(); ++p) {
      for (const TParObject& object : ObjectsInParagraph(doc_, p)) {
        if (object.field->kind != kFieldNoteReference || !object.field->linked) continue;
        // Both ends have to lie in the range. A reference that is only partly covered keeps its
        // note.
        if (ComparePos(MakePos(p, object.start), start) < 0) continue;
        if (ComparePos(MakePos(p, object.end), end) > 0) continue;
        notes.push_back(object.field->linked);
      }
    }
    return notes;
  }

  void DeleteNonEmpty(const TDocPos& start, const TDocPos& end, std::uint32_t flags, int story) {
    const std::int32_t ps = start.paragraph;
    // Links, notes, section bounds and the remembered format are all read before the record runs,
    // since they describe text that is gone afterwards.
    const std::vector<TWatchedLink> links = CollectAddressLinks(doc_, start, end, false);
    const bool withDependents = !(flags & kDeleteKeepNotes) && story == kStoryMain;
    const std::vector<TField*> notes =
        withDependents ? NotesReferencedInside(start, end) : std::vector<TField*>{};
    // Comes before the sections' headers are listed below, so a header handed to the survivor is
    // no longer noted under the section that disappears.
    MoveHeadersToSurvivor(start, end, flags);

    const bool reachesStoryEnd =
        end.paragraph >= doc_.StoryEnd(story) &&
        ComparePos(end, MakePos(doc_.StoryEnd(story), LengthOf(doc_, doc_.StoryEnd(story)) - 1)) >=
            0;
    // A section removed from a document without history is freed at once:
    // its headers are noted now.
    std::vector<TSectionHeaders> sectionsBefore;
    for (const auto& section : doc_.Sections) {
      sectionsBefore.push_back({section.get(), section->headersFooters});
    }
    doc_.UpdateSectionBounds();
    const TSection& firstSection = *doc_.SectionsByStart.front();
    // Format and page setup are copied rather than referenced, because this section may be the one
    // the deletion removes.
    const TSectFormat firstSectFormat = firstSection.format;
    const TPageParams firstPageSetup = firstSection.pageSetup;
    const bool startsInFirstSection = story == kStoryMain && firstSection.lastPar >= ps;

    std::optional<TDetachedMarks> marks;
    // During a replacement the marks were already dealt with by the replace function around this
    // step, which puts them back after the new text is in. Detaching them here too would put them
    // back too early.
    if (!doc_.Flag(kFlagReplacing)) {
      marks.emplace(
          DetachFieldMarksInRange(doc_, (flags & kDeleteMarksFromEnd) ? end : start, end, false));
    }
    remembered_ = FormatOfChar(doc_, ps, start.offset);
    const std::int32_t removedPars = end.paragraph - ps;
    const bool wholePars = start.offset == 0 && end.offset == 0 && removedPars > 0;

    TDocRange range{start, end};
    auto record = TInsDelOperation::Deletion(doc_, range);
    record->EditPositions = doc_.Flag(kFlagInserting) && !doc_.Flag(kFlagAdjustingSpaces);
    // The record carries out the deletion itself and is handed to the document afterwards. The
    // caret has to be read before the move, which leaves the pointer empty.
    record->Redo();
    TDocPos caret = record->CaretAfter();
    doc_.AddSubOperation(std::move(record));
    bool caretMovedBack = false;
    // When the last paragraphs of a story go whole, the position after the deletion falls into the
    // next story. The caret goes back to the mark of the paragraph before, and spaces are not
    // adjusted there.
    if (caret.paragraph > doc_.StoryEnd(story) && caret.paragraph > 0) {
      caret = MakePos(caret.paragraph - 1, std::max(LengthOf(doc_, caret.paragraph - 1) - 1, 0));
      caretMovedBack = true;
    }
    doc_.PostActions().Caret = caret;
    if (marks) ReattachFieldMarks(doc_, *marks, start, start);
    ShiftTouchedTables(ps, removedPars);

    if (reachesStoryEnd && !(flags & kDeleteKeepSectionHeaders) && sectionsBefore.size() > 1 &&
        startsInFirstSection) {
      GiveWholeTextSectionSettings(firstSectFormat, firstPageSetup);
    }
    // Whole paragraphs leave no joint inside a line, so there are no words whose spacing could
    // need mending.
    if ((flags & kDeleteAdjustSpaces) && !caretMovedBack && !wholePars) {
      AdjustSpacesAtJoint(doc_, start);
    }
    if (withDependents) {
      // Comes after the main deletion, as the sections that vanished can only be told by comparing
      // with the list from before.
      DeleteDependents(notes, sectionsBefore);
    }
    RetargetLinks(doc_, links);
    if (!(flags & kDeleteKeepShapeAnchors)) {
      RemoveInvalidDropCaps(doc_, doc_.PostActions().Caret.paragraph);
    }
    ++deleted_;
  }

  // The deletion ran from the first section to the end of the main text:
  // the section left takes the first section's settings.
  void GiveWholeTextSectionSettings(const TSectFormat& format, const TPageParams& pageSetup) {
    auto formats = std::make_unique<TFormatSectOperation>(doc_, false);
    auto pages = std::make_unique<TChangePageParamsOperation>(doc_);
    for (const auto& section : doc_.Sections) {
      formats->Add(*section, format);
      pages->Add(*section, pageSetup);
    }
    TSubOperation::Execute(std::move(formats));
    TSubOperation::Execute(std::move(pages));
  }

  // The note texts of deleted references, and the headers and footers of
  // deleted sections, go with them.
  void DeleteDependents(const std::vector<TField*>& notes,
                        const std::vector<TSectionHeaders>& sectionsBefore) {
    // The steps for notes and headers are deletions of their own, even inside a replacement, and
    // must detach and reattach their own marks.
    doc_.PushFlagOff(kFlagReplacing);
    // Each of those steps sets the caret into the text it deletes from; it is put back after the
    // notes and again after the headers.
    const TDocPos caret = doc_.PostActions().Caret;
    std::vector<TField*> endnotes, footnotes;
    for (TField* text : notes) {
      (text->noteKind == kFootnote ? footnotes : endnotes).push_back(text);
    }
    DeleteObjectTexts(endnotes);
    DeleteObjectTexts(footnotes);
    doc_.PostActions().Caret = caret;

    std::vector<TField*> headers;
    for (const TSectionHeaders& before : sectionsBefore) {
      const bool gone =
          std::none_of(doc_.Sections.begin(), doc_.Sections.end(),
                       [&](const auto& entry) { return entry.get() == before.section; });
      if (!gone) continue;
      for (TField* header : before.headers) {
        // A header can be shared with a section that remains, or have been handed to it, and must
        // then stay.
        if (header && !UsedBySection(header)) headers.push_back(header);
      }
    }
    DeleteObjectTexts(headers);
    doc_.PostActions().Caret = caret;
    doc_.PopFlag();
  }

  bool UsedBySection(const TField* header) const {
    return std::any_of(doc_.Sections.begin(), doc_.Sections.end(), [&](const auto& section) {
      const auto& slots = section->headersFooters;
      return std::find(slots.begin(), slots.end(), header) != slots.end();
    });
  }

  // Removes the objects and their paragraphs, each run of adjacent
  // paragraphs in one step, the last run first.
  void DeleteObjectTexts(const std::vector<TField*>& objects) {
    struct TText {
      TField* field;
      TDocRange range;
    };
    std::vector<TText> texts;
    for (TField* field : objects) {
      TDocRange range;
      const bool present = std::any_of(doc_.Fields.begin(), doc_.Fields.end(),
                                       [&](const auto& entry) { return entry.get() == field; });
      // Positions are looked up anew on each call, because an earlier group of deletions may have
      // shifted them. Objects already gone are skipped.
      if (present && FindObjectRange(doc_, *field, field->start.paragraph, range)) {
        field->start = range.start;
        field->end = range.end;
        texts.push_back({field, range});
      }
    }
    if (texts.empty()) return;
    std::sort(texts.begin(), texts.end(), [](const TText& a, const TText& b) {
      return ComparePos(a.range.start, b.range.start) < 0;
    });
    std::vector<std::pair<TDocPos, TDocPos>> runs;
    for (const TText& text : texts) {
      // Texts in paragraphs 20, 21 to 22 and 25 become two runs, 20 to 22 and 25. Deleting
      // neighbours in one step saves deciding about the paragraph mark between them.
      if (!runs.empty() && text.range.start.paragraph <= runs.back().second.paragraph + 1) {
        if (ComparePos(text.range.end, runs.back().second) > 0) runs.back().second = text.range.end;
      } else {
        runs.emplace_back(text.range.start, text.range.end);
      }
    }
    // The objects go before their text. Marks are not counted as characters, so the runs collected
    // above still fit.
    for (const TText& text : texts) RemoveRangeObject(doc_, *text.field);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
      const TDocPos end =
          MakePos(run->second.paragraph,
                  std::min(run->second.offset, LengthOf(doc_, run->second.paragraph)));
      // Keeping notes switches off the handling of dependents in the nested step, so the recursion
      // ends after one level.
      Step(run->first, end, kDeleteKeepNotes | kDeleteMarksFromEnd | kDeleteKeepSectionHeaders);
    }
  }

  TDoc& doc_;
  std::uint32_t flags_;
  // Counts completed deletions, including those of notes and headers and the one for shapes. Run
  // also takes a value above 0 as the sign that the caret shows where the last step ended.
  int deleted_ = 0;
  std::optional<TFontFormat> remembered_;
  // The first paragraph of each table whose edge a deletion crossed. ShiftTouchedTables has to
  // follow every removal of paragraphs, or Run would tidy the wrong place.
  std::vector<std::int32_t> touchedTables_;
};

TDocPos PostCaret(TDoc& doc) { return doc.PostActions().Caret; }

// The first paragraph of an empty story, and the objects whose marks it
// carries, put in and taken out.
class TFirstStoryParOperation final : public TSubOperation {
 public:
  TFirstStoryParOperation(TDoc& document, int story, std::unique_ptr<TPar> paragraph,
                          std::vector<std::unique_ptr<TField>> fields)
      : TSubOperation(document),
        story_(story),
        paragraph_(std::move(paragraph)),
        fields_(std::move(fields)) {
    // The bare pointers remember which objects belong to this paragraph while the document owns
    // them and fields_ is empty.
    for (const auto& field : fields_) objects_.push_back(field.get());
  }

  // Works in both directions: a held paragraph goes into the document, otherwise it is taken out.
  // Moving the pointer leaves paragraph_ null, so the next call takes the other branch. Ownership
  // of paragraph and objects changes sides together.
  void Undo() override {
    const std::int32_t at = Doc.StoryStart(story_);
    auto& length = Doc.StoryLen[static_cast<std::size_t>(story_)];
    if (paragraph_) {
      Doc.Pars.insert(Doc.Pars.begin() + at, std::move(paragraph_));
      ++length;
      for (auto& field : fields_) Doc.Fields.push_back(std::move(field));
      fields_.clear();
    } else {
      // Taking out one paragraph is only right while the story holds nothing else. Steps that
      // added more must have been undone before.
      Check(length == 1, "story no longer holds only its first paragraph");
      paragraph_ = std::move(Doc.Pars[static_cast<std::size_t>(at)]);
      Doc.Pars.erase(Doc.Pars.begin() + at);
      --length;
      for (TField* object : objects_) {
        auto it = std::find_if(Doc.Fields.begin(), Doc.Fields.end(),
                               [&](const auto& field) { return field.get() == object; });
        Check(it != Doc.Fields.end(), "an object of a story's first paragraph left the document");
        fields_.push_back(std::move(*it));
        Doc.Fields.erase(it);
      }
    }
    // Inserting or erasing shifts all later paragraphs, of this story and those behind it, so
    // their cached numbers are written again.
    for (std::int32_t p = at; p < Doc.ParCount(); ++p) Doc.Par(p).cachedIndex = p;
    Doc.SetFlag(kFlagFieldListDirty, true);
    Doc.SetFlag(kFlagSectionBoundsDirty, true);
    Doc.MarkRelayoutFrom(0);
  }

 private:
  int story_;
  std::unique_ptr<TPar> paragraph_;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<TField*> objects_;
};

}  // namespace

const TInsertDeleteServices& InsertDeleteServices() { return MutableInsertDeleteServices(); }
void SetInsertDeleteServices(TInsertDeleteServices services) {
  MutableInsertDeleteServices() = std::move(services);
}

// ---- Formats at an insertion point ---------------------------------------------------------

TInsertionFormats PrepareInsertionFormats(TDoc& document, const TDocPos& position) {
  // insertion is the format for new text at the position; following is that of the character
  // behind it, to which InsertText returns at the end so that the old text keeps its look.
  TInsertionFormats formats;
  formats.insertion = qm::CharFormatAt(document, position);
  formats.following = FormatOfChar(document, position.paragraph, position.offset);
  return formats;
}

// ---- Inserting -------------------------------------------------------------------------------

TDocPos InsertContent(TDoc& document, TInsDelContent content, const TDocPos& position,
                      std::uint32_t flags) {
  TDoc& doc = document;
  const TDocPos p = MakePos(position.paragraph, position.offset);
  const bool breaks = content.Breaks() > 0;
  // Content with paragraph breaks would tear a link apart, so links are only watched for
  // insertions within a line. The last argument leaves out a one-character link that begins at the
  // position.
  const std::vector<TWatchedLink> links =
      breaks ? std::vector<TWatchedLink>{}
             : CollectAddressLinks(doc, p, MakePos(p.paragraph, p.offset + 1), true);
  if (TTypingAnimation& animation = ViewOf(doc).TypingAnimation; animation.State == 1) {
    animation.Position = p;
    animation.State = 2;
  }
  // When a replacement is running, its caller detached the marks over the whole range and
  // reattaches them, so this function leaves them alone.
  const bool ownMarks = doc.Flag(kFlagReplaceInsertion);
  std::optional<TDetachedMarks> marks;
  if (!ownMarks) {
    doc.PushFlagOr(kFlagKeepBookmarksInReplacedText, breaks);
    marks.emplace(DetachFieldMarksInRange(doc, p, p, true));
    doc.PopFlag();
  }
  // The closing format keeps the inserted formats from running on into the old text. InsertText
  // sets the flag because it has already added that difference itself.
  if (!(flags & kInsertEndsWithFollowingFormat)) {
    AddFormatDiff(content.Pieces.back().content, FormatOfChar(doc, p.paragraph, p.offset), nullptr);
  }
  const bool sortNotes = CarriesNoteReference(content);

  auto record = TInsDelOperation::Insertion(doc, p, std::move(content));
  record->EditPositions = doc.Flag(kFlagInserting) && !doc.Flag(kFlagAdjustingSpaces);
  // Marks standing at the position stay before the new content: those that
  // had to move were detached above.
  record->KeptMarks = MarksAt(doc, p);
  record->Redo();
  const TDocPos e = record->CaretAfter();
  doc.AddSubOperation(std::move(record));
  TPostActions& post = doc.PostActions();
  ClearFragment(post.Selection);

  TDocPos caret = e;
  if (flags & kInsertAdjustSpaces) {
    // Marks return before the spaces are changed, so that they take part in the adjustment like
    // the rest of the text.
    if (marks) ReattachFieldMarks(doc, *marks, e, e);
    // The end is adjusted first, since a change at the start would shift e within the same
    // paragraph.
    const TSpaceAdjustment atEnd = AdjustSpacesAtJoint(doc, e);
    TSpaceAdjustment atStart;
    // The start needs its own adjustment only if inserted text is left between the two joints.
    // With p at 4 and e at 5, removing the one inserted space makes them the same place, and a
    // second pass would treat it twice.
    const bool second = e.paragraph != p.paragraph || p.offset < e.offset - atEnd.removedBefore;
    if (second) atStart = AdjustSpacesAtJoint(doc, p);
    // With p at 4, e at 9 and a space added at each end, the caret goes to 10 and then 11. The
    // selection runs from 5 to 10, the five inserted characters without the added spaces. Changes
    // at the start count only when both joints share a paragraph.
    caret = MakePos(e.paragraph, e.offset + atEnd.inserted - atEnd.removedBefore);
    if (e.paragraph == p.paragraph) {
      caret.offset += atStart.inserted - atStart.removedBefore - atStart.removedAfter;
    }
    if (flags & kInsertSelectInserted) {
      TDocPos from = p;
      if (second) from.offset += atStart.inserted - atStart.removedBefore;
      TDocPos to = MakePos(caret.paragraph, caret.offset - atEnd.inserted);
      if (!second) from = to;
      post.Selection.SetRange(from.paragraph, from.offset, to.paragraph, to.offset);
    }
  } else {
    if (marks) ReattachFieldMarks(doc, *marks, e, e);
    if (flags & kInsertSelectInserted) {
      post.Selection.SetRange(p.paragraph, p.offset, e.paragraph, e.offset);
    }
  }
  post.Caret = caret;
  RetargetLinks(doc, links);
  RemoveInvalidDropCaps(doc, p.paragraph);
  if (caret.paragraph != p.paragraph) RemoveInvalidDropCaps(doc, caret.paragraph);
  // Sorting moves whole paragraphs, so it waits until the positions used above are finished with.
  if (sortNotes) SortNotesByReference(doc);
  // This is the end of the content before spaces were adjusted. The final place is the caret in
  // the post actions.
  return e;
}

void InsertText(TDoc& document, std::u16string_view text, const TDocPos& position,
                std::uint32_t flags, const TFontFormat* insertionFormat) {
  TDoc& doc = document;
  TInsertionFormats formats = PrepareInsertionFormats(doc, position);
  if (insertionFormat) formats.insertion = *insertionFormat;
  TFontFormat current = formats.insertion;
  const std::int32_t startFont = current[kCharFont];
  const bool inTable = IsTablePar(doc, position.paragraph) && !(flags & kInsertBreaksInTables);
  const bool mainText = doc.StoryOfPar(position.paragraph) == kStoryMain;

  TInsDelContent content;
  RestateFormat(content, current);
  // Becomes true once something will really be inserted. Format tags alone do not count, so text
  // made only of dropped control characters changes nothing.
  bool countable = false;
  bool firstSectionBreak = true;
  auto switchFont = [&](std::int32_t font) {
    current[kCharFont] = font;
    content.AddTag(kCharFont, font);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == 10 || c == 13) {
      content.Break();
      RestateFormat(content, current);
      countable = true;
      // A carriage return and a line feed together make one break in either order, so "a\r\nb"
      // gives two paragraphs; two equal characters make two breaks.
      if (i + 1 < text.size() && text[i + 1] == (c == 10 ? 13 : 10)) ++i;
      continue;
    }
    // A section break takes three units: the lead, a 0 and the break type. In tables and outside
    // the main text it is not made into a section, and the special character branch below skips
    // the two extra units.
    const bool sectionBreak = c == kSectionBreakLead && i + 2 < text.size() && text[i + 1] == 0;
    if (sectionBreak && !inTable && mainText) {
      TSection& own = doc.SectionOfPar(position.paragraph);
      auto section = std::make_unique<TSection>(&doc);
      section->Assign(own);
      section->format.breakType = static_cast<std::int32_t>(text[i + 2]);
      // The text before the break falls to the new section, so the first one made takes over the
      // headers and the old section, which now begins later, is left without. Further breaks in
      // the same text get sections with no header step.
      if (firstSectionBreak) {
        TSubOperation::Execute(
            std::make_unique<TChangeSectHeadersOperation>(doc, *section, own.headersFooters));
        TSubOperation::Execute(std::make_unique<TChangeSectHeadersOperation>(
            doc, own, std::array<TField*, kHeaderFooterSlots>{}));
        firstSectionBreak = false;
      }
      content.AddTag(kTagSectionBreak, section->Ref());
      content.EndPiece();
      // The content keeps the section alive until it is inserted. The reference in the tag is
      // taken before this move, which empties the local pointer.
      content.Hold(std::move(section));
      RestateFormat(content, current);
      countable = true;
      i += 2;
      continue;
    }
    if (int kind = SpecialCharKind(c); kind != 0) {
      // A cell cannot be split by a page or column break, so these become line breaks there.
      if (inTable && (kind == kSpecialPageBreak || kind == kSpecialColumnBreak)) {
        kind = kSpecialLineBreak;
      }
      content.AddTag(kTagSpecialChar, kind);
      countable = true;
      if (sectionBreak) i += 2;
      continue;
    }
    if (c < 32) continue;
    const bool pair = IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
    char32_t code = pair ? CodePointOf(c, text[i + 1]) : c;
    // The starting font comes back as soon as it covers a character, so a substitute lasts just
    // for the run that needs it.
    if (current[kCharFont] != startFont && FontCovers(startFont, code)) {
      switchFont(startFont);
    } else if (!FontCovers(current[kCharFont], code)) {
      const TFontRef font = FindFontForChar(doc, code, current[kCharFont], true);
      if (font != 0 && font != current[kCharFont]) switchFont(font);
      // A symbol font takes the character at its own code.
      if (!pair) c = static_cast<char16_t>(code);
    }
    if (pair) {
      // The index is advanced within the call: both units are added and the loop then goes on
      // behind the low surrogate.
      content.AddText(text.substr(i++, 2));
    } else {
      content.AddText(std::u16string_view(&c, 1));
    }
    countable = true;
  }
  // Only the slots that differ between the last format used and the following text are written,
  // including a font still switched by the fallback.
  AddFormatDiff(content.Pieces.back().content, formats.following, &current);
  if (!countable) {
    doc.PostActions().Caret = doc.Caret;
    return;
  }
  InsertContent(doc, std::move(content), position, flags | kInsertEndsWithFollowingFormat);
}

// ---- Deleting ------------------------------------------------------------------------------

bool DeleteRange(TDoc& document, const TCompoundFragment* fragment, const TDocPos& start,
                 const TDocPos& end, std::uint32_t flags) {
  TDeleter deleter(document, flags);
  deleter.Run(fragment, start, end);
  return deleter.Deleted();
}

void KeepFinalParMark(TDoc& document, const TDocPos& start, TDocPos& end, std::uint32_t flags) {
  if (end.paragraph < 0 || end.paragraph >= document.ParCount()) return;
  const int story = document.StoryOfPar(start.paragraph);
  // Does nothing unless the range takes in the last mark of a story; elsewhere Step decides about
  // the mark.
  if (end.offset < LengthOf(document, end.paragraph) || end.paragraph != document.StoryEnd(story))
    return;
  if (flags & kDeleteKeepFinalMark) {
    const bool atStoryStart = start.paragraph == document.StoryStart(story) && start.offset == 0;
    const bool sectionStart = document.Sections.size() > 1 &&
                              document.SectionOfPar(start.paragraph).firstPar == start.paragraph;
    // Whole last paragraphs are passed on with their mark still included, so that
    // IncludeParagraphMark can give up the mark before them instead.
    if (!atStoryStart && start.offset == 0 && !sectionStart) return;
  }
  end.offset -= 1;
}

// ---- Replacing -----------------------------------------------------------------------------

void ReplaceRangeContent(TDoc& document, TDocPos start, TDocPos end, std::uint32_t flags,
                         TInsDelContent content) {
  TDoc& doc = document;
  KeepFinalParMark(doc, start, end, flags);
  // Tells the deletion that the marks are handled here, while the second flag tells InsertContent
  // the same. Both must stay set until the content is in, and are popped together before the marks
  // go back.
  doc.PushFlag(kFlagReplacing);
  std::optional<TDetachedMarks> marks;
  if (!doc.Flag(kFlagReplaceOwnMarks))
    marks.emplace(DetachFieldMarksInRange(doc, start, end, true));
  // The gap is filled at once, so the spaces around it are not adjusted between deletion and
  // insertion.
  DeleteRange(doc, nullptr, start, end, flags & ~std::uint32_t{kDeleteAdjustSpaces});
  doc.PushFlag(kFlagReplaceInsertion);
  InsertContent(doc, std::move(content), start, flags);
  doc.PopFlags(2);
  if (marks) ReattachFieldMarks(doc, *marks, start, PostCaret(doc));
  if (!(flags & kDeleteKeepSelection)) ClearFragment(doc.PostActions().Selection);
}

void ReplaceRangeText(TDoc& document, TDocPos start, TDocPos end, std::uint32_t flags,
                      std::u16string_view text) {
  TDoc& doc = document;
  KeepFinalParMark(doc, start, end, flags);
  // Letters typed over a drop cap become the drop cap again.
  SaveDropCapBeforeReplace(doc, start);

  // Replacing several paragraphs by several keeps each paragraph's look.
  struct TSavedFormats {
    TParFormat par;
    TFontFormat mark;
  };
  std::vector<TSavedFormats> saved;
  if (doc.Flag(kFlagReplaceKeepsParFormats) && text.find(u'\r') != std::u16string_view::npos) {
    // A range that includes its last mark joins the next paragraph, whose look must then be saved
    // as well.
    const std::int32_t lastTouched =
        end.offset >= LengthOf(doc, end.paragraph) && end.paragraph + 1 < doc.ParCount()
            ? end.paragraph + 1
            : end.paragraph;
    if (start.paragraph < lastTouched) {
      for (std::int32_t p = start.paragraph; p <= lastTouched; ++p) {
        saved.push_back({doc.Par(p).format, FormatOfChar(doc, p, LengthOf(doc, p) - 1)});
      }
    }
  }
  // A link that covers exactly the replaced text is removed, so that the new text does not inherit
  // its target. The loop ends there, because the list of objects no longer matches the paragraph.
  if (!doc.Flag(kFlagKeepReplacedHyperlink) && start.paragraph == end.paragraph) {
    for (const TParObject& object : ObjectsInParagraph(doc, start.paragraph)) {
      const TField& field = *object.field;
      if (field.kind == kFieldField && field.fieldType == kFieldTypeHyperlink &&
          object.start == start.offset && object.end == end.offset) {
        RemoveRangeObject(doc, *object.field);
        break;
      }
    }
  }
  TFontFormat insertion = PrepareInsertionFormats(doc, start).insertion;
  // Read before the deletion. The new text takes the format of the deleted text, but the highlight
  // belonging to the insertion point.
  const std::int32_t highlight = insertion[kCharHighlight];

  doc.PushFlag(kFlagReplacing);
  std::optional<TDetachedMarks> marks;
  if (!doc.Flag(kFlagReplaceOwnMarks))
    marks.emplace(DetachFieldMarksInRange(doc, start, end, true));
  // Uses the deleter directly instead of DeleteRange, because the format it remembers is needed
  // for the new text.
  TDeleter deleter(doc, flags & ~std::uint32_t{kDeleteAdjustSpaces});
  deleter.Run(nullptr, start, end);
  if (!doc.Flag(kFlagReplaceKeepsTypingFormat) && deleter.Remembered()) {
    insertion = *deleter.Remembered();
    insertion[kCharHighlight] = highlight;
    InputLanguage(doc, insertion[kCharLanguage]);
  }
  doc.PushFlag(kFlagReplaceInsertion);
  InsertText(doc, text, start, flags, &insertion);
  doc.PopFlags(2);
  if (marks) ReattachFieldMarks(doc, *marks, start, PostCaret(doc));

  if (!saved.empty()) {
    const std::int32_t last = PostCaret(doc).paragraph;
    const auto n = static_cast<std::int32_t>(saved.size());
    // The last new paragraph takes the last saved format and the others go in order, repeating the
    // last but one when they run out. Three saved formats over five paragraphs are used as 0, 1,
    // 1, 1, 2; over two they are used as 0, 2.
    for (std::int32_t p = start.paragraph, k = 0; p <= last; ++p, ++k) {
      const TSavedFormats& pair =
          saved[static_cast<std::size_t>(p == last ? n - 1 : std::min(k, std::max(n - 2, 0)))];
      GiveParFormat(doc, p, pair.par);
      GiveMarkCharFormat(doc, p, pair.mark);
    }
  }
  RestoreDropCapAfterReplace(doc);
  if (!(flags & kDeleteKeepSelection)) ClearFragment(doc.PostActions().Selection);
}

// ---- Notes ---------------------------------------------------------------------------------

void SortNotesByReference(TDoc& document) {
  // Reference places are read from the marks in the text, so while marks are detached, notes would
  // seem to have no reference and would be moved to the end.
  if (FieldMarksDetached(document) || document.Flag(kFlagNotesNotSorted)) return;
  for (int story : {kStoryFootnotes, kStoryEndnotes}) {
    if (document.StoryLen[static_cast<std::size_t>(story)] == 0) continue;
    // Each move puts one note in its place; a story of n notes needs at most n.
    for (std::int32_t guard = document.StoryLen[static_cast<std::size_t>(story)];
         guard > 0 && MoveOneNote(document, story); --guard) {
    }
  }
}

// ---- Small services --------------------------------------------------------------------------

void CaretTextAreaSize(TDoc& document, std::int32_t& width, std::int32_t& height) {
  // The height is that of the page between its margins. The width starts as the page's text width
  // and is replaced by that of the box around the caret paragraph's line, when there is one.
  const std::int32_t paragraph = std::clamp(document.Caret.paragraph, 0, document.ParCount() - 1);
  const TPageParams& page = document.SectionOfPar(paragraph).pageSetup;
  height = page.pageHeight - page.topMargin - page.bottomMargin;
  width = page.textWidth;
  const TPar& par = document.Par(paragraph);
  constexpr std::uint8_t kWrapToWindow = 2;
  if (par.lines.empty() || (document.ViewMode == kWrapToWindow && !IsTablePar(document, paragraph)))
    return;
  // The first line of such a paragraph belongs to the drop cap, so the second one tells the width
  // of the running text.
  const bool dropCap = (par.flags & kParStartsWithDropCap) && par.lines.size() > 1;
  const TLine& line = *par.lines[dropCap ? 1 : 0];
  if (const TBox* box = BoxOfLine(line)) width = box->ContentWidth();
}

std::unique_ptr<TInsDelFieldOperation> NewInsDelFieldOperation(
    TDoc& document, std::unique_ptr<TField> field, const TDocPos& startPlace,
    const TDocPos& endPlace, std::int32_t startRank, std::int32_t endRank) {
  auto record =
      std::make_unique<TInsDelFieldOperation>(document, std::move(field), startPlace, endPlace);
  record->StartRank = startRank;
  record->EndRank = endRank;
  return record;
}

TField* InsertRangeObject(TDoc& document, std::unique_ptr<TField> field, const TDocPos& startPlace,
                          const TDocPos& endPlace, std::int32_t startRank, std::int32_t endRank) {
  // The pointer is taken before ownership moves into the operation. What is returned is a plain
  // pointer that the caller must not delete.
  TField* made = field.get();
  TSubOperation::Execute(NewInsDelFieldOperation(document, std::move(field), startPlace, endPlace,
                                                 startRank, endRank));
  document.SetFlag(kFlagFieldListDirty, true);
  return made;
}

// ---- Command workers -------------------------------------------------------------------------

std::uint32_t DeleteRangeWorker(TDoc& document, const TCommandArgs& args) {
  const auto* fragment = static_cast<const TCompoundFragment*>(args.data);
  const TDocPos* start = ArgPointer<TDocPos>(args.a);
  const TDocPos* end = ArgPointer<TDocPos>(args.b);
  // Both positions are required even when a fragment is given and they go unused; the fragment
  // itself may be null.
  Check(start != nullptr && end != nullptr, "delete command without positions");
  DeleteRange(document, fragment, *start, *end, static_cast<std::uint32_t>(args.c));
  return 0;
}

std::uint32_t ReplaceTextWorker(TDoc& document, const TCommandArgs& args) {
  // The arguments are laid out differently from the delete command: the start comes in data, the
  // end in a, the flags in b and the text in c.
  const auto* start = static_cast<const TDocPos*>(args.data);
  const TDocPos* end = ArgPointer<TDocPos>(args.a);
  const std::u16string* text = ArgPointer<std::u16string>(args.c);
  Check(start != nullptr && end != nullptr && text != nullptr,
        "replace command without its range or text");
  ReplaceRangeText(document, *start, *end, static_cast<std::uint32_t>(args.b), *text);
  return 0;
}

void InsertFirstStoryPar(TDoc& document, int story, std::unique_ptr<TPar> paragraph,
                         std::vector<std::unique_ptr<TField>> objects) {
  // The operation counts on being the story's first paragraph, so a story that already has text is
  // refused before anything is recorded.
  Check(document.StoryLen[static_cast<std::size_t>(story)] == 0, "the story is not empty");
  TSubOperation::Execute(std::make_unique<TFirstStoryParOperation>(
      document, story, std::move(paragraph), std::move(objects)));
}

}  // namespace qm
