// The page loop: pages made one after another, each filled with section
// blocks of column bodies (notes first, then the main text), continuous
// sections balanced over their columns; the in-place re-break of an edited
// paragraph; visible-page lookups.
#include "layout/Pagination.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/Errors.h"
#include "core/Formats.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/DocumentServices.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "layout/BoxFiller.h"
#include "layout/LineLayout.h"
#include "layout/Pages.h"
#include "layout/ShapePlacement.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// Progress through the text is kept in no cursor: LastMainLine reads it back from the boxes, so
// restoring a page's checkpoint also rewinds the place where the text continues. Paginate drops
// the pages from a given index on and appends new ones through PaginateOnePage until the main
// story is placed and no notes are pending. Each page gets its section, geometry and headers
// first; TPageFiller then stacks section blocks on it, repeating a block or the whole page when a
// floating shape changes the room for text. Notes that do not fit travel to the next page as
// pending fragments. RelayoutPar is the separate path for edits: it puts a re-broken paragraph
// back into its old boxes when its lines keep their number and heights.
constexpr std::int32_t kDraftPageExtra = 720;
// Taken off both sides of a draft body, which uses up exactly the 720 that SetPageGeometry adds to
// the page width, so the text keeps the full layout width.
constexpr std::int32_t kDraftSideMargin = 360;
constexpr std::int32_t kDraftPageHeight = 126720;
constexpr std::int32_t kDraftPageHeightWithShapes = 31680;
// A page that places nothing happens once for an even/odd-page break; many
// in a row mean the page loop makes no progress.
constexpr int kMaxPagesWithoutProgress = 3;

// Every other view mode takes the draft path: one column, no headers or footers, and notes held
// back until the main text has ended.
bool PageLayout(const TDoc& doc) { return doc.ViewMode == 0; }

// The position after the last character of the story. TPageFiller compares its own end with it to
// tell a text cut short for a deferred shape from one that has really ended.
TDocPos MainStoryEnd(TDoc& doc) {
  const std::int32_t last = doc.StoryEnd(kStoryMain);
  return MakePos(last, doc.Par(last).length);
}

bool EndsItsParagraph(const TLine& line) { return line.index == line.paragraph->LineCount() - 1; }

// A section ends with a paragraph, so a break counts as passed when that paragraph's last line is
// placed, not while its earlier lines are. False before any line is placed.
bool SectionBreakPassed(const TLine* last) {
  return last && EndsItsParagraph(*last) && last->paragraph->EndingSection() != nullptr;
}

// Where the main text continues after the last line placed so far.
TDocPos ContinuingPos(TDoc& doc, const TLine* last) {
  if (!last) return MakePos(doc.StoryStart(kStoryMain), 0);
  const std::int32_t paragraph = last->paragraph->Index();
  // A last line in paragraph 7 with firstChar 40 and charCount 25 continues at (7, 65), or at (8,
  // 0) when it is the paragraph's last line. After the story's final line this names a paragraph
  // beyond it, so text is laid out from here only once MainStoryPlaced has said no.
  if (EndsItsParagraph(*last)) return MakePos(paragraph + 1, 0);
  return MakePos(paragraph, last->firstChar + last->charCount);
}

// A line can sit directly in a page box, which is then the answer itself; otherwise the box knows
// its page. Null for a line that is not placed.
TPage* PageOf(const TLine& line) {
  TBox* box = BoxOfLine(line);
  if (!box) return nullptr;
  return box->Kind == kPageBox ? static_cast<TPage*>(box) : box->Page;
}

// Works from the back and takes each page off the list before releasing it, so the list holds no
// page that is being destroyed.
void ReleasePagesFrom(TDocLayout& layout, std::size_t from) {
  while (layout.Pages.size() > from) {
    TPage* page = layout.Pages.back();
    layout.Pages.pop_back();
    ReleaseBox(page);
  }
}

TDocRange StoryRange(TDoc& doc, int story) {
  const std::int32_t last = doc.StoryEnd(story);
  TDocRange range;
  MakeRange(range, doc.StoryStart(story), 0, last, doc.Par(last).length);
  return range;
}

// The fragment pointer is passed by reference because the first range may have to create the
// fragment. Later ranges are appended, so notes are laid out in the order in which they were
// added.
void AddPendingRange(TCompoundFragment*& fragment, const TDocRange& range) {
  EnsureFragment(fragment);
  if (IsFragmentEmpty(fragment)) {
    fragment->SetRange(range.start.paragraph, range.start.offset, range.end.paragraph,
                       range.end.offset);
  } else {
    fragment->Insert(fragment->Count(), range);
  }
}

// Where endnotes go is decided once for the whole document, by its first section.
std::int32_t EndnotePositionOfDocument(const TDoc& doc) {
  return doc.Sections.front()->endnoteOptions.position;
}

// The endnote texts referenced in the section, and in the earlier sections
// that keep theirs out, in reference order.
void CollectSectionEndnotes(TDoc& doc, const TSection& section, TPage& page) {
  const auto& sorted = doc.SectionsByStart;
  auto at = std::find(sorted.begin(), sorted.end(), &section);
  if (at == sorted.end()) return;
  // Goes back over the unbroken run of suppressing sections just before this one. If section 1
  // suppresses its endnotes and section 0 does not, collecting for section 2 starts at the first
  // paragraph of section 1.
  std::int32_t from = section.firstPar;
  while (at != sorted.begin() && (*std::prev(at))->pageSetup.suppressEndnotes > 0) {
    --at;
    from = (*at)->firstPar;
  }
  for (std::int32_t p = from; p <= section.lastPar; ++p) {
    TContentWalker walker(doc.Par(p).content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag || item.code != kTagFieldStart) continue;
      const TField* field = ObjectFromRef<TField>(item.value);
      // Fields other than note references, and references without a linked text, are passed over;
      // the linked text's kind then separates endnotes from footnotes.
      if (!field || field->kind != kFieldNoteReference || !field->linked) continue;
      if (field->linked->noteKind == kEndnote)
        AddPendingRange(page.PendingEndnotes, field->linked->Range());
    }
  }
}

