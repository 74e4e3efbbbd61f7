// Browsing a document by object: the kind Previous and Next step by (kept
// in the settings), the step itself for each kind, and centring the window
// over the pages.
#pragma once

#include <cstdint>
#include <functional>

#include "core/OptionalService.h"

namespace qm {

class TDoc;

enum TBrowseKind : int {
  kBrowseFind = 0,
  kBrowseGraphic = 1,
  kBrowseHeading = 2,
  kBrowseSection = 3,
  kBrowsePage = 4,
  kBrowseField = 5,
  kBrowseHyperlink = 6,
  kBrowseBookmark = 7,
  kBrowseFootnote = 8,
  kBrowseEndnote = 9,
  kBrowseRepetition = 10,
  kBrowseOverlongSentence = 11,
  kBrowseTable = 12,
};
inline constexpr int kBrowseKindCount = 13;

// The kind Previous and Next step by; choosing one stores it in the settings.
int BrowseObjectKind();
void SetBrowseObjectKind(int kind);
// The manager's kind taken from the settings (start-up).
void LoadBrowseObjectKind();

// Set while a Previous or Next step runs.
bool BrowsingObjects();

// The kinds a tool window steps through (Find, repetitions, overlong
// sentences) go through the window that installs this.
using TBrowseByWindow = std::function<void(TDoc&, int kind, bool next)>;
void SetBrowseByWindow(TBrowseByWindow step);
bool BrowseByWindowInstalled();
bool BrowseKindNeedsWindow(int kind);

// The floating picker of the kind, a tool window beside the document
// window's browse button: shown by "Select browse object", hidden once a
// kind is chosen. Without it the command stays disabled.
struct TBrowseObjectPicker {
  TOptionalService<void(TDoc&)> show;
  TOptionalService<void()> hide;
};
void SetBrowseObjectPicker(TBrowseObjectPicker picker);
const TBrowseObjectPicker& BrowseObjectPicker();

// One step to the previous or next object of the kind.
void BrowseObject(TDoc& document, int kind, bool next);

// The view's horizontal origin centres the pages in the window.
void CenterWindowHorizontally(TDoc& document);

}  // namespace qm
