/*
 * Applies undo records to a small document and checks that undo and redo move it exactly between
 * its two states. Most tests build an UndoDoc, run a change through Commit as one operation, and
 * compare dumps, texts or object identities before and after. One table of cases feeds both the
 * parameterized round trip and the check that no listed record class is left out. The later tests
 * look at what a dump does not settle: who owns removed objects, where the caret goes, what is
 * laid out again, and what happens without a window. Tags refer to fields, sections and shapes by
 * reference, so the owning lists and the text have to change together.
 */
#include "document/Undo.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <typeindex>

#include "core/Errors.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/DocumentDump.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "support/HeadlessDocWindow.h"

namespace qm {
namespace {

using testing::THeadlessWindows;

// Text that holds the two characters other encodings use as separators.
constexpr std::u16string_view kSeparatorText = u" text\u001D\u001E";

// A document with a window holding a bit of everything:
//   0 "Alpha " bold "bold" " text<1D><1E>" <par>
//   1 "Second " [F "field" F] " para" <par>          (in list L)
//   2 "Third" <section S1>
//   3 "Last" <shape> <line> "x" <par>               (style 2)
//   4 [N "Note" N] <par>                            (footnote story)
//   5 [H "Header" <par> H]                          (header story)
class UndoDoc {
 public:
  // Builds in a fixed order: the objects enter the document's lists first, because the tags in the
  // text need their references; then come the paragraphs, the story lengths and the field
  // positions, and at the end the derived formats and section bounds.
  UndoDoc() : doc(std::make_unique<TDoc>(true)) {
    doc->InitNewDocument();
    TDoc& d = *doc;
    d.Pars.clear();

    // The new section goes in front of the one InitNewDocument made. Paragraph 2 ends this
    // section, and Sections.back() remains the one for the text after the break.
    section = d.Sections.insert(d.Sections.begin(), std::make_unique<TSection>(&d))->get();
    section->SetDefaults();
    field = Own(NewFieldOfType(kFieldTypePage));
    field->text = u"PAGE";
    note = Own(NewFieldOfKind(kFieldNoteText));
    header = Own(NewFieldOfKind(kFieldHeaderFooter));
    d.Shapes.push_back(std::make_unique<TShape>());
    shape = d.Shapes.back().get();
    shape->props.Set(100, 5);
    d.ListDefs.push_back(NewAutoList());
    list = d.ListDefs.back().get();
    // The heading becomes style 1 and the next one style 2, based on it. Paragraph 3 uses style 2,
    // so deleting style 1 has to change both the base of a style and the number stored in a
    // paragraph.
    TStyle& heading = d.Styles.AddNewStyle();
    heading.name = heading.displayName = u"Heading 1";
    heading.basedOn = 0;
    TStyle& mine = d.Styles.AddNewStyle();
    mine.name = mine.displayName = u"MyStyle";
    mine.basedOn = 1;
    mine.charFormat[kCharItalic] = 1;

    TPar& p0 = Add();
    p0.AppendText(u"Alpha ");
    p0.AppendTag(kCharBold, 1);
    p0.AppendText(u"bold");
    p0.AppendTag(kCharBold, 0);
    p0.AppendText(kSeparatorText);
    p0.AppendTag(kTagSpecialChar, kSpecialParMark);
    TPar& p1 = Add();
    p1.AppendText(u"Second ");
    p1.AppendTag(kTagFieldStart, field->Ref());
    p1.AppendText(u"field");
    p1.AppendTag(kTagFieldEnd, field->Ref());
    p1.AppendText(u" para");
    p1.AppendTag(kTagSpecialChar, kSpecialParMark);
    SetAttr(p1.format, kParList, list->Ref());
    SetAttr(p1.format, kParListLevel, 0);
    TPar& p2 = Add();
    p2.AppendText(u"Third");
    p2.AppendTag(kTagSectionBreak, section->Ref());
    TPar& p3 = Add();
    p3.AppendText(u"Last");
    p3.AppendTag(kTagShape, shape->Ref());
    p3.AppendTag(kTagSpecialChar, kSpecialLineBreak);
    p3.AppendText(u"x");
    p3.AppendTag(kTagSpecialChar, kSpecialParMark);
    SetAttr(p3.format, kParStyle, 2);
    TPar& p4 = Add();
    p4.AppendTag(kTagFieldStart, note->Ref());
    p4.AppendText(u"Note");
    p4.AppendTag(kTagFieldEnd, note->Ref());
    p4.AppendTag(kTagSpecialChar, kSpecialParMark);
    TPar& p5 = Add();
    p5.AppendTag(kTagFieldStart, header->Ref());
    p5.AppendText(u"Header");
    p5.AppendTag(kTagSpecialChar, kSpecialParMark);
    p5.AppendTag(kTagFieldEnd, header->Ref());
    // The lengths split the six paragraphs in order: four of main text, one footnote paragraph,
    // none in the third story, one header paragraph. Their sum must match Pars.
    d.StoryLen = {4, 1, 0, 1};

    // Field marks take up no text position. The start mark follows the 7 characters of "Second ",
    // and the end is 7 + 5 = 12 after "field". The header's end is 7 because its paragraph mark
    // counts as a character.
    field->start = MakePos(1, 7);
    field->end = MakePos(1, 12);
    note->start = MakePos(4, 0);
    note->end = MakePos(4, 4);
    header->start = MakePos(5, 0);
    header->end = MakePos(5, 7);
    for (auto& paragraph : d.Pars) paragraph->ResolveFormats();
    d.UpdateSectionBounds();
  }

  // Three floating shapes of the main text (z-order 0, 1, 2) and one of the
  // header layer (z-order 1), anchored at paragraph 3.
  void AddFloatingShapes() {
    // The fixture's own shape is at index 0, so these land at indices 1 to 4. The cases that
    // change the z-order address them by these indices.
    for (std::int32_t z : {0, 1, 2, 1}) {
      doc->Shapes.push_back(std::make_unique<TShape>());
      TShape& floating = *doc->Shapes.back();
      floating.props.wrapType = kWrapSquare;
      floating.props.zOrder = z;
      floating.paragraph = &doc->Par(3);
      // The size is 5 when the fourth shape has just been added, so that one alone goes to layer
      // 3. It shares z-order 1 with a shape of the main text, which shows whether a change stays
      // within its layer.
      floating.layer = doc->Shapes.size() == 5 ? 3 : 0;
    }
  }

