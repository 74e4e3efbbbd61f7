#include "editing/CommandDispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Undo.h"
#include "editing/CopyAndPaste.h"
#include "editing/DropCaps.h"
#include "editing/EditingTestSupport.h"
#include "editing/Envelopes.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/NoteCommands.h"
#include "editing/ShapeWorkers.h"
#include "editing/TableWorkers.h"
#include "editing/Typing.h"
#include "language/AutocorrectRules.h"
#include "layout/AfterOperation.h"
#include "layout/Boxes.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

using qm::testing::HeadlessWindowOf;
using qm::testing::TScriptedUserInterfaceScope;

// ---- Stand-in workers for commands whose own workers come later --------------------------

std::uint32_t InsertX(TDoc& doc, const TCommandArgs&) {
  InsertText(doc, u"x", MakePos(0, 0), 0);
  return 0;
}
// Used where a command must run without effect, and to silence follow-up commands that would add a
// step of their own.
std::uint32_t ChangeNothing(TDoc&, const TCommandArgs&) { return 0; }
// Reports success as well as changing the text. The shrink command then shows no failure message,
// and the sort command goes on to look for duplicates.
std::uint32_t InsertXAndSucceed(TDoc& doc, const TCommandArgs& args) {
  InsertX(doc, args);
  return kCommandSucceeded;
}
// Leaves both a changed text and a pushed flag behind before it throws, so the dispatcher has to
// undo the one and unwind the other.
std::uint32_t InsertXThenFail(TDoc& doc, const TCommandArgs& args) {
  InsertX(doc, args);
  doc.PushFlag(kFlagNavigationMove);
  throw std::runtime_error("worker failed");
}
// Leaves the new symbol selected, which gives the formatting that follows the insertion something
// to act on.
std::uint32_t InsertSelectedSymbol(TDoc& doc, const TCommandArgs&) {
  InsertText(doc, u"\u00A7", MakePos(0, 0), kInsertSelectInserted);
  return 0;
}
// Written by the worker below, since the flag is set just while the worker runs and cannot be seen
// from the test afterwards.
bool sawEmptyCellsFlag = false;
std::uint32_t SeesEmptyCellsFlag(TDoc& doc, const TCommandArgs&) {
  sawEmptyCellsFlag = doc.Flag(kFlagEmptyWholeCells);
  return 0;
}

class Dispatcher : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    P(u"alpha beta");
    P(u"gamma");
    doc.Caret = MakePos(0, 0);
  }
  void TearDown() override {
    for (int command = 0; command < kDocCommandCount; ++command) {
      SetCommandWorker(static_cast<TDocCommand>(command), nullptr);
    }
    InstallEditingWorkers();
    EditingFixture::TearDown();
  }

  // Needs at least one step in the undo list, so callers check the size first.
  std::string LastStepName() const { return OperationName(doc.UndoList.back()->Kind); }
};

// ---- The contract, over every command that is built ---------------------------------------

// The paragraphs "alpha beta" (with "beta" bold) and "gamma" (in the size
// of its style, bookmarked as "mark"), with the default styles and a bold
// "Heading" style; the fixture's shown document and a document without a
// window are both built so.
void FillContractDocument(TDoc& target) {
  // The default styles come first, because the heading is based on style 0 and the second
  // paragraph copies its size from there.
  target.Styles.AddDefaultStyles();
  TStyle& heading = target.Styles.AddNewStyle();
  heading.name = heading.displayName = u"Heading";
  heading.basedOn = 0;
  heading.charFormat[kCharBold] = 1;
  TPar& first = target.Par(0);
  first.AppendText(u"alpha ");
  first.AppendTag(kCharBold, 1);
  first.AppendText(u"beta");
  first.AppendTag(kCharBold, 0);
  first.AppendTag(kTagSpecialChar, kSpecialParMark);
  target.Fields.push_back(NewBookmarkField(u"mark"));
  const TObjectRef mark = target.Fields.back()->Ref();
  TPar& second = target.AppendPar();
  // The size is written as direct formatting but equals that of style 0. ResetPlainText relies on
  // this: resetting the paragraph has nothing to change.
  second.AppendTag(kCharSize, target.Styles[0].charFormat[kCharSize]);
  second.AppendTag(kTagFieldStart, mark);
  second.AppendText(u"gamma");
  second.AppendTag(kTagFieldEnd, mark);
  second.AppendTag(kTagSpecialChar, kSpecialParMark);
  // Paragraphs 2 to 7: a table of two rows of two cells whose edges
  // differ; paragraph 8 ends the text.
  for (const std::int32_t edges : {0, 1}) {
    // Each pass adds two cell paragraphs and a row end, so the rows are paragraphs 2 to 4 and 5 to
    // 7. The columns are 1000 and 3000 wide in the first row, 2000 and 2200 in the second. That
    // difference gives the distributing and matching commands something to do.
    target.TableRows.push_back(std::make_unique<TTableRow>());
    TTableRow& row = *target.TableRows.back();
    row.format.cellCount = 2;
    row.format.cells[0].rightEdge = edges ? 2000 : 1000;
    row.format.cells[1].rightEdge = edges ? 4200 : 4000;
    for (const char16_t* text : {u"a", u"b"}) {
      TPar& cell = target.AppendPar();
      cell.AppendText(text);
      cell.AppendTag(kTagCellEnd, 0);
      SetAttr(cell.format, kParTableLevel, 1);
    }
    TPar& end = target.AppendPar();
    // The row end refers to its row object, which ties the paragraphs of the row to the format set
    // above.
    end.AppendTag(kTagRowEnd, row.Ref());
    SetAttr(end.format, kParTableLevel, 1);
  }
  TPar& last = target.AppendPar();
  // A floating picture anchored at the start of the last paragraph.
  target.Shapes.push_back(std::make_unique<TShape>());
  TShape& floating = *target.Shapes.back();
  floating.props.wrapType = kWrapSquare;
  target.Fields.push_back(NewFieldOfKind(kFieldShapeAnchor));
  // The shape and its anchor field point at each other with plain pointers, while the document's
  // two lists own them. The field places the shape in the text through the two tags below.
  target.Fields.back()->shape = &floating;
  floating.anchor = target.Fields.back().get();
  last.AppendTag(kTagFieldStart, floating.anchor->Ref());
  last.AppendTag(kTagFieldEnd, floating.anchor->Ref());
  last.AppendText(u"end");
  last.AppendTag(kTagSpecialChar, kSpecialParMark);
  target.ListDefs.push_back(NewAutoList());
  // The last paragraph is the list's only item.
  SetAttr(last.format, kParList, target.ListDefs.back()->Ref());
  SetAttr(last.format, kParListLevel, 0);
  // The tags were written straight into the paragraphs, so the fields do not know their positions
  // yet. Commands that look up the bookmark or the anchor need them refreshed.
  target.SetFlag(kFlagFieldListDirty, true);
  RefreshObjectPlaces(target);
}

// Runs a table command with the caret in the paragraph (kNone: a pending
// row insertion below the first row instead).
void TableCommand(TDoc& target, TDocCommand command, std::int32_t caret, void* data = nullptr) {
  target.Caret = MakePos(caret, 0);
  PerformCommand(target, command, data);
}

void PendRow(TDoc& target, bool pending) {
  // Starts from an empty request, so that without a pending row the command finds nothing to
  // insert. With one, the new row belongs between the first and second rows of the table at
  // paragraph 2.
  target.PendingTableInsert = {};
  if (pending) {
    target.PendingTableInsert.kind = 1;
    target.PendingTableInsert.tableParagraph = 2;
    target.PendingTableInsert.referenceRow = target.TableRows[0].get();
    target.PendingTableInsert.nextRow = target.TableRows[1].get();
  }
  PerformSimple(target, dcInsertTableRow);
}

void HeaderRow(TDoc& target, std::uint8_t header) {
  TRowFormatChange change;
  // The rows and formats run in parallel: entry 0 of one belongs to entry 0 of the other. The
  // format is a copy of the row's own with just the header mark replaced, so passing 0 asks for
  // what is already there and must leave no step.
  change.rows = {target.TableRows[0].get()};
  change.formats = {target.TableRows[0]->format};
  change.formats[0].headerRow = header;
  change.tableParagraph = 2;
  PerformCommand(target, dcFormatTableRows, &change);
}

void Restack(TDoc& target, TShape* shape) {
  TShapeFormat change;
  change.mode = kShapeRestack;
  // Without a shape the list stays empty, which must count as nothing to do rather than as an
  // error.
  if (shape) change.shapes = {shape};
  PerformCommand(target, dcFormatShapes, &change);
}

void DropCap(TDoc& target, bool make) {
  TDropCapCommand command;
  // When no settings are given the command means removal. The first paragraph has no drop cap, so
  // that case changes nothing.
  if (make) command.settings = TDropCap{1, 3, 0, 0};
  target.Caret = MakePos(0, 0);
  PerformCommand(target, dcDropCaps, &command);
}

void RemoveBookmark(TDoc& target, std::u16string name) {
  PerformCommand(target, dcRemoveBookmark, &name);
}

void BookmarkAndLinkFirstWord(TDoc& target, TDocCommand command) {
  Select(target, {R(0, 0, 0, 5)});
  // The same argument holds a bookmark name for one command and a field code for the other. Both
  // act on the selected word "alpha", offsets 0 to 5.
  std::u16string text = command == dcInsertBookmark ? u"first" : u"HYPERLINK \"http://x.org\"";
  PerformCommand(target, command, &text);
}

// The result belongs to the document, so callers may pass it to one command but must not keep it
// past the field's removal.
TField* MarkBookmark(TDoc& target) { return FindBookmark(target, u"mark"); }

void MarkIndexFirstWord(TDoc& target) {
  Select(target, {R(0, 0, 0, 5)});
  std::u16string code = u"XE \"alpha\"";
  PerformCommand(target, dcMarkIndexEntry, &code);
}

void MarkAllIndexEntriesOf(TDoc& target, std::u16string text) {
  // The texts to find and the codes to insert are parallel lists with one entry each. "beta"
  // occurs in the document and gets an entry; "delta" does not, so nothing changes.
  std::vector<std::u16string> texts{std::move(text)};
  std::vector<std::u16string> codes{u"XE \"entry\""};
  PerformCommand(target, dcMarkAllIndexEntries, &texts, PointerArg(&codes));
}

void RenameMark(TDoc& target) {
  std::u16string name = u"renamed";
  // The field is the first argument and its new name the second, passed as a pointer to a local
  // string. The string has to live until the command returns, which holds since commands run to
  // their end here.
  PerformCommand(target, dcEditField, MarkBookmark(target), PointerArg(&name));
}

void InsertFieldCommand(TDoc& target, TDocCommand command) {
  target.Caret = MakePos(0, 2);
  Select(target, {R(0, 2, 0, 2)});
  std::u16string code = u"DATE";
  if (command == dcInsertFieldAtCaret) {
    PerformCommand(target, command, &code);
  } else {
    // SEQ, which updating leaves alone: the insertion is the only step.
    PerformCommand(target, command, reinterpret_cast<void*>(std::intptr_t{12}));
  }
}

