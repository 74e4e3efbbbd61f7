// The selection: range ends, the table rules (cells, blocks, rows), merging
// neighbours, adding fragments, collapsed text, complements and the anchor,
// with random selections over a table document keeping the invariants.
#include "layout/SelectionState.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/Shapes.h"
#include "document/TableRows.h"
#include "layout/LayoutTestSupport.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionServices.h"
#include "layout/ViewGeometry.h"

namespace qm::test {
namespace {

// Builds small documents paragraph by paragraph, selects in them and compares the ranges that come
// out with literal text. Row and NewPar lay out table paragraphs in the fixture's document, Sel
// passes two ends to Select, and Shown prints what doc.Selection then holds. The paragraph numbers
// in the expectations follow the order of the building calls, so one more paragraph shifts the
// later ones. The random test has no expected text; ExpectInvariants checks its ranges against
// general rules.
class Selection : public LayoutFixture {
 protected:
  void TearDown() override {
    // The services are set without naming a document, so those a test installed would outlive it
    // and hide paragraphs in the next one.
    SetSelectionServices({});
    LayoutFixture::TearDown();
  }

  // A table row of cells of one paragraph each (a cell "a|b" holds two
  // paragraphs), then its row-end paragraph; each cell 1000 twips wide.
  void Row(std::vector<std::u16string_view> cells) {
    doc.TableRows.push_back(std::make_unique<TTableRow>());
    TTableRow& row = *doc.TableRows.back();
    row.format.cellCount = static_cast<std::int32_t>(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c) {
      row.format.cells[c].rightEdge = static_cast<std::int32_t>(c + 1) * 1000;
      std::u16string_view text = cells[c];
      // Each bar closes one paragraph: "e|f" makes "e" here, with an ordinary paragraph mark, and
      // leaves "f" for the closing paragraph below, the only one to carry the cell end.
      for (std::size_t bar; (bar = text.find(u'|')) != std::u16string_view::npos;) {
        TPar& par = NewPar();
        Fill(par, text.substr(0, bar));
        par.AppendTag(kTagSpecialChar, kSpecialParMark);
        SetAttr(par.format, kParTableLevel, 1);
        text.remove_prefix(bar + 1);
      }
      TPar& cell = NewPar();
      Fill(cell, text);
      cell.AppendTag(kTagCellEnd, 0);
      SetAttr(cell.format, kParTableLevel, 1);
    }
    TPar& end = NewPar();
    end.AppendTag(kTagRowEnd, row.Ref());
    SetAttr(end.format, kParTableLevel, 1);
    doc.SetFlag(kFlagHoldsTables, true);
  }
  TPar& NewPar() {
    // The document already has one paragraph, so the first call takes it; appending at once would
    // leave an empty paragraph 0 and raise each expected number by one.
    TPar& par = firstUsed ? doc.AppendPar() : *doc.Pars.front();
    firstUsed = true;
    return par;
  }