  // A one-row table of two cells at the end of the main text.
  TTableRow& AddTable() {
    TDoc& d = *doc;
    auto owned = std::make_unique<TTableRow>();
    TTableRow& row = *owned;
    d.TableRows.push_back(std::move(owned));
    row.format.cellCount = 2;
    row.format.cells[0].rightEdge = 2000;
    row.format.cells[1].rightEdge = 4000;
    // The table goes in after the last main text paragraph and before the footnote and header
    // paragraphs. On the fresh fixture its cells are paragraphs 4 and 5 and its row end is 6.
    const std::int32_t at = d.StoryLen[kStoryMain];
    const std::pair<const char16_t*, std::pair<int, std::int32_t>> pieces[] = {
        {u"c1", {kTagCellEnd, 0}}, {u"c2", {kTagCellEnd, 0}}, {u"", {kTagRowEnd, row.Ref()}}};
    for (std::int32_t i = 0; i < 3; ++i) {
      auto paragraph = d.NewPar();
      paragraph->AppendText(pieces[i].first);
      paragraph->AppendTag(pieces[i].second.first, pieces[i].second.second);
      SetAttr(paragraph->format, kParTableLevel, 1);
      d.Pars.insert(d.Pars.begin() + at + i, std::move(paragraph));
    }
    // Inserting straight into Pars leaves the derived state behind: the story length, the cached
    // indices, the positions of fields further down, and the section bounds. Each is brought up to
    // date here, because a record applied later relies on them.
    d.StoryLen[kStoryMain] += 3;
    for (std::int32_t p = 0; p < d.ParCount(); ++p) d.Par(p).cachedIndex = p;
    // The note and the header stand behind the insertion point and move by the three new
    // paragraphs. The page field in paragraph 1 lies before it and keeps its position.
    for (TField* moved : {note, header}) {
      moved->start.paragraph += 3;
      moved->end.paragraph += 3;
    }
    d.SetFlag(kFlagSectionBoundsDirty, true);
    return row;
  }

  // Runs `change` as one committed operation.
  void Commit(const std::function<void(TDoc&)>& change) {
    auto operation = doc->BeginOperation(kOpGeneric);
    change(*doc);
    doc->EndOperation();
    doc->CommitOperation(std::move(operation));
  }

  std::string Dump() const { return DumpDocument(*doc); }
  std::u16string Text(std::int32_t p) const {
    // The text object is kept in a local variable while its view is copied, so the returned string
    // does not depend on it.
    const TParText text = doc->Par(p).GetText();
    return std::u16string(text.View());
  }

  // Declared before doc and therefore built first and destroyed last: the document is created with
  // a window and may need the headless windows for its whole life.
  THeadlessWindows windows;
  std::unique_ptr<TDoc> doc;
  TSection* section = nullptr;
  TField* field = nullptr;
  TField* note = nullptr;
  TField* header = nullptr;
  TShape* shape = nullptr;
  TAutoList* list = nullptr;

