// Typing: the typing and insert-at-caret workers, the language of typed
// text, typing into several places, input-method composition, fast
// navigation marks and dropping dragged text.
#include "editing/Typing.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <string>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/DocumentServices.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "document/Undo.h"
#include "editing/FieldMarksAtEdit.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

TTypingServices& MutableTypingServices() { return ProgramState().Part<TTypingServices>(); }

// The primary languages whose texts use the Western code page 1252.
constexpr std::array<std::int32_t, 24> kCodePage1252Languages{
    0x03,  // Catalan
    0x06,  // Danish
    0x07,  // German
    0x09,  // English
    0x0A,  // Spanish
    0x0B,  // Finnish
    0x0C,  // French
    0x0F,  // Icelandic
    0x10,  // Italian
    0x13,  // Dutch
    0x14,  // Norwegian
    0x16,  // Portuguese
    0x1D,  // Swedish
    0x21,  // Indonesian
    0x2D,  // Basque
    0x36,  // Afrikaans
    0x38,  // Faroese
    0x3C,  // Irish
    0x3E,  // Malay
    0x41,  // Swahili
    0x52,  // Welsh
    0x56,  // Galician
    0x62,  // Frisian
    0x6E,  // Luxembourgish
};

// Clamps a copy; the document's own caret isn't moved.
TDocPos ClampedCaret(const TDoc& document) {
  TDocPos caret = document.Caret;
  ClampCaret(document, caret);
  return caret;
}

void CollapseSelectionTo(TDoc& document, const TDocPos& position) {
  document.Caret = position;
  ClearFragment(document.Selection);
}

// The paragraph holds the end mark of a note's text: its mark is the note's last.
bool EndsNoteText(const TDoc& document, std::int32_t paragraph) {
  // The note is recognised by the end tag of its field inside this paragraph's content, so the
  // paragraph that merely starts a longer note doesn't count.
  TContentWalker walker(document.Par(paragraph).content);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.isTag || item.code != kTagFieldEnd) continue;
    const TField* field = ObjectFromRef<TField>(item.value);
    if (field && field->kind == kFieldNoteText) return true;
  }
  return false;
}

// An end at the paragraph's length includes its mark, an end at length - 1 doesn't. The cheap
// tests on index and story come before the walk through the content.
bool HoldsLastMarkOfNote(const TDoc& document, const TDocRange& range) {
  const std::int32_t paragraph = range.end.paragraph;
  if (paragraph < 0 || paragraph >= document.ParCount()) return false;
  const int story = document.StoryOfPar(paragraph);
  if (story != kStoryFootnotes && story != kStoryEndnotes) return false;
  return range.end.offset >= document.Par(paragraph).length && EndsNoteText(document, paragraph);
}

// Without an installed hook the answer is no, which makes PrepareSelectionForTyping protect the
// cell's end mark.
bool TableEditingAllowed(TDoc& document) {
  return InsertDeleteServices().tableEditingAllowed.Call(document).value_or(false);
}

// Every range of the fragment lies in one table and runs from the start of
// a cell to the end of a cell.
bool WholeCellsOfOneTable(const TDoc& document, const TCompoundFragment& fragment) {
  if (IsFragmentEmpty(&fragment)) return false;
  const TDocRange bounds = FragmentBounds(fragment);
  if (!IsTablePar(document, bounds.start.paragraph) ||
      !InSameTable(document, bounds.start.paragraph, bounds.end.paragraph)) {
    return false;
  }
  for (const TDocRange& range : fragment.Ranges()) {
    const std::int32_t last = range.end.paragraph;
    if (range.start.offset != 0 ||
        CellFirstPar(document, range.start.paragraph) != range.start.paragraph)
      return false;
    // An end just before the cell's mark and one just after it both count as the whole cell: for a
    // last paragraph of length 5, offsets 4 and 5 pass.
    if (CellLastPar(document, last) != last || range.end.offset < document.Par(last).length - 1)
      return false;
  }
  return true;
}

// The operation takes over the field, so the plain pointer is fetched before the move. The pointer
// returned doesn't own the marker.
TField* PlaceEmptyMarker(TDoc& document, std::unique_ptr<TField> field, const TDocPos& place) {
  TField* placed = field.get();
  TSubOperation::Execute(
      NewInsDelFieldOperation(document, std::move(field), place, place, 0, INT32_MAX));
  return placed;
}

// The flag, not the name, is what TypingPlaces and BeginOvertypeMultiSelection find these markers
// by.
TField* PlaceTypingMarker(TDoc& document, const std::u16string& name, const TDocPos& place) {
  auto marker = NewBookmarkField(name);
  marker->flags |= kFieldTypingPlace;
  return PlaceEmptyMarker(document, std::move(marker), place);
}