  // The selection as "p.o-p.o" ranges.
  std::string Shown() {
    std::string out;
    for (const TDocRange& r : doc.Selection.Ranges()) {
      if (!out.empty()) out += " ";
      out += std::to_string(r.start.paragraph) + "." + std::to_string(r.start.offset) + "-" +
             std::to_string(r.end.paragraph) + "." + std::to_string(r.end.offset);
    }
    return out;
  }
  void Sel(std::int32_t p0, std::int32_t o0, std::int32_t p1, std::int32_t o1,
           std::uint32_t flags = 0) {
    // Select takes the flags between the two ends, and the end's offset before its paragraph; the
    // swap here lets the tests write both ends as paragraph, offset.
    Select(doc, p0, o0, flags, o1, p1);
  }
};

TEST_F(Selection, RangeEndsAreNormalised) {
  Par(u"abc");   // 0, length 4
  Par(u"defg");  // 1, length 5
  Par(u"hi");    // 2
  struct TCase {
    std::int32_t p0, o0, p1, o1;
    const char* shown;
  };
  // A selection of nothing still prints one range, and it falls back to 0.0-0.0 instead of staying
  // at the 1.0 it was asked for.
  const TCase cases[] = {
      {0, 4, 1, 2, "1.0-1.2"},   // from after a mark: the next paragraph
      {0, 1, 2, 0, "0.1-1.5"},   // to a paragraph's start: the previous one's end
      {2, 1, 0, 2, "0.2-2.1"},   // ends in either order
      {0, 2, 0, 99, "0.2-0.4"},  // offsets clamped
      {0, 1, 7, 0, "0.0-0.0"},   // a paragraph beyond the document
      {1, 0, 1, 0, "0.0-0.0"},   // nothing selected
  };
  for (const TCase& c : cases) {
    Sel(c.p0, c.o0, c.p1, c.o1);
    EXPECT_EQ(Shown(), c.shown) << c.p0 << "." << c.o0 << "-" << c.p1 << "." << c.o1;
  }
}

TEST_F(Selection, TableRangesCoverCellsBlocksOrRows) {
  Par(u"before");             // 0
  Row({u"a", u"b", u"c"});    // 1 2 3, row end 4
  Row({u"d", u"e|f", u"g"});  // 5, 6 7, 8, row end 9
  Row({u"h", u"i", u"j"});    // 10 11 12, row end 13
  Par(u"after");              // 14
  struct TCase {
    const char* name;
    std::int32_t p0, o0, p1, o1;
    const char* shown;
  };
  // Ends in two cells span a rectangle of columns and rows, with one range per row: 2.1 to 8.0 is
  // columns two and three of two rows, so 2.0-3.2 and then 6.0-8.2, with both paragraphs of "e|f".
  // An end outside the table makes the other take whole rows: 6.1 goes back to 5.0, where its row
  // starts.
  const TCase cases[] = {
      {"within one cell", 6, 0, 7, 1, "6.0-7.1"},
      {"a cell's end widens to the cell", 7, 1, 7, 2, "6.0-7.2"},
      {"two neighbouring cells", 1, 0, 2, 1, "1.0-2.2"},
      {"a column", 1, 0, 10, 1, "1.0-1.2 5.0-5.2 10.0-10.2"},
      {"a column of a cell and a cell of two paragraphs", 2, 1, 7, 0, "2.0-2.2 6.0-7.2"},
      {"a block of two by two, each row's cells one range", 2, 1, 8, 0, "2.0-3.2 6.0-8.2"},
      {"from a cell to the text below: whole rows", 6, 1, 14, 2, "5.0-14.2"},
      {"from the text above into a cell", 0, 1, 2, 0, "0.1-4.1"},
  };
  for (const TCase& c : cases) {
    Sel(c.p0, c.o0, c.p1, c.o1);
    EXPECT_EQ(Shown(), c.shown) << c.name;
  }
}

TEST_F(Selection, NeighboursMergeButInTablesOnlyByTheCellAndRowRules) {
  Par(u"ab");
  Par(u"cd");
  Row({u"e", u"f"});  // 2 3, row end 4
  TCompoundFragment fragment;
  fragment.SetCount(0);
  // "ab" has length 3 with its mark, so 0.3 and 1.0 are the same place in the text and the ranges
  // touch.
  fragment.Insert(0, {MakePos(0, 1), MakePos(0, 3)});
  fragment.Insert(1, {MakePos(1, 0), MakePos(1, 1)});
  NormalizeSelection(doc, fragment);
  EXPECT_EQ(fragment.Count(), 1);
  // Two whole cells of one row are one range; a part of a cell and the
  // next cell are two.
  fragment.SetCount(0);
  fragment.Insert(0, {MakePos(2, 0), MakePos(2, 2)});
  fragment.Insert(1, {MakePos(3, 0), MakePos(3, 2)});
  NormalizeSelection(doc, fragment);
  EXPECT_EQ(fragment.Count(), 1);
  fragment.SetCount(0);
  // Neither range is a whole cell: the first starts behind the "e", the second stops before its
  // cell end.
  fragment.Insert(0, {MakePos(2, 1), MakePos(2, 2)});
  fragment.Insert(1, {MakePos(3, 0), MakePos(3, 1)});
  NormalizeSelection(doc, fragment);
  EXPECT_EQ(fragment.Count(), 2);
}

TEST_F(Selection, AddingAFragmentKeepsTheCollectedOnesAndDeselectKeepsTheCaret) {
  Par(u"abcdef");
  Par(u"ghijkl");
  Sel(0, 1, 0, 2);
  // The snapshot collects 0.1-0.2 before the next Select, whose flag then sets the new range
  // beside the collected one instead of replacing it.
  SnapshotSelection(doc);
  Sel(1, 3, 1, 4, kSelectAddFragment);
  EXPECT_EQ(Shown(), "0.1-0.2 1.3-1.4");
  Sel(0, 4, 0, 5);
  EXPECT_EQ(Shown(), "0.4-0.5") << "a replacing selection forgets the collected ones";
  doc.Caret = MakePos(1, 2);
  Deselect(doc, 0);
  EXPECT_FALSE(HasSelection(doc));
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(1, 2)), 0);
}

