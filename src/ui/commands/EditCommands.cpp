// The editing range's commands.
#include "ui/commands/EditCommands.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "editing/Calculator.h"
#include "editing/CellCommands.h"
#include "editing/Clipboard.h"
#include "editing/ClipboardManager.h"
#include "editing/ClippyBank.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "editing/EditPositions.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/ListCommands.h"
#include "editing/TableCommands.h"
#include "editing/TextConversion.h"
#include "editing/Typing.h"
#include "formats/Dispatch.h"
#include "language/AutocorrectOptions.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "program/SaveCommands.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/ClipLibrary.h"
#include "ui/commands/FindCommands.h"
#include "ui/commands/InsertCommands.h"
#include "ui/commands/MarkCommands.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/commands/SavePictures.h"
#include "ui/commands/SelectionCommands.h"
#include "ui/commands/TypedCharServices.h"

namespace qm {

namespace {

// The characters of commands 3000 + i.
constexpr std::array<char16_t, 28> kInsertedChars = {
    13,     11,     12,     9,      0x00A9, 0x00AE, 0x2122, 0x00A0, 0x2011, 0x00AD,
    0x2026, 0x2014, 0x2013, 0x0027, 0x2018, 0x2019, 0x201C, 0x201D, 0x00AB, 0x00BB,
    0x201E, 0x201C, 15,     0x00A7, 0x00B6, 0x2003, 0x2002, 0x2005};

enum : std::int32_t {
  kCmdParagraphEnd = 3000,
  kCmdLineBreak = 3001,
  kCmdPageBreak = 3002,
  kCmdLastChar = 3027,
  kCmdColumnBreak = 3022,
  kCmdSectionBreak = 3080,
  kCmdLastSectionBreak = 3083,
  kCmdBackspace = 3220,
  kCmdDeleteWordLeft = 3240,
  kCmdDeleteWordRight = 3260,
  kCmdDeleteLine = 3280,
  kCmdDeleteToLineStart = 3300,
  kCmdDeleteToLineEnd = 3320,
  kCmdPasteSpecial = 3400,
  kCmdAppendToBank = 3440,
  kCmdCutToBank = 3445,
  kCmdPasteFromBank = 3480,
  kCmdBankCollects = 3485,
  kCmdSaveSelectionAs = 3680,
  kCmdCollectPlainText = 3486,
  kCmdDuplicate = 3500,
  kCmdCopyAllFormatting = 3510,
  kCmdPasteAllFormatting = 3511,
  kCmdInsertOverwrite = 3720,
  kCmdSelectAll = 3740,
  kCmdInvertSelection = 3745,
  kCmdSelectWord = 3760,
  kCmdSelectLine = 3780,
  kCmdSelectSentence = 3785,
  kCmdSelectParagraph = 3800,
  kCmdSelectPage = 3805,
  kCmdSelectSection = 3810,
  kCmdGoBack = 3820,
  kCmdUndo = 3840,
  kCmdRedo = 3860,
  kCmdUndoAll = 3880,
  kCmdRedoAll = 3900,
  kCmdJoinParagraphs = 3920,
  kCmdSplitParagraphs = 3925,
  kCmdSortAscending = 3930,
  kCmdSortDescending = 3931,
  kCmdMoveUp = 3935,
  kCmdMoveDown = 3936,
  kCmdConvertLayout = 3940,
  kCmdConvertBetweenLayouts = 3960,
  kCmdUppercase = 3980,
  kCmdLowercase = 4000,
  kCmdInvertCase = 4020,
  kCmdSentenceCase = 4025,
  kCmdHeadingCase = 4030,
  kCmdCycleCase = 4035,
  kCmdChangeCase = 4040,
  kCmdCalculate = 4120,
  kCmdLockSelection = 5350,
  kCmdIncludeInLocked = 5351,
  kCmdInstances = 5800,
  kCmdInstancesExactMatch = 5801,
  kCmdEnterSelectsInstances = 5802,
  kCmdHoverPreviews = 5803,
  kCmdCollapseHeadings = 5810,
  kCmdExpandHeadings = 5811,
  kCmdCollapseAllHeadings = 5812,
  kCmdExpandAllHeadings = 5813,
  kCmdCopyParFormat = 9020,
  kCmdPasteParFormat = 9040,
  kCmdCopyFontFormat = 12020,
  kCmdPasteFontFormat = 12040,
};

enum TSoundEvent : std::int32_t {
  kSoundTyping = 12400,
  kSoundDelete = 2300,
  kSoundSelectionSaved = 2060,
  kSoundCopy = 2320,
  kSoundPaste = 2340,
  kSoundCut = 2360,
  kSoundAppendToBank = 2380,
  kSoundCutToBank = 2385,
  kSoundEmptyBank = 2400,
  kSoundPasteFromBank = 2420,
  kSoundInsertMode = 2520,
  kSoundUndo = 2540,
  kSoundRedo = 2560,
};

constexpr std::uint8_t kOperationKindPasteAllFormatting = 14;

void Sound(std::int32_t event) { CommandContext().PlaySoundEvent(event); }

std::size_t StepCount(const TDoc& doc) { return doc.UndoList.size(); }
// Gives the step at the undo position if the list has grown beyond the count taken earlier, and
// null if the command recorded nothing. Callers take StepCount before a command and use this to
// adjust the step it made.
TOperation* NewStepSince(TDoc& doc, std::size_t before) {
  if (doc.UndoList.size() <= before || doc.UndoIndex < 0) return nullptr;
  return doc.UndoList[static_cast<std::size_t>(doc.UndoIndex)].get();
}

// ---- Typing ----

// Keeps only the first of several selected ranges.
void KeepFirstRange(TDoc& doc) {
  // With one range or none the selection is left as it is, so the caret does not move.
  if (doc.Selection.Count() <= 1) return;
  SelectRange(doc, doc.Selection.Range(0), 0);
}

// ---- Breaks in tables ----

// Set by a Delete or Backspace that removes the empty paragraph between two
// tables; the command's closing step then aligns the lower table.
bool tableJoinRequest = false;

// The AutoFormat switch for tables in the as-you-type option set.
constexpr std::uint16_t kAsYouTypeTables = 1u << 11;

bool InATable(const TDoc& doc, std::int32_t paragraph) {
  return IsTablePar(doc, paragraph) && InTableRow(doc, paragraph);
}

// A page, column or section break typed in a table splits the table first;
// returns the undo step count before the break, for LinkToSplit.
std::optional<std::size_t> SplitTableForBreak(TDoc& doc, const TDocPos& start) {
  if (!InATable(doc, start.paragraph)) return std::nullopt;
  const std::size_t before = StepCount(doc);
  PerformCommand(doc, dcSplitTable, nullptr);
  // No new step means the table was not split, and then there is nothing to link the break to.
  if (StepCount(doc) == before) return std::nullopt;
  return StepCount(doc);
}

// One Undo takes back the break together with the split before it.
void LinkToSplit(TDoc& doc, std::optional<std::size_t> afterSplit) {
  if (!afterSplit) return;
  TOperation* step = NewStepSince(doc, *afterSplit);
  if (!step) return;
  // If the split is the fifth step, the count handed over is 5 and entry 4 is the split. The step
  // made after it takes that kind and the linked flag, so the two are undone as one.
  step->Kind = doc.UndoList[*afterSplit - 1]->Kind;
  step->Flags |= kOpFlagLinked;
}

// The empty paragraph the caret stands on lies between two tables.
bool BetweenTables(TDoc& doc, const TDocPos& caret) {
  const TDocRange story = NavigationRange(doc);
  const std::int32_t p = caret.paragraph;
  // A length of 1 means that the paragraph holds just its mark. The bounds test on the story comes
  // first so that the paragraphs on both sides exist.
  return caret.offset == 0 && p > 0 && p < story.end.paragraph && doc.Par(p).length == 1 &&
         !IsTablePar(doc, p) && IsTablePar(doc, p - 1) && IsTablePar(doc, p + 1);
}

// The caret stands at the start of a table whose previous paragraph is an
// empty one after another table.
bool AfterEmptyBetweenTables(TDoc& doc, const TDocPos& caret) {
  const std::int32_t p = caret.paragraph;
  // The table above has to lie in the same story, which is why at least two paragraphs must come
  // before this one.
  return caret.offset == 0 && p >= NavigationRange(doc).start.paragraph + 2 && IsTablePar(doc, p) &&
         doc.Par(p - 1).length == 1 && !IsTablePar(doc, p - 1) && IsTablePar(doc, p - 2);
}

// The closing step of a command that joined two tables: the lower one takes
// the column edges of the one above.
void MatchJoinedTables(TDoc& doc) {
  if (!tableJoinRequest) return;
  // The request is used up before the other conditions are tested, so one that fails them does not
  // act on a later command.
  tableJoinRequest = false;
  if (!(GetAutocorrectManager().Switches().flags & kAsYouTypeTables) || HasSelection(doc)) return;
  const TDocPos caret = doc.Caret;
  const std::int32_t p = caret.paragraph;
  // The caret must stand at the first paragraph of a row, with a table paragraph directly above.
  // If the delete did not bring the tables together, nothing is aligned.
  if (caret.offset != 0 || p <= 0 || !InATable(doc, p) || RowFirstPar(doc, p) != p ||
      !IsTablePar(doc, p - 1)) {
    return;
  }
  // The paragraph travels as the command's data value.
  PerformCommand(doc, dcMatchTableToPrevious,
                 reinterpret_cast<void*>(static_cast<std::intptr_t>(p)));
}

// A selection that ends after the mark of the paragraph just before a
// table stops before that mark, so that typing over it keeps the text apart
// from the table.
void TrimSelectionBeforeTable(TDoc& doc) {
  if (!HasSelection(doc)) return;
  // This is a reference into the document's selection, so the decrement below edits it in place.
  // For a paragraph of length 6, an end at offset 6 becomes 5, just before the mark. The selection
  // is then normalized, announced as changed, and the caret put at its new end.
  TDocRange& first = doc.Selection.Range(0);
  const std::int32_t p = first.end.paragraph;
  if (first.end.offset != doc.Par(p).length || p >= doc.StoryEnd(doc.StoryOfPar(p)) ||
      IsTablePar(doc, p) || !IsTablePar(doc, p + 1) || first.end.offset == 0) {
    return;
  }
  --first.end.offset;
  NormalizeSelection(doc, doc.Selection);
  SelectionChanged(doc);
  SetCaret(doc, doc.Selection.Range(0).end, 0);
}

// Enter at the end of a bold list item gives a bold new item: the document
// keeps a mark from Enter in a list paragraph until a break lands in a
// paragraph of the same style.
struct TKeptListFormat {
  // An empty format means that there is nothing to carry over; the style is that of the paragraph
  // in which the break was typed.
  std::optional<TFontFormat> format;
  std::int32_t style = 0;
};

// Must run before the break is typed, because it reads the format at the old place. Enter sets or
// clears the mark according to the paragraph; the other breaks leave it as the last Enter put it.
TKeptListFormat RememberListFormat(TDoc& doc, std::int32_t command, std::int32_t paragraph) {
  if (command == kCmdParagraphEnd)
    doc.SetFlag(kFlagKeepListCharFormat, IsListParagraph(doc.Par(paragraph)));
  if (!doc.Flag(kFlagKeepListCharFormat)) return {};
  const TDocPos start = HasSelection(doc) ? FragmentBounds(doc.Selection).start : doc.Caret;
  // Typing over a selection carries on the format at its start; without one the view's typing
  // format counts.
  return {HasSelection(doc) ? CharFormatAt(doc, start) : ViewOf(doc).TypingFormat,
          GetAttr(doc.Par(paragraph).format, kParStyle)};
}

// Runs after the break, when the caret is in the new paragraph. If the style differs, the mark
// stays set for a later break; once the format has been applied, the mark is cleared.
void GiveNewItemTheKeptFormat(TDoc& doc, const TKeptListFormat& kept) {
  if (!kept.format || !doc.Flag(kFlagKeepListCharFormat) ||
      GetAttr(doc.Par(doc.Caret.paragraph).format, kParStyle) != kept.style) {
    return;
  }
  const TCaretFormattingOnly caretOnly;
  TFontFormat format = *kept.format;
  PerformCommand(doc, dcFormatFont, &doc.Selection, 0, PointerArg(&format), 0);
  doc.SetFlag(kFlagKeepListCharFormat, false);
}

// Splits a table if the break needs it, types the characters as one text, then restores the list
// format and links the undo steps. The order matters: the step counts and the kept format have to
// be taken before the text changes the document.
void TypeBreak(TDoc& doc, std::int32_t command) {
  const char16_t code = kInsertedChars[static_cast<std::size_t>(command - kCmdParagraphEnd)];
  const TDocPos start = HasSelection(doc) ? FragmentBounds(doc.Selection).start : doc.Caret;
  // Enter at the very start of a table opens a paragraph above it.
  if (command == kCmdParagraphEnd && !HasSelection(doc) && InATable(doc, start.paragraph) &&
      ComparePos(start, TableRange(doc, start.paragraph).start) == 0) {
    PerformCommand(doc, dcSplitTable, nullptr);
    return;
  }
  TrimSelectionBeforeTable(doc);
  std::optional<std::size_t> afterSplit;
  if (command == kCmdPageBreak || command == kCmdColumnBreak)
    afterSplit = SplitTableForBreak(doc, start);
  std::u16string text;
  // A page or column break stands in a paragraph of its own.
  const bool breakPar = command == kCmdPageBreak || command == kCmdColumnBreak;
  // A page break in the middle of a paragraph becomes the characters 13, 12, 13, and at its start
  // 12, 13. A column break in the middle becomes 13, 15, with no paragraph end after it.
  if (breakPar && start.offset > 0) text.push_back(13);
  text.push_back(code);
  if (command == kCmdPageBreak) text.push_back(13);
  KeepFirstRange(doc);
  const TKeptListFormat kept = RememberListFormat(doc, command, start.paragraph);
  {
    // The flag covers the typing alone; it is gone again before the list format is applied.
    const TFlagScope keepLanguage(doc, kFlagKeepCallerLanguage);
    PerformCommand(doc, dcTypeText, &text, 0);
  }
  GiveNewItemTheKeptFormat(doc, kept);
  LinkToSplit(doc, afterSplit);
  Sound(kSoundTyping);
}

// These characters go in through the paste command with the character as its source, not as typed
// text, so neither the list format nor the typing sound applies.
void InsertChar(TDoc& doc, std::int32_t command) {
  TPasteRequest request;
  request.source = kPasteCharacter;
  request.character = kInsertedChars[static_cast<std::size_t>(command - kCmdParagraphEnd)];
  PerformCommand(doc, dcPaste, &request);
}

void TypeSectionBreak(TDoc& doc, std::int32_t command) {
  // The text has three units: the lead, a zero, and the break's kind from 0 to 3, so command 3082
  // gives kind 2. Built from a list, the string keeps the zero as a normal unit.
  std::u16string text = {kSectionBreakLead, 0, static_cast<char16_t>(command - kCmdSectionBreak)};
  TrimSelectionBeforeTable(doc);
  // Read after the trimming, so the start is that of the selection the text will replace.
  const TDocPos start = HasSelection(doc) ? FragmentBounds(doc.Selection).start : doc.Caret;
  const std::optional<std::size_t> afterSplit = SplitTableForBreak(doc, start);
  const TFlagScope keepLanguage(doc, kFlagKeepCallerLanguage);
  PerformCommand(doc, dcTypeText, &text, 0);
  LinkToSplit(doc, afterSplit);
  Sound(kSoundTyping);
}

// ---- Deleting ----

bool IsWhiteSpace(char16_t c) {
  // Tabs and paragraph marks are not in this set, so DeleteOneChar gives their steps neither of
  // its two typing flags.
  return c == 0x0B || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) ||
         c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

void RefuseNoteEnd() { TellUser(kTxtCannotDeleteLastNoteMark, TMsgKind::kInformation); }

// Deletes one character (a surrogate pair whole) and marks the step so
// that grouped undo joins it with the typing around it.
void DeleteOneChar(TDoc& doc, TDocPos start, TDocPos end, std::uint32_t flags, bool backwards) {
  // The character has to be read before the delete command runs, as afterwards another one stands
  // at that offset.
  const TPar& par = doc.Par(start.paragraph);
  const char16_t deleted = start.offset < par.length ? par.CharAt(start.offset) : 0;
  const std::size_t before = StepCount(doc);
  PerformCommand(doc, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), flags);
  if (TOperation* step = NewStepSince(doc, before)) {
    // The two directions differ on purpose of the test used: deleting a no-break space forwards
    // marks a separator, while backwards it marks a typed character, because there just a space
    // and a line break count.
    const bool separator = backwards ? (deleted == 11 || deleted == 32) : IsWhiteSpace(deleted);
    step->Flags |= kOpFlagCharDelete;
    if (separator) {
      step->Flags |= kOpFlagTypedSeparator;
    } else if (deleted > 32) {
      step->Flags |= kOpFlagTypedChar;
    }
  }
  Sound(kSoundDelete);
}

// Gives the offset after the character at the given one: a surrogate pair at 3 and 4 leads from 3
// to 5, an ordinary character from 3 to 4. Half a pair counts as one character.
std::int32_t CharAfter(const TPar& par, std::int32_t offset) {
  if (offset + 1 < par.length && IsHighSurrogate(par.CharAt(offset)) &&
      IsLowSurrogate(par.CharAt(offset + 1))) {
    return offset + 2;
  }
  return offset + 1;
}

// The mirror of CharAfter: with a pair at 3 and 4, offset 5 leads back to 3.
std::int32_t CharBefore(const TPar& par, std::int32_t offset) {
  if (offset >= 2 && IsLowSurrogate(par.CharAt(offset - 1)) &&
      IsHighSurrogate(par.CharAt(offset - 2))) {
    return offset - 2;
  }
  return offset - 1;
}

void DeleteForward(TDoc& doc) {
  if (HasSelection(doc) || !doc.SelectedShapes.empty()) {
    DeleteSelection(false);
    return;
  }
  const TDocPos caret = doc.Caret;
  if (PosAtNoteEnd(doc, caret)) {
    RefuseNoteEnd();
    return;
  }
  // Has to be decided before the deletion, since the empty paragraph is gone afterwards.
  // MatchJoinedTables picks the request up once the command has run.
  if (BetweenTables(doc, caret)) tableJoinRequest = true;
  const TPar& par = doc.Par(caret.paragraph);
  TDocPos end = caret;
  // The last character of a paragraph is its mark, so this test is true while the caret stands
  // before some other character.
  if (caret.offset + 1 < par.length) {
    end.offset = CharAfter(par, caret.offset);
  } else {
    // The paragraph mark joins the next paragraph; the story's last stays.
    if (caret.paragraph >= NavigationRange(doc).end.paragraph) return;
    end.offset = par.length;
  }
  DeleteOneChar(doc, caret, end, kDeleteKeepFinalMark, false);
}

// A selection inside one table goes as cells, other selections as text. Without a selection, the
// character before the caret is removed, or at a paragraph's start the mark of the paragraph
// before it.
void DeleteBackward(TDoc& doc) {
  if (HasSelection(doc)) {
    if (FragmentInOneTable(doc, doc.Selection)) {
      DeleteSelectedCells(doc);
    } else {
      DeleteSelection(false);
    }
    return;
  }
  const TDocPos caret = doc.Caret;
  const TDocRange story = NavigationRange(doc);
  if (ComparePos(caret, story.start) <= 0) return;
  TDocPos start = caret;
  TDocPos end = caret;
  if (caret.offset > 0) {
    start.offset = CharBefore(doc.Par(caret.paragraph), caret.offset);
  } else {
    // PrevVisiblePar chooses the paragraph to join with. If there is none within the story,
    // nothing is deleted.
    const std::int32_t before = PrevVisiblePar(doc, caret.paragraph - 1);
    if (before < story.start.paragraph || before < 0) return;
    start = MakePos(before, std::max(doc.Par(before).length - 1, 0));
    end = MakePos(before, doc.Par(before).length);
  }
  // The test looks at the start of the deletion, not at the caret, because the character there is
  // the one to go.
  if (PosAtNoteEnd(doc, start)) {
    RefuseNoteEnd();
    return;
  }
  if (AfterEmptyBetweenTables(doc, caret)) tableJoinRequest = true;
  DeleteOneChar(doc, start, end, kDeleteListFormatJoin, true);
}

// Works from the selection's start and does not delete the selection itself; it is just collapsed.
// The range and the note check come before that, so a refused command leaves the selection as it
// was.
void DeleteWord(TDoc& doc, bool right) {
  TDocPos start = HasSelection(doc) ? FragmentBounds(doc.Selection).start : doc.Caret;
  TDocPos end = right ? WordRightPos(doc, start) : WordLeftPos(doc, start);
  if (ComparePos(end, start) == 0) return;
  // A word to the left ends before the caret, so the ends are exchanged to give the delete command
  // an ascending range.
  if (ComparePos(end, start) < 0) std::swap(start, end);
  if (RangeIncludesNoteEnd(doc, {start, end})) {
    RefuseNoteEnd();
    return;
  }
  if (HasSelection(doc))
    SetCaret(doc, FragmentBounds(doc.Selection).start, kCaretCollapseSelection);
  PerformCommand(doc, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end),
                 CommandContext().AdjustSpacesOnDelete() ? std::uint32_t{kDeleteAdjustSpaces} : 0u);
  Sound(kSoundDelete);
}

