/*
 * Runs the commands that work through a dialog: fields, hyperlinks, Go To, date and time, and the
 * document properties. Except for the properties dialog, which comes from the save services, the
 * dialogs live in one program-wide part that SetReferenceDialogs replaces as a whole.
 * RunReferenceDialogCommand first matches the number to a dialog, then checks that it is present,
 * and only then calls it. The field, date and properties paths hand the dialog local values to
 * change and turn them into a document edit only when it is accepted.
 */
#include "ui/commands/ReferenceDialogs.h"

#include <utility>

#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "core/text/DateTimeFormats.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "editing/CommandDispatcher.h"
#include "editing/Typing.h"
#include "program/SaveCommands.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/DateTimeInsertCommands.h"
#include "ui/commands/MarkSelection.h"
#include "ui/commands/ListStyleCommands.h"

namespace qm {

namespace {

constexpr std::int32_t kCmdInsertDateTimeDialog = 3520;
constexpr std::int32_t kCmdInsertFieldDialog = 3630;
constexpr std::int32_t kCmdGoToWindow = 4500;
constexpr std::int32_t kCmdInsertHyperlinkDialog = 4540;
constexpr std::int32_t kCmdEditHyperlinkDialog = 4541;
constexpr std::int32_t kCmdEditFieldsDialog = 4930;

TReferenceDialogs& MutableReferenceDialogs() { return ProgramState().Part<TReferenceDialogs>(); }

// The code after the field's name: what the Field dialog edits.
std::u16string InstructionOf(const TField& field) {
  const std::u16string& code = field.text;
  // Skips leading spaces, the name, and the spaces after it: "  DATE  short" gives "short". A name
  // alone, or nothing but spaces, gives an empty string.
  std::size_t at = code.find_first_not_of(u' ');
  if (at == std::u16string::npos) return {};
  at = code.find(u' ', at);
  if (at == std::u16string::npos) return {};
  at = code.find_first_not_of(u' ', at);
  return at == std::u16string::npos ? std::u16string() : code.substr(at);
}

void InsertFieldThroughDialog(TDoc& doc) {
  std::uint8_t type = 0;
  // A new field has no code yet, so the dialog gets one empty entry to fill, and that entry goes
  // to the command.
  std::vector<std::u16string> codes{std::u16string()};
  if (!*MutableReferenceDialogs().field.Call(doc, type, codes)) return;
  const auto typeArg = static_cast<std::intptr_t>(type);
  PerformCommand(doc, dcInsertField, reinterpret_cast<void*>(typeArg), PointerArg(&codes[0]));
}

void EditFieldsThroughDialog(TDoc& doc) {
  CollectMarksOfSelection(doc);
  // A copy, so that the fields edited stay those found here even if the document's list is filled
  // anew while the dialog is open. The codes follow the same order, one for each field.
  const std::vector<TField*> fields = doc.MarkedFieldsOfType;
  if (fields.empty()) return;
  std::uint8_t type = fields.front()->fieldType;
  std::vector<std::u16string> codes;
  codes.reserve(fields.size());
  for (const TField* field : fields) codes.push_back(InstructionOf(*field));
  if (!*MutableReferenceDialogs().field.Call(doc, type, codes)) return;
  std::vector<TField*> target = fields;
  PerformCommand(doc, dcFieldProperties, &target, type, PointerArg(&codes));
}

void InsertDateTimeThroughDialog(TDoc& doc) {
  std::int32_t language = SelLanguage(doc);
  if (!*MutableReferenceDialogs().dateTime.Call(doc, language)) return;
  const auto langId = static_cast<platform::LangId>(language);
  // The dialog reports only acceptance and the language; the format is read from the settings
  // after it closes. A negative index means none is current, and the first format is used.
  const int chosen = GetConfigMan().DateTimeFormats().ForLanguage(langId).current;
  InsertDateTime(doc, language, chosen < 0 ? 0 : chosen);
}

const char* DialogOfCommand(std::int32_t command) {
  switch (command) {
    case kCmdInsertDateTimeDialog:
      return "the Date & Time dialog";
    case kCmdInsertFieldDialog:
    case kCmdEditFieldsDialog:
      return "the field dialog";
    case kCmdGoToWindow:
      return "the Go To window";
    case kCmdInsertHyperlinkDialog:
    case kCmdEditHyperlinkDialog:
      return "the hyperlink dialog";
    default:
      // Null also marks the number as not one of these commands, which RunReferenceDialogCommand
      // turns into false.
      return nullptr;
  }
}

bool DialogPresentFor(std::int32_t command) {
  const TReferenceDialogs& dialogs = ReferenceDialogs();
  switch (command) {
    case kCmdInsertDateTimeDialog:
      return dialogs.dateTime.Present();
    case kCmdInsertFieldDialog:
    case kCmdEditFieldsDialog:
      return dialogs.field.Present();
    case kCmdGoToWindow:
      return dialogs.goTo.Present();
    default:
      // Correct only for numbers that DialogOfCommand has accepted, as whatever is not listed
      // above counts as a hyperlink command.
      return dialogs.hyperlink.Present();
  }
}

}  // namespace

const TReferenceDialogs& ReferenceDialogs() { return MutableReferenceDialogs(); }
void SetReferenceDialogs(TReferenceDialogs dialogs) {
  MutableReferenceDialogs() = std::move(dialogs);
}

bool ReferenceDialogInstalled(TProgramTool tool) {
  const TReferenceDialogs& dialogs = ReferenceDialogs();
  switch (tool) {
    case TProgramTool::kFieldDialog:
      return dialogs.field.Present();
    case TProgramTool::kHyperlinkDialog:
      return dialogs.hyperlink.Present();
    case TProgramTool::kGoToWindow:
      return dialogs.goTo.Present();
    case TProgramTool::kDateTimeDialog:
      return dialogs.dateTime.Present();
    case TProgramTool::kPropertiesDialog:
      return static_cast<bool>(SaveServices().editDocProperties);
    default:
      return false;
  }
}

bool RunReferenceDialogCommand(TDoc& doc, std::int32_t command) {
  const char* dialog = DialogOfCommand(command);
  if (!dialog) return false;
  // The calls below use the dialog without testing it again, so they count on CommandToolMissing
  // not returning.
  if (!DialogPresentFor(command)) CommandToolMissing(command, dialog);
  switch (command) {
    case kCmdInsertDateTimeDialog:
      InsertDateTimeThroughDialog(doc);
      break;
    case kCmdInsertFieldDialog:
      InsertFieldThroughDialog(doc);
      break;
    case kCmdEditFieldsDialog:
      EditFieldsThroughDialog(doc);
      break;
    case kCmdGoToWindow:
      ReferenceDialogs().goTo.Call(-1);
      break;
    default:
      ReferenceDialogs().hyperlink.Call(doc, command);
      break;
  }
  return true;
}

void EditDocumentProperties(TDoc& doc) {
  const auto& dialog = SaveServices().editDocProperties;
  if (!dialog) CommandToolMissing(240, "the document properties dialog");
  TDocProps props = doc.Props;
  if (!dialog(props)) return;
  PerformCommand(doc, dcDocumentProperties, &props);
}

}  // namespace qm
