// The editing options the document window's keys read.
#pragma once

namespace qm {

// "Tab and Backspace change list levels".
bool TabChangesListLevels();
// "The Enter Key Selects Highlighted Instances".
bool EnterSelectsInstances();

}  // namespace qm
