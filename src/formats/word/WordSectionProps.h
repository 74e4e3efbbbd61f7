// The section properties of a Word binary document: the record a section's
// SPRMs (its SEPX) fill, its defaults, and how it becomes the page setup and
// section format of a TSection.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/Formats.h"
#include "formats/word/WordSprms.h"

namespace qm {
class TSection;
}

namespace qm::doc {

enum TWordSectionValue : int {
  kSectOrientation = 0,  // 1 portrait, 2 landscape
  kSectPageWidth,
  kSectPageHeight,
  kSectLeftMargin,
  kSectRightMargin,
  kSectTopMargin,
  kSectBottomMargin,
  kSectHeaderDistance,
  kSectFooterDistance,
  kSectTitlePage,
  kSectHeaderBits,  // which headers and footers a Word 6 section has
  kSectColumnCount,
  kSectBreakKind,  // bkc: 0 continuous, 1 new column, 2 new page, 3 even, 4 odd page
  kSectEvenlySpaced,
  kSectColumnSpacing,
  kSectLineBetween,
  kSectPageNumberNfc,
  kSectPageNumberStart,
  kSectPageNumberRestart,
  kSectFootnotePosition,
  kSectFootnoteNfc,
  kSectFootnoteStart,
  kSectFootnoteRestart,
  kSectEndnoteNfc,
  kSectEndnoteStart,
  kSectEndnoteRestart,
  kSectEndnotesHere,  // fEndnote
  kSectLineNumbering,
  kSectLineNumberInterval,
  kSectLineNumberDistance,
  kSectLineNumberStartLess1,
  kSectValueCount
};

struct TWordSectionProps {
  std::array<std::int32_t, kSectValueCount> values{};
  // Width and space after of each column; the rest unused.
  std::array<TColumn, kMaxColumns> columns{};
};

// The section of a document without section descriptors: a letter page with
// its usual margins, one column, a page break before.
const TWordSectionProps& DefaultSectionProps();

// Applies one section SPRM of either generation; others change nothing.
void ApplySectSprm(const TSprmItem& sprm, bool word97, TWordSectionProps& props);
// A SEPX's SPRMs over an all-undefined record (the columns all zero).
TWordSectionProps ReadSepx(std::span<const std::uint8_t> sprms, bool word97);
// Every value the SEPX left undefined takes its default.
void FillUndefinedFromDefaults(TWordSectionProps& props);

// Fills the section's page setup and format. The note options start as the
// first section's (which may be the section itself).
void FillSectionFormat(TSection& section, const TWordSectionProps& props, const TSection& first);

// The model's break kind that a section ends with when the next section
// starts with this bkc; nothing for a new column (the kind stays).
std::optional<std::int32_t> BreakKindOfBkc(std::int32_t bkc);

}  // namespace qm::doc
