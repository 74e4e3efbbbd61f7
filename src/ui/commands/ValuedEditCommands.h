// The valued commands of the editing range: converting the selection's text
// and inserting chosen pictures. The Go To window's command is disabled
// until that window exists.
#pragma once

#include <cstdint>

namespace qm {

struct TCommandValue;

inline constexpr std::int32_t kValuedGoTo = 203600;
inline constexpr std::int32_t kValuedConvertText = 204000;
inline constexpr std::int32_t kValuedInsertPictures = 204500;

void ExecuteValuedEditCommand(std::int32_t command, const TCommandValue& value);
void InstallValuedEditCommands();

}  // namespace qm