TEST_F(Selection, TheAnchorStaysWhileExtendingAndSnapsToTheNearerEnd) {
  Par(u"abcdefghij");
  Par(u"klm");
  Sel(0, 2, 0, 5);
  EXPECT_EQ(doc.SelectionAnchor.offset, 2);
  Sel(0, 2, 0, 8);
  EXPECT_EQ(doc.SelectionAnchor.offset, 2) << "inside the new range";
  struct TCase {
    TDocPos anchor, snapped;
  };
  // The selection stays 0.2-0.8 throughout. Anchor 4 is 2 from the start and 4 from the end,
  // anchor 7 is 5 and 1 away, and anchor 5 is 3 from both.
  const TCase cases[] = {
      {MakePos(0, 4), MakePos(0, 2)},  // nearer the start
      {MakePos(0, 7), MakePos(0, 8)},  // nearer the end
      {MakePos(0, 5), MakePos(0, 2)},  // a tie goes to the start
      {MakePos(0, 8), MakePos(0, 8)},  // an end stays
      {MakePos(1, 1), MakePos(0, 2)},  // in no range: the first start
  };
  for (const TCase& c : cases) {
    doc.SelectionAnchor = c.anchor;
    SnapAnchorToSelection(doc);
    EXPECT_EQ(ComparePos(doc.SelectionAnchor, c.snapped), 0) << c.anchor.offset;
  }
}

TEST_F(Selection, StoriesComplementsAndQueries) {
  TPar& first = Par(u"abcdef");
  Par(u"ghij");
  AddNote(first, u"note");
  const std::int32_t note = doc.StoryStart(kStoryFootnotes);
  Sel(0, 1, 0, 2);
  EXPECT_EQ(SelectionStory(doc), kStoryMain);
  SnapshotSelection(doc);
  Sel(note, 0, note, 2, kSelectAddFragment);
  EXPECT_EQ(SelectionStory(doc), 255);
  EXPECT_TRUE(SelectionInSecondaryStory(doc));

  Sel(0, 2, 0, 4);
  doc.Caret = MakePos(0, 4);
  // The complement ends at 1.5, behind the mark of the last main paragraph, and does not run on
  // into the note.
  InvertSelection(doc);
  EXPECT_EQ(Shown(), "0.0-0.2 0.4-1.5") << "the rest of the main text";

  Sel(1, 1, 1, 3);
  EXPECT_TRUE(RangeIsWholeWords(doc, {MakePos(1, 0), MakePos(1, 4)}));
  EXPECT_FALSE(RangeIsWholeWords(doc, doc.Selection.Range(0)));
  EXPECT_TRUE(PosInSelection(doc, MakePos(1, 1)));
  EXPECT_FALSE(PosInSelection(doc, MakePos(1, 3)));
  EXPECT_TRUE(HasSingleSelection(doc));
  EXPECT_EQ(ComparePos(SelStartPos(doc), MakePos(1, 1)), 0);
}