// The typing-place markers, in document order.
std::vector<TField*> TypingPlaces(TDoc& document) {
  // The places are refreshed before any start is read, since the sorting below and the typing at
  // each marker rely on them.
  document.SetFlag(kFlagFieldListDirty, true);
  RefreshObjectPlaces(document);
  std::vector<TField*> places;
  for (const auto& field : document.Fields) {
    if (field->kind == kFieldBookmark && (field->flags & kFieldTypingPlace)) {
      places.push_back(field.get());
    }
  }
  std::sort(places.begin(), places.end(),
            [](const TField* a, const TField* b) { return ComparePos(a->start, b->start) < 0; });
  return places;
}

bool BookmarkNameUsed(const TDoc& document, std::u16string_view name) {
  return std::any_of(document.Fields.begin(), document.Fields.end(), [&](const auto& field) {
    return field->kind == kFieldBookmark && field->text == name;
  });
}

void RemoveListFormatOfSelection(TDoc& document) {
  if (MutableTypingServices().removeListFormat.Call(document)) return;
  // Only the list and its level are set to 0. The other attributes stay undefined in the change,
  // so the paragraphs keep them.
  TParFormat change = AllUndefinedParFormat();
  SetAttr(change, kParList, 0);
  SetAttr(change, kParListLevel, 0);
  FormatPars(document, &document.Selection, nullptr, change);
}

// Enter at the end of a paragraph: the new paragraph takes the next style of
// the old one, and Enter on an empty list item ends the list.
void AfterEnterAtParagraphEnd(TDoc& document) {
  // After Enter the post-action caret stands in the new paragraph, and the one just ended lies
  // before it. Paragraph 0 has none before it and is refused.
  const std::int32_t paragraph = document.PostActions().Caret.paragraph;
  if (paragraph <= 0 || paragraph >= document.ParCount()) return;
  const std::int32_t style = GetAttr(document.Par(paragraph).format, kParStyle);
  if (style >= 0 && style < document.Styles.Count()) {
    const std::int32_t next = document.Styles[style].nextStyle;
    if (next >= 0 && next != style && next < document.Styles.Count()) {
      const TDocRange range{MakePos(paragraph, 0),
                            MakePos(paragraph, document.Par(paragraph).length)};
      ApplyStyle(document, nullptr, &range, nullptr, nullptr, true, next);
      document.SetFlag(kFlagTypingFormatLocked, false);
    }
  }
  // A length of 1 means the mark alone, so Enter was pressed on a list item without text.
  const TPar& previous = document.Par(paragraph - 1);
  if (previous.length != 1 || !previous.HasList()) return;
  // Removing the list works on the selection, which for that time runs from the empty item to the
  // start of the new paragraph. The caret is saved first and written back to both the document and
  // the post actions, so the helper selection doesn't outlive the step.
  const TDocPos caret = document.PostActions().Caret;
  document.Selection.SetRange(paragraph - 1, 0, paragraph, 0);
  RemoveListFormatOfSelection(document);
  CollapseSelectionTo(document, caret);
  TPostActions& post = document.PostActions();
  ClearFragment(post.Selection);
  post.Caret = caret;
  document.SetFlag(kFlagTypingFormatLocked, true);
}

// Runs the remaining typing at every place in one operation of its own.
class TPlacesTyping {
 public:
  explicit TPlacesTyping(TDoc& document) : doc_(document) {}

  // The number of places typed at.
  std::int32_t Run(std::u16string_view text, bool linkToPrevious) {
    // The pointers in this list are good only until TypeAt removes their markers; afterwards just
    // the size is used, as the number of places. Without places the mode is ended and 0 is
    // returned.
    const std::vector<TField*> places = TypingPlaces(doc_);
    if (places.empty()) {
      EndMultiSelectionTyping(doc_);
      return 0;
    }
    // The edit bracket and the two pushed flags must be undone on every way out. Finish does so
    // after success and Abandon after an exception; a flag added here needs a matching count in
    // both.
    doc_.BeginEdit();
    doc_.PushFlag(kFlagNoPaintAfterOperation);
    doc_.PushFlag(kFlagNoScrollToCaret);
    auto operation = doc_.BeginOperation(kOpTextInput);
    try {
      TFlagScope inserting(doc_, kFlagInserting, true);
      // The last place goes first, so text typed at one place doesn't shift the places still to
      // come.
      for (auto place = places.rbegin(); place != places.rend(); ++place) TypeAt(**place, text);
    } catch (...) {
      Abandon(*operation);
      throw;
    }
    doc_.EndOperation();
    Finish(std::move(operation), linkToPrevious);
    return static_cast<std::int32_t>(places.size());
  }

 private:
  void TypeAt(TField& marker, std::u16string_view text) {
    // Position and name are copied before the marker is removed. A new marker of the same name
    // then goes where TypeText left the post-action caret: a place at offset 3 moves to 5 after
    // "ab", ready for the next keystroke.
    const TDocPos place = marker.start;
    const std::u16string name = marker.text;
    RemoveRangeObject(doc_, marker);
    CollapseSelectionTo(doc_, place);
    TypeText(doc_, text, 0);
    PlaceTypingMarker(doc_, name, doc_.PostActions().Caret);
  }

