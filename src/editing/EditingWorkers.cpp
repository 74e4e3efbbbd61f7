// The editing library's command workers as the dispatcher installs them:
// each takes the command's data and values apart and calls its worker.
#include <algorithm>
#include <string>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/FormatTypes.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/Bookmarks.h"
#include "editing/CellCommands.h"
#include "editing/ClippyBankPaste.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "editing/DeleteFields.h"
#include "editing/DocumentCommands.h"
#include "editing/DropCaps.h"
#include "editing/EditPositions.h"
#include "editing/Envelopes.h"
#include "editing/FieldCommands.h"
#include "editing/FieldMarksAtEdit.h"
#include "editing/FieldUpdate.h"
#include "editing/FormattingWorkers.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/IndexBuilder.h"
#include "editing/InsertDelete.h"
#include "editing/ListCommands.h"
#include "editing/ListDefinitionCommands.h"
#include "editing/NoteCommands.h"
#include "editing/ParagraphCommands.h"
#include "editing/PictureColors.h"
#include "editing/SameAsPrevious.h"
#include "editing/SectionWorkers.h"
#include "editing/ShapeWorkers.h"
#include "editing/StyleImport.h"
#include "editing/TableCommands.h"
#include "editing/TableOfContents.h"
#include "editing/TableWorkers.h"
#include "editing/TextConversion.h"
#include "editing/Typing.h"
#include "layout/SelectionServices.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// Connects the dispatcher's commands to the functions that carry them out. The workers cast the
// untyped data and the A, B and C values to the types their command expects, so a caller that
// fills them differently gets no compile error. Results are flags, with 0 for nothing to report.
// The install function registers these adapters together with workers of other modules, then fills
// hooks of the undo, selection and insert-delete services, and commands reach the workers only
// after it has run.
const TCompoundFragment* FragmentArg(const TCommandArgs& args) {
  return static_cast<const TCompoundFragment*>(args.data);
}

// Turns a pointer a command can't do without into a reference. The check comes before the
// dereference, and `what` is the message it reports for a null pointer.
template <class T>
const T& Required(const T* value, const char* what) {
  Check(value != nullptr, what);
  return *value;
}

// Formatting at a bare caret went to the typing format: the dispatcher then
// re-creates the caret.
std::uint32_t TypingFormatResult(const TDoc& document) {
  return document.TypingFormatChanged ? std::uint32_t{kCommandTypingFormatChanged} : 0;
}

// 0: page setup changes = data, range = A.
std::uint32_t PageSettingsWorker(TDoc& document, const TCommandArgs& args) {
  const auto* change = static_cast<const TPageParams*>(args.data);
  // Only the change is required. The range goes on as a pointer, so a null one reaches
  // ChangePageParams unchanged.
  ChangePageParams(document, Required(change, "page settings command without its change"),
                   ArgPointer<const TDocRange>(args.a));
  return 0;
}

// 1: fragment = data, range = A, paragraph format = B.
std::uint32_t FormatParsWorker(TDoc& document, const TCommandArgs& args) {
  // Fragment and range are handed on unchecked, either of them possibly null; just the format must
  // be there.
  FormatPars(
      document, FragmentArg(args), ArgPointer<const TDocRange>(args.a),
      Required(ArgPointer<const TParFormat>(args.b), "paragraph command without its format"));
  return 0;
}

// 2: fragment = data, range = A, character format = B, flags = C.
std::uint32_t FormatFontWorker(TDoc& document, const TCommandArgs& args) {
  FormatFont(document, FragmentArg(args), ArgPointer<const TDocRange>(args.a),
             Required(ArgPointer<const TFontFormat>(args.b), "font command without its format"),
             LowByte(args.c));
  return TypingFormatResult(document);
}

// 3: slot = data, amount = A, over the selection.
std::uint32_t ScaleFontWorker(TDoc& document, const TCommandArgs& args) {
  // The slot travels as a number in the data field, not as a pointer. The amount is cast to a
  // signed 32-bit value, so it can be negative.
  AdjustFontAttribute(document, &document.Selection, nullptr, static_cast<int>(DataValue(args)),
                      static_cast<std::int32_t>(args.a));
  return TypingFormatResult(document);
}

std::uint32_t FormatBrushWorker(TDoc& document, const TCommandArgs&) {
  ApplyFormatBrush(document);
  return 0;
}

std::uint32_t ShrinkPageCountWorker(TDoc& document, const TCommandArgs&) {
  // A false return of ShrinkPageCount becomes 0, so the caller can tell failure from success by
  // the flag alone.
  return ShrinkPageCount(document) ? std::uint32_t{kCommandSucceeded} : 0;
}

