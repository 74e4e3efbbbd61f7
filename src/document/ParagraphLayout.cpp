// The paragraph's side of layout: its line list, the driver that cuts the
// paragraph into lines through the installed line breaker (in one column, or
// row by row around wrap obstacles), and the indent, border and note-number
// queries that line breaking and pagination use.
#include "core/ProgramState.h"
#include "document/Paragraph.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "core/Errors.h"
#include "core/Formats.h"
#include "core/Twips.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/LineBreakerInterface.h"
#include "document/ObjectRefs.h"
#include "document/Sections.h"

namespace qm {
namespace {

// Gives the pointer a type of its own, since the program state finds its parts by type. It starts
// null, and the code here never deletes the breaker, so whoever installs it keeps it alive.
struct TInstalledLineBreaker {
  ILineBreaker* breaker = nullptr;
};

// Returned by reference so that SetLineBreaker can exchange the stored pointer in place.
ILineBreaker*& InstalledBreaker() { return ProgramState().Part<TInstalledLineBreaker>().breaker; }

// An empty lookup is a valid state: BorderGroupForLayout then treats a paragraph as a group of its
// own.
struct TInstalledBorderGroupLookup {
  TBorderGroupLookup lookup;
};

TBorderGroupLookup& InstalledBorderGroupLookup() {
  return ProgramState().Part<TInstalledBorderGroupLookup>().lookup;
}

// kUndefined marks an attribute without a value; it has to become 0 before it enters a sum of
// indents.
std::int32_t AttrOrZero(const TParFormat& format, int index) {
  const std::int32_t value = GetAttr(format, index);
  return value == kUndefined ? 0 : value;
}

bool InDraftView(const TPar& paragraph) {
  return paragraph.document && paragraph.document->ViewMode != 0;
}

// Sums that may meet the 32-bit extremes (unbounded rectangles, far probes).
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  // The sum is formed in 64 bits because signed 32-bit overflow is undefined. INT32_MAX + 1 gives
  // INT32_MAX here instead of wrapping to a negative edge.
  const std::int64_t sum = std::int64_t{a} + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Twips from the text area's left edge to a line that starts at the character.
std::int32_t IndentTwipsAtChar(const TPar& paragraph, std::int32_t charIndex) {
  const std::int32_t left = AttrOrZero(paragraph.format, kParLeftIndent);
  const std::int32_t firstLine = AttrOrZero(paragraph.format, kParFirstIndent);
  std::int32_t indent = left;
  // With a left indent of 720 and a first-line indent of -360, the first line starts at 360 and
  // later lines at 720.
  if (charIndex == 0 || paragraph.OnlyBreaksBefore(charIndex)) indent += firstLine;
  // The draft views have no margin to the left of the text, so negative
  // indents would put text out of view.
  if (InDraftView(paragraph) && !(paragraph.flags & kParIsListLabel)) {
    // The shift is the same for every line of the paragraph, so the first line keeps its distance
    // from the others. With left -200 and first line -300, leftmost is -500: the first line moves
    // to 0 and later lines to 300.
    const std::int32_t leftmost = std::min(left, left + firstLine);
    if (leftmost < 0) indent -= leftmost;
  }
  return indent;
}

// Sets a flag of the layout for as long as it lives.
class TDropCapMeasuring {
 public:
  // The destructor switches measuring off even when breaking the line throws. It sets false rather
  // than the earlier value, so these objects must not be nested for one document.
  TDropCapMeasuring(ILineBreaker& breaker, TDoc& document)
      : breaker_(breaker), document_(document) {
    breaker_.SetDropCapMeasuring(document_, true);
  }
  ~TDropCapMeasuring() { breaker_.SetDropCapMeasuring(document_, false); }
  TDropCapMeasuring(const TDropCapMeasuring&) = delete;
  TDropCapMeasuring& operator=(const TDropCapMeasuring&) = delete;

