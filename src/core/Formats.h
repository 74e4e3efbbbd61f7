// The format records of the document model beyond character and paragraph
// formats (page setup, section columns, borders), the templates every format
// starts from, the whole-record operations, and the process-wide intern
// tables that let paragraphs and lines refer to formats by a small number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/FormatTypes.h"

namespace qm {

// ---- Character formats -------------------------------------------------------

void ClearCharFormat(TFontFormat& format);
void SetDefaultCharFormat(TFontFormat& format);
void SetDefaultCharFormatWithFont(TFontFormat& format);
void SetDefaultBoldCharFormat(TFontFormat& format);
bool IsCharFormatEmpty(const TFontFormat& format);
bool HasUndefinedCharAttr(const TFontFormat& format);
bool SameCharFormat(const TFontFormat& a, const TFontFormat& b);
// Undefined slots take the source's value.
void CompleteCharFormat(TFontFormat& format, const TFontFormat& source);
// Slots the source defines are copied over.
void MergeCharFormat(TFontFormat& format, const TFontFormat& source);
// Slots that differ from the other become undefined.
void KeepCommonCharAttrs(TFontFormat& format, const TFontFormat& other);
// Slots equal to the other's become undefined.
void RemoveEqualCharAttrs(TFontFormat& format, const TFontFormat& other);

// Equal formats always share one entry; the result is the entry's byte
// offset in the table (a multiple of 92), which never changes.
std::int32_t InternCharFormat(const TFontFormat& format);
const TFontFormat& InternedCharFormat(std::int32_t offset);
inline constexpr std::int32_t kCharFormatEntrySize = sizeof(TFontFormat);

// The default font and language that the default character format carries;
// set at start-up by the font and language managers.
void SetDefaultFontAndLanguage(std::int32_t fontReference, std::int32_t language);

const TFontFormat& DefaultCharFormat();
const TFontFormat& AllUndefinedCharFormat();
// What file writers compare against to drop attributes not worth writing.
const TFontFormat& WriterReferenceCharFormat();

// ---- Paragraph formats -------------------------------------------------------

void ClearParFormat(TParFormat& format);
void SetDefaultParFormat(TParFormat& format);
bool IsParFormatEmpty(const TParFormat& format);
bool SameParFormat(const TParFormat& a, const TParFormat& b);
void CompleteParFormat(TParFormat& format, const TParFormat& source);
void OverrideParFormat(TParFormat& format, const TParFormat& source);
void KeepCommonParAttrs(TParFormat& format, const TParFormat& other);
// Like KeepCommon's opposite, but the indents and the line spacing are
// compared as pairs: a value means nothing without its partner.
void RemoveEqualParAttrs(TParFormat& format, const TParFormat& other);

const TParFormat& DefaultParFormat();
const TParFormat& AllUndefinedParFormat();
const TParFormat& TableParFormat();
// The RTF writer compares against the one without widow control, the Word
// binary writer against the one with it.
const TParFormat& WriterReferenceParFormat(bool widowControl);

// ---- Page setup --------------------------------------------------------------

// The page setup, in twips. Copied and compared as one 112-byte block, so the
// padding is explicit and always zero.
struct TPageParams {
  std::int32_t pageWidth;
  std::int32_t pageHeight;
  std::int8_t landscape;
  std::uint8_t padding1[3];
  std::int32_t textAreaHeightPx;  // derived by the view, not a setting
  std::int32_t leftMargin;
  std::int32_t rightMargin;
  std::int32_t topMargin;
  std::int32_t bottomMargin;
  std::int32_t headerDistance;
  std::int32_t footerDistance;
  std::int8_t mirrorMargins;
  std::int8_t facingPages;  // different odd and even pages
  std::int8_t titlePage;    // different first page
  std::int8_t suppressEndnotes;
  std::int32_t viewMetrics[12];  // derived by the view: page and margins in pixels
  std::int32_t textWidth;
  std::int32_t lineNumberCountBy;   // line numbers shown when above 0
  std::int32_t lineNumberDistance;  // 0 automatic
  std::int32_t lineNumberStart;
  std::int8_t lineNumberRestart;  // 0 each page, 1 each section, 2 continuous
  std::uint8_t padding2[3];
};
static_assert(sizeof(TPageParams) == 112);
static_assert(offsetof(TPageParams, mirrorMargins) == 40);
static_assert(offsetof(TPageParams, textWidth) == 92);
static_assert(offsetof(TPageParams, lineNumberRestart) == 108);

void SetDefaultPageSetup(TPageParams& page);
// Every 32-bit field kUndefined, every 8-bit one 0x80.
void ClearPageParams(TPageParams& page);
bool SamePageParams(const TPageParams& a, const TPageParams& b);
// Keeps the page within 1440..31680, at least 180 twips between the margins
// of each direction, header and footer within 40 % of the page height.
void ClampPageSetup(TPageParams& page);
// The least text extent between the two margins of one direction.
inline constexpr std::int32_t kMinTextExtent = 180;

// ---- Section columns ---------------------------------------------------------

struct TColumn {
  std::int32_t left;  // relative to the text area
  std::int32_t width;
  std::int32_t spaceAfter;
  std::int32_t leftBoundary;  // hit zone of the ruler: each gap split between its columns
  std::int32_t rightBoundary;
};

inline constexpr int kMaxColumns = 64;

enum SectionBreak : std::int32_t {
  kBreakContinuous = 0,
  kBreakNextPage = 1,
  kBreakEvenPage = 2,
  kBreakOddPage = 3,
};

struct TSectFormat {
  std::int32_t breakType = kBreakNextPage;  // the break that ends the section
  std::int32_t columnCount = 1;
  std::int32_t equalColumns = 1;
  std::int32_t gap = 720;
  std::int32_t separatorLine = 0;
  std::array<TColumn, kMaxColumns> columns{};  // used when columns are not equal
};

TColumn GetColumnExtent(const TSectFormat& section, const TPageParams& page, int column);

// ---- Borders -------------------------------------------------------------------

inline constexpr std::int32_t kNoBorder = 255;
inline constexpr std::int32_t kMaxBorderSpacing = 620;

struct TBorder {
  std::int32_t width;
  std::int32_t style;  // Word's border types; kNoBorder for none
  std::int32_t color;
  std::int32_t spacing;  // between border and text, 0..620
};

enum BorderSide : int { kBorderLeft = 0, kBorderTop, kBorderRight, kBorderBottom, kBorderInside };

// The borders of a paragraph group; the inside border (between paragraphs of
// the group) always has the top border's spacing.
struct TBorderSet {
  std::array<TBorder, 5> borders;
};

// Left, top, right and bottom borders of a table cell.
using TCellBorders = std::array<TBorder, 4>;

void InitBorderSet(TBorderSet& set);
// Index of an equal stored set (entry 0 is "no borders"), appending when none.
std::int32_t InternBorderSet(const TBorderSet& set);
const TBorderSet& BorderSetByIndex(std::int32_t index);
int BorderSetCount();
bool SameBorder(const TBorder& stored, const TBorder& candidate, std::int32_t candidateSpacing);
std::int32_t ClampBorderSpacing(std::int32_t spacing);
void CopyCellBorders(const TCellBorders& source, TCellBorders& destination);
void SetAllCellBorders(TCellBorders& cell);

// ---- Geometry tolerance (rulers and tables) ---------------------------------

bool NearlyEqual(std::int32_t a, std::int32_t b);                   // |a - b| <= 3
std::int32_t DeltaBeyondTolerance(std::int32_t a, std::int32_t b);  // a - b, or 0 when nearly equal
// The first value (searched from the last) nearly equal to `value`, else `value`.
std::int32_t SnapToNearValue(std::int32_t value, std::span<const std::int32_t> values);

}  // namespace qm
