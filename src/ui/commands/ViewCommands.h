// The handler of the view commands (the range from 6000) and the check
// marks of the commands that switch a view option.
#pragma once

#include <cstdint>

namespace qm {

// The split view's commands.
inline constexpr std::int32_t kCmdSplit = 8125;
inline constexpr std::int32_t kCmdSwapPanes = 8126;
inline constexpr std::int32_t kCmdCloseSplit = 8128;
inline constexpr std::int32_t kCmdSwitchPane = 8133;

// Runs one command of the range; numbers it does not know do nothing.
void ExecuteViewCommand(std::int32_t command);
// Installs ExecuteViewCommand as the range's handler of the command manager.
void InstallViewCommands();

// Whether a menu item of the command carries a check mark, and its state
// now (0 off, 1 on).
bool IsCheckedCommand(std::int32_t command);
std::uint8_t GetCheckState(std::int32_t command);

}  // namespace qm
