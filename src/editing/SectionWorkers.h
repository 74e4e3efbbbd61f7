// The workers that change section settings undoably: column layouts and break
// kinds of sections, header and footer links, note options and separators,
// and applying page setup, section layout or note options to a scope the
// user picks (whole document, from the caret on, the selected text, one or
// several sections) as one undo step.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/FormatTypes.h"
#include "core/Formats.h"
#include "document/Document.h"
#include "document/Sections.h"

namespace qm {

// ---- Single records ---------------------------------------------------------------------

// The column layout and break kind of every section the range touches. In
// the request, 255 (break type) and kUndefined (column count, equal columns,
// separator line) keep a section's value; equal columns -1 keeps equal
// columns where a section has two or more of them and switches to unequal
// columns of the equal widths otherwise. A request that changes nothing
// leaves no record.
void FormatSections(TDoc& document, const TDocRange& range, const TSectFormat& request);

// The six header and footer links of a section, in slot order.
void ChangeSectHeaders(TDoc& document, TSection& section,
                       const std::array<TField*, kHeaderFooterSlots>& headers);

// What the Footnote & Endnote dialog asks for.
struct TNotesRequest {
  TNoteOptions footnotes = kDefaultFootnoteOptions;
  TNoteOptions endnotes = kDefaultEndnoteOptions;
  TFontFormat footnoteRefFormat{};
  TFontFormat endnoteRefFormat{};
};

// The note options of the sections from the range's first paragraph to its
// last, and the formats of the reference marks. Where endnotes go is one
// setting for the whole document. Nothing changed leaves no record.
void FormatNotes(TDoc& document, const TDocRange& range, const TNotesRequest& request);

// The footnote (bit 0) and endnote (bit 1) separators.
void SetNoteSeparator(TDoc& document, std::uint8_t separators);

// The kind of the break that ends the paragraph's section (0 continuous,
// 1 next page, 2 even page, 3 odd page); nothing when it has that kind or
// the paragraph ends no section.
void ChangeSectionBreak(TDoc& document, std::int32_t paragraph, std::int32_t breakKind);

// Inserts a continuous section break at the position without leaving a
// paragraph that holds only the break, and returns where the new section
// starts. At the start of a table row below another row the break gets a
// paragraph of its own outside the table, which splits the table there.
TDocPos InsertContinuousSectionBreak(TDoc& document, TDocPos position);

// ---- Scopes -----------------------------------------------------------------------------

enum TSectionScope : int {
  kScopeWholeDocument = 0,
  kScopeFromCaret = 1,
  kScopeSelectedText = 2,
  kScopeThisSection = 3,
  kScopeSelectedSections = 4,
};
inline constexpr std::array<std::string_view, 5> kScopeCaptions{
    "Whole document", "This point forward", "Selected text", "This section", "Selected sections"};

// Lists the scopes that fit the selection (or the caret) in the order the
// dialogs show them and returns the first listed one that `allowed` (bit i
// for scope i) admits, else 0. "Selected text" is never preselected for a
// selection that spans sections.
int GetScopeChoices(TDoc& document, std::vector<int>* choices, std::uint8_t allowed);

enum TSectionFormatWhat : int {
  kApplyPageSetup = 0,
  kApplySectionLayout = 1,
  kApplyNoteOptions = 2,
};

// What ApplySectionFormat applies: the payload that `what` names.
struct TSectionFormatting {
  int what = kApplyPageSetup;
  TPageParams pageSetup{};  // undefined members stay as they are
  TSectFormat layout{};     // a FormatSections request
  TNotesRequest notes;
};

// Applies the formatting to the scope (or to the explicit range) as one undo
// step: section breaks are inserted so that the scope becomes whole
// sections, and a changed page size, orientation, margins, header or footer
// distance or first-page setting turns the continuous breaks around the
// target into next-page breaks. True when something changed.
bool ApplySectionFormat(TDoc& document, int scope, const TDocRange* explicitRange,
                        const TSectionFormatting& formatting);

// Installs the workers of the section-layout and note-separator commands.
void InstallSectionWorkers();

}  // namespace qm
