// The list and style commands of the paragraph range.
#include "ui/commands/ListStyleCommands.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/ObjectRefs.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "editing/ListCommands.h"
#include "editing/ListDefinitionCommands.h"
#include "editing/ListMerge.h"
#include "editing/StyleListFormat.h"
#include "layout/HeadingFolding.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/FindCommands.h"
#include "ui/commands/ListGallery.h"
#include "ui/commands/ListsPanelCommands.h"

namespace qm {

namespace {

// Carries out the list and style commands on the selected paragraphs. RunListOrStyleCommand takes
// a run, which holds the document, the command number, the target and the current paragraph
// format, and picks a helper by number. The helpers read the current list and level from that
// format, find or copy a list, and leave the edit itself to PerformCommand. A new list that is to
// be applied first joins the document through WithAddedList, which ties adding and using it into
// one undo. ApplyStyleByName works alike for styles: it prepares a changed style list and hands it
// over as one command.
enum : std::int32_t {
  kListCmdStyleDialog = 9300,
  kListCmdFindStyle = 9301,
  kListCmdReplaceStyle = 9302,
  kListCmdUpdateStyle = 9310,
  kListCmdListDialog = 9315,
  // The numbers from here to kListCmdOutlineList are tested as a range, and the distance from this
  // one is the gallery's list kind (9320 gives 0, 9322 gives 2). Their order has to follow the
  // kListKind values.
  kListCmdBullets = 9320,
  kListCmdOutlineList = 9322,
  // This number and kListCmdRemoveHighlightedList bound the range that goes to the Lists panel.
  kListCmdSelectListInPanel = 9330,
  kListCmdRemoveHighlightedList = 9335,
  kListCmdPromote = 9340,
  kListCmdDemote = 9341,
  kListCmdPromoteAlias = 9342,
  kListCmdDemoteAlias = 9343,
  kListCmdStartNewList = 9350,
  kListCmdResumeList = 9351,
  kListCmdSmallerBullets = 9370,
  kListCmdLargerBullets = 9371,
  kListCmdSmallerNumbers = 9372,
  kListCmdLargerNumbers = 9373,
  kListCmdNumbersToText = 9380,
  kListCmdNumbersToTextAlias = 9381,
  kListCmdChooseBulletSymbol = 9530,
  kListCmdChooseBulletPicture = 9531,
  kListCmdSendBulletPicture = 9532,
  kListCmdRemoveBullets = 9535,
  kListCmdRemoveNumbering = 9536,
  kListCmdEditListFormat = 9560,
  kListCmdEditListFormatAlias = 9561,
  kListCmdSelectList = 9562,
  kListCmdSelectListAlias = 9563,
  // SelectParsOfList is told to heed the level for numbers from this one on, so the two commands
  // for the whole list must stay below it.
  kListCmdSelectListLevel = 9564,
  kListCmdSelectListLevelAlias = 9565,
  kListCmdNewStyle = 9600,
  kListCmdModifyStyle = 9601,
  kListCmdUpdateHighlightedStyle = 9609,
  kListCmdDeleteStyle = 9610,
  kListCmdApplyHighlightedStyle = 9615,
  kListCmdSelectStyleParagraphs = 9620,
  kListCmdImportStyles = 9625,
};

// Applying the highlighted style runs this command, and ApplyStyleByName asks by the same number
// whether the format brush is being set up.
constexpr std::int32_t kValuedStyleCommand = 209050;
constexpr std::int32_t kListLevelStep = 360;
constexpr std::int32_t kSoundBullets = 4100;
// The optional message that offers to add a style missing from the document.
constexpr int kAddMissingStyleMessage = 6;
// The list format dialog of the List command: the gallery, "(No list)" and
// the question whether the whole list changes.
constexpr std::uint32_t kListDialogFlags =
    kListDialogGallery | kListDialogNoList | kListDialogAskScope;

// ---- The current list ----

// The list of a paragraph format: none for no list and for a mixed selection.
TAutoList* ListOfFormat(const TParFormat& format) {
  const std::int32_t ref = GetAttr(format, kParList);
  if (ref == kUndefined || ref <= 0) return nullptr;
  return ObjectFromRef<TAutoList>(ref);
}

// The level of a paragraph format inside 0..8; none when mixed.
std::optional<int> LevelOfFormat(const TParFormat& format) {
  const std::int32_t level = GetAttr(format, kParListLevel);
  if (level < 0 || level >= kListLevelCount) return std::nullopt;
  return static_cast<int>(level);
}

// Resolves the paragraph's formats first, so callers may read its format directly afterwards. An
// undefined reference becomes 0, the value for no list.
std::int32_t ListRefOfPar(TDoc& doc, std::int32_t paragraph) {
  TPar& par = doc.Par(paragraph);
  par.ResolveFormats();
  const std::int32_t ref = GetAttr(par.format, kParList);
  return ref == kUndefined ? 0 : ref;
}

// Compares identity, not content: an equal list from the gallery does not count as held.
bool DocumentHoldsList(const TDoc& doc, const TAutoList* list) {
  return std::any_of(doc.ListDefs.begin(), doc.ListDefs.end(),
                     [&](const auto& own) { return own.get() == list; });
}

// ---- Adding a list in the command's step ----

// Adds the list to the document's lists and runs `use` with it: two steps
// that one Undo takes back together. When `use` leaves no step the list
// leaves the document again.
template <class Use>
void WithAddedList(TDoc& doc, std::unique_ptr<TAutoList> list, Use use) {
  // Adding is committed as a step of its own before the list is used, so that the commands run by
  // `use` find it among the document's lists.
  auto operation = doc.BeginOperation(kOpGeneric);
  TAutoList& added = AddListDefinition(doc, std::move(list));
  doc.SavePostSelection();
  doc.EndOperation();
  doc.UpdateAfterOperation();
  doc.CommitOperation(std::move(operation));
  const std::int32_t addStep = doc.UndoIndex;
  use(added);
  // Without editing, or when adding left no undo step, there is nothing to join.
  if (!doc.ForEditing() || addStep < 0) return;
  if (doc.UndoIndex > addStep) {
    TOperation& used = *doc.UndoList[static_cast<std::size_t>(doc.UndoIndex)];
    // If adding was step 4 and using it made step 5, step 5 is marked as linked and step 4 takes
    // its kind, so both appear as the same action.
    used.Flags |= kOpFlagLinked;
    doc.UndoList[static_cast<std::size_t>(addStep)]->Kind = used.Kind;
  } else if (doc.UndoIndex == addStep) {
    // The undo takes the unused list out again, and clearing the redo tail keeps Redo from
    // bringing it back.
    doc.Undo();
    doc.ClearRedoTail();
  }
}

void RunApplyList(TDoc& doc, TAutoList& list) { PerformCommand(doc, dcApplyList, &list); }

// Applies the list, or the document's list next to the selection that has
// its format (which the selected paragraphs then continue); a list the
// document does not hold yet is added first.
void ApplyOrContinue(TDoc& doc, std::unique_ptr<TAutoList> owned, TAutoList* held) {
  // One of the two has to be given: `owned` for a list made for this call, `held` for one that
  // belongs to someone else. `held` is read when `owned` is empty.
  const TAutoList& format = owned ? *owned : *held;
  if (TAutoList* adjacent = FindAdjacentList(doc, format, nullptr))
    return RunApplyList(doc, *adjacent);
  // A list the document already holds is applied as it is; a foreign one is copied first, since
  // the document takes ownership of what is added.
  if (held && DocumentHoldsList(doc, held)) return RunApplyList(doc, *held);
  if (!owned) owned = NewAutoListFrom(*held);
  AddAndApplyList(doc, std::move(owned));
}

// ---- Style-controlled lists ----

std::string ListStyleDisplayName(const TStyle& style) {
  return Utf16ToUtf8(style.displayName.empty() ? style.name : style.displayName);
}

// The style whose list the list is: the current paragraph's style when it
// links it, else the first style that does; -1 when none.
int StyleOfList(const TDoc& doc, const TAutoList& list, const TParFormat& current) {
  // Checks the range before indexing, so an undefined or missing style number can be passed in
  // directly.
  const auto links = [&](int index) {
    return index >= 0 && index < doc.Styles.Count() &&
           GetAttr(doc.Styles[index].parFormat, kParList) == static_cast<std::int32_t>(list.Ref());
  };
  const std::int32_t own = GetAttr(current, kParStyle);
  if (links(own)) return own;
  for (int index = 0; index < doc.Styles.Count(); ++index) {
    if (links(index)) return index;
  }
  return -1;
}

// The list-level commands format lists directly: on a list that a style
// controls they are refused, with the offer to edit the style's list.
bool PassesListStyleCheck(TParagraphCommandRun& run) {
  // True lets the command go on. With no list, a mixed selection, a list no style controls or no
  // style found, there is nothing to refuse.
  const TAutoList* list = ListOfFormat(run.current);
  if (!list || !IsListOfStyle(run.doc, *list)) return true;
  const int style = StyleOfList(run.doc, *list, run.current);
  if (style < 0) return true;
  const std::string text = FormatUiText(kTxtCommandFormatsListsDirectlyAccordingly,
                                        GetCommandManager().GetCaption(run.command),
                                        ListStyleDisplayName(run.doc.Styles[style]));
  // The answer does not change the result: after Yes the style's list has been edited in place of
  // the command, so the command must not run as well.
  if (UserInterface().MessageBox(text, TMsgKind::kConfirmation, kBtnYes | kBtnNo) == kResultYes) {
    EditStyleListFormat(run.doc, style);
  }
  return false;
}

// ---- Bullets, Numbering, Outline list ----

// The selection already has a list of the kind at its level (or a mixed
// one): the command switches it off.
bool SwitchesListOff(const TParFormat& current, int kind) {
  // A mixed selection has to be tested first, because ListOfFormat returns null for it just as for
  // no list.
  if (GetAttr(current, kParList) == kUndefined) return true;
  const TAutoList* list = ListOfFormat(current);
  if (!list) return false;
  const std::optional<int> level = LevelOfFormat(current);
  switch (kind) {
    case kListKindBulleted:
      // With levels mixed, being in one list is enough to switch off. At a single level the kind
      // must match: Numbering on a bulleted level returns false and so turns the bullets into
      // numbers.
      return !level || list->IsBulletLevel(*level);
    case kListKindNumbered:
      return !level || list->IsNumberedLevel(*level);
    default:
      // The outline command looks at the list as a whole: one with more than a single level counts
      // as an outline, whatever the current level.
      return !list->IsSingleLevel();
  }
}

void ApplyGalleryList(TParagraphCommandRun& run) {
  TDoc& doc = run.doc;
  const int kind = run.command - kListCmdBullets;
  if (!CheckStyleListFormat(doc)) return;
  const TListGallery& gallery = LoadListGallery();
  const TAutoList* entry = gallery.Default(kind);
  // Without a default entry for this kind the command removes the list. An entry picked from the
  // drop-down is applied even if the selection has such a list; just the plain button toggles.
  if (!entry || (!gallery.chosenFromDropDown && SwitchesListOff(run.current, kind))) {
    PerformCommand(doc, dcRemoveListFormat);
    return;
  }
  // The entry stays with the gallery, so a copy goes into the document, or is dropped when a
  // matching list next to the selection is continued.
  ApplyOrContinue(doc, NewAutoListFrom(*entry), nullptr);
  if (kind == kListKindBulleted) CommandContext().PlaySoundEvent(kSoundBullets);
}

// ---- The List dialog ----

// The paragraphs whose indents the dialog shows: the selected ones, or
// without a selection every paragraph of the list.
std::vector<std::int32_t> SurveyedPars(TDoc& doc, const TAutoList& list) {
  if (HasSelection(doc)) return ListTargetPars(doc);
  std::vector<std::int32_t> pars;
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    if (ListRefOfPar(doc, p) == static_cast<std::int32_t>(list.Ref())) pars.push_back(p);
  }
  return pars;
}

// Each level whose surveyed paragraphs share one left and one first-line
// indent shows those in the list's level record.
void ShowIndentsInUse(TDoc& doc, TAutoList& list) {
  // Writes into the list itself and not into a copy, so the caller has to save the list before and
  // restore it after the dialog.
  const std::vector<std::int32_t> pars = SurveyedPars(doc, list);
  for (int level = 0; level < list.UsedLevelCount(); ++level) {
    std::optional<std::pair<std::int32_t, std::int32_t>> shared;
    bool agree = true;
    for (const std::int32_t p : pars) {
      const TParFormat& format = doc.Par(p).format;
      // Selected paragraphs may belong to other lists; those say nothing about this one's levels.
      if (GetAttr(format, kParList) != static_cast<std::int32_t>(list.Ref())) continue;
      const std::optional<int> own = LevelOfFormat(format);
      // A paragraph without a definite level counts as level 0.
      if (list.EffectiveLevel(own.value_or(0)) != level) continue;
      const std::pair indents{GetAttr(format, kParLeftIndent), GetAttr(format, kParFirstIndent)};
      if (!shared) shared = indents;
      // Two paragraphs at 720 and -360 agree and the level shows these values. If one of them
      // stands at 1080, the level keeps its own indents.
      agree = agree && *shared == indents;
    }
    if (!shared || !agree) continue;
    TParFormat& record = list.Level(level).parFormat;
    SetAttr(record, kParLeftIndent, shared->first);
    SetAttr(record, kParFirstIndent, shared->second);
  }
}

void RunListDialog(TParagraphCommandRun& run) {
  TDoc& doc = run.doc;
  TAutoList* list = ListOfFormat(run.current);
  // Copied before ShowIndentsInUse changes the list, so that the copy holds the true definition.
  const std::unique_ptr<TAutoList> saved = list ? NewAutoListFrom(*list) : nullptr;
  if (list && !IsListOfStyle(doc, *list)) ShowIndentsInUse(doc, *list);
  TListFormatRequest request;
  bool confirmed = false;
  // A refused check skips just the dialog; the path still runs through the restore below, which
  // has to undo the indents shown.
  if (CheckStyleListFormat(doc)) {
    request.document = &doc;
    request.caption = GetCommandManager().GetCaption(kListCmdListDialog);
    request.flags = kListDialogFlags;
    request.list = list;
    request.mixed = GetAttr(run.current, kParList) == kUndefined;
    request.level = LevelOfFormat(run.current).value_or(0);
    confirmed = UserInterface().ShowListFormatDialog(request);
  }
  // The dialog showed (and may have edited) the list itself.
  if (list) list->Assign(*saved);
  if (!confirmed) return;
  // A list the dialog created takes precedence over one picked from those that exist.
  TAutoList* chosen = request.created ? request.created.get() : request.list;
  // Also covers null on both sides: no list before and "(No list)" chosen.
  if (chosen == list) return;
  if (!chosen) {
    PerformCommand(doc, dcRemoveListFormat);
  } else if (list && request.scope == 1) {
    // Scope 1 changes the definition in place, so all paragraphs of the list follow. Otherwise the
    // chosen list is applied to the selection.
    PerformCommand(doc, dcFormatAutoList, list, PointerArg(chosen));
  } else {
    // Worked out before the call, because moving request.created into the argument would leave it
    // empty for this test.
    TAutoList* held = request.created ? nullptr : request.list;
    ApplyOrContinue(doc, std::move(request.created), held);
  }
}

// ---- Start new list, Resume previous list ----

// The paragraphs of the list from `from` to the end of its story, one range each.
TCompoundFragment ListParsFrom(TDoc& doc, const TAutoList& list, std::int32_t from) {
  TCompoundFragment pars;
  pars.SetCount(0);
  // The search ends with the story, so paragraphs of the same list in another story stay with it.
  const std::int32_t last = doc.StoryEnd(doc.StoryOfPar(from));
  for (std::int32_t p = from; p <= last; ++p) {
    if (ListRefOfPar(doc, p) == static_cast<std::int32_t>(list.Ref()))
      pars.Insert(pars.Count(), ParRange(doc, p));
  }
  return pars;
}

// The selection that spans paragraphs moves to the list; else the current
// list's paragraphs from `from` to the end of the story do.
void MoveToList(TParagraphCommandRun& run, const TAutoList& current, const TAutoList& to,
                std::int32_t from) {
  TDoc& doc = run.doc;
  // Everything but the list reference stays undefined, so levels, indents and styles of the moved
  // paragraphs are not touched.
  TParFormat change = AllUndefinedParFormat();
  SetAttr(change, kParList, static_cast<std::int32_t>(to.Ref()));
  // A selection inside one paragraph does not count as spanning; it acts like a caret and moves
  // the list's paragraphs from `from` on.
  const bool spans = HasSelection(doc) && FirstSelectedPar(doc) != ListTargetPars(doc).back();
  if (spans) {
    // Drops the list reference again when the selection already has that list.
    RemoveEqualParAttrs(change, run.current);
    PerformCommand(doc, dcFormatPars, run.target.get(), 0, PointerArg(&change));
    return;
  }
  TCompoundFragment pars = ListParsFrom(doc, current, from);
  PerformCommand(doc, dcFormatPars, &pars, 0, PointerArg(&change));
}

void StartOrResumeList(TParagraphCommandRun& run) {
  TDoc& doc = run.doc;
  TAutoList* list = ListOfFormat(run.current);
  if (!list) return;
  const std::int32_t first = FirstSelectedPar(doc);
  if (run.command == kListCmdStartNewList) {
    // The copy starts at the first selected paragraph. With list paragraphs 4, 6 and 8 and the
    // caret in 6, paragraphs 6 and 8 move to the copy and 4 keeps the old list.
    WithAddedList(doc, NewAutoListFrom(*list),
                  [&](TAutoList& copy) { MoveToList(run, *list, copy, first); });
    return;
  }
  const std::int32_t storyStart = doc.StoryStart(doc.StoryOfPar(first));
  // Looks upward for the nearest other list with the same numbering styles, within the story. If
  // there is none, the command changes nothing.
  for (std::int32_t p = first - 1; p >= storyStart; --p) {
    const std::int32_t ref = ListRefOfPar(doc, p);
    auto* other = ref > 0 ? ObjectFromRef<TAutoList>(ref) : nullptr;
    if (other && other != list && SameAutoList(*other, *list, kSameListStylesOnly)) {
      // Passing the story's start moves the whole current list of this story, including its
      // paragraphs above the caret.
      MoveToList(run, *list, *other, storyStart);
      return;
    }
  }
}

// ---- Select list, Select list level ----

void SelectParsOfList(TParagraphCommandRun& run, bool levelOnly) {
  TDoc& doc = run.doc;
  const TAutoList* list = ListOfFormat(run.current);
  const std::optional<int> level = LevelOfFormat(run.current);
  if (!list || (levelOnly && !level)) return;
  const auto qualifies = [&](std::int32_t p) {
    // The order matters: ListRefOfPar resolves the formats that the level test then reads.
    return ListRefOfPar(doc, p) == static_cast<std::int32_t>(list->Ref()) &&
           (!levelOnly || LevelOfFormat(doc.Par(p).format) == level);
  };
  // The story of the first selected paragraph sets the bounds, so a list used in several stories
  // is selected in this one.
  const int story = doc.StoryOfPar(FirstSelectedPar(doc));
  TCompoundFragment pars;
  pars.SetCount(0);
  for (std::int32_t p = doc.StoryStart(story); p <= doc.StoryEnd(story); ++p) {
    if (!qualifies(p)) continue;
    TDocRange range = ParRange(doc, p);
    // A cell that is not wholly selected keeps its end mark out of the
    // selection, so that the cell itself is not selected.
    if (IsTablePar(doc, p) && EndsCell(doc, p)) {
      bool wholeCell = true;
      // The cell's last paragraph already qualifies, so just those before it are tested. If a cell
      // holds paragraphs 10 and 11 and 11 alone is in the list, its range ends one character
      // early, before the end mark.
      for (std::int32_t q = CellFirstPar(doc, p); q < p && wholeCell; ++q) wholeCell = qualifies(q);
      if (!wholeCell) --range.end.offset;
    }
    pars.Insert(pars.Count(), range);
  }
  // The ranges are gathered apart from the document's selection, so leaving here keeps the old
  // selection.
  if (pars.Count() == 0) return;
  NormalizeSelection(doc, pars);
  ExpandForFragment(doc, pars);
  AssignFragment(doc.Selection, pars);
  doc.Caret = pars.Range(pars.Count() - 1).end;
  SelectionChanged(doc);
  Repaint(doc);
}

// ---- Send bullet picture to clipboard ----

// The picture of the first target paragraph's level goes to the clipboard
// as Copy puts it there from a document that holds just that picture.
void SendBulletPicture(TParagraphCommandRun& run) {
  TDoc& doc = run.doc;
  const TAutoList* list = ListOfFormat(run.current);
  if (!list) return;
  // The level comes from the first target paragraph and not from run.current, which has none when
  // the levels are mixed.
  const TParFormat& first = doc.Par(ListTargetPars(doc).front()).format;
  const TShape* bullet =
      list->Level(list->EffectiveLevel(LevelOfFormat(first).value_or(0))).pictureBullet;
  if (!bullet) return;
  // A temporary document for the length of this call. The real document is read but not edited.
  TDoc holder(true);
  holder.InitNewDocument();
  auto picture = std::make_unique<TShape>();
  picture->props = bullet->props;
  // The picture is anchored by a tag in the text below and has to count as a character there, so
  // the bullet's own wrapping is replaced.
  picture->props.wrapType = kWrapInline;
  // The graphic is cloned, so the holder's shape can be destroyed without affecting the bullet.
  picture->graphic = bullet->graphic.Clone();
  TPar& par = holder.Par(0);
  // The paragraph is rebuilt as the picture followed by the paragraph mark. The reference may be
  // taken before the shape moves into Shapes, as moving the pointer leaves the object in place.
  par.content.clear();
  par.AppendTag(kTagShape, picture->Ref());
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  // Clearing the flag has the formats resolved anew, since they were worked out for the old
  // content.
  par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  holder.Shapes.push_back(std::move(picture));
  // Offsets 0 to 1 cover the picture and leave the paragraph mark out of the copy.
  SelectRange(holder, {MakePos(0, 0), MakePos(0, 1)}, 0);
  // Directs the Copy command to the holder. Declared after it, so the scope ends before the holder
  // is destroyed.
  const TCommandTargetScope target(&holder);
  ExecuteCommand(kCmdCopy);
}

// ---- Styles ----

int StyleIndexOfName(const TDoc& doc, const std::u16string& name) {
  // An empty name is not looked up and counts as not found.
  return name.empty() ? -1 : doc.Styles.FindStyle(name);
}

// A list that paragraphs outside the selection use directly (not through
// a style that links it).
bool ListUsedOutsideSelection(TDoc& doc, const TAutoList& list) {
  const std::vector<std::int32_t> selected = ListTargetPars(doc);
  const std::set<std::int32_t> inside(selected.begin(), selected.end());
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    if (inside.count(p) || ListRefOfPar(doc, p) != static_cast<std::int32_t>(list.Ref())) continue;
    const std::int32_t style = GetAttr(doc.Par(p).format, kParStyle);
    if (style >= 0 && style < doc.Styles.Count() && doc.Styles[style].HasList()) continue;
    return true;
  }
  return false;
}

