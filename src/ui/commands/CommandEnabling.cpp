// The enabled-state query: the reason stack that keeps nested queries apart,
// the condition cache, the read-only rule, the reason texts, and the rules of
// the ranges outside editing (files and tools, view, windows and help, the
// valued commands).
#include "ui/commands/CommandEnabling.h"

#include <algorithm>
#include <array>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "document/FieldPlaces.h"
#include "document/Sections.h"
#include "layout/ViewGeometry.h"
#include "resources/CommandLists.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/InsertCommands.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/EnableQuery.h"

namespace qm {

namespace {

// ---- The reason stack and the condition cache ----

// Slot 0 is the base; the outermost query writes slot 1.
struct TReasonStack {
  // Queries claim slots 1 to 31. A query that finds depth at 31 is refused by IsCommandEnabled
  // with an exception instead of writing past the end.
  std::array<std::uint8_t, 32> slots{};
  // The index of the innermost running query's slot, 0 when none runs.
  std::size_t depth = 0;
};

// The stack lives in the program state and not in the query, so a slot's reason can still be read
// after the query that wrote it has returned.
TReasonStack& Reasons() { return ProgramState().Part<TReasonStack>(); }

struct TConditionCache {
  // How many TConditionCacheScope objects are alive. The cache is consulted only while this is
  // above zero.
  int scopes = 0;
  // The one document the cached answers belong to. It is null until the first lookup in a scope
  // claims the cache; a query with another target then uses its own storage.
  TDoc* document = nullptr;
  // One entry per selection condition: -1 not yet computed, 0 false, 1 true. The initial zeros
  // would read as known false answers, so Clear has to run before the first lookup, which the
  // outermost scope sees to.
  std::array<std::int8_t, kSelectionConditionCount> values{};
  std::optional<TSelectionMarks> marks;