// The layout line holding a position: its first character and its end.
struct TLineSpan {
  // Offsets within the paragraph, the end being one past the last character. The flag tells that
  // the line closes with the paragraph's mark or with a break.
  std::int32_t first = 0, end = 0;
  bool lastOrBreak = false;
};
// Lays the document out as far as the position first, because the lines of a paragraph exist only
// after that. With lines of 10 and 8 characters, offset 12 with a hint of 0 gives the second line,
// 10 to 18. An offset that no line holds falls back on the hint, brought into range.
std::optional<TLineSpan> LineSpanAt(TDoc& doc, TDocPos position) {
  LayOutToPos(doc, position, false);
  const TPar& par = doc.Par(position.paragraph);
  if (par.lines.empty()) return std::nullopt;
  const auto count = static_cast<std::int32_t>(par.lines.size());
  std::int32_t index = std::clamp(position.lineHint, 0, count - 1);
  // The hint may be stale: take the line whose span holds the offset.
  for (std::int32_t i = 0; i < count; ++i) {
    const TLine& line = *par.lines[static_cast<std::size_t>(i)];
    if (position.offset >= line.firstChar && position.offset < line.firstChar + line.charCount) {
      if (i != index &&
          !(position.lineHint == i + 1 && position.offset == line.firstChar + line.charCount))
        index = i;
      break;
    }
  }
  const TLine& line = *par.lines[static_cast<std::size_t>(index)];
  return TLineSpan{line.firstChar, line.firstChar + line.charCount,
                   index + 1 == count || line.EndsWithBreak()};
}

