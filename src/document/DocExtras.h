// What the commands and the program keep with a document between calls,
// beside its content: it lives and goes with the document, so nothing of it
// can reach another document made later at the same address.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FormatTypes.h"
#include "document/Fields.h"

namespace qm {

// Something a library above the document keeps with it (the program's locks
// on the document's files); only its owner knows what it is.
class TDocAttachment {
 public:
  virtual ~TDocAttachment() = default;
};

// A drop cap taken off before its letters are replaced, to be put back on
// the new letters.
struct TSavedDropCap {
  std::int32_t paragraph = 0;
  std::int32_t count = 0;
  TDropCap settings{};
  TFontFormat format{};
};

// The counts that every header and footer shows alike while the pages are
// rebuilt, and the statistics counted once per update.
struct TSavedCounts {
  std::int32_t pages = 0;
  std::int32_t words = 0;
  std::int32_t chars = 0;
};

// The formatting comparison that Compare formatting and the Reveal
// Formatting panel conduct: 0 none, 1 waiting for a selection, 2 the first
// fragment taken, 3 both taken.
struct TFormatComparison {
  std::uint8_t state = 0;
  TCompoundFragment first;
  TCompoundFragment second;
};

struct TDocExtras {
  // How many sets of range-object marks are detached for an edit.
  int detachedMarkSets = 0;
  std::optional<TSavedDropCap> savedDropCap;
  TSavedCounts savedCounts;
  // The list labels changed since the flag was last cleared.
  bool listLabelsChanged = false;
  TFormatComparison comparison;
  // The Reveal Formatting panel's expanded fragment lists (by key) and the
  // first line it showed of this document's report.
  std::vector<std::u16string> revealExpandedKeys;
  int revealTopLine = 0;
  // The Sections panel's highlighted section (none: 0), its list's top row
  // and the first line it showed of the section's description.
  TObjectRef sectionsHighlighted = 0;
  int sectionsTopRow = 0;
  int sectionsTopLine = 0;
  // The program's file state, made on first use, also through a document
  // only read.
  mutable std::unique_ptr<TDocAttachment> files;
};

}  // namespace qm
