/*
 * Runs the editing commands that carry a value, on the document commands currently target; without
 * one they do nothing. The installed handler picks the work by command number, and the value
 * supplies the conversion mode, the dialog's initial text or the Go To number. The document
 * changes themselves go through PerformCommand. A number without a case raises an internal error.
 */
#include "ui/commands/ValuedEditCommands.h"

#include "core/Errors.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "editing/TextConversion.h"
#include "layout/SelectionState.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/InsertCommands.h"
#include "ui/commands/ListStyleCommands.h"
#include "ui/commands/ReferenceDialogs.h"

namespace qm {
namespace {

constexpr std::int32_t kConvertLayoutOption = 2;

void InsertPictures(TDoc& doc, const std::u16string& initial) {
  // A hook that gives no result and a dialog that returns no choice both become nullopt, so
  // neither inserts anything.
  const std::optional<TChosenFiles> chosen =
      InsertDialogs().openPictures.Call(initial, 0).value_or(std::nullopt);
  if (!chosen) return;
  for (const std::u16string& file : chosen->files) {
    TPasteRequest request;
    request.source = kPasteFromFile;
    request.command = kPasteCommand;
    request.text = file;
    PerformCommand(doc, dcPaste, &request);
  }
}

}  // namespace

void ExecuteValuedEditCommand(std::int32_t command, const TCommandValue& value) {
  TDoc* target = CommandTargetDoc();
  if (!target) return;
  BeginTargetCommand(*target);
  switch (command) {
    case kValuedConvertText: {
      // Null tells the conversion that nothing is selected.
      TCompoundFragment* fragment = HasSelection(*target) ? &target->Selection : nullptr;
      const auto mode = static_cast<TConvertMode>(value.number);
      TLayoutChoice layout;
      layout.kind = kConvertLayoutOption;
      // Only a keyboard layout conversion receives the address of the local layout choice; other
      // modes get 0.
      PerformCommand(*target, dcConvertText, fragment, 0, mode, 0,
                     mode == kConvertKeyboardLayout ? PointerArg(&layout) : 0);
      break;
    }
    case kValuedInsertPictures:
      InsertPictures(*target, value.text);
      break;
    case kValuedGoTo:
      if (!ReferenceDialogs().goTo.Call(value.number)) CommandToolMissing(command, "the Go To window");
      break;
    default:
      throw EInternalError("valued editing command " + std::to_string(command) +
                           " has no handler");
  }
}

void InstallValuedEditCommands() {
  GetCommandManager().SetValuedHandler(TCommandRange::kValuedEditing, ExecuteValuedEditCommand);
}

}  // namespace qm
