// Sections: the page setup, columns, headers and footers, page numbering and
// note options of a run of main-text paragraphs.
#pragma once

#include <array>
#include <cstdint>

#include "core/Formats.h"
#include "document/NumberFormats.h"
#include "document/ObjectRefs.h"
#include "document/Positions.h"

namespace qm {

class TDoc;
class TField;

enum TNotePosition : std::int32_t {
  kNotesEndOfSection = 0,
  kNotesBottomOfPage = 1,
  kNotesBeneathText = 2,
  kNotesEndOfDocument = 3,
};

enum TNoteRestart : std::int8_t {
  kNotesContinuous = 0,
  kNotesRestartEachSection = 1,
  kNotesRestartEachPage = 2,
};

struct TNoteOptions {
  std::int32_t position = 0;        // TNotePosition
  std::int32_t numberingStyle = 0;  // numbering style code
  std::int32_t startNumber = 0;
  std::int8_t restart = kNotesContinuous;
  friend bool operator==(const TNoteOptions&, const TNoteOptions&) = default;
};

inline constexpr TNoteOptions kDefaultFootnoteOptions{kNotesBottomOfPage, kNumberingDecimal, 1,
                                                      kNotesContinuous};
inline constexpr TNoteOptions kDefaultEndnoteOptions{kNotesEndOfDocument, kNumberingLowerRoman, 1,
                                                     kNotesContinuous};

// Slots of a section's headers and footers.
enum THeaderFooterSlot : int {
  kEvenHeader = 0,
  kDefaultHeader = 1,
  kEvenFooter = 2,
  kDefaultFooter = 3,
  kFirstHeader = 4,
  kFirstFooter = 5,
};
inline constexpr int kHeaderFooterSlots = 6;

// The page number start that continues from the previous section.
inline constexpr std::int32_t kContinuePageNumbers = -1;

// What a section asks of the document that holds it.
class TSectionHost {
 public:
  virtual ~TSectionHost() = default;
  // The page setup of the section that governs the paragraph (the first of a
  // run of sections joined by continuous breaks).
  virtual const TPageParams& PageSetupOfPar(std::int32_t paragraph) const = 0;
  virtual std::int32_t ParLength(std::int32_t paragraph) const = 0;
  // Set while the document is built from a selection whose end was pulled
  // back into the paragraph before (a copy for the clipboard).
  virtual bool IsSelectionCopy() const = 0;
};

// The section break at the end of the section's last paragraph carries it;
// the document's last section is carried by no break.
class TSection : public TRefTarget {
 public:
  static constexpr TObjectKind kRefKind = TObjectKind::kSection;

  // Every member zero (the page setup too) except the page count (1) and the
  // section format, which starts as the default one every new section has.
  explicit TSection(TDoc* owner);
  TSection(const TSection&) = delete;
  TSection& operator=(const TSection&) = delete;

  TDoc* document;
  std::int32_t ordinal = 0;   // index in the document's section list
  std::int32_t firstPar = 0;  // main-text paragraph indices, kept by the document
  std::int32_t lastPar = 0;
  TPageParams pageSetup{};
  // Range objects of kind 5 or nil, by THeaderFooterSlot; not owned.
  std::array<TField*, kHeaderFooterSlots> headersFooters{};
  std::int8_t pageNumberFormat = kNumberKindDecimal;  // a number kind
  std::int32_t pageNumberStart = 0;                   // kContinuePageNumbers or the first number
  TNoteOptions footnoteOptions;
  TNoteOptions endnoteOptions;
  // Results of the pagination.
  std::int32_t pageCount = 1;
  std::int32_t firstPage = 0;
  std::int32_t lastPage = 0;
  std::uint8_t layoutMarks = 0;
  TSectFormat format;  // its break type is the break that ends the section

  // Out-of-range slots are our bug.
  TField* HeaderFooter(int slot) const;
  void SetHeaderFooter(int slot, TField* field);

  void SetDefaults();
  // Copies the settings: section format, page setup, page numbering and note
  // options; not the paragraph bounds, headers and footers or layout results.
  void Assign(const TSection& source);
  // The column's place with the page setup that governs the first paragraph.
  TColumn ColumnExtent(int column, const TSectionHost& host) const;
  // True when the range's end lies beyond the section's last paragraph or at
  // that paragraph's end (in a selection copy the paragraph before the last
  // counts as the last).
  bool EndsBefore(const TDocRange& range, const TSectionHost& host) const;
};

// ---- Column layouts of section formats -------------------------------------------
// The text width these fit columns into is the page width less both side
// margins (a page setup's derived text width may be stale).

// The columns a format describes, within the records it has.
int ColumnCountOf(const TSectFormat& format);
// Two or more columns of unequal width are scaled so that widths and the
// spaces between them fill the text width; the last column takes what
// rounding leaves.
void FitColumnWidths(TSectFormat& format, const TPageParams& page);
// Two or more columns: each column record gets the equal-column width and
// space after for the page setup, so that switching to unequal columns
// starts from the equal widths. The equal-columns flag stays as it is.
void ExpandColumnWidths(TSectFormat& format, const TPageParams& page);
// Same count, equal-columns flag and gap, and with unequal columns the same
// width and space after of every column.
bool SameColumnLayout(const TSectFormat& a, const TSectFormat& b);
// Merges another section's format into one that describes several: a
// column count (when defined) whose layouts differ, the separator line and
// the equal-columns flag become undefined where they differ. The break type
// is not merged.
void MergeSectFormat(TSectFormat& merged, const TSectFormat& other);

}  // namespace qm