void DeleteLinePart(TDoc& doc, std::int32_t command) {
  if (HasSelection(doc))
    SetCaret(doc, FragmentBounds(doc.Selection).start, kCaretCollapseSelection);
  // The caret is read after the selection has been collapsed, so the line is the one where the
  // selection began.
  const TDocPos caret = doc.Caret;
  const std::optional<TLineSpan> line = LineSpanAt(doc, caret);
  if (!line) return;
  TDocPos start = MakePos(caret.paragraph, line->first);
  TDocPos end = MakePos(caret.paragraph, line->end);
  if (command == kCmdDeleteToLineStart) end = caret;
  if (command == kCmdDeleteToLineEnd) {
    start = caret;
    // Keeps the mark or break that closes the line. On a last line from 10 to 18 with the caret at
    // 12, the range is 12 to 17. With the caret already at 17 it is empty, and the test below ends
    // the command.
    if (line->lastOrBreak) end.offset = std::max(end.offset - 1, start.offset);
  }
  if (ComparePos(start, end) >= 0) return;
  if (RangeIncludesNoteEnd(doc, {start, end})) {
    RefuseNoteEnd();
    return;
  }
  const std::uint32_t flags =
      kDeleteKeepFinalMark |
      (CommandContext().AdjustSpacesOnDelete() ? std::uint32_t{kDeleteAdjustSpaces} : 0u);
  PerformCommand(doc, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), flags);
  if (command != kCmdDeleteToLineEnd) {
    TDocPos place = doc.Caret;
    place.lineHint = 0;
    SetCaret(doc, place, kCaretCollapseSelection);
  }
  Sound(kSoundDelete);
}

