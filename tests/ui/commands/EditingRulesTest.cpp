// The enabled rules of the editing ranges (editing and inserting, paragraphs
// and lists, characters, pictures, sections and tables): each rule once
// enabled and once disabled, in a world built for the row.
#include <gtest/gtest.h>

#include "core/Styles.h"
#include "document/Fields.h"
#include "layout/Pagination.h"
#include "ui/RuleWorld.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/ClipLibrary.h"
#include "ui/commands/StrEditDialog.h"

namespace qm::test {
namespace {

using W = TRuleWorld;

// Two footnotes whose texts are both selected in the footnote story.
void TwoNotesSelected(W& w) {
  // The notes are made before the paragraph because their reference marks go into its text. The
  // body then reads "a", mark one, "b", mark two.
  const W::TNote first = w.Note(u"one");
  const W::TNote second = w.Note(u"two");
  w.P(u"a" + W::RefMarks(first) + u"b" + W::RefMarks(second));
  // Footnote paragraphs are addressed by the same kind of paragraph number as the body, so the
  // start of the story is asked for only after the body paragraph is in.
  const std::int32_t notes = w.doc.StoryStart(kStoryFootnotes);
  // The range runs from the start of the first note's paragraph to offset 2 in the next one, which
  // is the second note. Touching both is enough for the reason "multiple notes selected"; the
  // second text need not be selected to its end.
  w.Sel(notes, 0, notes + 1, 2);
}

// A bookmark over "ab", and the count highlighted in the bookmark panel.
void Bookmark(W& w, int highlighted) {
  // The object comes first because the markup refers to it by number: "[0" opens and "]0" closes
  // object 0, the first one made. The marks take no text positions, so the bookmark covers offsets
  // 0 to 2 of "ab cd".
  w.Object(kFieldBookmark)->text = u"mark";
  w.P(u"[0ab]0 cd");
  // The rows use three counts: 0 for nothing highlighted, 1 for a single bookmark, and 2 for the
  // refusal of a multiple choice. The count is independent of the bookmark in the text, which
  // exists in each case.
  w.context->panels.bookmarksHighlighted = highlighted;
}

// A locked fragment over "ab" of "ab cd".
void Locked(W& w) {
  // This is object 0 for the markup in the next line, so it has to be made before the paragraph
  // that names it.
  w.Object(kFieldLockedRange);
  w.P(u"[0ab]0 cd");
}

// The Clip Library and Bookmarks panels and the one-line editor are there;
// what the panels highlight is the world's.
struct TInstalledClipPanel {
  // The hooks are set outside the world of a row, so one instance serves the whole table of rows.
  // The constructor and destructor touch the same three hooks; a hook added to one needs its
  // counterpart in the other.
  TInstalledClipPanel() {
    TClipLibraryPanel panel;
    // The row's context flags decide whether a clip counts as selected. This function gives a
    // fixed path, whatever the row has set.
    panel.selectedClip = [] { return std::u16string(u"/clips/a.rtf"); };
    SetClipLibraryPanel(std::move(panel));
    // The editor returns false and leaves the text alone. The rows test whether a command is
    // enabled, so it is enough that an editor is installed.
    SetStrEditDialog([](const std::string&, std::u16string&, int, const TStrEditCheck&) {
      return false;
    });
    SetBookmarkPanelRunner([](std::int32_t) {});
  }
  ~TInstalledClipPanel() {
    // The hooks are replaced by empty ones, not by what was installed before. Two instances with
    // overlapping lifetimes would therefore leave the outer one without its hooks as soon as the
    // inner one ends.
    SetBookmarkPanelRunner({});
    SetClipLibraryPanel({});
    SetStrEditDialog({});
  }
};

TEST(EditingRulesTest, EditingAndInserting) {
  // The object needs a name: an unnamed temporary would be destroyed at the end of this statement,
  // and the hooks would be empty again before ExpectRules gets the rows.
  const TInstalledClipPanel clipPanel;
  // A row holds the command number, the function that prepares the world, and the expected reason
  // for being disabled; nullptr stands for an enabled command. Setups without captures and plain
  // functions such as TwoNotesSelected both fit. Building the array runs no setup, so what a setup
  // changes takes effect only once ExpectRules has the rows.
  const TRuleCase cases[] = {
      {3485, [](W& w) { w.NoDocument(); }, nullptr},
      {4236, [](W& w) { w.NoDocument(); }, nullptr},
      {3460,
       [](W& w) {
         // Both settings are needed. The next row sets the pointer alone and expects the reason
         // that the Daderu Vavi is empty or not loaded.
         w.context->daderuVavi = &w.doc;
         w.context->daderuVaviHoldsContent = true;
       },
       nullptr},
      {3460, [](W& w) { w.context->daderuVavi = &w.doc; },
       "the Daderu Vavi is empty or not loaded"},
      {5210,
       [](W& w) {
         // There is no document on purpose: the command is expected to be enabled from the state
         // of the panel alone, with the panel and its tab shown and a clip selected.
         w.NoDocument();
         w.context->panels.shown = true;
         w.context->panels.clipLibraryTabShown = true;
         w.context->panels.clipSelected = true;
       },
       nullptr},
      {5213, [](W& w) { w.context->panels.clipSelected = true; },
       "no clip selected in the Rorizuz Oziva above"},
      {3002, [](W& w) { w.Plain(); }, nullptr},
      {3002, [](W& w) { w.SelectObject(); }, kObjects},
      {3081, [](W& w) { w.EditHeader(); }, kHeaderFooter},
      {3022,
       [](W& w) {
         w.NoteDoc();
         // The caret stands in the text of the note, not at its mark in the body. It is this
         // position that gives the reason for notes.
         w.Caret(w.doc.StoryStart(kStoryFootnotes), 1);
       },
       kNotes},
      {3805, [](W& w) { w.doc.ViewMode = 1; }, kNotPrintLayout},
      {3810, [](W& w) { w.doc.ViewMode = 1; }, nullptr},
      {3200, [](W& w) { w.SelectObject(); }, nullptr},
      {3740, [](W& w) { w.NoDocument(); }, kNoDocument},
      {3340, [](W& w) { w.PlainSelected(); }, nullptr},
      {3340, [](W& w) { w.SelectObject(); }, nullptr},
      {3420, [](W& w) { w.Plain(); }, kNothingSelected},
      {5250,
       [](W& w) {
         // The rows of this table take three paragraphs: the cells at 1 and 2 with the row end at
         // 3, then the cells at 4 and 5 with the row end at 6. Many later rows rely on these
         // numbers; here the selection lies on the first row end.
         w.Table();
         w.Sel(3, 0, 3, 1);
       },
       kRowEnds},
      {3440, [](W& w) { w.PlainSelected(); }, nullptr},
      {3445, [](W& w) { w.DaderuVavi(); }, kDaderuVavi},
      {3480,
       [](W& w) {
         // The Daderu Vavi is a document other than the active one here, and it has content.
         // Without these two settings the next row expects the command to be refused.
         w.context->daderuVavi = &w.second;
         w.context->daderuVaviHoldsContent = true;
       },
       nullptr},
      {3480, [](W& w) { w.Plain(); }, "the Daderu Vavi is empty or not loaded"},
      {3480, [](W& w) { w.DaderuVavi(); }, kDaderuVavi},
      {3500, [](W& w) { w.PlainSelected(); }, nullptr},
      {3500, [](W& w) { w.Plain(); }, kNothingSelected},
      {3500,
       [](W& w) {
         w.NoteDoc();
         const std::int32_t note = w.doc.StoryStart(kStoryFootnotes);
         // The length of a paragraph counts its mark, so a selection from 0 to the length takes in
         // the mark that ends the note. Ending one position earlier would leave the mark out and
         // miss the reason tested here.
         w.Sel(note, 0, note, w.doc.Par(note).length);
       },
       "the selection includes the last paragraph mark of a footnote/endnote"},
      {3510, [](W& w) { w.Plain(); }, nullptr},
      {3510, [](W& w) { w.FormatBrushOn(); }, kBrush},
      {3511, [](W&) { FormatBrush().charFormat[kCharBold] = 1; }, nullptr},
      {3511, [](W& w) { w.Plain(); }, "no font or paragraph format was previously copied"},
      {3595, [](W& w) { w.Plain(); }, nullptr},
      {3595, [](W& w) { w.Text({u" indented"}); },
       "the first selected paragraph is blank, or begins with a space or special character"},
      {3595, [](W& w) { w.Table(); }, "the selection contains tables"},
      {3669, [](W& w) { w.context->find.recentSearchesOrReplacements = true; }, nullptr},
      {3669, [](W& w) { w.Plain(); }, kNoReason},
      {3670, [](W& w) { w.Plain(); }, nullptr},
      {3670, [](W& w) { w.context->find.wildcards = true; }, kNoReason},
      {3678, [](W& w) { w.context->find.currentSearch = true; }, nullptr},
      {3678, [](W& w) { w.Plain(); }, kNoReason},
      {3679, [](W& w) { w.context->find.savedSearches = true; }, nullptr},
      {3679, [](W& w) { w.Plain(); }, kNoReason},
      {3700,
       [](W& w) {
         // The "#" makes the difference: it stands for a picture within the text, at offset 1, and
         // the selection from 0 to 3 includes it. The next row selects plain text and is refused.
         w.Text({u"a#b"});
         w.Sel(0, 0, 0, 3);
       },
       nullptr},
      {3700, [](W& w) { w.PlainSelected(); }, kNoReason},
      {3840, [](W& w) { w.Done(); }, nullptr},
      {3880, [](W& w) { w.Undone(); }, "there is no operation to undo"},
      {3860, [](W& w) { w.Undone(); }, nullptr},
      {3900, [](W& w) { w.Done(); }, "there is no operation to redo"},
      {3920,
       [](W& w) {
         w.Plain();
         // The range starts in paragraph 0 and ends in paragraph 1. Two paragraphs are what the
         // command needs, as the next row shows with its reason for a single one.
         w.Sel(0, 2, 1, 2);
       },
       nullptr},
      {3920, [](W& w) { w.PlainSelected(); }, "single paragraph selected"},
      {3920, [](W& w) { w.Plain(); }, kNothingSelected},
      {3920,
       [](W& w) {
         w.Plain();
         // The second range alone spans paragraphs 1 and 2, so there is more than one paragraph to
         // work on. The refusal can then come only from there being two ranges.
         Select(w.doc, {R(0, 0, 0, 2), R(1, 0, 2, 2)});
       },
       "the active document contains multiple selection"},
      {3920,
       [](W& w) {
         w.Table();
         // The selection starts in the text before the table, at paragraph 0, and ends in the
         // first cell, at paragraph 1. Reaching into the table is enough for the refusal.
         w.Sel(0, 2, 1, 1);
       },
       "the selection contains tables"},
      {3920, TwoNotesSelected, "multiple notes selected"},
      {3925, [](W& w) { w.Plain(); }, nullptr},
      {3925, [](W& w) { w.SelectObject(); }, kObjects},
      {3930,
       [](W& w) {
         w.Plain();
         w.Sel(0, 0, 2, 1);
       },
       nullptr},
      {3931,
       [](W& w) {
         w.Plain();
         w.Sel(0, 0, 2, 1);
         // The selection is the same as in the row above, which is enabled. The flag for collapsed
         // headings is what brings the reason.
         w.context->folds.selectionHoldsCollapsed = true;
       },
       "selection contains collapsed headings"},
      {3930,
       [](W& w) {
         // The bar in the text puts a break inside the first paragraph, and the selection from
         // paragraph 0 to paragraph 1 runs over it.
         w.Par(u"al|pha");
         w.P(u"beta");
         w.Sel(0, 0, 1, 1);
       },
       "the selection contains page, column or section breaks"},
      {3930,
       [](W& w) {
         w.Object(kFieldBookmark)->text = u"long";
         // The bookmark opens in paragraph 0 and closes in paragraph 2, while the selection ends
         // in paragraph 1. The selection thus holds the start of the bookmark without its end,
         // which makes the bookmark a complex one for this rule.
         w.Text({u"a[0b", u"c", u"d]0e"});
         w.Sel(0, 0, 1, 1);
       },
       "the selection contains complex bookmarks and fields"},
      {3980, [](W& w) { w.PlainSelected(); }, nullptr},
      {4035, [](W& w) { w.Plain(); }, kNothingSelected},
      {4040,
       [](W& w) {
         w.Plain();
         w.Caret(0, 2);
         // The option lets the command work from a caret, here inside the first word. It is set
         // through a global accessor and not through the world, so it must not last beyond this
         // row: other rows expect a caret to be refused as no selection.
         FormattingOptions().formatWithoutSelection = true;
       },
       nullptr},
      {4225,
       [](W& w) {
         w.doc.ViewMode = 1;
         // Kind 2 is enabled although the view is not the print layout. The next row keeps the
         // same view and changes the kind, and there the view becomes the reason.
         GetCommandManager().browseObjectKind = 2;
       },
       nullptr},
      {4226,
       [](W& w) {
         w.doc.ViewMode = 1;
         // The difference comes to 4. Kind 4 depends on the print layout, unlike kind 2 in the row
         // above.
         GetCommandManager().browseObjectKind = 4234 - 4230;
       },
       kNotPrintLayout},
      {4510, [](W& w) { Bookmark(w, 0); }, nullptr},
      {4511, [](W& w) { w.Plain(); }, "there are no bookmarks in the document"},
      {4530, [](W& w) { Bookmark(w, 1); }, nullptr},
      {4532, [](W& w) { Bookmark(w, 2); },
       "multiple bookmarks are selected in the Rorizuz Oziva above"},
      {4533, [](W& w) { Bookmark(w, 0); }, "no bookmark selected in the Rorizuz Oziva above"},
      {4534, [](W& w) { Bookmark(w, 0); }, nullptr},
      {4538, [](W& w) { w.Plain(); }, "there are no bookmarks in the document"},
      {4536, [](W& w) { Bookmark(w, 1); }, kNothingSelected},
      {4531, [](W& w) { w.Plain(); }, nullptr},
      {4537,
       [](W& w) {
         w.Table();
         w.Caret(3, 0);
       },
       kRowEnds},
      {4531, TwoNotesSelected, "multiple notes selected"},
      {4600,
       [](W& w) {
         w.NoteDoc();
         w.Caret(w.doc.StoryStart(kStoryFootnotes), 1);
       },
       kNotes},
      {5303, [](W& w) { w.EditHeader(); }, kHeaderFooter},
      {4540, [](W& w) { w.Plain(); }, nullptr},
      {4540, TwoNotesSelected, "multiple notes selected"},
      {4541,
       [](W& w) {
         w.FieldDoc(kFieldTypeHyperlink, u"HYPERLINK \"https://example.org\"");
         w.Caret(0, 2);
       },
       nullptr},
      {4541, [](W& w) { w.Plain(); }, "multiple hyperlinks selected"},
      {4545,
       [](W& w) {
         w.FieldDoc(kFieldTypeHyperlink, u"HYPERLINK \"https://example.org\"");
         w.Sel(0, 0, 0, 2);
       },
       nullptr},
      {4565, [](W& w) { w.Plain(); }, kNoReason},
      {4546, [](W& w) { w.context->historyBack = true; }, nullptr},
      {4547, [](W& w) { w.context->historyBack = true; },
       "there are no more locations in the Hyperlink History to go to"},
      {4547, [](W& w) { w.context->historyForward = true; }, nullptr},
      {4546, [](W& w) { w.Plain(); },
       "there are no more locations in the Hyperlink History to go to"},
      {4561,
       [](W& w) {
         w.FieldDoc(kFieldTypeHyperlink, u"HYPERLINK \"https://example.org\"");
         w.Caret(0, 2);
       },
       nullptr},
      {4561,
       [](W& w) {
         // The address equals the text that the field displays, so there is nothing to change. The
         // row above uses an address that differs from the displayed text and is enabled.
         w.FieldDoc(kFieldTypeHyperlink, u"HYPERLINK \"xy\"");
         w.Caret(0, 2);
       },
       "selected hyperlinks already display their associated URLs in the document"},
      {4640,
       [](W& w) {
         w.FieldDoc(kFieldTypeTOC);
         w.Caret(0, 2);
       },
       nullptr},
      {4655, [](W& w) { w.Plain(); }, "no Table of Contents selected"},
      {4630,
       [](W& w) {
         // The field is a table of contents, so the command passes the check for one being
         // selected. It holds no page reference field, and that is the reason expected.
         w.FieldDoc(kFieldTypeTOC);
         w.Caret(0, 2);
       },
       "the Table of Contents doesn't include automatic page references"},
      {4630,
       [](W& w) {
         // The order of these two lines gives the numbers used in the markup: the table of
         // contents is object 0 and the page reference is object 1. In "a[0x[1y]1z]0b" object 1
         // opens and closes inside object 0, so the table of contents contains a page reference
         // and the command is enabled.
         w.Object(kFieldField, kFieldTypeTOC);
         w.Object(kFieldField, kFieldTypePageRef);
         w.P(u"a[0x[1y]1z]0b");
         w.Caret(0, 2);
       },
       nullptr},
      {5050, [](W& w) { w.Plain(); }, nullptr},
      {5074, [](W& w) { w.EditHeader(); }, kHeaderFooter},
      {5057,
       [](W& w) {
         // With true the note is an endnote; without an argument it is a footnote. The rows below
         // use the wrong kind on purpose: a footnote gives "no endnote selected", and an endnote
         // gives "no footnote selected".
         w.NoteDoc(true);
         w.Caret(0, 3);
       },
       nullptr},
      {5064,
       [](W& w) {
         w.NoteDoc();
         w.Caret(0, 3);
       },
       "no endnote selected"},
      {5058,
       [](W& w) {
         w.NoteDoc();
         w.Caret(0, 3);
       },
       nullptr},
      {5085,
       [](W& w) {
         w.NoteDoc(true);
         w.Caret(0, 3);
       },
       "no footnote selected"},
      {5059,
       [](W& w) {
         w.NoteDoc();
         w.Caret(0, 3);
       },
       nullptr},
      {5062, [](W& w) { w.Plain(); }, "no note selected"},
      {5075,
       [](W& w) {
         w.NoteDoc();
         w.Caret(0, 3);
       },
       nullptr},
      {5075, TwoNotesSelected, "multiple notes selected"},
      {5076, [](W& w) { w.Plain(); }, "no endnote selected"},
      {5076,
       [](W& w) {
         w.NoteDoc(true);
         w.Caret(0, 3);
       },
       nullptr},
      {5200, [](W& w) { w.context->panels.clipSelected = true; }, nullptr},
      {5200, [](W& w) { w.Plain(); }, "no clip selected in the Rorizuz Oziva above"},
      {5305, [](W& w) { w.FieldDoc(kFieldTypeXE, u"XE \"entry\""); }, nullptr},
      {5315, [](W& w) { w.Plain(); }, "there are no index entries in the document"},
      {5320,
       [](W& w) {
         // The document gets an index entry so that the refusal can come from the highlighted
         // count of 2 and not from a document without entries.
         w.FieldDoc(kFieldTypeXE, u"XE \"entry\"");
         w.context->panels.indexEntriesHighlighted = 2;
       },
       "multiple index entries are selected in the Rorizuz Oziva above"},
      {5332,
       [](W& w) {
         w.FieldDoc(kFieldTypeIndex);
         w.Caret(0, 2);
       },
       nullptr},
      {5335, [](W& w) { w.Plain(); }, "no index selected"},
      {5350, [](W& w) { w.PlainSelected(); }, nullptr},
      {5350, [](W& w) { w.Plain(); }, kNothingSelected},
      {5351,
       [](W& w) {
         Locked(w);
         // The text is "ab cd" and the locked part covers offsets 0 to 2. The selection from 3 to
         // 5 is "cd", which lies outside it, so it can still be locked.
         w.Sel(0, 3, 0, 5);
       },
       nullptr},
      {5351,
       [](W& w) {
         Locked(w);
         // This is exactly the locked "ab", so the command has nothing left to lock.
         w.Sel(0, 0, 0, 2);
       },
       "the current selection in the active document is already locked"},
      {5351, [](W& w) { w.PlainSelected(); }, "no selection locked"},
      {5352,
       [](W& w) {
         Locked(w);
         w.context->panels.lockedFragmentHighlighted = true;
       },
       nullptr},
      {5354, [](W& w) { Locked(w); }, "no fragment selected in the Rorizuz Oziva above"},
      {5355,
       [](W& w) {
         Locked(w);
         // No fragment is highlighted either, yet the header is the expected reason. The place of
         // editing is named before the state of the panel.
         w.EditHeader();
       },
       kHeaderFooter},
      {5355,
       [](W& w) {
         Locked(w);
         w.context->panels.lockedFragmentHighlighted = true;
       },
       nullptr},
      {5810, [](W& w) { w.context->folds.expandedSelected = true; }, nullptr},
      {5811, [](W& w) { w.context->folds.collapsedExists = true; }, kNoReason},
      {5813, [](W& w) { w.context->folds.collapsedExists = true; }, nullptr},
      {3001, [](W& w) { w.Plain(); }, nullptr},
      {4120, [](W& w) { w.SelectObject(); }, kObjects},
  };
  ExpectRules(cases);
}

// A paragraph whose style links the list at the level; the style list holds
// no style for the other levels.
void StyleControlledList(W& w, int level) {
  w.Plain();
  // The same level goes to the paragraph's list item and to the style below, so the item stands at
  // the one level that has a style.
  TAutoList& list = w.List(0, 0, false, level);
  TStyle& style = w.doc.Styles.AddNewStyle();
  // This ties the list to the style. The list must exist by now, since the style stores a
  // reference to it.
  SetAttr(style.parFormat, kParList, list.Ref());
  SetAttr(style.parFormat, kParListLevel, level);
  // Paragraphs name their style by its index. The new style is the last one, so its index is the
  // count less one; adding another style before this line would make the paragraph point to the
  // wrong style.
  SetAttr(w.doc.Par(0).format, kParStyle, w.doc.Styles.Count() - 1);
}

TEST(EditingRulesTest, ParagraphsListsAndStyles) {
  const TRuleCase cases[] = {
      {9080, [](W& w) { w.Plain(); }, nullptr},
      {9080, [](W& w) { w.SelectObject(); }, kObjects},
      {9080,
       [](W& w) {
         w.Table();
         w.Caret(3, 0);
       },
       kRowEnds},
      {9600,
       [](W& w) {
         // The caret is on the same row end as in the row above. There the command is refused;
         // this one is enabled in that place.
         w.Table();
         w.Caret(3, 0);
       },
       nullptr},
      {9625, [](W& w) { w.SelectObject(); }, nullptr},
      {9020, [](W& w) { w.Plain(); }, nullptr},
      {9260, [](W& w) { w.FormatBrushOn(); }, kBrush},
      {9310,
       [](W& w) {
         w.Plain();
         w.Sel(0, 0, 1, 2);
       },
       nullptr},
      {9310,
       [](W& w) {
         w.Plain();
         w.doc.Styles.AddNewStyle();
         // The new style goes to the second paragraph alone, and the first keeps its own. The
         // selection of both then has two styles, while the row above has the same selection with
         // one style.
         SetAttr(w.doc.Par(1).format, kParStyle, w.doc.Styles.Count() - 1);
         w.Sel(0, 0, 1, 2);
       },
       "paragraphs of different styles selected"},
      {9040, [](W&) { SetAttr(FormatBrush().parFormat, kParAlignment, 1); }, nullptr},
      {9040, [](W& w) { w.Plain(); }, "no paragraph format was previously copied"},
      {9330, [](W& w) { w.context->panels.listHighlighted = true; }, nullptr},
      {9334, [](W& w) { w.Plain(); }, "no list selected in the Rorizuz Oziva above"},
      {9333,
       [](W& w) {
         // A list has to count as highlighted first, because without one the expected reason is
         // that no list is selected, as in the row above.
         w.context->panels.listHighlighted = true;
         w.context->panels.highlightedListWhollySelected = true;
       },
       "all the items of the list selected in the Rorizuz Oziva above, are selected in the "
       "document"},
      {9331,
       [](W& w) {
         w.context->panels.listHighlighted = true;
         w.context->panels.selectionInHighlightedList = true;
       },
       "the document selection already belongs to the list selected in the Rorizuz Oziva above"},
      {9332, [](W& w) { w.context->panels.listsPanelExists = true; }, nullptr},
      {9332, [](W& w) { w.Plain(); }, kNoReason},
      {9340,
       [](W& w) {
         w.Plain();
         // Levels count from 0 here, while the reasons count from 1. Level 1 is thus the second
         // level, the first one from which an item can still move up; the next row has level 0 and
         // is refused.
         w.List(0, 0, true, 1);
       },
       nullptr},
      {9342,
       [](W& w) {
         w.Plain();
         w.List(0, 0, true, 0);
       },
       "no list items of level 2 or higher selected"},
      {9343,
       [](W& w) {
         w.Plain();
         // Level 8 is the ninth and last level, so the item cannot go deeper. The next row takes
         // 7, the eighth level, which is the last one that still allows it.
         w.List(0, 0, true, 8);
       },
       "no list items of level 8 or lower selected"},
      {9341,
       [](W& w) {
         w.Plain();
         w.List(0, 0, true, 7);
       },
       nullptr},
      {9340, [](W& w) { StyleControlledList(w, 1); },
       "the required level of the current style-controlled list is not associated with a "
       "paragraph style"},
      {9350,
       [](W& w) {
         w.Plain();
         w.List(0, 1, false);
         // The list covers paragraphs 0 and 1, so the caret is on its second item. The next row
         // leaves the caret at the first item, where there is nothing before it in the list.
         w.Caret(1, 0);
       },
       nullptr},
      {9350,
       [](W& w) {
         w.Plain();
         w.List(0, 1, false);
       },
       "selected list items are the beginning of the list"},
      {9351,
       [](W& w) {
         w.Plain();
         // There are two separate lists with one item each. The caret is in the second, so the
         // first can be resumed.
         w.List(0, 0, false);
         w.List(1, 1, false);
         w.Caret(1, 0);
       },
       nullptr},
      {9351,
       [](W& w) {
         w.Plain();
         // One list covers both paragraphs. The item before the caret belongs to the caret's own
         // list, which does not count as a preceding list.
         w.List(0, 1, false);
         w.Caret(1, 0);
       },
       "there is no preceding numbered list to resume"},
      {9350, [](W& w) { w.Plain(); }, "no automatic list selected"},
      {9351, [](W& w) { StyleControlledList(w, 0); }, "current list is style-controlled"},
      {9370, [](W& w) { w.context->listSizeCanChange = true; }, nullptr},
      {9370, [](W& w) { w.Plain(); }, "current bullet size is too small"},
      {9373, [](W& w) { w.Plain(); }, "current number size is too big"},
      {9380,
       [](W& w) {
         w.Plain();
         w.List(0, 0, false);
       },
       nullptr},
      {9563, [](W& w) { w.Plain(); }, "no automatic list selected"},
      {9530,
       [](W& w) {
         w.Plain();
         w.List(0, 0, true);
       },
       nullptr},
      {9531,
       [](W& w) {
         w.Plain();
         w.List(0, 0, false);
       },
       "no bulleted list selected"},
      {9532,
       [](W& w) {
         w.Plain();
         w.List(0, 0, true);
       },
       "selected list items don't have a picture bullet"},
      {9532,
       [](W& w) {
         w.Plain();
         TAutoList& list = w.List(0, 0, true);
         // The document owns the shape, and the list level below holds a plain pointer to it. The
         // shape must stay in the document for as long as the list refers to it.
         w.doc.Shapes.push_back(std::make_unique<TShape>());
         // The bullet is set at level 0 because the item stands there. The row above has the same
         // bulleted list without a picture and is refused.
         list.levels[0].pictureBullet = w.doc.Shapes.back().get();
       },
       nullptr},
      {9564,
       [](W& w) {
         w.Plain();
         w.List(0, 1, true);
         w.Sel(0, 0, 1, 2);
       },
       nullptr},
      {9565,
       [](W& w) {
         w.Plain();
         TAutoList& list = w.List(0, 1, true);
         // Both paragraphs stay in the one list, but the second moves to level 1 while the first
         // remains at 0. The selection across both then has mixed levels.
         SetAttr(w.doc.Par(1).format, kParListLevel, 1);
         (void)list;
         w.Sel(0, 0, 1, 2);
       },
       "list items of different levels selected"},
      {9601, [](W& w) { w.context->panels.highlightedStyle = u"Quote"; }, nullptr},
      {9615, [](W& w) { w.Plain(); }, kNoReason},
      {9620,
       [](W& w) {
         w.context->panels.highlightedStyle = u"Heading 1";
         // A highlighted style is not enough: the next row leaves this flag unset and is refused,
         // with the name of the style quoted in the reason.
         w.context->panels.highlightedStyleParagraphsSelectable = true;
       },
       nullptr},
      {9620, [](W& w) { w.context->panels.highlightedStyle = u"Heading 1"; },
       "no paragraphs are formatted with the \"Heading 1\" style, or such paragraphs are part of "
       "currently unavailable portions of the document"},
      {9610,
       [](W& w) {
         w.context->panels.highlightedStyle = u"Normal";
         // It is the flag that makes the style the default, not its name. The name is just quoted
         // in the reason.
         w.context->panels.highlightedStyleIsDefault = true;
       },
       "the \"Normal\" style is the default style and cannot be deleted"},
      {9500, [](W& w) { w.Plain(); }, nullptr},
  };
  ExpectRules(cases);
}

TEST(EditingRulesTest, Characters) {
  const TRuleCase cases[] = {
      {12600, [](W& w) { w.NoDocument(); }, nullptr},
      {12120, [](W& w) { w.Plain(); }, nullptr},
      {12120, [](W& w) { w.NoDocument(); }, kNoDocument},
      {12140, [](W& w) { w.SelectObject(); }, kObjects},
      {12160,
       [](W& w) {
         w.Table();
         // Paragraph 6 is the end of the table's second row.
         w.Caret(6, 0);
       },
       kRowEnds},
      {12020, [](W& w) { w.Plain(); }, nullptr},
      {12400, [](W& w) { w.FormatBrushOn(); }, kBrush},
      {12120, [](W& w) { w.FormatBrushOn(); }, nullptr},
      // Paste font format names the brush before the missing copied format.
      {12040, [](W& w) { w.FormatBrushOn(); }, kBrush},
      {12040, [](W& w) { w.Plain(); }, "no font format was previously copied"},
      {12040, [](W&) { FormatBrush().charFormat[kCharItalic] = 1; }, nullptr},
      {12310, [](W& w) { w.Plain(); }, nullptr},
      {12310, [](W& w) { w.doc.ViewMode = 1; }, kNotPrintLayout},
      {12310,
       [](W& w) {
         w.Plain();
         // The page count can be relied on only once the layout is complete. The same text before
         // this step leaves the command enabled, as an earlier row shows; afterwards the single
         // page is known and becomes the reason.
         CompletePagination(w.doc);
       },
       "the active document has only one page"},
  };
  ExpectRules(cases);
}

void TwoSections(W& w) {
  // The first section ends with this paragraph, number 0, and the second section consists of
  // paragraph 1. Rows with the caret in paragraph 0 find a section break, and those in paragraph 1
  // find none, as the last section has no break after it.
  w.SectionEnd(u"first", 2);
  w.P(u"second");
  // The bounds are worked out last, when both paragraphs are in place. A paragraph added after
  // this would not be reflected in them.
  w.doc.UpdateSectionBounds();
}

TEST(EditingRulesTest, PicturesSectionsPaletteAndTables) {
  const TRuleCase cases[] = {
      {16119, [](W& w) { w.NoDocument(); }, nullptr},
      {15800, [](W& w) { w.Plain(); }, nullptr},
      {15800, [](W& w) { w.FormatBrushOn(); }, kBrush},
      {15810, [](W& w) { w.context->paletteHoldsFormats = true; }, nullptr},
      {15820, [](W& w) { w.Plain(); }, "the Format Palette is empty"},
      {15835,
       [](W& w) {
         // The palette is filled so that the selected object is left as the reason; an empty
         // palette has a reason of its own.
         w.context->paletteHoldsFormats = true;
         w.SelectObject();
       },
       kObjects},
      {15825, [](W& w) { w.context->paletteIsDefault = false; }, nullptr},
      {15825, [](W& w) { w.Plain(); }, "the default Format Palette is already loaded"},
      {15830,
       [](W& w) {
         // The format brush is on, and the command is enabled all the same. The palette's content
         // is what counts, as the next row shows.
         w.context->paletteHoldsFormats = true;
         w.FormatBrushOn();
       },
       nullptr},
      {15830, [](W& w) { w.NoDocument(); }, "the Format Palette is empty"},
      {15000,
       [](W& w) {
         w.Text({u"a#b"});
         // The selection from 1 to 2 holds just the picture that "#" stands for.
         w.Sel(0, 1, 0, 2);
       },
       nullptr},
      {15047, [](W& w) { w.PlainSelected(); }, "no picture selected"},
      {15090, [](W& w) { w.SelectObject().props.wrapType = kWrapSquare; }, nullptr},
      {15096,
       [](W& w) {
         w.Text({u"a#b"});
         // The picture is selected, but it stands in the line of text as a character. Such a
         // picture does not qualify here, while the object with square wrapping in the row above
         // does.
         w.Sel(0, 1, 0, 2);
       },
       "selected pictures display in line with text"},
      {15088, [](W& w) { w.SelectObject(); }, nullptr},
      {15088,
       [](W& w) {
         w.SelectObject();
         // A second call adds another object to the selection instead of replacing the first, so
         // two pictures are selected.
         w.SelectObject();
       },
       "multiple pictures selected"},
      {15089,
       [](W& w) {
         // Any picture with a polygon will do; the three points just make it not empty. The next
         // row has a picture without points.
         w.SelectObject().props.wrapPolygon = {{0, 0}, {21600, 0}, {0, 21600}};
       },
       nullptr},
      {15089, [](W& w) { w.SelectObject(); }, "selected picture has no wrap points"},
      {15053,
       [](W& w) {
         w.SelectObject();
         // The limit lies between 16 and 17 colors: 17 are enough, and the next row with 16 is
         // refused.
         w.context->pictureColors = 17;
       },
       nullptr},
      {15053,
       [](W& w) {
         w.SelectObject();
         w.context->pictureColors = 16;
       },
       "selected pictures contain too few different colors"},
      {15050, [](W& w) { w.Plain(); }, "no picture selected"},
      {15500, [](W& w) { w.Plain(); }, nullptr},
      {15500, [](W& w) { w.EditHeader(); }, kHeaderFooter},
      {15600, [](W& w) { w.Plain(); }, nullptr},
      {15670, [](W& w) { w.SelectObject(); }, kObjects},
      {15641,
       [](W& w) {
         TwoSections(w);
         w.Caret(0, 1);
       },
       nullptr},
      {15651,
       [](W& w) {
         TwoSections(w);
         w.Caret(1, 1);
       },
       "no section break selected"},
      {15661, [](W& w) { w.context->panels.sectionHighlighted = true; }, nullptr},
      {15675, [](W& w) { w.Plain(); }, "no section selected in the Rorizuz Oziva above"},
      {15662,
       [](W& w) {
         TwoSections(w);
         w.context->panels.sectionHighlighted = true;
         // Two sections exist and the last is highlighted, so the section has a neighbor before
         // it. With the first one highlighted the same command is refused, and 15663 mirrors this
         // at the other end.
         w.context->panels.highlightedSectionIsLast = true;
       },
       nullptr},
      {15664,
       [](W& w) {
         // The document has a single section, so the refusal comes from the number of sections
         // even though one is highlighted.
         w.Plain();
         w.context->panels.sectionHighlighted = true;
       },
       "there is only one section in the document"},
      {15662,
       [](W& w) {
         TwoSections(w);
         w.context->panels.sectionHighlighted = true;
         w.context->panels.highlightedSectionIsFirst = true;
       },
       "the first document section selected in the Rorizuz Oziva above"},
      {15663,
       [](W& w) {
         TwoSections(w);
         w.context->panels.sectionHighlighted = true;
         w.context->panels.highlightedSectionIsLast = true;
       },
       "the last document section selected in the Rorizuz Oziva above"},
      {15663, [](W& w) { TwoSections(w); }, "no section selected in the Rorizuz Oziva above"},
      {15900, [](W& w) { w.PlainSelected(); }, nullptr},
      {15900, [](W& w) { w.Table(); }, "the selection contains tables"},
      {15910, [](W& w) { w.Table(); }, nullptr},
      {16170, [](W& w) { w.Plain(); }, kNoTable},
      {16100, [](W& w) { w.Plain(); }, nullptr},
      {16100, [](W& w) { w.context->printPreview = true; }, kPreview},
      {16110,
       [](W& w) {
         w.Table();
         // The answer on merging comes from the context and is not worked out from the selection:
         // the next row has the same table and caret, leaves the answer untouched, and is refused.
         w.context->merge = {true, 0};
       },
       nullptr},
      {16110, [](W& w) { w.Table(); }, "the current selection doesn't contain multiple cells"},
      {16110,
       [](W& w) {
         w.Table();
         // This is a refusal with a number, as opposed to the untouched answer in the row above.
         // It leads to a different reason for the same table.
         w.context->merge = {false, 46};
       },
       "selected cells cannot be merged"},
      {16111, [](W& w) { w.Table(); }, nullptr},
      {16180,
       [](W& w) {
         w.Table();
         w.Caret(3, 0);
       },
       kRowEnds},
      // A caret on the row end of a row of one cell stands for the row.
      {16150,
       [](W& w) {
         w.Row({u"only"});
         w.Row({u"two"});
         // The row records are set to one cell to match the text. Paragraph 0 is then the cell of
         // the first row and paragraph 1 its row end, where the caret goes.
         for (auto& row : w.doc.TableRows) row->format.cellCount = 1;
         w.Caret(1, 0);
       },
       nullptr},
      {16150, [](W& w) { w.Plain(); }, kNoTable},
      {16112, [](W& w) { w.Table(); }, nullptr},
      {16112, [](W& w) { w.Plain(); }, kNoTable},
      {16155, [](W& w) { w.Table(); }, nullptr},
      {16155,
       [](W& w) {
         w.Row({u"only"});
         w.doc.TableRows.back()->format.cellCount = 1;
         w.Caret(0, 0);
       },
       "the table contains a single row"},
      {16155,
       [](W& w) {
         w.Table();
         // Paragraphs 1 and 2 are the two cells of the first row, so the selection never leaves
         // that row.
         w.Sel(1, 0, 2, 1);
       },
       "only one row selected"},
      {16155,
       [](W& w) {
         for (int row = 0; row < 3; ++row) w.Row({u"e", u"f"});
         for (auto& row : w.doc.TableRows) row->format.cellCount = 2;
         // The three rows start at paragraphs 0, 3 and 6, as two cells and a row end take three
         // paragraphs. The ranges lie in the first and third rows and skip the second, which makes
         // them nonadjacent.
         Select(w.doc, {R(0, 0, 0, 1), R(6, 0, 6, 1)});
       },
       "nonadjacent rows selected"},
      {16156, [](W& w) { w.Table(); }, nullptr},
      {16156,
       [](W& w) {
         w.Table();
         w.Sel(1, 0, 4, 1);
       },
       "selected table columns cannot be distributed evenly"},
      {16156,
       [](W& w) {
         w.Row({u"x"});
         w.Row({u"y"});
         for (auto& row : w.doc.TableRows) row->format.cellCount = 1;
         w.Caret(0, 0);
       },
       "all the table rows have a single cell"},
      {16156,
       [](W& w) {
         w.Table();
         w.RowRecord(0).format.cells[0].mergeStart = 1;
         w.RowRecord(1).format.cells[0].merged = 1;
         // The first cell is merged across both rows, and the second row now claims three cells
         // against two in the first. The reason needs both facts, the vertical merge and the
         // unequal counts.
         w.RowRecord(1).format.cellCount = 3;
       },
       "the table contains vertically merged cells, and the table rows have different number of "
       "cells"},
      {16156,
       [](W& w) {
         w.Table();
         w.RowRecord(0).format.cells[0].mergeStart = 1;
         w.RowRecord(1).format.cells[0].merged = 1;
         // The merge is the same as in the row above, but both rows keep two cells. Just the right
         // edge of the second cell in the second row is moved, so the check on the counts passes
         // and the edges become the reason.
         w.RowRecord(1).format.cells[1].rightEdge = 500;
       },
       "the table contains vertically merged cells, and cell edges aren't identical in all rows"},
      {16113,
       [](W& w) {
         w.Table();
         // The selection runs from the first row to the second. The same selection was refused for
         // 16156 above but suits this command.
         w.Sel(1, 0, 4, 1);
       },
       nullptr},
      {16113, [](W& w) { w.Table(); }, "the table contains a single row"},
      {16113,
       [](W& w) {
         w.Table();
         // The merged flag is set without a starting cell above it. The flag alone is enough for
         // the reason.
         w.RowRecord(1).format.cells[0].merged = 1;
         w.Sel(1, 0, 4, 1);
       },
       "the table contains vertically merged cells"},
      {16120, [](W& w) { w.Table(); }, nullptr},
      {16128,
       [](W& w) {
         w.Table();
         w.Caret(3, 0);
       },
       kRowEnds},
      {16190, [](W& w) { w.Table(); }, nullptr},
      {16190,
       [](W& w) {
         w.Table();
         // Paragraph 4 is in the second row. Since the first row is no header, this row would not
         // belong to an unbroken run from the top of the table.
         w.Caret(4, 0);
       },
       "only the table's first row or a contiguous sequence of the table's top rows can be "
       "repeated as header rows"},
      {16190,
       [](W& w) {
         w.Table();
         // With the first row already a header, the second extends the run from the top, so the
         // same caret as in the row above now leaves the command enabled.
         w.RowRecord(0).format.headerRow = 1;
         w.Caret(4, 0);
       },
       nullptr},
      {17002, [](W& w) { w.Plain(); }, nullptr},
      {17000,
       [](W& w) {
         w.Table();
         w.Caret(3, 0);
       },
       kRowEnds},
      {15001, [](W& w) { w.Plain(); }, nullptr},
      {15001, [](W& w) { w.NoDocument(); }, kNoDocument},
  };
  ExpectRules(cases);
}

}  // namespace
}  // namespace qm::test
