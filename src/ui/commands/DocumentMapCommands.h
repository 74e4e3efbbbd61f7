// The document map's commands (6520-6587): the levels shown, expanding and
// collapsing the map, deleting, converting, selecting, promoting and
// demoting the marked headings, the map as text on the clipboard, and its
// two font options. They act on the active document's headings; the panel
// shows what they leave at its next update.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/commands/CommandContext.h"

namespace qm {

class TDoc;

// The two font options of the map, bits of the general default-off flags.
inline constexpr std::uint32_t kMapLargerFonts = 1u << 25;
inline constexpr std::uint32_t kMapLevel1Bold = 1u << 26;
bool MapOption(std::uint32_t option);

// Refreshes the document's headings and gives the indices the map shows.
std::vector<std::int32_t> ShownMapHeadings(TDoc& document);
// The marked headings and those hidden under marked collapsed ones.
std::vector<std::int32_t> MarkedMapHeadings(TDoc& document);

// What the command rules need to know of the map over the document (none:
// no document); `shown` tells whether the panel shows.
TDocumentMapState MapStateOf(TDoc* document, bool shown);

// The shown headings as text, put on the clipboard as Unicode text.
std::u16string MapText(TDoc& document);
void SendMapToClipboard(TDoc& document);

// Runs a map command on the document (none for the commands that need
// none); false for other numbers.
bool RunDocumentMapCommand(std::int32_t command, TDoc* document);
// The check state of 6520-6528, 6586 and 6587; none for other numbers.
bool IsDocumentMapCheckCommand(std::int32_t command);
bool DocumentMapCommandChecked(std::int32_t command);

// After a command ran: the levels commands clear the document's marks.
void DocumentMapAfterCommand(TDoc& document, std::int32_t command);

}  // namespace qm
