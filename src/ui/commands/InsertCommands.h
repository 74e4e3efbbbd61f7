// The insert commands of the editing range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/OptionalService.h"

namespace qm {

class TDoc;

// Files chosen in an open dialog, and the format of the chosen filter (7:
// detect it).
struct TChosenFiles {
  std::vector<std::u16string> files;
  std::int32_t format = 7;
};

// The dialogs these commands run, installed by the main window.
struct TInsertDialogs {
  // The open-document dialog, with multiple selection; none when cancelled.
  TOptionalService<std::optional<TChosenFiles>()> openDocuments;
  // The Open Picture dialog starting at the file or folder given (empty:
  // the last folder) with the filter given (1-based; 0: all picture types);
  // none when cancelled.
  TOptionalService<std::optional<TChosenFiles>(const std::u16string& initial,
                                               std::int32_t filter)>
      openPictures;
  // Shows the Symbols & Characters window (made on first use).
  TOptionalService<void()> symbols;
  // Shows it on a character of a font (a symbol double-clicked in the text).
  TOptionalService<void(const std::u16string& font, std::uint32_t code)> symbolOf;
};
const TInsertDialogs& InsertDialogs();
void SetInsertDialogs(TInsertDialogs dialogs);

// Set from the Horizontal Line dialog: lines are made at once with the
// stored look.
struct TInsertOptions {
  bool horizontalLineWithoutDialog = false;
};
TInsertOptions& InsertOptions();

// Inserts a horizontal line at the selection as one undo step.
void InsertHorizontalLine(TDoc& doc);

// Runs the command on the document when it is one of these; false otherwise.
bool RunInsertCommand(TDoc& doc, std::int32_t command);
// Installs the services these commands reach (start-up; tests).
void InstallInsertCommands();

}  // namespace qm