// ---- The clipboard ----

// Puts the selection on the clipboard; false when nothing could be written.
bool CopyToClipboard(TDoc& doc) {
  // Open and Close have to stay paired: the clipboard is closed before an exception is passed on,
  // so a failed copy does not leave it open.
  TClipboardManager& clipboard = ClipboardManager();
  clipboard.Open();
  bool copied = false;
  try {
    copied = clipboard.CopyFromDoc(doc);
  } catch (...) {
    clipboard.Close();
    throw;
  }
  clipboard.Close();
  return copied;
}

void Copy(TDoc& doc) {
  if (!HasSelection(doc)) return;
  if (!CopyToClipboard(doc)) {
    TellUser(kTxtErrorCopyingDataClipboard, TMsgKind::kError);
  } else if (!ClipboardManager().Options.bankCollects) {
    Sound(kSoundCopy);
  }
  CommandContext().UpdateUiNow();
}

// Whole columns, rows or a table go as cells, so that the table keeps its
// shape; anything else as text.
void DeleteCutSelection(TDoc& doc) {
  // The comparison relies on the order of the deletion kinds, from shifting left up to the whole
  // table.
  const std::uint8_t kind = TableSelectionKind(doc);
  if (kind >= kDeleteShiftLeft && kind <= kDeleteTable) return DeleteSelectedCells(doc);
  DeleteSelection(false);
}

void Cut(TDoc& doc) {
  if (!HasSelection(doc)) return;
  // Nothing is deleted unless the copy succeeded, so the text is not lost with a clipboard that
  // could not be written.
  if (!CopyToClipboard(doc)) return;
  DeleteCutSelection(doc);
  // A selection that is still there means the deletion did not go through, and then the sound
  // would be misleading.
  if (!HasSelection(doc)) Sound(kSoundCut);
}

// Gives the dialog callback a type of its own, by which the program state finds it.
struct TInstalledPasteSpecial {
  TPasteSpecialDialog dialog;
};

