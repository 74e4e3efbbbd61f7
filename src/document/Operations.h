// Undo operations: one user-visible step made of sub-operations, with its kind,
// flags and the selection and caret before and after; and the hooks through
// which undo and redo reach the options and the status bar of the program.
// The operation bracket and the undo stack themselves are TDoc members
// (BeginOperation ... CommitOperation, Undo, Redo), defined in Operations.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/OptionalService.h"
#include "document/Positions.h"
#include "document/PostActions.h"

namespace qm {

class TDoc;
class TField;
class TSubOperation;

// The 68 operation kinds; their names (shown in the Undo and Redo captions
// and the progress texts) are the consecutive UI texts from
// kTxtOperationKindOperation on.
inline constexpr int kOperationKindCount = 68;

// Kinds that code names.
enum TOperationKind : std::uint8_t {
  kOpGeneric = 0,
  kOpChangePageSettings = 1,
  kOpFormatParagraph = 5,
  kOpFormatTabs = 6,
  kOpApplyStyle = 7,
  kOpFormatDocumentStyles = 8,
  kOpFontFormat = 9,
  kOpPaste = 13,
  kOpTextInput = 15,
  kOpDeleteText = 20,
  kOpSplitParagraphs = 25,
  kOpSortParagraphs = 26,
  kOpChangeDefaultLanguage = 39,
  kOpFormatSections = 41,
  kOpInsertField = 46,
  kOpUpdateFields = 48,
  kOpChangeSectionBreak = 49,
  kOpHeaderFooter = 50,
  kOpPageNumbers = 52,
  kOpHyphenation = 56,
  kOpMoveParagraphs = 58,
  kOpNotes = 59,
  kOpChangeDocumentProperties = 62,
  kOpLockSelection = 64,
  kOpFastNavigation = 66,
};

// The current (possibly translated) name of a kind; that of kind 0 for a
// kind outside the table.
const std::string& OperationName(int kind);

enum TOperationFlag : std::uint8_t {
  kOpFlagTypedChar = 1,       // a typed word character
  kOpFlagTypedSeparator = 2,  // a typed separator
  kOpFlagLinked = 4,          // undone with the one before, redone with it
  kOpFlagViewFollowed = 8,    // the view followed the caret when it was done
  kOpFlagCharDelete = 16,     // a one-character delete (with 1 or 2)
};

// The page-dependent field texts of an edited header or footer: each entry is
// a field and the text of its range.
struct TFieldText {
  TField* field = nullptr;
  std::u16string text;
};
using TFieldTexts = std::vector<TFieldText>;

class TOperation {
 public:
  TOperation(TDoc& document, std::uint8_t kind);
  ~TOperation();
  TOperation(const TOperation&) = delete;
  TOperation& operator=(const TOperation&) = delete;

  // The sub-operations in the order they were executed.
  std::vector<std::unique_ptr<TSubOperation>> Items;
  // Sub-operations executed in a document that keeps no history: applied and
  // freed, only counted, so that committing still knows a change was made.
  std::int32_t DiscardedCount = 0;

  std::unique_ptr<TFieldTexts> FieldTextsBefore;
  std::unique_ptr<TFieldTexts> FieldTextsAfter;
  TField* EditFieldBefore = nullptr;
  TField* EditFieldAfter = nullptr;
  std::uint32_t Id;
  std::uint8_t Flags = 0;
  std::uint8_t Kind;
  TDoc* Doc;
  // None stands for an empty selection.
  std::unique_ptr<TCompoundFragment> SelectionBefore;
  std::unique_ptr<TCompoundFragment> SelectionAfter;
  TDocPos CaretBefore{};
  TDocPos CaretAfter{};
  // An operation of another document undone and redone together with this one.
  TOperation* Twin = nullptr;
  TDoc* TwinDocAfterUndo = nullptr;
  TDoc* TwinDocAfterRedo = nullptr;

  std::int32_t Count() const { return static_cast<std::int32_t>(Items.size()); }
  bool Changed() const { return !Items.empty() || DiscardedCount > 0; }
  bool HasFlag(std::uint8_t flag) const { return (Flags & flag) != 0; }

  // One operation backwards (sub-operations last to first) and forwards.
  void Undo();
  void Redo();
  // Keeps the edited header or footer and its field texts as they are now.
  void SaveEditFieldAfter();
  // Kinds 64 and 66: a close query treats the document as unchanged.
  bool IsNavigationOnly() const;
  // For the sub-operations from the last down to `fromIndex`: each content
  // insertion or deletion starting before `position` moves it back there.
  void EarliestInsDelStart(std::int32_t fromIndex, TDocPos& position) const;
};

// The number of operations after the one with this id; all when none has it.
std::int32_t CountOperationsAfter(const TDoc& document, std::uint32_t id);

// What undo and redo need of the program around the document model. Every
// hook may be left empty; the comment says what happens then.
struct TUndoServices {
  // The option "&Group undo": typed characters undo and redo word by word.
  // Empty: off.
  TOptionalService<bool()> groupUndo;
  // True for a field type whose text depends on the page (an edited header
  // or footer keeps these texts across undo). Empty: none.
  TOptionalService<bool(std::uint8_t fieldType)> isPageField;
  // Evaluates the given fields again while their stored texts are being put
  // back (runs inside a null operation). Empty: nothing.
  TOptionalService<void(TDoc&, const TFieldTexts&)> updateFields;
  // Refreshes menus and bars at once. Empty: nothing.
  TOptionalService<void()> updateUINow;
  // Brings a document to the front at the next idle time. Empty: nothing.
  TOptionalService<void(TDoc&)> bringToFrontAtIdle;
  // Finishes the animation of the last typed character. Empty: nothing.
  TOptionalService<void(TDoc&)> endTypingAnimation;
  // Restarts the background spell check of the document. Empty: nothing.
  TOptionalService<void(TDoc&)> restartSpellScan;
  // Go Back's places: an undone or redone typing step forgets those at the
  // changed spot and remembers the caret after it. Empty: nothing.
  TOptionalService<void(TDoc&, const TDocPos&)> forgetEditPosition;
  TOptionalService<void(TDoc&, const TDocPos&)> rememberEditPosition;
};

const TUndoServices& UndoServices();
void SetUndoServices(TUndoServices services);

// The process-wide operation id counter (ids start at 1).
std::uint32_t LastHandedOutOperationId();

}  // namespace qm
