// The one door through which editing commands change a document: the 88
// editing command numbers with the operation kind each sets, the workers
// installed for them, and the dispatcher that wraps a worker in one undo
// operation, refreshes layout and view, commits the step and runs the
// command's follow-up steps.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/OptionalService.h"
#include "core/UserInterface.h"
#include "document/FieldPlaces.h"
#include "document/StateFlags.h"

namespace qm {

class TDoc;
class TField;
class TSection;

// Editing command numbers. A value above 87 runs no worker.
enum TDocCommand : std::uint8_t {
  dcPageSettings = 0,
  dcFormatPars = 1,
  dcFormatFont = 2,
  dcScaleFont = 3,
  dcFormatBrush = 4,
  dcShrinkPageCount = 5,
  dcFormatTabs = 6,
  dcResetToStyle = 7,
  dcLists = 8,
  dcApplyStyle = 9,
  dcDocumentStyles = 10,
  dcUpdateStyle = 11,
  dcInsertText = 12,
  dcTypeText = 13,
  dcPaste = 14,
  dcPasteClippyBank = 15,
  dcDeleteRange = 16,
  dcReplaceText = 17,
  dcDropFragment = 18,
  dcJoinPars = 19,
  dcSplitPars = 20,
  dcSortPars = 21,
  dcMovePars = 22,
  dcConvertText = 23,
  dcDefaultLanguage = 24,
  dcAutoCorrectTyped = 25,
  dcAutoCorrectWord = 26,
  dcFormatSections = 27,
  dcInsertBookmark = 28,
  dcRemoveBookmark = 29,
  dcMarkIndexEntry = 30,
  dcMarkAllIndexEntries = 31,
  dcEditField = 32,
  dcRemoveHyperlink = 33,
  dcDeactivateHyperlinks = 34,
  dcSetHyperlink = 35,
  dcFormatHyperlinks = 36,
  dcTableOfContents = 37,
  dcRemoveFields = 38,
  dcInsertFieldAtCaret = 39,
  dcInsertField = 40,
  dcUpdateFields = 41,
  dcDeleteFields = 42,
  dcSectionBreak = 43,
  dcSameAsPrevious = 44,
  dcAssignSection = 45,
  dcInsertSymbol = 46,
  dcPageNumbers = 47,
  dcEnvelope = 48,
  dcHyphenationOptions = 49,
  dcFieldProperties = 50,
  dcApplyList = 51,
  dcRemoveListFormat = 52,
  dcRemoveList = 53,
  dcApplyListCopy = 54,
  dcListNumbersToText = 55,
  dcFormatPictures = 56,
  dcListLevel = 57,
  dcFormatAutoList = 58,
  dcInsertNote = 59,
  dcConvertNotes = 60,
  dcInsertTable = 61,
  dcTabToNextCell = 62,
  dcFormatTableRows = 63,
  dcMergeCells = 64,
  dcSplitCells = 65,
  dcSplitTable = 66,
  dcDeleteCells = 67,
  dcDistributeRows = 68,
  dcDistributeColumns = 69,
  dcInsertTableRow = 70,
  dcInsertRowsAbove = 71,
  dcInsertRowsBelow = 72,
  dcInsertColumnsLeft = 73,
  dcInsertColumnsRight = 74,
  dcInsertCells = 75,
  dcMatchTableToPrevious = 76,
  dcTableToText = 77,
  dcTextToTable = 78,
  dcDocumentProperties = 79,
  dcIndex = 80,
  dcLockSelection = 81,
  dcNoteSeparator = 82,
  dcBeginOvertypeMulti = 83,
  dcFastNavMark = 84,
  dcFormatShapes = 85,
  dcDropCaps = 86,
  dcSortTableRows = 87,
};
inline constexpr int kDocCommandCount = 88;

// How a command's operation kind is chosen before its worker runs.
enum class TKindRule : std::uint8_t {
  kFixed,         // the table's kind
  kFontOrPar,     // 9 when B's low byte is not 0, else 5
  kListsOrPar,    // 57 when B's low byte is 6 or 7, else 5
  kStyleList,     // 8 when the style-list copy carries a list definition, else 7
  kConvertText,   // 28 + B's low byte
  kOverrideOnly,  // 0, or the caller's kind override
};

enum TDocCommandNote : std::uint8_t {
  kNoteInserting = 1,  // the inserting flag is raised while the worker runs
  kNoteKeepsView = 2,  // the caret is not scrolled into view afterwards
};

struct TDocCommandEntry {
  TDocCommand command;
  std::string_view member;
  std::uint8_t kind;
  TKindRule kindRule;
  std::uint8_t notes;
};

// The command table, indexed by command number.
std::span<const TDocCommandEntry, kDocCommandCount> DocCommands();

// The data and the four values a command takes. Each worker reads what it
// needs: a pointer, an integer, or an 8-bit value from the low byte. Values
// are pointer-sized because several commands pass pointers in them.
struct TCommandArgs {
  void* data = nullptr;
  std::intptr_t a = 0, b = 0, c = 0, d = 0;
};

template <class T>
T* ArgPointer(std::intptr_t value) {
  return reinterpret_cast<T*>(value);
}
template <class T>
std::intptr_t PointerArg(T* pointer) {
  return reinterpret_cast<std::intptr_t>(pointer);
}
inline std::uint8_t LowByte(std::intptr_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
inline std::intptr_t DataValue(const TCommandArgs& args) {
  return reinterpret_cast<std::intptr_t>(args.data);
}

// The field types a field update (command 41, B) takes: TFieldTypeSet.

// What a worker reports back to the dispatcher.
enum TCommandResult : std::uint32_t {
  kCommandSucceeded = 1,            // command 5: the page count shrank; command 21: sorted
  kCommandTypingFormatChanged = 2,  // formatting at a bare caret went to the typing format
};

using TCommandWorker = std::uint32_t (*)(TDoc& document, const TCommandArgs& args);
// For command 10: whether the style-list copy in the data carries a list definition.
using TCommandListTest = bool (*)(const TCommandArgs& args);

// Installs the worker of a command (none uninstalls it). Running a command
// whose worker is not installed is our bug (EInternalError).
void SetCommandWorker(TDocCommand command, TCommandWorker worker,
                      TCommandListTest listTest = nullptr);
bool IsCommandBuilt(int command);
// Installs every worker that the editing library holds, and the services
// through which the document model calls back into it (restyling
// paragraphs, ending the typing animation).
void InstallEditingWorkers();

// What the dispatcher needs of the program around the document. Every hook
// may be left empty; the comment says what happens then.
struct TDispatcherServices {
  // Forgets the place to which a jump to a fast-navigation mark would return.
  TOptionalService<void()> forgetFastNavigationReturn;
  // Clears the rulers' cached drawing state and asks the idle handler to lay
  // out and repaint every document window again (a paint was refused).
  TOptionalService<void(TDoc&)> repaintAllWindows;
  // Prepares the typing format at the caret before a typing command.
  TOptionalService<void(TDoc&)> updateTypingFormat;
  // Whether the caret may be shown (the window has the focus and no mouse
  // operation runs). Empty: whenever the document has a window.
  TOptionalService<bool(TDoc&)> caretAllowed;
  // The table of contents that command 38 removes (the first of the
  // document's current list); none when there is none. Empty: none.
  TOptionalService<TField*(TDoc&)> currentTableOfContents;
  // While a header or footer is being edited, the section of the page that
  // shows it; none otherwise. Empty: none.
  TOptionalService<TSection*(TDoc&)> sectionOfEditedHeader;
};
const TDispatcherServices& DispatcherServices();
void SetDispatcherServices(TDispatcherServices services);

// Raised while drag and drop or a Daderu Vavi transfer moves text through a
// temporary document: such edits keep the return place of fast navigation.
bool InternalTransfer();
void SetInternalTransfer(bool on);

// Runs one command inside one undo operation. A worker's exception reaches
// the caller after the operation and the command's state are cleaned up and
// the sub-operations it had executed are undone.
void PerformCommand(TDoc& document, TDocCommand command, void* data = nullptr, std::intptr_t a = 0,
                    std::intptr_t b = 0, std::intptr_t c = 0, std::intptr_t d = 0);
void PerformSimple(TDoc& document, TDocCommand command);
void Perform(TDoc& document, TDocCommand command, void* data);
void PerformEx(TDoc& document, TDocCommand command, void* data, std::intptr_t a);
void PerformEx2(TDoc& document, TDocCommand command, void* data, std::intptr_t a, std::intptr_t b);
void PerformEx3(TDoc& document, TDocCommand command, void* data, std::intptr_t a, std::intptr_t b,
                std::intptr_t c);

// Called right after a nested command that ran inside an outer one: when it
// changed the document its step is linked to the one before, so that one
// Undo takes both back; when it changed nothing, the outer command's change
// is what the changed flag reports again.
void LinkNestedOperation(TDoc& document);

// Command 40's worker reports the field it inserted; the dispatcher then
// updates that field and puts the caret after it.
void ReportInsertedField(TField* field);

// The document that command 14 is pasting into, or none.
TDoc* PasteTargetDocument();

}  // namespace qm
