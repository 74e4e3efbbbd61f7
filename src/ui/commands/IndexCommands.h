// The index commands: marking index entries from a concordance document,
// the order of the index-entry lists, and updating, selecting, copying,
// deactivating and deleting the index of the selection.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/OptionalService.h"
#include "ui/commands/CommandContext.h"

namespace qm {

class TDoc;

// Runs the command when it is one of these; false otherwise. The marks of
// the selection are collected already.
bool RunIndexCommand(TDoc& doc, std::int32_t command);

// The open-document dialog asked for the one file of a concordance: its
// path, or none when the user cancelled. Index AutoMark is disabled while
// none is installed.
using TConcordanceChooser = std::function<std::optional<std::u16string>()>;
void SetConcordanceChooser(TConcordanceChooser chooser);
bool ConcordanceChooserInstalled();

// The entries a concordance lists: from the first table whose first row has
// two cells, each row of two one-paragraph cells gives the text of its first
// cell and an index entry "XE" with the text of its second, a text listed
// once. False when the document has no such table.
bool ReadConcordance(TDoc& concordance, std::vector<std::u16string>& texts,
                     std::vector<std::u16string>& codes);

// The dialogs and the panel behind the table of contents and index
// commands. A command whose tool is not installed stays disabled (the
// context does not offer it), so reaching one without it is our bug.
struct TIndexTools {
  // "Table Of Contents" (4600) and "Modify Table of Contents" (4601).
  TOptionalService<void(TDoc& document, std::int32_t command)> tableOfContents;
  // "Index" (5295) and "Modify index" (5330).
  TOptionalService<void(TDoc& document, std::int32_t command)> index;
  // "New index entry" (5300, 5301).
  TOptionalService<void(TDoc& document)> markEntry;
  // The panel's go to (5320), edit (5305) and delete (5310).
  TOptionalService<void(std::int32_t command)> panel;
};
const TIndexTools& IndexTools();
void SetIndexTools(TIndexTools tools);
bool IndexToolInstalled(TProgramTool tool);
// Runs a command of those tools; false for another command.
bool RunIndexToolCommand(TDoc& doc, std::int32_t command);

// The index-entry lists are sorted by their texts (else by place); the
// "Flags" option keeps it.
bool IndexEntriesSortedByName();

}  // namespace qm
