// The band's mask, the command target's facts behind it, and the band's seam.
#include "ui/commands/ContextToolbars.h"

#include <algorithm>
#include <utility>

#include "core/AttrAccess.h"
#include "core/ProgramState.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "layout/SelectionQueries.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/commands/ToolbarSets.h"

namespace qm {

namespace {

// The unsigned 1 keeps bar 31 well defined. The bar must be 0 to 31, since a larger or negative
// shift is undefined. Bar 10 gives 0x400.
constexpr std::uint32_t ContextBarBit(int bar) { return 1u << bar; }

// These commands are only tested here, never run: 15640 decides bar 25, and either of 4546 and
// 4547 decides bar 10.
constexpr std::int32_t kBarsSectionBreakCommand = 15640;
constexpr std::int32_t kBarsLinkBackCommand = 4546;
constexpr std::int32_t kBarsLinkForwardCommand = 4547;

struct TToolbarBandSeamState {
  TToolbarBandHooks hooks;
};

TToolbarBandSeamState& BandSeam() { return ProgramState().Part<TToolbarBandSeamState>(); }

// The range objects of the whole document that bring bars of their own.
void ReadDocumentObjects(const TDoc& document, TTargetBarFacts& facts) {
  // Looks at every field of the document, not just those in the selection. Flags are only ever
  // set, so the order of the fields does not matter and a later field cannot undo an earlier find.
  for (const auto& owned : document.Fields) {
    const TField& field = *owned;
    switch (field.kind) {
      case kFieldNoteText:
        (field.noteKind == kEndnote ? facts.hasEndnotes : facts.hasFootnotes) = true;
        break;
      case kFieldDropCap:
        facts.hasDropCaps = true;
        break;
      case kFieldField:
        facts.hasHyperlinks |= field.fieldType == kFieldTypeHyperlink;
        facts.hasTablesOfContents |= field.fieldType == kFieldTypeTOC;
        facts.hasIndexFields |= field.fieldType == kFieldTypeIndex;
        break;
      default:
        break;
    }
  }
}

}  // namespace

std::uint32_t ContextBarsOf(const TTargetBarFacts& in) {
  if (!in.hasTarget) return 0;
  std::uint32_t mask = 0;
  const auto addIf = [&mask](bool condition, int bar) {
    if (condition) mask |= ContextBarBit(bar);
  };
  addIf(in.editingHeaderFooter, 15);
  // A list brings exactly one of two bars: 16 at a bullet level, 17 otherwise.
  if (in.listDefined) mask |= ContextBarBit(in.caretAtBulletLevel ? 16 : 17);
  addIf(in.sideBySide, 18);
  addIf(in.inTable, 19);
  addIf(in.picturesSelected && !in.cropping, 20);
  addIf(in.horizontalLinesSelected, 21);
  addIf(in.hasHyperlinks, 11);
  addIf(in.hasTablesOfContents, 12);
  addIf(in.hasIndexFields, 13);
  addIf(in.hasDropCaps, 28);
  // At most one of bars 22, 23 and 24 is set. Footnotes alone give 22, endnotes alone 23, and both
  // together give only 24.
  addIf(in.hasFootnotes && !in.hasEndnotes, 22);
  addIf(in.hasEndnotes && !in.hasFootnotes, 23);
  addIf(in.hasFootnotes && in.hasEndnotes, 24);
  addIf(in.sectionBreakEnabled, 25);
  addIf(in.spotlight, 26);
  addIf(in.splitView, 27);
  addIf(in.printPreview, 29);
  addIf(in.hyperlinkBackOrForward, 10);
  return mask;
}

// The order of the steps matters: a base set is chosen, the context bars are taken out, single
// bars are added back by their own rules, and the user's switched-off bars are removed last.
std::uint32_t ToolbarMask(const TToolbarMaskInput& in) {
  std::uint32_t contextBars = 0;
  for (int bar = kFirstContextBar; bar <= kLastContextBar; ++bar) contextBars |= ContextBarBit(bar);
  // The context bars are bits 10 to 29, 0x3FFFFC00. The classic set adds bar 7 to them; any other
  // set starts with bits 0 to 30, 0x7FFFFFFF, leaving bar 31 to its own rule below.
  std::uint32_t mask = in.classicToolbars ? (contextBars | ContextBarBit(7)) : (ContextBarBit(31) - 1);
  // Outside customising this leaves 0x80 for the classic set and 0x400003FF (bars 0 to 9 and 30)
  // for the others.
  if (!(in.customizing && in.customizeContextBars)) mask &= ~contextBars;
  // Bar 14 lies within the context range and was just cleared, so this must follow that step.
  // ContextBarsOf never sets it.
  if (!in.customizing && in.documentProjectOpen) mask |= ContextBarBit(kDocumentProjectBar);
  // With both options on and hiding for a single document chosen, one open document shows no bar
  // 31 and two show it; while customising it shows for any number.
  if (in.documentBarOption && in.documentBarInToolbars &&
      (in.openDocuments > 1 || !in.hideDocumentBarForSingle || in.customizing))
    mask |= ContextBarBit(kDocumentBarBar);
  if (!in.customizing) mask |= ContextBarsOf(in);
  // Applied last, so a bar the user switched off stays hidden whichever rule asked for it.
  return mask & ~in.disabledBars;
}

// Without a target the default facts are returned, all false, and the context is not asked.
TTargetBarFacts TargetBarFacts(ICommandContext& context) {
  TTargetBarFacts facts;
  TDoc* target = CommandTargetDoc();
  if (!target) return facts;
  TDoc& document = *target;
  facts.hasTarget = true;
  facts.editingHeaderFooter = EditingHeaderFooter(document);
  if (const TAutoList* list = SelectedList(document)) {
    facts.listDefined = true;
    // A level outside the list's (undefined, or from a damaged file) is
    // asked as the nearest one the list has rather than stopping the update.
    const std::int32_t level =
        GetAttr(document.Par(FirstSelectedParagraph(document)).format, kParListLevel);
    facts.caretAtBulletLevel =
        list->IsBulletLevel(static_cast<int>(std::clamp<std::int32_t>(level, 0, kListLevelCount - 1)));
  }
  facts.sideBySide = context.SideBySideView().on;
  facts.inTable = SelectionCondition(document, kCondInTable);
  // Null is passed for both outputs because only the count matters here.
  facts.picturesSelected = CollectSelectedPictures(document, nullptr, nullptr, kCollectPictures) > 0;
  // No crop mode exists: pictures being cropped never hide the Picture bar.
  facts.cropping = false;
  facts.horizontalLinesSelected =
      CollectSelectedPictures(document, nullptr, nullptr, kCollectHorizontalLines) > 0;
  ReadDocumentObjects(document, facts);
  facts.sectionBreakEnabled = IsCommandEnabled(kBarsSectionBreakCommand);
  facts.spotlight = context.SpotlightOn(document);
  facts.splitView = context.SplitViewOn(document);
  facts.printPreview = context.InPrintPreview(document);
  facts.hyperlinkBackOrForward =
      IsCommandEnabled(kBarsLinkBackCommand) || IsCommandEnabled(kBarsLinkForwardCommand);
  return facts;
}

TToolbarMaskInput ToolbarMaskInputOf(ICommandContext& context) {
  TToolbarMaskInput input;
  // Fills only the inherited facts; the settings and context members keep their defaults until
  // they are set below.
  static_cast<TTargetBarFacts&>(input) = TargetBarFacts(context);
  const TToolbarSettings& set = ActiveToolbarSettings();
  input.classicToolbars = set.setNumber == kClassicToolbarsSet;
  input.customizeContextBars = set.customizeContextToolbars;
  for (const int bar : set.turnedOff) {
    // The range test keeps the shift valid; a number outside 0 to 31 in the settings is ignored.
    if (bar >= 0 && bar < kToolbarCount) input.disabledBars |= ContextBarBit(bar);
  }
  input.customizing = context.CustomizeToolbarsOpen();
  input.documentProjectOpen = context.DocumentProjectOpen();
  const TBarsState bars = context.Bars();
  input.documentBarOption = bars.documentBarShown;
  input.documentBarInToolbars = bars.documentBarEmbedded;
  input.hideDocumentBarForSingle = bars.documentBarHidesWithOneDocument;
  input.openDocuments = static_cast<int>(context.OpenDocuments().size());
  return input;
}

// Replaces any hooks installed before; hooks with an empty repaint function bring back the state
// of having no band.
void InstallToolbarBand(TToolbarBandHooks hooks) { BandSeam().hooks = std::move(hooks); }

bool RepaintToolbarBand() {
  const TToolbarBandHooks& hooks = BandSeam().hooks;
  // Calling an empty std::function would throw, so the lack of a band is reported as false
  // instead.
  if (!hooks.repaint) return false;
  hooks.repaint();
  return true;
}

}  // namespace qm
