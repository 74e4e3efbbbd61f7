// The Document Bar's options, the requests the main window serves for it,
// the selection of documents made on it, and the view commands that switch
// its options.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qm {

class TDoc;

// Where the bar stands; the value is the second byte of "DocBar".
enum class TDocBarPlacement : std::uint8_t { kEmbedded = 0, kTop, kBottom, kLeft, kRight };

// Bits of the view option flags that belong to the bar.
enum TDocBarFlag : std::uint32_t {
  kDocBarExtensions = 0x80,
  kDocBarHideSingle = 0x100,
  kDocBarSorted = 0x400,
  kDocBarHorizontalButtons = 0x800,  // on a left or right bar
  kDocBarCentred = 0x8000,
  kDocBarMaximumWidth = 0x10000,
};

inline constexpr int kDocBarMaxRows = 5;

struct TDocBarOptions {
  bool shown = true;
  TDocBarPlacement placement = TDocBarPlacement::kBottom;
  int rows = 1;   // rows of a top or bottom bar, columns of a rotated side bar
  int width = 0;  // of a side bar with horizontal buttons, scaled pixels; 0: not set
  std::uint32_t flags = 0;

  bool Has(TDocBarFlag flag) const { return (flags & flag) != 0; }
  bool Across() const {
    return placement == TDocBarPlacement::kTop || placement == TDocBarPlacement::kBottom;
  }
  bool Side() const {
    return placement == TDocBarPlacement::kLeft || placement == TDocBarPlacement::kRight;
  }
  bool Rotated() const { return Side() && !Has(kDocBarHorizontalButtons); }
};

// From the stored view options (rows kept within 1 to 5).
TDocBarOptions DocBarOptions();
void StoreDocBarRows(int rows);
void StoreDocBarWidth(int width);

// Work the bar leaves to the main window's next update and idle pass.
struct TDocBarRequests {
  bool rebuild = false;      // the buttons are made again
  bool scroll = false;       // the active button is brought into view
  bool dropRefused = false;  // something was dropped on a button: explain
};
TDocBarRequests& DocBarRequests();
// Marks the bar for a rebuild and asks for a user-interface update.
void RequestDocBarRebuild();

// A click on a document's button with Shift or Ctrl held: Shift adds every
// document from the active one to the clicked one (in list order); Ctrl
// toggles the clicked one (the active one joining an empty selection
// first). A selection of one is no selection. Asks for a rebuild.
void ExtendDocBarSelection(TDoc& clicked, TDoc* active, bool shift, bool ctrl);
// The documents selected on the bar, in the order of the open documents.
std::vector<TDoc*> DocBarSelection();

// The view commands of the bar (6100, 6120-6124, 6131-6135); false for any
// other number.
bool RunDocumentBarViewCommand(std::int32_t command);
// The check state of those commands and of 1430 (the selected documents'
// read-only state: 1 all, 0 none, 2 some); none for other numbers.
std::optional<std::uint8_t> DocumentBarCheckState(std::int32_t command);

}  // namespace qm
