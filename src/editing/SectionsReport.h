// The description of one section that the Sections panel shows: its breaks,
// paper and margins, columns, page and line numbering, headers and footers
// and note options, each group behind an expander, with the links that act
// on them. Built without any window, as the rich-text elements of the
// Reveal Formatting report, so that its text can be compared as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/Document.h"
#include "editing/RevealReport.h"

namespace qm {

class TField;
class TSection;

// Link ids of the description.
enum TSectionsLink : std::int32_t {
  kSectionsLinkGroupLast = 6,  // 0..6: the groups' expanders and titles
  kSectionsLinkBreakBefore = 7,
  kSectionsLinkBreakAfter = 8,
  kSectionsLinkColumns = 9,
  kSectionsLinkPaper = 10,
  kSectionsLinkMargins = 11,
  kSectionsLinkMirror = 12,
  kSectionsLinkSuppressEndnotes = 13,
  kSectionsLinkFootnoteSeparators = 14,
  kSectionsLinkEndnoteSeparators = 15,
  kSectionsLinkPageNumbering = 16,
  kSectionsLinkLineNumbers = 17,
  kSectionsLinkHeaderFooter = 18,  // + 4 × slot + action
  kSectionsLinkHeaderFooterLast = 41,
  kSectionsLinkFirstPage = 42,
  kSectionsLinkOddEven = 43,
  kSectionsLinkFootnotes = 44,
  kSectionsLinkEndnotes = 45,
  kSectionsLinkSection = 46,  // + 0-based section place
};

inline constexpr int kSectionsGroupCount = 7;

// What a header or footer link does with its slot.
enum THeaderFooterAction : int {
  kHeaderFooterCreate = 0,
  kHeaderFooterView = 1,
  kHeaderFooterCreateOwn = 2,
  kHeaderFooterDelete = 3,
};

struct TSectionsReportOptions {
  std::uint8_t expanded = 0;  // bit per group
  int unit = 0;               // the user's measurement unit
  // Whether some laid-out page shows the header or footer; empty when the
  // document shows no pages, so that nothing is said about use.
  std::function<bool(const TField&)> shownOnSomePage;
};

// The description of the section at `place` (in the document's sections
// ordered by first paragraph).
std::vector<TRevealElement> BuildSectionsReport(TDoc& document, int place,
                                                const TSectionsReportOptions& options);
// The elements as plain text, as the Reveal Formatting report writes them.
std::string SectionsReportText(const std::vector<TRevealElement>& elements);

// The section highlighted in the document's Sections panel (its place among
// the sections by first paragraph); -1 when none.
int HighlightedSectionPlace(TDoc& document);
void HighlightSectionPlace(TDoc& document, int place);

// "header" or "footer" by slot.
const char* HeaderFooterWord(int slot);
// The nearest section before `place` that has the slot; -1 when none.
int InheritedHeaderFooterPlace(const TDoc& document, int place, int slot);
// The object holds one empty paragraph.
bool IsBlankHeaderFooter(const TDoc& document, const TField& object);

}  // namespace qm
