// Command numbers: the ranges that group them (one handler and one enabler a
// range) and the numbers that the command layer itself names.
#pragma once

#include <cstdint>

namespace qm {

// The ranges of command numbers. The valued ranges mirror the plain ones
// 200000 higher and carry a value record.
enum class TCommandRange : std::uint8_t {
  kFiles,       // 100-2999: files, documents, projects, tools and settings
  kEditing,     // 3000-5999: editing, clipboard, inserting, navigation, notes
  kView,        // 6000-8999: bars, zoom, panels, view modes
  kParagraphs,  // 9000-11999: paragraphs, lists, styles
  kCharacters,  // 12000-14999: character formatting and language
  kObjects,     // 15000-17999: pictures, sections, Format Palette, tables
  kWindows,     // 90000-92999
  kHelp,        // 100000-102999
  kValuedFiles,
  kValuedEditing,
  kValuedView,
  kValuedParagraphs,
  kValuedCharacters,
  kValuedTables,
  kNoRange,  // never dispatched
};
inline constexpr int kCommandRangeCount = static_cast<int>(TCommandRange::kNoRange);

// first <= command <= last, as an unsigned difference so that every negative
// number falls outside.
constexpr bool InCommandSpan(std::int32_t command, std::int32_t first, std::int32_t last) {
  return static_cast<std::uint32_t>(command) - static_cast<std::uint32_t>(first) <=
         static_cast<std::uint32_t>(last) - static_cast<std::uint32_t>(first);
}

// The plain range of a number; kNoRange for valued numbers, toolbar-only items
// and numbers outside every range.
TCommandRange PlainCommandRange(std::int32_t command);
// The valued range of a number (200000-217999); kNoRange for any other.
TCommandRange ValuedCommandRange(std::int32_t command);

inline constexpr std::int32_t kValuedOffset = 200000;

// Numbers the command layer runs or tests itself.
enum TCommandNumber : std::int32_t {
  kCmdInstallPortable = 660,
  kCmdCloseProject = 1315,
  kCmdDelete = 3200,
  kCmdCopy = 3340,
  kCmdPaste = 3360,
  kCmdPasteAsNewRows = 3381,
  kCmdPasteAsNewColumns = 3382,
  kCmdPasteCells = 3383,
  kCmdPasteAsCellContents = 3384,
  kCmdCut = 3420,
  kCmdEmptyDaderuVavi = 3460,
  kCmdPreviousBrowseObject = 4225,
  kCmdNextBrowseObject = 4226,
  kCmdNewBookmark = 4531,
  kCmdNewBookmarkAlias = 4537,
  kCmdNewIndexEntry = 5300,
  kCmdNewIndexEntryAlias = 5301,
  kCmdExcludeFromLocked = 5352,
  kCmdDeleteLocked = 5353,
  kCmdCopyLocked = 5354,
  kCmdReselectLocked = 5355,
  kCmdSpecialSymbols = 6000,
  kCmdFullScreen = 7000,
  kCmdHeaderFooter = 7200,
  kCmdApplyHighlight = 12500,
  kCmdApplyFontColor = 12520,
  kCmdApplyFormatBrush = 15550,
  kCmdDeleteCells = 16150,
  kCmdToolbarSeparator = 150100,
  kCmdToolbarRowBreak = 150101,
};

}  // namespace qm