  void Finish(std::unique_ptr<TOperation> operation, bool linkToPrevious) {
    // The operation enters the history only when it changed something and the document is for
    // editing. Otherwise it is destroyed on return, though a change made without history still
    // gets its update.
    const bool changed = operation->Changed();
    if (changed && doc_.ForEditing()) {
      operation->SaveEditFieldAfter();
      doc_.UpdateAfterOperation();
      // Ties this operation to the one before when the same keystroke also set up the places.
      if (linkToPrevious) operation->Flags |= kOpFlagLinked;
      doc_.CommitOperation(std::move(operation));
    } else {
      if (changed) doc_.UpdateAfterOperation();
      doc_.MainPostActions.Reset();
    }
    // The flags are popped before scrolling, because one of them holds back scrolling to the
    // caret.
    doc_.PopFlags(2);
    if (WindowOf(doc_)) {
      ScrollToCaret(doc_, kScrollDefault);
      Repaint(doc_);
    }
    doc_.EndEdit();
  }

  // A failure leaves the document as it was before the keystroke.
  void Abandon(TOperation& operation) noexcept {
    // Runs inside the handler of Run, which rethrows afterwards. A second exception is swallowed
    // here, so the first one reaches the caller.
    try {
      doc_.EndOperation();
      doc_.PushFlag(kFlagUndoing);
      operation.Undo();
      doc_.PopFlag();
    } catch (...) {
      // The first failure is the one worth reporting.
    }
    doc_.MainPostActions.Reset();
    doc_.PopFlags(2);
    doc_.EndEdit();
  }

  TDoc& doc_;
};

// Undoes the step that typed the composition, when it is still the last
// one done, and forgets it for redo.
void TakeBackComposition(TDoc& document) {
  // Taking the step and zeroing it at once means the same composition can't be taken back twice.
  const std::uint32_t step = std::exchange(ViewOf(document).ImeCompositionStep, 0);
  // With five steps in the list the index must be 4 and the id must match. If anything was done or
  // undone since, Undo would take back some other step.
  const bool lastDone =
      document.UndoIndex >= 0 &&
      document.UndoIndex + 1 == static_cast<std::int32_t>(document.UndoList.size()) &&
      document.LastOperationId() == step;
  if (document.ForEditing() && lastDone) {
    document.PushFlag(kFlagNoScrollToCaret);
    document.PushFlag(kFlagScrollSuppressed);
    document.Undo();
    document.PopFlags(2);
    // Without this, redo could bring the abandoned composition back.
    document.ClearRedoTail();
  } else if (!WindowOf(document) && step != 0) {
    // Without history the typed text is taken out as it went in.
    TDocPos start = ViewOf(document).ImeCompositionPos;
    // The end comes from the length of the stored composition: a start at offset 4 and "ka" delete
    // 4 to 6. Callers must therefore replace or clear ImeComposition only after this function has
    // run.
    TDocPos end = MakePos(start.paragraph,
                          start.offset + static_cast<std::int32_t>(ViewOf(document).ImeComposition.size()));
    PerformCommand(document, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), 0);
  }
  // Taking the text back must not leave the typing format changed, so the one saved when the
  // composition began returns. It remains saved for the next update of the same composition.
  if (ViewOf(document).ImeSavedTypingFormat) ViewOf(document).TypingFormat = *ViewOf(document).ImeSavedTypingFormat;
}

void ShowComposition(TDoc& document, const std::u16string& text) {
  // Each update replaces the whole composition: the old text is taken back and the new one typed.
  // Only the first update has to deal with a selection, which it deletes, or to note the caret and
  // the typing format.
  if (!ViewOf(document).ImeComposition.empty()) {
    TakeBackComposition(document);
  } else if (HasSelection(document)) {
    ViewOf(document).ImeCompositionPos = document.Selection.Range(0).start;
    PerformCommand(document, dcDeleteRange, &document.Selection,
                   PointerArg(&ViewOf(document).ImeCompositionPos), PointerArg(&ViewOf(document).ImeCompositionPos),
                   0);
  } else {
    ViewOf(document).ImeCompositionPos = ClampedCaret(document);
    ViewOf(document).ImeSavedTypingFormat = ViewOf(document).TypingFormat;
  }
  // Stored before the typing command, because TakeBackComposition later needs exactly this text to
  // know how much to remove.
  ViewOf(document).ImeComposition = text;
  std::u16string typed = text;
  PerformCommand(document, dcTypeText, &typed, 0);
  // A step is remembered only if the command recorded something. Without history there is no id to
  // keep, and 1 merely says that there is text to take out.
  if (document.Flag(kFlagLastCommandRecorded)) {
    ViewOf(document).ImeCompositionStep = document.ForEditing() ? document.LastOperationId() : 1;
  }
}

}  // namespace

