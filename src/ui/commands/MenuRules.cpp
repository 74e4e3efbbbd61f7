// The check states, menu item rules and accelerator letters.
#include "ui/commands/MenuRules.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/AttrAccess.h"
#include "core/Colors.h"
#include "core/text/NumberText.h"
#include "core/Formats.h"
#include "core/FileList.h"
#include "core/FormatTypes.h"
#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "core/text/CharClasses.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/Fields.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/StateFlags.h"
#include "document/TableRows.h"
#include "editing/CellCommands.h"
#include "editing/FormattingWorkers.h"
#include "editing/Typing.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/FindCommands.h"
#include "ui/commands/SavedSearches.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/commands/ViewCommands.h"

namespace qm {

// The brush commands read the formats held by the brush and need no document. With objects
// selected the result has a target but undefined formats, so the format buttons show mixed;
// without a document the target is false and they show off.
TCommandStateFormats CommandStateFormats(std::int32_t command) {
  if (IsFormatBrushCommand(command)) {
    return {true, FormatBrush().charFormat, FormatBrush().parFormat};
  }
  TDoc* target = CommandTargetDoc();
  if (target && !ObjectsSelected(*target)) {
    return {true, CharFormatOfFragment(*target, target->Selection),
            ParFormatOfFragment(*target, target->Selection)};
  }
  return {target != nullptr, AllUndefinedCharFormat(), AllUndefinedParFormat()};
}

namespace {

// ---- Check states ------------------------------------------------------------------

std::uint8_t SwitchState(std::int32_t value) {
  // The undefined mark means that the selection holds differing values. It is no switch value, so
  // it must be sorted out before the test for nonzero.
  if (value == kUndefined) return kCheckMixed;
  return value != 0 ? kCheckOn : kCheckOff;
}

std::uint8_t OnWhen(bool on) { return on ? kCheckOn : kCheckOff; }

// All of the items meet the test: on; none: off; some: mixed. Off without items.
template <class Items, class Test>
std::uint8_t StateOverAll(const Items& items, Test test) {
  std::size_t met = 0;
  for (const auto& item : items) met += test(item) ? 1 : 0;
  // Of three items, none met gives off, two give mixed and three give on. This test has to come
  // before the comparison with the size, since an empty list would otherwise pass as 0 == 0 and
  // show on.
  if (met == 0) return kCheckOff;
  return met == items.size() ? kCheckOn : kCheckMixed;
}

// Indexed by the command minus 9270, so the order must follow the command numbers: 9272 reads
// kParPageBreakBefore.
constexpr std::array<int, 5> kParSwitchOfCommand = {kParKeepWithNext, kParKeepTogether,
                                                     kParPageBreakBefore, kParWidowControl,
                                                     kParNoSpaceSameStyle};

struct TCharSwitchCommand {
  std::int32_t command;
  int slot;
};
constexpr TCharSwitchCommand kCharSwitchCommands[] = {
    {12120, kCharBold},   {12140, kCharItalic},   {12170, kCharStrike}, {12171, kCharDoubleStrike},
    {12210, kCharSmallCaps}, {12215, kCharAllCaps}, {12285, kCharShadow},
};

// Word's underline kinds of 12160 to 12169.
constexpr std::array<std::int32_t, 10> kUnderlineKindOfCommand = {1, 2, 3, 4, 7, 9, 11, 39, 43, 27};

// Handles the commands that kCheckRules sends here: first the character switches from their table,
// then the numbered ranges. Whatever is left is taken for a line spacing command, so a new command
// needs its own branch above that tail.
std::uint8_t FormatCheckState(std::int32_t command) {
  const TCommandStateFormats formats = CommandStateFormats(command);
  if (!formats.target) return kCheckOff;
  for (const TCharSwitchCommand& entry : kCharSwitchCommands) {
    if (entry.command == command) return SwitchState(formats.chars[entry.slot]);
  }
  const auto valueState = [](std::int32_t value, std::int32_t wanted) {
    if (value == kUndefined) return kCheckMixed;
    return OnWhen(value == wanted);
  };
  if (command >= 12160 && command <= 12169) {
    // Command 12162 reads entry 2 and so looks for kind 3. The range test above keeps the index
    // within the ten entries.
    return valueState(formats.chars[kCharUnderline], kUnderlineKindOfCommand[command - 12160]);
  }
  if (command == 12180 || command == 12200) {
    // Both commands compare the same slot with different values, so at most one of them is on; a
    // mixed selection makes both mixed.
    return valueState(formats.chars[kCharVerticalPosition], command == 12180 ? 1 : 2);
  }
  if (command >= 9080 && command <= 9083) {
    // The offset is itself the alignment value: 9080 stands for 0 and 9083 for 3.
    return valueState(GetAttr(formats.pars, kParAlignment), command - 9080);
  }
  if (command >= 9270 && command <= 9274) {
    return SwitchState(GetAttr(formats.pars, kParSwitchOfCommand[command - 9270]));
  }
  // 9180, 9200, 9220: single, one and a half, double spacing.
  const std::int32_t rule = GetAttr(formats.pars, kParLineSpacingMultiple);
  // The spacing counts as a number of lines only when the rule is nonzero. Both must be known,
  // because a selection can agree on one and differ in the other.
  const std::int32_t spacing = GetAttr(formats.pars, kParLineSpacing);
  if (rule == kUndefined || spacing == kUndefined) return kCheckMixed;
  // One line is 240 units, so one and a half are 360 and two are 480. The match is exact: a
  // spacing of 300 leaves all three buttons off.
  const std::int32_t wanted = command == 9180 ? 240 : command == 9200 ? 360 : 480;
  return OnWhen(rule != 0 && spacing == wanted);
}

// Mixed attributes are sorted out first, and only then is the list looked up. That way
// SelectedList is not asked to speak for a selection whose paragraphs belong to different lists.
std::uint8_t ListCheckState(std::int32_t command) {
  const TCommandStateFormats formats = CommandStateFormats(command);
  TDoc* target = CommandTargetDoc();
  if (!formats.target || !target) return kCheckOff;
  const bool listMixed = GetAttr(formats.pars, kParList) == kUndefined;
  const bool levelMixed = GetAttr(formats.pars, kParListLevel) == kUndefined;
  // Command 9322 asks about the list as a whole, so differing levels do not matter to it. The
  // other two depend on the kind of one level and turn mixed when the levels differ.
  if (listMixed || (command != 9322 && levelMixed)) return kCheckMixed;
  const TAutoList* list = SelectedList(*target);
  if (!list) return kCheckOff;
  if (command == 9322) return OnWhen(!list->IsSingleLevel());
  // A negative level is read as the first one, so IsBulletLevel gets an index of zero or more.
  const int level = std::max(0, SelectedListLevel(*target));
  const bool bullet = list->IsBulletLevel(level);
  return OnWhen(command == 9320 ? bullet : !bullet);
}

// The wrapping kind of a picture in the order of 15081 to 15087: in line,
// square, top and bottom, behind text, in front of text, tight, through.
int PictureWrapKind(const TShape& picture) {
  // The result is the offset from 15081, so the returned numbers must stay in step with the
  // commands. Any wrap type not named here counts as in line.
  switch (picture.props.wrapType) {
    case kWrapSquare:
      return 1;
    case kWrapTopBottom:
      return 2;
    case kWrapNone:
      // Pictures without wrapping share one wrap type; only this property tells behind the text
      // (3) from in front of it (4). A picture that does not set it counts as in front.
      return picture.props.Get(kPropBehindDocument, 0) != 0 ? 3 : 4;
    case kWrapTight:
      return 5;
    case kWrapThrough:
      return 6;
    default:
      return 0;
  }
}

// Collects the pictures anew on each call, so the caller may erase entries from its vector without
// touching the selection. The pointers refer to the document's shapes and are not owned.
std::vector<TShape*> MenuRulePictures(TDoc& target) {
  std::vector<TShape*> pictures;
  CollectSelectedPictures(target, &pictures, nullptr, kCollectPictures);
  return pictures;
}

// The value of the vertical reference property that PictureCheckState takes as moving with the
// text; every other value counts as fixed.
constexpr std::int32_t kPlacedWithText = 2;

std::uint8_t PictureCheckState(std::int32_t command) {
  TDoc* target = CommandTargetDoc();
  if (!target) return kCheckOff;
  std::vector<TShape*> pictures = MenuRulePictures(*target);
  // The wrapping branch reads the front picture, so an empty collection must leave here.
  if (pictures.empty()) return kCheckOff;
  if (command <= 15087) {
    // One picture that differs from the first makes all seven wrapping items mixed. When they
    // agree, the kinds 0 to 6 match exactly one of the commands 15081 to 15087.
    const int first = PictureWrapKind(*pictures.front());
    for (const TShape* picture : pictures) {
      if (PictureWrapKind(*picture) != first) return kCheckMixed;
    }
    return OnWhen(first == command - 15081);
  }
  if (command == 15095 || command == 15096) {
    // In-line pictures take no part in this choice. If nothing else is selected the list becomes
    // empty and StateOverAll answers off.
    std::erase_if(pictures, [](const TShape* p) { return p->props.wrapType == kWrapInline; });
    return StateOverAll(pictures, [&](const TShape* p) {
      // Comparing the two truth values turns the test round for 15096: a picture placed with the
      // text meets 15095, and one placed otherwise meets 15096.
      return (p->props.Get(kPropPosRelV, 0) == kPlacedWithText) == (command == 15095);
    });
  }
  // 15097-15105: the floating pictures that wrap around their box.
  std::erase_if(pictures, [](const TShape* p) {
    const std::int32_t wrap = p->props.wrapType;
    return wrap != kWrapSquare && wrap != kWrapTight && wrap != kWrapThrough;
  });
  // The nine places run down each column before moving to the next. 15097 gives place 0,
  // horizontal 1 and vertical 1; 15100 gives place 3, horizontal 2 and vertical 1; 15105 gives
  // place 8, horizontal 3 and vertical 3.
  const std::int32_t place = command - 15097;
  return StateOverAll(pictures, [&](const TShape* p) {
    return p->props.Get(kPropPosH, 0) == place / 3 + 1 && p->props.Get(kPropPosV, 0) == place % 3 + 1;
  });
}

// The command number is unused, but the signature must match the function pointer in TCheckRule.
// Several selected rows of which only some are header rows show as mixed.
std::uint8_t HeaderRowsState(std::int32_t) {
  TDoc* target = CommandTargetDoc();
  if (!target || !IsCommandEnabled(16190)) return kCheckOff;
  std::vector<const TTableRow*> rows;
  for (const std::int32_t rowEnd : SelectedRowEnds(*target)) {
    // A row end for which no row is found is left out, so it neither counts as a header row nor
    // turns the result mixed.
    if (const TTableRow* row = RowOfParagraph(*target, rowEnd)) rows.push_back(row);
  }
  return StateOverAll(rows, [](const TTableRow* row) { return row->format.headerRow != 0; });
}

std::uint8_t TargetState(std::int32_t command) {
  TDoc* target = CommandTargetDoc();
  if (!target) return kCheckOff;
  switch (command) {
    case 121:
      return OnWhen(target->Flag(kFlagOpenedReadOnly));
    case 290:
      return OnWhen(CommandContext().InPrintPreview(*target));
    case 875:
      return OnWhen(target->Hyphenation.AutoHyphenate);
    case 5350:
      return OnWhen(CountLockedFragments(*target) > 0);
    default: {
      // 6170-6174: the zoom's fit mode, or 100 % without one.
      const TDocView& view = ViewOf(*target);
      // A zoom of 100 that comes from a fit mode does not light 6174; only a plain 100 does.
      if (command == 6174) return OnWhen(view.ZoomFit == 0 && view.Zoom == 100);
      // The fit modes are numbered from 1: 6170 matches mode 1 and 6173 matches mode 4. Mode 0
      // means none and matches no command here.
      return OnWhen(view.ZoomFit == command - 6170 + 1);
    }
  }
}

std::uint8_t ProgramModeState(std::int32_t command) {
  // The format brush is asked for by name because its command lies outside the block that the last
  // line converts by subtracting the base.
  if (command == 15830) return OnWhen(MouseMode() == kMouseModeFormatBrush);
  if (command >= 4230 && command <= 4242) {
    // The browse kind counts from 0 at 4230, so 4242 stands for kind 12.
    return OnWhen(GetCommandManager().browseObjectKind == command - 4230);
  }
  return OnWhen(MouseMode() == command - kMouseModeCommandBase);
}

// The last two commands, 90402 and 90403, exclude each other while the view is on and are both off
// without it, which is why each of them tests the switch as well as the direction.
std::uint8_t SideBySideState(std::int32_t command) {
  const TSideBySideView view = CommandContext().SideBySideView();
  switch (command) {
    case 90400:
      return OnWhen(view.on);
    case 90401:
      return OnWhen(view.synchronizedScrolling);
    case 90402:
      return OnWhen(view.on && view.horizontal);
    default:
      return OnWhen(view.on && !view.horizontal);
  }
}

// FindCheckState may have no answer for a command; that becomes 0 here, since a rule in
// kCheckRules has to return a plain state.
std::uint8_t SearchOptionState(std::int32_t command) { return FindCheckState(command).value_or(0); }

// Both ends of a range belong to it. The function gets the command number, so one function can
// serve many rows and tell their commands apart itself.
struct TCheckRule {
  std::int32_t first;
  std::int32_t last;
  std::uint8_t (*state)(std::int32_t command);
};

// RuleCheckState stops at the first row that fits, so ranges should not overlap. A row also
// promises that its function handles each number a menu can ask about in it: 12160 to 12171 covers
// the underline kinds and the two strike commands.
constexpr TCheckRule kCheckRules[] = {
    {121, 121, TargetState},
    {290, 290, TargetState},
    {700, 706, ProgramModeState},
    {875, 875, TargetState},
    {1500, 1506, ToolbarCheckState},
    {3670, 3672, SearchOptionState},
    {3675, 3675, SearchOptionState},
    {4230, 4242, ProgramModeState},
    {5350, 5350, TargetState},
    {6070, 6079, ToolbarCheckState},
    {6170, 6174, TargetState},
    {9080, 9083, FormatCheckState},
    {9180, 9180, FormatCheckState},
    {9200, 9200, FormatCheckState},
    {9220, 9220, FormatCheckState},
    {9270, 9274, FormatCheckState},
    {9320, 9322, ListCheckState},
    {12120, 12120, FormatCheckState},
    {12140, 12140, FormatCheckState},
    {12160, 12171, FormatCheckState},
    {12180, 12180, FormatCheckState},
    {12200, 12200, FormatCheckState},
    {12210, 12210, FormatCheckState},
    {12215, 12215, FormatCheckState},
    {12285, 12285, FormatCheckState},
    {15081, 15087, PictureCheckState},
    {15095, 15105, PictureCheckState},
    {15830, 15830, ProgramModeState},
    {16190, 16190, HeaderRowsState},
    {90400, 90403, SideBySideState},
};

// ---- Menu item rules ------------------------------------------------------------------

struct TItemQuery {
  // A reference to the caller's item: rules write their results straight into it and return
  // nothing.
  TMenuItemState& item;
  // Lets one command look different by menu: some rules mark or set the default only in the main
  // menu or only in a context menu.
  TMenuKind kind;
};

using TItemRule = void (*)(TItemQuery& query);

// The commands whose menu items show their check state as a check mark (the
// other checkable commands show it on command-bar buttons only).
struct TNumberSpan {
  std::int32_t first;
  std::int32_t last;
};
// Being listed here does not rule out a row in kItemRules. RefreshMenuItemState sets the plain
// mark first and then runs the rule, so for 825 SpellingMark has the last word.
constexpr TNumberSpan kCheckMarkItems[] = {
    {121, 121},     {290, 291},     {700, 706},     {825, 825},     {828, 828},
    {861, 862},     {865, 865},     {875, 875},     {1430, 1430},   {1500, 1506},
    {1601, 1605},   {3485, 3486},   {3670, 3672},   {3675, 3675},   {4534, 4535},
    {5315, 5316},   {5801, 5803},   {6000, 6000},   {6020, 6020},   {6070, 6072},
    {6075, 6079},   {6120, 6125},   {6131, 6132},   {6141, 6141},   {6170, 6190},
    {6420, 6479},   {6500, 6500},   {6505, 6507},   {6510, 6510},   {6520, 6528},
    {6586, 6587},   {7000, 7000},   {7200, 7200},   {7300, 7300},   {7340, 7340},
    {8100, 8102},   {8110, 8110},   {8120, 8120},   {8125, 8125},   {8129, 8132},
    {8140, 8142},   {9320, 9322},   {15088, 15088}, {15095, 15096}, {16100, 16100},
};

bool InSpans(std::span<const TNumberSpan> spans, std::int32_t command) {
  return std::any_of(spans.begin(), spans.end(),
                     [&](const TNumberSpan& s) { return command >= s.first && command <= s.last; });
}

// A menu mark has only two states, so a mixed command appears unchecked here, although
// GetCheckState can tell mixed from off.
void CheckMark(TItemQuery& q) {
  q.item.checkable = true;
  q.item.checked = GetCheckState(q.item.command) == kCheckOn;
}

void CheckMarkInMainMenu(TItemQuery& q) {
  q.item.checkable = true;
  // The item stays checkable in every menu but can carry a mark only in the main one. The kind is
  // tested first, so other menus do not ask for the state.
  q.item.checked = q.kind == TMenuKind::kMain && GetCheckState(q.item.command) == kCheckOn;
}

void CheckMarkVisibleWhenEnabled(TItemQuery& q) {
  CheckMark(q);
  // Relies on the enabled flag that RefreshMenuItemState has already set for this item.
  q.item.visible = q.item.enabled;
}

void CheckMarkWithTheme(TItemQuery& q) {
  CheckMark(q);
  q.item.visible = CommandContext().SystemReportsTheme();
}

void CheckMarkDefault(TItemQuery& q) {
  CheckMark(q);
  q.item.isDefault = true;
}

// The numbers bound to this rule are the ones IsMenuAnchor names: the item itself is not shown, it
// only marks a place in its menu.
void Hidden(TItemQuery& q) { q.item.visible = false; }
void VisibleWhenEnabled(TItemQuery& q) { q.item.visible = q.item.enabled; }
void DefaultItem(TItemQuery& q) { q.item.isDefault = true; }
// Used for 15100 and 15103, the first items of the second and third horizontal positions, so the
// nine picture places form a grid of three columns.
void StartsColumn(TItemQuery& q) { q.item.startsColumn = true; }

// Items shown when another command is enabled.
struct TVisibleWithCommand {
  // The item whose visibility is being decided.
  std::int32_t command;
  // The command whose enabled state decides it. This may be the item's own number, as for 880.
  std::int32_t shownWhenEnabled;
};
constexpr TVisibleWithCommand kVisibleWithCommand[] = {
    {880, 880}, {150330, 880}, {150205, 15050}, {150310, 15650}, {150311, 15650},
};

void VisibleWithOther(TItemQuery& q) {
  for (const TVisibleWithCommand& entry : kVisibleWithCommand) {
    // Only the visibility follows the other command. The item's own enabled flag stays as it was,
    // so 150330 can be shown because 880 is enabled.
    if (entry.command == q.item.command) q.item.visible = IsCommandEnabled(entry.shownWhenEnabled);
  }
}

void VisibleWithBookmarks(TItemQuery& q) {
  TDoc* target = CommandTargetDoc();
  // Without a target document the item is hidden, and the bookmarks are not counted.
  q.item.visible = target && CountBookmarks(*target) > 0;
}

void VisibleWithEmbeddedDocumentBar(TItemQuery& q) {
  q.item.visible = CommandContext().Bars().documentBarEmbedded;
}

void VisibleWithFindHistory(TItemQuery& q) {
  const TFindState find = CommandContext().Find();
  // The last branch serves 3681, the remaining number bound to this rule in kItemRules; it shows
  // when there are batch lines.
  q.item.visible = q.item.command == 3669   ? find.recentSearchesOrReplacements
                   : q.item.command == 3677 ? find.savedSearches
                                            : !BatchLines().empty();
}

void InsertModeMark(TItemQuery& q) {
  q.item.checkable = true;
  // The mark stands for insert mode, the opposite of the stored flag, so it is on while typing
  // does not overwrite.
  q.item.checked = !TypingState().overwrite;
}

void DefaultDocumentFormat(TItemQuery& q) {
  // The items from 1000 are numbered by format: a default format of 4 makes 1004 the default item.
  // In the main menu none of them is.
  q.item.isDefault = q.kind != TMenuKind::kMain &&
                     q.item.command == 1000 + GetConfigMan().Options().templates.defaultFormat;
}

void ContextMenuDefault(TItemQuery& q) {
  q.item.isDefault = q.kind == TMenuKind::kContext && q.item.enabled;
}

// Several paste items can be visible at once, but only the one that PasteCommandForContext picks
// for the present clipboard and caret becomes the default.
void PasteKindItem(TItemQuery& q) {
  q.item.visible = q.item.enabled;
  q.item.isDefault = q.item.command == PasteCommandForContext();
}

// The general paste item takes the wording of the command chosen for the context: if that is 3382,
// it reads as pasting new columns.
void PasteCaption(TItemQuery& q) { q.item.caption = ClipboardCommandCaption(PasteCommandForContext()); }

// A single "&" in a menu caption marks the accelerator letter, so a literal one must be written
// twice: "A & B" becomes "A && B". In UTF-8 the "&" byte never occurs inside a longer character,
// so going byte by byte is enough.
std::string WithAmpersandsDoubled(const std::string& text) {
  std::string doubled;
  for (const char c : text) {
    doubled += c;
    if (c == '&') doubled += '&';
  }
  return doubled;
}

void UndoRedoCaption(TItemQuery& q) {
  const bool undo = q.item.command == 3840;
  TDoc* target = CommandTargetDoc();
  // The index points at the operation that undo would take back, and redo takes the one after it.
  // With UndoIndex 4, undo names entry 4 and redo entry 5; with -1, undo has nothing to name and
  // redo names entry 0.
  const std::int32_t at = target ? target->UndoIndex + (undo ? 0 : 1) : -1;
  // The bounds are tested before the list is read. A disabled command also falls back to the plain
  // caption, even if the list has an entry at that place.
  const bool named = q.item.enabled && target && at >= 0 &&
                     at < static_cast<std::int32_t>(target->UndoList.size());
  if (!named) {
    q.item.caption = UiText(undo ? kTxtMenuUndo : kTxtMenuRedo);
    return;
  }
  const std::string name = WithAmpersandsDoubled(OperationName(target->UndoList[at]->Kind));
  q.item.caption = FormatUiText(undo ? kTxtMenuUndoOperation : kTxtMenuRedoOperation, name);
}

// Captions by a count: singular below two (or for exactly one), else plural.
enum class TCountOf : std::uint8_t {
  kFootnotes,
  kEndnotes,
  kPictures,
  kHorizontalLines,
  kDropCaps,
  kHyperlinks,
  kHeadings,
  // Counted on the document bar and not in a document, so CountForCaption answers it before it
  // asks for a target. No row of kCountCaptions uses it; SelectedDocumentsCaption asks for it
  // directly.
  kSelectedDocuments,
};

// The singular is copied as it stands, so it must not hold "%d". The plural goes through
// WithCount, where a pattern without "%d" simply stays unchanged.
struct TCountCaption {
  std::int32_t command;
  TCountOf countOf;
  const char* singular;
  const char* plural;  // may hold "%d" for the count
};

constexpr TCountCaption kCountCaptions[] = {
    {5057, TCountOf::kEndnotes, "&Convert To Footnote", "&Convert To Footnotes"},
    {5064, TCountOf::kEndnotes, "&Delete Endnote", "&Delete Endnotes"},
    {5081, TCountOf::kEndnotes, "&Select Endnote Reference", "&Select Endnote References"},
    {5086, TCountOf::kEndnotes, "Selec&t Endnote", "Selec&t Endnotes"},
    {5058, TCountOf::kFootnotes, "&Convert To Endnote", "&Convert To Endnotes"},
    {5063, TCountOf::kFootnotes, "&Delete Footnote", "&Delete Footnotes"},
    {5080, TCountOf::kFootnotes, "&Select Footnote Reference", "&Select Footnote References"},
    {5085, TCountOf::kFootnotes, "Se&lect Footnote", "Se&lect Footnotes"},
    {150200, TCountOf::kPictures, "Pic&ture", "Pic&tures (%d)"},
    {150201, TCountOf::kHorizontalLines, "Horizon&tal Line", "Horizon&tal Lines (%d)"},
    {150202, TCountOf::kDropCaps, "Drop Cap", "Drop Caps (%d)"},
    {150222, TCountOf::kHyperlinks, "&Hyperlink", "&Hyperlinks (%d)"},
    {150224, TCountOf::kFootnotes, "&Footnote", "&Footnotes (%d)"},
    {150225, TCountOf::kEndnotes, "&Endnote", "&Endnotes (%d)"},
    {150350, TCountOf::kHeadings, "Heading", "Headings (%d)"},
};

int CountForCaption(TCountOf countOf) {
  TDoc* target = CommandTargetDoc();
  // Comes before the null test because the document bar can have a selection count without a
  // command target.
  if (countOf == TCountOf::kSelectedDocuments) return CommandContext().DocumentBarSelectionCount();
  if (!target) return 0;
  switch (countOf) {
    case TCountOf::kFootnotes:
      return static_cast<int>(CollectSelectionMarks(*target).footnotes.size());
    case TCountOf::kEndnotes:
      return static_cast<int>(CollectSelectionMarks(*target).endnotes.size());
    case TCountOf::kHyperlinks:
      return static_cast<int>(CollectSelectionMarks(*target).hyperlinks.size());
    case TCountOf::kPictures:
      // Both output lists are null here, as only the returned number is wanted; MenuRulePictures
      // makes the same call to get the pictures themselves.
      return CollectSelectedPictures(*target, nullptr, nullptr, kCollectPictures);
    case TCountOf::kHorizontalLines:
      return CollectSelectedPictures(*target, nullptr, nullptr, kCollectHorizontalLines);
    case TCountOf::kDropCaps:
      return SelectionHoldsDropCap(*target) ? 1 : 0;
    case TCountOf::kHeadings: {
      int headings = 0;
      for (std::int32_t p = FirstSelectedParagraph(*target); p <= LastSelectedParagraph(*target);
           ++p) {
        // Levels 0 to 8 are the nine heading levels. Any value outside them, such as 9 for body
        // text, is not counted.
        const std::int32_t level = GetAttr(target->Par(p).format, kParOutlineLevel);
        headings += level >= 0 && level < 9 ? 1 : 0;
      }
      return headings;
    }
    default:
      return 0;
  }
}

std::string WithCount(const char* pattern, int count) {
  std::string text = pattern;
  // Only the first "%d" is replaced, which lets BothNotesCaption fill in two numbers with two
  // calls. A pattern without one is returned unchanged.
  if (const std::size_t at = text.find("%d"); at != std::string::npos) {
    text.replace(at, 2, std::to_string(count));
  }
  return text;
}

void CountCaption(TItemQuery& q) {
  for (const TCountCaption& entry : kCountCaptions) {
    if (entry.command != q.item.command) continue;
    const int count = CountForCaption(entry.countOf);
    // A count of 0 also takes the singular. For 150200 one picture gives "Pic&ture" and three give
    // "Pic&tures (3)".
    q.item.caption = count < 2 ? entry.singular : WithCount(entry.plural, count);
  }
}

void BothNotesCaption(TItemQuery& q) {
  // The first call fills in the footnotes and leaves the second "%d" for the next call: two
  // footnotes and one endnote give "&Footnotes (2) && Endnotes (1)". The "&&" shows as one
  // ampersand.
  std::string text = WithCount("&Footnotes (%d) && Endnotes (%d)",
                               CountForCaption(TCountOf::kFootnotes));
  q.item.caption = WithCount(text.c_str(), CountForCaption(TCountOf::kEndnotes));
}

void SelectedDocumentsCaption(TItemQuery& q) {
  const int count = CountForCaption(TCountOf::kSelectedDocuments);
  q.item.caption = WithCount("Se&lected Documents (%d)", count);
  // A single selected document needs no group item, so the item appears only from two on.
  q.item.visible = count > 1;
}

// The place of the caret decides, not the extent of the selection. Without a target the answer is
// false for every story.
bool CaretInStory(int story) {
  TDoc* target = CommandTargetDoc();
  return target && target->StoryOfPar(target->Caret.paragraph) == story;
}

void GoToNoteCaption(TItemQuery& q) {
  const bool footnote = q.item.command == 5075;
  // Inside the note text the command leads back to the reference, and elsewhere it leads to the
  // note, so the caption changes with the caret. 5075 serves footnotes and 5076 endnotes.
  const bool inStory = CaretInStory(footnote ? kStoryFootnotes : kStoryEndnotes);
  if (footnote) {
    q.item.caption = inStory ? "&Go To Footnote Reference" : "&Go To Footnote";
  } else {
    q.item.caption = inStory ? "&Go To Endnote Reference" : "&Go To Endnote";
  }
}

void DaderuVaviCaption(TItemQuery& q) {
  // If the hook gives no answer the state counts as not shown, and the caption offers "&Show".
  const bool shown = ViewCommandHooks().daderuVaviShown.Call().value_or(false);
  q.item.caption = shown ? "&Hide" : "&Show";
}

// The amount of space before or after that counts as already added. Only an exact 240 does: 120,
// or a selection with mixed values, still brings up the "Add" caption.
constexpr std::int32_t kOneLine = 240;

void SpacingCaption(TItemQuery& q) {
  TDoc* target = CommandTargetDoc();
  // Without a document the format stays undefined, so neither side equals one line and the
  // captions offer to add spacing.
  TParFormat format = AllUndefinedParFormat();
  if (target) format = ParFormatOfFragment(*target, target->Selection);
  const bool before = GetAttr(format, kParSpaceBefore) == kOneLine;
  const bool after = GetAttr(format, kParSpaceAfter) == kOneLine;
  switch (q.item.command) {
    case 9240:
      q.item.caption = before ? "Remove Spacing &Before" : "Add Spacing &Before";
      break;
    case 9243:
      q.item.caption = after ? "Remove Spacing &After" : "Add Spacing &After";
      break;
    default:
      // The combined item makes sense only when both sides agree. With 240 before and 0 after it
      // is hidden, while 9240 offers to remove and 9243 to add.
      q.item.visible = before == after;
      q.item.caption = before && after ? "Remove &Spacing Before && After"
                                       : "Add &Spacing Before && After";
      break;
  }
}

void OutlineListCaption(TItemQuery& q) {
  TDoc* target = CommandTargetDoc();
  const TAutoList* list = target ? SelectedList(*target) : nullptr;
  // Without a list the plain captions are used; "Outline" appears only for a list with more than
  // one level.
  const bool outline = list && !list->IsSingleLevel();
  if (q.item.command == 150210) {
    q.item.caption = outline ? "Bulleted Outline &List" : "Bulleted &List";
  } else {
    q.item.caption = outline ? "Numbered Outline &List" : "Numbered &List";
  }
}

void SideBySideCaption(TItemQuery& q) {
  ICommandContext& context = CommandContext();
  // An active view comes first: the item then closes it, however many documents are open.
  if (context.SideBySideView().on) {
    q.item.caption = "Close Side by Side";
    return;
  }
  const std::vector<TDoc*> documents = context.OpenDocuments();
  TDoc* target = CommandTargetDoc();
  // With exactly two documents the partner is certain and can be named. With any other number the
  // general caption at the end is used.
  if (documents.size() == 2) {
    const TDoc* other = documents[0] == target ? documents[1] : documents[0];
    std::u16string name = other->FileName;
    // Both kinds of slash end a folder name, so "a/b\c.doc" leaves "c.doc". A name without a
    // slash, as of a document not yet saved, is kept whole.
    if (const std::size_t slash = name.find_last_of(u"/\\"); slash != std::u16string::npos) {
      name.erase(0, slash + 1);
    }
    // The file name may hold an ampersand, which would otherwise mark an accelerator letter in the
    // caption.
    q.item.caption = "View Side by Side With \"" + Utf16ToUtf8(MenuEscaped(name)) + "\"";
    return;
  }
  q.item.caption = UiText(kTxtViewSideBySideWith);
}

void SectionBreakMark(TItemQuery& q) {
  q.item.checkable = true;
  TDoc* target = CommandTargetDoc();
  // The offset from 15650 is compared with the break type, so 15652 is marked for type 2. The null
  // test has to come before the caret's section is read.
  q.item.checked = q.item.enabled && target &&
                   target->SectionOfPar(target->Caret.paragraph).format.breakType ==
                       q.item.command - 15650;
}

// The nine cell alignments are pictures only: no text, a mark on the one
// that matches.
void CellAlignmentMark(TItemQuery& q) {
  q.item.caption.clear();
  q.item.checkable = true;
  // The offset runs along the rows: 16127 gives 7, which is vertical 2 and horizontal 1, and 16125
  // gives 5, which is vertical 1 and horizontal 2.
  const std::int32_t k = q.item.command - 16120;
  const TCellAlignment alignment = CellAlignmentState();
  // CellAlignmentState leaves kUndefined where cells differ and its starting value where nothing
  // was read. Neither equals 0, 1 or 2, so then no picture is marked.
  q.item.checked = q.item.enabled && alignment.vertical == k / 3 && alignment.horizontal == k % 3;
  // These two are the top cells of the middle and right columns, so each menu column holds one
  // horizontal alignment.
  q.item.startsColumn = q.item.command == 16121 || q.item.command == 16122;
}

void SpellingMark(TItemQuery& q) {
  q.item.checkable = true;
  // The mark is read from the spelling state and replaces the one that RefreshMenuItemState has
  // set for 825 through CheckMark.
  q.item.checked = CommandContext().Spelling().asYouType;
}

// Word's field types that Update Field and the field dialog know.
constexpr std::uint8_t kEditableFieldTypes[] = {10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26,
                                                27, 28, 29, 31, 32, 33, 37, 65, 66, 69, 72};

void VisibleForEditableField(TItemQuery& q) {
  TDoc* target = CommandTargetDoc();
  // Only the first marked field decides, whatever the others are. An empty list hides the item,
  // and the emptiness test also guards the call to front.
  const TField* first = target && !target->MarkedFieldsOfType.empty()
                            ? target->MarkedFieldsOfType.front()
                            : nullptr;
  q.item.visible = first && std::find(std::begin(kEditableFieldTypes), std::end(kEditableFieldTypes),
                                      first->fieldType) != std::end(kEditableFieldTypes);
}

void VisibleWithRecentPictures(TItemQuery& q) {
  q.item.visible = GetConfigMan().InsertedPictures().Count() > 0;
}

// Both ends belong to the range. RefreshMenuItemState runs just one rule per item, so a rule that
// also needs the check mark has to set it itself, as CheckMarkDefault does, or the command must be
// listed in kCheckMarkItems.
struct TItemRuleRow {
  std::int32_t first;
  std::int32_t last;
  TItemRule rule;
};

// Later rows refine earlier ones: the last row that holds a number wins.
constexpr TItemRuleRow kItemRules[] = {
    {349, 350, VisibleWithRecentPictures},
    {646, 646, VisibleWithEmbeddedDocumentBar},
    {880, 880, VisibleWithOther},
    {1000, 1099, DefaultDocumentFormat},
    {1250, 1251, Hidden},
    {1300, 1301, Hidden},
    {1600, 1600, DefaultItem},
    {825, 825, SpellingMark},
    {3360, 3360, PasteCaption},
    {3381, 3384, PasteKindItem},
    {3669, 3669, VisibleWithFindHistory},
    {3677, 3677, VisibleWithFindHistory},
    {3681, 3681, VisibleWithFindHistory},
    {3720, 3720, InsertModeMark},
    {3840, 3840, UndoRedoCaption},
    {3860, 3860, UndoRedoCaption},
    {4510, 4511, VisibleWithBookmarks},
    {4900, 4900, VisibleForEditableField},
    {4930, 4930, VisibleForEditableField},
    {5057, 5058, CountCaption},
    {5063, 5064, CountCaption},
    {5075, 5076, GoToNoteCaption},
    {5080, 5081, CountCaption},
    {5085, 5086, CountCaption},
    {5200, 5200, DefaultItem},
    {5800, 5800, CheckMarkDefault},
    {6060, 6060, CheckMarkInMainMenu},
    {6065, 6065, CheckMarkInMainMenu},
    {6080, 6081, CheckMarkInMainMenu},
    {6100, 6100, CheckMarkInMainMenu},
    {6133, 6135, CheckMarkVisibleWhenEnabled},
    {6140, 6140, CheckMarkInMainMenu},
    {6400, 6400, DaderuVaviCaption},
    {8139, 8139, CheckMarkWithTheme},
    {9240, 9240, SpacingCaption},
    {9243, 9243, SpacingCaption},
    {9246, 9246, SpacingCaption},
    {15000, 15000, ContextMenuDefault},
    {15050, 15057, VisibleWhenEnabled},
    {15089, 15089, VisibleWhenEnabled},
    {15100, 15100, StartsColumn},
    {15103, 15103, StartsColumn},
    {15650, 15653, SectionBreakMark},
    {16120, 16128, CellAlignmentMark},
    {90300, 90301, Hidden},
    {90400, 90400, SideBySideCaption},
    {150200, 150202, CountCaption},
    {150205, 150205, VisibleWithOther},
    {150210, 150211, OutlineListCaption},
    {150222, 150222, CountCaption},
    {150224, 150225, CountCaption},
    {150226, 150226, BothNotesCaption},
    {150310, 150311, VisibleWithOther},
    {150315, 150315, VisibleWithRecentPictures},
    {150320, 150320, VisibleWithRecentPictures},
    {150330, 150330, VisibleWithOther},
    {150333, 150333, VisibleWithEmbeddedDocumentBar},
    {150340, 150340, SelectedDocumentsCaption},
    {150350, 150350, CountCaption},
};

}  // namespace

// An empty result means that no rule here knows the command, which is not the same as off. The
// first fitting row wins, unlike in kItemRules, where the last one does.
std::optional<std::uint8_t> RuleCheckState(std::int32_t command) {
  for (const TCheckRule& rule : kCheckRules) {
    if (command >= rule.first && command <= rule.last) return rule.state(command);
  }
  return std::nullopt;
}

void RefreshMenuItemState(TMenuItemState& item, TMenuKind kind) {
  // The enabled flag must be set first, because many rules derive visibility, marks or the default
  // from it. Visibility, default and column start are written only by rules, so an item without
  // one keeps the values it came with.
  item.enabled = IsCommandEnabled(item.command);
  // Drops the tab and the shortcut text behind it: "&Copy\tCtrl+C" becomes "&Copy". A caption
  // without a tab is not touched.
  if (const std::size_t tab = item.caption.find('\t'); tab != std::string::npos) {
    item.caption.resize(tab);
  }
  TItemQuery query{item, kind};
  // Runs ahead of the rule, so that a rule can still overwrite the mark.
  if (InSpans(kCheckMarkItems, item.command)) CheckMark(query);
  const TItemRuleRow* found = nullptr;
  for (const TItemRuleRow& row : kItemRules) {
    // The loop goes on after a match on purpose; stopping here would let an earlier, wider row
    // beat a later one.
    if (item.command >= row.first && item.command <= row.last) found = &row;
  }
  if (found) found->rule(query);
}

// Merges the alignments of all selected cells into one pair. Outside a table, or without a
// document, the pair keeps its starting values.
TCellAlignment CellAlignmentState() {
  TCellAlignment state;
  TDoc* target = CommandTargetDoc();
  if (!target || !SelectionCondition(*target, kCondInTable)) return state;
  const auto take = [](std::int32_t& kept, std::int32_t value) {
    // -1 means that nothing has been read yet, so the first value is taken as it is. Values 0, 0,
    // 2 give 0, 0 and then kUndefined, and further real values cannot turn that back into an
    // alignment.
    if (kept == -1) {
      kept = value;
    } else if (kept != value) {
      kept = kUndefined;
    }
  };
  for (const std::int32_t first : SelectedCells(*target)) {
    // The row end mark is a paragraph of its own but no cell, so it has no alignment to
    // contribute.
    if (!IsTablePar(*target, first) || IsRowEnd(*target, first)) continue;
    const TTableRow& row = RowOf(*target, first);
    const std::int32_t cell = CellIndex(*target, first);
    // A cell index beyond the cells described by the row format is not looked up; the cell's
    // paragraphs still count for the horizontal alignment.
    if (cell < row.format.CellCount()) {
      take(state.vertical, row.format.cells[static_cast<std::size_t>(cell)].verticalAlignment);
    }
    // Without a selection only the caret's paragraph counts.
    const bool selected = HasSelection(*target);
    const std::int32_t from = selected ? first : target->Caret.paragraph;
    const std::int32_t to = selected ? CellLastPar(*target, first) : from;
    for (std::int32_t p = from; p <= to; ++p) {
      // Horizontal alignment belongs to the paragraphs, so one cell with a left and a centred
      // paragraph is enough to make it mixed.
      take(state.horizontal, GetAttr(target->Par(p).format, kParAlignment));
    }
  }
  return state;
}

// The same six numbers carry the Hidden rule in kItemRules; an anchor added to one place belongs
// in the other as well.
bool IsMenuAnchor(std::int32_t command) {
  return command == 1250 || command == 1251 || command == 1300 || command == 1301 ||
         command == 90300 || command == 90301;
}

// Nine consecutive numbers, so the window list has room for nine entries. The same range closes
// the list of kToolbar5.
bool IsWindowListItem(std::int32_t command) { return command >= 90105 && command <= 90113; }

std::string ClipboardCommandCaption(std::int32_t command) {
  switch (command) {
    case 3200:
      return UiText(kTxtClipDelete);
    case 3340:
      return UiText(kTxtClipCopy);
    case 3381:
      return UiText(kTxtClipPasteAsNewRows);
    case 3382:
      return UiText(kTxtClipPasteAsNewColumns);
    case 3383:
      return UiText(kTxtClipPasteCells);
    case 3420:
      return UiText(kTxtClipCut);
    // Everything not named above reads as plain paste, including 3360, the fallback of
    // PasteCommandForContext.
    default:
      return UiText(kTxtClipPaste);
  }
}

std::int32_t PasteCommandForContext() {
  // Without cell pasting there is no table case to decide, and the general paste command applies.
  if (!IsCommandEnabled(3383)) return 3360;
  const std::uint8_t kind = GetCommandManager().tableClipboardKind;
  // Kind 1 becomes new columns only while that command is enabled; otherwise it falls through to
  // pasting cells, since it is neither kind 2 nor kind 3.
  if (kind == 1 && IsCommandEnabled(3382)) return 3382;
  TDoc* target = CommandTargetDoc();
  // Only a bare caret counts here. With a selection the flag is false, even if the selection
  // touches a row end.
  const bool caretOnRowEnd = target && !HasSelection(*target) &&
                             SelectionCondition(*target, kCondOnRowEnd);
  // Kinds 2 and 3 are pasted as new rows, except with the caret on a row end, where they are
  // pasted as cells like any other kind.
  if ((kind != 2 && kind != 3) || caretOnRowEnd) return 3383;
  return 3381;
}

namespace {

// ---- The toolbar command catalogue ------------------------------------------------------

constexpr std::int32_t kToolbar0[] = {100, 105, 1000, 1001, 1002, 1006, 1004, 643, 120, 121, 124, 1260, 1270, 125, 15500, 180, 200, 205, 231, 232, 230, 202, 203, 235, 220, 225, 233, 122, 123, 240, 260, 265, 12310, 290, 280, 300, 305, 320, 325, 140, 170, 160, 1311, 1312, 360, 0};
// The order of the numbers is the order in which ListToolbarCommands adds them. The closing zero
// has to stay the last entry, because ToolbarCommands cuts off the last element without looking at
// it.
constexpr std::int32_t kToolbar1[] = {3840, 3860, 3880, 3900, 3340, 3420, 3360, 3380, 3400, 3640, 3641, 3645, 3647, 3646, 3648, 4500, 3820, 4510, 4511, 5065, 5066, 5067, 5068, 5069, 5070, 3200, 3220, 3280, 3240, 3260, 3300, 3320, 3740, 3760, 3785, 3780, 3800, 3805, 3810, 8050, 3500, 3745, 3680, 5250, 4040, 3980, 4000, 4020, 4025, 4030, 4035, 3920, 3925, 3930, 3931, 3936, 3935, 3720, 3960, 3940, 6400, 3440, 3445, 3480, 3460, 3485, 0};
constexpr std::int32_t kToolbar2[] = {212100, 12060, 212200, 12080, 12260, 12280, 12300, 12120, 12140, 12160, 12161, 12162, 12163, 12164, 12167, 12165, 12166, 12168, 12169, 12150, 12170, 12171, 704, 705, 702, 12180, 12200, 12380, 12400, 12215, 12210, 12285, 12360, 12340, 12240, 12220, 12020, 12040, 3510, 3511, 12320, 12000, 0};
// A command may stand in more than one list: 3510 and 3511 are in kToolbar2 too.
// ListToolbarCommands enters such a command once, at its first place.
constexpr std::int32_t kToolbar3[] = {209050, 9060, 9310, 9080, 9081, 9082, 9083, 9320, 9321, 9322, 9120, 9100, 9170, 9140, 9160, 9235, 9240, 9243, 9246, 9250, 9251, 9255, 9256, 9180, 9200, 9220, 9300, 9270, 9271, 9272, 9273, 9274, 9280, 9285, 9315, 209150, 9020, 9040, 3510, 3511, 9260, 9000, 0};
constexpr std::int32_t kToolbar4[] = {3580, 3000, 3001, 3002, 3003, 3007, 3025, 3026, 3027, 3008, 3009, 3010, 3011, 3012, 3014, 3015, 3016, 3017, 3018, 3019, 3020, 3021, 3022, 3080, 3081, 3082, 3083, 3540, 3560, 3520, 3620, 3600, 3590, 3595, 15600, 5050, 5051, 5052, 4540, 4531, 4538, 15900, 4600, 5300, 5303, 5295, 3630, 5000, 15750, 5100, 0};
constexpr std::int32_t kToolbar5[] = {206100, 6160, 6172, 6173, 6170, 6171, 6174, 6195, 6196, 703, 6200, 8139, 8140, 8141, 8142, 8100, 8102, 8101, 8110, 4220, 6000, 8120, 7000, 6071, 6070, 6072, 6500, 7200, 6060, 6065, 6020, 6080, 6081, 6100, 6140, 701, 8125, 90400, 90000, 90020, 90040, 90060, 90080, 90100, 90105, 90106, 90107, 90108, 90109, 90110, 90111, 90112, 90113, 0};
constexpr std::int32_t kToolbar6[] = {800, 845, 816, 12440, 12445, 870, 875, 850, 860, 863, 864, 600, 880, 890, 1200, 4120, 660, 620, 645, 642, 644, 641, 640, 647, 0};
// A list with only the closing zero keeps its position in the catalogue and comes out of
// ToolbarCommands empty.
constexpr std::int32_t kToolbar7[] = {0};
constexpr std::int32_t kToolbar8[] = {0};
constexpr std::int32_t kToolbar9[] = {0};
constexpr std::int32_t kToolbar10[] = {4546, 4547, 4548, 0};
constexpr std::int32_t kToolbar11[] = {4541, 4545, 4550, 4555, 4560, 4561, 4565, 0};
constexpr std::int32_t kToolbar12[] = {4601, 4620, 4630, 4640, 4645, 4650, 4655, 0};
constexpr std::int32_t kToolbar13[] = {5330, 5331, 5332, 5333, 5334, 5335, 0};
constexpr std::int32_t kToolbar14[] = {1311, 1312, 1313, 1314, 1315, 1316, 0};
constexpr std::int32_t kToolbar15[] = {7400, 7401, 7350, 3570, 3571, 15700, 7340, 7300, 7410, 0};
constexpr std::int32_t kToolbar16[] = {9560, 9562, 9564, 9370, 9371, 9380, 9340, 9341, 9535, 9530, 9531, 9532, 0};
constexpr std::int32_t kToolbar17[] = {9561, 9563, 9565, 9372, 9373, 9381, 9342, 9343, 9536, 9350, 9351, 0};
constexpr std::int32_t kToolbar18[] = {90405, 90401, 90402, 90403, 90406, 90407, 0};
constexpr std::int32_t kToolbar19[] = {16000, 15950, 16100, 16170, 16180, 16110, 16111, 15940, 16150, 16156, 16155, 16190, 16112, 16160, 16113, 0};
constexpr std::int32_t kToolbar20[] = {15000, 15001, 3700, 15045, 15046, 15049, 15047, 15092, 15093, 15090, 15091, 0};
constexpr std::int32_t kToolbar21[] = {15110, 15115, 15120, 0};
constexpr std::int32_t kToolbar22[] = {5074, 5075, 5080, 5085, 5058, 5063, 0};
// Shares 5074 with the lists before and after it; otherwise it holds the endnote counterparts of
// the footnote commands in kToolbar22.
constexpr std::int32_t kToolbar23[] = {5074, 5076, 5081, 5086, 5057, 5064, 0};
constexpr std::int32_t kToolbar24[] = {5074, 5059, 5080, 5085, 5081, 5086, 5062, 0};
constexpr std::int32_t kToolbar25[] = {15640, 15641, 15642, 15643, 0};
constexpr std::int32_t kToolbar26[] = {8121, 8122, 0};
constexpr std::int32_t kToolbar27[] = {8126, 8133, 8127, 8128, 0};
constexpr std::int32_t kToolbar28[] = {15130, 15131, 15132, 0};
constexpr std::int32_t kToolbar29[] = {703, 291, 0};
constexpr std::int32_t kToolbar30[] = {100000, 100070, 101210, 101120, 101121, 101125, 101122, 101123, 101124, 101220, 640, 0};
constexpr std::int32_t kToolbar31[] = {0};

// The index here is the catalogue position that the functions below take, and also the bit number
// in the mask of ListToolbarCommands. A list that moves must take its entry in
// kStoredToolbarNumbers along.
constexpr std::span<const std::int32_t> kToolbarCatalogue[kCatalogueToolbars] = {
    kToolbar0,
    kToolbar1,
    kToolbar2,
    kToolbar3,
    kToolbar4,
    kToolbar5,
    kToolbar6,
    kToolbar7,
    kToolbar8,
    kToolbar9,
    kToolbar10,
    kToolbar11,
    kToolbar12,
    kToolbar13,
    kToolbar14,
    kToolbar15,
    kToolbar16,
    kToolbar17,
    kToolbar18,
    kToolbar19,
    kToolbar20,
    kToolbar21,
    kToolbar22,
    kToolbar23,
    kToolbar24,
    kToolbar25,
    kToolbar26,
    kToolbar27,
    kToolbar28,
    kToolbar29,
    kToolbar30,
    kToolbar31,
};

// The stored toolbar number of each catalogue position.
constexpr int kStoredToolbarNumbers[kCatalogueToolbars] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 28, 14, 15,
    16, 17, 18, 19, 20, 29, 21, 22, 23, 24, 30, 31, 32, 25, 26, 27};

}  // namespace

