// The windowed user-interface service.
#include "ui/QtUserInterface.h"

#include "ui/MessageBoxes.h"

namespace qm {

TMsgResult TQtUserInterface::MessageBox(const std::string& text, TMsgKind kind,
                                        std::uint32_t buttons, std::uint32_t defaultButton) {
  // The mask becomes a bit index, so 4 gives 2; zero is skipped because countr_zero would return
  // 32.
  if (defaultButton != 0) NextMessageBox().defaultButton = std::countr_zero(defaultButton);
  return MsgBox(text, kind, buttons);
}

}  // namespace qm