TTypingState& TypingState() { return ProgramState().Part<TTypingState>(); }

const TTypingServices& TypingServices() { return MutableTypingServices(); }
void SetTypingServices(TTypingServices services) { MutableTypingServices() = std::move(services); }

// ---- Typing and inserting at the caret --------------------------------------------------

void PrepareSelectionForTyping(TDoc& document) {
  if (!HasSelection(document)) return;
  TCompoundFragment& selection = document.Selection;
  // Text can't replace several ranges at once, and a note must keep its last mark. In both cases
  // nothing is typed over: the selection collapses to the end of its first range.
  if (selection.Count() > 1 || HoldsLastMarkOfNote(document, selection.Range(0))) {
    CollapseSelectionTo(document, selection.Range(0).end);
    return;
  }
  if (TableEditingAllowed(document)) return;
  TDocRange& range = selection.Range(0);
  // From here only a selection of exactly one whole cell, including its end mark, is changed.
  // Anything else goes to the caller as it is.
  const std::int32_t first = range.start.paragraph;
  if (!IsTablePar(document, first) || range.start.offset != 0 ||
      CellFirstPar(document, first) != first) {
    return;
  }
  const std::int32_t last = CellLastPar(document, first);
  if (range.end.paragraph != last || range.end.offset != document.Par(last).length ||
      document.Par(last).LastChar() != kTextCellEnd) {
    return;
  }
  // A whole cell: its end mark stays out of what is typed over.
  TDocPos end = MakePos(last, range.end.offset - 1);
  // If the cell's last paragraph is only its mark, the end moves back a paragraph. For a cell of
  // paragraphs 7 and 8, with 8 of length 1, (8, 0) becomes the end of paragraph 7.
  if (end.offset == 0 && last > first) end = MakePos(last - 1, document.Par(last - 1).length);
  // An empty cell leaves nothing to type over once its mark is excluded, so only a caret at its
  // start remains.
  if (ComparePos(range.start, end) >= 0) {
    CollapseSelectionTo(document, range.start);
  } else {
    range.end = end;
  }
}

void SkipRowEndAtCaret(TDoc& document) {
  // A reference, so the document's caret itself moves. The loop stops at the last paragraph and at
  // the end of the story, where the caret stays even on a row end.
  TDocPos& caret = document.Caret;
  const int story = document.StoryOfPar(caret.paragraph);
  // Past row ends, and past the cells a merge covers, which hold no text.
  while (caret.paragraph + 1 < document.ParCount() &&
         (IsRowEnd(document, caret.paragraph) || IsCoveredPar(document, caret.paragraph)) &&
         document.StoryOfPar(caret.paragraph + 1) == story) {
    caret = MakePos(CellLastPar(document, caret.paragraph) + 1, 0);
  }
}

// The selection is narrowed first, because that step may collapse it, and only then is replacing
// or inserting chosen. When inserting, the caret leaves row ends before its position is read.
void TypeText(TDoc& document, std::u16string_view text, std::uint32_t flags) {
  PrepareSelectionForTyping(document);
  if (HasSelection(document)) {
    const TDocRange range = document.Selection.Range(0);
    ReplaceRangeText(document, range.start, range.end, flags, text);
    return;
  }
  SkipRowEndAtCaret(document);
  const TDocPos caret = ClampedCaret(document);
  // Taken before anything is deleted or inserted, since the last line needs to know where the
  // caret was when Enter was pressed.
  const bool atParagraphEnd = caret.offset >= document.Par(caret.paragraph).length - 1;
  // Overwriting needs a character before the paragraph mark and exactly one unit of text. Enter is
  // 13, below 32 and not a tab, so it inserts; a surrogate pair has two units and inserts as well.
  const bool overtype = TypingState().overwrite && !atParagraphEnd && text.size() == 1 &&
                        (text[0] == u'\t' || text[0] >= 32) &&
                        !document.Flag(kFlagClippyBankPasting);
  if (overtype)
    DeleteRange(document, nullptr, caret, MakePos(caret.paragraph, caret.offset + 1), 0);
  TFontFormat insertion = PrepareInsertionFormats(document, caret).insertion;
  // The exchange clears the flag even when there is no view, so a format chosen once is taken up
  // by one insertion only.
  if (std::exchange(document.TypingFormatChanged, false) && document.ViewState) {
    // What was chosen at the caret with nothing selected (Bold, then
    // typing) waits in the typing format; the typed text takes it.
    UpdateTypingFormat(document, caret, false);
    insertion = ViewOf(document).InsertFormat;
  } else {
    // The Format Brush and the colour modes give typed text their format.
    SelectionServices().applyFormatBrush.Call(document, insertion);
  }
  // Changes the language inside the format itself, so it has to run after the format is settled
  // and before the text goes in.
  InputLanguage(document, insertion[kCharLanguage]);
  InsertText(document, text, caret, flags, &insertion);
  if (text == u"\r" && atParagraphEnd) AfterEnterAtParagraphEnd(document);
}