std::span<const std::int32_t> ToolbarCommands(int position) {
  // A position outside the catalogue gives an empty list, so callers can loop over the result
  // without a test of their own.
  if (position < 0 || position >= kCatalogueToolbars) return {};
  const std::span<const std::int32_t> list = kToolbarCatalogue[position];
  return list.first(list.size() - 1);  // without the closing zero
}

// Positions and stored numbers part ways from position 13 on: number 28 is at position 13 and
// number 14 at position 14. The stored numbers are all different, so the direction of the search
// does not change the result.
int ToolbarPositionOfNumber(int storedNumber) {
  for (int position = kCatalogueToolbars - 1; position >= 0; --position) {
    if (kStoredToolbarNumbers[position] == storedNumber) return position;
  }
  // Means not found. ToolbarCommands and StoredToolbarNumber take it as out of range and answer
  // with an empty list and 0.
  return 255;
}

int StoredToolbarNumber(int position) {
  // No toolbar is stored under 0, so this answer cannot be mistaken for a real one.
  if (position < 0 || position >= kCatalogueToolbars) return 0;
  return kStoredToolbarNumbers[position];
}

// Bit n of the mask stands for position n: a mask of 5 lists the commands of positions 0 and 2.
// The 32 toolbars use up all the bits, so one more would need a wider mask.
void ListToolbarCommands(std::vector<TListedCommand>& list, std::uint32_t positions) {
  for (int position = 0; position < kCatalogueToolbars; ++position) {
    if ((positions & (1u << position)) == 0) continue;
    for (const std::int32_t command : ToolbarCommands(position)) {
      // The search covers the whole list, including entries the caller passed in, so calls with
      // different masks can build one list without repeats.
      const bool listed = std::any_of(list.begin(), list.end(), [&](const TListedCommand& entry) {
        return entry.command == command;
      });
      if (!listed) {
        list.push_back({GetCommandManager().GetCaption(command, kCaptionNoFallback), command});
      }
    }
  }
}