// 6: tab table = data, default tab width = A.
std::uint32_t FormatTabsWorker(TDoc& document, const TCommandArgs& args) {
  FormatTabs(document, static_cast<std::int32_t>(DataValue(args)),
             static_cast<std::int32_t>(args.a));
  return 0;
}

// 7: fragment = data, range = A, font flag = B.
std::uint32_t ResetToStyleWorker(TDoc& document, const TCommandArgs& args) {
  // Only the low byte of B decides the font flag: 1 sets it, while 0x100 would count as not set.
  ResetToStyleFormat(document, FragmentArg(args), ArgPointer<const TDocRange>(args.a),
                     LowByte(args.b) != 0);
  return TypingFormatResult(document);
}

// 8: fragment = data, range = A, mode = B, amount = C.
std::uint32_t ListsWorker(TDoc& document, const TCommandArgs& args) {
  StepParAttribute(document, FragmentArg(args), ArgPointer<const TDocRange>(args.a),
                   LowByte(args.b), static_cast<std::int32_t>(args.c));
  return 0;
}

// 9: style = data, reset flag = A, over the selection.
std::uint32_t ApplyStyleWorker(TDoc& document, const TCommandArgs& args) {
  // The selection is passed as the fragment, so the range stays null; the style is an index
  // carried as a number in the data field.
  ApplyStyle(document, &document.Selection, nullptr, nullptr, nullptr, LowByte(args.a) != 0,
             static_cast<int>(DataValue(args)));
  return 0;
}

// 10: the style-list change = data (TStyleListChange*, taken over).
std::uint32_t DocumentStylesWorker(TDoc& document, const TCommandArgs& args) {
  auto* change = static_cast<TStyleListChange*>(args.data);
  Check(change != nullptr, "style list command without its change");
  // The move lets ReplaceStyleList take the lists out of the caller's object, which is why the
  // pointer is not const here. The caller must not rely on the object's contents after the
  // command.
  ReplaceStyleList(document, &document.Selection, nullptr, std::move(*change));
  return 0;
}

// Registered beside the style-list worker to answer whether a change brings list definitions.
// Saved definitions count only if at least one is not null, so a vector of nulls alone gives
// false. Missing data also gives false here, whereas the worker itself treats it as an error.
bool StyleListCarriesLists(const TCommandArgs& args) {
  const auto* change = static_cast<const TStyleListChange*>(args.data);
  return change &&
         (change->newList || !change->newLists.empty() ||
          std::any_of(change->savedListDefs.begin(), change->savedListDefs.end(),
                      [](const auto& list) { return list != nullptr; }));
}

// 11: style = data.
std::uint32_t UpdateStyleWorker(TDoc& document, const TCommandArgs& args) {
  UpdateStyleFromSelection(document, static_cast<int>(DataValue(args)), true);
  return 0;
}

// 29: the bookmark's name = data (std::u16string*).
std::uint32_t RemoveBookmarkWorker(TDoc& document, const TCommandArgs& args) {
  const auto* name = static_cast<const std::u16string*>(args.data);
  Check(name != nullptr, "bookmark removal without a name");
  // The flag is set before the lookup, so the field list is marked dirty even when no bookmark has
  // this name; a name that isn't found is not an error.
  document.SetFlag(kFlagFieldListDirty, true);
  if (TField* bookmark = FindBookmark(document, *name)) RemoveRangeObject(document, *bookmark);
  return 0;
}

// The paragraph left when a whole story was deleted starts afresh: a header
// or footer, or a paragraph of a style of its own, goes back to its style's
// paragraph format; any other becomes a plain Normal paragraph.
void ResetEmptiedStoryParagraph(TDoc& document, std::int32_t paragraph) {
  if (paragraph < 0 || paragraph >= document.ParCount()) return;
  // The range spans the whole paragraph including its mark, because the formatting calls below
  // work on a range and not on an index.
  const TDocRange range{MakePos(paragraph, 0), MakePos(paragraph, document.Par(paragraph).length)};
  const std::int32_t style = GetAttr(document.Par(paragraph).format, kParStyle);
  // In body text, a paragraph with style 3 keeps that style and loses its own paragraph
  // formatting, while one with style 0 or an undefined style takes the other branch. In a header
  // or footer the style number makes no difference.
  if (document.StoryOfPar(paragraph) == kStoryHeadersFooters || (IsDefined(style) && style != 0)) {
    ResetToStyleFormat(document, nullptr, &range, false);
  } else {
    ApplyStyle(document, nullptr, &range, nullptr, nullptr, true, 0);
  }
}

