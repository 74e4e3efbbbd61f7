// Shared by the box, filling and pagination tests: a deterministic line
// breaker (every character 100 twips wide, every line 240 twips high) and a
// fixture that builds documents of paragraphs, sections, notes and headers
// on small pages whose capacity in lines and characters is easy to count.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/LineBreakerInterface.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "layout/Boxes.h"
#include "layout/LineLayout.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "support/HeadlessDocWindow.h"

namespace qm::test {

// Lines break after spaces (which may hang past the width) and after column,
// line and page breaks; a page break keeps the paragraph's last character on
// its line. A word longer than the line is cut. A line holding '^' is twice
// as high. The first line carries the paragraph's space above, the last its
// space below, as the real breaker does.
class TGridBreaker : public ILineBreaker {
 public:
  static constexpr std::int32_t kCharWidth = 100;
  static constexpr std::int32_t kLineHeight = 240;

  void SetRunningFormat(const TPar&, const TFontFormat& format) override { running_ = format; }
  TFontFormat RunningFormat() const override { return running_; }
  TFontFormat ParCharFormatAt(TPar&, std::int32_t) override {
    TFontFormat format;
    SetDefaultCharFormatWithFont(format);
    return format;
  }

  void BreakLine(TLine& line, TLineCursor& cursor, const TParText&, TWrapContext* c) override {
    // As the real breaker does: a pooled line must not keep the character
    // positions of its last use, which table row ends measure.
    LineLayoutOf(line) = TLineLayout{};
    const TPar& par = *line.paragraph;
    const std::size_t end = cursor.position + static_cast<std::size_t>(cursor.bytesLeft);
    struct TChar {
      char16_t unit;
      std::size_t start, end;
    };
    std::vector<TChar> chars;
    TContentWalker walker(par.content, cursor.position);
    for (TStreamItem item; walker.Offset() < end && walker.Next(item);) {
      if (item.IsCharacter()) chars.push_back({PlainTextUnit(item), item.offset, item.End()});
    }
    std::int64_t capacity = dropCap_ ? 1 << 20 : std::max(1, line.width / kCharWidth);
    std::int32_t obstacleRight = -1;
    if (c) {
      std::int32_t limit = c->rightLimit;
      const TWrapRect band{c->x, c->rowTop, c->rightLimit, c->rowTop + kLineHeight};
      for (const TWrapRect& o : c->obstacles) {
        if (!Intersects(band, o)) continue;
        if (o.left <= c->x) {
          c->x = o.right;
          return;
        }
        if (o.left < limit) limit = o.left, obstacleRight = o.right;
      }
      capacity = (limit - c->x) / kCharWidth;
    }

    std::size_t taken = 0, opportunity = 0;
    std::size_t bytesEnd = end, opportunityEnd = 0;
    bool endedByBreak = false;
    for (std::size_t k = 0; k < chars.size(); ++k) {
      const TChar& ch = chars[k];
      const bool space = ch.unit == u' ';
      if (!space && static_cast<std::int64_t>(taken) + 1 > capacity) {
        if (opportunity > 0) {
          taken = opportunity;
          bytesEnd = opportunityEnd;
        } else if (c) {
          std::int32_t word = 0;
          while (word < static_cast<std::int32_t>(chars.size()) && chars[word].unit != u' ') ++word;
          c->probeWidth = std::max(c->probeWidth, word * kCharWidth);
          c->probeHeight = std::max(c->probeHeight, kLineHeight);
          c->x = obstacleRight >= 0 ? obstacleRight : c->rightLimit;
          return;
        } else if (taken == 0) {
          taken = 1;
          bytesEnd = ch.end;
        } else {
          bytesEnd = ch.start;
        }
        break;
      }
      ++taken;
      bytesEnd = ch.end;
      if (space) opportunity = taken, opportunityEnd = ch.end;
      if (ch.unit == kSpecialColumnBreak || ch.unit == kSpecialLineBreak ||
          ch.unit == kSpecialPageBreak) {
        if (ch.unit == kSpecialPageBreak && k + 2 == chars.size() &&
            chars.size() == static_cast<std::size_t>(par.length - line.firstChar)) {
          ++taken;
          bytesEnd = chars[k + 1].end;
        }
        endedByBreak = true;
        break;
      }
    }
    if (taken == chars.size() || chars[taken].start >= end) bytesEnd = end;
    line.charCount = static_cast<std::int32_t>(taken);
    line.streamLength = static_cast<std::uint32_t>(bytesEnd - cursor.position);
    cursor.bytesLeft -= static_cast<std::int32_t>(bytesEnd - cursor.position);
    cursor.position = static_cast<std::uint32_t>(bytesEnd);
    if (c) {
      c->segments.back().right = c->x + static_cast<std::int32_t>(taken) * kCharWidth;
      for (TWrapRect& segment : c->segments) segment.bottom = c->rowTop + kLineHeight;
      c->x = endedByBreak || obstacleRight < 0 ? c->rightLimit : obstacleRight;
    }
  }