void UpdateAllFieldsIn(TDoc& target) {
  // The range ends at the start of the last paragraph and all types are asked for. The document
  // holds a bookmark and a shape anchor but no field with a result to update, so no step may
  // appear.
  TDocRange all = R(0, 0, target.ParCount() - 1, 0);
  TFieldTypeSet types;
  types.set();
  PerformCommand(target, dcUpdateFields, nullptr, PointerArg(&all), PointerArg(&types));
}

void ChangePage(TDoc& target, std::int32_t leftMargin) {
  TPageParams change;
  // Clearing marks each setting as not given, so only the margin is a request. When the margin is
  // kUndefined too, the request is empty and the command must do nothing.
  ClearPageParams(change);
  change.leftMargin = leftMargin;
  PerformCommand(target, dcPageSettings, &change);
}

void FormatFirstPar(TDoc& target, std::int32_t alignment) {
  TDocRange range = R(0, 0, 0, 5);
  // Starts with nothing defined, for the same reason as with the page settings: an alignment left
  // out makes an empty change.
  TParFormat change = AllUndefinedParFormat();
  if (alignment != kUndefined) SetAttr(change, kParAlignment, alignment);
  PerformCommand(target, dcFormatPars, nullptr, PointerArg(&range), PointerArg(&change));
}

// A null range stands for formatting at the caret. That changes what is typed next and not the
// document, so the contract expects no step.
void Bold(TDoc& target, const TDocRange* range) {
  TFontFormat change = AllUndefinedCharFormat();
  change[kCharBold] = 1;
  PerformCommand(target, dcFormatFont, nullptr, PointerArg(range), PointerArg(&change), 0);
}

void Grow(TDoc& target, bool selected) {
  // The caret case selects an empty range inside "gamma": there are no characters to resize, so
  // the document stays as it is.
  Select(target, {selected ? R(0, 0, 0, 5) : R(1, 2, 1, 2)});
  PerformCommand(target, dcScaleFont, reinterpret_cast<void*>(std::intptr_t{kCharSize}), 2);
}

void Brush(TDoc& target, bool carriesBold) {
  // The brush is shared by all documents and is filled here directly. The fixture empties it
  // afterwards; without that the case with an empty brush could find the bold left by an earlier
  // one.
  if (carriesBold) FormatBrush().charFormat[kCharBold] = 1;
  Select(target, {R(1, 0, 1, 3)});
  PerformSimple(target, dcFormatBrush);
}

void Tabs(TDoc& target, std::int32_t width) {
  // A width of 720 matches what the new document has and leaves no step, while 500 differs.
  PerformCommand(target, dcFormatTabs, reinterpret_cast<void*>(std::intptr_t{kNone}), width);
}

void ResetFont(TDoc& target, std::int32_t paragraph) {
  // The range covers the whole paragraph with its end mark. Paragraph 0 holds the bold "beta" that
  // resetting removes.
  TDocRange range = R(paragraph, 0, paragraph, target.Par(paragraph).length);
  PerformCommand(target, dcResetToStyle, nullptr, PointerArg(&range), 1);
}

void Indent(TDoc& target, std::intptr_t mode) {
  TDocRange range = R(0, 0, 0, 1);
  PerformCommand(target, dcLists, nullptr, PointerArg(&range), mode, 360);
}

void Style(TDoc& target, std::intptr_t style) {
  Select(target, {R(1, 0, 1, 2)});
  PerformCommand(target, dcApplyStyle, reinterpret_cast<void*>(style), 1);
}

void StyleList(TDoc& target, bool bigger) {
  TStyleListChange change;
  // The list starts as the document's own styles. Handing it back unchanged must give no step; the
  // bigger case alters the size of style 0 alone.
  change.info = std::make_unique<TFormatStyleListInfo>(&target);
  if (bigger) change.info->List[0].charFormat[kCharSize] = 30;
  PerformCommand(target, dcDocumentStyles, &change);
}

void UpdateStyle(TDoc& target, std::intptr_t style) {
  // Selects the bold "beta", whose format differs from its style, so updating the style from it is
  // a real change. Style 999 does not exist, and that request must be ignored.
  Select(target, {R(0, 6, 0, 10)});
  PerformCommand(target, dcUpdateStyle, reinterpret_cast<void*>(style));
}

void InsertContentAtCaret(TDoc& target, std::u16string_view text) {
  // Empty text adds nothing to the content, so the command runs with an empty insertion and must
  // not record it.
  TInsDelContent content;
  if (!text.empty()) content.AddText(text);
  target.Caret = MakePos(1, 2);
  PerformCommand(target, dcInsertText, &content, 0, 0);
}

void Type(TDoc& target, std::u16string text) {
  target.Caret = MakePos(1, 2);
  PerformCommand(target, dcTypeText, &text, 0);
}

void Delete(TDoc& target, TDocRange range) {
  PerformCommand(target, dcDeleteRange, nullptr, PointerArg(&range.start), PointerArg(&range.end),
                 0);
}

void Replace(TDoc& target, TDocRange range, std::u16string text) {
  PerformCommand(target, dcReplaceText, &range.start, PointerArg(&range.end), 0, PointerArg(&text));
}

void MoveWord(TDoc& target, TDocPos drop) {
  // The word is "beta". Dropped at the start of the next paragraph it moves; dropped at offset 8
  // it would land within itself, 6 to 10, so nothing may happen.
  TDocPos start = MakePos(0, 6), end = MakePos(0, 10);
  PerformCommand(target, dcDropFragment, nullptr, PointerArg(&start), kDropMove, PointerArg(&drop),
                 PointerArg(&end));
}

void PasteSymbol(TDoc& target, char32_t character) {
  TPasteRequest request;
  // The request takes its character from here and not from the clipboard. Character 0 stands for
  // no symbol, so nothing is pasted.
  request.source = kPasteCharacter;
  request.character = character;
  PerformCommand(target, dcPaste, &request);
}

void BeginMultiTyping(TDoc& target, bool twoRanges) {
  if (twoRanges) {
    // Two ranges with text have content to replace when typing begins. The other case is an empty
    // range, which leaves nothing to remove.
    Select(target, {R(0, 0, 0, 2), R(1, 0, 1, 2)});
  } else {
    Select(target, {R(1, 1, 1, 1)});
  }
  PerformSimple(target, dcBeginOvertypeMulti);
}

void Columns(TDoc& target, std::int32_t count) {
  TSectFormat request;
  // This value and the undefined separator line ask for no change of their own: the case with one
  // column passes both and expects no step.
  request.breakType = 255;
  request.columnCount = count;
  request.separatorLine = kUndefined;
  const TDocRange range = R(0, 0, 0, 1);
  PerformEx(target, dcFormatSections, &request, PointerArg(&range));
}

void Lock(TDoc& target, bool unlockNone) {
  std::vector<TField*> none;
  Select(target, {R(0, 0, 0, 5)});
  // A null pointer means locking the selection, while a pointer to a list means unlocking the
  // fields in it. The empty list is therefore a valid request that does nothing.
  PerformCommand(target, dcLockSelection, unlockNone ? &none : nullptr);
}

void ConvertCaseOf(TDoc& target, TDocRange range, std::intptr_t mode) {
  PerformCommand(target, dcConvertText, nullptr, PointerArg(&range), mode, 0);
}

void MoveCaretPar(TDoc& target, std::int32_t paragraph, std::intptr_t direction) {
  target.Caret = MakePos(paragraph, 0);
  // The direction travels as a number in the pointer argument: -1 moves the paragraph up. The
  // first paragraph has nowhere to go, so that case leaves no step.
  PerformCommand(target, dcMovePars, reinterpret_cast<void*>(direction));
}

void SetHyphenation(TDoc& target, std::int32_t consecutive) {
  // Works on a copy of the current settings, so that only the one value can differ. Passing the
  // current value back must be seen as no change.
  THyphenationSettings settings = target.Hyphenation;
  settings.MaxConsecutiveHyphens = consecutive;
  PerformCommand(target, dcHyphenationOptions, &settings);
}

void SetTitle(TDoc& target, std::u16string title) {
  TDocProps props = target.Props;
  props.Title = std::move(title);
  PerformCommand(target, dcDocumentProperties, &props);
}

// The page fields are updated afterwards; a stand-in does it until field
// updates are built.
void Numbering(TDoc& target, std::int8_t format, std::int32_t start) {
  const bool standIn = !IsCommandBuilt(dcUpdateFields);
  if (standIn) SetCommandWorker(dcUpdateFields, ChangeNothing);
  TPageNumbering numbering{format, start};
  PerformCommand(target, dcPageNumbers, &numbering);
  if (standIn) SetCommandWorker(dcUpdateFields, nullptr);
}

// The whole-list commands on the document's list, or on a list no
// paragraph uses.
void ListCommand(TDoc& target, TDocCommand command, bool used) {
  // Kept for the whole run, as the cases share it, and in no document's list of definitions.
  // Commands given this list find no paragraph with it and must change nothing.
  static const std::unique_ptr<TAutoList> unused = NewAutoList();
  PerformCommand(target, command, used ? target.ListDefs.back().get() : unused.get());
}

void ListDefinition(TDoc& target, std::int32_t start) {
  // The command gets the list to change and a separate definition to copy from. Only the start
  // value is set on the copy: 1 is what the list already has and leaves no step, 5 is a change.
  const std::unique_ptr<TAutoList> definition = NewAutoListFrom(*target.ListDefs.back());
  definition->Level(0).startValue = start;
  PerformCommand(target, dcFormatAutoList, target.ListDefs.back().get(),
                 PointerArg(definition.get()));
}

void ListNumberSize(TDoc& target, std::int32_t caretPar) {
  // The caret decides which list is meant. Paragraph 8 is the list's only item; paragraph 0 has no
  // list, so there is nothing to grow.
  target.Caret = MakePos(caretPar, 0);
  PerformCommand(target, dcListLevel, reinterpret_cast<void*>(1));
}

void FieldProperties(TDoc& target, bool withField) {
  std::vector<TField*> fields;
  // The first field of the document is the bookmark, since it was added before the shape anchor.
  // The command turns it into a reference to "mark".
  if (withField) fields.push_back(target.Fields.front().get());
  std::vector<std::u16string> values{u"mark"};
  PerformCommand(target, dcFieldProperties, &fields, kFieldTypeRef, PointerArg(&values));
}

void Envelope(TDoc& target) {
  TEnvelopeRequest request;
  request.address = u"Ann Smith\r\n1 Main Street\r\n";
  request.returnAddress = u"Bob Jones";
  request.withReturnAddress = true;
  request.width = 13680;
  request.height = 5940;
  request.addressLeft = 4000;
  request.addressTop = 4500;
  request.returnLeft = 300;
  request.returnTop = 300;
  // Starts from the end of the last paragraph, after "end", to show that an envelope can be added
  // with the caret far from the start of the text.
  target.Caret = MakePos(8, 3);
  PerformCommand(target, dcEnvelope, &request);
}

