// The check states, menu item rules and accelerator letters.
#include "ui/commands/MenuRules.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/AttrAccess.h"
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
#include "ui/commands/SelectionFacts.h"
#include "ui/commands/ViewCommands.h"

namespace qm {

namespace {

// ---- Check states ------------------------------------------------------------------

// The formats a check state reads: the Format Brush's while it is on and
// the command changes the brush, else the target's selection formats, else
// (no target, or objects selected) formats that read as mixed.
struct TMenuRuleFormats {
  bool target = false;
  TFontFormat chars;
  TParFormat pars;
};

TMenuRuleFormats MenuRuleFormats(std::int32_t command) {
  if (MouseMode() == kMouseModeFormatBrush && InFormatBrushList(command)) {
    return {true, FormatBrush().charFormat, FormatBrush().parFormat};
  }
  TDoc* target = CommandTargetDoc();
  if (target && !ObjectsSelected(*target)) {
    return {true, CharFormatOfFragment(*target, target->Selection),
            ParFormatOfFragment(*target, target->Selection)};
  }
  return {target != nullptr, AllUndefinedCharFormat(), AllUndefinedParFormat()};
}

std::uint8_t SwitchState(std::int32_t value) {
  if (value == kUndefined) return kCheckMixed;
  return value != 0 ? kCheckOn : kCheckOff;
}

std::uint8_t OnWhen(bool on) { return on ? kCheckOn : kCheckOff; }

// All of the items meet the test: on; none: off; some: mixed. Off without items.
template <class Items, class Test>
std::uint8_t StateOverAll(const Items& items, Test test) {
  std::size_t met = 0;
  for (const auto& item : items) met += test(item) ? 1 : 0;
  if (met == 0) return kCheckOff;
  return met == items.size() ? kCheckOn : kCheckMixed;
}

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

std::uint8_t FormatCheckState(std::int32_t command) {
  const TMenuRuleFormats formats = MenuRuleFormats(command);
  if (!formats.target) return kCheckOff;
  for (const TCharSwitchCommand& entry : kCharSwitchCommands) {
    if (entry.command == command) return SwitchState(formats.chars[entry.slot]);
  }
  const auto valueState = [](std::int32_t value, std::int32_t wanted) {
    if (value == kUndefined) return kCheckMixed;
    return OnWhen(value == wanted);
  };
  if (command >= 12160 && command <= 12169) {
    return valueState(formats.chars[kCharUnderline], kUnderlineKindOfCommand[command - 12160]);
  }
  if (command == 12180 || command == 12200) {
    return valueState(formats.chars[kCharVerticalPosition], command == 12180 ? 1 : 2);
  }
  if (command >= 9080 && command <= 9083) {
    return valueState(GetAttr(formats.pars, kParAlignment), command - 9080);
  }
  if (command >= 9270 && command <= 9274) {
    return SwitchState(GetAttr(formats.pars, kParSwitchOfCommand[command - 9270]));
  }
  // 9180, 9200, 9220: single, one and a half, double spacing.
  const std::int32_t rule = GetAttr(formats.pars, kParLineSpacingMultiple);
  const std::int32_t spacing = GetAttr(formats.pars, kParLineSpacing);
  if (rule == kUndefined || spacing == kUndefined) return kCheckMixed;
  const std::int32_t wanted = command == 9180 ? 240 : command == 9200 ? 360 : 480;
  return OnWhen(rule != 0 && spacing == wanted);
}

std::uint8_t ListCheckState(std::int32_t command) {
  const TMenuRuleFormats formats = MenuRuleFormats(command);
  TDoc* target = CommandTargetDoc();
  if (!formats.target || !target) return kCheckOff;
  const bool listMixed = GetAttr(formats.pars, kParList) == kUndefined;
  const bool levelMixed = GetAttr(formats.pars, kParListLevel) == kUndefined;
  if (listMixed || (command != 9322 && levelMixed)) return kCheckMixed;
  const TAutoList* list = SelectedList(*target);
  if (!list) return kCheckOff;
  if (command == 9322) return OnWhen(!list->IsSingleLevel());
  const int level = std::max(0, SelectedListLevel(*target));
  const bool bullet = list->IsBulletLevel(level);
  return OnWhen(command == 9320 ? bullet : !bullet);
}

// The wrapping kind of a picture in the order of 15081 to 15087: in line,
// square, top and bottom, behind text, in front of text, tight, through.
int PictureWrapKind(const TShape& picture) {
  switch (picture.props.wrapType) {
    case kWrapSquare:
      return 1;
    case kWrapTopBottom:
      return 2;
    case kWrapNone:
      return picture.props.Get(kPropBehindDocument, 0) != 0 ? 3 : 4;
    case kWrapTight:
      return 5;
    case kWrapThrough:
      return 6;
    default:
      return 0;
  }
}

std::vector<TShape*> MenuRulePictures(TDoc& target) {
  std::vector<TShape*> pictures;
  CollectSelectedPictures(target, &pictures, nullptr, kCollectPictures);
  return pictures;
}

constexpr std::int32_t kPlacedWithText = 2;

std::uint8_t PictureCheckState(std::int32_t command) {
  TDoc* target = CommandTargetDoc();
  if (!target) return kCheckOff;
  std::vector<TShape*> pictures = MenuRulePictures(*target);
  if (pictures.empty()) return kCheckOff;
  if (command <= 15087) {
    const int first = PictureWrapKind(*pictures.front());
    for (const TShape* picture : pictures) {
      if (PictureWrapKind(*picture) != first) return kCheckMixed;
    }
    return OnWhen(first == command - 15081);
  }
  if (command == 15095 || command == 15096) {
    std::erase_if(pictures, [](const TShape* p) { return p->props.wrapType == kWrapInline; });
    return StateOverAll(pictures, [&](const TShape* p) {
      return (p->props.Get(kPropPosRelV, 0) == kPlacedWithText) == (command == 15095);
    });
  }
  // 15097-15105: the floating pictures that wrap around their box.
  std::erase_if(pictures, [](const TShape* p) {
    const std::int32_t wrap = p->props.wrapType;
    return wrap != kWrapSquare && wrap != kWrapTight && wrap != kWrapThrough;
  });
  const std::int32_t place = command - 15097;
  return StateOverAll(pictures, [&](const TShape* p) {
    return p->props.Get(kPropPosH, 0) == place / 3 + 1 && p->props.Get(kPropPosV, 0) == place % 3 + 1;
  });
}

std::uint8_t HeaderRowsState(std::int32_t) {
  TDoc* target = CommandTargetDoc();
  if (!target || !IsCommandEnabled(16190)) return kCheckOff;
  std::vector<const TTableRow*> rows;
  for (const std::int32_t rowEnd : SelectedRowEnds(*target)) {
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
      if (command == 6174) return OnWhen(view.ZoomFit == 0 && view.Zoom == 100);
      return OnWhen(view.ZoomFit == command - 6170 + 1);
    }
  }
}

std::uint8_t ProgramModeState(std::int32_t command) {
  if (command == 15830) return OnWhen(MouseMode() == kMouseModeFormatBrush);
  if (command >= 4230 && command <= 4242) {
    return OnWhen(GetCommandManager().browseObjectKind == command - 4230);
  }
  return OnWhen(MouseMode() == command - kMouseModeCommandBase);
}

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

struct TCheckRule {
  std::int32_t first;
  std::int32_t last;
  std::uint8_t (*state)(std::int32_t command);
};

constexpr TCheckRule kCheckRules[] = {
    {121, 121, TargetState},
    {290, 290, TargetState},
    {700, 706, ProgramModeState},
    {875, 875, TargetState},
    {4230, 4242, ProgramModeState},
    {5350, 5350, TargetState},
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
  TMenuItemState& item;
  TMenuKind kind;
};

using TItemRule = void (*)(TItemQuery& query);

// The commands whose menu items show their check state as a check mark (the
// other checkable commands show it on command-bar buttons only).
struct TNumberSpan {
  std::int32_t first;
  std::int32_t last;
};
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

void CheckMark(TItemQuery& q) {
  q.item.checkable = true;
  q.item.checked = GetCheckState(q.item.command) == kCheckOn;
}

void CheckMarkInMainMenu(TItemQuery& q) {
  q.item.checkable = true;
  q.item.checked = q.kind == TMenuKind::kMain && GetCheckState(q.item.command) == kCheckOn;
}

void CheckMarkVisibleWhenEnabled(TItemQuery& q) {
  CheckMark(q);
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

void Hidden(TItemQuery& q) { q.item.visible = false; }
void VisibleWhenEnabled(TItemQuery& q) { q.item.visible = q.item.enabled; }
void DefaultItem(TItemQuery& q) { q.item.isDefault = true; }
void StartsColumn(TItemQuery& q) { q.item.startsColumn = true; }

// Items shown when another command is enabled.
struct TVisibleWithCommand {
  std::int32_t command;
  std::int32_t shownWhenEnabled;
};
constexpr TVisibleWithCommand kVisibleWithCommand[] = {
    {880, 880}, {150330, 880}, {150205, 15050}, {150310, 15650}, {150311, 15650},
};

void VisibleWithOther(TItemQuery& q) {
  for (const TVisibleWithCommand& entry : kVisibleWithCommand) {
    if (entry.command == q.item.command) q.item.visible = IsCommandEnabled(entry.shownWhenEnabled);
  }
}

void VisibleWithBookmarks(TItemQuery& q) {
  TDoc* target = CommandTargetDoc();
  q.item.visible = target && CountBookmarks(*target) > 0;
}

void VisibleWithEmbeddedDocumentBar(TItemQuery& q) {
  q.item.visible = CommandContext().Bars().documentBarEmbedded;
}

void VisibleWithFindHistory(TItemQuery& q) {
  const TFindState find = CommandContext().Find();
  q.item.visible = q.item.command == 3669 ? find.recentSearchesOrReplacements : find.savedSearches;
}

void InsertModeMark(TItemQuery& q) {
  q.item.checkable = true;
  q.item.checked = !TypingState().overwrite;
}

void DefaultDocumentFormat(TItemQuery& q) {
  q.item.isDefault = q.kind != TMenuKind::kMain &&
                     q.item.command == 1000 + GetConfigMan().Options().templates.defaultFormat;
}

void ContextMenuDefault(TItemQuery& q) {
  q.item.isDefault = q.kind == TMenuKind::kContext && q.item.enabled;
}

void PasteKindItem(TItemQuery& q) {
  q.item.visible = q.item.enabled;
  q.item.isDefault = q.item.command == PasteCommandForContext();
}

void PasteCaption(TItemQuery& q) { q.item.caption = ClipboardCommandCaption(PasteCommandForContext()); }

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
  const std::int32_t at = target ? target->UndoIndex + (undo ? 0 : 1) : -1;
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
  kSelectedDocuments,
};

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
      return CollectSelectedPictures(*target, nullptr, nullptr, kCollectPictures);
    case TCountOf::kHorizontalLines:
      return CollectSelectedPictures(*target, nullptr, nullptr, kCollectHorizontalLines);
    case TCountOf::kDropCaps:
      return SelectionHoldsDropCap(*target) ? 1 : 0;
    case TCountOf::kHeadings: {
      int headings = 0;
      for (std::int32_t p = FirstSelectedParagraph(*target); p <= LastSelectedParagraph(*target);
           ++p) {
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
  if (const std::size_t at = text.find("%d"); at != std::string::npos) {
    text.replace(at, 2, std::to_string(count));
  }
  return text;
}

void CountCaption(TItemQuery& q) {
  for (const TCountCaption& entry : kCountCaptions) {
    if (entry.command != q.item.command) continue;
    const int count = CountForCaption(entry.countOf);
    q.item.caption = count < 2 ? entry.singular : WithCount(entry.plural, count);
  }
}

void BothNotesCaption(TItemQuery& q) {
  std::string text = WithCount("&Footnotes (%d) && Endnotes (%d)",
                               CountForCaption(TCountOf::kFootnotes));
  q.item.caption = WithCount(text.c_str(), CountForCaption(TCountOf::kEndnotes));
}

void SelectedDocumentsCaption(TItemQuery& q) {
  const int count = CountForCaption(TCountOf::kSelectedDocuments);
  q.item.caption = WithCount("Se&lected Documents (%d)", count);
  q.item.visible = count > 1;
}

bool CaretInStory(int story) {
  TDoc* target = CommandTargetDoc();
  return target && target->StoryOfPar(target->Caret.paragraph) == story;
}

void GoToNoteCaption(TItemQuery& q) {
  const bool footnote = q.item.command == 5075;
  const bool inStory = CaretInStory(footnote ? kStoryFootnotes : kStoryEndnotes);
  if (footnote) {
    q.item.caption = inStory ? "&Go To Footnote Reference" : "&Go To Footnote";
  } else {
    q.item.caption = inStory ? "&Go To Endnote Reference" : "&Go To Endnote";
  }
}

void DaderuVaviCaption(TItemQuery& q) {
  const bool shown = ViewCommandHooks().daderuVaviShown.Call().value_or(false);
  q.item.caption = shown ? "&Hide" : "&Show";
}

constexpr std::int32_t kOneLine = 240;

void SpacingCaption(TItemQuery& q) {
  TDoc* target = CommandTargetDoc();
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
      q.item.visible = before == after;
      q.item.caption = before && after ? "Remove &Spacing Before && After"
                                       : "Add &Spacing Before && After";
      break;
  }
}

void OutlineListCaption(TItemQuery& q) {
  TDoc* target = CommandTargetDoc();
  const TAutoList* list = target ? SelectedList(*target) : nullptr;
  const bool outline = list && !list->IsSingleLevel();
  if (q.item.command == 150210) {
    q.item.caption = outline ? "Bulleted Outline &List" : "Bulleted &List";
  } else {
    q.item.caption = outline ? "Numbered Outline &List" : "Numbered &List";
  }
}

void SideBySideCaption(TItemQuery& q) {
  ICommandContext& context = CommandContext();
  if (context.SideBySideView().on) {
    q.item.caption = "Close Side by Side";
    return;
  }
  const std::vector<TDoc*> documents = context.OpenDocuments();
  TDoc* target = CommandTargetDoc();
  if (documents.size() == 2) {
    const TDoc* other = documents[0] == target ? documents[1] : documents[0];
    std::u16string name = other->FileName;
    if (const std::size_t slash = name.find_last_of(u"/\\"); slash != std::u16string::npos) {
      name.erase(0, slash + 1);
    }
    q.item.caption = "View Side by Side With \"" + Utf16ToUtf8(MenuEscaped(name)) + "\"";
    return;
  }
  q.item.caption = UiText(kTxtViewSideBySideWith);
}

void SectionBreakMark(TItemQuery& q) {
  q.item.checkable = true;
  TDoc* target = CommandTargetDoc();
  q.item.checked = q.item.enabled && target &&
                   target->SectionOfPar(target->Caret.paragraph).format.breakType ==
                       q.item.command - 15650;
}

// The nine cell alignments are pictures only: no text, a mark on the one
// that matches.
void CellAlignmentMark(TItemQuery& q) {
  q.item.caption.clear();
  q.item.checkable = true;
  const std::int32_t k = q.item.command - 16120;
  const TCellAlignment alignment = CellAlignmentState();
  q.item.checked = q.item.enabled && alignment.vertical == k / 3 && alignment.horizontal == k % 3;
  q.item.startsColumn = q.item.command == 16121 || q.item.command == 16122;
}

void SpellingMark(TItemQuery& q) {
  q.item.checkable = true;
  q.item.checked = CommandContext().Spelling().asYouType;
}

// Word's field types that Update Field and the field dialog know.
constexpr std::uint8_t kEditableFieldTypes[] = {10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26,
                                                27, 28, 29, 31, 32, 33, 37, 65, 66, 69, 72};

void VisibleForEditableField(TItemQuery& q) {
  TDoc* target = CommandTargetDoc();
  const TField* first = target && !target->MarkedFieldsOfType.empty()
                            ? target->MarkedFieldsOfType.front()
                            : nullptr;
  q.item.visible = first && std::find(std::begin(kEditableFieldTypes), std::end(kEditableFieldTypes),
                                      first->fieldType) != std::end(kEditableFieldTypes);
}

void VisibleWithRecentPictures(TItemQuery& q) {
  q.item.visible = GetConfigMan().InsertedPictures().Count() > 0;
}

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

std::optional<std::uint8_t> RuleCheckState(std::int32_t command) {
  for (const TCheckRule& rule : kCheckRules) {
    if (command >= rule.first && command <= rule.last) return rule.state(command);
  }
  return std::nullopt;
}

void RefreshMenuItemState(TMenuItemState& item, TMenuKind kind) {
  item.enabled = IsCommandEnabled(item.command);
  if (const std::size_t tab = item.caption.find('\t'); tab != std::string::npos) {
    item.caption.resize(tab);
  }
  TItemQuery query{item, kind};
  if (InSpans(kCheckMarkItems, item.command)) CheckMark(query);
  const TItemRuleRow* found = nullptr;
  for (const TItemRuleRow& row : kItemRules) {
    if (item.command >= row.first && item.command <= row.last) found = &row;
  }
  if (found) found->rule(query);
}

TCellAlignment CellAlignmentState() {
  TCellAlignment state;
  TDoc* target = CommandTargetDoc();
  if (!target || !SelectionCondition(*target, kCondInTable)) return state;
  const auto take = [](std::int32_t& kept, std::int32_t value) {
    if (kept == -1) {
      kept = value;
    } else if (kept != value) {
      kept = kUndefined;
    }
  };
  for (const std::int32_t first : SelectedCells(*target)) {
    if (!IsTablePar(*target, first) || IsRowEnd(*target, first)) continue;
    const TTableRow& row = RowOf(*target, first);
    const std::int32_t cell = CellIndex(*target, first);
    if (cell < row.format.CellCount()) {
      take(state.vertical, row.format.cells[static_cast<std::size_t>(cell)].verticalAlignment);
    }
    // Without a selection only the caret's paragraph counts.
    const bool selected = HasSelection(*target);
    const std::int32_t from = selected ? first : target->Caret.paragraph;
    const std::int32_t to = selected ? CellLastPar(*target, first) : from;
    for (std::int32_t p = from; p <= to; ++p) {
      take(state.horizontal, GetAttr(target->Par(p).format, kParAlignment));
    }
  }
  return state;
}

bool IsMenuAnchor(std::int32_t command) {
  return command == 1250 || command == 1251 || command == 1300 || command == 1301 ||
         command == 90300 || command == 90301;
}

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
    default:
      return UiText(kTxtClipPaste);
  }
}