void SetPageGeometry(TDoc& doc, TPage& page) {
  if (PageLayout(doc)) {
    const TPageParams& setup = page.Section->pageSetup;
    page.Bounds = {0, 0, setup.pageWidth, setup.pageHeight};
    // The side margins stay zero because each column body carries its own. When a header or footer
    // is placed, it replaces the top or bottom margin with its distance from the page edge.
    page.Margins = {0, setup.topMargin, 0, setup.bottomMargin};
    return;
  }
  std::int32_t width = LayoutOf(doc).LayoutWidth;
  // Without a layout width set for the view, the draft page takes the text width of its section. A
  // width of 9000 gives a page of 9720 and, after the body margins, lines of 9000 again.
  if (width <= 0) width = TextWidthOf(page.Section->pageSetup);
  const std::int32_t height = doc.Shapes.empty() ? kDraftPageHeight : kDraftPageHeightWithShapes;
  page.Bounds = {0, 0, width + kDraftPageExtra, height};
  page.Margins = {};
}

// Sets the body's horizontal extent and margins; its height stays 0 until text is laid out. The
// body must already be the block's last child, since the column before it is looked up by
// position.
void PlaceColumnBody(TDoc& doc, TPage& page, TBox& block, TBox& body, const TSection& section,
                     int column, int columns) {
  const TPageParams& setup = page.Section->pageSetup;
  const std::int32_t width = block.Width();
  if (!PageLayout(doc)) {
    body.Bounds = {0, 0, width, 0};
    body.Margins.left = body.Margins.right = kDraftSideMargin;
    return;
  }
  const auto [leftMargin, rightMargin] = SideMarginsOf(setup, page.PageIndex);
  if (columns == 1) {
    body.Bounds = {0, 0, width, 0};
    body.Margins.left = leftMargin;
    body.Margins.right = rightMargin;
    return;
  }
  // Bodies touch each other and the gap between columns is split into their margins. On a page
  // 12240 wide with side margins of 1440 and two columns of 4320 spaced 720 apart, column 0 spans
  // 0 to 6120 with margins 1440 and 360, and column 1 spans 6120 to 12240 with margins 360 and
  // 1440.
  TPageParams mirrored = setup;
  mirrored.textWidth = setup.pageWidth - leftMargin - rightMargin;
  const TColumn extent = GetColumnExtent(section.format, mirrored, column);
  const std::int32_t contentLeft = leftMargin + extent.left;
  const std::int32_t contentRight = contentLeft + extent.width;
  // The second child from the end is the previous column, because this body has already been
  // appended. Starting at its right edge leaves no gap or overlap.
  const std::int32_t left =
      column == 0 ? 0 : block.Children[block.Children.size() - 2]->Bounds.right;
  const std::int32_t right = column == columns - 1 ? width : contentRight + extent.spaceAfter / 2;
  body.Bounds = {left, 0, right, 0};
  body.Margins.left = contentLeft - left;
  body.Margins.right = right - contentRight;
}

// What one attempt at a section block came to. The block belongs to the page and goes when the
// page's checkpoint is restored, so whatever is needed from it must be read before that.
struct TBlockOutcome {
  int answer =
      1;  // 0 the next section continues here, 1 the page is finished, 2 a shape was placed
  TBox* block = nullptr;
  TSection* section = nullptr;
  int columns = 1;
};

// Fills one page under nested checkpoints: Fill holds one for the whole page when there are
// shapes, LayoutPageBlocks one for each block, and LayoutSectionBlock one for the main text of
// each column. Every save has to be matched by one drop on every way out. The end position starts
// at the end of the story, can only move back, and stays lowered for all later passes over this
// page.
class TPageFiller {
 public:
  TPageFiller(TDoc& doc, TPage& page) : doc_(doc), page_(page), end_(MainStoryEnd(doc)) {}

  void Fill() {
    if (doc_.Shapes.empty()) {
      FillBlocks();
      return;
    }
    // The page keeps the shapes placed on it through every restore; which
    // shapes stay is decided here.
    page_.Flags |= kBoxRestoring;
    // Read before any text goes on this page. DeferShapesAnchoredLater needs it to recognise an
    // anchor that cannot be moved on.
    const TDocPos pageStart = ContinuingPos(doc_, LastMainLine(doc_));
    page_.SaveCheckpoint();
    for (;;) {
      FillBlocks();
      // A pass that defers a shape is thrown away and repeated, with the shape off the page's list
      // and the text ending before its anchor. The loop ends with the first pass that defers
      // nothing.
      if (!DeferShapesAnchoredLater(pageStart)) break;
      page_.RestoreCheckpoint();
    }
    page_.DropCheckpoint();
    page_.Flags &= ~static_cast<std::uint32_t>(kBoxRestoring);
    // Shapes bound to a cell have rectangles relative to its box until this call, so the page
    // rectangles may be copied only after it.
    FinalizeBoundShapes(page_);
    page_.ShapeRects.clear();
    for (const TShape* shape : page_.Shapes) {
      const TShapeRect& r = shape->placedRect;
      page_.ShapeRects.push_back({r.left, r.top, r.right, r.bottom});
    }
  }

 private:
  TDoc& doc_;
  TPage& page_;
  TDocPos end_;

  void FillBlocks() {
    for (;;) {
      // Answer 0 means that a continuous section ended with room for more, so the next round puts
      // the following section's block below it. Answer 1 closes the page.
      const int answer = LayoutPageBlocks();
      // A shape newly placed: the block is laid out again around it.
      if (answer == 2) continue;
      if (answer != 0) break;
      // Text held back for a deferred shape ends the page.
      if (ComparePos(end_, MainStoryEnd(doc_)) != 0) break;
    }
  }

  static bool AnchorLinePlacedOn(const TShape& shape, const TPage& page) {
    const TLine* line = AnchorLine(shape);
    const TBox* box = line ? BoxOfLine(*line) : nullptr;
    return box && box->Page == &page;
  }

  // Where the page's text stops so that the shape's anchor line starts the
  // next page: the anchor line's first character, or the end of the
  // paragraph before when the anchor is on the paragraph's first line.
  TDocPos HoldBackFrom(const TShape& shape) const {
    const TPar& par = *shape.paragraph;
    const std::int32_t p = par.Index();
    std::int32_t first = 0;
    if (par.LineCount() > 0) {
      const std::int32_t k =
          std::clamp(par.LineOfChar(shape.charIndex, 0, false), 0, par.LineCount() - 1);
      first = par.lines[static_cast<std::size_t>(k)]->firstChar;
    }
    // With an anchor on the line of paragraph 12 that starts at character 130, the page's text
    // ends at (12, 130). With an anchor on that paragraph's first line it ends after the last
    // character of paragraph 11. Paragraph 0 has none before it, so its own start is used.
    if (first > 0 || p == 0) return MakePos(p, first);
    return MakePos(p - 1, doc_.Par(p - 1).length);
  }