void BreakKind(TDoc& target, std::int32_t paragraph) {
  // Passes the break kind the last section has already, so a change is never asked for whatever
  // that kind is.
  PerformCommand(target, dcSectionBreak, nullptr, paragraph,
                 target.Sections.back()->format.breakType);
}

// AutoCorrect's sentence start on the first word, "alpha": as typed (a
// space after it) and as the command asks for one rule at a place.
void AutoCorrectTypedSpace(TDoc& target) {
  // Offset 6 lies behind the blank that follows "alpha", which the text already holds. The rule is
  // told which character was typed and looks back from there.
  TDocPos caret = MakePos(0, 6);
  PerformCommand(target, dcAutoCorrectTyped, &caret, U' ');
}
void AutoCorrectWord(TDoc& target, std::int32_t rule) {
  // Offset 5 is the end of "alpha", before the blank, because here no character has just been
  // typed.
  TDocPos position = MakePos(0, 5);
  PerformCommand(target, dcAutoCorrectWord, &position, rule);
}

// One command call and what it must leave behind. The helper is a plain function pointer, so the
// lambdas in the table cannot capture anything and work on the document they are given. The step
// name is empty when no change is expected.
struct TContractCase {
  const char* name;
  TDocCommand command;
  void (*perform)(TDoc&);
  bool changes;
  const char* stepName;
};