void PasteCommand(TDoc& doc, std::int32_t command) {
  TPasteRequest request;
  request.source = kPasteFromClipboard;
  // Paste Special travels as an ordinary paste whose format the dialog fills in; the other paste
  // commands keep their own numbers.
  request.command = command == kCmdPasteSpecial ? kCmdPaste : command;
  request.asPasteCommand = true;
  if (command == kCmdPasteSpecial) {
    const TPasteSpecialDialog& dialog = ProgramState().Part<TInstalledPasteSpecial>().dialog;
    Check(static_cast<bool>(dialog), "Paste Special without its dialog");
    // A cancelled dialog ends the command before anything in the document has changed.
    if (!dialog(request.format)) return;
  }
  PerformCommand(doc, dcPaste, &request);
  Sound(kSoundPaste);
}

// A whole paragraph copied to after the story's last paragraph, or to
// before a table, has no paragraph to go to: a paragraph end typed first
// makes one, and the one left over after the copy goes again.
bool CopyNeedsNewParagraph(const TDoc& doc, const TDocRange& range) {
  // An end offset equal to the paragraph's length means that its mark is selected. Without the
  // mark the copy continues the same paragraph and needs no new one.
  const std::int32_t p = range.end.paragraph;
  if (range.end.offset != doc.Par(p).length) return false;
  if (p == doc.StoryEnd(doc.StoryOfPar(p))) return true;
  return !IsTablePar(doc, p) && p + 1 < doc.ParCount() && IsTablePar(doc, p + 1);
}

// Types the paragraph end before the range's last mark, as a paste step
// whose selection afterwards is the range; false when nothing was typed.
bool TypeParagraphForCopy(TDoc& doc, const TDocRange& range) {
  // Typing before the mark leaves the range valid: for "abc" in paragraph 4, with length 4, the
  // caret goes to offset 3. Afterwards paragraph 4 is still "abc" with a mark, and paragraph 5
  // holds the old mark alone.
  const std::int32_t p = range.end.paragraph;
  const std::size_t before = StepCount(doc);
  SetCaret(doc, MakePos(p, doc.Par(p).length - 1), kCaretCollapseSelection | kCaretNoRefresh);
  std::u16string text(1, u'\r');
  PerformCommand(doc, dcTypeText, &text, 0);
  // Typing has moved the caret, so the range is selected again for the copy that follows. The
  // step's stored selection is set to match, which is what Redo should come back to.
  SelectRange(doc, range, 0);
  TOperation* step = NewStepSince(doc, before);
  if (!step) return false;
  step->Kind = kOpPaste;
  step->SelectionAfter = std::make_unique<TCompoundFragment>();
  step->SelectionAfter->SetRange(range.start.paragraph, range.start.offset, range.end.paragraph,
                                 range.end.offset);
  return true;
}

// A copy of the selection right after it, as one step; the source stays.
// With several ranges the copy of all of them follows the first range.
void Duplicate(TDoc& doc) {
  if (!HasSelection(doc)) return;
  NormalizeSelection(doc, doc.Selection);
  // Taken as a copy, because the typing and dropping below change the document's selection.
  const TDocRange first = doc.Selection.Range(0);
  const bool several = doc.Selection.Count() > 1;
  const TDocPos sourceEnd =
      several ? doc.Selection.Range(doc.Selection.Count() - 1).end : first.end;
  std::uint32_t flags = several ? 0u : std::uint32_t{kDropSelectPasted};
  // Spaces are adjusted just for a single range of whole words; a part of a word would otherwise
  // be set apart from its rest.
  if (!several && CommandContext().AdjustSpacesOnDelete() && RangeIsWholeWords(doc, first))
    flags |= kInsertAdjustSpaces;
  TCompoundFragment fragment;
  if (several) fragment.Assign(doc.Selection);
  std::optional<std::size_t> afterTypedEnd;
  if (!several && CopyNeedsNewParagraph(doc, first) && TypeParagraphForCopy(doc, first))
    afterTypedEnd = StepCount(doc);
  const TDocPos start = first.start;
  // Normally the copy goes directly behind the range. With paragraph 4 selected including its
  // mark, the place moves to paragraph 5, offset 0.
  TDocPos drop = first.end;
  // After a paragraph's mark the copy begins the next paragraph.
  if (drop.offset == doc.Par(drop.paragraph).length && drop.paragraph + 1 < doc.ParCount())
    drop = MakePos(drop.paragraph + 1, 0);
  PerformCommand(doc, dcDropFragment, several ? &fragment : nullptr, PointerArg(&start), flags,
                 PointerArg(&drop), PointerArg(&sourceEnd));
  // Without an extra paragraph the drop is the whole command and has made its own step. What
  // follows removes the leftover and ties the steps together.
  if (!afterTypedEnd) return;
  TOperation* dropStep = NewStepSince(doc, *afterTypedEnd);
  if (!dropStep) return;
  dropStep->Flags |= kOpFlagLinked;
  // The copy's paragraphs follow the source's; after them stands the
  // empty paragraph the typed end made, whose mark is the one left over.
  const std::int32_t copied = first.end.paragraph - first.start.paragraph + 1;
  // In the example of paragraph 4, the copy is paragraph 5 and the leftover should be 6. If no
  // empty paragraph stands there, the clean-up is skipped and no text is touched.
  const std::int32_t empty = drop.paragraph + copied;
  if (empty >= doc.ParCount() || doc.Par(empty).length != 1) return;
  const std::int32_t lastCopied = empty - 1;
  // Deleting the mark of the last copied paragraph joins it with the empty one behind it, so one
  // paragraph with one mark remains.
  const TDocPos markStart = MakePos(lastCopied, doc.Par(lastCopied).length - 1);
  const TDocPos markEnd = MakePos(lastCopied, doc.Par(lastCopied).length);
  const std::size_t beforeDelete = StepCount(doc);
  PerformCommand(doc, dcDeleteRange, nullptr, PointerArg(&markStart), PointerArg(&markEnd),
                 kDeleteKeepFinalMark);
  TOperation* deleteStep = NewStepSince(doc, beforeDelete);
  if (!deleteStep) return;
  // Measured again after the deletion, since the joined paragraph now ends with the other mark.
  const TDocPos copyEnd = MakePos(lastCopied, doc.Par(lastCopied).length);
  deleteStep->Flags |= kOpFlagLinked;
  deleteStep->SelectionAfter = std::make_unique<TCompoundFragment>();
  deleteStep->SelectionAfter->SetRange(drop.paragraph, 0, copyEnd.paragraph, copyEnd.offset);
  SelectRange(doc, {drop, copyEnd}, 0);
}

// ---- Edit options of instance highlighting ----

