// The checks the Edit Style dialog runs before it closes with OK: the name
// (present, not too long, not another style's) and the hot key (not
// reserved, not another style's; taken from a command, a value, a Format
// Palette entry or a symbol only when the user agrees).
#pragma once

#include <string>
#include <vector>

#include "resources/HotKeyTable.h"

namespace qm {

class TStyleList;
struct TPendingKeyRelease;

inline constexpr int kMaxStyleNameLength = 255;

// False after telling the user why the name cannot be the style's (the
// style of `ownIndex` may keep its own name).
bool CheckStyleName(const TStyleList& list, int ownIndex, const std::u16string& name);

// False after telling the user why the key cannot be the style's (or the
// user declined to take it from its owner): the caller reverts the key.
// On Yes the owner's release is added to `pending`, carried out when the
// visit is performed.
bool CheckStyleHotKey(const TStyleList& list, int ownIndex, const std::u16string& styleCaption,
                      THotKey key, std::vector<TPendingKeyRelease>& pending);

}  // namespace qm