// A new style of the change's style list with the selection's formats,
// based on the selection's style; its index.
int AddStyleFromSelection(TDoc& doc, TStyleListChange& change, const std::u16string& name) {
  const TDocView& view = ViewOf(doc);
  // Works on the change's style list. The document gets the new style when ApplyStyleByName
  // performs the command.
  TStyleList& styles = change.info->List;
  TStyle& style = styles.AddNewStyle();
  const int index = style.Index();
  style.name = name;
  style.displayName = name;
  TFontFormat charFormat = view.TypingFormat;
  TParFormat parFormat = view.CurrentParFormat;
  const std::int32_t base = GetAttr(parFormat, kParStyle);
  // The defaults serve as the base when the selection has no single valid style; otherwise
  // ResolveStyle replaces them with the base style's full formats.
  TFontFormat baseChar = DefaultCharFormat();
  TParFormat basePar = DefaultParFormat();
  if (base >= 0 && base < doc.Styles.Count()) {
    style.basedOn = base;
    style.nextStyle = doc.Styles[base].nextStyle;
    ResolveStyle(doc, base, &baseChar, &basePar);
  }
  // Language and character style belong to the text and not to the new style, so they are left
  // undefined.
  charFormat[kCharLanguage] = kUndefined;
  charFormat[kCharStyle] = kUndefined;
  // The style stores just what differs from its base: bold text in a style that is not bold keeps
  // bold, and later changes to the base still reach the other attributes.
  RemoveEqualCharAttrs(charFormat, baseChar);
  RemoveEqualParAttrs(parFormat, basePar);
  ClearAttr(parFormat, kParTableLevel);
  if (const TAutoList* list = ListOfFormat(view.CurrentParFormat);
      list && ListUsedOutsideSelection(doc, *list)) {
    // Linking the style to the shared list would put the paragraphs outside the selection under a
    // style-controlled list. The style gets a copy, which the change owns until the command runs.
    change.newList = NewAutoListFrom(*list);
    SetAttr(parFormat, kParList, static_cast<std::int32_t>(change.newList->Ref()));
  }
  // Set after the comparison with the base, which could otherwise drop it; it replaces the base's
  // number with the new style's own.
  SetAttr(parFormat, kParStyle, index);
  style.charFormat = charFormat;
  style.parFormat = parFormat;
  change.info->AddStyleFamily(index);
  StyleManager().TranslateStyleNames(styles);
  RepaintToolbars();
  return index;
}

