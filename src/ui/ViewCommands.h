// The handler of the View-menu commands (the range from 6000) that the
// command layer runs itself: so far the split view's.
#pragma once

#include <cstdint>

namespace qm {

inline constexpr std::int32_t kCmdSplit = 8125;
inline constexpr std::int32_t kCmdSwapPanes = 8126;
inline constexpr std::int32_t kCmdCloseSplit = 8128;
inline constexpr std::int32_t kCmdSwitchPane = 8133;

// Runs one command of the range on the command target; numbers it does not
// know do nothing.
void ExecuteViewCommand(std::int32_t command);
// Installs ExecuteViewCommand as the range's handler of the command manager.
void InstallViewCommands();
// The command shows as checked for the command target ("Split" while the
// split view is on).
bool IsViewCommandChecked(std::int32_t command);

}  // namespace qm