  // A shape whose anchor did not fit on the page goes to the next one with
  // the text from its anchor on; true when the page must be laid out again.
  bool DeferShapesAnchoredLater(const TDocPos& pageStart) {
    bool deferred = false;
    for (auto it = page_.Shapes.begin(); it != page_.Shapes.end();) {
      TShape& shape = **it;
      // Header and footer shapes and shapes without a paragraph do not follow the main text, so
      // they stay on the page, as do those whose anchor line was placed on it.
      if (shape.layer == kHeaderFooterLayer || !shape.paragraph ||
          AnchorLinePlacedOn(shape, page_)) {
        ++it;
        continue;
      }
      const TDocPos anchor = MakePos(shape.paragraph->Index(), shape.charIndex);
      // An anchor at the page's first text cannot move on: the page would
      // stay empty.
      if (ComparePos(anchor, pageStart) <= 0) {
        ++it;
        continue;
      }
      const TDocPos held = HoldBackFrom(shape);
      // With several shapes deferred, the earliest anchor decides where the page's text stops.
      if (ComparePos(held, end_) < 0) end_ = held;
      page_.DeferredShapes.push_back(&shape);
      it = page_.Shapes.erase(it);
      deferred = true;
    }
    return deferred;
  }

  // Lays out one section block and either keeps it or takes it back. Columns are balanced only
  // when their section ended inside the block; a section that runs on to the next page fills its
  // columns to the full height.
  int LayoutPageBlocks() {
    page_.SaveCheckpoint();
    TBlockOutcome outcome = LayoutSectionBlock(kNoHeightLimit);
    if (outcome.answer == 0 && outcome.columns > 1 && PageLayout(doc_)) outcome = Balance(outcome);
    if (outcome.answer != 2) {
      // A block that received nothing is taken back so that it claims no space. This is how a page
      // skipped by an even- or odd-page break stays without text.
      if (outcome.block->IsEmpty()) {
        page_.RestoreCheckpoint();
      } else {
        FinishBlock(outcome);
      }
    }
    // The shape just placed survives this restore because Fill has set kBoxRestoring, so the next
    // attempt wraps the text around it.
    if (outcome.answer == 2) page_.RestoreCheckpoint();
    page_.DropCheckpoint();
    return outcome.answer;
  }

  TBox* NewSectionBlock(std::int32_t maxHeight) {
    // Blocks stack downwards: a new one starts at the bottom of the last. The first starts at the
    // top margin or, if lower, at the header's bottom: with a margin of 720 and a header ending at
    // 1900 it starts at 1900.
    std::int32_t top = page_.Margins.top;
    for (auto it = page_.Children.rbegin(); it != page_.Children.rend(); ++it) {
      if ((*it)->Has(kBoxSectionBlock)) {
        top = (*it)->Bounds.bottom;
        break;
      }
    }
    if (top == page_.Margins.top && page_.HeaderBox)
      top = std::max(top, page_.HeaderBox->Bounds.bottom);
    TBox* block = NewBox(&page_, kPlainBox);
    block->Flags = kBoxSectionBlock;
    block->Bounds = {0, top, page_.Width(), top};
    block->MaxHeight = maxHeight;
    // The footer stays the last child. Without a footer the search runs to the end and the block
    // is simply appended.
    auto footer = std::find(page_.Children.begin(), page_.Children.end(), page_.FooterBox);
    page_.Children.insert(footer, block);
    return block;
  }

  // Also chooses the block's section, and therefore runs before the column count is read.
  // Numbering goes on from the page that holds the last main line, and the restart options then
  // override it.
  void ContinueNoteNumbers(TBlockOutcome& outcome, const TLine* last, bool passed) {
    if (!last) {
      outcome.section = doc_.SectionsByStart.front();
      page_.NextFootnoteNumber = outcome.section->footnoteOptions.startNumber;
      page_.NextEndnoteNumber = outcome.section->endnoteOptions.startNumber;
      return;
    }
    const std::int32_t paragraph = last->paragraph->Index();
    const bool notes = page_.HasPendingNotes();
    // While notes are pending, the block still belongs to the section that has ended, so its
    // remaining notes are set in its columns. The limit covers a break in the story's final
    // paragraph.
    const std::int32_t continuing =
        std::min(passed && !notes ? paragraph + 1 : paragraph, doc_.StoryEnd(kStoryMain));
    outcome.section = &doc_.SectionOfPar(continuing);
    const TPage* from = PageOf(*last);
    page_.NextFootnoteNumber = from->NextFootnoteNumber;
    page_.NextEndnoteNumber = from->NextEndnoteNumber;
    const TNoteOptions& footnotes = outcome.section->footnoteOptions;
    const TNoteOptions& endnotes = outcome.section->endnoteOptions;
    // If footnotes restart on each page and the last line is on the page before this one, a next
    // number of 8 there becomes the section's start number here. A second block on the same page
    // keeps counting, because the last line is then on this page.
    if (PageLayout(doc_) && ((footnotes.restart == kNotesRestartEachSection && passed) ||
                             (footnotes.restart == kNotesRestartEachPage && from != &page_))) {
      page_.NextFootnoteNumber = footnotes.startNumber;
    }
    if (endnotes.restart == kNotesRestartEachSection && passed) {
      page_.NextEndnoteNumber = endnotes.startNumber;
    }
  }

  // An even- or odd-page break leaves the page empty when its number does
  // not suit the next section.
  bool WrongPageForSection(const TLine& last) const {
    const TSection* ended = last.paragraph->EndingSection();
    // The index counts from 0: index 4 is page 5, which is odd, so an even-page break leaves it
    // empty and the section starts on page 6.
    const bool odd = (page_.PageIndex + 1) % 2 == 1;
    return (ended->format.breakType == kBreakEvenPage && odd) ||
           (ended->format.breakType == kBreakOddPage && !odd);
  }

  // The main text is complete: notes that wait for its end become pending.
  void MainTextEnded(TBox& body) {
    const bool pageLayout = PageLayout(doc_);
    // In draft views the notes are merely queued here. They keep the page loop running after the
    // main text has ended, and the pages that follow lay them out, footnotes before endnotes.
    if (!pageLayout && doc_.StoryLen[kStoryFootnotes] > 0) {
      AddPendingRange(page_.PendingFootnotes, StoryRange(doc_, kStoryFootnotes));
    }
    if (doc_.StoryLen[kStoryEndnotes] == 0) return;
    const std::int32_t position = EndnotePositionOfDocument(doc_);
    if (!pageLayout || position == kNotesEndOfDocument) {
      AddPendingRange(page_.PendingEndnotes, StoryRange(doc_, kStoryEndnotes));
      if (pageLayout) LayOutNotes(body, kStoryEndnotes);
    } else if (position == kNotesEndOfSection) {
      // Earlier sections have their endnotes collected at their section break; the last section is
      // collected here, where the text itself ends.
      CollectSectionEndnotes(doc_, *doc_.SectionsByStart.back(), page_);
      LayOutNotes(body, kStoryEndnotes);
    }
  }