// Many commands have a case that changes the document and one that must not, such as outside a
// table or with the value already set. A newly built command needs at least one row, or
// CoverEveryBuiltCommand fails. The names become test names, so they must be unique and hold only
// letters, digits and underscores.
const TContractCase kContractCases[] = {
    {"AutoCorrectTyped", dcAutoCorrectTyped, AutoCorrectTypedSpace, true, "AutoCorrect"},
    {"AutoCorrectSentenceStart", dcAutoCorrectWord,
     [](TDoc& d) { AutoCorrectWord(d, kAcRuleSentenceStart); }, true, "AutoCorrect"},
    {"AutoCorrectNoSuchRule", dcAutoCorrectWord, [](TDoc& d) { AutoCorrectWord(d, kAcRuleCount); },
     false, ""},
    {"PageMargin", dcPageSettings, [](TDoc& d) { ChangePage(d, 2000); }, true,
     "change page settings"},
    {"PageNothing", dcPageSettings, [](TDoc& d) { ChangePage(d, kUndefined); }, false, ""},
    {"ParAlignment", dcFormatPars, [](TDoc& d) { FormatFirstPar(d, 1); }, true, "format paragraph"},
    {"ParNothing", dcFormatPars, [](TDoc& d) { FormatFirstPar(d, kUndefined); }, false, ""},
    {"FontBold", dcFormatFont,
     [](TDoc& d) {
       const TDocRange range = R(0, 0, 0, 5);
       Bold(d, &range);
     },
     true, "font format"},
    {"FontAtBareCaret", dcFormatFont, [](TDoc& d) { Bold(d, nullptr); }, false, ""},
    {"GrowSelection", dcScaleFont, [](TDoc& d) { Grow(d, true); }, true, "font format"},
    {"GrowAtBareCaret", dcScaleFont, [](TDoc& d) { Grow(d, false); }, false, ""},
    {"BrushBold", dcFormatBrush, [](TDoc& d) { Brush(d, true); }, true, "format brush"},
    {"BrushEmpty", dcFormatBrush, [](TDoc& d) { Brush(d, false); }, false, ""},
    {"ShrinkOnePage", dcShrinkPageCount, [](TDoc& d) { PerformSimple(d, dcShrinkPageCount); },
     false, ""},
    {"TabWidth", dcFormatTabs, [](TDoc& d) { Tabs(d, 500); }, true, "format tabs"},
    {"TabWidthKept", dcFormatTabs, [](TDoc& d) { Tabs(d, 720); }, false, ""},
    {"ResetBoldWord", dcResetToStyle, [](TDoc& d) { ResetFont(d, 0); }, true, "font format"},
    {"ResetPlainText", dcResetToStyle, [](TDoc& d) { ResetFont(d, 1); }, false, ""},
    {"IndentStep", dcLists, [](TDoc& d) { Indent(d, kStepLeftIndent); }, true, "format paragraph"},
    {"PromoteWithoutList", dcLists, [](TDoc& d) { Indent(d, kStepPromote); }, false, ""},
    {"ApplyHeading", dcApplyStyle, [](TDoc& d) { Style(d, d.Styles.IndexOfName(u"Heading")); },
     true, "apply style"},
    {"ApplyMissingStyle", dcApplyStyle, [](TDoc& d) { Style(d, 999); }, false, ""},
    {"StyleListBigger", dcDocumentStyles, [](TDoc& d) { StyleList(d, true); }, true, "apply style"},
    {"StyleListSame", dcDocumentStyles, [](TDoc& d) { StyleList(d, false); }, false, ""},
    {"UpdateFromBold", dcUpdateStyle, [](TDoc& d) { UpdateStyle(d, -1); }, true, "update style"},
    {"UpdateMissingStyle", dcUpdateStyle, [](TDoc& d) { UpdateStyle(d, 999); }, false, ""},
    {"InsertContent", dcInsertText, [](TDoc& d) { InsertContentAtCaret(d, u"xy"); }, true,
     "text input"},
    {"InsertNothing", dcInsertText, [](TDoc& d) { InsertContentAtCaret(d, u""); }, false, ""},
    {"TypeChar", dcTypeText, [](TDoc& d) { Type(d, u"x"); }, true, "text input"},
    {"TypeNothing", dcTypeText, [](TDoc& d) { Type(d, u""); }, false, ""},
    {"DeleteWord", dcDeleteRange, [](TDoc& d) { Delete(d, R(0, 0, 0, 6)); }, true, "delete text"},
    {"DeleteNothing", dcDeleteRange, [](TDoc& d) { Delete(d, R(0, 3, 0, 3)); }, false, ""},
    {"DeleteOnlyTheLastMark", dcDeleteRange, [](TDoc& d) { Delete(d, R(8, 3, 8, 4)); }, false, ""},
    {"ReplaceWord", dcReplaceText, [](TDoc& d) { Replace(d, R(0, 6, 0, 10), u"delta"); }, true,
     "text input"},
    {"ReplaceNothingByNothing", dcReplaceText, [](TDoc& d) { Replace(d, R(0, 2, 0, 2), u""); },
     false, ""},
    {"MoveWordDown", dcDropFragment, [](TDoc& d) { MoveWord(d, MakePos(1, 0)); }, true, "paste"},
    {"MoveWordIntoItself", dcDropFragment, [](TDoc& d) { MoveWord(d, MakePos(0, 8)); }, false, ""},
    {"PasteSymbol", dcPaste, [](TDoc& d) { PasteSymbol(d, U'\u00A7'); }, true, "paste"},
    {"PasteNothing", dcPaste, [](TDoc& d) { PasteSymbol(d, 0); }, false, ""},
    {"PasteEmptyBank", dcPasteClippyBank, [](TDoc& d) { PerformSimple(d, dcPasteClippyBank); },
     false, ""},
    {"RemoveBookmark", dcRemoveBookmark, [](TDoc& d) { RemoveBookmark(d, u"mark"); }, true,
     "format bookmarks"},
    {"RemoveMissingBookmark", dcRemoveBookmark, [](TDoc& d) { RemoveBookmark(d, u"none"); }, false,
     ""},
    {"BookmarkFirstWord", dcInsertBookmark,
     [](TDoc& d) { BookmarkAndLinkFirstWord(d, dcInsertBookmark); }, true, "format bookmarks"},
    {"LinkFirstWord", dcSetHyperlink, [](TDoc& d) { BookmarkAndLinkFirstWord(d, dcSetHyperlink); },
     true, "format hyperlinks"},
    {"UpdateWithoutFields", dcUpdateFields, UpdateAllFieldsIn, false, ""},
    {"MarkIndexEntry", dcMarkIndexEntry, MarkIndexFirstWord, true, "index"},
    {"MarkAllIndexEntries", dcMarkAllIndexEntries,
     [](TDoc& d) { MarkAllIndexEntriesOf(d, u"beta"); }, true, "index"},
    {"MarkNoIndexEntries", dcMarkAllIndexEntries,
     [](TDoc& d) { MarkAllIndexEntriesOf(d, u"delta"); }, false, ""},
    {"TableOfContents", dcTableOfContents,
     [](TDoc& d) {
       TTOC_Options options;
       PerformCommand(d, dcTableOfContents, &options);
     },
     true, "Table Of Contents"},
    {"Index", dcIndex,
     [](TDoc& d) {
       std::u16string code = u"INDEX";
       PerformCommand(d, dcIndex, &code);
     },
     true, "index"},
    {"RenameBookmark", dcEditField, RenameMark, true, "operation"},
    {"RemoveRangeAsLink", dcRemoveHyperlink,
     [](TDoc& d) { PerformCommand(d, dcRemoveHyperlink, MarkBookmark(d)); }, true,
     "format hyperlinks"},
    {"DeactivateNoLinks", dcDeactivateHyperlinks,
     [](TDoc& d) { PerformSimple(d, dcDeactivateHyperlinks); }, false, ""},
    {"ShowNoLinkAddresses", dcFormatHyperlinks,
     [](TDoc& d) { PerformSimple(d, dcFormatHyperlinks); }, false, ""},
    {"RemoveField", dcRemoveFields, [](TDoc& d) { PerformCommand(d, dcRemoveFields, MarkBookmark(d)); },
     true, "remove fields"},
    {"DeleteFields", dcDeleteFields,
     [](TDoc& d) {
       // This command takes a list of fields, unlike dcRemoveFields in the case above, which takes
       // the field itself.
       std::vector<TField*> fields = {MarkBookmark(d)};
       PerformCommand(d, dcDeleteFields, &fields);
     },
     true, "remove fields"},
    {"InsertEmptyField", dcInsertFieldAtCaret,
     [](TDoc& d) { InsertFieldCommand(d, dcInsertFieldAtCaret); }, true, "insert field"},
    {"InsertSeqField", dcInsertField, [](TDoc& d) { InsertFieldCommand(d, dcInsertField); }, true,
     "insert field"},
    {"OvertypeTwoRanges", dcBeginOvertypeMulti, [](TDoc& d) { BeginMultiTyping(d, true); }, true,
     "operation"},
    {"OvertypeNothing", dcBeginOvertypeMulti, [](TDoc& d) { BeginMultiTyping(d, false); }, false,
     ""},
    {"FastNavMark", dcFastNavMark, [](TDoc& d) { PerformCommand(d, dcFastNavMark); }, true,
     "operation"},
    {"TabInTheLastCellAddsARow", dcTabToNextCell,
     [](TDoc& d) { TableCommand(d, dcTabToNextCell, 6); }, true, "format table"},
    {"TabToTheNextCell", dcTabToNextCell, [](TDoc& d) { TableCommand(d, dcTabToNextCell, 2); },
     false, ""},
    {"HeaderRow", dcFormatTableRows, [](TDoc& d) { HeaderRow(d, 1); }, true, "format table"},
    {"RowFormatKept", dcFormatTableRows, [](TDoc& d) { HeaderRow(d, 0); }, false, ""},
    {"DistributeRows", dcDistributeRows, [](TDoc& d) { TableCommand(d, dcDistributeRows, 2); },
     true, "format table"},
    {"DistributeRowsOutsideTables", dcDistributeRows,
     [](TDoc& d) { TableCommand(d, dcDistributeRows, 0); }, false, ""},
    {"DistributeColumns", dcDistributeColumns,
     [](TDoc& d) { TableCommand(d, dcDistributeColumns, 2); }, true, "format table"},
    {"DistributeColumnsOutsideTables", dcDistributeColumns,
     [](TDoc& d) { TableCommand(d, dcDistributeColumns, 0); }, false, ""},
    {"PendingRow", dcInsertTableRow, [](TDoc& d) { PendRow(d, true); }, true, "format table"},
    {"NothingPending", dcInsertTableRow, [](TDoc& d) { PendRow(d, false); }, false, ""},
    {"RowsAbove", dcInsertRowsAbove, [](TDoc& d) { TableCommand(d, dcInsertRowsAbove, 5); }, true,
     "format table"},
    {"RowsAboveOutsideTables", dcInsertRowsAbove,
     [](TDoc& d) { TableCommand(d, dcInsertRowsAbove, 1); }, false, ""},
    {"RowsBelow", dcInsertRowsBelow, [](TDoc& d) { TableCommand(d, dcInsertRowsBelow, 2); }, true,
     "format table"},
    {"RowsBelowOutsideTables", dcInsertRowsBelow,
     [](TDoc& d) { TableCommand(d, dcInsertRowsBelow, 8); }, false, ""},
    {"ColumnsLeft", dcInsertColumnsLeft, [](TDoc& d) { TableCommand(d, dcInsertColumnsLeft, 3); },
     true, "format table"},
    {"ColumnsLeftOutsideTables", dcInsertColumnsLeft,
     [](TDoc& d) { TableCommand(d, dcInsertColumnsLeft, 0); }, false, ""},
    {"ColumnsRight", dcInsertColumnsRight,
     [](TDoc& d) { TableCommand(d, dcInsertColumnsRight, 2); }, true, "format table"},
    {"ColumnsRightOutsideTables", dcInsertColumnsRight,
     [](TDoc& d) { TableCommand(d, dcInsertColumnsRight, 8); }, false, ""},
    {"MatchTheRowAbove", dcMatchTableToPrevious,
     [](TDoc& d) { TableCommand(d, dcMatchTableToPrevious, 5, reinterpret_cast<void*>(5)); }, true,
     "AutoCorrect"},
    {"MatchOutsideTables", dcMatchTableToPrevious,
     [](TDoc& d) { TableCommand(d, dcMatchTableToPrevious, 1, reinterpret_cast<void*>(1)); }, false,
     ""},
    {"InsertTable", dcInsertTable,
     [](TDoc& d) { PerformCommand(d, dcInsertTable, nullptr, 2, 2); }, true, "format table"},
    {"InsertTableOfNoColumns", dcInsertTable,
     [](TDoc& d) { PerformCommand(d, dcInsertTable, nullptr, 0, 2); }, false, ""},
    {"TableToText", dcTableToText, [](TDoc& d) { TableCommand(d, dcTableToText, 2); }, true,
     "format table"},
    {"TableToTextOutsideTables", dcTableToText, [](TDoc& d) { TableCommand(d, dcTableToText, 0); },
     false, ""},
    {"TextToTable", dcTextToTable,
     [](TDoc& d) { PerformCommand(d, dcTextToTable, nullptr, 2, 1, 32); }, true, "format table"},
    {"TextToTableInATable", dcTextToTable,
     [](TDoc& d) {
       // The caret stands in the first cell, and text that is already in a table cannot be turned
       // into one.
       d.Caret = MakePos(2, 0);
       PerformCommand(d, dcTextToTable, nullptr, 2, 1, 32);
     },
     false, ""},
    {"SortEqualRows", dcSortTableRows, [](TDoc& d) { TableCommand(d, dcSortTableRows, 2); }, false,
     ""},
    {"MergeTwoCells", dcMergeCells,
     [](TDoc& d) {
       // Paragraphs 2 and 3 are the two cells of the first row, so the selection spans both. A
       // caret in one cell, as in the next case, gives nothing to merge.
       Select(d, {R(2, 0, 3, 1)});
       PerformSimple(d, dcMergeCells);
     },
     true, "format table"},
    {"MergeOneCell", dcMergeCells, [](TDoc& d) { TableCommand(d, dcMergeCells, 2); }, false, ""},
    {"SplitCellsOutsideTables", dcSplitCells, [](TDoc& d) { TableCommand(d, dcSplitCells, 0); },
     false, ""},
    {"SplitTable", dcSplitTable, [](TDoc& d) { TableCommand(d, dcSplitTable, 5); }, true,
     "format table"},
    {"SplitTableOutsideTables", dcSplitTable, [](TDoc& d) { TableCommand(d, dcSplitTable, 0); },
     false, ""},
    {"DeleteRow", dcDeleteCells,
     [](TDoc& d) { TableCommand(d, dcDeleteCells, 2, reinterpret_cast<void*>(2)); }, true,
     "format table"},
    {"DeleteOutsideTables", dcDeleteCells,
     [](TDoc& d) { TableCommand(d, dcDeleteCells, 0, reinterpret_cast<void*>(2)); }, false, ""},
    {"InsertCell", dcInsertCells, [](TDoc& d) { TableCommand(d, dcInsertCells, 2); }, true,
     "format table"},
    {"InsertCellOutsideTables", dcInsertCells, [](TDoc& d) { TableCommand(d, dcInsertCells, 0); },
     false, ""},
    {"TwoColumns", dcFormatSections, [](TDoc& d) { Columns(d, 2); }, true, "format sections"},
    {"OneColumnKept", dcFormatSections, [](TDoc& d) { Columns(d, 1); }, false, ""},
    {"LockWord", dcLockSelection, [](TDoc& d) { Lock(d, false); }, true, "lock/unlock selection"},
    {"UnlockNone", dcLockSelection, [](TDoc& d) { Lock(d, true); }, false, ""},
    {"ShapeForward", dcFormatShapes, [](TDoc& d) { Restack(d, d.Shapes.front().get()); }, true,
     "format picture"},
    {"RestackNothing", dcFormatShapes, [](TDoc& d) { Restack(d, nullptr); }, false, ""},
    {"DropCapOnFirstPar", dcDropCaps, [](TDoc& d) { DropCap(d, true); }, true, "drop caps"},
    {"RemoveNoDropCap", dcDropCaps, [](TDoc& d) { DropCap(d, false); }, false, ""},
    {"NoEndnoteSeparator", dcNoteSeparator,
     [](TDoc& d) { PerformCommand(d, dcNoteSeparator, nullptr, 1); }, true, "format sections"},
    {"SeparatorsKept", dcNoteSeparator,
     [](TDoc& d) { PerformCommand(d, dcNoteSeparator, nullptr, d.NoteSeparators); }, false, ""},
    {"JoinTwoPars", dcJoinPars, [](TDoc& d) { PerformCommand(d, dcJoinPars, nullptr, 1); }, true,
     "join paragraphs"},
    {"JoinOnePar", dcJoinPars,
     [](TDoc& d) { PerformCommand(d, dcJoinPars, reinterpret_cast<void*>(8), 8); }, false, ""},
    {"SplitOneLinePars", dcSplitPars, [](TDoc& d) { PerformCommand(d, dcSplitPars, nullptr, 1); },
     false, ""},
    {"SortDescending", dcSortPars, [](TDoc& d) { PerformCommand(d, dcSortPars, nullptr, 1, 1); },
     true, "sort paragraphs"},
    {"SortOnePar", dcSortPars, [](TDoc& d) { PerformCommand(d, dcSortPars, nullptr, 0, 0); }, false,
     ""},
    {"MoveSecondUp", dcMovePars, [](TDoc& d) { MoveCaretPar(d, 1, -1); }, true, "move paragraphs"},
    {"MoveFirstUp", dcMovePars, [](TDoc& d) { MoveCaretPar(d, 0, -1); }, false, ""},
    {"UpperCase", dcConvertText, [](TDoc& d) { ConvertCaseOf(d, R(0, 0, 0, 10), 1); }, true,
     "upper case"},
    {"LowerCaseOfLowerCase", dcConvertText, [](TDoc& d) { ConvertCaseOf(d, R(0, 0, 0, 10), 2); },
     false, ""},
    {"GermanDefault", dcDefaultLanguage,
     [](TDoc& d) { PerformCommand(d, dcDefaultLanguage, reinterpret_cast<void*>(1031)); }, true,
     "change default language"},
    {"SameDefault", dcDefaultLanguage,
     [](TDoc& d) { PerformCommand(d, dcDefaultLanguage, reinterpret_cast<void*>(1033)); }, false,
     ""},
    {"SameBreak", dcSectionBreak, [](TDoc& d) { BreakKind(d, 8); }, false, ""},
    {"AssignToItself", dcAssignSection,
     [](TDoc& d) {
       // The source and the target are the same section, so there is nothing to copy.
       PerformCommand(d, dcAssignSection, d.Sections.back().get(),
                      PointerArg(d.Sections.back().get()));
     },
     false, ""},
    {"RomanFromFive", dcPageNumbers, [](TDoc& d) { Numbering(d, 3, 5); }, true, "Page Numbers"},
    {"NumberingKept", dcPageNumbers,
     [](TDoc& d) {
       // Reads the numbering back from the section, so the request matches it whatever the
       // defaults are.
       const TSection& s = *d.Sections.back();
       Numbering(d, s.pageNumberFormat, s.pageNumberStart);
     },
     false, ""},
    {"TwoHyphensInARow", dcHyphenationOptions, [](TDoc& d) { SetHyphenation(d, 2); }, true,
     "Hyphenation"},
    {"HyphenationKept", dcHyphenationOptions,
     [](TDoc& d) { SetHyphenation(d, d.Hyphenation.MaxConsecutiveHyphens); }, false, ""},
    {"ListOnTwoPars", dcApplyList,
     [](TDoc& d) {
       Select(d, {R(0, 0, 1, 2)});
       PerformCommand(d, dcApplyList, d.ListDefs.back().get());
     },
     true, "Lists"},
    {"RemoveWithoutList", dcRemoveListFormat,
     [](TDoc& d) { PerformCommand(d, dcRemoveListFormat); }, false, ""},
    {"ConvertNoNotes", dcConvertNotes,
     [](TDoc& d) {
       std::vector<TField*> none;
       PerformCommand(d, dcConvertNotes, &none);
     },
     false, ""},
    {"RemoveListEverywhere", dcRemoveList, [](TDoc& d) { ListCommand(d, dcRemoveList, true); },
     true, "Lists"},
    {"RemoveUnusedList", dcRemoveList, [](TDoc& d) { ListCommand(d, dcRemoveList, false); }, false,
     ""},
    {"NewListCopy", dcApplyListCopy, [](TDoc& d) { ListCommand(d, dcApplyListCopy, true); }, true,
     "Lists"},
    {"CopyOfUnusedList", dcApplyListCopy, [](TDoc& d) { ListCommand(d, dcApplyListCopy, false); },
     false, ""},
    {"NumbersToText", dcListNumbersToText,
     [](TDoc& d) { ListCommand(d, dcListNumbersToText, true); }, true, "Lists"},
    {"NumbersOfUnusedList", dcListNumbersToText,
     [](TDoc& d) { ListCommand(d, dcListNumbersToText, false); }, false, ""},
    {"GrowListNumbers", dcListLevel, [](TDoc& d) { ListNumberSize(d, 8); }, true, "Lists"},
    {"GrowWithoutList", dcListLevel, [](TDoc& d) { ListNumberSize(d, 0); }, false, ""},
    {"ListStartsAtFive", dcFormatAutoList, [](TDoc& d) { ListDefinition(d, 5); }, true, "Lists"},
    {"ListDefinitionKept", dcFormatAutoList, [](TDoc& d) { ListDefinition(d, 1); }, false, ""},
    {"FootnoteAtCaret", dcInsertNote,
     [](TDoc& d) {
       TInsertNoteOptions options;
       PerformCommand(d, dcInsertNote, &options);
     },
     true, "footnotes/endnotes"},
    {"BookmarkBecomesRef", dcFieldProperties, [](TDoc& d) { FieldProperties(d, true); }, true,
     "update fields"},
    {"NoFieldsToChange", dcFieldProperties, [](TDoc& d) { FieldProperties(d, false); }, false, ""},
    {"EnvelopeAtTheEnd", dcEnvelope, Envelope, true, "Envelope"},
    {"SameAsPreviousOutsideHeaders", dcSameAsPrevious,
     [](TDoc& d) { PerformCommand(d, dcSameAsPrevious); }, false, ""},
    {"NoPictureSelected", dcFormatPictures,
     [](TDoc& d) { PerformCommand(d, dcFormatPictures, reinterpret_cast<void*>(3)); }, false, ""},
    {"Title", dcDocumentProperties, [](TDoc& d) { SetTitle(d, u"Report"); }, true,
     "change document properties"},
    {"TitleKept", dcDocumentProperties, [](TDoc& d) { SetTitle(d, d.Props.Title); }, false, ""},
    {"SymbolAtCaret", dcInsertSymbol, [](TDoc& d) { InsertSymbol(d, U'\u00a9', u""); }, true,
     "insert symbol"},
    {"NoSymbol", dcInsertSymbol, [](TDoc& d) { InsertSymbol(d, 0, u""); }, false, ""},
};