enum TEditOptionBit : std::uint32_t {
  // kInstancesOff works the other way round from its neighbours: when it is set, the highlighting
  // is off.
  kEditCollectPlainText = 1u << 9,
  kInstancesOff = 1u << 16,
  kInstancesExactMatch = 1u << 17,
  kInstancesEnterSelects = 1u << 18,
  kInstancesHoverPreviews = 1u << 19,
};

// Callers pass one of four commands, so the last choice stands for the hover previews. The bit is
// flipped first, and the tests below look at the new state.
void FlipEditOption(std::int32_t command) {
  auto& flags = GetConfigMan().Options().editing.flags;
  const std::uint32_t bit = command == kCmdInstances               ? kInstancesOff
                            : command == kCmdInstancesExactMatch   ? kInstancesExactMatch
                            : command == kCmdEnterSelectsInstances ? kInstancesEnterSelects
                                                                   : kInstancesHoverPreviews;
  flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(flags) ^ bit);
  const bool nowOff = (static_cast<std::uint32_t>(flags) & kInstancesOff) != 0;
  // A change of exact matching alters what is highlighted, and switching off leaves highlights to
  // be removed, so the documents are refreshed in these two cases.
  if (command == kCmdInstancesExactMatch || (command == kCmdInstances && nowOff))
    RefreshDocsAfterCommand(command);
  if (command == kCmdInstances && nowOff)
    TellUser(kTxtHighlightInstancesSelectedTextNow, TMsgKind::kInformation);
}

// ---- The Daderu Vavi ----

// Each appended piece starts a paragraph of its own in the bank; the
// paragraph end typed for it is undone together with the piece.
void AppendToBank(TDoc& doc) {
  if (!HasSelection(doc)) return;
  TClippyBank& bank = ClipboardManager().GetClippyBank();
  TDoc& bankDoc = bank.Document();
  const std::int32_t last = bankDoc.StoryEnd(kStoryMain);
  // This is the place before the last mark. An offset of 0 means that the last paragraph is empty,
  // so the new piece can start there without a paragraph end.
  const TDocPos end = MakePos(last, std::max(bankDoc.Par(last).length - 1, 0));
  SetCaret(bankDoc, end, kCaretCollapseSelection | kCaretNoRefresh);
  std::optional<std::size_t> afterBreak;
  if (end.offset > 0) {
    const std::size_t before = StepCount(bankDoc);
    std::u16string text(1, u'\r');
    PerformCommand(bankDoc, dcTypeText, &text, 0);
    if (TOperation* step = NewStepSince(bankDoc, before)) {
      step->Kind = kOpPaste;
      // Counted after the paragraph end, so that the step found next is the one of the added
      // piece. That step is then linked to the paragraph end before it.
      afterBreak = StepCount(bankDoc);
    }
  }
  bank.AddFromDoc(doc);
  if (afterBreak) {
    if (TOperation* step = NewStepSince(bankDoc, *afterBreak)) step->Flags |= kOpFlagLinked;
  }
  Sound(kSoundAppendToBank);
}

void CutToBank(TDoc& doc) {
  if (!HasSelection(doc)) return;
  // Goes to the bank directly, without the paragraph end that AppendToBank types first.
  ClipboardManager().GetClippyBank().AddFromDoc(doc);
  DeleteCutSelection(doc);
  if (!HasSelection(doc)) Sound(kSoundCutToBank);
}

void EmptyBank() {
  if (!ClipboardManager().HasClippyBank()) return;
  ClipboardManager().GetClippyBank().Reset();
  Sound(kSoundEmptyBank);
}

void PasteFromBank(TDoc& doc) {
  PerformSimple(doc, dcPasteClippyBank);
  Sound(kSoundPasteFromBank);
}

// Runs a paragraph command and a font command one after the other. For pasting, the steps they
// make are then presented as one operation; copying passes false for the mark and leaves the undo
// list alone.
void RunFormattingPair(TDoc& doc, std::int32_t first, std::int32_t second, bool mark) {
  const std::size_t before = StepCount(doc);
  ExecuteCommand(first);
  ExecuteCommand(second);
  if (!mark || doc.UndoIndex < 0) return;
  // If the list shrank, this unsigned difference wraps to a large number, which is why the next
  // line also compares the sizes directly.
  const std::size_t added = doc.UndoList.size() - before;
  if (added == 0 || doc.UndoList.size() <= before) return;
  TOperation& last = *doc.UndoList[static_cast<std::size_t>(doc.UndoIndex)];
  last.Kind = kOperationKindPasteAllFormatting;
  // With 7 steps before and 9 after, entry 8 is linked to entry 7 and both get the same kind. If
  // just one of the commands made a step, there is nothing to link.
  if (added == 2) {
    last.Flags |= kOpFlagLinked;
    doc.UndoList[static_cast<std::size_t>(doc.UndoIndex) - 1]->Kind =
        kOperationKindPasteAllFormatting;
  }
}

// ---- Selecting ----

// After a command selected something: the caret to its start, the word kept
// for instance highlighting, and the mouse mode's format applied.
void AfterSelecting(TDoc& doc) {
  if (HasSelection(doc)) CollapseToSelStart(doc);
  ApplyMouseModeToSelection();
}

void SelectWord(TDoc& doc) {
  TDocPos at = SelStartPos(doc);
  // On the paragraph mark the search starts one character earlier: for "cat" with length 4, a
  // caret at 3 moves to 2 and finds the word.
  if (at.offset > 0 && at.offset + 1 >= doc.Par(at.paragraph).length) --at.offset;
  TParSpan word = WordAt(doc, at);
  // A second try for an empty result close to the paragraph's end, again one character to the
  // left.
  if (word.count == 0 && word.pos.offset > 0 &&
      word.pos.offset + 1 >= doc.Par(at.paragraph).length) {
    --word.pos.offset;
    word = WordAt(doc, word.pos);
  }
  SelectWordRange(doc, word, 0);
  AfterSelecting(doc);
}

// An empty range selects nothing: the present selection is collapsed at the caret instead. The
// settling step runs in both cases.
void SelectRangeAndSettle(TDoc& doc, const TDocRange& range) {
  if (ComparePos(range.start, range.end) < 0) {
    SelectRange(doc, range, 0);
  } else {
    SetCaret(doc, doc.Caret, kCaretCollapseSelection);
  }
  AfterSelecting(doc);
}

void SelectLine(TDoc& doc) {
  const TDocPos start = SelStartPos(doc);
  const std::optional<TLineSpan> line = LineSpanAt(doc, start);
  if (!line) return;
  SelectRangeAndSettle(
      doc, {MakePos(start.paragraph, line->first), MakePos(start.paragraph, line->end)});
}

