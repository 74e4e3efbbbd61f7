// The user-interface service of the program's windows: messages and
// optional messages in the program's message dialog.
#pragma once

#include "core/UserInterface.h"

namespace qm {

class TQtUserInterface : public IUserInterface {
 public:
  TMsgResult MessageBox(const std::string& text, TMsgKind kind, std::uint32_t buttons,
                        std::uint32_t defaultButton = 0) override;
};

}  // namespace qm
