// Footnote and endnote commands over the note workers and the selection's
// marks.
#include "ui/commands/FootnoteCommands.h"

#include <optional>
#include <vector>

#include "core/Errors.h"
#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "editing/CommandDispatcher.h"
#include "editing/NoteCommands.h"
#include "editing/SplitPaneViews.h"
#include "layout/CaretAndScroll.h"
#include "layout/CaretMovement.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/ObjectCommands.h"

namespace qm {

namespace {

enum : std::int32_t {
  kNoteDialog = 5050,
  kNoteInsertFootnote = 5051,
  kNoteInsertEndnote = 5052,
  kNoteConvertToFootnote = 5057,
  kNoteConvertToEndnote = 5058,
  kNoteSwapNotes = 5059,
  kNoteOptions = 5074,
  kNoteDeleteNotes = 5062,
  kNoteDeleteFootnote = 5063,
  kNoteDeleteEndnote = 5064,
  kNoteGoToFootnote = 5065,
  kNoteGoToEndnote = 5066,
  kNotePreviousFootnote = 5067,
  kNoteNextFootnote = 5068,
  kNotePreviousEndnote = 5069,
  kNoteNextEndnote = 5070,
  kNoteSwitchFootnote = 5075,
  kNoteSwitchEndnote = 5076,
  kNoteSelectFootnoteReference = 5080,
  kNoteSelectEndnoteReference = 5081,
  kNoteSelectFootnote = 5085,
  kNoteSelectEndnote = 5086,
};

// SetCaret flags of a jump to a note or reference: collapse the selection,
// stamp the time.
constexpr std::uint32_t kNoteJumpCaretFlags = kCaretCollapseSelection | kCaretStampTime;

int NoteStoryOf(int noteKind) { return noteKind == kFootnote ? kStoryFootnotes : kStoryEndnotes; }

void SyncSplit(TDoc& doc) {
  SyncSplitView(doc, static_cast<std::uint32_t>(GetConfigMan().Options().view.flags));
}

bool CaretInStory(const TDoc& doc, int story) { return doc.StoryOfPar(doc.Caret.paragraph) == story; }

// Both ends count as inside, so a caret exactly between two touching notes is held by both.
bool NoteHolds(const TField& note, const TDocPos& pos) {
  return ComparePos(note.start, pos) <= 0 && ComparePos(pos, note.end) <= 0;
}

// The note text of the story whose range holds the caret (the last such).
TField* NoteAtCaret(const TDoc& doc, int story) {
  TField* found = nullptr;
  for (TField* note : CollectNotes(doc, story)) {
    if (NoteHolds(*note, doc.Caret)) found = note;
  }
  return found;
}

// A document without a window still gets its caret moved; only the scrolling is left out.
void MoveCaretAndShow(TDoc& doc, const TDocPos& pos, std::uint32_t flags) {
  MoveCaretToPos(doc, pos, flags);
  if (WindowOf(doc)) ScrollToCaret(doc, kScrollOrdinary);
}

void InsertNoteOrGoToReference(TDoc& doc, bool endnote) {
  SyncSplit(doc);
  const int story = doc.StoryOfPar(doc.Caret.paragraph);
  if (story != kStoryFootnotes && story != kStoryEndnotes) {
    TInsertNoteOptions options;
    options.endnote = endnote;
    PerformCommand(doc, dcInsertNote, &options);
    return;
  }
  const TField* note = NoteAtCaret(doc, story);
  // Inside a note the insert command jumps back instead: the caret lands at the end of the
  // reference, and stays put when no note holds it or the note has no linked mark.
  if (note && note->linked) MoveCaretAndShow(doc, note->linked->end, kCaretCollapseSelection);
}

void ConvertSelectedNotes(TDoc& doc) {
  CollectMarks(doc, kAnyFieldType);
  // The command gets a copy of the marks, so collecting them anew during the conversion can't
  // change the list it was given.
  std::vector<TField*> notes = doc.MarkedNotes;
  if (notes.empty()) return;
  PerformCommand(doc, dcConvertNotes, &notes);
}

// The selection becomes exactly the ranges, sorted and normalised; the
// caret moves to the first unless it is inside one already.
void SelectMarks(TDoc& doc, const std::vector<TDocRange>& ranges) {
  // At least one range is required, since Range(0) is read without a check; SelectOrDeleteNotes
  // returns early on an empty list.
  TCompoundFragment& selection = doc.Selection;
  selection.SetCount(0);
  for (const TDocRange& range : ranges) selection.Insert(selection.Count(), range);
  NormalizeSelection(doc, selection);
  // Range(0) is read after normalising, when it is the earliest range whatever order the caller
  // passed.
  doc.SelectionAnchor = selection.Range(0).start;
  if (!PosInSelection(doc, doc.Caret)) SetCaret(doc, selection.Range(0).start, kCaretNoRefresh);
  SelectionChanged(doc);
  if (!WindowOf(doc)) return;
  if (!CaretFullyVisible(doc)) ScrollToCaret(doc, kScrollOrdinary);
  Repaint(doc);
}

// Turns the command number into three switches and filters the marked notes by them. For example,
// 5081 sets references and endnotes, so the linked marks of endnotes are selected; 5085 sets
// neither, so the footnotes' own ranges are selected; 5062 takes both kinds.
void SelectOrDeleteNotes(TDoc& doc, std::int32_t command) {
  CollectMarks(doc, kAnyFieldType);
  const bool deleting = command == kNoteDeleteNotes || command == kNoteDeleteFootnote ||
                        command == kNoteDeleteEndnote;
  const bool references =
      deleting || command == kNoteSelectFootnoteReference || command == kNoteSelectEndnoteReference;
  const bool endnotes = command == kNoteDeleteEndnote || command == kNoteSelectEndnoteReference ||
                        command == kNoteSelectEndnote;
  std::vector<TDocRange> ranges;
  const std::vector<TField*>& notes = doc.MarkedNotes;
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    const TField& note = **it;
    if (command != kNoteDeleteNotes && (note.noteKind == kEndnote) != endnotes) continue;
    // A note with no linked mark is skipped when references are wanted.
    const TField* mark = references ? note.linked : &note;
    if (mark) ranges.push_back(mark->Range());
  }
  if (ranges.empty()) return;
  SelectMarks(doc, ranges);
  // Deleting a reference takes its note with it.
  if (deleting) DeleteSelection(false);
}

// Previous, current and next note of the kind, by the caret.
void GoToNote(TDoc& doc, std::int32_t command) {
  // Works in two steps: it finds the previous, current and next index, from the note ranges when
  // the caret is in the notes' story and from the reference marks elsewhere, then picks one and
  // decides which end of the link to show.
  const bool footnotes = command == kNoteGoToFootnote || command == kNotePreviousFootnote ||
                         command == kNoteNextFootnote;
  const int story = footnotes ? kStoryFootnotes : kStoryEndnotes;
  const std::vector<TField*> list = CollectNotes(doc, story);
  if (list.empty()) return;
  const bool goTo = command == kNoteGoToFootnote || command == kNoteGoToEndnote;
  const bool previousWanted = command == kNotePreviousFootnote || command == kNotePreviousEndnote;
  const TDocPos caret = doc.Caret;
  const bool inStory = CaretInStory(doc, story);
  const std::size_t last = list.size() - 1;
  std::optional<std::size_t> current;
  // These defaults make the ends stick: before the first reference, Previous goes to the first
  // note, and past the last one, Next goes to the last.
  std::size_t previous = 0, next = last;
  if (inStory) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (NoteHolds(*list[i], caret)) current = i;
    }
    // In the story but in no note, the command does nothing.
    if (!current) return;
    previous = *current > 0 ? *current - 1 : 0;
    // With three notes and the last one current, previous is 1 and next is min(3, 2) = 2.
    next = std::min(*current + 1, last);
  } else {
    const auto reference = [&](std::size_t i) -> const TField& {
      return list[i]->linked ? *list[i]->linked : *list[i];
    };
    bool previousFound = false, nextFound = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // With references at 10, 20 and 30 and the caret at 25, previous ends as 1 and next as 2;
      // current stays empty because none starts at the caret.
      const int order = ComparePos(reference(i).start, caret);
      if (order < 0) {
        previous = i;
        previousFound = true;
      }
      if (order > 0 && !nextFound) {
        next = i;
        nextFound = true;
      }
      if (order == 0) current = i;
    }
    if (!previousFound) previous = 0;
    if (!current) {
      current = next;
      // A caret right after a reference belongs to that reference: with marks at 10-11 and 20-21
      // and the caret at 11, next is 1, but Go To picks 0. The test against the caret rules out
      // next being only its default, when no reference follows.
      if (goTo && ComparePos(reference(next).start, caret) > 0 && next > 0 &&
          ComparePos(reference(next - 1).end, caret) == 0) {
        current = next - 1;
      }
    }
  }
  const std::size_t target = goTo ? *current : previousWanted ? previous : next;
  const TField& note = *list[target];
  const TField& reference = note.linked ? *note.linked : note;
  // Go To crosses between note and reference, while Previous and Next stay on the caret's side. So
  // equal flags lead to the reference: Go To from within a note, or Previous and Next from outside
  // the notes' story.
  if (goTo == inStory) {
    MoveCaretToPos(doc, reference.start, kCaretCollapseSelection);
  } else {
    MoveCaretAndShow(doc, note.start, kCaretCollapseSelection);
  }
}