void RunUpdateStyle(TDoc& doc, int style) {
  // The style's index travels in the pointer argument and is not an address. The plain update
  // command passes -1, as it names no style.
  PerformCommand(doc, dcUpdateStyle, reinterpret_cast<void*>(static_cast<std::intptr_t>(style)));
}

void ApplyHighlightedStyle() {
  TCommandValue value;
  // The panel's highlighted name is sent as the value of the style command, so this takes the same
  // route as a style entered by name.
  value.text = CommandContext().Panels().highlightedStyle;
  ExecuteValueCommand(kValuedStyleCommand, value);
}

}  // namespace

void AddAndApplyList(TDoc& doc, std::unique_ptr<TAutoList> list) {
  // One Undo takes back both the applying and the adding.
  WithAddedList(doc, std::move(list), [&](TAutoList& added) { RunApplyList(doc, added); });
}

const TStyleTools& StyleTools() { return ProgramState().Part<TStyleTools>(); }
// Replaces the whole set of tools, so a caller that wants to change one has to pass the others
// along.
void SetStyleTools(TStyleTools tools) { ProgramState().Part<TStyleTools>() = std::move(tools); }

void ApplyStyleByName(TDoc& doc, const std::u16string& name) {
  const bool brush = IsFormatBrushCommand(kValuedStyleCommand);
  TStyleListChange change;
  change.info = std::make_unique<TFormatStyleListInfo>(&doc);
  const std::int32_t selectionStyle = GetAttr(ViewOf(doc).CurrentParFormat, kParStyle);
  const bool holdsStyle = selectionStyle >= 0 && selectionStyle < doc.Styles.Count();
  // The selection's own style is the starting point, and -1 stands for a selection of mixed
  // styles.
  int style = holdsStyle ? selectionStyle : -1;
  // A brush command without a name skips the lookup, so it brings up neither the question nor the
  // warning.
  if (!brush || !name.empty()) {
    const int found = StyleIndexOfName(doc, name);
    if (found >= 0) {
      style = found;
    } else if (!name.empty()) {
      const std::string question = FormatUiText(kTxtStyleAbsentAddIt, Utf16ToUtf8(name));
      if (UserInterface().OptionalMessage(kAddMissingStyleMessage, question,
                                          TMsgKind::kConfirmation,
                                          kBtnYes | kBtnNo) != kResultYes) {
        return;
      }
      // Adds the style to `change` alone. Declining the question returns before this, with the
      // document as it was.
      style = AddStyleFromSelection(doc, change, name);
    } else if (holdsStyle) {
      // A blank name is refused when the selection has one style. With mixed styles a blank is
      // accepted and the command goes on with -1.
      TellUser(kTxtValueCannotBeBlank, TMsgKind::kWarning);
      return;
    }
  }
  change.info->StyleToApply = style;
  if (brush) {
    TFormatBrushState& formats = FormatBrush();
    // Emptying both formats leaves the brush with the style's name and nothing from an earlier
    // use.
    formats.parFormat = AllUndefinedParFormat();
    formats.charFormat = AllUndefinedCharFormat();
    formats.styleCaption = name;
    RepaintToolbars();
    // The brush applies the style later, so this command must not apply it to the selection. It
    // still runs, because it brings a newly added style into the document.
    change.info->StyleToApply = -1;
  }
  PerformCommand(doc, dcDocumentStyles, &change);
  StyleManager().TranslateStyleNames(doc.Styles);
}