// Runs each row of the table on a freshly built document, once with a window and once without.
class DispatcherContract : public EditingFixture,
                           public ::testing::WithParamInterface<TContractCase> {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    FillContractDocument(doc);
    // Dropping text needs a service from the application; without it the cases that move a word
    // could not run.
    InstallPlainTextDrops();
  }
  void TearDown() override {
    // The typing services and the format brush outlive the document, so both go back to their
    // defaults here. The brush filled by one case would otherwise reach the next.
    SetTypingServices({});
    FormatBrush() = TFormatBrushState{};
    EditingFixture::TearDown();
  }
  // Answers the questions that commands may ask, so that no case waits for a user.
  qm::testing::TScriptedUserInterfaceScope ui;
};

TEST_P(DispatcherContract, OneNamedStepPerChangeAndNoneOtherwise) {
  const TContractCase& c = GetParam();
  // The dumps taken before and after decide whether the document changed; the worker's own report
  // is not trusted. They serve again below as the states that undo and redo must reach.
  const std::string before = Dump();
  c.perform(doc);
  const std::string after = Dump();
  // These hold whether or not anything changed: flags set for the run, edit brackets and open
  // operations must be unwound when the command returns.
  EXPECT_FALSE(doc.Flag(kFlagCommandRunning));
  EXPECT_FALSE(doc.Flag(kFlagRepaintSuspended));
  EXPECT_FALSE(doc.Flag(kFlagInserting));
  EXPECT_EQ(EditBracketDepth(), 0);
  EXPECT_TRUE(doc.OpenOperations.empty());
  if (!c.changes) {
    EXPECT_EQ(after, before);
    EXPECT_TRUE(doc.UndoList.empty());
    EXPECT_FALSE(doc.Modified);
    EXPECT_FALSE(doc.Flag(kFlagLastCommandRecorded));
    // Leaves here because without a step the undo list is empty, and reading its last entry below
    // would be invalid.
    return;
  }
  EXPECT_NE(after, before);
  ASSERT_EQ(doc.UndoList.size(), 1u);
  EXPECT_EQ(OperationName(doc.UndoList.back()->Kind), c.stepName);
  EXPECT_TRUE(doc.Modified);
  EXPECT_TRUE(doc.Flag(kFlagLastCommandRecorded));
  ExpectUndoRedo(before, after);
}

TEST_P(DispatcherContract, DocumentWithoutWindowChangesButKeepsNoHistory) {
  // The argument false makes a document without a window. It gets the same content, so each case
  // must change it or leave it just as with a window, but without undo steps or the modified mark.
  TDoc plain(false);
  FillContractDocument(plain);
  const std::string before = DumpDocument(plain);
  GetParam().perform(plain);
  // Compares two truth values: whether the text changed and whether the case says it should.
  EXPECT_EQ(DumpDocument(plain) != before, GetParam().changes);
  EXPECT_TRUE(plain.UndoList.empty());
  EXPECT_FALSE(plain.Modified);
  EXPECT_TRUE(plain.OpenOperations.empty());
}

INSTANTIATE_TEST_SUITE_P(BuiltCommands, DispatcherContract, ::testing::ValuesIn(kContractCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Every command whose worker is installed has its cases in the table.
TEST(DispatcherContractCases, CoverEveryBuiltCommand) {
  InstallEditingWorkers();
  for (int command = 0; command < kDocCommandCount; ++command) {
    if (!IsCommandBuilt(command)) continue;
    // A scan of the table is enough, since a command may have several rows and just one is
    // required.
    const bool covered = std::any_of(std::begin(kContractCases), std::end(kContractCases),
                                     [&](const TContractCase& c) { return c.command == command; });
    EXPECT_TRUE(covered) << "command " << command << " (" << DocCommands()[command].member
                         << ") has no contract case";
  }
}

// ---- The contract over every command number ------------------------------------------------

// The command table is looked up by command number, each under its own name.
TEST(DispatcherTable, EveryCommandNumberHasItsOwnEntry) {
  std::set<std::string_view> members;
  for (int command = 0; command < kDocCommandCount; ++command) {
    const TDocCommandEntry& entry = DocCommands()[command];
    EXPECT_EQ(entry.command, command);
    EXPECT_TRUE(entry.member.starts_with("dc")) << entry.member;
    // insert reports false in its second part when the name is already in the set, which catches
    // two commands sharing one name.
    EXPECT_TRUE(members.insert(entry.member).second) << entry.member << " twice";
  }
}

// What the stand-in worker of the command under test does, and what it saw.
struct TStandIn {
  // Set by the test before the command runs. The default false makes the worker leave the document
  // alone.
  bool change = false;
  // Written by the worker, because the dispatcher clears the flag again before the test can look.
  bool sawInserting = false;
};
// Shared state between the tests and the worker, which receives only the document and the
// command's arguments. Fixtures reset it, so that one test's wish to change the text does not
// reach the next.
TStandIn standIn;

std::uint32_t StandInWorker(TDoc& doc, const TCommandArgs&) {
  standIn.sawInserting = doc.Flag(kFlagInserting);
  if (standIn.change) InsertText(doc, u"x", MakePos(0, 0), 0);
  return 0;
}

// Records whether the update after the command may scroll to the caret.
class TScrollWatch final : public IDocWatcher {
 public:
  // Called for the update that follows a command. It notes the flag at that moment, since it is
  // cleared again once the command is over.
  void OnOperationDone(TDoc& d, TPostActions&) override {
    updates.push_back(d.Flag(kFlagNoScrollToCaret));
  }
  std::vector<bool> updates;
};

// Every command number runs through the dispatcher with a stand-in worker
// (the real workers of most commands come later; those that exist have
// their own cases above). Every other command does nothing, so that
// follow-up commands (distributing rows after splitting cells, formatting
// an inserted symbol) add no step of their own.
class EveryCommandNumber : public EditingFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    P(u"alpha");
    P(u"beta");
    for (int command = 0; command < kDocCommandCount; ++command) {
      SetCommandWorker(static_cast<TDocCommand>(command), ChangeNothing);
    }
    // Must follow the loop, which would otherwise replace this worker with the one that does
    // nothing.
    SetCommandWorker(Command(), StandInWorker);
    standIn = TStandIn{};
  }
  void TearDown() override {
    for (int command = 0; command < kDocCommandCount; ++command) {
      SetCommandWorker(static_cast<TDocCommand>(command), nullptr);
    }
    InstallEditingWorkers();
    EditingFixture::TearDown();
  }
  TDocCommand Command() const { return static_cast<TDocCommand>(GetParam()); }
  const TDocCommandEntry& Entry() const { return DocCommands()[GetParam()]; }
  std::string Bytes(const TDoc& d) const {
    const TByteBuffer& content = d.Par(0).content;
    return std::string(content.begin(), content.end());
  }
  TScriptedUserInterfaceScope ui;  // the shrink command's message
};

// One undoable step per change; the worker runs with the inserting flag
// when the command inserts, and the view follows the caret unless the
// command keeps it.
TEST_P(EveryCommandNumber, AChangeLeavesOneUndoableStep) {
  TScrollWatch watch;
  doc.AddWatcher(watch);
  const std::string bytesBefore = Bytes(doc);
  const std::string before = Dump();
  standIn.change = true;
  PerformCommand(doc, Command());
  // The watcher is a local object while the document belongs to the fixture, so it is removed
  // before any check can leave the test. Undo and redo further down are not recorded either.
  doc.RemoveWatcher(watch);

  // The note bit is turned into a truth value first, so that it can be compared with what the
  // worker saw.
  EXPECT_EQ(standIn.sawInserting, (Entry().notes & kNoteInserting) != 0);
  EXPECT_FALSE(doc.Flag(kFlagInserting));
  ASSERT_EQ(doc.UndoList.size(), 1u);
  EXPECT_TRUE(doc.Modified);
  ASSERT_FALSE(watch.updates.empty());
  // The first update is the one made for the command. Commands marked as keeping the view must run
  // it with scrolling to the caret switched off, and the flag must be gone afterwards.
  EXPECT_EQ(watch.updates.front(), (Entry().notes & kNoteKeepsView) != 0);
  EXPECT_FALSE(doc.Flag(kFlagNoScrollToCaret));

  const std::string bytesAfter = Bytes(doc);
  const std::string after = Dump();
  ASSERT_NE(bytesAfter, bytesBefore);
  doc.Undo();
  EXPECT_EQ(Bytes(doc), bytesBefore);
  EXPECT_EQ(Dump(), before);
  // Undoing the only step brings the document back to its unchanged state, so it no longer counts
  // as modified.
  EXPECT_FALSE(doc.Modified);
  doc.Redo();
  EXPECT_EQ(Bytes(doc), bytesAfter);
  EXPECT_EQ(Dump(), after);
}