TEST_F(Selection, CollapsedTextIsLeftOutButKeptForCopying) {
  Par(u"Heading");   // 0
  Par(u"body one");  // 1, hidden
  Par(u"body two");  // 2, hidden
  Par(u"next");      // 3
  TSelectionServices services;
  services.collapsedRanges = [](TDoc&) {
    // The range stops at 2.0 but stands for paragraph 2 in full: the last selection below resumes
    // at 3.0.
    return std::vector<TDocRange>{{MakePos(1, 0), MakePos(2, 0)}};
  };
  services.collapsedHeadingOf = [](TDoc&, std::int32_t paragraph) {
    return paragraph == 1 || paragraph == 2 ? 0 : kNone;
  };
  SetSelectionServices(services);
  // This takes the whole heading, length 8 with its mark. The visible selection stays at that,
  // while the view's second fragment reaches on into the hidden paragraph 2.
  Sel(0, 0, 0, 8);
  EXPECT_EQ(Shown(), "0.0-0.8");
  const TCompoundFragment& withCollapsed = ViewOf(doc).SelectionWithCollapsed;
  ASSERT_EQ(withCollapsed.Count(), 1);
  EXPECT_EQ(withCollapsed.Range(0).end.paragraph, 2);
  Sel(0, 3, 3, 2);
  EXPECT_EQ(Shown(), "0.3-0.8 3.0-3.2") << "the hidden paragraphs are not selected";
}

TEST_F(Selection, PicturesRowsFieldsAndNotesInRanges) {
  TPar& text = Par(u"ab");  // 0
  doc.Shapes.push_back(std::make_unique<TShape>());
  const std::size_t mark = text.CharStreamOffset(text.length - 1);
  InsertFormatChange(text.content, mark, kTagShape, doc.Shapes.back()->Ref());
  // The insertion is given only the content, so the length is raised by hand from 3 to 4, and the
  // flag is cleared so that the formats are resolved again with the new tag.
  text.length += 1;
  text.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  Row({u"c", u"d"});           // 1 2, row end 3
  TPar& after = Par(u"efgh");  // 4
  TField* bookmark = NewField(kFieldBookmark);
  bookmark->start = MakePos(2, 0);
  bookmark->end = MakePos(4, 2);
  AddNote(after, u"note text");
  const std::int32_t note = doc.StoryStart(kStoryFootnotes);

  const TDocRange picture{MakePos(0, 2), MakePos(0, 3)};
  EXPECT_TRUE(RangeIsInlineShape(doc, picture));
  Sel(0, 0, 0, 3);
  std::vector<TShape*> shapes;
  EXPECT_EQ(CollectSelectedPictures(doc, &shapes, nullptr, kCollectPictures), 1);
  EXPECT_EQ(shapes.front(), doc.Shapes.back().get());
  EXPECT_EQ(ShapeAt(doc, MakePos(0, 2)), doc.Shapes.back().get());

  // Starting at 2.0 leaves out the cell "c" while the range runs past the row's end, so the row is
  // cut; 1.0 to 3.1 holds all of it.
  EXPECT_TRUE(RangeCutsTableRow(doc, {MakePos(2, 0), MakePos(4, 1)}));
  EXPECT_FALSE(RangeCutsTableRow(doc, {MakePos(1, 0), MakePos(3, 1)}));
  EXPECT_FALSE(RangeCutsTableRow(doc, {MakePos(1, 0), MakePos(1, 1)})) << "inside one cell";
  EXPECT_TRUE(RangeHasRowEndMark(doc, {MakePos(1, 0), MakePos(3, 1)}));
  EXPECT_FALSE(RangeHasRowEndMark(doc, {MakePos(1, 0), MakePos(1, 1)}));

  // The bookmark from the table into the text below meets a range that
  // holds only one of its ends.
  EXPECT_TRUE(RangeMeetsFields(doc, {MakePos(4, 0), MakePos(4, 4)}, false, nullptr));
  // Both bookmark ends, 2.0 and 4.2, lie inside this range, so it is not cut; passing true in the
  // next call counts fields wholly inside as well.
  EXPECT_FALSE(RangeMeetsFields(doc, {MakePos(0, 0), MakePos(4, 4)}, false, nullptr));
  EXPECT_TRUE(RangeMeetsFields(doc, {MakePos(0, 0), MakePos(4, 4)}, true, nullptr));

  // The note's end is the position before its final mark, so the range that includes it runs one
  // further.
  const std::int32_t noteEnd = doc.Par(note).length - 1;
  EXPECT_TRUE(PosAtNoteEnd(doc, MakePos(note, noteEnd)));
  EXPECT_TRUE(RangeIncludesNoteEnd(doc, {MakePos(note, 2), MakePos(note, noteEnd + 1)}));
  EXPECT_FALSE(RangeIncludesNoteEnd(doc, {MakePos(note, 0), MakePos(note, 2)}));
  EXPECT_EQ(CollectNotes(doc, kStoryFootnotes).size(), 1u);
}

