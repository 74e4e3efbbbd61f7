// The dialogs behind the field, hyperlink, Go To, date and document
// properties commands, and the commands that run them. The dialogs install
// themselves; a command whose dialog is missing is disabled, and running it
// anyway is an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/OptionalService.h"

namespace qm {

class TDoc;
enum class TProgramTool : std::uint8_t;

struct TReferenceDialogs {
  // The Field dialog on the field type (0: none given) and the codes after
  // the field name, one per field; both replaced on OK. True on OK.
  TOptionalService<bool(TDoc&, std::uint8_t& fieldType, std::vector<std::u16string>& codes)>
      field;
  // The Hyperlink dialog for "Insert hyperlink" or "Edit hyperlink"; it runs
  // its own editing commands.
  TOptionalService<void(TDoc&, std::int32_t command)> hyperlink;
  // Shows the Go To window on a target kind (-1: the kind it had).
  TOptionalService<void(std::int32_t kind)> goTo;
  // The Date & Time dialog; true on OK with the chosen language and the
  // chosen format as the language's last chosen one.
  TOptionalService<bool(TDoc&, std::int32_t& language)> dateTime;
};
const TReferenceDialogs& ReferenceDialogs();
void SetReferenceDialogs(TReferenceDialogs dialogs);
// The tool's dialog is installed; false for a tool these commands do not own.
bool ReferenceDialogInstalled(TProgramTool tool);

// Field insertion and editing, hyperlinks, Go To, and the Date & Time
// dialog's insertion; false for another command.
bool RunReferenceDialogCommand(TDoc& doc, std::int32_t command);

// "Document properties": the dialog (the save services' own) on a copy,
// one undo step on OK.
void EditDocumentProperties(TDoc& doc);

}  // namespace qm