  // Fills one block column by column, each column taking pending notes before main text. Balance
  // passes trial heights as the limit. After a shape was placed it returns at once with a
  // half-filled block, which the caller has to take back.
  TBlockOutcome LayoutSectionBlock(std::int32_t maxHeight) {
    const bool pageLayout = PageLayout(doc_);
    TBlockOutcome outcome;
    TBox* block = NewSectionBlock(maxHeight);
    outcome.block = block;
    bool breakEnded = false;
    bool sectionBreakEnded = false;
    // The count starts at 1 and is replaced by the section's during the first round, before this
    // condition is tested again.
    for (int column = 0; column < outcome.columns; ++column) {
      // Read again for every column, since the column before may have moved the text on.
      const TLine* last = LastMainLine(doc_);
      const bool passed = SectionBreakPassed(last);
      if (column == 0) {
        ContinueNoteNumbers(outcome, last, passed);
        outcome.columns =
            pageLayout ? std::clamp(outcome.section->format.columnCount, 1, kMaxColumns) : 1;
      }
      TBox* body = block->AppendChild();
      body->Flags = kBoxBody;
      body->Column = static_cast<std::int8_t>(pageLayout && outcome.columns > 1 ? column : -1);
      PlaceColumnBody(doc_, page_, *block, *body, *outcome.section, column, outcome.columns);

      // Footnotes carried over go first. Carried-over endnotes wait until their section or the
      // whole main text has been placed, except in draft views; otherwise they would stand in the
      // middle of the text.
      if (!IsFragmentEmpty(page_.PendingFootnotes)) {
        LayOutNotes(*body, kStoryFootnotes);
      } else if (!IsFragmentEmpty(page_.PendingEndnotes) &&
                 (!pageLayout || passed || MainStoryPlaced(doc_))) {
        LayOutNotes(*body, kStoryEndnotes);
      }
      bool notes = page_.HasPendingNotes();
      if (pageLayout && !notes && passed && WrongPageForSection(*last)) break;
      // The ended section still has notes left, so they take the next column before any text of
      // the following section is placed.
      if (passed && notes) continue;
      if (MainStoryPlaced(doc_)) {
        if (!notes) break;
        continue;
      }

      TBox* area = body->GetStoryArea(kStoryMain);
      TDocRange range{ContinuingPos(doc_, last), end_};
      // This checkpoint is taken after the notes were laid out, so undoing an attempt that placed
      // no main text leaves the notes above it in the column.
      page_.SaveCheckpoint();
      const std::uint8_t result = LayoutRange(*area, range);
      if (result & kFillNothing) page_.RestoreCheckpoint();
      page_.DropCheckpoint();
      if (result & kFillShapePlaced) {
        outcome.answer = 2;
        return outcome;
      }
      // Notes laid out along with the text may have run over. A break then does not end the block
      // yet, because the remaining columns are needed for them.
      notes = page_.HasPendingNotes();
      if ((result & kFillPageBreak) && !notes) breakEnded = true;
      if ((result & kFillSectionBreak) && !notes) {
        breakEnded = sectionBreakEnded = true;
        const TLine* ended = LastMainLine(doc_);
        const TSection* section = ended ? ended->paragraph->EndingSection() : nullptr;
        if (pageLayout && section && section->endnoteOptions.position == kNotesEndOfSection &&
            doc_.StoryLen[kStoryEndnotes] > 0) {
          CollectSectionEndnotes(doc_, *section, page_);
          LayOutNotes(*body, kStoryEndnotes);
        }
      }
      // A complete range is not yet the end of the story: when the text was cut short for a
      // deferred shape, its end lies earlier and the notes for the end of the text must wait.
      if ((result & kFillComplete) && ComparePos(range.end, MainStoryEnd(doc_)) == 0)
        MainTextEnded(*body);
      notes = page_.HasPendingNotes();
      // The block ends when nothing fitted, when text and notes are both done, or after a break.
      // In the remaining cases the column was full, and the next one goes on.
      if (result & kFillNothing) break;
      if ((result & kFillComplete) && !notes) break;
      if (breakEnded) break;
    }
    AddBottomSlack(*block);
    outcome.answer = Answer(outcome, sectionBreakEnded);
    return outcome;
  }

  // Room below each column's text for the descenders of its last line.
  static void AddBottomSlack(TBox& block) {
    for (TBox* body : block.Children) {
      for (TBox* area : body->Children) {
        if (area->Story != kStoryMain || area->Children.empty()) continue;
        // The column's last text: the boxes above it keep their places.
        TBox* lineBox = area->Children.back();
        if (!lineBox->Has(kBoxLineBox) || lineBox->Lines.empty()) continue;
        const TLine* lastLine = lineBox->LastLine(kNoStories);
        if (!lastLine) continue;
        std::int32_t granted = 0;
        // Asks for a sixth of the last line's height, so 46 for a line of 276, and records what
        // was really granted. FinishBlock takes it off again when it measures the separator line.
        GrowBy(*area, *lineBox, lastLine->height / 6, true, granted);
        body->BottomSlack = static_cast<std::uint16_t>(std::clamp(granted, 0, 0xFFFF));
      }
    }
  }

  // Says 0 only if a continuous section ended in this block, no notes are left over and nothing
  // forces the next section onto a new page. Balance uses the same answer as its test of whether a
  // height is enough.
  int Answer(const TBlockOutcome& outcome, bool sectionBreakEnded) {
    const TLine* last = LastMainLine(doc_);
    if (!sectionBreakEnded || !last || page_.HasPendingNotes() || outcome.block->IsEmpty())
      return 1;
    TSection* ended = last->paragraph->EndingSection();
    if (!ended || ended->format.breakType != kBreakContinuous || BreaksBeforeEnd(*last)) return 1;
    if (ended->footnoteOptions.position == kNotesBottomOfPage &&
        page_.FirstLine(StoryBit(kStoryFootnotes)) != nullptr) {
      // The next section may not share a page whose footnotes sit below it.
      ended->layoutMarks |= 1;
      return 1;
    }
    doc_.UpdateSectionBounds();
    // No text beyond the ended section may go on this page, either because the story is over or
    // because the rest is held back for a deferred shape.
    if (ended->lastPar >= end_.paragraph) return 1;
    return 0;
  }

