// Joining, sorting and moving paragraphs.
#include "editing/ParagraphCommands.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/text/CharClasses.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/InsertDelete.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"

namespace qm {
namespace {

// Joining shows progress from this many joints on.
constexpr std::int32_t kJoinProgressThreshold = 50;

// The paragraph mark is not examined, so a paragraph that holds only its mark counts as blank.
bool IsBlankPar(const TDoc& document, std::int32_t paragraph) {
  const TParText text = document.Par(paragraph).GetText();
  for (std::int32_t i = 0; i + 1 < text.Length(); ++i) {
    if (!BlankChars().Contains(text[i])) return false;
  }
  return true;
}

// Leaves the selection and caret in the post actions rather than changing the document's own, and
// replaces any ranges already waiting there.
void SelectForAfterwards(TDoc& document, const TDocRange& range, const TDocPos& caret) {
  TCompoundFragment& selection = document.PostActions().Selection;
  selection.SetCount(0);
  selection.Insert(0, range);
  document.PostActions().Caret = caret;
}

// The range ends before the last paragraph's mark, not after it.
TDocRange WholePars(const TDoc& document, std::int32_t first, std::int32_t last) {
  TDocRange range;
  MakeRange(range, first, 0, last, document.Par(last).length - 1);
  return range;
}

// Shows the status-bar progress for a long join and steps it.
class TJoinProgress {
 public:
  // The bar starts with a tenth already done: 100 joints give a total of 110 and a start at 10, so
  // one step for each joint ends exactly at the total. With 50 joints or fewer nothing is shown.
  TJoinProgress(std::int32_t joints) : shown_(joints > kJoinProgressThreshold) {
    // A progress display that is already running belongs to someone else. Clearing shown_ keeps
    // this object from stepping or ending it.
    if (!shown_ || UserInterface().ProgressRunning()) {
      shown_ = false;
      return;
    }
    position_ = joints / 10;
    UserInterface().ProgressStart(FormatUiText(kTxtPerformingOperation, OperationName(24)),
                                  joints + joints / 10);
    UserInterface().ProgressStep(position_);
  }
  ~TJoinProgress() {
    if (shown_) UserInterface().ProgressEnd(true);
  }
  TJoinProgress(const TJoinProgress&) = delete;
  TJoinProgress& operator=(const TJoinProgress&) = delete;
  void Step() {
    if (shown_) UserInterface().ProgressStep(++position_);
  }

 private:
  bool shown_;
  std::int64_t position_ = 0;
};

bool EndsWithCellEnd(const TDoc& document, std::int32_t paragraph) {
  return IsTablePar(document, paragraph) && EndsCell(document, paragraph);
}

std::int32_t StoryFirst(const TDoc& document, std::int32_t paragraph) {
  return document.StoryStart(document.StoryOfPar(paragraph));
}
std::int32_t StoryLast(const TDoc& document, std::int32_t paragraph) {
  return document.StoryEnd(document.StoryOfPar(paragraph));
}
bool EndsSection(const TDoc& document, std::int32_t paragraph) {
  return document.Par(paragraph).EndingSection() != nullptr;
}

void Refuse(TUiText text) {
  UserInterface().MessageBox(UiText(text), TMsgKind::kInformation, kBtnOK, 0);
}

}  // namespace

// Joins neighbouring paragraphs where neither is blank, and returns how many joints went. For A,
// B, a blank one and C, only the joint between A and B qualifies, so the result is 1.
std::int32_t JoinPars(TDoc& document, std::int32_t first, std::int32_t last) {
  // joins[i]: the joint after the i-th paragraph of the range is to go.
  // A joined paragraph is never blank, so blankness is settled up front.
  std::vector<bool> joins;
  joins.reserve(static_cast<std::size_t>(std::max(last - first, 0)));
  // The range check comes first, so an inverted range reads no paragraph and ends in the return of
  // 0 below.
  bool blank = first <= last && IsBlankPar(document, first);
  for (std::int32_t p = first; p < last; ++p) {
    const bool nextBlank = IsBlankPar(document, p + 1);
    joins.push_back(!blank && !nextBlank);
    blank = nextBlank;
  }
  // Returns before the selection is touched when there is nothing to join.
  if (std::find(joins.begin(), joins.end(), true) == joins.end()) return 0;
  Deselect(document);
  TJoinProgress progress(last - first);
  // Joints that will never be tried are stepped now; the others step when they are tried, so each
  // joint counts once.
  for (std::size_t i = 0; i < joins.size(); ++i) {
    if (!joins[i]) progress.Step();
  }
  // Each joint costs as much as the paragraphs it joins, so the joints go in
  // rounds, each paragraph in at most one joint a round: a run of n
  // paragraphs is then worked through about log2(n) times instead of n times.
  std::int32_t joined = 0;
  // For A, B, C, D the first round joins A with B; erasing that entry makes the loop pass over the
  // joint between AB and C and join C with D. The second round joins the two halves, and the third
  // finds nothing and ends the loop.
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < joins.size(); ++i) {
      if (!joins[i]) continue;
      const std::int32_t p = first + static_cast<std::int32_t>(i);
      const std::int32_t length = document.Par(p).length;
      // A mark that may not go (a cell end) leaves the joint as it is.
      const bool deleted = DeleteRange(document, nullptr, MakePos(p, length - 1),
                                       MakePos(p, length), kDeleteAdjustSpaces);
      progress.Step();
      if (!deleted) {
        // A refused joint is not tried again, and it does not ask for another round, so the loop
        // ends.
        joins[i] = false;
        continue;
      }
      // The joined paragraph takes over the joint after its second half;
      // that one waits for the next round.
      joins.erase(joins.begin() + static_cast<std::ptrdiff_t>(i));
      // Keeps `last` on the final paragraph of the shrinking range, which the selection below
      // needs.
      --last;
      ++joined;
      again = true;
    }
  }
  const TDocRange range = WholePars(document, first, last);
  SelectForAfterwards(document, range, range.end);
  return joined;
}