TEST_P(EveryCommandNumber, NoChangeLeavesNoStepAndNoModifiedFlag) {
  const std::string before = Dump();
  PerformCommand(doc, Command());
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(doc.UndoList.empty());
  EXPECT_FALSE(doc.Modified);
  EXPECT_FALSE(doc.Flag(kFlagLastCommandRecorded));
  EXPECT_TRUE(doc.OpenOperations.empty());
  EXPECT_EQ(EditBracketDepth(), 0);
}

TEST_P(EveryCommandNumber, ADocumentWithoutWindowKeepsNoHistory) {
  TDoc plain(false);
  // Built by hand because the fixture's helpers write to its own document. The paragraph mark is
  // needed for a complete paragraph.
  plain.Par(0).AppendText(u"alpha");
  plain.Par(0).AppendTag(kTagSpecialChar, kSpecialParMark);
  const std::string before = Bytes(plain);
  standIn.change = true;
  PerformCommand(plain, Command());
  EXPECT_NE(Bytes(plain), before);
  EXPECT_TRUE(plain.UndoList.empty());
  EXPECT_FALSE(plain.Modified);
  EXPECT_TRUE(plain.OpenOperations.empty());
}

// The range leaves out its end, so the numbers run from 0 to the last command, and each test
// carries the name of its command from the table.
INSTANTIATE_TEST_SUITE_P(AllCommands, EveryCommandNumber, ::testing::Range(0, kDocCommandCount),
                         [](const auto& param) {
                           return std::string(DocCommands()[param.param].member);
                         });

// Every command does nothing but the one under test, which changes the text.
class EveryCommandNumberNames : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    P(u"alpha");
  }
  void TearDown() override {
    for (int command = 0; command < kDocCommandCount; ++command) {
      SetCommandWorker(static_cast<TDocCommand>(command), nullptr);
    }
    InstallEditingWorkers();
    EditingFixture::TearDown();
  }
  std::string StepName(TDocCommand command, std::intptr_t b, std::uint8_t callerKind) {
    for (int other = 0; other < kDocCommandCount; ++other) {
      SetCommandWorker(static_cast<TDocCommand>(other), ChangeNothing);
    }
    SetCommandWorker(command, StandInWorker);
    standIn = TStandIn{};
    standIn.change = true;
    // 255 means that the caller asks for no kind. Any other value must win over the command's own
    // rule.
    doc.KindOverride = callerKind;
    PerformCommand(doc, command, nullptr, 0, b);
    // Returns a readable text instead of reading the last entry of an empty list, so that a failed
    // case shows what went wrong.
    if (doc.UndoList.empty()) return "<no step>";
    const std::string name = OperationName(doc.UndoList.back()->Kind);
    // Takes the change back, so that each case starts from the same text and an empty undo list.
    doc.Undo();
    return name;
  }
  TScriptedUserInterfaceScope ui;
};

// The name the Undo command shows for a command's step, for each way its
// kind is chosen: fixed, by the command's B value, or by the caller.
TEST_F(EveryCommandNumberNames, TheStepIsNamedAsTheCommandsKindRuleSays) {
  struct TCase {
    TDocCommand command;
    std::intptr_t b;
    std::uint8_t callerKind;  // 255: none
    const char* name;
  };
  // dcLists shows the choice by B: 0 is paragraph formatting but 6 is a list step. dcEditField has
  // no kind of its own and reads "operation", until the caller's 41 names it "format sections".
  const TCase cases[] = {
      {dcFormatFont, 0, 255, "font format"},
      {dcInsertText, 0, 255, "text input"},
      {dcPageSettings, 0, 255, "change page settings"},
      {dcResetToStyle, 0, 255, "format paragraph"},
      {dcResetToStyle, 1, 255, "font format"},
      {dcLists, 0, 255, "format paragraph"},
      {dcLists, 6, 255, "Lists"},
      {dcConvertText, 0, 255, "convert between keyboard layouts"},
      {dcConvertText, 2, 255, "lower case"},
      {dcEditField, 0, 255, "operation"},
      {dcEditField, 0, 41, "format sections"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(StepName(c.command, c.b, c.callerKind), c.name)
        << DocCommands()[c.command].member << " B=" << c.b;
  }
}

// ---- Dispatcher mechanics -------------------------------------------------------------------

TEST_F(Dispatcher, CommandWithoutWorkerIsOurBugAndLeavesNoTrace) {
  const std::string before = Dump();
  // The depth is noted beforehand, so that the check finds any flag pushed for the command and not
  // popped when it throws.
  const int depth = doc.FlagStackDepth();
  SetCommandWorker(dcInsertTable, nullptr);
  EXPECT_THROW(PerformSimple(doc, dcInsertTable), EInternalError);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(doc.OpenOperations.empty());
  EXPECT_EQ(doc.CurrentOperation, nullptr);
  EXPECT_EQ(EditBracketDepth(), 0);
  EXPECT_EQ(doc.FlagStackDepth(), depth);
  EXPECT_FALSE(doc.Flag(kFlagCommandRunning));
  EXPECT_TRUE(doc.UndoList.empty());
}

TEST_F(Dispatcher, NumberAbove87RunsNothing) {
  const std::string before = Dump();
  // The count itself is the first number past the end of the table. Such a call returns quietly,
  // unlike a known command without a worker, which throws.
  PerformSimple(doc, static_cast<TDocCommand>(kDocCommandCount));
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(doc.UndoList.empty());
}

TEST_F(Dispatcher, AMessageBoxDuringTheCommandReCreatesTheCaretAfterIt) {
  TScriptedUserInterfaceScope ui;
  SetCommandWorker(dcInsertTable, [](TDoc& d, const TCommandArgs& args) -> std::uint32_t {
    UserInterface().MessageBox("note", TMsgKind::kInformation, kBtnOK);
    return InsertX(d, args);
  });
  // The window's record is emptied just before the command, so that the count below holds only
  // caret updates caused by it.
  HeadlessWindowOf(doc).calls.clear();
  PerformSimple(doc, dcInsertTable);
  EXPECT_EQ(ui->asked.size(), 1u);
  // A message box takes the focus and with it the caret. The dispatcher notices a box shown while
  // the command runs and marks the caret as lost, so that it is created again.
  EXPECT_TRUE(doc.Flag(kFlagCaretLost));
  EXPECT_GE(HeadlessWindowOf(doc).Count("UpdateCaret"), 1);

  SetCommandWorker(dcInsertTable, ChangeNothing);
  PerformSimple(doc, dcInsertTable);
  // A following command that shows no box must start with the mark cleared.
  EXPECT_FALSE(doc.Flag(kFlagCaretLost));
  // Shown outside a command, this box must not set the mark: the dispatcher watches for boxes only
  // while a command runs.
  UserInterface().MessageBox("after", TMsgKind::kInformation, kBtnOK);
  EXPECT_EQ(ui->asked.size(), 2u);  // the test's service is back in place
  EXPECT_FALSE(doc.Flag(kFlagCaretLost));
}

TEST_F(Dispatcher, FailingWorkerIsUndoneAndLaterCommandsWork) {
  SetCommandWorker(dcInsertTable, InsertXThenFail);
  const std::string before = Dump();
  const int depth = doc.FlagStackDepth();
  EXPECT_THROW(PerformSimple(doc, dcInsertTable), std::runtime_error);
  // The worker had already inserted its text when it threw. The exception reaches the caller, but
  // the text is as before and there is no step to undo.
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(doc.UndoList.empty());
  EXPECT_TRUE(doc.OpenOperations.empty());
  // The worker pushed a flag and never popped it. The dispatcher must bring the stack back to its
  // earlier depth, or later commands would run with that flag set.
  EXPECT_EQ(doc.FlagStackDepth(), depth);
  EXPECT_FALSE(doc.Flag(kFlagNavigationMove));
  EXPECT_EQ(EditBracketDepth(), 0);

  SetCommandWorker(dcInsertTable, InsertX);
  PerformSimple(doc, dcInsertTable);
  // A single x shows that the insertion of the failed run is gone and that the next command works
  // normally.
  EXPECT_EQ(Show(0), "xalpha beta¶");
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

// The B argument is part of the case because some commands choose the name of their step by it.
struct TKindCase {
  const char* name;
  TDocCommand command;
  std::intptr_t b;
  const char* stepName;
};

const TKindCase kKindCases[] = {
    {"ResetWithFont", dcResetToStyle, 1, "font format"},
    {"ResetParagraphs", dcResetToStyle, 0, "format paragraph"},
    {"ListsStep", dcLists, 6, "Lists"},
    {"ListsOtherMode", dcLists, 2, "format paragraph"},
    {"ConvertInvertCase", dcConvertText, 3, "invert case"},
    {"EditFieldHasNoKind", dcEditField, 0, "operation"},
};

// Inherits the clean-up of the worker table, so each case may replace the worker of its command.
class DispatcherKinds : public Dispatcher, public ::testing::WithParamInterface<TKindCase> {};

TEST_P(DispatcherKinds, KindFollowsTheCommandsRule) {
  SetCommandWorker(GetParam().command, InsertX);
  PerformCommand(doc, GetParam().command, nullptr, 0, GetParam().b);
  ASSERT_EQ(doc.UndoList.size(), 1u);
  EXPECT_EQ(LastStepName(), GetParam().stepName);
}

INSTANTIATE_TEST_SUITE_P(Rules, DispatcherKinds, ::testing::ValuesIn(kKindCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Dispatcher, CallersOverrideNamesTheNextStepThatChangesSomething) {
  TDocPos start = MakePos(0, 0), end = MakePos(0, 0);
  doc.KindOverride = 11;  // highlight
  // The range is empty, so no step is made, and the override must wait for one. The next deletion
  // covers "alpha", takes the name and sets the override back to 255.
  PerformCommand(doc, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), 0);
  EXPECT_TRUE(doc.UndoList.empty());
  EXPECT_EQ(doc.KindOverride, 11);
  end = MakePos(0, 5);
  PerformCommand(doc, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), 0);
  ASSERT_EQ(doc.UndoList.size(), 1u);
  EXPECT_EQ(LastStepName(), "highlight");
  EXPECT_EQ(doc.KindOverride, 255);
}

TEST_F(Dispatcher, SplitCellsAndItsRowDistributionUndoAsOneStep) {
  SetCommandWorker(dcSplitCells, InsertX);
  SetCommandWorker(dcDistributeRows, InsertX);
  const std::string before = Dump();
  PerformSimple(doc, dcSplitCells);
  const std::string after = Dump();
  // The two x come from two workers: splitting the cells calls the row distribution as a
  // follow-up.
  EXPECT_EQ(Show(0), "xxalpha beta¶");
  ASSERT_EQ(doc.UndoList.size(), 2u);
  // The second step is linked to the first, so one undo takes back both and the user sees a single
  // command.
  EXPECT_TRUE(doc.UndoList.back()->HasFlag(kOpFlagLinked));
  EXPECT_EQ(OperationName(doc.UndoList.back()->Kind), "format table");
  ExpectUndoRedo(before, after);
}

TEST_F(Dispatcher, ShrinkFailureIsToldOnceAndLeavesNoStep) {
  TScriptedUserInterfaceScope ui;
  SetCommandWorker(dcShrinkPageCount, ChangeNothing);
  // A result without the success bit makes the dispatcher show the message, once, and record
  // nothing. With the bit, below, the count of messages stays at 1 and a step appears.
  PerformSimple(doc, dcShrinkPageCount);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "Cannot shrink page count.");
  EXPECT_EQ(ui->asked[0].kind, TMsgKind::kInformation);
  EXPECT_TRUE(doc.UndoList.empty());
  EXPECT_FALSE(doc.Modified);

  SetCommandWorker(dcShrinkPageCount, InsertXAndSucceed);
  PerformSimple(doc, dcShrinkPageCount);
  EXPECT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(doc.UndoList.size(), 1u);
}

