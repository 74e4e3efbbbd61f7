// The typewriter choice of the sound settings: one entry per key set of the
// loaded scheme, the stored set selected.
#pragma once

class QComboBox;

namespace qm {

// Refills the box only when its entries no longer match the scheme's sets,
// so a choice the user is making is not reset by a later refresh; nothing
// is selected while no set is stored.
void FillTypewriterCombo(QComboBox& combo);

}  // namespace qm