std::int32_t PasteCommandForContext() {
  if (!IsCommandEnabled(3383)) return 3360;
  const std::uint8_t kind = GetCommandManager().tableClipboardKind;
  if (kind == 1 && IsCommandEnabled(3382)) return 3382;
  TDoc* target = CommandTargetDoc();
  const bool caretOnRowEnd = target && !HasSelection(*target) &&
                             SelectionCondition(*target, kCondOnRowEnd);
  if ((kind != 2 && kind != 3) || caretOnRowEnd) return 3383;
  return 3381;
}

char16_t AcceleratorOf(std::u16string_view caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] == u'&') {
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

void AssignAcceleratorLetters(std::vector<std::u16string>& captions) {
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
  std::vector<char16_t> seen;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string& caption = captions[i];
    const char16_t own = AcceleratorOf(caption);
    if (own == 0) continue;
    if (std::find(seen.begin(), seen.end(), own) == seen.end()) {
      seen.push_back(own);
      continue;
    }
    caption = WithoutAccelerator(caption);
    const std::size_t end = std::min(caption.find(u'\t'), caption.size());
    for (std::size_t at = 0; at < end; ++at) {
      if (caption[at] == u'&') {
        ++at;  // a literal ampersand
        continue;
      }
      if (!IsCharAlphaNumeric(caption[at])) continue;
      const char16_t letter = UpperCaseText(caption.substr(at, 1)).front();
      if (isTaken(letter)) continue;
      caption.insert(at, 1, u'&');
      taken.push_back(letter);
      break;
    }
  }
}

std::u16string MenuEscaped(std::u16string_view text) {
  std::u16string escaped;
  for (const char16_t c : text) {
    escaped += c;
    if (c == u'&') escaped += u'&';
  }
  return escaped;
}

}  // namespace qm
