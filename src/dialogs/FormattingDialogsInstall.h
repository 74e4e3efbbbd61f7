// Installs the formatting dialogs as the hooks the format commands open
// (the character and paragraph dialog hooks), once, at start-up.
#pragma once

namespace qm {

void InstallFormattingDialogs();

}  // namespace qm