 private:
  ILineBreaker& breaker_;
  TDoc& document_;
};

// One run of TPar::Layout: the paragraph's text and the content cursor that
// the breaker advances.
class TParLayout {
 public:
  // The text is fetched once and holds its buffer level until this object dies, so the paragraph's
  // content has to stay unchanged during the run.
  TParLayout(TPar& paragraph, ILineBreaker& breaker, std::int32_t width, TWrapContext* context)
      : par_(paragraph),
        lines_(paragraph.lines),
        breaker_(breaker),
        text_(paragraph.GetText()),
        width_(width),
        context_(context) {}

  // The order matters: PlaceCursor reads lines that ReleaseLines then returns to the pool, and the
  // running format must be set before the first NewLine, which stores it as the line's start
  // format.
  void Run(std::int32_t firstLine) {
    // Cleared only for a layout from the top; when earlier lines stay, one of them may be the
    // reason that the flag is set.
    if (firstLine == 0) par_.flags &= static_cast<std::uint16_t>(~kParTouchesObstacles);
    const TFontFormat format = PlaceCursor(firstLine);
    SharedTabManager().SelectParTabs(par_.format, par_.document->DefaultTabWidth);
    breaker_.SetRunningFormat(par_, format);
    ReleaseLines(lines_, static_cast<std::size_t>(firstLine));

    // The drop cap takes precedence over a wrap context, and this run then makes its line alone. A
    // run with firstLine 1 continues behind it.
    if (firstLine == 0 && (par_.flags & kParStartsWithDropCap)) {
      LayOutDropCap();
    } else if (!context_) {
      LayOutPlainLines(false, false);
    } else {
      LayOutAroundObstacles();
    }
    FinishLines(firstLine);
  }

 private:
  TPar& par_;
  TLineList& lines_;
  ILineBreaker& breaker_;
  TParText text_;
  TLineCursor cursor_;
  std::int32_t width_;
  TWrapContext* context_;

  // Positions the cursor at the line and returns the format in effect there.
  TFontFormat PlaceCursor(std::int32_t firstLine) {
    const auto contentSize = static_cast<std::int64_t>(par_.content.size());
    std::int64_t start = 0;
    TFontFormat format;
    // Three starting points: the paragraph's beginning with the default format, an existing line
    // with the offset and format recorded in it, or the place just behind the last line.
    if (firstLine < 1) {
      SetDefaultCharFormatWithFont(format);
    } else if (firstLine < par_.LineCount()) {
      const TLine& line = *lines_[static_cast<std::size_t>(firstLine)];
      start = line.streamOffset;
      format = InternedCharFormat(line.startFormat);
    } else {
      // No line has recorded a format for this place, so the breaker is asked for it. A last line
      // at offset 40 with 25 bytes puts the cursor at 65; when no character follows, kToTheEnd is
      // passed instead of an index.
      const TLine& last = *lines_.back();
      start = std::int64_t{last.streamOffset} + last.streamLength;
      const std::int32_t next = last.firstChar + last.charCount;
      format = breaker_.ParCharFormatAt(par_, next < par_.length ? next : kToTheEnd);
    }
    // Lines left over from longer content would otherwise make bytesLeft negative, which the loops
    // below read as a finished paragraph.
    Check(start <= contentSize, "a line lies beyond its paragraph's content");
    cursor_.position = static_cast<std::uint32_t>(start);
    cursor_.bytesLeft = static_cast<std::int32_t>(contentSize - start);
    return format;
  }

  TLine& AppendLine(std::int32_t row) {
    // NewLine derives the offsets from the current last line, so it has to run before push_back.
    // The index is also taken before, which makes it the line's position counted from 0.
    TLine* line = par_.NewLine();
    line->index = par_.LineCount();
    line->row = row;
    line->width = width_;
    lines_.push_back(line);
    return *line;
  }

  // The line goes back to the pool before its pointer leaves the list; afterwards no reference to
  // it may be used.
  void RemoveLastLine() {
    ReleaseLine(lines_.back());
    lines_.pop_back();
  }

  // True when the breaker took anything.
  bool Break(TLine& line, TWrapContext* context) {
    // Progress is measured in stream bytes, not characters, so a line that takes only tags counts
    // as progress too.
    const std::int32_t before = cursor_.bytesLeft;
    breaker_.BreakLine(line, cursor_, text_, context);
    return cursor_.bytesLeft != before;
  }