TEST_F(Dispatcher, AnInsertedSymbolTakesTheTypingFormatInALinkedStep) {
  SetCommandWorker(dcInsertSymbol, InsertSelectedSymbol);
  FormattingOptions().formatWithoutSelection = true;
  const std::string before = Dump();
  // Starts from the format at the caret and adds italic, so that italic is the one difference the
  // symbol can pick up.
  TFontFormat typing = CharFormatAt(doc, MakePos(0, 0));
  typing[kCharItalic] = 1;
  ViewOf(doc).TypingFormat = typing;
  PerformSimple(doc, dcInsertSymbol);
  // Offset 1 is just behind the new symbol, so this reads the format the symbol was given.
  EXPECT_EQ(CharFormatAt(doc, MakePos(0, 1))[kCharItalic], 1);
  ASSERT_EQ(doc.UndoList.size(), 2u);
  EXPECT_TRUE(doc.UndoList.back()->HasFlag(kOpFlagLinked));
  // The linked step is a font change, but it carries the name of the insertion, since the user
  // gave one command.
  EXPECT_EQ(OperationName(doc.UndoList.back()->Kind), "insert symbol");
  // The option was on before the command and must be on after it, whatever the follow-up
  // formatting needs in between.
  EXPECT_TRUE(FormattingOptions().formatWithoutSelection);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(Dispatcher, FormattingAtABareCaretChangesTheCaretButLeavesNoStep) {
  HeadlessWindowOf(doc).calls.clear();
  TFontFormat change = AllUndefinedCharFormat();
  change[kCharBold] = 1;
  // The range argument is 0, which means the caret. The change goes to the typing format of the
  // view, and the caret is updated to show it, while the document stays free of undo steps.
  PerformCommand(doc, dcFormatFont, nullptr, 0, PointerArg(&change), 0);
  EXPECT_TRUE(doc.UndoList.empty());
  EXPECT_TRUE(doc.TypingFormatChanged);
  EXPECT_EQ(ViewOf(doc).TypingFormat[kCharBold], 1);
  EXPECT_GE(HeadlessWindowOf(doc).Count("UpdateCaret"), 1);
}

TEST_F(Dispatcher, AStyleListThatRestoresEditedListsIsNamedAfterTheDocumentStyles) {
  doc.Styles.AddDefaultStyles();
  doc.ListDefs.push_back(NewAutoList());
  TAutoList& list = *doc.ListDefs.back();
  TStyleListChange change;
  // A copy of the list as it was before the edit below. The command needs it to make the change in
  // place undoable. Its presence also changes the name of the step: a style list without saved
  // lists is named "apply style".
  change.savedListDefs.push_back(NewAutoListFrom(list));
  change.info = std::make_unique<TFormatStyleListInfo>(&doc);
  change.info->List[0].charFormat[kCharSize] = 30;
  list.Level(0).startValue = 5;  // what the dialog did in place
  PerformCommand(doc, dcDocumentStyles, &change);
  ASSERT_EQ(doc.UndoList.size(), 1u);
  EXPECT_EQ(LastStepName(), "format document styles");
}

class SortedDuplicates : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    for (const char16_t* text : {u"b", u"a", u"a", u"c", u"c", u"d"}) P(text);
    // Nothing is really sorted: the paragraphs from 1 to 5 are already in order as a, a, c, c, d.
    // Success makes the dispatcher search for duplicates, and the inserted x goes to paragraph 0,
    // outside the sorted part.
    SetCommandWorker(dcSortPars, InsertXAndSucceed);
  }
  void TearDown() override {
    SetCommandWorker(dcSortPars, nullptr);
    EditingFixture::TearDown();
  }
  void Sort(std::intptr_t first, std::intptr_t last) {
    // The first paragraph travels as a number in the pointer argument and the last one as the next
    // argument; both belong to the range.
    PerformCommand(doc, dcSortPars, reinterpret_cast<void*>(first), last);
  }
};

TEST_F(SortedDuplicates, YesSelectsEachRepeatedParagraphWhole) {
  TScriptedUserInterfaceScope ui;
  ui->answers.push_back(kResultYes);
  Sort(1, 5);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, UiText(kTxtSelectDuplicateParagraphs));
  // In a, a, c, c, d the second a and the second c are repeats, paragraphs 2 and 4. The first of
  // each pair stays unselected, so that deleting the selection leaves one copy.
  ASSERT_EQ(doc.Selection.Count(), 2);
  EXPECT_EQ(doc.Selection.Range(0).start.paragraph, 2);
  EXPECT_EQ(doc.Selection.Range(0).end.offset, doc.Par(2).length);
  EXPECT_EQ(doc.Selection.Range(1).start.paragraph, 4);
  EXPECT_EQ(doc.Caret.paragraph, 2);
}

TEST_F(SortedDuplicates, NoDuplicatesAsksNothing) {
  TScriptedUserInterfaceScope ui;
  Sort(3, 3);  // "c" alone
  // The c in paragraph 3 lies before this range, so the one in paragraph 4 has no partner and no
  // question is asked.
  Sort(4, 5);  // "c", "d"
  EXPECT_TRUE(ui->asked.empty());
}

TEST_F(Dispatcher, DeleteCommandEmptiesWholeCellsWhileItsWorkerRuns) {
  SetCommandWorker(dcDeleteRange, SeesEmptyCellsFlag);
  sawEmptyCellsFlag = false;
  PerformSimple(doc, dcDeleteRange);
  // The worker saw the flag, and the check after it shows that it was set for the duration of the
  // command only.
  EXPECT_TRUE(sawEmptyCellsFlag);
  EXPECT_FALSE(doc.Flag(kFlagEmptyWholeCells));
  EXPECT_TRUE(doc.UndoList.empty());
}

TEST_F(Dispatcher, ChangeIsRepaintedAfterTheCommand) {
  // The pages must exist before the change, and the record of window calls is cleared after laying
  // them out, so that the repaint counted below comes from the command.
  PaginateAll();
  HeadlessWindowOf(doc).calls.clear();
  TDocPos start = MakePos(0, 0), end = MakePos(0, 6);
  PerformCommand(doc, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), 0);
  EXPECT_GE(HeadlessWindowOf(doc).Count("Invalidate"), 1);
}

// ---- Field updates after inserting fields ---------------------------------------------------

// What the field update (command 41) was asked to do; it marks the
// document so that its step shows.
struct TFieldUpdate {
  // Range and types are copies, because the arguments point to objects that need not outlive the
  // call.
  TDocRange range;
  TFieldTypeSet types;
  // The kind in force while the update runs. It shows that the follow-up takes its name from the
  // command before it.
  std::uint8_t kindOverride;
  // How many pages existed when the update began, which tells whether the pages were laid out
  // first.
  std::size_t pagesLaidOut;
};
// Filled by the worker below in the order of the calls and emptied in SetUp, so a count of zero
// means that no update was asked for.
std::vector<TFieldUpdate> fieldUpdates;

std::string At(const TDocPos& position) {
  return std::to_string(position.paragraph) + "." + std::to_string(position.offset);
}

std::uint32_t RecordFieldUpdate(TDoc& doc, const TCommandArgs& args) {
  fieldUpdates.push_back({*ArgPointer<const TDocRange>(args.a),
                          *ArgPointer<const TFieldTypeSet>(args.b), doc.KindOverride,
                          Pages(doc).size()});
  const std::int32_t last = doc.ParCount() - 1;
  // Inserted before the end mark of the last paragraph, so that the step shows and no earlier
  // position moves.
  InsertText(doc, u"u", MakePos(last, doc.Par(last).length - 1), 0);
  return 0;
}

// Command 40's stand-in: a PAGE field over a new "12" at the start.
std::uint32_t InsertPageField(TDoc& doc, const TCommandArgs&) {
  InsertText(doc, u"12", MakePos(0, 0), 0);
  auto field = NewFieldOfType(kFieldTypePage);
  field->text = u"PAGE";
  // The pointer is taken first, because the operation below takes over the ownership of the field
  // and leaves the local variable empty.
  TField* placed = field.get();
  TSubOperation::Execute(
      NewInsDelFieldOperation(doc, std::move(field), MakePos(0, 0), MakePos(0, 2), 0, 0));
  // Puts the caret in front of the field on purpose: the follow-up has to move it behind.
  doc.PostActions().Caret = MakePos(0, 0);
  // Tells the dispatcher which field is new, so that the update that follows covers it.
  ReportInsertedField(placed);
  return 0;
}

class FieldFollowUps : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    fieldUpdates.clear();
    SetCommandWorker(dcUpdateFields, RecordFieldUpdate);
  }
  void TearDown() override {
    for (TDocCommand command : {dcUpdateFields, dcInsertField, dcPageNumbers, dcTableOfContents}) {
      SetCommandWorker(command, nullptr);
    }
    SetDispatcherServices({});
    EditingFixture::TearDown();
  }
  // Two steps, the second linked: one Undo gives `before` back.
  void ExpectOneLinkedPair(const std::string& before, const char* name) {
    // The command and its field update are two entries in the undo list. The link between them is
    // what lets the single undo below restore the first state.
    ASSERT_EQ(doc.UndoList.size(), 2u);
    EXPECT_TRUE(doc.UndoList.back()->HasFlag(kOpFlagLinked));
    EXPECT_EQ(OperationName(doc.UndoList.back()->Kind), name);
    EXPECT_EQ(doc.KindOverride, 255);
    doc.Undo();
    EXPECT_EQ(Dump(), before);
  }
};

