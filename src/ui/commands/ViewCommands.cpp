// The view commands.
#include "ui/commands/ViewCommands.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/ColorModes.h"
#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/SplitPanes.h"
#include "document/StateFlags.h"
#include "editing/CommandDispatcher.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/SameAsPrevious.h"
#include "editing/SplitPaneViews.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/ViewGeometry.h"
#include "layout/ViewModes.h"
#include "program/DocDispatcher.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNumbers.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/DocumentBarCommands.h"
#include "ui/commands/DocumentMapCommands.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/MenuRules.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/commands/ViewHeaderFooter.h"
#include "ui/commands/ZoomCommands.h"

namespace qm {

namespace {

// Several of these are only the ends of a run. The code accepts the numbers between them and
// subtracts the first to get an index or a stored value, so 6077 - 6075 gives band position 2.
// Renumbering one end therefore changes what is stored or chosen.
enum : std::int32_t {
  kCmdMarginBorders = 6020,
  kCmdHorizontalRuler = 6060,
  kCmdVerticalRuler = 6065,
  kCmdHideToolbars = 6070,
  kCmdAutoHideToolbars = 6072,
  kCmdToolbarsTop = 6075,
  kCmdToolbarsRight = 6077,
  kCmdToolBands = 6078,
  kCmdClassicToolbars = 6079,
  kCmdHorizontalScrollBar = 6080,
  kCmdVerticalScrollBar = 6081,
  kCmdStatusBar = 6140,
  kCmdZoomDialog = 6200,
  kCmdZoomPageWidth = 6170,
  kCmdZoom100 = 6174,
  kCmdZoomOut = 6195,
  kCmdZoomIn = 6196,
  kCmdDaderuVavi = 6400,
  kCmdFirstBoardPanel = 6420,
  kCmdSecondBoardPanel = 6450,
  kCmdBoards = 6500,
  kCmdCloseFirstBoard = 6501,
  kCmdCloseSecondBoard = 6502,
  kCmdBoardsLeft = 6505,
  kCmdBoardsBoth = 6507,
  kCmdHoverPreviews = 6510,
  kCmdSwapBoardSides = 6511,
  kCmdMapLargerFonts = 6586,
  kCmdSameAsPrevious = 7340,
  kCmdSwitchHeaderFooter = 7350,
  kCmdPreviousHeaderFooter = 7400,
  kCmdNextHeaderFooter = 7401,
  kCmdCloseHeaderFooter = 7410,
  kCmdShowMoreSelections = 8050,
  kCmdDraftView = 8100,
  kCmdPrintLayoutView = 8101,
  kCmdWrapToWindowView = 8102,
  kCmdHideWhiteSpace = 8110,
  kCmdSpotlight = 8120,
  kCmdSpotlightSettings = 8121,
  kCmdCloseSpotlight = 8122,
  kCmdSplitHorizontally = 8129,
  kCmdSplitVertically = 8130,
  kCmdDimInactivePane = 8131,
  kCmdLinksIntoNextPane = 8132,
  kCmdAutoColorMode = 8139,
  kCmdLightColorMode = 8140,
  kCmdCustomColorMode = 8142,
  kCmdCustomizeColorModes = 8143,
};

constexpr std::int32_t kSoundFullScreen = 3020;
// The optional message that asks before a header or footer is dropped for
// the previous section's.
constexpr int kSameAsPreviousMessage = 15;
// In Full Screen the Rorizuz Oziva stays (and with it the Format Picker).
constexpr std::int32_t kFullScreenKeepsBoards = 0x10;

// One instance lives in the program state. The full screen switch is kept here and not among the
// stored view options, which hold only the flags for what full screen keeps.
struct TViewCommandState {
  TViewCommandHooks hooks;
  TViewDialogs dialogs;
  bool fullScreen = false;
};

TViewCommandState& ViewCommandState() { return ProgramState().Part<TViewCommandState>(); }

TViewOptions& StoredView() { return GetConfigMan().Options().view; }

// The options keep the flags as a signed number; the bit work is done on the unsigned form and
// cast back when stored.
std::uint32_t ViewFlags() { return static_cast<std::uint32_t>(StoredView().flags); }

void FlipViewFlag(std::uint32_t flag) {
  StoredView().flags = static_cast<std::int32_t>(ViewFlags() ^ flag);
}

// The split view's commands act on the command target; false for other numbers.
bool RunSplitCommand(std::int32_t command, TDoc* target) {
  switch (command) {
    case kCmdSplit:
      if (target) ToggleSplitMode(*target, ViewFlags());
      return true;
    case kCmdCloseSplit:
      // The toggle would open a split in a view that has none, so closing first makes sure that
      // one is on.
      if (target && SplitOf(*target).state.on) ToggleSplitMode(*target, ViewFlags());
      return true;
    case kCmdSwapPanes:
      if (target) SwapSplitPanes(*target);
      return true;
    case kCmdSwitchPane:
      if (target) ActivateOtherPane(*target, false);
      return true;
    case kCmdSplitSettings:
      // Enabled only while toolbars show, so a window installed the hook.
      if (!ViewCommandState().hooks.openToolbarMenu.Call(kCmdSplitSettings)) {
        throw EInternalError("Split settings ran, but no window shows toolbars");
      }
      return true;
    case kCmdSplitHorizontally:
    case kCmdSplitVertically: {
      if (!target) return true;
      const bool sideBySide = command == kCmdSplitVertically;
      // The direction goes both to the target's own split and to the stored flag. Only the
      // target's window is laid out again; splits of other documents are not touched here.
      SplitOf(*target).state.sideBySide = sideBySide;
      StoredView().flags = static_cast<std::int32_t>(
          sideBySide ? ViewFlags() | kViewSplitSideBySide : ViewFlags() & ~kViewSplitSideBySide);
      if (IDocWindow* window = WindowOf(*target)) window->Relayout();
      return true;
    }
    case kCmdDimInactivePane:
      FlipViewFlag(kViewDimInactivePane);
      RelayoutAllDocs();
      return true;
    case kCmdLinksIntoNextPane:
      FlipViewFlag(kViewLinksIntoNextPane);
      return true;
    default:
      return false;
  }
}

// The rulers, scroll bars and status bar: the live switch changes and is
// kept in the record of the target's kind of document.
void ChangeViewSwitch(std::int32_t command, TDoc* target) {
  // The switches in use may belong to another kind of document. The record of the target's kind is
  // applied first, so the toggle below starts from that record's values and not from those of the
  // document shown before.
  TConfigMan& config = GetConfigMan();
  if (target && config.ShownViewKind() != ViewRecordKindOf(*target))
    config.ApplyDocViewSettings(ViewRecordKindOf(*target));
  TViewSwitches switches = config.ViewSwitches();
  switch (command) {
    case kCmdHorizontalRuler:
      switches.horizontalRuler = !switches.horizontalRuler;
      break;
    case kCmdVerticalRuler:
      switches.verticalRuler = !switches.verticalRuler;
      break;
    case kCmdHorizontalScrollBar:
      // Bit 0 is the horizontal bar and bit 1 the vertical one: with both shown the value is 3,
      // and 3 ^ 1 = 2 leaves only the vertical bar.
      switches.scrollBars ^= 1;
      break;
    case kCmdVerticalScrollBar:
      switches.scrollBars ^= 2;
      break;
    // The status bar takes the default case, so a caller must pass only the five numbers this
    // function serves; any other would switch the status bar.
    default:
      switches.statusBar = !switches.statusBar;
      break;
  }
  config.SetViewSwitches(switches);
  if (command != kCmdStatusBar) RelayoutAllDocs();
}

// Byte 0 of the view option "Toolbars" is the display, byte 1 the style,
// byte 2 the band's position.
TOptionBytes& ToolbarBytes() { return StoredView().toolbars; }

void NoteToolbarLayoutChange() { ViewCommandState().hooks.toolbarLayoutChanged.Call(); }

// The bars draw a bottom edge over the document only while they float, so
// they are repainted when auto-hide comes or goes while they show.
void SetToolbarDisplay(TToolbarDisplay display) {
  // Read through ToolbarDisplay so that a stored byte out of range counts as shown. The old value
  // must be taken before the byte is overwritten below. Going from shown to auto-hidden repaints,
  // while going from hidden to auto-hidden does not.
  const TToolbarDisplay before = ToolbarDisplay();
  const bool autoHideChanges =
      (before == TToolbarDisplay::kAutoHidden) != (display == TToolbarDisplay::kAutoHidden);
  if (before != TToolbarDisplay::kHidden && autoHideChanges) CommandContext().RepaintToolbars();
  ToolbarBytes()[0] = static_cast<std::uint8_t>(display);
  NoteToolbarLayoutChange();
}

// Returns false for a number that is not its own, which lets ExecuteViewCommand try the next
// group. The other Run functions follow the same rule, so a command that was recognised must
// return true even if it had nothing to do.
bool RunToolbarCommand(std::int32_t command) {
  if (InCommandSpan(command, kCmdHideToolbars, kCmdAutoHideToolbars)) {
    SetToolbarDisplay(static_cast<TToolbarDisplay>(command - kCmdHideToolbars));
  } else if (InCommandSpan(command, kCmdToolbarsTop, kCmdToolbarsRight)) {
    ToolbarBytes()[2] = static_cast<std::uint8_t>(command - kCmdToolbarsTop);
    NoteToolbarLayoutChange();
  } else if (command == kCmdToolBands || command == kCmdClassicToolbars) {
    // A change of style needs more than the layout notice, since the other set has its own
    // toolbars and button lists. The rebuild throws when no window has installed its hook.
    SetToolbarStyle(command == kCmdClassicToolbars ? kClassicToolbarsSet : kToolBandsSet);
    NoteToolbarLayoutChange();
    RebuildToolbars();
  } else {
    return false;
  }
  return true;
}

// Works on the stored view options through a TControlBoardState. Board 0 is laid out whenever the
// boards appear, board 1 only when the mode shows both. Hiding them also ends format picking, by
// running the base mouse mode command.
void ShowOrHideBoards() {
  TControlBoardState boards(StoredView());
  boards.SetVisible(!boards.Visible());
  if (boards.Visible()) {
    ControlBoardHooks().layout.Call(0);
    if (boards.Mode() == kBoardBoth) ControlBoardHooks().layout.Call(1);
    return;
  }
  ControlBoardHooks().repaintMainWindow.Call();
  if (MouseMode() == kMouseModePickFormat) ExecuteCommand(kMouseModeCommandBase);
}

bool RunBoardCommand(std::int32_t command) {
  TViewOptions& view = StoredView();
  if (InCommandSpan(command, kCmdFirstBoardPanel, kCmdFirstBoardPanel + kBoardPanelCount - 1)) {
    ToggleFirstBoardPanel(view, command - kCmdFirstBoardPanel);
  } else if (InCommandSpan(command, kCmdSecondBoardPanel,
                           kCmdSecondBoardPanel + kBoardPanelCount - 1)) {
    ToggleSecondBoardPanel(view, command - kCmdSecondBoardPanel);
  } else if (command == kCmdBoards) {
    ShowOrHideBoards();
  } else if (command == kCmdCloseFirstBoard || command == kCmdCloseSecondBoard) {
    // The close buttons of a single board hide the boards.
    if (TControlBoardState(view).Mode() != kBoardBoth) {
      ShowOrHideBoards();
    } else {
      // With both boards open, the button's number gives the board: 6501 closes board 0 and 6502 -
      // 6501 = 1 closes board 1, while the other stays.
      CloseBoard(view, command - kCmdCloseFirstBoard);
    }
  } else if (InCommandSpan(command, kCmdBoardsLeft, kCmdBoardsBoth)) {
    SetBoardPosition(view, static_cast<TBoardMode>(command - kCmdBoardsLeft));
  } else if (command == kCmdHoverPreviews) {
    FlipViewFlag(kViewHoverPreviews);
  } else if (command == kCmdSwapBoardSides) {
    SwapBoardSides(view);
  } else {
    return false;
  }
  return true;
}

// The sound and the document refresh come before the switch flips, so FullScreenOn still gives the
// old state during them. The hook then receives the new state, and the toolbars are repainted
// last.
void SwitchFullScreen() {
  ICommandContext& context = CommandContext();
  context.PlaySoundEvent(kSoundFullScreen);
  RefreshDocsAfterCommand(kCmdFullScreen);
  TViewCommandState& state = ViewCommandState();
  state.fullScreen = !state.fullScreen;
  state.hooks.fullScreenChanged.Call(state.fullScreen);
  // Entering full screen ends format picking unless the setting keeps the boards, because the
  // picker goes away with them. Leaving full screen does not touch the mouse mode.
  if (state.fullScreen && MouseMode() == kMouseModePickFormat &&
      (StoredView().fullScreenFlags & kFullScreenKeepsBoards) == 0)
    ExecuteCommand(kMouseModeCommandBase);
  context.RepaintToolbars();
}

void ToggleDaderuVavi() {
  const TViewCommandHooks& hooks = ViewCommandState().hooks;
  // Without an answer from the shown hook the state counts as not shown, so the command asks to
  // show.
  hooks.showDaderuVavi.Call(!hooks.daderuVaviShown.Call().value_or(false));
}

// Every open document keeps its last visible page where it stands on the
// screen while the space between pages comes or goes.
void SwitchWhiteSpace() {
  // The stored flag is the master and the live layout option is copied from it. The copy must be
  // made before the loop, whose pagination is meant to use the new spacing.
  FlipViewFlag(kViewHideWhiteSpace);
  ViewOptions().hideSpaceBetweenPages = (ViewFlags() & kViewHideWhiteSpace) != 0;
  for (TDoc* document : CommandContext().OpenDocuments()) {
    if (!WindowOf(*document)) continue;
    TDoc& doc = *document;
    // Three flags are pushed in all. PopFlag below takes off the last one,
    // kFlagKeepShapeSelection, and PopFlags(2) the two pushed here, so the counts must stay in
    // step if a flag is added.
    doc.PushFlag(kFlagPaintingSuspended);
    doc.PushFlag(kFlagNoScrollToCaret);
    const std::int32_t page = LastVisiblePage(doc);
    // The distance from the view's origin to the top of the page, measured in the old layout. With
    // a page top of 5000 and an origin of 4800 it is 200; if the page then starts at 4700, the
    // view scrolls to 4500 and the page stands where it was.
    const std::int32_t before = PageGeometry(doc, page).top - ViewOf(doc).ViewOrigin.y;
    doc.PushFlag(kFlagKeepShapeSelection);
    ResetLayout(doc);
    // Paginating from the start through this page gives it a place in the new layout before its
    // top is read again for the scroll.
    Paginate(doc, 0, page);
    UpdateViewLayout(doc);
    doc.PopFlag();
    doc.PopFlags(2);
    ScrollToY(doc, PageGeometry(doc, page).top - before);
    Repaint(doc);
  }
}

// The Spotlight settings through their dialog on the stored ones; whatever
// the answer, they count as seen afterwards. True on OK.
bool EditSpotlightSettings() {
  TViewOptions& stored = StoredView();
  // The dialog works on copies, so Cancel leaves the stored flags and height as they were, apart
  // from the not-yet-used bit.
  std::int32_t flags = stored.spotlightFlags;
  std::int32_t height = stored.spotlightHeight;
  const std::optional<bool> accepted = ViewCommandState().dialogs.spotlight.Call(flags, height);
  if (!accepted) throw EInternalError("the Spotlight settings ran, but their dialog is absent");
  if (*accepted) {
    stored.spotlightFlags = flags;
    stored.spotlightHeight = height;
  }
  // Must follow the copy back, because the flags from the dialog may still carry the bit. It is
  // cleared after Cancel too, so the question does not come up again by itself.
  stored.spotlightFlags &= ~kSpotlightNotYetUsed;
  ApplySpotlightSettings();
  if (*accepted) RelayoutAllDocs();
  return *accepted;
}

// Before the Spotlight is first switched, the user chooses its settings;
// Cancel leaves it as it is.
bool SpotlightSettingsChosen() {
  // The dialog opens only while the not-yet-used bit is set. Cancel returns false and stops this
  // switch, but the bit is gone afterwards, so the next attempt switches without asking.
  return (StoredView().spotlightFlags & kSpotlightNotYetUsed) == 0 || EditSpotlightSettings();
}

// The on switch belongs to the target's view, while the settings are shared by all documents. With
// centring on, the layout is updated with painting suspended, then the view is painted once.
// Recentring is requested only when the Spotlight has just come on.
void SwitchSpotlight(TDoc& target) {
  ApplySpotlightSettings();
  TDocView& view = ViewOf(target);
  view.SpotlightOn = !view.SpotlightOn;
  if ((StoredView().spotlightFlags & kSpotlightCentred) != 0) {
    target.PushFlag(kFlagPaintingSuspended);
    UpdateViewLayout(target);
    target.PopFlag();
    if (view.SpotlightOn) RequestSpotlightRecentre(target);
  }
  Repaint(target);
}

// 8140 to 8142 give the mode indexes 0 to 2. The automatic command, 8139, would give -1, so it
// takes index 1 for a dark system theme and 0 otherwise. The index is used unchecked on the list
// of modes, so callers must pass only this run.
void ChooseColorMode(std::int32_t command) {
  TColorModeSettings& modes = ColorModeSettings();
  modes.followSystem = command == kCmdAutoColorMode;
  modes.activeIndex = modes.followSystem ? (SystemUsesDarkTheme() ? 1 : 0)
                                         : command - kCmdLightColorMode;
  ActivateColorMode(modes.modes[static_cast<std::size_t>(modes.activeIndex)]);
  RefreshGuiColors();
}

void AskSameAsPrevious(TDoc& target) {
  // Only taking over the previous section's header or footer drops content, so only that direction
  // asks. When the command is already checked, the link is undone without a question. Any answer
  // but Yes leaves the document alone.
  if (GetCheckState(kCmdSameAsPrevious) == 0) {
    const std::string question =
        "Do you want to remove this header/footer and use that of the previous section instead?";
    if (UserInterface().OptionalMessage(kSameAsPreviousMessage, question, TMsgKind::kConfirmation,
                                        kBtnYes | kBtnNo) != kResultYes)
      return;
  }
  PerformCommand(target, dcSameAsPrevious);
}

// The commands that act on the command target's view; false for others.
bool RunTargetViewCommand(std::int32_t command, TDoc& target) {
  switch (command) {
    case kCmdMarginBorders:
      FlipViewFlag(kViewMarginBorders);
      if (CommandContext().WindowState(target) == 2) {
        Repaint(target);
      } else {
        RelayoutAllDocs();
      }
      return true;
    case kCmdHeaderFooter:
      // Hidden white space is brought back first, through the command itself, so that the stored
      // flag, the live option and the open documents change together. This also happens when the
      // toggle closes the header or footer.
      if ((ViewFlags() & kViewHideWhiteSpace) != 0) ExecuteCommand(kCmdHideWhiteSpace);
      ToggleHeaderFooter(target, nullptr, 0, nullptr);
      return true;
    case kCmdSameAsPrevious:
      AskSameAsPrevious(target);
      return true;
    case kCmdSwitchHeaderFooter:
      SwitchHeaderFooter(target);
      return true;
    case kCmdPreviousHeaderFooter:
    case kCmdNextHeaderFooter:
      StepHeaderFooter(target, command == kCmdNextHeaderFooter);
      return true;
    case kCmdShowMoreSelections:
      ScrollToSelection(target);
      return true;
    case kCmdDraftView:
    case kCmdPrintLayoutView:
    case kCmdWrapToWindowView: {
      // The layout mode numbers do not follow the command order: 8100 gives mode 1, 8101 mode 0
      // and 8102 mode 2. GetCheckState holds the same table, and the two must agree or the wrong
      // view appears checked.
      static constexpr std::uint8_t kModes[] = {1, 0, 2};
      // The draft views have no pages to fit.
      if (command != kCmdPrintLayoutView && ViewOf(target).ZoomFit >= 3) ViewOf(target).ZoomFit = 0;
      SetLayoutMode(target, kModes[command - kCmdDraftView]);
      return true;
    }
    case kCmdSpotlight:
      if (SpotlightSettingsChosen()) SwitchSpotlight(target);
      return true;
    case kCmdCloseSpotlight:
      // Does nothing for a view whose Spotlight is off, since the switch would turn it on.
      if (ViewOf(target).SpotlightOn && SpotlightSettingsChosen()) SwitchSpotlight(target);
      return true;
    case kCmdSpotlightSettings:
      EditSpotlightSettings();
      return true;
    case kCmdZoomDialog:
      if (!ViewCommandState().dialogs.zoom.Call(target))
        throw EInternalError("the Zoom dialog was asked for, but it is absent");
      return true;
    default:
      return false;
  }
}

bool RunZoomCommand(std::int32_t command) {
  // 6174 asks for 100 percent as a number. The four before it ask for a fit kind: 6170 gives kind
  // 1 and 6173 gives kind 4. Both forms then run as the valued zoom command, so fixed and typed
  // zooms share one path.
  if (InCommandSpan(command, kCmdZoomPageWidth, kCmdZoom100)) {
    TCommandValue value;
    if (command == kCmdZoom100) {
      value.number = 100;
    } else {
      value.kind = command - kCmdZoomPageWidth + 1;
    }
    GetCommandManager().ExecuteValue(kCmdZoomValue, value);
    return true;
  }
  if (command == kCmdZoomOut || command == kCmdZoomIn) {
    StepZoomAroundCentre(command == kCmdZoomIn);
    return true;
  }
  return false;
}

}  // namespace

TViewDialogs& ViewDialogs() { return ViewCommandState().dialogs; }

// Tools other than these two dialogs are not known here and count as absent.
bool ViewDialogInstalled(TProgramTool tool) {
  const TViewDialogs& dialogs = ViewDialogs();
  switch (tool) {
    case TProgramTool::kZoomDialog:
      return dialogs.zoom.Present();
    case TProgramTool::kSpotlightDialog:
      return dialogs.spotlight.Present();
    default:
      return false;
  }
}

// Builds the painting settings from the arguments alone and changes nothing, so it can serve
// values that are not stored.
TSpotlightSettings SpotlightSettingsOf(std::int32_t flags, std::int32_t minimumHeight) {
  TSpotlightSettings painting;
  // The dimming bits are the levels light to heavy; the strongest set wins
  // should a foreign file set several.
  painting.dimming = 0;
  // Bit n stands for level n, tried from 4 down. Flags with bits 1 and 3 set give level 3; with
  // none of the four set the dimming stays 0.
  for (std::int32_t level = 4; level >= 1 && painting.dimming == 0; --level)
    if ((flags & (1 << level)) != 0) painting.dimming = level;
  painting.blur = (flags & kSpotlightBlur) != 0;
  painting.paragraphMode = (flags & kSpotlightParagraph) != 0;
  painting.centre = (flags & kSpotlightCentred) != 0;
  painting.minimumHeight = minimumHeight;
  return painting;
}

// The live settings are a copy, so this must run after each change of the stored flags or height
// before it shows in the documents.
void ApplySpotlightSettings() {
  const TViewOptions& stored = StoredView();
  ViewOptions().spotlight = SpotlightSettingsOf(stored.spotlightFlags, stored.spotlightHeight);
}

const TViewCommandHooks& ViewCommandHooks() { return ViewCommandState().hooks; }
void SetViewCommandHooks(TViewCommandHooks hooks) { ViewCommandState().hooks = std::move(hooks); }

bool FullScreenOn() { return ViewCommandState().fullScreen; }

TToolbarDisplay ToolbarDisplay() {
  // The byte comes from the settings and may hold anything; a value above 2 counts as shown, so a
  // bad one cannot leave the user without toolbars.
  const std::uint8_t display = ToolbarBytes()[0];
  return display <= 2 ? static_cast<TToolbarDisplay>(display) : TToolbarDisplay::kShown;
}

// Classic toolbars are never at the side, whatever the position byte says. The byte itself is left
// alone here, and for tool bands a value above 2 counts as 0, the top.
std::uint8_t ToolbarsAtSide() {
  const TOptionBytes& bytes = ToolbarBytes();
  if (bytes[1] == kClassicToolbarsSet) return 0;
  return bytes[2] <= 2 ? bytes[2] : 0;
}

bool ToolbarWindowInstalled() { return ViewCommandState().hooks.rebuildToolbars.Present(); }

// A caller that may run without a toolbar window should ask ToolbarWindowInstalled first, as a
// missing hook throws here.
void RebuildToolbars() {
  if (!ViewCommandState().hooks.rebuildToolbars.Call())
    throw EInternalError("the toolbars are rebuilt, but no window shows toolbars");
}

std::uint8_t FullScreenKeptElements() {
  // Bit 0 of the setting is the main menu; the elements follow it.
  return static_cast<std::uint8_t>((StoredView().fullScreenFlags >> 1) & 0x3F);
}

// Print preview wins over the format, so a plain text document in preview uses the preview record.
// Otherwise formats from kFormatTXT upward count as plain text, which relies on the order of the
// format numbers.
TViewRecordKind ViewRecordKindOf(const TDoc& document) {
  // A document without a view yet is not in print preview.
  if (document.ViewState && ViewOf(document).PrintPreview) return TViewRecordKind::kPrintPreview;
  return document.Format >= kFormatTXT ? TViewRecordKind::kPlainText : TViewRecordKind::kPage;
}

// Commands with their own case run first; the rest are offered to each group in turn until one
// accepts. The target may be null, and groups that need a document cope with that themselves or,
// for the last one, are not asked. A number nobody accepts returns early and skips the interface
// update.
void ExecuteViewCommand(std::int32_t command) {
  TDoc* target = CommandTargetDoc();
  switch (command) {
    case kCmdSpecialSymbols:
      ViewOptions().specialSymbols = !ViewOptions().specialSymbols;
      RefreshDocsAfterCommand(command);
      break;
    case kCmdHorizontalRuler:
    case kCmdVerticalRuler:
    case kCmdHorizontalScrollBar:
    case kCmdVerticalScrollBar:
    case kCmdStatusBar:
      ChangeViewSwitch(command, target);
      break;
    case kCmdDaderuVavi:
      ToggleDaderuVavi();
      break;
    case kCmdFullScreen:
      SwitchFullScreen();
      break;
    case kCmdCloseHeaderFooter:
      CloseHeaderFooterIfOpen();
      break;
    case kCmdHideWhiteSpace:
      SwitchWhiteSpace();
      break;
    case kCmdCustomizeColorModes:
      Check(ViewCommandHooks().customizeColors.Call(), "The colour settings are not installed");
      break;
    default:
      if (InCommandSpan(command, kCmdAutoColorMode, kCmdCustomColorMode)) {
        ChooseColorMode(command);
      } else if (RunDocumentMapCommand(command, target)) {
        // Every document's map forgets its marks when the levels change.
        if (IsDocumentMapCheckCommand(command) && command < kCmdMapLargerFonts)
          RefreshDocsAfterCommand(command);
      } else if (!RunToolbarCommand(command) && !RunZoomCommand(command) &&
                 !RunBoardCommand(command) && !RunDocumentBarViewCommand(command) &&
                 !RunSplitCommand(command, target) &&
                 !(target && RunTargetViewCommand(command, *target))) {
        return;
      }
      break;
  }
  CommandContext().UpdateUiNow();
}

void InstallViewCommands() {
  GetCommandManager().SetHandler(TCommandRange::kView, ExecuteViewCommand);
  GetCommandManager().SetValuedHandler(TCommandRange::kValuedView, ExecuteZoomCommand);
}

// Tells whether a command has a check state at all, not whether it is on. A command given a state
// in GetCheckState needs an entry here as well.
bool IsCheckedCommand(std::int32_t command) {
  switch (command) {
    case kCmdSpecialSymbols:
    case kCmdSplit:
    case kCmdMarginBorders:
    case kCmdHorizontalRuler:
    case kCmdVerticalRuler:
    case kCmdHorizontalScrollBar:
    case kCmdVerticalScrollBar:
    case kCmdStatusBar:
    case kCmdDaderuVavi:
    case kCmdBoards:
    case kCmdHoverPreviews:
    case kCmdFullScreen:
    case kCmdHeaderFooter:
    case kCmdSameAsPrevious:
    case kCmdDraftView:
    case kCmdPrintLayoutView:
    case kCmdWrapToWindowView:
    case kCmdHideWhiteSpace:
    case kCmdSpotlight:
    case kCmdDimInactivePane:
    case kCmdLinksIntoNextPane:
      return true;
    default:
      return DocumentBarCheckState(command).has_value() ||
             InCommandSpan(command, kCmdFirstBoardPanel, kCmdFirstBoardPanel + 10) ||
             InCommandSpan(command, kCmdSecondBoardPanel, kCmdSecondBoardPanel + 10) ||
             InCommandSpan(command, kCmdBoardsLeft, kCmdBoardsBoth) ||
             InCommandSpan(command, kCmdAutoColorMode, kCmdCustomColorMode) ||
             IsDocumentMapCheckCommand(command);
  }
}

// The menu rules answer first, then the document bar; only numbers both leave open reach the
// switch. States that depend on a document are off without a target, and an unknown number gives
// 0.
std::uint8_t GetCheckState(std::int32_t command) {
  if (const std::optional<std::uint8_t> state = RuleCheckState(command)) return *state;
  if (const std::optional<std::uint8_t> state = DocumentBarCheckState(command)) return *state;
  TDoc* target = CommandTargetDoc();
  const TViewSwitches& switches = GetConfigMan().ViewSwitches();
  const TControlBoardState boards(StoredView());
  bool on = false;
  switch (command) {
    case kCmdSpecialSymbols:
      on = ViewOptions().specialSymbols;
      break;
    case kCmdSplit: {
      // FindSplit may give null, which counts as not split.
      const TDocSplit* split = target ? FindSplit(*target) : nullptr;
      on = split && split->state.on;
      break;
    }
    case kCmdMarginBorders:
      on = (ViewFlags() & kViewMarginBorders) != 0;
      break;
    case kCmdHorizontalRuler:
      on = switches.horizontalRuler;
      break;
    case kCmdVerticalRuler:
      on = switches.verticalRuler;
      break;
    case kCmdHorizontalScrollBar:
      on = (switches.scrollBars & 1) != 0;
      break;
    case kCmdVerticalScrollBar:
      on = (switches.scrollBars & 2) != 0;
      break;
    case kCmdStatusBar:
      on = switches.statusBar;
      break;
    case kCmdDaderuVavi:
      on = ViewCommandHooks().daderuVaviShown.Call().value_or(false);
      break;
    case kCmdBoards:
      on = boards.Visible();
      break;
    case kCmdHoverPreviews:
      on = (ViewFlags() & kViewHoverPreviews) != 0;
      break;
    case kCmdFullScreen:
      on = FullScreenOn();
      break;
    case kCmdHeaderFooter:
      on = target && EditingHeaderFooter(*target);
      break;
    case kCmdSameAsPrevious:
      // The link to the previous section is asked about only while a header or footer is being
      // edited, so the command is unchecked otherwise.
      on = target && EditingHeaderFooter(*target) && EditedHeaderIsSameAsPrevious(*target);
      break;
    case kCmdDraftView:
    case kCmdPrintLayoutView:
    case kCmdWrapToWindowView: {
      static constexpr std::uint8_t kModes[] = {1, 0, 2};
      on = target && target->ViewMode == kModes[command - kCmdDraftView];
      break;
    }
    case kCmdHideWhiteSpace:
      on = (ViewFlags() & kViewHideWhiteSpace) != 0;
      break;
    case kCmdSpotlight:
      on = target && ViewOf(*target).SpotlightOn;
      break;
    case kCmdDimInactivePane:
      on = (ViewFlags() & kViewDimInactivePane) != 0;
      break;
    case kCmdLinksIntoNextPane:
      on = (ViewFlags() & kViewLinksIntoNextPane) != 0;
      break;
    default:
      if (InCommandSpan(command, kCmdFirstBoardPanel, kCmdFirstBoardPanel + 10)) {
        on = boards.OnFirst(command - kCmdFirstBoardPanel);
      } else if (InCommandSpan(command, kCmdSecondBoardPanel, kCmdSecondBoardPanel + 10)) {
        // A panel assigned to the second board but switched off is shown unchecked, so both
        // conditions are needed.
        on = !boards.SwitchedOff(command - kCmdSecondBoardPanel) &&
             boards.OnSecond(command - kCmdSecondBoardPanel);
      } else if (InCommandSpan(command, kCmdBoardsLeft, kCmdBoardsBoth)) {
        on = boards.Mode() == command - kCmdBoardsLeft;
      } else if (IsDocumentMapCheckCommand(command)) {
        on = DocumentMapCommandChecked(command);
      } else if (InCommandSpan(command, kCmdAutoColorMode, kCmdCustomColorMode)) {
        const TColorModeSettings& modes = ColorModeSettings();
        // While the system is followed, only the automatic command is checked, although
        // activeIndex still names the mode in use. With followSystem on and index 1, 8139 is
        // checked and 8141 is not; with it off, 8141 is.
        on = command == kCmdAutoColorMode
                 ? modes.followSystem
                 : !modes.followSystem && modes.activeIndex == command - kCmdLightColorMode;
      }
      break;
  }
  return on ? 1 : 0;
}

}  // namespace qm