  std::int32_t CharAfterLastLine() const {
    if (lines_.empty()) return 0;
    return lines_.back()->firstChar + lines_.back()->charCount;
  }

  void LayOutDropCap() {
    TDoc& document = *par_.document;
    const std::int32_t index = par_.Index();
    const TField* dropCap = document.DropCapOfPar(index);
    Check(dropCap != nullptr, "a paragraph marked with a drop cap has none");
    // A drop cap field may end in a later paragraph or at this one's very end; then the whole
    // content belongs to the drop cap line.
    const bool endsHere = dropCap->end.paragraph == index && dropCap->end.offset < par_.length;
    // CharStreamOffset points behind the switches and marks in front of the character, so those
    // tags still go to the drop cap's line.
    const std::size_t end =
        endsHere ? par_.CharStreamOffset(dropCap->end.offset) : par_.content.size();
    cursor_.position = 0;
    // Shortening bytesLeft is what keeps the breaker from reading past the drop cap into the
    // ordinary text.
    cursor_.bytesLeft = static_cast<std::int32_t>(end);

    TLine& line = AppendLine(0);
    line.flags |= kLineDropCap;
    TDropCapMeasuring measuring(breaker_, document);
    Break(line, nullptr);
  }

  // Lines in one column until the content is used up; an empty paragraph
  // gets one line. Inside the obstacle mode rows count on from the last line,
  // and the first line after a jump keeps the row top found for it.
  void LayOutPlainLines(bool obstacleMode, bool afterJump) {
    // When the content is used up and lines exist, nothing is added; without any line the loop
    // runs once, which gives an empty paragraph its line.
    if (cursor_.bytesLeft <= 0 && !lines_.empty()) return;
    do {
      std::int32_t row = par_.LineCount();
      // Beside obstacles several lines can share a row, so the row number cannot be taken from the
      // line count as in a plain column.
      if (obstacleMode) row = lines_.empty() ? 0 : lines_.back()->row + 1;
      TLine& line = AppendLine(row);
      // Only the first line gets a fixed top. The flag is true only when called from the obstacle
      // mode, so context_ is not null here.
      if (afterJump) {
        line.flags |= kLinePlacedByObstacleMode;
        line.top = context_->rowTop;
        afterJump = false;
      }
      // An empty paragraph's single line has no bytes to take, so it is exempt from the check.
      const bool hadBytes = cursor_.bytesLeft > 0;
      // The loop ends only because the breaker always takes something here.
      Check(Break(line, nullptr) || !hadBytes, "the line breaker took nothing");
    } while (cursor_.bytesLeft > 0);
  }

  // ---- Obstacle mode ----------------------------------------------------------

  bool AnyObstacleBottomBelow(std::int32_t y) const {
    return std::any_of(context_->obstacles.begin(), context_->obstacles.end(),
                       [y](const TWrapRect& o) { return o.bottom > y; });
  }

  // Returns INT32_MAX when no obstacle reaches below y.
  std::int32_t SmallestObstacleBottomBelow(std::int32_t y) const {
    std::int32_t smallest = INT32_MAX;
    for (const TWrapRect& o : context_->obstacles) {
      if (o.bottom > y) smallest = std::min(smallest, o.bottom);
    }
    return smallest;
  }

  // Moves x right past every obstacle that holds the point (x, y); the search
  // starts again from the last obstacle after every move.
  std::int32_t SkipObstaclesAt(std::int32_t x, std::int32_t y) const {
    const auto& obstacles = context_->obstacles;
    for (std::size_t i = obstacles.size(); i-- > 0;) {
      const TWrapRect& o = obstacles[i];
      // Right and bottom edges lie outside the obstacle, so setting x to o.right is enough to
      // leave it.
      if (o.left <= x && x < o.right && o.top <= y && y < o.bottom) {
        x = o.right;
        // The loop's decrement turns this into the last index. The restart is needed because the
        // new x may lie in an obstacle already passed: with 100..200 first and 200..300 second, x
        // = 150 moves to 200 and then to 300. It ends because x only grows.
        i = obstacles.size();
      }
    }
    return x;
  }