  // Lays the block out again at the smallest height at which the section
  // still ends in it.
  TBlockOutcome Balance(const TBlockOutcome& natural) {
    // Bisects between 1 and the natural height, where the section is known to end. From 8000 the
    // first trial is 4000; if the section ends there the upper bound becomes 4000, otherwise the
    // lower one becomes 4001. About 13 trials settle it.
    std::int32_t low = 1;
    // Read before the restore below, which removes the natural block from the page.
    std::int32_t high = natural.block->Height();
    page_.RestoreCheckpoint();
    doc_.PushFlag(kFlagBalancingColumns);
    while (low < high) {
      const std::int32_t middle = low + (high - low) / 2;
      const int answer = LayoutSectionBlock(middle).answer;
      page_.RestoreCheckpoint();
      if (answer == 0) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    // The trials were all rolled back, so the block is laid out once more at the height found.
    // This one stays on the page for LayoutPageBlocks to finish.
    TBlockOutcome balanced = LayoutSectionBlock(high);
    doc_.PopFlag();
    return balanced;
  }

  void FinishBlock(const TBlockOutcome& outcome) {
    TBox& block = *outcome.block;
    const bool pageLayout = PageLayout(doc_);
    // The last block of a page takes up the height left over: with a content height of 12960 and
    // children adding up to 9000 it grows by 3960. That gives footnotes the real page bottom to
    // stand on.
    if (outcome.answer == 1 && pageLayout) {
      std::int32_t used = 0;
      for (const TBox* child : page_.Children) used += child->Height();
      block.Bounds.bottom += std::max(0, page_.ContentHeight() - used);
    }
    const bool footnotesAtBottom = outcome.section->footnoteOptions.position == kNotesBottomOfPage;
    std::int32_t separator = 0;
    for (TBox* body : block.Children) {
      body->Bounds.bottom = body->Bounds.top + block.ContentHeight();
      // Must come before the stacking below, which places the areas in the order of the children.
      if (pageLayout) OrderNoteAreas(*body, footnotesAtBottom);
      const bool onlyFootnotes =
          body->Children.size() == 1 && body->Children[0]->Story == kStoryFootnotes;
      // A column that holds nothing but footnotes has no text area to push them down, so they are
      // stacked from the bottom instead.
      if (onlyFootnotes) {
        body->StackChildrenBottom(false);
      } else {
        body->StackChildrenTop();
      }
      for (TBox* child : body->Children) {
        child->StackChildrenTop();
        if (child->Story == kStoryMain)
          separator = std::max(separator, child->Bounds.bottom - body->BottomSlack);
      }
    }
    // The line between columns reaches down to the lowest main text of any column, not to the
    // notes or the bottom of the block.
    if (outcome.columns > 1 && outcome.section->format.separatorLine != 0) {
      block.SeparatorHeight = static_cast<std::uint16_t>(std::clamp(separator, 0, 0xFFFF));
    }
  }

  // With footnotes at the page bottom the order is text, endnotes, footnotes; otherwise it is
  // text, footnotes, endnotes. The body must already have its final height, because the free space
  // is worked out from it.
  static void OrderNoteAreas(TBox& body, bool footnotesAtBottom) {
    auto rank = [footnotesAtBottom](const TBox* area) {
      if (area->Story == kStoryMain) return 0;
      if (area->Story == kStoryFootnotes) return footnotesAtBottom ? 2 : 1;
      if (area->Story == kStoryEndnotes) return footnotesAtBottom ? 1 : 2;
      return 3;
    };
    std::stable_sort(body.Children.begin(), body.Children.end(),
                     [&](const TBox* a, const TBox* b) { return rank(a) < rank(b); });
    if (!footnotesAtBottom || body.Children.size() < 2) return;
    auto footnotes = std::find_if(body.Children.begin(), body.Children.end(),
                                  [](const TBox* a) { return a->Story == kStoryFootnotes; });
    if (footnotes == body.Children.end() || footnotes == body.Children.begin()) return;
    // The area above the footnotes absorbs the free space and so pushes them to the bottom. In a
    // body of 12000 with 7000 of text and 800 of footnotes, the text area grows by 4200.
    std::int32_t used = 0;
    for (const TBox* child : body.Children) used += child->Height();
    TBox* before = *std::prev(footnotes);
    before->Bounds.bottom += std::max(0, body.ContentHeight() - used);
  }
};

void PaginateOnePage(TDoc& doc, TDocLayout& layout) {
  TPage* page = NewPage(doc);
  page->PageIndex = static_cast<std::int32_t>(layout.Pages.size());
  if (!layout.Pages.empty()) {
    const TPage& previous = *layout.Pages.back();
    // The notes are copied, not moved: the previous page keeps its list, so pagination can later
    // restart at this page with the same notes to place.
    if (previous.PendingFootnotes)
      page->PendingFootnotes = CopyFragment(*previous.PendingFootnotes);
    if (previous.PendingEndnotes) page->PendingEndnotes = CopyFragment(*previous.PendingEndnotes);
  }
  layout.Pages.push_back(page);

  const TLine* last = LastMainLine(doc);
  std::int32_t paragraph = doc.StoryStart(kStoryMain);
  if (last) {
    paragraph = last->paragraph->Index();
    // A page that begins with notes left from an ended section keeps that section's page setup;
    // the next section's setup applies once those notes are placed.
    if (SectionBreakPassed(last) && !page->HasPendingNotes()) {
      paragraph = std::min(paragraph + 1, doc.StoryEnd(kStoryMain));
    }
  }
  page->Section = &doc.PageSetupSectionOf(paragraph);
  SetPageGeometry(doc, *page);
  // Headers and footers need the section and geometry set above, and must be placed before the
  // text because they decide where it starts and how much room it has.
  if (PageLayout(doc) && !doc.Flag(kFlagNoHeadersFooters)) PlaceHeadersAndFooters(*page);

  TPageFiller(doc, *page).Fill();
  FinalizeBoundShapes(*page);

  const auto& children = page->Children;
  const bool onlyHeaderFooter =
      !children.empty() && children.size() <= 2 &&
      std::all_of(children.begin(), children.end(),
                  [](const TBox* child) { return child->Story == kStoryHeadersFooters; });
  // A page without text or notes shows no header or footer either. Removing them also makes the
  // page count as empty in Paginate, and the pointers are cleared because their boxes are gone.
  if (onlyHeaderFooter) {
    page->ReleaseChildren();
    page->HeaderField = page->FooterField = nullptr;
    page->HeaderBox = page->FooterBox = nullptr;
  }
}

// Closes the edit on every way out of Paginate, an exception included. A copy would close it
// twice, so copying is ruled out.
class TEditBracket {
 public:
  explicit TEditBracket(TDoc& doc) : doc_(doc) { doc_.BeginEdit(); }
  ~TEditBracket() { doc_.EndEdit(); }
  TEditBracket(const TEditBracket&) = delete;
  TEditBracket& operator=(const TEditBracket&) = delete;

