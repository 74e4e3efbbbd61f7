// The windowed program's side of a long search: the screen keeps painting
// while the matcher works, Esc is noticed, and every other key, click or
// close request is held back so that nothing changes the searched document.
#pragma once

#include <memory>

#include "language/SearchCommands.h"

namespace qm {

std::unique_ptr<ISearchResponsiveness> MakeWindowedSearchResponsiveness();

}  // namespace qm