// True means the number belongs here, even if there was nothing to do; false leaves the command to
// the caller.
bool RunListOrStyleCommand(TParagraphCommandRun& run) {
  TDoc& doc = run.doc;
  const std::int32_t command = run.command;
  // The two number ranges are tested ahead of the switch, which has no cases for them.
  if (command >= kListCmdBullets && command <= kListCmdOutlineList) {
    ApplyGalleryList(run);
    return true;
  }
  if (command >= kListCmdSelectListInPanel && command <= kListCmdRemoveHighlightedList) {
    if (RunListsPanelCommand(doc, command)) return true;
    CommandToolMissing(command, "the Lists panel");
  }
  switch (command) {
    case kListCmdStyleDialog:
      if (!StyleTools().styleList.Call(doc)) CommandToolMissing(command, "the style dialogs");
      return true;
    case kListCmdFindStyle:
    case kListCmdReplaceStyle:
      if (FindTools().editFormat.Call(doc, command)) return true;
      CommandToolMissing(command, "the Find and Replace window");
    case kListCmdNewStyle:
    case kListCmdModifyStyle:
    case kListCmdDeleteStyle:
    case kListCmdSelectStyleParagraphs:
    case kListCmdImportStyles:
      if (!StyleTools().panelCommand.Call(doc, command))
        CommandToolMissing(command, "the Styles panel");
      return true;
    case kListCmdChooseBulletSymbol:
    case kListCmdChooseBulletPicture:
      CommandToolMissing(command, "the bullet symbol and picture choosers");
    case kListCmdUpdateStyle:
      RunUpdateStyle(doc, -1);
      return true;
    case kListCmdUpdateHighlightedStyle:
      // With no style highlighted, or a name the document lacks, the index is -1 and the command
      // does nothing. Passing -1 on would mean the plain update.
      if (const int style = StyleIndexOfName(doc, CommandContext().Panels().highlightedStyle);
          style >= 0)
        RunUpdateStyle(doc, style);
      return true;
    case kListCmdApplyHighlightedStyle:
      ApplyHighlightedStyle();
      return true;
    case kListCmdListDialog:
      RunListDialog(run);
      return true;
    case kListCmdEditListFormat:
    case kListCmdEditListFormatAlias:
      // Unlike the List command above, this one is refused on a style's list before the dialog
      // opens.
      if (PassesListStyleCheck(run)) RunListDialog(run);
      return true;
    case kListCmdPromote:
    case kListCmdPromoteAlias:
      // Promote and demote send the same command with the same step size; the direction argument
      // alone differs.
      PerformCommand(doc, dcLists, run.target.get(), 0, kStepPromote, kListLevelStep);
      return true;
    case kListCmdDemote:
    case kListCmdDemoteAlias:
      PerformCommand(doc, dcLists, run.target.get(), 0, kStepDemote, kListLevelStep);
      return true;
    case kListCmdStartNewList:
    case kListCmdResumeList:
      StartOrResumeList(run);
      return true;
    case kListCmdSmallerBullets:
    case kListCmdLargerBullets:
    case kListCmdSmallerNumbers:
    case kListCmdLargerNumbers:
      if (PassesListStyleCheck(run)) {
        const bool grow = command == kListCmdLargerBullets || command == kListCmdLargerNumbers;
        // The argument is a number in a pointer's place: 1 enlarges, 0 shrinks. Bullets and
        // numbers share the command.
        PerformCommand(doc, dcListLevel, reinterpret_cast<void*>(std::intptr_t{grow ? 1 : 0}));
      }
      return true;
    case kListCmdNumbersToText:
    case kListCmdNumbersToTextAlias:
      if (TAutoList* list = ListOfFormat(run.current)) {
        PerformCommand(doc, dcListNumbersToText, list);
      }
      return true;
    case kListCmdRemoveBullets:
    case kListCmdRemoveNumbering:
      // Removing bullets and removing numbering do the same: the list goes, whichever kind it is.
      if (PassesListStyleCheck(run)) PerformCommand(doc, dcRemoveListFormat);
      return true;
    case kListCmdSelectList:
    case kListCmdSelectListAlias:
    case kListCmdSelectListLevel:
    case kListCmdSelectListLevelAlias:
      SelectParsOfList(run, command >= kListCmdSelectListLevel);
      return true;
    case kListCmdSendBulletPicture:
      SendBulletPicture(run);
      return true;
    default:
      return false;
  }
}

}  // namespace qm