 private:
  TDoc& doc_;
};

// The paragraphs of the header or footer being edited keep their lines on
// the edited page while other pages lay the same paragraphs out.
class TEditedHeaderFooterKeeper {
 public:
  explicit TEditedHeaderFooterKeeper(TDoc& doc) : doc_(doc) {
    if (!doc.EditedHeaderFooter || doc.Flag(kFlagPaginatingAfterOperation)) return;
    edited_ = doc.EditedHeaderFooter;
    const TDocRange range = edited_->Range();
    first_ = range.start.paragraph;
    states_.resize(static_cast<std::size_t>(range.end.paragraph - first_ + 1));
    for (std::size_t i = 0; i < states_.size(); ++i) {
      doc.Par(first_ + static_cast<std::int32_t>(i)).SaveState(states_[i]);
    }
    // With no header or footer marked as edited, laying out the other pages treats these
    // paragraphs like any others. The destructor puts both the mark and the saved lines back.
    doc.EditedHeaderFooter = nullptr;
  }
  ~TEditedHeaderFooterKeeper() {
    if (!edited_) return;
    for (std::size_t i = 0; i < states_.size(); ++i) {
      doc_.Par(first_ + static_cast<std::int32_t>(i)).RestoreState(states_[i]);
    }
    doc_.EditedHeaderFooter = edited_;
    doc_.SetFlag(kFlagFieldListDirty, true);
  }
  TEditedHeaderFooterKeeper(const TEditedHeaderFooterKeeper&) = delete;
  TEditedHeaderFooterKeeper& operator=(const TEditedHeaderFooterKeeper&) = delete;

 private:
  TDoc& doc_;
  TField* edited_ = nullptr;
  std::int32_t first_ = 0;
  std::vector<TParState> states_;
};

}  // namespace

// ---- The layout state --------------------------------------------------------------------

TDocLayout::~TDocLayout() {
  HandleTable = nullptr;
  // The list owns its pages through plain pointers, so they have to be deleted here.
  for (auto it = Pages.rbegin(); it != Pages.rend(); ++it) delete *it;
  Pages.clear();
}

std::int32_t TDocLayout::PageOfLine(const TLine& line) const {
  const TPage* page = PageOf(line);
  return page ? page->PageIndex : kNone;
}

// What is still pending on a finished page is what runs over to the next one. An index outside the
// pages gives false.
bool TDocLayout::PageCarriesNotes(std::int32_t page) const {
  if (page < 0 || page >= static_cast<std::int32_t>(Pages.size())) return false;
  return Pages[static_cast<std::size_t>(page)]->HasPendingNotes();
}

std::int32_t TDocLayout::PageCount() const { return static_cast<std::int32_t>(Pages.size()); }

TSection* TDocLayout::PageSection(std::int32_t page) const {
  if (page < 0 || page >= static_cast<std::int32_t>(Pages.size())) return nullptr;
  return Pages[static_cast<std::size_t>(page)]->Section;
}

// Creates the state on first use, so callers need not set it up. The check guards against a layout
// state of another type on the document.
TDocLayout& LayoutOf(TDoc& document) {
  if (!document.LayoutState) document.LayoutState = std::make_unique<TDocLayout>();
  auto* layout = dynamic_cast<TDocLayout*>(document.LayoutState.get());
  Check(layout != nullptr, "the document's layout state is not the layout's");
  return *layout;
}

std::vector<TPage*>& Pages(TDoc& document) { return LayoutOf(document).Pages; }

std::int32_t PageCount(TDoc& document) { return static_cast<std::int32_t>(Pages(document).size()); }

// ---- Pagination ------------------------------------------------------------------------------

TLine* LastMainLine(TDoc& document) {
  const auto& pages = Pages(document);
  for (auto page = pages.rbegin(); page != pages.rend(); ++page) {
    const auto& blocks = (*page)->Children;
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
      if (!(*block)->Has(kBoxSectionBlock)) continue;
      const auto& bodies = (*block)->Children;
      for (auto body = bodies.rbegin(); body != bodies.rend(); ++body) {
        for (auto area = (*body)->Children.rbegin(); area != (*body)->Children.rend(); ++area) {
          if ((*area)->Story != kStoryMain) continue;
          if (TLine* line = (*area)->LastLine(StoryBit(kStoryMain))) return line;
        }
      }
    }
  }
  return nullptr;
}

namespace {

// Pages that place nothing, one after another, mean text the page loop
// cannot place (a story in a state no reader should leave). The document
// opened, so it keeps the pages laid out so far instead of an error: the
// empty pages go, and the log says where the layout stopped.
void EndStalledPagination(TDoc& document, TDocLayout& layout, std::size_t start, int emptyPages) {
  // Pages from before this run are kept, and at least one page remains. With 10 pages of which the
  // last 3 are empty, 7 stay; if 3 empty pages are all there is, 1 stays.
  const std::size_t kept = std::max<std::size_t>(
      layout.Pages.size() - static_cast<std::size_t>(emptyPages), std::max<std::size_t>(start, 1));
  ReleasePagesFrom(layout, kept);
  std::fprintf(stderr,
               "quilmere: layout: %s: pagination placed nothing after page %zu; ended there\n",
               Utf16ToUtf8(document.FileName).c_str(), layout.Pages.size());
}

}  // namespace

// Text is placed in order, so a box on the last line of the last paragraph stands for the whole
// story.
bool MainStoryPlaced(TDoc& document) {
  // An empty main story has nothing to place.
  if (document.StoryLen[kStoryMain] <= 0) return true;
  const TPar& last = document.Par(document.StoryEnd(kStoryMain));
  return last.LineCount() > 0 && last.lines.back()->box != nullptr;
}