  void ApplyAlignment(TLine& line, const TParText& text) override {
    const TPar& par = *line.paragraph;
    bool tall = false;
    for (std::int32_t i = line.firstChar; i < line.firstChar + line.charCount; ++i) {
      tall = tall || text[i] == u'^';
    }
    if (line.flags & kLineDropCap) {
      line.height = 3 * kLineHeight;
      return;
    }
    line.height = tall ? 2 * kLineHeight : kLineHeight;
    const bool first = line.index == 0 || (line.index == 1 && (par.lines[0]->flags & kLineDropCap));
    if (first) line.height += par.spacingAbove;
    if (line.index == par.LineCount() - 1) line.height += par.spacingBelow;
  }

  void SetDropCapMeasuring(TDoc&, bool on) override { dropCap_ = on; }
  std::int32_t MeasuredWidth(const TLine& line) override { return line.charCount * kCharWidth; }

 private:
  TFontFormat running_{};
  bool dropCap_ = false;
};

class LayoutFixture : public ::testing::Test {
 protected:
  TDoc doc;
  TGridBreaker breaker;
  bool firstUsed = false;

  LayoutFixture() = default;
  // The document gets a window from the installed window service.
  explicit LayoutFixture(bool withWindow) : doc(withWindow) {}

  // A document made for editing is shown: its view updates it after every
  // operation.
  void SetUp() override {
    SetLineBreaker(&breaker);
    if (doc.ForEditing()) ViewOf(doc);
  }
  // Every box of the test's document is gone once its layout is and
  // the pools are emptied.
  void TearDown() override {
    doc.LayoutState.reset();
    SetLineBreaker(nullptr);
    TrimBoxPools();
    EXPECT_EQ(LiveBoxCount(), 0);
  }

  // The page of the last section (and of every section made later) holds
  // `lines` lines of `chars` characters; no header or footer room.
  void SetPage(std::int32_t lines, std::int32_t chars) {
    for (auto& section : doc.Sections) SetPageOf(*section, lines, chars);
  }
  static void SetPageOf(TSection& section, std::int32_t lines, std::int32_t chars) {
    TPageParams& page = section.pageSetup;
    page.topMargin = page.bottomMargin = 1440;
    page.leftMargin = page.rightMargin = 1440;
    page.pageHeight = 2880 + lines * TGridBreaker::kLineHeight;
    page.pageWidth = 2880 + chars * TGridBreaker::kCharWidth;
    page.textWidth = chars * TGridBreaker::kCharWidth;
  }

  // A main-text paragraph ending with its mark, whose characters below 32
  // are special characters and U+FFFC an inline picture.
  TPar& CodedPar(std::u16string_view text) {
    TPar& par = firstUsed ? doc.AppendPar() : *doc.Pars.front();
    firstUsed = true;
    for (const char16_t c : text) {
      if (c < 32) {
        par.AppendTag(kTagSpecialChar, c);
      } else if (c == u'\uFFFC') {
        doc.Shapes.push_back(std::make_unique<TShape>());
        par.AppendTag(kTagShape, doc.Shapes.back()->Ref());
      } else {
        par.AppendText(std::u16string(1, c));
      }
    }
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    return par;
  }

  // The document again as new: one empty main-text paragraph, nothing laid out.
  void StartOver() {
    doc.LayoutState.reset();
    doc.Pars.resize(1);
    doc.Pars.front() = doc.NewPar();
    doc.StoryLen = {1, 0, 0, 0};
    doc.SetFlag(kFlagPaginationComplete, false);
    firstUsed = false;
  }