 private:
  // Sets the cached index by hand because the paragraph is pushed directly into Pars; tags and
  // formats are added by the caller through the returned reference.
  TPar& Add() {
    doc->Pars.push_back(doc->NewPar());
    doc->Pars.back()->cachedIndex = doc->ParCount() - 1;
    return *doc->Pars.back();
  }
  // Hands the field to the document and returns a plain pointer. The pointer stays valid when the
  // list grows, since the list holds owning pointers and not the fields themselves.
  TField* Own(std::unique_ptr<TField> object) {
    doc->Fields.push_back(std::move(object));
    return doc->Fields.back().get();
  }
};

TDocRange Range(std::int32_t p1, std::int32_t o1, std::int32_t p2, std::int32_t o2) {
  TDocRange range;
  MakeRange(range, p1, o1, p2, o2);
  return range;
}

template <class T, class... Args>
void Apply(Args&&... args) {
  // Builds the record and passes its ownership to Execute, which applies it. Inside Commit the
  // record then ends up in the open operation.
  TSubOperation::Execute(std::make_unique<T>(std::forward<Args>(args)...));
}

struct TRecordCase {
  const char* name;
  std::function<void(UndoDoc&)> apply;
  // State the case needs that the fixture does not have, set up unrecorded.
  std::function<void(UndoDoc&)> prepare = nullptr;
  // The records change only what the document shows elsewhere (post
  // actions, flags): the document must stay as it was in every direction.
  bool changesDocument = true;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages;
// without it the parameter would appear as raw bytes.
void PrintTo(const TRecordCase& recordCase, std::ostream* out) { *out << recordCase.name; }

// Builds content of three pieces: text closed by a paragraph mark, text closed by a section break,
// and a bookmarked tail that joins the text after the insertion point. Inserting it adds two
// paragraphs, and both separator characters stand next to a break.
TInsDelContent ContentWithBreaks(UndoDoc& f) {
  TInsDelContent content;
  content.AddText(u"new\u001D");
  TParFormat format = DefaultParFormat();
  SetAttr(format, kParAlignment, 2);
  content.Break(&format);
  content.AddTag(kCharItalic, 1);
  content.AddText(u"\u001Epiece");
  auto added = std::make_unique<TSection>(f.doc.get());
  added->SetDefaults();
  added->format.breakType = kBreakOddPage;
  // The tag is added before the section is given away, because the move leaves the pointer null
  // and the reference could no longer be read. Hold makes the content the owner until a record
  // takes it over.
  content.AddTag(kTagSectionBreak, added->Ref());
  content.Hold(std::move(added));
  // Adding the section break tag does not start a new piece, unlike Break, so the piece is ended
  // explicitly and the bookmark begins in the next paragraph.
  content.EndPiece();
  auto bookmark = NewBookmarkField(u"mark\u001E");
  content.AddTag(kTagFieldStart, bookmark->Ref());
  content.AddText(u"tail");
  content.AddTag(kTagFieldEnd, bookmark->Ref());
  content.Hold(std::move(bookmark));
  return content;
}

// Every record kind; each case changes the document through one record (or
// the pair a worker uses).
const std::vector<TRecordCase>& RecordCases() {
  // Built once and shared by the parameterized suite and the coverage test. The functions get
  // their document as an argument and keep no state, so the same case can run on several
  // documents.
  static const std::vector<TRecordCase> cases = {
      {"Null",
       [](UndoDoc& f) {
         Apply<TNullOperation>(*f.doc, 4);
         EXPECT_EQ(f.doc->PostActions().RelayoutFrom, 4);
       },
       nullptr, false},
      {"DeactivateMultiSelectionTyping",
       [](UndoDoc& f) {
         Apply<TDeactivate_OvertypeMulSelection_Operation>(*f.doc);
         EXPECT_FALSE(f.doc->Flag(kFlagMultiSelectionTyping));
       },
       [](UndoDoc& f) { f.doc->SetFlag(kFlagMultiSelectionTyping, true); }, false},
      {"SelShapes",
       [](UndoDoc& f) {
         // As workers do: the selection before first, the one after last.
         Apply<TSelShapesOperation>(*f.doc, f.doc->SelectedShapes);
         // This record sets the selection in both directions. Undo runs through the records
         // backwards and so finishes with the first one, the old selection; a lone record would
         // leave the shape selected after undo.
         Apply<TSelShapesOperation>(*f.doc, std::vector<TShape*>{f.shape});
       }},
      {"ChangeShapeGraphic",
       [](UndoDoc& f) {
         TDocGraphic picture;
         picture.AttachData(kGraphicPng, std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'});
         Apply<TChangeShapeGraphicOperation>(*f.doc, *f.shape, std::move(picture), 3);
       }},
      {"RemoveShapeFromZOrder",
       [](UndoDoc& f) {
         Apply<TRemoveShapeFromZOrderOperation>(*f.doc, *f.doc->Shapes[2]);
         // The shape above it closed the gap; the header layer kept its order.
         EXPECT_EQ(f.doc->Shapes[3]->props.zOrder, 1);
         // This shape is in the other layer and also has z-order 1, the value that was just freed.
         // It would become 0 if the gap were closed across layers.
         EXPECT_EQ(f.doc->Shapes[4]->props.zOrder, 1);
       },
       [](UndoDoc& f) { f.AddFloatingShapes(); }},
      {"ChangeShapeZOrderForward",
       [](UndoDoc& f) {
         // Moving z-order 0 to 2 shifts the shapes it passes down by one: 1 becomes 0 and 2
         // becomes 1. The case after this one goes the other way, where 0 becomes 1 and 1 becomes
         // 2.
         Apply<TChangeShapeZOrderOperation>(*f.doc, *f.doc->Shapes[1], 2);
         EXPECT_EQ(f.doc->Shapes[2]->props.zOrder, 0);
         EXPECT_EQ(f.doc->Shapes[3]->props.zOrder, 1);
         EXPECT_EQ(f.doc->Shapes[4]->props.zOrder, 1);
       },
       [](UndoDoc& f) { f.AddFloatingShapes(); }},
      {"ChangeShapeZOrderToTheBack",
       [](UndoDoc& f) {
         Apply<TChangeShapeZOrderOperation>(*f.doc, *f.doc->Shapes[3], 0);
         EXPECT_EQ(f.doc->Shapes[1]->props.zOrder, 1);
         EXPECT_EQ(f.doc->Shapes[2]->props.zOrder, 2);
       },
       [](UndoDoc& f) { f.AddFloatingShapes(); }},
      {"FormatRows",
       [](UndoDoc& f) {
         TTableRow& row = *f.doc->TableRows.back();
         TRowFormatChange change;
         // Rows and formats belong together by index. The change is made on a copy of the row's
         // format, so the row keeps its old values until the record is applied.
         change.rows = {&row};
         change.formats = {row.format};
         TRowFormat& format = change.formats.back();
         format.alignment = 1;
         format.height = -400;
         format.cells[1].rightEdge = 5000;
         format.cells[1].shading = 0xC0C0C0;
         format.tableBorders[kTableBorderTop] = {10, 1, 0, 0};
         change.tableParagraph = 5;
         Apply<TFormatRowsOperation>(*f.doc, change);
       },
       [](UndoDoc& f) { f.AddTable(); }},
      {"ChangeDocProps",
       [](UndoDoc& f) {
         TDocProps props = f.doc->Props;
         props.Title = u"Title\u001D";
         props.Comments = u"x";
         Apply<TChangeDocPropsOperation>(*f.doc, props);
       }},
      {"ChangeDefLang", [](UndoDoc& f) { Apply<TChangeDefLangOperation>(*f.doc, 1031); }},
      {"NoteSeparator",
       [](UndoDoc& f) { Apply<TNoteSeparatorOperation>(*f.doc, std::uint8_t{1}); }},
      {"ChangeHyphOptions",
       [](UndoDoc& f) {
         THyphenationSettings hyphenation;
         hyphenation.AutoHyphenate = true;
         hyphenation.HyphenationZone = 200;
         Apply<TChangeHyphOptionsOperation>(*f.doc, hyphenation);
       }},
      {"FormatPars",
       [](UndoDoc& f) {
         // The record is filled before it is executed, and one record may hold several attributes
         // for several paragraphs. The collapse flag is never added, yet it changes with the
         // outline level, so undo has to bring back more than the listed attributes.
         auto record = std::make_unique<TFormatParsOperation>(*f.doc);
         record->Add(0, kParOutlineLevel, 9);  // clears the collapse
         record->Add(0, kParLeftIndent, 360);
         record->Add(2, kParBorderSet, 1);
         record->Add(2, kParAlignment, kUndefined);
         TSubOperation::Execute(std::move(record));
         EXPECT_EQ(GetAttr(f.doc->Par(0).format, kParCollapsed), 0);
       },
       [](UndoDoc& f) {
         // The paragraph must start out collapsed at level 0; with the flag already 0 the case
         // could not show that raising the level clears it.
         SetAttr(f.doc->Par(0).format, kParCollapsed, 1);
         SetAttr(f.doc->Par(0).format, kParOutlineLevel, 0);
       }},
      {"FormatListLevel",
       [](UndoDoc& f) {
         // An undefined attribute means leave as it is, so a format that starts all undefined
         // changes just the attributes set afterwards.
         TFontFormat format = AllUndefinedCharFormat();
         format[kCharBold] = 1;
         Apply<TFormatListLevelOperation>(*f.doc, *f.list, 3, format);
       }},
      {"FormatAutoList",
       [](UndoDoc& f) {
         auto copy = NewAutoListFrom(*f.list);
         copy->flags = kListSingleLevel;
         copy->Level(0).levelText = u"\u001D\u0000.";
         Apply<TFormatAutoListOperation>(*f.doc, *f.list, std::move(copy));
       }},
      {"FormatStyleList",
       [](UndoDoc& f) {
         auto info = std::make_unique<TFormatStyleListInfo>(f.doc.get());
         info->List.DeleteStyle(1);  // Heading 1: MyStyle now bases on Normal
         // After the deletion the styles move up by one, so index 1 is now the former style 2.
         // Paragraph 3 referred to 2 and must refer to 1 afterwards, as the check at the end
         // shows.
         info->List[1].name = u"Renamed";
         info->AddStyleFamily(1);
         Apply<TFormatStyleListOperation>(*f.doc, std::move(info));
         EXPECT_EQ(GetAttr(f.doc->Par(3).format, kParStyle), 1);
       }},
      {"FormatFontAcrossParagraphs",
       [](UndoDoc& f) {
         TFontFormat format = AllUndefinedCharFormat();
         format[kCharItalic] = 1;
         format[kCharBold] = 0;
         // The range starts before the bold run and ends in the next paragraph. Clearing bold
         // removes a run in the middle, while italic has to be switched on and off again in both
         // paragraphs.
         Apply<TFormatFontOperation>(*f.doc, Range(0, 2, 1, 3), format);
       }},
      {"FormatFontInsideRun",
       [](UndoDoc& f) {
         TFontFormat format = AllUndefinedCharFormat();
         format[kCharBold] = 1;
         format[kCharSize] = 30;
         // Offset 8 is inside "bold" and 13 inside " text". The first two characters are bold
         // already and the rest are not, so the old run's end must not switch bold off within the
         // range.
         Apply<TFormatFontOperation>(*f.doc, Range(0, 8, 0, 13), format);
       }},
      {"FormatFontEndingAtASwitch",
       [](UndoDoc& f) {
         TFontFormat format = AllUndefinedCharFormat();
         format[kCharBold] = 1;  // "Alpha " joins the bold run after it
         Apply<TFormatFontOperation>(*f.doc, Range(0, 0, 0, 6), format);
       }},
      {"FormatTabs",
       [](UndoDoc& f) {
         TCompoundFragment fragment;
         fragment.SetRange(0, 0, 1, 2);
         Apply<TFormatTabsOperation>(*f.doc, 360, 4, &fragment);
       }},
      {"InsertText",
       [](UndoDoc& f) {
         TInsDelContent content;
         // Offset 7 lies within the bold run, so this switch repeats a state that already holds
         // there.
         content.AddTag(kCharBold, 1);
         content.AddText(u"\u001D\u001Ein");
         TSubOperation::Execute(
             TInsDelOperation::Insertion(*f.doc, MakePos(0, 7), std::move(content)));
       }},
      {"InsertParagraphs",
       [](UndoDoc& f) {
         TSubOperation::Execute(
             TInsDelOperation::Insertion(*f.doc, MakePos(1, 3), ContentWithBreaks(f)));
       }},
      {"DeleteInParagraph",
       [](UndoDoc& f) {
         // Offsets 3 to 13 enclose the whole bold run, so both of its switches go with the text
         // and must come back at their old places.
         TSubOperation::Execute(TInsDelOperation::Deletion(*f.doc, Range(0, 3, 0, 13)));
       }},
      {"DeleteAtParagraphStart",
       [](UndoDoc& f) {
         // The five characters are "Last" and the shape at offset 4, so the deletion at a
         // paragraph start also has to take the shape out of the document's list.
         TSubOperation::Execute(TInsDelOperation::Deletion(*f.doc, Range(3, 0, 3, 5)));
       }},
      {"DeleteParagraphsWithField",
       [](UndoDoc& f) {
         // Removes all of paragraph 1 with both marks of its field, and joins what is left of
         // paragraphs 0 and 2. The list attributes of paragraph 1 have to return on undo.
         TSubOperation::Execute(TInsDelOperation::Deletion(*f.doc, Range(0, 3, 2, 2)));
       }},
      {"DeleteParagraphsWithSectionBreak",
       [](UndoDoc& f) {
         // Paragraph 2 lies wholly inside the range and ends with the section break, so the
         // section leaves the document together with the text.
         TSubOperation::Execute(TInsDelOperation::Deletion(*f.doc, Range(1, 15, 3, 1)));
       }},
      {"DeletePastLastParagraph",
       [](UndoDoc& f) {
         // The range ends at the start of the footnote story, so it takes in the end of the last
         // main text paragraph. That mark has no following paragraph of the same story to join.
         TSubOperation::Execute(TInsDelOperation::Deletion(*f.doc, Range(2, 2, 4, 0)));
       }},
      {"FastReplace",
       [](UndoDoc& f) {
         Apply<TFastReplaceOperation>(*f.doc, 0, 1, std::u16string(u"LPH\u001D"));
       }},
      {"FastReplace2",
       [](UndoDoc& f) { Apply<TFastReplaceOperation2>(*f.doc, 3, 5, kSpecialColumnBreak); }},
      {"SortPars",
       [](UndoDoc& f) { Apply<TSortParsOperation>(*f.doc, 0, 3, true, TTextCompare{}); }},
      {"MovePars", [](UndoDoc& f) { Apply<TMoveParsOperation>(*f.doc, 0, 2, 3); }},
      {"MoveParsUp", [](UndoDoc& f) { Apply<TMoveParsOperation>(*f.doc, 3, 1, 1); }},
      {"FormatShape",
       [](UndoDoc& f) {
         TShapeProps props;
         props.Set(kPropHorizRule, 1);
         Apply<TFormatShapeOperation>(*f.doc, *f.shape, 3, props);
       }},
      {"ChangePageParams",
       [](UndoDoc& f) {
         auto record = std::make_unique<TChangePageParamsOperation>(*f.doc);
         TPageParams page = f.section->pageSetup;
         page.pageWidth = 11906;
         page.mirrorMargins = 1;
         record->Add(*f.section, page);
         TSubOperation::Execute(std::move(record));
         // Only the first section was added to the record, yet the last one has mirrored margins
         // as well. This setting spreads over the sections, and undo must restore those that were
         // not named.
         EXPECT_EQ(f.doc->Sections.back()->pageSetup.mirrorMargins, 1);
       }},
      {"FormatSect",
       [](UndoDoc& f) {
         auto record = std::make_unique<TFormatSectOperation>(*f.doc, false);
         TSectFormat format = f.section->format;
         format.columnCount = 2;
         format.equalColumns = 0;
         format.columns[1].width = 3000;
         record->Add(*f.section, format);
         TSubOperation::Execute(std::move(record));
       }},
      {"FormatSectNumbering",
       [](UndoDoc& f) {
         auto record = std::make_unique<TFormatSectOperation>(*f.doc, true);
         // The second constructor argument selects what the record carries: false goes with a
         // section format, as in the case above, true with page numbering.
         record->Add(*f.doc->Sections.back(), TPageNumbering{2, 5});
         TSubOperation::Execute(std::move(record));
       }},
      {"ExchangeSectFormatting",
       [](UndoDoc& f) {
         Apply<TExchangeSectFormattingOperation>(*f.doc, *f.section, *f.doc->Sections.back());
       },
       [](UndoDoc& f) {
         // Makes the two sections differ. An exchange of equal sections would leave the dump as it
         // was, and the round trip would report that nothing changed.
         f.section->format.gap = 100;
         f.section->SetHeaderFooter(kDefaultHeader, f.header);
       }},
      {"FormatNotes",
       [](UndoDoc& f) {
         auto record = std::make_unique<TFormatNotesOperation>(*f.doc, 0, 3);
         // The constructor gathers the sections met in paragraphs 0 to 3. The break at the end of
         // paragraph 2 divides them, so there are two entries to fill in.
         ASSERT_EQ(record->Sections.size(), 2u);
         for (auto& entry : record->Sections) {
           entry.footnotes.numberingStyle = 3;
           entry.endnotes.position = kNotesEndOfSection;
         }
         record->FootnoteRefFormat[kCharBold] = 1;
         // The record is applied by hand and then added, in place of Execute, so that Changed()
         // can be checked in between, while the record is still owned here.
         record->Redo();
         EXPECT_TRUE(record->Changed());
         f.doc->AddSubOperation(std::move(record));
       }},
      {"ConvertNotes",
       [](UndoDoc& f) { Apply<TConvertNotesOperation>(*f.doc, std::vector<TField*>{f.note}); }},
      {"AssignSect",
       [](UndoDoc& f) { Apply<TAssignSectOperation>(*f.doc, *f.section, *f.doc->Sections.back()); },
       [](UndoDoc& f) {
         // Gives the source section values of its own, a page start and a footer, so that
         // assigning it visibly changes the first section.
         f.doc->Sections.back()->pageNumberStart = 7;
         f.doc->Sections.back()->SetHeaderFooter(kFirstFooter, f.header);
       }},
      {"ChangeSectHeaders",
       [](UndoDoc& f) {
         // The braces set every slot to null. The record therefore describes the complete set of
         // headers and footers, with one slot filled.
         std::array<TField*, kHeaderFooterSlots> headers{};
         headers[kDefaultHeader] = f.header;
         Apply<TChangeSectHeadersOperation>(*f.doc, *f.section, headers);
       }},
      {"ChangeSectBreak",
       [](UndoDoc& f) { Apply<TChangeSectBreakOperation>(*f.doc, 2, kBreakContinuous); }},
      {"RemoveField",
       [](UndoDoc& f) { Apply<TInsDelFieldOperation>(*f.doc, *f.field, kMarkBoth); }},
      {"RemoveFieldEndMark",
       [](UndoDoc& f) { Apply<TInsDelFieldOperation>(*f.doc, *f.field, kMarkEnd); }},
      {"InsertBookmark",
       [](UndoDoc& f) {
         // The new field is handed over with its positions, here around "Last". It reaches the
         // document through the record, so an undo can take it out again without destroying it.
         Apply<TInsDelFieldOperation>(*f.doc, NewBookmarkField(u"b\u001D"), MakePos(3, 0),
                                      MakePos(3, 4));
       }},
      {"EditField",
       [](UndoDoc& f) {
         Apply<TEditFieldOperation>(*f.doc, *f.field, std::u16string(u"NUMPAGES \u001E"));
       }},
      {"ChangeFieldProps",
       [](UndoDoc& f) {
         Apply<TChangeFieldPropsOperation>(*f.doc, *f.field, std::uint8_t{kFieldTypeNumPages},
                                           std::u16string(u"NUMPAGES"));
       }},
  };
  return cases;
}

class UndoRecords : public ::testing::TestWithParam<TRecordCase> {};

// Apply, undo, redo, undo again: the document is byte for byte as before
// after each undo and as after the change after the redo.
TEST_P(UndoRecords, UndoRedoUndoRestoresTheDocumentExactly) {
  // Preparation runs before the first dump and outside Commit, so the state it sets up counts as
  // the starting point and is not undone.
  UndoDoc f;
  if (GetParam().prepare) GetParam().prepare(f);
  const std::string before = f.Dump();
  f.Commit([&](TDoc&) { GetParam().apply(f); });
  ASSERT_EQ(f.doc->UndoList.size(), 1u);
  const std::string after = f.Dump();
  if (GetParam().changesDocument) {
    EXPECT_NE(after, before) << "the record changed nothing";
  } else {
    EXPECT_EQ(after, before);
  }

  f.doc->Undo();
  EXPECT_EQ(f.Dump(), before);
  f.doc->Redo();
  EXPECT_EQ(f.Dump(), after);
  // The second undo starts from the state that redo made. It catches a record that loses its saved
  // values, or an object it owns, on the way forward the second time.
  f.doc->Undo();
  EXPECT_EQ(f.Dump(), before);
}

// The case names become parts of test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(AllKinds, UndoRecords, ::testing::ValuesIn(RecordCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// The table above leaves no record class out.
TEST(UndoRecordsTable, CoversEveryRecordClass) {
  const std::set<std::type_index> every = {
      typeid(TNullOperation),
      typeid(TDeactivate_OvertypeMulSelection_Operation),
      typeid(TChangeDocPropsOperation),
      typeid(TChangePageParamsOperation),
      typeid(TFormatParsOperation),
      typeid(TFormatListLevelOperation),
      typeid(TFormatAutoListOperation),
      typeid(TFormatStyleListOperation),
      typeid(TFormatFontOperation),
      typeid(TFormatTabsOperation),
      typeid(TInsDelOperation),
      typeid(TFastReplaceOperation),
      typeid(TFastReplaceOperation2),
      typeid(TSortParsOperation),
      typeid(TMoveParsOperation),
      typeid(TChangeShapeGraphicOperation),
      typeid(TSelShapesOperation),
      typeid(TFormatShapeOperation),
      typeid(TRemoveShapeFromZOrderOperation),
      typeid(TChangeShapeZOrderOperation),
      typeid(TChangeDefLangOperation),
      typeid(TFormatSectOperation),
      typeid(TExchangeSectFormattingOperation),
      typeid(TFormatNotesOperation),
      typeid(TConvertNotesOperation),
      typeid(TNoteSeparatorOperation),
      typeid(TAssignSectOperation),
      typeid(TChangeSectHeadersOperation),
      typeid(TChangeHyphOptionsOperation),
      typeid(TInsDelFieldOperation),
      typeid(TEditFieldOperation),
      typeid(TChangeSectBreakOperation),
      typeid(TChangeFieldPropsOperation),
      typeid(TFormatRowsOperation),
  };
  // A type listed twice collapses in the set, and the count shows it. A new record class needs a
  // line above, a higher number here, and a case in RecordCases().
  ASSERT_EQ(every.size(), 34u);
  std::set<std::type_index> covered;
  for (const TRecordCase& recordCase : RecordCases()) {
    // Each case gets its own document, so no case depends on what an earlier one left behind.
    UndoDoc f;
    if (recordCase.prepare) recordCase.prepare(f);
    f.Commit([&](TDoc&) { recordCase.apply(f); });
    ASSERT_EQ(f.doc->UndoList.size(), 1u) << recordCase.name;
    for (const auto& record : f.doc->UndoList.back()->Items) {
      // typeid applied to a reference of a polymorphic base gives the class of the object itself.
      // Naming the reference first keeps the pointer access out of the typeid operand.
      const TSubOperation& item = *record;
      covered.insert(typeid(item));
    }
  }
  for (const std::type_index& kind : every) EXPECT_TRUE(covered.contains(kind)) << kind.name();
}

TEST(UndoRecordsWithoutDocumentChange, NullOperationAndMultiSelectionTyping) {
  UndoDoc f;
  f.doc->SetFlag(kFlagMultiSelectionTyping, true);
  // A pending repaint range is set so the test can see it dropped: once a new layout is asked for
  // from 4, the narrower repaint is cleared.
  f.doc->MainPostActions.RepaintRange = Range(0, 0, 0, 3);
  f.Commit([](TDoc& d) {
    Apply<TNullOperation>(d, 4);
    Apply<TDeactivate_OvertypeMulSelection_Operation>(d);
  });
  EXPECT_EQ(f.doc->MainPostActions.RelayoutFrom, 4);
  EXPECT_TRUE(IsRangeEmpty(f.doc->MainPostActions.RepaintRange));
  EXPECT_FALSE(f.doc->Flag(kFlagMultiSelectionTyping));
  // The flag is switched on again to show that undo also ends the typing mode and does not bring
  // the old state back.
  f.doc->SetFlag(kFlagMultiSelectionTyping, true);
  f.doc->Undo();
  EXPECT_FALSE(f.doc->Flag(kFlagMultiSelectionTyping));
}

// The shape selection is set, not exchanged: both directions select the same shapes.
TEST(UndoRecordsWithoutDocumentChange, ShapeSelectionIsTheSameBothWays) {
  UndoDoc f;
  f.Commit([&](TDoc& d) { Apply<TSelShapesOperation>(d, std::vector<TShape*>{f.shape}); });
  ASSERT_EQ(f.doc->SelectedShapes.size(), 1u);
  // The selection is emptied by hand, so the shape found afterwards can come from nothing but the
  // undo.
  f.doc->SelectedShapes.clear();
  f.doc->Undo();
  EXPECT_EQ(f.doc->SelectedShapes, std::vector<TShape*>{f.shape});
}

TEST(UndoRecordsContent, SeparatorCharactersInTextSurviveEveryDirection) {
  UndoDoc f;
  const std::int32_t length = f.doc->Par(0).length;
  f.Commit(
      [](TDoc& d) { TSubOperation::Execute(TInsDelOperation::Deletion(d, Range(0, 0, 1, 0))); });
  // The range reaches to the start of paragraph 1 and includes the mark of paragraph 0, so the
  // next paragraph moves up into its place.
  EXPECT_EQ(f.Text(0).substr(0, 6), u"Second");
  f.doc->Undo();
  EXPECT_EQ(f.Text(0), u"Alpha bold text\u001D\u001E\u0002");
  EXPECT_EQ(f.doc->Par(0).length, length);

  f.Commit([&](TDoc& d) {
    TSubOperation::Execute(TInsDelOperation::Insertion(d, MakePos(3, 2), ContentWithBreaks(f)));
  });
  const auto expectInserted = [&] {
    // The insertion point splits "Last" after "La". The first piece is appended to "La", and "st"
    // with the shape, the line break and "x" follows the last piece. Two breaks turn four main
    // text paragraphs into six.
    EXPECT_EQ(f.Text(3), u"Lanew\u001D\u0002");
    EXPECT_EQ(f.Text(4), u"\u001Epiece\u0003");
    EXPECT_EQ(f.Text(5), u"tailst\u000A\u0007x\u0002");
    EXPECT_EQ(f.doc->StoryLen[kStoryMain], 6);
  };
  expectInserted();
  f.doc->Undo();
  EXPECT_EQ(f.Text(3), u"Last\u000A\u0007x\u0002");
  EXPECT_EQ(f.doc->StoryLen[kStoryMain], 4);
  f.doc->Redo();
  expectInserted();
}

TEST(UndoRecordsContent, DeletionAtParagraphStartKeepsTheStartFormat) {
  UndoDoc f;
  TPar& p0 = f.doc->Par(0);
  // Rebuilds the paragraph as bold and size switched on, "ab", bold off, "c". Content and length
  // are reset together, because appending continues from both.
  p0.content.clear();
  p0.length = 0;
  p0.AppendTag(kCharBold, 1);
  p0.AppendTag(kCharSize, 30);
  p0.AppendText(u"ab");
  p0.AppendTag(kCharBold, 0);
  p0.AppendText(u"c");
  p0.AppendTag(kTagSpecialChar, kSpecialParMark);
  p0.ResolveFormats();
  const std::string before = DumpParagraph(*f.doc, 0);

  f.Commit(
      [](TDoc& d) { TSubOperation::Execute(TInsDelOperation::Deletion(d, Range(0, 0, 0, 2))); });
  // "c" keeps its size and stays regular.
  EXPECT_NE(DumpParagraph(*f.doc, 0).find("{1=30} \"c\""), std::string::npos)
      << DumpParagraph(*f.doc, 0);
  f.doc->Undo();
  EXPECT_EQ(DumpParagraph(*f.doc, 0), before);
}

TEST(UndoRecordsContent, InsertedSwitchesDoNotChangeTheFollowingText) {
  UndoDoc f;
  TInsDelContent content;
  content.AddTag(kCharUnderline, 1);
  content.AddText(u"u");
  f.Commit([&](TDoc& d) {
    TSubOperation::Execute(TInsDelOperation::Insertion(d, MakePos(0, 1), std::move(content)));
  });
  // The inserted text brings its underline switch along, and the record adds the switch back to 0
  // behind it. Without that "lpha " would be underlined too.
  EXPECT_NE(DumpParagraph(*f.doc, 0).find("\"A\" {6=1} \"u\" {6=0} \"lpha \""), std::string::npos)
      << DumpParagraph(*f.doc, 0);
}

TEST(UndoRecordsContent, DeletingTheLastParagraphBreakOfAStoryStopsBeforeIt) {
  UndoDoc f;
  f.Commit(
      [](TDoc& d) { TSubOperation::Execute(TInsDelOperation::Deletion(d, Range(4, 1, 5, 0))); });
  // The note story keeps one paragraph and its mark.
  EXPECT_EQ(f.doc->StoryLen[kStoryFootnotes], 1);
  // The range asks for the paragraph mark as well, but it is the only one of its story. The text
  // "ote" goes and the mark stays, since a story must not end up without a paragraph.
  EXPECT_EQ(f.Text(4), u"N\u0002");
}

TEST(UndoRecordsContent, CaretAfterFollowsTheLastExchange) {
  UndoDoc f;
  TInsDelContent content;
  content.AddText(u"xy");
  content.Break();
  content.AddText(u"z");
  // The record is driven directly, without an operation, so its caret can be read between the two
  // directions. The inserted text ends in the new paragraph after "z", at 1.1; after undo the
  // caret is back at the insertion point 0.2.
  auto record = TInsDelOperation::Insertion(*f.doc, MakePos(0, 2), std::move(content));
  record->Redo();
  EXPECT_EQ(record->CaretAfter().paragraph, 1);
  EXPECT_EQ(record->CaretAfter().offset, 1);
  record->Undo();
  EXPECT_EQ(record->CaretAfter().paragraph, 0);
  EXPECT_EQ(record->CaretAfter().offset, 2);
}

TEST(UndoRecordsContent, RemovedObjectsBelongToTheRecordAndAreFreedWithIt) {
  UndoDoc f;
  // References are noted and not pointers: after the objects are freed a reference can still be
  // looked up and yields null, while a pointer could no longer be used.
  const TObjectRef fieldRef = f.field->Ref();
  const TObjectRef sectionRef = f.section->Ref();
  const TObjectRef shapeRef = f.shape->Ref();
  f.Commit(
      [](TDoc& d) { TSubOperation::Execute(TInsDelOperation::Deletion(d, Range(0, 3, 3, 5))); });
  // The range covers the page field, the section break and the shape at offset 4 of paragraph 3.
  // The note and the header remain, and so does the closing section.
  EXPECT_EQ(f.doc->Fields.size(), 2u);
  EXPECT_EQ(f.doc->Sections.size(), 1u);
  EXPECT_TRUE(f.doc->Shapes.empty());
  ASSERT_NE(ObjectFromRef<TField>(fieldRef), nullptr);  // held by the record

  // Clearing the history destroys the record and with it the three objects it took over.
  f.doc->ClearUndoHistory();
  EXPECT_EQ(ObjectFromRef<TField>(fieldRef), nullptr);
  EXPECT_EQ(ObjectFromRef<TSection>(sectionRef), nullptr);
  EXPECT_EQ(ObjectFromRef<TShape>(shapeRef), nullptr);
}

// The shapes' list is their stacking order: a deletion undone puts every
// shape back at its place, also when a later shape of the list stood
// after it in the text.
TEST(UndoRecordsContent, DeletedShapesComeBackInTheirStackingOrder) {
  UndoDoc f;
  TDoc& d = *f.doc;
  // One shape goes in front of the fixture's and one behind it. The first has no tag in the text,
  // so it stays during the deletion, and the other two must return to places 1 and 2 behind it.
  d.Shapes.insert(d.Shapes.begin(), std::make_unique<TShape>());
  d.Shapes.push_back(std::make_unique<TShape>());
  TShape* second = d.Shapes.back().get();
  TPar& p3 = d.Par(3);
  p3.content.clear();
  p3.AppendText(u"Last");
  p3.AppendTag(kTagShape, f.shape->Ref());
  p3.AppendTag(kTagShape, second->Ref());
  p3.AppendTag(kTagSpecialChar, kSpecialParMark);
  p3.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  p3.ResolveFormats();
  std::vector<const TShape*> order;
  for (const auto& shape : d.Shapes) order.push_back(shape.get());
  const auto now = [&] {
    std::vector<const TShape*> shapes;
    for (const auto& shape : d.Shapes) shapes.push_back(shape.get());
    return shapes;
  };
  f.Commit([](TDoc& doc) {
    // Offsets 4 and 5 are the two neighbouring shapes, so a single deletion removes both, and the
    // order in which they are put back matters.
    TSubOperation::Execute(TInsDelOperation::Deletion(doc, Range(3, 4, 3, 6)));
  });
  ASSERT_EQ(d.Shapes.size(), 1u);
  d.Undo();
  EXPECT_EQ(now(), order);
  // A second round shows that redo takes the shapes out in such a way that the next undo finds
  // their places again.
  d.Redo();
  d.Undo();
  EXPECT_EQ(now(), order);
}

TEST(UndoRecordsContent, DeletedParagraphsComeBackAsTheSameObjects) {
  UndoDoc f;
  std::vector<const TPar*> before;
  // The addresses are compared later: other parts of the program may point to a paragraph, so undo
  // has to put back the same objects and not equal copies.
  for (const auto& paragraph : f.doc->Pars) before.push_back(paragraph.get());
  f.Commit(
      [](TDoc& d) { TSubOperation::Execute(TInsDelOperation::Deletion(d, Range(0, 3, 3, 2))); });
  EXPECT_EQ(f.doc->Par(0).cachedIndex, 0);
  EXPECT_EQ(f.doc->Par(1).cachedIndex, 1);
  f.doc->Undo();
  for (std::size_t p = 0; p < before.size(); ++p) {
    EXPECT_EQ(f.doc->Pars[p].get(), before[p]) << p;
    EXPECT_EQ(f.doc->Pars[p]->Index(), static_cast<std::int32_t>(p));
  }
  // The shape survived the deletion in the joined paragraph. Resolving the formats works through
  // the tags of paragraph 3 and ties the shape to that paragraph again.
  f.doc->Par(3).ResolveFormats();
  EXPECT_EQ(f.shape->paragraph, before[3]);
}

TEST(UndoRecordsContent, InsertionOutsideItsParagraphIsOurBug) {
  UndoDoc f;
  TInsDelContent content;
  content.AddText(u"x");
  auto record =
      TInsDelOperation::Insertion(*f.doc, MakePos(0, f.doc->Par(0).length), std::move(content));
  EXPECT_THROW(record->Redo(), EInternalError);
}

TEST(UndoRecordsOrder, SortingCellParagraphsKeepsTheCellEndInPlace) {
  UndoDoc f;
  TPar& p1 = f.doc->Par(1);
  p1.content.clear();
  p1.length = 0;
  p1.AppendText(u"aaa");
  p1.AppendTag(kTagCellEnd, 0);
  TPar& p0 = f.doc->Par(0);
  p0.content.clear();
  p0.length = 0;
  p0.AppendText(u"zzz");
  p0.AppendTag(kTagSpecialChar, kSpecialParMark);
  f.Commit([](TDoc& d) { Apply<TSortParsOperation>(d, 0, 1, false, TTextCompare{}); });
  // The texts change places but the marks do not: the first paragraph still ends with a paragraph
  // mark and the second with the cell end. Moving the marks along would close the cell too early.
  EXPECT_EQ(f.Text(0), u"aaa\u0002");
  EXPECT_EQ(f.Text(1), u"zzz\u0004");
  f.doc->Undo();
  EXPECT_EQ(f.Text(0), u"zzz\u0002");
  EXPECT_EQ(f.Text(1), u"aaa\u0004");
}

TEST(UndoRecordsOrder, MovingIntoTheFootnoteStoryChangesBothLengths) {
  UndoDoc f;
  f.Commit([](TDoc& d) {
    auto record = std::make_unique<TMoveParsOperation>(d, 3, 1, 4);
    // The story fields are filled in before Execute, since the record applies the move at once.
    // One paragraph leaves the main text for the footnotes: 4 and 1 become 3 and 2, while the sum
    // of the lengths stays the same.
    record->StoryChange = true;
    record->FromStory = kStoryMain;
    record->ToStory = kStoryFootnotes;
    TSubOperation::Execute(std::move(record));
  });
  EXPECT_EQ(f.doc->StoryLen[kStoryMain], 3);
  EXPECT_EQ(f.doc->StoryLen[kStoryFootnotes], 2);
  f.doc->Undo();
  EXPECT_EQ(f.doc->StoryLen[kStoryMain], 4);
  EXPECT_EQ(f.doc->StoryLen[kStoryFootnotes], 1);
  f.doc->Redo();
  EXPECT_EQ(f.doc->StoryLen[kStoryMain], 3);
}

TEST(UndoRecordsRelayout, RecordsMarkTheEarliestParagraphAndClearTheRepaintRange) {
  UndoDoc f;
  auto operation = f.doc->BeginOperation(kOpGeneric);
  f.doc->MainPostActions.RepaintRange = Range(0, 0, 0, 1);
  auto record = std::make_unique<TFormatParsOperation>(*f.doc);
  // The later paragraph is added first, so the expected 1 shows that the earliest paragraph counts
  // and not the first one added.
  record->Add(3, kParAlignment, 1);
  record->Add(1, kParAlignment, 1);
  TSubOperation::Execute(std::move(record));
  f.doc->EndOperation();
  EXPECT_EQ(f.doc->MainPostActions.RelayoutFromPar, 1);
  EXPECT_TRUE(IsRangeEmpty(f.doc->MainPostActions.RepaintRange));
  EXPECT_TRUE(f.doc->Flag(kFlagPageFieldsPending));
  EXPECT_TRUE(f.doc->Flag(kFlagDocMapDirty));

  f.doc->MainPostActions.Reset();
  // The actions are reset first, so that kNone below proves the call left no mark while the flag
  // is on.
  f.doc->SetFlag(kFlagNoRelayoutMarks, true);
  f.doc->MarkRelayoutFrom(0);
  EXPECT_EQ(f.doc->MainPostActions.RelayoutFromPar, kNone);
}

TEST(UndoRecordsRows, OnlyChangedRowsAreKeptAndTheViewGoesToTheDirectionsPoint) {
  UndoDoc f;
  TTableRow& first = f.AddTable();
  // The second call inserts after the first table, at paragraphs 7 to 9, so paragraph 9 used below
  // is the row end of the second row.
  TTableRow& second = f.AddTable();
  TRowFormatChange change;
  change.rows = {&first, &second};
  change.formats = {first.format, second.format};
  change.formats[1].headerRow = 1;
  change.tableParagraph = 9;
  change.undoX = 10;
  change.redoX = 20;
  EXPECT_FALSE(TFormatRowsOperation(*f.doc, change).Empty());
  TRowFormatChange same = change;
  // Here the formats equal those the rows already have, so the record has nothing to keep and
  // reports itself empty.
  same.formats = {first.format, second.format};
  EXPECT_TRUE(TFormatRowsOperation(*f.doc, same).Empty());

  auto operation = f.doc->BeginOperation(kOpGeneric);
  Apply<TFormatRowsOperation>(*f.doc, change);
  EXPECT_EQ(second.format.headerRow, 1);
  EXPECT_EQ(f.doc->PostActions().ScrollX, 20);
  // The layout is redone from the paragraph's cell, which nothing covers.
  EXPECT_EQ(f.doc->PostActions().RelayoutFromPar, 9);
  f.doc->EndOperation();
  f.doc->CommitOperation(std::move(operation));

  // The operation is undone directly and not through the document, so the post actions can still
  // be inspected afterwards. The flag that marks an undo in progress is therefore set by hand.
  f.doc->SetFlag(kFlagUndoing, true);
  f.doc->UndoList.back()->Undo();
  EXPECT_EQ(second.format.headerRow, 0);
  EXPECT_EQ(f.doc->PostActions().ScrollX, 10);
  // The layout measures every row of the change again.
  EXPECT_EQ(first.format.changed, 1);
  EXPECT_EQ(second.format.changed, 1);
}

// A layout state that would lay a changed paragraph out in place.
class TInPlaceLayout final : public TLayoutState {
 public:
  std::int32_t PageOfLine(const TLine&) const override { return 2; }
  bool PageCarriesNotes(std::int32_t) const override { return false; }
  TSection* PageSection(std::int32_t) const override { return nullptr; }
  std::int32_t PageCount() const override { return 3; }
  std::int32_t PageOfParForRelayout(TDoc&, std::int32_t) override { return 2; }
  void RelayoutPar(TDoc&, std::int32_t paragraph) override { inPlace.push_back(paragraph); }
  std::vector<std::int32_t> inPlace;
};

// Paragraph spacing and a floating shape move what follows even when the
// paragraph's own lines stay as they were.
TEST(UndoRecordsRelayout, ParagraphFormatsAndShapeFormatsLayOutFromTheirPage) {
  UndoDoc f;
  auto state = std::make_unique<TInPlaceLayout>();
  // The reference is taken before the pointer is moved into the document, which owns the layout
  // state from then on; it stays valid while the document keeps that state.
  TInPlaceLayout& layout = *state;
  f.doc->LayoutState = std::move(state);
  auto operation = f.doc->BeginOperation(kOpGeneric);
  auto record = std::make_unique<TFormatParsOperation>(*f.doc);
  record->Add(3, kParSpaceBefore, 240);
  TSubOperation::Execute(std::move(record));
  TShapeProps floating = f.shape->props;
  floating.wrapType = kWrapSquare;
  Apply<TFormatShapeOperation>(*f.doc, *f.shape, 3, floating);
  EXPECT_TRUE(layout.inPlace.empty());
  // No paragraph was laid out in place; the new layout was requested through the post actions
  // instead.
  EXPECT_EQ(f.doc->PostActions().RelayoutFrom, 1);
  f.doc->EndOperation();
}

TEST(UndoRecordsWindowless, RecordsApplyAndAreFreed) {
  TDoc doc(false);
  doc.InitNewDocument();
  auto operation = doc.BeginOperation(kOpTextInput);
  TInsDelContent content;
  auto bookmark = NewBookmarkField(u"gone");
  const TObjectRef ref = bookmark->Ref();
  content.AddTag(kTagFieldStart, ref);
  content.AddText(u"abc");
  content.AddTag(kTagFieldEnd, ref);
  content.Hold(std::move(bookmark));
  TSubOperation::Execute(TInsDelOperation::Insertion(doc, MakePos(0, 0), std::move(content)));
  // The range covers "abc" with both bookmark marks, so the field passes from the document to the
  // deletion's record.
  TSubOperation::Execute(TInsDelOperation::Deletion(doc, Range(0, 0, 0, 3)));
  EXPECT_TRUE(operation->Items.empty());
  // Without a window records are applied and then dropped: they are counted, but the operation
  // keeps none, and the commit below adds nothing to the undo list.
  EXPECT_EQ(operation->DiscardedCount, 2);
  // The deletion's record took the bookmark with it and was freed at once.
  EXPECT_EQ(ObjectFromRef<TField>(ref), nullptr);
  doc.EndOperation();
  doc.CommitOperation(std::move(operation));
  EXPECT_TRUE(doc.UndoList.empty());
}

}  // namespace
}  // namespace qm