// Turns each line start after a paragraph's first into a paragraph start, and returns the number
// of breaks added.
std::int32_t SplitPars(TDoc& document, std::int32_t first, std::int32_t last) {
  const TPar& only = document.Par(first);
  // A single paragraph without laid-out lines returns before anything has changed.
  if (first == last && (!(only.flags & kParLaidOut) || only.LineCount() == 0)) return 0;
  // Kept so that the selection can be put back if no paragraph turns out to have a second line.
  const TDocRange remembered = document.Selection.Range(0);
  Deselect(document);
  TDocPos end = MakePos(last, document.Par(last).length - 1);
  // The line starts are read from the layout, so it must reach the end of the last paragraph.
  LayOutToPos(document, end, false);
  std::int32_t added = 0;
  // From the last paragraph to the first, because each break adds a paragraph and shifts the
  // numbers of those after it.
  for (std::int32_t p = last; p >= first; --p) {
    std::vector<std::int32_t> starts;
    // Copied before the first insertion, which changes the paragraph and its lines.
    for (const TLine* line : document.Par(p).lines) starts.push_back(line->firstChar);
    // Runs down to index 1, since the first line already starts the paragraph. Starts of 0, 40 and
    // 80 give breaks at 80 and then 40; going backwards keeps the smaller offset valid.
    for (std::size_t i = starts.size(); i-- > 1;) {
      InsertText(document, u"\r", MakePos(p, starts[i]), 0);
      ++added;
    }
  }
  if (added == 0) {
    SelectForAfterwards(document, remembered, document.Caret);
    return 0;
  }
  const TDocRange range = WholePars(document, first, last + added);
  SelectForAfterwards(document, range, range.end);
  return added;
}

// Sorts separate runs so that no paragraph crosses a cell or table boundary. With body text in 3
// to 5, one cell in 6 to 7, another in 8 and body text in 9, it sorts 3 to 5 and 6 to 7 and leaves
// 8 and 9 alone.
bool SortPars(TDoc& document, std::int32_t first, std::int32_t last, std::uint8_t options) {
  bool sorted = false;
  for (std::int32_t i = first; i < last;) {
    // A run starting at a cell's final paragraph has nothing else in that cell to be sorted with.
    if (EndsWithCellEnd(document, i)) {
      ++i;
      continue;
    }
    std::int32_t j = i;
    // Inside a table the run includes the cell's final paragraph; outside it stops before the next
    // table paragraph.
    if (IsTablePar(document, i)) {
      while (j < last && !EndsWithCellEnd(document, j)) ++j;
    } else {
      while (j < last && !IsTablePar(document, j + 1)) ++j;
    }
    if (j > i) {
      TSubOperation::Execute(std::make_unique<TSortParsOperation>(
          document, i, j, (options & kSortDescending) != 0, nullptr));
      sorted = true;
    }
    i = j + 1;
  }
  if (!sorted) return false;
  // Note references travel with their paragraphs, so the order of the notes has to follow.
  SortNotesByReference(document);
  // The caret's old offset belonged to text that may now be elsewhere, so it goes to the
  // paragraph's start.
  SelectForAfterwards(document, WholePars(document, first, last),
                      MakePos(document.Caret.paragraph, 0));
  return true;
}

// The target is a paragraph number counted before the move, and the moved paragraphs end up in
// front of it.
void MovePars(TDoc& document, std::int32_t first, std::int32_t last, std::int32_t target) {
  auto record = std::make_unique<TMoveParsOperation>(document, first, last - first + 1, target);
  record->Marks = true;
  TSubOperation::Execute(std::move(record));
  SortNotesByReference(document);
}

void ExecFastReplaceOperation(TDoc& document, std::int32_t paragraph, std::int32_t offset,
                              std::int32_t value) {
  TSubOperation::Execute(
      std::make_unique<TFastReplaceOperation2>(document, paragraph, offset, value));
}

