// Which of the band's 32 toolbars show: the mask rule over the settings and
// the command target's state, the facts of that state read from the model
// and the command context, and the seam through which the band, once it
// exists, is told to repaint.
#pragma once

#include <cstdint>
#include <functional>

namespace qm {

class ICommandContext;

inline constexpr int kToolbarCount = 32;
inline constexpr int kFirstContextBar = 10;
inline constexpr int kLastContextBar = 29;
inline constexpr int kDocumentProjectBar = 14;
inline constexpr int kDocumentBarBar = 31;

// What the command target's state says about the context bars.
struct TTargetBarFacts {
  bool hasTarget = false;
  bool editingHeaderFooter = false;
  bool listDefined = false;
  bool caretAtBulletLevel = false;
  bool sideBySide = false;
  bool inTable = false;
  bool picturesSelected = false;
  bool cropping = false;
  bool horizontalLinesSelected = false;
  bool hasHyperlinks = false;
  bool hasTablesOfContents = false;
  bool hasIndexFields = false;
  bool hasDropCaps = false;
  bool hasFootnotes = false;
  bool hasEndnotes = false;
  bool sectionBreakEnabled = false;
  bool spotlight = false;
  bool splitView = false;
  bool printPreview = false;
  bool hyperlinkBackOrForward = false;
};

// What the bar mask depends on. The document facts come from the command
// target; without one none of them count.
struct TToolbarMaskInput : TTargetBarFacts {
  bool classicToolbars = false;
  bool customizing = false;
  bool customizeContextBars = false;
  bool documentProjectOpen = false;
  bool documentBarOption = false;
  bool documentBarInToolbars = false;
  int openDocuments = 0;
  bool hideDocumentBarForSingle = false;
  std::uint32_t disabledBars = 0;  // bit n: the user switched bar n off
};

// Bit n set: bar n shows.
std::uint32_t ToolbarMask(const TToolbarMaskInput& input);
// The context bars (10 to 29) the target's state calls for, whatever the
// settings say.
std::uint32_t ContextBarsOf(const TTargetBarFacts& facts);

// The facts of the command target, read from its model and from the context
// (side by side, Spotlight, split view, print preview, the enabled states of
// Section Break and of the hyperlink history). All false without a target.
TTargetBarFacts TargetBarFacts(ICommandContext& context);
// The whole input from the active toolbar set, the view options and the
// context, with the facts of the command target.
TToolbarMaskInput ToolbarMaskInputOf(ICommandContext& context);

// ---- The band's seam ----

// What the command layer asks of the toolbar band. Until a band installs
// itself there are no bars to repaint.
struct TToolbarBandHooks {
  // Repaints every bar (button states, check marks, the Format Brush's).
  std::function<void()> repaint;
};
void InstallToolbarBand(TToolbarBandHooks hooks);
// Whether a band is installed (a repaint reached bars).
bool RepaintToolbarBand();

}  // namespace qm