// Lays out pages from index first up to and including index last; the pages already there from
// first on are discarded. It stops earlier when text and notes run out, and only then is the
// pagination marked complete.
void Paginate(TDoc& document, std::int32_t first, std::int32_t last) {
  TEditBracket bracket(document);
  TDocLayout& layout = LayoutOf(document);
  bool complete = false;
  {
    // Lives in an inner block so that the edited header or footer has its lines back before the
    // view is updated below.
    TEditedHeaderFooterKeeper keeper(document);
    const TParTextReuse reuse;
    const std::size_t start = static_cast<std::size_t>(
        std::clamp<std::int64_t>(first, 0, static_cast<std::int64_t>(layout.Pages.size())));
    ReleasePagesFrom(layout, start);
    document.SetFlag(kFlagPaginationComplete, false);
    document.SetFlag(kFlagPaginationRestarted, false);
    document.UpdateSectionBounds();
    // A document just read has no list labels until its lists are numbered;
    // a window numbers them after the first operation, but a job that lays
    // out and paints pages straight away (export, printing) must not wait.
    if (start == 0 && document.listsNeedRenumbering && document.renumberLists) {
      document.renumberLists(document);
    }

    int withoutProgress = 0;
    for (;;) {
      // Notes can outlast the main text, so pages are still added while the last one hands some
      // on.
      const bool notesPending = !layout.Pages.empty() && layout.Pages.back()->HasPendingNotes();
      if (MainStoryPlaced(document) && !notesPending) {
        complete = true;
        break;
      }
      if (static_cast<std::int64_t>(layout.Pages.size()) > last) break;
      PaginateOnePage(document, layout);
      withoutProgress = layout.Pages.back()->IsEmpty() ? withoutProgress + 1 : 0;
      if (withoutProgress >= kMaxPagesWithoutProgress) {
        EndStalledPagination(document, layout, start, withoutProgress);
        // Counts as complete although text is left over. Otherwise callers that wait for the flag,
        // such as PaginateThroughPar, would start the same stalled run again.
        complete = true;
        break;
      }
    }
    for (std::size_t i = start; i < layout.Pages.size(); ++i) layout.Pages[i]->UpdateViewRects();
  }
  if (complete) {
    document.SetFlag(kFlagPaginationComplete, true);
    document.SetFlag(kFlagPageStatisticsPending, false);
    // Set only by a run that reached the end, so after a partial run it still holds the earlier
    // total.
    layout.FinishedPageCount = static_cast<std::int32_t>(layout.Pages.size());
    if (PageLayout(document)) layout.ViewPageCount = layout.FinishedPageCount;
  }
  // New pages reach the scroll range and get their places in the view,
  // whoever laid them out: the caret, painting or the background.
  UpdateViewLayout(document);
  if (document.Flag(kFlagViewRefreshOn)) {
    document.NotifyStateChanged();
  }
}

// Passing the present page count as the first page keeps all existing pages and adds the missing
// ones.
void CompletePagination(TDoc& document) {
  if (document.Flag(kFlagPaginationComplete)) return;
  Paginate(document, PageCount(document), 0x7FFFFFFF);
}

void PaginateThroughPar(TDoc& document, std::int32_t paragraph) {
  std::int32_t batch = 2;
  for (;;) {
    const TPar& par = document.Par(paragraph);
    if ((par.flags & kParLaidOut) && par.LineCount() > 0 && par.lines.back()->box) return;
    // A paragraph that no page shows (a header, a note never referenced)
    // never gets a box: the loop ends with the pagination.
    if (document.Flag(kFlagPaginationComplete)) return;
    // Batches double so that a distant paragraph needs few rounds: starting from nothing they
    // cover pages 0 to 1, 2 to 5, then 6 to 13. The cap keeps the doubling within range.
    const std::int32_t count = PageCount(document);
    Paginate(document, count, count + batch - 1);
    batch = std::min(batch * 2, 0x4000000);
  }
}

void ClearPages(TDoc& document) {
  ReleasePagesFrom(LayoutOf(document), 0);
  document.SetFlag(kFlagPaginationComplete, false);
}

// Lets go of the paragraphs' lines as well as the pages, which ClearPages does not do itself.
// Failures are swallowed one by one so that the rest is still released.
void DiscardLayout(TDoc& document) {
  for (std::int32_t p = document.ParCount() - 1; p >= 0; --p) {
    try {
      TPar& par = document.Par(p);
      ReleaseLines(par.lines);
      par.flags &= static_cast<std::uint16_t>(~kParLaidOut);
    } catch (...) {
      // One paragraph that cannot let go of its lines does not keep the
      // others from being released.
    }
  }
  TDocLayout& layout = LayoutOf(document);
  layout.HandleTable = nullptr;
  for (auto it = layout.Pages.rbegin(); it != layout.Pages.rend(); ++it) {
    try {
      delete *it;
    } catch (...) {
    }
  }
  layout.Pages.clear();
  document.SetFlag(kFlagPaginationComplete, false);
}

// A paragraph that runs from page 3 to page 4 answers 3, since its first line decides. It is kNone
// while the paragraph has no lines or its first line is on no page.
std::int32_t PageOfPar(TDoc& document, std::int32_t paragraph) {
  const TPar& par = document.Par(paragraph);
  if (par.LineCount() == 0) return kNone;
  const TPage* page = PageOf(*par.lines.front());
  return page ? page->PageIndex : kNone;
}

// ---- Re-layout of one paragraph ----------------------------------------------------------

TPaginatedLineInfo TPaginatedLineInfo::Of(const TLine& line) {
  TPaginatedLineInfo info;
  info.Box = BoxOfLine(line);
  info.Top = line.top;
  info.Flags = line.flags;
  info.Height = line.height;
  info.LineNumber = line.lineNumber;
  if (info.Box) {
    const auto& lines = info.Box->Lines;
    auto at = std::find(lines.begin(), lines.end(), &line);
    Check(at != lines.end(), "a placed line is missing from its box");
    // The slot lets Restore put a new line exactly where the old one stood among the box's lines.
    info.BoxIndex = static_cast<std::uint16_t>(at - lines.begin());
  }
  return info;
}

void TPaginatedLineInfo::Restore(TLine& line) const {
  // Only flags that describe the line's place are carried over; the others must come from the new
  // line, whose text may have changed.
  constexpr std::uint32_t kPlacementFlags =
      kLineSegment | kLineBandStart | kLineFirstBand | kLineLastBand | kLineTopSet;
  line.top = Top;
  line.flags |= Flags & kPlacementFlags;
  line.box = Box;
  line.lineNumber = LineNumber;
  if (!Box) return;
  Check(BoxIndex < Box->Lines.size(), "a line's box slot is gone");
  // Replaces the old line's pointer in the box. The box must still have the same slots as when the
  // information was taken.
  Box->Lines[BoxIndex] = &line;
}