  // Forgets the owner together with its answers. Keeping either without the other would let one
  // document's conditions answer for another's.
  void Clear() {
    document = nullptr;
    values.fill(-1);
    marks.reset();
  }
};

TConditionCache& Cache() { return ProgramState().Part<TConditionCache>(); }

// Both ends of a span belong to it, so a span with equal ends stands for a single command.
bool InSpans(std::span<const TCommandSpan> spans, std::int32_t command) {
  return std::any_of(spans.begin(), spans.end(), [command](const TCommandSpan& span) {
    return command >= span.first && command <= span.last;
  });
}

// ---- Rules of 100-2999 ----

bool Never(TEnableQuery&) { return false; }
// The target is tested first, so a missing document is what stops the rule, before the selected
// objects are looked at.
bool TargetWithoutObjects(TEnableQuery& q) { return q.Target() && q.NoObjects(); }

// Accepts null as "not modified", which lets callers pass the target or the Daderu Vavi without
// testing them first.
bool Modified(const TDoc* document) { return document && document->IsModifiedOrNew(); }

// Needs no target: one modified document among the open ones is enough, and the Daderu Vavi is
// asked for separately because its pointer may be null.
bool SomeDocumentModified(TEnableQuery& q) {
  const std::vector<TDoc*> documents = q.context.OpenDocuments();
  return q.Require(
      std::any_of(documents.begin(), documents.end(), Modified) || Modified(q.context.DaderuVavi()),
      2);
}

// The count comes from the context and not from the target, so this rule can pass without an
// active document.
bool DeletableDocuments(TEnableQuery& q) {
  return q.Require(q.context.DeletableDocumentCount() > 0, 109);
}

// The reasons of the tools a version may lack follow the last of the
// numbered texts.
constexpr std::uint8_t kReasonFirstMissingTool = 112;

// The tool is a template argument so that each instance keeps the one-parameter signature the rule
// tables store.
template <TProgramTool kTool>
bool OfferedTool(TEnableQuery& q) {
  return Offered(q, kTool);
}

// With neither a document nor the tool, the missing document decides, because Target() runs before
// the tool is asked about.
template <TProgramTool kTool>
bool TargetAndTool(TEnableQuery& q) {
  return q.Target() && Offered(q, kTool);
}

// The tool comes last: a user without a document or with objects selected is told that first, and
// hears of the missing tool only when nothing else is in the way.
template <TProgramTool kTool>
bool TargetWithoutObjectsAndTool(TEnableQuery& q) {
  return TargetWithoutObjects(q) && Offered(q, kTool);
}

bool DocumentBar(TEnableQuery& q) { return Offered(q, TProgramTool::kDocumentBar); }

// With 0 or 1 documents selected in the bar the answer is a plain false; the comparison records no
// reason number of its own.
bool SeveralInDocumentBar(TEnableQuery& q) {
  return DocumentBar(q) && q.context.DocumentBarSelectionCount() > 1;
}

// A file name alone does not prove a file exists, since a document can carry a name while still
// flagged as never saved. Both tests are needed.
bool HasFile(const TDoc& document) {
  return !document.FileName.empty() && !document.Flag(kFlagNeverSaved);
}

// Each row holds the first command, the last command and the rule. Commands of this range without
// a row get NeedsTarget, passed by EnableFileCommand, so a new command that must work without a
// document needs a row here.
constexpr TRuleRow kFileRules[] = {
    {100, 100, Always},
    {105, 105, Always},
    {120, 120, Always},
    {122, 122, Always},
    {123, 123, OfferedTool<TProgramTool::kBackupOptions>},
    {231, 231, TargetAndTool<TProgramTool::kEbookExport>},
    {240, 240, TargetAndTool<TProgramTool::kPropertiesDialog>},
    {260, 260, TargetAndTool<TProgramTool::kPageSettingsDialog>},
    {280, 280, TargetAndTool<TProgramTool::kPrinting>},
    {290, 291, [](TEnableQuery& q) { return q.Target(); }},
    {125, 125, Always},
    {233, 233, OfferedTool<TProgramTool::kBatchConversion>},
    {340, 340, Always},
    {343, 343, Always},
    {345, 346, Always},
    {349, 352, Always},
    {355, 355, Always},
    {600, 600, TargetAndTool<TProgramTool::kWordCountWindow>},
    {620, 620, OfferedTool<TProgramTool::kPersonalizationWizard>},
    {640, 640, OfferedTool<TProgramTool::kOptionsDialog>},
    {641, 641, OfferedTool<TProgramTool::kSoundSettingsWindow>},
    {642, 642, OfferedTool<TProgramTool::kHotKeysDialog>},
    {643, 643, OfferedTool<TProgramTool::kDocumentFormatsDialog>},
    {644, 644, OfferedTool<TProgramTool::kStatusBarWindow>},
    {645, 646, OfferedTool<TProgramTool::kCustomizeToolbarsWindow>},
    {647, 647, OfferedTool<TProgramTool::kFactorySettingsWindow>},
    {660, 660, OfferedTool<TProgramTool::kInstallationWindow>},
    {817, 817, TargetAndTool<TProgramTool::kDictionaryEditor>},
    {819, 819, TargetAndTool<TProgramTool::kAutocorrectOptionsDialog>},
    {822, 822, TargetAndTool<TProgramTool::kSpellingMenu>},
    {831, 831, TargetAndTool<TProgramTool::kOptionsDialog>},
    {840, 840, TargetAndTool<TProgramTool::kSpellingMenu>},
    {1000, 1099, Always},
    {1200, 1200, OfferedTool<TProgramTool::kEnvelopesWindow>},
    {1245, 1245, Always},
    {1250, 1250, Always},
    {1270, 1270, OfferedTool<TProgramTool::kFavorites>},
    {1302, 1302, Always},
    {1310, 1310, Always},
    {1311, 1312, OfferedTool<TProgramTool::kProjects>},
    {1500, 1506, Always},
    {810, 810, Never},
    {1600, 1600, Never},
    {121, 121, [](TEnableQuery& q) { return q.Target() && q.NotDaderuVavi(); }},
    {170, 170, DeletableDocuments},
    {1429, 1429, [](TEnableQuery& q) { return DocumentBar(q) && DeletableDocuments(q); }},
    {180, 180, [](TEnableQuery& q) { return q.Target() && q.Require(Modified(q.target), 1); }},
    {220, 220, SomeDocumentModified},
    {360, 360, [](TEnableQuery& q) { return q.context.MainWindowEnabled(); }},
    {702, 702, TargetWithoutObjects},
    {704, 705, TargetWithoutObjects},
    {800, 800, TargetWithoutObjectsAndTool<TProgramTool::kSpellingDialog>},
    {850, 850, TargetWithoutObjects},
    {860, 860, TargetWithoutObjectsAndTool<TProgramTool::kAutocorrectOptionsDialog>},
    {863, 863, TargetWithoutObjectsAndTool<TProgramTool::kVededOrarWindow>},
    {870, 870, TargetWithoutObjectsAndTool<TProgramTool::kHyphenationDialog>},
    {880, 880, TargetWithoutObjects},
    {890, 890, TargetWithoutObjectsAndTool<TProgramTool::kOverusedWordsWindow>},
    {706, 706,
     [](TEnableQuery& q) { return q.NoFormatBrush() && q.Offers(TProgramTool::kFormatPalette); }},
    {811, 811,
     [](TEnableQuery& q) { return q.context.Spelling().missingSpellcheckerDownloadable; }},
    {816, 816,
     [](TEnableQuery& q) {
       // The spelling state describes the word of the command target, so the target is checked
       // before the state is asked for.
       return q.Target() && q.NoObjects() && q.Require(q.context.Spelling().wordMisspelt, 75);
     }},
    {828, 828, [](TEnableQuery& q) { return q.context.Spelling().asYouType; }},
    {845, 845,
     [](TEnableQuery& q) {
       return q.Target() && q.NoObjects() && q.NoPrintPreview() &&
              Offered(q, TProgramTool::kNextMisspelling);
     }},
    {864, 864,
     [](TEnableQuery& q) {
       // The selection test stands before the language test, so an empty selection is refused on
       // its own account and not with reason 76.
       return q.Target() && q.NoObjects() && q.Selection() &&
              q.Require(SelectionLanguageDefined(*q.target), 76);
     }},
    {1260, 1260,
     [](TEnableQuery& q) {
       // Both ways of adding below need a target and the Favorites tool.
       if (!q.Target() || !Offered(q, TProgramTool::kFavorites)) return false;
       // An open document project is enough by itself. Without one, the target must be an ordinary
       // document with a file on disk, or reason 73 is given.
       if (q.context.DocumentProjectOpen()) return true;
       return q.NotDaderuVavi() && q.Require(HasFile(*q.target), 73);
     }},
    {1313, 1316,
     [](TEnableQuery& q) {
       return Offered(q, TProgramTool::kProjects) && q.context.DocumentProjectOpen();
     }},
    {1400, 1400,
     [](TEnableQuery& q) { return q.Target() && q.context.WritingTime(*q.target) != 0; }},
    {1401, 1401,
     [](TEnableQuery& q) {
       // Stored data makes the walk over the open documents unnecessary. Otherwise a single
       // document with a writing time other than zero enables the command.
       if (q.context.WritingDataStored()) return true;
       const std::vector<TDoc*> documents = q.context.OpenDocuments();
       return std::any_of(documents.begin(), documents.end(),
                          [&](TDoc* document) { return q.context.WritingTime(*document) != 0; });
     }},
    {1420, 1420,
     [](TEnableQuery& q) { return DocumentBar(q) && q.context.OpenDocuments().size() > 1; }},
    {1421, 1424, SeveralInDocumentBar},
    {1425, 1425,
     [](TEnableQuery& q) {
       // The selection count is tested before the tool, so the missing tool is reported only when
       // several documents are selected.
       return SeveralInDocumentBar(q) && Offered(q, TProgramTool::kCombineDocuments);
     }},
    {1426, 1426,
     [](TEnableQuery& q) {
       return SeveralInDocumentBar(q) && Offered(q, TProgramTool::kSelectedDocumentsStatistics);
     }},
    {1427, 1427, SeveralInDocumentBar},
    {1428, 1428,
     [](TEnableQuery& q) { return SeveralInDocumentBar(q) && Offered(q, TProgramTool::kProjects); }},
    {1430, 1430, SeveralInDocumentBar},
};

// ---- Rules of 6000-8999 ----

// A window element that Full Screen hides is disabled with reason 25.
bool Shown(TEnableQuery& q, TScreenElement element) {
  // Outside Full Screen nothing is hidden, whatever keptElements says. Inside it, an element needs
  // its bit: kStatusBar has value 5, so keptElements = 32 keeps the status bar and hides the other
  // five.
  return q.Require(!q.context.FullScreen().Hides(element), 25);
}

bool DocumentBarAvailable(TEnableQuery& q) {
  if (!q.Target()) return false;
  const TBarsState bars = q.context.Bars();
  // The option hides the bar while fewer than two documents are open, so one open document
  // disables the command without a reason number.
  if (bars.documentBarHidesWithOneDocument && q.context.OpenDocuments().size() < 2) return false;
  // An embedded bar is part of the toolbars, so its own Full Screen bit is not consulted.
  return bars.documentBarEmbedded || Shown(q, TScreenElement::kDocumentBar);
}

// Adds to DocumentBarAvailable that the bar is on screen now, then lets the commands that change
// its layout depend on the present one.
bool DocumentBarPlacement(TEnableQuery& q) {
  if (!DocumentBarAvailable(q)) return false;
  const TBarsState bars = q.context.Bars();
  if (!bars.documentBarShown) return false;
  switch (q.command) {
    // 6133 needs a bar at the left or right, 6135 one at the top or bottom, so of these two
    // exactly one is enabled for a shown bar.
    case 6133:
      return !bars.documentBarHorizontal;
    case 6135:
      return bars.documentBarHorizontal;
    case 6134:
      // The condition depends on the orientation: a horizontal bar must have its buttons in one
      // row, a vertical one must have the vertical-buttons option off.
      return (bars.documentBarSingleRow && bars.documentBarHorizontal) ||
             (!bars.documentBarHorizontal && !bars.documentBarVerticalButtons);
    default:
      return true;
  }
}

// Asks about another command from inside a rule. The nested query writes its reason to the next
// slot, leaving this query's own untouched. The rule of 6071 must not come back here, or the
// queries would nest until IsCommandEnabled throws.
bool ToolbarsShown(TEnableQuery& q) {
  return q.context.Bars().toolbarsShownOrAutoHidden && IsCommandEnabled(6071);
}

// The document map lists headings; the reason names the levels it shows.
bool MapListsHeadings(TEnableQuery& q, const TDocumentMapState& map) {
  if (map.listsHeadings) return true;
  // Setting 0 gives reason 55, setting 1 gives 56 and higher ones give 57, whose text ReasonText
  // completes with the number of levels.
  return q.Fail(map.levelSetting <= 0 ? 55 : map.levelSetting == 1 ? 56 : 57);
}

// A hidden map disables the command without a reason number; an empty one gives the reason chosen
// by MapListsHeadings. Only then do 6582 and 6583 look at the selected headings.
bool HeadingCommand(TEnableQuery& q) {
  const TDocumentMapState map = q.context.DocumentMap();
  if (!map.shown || !MapListsHeadings(q, map)) return false;
  if (q.command == 6582) return q.Require(map.selectedCanBePromoted, 58);
  if (q.command == 6583) return q.Require(map.selectedCanBeDemoted, 59);
  return true;
}

// The section of the page whose header or footer is being edited.
const TSection* EditedSection(const TDoc& document) {
  // Without a layout there are no pages to look up, and kNone means that no page is being edited.
  // Callers must expect null in both cases.
  if (!document.LayoutState || document.EditedPage == kNone) return nullptr;
  return document.LayoutState->PageSection(document.EditedPage);
}

bool HeaderFooterCommand(TEnableQuery& q) {
  // The later lines dereference the target, so both this test and its order matter.
  if (!q.Target() || !q.Require(EditingHeaderFooter(*q.target), 89)) return false;
  if (q.command != 7340) return true;
  const TSection* section = EditedSection(*q.target);
  const auto& sections = q.target->SectionsByStart;
  // 7340 is refused for the first section in document order. An unknown section or an empty
  // section list is refused with the same reason 29.
  return q.Require(section && !sections.empty() && section != sections.front(), 29);
}

bool TargetNoPreview(TEnableQuery& q) { return q.Target() && q.NoPrintPreview(); }
bool TargetInPrintLayout(TEnableQuery& q) { return q.Target() && q.PrintLayout(); }

bool ToolbarsNotHidden(TEnableQuery& q) { return Shown(q, TScreenElement::kToolbars); }
bool ToolBands(TEnableQuery& q) { return ToolbarsShown(q) && q.context.Bars().toolbarBands; }
// At setting 0 the map shows level 1 alone, so there are no lower levels to fold; from setting 1
// on there are.
bool MapFolding(TEnableQuery& q) {
  const TDocumentMapState map = q.context.DocumentMap();
  return q.Target() && map.listsHeadings && map.levelSetting > 0;
}
// Splits the row 6570 to 6583: 6570, 6571, 6575 and 6580 to 6583 act on headings and need the map
// to list some, while the others, such as 6573, need just a document.
bool HeadingCommandOfMap(TEnableQuery& q) {
  const bool heading = InCommandSpan(q.command, 6570, 6571) || q.command == 6575 ||
                       InCommandSpan(q.command, 6580, 6583);
  return heading ? HeadingCommand(q) : NeedsTarget(q);
}

// The bars, dialogs and panels some view commands need before their own rule.
template <TProgramTool kTool, bool (*kRule)(TEnableQuery&)>
bool ViewWithTool(TEnableQuery& q) {
  // The tool is asked about first, so a missing tool is reported even when the rule would fail as
  // well.
  return Offered(q, kTool) && kRule(q);
}

bool SpotlightSwitch(TEnableQuery& q) {
  if (!TargetNoPreview(q)) return false;
  // The settings dialog comes first only when Spotlight is being switched on and the option bit is
  // set. Switching it off needs no dialog, so the command then stays enabled without that tool.
  const bool dialogFirst = !q.context.SpotlightOn(*q.target) &&
                           (GetConfigMan().Options().view.spotlightFlags & 0x80) != 0;
  return !dialogFirst || Offered(q, TProgramTool::kSpotlightDialog);
}

// Rows overlap, and the narrower one stands first: 6575 lies in both 6570-6583 and 6520-6591, 7300
// in its own row and in 7300-8000, 8127 in its own row and in 8126-8133. Keep that order when
// adding rows, or the wide row would take over the special case.
constexpr TRuleRow kViewRules[] = {
    {6070, 6072, ViewWithTool<TProgramTool::kCommandBars, ToolbarsNotHidden>},
    {6075, 6077, ViewWithTool<TProgramTool::kCommandBars, ToolBands>},
    {6078, 6079, ViewWithTool<TProgramTool::kCommandBars, ToolbarsShown>},
    {6100, 6100, ViewWithTool<TProgramTool::kDocumentBar, DocumentBarAvailable>},
    {6120, 6135, ViewWithTool<TProgramTool::kDocumentBar, DocumentBarPlacement>},
    {6141, 6141, ViewWithTool<TProgramTool::kStatusBar, Always>},
    {6160, 6160, ViewWithTool<TProgramTool::kZoomDialog, NeedsTarget>},
    {6200, 6200, ViewWithTool<TProgramTool::kZoomDialog, NeedsTarget>},
    {6550, 6551, ViewWithTool<TProgramTool::kDocumentMap, MapFolding>},
    {6570, 6583, ViewWithTool<TProgramTool::kDocumentMap, HeadingCommandOfMap>},
    {6520, 6591, ViewWithTool<TProgramTool::kDocumentMap, Always>},
    {7300, 7300, ViewWithTool<TProgramTool::kBodyTextHiding, HeaderFooterCommand>},
    {8121, 8121, OfferedTool<TProgramTool::kSpotlightDialog>},
    {8127, 8127, ViewWithTool<TProgramTool::kToolbarBoxes, NeedsTarget>},
    {8143, 8143, OfferedTool<TProgramTool::kOptionsDialog>},
    {6400, 6400, Always},
    {6420, 6479, Always},
    {6501, 6502, Always},
    {6505, 6507, Always},
    {7000, 7000, Always},
    {8140, 8142, Always},
    {6000, 6000, TargetNoPreview},
    {6020, 6020, [](TEnableQuery& q) { return TargetNoPreview(q) && q.PrintLayout(); }},
    {6060, 6060,
     [](TEnableQuery& q) {
       return q.Target() && q.NotWrapView() && Shown(q, TScreenElement::kRulers);
     }},
    {6065, 6065,
     [](TEnableQuery& q) {
       // Same as 6060 with print layout required on top, tested last so that the reasons shared
       // with 6060 come first.
       return q.Target() && q.NotWrapView() && Shown(q, TScreenElement::kRulers) && q.PrintLayout();
     }},
    {6080, 6080,
     [](TEnableQuery& q) {
       if (!q.Target() || !Shown(q, TScreenElement::kScrollBars) || !q.NotWrapView()) return false;
       const std::uint8_t fit = ViewOf(*q.target).ZoomFit;
       // Fit modes 1 and 2 leave the command disabled. Mode 0, a fixed zoom, needs a page wider
       // than the window, and other modes enable it regardless of the page width.
       if (fit == 1 || fit == 2) return false;
       return fit != 0 || q.context.Bars().pagesWiderThanWindow;
     }},
    {6081, 6081,
     [](TEnableQuery& q) { return q.Target() && Shown(q, TScreenElement::kScrollBars); }},
    {6140, 6140,
     [](TEnableQuery& q) {
       return Shown(q, TScreenElement::kStatusBar) && !q.context.Bars().statusBarBlinking;
     }},
    {6170, 6170, TargetInPrintLayout},
    {6172, 6173, TargetInPrintLayout},
    {6171, 6171, [](TEnableQuery& q) { return q.Target() && q.NotWrapView(); }},
    {6500, 6500,
     [](TEnableQuery& q) { return TargetNoPreview(q) && Shown(q, TScreenElement::kRorizuzOziva); }},
    {6511, 6511, [](TEnableQuery& q) { return q.context.Panels().shownOnBothSides; }},
    {7300, 8000, HeaderFooterCommand},
    {8050, 8050,
     [](TEnableQuery& q) {
       // Two different refusals: reason 7 when neither text nor objects are selected, reason 10
       // when the selection is already fully in view and there is nothing to scroll to.
       return q.Target() &&
              q.Require(HasTextSelection(*q.target) || ObjectsSelected(*q.target), 7) &&
              q.Require(!q.context.SelectionFullyVisible(*q.target), 10);
     }},
    {8100, 8102, TargetNoPreview},
    {8120, 8120, SpotlightSwitch},
    {8110, 8110, [](TEnableQuery& q) { return TargetNoPreview(q) && q.PrintLayout(); }},
    {8122, 8122,
     [](TEnableQuery& q) {
       return q.Target() && q.Require(q.context.SpotlightOn(*q.target), 100);
     }},
    {8126, 8133,
     [](TEnableQuery& q) {
       return q.Target() && q.Require(q.context.SplitViewOn(*q.target), 102);
     }},
    {8139, 8139, [](TEnableQuery& q) { return q.context.SystemReportsTheme(); }},
};

// ---- Rules of 90000-92999 and 100000-102999 ----

constexpr TRuleRow kWindowRules[] = {
    {90060, 90060,
     [](TEnableQuery& q) { return q.Require(q.context.OpenWindows().someNotMinimized, 80); }},
    {90080, 90080,
     [](TEnableQuery& q) { return q.Require(q.context.OpenWindows().minimizedByMinimizeAll, 81); }},
    {90105, 90113,
     [](TEnableQuery& q) {
       // The command's offset is a zero-based place in the window list: 90105 needs one open
       // document, 90107 needs three and 90113 needs nine. The span's lower end keeps the
       // subtraction from going negative before the cast to an unsigned type.
       return q.Require(q.context.OpenDocuments().size() > std::size_t(q.command - 90105), 101);
     }},
    {90160, 90162,
     [](TEnableQuery& q) {
       // The offset is a window state as WindowState numbers them, so 90161 is disabled for a
       // window that is already minimised.
       return q.Target() && q.context.WindowState(*q.target) != q.command - 90160;
     }},
    {90400, 90400,
     [](TEnableQuery& q) {
       const std::size_t open = q.context.OpenDocuments().size();
       // Fail records its reason and yields false, so exactly one open document gives reason 27
       // and stops. With none open, Fail is not called and 27 is not recorded; with two or more,
       // the tool decides.
       return (open >= 2 || (open == 1 && q.Fail(27))) && q.Offers(TProgramTool::kSideBySideView);
     }},
    {90401, 90407, OfferedTool<TProgramTool::kSideBySideView>},
    {100090, 100090, OfferedTool<TProgramTool::kWebAddresses>},
    {100000, 101000, OfferedTool<TProgramTool::kHelp>},
    {101120, 101200, OfferedTool<TProgramTool::kWebAddresses>},
    {101210, 101210, OfferedTool<TProgramTool::kUpdateCheck>},
    {101220, 101220, OfferedTool<TProgramTool::kAboutWindow>},
    {100000, 102999, Always},
};

// ---- Rules of the valued ranges ----

constexpr TRuleRow kValuedRules[] = {
    {200000, 202999, Always},
    {203600, 203600, TargetWithoutObjectsAndTool<TProgramTool::kGoToWindow>},
    {204500, 204500,
     [](TEnableQuery& q) {
       // Whether the tool is present is read from the installed insert dialogs and not from the
       // context's Offers, yet the refusal uses the same missing-tool reason. The row must stay
       // ahead of 203000-205999, which covers this command too.
       return TargetWithoutObjects(q) &&
              OfferedWhen(q, TProgramTool::kOpenPictureDialog, InsertDialogs().openPictures.Present());
     }},
    {203000, 205999, TargetWithoutObjects},
    {206000, 208999, NeedsTarget},
    {209100, 209100,
     [](TEnableQuery& q) {
       return TargetWithoutObjects(q) && q.Without(kCondOnRowEnd, 8) &&
              q.Offers(TProgramTool::kTabsDialog);
     }},
    {209000, 214999,
     [](TEnableQuery& q) {
       // Applies to the whole span, with one addition: 209150 is also refused while the mouse is
       // in format brush mode.
       return TargetWithoutObjects(q) && q.Without(kCondOnRowEnd, 8) &&
              (q.command != 209150 || q.NoFormatBrush());
     }},
    {215000, 217999, TargetWithoutObjects},
};

// ---- The query ----

bool RunRangeRule(TEnableQuery& query) {
  const std::int32_t command = query.command;
  // Valued commands have their own table and are split off first; PlainCommandRange is asked only
  // about numbers below 200000.
  if (command >= 200000) return EnableValuedCommand(query);
  switch (PlainCommandRange(command)) {
    case TCommandRange::kFiles:
      return EnableFileCommand(query);
    case TCommandRange::kEditing:
      return EnableEditingCommand(query);
    case TCommandRange::kView:
      return EnableViewCommand(query);
    case TCommandRange::kParagraphs:
      return EnableParagraphCommand(query);
    case TCommandRange::kCharacters:
      return EnableCharacterCommand(query);
    case TCommandRange::kObjects:
      return EnableObjectCommand(query);
    case TCommandRange::kWindows:
    // Windows and help share one table, so their rows must not collide.
    case TCommandRange::kHelp:
      return EnableWindowCommand(query);
    default:
      // Commands outside the ranges above are enabled, apart from the two numbers that mark a
      // separator and a row break in a toolbar.
      return command != kCmdToolbarSeparator && command != kCmdToolbarRowBreak;
  }
}

bool BlockedByReadOnly(std::int32_t command, const TDoc* target) {
  if (!target || !target->IsReadOnly()) return false;
  // The list reverses the default of the range. An editing command such as 3000 is blocked unless
  // listed; a command outside editing such as 100 is blocked only if listed. Adding a number to
  // the list therefore has opposite effects in the two groups.
  return InEditingRanges(command) != InReadOnlyList(command);
}

}  // namespace

// ---- TEnableQuery ----

TEnableQuery::TEnableQuery(std::int32_t command_, std::uint8_t& reason)
    : command(command_), target(CommandTargetDoc()), context(CommandContext()), reason_(reason) {
  // Marks every condition as not yet computed; a zero would be taken for a known false.
  conditions_.fill(-1);
}

bool TEnableQuery::Offers(TProgramTool tool) { return Offered(*this, tool); }

bool TEnableQuery::NoFormatBrush() { return Require(MouseMode() != kMouseModeFormatBrush, 21); }

bool TEnableQuery::IsDaderuVavi() const { return target && target->Flag(kFlagIsClippyBank); }

// Computes a condition at most once per storage. The target is dereferenced, so a rule must have
// passed Target() before it asks.
bool TEnableQuery::Cond(TSelectionCondition condition) {
  TConditionCache& cache = Cache();
  // The shared cache serves a query only while a scope is open and the cache is unclaimed or
  // already belongs to this target. Otherwise the answer is kept in the query itself and dies with
  // it.
  const bool cached = cache.scopes > 0 && (cache.document == target || !cache.document);
  // A reference, so that the value computed below lands in whichever storage was chosen.
  std::int8_t& value = cached ? cache.values[condition] : conditions_[condition];
  if (cached && !cache.document) cache.document = target;
  // Inside a scope the stored answer is not recomputed when the selection changes, so a scope must
  // not span a change to the document or its selection.
  if (value < 0) value = SelectionCondition(*target, condition) ? 1 : 0;
  return value != 0;
}

// Follows the same choice of storage as Cond. The returned reference lasts until the outermost
// scope ends if it came from the cache, otherwise until the query is destroyed.
const TSelectionMarks& TEnableQuery::Marks() {
  TConditionCache& cache = Cache();
  if (cache.scopes > 0 && (cache.document == target || !cache.document)) {
    cache.document = target;
    if (!cache.marks) cache.marks = CollectSelectionMarks(*target);
    return *cache.marks;
  }
  if (!marks_) marks_ = CollectSelectionMarks(*target);
  return *marks_;
}

bool EnableFileCommand(TEnableQuery& query) {
  return ApplyRuleTable(kFileRules, query, NeedsTarget);
}

bool EnableViewCommand(TEnableQuery& query) {
  return ApplyRuleTable(kViewRules, query, NeedsTarget);
}

// Serves the help range as well. The closing row 100000-102999 enables help commands without a row
// of their own, so the NeedsTarget fallback matters for the window commands.
bool EnableWindowCommand(TEnableQuery& query) {
  return ApplyRuleTable(kWindowRules, query, NeedsTarget);
}

// The rows cover 200000 to 217999 without a gap, so the fallback concerns numbers from 218000 on,
// which are enabled.
bool EnableValuedCommand(TEnableQuery& query) {
  return ApplyRuleTable(kValuedRules, query, Always);
}

// ---- Public interface ----

bool Offered(TEnableQuery& q, TProgramTool tool) { return OfferedWhen(q, tool, q.context.Offers(tool)); }

// The reason is 112 plus the tool's place in TProgramTool: kBackupOptions gives 112, kDocumentBar
// 113 and the last tool 206. The sum must stay within 255 as tools are added, because reasons are
// stored in one byte.
bool OfferedWhen(TEnableQuery& q, TProgramTool tool, bool present) {
  return q.Require(present,
                   static_cast<std::uint8_t>(kReasonFirstMissingTool + static_cast<int>(tool)));
}

bool IsCommandEnabled(std::int32_t command) {
  // While toolbars are being customised, just 1500 to 1506 are enabled. This returns before a slot
  // is claimed, so DisabledReason still gives the result of an earlier query.
  if (CommandContext().CustomizeToolbarsOpen()) return InCommandSpan(command, 1500, 1506);
  TReasonStack& stack = Reasons();
  // Tested before the depth changes, so throwing leaves the stack as it was. It also ends rules
  // that keep asking about each other.
  if (stack.depth + 1 >= stack.slots.size()) {
    throw EInternalError("enabled-state queries nested too deeply");
  }
  std::uint8_t& reason = stack.slots[++stack.depth];
  // Lowers the depth on each way out, including an exception from a rule. The slot's content
  // stays, which is what DisabledReason reads afterwards.
  struct TPop {
    std::size_t& depth;
    ~TPop() { --depth; }
  } pop{stack.depth};
  // The starting value replaces what an earlier query left in the slot. It is what remains when a
  // rule returns false without recording another reason.
  reason = kReasonNoDocument;
  TEnableQuery query(command, reason);
  // The rules read the places of the fields, notes and bookmarks.
  if (query.target) RefreshObjectPlaces(*query.target);
  const bool enabled = RunRangeRule(query);
  // Comes after the rules, so a command they refuse keeps its more specific reason and read-only
  // is reported only for one that would otherwise run.
  if (enabled && BlockedByReadOnly(command, query.target)) {
    reason = kReasonReadOnly;
    return false;
  }
  return enabled;
}

// Slot 1 belongs to the outermost query, so nested ones, such as that for 6071 in ToolbarsShown,
// do not disturb it. The value is meaningful only after a query that returned false, and the next
// outermost query overwrites it.
std::uint8_t DisabledReason() { return Reasons().slots[1]; }

std::string DisabledReasonText() { return ReasonText(DisabledReason()); }

// Builds the same number as OfferedWhen without running a query, so the reason of the last query
// stays in place.
std::string MissingToolReasonText(TProgramTool tool) {
  return ReasonText(static_cast<std::uint8_t>(kReasonFirstMissingTool + static_cast<int>(tool)));
}

std::string ReasonText(std::uint8_t reason) {
  // Covers 112 to 206, one number per tool. Numbers on either side go on to the numbered texts
  // below.
  if (reason >= kReasonFirstMissingTool && reason < kReasonFirstMissingTool + kProgramToolCount) {
    // By TProgramTool.
    static constexpr const char* kMissingTools[] = {
        "the backup options dialog is not part of this version",
        "the document bar is not part of this version",
        "document projects are not part of this version",
        "Favorites are not part of this version",
        "eBook export is not part of this version",
        "batch conversion is not part of this version",
        "the document properties dialog is not part of this version",
        "the page settings dialog is not part of this version",
        "the Insert Table dialog is not part of this version",
        "the Split Cells dialog is not part of this version",
        "the Table Properties dialog is not part of this version",
        "the Sort Table Rows dialog is not part of this version",
        "the Convert Table to Text dialog is not part of this version",
        "the word count window is not part of this version",
        "the personalization wizard is not part of this version",
        "the Options dialog is not part of this version",
        "the sound settings window is not part of this version",
        "the Hot Keys dialog is not part of this version",
        "the document formats and templates dialog is not part of this version",
        "the status bar customization window is not part of this version",
        "the Customize Toolbars window is not part of this version",
        "the Factory Settings window is not part of this version",
        "the installation window is not part of this version",
        "the spelling dialog is not part of this version",
        "the dictionary editor is not part of this version",
        "the AutoCorrect options dialog is not part of this version",
        "the Veded Orar window is not part of this version",
        "the hyphenation dialog is not part of this version",
        "the overused words window is not part of this version",
        "the envelopes window is not part of this version",
        "the search for the next misspelling is not part of this version",
        "the spelling menu is not part of this version",
        "the picture format dialog is not part of this version",
        "the horizontal line dialog is not part of this version",
        "the drop cap dialog is not part of this version",
        "the apply template dialog is not part of this version",
        "the columns dialog is not part of this version",
        "the page numbering format dialog is not part of this version",
        "the insert page numbers dialog is not part of this version",
        "the sections panel is not part of this version",
        "the Format Palette is not part of this version",
        "the font dialog is not part of this version",
        "the proportional font scaling dialog is not part of this version",
        "the language dialog is not part of this version",
        "the default language dialog is not part of this version",
        "the find and replace window is not part of this version",
        "the toolbar boxes and drop-down menus are not part of this version",
        "the paragraph format dialog is not part of this version",
        "the borders and shading dialog is not part of this version",
        "the tabs dialog is not part of this version",
        "the style dialogs are not part of this version",
        "the list format dialog is not part of this version",
        "the bullet symbol and picture choosers are not part of this version",
        "the Lists panel is not part of this version",
        "the Styles panel is not part of this version",
        "the find panel is not part of this version",
        "the hyperlink dialog is not part of this version",
        "the Table Of Contents dialog is not part of this version",
        "the field dialog is not part of this version",
        "the Index dialog is not part of this version",
        "the Mark Index Entry dialog is not part of this version",
        "the index panel is not part of this version",
        "the open-document dialog for a concordance file is not part of this version",
        "the browse object toolbar is not part of this version",
        "the Go To window is not part of this version",
        "the bookmark panel is not part of this version",
        "the one-line text editor is not part of this version",
        "the bookmark list popup is not part of this version",
        "the footnote and endnote dialog is not part of this version",
        "the Date & Time dialog is not part of this version",
        "the Symbols window is not part of this version",
        "saving the selection to a file is not part of this version",
        "saving pictures to files is not part of this version",
        "address books are not part of this version",
        "the Clip Library Options dialog is not part of this version",
        "the Clip Library panel is not part of this version",
        "the Open Picture dialog is not part of this version",
        "the open document dialog is not part of this version",
        "the toolbars are not part of this version",
        "the status bar is not part of this version",
        "the Zoom dialog is not part of this version",
        "the document map is not part of this version",
        "the Spotlight settings dialog is not part of this version",
        "hiding the document text while headers and footers are edited is not part of this "
        "version",
        "the side-by-side view is not part of this version",
        "the help is not part of this version",
        "no web addresses are set in this version",
        "the update check is not part of this version",
        "the About window is not part of this version",
        "printing and the print preview are not part of this version",
        "combining documents into one is not part of this version",
        "the statistics of the selected documents are not part of this version",
        "the Hot Key dialog is not part of this version",
        "the list gallery drop-down of the toolbars is not part of this version",
        "the column presets drop-down of the toolbars is not part of this version",
    };
    // Catches a missing or surplus text, but not two texts in the wrong order. A tool inserted in
    // the middle of TProgramTool needs its text at the same place here.
    static_assert(std::size(kMissingTools) == kProgramToolCount, "a reason for every tool");
    return kMissingTools[reason - kReasonFirstMissingTool];
  }
  // Reasons up to 109 map to consecutive text ids, so 2 gives 1537 and 109 gives 1644. Reasons 110
  // and 111 have ids of their own, 2500 and 2502.
  const std::int64_t id = reason <= 109 ? 1535 + reason : reason == 110 ? 2500 : 2502;
  const std::optional<TUiText> slot = UiTextSlotOfId(id);
  // A number above the tool range, such as 207, would also arrive at id 2502, so it is turned away
  // here with an empty text.
  if (!slot || reason > 111) return {};
  switch (reason) {
    case 57:
    case 59:
      // The setting counts from 0, so setting 2 is shown as 3 levels. The value is read now, not
      // when the query ran, so the text should be fetched before the map changes.
      return FormatUiText(*slot, CommandContext().DocumentMap().levelSetting + 1);
    case 65:
    case 66:
      // These two texts name the highlighted style, again as it is at the time of this call.
      return FormatUiText(*slot, CommandContext().Panels().highlightedStyle);
    default:
      return UiText(*slot);
  }
}

// The valued spans leave out 206000 to 208999, so those commands count as outside editing and a
// read-only document blocks them only if they are listed.
bool InEditingRanges(std::int32_t command) {
  return InCommandSpan(command, 3000, 5999) || InCommandSpan(command, 9000, 17999) ||
         InCommandSpan(command, 203000, 205999) || InCommandSpan(command, 209000, 217999);
}

bool InReadOnlyList(std::int32_t command) { return InSpans(ReadOnlyCommandList(), command); }

bool InFormatBrushList(std::int32_t command) { return InSpans(FormatBrushCommandList(), command); }

TConditionCacheScope::TConditionCacheScope() {
  TConditionCache& cache = Cache();
  // Only the outermost scope clears. An inner one joins the cache already in use and keeps its
  // answers.
  if (cache.scopes++ == 0) cache.Clear();
}

TConditionCacheScope::~TConditionCacheScope() {
  TConditionCache& cache = Cache();
  // Clearing at the end drops the document pointer and the marks, so nothing refers to a document
  // that may be closed before the next scope opens.
  if (--cache.scopes == 0) cache.Clear();
}

}  // namespace qm