  // Each pass tries one row at c.rowTop. A row that receives lines is finished and sets the next
  // row top; a row that receives none leads to a jump, whose x and row top the next pass uses as
  // they are.
  void LayOutAroundObstacles() {
    TWrapContext& c = *context_;
    c.probeWidth = 1;
    bool afterJump = false;
    while (cursor_.bytesLeft > 0 || lines_.empty()) {
      // Below the last obstacle the segments are no longer needed, so the remaining content is cut
      // as plain lines in one go.
      if (!AnyObstacleBottomBelow(c.rowTop)) {
        LayOutPlainLines(true, afterJump);
        break;
      }
      const std::size_t rowStart = lines_.size();
      c.segments.clear();
      c.probeHeight = 0;
      // After a jump c.x was found together with c.rowTop; computing the indent again could put
      // the row back into an obstacle.
      if (!afterJump) c.x = IndentTwipsAtChar(par_, CharAfterLastLine());
      // Taken before obstacles are skipped, so that a jump searches from the indent again and not
      // from the right side of an obstacle that may have ended higher up.
      const std::int32_t rowStartX = c.x;
      if (!afterJump) c.x = SkipObstaclesAt(c.x, c.rowTop);

      LayOutRowSegments(rowStart);
      afterJump = lines_.size() == rowStart;
      if (afterJump) {
        par_.flags |= kParTouchesObstacles;
        JumpBelowObstacles(rowStartX);
      } else {
        FinishRow(rowStart);
      }
    }
    c.segments.clear();
    c.segments.shrink_to_fit();
    MarkFirstAndLastRows();
  }

  void LayOutRowSegments(std::size_t rowStart) {
    TWrapContext& c = *context_;
    while ((cursor_.bytesLeft > 0 || lines_.empty()) && c.x < c.rightLimit) {
      const bool firstOfRow = lines_.size() == rowStart;
      std::int32_t row = 0;
      // The first segment opens a new row and the others join it: after row 4, the first and
      // second segments both get row 5.
      if (!lines_.empty()) row = lines_.back()->row + (firstOfRow ? 1 : 0);
      TLine& line = AppendLine(row);
      line.top = c.rowTop;
      line.flags |= kLineBesideObstacles | kLinePlacedByObstacleMode;
      if (firstOfRow) line.flags |= kLineFirstSegmentOfRow;
      // The segment starts as an empty rectangle and is added before the call, so the breaker has
      // it at hand; FinishRow later reads its bottom as the next row top.
      c.segments.push_back({c.x, c.rowTop, c.x, c.rowTop});

      const std::int32_t xBefore = c.x;
      const bool hadBytes = cursor_.bytesLeft > 0;
      // A line without bytes to take is kept as the empty paragraph's line, and the loop condition
      // then ends the row.
      if (Break(line, &c) || !hadBytes) continue;
      // Line and segment are removed together, because FinishRow requires one segment per line.
      RemoveLastLine();
      c.segments.pop_back();
      // A breaker that takes nothing moves x on; one that did not would
      // have the row tried at the same place forever.
      if (c.x <= xBefore) break;
    }
  }

  // Nothing fit in the row: finds the highest place below it, at an obstacle
  // bottom, where a probe of the size the breaker asked for meets no obstacle.
  void JumpBelowObstacles(std::int32_t rowStartX) {
    TWrapContext& c = *context_;
    const auto& obstacles = c.obstacles;
    std::int32_t d = SmallestObstacleBottomBelow(c.rowTop);
    c.rowTop = kUndefined;
    for (;;) {
      std::int32_t x = rowStartX;
      // The smallest drop from d to the bottom of an obstacle that was hit. If bottoms at 180 and
      // 150 block a probe at 100, rise is 50 and the next try is at 150, so no free place between
      // them is missed.
      std::int64_t rise = INT64_MAX;
      bool blocked = false;
      for (std::size_t i = obstacles.size(); i-- > 0;) {
        // The height is at least 1, since the breaker may have left probeHeight at 0 and a probe
        // without height could not meet an obstacle.
        const TWrapRect probe{x, d, SaturatingAdd(x, c.probeWidth),
                              SaturatingAdd(d, std::max(c.probeHeight, 1))};
        const TWrapRect& o = obstacles[i];
        if (!Intersects(probe, o)) continue;
        x = o.right;
        rise = std::min(rise, std::int64_t{o.bottom} - d);
        // The limit is tested only after a move to the right. A probe that meets nothing is
        // accepted even if it is wider than the column, so the search can end below the obstacles.
        if (SaturatingAdd(x, c.probeWidth) > c.rightLimit) {
          blocked = true;
          break;
        }
        i = obstacles.size();
      }
      if (!blocked) {
        c.rowTop = d;
        c.x = x;
        return;
      }
      d = static_cast<std::int32_t>(std::min<std::int64_t>(d + rise, INT32_MAX));
    }
  }