void InsertTextAtCaret(TDoc& document, TInsDelContent content, std::uint32_t flags) {
  // With a selection even empty content goes on to the replacement; without one it ends the call.
  // Unlike TypeText, this doesn't narrow the selection first and uses its first range as it
  // stands.
  if (HasSelection(document)) {
    const TDocRange range = document.Selection.Range(0);
    ReplaceRangeContent(document, range.start, range.end, flags, std::move(content));
    return;
  }
  if (content.Empty()) return;
  SkipRowEndAtCaret(document);
  InsertContent(document, std::move(content), ClampedCaret(document), flags);
}

// ---- Language -----------------------------------------------------------------------------

bool LanguageUsesCodePage1252(std::int32_t language) {
  // The undefined value and zero match no language. A full identifier is reduced to its primary
  // part before the search: 0x0409 gives 0x09, which is in the table, while 0x0419 gives 0x19,
  // which isn't.
  if (language == kUndefined || language <= 0) return false;
  const std::int32_t primary = platform::PrimaryLanguage(static_cast<platform::LangId>(language));
  return std::find(kCodePage1252Languages.begin(), kCodePage1252Languages.end(), primary) !=
         kCodePage1252Languages.end();
}

namespace {

// The keyboard's language when typed text last asked for it.
struct TKeyboardLanguageSeen {
  std::int32_t language = 0;
};

// A keyboard switched to another language since typed text last asked
// marks the document: its next text takes the new keyboard's language even
// inside text of another language.
void NoteKeyboardSwitch(TDoc& document, std::int32_t keyboard) {
  if (keyboard <= 0) return;
  // One value for the whole program, not one per document. The first language seen is only stored;
  // going from 0x0409 to 0x0407 later marks the document in which typing happens next.
  std::int32_t& seen = ProgramState().Part<TKeyboardLanguageSeen>().language;
  if (seen > 0 && seen != keyboard) document.SetFlag(kFlagUnchangedSinceCaretPlaced, true);
  seen = keyboard;
}

}  // namespace

void InputLanguage(TDoc& document, std::int32_t& language) {
  // The caller's language stays untouched under this flag. Otherwise a fixed typing language
  // outranks everything, then come the clipboard's, the chosen one, and last the keyboard or the
  // typing format.
  if (document.Flag(kFlagKeepCallerLanguage)) return;
  const TTypingServices& services = MutableTypingServices();
  std::int32_t candidate = 0;
  if (document.Flag(kFlagLanguageFromClipboard))
    candidate = services.clipboardLanguage.Call().value_or(0);
  if (candidate <= 0) {
    if (document.Flag(kFlagUseChosenLanguage)) {
      candidate = document.ChosenTypingLanguage;
    } else {
      const std::int32_t typing =
          document.ViewState ? ViewOf(document).TypingFormat[kCharLanguage] : kUndefined;
      const std::int32_t keyboard = services.keyboardLanguage.Call().value_or(0);
      // Must come before keyboardWins is worked out, as it may set the flag tested there.
      NoteKeyboardSwitch(document, keyboard);
      // The typing format's language holds against the keyboard only if it is known, the document
      // isn't marked, and both it and the user's default language use code page 1252. With an
      // English default, German text (0x0407) stays German under an English keyboard, but Russian
      // text (0x0419) yields to it.
      const bool keyboardWins = typing == kUndefined ||
                                document.Flag(kFlagUnchangedSinceCaretPlaced) ||
                                !LanguageUsesCodePage1252(typing) ||
                                !LanguageUsesCodePage1252(platform::UserDefaultLanguage());
      candidate = keyboard > 0 && keyboardWins ? keyboard : typing;
    }
  }
  // If neither a fixed language nor a usable candidate exists, the language keeps the value the
  // caller passed in.
  if (document.FixedTypingLanguage != 0) {
    language = document.FixedTypingLanguage;
  } else if (candidate != kUndefined && candidate > 0) {
    language = candidate;
  }
}

std::int32_t SelLanguage(TDoc& document) {
  if (document.ViewState) {
    // The typing format answers first, as it may differ from the text around the caret. Only when
    // its language is undefined does the text at the selection's start or the caret decide.
    const std::int32_t typing = ViewOf(document).TypingFormat[kCharLanguage];
    if (typing != kUndefined) return typing;
  }
  const TDocPos start =
      HasSelection(document) ? document.Selection.Range(0).start : ClampedCaret(document);
  return CharFormatAt(document, start)[kCharLanguage];
}

// ---- Typing into several places -------------------------------------------------------------

