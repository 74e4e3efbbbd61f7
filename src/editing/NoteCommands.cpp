// Converting footnotes and endnotes.
#include "editing/NoteCommands.h"

#include <memory>

#include "core/Errors.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "document/ContentStream.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/StyleImport.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"

namespace qm {
namespace {

// Moves the note's paragraphs to the start of the other note story.
void MoveNoteText(TDoc& document, const TField& note) {
  // Reads the note's old kind, so the kind must not change until the text has moved.
  const int from = note.noteKind == kFootnote ? kStoryFootnotes : kStoryEndnotes;
  const int to = from == kStoryFootnotes ? kStoryEndnotes : kStoryFootnotes;
  const std::int32_t first = note.start.paragraph;
  const std::int32_t count = note.end.paragraph - first + 1;
  // Each note goes in front of what the target story already holds. ConvertNotes therefore walks
  // its list backwards: moving C, then B, then A leaves A, B, C.
  auto record =
      std::make_unique<TMoveParsOperation>(document, first, count, document.StoryStart(to));
  record->StoryChange = true;
  record->FromStory = from;
  record->ToStory = to;
  record->Marks = true;
  TSubOperation::Execute(std::move(record));
  // The move shifts paragraph numbers, and the caller reads the next note's range straight
  // afterwards, so the object places are brought up to date here.
  document.SetFlag(kFlagFieldListDirty, true);
  RefreshObjectPlaces(document);
}

// The switches that turn `from` into `to`, slot by slot.
void AddFormatChanges(TInsDelContent& content, const TFontFormat& from, const TFontFormat& to) {
  // Slots undefined in `to` are left as they are, and equal ones are skipped, so only real
  // differences become tags.
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    if (to[slot] != kUndefined && to[slot] != from[slot]) content.AddTag(slot, to[slot]);
  }
}

// An automatic mark is a single special character; a custom one is plain text of any length.
// InsertNote relies on this when it works out the mark's length.
void AddMark(TInsDelContent& content, const std::u16string& customMark) {
  if (customMark.empty()) {
    content.AddTag(kTagSpecialChar, kSpecialNoteRefMark);
  } else {
    content.AddText(customMark);
  }
}

// The note's text paragraph: the note text object around the note mark
// object, a space and the paragraph mark.
void InsertNoteText(TDoc& document, const TInsertNoteOptions& options, const TFontFormat& base,
                    std::unique_ptr<TField> text, std::unique_ptr<TField> mark) {
  // Builds the same sequence in two ways, depending on whether the note story has any paragraph
  // yet. The new text always goes to the story's start; InsertNote sorts the notes afterwards.
  const int story = options.endnote ? kStoryEndnotes : kStoryFootnotes;
  // The references are taken first, because both objects are moved away before the function ends.
  const TObjectRef textRef = text->Ref();
  const TObjectRef markRef = mark->Ref();
  // An empty story has no position to insert at, so a complete paragraph is built and handed over
  // together with its objects.
  if (document.StoryLen[static_cast<std::size_t>(story)] == 0) {
    auto paragraph = document.NewPar();
    paragraph->AppendTag(kTagFieldStart, textRef);
    paragraph->AppendTag(kTagFieldStart, markRef);
    if (options.mark.empty()) {
      paragraph->AppendTag(kTagSpecialChar, kSpecialNoteRefMark);
    } else {
      paragraph->AppendText(options.mark);
    }
    paragraph->AppendTag(kTagFieldEnd, markRef);
    // A new paragraph gets every defined slot of the base format, while the branch below writes
    // only the differences from the default format.
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
      if (base[slot] != kUndefined) paragraph->AppendTag(slot, base[slot]);
    }
    paragraph->AppendText(u" ");
    paragraph->AppendTag(kTagSpecialChar, kSpecialParMark);
    paragraph->AppendTag(kTagFieldEnd, textRef);
    std::vector<std::unique_ptr<TField>> objects;
    objects.push_back(std::move(text));
    objects.push_back(std::move(mark));
    InsertFirstStoryPar(document, story, std::move(paragraph), std::move(objects));
    return;
  }
  TInsDelContent content;
  content.AddTag(kTagFieldStart, textRef);
  content.AddTag(kTagFieldStart, markRef);
  AddMark(content, options.mark);
  content.AddTag(kTagFieldEnd, markRef);
  AddFormatChanges(content, DefaultCharFormat(), base);
  content.AddText(u" ");
  content.AddTag(kTagSpecialChar, kSpecialParMark);
  content.AddTag(kTagFieldEnd, textRef);
  content.EndPiece();
  // The content takes ownership of both objects, whose start and end tags it already contains.
  content.Hold(std::move(text));
  content.Hold(std::move(mark));
  // The flag applies to this one insertion, and the push must be matched by the pop below.
  document.PushFlag(kFlagDetachAllMarks);
  InsertContent(document, std::move(content), MakePos(document.StoryStart(story), 0), 0);
  document.PopFlag();
}

// 59: the options = data (TInsertNoteOptions*).
std::uint32_t InsertNoteWorker(TDoc& document, const TCommandArgs& args) {
  const auto* options = static_cast<const TInsertNoteOptions*>(args.data);
  Check(options != nullptr, "note insertion without its options");
  InsertNote(document, *options);
  return 0;
}

// 60: the note text objects = data (std::vector<TField*>*).
std::uint32_t ConvertNotesWorker(TDoc& document, const TCommandArgs& args) {
  const auto* notes = static_cast<const std::vector<TField*>*>(args.data);
  Check(notes != nullptr, "note conversion without its notes");
  ConvertNotes(document, *notes);
  return 0;
}

}  // namespace