  // A main-text paragraph: "|" page break, "/" line break, "#" column
  // break; it ends with a paragraph mark.
  TPar& Par(std::u16string_view text) {
    TPar& par = firstUsed ? doc.AppendPar() : *doc.Pars.front();
    firstUsed = true;
    Fill(par, text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    return par;
  }

  static void Fill(TPar& par, std::u16string_view text) {
    for (char16_t unit : text) {
      if (unit == u'|') {
        par.AppendTag(kTagSpecialChar, kSpecialPageBreak);
      } else if (unit == u'/') {
        par.AppendTag(kTagSpecialChar, kSpecialLineBreak);
      } else if (unit == u'#') {
        par.AppendTag(kTagSpecialChar, kSpecialColumnBreak);
      } else {
        par.AppendText(std::u16string(1, unit));
      }
    }
  }

  // A table row of cells holding the texts, each cell 1000 twips wide.
  TTableRow& TableRow(std::vector<std::u16string_view> texts) {
    doc.TableRows.push_back(std::make_unique<TTableRow>());
    TTableRow& row = *doc.TableRows.back();
    row.format.cellCount = static_cast<std::int32_t>(texts.size());
    for (std::size_t c = 0; c < texts.size(); ++c) {
      row.format.cells[c].rightEdge = 1000 * static_cast<std::int32_t>(c + 1);
      TPar& cell = firstUsed ? doc.AppendPar() : *doc.Pars.front();
      firstUsed = true;
      Fill(cell, texts[c]);
      cell.AppendTag(kTagCellEnd, 0);
      SetFormat(cell, kParTableLevel, 1);
    }
    TPar& end = doc.AppendPar();
    end.AppendTag(kTagRowEnd, row.Ref());
    SetFormat(end, kParTableLevel, 1);
    return row;
  }

  // A paragraph of exactly n lines on a page of `chars` characters per line.
  TPar& Lines(int n, std::int32_t chars) {
    std::u16string text;
    for (int i = 0; i < n; ++i) {
      text += std::u16string(static_cast<std::size_t>(chars - 1), u'x');
      text += i + 1 < n ? u" " : u"";
    }
    return Par(text);
  }

  // A paragraph ending with a section break that closes a section with the
  // break type and columns (the paragraphs after it belong to the next one).
  TSection& SectionBreakPar(std::u16string_view text, std::int32_t breakType,
                            std::int32_t columns = 1) {
    auto section = std::make_unique<TSection>(&doc);
    section->SetDefaults();
    section->pageSetup = doc.Sections.back()->pageSetup;
    section->format.breakType = breakType;
    section->format.columnCount = columns;
    TSection& result = *section;
    doc.Sections.insert(doc.Sections.end() - 1, std::move(section));
    TPar& par = firstUsed ? doc.AppendPar() : *doc.Pars.front();
    firstUsed = true;
    Fill(par, text);
    par.AppendTag(kTagSectionBreak, result.Ref());
    doc.SetFlag(kFlagSectionBoundsDirty, true);
    return result;
  }

  static void SetFormat(TPar& par, int attribute, std::int32_t value) {
    SetAttr(par.format, attribute, value);
    par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  }

  // A paragraph of another story appended at that story's end.
  TPar& StoryPar(int story, std::u16string_view text) {
    const std::int32_t at = doc.StoryStart(story) + doc.StoryLen[static_cast<std::size_t>(story)];
    doc.Pars.insert(doc.Pars.begin() + at, doc.NewPar());
    ++doc.StoryLen[static_cast<std::size_t>(story)];
    for (std::int32_t i = 0; i < doc.ParCount(); ++i)
      doc.Pars[static_cast<std::size_t>(i)]->cachedIndex = i;
    TPar& par = doc.Par(at);
    Fill(par, text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    return par;
  }

  TField* NewField(int kind) {
    doc.Fields.push_back(NewFieldOfKind(kind));
    return doc.Fields.back().get();
  }

  // A floating shape `width` × `height` twips (square wrapping, no distance
  // from text) anchored at the paragraph's character.
  TShape& AnchorShape(TPar& par, std::int32_t charIndex, std::int32_t width, std::int32_t height) {
    doc.Shapes.push_back(std::make_unique<TShape>());
    TShape& shape = *doc.Shapes.back();
    shape.props.wrapType = kWrapSquare;
    shape.props.Set(kPropWrapDistLeft, 0);
    shape.props.Set(kPropWrapDistRight, 0);
    shape.props.floatRect = {0, 0, width, height};
    TField* anchor = NewField(kFieldShapeAnchor);
    anchor->shape = &shape;
    shape.anchor = anchor;
    const std::size_t at = par.CharStreamOffset(charIndex);
    InsertFormatChange(par.content, at, kTagFieldEnd, anchor->Ref());
    InsertFormatChange(par.content, at, kTagFieldStart, anchor->Ref());
    par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
    return shape;
  }

  // A footnote (or endnote) whose reference stands just before the main
  // paragraph's mark and whose text is one paragraph at the end of its note
  // story. Add the main text first, then footnotes, then endnotes.
  TField* AddNote(TPar& owner, std::u16string_view text, bool endnote = false) {
    const int story = endnote ? kStoryEndnotes : kStoryFootnotes;
    TPar& notePar = StoryPar(story, text);
    TField* noteText = NewField(kFieldNoteText);
    noteText->noteKind = endnote ? kEndnote : kFootnote;
    const std::int32_t index = notePar.Index();
    noteText->start = MakePos(index, 0);
    noteText->end = MakePos(index, notePar.length);
    TField* reference = NewField(kFieldNoteReference);
    reference->flags |= kFieldAutoNumbered;
    reference->linked = noteText;
    noteText->linked = reference;
    const std::size_t at = owner.CharStreamOffset(owner.length - 1);
    InsertFormatChange(owner.content, at, kTagFieldEnd, reference->Ref());
    InsertFormatChange(owner.content, at, kTagSpecialChar, kSpecialNoteRefMark);
    InsertFormatChange(owner.content, at, kTagFieldStart, reference->Ref());
    owner.length += 1;
    owner.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
    return reference;
  }

  // A header or footer of the section in the slot, of the given paragraphs.
  TField* AddHeaderFooter(TSection& section, int slot, std::vector<std::u16string_view> texts) {
    TField* field = NewField(kFieldHeaderFooter);
    std::int32_t first = -1, last = -1;
    for (std::u16string_view text : texts) {
      last = StoryPar(kStoryHeadersFooters, text).Index();
      if (first < 0) first = last;
    }
    field->start = MakePos(first, 0);
    field->end = MakePos(last, doc.Par(last).length);
    section.SetHeaderFooter(slot, field);
    return field;
  }

  void PaginateAll() { Paginate(doc, 0, 0x7FFFFFFF); }

  // The main-text paragraph index and line index of every page's first
  // main-text line; "-" for a page without one.
  std::vector<std::string> PageStarts() {
    std::vector<std::string> starts;
    for (TPage* page : Pages(doc)) {
      const TLine* line = page->FirstLine(StoryBit(kStoryMain));
      starts.push_back(line ? std::to_string(line->paragraph->Index()) + "." +
                                  std::to_string(line->index)
                            : "-");
    }
    return starts;
  }

  // Lines of the paragraph on each page.
  std::vector<int> LinesPerPage(const TPar& par) {
    std::vector<int> counts(Pages(doc).size(), 0);
    for (const TLine* line : par.lines) {
      if (!line->box) continue;
      const TBox* box = BoxOfLine(*line);
      ++counts[static_cast<std::size_t>(box->Page->PageIndex)];
    }
    return counts;
  }
};

// A shown document of one-line paragraphs, ten lines to a page, in a
// headless window of 400 × 300 pixels (less than one page) that scrolls
// only when the caret leaves it; the view options are restored afterwards.
class ShownPagesFixture : public qm::testing::TWithHeadlessWindows, public LayoutFixture {
 protected:
  ShownPagesFixture() : LayoutFixture(true) {}

  void SetUp() override {
    LayoutFixture::SetUp();
    savedOptions_ = ViewOptions();
    ViewOptions().scrolling = 3;
    Window().width = 400;
    Window().height = 300;
    SetPage(10, 20);
  }
  void TearDown() override {
    ViewOptions() = savedOptions_;
    LayoutFixture::TearDown();
  }

  qm::testing::THeadlessDocWindow& Window() { return qm::testing::HeadlessWindowOf(doc); }
  void ShortPars(int count) {
    for (int i = 0; i < count; ++i) Par(u"abc");
  }

 private:
  TDisplayOptions savedOptions_;
};

}  // namespace qm::test