void BeginOvertypeMultiSelection(TDoc& document) {
  // Works on a normalised copy, so the ranges stay available while the document is edited and the
  // selection may change.
  TCompoundFragment fragment(document.Selection);
  fragment.Normalize();
  const TFlagScope cells(document, kFlagEmptyWholeCells, WholeCellsOfOneTable(document, fragment));
  if (IsFragmentEmpty(&fragment)) return;
  document.SetFlag(kFlagFieldListDirty, true);
  RefreshObjectPlaces(document);
  // Old markers are collected before any is removed, because removing one while walking the field
  // list would disturb the walk.
  std::vector<TField*> oldMarkers;
  for (const auto& field : document.Fields) {
    if (field->flags & kFieldTypingPlace) oldMarkers.push_back(field.get());
  }
  for (TField* marker : oldMarkers) RemoveRangeObject(document, *marker);
  // Last range first, so that the places of the earlier ones stay put; each
  // marker goes in once its range is deleted, where the range began.
  for (int i = fragment.Count() - 1; i >= 0; --i) {
    const TDocRange& range = fragment.Range(i);
    DeleteRange(document, nullptr, range.start, range.end, 0);
    // The number follows the order of the ranges in the document although they are handled
    // backwards: the first range gets the control character and "1".
    std::u16string name = u"\u0001" + Utf8ToUtf16(std::to_string(i + 1));
    PlaceTypingMarker(document, name, range.start);
  }
  // The first range's start is still right here, since every deletion took place at or after it.
  document.PostActions().Caret = fragment.Range(0).start;
  ClearFragment(document.PostActions().Selection);
  document.AddSubOperation(std::make_unique<TDeactivate_OvertypeMulSelection_Operation>(document));
}

void EndMultiSelectionTyping(TDoc& document) {
  document.SetFlag(kFlagMultiSelectionTyping, false);
  if (WindowOf(document)) SetIdleDelay(document, 0);
}

void TypeInEveryPlace(TDoc& document, std::u16string_view text) {
  AddEditingTime(document.EditingStats, EditingClockMs());
  bool begunNow = false;
  // More than one selected range starts the mode. Later keystrokes arrive with a single caret and
  // continue through the flag until the mode ends.
  if (document.Selection.Count() > 1) {
    document.KindOverride = kOpTextInput;
    PerformCommand(document, dcBeginOvertypeMulti);
    document.SetFlag(kFlagMultiSelectionTyping, true);
    // Read directly after the command, before another one can change the flag. It tells Run to
    // link the typing to the step that placed the markers.
    begunNow = document.Flag(kFlagLastCommandRecorded);
  }
  if (!document.Flag(kFlagMultiSelectionTyping)) {
    std::u16string typed(text);
    PerformCommand(document, dcTypeText, &typed, 0);
    ++document.EditingStats.keystrokeCount;
    return;
  }
  // One keystroke counts once for each place: a letter typed at three places adds 3.
  document.EditingStats.keystrokeCount += TPlacesTyping(document).Run(text, begunNow);
}

// ---- Typing animation -----------------------------------------------------------------------

std::int32_t AnimationSizeStep(std::int32_t size) {
  // An eleventh of the size, but at least 20 and at most five times the size: 440 gives 40, 110
  // gives 20, and 3 gives 15. The upper limit matters only for sizes below 4.
  return std::min(std::max(20, size / 11), size * 5);
}

// Draws at most one frame per call and relies on being called again. States 3 to 13 each draw a
// frame and 14 ends the animation; a state below 3 means that there is nothing to draw.
void AnimateTypedChar(TDoc& document, std::int64_t now) {
  TTypingAnimation& animation = ViewOf(document).TypingAnimation;
  constexpr std::uint8_t kFirstFrame = 3, kLastFrame = 14;
  constexpr std::int64_t kFrameTime = 24;
  if (animation.State < kFirstFrame) return;
  const TTypingServices& services = MutableTypingServices();
  // The background has to be saved before the first frame covers it. That frame is drawn without
  // waiting; each later one needs more than kFrameTime since the last.
  if (animation.State == kFirstFrame) {
    services.saveAnimationBackground.Call(document, animation.Rect);
  } else if (now - animation.LastTick <= kFrameTime) {
    return;
  }
  if (animation.State >= kLastFrame) {
    EndTypingAnimation(document);
    return;
  }
  TFontFormat format = InternedCharFormat(animation.Format);
  const std::int32_t size = format[kCharSize];
  // The character shrinks towards its real size. At size 220 the step is 20, so state 3 draws 220
  // + 11 * 20 = 440 and state 13 draws 240.
  format[kCharSize] = size + (kLastFrame - animation.State) * AnimationSizeStep(size);
  services.drawAnimationFrame.Call(document, animation, format);
  animation.LastTick = now;
  ++animation.State;
}

void EndTypingAnimation(TDoc& document) {
  TTypingAnimation& animation = ViewOf(document).TypingAnimation;
  // Before its first frame is drawn there is nothing to take back.
  if (animation.State < 4) return;
  // State 0 makes further calls of AnimateTypedChar return at once, and the repaint of the
  // rectangle removes the last frame.
  animation.State = 0;
  if (IDocWindow* window = WindowOf(document)) window->Invalidate(animation.Rect);
}