// Restyles and moves the text of each note first, then changes the kind of all notes in a single
// operation and sorts them. An empty list returns before anything changes, which the call to
// front() at the end depends on.
void ConvertNotes(TDoc& document, const std::vector<TField*>& notes) {
  if (notes.empty()) return;
  document.SetFlag(kFlagFieldListDirty, true);
  // The loop uses the notes' ranges, so their places must be current before it starts.
  RefreshObjectPlaces(document);
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    TField& note = **it;
    Check(note.kind == kFieldNoteText, "a note conversion names an object that is no note");
    // The note still has its old kind, so the style chosen is that of the other kind: a footnote
    // gets the endnote text style.
    const std::int32_t styleId =
        note.noteKind == kFootnote ? kStyleEndnoteText : kStyleFootnoteText;
    const int style = ImportStyleIfMissing(document, styleId);
    // If the style is not available, the text still moves and keeps its present style.
    if (style >= 0) {
      const TDocRange range = note.Range();
      ApplyStyle(document, nullptr, &range, nullptr, nullptr, true, style);
      RefreshObjectPlaces(document);
    }
    MoveNoteText(document, note);
  }
  // Runs only after the loop, since both the style choice and MoveNoteText read the old kind.
  TSubOperation::Execute(std::make_unique<TConvertNotesOperation>(document, notes));
  SortNotesByReference(document);
  document.SetFlag(kFlagFieldListDirty, true);
  RefreshObjectPlaces(document);
  // Read after the last refresh, because moving and sorting change where the first note starts.
  document.PostActions().Caret = notes.front()->start;
  ClearFragment(document.PostActions().Selection);
}

// Inserts the reference first, then the note text, and formats the text last, once its place is
// known. The formatting steps build on each other, so their order matters.
void InsertNote(TDoc& document, const TInsertNoteOptions& options) {
  TDocPos at = document.Caret;
  if (HasSelection(document)) {
    const TDocRange first = document.Selection.Range(0);
    at = first.start;
    // Only the first selected range is replaced; any further ranges stay in the text.
    DeleteRange(document, nullptr, first.start, first.end, 0);
  }
  // Read after the deletion, so that the tags added below are the differences from the format
  // really in force at the insertion point.
  const TFontFormat noted = CharFormatAt(document, at);
  TFontFormat refFormat = options.endnote ? document.EndnoteRefFormat : document.FootnoteRefFormat;
  if (!options.markFont.empty()) {
    // The font applies both to the reference and, through the last FormatFont call, to the mark in
    // the note text.
    refFormat[kCharFont] = static_cast<std::int32_t>(FindOrAddFont(options.markFont).ref);
  }

  auto reference = NewFieldOfKind(kFieldNoteReference);
  auto text = NewFieldOfKind(kFieldNoteText);
  auto mark = NewFieldOfKind(kFieldNoteMark);
  if (options.mark.empty()) reference->flags |= kFieldAutoNumbered;
  text->noteKind = options.endnote ? kEndnote : kFootnote;
  // Reference and text point at each other; the mark object gets no link here.
  reference->linked = text.get();
  text->linked = reference.get();
  // Ownership of the text moves on to InsertNoteText, but its range is still needed afterwards.
  TField* noteText = text.get();

  TInsDelContent content;
  const TObjectRef refRef = reference->Ref();
  content.AddTag(kTagFieldStart, refRef);
  AddFormatChanges(content, noted, refFormat);
  AddMark(content, options.mark);
  content.AddTag(kTagFieldEnd, refRef);
  content.Hold(std::move(reference));
  // During this insertion the reference is in the document while its text is not. The notes are
  // sorted explicitly once both are in.
  document.PushFlag(kFlagNotesNotSorted);
  InsertContent(document, std::move(content), at, kInsertNotEditPosition);
  document.PopFlag();

  const int style =
      ImportStyleIfMissing(document, options.endnote ? kStyleEndnoteText : kStyleFootnoteText);
  TFontFormat base = DefaultCharFormat();
  if (style >= 0) ResolveStyleFormat(document.Styles[style], &base, nullptr, 0);
  InsertNoteText(document, options, base, std::move(text), std::move(mark));
  SortNotesByReference(document);
  document.SetFlag(kFlagFieldListDirty, true);
  RefreshObjectPlaces(document);

  const TDocRange range = noteText->Range();
  // Paragraph format first, then the style, then the mark's font: the mark's format comes last so
  // that the style cannot override it.
  FormatPars(document, nullptr, &range, DefaultParFormat());
  if (style >= 0) ApplyStyle(document, nullptr, &range, nullptr, nullptr, true, style);
  RefreshObjectPlaces(document);
  // The automatic mark takes one character. A custom mark "**" takes two, so the mark range is 0
  // to 2 and the caret goes to offset 3, behind the space.
  const std::int32_t markLength =
      options.mark.empty() ? 1 : static_cast<std::int32_t>(options.mark.size());
  const TDocRange markRange{noteText->start, MakePos(noteText->start.paragraph, markLength)};
  FormatFont(document, nullptr, &markRange, refFormat);
  RefreshObjectPlaces(document);
  document.PostActions().Caret = MakePos(noteText->start.paragraph, markLength + 1);
  ClearFragment(document.PostActions().Selection);
}

void InstallNoteCommandWorkers() {
  SetCommandWorker(dcConvertNotes, ConvertNotesWorker);
  SetCommandWorker(dcInsertNote, InsertNoteWorker);
}

}  // namespace qm