TEST_F(FieldFollowUps, ANewFieldIsUpdatedAndTheCaretGoesAfterIt) {
  P(u"text");
  SetCommandWorker(dcInsertField, InsertPageField);
  const std::string before = Dump();
  PerformCommand(doc, dcInsertField, reinterpret_cast<void*>(std::intptr_t{kFieldTypePage}));
  ASSERT_EQ(fieldUpdates.size(), 1u);
  // Only the type of the inserted field is updated, and only within its own place, 0.0 to 0.2 over
  // the new "12".
  EXPECT_EQ(fieldUpdates[0].types, TFieldTypeSet().set(kFieldTypePage));
  EXPECT_EQ(At(fieldUpdates[0].range.start), "0.0");
  EXPECT_EQ(At(fieldUpdates[0].range.end), "0.2");
  EXPECT_EQ(fieldUpdates[0].kindOverride, 46);
  EXPECT_EQ(At(doc.Caret), "0.2");
  // The caret stored for redo must be behind the field as well, not just the one shown now.
  EXPECT_EQ(At(doc.UndoList.back()->CaretAfter), "0.2");
  ExpectOneLinkedPair(before, "insert field");
}

TEST_F(FieldFollowUps, PageNumbersUpdateThePageFieldsOfTheCaretsSection) {
  SectionEnd(u"first");
  P(u"second");
  P(u"third");
  SetCommandWorker(dcPageNumbers, [](TDoc& d, const TCommandArgs&) -> std::uint32_t {
    InsertText(d, u"x", MakePos(2, 0), 0);
    return 0;
  });
  const std::string before = Dump();
  PerformSimple(doc, dcPageNumbers);
  ASSERT_EQ(fieldUpdates.size(), 1u);
  EXPECT_EQ(fieldUpdates[0].types, TFieldTypeSet().set(kFieldTypePage).set(kFieldTypePageRef));
  EXPECT_EQ(At(fieldUpdates[0].range.start), "1.0");
  // The section runs from "second" to the end of "third". With the x inserted by the worker that
  // word has six letters, so the end is 2.6 and not 2.5: the range reflects the change.
  EXPECT_EQ(At(fieldUpdates[0].range.end), "2.6");
  EXPECT_EQ(fieldUpdates[0].kindOverride, 52);
  ExpectOneLinkedPair(before, "Page Numbers");
}

TEST_F(FieldFollowUps, PageNumbersWhileAHeaderIsEditedTakeItsSection) {
  TSection& first = SectionEnd(u"first");
  P(u"second");
  SetCommandWorker(dcPageNumbers, InsertX);
  TDispatcherServices services;
  services.sectionOfEditedHeader = [&first](TDoc&) { return &first; };
  SetDispatcherServices(services);
  // The caret is in the second section, while the service reports the first as the one whose
  // header is edited. The update must follow the service and stay in paragraph 0.
  doc.Caret = MakePos(1, 2);
  PerformSimple(doc, dcPageNumbers);
  ASSERT_EQ(fieldUpdates.size(), 1u);
  EXPECT_EQ(At(fieldUpdates[0].range.start), "0.0");
  EXPECT_EQ(fieldUpdates[0].range.end.paragraph, 0);
}

// A table of contents whose last entry refers to a heading far down.
TEST_F(FieldFollowUps, ANewTableOfContentsUpdatesItsPageReferences) {
  TField* contents = Object(kFieldField, kFieldTypeTOC);
  TField* early = Object(kFieldField, kFieldTypePageRef);
  TField* late = Object(kFieldField, kFieldTypePageRef);
  TField* heading = Object(kFieldBookmark);
  early->text = u"PAGEREF _Toc1 \\h";
  late->text = u"PAGEREF _Toc2 \\h";
  heading->text = u"_Toc2";
  P(u"[0One [1x]1");
  P(u"Two [2y]2]0");
  // Pushes the heading far down. A reference to its page can be updated only once the pages up to
  // there are laid out, and nothing has paginated this document before the command.
  for (int i = 0; i < 200; ++i) P(u"body");
  P(u"[3Heading]3");
  RefreshObjectPlaces(doc);
  SetCommandWorker(dcTableOfContents, [](TDoc& d, const TCommandArgs&) -> std::uint32_t {
    // A small change inside the table of contents, so that the command has a step for the update
    // to join.
    InsertText(d, u"!", MakePos(1, 1), 0);
    return 0;
  });
  const std::string before = Dump();
  PerformSimple(doc, dcTableOfContents);
  ASSERT_EQ(fieldUpdates.size(), 1u);
  EXPECT_EQ(fieldUpdates[0].types, TFieldTypeSet().set(kFieldTypePageRef));
  // The range is the whole field as it stands after the insertion, not just the paragraph with the
  // caret.
  EXPECT_EQ(At(fieldUpdates[0].range.start), At(contents->start));
  EXPECT_EQ(At(fieldUpdates[0].range.end), At(contents->end));
  EXPECT_EQ(fieldUpdates[0].kindOverride, 45);
  EXPECT_GE(fieldUpdates[0].pagesLaidOut, 6u);  // the heading is on the sixth page
  ExpectOneLinkedPair(before, "Table Of Contents");
}

TEST_F(FieldFollowUps, NoTableOfContentsAtTheCaretUpdatesNothing) {
  P(u"plain");
  SetCommandWorker(dcTableOfContents, InsertX);
  // The text has no such field, so the command's own change stays a single step and no update
  // follows.
  PerformSimple(doc, dcTableOfContents);
  EXPECT_TRUE(fieldUpdates.empty());
  EXPECT_EQ(doc.UndoList.size(), 1u);
}

// Removing a table of contents whose entries link to headings.
class TocRemoval : public FieldFollowUps {
 protected:
  void SetUp() override {
    FieldFollowUps::SetUp();
    contents = Object(kFieldField, kFieldTypeTOC);
    TField* toHeading = Object(kFieldField, kFieldTypeHyperlink);
    TField* outside = Object(kFieldField, kFieldTypeHyperlink);
    TField* heading = Object(kFieldBookmark);
    TField* other = Object(kFieldBookmark);
    toHeading->text = u"HYPERLINK \\l \"_Toc1\"";
    outside->text = u"HYPERLINK \"x.org\" \\l \"_Toc2\"";
    heading->text = u"_Toc1";
    other->text = u"_Toc2";
    // Object 0 wraps two links. The first points to the bookmark of "Heading"; the second names a
    // bookmark too but also an address, so it does not refer to "Other" here.
    P(u"[0[1One]1 [2web]2]0");
    P(u"[3Heading]3 [4Other]4");
    RefreshObjectPlaces(doc);
    TDispatcherServices services;
    services.currentTableOfContents = [this](TDoc&) { return contents; };
    SetDispatcherServices(services);
    SetCommandWorker(dcRemoveFields, [](TDoc& d, const TCommandArgs&) -> std::uint32_t {
      TField* toc = *DispatcherServices().currentTableOfContents.Call(d);
      // Removes the field and leaves its text, so the bookmarks are untouched until the user has
      // answered.
      RemoveRangeObject(d, *toc);
      return 0;
    });
  }
  TField* contents = nullptr;
};

TEST_F(TocRemoval, YesRemovesTheLinkedBookmarksInTheSameUndoStep) {
  TScriptedUserInterfaceScope ui;
  ui->answers.push_back(kResultYes);
  const std::string before = Dump();
  PerformSimple(doc, dcRemoveFields);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, UiText(kTxtRemoveTocBookmarks));
  // The links stay in the text and the mark around "Heading" is gone. "Other" keeps its bookmark,
  // because the link naming _Toc2 leads to another address.
  EXPECT_EQ(Shown(), "[1One]1 [2web]2¶|Heading [4Other]4¶");
  ASSERT_EQ(doc.UndoList.size(), 2u);
  EXPECT_EQ(OperationName(doc.UndoList.back()->Kind), "remove fields");
  // Removing the bookmarks is a second, linked step under the same name, so one undo brings back
  // the table of contents and its bookmark together.
  EXPECT_TRUE(doc.UndoList.back()->HasFlag(kOpFlagLinked));
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(TocRemoval, NoKeepsTheBookmarks) {
  TScriptedUserInterfaceScope ui;
  ui->answers.push_back(kResultNo);
  PerformSimple(doc, dcRemoveFields);
  EXPECT_EQ(ui->asked.size(), 1u);
  // After No just the outer field is missing, and the undo list holds the one step of the command.
  EXPECT_EQ(Shown(), "[1One]1 [2web]2¶|[3Heading]3 [4Other]4¶");
  EXPECT_EQ(doc.UndoList.size(), 1u);
}

TEST_F(TocRemoval, WithoutInternalLinksNothingIsAsked) {
  TScriptedUserInterfaceScope ui;
  // Object 1 is the link to the heading. With a web address instead, no link inside the table of
  // contents leads into this document, so there are no bookmarks to ask about.
  objects[1]->text = u"HYPERLINK \"y.org\"";
  PerformSimple(doc, dcRemoveFields);
  EXPECT_TRUE(ui->asked.empty());
  EXPECT_EQ(doc.UndoList.size(), 1u);
}

// ---- Undo and redo lay out what they restore --------------------------------------------

class UndoPagination : public EditingFixture {
 protected:
  std::string PagesDump() {
    // Lays out everything still missing first, so that two dumps can be compared page by page
    // however much was laid out before.
    PaginateAll();
    std::string out;
    for (const TPage* page : Pages(doc)) out += DumpBoxTree(*page);
    return out;
  }
};

// Adding a paragraph before the note reference and the header shifts the
// paragraphs of the note and header stories; undo and redo shift them back
// and forth, and the pages must find the note text and header where they are.
TEST_F(UndoPagination, EditBeforeFootnoteAndHeaderPaginatesAfterUndoAndRedo) {
  const TNote note = Note(u"the note");
  P(u"intro");
  P(u"body" + RefMarks(note) + u" end");
  Header(*doc.Sections.back(), kDefaultHeader, u"header");
  doc.SetFlag(kFlagFieldListDirty, true);
  RefreshObjectPlaces(doc);
  const std::string before = PagesDump();
  // Makes sure that the note text and the header really appear on the pages; without them equal
  // dumps would prove nothing about those stories.
  ASSERT_NE(before.find("story=1"), std::string::npos) << before;
  ASSERT_NE(before.find("story=3"), std::string::npos) << before;

  TDocPos start = MakePos(0, 0), end = MakePos(0, 0);
  // The carriage return ends a paragraph, so the text adds a whole paragraph and moves the stories
  // behind the main text down by one.
  std::u16string text = u"new\r";
  PerformCommand(doc, dcReplaceText, &start, PointerArg(&end), 0, PointerArg(&text));
  ASSERT_EQ(doc.UndoList.size(), 1u);
  const std::string after = PagesDump();
  ASSERT_NE(after, before);

  doc.Undo();
  EXPECT_EQ(PagesDump(), before);
  doc.Redo();
  EXPECT_EQ(PagesDump(), after);
  // Undoing again after redo checks that the positions shift back correctly from the restored
  // state, not just from the first edit.
  doc.Undo();
  EXPECT_EQ(PagesDump(), before);
}

}  // namespace
}  // namespace qm::test