void SelectSection(TDoc& doc) {
  const std::int32_t paragraph = SelStartPos(doc).paragraph;
  const TSection& section = doc.SectionOfPar(paragraph);
  // Extends from the current paragraph both ways for as long as the neighbours belong to the same
  // section object, compared by address.
  std::int32_t first = paragraph, last = paragraph;
  while (first > 0 && &doc.SectionOfPar(first - 1) == &section) --first;
  while (last + 1 < doc.ParCount() && &doc.SectionOfPar(last + 1) == &section) ++last;
  SelectRangeAndSettle(doc, {MakePos(first, 0), MakePos(last, doc.Par(last).length)});
}

// ---- Paragraphs and case ----

// The first and last paragraph of the selection's first range, else the caret's.
std::pair<std::int32_t, std::int32_t> SelectedPars(TDoc& doc) {
  if (!HasSelection(doc)) return {doc.Caret.paragraph, doc.Caret.paragraph};
  NormalizeSelection(doc, doc.Selection);
  const TDocRange& range = doc.Selection.Range(0);
  std::int32_t last = range.end.paragraph;
  // A selection that ends at the very start of a paragraph does not include it: from paragraph 2
  // to offset 0 of paragraph 5 gives 2 to 4.
  if (range.end.offset == 0 && last > range.start.paragraph) --last;
  return {range.start.paragraph, last};
}

void ParagraphOperation(TDoc& doc, std::int32_t command) {
  const auto [first, last] = SelectedPars(doc);
  // The dispatcher takes a pointer as data, so the paragraph number is carried in the pointer's
  // value and must not be dereferenced.
  const auto data = reinterpret_cast<void*>(static_cast<std::intptr_t>(first));
  switch (command) {
    case kCmdJoinParagraphs:
      PerformCommand(doc, dcJoinPars, data, last);
      break;
    case kCmdSplitParagraphs:
      PerformCommand(doc, dcSplitPars, data, last);
      break;
    default:
      PerformCommand(doc, dcSortPars, data, last, command == kCmdSortDescending ? 1 : 0);
      break;
  }
}

void MoveParagraphs(TDoc& doc, bool down) {
  const auto [first, last] = SelectedPars(doc);
  // Covers the paragraphs in full even when just parts are selected, because whole paragraphs
  // move. The range serves the field check alone; the command receives the direction.
  const TDocRange range{MakePos(first, 0), MakePos(last, doc.Par(last).length)};
  if (RangeMeetsFields(doc, range, false, nullptr)) {
    TellUser(kTxtOperationCannotAppliedCurrentSelection, TMsgKind::kInformation);
    return;
  }
  PerformCommand(doc, dcMovePars,
                 reinterpret_cast<void*>(static_cast<std::intptr_t>(down ? 1 : -1)));
}

void ConvertCaseOfSelection(TDoc& doc, TConvertMode mode, std::uint32_t option = 0) {
  // Without a selection a null fragment is passed, which leaves the choice of text to the command.
  // The option matters for the keyboard layout alone.
  TCompoundFragment* fragment = HasSelection(doc) ? &doc.Selection : nullptr;
  TLayoutChoice layout;
  layout.kind = static_cast<std::int32_t>(option);
  PerformCommand(doc, dcConvertText, fragment, 0, mode, 0,
                 mode == kConvertKeyboardLayout ? PointerArg(&layout) : 0);
}

// Lower case becomes heading case, heading (or mixed) case upper case, upper
// case lower case; a text without letters counts as lower case.
TConvertMode NextCase(TDoc& doc) {
  std::u16string text;
  if (HasSelection(doc)) {
    // The text of several ranges is judged as a whole, so mixed ranges get one common target case.
    for (int i = 0; i < doc.Selection.Count(); ++i)
      text += FragmentText(doc, doc.Selection.Range(i), 0);
  } else {
    text = RangeText(doc, WordAt(doc, doc.Caret), 0);
  }
  TCaseState state;
  std::u16string lower = text, upper = text;
  ConvertCase(lower, kConvertLower, state);
  ConvertCase(upper, kConvertUpper, state);
  // The order of the tests matters: a text such as "123" equals both conversions and has to match
  // lower case first. "the cat" gives heading case, "The Cat" matches neither and gives upper
  // case, and "THE CAT" gives lower case.
  if (text == lower) return kConvertHeading;
  if (text == upper) return kConvertLower;
  return kConvertUpper;
}

void LockSelection(TDoc& doc, bool toggle) {
  if (toggle && !doc.LockedRangeObjects.empty()) {
    // The command receives a copy of the list, so it does not read the document's own list while
    // changing the locked ranges.
    std::vector<TField*> all = doc.LockedRangeObjects;
    PerformCommand(doc, dcLockSelection, &all);
  } else {
    PerformCommand(doc, dcLockSelection, nullptr);
  }
  if (IDocWindow* window = WindowOf(doc)) window->BringToFront();
}