// The selection's invariants after any Select over a table document.
void ExpectInvariants(const TDoc& doc, const std::string& trace) {
  const TCompoundFragment& s = doc.Selection;
  for (int i = 0; i < s.Count(); ++i) {
    const TDocRange& r = s.Range(i);
    ASSERT_LE(ComparePos(r.start, r.end), 0) << trace;
    ASSERT_LE(r.end.offset, doc.Par(r.end.paragraph).length) << trace;
    if (i > 0) {
      ASSERT_LT(ComparePos(s.Range(i - 1).end, r.start), 0) << trace << " sorted, apart";
    }
    const bool startIn = IsTablePar(doc, r.start.paragraph);
    const bool endIn = IsTablePar(doc, r.end.paragraph);
    // CellFirstPar is asked only once both ends are known to be table paragraphs. Ends with the
    // same first paragraph share a cell, where any part may be selected.
    const bool oneCell = startIn && endIn &&
                         CellFirstPar(doc, r.start.paragraph) == CellFirstPar(doc, r.end.paragraph);
    if (oneCell) continue;
    // Beyond one cell, a range may start only at a cell's beginning: a start in "hh" of "gg|hh"
    // fails, because that cell's first paragraph is "gg".
    if (startIn) {
      ASSERT_EQ(r.start.offset, 0) << trace;
      ASSERT_EQ(CellFirstPar(doc, r.start.paragraph), r.start.paragraph) << trace << " a cell";
    }
    if (endIn) {
      ASSERT_EQ(r.end.offset, doc.Par(r.end.paragraph).length) << trace;
      ASSERT_TRUE(EndsCell(doc, r.end.paragraph)) << trace << " a cell's or row's end";
    }
  }
}

TEST_F(Selection, RandomSelectionsOverTablesKeepTheInvariants) {
  Par(u"intro text");
  Row({u"aa", u"bb|cc", u"dd"});
  Row({u"ee", u"ff", u"gg|hh"});
  Par(u"middle");
  Row({u"ii", u"jj"});
  Row({u"kk", u"ll"});
  Par(u"end");
  // The fixed seed and the plain remainders below give the same selections on each run, so a
  // failure can be repeated from its trace.
  std::mt19937 random(7);
  const std::int32_t pars = doc.ParCount();
  for (int i = 0; i < 2000; ++i) {
    const std::int32_t p0 = static_cast<std::int32_t>(random() % pars);
    const std::int32_t p1 = static_cast<std::int32_t>(random() % pars);
    // One more than the length lets the offset fall behind the mark too, where a start moves on to
    // the next paragraph.
    const std::int32_t o0 = static_cast<std::int32_t>(random() % (doc.Par(p0).length + 1));
    const std::int32_t o1 = static_cast<std::int32_t>(random() % (doc.Par(p1).length + 1));
    const bool add = random() % 4 == 0;
    // Successive adds pile up ranges until a draw without the flag replaces them, so merging can
    // meet more than two at a time.
    if (add) SnapshotSelection(doc);
    Sel(p0, o0, p1, o1, add ? std::uint32_t{kSelectAddFragment} : 0u);
    ExpectInvariants(doc, std::to_string(p0) + "." + std::to_string(o0) + "-" + std::to_string(p1) +
                              "." + std::to_string(o1) + (add ? " added" : ""));
    // An ASSERT returns only from ExpectInvariants, not from this loop; without the check, later
    // draws would go on after the first failure.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace qm::test
