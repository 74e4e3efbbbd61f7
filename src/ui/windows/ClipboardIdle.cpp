// The capture of clipboard contents at idle time and the Daderu Vavi's
// collecting.
#include "ui/windows/ClipboardIdle.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "core/FormatTypes.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/Clipboard.h"
#include "editing/ClipboardManager.h"
#include "editing/ClippyBank.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "language/AutocorrectOptions.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "program/Templates.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"

namespace qm {

namespace {

constexpr std::int32_t kCaptureParagraphEnd = 3000;
constexpr std::int32_t kCapturePaste = 3360;
constexpr std::int32_t kCapturePasteAsEnvironment = 3380;
constexpr std::int32_t kSoundBankCollected = 2380;
// The optional message that asks where the bank takes the data.
constexpr int kMessageBankInsertionPoint = 27;
// "Collect &Plain Text" of the Edit option set.
constexpr std::uint32_t kCollectPlainTextBit = 1u << 9;

// The end of the bank's main text, just before its final paragraph mark.
TDocPos BankTextEnd(const TDoc& bank) {
  const std::int32_t last = bank.StoryEnd(kStoryMain);
  return MakePos(last, std::max(bank.Par(last).length - 1, 0));
}

bool BankCollectsPlainText() {
  return (static_cast<std::uint32_t>(GetConfigMan().Options().editing.flags) &
          kCollectPlainTextBit) != 0;
}

// The capture's own paragraph end must not trigger AutoCorrect on the text
// the bank held before.
void TypeParagraphEndWithoutAutocorrect() {
  std::uint16_t& flags = GetAutocorrectManager().Switches().flags;
  const std::uint16_t saved = flags;
  flags = static_cast<std::uint16_t>(flags & ~kAcAsYouType);
  try {
    ExecuteCommand(kCaptureParagraphEnd);
  } catch (...) {
    flags = saved;
    throw;
  }
  flags = saved;
}

// The first style of the default template of the data's kind, applied at the
// insertion point: collected plain text looks like a new plain document,
// formatted data start from the normal style.
void ApplyTemplateStyle(TDoc& bank, bool plainText) {
  const std::u16string name =
      TemplateOfFormat(GetConfigMan().Options().templates, plainText ? kFormatTXT : kFormatRTF);
  const std::unique_ptr<TDoc> model = LoadTemplateDoc(name);
  if (!model) return;
  TFontFormat charFormat;
  TParFormat parFormat;
  ResolveStyle(*model, 0, &charFormat, &parFormat);
  PerformCommand(bank, dcFormatPars, &bank.Selection, 0, PointerArg(&parFormat));
  PerformCommand(bank, dcFormatFont, &bank.Selection, 0, PointerArg(&charFormat), 0);
}

// Every step made since `firstNew` (the count of done steps before) goes
// with the one before it, so that one Undo takes the whole capture back.
void LinkCaptureSteps(TDoc& bank, std::int32_t firstNew) {
  for (std::int32_t i = firstNew + 1; i <= bank.UndoIndex; ++i)
    bank.UndoList[static_cast<std::size_t>(i)]->Flags |= kOpFlagLinked;
}

}  // namespace

// ---- The capture ----

void TClipboardCapture::NoteChange() {
  pending_ = true;
  unnoticedSince_.reset();
}

void TClipboardCapture::NoteSeenChange() {
  seenChange_ = Clipboard().ChangeCount();
  unnoticedSince_.reset();
}

void TClipboardCapture::Capture(bool bankMayCollect) {
  if (!pending_ || !IdleFor(kClipboardCaptureIdleMs)) return;
  TClipboardManager& manager = ClipboardManager();
  if (!manager.Open()) return;
  pending_ = false;
  NoteSeenChange();
  struct TClosed {
    TClipboardManager& manager;
    ~TClosed() { manager.Close(); }
  } closed{manager};
  bool changed = false;
  bool plainText = false;
  if (manager.HasPasteableData()) {
    changed = manager.SnapshotChanged();
    plainText = manager.IsTextPaste();
  }
  if (changed) {
    // The history is a convenience: a content it cannot keep is left out.
    try {
      manager.AddToHistory();
    } catch (const std::exception&) {
    }
  }
  ICommandContext& context = CommandContext();
  if (changed && bankMayCollect && manager.Options.bankCollects) {
    TClippyBank& bank = manager.GetClippyBank();
    // A copy made in the bank itself goes back into it only from elsewhere.
    const bool copiedInBank =
        context.ActiveDocument() == &bank.Document() && manager.OwnsClipboard();
    if (!copiedInBank) CollectIntoClippyBank(bank, plainText);
  }
  context.RequestUiUpdate();
}

void TClipboardCapture::Watch() {
  const std::uint64_t count = Clipboard().ChangeCount();
  if (!seenChange_) seenChange_ = count;
  if (count != *seenChange_) {
    seenChange_ = count;
    unnoticedSince_ = ProgramTicks();
  }
  if (unnoticedSince_ && ProgramTicks() - *unnoticedSince_ > kClipboardWatchMs) {
    unnoticedSince_.reset();
    pending_ = true;
  }
}

// ---- The Daderu Vavi ----

bool ClippyBankInsertionPoint(TDoc& bank) {
  const TDocPos end = BankTextEnd(bank);
  if (!HasSelection(bank) && ComparePos(bank.Caret, end) == 0) return true;
  switch (UserInterface().OptionalMessage(kMessageBankInsertionPoint,
                                          UiText(kTxtAskPasteIntoDaderuVavi),
                                          TMsgKind::kConfirmation, kBtnYes | kBtnNo | kBtnCancel)) {
    case kResultYes:
      SetCaret(bank, end, kCaretCollapseSelection | kCaretNoRefresh);
      return true;
    case kResultNo:
      return true;
    default:
      return false;
  }
}

bool CollectIntoClippyBank(TClippyBank& bank, bool plainText) {
  TDoc& document = bank.Document();
  const bool wasEmpty = bank.IsEmpty();
  const TCommandTargetScope target(&document);
  CloseHeaderFooterIfOpen();
  if (!ClippyBankInsertionPoint(document)) return false;
  const std::int32_t firstNew = document.UndoIndex + 1;
  if (!wasEmpty && !HasSelection(document)) TypeParagraphEndWithoutAutocorrect();
  const bool asEnvironment = BankCollectsPlainText();
  if (!asEnvironment) ApplyTemplateStyle(document, plainText);
  ExecuteCommand(asEnvironment ? kCapturePasteAsEnvironment : kCapturePaste);
  LinkCaptureSteps(document, firstNew);
  CommandContext().PlaySoundEvent(kSoundBankCollected);
  return true;
}

}  // namespace qm
