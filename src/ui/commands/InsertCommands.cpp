/*
 * Runs the insert commands on a document. RunInsertCommand first offers a command number to the
 * date, clip and address commands, then picks it out in a switch that inserts fields, pictures,
 * files, a horizontal line or a drop cap, updates fields or hands over to the reference dialogs.
 * The dialogs and the line option live in function-local statics, so the program installs its
 * dialogs before a command needs them. A horizontal line is built as RTF text and goes in through
 * the paste command.
 */
#include "ui/commands/InsertCommands.h"

#include <filesystem>
#include <string>

#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "editing/FieldUpdate.h"
#include "formats/PlaceholderPictures.h"
#include "language/AutocorrectRules.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "ui/commands/AddressCommands.h"
#include "ui/commands/ClipLibrary.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/DateTimeInsertCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/PictureCommands.h"
#include "ui/commands/ReferenceDialogs.h"
#include "ui/commands/ValuedEditCommands.h"

namespace qm {
namespace {

constexpr std::int32_t kCmdPageNumber = 3570;
constexpr std::int32_t kCmdNumberOfPages = 3571;
constexpr std::int32_t kCmdInsertSymbol = 3580;
constexpr std::int32_t kCmdHorizontalLine = 3590;
constexpr std::int32_t kCmdInsertDropCap = 3595;
constexpr std::int32_t kCmdInsertPicture = 3600;
constexpr std::int32_t kCmdClipartGallery = 3605;
constexpr std::int32_t kCmdInsertFile = 3620;
constexpr std::int32_t kCmdUpdateFields = 5000;
constexpr std::uint8_t kOpInsertHorizontalLine = 65;

TInsertDialogs& MutableInsertDialogs() {
  static TInsertDialogs dialogs;
  return dialogs;
}

// The field type travels as a plain number in the command's pointer argument, widened through
// intptr_t to the size of a pointer. It is no address and must not be followed.
void InsertPageField(TDoc& doc, std::uint8_t type) {
  PerformCommand(doc, dcInsertField, reinterpret_cast<void*>(static_cast<std::intptr_t>(type)), 0);
}

// Picture clips of the Clip Library's "Images" folder, made when missing.
void ChooseClipart() {
  const std::u16string images = GetConfigMan().Options().misc.clipLibraryFolder + u"/" +
                                std::u16string(kClipImagesFolder);
  std::error_code ignored;
  // The error_code overload reports a failure without throwing, so the command goes on with the
  // folder's path even when the folder could not be made.
  std::filesystem::create_directories(Utf16ToUtf8(images), ignored);
  TCommandValue value;
  value.text = images;
  ExecuteValueCommand(kValuedInsertPictures, value);
}

// With several ranges selected only the first chosen file goes in.
void InsertFiles(TDoc& doc) {
  // Call wraps the dialog's own optional in a second one; value_or flattens the two, so a dialog
  // that gives no result and a cancelled one both end in the return below.
  const std::optional<TChosenFiles> chosen =
      InsertDialogs().openDocuments.Call().value_or(std::nullopt);
  if (!chosen || chosen->files.empty()) return;
  const std::size_t count = doc.Selection.Count() > 1 ? 1 : chosen->files.size();
  for (std::size_t i = 0; i < count; ++i) InsertFile(doc, chosen->files[i]);
}

// Passes either the selection or a single range, with null for the other: without a selection the
// range that SearchRange gives is updated instead.
void UpdateFieldsOfSelection(TDoc& doc) {
  if (HasSelection(doc)) {
    UpdateAllFields(doc, &doc.Selection, nullptr);
  } else {
    const TDocRange range = SearchRange(doc);
    UpdateAllFields(doc, nullptr, &range);
  }
}

}  // namespace

const TInsertDialogs& InsertDialogs() { return MutableInsertDialogs(); }
// Replaces the whole set at once, so a caller that wants to change one dialog must start from a
// copy of InsertDialogs().
void SetInsertDialogs(TInsertDialogs dialogs) { MutableInsertDialogs() = std::move(dialogs); }

TInsertOptions& InsertOptions() {
  static TInsertOptions options;
  return options;
}

// The line goes in as RTF: a paragraph of its own, with paragraph marks
// before it (unless the caret is at a paragraph start) and after it (unless
// the caret is at a paragraph end).
void InsertHorizontalLine(TDoc& doc) {
  // The rule property is appended to the stored look here, so it is present on both paths, with
  // and without the dialog.
  std::string properties = HorizontalLineProperties() + "{\\sp{\\sn fHorizRule}{\\sv 1}}";
  if (!InsertOptions().horizontalLineWithoutDialog) {
    TShapeProps chosen = ShapePropsFromRtfGroups(properties);
    InitHorizRuleProps(chosen);
    const auto& dialog = ObjectDialogs().horizontalLine;
    // Leaving here, for want of a dialog or on a cancel, happens before anything touches the
    // document.
    if (!dialog || !dialog(doc, chosen, HorizontalLineWidth(doc))) return;
    properties = chosen.ToRtfProps();
  }
  const bool selection = HasSelection(doc);
  std::string rtf = "{\\rtf1\\ansi";
  if (!selection && doc.Caret.offset != 0) rtf += "\\par ";
  rtf += "{\\pict{\\*\\picprop" + properties + "}}";
  // The last offset of a paragraph is length - 1. With length 6, a caret at 5 is at the end and
  // adds nothing, while a caret at 3 adds two marks: one ends the line's paragraph, the other
  // splits off the text that follows.
  if (!selection && doc.Caret.offset < doc.Par(doc.Caret.paragraph).length - 1) {
    rtf += "\\par \\par ";
  }
  rtf += "}";
  TPasteRequest request;
  request.source = kPasteFromMemory;
  request.command = kPasteCommand;
  request.memory = std::move(rtf);
  request.clipInsertion = true;
  // The override is in force just for this paste and goes back to 255 afterwards, so later
  // commands are not given the kind of a horizontal line.
  doc.KindOverride = kOpInsertHorizontalLine;
  PerformCommand(doc, dcPaste, &request);
  doc.KindOverride = 255;
}

bool RunInsertCommand(TDoc& doc, std::int32_t command) {
  // The test stops at the first group that takes the command, and such a command never reaches the
  // switch.
  if (RunDateTimeCommand(doc, command) || RunClipCommand(&doc, command) ||
      RunAddressCommand(doc, command)) {
    return true;
  }
  switch (command) {
    case kCmdPageNumber:
      InsertPageField(doc, kFieldTypePage);
      return true;
    case kCmdNumberOfPages:
      InsertPageField(doc, kFieldTypeNumPages);
      return true;
    case kCmdInsertSymbol:
      InsertDialogs().symbols.Call();
      return true;
    case kCmdHorizontalLine:
      InsertHorizontalLine(doc);
      return true;
    case kCmdInsertDropCap:
      InsertDropCap(doc);
      return true;
    case kCmdInsertPicture:
      ExecuteValueCommand(kValuedInsertPictures, TCommandValue{});
      return true;
    case kCmdClipartGallery:
      ChooseClipart();
      return true;
    case kCmdInsertFile:
      InsertFiles(doc);
      return true;
    case kCmdUpdateFields:
      UpdateFieldsOfSelection(doc);
      return true;
    // The commands of the field, date, hyperlink and Go To dialogs.
    case 3520:
    case 3630:
    case 4500:
    case 4540:
    case 4541:
    case 4930:
      // The answer is passed on as it is, so the caller sees false when the dialog command was not
      // run.
      return RunReferenceDialogCommand(doc, command);
    default:
      return false;
  }
}

void InstallInsertCommands() { InstallValuedEditCommands(); }

}  // namespace qm