  // The next row starts below the row's first segment; each segment may use
  // the width up to the next obstacle on its right, and all share one
  // baseline.
  void FinishRow(std::size_t rowStart) {
    TWrapContext& c = *context_;
    const std::size_t count = lines_.size() - rowStart;
    Check(c.segments.size() == count, "the line breaker changed the segment list");
    c.rowTop = c.segments.front().bottom;

    std::int32_t ascent = 0, textAscent = 0, descent = 0;
    for (std::size_t k = 0; k < count; ++k) {
      TLine& line = *lines_[rowStart + k];
      const TWrapRect& segment = c.segments[k];
      // Stretching the segment to the right limit makes it meet the obstacles on its right. With a
      // limit of 400 and obstacles starting at 150 and 300, the line may use the space up to 150.
      const TWrapRect widened{segment.left, segment.top, c.rightLimit, segment.bottom};
      line.rightLimit = c.rightLimit;
      for (const TWrapRect& o : c.obstacles) {
        if (Intersects(widened, o)) line.rightLimit = std::min(line.rightLimit, o.left);
      }
      ascent = std::max(ascent, line.ascent);
      textAscent = std::max(textAscent, line.textAscent);
      descent = std::max(descent, line.descent);
    }
    // A second pass, because the maxima are known only after every segment was seen: ascents of
    // 180 and 240 both become 240.
    for (std::size_t k = rowStart; k < lines_.size(); ++k) {
      lines_[k]->ascent = ascent;
      lines_[k]->textAscent = textAscent;
      lines_[k]->descent = descent;
    }
  }

  void MarkFirstAndLastRows() {
    if (lines_.empty()) return;
    if (lines_.front()->flags & kLineBesideObstacles) {
      lines_.front()->flags |= kLineFirstRowSegment;
      for (std::size_t i = 1; i < lines_.size(); ++i) {
        const std::uint32_t flags = lines_[i]->flags;
        if ((flags & kLineFirstSegmentOfRow) || !(flags & kLineBesideObstacles)) break;
        lines_[i]->flags |= kLineFirstRowSegment;
      }
    }
    if (lines_.back()->flags & kLineBesideObstacles) {
      for (std::size_t i = lines_.size(); i-- > 0;) {
        // Marked before the test, so that the row's first segment is included before the loop
        // stops there.
        lines_[i]->flags |= kLineLastRowSegment;
        if (lines_[i]->flags & kLineFirstSegmentOfRow) break;
      }
    }
  }

  // ---- Finishing ----------------------------------------------------------------

  void FinishLines(std::int32_t firstLine) {
    for (std::int32_t i = par_.LineCount() - 1; i >= firstLine; --i) {
      TLine& line = *lines_[static_cast<std::size_t>(i)];
      // Alignment waits until all lines are cut, because only then does each segment have its
      // right limit and the row's common ascent.
      breaker_.ApplyAlignment(line, text_);
      if (!context_ || !(line.flags & kLinePlacedByObstacleMode)) continue;
      if (par_.flags & kParTouchesObstacles) continue;
      // The band covers the full width from 0, so an obstacle level with the line counts even when
      // the line itself runs clear beside it.
      const TWrapRect band{0, line.top, INT32_MAX, SaturatingAdd(line.top, line.height)};
      const auto& obstacles = context_->obstacles;
      if (std::any_of(obstacles.begin(), obstacles.end(),
                      [&](const TWrapRect& o) { return Intersects(band, o); })) {
        par_.flags |= kParTouchesObstacles;
      }
    }
  }
};

// The start of the run of attribute switches and field marks that ends at
// the offset (the offset itself when a character comes directly before it).
std::size_t StartOfTagsBefore(const TByteBuffer& content, std::size_t offset) {
  // Remembers the end of the last character before the offset. If a character ends at 10 and two
  // 9-byte tags follow, offset 28 gives 10.
  std::size_t runStart = 0;
  TContentWalker walker(content);
  for (TStreamItem item; walker.Next(item) && item.offset < offset;) {
    if (item.IsCharacter()) runStart = item.End();
  }
  // An item that starts before the offset may end behind it; the result must not pass the offset.
  return std::min(runStart, offset);
}

void ClearLinesOfRange(TDoc& document, const TDocRange& range) {
  // Both end paragraphs are included. Clearing without relayout also drops their resolved formats,
  // so the next layout resolves them anew.
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    document.Par(p).ClearLines(false);
  }
}

}  // namespace