// Moves the paragraphs touched by the selection, or the caret's paragraph, past one neighbour.
// Notes, headers and footers, tables and multiple selections are refused with a message; the edge
// of the story simply ends the command.
void MoveParsUpDown(TDoc& document, std::int32_t direction) {
  const int story = document.StoryOfPar(document.Caret.paragraph);
  if (story == kStoryFootnotes || story == kStoryEndnotes) return Refuse(kTxtNotPossibleOnNotes);
  if (story == kStoryHeadersFooters) return Refuse(kTxtNotPossibleOnHeadersFooters);
  const bool inTable = IsTablePar(document, document.Caret.paragraph);
  if (document.Selection.Count() > 1) {
    return Refuse(inTable ? kTxtNotPossibleOnTables : kTxtMultipleSelectionNotAllowed);
  }
  // Without a selection an empty range at the caret stands in, so the rest needs no separate case.
  const TDocRange range = HasSelection(document) ? document.Selection.Range(0)
                                                 : TDocRange{document.Caret, document.Caret};
  const std::int32_t f = range.start.paragraph;
  std::int32_t lastPar = range.end.paragraph;
  // A selection ending at a paragraph's start leaves that paragraph out.
  if (lastPar > f && range.end.offset == 0) --lastPar;
  for (std::int32_t p = f; p <= lastPar; ++p) {
    if (IsTablePar(document, p)) return Refuse(kTxtNotPossibleOnTables);
  }
  const std::int32_t n = lastPar - f + 1;
  const std::int32_t storyFirst = StoryFirst(document, f);
  const std::int32_t storyLast = StoryLast(document, f);
  const bool up = direction < 0;
  std::int32_t target;
  if (up) {
    if (f == storyFirst) return;
    const bool reachesEnd = lastPar == storyLast;
    // Moving up from the story's end would make the paragraph above the last one, so nothing
    // happens if that is a table paragraph or ends a section. This test precedes the table
    // message, so the command ends silently here.
    if (reachesEnd && (IsTablePar(document, f - 1) || EndsSection(document, f - 1))) return;
    if (IsTablePar(document, f - 1)) return Refuse(kTxtNotPossibleOnTables);
    target = f - 1;
  } else {
    if (lastPar + 1 > storyLast) return;
    if (EndsSection(document, lastPar) && lastPar + 2 > storyLast + 1) return;
    if (IsTablePar(document, lastPar + 1)) return Refuse(kTxtNotPossibleOnTables);
    // One past the neighbour below, so exactly one paragraph is passed.
    target = lastPar + 2;
  }

  // Both are read before the move and used after it to place the caret or selection.
  const bool withSelection = HasSelection(document);
  const TDocPos caret = document.Caret;
  MovePars(document, f, lastPar, target);
  // Going down, the target still counts the moved paragraphs, so they are subtracted: 4 to 5 with
  // target 7 start at 5, a shift of 1. Going up, target 3 is already the new start, a shift of -1.
  const std::int32_t newFirst = up ? target : target - n;
  const std::int32_t shift = newFirst - f;
  if (withSelection) {
    const TDocRange moved = WholePars(document, newFirst, newFirst + n - 1);
    // The caret goes to the end of the block that faces the direction of movement.
    SelectForAfterwards(document, moved, up ? moved.start : moved.end);
  } else {
    ClearFragment(document.PostActions().Selection);
    document.PostActions().Caret = MakePos(caret.paragraph + shift, caret.offset);
  }
}

namespace {

// 19, 20, 21: first paragraph = data, last = A (21: options = B).
std::uint32_t JoinParsWorker(TDoc& document, const TCommandArgs& args) {
  // The number of joints is dropped; the command returns 0 either way.
  JoinPars(document, static_cast<std::int32_t>(DataValue(args)), static_cast<std::int32_t>(args.a));
  return 0;
}

std::uint32_t SplitParsWorker(TDoc& document, const TCommandArgs& args) {
  SplitPars(document, static_cast<std::int32_t>(DataValue(args)),
            static_cast<std::int32_t>(args.a));
  return 0;
}

std::uint32_t SortParsWorker(TDoc& document, const TCommandArgs& args) {
  // Unlike the join and split workers, this one reports whether anything was sorted. The options
  // are the low byte of B.
  return SortPars(document, static_cast<std::int32_t>(DataValue(args)),
                  static_cast<std::int32_t>(args.a), LowByte(args.b))
             ? std::uint32_t{kCommandSucceeded}
             : 0;
}

// 22: direction = data (negative: up).
std::uint32_t MoveParsWorker(TDoc& document, const TCommandArgs& args) {
  MoveParsUpDown(document, static_cast<std::int32_t>(DataValue(args)));
  return 0;
}

}  // namespace

void InstallParagraphCommandWorkers() {
  SetCommandWorker(dcJoinPars, JoinParsWorker);
  SetCommandWorker(dcSplitPars, SplitParsWorker);
  SetCommandWorker(dcSortPars, SortParsWorker);
  SetCommandWorker(dcMovePars, MoveParsWorker);
}

}  // namespace qm
