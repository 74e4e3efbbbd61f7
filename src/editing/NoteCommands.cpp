// Converting footnotes and endnotes.
#include "editing/NoteCommands.h"

#include <memory>

#include "core/Errors.h"
#include "core/Styles.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/StyleImport.h"

namespace qm {
namespace {

// Moves the note's paragraphs to the start of the other note story.
void MoveNoteText(TDoc& document, const TField& note) {
  const int from = note.noteKind == kFootnote ? kStoryFootnotes : kStoryEndnotes;
  const int to = from == kStoryFootnotes ? kStoryEndnotes : kStoryFootnotes;
  const std::int32_t first = note.start.paragraph;
  const std::int32_t count = note.end.paragraph - first + 1;
  auto record =
      std::make_unique<TMoveParsOperation>(document, first, count, document.StoryStart(to));
  record->StoryChange = true;
  record->FromStory = from;
  record->ToStory = to;
  record->Marks = true;
  TSubOperation::Execute(std::move(record));
  document.SetFlag(kFlagFieldListDirty, true);
  RefreshObjectPlaces(document);
}

// 60: the note text objects = data (std::vector<TField*>*).
std::uint32_t ConvertNotesWorker(TDoc& document, const TCommandArgs& args) {
  const auto* notes = static_cast<const std::vector<TField*>*>(args.data);
  Check(notes != nullptr, "note conversion without its notes");
  ConvertNotes(document, *notes);
  return 0;
}

}  // namespace

void ConvertNotes(TDoc& document, const std::vector<TField*>& notes) {
  if (notes.empty()) return;
  document.SetFlag(kFlagFieldListDirty, true);
  RefreshObjectPlaces(document);
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    TField& note = **it;
    Check(note.kind == kFieldNoteText, "a note conversion names an object that is no note");
    const std::int32_t styleId =
        note.noteKind == kFootnote ? kStyleEndnoteText : kStyleFootnoteText;
    const int style = ImportStyleIfMissing(document, styleId);
    if (style >= 0) {
      const TDocRange range = note.Range();
      ApplyStyle(document, nullptr, &range, nullptr, nullptr, true, style);
      RefreshObjectPlaces(document);
    }
    MoveNoteText(document, note);
  }
  TSubOperation::Execute(std::make_unique<TConvertNotesOperation>(document, notes));
  SortNotesByReference(document);
  document.SetFlag(kFlagFieldListDirty, true);
  RefreshObjectPlaces(document);
  document.PostActions().Caret = notes.front()->start;
  ClearFragment(document.PostActions().Selection);
}

void InstallNoteCommandWorkers() { SetCommandWorker(dcConvertNotes, ConvertNotesWorker); }

}  // namespace qm
