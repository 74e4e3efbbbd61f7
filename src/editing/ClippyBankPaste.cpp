// The worker pastes the global bank's content over each selected fragment
// (at the caret when nothing is selected) inside the command's own undo
// step; the dispatcher keeps typing from overwriting while it runs.
#include "editing/ClippyBankPaste.h"

#include "editing/ClipboardManager.h"
#include "editing/ClippyBank.h"
#include "editing/CommandDispatcher.h"

namespace qm {
namespace {

std::uint32_t PasteClippyBankWorker(TDoc& document, const TCommandArgs& /*args*/) {
  ClipboardManager().GetClippyBank().PasteContentInto(document);
  return 0;
}

}  // namespace

void InstallClippyBankPasteWorker() { SetCommandWorker(dcPasteClippyBank, PasteClippyBankWorker); }

}  // namespace qm
