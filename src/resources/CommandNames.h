// The built-in name tables looked up by number: command captions and command
// hints. Each is sorted by ascending, unique id and searched in place.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qm {

struct TNameEntry {
  std::int32_t id;
  std::string_view text;  // UTF-8
};

// 557 captions, ids 100 to 212200. A caption may hold "&" before its menu
// accelerator and "%s" where the code that shows it inserts a name.
std::span<const TNameEntry> CommandCaptionTable();
// Hints in the viewer's "^" markup; a hint may end with "#" and the decimal
// number of its help topic.
std::span<const TNameEntry> CommandHintTable();

}  // namespace qm