ILineBreaker* LineBreaker() { return InstalledBreaker(); }

// Returns the breaker installed before, so that a caller can put it back; null uninstalls.
ILineBreaker* SetLineBreaker(ILineBreaker* breaker) {
  return std::exchange(InstalledBreaker(), breaker);
}

void SetBorderGroupLookup(TBorderGroupLookup lookup) {
  InstalledBorderGroupLookup() = std::move(lookup);
}

std::pair<std::int32_t, std::int32_t> BorderGroupForLayout(TDoc& document,
                                                           std::int32_t paragraph) {
  // A negative index never reaches the lookup. Without a lookup the paragraph is both the first
  // and the last of its group.
  if (const TBorderGroupLookup& lookup = InstalledBorderGroupLookup(); lookup && paragraph >= 0) {
    return lookup(document, paragraph);
  }
  return {paragraph, paragraph};
}

void TPar::ClearLines(bool relayout, std::int32_t width) {
  ReleaseLines(lines);
  if (!relayout) {
    flags &= static_cast<std::uint16_t>(~(kParLaidOut | kParFormatsResolved));
    return;
  }
  // Resolving comes before Layout, because it can rewrite the stream and the line offsets count
  // bytes in it; it also derives the drop cap flag that the layout tests.
  ResolveFormats();
  std::int32_t rightIndent = AttrOrZero(format, kParRightIndent);
  // A negative right indent widens the lines: width 9000 and indent -500 give 9500, but 9000 in a
  // draft view.
  if (rightIndent < 0 && InDraftView(*this)) rightIndent = 0;
  Layout(0, width - rightIndent, nullptr);
  // Layout leaves this flag alone, so a caller that uses Layout directly has to set it.
  flags |= kParLaidOut;
}

TLine* TPar::NewLine() {
  const ILineBreaker* breaker = LineBreaker();
  Check(breaker != nullptr, "no line breaker is installed");
  TLine* line = NewPooledLine();
  if (!lines.empty()) {
    const TLine& last = *lines.back();
    // Correct only once the breaker has filled in the last line's length and character count, so a
    // new line must not be requested before that.
    line->streamOffset = last.streamOffset + last.streamLength;
    line->firstChar = last.firstChar + last.charCount;
  }
  // Stored so that a later layout can restart at this line without reading the content before it.
  line->startFormat = InternCharFormat(breaker->RunningFormat());
  line->flags = kLineNew;
  line->paragraph = this;
  return line;
}

void TPar::Layout(std::int32_t firstLine, std::int32_t width, TWrapContext* context) {
  ILineBreaker* breaker = LineBreaker();
  Check(breaker != nullptr, "no line breaker is installed");
  Check(document != nullptr, "a paragraph without a document cannot be laid out");
  // A firstLine equal to the line count is allowed and continues behind the last line.
  Check(firstLine >= 0 && firstLine <= LineCount(), "first line to lay out out of range");
  TParLayout(*this, *breaker, width, context).Run(firstLine);
}