// Breaks an edited paragraph into lines again, keeping its place on the page if it can. The page
// relayout is requested first and withdrawn at the very end, so every early return leaves it in
// force.
void RelayoutPar(TDoc& document, std::int32_t paragraph) {
  TPar& par = document.Par(paragraph);
  TPostActions& actions = document.PostActions();
  auto releaseLines = [&par] { par.ClearLines(false); };

  // The pages will be laid out again anyway, so the old lines are dropped and no attempt is made
  // to keep them in place.
  if (actions.RelayoutFrom != kNone || actions.RelayoutFromPar != kNone) {
    document.MarkRelayoutFrom(paragraph);
    releaseLines();
    return;
  }
  if (!par.IsPlaced()) {
    releaseLines();
    return;
  }
  // Only one paragraph can be kept in place at a time: once a repaint range is recorded, the next
  // edited paragraph takes the full relayout.
  const bool nothingInPlaceYet = IsRangeEmpty(actions.RepaintRange);
  document.MarkRelayoutFrom(paragraph);

  constexpr std::uint32_t kBesideFlags = kLineHasBeside | kLineBeside;
  bool inPlace =
      nothingInPlaceYet && !(par.flags & (kParTouchesObstacles | kParHasPageOrColumnBreak));
  const std::int32_t width = par.lines.front()->width;
  for (const TLine* line : par.lines) {
    if (!inPlace) break;
    // Lines of differing width, or lines beside something, depend on their position on the page
    // and cannot be broken again from a single width.
    inPlace = line->width == width && !(line->flags & kBesideFlags);
  }
  if (inPlace) {
    const TParText text = par.GetText();
    for (std::int32_t i = 0; i < text.Length() && inPlace; ++i) {
      // A section break or a note reference affects columns, page setup or the notes on the page,
      // which cannot be settled within one paragraph.
      inPlace = text[i] != kTextSectionBreak && text[i] != kSpecialNoteRefMark;
    }
  }
  if (!inPlace) {
    releaseLines();
    return;
  }

  // Must be taken before ClearLines, which replaces the lines that hold this information.
  std::vector<TPaginatedLineInfo> before;
  before.reserve(par.lines.size());
  for (const TLine* line : par.lines) before.push_back(TPaginatedLineInfo::Of(*line));
  const std::int32_t layoutWidth = before.front().Box->LayoutWidthForPar(paragraph);
  par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  par.ClearLines(true, layoutWidth);

  constexpr std::uint32_t kFittedPicture = 0x4;
  // The boxes below can stay only if nothing moves: three lines of height 276 must become three
  // lines of 276 again. A fourth line, or one of another height, leaves the relayout requested
  // above in force.
  bool same = par.LineCount() == static_cast<std::int32_t>(before.size());
  for (std::size_t k = 0; same && k < before.size(); ++k) {
    const TLine& line = *par.lines[k];
    same = line.height == before[k].Height && !(line.flags & kFittedPicture) &&
           !(before[k].Flags & kFittedPicture);
  }
  if (!same) return;
  for (std::size_t k = 0; k < before.size(); ++k) before[k].Restore(*par.lines[k]);
  // The paragraph fits its old place, so repainting it is enough and the relayout request is
  // withdrawn.
  MakeParRange(actions.RepaintRange, paragraph, 0, par.length);
  actions.RelayoutFromPar = kNone;
  actions.RelayoutFrom = kNone;
}

// ---- Visible pages -------------------------------------------------------------------------

namespace {

std::size_t RowAt(const TPageRowsView& view) {
  const auto& rows = view.RowTops;
  if (rows.empty()) return 0;
  // Finds the last row that starts at or above the window's top. With row tops 0, 16000 and 32000
  // and an origin of 20000 it is row 1; above the first row, or without rows, it is 0.
  auto after = std::upper_bound(rows.begin(), rows.end(), view.OriginY);
  return after == rows.begin() ? 0 : static_cast<std::size_t>(after - rows.begin() - 1);
}

}  // namespace

std::int32_t GetFirstVisiblePage(const TPageRowsView& view) {
  const auto row = static_cast<std::int32_t>(RowAt(view));
  // With two pages across and the first on the right, row 0 holds page 0 alone, so row 1 starts at
  // 2 - 1 = page 1. The lower limit catches row 0, which would give -1.
  return std::max(0, row * view.PagesAcross - (view.FirstPageOnRight ? 1 : 0));
}

std::int32_t GetLastVisiblePage(const TPageRowsView& view) {
  std::size_t row = RowAt(view);
  // A row that starts exactly at the window's bottom edge is not visible yet, hence the strict
  // comparison.
  while (row + 1 < view.RowTops.size() &&
         view.RowTops[row + 1] < view.OriginY + view.WindowHeight) {
    ++row;
  }
  const auto rows = static_cast<std::int32_t>(row) + 1;
  return std::max(0, rows * view.PagesAcross - 1 - (view.FirstPageOnRight ? 1 : 0));
}

// The first page that lies wholly in the window wins. Failing that, it is the one whose top and
// bottom edges are together nearest to the window's. For a window from 1000 to 2000, a page from 0
// to 1200 scores 1800 and one from 1250 to 2450 scores 700, so the second is chosen; on a tie the
// earlier page stays.
std::int32_t MostVisiblePage(const TPageRowsView& view,
                             const std::function<TBoxRect(std::int32_t)>& pageRect) {
  const std::int32_t first = GetFirstVisiblePage(view);
  const std::int32_t last = GetLastVisiblePage(view);
  const std::int32_t top = view.OriginY;
  const std::int32_t bottom = view.OriginY + view.WindowHeight;
  std::int32_t best = first;
  std::int64_t bestDistance = INT64_MAX;
  for (std::int32_t page = first; page <= last; ++page) {
    const TBoxRect rect = pageRect(page);
    if (rect.top >= top && rect.bottom <= bottom) return page;
    const std::int64_t distance =
        std::llabs(std::int64_t{rect.top} - top) + std::llabs(std::int64_t{rect.bottom} - bottom);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = page;
    }
  }
  return best;
}

// ---- Paragraph accessors -------------------------------------------------------------------

std::int32_t GetParLength(const TDoc& document, std::int32_t paragraph) {
  return document.Par(paragraph).length;
}

char16_t GetChar(TDoc& document, std::int32_t paragraph, std::int32_t offset) {
  return document.Par(paragraph).CharAt(offset);
}

// The line belongs to the paragraph, so the pointer holds only until the paragraph's lines are
// cleared or broken again.
TLine* GetLine(TDoc& document, std::int32_t paragraph, std::int32_t line) {
  const TPar& par = document.Par(paragraph);
  Check(line >= 0 && line < par.LineCount(), "line index out of range");
  return par.lines[static_cast<std::size_t>(line)];
}

}  // namespace qm