// ---- Fast navigation ------------------------------------------------------------------------

void SetFastNavMarks(TDoc& document, int slot) {
  const TFlagScope noSpellScan(document, kFlagSpellScanSuspended, true);
  // Without a slot the marks still go into the document; they just aren't listed anywhere. The
  // slot keeps plain pointers to the document and its marks and owns neither.
  TFastNavSlot* target = MutableTypingServices().fastNavSlot.Call(slot).value_or(nullptr);
  if (target) {
    target->document = &document;
    target->marks.clear();
  }
  TCompoundFragment fragment(document.Selection);
  fragment.Normalize();
  if (!HasSelection(document)) {
    const TDocPos caret = ClampedCaret(document);
    // Without a selection a range of no width at the caret takes its place, so one mark is still
    // set.
    fragment.SetRange(caret.paragraph, caret.offset, caret.paragraph, caret.offset);
  }
  int number = 1;
  for (const TDocRange& range : fragment.Ranges()) {
    std::u16string name;
    // The number runs on across the ranges and skips names in use: if "__fastnav1" exists, two
    // ranges get 2 and 3.
    do {
      name = Utf8ToUtf16("__fastnav" + std::to_string(number++));
    } while (BookmarkNameUsed(document, name));
    auto mark = NewBookmarkField(name);
    mark->flags |= kFieldFastNavMark;
    TField* placed = mark.get();
    TSubOperation::Execute(
        NewInsDelFieldOperation(document, std::move(mark), range.start, range.end, 0, INT32_MAX));
    if (target) target->marks.push_back(placed);
  }
  document.SavePostSelection();
}

// ---- Input-method composition ---------------------------------------------------------------

void SetImeComposition(TDoc& document, const std::u16string* text, bool final) {
  const TFlagScope noPaint(document, kFlagNoPaintAfterOperation, true);
  // Restores the previous state on every way out, also when a command below throws.
  struct TComposing {
    bool saved = std::exchange(TypingState().composing, true);
    ~TComposing() { TypingState().composing = saved; }
  } composing;

  // Noted before the branches change the composition. Unchanged text that isn't final passes
  // through all of them without an edit.
  const bool shown = !ViewOf(document).ImeComposition.empty();
  if (text && *text != ViewOf(document).ImeComposition) {
    ShowComposition(document, *text);
    // A result is final whatever the last composition showed.
    if (final) ViewOf(document).ImeComposition.clear();
  } else if (text && final) {
    // Forgetting the composition is what makes it final: the text stays in the document as
    // ordinary typing.
    ViewOf(document).ImeComposition.clear();
  } else if (!text && shown) {
    TakeBackComposition(document);
    ViewOf(document).ImeComposition.clear();
  }
  // Without a composition the saved format and the step must go too, or a later call could take
  // back text that was already accepted.
  if (ViewOf(document).ImeComposition.empty()) {
    ViewOf(document).ImeSavedTypingFormat.reset();
    ViewOf(document).ImeCompositionStep = 0;
  }
  if (WindowOf(document)) Repaint(document);
  document.NotifyStateChanged();
}

void CancelImeComposition(TDoc& document) {
  if (ViewOf(document).ImeComposition.empty()) return;
  // The input method is told to stop first; passing no text then takes the shown composition out
  // of the document.
  MutableTypingServices().cancelInputMethod.Call(document);
  SetImeComposition(document, nullptr, false);
}

// ---- Drag and drop --------------------------------------------------------------------------