std::string FormatValueCaption(int kind, const TCommandValue& value) {
  std::string text;
  switch (kind) {
    case 0:
      text = Utf16ToUtf8(value.text);
      break;
    case 1: {
      // Half-points: at most one decimal, and only when it is not zero.
      text = std::to_string(value.number / 2);
      // The size 21 gives "10" and then "10.5", while 24 stays "12". The point is written first
      // and then swapped for the local decimal separator.
      if (value.number % 2 != 0) text += ".5";
      text = LocalizeDecimalSeparator(text);
      break;
    }
    default: {
      const auto color = static_cast<TColor>(value.number);
      // The automatic colour is a marker and not a colour to be named, so it is caught before
      // ColorName. It reads "Auto" for the font colour and "(None)" for the highlight.
      if (value.number == kAutoColor) {
        text = kind == 2 ? "Auto" : "(None)";
      } else {
        text = ColorManager().ColorName(color);
      }
      break;
    }
  }
  static constexpr TUiText kCaptions[] = {kTxtValueCaptionFont, kTxtValueCaptionFontSize,
                                          kTxtValueCaptionFontColor,
                                          kTxtValueCaptionHighlightColor};
  // The clamp keeps the index within the four captions; a kind above 3 is worded like the
  // highlight colour, in line with the default branch of the switch.
  return FormatUiText(kCaptions[std::clamp(kind, 0, 3)], text);
}