std::int32_t TPar::LineOfChar(std::int32_t charIndex, std::int32_t lineHint,
                              bool preferLineEnd) const {
  Check(!lines.empty(), "a paragraph without lines has no line of a character");
  Check(charIndex >= 0 && charIndex <= length, "character index out of range");
  // Needs lines in ascending order of firstChar. With lines starting at 0, 10 and 20, character 10
  // finds the third line as the first one beyond it, so the result is index 1.
  const auto after = std::upper_bound(
      lines.begin(), lines.end(), charIndex,
      [](std::int32_t index, const TLine* line) { return index < line->firstChar; });
  const auto found =
      static_cast<std::int32_t>(std::max<std::ptrdiff_t>(after - lines.begin() - 1, 0));
  // Only a character that starts a line can be shown in two places; for others, and on the first
  // line, the hint does not matter.
  if (found == 0 || charIndex != lines[static_cast<std::size_t>(found)]->firstChar) return found;
  if (lineHint >= found) return found;
  const TLine& before = *lines[static_cast<std::size_t>(found - 1)];
  return preferLineEnd || !before.EndsWithBreak() ? found - 1 : found;
}

std::int32_t TPar::IndentAtChar(std::int32_t charIndex) const {
  Check(document != nullptr, "a paragraph without a document has no layout units");
  // Layout units are sixteenths of a pixel at the layout resolution.
  return TwipsToPixels(IndentTwipsAtChar(*this, charIndex), document->DpiX) * 16;
}

std::int32_t TPar::BottomBorderSpace() const {
  if (flags & kParIsListLabel) return 0;
  const std::int32_t borderSet = GetAttr(format, kParBorderSet);
  if (borderSet == 0 || borderSet == kUndefined) return 0;
  Check(borderSet > 0 && borderSet < BorderSetCount(), "border set index out of range");

  // Without a document no group can be looked up, so the paragraph counts as the end of its group
  // and uses its bottom border.
  bool endsGroup = true;
  if (const std::int32_t index = document ? Index() : -1; index >= 0) {
    endsGroup = BorderGroupForLayout(*document, index).second == index;
  }
  // Inside a group the border between paragraphs applies; only the group's last paragraph shows
  // the bottom border.
  const TBorder& border =
      BorderSetByIndex(borderSet).borders[endsGroup ? kBorderBottom : kBorderInside];
  return border.style == kNoBorder ? 0 : border.width + border.spacing;
}

bool TPar::IsPlaced() const { return !lines.empty() && lines.front()->box != nullptr; }

bool TPar::IsPlacedToEnd() const {
  return (flags & kParLaidOut) && !lines.empty() && lines.back()->box != nullptr;
}

bool TPar::NumberNoteRefs(std::int32_t lineIndex, std::int32_t& footnoteCounter,
                          std::int32_t& endnoteCounter) {
  Check(lineIndex >= 0 && lineIndex < LineCount(), "line index out of range");
  // A field mark directly before the line's first character can lie in front of the line's offset,
  // so the walk starts at the run of tags before it.
  const std::size_t start =
      StartOfTagsBefore(content, lines[static_cast<std::size_t>(lineIndex)]->streamOffset);

  bool changed = false;
  const TSection* section = nullptr;
  TContentWalker walker(content, start);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.isTag || item.code != kTagFieldStart) continue;
    TField* reference = ObjectFromRef<TField>(item.value);
    if (!reference || reference->kind != kFieldNoteReference) continue;
    const TField* noteText = reference->linked;
    // A reference without a linked note text counts as a footnote.
    const bool endnote = noteText && noteText->noteKind == kEndnote;
    std::int32_t& counter = endnote ? endnoteCounter : footnoteCounter;
    if (!(reference->flags & kFieldAutoNumbered)) {
      // A reference with its own mark gets the number of the last automatic one and does not
      // advance the counter: if an automatic note used 3, it gets 3 and the next automatic note
      // uses 4.
      reference->number = counter - 1;
      continue;
    }
    // Looked up at the first automatic reference and then reused, so paragraphs without one skip
    // the search.
    if (!section) section = &document->SectionOfPar(Index());
    if (SetNoteRefNumber(*reference, *section, counter)) {
      changed = true;
      // The note's own text repeats the mark, so a new mark text can change how its lines break.
      if (noteText) ClearLinesOfRange(*document, noteText->Range());
    }
    // Advances whether or not the mark text changed, since the number is used up either way.
    ++counter;
  }
  return changed;
}

}  // namespace qm