void SwitchNoteAndReference(TDoc& doc, bool endnote) {
  SyncSplit(doc);
  CollectMarks(doc, kAnyFieldType);
  const std::vector<TField*>& notes = endnote ? doc.MarkedEndnotes : doc.MarkedFootnotes;
  if (notes.empty()) return;
  const TField* mark = notes.front();
  // From inside the notes' story the jump goes to the linked reference; from elsewhere, or without
  // a linked mark, to the start of the first marked note.
  if (CaretInStory(doc, NoteStoryOf(endnote ? kEndnote : kFootnote)) && mark->linked) {
    mark = mark->linked;
  }
  MoveCaretAndShow(doc, mark->start, kNoteJumpCaretFlags);
}

}  // namespace

// A true result says the number belongs here, even when there were no notes to work on; false
// means it is not a note command.
bool RunFootnoteCommand(TDoc& doc, std::int32_t command) {
  switch (command) {
    case kNoteDialog:
    case kNoteOptions: {
      const auto& dialog = ObjectDialogs().notes;
      // Both numbers need the notes dialog installed beforehand; the flag passed to it tells 5074
      // from 5050.
      Check(static_cast<bool>(dialog), "notes without their dialog");
      dialog(doc, command == kNoteOptions);
      return true;
    }
    case kNoteInsertFootnote:
    case kNoteInsertEndnote:
      InsertNoteOrGoToReference(doc, command == kNoteInsertEndnote);
      return true;
    case kNoteConvertToFootnote:
    case kNoteConvertToEndnote:
    case kNoteSwapNotes:
      ConvertSelectedNotes(doc);
      return true;
    case kNoteDeleteNotes:
    case kNoteDeleteFootnote:
    case kNoteDeleteEndnote:
    case kNoteSelectFootnoteReference:
    case kNoteSelectEndnoteReference:
    case kNoteSelectFootnote:
    case kNoteSelectEndnote:
      SelectOrDeleteNotes(doc, command);
      return true;
    case kNoteGoToFootnote:
    case kNoteGoToEndnote:
    case kNotePreviousFootnote:
    case kNoteNextFootnote:
    case kNotePreviousEndnote:
    case kNoteNextEndnote:
      GoToNote(doc, command);
      return true;
    case kNoteSwitchFootnote:
    case kNoteSwitchEndnote:
      SwitchNoteAndReference(doc, command == kNoteSwitchEndnote);
      return true;
    default:
      return false;
  }
}

}  // namespace qm