void DropFragment(TDoc& document, const TCompoundFragment* fragment, const TDocPos& sourceStart,
                  std::uint32_t flags, const TDocPos& dropPosition, const TDocPos& sourceEnd) {
  const TTypingServices& services = MutableTypingServices();
  // Checked before anything changes, because a move deletes its source and would lose the text if
  // it couldn't be pasted.
  if (!services.writeDraggedText.Present() || !services.pasteDropped.Present()) return;
  TCompoundFragment source;
  if (fragment) {
    source.Assign(*fragment);
  } else {
    source.SetRange(sourceStart.paragraph, sourceStart.offset, sourceEnd.paragraph,
                    sourceEnd.offset);
  }
  source.Normalize();
  const bool move = (flags & kDropMove) != 0;
  // Dropping moved text into itself or at its edges does nothing. Copying to such a place is
  // allowed.
  if (move && PosInFragmentInclusive(dropPosition, source)) return;

  TDropPaste paste;
  const bool isSelection = source.Equals(document.Selection);
  const TDocRange bounds = FragmentBounds(source);
  // The kind of table selection describes the current selection, so it is passed on only when that
  // is what is being dragged and it lies in one table.
  if (isSelection && InSameTable(document, bounds.start.paragraph, bounds.end.paragraph)) {
    paste.tableSelectionKind = document.TableSelectionKind;
  }
  SetInternalTransfer(true);
  // Ends the internal transfer even if writing or deleting throws. The normal way switches it off
  // earlier, before the paste.
  struct TTransferEnd {
    ~TTransferEnd() { SetInternalTransfer(false); }
  } transferEnd;
  // The data is written, and whole words are judged, before the source is deleted; afterwards its
  // ranges no longer describe the text.
  paste.data = *services.writeDraggedText.Call(document, source, flags);
  const bool wholeWords = source.Count() == 1 && RangeIsWholeWords(document, source.Range(0));
  paste.flags = kPasteKeepSelection;
  if (!wholeWords) paste.flags |= kPasteNoSmartSpacing;

  TDocPos target = dropPosition;
  ClampCaret(document, target);
  if (move) {
    // The marker runs from the drop position to just before the paragraph mark and follows the
    // text while the source is deleted. Moving offsets 0 to 3 to offset 8 of the same paragraph
    // leaves its start at 5, if no spaces are adjusted. A target behind the mark gives a marker
    // without width.
    const std::int32_t markEnd = std::max(document.Par(target.paragraph).length - 1, target.offset);
    auto owned = NewBookmarkField(u"\u0001");
    TField* marker = owned.get();
    TSubOperation::Execute(NewInsDelFieldOperation(
        document, std::move(owned), target, MakePos(target.paragraph, markEnd), 0, INT32_MAX));
    {
      const TFlagScope cells(document, kFlagEmptyWholeCells, true);
      // The drop's smart-spacing bits are the deletion's: the words moved
      // away leave one space behind, not two.
      const std::uint32_t spacing = flags & (kDeleteAdjustSpaces | kDeleteSpacesForWholeWords);
      DeleteRange(document, &source, source.Range(0).start, source.LastRange().end, spacing);
    }
    // The deletion may have taken the marker along, so the pointer is only compared with the
    // living fields and not followed until it is found. Otherwise the caret left by the deletion
    // becomes the target.
    const bool survived = std::any_of(document.Fields.begin(), document.Fields.end(),
                                      [&](const auto& field) { return field.get() == marker; });
    target = document.PostActions().Caret;
    if (survived) {
      TDocRange range;
      if (FindObjectRange(document, *marker, marker->start.paragraph, range)) target = range.start;
      RemoveRangeObject(document, *marker);
    }
  }
  CollapseSelectionTo(document, target);
  document.PostActions().Caret = target;
  SetInternalTransfer(false);
  // The old setting is read before the flag may change it and is restored after the paste, even
  // when that throws.
  const bool savedSelects = TypingState().pasteSelects;
  if (flags & kDropSelectPasted) TypingState().pasteSelects = true;
  struct TSelectsRestored {
    bool saved;
    ~TSelectsRestored() { TypingState().pasteSelects = saved; }
  } selectsRestored{savedSelects};
  services.pasteDropped.Call(document, paste);
}

// ---- Command workers ------------------------------------------------------------------------

std::uint32_t InsertTextWorker(TDoc& document, const TCommandArgs& args) {
  auto* content = static_cast<TInsDelContent*>(args.data);
  Check(content != nullptr, "insert command without its content");
  // The content is moved out of the caller's object, which must not be used again for its text.
  InsertTextAtCaret(document, std::move(*content), static_cast<std::uint32_t>(args.b));
  return 0;
}

std::uint32_t TypeTextWorker(TDoc& document, const TCommandArgs& args) {
  const auto* text = static_cast<const std::u16string*>(args.data);
  Check(text != nullptr, "typing command without its text");
  TypeText(document, *text, static_cast<std::uint32_t>(args.a));
  return 0;
}

std::uint32_t DropFragmentWorker(TDoc& document, const TCommandArgs& args) {
  const TDocPos* start = ArgPointer<TDocPos>(args.a);
  const TDocPos* drop = ArgPointer<TDocPos>(args.c);
  const TDocPos* end = ArgPointer<TDocPos>(args.d);
  const auto* fragment = static_cast<const TCompoundFragment*>(args.data);
  // A fragment can stand for the source's start and end, but the drop position is always required.
  // With a fragment the defaults passed for missing places aren't read.
  Check(drop != nullptr && (fragment || (start && end)), "drop command without its places");
  const TDocPos none{};
  DropFragment(document, fragment, start ? *start : none, static_cast<std::uint32_t>(args.b), *drop,
               end ? *end : none);
  return 0;
}

std::uint32_t BeginOvertypeMultiWorker(TDoc& document, const TCommandArgs&) {
  BeginOvertypeMultiSelection(document);
  return 0;
}

std::uint32_t FastNavMarkWorker(TDoc& document, const TCommandArgs& args) {
  SetFastNavMarks(document, static_cast<int>(DataValue(args)));
  return 0;
}

}  // namespace qm
