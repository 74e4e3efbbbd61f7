// The Document Bar's options, requests, selection and view commands.
#include "ui/commands/DocumentBarCommands.h"

#include <algorithm>

#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/StateFlags.h"
#include "program/DocDispatcher.h"
#include "ui/commands/CommandContext.h"

namespace qm {

namespace {

enum : std::int32_t {
  kCmdDocBarShown = 6100,
  kCmdDocBarEmbedded = 6120,
  kCmdDocBarRight = 6124,
  kCmdDocBarExtensions = 6131,
  kCmdDocBarSorted = 6132,
  kCmdDocBarVertical = 6133,
  kCmdDocBarCentred = 6134,
  kCmdDocBarMaximumWidth = 6135,
  kCmdSelectedReadOnly = 1430,
};

// Callers pass 6131 to 6135, so the default branch stands for 6135. The vertical command maps to
// the horizontal-buttons bit, which has the opposite sense.
TDocBarFlag FlagOfDocBarCommand(std::int32_t command) {
  switch (command) {
    case kCmdDocBarExtensions:
      return kDocBarExtensions;
    case kCmdDocBarSorted:
      return kDocBarSorted;
    case kCmdDocBarVertical:
      return kDocBarHorizontalButtons;
    case kCmdDocBarCentred:
      return kDocBarCentred;
    default:
      return kDocBarMaximumWidth;
  }
}

// Compares addresses without looking into the document, so a pointer to a document closed
// meanwhile can still be asked about.
bool IsOpenDocument(const TDoc* document) {
  const auto& open = DocDispatcher().Documents();
  return std::any_of(open.begin(), open.end(),
                     [document](const auto& each) { return each.get() == document; });
}

}  // namespace

// Stored bytes may lie outside the bar's ranges: a placement of 9 reads as 4, the right side, and
// 0 rows read as 1. The flags are copied whole, together with bits of other view options, so test
// them with Has.
TDocBarOptions DocBarOptions() {
  const TViewOptions& view = GetConfigMan().Options().view;
  TDocBarOptions options;
  options.shown = view.documentBar[0] != 0;
  options.placement = static_cast<TDocBarPlacement>(std::min<int>(view.documentBar[1], 4));
  options.rows = std::clamp<int>(view.documentBar[2], 1, kDocBarMaxRows);
  options.width = view.documentBarWidth;
  options.flags = static_cast<std::uint32_t>(view.flags);
  return options;
}

void StoreDocBarRows(int rows) {
  GetConfigMan().Options().view.documentBar[2] =
      static_cast<std::uint8_t>(std::clamp(rows, 1, kDocBarMaxRows));
}

void StoreDocBarWidth(int width) { GetConfigMan().Options().view.documentBarWidth = width; }

TDocBarRequests& DocBarRequests() { return ProgramState().Part<TDocBarRequests>(); }

void RequestDocBarRebuild() {
  DocBarRequests().rebuild = true;
  CommandContext().RequestUiUpdate();
}

// Shift goes before Ctrl when both are held. The list changed here is the dispatcher's own, not a
// copy.
void ExtendDocBarSelection(TDoc& clicked, TDoc* active, bool shift, bool ctrl) {
  std::vector<TDoc*>& selected = DocDispatcher().SelectedDocuments();
  const auto add = [&selected](TDoc* document) {
    if (std::find(selected.begin(), selected.end(), document) == selected.end())
      selected.push_back(document);
  };
  if (shift) {
    const auto& open = DocDispatcher().Documents();
    const auto indexOf = [&open](const TDoc* document) {
      const auto it = std::find_if(open.begin(), open.end(),
                                   [document](const auto& each) { return each.get() == document; });
      return it == open.end() ? -1 : static_cast<int>(it - open.begin());
    };
    const int to = indexOf(&clicked);
    const int from = active ? indexOf(active) : -1;
    if (to >= 0) {
      // With the active document at 4 and the clicked one at 1, documents 1, 2, 3 and 4 are added.
      // If the active one is missing or not in the list, the span is the clicked document alone.
      const int first = from < 0 ? to : std::min(from, to);
      const int last = from < 0 ? to : std::max(from, to);
      for (int i = first; i <= last; ++i) add(open[static_cast<std::size_t>(i)].get());
    }
  } else if (ctrl) {
    // The active document counts as chosen already: with A active and nothing selected, Ctrl on B
    // selects A and B.
    if (selected.empty() && active && active != &clicked) add(active);
    const auto it = std::find(selected.begin(), selected.end(), &clicked);
    if (it == selected.end()) {
      selected.push_back(&clicked);
    } else {
      selected.erase(it);
    }
  }
  // Ctrl on one of two selected documents leaves a single one, which is dropped here.
  if (selected.size() == 1) selected.clear();
  RequestDocBarRebuild();
}

// Prunes the shared list first, then walks the open documents, so the result has their order and
// not that of the clicks.
std::vector<TDoc*> DocBarSelection() {
  std::vector<TDoc*>& selected = DocDispatcher().SelectedDocuments();
  // A document that left the open list leaves the selection too.
  std::erase_if(selected, [](TDoc* document) { return !IsOpenDocument(document); });
  std::vector<TDoc*> ordered;
  for (const auto& document : DocDispatcher().Documents()) {
    if (std::find(selected.begin(), selected.end(), document.get()) != selected.end())
      ordered.push_back(document.get());
  }
  return ordered;
}

bool RunDocumentBarViewCommand(std::int32_t command) {
  TViewOptions& view = GetConfigMan().Options().view;
  if (command == kCmdDocBarShown) {
    view.documentBar[0] = view.documentBar[0] != 0 ? 0 : 1;
  } else if (command >= kCmdDocBarEmbedded && command <= kCmdDocBarRight) {
    // The numbers follow the order of TDocBarPlacement: 6123 stores 3, the left side.
    view.documentBar[1] = static_cast<std::uint8_t>(command - kCmdDocBarEmbedded);
  } else if (command >= kCmdDocBarExtensions && command <= kCmdDocBarMaximumWidth) {
    view.flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(view.flags) ^
                                           FlagOfDocBarCommand(command));
  } else {
    // An unknown number leaves before the rebuild request, with the options unchanged.
    return false;
  }
  RequestDocBarRebuild();
  return true;
}

std::optional<std::uint8_t> DocumentBarCheckState(std::int32_t command) {
  const TDocBarOptions options = DocBarOptions();
  if (command == kCmdDocBarShown) return options.shown ? 1 : 0;
  if (command >= kCmdDocBarEmbedded && command <= kCmdDocBarRight)
    return static_cast<int>(options.placement) == command - kCmdDocBarEmbedded ? 1 : 0;
  // Has to come before the range test below, which would report the horizontal-buttons bit itself
  // and so invert the check mark.
  if (command == kCmdDocBarVertical) return options.Has(kDocBarHorizontalButtons) ? 0 : 1;
  if (command >= kCmdDocBarExtensions && command <= kCmdDocBarMaximumWidth)
    return options.Has(FlagOfDocBarCommand(command)) ? 1 : 0;
  if (command == kCmdSelectedReadOnly) {
    // Clippy banks are left out of both counts. One read-only document among two counted ones
    // gives 2; with nothing counted the answer is 0.
    int readOnly = 0;
    int counted = 0;
    for (TDoc* document : DocBarSelection()) {
      if (document->Flag(kFlagIsClippyBank)) continue;
      ++counted;
      if (document->Flag(kFlagOpenedReadOnly)) ++readOnly;
    }
    if (readOnly == 0) return 0;
    return readOnly == counted ? 1 : 2;
  }
  return std::nullopt;
}

}  // namespace qm