// The language typed text gets, starting from the typing format's own.
std::int32_t TypedTextLanguage(TDoc& document) {
  // Without a view state there is no typing format to read, so the search starts from an undefined
  // language. InputLanguage then works on this variable, and its final value is returned.
  std::int32_t language =
      document.ViewState ? ViewOf(document).TypingFormat[kCharLanguage] : kUndefined;
  InputLanguage(document, language);
  return language;
}

}  // namespace

void InstallEditingWorkers() {
  SetCommandWorker(dcPageSettings, PageSettingsWorker);
  SetCommandWorker(dcFormatPars, FormatParsWorker);
  SetCommandWorker(dcFormatFont, FormatFontWorker);
  SetCommandWorker(dcScaleFont, ScaleFontWorker);
  SetCommandWorker(dcFormatBrush, FormatBrushWorker);
  SetCommandWorker(dcShrinkPageCount, ShrinkPageCountWorker);
  SetCommandWorker(dcFormatTabs, FormatTabsWorker);
  SetCommandWorker(dcResetToStyle, ResetToStyleWorker);
  SetCommandWorker(dcLists, ListsWorker);
  SetCommandWorker(dcApplyStyle, ApplyStyleWorker);
  // The extra function lets the dispatcher ask about the lists in a change separately from running
  // the worker.
  SetCommandWorker(dcDocumentStyles, DocumentStylesWorker, StyleListCarriesLists);
  SetCommandWorker(dcUpdateStyle, UpdateStyleWorker);
  SetCommandWorker(dcInsertText, InsertTextWorker);
  SetCommandWorker(dcTypeText, TypeTextWorker);
  SetCommandWorker(dcDeleteRange, DeleteRangeWorker);
  SetCommandWorker(dcReplaceText, ReplaceTextWorker);
  SetCommandWorker(dcDropFragment, DropFragmentWorker);
  SetCommandWorker(dcRemoveBookmark, RemoveBookmarkWorker);
  SetCommandWorker(dcBeginOvertypeMulti, BeginOvertypeMultiWorker);
  SetCommandWorker(dcFastNavMark, FastNavMarkWorker);
  SetCommandWorker(dcPaste, PasteWorker);
  SetCommandWorker(dcInsertSymbol, InsertSymbolWorker);
  InstallClippyBankPasteWorker();
  InstallSectionWorkers();
  InstallLockWorker();
  InstallHeaderFooterHooks();
  InstallFieldUpdateHooks();
  InstallStyleApplyServices();
  InstallTableWorkers();
  InstallTableCommandWorkers();
  InstallCellCommandWorkers();
  InstallShapeWorkers();
  InstallDropCapWorkers();
  InstallDocumentCommandWorkers();
  InstallListCommandWorkers();
  InstallNoteCommandWorkers();
  InstallParagraphCommandWorkers();
  InstallTextConversionWorker();
  InstallFieldUpdate();
  InstallBookmarkWorkers();
  InstallListDefinitionWorkers();
  InstallEnvelopeWorker();
  InstallPictureColorsWorker();
  InstallSameAsPreviousWorker();
  InstallFieldCommandWorkers();
  InstallTableOfContentsWorker();
  InstallIndexWorker();
  InstallDeleteFieldsWorker();
  // Each service structure is copied, changed and set back whole, so hooks that were installed
  // earlier and aren't assigned here survive.
  TUndoServices undo = UndoServices();
  undo.endTypingAnimation = EndTypingAnimation;
  // The two hooks go in as a pair, decided by the remember hook alone. A program that brought its
  // own remember hook keeps its forget hook as well, so both go on working with the same store.
  if (!undo.rememberEditPosition.Present()) {
    undo.forgetEditPosition = ForgetEditPosition;
    undo.rememberEditPosition = RememberEditPosition;
  }
  SetUndoServices(std::move(undo));
  TSelectionServices selection = SelectionServices();
  if (!selection.rememberEditPosition.Present()) {
    // This hook receives just the document, so the place remembered is wherever the caret stands
    // at the moment of the call.
    selection.rememberEditPosition = [](TDoc& d) { RememberEditPosition(d, d.Caret); };
  }
  if (!selection.inputLanguage.Present()) selection.inputLanguage = TypedTextLanguage;
  SetSelectionServices(std::move(selection));
  TInsertDeleteServices deleting = InsertDeleteServices();
  // A hook that is already present wins, so a program can set its own treatment of emptied stories
  // before this function runs.
  if (!deleting.resetStoryParagraph.Present())
    deleting.resetStoryParagraph = ResetEmptiedStoryParagraph;
  SetInsertDeleteServices(std::move(deleting));
}

}  // namespace qm