// Handles the two numeric ranges first and the single commands in the switch. What the switch does
// not know is offered to the other command groups.
void Run(TDoc& doc, std::int32_t command) {
  if (command >= kCmdParagraphEnd && command <= kCmdLastChar) {
    const bool typedBreak = command == kCmdParagraphEnd || command == kCmdLineBreak ||
                            command == kCmdPageBreak || command == kCmdColumnBreak;
    typedBreak ? TypeBreak(doc, command) : InsertChar(doc, command);
    // A typed break or tab ends a word as a typed space does.
    const char16_t code = kInsertedChars[static_cast<std::size_t>(command - kCmdParagraphEnd)];
    // The service may be absent. It runs after the text is in the document and gets the character
    // of the command, not the whole text that TypeBreak put together.
    const auto& after = TypedCharServices().afterTyped;
    if (after && (typedBreak || code == u'\t')) after(doc, code);
    return;
  }
  if (command >= kCmdSectionBreak && command <= kCmdLastSectionBreak) {
    TypeSectionBreak(doc, command);
    return;
  }
  switch (command) {
    case kCmdDelete:
      return DeleteForward(doc);
    case kCmdBackspace:
      return DeleteBackward(doc);
    case kCmdDeleteWordLeft:
    case kCmdDeleteWordRight:
      return DeleteWord(doc, command == kCmdDeleteWordRight);
    case kCmdDeleteLine:
    case kCmdDeleteToLineStart:
    case kCmdDeleteToLineEnd:
      return DeleteLinePart(doc, command);
    case kCmdCopy:
      return Copy(doc);
    case kCmdCut:
      return Cut(doc);
    case kCmdPaste:
    case kCmdPasteAsNewRows:
    case kCmdPasteAsNewColumns:
    case kCmdPasteCells:
    case kCmdPasteAsCellContents:
    case kPasteAsEnvironment:
    case kCmdPasteSpecial:
      return PasteCommand(doc, command);
    case kCmdDuplicate:
      return Duplicate(doc);
    case kCmdSaveSelectionAs:
      // A cancelled or failed save makes no sound.
      if (SaveSelectionAs(doc) == kSaved) Sound(kSoundSelectionSaved);
      return;
    case kCmdInstances:
    case kCmdInstancesExactMatch:
    case kCmdEnterSelectsInstances:
    case kCmdHoverPreviews:
      return FlipEditOption(command);
    case kCmdAppendToBank:
      return AppendToBank(doc);
    case kCmdCutToBank:
      return CutToBank(doc);
    case kCmdEmptyDaderuVavi:
      return EmptyBank();
    case kCmdPasteFromBank:
      return PasteFromBank(doc);
    case kCmdBankCollects:
      ClipboardManager().Options.bankCollects = !ClipboardManager().Options.bankCollects;
      return;
    case kCmdCollectPlainText: {
      auto& flags = GetConfigMan().Options().editing.flags;
      flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(flags) ^ kEditCollectPlainText);
      return;
    }
    case kCmdCopyAllFormatting:
      return RunFormattingPair(doc, kCmdCopyParFormat, kCmdCopyFontFormat, false);
    case kCmdPasteAllFormatting:
      return RunFormattingPair(doc, kCmdPasteParFormat, kCmdPasteFontFormat, true);
    case kCmdInsertOverwrite:
      // The overwrite mode belongs to the shared typing state, not to the document; the caret and
      // the interface are updated at once to show it.
      TypingState().overwrite = !TypingState().overwrite;
      if (IDocWindow* window = WindowOf(doc)) window->UpdateCaret();
      CommandContext().UpdateUiNow();
      return Sound(kSoundInsertMode);
    case kCmdUndo:
      doc.Undo(true);
      return Sound(kSoundUndo);
    case kCmdUndoAll:
      doc.UndoAll();
      return Sound(kSoundUndo);
    case kCmdRedo:
      doc.Redo();
      return Sound(kSoundRedo);
    case kCmdRedoAll:
      doc.RedoAll();
      return Sound(kSoundRedo);
    case kCmdSelectAll:
      SelectAll(doc);
      return ApplyMouseModeToSelection();
    case kCmdInvertSelection:
      return InvertSelection(doc);
    case kCmdSelectWord:
      return SelectWord(doc);
    case kCmdSelectLine:
      return SelectLine(doc);
    case kCmdSelectSentence:
      return SelectRangeAndSettle(doc, SentenceAt(doc, SelStartPos(doc)));
    case kCmdSelectParagraph: {
      const std::int32_t paragraph = SelStartPos(doc).paragraph;
      return SelectRangeAndSettle(doc, ParRange(doc, paragraph));
    }
    case kCmdSelectSection:
      return SelectSection(doc);
    case kCmdSelectPage:
      return SelectCurrentPage(doc);
    case kCmdGoBack:
      return GoBack(doc);
    case kCmdJoinParagraphs:
    case kCmdSplitParagraphs:
    case kCmdSortAscending:
    case kCmdSortDescending:
      return ParagraphOperation(doc, command);
    case kCmdMoveUp:
    case kCmdMoveDown:
      return MoveParagraphs(doc, command == kCmdMoveDown);
    case kCmdConvertLayout:
    case kCmdConvertBetweenLayouts:
      return ConvertCaseOfSelection(doc, kConvertKeyboardLayout,
                                    command == kCmdConvertBetweenLayouts ? 1u : 0u);
    case kCmdUppercase:
      return ConvertCaseOfSelection(doc, kConvertUpper);
    case kCmdLowercase:
      return ConvertCaseOfSelection(doc, kConvertLower);
    case kCmdInvertCase:
      return ConvertCaseOfSelection(doc, kConvertInvert);
    case kCmdSentenceCase:
      return ConvertCaseOfSelection(doc, kConvertSentence);
    case kCmdHeadingCase:
      return ConvertCaseOfSelection(doc, kConvertHeading);
    case kCmdCycleCase:
      return ConvertCaseOfSelection(doc, NextCase(doc));
    case kCmdChangeCase:
      return CommandContext().ShowCaseMenu(doc);
    case kCmdCalculate:
      return Calculate(doc);
    case kCmdLockSelection:
    case kCmdIncludeInLocked:
      return LockSelection(doc, command == kCmdLockSelection);
    case kCmdExcludeFromLocked:
    case kCmdDeleteLocked:
    case kCmdCopyLocked:
    case kCmdReselectLocked:
      return RunLockedFragmentCommand(doc, command);
    case kCmdCollapseHeadings:
    case kCmdExpandHeadings:
    case kCmdCollapseAllHeadings:
    case kCmdExpandAllHeadings:
      return FoldHeadings(doc, command);
    default:
      // Each group returns true when it has taken the command, which stops the chain. The mark
      // commands come last and receive whatever is left over.
      if (!RunNavigationCommand(doc, command) && !RunInsertCommand(doc, command) &&
          !RunSavePicturesCommand(doc, command) && !RunFindCommand(command)) {
        RunMarkCommand(doc, command);
      }
      return;
  }
}

bool IsUndoOrRedo(std::int32_t command) {
  return command == kCmdUndo || command == kCmdRedo || command == kCmdUndoAll ||
         command == kCmdRedoAll;
}

}  // namespace

// The entry point for the editing range. It prepares the target, clears a leftover join request,
// runs the command and then aligns joined tables.
void ExecuteEditCommand(std::int32_t command) {
  if (TDoc* target = CommandTargetDoc()) {
    TDoc& doc = *target;
    // Undo and Redo are announced differently from the other commands, since they move within the
    // undo list and do not add to it.
    BeginTargetCommand(doc, !IsUndoOrRedo(command));
    tableJoinRequest = false;
    Run(doc, command);
    // The target is asked for again because the command may have closed the document or changed
    // which one is active; the earlier reference is not used after Run.
    if (TDoc* after = CommandTargetDoc()) MatchJoinedTables(*after);
  } else {
    RunClipCommand(nullptr, command);  // the Clip Library's own commands need no document
  }
  CommandContext().RequestUiUpdate();
}

void SetPasteSpecialDialog(TPasteSpecialDialog dialog) {
  // Replaces a dialog set before. It has to be set before Paste Special runs, as PasteCommand
  // checks for it.
  ProgramState().Part<TInstalledPasteSpecial>().dialog = std::move(dialog);
}

// Has to run before the first editing command is sent, because the command manager reaches this
// code through the handler registered here.
void InstallEditCommands() {
  GetCommandManager().SetHandler(TCommandRange::kEditing, ExecuteEditCommand);
  InstallNavigationCommands();
  InstallInsertCommands();
  InstallMarkCommands();
}

}  // namespace qm