// Gives the letter in upper case, so "&save" and "&Send" count as the same accelerator. "Save &As"
// gives A; "R&&D" gives 0, which means none.
char16_t AcceleratorOf(std::u16string_view caption) {
  // Stops before the last character, since a closing "&" has no letter after it. Adding on the
  // left also keeps an empty caption from wrapping round, as size() - 1 would.
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] == u'&') {
      // Steps over the second "&" of the pair, which would otherwise be read as the start of an
      // accelerator.
      ++i;
      continue;
    }
    return UpperCaseText(caption.substr(i + 1, 1)).front();
  }
  return 0;
}

namespace {

// The caption without its single "&" marks; "&&" stays.
std::u16string WithoutAccelerator(std::u16string_view caption) {
  std::u16string text;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      // "&Find && Go" becomes "Find && Go". The pair is copied and skipped as a whole; a lone "&"
      // is dropped, also at the very end.
      if (i + 1 < caption.size() && caption[i + 1] == u'&') {
        text += u"&&";
        ++i;
      }
      continue;
    }
    text += caption[i];
  }
  return text;
}

}  // namespace

// The first caption with a letter keeps it, and later ones with the same letter move to a free
// one. For "&Save", "&Send" and "&Edit", S is in use and E belongs to the third, so the second
// becomes "Se&nd".
void AssignAcceleratorLetters(std::vector<std::u16string>& captions) {
  // Captions beyond this size are left as they are, and their letters do not count as taken.
  const std::size_t count = std::min(captions.size(), kAcceleratorLevelSize);
  // Every sibling's own letter counts as taken, so a moved letter never
  // lands on a later sibling's.
  std::vector<char16_t> taken;
  for (std::size_t i = 0; i < count; ++i) {
    if (const char16_t own = AcceleratorOf(captions[i])) taken.push_back(own);
  }
  const auto isTaken = [&](char16_t letter) {
    return std::find(taken.begin(), taken.end(), letter) != taken.end();
  };
  // Separate from taken, which holds all the letters from the start and so cannot tell the first
  // user of a letter from a repeat.
  std::vector<char16_t> seen;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string& caption = captions[i];
    const char16_t own = AcceleratorOf(caption);
    if (own == 0) continue;
    if (std::find(seen.begin(), seen.end(), own) == seen.end()) {
      seen.push_back(own);
      continue;
    }
    // The old mark goes first. If every letter and digit of the caption is taken, the caption
    // stays without an accelerator.
    caption = WithoutAccelerator(caption);
    // The text behind a tab is the shortcut and must not get a mark. Without a tab, find returns
    // the largest possible value and the minimum is the caption's length.
    const std::size_t end = std::min(caption.find(u'\t'), caption.size());
    for (std::size_t at = 0; at < end; ++at) {
      if (caption[at] == u'&') {
        // Together with the loop's own step this skips both characters of "&&", so no mark is put
        // inside the pair.
        ++at;  // a literal ampersand
        continue;
      }
      if (!IsCharAlphaNumeric(caption[at])) continue;
      const char16_t letter = UpperCaseText(caption.substr(at, 1)).front();
      if (isTaken(letter)) continue;
      caption.insert(at, 1, u'&');
      // Keeps later captions from moving to the same letter. It need not be added to seen, because
      // a letter that was not taken is no sibling's own.
      taken.push_back(letter);
      break;
    }
  }
}

// The UTF-16 counterpart of WithAmpersandsDoubled, for text such as file names that goes into a
// caption: "R&D" becomes "R&&D", which AcceleratorOf reads as having no accelerator.
std::u16string MenuEscaped(std::u16string_view text) {
  std::u16string escaped;
  for (const char16_t c : text) {
    escaped += c;
    if (c == u'&') escaped += u'&';
  }
  return escaped;
}

}  // namespace qm
