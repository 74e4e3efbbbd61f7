// The built-in AutoCorrect lists (replace lists, capitalisation and other
// exceptions, ordinal endings, French ligature exceptions), kept as UTF-8
// text in src/resources/autocorrect and built into the program.
#pragma once

#include <optional>
#include <string_view>

namespace qm {

// The list named like "RplcTxt_9" (compared without regard to case): its
// lines separated by LF; nothing when there is no such list.
std::optional<std::string_view> BuiltInAutocorrectList(std::string_view name);

}  // namespace qm
